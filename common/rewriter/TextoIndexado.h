#pragma once
// Working text of the aggregate rewrite, private to common/rewriter. The rules search the whole
// statement from its start again and again while they cut it near one place; done literally that
// costs the statement's length per cut. Here the text is a gap buffer (a cut costs only the
// distance from the previous one) and the patterns the rules search are indexed (every
// occurrence, kept up to date by looking only at the text around each cut), so the first
// occurrence from any position is a lookup. Positions are 0-based; letters compare in capitals.

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <vector>

namespace ZynUtils::textosql {

class TextoIndexado {
 public:
  explicit TextoIndexado(QStringView texto);
  ~TextoIndexado();
  TextoIndexado(const TextoIndexado &) = delete;
  TextoIndexado &operator=(const TextoIndexado &) = delete;

  qsizetype Tamanho() const { return qsizetype(buf_.size()) - (fimLacuna_ - lacuna_); }
  char16_t Em(qsizetype i) const { return i < lacuna_ ? buf_[size_t(i)] : buf_[size_t(i + (fimLacuna_ - lacuna_))]; }
  QString Trecho(qsizetype de, qsizetype n) const;
  QString ParaString() const { return Trecho(0, Tamanho()); }
  // Whether the text at `de` equals p with letters compared in capitals.
  bool IgualCI(qsizetype de, QStringView p) const;

  // Replaces n characters at `de` by `novo`, keeping every index exact.
  void Substitui(qsizetype de, qsizetype n, QStringView novo);

  // First occurrence of p at or after `de` (letters in capitals), -1 when none. The first search
  // of a pattern indexes it; later searches and cuts keep the index current.
  qsizetype Procura(QStringView p, qsizetype de = 0);

  // First occurrence of the text that stands at `de` (n characters, beginning with SELECT), with
  // letters in capitals; earlier copies are found through the SELECTs that precede `de`.
  qsizetype PrimeiraCopiaDeSelect(qsizetype de, qsizetype n);

 private:
  class Indice;
  void MoveLacuna(qsizetype para);
  Indice &IndiceDe(QStringView p);
  quint64 HashJanela(qsizetype de) const;
  void AtualizaHashesAntes(qsizetype de, bool adiciona);

  std::vector<char16_t> buf_;
  qsizetype lacuna_ = 0;     // the gap is buf_[lacuna_, fimLacuna_)
  qsizetype fimLacuna_ = 0;
  std::vector<std::unique_ptr<Indice>> indices_;
  struct HashTexto {
    size_t operator()(const QString &s) const { return qHash(s); }
  };
  std::unordered_map<QString, Indice *, HashTexto> porPadrao_;
  Indice *selects_ = nullptr;
  // Hashes of the first characters after each SELECT before the gap, so that an earlier copy of
  // a subquery can be ruled out without reading what precedes it.
  std::unordered_map<quint64, int> hashesAntes_;
};

}  // namespace ZynUtils::textosql
