#pragma once
// Where the program is installed and what the installation may change without a rebuild: the
// executable's folder (beside which veltra.ini lives) and installation values such as built-in
// credentials, each with the default the program always had.
#include <QString>
#include <QStringList>

namespace Configuracao {

// The executable's folder: the folder given by DefineDiretorioExecutavel (the command line), else
// the environment's QELVADI_DIR_EXECUTAVEL, else the folder of /proc/self/exe.
QString DiretorioExecutavel();
// Overrides the executable's folder for this process (empty text: back to the environment and
// /proc/self/exe).
void DefineDiretorioExecutavel(const QString &Pasta);
// The program's command line: "--dir-executavel=PASTA" (or "--dir-executavel PASTA") calls
// DefineDiretorioExecutavel; every other argument is left to its reader.
void LeArgumentosInstalacao(const QStringList &Argumentos);

// An installation value: the environment's QELVADI_<Chave> when set, else Chave of the section
// [Instalacao] of qelvadi.conf in the executable's folder, else Padrao. Values are never logged.
QString ValorInstalacao(const QString &Chave, const QString &Padrao);

}  // namespace Configuracao
