#pragma once
// The parts-counter server module: the part's stock location and the packing-list printer
// configurations of a dealership, as two parameterised queries on the shared connection. One
// instance lives in the composition root (ModulosServidor).

#include "core/conexao/SQLDataSet.h"

namespace data {
class Connection;
}

class TdmEscPecasServer {
 public:
  explicit TdmEscPecasServer(data::Connection &Conexao);
  TdmEscPecasServer(const TdmEscPecasServer &) = delete;
  TdmEscPecasServer &operator=(const TdmEscPecasServer &) = delete;

  // PEC_ITEM_REVENDA of :Empresa, :Revenda, :Item_Estoque (the location columns among others).
  TSQLDataSet sdsItemRevenda{QStringLiteral("sdsItemRevenda")};
  // PEC_CONFIG_IMP of :Empresa, :Revenda in CONFIGURACAO order.
  TSQLDataSet sdsConfImpressora{QStringLiteral("sdsConfImpressora")};
};
