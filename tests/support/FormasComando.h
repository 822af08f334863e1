#pragma once
// Statements of a given shape for the tests of the statement bounds (LimitesComando): each one
// queries RDB$DATABASE and gives one row with the number 1 when the engine runs it.
#include <QString>

namespace testsupport {

enum class FormaComando { Termos, Parenteses, Case, Subconsultas, Tamanho };

// N is the figure the shape has: N terms (AND), N nested parentheses, N nested CASE blocks, N
// nested sub-selects, N characters.
inline QString ComandoDeForma(FormaComando Forma, int N) {
  const QString base = QStringLiteral("select 1 as UM from RDB$DATABASE");
  switch (Forma) {
    case FormaComando::Termos: {
      QString s = base + QStringLiteral(" where 1 = 1");
      for (int i = 0; i < N; ++i) s += QStringLiteral(" and 1 = 1");
      return s;
    }
    case FormaComando::Parenteses:
      return base + QStringLiteral(" where ") + QString(N, u'(') + QStringLiteral("1 = 1") + QString(N, u')');
    case FormaComando::Case: {
      QString s = QStringLiteral("select ");
      for (int i = 0; i < N; ++i) s += QStringLiteral("case when 1 = 1 then ");
      s += QStringLiteral("1");
      for (int i = 0; i < N; ++i) s += QStringLiteral(" end");
      return s + QStringLiteral(" as UM from RDB$DATABASE");
    }
    case FormaComando::Subconsultas: {
      QString s = QStringLiteral("select 1 from RDB$DATABASE");
      for (int i = 1; i < N; ++i) s = QStringLiteral("select (") + s + QStringLiteral(") from RDB$DATABASE");
      return N == 0 ? base : QStringLiteral("select (") + s + QStringLiteral(") as UM from RDB$DATABASE");
    }
    case FormaComando::Tamanho: {
      // Blanks between the column and FROM: nothing else grows.
      const QString fim = QStringLiteral(" from RDB$DATABASE");
      const QString inicio = QStringLiteral("select 1 as UM");
      return inicio + QString(N - inicio.size() - fim.size(), u' ') + fim;
    }
  }
  return base;
}

}  // namespace testsupport
