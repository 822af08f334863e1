// The layout 4.00 reader's items: the walk over det, the product data, the ICMS groups with
// their code tables, the other item taxes and the reform groups, on small documents that hold
// just what each case needs (the schema-valid items are in the golden dumps).
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/DateTime.h"
#include "tests/fiscal/LeitorAberto.h"

using namespace uNotaFiscalEletronicaObj;

using leitor::Nfe;
using Leitor = leitor::LeitorAberto;

namespace {

QString Det(const QString &Conteudo, const QString &Codigo = QStringLiteral("P1")) {
  return QStringLiteral("<det nItem=\"1\"><prod><cProd>%1</cProd><vProd>80.00</vProd>")
             .arg(Codigo) +
         Conteudo + QStringLiteral("</det>");
}

// Reads one item whose prod is opened by Det: Prod continues prod, Resto follows it.
struct Item {
  QString erro;
  TNotaFiscalEletronica nota;
  const TProduto &produto() const { return *nota.Produtos.at(0); }
};

std::unique_ptr<Item> LeItem(const QString &Prod, const QString &Resto) {
  auto item = std::make_unique<Item>();
  Leitor leitor;
  item->erro = leitor.Le(Nfe(Det(Prod + QStringLiteral("</prod>") + Resto)), item->nota);
  return item;
}

std::unique_ptr<Item> Icms(const QString &Grupos) {
  return LeItem(QString(), QStringLiteral("<imposto><ICMS>") + Grupos + QStringLiteral("</ICMS></imposto>"));
}

}  // namespace

TEST(LeitorItensNFe400, CaminhadaDosItens) {
  Leitor leitor;
  TNotaFiscalEletronica nota;
  // A blank code (blanks and control characters) skips the item, not the ones after it; an
  // infAdProd or vItem holding elements costs only that value.
  ASSERT_EQ(leitor.Le(Nfe(Det("</prod>", "A") + Det("</prod>", " \t ") +
                          Det("</prod><infAdProd><b>x</b></infAdProd><vItem><v>1</v></vItem>", "C")),
                      nota),
            QString());
  ASSERT_EQ(nota.Produtos.size(), 2u);
  EXPECT_EQ(nota.Produtos[0]->cProd(), u"A");
  EXPECT_EQ(nota.Produtos[1]->cProd(), u"C");
  EXPECT_EQ(nota.Produtos[1]->infAdProd(), u"");
  EXPECT_EQ(nota.Produtos[1]->vItem, 0);

  TNotaFiscalEletronica semItens;
  ASSERT_EQ(leitor.Le(Nfe(QString()), semItens), QString());
  EXPECT_TRUE(semItens.Produtos.empty());

  // A DI without any adi ends the reading; the items before it stay, the failing one is dropped.
  TNotaFiscalEletronica falha;
  EXPECT_EQ(leitor.Le(Nfe(Det("</prod>", "A") + Det("<DI><nDI>1</nDI></DI></prod>", "B") +
                          Det("</prod>", "C")),
                      falha),
            u"Erro ao montar Nota");
  ASSERT_EQ(falha.Produtos.size(), 1u);
  EXPECT_EQ(falha.Produtos[0]->cProd(), u"A");
}

TEST(LeitorItensNFe400, DadosDoProduto) {
  struct Caso {
    const char *prod;
    std::function<QString(const TProduto &)> campo;
    QString esperado;
  };
  const auto indTot = [](const TProduto &p) { return QString::number(p.indTot); };
  const auto ncm = [](const TProduto &p) { return p.NCM(); };
  const auto dDI = [](const TProduto &p) { return QString::number(p.DI.dDI); };
  const auto tpOp = [](const TProduto &p) { return QString::number(p.veicProd.tpOp); };
  const auto anp = [](const TProduto &p) { return p.cProdANP.isNull() ? "nulo" : p.cProdANP; };
  const auto di = [](const TProduto &p) {
    return p.DI.nDI + u'/' + QString::number(p.DI.nAdicao) + u'/' + p.DI.cFabricante;
  };
  const auto tpIntermedio = [](const TProduto &p) { return p.DI.tpIntermedio; };
  // The scale indicator (S, N, or absent beside CEST), the maker and the benefit code.
  const auto escala = [](const TProduto &p) {
    return QStringLiteral("%1/%2/%3/%4")
        .arg(p.IndicadorEscala ? QChar(u'S') : QChar(u'N'))
        .arg(p.EscalaComoLida && p.indEscalaLido.isEmpty() ? QStringLiteral("sem") : QStringLiteral("com"), p.CNPJFab, p.CodBeneficioFiscal);
  };
  const QString maio = QString::number(runtime::EncodeDate(2024, 5, 1));
  const Caso casos[] = {
      {"", indTot, "1"},
      {"<indTot>x</indTot>", indTot, "1"},
      {"<indTot>0</indTot>", indTot, "0"},
      {"<NCM>870323101</NCM>", ncm, "870323101"},  // not another product's 87032310
      {"<NCM>8703</NCM>", ncm, "8703"},
      {"<DI><dDI>2024-05-01</dDI><adi/></DI>", dDI, maio},
      {"<DI><dDI>01/05/2024</dDI><adi/></DI>", dDI, "0"},
      {"<DI><nDI>1</nDI><adi><nAdicao>1</nAdicao><cFabricante>A</cFabricante></adi><adi>"
       "<nAdicao>2</nAdicao></adi></DI><DI><nDI>2</nDI><adi/></DI>",
       di, "1/1/A"},
      {"<DI><tpIntermedio>1</tpIntermedio><adi/></DI>", tpIntermedio, "1"},
      {"<DI><tpIntermedio>2</tpIntermedio><adi/></DI>", tpIntermedio, "2"},
      {"", tpOp, "3"},  // no veicProd: toOutros
      {"<veicProd><tpOp>0</tpOp></veicProd>", tpOp, "3"},
      {"<veicProd><tpOp>2</tpOp></veicProd>", tpOp, "1"},
      {"<veicProd><tpOp>3</tpOp></veicProd>", tpOp, "2"},
      {"<veicProd><tpOp>7</tpOp></veicProd>", tpOp, "0"},  // unchanged
      {"<CEST>0100100</CEST><indEscala>N</indEscala><CNPJFab>60746948000112</CNPJFab><cBenef>SP810001</cBenef>",
       escala, "N/com/60746948000112/SP810001"},
      {"<CEST>0100200</CEST><indEscala>S</indEscala>", escala, "S/com//"},
      {"<CEST>0100300</CEST><cBenef>RJ850001</cBenef>", escala, "S/sem//RJ850001"},
      {"<cBenef>PR830001</cBenef>", escala, "S/com//PR830001"},  // no CEST: nothing to leave out
      {"<comb><cProdANP> </cProdANP></comb>", anp, " "},
      {"<comb><cProdANP></cProdANP></comb>", anp, "nulo"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.prod);
    const auto item = LeItem(QString::fromUtf8(c.prod), QString());
    ASSERT_EQ(item->erro, QString());
    EXPECT_EQ(c.campo(item->produto()), c.esperado);
  }
}

TEST(LeitorItensNFe400, GrupoICMS00ECodigos) {
  const auto item = Icms("<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC>"
                         "<pICMS>18.00</pICMS><vICMS>18.00</vICMS></ICMS00>");
  const TIcms &i = item->produto().Imposto.ICMS;
  EXPECT_EQ(i.CST(), u"00");
  EXPECT_EQ(i.orig, u"0");
  EXPECT_EQ(i.modBC, miValorOperacao);
  EXPECT_EQ(i.vBC, 100);
  EXPECT_EQ(i.pICMS, 18);
  EXPECT_EQ(i.vICMS, 18);
  EXPECT_EQ(i.pFCP, 0);
  EXPECT_EQ(i.vFCP, 0);

  struct Caso {
    const char *grupos;
    const char *cst;
  };
  for (const Caso &c : {
           Caso{"<ICMS00><CST>0</CST></ICMS00>", "00"},
           Caso{"<ICMS10><CST>1000</CST></ICMS10>", "1000"},  // kept whole, not taken for CST 10
           Caso{"<ICMS40><CST>400</CST></ICMS40>", "400"},
           Caso{"<ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>", "102"},
           Caso{"<ICMS00><CST> \t</CST><vBC>5</vBC></ICMS00>", ""},
           Caso{"<ICMS02><CST>02</CST><qBCMono>5</qBCMono></ICMS02>", "02"},
           Caso{"<ICMS15><CST>15</CST></ICMS15>", "15"},
           Caso{"<ICMS53><CST>53</CST></ICMS53>", "53"},
           Caso{"<ICMS61><CST>61</CST></ICMS61>", "61"},
       }) {
    const auto item = Icms(QString::fromLatin1(c.grupos));
    EXPECT_EQ(item->produto().Imposto.ICMS.CST(), QLatin1String(c.cst)) << c.grupos;
    if (*c.cst == 0) { EXPECT_EQ(item->produto().Imposto.ICMS.vBC, 0) << c.grupos; }
  }

  // ICMSSN500: the retained values with their FCP and the effective ones, all that the writer
  // writes back.
  const auto sn500 = Icms("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>10.00</vBCSTRet><pST>18.00</pST>"
                          "<vICMSSubstituto>1.10</vICMSSubstituto><vICMSSTRet>1.80</vICMSSTRet>"
                          "<vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>2.00</pFCPSTRet><vFCPSTRet>0.20</vFCPSTRet>"
                          "<pRedBCEfet>5.00</pRedBCEfet><vBCEfet>9.50</vBCEfet><pICMSEfet>18.00</pICMSEfet>"
                          "<vICMSEfet>1.71</vICMSEfet></ICMSSN500>");
  const TIcms &r = sn500->produto().Imposto.ICMS;
  EXPECT_EQ(r.CST(), u"500");
  EXPECT_EQ(r.vBCSTRet, 10);
  EXPECT_EQ(r.pST, 18);
  EXPECT_EQ(r.vICMSSubstituto, 1.1);
  EXPECT_EQ(r.vICMSSTRet, 1.8);
  EXPECT_EQ(r.vBCFCPSTRet, 10);
  EXPECT_EQ(r.pFCPSTRet, 2);
  EXPECT_EQ(r.vFCPSTRet, 0.2);
  EXPECT_EQ(r.pRedBCEfet, 5);
  EXPECT_EQ(r.vBCEfet, 9.5);
  EXPECT_EQ(r.pICMSEfet, 18);
  EXPECT_EQ(r.vICMSEfet, 1.71);

  // Two groups against the layout: the later one's values win, the absent ones included.
  const auto dois = Icms("<ICMS00><CST>00</CST><vBC>100</vBC><pFCP>2</pFCP></ICMS00>"
                         "<ICMS90><CST>90</CST><vICMS>7</vICMS></ICMS90>");
  EXPECT_EQ(dois->produto().Imposto.ICMS.CST(), u"90");
  EXPECT_EQ(dois->produto().Imposto.ICMS.vBC, 0);
  EXPECT_EQ(dois->produto().Imposto.ICMS.pFCP, 0);  // ICMS90 reads its own fund, absent here
  EXPECT_EQ(dois->produto().Imposto.ICMS.vICMS, 7);
}

TEST(LeitorItensNFe400, ICMSMonofasicoDeCombustiveis) {
  // Every element a figure of its own, so that one read into a neighbour's place shows.
  const auto i02 = Icms("<ICMS02><orig>0</orig><CST>02</CST><qBCMono>15.3</qBCMono><adRemICMS>1.0635</adRemICMS>"
                        "<vICMSMono>16.27</vICMSMono></ICMS02>");
  const TIcms &a = i02->produto().Imposto.ICMS;
  EXPECT_EQ(a.CST(), u"02");
  EXPECT_EQ(a.orig, u"0");
  EXPECT_EQ(a.qBCMono, 15.3);
  EXPECT_EQ(a.adRemICMS, 1.0635);
  EXPECT_EQ(a.vICMSMono, 16.27);

  const auto i15 = Icms("<ICMS15><orig>1</orig><CST>15</CST><qBCMono>10</qBCMono><adRemICMS>1.22</adRemICMS>"
                        "<vICMSMono>12.20</vICMSMono><qBCMonoReten>15.3</qBCMonoReten>"
                        "<adRemICMSReten>1.2571</adRemICMSReten><vICMSMonoReten>19.23</vICMSMonoReten>"
                        "<pRedAdRem>33.33</pRedAdRem><motRedAdRem>1</motRedAdRem></ICMS15>");
  const TIcms &b = i15->produto().Imposto.ICMS;
  EXPECT_EQ(b.CST(), u"15");
  EXPECT_EQ(b.orig, u"1");
  EXPECT_EQ(b.qBCMono, 10);
  EXPECT_EQ(b.adRemICMS, 1.22);
  EXPECT_EQ(b.vICMSMono, 12.2);
  EXPECT_EQ(b.qBCMonoReten, 15.3);
  EXPECT_EQ(b.adRemICMSReten, 1.2571);
  EXPECT_EQ(b.vICMSMonoReten, 19.23);
  EXPECT_EQ(b.pRedAdRem, 33.33);
  EXPECT_EQ(b.motRedAdRem, u"1");

  const auto i53 = Icms("<ICMS53><orig>0</orig><CST>53</CST><qBCMono>100</qBCMono><adRemICMS>1.0635</adRemICMS>"
                        "<vICMSMonoOp>106.35</vICMSMonoOp><pDif>33.3333</pDif><vICMSMonoDif>35.45</vICMSMonoDif>"
                        "<vICMSMono>70.90</vICMSMono><qBCMonoDif>33.3333</qBCMonoDif>"
                        "<adRemICMSDif>1.0634</adRemICMSDif></ICMS53>");
  const TIcms &c = i53->produto().Imposto.ICMS;
  EXPECT_EQ(c.CST(), u"53");
  EXPECT_EQ(c.qBCMono, 100);
  EXPECT_EQ(c.adRemICMS, 1.0635);
  EXPECT_EQ(c.vICMSMonoOp, 106.35);
  EXPECT_EQ(c.pDif, 33.3333);
  EXPECT_EQ(c.vICMSMonoDif, 35.45);
  EXPECT_EQ(c.vICMSMono, 70.9);
  EXPECT_EQ(c.qBCMonoDif, 33.3333);
  EXPECT_EQ(c.adRemICMSDif, 1.0634);

  const auto i61 = Icms("<ICMS61><orig>2</orig><CST>61</CST><qBCMonoRet>15.3</qBCMonoRet>"
                        "<adRemICMSRet>1.2571</adRemICMSRet><vICMSMonoRet>19.23</vICMSMonoRet></ICMS61>");
  const TIcms &d = i61->produto().Imposto.ICMS;
  EXPECT_EQ(d.CST(), u"61");
  EXPECT_EQ(d.orig, u"2");
  EXPECT_EQ(d.qBCMonoRet, 15.3);
  EXPECT_EQ(d.adRemICMSRet, 1.2571);
  EXPECT_EQ(d.vICMSMonoRet, 19.23);
  // Nothing of another group's: the own tax and the withheld for later stages stay empty.
  EXPECT_EQ(d.qBCMono, 0);
  EXPECT_EQ(d.vICMSMono, 0);
  EXPECT_EQ(d.vICMSMonoReten, 0);
}

TEST(LeitorItensNFe400, BeneficioDaReducaoNoICMS51) {
  // The benefit code of the reduced base is the item's, which the writer writes back in ICMS51.
  const auto item = Icms("<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><pRedBC>20.00</pRedBC>"
                         "<cBenefRBC>SP850001</cBenefRBC><vBC>80.00</vBC><pICMS>18.00</pICMS>"
                         "<vICMS>14.40</vICMS></ICMS51>");
  EXPECT_EQ(item->produto().CodBenefFiscalRBC, QStringLiteral("SP850001"));
  EXPECT_EQ(item->produto().Imposto.ICMS.pRedBC, 20);
  // Another group's item has none, whatever an ICMS51 left empty beside it says.
  const auto outro = Icms("<ICMS00><orig>0</orig><CST>00</CST></ICMS00>"
                          "<ICMS51><CST> </CST><cBenefRBC>SP850001</cBenefRBC></ICMS51>");
  EXPECT_EQ(outro->produto().CodBenefFiscalRBC, QString());
}

TEST(LeitorItensNFe400, ModalidadeDaST) {
  // modBCST "5" and absent in every group that has one. The Simples Nacional ST groups keep it
  // in modBCST too; ICMSSN201 and ICMSSN202 also in modBC, which the writer writes back.
  struct Caso {
    const char *grupo;
    TModDetBaseCalculoICMSST com5, ausente;
    int modBC5, modBCAusente;  // -1: modBC not written by the group
  };
  const Caso casos[] = {
      {"ICMS10", msPauta, msValorOperacao, miValorOperacao, miValorOperacao},
      {"ICMSPart", msPauta, msValorOperacao, miValorOperacao, miValorOperacao},
      {"ICMS30", msPauta, msValorOperacao, -1, -1},
      {"ICMS70", msPauta, msPauta, miValorOperacao, miValorOperacao},
      {"ICMS90", msPauta, msPauta, miValorOperacao, miValorOperacao},
      {"ICMSSN201", msPauta, msValorOperacao, miValorOperacao, miValorOperacao},
      {"ICMSSN202", msPauta, msValorOperacao, miValorOperacao, miValorOperacao},
      {"ICMSSN900", msPauta, msValorOperacao, miValorOperacao, miValorOperacao},
  };
  for (const Caso &c : casos) {
    const QString g = QLatin1String(c.grupo);
    const QString codigo = g.startsWith(u"ICMSSN")
                               ? QStringLiteral("<CSOSN>%1</CSOSN>").arg(g.mid(6))
                               : QStringLiteral("<CST>90</CST>");
    for (bool com5 : {true, false}) {
      SCOPED_TRACE(std::string(c.grupo) + (com5 ? " 5" : " ausente"));
      const auto item = Icms(QStringLiteral("<%1>%2%3</%1>")
                                 .arg(g, codigo, com5 ? QStringLiteral("<modBCST>5</modBCST>") : QString()));
      const TIcms &i = item->produto().Imposto.ICMS;
      EXPECT_EQ(i.modBCST, com5 ? c.com5 : c.ausente);
      const int modBC = com5 ? c.modBC5 : c.modBCAusente;
      EXPECT_EQ(i.modBC, modBC < 0 ? miMargemValorAgregado : modBC);
    }
  }

  // Table A for the ST modality of ICMSSN201; ICMSSN900's own modBC; tables B and C whole-text.
  struct Codigo {
    const char *grupo;
    TModDetBaseCalculoICMS modBC;
    TModDetBaseCalculoICMSST modBCST;
  };
  for (const Codigo &c : {
           Codigo{"<ICMSSN201><CSOSN>201</CSOSN><modBCST>4</modBCST></ICMSSN201>", miValorOperacao,
                  msMargemValorAgregado},
           Codigo{"<ICMSSN201><CSOSN>201</CSOSN><modBCST>1</modBCST></ICMSSN201>", miPauta,
                  msListaNegativa},
           Codigo{"<ICMSSN900><CSOSN>900</CSOSN><modBC>2</modBC><modBCST>0</modBCST></ICMSSN900>",
                  miPrecoTabelado, msPrecoTabelado},
           Codigo{"<ICMS10><CST>10</CST><modBC>1</modBC><modBCST>6</modBCST></ICMS10>", miPauta,
                  msValorOperacao},
           Codigo{"<ICMS70><CST>70</CST><modBC>00</modBC><modBCST>6</modBCST></ICMS70>",
                  miValorOperacao, msValorOperacao},
           Codigo{"<ICMS90><CST>90</CST><modBC>0</modBC><modBCST>4</modBCST></ICMS90>",
                  miMargemValorAgregado, msMargemValorAgregado},
           Codigo{"<ICMS90><CST>90</CST><modBCST> 3</modBCST></ICMS90>", miValorOperacao, msPauta},
       }) {
    const auto item = Icms(QString::fromLatin1(c.grupo));
    EXPECT_EQ(item->produto().Imposto.ICMS.modBC, c.modBC) << c.grupo;
    EXPECT_EQ(item->produto().Imposto.ICMS.modBCST, c.modBCST) << c.grupo;
  }
}

TEST(LeitorItensNFe400, Desoneracao) {
  // Two groups (against the layout) show what each rule leaves of the one read before it.
  struct Caso {
    const char *grupo;
    double vICMSDeson;
    const char *motDesICMS;
  };
  const QString trinta = QStringLiteral(
      "<ICMS30><CST>30</CST><vICMSDeson>4.50</vICMSDeson><motDesICMS>7</motDesICMS></ICMS30>");
  for (const Caso &c : {
           Caso{"", 4.5, "7"},
           Caso{"<ICMS70><CST>70</CST><vICMSDeson>0.00</vICMSDeson><motDesICMS>3</motDesICMS></ICMS70>", 4.5, "7"},
           // ICMS90 has its relief too, which the writer writes back.
           Caso{"<ICMS90><CST>90</CST><vICMSDeson>2.00</vICMSDeson><motDesICMS>3</motDesICMS></ICMS90>", 2, "3"},
           Caso{"<ICMS40><CST>41</CST></ICMS40>", 0, "7"},
           Caso{"<ICMS40><CST>40</CST><vICMSDeson>2.00</vICMSDeson><motDesICMS>16</motDesICMS></ICMS40>", 2, "16"},
       }) {
    const auto item = Icms(trinta + QString::fromLatin1(c.grupo));
    const TIcms &i = item->produto().Imposto.ICMS;
    EXPECT_EQ(i.vICMSDeson, c.vICMSDeson) << c.grupo;
    EXPECT_EQ(i.motDesICMS, QLatin1String(c.motDesICMS)) << c.grupo;
  }
}

TEST(LeitorItensNFe400, OutrosTributos) {
  struct Caso {
    const char *imposto;
    std::function<QString(const TImposto &)> campo;
    const char *esperado;
  };
  const auto ipi = [](const TImposto &i) { return i.IPI.CST(); };
  const auto pis = [](const TImposto &i) { return i.Pis.CST + u'/' + QString::number(i.Pis.vPIS); };
  const auto cofins = [](const TImposto &i) {
    return i.Cofins.CST + u'/' + QString::number(i.Cofins.vCOFINS);
  };
  const auto quantidade = [](const TImposto &i) {
    return QStringList{i.Pis.CST, QString::number(i.Pis.qBCProd), QString::number(i.Pis.vAliqProd),
                       QString::number(i.Pis.vPIS), i.Cofins.CST, QString::number(i.Cofins.qBCProd),
                       QString::number(i.Cofins.vAliqProd), QString::number(i.Cofins.vCOFINS)}
        .join(u'/');
  };
  const auto iss = [](const TImposto &i) {
    return QString::number(i.ISSQN.cMunFG) + u'/' + i.ISSQN.cListServ + u'/' +
           QString::number(i.ISSQN.vISSRet);
  };
  // The approximate total of taxes, the destination's share and the import tax's base are read,
  // as the writer writes them back.
  const auto naoLidos = [](const TImposto &i) {
    return QString::number(i.vTotTrib) + u'/' + QString::number(i.ICMSUFDest.vICMSUFDest) + u'/' +
           QString::number(i.II.vBC);
  };
  const auto zeros = [](const TImposto &i) {
    return QString::number(i.II.vII + i.PisST.vPIS + i.CofinsST.vCOFINS + i.ISSQN.vBC) + u'/' +
           i.ISSQN.cListServ;
  };
  const Caso casos[] = {
      {"<IPI><IPITrib><CST>50</CST></IPITrib></IPI>", ipi, "50"},
      {"<IPI><IPINT><CST>3</CST></IPINT></IPI>", ipi, "03"},
      {"<IPI><IPITrib><CST>530</CST></IPITrib></IPI>", ipi, "530"},  // not taken for CST 53
      {"<IPI><IPINT><CST> </CST></IPINT></IPI>", ipi, ""},
      {"<PIS><PISAliq><CST>1</CST><vPIS>1.65</vPIS></PISAliq></PIS>", pis, "1/1.65"},
      {"<PIS><PISQtde><CST>03</CST><vPIS>5.00</vPIS></PISQtde></PIS>", pis, "03/5"},
      {"<PIS><PISNT><CST>07</CST></PISNT></PIS>", pis, "07/0"},
      {"<COFINS><COFINSQtde><CST>03</CST><vCOFINS>5.00</vCOFINS></COFINSQtde></COFINS>", cofins, "03/5"},
      // 1,250.5 litres at 0.1196 and 0.5500 a litre: 149.56 and 687.78.
      {"<PIS><PISQtde><CST>03</CST><qBCProd>1250.5000</qBCProd><vAliqProd>0.1196</vAliqProd><vPIS>149.56</vPIS>"
       "</PISQtde></PIS><COFINS><COFINSQtde><CST>03</CST><qBCProd>1250.5000</qBCProd><vAliqProd>0.5500</vAliqProd>"
       "<vCOFINS>687.78</vCOFINS></COFINSQtde></COFINS>",
       quantidade, "03/1250.5/0.1196/149.56/03/1250.5/0.55/687.78"},
      {"<COFINS><COFINSOutr><CST>99</CST><vCOFINS>2.5</vCOFINS></COFINSOutr></COFINS>", cofins, "99/2.5"},
      {"<ISSQN><cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><vISSRet>1.5</vISSRet></ISSQN>",
       iss, "3550308/14.01/1.5"},
      {"<ISSQN><cMunFG>35A0308</cMunFG></ISSQN>", iss, "0//0"},
      {"<vTotTrib>9.99</vTotTrib><II><vBC>100</vBC></II><ICMSUFDest><vICMSUFDest>14.00"
       "</vICMSUFDest></ICMSUFDest>",
       naoLidos, "9.99/14/100"},
      {"", zeros, "0/"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.imposto);
    const auto item = LeItem(QString(), QStringLiteral("<imposto>") + QString::fromLatin1(c.imposto) +
                                            QStringLiteral("</imposto>"));
    ASSERT_EQ(item->erro, QString());
    EXPECT_EQ(c.campo(item->produto().Imposto), QString::fromLatin1(c.esperado));
  }
}

TEST(LeitorItensNFe400, GruposDaReforma) {
  // vProd is 80.00 in every case: the exempt value when the base is (nearly) zero.
  struct Caso {
    const char *imposto;
    double vIsento;
    const char *cstis;
    const char *uTrib;
  };
  const Caso casos[] = {
      {"<IBSCBS><CST>000</CST><gIBSCBS><vBC>100.00</vBC></gIBSCBS></IBSCBS>", 0, "", ""},
      {"<IBSCBS><CST>000</CST><gIBSCBS><vBC>0.0005</vBC></gIBSCBS></IBSCBS>", 80, "", ""},
      {"<IBSCBS><CST>000</CST><gIBSCBS><vBC>-0.001</vBC></gIBSCBS></IBSCBS>", 80, "", ""},
      {"<IBSCBS><CST>000</CST><gIBSCBS><vBC>0.002</vBC></gIBSCBS></IBSCBS>", 0, "", ""},
      {"<IBSCBS><CST>000</CST></IBSCBS>", 80, "", ""},
      {"<IBSCBS><CST> </CST></IBSCBS>", 0, "", ""},
      // IS without a class is read only by the second pass, which needs a CST and skips the unit.
      {"<IS><CSTIS>000</CSTIS><cClassTribIS></cClassTribIS><vIS>5</vIS><uTrib>UN</uTrib></IS>", 0, "", ""},
      {"<IS><CSTIS>000</CSTIS><cClassTribIS></cClassTribIS><vIS>5</vIS><uTrib>UN</uTrib></IS>"
       "<IBSCBS><CST>000</CST><gIBSCBS><vBC>1</vBC></gIBSCBS></IBSCBS>",
       0, "000", ""},
      {"<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><uTrib>UN</uTrib></IS>", 0, "000", "UN"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.imposto);
    const auto item = LeItem(QString(), QStringLiteral("<imposto>") + QString::fromLatin1(c.imposto) +
                                            QStringLiteral("</imposto>"));
    ASSERT_EQ(item->erro, QString());
    const TImposto &i = item->produto().Imposto;
    EXPECT_EQ(i.TribNFe.vIsento, c.vIsento);
    EXPECT_EQ(i.ISel.CSTIS, QLatin1String(c.cstis));
    EXPECT_EQ(i.ISel.uTrib, QLatin1String(c.uTrib));
  }

  // The rate by value, which the writer writes back.
  const auto espec = LeItem(QString(), QStringLiteral(
      "<imposto><IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>10.00</vBCIS><pIS>1.0000</pIS>"
      "<pISEspec>2.5000</pISEspec><vIS>0.35</vIS></IS></imposto>"));
  ASSERT_EQ(espec->erro, QString());
  EXPECT_EQ(espec->produto().Imposto.ISel.pISEspec, 2.5);

  // The same vIBS lands in both places; the CBS reduction and deferral in the CBS-named ones.
  const auto item = LeItem(QString(), QStringLiteral(
      "<imposto><IBSCBS><CST>000</CST><gIBSCBS><vBC>10</vBC><vIBS>12.34</vIBS><gCBS><gRed>"
      "<pRedAliq>40</pRedAliq></gRed><gDif><vDif>0.5</vDif></gDif></gCBS></gIBSCBS></IBSCBS>"
      "</imposto>"));
  const TImposto &i = item->produto().Imposto;
  EXPECT_EQ(i.IBSCBS.vIBS, 12.34);
  EXPECT_EQ(i.TribNFe.vIBS, 12.34);
  EXPECT_EQ(i.TribNFe.GIBSCBS.CBS.Red.PRedAliqCBS, 40);
  EXPECT_EQ(i.TribNFe.GIBSCBS.CBS.Dif.VDifCBS, 0.5);
  EXPECT_EQ(i.TribNFe.GIBSCBS.CBS.Red.pRedAliqUF + i.TribNFe.GIBSCBS.CBS.Dif.VDifIBSUF, 0);
  EXPECT_EQ(i.IBSCBS.CBS.Red.PRedAliqCBS, 0);  // the other TIBSCBS is not written
}
