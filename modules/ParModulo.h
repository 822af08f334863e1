#pragma once
// What the generated module pairs (cmake/gera_modulo.py) call while they set their datasets up: a
// provider over a server dataset, the key marks of a dataset's fields after open, and the binding
// of a client dataset to the server's provider of the same suffix ("cds<X>" and "sds<X>" to
// "dsp<X>").

#include <QString>
#include <functional>
#include <vector>

#include "core/conexao/ModuloDados.h"

namespace ParModulo {

enum : unsigned {
  kComando = 1,  // the provider takes the client's own statement
  kChave = 2,    // updates find the row by the key fields only
};

// The provider "dsp<X>" over the server's SQL dataset "sds<X>".
void CriaProvedor(TModuloServidor &Modulo, TSQLDataSet &Dados, unsigned Opcoes);

using TNomes = std::vector<const char *>;
// Every field written (the shared after-open routine), then Chaves as the key (only those present
// when SeHouver; else a missing one raises) and NaoGravados as never written (when present).
void MarcaCampos(data::ClientDataSet &Campos, const TNomes &Chaves, bool SeHouver, const TNomes &NaoGravados = {});
// The after-open routine that marks so.
std::function<void(data::ClientDataSet &)> Marcacao(TNomes Chaves, bool SeHouver, TNomes NaoGravados = {});

// The parameters a client dataset sends are those of its server statement.
void CopiaParametros(data::ClientDataSet &Cliente, const TSQLDataSet &Servidor);
// A client dataset that found its provider: the parameters of the server's "sds<X>" (when it has
// one) and, with Eventos, the four default hooks.
void LigaCliente(data::ClientDataSet &Cliente, const TModuloServidor &Servidor, bool Eventos = true);
// Parameters the client dataset sends whatever the server's statement holds (those it has stay).
void DeclaraParametros(data::ClientDataSet &Cliente, const TNomes &Nomes);
// A server module's own client dataset "cds<X>" onto its provider "dsp<X>", with the parameters of
// "sds<X>" and the default hooks (only the reconcile-error one when SoReconcilia).
void LigaProprio(TModuloServidor &Modulo, data::ClientDataSet &Proprio, bool SoReconcilia);

}  // namespace ParModulo
