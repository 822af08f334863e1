/*
 * Keeps an editable text in a gap buffer, with an index of positions for each pattern searched, so
 * that a lookup is a binary search instead of a scan. A cut first moves the gap to its place,
 * which also shifts index entries between the two lists of each index. The SELECT index, created
 * by the constructor, feeds hashesAntes_ as well. Text, lists and hashes change in step: what a
 * cut touches is taken out while the old text still stands and put back once the new text is in.
 */
#include "common/rewriter/TextoIndexado.h"

#include "common/rewriter/TextoSQL.h"

#include <algorithm>
#include <cstring>

namespace ZynUtils::textosql {

namespace {
constexpr qsizetype kJanela = 24;  // characters hashed after each SELECT
// Each index kept adds work to every cut, since Substitui updates them all.
constexpr size_t kMaxIndicesExtras = 48;
}  // namespace

// Every occurrence of one pattern. Positions before the gap are kept as they are, ascending;
// positions after it as their distance from the end of the text, nearest to the gap last, so
// that a cut at the gap moves no entry and moving the gap moves only the entries it passes.
class TextoIndexado::Indice {
 public:
  explicit Indice(QStringView padrao) : p_(Upper(padrao)) {}

  const QString &Padrao() const { return p_; }
  qsizetype Comprimento() const { return p_.size(); }

  // The pattern must not be empty, because p_[0] is read; Procura turns empty ones away. An
  // occurrence is filed by its first character, even when it runs across the gap.
  void Constroi(const TextoIndexado &t) {
    antes_.clear();
    depois_.clear();
    const qsizetype n = t.Tamanho(), m = p_.size();
    const char16_t primeiro = p_[0].unicode();
    const qsizetype largura = t.fimLacuna_ - t.lacuna_;
    std::vector<qsizetype> posteriores;
    // Logical positions [0, lacuna) read buf_ directly, the rest read it past the gap.
    auto varre = [&](qsizetype de, qsizetype ate, qsizetype desloca) {
      const char16_t *b = t.buf_.data() + desloca;
      for (qsizetype i = de; i < ate && i + m <= n; ++i) {
        if (Maiuscula(b[i]) != primeiro || !t.IgualCI(i, p_)) continue;
        if (i < t.lacuna_) antes_.push_back(i);
        else posteriores.push_back(n - i);
      }
    };
    varre(0, t.lacuna_, 0);
    varre(t.lacuna_, n, largura);
    // Positions were found ascending, so their distances from the end descend; reversing them puts
    // the occurrence nearest the gap at the back, where Acompanha and RemoveCorte pop it.
    depois_.assign(posteriores.rbegin(), posteriores.rend());
  }

  qsizetype Primeira(const TextoIndexado &t, qsizetype de) const {
    const qsizetype n = t.Tamanho();
    if (de < t.lacuna_) {
      auto it = std::lower_bound(antes_.begin(), antes_.end(), de);
      if (it != antes_.end()) return *it;
      return depois_.empty() ? -1 : n - depois_.back();
    }
    // The first position at or after de has the largest distance not above n - de. With n = 100,
    // de = 60 and distances 10, 30, 45, the bound lands on 45, the entry before it is 30, and the
    // answer is 70.
    auto it = std::upper_bound(depois_.begin(), depois_.end(), n - de);
    if (it == depois_.begin()) return -1;
    return n - *(it - 1);
  }

  // The gap moved; entries it passed change side.
  template <typename AoEntrar, typename AoSair>
  void Acompanha(qsizetype n, qsizetype lacuna, AoEntrar entra, AoSair sai) {
    while (!depois_.empty() && n - depois_.back() < lacuna) {
      antes_.push_back(n - depois_.back());
      depois_.pop_back();
      entra(antes_.back());
    }
    while (!antes_.empty() && antes_.back() >= lacuna) {
      sai(antes_.back());
      depois_.push_back(n - antes_.back());
      antes_.pop_back();
    }
  }

  // Before a cut of n characters at the gap: occurrences that touch them go.
  void RemoveCorte(qsizetype tamanho, qsizetype de, qsizetype n) {
    while (!antes_.empty() && antes_.back() > de - p_.size()) antes_.pop_back();
    while (!depois_.empty() && tamanho - depois_.back() < de + n) depois_.pop_back();
  }
  // After it: occurrences that touch the new text come in.
  void AdicionaCorte(const TextoIndexado &t, qsizetype de, qsizetype inseridos) {
    const qsizetype n = t.Tamanho();
    // Starts just past the last entry RemoveCorte can keep: for a 6-character pattern and a cut at
    // 10, an occurrence at 4 ends at 9 and stays, while starts 5 to 9 are tested again. This keeps
    // antes_ ascending.
    for (qsizetype i = qMax<qsizetype>(0, de - p_.size() + 1); i < de + inseridos && i + p_.size() <= n; ++i)
      if (t.IgualCI(i, p_)) antes_.push_back(i);
  }

  const std::vector<qsizetype> &Antes() const { return antes_; }

 private:
  QString p_;
  std::vector<qsizetype> antes_;
  std::vector<qsizetype> depois_;
};

TextoIndexado::TextoIndexado(QStringView texto) {
  const qsizetype folga = qMax<qsizetype>(1024, texto.size() / 4);
  buf_.resize(size_t(texto.size() + folga));
  lacuna_ = 0;
  fimLacuna_ = folga;
  if (!texto.isEmpty()) std::memcpy(buf_.data() + folga, texto.utf16(), size_t(texto.size()) * sizeof(char16_t));
  selects_ = &IndiceDe(u"SELECT");
}

TextoIndexado::~TextoIndexado() = default;

QString TextoIndexado::Trecho(qsizetype de, qsizetype n) const {
  // de is clamped first because the limit of n depends on it.
  de = qBound<qsizetype>(0, de, Tamanho());
  n = qBound<qsizetype>(0, n, Tamanho() - de);
  QString r(n, Qt::Uninitialized);
  char16_t *d = reinterpret_cast<char16_t *>(r.data());
  for (qsizetype k = 0; k < n; ++k) d[k] = Em(de + k);
  return r;
}

bool TextoIndexado::IgualCI(qsizetype de, QStringView p) const {
  if (de < 0 || de + p.size() > Tamanho()) return false;
  for (qsizetype k = 0; k < p.size(); ++k)
    if (Maiuscula(Em(de + k)) != Maiuscula(p[k].unicode())) return false;
  return true;
}

quint64 TextoIndexado::HashJanela(qsizetype de) const {
  const qsizetype fim = qMin(Tamanho(), de + kJanela);
  quint64 h = quint64(fim - de) * 0x9E3779B97F4A7C15ull;
  for (qsizetype i = de; i < fim; ++i) h = (h ^ Maiuscula(Em(i))) * 0x100000001B3ull;
  return h;
}

// Counts are kept because several SELECTs can share a window. A removal must see the same text as
// the addition did, or it would lower the count of another hash.
void TextoIndexado::AtualizaHashesAntes(qsizetype de, bool adiciona) {
  const std::vector<qsizetype> &a = selects_->Antes();
  for (auto it = std::lower_bound(a.begin(), a.end(), qMax<qsizetype>(0, de)); it != a.end(); ++it) {
    const quint64 h = HashJanela(*it);
    if (adiciona) {
      ++hashesAntes_[h];
    } else if (--hashesAntes_[h] == 0) {
      hashesAntes_.erase(h);
    }
  }
}

void TextoIndexado::MoveLacuna(qsizetype para) {
  if (para == lacuna_) return;
  const qsizetype largura = fimLacuna_ - lacuna_;
  if (para < lacuna_) {
    const qsizetype k = lacuna_ - para;
    // The ranges overlap when the distance exceeds the gap width, hence memmove. With the gap at
    // [10, 15) and para = 7, characters 7 to 9 go to 12 to 14 and the gap becomes [7, 12).
    std::memmove(buf_.data() + fimLacuna_ - k, buf_.data() + para, size_t(k) * sizeof(char16_t));
  } else {
    const qsizetype k = para - lacuna_;
    std::memmove(buf_.data() + lacuna_, buf_.data() + fimLacuna_, size_t(k) * sizeof(char16_t));
  }
  // The bounds change before the indexes do, because the hash callbacks below read the text
  // through Em.
  lacuna_ = para;
  fimLacuna_ = para + largura;
  const qsizetype n = Tamanho();
  for (auto &ind : indices_) {
    if (ind.get() == selects_) {
      ind->Acompanha(
          n, para, [this](qsizetype i) { ++hashesAntes_[HashJanela(i)]; },
          [this](qsizetype i) {
            const quint64 h = HashJanela(i);
            if (--hashesAntes_[h] == 0) hashesAntes_.erase(h);
          });
    } else {
      ind->Acompanha(n, para, [](qsizetype) {}, [](qsizetype) {});
    }
  }
}

void TextoIndexado::Substitui(qsizetype de, qsizetype n, QStringView novo) {
  de = qBound<qsizetype>(0, de, Tamanho());
  n = qBound<qsizetype>(0, n, Tamanho() - de);
  MoveLacuna(de);
  // A 24-character window starting at de - 24 ends just before the cut; one starting at de - 23 or
  // later can read text about to change. Those hashes go now, before RemoveCorte drops some of
  // their entries.
  AtualizaHashesAntes(de - kJanela + 1, false);
  const qsizetype tamanho = Tamanho();
  for (auto &ind : indices_) ind->RemoveCorte(tamanho, de, n);

  // Widening the gap over the n characters deletes them without moving any text.
  fimLacuna_ += n;
  if (fimLacuna_ - lacuna_ < novo.size()) {
    const qsizetype depois = qsizetype(buf_.size()) - fimLacuna_;
    const qsizetype folga = qMax<qsizetype>(novo.size() + 1024, Tamanho() / 4);
    std::vector<char16_t> novoBuf(size_t(lacuna_ + folga + depois));
    std::memcpy(novoBuf.data(), buf_.data(), size_t(lacuna_) * sizeof(char16_t));
    std::memcpy(novoBuf.data() + lacuna_ + folga, buf_.data() + fimLacuna_, size_t(depois) * sizeof(char16_t));
    buf_.swap(novoBuf);
    fimLacuna_ = lacuna_ + folga;
  }
  if (!novo.isEmpty()) std::memcpy(buf_.data() + lacuna_, novo.utf16(), size_t(novo.size()) * sizeof(char16_t));
  lacuna_ += novo.size();

  // lacuna_ already stands after the new text, so occurrences starting inside it belong to antes_.
  // The hashes come last because they walk the updated SELECT list.
  for (auto &ind : indices_) ind->AdicionaCorte(*this, de, novo.size());
  AtualizaHashesAntes(de - kJanela + 1, true);
}

TextoIndexado::Indice &TextoIndexado::IndiceDe(QStringView p) {
  const QString chave = Upper(p);
  auto it = porPadrao_.find(chave);
  if (it != porPadrao_.end()) return *it->second;
  if (indices_.size() > kMaxIndicesExtras) {
    // Many aliases seen: forget the indexes of patterns other than the fixed ones; they are
    // rebuilt when asked for again.
    std::vector<std::unique_ptr<Indice>> fixos;
    porPadrao_.clear();
    for (auto &ind : indices_) {
      // Keeps the first eight in creation order, SELECT among them, since selects_ is a plain
      // pointer that must stay valid. With 49 indexes present, a new pattern leaves nine.
      // References returned earlier to a dropped index become invalid.
      if (ind.get() == selects_ || fixos.size() < 8) {
        porPadrao_[ind->Padrao()] = ind.get();
        fixos.push_back(std::move(ind));
      }
    }
    indices_.swap(fixos);
  }
  indices_.push_back(std::make_unique<Indice>(chave));
  Indice *ind = indices_.back().get();
  ind->Constroi(*this);
  porPadrao_[chave] = ind;
  if (selects_ == nullptr) {
    selects_ = ind;
    AtualizaHashesAntes(0, true);
  }
  return *ind;
}

qsizetype TextoIndexado::Procura(QStringView p, qsizetype de) {
  if (p.isEmpty()) return -1;
  return IndiceDe(p).Primeira(*this, qMax<qsizetype>(0, de));
}

qsizetype TextoIndexado::PrimeiraCopiaDeSelect(qsizetype de, qsizetype n) {
  // An earlier copy this long would have the same window, so an unknown hash rules it out. For n =
  // 10 the window would take in 14 characters beyond the piece, which may differ, so the hash is
  // not consulted. A known hash proves nothing by itself, and the scan below compares in full.
  if (n >= kJanela) {
    MoveLacuna(de);
    if (hashesAntes_.find(HashJanela(de)) == hashesAntes_.end()) return de;
  }
  const QString q = Trecho(de, n);
  for (qsizetype i = 0; i < de; ++i)
    if (IgualCI(i, q)) return i;
  return de;
}

}  // namespace ZynUtils::textosql
