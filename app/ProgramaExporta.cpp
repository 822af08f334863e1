#include "app/ProgramaExporta.h"

#include <QApplication>

#include "app/Inicio.h"
#include "app/PartidaExporta.h"
#include "app/frmExporta.h"
#include "platform/dialogs/ExceptionHandler.h"

TProgramaExporta::TProgramaExporta() = default;
TProgramaExporta::~TProgramaExporta() {
  Form.reset();
  Partida.reset();
}

std::optional<int> IniciaPrograma(QApplication &App, TProgramaExporta &Programa,
                                  const std::function<void(const char *)> &Etapa) {
  const auto etapa = [&](const char *Nome) {
    if (Etapa) Etapa(Nome);
  };
  Inicio::PreparaAplicacao(App);
  etapa("aplicacao");
  Inicio::EncerraComSinais(App);
  auto &partida = Programa.Partida;
  auto &form = Programa.Form;
  // A failure the start-up did not expect is shown and ends the program.
  if (!dialogs::Guarded([&] {
        partida = std::make_unique<TPartidaExporta>(&App);
        etapa("partida");
        form = std::make_unique<TfrmExporta>(partida->Servicos());
      }))
    return 1;
  partida->CriaModuloUsuarios(&App);
  etapa("formulario");
  if (partida->Terminar()) return 1;
  Inicio::LiberaSinais();
  // Asked to end while starting: the loop is not entered.
  if (Inicio::TerminoPedido()) return 0;
  return std::nullopt;
}
