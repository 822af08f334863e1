#pragma once
// Writers of a table to CSV, HTML and .xlsx files: the one export engine of the datasets and the
// grids. A writer reads captions and cells through a TTabelaExportacao (not owned, alive during
// the call) and writes to a temporary file beside the target, renamed over it only when all went
// well, so a failed or cancelled export never leaves a half-written file in place of an older one.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>

#include "platform/runtime/Exceptions.h"

namespace Exportacao {

// How a spreadsheet cell of a column is written (CSV and HTML always write the text).
enum class TTipoColuna { Texto, Numero, DataHora };

// The table a writer reads: columns with a caption, rows of cells.
class TTabelaExportacao {
 public:
  virtual ~TTabelaExportacao() = default;
  virtual int Colunas() const = 0;
  virtual int Linhas() const = 0;
  virtual QString Titulo(int coluna) const = 0;
  virtual QString Texto(int linha, int coluna) const = 0;  // the cell as shown
  // Texto appended as UTF-8 to Saida. The writers call this one: a table that holds its texts as
  // bytes (or formats its values) writes them straight, without a QString per cell.
  virtual void AcrescentaTexto(int linha, int coluna, QByteArray &Saida) const;
  // AcrescentaTexto of one column for the rows Inicio .. Fim - 1, one after the other: Inicios[i]
  // receives where row Inicio + i begins in Saida (it ends where the next begins, the last at the
  // end of Saida). The writers that format column by column call this one; a table that can
  // decide how a column is written once for many rows does so here.
  virtual void AcrescentaColuna(int coluna, int Inicio, int Fim, QByteArray &Saida, qsizetype *Inicios) const;
  // The rows Inicio .. Fim - 1 appended to Saida as lines of every column's text: Abre before the
  // first text, Entre between two, Fecha after the last, and every '"' of a text doubled when
  // DobraAspas. False, with nothing appended, where the table does not write its rows itself: the
  // writer then lays them out from AcrescentaColuna. A table that formats its values writes each
  // cell straight into its line here, with no run of cells laid out again.
  struct TLayoutLinhas {
    QByteArray Abre, Entre, Fecha;
    bool DobraAspas = false;
  };
  virtual bool AcrescentaLinhas(int /*Inicio*/, int /*Fim*/, const TLayoutLinhas & /*Layout*/,
                                QByteArray & /*Saida*/) const {
    return false;
  }
  // Called once before the rows are read: true when AcrescentaTexto may then run on several
  // threads at once for different rows. The text writers then format blocks of rows in parallel
  // and write them in order.
  virtual bool PreparaLeituraConcorrente() const { return false; }

  // Spreadsheet cells: Numero and DataHora columns write Valor (a number; for dates the days
  // since 30/12/1899, which is the spreadsheet's own date serial) with FormatoPlanilha (the
  // spreadsheet's number format code; empty: its general format). Null cells stay empty.
  virtual TTipoColuna Tipo(int /*coluna*/) const { return TTipoColuna::Texto; }
  virtual QString FormatoPlanilha(int /*coluna*/) const { return {}; }
  virtual bool Nulo(int /*linha*/, int /*coluna*/) const { return false; }
  virtual double Valor(int /*linha*/, int /*coluna*/) const { return 0; }
  // False when a Numero cell's value has more digits than the spreadsheet's number keeps (it holds
  // a double and reads 15 significant digits of it): the cell then goes out as its text.
  virtual bool NumeroCabe(int /*linha*/, int /*coluna*/) const { return true; }
  // A row written as texts in every column, set apart in bold (a group row or a summary row).
  virtual bool LinhaDeTexto(int /*linha*/) const { return false; }
};

// Called every few thousand rows with the rows written so far; false cancels the export.
using TProgresso = std::function<bool(int linhas)>;

// The export failed (the message says why); nothing was left at the target.
class EExportacao : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
};

// The progress callback cancelled the export.
class EExportacaoCancelada : public EExportacao {
 public:
  EExportacaoCancelada();
};

struct TOpcoesCSV {
  QChar Separador = u';';
  bool Aspas = true;  // every value, captions too, in double quotes (inner quotes doubled)
  bool Titulos = true;
  QString FimLinha = QStringLiteral("\r\n");
  // UTF-8 byte-order mark first: without it a spreadsheet opens the file in the local code page
  // and shows "RazÃ£o" for "Razão".
  bool MarcaOrdemBytes = false;
};

// UTF-8 text (with the byte-order mark when asked), one line of captions, then one line per row.
// A NUL a value holds is written as U+2400 ("␀"): a CSV has no escape for it, and its readers
// would end the line there.
void GravaCSV(const TTabelaExportacao &Tabela, const QString &Arquivo, const TOpcoesCSV &Opcoes = {},
              const TProgresso &Progresso = {});
// The CSV a user opens in a spreadsheet (the program's exports to CSV): the options above with the
// byte-order mark.
void GravaCSVPlanilha(const TTabelaExportacao &Tabela, const QString &Arquivo, const TProgresso &Progresso = {});
// One HTML page with a single table: a header row of captions, one row per record; texts escaped.
void GravaHTML(const TTabelaExportacao &Tabela, const QString &Arquivo, const QString &TituloPagina = {},
               const TProgresso &Progresso = {});
// An Office Open XML workbook with one sheet: a bold caption row, one row per record. A text cell
// reads back as written, except that a line break is a line feed alone (CR LF and CR become LF).
// Characters XML cannot carry (controls other than tab and line feed, U+FFFE, U+FFFF) travel as
// the format's escape "_xHHHH_", and a text that itself looks like such an escape has its "_"
// escaped ("_x005F_"), so that spreadsheet readers give it back unchanged. A text longer than a
// cell holds (32,767 characters, also after the escapes of NUL, U+FFFE, U+FFFF and "_") refuses
// the export.
void GravaXLSX(const TTabelaExportacao &Tabela, const QString &Arquivo, const QString &NomePlanilha = {},
               const TProgresso &Progresso = {});

}  // namespace Exportacao
