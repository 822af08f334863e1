/*
 * Hands out distribution requests made by an installed factory, or a request that fails with
 * status 9000 when no factory is installed or the factory returns null.
 */
#include "fiscal/services/PedidoDistribuicao.h"

namespace DistribuicaoDFe {

namespace {

// What the connector answers when its library cannot be called.
class TPedidoIndisponivel : public TPedidoDistribuicao {
 public:
  bool Executa() override {
    Status = QStringLiteral("9000");
    Motivo = QStringLiteral(
        "Erro ao executar módulo [QuorDmsNfeCon]]: conector de NF-e não disponível nesta instalação.");
    XmlRetorno.clear();
    return false;
  }
};

// Built on first use, so code that installs a factory during static initialisation finds it
// constructed.
TFabricaPedidos &Fabrica() {
  static TFabricaPedidos f;
  return f;
}

}  // namespace

std::unique_ptr<TPedidoDistribuicao> NovoPedido(TTipoDistribuicao Tipo) {
  if (Fabrica())
    if (auto p = Fabrica()(Tipo))
      return p;
  return std::make_unique<TPedidoIndisponivel>();
}

void InstalaPedidos(TFabricaPedidos f) { Fabrica() = std::move(f); }

}  // namespace DistribuicaoDFe
