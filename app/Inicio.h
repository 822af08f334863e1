#pragma once
// What the program block does before it creates the main form: the application's name and icon
// and the installation values read from the command line and the settings. The driver and the
// benchmark call it too, so they start the program the way it really starts.
class QApplication;

namespace Inicio {

// Setting that holds the secret of the stored-password cipher (see Configuracao::ValorInstalacao).
inline constexpr const char *kChaveCifra = "CHAVE_CRIPTOGRAFIA";

// Names the application, reads "--dir-executavel", loads the icon "Icon_1" and hands the
// installation's cipher secret to the utility library (the built-in default unless the
// installation sets its own).
void PreparaAplicacao(QApplication &App);

// SIGTERM and SIGINT end the message loop, so the modules close their connection on the way out.
// Called once the database library is loaded: it puts its own handlers on these signals, which
// leave the program running.
void EncerraComSinais(QApplication &App);

}  // namespace Inicio
