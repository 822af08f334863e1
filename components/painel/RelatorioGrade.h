#pragma once
// TRelatorioGrade: the printed page of a grid or of its chart, the way report screens lay it out:
// a top margin, three header parts and a right footer part, each a list of lines, where the text
// "[Página #]" becomes the page number. The grid and the chart are not owned and must outlive
// the printing; the print preview is the grid panel's (cxDBGridPanelZyn::Ambiente().Visualiza).

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace cxDBGridZyn {
class TcxDBGridZyn;
}

namespace RelatorioGrade {

inline const QString kCampoPagina = QStringLiteral("[Página #]");

// How the page takes what it prints: fit to the page width (the grid) or adjusted, the whole
// picture on the page (a chart).
enum class TEscala { Encaixar, Ajustar };

struct TRelatorioGrade {
  cxDBGridZyn::TcxDBGridZyn *Grade = nullptr;
  QWidget *Grafico = nullptr;  // the chart level, when the screen has one
  int MargemSuperior = 25000;  // thousandths of a millimetre
  QString Titulo;              // printed above the rows (the screens leave it empty)
  QStringList CabecalhoEsquerda, CabecalhoCentro, CabecalhoDireita, RodapeDireita;
  TEscala Escala = TEscala::Encaixar;

  // The level the screen shows: the chart when it is not hidden, else the grid.
  QWidget *NivelAtivo() const;
  // Paints the pages on any printer (a PDF included).
  void ImprimeEm(QPrinter &Impressora) const;
  // The modal print preview.
  void Visualiza() const;
};

}  // namespace RelatorioGrade
