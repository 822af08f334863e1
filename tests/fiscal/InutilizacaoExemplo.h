#pragma once
// The invalidation request the fiscal tests share: São Paulo, 2025, model 55, series 1, numbers 10
// to 20, test environment; each test gives its own justification.

#include <QString>

#include "fiscal/services/InutilizaNfe.h"

inline void PreencheInutilizacaoExemplo(uNfeDMSServer::TInutilizaNfe &i, const QString &xJust) {
  i.CodigoUF = 35;
  i.SetAno(2025);
  i.SetCnpj(QStringLiteral("12345678000195"));
  i.modNF = 55;
  i.serie = 1;
  i.nNFIni = 10;
  i.nNFFin = 20;
  i.Ambiente = 2;
  i.xJust = xJust;
}
