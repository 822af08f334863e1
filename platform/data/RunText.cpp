#include "platform/data/RunText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/data/RowBuffer.h"
#include "platform/runtime/DigitLanes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/QuoteCopy.h"
#include "platform/runtime/ShortDecimal.h"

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

// Up to eight places with their thousands separators: o holds eight digits, zeros first, laid
// by one pattern, "00.000.000", of which the text takes the last places ((places - 1) / 3
// separators before them). Writes 16 bytes at p; returns p past the text.
inline char *GruposDeOito(char *p, const char *o, int places, char mil) {
  static constexpr std::uint8_t kLargura[] = {0, 1, 2, 3, 5, 6, 7, 9, 10};
  char g[32];
  std::memcpy(g, o, 2);
  g[2] = mil;
  std::memcpy(g + 3, o + 2, 4);
  g[6] = mil;
  std::memcpy(g + 7, o + 5, 3);
  const int largura = kLargura[places];
  std::memcpy(p, g + 10 - largura, 16);
  return p + largura;
}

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

// A masked decimal's cells by the road of one word alone (Cells::Inteira), where the whole parts
// are not being kept.
template <class Cells>
struct SoInteira {
  static constexpr bool kSlow = true;
  const Cells &c;
  [[gnu::always_inline]] char *Cell(char *p, std::int64_t x) const { return c.Inteira(p, x); }
};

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
// A cell copies the line as it stands and then puts the digits that change into both the buffer and
// the copy (o): copied after them, the line's 16-byte reads met 2-byte writes not yet in memory,
// which the processor cannot pass on to a wider read, and waited for them (some 5% of the row
// writer's time for each of the date and timestamp columns of the 1M-row table, sampled).
struct LineBuffer {
  static constexpr int kNowhere = 40;
  static constexpr int kSize = runtime::DateTimePattern::Line::kSize;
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
  // A number the pattern lacks goes past the line in the buffer, and nowhere in the copy.
  void Pair(int which, unsigned v, char *o) {
    const char *d = runtime::kDigitPairs + 2 * v;
    const int onde = at[which];
    std::memcpy(b + onde, d, 2);
    if (onde < kSize) std::memcpy(o + onde, d, 2);
  }
  // The date of day `dia`. Real columns repeat their days, which are then left as they are, and
  // the day after the last one written, inside its month's first 28 days, changes the day's digits
  // alone (a column in date order, or the days of a report).
  [[gnu::always_inline]] void Date(std::int64_t dia, char *o) {
    using L = runtime::DateTimePattern::Line;
    if (temDia && dia == ultimoDia) return;
    if (temDia && dia == ultimoDia + 1 && diaDoMes < 28) {
      ultimoDia = dia;
      Pair(L::Day, unsigned(++diaDoMes), o);
      return;
    }
    NewDate(dia, o);
  }
  [[gnu::noinline]] void NewDate(std::int64_t dia, char *o) {
    using L = runtime::DateTimePattern::Line;
    int y, m;
    runtime::DecodeDay(dia, y, m, diaDoMes);
    Pair(L::Century, unsigned(y / 100), o);
    Pair(L::YearOfCentury, unsigned(y % 100), o);
    Pair(L::Month, unsigned(m), o);
    Pair(L::Day, unsigned(diaDoMes), o);
    // A day outside the range decodes as 0/0/0: the next one is decoded whole too.
    temDia = m != 0;
    ultimoDia = dia;
  }
  bool temDia = false;
  std::int64_t ultimoDia = 0;
  int diaDoMes = 0;
  // The time `ms` milliseconds after midnight. A time inside the minute last written changes its
  // seconds (and milliseconds) alone: the hour's and minute's digits stay.
  [[gnu::always_inline]] void Time(std::uint32_t ms, char *o) {
    using L = runtime::DateTimePattern::Line;
    const std::uint32_t dentro = ms - inicioDoMinuto;  // wraps round, past a minute, for an earlier one
    if (dentro >= 60000) return NewTime(ms, o);
    Pair(L::Second, dentro / 1000, o);
    if (msec) Milliseconds(dentro % 1000, o);
  }
  void NewTime(std::uint32_t ms, char *o) {
    using L = runtime::DateTimePattern::Line;
    const std::uint32_t milesimos = ms % 1000, s = ms / 1000, sec = s % 60, m = s / 60, min = m % 60, hour = m / 60;
    Pair(L::Hour, hour, o);
    if (hour12) Pair(L::Hour12, hour == 0 ? 12 : hour > 12 ? hour - 12 : hour, o);
    Pair(L::Minute, min, o);
    Pair(L::Second, sec, o);
    inicioDoMinuto = ms - sec * 1000 - milesimos;
    if (msec) Milliseconds(milesimos, o);
  }
  void Milliseconds(std::uint32_t milesimos, char *o) {
    // msec: the pattern shows them, inside its line.
    for (char *d : {b, o}) {
      d[msecAt] = char('0' + milesimos / 100);
      std::memcpy(d + msecAt + 1, runtime::kDigitPairs + 2 * (milesimos % 100), 2);
    }
  }
  // Far from every time of a day: the first time is written whole.
  std::uint32_t inicioDoMinuto = 0xF0000000u;
};

// A text of the column through w: bytes stored as they came checked as UTF-8 (valid: the column's
// texts all are), a large text moved whole.
void WriteText(ByteWriter &w, const Column &c, TextArena::Ref r, bool valid) {
  const std::string_view t = c.Text(r);
  if (!valid && !runtime::IsPlainUtf8(t)) return runtime::AppendUtf8Checked(w, t);
  char *d = w.Room(qsizetype(t.size()));
  CopyText(d, t.data(), t.size());
  w.Advance(d + t.size());
}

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
    case FieldType::Boolean:
    case FieldType::Blob: return std::nullopt;  // a binary value's text is its bytes in hexadecimal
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

namespace {
// The last two digits of a value below 10^8 and their count, one entry a value of them: `longos`
// where digits stand above them (always two), `curtos` for a value below 100 ("7", "42").
struct ParDigitos {
  char c[2];
  std::uint16_t n;
};
struct ParesDigitos {
  ParDigitos longos[100], curtos[100];
};
constexpr ParesDigitos FazPares() {
  ParesDigitos t{};
  for (int i = 0; i < 100; ++i) {
    t.longos[i] = {{char('0' + i / 10), char('0' + i % 10)}, 2};
    t.curtos[i] = i < 10 ? ParDigitos{{char('0' + i), '0'}, 1} : t.longos[i];
  }
  return t;
}
constexpr ParesDigitos kPares = FazPares();
}  // namespace

// Below 10^8 the digits above the last two are kept while they repeat (ids and counts in turn):
// only the last pair is written then, from the pairs' table with its count (one digit below ten).
// From 10^8 the digits above the last eight are kept likewise, and the last eight written.
struct RunText::IntegerCells {
  static constexpr bool kSlow = false;
  // The text of the hundreds of centDesde (their value times 100): none for 0.
  std::uint32_t centDesde = 0;
  char cent[16] = {};
  int nCent = 0;
  // The pairs' table for centDesde: with none above them, a value below ten is one digit.
  const ParDigitos *pares = kPares.curtos;
  // The value of the digits above the last eight of the last value from 10^8 (0 before any).
  std::uint64_t altoDesde = 0;
  char alto[40];
  int nAlto = 0;
  template <class I>
  [[gnu::always_inline]] char *Cell(char *p, I x) {
    // A negative value is rare: a branch that is nearly always right costs less than the sign's
    // mask did (five instructions every cell).
    std::uint64_t a = std::uint64_t(std::int64_t(x));
    if (x < 0) [[unlikely]] {
      *p++ = '-';
      a = 0 - a;
    }
    if (a < 100000000) {
      const auto b = std::uint32_t(a);
      // The hundreds kept while b lies among them: no division for a value that shares them.
      std::uint32_t ultimos = b - centDesde;
      if (ultimos >= 100) {
        const std::uint32_t q = b / 100;
        centDesde = q * 100;
        ultimos = b - centDesde;
        nCent = q == 0 ? 0 : runtime::DecimalDigits(q);
        pares = q == 0 ? kPares.curtos : kPares.longos;
        runtime::PutDigitsFixed(cent, q, nCent);
      }
      std::memcpy(p, cent, 8);  // at most six digits
      p += nCent;
      const ParDigitos &par = pares[ultimos];
      std::memcpy(p, par.c, 2);
      return p + par.n;
    }
    // Likewise the digits above the last eight, kept while a lies among them.
    std::uint64_t baixos = a - altoDesde;
    if (baixos >= 100000000) {  // always so for the first, as altoDesde is 0 and a is not below 10^8
      const std::uint64_t topo = a / 100000000;
      altoDesde = topo * 100000000;
      baixos = a - altoDesde;
      nAlto = runtime::DecimalDigits(topo);
      runtime::PutDigitsFixed(alto, topo, nAlto);
    }
    std::memcpy(p, alto, 16);  // at most twelve digits: 2^64 / 10^8
    p += nAlto;
    const std::uint64_t oito = runtime::EightDigitValuesFast(std::uint32_t(baixos)) | 0x3030303030303030ull;
    std::memcpy(p, &oito, 8);
    return p + 8;
  }
};

template <class I>
void RunText::WriteIntegers(ByteWriter &w, const I *v, const std::uint8_t *nulls, int n, qsizetype *starts) const {
  IntegerCells cells;
  WriteCells(w, cells, 48, v, nulls, n, starts);
}

// A run's cells through `cells`, each of perCell bytes at most. Where Cells::kSlow, a cell that
// Cell gives back (null) goes through the field's own road.
template <class Cells, class V>
void RunText::WriteCells(ByteWriter &w, Cells &cells, qsizetype perCell, const V *v, const std::uint8_t *nulls, int n,
                         qsizetype *starts) const {
  RunRoom room(w, perCell, n);
  for (int i = 0; i < n; ++i) {
    starts[i] = room.Offset();
    if (nulls && nulls[i]) continue;
    if constexpr (Cells::kSlow) {
      if (char *p = cells.Cell(room.p, v[i]))
        room.p = p;
      else
        room.Through([&](ByteWriter &o) { Slow(o, v[i]); }, n - i);
    } else {
      room.p = cells.Cell(room.p, v[i]);
    }
  }
}

// A decimal: the integer digits, and the decimals without the zeros that end them.
[[gnu::always_inline]] inline char *RunText::ScaledCell(char *p, std::int64_t x) const {
  const int scale = scale_;
  // Below this every digit fits one word of eight, the decimals' and a zero before them.
  const std::uint64_t umaPalavra = scale < 8 ? 100000000 : 0;
  *p = '-';
  p += x < 0;
  const std::uint64_t a = Magnitude(x);
  if (a < umaPalavra) {
    // The digits' count and the decimals' ending zeros read from the word itself.
    const std::uint64_t d = runtime::EightDigitValuesFast(std::uint32_t(a));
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
    return p;
  }
  // Every digit in one pass, a zero before the decimals at least: the integer's, then the
  // decimals' without the zeros that end them.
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
  return p;
}

struct RunText::ScaledCells {
  static constexpr bool kSlow = false;
  const RunText &r;
  [[gnu::always_inline]] char *Cell(char *p, std::int64_t x) const { return r.ScaledCell(p, x); }
};

void RunText::Write(ByteWriter &w, const std::int64_t *v, const std::uint8_t *nulls, int n, qsizetype *starts) const {
  if (kind_ == Kind::Masked) return WriteMasked(w, v, nulls, n, starts);
  if (kind_ == Kind::Day) return WriteDays(w, v, nulls, n, starts);
  if (kind_ == Kind::Integer) return WriteIntegers(w, v, nulls, n, starts);
  ScaledCells cells{*this};
  WriteCells(w, cells, 48, v, nulls, n, starts);
}

struct RunText::MaskedCells {
  static constexpr bool kSlow = true;
  // The three sections' layouts read out once, where the loop reaches them without a question.
  struct Secao {
    bool plana = false, menos = false, todas = false;
    bool guarda = false;  // a whole part written by the road of one word is kept (Guarda)
    int obrigInt = 0, obrigDec = 0, milBytes = 0, virgulaBytes = 1;
    char mil[4] = {}, virgula[4] = {};
    std::uint64_t limite = 0;
    std::uint64_t umaPalavra = 0;  // below it, the road of one word (zero always, where it has one)
  } secoes[3];
  std::uint64_t escala;
  int scale;
  // The text of the last whole part written on the road of one word, kept while the values that
  // follow share it (a price, an amount, a running total): the stored values desde .. desde + vao - 1
  // (their section's and whole part's). Such a cell is that text (its sign, places, groups and
  // decimal separator, then '0's for the mask's decimals) with its decimals written over the '0's,
  // the fraction's `scale` digits: x - base, its sign taken off by `sinal` (all ones below zero).
  std::uint64_t desde = 0, vao = 0;  // none at first
  std::uint64_t base = 0, sinal = 0;
  int nInteira = 0, nTexto = 0;
  bool pares;         // two decimals: one pair from the table
  int deslocamento;   // otherwise the fraction's digits are the last of a word of eight
  std::uint64_t inverso;  // 2^64 / escala rounded up: a whole part by one multiplication
  bool algumaGuarda = false;
  alignas(16) char inteira[48] = {};
  explicit MaskedCells(const RunText &r)
      : escala(kPow10[r.scale_]),
        scale(r.scale_),
        pares(r.scale_ == 2),
        deslocamento(8 * (8 - std::clamp(r.scale_, 1, 7))),
        inverso(~std::uint64_t(0) / kPow10[std::clamp(r.scale_, 1, 7)] + 1) {
    for (int k = 0; k < 3; ++k) {
      if (!r.plain_[k]) continue;
      const auto &pl = *r.plain_[k];
      Secao &s = secoes[k];
      s.plana = true;
      s.menos = pl.minus;
      s.todas = r.maskAllDecimals_[k];
      s.obrigInt = pl.mandatoryInt;
      s.obrigDec = pl.mandatoryDec;
      s.milBytes = pl.thousandsBytes;
      s.virgulaBytes = pl.decimalBytes;
      std::memcpy(s.mil, pl.thousands, 4);
      std::memcpy(s.virgula, pl.decimal, 4);
      s.limite = r.maskLimit_[k];
      if (r.scale_ < 8 && pl.thousandsBytes <= 1)
        s.umaPalavra = std::max<std::uint64_t>(std::min<std::uint64_t>(s.limite, 100000000), k == 2);
      // Every value below umaPalavra takes the road of one word (its places and decimals within
      // eight), and writes every decimal of its scale (and the mask's '0's past them): the text
      // after the whole part changes with the fraction alone.
      s.guarda = s.umaPalavra > 0 && s.todas && r.scale_ >= 1 && s.obrigInt + r.scale_ <= 8 && s.obrigDec <= 16;
      algumaGuarda |= s.guarda;
    }
  }
  // The cell's text at p where whole parts are kept (Guardando); null where the value takes the
  // mask's own road. Only a value that shares the whole part kept is written in the row loop: the
  // others' code there took registers the loop's other cells use (callgrind counted more of the
  // loop's own moves with it in the loop).
  [[gnu::always_inline]] char *Cell(char *p0, const std::int64_t x) {
    if (std::uint64_t(x) - desde < vao) return Guardada(p0, x);
    return Outra(p0, x);
  }
  [[gnu::noinline]] char *Outra(char *p0, const std::int64_t x) {
    if (Guarda(x)) return Guardada(p0, x);
    return SemGuarda(p0, x);
  }
  // The road of one word out of line: the row loop's, for the same reason, where whole parts are
  // not kept.
  [[gnu::noinline]] char *SemGuarda(char *p0, const std::int64_t x) const { return Inteira(p0, x); }
  // Whether the n values at v (a piece of rows, a run) keep their whole parts. Keeping one costs
  // some 35 instructions more than the road of one word where the next value does not share it,
  // and saves some 100 where it does (callgrind): values of which fewer than one in three shares
  // the whole part of the one before (amounts that differ from row to row, read in their first 16)
  // go by the road of one word alone, as before whole parts were kept.
  bool Guardando(const std::int64_t *v, int n) const {
    const int m = std::min(n, 16);
    if (!algumaGuarda || m < 4) return false;
    const auto inteiro = [&](std::int64_t x) {
      const std::uint64_t sinalDe = std::uint64_t(x >> 63);
      return std::uint64_t((static_cast<unsigned __int128>(Magnitude(x)) * inverso) >> 64) ^ sinalDe;
    };
    int repetidos = 0;
    std::uint64_t antes = inteiro(v[0]);
    for (int i = 1; i < m; ++i) {
      const std::uint64_t agora = inteiro(v[i]);
      repetidos += agora == antes;
      antes = agora;
    }
    return repetidos * 3 >= m - 1;
  }
  // The text of a value whose whole part is kept.
  [[gnu::always_inline]] char *Guardada(char *p0, const std::int64_t x) const {
    std::memcpy(p0, inteira, 16);
    std::memcpy(p0 + 16, inteira + 16, 16);
    const std::uint64_t fracao = ((std::uint64_t(x) - base) ^ sinal) - sinal;
    char *q = p0 + nInteira;
    if (pares) {
      std::memcpy(q, runtime::kDigitPairs + 2 * fracao, 2);
    } else {
      const std::uint64_t d = runtime::EightDigitValuesFast(std::uint32_t(fracao));
      const std::uint64_t t =
          (std::endian::native == std::endian::little ? d >> deslocamento : d << deslocamento) | 0x3030303030303030ull;
      std::memcpy(q, &t, 8);
    }
    return p0 + nTexto;
  }
  // The cell's text by the road of one word or the mask's own.
  [[gnu::always_inline]] char *Inteira(char *p0, const std::int64_t x) const {
    const Secao &s = secoes[x == 0 ? 2 : x < 0 ? 1 : 0];
    const std::uint64_t a = Magnitude(x);
    if (a < s.umaPalavra) {
      // Places and decimals that fit one word: the groups laid by one pattern, that of eight
      // places, of which the text takes the last ones.
      UmaPalavra u(a, scale);
      const int places = std::max(u.digitos - scale, s.obrigInt);
      if (places + scale <= 8) {
        u.Zeros();
        char *p = p0;
        *p = '-';
        p += s.menos;
        if (s.milBytes == 0) {
          std::memcpy(p, u.fim - places, 8);
          p += places;
        } else if (places > 0) {
          p = GruposDeOito(p, u.fim - 8, places, s.mil[0]);
        }
        const int k = std::max(s.todas ? 0 : u.nFrac, s.obrigDec);
        if (k > 0) {
          std::memcpy(p, s.virgula, 4);
          p += s.virgulaBytes;
          std::memcpy(p, u.fim, 16);
          p += k;
        }
        return p;
      }
    }
    // The mask's own road where its section is not plain, and where the integer digits and the
    // mask's decimals pass fifteen (there the double's digits are the text's).
    if (!s.plana || (x != 0 && a >= s.limite)) return nullptr;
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
    char *p = p0;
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
    return p;
  }
  // Keeps the text of x's whole part, where its section keeps one and x takes the road of one word
  // (below the section's umaPalavra): as Inteira writes it there, its sign, places (the digits of
  // the whole part, zeros before them for the mask's '0's, none for zero alone), groups and
  // decimal separator, then '0's; and the stored values that share it.
  [[gnu::always_inline]] bool Guarda(const std::int64_t x) {
    const int secao = x == 0 ? 2 : x < 0 ? 1 : 0;
    const Secao &s = secoes[secao];
    const std::uint64_t a = Magnitude(x);
    if (!s.guarda || a >= s.umaPalavra) return false;
    const auto inteiro = std::uint64_t((static_cast<unsigned __int128>(a) * inverso) >> 64);
    const std::uint64_t de = inteiro * escala, ate = std::min(de + escala, s.umaPalavra);
    // Its eight digits, zeros first (the places: the last ones).
    const std::uint64_t d = runtime::EightDigitValuesFast(std::uint32_t(inteiro));
    const std::uint64_t texto = d | 0x3030303030303030ull;
    const int places = std::max(8 - runtime::ZerosFirst(d), s.obrigInt);
    char *p = inteira;
    *p = '-';
    p += s.menos;
    if (s.milBytes == 0) {
      char t[24];
      std::memcpy(t + 8, &texto, 8);
      std::memcpy(p, t + 16 - places, 8);
      p += places;
    } else if (places > 0) {
      char o[8];
      std::memcpy(o, &texto, 8);
      p = GruposDeOito(p, o, places, s.mil[0]);
    }
    std::memcpy(p, s.virgula, 4);
    p += s.virgulaBytes;
    std::memset(p, '0', 32);
    nInteira = int(p - inteira);
    nTexto = nInteira + s.obrigDec;
    if (secao == 2) {  // zero alone
      desde = 0;
      vao = 1;
      base = sinal = 0;
    } else if (secao == 0) {  // de .. ate - 1, zero apart
      desde = std::max<std::uint64_t>(de, 1);
      vao = ate - desde;
      base = de;
      sinal = 0;
    } else {  // -(ate - 1) .. -de, zero apart
      desde = 1 - ate;
      vao = ate - std::max<std::uint64_t>(de, 1);
      base = 0 - de;
      sinal = ~std::uint64_t(0);
    }
    return true;
  }
};

void RunText::WriteMasked(ByteWriter &w, const std::int64_t *v, const std::uint8_t *nulls, int n,
                          qsizetype *starts) const {
  MaskedCells cells(*this);
  const SoInteira<MaskedCells> palavra{cells};
  if (cells.Guardando(v, n))
    WriteCells(w, cells, maskRoom_, v, nulls, n, starts);
  else
    WriteCells(w, palavra, maskRoom_, v, nulls, n, starts);
}

void RunText::Slow(ByteWriter &w, std::int64_t x) const { mask_->AppendScaled(w, x, scale_); }

// A date alone is at midnight: its time's places (a pattern may show them) hold midnight's digits,
// and the line ends where the pattern leaves a midnight's time out.
struct RunText::DayCells {
  static constexpr bool kSlow = false;
  LineBuffer linha;
  int tamanho;
  explicit DayCells(const RunText &r) : linha(r.line_), tamanho(r.line_.cut >= 0 ? r.line_.cut : r.line_.size) {
    linha.Time(0, linha.b);
  }
  [[gnu::always_inline]] char *Cell(char *p, std::int64_t dia) {
    std::memcpy(p, linha.b, runtime::DateTimePattern::Line::kSize);
    linha.Date(dia, p);
    return p + tamanho;
  }
};

struct RunText::StampCells {
  static constexpr bool kSlow = true;
  LineBuffer linha;
  int tamanho, meiaNoite;
  explicit StampCells(const RunText &r)
      : linha(r.line_), tamanho(r.line_.size), meiaNoite(r.line_.cut >= 0 ? r.line_.cut : r.line_.size) {}
  static constexpr std::uint32_t kMsDia = 86400000;
  // The day whose date the line holds, kept while the values stay inside it (as an integer keeps
  // its hundreds): a value of that day is its offset from it, with no day made and no date asked.
  // None (NaN: every offset from it fails) at first, nor after a day the line cannot hold.
  double diaGuardado = std::numeric_limits<double>::quiet_NaN();
  // The milliseconds of a time whose ten-thousandths of its day are `unidades`: AoMilissegundo in
  // whole numbers, rounded and then taken to the millisecond below. The ten-thousandths are below
  // 2^52 here, where RoundHalfAway truncates and compares.
  [[gnu::always_inline]] static std::uint32_t Milissegundos(double unidades) {
    const auto inteiras = std::uint32_t(unidades);
    return (inteiras + (unidades - double(inteiras) >= 0.5)) / 10;
  }
  // The cell's text at p; null before 30/12/1899 (the time counts back from the day) and near the
  // end of the range, where the pattern's own road writes it.
  [[gnu::always_inline]] char *Cell(char *p, double x) {
    // Inside the day kept, the offset is exact (x and the day lie within a factor of two, or the
    // day is 0) and is the one the day's own road computes; a NaN fails both compares.
    const double f = x - diaGuardado;
    if (f >= 0 && f < 1) {
      const std::uint32_t ms = Milissegundos(f * RowBuffer::kTimeUnitsPerDay);
      if (ms < kMsDia) {
        std::memcpy(p, linha.b, runtime::DateTimePattern::Line::kSize);
        linha.Time(ms, p);
        return p + (ms == 0 ? meiaNoite : tamanho);
      }
    }
    return NovoDia(p, x);
  }
  // A value outside the day kept, or one that rounds up to the next midnight.
  [[gnu::noinline]] char *NovoDia(char *p, double x) {
    if (!(x >= 0 && x < 2958465.0)) return nullptr;
    std::int64_t dia = std::int64_t(x);
    std::uint32_t ms = Milissegundos((x - double(dia)) * RowBuffer::kTimeUnitsPerDay);
    if (ms >= kMsDia) {  // a time that rounds up to a whole day is the next midnight
      ms -= kMsDia;
      ++dia;
    }
    std::memcpy(p, linha.b, runtime::DateTimePattern::Line::kSize);
    linha.Date(dia, p);
    linha.Time(ms, p);
    // The offset road holds only values below the range's end, as this one does.
    diaGuardado = linha.temDia && dia < 2958465 ? double(dia) : std::numeric_limits<double>::quiet_NaN();
    return p + (ms == 0 ? meiaNoite : tamanho);
  }
};

template <class I>
void RunText::WriteDays(ByteWriter &w, const I *v, const std::uint8_t *nulls, int n,
                        qsizetype *starts) const {
  DayCells cells(*this);
  WriteCells(w, cells, runtime::DateTimePattern::Line::kSize, v, nulls, n, starts);
}

void RunText::WriteStamps(ByteWriter &w, const double *v, const std::uint8_t *nulls, int n,
                          qsizetype *starts) const {
  StampCells cells(*this);
  WriteCells(w, cells, runtime::DateTimePattern::Line::kSize, v, nulls, n, starts);
}

void RunText::Slow(ByteWriter &w, double x) const {
  if (kind_ == Kind::Stamp) return date_->Append(w, AoMilissegundo(x));
  // A text with an exponent, or not a number.
  runtime::AppendFloatToStrF(w, x, runtime::TFloatFormat::ffGeneral, 15, 0, runtime::DefaultFormatSettings());
}

void RunText::Write(ByteWriter &w, const double *v, const std::uint8_t *nulls, int n, qsizetype *starts) const {
  if (kind_ == Kind::Stamp) return WriteStamps(w, v, nulls, n, starts);
  const runtime::FloatToStrWriter &f = *float_;
  RunRoom room(w, runtime::FloatToStrWriter::kRoom, n);
  for (int i = 0; i < n; ++i) {
    i += f.WriteRun(room.p, v + i, nulls ? nulls + i : nullptr, n - i, room.Offset(), starts + i);
    if (i == n) break;
    room.Through([&](ByteWriter &o) { Slow(o, v[i]); }, n - i);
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
    WriteText(w, c, v[i], valida);
  }
}

}  // namespace data::detail

namespace data::detail {

bool RunText::CellsMayHoldQuote() const {
  const auto tem = [](const char *b, size_t n) { return std::memchr(b, '"', n) != nullptr; };
  if (tem(decimal_, size_t(decimalBytes_))) return true;
  if (kind_ == Kind::Masked)
    for (const auto &pl : plain_)
      if (pl && (tem(pl->thousands, size_t(pl->thousandsBytes)) || tem(pl->decimal, size_t(pl->decimalBytes))))
        return true;
  if (kind_ == Kind::Day || kind_ == Kind::Stamp) return tem(line_.text, size_t(line_.size));
  return kind_ == Kind::Text;
}

// One column of the rows being written: its writer's road and state, and the cells of the piece
// of rows at hand.
struct RunText::RowCursor {
  static constexpr int kPiece = 256;  // rows read at a time from every column
  // Text: texts of the column copied as they are (TextQuoted: their quotes doubled); Float: a
  // double written in its line, a short decimal by the loop's own code and any other by the
  // column's writer; Prepared: the texts of a field no writer here serves, or whose texts can hold
  // a quote to double, written a piece of rows at a time by the column's own road and copied from
  // there.
  // End: no column, the cursor past a line's last (its line's end).
  enum class Road : std::uint8_t {
    Int32, Int64, Scaled, Masked, Day32, Day64, Stamp, Float, Text, TextQuoted, Prepared, PreparedQuoted, End,
    MaskedKept  // a masked decimal whose whole parts are kept for the piece at hand
  };
  Road road = Road::Prepared;
  qsizetype room = 0;  // bytes a cell's text takes at most, not counting a text's own
  const RowColumn *source = nullptr;
  const RunText *run = nullptr;
  const std::int32_t *i32 = nullptr;
  const std::int64_t *i64 = nullptr;
  const double *f64 = nullptr;
  const TextArena::Ref *refs = nullptr;
  char *const *chunks = nullptr;  // the text column's chunks, read once a piece
  const std::uint8_t *nulls = nullptr;
  IntegerCells ints;
  std::optional<MaskedCells> masked;
  std::optional<DayCells> days;
  std::optional<StampCells> stamps;
  // A column of doubles: its road (Float or Prepared) chosen for each piece. A double in its line
  // took some 20 instructions fewer than in its run and its copy where the line's own code writes
  // it (a short decimal), and some 35 more where that code gives it to the writer's call (a full
  // mantissa): a piece goes in its line when three in four of its first doubles are short.
  bool floats = false;
  std::uint32_t decimal = 0;  // a double's decimal separator, its bytes held as a word
  runtime::ShortDecimalCells curtos;  // a short decimal's whole part, kept while it repeats
  int decimalBytes = 1;
  void *alvo = nullptr;  // where the row loop writes this column's cells in the piece at hand
  // Values of a narrower storage widened, nulls read out, a prepared column's texts.
  std::int64_t wide[kPiece];
  double reals[kPiece];
  std::uint8_t nullFlags[kPiece];
  QByteArray prepared;
  qsizetype starts[kPiece + 1];

  RowCursor(const RowColumn &c, bool doubleQuotes) : source(&c), run(c.run) {
    const RunText *r = c.run;
    const bool texto = r && r->kind_ == Kind::Text && c.column->TextsValid();
    // Bytes stored as they came are checked as the column's run checks them.
    if (!r || (doubleQuotes && !texto && r->CellsMayHoldQuote()) || (r->kind_ == Kind::Text && !texto)) {
      road = doubleQuotes && (!r || r->CellsMayHoldQuote()) ? Road::PreparedQuoted : Road::Prepared;
      return;
    }
    const Storage s = c.column->StorageKind();
    switch (r->kind_) {
      case Kind::Integer: road = s == Storage::I32 ? Road::Int32 : Road::Int64; room = 48; break;
      case Kind::Scaled: road = Road::Scaled; room = 48; break;
      case Kind::Masked: road = Road::Masked; room = r->maskRoom_; masked.emplace(*r); break;
      case Kind::Day:
        road = s == Storage::I32 ? Road::Day32 : Road::Day64;
        room = runtime::DateTimePattern::Line::kSize;
        days.emplace(*r);
        break;
      case Kind::Stamp: road = Road::Stamp; room = runtime::DateTimePattern::Line::kSize; stamps.emplace(*r); break;
      case Kind::Float:
        road = Road::Float;
        floats = true;
        room = runtime::FloatToStrWriter::kRoom;
        std::memcpy(&decimal, r->float_->Decimal(), 4);
        decimalBytes = r->float_->DecimalBytes();
        break;
      case Kind::Text: road = doubleQuotes ? Road::TextQuoted : Road::Text; break;
    }
  }
  bool Prepares() const { return road == Road::Prepared || road == Road::PreparedQuoted; }
  // Whether three in four of the first 16 of n doubles (at most) are decimals of four places or
  // fewer that WriteShortDecimal writes.
  static bool MostlyShort(const double *v, int n) {
    const int m = std::min(n, 16);
    int curtos = 0;
    for (int i = 0; i < m; ++i) {
      const double a = std::fabs(v[i]);
      if (!(a < 1e11)) continue;
      const double x = a * 1e4;
      curtos += double(std::int64_t(x)) == x;
    }
    return curtos * 4 >= m * 3;
  }
  // How many rows from `row` on (at most n) lie in one piece of this column's storage.
  int Span(std::uint32_t row, int n) const {
    if (Prepares() && !floats) return n;
    size_t k = 0;
    switch (source->column->StorageKind()) {
      case Storage::I32: source->column->Cells<std::int32_t>(row, k); break;
      case Storage::I64: source->column->Cells<std::int64_t>(row, k); break;
      case Storage::F64: source->column->Cells<double>(row, k); break;
      case Storage::Text: source->column->Cells<TextArena::Ref>(row, k); break;
      default: return n;  // widened below, a piece at a time
    }
    return int(std::min<size_t>(size_t(n), k));
  }
  // The cells of rows row .. row + n - 1 (n within Span); the bytes their texts take at most.
  qsizetype Load(std::uint32_t row, int n) {
    const Column &c = *source->column;
    nulls = nullptr;
    if (floats) {
      size_t k = 0;
      const double *v = reals;
      if (c.StorageKind() == Storage::F64)
        v = c.Cells<double>(row, k);
      else
        for (int i = 0; i < n; ++i) reals[i] = c.Float(row + std::uint32_t(i));
      road = MostlyShort(v, n) ? Road::Float : Road::Prepared;
    }
    if (Prepares()) {
      prepared.resize(0);
      source->prepare(prepared, row, n, starts);
      starts[n] = prepared.size();
      // 16 bytes past the last text, read by its move (never written out).
      if (prepared.capacity() - prepared.size() < 16) prepared.reserve(prepared.size() + 16);
      return starts[n];
    }
    if (c.AnyNull(row, row + size_t(n))) {
      for (int k = 0; k < n; ++k) nullFlags[k] = c.IsNull(row + std::uint32_t(k));
      nulls = nullFlags;
    }
    size_t k = 0;
    const Storage s = c.StorageKind();
    if (road == Road::Text || road == Road::TextQuoted) {
      refs = c.Cells<TextArena::Ref>(row, k);
      chunks = c.Texts().Chunks();
      return qsizetype(TextArena::SmallLengths(refs, size_t(n)));
    }
    const bool reais = road == Road::Stamp || road == Road::Float;
    if (s == Storage::I32 && (road == Road::Int32 || road == Road::Day32)) {
      i32 = c.Cells<std::int32_t>(row, k);
    } else if (s == Storage::I64 && !reais) {
      i64 = c.Cells<std::int64_t>(row, k);
    } else if (s == Storage::F64 && reais) {
      f64 = c.Cells<double>(row, k);
    } else if (reais) {  // another storage, widened (a double's above)
      if (!floats)
        for (int i = 0; i < n; ++i) reals[i] = c.Float(row + std::uint32_t(i));
      f64 = reals;
    } else {
      for (int i = 0; i < n; ++i) wide[i] = c.Int(row + std::uint32_t(i));
      i64 = wide;
    }
    if (masked) road = masked->Guardando(i64, n) ? Road::MaskedKept : Road::Masked;
    return 0;
  }
};

void RunText::WriteRows(ByteWriter &w, const std::vector<RowColumn> &columns, std::uint32_t firstRow, int n,
                        const RowLayout &layout) {
  // The layout's pieces, each stored in one 16-byte move where it fits (a quote, a separator).
  struct Piece {
    char b[16] = {};
    const char *bytes;
    qsizetype size;
    explicit Piece(const QByteArray &t) : bytes(t.constData()), size(t.size()) {
      std::memcpy(b, t.constData(), size_t(std::min<qsizetype>(size, 16)));
    }
    [[gnu::always_inline]] char *Put(char *p) const {
      if (size <= 16)
        std::memcpy(p, b, 16);
      else
        std::memcpy(p, bytes, size_t(size));
      return p + size;
    }
  };
  if (columns.empty()) return;  // a line is its cells (the row loop starts at the first)
  const Piece first(layout.first), between(layout.between), last(layout.last);
  const bool dobra = layout.doubleQuotes;
  const int ncols = int(columns.size());
  std::vector<RowCursor> cur;
  cur.reserve(columns.size() + 1);
  qsizetype porLinha = first.size + last.size + qsizetype(std::max(ncols - 1, 0)) * between.size + 16;
  for (const RowColumn &c : columns) porLinha += cur.emplace_back(c, dobra).room;
  // Past the last column, a cursor whose cell is the line's end: the row loop goes from cell to
  // cell with no count of the columns.
  static const RowColumn kNenhuma;
  cur.emplace_back(kNenhuma, false).road = RowCursor::Road::End;
  const auto colunasDe = [&] { return std::span<RowCursor>(cur.data(), size_t(ncols)); };
  for (int i = 0; i < n;) {
    const std::uint32_t row = firstRow + std::uint32_t(i);
    int k = std::min(n - i, RowCursor::kPiece);
    for (const RowCursor &c : colunasDe()) k = c.Span(row, k);
    qsizetype textos = 0;
    bool nulos = false;
    for (RowCursor &c : colunasDe()) {
      textos += c.Load(row, k);
      nulos |= c.nulls != nullptr;
    }
    const qsizetype limite = qsizetype(k) * porLinha + textos * (dobra ? 2 : 1) + 2 * runtime::kQuoteSlack;
    char *cursor = w.Room(limite);
    // A cell that a writer gives back, and a large text: through the writer's own road into w, and
    // room taken again for what is left.
    // Where the cell ends and where it begins.
    const auto devagar = [&](char *at, auto &&escreve) -> std::pair<char *, char *> {
      w.Advance(at);
      const qsizetype desde = w.Size();
      escreve(w);
      char *fim = w.Room(limite);
      return {fim, fim - (w.Size() - desde)};
    };
    // A text cell copied as it is, or a large one through the column's own road with room taken
    // again; inicio is left where the text begins.
    const auto copiaTexto = [&](char *p, char *&inicio, const RowCursor *x, TextArena::Ref t) -> char * {
      if (t.len == 0) return p;
      if (!TextArena::IsLarge(t)) {
        CopyText(p, TextArena::InChunk(x->chunks, t), t.len);
        return p + t.len;
      }
      std::tie(p, inicio) = devagar(p, [&](ByteWriter &o) { WriteText(o, *x->source->column, t, true); });
      // A large text's quotes may take more than the room taken for the piece's rows.
      const qsizetype feito = p - inicio;
      w.Advance(p);
      p = w.Room(2 * feito + limite);
      inicio = p - feito;
      return p;
    };
    // The rows of the piece; comNulos: some column of it has nulls (without, none is asked);
    // separadorCurto: the separator goes in one 16-byte move.
    const auto linhas = [&](auto comNulos, auto separadorCurto) {
      // Held in registers: the char stores below could otherwise change them for the compiler.
      RowCursor *const colunas = cur.data();
      const qsizetype nEntre = between.size;
      std::uint64_t entre[2];
      std::memcpy(entre, between.b, 16);
      // The output's cursor a local of this loop: one the other code reaches would be stored and
      // read again around every byte written.
      char *p = cursor;
      // The constants of a double's digits, held for the whole loop.
      runtime::ShortDecimalConstants digitos;
      digitos.Pin();
#if defined(__GNUC__)
      // Each column's cell writer by its road for this piece, reached by one jump from its address:
      // the switch's jump through its table took six instructions a cell and the loop around it
      // nine with its separator, against three and seven (callgrind, by instruction).
      static void *const kCelulas[] = {&&int32,    &&int64,      &&scaled, &&masked,         &&day32,
                                       &&day64,    &&stamp,      &&float64, &&text,          &&textQuoted,
                                       &&prepared, &&preparedQuoted, &&fimDaLinha, &&maskedKept};
      static_assert(std::size(kCelulas) == size_t(RowCursor::Road::MaskedKept) + 1);
      for (RowCursor *x = colunas; x != colunas + ncols + 1; ++x) x->alvo = kCelulas[int(x->road)];
#endif
      for (int r = 0; r < k; ++r) {
        p = first.Put(p);
        // Each cell and a separator after it; the last separator gives way to the line's end.
        RowCursor *x = colunas;
      celula:
        if (comNulos && x->nulls && x->nulls[r]) goto pronta;
#if defined(__GNUC__)
        goto *x->alvo;
#else
        switch (x->road) {
          case RowCursor::Road::Int32: goto int32;
          case RowCursor::Road::Int64: goto int64;
          case RowCursor::Road::Scaled: goto scaled;
          case RowCursor::Road::Masked: goto masked;
          case RowCursor::Road::Day32: goto day32;
          case RowCursor::Road::Day64: goto day64;
          case RowCursor::Road::Stamp: goto stamp;
          case RowCursor::Road::Float: goto float64;
          case RowCursor::Road::Text: goto text;
          case RowCursor::Road::TextQuoted: goto textQuoted;
          case RowCursor::Road::Prepared: goto prepared;
          case RowCursor::Road::PreparedQuoted: goto preparedQuoted;
          case RowCursor::Road::End: goto fimDaLinha;
          case RowCursor::Road::MaskedKept: goto maskedKept;
        }
#endif
      int32: p = x->ints.Cell(p, x->i32[r]); goto pronta;
      int64: p = x->ints.Cell(p, x->i64[r]); goto pronta;
      scaled: p = x->run->ScaledCell(p, x->i64[r]); goto pronta;
      masked:
        // Its code out of the loop: inside, it took registers the other cells' code uses.
        if (char *q = x->masked->SemGuarda(p, x->i64[r]))
          p = q;
        else
          p = devagar(p, [&](ByteWriter &o) { x->run->Slow(o, x->i64[r]); }).first;
        goto pronta;
      maskedKept:
        if (char *q = x->masked->Cell(p, x->i64[r]))
          p = q;
        else
          p = devagar(p, [&](ByteWriter &o) { x->run->Slow(o, x->i64[r]); }).first;
        goto pronta;
      day32: p = x->days->Cell(p, x->i32[r]); goto pronta;
      day64: p = x->days->Cell(p, x->i64[r]); goto pronta;
      stamp:
        if (char *q = x->stamps->Cell(p, x->f64[r]))
          p = q;
        else
          p = devagar(p, [&](ByteWriter &o) { x->run->Slow(o, x->f64[r]); }).first;
        goto pronta;
      float64: {
        const double v = x->f64[r];
        if (char *q = x->curtos.Cell(p, v, std::fabs(v), x->decimal, x->decimalBytes, digitos))
          p = q;
        else if (char *q2 = x->run->float_->Write(p, v))
          p = q2;
        else
          p = devagar(p, [&](ByteWriter &o) { x->run->Slow(o, v); }).first;
        goto pronta;
      }
      textQuoted: {
        const TextArena::Ref t = x->refs[r];
        // Read past its end in one step: every text in the chunks has the bytes to spare there.
        static_assert(runtime::kQuoteSlack <= std::ptrdiff_t(TextArena::kReadable));
        if (TextArena::ReadableAfter(t)) {
          const char *de = TextArena::InChunk(x->chunks, t);
          p = runtime::CopyDoublingQuotes(p, de, de + t.len);
          goto pronta;
        }
        char *inicio = p;
        p = copiaTexto(p, inicio, x, t);
        if (p != inicio) p = runtime::DoubleQuotesInPlace(inicio, p);  // not for an empty text
        goto pronta;
      }
      text: {
        char *inicio = p;
        p = copiaTexto(p, inicio, x, x->refs[r]);
        goto pronta;
      }
      prepared: {
        // Most prepared texts (a double's) in one move of 16 bytes: the buffer has them to spare.
        const qsizetype de = x->starts[r], tamanho = x->starts[r + 1] - de;
        const char *texto = x->prepared.constData() + de;
        if (tamanho <= 16)
          std::memcpy(p, texto, 16);
        else
          CopyText(p, texto, size_t(tamanho));
        p += tamanho;
        goto pronta;
      }
      preparedQuoted: {
        const qsizetype de = x->starts[r], ate = x->starts[r + 1];
        char *inicio = p;
        CopyText(p, x->prepared.constData() + de, size_t(ate - de));
        p += ate - de;
        p = runtime::DoubleQuotesInPlace(inicio, p);
        goto pronta;
      }
      pronta:
        if constexpr (separadorCurto) {
          std::memcpy(p, entre, 16);
          p += nEntre;
        } else {
          p = between.Put(p);
        }
        ++x;
        goto celula;
      fimDaLinha:
        p = last.Put(p - nEntre);
      }
      cursor = p;
    };
    const bool curto = between.size <= 16;
    if (nulos && curto)
      linhas(std::true_type(), std::true_type());
    else if (curto)
      linhas(std::false_type(), std::true_type());
    else if (nulos)
      linhas(std::true_type(), std::false_type());
    else
      linhas(std::false_type(), std::false_type());
    w.Advance(cursor);
    i += k;
  }
}

}  // namespace data::detail
