/*
 * Builds the context a unit works with and runs statements on datasets bound to it. Building a
 * context tolerates null pointers; the checked accessors raise only when a unit first needs the
 * missing piece. Liga carries connection and hook into a dataset, after which Prepara, and Abre or
 * Executa through it, set the text, then bind, then run.
 */
#include "core/conexao/ContextoUnidade.h"

#include <QScopeGuard>
#include <algorithm>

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
  // With no adaptation, a hook the dataset already has stays in place.
  if (Adapta) DataSet.BeforeOpen = Adapta;
}

TContextoUnidade TContextoUnidade::ComoEscrito() const {
  TContextoUnidade c = *this;
  c.Conexao = &Modulo().SQLConnection;
  c.Adapta = nullptr;
  return c;
}

TContextoUnidade ContextoDoModulo(TModuloServidor &Modulo, remote::Callback *Callback) {
  TContextoUnidade c;
  c.Conexao = Modulo.Conexao();
  c.ModuloConexao = udmConexao::dmConexao;
  c.Aplicacao = UAplicacao::Aplicacao;
  c.Callback = Callback;
  // Holds the module by reference, and Liga copies this hook into datasets, so the module must
  // outlive them and every copy of the context.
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

namespace UConsultaUnidade {

void Prepara(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros) {
  ds.Close();
  ds.SetCommandText(Comando);
  UConsultaValor::AtribuiParametros(ds, Parametros);
}

data::ClientDataSet &Abre(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros) {
  Prepara(ds, Comando, Parametros);
  ds.Open();
  return ds.Dados();
}

void Executa(TSQLDataSet &ds, const QString &Comando, UConsultaValor::TListaParam Parametros) {
  // Set up before Prepara, so a parameter that fails to bind also leaves ds closed.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  Prepara(ds, Comando, Parametros);
  ds.ExecSQL();
}

// Recognised by message text alone, in lower case; any other wording counts as a different
// failure.
bool ViolacaoDeChave(const std::exception &e) {
  const QString t = QString::fromUtf8(e.what()).toLower();
  return t.contains(QStringLiteral("violation of primary")) || t.contains(QStringLiteral("unique key")) ||
         t.contains(QStringLiteral("unique constraint"));
}

int InsereNumerado(const std::function<int()> &Proximo, const std::function<void(int)> &Insere) {
  int tentado = 0;
  for (int tentativa = 1;; ++tentativa) {
    // If Proximo answers 8 and 8 is refused, a second answer of 8 still gives max(8, 9) = 9.
    const int n = std::max(Proximo(), tentado + 1);
    try {
      Insere(n);
      return n;
    } catch (const std::exception &e) {
      // The fifth refusal, or any failure other than a key violation, reaches the caller
      // unchanged.
      if (tentativa >= 5 || !ViolacaoDeChave(e)) throw;
      tentado = n;
    }
  }
}

}  // namespace UConsultaUnidade
