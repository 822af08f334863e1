#pragma once
// TdmIntegracaoContabilServer / TdmIntegracaoContabil: the accounting bridge, the only road to
// the accounting library DAViruredoriZivozeza01 (siblings::CurrentDAViruredoriZivozeza01). Both
// operations hand the library the current context first and pass the calling thread's session;
// the bridge keeps no state. The client module forwards to a server module it does not own, which
// must outlive it.

#include <QString>

#include "platform/data/Connection.h"
#include "platform/remote/Callback.h"

class TdmIntegracaoContabilServer {
 public:
  // Posts the entries of one movement on Conexao (the integration's). DataMovimento is read in
  // the default date-time format, "0" being the date-time zero; a text that is neither raises
  // runtime::EConvertError. True when the library posted.
  bool LancaContabilidade(const QString &Tipo, data::Connection &Conexao, int Empresa, int Revenda, int Operacao,
                          int OperacaoMovimento, int Usuario, TDBXCallback *cbPfMensagem, const QString &Nulo,
                          const QString &DataMovimento, int Reservado, const QString &Duplicata, int RefCruzada,
                          const QString &Titulo);
  // The cross reference the movement will be posted under, -1 for none; the library works on the
  // connection module's shared connection and gives the reference's dealership back in
  // RevendaRefCruzada.
  int BuscaRefCruzada(int Empresa, int Revenda, int Caixa, int Banco, int Origem, const QString &TipoTitulo,
                      const QString &Movimento, const QString &Codigo, int &RevendaRefCruzada, QString &Texto,
                      TDBXCallback *cbPfMensagem, bool Flag, const QString &PagarReceber);
};

class TdmIntegracaoContabil {
 public:
  explicit TdmIntegracaoContabil(TdmIntegracaoContabilServer &Servidor) : servidor_(Servidor) {}
  int BuscaRefCruzada(int Empresa, int Revenda, int Caixa, int Banco, int Origem, const QString &TipoTitulo,
                      const QString &Movimento, const QString &Codigo, int &RevendaRefCruzada, QString &Texto,
                      TDBXCallback *cbPfMensagem, bool Flag, const QString &PagarReceber);

 private:
  TdmIntegracaoContabilServer &servidor_;
};
