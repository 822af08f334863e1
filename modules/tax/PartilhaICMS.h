#pragma once
// Interstate ICMS sharing for final consumers: whether an item's ICMS is shared between the
// origin and the destination state and, when it is, the destination base, the shares and the
// poverty fund with its deferred part. Reads only, through the context's connection, for the
// context's company and dealership; customer and CFOP come as number texts (anything else raises
// runtime::Exception naming the key) and are bound, never pasted into a statement. A failing
// statement raises to the caller with the outputs as far as they were reached.

#include <QString>

struct TContextoUnidade;

namespace PartilhaICMS {

// What the calling module keeps between calls: read (the work-order kind that, when not empty,
// replaces the origin; the returned invoice's year that fixes the destination share) and written
// (form "P" leaves "P" and its origin ICMS here, every other outcome empties them).
struct TEstado {
  const QString &TipoOS;
  int AnoDevolucao;
  QString &FormaCalcImpostos;
  double &ValICMSInterUFEnv;
};

// The delivery customer's state, final-consumer flag, registration and presence indicator for
// the contact and origin; the outputs stay as they are when the customer is not found.
void ConfereEnderecoEntrega(const TContextoUnidade &Ctx, const QString &PCliente, const QString &POrigem, int PContato,
                            QString &pUF_ClienteEntrega, QString &pConsumidorFinal_ClienteEntrega,
                            QString &pContribuinte_ClienteEntrega, QString &pIndicadorPresencao_ClienteEntrega);

// The item and the answers (by reference) of VeSeCalcICMSOperInter, in the order of the general functions'
// operation.
struct TOperacaoInter {
  const QString &PCliente, &PCodCFOP, &Porigem;
  int PContato;
  double PValorLiq, PValIPI;
  QString &PUFCliente;
  bool &PCalcICMSOperInter;
  double &PPctParilhaICMSInter, &PAliqICMSUFDest, &PAliqICMSUFEnvol, &PAliqICMSCombPobre, &PValICMSPartilUFRem,
      &PValICMSPartilUFDest, &PValICMSCombPobreza, &PVBCUFDest, &PBCFCP, &pPCT_FCP_DIFERIDO, &pVAL_FCP_DIFERIDO,
      &pVAL_FCP_EFETIVO, &pVAL_ICMS_Normal;
};

// Whether the item's ICMS is shared between the states (forms D, U, F, S, M, B, N, P of the state
// or dealership, "F" by default) and, when it is, the shares. PBCFCP is the caller's FCP base,
// kept when positive; every other output starts at 0. A form whose base would divide by zero (a
// rate of 100) computes nothing; a letter outside the forms flags the sharing with every value 0.
void VeSeCalcICMSOperInter(const TContextoUnidade &Ctx, TEstado Estado, const TOperacaoInter &P);

}  // namespace PartilhaICMS
