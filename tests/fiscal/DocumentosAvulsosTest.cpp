// Documents written by hand from the published layouts 4.00, 3.10 and 2.00, unlike the system's
// own fixtures (several items, ICMS of the normal and of the simple national regime, transport
// with volumes and seals, instalments, references of both kinds, a bare NFe, repeated groups that
// real invoices carry: authorised readers, processes, NVE codes, additions, card payments, a
// consumer invoice's change and its QR code in CDATA, one without recipient, an export through a sales platform, the
// optional groups the chain does not carry, a prefixed namespace), and
// the vehicle sale that the 4.00 reader tests read: each validates against its package, is read
// with its key, number and total, and round-trips through the same path as `nfe roundtrip` to a
// document that validates, with nothing lost or changed beyond what the chain does on purpose.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/IdaEVolta.h"
#include "tests/fiscal/PacoteEsquemas.h"

using namespace uNotaFiscalEletronicaObj;

namespace {

// Every element of the NF-e namespace under a prefix, as some issuers write them; the signature
// keeps its own default namespace.
QString Prefixado(const QString &xml) {
  static const QRegularExpression tag(QStringLiteral("<(/?)(?=[A-Za-z])"));
  const auto prefixa = [](QString t) { return t.replace(tag, QStringLiteral("<\\1nfe:")); };
  const qsizetype ini = xml.indexOf(QStringLiteral("<Signature")),
                  fim = xml.indexOf(QStringLiteral("</Signature>")) + 12;
  QString prefixado = prefixa(xml.left(ini)) + xml.mid(ini, fim - ini) + prefixa(xml.mid(fim));
  return prefixado.replace(QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
                           QStringLiteral("xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\""));
}

// Optional groups each where the schema puts it: the tax office's issue, pickup and delivery
// places, a second volume, trailers, a payment's date and payer, a fiscal observation, sugar
// cane, the NFF request and farm inputs.
QString ComGruposOpcionais(const QString &xml) {
  const std::pair<const char *, const char *> insercoes[] = {
      {"</emit>", "<avulsa><CNPJ>46377222000129</CNPJ><xOrgao>SECRETARIA DA FAZENDA</xOrgao><matr>123456</matr>"
                  "<xAgente>JOSE AGENTE</xAgente><fone>1133334444</fone><UF>SP</UF><nDAR>DAR-1</nDAR>"
                  "<dEmi>2025-03-12</dEmi><vDAR>10.00</vDAR><repEmi>PF CAMPINAS</repEmi><dPag>2025-03-12</dPag></avulsa>"},
      {"</dest>", "<retirada><CNPJ>11222333000262</CNPJ><xNome>DEPOSITO CAMPINEIRA</xNome><xLgr>RUA DO DEPOSITO</xLgr>"
                  "<nro>10</nro><xBairro>DISTRITO INDUSTRIAL</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF>"
                  "<CEP>13069000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>1932410000</fone>"
                  "<email>deposito@example.com</email><IE>244123456120</IE></retirada><entrega><CNPJ>17155730000245</CNPJ><xNome>OFICINA SUL FILIAL</xNome>"
                  "<xLgr>RUA DA FILIAL</xLgr><nro>22</nro><xCpl>FUNDOS</xCpl><xBairro>SAVASSI</xBairro><cMun>3106200</cMun>"
                  "<xMun>BELO HORIZONTE</xMun><UF>MG</UF><CEP>30140000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
                  "<fone>3132220000</fone><email>filial@example.com</email><IE>0623079040162</IE></entrega>"},
      {"</transporta>", "<veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>12345678</RNTC></veicTransp>"
                        "<reboque><placa>XYZ9K87</placa><UF>SP</UF></reboque><reboque><placa>QWE4R56</placa><UF>SP</UF></reboque>"},
      {"</vol>", "<vol><qVol>1</qVol><esp>PALETE</esp><pesoL>100.000</pesoL><pesoB>110.000</pesoB></vol>"},
      {"<vPag>523.65</vPag>", "<dPag>2025-04-11</dPag><CNPJPag>11222333000181</CNPJPag><UFPag>SP</UFPag>"},
      {"</obsCont>", "<obsFisco xCampo=\"REGIME\"><xTexto>LUCRO REAL</xTexto></obsFisco>"},
      {"</infAdic>", "<cana><safra>2024/2025</safra><ref>03/2025</ref><forDia dia=\"1\"><qtde>10.0000000000</qtde></forDia>"
                     "<forDia dia=\"2\"><qtde>12.5000000000</qtde></forDia><qTotMes>22.5000000000</qTotMes>"
                     "<qTotAnt>0.0000000000</qTotAnt><qTotGer>22.5000000000</qTotGer><deduc><xDed>FUNRURAL</xDed>"
                     "<vDed>1.00</vDed></deduc><vFor>100.00</vFor><vTotDed>1.00</vTotDed><vLiqFor>99.00</vLiqFor></cana>"},
      {"</infRespTec>", "<infSolicNFF><xSolic>SOLICITACAO DE TESTE</xSolic></infSolicNFF><agropecuario><defensivo>"
                        "<nReceituario>REC-1</nReceituario><CPFRespTec>12345678909</CPFRespTec></defensivo><defensivo>"
                        "<nReceituario>REC-2</nReceituario><CPFRespTec>12345678909</CPFRespTec></defensivo></agropecuario>"},
  };
  QString t = xml;
  for (const auto &[depois, grupo] : insercoes) {
    const qsizetype i = t.indexOf(QLatin1String(depois));
    if (i >= 0) t.insert(i + qsizetype(std::strlen(depois)), QString::fromUtf8(grupo));
  }
  return t;
}

// The recipient exempt from the state registration, with a municipal one: the indicator says
// so where no IE stands, and the IM is the recipient's own.
QString IsentoComInscricaoMunicipal(const QString &xml) {
  return QString(xml).replace(QStringLiteral("<indIEDest>1</indIEDest><IE>0623079040081</IE>"),
                              QStringLiteral("<indIEDest>2</indIEDest><IM>7788990</IM>"));
}

// A consumer invoice without recipient, as most are.
QString SemDestinatario(const QString &xml) {
  static const QRegularExpression dest(QStringLiteral("<dest>.*</dest>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  return QString(xml).remove(dest);
}

// The invoice alone, without the authorisation protocol, as an issuer keeps it before sending.
QString SemProtocolo(const QString &xml) {
  const qsizetype ini = xml.indexOf(QStringLiteral("<NFe")), fim = xml.indexOf(QStringLiteral("</NFe>")) + 6;
  QString nfe = xml.mid(ini, fim - ini);
  if (!nfe.startsWith(QStringLiteral("<NFe xmlns=")))
    nfe.insert(4, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + nfe;
}

// The sixth item of the product fixture made a listed fuel (diesel) whose ST, withheld earlier,
// is passed on to the state of destination in ICMSST under the given CST, with the
// destination's base and value; after the group, more of the item's imposto when given.
// Left a lubricant (not a listed fuel) when listado is false.
QString RepasseDeCombustivel(const QString &xml, const char *cst, const char *depoisDoCofins = "",
                             bool listado = true) {
  const qsizetype ini = xml.indexOf(QStringLiteral("<det nItem=\"6\">")),
                  fim = xml.indexOf(QStringLiteral("</det>"), ini);
  QString det = xml.mid(ini, fim - ini);
  if (listado) {
    det.replace(QStringLiteral("<cProdANP>620101001</cProdANP>"), QStringLiteral("<cProdANP>820101004</cProdANP>"));
    det.replace(QStringLiteral("<descANP>OLEO LUBRIFICANTE</descANP>"), QStringLiteral("<descANP>OLEO DIESEL B S10</descANP>"));
  }
  static const QRegularExpression icms60(QStringLiteral("<ICMS60>.*</ICMS60>"),
                                         QRegularExpression::DotMatchesEverythingOption);
  det.replace(icms60, QStringLiteral("<ICMSST><orig>0</orig><CST>%1</CST><vBCSTRet>600.00</vBCSTRet><pST>22.00</pST>"
                                     "<vICMSSubstituto>10.00</vICMSSubstituto><vICMSSTRet>50.00</vICMSSTRet>"
                                     "<vBCSTDest>700.00</vBCSTDest><vICMSSTDest>15.30</vICMSSTDest></ICMSST>")
                          .arg(QLatin1String(cst)));
  det.replace(QStringLiteral("</COFINS>"), QStringLiteral("</COFINS>") + QString::fromLatin1(depoisDoCofins));
  return xml.left(ini) + det + xml.mid(fim);
}

// Passed on under CST 41: the operation itself is not taxed, the ST withheld earlier is.
QString RepasseCST41(const QString &xml) { return RepasseDeCombustivel(xml, "41"); }

// The same ST passed on for the lubricant, which is no listed fuel, under CST 60 and 41: read in
// ICMSST, it goes back there with its values.
QString RepasseDeLubrificante60(const QString &xml) { return RepasseDeCombustivel(xml, "60", "", false); }
QString RepasseDeLubrificante41(const QString &xml) { return RepasseDeCombustivel(xml, "41", "", false); }

// Passed on under CST 60 beside the destination state's share of the same item, each group with
// its own base and value.
QString RepasseComPartilha(const QString &xml) {
  return RepasseDeCombustivel(xml, "60",
                              "<ICMSUFDest><vBCUFDest>600.00</vBCUFDest><vBCFCPUFDest>600.00</vBCFCPUFDest>"
                              "<pFCPUFDest>2.00</pFCPUFDest><pICMSUFDest>18.00</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
                              "<pICMSInterPart>100.00</pICMSInterPart><vFCPUFDest>12.00</vFCPUFDest>"
                              "<vICMSUFDest>36.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>");
}

// A second DI of two additions, the first carrying a drawback act, after the third item's one; a
// second volume with its own seals; the first item's IPI taxed under CST 99, with its amount.
QString ImportacoesVolumesEIPI99(const QString &xml) {
  QString t = xml;
  t.replace(QStringLiteral("<cFabricante>FAB-78</cFabricante></adi></DI>"),
            QStringLiteral("<cFabricante>FAB-78</cFabricante><nDraw>20250000001</nDraw></adi></DI>"
                           "<DI><nDI>2501234568</nDI><dDI>2025-02-21</dDI><xLocDesemb>PARANAGUA</xLocDesemb>"
                           "<UFDesemb>PR</UFDesemb><dDesemb>2025-02-26</dDesemb><tpViaTransp>4</tpViaTransp>"
                           "<tpIntermedio>1</tpIntermedio><cExportador>EXP-DE-02</cExportador><adi><nAdicao>1</nAdicao>"
                           "<nSeqAdic>1</nSeqAdic><cFabricante>FAB-80</cFabricante><vDescDI>15.30</vDescDI></adi>"
                           "<adi><nAdicao>2</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB-81</cFabricante></adi></DI>"));
  t.replace(QStringLiteral("</lacres></vol>"),
            QStringLiteral("</lacres></vol><vol><qVol>1</qVol><esp>PALETE</esp><nVol>3/3</nVol><pesoB>40.000</pesoB>"
                           "<lacres><nLacre>L-0003</nLacre></lacres><lacres><nLacre>L-0004</nLacre></lacres>"
                           "<lacres><nLacre>L-0005</nLacre></lacres></vol>"));
  t.replace(QStringLiteral("<IPITrib><CST>50</CST><vBC>148.49</vBC>"),
            QStringLiteral("<IPITrib><CST>99</CST><vBC>148.49</vBC>"));
  return t;
}

// Imports on behalf of others: the first declaration by sea with its AFRMM, the second by road on
// behalf of an acquirer known by CNPJ in another state, the third by sea to the order of one known
// by CPF and with no AFRMM at all.
QString ImportacoesPorTerceiros(const QString &xml) {
  QString t = xml;
  t.replace(QStringLiteral("<vAFRMM>12.50</vAFRMM>"), QStringLiteral("<vAFRMM>37.63</vAFRMM>"));
  t.replace(QStringLiteral("<cFabricante>FAB-78</cFabricante></adi></DI>"),
            QStringLiteral("<cFabricante>FAB-78</cFabricante></adi></DI>"
                           "<DI><nDI>2501234570</nDI><dDI>2025-02-22</dDI><xLocDesemb>URUGUAIANA</xLocDesemb>"
                           "<UFDesemb>RS</UFDesemb><dDesemb>2025-02-24</dDesemb><tpViaTransp>7</tpViaTransp>"
                           "<tpIntermedio>2</tpIntermedio><CNPJ>33000167000101</CNPJ><UFTerceiro>MG</UFTerceiro>"
                           "<cExportador>EXP-AR-03</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic>"
                           "<cFabricante>FAB-90</cFabricante></adi></DI>"
                           "<DI><nDI>2501234571</nDI><dDI>2025-02-23</dDI><xLocDesemb>ITAJAI</xLocDesemb>"
                           "<UFDesemb>SC</UFDesemb><dDesemb>2025-02-27</dDesemb><tpViaTransp>1</tpViaTransp>"
                           "<tpIntermedio>3</tpIntermedio><CPF>12345678909</CPF><UFTerceiro>RJ</UFTerceiro>"
                           "<cExportador>EXP-CN-04</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic>"
                           "<cFabricante>FAB-91</cFabricante></adi></DI>"));
  return t;
}

// The text with the blanks between tags taken out and each pair's first text replaced by its
// second; a text not found is a failure of the test that asked for it.
QString Substitui(const QString &xml, std::initializer_list<std::pair<const char *, const char *>> trocas) {
  static const QRegularExpression entreTags(QStringLiteral(">\\s+<"));
  QString t = QString(xml).replace(entreTags, QStringLiteral("><"));
  for (const auto &[de, para] : trocas) {
    const QString antes = QString::fromUtf8(de);
    if (!t.contains(antes)) ADD_FAILURE() << "não achado: " << de;
    t.replace(t.indexOf(antes), antes.size(), QString::fromUtf8(para));
  }
  return t;
}

// The IPI of a beverage taxed by the unit (12.5 units of 0.1192 make the 1.49 of the item), in
// place of the base and the rate: the first taxed item of the layout's document.
QString IPIPorUnidade400(const QString &xml) {
  return Substitui(xml, {{"<IPITrib><CST>50</CST><vBC>45.90</vBC><pIPI>3.2500</pIPI><vIPI>1.49</vIPI></IPITrib>",
                          "<IPITrib><CST>50</CST><qUnid>12.5</qUnid><vUnid>0.1192</vUnid><vIPI>1.49</vIPI></IPITrib>"}});
}
QString IPIPorUnidade200(const QString &xml) {
  return Substitui(xml, {{"<IPITrib><CST>99</CST><vBC>600.00</vBC><pIPI>10.00</pIPI><vIPI>60.00</vIPI></IPITrib>",
                          "<IPITrib><CST>99</CST><qUnid>24.0000</qUnid><vUnid>2.5000</vUnid><vIPI>60.00</vIPI></IPITrib>"}});
}

// What a document of the reform and of the Manaus free zone carries beside the usual: the
// municipality of the IBS/CBS event, the presumed-credit type of the free zone, and an item of
// immune paper with its RECOPI number.
QString ReformaZonaFrancaEPapel400(const QString &xml) {
  return Substitui(xml, {{"<cMunFG>3509502</cMunFG>", "<cMunFG>3509502</cMunFG><cMunFGIBS>3550308</cMunFGIBS>"},
                         {"<indEscala>S</indEscala><CFOP>6102</CFOP>",
                          "<indEscala>S</indEscala><tpCredPresIBSZFM>2</tpCredPresIBSZFM><CFOP>6102</CFOP>"},
                         {"<nItemPed>000010</nItemPed></prod>",
                          "<nItemPed>000010</nItemPed><nRECOPI>20250311222333000181</nRECOPI></prod>"}});
}
// The subgroups of IBS and CBS a 2026 invoice carries beside or in place of the ordinary
// computation: a fuel's single-phase taxation with its four groups at the schema's widest
// decimals, a reversed credit and a presumed credit of the operation (the IBS's by amount, the
// CBS's under suspensive condition) on the first item; a transfer of credit with a presumed
// credit without its IBS and CBS parts on the second; an adjustment of the assessment period and
// a second reversed credit and the free zone's presumed credit (of type 0, no credit) on the
// third; the totals of the single-phase tax and of the credits reversed.
QString SubgruposDaReforma400(const QString &xml) {
  return Substitui(
      xml,
      {{"</COFINSAliq></COFINS></imposto><infAdProd>",
        "</COFINSAliq></COFINS><IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib><gIBSCBSMono><gMonoPadrao>"
        "<qBCMono>12345678901.1234</qBCMono><adRemIBS>123.1234</adRemIBS><adRemCBS>0.91</adRemCBS>"
        "<vIBSMono>1234567890123.45</vIBSMono><vCBSMono>82.07</vCBSMono></gMonoPadrao><gMonoReten>"
        "<qBCMonoReten>40.0000</qBCMonoReten><adRemIBSReten>0.1175</adRemIBSReten><vIBSMonoReten>4.70</vIBSMonoReten>"
        "<adRemCBSReten>0.9025</adRemCBSReten><vCBSMonoReten>36.10</vCBSMonoReten></gMonoReten><gMonoRet>"
        "<qBCMonoRet>15.5000</qBCMonoRet><adRemIBSRet>0.1175</adRemIBSRet><vIBSMonoRet>1.82</vIBSMonoRet>"
        "<adRemCBSRet>0.9025</adRemCBSRet><vCBSMonoRet>13.99</vCBSMonoRet></gMonoRet><gMonoDif><pDifIBS>33.3333</pDifIBS>"
        "<vIBSMonoDif>15.30</vIBSMonoDif><pDifCBS>0.50</pDifCBS><vCBSMonoDif>0.41</vCBSMonoDif></gMonoDif>"
        "<vTotIBSMonoItem>1234567890108.15</vTotIBSMonoItem><vTotCBSMonoItem>81.66</vTotCBSMonoItem></gIBSCBSMono>"
        "<gEstornoCred><vIBSEstCred>15.30</vIBSEstCred><vCBSEstCred>45.90</vCBSEstCred></gEstornoCred>"
        "<gCredPresOper><vBCCredPres>148.49</vBCCredPres><cCredPres>01</cCredPres><gIBSCredPres>"
        "<pCredPres>1.0525</pCredPres><vCredPres>1.56</vCredPres></gIBSCredPres><gCBSCredPres><pCredPres>3.00</pCredPres>"
        "<vCredPresCondSus>4.45</vCredPresCondSus></gCBSCredPres></gCredPresOper></IBSCBS></imposto><infAdProd>"},
       {"<COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto>",
        "<COFINSNT><CST>04</CST></COFINSNT></COFINS><IBSCBS><CST>800</CST><cClassTrib>800001</cClassTrib>"
        "<gTransfCred><vIBS>15.30</vIBS><vCBS>30.60</vCBS></gTransfCred><gCredPresOper><vBCCredPres>0</vBCCredPres>"
        "<cCredPres>09</cCredPres></gCredPresOper></IBSCBS></imposto>"},
       {"</COFINSOutr></COFINS></imposto>",
        "</COFINSOutr></COFINS><IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gAjusteCompet>"
        "<competApur>2026-01</competApur><vIBS>0.01</vIBS><vCBS>45.90</vCBS></gAjusteCompet><gEstornoCred>"
        "<vIBSEstCred>0.00</vIBSEstCred><vCBSEstCred>15.31</vCBSEstCred></gEstornoCred><gCredPresIBSZFM>"
        "<competApur>2026-02</competApur><tpCredPresIBSZFM>0</tpCredPresIBSZFM><vCredPresIBSZFM>0.00</vCredPresIBSZFM>"
        "</gCredPresIBSZFM></IBSCBS></imposto>"},
       {"</ICMSTot></total>",
        "</ICMSTot><IBSCBSTot><vBCIBSCBS>0.00</vBCIBSCBS><gMono><vIBSMono>1234567890123.45</vIBSMono>"
        "<vCBSMono>82.07</vCBSMono><vIBSMonoReten>4.70</vIBSMonoReten><vCBSMonoReten>36.10</vCBSMonoReten>"
        "<vIBSMonoRet>1.82</vIBSMonoRet><vCBSMonoRet>13.99</vCBSMonoRet></gMono><gEstornoCred>"
        "<vIBSEstCred>15.30</vIBSEstCred><vCBSEstCred>61.21</vCBSEstCred></gEstornoCred></IBSCBSTot></total>"}});
}

// The ordinary computation of IBS and CBS as a 2026 invoice most carries it: the tax returned in
// each of the state's, the municipality's and the federal part, with the presumed credit of the
// operation beside it, and the totals with the returned tax and the presumed credits (by amount
// and under suspensive condition) of IBS and CBS.
QString DevolucaoECreditoPresumido400(const QString &xml) {
  return Substitui(
      xml,
      {{"</COFINSAliq></COFINS></imposto><infAdProd>",
        "</COFINSAliq></COFINS><IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>148.49</vBC>"
        "<gIBSUF><pIBSUF>0.1000</pIBSUF><gDevTrib><vDevTrib>0.05</vDevTrib></gDevTrib><vIBSUF>0.15</vIBSUF></gIBSUF>"
        "<gIBSMun><pIBSMun>0.0500</pIBSMun><gDevTrib><vDevTrib>0.02</vDevTrib></gDevTrib><vIBSMun>0.07</vIBSMun>"
        "</gIBSMun><vIBS>0.22</vIBS><gCBS><pCBS>0.9000</pCBS><gDevTrib><vDevTrib>0.45</vDevTrib></gDevTrib>"
        "<vCBS>1.34</vCBS></gCBS></gIBSCBS><gCredPresOper><vBCCredPres>148.49</vBCCredPres><cCredPres>02</cCredPres>"
        "<gIBSCredPres><pCredPres>1.00</pCredPres><vCredPres>1.48</vCredPres></gIBSCredPres><gCBSCredPres>"
        "<pCredPres>2.5000</pCredPres><vCredPres>3.71</vCredPres></gCBSCredPres></gCredPresOper></IBSCBS></imposto>"
        "<infAdProd>"},
       {"</ICMSTot></total>",
        "</ICMSTot><IBSCBSTot><vBCIBSCBS>148.49</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.05</vDevTrib>"
        "<vIBSUF>0.15</vIBSUF></gIBSUF><gIBSMun><vDif>0.00</vDif><vDevTrib>0.02</vDevTrib><vIBSMun>0.07</vIBSMun>"
        "</gIBSMun><vIBS>0.22</vIBS><vCredPres>1.48</vCredPres><vCredPresCondSus>0.01</vCredPresCondSus></gIBS><gCBS>"
        "<vDif>0.00</vDif><vDevTrib>0.45</vDevTrib><vCBS>1.34</vCBS><vCredPres>3.71</vCredPres>"
        "<vCredPresCondSus>45.90</vCredPresCondSus></gCBS></IBSCBSTot></total>"}});
}

// The same paper item in 3.10: the vehicle's invoice names a RECOPI number on its second item
// (the number stands in place of a vehicle, medicine, weapon or fuel).
QString PapelImune310(const QString &xml) {
  return Substitui(xml, {{"<vUnTrib>200.00</vUnTrib><indTot>0</indTot></prod>",
                          "<vUnTrib>200.00</vUnTrib><indTot>0</indTot><nRECOPI>20160312345678000195</nRECOPI></prod>"}});
}

// The groups of 3.10 no other document carries: a producer's invoice referenced by CNPJ, the
// recipient's SUFRAMA, a pickup place, EXTIPI, insurance, other costs and FCI on an item with
// the reduced ST base and the destination state's share, a returned tax, ICMS90 with both
// reductions, the withholdings on social security.
QString GruposRaros310(const QString &xml) {
  return Substitui(
      xml,
      {{"</NFref></ide>",
        "</NFref><NFref><refNFP><cUF>35</cUF><AAMM>1508</AAMM><CNPJ>60746948000112</CNPJ><IE>244123456119</IE>"
        "<mod>04</mod><serie>1</serie><nNF>77</nNF></refNFP></NFref></ide>"},
       {"<IE>0623079040081</IE>", "<IE>0623079040081</IE><ISUF>123456789</ISUF>"},
       {"</dest>",
        "</dest><retirada><CNPJ>11222333000262</CNPJ><xLgr>RUA DO DEPOSITO</xLgr><nro>10</nro><xCpl>BLOCO B</xCpl>"
        "<xBairro>DISTRITO INDUSTRIAL</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF></retirada>"},
       {"<NCM>87088000</NCM>", "<NCM>87088000</NCM><EXTIPI>01</EXTIPI>"},
       {"<vFrete>20.00</vFrete>", "<vFrete>20.00</vFrete><vSeg>15.30</vSeg>"},
       {"<nItemPed>1</nItemPed>", "<nItemPed>1</nItemPed><nFCI>12232531-74B2-4FDD-87A6-CF0AD3E55386</nFCI>"},
       {"<pMVAST>71.78</pMVAST>", "<pMVAST>71.78</pMVAST><pRedBCST>10.00</pRedBCST>"},
       {"</COFINS></imposto><infAdProd>",
        "</COFINS><ICMSUFDest><vBCUFDest>779.60</vBCUFDest><pFCPUFDest>2.00</pFCPUFDest><pICMSUFDest>18.00</pICMSUFDest>"
        "<pICMSInter>12.00</pICMSInter><pICMSInterPart>40.00</pICMSInterPart><vFCPUFDest>15.59</vFCPUFDest>"
        "<vICMSUFDest>18.71</vICMSUFDest><vICMSUFRemet>28.07</vICMSUFRemet></ICMSUFDest></imposto><infAdProd>"},
       {"<vDesc>11.10</vDesc><indTot>", "<vDesc>11.10</vDesc><vOutro>15.30</vOutro><indTot>"},
       {"<vCOFINS>33.88</vCOFINS></COFINSAliq></COFINS></imposto>",
        "<vCOFINS>33.88</vCOFINS></COFINSAliq></COFINS></imposto><impostoDevol><pDevol>33.33</pDevol><IPI>"
        "<vIPIDevol>15.30</vIPIDevol></IPI></impostoDevol>"},
       {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>768.00</vBC><pICMS>12.00</pICMS><vICMS>92.16</vICMS></ICMS00>",
        "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>768.00</vBC><pRedBC>10.00</pRedBC><pICMS>12.00</pICMS>"
        "<vICMS>92.16</vICMS><modBCST>4</modBCST><pMVAST>40.00</pMVAST><pRedBCST>33.33</pRedBCST><vBCST>45.90</vBCST>"
        "<pICMSST>18.00</pICMSST><vICMSST>15.30</vICMSST></ICMS90>"},
       {"<vICMSDeson>0.00</vICMSDeson>",
        "<vICMSDeson>0.00</vICMSDeson><vFCPUFDest>15.59</vFCPUFDest><vICMSUFDest>18.71</vICMSUFDest>"
        "<vICMSUFRemet>28.07</vICMSUFRemet>"},
       {"<vSeg>0.00</vSeg>", "<vSeg>15.30</vSeg>"},
       {"<vOutro>0.00</vOutro><vNF>2389.79</vNF>", "<vOutro>15.30</vOutro><vNF>2420.39</vNF>"},
       {"</ICMSTot>",
        "</ICMSTot><retTrib><vRetPIS>4.59</vRetPIS><vBCRetPrev>45.90</vBCRetPrev><vRetPrev>5.05</vRetPrev></retTrib>"}});
}

// The groups of 2.00 no other document carries: the issuer's address complement and its IE as
// substitute, the recipient's SUFRAMA, PIS and COFINS by quantity, EXTIPI, ICMSSN900 with the
// reductions of both bases and its MVA, the reduced ST base of an ICMSSN201, the ICMS the carrier
// has withheld.
QString GruposRaros200(const QString &xml) {
  return Substitui(
      xml,
      {{"<nro>1200</nro>", "<nro>1200</nro><xCpl>GALPAO 2</xCpl>"},
       {"<IE>1861234560089</IE>", "<IE>1861234560089</IE><IEST>186123456001</IEST>"},
       {"<IE>0623079040081</IE></dest>", "<IE>0623079040081</IE><ISUF>123456789</ISUF></dest>"},
       {"<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISOutr></PIS><COFINS><COFINSOutr>"
        "<CST>99</CST><vBC>0.00</vBC><pCOFINS>0.00</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS>",
        "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>1.5300</vAliqProd><vPIS>15.30</vPIS></PISQtde>"
        "</PIS><COFINS><COFINSQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>4.5900</vAliqProd>"
        "<vCOFINS>45.90</vCOFINS></COFINSQtde></COFINS>"},
       {"<NCM>87089990</NCM>", "<NCM>87089990</NCM><EXTIPI>01</EXTIPI>"},
       {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
        "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>294.50</vBC><pRedBC>5.00</pRedBC>"
        "<pICMS>18.00</pICMS><vICMS>53.01</vICMS><modBCST>4</modBCST><pMVAST>40.00</pMVAST><pRedBCST>33.33</pRedBCST>"
        "<vBCST>45.90</vBCST><pICMSST>18.00</pICMSST><vICMSST>15.30</vICMSST><pCredSN>2.56</pCredSN>"
        "<vCredICMSSN>7.54</vCredICMSSN></ICMSSN900>"},
       {"<pMVAST>40.00</pMVAST><vBCST>562.80</vBCST>", "<pMVAST>40.00</pMVAST><pRedBCST>10.00</pRedBCST><vBCST>562.80</vBCST>"},
       {"<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>", "<vPIS>15.30</vPIS><vCOFINS>45.90</vCOFINS>"},
       {"</transporta>",
        "</transporta><retTransp><vServ>45.90</vServ><vBCRet>45.90</vBCRet><pICMSRet>12.00</pICMSRet>"
        "<vICMSRet>5.51</vICMSRet><CFOP>5352</CFOP><cMunFG>3118601</cMunFG></retTransp>"}});
}

// The groups of 4.00 no other document carries: a producer's invoice referenced by CNPJ, the
// recipient's address complement, a pickup place of a person, the IPI's producer and stamp,
// ICMS70 with the relief of its ST, the withholdings of every kind, the ICMS the carrier has
// withheld, an export place with its dispatch and a public purchase.
QString GruposRaros400(const QString &xml) {
  return Substitui(
      xml,
      {{"</NFref></ide>",
        "</NFref><NFref><refNFP><cUF>35</cUF><AAMM>2502</AAMM><CNPJ>60746948000112</CNPJ><IE>244123456119</IE>"
        "<mod>04</mod><serie>1</serie><nNF>77</nNF></refNFP></NFref></ide>"},
       {"<nro>1200</nro>", "<nro>1200</nro><xCpl>SALA 3</xCpl>"},
       {"</dest>",
        "</dest><retirada><CPF>12345678909</CPF><xNome>JOSE DEPOSITARIO</xNome><xLgr>RUA DO DEPOSITO</xLgr><nro>10</nro>"
        "<xBairro>DISTRITO INDUSTRIAL</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF></retirada>"},
       {"<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST>",
        "<IPI><CNPJProd>60746948000112</CNPJProd><cSelo>SELO-1</cSelo><qSelo>4</qSelo><cEnq>999</cEnq><IPITrib>"
        "<CST>50</CST>"},
       {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>148.49</vBC><pICMS>12.0000</pICMS><vICMS>17.82</vICMS>"
        "<pFCP>2.0000</pFCP><vFCP>2.97</vFCP></ICMS00>",
        "<ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>0.0000</pRedBC><vBC>148.49</vBC><pICMS>12.0000</pICMS>"
        "<vICMS>17.82</vICMS><vBCFCP>148.49</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.97</vFCP><modBCST>4</modBCST>"
        "<pMVAST>40.0000</pMVAST><vBCST>45.90</vBCST><pICMSST>18.0000</pICMSST><vICMSST>15.30</vICMSST>"
        "<vICMSSTDeson>15.30</vICMSSTDeson><motDesICMSST>9</motDesICMSST></ICMS70>"},
       {"<vTotTrib>41.95</vTotTrib></ICMSTot>",
        "<vTotTrib>41.95</vTotTrib></ICMSTot><retTrib><vRetPIS>4.59</vRetPIS><vRetCOFINS>15.30</vRetCOFINS>"
        "<vBCRetPrev>45.90</vBCRetPrev><vRetPrev>5.05</vRetPrev></retTrib>"},
       {"</transporta>",
        "</transporta><retTransp><vServ>45.90</vServ><vBCRet>45.90</vBCRet><pICMSRet>12.0000</pICMSRet>"
        "<vICMSRet>5.51</vICMSRet><CFOP>5352</CFOP><cMunFG>3509502</cMunFG></retTransp>"},
       {"</infAdic>",
        "</infAdic><exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta>"
        "<xLocDespacho>SANTOS</xLocDespacho></exporta><compra><xNEmp>NE-2025-15</xNEmp><xPed>PC-000981</xPed>"
        "<xCont>CT-45</xCont></compra>"}});
}

// The product groups of 4.00 a car dealer's and a pharmacy's invoices carry: two batches with the
// NFF data and the packaging of a medicine with its ANVISA code and the item's observations, an
// ICMS60 with the effective values sold to a company, a fuel's comb with every optional element
// and two origins and its ICMS10 with the relief of the ST, two weapons on an item whose ICMS90
// has the relief of its ST, a ferry. The document already has two processes.
QString GruposDoProduto400(const QString &xml) {
  return Substitui(
      xml,
      {{"<nItemPed>000010</nItemPed></prod>",
        "<nItemPed>000010</nItemPed><rastro><nLote>L-2025-01</nLote><qLote>2.000</qLote><dFab>2025-01-10</dFab>"
        "<dVal>2027-01-10</dVal><cAgreg>AGR-0001</cAgreg></rastro><rastro><nLote>L-2025-02</nLote><qLote>2.5</qLote>"
        "<dFab>2025-02-10</dFab><dVal>2027-02-10</dVal></rastro><infProdNFF><cProdFisco>12345678901234</cProdFisco>"
        "<cOperNFF>12345</cOperNFF></infProdNFF><infProdEmb><xEmb>CAIXA</xEmb><qVolEmb>4.000</qVolEmb><uEmb>UN</uEmb>"
        "</infProdEmb><med><cProdANVISA>ISENTO</cProdANVISA><xMotivoIsencao>PRODUTO DISPENSADO DE REGISTRO"
        "</xMotivoIsencao><vPMC>45.90</vPMC></med></prod>"},
       {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>148.49</vBC><pICMS>12.0000</pICMS><vICMS>17.82</vICMS>"
        "<pFCP>2.0000</pFCP><vFCP>2.97</vFCP></ICMS00>",
        "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>148.49</vBCSTRet><pST>18.0000</pST>"
        "<vICMSSubstituto>17.82</vICMSSubstituto><vICMSSTRet>8.91</vICMSSTRet><pRedBCEfet>10.0000</pRedBCEfet>"
        "<vBCEfet>133.64</vBCEfet><pICMSEfet>18.0000</pICMSEfet><vICMSEfet>24.06</vICMSEfet></ICMS60>"},
       {"<infAdProd>LOTE 2025/03 - GARANTIA 90 DIAS</infAdProd>",
        "<infAdProd>LOTE 2025/03 - GARANTIA 90 DIAS</infAdProd><obsItem><obsCont xCampo=\"GARANTIA\"><xTexto>90 DIAS"
        "</xTexto></obsCont><obsFisco xCampo=\"LOTE\"><xTexto>2025/03</xTexto></obsFisco></obsItem>"},
       {"<descANP>OLEO LUBRIFICANTE</descANP><UFCons>MG</UFCons></comb>",
        "<descANP>OLEO LUBRIFICANTE</descANP><pGLP>50.0000</pGLP><pGNn>30.0000</pGNn><pGNi>20.0000</pGNi>"
        "<vPart>15.30</vPart><CODIF>123456789</CODIF><qTemp>2.5000</qTemp><UFCons>MG</UFCons><CIDE>"
        "<qBCProd>2.5000</qBCProd><vAliqProd>0.1000</vAliqProd><vCIDE>0.25</vCIDE></CIDE><encerrante><nBico>1</nBico>"
        "<nBomba>2</nBomba><nTanque>3</nTanque><vEncIni>1000.000</vEncIni><vEncFin>1002.500</vEncFin></encerrante>"
        "<pBio>12.0000</pBio><origComb><indImport>0</indImport><cUFOrig>35</cUFOrig><pOrig>60.0000</pOrig></origComb>"
        "<origComb><indImport>1</indImport><cUFOrig>41</cUFOrig><pOrig>40.0000</pOrig></origComb></comb>"},
       {"<vFCPST>1.06</vFCPST></ICMS10>",
        "<vFCPST>1.06</vFCPST><vICMSSTDeson>5.83</vICMSSTDeson><motDesICMSST>12</motDesICMSST></ICMS10>"},
       {"</adi></DI></prod>",
        "</adi></DI><arma><tpArma>0</tpArma><nSerie>SN-0001</nSerie><nCano>CN-0001</nCano><descr>PISTOLA CALIBRE 380"
        "</descr></arma><arma><tpArma>1</tpArma><nSerie>SN-0002</nSerie><nCano>CN-0002</nCano><descr>CARABINA CALIBRE 22"
        "</descr></arma></prod>"},
       {"<ICMS20><orig>1</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.3300</pRedBC><vBC>566.70</vBC><pICMS>12.0000</pICMS>"
        "<vICMS>68.00</vICMS></ICMS20>",
        "<ICMS90><orig>1</orig><CST>90</CST><modBC>3</modBC><vBC>566.70</vBC><pRedBC>33.3300</pRedBC>"
        "<pICMS>12.0000</pICMS><vICMS>68.00</vICMS><modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>45.90</vBCST>"
        "<pICMSST>18.0000</pICMSST><vICMSST>15.30</vICMSST><vICMSSTDeson>15.30</vICMSSTDeson>"
        "<motDesICMSST>9</motDesICMSST></ICMS90>"},
       {"</transporta>", "</transporta><balsa>BALSA RIO TIETE 7</balsa>"}});
}

// The same groups in 3.10: two batches of a medicine at different prices, two weapons, a fuel
// with its gas mix, CIDE and pump readings, a wagon in place of the truck, two processes.
QString GruposDoProduto310(const QString &xml) {
  return Substitui(
      xml,
      {{"<nItemPed>1</nItemPed></prod>",
        "<nItemPed>1</nItemPed><med><nLote>LT-01</nLote><qLote>2.000</qLote><dFab>2015-01-10</dFab>"
        "<dVal>2017-01-10</dVal><vPMC>45.90</vPMC></med><med><nLote>LT-02</nLote><qLote>2.000</qLote>"
        "<dFab>2015-02-10</dFab><dVal>2017-02-10</dVal><vPMC>47.10</vPMC></med></prod>"},
       {"<vUnTrib>74.3000000000</vUnTrib><indTot>1</indTot></prod>",
        "<vUnTrib>74.3000000000</vUnTrib><indTot>1</indTot><arma><tpArma>0</tpArma><nSerie>SN-0001</nSerie>"
        "<nCano>CN-0001</nCano><descr>PISTOLA CALIBRE 380</descr></arma><arma><tpArma>1</tpArma><nSerie>SN-0002"
        "</nSerie><nCano>CN-0002</nCano><descr>CARABINA CALIBRE 22</descr></arma></prod>"},
       {"<vUnTrib>32.0000000000</vUnTrib><indTot>1</indTot></prod>",
        "<vUnTrib>32.0000000000</vUnTrib><indTot>1</indTot><comb><cProdANP>620101001</cProdANP><pMixGN>12.5</pMixGN>"
        "<CODIF>123456789</CODIF><qTemp>2.5000</qTemp><UFCons>MG</UFCons><CIDE><qBCProd>24.0000</qBCProd>"
        "<vAliqProd>0.1000</vAliqProd><vCIDE>2.40</vCIDE></CIDE><encerrante><nBico>1</nBico><nTanque>3</nTanque>"
        "<vEncIni>1000.000</vEncIni><vEncFin>1024.000</vEncFin></encerrante></comb></prod>"},
       {"<veicTransp><placa>HMG4521</placa><UF>MG</UF></veicTransp>", "<vagao>VG-0451</vagao>"},
       {"</infCpl>",
        "</infCpl><procRef><nProc>0012345-67.2015.8.13.0079</nProc><indProc>1</indProc></procRef><procRef>"
        "<nProc>PA-2015-0042</nProc><indProc>9</indProc></procRef>"}});
}

// The places and groups 2.00 has beside them: a pickup place, two trailers, two processes.
QString GruposDoTransporte200(const QString &xml) {
  return Substitui(
      xml,
      {{"</dest>",
        "</dest><retirada><CNPJ>11222333000262</CNPJ><xLgr>RUA DO DEPOSITO</xLgr><nro>10</nro><xCpl>BLOCO B</xCpl>"
        "<xBairro>DISTRITO INDUSTRIAL</xBairro><cMun>3118601</cMun><xMun>CONTAGEM</xMun><UF>MG</UF></retirada>"},
       {"</veicTransp>",
        "</veicTransp><reboque><placa>GZX1021</placa><UF>MG</UF><RNTC>00123457</RNTC></reboque><reboque>"
        "<placa>GZX1022</placa><UF>SP</UF></reboque>"},
       {"</infCpl>",
        "</infCpl><procRef><nProc>0012345-67.2012.8.13.0027</nProc><indProc>1</indProc></procRef><procRef>"
        "<nProc>PA-2012-0042</nProc><indProc>9</indProc></procRef>"}});
}

// A simple-national issuer's ICMSSN500 sold to a company, with the effective values the
// document gives.
QString EfetivoDoSimplesAEmpresa(const QString &xml) {
  return Substitui(xml, {{"<vICMSSTRet>15.30</vICMSSTRet></ICMSSN500>",
                          "<vICMSSTRet>15.30</vICMSSTRet><pRedBCEfet>10.0000</pRedBCEfet><vBCEfet>81.00</vBCEfet>"
                          "<pICMSEfet>18.0000</pICMSEfet><vICMSEfet>14.58</vICMSEfet></ICMSSN500>"}});
}

// A consumer paying by card, its receiver and terminal named, and the rest in cash with change:
// 184.60 + 65.40 against 199.90.
QString CartaoComRecebedorEDinheiroComTroco(const QString &xml) {
  return Substitui(
      xml, {{"<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>250.00</vPag></detPag><vTroco>50.10</vTroco></pag>",
             "<pag><detPag><indPag>0</indPag><tPag>03</tPag><vPag>184.60</vPag><card><tpIntegra>1</tpIntegra>"
             "<CNPJ>01425787000104</CNPJ><tBand>02</tBand><cAut>AUT-7781</cAut><CNPJReceb>12345678000195</CNPJReceb>"
             "<idTermPag>TERM-0042</idTermPag></card></detPag><detPag><indPag>0</indPag><tPag>01</tPag>"
             "<vPag>65.40</vPag></detPag><vTroco>50.10</vTroco></pag>"}});
}

// 45.90 of the card's 600.00 paid in three of 15.30: by PIX with its receiver, by another means
// described, by debit card with the payment's date and payer; the instalments after them.
QString QuarentaECincoENoventaEmTres(const QString &xml) {
  return Substitui(
      xml, {{"<vPag>600.00</vPag>", "<vPag>554.10</vPag>"},
            {"<cAut>A1B2C3</cAut></card></detPag>",
             "<cAut>A1B2C3</cAut></card></detPag><detPag><indPag>0</indPag><tPag>17</tPag><vPag>15.30</vPag>"
             "<card><tpIntegra>1</tpIntegra><CNPJ>18236120000158</CNPJ><cAut>E2E-0001</cAut>"
             "<CNPJReceb>11222333000181</CNPJReceb><idTermPag>PDV-01</idTermPag></card></detPag>"
             "<detPag><tPag>99</tPag><xPag>PERMUTA DE PECAS</xPag><vPag>15.30</vPag></detPag>"
             "<detPag><indPag>0</indPag><tPag>04</tPag><vPag>15.30</vPag><dPag>2025-03-12</dPag>"
             "<CNPJPag>11222333000181</CNPJPag><UFPag>SP</UFPag><card><tpIntegra>2</tpIntegra><tBand>02</tBand>"
             "</card></detPag>"}});
}

// 3.10: a card with its integration type, a debit card known by its brand alone, the rest by
// another means: 45.90 + 15.30 + 2328.59 against 2389.79.
QString PagamentosComCartao310(const QString &xml) {
  return Substitui(xml, {{"<pag><tPag>99</tPag><vPag>2389.79</vPag></pag>",
                          "<pag><tPag>03</tPag><vPag>45.90</vPag><card><tpIntegra>1</tpIntegra><CNPJ>01425787000104</CNPJ>"
                          "<tBand>02</tBand><cAut>AUT-3</cAut></card></pag><pag><tPag>04</tPag><vPag>15.30</vPag><card>"
                          "<tpIntegra>2</tpIntegra><tBand>01</tBand></card></pag><pag><tPag>99</tPag>"
                          "<vPag>2328.59</vPag></pag>"}});
}

// The item groups of 4.00 a real document carries beside the product: the other bar codes, two
// NVE (the document's own), two presumed credits, two export details (a drawback act alone, and
// an indirect export with its own drawback act) and the referenced item of another document; a
// second item refers to one without its item number.
QString ItensComExportacao400(const QString &xml) {
  return Substitui(
      xml,
      {{"<cEAN>7891234567895</cEAN><xProd>PASTILHA", "<cEAN>7891234567895</cEAN><cBarra>PF-0123-A</cBarra><xProd>PASTILHA"},
       {"<indEscala>S</indEscala><CFOP>6102</CFOP>",
        "<indEscala>S</indEscala><gCred><cCredPresumido>SP000201</cCredPresumido><pCredPresumido>1.50</pCredPresumido>"
        "<vCredPresumido>2.23</vCredPresumido></gCred><gCred><cCredPresumido>SP00020202</cCredPresumido>"
        "<pCredPresumido>2.25</pCredPresumido><vCredPresumido>3.34</vCredPresumido></gCred><CFOP>6102</CFOP>"},
       {"<cEANTrib>7891234567895</cEANTrib><uTrib>JG</uTrib>",
        "<cEANTrib>7891234567895</cEANTrib><cBarraTrib>PF-0123-T</cBarraTrib><uTrib>JG</uTrib>"},
       {"<indTot>1</indTot><xPed>PC-000981</xPed>",
        "<indTot>1</indTot><detExport><nDraw>20250012345</nDraw></detExport><detExport><nDraw>20250012346</nDraw>"
        "<exportInd><nRE>123456789012</nRE><chNFe>35250211222333000181550010000111111123456783</chNFe>"
        "<qExport>2.5000</qExport></exportInd></detExport><xPed>PC-000981</xPed>"},
       {"<infAdProd>LOTE 2025/03 - GARANTIA 90 DIAS</infAdProd></det>",
        "<infAdProd>LOTE 2025/03 - GARANTIA 90 DIAS</infAdProd><DFeReferenciado>"
        "<chaveAcesso>35250211222333000181550010000111111123456783</chaveAcesso><nItem>2</nItem></DFeReferenciado>"
        "</det>"},
       {"</COFINSNT></COFINS></imposto></det>",
        "</COFINSNT></COFINS></imposto><DFeReferenciado>"
        "<chaveAcesso>35250260746948000112550020000018771111111110</chaveAcesso></DFeReferenciado></det>"}});
}

// The same export details in 3.10, with two NVE on the item.
QString ItensComExportacao310(const QString &xml) {
  return Substitui(
      xml,
      {{"<NCM>87088000</NCM>", "<NCM>87088000</NCM><NVE>AA0001</NVE><NVE>AB0002</NVE>"},
       {"<indTot>1</indTot><xPed>PC-2015-0931</xPed>",
        "<indTot>1</indTot><detExport><nDraw>20150012345</nDraw></detExport><detExport><exportInd>"
        "<nRE>123456789012</nRE><chNFe>35150911222333000181550010000045201765432108</chNFe><qExport>4.0000</qExport>"
        "</exportInd></detExport><xPed>PC-2015-0931</xPed>"}});
}

// The rates taxa finds (its second capture the rate to keep, the match ending at the closing "<")
// given "37" as their third and fourth decimals.
QString ComTerceiraEQuartaCasa(const QString &xml, const QRegularExpression &taxa) {
  QString t;
  qsizetype fim = 0;
  for (auto it = taxa.globalMatch(xml); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    t += xml.mid(fim, m.capturedStart(2) - fim) + m.captured(2) + QStringLiteral("37<");
    fim = m.capturedEnd(0);
  }
  return t + xml.mid(fim);
}

// Every item tax rate that layout 4.00 takes with four decimals given a third and a fourth (18.0000
// becomes 18.0037), as issuers whose rates are reductions of a thirds or simple national credits
// write them; a rate of 100 and one of zero stay as they are.
QString TaxasComQuatroCasas(const QString &xml) {
  static const QRegularExpression taxa(QStringLiteral(
      "<(p(?:ICMS|RedBC|MVAST|RedBCST|ICMSST|FCP|FCPST|FCPSTRet|ST|RedBCEfet|ICMSEfet|CredSN|PIS|COFINS|Dif|FCPDif|"
      "IPI|CredPresumido|FCPUFDest|ICMSUFDest|ICMSInterPart|ICMSRet)|vAliq)>(?!100\\.)([1-9]\\d*\\.\\d\\d)00<"));
  return ComTerceiraEQuartaCasa(xml, taxa);
}

// The same for layout 3.10, whose schema takes the same four decimals for its rates and whose
// documents here write them with two (18.00 becomes 18.0037).
QString TaxasComQuatroCasas310(const QString &xml) {
  static const QRegularExpression taxa(QStringLiteral(
      "<(p(?:ICMS|RedBC|MVAST|RedBCST|ICMSST|CredSN|PIS|COFINS|Dif|IPI|FCPUFDest|ICMSUFDest|ICMSInterPart|"
      "ICMSRet)|vAliq)>(?!100\\.)([1-9]\\d*\\.\\d\\d)<"));
  return ComTerceiraEQuartaCasa(xml, taxa);
}

// The first IPI taxed by the unit, as beverages and cigarettes are: quantity and value per unit in
// place of base and rate.
QString IPIPorUnidade(const QString &xml) {
  QString t = xml;
  const qsizetype i = t.indexOf(QStringLiteral("<vBC>45.90</vBC><pIPI>3.2500</pIPI>"));
  return i < 0 ? t : t.replace(i, 35, QStringLiteral("<qUnid>12.5000</qUnid><vUnid>0.1192</vUnid>"));
}

// The ICMS groups of 3.10 that its writer once turned into others or wrote short: a shared ICMS
// (ICMSPart) with the reduction of its base, a share of four decimals and its state, the ST passed
// on to the state of destination (ICMSST), a deferral of a third (ICMS51) and a relieved ICMS90,
QString ICMSPartilhaRepasseEDiferimento310(const QString &xml) {
  return Substitui(
      xml,
      {{"<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>779.60</vBC><pICMS>12.00</pICMS>",
        "<ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>779.60</vBC><pRedBC>10.00</pRedBC>"
        "<pICMS>12.00</pICMS>"},
       {"<vICMSST>147.51</vICMSST></ICMS10>",
        "<vICMSST>147.51</vICMSST><pBCOp>33.3333</pBCOp><UFST>MG</UFST></ICMSPart>"},
       {"<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet></ICMS60>",
        "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>45.90</vBCSTRet><vICMSSTRet>15.30</vICMSSTRet>"
        "<vBCSTDest>45.90</vBCSTDest><vICMSSTDest>8.26</vICMSSTDest></ICMSST>"},
       {"<ICMS20><orig>2</orig><CST>20</CST><modBC>3</modBC><pRedBC>33.33</pRedBC><vBC>297.21</vBC>"
        "<pICMS>12.00</pICMS><vICMS>35.67</vICMS></ICMS20>",
        "<ICMS51><orig>2</orig><CST>51</CST><modBC>3</modBC><pRedBC>33.33</pRedBC><vBC>297.21</vBC>"
        "<pICMS>12.00</pICMS><vICMSOp>53.50</vICMSOp><pDif>33.3333</pDif><vICMSDif>17.83</vICMSDif>"
        "<vICMS>35.67</vICMS></ICMS51>"},
       {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>768.00</vBC><pICMS>12.00</pICMS><vICMS>92.16</vICMS></ICMS00>",
        "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>768.00</vBC><pICMS>12.00</pICMS><vICMS>92.16</vICMS>"
        "<vICMSDeson>15.30</vICMSDeson><motDesICMS>9</motDesICMS></ICMS90>"},
       // and an invoice with its discount.
       {"<vOrig>2389.79</vOrig><vLiq>2389.79</vLiq>", "<vOrig>2435.69</vOrig><vDesc>45.90</vDesc><vLiq>2389.79</vLiq>"}});
}

// A relief of zero with its reason in ICMS20, as some issuers write it: schema-valid, and given back.
QString DesoneracaoZero400(const QString &xml) {
  return Substitui(xml, {{"<vICMS>68.00</vICMS></ICMS20>",
                          "<vICMS>68.00</vICMS><vICMSDeson>0.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS20>"}});
}
QString DesoneracaoZero310(const QString &xml) {
  return Substitui(xml, {{"<vICMS>35.67</vICMS></ICMS20>",
                          "<vICMS>35.67</vICMS><vICMSDeson>0.00</vICMSDeson><motDesICMS>9</motDesICMS></ICMS20>"}});
}

// ICMS51 with its fund deferred whole: the fund of zero beside the deferred one and the
// effective fund of zero; and the deferral alone, without the fund or the effective fund.
QString FundoDiferidoNoICMS51(const QString &xml) {
  return Substitui(xml, {{"<vFCP>0.92</vFCP><pFCPDif>33.3300</pFCPDif><vFCPDif>0.31</vFCPDif><vFCPEfet>0.61</vFCPEfet>",
                          "<vFCP>0.00</vFCP><pFCPDif>100.0000</pFCPDif><vFCPDif>0.92</vFCPDif><vFCPEfet>0.00</vFCPEfet>"},
                         {"<vFCP>3.52</vFCP>", "<vFCP>2.60</vFCP>"}});
}
QString SoODiferimentoDoFundoNoICMS51(const QString &xml) {
  return Substitui(xml, {{"<vBCFCP>45.90</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.92</vFCP><pFCPDif>33.3300</pFCPDif>"
                          "<vFCPDif>0.31</vFCPDif><vFCPEfet>0.61</vFCPEfet>",
                          "<pFCPDif>100.0000</pFCPDif><vFCPDif>0.92</vFCPDif>"},
                         {"<vFCP>3.52</vFCP>", "<vFCP>2.60</vFCP>"}});
}

// Sold to a final consumer of another state outside ICMS, the fund of the first item in its
// ICMS00 as its issuer wrote it, and in the total.
QString FundoNoICMSANaoContribuinteDeFora400(const QString &xml) {
  return Substitui(xml, {{"<indFinal>0</indFinal>", "<indFinal>1</indFinal>"},
                         {"<indIEDest>1</indIEDest><IE>0623079040081</IE>", "<indIEDest>9</indIEDest>"}});
}

// Ten payment lines of this program's numbered names, all the obsCont the layout takes.
QString DezLinhasDePagamento400(const QString &xml) {
  QString linhas;
  for (int i = 1; i <= 10; ++i)
    linhas += QStringLiteral("<obsCont xCampo=\"PAG%1\"><xTexto>PARCELA %1</xTexto></obsCont>").arg(i);
  const QByteArray troca = linhas.toUtf8();
  return Substitui(xml, {{"<obsCont xCampo=\"VENDEDOR\"><xTexto>CARLOS</xTexto></obsCont>", troca.constData()}});
}

// The ICMS groups with the runs the schema lets them leave out, as many issuers write them: a
// deferral given by its code alone (ICMS51), an ST withheld earlier without its values (ICMS60),
// an ICMS90 with its own tax and fund and no ST.
QString GruposSemPartesOpcionais400(const QString &xml) {
  return Substitui(
      xml, {{"<ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><pRedBC>0.0000</pRedBC><cBenefRBC>SP850001</cBenefRBC>"
             "<vBC>45.90</vBC><pICMS>18.0000</pICMS><vICMSOp>8.26</vICMSOp><pDif>33.3300</pDif><vICMSDif>2.75</vICMSDif>"
             "<vICMS>5.51</vICMS><vBCFCP>45.90</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.92</vFCP><pFCPDif>33.3300</pFCPDif>"
             "<vFCPDif>0.31</vFCPDif><vFCPEfet>0.61</vFCPEfet></ICMS51>",
             "<ICMS51><orig>0</orig><CST>51</CST></ICMS51>"},
            {"<vBCSTRet>45.90</vBCSTRet><pST>20.0000</pST><vICMSSubstituto>8.26</vICMSSubstituto><vICMSSTRet>0.92</vICMSSTRet>"
             "<vBCFCPSTRet>",
             "<vBCFCPSTRet>"},
            {"<vFCP>0.46</vFCP><modBCST>5</modBCST><vBCST>60.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>5.29</vICMSST>",
             "<vFCP>0.46</vFCP>"}});
}
// An ICMS60 with the ST withheld earlier and the effective values, without the substitute's own
// ICMS (optional there).
QString SemICMSDoSubstituto400(const QString &xml) {
  return Substitui(xml, {{"<vICMSSubstituto>8.26</vICMSSubstituto><vICMSSTRet>0.92</vICMSSTRet>",
                          "<vICMSSTRet>0.92</vICMSSTRet>"},
                         {"<vFCPSTRet>0.92</vFCPSTRet></ICMS60>",
                          "<vFCPSTRet>0.92</vFCPSTRet><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>45.90</vBCEfet>"
                          "<pICMSEfet>18.0000</pICMSEfet><vICMSEfet>8.26</vICMSEfet></ICMS60>"}});
}
// An ICMS90 of its code alone.
QString ICMS90SoComOCodigo400(const QString &xml) {
  return Substitui(xml, {{"<modBC>0</modBC><vBC>45.90</vBC><pRedBC>10.0000</pRedBC><pICMS>12.0000</pICMS><vICMS>5.51</vICMS>"
                          "<vBCFCP>45.90</vBCFCP><pFCP>1.0000</pFCP><vFCP>0.46</vFCP><modBCST>5</modBCST><vBCST>60.00</vBCST>"
                          "<pICMSST>18.0000</pICMSST><vICMSST>5.29</vICMSST><vICMSDeson>1.00</vICMSDeson>"
                          "<motDesICMS>9</motDesICMS><indDeduzDeson>1</indDeduzDeson></ICMS90>",
                          "</ICMS90>"}});
}
// The simple national's ICMSSN500 of its code alone, and an ICMSSN900 with its own tax and the
// credit but no ST.
QString SimplesSemPartesOpcionais400(const QString &xml) {
  return Substitui(
      xml, {{"<CSOSN>500</CSOSN><vBCSTRet>90.00</vBCSTRet><pST>17.0000</pST><vICMSSubstituto>12.00</vICMSSubstituto>"
             "<vICMSSTRet>15.30</vICMSSTRet>",
             "<CSOSN>500</CSOSN>"},
            {"<vICMS>16.20</vICMS><modBCST>5</modBCST><pMVAST>40.0000</pMVAST><pRedBCST>5.0000</pRedBCST>"
             "<vBCST>133.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.74</vICMSST><vBCFCPST>133.00</vBCFCPST>"
             "<pFCPST>1.0000</pFCPST><vFCPST>1.33</vFCPST><pCredSN>",
             "<vICMS>16.20</vICMS><pCredSN>"}});
}

// Runs and elements left out or given as zeros one by one, in the simple national's groups: an
// ICMSSN900 with its own tax at zero (with the credit), one without its origin with the ST run at
// zero beside its own tax, and an ICMSSN102 without its origin.
QString SimplesComPartesOpcionaisUmaAUma400(const QString &xml) {
  return Substitui(
      xml,
      {{"<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>2</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC>"
        "<pICMS>18.0000</pICMS><vICMS>16.20</vICMS><modBCST>5</modBCST><pMVAST>40.0000</pMVAST><pRedBCST>5.0000</pRedBCST>"
        "<vBCST>133.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.74</vICMSST><vBCFCPST>133.00</vBCFCPST>"
        "<pFCPST>1.0000</pFCPST><vFCPST>1.33</vFCPST><pCredSN>",
        "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
        "<vICMS>0.00</vICMS><pCredSN>"},
       {"<ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102>",
        "<ICMSSN900><CSOSN>900</CSOSN><modBC>2</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS>"
        "<modBCST>4</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST></ICMSSN900>"},
       {"<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>", "<ICMSSN102><CSOSN>400</CSOSN></ICMSSN102>"}});
}
// And in the normal regime's: an ICMSST without the rate of the ST withheld earlier, and an ICMS51
// with its own tax but no modality, reduction or tax due.
QString NormaisComPartesOpcionaisUmaAUma400(const QString &xml) {
  return Substitui(
      xml, {{"<CST>60</CST><vBCSTRet>90.00</vBCSTRet><pST>17.0000</pST><vICMSSubstituto>12.00</vICMSSubstituto>"
             "<vICMSSTRet>15.30</vICMSSTRet><vBCSTDest>",
             "<CST>60</CST><vBCSTRet>90.00</vBCSTRet><vICMSSubstituto>12.00</vICMSSubstituto>"
             "<vICMSSTRet>15.30</vICMSSTRet><vBCSTDest>"},
            {"<CST>51</CST><modBC>0</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC>", "<CST>51</CST><vBC>100.00</vBC>"},
            {"<vICMSDif>5.40</vICMSDif><vICMS>16.20</vICMS></ICMS51>", "<vICMSDif>5.40</vICMSDif></ICMS51>"}});
}

// The 3.10 groups whose runs the layout lets them leave out: an ICMS60 without the ST withheld
// earlier and an ICMS51 with its own tax but no reduction (fuel and service), an ICMS90 of its
// code and relief alone (export).
QString ICMS60SemRetido310(const QString &xml) {
  return Substitui(xml, {{"<CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>", "<CST>60</CST>"}});
}
QString ICMS90SoComDesoneracao310(const QString &xml) {
  return Substitui(xml, {{"<CST>90</CST><modBC>3</modBC><vBC>0.00</vBC><pICMS>0.00</pICMS><vICMS>0.00</vICMS><modBCST>4</modBCST>"
                          "<vBCST>0.00</vBCST><pICMSST>0.00</pICMSST><vICMSST>0.00</vICMSST>",
                          "<CST>90</CST>"}});
}

// The 2.00 groups whose runs or elements the layout lets them leave out, each as an issuer may
// write it: an ICMS51 of its base and rate alone (import of fuel); an ICMS40 relieved of nothing,
// with its reason; an ICMS60 without the ST withheld earlier, an ICMS90 of its own tax alone and one
// of its ST alone (items of several taxes); an ICMSSN500 without the ST withheld earlier, an
// ICMSSN900 with its own tax and its credit but no ST, and one of its credit alone (simple
// national).
QString ICMS51SemModalidadeNemImposto200(const QString &xml) {
  return Substitui(xml, {{"<CST>51</CST><modBC>3</modBC><vBC>358.00</vBC><pICMS>18.00</pICMS><vICMS>64.44</vICMS>",
                          "<CST>51</CST><vBC>358.00</vBC><pICMS>18.00</pICMS>"}});
}
// An ST passed on (ICMSST) of values all zero, in 2.00 and in 3.10.
QString RepasseDeSTZerado200(const QString &xml) {
  return Substitui(xml, {{"<vBCSTRet>2300.00</vBCSTRet><vICMSSTRet>276.00</vICMSSTRet>",
                          "<vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"}});
}
QString RepasseDeSTZerado310(const QString &xml) {
  return Substitui(xml, {{"<ICMS20><orig>1</orig><CST>20</CST><modBC>3</modBC><pRedBC>29.04</pRedBC><vBC>59962.00</vBC>"
                          "<pICMS>12.00</pICMS><vICMS>7195.44</vICMS><vICMSDeson>150.00</vICMSDeson>"
                          "<motDesICMS>9</motDesICMS></ICMS20>",
                          "<ICMSST><orig>1</orig><CST>41</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
                          "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>"}});
}
QString GruposNormaisSemPartesOpcionais200(const QString &xml) {
  return Substitui(
      xml, {{"<CST>41</CST></ICMS40>", "<CST>41</CST><vICMS>0.00</vICMS><motDesICMS>7</motDesICMS></ICMS40>"},
            {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>400.00</vBC><pICMS>12.00</pICMS>"
             "<vICMS>48.00</vICMS></ICMS00>",
             "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"},
            {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>600.00</vBC><pICMS>12.00</pICMS>"
             "<vICMS>72.00</vICMS></ICMS00>",
             "<ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>600.00</vBC><pICMS>12.00</pICMS>"
             "<vICMS>72.00</vICMS></ICMS90>"},
            {"<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>700.00</vBC><pICMS>12.00</pICMS>"
             "<vICMS>84.00</vICMS></ICMS00>",
             "<ICMS90><orig>0</orig><CST>90</CST><modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>980.00</vBCST>"
             "<pICMSST>18.00</pICMSST><vICMSST>92.40</vICMSST></ICMS90>"}});
}
QString SimplesSemPartesOpcionais200(const QString &xml) {
  return Substitui(
      xml, {{"<CSOSN>500</CSOSN><vBCSTRet>684.45</vBCSTRet><vICMSSTRet>38.03</vICMSSTRet>", "<CSOSN>500</CSOSN>"},
            {"<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.56</pCredSN><vCredICMSSN>11.52</vCredICMSSN>"
             "</ICMSSN101>",
             "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>450.00</vBC><pICMS>18.00</pICMS>"
             "<vICMS>81.00</vICMS><pCredSN>2.56</pCredSN><vCredICMSSN>11.52</vCredICMSSN></ICMSSN900>"},
            {"<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>",
             "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><pCredSN>2.56</pCredSN><vCredICMSSN>3.07</vCredICMSSN>"
             "</ICMSSN900>"}});
}
// The same simple-national groups in 3.10, in the vehicle sale of an issuer of that regime.
QString SimplesSemPartesOpcionais310(const QString &xml, const char *grupo) {
  const QByteArray g(grupo);
  return Substitui(xml, {{"<CRT>3</CRT>", "<CRT>1</CRT>"},
                         {"<ICMS20><orig>1</orig><CST>20</CST><modBC>3</modBC><pRedBC>29.04</pRedBC><vBC>59962.00</vBC>"
                          "<pICMS>12.00</pICMS><vICMS>7195.44</vICMS><vICMSDeson>150.00</vICMSDeson>"
                          "<motDesICMS>9</motDesICMS></ICMS20>",
                          g.constData()}});
}
QString ICMSSN500SemRetido310(const QString &xml) {
  return SimplesSemPartesOpcionais310(xml, "<ICMSSN500><orig>1</orig><CSOSN>500</CSOSN></ICMSSN500>");
}
QString ICMSSN900SemST310(const QString &xml) {
  return SimplesSemPartesOpcionais310(
      xml, "<ICMSSN900><orig>1</orig><CSOSN>900</CSOSN><modBC>3</modBC><pRedBC>29.04</pRedBC><vBC>59962.00</vBC>"
           "<pICMS>12.00</pICMS><vICMS>7195.44</vICMS><pCredSN>2.5600</pCredSN><vCredICMSSN>1535.03</vCredICMSSN>"
           "</ICMSSN900>");
}
QString ICMSSN900SoComCredito310(const QString &xml) {
  return SimplesSemPartesOpcionais310(
      xml, "<ICMSSN900><orig>1</orig><CSOSN>900</CSOSN><pCredSN>2.5600</pCredSN><vCredICMSSN>1535.03</vCredICMSSN>"
           "</ICMSSN900>");
}

// A DPEC contingency whose registration another program wrote under a name of its own: first in
// obsFisco (2.00), or second in obsCont after this system's options (3.10); and one whose first
// obsFisco is another entry, the registration after it (2.00), and one whose obsCont are all
// another program's (3.10).
QString RegistroDpecComOutroNome200(const QString &xml) {
  return Substitui(xml, {{"<obsFisco xCampo=\"REGDPEC\">", "<obsFisco xCampo=\"PROTOCOLO\">"}});
}
QString OutraObservacaoAntesDoRegistroDpec200(const QString &xml) {
  return Substitui(xml, {{"<obsFisco xCampo=\"REGDPEC\">",
                          "<obsFisco xCampo=\"OUTRO\"><xTexto>ABC</xTexto></obsFisco><obsFisco xCampo=\"REGDPEC\">"}});
}
QString EmDpec310(const QString &xml) {
  return Substitui(xml, {{"<tpEmis>1</tpEmis>", "<tpEmis>4</tpEmis>"},
                         {"<verProc>GESTOR 14.2</verProc>",
                          "<verProc>GESTOR 14.2</verProc><dhCont>2014-11-03T09:00:00-02:00</dhCont>"
                          "<xJust>CONTINGENCIA DPEC POR FALHA DE COMUNICACAO</xJust>"}});
}
QString ObservacoesDeOutroEmDpec310(const QString &xml) { return EmDpec310(xml); }
QString RegistroDpecComOutroNome310(const QString &xml) {
  return Substitui(EmDpec310(xml), {{"<obsCont xCampo=\"CAMPO1\"><xTexto>TEXTO 1</xTexto>",
                                     "<obsCont xCampo=\"OBSZYN\"><xTexto>PDESC=S</xTexto>"}});
}

// The 4.00 vehicle sale in a DPEC contingency with a second fiscal observation, its obsCont
// entries as another program left them: the registration under a name of its own right after
// this system's options; a payment entry ahead of the options and no registration at all; and the
// entries all of another program.
QString EmDpec400(const QString &xml, std::initializer_list<std::pair<const char *, const char *>> trocas) {
  QString t = Substitui(xml, {{"<tpEmis>1</tpEmis>", "<tpEmis>4</tpEmis>"},
                              {"<verProc>Qelvadi 0.1</verProc>",
                               "<verProc>Qelvadi 0.1</verProc><dhCont>2025-03-12T08:40:00-03:00</dhCont>"
                               "<xJust>CONTINGENCIA DPEC POR FALHA DE COMUNICACAO</xJust>"},
                              {"<obsFisco xCampo=\"Regime\"><xTexto>Lucro real</xTexto></obsFisco>",
                               "<obsFisco xCampo=\"Regime\"><xTexto>Lucro real</xTexto></obsFisco>"
                               "<obsFisco xCampo=\"Beneficio\"><xTexto>SP810001</xTexto></obsFisco>"}});
  return Substitui(t, trocas);
}
QString RegistroDpecComOutroNome400(const QString &xml) {
  return EmDpec400(xml, {{"<obsCont xCampo=\"PAG1\"><xTexto>Boleto em duas parcelas</xTexto></obsCont>", ""},
                         {"<obsCont xCampo=\"REGDPEC\">", "<obsCont xCampo=\"PROTOCOLO\">"}});
}
QString PagamentoAntesDasOpcoesEmDpec400(const QString &xml) {
  return EmDpec400(xml, {{"<obsCont xCampo=\"REGDPEC\"><xTexto>135250000000099</xTexto></obsCont>", ""}});
}
QString ObservacoesDeOutroEmDpec400(const QString &xml) {
  return EmDpec400(xml, {{"<obsCont xCampo=\"PAG1\"><xTexto>Boleto em duas parcelas</xTexto></obsCont>", ""},
                         {"<obsCont xCampo=\"OBSZYN\"><xTexto>PDESC=S;VDESC=N;IMPCRT=S;SEMIPI=S;VTRANSP=B;XYZ=1</xTexto>",
                          "<obsCont xCampo=\"VENDEDOR\"><xTexto>JOAO</xTexto>"},
                         {"<obsCont xCampo=\"REGDPEC\">", "<obsCont xCampo=\"PROTOCOLO\">"}});
}

// The same ten payment lines in a 3.10 document, after its additional text.
QString DezLinhasDePagamento310(const QString &xml) {
  QString linhas;
  for (int i = 1; i <= 10; ++i)
    linhas += QStringLiteral("<obsCont xCampo=\"PAG%1\"><xTexto>PARCELA %1</xTexto></obsCont>").arg(i);
  const QByteArray troca = ("VENDEDOR: MARCOS</infCpl>" + linhas).toUtf8();
  return Substitui(xml, {{"VENDEDOR: MARCOS</infCpl>", troca.constData()}});
}

// A vehicle sold to another state in 2.00 with its ICMS shared (ICMSPart of CST 90, the state of
// the delivering dealer) and with an order of purchase (compra).
QString VeiculoComPartilhaECompra200(const QString &xml) {
  return Substitui(
      xml,
      {{"<ICMS20><orig>1</orig><CST>20</CST><modBC>3</modBC><pRedBC>29.04</pRedBC><vBC>59962.00</vBC>"
        "<pICMS>12.00</pICMS><vICMS>7195.44</vICMS></ICMS20>",
        "<ICMSPart><orig>1</orig><CST>90</CST><modBC>3</modBC><vBC>59962.00</vBC><pRedBC>29.04</pRedBC>"
        "<pICMS>12.00</pICMS><vICMS>7195.44</vICMS><modBCST>5</modBCST><vBCST>0.00</vBCST><pICMSST>0.00</pICMSST>"
        "<vICMSST>0.00</vICMSST><pBCOp>45.90</pBCOp><UFST>RJ</UFST></ICMSPart>"},
       {"</infNFe>",
        "<compra><xNEmp>EMP-2012-77</xNEmp><xPed>PEDIDO 4590</xPed><xCont>CONTRATO 15/2012</xCont></compra></infNFe>"}});
}

// The same contingency under the national authorities' virtual service (SVC-AN): its time and
// reason are the issuer's as well.
QString ContingenciaSVCAN200(const QString &xml) {
  return Substitui(xml, {{"<tpEmis>2</tpEmis>", "<tpEmis>6</tpEmis>"}});
}

// The same contingency on the security form (FS-DA), in 2.00 and 3.10.
QString ContingenciaFSDA(const QString &xml) {
  return Substitui(xml, {{"<tpEmis>2</tpEmis>", "<tpEmis>5</tpEmis>"}});
}

// The 4.00 export in contingency under the national authorities' virtual service (SVC-AN) and on
// the security form (FS-DA): the time it entered contingency and its reason are the issuer's.
QString ContingenciaSVCAN400(const QString &xml) {
  return Substitui(xml, {{"<tpEmis>1</tpEmis>", "<tpEmis>6</tpEmis>"},
                         {"<verProc>EMISSOR 4.0.12</verProc>",
                          "<verProc>EMISSOR 4.0.12</verProc><dhCont>2025-03-12T08:40:00-03:00</dhCont>"
                          "<xJust>Falha de comunicacao com a SEFAZ autorizadora</xJust>"}});
}
QString ContingenciaFSDA400(const QString &xml) {
  return Substitui(ContingenciaSVCAN400(xml), {{"<tpEmis>6</tpEmis>", "<tpEmis>5</tpEmis>"}});
}

// The bill of an invoice sold on the store's own credit (tPag 05, no payment the writer takes
// for one on credit), numbered by the issuer and with a discount of 10.00 on 533.65, its
// instalments numbered by the issuer as well (the layout takes any text up to 60).
QString FaturaPropriaComCreditoDaLoja400(const QString &xml) {
  return Substitui(xml, {{"<nFat>12345</nFat><vOrig>523.65</vOrig><vDesc>0.00</vDesc>",
                          "<nFat>FAT-12345/A</nFat><vOrig>533.65</vOrig><vDesc>10.00</vDesc>"},
                         {"<nDup>001</nDup>", "<nDup>12345-1/3</nDup>"},
                         {"<indPag>1</indPag><tPag>15</tPag>", "<indPag>1</indPag><tPag>05</tPag>"}});
}

// The same instalments without the invoice (fat is optional), the first one with no number of
// its own (so is nDup).
QString ParcelasSemFatura400(const QString &xml) {
  return Substitui(xml, {{"<cobr><fat><nFat>12345</nFat><vOrig>523.65</vOrig><vDesc>0.00</vDesc><vLiq>523.65</vLiq></fat>"
                          "<dup><nDup>001</nDup>",
                          "<cobr><dup>"}});
}

// The services rendered on the last day of the month before the invoice's (issued 2 June).
QString ServicoDoMesAnterior400(const QString &xml) {
  return Substitui(xml, {{"<dCompet>2025-06-02</dCompet>", "<dCompet>2025-05-31</dCompet>"}});
}

// A farm supplier's invoice of animals or plants, with the transit guide in place of the
// pesticide prescriptions (the schema's other choice), at its widest number.
QString GuiaDeTransito400(const QString &xml) {
  return Substitui(xml, {{"</infRespTec>", "</infRespTec><agropecuario><guiaTransito><tpGuia>2</tpGuia>"
                                           "<UFGuia>MG</UFGuia><serieGuia>A1</serieGuia><nGuia>123456789</nGuia>"
                                           "</guiaTransito></agropecuario>"}});
}

// Issued in contingency on the last night of daylight saving time (offset -02:00), which it had
// entered an hour before, and leaving the next morning under standard time (-03:00): the exit
// and the entry into contingency are written in their own offsets.
QString HorarioDeVeraoNoFim400(const QString &xml) {
  return Substitui(ContingenciaSVCAN400(xml),
                   {{"<dhEmi>2025-03-12T09:15:42-03:00</dhEmi><dhSaiEnt>2025-03-12T14:00:00-03:00</dhSaiEnt>",
                     "<dhEmi>2019-02-16T23:15:42-02:00</dhEmi><dhSaiEnt>2019-02-17T08:00:00-03:00</dhSaiEnt>"},
                    {"<dhCont>2025-03-12T08:40:00-03:00</dhCont>", "<dhCont>2019-02-16T21:40:00-03:00</dhCont>"}});
}

// Issued in contingency on the last night of daylight saving time (offset -02:00) and leaving the
// next morning under standard time (-03:00), its entry into contingency written at -03:00 too:
// the exit and the entry come back as the same instants.
QString HorarioDeVeraoNoFim310(const QString &xml) {
  return Substitui(xml, {{"<dhEmi>2016-05-10T14:20:00-03:00</dhEmi>", "<dhEmi>2016-02-20T23:15:42-02:00</dhEmi>"},
                         {"<dhSaiEnt>2016-05-11T08:00:00-03:00</dhSaiEnt>", "<dhSaiEnt>2016-02-21T08:00:00-03:00</dhSaiEnt>"},
                         {"<dhCont>2016-05-10T13:55:00-03:00</dhCont>", "<dhCont>2016-02-20T21:40:00-03:00</dhCont>"}});
}

// The services rendered on the last day of the month before the invoice's (issued 3 November).
QString ServicoDoMesAnterior310(const QString &xml) {
  return Substitui(xml, {{"<dCompet>2014-11-03</dCompet>", "<dCompet>2014-10-31</dCompet>"}});
}

// A delivery forecast on a sale without freight (modFrete 9): the recipient fetches the goods.
QString PrevisaoDeEntregaSemFrete400(const QString &xml) {
  return Substitui(xml, {{"<dhEmi>2025-06-02T09:00:00-03:00</dhEmi>",
                          "<dhEmi>2025-06-02T09:00:00-03:00</dhEmi><dPrevEntrega>2025-06-09</dPrevEntrega>"}});
}

// The QR code of the layout's consumer invoice (its first version, with the digest of infNFe) in
// infNFeSupl beside infNFe, its ampersands escaped.
QString QrCode310(const QString &xml) {
  return Substitui(
      xml, {{"</infNFe>",
             "</infNFe><infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?chNFe="
             "35150911222333000181550010000045211765432102&amp;nVersao=100&amp;tpAmb=1"
             "&amp;dhEmi=323031352d30392d31345431303a33323a30352d30333a3030&amp;vNF=2389.79&amp;vICMS=221.38"
             "&amp;digVal=6433333836613734373635363736313634323d3d3d3d3d3d3d3d3d3d&amp;cIdToken=000001"
             "&amp;cHashQRCode=0123456789ABCDEF0123456789ABCDEF01234567</qrCode></infNFeSupl>"}});
}

// The issuer's district and the complementary information in pieces, as some emitters write
// them: text beside a comment and a CDATA section holding an "&".
QString CaracteresEmPedacos(const QString &xml) {
  static const QRegularExpression bairro(QStringLiteral("<xBairro>(\\S+) ([^<]+)</xBairro>"));
  static const QRegularExpression complemento(QStringLiteral("<infCpl>(\\S+) ([^<]+)</infCpl>"));
  QString t = xml;
  const QRegularExpressionMatch b = bairro.match(t);
  if (b.hasMatch())
    t.replace(b.capturedStart(), b.capturedLength(),
              QStringLiteral("<xBairro>%1 <!-- bairro --><![CDATA[%2]]></xBairro>").arg(b.captured(1), b.captured(2)));
  const QRegularExpressionMatch c = complemento.match(t);
  if (c.hasMatch())
    t.replace(c.capturedStart(), c.capturedLength(),
              QStringLiteral("<infCpl>%1 <![CDATA[%2]]></infCpl>").arg(c.captured(1), c.captured(2)));
  return t;
}

// A sale without freight whose goods still have their volume (the buyer fetches them).
QString SemFreteComVolume200(const QString &xml) {
  static const QRegularExpression transportador(QStringLiteral("<modFrete>1</modFrete>\\s*<transporta>.*</veicTransp>"),
                                                QRegularExpression::DotMatchesEverythingOption);
  return QString(xml).replace(transportador, QStringLiteral("<modFrete>9</modFrete>"));
}

// The approximate total of taxes that 2.00 documents carry from PL_006r on, on two items and in
// the totals.
QString TotalDeTributos200(const QString &xml) {
  QString t = xml;
  for (int i = 0, de = 0; i < 2; ++i) {
    de = t.indexOf(QStringLiteral("<imposto>"), de) + 9;
    t.insert(de, QStringLiteral("<vTotTrib>%1</vTotTrib>").arg(i ? QStringLiteral("15.30") : QStringLiteral("0.01")));
  }
  return t.replace(QStringLiteral("</vNF>"), QStringLiteral("</vNF><vTotTrib>15.31</vTotTrib>"));
}

// A credit note and a debit note as the reform's layout has them, read by an installation whose
// switch of the reform is off: the first without the reform's groups, the second with them, with
// the ICMS, PIS and COFINS of four items and a last item of the reform's taxes alone.
QString NotaDeCredito400(const QString &xml) {
  return Substitui(xml, {{"<finNFe>1</finNFe>", "<finNFe>5</finNFe><tpNFCredito>01</tpNFCredito>"}});
}
QString NotaDeDebitoDaReforma400(const QString &xml) {
  return Substitui(xml, {{"<finNFe>1</finNFe>", "<finNFe>6</finNFe><tpNFDebito>02</tpNFDebito>"},
                         {"<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>1000.00</vBC>"
                          "<pICMS>12.0000</pICMS><vICMS>120.00</vICMS></ICMS00></ICMS><PIS><PISNT><CST>07</CST>"
                          "</PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS><IS>",
                          "<imposto><IS>"}});
}
// The item's value and the invoice's total with the reform's taxes, in a document without the
// reform's groups.
QString ValorDoItemETotalSemReforma400(const QString &xml) {
  return Substitui(xml, {{"<infAdProd>LOTE 2025/03 - GARANTIA 90 DIAS</infAdProd></det>",
                          "<infAdProd>LOTE 2025/03 - GARANTIA 90 DIAS</infAdProd><vItem>148.49</vItem></det>"},
                         {"</ICMSTot></total>", "</ICMSTot><vNFTot>1123.65</vNFTot></total>"}});
}

struct Avulso {
  const char *arquivo;
  TVersao versao;
  const char *chave;
  double nNF, vNF;
  size_t itens;
  const char *emitente = "11222333000181", *destinatario = "17155730000164";
  size_t referencias = 2, titulos = 2;
  // Applied to the file's text before anything else, named in the trace.
  QString (*ajuste)(const QString &) = nullptr;
  const char *nomeAjuste = "";
};

const Avulso kAvulsos[] = {
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, DesoneracaoZero400, "desoneração zero no ICMS20"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, DezLinhasDePagamento400, "dez linhas de pagamento"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, FundoNoICMSANaoContribuinteDeFora400,
     "fundo no ICMS a não contribuinte de fora"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, DesoneracaoZero310, "desoneração zero no ICMS20"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, DezLinhasDePagamento310, "dez linhas de pagamento"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, ReformaZonaFrancaEPapel400,
     "reforma, zona franca e papel imune"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, SubgruposDaReforma400, "subgrupos da reforma"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, DevolucaoECreditoPresumido400,
     "tributo devolvido e crédito presumido"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, Prefixado, "prefixado"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, ComGruposOpcionais, "com grupos opcionais"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, IsentoComInscricaoMunicipal,
     "isento com inscrição municipal"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, ImportacoesVolumesEIPI99,
     "duas DI, volumes com lacres e IPI de CST 99"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, ImportacoesPorTerceiros,
     "importações por conta e ordem e por encomenda"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 3, 3, GruposRaros400, "grupos raros"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, GruposDoProduto400, "grupos do produto"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, ItensComExportacao400,
     "códigos de barra, créditos, exportação e documento referenciado"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, QuarentaECincoENoventaEmTres,
     "45,90 em três pagamentos"},
    {"fixtures/nfe400/exportacao-intermediador.xml", tv400, "35250311222333000181550010000123461234567898", 12346, 1123.65, 3,
     "11222333000181", "00000000000", 2, 3},
    {"fixtures/nfe400/exportacao-intermediador.xml", tv400, "35250311222333000181550010000123461234567898", 12346, 1123.65, 3,
     "11222333000181", "00000000000", 2, 3, ContingenciaSVCAN400, "contingência SVC-AN"},
    {"fixtures/nfe400/exportacao-intermediador.xml", tv400, "35250311222333000181550010000123461234567898", 12346, 1123.65, 3,
     "11222333000181", "00000000000", 2, 3, ContingenciaFSDA400, "contingência FS-DA"},
    {"fixtures/nfe400/nfce-troco.xml", tv400, "35250512345678000195650010000000071000000077", 7, 199.90, 1,
     "12345678000195", "12345678909", 0, 0},
    {"fixtures/nfe400/nfce-troco.xml", tv400, "35250512345678000195650010000000071000000077", 7, 199.90, 1,
     "12345678000195", "00000000000", 0, 0, SemDestinatario, "sem destinatário"},
    {"fixtures/nfe400/nfce-troco.xml", tv400, "35250512345678000195650010000000071000000077", 7, 199.90, 1,
     "12345678000195", "12345678909", 0, 0, CartaoComRecebedorEDinheiroComTroco,
     "cartão com recebedor e dinheiro com troco"},
    {"fixtures/venda-veiculo-proc.xml", tv400, "35250312345678000195550010000010011123456780", 1001, 99480.75,
     1, "12345678000195", "98765432000198", 4, 2},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3},
    {"fixtures/itens-icms-sn.xml", tv400, "35250612345678000195550010000020051000020050", 2005, 0, 9,
     "12345678000195", "98765432000198", 0, 0, EfetivoDoSimplesAEmpresa, "ICMSSN500 efetivo a empresa"},
    // A dealership's vehicle sale in each older layout: veicProd whole.
    {"fixtures/nfe310/venda-veiculo-proc.xml", tv310, "35160312345678000195550010000010011123456780", 1001, 90416.00,
     2, "12345678000195", "98765432000198", 2, 2},
    {"fixtures/nfe310/venda-veiculo-proc.xml", tv310, "35160312345678000195550010000010011123456780", 1001, 90416.00,
     2, "12345678000195", "98765432000198", 2, 2, PapelImune310, "papel imune"},
    {"fixtures/nfe200/venda-veiculo-proc.xml", tv200, "35120512345678000195550010000010011123456780", 1001, 90416.00,
     2, "12345678000195", "98765432000198", 2, 2},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, PagamentosComCartao310, "pagamentos com cartão"},
    {"fixtures/nfe200/simples-nacional.xml", tv200, "31120311222333000181550020000000871123456785", 87,
     1684.46, 4},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, ICMSPartilhaRepasseEDiferimento310,
     "partilha, repasse, diferimento e desoneração do ICMS90"},
    {"fixtures/nfe200/venda-veiculo-proc.xml", tv200, "35120512345678000195550010000010011123456780", 1001, 90416.00,
     2, "12345678000195", "98765432000198", 2, 2, VeiculoComPartilhaECompra200, "partilha e compra"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2420.39, 4, "11222333000181", "17155730000164", 3, 3, GruposRaros310, "grupos raros"},
    {"fixtures/nfe200/simples-nacional.xml", tv200, "31120311222333000181550020000000871123456785", 87,
     1684.46, 4, "11222333000181", "17155730000164", 2, 2, GruposRaros200, "grupos raros"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, GruposDoProduto310, "grupos do produto"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, ItensComExportacao310, "NVE e exportação"},
    {"fixtures/nfe200/simples-nacional.xml", tv200, "31120311222333000181550020000000871123456785", 87,
     1684.46, 4, "11222333000181", "17155730000164", 2, 2, GruposDoTransporte200, "grupos do transporte"},
    // Contingency, references of every kind, a foreign buyer, authorised readers, medicines,
    // weapons, relieved ICMS, export and purchase, a trailer and two volumes.
    {"fixtures/nfe310/exportacao-contingencia.xml", tv310, "35160511222333000181550030000015022203040502",
     1502, 21100.00, 3, "11222333000181", "00000000000", 5, 2},
    // Fuel with CIDE and PIS by quantity, deferred ICMS, IPI by unit with its producer, a service
    // with ISSQN, an exempt recipient with its municipal registration, withholdings.
    {"fixtures/nfe310/combustivel-servico.xml", tv310, "41141111222333000181550010000008871554433221", 887,
     2575.00, 3, "11222333000181", "17155730000164", 0, 2},
    {"fixtures/nfe310/combustivel-servico.xml", tv310, "41141111222333000181550010000008871554433221", 887,
     2575.00, 3, "11222333000181", "17155730000164", 0, 2, Prefixado, "prefixado"},
    // The 3.10 documents with rates of four decimals, which the layout takes as 4.00 does.
    {"fixtures/nfe310/combustivel-servico.xml", tv310, "41141111222333000181550010000008871554433221", 887,
     2575.00, 3, "11222333000181", "17155730000164", 0, 2, TaxasComQuatroCasas310, "alíquotas com quatro casas"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, TaxasComQuatroCasas310, "alíquotas com quatro casas"},
    {"fixtures/nfe200/exportacao-contingencia.xml", tv200, "43110611222333000181550010000009022667788999", 902,
     6100.00, 2, "11222333000181", "00000000000", 6, 2},
    {"fixtures/nfe200/exportacao-contingencia.xml", tv200, "43110611222333000181550010000009022667788999", 902,
     6100.00, 2, "11222333000181", "00000000000", 6, 2, ContingenciaSVCAN200, "contingência SVC-AN"},
    {"fixtures/nfe200/exportacao-contingencia.xml", tv200, "43110611222333000181550010000009022667788999", 902,
     6100.00, 2, "11222333000181", "00000000000", 6, 2, ContingenciaFSDA, "contingência FS-DA"},
    {"fixtures/nfe310/exportacao-contingencia.xml", tv310, "35160511222333000181550030000015022203040502",
     1502, 21100.00, 3, "11222333000181", "00000000000", 5, 2, ContingenciaFSDA, "contingência FS-DA"},
    // DPEC contingency, passed-on ST of a fuel, an import with two DI and its II, ISSQN, delivery
    // place, withholdings and two observations of another program.
    {"fixtures/nfe200/combustivel-importacao.xml", tv200, "35130211222333000181550010000033014112233446", 3301,
     2510.50, 3, "11222333000181", "12345678909", 0, 2},
    {"fixtures/nfe200/combustivel-importacao.xml", tv200, "35130211222333000181550010000033014112233446", 3301,
     2510.50, 3, "11222333000181", "12345678909", 0, 2, Prefixado, "prefixado"},
    {"fixtures/nfe200/simples-nacional.xml", tv200, "31120311222333000181550020000000871123456785", 87,
     1684.46, 4, "11222333000181", "17155730000164", 2, 2, Prefixado, "prefixado"},
    // Every branch of the item's other taxes: IPI taxed with its whole header, not taxed, taxed
    // under CST 99 and taxed without amount, 05 outside an import; II; PIS and COFINS by rate,
    // not taxed, other operations by rate and by quantity; their ST by rate and by quantity;
    // services retained and substituted; unit values with ten decimals.
    {"fixtures/nfe200/tributos-itens.xml", tv200, "35130211222333000181550010000033014112233446", 3301, 3665.00,
     8, "11222333000181", "12345678909", 0, 2},
    {"fixtures/nfe200/tributos-itens.xml", tv200, "35130211222333000181550010000033014112233446", 3301, 3665.00,
     8, "11222333000181", "12345678909", 0, 2, IPIPorUnidade200, "IPI por unidade"},
    // The same in 3.10 (with PIS and COFINS by quantity, an IPI on a service, and an item with
    // NVE at its maximum of eight), three taxpayer and two fiscal observations, three processes;
    // with the protocol and without.
    {"fixtures/nfe310/tributos-itens-nve.xml", tv310, "41141111222333000181550010000008871554433221", 887,
     4135.00, 8, "11222333000181", "17155730000164", 0, 2},
    {"fixtures/nfe310/tributos-itens-nve.xml", tv310, "41141111222333000181550010000008871554433221", 887,
     4135.00, 8, "11222333000181", "17155730000164", 0, 2, SemProtocolo, "sem protocolo"},
    // The product group in every shape the writer has: bar codes, eight NVE, CEST with and
    // without the scale and its maker, tax benefit, four presumed credits, EXTIPI, freight,
    // insurance, discount and other costs, order and FCI, a DI by road with its discount, two
    // vehicles (one of operation 0), a lubricant, a service with IPI, an empty GTIN.
    {"fixtures/nfe400/produto-itens.xml", tv400, "35250311222333000181550010000123451876543214", 12345, 2854.40, 7,
     "11222333000181", "17155730000164", 2, 3},
    {"fixtures/nfe400/produto-itens.xml", tv400, "35250311222333000181550010000123451876543214", 12345, 2854.40, 7,
     "11222333000181", "17155730000164", 2, 3, RepasseCST41, "repasse de ST de combustível em CST 41"},
    {"fixtures/nfe400/produto-itens.xml", tv400, "35250311222333000181550010000123451876543214", 12345, 2854.40, 7,
     "11222333000181", "17155730000164", 2, 3, RepasseComPartilha, "repasse de ST de combustível com partilha"},
    {"fixtures/nfe400/produto-itens.xml", tv400, "35250311222333000181550010000123451876543214", 12345, 2854.40, 7,
     "11222333000181", "17155730000164", 2, 3, RepasseDeLubrificante60, "repasse de ST de lubrificante em CST 60"},
    {"fixtures/nfe400/produto-itens.xml", tv400, "35250311222333000181550010000123451876543214", 12345, 2854.40, 7,
     "11222333000181", "17155730000164", 2, 3, RepasseDeLubrificante41, "repasse de ST de lubrificante em CST 41"},
    // The item taxes of a normal-regime issuer side by side: ICMS00 and ICMS20 with the fund,
    // ICMS70 with fund, ST, ST fund and relief, ICMS51 deferred with its benefit code and deferred
    // fund, ICMS60 with the retained fund, ICMS90 with fund and relief, ICMS10 and ICMS30 with
    // their ST; IPI, an import with DI and II, PIS and COFINS by rate and for other operations
    // with their ST, a service with deduction and retained ISS, a returned IPI.
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, IPIPorUnidade400, "IPI por unidade"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, GruposSemPartesOpcionais400, "grupos de ICMS sem partes opcionais"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, ICMS90SoComOCodigo400, "ICMS90 só com o código"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, SemICMSDoSubstituto400, "ICMS60 sem o ICMS do substituto"},
    {"fixtures/itens-icms-sn.xml", tv400, "35250612345678000195550010000020051000020050", 2005, 0, 9,
     "12345678000195", "98765432000198", 0, 0, SimplesSemPartesOpcionais400, "grupos do simples sem partes opcionais"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, FundoDiferidoNoICMS51, "fundo zero e diferido no ICMS51"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, SoODiferimentoDoFundoNoICMS51, "só o fundo diferido no ICMS51"},
    // A fuel distributor's sale under the single-phase ICMS: own tax (CST 02), own and withheld
    // with the rate's reduction (15), a third deferred (53), withheld earlier (61), and the
    // totals of each kind.
    // The same, and the simple national items and the product groups, with rates of four decimals.
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, TaxasComQuatroCasas, "alíquotas com quatro casas"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, IPIPorUnidade, "IPI por unidade"},
    {"fixtures/itens-icms-sn.xml", tv400, "35250612345678000195550010000020051000020050", 2005, 0, 9,
     "12345678000195", "98765432000198", 0, 0, TaxasComQuatroCasas, "alíquotas com quatro casas"},
    {"fixtures/nfe400/produto-itens.xml", tv400, "35250311222333000181550010000123451876543214", 12345, 2854.40, 7,
     "11222333000181", "17155730000164", 2, 3, TaxasComQuatroCasas, "alíquotas com quatro casas"},
    {"fixtures/nfe400/combustivel-monofasico.xml", tv400, "35250712345678000195550010000030011000030012", 3001,
     11980.00, 4, "12345678000195", "98765432000198", 0, 0},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, FaturaPropriaComCreditoDaLoja400,
     "fatura e parcelas do emitente a crédito da loja"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, ParcelasSemFatura400, "parcelas sem fatura"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, ServicoDoMesAnterior400, "serviço do mês anterior"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, GuiaDeTransito400, "guia de trânsito"},
    {"fixtures/nfe400/exportacao-intermediador.xml", tv400, "35250311222333000181550010000123461234567898", 12346, 1123.65, 3,
     "11222333000181", "00000000000", 2, 3, HorarioDeVeraoNoFim400, "fim do horário de verão"},
    {"fixtures/nfe310/exportacao-contingencia.xml", tv310, "35160511222333000181550030000015022203040502",
     1502, 21100.00, 3, "11222333000181", "00000000000", 5, 2, HorarioDeVeraoNoFim310, "fim do horário de verão"},
    {"fixtures/nfe310/combustivel-servico.xml", tv310, "41141111222333000181550010000008871554433221", 887,
     2575.00, 3, "11222333000181", "17155730000164", 0, 2, ServicoDoMesAnterior310, "serviço do mês anterior"},
    {"fixtures/nfe400/tributos-itens.xml", tv400, "35250612345678000195550010000020011000020019", 2001, 548.79, 10,
     "12345678000195", "98765432000198", 0, 0, PrevisaoDeEntregaSemFrete400, "previsão de entrega sem frete"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, QrCode310, "QR code"},
    {"fixtures/nfe200/simples-nacional.xml", tv200, "31120311222333000181550020000000871123456785", 87,
     1684.46, 4, "11222333000181", "17155730000164", 2, 2, SemFreteComVolume200, "sem frete, com volume"},
    {"fixtures/nfe200/tributos-itens.xml", tv200, "35130211222333000181550010000033014112233446", 3301, 3665.00,
     8, "11222333000181", "12345678909", 0, 2, TotalDeTributos200, "total aproximado de tributos"},
    // Character data in pieces, in each layout.
    {"fixtures/nfe200/tributos-itens.xml", tv200, "35130211222333000181550010000033014112233446", 3301, 3665.00,
     8, "11222333000181", "12345678909", 0, 2, CaracteresEmPedacos, "texto em pedaços"},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3, CaracteresEmPedacos, "texto em pedaços"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, CaracteresEmPedacos, "texto em pedaços"},
    // Credit and debit notes, and the reform's values of a document without its groups.
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, NotaDeCredito400, "nota de crédito"},
    {"fixtures/itens-tributos.xml", tv400, "35250612345678000195550010000020021000020028", 2002, 0, 5,
     "12345678000195", "98765432000198", 0, 0, NotaDeDebitoDaReforma400, "nota de débito da reforma"},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, ValorDoItemETotalSemReforma400,
     "valor do item e total sem a reforma"},
};

QString Texto(const Avulso &a) {
  const QString xml = despejo::LeFixture(QString::fromLatin1(a.arquivo));
  return a.ajuste ? a.ajuste(xml) : xml;
}

}  // namespace

TEST(DocumentosAvulsos, ValidamNoPacoteDoLeiaute) {
  for (const Avulso &a : kAvulsos) {
    SCOPED_TRACE(std::string(a.arquivo) + " " + a.nomeAjuste);
    const QString xml = Texto(a);
    esquemas::EsquemaDoDocumento e;
    QString erro;
    ASSERT_TRUE(esquemas::Escolhe(xml, e, erro)) << erro.toStdString();
    QELVADI_PASTA_ESQUEMAS(pasta, e.Pacote_, e.Arquivo);
    EXPECT_EQ(esquemas::Valida(fiscal::xml::LoadXMLText(e.Texto), pasta + u'/' + e.Arquivo), QStringList());
  }
}

TEST(DocumentosAvulsos, LidosComoONfeLe) {
  for (const Avulso &a : kAvulsos) {
    SCOPED_TRACE(std::string(a.arquivo) + " " + a.nomeAjuste);
    TNotaFiscalEletronica nota;
    QString erro;
    ASSERT_TRUE(idaevolta::LeNFe(Texto(a), nota, erro)) << erro.toStdString();
    EXPECT_EQ(nota.Versao, a.versao);
    EXPECT_EQ(nota.ChaveDeAcesso(), QString::fromLatin1(a.chave));
    EXPECT_EQ(nota.Identificacao.nNF, a.nNF);
    EXPECT_DOUBLE_EQ(nota.TotalICMS.vNF, a.vNF);
    EXPECT_EQ(nota.Produtos.size(), a.itens);
    EXPECT_EQ(nota.Emitente.CNPJ(), QString::fromLatin1(a.emitente));
    EXPECT_EQ(nota.Destinatario.CNPJCPF(), QString::fromLatin1(a.destinatario));
    EXPECT_EQ(nota.Identificacao.NFref.size(), a.referencias);
    EXPECT_EQ(nota.Titulos.size(), a.titulos);
  }
}

TEST(DocumentosAvulsos, IdaEVoltaPeloCaminhoDoNfe) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  for (const Avulso &a : kAvulsos) {
    SCOPED_TRACE(std::string(a.arquivo) + " " + a.nomeAjuste);
    const QString xml = Texto(a);
    esquemas::EsquemaDoDocumento e;
    QString erro;
    ASSERT_TRUE(esquemas::Escolhe(xml, e, erro)) << erro.toStdString();
    // The output is a bare NFe of the same layout, checked in the same package.
    QELVADI_PASTA_ESQUEMAS(pasta, e.Pacote_, QStringLiteral("nfe_v%1.xsd").arg(e.Versao));
    const idaevolta::Volta v = idaevolta::Executa(xml, cert.PFXModerno, cert.Senha, pasta);
    ASSERT_EQ(v.Erro, QString());
    EXPECT_TRUE(v.Escreveu) << v.ErroEscrita.toStdString();
    EXPECT_EQ(v.Esquema.Arquivo, QStringLiteral("nfe_v%1.xsd").arg(e.Versao));
    EXPECT_EQ(v.ErrosDeEsquema, QStringList());
    EXPECT_EQ(v.Fora, QStringList());
    QStringList xmlFora;
    for (const comparaxml::Diferenca &d : v.Xml.Outras) xmlFora << d.Texto();
    EXPECT_EQ(xmlFora, QStringList());
    // What the chain drops on purpose is told apart, never lost from sight (a 2.00 or 3.10
    // document may now come back whole).
    if (e.Versao == u"4.00") EXPECT_FALSE(v.Xml.Intencionais.isEmpty());
  }
}

// Each fixture, changed by its case, goes through the round trip of its layout: the output is valid,
// nothing of the document is lost and nothing is added inside an ICMS group.
using CasoICMSLido = std::pair<const char *, QString (*)(const QString &)>;
template <std::size_t N>
void ConfereICMSVoltaComoLido(const CasoICMSLido (&casos)[N], const QString &esquema) {
  const auto &cert = escrita400::Cert();
  for (const auto &[arquivo, ajuste] : casos) {
    SCOPED_TRACE(arquivo);
    const QString xml = ajuste(despejo::LeFixture(QString::fromLatin1(arquivo)));
    QELVADI_PASTA_ESQUEMAS(pasta, esquema);
    const idaevolta::Volta v = idaevolta::Executa(xml, cert.PFXModerno, cert.Senha, pasta);
    ASSERT_EQ(v.Erro, QString());
    EXPECT_EQ(v.ErrosDeEsquema, QStringList());
    QStringList acrescentados, perdidos;
    for (const comparaxml::Diferenca &d : v.Xml.Acrescentados)
      if (d.Caminho.contains(QLatin1String("/ICMS/"))) acrescentados << d.Texto();
    for (const comparaxml::Diferenca &d : v.Xml.Outras) perdidos << d.Texto();
    EXPECT_EQ(acrescentados, QStringList());
    EXPECT_EQ(perdidos, QStringList());
  }
}

// An ICMS group read without the runs or elements the schema lets it leave out is written back
// without them: no run of zeros, no modality its issuer never gave, and no substitute's ICMS taken
// from the effective one comes back in their place.
TEST(DocumentosAvulsos, GruposDeICMSSemPartesOpcionaisVoltamSemElas) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  const CasoICMSLido casos[] = {
      {"fixtures/nfe400/tributos-itens.xml", GruposSemPartesOpcionais400},
      {"fixtures/nfe400/tributos-itens.xml", ICMS90SoComOCodigo400},
      {"fixtures/nfe400/tributos-itens.xml", SemICMSDoSubstituto400},
      {"fixtures/itens-icms-sn.xml", SimplesSemPartesOpcionais400},
      {"fixtures/itens-icms-sn.xml", SimplesComPartesOpcionaisUmaAUma400},
      {"fixtures/itens-icms.xml", NormaisComPartesOpcionaisUmaAUma400},
  };
  ConfereICMSVoltaComoLido(casos, QStringLiteral("nfe_v4.00.xsd"));
}

// The same in 3.10, whose writer made up the runs of zeros and a modality for them.
TEST(DocumentosAvulsos, GruposDeICMSSemPartesOpcionaisVoltamSemElas310) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  const CasoICMSLido casos[] = {
      {"fixtures/nfe310/combustivel-servico.xml", ICMS60SemRetido310},
      {"fixtures/nfe310/exportacao-contingencia.xml", ICMS90SoComDesoneracao310},
      {"fixtures/nfe310/venda-veiculo-proc.xml", ICMSSN500SemRetido310},
      {"fixtures/nfe310/venda-veiculo-proc.xml", ICMSSN900SemST310},
      {"fixtures/nfe310/venda-veiculo-proc.xml", ICMSSN900SoComCredito310},
      {"fixtures/nfe310/venda-veiculo-proc.xml", RepasseDeSTZerado310},
  };
  ConfereICMSVoltaComoLido(casos, QStringLiteral("nfe_v3.10.xsd"));
}

// The same in 2.00, whose writer made up zeros and a modality for them, and dropped the reason of
// a relief of zero and the credit of an ICMSSN900 without ST.
TEST(DocumentosAvulsos, GruposDeICMSSemPartesOpcionaisVoltamSemElas200) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  const CasoICMSLido casos[] = {
      {"fixtures/nfe200/combustivel-importacao.xml", ICMS51SemModalidadeNemImposto200},
      {"fixtures/nfe200/combustivel-importacao.xml", RepasseDeSTZerado200},
      {"fixtures/nfe200/tributos-itens.xml", GruposNormaisSemPartesOpcionais200},
      {"fixtures/nfe200/simples-nacional.xml", SimplesSemPartesOpcionais200},
  };
  ConfereICMSVoltaComoLido(casos, QStringLiteral("nfe_v2.00.xsd"));
}

// The DPEC registration a reader takes by its place goes back under the name and in the place it
// came: another program's entry was written back renamed "REGDPEC", or moved ahead of the entries
// that stood before it.
TEST(DocumentosAvulsos, RegistroDpecVoltaComoVeio) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  const std::tuple<const char *, QString (*)(const QString &), const char *> casos[] = {
      {"fixtures/nfe200/tributos-itens.xml", RegistroDpecComOutroNome200, "nfe_v2.00.xsd"},
      {"fixtures/nfe200/tributos-itens.xml", OutraObservacaoAntesDoRegistroDpec200, "nfe_v2.00.xsd"},
      {"fixtures/nfe310/tributos-itens-nve.xml", ObservacoesDeOutroEmDpec310, "nfe_v3.10.xsd"},
      {"fixtures/nfe310/tributos-itens-nve.xml", RegistroDpecComOutroNome310, "nfe_v3.10.xsd"},
      {"fixtures/venda-veiculo-proc.xml", RegistroDpecComOutroNome400, "nfe_v4.00.xsd"},
      {"fixtures/venda-veiculo-proc.xml", PagamentoAntesDasOpcoesEmDpec400, "nfe_v4.00.xsd"},
      {"fixtures/venda-veiculo-proc.xml", ObservacoesDeOutroEmDpec400, "nfe_v4.00.xsd"},
  };
  int caso = 0;
  for (const auto &[arquivo, ajuste, esquema] : casos) {
    SCOPED_TRACE(testing::Message() << arquivo << ", caso " << ++caso);
    const QString xml = ajuste(despejo::LeFixture(QString::fromLatin1(arquivo)));
    QELVADI_PASTA_ESQUEMAS(pasta, QString::fromLatin1(esquema));
    const idaevolta::Volta v = idaevolta::Executa(xml, cert.PFXModerno, cert.Senha, pasta);
    ASSERT_EQ(v.Erro, QString());
    EXPECT_EQ(v.ErrosDeEsquema, QStringList());
    QStringList diferentes;
    for (const comparaxml::Diferenca &d : v.Xml.Outras) diferentes << d.Texto();
    for (const comparaxml::Diferenca &d : v.Xml.Acrescentados) diferentes << d.Texto();
    EXPECT_EQ(diferentes, QStringList());
  }
}

namespace {

// What a 4.00 document lost on its way through the chain (read, written, signed, validated against
// the package in Pasta and read again): the trip's error, the schema's complaints, the model fields
// that came back different and the input's elements lost or changed outside the chain's rules.
QStringList PerdasNaVolta400(const QString &Xml, const QString &Pasta) {
  const auto &cert = escrita400::Cert();
  if (!cert.Erro.isEmpty()) return {cert.Erro};
  const idaevolta::Volta v = idaevolta::Executa(Xml, cert.PFXModerno, cert.Senha, Pasta);
  if (!v.Erro.isEmpty()) return {v.Erro};
  QStringList perdas = v.ErrosDeEsquema + v.Fora;
  for (const comparaxml::Diferenca &d : v.Xml.Outras) perdas << d.Texto();
  return perdas;
}

}  // namespace

// An NF-e printed in landscape goes back so: the writer wrote every NF-e as portrait.
TEST(DocumentosAvulsos, DanfeEmPaisagemVoltaComoVeio) {
  const QString xml = Substitui(despejo::LeFixture(QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml")),
                                {{"<tpImp>1</tpImp>", "<tpImp>2</tpImp>"}});
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  EXPECT_EQ(PerdasNaVolta400(xml, pasta), QStringList());
}

// An invoice of sugar cane bought keeps its cane group: the reader left it unread and the writer
// did not write it, so the daily supplies, deductions and values were lost on the way back.
TEST(DocumentosAvulsos, CanaVoltaComoVeio) {
  const QString xml = Substitui(
      despejo::LeFixture(QStringLiteral("fixtures/venda-veiculo-proc.xml")),
      {{"</compra>",
        "</compra><cana><safra>2024/2025</safra><ref>03/2025</ref>"
        "<forDia dia=\"1\"><qtde>99999999999.9999999999</qtde></forDia><forDia dia=\"31\"><qtde>20.5</qtde></forDia>"
        "<qTotMes>30.5000000000</qTotMes><qTotAnt>100.0000000000</qTotAnt><qTotGer>130.5000000000</qTotGer>"
        "<deduc><xDed>TAXA</xDed><vDed>15.30</vDed></deduc><deduc><xDed>FRETE</xDed><vDed>15.30</vDed></deduc>"
        "<vFor>45.90</vFor><vTotDed>30.60</vTotDed><vLiqFor>15.30</vLiqFor></cana>"}});
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(xml, nota, erro)) << erro.toStdString();
  ASSERT_EQ(nota.Cana.ForDia.size(), 2u);
  EXPECT_EQ(nota.Cana.ForDia[1].dia, u"31");
  EXPECT_EQ(nota.Cana.ForDia[0].qtde, u"99999999999.9999999999");
  ASSERT_EQ(nota.Cana.Deduc.size(), 2u);
  EXPECT_EQ(nota.Cana.Deduc[1].xDed, u"FRETE");
  EXPECT_EQ(nota.Cana.vLiqFor, u"15.30");

  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  EXPECT_EQ(PerdasNaVolta400(xml, pasta), QStringList());
}

// An invoice issued by the tax office keeps the office's group (avulsa), whole or without its
// optional elements: unread and unwritten, it was lost on the way back.
TEST(DocumentosAvulsos, EmissaoPeloFiscoVoltaComoVeio) {
  const QString base = despejo::LeFixture(QStringLiteral("fixtures/venda-veiculo-proc.xml"));
  const QString inteira = Substitui(
      base, {{"</emit>",
              "</emit><avulsa><CNPJ>46377222000129</CNPJ><xOrgao>SECRETARIA DA FAZENDA</xOrgao><matr>123456</matr>"
              "<xAgente>MARIA FISCAL</xAgente><fone>1133334444</fone><UF>SP</UF><nDAR>DAR-99</nDAR>"
              "<dEmi>2025-03-10</dEmi><vDAR>9999999999999.99</vDAR><repEmi>POSTO FISCAL 1</repEmi>"
              "<dPag>2025-03-11</dPag></avulsa>"}});
  const QString minima = Substitui(
      base, {{"</emit>",
              "</emit><avulsa><CNPJ>46377222000129</CNPJ><xOrgao>SECRETARIA DA FAZENDA</xOrgao><matr>123456</matr>"
              "<xAgente>MARIA FISCAL</xAgente><UF>SP</UF><repEmi>POSTO FISCAL 1</repEmi></avulsa>"}});
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(inteira, nota, erro)) << erro.toStdString();
  EXPECT_EQ(nota.Avulsa.vDAR, u"9999999999999.99");
  EXPECT_EQ(nota.Avulsa.dPag, u"2025-03-11");
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  for (const QString &xml : {inteira, minima}) EXPECT_EQ(PerdasNaVolta400(xml, pasta), QStringList());
}

// This system's options entry (OBSZYN) holding what its options cannot say goes back as it came:
// a note with no key was dropped, and of two entries so named the first was lost.
TEST(DocumentosAvulsos, EntradaDeOpcoesVoltaInteira) {
  const QString base = despejo::LeFixture(QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"));
  const char *vendedor = "<obsCont xCampo=\"VENDEDOR\"><xTexto>CARLOS</xTexto></obsCont>";
  const QString casos[] = {
      Substitui(base, {{vendedor, "<obsCont xCampo=\"VENDEDOR\"><xTexto>CARLOS</xTexto></obsCont>"
                                  "<obsCont xCampo=\"OBSZYN\"><xTexto>ENTREGAR PELA MANHA</xTexto></obsCont>"}}),
      Substitui(base, {{vendedor, "<obsCont xCampo=\"OBSZYN\"><xTexto>PDESC=S;XYZ=1</xTexto></obsCont>"
                                  "<obsCont xCampo=\"VENDEDOR\"><xTexto>CARLOS</xTexto></obsCont>"
                                  "<obsCont xCampo=\"OBSZYN\"><xTexto>VDESC=S;ANOTACAO</xTexto></obsCont>"}}),
  };
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  for (const QString &xml : casos) {
    SCOPED_TRACE(xml.mid(xml.indexOf(QLatin1String("<infAdic>")), 400).toStdString());
    EXPECT_EQ(PerdasNaVolta400(xml, pasta), QStringList());
  }
}

// Each shape of this system's options entry, first where the writer puts it, is written back as
// it was read: no piece doubled, none lost, whether the entry is taken apart or kept whole.
TEST(DocumentosAvulsos, EntradaDeOpcoesVoltaComoVeio) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  const QString base = despejo::LeFixture(QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"));
  const char *vendedor = "<obsCont xCampo=\"VENDEDOR\"><xTexto>CARLOS</xTexto></obsCont>";
  const char *opcoes[] = {
      "VEND=Ana;Rui",              // a kept key whose value holds ";"
      "VEND=Ana;Rui;PDESC=S",      // ... followed by an option
      "VEND=Ana;;Rui",             // ... with an empty piece inside
      "PDESC=S;Rui",               // a note right after an option: kept whole
      "VTRANSP=A=B",               // an option whose value holds "="
      "VTRANSP=A=B;XYZ=1",
      "IMPCRT=1;VEND=A=B;C;TDESC=S",
      "PDESC=S; ;VDESC=N",         // a blank piece
      "PDESC=S;",
      "ENTREGAR;VEND=Ana;Rui",     // a bare note, then a kept key
  };
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  for (const char *texto : opcoes) {
    SCOPED_TRACE(texto);
    const QString entrada = QStringLiteral("<obsCont xCampo=\"OBSZYN\"><xTexto>%1</xTexto></obsCont>").arg(QString::fromUtf8(texto));
    const QString xml = Substitui(base, {{vendedor, (entrada + QString::fromUtf8(vendedor)).toUtf8().constData()}});
    const idaevolta::Volta v = idaevolta::Executa(xml, cert.PFXModerno, cert.Senha, pasta);
    ASSERT_EQ(v.Erro, QString());
    EXPECT_EQ(v.ErrosDeEsquema, QStringList());
    EXPECT_EQ(v.Escrito.count(QStringLiteral("xCampo=\"OBSZYN\"")), 1) << v.Escrito.toStdString();
    EXPECT_TRUE(v.Escrito.contains(entrada)) << v.Escrito.toStdString();
    QStringList diferentes;
    for (const comparaxml::Diferenca &d : v.Xml.Outras) diferentes << d.Texto();
    for (const comparaxml::Diferenca &d : v.Xml.Acrescentados) diferentes << d.Texto();
    EXPECT_EQ(diferentes, QStringList());
  }
}

// A recipient without a postal code, in Brazil or abroad, is written back without one: no
// "00000000" is made up for it. The issuer's, which the schema requires, is always written.
TEST(DocumentosAvulsos, DestinatarioSemCEPVoltaSemEle) {
  const QString base = despejo::LeFixture(QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"));
  const QString semCEP = Substitui(base, {{"<UF>MG</UF><CEP>30120010</CEP>", "<UF>MG</UF>"}});
  const QString exterior =
      Substitui(base, {{"<dest><CNPJ>17155730000164</CNPJ>", "<dest><idEstrangeiro>AB-123</idEstrangeiro>"},
                       {"<cMun>3106200</cMun><xMun>BELO HORIZONTE</xMun><UF>MG</UF><CEP>30120010</CEP><cPais>1058</cPais>"
                        "<xPais>BRASIL</xPais>",
                        "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>1600</cPais><xPais>CHINA</xPais>"},
                       {"<indIEDest>1</indIEDest><IE>0623079040081</IE>", "<indIEDest>9</indIEDest>"}});
  for (const QString &xml : {semCEP, exterior}) {
    TNotaFiscalEletronica nota;
    QString erro;
    ASSERT_TRUE(idaevolta::LeNFe(xml, nota, erro)) << erro.toStdString();
    idaevolta::Completa(nota, xml);
    QString escrito;
    ASSERT_TRUE(uNFeSerializer::TNFeSerializer().NotaToXML(nota, escrito, erro)) << erro.toStdString();
    const escrita400::Xp xp(escrito);
    EXPECT_EQ(xp.Conta("dest/enderDest/CEP"), 0);
    EXPECT_EQ(xp("emit/enderEmit/CEP"), u"13070000");
    EXPECT_EQ(escrita400::AssinaEValida(escrito), QString());
  }
}

// The same in the layouts before 4.00, whose enderDest also takes no postal code: the export
// invoices of 2.00 and 3.10, to a buyer abroad with none, are written back without one and valid.
TEST(DocumentosAvulsos, DestinatarioSemCEPVoltaSemEleEm200E310) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  const std::pair<const char *, const char *> casos[] = {
      {"fixtures/nfe310/exportacao-contingencia.xml", "nfe_v3.10.xsd"},
      {"fixtures/nfe200/exportacao-contingencia.xml", "nfe_v2.00.xsd"},
  };
  for (const auto &[arquivo, esquema] : casos) {
    SCOPED_TRACE(arquivo);
    const QString xml = despejo::LeFixture(QString::fromLatin1(arquivo));
    ASSERT_FALSE(xml.contains(QRegularExpression(QStringLiteral("<enderDest>(?:(?!</enderDest>).)*<CEP>"),
                                                 QRegularExpression::DotMatchesEverythingOption)));
    QELVADI_PASTA_ESQUEMAS(pasta, QString::fromLatin1(esquema));
    const idaevolta::Volta v = idaevolta::Executa(xml, cert.PFXModerno, cert.Senha, pasta);
    ASSERT_EQ(v.Erro, QString());
    EXPECT_EQ(v.ErrosDeEsquema, QStringList());
    QStringList acrescentados;
    for (const comparaxml::Diferenca &d : v.Xml.Acrescentados) acrescentados << d.Texto();
    EXPECT_EQ(acrescentados, QStringList());
    EXPECT_FALSE(v.Escrito.contains(QRegularExpression(QStringLiteral("<enderDest>(?:(?!</enderDest>).)*<CEP>"),
                                                       QRegularExpression::DotMatchesEverythingOption)));
    EXPECT_TRUE(v.Escrito.contains(QRegularExpression(QStringLiteral("<enderEmit>(?:(?!</enderEmit>).)*<CEP>\\d{8}</CEP>"),
                                                      QRegularExpression::DotMatchesEverythingOption)));
  }
}

// The scale of production as each item read had it, with the maker named where it was not made in
// relevant scale, and the tax benefit code: an item without indEscala gets none, instead of the
// "S" the writer gives the invoices built here.
TEST(DocumentosAvulsos, EscalaFabricanteEBeneficioComoLidos) {
  TNotaFiscalEletronica nota;
  QString erro;
  const QString xml = despejo::LeFixture(QStringLiteral("fixtures/nfe400/produto-itens.xml"));
  ASSERT_TRUE(idaevolta::LeNFe(xml, nota, erro)) << erro.toStdString();
  idaevolta::Completa(nota, xml);
  QString escrito;
  ASSERT_TRUE(uNFeSerializer::TNFeSerializer().NotaToXML(nota, escrito, erro)) << erro.toStdString();
  const escrita400::Xp xp(escrito);
  EXPECT_EQ(xp("det[@nItem='1']/prod/indEscala"), u"N");
  EXPECT_EQ(xp("det[@nItem='1']/prod/CNPJFab"), u"60746948000112");
  EXPECT_EQ(xp("det[@nItem='1']/prod/cBenef"), u"SP810001");
  EXPECT_EQ(xp("det[@nItem='2']/prod/indEscala"), u"S");
  EXPECT_EQ(xp("det[@nItem='4']/prod/CEST"), u"0100300");
  EXPECT_EQ(xp.Conta("det[@nItem='4']/prod/indEscala"), 0);
  EXPECT_EQ(escrita400::AssinaEValida(escrito), QString());
}

// Each declaration's way of transport, AFRMM and acquirer as the document has them: the writer
// writes them back from here, and a declaration built here names the issuer instead.
TEST(DocumentosAvulsos, LidosViaAFRMMEAdquirenteDeCadaDeclaracao) {
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(ImportacoesPorTerceiros(despejo::LeFixture(
                                   QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"))),
                               nota, erro))
      << erro.toStdString();
  ASSERT_EQ(nota.Produtos.size(), 3u);
  const TProduto &p = *nota.Produtos[2];
  ASSERT_EQ(p.OutrasDI.size(), 2u);
  struct Esperado {
    const TDI &di;
    const char *via, *intermedio, *cnpj, *cpf, *uf;
    bool temAFRMM;
    double vAFRMM;
  };
  const Esperado casos[] = {
      {p.DI, "1", "1", "", "", "", true, 37.63},
      {p.OutrasDI[0], "7", "2", "33000167000101", "", "MG", false, 0},
      {p.OutrasDI[1], "1", "3", "", "12345678909", "RJ", false, 0},
  };
  for (const Esperado &c : casos) {
    SCOPED_TRACE(c.di.nDI.toStdString());
    EXPECT_TRUE(c.di.ComoLido);
    EXPECT_EQ(c.di.tpViaTransp, QString::fromLatin1(c.via));
    EXPECT_EQ(c.di.tpIntermedio, QString::fromLatin1(c.intermedio));
    EXPECT_EQ(c.di.CNPJ, QString::fromLatin1(c.cnpj));
    EXPECT_EQ(c.di.CPF, QString::fromLatin1(c.cpf));
    EXPECT_EQ(c.di.UFTerceiro, QString::fromLatin1(c.uf));
    EXPECT_EQ(c.di.TemAFRMM, c.temAFRMM);
    EXPECT_DOUBLE_EQ(c.di.vAFRMM, c.vAFRMM);
  }
}

// Every declaration with every addition, every volume with its seals and another program's
// entry, in the document's order, and a CST 99 IPI with its amount; the first declaration and
// volume in the fields every caller knows.
TEST(DocumentosAvulsos, LidasTodasAsDeclaracoesVolumesEObservacoes) {
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(ImportacoesVolumesEIPI99(despejo::LeFixture(
                                   QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"))),
                               nota, erro))
      << erro.toStdString();
  ASSERT_EQ(nota.Produtos.size(), 3u);
  const TProduto &p = *nota.Produtos[2];
  EXPECT_EQ(p.DI.nDI, u"2501234567");
  EXPECT_EQ(p.DI.cFabricante, u"FAB-77");
  EXPECT_EQ(p.DI.nDraw, u"");
  ASSERT_EQ(p.DI.OutrasAdicoes.size(), 1u);
  EXPECT_EQ(p.DI.OutrasAdicoes[0].nSeqAdic, 2);
  EXPECT_EQ(p.DI.OutrasAdicoes[0].cFabricante, u"FAB-78");
  EXPECT_EQ(p.DI.OutrasAdicoes[0].nDraw, u"20250000001");
  ASSERT_EQ(p.OutrasDI.size(), 1u);
  const TDI &segunda = p.OutrasDI[0];
  EXPECT_EQ(segunda.nDI, u"2501234568");
  EXPECT_EQ(segunda.xLocDesemb, u"PARANAGUA");
  EXPECT_EQ(segunda.UFDesemb, u"PR");
  EXPECT_EQ(segunda.cExportador, u"EXP-DE-02");
  EXPECT_EQ(segunda.tpIntermedio, u"1");
  EXPECT_EQ(segunda.cFabricante, u"FAB-80");
  EXPECT_DOUBLE_EQ(segunda.vDescDI, 15.30);
  ASSERT_EQ(segunda.OutrasAdicoes.size(), 1u);
  EXPECT_EQ(segunda.OutrasAdicoes[0].nAdicao, 2);
  EXPECT_EQ(segunda.OutrasAdicoes[0].cFabricante, u"FAB-81");

  const TFrete &f = nota.Frete;
  EXPECT_EQ(f.qVol, 3);
  EXPECT_EQ(f.nVol, u"1/3");
  EXPECT_EQ(f.Lacres, QStringList({"L-0001", "L-0002"}));
  ASSERT_EQ(f.OutrosVolumes.size(), 1u);
  EXPECT_EQ(f.OutrosVolumes[0].qVol, 1);
  EXPECT_EQ(f.OutrosVolumes[0].esp, u"PALETE");
  EXPECT_EQ(f.OutrosVolumes[0].nVol, u"3/3");
  EXPECT_DOUBLE_EQ(f.OutrosVolumes[0].pesoB, 40);
  EXPECT_EQ(f.OutrosVolumes[0].Lacres, QStringList({"L-0003", "L-0004", "L-0005"}));

  ASSERT_EQ(nota.ObsContDeOutros.size(), 1u);
  EXPECT_EQ(nota.ObsContDeOutros[0]->xCampo, u"VENDEDOR");
  EXPECT_EQ(nota.ObsContDeOutros[0]->xTexto, u"CARLOS");

  EXPECT_EQ(nota.Produtos[0]->Imposto.IPI.CST(), u"99");
  EXPECT_DOUBLE_EQ(nota.Produtos[0]->Imposto.IPI.vIPI, 7.42);
}

// The product groups of 4.00 in the model as the document has them: every batch, the medicine,
// the weapons, the fuel's optional elements (the absent ones absent), the item's observations,
// the reliefs of the ST, the effective values marked as read, the ferry and each process.
TEST(DocumentosAvulsos, LidosOsGruposDoProduto400) {
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(
      GruposDoProduto400(despejo::LeFixture(QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"))), nota,
      erro))
      << erro.toStdString();
  ASSERT_EQ(nota.Produtos.size(), 3u);
  const TProduto &med = *nota.Produtos[0];
  ASSERT_EQ(med.Rastro.size(), 2u);
  EXPECT_EQ(med.Rastro[0].nLote, u"L-2025-01");
  EXPECT_DOUBLE_EQ(med.Rastro[0].qLote, 2);
  EXPECT_EQ(despejo::DataHoraTexto(med.Rastro[0].dFab), u"2025-01-10 00:00:00.000");
  EXPECT_EQ(despejo::DataHoraTexto(med.Rastro[0].dVal), u"2027-01-10 00:00:00.000");
  EXPECT_EQ(med.Rastro[0].cAgreg, u"AGR-0001");
  EXPECT_EQ(med.Rastro[1].nLote, u"L-2025-02");
  EXPECT_DOUBLE_EQ(med.Rastro[1].qLote, 2.5);
  EXPECT_EQ(med.Rastro[1].cAgreg, u"");
  EXPECT_TRUE(med.Med.Informado);
  EXPECT_EQ(med.Med.cProdANVISA, u"ISENTO");
  EXPECT_EQ(med.Med.xMotivoIsencao, u"PRODUTO DISPENSADO DE REGISTRO");
  EXPECT_DOUBLE_EQ(med.Med.vPMC, 45.90);
  EXPECT_EQ(med.infProdNFF.cProdFisco, u"12345678901234");
  EXPECT_EQ(med.infProdNFF.cOperNFF, u"12345");
  EXPECT_EQ(med.infProdEmb.xEmb, u"CAIXA");
  EXPECT_DOUBLE_EQ(med.infProdEmb.qVolEmb, 4);
  EXPECT_EQ(med.ObsItem.ContCampo, u"GARANTIA");
  EXPECT_EQ(med.ObsItem.ContTexto, u"90 DIAS");
  EXPECT_EQ(med.ObsItem.FiscoCampo, u"LOTE");
  EXPECT_EQ(med.ObsItem.FiscoTexto, u"2025/03");
  EXPECT_TRUE(med.Imposto.ICMS.EfetivoLido);
  EXPECT_DOUBLE_EQ(med.Imposto.ICMS.vICMSEfet, 24.06);

  const TCombustivel &c = nota.Produtos[1]->Combustivel;
  EXPECT_EQ(c.pGLP, std::optional<double>(50));
  EXPECT_EQ(c.vPart, std::optional<double>(15.30));
  EXPECT_EQ(c.pMixGN, std::nullopt);
  EXPECT_EQ(c.qTemp, std::optional<double>(2.5));
  EXPECT_EQ(c.CODIF, u"123456789");
  EXPECT_EQ(c.UFCons, u"MG");
  ASSERT_TRUE(c.CIDE.has_value());
  EXPECT_DOUBLE_EQ(c.CIDE->vCIDE, 0.25);
  ASSERT_TRUE(c.encerrante.has_value());
  EXPECT_EQ(c.encerrante->nBomba, u"2");
  EXPECT_DOUBLE_EQ(c.encerrante->vEncFin, 1002.5);
  EXPECT_EQ(c.pBio, std::optional<double>(12));
  ASSERT_EQ(c.origComb.size(), 2u);
  EXPECT_EQ(c.origComb[1].indImport, u"1");
  EXPECT_EQ(c.origComb[1].cUFOrig, u"41");
  EXPECT_DOUBLE_EQ(c.origComb[1].pOrig, 40);
  EXPECT_DOUBLE_EQ(nota.Produtos[1]->Imposto.ICMS.vICMSSTDeson, 5.83);
  EXPECT_EQ(nota.Produtos[1]->Imposto.ICMS.motDesICMSST, u"12");
  EXPECT_FALSE(nota.Produtos[1]->Imposto.ICMS.EfetivoLido);

  const TProduto &armas = *nota.Produtos[2];
  ASSERT_EQ(armas.Armas.size(), 2u);
  EXPECT_EQ(armas.Armas[0].tpArma, u"0");
  EXPECT_EQ(armas.Armas[1].nSerie, u"SN-0002");
  EXPECT_EQ(armas.Armas[1].nCano, u"CN-0002");
  EXPECT_EQ(armas.Armas[1].descr, u"CARABINA CALIBRE 22");
  EXPECT_FALSE(armas.Med.Informado);
  EXPECT_EQ(armas.Imposto.ICMS.motDesICMSST, u"9");

  EXPECT_EQ(nota.Frete.balsa, u"BALSA RIO TIETE 7");
  EXPECT_EQ(nota.NProc, u"0012345-67.2024.8.26.0114");
  EXPECT_EQ(nota.IndProc, 1);
  ASSERT_EQ(nota.OutrosProcRef.size(), 1u);
  EXPECT_EQ(nota.OutrosProcRef[0].nProc, u"PA-2025-0099");
  EXPECT_EQ(nota.OutrosProcRef[0].indProc, 9);
}

// Each subgroup of IBS and CBS lands in the item's block of what was read, with its decimals and
// which branch of a choice the document took; the groups an item lacks stay unmarked.
TEST(DocumentosAvulsos, LidosOsSubgruposDaReforma400) {
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(
      SubgruposDaReforma400(despejo::LeFixture(QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"))), nota,
      erro))
      << erro.toStdString();
  ASSERT_EQ(nota.Produtos.size(), 3u);
  const TReformaLida &a = nota.Produtos[0]->Imposto.Lida;
  const TMonofasiaLida &m = a.Monofasia;
  ASSERT_TRUE(m.Lido);
  EXPECT_TRUE(m.Padrao && m.Reten && m.Ret && m.Dif);
  EXPECT_DOUBLE_EQ(m.qBCMono, 12345678901.1234);
  EXPECT_DOUBLE_EQ(m.adRemIBS, 123.1234);
  EXPECT_DOUBLE_EQ(m.vIBSMono, 1234567890123.45);
  EXPECT_DOUBLE_EQ(m.adRemCBSReten, 0.9025);
  EXPECT_DOUBLE_EQ(m.vCBSMonoRet, 13.99);
  EXPECT_DOUBLE_EQ(m.pDifIBS, 33.3333);
  EXPECT_DOUBLE_EQ(m.vCBSMonoDif, 0.41);
  EXPECT_DOUBLE_EQ(m.vTotIBSMonoItem, 1234567890108.15);
  EXPECT_DOUBLE_EQ(m.vTotCBSMonoItem, 81.66);
  EXPECT_EQ(nota.Produtos[0]->Imposto.TribNFe.CST, u"620");
  ASSERT_TRUE(a.EstornoCred.Lido);
  EXPECT_DOUBLE_EQ(a.EstornoCred.vCBSEstCred, 45.90);
  const TCredPresOperLida &cp = a.CredPresOper;
  ASSERT_TRUE(cp.Lido);
  EXPECT_EQ(cp.cCredPres, u"01");
  EXPECT_DOUBLE_EQ(cp.vBCCredPres, 148.49);
  EXPECT_TRUE(cp.IBS.Lido);
  EXPECT_FALSE(cp.IBS.CondSus);
  EXPECT_DOUBLE_EQ(cp.IBS.pCredPres, 1.0525);
  EXPECT_DOUBLE_EQ(cp.IBS.vCredPres, 1.56);
  EXPECT_TRUE(cp.CBS.Lido);
  EXPECT_TRUE(cp.CBS.CondSus);
  EXPECT_DOUBLE_EQ(cp.CBS.vCredPres, 4.45);
  EXPECT_FALSE(a.TransfCred.Lido || a.AjusteCompet.Lido);

  const TReformaLida &b = nota.Produtos[1]->Imposto.Lida;
  ASSERT_TRUE(b.TransfCred.Lido);
  EXPECT_DOUBLE_EQ(b.TransfCred.vIBS, 15.30);
  EXPECT_DOUBLE_EQ(b.TransfCred.vCBS, 30.60);
  EXPECT_TRUE(b.CredPresOper.Lido);
  EXPECT_EQ(b.CredPresOper.cCredPres, u"09");
  EXPECT_FALSE(b.CredPresOper.IBS.Lido || b.CredPresOper.CBS.Lido);
  EXPECT_FALSE(b.Monofasia.Lido || b.EstornoCred.Lido);

  const TReformaLida &c = nota.Produtos[2]->Imposto.Lida;
  ASSERT_TRUE(c.AjusteCompet.Lido);
  EXPECT_EQ(c.AjusteCompet.competApur, u"2026-01");
  EXPECT_DOUBLE_EQ(c.AjusteCompet.vIBS, 0.01);
  EXPECT_DOUBLE_EQ(c.AjusteCompet.vCBS, 45.90);
  ASSERT_TRUE(c.EstornoCred.Lido);
  EXPECT_DOUBLE_EQ(c.EstornoCred.vIBSEstCred, 0);
  EXPECT_DOUBLE_EQ(c.EstornoCred.vCBSEstCred, 15.31);
  EXPECT_FALSE(c.CredPresOper.Lido || c.Monofasia.Lido);
  ASSERT_TRUE(c.CredPresIBSZFM.Lido);
  EXPECT_EQ(c.CredPresIBSZFM.competApur, u"2026-02");
  EXPECT_EQ(c.CredPresIBSZFM.tpCredPresIBSZFM, u"0");
  EXPECT_DOUBLE_EQ(c.CredPresIBSZFM.vCredPresIBSZFM, 0);
  EXPECT_FALSE(a.CredPresIBSZFM.Lido || b.CredPresIBSZFM.Lido);

  const TTotalIBSCBSTot &t = nota.TotalIBSCBSTot;
  EXPECT_TRUE(t.MonoLido);
  EXPECT_DOUBLE_EQ(t.vIBSMono, 1234567890123.45);
  EXPECT_DOUBLE_EQ(t.vCBSMonoReten, 36.10);
  EXPECT_DOUBLE_EQ(t.vCBSMonoRet, 13.99);
  EXPECT_DOUBLE_EQ(t.vIBSEstCred, 15.30);
  EXPECT_DOUBLE_EQ(t.vCBSEstCred, 61.21);
}

// The tax returned of each part of the ordinary computation, and the totals' presumed credits.
TEST(DocumentosAvulsos, LidosTributoDevolvidoECreditosPresumidosDosTotais400) {
  TNotaFiscalEletronica nota;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(DevolucaoECreditoPresumido400(despejo::LeFixture(
                                   QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"))),
                               nota, erro))
      << erro.toStdString();
  ASSERT_EQ(nota.Produtos.size(), 3u);
  const TDevTribLida &d = nota.Produtos[0]->Imposto.Lida.DevTrib;
  EXPECT_TRUE(d.IBSUF && d.IBSMun && d.CBS);
  EXPECT_DOUBLE_EQ(d.vDevTribIBSUF, 0.05);
  EXPECT_DOUBLE_EQ(d.vDevTribIBSMun, 0.02);
  EXPECT_DOUBLE_EQ(d.vDevTribCBS, 0.45);
  const TDevTribLida &semIBSCBS = nota.Produtos[1]->Imposto.Lida.DevTrib;
  EXPECT_FALSE(semIBSCBS.IBSUF || semIBSCBS.IBSMun || semIBSCBS.CBS);
  const TTotalIBSCBSTot &t = nota.TotalIBSCBSTot;
  EXPECT_DOUBLE_EQ(t.vCredPresIBS, 1.48);
  EXPECT_DOUBLE_EQ(t.vCredPresCondSusIBS, 0.01);
  EXPECT_DOUBLE_EQ(t.vCredPresCBS, 3.71);
  EXPECT_DOUBLE_EQ(t.vCredPresCondSusCBS, 45.90);
  EXPECT_DOUBLE_EQ(t.vDevTrib_CBS, 0.45);
  EXPECT_FALSE(t.MonoLido);
}

// In 2.00 and 3.10 each med is a batch with its own price, and the trailers and the wagon are
// the transport's.
TEST(DocumentosAvulsos, LidosLotesEReboquesDosLeiautesAnteriores) {
  TNotaFiscalEletronica n310;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(
      GruposDoProduto310(despejo::LeFixture(QStringLiteral("fixtures/nfe310/autopecas-interestadual.xml"))), n310,
      erro))
      << erro.toStdString();
  ASSERT_EQ(n310.Produtos.size(), 4u);
  const TProduto &med = *n310.Produtos[0];
  EXPECT_TRUE(med.Med.Informado);
  ASSERT_EQ(med.Rastro.size(), 2u);
  EXPECT_EQ(med.Rastro[1].nLote, u"LT-02");
  EXPECT_DOUBLE_EQ(med.Rastro[0].vPMC, 45.90);
  EXPECT_DOUBLE_EQ(med.Rastro[1].vPMC, 47.10);
  EXPECT_DOUBLE_EQ(med.Med.vPMC, 45.90);
  EXPECT_EQ(n310.Produtos[2]->Armas.size(), 2u);
  EXPECT_EQ(n310.Produtos[3]->Combustivel.pMixGN, std::optional<double>(12.5));
  ASSERT_TRUE(n310.Produtos[3]->Combustivel.encerrante.has_value());
  EXPECT_EQ(n310.Produtos[3]->Combustivel.encerrante->nBomba, u"");
  EXPECT_EQ(n310.Frete.vagao, u"VG-0451");
  EXPECT_EQ(n310.Frete.placa, u"");
  EXPECT_EQ(n310.NProc, u"0012345-67.2015.8.13.0079");
  ASSERT_EQ(n310.OutrosProcRef.size(), 1u);
  EXPECT_EQ(n310.OutrosProcRef[0].indProc, 9);

  TNotaFiscalEletronica n200;
  ASSERT_TRUE(idaevolta::LeNFe(
      GruposDoTransporte200(despejo::LeFixture(QStringLiteral("fixtures/nfe200/simples-nacional.xml"))), n200, erro))
      << erro.toStdString();
  EXPECT_EQ(n200.LocalRetirada.CpfCnpj, u"11222333000262");
  EXPECT_EQ(n200.LocalRetirada.UF, u"MG");
  ASSERT_EQ(n200.Frete.Reboques.size(), 2u);
  EXPECT_EQ(n200.Frete.Reboques[0].placa, u"GZX1021");
  EXPECT_EQ(n200.Frete.Reboques[0].RNTC, u"00123457");
  EXPECT_EQ(n200.Frete.Reboques[1].UF, u"SP");
  EXPECT_EQ(n200.Frete.Reboques[1].RNTC, u"");
  EXPECT_EQ(n200.NProc, u"0012345-67.2012.8.13.0027");
  ASSERT_EQ(n200.OutrosProcRef.size(), 1u);
  EXPECT_EQ(n200.OutrosProcRef[0].nProc, u"PA-2012-0042");
}

// The export details, every presumed credit, the NVE, the other bar codes and the referenced item
// in the model as the documents of 4.00 and 3.10 have them, the absent parts absent.
TEST(DocumentosAvulsos, LidosExportacaoCreditosENVE) {
  TNotaFiscalEletronica n400;
  QString erro;
  ASSERT_TRUE(idaevolta::LeNFe(
      ItensComExportacao400(despejo::LeFixture(QStringLiteral("fixtures/nfe400/autopecas-interestadual.xml"))), n400,
      erro))
      << erro.toStdString();
  ASSERT_EQ(n400.Produtos.size(), 3u);
  const TProduto &p = *n400.Produtos[0];
  EXPECT_EQ(p.cBarra, u"PF-0123-A");
  EXPECT_EQ(p.cBarraTrib, u"PF-0123-T");
  EXPECT_EQ(p.NVE, QStringList({QStringLiteral("AA0001"), QStringLiteral("AB0002")}));
  EXPECT_EQ(p.CCredPresumido, u"SP000201");
  EXPECT_DOUBLE_EQ(p.VCredPresumido, 2.23);
  ASSERT_EQ(p.OutrosCred.size(), 1u);
  EXPECT_EQ(p.OutrosCred[0].cCredPresumido, u"SP00020202");
  EXPECT_DOUBLE_EQ(p.OutrosCred[0].pCredPresumido, 2.25);
  EXPECT_DOUBLE_EQ(p.OutrosCred[0].vCredPresumido, 3.34);
  ASSERT_EQ(p.DetExport.size(), 2u);
  EXPECT_EQ(p.DetExport[0].nDraw, u"20250012345");
  EXPECT_FALSE(p.DetExport[0].exportInd.has_value());
  ASSERT_TRUE(p.DetExport[1].exportInd.has_value());
  EXPECT_EQ(p.DetExport[1].exportInd->nRE, u"123456789012");
  EXPECT_EQ(p.DetExport[1].exportInd->chNFe, u"35250211222333000181550010000111111123456783");
  EXPECT_DOUBLE_EQ(p.DetExport[1].exportInd->qExport, 2.5);
  EXPECT_TRUE(p.DFeReferenciado.Lido);
  EXPECT_EQ(p.DFeReferenciado.NItem, 2);
  EXPECT_EQ(n400.Produtos[1]->DFeReferenciado.ChaveAcesso, u"35250260746948000112550020000018771111111110");
  EXPECT_EQ(n400.Produtos[1]->DFeReferenciado.NItem, 0);
  EXPECT_FALSE(n400.Produtos[2]->DFeReferenciado.Lido);
  EXPECT_TRUE(n400.Produtos[2]->DetExport.empty());

  TNotaFiscalEletronica n310;
  ASSERT_TRUE(idaevolta::LeNFe(
      ItensComExportacao310(despejo::LeFixture(QStringLiteral("fixtures/nfe310/autopecas-interestadual.xml"))), n310,
      erro))
      << erro.toStdString();
  const TProduto &q = *n310.Produtos[0];
  EXPECT_EQ(q.NVE, QStringList({QStringLiteral("AA0001"), QStringLiteral("AB0002")}));
  ASSERT_EQ(q.DetExport.size(), 2u);
  EXPECT_EQ(q.DetExport[1].nDraw, u"");
  ASSERT_TRUE(q.DetExport[1].exportInd.has_value());
  EXPECT_DOUBLE_EQ(q.DetExport[1].exportInd->qExport, 4);
}

// The QR code read goes back only into a document of its own layout: a 3.10 QR lacks the query
// address 4.00 requires, and a 4.00 QR has a form the 3.10 pattern refuses.
TEST(DocumentosAvulsos, QrCodeSoNoLeiauteEmQueFoiLido) {
  const struct {
    const char *arquivo;
    QString (*ajuste)(const QString &);
    TVersao outra;
  } casos[] = {
      {"fixtures/nfe310/autopecas-interestadual.xml", QrCode310, tv400},
      {"fixtures/nfe400/nfce-troco.xml", nullptr, tv310},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.arquivo);
    const QString xml = despejo::LeFixture(QString::fromLatin1(c.arquivo));
    TNotaFiscalEletronica nota;
    QString erro;
    ASSERT_TRUE(idaevolta::LeNFe(c.ajuste ? c.ajuste(xml) : xml, nota, erro)) << erro.toStdString();
    ASSERT_FALSE(nota.QrCode.isEmpty());
    nota.Versao = c.outra;
    QString escrito;
    uNFeSerializer::TNFeSerializer().NotaToXML(nota, escrito, erro);
    EXPECT_TRUE(escrito.contains(QStringLiteral("<infNFe"))) << erro.toStdString();
    EXPECT_FALSE(escrito.contains(QStringLiteral("infNFeSupl")));
  }
}

namespace {

// The reform's groups as the layout lets each item carry them: on the fifth item the deferral in
// the state's part alone, the tax returned in the municipality's alone and the reduction in the
// CBS's alone, without a government purchase; on the fourth a selective tax of its codes alone
// and an ordinary computation without deferral or reduction; on the second a selective tax with
// its rate by value and its unit, and IBS/CBS of their codes alone.
QString ReformaDesigual400(const QString &xml) {
  static const QRegularExpression compraGov(QStringLiteral("<gTribCompraGov>.*</gTribCompraGov>"));
  return Substitui(
             xml,
             {{"<gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>10.0000</pDif><vDif>0.10</vDif></gDif><gDevTrib>"
               "<vDevTrib>0.00</vDevTrib></gDevTrib><gRed><pRedAliq>20.0000</pRedAliq><pAliqEfet>0.0800</pAliqEfet>"
               "</gRed>",
               "<gIBSUF><pIBSUF>0.1275</pIBSUF><gDif><pDif>10.1234</pDif><vDif>0.10</vDif></gDif>"},
              {"<gIBSMun><pIBSMun>0.0500</pIBSMun><gDif><pDif>5.0000</pDif><vDif>0.03</vDif></gDif><gRed>"
               "<pRedAliq>30.0000</pRedAliq><pAliqEfet>0.0350</pAliqEfet></gRed>",
               "<gIBSMun><pIBSMun>0.0500</pIBSMun><gDevTrib><vDevTrib>0.01</vDevTrib></gDevTrib>"},
              {"<gCBS><pCBS>0.9000</pCBS><gDif><pDif>2.0000</pDif><vDif>0.18</vDif></gDif>", "<gCBS><pCBS>0.9125</pCBS>"},
              {"<vCOFINS>10.00</vCOFINS></COFINSQtde></COFINS>",
               "<vCOFINS>10.00</vCOFINS></COFINSQtde></COFINS><IS><CSTIS>000</CSTIS><cClassTribIS>000002</cClassTribIS>"
               "</IS><IBSCBS><CST>200</CST><cClassTrib>200001</cClassTrib><gIBSCBS><vBC>125.00</vBC><gIBSUF>"
               "<pIBSUF>0.1000</pIBSUF><vIBSUF>0.13</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun>"
               "<vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.13</vIBS><gCBS><pCBS>0.9000</pCBS><vCBS>1.13</vCBS></gCBS>"
               "</gIBSCBS></IBSCBS>"},
              {"<COFINSNT><CST>04</CST></COFINSNT></COFINS>",
               "<COFINSNT><CST>04</CST></COFINSNT></COFINS><IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS>"
               "<vBCIS>250.00</vBCIS><pIS>1.2345</pIS><pISEspec>0.1234</pISEspec><uTrib>LT</uTrib>"
               "<qTrib>12345678901.1234</qTrib><vIS>3.09</vIS></IS><IBSCBS><CST>410</CST><cClassTrib>410001</cClassTrib>"
               "</IBSCBS>"}})
      .remove(compraGov);
}

}  // namespace

// Each item's reform groups come back as read: nothing lost, and no deferral, reduction (an
// effective rate of zero) or selective tax of zero added where the document had none.
TEST(DocumentosAvulsos, GruposDaReformaVoltamComoLidos) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  const QString xml = ReformaDesigual400(despejo::LeFixture(QStringLiteral("fixtures/itens-tributos.xml")));
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  const idaevolta::Volta v = idaevolta::Executa(xml, cert.PFXModerno, cert.Senha, pasta);
  ASSERT_EQ(v.Erro, QString());
  EXPECT_EQ(v.ErrosDeEsquema, QStringList());
  EXPECT_EQ(v.Fora, QStringList());
  static const QRegularExpression reforma(QStringLiteral("/imposto/(IS|IBSCBS)/"));
  QStringList acrescentados, perdidos;
  for (const comparaxml::Diferenca &d : v.Xml.Acrescentados)
    if (reforma.match(d.Caminho).hasMatch()) acrescentados << d.Texto();
  for (const comparaxml::Diferenca &d : v.Xml.Outras) perdidos << d.Texto();
  EXPECT_EQ(acrescentados, QStringList());
  EXPECT_EQ(perdidos, QStringList());
}
