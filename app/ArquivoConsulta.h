#pragma once
// ArquivoConsulta: the query file of the main form. Reads its lines, refuses the words that write,
// takes the header values ("[ALIAS_EMP_REV]", "[USA_DATA]", "[ALIAS_DATA]") and fills the
// placeholders of its SQL. No widgets and no connection: the form and the tests call it alike.

#include <QString>
#include <QStringList>

namespace ArquivoConsulta {

// Header values. Keys a file lacks keep what the caller held (the earlier file's values).
struct TCabecalho {
  QString AliasEmpRev;  // alias qualifying EMPRESA and REVENDA, at most 20 characters, not trimmed
  QString UsaData;      // "S" asks for a date range; any other value does not
  QString AliasData;    // text shown after the date group's caption, at most 30 characters
  int LinhaComando = 0; // index of the first SQL line; kept when the file is all header
};

// A query file is a few kilobytes; this much is already far more than any.
inline constexpr qint64 kTamanhoMaximo = 1024 * 1024;

// Lines of the file, read as UTF-8 (a leading byte-order mark dropped; CR LF, LF or CR end a line),
// or as UTF-16 when it starts with that encoding's byte-order mark.
// False when the name is not a regular file of at most kTamanhoMaximo bytes that can be read, or
// holds a NUL (no text file does: a picture or a spreadsheet chosen by mistake): a FIFO or a
// device would hang the form, a huge file the database. Motivo, when given, then says which.
bool LeArquivo(const QString &NomeArquivo, QStringList &Linhas, QString *Motivo = nullptr);
QStringList SeparaLinhas(const QByteArray &Conteudo);

// True when any line, header included, holds UPDATE, DELETE or INSERT once in upper case. A plain
// substring test: DT_UPDATE or "deleted" in a comment refuse the file as well.
bool ComandoRecusado(const QStringList &Linhas);

// The refusal of a file whose SQL is not one query (a misspelt SELECT, a second statement): it
// writes nothing, so it is not told it would.
inline const QString kMensagemNaoConsulta =
    QStringLiteral("Comando inválido! (O arquivo deve possuir uma única consulta, iniciada por SELECT ou WITH)");

// The words alone let other statements through: true when the SQL (from the first line that is
// no header line; LinhaComando when all are) is one query and nothing else (see
// data::SingleQuery: no NUL, at most a final ";"), or is empty, which the form refuses with a
// reason of its own. Read as the engine of BancoDados reads it, as the statement bounds read it.
bool UmaSoConsulta(const QStringList &Linhas, int LinhaComando, const QString &BancoDados = QStringLiteral("INTERBASE"));

// Reads the header lines (those from the top that begin with "[") into Cabecalho.
void LeCabecalho(const QStringList &Linhas, TCabecalho &Cabecalho);

// The SQL: the lines from LinhaComando to the end, each followed by CR LF.
QString ComandoSQL(const QStringList &Linhas, int LinhaComando);

// The text that stands for a date in the query. Firebird reads 'dd/mm/yyyy' month first, so there
// the day goes as dd.mm.yyyy, which it reads day first; other kinds take the short date format.
QString TextoData(double Data, const QString &BancoDados);

// The refusal of a text typed as a date that is none (31/02/2026, 12/03/): the date editor's own
// words, the field and the text as typed.
QString MensagemDataInvalida(const QString &Campo, const QString &Texto);

// Replaces, in this order and without regard to case, "#EMPRESA/REVENDA" by the condition (in
// parentheses, so that a condition written after it applies to every dealership) and
// "#DATA_INI" / "#DATA_FIM" by the dates (0 is the zero date, as an empty picker gives).
QString PreencheMarcadores(QString SQL, const QString &CondicaoEmpresaRevenda, double DataIni, double DataFim,
                           const QString &BancoDados);

// The length of the text PreencheMarcadores gives for the same values, counted without building
// it: a file of a megabyte of "#EMPRESA/REVENDA", each filled with the condition of every
// dealership chosen, is tens of millions of characters per dealership.
qint64 TamanhoPreenchido(const QString &SQL, const QString &CondicaoEmpresaRevenda, double DataIni, double DataFim,
                         const QString &BancoDados);

// The ":NAME" parameters of the SQL, in order, read as the engine of BancoDados reads it (one
// inside a literal, a quoted name or a comment is none). The form fills placeholders, never a
// parameter: one left in the file would run as null, and the query would answer other rows than
// the file means without a word.
QStringList ParametrosSemValor(const QString &SQL, const QString &BancoDados);

// The refusal of a file that holds such parameters, naming them.
QString MensagemParametrosSemValor(const QStringList &Nomes);

}  // namespace ArquivoConsulta
