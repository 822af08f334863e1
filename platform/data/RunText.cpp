#include "platform/data/RunText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/data/RowBuffer.h"
#include "platform/runtime/DigitLanes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"

namespace data::detail {

double AoMilissegundo(double v) {
  const double dia = std::trunc(v);
  const long long passos = runtime::RoundHalfAway(std::fabs(v - dia) * RowBuffer::kTimeUnitsPerDay);
  const double ms = double(passos / 10) / (RowBuffer::kTimeUnitsPerDay / 10);
  return v < 0 ? dia - ms : dia + ms;
}

namespace {

using runtime::ByteWriter;

constexpr const std::uint64_t *kPow10 = runtime::kPowersOf10;

// Room for the cells of a run taken at once: a cell's text is at most `perCell` bytes, written
// through p with no check. A cell that goes through a writer's own road (Through) gives the
// pointer back to the writer and takes room again for the cells left.
class RunRoom {
 public:
  RunRoom(ByteWriter &w, qsizetype perCell, int cells) : w_(w), per_(perCell) { Take(cells); }
  ~RunRoom() { w_.Advance(p); }
  qsizetype Offset() const { return qsizetype(reinterpret_cast<std::intptr_t>(p) - base_); }
  template <class F>
  void Through(F &&write, int left) {
    w_.Advance(p);
    write(w_);
    Take(left);
  }
  char *p = nullptr;

 private:
  void Take(int cells) {
    p = w_.Room(per_ * (qsizetype(cells) + 1));
    base_ = reinterpret_cast<std::intptr_t>(p) - std::intptr_t(w_.Size());
  }
  ByteWriter &w_;
  qsizetype per_;
  std::intptr_t base_ = 0;  // p's address less its offset in the array: one subtraction a cell
};

inline std::uint64_t Magnitude(std::int64_t v) { return v < 0 ? 0ull - std::uint64_t(v) : std::uint64_t(v); }

// n bytes, from sizeof(W) to twice that, from s to d in two moves of W that overlap.
template <class W>
inline void TwoMoves(char *d, const char *s, size_t n) {
  W a, b;
  std::memcpy(&a, s, sizeof a);
  std::memcpy(&b, s + n - sizeof b, sizeof b);
  std::memcpy(d, &a, sizeof a);
  std::memcpy(d + n - sizeof b, &b, sizeof b);
}
template <size_t N>
struct Bytes {
  char b[N];
};

// Up to 64 bytes from s to d, in moves of fixed size that overlap (a text's bytes in one move,
// not a call); longer texts go to memcpy. Nothing is read or written outside the n bytes.
inline void CopyText(char *d, const char *s, size_t n) {
  if (n >= 16 && n <= 32)
    TwoMoves<Bytes<16>>(d, s, n);
  else if (n > 32 && n <= 64)
    TwoMoves<Bytes<32>>(d, s, n);
  else if (n >= 8 && n < 16)
    TwoMoves<std::uint64_t>(d, s, n);
  else if (n >= 4 && n < 8)
    TwoMoves<std::uint32_t>(d, s, n);
  else if (n >= 2 && n < 4)
    TwoMoves<std::uint16_t>(d, s, n);
  else if (n == 1)
    *d = *s;
  else if (n > 64)
    std::memcpy(d, s, n);
}

// A decimal below 10^8 of a scale below 8, its digits laid out from one word of their values: the
// places before the decimals end at `fim`, with '0's before and after (a mask's places and
// decimals past the value's own).
struct UmaPalavra {
  explicit UmaPalavra(std::uint64_t a, int scale) {
    const std::uint64_t d = runtime::EightDigitValuesFast(std::uint32_t(a));
    const std::uint64_t texto = d | 0x3030303030303030ull;
    std::memcpy(b + 8, &texto, 8);
    fim = b + 16 - scale;
    digitos = 8 - runtime::ZerosFirst(d);
    nFrac = scale - std::min(runtime::ZerosLast(d), scale);
  }
  // The '0's around the word, for a mask's places and decimals.
  void Zeros() {
    std::memcpy(b, "0000000000000000", 8);
    std::memcpy(b + 16, "0000000000000000", 16);
  }
  char b[40];
  const char *fim;
  int digitos;  // the value's own: none for zero
  int nFrac;    // the decimals up to the value's last digit other than zero
};

// A date pattern's line in a buffer whose bytes past the line take the numbers the pattern lacks.
struct LineBuffer {
  static constexpr int kNowhere = 40;
  char b[64];
  int at[runtime::DateTimePattern::Line::kNumbers];
  int msecAt;
  explicit LineBuffer(const runtime::DateTimePattern::Line &l) {
    std::memcpy(b, l.text, sizeof l.text);
    std::memset(b + sizeof l.text, 0, sizeof b - sizeof l.text);
    for (int i = 0; i < runtime::DateTimePattern::Line::kNumbers; ++i) at[i] = l.at[i] >= 0 ? l.at[i] : kNowhere;
    msecAt = l.msecAt >= 0 ? l.msecAt : kNowhere;
    hour12 = l.at[runtime::DateTimePattern::Line::Hour12] >= 0;
    msec = l.msecAt >= 0;
  }
  bool hour12, msec;  // whether the pattern shows them: most patterns show neither
  void Pair(int which, unsigned v) { std::memcpy(b + at[which], runtime::kDigitPairs + 2 * v, 2); }
  // The date of day `dia`. Real columns repeat their days, which are then left as they are, and
  // the day after the last one written, inside its month's first 28 days, changes the day's digits
  // alone (a column in date order, or the days of a report).
  [[gnu::always_inline]] void Date(std::int64_t dia) {
    using L = runtime::DateTimePattern::Line;
    if (temDia && dia == ultimoDia) return;
    if (temDia && dia == ultimoDia + 1 && diaDoMes < 28) {
      ultimoDia = dia;
      Pair(L::Day, unsigned(++diaDoMes));
      return;
    }
    NewDate(dia);
  }
  [[gnu::noinline]] void NewDate(std::int64_t dia) {
    using L = runtime::DateTimePattern::Line;
    int y, m;
    runtime::DecodeDay(dia, y, m, diaDoMes);
    Pair(L::Century, unsigned(y / 100));
    Pair(L::YearOfCentury, unsigned(y % 100));
    Pair(L::Month, unsigned(m));
    Pair(L::Day, unsigned(diaDoMes));
    // A day outside the range decodes as 0/0/0: the next one is decoded whole too.
    temDia = m != 0;
    ultimoDia = dia;
  }
  bool temDia = false;
  std::int64_t ultimoDia = 0;
  int diaDoMes = 0;
  // The time `ms` milliseconds after midnight. A time inside the minute last written changes its
  // seconds (and milliseconds) alone: the hour's and minute's digits stay.
  [[gnu::always_inline]] void Time(std::uint32_t ms) {
    using L = runtime::DateTimePattern::Line;
    const std::uint32_t dentro = ms - inicioDoMinuto;  // wraps round, past a minute, for an earlier one
    if (dentro >= 60000) return NewTime(ms);
    Pair(L::Second, dentro / 1000);
    if (msec) Milliseconds(dentro % 1000);
  }
  void NewTime(std::uint32_t ms) {
    using L = runtime::DateTimePattern::Line;
    const std::uint32_t milesimos = ms % 1000, s = ms / 1000, sec = s % 60, m = s / 60, min = m % 60, hour = m / 60;
    Pair(L::Hour, hour);
    if (hour12) Pair(L::Hour12, hour == 0 ? 12 : hour > 12 ? hour - 12 : hour);
    Pair(L::Minute, min);
    Pair(L::Second, sec);
    inicioDoMinuto = ms - sec * 1000 - milesimos;
    if (msec) Milliseconds(milesimos);
  }
  void Milliseconds(std::uint32_t milesimos) {
    b[msecAt] = char('0' + milesimos / 100);
    std::memcpy(b + msecAt + 1, runtime::kDigitPairs + 2 * (milesimos % 100), 2);
  }
  // Far from every time of a day: the first time is written whole.
  std::uint32_t inicioDoMinuto = 0xF0000000u;
};

}  // namespace

std::optional<RunText> RunText::For(FieldType type, int scale, const QString &format, const runtime::FloatPattern *mask) {
  const auto &fs = runtime::DefaultFormatSettings();
  RunText r;
  {
    QByteArray b;
    const QChar sep = fs.DecimalSeparator;
    runtime::AppendUtf8(b, QStringView(&sep, 1));
    if (b.size() > 3) return std::nullopt;
    std::memcpy(r.decimal_, b.constData(), size_t(b.size()));
    r.decimalBytes_ = int(b.size());
  }
  const auto linha = [&](const QString &pattern, Kind kind) -> std::optional<RunText> {
    r.date_.emplace(pattern, fs);
    const runtime::DateTimePattern::Line *l = r.date_->AsLine();
    if (!l) return std::nullopt;
    r.line_ = *l;
    r.kind_ = kind;
    r.input_ = kind == Kind::Day ? Input::Int : Input::Float;
    return r;
  };
  if (!format.isEmpty() && IsDateType(type)) return linha(format, type == FieldType::Date ? Kind::Day : Kind::Stamp);
  if (!format.isEmpty() && IsNumericType(type)) {
    if (type != FieldType::BCD || !mask || scale < 0 || scale > 18) return std::nullopt;
    r.kind_ = Kind::Masked;
    r.mask_ = mask;
    r.scale_ = scale;
    int room = 48;  // a value that takes the double's road: FloatToStr's text at most
    for (int sign = 0; sign < 3; ++sign) {
      r.plain_[sign] = mask->PlainFor(sign, scale);
      const auto &pl = r.plain_[sign];
      if (pl && (pl->mandatoryInt > 24 || pl->decimals > 16)) r.plain_[sign].reset();
      if (pl) {
        // DecimalDigits(a) - scale + decimals > 15, for a of at least one: a >= 10^(15 - decimals + scale).
        const int digitos = 15 - pl->decimals + scale;
        r.maskLimit_[sign] = digitos < 0 ? 0 : digitos > 19 ? ~std::uint64_t(0) : kPow10[digitos];
        r.maskAllDecimals_[sign] = pl->mandatoryDec >= scale;
      }
      // The mask's own road for a value of 18 integer digits and more: each place with a separator.
      if (pl) room = std::max(room, 1 + std::max(pl->mandatoryInt, 20) * 4 + 4 + pl->decimals + 16);
    }
    if (!r.plain_[0] && !r.plain_[1] && !r.plain_[2]) return std::nullopt;
    r.maskRoom_ = room;
    return r;
  }
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: r.kind_ = Kind::Integer; return r;
    case FieldType::BCD:
      if (scale < 0 || scale > 18) return std::nullopt;
      r.kind_ = scale == 0 ? Kind::Integer : Kind::Scaled;
      r.scale_ = scale;
      return r;
    case FieldType::Float:
      r.kind_ = Kind::Float;
      r.input_ = Input::Float;
      r.float_.emplace(fs);
      return r;
    case FieldType::Date: return linha(fs.ShortDateFormat, Kind::Day);
    case FieldType::Time:
    case FieldType::DateTime: return linha(type == FieldType::Time ? fs.LongTimeFormat : QStringLiteral("c"), Kind::Stamp);
    case FieldType::Currency:
    case FieldType::Boolean: return std::nullopt;
    default:
      if (StorageOf(type) != Storage::Text) return std::nullopt;
      r.kind_ = Kind::Text;
      r.input_ = Input::Text;
      return r;
  }
}

void RunText::Write(ByteWriter &w, const std::int32_t *v, const std::uint8_t *nulls, int n, qsizetype *starts) const {
  if (kind_ == Kind::Integer) return WriteIntegers(w, v, nulls, n, starts);
  if (kind_ == Kind::Day) return WriteDays(w, v, nulls, n, starts);
  std::int64_t largos[256];
  for (int i = 0; i < n; i += 256) {
    const int k = std::min(n - i, 256);
    for (int j = 0; j < k; ++j) largos[j] = v[i + j];
    Write(w, largos, nulls ? nulls + i : nullptr, k, starts + i);
  }
}

template <class I>
void RunText::WriteIntegers(ByteWriter &w, const I *v, const std::uint8_t *nulls, int n, qsizetype *starts) const {
  RunRoom room(w, 48, n);
  // Below 10^8 the digits above the last two are kept while they repeat (ids and counts in turn):
  // only the last pair is written then, from the pairs' table (one digit below ten). From 10^8
  // the digits above the last eight are kept likewise, and the last eight written.
  std::uint32_t centAnterior = 0;
  char cent[16] = {};
  int nCent = 0;
  std::uint64_t altoAnterior = 0;
  char alto[40];
  int nAlto = 0;
  for (int i = 0; i < n; ++i) {
    starts[i] = room.Offset();
    if (nulls && nulls[i]) continue;
    char *p = room.p;
    *p = '-';
    p += v[i] < 0;
    const std::uint64_t a = Magnitude(v[i]);
    if (a < 100000000) {
      const auto b = std::uint32_t(a), q = b / 100;
      if (q != centAnterior) {
        centAnterior = q;
        nCent = q == 0 ? 0 : runtime::DecimalDigits(q);
        runtime::PutDigitsFixed(cent, q, nCent);
      }
      std::memcpy(p, cent, 8);  // at most six digits
      p += nCent;
      const int um = b < 10;
      std::memcpy(p, runtime::kDigitPairs + 2 * (b - q * 100) + um, 2);
      room.p = p + 2 - um;
      continue;
    }
    const std::uint64_t topo = a / 100000000;
    if (topo != altoAnterior) {  // never 0 here, as the first is
      altoAnterior = topo;
      nAlto = runtime::DecimalDigits(topo);
      runtime::PutDigitsFixed(alto, topo, nAlto);
    }
    std::memcpy(p, alto, 16);  // at most twelve digits: 2^64 / 10^8
    p += nAlto;
    runtime::PutEightDigits(p, std::uint32_t(a - topo * 100000000));
    room.p = p + 8;
  }
}

void RunText::Write(ByteWriter &w, const std::int64_t *v, const std::uint8_t *nulls, int n, qsizetype *starts) const {
  if (kind_ == Kind::Masked) return WriteMasked(w, v, nulls, n, starts);
  if (kind_ == Kind::Day) return WriteDays(w, v, nulls, n, starts);
  if (kind_ == Kind::Integer) return WriteIntegers(w, v, nulls, n, starts);
  RunRoom room(w, 48, n);
  // A decimal: the integer digits, and the decimals without the zeros that end them.
  const int scale = scale_;
  // Below this every digit fits one word of eight, the decimals' and a zero before them.
  const std::uint64_t umaPalavra = scale < 8 ? 100000000 : 0;
  for (int i = 0; i < n; ++i) {
    starts[i] = room.Offset();
    if (nulls && nulls[i]) continue;
    char *p = room.p;
    *p = '-';
    p += v[i] < 0;
    if (Magnitude(v[i]) < umaPalavra) {
      // The digits' count and the decimals' ending zeros read from the word itself.
      const std::uint64_t d = runtime::EightDigitValuesFast(std::uint32_t(Magnitude(v[i])));
      const std::uint64_t texto = d | 0x3030303030303030ull;
      char t[16];
      std::memcpy(t, &texto, 8);
      const int nInt = std::max(8 - runtime::ZerosFirst(d), scale + 1) - scale;
      std::memcpy(p, t + 8 - scale - nInt, 8);
      p += nInt;
      const int nFrac = scale - std::min(runtime::ZerosLast(d), scale);
      if (nFrac > 0) {
        std::memcpy(p, decimal_, 4);
        p += decimalBytes_;
        std::memcpy(p, t + 8 - scale, 8);
        p += nFrac;
      }
      room.p = p;
      continue;
    }
    // Every digit in one pass, a zero before the decimals at least: the integer's, then the
    // decimals' without the zeros that end them.
    const std::uint64_t a = Magnitude(v[i]);
    const int total = std::max(runtime::DecimalDigits(a), scale + 1), nInt = total - scale;
    char t[48];
    runtime::PutDigitsFixed(t, a, total);
    std::memcpy(p, t, 24);
    p += nInt;
    const char *f = t + nInt;
    int nFrac = scale;
    while (nFrac > 0 && f[nFrac - 1] == '0') --nFrac;
    if (nFrac > 0) {
      std::memcpy(p, decimal_, 4);
      p += decimalBytes_;
      std::memcpy(p, f, 24);
      p += nFrac;
    }
    room.p = p;
  }
}

void RunText::WriteMasked(ByteWriter &w, const std::int64_t *v, const std::uint8_t *nulls, int n,
                          qsizetype *starts) const {
  // The three sections' layouts read out once, where the loop reaches them without a question.
  struct Secao {
    bool plana = false, menos = false, todas = false;
    int obrigInt = 0, obrigDec = 0, milBytes = 0, virgulaBytes = 1;
    char mil[4] = {}, virgula[4] = {};
    std::uint64_t limite = 0;
    std::uint64_t umaPalavra = 0;  // below it, the road of one word (zero always, where it has one)
  } secoes[3];
  for (int k = 0; k < 3; ++k) {
    if (!plain_[k]) continue;
    const auto &pl = *plain_[k];
    Secao &s = secoes[k];
    s.plana = true;
    s.menos = pl.minus;
    s.todas = maskAllDecimals_[k];
    s.obrigInt = pl.mandatoryInt;
    s.obrigDec = pl.mandatoryDec;
    s.milBytes = pl.thousandsBytes;
    s.virgulaBytes = pl.decimalBytes;
    std::memcpy(s.mil, pl.thousands, 4);
    std::memcpy(s.virgula, pl.decimal, 4);
    s.limite = maskLimit_[k];
    if (scale_ < 8 && pl.thousandsBytes <= 1)
      s.umaPalavra = std::max<std::uint64_t>(std::min<std::uint64_t>(s.limite, 100000000), k == 2);
  }
  RunRoom room(w, maskRoom_, n);
  const std::uint64_t escala = kPow10[scale_];
  const int scale = scale_;
  for (int i = 0; i < n; ++i) {
    starts[i] = room.Offset();
    if (nulls && nulls[i]) continue;
    const std::int64_t x = v[i];
    const Secao &s = secoes[x == 0 ? 2 : x < 0 ? 1 : 0];
    const std::uint64_t a = Magnitude(x);
    if (a < s.umaPalavra) {
      // Places and decimals that fit one word: the groups laid by one pattern, that of eight
      // places, of which the text takes the last ones.
      UmaPalavra u(a, scale);
      const int places = std::max(u.digitos - scale, s.obrigInt);
      if (places + scale <= 8) {
        u.Zeros();
        char *p = room.p;
        *p = '-';
        p += s.menos;
        if (s.milBytes == 0) {
          std::memcpy(p, u.fim - places, 8);
          p += places;
        } else if (places > 0) {
          // (places - 1) / 3 separators before the places: the pattern "00.000.000" cut.
          static constexpr std::uint8_t kLargura[] = {0, 1, 2, 3, 5, 6, 7, 9, 10};
          const char *o = u.fim - 8;
          char g[32];
          std::memcpy(g, o, 2);
          g[2] = s.mil[0];
          std::memcpy(g + 3, o + 2, 4);
          g[6] = s.mil[0];
          std::memcpy(g + 7, o + 5, 4);
          const int largura = kLargura[places];
          std::memcpy(p, g + 10 - largura, 16);
          p += largura;
        }
        const int k = std::max(s.todas ? 0 : u.nFrac, s.obrigDec);
        if (k > 0) {
          std::memcpy(p, s.virgula, 4);
          p += s.virgulaBytes;
          std::memcpy(p, u.fim, 16);
          p += k;
        }
        room.p = p;
        continue;
      }
    }
    // The mask's own road where its section is not plain, and where the integer digits and the
    // mask's decimals pass fifteen (there the double's digits are the text's).
    if (!s.plana || (x != 0 && a >= s.limite)) {
      room.Through([&](ByteWriter &o) { mask_->AppendScaled(o, x, scale); }, n - i);
      continue;
    }
    // Every digit the text takes, in one pass: the integer places (zeros first where the mask asks
    // for more places than the value has), then the decimals, then zeros for the mask's last '0's.
    const int nInt = a >= escala ? runtime::DecimalDigits(a) - scale : 0;
    const int places = std::max(nInt, s.obrigInt);
    const int total = places + scale;
    char t[88];
    if (total > 20) {
      std::memset(t, '0', 48);
      runtime::PutDigitsFixed(t + total - 20, a, 20);
    } else if (total > 0) {
      runtime::PutDigitsFixed(t, a, total);
    }
    std::memset(t + total, '0', 16);
    char *p = room.p;
    *p = '-';
    p += s.menos;
    if (places > 0) {
      const char *d = t;
      if (s.milBytes == 0) {
        std::memcpy(p, d, 32);
        p += places;
      } else {
        // (places - 1) % 3 + 1, read from a table: places are at most 24.
        static constexpr std::uint8_t kPrimeiro[] = {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3,
                                                     1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
        const int primeiro = kPrimeiro[places];
        std::memcpy(p, d, 4);
        p += primeiro;
        d += primeiro;
        for (int resto = places - primeiro; resto > 0; resto -= 3, d += 3) {
          std::memcpy(p, s.mil, 4);
          p += s.milBytes;
          std::memcpy(p, d, 4);
          p += 3;
        }
      }
    }
    // The decimals up to the value's last digit or the mask's last '0', whichever is further.
    const char *f = t + places;
    int nFrac = s.todas ? 0 : scale;
    while (nFrac > 0 && f[nFrac - 1] == '0') --nFrac;
    const int k = std::max(nFrac, s.obrigDec);
    if (k > 0) {
      std::memcpy(p, s.virgula, 4);
      p += s.virgulaBytes;
      std::memcpy(p, f, 16);
      p += k;
    }
    room.p = p;
  }
}

template <class I>
void RunText::WriteDays(ByteWriter &w, const I *v, const std::uint8_t *nulls, int n,
                        qsizetype *starts) const {
  // A date alone is at midnight: its time's places (a pattern may show them) hold midnight's digits,
  // and the line ends where the pattern leaves a midnight's time out.
  LineBuffer linha(line_);
  linha.Time(0);
  const int tamanho = line_.cut >= 0 ? line_.cut : line_.size;
  RunRoom room(w, runtime::DateTimePattern::Line::kSize, n);
  for (int i = 0; i < n; ++i) {
    starts[i] = room.Offset();
    if (nulls && nulls[i]) continue;
    linha.Date(v[i]);
    std::memcpy(room.p, linha.b, runtime::DateTimePattern::Line::kSize);
    room.p += tamanho;
  }
}

void RunText::WriteStamps(ByteWriter &w, const double *v, const std::uint8_t *nulls, int n,
                          qsizetype *starts) const {
  LineBuffer linha(line_);
  RunRoom room(w, runtime::DateTimePattern::Line::kSize, n);
  constexpr std::uint32_t kMsDia = 86400000;
  const int tamanho = line_.size, meiaNoite = line_.cut >= 0 ? line_.cut : line_.size;
  for (int i = 0; i < n; ++i) {
    starts[i] = room.Offset();
    if (nulls && nulls[i]) continue;
    const double x = v[i];
    // Before 30/12/1899 (the time counts back from the day) and near the end of the range the
    // pattern's own road.
    if (!(x >= 0 && x < 2958465.0)) {
      room.Through([&](ByteWriter &o) { date_->Append(o, AoMilissegundo(x)); }, n - i);
      continue;
    }
    // AoMilissegundo in whole numbers: the day, and the time's ten-thousandths rounded, then
    // taken to the millisecond below. A time that rounds up to a whole day is the next midnight.
    // The ten-thousandths are below 2^52 here, where RoundHalfAway truncates and compares.
    std::int64_t dia = std::int64_t(x);
    const double unidades = (x - double(dia)) * RowBuffer::kTimeUnitsPerDay;
    const auto inteiras = std::uint32_t(unidades);
    std::uint32_t ms = (inteiras + (unidades - double(inteiras) >= 0.5)) / 10;
    if (ms >= kMsDia) {
      ms -= kMsDia;
      ++dia;
    }
    linha.Date(dia);
    linha.Time(ms);
    std::memcpy(room.p, linha.b, runtime::DateTimePattern::Line::kSize);
    room.p += ms == 0 ? meiaNoite : tamanho;
  }
}

void RunText::Write(ByteWriter &w, const double *v, const std::uint8_t *nulls, int n, qsizetype *starts) const {
  if (kind_ == Kind::Stamp) return WriteStamps(w, v, nulls, n, starts);
  const runtime::FloatToStrWriter &f = *float_;
  RunRoom room(w, runtime::FloatToStrWriter::kRoom, n);
  const auto &fs = runtime::DefaultFormatSettings();
  for (int i = 0; i < n; ++i) {
    i += f.WriteRun(room.p, v + i, nulls ? nulls + i : nullptr, n - i, room.Offset(), starts + i);
    if (i == n) break;
    // A text with an exponent, or not a number.
    room.Through([&](ByteWriter &o) { runtime::AppendFloatToStrF(o, v[i], runtime::TFloatFormat::ffGeneral, 15, 0, fs); },
                 n - i);
  }
}

void RunText::Write(ByteWriter &w, const Column &c, const TextArena::Ref *v, const std::uint8_t *nulls, int n,
                    qsizetype *starts) const {
  const bool valida = c.TextsValid();
  if (valida) {
    // Texts copied as they are: their lengths added up first, room taken once for the run, and
    // each text then moved with no question but its size (a large text anywhere: cell by cell).
    std::uint64_t total = 0;
    std::uint32_t grandes = 0;
    for (int i = 0; i < n; ++i) {
      total += v[i].len;
      grandes |= v[i].len;
    }
    if (!TextArena::IsLarge(TextArena::Ref{0, grandes})) {
      const TextArena &textos = c.Texts();
      const qsizetype inicio = w.Size();
      char *const base = w.Room(qsizetype(total));
      char *p = base;
      const auto copia = [&](auto comNulos) {
        for (int i = 0; i < n; ++i) {
          starts[i] = inicio + (p - base);
          if (comNulos && nulls[i]) continue;
          const std::uint32_t k = v[i].len;
          if (k == 0) continue;
          CopyText(p, textos.InChunk(v[i]), k);
          p += k;
        }
      };
      if (nulls)
        copia(std::true_type());
      else
        copia(std::false_type());
      w.Advance(p);
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    starts[i] = w.Size();
    if (nulls && nulls[i]) continue;
    const std::string_view t = c.Text(v[i]);
    if (!valida && !runtime::IsPlainUtf8(t)) {
      runtime::AppendUtf8Checked(w, t);
      continue;
    }
    char *d = w.Room(qsizetype(t.size()));
    CopyText(d, t.data(), t.size());
    w.Advance(d + t.size());
  }
}

}  // namespace data::detail
