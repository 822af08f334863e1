#include "common/zynutils/QDUtils01.h"

#include "platform/siblings/QDUtils01.h"

namespace ZynUtils {

using siblings::qdutils01;

QString DataPSql(const QString &BancoDados, TDateTime Data) {
  return qdutils01().DataPSql(BancoDados, Data);
}
QString DataHoraPSql(const QString &BancoDados, TDateTime Data) {
  return qdutils01().DataHoraPSql(BancoDados, Data);
}
TDateTime AmPData(const QString &AnoMes) { return qdutils01().AmPData(AnoMes); }
int DmaPAmd(const QString &Data) { return qdutils01().DmaPAmd(Data); }
QString AmPMesAno(const QString &AnoMes) { return qdutils01().AmPMesAno(AnoMes); }
QString SomaMesAnoMes(const QString &AnoMes, int Meses) {
  return qdutils01().SomaMesAnoMes(AnoMes, Meses);
}
TDateTime SomaMes(TDateTime Data, int Meses) { return qdutils01().SomaMes(Data, Meses); }
TDateTime SomaAno(TDateTime Data, int Anos) { return qdutils01().SomaAno(Data, Anos); }
int DifMes(TDateTime Data1, TDateTime Data2) { return qdutils01().DifMes(Data1, Data2); }
int Ano(TDateTime Data) { return qdutils01().Ano(Data); }
int Mes(TDateTime Data) { return qdutils01().Mes(Data); }
int Juliano(TDateTime Data) { return qdutils01().Juliano(Data); }
QString UltimoDiaStr(const QString &Data) { return qdutils01().UltimoDiaStr(Data); }
TDateTime UltimoDiaTdt(TDateTime Data) { return qdutils01().UltimoDiaTdt(Data); }
TDateTime PrimeiroDiaTdt(TDateTime Data) { return qdutils01().PrimeiroDiaTdt(Data); }
bool IsDate(const QString &Texto) { return qdutils01().IsDate(Texto); }
bool IsNumber(const QString &Texto) { return qdutils01().IsNumber(Texto); }
int NumStr(const QString &Texto, int Codigo) { return qdutils01().NumStr(Texto, Codigo); }
QString RetiraStrings(const QString &Trecho, const QString &Texto) {
  return qdutils01().RetiraStrings(Trecho, Texto);
}
QString Cript(const QString &Texto) { return qdutils01().Cript(Texto); }
QString DeCript(const QString &Texto) { return qdutils01().DeCript(Texto); }

}  // namespace ZynUtils
