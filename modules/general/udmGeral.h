#pragma once
// TdmGeral / TdmGeralServer: the general data module pair. The client module (one per process,
// udmGeral::dmGeral) creates its server module in process through the module-pair framework and
// opens the shared connection at start-up (ConexaoOK). The connection module and the application
// context must be alive while either is used.

#include <QString>

#include "core/conexao/ModuloDados.h"

class TdmGeralServer : public TModuloServidor {
 public:
  explicit TdmGeralServer(QObject *Owner = nullptr);
  ~TdmGeralServer() override;

  TSQLDataSet &sdsAux;       // free statement sent by the client
  data::Provider &dspAux;
  TSQLDataSet &sdsDBVersao;  // GER_DBVERSAO
  data::Provider &dspDBVersao;

  // Initialises the sibling libraries VODidad01 and DOVodir01; false when either refuses, with
  // their version texts in pVersaoDll.
  bool CriadmServer(QString &pVersaoDll);
  void DSServerModuleDestroy();  // finalises both libraries; never raises

 private:
  double iPvIDSessao = 0;  // session handed to the sibling libraries (none in the desktop tool)
  bool inicializado_ = false;
};

class TdmGeral : public TModuloCliente {
 public:
  explicit TdmGeral(QObject *Owner = nullptr);
  ~TdmGeral() override;

  data::ClientDataSet &cdsAux;
  data::ClientDataSet &cdsDBVersao;

  bool bPbNaoMostraTela = false;  // ConexaoOK shows no message
  int iPvUsuarioAnt = -1;

  // Creates and binds the server module on the shared connection of the connection module.
  void SetaConexao();
  TdmGeralServer &Servidor() const;

  // Opens the shared connection at start-up: driver by database kind, the version dataset, the
  // message callbacks, the SQL Server language and version, the Oracle instance version. Retries
  // once with the fallback drivers; false (with "[Erro 2004] ...") when that fails too.
  bool ConexaoOK();

  // The company and dealership condition of the utility unit, unchanged.
  QString SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                            const QString &PCampoRevenda, int Opcao);

 private:
  void AbreConexao();
};

namespace udmGeral {
// The live general data module, set by its constructor and cleared by its destructor.
inline TdmGeral *dmGeral = nullptr;
inline TdmGeralServer *dmGeralServer = nullptr;
}  // namespace udmGeral
