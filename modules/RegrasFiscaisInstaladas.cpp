/*
 * Connects the general modules' tax rules to the tax units. Instala hands over two objects, and
 * the override class forwards its three calls to the unit that answers them. Its methods read the
 * current context on entry and keep nothing between calls.
 */
#include "modules/RegrasFiscaisInstaladas.h"

#include <memory>

#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/udmConexao.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/tax/CodigosFiscais.h"
#include "modules/tax/MediaMovelPonderada.h"
#include "modules/tax/RegrasFiscais.h"
#include "modules/tax/reform/MovimentoImpostos.h"

namespace RegrasFiscais {

namespace {

class TRegrasComCFO : public RegrasImpostos::TRegrasImpostos {
 public:
  int RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente,
                 const QString &Tributacao, const QString &TipoItem, const QString &UFForaMunicipio, const QString &NCM,
                 int PIndicadorPresenca, double EndClienteEmissaoNF) override {
    TdmGeralFiscalServer fiscal(ContextoAtual());
    // The general rules carry the taxation code as text while the tax unit wants a number: " 10 "
    // becomes 10, and empty or non-numeric text becomes 0.
    return fiscal.RetornaCFO(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao.trimmed().toInt(), TipoItem,
                             UFForaMunicipio, NCM, PIndicadorPresenca, EndClienteEmissaoNF);
  }
  QString BuscaMovimentoImpostos(const QString &PRequisicao, const QString &PArquivoLog) override {
    TMovimentoImpostosMetodos cliente(ContextoAtual());
    return cliente.BuscaMovimentoImpostos(PRequisicao, PArquivoLog);
  }
  void BuscaMediaImpostos(int pEmpresa, int pRevenda, int pItemestoque, TDateTime pDtaInicio, TDateTime pDtaFim,
                          const QString &pPastaLog) override {
    // The context is read once, so the connection passed on belongs to the same context as the
    // calculation.
    const TContextoUnidade ctx = ContextoAtual();
    MediaMovelPonderada::BuscaMediaImpostos(ctx, ctx.Modulo().SQLConnection, pEmpresa, pRevenda, pItemestoque,
                                            pDtaInicio, pDtaFim, pPastaLog);
  }
};

}  // namespace

void Instala() {
  // Both registries take ownership of the object they are given.
  siblings::SetVODidad01(std::make_unique<TVODidad01Fiscal>());
  RegrasImpostos::Instala(std::make_unique<TRegrasComCFO>());
}

}  // namespace RegrasFiscais
