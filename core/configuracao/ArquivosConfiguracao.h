#pragma once
// Reading the installation's small text files (veltra.ini, conexao.dat, senhabd.dat, memoria.txt)
// into the application context. Stateless: everything read lands in the TAplicacao given.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace UAplicacao {
class TAplicacao;
}

namespace Configuracao {

enum class TLeitura { Lido, Ausente, Ilegivel };

// These files hold a few lines each: anything longer, or anything that is not a regular file (a
// FIFO, /dev/zero), is unreadable rather than read without end.
inline constexpr qint64 kTamanhoMaximoArquivo = 1024 * 1024;

// The bytes of such a file.
TLeitura LeArquivo(const QString &Caminho, QByteArray &Bytes);

// Every line of a text file (Windows-1252, or UTF-8 when the bytes are valid UTF-8).
TLeitura LeLinhas(const QString &Caminho, QStringList &Linhas);
// Only the first line (empty for an empty file); reads no further than its end.
TLeitura LePrimeiraLinha(const QString &Caminho, QString &Linha);
// Replaces the file by one line (CR LF), Windows-1252 when the text fits it, else UTF-8. Written
// under a temporary name and renamed, so a failed write leaves the old file as it was.
bool GravaLinhaUnica(const QString &Caminho, const QString &Linha);

// conexao.dat's contents into the context: the resets before the reading, every line against every
// key, and the port's fallback afterwards. Any bytes are accepted.
void LeConexaoDat(UAplicacao::TAplicacao &A, const QByteArray &Conteudo);

// The memory ceiling of a "[MEMORIA]" value: an integer of at least 10, else 85.
int PctMemoria(const QString &Valor);

}  // namespace Configuracao
