#pragma once
// The client side of the parts module: forwards to the parts server module of the composition
// root (ModulosServidor), which must exist when a call runs.

#include <QString>

class TdmPeca {
 public:
  // The dealership's parts origin policy (see TdmPecaServer::BuscaPoliticaOrigemPecas).
  bool BuscaPoliticaOrigemPecas(int PEmpresa, int PRevenda, double &PPercentual, const QString &POrigem);
};
