/*
 * Shows a frameless dialog where the user picks a month of a year, handed back as a date in VData.
 * The constructor builds the controls once, and showing the dialog rewrites the month captions and
 * hints. The year lives in two places: the year buttons move VData and redraw LblAno from it,
 * while a month button reads the year back from LblAno. A caller must therefore set both before
 * exec(), and use VData only when the dialog was accepted.
 */
#include "components/mesano/CalMes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/QtLocale.h"

namespace CalMes {

namespace {

// The entries also form the object names, BtnJan to BtnDez, which stay fixed when FormShow
// replaces the captions. They are read as Latin-1, so keep them plain ASCII.
const char *const kMeses[12] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const char *const kNomesMeses[12] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                     "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// The year buttons' glyphs: a small white arrow, drawn rather than loaded.
QIcon Seta(bool direita) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const QPolygon seta = direita ? QPolygon({QPoint(3, 1), QPoint(9, 6), QPoint(3, 11)})
                                : QPolygon({QPoint(9, 1), QPoint(3, 6), QPoint(9, 11)});
  p.drawPolygon(seta);
  return QIcon(pm);
}

QToolButton *Botao(QWidget *pai, int x, int y, int w, int h) {
  auto *b = new QToolButton(pai);
  b->setGeometry(x, y, w, h);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
  return b;
}

}  // namespace

TFCalMes::TFCalMes(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FCalMes"));
  setLocale(runtime::BrazilianLocale());
  setWindowTitle(QStringLiteral("Calendario"));
  setFixedSize(187, 172);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));  // the active caption's colour
  setPalette(pal);
  setAutoFillBackground(true);

  BtnAnoAnt = Botao(this, 2, 5, 20, 23);
  BtnAnoAnt->setObjectName(QStringLiteral("BtnAnoAnt"));
  BtnAnoAnt->setIcon(Seta(false));
  BtnAnoAnt->setToolTip(QStringLiteral("Ano anterior"));
  connect(BtnAnoAnt, &QToolButton::clicked, this, &TFCalMes::BtnAnoAntClick);

  LblAno = new QLabel(QStringLiteral("2000"), this);
  LblAno->setObjectName(QStringLiteral("LblAno"));
  LblAno->setGeometry(79, 10, 29, 13);
  QFont negrito = LblAno->font();
  negrito.setBold(true);
  LblAno->setFont(negrito);
  LblAno->setStyleSheet(QStringLiteral("color: white"));

  BtnOk = new QPushButton(QStringLiteral("OK"), this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setGeometry(120, 8, 49, 17);
  BtnOk->setVisible(false);
  BtnOk->setAutoDefault(false);
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);

  BtnProxAno = Botao(this, 166, 5, 20, 23);
  BtnProxAno->setObjectName(QStringLiteral("BtnProxAno"));
  BtnProxAno->setIcon(Seta(true));
  BtnProxAno->setToolTip(QStringLiteral("Próximo Ano"));
  connect(BtnProxAno, &QToolButton::clicked, this, &TFCalMes::BtnProxAnoClick);

  static const int xs[4] = {2, 48, 94, 140};
  static const int ys[3] = {32, 78, 124};
  // Four columns by three rows: m = 5 (JUN) gets xs[1] and ys[1], that is (48, 78).
  for (int m = 0; m < 12; ++m) {
    QToolButton *b = Botao(this, xs[m % 4], ys[m / 4], 46, 46);
    b->setObjectName(QStringLiteral("Btn") + QString::fromLatin1(kMeses[m]).left(1) +
                     QString::fromLatin1(kMeses[m]).mid(1).toLower());
    b->setText(QString::fromLatin1(kMeses[m]));
    b->setToolTip(QString::fromUtf8(kNomesMeses[m]));
    // m is captured by value, so each button keeps its own month; the array counts from 0,
    // BtnMesClick from 1.
    connect(b, &QToolButton::clicked, this, [this, m] { BtnMesClick(m + 1); });
    BtnMes[size_t(m)] = b;
  }
}

void TFCalMes::FormShow() {
  // The names come from the process-wide settings, so the picker speaks the user's language.
  for (int m = 1; m <= 12; ++m) {
    // The date only carries the month into FormatDateTime; padding to two digits makes March
    // "01/03/2000".
    const TDateTime d = runtime::StrToDate(QStringLiteral("01/%1/2000").arg(m, 2, 10, QLatin1Char('0')));
    BtnMes[size_t(m - 1)]->setText(runtime::AnsiUpperCase(runtime::FormatDateTime(QStringLiteral("mmm"), d)));
    BtnMes[size_t(m - 1)]->setToolTip(runtime::FormatDateTime(QStringLiteral("mmmm"), d));
  }
  BtnAnoAnt->setToolTip(QStringLiteral("Ano anterior"));
  BtnProxAno->setToolTip(QStringLiteral("Próximo ano"));
}

// Moves VData by whole years and shows the result. A year below 100 is widened on the label alone:
// 49 reads 2049 and 50 reads 1950, while VData keeps the short year until a month is chosen.
void TFCalMes::MudaAno(int Anos) {
  VData = runtime::IncMonth(VData, 12 * Anos);
  int ano = runtime::YearOf(VData);
  if (ano < 100) ano += ano > 49 ? 1900 : 2000;
  LblAno->setText(QString::number(ano));
}

// Takes the year from the label, so a widened year is the one returned; the label must hold a
// plain number. Clicking the hidden button ends the dialog through accept().
void TFCalMes::BtnMesClick(int Mes) {
  VData = runtime::EncodeDate(runtime::StrToInt(LblAno->text()), Mes, 1);
  BtnOk->click();
}

// The year buttons may already have moved VData when Escape is pressed, so its value after a
// rejection is no choice.
void TFCalMes::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFCalMes::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  FormShow();
}

}  // namespace CalMes
