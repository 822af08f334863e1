#pragma once
// The dataset field helpers of the general module pair: fields added by code before a dataset
// opens, persistent fields from the result of a statement, the name-in-list test and the
// single-value reads. Both modules of the pair publish them; the work is done here once. The
// datasets and the connection are the caller's and must stay alive during each call.

#include <QString>

#include "common/zynutils/StringLista.h"

namespace data {
class ClientDataSet;
class Connection;
class Field;
}  // namespace data

namespace udmGeral {

// The name-in-list test (common/zynutils/StringLista.h).
using ZynUtils::EncontrouCampo;

// Fields added by code, called while MDataSet is closed; each becomes the last field. A name
// already present raises data::DataError.
data::Field &IncluiCampoInteiroCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo);
// The float's display comes from Mascara ("###,###,##0.00"); Precisao is kept for the callers only.
data::Field &IncluiCampoFloatCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Mascara,
                                       const QString &Rotulo, int Precisao);
data::Field &IncluiCampoStringCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo,
                                        int Tamanho);
data::Field &IncluiCampoDataCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo);
data::Field &IncluiCampoLargeIntCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo);
data::Field &IncluiCampoStringLookUp(data::ClientDataSet &MDataSet, data::ClientDataSet &LkMDataSet,
                                     const QString &Nome, const QString &Rotulo, const QString &CampoChave,
                                     const QString &LkCampoChave, const QString &LkCampoResultado, int Tamanho);
// A nested-dataset field (a data field holding each record's detail rows, see Field::NestedDataSet).
data::Field &IncluiCampoDataSet(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo);

// Persistent fields of MDataSet, one per field of the statement's result, opened on
// cdsPreparaCampos (pJaAberto: the result the previous call left open). A field of a class not
// foreseen shows "Campo do tipo [%s] encontrado e não previsto!" and stops there.
void PreparaCamposSds(data::ClientDataSet &cdsPreparaCampos, const QString &sPfComando,
                      data::ClientDataSet &MDataSet, bool pJaAberto);

// The first column of the first row of pCmd, run as written on Conexao. Without "SELECT" in it
// nothing runs: the empty text / -1; so also for no row or a blank value.
QString SelQueryStr(data::Connection &Conexao, const QString &pCmd);
int SelQueryInt(data::Connection &Conexao, const QString &pCmd);

// The helpers as members of both modules of the pair (the modules derive from this).
struct TCamposDoModulo {
  static void IncluiCampoInteiroCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
    udmGeral::IncluiCampoInteiroCalculado(MDataSet, Nome, Rotulo);
  }
  static void IncluiCampoFloatCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Mascara,
                                        const QString &Rotulo, int Precisao) {
    udmGeral::IncluiCampoFloatCalculado(MDataSet, Nome, Mascara, Rotulo, Precisao);
  }
  static void IncluiCampoStringCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo,
                                         int Tamanho) {
    udmGeral::IncluiCampoStringCalculado(MDataSet, Nome, Rotulo, Tamanho);
  }
  static void IncluiCampoDataCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
    udmGeral::IncluiCampoDataCalculado(MDataSet, Nome, Rotulo);
  }
  static void IncluiCampoLargeIntCalculado(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
    udmGeral::IncluiCampoLargeIntCalculado(MDataSet, Nome, Rotulo);
  }
  static void IncluiCampoStringLookUp(data::ClientDataSet &MDataSet, data::ClientDataSet &LkMDataSet,
                                      const QString &Nome, const QString &Rotulo, const QString &CampoChave,
                                      const QString &LkCampoChave, const QString &LkCampoResultado, int Tamanho) {
    udmGeral::IncluiCampoStringLookUp(MDataSet, LkMDataSet, Nome, Rotulo, CampoChave, LkCampoChave, LkCampoResultado,
                                      Tamanho);
  }
  static void IncluiCampoDataSet(data::ClientDataSet &MDataSet, const QString &Nome, const QString &Rotulo) {
    udmGeral::IncluiCampoDataSet(MDataSet, Nome, Rotulo);
  }
  static bool EncontrouCampo(const QString &lista, const QString &Campo) { return udmGeral::EncontrouCampo(lista, Campo); }
};

}  // namespace udmGeral
