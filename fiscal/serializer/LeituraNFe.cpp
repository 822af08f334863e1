// The code tables and options that the layout readers share.
#include "fiscal/serializer/LeituraNFe.h"

#include <QHash>
#include <QRegularExpression>
#include <libxml/tree.h>

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/XmlNode.h"
#include "platform/runtime/DateFormat.h"

namespace uNFeSerializer::leitura {

TTipoNota TipoNota(const QString &c) { return c == u"1" ? tnSaida : tnEntrada; }
TTipoImpressao TipoImpressao(const QString &c) { return c == u"1" ? tiRetrato : tiPaisagem; }
TTipoAmbiente TipoAmbiente(const QString &c) { return c == u"1" ? taProducao : taHomologacao; }

TFormaPagamento FormaPagamento(const QString &c) {
  if (c == u"0") return fpAVista;
  if (c == u"1") return fpAPrazo;
  return fpOutros;
}

TProcessoEmissao ProcessoEmissao(const QString &c) {
  if (c == u"0") return peAplicativoContribuinte;
  if (c == u"1") return peAvusaFisco;
  if (c == u"2") return peAvulsaSiteFisco;
  return peAvulsaAplicativoFisco;
}

TFinalidade Finalidade(const QString &c, bool Reforma) {
  if (c == u"1") return fnNormal;
  if (c == u"2") return fnComplementar;
  if (c == u"4") return fnDevolucaoRetorno;
  // A credit or debit note is one whatever the installation's switch: read as an adjustment, it
  // went back out as finNFe 3. Only the 4.00 reader asks for them; the older layouts have no 5
  // or 6 and keep reading any other code as an adjustment.
  if (Reforma && c == u"5") return fnCredito;
  if (Reforma && c == u"6") return fnDebito;
  return fnAjuste;
}

TFormaEmissao FormaEmissao(const QString &c, TFormaEmissao Atual, bool NFCe) {
  static const QHash<QString, TFormaEmissao> tabela = {
      {QStringLiteral("1"), feNormal},   {QStringLiteral("2"), feContingenciaOFF},
      {QStringLiteral("3"), feContingenciaSCAN}, {QStringLiteral("4"), feDPEC},
      {QStringLiteral("6"), feSVCAN},    {QStringLiteral("7"), feSVCRS}};
  if (NFCe && c == u"9") return feContingenciaNFCE;
  return tabela.value(c, Atual);
}

TModDetBaseCalculoICMS ModBC(const QString &c) {
  if (c == u"0") return miMargemValorAgregado;
  if (c == u"1") return miPauta;
  if (c == u"2") return miPrecoTabelado;
  return miValorOperacao;
}

TModDetBaseCalculoICMSST ModBCSTAte4(const QString &c, TModDetBaseCalculoICMSST Outro) {
  if (c == u"0") return msPrecoTabelado;
  if (c == u"1") return msListaNegativa;
  if (c == u"2") return msListaPositiva;
  if (c == u"3") return msListaNeutra;
  if (c == u"4") return msMargemValorAgregado;
  return Outro;
}

// The UTC offset in minutes that ends a date-time of the schema ("-03:00", "+00:00"); false for a
// text without one.
namespace {

bool Deslocamento(const QString &Texto, int &Minutos) {
  static const QRegularExpression fim(QStringLiteral("([+-])(\\d\\d):(\\d\\d)$"));
  const QRegularExpressionMatch m = fim.match(Texto.trimmed());
  if (!m.hasMatch()) return false;
  Minutos = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * (m.captured(1) == u"-" ? -1 : 1);
  return true;
}

}  // namespace

// A date-time of the document as the local time of the zone its issue (dhEmi) is written in, the
// one zone the model keeps (TimeZone): a time written in another offset, as an exit after the end
// of daylight saving time is, is moved to it, so that the instant is kept. Read as written, the
// exit of 08:00-03:00 after an issue at -02:00 went back out as 08:00-02:00, an hour earlier.
bool FusoDaEmissao(const QString &dhEmi, int &Horas) {
  int minutos = 0;
  if (!Deslocamento(dhEmi, minutos) || minutos % 60 != 0) return false;
  Horas = minutos / 60;
  return true;
}

TDateTime LeDataHoraNoFusoDaEmissao(const QString &Texto, const QString &dhEmi) {
  const TDateTime valor = LeDataHora(Texto);
  int doTexto = 0, daEmissao = 0;
  if (valor == 0 || !Deslocamento(Texto, doTexto) || !Deslocamento(dhEmi, daEmissao) || doTexto == daEmissao)
    return valor;
  return runtime::IncMinute(valor, daEmissao - doTexto);
}

bool AplicaOpcao(TNotaFiscalEletronica &Nota, const QString &Chave, const QString &Valor) {
  const bool sim = Valor == u"S";
  if (Chave == u"PDESC")
    Nota.ImpPerDesc = sim;
  else if (Chave == u"VDESC")
    Nota.ImpValDesc = sim;
  else if (Chave == u"TDESC")
    Nota.ImpTotDesc = sim;
  else if (Chave == u"VTRANSP")
    Nota.TranspBranco = Valor;
  else if (Chave == u"SEMIPI")
    Nota.NaoImpIPIItem = sim;
  else if (Chave == u"IDHSAIDA")
    Nota.ImpDtHrSaida = sim;
  else if (Chave == u"IMPCRT")
    Nota.ImpCRT = Valor;
  else
    return false;
  auto entrada = std::make_unique<TObsCont>();
  entrada->xCampo = Chave;
  entrada->xTexto = Valor;
  Nota.ObsCont.push_back(std::move(entrada));
  return true;
}

bool AplicaOpcoes(TNotaFiscalEletronica &Nota, const QString &Opcoes, bool GuardaDesconhecidas) {
  bool alguma = false;
  TObsCont *guardada = nullptr;  // the key of no known name the last piece kept
  for (const QString &campo : Opcoes.split(u';')) {
    const qsizetype igual = campo.indexOf(u'=');
    // The writers join the entries with ";" and write their values as they are: a piece without
    // "=" right after a kept key is the rest of that key's value, which held a ";" ("VEND=Ana;
    // Rui"), and is given back with it.
    if (igual < 0 && guardada) {
      guardada->xTexto += u';' + campo;
      continue;
    }
    guardada = nullptr;
    const QString chave = campo.section(u'=', 0, 0);
    const bool conhecida = AplicaOpcao(Nota, chave, campo.section(u'=', 1, 1));
    alguma = alguma || conhecida;
    if (!conhecida && GuardaDesconhecidas && igual > 0 && !EhLinhaDePagamento(chave)) {
      auto entrada = std::make_unique<TObsCont>();
      entrada->xCampo = chave;
      entrada->xTexto = campo.mid(igual + 1);
      guardada = entrada.get();
      Nota.ObsCont.push_back(std::move(entrada));
    }
  }
  return alguma;
}

void AplicaOpcoesDeEntrada(TNotaFiscalEletronica &Nota, const QString &Opcoes, qsizetype Indice, bool DoObszyn) {
  const bool alguma = AplicaOpcoes(Nota, Opcoes, DoObszyn);
  if (alguma && Indice >= 0 && size_t(Indice) < Nota.ObsContDeOutros.size())
    Nota.ObsContDeOutros.erase(Nota.ObsContDeOutros.begin() + Indice);
}

TModalidadeFrete ModalidadeFrete(const QString &c) {
  static const QHash<QString, TModalidadeFrete> tabela = {
      {QStringLiteral("0"), pcEmitente},         {QStringLiteral("1"), pcDestinatario},
      {QStringLiteral("2"), pcTerceito},         {QStringLiteral("3"), pcProprioRemetente},
      {QStringLiteral("4"), pcProprioDestinataio}};
  return tabela.value(c, pcSemFrete);
}

namespace {

// Whether preparing changes the text: it holds a CR, or "nfeProcB2B" in any case, looked for
// where its one digit stands. Vector searches over a text that is usually megabytes.
bool PreparoMuda(QStringView Xml) {
  if (Xml.contains(u'\r')) return true;
  static constexpr qsizetype kAntes = 8;  // "nfeProcB" before the "2"
  for (qsizetype i = Xml.indexOf(u'2', kAntes); i >= 0 && i + 1 < Xml.size(); i = Xml.indexOf(u'2', i + 1))
    if (Xml.sliced(i - kAntes, kAntes + 2).compare(u"nfeProcB2B", Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

QString PreparaTexto(const QString &Xml) {
  if (!PreparoMuda(Xml)) return Xml;
  QString texto = Xml;
  texto.remove(QStringLiteral("\r\n "));
  texto.replace(QStringLiteral("nfeProcB2B"), QStringLiteral("XmlB2B"), Qt::CaseInsensitive);
  return texto;
}

namespace {

const char *const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The first element below (or at) No, in document order, named Nome in the NF-e namespace.
xmlNode *ElementoNFe(xmlNode *No, const char *Nome) {
  for (; No; No = No->next) {
    if (No->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(No->name, BAD_CAST Nome) && No->ns && xmlStrEqual(No->ns->href, BAD_CAST kNamespaceNFe))
      return No;
    if (xmlNode *achado = ElementoNFe(No->children, Nome)) return achado;
  }
  return nullptr;
}

}  // namespace

QString RecortaDocumento(const QString &Texto, bool &Proc) {
  Proc = Texto.contains(QStringLiteral("<nfeProc"));
  if (Proc || Texto.contains(QStringLiteral("<NFe")))
    return ZynUtils::RetornaTagXML(Texto, Proc ? QStringLiteral("nfeProc") : QStringLiteral("NFe"), true);
  // Cut by its text, a prefixed invoice gave a piece of markup that read as nothing at all.
  const fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLTextToRead(Texto);
  xmlNode *raiz = xmlDocGetRootElement(doc->Raw());
  xmlNode *elemento = ElementoNFe(raiz, "nfeProc");
  Proc = elemento != nullptr;
  if (!elemento) elemento = ElementoNFe(raiz, "NFe");
  return elemento ? fiscal::xml::Node(doc, elemento).XML() : QString();
}

TDateTime DataHoraRecebimento(const QString &dh, TDateTime Padrao) {
  runtime::FormatSettings formato = FormatoXML();
  formato.ShortDateFormat = QStringLiteral("dd-mm-yyyy");
  formato.DateSeparator = u'-';
  formato.TimeSeparator = u':';
  const QString texto = runtime::Copy(dh, 9, 2) + u'-' + runtime::Copy(dh, 6, 2) + u'-' +
                        runtime::Copy(dh, 1, 4) + u' ' + runtime::Copy(dh, 12, 8);
  return runtime::StrToDateTimeDef(texto, Padrao, formato);
}

}  // namespace uNFeSerializer::leitura
