/*
 * Carries accounting postings and cross-reference lookups over to the sibling library object,
 * which does the actual work. Both server methods fetch the current library object, hand it the
 * application, a connection and the session id, and then make the real call with that same session
 * id. A posting runs on the connection its caller passes in, while a lookup uses the shared one of
 * dmConexao. The client-side class adds no logic and goes through its servidor_ member.
 */
#include "modules/finance/udmIntegracaoContabil.h"

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "platform/runtime/DateFormat.h"
#include "platform/siblings/DAViruredoriZivozeza01.h"

bool TdmIntegracaoContabilServer::LancaContabilidade(const QString &Tipo, data::Connection &Conexao, int Empresa,
                                                     int Revenda, int Operacao, int OperacaoMovimento, int Usuario,
                                                     TDBXCallback *cbPfMensagem, const QString &Nulo,
                                                     const QString &DataMovimento, int Reservado,
                                                     const QString &Duplicata, int RefCruzada,
                                                     const QString &Titulo) {
  siblings::DAViruredoriZivozeza01 &dll = siblings::CurrentDAViruredoriZivozeza01();
  // Must come before the posting, so that the library has this caller's application and connection
  // when it starts.
  dll.AtualizaTAplicacaoIntegracaoContabil01(Aplicacao, &Conexao, UIntegracaoFinanceira::IDSessaoAtual());
  // The text "0" stands for no date and becomes TDateTime(0) without being parsed; any other text
  // goes through StrToDateTime.
  const TDateTime data = DataMovimento == u"0" ? TDateTime(0) : runtime::StrToDateTime(DataMovimento);
  return dll.LancaContabilidade(Tipo, &Conexao, Empresa, Revenda, Operacao, OperacaoMovimento, Usuario, cbPfMensagem,
                                Nulo, data, Reservado, Duplicata, RefCruzada, Titulo,
                                UIntegracaoFinanceira::IDSessaoAtual());
}

int TdmIntegracaoContabilServer::BuscaRefCruzada(int Empresa, int Revenda, int Caixa, int Banco, int Origem,
                                                 const QString &TipoTitulo, const QString &Movimento,
                                                 const QString &Codigo, int &RevendaRefCruzada, QString &Texto,
                                                 TDBXCallback *cbPfMensagem, bool Flag,
                                                 const QString &PagarReceber) {
  siblings::DAViruredoriZivozeza01 &dll = siblings::CurrentDAViruredoriZivozeza01();
  const int sessao = UIntegracaoFinanceira::IDSessaoAtual();
  // The lookup call below takes no connection argument, so this is the only place where one is
  // handed over. The test keeps a null dmConexao from being dereferenced; the library then gets a
  // null connection.
  dll.AtualizaTAplicacaoIntegracaoContabil01(
      Aplicacao, udmConexao::dmConexao ? &udmConexao::dmConexao->SQLConnection : nullptr, sessao);
  return dll.BuscaRefCruzada(Empresa, Revenda, Caixa, Banco, Origem, TipoTitulo, Movimento, Codigo, RevendaRefCruzada,
                             Texto, cbPfMensagem, Flag, PagarReceber, sessao);
}

int TdmIntegracaoContabil::BuscaRefCruzada(int Empresa, int Revenda, int Caixa, int Banco, int Origem,
                                           const QString &TipoTitulo, const QString &Movimento,
                                           const QString &Codigo, int &RevendaRefCruzada, QString &Texto,
                                           TDBXCallback *cbPfMensagem, bool Flag, const QString &PagarReceber) {
  return servidor_.BuscaRefCruzada(Empresa, Revenda, Caixa, Banco, Origem, TipoTitulo, Movimento, Codigo,
                                   RevendaRefCruzada, Texto, cbPfMensagem, Flag, PagarReceber);
}
