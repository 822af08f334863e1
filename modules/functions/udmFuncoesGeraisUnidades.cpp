// What the general functions pair hands its subject units besides their context: the services
// they call back into the live modules. The operations that call the units are generated from
// udmFuncoesGerais.par (each names its unit function there); these are not calls but the parts
// of this module and of the general module the units are given, so they are written here.

#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/tax/reform/InsereMovimentoImpostos.h"
#include "platform/runtime/Exceptions.h"

qint64 TdmFuncoesGerais::NumeracaoGeral(data::Connection &Conexao, int Empresa, int Revenda, const QString &Tabela,
                                        const QString &Campo, int Incremento) {
  if (udmGeral::dmGeral)
    return udmGeral::dmGeral->BuscaProximoNumeroTran(Conexao, Empresa, Revenda, Tabela, Campo, Incremento);
  if (udmGeral::dmGeralServer)
    return udmGeral::dmGeralServer->BuscaProximoNumeroTran(Conexao, Empresa, Revenda, Tabela, Campo, Incremento);
  throw runtime::Exception(QStringLiteral("Módulo geral não criado."));
}

qint64 TdmFuncoesGerais::NumeracaoCliente(int Empresa, int Revenda, const QString &Tabela, const QString &Campo,
                                          int Incremento) {
  if (!udmGeral::dmGeral) throw runtime::Exception(QStringLiteral("Módulo geral não criado."));
  return udmGeral::dmGeral->BuscaProximoNumero(Empresa, Revenda, Tabela, Campo, Incremento);
}

ImpostosReforma::TServicos TdmFuncoesGerais::ServicosReforma() {
  ImpostosReforma::TServicos s;
  s.ConsideraReforma = [this] { return ConsiderarReformaTributaria2025(); };
  s.SQLItens = &TdmFuncoesGerais::RetornaSQLItensDaNF;
  s.CalculaItem = [this](auto &&...Argumentos) {
    return ChamaAPICalculoMovimentoImpostos(std::forward<decltype(Argumentos)>(Argumentos)...);
  };
  s.EntraComValoresRTC = &TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda;
  s.ProximoNumero = NumeracaoGeral;
  return s;
}
