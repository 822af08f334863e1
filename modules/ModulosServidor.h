#pragma once
// The composition root of the server modules that other modules reach through references nothing
// else assigns. Start-up (and each test fixture) calls Cria once the shared connection exists and
// Libera before it goes; the references are set here only. A test may install a double.

#include <memory>

class TdmPecaServer;
class TdmEscPecasServer;

namespace data {
class Connection;
}

namespace ModulosServidor {

// Creates one instance of each module on Conexao, replacing any earlier ones.
void Cria(data::Connection &Conexao);
void Libera();
// Puts Modulo (a double, say) in the parts module's place until Libera or the next Cria.
void InstalaPeca(std::unique_ptr<TdmPecaServer> Modulo);

// The live instance; raises runtime::Exception before Cria.
TdmPecaServer &Peca();
// The parts-counter module; raises runtime::Exception before Cria.
TdmEscPecasServer &EscPecas();

}  // namespace ModulosServidor
