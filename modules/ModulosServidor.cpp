/*
 * Holds the server's shared modules in namespace-level owners and hands them out by reference.
 * Cria fills the owners, the Instala functions swap single ones, Libera empties them, and the
 * accessors go through one check that raises when an owner is empty. The order of creation and
 * release matters, because the parts module is handed a bare pointer to the posting services.
 * InstalaEstoqueNoGeral stands apart: it fills two function hooks and touches none of the owners.
 */
#include "modules/ModulosServidor.h"

#include "core/conexao/ContextoUnidade.h"
#include "modules/IntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/functions/ServicosPostagemModulos.h"
#include "modules/general/udmGeralBD.h"
#include "modules/stock/parts/MovimentoPecas.h"
#include "modules/stock/parts/RegrasPecas.h"
#include "modules/stock/parts/udmEscPecasServer.h"
#include "modules/stock/parts/udmOficinaServer.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/runtime/Exceptions.h"

namespace {

// The real integration: its module holds many datasets and binds itself to the connection module,
// so it is made when an invoice is first integrated, not by every start-up.
class TIntegracaoFinanceiraModulo : public IIntegracaoFinanceira {
 public:
  bool IntegraFinanceiro(data::Connection &Conexao, int Empresa, int Revenda, int FatOperacao,
                         const QString &BancoDados, const QString &NotaFatura, const QString &TipoIntegracao,
                         const QString &DataProcessamento, TDBXCallback *cbPfMensagem, int pUsuario,
                         const QString &Tipo, const QString &TestaCaixaAberto, int AOperacaoAnterior) override {
    // The first call builds the module and later calls reuse it, so whatever state it holds lives
    // on between invoices until this wrapper is replaced or released.
    if (!modulo_) modulo_ = std::make_unique<TdmIntegracaoFinanceiraServer>();
    return modulo_->IntegraFinanceiro(Conexao, Empresa, Revenda, FatOperacao, BancoDados, NotaFatura, TipoIntegracao,
                                      DataProcessamento, cbPfMensagem, pUsuario, Tipo, TestaCaixaAberto,
                                      AOperacaoAnterior);
  }

 private:
  std::unique_ptr<TdmIntegracaoFinanceiraServer> modulo_;
};

// Declared before the module it is handed to, so that it goes after it.
std::unique_ptr<IServicosPostagem> servicosPostagem;
std::unique_ptr<TdmPecaServer> peca;
std::unique_ptr<TdmEscPecasServer> escPecas;
std::unique_ptr<TdmOficinaServer> oficina;
std::unique_ptr<IIntegracaoFinanceira> integracaoFinanceira;

// Turns an owner into a reference, or raises. Nome completes the Portuguese sentence: "de oficina"
// gives "Módulo de oficina não criado."
template <class T>
T &Vivo(const std::unique_ptr<T> &Modulo, const char *Nome) {
  if (!Modulo) throw runtime::Exception(QStringLiteral("Módulo %1 não criado.").arg(QString::fromUtf8(Nome)));
  return *Modulo;
}

}  // namespace

namespace ModulosServidor {

void Cria(data::Connection &Conexao) {
  // The old parts module goes first: it was handed a pointer to the old services, which the next
  // line destroys.
  peca.reset();
  servicosPostagem = std::make_unique<TServicosPostagemModulos>();
  peca = std::make_unique<TdmPecaServer>(Conexao, ContextoAtual(), servicosPostagem.get());
  escPecas = std::make_unique<TdmEscPecasServer>(Conexao);
  oficina = std::make_unique<TdmOficinaServer>(Conexao, ContextoAtual());
  // This makes just the light wrapper; the module behind it waits for the first invoice.
  integracaoFinanceira = std::make_unique<TIntegracaoFinanceiraModulo>();
}

void Libera() {
  peca.reset();
  escPecas.reset();
  oficina.reset();
  integracaoFinanceira.reset();
  // Released after the parts module for the same reason as in Cria: the module must not outlive
  // the services it was given.
  servicosPostagem.reset();
}

// Takes ownership and destroys the module that was there, so references obtained earlier from Peca
// dangle. An empty pointer makes the accessor raise.
void InstalaPeca(std::unique_ptr<TdmPecaServer> Modulo) { peca = std::move(Modulo); }
void InstalaOficina(std::unique_ptr<TdmOficinaServer> Modulo) { oficina = std::move(Modulo); }
void InstalaIntegracaoFinanceira(std::unique_ptr<IIntegracaoFinanceira> Modulo) {
  integracaoFinanceira = std::move(Modulo);
}

TdmPecaServer &Peca() { return Vivo(peca, "de peças"); }
TdmEscPecasServer &EscPecas() { return Vivo(escPecas, "de balcão de peças"); }
TdmOficinaServer &Oficina() { return Vivo(oficina, "de oficina"); }
IIntegracaoFinanceira &IntegracaoFinanceira() { return Vivo(integracaoFinanceira, "de integração financeira"); }

void InstalaEstoqueNoGeral() {
  // The hook captures nothing and builds its parts object for the length of one call, which is why
  // it can be installed before the other modules exist.
  udmGeralBD::Disponivel = [](int PEmpresa, int PRevenda, int Codigo_Interno, const QString &Opcao) {
    TdmGeralPecas pecas(ContextoAtual());
    return pecas.MovimentaItem(PEmpresa, PRevenda, Codigo_Interno, QStringLiteral("DISPONIVEL"), Opcao, 0);
  };
  udmGeralBD::CalculaPrecoCusto = [](int Empresa, int Revenda, int ItemEstoque, const QString &TipoTransacao,
                                     int pCliente) {
    TdmGeralRegrasPecasServer regras(ContextoAtual());
    return regras.CalculaPrecoCusto(Empresa, Revenda, ItemEstoque, TipoTransacao, pCliente);
  };
}

}  // namespace ModulosServidor
