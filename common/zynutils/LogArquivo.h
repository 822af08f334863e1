#pragma once
// Text logs of the utility unit: the short start-up log that grows by whole lines, the processing
// log that rotates at about 500,000 bytes to "Log" + time stamp + ".txt" in its folder, and the
// clean-up of surplus files. Both writers append; a rotated file keeps every line written to it.

#include <QString>

namespace ZynUtils {

// Appends "[date] [time] : Mensagem" (locale short date and long time) to Arquivo and returns
// "NULL". A file that cannot be written raises runtime::Exception.
QString GravaLog(const QString &Arquivo, const QString &Mensagem);

// Appends "yyyy/mm/dd - HH:nn:ss:zzz : " + Texto1 + Texto2 to Arquivo, then moves a file grown
// past the threshold aside. Never raises: logging must not fail the operation that logs.
void GravaLogArquivo(const QString &Arquivo, const QString &Texto1, const QString &Texto2);

// Appends Linha to Arquivo as the logs write it (Windows-1252, CR LF, a last line without its end
// closed first); false when the file cannot be written. Takes no lock.
bool AcrescentaLinhaLog(const QString &Arquivo, const QString &Linha);

// Size from which GravaLogArquivo moves its file aside, counted in whole units of 128 bytes.
constexpr qint64 kLogLimiteBytes = 500000;

// When more than Maximo entries match Mascara (a path whose file part holds * and ?), deletes the
// oldest (by modification time, then name) until Maximo remain; a deletion that fails is counted
// as done.
void ExcluiArquivosExcedentes(const QString &Mascara, int Maximo);

}  // namespace ZynUtils
