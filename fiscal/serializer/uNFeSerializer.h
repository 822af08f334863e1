#pragma once
// TNFeSerializer: converts between the invoice model and NF-e XML text, one conversion at a time.
// It holds what the steps of one conversion share (the working document, the model, the output
// text, the error text) and the export-unit table read once when it is made. The model is only
// borrowed: the caller keeps it alive for the conversion and frees it.
//
// Numbers and dates are converted under explicit settings (FormatoXML), so conversions on
// different threads, each with its own serializer, do not disturb one another.

#include <QHash>
#include <QString>
#include <functional>

#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/XmlNode.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/model/Rotinas.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"

namespace uNFeSerializer {

struct TItensLidos;

using uNotaFiscalEletronicaObj::TNotaFiscalEletronica;

class TNFeSerializer {
 public:
  // PastaNT2016001 is the folder of "NT2016-001.csv"; empty means the folder of the executable.
  // A file that exists but cannot be read raises runtime::Exception, and no serializer is made.
  explicit TNFeSerializer(const QString &PastaNT2016001 = QString());
  TNFeSerializer(const TNFeSerializer &) = delete;
  TNFeSerializer &operator=(const TNFeSerializer &) = delete;

  // Reads Xml into Nota (a made document, filled in place) with the reader of the text's layout,
  // then builds the access key when the reader left none. True when the reading reported an
  // error, which Erro holds (empty on success).
  bool XMLToNota(const QString &Xml, TNotaFiscalEletronica &Nota, QString &Erro);
  // Writes Nota as the XML text of its layout (Nota.Versao). True when the writer finished with
  // an empty error text; Xml gets the text, Erro the error text.
  bool NotaToXML(TNotaFiscalEletronica &Nota, QString &Xml, QString &Erro);

  // The clock of the contingency date-time (dhCont); tests give a fixed one.
  std::function<TDateTime()> Relogio;
  // Writes the content of one det (its nItem is already set) for item Indice of FNota.
  using TEscritorItem = std::function<void(const fiscal::xml::Node &Det, int Indice)>;
  TEscritorItem EscritorItemV400;
  // The layout 4.00 writer turns each det into its text as soon as it is built and frees its
  // nodes, so an invoice of thousands of items never stands whole in memory; false keeps the
  // whole tree to the end. The text is the same either way.
  bool ItemPorItemV400 = true;

 protected:
  // The date-time of FNota's date-time elements, with the model's UTC offset; FNota must be set.
  QString FormataDataHoraUTC(TDateTime Valor) const;
  // The layout 4.00 reader: Xml (an nfeProc, a bare NFe, either inside a B2B wrapper) into
  // FNota, which must be set; its Versao becomes tv400. A document that cannot be read leaves
  // "Erro ao montar Nota" in FErroXML and in FNota what was read before the failure.
  void XMLToNotaV400(const QString &Xml);
  // The same with Lido, Xml already parsed to read (LoadXMLTextToRead; null when it was not):
  // taken as the working document when preparing the text leaves it as it is, so the text is
  // not parsed twice. The reader may change it.
  void XMLToNotaV400(const QString &Xml, fiscal::xml::DocumentPtr Lido);
  // The same with Itens, the items read as Lido was parsed (CarregaLendoItens): taken in place of
  // the dets when Lido is the working document; a text parsed here has its items read as parsed
  // too. Where that cannot hold, the text is parsed again and read whole.
  void XMLToNotaV400(const QString &Xml, fiscal::xml::DocumentPtr Lido, TItensLidos *Itens);
  // The layout 3.10 reader, on the same terms; its Versao becomes tv310.
  void XMLToNotaV310(const QString &Xml);
  // The layout 2.00 reader (1.10 documents as well), on the same terms; its Versao becomes tv200.
  void XMLToNotaV200(const QString &Xml);

  fiscal::xml::DocumentPtr FXMLDoc;  // the readers' working document
  TNotaFiscalEletronica *FNota = nullptr;  // the model under conversion; not owned
  QString FXML;                            // the writers' output text
  QString FErroXML;                        // error text of the conversion under way
  bool FItensAoLer = false;                // the last 4.00 reading took the items read as parsed
  QHash<QString, QString> NT2016001;       // export unit by NCM code, exact keys

  // The layout 4.00 writer: FNota into FXML, errors appended to FErroXML; True when FErroXML is
  // empty at its end.
  bool NotaToXMLV400();
  // The layout 3.10 writer: FNota into FXML (the NFe element, unsigned), the same way.
  bool NotaToXMLV310();
  // The layout 2.00 writer, likewise; FNota's modNF becomes "55".
  bool NotaToXMLV200();
  // The taxable unit of an export item: the table's unit for NCM when CFOP is an export CFOP.
  QString UnidadeExportacao(const QString &CFOP, const QString &NCM, const QString &Default) const;

 private:
  void CarregaNT2016001(const QString &Pasta);
  // What every layout's writer shares around its work: FXML emptied, then Escreve's text in it; a
  // failure it raises is appended to FErroXML and leaves FXML empty. True when FErroXML is empty
  // at its end.
  bool EscreveXML(const std::function<QString()> &Escreve);
};

// XMLToNota on a serializer of its own (the export-unit table beside the executable). Callers
// judge the reading by Erro being empty.
bool XMLToNotaFiscal(const QString &Xml, TNotaFiscalEletronica &Nota, QString &Erro);

// "yyyy-mm-ddThh:nn:ss" and the offset in whole hours, always signed: -3 gives "-03:00", 0 gives
// "+00:00". The value is taken as local time of that zone; fractions of a second are cut off.
QString FormataDataHoraUTC(TDateTime Valor, int TimeZone,
                           const runtime::FormatSettings &Formato = uNotaFiscalEletronicaObj::FormatoXML());

// The text conversions of the readers. None fails: a text that does not fit, an empty one or an
// impossible date or time (month 13, hour 24) gives the default.
// A whole decimal number with optional sign and leading blanks, within 32 bits.
int LeInteiro(const QString &Texto, int Padrao = 0);
// Sign, digits, the settings' decimal separator and an optional exponent; no grouping.
double LeDecimal(const QString &Texto,
                 const runtime::FormatSettings &Formato = uNotaFiscalEletronicaObj::FormatoXML());
// A date in year, month, day order, optionally followed by a time: non-digits (the "T") skipped,
// then hours, minutes and seconds with the time separator and optional "." and milliseconds;
// whatever follows (a UTC offset) is ignored and nothing converts between zones.
TDateTime LeDataHora(const QString &Texto,
                     const runtime::FormatSettings &Formato = uNotaFiscalEletronicaObj::FormatoXML());
// Exactly a date in year, month, day order and nothing after it.
TDateTime LeData(const QString &Texto,
                 const runtime::FormatSettings &Formato = uNotaFiscalEletronicaObj::FormatoXML());

}  // namespace uNFeSerializer
