#pragma once
// The program's start, from the application object to the main form ready to be shown: main runs
// it, and so does the benchmark of the main form, so both wait for the same steps in the same order.

#include <functional>
#include <memory>
#include <optional>

class QApplication;
class TPartidaExporta;
class TfrmExporta;

struct TProgramaExporta {
  TProgramaExporta();
  ~TProgramaExporta();
  TProgramaExporta(const TProgramaExporta &) = delete;
  TProgramaExporta &operator=(const TProgramaExporta &) = delete;

  // The framework outlives the form it serves: the form goes first.
  std::unique_ptr<TPartidaExporta> Partida;
  std::unique_ptr<TfrmExporta> Form;
};

// Prepares the application and its termination signals, brings up the framework (the modules,
// then the main form handed its services while the engine attaches, then the connection), creates
// the users module, then gives the signals back. The exit code when the program must end without
// showing the form (a failure already shown, the start-up's own end, an end asked for meanwhile);
// nothing when the form is ready. Etapa, when given, hears the name of each step as it ends:
// "aplicacao" (the application prepared), "formulario" (the modules and the form made) and
// "partida" (connected).
std::optional<int> IniciaPrograma(QApplication &App, TProgramaExporta &Programa,
                                  const std::function<void(const char *)> &Etapa = {});
