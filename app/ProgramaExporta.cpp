#include "app/ProgramaExporta.h"

#include <QApplication>
#include <QFontDatabase>
#include <thread>

#include "app/Inicio.h"
#include "app/PartidaExporta.h"
#include "app/frmExporta.h"
#include "platform/dialogs/ExceptionHandler.h"

namespace {

// The first text the form measures makes Qt read the font configuration and list every installed
// face (some 80 files): work of its own that needs neither the database nor the form, so it is
// done while the main thread connects. The font database is Qt's to guard: a lookup on the main
// thread meanwhile waits for this one instead of doing it again.
class TFontesAoFundo {
 public:
  TFontesAoFundo() : fio_([] { QFontDatabase::families(); }) {}
  ~TFontesAoFundo() { Espera(); }
  void Espera() {
    if (fio_.joinable()) fio_.join();
  }

 private:
  std::thread fio_;
};

}  // namespace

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
  TFontesAoFundo fontes;
  Inicio::PreparaAplicacao(App);
  etapa("aplicacao");
  Inicio::EncerraComSinais(App);
  auto &partida = Programa.Partida;
  auto &form = Programa.Form;
  // A failure the start-up did not expect is shown and ends the program.
  // The form's widgets need neither the connection nor the modules: they are made while the
  // engine attaches, and the start-up goes on over them. Nothing is shown before it has ended.
  if (!dialogs::Guarded([&] {
        partida = std::make_unique<TPartidaExporta>(&App, TPartidaExporta::TConexao::Adiada);
        fontes.Espera();
        form = std::make_unique<TfrmExporta>(partida->Servicos());
        etapa("formulario");
        partida->Conecta();
        etapa("partida");
      }))
    return 1;
  partida->CriaModuloUsuarios(&App);
  if (partida->Terminar()) return 1;
  Inicio::LiberaSinais();
  // Asked to end while starting: the loop is not entered.
  if (Inicio::TerminoPedido()) return 0;
  return std::nullopt;
}
