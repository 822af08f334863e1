#pragma once
// The XML schema date-time of the SOAP layer: a date and time to the millisecond, with the UTC
// offset it was written with (or none). A plain value: copied, compared, held by the members
// that carry it.
#include "platform/runtime/DateTime.h"

#include <QString>

namespace soap {

class TXSDateTime {
 public:
  TXSDateTime() = default;
  // A local date-time with no offset of its own.
  explicit TXSDateTime(runtime::TDateTime valor) : valor_(valor) {}
  TXSDateTime(runtime::TDateTime valor, int offsetMinutos) : valor_(valor), temOffset_(true), offset_(offsetMinutos) {}

  runtime::TDateTime AsDateTime() const { return valor_; }  // as written, the offset not applied
  bool TemOffset() const { return temOffset_; }
  int OffsetMinutos() const { return offset_; }     // east of UTC; 0 with "Z"

  // "yyyy-mm-ddThh:nn:ss.zzz", then "Z" for offset 0, "+hh:mm"/"-hh:mm" for another, nothing
  // without an offset.
  QString NativeToXS() const;
  // Reads the schema's lexical form (fractions of any length, cut to milliseconds; "Z" or an
  // offset optional); raises runtime::EConvertError for anything else or a date that does not
  // exist.
  static TXSDateTime XSToNative(const QString &texto);

  bool operator==(const TXSDateTime &o) const {
    return NativeToXS() == o.NativeToXS();
  }

 private:
  runtime::TDateTime valor_ = 0;
  bool temOffset_ = false;
  int offset_ = 0;
};

}  // namespace soap
