/*
 * Picks the library handle for a client: what the installed factory makes or, with none set or a
 * null result, an object that answers calls by raising, so the caller gets a message and not a
 * null pointer.
 */
#include "modules/icarros/BibliotecaICarros.h"

#include "platform/runtime/Exceptions.h"

namespace ICarros {

namespace {

class TBibliotecaIndisponivel final : public TBibliotecaICarros {
 public:
  void Inicializa(int) override { throw runtime::Exception(IndisponivelICarros); }
  QByteArray Integra(int, const QByteArray &) override { throw runtime::Exception(IndisponivelICarros); }
  bool Versoes(QByteArray &, const QByteArray &) override { throw runtime::Exception(IndisponivelICarros); }
  // Empty, so that closing down after a refused call raises nothing further.
  void Finaliza() override {}
};

}  // namespace

std::unique_ptr<TBibliotecaICarros> NovaBibliotecaICarros() {
  if (CriaBibliotecaICarros)
    if (auto b = CriaBibliotecaICarros()) return b;
  return std::make_unique<TBibliotecaIndisponivel>();
}

}  // namespace ICarros
