#pragma once
// Process-wide settings that the data-entry, lookup and grid components copy when they are created
// or run, so every component of a form reaches the database the same way. One explicit object:
// the connection code writes it after connecting, tests set and reset it directly.

#include <QString>

class TdmConexaoServerClient;  // the server-method proxy of the remote mode (core layer)

namespace UVariaveis {

// Parameter types of the general data module's contact distribution.
enum class TTipoEncaminhamento { Operador, Vendedor, Ambos };
enum class TPrioridadeEncaminhamento { UltimoUsuario, VendedorCadastroCliente };

struct TVariaveis {
  QString Tecnologia;  // "DATASNAP" selects the remote mode; empty means the direct connection
  QString BancoDados;  // "ORACLE", "SQLSERVER", "INTERBASE": the dialect of the lookups
  TdmConexaoServerClient *ConexaoSC = nullptr;  // proxy of the remote mode; not owned
  int ChaveVerificada = 0;           // key of the key edit's last check
  bool ResultadoVerificado = false;  // outcome of that check, reused while the key is unchanged
  QString DirExportacao;             // export folder offered by the grid panel
};

// The one instance of the process; starts empty. Only the user-interface thread touches it.
TVariaveis &Variaveis();

}  // namespace UVariaveis
