#pragma once
// Reading one answer of the NF-e distribution service: each docZip of the lot, in document
// order, is unpacked, read, filtered and handed to a store as one row; what the store does with
// it (the download tables) is its own business. Rows are handed over one by one, so a failure
// midway leaves those before it stored.

#include <QString>
#include <QVariant>

#include "fiscal/binding/XmlDocument.h"
#include "platform/runtime/DateTime.h"

namespace DistribuicaoDFe {

// One received document, as the download tables hold it.
struct TDocumentoRecebido {
  enum TTipo { NFe, ResumoNFe, CTe };
  TTipo Tipo = NFe;
  qint64 NSU = 0;  // up to 15 digits, as the service numbers them
  QString Chave;
  // The row of FAT_NFE_DOWNLOAD.
  double NroDocumento = 0;
  double SerieDocumento = 0;
  double Valor = 0;
  TDateTime Emissao = 0;
  QString Status;       // STATUS_DOCTO
  QString ModeloCTe;    // COD_MODELO_NF_USOFISCAL; CT-e only
  QString CnpjEmitente;
  QString IeEmitente;
  QString RazaoSocial;
  // The row of FAT_XMLNFE_RECEBIDO, when GravaXml: never for a summary, nor for an NF-e whose
  // reading failed.
  bool GravaXml = false;
  QVariant NumeroNota;  // NF-e: a number; CT-e: text
  QVariant SerieNota;   // NF-e: an integer; CT-e: text
  TDateTime DtaEmissao = 0;
  QString CnpjDestinatario;
  QString Xml;
};

class TDestinoDFe {
 public:
  virtual ~TDestinoDFe() = default;
  virtual void Grava(const TDocumentoRecebido &Documento) = 0;
  // A docZip that could not be read (not Base64 or gzip, past its size, not well-formed, not the
  // document its schema names): it is left out and the batch goes on. The NSU is what a later
  // request names to fetch it again. Writes a warning to the program's log unless overridden.
  virtual void Recusa(qint64 NSU, const QString &Schema, const QString &Motivo);
};

// What decides which documents are stored.
struct TFiltroDFe {
  QString Cnpj;                 // whose root the root rule compares with
  bool RaizCnpj = false;        // GER_REVENDA.DOWNLOAD_RAIZ_CNPJ = "S"
  bool SomenteCnpjRevenda = false;  // TAplicacao.DownloadDocCnpjRevenda
  QString CnpjRevenda;          // TAplicacao.CNPJ
};

// The dealership's own-CNPJ filter: any CNPJ when SomenteCnpjRevenda is off, otherwise only the
// dealership's, character for character.
bool CnpjPermitidoDownload(const TFiltroDFe &Filtro, const QString &Cnpj);

// The most an unpacked document of each kind may hold. The authority refuses an NF-e or CT-e
// message past a few hundred KB, so a complete document above 4 MiB, or a summary above 64 KiB,
// is no document of the service; the caps stop a small docZip from unpacking into a tree of
// gigabytes.
inline constexpr qint64 kLimiteDocumentoFiscal = 4 * 1024 * 1024;
inline constexpr qint64 kLimiteResumo = 64 * 1024;

// Stores the documents of one answer (retDistDFeInt of the NF-e namespace) and answers the NSU
// of its last docZip (its ultNSU when it has none), read whole: NSUs have up to 15 digits.
// Complete NF-e (schema "procNFe_") and summaries ("resNFe_") are stored; other kinds only count for the NSU. A docZip that cannot be
// read (not Base64 or gzip, past the cap of its kind, not well-formed, a root element other than
// the one expected) goes to Destino.Recusa and the next one is read: one bad document must not
// hold back those after it. Raises runtime::Exception when the answer itself cannot be read;
// what the store raises stops the batch.
qint64 ProcessaRetornoDFe(const QString &Xml, const TFiltroDFe &Filtro, TDestinoDFe &Destino);

// The same for an answer of the CT-e distribution (retDistDFeInt of the CT-e namespace): complete
// CT-e (schema "procCTe_") whose taker is the dealership (or, with RaizCnpj, of its company group)
// are stored. DocumentoTeste, when not empty and the file exists, is the file read in place of
// every CT-e docZip (a test hook that the installation turns on; off by default).
qint64 ProcessaRetornoCTe(const QString &Xml, const TFiltroDFe &Filtro, TDestinoDFe &Destino,
                       const QString &DocumentoTeste = {});

// What the download stores of a cteProc, whatever the filter: key, number, series, value, dates,
// issuer, and the taker's CNPJ in CnpjDestinatario (NSU, Status, GravaXml and Xml are left as a
// new row has them). Doc is bound with the CT-e binding, which adds the elements it looks up;
// raises runtime::Exception when its root is no cteProc of the CT-e namespace.
TDocumentoRecebido ValoresCTe(const fiscal::xml::DocumentPtr &Doc);

// A docZip's Base64 text of a gzip-compressed document, back to its text.
QString DescompactaDocZip(const QString &Texto);

// A CT-e value: every "," removed, then read with "." as decimal point; 0 when it is no number.
double ConverteValorXml(const QString &Texto);

// A date-time of the distribution ("yyyy-mm-ddThh:nn:ss" and an offset, which is ignored); the
// current moment when it is not one.
TDateTime DataHoraDistribuicao(const QString &Texto);

}  // namespace DistribuicaoDFe
