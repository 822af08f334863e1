#include "fiscal/services/Evento.h"

#include <QCoreApplication>
#include <cstdlib>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QUrl>
#include <libxml/tree.h>

#include "common/zynutils/Documentos.h"
#include "common/zynutils/TextoXML.h"
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/model/Rotinas.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/os/WholeFile.h"

namespace uNfeDMSServer {

QString TEvento::PastaCopias;

namespace {

const auto &E = ConectorNFe::ElementoXML;

const QString kVersao = QStringLiteral("@Versao@");
const QString kVerAplic = QStringLiteral("2.11");

// Amounts by "0.00", percentages and quantities by "0.0000", with a point: what rounds to zero
// carries no sign, which the schemas' decimal types would refuse.
QString Valor(double v, int casas) {
  return runtime::FormatFloat(casas == 4 ? QStringLiteral("0.0000") : QStringLiteral("0.00"), v,
                              uNotaFiscalEletronicaObj::FormatoXML());
}
QString Data(TDateTime d) { return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d); }
QString DataHora(TDateTime d) { return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), d); }

QString Descricao(const QString &tipo) {
  static const std::pair<const char *, const char *> descricoes[] = {
      {"110110", "Carta de Correcao"},          {"210200", "Confirmacao da Operacao"},
      {"210210", "Ciencia da Operacao"},        {"210220", "Desconhecimento da Operacao"},
      {"210240", "Operacao nao Realizada"},     {"110111", "Cancelamento"},
      {"110140", "EPEC"},                       {"110751", "Cancelamento Conciliação Financeira"}};
  for (const auto &[codigo, texto] : descricoes)
    if (tipo == QLatin1String(codigo)) return QString::fromUtf8(texto);
  return {};
}

// 11 characters (CPF) for a value shorter than 12, else 14 (CNPJ), padded on the left with "0".
// No number stays empty: padded, it was a CPF of zeros sent as a party of the event.
// A value loses its mask and blanks whatever its length (a masked CPF, "123.456.789-01", fills 14
// characters and went as a CNPJ with its dots and dash), then, when longer than a CNPJ, its surplus
// zeros on the left; what is still longer is kept whole, for the event to be refused: its first 14
// characters would name another party.
QString CompletaCpfCnpj(const QString &v) {
  QString numero = ZynUtils::RetiraPontuacaoCNPJ(v);
  numero.removeIf([](QChar c) { return c.isSpace(); });
  // A mask left blank ("   .   .   -  ") names no party either.
  if (numero.isEmpty()) return QString();
  numero = ZynUtils::ReduzA14(numero);
  if (numero.size() > 14) return numero;
  const int n = numero.size() < 12 ? 11 : 14;
  return numero.rightJustified(n, u'0');
}
// The party's number, which the event's schema requires: without one, or with one longer than a
// CNPJ, the event is not made.
QString CpfOuCnpj(const QString &v, const char *Parte) {
  if (v.isEmpty())
    throw runtime::Exception(QStringLiteral("Evento sem o CNPJ ou CPF do %1.").arg(QString::fromUtf8(Parte)));
  if (v.size() > 14)
    throw runtime::Exception(
        QStringLiteral("Evento com o CNPJ ou CPF do %1 inválido: [%2].").arg(QString::fromUtf8(Parte), v));
  return E(v.size() > 11 ? QStringLiteral("CNPJ") : QStringLiteral("CPF"), v);
}

// An address on a host of the national service's domain: the host is the domain or ends in a dot
// and the domain. Read from the host alone, whatever its case, port or trailing dot, so that the
// domain written in a state's path or query never counts.
bool EnderecoEventoNacional(const QString &url) {
  QString host = QUrl(url.trimmed()).host().toLower();
  if (host.endsWith(u'.')) host.chop(1);
  return host == kDominioEventoNacional || host.endsWith(u'.' + kDominioEventoNacional);
}

// The statuses of an event the authority registered: 135 (linked to the NF-e), 136 (registered but
// not linked), 155 (cancellation out of time); for a cancellation also those of the former
// cancellation service (101, 151) and the SAT's cancelled receipt (07000).
bool StatusRegistrado(const QString &cStat) {
  static const QStringList registrados = {QStringLiteral("135"), QStringLiteral("136"), QStringLiteral("155"),
                                          QStringLiteral("101"), QStringLiteral("151"), QStringLiteral("07000")};
  return registrados.contains(cStat);
}

const xmlNode *Filho(const xmlNode *pai, const char *nome) {
  for (const xmlNode *n = pai ? pai->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0) return n;
  return nullptr;
}

// A processed lot (128) says nothing of its events: registered only when the answer holds at least
// one event and the authority registered every one of them. An answer that does not read, or
// holds no event, registers nothing.
bool LoteRegistrado(const QString &XmlRetorno) {
  try {
    const auto doc = fiscal::xml::LoadXMLText(XmlRetorno);
    int eventos = 0;
    for (const xmlNode *n = xmlDocGetRootElement(doc->Raw()); n;) {
      if (xmlStrcmp(n->name, BAD_CAST "retEnvEvento") == 0) {
        n = n->children;
        continue;
      }
      if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST "retEvento") == 0) {
        const xmlNode *cStat = Filho(Filho(n, "infEvento"), "cStat");
        xmlChar *texto = cStat ? xmlNodeGetContent(cStat) : nullptr;
        const QString status = texto ? QString::fromUtf8(reinterpret_cast<const char *>(texto)).trimmed() : QString();
        xmlFree(texto);
        if (!StatusRegistrado(status)) return false;
        ++eventos;
      }
      n = n->next;
    }
    return eventos > 0;
  } catch (const std::exception &) {
    return false;
  }
}

const QString kCondUsoCartaCorrecao = QStringLiteral(
    "<xCondUso>A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
    "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, "
    "desde que o erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
    "base de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a "
    "correcao de dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao "
    "ou de saida.</xCondUso>");
const QString kCondUsoAtor = QStringLiteral(
    "<xCondUso>O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo "
    "CNPJ/CPF deste evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao "
    "download da NF-e</xCondUso>");

}  // namespace

void TEvento::SetCpfCnpj(const QString &Valor) { FCpfCnpj = CompletaCpfCnpj(Valor); }
void TEvento::SetCpfCnpjAutorizado(const QString &Valor) { FCpfCnpjAutorizado = CompletaCpfCnpj(Valor); }

int TEvento::LeFusoRegistro() { return -QDateTime::currentDateTime().offsetFromUtc() / 60; }

namespace {
// The offset of a time zone so many minutes behind UTC (ahead when negative): "-03:00" for 180,
// "+00:00" for 0, "+01:00" for -60, "-10:00" for 600.
QString DeslocamentoEmMinutos(int atras) {
  const int m = std::abs(atras);
  return QStringLiteral("%1%2:%3")
      .arg(QChar(atras > 0 ? u'-' : u'+'))
      .arg(m / 60, 2, 10, QLatin1Char('0'))
      .arg(m % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString TEvento::Offset() const {
  // The setting counts in minutes from 60 on and in hours from 1 to 5; another value below 60
  // is no time zone and gives no offset.
  if (FusoLocal >= 60) return DeslocamentoEmMinutos(FusoLocal);
  if (FusoLocal >= 1 && FusoLocal <= 5) return DeslocamentoEmMinutos(FusoLocal * 60);
  if (FusoLocal >= 1) return {};
  // Without a setting, the machine's own zone. A machine at UTC (or ahead of it) writes its
  // offset too: a moment without one is refused by the event schemas, and the moment written is
  // the machine's local time, which the offset places.
  return DeslocamentoEmMinutos(LeFusoRegistro());
}

QString TEvento::MontaXmlEvento() const {
  const QString offset = Offset();
  const QString uf = QString::number(CodigoUF);

  QString orgao = OrgaoRecepcaoEve;
  if (orgao.isEmpty() || orgao == QLatin1String("0")) {
    orgao = ChaveNfe.left(2);
    if (TipoEvento == QLatin1String("110111")) {
      if (CodigoUF > 0) orgao = uf;
    } else if (EnderecoEventoNacional(UrlEvento) || CodigoUF == 42) {
      orgao = QStringLiteral("91");
    } else if (CodigoUF > 0) {
      orgao = uf;
    }
  }

  auto cabecalho = [&](int n, const QString &cOrgao) {
    const QString seq = QString::number(n).rightJustified(2, u'0');
    return QStringLiteral("<infEvento Id=\"ID%1\">").arg((TipoEvento + ChaveNfe + seq).toHtmlEscaped()) +
           E("cOrgao", cOrgao) + E("tpAmb", QString::number(Ambiente)) + E("CNPJ", Cnpj()) + E("chNFe", ChaveNfe) +
           E("dhEvento", DataHora(DtHrRequisicao) + offset) + E("tpEvento", TipoEvento) +
           E("nSeqEvento", QString::number(n)) + E("verEvento", kVersao) +
           QStringLiteral("<detEvento versao=\"@Versao@\">");
  };
  auto comAutor = [&](const QString &autor) {
    return cabecalho(Sequencia, orgao) + E("descEvento", MotivoOUCorrecao) + E("cOrgaoAutor", uf) +
           E("tpAutor", autor) + E("verAplic", kVerAplic);
  };
  const QString fixo = cabecalho(1, QStringLiteral("91"));
  auto controleEstoque = [&](const QString &q, const QString &u) {
    return QStringLiteral("<gControleEstoque>") + E(q, Valor(vQUANTIDADE, 4)) + E(u, Unidade) +
           QStringLiteral("</gControleEstoque>");
  };
  auto item = [&](const QString &grupo) { return QStringLiteral("<%1 nItem=\"%2\">").arg(grupo, Ordem.toHtmlEscaped()); };
  const QString ibs = E("vIBS", Valor(vIBS, 2)), cbs = E("vCBS", Valor(vCBS, 2));
  const QString &t = TipoEvento;

  QString inf;
  if (t == QLatin1String("110110")) {
    QString correcao = MotivoOUCorrecao;
    correcao.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    inf = cabecalho(Sequencia, orgao) + E("descEvento", Descricao(t)) +
          E("xCorrecao", ZynUtils::TrataTextoXML(correcao, QStringLiteral(",.:"), false)) + kCondUsoCartaCorrecao;
  } else if (t == QLatin1String("110111")) {
    inf = cabecalho(1, orgao) + E("descEvento", QStringLiteral("Cancelamento")) + E("nProt", Protocolo) +
          E("xJust", ZynUtils::TrataTextoXMLSimples(MotivoOUCorrecao));
  } else if (t == QLatin1String("110001")) {
    inf = cabecalho(Sequencia, orgao) + E("descEvento", QStringLiteral("Cancelamento de Evento")) +
          E("cOrgaoAutor", uf) + E("verAplic", kVerAplic) + E("tpEventoAut", MotivoOUCorrecao) +
          E("nProtEvento", Protocolo);
  } else if (t == QLatin1String("110140")) {
    inf = fixo + E("descEvento", QStringLiteral("EPEC")) + E("cOrgaoAutor", ChaveNfe.left(2)) + E("tpAutor", "1") +
          E("verAplic", kVerAplic) + E("dhEmi", DataHora(DhEmissao) + offset) + E("tpNF", QString::number(TipoNota)) +
          E("IE", IEEmitente) + QStringLiteral("<dest>") + E("UF", UF) + CpfOuCnpj(FCpfCnpj, "destinatário") +
          (IECliente.isEmpty() ? QString() : E("IE", IECliente)) + E("vNF", Valor(vNF, 2)) +
          E("vICMS", Valor(vICMS, 2)) + E("vST", Valor(vST, 2)) + QStringLiteral("</dest>");
  } else if (t == QLatin1String("110150")) {
    inf = fixo + E("descEvento", QStringLiteral("Ator interessado na NF-e")) + E("cOrgaoAutor", ChaveNfe.left(2)) +
          E("tpAutor", TipoNota == 0 ? QStringLiteral("1") : QStringLiteral("2")) + E("verAplic", kVerAplic) +
          QStringLiteral("<autXML>") + CpfOuCnpj(FCpfCnpjAutorizado, "autorizado") + QStringLiteral("</autXML>") +
          E("tpAutorizacao", TpAutorizacao) + (runtime::StrToInt(TpAutorizacao) != 0 ? kCondUsoAtor : QString());
  } else if (t == QLatin1String("110750")) {
    QString pag = E("indPag", IndPag) + E("tPag", TPag) +
                  (TPag == QLatin1String("99") ? QStringLiteral("<xPag>OUTROS</xPag>") : QString()) +
                  E("vPag", Valor(VPag, 2)) + E("dPag", Data(DPag));
    const std::pair<const char *, const QString *> opcionais[] = {
        {"CNPJPag", &CNPJPag}, {"UFPag", &UFPag}, {"CNPJIF", &CNPJIF},       {"tBand", &tBand},
        {"cAut", &cAut},       {"CNPJReceb", &CNPJReceb}, {"UFReceb", &UFReceb}};
    for (const auto &[nome, valor] : opcionais)
      if (!valor->isEmpty()) pag += E(QLatin1String(nome), *valor);
    inf = cabecalho(Sequencia, orgao) + E("descEvento", QStringLiteral("ECONF")) + E("verAplic", kVerAplic) +
          QStringLiteral("<detPag>") + pag + QStringLiteral("</detPag>");
  } else if (t == QLatin1String("110751")) {
    inf = cabecalho(Sequencia, orgao) + E("descEvento", Descricao(t)) + E("verAplic", kVerAplic) +
          E("nProtEvento", Protocolo);
  } else if (t == QLatin1String("111500")) {
    // One item asked for: the item's number is an attribute of itemPedido and its quantity a child,
    // as the event's schema has them; three sibling elements would be refused by the authority.
    inf = cabecalho(Sequencia, orgao) + E("descEvento", ZynUtils::TrataTextoXMLSimples(MotivoOUCorrecao)) +
          E("nProt", ProtAutNFe) + QStringLiteral("<itemPedido numItem=\"1\"><qtdeItem>1</qtdeItem></itemPedido>");
  } else if (t == QLatin1String("112110")) {
    inf = comAutor("1") + QStringLiteral("<indQuitacao>1</indQuitacao>");
  } else if (t == QLatin1String("112130")) {
    inf = comAutor("1") + item("gPerecimento") + ibs + cbs + QStringLiteral("<gControleEstoque>") +
          E("qPerecimento", Valor(vQUANTIDADE, 4)) + E("uPerecimento", Unidade) + E("vIBS", Valor(vCRED_IBS, 2)) +
          E("vCBS", Valor(vCRED_CBS, 2)) + QStringLiteral("</gControleEstoque></gPerecimento>");
  } else if (t == QLatin1String("112140")) {
    inf = comAutor("1") + item("gItemNaoFornecido") + ibs + cbs + controleEstoque("qNaoFornecida", "uNaoFornecida") +
          QStringLiteral("</gItemNaoFornecido>");
  } else if (t == QLatin1String("112150")) {
    inf = comAutor("1") + E("dPrevEntrega", Data(DPag));
  } else if (t == QLatin1String("211110")) {
    const QString cred = QString::number(cCredPres).rightJustified(2, u'0');
    inf = comAutor("2") + item("gCredPres") + E("vBC", Valor(vBC, 2)) + QStringLiteral("<gIBS>") +
          E("cCredPres", cred) + E("pCredPres", Valor(pCRED_IBS, 4)) + E("vCredPres", Valor(vCRED_IBS, 2)) +
          QStringLiteral("</gIBS><gCBS>") + E("cCredPres", cred) + E("pCredPres", Valor(pCRED_CBS, 4)) +
          E("vCredPres", Valor(vCRED_CBS, 2)) + QStringLiteral("</gCBS></gCredPres>");
  } else if (t == QLatin1String("211120")) {
    inf = comAutor("2") + item("gConsumo") + QStringLiteral("<vIBS>%1</vIBS ><vCBS>%2</vCBS >").arg(Valor(vIBS, 2), Valor(vCBS, 2)) +
          controleEstoque("qConsumo", "uConsumo") +
          QStringLiteral("<DFeReferenciado><chaveAcesso></chaveAcesso><nItem></nItem></DFeReferenciado></gConsumo>");
  } else if (t == QLatin1String("211124")) {
    inf = comAutor("2") + item("gPerecimento") + ibs + cbs + controleEstoque("qPerecimento", "uPerecimento") +
          QStringLiteral("</gPerecimento>");
  } else if (t == QLatin1String("211128")) {
    inf = comAutor("2") + E("indAceitacao", Unidade);
  } else if (t == QLatin1String("212110") || t == QLatin1String("212120")) {
    inf = comAutor("8") + E("indAceitacao", Unidade);
  } else if (t == QLatin1String("211130")) {
    inf = comAutor("2") + item("gImobilizacao") + ibs + cbs + controleEstoque("qImobilizado", "uImobilizado") +
          QStringLiteral("</gImobilizacao>");
  } else if (t == QLatin1String("211150")) {
    inf = comAutor("2") + item("gCredito") + E("vCredIBS", Valor(vCRED_IBS, 2)) + E("vCredCBS", Valor(vCRED_CBS, 2)) +
          QStringLiteral("</gCredito>");
  } else {
    inf = cabecalho(Sequencia, orgao) + E("descEvento", Descricao(t));
    const QString just = ZynUtils::TrataTextoXMLSimples(MotivoOUCorrecao);
    if (t == QLatin1String("210240") || (t == QLatin1String("210220") && !just.isEmpty())) inf += E("xJust", just);
  }
  inf += QStringLiteral("</detEvento></infEvento>");

  const QString lote = runtime::FormatFloat(QStringLiteral("000000000000000"), Lote);
  return QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"@Versao@\">") +
         E("idLote", lote) + QStringLiteral("<evento versao=\"@Versao@\">") + inf +
         QStringLiteral("</evento></envEvento>");
}

void TEvento::GravaCopia() const {
  try {
    const auto doc = fiscal::xml::LoadXMLText(FXmlEnvio);
    const QString pasta =
        PastaCopias.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/work") : PastaCopias;
    if (!QDir().mkpath(pasta)) return;
    const QString nome = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) +
                         QString::number(QRandomGenerator::global()->bounded(700)).rightJustified(3, u'0') +
                         QStringLiteral("-eve.xml");
    os::WriteWholeFile(pasta + u'/' + nome, doc->Serialize());
  } catch (const std::exception &) {
  }
}

bool TEvento::Executa() {
  Chama([&] {
    FXmlEnvioEvento = MontaXmlEvento();
    return ConectorNFe::Conector().EventoNfe(Comum(), UrlEvento, Certificado(), FXmlEnvioEvento);
  });
  FProtocoloEvento = Elemento(QStringLiteral("NfeProtocolo"));
  FDtHrRecebimento = DataHoraProcessamento();
  Danfe = RetiraCDATA(Elemento(QStringLiteral("NfceDanfe")));
  XmlCompactado = RetiraCDATA(Elemento(QStringLiteral("NfceXmlComp")));
  // The answer's own nProt wins; an answer that carries none (or does not decompress) keeps the
  // protocol the connector named, which a registered cancellation would otherwise lose.
  QString protocolo;
  LeProtocolo(protocolo, XmlCompactado);
  if (!protocolo.isEmpty()) FProtocoloEvento = protocolo;
  LeRetorno();
  GravaCopia();
  // True only when the authority registered the event. A refusal (573, a duplicate; 580, a
  // cancellation out of time ...) or an answer without the authority's status keeps its status,
  // reason, protocol and answer for the caller, but nothing was registered.
  if (!Sucesso()) return false;
  if (FStatus == QLatin1String("128")) return LoteRegistrado(FXmlRetorno);
  return StatusRegistrado(FStatus);
}

}  // namespace uNfeDMSServer
