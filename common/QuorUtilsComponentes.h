#pragma once
// The small utility unit of the components: calendar helpers, character counting, accent
// removal for searches and the zebra colouring of the selection grid's rows.

#include <QColor>
#include <QString>

#include "platform/runtime/DateTime.h"

class QPainter;
class QRect;

namespace QuorUtilsComponentes {

int ContaCaractere(const QString &Texto, QChar Caractere);
bool AnoBissexto(int Ano);
int DiasNoMes(int Mes, int Ano);  // 0 for a month outside 1..12
// Months added with the end-of-month rule of the components (see the .cpp); raises
// runtime::EConvertError when the result falls outside the years 1..9999.
TDateTime AdicionaMeses(int Meses, TDateTime Data);
TDateTime AdicionaAnos(int Anos, TDateTime Data);
// Year of Data; a year below 100 reads as 19xx above 49, else 20xx.
int AnoDaData(TDateTime Data);
QString RemoveAcentos(const QString &Texto);

// Colour of the even rows (the platform's 16773087, blue-green-red FFEFDF).
inline QColor CorZebra() { return QColor(0xDF, 0xEF, 0xFF); }
// On an even record number of a cell that is not selected, fills Rect with CorZebra and answers
// true: the caller then draws the column's default content over it. Otherwise draws nothing.
bool PintaZebra(int RecNo, bool Selecionada, QPainter &Painter, const QRect &Rect);

}  // namespace QuorUtilsComponentes
