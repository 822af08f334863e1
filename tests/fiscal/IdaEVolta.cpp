#include "tests/fiscal/IdaEVolta.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <libxml/tree.h>

#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/DespejaNota.h"

using namespace uNotaFiscalEletronicaObj;
using namespace procNFe_v400;

namespace idaevolta {

namespace {

// Fields that differ by design after a write and a read, as path patterns of the dump:
const QStringList kDiferencasIntencionais = {
    // the protocol, which the writer does not write;
    QStringLiteral("^Protocolo\\."),
    // values the writer forces or derives: the key and check digit it builds when the text
    // carried another;
    QStringLiteral("^Identificacao\\.cDV "),
    QStringLiteral("^ChaveDeAcesso "),
    // the recipient in homologation: the fixed name, and a CPF replaced by the fixed CNPJ;
    QStringLiteral("^Destinatario\\.xNome "),
    QStringLiteral("^Destinatario\\.(TipoPessoa|CNPJCPF) "),
    // the print options the reader turns into switches, which the writer carries only as ObsCont
    // entries given by the caller (a document without OBSZYN reads as ImpTotDesc).
    QStringLiteral("^(ImpTotDesc|ImpValDesc|ImpPerDesc|ImpDtHrSaida|ImpCRT|NaoImpIPIItem|TranspBranco) "),
};

// Whether Texto holds an element Nome, with or without a prefix (a document may name the NF-e
// namespace by one) and whatever its attributes.
bool Tem(const QString &Texto, const char *Nome) {
  return QRegularExpression(QStringLiteral("<(?:[\\w.-]+:)?%1[\\s/>]").arg(QLatin1String(Nome))).match(Texto).hasMatch();
}

xmlNode *AchaNFe(xmlNode *n) {
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "NFe")) return n;
    if (xmlNode *achado = AchaNFe(n->children)) return achado;
  }
  return nullptr;
}

}  // namespace

void Completa(TNotaFiscalEletronica &n, const QString &xml) {
  const fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(xml);
  const IXMLTNFe nfe(doc, AchaNFe(xmlDocGetRootElement(doc->Raw())));
  const IXMLInfNFe inf = nfe.infNFe();
  const QString dhEmi = inf.ide().dhEmi();
  n.TimeZone = dhEmi.right(6).left(3).toInt();
  if (n.Versao != tv400) return;
  // The intermediary of a sale through a platform, taken from the input.
  if (Tem(xml, "infIntermed")) {
    n.InfIntermed.push_back(std::make_unique<TInfIntermed>());
    n.InfIntermed.back()->CNPJ = inf.infIntermed().CNPJ();
    n.InfIntermed.back()->idCadIntTran = inf.infIntermed().idCadIntTran();
  }
  // The technician of the input, or the tests' one when the input has none.
  const bool temResp = Tem(xml, "infRespTec");
  const IXMLTInfRespTec resp = inf.infRespTec();
  n.RespTecnico.CNPJ = temResp ? resp.CNPJ() : QStringLiteral("11222333000181");
  n.RespTecnico.XContato = temResp ? resp.xContato() : QStringLiteral("Suporte Tecnico");
  n.RespTecnico.Email = temResp ? resp.email() : QStringLiteral("suporte@example.com");
  n.RespTecnico.Fone = temResp ? resp.fone() : QStringLiteral("1144445555");
  // A switch of the installation: ICMSPart in place of ICMS10 and ICMS90.
  n.GeraICMSPART = Tem(xml, "ICMSPart");
  // Another switch: the other bar codes (cBarra, cBarraTrib) beside the GTIN.
  n.GeraCBarra = Tem(xml, "cBarra") || Tem(xml, "cBarraTrib");
  n.EhOrgaoPublico = Tem(xml, "gCompraGov") || Tem(xml, "gTribCompraGov");
  const IXMLTotal total = inf.total();
  n.GeraTagsReforma = Tem(xml, "IBSCBS") || Tem(xml, "IS");
  n.DeveGerarTotaisIS = Tem(xml, "ISTot");
  n.DeveGerarTotaisCBSIBS = Tem(xml, "IBSCBSTot");
  n.DeveGerarIBSeCBSNosTotais = Tem(xml, "gIBS");
  n.DeveGerarTotaisEstCred = Tem(xml, "IBSCBSTot") && Tem(xml, "gEstornoCred");
  const IXMLDetList dets = inf.det();
  for (int i = 0; i < dets.Count() && i < int(n.Produtos.size()); ++i) {
    TImposto &t = n.Produtos[i]->Imposto;
    const QString det = dets[i].XML();
    t.IND_GIBSCBS = Tem(det, "gIBSCBS");
    t.IND_GDIF = Tem(det, "gDif");
    t.IND_GRED = Tem(det, "gRed");
    t.IND_G_TRIB_REGULAR = Tem(det, "gTribRegular");
    t.IND_GTRANSFCRED = Tem(det, "gTransfCred");
    t.IND_GAJUSTECOMPET = Tem(det, "gAjusteCompet");
    t.IND_GESTORNOCRED = Tem(det, "gEstornoCred");
    // The reader keeps the IBS/CBS values under TribNFe; the writer takes them from IBSCBS.
    const TIBSCBS &lido = t.TribNFe.GIBSCBS;
    t.IBSCBS.IBSUF = lido.IBSUF;
    t.IBSCBS.IBSMun = lido.IBSMun;
    t.IBSCBS.CBS = lido.CBS;
    t.TribNFe.GIBSCBS.vBC = t.IBSCBS.vBC;
  }
}

QStringList DiferencasDoDocumento(const QString &xml) {
  const fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(xml);
  const IXMLInfNFe inf = IXMLTNFe(doc, AchaNFe(xmlDocGetRootElement(doc->Raw()))).infNFe();
  const IXMLDetList dets = inf.det();
  const bool anterior = inf.versao() != u"4.00";
  QStringList padroes;
  // The 3.10 writer writes the print form by the model of the document; the 4.00 one so for an
  // NFC-e, and portrait or landscape, as the model holds, for an NF-e.
  const QString tpImp = inf.ide().tpImp();
  if (inf.versao() == u"3.10" || (inf.versao() == u"4.00" && (inf.ide().mod() == u"65" || (tpImp != u"1" && tpImp != u"2"))))
    padroes << QStringLiteral("^Identificacao\\.tpImp ");
  // The 2.00 writer leaves the recipient's IE empty in homologation.
  if (inf.versao() == u"2.00" && inf.ide().tpAmb() == u"2") padroes << QStringLiteral("^Destinatario\\.IE ");
  for (int i = 0; i < dets.Count(); ++i) {
    const QString det = dets[i].XML();
    // The 2.00 writer puts a service's situation from its tax amount, but for R and S.
    if (inf.versao() == u"2.00" && Tem(det, "cSitTrib")) {
      const IXMLISSQN iss = dets[i].imposto().ISSQN();
      // The 4.00 binding read here has no cSitTrib: the code is taken from the item's text.
      static const QRegularExpression rs(QStringLiteral("<(?:[\\w.-]+:)?cSitTrib>\\s*[RS]\\s*<"));
      const bool derivada = !rs.match(det).hasMatch();
      if (derivada && (std::fabs(iss.vBC().toDouble()) > 0.001 || std::fabs(iss.vISSQN().toDouble()) > 0.001))
        padroes << QStringLiteral("^Produtos\\[%1\\]\\.Imposto\\.ISSQN\\.cSitTrib ").arg(i);
    }
    const IXMLICMS icms = dets[i].imposto().ICMS();
    QStringList campos;
    // The writers keep ICMSST for the group's CSTs (4.00: 41 and 60; 2.00 and 3.10: 41, their
    // layouts' only one); another CST goes to its own group without the retained values.
    const QString cstST = icms.ICMSST().CST();
    const bool mantido = cstST == u"41" || (!anterior && cstST == u"60");
    if (Tem(det, "ICMSST") && !mantido)
      campos << QStringLiteral("vBCSTRet|pST|vICMSSubstituto|vICMSSTRet|vBCSTDest|vICMSSTDest|vBCFCP|pFCP|vFCP|"
                               "pRedBCEfet|vBCEfet|pICMSEfet|vICMSEfet");
    if (!campos.isEmpty())
      padroes << QStringLiteral("^Produtos\\[%1\\]\\.Imposto\\.ICMS\\.(%2) ").arg(i).arg(campos.join(u'|'));
    // Its destination values stand in the item's ICMSUFDest as well, where the 4.00 writer takes
    // them.
    if (!anterior && Tem(det, "ICMSST") && !mantido && !Tem(det, "ICMSUFDest"))
      padroes << QStringLiteral("^Produtos\\[%1\\]\\.Imposto\\.ICMSUFDest\\.(vBCUFDest|vICMSUFDest) ").arg(i);
  }
  return padroes;
}

QStringList Diferencas(const QString &a, const QString &b, QStringList &intencionais,
                       const QStringList &doDocumento) {
  const QStringList la = a.split(u'\n'), lb = b.split(u'\n');
  QStringList fora;
  const auto intencional = [&doDocumento](const QString &linha) {
    for (const QStringList *lista : {&kDiferencasIntencionais, &doDocumento})
      for (const QString &p : *lista)
        if (QRegularExpression(p).match(linha).hasMatch()) return true;
    return false;
  };
  const QSet<QString> sa(la.begin(), la.end()), sb(lb.begin(), lb.end());
  for (const QString &l : la)
    if (!sb.contains(l)) (intencional(l) ? intencionais : fora) << QStringLiteral("- ") + l;
  for (const QString &l : lb)
    if (!sa.contains(l)) (intencional(l) ? intencionais : fora) << QStringLiteral("+ ") + l;
  return fora;
}

bool LeNFe(const QString &Xml, TNotaFiscalEletronica &Nota, QString &Erro) {
  esquemas::EsquemaDoDocumento e;
  // A layout without a schema here (1.10) is still read; a text without an NF-e is not.
  if (!esquemas::Escolhe(Xml, e, Erro) && e.Id.isEmpty()) return false;
  Erro.clear();
  if (e.CTe) {
    Erro = QStringLiteral("o documento é um CT-e, não uma NF-e");
    return false;
  }
  // The key is what follows "NFe": an Id without it would give a key shifted by its own text.
  static const QRegularExpression id(QStringLiteral("^NFe\\d{44}$"));
  if (!id.match(e.Id).hasMatch()) {
    Erro = QStringLiteral("o Id de infNFe (\"%1\") não é \"NFe\" seguido dos 44 dígitos da chave").arg(e.Id);
    return false;
  }
  QString erro;
  if (uNFeSerializer::TNFeSerializer().XMLToNota(Xml, Nota, erro)) {
    Erro = erro.trimmed();
    return false;
  }
  if (Nota.ChaveDeAcesso() != e.Id.mid(3)) {
    Erro = QStringLiteral("a chave lida (%1) não é a do Id (%2)").arg(Nota.ChaveDeAcesso(), e.Id.mid(3));
    return false;
  }
  return true;
}

Volta Executa(const QString &Entrada, const QString &Pfx, const QString &Senha, const QString &Pasta) {
  Volta v;
  TNotaFiscalEletronica lida;
  if (!LeNFe(Entrada, lida, v.Erro)) return v;
  Completa(lida, Entrada);
  QString escrito;
  v.Escreveu = uNFeSerializer::TNFeSerializer().NotaToXML(lida, escrito, v.ErroEscrita);
  v.ErroEscrita = v.ErroEscrita.trimmed();
  if (escrito.isEmpty()) {
    v.Erro = QStringLiteral("NotaToXML não escreveu o documento: %1").arg(v.ErroEscrita);
    return v;
  }
  NFeUtil::TNFeUtil util;
  QString msg;
  if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, escrito, {}, v.Escrito, msg, Pfx, Senha)) {
    v.Erro = QStringLiteral("assinatura: %1").arg(msg);
    return v;
  }
  QString erro;
  if (!esquemas::Escolhe(v.Escrito, v.Esquema, erro)) {
    v.Erro = QStringLiteral("saída: %1").arg(erro);
    return v;
  }
  const QString xsd = esquemas::CaminhoDoEsquema(v.Esquema, Pasta, erro);
  if (xsd.isEmpty()) {
    v.Erro = erro;
    return v;
  }
  v.ErrosDeEsquema = NFeUtil::ErrosDeEsquema(xsd, v.Escrito);

  TNotaFiscalEletronica relida;
  if (!LeNFe(v.Escrito, relida, erro)) {
    v.Erro = QStringLiteral("saída relida: %1").arg(erro);
    return v;
  }
  Completa(relida, v.Escrito);
  const QStringList doDocumento = DiferencasDoDocumento(Entrada);
  v.Fora = Diferencas(despejo::DespejaNota(lida), despejo::DespejaNota(relida), v.Intencionais, doDocumento);
  v.Xml = comparaxml::Compara(Entrada, v.Escrito, v.Esquema.Versao);
  return v;
}

}  // namespace idaevolta
