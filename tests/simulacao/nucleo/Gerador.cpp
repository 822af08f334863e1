/*
 * Draws the made-up dealerships, people, parts and payment terms of a simulated month and writes
 * them into the database. Gera fills a Cenario from the random source, GeraAbertura adds the
 * opening stock to it, and Escreve turns the finished Cenario into rows in one transaction. They
 * have to run in that order, since the opening stock is drawn for the dealerships and parts
 * already there. What is drawn depends on the order of the calls to Sorte, so a draw added or
 * moved changes all that follow it. Amounts are held in cents and divided by 100 only when a row
 * is written.
 */
#include "tests/simulacao/nucleo/Gerador.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/data/Connection.h"
#include "tests/simulacao/nucleo/Banco.h"

namespace simulacao {

namespace {

// The modulus 11 check digit that CPF and CNPJ share. Pesos needs a weight for each character of
// Numeros, and Numeros must hold digits only.
int Digito(const QString &Numeros, const std::vector<int> &Pesos) {
  int soma = 0;
  for (int i = 0; i < Numeros.size(); ++i) soma += Numeros[i].digitValue() * Pesos[std::size_t(i)];
  const int r = soma % 11;
  // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
  return r < 2 ? 0 : 11 - r;
}

using Colunas = std::vector<std::pair<QString, QVariant>>;

void Linha(data::Connection &c, const QString &Tabela, const Colunas &Valores) { Insere(c, Tabela, Valores); }

// Names as customers type them: accents, apostrophes, a double blank now and then.
const QVector<QString> kNomes = {QStringLiteral("João d'Ávila"),       QStringLiteral("Conceição Gonçalves"),
                                 QStringLiteral("Auto Peças Três Irmãos"), QStringLiteral("Zé D'Angelo & Filhos"),
                                 QStringLiteral("Ângela Müller"),      QStringLiteral("O'Brien Distribuidora"),
                                 QStringLiteral("Lúcia  Araújo"),      QStringLiteral("Mecânica São Jorge"),
                                 QStringLiteral("Irmãos Pinhão Ltda"), QStringLiteral("Açaí Transportes")};
// Part NCMs, some starting with 0 (the leading zero must survive every trip).
const QVector<QString> kNCMs = {QStringLiteral("87083090"), QStringLiteral("40169990"), QStringLiteral("07099990"),
                                QStringLiteral("02109900"), QStringLiteral("84212300"), QStringLiteral("03028990")};

// The accents, apostrophe, ampersand and quotation marks are there on purpose: the same text goes
// through bound SQL values and through XML, where some of these characters need escaping.
const QVector<QString> kDescricoes = {QStringLiteral("Filtro de óleo"), QStringLiteral("Pastilha de freio dianteira"),
                                     QStringLiteral("Óleo 5W30 sintético"), QStringLiteral("Junta do cabeçote"),
                                     QStringLiteral("Lâmpada H4 12V"), QStringLiteral("Cabo d'água & mangueira"),
                                     QStringLiteral("Fluido de freio DOT 4"), QStringLiteral("Correia dentada \"original\"")};

}  // namespace

// Takes exactly nine digits. The second digit is computed over the first as well, so the order of
// the two steps matters. For 000000001 the first sum is 1 * 2 = 2, giving 9; the second is 1 * 3 +
// 9 * 2 = 21, remainder 10, giving 1, so the result is 00000000191.
QString ComDigitosCPF(const QString &Nove) {
  QString n = Nove;
  n += QString::number(Digito(n, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
  n += QString::number(Digito(n, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
  return n;
}

// Takes exactly twelve digits, the root and the branch. For 000000010001 the first sum is 6 + 2 =
// 8, giving 3; the second is 7 + 3 + 3 * 2 = 16, remainder 5, giving 6, so the result ends in 36.
QString ComDigitosCNPJ(const QString &Doze) {
  QString n = Doze;
  n += QString::number(Digito(n, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  n += QString::number(Digito(n, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
  return n;
}

// Both keys are needed, because the two companies use the same item numbers. The pointer leads
// into Pecas and should not be kept across a change to that list; it is null when there is no such
// part.
const Peca *Cenario::PecaDe(int Empresa, int Item) const {
  for (const Peca &p : Pecas)
    if (p.Empresa == Empresa && p.Item == Item) return &p;
  return nullptr;
}

// Null is an ordinary answer here: it means that the part opens the month without stock at that
// dealership, and Escreve then writes zeros.
const Abertura *Cenario::AberturaDe(int Empresa, int Revenda, int Item) const {
  for (const Abertura &a : Aberturas)
    if (a.Empresa == Empresa && a.Revenda == Revenda && a.Item == Item) return &a;
  return nullptr;
}

// Group numbers repeat in each company, so the number alone does not find one. Null when nothing
// matches.
const Grupo *Cenario::GrupoDe(int Empresa, int Codigo) const {
  for (const Grupo &g : Grupos)
    if (g.Empresa == Empresa && g.Codigo == Codigo) return &g;
  return nullptr;
}

// Both the dealership's own setting in Gera and the web service row in Escreve take the layout
// from here, which keeps the two in agreement.
QString LeiauteDoEstado(const QString &UF) {
  // Each state's authority on a layout of its own, so that a month's dealerships issue in the
  // three layouts the writers know, as their states drew.
  return UF == u"MG" ? QStringLiteral("3.10") : UF == u"RS" ? QStringLiteral("2.00") : QStringLiteral("4.00");
}

// With PrecoDoCusto false each group gets the calculation "N"; with true, groups 1, 2 and 3 get
// "C", "U" and "N". The flag changes no draw, so a seed yields the same parts and margins either
// way.
Cenario Gera(Sorte &S, bool PrecoDoCusto) {
  Cenario c;
  // Two companies; the first has two or three dealerships, the second one. Settings differ by
  // dealership, and the banks of the card cover both rounding modes and the cut.
  const QVector<QString> ufs = {QStringLiteral("SP"), QStringLiteral("MG"), QStringLiteral("RS"), QStringLiteral("BA")};
  // Entre includes both of its ends, as the ranges used throughout rely on.
  const int revendasEmpresa1 = S.Entre(2, 3);
  // The dealerships are also rows of the customer table. Their codes start at 9001, well clear of
  // the people's, which run from 101 to 112.
  int cliente = 9000;
  for (int e = 1; e <= 2; ++e)
    for (int r = 1; r <= (e == 1 ? revendasEmpresa1 : 1); ++r) {
      Revenda v;
      v.Empresa = e;
      v.Codigo = r;
      v.UF = S.Um(ufs);
      v.LeiauteNFe = LeiauteDoEstado(v.UF);
      v.SimplesNacional = S.Chance(40);
      v.TipoPreco = S.Chance(50) ? QStringLiteral("C") : QStringLiteral("U");
      v.DataInventario = S.Chance(50) ? QStringLiteral("E") : QStringLiteral("N");
      v.DiferencaInformada = S.Chance(50) ? QStringLiteral("I") : QStringLiteral("C");
      v.ClienteRevenda = ++cliente;
      // Cycles through 11, 12 and 13 by the number of dealerships already added; a fourth one gets
      // 11 again. Escreve subtracts 11 to pick the rounding mode, so the value must stay within
      // these three.
      v.BancoCartao = 11 + int(c.Revendas.size()) % 3;
      const double taxas[] = {0, 0.29, 1.99, 2.5, 2.97, 3.33};
      // The upper bound is the last index of taxas, so a rate added to the list needs the bound
      // raised with it.
      v.TaxaCartao = taxas[S.Entre(0, 5)];
      v.DescontaTaxa = S.Chance(30);
      v.ValorUltimaAquisicao = S.Chance(50);
      c.Revendas << v;
    }
  int codigo = 100;
  for (int i = 0; i < 8; ++i) {
    Pessoa p;
    p.Codigo = ++codigo;
    p.Nome = kNomes[i % kNomes.size()] + (i >= kNomes.size() ? QStringLiteral(" II") : QString());
    // Leading zeros in the first document numbers, but never only zeros: 000.000.000-00 is no
    // one's CPF, and the NF-e writers rightly refuse a recipient named by it. A draw of 0 is
    // taken as 1, so the other seeds keep their customers.
    p.Documento = ComDigitosCPF(
        QStringLiteral("%1").arg(std::max(1, S.Entre(0, i < 2 ? 999 : 999999999)), 9, 10, QLatin1Char('0')));
    c.Clientes << p;
  }
  // Suppliers continue the customers' numbering, as both go into the same table. The first one's
  // root is at most 9999, so its CNPJ begins with at least four zeros, and each root is followed
  // by the branch 0001.
  for (int i = 0; i < 4; ++i) {
    Pessoa p;
    p.Codigo = ++codigo;
    p.Juridica = true;
    p.Nome = kNomes[(i * 3 + 2) % kNomes.size()];
    p.Documento = ComDigitosCNPJ(QStringLiteral("%1").arg(S.Entre(0, i == 0 ? 9999 : 99999999), 8, 10, QLatin1Char('0')) +
                                 QStringLiteral("0001"));
    c.Fornecedores << p;
  }
  // Margins that leave long fractions of a cent on any cost.
  const double margens[] = {0, 12.5, 37.5, 42.86, 33.3333};
  // The two draws stand inside a braced list, where C++ evaluates from left to right. In a call
  // with parentheses their order would be open and a seed could give different groups from one
  // compiler to another.
  for (int e = 1; e <= 2; ++e)
    for (int g = 1; g <= 3; ++g)
      c.Grupos << Grupo{e, g,
                        !PrecoDoCusto ? QStringLiteral("N")
                        : g == 1      ? QStringLiteral("C")
                        : g == 2      ? QStringLiteral("U")
                                      : QStringLiteral("N"),
                        margens[S.Entre(0, 4)], S.Chance(50)};
  for (int e = 1; e <= 2; ++e)
    for (int i = 0; i < 10; ++i) {
      Peca p;
      p.Empresa = e;
      // Both companies number their parts 100 to 109, so a part is known only by company and item
      // together. The public code does differ: item 100 becomes 0000701 in company 1 and 0000702
      // in company 2.
      p.Item = 100 + i;
      p.Publico = QStringLiteral("%1").arg(p.Item * 7 + e, 7, 10, QLatin1Char('0'));
      p.NCM = S.Um(kNCMs);
      p.Descricao = S.Um(kDescricoes);
      // 10 and 30 are the taxed and the exempt code that Escreve creates for each company. Another
      // value here would point to a row that does not exist.
      p.CodigoTributacao = S.Chance(70) ? 10 : 30;
      p.Fracionada = S.Chance(30);
      // Costs from 0.07 to 1999.99 whose cents rarely divide by the quantities drawn later.
      p.CustoBase = S.Chance(20) ? S.Entre(7, 999) : S.Entre(1000, 199999);
      // A cost divisible by 3 is moved up one cent, 300 to 301 for instance, so that three units
      // or three instalments do not come out even. The top of the range, 199999, is not a multiple
      // of 3, so the cost never goes past it.
      if (p.CustoBase % 3 == 0) p.CustoBase += 1;
      // Must stay within the three groups created above for the company.
      p.Grupo = S.Entre(1, 3);
      p.PctLucroItem = S.Chance(30) ? 27.27 : 0;
      c.Pecas << p;
    }
  // At sight, 30 days, three instalments of 33.33 %, two of 50 %, seven of 14.29/14.28 %, card.
  c.Condicoes = {{41, QStringLiteral("F"), {{0, 100}}},
                 {42, QStringLiteral("F"), {{30, 100}}},
                 {43, QStringLiteral("F"), {{30, 33.33}, {60, 33.33}, {90, 33.34}}},
                 {44, QStringLiteral("F"), {{28, 50}, {56, 50}}},
                 {45, QStringLiteral("F"), {{15, 14.29}, {30, 14.29}, {45, 14.29}, {60, 14.29}, {75, 14.28}, {90, 14.28}, {105, 14.28}}},
                 {46, QStringLiteral("T"), {}}};
  return c;
}

// Expects a Cenario already filled by Gera and adds to its states and openings, so it is meant to
// run once for each scenario and before Escreve.
void GeraAbertura(Sorte &S, Cenario &c) {
  const QVector<QString> ufs = {QStringLiteral("SP"), QStringLiteral("MG"), QStringLiteral("RS"), QStringLiteral("BA")};
  // Most states keep the moving average of ICMS, so that most months replay it on every posting.
  for (const QString &uf : ufs)
    if (S.Chance(80)) c.EstadosComMedia << uf;
  // A third of each dealership's parts open the month with stock from one to three entries of
  // February at uneven costs and taxes (45.90 over 3 units), some with ICMS-ST and FCP; many of
  // them then never move in the month.
  for (const Revenda &v : c.Revendas)
    for (const Peca &p : c.Pecas) {
      // The company is tested first, so no draw is spent on parts of the other company. Swapping
      // the two conditions would change the openings of every seed.
      if (p.Empresa != v.Empresa || !S.Chance(35)) continue;
      Abertura a;
      a.Empresa = v.Empresa;
      a.Revenda = v.Codigo;
      a.Item = p.Item;
      const int entradas = S.Entre(1, 3);
      for (int i = 0; i < entradas; ++i) {
        EntradaAnterior e;
        // Each entry has its own nine days: 2 to 10, 11 to 19 and 20 to 28. The entries therefore
        // come out in date order, which the movement order written later relies on, and none falls
        // outside February.
        e.Dia = 2 + i * 9 + S.Entre(0, 8);
        // A part sold in fractions gets 0.25 to 9.00 with two decimals, any other a whole number
        // from 1 to 9. The quantity is never zero, and Escreve divides by it.
        e.Quantidade = p.Fracionada ? S.Entre(25, 900) / 100.0 : S.Entre(1, 9);
        // This is the cost of the whole entry, not of one unit: a base of 1000 cents at 90 percent
        // for 3 units gives 2700. The base varies by up to a fifth either way, so the entries of
        // one part differ in unit cost.
        e.Custo = std::max<std::int64_t>(1, std::llround(p.CustoBase * S.Entre(80, 120) / 100.0 * e.Quantidade));
        // The integer division drops the fraction, 2701 * 18 / 100 being 486, and up to 7 cents
        // are added so that the tax is not an exact 18 %. An exempt part has none and makes no
        // draw.
        e.ICMS = p.CodigoTributacao == 10 ? e.Custo * 18 / 100 + S.Entre(0, 7) : 0;
        if (S.Chance(40)) {
          e.BaseST = e.Custo * S.Entre(130, 170) / 100 + S.Entre(0, 9);
          // The retained tax is 18 % of the ST base less the ICMS already charged. With a cost of
          // 1000, ICMS of 180 and a base of 1500 it is 270 - 180 = 90 cents. The drawn 1 to 99
          // cents act as a floor, which keeps the result positive when the difference is tiny or
          // negative.
          e.ST = std::max<std::int64_t>(S.Entre(1, 99), e.BaseST * 18 / 100 - e.ICMS);
          // Two percent of the ST base, 30 cents on 1500, and at least one cent, so that an entry
          // drawn with FCP does carry some.
          if (S.Chance(50)) e.FCP = std::max<std::int64_t>(1, e.BaseST * 2 / 100);
        }
        a.Entradas << e;
      }
      c.Aberturas << a;
    }
}

// The stock is not stored but added up from the entries, so it cannot drift from the purchases
// written for it. Without entries it is 0.
double Abertura::Quantidade() const {
  double q = 0;
  for (const EntradaAnterior &e : Entradas) q += e.Quantidade;
  return q;
}

// Adds the cost alone, in cents. The retained ICMS and the FCP of the entries stay out of the
// stock value.
std::int64_t Abertura::Valor() const {
  std::int64_t v = 0;
  for (const EntradaAnterior &e : Entradas) v += e.Custo;
  return v;
}

// Opens and commits its own transaction, so a second connection sees nothing of the scenario until
// it is complete. It expects tables without these rows and a Cenario that no longer changes.
void Escreve(const Cenario &C, data::Connection &Conexao) {
  Conexao.StartTransaction();
  // All types share the same PIS/COFINS settings and differ in direction, E for goods coming in
  // and S for going out, and in subtype.
  const auto tipo = [&](const char *t, const char *e, const char *s) {
    Linha(Conexao, QStringLiteral("FAT_TIPO_TRANSACAO"),
          {{QStringLiteral("TIPO_TRANSACAO"), QString::fromLatin1(t)}, {QStringLiteral("TIPO"), QString::fromLatin1(e)},
           {QStringLiteral("SUBTIPO_TRANSACAO"), QString::fromLatin1(s)}, {QStringLiteral("CALCULA_PIS_COFINS"), QStringLiteral("S")},
           {QStringLiteral("CALCULA_PIS_COFINS_FPF"), QStringLiteral("N")}});
  };
  tipo("E01", "E", "N");  // purchase
  tipo("E02", "E", "D");  // customer's return
  tipo("S01", "S", "N");  // sale
  tipo("S02", "S", "D");  // return to the supplier
  tipo("E05", "E", "L");  // goods back from litigation
  tipo("S05", "S", "L");  // goods sent to litigation
  tipo("E06", "E", "P");  // goods of others coming in
  tipo("S06", "S", "P");  // goods of others going out
  // Customers and suppliers share one table and are told apart only by their codes, which is why
  // Gera numbers them in one sequence.
  for (const Pessoa &p : C.Clientes + C.Fornecedores)
    Linha(Conexao, QStringLiteral("FAT_CLIENTE"),
          {{QStringLiteral("CLIENTE"), p.Codigo}, {QStringLiteral("NOME"), p.Nome},
           {QStringLiteral("FISJUR"), p.Juridica ? QStringLiteral("J") : QStringLiteral("F")},
           {QStringLiteral("CPF_CNPJ"), p.Documento}});
  // The dealership's own record, which GER_REVENDA refers to by the same code further down. It
  // carries no document number.
  for (const Revenda &v : C.Revendas)
    Linha(Conexao, QStringLiteral("FAT_CLIENTE"),
          {{QStringLiteral("CLIENTE"), v.ClienteRevenda}, {QStringLiteral("NOME"), QStringLiteral("Revenda %1/%2").arg(v.Empresa).arg(v.Codigo)},
           {QStringLiteral("FISJUR"), QStringLiteral("J")}});
  // The companies are fixed at 1 and 2, as in Gera. A third one there would need its tax codes,
  // payment terms and company row added here.
  for (int e : {1, 2}) {
    // Taxed at 18 %, exempt.
    Linha(Conexao, QStringLiteral("GER_CODIGO_TRIBUTACAO"),
          {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("CODIGO_TRIBUTACAO"), 10}, {QStringLiteral("OPERACAO_FISCAL"), QStringLiteral("1")},
           {QStringLiteral("BASE_ICM"), 100}, {QStringLiteral("SUBSTITUICAO"), QStringLiteral("N")},
           {QStringLiteral("BCRED_ISEN_OUT"), QStringLiteral("I")}});
    Linha(Conexao, QStringLiteral("GER_CODIGO_TRIBUTACAO"),
          {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("CODIGO_TRIBUTACAO"), 30}, {QStringLiteral("OPERACAO_FISCAL"), QStringLiteral("2")},
           {QStringLiteral("BASE_ICM"), 0}, {QStringLiteral("SUBSTITUICAO"), QStringLiteral("N")}});
    // The payment terms are the same for both companies, but their tables are keyed by company, so
    // each gets its own copy.
    for (const Condicao &k : C.Condicoes) {
      Linha(Conexao, QStringLiteral("FAT_CONDICAO_PAGAMENTO"),
            {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("CONDICAO"), k.Codigo},
             {QStringLiteral("DES_CONDICAO"), QStringLiteral("CONDIÇÃO %1").arg(k.Codigo)}, {QStringLiteral("TIPO_PAGTO"), k.TipoPagto}});
      // One row for each instalment, with its days and its share in percent. The card condition
      // has no instalments and so writes none.
      for (const auto &[dias, pct] : k.Parcelas)
        Linha(Conexao, QStringLiteral("FAT_CONDICAO_DIAS"),
              {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("CONDICAO"), k.Codigo}, {QStringLiteral("QUANTIDADE_DIAS"), dias},
               {QStringLiteral("PERAMORTIZA"), pct}});
    }
  }
  // A group is keyed by brand and number alone: each company sells its own brand (its number).
  for (const Grupo &g : C.Grupos)
    Linha(Conexao, QStringLiteral("PEC_GRUPO"),
          {{QStringLiteral("EMPRESA"), g.Empresa}, {QStringLiteral("MARCA"), g.Empresa}, {QStringLiteral("GRUPO"), g.Codigo},
           {QStringLiteral("PRECO_AUTOMATICO"), QStringLiteral("S")}, {QStringLiteral("CALCULO_PRECO_AUTOMATICO"), g.Calculo},
           {QStringLiteral("PCT_LUCRO"), g.PctLucro}, {QStringLiteral("PRECO_REVENDA"), g.PrecoRevenda ? QStringLiteral("S") : QStringLiteral("N")}});
  // The brand is the company's number, as in PEC_GRUPO, so that brand and group together lead to
  // the part's own group.
  for (const Peca &p : C.Pecas) {
    Linha(Conexao, QStringLiteral("PEC_ITEM_ESTOQUE"),
          {{QStringLiteral("EMPRESA"), p.Empresa}, {QStringLiteral("ITEM_ESTOQUE"), p.Item}, {QStringLiteral("ITEM_ESTOQUE_PUB"), p.Publico},
           {QStringLiteral("CODIGO_TRIBUTACAO_E"), p.CodigoTributacao}, {QStringLiteral("BASE_PIS"), 100},
           {QStringLiteral("BASE_COFINS"), 100}, {QStringLiteral("POSICAO_FISCAL"), p.NCM}, {QStringLiteral("MARCA"), p.Empresa},
           {QStringLiteral("GRUPO"), p.Grupo}, {QStringLiteral("PCT_LUCRO_ITEM"), p.PctLucroItem}});
    Linha(Conexao, QStringLiteral("PEC_ITEM_RELACAO"),
          {{QStringLiteral("EMPRESA"), p.Empresa}, {QStringLiteral("ITEM_ESTOQUE"), p.Item}, {QStringLiteral("ITEM_PUBLICO"), p.Item}});
  }
  // The states and their NF-e web services (the layout each speaks), and the companies.
  const QVector<std::pair<QString, int>> estados = {{QStringLiteral("SP"), 35}, {QStringLiteral("MG"), 31},
                                                    {QStringLiteral("RS"), 43}, {QStringLiteral("BA"), 29}};
  // These have to be the same four states that Gera and GeraAbertura draw from. A state missing
  // here would leave a dealership without its state row and its web service layout.
  for (const auto &[uf, codigo] : estados) {
    Linha(Conexao, QStringLiteral("GER_ESTADO"),
          {{QStringLiteral("UF"), uf}, {QStringLiteral("COD_UF"), codigo},
           {QStringLiteral("USA_MEDIA_MOVEL_PONDERADA"), C.EstadosComMedia.contains(uf) ? QStringLiteral("S") : QStringLiteral("N")}});
    Linha(Conexao, QStringLiteral("GER_NFE_WEBSERVICE"),
          {{QStringLiteral("WS_UF"), uf}, {QStringLiteral("VERSAO"), LeiauteDoEstado(uf)}});
  }
  for (int e : {1, 2}) Linha(Conexao, QStringLiteral("GER_EMPRESA"), {{QStringLiteral("EMPRESA"), e}});
  for (const Revenda &v : C.Revendas) {
    const Colunas er = {{QStringLiteral("EMPRESA"), v.Empresa}, {QStringLiteral("REVENDA"), v.Codigo}};
    // Puts the company and dealership in front of the columns given, so that every settings row of
    // this dealership carries the same key.
    const auto com = [&er](Colunas c) {
      Colunas r = er;
      r.insert(r.end(), c.begin(), c.end());
      return r;
    };
    // Freight and insurance point to tax code 10, the taxed one, and other charges to 30, the
    // exempt one. The regime written is 1 under Simples Nacional and 3 otherwise, the same pair
    // the NF-e uses as its CRT.
    Linha(Conexao, QStringLiteral("GER_REVENDA"),
          com({{QStringLiteral("UF"), v.UF}, {QStringLiteral("TRIBUTA_FRETE"), 10}, {QStringLiteral("TRIBUTA_SEGURO"), 10},
               {QStringLiteral("TRIBUTA_ENCARGOS"), 30}, {QStringLiteral("PCT_PIS"), 1.65}, {QStringLiteral("PCT_COFINS"), 7.6},
               {QStringLiteral("LUCRO_PRESUMIDO"), QStringLiteral("N")}, {QStringLiteral("CLIENTE"), v.ClienteRevenda},
               {QStringLiteral("COD_REGIME_TRIBUTARIO"), v.SimplesNacional ? 1 : 3},
               {QStringLiteral("NFE_UF_NORMAL"), v.UF}, {QStringLiteral("NFE_AMBIENTE"), 2}}));
    Linha(Conexao, QStringLiteral("FAT_TOLERANCIA"), com({{QStringLiteral("TOLERA_ENTRADA"), 0.05}}));
    Linha(Conexao, QStringLiteral("PEC_PARAMETRO"),
          com({{QStringLiteral("DIFERENCA_INFORMADO_CALCULADO"), v.DiferencaInformada},
               {QStringLiteral("CON_TEL_CON_VAL_ULT_AQUISICAO"), v.ValorUltimaAquisicao ? QStringLiteral("S") : QStringLiteral("N")}}));
    Linha(Conexao, QStringLiteral("GER_DEPARTAMENTO"), com({{QStringLiteral("DEPARTAMENTO"), 3}, {QStringLiteral("IDENTIFICACAO"), QStringLiteral("P")}}));
    Linha(Conexao, QStringLiteral("FIN_PARAMETRO"),
          com({{QStringLiteral("TITULO_PECA_SERVICO_SEPARADO"), QStringLiteral("N")},
               {QStringLiteral("DESCONTAR_TAXA_ADMIN_PAGTO"), v.DescontaTaxa ? QStringLiteral("S") : QStringLiteral("N")}}));
    // One operation code for each kind of movement: purchase, customer's return, sale and return
    // to the supplier, all at 18 % ICMS, the rate the scenario uses elsewhere.
    for (int cfop : {1102, 1202, 5102, 5202})
      Linha(Conexao, QStringLiteral("FAT_CODFISCAL_OPERACAO"),
            com({{QStringLiteral("CODFISCAL_OPERACAO"), cfop}, {QStringLiteral("ALIQUOTA_ICMS"), 18},
                 {QStringLiteral("ARREDONDA_ICMS"), QStringLiteral("S")}}));
    // Picked by the bank number less 11, so bank 12 takes the second mode. Because the banks
    // cycle, any three dealerships in a row cover the three modes.
    const char *modos[] = {"A", "P", "C"};
    Linha(Conexao, QStringLiteral("FIN_BANCO"),
          com({{QStringLiteral("BANCO"), v.BancoCartao}, {QStringLiteral("TIPO_ARREDONDAMENTO"), QString::fromLatin1(modos[v.BancoCartao - 11])},
               {QStringLiteral("AREDONDAR_NA_PRIMEIRA_PARCELA"), v.Codigo % 2 ? QStringLiteral("S") : QStringLiteral("N")},
               {QStringLiteral("TAXA_ADMINISTRADORA"), v.TaxaCartao}}));
    // Every part of the company has its stock row at every dealership, empty at the start but for
    // the opening stock.
    for (const Peca &p : C.Pecas) {
      if (p.Empresa != v.Empresa) continue;
      // Null when the part has no opening at this dealership, hence the fallback to zero in each
      // column below.
      const Abertura *a = C.AberturaDe(v.Empresa, v.Codigo, p.Item);
      // ORDEM_TRANSACAO is the number of entries already made, and it must equal the order given
      // to the last February item below, so that the month's first movement can follow on from it.
      Colunas linha = com({{QStringLiteral("ITEM_ESTOQUE"), p.Item},
                           {QStringLiteral("QTD_CONTABIL"), a ? a->Quantidade() : 0.0},
                           {QStringLiteral("VAL_ESTOQUE"), a ? a->Valor() / 100.0 : 0.0},
                           {QStringLiteral("VAL_ESTOQUE_SEM_ICMSRET"), a ? a->Valor() / 100.0 : 0.0},
                           {QStringLiteral("ORDEM_TRANSACAO"), a ? int(a->Entradas.size()) : 0}});
      // The remaining balances start as an explicit 0 instead of null, so that sums over them work
      // from the first movement.
      for (const char *q : {"BASE_ICMS_RETIDO", "VAL_ICMS_RETIDO", "QTD_CONFERENCIA", "QTD_COMPROMETIDA", "QTD_NEGOCIACAO", "QTD_BOUTIQUE", "QTD_ALOCADA",
                            "QTD_ORCADA", "QTD_LITIGIO", "QTD_TERCEIROS", "QTD_TRANSITO", "QTD_PERTENCE_TERCEIROS",
                            "QTD_NEGOCIACAO_BOUTIQUE", "QTD_PEDIDA"})
        linha.push_back({QString::fromLatin1(q), 0});
      Linha(Conexao, QStringLiteral("PEC_ITEM_REVENDA"), linha);
    }
  }
  // The opening of the month (the readjustment starts from it) and the finished purchases of
  // February it came from, one line each, in the movement order of the part.
  int nota = 0;
  // The note number runs on across all openings instead of restarting for each part, since parts
  // of one dealership share the rest of the key.
  for (const Abertura &a : C.Aberturas) {
    // The quantity is the same sum written to PEC_ITEM_REVENDA above. The two have to agree, or a
    // replay of the month from this row would not end at the stock on hand.
    Linha(Conexao, QStringLiteral("PEC_ESTOQUEINICIAL"),
          {{QStringLiteral("EMPRESA"), a.Empresa}, {QStringLiteral("REVENDA"), a.Revenda}, {QStringLiteral("ITEM_ESTOQUE"), a.Item},
           {QStringLiteral("ANO"), 2026}, {QStringLiteral("MES"), 3}, {QStringLiteral("QTD_CONTABIL"), a.Quantidade()}});
    // Counts the movements of this part at this dealership, starting again at 1 for each opening.
    int ordem = 0;
    for (const EntradaAnterior &e : a.Entradas) {
      // Built once for each entry because it advances the note number: the header and its item
      // line must carry the same one, and building the key twice would part them.
      const Colunas chave = {{QStringLiteral("EMPRESA"), a.Empresa}, {QStringLiteral("REVENDA"), a.Revenda},
                             {QStringLiteral("NUMERO_NOTA_FISCAL"), ++nota}, {QStringLiteral("SERIE_NOTA_FISCAL"), QStringLiteral("1")},
                             {QStringLiteral("TIPO_TRANSACAO"), QStringLiteral("E01")}, {QStringLiteral("CONTADOR"), 0}};
      const auto com = [&chave](Colunas c) {
        Colunas r = chave;
        r.insert(r.end(), c.begin(), c.end());
        return r;
      };
      // The document has a single line, so its totals are simply the cost and the ICMS of the
      // entry.
      Linha(Conexao, QStringLiteral("FAT_MOVIMENTO_CAPA"),
            com({{QStringLiteral("STATUS"), QStringLiteral("F")}, {QStringLiteral("DEPARTAMENTO"), 3},
                 {QStringLiteral("DTA_ENTRADA_SAIDA"), QDateTime(QDate(2026, 2, e.Dia), QTime(10, 0))},
                 {QStringLiteral("DTA_DOCUMENTO"), QDateTime(QDate(2026, 2, e.Dia), QTime(10, 0))},
                 {QStringLiteral("TOT_MERCADORIA"), e.Custo / 100.0}, {QStringLiteral("TOT_NOTA_FISCAL"), e.Custo / 100.0},
                 {QStringLiteral("VAL_ICMS"), e.ICMS / 100.0}}));
      // The unit value is the entry's cost over its quantity, left unrounded: 4590 cents over 3
      // units is 15.30. The average cost columns hold the cost of the whole line, and the retained
      // ICMS, its base and the FCP go in columns of their own, where a replay of the moving
      // average can find them.
      Linha(Conexao, QStringLiteral("FAT_MOVIMENTO_ITEM"),
            com({{QStringLiteral("ORDEM"), 1}, {QStringLiteral("ITEM_ESTOQUE"), a.Item}, {QStringLiteral("QUANTIDADE"), e.Quantidade},
                 {QStringLiteral("VAL_UNITARIO"), e.Custo / 100.0 / e.Quantidade}, {QStringLiteral("VAL_TOTAL_NOTA_ITEM"), e.Custo / 100.0},
                 {QStringLiteral("VAL_CUSTO_MEDIO"), e.Custo / 100.0}, {QStringLiteral("VAL_CUSTO_MEDIO_SEM_ICMSRET"), e.Custo / 100.0},
                 {QStringLiteral("VAL_ICMS"), e.ICMS / 100.0}, {QStringLiteral("VAL_ICMS_RETIDO"), e.ST / 100.0},
                 {QStringLiteral("VAL_BASE_ICM_RETIDO"), e.BaseST / 100.0}, {QStringLiteral("VAL_FCP_ST"), e.FCP / 100.0},
                 {QStringLiteral("ORDEM_TRANSACAO"), ++ordem}}));
    }
  }
  // Up to this point the rows are visible only on this connection.
  Conexao.Commit();
}

}  // namespace simulacao
