#include "tests/simulacao/nucleo/SimulacaoMes.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "common/rewriter/ConverteSQL.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/aplicacao/CacheParametros.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/udmConexao.h"
#include "modules/ModulosServidor.h"
#include "modules/finance/IntegracaoFinanceira.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/general/udmGeral.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "modules/tax/MediaMovelPonderada.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/simulacao/nucleo/DocumentoVenda.h"
#include "tests/simulacao/nucleo/Banco.h"
#include "tests/simulacao/nucleo/Gerador.h"
#include "tests/support/MensagensCallback.h"
#include "tests/support/TestDatabase.h"

namespace simulacao {

QString Resultado::Relatorio() const {
  QStringList r;
  for (const Falha &f : Falhas) r << QStringLiteral("semente %1 | %2 | %3").arg(Semente).arg(f.Passo, f.Detalhe);
  return r.join(u'\n');
}

namespace {

std::int64_t Centavos(double v) { return std::llround(v * 100.0); }
QString Reais(std::int64_t c) {
  return QStringLiteral("%1%2.%3")
      .arg(c < 0 ? QStringLiteral("-") : QString())
      .arg(std::llabs(c) / 100)
      .arg(std::llabs(c) % 100, 2, 10, QLatin1Char('0'));
}
// a * b / c in cents, exact halves away from zero (a, b, c positive), as the integration rounds.
std::int64_t Proporcao(std::int64_t a, std::int64_t b, std::int64_t c) { return (2 * a * b + c) / (2 * c); }
// The day of a date column as the driver hands it: a date, a date and time, or the days since
// 30/12/1899.
QDate Dia(const QVariant &v) {
  if (v.metaType().id() == QMetaType::QDate) return v.toDate();
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
  return QDate(1899, 12, 30).addDays(std::int64_t(std::floor(v.toDouble())));
}
// Quantities are kept in hundredths, as the stock row holds them.
std::int64_t Centesimos(double q) { return std::llround(q * 100.0); }

using Chave = std::tuple<int, int, int>;  // company, dealership, part

// The ":" parameters of a statement outside its quoted texts, in order, and whether its quotes
// close and its parentheses pair.
struct FormaSQL {
  QStringList Parametros;
  bool Fechada = true;
};
FormaSQL Forma(const QString &sql) {
  FormaSQL f;
  QChar aspa;
  int nivel = 0;
  for (int i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (!aspa.isNull()) {
      if (c == aspa) aspa = QChar();
      continue;
    }
    if (c == u'\'' || c == u'"') {
      aspa = c;
    } else if (c == u'(') {
      ++nivel;
    } else if (c == u')') {
      if (--nivel < 0) f.Fechada = false;
    } else if (c == u':' && i + 1 < sql.size() && (sql[i + 1].isLetter() || sql[i + 1] == u'_') &&
               (i == 0 || !sql[i - 1].isLetterOrNumber())) {
      int j = i + 1;
      while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
      f.Parametros << sql.mid(i + 1, j - i - 1).toUpper();
      i = j - 1;
    }
  }
  if (nivel != 0 || !aspa.isNull()) f.Fechada = false;
  f.Parametros.sort();
  f.Parametros.removeDuplicates();
  return f;
}

// What the books should hold for one part at one dealership, from the quantities this month
// posted and the costs the posted lines carry.
struct Saldo {
  std::int64_t Qtd = 0;    // hundredths
  std::int64_t Valor = 0;  // cents
  // The lowest and highest unit cost of the entries that formed the present stock (reset when it
  // empties), and the rounding the exits may have left on the average (cents in all).
  double MenorUnitario = std::numeric_limits<double>::infinity();
  double MaiorUnitario = -std::numeric_limits<double>::infinity();
  double Folga = 0;
};

struct Linha {
  int Item = 0;
  double Quantidade = 0;
  std::int64_t Total = 0;  // cents, before the discount
  std::int64_t Custo = 0;  // cents of cost of a line this simulation prices (exits, returns)
};

struct CondicaoNota {
  int Condicao = 0;
  std::int64_t Valor = 0;  // cents
  int ParcelasCartao = 0;  // a card condition's instalments (0: not a card)
  int Banco = 0;           // the card's bank, or the collection bank of instalments paid by bank slip
  std::int64_t ISS = 0;    // cents of ISS the customer withholds (services)
  QString TipoOperacao;    // the condition's line kind when the billing types it ("S" services), else empty
};

// A service line of a workshop invoice: hours of a labour code at its price.
struct LinhaServico {
  int Servico = 0;
  double Quantidade = 0;   // hours, with fractions
  std::int64_t Total = 0, Desconto = 0;  // cents
};

// The collection settings of a dealership: its slip bank's fees, which departments charge the
// collection fee, and whether the withheld ISS and the bank's fee come off the titles.
struct Cobranca {
  std::int64_t TaxaCobranca = 0;  // cents per slip (FIN_BANCO.TAXA_COBRANCA)
  double TaxaTR = 0;              // percent (FIN_BANCO.TAXA_ADMINISTRADORA_TR)
  bool CobraPecas = false, CobraOficina = false;  // GER_DEPARTAMENTO.COBRA_TAXA of 3 and 4
  bool DescontaISS = false;       // FIN_PARAMETRO.DESCONTA_ISS_1A_PARCELA
  bool DescontaTR = false;        // FIN_PARAMETRO.DESCONTAR_TAXA_ADMIN_PAGTO_TR
};
constexpr int kBancoBoleto = 21;  // every dealership's collection bank
constexpr int kCondicaoCartao = 46;  // the card condition

struct Nota {
  int Empresa = 0, Revenda = 0, Numero = 0, FatOperacao = 0, Operacao = 0, Cliente = 0;
  QString Tipo;
  QVector<Linha> Linhas;
  std::int64_t Desconto = 0, Frete = 0, Seguro = 0, Embalagem = 0, Encargos = 0;
  std::int64_t Total = 0;
  QVector<CondicaoNota> Condicoes;
  int FatOperacaoOriginal = 0;
  QDateTime Quando;
  bool Cancelada = false;
  QVector<double> Devolvido;  // per line, what customers gave back
  QVector<LinhaServico> Servicos;  // a workshop invoice's services
  std::int64_t DescontoMO = 0;     // cents: the labour discount (VALDESCONTO_MO)
  int Departamento = 3;
  // The ICMS base and value the entry types from the supplier's NF-e (cents); -1 when typed by
  // hand, worked out from the items.
  std::int64_t BaseICMS = -1, ICMS = -1;
  double AliquotaICMS = 18;  // the rate the entry types on taxed lines
  std::map<int, QString> Vendedores;  // the invoice's sellers and their kinds
  bool SemEstoque = false;            // a sale of a part that had no stock
  // The invoice's key as the checks bind it: :E, :R, :N and :T.
  Parametros Chave() const {
    return {{QStringLiteral("E"), Empresa}, {QStringLiteral("R"), Revenda}, {QStringLiteral("N"), Numero}, {QStringLiteral("T"), Tipo}};
  }
};

class Mes {
 public:
  Mes(std::uint64_t Semente, const Opcoes &O) : semente_(Semente), o_(O), sorte_(Semente) {}
  Resultado Roda();

 private:
  // The environment of the modules, as start-up builds it.
  void Monta();
  void Desmonta();
  void Contexto(const Revenda &v);

  // Operations.
  void Compra(const Revenda &v);
  void Venda(const Revenda &v);
  bool MontaVenda(const Revenda &v, Nota &n);
  bool FechaVenda(const Revenda &v, Nota &n);
  void Atendimento(const Revenda &v);
  void CancelaVenda();
  void DevolucaoCliente();
  void DevolucaoFornecedor(const Revenda &v);
  void LitigioOuTerceiros(const Revenda &v);
  void Servicos(const Revenda &v);
  void PreparaCobranca();

  // Writing the invoice rows as the billing screens leave them before posting.
  Nota NovaNota(int Empresa, int Revenda, const QString &Tipo, int Cliente);
  const Revenda &RevendaDe(const Nota &n) const;
  void GravaNota(const Nota &n, bool ComCustos);
  bool PelaNFe(Nota &n);
  std::int64_t Soma(const Nota &n) const;
  QVector<CondicaoNota> Condicoes(std::int64_t Total, const Revenda *Cartao);
  QDateTime Hora(int Dia);

  // Reading.
  QVariant Valor(const QString &sql, const Parametros &p = {});
  std::vector<std::vector<QVariant>> Linhas(const QString &sql, const Parametros &p = {});
  QString Fotografia();  // every table an operation may write, as counted rows and sums

  // Checks.
  void Falhou(const QString &Detalhe) { r_.Falhas.push_back({passo_, Detalhe}); }
  void ConfereEstoque();
  void ConfereTitulos(const Nota &n, const Revenda &v);
  void ConfereParcelas(const Nota &n);
  std::map<std::pair<int, int>, CondicaoNota> PorCondicao(const Nota &n) const;
  std::int64_t TaxaBoleto(const Nota &n, const CondicaoNota &k) const;
  void ConfereRateio(const Nota &n);
  void ConfereICMS(const Nota &n, const Revenda &v);
  void ConfereDocumento(const Nota &n);
  void ConferePreco(const Nota &n, const Revenda &v, int Item, double Quantidade, std::int64_t Custo,
                    std::int64_t Total, std::int64_t Desconto);
  // Exato: Custo is the value the stock gets, nothing included (else a line of no cost brings a cent).
  void Entrada(const Chave &k, double Quantidade, std::int64_t Custo, bool Exato = false);
  // The moving average of ICMS: what entered it and what moved the part, by the month's own record;
  // Custo is what the line moved the stock value by.
  // Litigation moves no value (SemValor); goods of others move no stock (Estoque false); the
  // average takes no litigation entry, nor goods of others coming in (Media false).
  void Movimento(const Nota &n, int Item, double Quantidade, std::int64_t Custo, bool Estoque = true, bool Media = true,
                 bool SemValor = false);
  void Fecha(const Chave &k);
  // The part's balance (hundredths) after the month's movements not cancelled, from q, each
  // emptied as the posting empties it; Sem: the FATOPERACAO of an invoice left out (0: none).
  std::int64_t Repete(const Chave &k, std::int64_t q, int Sem = 0) const;
  // The stock value (cents) the same replay leaves from the month's opening value: an emptied part
  // holds none, a part with units a cent each at least.
  std::int64_t RepeteValor(const Chave &k, std::int64_t q, int Sem = 0) const;
  // The opening the closing keeps when the movements bring it to the balance: the stored one,
  // else 0; false when neither does.
  bool AberturaQueExplica(const Chave &k, std::int64_t &Abertura) const;
  void EntradasDaCompra(const Nota &n);
  void FechaFevereiro();
  void FechaMes();
  void ConfereAberturas();
  QString LinhasDaPeca(const Chave &k);
  void ConfereConversoes();
  std::map<std::pair<int, int>, std::array<double, 4>> Medias(const Revenda &v);
  void ConfereMedias(const Revenda &v, const QString &Como);
  void Saida(const Chave &k, double Quantidade, std::int64_t Custo);
  int Posta(const Nota &n, const QString &Operacao);
  bool Transaciona(const Nota &n, const QString &Operacao, const QString &Integracao, const QString &Oque,
                   bool RecusaDeEstoque);

  std::uint64_t semente_;
  Opcoes o_;
  Sorte sorte_;
  Resultado r_;
  Cenario c_;
  QString passo_;
  int dia_ = 1;
  std::map<Chave, Saldo> saldos_;
  std::set<QString> comandos_;  // every statement the modules prepared this month
  // A unit value of own ICMS, ICMS-ST, its base and FCP that entered a part's average on a day.
  struct EntradaMedia {
    QDate Dia;
    std::array<double, 4> Unitario{};
    int Movimento = -1;  // its line's place among the part's movements
  };
  std::map<Chave, QVector<EntradaMedia>> entradasMedia_;
  // A finished invoice line that moves a part's balance in the average's replay (signed quantity).
  struct MovimentoMedia {
    QDate Dia;
    double Quantidade = 0;
    std::int64_t Valor = 0;          // cents, signed as the quantity
    int Operacao = 0, Original = 0;  // FATOPERACAO and FATOPERACAO_ORIGINAL of its invoice
    bool Cancelado = false;
    // Litigation moves the part's quantity and not its value; parts owned by others move neither.
    // The average counts every exit and the entries of purchases, returns and transfers only.
    bool Estoque = true, Media = true;
  };
  std::map<Chave, QVector<MovimentoMedia>> movimentos_;
  std::map<Chave, std::int64_t> aberturas_;  // the month's opening the closing keeps, hundredths
  std::map<Chave, std::int64_t> valoresAbertura_;  // its value at February's end, cents
  std::map<std::pair<int, int>, Cobranca> cobrancas_;  // by company and dealership
  std::map<int, bool> cobraTaxa_;                      // FAT_CLIENTE.COBRA_TAXA by customer
  std::map<int, QString> tipoCobranca_;                // FAT_CLIENTE.TIPO_COBRANCA ("" for null)
  std::map<int, bool> devolucaoAutomatica_;            // FAT_CONDICAO_PAGAMENTO.DEVOLUCAO_AUTOMATICA
  std::map<int, bool> devolucaoNoCartao_;              // FAT_CONDICAO_PAGAMENTO.DEVOLUCAO_AUTOMATICA_CARTAO
  std::map<int, double> creditoSN_;                    // suppliers under Simples Nacional: their credit, percent
  QVector<Nota> vendas_, compras_;
  int proximaNota_ = 1001, proximaOperacao_ = 70001, proximoContato_ = 501;

  std::unique_ptr<testsupport::TestDatabase> db_;
  std::unique_ptr<data::Connection> leitura_;  // another user: sees what was committed only
  std::unique_ptr<TAplicacao> apl_;
  std::unique_ptr<TdmConexao> dm_;
  std::unique_ptr<TdmGeral> geral_;
  testsupport::MensagensCallback cb_;
};

void Mes::Monta() {
  AbreBanco(db_, leitura_, apl_, dm_);
  dm_->SQLConnection.OnTrace = [this](const QString &sql) { comandos_.insert(sql); };
  ModulosServidor::Cria(dm_->SQLConnection);
  geral_ = std::make_unique<TdmGeral>();
}

void Mes::Desmonta() {
  dm_->SQLConnection.OnTrace = nullptr;
  geral_.reset();
  ModulosServidor::Libera();
  FechaBanco(db_, leitura_, apl_, dm_);
}

void Mes::Contexto(const Revenda &v) {
  apl_->SetEmpresa(v.Empresa);
  apl_->SetRevenda(v.Codigo);
  apl_->SetUFRevenda(v.UF);
  const TDateTime d = runtime::EncodeDate(2026, 3, dia_);
  apl_->SetDataProcessamento(d);
  apl_->SetFonteDataHora([d](bool, bool) { return d + 0.5; });
}

QDateTime Mes::Hora(int Dia) {
  // Midnight and the last second of the day come up as often as any other time.
  const int k = sorte_.Entre(0, 3);
  const QTime t = k == 0 ? QTime(0, 0, 0) : k == 1 ? QTime(23, 59, 59) : QTime(sorte_.Entre(8, 18), sorte_.Entre(0, 59), 0);
  return QDateTime(QDate(2026, 3, Dia), t);
}

QVariant Mes::Valor(const QString &sql, const Parametros &p) {
  auto st = leitura_->Prepare(sql);
  for (const auto &[n, v] : p) st->SetParam(n, v);
  st->Execute();
  QVariant v = st->Fetch() && !st->IsNull(0) ? st->GetValue(0) : QVariant();
  st->CloseCursor();
  return v;
}

std::vector<std::vector<QVariant>> Mes::Linhas(const QString &sql, const Parametros &p) {
  return simulacao::Linhas(*leitura_, sql, p);
}

QString Mes::Fotografia() {
  QStringList f;
  for (const char *sql :
       {"select count(*), sum(QTD_CONTABIL), sum(VAL_ESTOQUE), sum(ORDEM_TRANSACAO) from PEC_ITEM_REVENDA",
        "select count(*), sum(VAL_TITULO) from FIN_TITULO",
        "select count(*), list(STATUS, '') from FAT_MOVIMENTO_CAPA",
        "select count(*), sum(VAL_CUSTO_MEDIO) from FAT_MOVIMENTO_ITEM"}) {
    for (const auto &l : Linhas(QString::fromLatin1(sql))) {
      QStringList c;
      for (const QVariant &v : l) c << v.toString();
      f << c.join(u'/');
    }
  }
  return f.join(QStringLiteral(" | "));
}

std::int64_t Mes::Soma(const Nota &n) const {
  std::int64_t t = 0;
  for (const Linha &l : n.Linhas) t += l.Total;
  return t;
}

// The total split over one or two conditions, the split drawn so that it rarely comes out even. A
// card condition (only where Cartao names the dealership) takes 1 to 12 instalments on its bank;
// there, half the instalment conditions are collected by bank slip through the collection bank.
QVector<CondicaoNota> Mes::Condicoes(std::int64_t Total, const Revenda *Cartao) {
  const auto sorteia = [&] {
    for (;;) {
      const Condicao &k = c_.Condicoes[sorte_.Entre(0, int(c_.Condicoes.size()) - 1)];
      if (k.TipoPagto != u"T") return CondicaoNota{k.Codigo, 0, 0, Cartao && sorte_.Chance(50) ? kBancoBoleto : 0};
      if (Cartao) return CondicaoNota{k.Codigo, 0, sorte_.Entre(1, 12), Cartao->BancoCartao};
    }
  };
  CondicaoNota a = sorteia();
  if (Total < 10 || sorte_.Chance(60)) {
    a.Valor = Total;
    return {a};
  }
  CondicaoNota b = a;
  while (b.Condicao == a.Condicao) b = sorteia();
  a.Valor = Total * sorte_.Entre(1, 99) / 100 + 1;
  b.Valor = Total - a.Valor;
  return {a, b};
}

void Mes::GravaNota(const Nota &n, bool ComCustos) {
  data::Connection &c = *leitura_;
  c.StartTransaction();
  auto desfaz = qScopeGuard([&c] {
    if (c.InTransaction()) c.Rollback();
  });
  const auto exec = [&c](const QString &sql, const Parametros &p) { Executa(c, sql, p); };
  std::int64_t servicos = 0;
  for (const LinhaServico &s : n.Servicos) servicos += s.Total;
  double quantidades = 0;
  std::int64_t base = 0;
  for (const Linha &l : n.Linhas) {
    quantidades += l.Quantidade;
    const Peca *p = c_.PecaDe(n.Empresa, l.Item);
    if (p && p->CodigoTributacao == 10) base += l.Total;
  }
  const std::int64_t mercadoria = Soma(n);
  // The discount's share of the taxed items leaves the ICMS base, as the supplier computed it.
  if (mercadoria) base -= n.Desconto * base / mercadoria;
  std::int64_t icms = std::llround(base * n.AliquotaICMS / 100.0);
  if (n.BaseICMS >= 0) {
    base = n.BaseICMS;
    icms = n.ICMS;
  }
  exec(QStringLiteral(
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
           "CONTADOR, STATUS, CLIENTE, DEPARTAMENTO, OPERACAO, FATOPERACAO, FATOPERACAO_ORIGINAL, USUARIO, "
           "DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, TOT_MERCADORIA, VALDESCONTO, VAL_FRETE, VAL_SEGURO, VAL_EMBALAGEM, "
           "VAL_ENCARGOS_FINANCEIROS, TOT_IPI, CALCULAR_IPI, TOT_QUANTIDADES, VAL_BASE_ICMS, VAL_ICMS, TOT_NOTA_FISCAL, "
           "TOT_SERVICOS, VALDESCONTO_MO) "
           "values (:E, :R, :N, '1', :T, 0, 'A', :C, :DEP, :OP, :FO, :FOO, 7, :D, :D, :M, :DS, :FR, :SG, :EM, :EN, 0, 'N', "
           ":Q, :B, :I, :TOT, :SV, :DMO)"),
       {{QStringLiteral("E"), n.Empresa},
        {QStringLiteral("R"), n.Revenda},
        {QStringLiteral("N"), n.Numero},
        {QStringLiteral("T"), n.Tipo},
        {QStringLiteral("C"), n.Cliente},
        {QStringLiteral("OP"), n.Operacao},
        {QStringLiteral("FO"), n.FatOperacao},
        {QStringLiteral("FOO"), n.FatOperacaoOriginal ? QVariant(n.FatOperacaoOriginal) : QVariant(0)},
        {QStringLiteral("D"), n.Quando},
        {QStringLiteral("M"), mercadoria / 100.0},
        {QStringLiteral("DS"), n.Desconto / 100.0},
        {QStringLiteral("FR"), n.Frete / 100.0},
        {QStringLiteral("SG"), n.Seguro / 100.0},
        {QStringLiteral("EM"), n.Embalagem / 100.0},
        {QStringLiteral("EN"), n.Encargos / 100.0},
        {QStringLiteral("Q"), quantidades},
        {QStringLiteral("B"), base / 100.0},
        {QStringLiteral("I"), icms / 100.0},
        {QStringLiteral("TOT"), n.Total / 100.0},
        {QStringLiteral("DEP"), n.Departamento},
        {QStringLiteral("SV"), servicos / 100.0},
        {QStringLiteral("DMO"), n.DescontoMO / 100.0}});
  int ordemServico = 0;
  for (const LinhaServico &s : n.Servicos)
    exec(QStringLiteral("insert into FAT_MOVIMENTO_SERVICO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                        "TIPO_TRANSACAO, CONTADOR, ORDEM, SERVICO, QUANTIDADE, VAL_NOTA_UNITARIO, VAL_NOTA_TOTAL, "
                        "VAL_DESCONTO, INDTOT, CODFISCAL_OPERACAO) values (:E, :R, :N, '1', :T, 0, :O, :S, :Q, :U, :V, :DS, "
                        "1, 5933)"),
         {{QStringLiteral("E"), n.Empresa},
          {QStringLiteral("R"), n.Revenda},
          {QStringLiteral("N"), n.Numero},
          {QStringLiteral("T"), n.Tipo},
          {QStringLiteral("O"), ++ordemServico},
          {QStringLiteral("S"), s.Servico},
          {QStringLiteral("Q"), s.Quantidade},
          {QStringLiteral("U"), s.Total / 100.0 / s.Quantidade},
          {QStringLiteral("V"), s.Total / 100.0},
          {QStringLiteral("DS"), s.Desconto / 100.0}});
  int ordem = 0;
  for (const Linha &l : n.Linhas) {
    const Peca *p = c_.PecaDe(n.Empresa, l.Item);
    const int cfop = n.Tipo == u"E02" ? 1202 : n.Tipo.startsWith(u'E') ? 1102 : n.Tipo == u"S01" ? 5102 : 5202;
    std::vector<std::pair<QString, QVariant>> v = {
        {QStringLiteral("E"), n.Empresa},
        {QStringLiteral("R"), n.Revenda},
        {QStringLiteral("N"), n.Numero},
        {QStringLiteral("T"), n.Tipo},
        {QStringLiteral("O"), ++ordem},
        {QStringLiteral("I"), l.Item},
        {QStringLiteral("Q"), l.Quantidade},
        {QStringLiteral("U"), l.Quantidade > 0 ? l.Total / 100.0 / l.Quantidade : 0.0},
        {QStringLiteral("V"), l.Total / 100.0},
        {QStringLiteral("CF"), cfop},
        {QStringLiteral("CT"), p ? p->CodigoTributacao : 10},
        {QStringLiteral("CM"), ComCustos ? QVariant(l.Custo / 100.0) : QVariant()},
        // The line's ICMS rate as the entry types it (the NF-e's pICMS, or the credit a supplier
        // under Simples Nacional passes on): 18 % on taxed parts unless the credit.
        {QStringLiteral("AL"), p && p->CodigoTributacao == 10 ? n.AliquotaICMS : 0.0}};
    exec(QStringLiteral("insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                        "TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_UNITARIO, VAL_TOTAL_NOTA_ITEM, "
                        "INDTOT, CODFISCAL_OPERACAO, CODTRIBUTACAO_ITEM, VAL_CUSTO_MEDIO, VAL_CUSTO_MEDIO_SEM_ICMSRET, "
                        "VAL_BASE_ICM_RETIDO, VAL_ICMS_RETIDO, CONFERENCIA, ALIQUOTA_ICMS) values (:E, :R, :N, '1', :T, 0, :O, "
                        ":I, :Q, :U, :V, 1, :CF, :CT, :CM, :CM, 0, 0, 'N', :AL)"),
         v);
  }
  for (const auto &[vendedor, tipo] : n.Vendedores)
    exec(QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                        "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) values (:E, :R, :N, '1', :T, 0, :V, :TV)"),
         {{QStringLiteral("E"), n.Empresa},
          {QStringLiteral("R"), n.Revenda},
          {QStringLiteral("N"), n.Numero},
          {QStringLiteral("T"), n.Tipo},
          {QStringLiteral("V"), vendedor},
          {QStringLiteral("TV"), tipo}});
  int contador = 0;
  for (const CondicaoNota &k : n.Condicoes)
    exec(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, "
                        "VAL_OPERACAO_CONDICAO, BANCO, NUMERO_PARCELAS_CARTAO, VAL_ISS_RETIDO, TIPO_OPERACAO) values (:E, "
                        ":R, :O, :C, :K, :V, :B, :P, :ISS, :TO)"),
         {{QStringLiteral("E"), n.Empresa},
          {QStringLiteral("R"), n.Revenda},
          {QStringLiteral("O"), n.FatOperacao},
          {QStringLiteral("C"), ++contador},
          {QStringLiteral("K"), k.Condicao},
          {QStringLiteral("V"), k.Valor / 100.0},
          {QStringLiteral("B"), k.Banco ? QVariant(k.Banco) : QVariant()},
          {QStringLiteral("P"), k.ParcelasCartao ? QVariant(k.ParcelasCartao) : QVariant()},
          {QStringLiteral("ISS"), k.ISS / 100.0},
          {QStringLiteral("TO"), k.TipoOperacao.isEmpty() ? QVariant() : QVariant(k.TipoOperacao)}});
  c.Commit();
}

// Stock movements as the model sees them.
void Mes::Entrada(const Chave &k, double Quantidade, std::int64_t Custo, bool Exato) {
  Saldo &s = saldos_[k];
  if (s.Qtd <= 0) s = Saldo{};
  // A line of no cost enters at one cent (the posting's own rule).
  const std::int64_t c = Custo <= 0 && !Exato ? 1 : Custo;
  s.Qtd += Centesimos(Quantidade);
  s.Valor += c;
  if (s.Qtd > 0 && s.Valor < 1) s.Valor = std::llround(s.Qtd / 100.0);
  const double u = Quantidade > 0 ? c / 100.0 / Quantidade : 0;
  s.MenorUnitario = std::min(s.MenorUnitario, u);
  s.MaiorUnitario = std::max(s.MaiorUnitario, u);
}

void Mes::Saida(const Chave &k, double Quantidade, std::int64_t Custo) {
  Saldo &s = saldos_[k];
  s.Qtd -= Centesimos(Quantidade);
  s.Valor -= Custo <= 0 ? 1 : Custo;
  s.Folga += 0.005;
  // The floor of the posting: an empty part holds no value; a part with units holds a cent each
  // at least.
  if (s.Qtd < 1) {
    s = Saldo{};
  } else if (s.Valor < 1) {
    s.Valor = std::llround(s.Qtd / 100.0);  // one cent per unit
  }
}

void Mes::ConfereEstoque() {
  for (const auto &l : Linhas(QStringLiteral("select EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
                                             "VAL_ESTOQUE_SEM_ICMSRET from PEC_ITEM_REVENDA order by 1, 2, 3"))) {
    const Chave k{l[0].toInt(), l[1].toInt(), l[2].toInt()};
    const Saldo s = saldos_.count(k) ? saldos_[k] : Saldo{};
    const std::int64_t qtd = Centesimos(l[3].toDouble()), valor = Centavos(l[4].toDouble());
    const QString peca = QStringLiteral("peça %1/%2/%3").arg(std::get<0>(k)).arg(std::get<1>(k)).arg(std::get<2>(k));
    if (qtd != s.Qtd)
      Falhou(QStringLiteral("%1: quantidade %2, os lançamentos dão %3").arg(peca, l[3].toString()).arg(s.Qtd / 100.0) +
             LinhasDaPeca(k));
    if (valor != s.Valor)
      Falhou(QStringLiteral("%1: valor do estoque %2, os custos lançados dão %3").arg(peca, l[4].toString(), Reais(s.Valor)));
    if (valor < 0 || Centavos(l[5].toDouble()) < 0)
      Falhou(QStringLiteral("%1: custo negativo no estoque (%2 / %3)").arg(peca, l[4].toString(), l[5].toString()));
    if (qtd > 0 && qtd == s.Qtd) {
      const double q = qtd / 100.0, medio = valor / 100.0 / q, folga = s.Folga / q + 0.01 / q + 1e-9;
      if (medio < s.MenorUnitario - folga || medio > s.MaiorUnitario + folga)
        Falhou(QStringLiteral("%1: custo médio %2 fora do menor %3 e do maior %4 custo unitário que o formaram")
                   .arg(peca)
                   .arg(medio, 0, 'f', 6)
                   .arg(s.MenorUnitario, 0, 'f', 6)
                   .arg(s.MaiorUnitario, 0, 'f', 6));
    }
  }
}

// The titles of an operation add up to what its conditions hold, and the conditions to the
// invoice's total, each to the cent. A card's titles and its administrator's fee (when the fee
// comes off the titles) add up to the card condition, and the fee is the condition's share by the
// bank's rounding mode: half to even ("A"), half up ("P"), cut (any other).
void Mes::ConfereTitulos(const Nota &n, const Revenda &v) {
  std::int64_t condicoes = 0;
  for (const CondicaoNota &k : n.Condicoes) condicoes += k.Valor;
  const std::vector<std::pair<QString, QVariant>> chave = {
      {QStringLiteral("E"), n.Empresa}, {QStringLiteral("R"), n.Revenda}, {QStringLiteral("O"), n.Operacao}};
  std::int64_t titulos = 0, taxas = 0;
  for (const auto &l : Linhas(QStringLiteral("select T.TIPO, T.TITULO, T.DUPLICATA, T.VAL_TITULO, T.VAL_TAXA_ADMINISTRATIVA, "
                                             "C.TIPO_PAGTO from FIN_TITULO T left join FAT_CONDICAO_PAGAMENTO C on "
                                             "C.EMPRESA = T.EMPRESA and C.CONDICAO = T.CONDICAO where T.EMPRESA = :E and "
                                             "T.REVENDA = :R and T.OPERACAO = :O"),
                              chave)) {
    titulos += Centavos(l[3].toDouble());
    if (l[0].toString() == u"CT") taxas += Centavos(l[4].toDouble());
    // An instalment of a condition worth less than a cent per instalment comes to 0.00 by the
    // instalments' rounding (checked one by one in ConfereParcelas); no other title is empty.
    const bool parcela = l[5].toString().trimmed() == u"F";
    if (Centavos(l[3].toDouble()) < 0 || (Centavos(l[3].toDouble()) == 0 && l[0].toString() != u"CT" && !parcela))
      Falhou(QStringLiteral("título %1 %2/%3 da operação %4 com valor %5")
                 .arg(l[0].toString(), l[1].toString(), l[2].toString())
                 .arg(n.Operacao)
                 .arg(l[3].toString()));
  }
  std::int64_t taxaEsperada = 0;
  for (const CondicaoNota &k : n.Condicoes) {
    if (!k.ParcelasCartao) continue;
    const double x = k.Valor * v.TaxaCartao / 100.0;  // cents
    const std::int64_t micro = std::llround(x * 1e6), inteiro = micro / 1000000, resto = micro % 1000000;
    const QString modo = QString::fromLatin1("APC").mid(v.BancoCartao - 11, 1);
    if (modo == u"C")
      taxaEsperada += inteiro;
    else if (modo == u"P")
      taxaEsperada += inteiro + (resto >= 500000 ? 1 : 0);
    else
      taxaEsperada += inteiro + (resto > 500000 || (resto == 500000 && inteiro % 2) ? 1 : 0);
  }
  // Instalments collected by bank slip give up the collection bank's fee on the receivables,
  // unless the dealership takes it at payment.
  std::int64_t taxasBoleto = 0;
  if (n.Tipo.startsWith(u'S'))
    for (const auto &[k, valor] : PorCondicao(n))
      if (k.second == kBancoBoleto) taxasBoleto += TaxaBoleto(n, valor);
  const std::int64_t somados = titulos + (v.DescontaTaxa ? 0 : taxas) + taxasBoleto;
  if (somados != condicoes)
    Falhou(QStringLiteral("títulos da operação %1 somam %2 (taxas do cartão %3, do banco de cobrança %4), as condições %5")
               .arg(n.Operacao)
               .arg(Reais(titulos), Reais(taxas), Reais(taxasBoleto), Reais(condicoes)));
  if (n.Tipo.startsWith(u'S')) ConfereParcelas(n);
  if (taxas != taxaEsperada)
    Falhou(QStringLiteral("taxa do cartão da operação %1: %2, a taxa de %3 % sobre o cartão dá %4")
               .arg(n.Operacao)
               .arg(Reais(taxas))
               .arg(v.TaxaCartao)
               .arg(Reais(taxaEsperada)));
  const std::int64_t total = Centavos(Valor(QStringLiteral("select TOT_NOTA_FISCAL from FAT_MOVIMENTO_CAPA where EMPRESA = "
                                                           ":E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and "
                                                           "TIPO_TRANSACAO = :T"),
                                            n.Chave())
                                          .toDouble());
  // The consolidation records a purchase's total with its header discount added back (net plus
  // VALDESCONTO, in record mode); what is paid, and what the titles hold, is the net. A workshop
  // invoice's total is its services before the labour discount (VALDESCONTO_MO), which the
  // integration takes off as it does the discount.
  const std::int64_t esperado =
      n.Tipo == u"E01"
          ? condicoes + Centavos(Valor(QStringLiteral("select VALDESCONTO from FAT_MOVIMENTO_CAPA where EMPRESA = :E and "
                                                      "REVENDA = :R and NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T"),
                                       n.Chave())
                                     .toDouble())
          : condicoes + n.DescontoMO;
  if (total != esperado)
    Falhou(QStringLiteral("nota %1: total %2, condições %3 (mercadoria %4, desconto %5, frete %6, seguro %7, embalagem %8, encargos %9)")
               .arg(n.Numero)
               .arg(Reais(total), Reais(condicoes), Reais(Soma(n)), Reais(n.Desconto), Reais(n.Frete), Reais(n.Seguro), Reais(n.Embalagem))
               .arg(Reais(n.Encargos)));
}

// Freight, insurance, packaging, charges and discount spread over the items add up to the header's.
void Mes::ConfereRateio(const Nota &n) {
  const auto capa = Linhas(QStringLiteral("select VAL_FRETE, VAL_SEGURO, VAL_EMBALAGEM, VAL_ENCARGOS_FINANCEIROS, "
                                          "VALDESCONTO from FAT_MOVIMENTO_CAPA where EMPRESA = :E and REVENDA = :R and "
                                          "NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T"),
                           n.Chave());
  const auto itens = Linhas(QStringLiteral("select sum(VAL_FRETE), sum(VAL_SEGURO), sum(VAL_EMBALAGEM), "
                                           "sum(VAL_ENCARGOS_FINANCEIROS), sum(VAL_DESCONTO) from FAT_MOVIMENTO_ITEM "
                                           "where EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and "
                                           "TIPO_TRANSACAO = :T"),
                            n.Chave());
  if (capa.empty() || itens.empty()) {
    Falhou(QStringLiteral("nota %1 sem capa ou itens").arg(n.Numero));
    return;
  }
  const char *nomes[] = {"frete", "seguro", "embalagem", "encargos", "desconto"};
  const std::int64_t gerados[] = {n.Frete, n.Seguro, n.Embalagem, n.Encargos, n.Desconto};
  for (int i = 0; i < 5; ++i) {
    const std::int64_t c = Centavos(capa[0][std::size_t(i)].toDouble()), s = Centavos(itens[0][std::size_t(i)].toDouble());
    bool certo = c == s && c == gerados[i];
    if (i == 4) {
      // The header keeps the items' shares of the discount as the first pass rounded them (each
      // within half a cent); the difference to what was typed goes on the largest-discount item
      // only when the dealership keeps the informed value.
      const bool informado = RevendaDe(n).DiferencaInformada == u"I";
      certo = std::llabs(c - gerados[i]) * 2 <= n.Linhas.size() && (informado ? s == gerados[i] : s == c);
    }
    if (!certo)
      Falhou(QStringLiteral("nota %1: %2 da capa %3 (informado %4), rateado nos itens %5")
                 .arg(n.Numero)
                 .arg(QString::fromLatin1(nomes[i]), Reais(c), Reais(gerados[i]), Reais(s)));
  }
}

// The ICMS of a consolidated purchase: an exempt line carries none, a taxed line 18 % of its base
// (the few cents by which the informed total may differ from the lines' go to one line), the lines
// add up to the header, and the header keeps the informed value when the dealership keeps it.
void Mes::ConfereICMS(const Nota &n, const Revenda &v) {
  std::int64_t soma = 0;
  for (const auto &l : Linhas(QStringLiteral("select ITEM_ESTOQUE, BASE_ICMS, VAL_ICMS from FAT_MOVIMENTO_ITEM where "
                                             "EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and "
                                             "TIPO_TRANSACAO = :T order by ORDEM"),
                              n.Chave())) {
    const Peca *p = c_.PecaDe(n.Empresa, l[0].toInt());
    const std::int64_t base = Centavos(l[1].toDouble()), icms = Centavos(l[2].toDouble());
    soma += icms;
    const bool tributado = p && p->CodigoTributacao == 10;
    if (tributado ? std::llabs(icms - std::llround(base * n.AliquotaICMS / 100.0)) > 5 : icms != 0)
      Falhou(QStringLiteral("nota %1 item %2 (%3): ICMS %4 sobre a base %5")
                 .arg(n.Numero)
                 .arg(l[0].toString(), tributado ? QStringLiteral("tributado a %1 %").arg(n.AliquotaICMS) : QStringLiteral("isento"))
                 .arg(Reais(icms), Reais(base)));
  }
  const auto capa = Linhas(QStringLiteral("select VAL_ICMS from FAT_MOVIMENTO_CAPA where EMPRESA = :E and REVENDA = :R "
                                          "and NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T"),
                           n.Chave());
  const std::int64_t cabecalho = capa.empty() ? -1 : Centavos(capa[0][0].toDouble());
  const std::int64_t informado = n.ICMS >= 0 ? n.ICMS : -1;
  if (cabecalho != soma || (v.DiferencaInformada == u"I" && informado >= 0 && cabecalho != informado))
    Falhou(QStringLiteral("nota %1: ICMS da capa %2, os itens somam %3, a NF-e informou %4")
               .arg(n.Numero)
               .arg(Reais(cabecalho), Reais(soma), informado >= 0 ? Reais(informado) : QStringLiteral("-")));
}

// A purchase line reprices its part by its group's kind: from the unit cost ('C'), the unit
// acquisition value ('U' where the dealership asks for it) or the unit net price, plus the margin
// (the part's own, else the group's); at dealership 1, or for a group without prices per
// dealership, in the part's own prices, otherwise in the dealership's public-price table. The
// last purchase is always recorded at the unit net price.
void Mes::ConferePreco(const Nota &n, const Revenda &v, int Item, double Quantidade, std::int64_t Custo,
                       std::int64_t Total, std::int64_t Desconto) {
  const Peca *p = c_.PecaDe(n.Empresa, Item);
  const Grupo *g = p ? c_.GrupoDe(n.Empresa, p->Grupo) : nullptr;
  if (!p || !g || Quantidade <= 0) return;
  // Worked in whole cents and hundredths: 1249.50 over 1.12 is 1115.625 exactly, which rounds up.
  const double liquido = Total - Desconto > 0 ? Proporcao(Total - Desconto, 100, Centesimos(Quantidade)) / 100.0
                                              : std::round((Total - Desconto) / Quantidade) / 100.0;
  // The unit values reach the price statement with four decimals, the margin with two.
  const auto quatro = [](double x) { return std::round(x * 10000.0) / 10000.0; };
  const double base = g->Calculo == u"C" ? quatro(Custo / 100.0 / Quantidade)
                      : g->Calculo == u"U" && v.ValorUltimaAquisicao ? quatro((Total - Desconto) / 100.0 / Quantidade)
                                                                     : liquido;
  const double margem = std::round((p->PctLucroItem > 0 ? p->PctLucroItem : g->PctLucro) * 100.0) / 100.0;
  const double esperado = base + base * margem / 100.0;
  const std::vector<std::pair<QString, QVariant>> chave = {
      {QStringLiteral("E"), n.Empresa}, {QStringLiteral("R"), n.Revenda}, {QStringLiteral("I"), Item}};
  QVariant preco;
  QString onde;
  if (n.Revenda == 1 || !g->PrecoRevenda) {
    preco = Valor(QStringLiteral("select PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE where EMPRESA = :E and ITEM_ESTOQUE = "
                                 ":I"),
                  {{QStringLiteral("E"), n.Empresa}, {QStringLiteral("I"), Item}});
    onde = QStringLiteral("preço da peça");
  } else {
    preco = Valor(QStringLiteral("select T.PRECO from PEC_PARAMETRO P join PEC_TABELA_PRECO_ITEM T on T.EMPRESA = "
                                 "P.EMPRESA and T.TABELA = P.PRECO_PUBLICO_ATUAL where P.EMPRESA = :E and P.REVENDA = :R "
                                 "and T.ITEM_ESTOQUE = :I"),
                  chave);
    onde = QStringLiteral("tabela de preço público da revenda");
  }
  if (!preco.isValid() || std::abs(preco.toDouble() - esperado) > 0.0051)
    Falhou(QStringLiteral("peça %1 (grupo %2 '%3', margem %4): %5 %6, a base %7 dava %8")
               .arg(p->Publico)
               .arg(g->Codigo)
               .arg(g->Calculo)
               .arg(margem)
               .arg(onde, preco.isValid() ? preco.toString() : QStringLiteral("ausente"))
               .arg(base, 0, 'f', 6)
               .arg(esperado, 0, 'f', 4));
  const auto ultima = Linhas(QStringLiteral("select QTD_ULT_COMPRA, CUS_ULT_COMPRA from PEC_ITEM_REVENDA where EMPRESA = "
                                            ":E and REVENDA = :R and ITEM_ESTOQUE = :I"),
                             chave);
  if (ultima.empty() || std::abs(ultima[0][0].toDouble() - Quantidade) > 1e-9 ||
      std::abs(ultima[0][1].toDouble() - liquido) > 1e-9)
    Falhou(QStringLiteral("peça %1: última compra %2 a %3, a nota dava %4 a %5")
               .arg(p->Publico)
               .arg(ultima.empty() ? QString() : ultima[0][0].toString())
               .arg(ultima.empty() ? QString() : ultima[0][1].toString())
               .arg(Quantidade)
               .arg(liquido, 0, 'f', 2));
}

// The sale's NF-e: the header discount spread over the items by their share, the last item
// taking what the shares leave, as the billing hands it to the writer.
void Mes::ConfereDocumento(const Nota &n) {
  DadosNFe d;
  d.Numero = n.Numero;
  d.Emissao = n.Quando;
  // The credit a Simples Nacional issuer passes on goes by its revenue band: one per dealership.
  const Revenda &v = RevendaDe(n);
  const double creditos[] = {1.25, 2.56, 3.95};
  // The layout the dealership issues in, as its NF-e settings load it (its state's web services).
  ServicosFiscais::Servicos().CarregaParamNfeRevenda(v.Empresa, v.Codigo, QStringLiteral("NFe"));
  d.Leiaute = apl_->VersaoNfeOrigem();
  if (d.Leiaute != v.LeiauteNFe)
    Falhou(QStringLiteral("revenda %1/%2 (%3): NF-e no leiaute '%4', o estado fala %5").arg(v.Empresa).arg(v.Codigo).arg(v.UF, d.Leiaute, v.LeiauteNFe));
  d.SimplesNacional = v.SimplesNacional;
  d.CreditoSN = creditos[(v.Empresa + v.Codigo) % 3];
  for (const Pessoa &p : c_.Clientes)
    if (p.Codigo == n.Cliente) {
      d.Destinatario = p.Nome;
      d.Documento = p.Documento;
      d.Juridica = p.Juridica;
    }
  const std::int64_t mercadoria = Soma(n);
  std::int64_t rateado = 0;
  for (int i = 0; i < n.Linhas.size(); ++i) {
    const Linha &l = n.Linhas[i];
    const Peca *p = c_.PecaDe(n.Empresa, l.Item);
    ItemNFe it;
    it.Codigo = p ? p->Publico : QString::number(l.Item);
    it.Descricao = p ? p->Descricao : QStringLiteral("Peça");
    it.NCM = p ? p->NCM : QStringLiteral("87083090");
    it.Quantidade = l.Quantidade;
    it.Total = l.Total;
    it.Tributado = p && p->CodigoTributacao == 10;
    it.Desconto = i + 1 == n.Linhas.size() ? n.Desconto - rateado : n.Desconto * l.Total / mercadoria;
    rateado += it.Desconto;
    d.Itens << it;
  }
  for (const QString &f : ConfereNFe(d)) Falhou(f);
  ++r_.Operacoes[QStringLiteral("NF-e de venda, leiaute ") + d.Leiaute];
}

// An operation's conditions as the integration takes them: one per condition and bank, the rows
// the billing typed summed (values and withheld ISS).
std::map<std::pair<int, int>, CondicaoNota> Mes::PorCondicao(const Nota &n) const {
  std::map<std::pair<int, int>, CondicaoNota> r;
  for (const CondicaoNota &k : n.Condicoes) {
    if (k.ParcelasCartao) continue;
    CondicaoNota &soma = r[{k.Condicao, k.Banco}];
    const std::int64_t valor = soma.Valor + k.Valor, iss = soma.ISS + k.ISS;
    soma = k;
    soma.Valor = valor;
    soma.ISS = iss;
  }
  return r;
}

// The collection bank's share of an instalment condition, rounded to the cent half away from
// zero; nothing when the dealership takes it at payment.
std::int64_t Mes::TaxaBoleto(const Nota &n, const CondicaoNota &k) const {
  const Cobranca &c = cobrancas_.at({n.Empresa, n.Revenda});
  if (k.Banco != kBancoBoleto || c.DescontaTR || c.TaxaTR == 0) return 0;
  return Proporcao(k.Valor, std::llround(c.TaxaTR * 100), 10000);
}

// Each receivable instalment as the integration works it out: the condition less the bank's fee
// is the net; each instalment but the last its percentage of the net plus the withheld ISS (when
// the dealership takes that ISS off the first instalment, which then gives it up, the next ones
// what the first could not give up without going below zero), the last what
// is left of the net. A title collected by bank slip names the collection bank and carries its
// fee per slip when both the invoice's department and the customer are charged it; every title
// carries the customer's way of collection ("S" when it has none).
void Mes::ConfereParcelas(const Nota &n) {
  const Cobranca &cob = cobrancas_.at({n.Empresa, n.Revenda});
  const bool cobra = (n.Departamento == 4 ? cob.CobraOficina : cob.CobraPecas) && cobraTaxa_[n.Cliente];
  for (const auto &[chave, k] : PorCondicao(n)) {
    const Condicao *cond = nullptr;
    for (const Condicao &c : c_.Condicoes)
      if (c.Codigo == k.Condicao) cond = &c;
    if (!cond || cond->TipoPagto != u"F") continue;
    const std::int64_t liquido = k.Valor - TaxaBoleto(n, k);
    const std::int64_t iss = cob.DescontaISS ? k.ISS : 0, bruto = liquido + iss;
    const auto titulos = Linhas(QStringLiteral("select DUPLICATA, VAL_TITULO, BANCO, TAXA_COBRANCA, TIPO_COBRANCA from FIN_TITULO where "
                                               "EMPRESA = :E and REVENDA = :R and OPERACAO = :O and TIPO = 'CR' and "
                                               "CONDICAO = :K order by DUPLICATA"),
                                {{QStringLiteral("E"), n.Empresa},
                                 {QStringLiteral("R"), n.Revenda},
                                 {QStringLiteral("O"), n.Operacao},
                                 {QStringLiteral("K"), k.Condicao}});
    // An instalment whose share falls on half a cent exactly may come out a cent short: the
    // integration rounds the share as the binary value holds it (0.195 is held as 0.19499...),
    // and the last instalment takes the cent back.
    QStringList lidos, esperados;
    bool certo = int(titulos.size()) == cond->Parcelas.size();
    std::int64_t soma = 0, aDescontar = 0;
    for (int i = 0; i < cond->Parcelas.size(); ++i) {
      const bool ultima = i + 1 == cond->Parcelas.size();
      const std::int64_t pct = std::llround(cond->Parcelas[i].second * 100);
      std::int64_t p = ultima ? liquido - soma : Proporcao(bruto, pct, 10000);
      const bool empate = !ultima && (2 * bruto * pct) % 20000 == 10000;
      if (i == 0) aDescontar = cond->Parcelas.size() > 1 ? iss : 0;
      if (!ultima) {
        const std::int64_t d = std::min(aDescontar, std::max<std::int64_t>(p, 0));
        p -= d;
        aDescontar -= d;
      }
      const std::int64_t lido = i < int(titulos.size()) ? Centavos(titulos[std::size_t(i)][1].toDouble()) : 0;
      if (lido != p && !(empate && lido == p - 1)) certo = false;
      soma += lido;
      esperados << Reais(p);
      lidos << Reais(lido);
    }
    if (!certo)
      Falhou(QStringLiteral("nota %1 condição %2 (valor %3, ISS retido %4, banco %5): parcelas %6, a condição dava %7")
                 .arg(n.Numero)
                 .arg(k.Condicao)
                 .arg(Reais(k.Valor), Reais(k.ISS))
                 .arg(k.Banco)
                 .arg(lidos.join(u' '), esperados.join(u' ')));
    const std::int64_t taxa = k.Banco == kBancoBoleto && cobra ? cob.TaxaCobranca : 0;
    const QString tipo = tipoCobranca_[n.Cliente].isEmpty() ? QStringLiteral("S") : tipoCobranca_[n.Cliente];
    for (const auto &t : titulos)
      if (t[2].toInt() != k.Banco || Centavos(t[3].toDouble()) != taxa || t[4].toString() != tipo)
        Falhou(QStringLiteral("nota %1 título %2: banco %3, taxa de cobrança %4 e cobrança '%5', a condição dava %6, %7 e '%8'")
                   .arg(n.Numero)
                   .arg(t[0].toString(), t[2].toString(), t[3].toString(), t[4].toString())
                   .arg(k.Banco)
                   .arg(Reais(taxa), tipo));
  }
}

// The collection settings of the month: every dealership's slip bank with its fee per slip and
// its share, which of its departments (parts 3, workshop 4) charge the fee, whether the ISS and
// the share come off the titles; and which customers are charged the fee.
void Mes::PreparaCobranca() {
  data::Connection &c = *leitura_;
  c.StartTransaction();
  const auto exec = [&c](const QString &sql, const Parametros &p) { Executa(c, sql, p); };
  const auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
  const double taxasTR[] = {0, 0, 1.5, 2.99};
  for (const Revenda &v : c_.Revendas) {
    Cobranca k;
    k.TaxaCobranca = sorte_.Chance(30) ? 0 : sorte_.Entre(99, 990);
    k.TaxaTR = taxasTR[sorte_.Entre(0, 3)];
    k.CobraPecas = sorte_.Chance(50);
    k.CobraOficina = sorte_.Chance(60);
    k.DescontaISS = sorte_.Chance(50);
    k.DescontaTR = sorte_.Chance(30);
    cobrancas_[{v.Empresa, v.Codigo}] = k;
    const Parametros er = {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}};
    Parametros p = er;
    p.push_back({QStringLiteral("B"), kBancoBoleto});
    p.push_back({QStringLiteral("TC"), k.TaxaCobranca / 100.0});
    p.push_back({QStringLiteral("TR"), k.TaxaTR});
    exec(QStringLiteral("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO, TAXA_COBRANCA, TAXA_ADMINISTRADORA_TR) values "
                        "(:E, :R, :B, :TC, :TR)"),
         p);
    p = er;
    p.push_back({QStringLiteral("C"), sn(k.CobraOficina)});
    exec(QStringLiteral("insert into GER_DEPARTAMENTO (EMPRESA, REVENDA, DEPARTAMENTO, IDENTIFICACAO, COBRA_TAXA) values "
                        "(:E, :R, 4, 'O', :C)"),
         p);
    p = er;
    p.push_back({QStringLiteral("C"), sn(k.CobraPecas)});
    exec(QStringLiteral("update GER_DEPARTAMENTO set COBRA_TAXA = :C where EMPRESA = :E and REVENDA = :R and "
                        "DEPARTAMENTO = 3"),
         p);
    p = er;
    p.push_back({QStringLiteral("I"), sn(k.DescontaISS)});
    p.push_back({QStringLiteral("T"), sn(k.DescontaTR)});
    exec(QStringLiteral("update FIN_PARAMETRO set DESCONTA_ISS_1A_PARCELA = :I, DESCONTAR_TAXA_ADMIN_PAGTO_TR = :T "
                        "where EMPRESA = :E and REVENDA = :R"),
         p);
    // The card condition is paid through the dealership's terminal, has a card reference, or both.
    const int cartao = sorte_.Entre(0, 2);
    if (cartao != 1)
      exec(QStringLiteral("update GER_REVENDA set USA_POSCONECT = 'S', CONDICAO_PAGCRE_POSCONECT = %1 where EMPRESA = :E "
                          "and REVENDA = :R")
               .arg(kCondicaoCartao),
           er);
    if (cartao != 0)
      exec(QStringLiteral("insert into FIN_REF_PAGTO_CARTAO (EMPRESA, REVENDA, CONDICAO) values (:E, :R, %1)").arg(kCondicaoCartao),
           er);
  }
  for (const Pessoa &p : c_.Clientes + c_.Fornecedores) {
    cobraTaxa_[p.Codigo] = sorte_.Chance(60);
    // How the customer is collected: by bank ("B"), in the portfolio ("C") or not said.
    tipoCobranca_[p.Codigo] = QStringList{QString(), QStringLiteral("B"), QStringLiteral("C")}[sorte_.Entre(0, 2)];
    exec(QStringLiteral("update FAT_CLIENTE set COBRA_TAXA = :C, TIPO_COBRANCA = :T where CLIENTE = :K"),
         {{QStringLiteral("C"), sn(cobraTaxa_[p.Codigo])},
          {QStringLiteral("T"), tipoCobranca_[p.Codigo].isEmpty() ? QVariant() : QVariant(tipoCobranca_[p.Codigo])},
          {QStringLiteral("K"), p.Codigo}});
  }
  // Some suppliers are under Simples Nacional: their invoices pass on an ICMS credit at a rate of
  // their own, which the entry takes at that rate.
  for (const Pessoa &f : c_.Fornecedores)
    if (sorte_.Chance(40)) creditoSN_[f.Codigo] = QVector<double>{1.25, 2.56, 3.95}[sorte_.Entre(0, 2)];
  // Returns refund through the return plan on most conditions (the card's always), on the others
  // through titles of their own.
  // The card is a credit card, refunded on its own titles. Now and then an instalment condition
  // refunds on the card too: on the sale's card titles when it has some, else on its instalments.
  for (const Condicao &k : c_.Condicoes) {
    const bool cartao = k.TipoPagto == u"T";
    devolucaoAutomatica_[k.Codigo] = cartao || sorte_.Chance(70);
    devolucaoNoCartao_[k.Codigo] = cartao || (devolucaoAutomatica_[k.Codigo] && sorte_.Chance(30));
    exec(QStringLiteral("update FAT_CONDICAO_PAGAMENTO set DEVOLUCAO_AUTOMATICA = :D, DEVOLUCAO_AUTOMATICA_CARTAO = :DC, "
                        "TIPO_CARTAO = :TC where CONDICAO = :C"),
         {{QStringLiteral("D"), sn(devolucaoAutomatica_[k.Codigo])},
          {QStringLiteral("DC"), sn(devolucaoNoCartao_[k.Codigo])},
          {QStringLiteral("TC"), cartao ? QVariant(QStringLiteral("C")) : QVariant()},
          {QStringLiteral("C"), k.Codigo}});
  }
  // The workshop's invoice of services.
  exec(QStringLiteral("insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, CALCULA_PIS_COFINS, "
                      "CALCULA_PIS_COFINS_FPF) values ('S03', 'S', 'N', 'S', 'N')"),
       {});
  c.Commit();
}

// The workshop invoices its services: hours of labour codes at uneven prices, now and then a
// labour discount spread over them (the last service takes what the shares leave), paid on one
// or two conditions; a company withholds ISS on its instalments, and the billing may type the
// conditions as services and split one of them in two rows. The closing integrates the
// receivables; the services add to the invoice's total and the titles to what is paid.
void Mes::Servicos(const Revenda &v) {
  const bool empresa = sorte_.Chance(35);
  const Pessoa &cliente = empresa ? sorte_.Um(c_.Fornecedores) : sorte_.Um(c_.Clientes);
  Nota n = NovaNota(v.Empresa, v.Codigo, QStringLiteral("S03"), cliente.Codigo);
  n.Departamento = 4;
  const int quantos = sorte_.Entre(1, 4);
  std::int64_t servicos = 0;
  for (int i = 0; i < quantos; ++i) {
    LinhaServico s;
    s.Servico = 1000 + sorte_.Entre(1, 40);
    s.Quantidade = sorte_.Entre(25, 800) / 100.0;
    s.Total = std::max<std::int64_t>(1, std::llround(sorte_.Entre(4990, 24990) * s.Quantidade));
    servicos += s.Total;
    n.Servicos << s;
  }
  if (sorte_.Chance(35)) {
    n.DescontoMO = servicos * sorte_.Entre(1, 1500) / 10000;
    std::int64_t rateado = 0;
    for (int i = 0; i < n.Servicos.size(); ++i) {
      LinhaServico &s = n.Servicos[i];
      s.Desconto = i + 1 == n.Servicos.size() ? n.DescontoMO - rateado : n.DescontoMO * s.Total / servicos;
      rateado += s.Desconto;
    }
  }
  n.Total = servicos;
  const std::int64_t liquido = servicos - n.DescontoMO;
  if (liquido <= 0) return;
  n.Condicoes = Condicoes(liquido, &v);
  // A company withholds ISS at 2, 3 or 5 % of what it pays by instalments.
  for (CondicaoNota &k : n.Condicoes)
    if (empresa && !k.ParcelasCartao) k.ISS = k.Valor * QVector<int>{2, 3, 5}[sorte_.Entre(0, 2)] / 100;
  if (sorte_.Chance(40)) {
    for (CondicaoNota &k : n.Condicoes) k.TipoOperacao = QStringLiteral("S");
    CondicaoNota &k = n.Condicoes.front();
    if (!k.ParcelasCartao && k.Valor >= 2) {
      CondicaoNota parte = k;
      parte.Valor = k.Valor * sorte_.Entre(1, 99) / 100 + 1;
      parte.ISS = k.ISS * sorte_.Entre(0, 100) / 100;
      k.Valor -= parte.Valor;
      k.ISS -= parte.ISS;
      n.Condicoes << parte;
    }
  }
  GravaNota(n, true);
  passo_ += QStringLiteral(" serviços nota %1 revenda %2/%3").arg(n.Numero).arg(n.Empresa).arg(n.Revenda);
  if (!Transaciona(n, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("faturamento de serviços"), false)) return;
  ++r_.Operacoes[QStringLiteral("faturamento de serviços")];
  const auto soma = Linhas(QStringLiteral("select count(*), sum(S.VAL_NOTA_TOTAL), sum(S.VAL_DESCONTO), max(C.TOT_SERVICOS), "
                                          "max(C.VALDESCONTO_MO), max(C.TOT_NOTA_FISCAL) from FAT_MOVIMENTO_SERVICO S join "
                                          "FAT_MOVIMENTO_CAPA C on C.EMPRESA = S.EMPRESA and C.REVENDA = S.REVENDA and "
                                          "C.NUMERO_NOTA_FISCAL = S.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = "
                                          "S.SERIE_NOTA_FISCAL and C.TIPO_TRANSACAO = S.TIPO_TRANSACAO and C.CONTADOR = "
                                          "S.CONTADOR where S.EMPRESA = :E and S.REVENDA = :R and S.NUMERO_NOTA_FISCAL = :N "
                                          "and S.TIPO_TRANSACAO = :T"),
                           n.Chave());
  const auto &l = soma.front();
  if (l[0].toInt() != n.Servicos.size() || Centavos(l[1].toDouble()) != Centavos(l[3].toDouble()) ||
      Centavos(l[2].toDouble()) != Centavos(l[4].toDouble()) || Centavos(l[3].toDouble()) != Centavos(l[5].toDouble()))
    Falhou(QStringLiteral("nota de serviços %1: %2 serviços somam %3 com desconto %4; a capa tem serviços %5, desconto %6, total %7")
               .arg(n.Numero)
               .arg(l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(), l[5].toString()));
  ConfereTitulos(n, v);
  n.Devolvido.clear();
  vendas_ << n;
}

int Mes::Posta(const Nota &n, const QString &Operacao) {
  TdmPecaServer &peca = ModulosServidor::Peca();
  return peca.TransacionaNota(dm_->SQLConnection, n.Empresa, n.Revenda, n.Numero, QStringLiteral("1"), n.Tipo, 0,
                              QStringLiteral("INTERBASE"), Operacao,
                              QStringLiteral("%1/03/2026 10:00:00").arg(dia_, 2, 10, QLatin1Char('0')), &cb_,
                              QStringLiteral("null"), true);
}

// Posts n (and integrates its titles when Integracao names the kind, "N" or "C") in one
// transaction of the modules' connection, as the billing's closing does, and commits only when
// both succeed. A posting that answers 1 or 2 (the stock cannot bear it) is a refusal the month
// may meet when RecusaDeEstoque; anything else that stops it is a failure. Either way, what was
// undone must leave the books exactly as they were. True when committed.
bool Mes::Transaciona(const Nota &n, const QString &Operacao, const QString &Integracao, const QString &Oque,
                      bool RecusaDeEstoque) {
  const QString antes = Fotografia();
  data::Connection &c = dm_->SQLConnection;
  cb_.textos.clear();
  c.StartTransaction();
  int codigo = -1;
  bool integrada = Integracao.isEmpty();
  try {
    codigo = Posta(n, Operacao);
    if (codigo == 0 && !integrada)
      integrada = ModulosServidor::IntegracaoFinanceira().IntegraFinanceiro(
          c, n.Empresa, n.Revenda, n.FatOperacao, QStringLiteral("INTERBASE"), QStringLiteral("S"), Integracao,
          runtime::DateTimeToStr(apl_->DataProcessamento()), &cb_, -1, QString(), QString(), -1);
  } catch (const std::exception &e) {
    Falhou(QStringLiteral("%1 levantou: %2").arg(Oque, QString::fromUtf8(e.what())));
  }
  if (codigo == 0 && integrada) {
    c.Commit();
    return true;
  }
  c.Rollback();
  if (codigo == 0)
    Falhou(QStringLiteral("%1: a integração financeira recusou: %2").arg(Oque, cb_.textos.join(QStringLiteral(" / "))));
  else if (!RecusaDeEstoque || (codigo != 1 && codigo != 2))
    Falhou(QStringLiteral("%1: a postagem respondeu %2: %3").arg(Oque).arg(codigo).arg(ModulosServidor::Peca().MsgErroTransacao));
  const QString depois = Fotografia();
  if (depois != antes) Falhou(QStringLiteral("%1 desfeita mudou os livros: antes %2, depois %3").arg(Oque, antes, depois));
  ++r_.Operacoes[QStringLiteral("recusa: ") + Oque];
  return false;
}

Nota Mes::NovaNota(int Empresa, int Revenda, const QString &Tipo, int Cliente) {
  Nota n;
  n.Empresa = Empresa;
  n.Revenda = Revenda;
  n.Numero = proximaNota_++;
  n.FatOperacao = proximaOperacao_++;
  n.Operacao = n.FatOperacao + 100000;
  n.Tipo = Tipo;
  n.Cliente = Cliente;
  n.Quando = Hora(dia_);
  return n;
}

const Revenda &Mes::RevendaDe(const Nota &n) const {
  for (const Revenda &v : c_.Revendas)
    if (v.Empresa == n.Empresa && v.Codigo == n.Revenda) return v;
  return c_.Revendas.front();
}

// The purchase n as its supplier issues it: written as an NF-e, the header's discount, freight and
// insurance spread over the items by their value (the last item takes what the shares leave),
// checked and read back by the real reader; n becomes what the entry types from the reading. The
// ICMS base and value are typed from the document's totals, and each line's rate (GravaNota) as
// its pICMS: the supplier's rounding of each item's share of the discount may leave the base a
// cent apart from the consolidation's, which goes to the largest-ICMS item.
bool Mes::PelaNFe(Nota &n) {
  const Pessoa *fornecedor = nullptr;
  for (const Pessoa &p : c_.Fornecedores)
    if (p.Codigo == n.Cliente) fornecedor = &p;
  const Revenda &v = RevendaDe(n);
  DadosNFe d;
  d.Numero = n.Numero;
  d.Emissao = n.Quando;
  d.Emitente = fornecedor->Nome;
  d.DocumentoEmitente = fornecedor->Documento;
  d.Destinatario = QStringLiteral("Revenda %1/%2").arg(v.Empresa).arg(v.Codigo);
  d.Documento = ComDigitosCNPJ(QStringLiteral("%1%2").arg(v.Empresa, 4, 10, QLatin1Char('0')).arg(v.Codigo, 8, 10, QLatin1Char('0')));
  d.Juridica = true;
  // Each supplier issues in a layout of its own, so that the entry reads all three.
  d.Leiaute = QStringList{QStringLiteral("4.00"), QStringLiteral("3.10"), QStringLiteral("2.00")}[fornecedor->Codigo % 3];
  // A supplier under Simples Nacional issues CSOSN 101 with the credit it passes on.
  d.SimplesNacional = creditoSN_.count(fornecedor->Codigo) > 0;
  d.CreditoSN = d.SimplesNacional ? creditoSN_.at(fornecedor->Codigo) : 0;
  const std::int64_t mercadoria = Soma(n);
  std::int64_t desconto = 0, frete = 0, seguro = 0;
  for (int i = 0; i < n.Linhas.size(); ++i) {
    const Linha &l = n.Linhas[i];
    const Peca *p = c_.PecaDe(n.Empresa, l.Item);
    const bool ultima = i + 1 == n.Linhas.size();
    ItemNFe it;
    it.Codigo = p->Publico;
    it.Descricao = p->Descricao;
    it.NCM = p->NCM;
    it.Quantidade = l.Quantidade;
    it.Total = l.Total;
    it.Tributado = p->CodigoTributacao == 10;
    it.Desconto = ultima ? n.Desconto - desconto : n.Desconto * l.Total / mercadoria;
    it.Frete = ultima ? n.Frete - frete : n.Frete * l.Total / mercadoria;
    it.Seguro = ultima ? n.Seguro - seguro : n.Seguro * l.Total / mercadoria;
    desconto += it.Desconto;
    frete += it.Frete;
    seguro += it.Seguro;
    d.Itens << it;
  }
  passo_ += QStringLiteral(" NF-e de compra %1").arg(n.Numero);
  DadosNFe lida;
  const QStringList falhas = ConfereNFe(d, &lida);
  for (const QString &f : falhas) Falhou(f);
  if (!falhas.isEmpty()) return false;
  n.Linhas.clear();
  for (const ItemNFe &it : lida.Itens) {
    Linha l;
    for (const Peca &p : c_.Pecas)
      if (p.Empresa == n.Empresa && p.Publico == it.Codigo) l.Item = p.Item;
    l.Quantidade = it.Quantidade;
    l.Total = it.Total;
    n.Linhas << l;
  }
  n.Desconto = lida.Totais.Desconto;
  n.Frete = lida.Totais.Frete;
  n.Seguro = lida.Totais.Seguro;
  n.BaseICMS = lida.Totais.BaseICMS;
  n.ICMS = lida.Totais.ICMS;
  if (d.SimplesNacional) {
    // The entry takes the credit of each taxed item (vCredICMSSN, on what the item comes to after
    // its discount) as its ICMS, at the credit's rate; the document's ICMS totals hold none.
    n.BaseICMS = n.ICMS = 0;
    for (const ItemNFe &it : d.Itens)
      if (it.Tributado) {
        n.BaseICMS += it.Total - it.Desconto;
        n.ICMS += std::llround((it.Total - it.Desconto) * d.CreditoSN / 100.0);
      }
    n.AliquotaICMS = d.CreditoSN;
    ++r_.Operacoes[QStringLiteral("NF-e de compra de fornecedor do Simples Nacional com crédito")];
  }
  if (Soma(n) - n.Desconto + n.Frete + n.Seguro != lida.Totais.Nota) {
    Falhou(QStringLiteral("NF-e de compra %1: total %2, seus itens e despesas dão %3")
               .arg(n.Numero)
               .arg(Reais(lida.Totais.Nota), Reais(Soma(n) - n.Desconto + n.Frete + n.Seguro)));
    return false;
  }
  ++r_.Operacoes[QStringLiteral("NF-e de compra lida, leiaute ") + d.Leiaute];
  return true;
}

// A supplier's invoice typed in and consolidated: its items take their share of the header's
// discount, freight, insurance, packaging and charges, then their cost enters stock and the
// payable titles are written, all in one transaction.
void Mes::Compra(const Revenda &v) {
  Nota n = NovaNota(v.Empresa, v.Codigo, QStringLiteral("E01"), sorte_.Um(c_.Fornecedores).Codigo);
  if (creditoSN_.count(n.Cliente)) n.AliquotaICMS = creditoSN_.at(n.Cliente);
  QVector<int> usados;
  const int linhas = sorte_.Entre(1, 5);
  for (int i = 0; i < linhas; ++i) {
    const Peca *p = nullptr;
    for (int t = 0; t < 20 && (!p || usados.contains(p->Item)); ++t) {
      const Peca &q = c_.Pecas[sorte_.Entre(0, int(c_.Pecas.size()) - 1)];
      if (q.Empresa == v.Empresa) p = &q;
    }
    if (!p || usados.contains(p->Item)) continue;
    usados << p->Item;
    Linha l;
    l.Item = p->Item;
    l.Quantidade = p->Fracionada ? sorte_.Entre(25, 1200) / 100.0 : sorte_.Entre(1, 12);
    // The supplier's price moves around the part's cost by up to a fifth either way.
    const std::int64_t unitario = std::max<std::int64_t>(1, p->CustoBase * sorte_.Entre(80, 120) / 100);
    l.Total = std::llround(unitario * l.Quantidade);
    if (l.Total < 1) l.Total = 1;
    n.Linhas << l;
  }
  const std::int64_t mercadoria = Soma(n);
  // Header amounts drawn so that their spread over the items does not come out even.
  if (sorte_.Chance(50)) n.Desconto = mercadoria * sorte_.Entre(1, 700) / 10000;
  if (sorte_.Chance(60)) n.Frete = sorte_.Entre(1, 20000) | 1;
  if (sorte_.Chance(30)) n.Seguro = sorte_.Entre(1, 5000);
  if (sorte_.Chance(20)) n.Embalagem = sorte_.Entre(1, 3000);
  if (sorte_.Chance(20)) n.Encargos = sorte_.Entre(1, 3000);
  // Half of them arrive as the supplier's NF-e, which carries no packaging or charges of its own.
  if (sorte_.Chance(50)) {
    n.Embalagem = n.Encargos = 0;
    if (!PelaNFe(n)) return;
  }
  n.Total = mercadoria - n.Desconto + n.Frete + n.Seguro + n.Embalagem + n.Encargos;
  n.Condicoes = Condicoes(n.Total, nullptr);
  GravaNota(n, false);
  passo_ += QStringLiteral(" compra nota %1 revenda %2/%3").arg(n.Numero).arg(n.Empresa).arg(n.Revenda);

  const QString antes = Fotografia();
  data::ClientDataSet nota, vazio;
  nota.FieldDefs().Add(QStringLiteral("EMPRESA"), data::FieldType::Integer);
  nota.FieldDefs().Add(QStringLiteral("REVENDA"), data::FieldType::Integer);
  nota.FieldDefs().Add(QStringLiteral("NUMERO_NOTA_FISCAL"), data::FieldType::Integer);
  nota.FieldDefs().Add(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 5);
  nota.FieldDefs().Add(QStringLiteral("TIPO_TRANSACAO"), data::FieldType::String, 5);
  nota.FieldDefs().Add(QStringLiteral("CONTADOR"), data::FieldType::Integer);
  nota.CreateDataSet();
  nota.AppendRecord({n.Empresa, n.Revenda, n.Numero, QStringLiteral("1"), n.Tipo, 0});
  bool erro = false;
  cb_.textos.clear();
  bool ok = false;
  try {
    ok = geral_->Servidor().ValidaItensNotaEntrada(nota, vazio, true, false, false, false, false, 0, 0, false, false, 0,
                                                   false, false, false, false, true, false, false, false, erro, &cb_,
                                                   false, true, 0);
  } catch (const std::exception &e) {
    Falhou(QStringLiteral("a consolidação levantou: %1").arg(QString::fromUtf8(e.what())));
    ok = false;
    erro = true;
  }
  const QString status =
      Valor(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = :E and REVENDA = :R and "
                           "NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T"),
            n.Chave())
          .toString();
  if (!ok || erro) {
    ++r_.Operacoes[QStringLiteral("compra recusada")];
    // A refusal leaves stock, titles and the invoice's status as they were.
    const QString depois = Fotografia();
    const auto semItens = [](const QString &f) { return f.section(QStringLiteral(" | "), 0, 2); };
    if (semItens(depois) != semItens(antes))
      Falhou(QStringLiteral("consolidação recusada (%1) mudou o estoque ou os títulos: antes %2, depois %3")
                 .arg(cb_.textos.join(QStringLiteral(" / ")), antes, depois));
    if (status != u"A") Falhou(QStringLiteral("consolidação recusada deixou a nota em %1").arg(status));
    // The one refusal the month expects: packaging and charges enter the cost of an import
    // invoice's items only, while their PIS and COFINS credit comes off every item's cost, so a
    // cheap line that bears large packaging or charges would enter stock below zero, and the
    // consolidation refuses it.
    if (n.Embalagem + n.Encargos > 0 && cb_.textos.join(u' ').contains(QStringLiteral("gerou custo médio negativo"))) {
      ++r_.Operacoes[QStringLiteral("compra recusada: custo negativo (embalagem e encargos fora do custo)")];
      return;
    }
    r_.Falhas.push_back({passo_, QStringLiteral("recusa: ") + cb_.textos.join(QStringLiteral(" / "))});
    return;
  }
  ++r_.Operacoes[QStringLiteral("compra")];
  if (status != u"F") Falhou(QStringLiteral("consolidação aceita deixou a nota em '%1'").arg(status));
  // The cost each line carried into stock.
  for (const auto &l : Linhas(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO, VAL_TOTAL_NOTA_ITEM, "
                                             "VAL_DESCONTO, VAL_FRETE, VAL_SEGURO, VAL_EMBALAGEM, "
                                             "VAL_ENCARGOS_FINANCEIROS from FAT_MOVIMENTO_ITEM where EMPRESA = :E and "
                                             "REVENDA = :R and NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T "
                                             "order by ORDEM"),
                              n.Chave())) {
    const std::int64_t custo = Centavos(l[2].toDouble());
    if (custo < 0) Falhou(QStringLiteral("item %1 com custo negativo %2").arg(l[0].toString(), l[2].toString()));
    // No cost above what the line cost with all its charges, taxes credited or not.
    std::int64_t teto = Centavos(l[3].toDouble()) - Centavos(l[4].toDouble());
    for (int i = 5; i <= 8; ++i) teto += Centavos(l[std::size_t(i)].toDouble());
    if (custo > teto)
      Falhou(QStringLiteral("item %1: custo %2 acima do que a linha custou com despesas (%3)").arg(l[0].toString(), l[2].toString(), Reais(teto)));
    Entrada({n.Empresa, n.Revenda, l[0].toInt()}, l[1].toDouble(), custo);
    ConferePreco(n, v, l[0].toInt(), l[1].toDouble(), custo, Centavos(l[3].toDouble()), Centavos(l[4].toDouble()));
  }
  ConfereRateio(n);
  ConfereICMS(n, v);
  ConfereTitulos(n, v);
  EntradasDaCompra(n);
  compras_ << n;
}

// A counter sale: the billing writes the invoice with each line's cost at the part's average,
// then its closing posts it to stock and integrates its receivable titles in one transaction.
void Mes::Venda(const Revenda &v) {
  Nota n = NovaNota(v.Empresa, v.Codigo, QStringLiteral("S01"), sorte_.Um(c_.Clientes).Codigo);
  if (!MontaVenda(v, n)) return;
  n.Condicoes = Condicoes(n.Total, &v);
  FechaVenda(v, n);
}

// The lines of a counter sale from the dealership's stock, each at the part's average cost, and
// now and then a discount; false when nothing is left to sell.
bool Mes::MontaVenda(const Revenda &v, Nota &n) {
  for (const auto &[k, s] : saldos_) {
    if (std::get<0>(k) != v.Empresa || std::get<1>(k) != v.Codigo || s.Qtd <= 0 || n.Linhas.size() >= 4) continue;
    if (!sorte_.Chance(50)) continue;
    const Peca *p = c_.PecaDe(v.Empresa, std::get<2>(k));
    Linha l;
    l.Item = std::get<2>(k);
    // Now and then the whole stock goes, which hands the line the stock's whole value.
    if (sorte_.Chance(15))
      l.Quantidade = s.Qtd / 100.0;
    else if (p && p->Fracionada)
      l.Quantidade = std::max<std::int64_t>(1, s.Qtd * sorte_.Entre(1, 90) / 100) / 100.0;
    else
      l.Quantidade = std::min<double>(std::floor(s.Qtd / 100.0), sorte_.Entre(1, 12));
    if (l.Quantidade <= 0) continue;
    const double medio = s.Valor / double(s.Qtd);  // cents per hundredth... per unit: x100
    l.Custo = std::llround(medio * 100.0 * l.Quantidade);
    if (Centesimos(l.Quantidade) == s.Qtd) l.Custo = s.Valor;
    l.Total = std::llround(l.Custo * sorte_.Entre(110, 190) / 100.0) + sorte_.Entre(0, 99);
    n.Linhas << l;
  }
  // Now and then the counter sells a part before its entry is typed in: no stock to cost it, and
  // the balance the average replays stays below zero until the purchase comes.
  if (n.Linhas.size() < 4 && sorte_.Chance(10)) {
    QVector<int> semEstoque;
    for (const Peca &p : c_.Pecas) {
      const Chave k{v.Empresa, v.Codigo, p.Item};
      if (p.Empresa == v.Empresa && (!saldos_.count(k) || saldos_.at(k).Qtd <= 0)) semEstoque << p.Item;
    }
    if (!semEstoque.isEmpty()) {
      const Peca *p = c_.PecaDe(v.Empresa, sorte_.Um(semEstoque));
      Linha l;
      l.Item = p->Item;
      l.Quantidade = p->Fracionada ? sorte_.Entre(25, 300) / 100.0 : sorte_.Entre(1, 3);
      l.Total = std::max<std::int64_t>(1, std::llround(p->CustoBase * l.Quantidade * sorte_.Entre(110, 190) / 100.0));
      n.Linhas << l;
      n.SemEstoque = true;
    }
  }
  if (n.Linhas.isEmpty()) return false;
  // One to three sellers share the sale, each as seller or as technician.
  for (int i = sorte_.Entre(1, 3); i > 0; --i)
    n.Vendedores[sorte_.Entre(1, 5)] = sorte_.Chance(50) ? QStringLiteral("V") : QStringLiteral("T");
  const std::int64_t mercadoria = Soma(n);
  if (sorte_.Chance(30)) n.Desconto = mercadoria * sorte_.Entre(1, 1000) / 10000;
  n.Total = mercadoria - n.Desconto;
  return n.Total > 0;
}

// The sale written, posted and integrated, its costs, titles and document checked; true when
// committed.
bool Mes::FechaVenda(const Revenda &v, Nota &n) {
  GravaNota(n, true);
  passo_ += QStringLiteral(" venda nota %1 revenda %2/%3").arg(n.Numero).arg(n.Empresa).arg(n.Revenda);

  // A normal sale runs no stock check: the posting has no reason to refuse it.
  if (!Transaciona(n, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("venda"), false)) return false;
  ++r_.Operacoes[QStringLiteral("venda")];
  // The cost the posting kept for each line: the whole stock's value when it took all of it.
  int i = 0;
  for (const auto &l : Linhas(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, VAL_CUSTO_MEDIO from FAT_MOVIMENTO_ITEM "
                                             "where EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and "
                                             "TIPO_TRANSACAO = :T order by ORDEM"),
                              n.Chave())) {
    const Chave k{n.Empresa, n.Revenda, l[0].toInt()};
    const std::int64_t custo = Centavos(l[2].toDouble());
    if (custo != n.Linhas[i].Custo)
      Falhou(QStringLiteral("linha %1 da venda: custo %2, o estoque dava %3").arg(i + 1).arg(l[2].toString(), Reais(n.Linhas[i].Custo)));
    n.Linhas[i].Custo = custo;
    Saida(k, n.Linhas[i].Quantidade, custo);
    Movimento(n, l[0].toInt(), n.Linhas[i].Quantidade, custo);
    ++i;
  }
  n.Devolvido = QVector<double>(n.Linhas.size(), 0);
  if (n.SemEstoque) ++r_.Operacoes[QStringLiteral("venda de peça sem estoque")];
  ConfereTitulos(n, v);
  ConfereDocumento(n);
  vendas_ << n;
  return true;
}

// A counter attendance of two or three sales to one customer, each paying the same value on the
// same card condition and instalments, the rest on one other condition; the billing records each
// sale's payment forms under the attendance (its CONTADOR the sale's). What the attendance is
// paid by terminal or card, and otherwise, is the sum of its sales' forms, however alike.
void Mes::Atendimento(const Revenda &v) {
  const int contato = proximoContato_++;
  const int cliente = sorte_.Um(c_.Clientes).Codigo;
  const int vendas = sorte_.Entre(2, 3), parcelas = sorte_.Entre(1, 12);
  const std::int64_t cartao = sorte_.Entre(100, 6000);
  int resto = 0;
  while (!resto || resto == kCondicaoCartao) resto = sorte_.Um(c_.Condicoes).Codigo;
  const QString passo = passo_;
  std::int64_t pagoCartao = 0, pagoOutras = 0;
  int feitas = 0;
  for (int i = 0; i < vendas; ++i) {
    passo_ = passo + QStringLiteral(" atendimento %1 venda %2/%3").arg(contato).arg(i + 1).arg(vendas);
    Nota n = NovaNota(v.Empresa, v.Codigo, QStringLiteral("S01"), cliente);
    if (!MontaVenda(v, n) || n.Total < cartao) continue;
    n.Condicoes = {CondicaoNota{kCondicaoCartao, cartao, parcelas, v.BancoCartao}};
    if (n.Total > cartao) n.Condicoes << CondicaoNota{resto, n.Total - cartao, 0, 0};
    if (!FechaVenda(v, n)) return;
    ++feitas;
    int ordem = 0;
    leitura_->StartTransaction();
    for (const CondicaoNota &k : n.Condicoes)
      Executa(*leitura_,
              QStringLiteral("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, "
                             "NRO_DIAS, ORDEM, VALOR) values (:E, :R, :C, :K, 'P', :CD, 0, :O, :V)"),
              {{QStringLiteral("E"), v.Empresa},
               {QStringLiteral("R"), v.Codigo},
               {QStringLiteral("C"), contato},
               {QStringLiteral("K"), feitas},
               {QStringLiteral("CD"), k.Condicao},
               {QStringLiteral("O"), ++ordem},
               {QStringLiteral("V"), k.Valor / 100.0}});
    leitura_->Commit();
    pagoCartao += cartao;
    pagoOutras += n.Total - cartao;
  }
  if (feitas < 2) return;
  ++r_.Operacoes[QStringLiteral("atendimento de %1 vendas").arg(feitas)];
  passo_ = passo + QStringLiteral(" atendimento %1 de %2 vendas").arg(contato).arg(feitas);
  const std::int64_t terminal =
      Centavos(geral_->ValorCondicoesPosConnect(v.Empresa, v.Codigo, contato, 0, QStringLiteral("B"), 0, {}));
  const std::int64_t outras =
      Centavos(geral_->ValorCondicoesNaoSaoCondicoesConnect(v.Empresa, v.Codigo, contato, QStringLiteral("B"), {}));
  if (terminal != pagoCartao || outras != pagoOutras)
    Falhou(QStringLiteral("atendimento %1 de %2 vendas: pago por terminal ou cartão %3, por outras condições %4; as "
                          "formas de pagamento das vendas somam %5 e %6")
               .arg(contato)
               .arg(feitas)
               .arg(Reais(terminal), Reais(outras), Reais(pagoCartao), Reais(pagoOutras)));
}

// The cancellation of a posted sale gives its stock back, line by line at the cost it left with.
void Mes::CancelaVenda() {
  QVector<int> candidatas;
  for (int i = 0; i < vendas_.size(); ++i)
    if (!vendas_[i].Cancelada && std::all_of(vendas_[i].Devolvido.begin(), vendas_[i].Devolvido.end(), [](double d) { return d == 0; }))
      candidatas << i;
  if (candidatas.isEmpty()) return;
  Nota &n = vendas_[sorte_.Um(candidatas)];
  Contexto(RevendaDe(n));
  passo_ += QStringLiteral(" cancelamento da venda %1 revenda %2/%3").arg(n.Numero).arg(n.Empresa).arg(n.Revenda);
  // Stock sold since may leave too little free to take the sale's goods back: a refusal.
  if (!Transaciona(n, QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("cancelamento de venda"), true)) return;
  // Nothing of the sale is left to receive.
  const std::int64_t aberto = Centavos(
      Valor(QStringLiteral("select sum(VAL_TITULO) from FIN_TITULO where EMPRESA = :E and REVENDA = :R and OPERACAO = :O "
                           "and coalesce(STATUS, 'EM') <> 'CA'"),
            {{QStringLiteral("E"), n.Empresa}, {QStringLiteral("R"), n.Revenda}, {QStringLiteral("O"), n.Operacao}})
          .toDouble());
  if (aberto != 0)
    Falhou(QStringLiteral("venda %1 cancelada ainda tem %2 em títulos abertos").arg(n.Numero).arg(Reais(aberto)));
  ++r_.Operacoes[QStringLiteral("cancelamento de venda")];
  n.Cancelada = true;
  // What each part gets back: the month replayed without the sale less with it, from the opening
  // the closing keeps; a sale beyond the stock gives back only what the stock held. Without such
  // an opening, the whole lines.
  // The line that ends what a part gets back carries the value the replay leaves.
  std::map<Chave, std::int64_t> volta, valorVolta;
  for (const Linha &l : n.Linhas) {
    const Chave k{n.Empresa, n.Revenda, l.Item};
    std::int64_t a = 0;
    if (volta.count(k)) continue;
    const bool explica = AberturaQueExplica(k, a);
    volta[k] = explica ? Repete(k, a, n.FatOperacao) - Repete(k, a) : -1;
    if (explica) valorVolta[k] = RepeteValor(k, a, n.FatOperacao) - RepeteValor(k, a);
  }
  for (auto &[k, movs] : movimentos_)
    for (MovimentoMedia &m : movs)
      if (m.Operacao == n.FatOperacao) m.Cancelado = true;
  for (const Linha &l : n.Linhas) {
    const Chave k{n.Empresa, n.Revenda, l.Item};
    std::int64_t &resta = volta[k];
    const std::int64_t q = Centesimos(l.Quantidade);
    if (resta < 0 || resta > q) {
      Entrada(k, l.Quantidade, l.Custo);
      if (resta >= 0) {
        resta -= q;
        valorVolta[k] -= l.Custo <= 0 ? 1 : l.Custo;
      }
    } else if (resta == q) {
      Entrada(k, l.Quantidade, valorVolta[k], true);
      resta = 0;
    } else {
      if (resta > 0) Entrada(k, resta / 100.0, valorVolta[k], true);
      resta = 0;
      ++r_.Operacoes[QStringLiteral("linha cancelada de venda além do estoque")];
    }
  }
  for (const Linha &l : n.Linhas) Fecha({n.Empresa, n.Revenda, l.Item});
  const QString status = Valor(QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = :E and REVENDA = :R "
                                              "and NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T"),
                               n.Chave())
                             .toString();
  if (status != u"C") Falhou(QStringLiteral("venda cancelada ficou em '%1'").arg(status));
}

// A customer brings back part of a sale: the return enters at the cost the sale took out, per unit.
void Mes::DevolucaoCliente() {
  QVector<int> candidatas;
  for (int i = 0; i < vendas_.size(); ++i)
    if (!vendas_[i].Cancelada) candidatas << i;
  if (candidatas.isEmpty()) return;
  Nota &venda = vendas_[sorte_.Um(candidatas)];
  Nota n = NovaNota(venda.Empresa, venda.Revenda, QStringLiteral("E02"), venda.Cliente);
  n.FatOperacaoOriginal = venda.FatOperacao;
  QVector<int> origem;
  for (int i = 0; i < venda.Linhas.size(); ++i) {
    const Linha &l = venda.Linhas[i];
    const double resta = l.Quantidade - venda.Devolvido[i];
    if (resta < 0.01 || !sorte_.Chance(60)) continue;
    const Peca *p = c_.PecaDe(n.Empresa, l.Item);
    Linha d;
    d.Item = l.Item;
    d.Quantidade = p && p->Fracionada ? std::max(0.01, std::floor(resta * sorte_.Entre(1, 100)) / 100.0)
                                      : std::max(1.0, std::floor(resta * sorte_.Entre(1, 100) / 100.0));
    if (d.Quantidade > resta) d.Quantidade = resta;
    d.Custo = std::llround(l.Custo * d.Quantidade / l.Quantidade);
    d.Total = std::llround(l.Total * d.Quantidade / l.Quantidade);
    if (d.Total < 1) continue;
    n.Linhas << d;
    origem << i;
  }
  if (n.Linhas.isEmpty()) return;
  n.Total = Soma(n);
  // The return is refunded on the sale's first condition; now and then on the card, though the
  // sale left no card title.
  const bool vendaNoCartao = std::any_of(venda.Condicoes.begin(), venda.Condicoes.end(),
                                         [](const CondicaoNota &c) { return c.ParcelasCartao > 0; });
  CondicaoNota k = venda.Condicoes.front();
  if (!vendaNoCartao && sorte_.Chance(15)) k = CondicaoNota{kCondicaoCartao, 0, 1, 0};
  k.Valor = n.Total;
  k.ISS = 0;
  k.TipoOperacao.clear();
  n.Condicoes = {k};
  GravaNota(n, true);
  const Revenda &v = RevendaDe(n);
  Contexto(v);
  passo_ += QStringLiteral(" devolução %1 da venda %2 revenda %3/%4").arg(n.Numero).arg(venda.Numero).arg(n.Empresa).arg(n.Revenda);
  const bool automatica = devolucaoAutomatica_.count(k.Condicao) && devolucaoAutomatica_.at(k.Condicao);
  const Parametros daVenda = {{QStringLiteral("E"), venda.Empresa}, {QStringLiteral("R"), venda.Revenda},
                              {QStringLiteral("O"), venda.Operacao}};
  // The open value of the sale's titles the return plan draws on (instalments, or card titles
  // for a card condition), and what was devolved of them so far.
  const QString abertos = QStringLiteral(
      "select coalesce(sum(T.VAL_TITULO - coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where D.EMPRESA = "
      "T.EMPRESA and D.REVENDA = T.REVENDA and D.TITULO = T.TITULO and D.DUPLICATA = T.DUPLICATA and D.CLIENTE = "
      "T.CLIENTE and D.TIPO = T.TIPO), 0) - coalesce((select sum(P.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO P where "
      "P.EMPRESA = T.EMPRESA and P.REVENDA = T.REVENDA and P.TITULO = T.TITULO and P.DUPLICATA = T.DUPLICATA and "
      "P.CLIENTE = T.CLIENTE and P.TIPO = T.TIPO), 0)), 0), min(T.VAL_TITULO - coalesce((select sum(D.VAL_DEVOLUCAO) "
      "from FIN_DEVOLUCAO D where D.EMPRESA = T.EMPRESA and D.REVENDA = T.REVENDA and D.TITULO = T.TITULO and "
      "D.DUPLICATA = T.DUPLICATA and D.CLIENTE = T.CLIENTE and D.TIPO = T.TIPO), 0)) from FIN_TITULO T join "
      "FAT_CONDICAO_PAGAMENTO C on C.EMPRESA = T.EMPRESA and C.CONDICAO = T.CONDICAO where T.EMPRESA = :E and "
      "T.REVENDA = :R and T.OPERACAO = :O and coalesce(T.STATUS, 'EM') <> 'CA' and ((T.TIPO = 'CT' and C.TIPO_PAGTO = "
      "'T') or (T.TIPO <> 'CT' and C.TIPO_PAGTO in ('F', 'N')))%1");
  // A condition that refunds on the card draws on the sale's card titles; when the sale has none,
  // an instalment condition on its instalments and the card condition on nothing (all of it
  // becomes the difference title).
  const bool condicaoCartao = k.Condicao == kCondicaoCartao;
  const bool cartao = devolucaoNoCartao_[k.Condicao] && vendaNoCartao;
  const QString doTipo = cartao           ? QStringLiteral(" and T.TIPO = 'CT'")
                         : condicaoCartao ? QStringLiteral(" and 1 = 0")
                                          : QStringLiteral(" and T.TIPO <> 'CT'");
  const auto antes = Linhas(abertos.arg(doTipo), daVenda);
  if (!Transaciona(n, QStringLiteral("N"), QStringLiteral("D"), QStringLiteral("devolução de cliente"), false)) return;
  ++r_.Operacoes[!automatica ? QStringLiteral("devolução de cliente")
                 : condicaoCartao && !cartao
                     ? QStringLiteral("devolução de cliente pelo plano de devolução, condição de cartão sem títulos de cartão")
                 : devolucaoNoCartao_[k.Condicao] && !cartao
                     ? QStringLiteral("devolução de cliente pelo plano de devolução, no cartão sem títulos de cartão")
                     : QStringLiteral("devolução de cliente pelo plano de devolução")];
  // The return names each seller of the sale once, as the sale names them.
  std::map<int, QString> vendedores;
  for (const auto &l : Linhas(QStringLiteral("select VENDEDOR, TIPO_VENDEDOR from FAT_NOTAS_VENDEDOR where EMPRESA = :E "
                                             "and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T"),
                              n.Chave()))
    if (!vendedores.emplace(l[0].toInt(), l[1].toString()).second) vendedores[-l[0].toInt()] = QStringLiteral("repetido");
  if (vendedores != venda.Vendedores) {
    QStringList a, b;
    for (const auto &[k, t] : vendedores) a << QStringLiteral("%1 %2").arg(k).arg(t);
    for (const auto &[k, t] : venda.Vendedores) b << QStringLiteral("%1 %2").arg(k).arg(t);
    Falhou(QStringLiteral("devolução %1: vendedores %2, os da venda %3 são %4")
               .arg(n.Numero)
               .arg(a.join(QStringLiteral(", ")))
               .arg(venda.Numero)
               .arg(b.join(QStringLiteral(", "))));
  }
  if (automatica) {
    // The plan devolves the sale's open titles up to the returned value, and what none can take
    // becomes a title of the difference; no title gives more than it holds.
    const std::int64_t aberto = Centavos(antes.front()[0].toDouble());
    const auto depois = Linhas(abertos.arg(doTipo), daVenda);
    const std::int64_t devolvido = aberto - Centavos(depois.front()[0].toDouble());
    const std::int64_t diferenca = Centavos(
        Valor(QStringLiteral("select sum(VAL_TITULO) from FIN_TITULO where EMPRESA = :E and REVENDA = :R and "
                             "FATOPERACAO = :F"),
              {{QStringLiteral("E"), n.Empresa}, {QStringLiteral("R"), n.Revenda}, {QStringLiteral("F"), n.FatOperacao}})
            .toDouble());
    const std::int64_t esperado = std::min(n.Total, std::max<std::int64_t>(0, aberto));
    if (devolvido != esperado || devolvido + diferenca != n.Total ||
        (!depois.front()[1].isNull() && Centavos(depois.front()[1].toDouble()) < 0))
      Falhou(QStringLiteral("devolução %1 de %2 pelo plano (condição %3): os títulos da venda tinham %4 em aberto, "
                            "foram devolvidos %5 (esperado %6) e o título de diferença tem %7")
                 .arg(n.Numero)
                 .arg(Reais(n.Total))
                 .arg(k.Condicao)
                 .arg(Reais(aberto), Reais(devolvido), Reais(esperado), Reais(diferenca)));
  } else {
    ConfereTitulos(n, v);
  }
  for (int i = 0; i < n.Linhas.size(); ++i) {
    Entrada({n.Empresa, n.Revenda, n.Linhas[i].Item}, n.Linhas[i].Quantidade, n.Linhas[i].Custo);
    Movimento(n, n.Linhas[i].Item, n.Linhas[i].Quantidade, n.Linhas[i].Custo);
    venda.Devolvido[origem[i]] += n.Linhas[i].Quantidade;
  }
}

// Goods sent back to the supplier. Now and then more than the stock is sent: the free-stock test
// counts the line's own quantity as free while the invoice names no workshop request, so only
// reservations beyond the stock stop it; the floor then empties the part.
void Mes::DevolucaoFornecedor(const Revenda &v) {
  QVector<Chave> comEstoque;
  for (const auto &[k, s] : saldos_)
    if (std::get<0>(k) == v.Empresa && std::get<1>(k) == v.Codigo && s.Qtd > 0) comEstoque << k;
  if (comEstoque.isEmpty()) return;
  const Chave k = sorte_.Um(comEstoque);
  const Saldo s = saldos_[k];
  const bool demais = sorte_.Chance(25);
  Nota n = NovaNota(v.Empresa, v.Codigo, QStringLiteral("S02"), sorte_.Um(c_.Fornecedores).Codigo);
  Linha l;
  l.Item = std::get<2>(k);
  l.Quantidade = demais ? s.Qtd / 100.0 + sorte_.Entre(1, 5) : std::max<std::int64_t>(1, s.Qtd * sorte_.Entre(1, 60) / 100) / 100.0;
  if (!demais) {
    l.Custo = std::llround(s.Valor * (Centesimos(l.Quantidade) / double(s.Qtd)));
    if (Centesimos(l.Quantidade) == s.Qtd) l.Custo = s.Valor;
  } else {
    l.Custo = s.Valor + 100;
  }
  l.Total = l.Custo;
  if (l.Total < 1) l.Total = 1;
  n.Linhas << l;
  n.Total = l.Total;
  GravaNota(n, true);
  passo_ += QStringLiteral(" devolução ao fornecedor %1 revenda %2/%3%4").arg(n.Numero).arg(n.Empresa).arg(n.Revenda).arg(demais ? QStringLiteral(" (além do estoque)") : QString());
  // Units in litigation are in the stock and not free: a return that would take them is refused.
  const bool litigio =
      Valor(QStringLiteral("select QTD_LITIGIO from PEC_ITEM_REVENDA where EMPRESA = :E and REVENDA = :R and "
                           "ITEM_ESTOQUE = :I"),
            {{QStringLiteral("E"), n.Empresa}, {QStringLiteral("R"), n.Revenda}, {QStringLiteral("I"), l.Item}})
          .toDouble() > 0;
  if (!Transaciona(n, QStringLiteral("N"), QString(), QStringLiteral("devolução ao fornecedor"), litigio)) return;
  ++r_.Operacoes[demais ? QStringLiteral("devolução ao fornecedor além do estoque") : QStringLiteral("devolução ao fornecedor")];
  const std::int64_t custo =
      Centavos(Valor(QStringLiteral("select VAL_CUSTO_MEDIO from FAT_MOVIMENTO_ITEM where EMPRESA = :E and REVENDA = :R "
                                    "and NUMERO_NOTA_FISCAL = :N and TIPO_TRANSACAO = :T"),
                     n.Chave())
                   .toDouble());
  Saida(k, l.Quantidade, custo);
  Movimento(n, l.Item, l.Quantidade, custo);
}

// Goods in litigation and goods that belong to others, now and then: a part sent out to litigation
// (within its stock, or beyond it) or brought in from it, carrying the part's cost on its line;
// parts owned by others coming in or going out. Litigation moves the part's quantity and leaves its
// value (the floor still empties a part taken below a hundredth); goods of others move neither.
void Mes::LitigioOuTerceiros(const Revenda &v) {
  const bool terceiros = sorte_.Chance(40), entrada = sorte_.Chance(terceiros ? 50 : 30);
  const Peca *p = nullptr;
  for (int t = 0; t < 20 && !p; ++t) {
    const Peca &q = c_.Pecas[sorte_.Entre(0, int(c_.Pecas.size()) - 1)];
    if (q.Empresa == v.Empresa) p = &q;
  }
  if (!p) return;
  const Chave k{v.Empresa, v.Codigo, p->Item};
  const Saldo s = saldos_.count(k) ? saldos_.at(k) : Saldo{};
  const bool demais = !terceiros && !entrada && sorte_.Chance(25);
  Nota n = NovaNota(v.Empresa, v.Codigo, QStringLiteral("%1%2").arg(entrada ? QStringLiteral("E") : QStringLiteral("S"), terceiros ? QStringLiteral("06") : QStringLiteral("05")),
                    sorte_.Um(c_.Fornecedores).Codigo);
  Linha l;
  l.Item = p->Item;
  if (!entrada && !terceiros && s.Qtd > 0)
    l.Quantidade = demais ? s.Qtd / 100.0 + sorte_.Entre(1, 3) : std::max<std::int64_t>(1, s.Qtd * sorte_.Entre(1, 100) / 100) / 100.0;
  else
    l.Quantidade = p->Fracionada ? sorte_.Entre(25, 500) / 100.0 : sorte_.Entre(1, 5);
  // The line carries the part's cost as the billing priced it, which litigation leaves in stock.
  l.Custo = std::max<std::int64_t>(1, s.Qtd > 0 ? std::llround(s.Valor * (Centesimos(l.Quantidade) / double(s.Qtd)))
                                                : std::llround(p->CustoBase * l.Quantidade));
  l.Total = l.Custo;
  n.Linhas << l;
  n.Total = l.Total;
  GravaNota(n, true);
  const QString oque = QStringLiteral("%1 %2").arg(entrada ? QStringLiteral("entrada") : QStringLiteral("saída"),
                                                   terceiros ? QStringLiteral("de peça de terceiros") : QStringLiteral("de litígio"));
  passo_ += QStringLiteral(" %1 %2 revenda %3/%4%5").arg(oque).arg(n.Numero).arg(n.Empresa).arg(n.Revenda)
                .arg(demais ? QStringLiteral(" (além do estoque)") : QString());
  if (!Transaciona(n, QStringLiteral("N"), QString(), oque, false)) return;
  ++r_.Operacoes[oque + (demais ? QStringLiteral(" além do estoque") : QString())];
  if (!terceiros) {
    Saldo &t = saldos_[k];
    t.Qtd += (entrada ? 1 : -1) * Centesimos(l.Quantidade);
    if (t.Qtd < 1) {
      t = Saldo{};
    } else {
      if (t.Valor < 1) t.Valor = std::llround(t.Qtd / 100.0);
      // Units that leave or come without their value take the average off the costs that formed it.
      t.MenorUnitario = -std::numeric_limits<double>::infinity();
      t.MaiorUnitario = std::numeric_limits<double>::infinity();
    }
  }
  Movimento(n, l.Item, l.Quantidade, 0, !terceiros, !entrada, true);
}

// A finished line moves its part in the average's replay on its invoice's day.
void Mes::Movimento(const Nota &n, int Item, double Quantidade, std::int64_t Custo, bool Estoque, bool Media,
                    bool SemValor) {
  MovimentoMedia m;
  m.Dia = n.Quando.date();
  m.Quantidade = n.Tipo.startsWith(u'E') ? Quantidade : -Quantidade;
  // A line of no cost moves the value a cent (the posting's own rule).
  m.Valor = (n.Tipo.startsWith(u'E') ? 1 : -1) * std::max<std::int64_t>(Custo, 1);
  if (SemValor) m.Valor = 0;
  m.Operacao = n.FatOperacao;
  m.Original = n.FatOperacaoOriginal;
  m.Estoque = Estoque;
  m.Media = Media;
  movimentos_[{n.Empresa, n.Revenda, Item}] << m;
  Fecha({n.Empresa, n.Revenda, Item});
}

// The closing each posting runs on its parts. The month's opening (February's stock, none without
// it) stays while the finished movements, emptied as the posting empties a part that a sale or a
// return to the supplier takes beyond its stock, bring it to the stock: what went beyond the stock
// never was stock. Otherwise none when they bring nothing to it; stock that neither explains (a
// cancelled sale gives back all it sold, also what it sold beyond the stock) opens as the stock
// less the movements.
std::int64_t Mes::Repete(const Chave &k, std::int64_t q, int Sem) const {
  const auto movs = movimentos_.find(k);
  if (movs == movimentos_.end()) return q;
  for (const MovimentoMedia &m : movs->second)
    if (m.Estoque && !m.Cancelado && (Sem == 0 || m.Operacao != Sem))
      q = std::max<std::int64_t>(0, q + Centesimos(m.Quantidade));
  return q;
}

std::int64_t Mes::RepeteValor(const Chave &k, std::int64_t q, int Sem) const {
  std::int64_t v = q > 0 && valoresAbertura_.count(k) ? valoresAbertura_.at(k) : 0;
  const auto movs = movimentos_.find(k);
  if (movs == movimentos_.end()) return v;
  for (const MovimentoMedia &m : movs->second) {
    if (!m.Estoque || m.Cancelado || (Sem != 0 && m.Operacao == Sem)) continue;
    q += Centesimos(m.Quantidade);
    v += m.Valor;
    if (q <= 0)
      q = v = 0;
    else if (v < 1)
      v = std::llround(q / 100.0);
  }
  return v;
}

bool Mes::AberturaQueExplica(const Chave &k, std::int64_t &Abertura) const {
  const std::int64_t agora = saldos_.count(k) ? saldos_.at(k).Qtd : 0;
  const auto guardada = aberturas_.find(k);
  if (guardada != aberturas_.end() && guardada->second >= 0 && Repete(k, guardada->second) == agora)
    Abertura = guardada->second;
  else if (Repete(k, 0) == agora)
    Abertura = 0;
  else
    return false;
  return true;
}

void Mes::Fecha(const Chave &k) {
  std::int64_t a = 0;
  if (!AberturaQueExplica(k, a)) {
    a = saldos_.count(k) ? saldos_.at(k).Qtd : 0;
    for (const MovimentoMedia &m : movimentos_[k])
      if (m.Estoque && !m.Cancelado) a -= Centesimos(m.Quantidade);
  }
  aberturas_[k] = a;
}

// What a consolidated purchase's lines bring to the average, per unit: the first own ICMS that is
// not 0 and the first ICMS-ST above 0 (with its base) of the columns an entry may carry them in,
// and the FCP.
void Mes::EntradasDaCompra(const Nota &n) {
  for (const auto &l : Linhas(QStringLiteral("select ITEM_ESTOQUE, QUANTIDADE, VAL_ICMS, VALOR_ICMS_AUX_OUTROS, "
                                             "VAL_ICMS_ULT_COMPRA, VAL_ICMS_RETIDO, VALOR_ICMSRET_ARECOLHER, "
                                             "VAL_ICMS_RET_ULT_COMPRA, VAL_BASE_ICM_RETIDO, BASE_ICMSRET_ARECOLHER, "
                                             "BASE_ICMS_RET_ULT_COMPRA, VAL_FCP_ST, VAL_CUSTO_MEDIO from "
                                             "FAT_MOVIMENTO_ITEM where "
                                             "EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and "
                                             "TIPO_TRANSACAO = :T"),
                              n.Chave())) {
    const double q = l[1].toDouble();
    if (q <= 0) continue;
    EntradaMedia e;
    e.Dia = n.Quando.date();
    for (int i = 2; i <= 4; ++i)
      if (l[std::size_t(i)].toDouble() != 0) {
        e.Unitario[0] = l[std::size_t(i)].toDouble() / q;
        break;
      }
    for (int i = 5; i <= 7; ++i)
      if (l[std::size_t(i)].toDouble() > 0) {
        e.Unitario[1] = l[std::size_t(i)].toDouble() / q;
        e.Unitario[2] = l[std::size_t(i + 3)].toDouble() / q;
        break;
      }
    e.Unitario[3] = l[11].toDouble() / q;
    e.Movimento = int(movimentos_[{n.Empresa, n.Revenda, l[0].toInt()}].size());
    entradasMedia_[{n.Empresa, n.Revenda, l[0].toInt()}] << e;
    Movimento(n, l[0].toInt(), q, Centavos(l[12].toDouble()));
  }
}

// The stored averages of a dealership: item and day to own ICMS, ST, ST base and FCP.
std::map<std::pair<int, int>, std::array<double, 4>> Mes::Medias(const Revenda &v) {
  std::map<std::pair<int, int>, std::array<double, 4>> m;
  for (const auto &l : Linhas(QStringLiteral("select ITEM_ESTOQUE, DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, "
                                             "VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, "
                                             "VL_UNIT_FCP_ICMS_ST_ESTOQUE from EFD_MEDIA_MOVEL_PONDERADA where "
                                             "EMPRESA = :E and REVENDA = :R"),
                              {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}}))
    m[{l[0].toInt(), int(Dia(l[1]).toJulianDay())}] = {l[2].toDouble(), l[3].toDouble(), l[4].toDouble(),
                                                          l[5].toDouble()};
  return m;
}

// Every stored average lies between the lowest and highest unit value that entered it by its
// day (to the cent the average is kept in), and a part keeps a row for every day of the month it
// moved and ended with a balance: its opening plus the finished lines of the replay, a sale and
// its customer's return of the same part and quantity on the same day leaving no trace.
void Mes::ConfereMedias(const Revenda &v, const QString &Como) {
  const char *nomes[] = {"ICMS próprio", "ICMS-ST", "base do ICMS-ST", "FCP"};
  const auto medias = Medias(v);
  // A movement the average replays: finished, and not a sale and its customer's return of the
  // same quantity on the same day.
  const auto replayed = [](const QVector<MovimentoMedia> &movs, const MovimentoMedia &m) {
    if (m.Cancelado || !m.Media) return false;
    const auto mesmoDia = [&](const MovimentoMedia &o) {
      return !o.Cancelado && o.Dia == m.Dia && Centesimos(std::fabs(o.Quantidade)) == Centesimos(std::fabs(m.Quantidade));
    };
    return !std::any_of(movs.begin(), movs.end(), [&](const MovimentoMedia &o) {
      return mesmoDia(o) && ((m.Operacao && o.Original == m.Operacao) || (m.Original && o.Operacao == m.Original));
    });
  };
  // The month's openings the closings kept (Fecha).
  std::map<int, std::int64_t> aberturas;  // hundredths, by part
  std::map<Chave, std::set<int>> entrou;   // the movements after which the balance is above 0
  std::map<Chave, std::map<QDate, std::int64_t>> saldoNoDia;  // at the end of each day it moved
  // A customer's return brings its units back at the averages the part carries; into an empty
  // balance, that may be none at all (a sale beyond a stock no entry formed): from its day, the
  // part's averages may weigh units at no tax.
  std::map<Chave, QDate> semImposto;
  for (const auto &[k, movs] : movimentos_) {
    if (std::get<0>(k) != v.Empresa || std::get<1>(k) != v.Codigo) continue;
    const std::int64_t a = aberturas[std::get<2>(k)] = aberturas_.count(k) ? aberturas_.at(k) : 0;
    // An entry averages its values in only when it leaves the balance above 0; an exit beyond the
    // balance leaves it at 0, as the posting leaves the part.
    std::int64_t saldo = a;
    for (int i = 0; i < movs.size(); ++i) {
      if (!replayed(movs, movs[i])) continue;
      if (saldo == 0 && movs[i].Original != 0 && movs[i].Quantidade > 0 && !semImposto.count(k))
        semImposto[k] = movs[i].Dia;
      saldo = std::max<std::int64_t>(0, saldo + Centesimos(movs[i].Quantidade));
      if (saldo > 0) entrou[k].insert(i);
      saldoNoDia[k][movs[i].Dia] = saldo;
    }
  }
  for (const auto &[chave, valores] : medias) {
    const Chave k{v.Empresa, v.Codigo, chave.first};
    const QDate dia = QDate::fromJulianDay(chave.second);
    // A day of March that ends with no stock (a sale took all of it, or beyond) holds no average
    // to bound: what it carries weighs nothing in the entry that lifts the balance again, which
    // starts afresh.
    if (dia >= QDate(2026, 3, 1)) {
      const std::map<QDate, std::int64_t> &saldos = saldoNoDia[k];
      const auto depois = saldos.upper_bound(dia);
      const std::int64_t saldo = depois == saldos.begin()
                                     ? (aberturas.count(chave.first) ? aberturas.at(chave.first) : 1)
                                     : std::prev(depois)->second;
      if (saldo <= 0) continue;
    }
    QVector<std::array<double, 4>> entradas;
    const Abertura *a = c_.AberturaDe(v.Empresa, v.Codigo, chave.first);
    if (a)
      for (const EntradaAnterior &e : a->Entradas)
        if (QDate(2026, 2, e.Dia) <= dia)
          entradas << std::array<double, 4>{e.ICMS / 100.0 / e.Quantidade, e.ST / 100.0 / e.Quantidade,
                                            e.BaseST / 100.0 / e.Quantidade, e.FCP / 100.0 / e.Quantidade};
    // Opening stock that no entry of February formed (only stock the movements do not explain)
    // enters at no tax at all (no average stored).
    if (!a && aberturas.count(chave.first) && aberturas.at(chave.first) > 0 && dia >= QDate(2026, 2, 28))
      entradas << std::array<double, 4>{};
    if (semImposto.count(k) && semImposto.at(k) <= dia) entradas << std::array<double, 4>{};
    for (const EntradaMedia &e : entradasMedia_[k])
      if (e.Dia <= dia && entrou[k].count(e.Movimento)) entradas << e.Unitario;
    for (int i = 0; i < 4; ++i) {
      double menor = entradas.isEmpty() ? 0 : std::numeric_limits<double>::infinity(), maior = entradas.isEmpty() ? 0 : -menor;
      for (const auto &e : entradas) {
        menor = std::min(menor, e[std::size_t(i)]);
        maior = std::max(maior, e[std::size_t(i)]);
      }
      const double piso = std::floor(menor * 100 + 1e-6) / 100, teto = std::ceil(maior * 100 - 1e-6) / 100;
      const double x = valores[std::size_t(i)];
      if (x < piso - 1e-9 || x > teto + 1e-9)
        Falhou(QStringLiteral("média móvel (%1) da peça %2/%3/%4 em %5: %6 %7 fora de %8 a %9, o menor e o maior "
                              "valor unitário que entraram nela")
                   .arg(Como)
                   .arg(v.Empresa)
                   .arg(v.Codigo)
                   .arg(chave.first)
                   .arg(dia.toString(QStringLiteral("dd/MM/yyyy")), QString::fromUtf8(nomes[i]))
                   .arg(x, 0, 'f', 2)
                   .arg(piso, 0, 'f', 2)
                   .arg(teto, 0, 'f', 2) +
                   LinhasDaPeca(k));
    }
  }
  for (const auto &[k, dias] : saldoNoDia) {
    for (const auto &[dia, saldo] : dias) {
      if (saldo != 0 && !medias.count({std::get<2>(k), int(dia.toJulianDay())}))
        Falhou(QStringLiteral("média móvel (%1) da peça %2/%3/%4: sem linha em %5, dia em que ela movimentou e ficou "
                              "com saldo %6")
                   .arg(Como)
                   .arg(v.Empresa)
                   .arg(v.Codigo)
                   .arg(std::get<2>(k))
                   .arg(dia.toString(QStringLiteral("dd/MM/yyyy")))
                   .arg(saldo / 100.0) +
                   LinhasDaPeca(k));
    }
  }
}

// A part's lines at its dealership (invoice, kind, status, day, quantity, order) and its stored
// averages (day, own ICMS, trail), for a failure to show.
QString Mes::LinhasDaPeca(const Chave &k) {
  QStringList r;
  const Parametros p = {{QStringLiteral("E"), std::get<0>(k)}, {QStringLiteral("R"), std::get<1>(k)}, {QStringLiteral("I"), std::get<2>(k)}};
  for (const auto &l : Linhas(QStringLiteral("select C.NUMERO_NOTA_FISCAL, C.TIPO_TRANSACAO, C.STATUS, C.DTA_ENTRADA_SAIDA, "
                                             "I.QUANTIDADE, I.ORDEM_TRANSACAO from FAT_MOVIMENTO_ITEM I join "
                                             "FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and "
                                             "C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and C.TIPO_TRANSACAO = "
                                             "I.TIPO_TRANSACAO where I.EMPRESA = :E and I.REVENDA = :R and "
                                             "I.ITEM_ESTOQUE = :I order by I.ORDEM_TRANSACAO"),
                              p))
    r << QStringLiteral("nota %1 %2 %3 %4 qtd %5 ordem %6")
             .arg(l[0].toString(), l[1].toString(), l[2].toString(), Dia(l[3]).toString(QStringLiteral("dd/MM")),
                  l[4].toString(), l[5].toString());
  for (const auto &l : Linhas(QStringLiteral("select DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, HISTORICO from "
                                             "EFD_MEDIA_MOVEL_PONDERADA where EMPRESA = :E and REVENDA = :R and "
                                             "ITEM_ESTOQUE = :I order by DTA_OPERACAO"),
                              p))
    r << QStringLiteral("média %1 %2:%3").arg(Dia(l[0]).toString(QStringLiteral("dd/MM")), l[1].toString(), l[2].toString());
  return QStringLiteral(" [") + r.join(QStringLiteral("; ")) + u']';
}

// Every part that moved opens the month as the closings kept it: the opening the movements bring
// to the stock, at February's value while it is February's stock (a sale cancelled or a line
// emptied by the floor after it moves neither).
void Mes::ConfereAberturas() {
  passo_ = QStringLiteral("aberturas do mês");
  for (const auto &[k, movs] : movimentos_) {
    const auto l = Linhas(QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ESTOQUEINICIAL where EMPRESA = :E "
                                         "and REVENDA = :R and ITEM_ESTOQUE = :I and ANO = 2026 and MES = 3"),
                          {{QStringLiteral("E"), std::get<0>(k)}, {QStringLiteral("R"), std::get<1>(k)},
                           {QStringLiteral("I"), std::get<2>(k)}});
    const std::int64_t q = l.empty() ? 0 : Centesimos(l.front()[0].toDouble());
    const std::int64_t v = l.empty() ? 0 : Centavos(l.front()[1].toDouble());
    const std::int64_t a = aberturas_.count(k) ? aberturas_.at(k) : 0;
    const auto fevereiro = std::find_if(c_.Aberturas.begin(), c_.Aberturas.end(), [&](const Abertura &x) {
      return x.Empresa == std::get<0>(k) && x.Revenda == std::get<1>(k) && x.Item == std::get<2>(k);
    });
    const bool deFevereiro = fevereiro != c_.Aberturas.end() && Centesimos(fevereiro->Quantidade()) == a;
    if (q != a || (deFevereiro && v != valoresAbertura_[k]))
      Falhou(QStringLiteral("peça %1/%2/%3 abre o mês com %4 a %5; os movimentos dão %6%7")
                 .arg(std::get<0>(k))
                 .arg(std::get<1>(k))
                 .arg(std::get<2>(k))
                 .arg(q / 100.0)
                 .arg(Reais(v))
                 .arg(a / 100.0)
                 .arg(deFevereiro ? QStringLiteral(" a ") + Reais(valoresAbertura_[k]) : QString()) +
             LinhasDaPeca(k));
  }
}

// February closes with the averages of its entries stored, as the month before this one left them.
void Mes::FechaFevereiro() {
  for (const Revenda &v : c_.Revendas) {
    if (!c_.EstadosComMedia.contains(v.UF)) continue;
    Contexto(v);
    MediaMovelPonderada::BuscaMediaImpostos(ContextoAtual(), dm_->SQLConnection, v.Empresa, v.Codigo, 0,
                                            runtime::EncodeDate(2026, 2, 1), runtime::EncodeDate(2026, 2, 1), {});
  }
}

// The month's close rebuilds each dealership's averages of the whole month: from the averages
// stored at February's end, which gives again what the postings left part by part, and from the
// entries before the month (the marker), which replaces each moved part's opening row and no
// other row.
void Mes::FechaMes() {
  for (const Revenda &v : c_.Revendas) {
    if (!c_.EstadosComMedia.contains(v.UF)) continue;
    passo_ = QStringLiteral("fechamento do mês revenda %1/%2").arg(v.Empresa).arg(v.Codigo);
    Contexto(v);
    const auto postadas = Medias(v);
    ConfereMedias(v, QStringLiteral("postagens"));
    try {
      MediaMovelPonderada::BuscaMediaImpostos(ContextoAtual(), dm_->SQLConnection, v.Empresa, v.Codigo, 0,
                                              runtime::EncodeDate(2026, 3, 1), runtime::EncodeDate(2026, 3, 31), {});
    } catch (const std::exception &e) {
      Falhou(QStringLiteral("o recálculo da média móvel levantou: %1").arg(QString::fromUtf8(e.what())));
      return;
    }
    const auto refeitas = Medias(v);
    for (const auto &[chave, valores] : postadas)
      if (!refeitas.count(chave) || refeitas.at(chave) != valores)
        Falhou(QStringLiteral("média móvel da peça %1 em %2: as postagens deixaram %3 %4 %5 %6, o recálculo do mês dá %7")
                   .arg(chave.first)
                   .arg(QDate::fromJulianDay(chave.second).toString(QStringLiteral("dd/MM/yyyy")))
                   .arg(valores[0])
                   .arg(valores[1])
                   .arg(valores[2])
                   .arg(valores[3])
                   .arg(refeitas.count(chave) ? QStringLiteral("%1 %2 %3 %4")
                                                    .arg(refeitas.at(chave)[0])
                                                    .arg(refeitas.at(chave)[1])
                                                    .arg(refeitas.at(chave)[2])
                                                    .arg(refeitas.at(chave)[3])
                                              : QStringLiteral("nenhuma linha")));
    for (const auto &[chave, valores] : refeitas)
      if (!postadas.count(chave))
        Falhou(QStringLiteral("média móvel da peça %1: o recálculo do mês criou a linha de %2 que as postagens não tinham")
                   .arg(chave.first)
                   .arg(QDate::fromJulianDay(chave.second).toString(QStringLiteral("dd/MM/yyyy"))));
    ConfereMedias(v, QStringLiteral("recálculo do mês"));
    try {
      MediaMovelPonderada::BuscaMediaImpostos(ContextoAtual(), dm_->SQLConnection, v.Empresa, v.Codigo, 0,
                                              runtime::EncodeDate(2026, 3, 1), runtime::EncodeDate(2026, 3, 31),
                                              QStringLiteral("/*FECHAMENTO*/"));
    } catch (const std::exception &e) {
      Falhou(QStringLiteral("o recálculo da média móvel com marcador levantou: %1").arg(QString::fromUtf8(e.what())));
      return;
    }
    const auto marcadas = Medias(v);
    for (const auto &[chave, valores] : refeitas)
      if (!marcadas.count(chave))
        Falhou(QStringLiteral("média móvel da peça %1: o recálculo com marcador apagou a linha de %2")
                   .arg(chave.first)
                   .arg(QDate::fromJulianDay(chave.second).toString(QStringLiteral("dd/MM/yyyy"))));
    ConfereMedias(v, QStringLiteral("recálculo com marcador"));
    ++r_.Operacoes[QStringLiteral("fechamento do mês com a média móvel do ICMS")];
  }
}

// Where no Oracle or SQL Server is at hand, every statement the modules prepared this month (and
// the average's movement query as each kind writes it) goes through the rewriter for both: the
// text it gives keeps the statement's parameters, closes its quotes and pairs its parentheses.
void Mes::ConfereConversoes() {
  passo_ = QStringLiteral("conversão dos comandos do mês");
  std::set<QString> comandos = comandos_;
  for (const char *banco : {"ORACLE", "SQLSERVER"})
    for (bool umItem : {false, true}) comandos.insert(MediaMovelPonderada::ConsultaMovimento(umItem, QString::fromLatin1(banco)));
  for (const QString &sql : comandos) {
    const FormaSQL antes = Forma(sql);
    for (const char *banco : {"ORACLE", "SQLSERVER"}) {
      const QString texto = ZynUtils::ConverteSQLBancoDados(sql, QString::fromLatin1(banco), 1, true);
      const FormaSQL depois = Forma(texto);
      if (texto.trimmed().isEmpty() || depois.Parametros != antes.Parametros || (antes.Fechada && !depois.Fechada))
        Falhou(QStringLiteral("o conversor para %1 deu %2 (parâmetros %3) a partir de %4 (parâmetros %5)")
                   .arg(QString::fromLatin1(banco), texto, depois.Parametros.join(u','), sql, antes.Parametros.join(u',')));
    }
  }
}

Resultado Mes::Roda() {
  r_.Semente = semente_;
  Monta();
  const auto fim = qScopeGuard([this] { Desmonta(); });
  c_ = Gera(sorte_, o_.PrecoDoCusto);
  GeraAbertura(sorte_, c_);
  Escreve(c_, *leitura_);
  for (const Abertura &a : c_.Aberturas) {
    for (const EntradaAnterior &e : a.Entradas) Entrada({a.Empresa, a.Revenda, a.Item}, e.Quantidade, e.Custo);
    aberturas_[{a.Empresa, a.Revenda, a.Item}] = Centesimos(a.Quantidade());
    valoresAbertura_[{a.Empresa, a.Revenda, a.Item}] = saldos_[{a.Empresa, a.Revenda, a.Item}].Valor;
  }
  PreparaCobranca();
  FechaFevereiro();
  int passo = 0;
  for (int d = 0; d < o_.Dias; ++d) {
    dia_ = 2 + d;
    for (int i = 0; i < o_.OperacoesPorDia; ++i) {
      const Revenda &v = sorte_.Um(c_.Revendas);
      Contexto(v);
      passo_ = QStringLiteral("dia %1 passo %2").arg(dia_).arg(++passo);
      const int k = sorte_.Entre(1, 100);
      const std::size_t falhasAntes = std::size_t(r_.Falhas.size());
      if (k <= 32)
        Compra(v);
      else if (k <= 54)
        Venda(v);
      else if (k <= 62)
        Atendimento(v);
      else if (k <= 75)
        Servicos(v);
      else if (k <= 85)
        DevolucaoCliente();
      else if (k <= 92)
        CancelaVenda();
      else if (k <= 98)
        DevolucaoFornecedor(v);
      else
        LitigioOuTerceiros(v);
      ConfereEstoque();
      ++r_.Passos;
      // One broken step spoils the books of every later one: stop at the first.
      if (std::size_t(r_.Falhas.size()) != falhasAntes) return r_;
    }
  }
  ConfereAberturas();
  FechaMes();
  ConfereConversoes();
  return r_;
}

}  // namespace

Resultado SimulaMes(std::uint64_t Semente, const Opcoes &O) {
  Mes m(Semente, O);
  return m.Roda();
}

}  // namespace simulacao
