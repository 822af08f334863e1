#include "core/conexao/ContextoUnidade.h"

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/Connection.h"

TAplicacao &TContextoUnidade::Contexto() const {
  if (!Aplicacao) throw data::DataError(QStringLiteral("Contexto da aplicação não criado"));
  return *Aplicacao;
}

TSQLConnection &TContextoUnidade::Banco() const {
  if (!Conexao) throw data::DataError(QStringLiteral("Conexão da unidade não informada"));
  return *Conexao;
}

TdmConexao &TContextoUnidade::Modulo() const {
  if (!ModuloConexao) throw data::DataError(QStringLiteral("Módulo de conexão não criado"));
  return *ModuloConexao;
}

void TContextoUnidade::Liga(TSQLDataSet &DataSet) const {
  DataSet.SQLConnection = &Banco();
  if (Adapta) DataSet.BeforeOpen = Adapta;
}

TContextoUnidade ContextoDoModulo(TModuloServidor &Modulo, remote::Callback *Callback) {
  TContextoUnidade c;
  c.Conexao = Modulo.Conexao();
  c.ModuloConexao = udmConexao::dmConexao;
  c.Aplicacao = UAplicacao::Aplicacao;
  c.Callback = Callback;
  c.Adapta = [&Modulo](TSQLDataSet &d) { Modulo.sdsPadraoBeforeOpen(d); };
  return c;
}

TContextoUnidade ContextoAtual() {
  TContextoUnidade c;
  c.ModuloConexao = udmConexao::dmConexao;
  c.Conexao = c.ModuloConexao ? &c.ModuloConexao->SQLConnection : nullptr;
  c.Aplicacao = UAplicacao::Aplicacao;
  return c;
}
