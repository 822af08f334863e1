#pragma once
// TdmGeral1 / TdmGeral1Server: the users-and-groups module pair (users, groups, menu rights,
// functions) and the grant of functions to a user. One client module per process
// (udmGeral1::dmGeral1), created after the main form, owns its server module; the connection
// module and the application context must outlive both.

#include <QString>

#include "core/conexao/ModuloDados.h"

class TdmGeral1Server : public TModuloServidor {
 public:
  explicit TdmGeral1Server(QObject *Owner = nullptr);

  TSQLDataSet &sdsConsultaLoc;  // free statements

  // Replaces the user's functions by the numbers in pLista (separated by commas or blanks; an
  // item in double quotes loses them). All or nothing: an item that is not an integer, or any
  // database error, leaves the user's functions as they were. Empty on success, else the message.
  QString GravaFuncaoUsuario(const QString &pLista, int pUsuario);
  void FechaSds(const QString &pNomeSds);  // the dataset must exist
  void CriadmServer() {}
};

class TdmGeral1 : public TModuloCliente {
 public:
  explicit TdmGeral1(QObject *Owner = nullptr);
  ~TdmGeral1() override;

  data::ClientDataSet &cdsGrupoMenu, &cdsGrupo, &cdsUsuario, &cdsAux, &cdsUsuarioRevenda, &cdsUsuarioMenu,
      &cdsUsuarioMenu1, &cdsUsuarioRel, &cdsRelatorio, &cdsAuxDePara, &cdsComissao, &cdsVeiculoSintegraPe,
      &cds1CreditoICMS, &cds6CreditoICMS, &cds1NotasICMS, &cdsAuxMenu, &cdsFuncaoUsuario, &cdsFuncao,
      &cdsGrupoFuncao, &cdsUsuarioFuncao, &cdsUsuario1, &cdsGrupo1;
  data::ClientDataSet cdsCredline;  // in memory

  void SetaConexao();
  TdmGeral1Server &Servidor() const;

  QString GravaFuncaoUsuario(const QString &pLista, int pUsuario);
  void FechaSds(const QString &pNomeSds);
  // A financing status of the bank's proposal in Portuguese; other texts come back unchanged.
  static QString BuscaSituacaoItauTraduzida(const QString &pStatus);
};

namespace udmGeral1 {
inline TdmGeral1 *dmGeral1 = nullptr;
}  // namespace udmGeral1
