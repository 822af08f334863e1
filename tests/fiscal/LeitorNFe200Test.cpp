// The layout 2.00 reader (1.10 as well), reached through XMLToNota: a processed vehicle sale read
// whole (golden dump), character-data sections, the bare NFe, and where 2.00 differs from 3.10:
// its code tables, the recipient's address, the order of the ICMS groups, the single observation
// groups and the carrier without a document.
#include <functional>
#include <gtest/gtest.h>

#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/LeitorAberto.h"
#include "tests/fiscal/PacoteEsquemas.h"

using namespace uNotaFiscalEletronicaObj;
using runtime::EncodeDate;
using runtime::EncodeDateTime;

namespace {

constexpr auto Le = leitor::LeTexto;

const QString kErro = QStringLiteral("Erro ao montar Nota");
const QString kChave = QStringLiteral("35120512345678000195550010000010011123456780");

QString Fixture() {
  const QString texto = despejo::LeFixture(QStringLiteral("fixtures/nfe200/venda-veiculo-proc.xml"));
  EXPECT_FALSE(texto.isEmpty());
  return texto;
}

QString Nfe(const QString &Conteudo, const char *Versao = "2.00") {
  return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\" "
                        "Id=\"NFe%2\">")
             .arg(QLatin1String(Versao), kChave) +
         Conteudo + QStringLiteral("</infNFe></NFe>");
}


}  // namespace

TEST(LeitorNFe200, DocumentoDeTesteValidaNoEsquema) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("procNFe_v2.00.xsd"));
  EXPECT_EQ(esquemas::Valida(fiscal::xml::LoadXMLText(Fixture()), pasta + QStringLiteral("/procNFe_v2.00.xsd")),
            QStringList());
}

TEST(LeitorNFe200, DocumentoLidoPorInteiro) {
  TNotaFiscalEletronica nota;
  ASSERT_EQ(Le(Fixture(), nota), QString());
  const QString diferencas = despejo::ConfereGolden(despejo::DespejaNota(nota),
                                                    QStringLiteral("fixtures/nfe200/venda-veiculo-proc.txt"));
  EXPECT_TRUE(diferencas.isEmpty()) << diferencas.toStdString();
  EXPECT_EQ(nota.Versao, tv200);
  EXPECT_EQ(nota.ChaveDeAcesso(), kChave);
  EXPECT_EQ(nota.Protocolo.DtHrAutorizacao, EncodeDateTime(2012, 6, 1, 9, 10, 11));
  // The section's "<" and ">" are text, its marks gone.
  EXPECT_TRUE(nota.Produtos[0]->infAdProd().startsWith(u"Chassi <9BWZZZ377VT004251> cor prata"));
  EXPECT_EQ(nota.RegDpec, u"135120000000001");

  // In a B2B envelope and indented: the same model.
  QString b2b = Fixture();
  b2b.replace(QStringLiteral("<nfeProc "), QStringLiteral("<NFEPROCB2B>\r\n  <nfeProc "));
  b2b.replace(QStringLiteral("</nfeProc>"), QStringLiteral("</nfeProc></NFEPROCB2B>"));
  b2b.replace(QStringLiteral("<emit>"), QStringLiteral("\r\n   <emit>"));
  TNotaFiscalEletronica envelope;
  ASSERT_EQ(Le(b2b, envelope), QString());
  EXPECT_EQ(despejo::DespejaNota(envelope), despejo::DespejaNota(nota));

  // The bare NFe: no protocol read at all.
  const QString texto = Fixture();
  const qsizetype inicio = texto.indexOf(QStringLiteral("<NFe "));
  TNotaFiscalEletronica nua;
  ASSERT_EQ(Le(texto.mid(inicio, texto.indexOf(QStringLiteral("</NFe>")) + 6 - inicio), nua), QString());
  EXPECT_EQ(nua.Protocolo.nProt, u"");
  EXPECT_EQ(nua.Protocolo.DtHrAutorizacao, 0);
  EXPECT_EQ(nua.ChaveDeAcesso(), kChave);

  // An nfeProc without its protocol: no number and no authorisation time, not the moment of
  // reading.
  QString semProtTexto = Fixture();
  const qsizetype prot = semProtTexto.indexOf(QStringLiteral("<protNFe "));
  semProtTexto.remove(prot, semProtTexto.indexOf(QStringLiteral("</protNFe>")) + 10 - prot);
  ASSERT_FALSE(semProtTexto.contains(QStringLiteral("protNFe")));
  TNotaFiscalEletronica semProt;
  ASSERT_EQ(Le(semProtTexto, semProt), QString());
  EXPECT_EQ(semProt.Protocolo.nProt, u"");
  EXPECT_EQ(semProt.Protocolo.DtHrAutorizacao, 0);
  EXPECT_EQ(semProt.ChaveDeAcesso(), kChave);
}

TEST(LeitorNFe200, SecoesDeTextoEFalhas) {
  // Two equal sections go in one pass; a small-letter start mark is no section.
  TNotaFiscalEletronica nota;
  ASSERT_EQ(Le(Nfe("<emit><xNome><![CDATA[A<B]]></xNome><xFant><![CDATA[A<B]]></xFant></emit>"
                   ),
               nota),
            QString());
  EXPECT_EQ(nota.Emitente.xNome(), u"A<B");
  EXPECT_EQ(nota.Emitente.xFant(), u"A<B");

  // Distinct sections each in place, marks in any case inside one dropped, and a section equal
  // to an earlier one but for its letters' case takes the earlier one's text.
  TNotaFiscalEletronica varias;
  ASSERT_EQ(Le(Nfe("<emit><xNome><![CDATA[Loja <1>]]></xNome><xFant><![CDATA[x<![cdata[y]]></xFant>"
                   "<IE><![CDATA[Isento]]></IE><IM><![CDATA[ISENTO]]></IM></emit>"),
               varias),
            QString());
  EXPECT_EQ(varias.Emitente.xNome(), u"Loja <1>");
  EXPECT_EQ(varias.Emitente.xFant(), u"xy");
  EXPECT_EQ(varias.Emitente.IE, u"Isento");
  EXPECT_EQ(varias.Emitente.IM, u"Isento");

  // A copy of a section whose start mark is in small letters is an occurrence of that section
  // all the same, before it or after it: every copy becomes its text.
  TNotaFiscalEletronica copias;
  ASSERT_EQ(Le(Nfe("<emit><xNome><![cdata[A<B]]></xNome><xFant><![CDATA[A<B]]></xFant>"
                   "<IE><![CData[a<b]]></IE></emit>"),
               copias),
            QString());
  EXPECT_EQ(copias.Emitente.xNome(), u"A<B");
  EXPECT_EQ(copias.Emitente.xFant(), u"A<B");
  EXPECT_EQ(copias.Emitente.IE, u"A<B");

  // A section's "&" is text like its "<": a lone one, one that looks like an entity (the
  // section holds those characters, not the sign they would stand for), beside the others.
  // Outside a section an entity is still one (the fixture's "Transportes &amp; Cia").
  struct Caso {
    const char *secao, *texto;
  };
  for (const Caso &c : {Caso{"A & B", "A & B"}, Caso{"A &amp; B", "A &amp; B"}, Caso{"P&D <1> &lt;", "P&D <1> &lt;"},
                        Caso{"&", "&"}}) {
    SCOPED_TRACE(c.secao);
    TNotaFiscalEletronica comE;
    // The receiver's name is one the model keeps "&" in.
    ASSERT_EQ(Le(Nfe(QStringLiteral("<dest><xNome><![CDATA[%1]]></xNome></dest>").arg(QString::fromUtf8(c.secao))),
                 comE),
              QString());
    EXPECT_EQ(comE.Destinatario.xNome(), QString::fromUtf8(c.texto));
  }

  // A lone "&" outside a section, text that is no XML, a small-letter section holding "<".
  for (const QString &texto : {Nfe("<emit><xNome>A & B</xNome></emit>"), QStringLiteral("nada"),
                               Nfe("<emit><xNome><![cdata[A<B]]></xNome></emit>")}) {
    SCOPED_TRACE(texto.toStdString());
    TNotaFiscalEletronica ruim;
    EXPECT_EQ(Le(texto, ruim), kErro);
    EXPECT_EQ(ruim.Versao, tv200);
    EXPECT_EQ(ruim.Emitente.xNome(), u"");
  }
}

// 2.00 gives the exit as a date and a time apart; the model holds them as one moment. A time that
// does not read leaves the date alone, and a time without its date gives nothing.
TEST(LeitorNFe200, SaidaComSuaHora) {
  struct Caso {
    const char *ide;
    TDateTime esperado;
  };
  const Caso casos[] = {
      {"<dSaiEnt>2012-05-31</dSaiEnt><hSaiEnt>14:30:15</hSaiEnt>", EncodeDateTime(2012, 5, 31, 14, 30, 15)},
      {"<dSaiEnt>2012-05-31</dSaiEnt><hSaiEnt>00:00:00</hSaiEnt>", EncodeDate(2012, 5, 31)},
      {"<dSaiEnt>2012-05-31</dSaiEnt>", EncodeDate(2012, 5, 31)},
      {"<dSaiEnt>2012-05-31</dSaiEnt><hSaiEnt>25:00:00</hSaiEnt>", EncodeDate(2012, 5, 31)},
      {"<dSaiEnt>2012-05-31</dSaiEnt><hSaiEnt>14h30</hSaiEnt>", EncodeDate(2012, 5, 31)},
      {"<hSaiEnt>14:30:15</hSaiEnt>", 0},
      {"<dSaiEnt>31/05/2012</dSaiEnt><hSaiEnt>14:30:15</hSaiEnt>", 0},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.ide);
    TNotaFiscalEletronica nota;
    ASSERT_EQ(Le(Nfe(QStringLiteral("<ide>") + QLatin1String(c.ide) + QStringLiteral("</ide>")), nota), QString());
    EXPECT_EQ(nota.Identificacao.dhSaiEnt, c.esperado);
  }
}

TEST(LeitorNFe200, DiferencasDoLayout) {
  TNotaFiscalEletronica nota;
  ASSERT_EQ(Le(Nfe("<ide><mod>65</mod><finNFe>4</finNFe><tpEmis>9</tpEmis><dEmi>2012-05-31</dEmi>"
                   "<dhCont>2012-05-31T10:00:00</dhCont></ide>"
                   "<dest><CNPJ></CNPJ><enderDest><cMun>3550308</cMun></enderDest><email>a@b</email></dest>"
                   "<det nItem=\"1\"><prod><cProd>P</cProd><CEST>0101500</CEST></prod><imposto><ICMS>"
                   "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC></ICMS00>"
                   "<ICMS40><orig>1</orig><CST>40</CST></ICMS40></ICMS><ISSQN><vISSRet>1.50</vISSRet>"
                   "</ISSQN></imposto></det>"
                   "<det nItem=\"2\"><prod><cProd>Q</cProd></prod><imposto><ICMS><ICMS20><CST>20</CST>"
                   "<vICMSDeson>150.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS20></ICMS></imposto></det>"
                   "<transp><modFrete>4</modFrete><transporta><xNome>T</xNome></transporta></transp>"
                   "<infAdic><obsCont xCampo=\"OBSZYN\"><xTexto>PDESC;TDESC=N</xTexto></obsCont>"
                   "<obsCont xCampo=\"X\"><xTexto>IMPCRT=S</xTexto></obsCont></infAdic>"),
               nota),
            QString());
  const TIde &i = nota.Identificacao;
  EXPECT_EQ(i.finNFe, fnAjuste);
  EXPECT_EQ(i.tpEmis, feNormal);
  EXPECT_EQ(i.dhEmi, EncodeDate(2012, 5, 31));
  EXPECT_EQ(i.dhCont, EncodeDateTime(2012, 5, 31, 10, 0, 0));
  // No consumer-invoice rule: the address whatever the model; an empty CNPJ is a person.
  EXPECT_EQ(nota.Destinatario.TipoPessoa, tpPessoaFisica);
  EXPECT_EQ(nota.Destinatario.CNPJCPF(), u"00000000000");
  EXPECT_EQ(nota.Destinatario.enderDest.cMun, 3550308);
  EXPECT_EQ(nota.Destinatario.Email(), u"a@b");
  ASSERT_EQ(nota.Produtos.size(), 2u);
  const TProduto &p = *nota.Produtos[0];
  EXPECT_EQ(p.CEST, u"");
  EXPECT_EQ(p.Imposto.ISSQN.vISSRet, 0);
  // ICMS40 is tested first: ICMS00's code and origin win, its values stay.
  EXPECT_EQ(p.Imposto.ICMS.CST(), u"00");
  EXPECT_EQ(p.Imposto.ICMS.orig, u"0");
  EXPECT_EQ(p.Imposto.ICMS.vBC, 100);
  EXPECT_EQ(nota.Produtos[1]->Imposto.ICMS.vICMSDeson, 0);  // no relief in 2.00
  EXPECT_EQ(nota.Produtos[1]->Imposto.ICMS.motDesICMS, u"");
  // A carrier with neither document is a person, its document untouched.
  EXPECT_EQ(nota.Frete.modFrete, pcProprioDestinataio);
  EXPECT_EQ(nota.Frete.TipoPessoa, tpPessoaFisica);
  EXPECT_EQ(nota.Frete.CNPFCPF(), u"");
  // One obsCont only: the second is never seen; a key alone is false.
  EXPECT_FALSE(nota.ImpPerDesc);
  EXPECT_FALSE(nota.ImpTotDesc);
  EXPECT_EQ(nota.ImpCRT, u"N");
  ASSERT_EQ(nota.ObsCont.size(), 2u);
  EXPECT_EQ(nota.ObsCont[0]->xCampo, u"PDESC");
  EXPECT_EQ(nota.ObsCont[0]->xTexto, u"");

  // No infAdic: every option reset, totals discount printed.
  TNotaFiscalEletronica semAdic;
  semAdic.RegDpec = QStringLiteral("velho");
  ASSERT_EQ(Le(Nfe("<ide><cUF>35</cUF></ide>", "1.10"), semAdic), QString());
  EXPECT_EQ(semAdic.Versao, tv110);
  EXPECT_TRUE(semAdic.ImpTotDesc);
  EXPECT_EQ(semAdic.RegDpec, u"");
  EXPECT_TRUE(semAdic.ObsCont.empty());
}

TEST(LeitorNFe200, GruposDeICMSDoLeiaute) {
  struct Caso {
    const char *icms;
    std::function<void(const TIcms &)> confere;
  };
  const Caso casos[] = {
      // 2.00 keeps the relieved amount of ICMS40 in its vICMS, where the writer puts the relief.
      {"<ICMS40><orig>0</orig><CST>40</CST><vICMS>612.00</vICMS><motDesICMS>9</motDesICMS></ICMS40>",
       [](const TIcms &m) {
         EXPECT_EQ(m.CST(), u"40");
         EXPECT_EQ(m.vICMSDeson, 612);
         EXPECT_EQ(m.motDesICMS, u"9");
         EXPECT_EQ(m.vICMS, 0);
       }},
      // A relief of zero keeps its reason, marked as read so that the writer gives both back; a
      // reason without the amount is no relief.
      {"<ICMS40><orig>0</orig><CST>41</CST><vICMS>0.00</vICMS><motDesICMS>9</motDesICMS></ICMS40>",
       [](const TIcms &m) {
         EXPECT_EQ(m.vICMSDeson, 0);
         EXPECT_EQ(m.motDesICMS, u"9");
         EXPECT_TRUE(m.DesoneracaoZeroLida);
       }},
      {"<ICMS40><orig>0</orig><CST>41</CST><motDesICMS>9</motDesICMS></ICMS40>",
       [](const TIcms &m) {
         EXPECT_EQ(m.motDesICMS, u"");
         EXPECT_FALSE(m.DesoneracaoZeroLida);
       }},
      // The passed-on ST of CST 41 and the shared ICMS have their codes and values.
      {"<ICMSST><orig>2</orig><CST>41</CST><vBCSTRet>2300.00</vBCSTRet><vICMSSTRet>276.00</vICMSSTRet>"
       "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>",
       [](const TIcms &m) {
         EXPECT_EQ(m.CST(), u"41");
         EXPECT_EQ(m.orig, u"2");
         EXPECT_EQ(m.vBCSTRet, 2300);
         EXPECT_EQ(m.vICMSSTRet, 276);
       }},
      {"<ICMSPart><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>12.00</pICMS>"
       "<vICMS>12.00</vICMS><modBCST>5</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST>"
       "<vICMSST>0.00</vICMSST><pBCOp>100.00</pBCOp><UFST>SP</UFST></ICMSPart>",
       [](const TIcms &m) {
         EXPECT_EQ(m.CST(), u"90");
         EXPECT_EQ(m.modBC, miMargemValorAgregado);
         EXPECT_EQ(m.modBCST, msPauta);
         EXPECT_EQ(m.vICMS, 12);
         EXPECT_EQ(m.pBCOp, 100);
         EXPECT_EQ(m.UFST, u"SP");
       }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.icms);
    TNotaFiscalEletronica nota;
    ASSERT_EQ(Le(Nfe(QStringLiteral("<det nItem=\"1\"><prod><cProd>P</cProd></prod><imposto><ICMS>%1"
                                    "</ICMS></imposto></det>")
                         .arg(QLatin1String(c.icms))),
                 nota),
              QString());
    ASSERT_EQ(nota.Produtos.size(), 1u);
    c.confere(nota.Produtos[0]->Imposto.ICMS);
  }
}

TEST(LeitorNFe200, OQueOEscritorDevolve) {
  // Read because the 2.00 writer writes it back from the model: the II and the IPI's header of an
  // import, the situation of a service (its group is refused without one) and the export place.
  TNotaFiscalEletronica nota;
  ASSERT_EQ(Le(Nfe("<det nItem=\"1\"><prod><cProd>P</cProd></prod><imposto><ICMS><ICMS00><CST>00</CST>"
                   "</ICMS00></ICMS><IPI><clEnq>00001</clEnq><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"
                   "<II><vBC>300.00</vBC><vDespAdu>10.00</vDespAdu><vII>60.00</vII><vIOF>1.00</vIOF></II>"
                   "</imposto></det>"
                   "<det nItem=\"2\"><prod><cProd>S</cProd></prod><imposto><ISSQN><vBC>0.00</vBC><vAliq>0.00"
                   "</vAliq><vISSQN>0.00</vISSQN><cMunFG>3509502</cMunFG><cListServ>1401</cListServ><cSitTrib>I"
                   "</cSitTrib></ISSQN></imposto></det>"
                   "<exporta><UFEmbarq>RS</UFEmbarq><xLocEmbarq>URUGUAIANA</xLocEmbarq></exporta>"),
               nota),
            QString());
  ASSERT_EQ(nota.Produtos.size(), 2u);
  const TImposto &a = nota.Produtos[0]->Imposto;
  EXPECT_EQ(a.IPI.CST(), u"53");
  EXPECT_EQ(a.IPI.clEnq, u"00001");
  EXPECT_EQ(a.IPI.cEnq, u"999");
  EXPECT_EQ(a.II.vBC, 300);
  EXPECT_EQ(a.II.vDespAdu, 10);
  EXPECT_EQ(a.II.vII, 60);
  EXPECT_EQ(a.II.vIOF, 1);
  EXPECT_EQ(nota.Produtos[1]->Imposto.ISSQN.cSitTrib, u"I");
  EXPECT_EQ(nota.Exporta.UFEmbarq, u"RS");
  EXPECT_EQ(nota.Exporta.xLocEmbarq, u"URUGUAIANA");

  // Written again, the exempt service keeps its situation and the document validates.
  nota.Identificacao.tpAmb = taProducao;
  nota.Emitente.CRT = QStringLiteral("3");
  uNFeSerializer::TNFeSerializer s;
  QString xml, erro;
  s.NotaToXML(nota, xml, erro);
  EXPECT_TRUE(xml.contains(QStringLiteral("<cSitTrib>I</cSitTrib>"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<UFEmbarq>RS</UFEmbarq>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<vII>60.00</vII>")));
}

TEST(LeitorNFe200, IdaEVoltaPeloEscritor) {
  // What the 2.00 writer writes, this reader reads back as it was, but for the protocol (not
  // in the NFe) and the recipient's e-mail (the writer leaves it out). In production, so that the recipient's name is not replaced by the
  // homologation text.
  TNotaFiscalEletronica lida;
  ASSERT_EQ(Le(Fixture(), lida), QString());
  lida.Identificacao.tpAmb = taProducao;
  uNFeSerializer::TNFeSerializer s;
  s.Relogio = [] { return EncodeDateTime(2012, 5, 31, 11, 0, 0); };
  QString xml, erro;
  ASSERT_TRUE(s.NotaToXML(lida, xml, erro)) << erro.toStdString();
  // Signed, it is a valid 2.00 NFe.
  EXPECT_EQ(escrita400::AssinaEValida(xml, nullptr, QStringLiteral("nfe_v2.00.xsd")), QString());
  TNotaFiscalEletronica relida;
  ASSERT_EQ(Le(xml, relida), QString());
  relida.Protocolo = lida.Protocolo;
  relida.Destinatario.SetEmail(lida.Destinatario.Email());
  const QStringList diferentes =
      leitor::LinhasDiferentes(despejo::DespejaNota(lida), despejo::DespejaNota(relida));
  EXPECT_TRUE(diferentes.isEmpty()) << diferentes.join(u'\n').toStdString();
}

// A document read with an exit time of midnight keeps it on the way back: the moment dhSaiEnt
// alone cannot tell midnight from no time, so the reader marks a time read. An invoice built
// here with only a date of exit still writes no time.
TEST(LeitorNFe200, HoraDeSaidaMeiaNoiteVoltaComoLida) {
  QString texto = Fixture();
  texto.replace(QStringLiteral("<hSaiEnt>08:00:00</hSaiEnt>"), QStringLiteral("<hSaiEnt>00:00:00</hSaiEnt>"));
  ASSERT_TRUE(texto.contains(QStringLiteral("<hSaiEnt>00:00:00</hSaiEnt>")));
  const struct {
    const char *caso;
    QString entrada;
    const char *esperado;
  } casos[] = {
      {"meia-noite lida", texto, "<dSaiEnt>2012-06-01</dSaiEnt><hSaiEnt>00:00:00</hSaiEnt>"},
      {"sem hora", QString(texto).remove(QStringLiteral("<hSaiEnt>00:00:00</hSaiEnt>")),
       "<dSaiEnt>2012-06-01</dSaiEnt><tpNF>"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    TNotaFiscalEletronica lida;
    ASSERT_EQ(Le(c.entrada, lida), QString());
    lida.Identificacao.tpAmb = taProducao;
    uNFeSerializer::TNFeSerializer s;
    s.Relogio = [] { return EncodeDateTime(2012, 5, 31, 11, 0, 0); };
    QString xml, erro;
    ASSERT_TRUE(s.NotaToXML(lida, xml, erro)) << erro.toStdString();
    EXPECT_TRUE(xml.contains(QLatin1String(c.esperado))) << xml.left(1500).toStdString();
    EXPECT_EQ(escrita400::AssinaEValida(xml, nullptr, QStringLiteral("nfe_v2.00.xsd")), QString());
  }
  // Built here: the same moment, no time read.
  TNotaFiscalEletronica construida;
  ASSERT_EQ(Le(texto, construida), QString());
  construida.Identificacao.tpAmb = taProducao;
  construida.Identificacao.HoraSaidaLida = false;
  uNFeSerializer::TNFeSerializer s;
  s.Relogio = [] { return EncodeDateTime(2012, 5, 31, 11, 0, 0); };
  QString xml, erro;
  ASSERT_TRUE(s.NotaToXML(construida, xml, erro)) << erro.toStdString();
  EXPECT_FALSE(xml.contains(QStringLiteral("<hSaiEnt>")));
}
