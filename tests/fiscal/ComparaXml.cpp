#include "tests/fiscal/ComparaXml.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <iterator>
#include <vector>
#include <libxml/tree.h>

#include "common/zynutils/TextoXML.h"
#include "fiscal/binding/XmlDocument.h"
#include "platform/runtime/Exceptions.h"

namespace comparaxml {

namespace {

const char *const kNFe = "http://www.portalfiscal.inf.br/nfe";
const char *const kDs = "http://www.w3.org/2000/09/xmldsig#";

bool Elemento(const xmlNode *n) { return n && n->type == XML_ELEMENT_NODE; }

bool NoNamespace(const xmlNode *n, const char *ns) {
  return n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns);
}

// The first infNFe of the NF-e namespace anywhere in the tree.
xmlNode *AchaInfNFe(xmlNode *n) {
  for (; n; n = n->next) {
    if (!Elemento(n)) continue;
    if (xmlStrEqual(n->name, BAD_CAST "infNFe") && NoNamespace(n, kNFe)) return n;
    if (xmlNode *achado = AchaInfNFe(n->children)) return achado;
  }
  return nullptr;
}

QString Nome(const xmlChar *t) { return QString::fromUtf8(reinterpret_cast<const char *>(t)); }

QString TextoDe(xmlNode *n) {
  xmlChar *c = xmlNodeGetContent(n);
  const QString t = c ? Nome(c).trimmed() : QString();
  xmlFree(c);
  return t;
}

// Every leaf element and attribute under n, by path; each step carries its position among the
// siblings of the same name ("det[2]"), the first shown without it.
void Achata(xmlNode *n, const QString &prefixo, QMap<QString, QString> &folhas) {
  for (xmlAttr *a = n->properties; a; a = a->next)
    if (!a->ns)  // xsi: and the like are no data
      folhas[prefixo + u'@' + Nome(a->name)] = TextoDe(reinterpret_cast<xmlNode *>(a));
  QMap<QString, int> vistos;
  bool temFilho = false;
  for (xmlNode *c = n->children; c; c = c->next) {
    if (!Elemento(c)) continue;
    temFilho = true;
    if (NoNamespace(c, kDs)) continue;  // the signature is made anew
    const QString nome = Nome(c->name);
    const int i = ++vistos[nome];
    const QString passo = i == 1 ? nome : QStringLiteral("%1[%2]").arg(nome).arg(i);
    const QString caminho = prefixo + passo;
    bool folha = true;
    for (xmlNode *g = c->children; g; g = g->next)
      if (Elemento(g)) folha = false;
    if (folha) {
      folhas[caminho] = TextoDe(c);
      for (xmlAttr *a = c->properties; a; a = a->next)
        if (!a->ns) folhas[caminho + QStringLiteral("/@") + Nome(a->name)] = TextoDe(reinterpret_cast<xmlNode *>(a));
    } else {
      Achata(c, caminho + u'/', folhas);
    }
  }
  (void)temFilho;
}

QMap<QString, QString> Folhas(const QString &texto) {
  const fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(texto);
  xmlNode *inf = AchaInfNFe(xmlDocGetRootElement(doc->Raw()));
  if (!inf) throw runtime::Exception(QStringLiteral("o texto não contém infNFe da NF-e"));
  QMap<QString, QString> folhas;
  Achata(inf, QString(), folhas);
  // The NFC-e's QR code and query address, beside infNFe in its NFe.
  for (xmlNode *s = inf->next; s; s = s->next)
    if (Elemento(s) && xmlStrEqual(s->name, BAD_CAST "infNFeSupl") && NoNamespace(s, kNFe)) {
      Achata(s, QStringLiteral("infNFeSupl/"), folhas);
      break;
    }
  return folhas;
}

using Folhas_ = QMap<QString, QString>;

struct Regra {
  const char *Versoes;  // the layouts it holds for, blank-separated
  const char *Padrao;   // over the path; "#" stands for an optional position ("[2]")
  const char *Motivo;
  // When given, the rule holds only for an input (its leaves) that it accepts.
  bool (*Quando)(const Folhas_ &Entrada) = nullptr;
  // The rule holds only where both texts are the same whole number (a code the model keeps as a
  // number comes back without its leading zeros).
  bool SoMesmoNumero = false;
  // When given, the rule holds only for a path under an item (det, det[2], ...) or an obsCont
  // entry that it accepts, told by the input's leaves and the item's or the entry's prefix.
  bool (*NoItem)(const Folhas_ &Entrada, const QString &Det) = nullptr;
};

// The intermediary indicator is read for sales not made in person only.
bool PresencialOuSemIndicador(const Folhas_ &e) {
  const QString pres = e.value(QStringLiteral("ide/indPres"));
  return pres.isEmpty() || !QStringLiteral("2349").contains(pres[0]);
}


bool Homologacao(const Folhas_ &e) { return e.value(QStringLiteral("ide/tpAmb")) == u"2"; }

// Where the writers put the fixed recipient of homologation: a document of that environment, or
// one of the system's own test companies (CNPJ root 30917465), which always goes there. A
// production document's recipient comes back as it was.
bool DestinatarioDeHomologacao(const Folhas_ &e) {
  return Homologacao(e) || e.value(QStringLiteral("emit/CNPJ")).startsWith(QLatin1String("30917465"));
}

// A print form the model has no value for: it holds portrait and landscape, the NFC-e's is its own.
bool ImpressaoForaDoModelo(const Folhas_ &e) {
  const QString t = e.value(QStringLiteral("ide/tpImp"));
  return e.value(QStringLiteral("ide/mod")) == u"65" ? t != u"4" : t != u"1" && t != u"2";
}

// The freight by the sender's or the recipient's own means, codes that layout 3.10 does not have.
bool FreteProprio(const Folhas_ &e) {
  const QString m = e.value(QStringLiteral("transp/modFrete"));
  return m == u"3" || m == u"4";
}

// A consumer invoice's recipient keeps its registrations and e-mail only beside a street.
bool ConsumidorSemRua(const Folhas_ &e) {
  const QString mod = e.value(QStringLiteral("ide/mod"));
  return (mod == u"65" || mod == u"59") && e.value(QStringLiteral("dest/enderDest/xLgr")).isEmpty();
}


// The obsCont entry is this system's options, which the writer writes again from the keys it knows.
bool EntradaDeOpcoes(const Folhas_ &e, const QString &obs) {
  return e.value(obs + QStringLiteral("/@xCampo")) == u"OBSZYN";
}

// The 2.00 writer puts the ISSQN situation from the tax amount when the service has a value,
// but for a tax withheld (R) or paid by a substitute (S), kept as read.
bool SituacaoISSQNDerivada(const Folhas_ &e, const QString &det) {
  const QString situacao = e.value(det + QStringLiteral("/imposto/ISSQN/cSitTrib"));
  if (situacao == u"R" || situacao == u"S") return false;
  const auto valor = [&e, &det](const char *nome) {
    return std::fabs(e.value(det + QStringLiteral("/imposto/ISSQN/") + QLatin1String(nome)).toDouble()) > 0.001;
  };
  return valor("vBC") || valor("vISSQN");
}

// An approximate total of taxes of zero, which the writers leave out.
bool TotTribZeroNoItem(const Folhas_ &e, const QString &det) {
  return std::fabs(e.value(det + QStringLiteral("/imposto/vTotTrib")).toDouble()) < 0.005;
}
bool TotTribZeroNoTotal(const Folhas_ &e) {
  return std::fabs(e.value(QStringLiteral("total/ICMSTot/vTotTrib")).toDouble()) < 0.005;
}

// What the chain writes differently or not at all on purpose.
const Regra kRegras[] = {
    {"2.00 3.10 4.00", "^det#/imposto/vTotTrib$", "total aproximado de tributos zero não é escrito", nullptr, false,
     TotTribZeroNoItem},
    {"2.00 3.10 4.00", "^total/ICMSTot/vTotTrib$", "total aproximado de tributos zero não é escrito", TotTribZeroNoTotal},
    {"2.00 3.10 4.00", "^@Id$|^ide/cDV$", "chave e dígito refeitos pelo escritor"},
    {"3.10", "^ide/tpImp$", "valor imposto pelo escritor"},
    {"4.00", "^ide/tpImp$", "forma de impressão sem lugar no modelo (só retrato e paisagem)", ImpressaoForaDoModelo},
    {"2.00 3.10 4.00", "^dest/xNome$", "nome fixo do destinatário em homologação", DestinatarioDeHomologacao},
    {"2.00 3.10 4.00", "^dest/(CNPJ|CPF)$", "CNPJ fixo do destinatário em homologação", DestinatarioDeHomologacao},
    {"2.00 3.10 4.00", "^infAdic/obsCont#/xTexto$", "opções de impressão reescritas só com as chaves conhecidas",
     nullptr, false, EntradaDeOpcoes},
    {"2.00 3.10 4.00", "^det#/imposto/ICMS/ICMSSN20[12]/modBCST$", "modalidade ST do SN201/SN202 escrita a partir de modBC (quatro códigos)"},
    // What the 2.00 and 3.10 chain has no place or no writing for, group by group.
    {"3.10", "^transp/modFrete$", "modalidades 3 e 4 (fora do leiaute 3.10) lidas como sem frete", FreteProprio},
    {"2.00 3.10", "^(avulsa|cana)/", "grupo não lido nem escrito pelos leiautes 2.00 e 3.10"},
    {"2.00", "^dest/IE$", "IE do destinatário em branco em homologação", Homologacao},
    {"2.00", "^det#/imposto/ISSQN/cSitTrib$", "situação do ISSQN escrita N ou I pelo valor do imposto", nullptr, false,
     SituacaoISSQNDerivada},
    {"4.00", "^infRespTec/", "responsável técnico da instalação"},
    {"2.00 3.10 4.00", "^det#/prod/veicProd/tpVeic$", "tipo de veículo é número no modelo (sem zero à esquerda)",
     nullptr, true},
    {"2.00 3.10 4.00", "^(emit/enderEmit|dest/enderDest|retirada|entrega)/cPais$",
     "código do país é número no modelo (sem zero à esquerda)", nullptr, true},
    // What the layout 4.00 reader does not read, group by group.
    {"4.00", "^ide/indIntermed$", "indicador de intermediador lido só em venda não presencial",
     PresencialOuSemIndicador},
    {"4.00", "^dest/IE$", "destinatário de NFC-e sem logradouro: a IE não é lida", ConsumidorSemRua},
    {"4.00", "/(indSomaPISST|indSomaCOFINSST)$", "indicador de soma do PIS ST e da COFINS ST não lido pelo leitor 4.00"},
};

bool MesmoNumero(const QString &A, const QString &B) {
  bool okA = false, okB = false;
  const qlonglong a = A.toLongLong(&okA), b = B.toLongLong(&okB);
  return okA && okB && a == b;
}

QString Motivo(const Diferenca &d, const QString &versao, const Folhas_ &entrada) {
  // Each rule's pattern compiled once: an invoice of hundreds of items has thousands of lines.
  static const std::vector<QRegularExpression> padroes = [] {
    std::vector<QRegularExpression> v;
    for (const Regra &r : kRegras)
      v.emplace_back(QString::fromLatin1(r.Padrao).replace(u'#', QStringLiteral("(\\[\\d+\\])?")));
    return v;
  }();
  for (size_t i = 0; i < std::size(kRegras); ++i) {
    const Regra &r = kRegras[i];
    if (QString::fromLatin1(r.Versoes).split(u' ').contains(versao) && (!r.Quando || r.Quando(entrada)) &&
        (!r.SoMesmoNumero || MesmoNumero(d.Antes, d.Depois)) &&
        padroes[i].match(d.Caminho).hasMatch()) {
      if (r.NoItem) {
        static const QRegularExpression item(QStringLiteral("^(det|infAdic/obsCont)(\\[\\d+\\])?(?=/)"));
        const QRegularExpressionMatch m = item.match(d.Caminho);
        if (!m.hasMatch() || !r.NoItem(entrada, m.captured(0))) continue;
      }
      return QString::fromUtf8(r.Motivo);
    }
  }
  return QString();
}

}  // namespace

QString Diferenca::Texto() const {
  switch (Tipo_) {
    case Perdido:
      return QStringLiteral("perdido: %1 = \"%2\"").arg(Caminho, Antes) + (Motivo.isEmpty() ? QString() : " (" + Motivo + ")");
    case Alterado:
      return QStringLiteral("alterado: %1: \"%2\" -> \"%3\"").arg(Caminho, Antes, Depois) +
             (Motivo.isEmpty() ? QString() : " (" + Motivo + ")");
    case Acrescentado:
      break;
  }
  return QStringLiteral("acrescentado: %1 = \"%2\"").arg(Caminho, Depois);
}

bool MesmoValor(const QString &A, const QString &B) {
  if (A == B) return true;
  // Two date-times of the schema are the same when they are the same instant, whatever offset
  // each is written in (an exit after the end of daylight saving time goes back out in the
  // issue's offset).
  static const QRegularExpression dataHora(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
  if (dataHora.match(A).hasMatch() && dataHora.match(B).hasMatch()) {
    const QDateTime a = QDateTime::fromString(A, Qt::ISODate), b = QDateTime::fromString(B, Qt::ISODate);
    return a.isValid() && b.isValid() && a.toUTC() == b.toUTC();
  }
  static const QRegularExpression numero(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
  const auto codigo = [](const QString &t) { return !t.contains(u'.') && t.size() > 1 && t.startsWith(u'0'); };
  if (!numero.match(A).hasMatch() || !numero.match(B).hasMatch() || codigo(A) || codigo(B)) return false;
  // Decimal texts compared digit by digit, so no binary rounding makes two values equal.
  const auto normal = [](QString t) {
    const bool negativo = t.startsWith(u'-');
    if (negativo) t.remove(0, 1);
    QString inteira = t.section(u'.', 0, 0), fracao = t.section(u'.', 1);
    while (inteira.size() > 1 && inteira.startsWith(u'0')) inteira.remove(0, 1);
    while (fracao.endsWith(u'0')) fracao.chop(1);
    const QString r = fracao.isEmpty() ? inteira : inteira + u'.' + fracao;
    return (negativo && r != u"0") ? u'-' + r : r;
  };
  return normal(A) == normal(B);
}

Resultado Compara(const QString &Entrada, const QString &Saida, const QString &Versao) {
  const QMap<QString, QString> antes = Folhas(Entrada), depois = Folhas(Saida);
  Resultado r;
  for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
    const auto outro = depois.constFind(it.key());
    Diferenca d;
    if (outro == depois.cend()) {
      if (it.value().isEmpty()) continue;  // an empty element is no datum
      d = {Diferenca::Perdido, it.key(), it.value(), QString(), QString()};
    } else if (!MesmoValor(it.value(), outro.value())) {
      d = {Diferenca::Alterado, it.key(), it.value(), outro.value(), QString()};
    } else {
      continue;
    }
    d.Motivo = Motivo(d, Versao, antes);
    // The model's setters keep only the characters the layouts accept, accents folded.
    if (d.Motivo.isEmpty() && d.Tipo_ == Diferenca::Alterado &&
        (ZynUtils::TrataTextoXML(d.Antes) == d.Depois || ZynUtils::TrataTextoXML(d.Antes, QString(), true) == d.Depois))
      d.Motivo = QStringLiteral("texto limpo pelo modelo (acentos e caracteres fora dos aceitos)");
    (d.Motivo.isEmpty() ? r.Outras : r.Intencionais) << d;
  }
  for (auto it = depois.cbegin(); it != depois.cend(); ++it)
    if (!antes.contains(it.key()) && !it.value().isEmpty())
      r.Acrescentados << Diferenca{Diferenca::Acrescentado, it.key(), QString(), it.value(), QString()};
  return r;
}

}  // namespace comparaxml
