// The rules the writers of 4.00, 3.10 and 2.00 share (parties, the issuer's registrations, the
// service indicators, ICMS51, instalments, import additions, the passed-on ST of a fuel), each run
// through every layout that has the group, what the layout's own schema allows checked against
// that schema: where one layout's schema takes an element out and another requires it, the case
// says so per layout.
#include <gtest/gtest.h>

#include <map>

#include "platform/runtime/DateTime.h"
#include "tests/fiscal/EscritaNFe400.h"

using namespace escrita400;

namespace {

// Runs each fiscal rule as a table row crossed with the layouts. A test builds a list of rows,
// each with a function that adjusts an invoice and, per layout, the texts or the error expected.
// The runner looks the layout up in the row, takes a fresh base invoice set to that layout,
// adjusts it, writes the XML and reads it back by path. Where no error is expected, the XML is
// also signed and validated against the layout's schema. Nothing carries over from one row or
// layout to the next, since the invoice is built anew for each pair.
struct Leiaute {
  TVersao Versao;
  const char *Nome;
  const char *Esquema;
};
// The runner walks this table, so a result filed under a version that is not listed here is never
// looked up and its checks never run.
const Leiaute kLeiautes[] = {{tv400, "4.00", "nfe_v4.00.xsd"},
                             {tv310, "3.10", "nfe_v3.10.xsd"},
                             {tv200, "2.00", "nfe_v2.00.xsd"}};

// The base invoice in the layout: codes without GTIN are empty in the older ones.
std::unique_ptr<TNotaFiscalEletronica> Base(TVersao v) {
  auto n = NotaBase();
  n->Versao = v;
  if (v != tv400)
    for (auto &p : n->Produtos) p->cEAN = p->cEANTrib = QString();
  return n;
}

// What one layout gives for a case: the texts at paths ("∅": absent), or the writer's error for a
// document its schema cannot take (the text is still written and its paths checked).
struct Resultado {
  // An empty text and "∅" are different expectations: the first wants the element present with no
  // content, as dest/CNPJ of the foreign buyer in 2.00, the second wants no element at all.
  std::vector<std::pair<QString, QString>> esperado;
  // Null means that the writing must succeed and the XML must pass the schema. Setting a text
  // turns the schema check off for that layout, because the document is then expected not to fit.
  const char *erro = nullptr;
};

struct Regra {
  const char *nome;
  // Runs once per layout on an invoice whose Versao is already set, so it changes only what the
  // case is about.
  std::function<void(TNotaFiscalEletronica &)> ajusta;
  std::map<TVersao, Resultado> porLeiaute;  // only the layouts that have the group
};

// Crosses the rows with the layouts. The checks are EXPECT ones, so a failure does not stop the
// loops and the remaining pairs still run.
void Executa(const std::vector<Regra> &regras) {
  for (const Regra &r : regras)
    for (const Leiaute &l : kLeiautes) {
      const auto it = r.porLeiaute.find(l.Versao);
      // A layout left out of the row is skipped without a message, so an omission reads the same
      // as a pass.
      if (it == r.porLeiaute.end()) continue;
      // Names the row and the layout in the failures below, which would otherwise all point at the
      // same few lines.
      SCOPED_TRACE(std::string(r.nome) + " / " + l.Nome);
      auto n = Base(l.Versao);
      r.ajusta(*n);
      const Escrito e = Escreve(*n, true);
      const Resultado &esperado = it->second;
      if (esperado.erro) {
        EXPECT_FALSE(e.ok);
        // The whole text is compared, with its leading line break, and is decoded as UTF-8 because
        // the messages carry accents.
        EXPECT_EQ(e.erro, QString::fromUtf8(esperado.erro));
      } else {
        EXPECT_TRUE(e.ok) << e.erro.toStdString();
      }
      const Xp x(e.xml);
      for (const auto &[caminho, valor] : esperado.esperado)
        EXPECT_EQ(x(caminho), valor) << caminho.toStdString() << "\n" << e.xml.toStdString();
      if (!esperado.erro)
        EXPECT_EQ(AssinaEValida(e.xml, nullptr, QString::fromLatin1(l.Esquema)), QString()) << e.xml.toStdString();
    }
}

// An NFC-e to a consumer without a street; who the consumer is, each case says.
void NFCe(TNotaFiscalEletronica &n, const QString &documento, const QString &nome) {
  n.Identificacao.modNF = QStringLiteral("65");
  n.Identificacao.indFinal = QStringLiteral("1");
  n.Destinatario.TipoPessoa = tpPessoaFisica;  // the setter pads the number by it
  // An empty documento stands for a consumer who gives no number; the cases then expect either no
  // dest group or only an idEstrangeiro in it.
  n.Destinatario.SetCNPJCPF(documento);
  n.Destinatario.SetxNome(nome);
  n.Destinatario.enderDest.SetxLgr(QString());
  // With no state registration left, the cases with a CPF expect indIEDest 9 in the layouts that
  // have that element.
  n.Destinatario.SetIE(QString());
}

// Shared by the two consumer cases without a name. Both are errors in 2.00 only, and their paths
// are still read from the text that was written.
const char *const kSemNome = "\n\rDestinatário sem nome (xNome), obrigatório neste leiaute";

// Covers who the parties are and how they are identified. The same NFC-e adjustment gives
// different outcomes: 4.00 and 3.10 leave out dest or xNome and stay valid, while 2.00 reports the
// missing name and writes model 55 although 65 was set. The tourist case has no 2.00 entry, so it
// does not run there.
TEST(RegrasPorLeiaute, Partes) {
  Executa({
      {"consumidor não identificado: sem dest onde o leiaute deixa",
       [](auto &n) { NFCe(n, QString(), QString()); },
       {{tv400, {{{"dest", "∅"}, {"ide/idDest", "1"}}}},
        {tv310, {{{"dest", "∅"}, {"ide/idDest", "1"}, {"entrega", "∅"}, {"retirada", "∅"}}}},
        // 2.00 has neither NFC-e nor a recipient without a name.
        {tv200, {{{"ide/mod", "55"}}, kSemNome}}}},
      {"consumidor com CPF e sem nome: sem xNome",
       [](auto &n) { NFCe(n, QStringLiteral("12345678909"), QString()); },
       {{tv400, {{{"dest/CPF", "12345678909"}, {"dest/xNome", "∅"}, {"dest/indIEDest", "9"}}}},
        {tv310, {{{"dest/CPF", "12345678909"}, {"dest/xNome", "∅"}, {"dest/indIEDest", "9"}}}},
        {tv200, {{{"dest/CPF", "12345678909"}, {"dest/xNome", "∅"}}, kSemNome}}}},
      {"turista sem documento nem endereço: idEstrangeiro",
       [](auto &n) {
         // The number is left empty so that idEstrangeiro alone identifies the buyer, and CPF and
         // CNPJ must both be absent.
         NFCe(n, QString(), QStringLiteral("Turista"));
         n.Destinatario.idEstrangeiro = QStringLiteral("AB123456");
       },
       {{tv400, {{{"dest/idEstrangeiro", "AB123456"}, {"dest/CPF", "∅"}, {"dest/CNPJ", "∅"}}}},
        {tv310, {{{"dest/idEstrangeiro", "AB123456"}, {"dest/CPF", "∅"}, {"dest/CNPJ", "∅"}}}}}},
      {"estrangeiro de identificação curta: zeros à esquerda até 20",
       [](auto &n) {
         n.Destinatario.enderDest.SetUF(QStringLiteral("EX"));
         n.Destinatario.enderDest.cMun = 9999999;
         n.Destinatario.enderDest.SetxMun(QStringLiteral("EXTERIOR"));
         n.Destinatario.enderDest.cPais = 1600;
         n.Destinatario.enderDest.SetxPais(QStringLiteral("CHINA"));
         // The four characters of AB12 need sixteen zeros in front to reach twenty. The eight
         // characters of AB123456 in the tourist case above are expected unchanged, so the padding
         // is not applied to every identification.
         n.Destinatario.idEstrangeiro = QStringLiteral("AB12");
         n.Destinatario.SetIE(QString());
         // A CFOP starting with 7 is for operations abroad, which agrees with the idDest 3
         // expected below; 5 is for sales within the state and 6 for those to another state.
         n.Produtos[0]->CFOP = QStringLiteral("7102");
       },
       {{tv400, {{{"dest/idEstrangeiro", "0000000000000000AB12"}, {"ide/idDest", "3"}}}},
        {tv310, {{{"dest/idEstrangeiro", "0000000000000000AB12"}, {"ide/idDest", "3"}}}},
        // 2.00 has no idEstrangeiro: an empty CNPJ stands for the foreign buyer.
        {tv200, {{{"dest/CNPJ", ""}, {"dest/idEstrangeiro", "∅"}}}}}},
      {"emitente por CPF",
       [](auto &n) {
         // The CNPJ is emptied so that the CPF is the issuer's only number, and emit/CNPJ must
         // then be absent, not empty.
         n.Emitente.SetCNPJ(QString());
         n.Emitente.SetCPF(QStringLiteral("12345678909"));
       },
       {{tv400, {{{"emit/CPF", "12345678909"}, {"emit/CNPJ", "∅"}}}},
        {tv310, {{{"emit/CPF", "12345678909"}, {"emit/CNPJ", "∅"}}}},
        {tv200, {{{"emit/CPF", "12345678909"}, {"emit/CNPJ", "∅"}}}}}},
  });
}

// Three of the four combinations of IM and CNAE. The leading zeros of 0012345 must survive, since
// the registration is text and not a number.
TEST(RegrasPorLeiaute, InscricaoMunicipalECNAE) {
  const auto inscricoes = [](const char *im, const char *cnae) {
    // The returned function keeps the pointers, not copies of the text, so the arguments must
    // outlive it; string literals do.
    return [im, cnae](TNotaFiscalEletronica &n) {
      n.Emitente.IM = QString::fromLatin1(im);
      n.Emitente.CNAE = QString::fromLatin1(cnae);
    };
  };
  Executa({
      // Every schema places CNAE after an IM only.
      {"CNAE sem IM",
       inscricoes("", "4511101"),
       {{tv400, {{{"emit/IM", "∅"}, {"emit/CNAE", "∅"}}}},
        {tv310, {{{"emit/IM", "∅"}, {"emit/CNAE", "∅"}}}},
        {tv200, {{{"emit/IM", "∅"}, {"emit/CNAE", "∅"}}}}}},
      {"IM e CNAE",
       inscricoes("0012345", "4511101"),
       {{tv400, {{{"emit/IM", "0012345"}, {"emit/CNAE", "4511101"}}}},
        {tv310, {{{"emit/IM", "0012345"}, {"emit/CNAE", "4511101"}}}},
        {tv200, {{{"emit/IM", "0012345"}, {"emit/CNAE", "4511101"}}}}}},
      // 3.10 and 4.00 take an IM alone; 2.00 wants the pair or neither.
      {"IM sem CNAE",
       inscricoes("0012345", ""),
       {{tv400, {{{"emit/IM", "0012345"}, {"emit/CNAE", "∅"}}}},
        {tv310, {{{"emit/IM", "0012345"}, {"emit/CNAE", "∅"}}}},
        {tv200, {{{"emit/IM", "∅"}, {"emit/CNAE", "∅"}}}}}},
  });
}

TEST(RegrasPorLeiaute, ItensETributos) {
  // Zero in either indicator means that it was not filled in: the writer is expected to put 1 for
  // indISS and 2 for indIncentivo. Other values pass through, as 4 and 2 do in the immune case.
  const auto servico = [](int indISS, int indIncentivo) {
    return [indISS, indIncentivo](TNotaFiscalEletronica &n) {
      TISSQN &s = n.Produtos[0]->Imposto.ISSQN;
      s.cListServ = QStringLiteral("14.01");
      s.cMunFG = 3550308;
      s.vBC = 100;
      s.vAliq = 5;
      // Agrees with the two values above: 5% of 100 is 5.
      s.vISSQN = 5;
      s.indISS = indISS;
      s.indIncentivo = indIncentivo;
      n.Produtos[0]->CFOP = QStringLiteral("5933");
    };
  };
  // Both variants carry the same ICMS60 data and differ only in the buyer and the CFOP, so the
  // change of group seen in 4.00 comes from the sale leaving the state. The older layouts keep
  // ICMS60 in both.
  const auto combustivel = [](bool interestadual) {
    return [interestadual](TNotaFiscalEletronica &n) {
      TProduto &p = *n.Produtos[0];
      p.cProdANP = QStringLiteral("210203001");
      p.descANP = QStringLiteral("GASOLINA C COMUM");
      p.SetNCM(QStringLiteral("27101259"));
      p.Imposto.ICMS.SetCST(QStringLiteral("60"));
      p.Imposto.ICMS.vBCSTRet = 250;
      p.Imposto.ICMS.pST = 22;
      // The withheld tax follows from the base and rate above: 22% of 250 is 55.
      p.Imposto.ICMS.vICMSSTRet = 55;
      if (interestadual) {
        n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
        n.Destinatario.enderDest.cMun = 3304557;
        n.Destinatario.enderDest.SetxMun(QStringLiteral("Rio de Janeiro"));
        n.Destinatario.SetIE(QString());
        p.CFOP = QStringLiteral("6102");
      }
    };
  };
  Executa({
      // indIncentivo is required beside indISS in 3.10 and 4.00, whatever indISS says.
      {"serviço sem indicador: 1 e sem incentivo",
       servico(0, 0),
       {{tv400, {{{"ISSQN/indISS", "1"}, {"ISSQN/indIncentivo", "2"}}}},
        {tv310, {{{"ISSQN/indISS", "1"}, {"ISSQN/indIncentivo", "2"}}}}}},
      {"serviço com ISS devido fora e incentivo",
       servico(2, 1),
       {{tv400, {{{"ISSQN/indISS", "2"}, {"ISSQN/indIncentivo", "1"}}}},
        {tv310, {{{"ISSQN/indISS", "2"}, {"ISSQN/indIncentivo", "1"}}}}}},
      {"serviço imune sem incentivo",
       servico(4, 2),
       {{tv400, {{{"ISSQN/indISS", "4"}, {"ISSQN/indIncentivo", "2"}}}},
        {tv310, {{{"ISSQN/indISS", "4"}, {"ISSQN/indIncentivo", "2"}}}}}},
      {"ICMS51 diferido por inteiro: redução e valor 0.00 escritos",
       [](auto &n) {
         // Neither the reduction nor the tax value is set. At 18% of 100 the tax would be 18.00,
         // yet vICMS must come out as 0.00, and both zeros must be written instead of being
         // dropped.
         TIcms &c = n.Produtos[0]->Imposto.ICMS;
         c.SetCST(QStringLiteral("51"));
         c.modBC = miValorOperacao;
         c.vBC = 100;
         c.pICMS = 18;
       },
       {{tv400, {{{"ICMS51/pRedBC", "0.00"}, {"ICMS51/vBC", "100.00"}, {"ICMS51/vICMS", "0.00"}}}},
        {tv310, {{{"ICMS51/pRedBC", "0.00"}, {"ICMS51/vBC", "100.00"}, {"ICMS51/vICMS", "0.00"}}}},
        {tv200, {{{"ICMS51/pRedBC", "0.00"}, {"ICMS51/vBC", "100.00"}, {"ICMS51/vICMS", "0.00"}}}}}},
      {"combustível listado vendido no estado: ICMS60",
       combustivel(false),
       {{tv400, {{{"ICMS60/vBCSTRet", "250.00"}, {"ICMSST", "∅"}, {"comb/descANP", "GASOLINA C COMUM"}}}},
        {tv310, {{{"ICMS60/vBCSTRet", "250.00"}, {"ICMSST", "∅"}}}},
        {tv200, {{{"ICMS60/vBCSTRet", "250.00"}, {"ICMSST", "∅"}}}}}},
      {"combustível listado vendido a outro estado: repasse em ICMSST (4.00)",
       combustivel(true),
       {{tv400, {{{"ICMSST/CST", "60"}, {"ICMSST/vBCSTDest", "0.00"}, {"ICMS60", "∅"}, {"ide/idDest", "2"}}}},
        {tv310, {{{"ICMS60/vICMSSTRet", "55.00"}, {"ICMSST", "∅"}}}},
        {tv200, {{{"ICMS60/vICMSSTRet", "55.00"}, {"ICMSST", "∅"}}}}}},
  });
}

TEST(RegrasPorLeiaute, ImportacaoEParcelas) {
  // Fills a complete import declaration. Cases that need a variation call it first and then change
  // a single field, so each differs from the valid one in that field alone.
  const auto importacao = [](int nAdicao) {
    return [nAdicao](TNotaFiscalEletronica &n) {
      TProduto &p = *n.Produtos[0];
      p.CFOP = QStringLiteral("3102");
      // An import always declares its IPI: here not taxed.
      p.Imposto.IPI.SetCST(QStringLiteral("53"));
      TDI &di = p.DI;
      di.nDI = QStringLiteral("0012345678");
      di.dDI = di.dDesemb = runtime::EncodeDate(2025, 2, 1);
      di.xLocDesemb = QStringLiteral("Santos");
      di.UFDesemb = QStringLiteral("SP");
      di.tpViaTransp = QStringLiteral("1");
      di.vAFRMM = 25;
      di.cExportador = QStringLiteral("EXP-1");
      // Zero means an addition without a number. The sequence below stays 1, so the adi group
      // still has content when nAdicao is left out.
      di.nAdicao = nAdicao;
      di.nSeqAdic = 1;
      di.cFabricante = QStringLiteral("FAB-1");
    };
  };
  // "Item 1" is the position counted from one, so it refers to Produtos[0].
  const char *const semAdicao = "\n\rItem 1: DI sem número de adição (nAdicao) neste leiaute";
  const char *const semDatas = "\n\rItem 1: DI sem data de registro (dDI) ou de desembaraço (dDesemb)";
  Executa({
      {"DI com adição numerada",
       importacao(7),
       {{tv400, {{{"DI/nDI", "0012345678"}, {"adi/nAdicao", "7"}, {"adi/nSeqAdic", "1"}}}},
        {tv310, {{{"DI/nDI", "0012345678"}, {"adi/nAdicao", "7"}, {"adi/nSeqAdic", "1"}}}},
        {tv200, {{{"DI/nDI", "0012345678"}, {"adi/nAdicao", "7"}, {"adi/nSeqAdic", "1"}}}}}},
      // 4.00 takes an addition without a number (a DUIMP); the older layouts require one.
      {"DI sem número de adição",
       importacao(0),
       {{tv400, {{{"adi/nAdicao", "∅"}, {"adi/nSeqAdic", "1"}}}},
        {tv310, {{{"adi/nAdicao", "∅"}}, semAdicao}},
        {tv200, {{{"adi/nSeqAdic", "1"}}, semAdicao}}}},
      {"DI por conta própria: a forma de intermediação do modelo",
       [&](auto &n) {
         importacao(7)(n);
         n.Produtos[0]->DI.tpIntermedio = QStringLiteral("1");
       },
       {{tv400, {{{"DI/tpIntermedio", "1"}}}}, {tv310, {{{"DI/tpIntermedio", "1"}}}}}},
      // Unset, the dates would be written as 1899-12-30, which every layout refuses.
      {"DI sem datas",
       [&](auto &n) {
         // The full declaration comes first because it sets both dates; called afterwards, it
         // would overwrite the zeros.
         importacao(7)(n);
         n.Produtos[0]->DI.dDI = n.Produtos[0]->DI.dDesemb = 0;
       },
       {{tv400, {{{"DI/dDI", "1899-12-30"}}, semDatas}},
        {tv310, {{{"DI/dDI", "1899-12-30"}}, semDatas}},
        {tv200, {{{"DI/dDI", "1899-12-30"}}, semDatas}}}},
      {"DI sem data de desembaraço",
       [&](auto &n) {
         importacao(7)(n);
         // One missing date is enough for the error: dDI is still written as 2025-02-01, and the
         // message is the same as when both are missing.
         n.Produtos[0]->DI.dDesemb = 0;
       },
       {{tv400, {{{"DI/dDI", "2025-02-01"}, {"DI/dDesemb", "1899-12-30"}}, semDatas}},
        {tv310, {{{"DI/dDI", "2025-02-01"}}, semDatas}},
        {tv200, {{{"DI/dDI", "2025-02-01"}}, semDatas}}}},
      {"parcela sem vencimento: sem dVenc",
       [](auto &n) {
         // The instalment gets a number and a value but no due date. Unlike the import dates
         // above, an unset dVenc is left out, with no error, and the XML must still pass the
         // schema.
         n.Identificacao.indPag = fpAPrazo;
         TTitulo &t = Novo(n.Titulos);
         t.nDup = QStringLiteral("001");
         t.vDup = 100;
       },
       {{tv310, {{{"dup/nDup", "001"}, {"dup/dVenc", "∅"}, {"dup/vDup", "100.00"}}}},
        {tv200, {{{"dup/nDup", "001"}, {"dup/dVenc", "∅"}, {"dup/vDup", "100.00"}}}}}},
  });
}

}  // namespace
