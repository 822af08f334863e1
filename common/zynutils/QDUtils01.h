#pragma once
// The utility unit's doors to the sibling library QDUtils01 (siblings::CurrentQDUtils01()): each
// passes its arguments to one call of the library and returns its answer unchanged; whatever
// the library raises reaches the caller.

#include <QString>

#include "platform/runtime/DateTime.h"

namespace ZynUtils {

QString DataPSql(const QString &BancoDados, TDateTime Data);
QString DataHoraPSql(const QString &BancoDados, TDateTime Data);
TDateTime AmPData(const QString &AnoMes);
int DmaPAmd(const QString &Data);
QString AmPMesAno(const QString &AnoMes);
QString SomaMesAnoMes(const QString &AnoMes, int Meses);
TDateTime SomaMes(TDateTime Data, int Meses);
TDateTime SomaAno(TDateTime Data, int Anos);
int DifMes(TDateTime Data1, TDateTime Data2);  // months from Data1 to Data2
int Ano(TDateTime Data);
int Mes(TDateTime Data);
int Juliano(TDateTime Data);  // remainder by 7: 0 Saturday, 1 Sunday ... 6 Friday
QString UltimoDiaStr(const QString &Data);
TDateTime UltimoDiaTdt(TDateTime Data);
TDateTime PrimeiroDiaTdt(TDateTime Data);
bool IsDate(const QString &Texto);
bool IsNumber(const QString &Texto);
int NumStr(const QString &Texto, int Codigo);
QString RetiraStrings(const QString &Trecho, const QString &Texto);
QString Cript(const QString &Texto);
QString DeCript(const QString &Texto);

}  // namespace ZynUtils
