/*
 * Answers posting's service calls by forwarding them to two global modules, which are looked up
 * through their pointers on each call, so nothing here keeps state or owns a module. A null
 * pointer becomes a data::DataError instead of a null dereference. Exceptions from the modules
 * pass through to the caller, except while GravaLog writes, where they become false and a text.
 */
#include "modules/functions/ServicosPostagemModulos.h"

#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"

namespace {

TdmGeralServer &ModuloGeral() {
  if (!udmGeral::dmGeralServer)
    throw data::DataError(QStringLiteral("Módulo servidor geral não criado"));
  return *udmGeral::dmGeralServer;
}

TdmFuncoesGerais &ModuloFuncoes() {
  if (!udmFuncoesGerais::dmFuncoesGerais)
    throw data::DataError(QStringLiteral("Módulo de funções gerais não criado"));
  return *udmFuncoesGerais::dmFuncoesGerais;
}

}  // namespace

qint64 TServicosPostagemModulos::ProximoNumero(data::Connection &Conexao, int Empresa, int Revenda,
                                               const QString &Tabela, const QString &Campo,
                                               int Incremento) {
  return ModuloGeral().BuscaProximoNumeroTran(Conexao, Empresa, Revenda, Tabela, Campo, Incremento);
}

TDateTime TServicosPostagemModulos::DataBanco() {
  return runtime::StrToDateTime(ModuloGeral().DataBD());
}

bool TServicosPostagemModulos::GravaLog(int Empresa, int Revenda, int Usuario, int Processo,
                                        int Operacao, int Severidade, const QString &Texto,
                                        QString &Falha) {
  TdmGeralServer &geral =
      ModuloGeral();  // no module is the caller's fault, not the log's: it raises
  try {
    geral.GravaSisLogAsync(Empresa, Revenda, Usuario, Processo, Operacao, Severidade, Texto);
  } catch (const std::exception &ex) {
    // Falha is written only on this path, so it means something only after false; true says no
    // more than that the call did not throw.
    Falha = data::ErrorText(ex);
    return false;
  }
  return true;
}

double TServicosPostagemModulos::CustoFidelidade(int Empresa, int Revenda, int Item,
                                                 double PercLote, bool Geral) {
  return ModuloGeral().CalculaCustoFidelidade(Empresa, Revenda, Item, PercLote, Geral);
}

bool TServicosPostagemModulos::ContatoSMS(int Empresa, int Revenda, int Cliente,
                                          const QString &TipoSMS, const QString &Texto) {
  TdmFuncoesGerais &fg = ModuloFuncoes();
  int pais = 0, ddd = 0, celular = 0;
  // The order matters: SMSCliente fills the three numbers, so ddd and celular can be tested only
  // after it, and the client is not looked up when SMS is off or the type is not configured. False
  // therefore covers both "no contact applies" and a failure of GeraContatoSMS.
  if (!(fg.UsaSMS(Empresa, Revenda) && fg.SMSConfigurado(Empresa, Revenda, TipoSMS, QString()) &&
        fg.SMSCliente(Cliente, pais, ddd, celular) && ddd > 0 && celular > 0))
    return false;
  return fg.GeraContatoSMS(Cliente, pais, ddd, celular, TipoSMS, Texto, false, QString(), 0, 0, 0,
                           0, 0, 0, QString(), QString());
}
