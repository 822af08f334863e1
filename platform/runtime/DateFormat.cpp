#include "platform/runtime/DateFormat.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Utf8.h"

namespace runtime {
namespace {

class DateWriter {
 public:
  DateWriter(QByteArray &out, TDateTime value, const FormatSettings &fs) : value_(value), fs_(fs), out_(out) {
    DecodeDateTime(value, year_, month_, day_, hour_, min_, sec_, msec_);
  }

  void Append(const QString &format, int level = 0) {
    if (level >= 2) return;  // a nested format naming itself again
    const int n = format.size();
    QChar lastToken = u' ';
    int i = 0;
    auto count = [&](QChar starter) {
      int c = 1;
      while (i < n && format[i] == starter) {
        ++i;
        ++c;
      }
      return c;
    };
    while (i < n) {
      const QChar starter = format[i++];
      QChar token = starter.unicode() < 128 ? QChar(starter.toUpper()) : starter;
      if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = token;
      }
      switch (token.unicode()) {
        case 'Y': {
          int c = count(starter);
          if (c <= 2)
            Number(year_ % 100, 2);
          else
            Number(year_, 4);
          break;
        }
        case 'M': {
          int c = count(starter);
          if (c == 1)
            Number(month_, 1);
          else if (c == 2)
            Number(month_, 2);
          else if (month_ >= 1)
            Text(c == 3 ? fs_.ShortMonthNames[month_ - 1] : fs_.LongMonthNames[month_ - 1]);
          break;
        }
        case 'D': {
          int c = count(starter);
          if (c <= 2)
            Number(day_, c);
          else if (c == 3)
            Text(fs_.ShortDayNames[DayOfWeek(value_) - 1]);
          else if (c == 4)
            Text(fs_.LongDayNames[DayOfWeek(value_) - 1]);
          else if (c == 5)
            Append(fs_.ShortDateFormat, level + 1);
          else
            Append(fs_.LongDateFormat, level + 1);
          break;
        }
        case 'H': {
          int c = count(starter);
          bool twelve = Uses12Hour(format, i);
          int h = hour_;
          if (twelve) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          Number(h, std::min(c, 2));
          break;
        }
        case 'N':
          Number(min_, std::min(count(starter), 2));
          break;
        case 'S':
          Number(sec_, std::min(count(starter), 2));
          break;
        case 'Z':
          Number(msec_, std::min(count(starter), 3));
          break;
        case 'T':
          Append(count(starter) == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
          break;
        case 'C':
          count(starter);
          Append(fs_.ShortDateFormat, level + 1);
          if (hour_ != 0 || min_ != 0 || sec_ != 0 || msec_ != 0) {
            out_.append(' ');
            Append(fs_.LongTimeFormat, level + 1);
          }
          break;
        case 'A': {
          QStringView rest = QStringView(format).mid(i - 1);
          if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
            Text(rest.mid(hour_ >= 12 ? 3 : 0, 2));
            i += 4;
          } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
            Text(rest.mid(hour_ >= 12 ? 2 : 0, 1));
            i += 2;
          } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
            Text(hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString);
            i += 3;
          } else if (rest.startsWith(u"aaaa", Qt::CaseInsensitive)) {
            Text(fs_.LongDayNames[DayOfWeek(value_) - 1]);
            i += 3;
          } else if (rest.startsWith(u"aaa", Qt::CaseInsensitive)) {
            Text(fs_.ShortDayNames[DayOfWeek(value_) - 1]);
            i += 2;
          } else {
            Char(starter);
          }
          break;
        }
        case '/':
          if (!fs_.DateSeparator.isNull()) Char(fs_.DateSeparator);
          break;
        case ':':
          if (!fs_.TimeSeparator.isNull()) Char(fs_.TimeSeparator);
          break;
        case '\'':
        case '"': {
          int j = format.indexOf(starter, i);
          if (j < 0) j = n;
          Text(QStringView(format).mid(i, j - i));
          i = j < n ? j + 1 : n;
          break;
        }
        default:
          // A character outside the pattern letters; a surrogate pair goes out whole.
          if (starter.isHighSurrogate() && i < n && format[i].isLowSurrogate()) {
            Text(QStringView(format).mid(i - 1, 2));
            ++i;
          } else {
            Char(starter);
          }
      }
    }
  }

 private:
  // An hour is written on the 12-hour clock when an am/pm marker follows before the next hour.
  static bool Uses12Hour(const QString &format, int from) {
    bool quoted = false;
    for (int p = from; p < format.size(); ++p) {
      QChar c = format[p];
      if (c == u'\'' || c == u'"') {
        quoted = !quoted;
      } else if (!quoted && (c == u'a' || c == u'A')) {
        QStringView rest = QStringView(format).mid(p);
        return rest.startsWith(u"am/pm", Qt::CaseInsensitive) ||
               rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
               rest.startsWith(u"ampm", Qt::CaseInsensitive);
      } else if (!quoted && (c == u'h' || c == u'H')) {
        return false;
      }
    }
    return false;
  }

  void Number(int value, int digits) {
    if (value >= 0 && value < 100 && digits <= 2) {  // the common case, without conversions
      if (value >= 10 || digits == 2) out_.append(char('0' + value / 10));
      out_.append(char('0' + value % 10));
      return;
    }
    AppendIntPadded(out_, value, digits);
  }
  void Char(QChar c) {
    if (c.unicode() < 0x80)
      out_.append(char(c.unicode()));
    else
      AppendUtf8(out_, QStringView(&c, 1));
  }
  void Text(QStringView t) { AppendUtf8(out_, t); }

  TDateTime value_;
  const FormatSettings &fs_;
  int year_, month_, day_, hour_, min_, sec_, msec_;
  QByteArray &out_;
};

// Reading dates and times: a cursor over the text that skips blanks before each piece.
struct Scanner {
  const QString &s;
  int pos = 0;

  void Blanks() {
    while (pos < s.size() && s[pos] == u' ') ++pos;
  }
  bool AtEnd() {
    Blanks();
    return pos >= s.size();
  }
  bool Number(int &value, int &digits) {
    Blanks();
    int start = pos;
    qint64 v = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9' && pos - start < 9) {
      v = v * 10 + (s[pos].unicode() - '0');
      ++pos;
    }
    digits = pos - start;
    value = static_cast<int>(v);
    return digits > 0;
  }
  bool Char(QChar c) {
    Blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool Word(const QString &w) {
    Blanks();
    if (!w.isEmpty() && QStringView(s).mid(pos).startsWith(w, Qt::CaseInsensitive)) {
      pos += w.size();
      return true;
    }
    return false;
  }
};

enum class DateOrder { DMY, MDY, YMD };

DateOrder OrderOf(const QString &shortDateFormat) {
  for (QChar c : shortDateFormat) {
    switch (c.toUpper().unicode()) {
      case 'Y':
      case 'E': return DateOrder::YMD;
      case 'M': return DateOrder::MDY;
      case 'D': return DateOrder::DMY;
      default: break;
    }
  }
  return DateOrder::DMY;
}

bool ScanDate(Scanner &sc, TDateTime &value, const FormatSettings &fs) {
  int n1, n2, n3 = 0, l1, l2, l3 = 0;
  if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2)) return false;
  const bool hasThird = sc.Char(fs.DateSeparator);
  if (hasThird && !sc.Number(n3, l3)) return false;
  int y, m, d, yearDigits;
  const int currentYear = YearOf(runtime::Date());
  const DateOrder order = OrderOf(fs.ShortDateFormat);
  if (!hasThird) {
    y = currentYear;
    yearDigits = 4;
    if (order == DateOrder::MDY) {
      m = n1;
      d = n2;
    } else {
      d = n1;
      m = n2;
      if (order == DateOrder::YMD) std::swap(d, m);
    }
  } else {
    switch (order) {
      case DateOrder::MDY: m = n1; d = n2; y = n3; yearDigits = l3; break;
      case DateOrder::YMD: y = n1; m = n2; d = n3; yearDigits = l1; break;
      default: d = n1; m = n2; y = n3; yearDigits = l3; break;
    }
  }
  if (yearDigits <= 2) {
    int centuryBase = currentYear - fs.TwoDigitYearCenturyWindow;
    y += centuryBase / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
  }
  return TryEncodeDate(y, m, d, value);
}

bool ScanTime(Scanner &sc, TDateTime &value, const FormatSettings &fs) {
  int hour, min = 0, sec = 0, msec = 0, l;
  if (!sc.Number(hour, l)) return false;
  bool hasMinutes = false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(min, l)) return false;
    hasMinutes = true;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(sec, l)) return false;
      if (sc.Char(fs.DecimalSeparator) || sc.Char(u'.')) {
        if (!sc.Number(msec, l)) return false;
      }
    }
  }
  int half = -1;  // 0 = AM, 1 = PM
  if (sc.Word(fs.TimeAMString) || sc.Word(QStringLiteral("AM")))
    half = 0;
  else if (sc.Word(fs.TimePMString) || sc.Word(QStringLiteral("PM")))
    half = 1;
  if (!hasMinutes && half < 0) return false;
  if (half >= 0) {
    if (hour < 1 || hour > 12) return false;
    if (hour == 12) hour = 0;
    if (half == 1) hour += 12;
  }
  return TryEncodeTime(hour, min, sec, msec, value);
}

QString Quoted(const QString &text) { return u'\'' + text + u'\''; }

}  // namespace

void AppendFormatDateTime(QByteArray &out, const QString &format, TDateTime value, const FormatSettings &fs) {
  DateWriter w(out, value, fs);
  if (format.isEmpty())
    w.Append(QStringLiteral("c"));
  else
    w.Append(format);
}

QString FormatDateTime(const QString &format, TDateTime value, const FormatSettings &fs) {
  QByteArray b;
  AppendFormatDateTime(b, format, value, fs);
  return QString::fromUtf8(b);
}

QString DateToStr(TDateTime value, const FormatSettings &fs) {
  return FormatDateTime(fs.ShortDateFormat, value, fs);
}
QString TimeToStr(TDateTime value, const FormatSettings &fs) {
  return FormatDateTime(fs.LongTimeFormat, value, fs);
}
QString DateTimeToStr(TDateTime value, const FormatSettings &fs) {
  return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDate(const QString &text, TDateTime &value, const FormatSettings &fs) {
  Scanner sc{text};
  TDateTime v;
  if (!ScanDate(sc, v, fs) || !sc.AtEnd()) return false;
  value = v;
  return true;
}

bool TryStrToTime(const QString &text, TDateTime &value, const FormatSettings &fs) {
  Scanner sc{text};
  TDateTime v;
  if (!ScanTime(sc, v, fs) || !sc.AtEnd()) return false;
  value = v;
  return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &value, const FormatSettings &fs) {
  Scanner sc{text};
  TDateTime d, t = 0;
  if (ScanDate(sc, d, fs)) {
    if (!sc.AtEnd() && (!ScanTime(sc, t, fs) || !sc.AtEnd())) return false;
    value = ComposeDateTime(d, t);
    return true;
  }
  return TryStrToTime(text, value, fs);
}

TDateTime StrToDate(const QString &text, const FormatSettings &fs) {
  TDateTime v;
  if (!TryStrToDate(text, v, fs)) throw EConvertError(Quoted(text) + " is not a valid date");
  return v;
}
TDateTime StrToTime(const QString &text, const FormatSettings &fs) {
  TDateTime v;
  if (!TryStrToTime(text, v, fs)) throw EConvertError(Quoted(text) + " is not a valid time");
  return v;
}
TDateTime StrToDateTime(const QString &text, const FormatSettings &fs) {
  TDateTime v;
  if (!TryStrToDateTime(text, v, fs))
    throw EConvertError(Quoted(text) + " is not a valid date and time");
  return v;
}
TDateTime StrToDateDef(const QString &text, TDateTime def, const FormatSettings &fs) {
  TDateTime v;
  return TryStrToDate(text, v, fs) ? v : def;
}
TDateTime StrToTimeDef(const QString &text, TDateTime def, const FormatSettings &fs) {
  TDateTime v;
  return TryStrToTime(text, v, fs) ? v : def;
}
TDateTime StrToDateTimeDef(const QString &text, TDateTime def, const FormatSettings &fs) {
  TDateTime v;
  return TryStrToDateTime(text, v, fs) ? v : def;
}

}  // namespace runtime
