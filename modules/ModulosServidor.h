#pragma once
// The composition root of the server modules that other modules reach through references nothing
// else assigns. Start-up (and each test fixture) calls Cria once the shared connection exists and
// Libera before it goes; the references are set here only. A test may install a double.

#include <memory>

class TdmPecaServer;
class TdmEscPecasServer;
class TdmOficinaServer;
class IIntegracaoFinanceira;

namespace data {
class Connection;
}

namespace ModulosServidor {

// Creates one instance of each module on Conexao, replacing any earlier ones (doubles included).
void Cria(data::Connection &Conexao);
void Libera();
// Puts Modulo (a double, say) in the module's place until Libera or the next Cria.
void InstalaPeca(std::unique_ptr<TdmPecaServer> Modulo);
void InstalaOficina(std::unique_ptr<TdmOficinaServer> Modulo);
void InstalaIntegracaoFinanceira(std::unique_ptr<IIntegracaoFinanceira> Modulo);

// The live instances; each raises runtime::Exception before Cria.
TdmPecaServer &Peca();
TdmEscPecasServer &EscPecas();  // the parts-counter module
TdmOficinaServer &Oficina();    // the workshop module
// The financial integration module; the real one is built on its first call.
IIntegracaoFinanceira &IntegracaoFinanceira();

// Gives the general modules the parts' free stock (udmGeralBD::Disponivel, through
// TdmGeralPecas::MovimentaItem) and cost price (udmGeralBD::CalculaPrecoCusto, through
// TdmGeralRegrasPecasServer::CalculaPrecoCusto), each call on the connection module and
// application context live when it runs. Called once at start-up; needs no Cria.
void InstalaEstoqueNoGeral();

}  // namespace ModulosServidor
