#pragma once
// Text operations of the SQL rewriter, private to common/rewriter. Positions count from 1 and 0
// means "not found", as the rewriter's rules are written; every routine is total (any position,
// any count) so that no input can make the rewriter raise. Case-insensitive means ASCII letters
// compared in capitals: the rules never fold any other character.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/data/SqlText.h"

namespace ZynUtils::textosql {

inline char16_t Maiuscula(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// x with a..z in capitals, everything else unchanged.
QString Upper(QStringView x);

// First position of p in x at or after position `de`, exact; 0 when none or p is empty.
int Pos(QStringView p, QStringView x, int de = 1);
// The same, searching upper(x) for p as written: a small letter in p never matches.
int PosUp(QStringView p, QStringView x, int de = 1);
// The same, both sides in capitals (the search of replace first / replace all).
int PosCI(QStringView p, QStringView x, int de = 1);

inline bool Contem(QStringView x, QStringView p) { return Pos(p, x) > 0; }
inline bool ContemUp(QStringView x, QStringView p) { return PosUp(p, x) > 0; }

// copy(x, i, k): a position below 1 counts as 1, a count below 0 as 0, stops at the end.
inline QStringView Copy(QStringView x, qsizetype i, qsizetype k) {
  if (i < 1) i = 1;
  if (k < 0) k = 0;
  if (i > x.size()) return {};
  return x.sliced(i - 1, qMin(k, x.size() - (i - 1)));
}
inline QStringView Rest(QStringView x, qsizetype i) { return Copy(x, i, x.size()); }

// Without the leading and trailing characters whose code is 32 or below.
QStringView Trim(QStringView x);

inline bool ComecaCom(QStringView x, QStringView p) { return x.startsWith(p); }
inline bool TerminaCom(QStringView x, QStringView p) { return x.endsWith(p); }
bool IguaisUp(QStringView x, QStringView maiusculas);  // upper(x) == maiusculas

qsizetype Count(QStringView x, char16_t c);

// Case-insensitive replacements; an empty p leaves x unchanged. ReplaceAll goes on after each
// inserted piece, so inserted text is never searched again.
bool ReplaceFirst(QString &x, QStringView p, QStringView q);
void ReplaceAll(QString &x, QStringView p, QStringView q);
// Exact-case variant, used where the rules replace with case.
void ReplaceAllExato(QString &x, QStringView p, QStringView q);

// From the first character up to and including the first one at which the ")" read so far equal
// the "(" read so far and are above zero; all of x when that never happens.
QStringView PrefixoBalanceado(QStringView x);
// From the first character up to, not including, the first ")" at which the ")" read so far
// exceed the "(" read so far; all of x when that never happens.
QStringView ParteFechada(QStringView x);

// The rules search text without knowing SQL: hidden from them, literals, quoted names and
// comments come out of the rewriting as they went in. Each of their characters but the blank
// becomes a private-use character that names its piece; blanks and the quotes around a literal
// stay, so the rules see the words and the quoted values where they were. Unmasking gives every
// piece its characters back in order, also where a rule copied a piece more than once. A
// private-use character already in the code is a piece of its own, so it comes back too.
class Mascara {
 public:
  explicit Mascara(QString &t) {
    const std::vector<data::SqlPiece> pecas = data::SplitSql(t);
    QString saida;
    saida.reserve(t.size());
    qsizetype pos = 0;
    for (const data::SqlPiece &p : pecas) {
      if (p.end <= pos) continue;
      if (p.kind == data::SqlPieceKind::Code) {
        for (qsizetype i = std::max(p.start, pos); i < p.end;) {
          const qsizetype largura = Largura(t, i);
          const char32_t c = Ponto(t, i);
          if (Indice(c) >= 0 || c >= 0xF0000)
            Oculta(saida, {c});
          else
            saida += QStringView(t).sliced(i, largura);
          i += largura;
        }
        pos = p.end;
        continue;
      }
      qsizetype fim = p.end;
      // A "--" comment takes its line feed along: the statement's line feeds become blanks.
      if (p.kind == data::SqlPieceKind::Comment && t[p.start] == u'-' && fim < t.size() && t[fim] == u'\n') ++fim;
      const bool aspas = p.kind != data::SqlPieceKind::Comment;
      const qsizetype ini = aspas ? p.start + 1 : p.start;
      const qsizetype conteudoFim = aspas && p.closed ? fim - 1 : fim;
      saida += QStringView(t).sliced(p.start, ini - p.start);
      std::u32string originais;
      QString mascarado;
      for (qsizetype i = ini; i < conteudoFim;) {
        const qsizetype largura = Largura(t, i);
        if (t[i] == u' ') {
          mascarado += u' ';
        } else {
          originais += Ponto(t, i);
          mascarado += u'\0';  // filled in below, once the piece has its code
        }
        i += largura;
      }
      if (!originais.empty()) {
        if (pecas_.size() >= size_t(kMaxPecas)) {
          saida += QStringView(t).sliced(ini, conteudoFim - ini);  // out of codes: left as it is
        } else {
          const QString codigo = Texto(Codigo(pecas_.size()));
          for (QChar c : mascarado) saida += c == u' ' ? QString(u' ') : codigo;
          pecas_.push_back({std::move(originais), 0});
        }
      } else {
        saida += mascarado;
      }
      saida += QStringView(t).sliced(conteudoFim, fim - conteudoFim);
      pos = fim;
    }
    t = std::move(saida);
  }

  QString Desfaz(const QString &t) {
    if (pecas_.empty()) return t;
    QString saida;
    saida.reserve(t.size());
    for (qsizetype i = 0; i < t.size();) {
      const qsizetype largura = Largura(t, i);
      const qsizetype n = Indice(Ponto(t, i));
      if (n < 0 || n >= qsizetype(pecas_.size())) {
        saida += QStringView(t).sliced(i, largura);
      } else {
        Peca &p = pecas_[size_t(n)];
        saida += Texto(p.originais[p.proximo]);
        p.proximo = (p.proximo + 1) % p.originais.size();
      }
      i += largura;
    }
    return saida;
  }

 private:
  struct Peca {
    std::u32string originais;  // the characters that were masked, in order
    size_t proximo;            // the one the next masked character gives back
  };
  // U+E000..U+F8FF, then the two supplementary private-use planes.
  static constexpr qsizetype kBmp = 0xF8FF - 0xE000 + 1;
  static constexpr qsizetype kPlano = 0xFFFE;
  static constexpr qsizetype kMaxPecas = kBmp + 2 * kPlano;
  static char32_t Codigo(size_t n) {
    if (qsizetype(n) < kBmp) return char32_t(0xE000 + n);
    n -= size_t(kBmp);
    return qsizetype(n) < kPlano ? char32_t(0xF0000 + n) : char32_t(0x100000 + (n - size_t(kPlano)));
  }
  static qsizetype Indice(char32_t c) {
    if (c >= 0xE000 && c <= 0xF8FF) return qsizetype(c - 0xE000);
    if (c >= 0xF0000 && c < 0xF0000 + kPlano) return kBmp + qsizetype(c - 0xF0000);
    if (c >= 0x100000 && c < 0x100000 + kPlano) return kBmp + kPlano + qsizetype(c - 0x100000);
    return -1;
  }
  static qsizetype Largura(const QString &t, qsizetype i) {
    return t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate() ? 2 : 1;
  }
  static char32_t Ponto(const QString &t, qsizetype i) {
    return Largura(t, i) == 2 ? QChar::surrogateToUcs4(t[i], t[i + 1]) : char32_t(t[i].unicode());
  }
  static QString Texto(char32_t c) { return QString::fromUcs4(&c, 1); }
  void Oculta(QString &saida, std::u32string original) {
    if (pecas_.size() >= size_t(kMaxPecas)) {
      saida += Texto(original[0]);
      return;
    }
    saida += Texto(Codigo(pecas_.size()));
    pecas_.push_back({std::move(original), 0});
  }
  std::vector<Peca> pecas_;
};

}  // namespace ZynUtils::textosql
