#pragma once
// What the program block does before it creates the main form: the application's name and icon
// and the installation values read from the command line and the settings. The driver and the
// benchmark call it too, so they start the program the way it really starts.
class QApplication;

namespace Inicio {

// Setting that holds the secret of the stored-password cipher (see Configuracao::ValorInstalacao).
inline constexpr const char *kChaveCifra = "CHAVE_CRIPTOGRAFIA";

// Setting that names the folder of certificates kept without a password, where the XML signer
// looks a dealership's certificate up by serial number when no PFX file with its password is
// stored (default: "certificados" beside the executable).
inline constexpr const char *kPastaCertificados = "PASTA_CERTIFICADOS";

// Names the application, reads "--dir-executavel", loads the icon "Icon_1", hands the
// installation's cipher secret to the utility library (the built-in default unless the
// installation sets its own), installs the fiscal library's XML signer for the modules, the
// fiscal rules of the general sibling library and the parts' free stock of the general modules,
// and registers the SOAP contracts of the outside services.
void PreparaAplicacao(QApplication &App);

// SIGTERM and SIGINT stop the main form's running query and end the message loop, so the modules
// close their connection on the way out.
// The database library installs handlers of its own on these signals when it first connects; they
// close every connection from a thread of the library while the program goes on using them. So:
//  - ReservaSinais, first thing in main, before any thread exists: blocks both signals; every
//    thread started later (Qt's, the library's) inherits the block and never runs a handler;
//  - EncerraComSinais, once the application object exists: a request is read on the message
//    loop (also inside a window of the start-up) and ends it; TerminoPedido() stays true;
//  - LiberaSinais, once the start-up has connected: our own handler takes the place of the
//    library's and the main thread takes the signals again, so programs started from here get
//    them unblocked. A request that came meanwhile is handled then.
// ReservaSinais also ignores SIGXFSZ: a file written past the system's file-size limit fails with a
// message that says so instead of ending the program without a word.
void ReservaSinais();
// The main form's heap, first thing in main before any thread exists: the start fills some MiB of
// it in small pieces on several threads (widgets and fonts, the modules, the engine's start, the
// query's load and the export), taken ahead in huge pages (os::HeapOfHugePages).
void PreparaMemoria();
void EncerraComSinais(QApplication &App);
void LiberaSinais();
bool TerminoPedido();

}  // namespace Inicio
