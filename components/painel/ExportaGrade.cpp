// The panel's exports and its right checks: Excel (an .xlsx workbook, CSV past 65,536 rows),
// the single-line export, HTML.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <tuple>

#include "common/UVariaveis.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/TabelaGrade.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "core/permissoes/Permissoes.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

namespace cxDBGridPanelZyn {

namespace {

// Past this many rows the spreadsheet export writes CSV instead (the limit the users know).
constexpr int kLimiteLinhasXLS = 65536;

// A .xls name given by a form becomes .xlsx: the file written is an .xlsx workbook.
QString ComoXLSX(const QString &alvo) {
  if (alvo.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) return alvo + QLatin1Char('x');
  return alvo;
}

// Every ".xls"/".xlsx" in the file's name becomes ".csv" (the folders keep their names).
QString ComoCSV(const QString &alvo) {
  const qsizetype barra = alvo.lastIndexOf(QLatin1Char('/'));
  QString nome = alvo.mid(barra + 1);
  nome.replace(QStringLiteral(".xlsx"), QStringLiteral(".csv"), Qt::CaseInsensitive);
  nome.replace(QStringLiteral(".xls"), QStringLiteral(".csv"), Qt::CaseInsensitive);
  return alvo.left(barra + 1) + nome;
}

// The single-line sheet: each master record once per detail record of the grid's detail level,
// the master's fields then the detail's, or once alone when it has no detail. Columns: the master
// view's as shown, then the detail's visible fields; each column reads its own level, so a field
// name both levels have (an order's VALOR and its items') keeps the master's value under the
// master's column and the detail's under the detail's.
class TabelaLinhaUnica : public Exportacao::TTabelaExportacao {
 public:
  explicit TabelaLinhaUnica(const cxDBGridZyn::TcxDBGridZyn &grade) : mestre_(*grade.DataSet()) {
    const cxDBGridZyn::TVisaoGrade &visao = *grade.Visao();
    detalhe_ = visao.DataSetDetalhe() && visao.DataSetDetalhe()->Active() ? visao.DataSetDetalhe() : nullptr;
    const QHeaderView *h = grade.horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
      const int c = h->logicalIndex(v);
      if (h->isSectionHidden(c)) continue;
      if (const data::Field *f = grade.Modelo()->CampoDaColuna(c))
        colunas_.push_back({grade.Modelo()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), false,
                            f->Index(), data::IsNumericType(f->DataType())});
    }
    if (detalhe_)
      for (int f = 0; f < detalhe_->FieldCount(); ++f) {
        const data::Field &campo = detalhe_->Fields(f);
        if (campo.Visible)
          colunas_.push_back({campo.DisplayLabel.isEmpty() ? campo.FieldName() : campo.DisplayLabel, true, f,
                              data::IsNumericType(campo.DataType())});
      }
    for (int r = 0; r < mestre_.RecordCount(); ++r) {
      const std::vector<int> itens = detalhe_ ? visao.RegistrosDetalhe(r) : std::vector<int>{};
      if (itens.empty()) linhas_.push_back({r, -1});
      for (int i : itens) linhas_.push_back({r, i});
    }
  }
  int Colunas() const override { return int(colunas_.size()); }
  int Linhas() const override { return int(linhas_.size()); }
  QString Titulo(int coluna) const override { return colunas_[size_t(coluna)].titulo; }
  QString Texto(int linha, int coluna) const override {
    const auto [ds, r, f] = Celula(linha, coluna);
    return ds && !ds->IsNullAt(r, f) ? ds->DisplayTextAt(r, f) : QString();
  }
  Exportacao::TTipoColuna Tipo(int coluna) const override {
    return colunas_[size_t(coluna)].numero ? Exportacao::TTipoColuna::Numero : Exportacao::TTipoColuna::Texto;
  }
  bool Nulo(int linha, int coluna) const override {
    const auto [ds, r, f] = Celula(linha, coluna);
    return !ds || ds->IsNullAt(r, f);
  }
  double Valor(int linha, int coluna) const override {
    const auto [ds, r, f] = Celula(linha, coluna);
    return ds ? ds->FloatAt(r, f) : 0;
  }

 private:
  struct Coluna {
    QString titulo;
    bool doDetalhe = false;  // the field is the detail's (else the master's)
    int campo = -1;          // the field's index in its level's dataset
    bool numero = false;
  };
  // A detail column of a master line without detail records is empty.
  std::tuple<const data::ClientDataSet *, int, int> Celula(int linha, int coluna) const {
    const auto [m, d] = linhas_[size_t(linha)];
    const Coluna &c = colunas_[size_t(coluna)];
    if (!c.doDetalhe) return {&mestre_, m, c.campo};
    if (d >= 0) return {detalhe_, d, c.campo};
    return {nullptr, 0, 0};
  }
  const data::ClientDataSet &mestre_;
  data::ClientDataSet *detalhe_;
  std::vector<Coluna> colunas_;
  std::vector<std::pair<int, int>> linhas_;  // master record, detail record (-1: none)
};

}  // namespace

QString TcxDBGridPanelZyn::SemPermissao(int funcao) const {
  return Texto("Usuário não possui permissão (%1) para utilizar esta opção.",
               "Usuario no posee permiso (%1) para utilizar esta opción.")
      .arg(funcao);
}

bool TcxDBGridPanelZyn::PossuiPermissao(int funcao) {
  // Checked in every language: a right the system names is never open to all.
  if (!VerificaGrade()) return false;
  Tecnologia = UVariaveis::Variaveis().Tecnologia;
  if (!VerificaConexao()) return false;
  data::Connection &conn = *fcxDBGrid->SQLConnection;
  return conn.IsOpen() && Permissoes::PossuiFuncao(conn, fcxDBGrid->Usuario, funcao);
}

void TcxDBGridPanelZyn::AbreExportado(const QString &arquivo) {
  // A desktop with no program for the file (no spreadsheet, no browser) opens nothing: the user is
  // told where the file went instead of seeing the button do nothing.
  if (!Ambiente().AbreArquivo(arquivo))
    dialogs::Current().Information(
        QStringLiteral("Arquivo [%1] gerado com sucesso!").arg(QDir::toNativeSeparators(arquivo)));
}

QString TcxDBGridPanelZyn::PastaPrograma() const { return QCoreApplication::applicationDirPath(); }

QString TcxDBGridPanelZyn::AlvoExportacao(const QString &daGrade, const QString &doPainel, const QString &padrao,
                                          bool usaPastaExportacao) const {
  QString alvo = !daGrade.isEmpty() ? daGrade : !doPainel.isEmpty() ? doPainel : QDir(PastaPrograma()).filePath(padrao);
  const QString pasta = UVariaveis::Variaveis().DirExportacao;
  if (usaPastaExportacao && !pasta.isEmpty()) alvo = QDir(pasta).filePath(padrao);
  if (!QFileInfo(alvo).absoluteDir().exists()) alvo = QDir(PastaPrograma()).filePath(padrao);
  return alvo;
}

QString TcxDBGridPanelZyn::PerguntaAlvoEspanhol(const QString &titulo, const QString &filtro, const QString &extensao,
                                                const QString &alvo) {
  if (Idioma != 2) return alvo;
  const QString escolhido = Ambiente().EscolheArquivo(window(), titulo, filtro, extensao, alvo);
  return escolhido.isEmpty() ? alvo : escolhido;
}

template <class F>
void TcxDBGridPanelZyn::ExecutaExportacao(F &&f) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    f();
    QApplication::restoreOverrideCursor();
  } catch (const dialogs::SilentAbort &) {
    QApplication::restoreOverrideCursor();
  } catch (const std::exception &e) {
    QApplication::restoreOverrideCursor();
    dialogs::Current().Error(data::ErrorText(e));
  }
  update();
}

void TcxDBGridPanelZyn::ExportaExcel() {
  if (!VerificaGrade()) return;
  const QString padrao = Texto("ArquivoExportação_", "ArchivoExportación_") +
                         runtime::FormatDateTime(QStringLiteral("yymmddhhnnssz"), runtime::Now()) +
                         QStringLiteral(".xlsx");
  ExecutaExportacao([&] {
    QString alvo = ComoXLSX(AlvoExportacao(fcxDBGrid->ArqExcelExporta, ArqExcelExporta, padrao, true));
    alvo = PerguntaAlvoEspanhol(QStringLiteral("Exportación de Archivo XLS"),
                                QStringLiteral("Archivo XLS (*.xlsx);;Otros (*)"), QStringLiteral("xlsx"), alvo);
    GeraArquivoExcel(alvo);
  });
}

void TcxDBGridPanelZyn::GeraArquivoExcel(const QString &alvoPedido) {
  if (!PossuiPermissao(339)) {
    dialogs::Current().Error(SemPermissao(339));
    return;
  }
  const TabelaGrade tabela(*fcxDBGrid, FormatoNativo);
  QString alvo = alvoPedido;
  const bool csv = fcxDBGrid->Visao()->rowCount() > kLimiteLinhasXLS;
  if (csv) {
    dialogs::Current().Warning(QStringLiteral(
        "Quantidade de registros excede o limite de 65.536 para exportação em XLS. O arquivo de exportação "
        "será gerado em CSV."));
    alvo = ComoCSV(alvo);
    // The same file "Exportar CSV" writes, byte-order mark included: without it a spreadsheet
    // reads the accents in the local code page.
    Exportacao::GravaCSVPlanilha(tabela, alvo);
  } else {
    Exportacao::GravaXLSX(tabela, alvo, NomeAbaExcel);
  }
  if (!QFileInfo::exists(alvo)) return;
  if (csv)
    dialogs::Current().Information(QStringLiteral("Arquivo [%1] gerado com sucesso!").arg(QDir::toNativeSeparators(alvo)));
  else
    AbreExportado(alvo);
}

void TcxDBGridPanelZyn::ExportaExcelLinhaUnica() {
  if (!VerificaGrade()) return;
  const QString padrao = Texto("ArquivoExportação.xlsx", "ArchivoExportación.xlsx");
  ExecutaExportacao([&] {
    QString alvo = ComoXLSX(AlvoExportacao(fcxDBGrid->ArqExcelExporta, ArqExcelExporta, padrao, false));
    alvo = PerguntaAlvoEspanhol(QStringLiteral("Exportación de Archivo XLS"),
                                QStringLiteral("Archivo XLS (*.xlsx);;Otros (*)"), QStringLiteral("xlsx"), alvo);
    ExportaLinhaUnica(alvo);
  });
}

void TcxDBGridPanelZyn::ExportaLinhaUnica(const QString &alvo) {
  if (!PossuiPermissao(339)) {
    dialogs::Current().Error(SemPermissao(339));
    return;
  }
  // No switch to CSV here, however many lines.
  if (!fcxDBGrid->DataSet() || !fcxDBGrid->DataSet()->Active()) throw runtime::Exception(QStringLiteral("Dataset inativo."));
  Exportacao::GravaXLSX(TabelaLinhaUnica(*fcxDBGrid), alvo, NomeAbaExcel);
  if (QFileInfo::exists(alvo)) AbreExportado(alvo);
}

void TcxDBGridPanelZyn::ExportaHTML() {
  if (!PossuiPermissao(339)) {
    dialogs::Current().Error(SemPermissao(339));
    return;
  }
  if (!VerificaGrade()) return;
  const QString padrao = Texto("ArquivoExportação.html", "ArchivoExportación.html");
  ExecutaExportacao([&] {
    QString alvo = AlvoExportacao(fcxDBGrid->ArqHTMLExporta, ArqHTMLExporta, padrao, true);
    alvo = PerguntaAlvoEspanhol(QStringLiteral("Exportación de Archivo HTML"),
                                QStringLiteral("Archivo HTML (*.html);;Otros (*)"), QStringLiteral("html"), alvo);
    Exportacao::GravaHTML(TabelaGrade(*fcxDBGrid), alvo, TituloRelatorio);
    if (QFileInfo::exists(alvo)) AbreExportado(alvo);
  });
}

}  // namespace cxDBGridPanelZyn
