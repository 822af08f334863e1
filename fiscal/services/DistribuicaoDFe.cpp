#include "fiscal/services/DistribuicaoDFe.h"

#include <QFile>
#include <QRegularExpression>
#include <libxml/tree.h>

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/cte300/cte300.h"
#include "fiscal/binding/distdfe/resNFe_v100.h"
#include "fiscal/binding/distdfe/retDistCTeInt_v100.h"
#include "fiscal/binding/distdfe/retDistDFeInt_v100.h"
#include "fiscal/binding/nfe310/nfe310.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace DistribuicaoDFe {

namespace {

int Inteiro(const QString &Texto) {
  bool ok = false;
  const int n = Texto.trimmed().toInt(&ok);
  return ok ? n : 0;
}

// An NSU of the answer (leading zeros and all 15 digits); 0 when it is no number.
qint64 NumeroNSU(const QString &Texto) {
  bool ok = false;
  const qint64 n = Texto.trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

// The unpacked document loaded, with the text of its root element as it arrived: reading through
// the bindings adds empty elements to the tree, and those must reach neither the reader nor the
// stored text.
struct TDocumentoLido {
  fiscal::xml::DocumentPtr Doc;
  QString Texto;
};

TDocumentoLido Lido(fiscal::xml::DocumentPtr Doc) {
  TDocumentoLido d;
  d.Doc = std::move(Doc);
  if (xmlNode *raiz = xmlDocGetRootElement(d.Doc->Raw()))
    d.Texto = fiscal::xml::Node(d.Doc, raiz).XML();
  return d;
}

// Bytes that decode as UTF-8 and encode back unchanged: no sequence of them was invalid.
bool Utf8Valido(const QByteArray &Bytes) { return QString::fromUtf8(Bytes).toUtf8() == Bytes; }

// A document that declares an encoding other than UTF-8 (ISO-8859-1, windows-1252) is decoded by
// it: read as UTF-8, each of its accented letters would be lost to a replacement character in what
// is read and stored. Any other document, and one whose declared encoding is not known here, is
// read as UTF-8, as before.
TDocumentoLido Carrega(const QString &DocZip, qint64 Limite) {
  const QByteArray bytes = NFeUtil::DescompactaXMLBytes(DocZip, Limite);
  static const QRegularExpression declaracao(
      QStringLiteral("^\\s*<\\?xml\\s[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
  const QRegularExpressionMatch m = declaracao.match(QString::fromLatin1(bytes.left(200)));
  if (m.hasMatch()) {
    const QString codificacao = m.captured(1).toLower();
    // Bytes that are UTF-8 are read as such whatever the declaration says (one left from an
    // emitter's template): by it, each accented letter would turn into two characters. Text in a
    // one-byte encoding is practically never valid UTF-8 once it has a letter past ASCII.
    if (codificacao != u"utf-8" && codificacao != u"utf8" && !Utf8Valido(bytes)) {
      fiscal::xml::DocumentPtr doc;
      try {
        doc = fiscal::xml::LoadXMLBytes(bytes);
      } catch (const runtime::Exception &) {
      }
      if (doc) return Lido(std::move(doc));
    }
  }
  return Lido(fiscal::xml::LoadXMLText(QString::fromUtf8(bytes)));
}

bool MesmaRaiz(const QString &A, const QString &B) { return A.left(8) == B.left(8); }

// characters From to To (counted from 1) of the key as a number; 0 when they are none.
double ParteDaChave(const QString &Chave, int De, int Ate) { return Inteiro(Chave.mid(De - 1, Ate - De + 1)); }

void NFeCompleta(const QString &DocZip, qint64 NSU, const TFiltroDFe &Filtro, TDestinoDFe &Destino) {
  const TDocumentoLido lido = Carrega(DocZip, kLimiteDocumentoFiscal);
  if (lido.Texto.isEmpty())
    return;
  const auto proc = procNFe_v310::GetnfeProc(lido.Doc);
  const auto inf = proc.NFe().infNFe();
  if (!CnpjPermitidoDownload(Filtro, inf.dest().CNPJ()))
    return;
  if (!Filtro.RaizCnpj && MesmaRaiz(Filtro.Cnpj, inf.emit().CNPJ()))
    return;

  uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
  QString erro;
  try {
    uNFeSerializer::XMLToNotaFiscal(lido.Texto, nota, erro);
  } catch (const std::exception &e) {
    // The row keeps what was read; the document's text is kept only when it was read whole.
    const auto *r = dynamic_cast<const runtime::Exception *>(&e);
    erro = r ? r->Message() : QString::fromUtf8(e.what());
    if (erro.isEmpty()) erro = QStringLiteral("Erro ao montar Nota");
  } catch (...) {
    erro = QStringLiteral("Erro ao montar Nota");
  }
  if (!erro.isEmpty())
    qWarning("DF-e: documento do NSU %lld não gravado em FAT_XMLNFE_RECEBIDO: %s",
             static_cast<long long>(NSU), qUtf8Printable(erro));

  TDocumentoRecebido r;
  r.Tipo = TDocumentoRecebido::NFe;
  r.NSU = NSU;
  r.Chave = proc.protNFe().infProt().chNFe();
  r.NroDocumento = ParteDaChave(r.Chave, 26, 34);
  r.SerieDocumento = ParteDaChave(r.Chave, 23, 25);
  r.Valor = nota.TotalICMS.vNF;
  r.Emissao = nota.Identificacao.dhEmi;
  r.Status = QStringLiteral("1");
  // An issuer known by its CPF (a rural producer) is stored by it, as its summary is: the model
  // holds its CNPJ as fourteen zeros.
  const bool porCPF = nota.Emitente.CNPJ().count(u'0') == nota.Emitente.CNPJ().size() &&
                      nota.Emitente.CPF().count(u'0') != nota.Emitente.CPF().size();
  r.CnpjEmitente = porCPF ? nota.Emitente.CPF() : nota.Emitente.CNPJ();
  r.IeEmitente = nota.Emitente.IE;
  r.RazaoSocial = nota.Emitente.xNome();
  r.GravaXml = erro.isEmpty();
  r.NumeroNota = nota.Identificacao.nNF;
  r.SerieNota = nota.Identificacao.serie;
  r.DtaEmissao = nota.Identificacao.dhEmi;
  r.CnpjDestinatario = Filtro.CnpjRevenda;
  r.Xml = lido.Texto;
  Destino.Grava(r);
}

void Resumo(const QString &DocZip, qint64 NSU, const TFiltroDFe &Filtro, TDestinoDFe &Destino) {
  const TDocumentoLido lido = Carrega(DocZip, kLimiteResumo);
  if (lido.Texto.isEmpty())
    return;
  const auto res = resNFe_v100::GetresNFe(lido.Doc);
  const QString emitente = res.CNPJ() + res.CPF();
  // Only a company shares the group's root: a person's CPF that happens to begin with the same
  // eight digits is an outside issuer, and its summary would be lost once the NSU moved past it.
  if (!Filtro.RaizCnpj && !res.CNPJ().isEmpty() && MesmaRaiz(res.CNPJ(), Filtro.Cnpj))
    return;

  TDocumentoRecebido r;
  r.Tipo = TDocumentoRecebido::ResumoNFe;
  r.NSU = NSU;
  r.Chave = res.chNFe();
  r.NroDocumento = ParteDaChave(r.Chave, 26, 34);
  r.SerieDocumento = ParteDaChave(r.Chave, 23, 25);
  bool ok = false;
  r.Valor = res.vNF().trimmed().toDouble(&ok);
  if (!ok)
    r.Valor = 0;
  r.Emissao = DataHoraDistribuicao(res.dhEmi());
  r.Status = res.cSitNFe();
  r.CnpjEmitente = emitente;
  r.IeEmitente = res.IE();
  r.RazaoSocial = res.xNome();
  Destino.Grava(r);
}

// The CT-e's taker: toma4 when it names a CNPJ, otherwise the party toma3 points at.
QString CnpjTomador(const procCTe_v300::IXMLInfCte &Inf) {
  const QString toma4 = Inf.ide().toma4().CNPJ();
  if (!toma4.isEmpty())
    return toma4;
  const QString toma = Inf.ide().toma3().toma();
  if (toma == u"0") return Inf.rem().CNPJ();
  if (toma == u"1") return Inf.exped().CNPJ();
  if (toma == u"2") return Inf.receb().CNPJ();
  if (toma == u"3") return Inf.dest().CNPJ();
  return QString();
}

void CTe(const QString &DocZip, qint64 NSU, const TFiltroDFe &Filtro, TDestinoDFe &Destino,
         const QString &DocumentoTeste) {
  TDocumentoLido lido;
  // The test document stands in only while the file is there; otherwise the docZip is read.
  if (DocumentoTeste.isEmpty() || !QFile::exists(DocumentoTeste)) {
    lido = Carrega(DocZip, kLimiteDocumentoFiscal);
  } else {
    QFile f(DocumentoTeste);
    if (!f.open(QIODevice::ReadOnly))
      throw runtime::Exception(QStringLiteral("Não foi possível ler o arquivo [%1].").arg(DocumentoTeste));
    lido = Lido(fiscal::xml::LoadXMLBytes(f.readAll()));
  }
  if (lido.Texto.isEmpty())
    return;
  TDocumentoRecebido r = ValoresCTe(lido.Doc);
  const QString &tomador = r.CnpjDestinatario;
  if (!CnpjPermitidoDownload(Filtro, tomador))
    return;
  if (tomador != Filtro.Cnpj && !(Filtro.RaizCnpj && MesmaRaiz(tomador, Filtro.Cnpj)))
    return;
  r.NSU = NSU;
  r.Status = QStringLiteral("1");
  r.GravaXml = true;
  r.Xml = lido.Texto;
  Destino.Grava(r);
}

// Hands the rows on and tells whether a failure came from the store (which stops the batch) or
// from reading the document (which skips it).
class TDestinoVigiado : public TDestinoDFe {
 public:
  explicit TDestinoVigiado(TDestinoDFe &Destino) : destino_(Destino) {}
  void Grava(const TDocumentoRecebido &Documento) override {
    gravando_ = true;
    destino_.Grava(Documento);
    gravando_ = false;
  }
  bool Gravando() const { return gravando_; }

 private:
  TDestinoDFe &destino_;
  bool gravando_ = false;
};

// Reads one docZip through Le; a document that cannot be read is reported and left out.
template <class F>
void LeDocZip(qint64 NSU, const QString &Schema, TDestinoDFe &Destino, F Le) {
  TDestinoVigiado vigiado(Destino);
  try {
    Le(vigiado);
  } catch (const runtime::Exception &e) {
    if (vigiado.Gravando()) throw;
    Destino.Recusa(NSU, Schema, e.Message());
  }
}

}  // namespace

void TDestinoDFe::Recusa(qint64 NSU, const QString &Schema, const QString &Motivo) {
  qWarning("Distribuição DF-e: documento do NSU %lld (%s) não lido: %s", static_cast<long long>(NSU),
           qUtf8Printable(Schema), qUtf8Printable(Motivo));
}

TDocumentoRecebido ValoresCTe(const fiscal::xml::DocumentPtr &Doc) {
  const auto inf = procCTe_v300::GetcteProc(Doc).CTe().infCte();
  const auto ide = inf.ide();
  const auto emit = inf.emit();
  TDocumentoRecebido r;
  r.Tipo = TDocumentoRecebido::CTe;
  r.Chave = QString(inf.Id()).remove(QStringLiteral("CTe"));
  r.NroDocumento = Inteiro(ide.nCT());
  r.SerieDocumento = Inteiro(ide.serie());
  r.Valor = ConverteValorXml(inf.vPrest().vTPrest());
  r.Emissao = DataHoraDistribuicao(ide.dhEmi());
  r.ModeloCTe = ide.mod();
  r.CnpjEmitente = emit.CNPJ();
  r.IeEmitente = emit.IE();
  r.RazaoSocial = emit.xNome();
  r.NumeroNota = ide.nCT();
  r.SerieNota = ide.serie();
  r.DtaEmissao = DataHoraDistribuicao(ide.dhEmi().left(10));
  r.CnpjDestinatario = CnpjTomador(inf);
  return r;
}

bool CnpjPermitidoDownload(const TFiltroDFe &Filtro, const QString &Cnpj) {
  return !Filtro.SomenteCnpjRevenda || Cnpj == Filtro.CnpjRevenda;
}

QString DescompactaDocZip(const QString &Texto) { return NFeUtil::DescompactaXML(Texto); }

double ConverteValorXml(const QString &Texto) {
  QString t = Texto;
  t.remove(QLatin1Char(','));
  bool ok = false;
  const double v = t.trimmed().toDouble(&ok);
  return ok ? v : 0;
}

TDateTime DataHoraDistribuicao(const QString &Texto) {
  // dd/mm/yyyy hh:nn:ss out of yyyy-mm-ddThh:nn:ss; the offset after it is left out.
  const QString t = Texto.trimmed();
  bool okA, okM, okD;
  const int ano = t.mid(0, 4).toInt(&okA), mes = t.mid(5, 2).toInt(&okM), dia = t.mid(8, 2).toInt(&okD);
  TDateTime data = 0;
  if (!okA || !okM || !okD || t.mid(4, 1) != u"-" || t.mid(7, 1) != u"-" ||
      !runtime::TryEncodeDate(ano, mes, dia, data))
    return runtime::Now();
  const QString hora = t.mid(11, 8);
  if (hora.isEmpty())
    return data;
  bool okH, okN, okS;
  const int h = hora.mid(0, 2).toInt(&okH), n = hora.mid(3, 2).toInt(&okN), s = hora.mid(6, 2).toInt(&okS);
  TDateTime tempo = 0;
  if (hora.size() != 8 || !okH || !okN || !okS || hora[2] != u':' || hora[5] != u':' ||
      !runtime::TryEncodeTime(h, n, s, 0, tempo))
    return runtime::Now();
  return data + tempo;
}

qint64 ProcessaRetornoDFe(const QString &Xml, const TFiltroDFe &Filtro, TDestinoDFe &Destino) {
  const auto resposta = retDistDFeInt_v100::GetretDistDFeInt(fiscal::xml::LoadXMLText(Xml));
  qint64 NSU = NumeroNSU(resposta.ultNSU());
  const auto lote = resposta.loteDistDFeInt();
  for (int i = 0, n = lote.Count(); i < n; ++i) {
    const auto docZip = lote.Items(i);
    NSU = NumeroNSU(docZip.NSU());
    const QString schema = docZip.schema();
    if (schema.contains(u"procNFe_"))
      LeDocZip(NSU, schema, Destino, [&](TDestinoDFe &d) { NFeCompleta(docZip.Text(), NSU, Filtro, d); });
    else if (schema.contains(u"resNFe_"))
      LeDocZip(NSU, schema, Destino, [&](TDestinoDFe &d) { Resumo(docZip.Text(), NSU, Filtro, d); });
  }
  return NSU;
}

qint64 ProcessaRetornoCTe(const QString &Xml, const TFiltroDFe &Filtro, TDestinoDFe &Destino,
                          const QString &DocumentoTeste) {
  const auto resposta = retDistCTeInt_v100::GetretDistDFeInt(fiscal::xml::LoadXMLText(Xml));
  qint64 NSU = NumeroNSU(resposta.ultNSU());
  const auto lote = resposta.loteDistDFeInt();
  for (int i = 0, n = lote.Count(); i < n; ++i) {
    const auto docZip = lote.Items(i);
    NSU = NumeroNSU(docZip.NSU());
    const QString schema = docZip.schema();
    if (schema.contains(u"procCTe_"))
      LeDocZip(NSU, schema, Destino,
               [&](TDestinoDFe &d) { CTe(docZip.Text(), NSU, Filtro, d, DocumentoTeste); });
  }
  return NSU;
}

}  // namespace DistribuicaoDFe
