#pragma once
// The state tax-benefit codes of an NF-e item (base reduction of deferred ICMS, presumed credit)
// and the presumed credit itself, for the general module pair. A missing row gives an empty code
// or zero values; an NCM other than digits (dots allowed) raises before any statement runs.
// Statements run on the context's connection module.

#include <QString>

#include "core/conexao/ContextoUnidade.h"

class TdmGeralBeneficioServer {
 public:
  explicit TdmGeralBeneficioServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // Empty unless the tax code's CST is "51" and the start of the rule kept for the context's NF-e
  // environment (a null start counts as in force) has passed.
  QString RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                   const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                                   int PIndicadorPresenca);
  QString RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                       const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                                       int PIndicadorPresenca);
  // The ICMS less the ICMS at the operation code's effective rate (rounded to cents); both out
  // values 0 when a value is not positive or the code has no positive effective rate.
  void CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                 double &pAliqICMSEFetiva, double &pValCredPresumido);

 private:
  TContextoUnidade ctx_;
};

// Client twins: one to one.
class TdmGeralBeneficio {
 public:
  explicit TdmGeralBeneficio(const TContextoUnidade &Ctx) : servidor_(Ctx) {}

  QString RetornaCodBenefFiscalRBC(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                   const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                                   int PIndicadorPresenca) {
    return servidor_.RetornaCodBenefFiscalRBC(pEmpresa, pRevenda, pCliente, PCodTributacao, pTipoTransacao, pUF, PNCM,
                                              PIndicadorPresenca);
  }
  QString RetornaCodBenefCredPresumido(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                       const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                                       int PIndicadorPresenca) {
    return servidor_.RetornaCodBenefCredPresumido(pEmpresa, pRevenda, pCliente, PCodTributacao, pTipoTransacao, pUF,
                                                  PNCM, PIndicadorPresenca);
  }
  void CalculaValorCredPresumido(double pBaseICMS, double pAliqICMS, double pValICMS, int PCodFiscal,
                                 double &pAliqICMSEFetiva, double &pValCredPresumido) {
    servidor_.CalculaValorCredPresumido(pBaseICMS, pAliqICMS, pValICMS, PCodFiscal, pAliqICMSEFetiva,
                                        pValCredPresumido);
  }

 private:
  TdmGeralBeneficioServer servidor_;
};
