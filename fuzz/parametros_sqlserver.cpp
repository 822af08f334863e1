// fuzz-deps: qelvadi_core
// SQL Server parameters written into the statement before it opens: whatever the values and
// whatever the sequence of openings, each value stays inside its own literal. The statement is
// opened in step on two server modules, once with the fuzzer's values and once with a plain "v"
// for every value that gets written in (nulls and empty texts kept, since they stay bound). With
// every literal blanked out both texts must be the same and leave the same parameters bound, and
// each value written in must follow its own marker as the one literal builder writes it.
//
// Input: byte 0 picks the statement, byte 1 the module's variation; the rest is the openings,
// split by 0xFF, each opening's values for A, B and C split by 0xFE. A value's first byte picks
// its kind (a missing value leaves the parameter out of that opening).
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLDataSet.h"
#include "platform/data/SqlText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char *const kComandos[] = {
    "select * from T where X in (select Y from U) and A = :A and B = :B and C = :C",
    "select * from T where X in (select Y from U) and N = ':A ' /* :B */ and A = :A and B = :B and C = :C ",
    "select A, :B from T where B in (:A) and C like :C and exists (select 1 from U where U.A = :A)",
    "select :A, :B, :C from T where D = 'x'",
};
const char *const kNomes[] = {"A", "B", "C"};

// The text with every literal replaced by an empty one: what the server reads as code.
QString SemLiterais(const QString &sql) {
  QString r;
  for (const data::SqlPiece &p : data::SplitSql(sql)) {
    if (p.kind == data::SqlPieceKind::Literal) {
      if (!p.closed) std::abort();  // a value ran past the end of its literal
      r += QStringLiteral("''");
    } else {
      r += QStringView(sql).sliced(p.start, p.end - p.start);
    }
  }
  return r;
}

QStringList Nomes(const data::Params &p) {
  QStringList r;
  for (const data::Param &x : p) r << x.Name();
  return r;
}

// Sets Param from the fuzzer's bytes; false when the value is missing from this opening.
bool Valor(const QByteArray &b, data::Param &Param) {
  if (b.isEmpty()) return false;
  const QByteArray resto = b.mid(1);
  auto numero = [&](auto zero) {
    std::memcpy(&zero, resto.leftJustified(sizeof zero, '\0').constData(), sizeof zero);
    return zero;
  };
  switch (static_cast<unsigned char>(b[0]) % 7) {
    case 0: Param.Clear(); break;
    case 1: Param.SetAsString(QString::fromUtf8(resto)); break;
    case 2: Param.SetAsString(QString::fromLatin1(resto)); break;  // control characters, NUL
    case 3: Param.SetAsLargeInt(numero(qint64(0))); break;
    case 4: Param.SetAsFloat(numero(0.0)); break;
    case 5: Param.SetAsDate(double(numero(qint32(0)) % 3000000)); break;
    default: Param.SetAsBoolean(!resto.isEmpty() && (resto[0] & 1)); break;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  if (tamanho < 2) return 0;
  static TAplicacao *apl = [] {
    auto *a = new TAplicacao;
    a->SetBancoDados(QStringLiteral("SQLSERVER"));
    a->SetRevenda(3);
    Aplicacao = a;
    return a;
  }();
  (void)apl;
  const QString comando = QString::fromLatin1(kComandos[dados[0] % std::size(kComandos)]);
  TOpcoesModuloServidor opcoes;
  opcoes.SegundoSelect = dados[1] & 1;
  opcoes.CacheComandos = dados[1] & 2;
  TModuloServidor real(nullptr, opcoes), simples(nullptr, opcoes);
  TSQLDataSet &dsReal = real.CriaSQLDataSet(QStringLiteral("sdsX"), comando);
  TSQLDataSet &dsSimples = simples.CriaSQLDataSet(QStringLiteral("sdsX"), comando);

  const QList<QByteArray> aberturas =
      QByteArray(reinterpret_cast<const char *>(dados + 2), static_cast<qsizetype>(tamanho - 2)).split('\xff');
  for (const QByteArray &abertura : aberturas) {
    const QList<QByteArray> valores = abertura.split('\xfe');
    data::Params pReal, pSimples;
    for (int i = 0; i < 3; ++i) {
      data::Param v{QLatin1String(kNomes[i])};
      if (!Valor(valores.value(i), v)) continue;
      pReal.Add(v.Name()) = v;
      data::Param &s = pSimples.Add(v.Name());
      s = v;
      if (!UModuloDados::TextoParametro(v).isEmpty()) s.SetAsString(QStringLiteral("v"));
    }
    dsReal.Params() = pReal;
    dsSimples.Params() = pSimples;
    try {
      real.sdsPadraoBeforeOpen(dsReal);
    } catch (const data::DataError &) {
      continue;  // a value holding a NUL: the opening fails and nothing changed
    }
    simples.sdsPadraoBeforeOpen(dsSimples);
    const QString texto = dsReal.CommandText();
    if (SemLiterais(texto) != SemLiterais(dsSimples.CommandText())) std::abort();
    if (Nomes(dsReal.Params()) != Nomes(dsSimples.Params())) std::abort();
    // After each marker the builder wrote, the literal of the value it stands for.
    const std::vector<data::SqlPiece> pecas = data::SplitSql(texto);
    for (size_t i = 0; i < pecas.size(); ++i) {
      if (pecas[i].kind != data::SqlPieceKind::Comment) continue;
      const QString comentario = texto.mid(pecas[i].start, pecas[i].end - pecas[i].start);
      for (const data::Param &p : dsReal.ValoresAnteriores) {
        if (comentario != QStringLiteral("/*") + p.Name() + QStringLiteral("*/")) continue;
        if (i + 1 >= pecas.size() || pecas[i + 1].kind != data::SqlPieceKind::Literal ||
            texto.mid(pecas[i + 1].start, pecas[i + 1].end - pecas[i + 1].start) != UModuloDados::LiteralSQL(p))
          std::abort();
      }
    }
  }
  return 0;
}
