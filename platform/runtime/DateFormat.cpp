#include "platform/runtime/DateFormat.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Utf8.h"

namespace runtime {
namespace detail {

// A date pattern read once into steps; writing a value then runs the steps. Reading a pattern
// takes longer than writing a date with it, and exports write millions of dates with one pattern.
struct DateStep {
  enum Kind : std::uint8_t {
    Literal,     // text: bytes of `text`
    Year2,       // year % 100, two digits
    Year4,       // year, four digits
    Month,       // month, `digits` digits at least (the same for the fields below)
    Day,
    Hour,
    Hour12,      // on the 12-hour clock
    Minute,
    Second,
    Msec,
    MonthName,   // short (`names` 0) or long (1)
    DayName,     // short (0) or long (1)
    AmPm,        // `text` before noon, `text2` from noon
    IfTime,      // the next `skip` steps only when the time of day is not 00:00:00.000
  };
  Kind kind = Literal;
  int digits = 0;
  int names = 0;
  int skip = 0;
  QByteArray text, text2;
  char inline_[8] = {};  // a Literal's text when it is short (see DatePattern::WriteFixed)
};

class DatePattern {
 public:
  DatePattern(const QString &format, const FormatSettings &fs) : fs_(fs) {
    Read(format.isEmpty() ? QStringLiteral("c") : format, 0);
    // A pattern of numbers and short texts alone ("dd/mm/yyyy hh:nn:ss") has a greatest length:
    // room for it is taken once and each step writes its bytes straight, without a check per step.
    fixedRoom_ = 0;
    for (DateStep &st : steps_) {
      if (st.kind == DateStep::MonthName || st.kind == DateStep::DayName || st.kind == DateStep::AmPm ||
          (st.kind == DateStep::Literal && st.text.size() > qsizetype(sizeof st.inline_))) {
        fixedRoom_ = 0;
        break;
      }
      if (st.kind == DateStep::Literal) std::memcpy(st.inline_, st.text.constData(), size_t(st.text.size()));
      fixedRoom_ += st.kind == DateStep::Literal ? int(st.text.size()) : 4;
    }
    ReadTemplate();
  }

  void Write(ByteWriter &out, TDateTime value) const {
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(value, year, month, day, hour, min, sec, msec);
    if (templateSize_ > 0) return WriteTemplate(out, year, month, day, hour, min, sec, msec);
    if (fixedRoom_ > 0) return WriteFixed(out, year, month, day, hour, min, sec, msec);
    const size_t n = steps_.size();
    for (size_t i = 0; i < n; ++i) {
      const DateStep &s = steps_[i];
      switch (s.kind) {
        case DateStep::Literal: out.Put(s.text); break;
        case DateStep::Year2: Number(out, year % 100, 2); break;
        case DateStep::Year4: Number(out, year, 4); break;
        case DateStep::Month: Number(out, month, s.digits); break;
        case DateStep::Day: Number(out, day, s.digits); break;
        case DateStep::Hour: Number(out, hour, s.digits); break;
        case DateStep::Hour12: Number(out, hour == 0 ? 12 : hour > 12 ? hour - 12 : hour, s.digits); break;
        case DateStep::Minute: Number(out, min, s.digits); break;
        case DateStep::Second: Number(out, sec, s.digits); break;
        case DateStep::Msec: Number(out, msec, s.digits); break;
        case DateStep::MonthName:
          if (month >= 1) AppendUtf8(out, s.names ? fs_.LongMonthNames[month - 1] : fs_.ShortMonthNames[month - 1]);
          break;
        case DateStep::DayName: {
          const int d = DayOfWeek(value) - 1;
          AppendUtf8(out, s.names ? fs_.LongDayNames[d] : fs_.ShortDayNames[d]);
          break;
        }
        case DateStep::AmPm: out.Put(hour >= 12 ? s.text2 : s.text); break;
        case DateStep::IfTime:
          if (hour == 0 && min == 0 && sec == 0 && msec == 0) i += size_t(s.skip);
          break;
      }
    }
  }

 private:
  void Add(DateStep::Kind kind, int digits = 0) {
    DateStep s;
    s.kind = kind;
    s.digits = digits;
    steps_.push_back(std::move(s));
  }
  void Names(DateStep::Kind kind, bool longNames) {
    Add(kind);
    steps_.back().names = longNames ? 1 : 0;
  }
  void Text(QStringView t) {
    if (steps_.empty() || steps_.back().kind != DateStep::Literal) Add(DateStep::Literal);
    AppendUtf8(steps_.back().text, t);
  }
  void Char(QChar c) { Text(QStringView(&c, 1)); }
  void Choice(QStringView before, QStringView after) {
    Add(DateStep::AmPm);
    AppendUtf8(steps_.back().text, before);
    AppendUtf8(steps_.back().text2, after);
  }

  void Read(const QString &format, int level) {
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
          Add(c <= 2 ? DateStep::Year2 : DateStep::Year4);
          break;
        }
        case 'M': {
          int c = count(starter);
          if (c <= 2)
            Add(DateStep::Month, c);
          else
            Names(DateStep::MonthName, c != 3);
          break;
        }
        case 'D': {
          int c = count(starter);
          if (c <= 2)
            Add(DateStep::Day, c);
          else if (c == 3 || c == 4)
            Names(DateStep::DayName, c == 4);
          else if (c == 5)
            Read(fs_.ShortDateFormat, level + 1);
          else
            Read(fs_.LongDateFormat, level + 1);
          break;
        }
        case 'H': {
          int c = count(starter);
          Add(Uses12Hour(format, i) ? DateStep::Hour12 : DateStep::Hour, std::min(c, 2));
          break;
        }
        case 'N':
          Add(DateStep::Minute, std::min(count(starter), 2));
          break;
        case 'S':
          Add(DateStep::Second, std::min(count(starter), 2));
          break;
        case 'Z':
          Add(DateStep::Msec, std::min(count(starter), 3));
          break;
        case 'T':
          Read(count(starter) == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
          break;
        case 'C': {
          count(starter);
          Read(fs_.ShortDateFormat, level + 1);
          Add(DateStep::IfTime);
          const size_t at = steps_.size();
          Add(DateStep::Literal);  // its own step, so that the skip is exact
          steps_.back().text = " ";
          Read(fs_.LongTimeFormat, level + 1);
          steps_[at - 1].skip = int(steps_.size() - at);
          Add(DateStep::Literal);  // text after this one must not join the skipped steps
          break;
        }
        case 'A': {
          QStringView rest = QStringView(format).mid(i - 1);
          if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
            Choice(rest.mid(0, 2), rest.mid(3, 2));
            i += 4;
          } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
            Choice(rest.mid(0, 1), rest.mid(2, 1));
            i += 2;
          } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
            Choice(fs_.TimeAMString, fs_.TimePMString);
            i += 3;
          } else if (rest.startsWith(u"aaaa", Qt::CaseInsensitive)) {
            Names(DateStep::DayName, true);
            i += 3;
          } else if (rest.startsWith(u"aaa", Qt::CaseInsensitive)) {
            Names(DateStep::DayName, false);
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

  // Write for a pattern without names, each number written as Number writes it (every value here
  // lies in 0..9999: a year of the range, or 0 for a value outside it).
  void WriteFixed(ByteWriter &out, int year, int month, int day, int hour, int min, int sec, int msec) const {
    char *const inicio = out.Room(fixedRoom_ + qsizetype(sizeof(DateStep::inline_)));
    char *p = inicio;
    const auto numero = [&p](int v, int digits) {
      if (v < 100 && digits <= 2) {  // the common case
        if (v >= 10 || digits == 2) *p++ = char('0' + v / 10);
        *p++ = char('0' + v % 10);
        return;
      }
      // Four digits, zeros first, of which the last max(length, digits) go out; a number step has
      // room for four.
      const char b[8] = {char('0' + v / 1000), char('0' + v / 100 % 10), char('0' + v / 10 % 10), char('0' + v % 10)};
      const int w = std::max(v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1, digits);
      std::memcpy(p, b + 4 - w, 4);
      p += w;
    };
    const size_t n = steps_.size();
    for (size_t i = 0; i < n; ++i) {
      const DateStep &s = steps_[i];
      switch (s.kind) {
        case DateStep::Literal:
          std::memcpy(p, s.inline_, sizeof s.inline_);  // the room holds the whole copy
          p += s.text.size();
          break;
        case DateStep::Year2: numero(year % 100, 2); break;
        case DateStep::Year4: numero(year, 4); break;
        case DateStep::Month: numero(month, s.digits); break;
        case DateStep::Day: numero(day, s.digits); break;
        case DateStep::Hour: numero(hour, s.digits); break;
        case DateStep::Hour12: numero(hour == 0 ? 12 : hour > 12 ? hour - 12 : hour, s.digits); break;
        case DateStep::Minute: numero(min, s.digits); break;
        case DateStep::Second: numero(sec, s.digits); break;
        case DateStep::Msec: numero(msec, s.digits); break;
        case DateStep::IfTime:
          if (hour == 0 && min == 0 && sec == 0 && msec == 0) i += size_t(s.skip);
          break;
        default: break;
      }
    }
    out.Advance(p);
  }

  // A pattern whose every number has one width whatever the value ("dd/mm/yyyy", and the "c" of
  // settings with two-digit day, month and hour) is a line of bytes with places for its digits:
  // a value copies the line and puts its digits in their places, with no step read per value.
  // Every number here has its width in WriteFixed too: a four-digit year lies in 0..9999, the
  // others are two digits at least and below 100, the milliseconds three digits and below 1000.
  // The time of a midnight value, left out by "c", ends the line, so the date is what comes before it.
  static constexpr int kTemplate = 32;  // the greatest line; the copy is always this long
  // The two-digit numbers a line holds, in the order WriteTemplate reckons them.
  enum Pair : std::uint8_t { Century, YearOfCentury, PairMonth, PairDay, PairHour, PairHour12, PairMinute, PairSecond };
  void ReadTemplate() {
    int size = 0, places = 0, cut = -1, msecAt = -1;
    const auto place = [&](Pair which) {
      if (places == int(std::size(pairAt_))) return false;
      pairAt_[places] = std::uint8_t(size);
      pairOf_[places++] = which;
      size += 2;
      return true;
    };
    for (size_t i = 0; i < steps_.size(); ++i) {
      const DateStep &st = steps_[i];
      if (st.kind == DateStep::Literal) {
        if (size + st.text.size() > kTemplate) return;
        std::memcpy(template_ + size, st.text.constData(), size_t(st.text.size()));
        size += int(st.text.size());
        continue;
      }
      if (st.kind == DateStep::IfTime) {
        // Only when what it leaves out runs to the end of the pattern (but for empty texts).
        if (cut >= 0) return;
        for (size_t j = i + 1 + size_t(st.skip); j < steps_.size(); ++j)
          if (steps_[j].kind != DateStep::Literal || !steps_[j].text.isEmpty()) return;
        cut = size;
        continue;
      }
      if (size + 4 > kTemplate) return;
      std::memset(template_ + size, '0', 4);
      bool ok = true;
      switch (st.kind) {
        case DateStep::Year4: ok = place(Century) && place(YearOfCentury); break;
        case DateStep::Year2: ok = place(YearOfCentury); break;
        case DateStep::Month: ok = st.digits == 2 && place(PairMonth); break;
        case DateStep::Day: ok = st.digits == 2 && place(PairDay); break;
        case DateStep::Hour: ok = st.digits == 2 && place(PairHour); break;
        case DateStep::Hour12: ok = st.digits == 2 && place(PairHour12); break;
        case DateStep::Minute: ok = st.digits == 2 && place(PairMinute); break;
        case DateStep::Second: ok = st.digits == 2 && place(PairSecond); break;
        case DateStep::Msec:
          ok = st.digits == 3 && msecAt < 0;
          msecAt = size;
          size += 3;
          break;
        default: ok = false;
      }
      if (!ok) return;
    }
    pairCount_ = places;
    msecAt_ = msecAt;
    cut_ = cut;
    templateSize_ = size;
    // The same line for the writers of many values, when each number has one place.
    DateTimePattern::Line line;
    std::fill(std::begin(line.at), std::end(line.at), -1);
    for (int i = 0; i < places; ++i) {
      int &at = line.at[pairOf_[i]];
      if (at >= 0) return;
      at = pairAt_[i];
    }
    std::memcpy(line.text, template_, sizeof line.text);
    line.size = size;
    line.cut = cut;
    line.msecAt = msecAt;
    line_ = line;
  }

 public:
  const DateTimePattern::Line *AsLine() const { return line_ ? &*line_ : nullptr; }

 private:
  void WriteTemplate(ByteWriter &out, int year, int month, int day, int hour, int min, int sec, int msec) const {
    const int pairs[] = {year / 100, year % 100, month, day, hour, hour == 0 ? 12 : hour > 12 ? hour - 12 : hour,
                         min, sec};
    char *const p = out.Room(kTemplate);
    std::memcpy(p, template_, kTemplate);
    for (int i = 0; i < pairCount_; ++i) std::memcpy(p + pairAt_[i], kDigitPairs + 2 * pairs[pairOf_[i]], 2);
    if (msecAt_ >= 0) {
      p[msecAt_] = char('0' + msec / 100);
      std::memcpy(p + msecAt_ + 1, kDigitPairs + 2 * (msec % 100), 2);
    }
    const bool midnight = hour == 0 && min == 0 && sec == 0 && msec == 0;
    out.Advance(p + (cut_ >= 0 && midnight ? cut_ : templateSize_));
  }

  // value with `digits` digits at least (zeros first).
  static void Number(ByteWriter &out, int value, int digits) {
    if (value >= 0 && value < 100 && digits <= 2) {  // the common case, without conversions
      char *d = out.Room(2);
      if (value >= 10 || digits == 2) *d++ = char('0' + value / 10);
      *d++ = char('0' + value % 10);
      return out.Advance(d);
    }
    if (value >= 1000 && value < 10000 && digits <= 4) {  // a year
      char *d = out.Room(4);
      d[0] = char('0' + value / 1000);
      d[1] = char('0' + value / 100 % 10);
      d[2] = char('0' + value / 10 % 10);
      d[3] = char('0' + value % 10);
      return out.Advance(d + 4);
    }
    OtherNumber(out, value, digits);
  }
  [[gnu::noinline]] static void OtherNumber(ByteWriter &out, int value, int digits) {
    char b[24];
    const auto r = std::to_chars(b, b + sizeof b, value);
    const qsizetype n = qsizetype(r.ptr - b);
    out.Fill(digits - n, '0');
    out.Put(b, n);
  }

  const FormatSettings &fs_;
  std::vector<DateStep> steps_;
  int fixedRoom_ = 0;  // the greatest length of a pattern WriteFixed writes; 0 for the others
  char template_[kTemplate] = {};
  std::uint8_t pairAt_[12] = {};  // where each two-digit number goes in the line
  Pair pairOf_[12] = {};          // and which it is
  int pairCount_ = 0;
  int msecAt_ = -1;               // where the milliseconds' three digits go, if anywhere
  int templateSize_ = 0;  // 0: the pattern is not a line of fixed widths
  int cut_ = -1;          // the line's end for a midnight value, where the pattern leaves out its time
  std::optional<DateTimePattern::Line> line_;
};

}  // namespace detail

namespace {

using detail::DatePattern;

// The patterns of the process's own settings read so far (a handful: the short and long forms and
// the masks of the fields); other settings are read on every call, since they may be edited.
// The reference is good until the next pattern is read on this thread.
const std::shared_ptr<const DatePattern> &CachedPattern(const QString &format) {
  const FormatSettings &fs = DefaultFormatSettings();
  struct Entry {
    QString format;
    std::shared_ptr<const DatePattern> pattern;
  };
  thread_local std::vector<Entry> cache;
  for (const Entry &e : cache)
    if (e.format == format) return e.pattern;
  if (cache.size() >= 16) cache.erase(cache.begin());
  cache.push_back({format, std::make_shared<const DatePattern>(format, fs)});
  return cache.back().pattern;
}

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
  ByteWriter w(out);
  AppendFormatDateTime(w, format, value, fs);
}

void AppendFormatDateTime(ByteWriter &out, const QString &format, TDateTime value, const FormatSettings &fs) {
  if (&fs != &DefaultFormatSettings()) return DatePattern(format, fs).Write(out, value);
  CachedPattern(format)->Write(out, value);
}

DateTimePattern::DateTimePattern(const QString &format, const FormatSettings &fs)
    : pattern_(&fs == &DefaultFormatSettings() ? CachedPattern(format)
                                               : std::make_shared<const DatePattern>(format, fs)) {}

void DateTimePattern::Append(ByteWriter &out, TDateTime value) const { pattern_->Write(out, value); }

const DateTimePattern::Line *DateTimePattern::AsLine() const { return pattern_->AsLine(); }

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
