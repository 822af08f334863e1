#pragma once
// A subject unit for the generator's own test: what the generated operations of ParTeste.par hand
// it is kept, so the test sees the context and the arguments that reached the unit.

#include <QString>

#include "core/conexao/ContextoUnidade.h"

namespace UnidadeParTeste {

inline TContextoUnidade Ultimo;  // the context of the last call that took one

// "A|B" (the context kept).
inline QString Descreve(const TContextoUnidade &Ctx, int A, const QString &B) {
  Ultimo = Ctx;
  return QString::number(A) + u'|' + B;
}

inline int Triplo(int X) { return 3 * X; }  // takes no context

inline int Dobro(const TContextoUnidade &Ctx, int X) {
  Ultimo = Ctx;
  return 2 * X;
}

struct TJunta {
  const QString &B;
  double &C;
};

// "A|B", with C set to A + 0.5 (the context kept).
inline QString Junta(const TContextoUnidade &Ctx, int A, const TJunta &P) {
  Ultimo = Ctx;
  P.C = A + 0.5;
  return QString::number(A) + u'|' + P.B;
}

}  // namespace UnidadeParTeste
