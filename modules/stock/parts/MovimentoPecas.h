#pragma once
// The stock operations of the general module pair that the parts library answers: moving or
// reading one quantity of a part, its replacement cost and the closing of its movement. Each
// server operation hands the library the application context, the connection module's
// connection and the calling thread's server session first, every time. The connection module
// and the application context must outlive both modules.

#include <QString>

#include "core/conexao/ContextoUnidade.h"
#include "platform/runtime/DateTime.h"

namespace data {
class Connection;
}

// The library gets the context's application context and its connection module's connection.
class TdmGeralPecasServer {
 public:
  explicit TdmGeralPecasServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // The library's value unchanged: with Quantidade 0 and PCampo "DISPONIVEL" the part's free
  // stock; -1 is a refusal whose text goes to the connection module's last error.
  double MovimentaItem(data::Connection &PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                       const QString &PCampo, const QString &Opcao, double Quantidade, bool UsaTransacao);
  double CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno);
  // pDataInicialMovimento is read with the process's format settings (a text it cannot read
  // raises before the library is called). False: the library's reason is left for
  // TdmConexao::GetMensagemErro.
  bool LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString &pDataInicialMovimento,
                             bool pEncerramento);

 private:
  TContextoUnidade ctx_;
};

// Client twins: one server module per client, none takes a message callback.
class TdmGeralPecas {
 public:
  explicit TdmGeralPecas(const TContextoUnidade &Ctx) : servidor_(Ctx), ctx_(Ctx) {}

  // UsaTransacao true.
  double MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString &PCampo, const QString &Opcao,
                       double Quantidade);
  // On the connection module's connection.
  double MovimentaItem(int PEmpresa, int PRevenda, int Codigo_Interno, const QString &PCampo, const QString &Opcao,
                       double Quantidade, bool UsaTransacao);
  double MovimentaItem(data::Connection &PConexao, int PEmpresa, int PRevenda, int Codigo_Interno,
                       const QString &PCampo, const QString &Opcao, double Quantidade, bool UsaTransacao);
  double CalculaCustoReposicao(int PEmpresa, int PRevenda, int Codigo_Interno);
  // The date goes to the server as text in the process's format settings: the date alone at
  // midnight, else with its time to the second.
  bool LancaEncerramentoItem(int PEmpresa, int PRevenda, int Codigo_Interno, TDateTime pDataInicialMovimento,
                             bool pEncerramento);

  TdmGeralPecasServer &Servidor() { return servidor_; }

 private:
  TdmGeralPecasServer servidor_;
  TContextoUnidade ctx_;
};
