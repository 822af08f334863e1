// The working calendar of the general module pair: working days of a month or period, the value of
// one day and the minutes of non-working days, read from GER_CALENDARIO.

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/DateFormat.h"

using udmGeral::Contexto;

namespace {

double ValorDoDia(const QString &Tipo, double MeioTurno) {
  if (Tipo == u"N") return 1;
  if (Tipo == u"1" || Tipo == u"2") return MeioTurno;
  return 0;
}

QString Data(TDateTime d) { return ZynUtils::DataPSql(Contexto().BancoDados(), d); }

double ValorMeioTurno(TSQLDataSet &ds, int Empresa, int Revenda) {
  return UTabelaParametro::Le(ds, QStringLiteral("PEC_PARAMETRO"), QStringLiteral("VALOR_MEIO_TURNO"), Empresa, Revenda)
      .Numero();
}

QString Calendario(int Empresa, int Revenda, const QString &Colunas, TDateTime Ini, TDateTime Fim) {
  return QStringLiteral("select %1 from GER_CALENDARIO where EMPRESA = %2 and REVENDA = %3 and DTA_CALENDARIO "
                        "between %4 and %5 order by DTA_CALENDARIO")
      .arg(Colunas)
      .arg(Empresa)
      .arg(Revenda)
      .arg(Data(Ini), Data(Fim));
}

}  // namespace

QString udmGeral::TextoErro2043(int Empresa, int Revenda, int Mes, int Ano) {
  return QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [%1] [%2] [%3] não possui calendário definido.")
             .arg(QString::number(Empresa) + u'.' + QString::number(Revenda))
             .arg(Mes)
             .arg(Ano) +
         QStringLiteral("\r\nDefinir em Configuração > Cadastros > Calendário.");
}

double TdmGeralServer::DiasUteisA(int Mes, int Ano, TDBXCallback *cbPfMensagem) {
  TAplicacao &apl = ContextoAplicacao();
  return DiasUteisEmpRev(apl.Empresa(), apl.Revenda(), Mes, Ano, cbPfMensagem);
}

double TdmGeralServer::DiasUteisEmpRev(int Empresa, int Revenda, int Mes, int Ano, TDBXCallback *cbPfMensagem) {
  const TDateTime ini = runtime::EncodeDate(Ano, Mes, 1);
  const TDateTime fim = ZynUtils::UltimoDiaTdt(ini);
  const double meioTurno = ValorMeioTurno(sdsAux, Empresa, Revenda);
  TSQLDataSet &ds = sdsConsultaLoc1;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(ds, Calendario(Empresa, Revenda, QStringLiteral("TIPO_DA_DATA"), ini, fim));
  if (d.IsEmpty()) {
    UEnviaCallback::Erro(cbPfMensagem, udmGeral::TextoErro2043(Empresa, Revenda, Mes, Ano));
    return 0;
  }
  double soma = 0;
  for (d.First(); !d.Eof(); d.Next()) soma += ValorDoDia(d.Fields(0).AsString(), meioTurno);
  return soma;
}

double TdmGeralServer::DiasUteisB(const QString &pDataIni, const QString &pDataFim) {
  TAplicacao &apl = ContextoAplicacao();
  const TDateTime ini = runtime::StrToDateTime(pDataIni);
  const TDateTime fim = runtime::StrToDateTime(pDataFim);
  const double meioTurno = ValorMeioTurno(sdsAux, apl.Empresa(), apl.Revenda());
  TSQLDataSet &ds = sdsConsultaLoc1;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  double soma = 0;
  // A period that ends before it starts has no day, also when both ends fall on one day (the
  // start's own day is counted from midnight below).
  if (ini > fim) return 0;
  // Calendar rows are dates: a start at 14:00 still counts its own day.
  TDateTime cursor = std::floor(ini);
  do {
    const TDateTime ultimo = ZynUtils::UltimoDiaTdt(cursor);
    data::ClientDataSet &d =
        udmGeral::Abre(ds, Calendario(apl.Empresa(), apl.Revenda(), QStringLiteral("DTA_CALENDARIO, TIPO_DA_DATA"),
                                      ZynUtils::PrimeiroDiaTdt(cursor), ultimo));
    if (d.IsEmpty()) return 0;
    for (d.First(); !d.Eof(); d.Next()) {
      const TDateTime dia = d.Fields(0).AsDateTime();
      if (dia >= cursor && dia <= fim) soma += ValorDoDia(d.Fields(1).AsString(), meioTurno);
    }
    cursor = std::floor(ultimo) + 1;
  } while (cursor <= fim);
  return soma;
}

double TdmGeralServer::DiasUteisC(const QString &DataRef) {
  TAplicacao &apl = ContextoAplicacao();
  const TDateTime dia = runtime::StrToDateTime(DataRef);
  const double meioTurno = ValorMeioTurno(sdsAux, apl.Empresa(), apl.Revenda());
  const QVariant tipo =
      UConsultaValor::PrimeiroValor(sdsConsultaLoc1, QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA "
                                                              "= %1 and REVENDA = %2 and DTA_CALENDARIO = %3")
                                                   .arg(apl.Empresa())
                                                   .arg(apl.Revenda())
                                                   .arg(Data(dia)));
  return ValorDoDia(tipo.toString(), meioTurno);
}

int TdmGeralServer::NroFeriados(const QString &DataIni, const QString &DataFim) {
  TAplicacao &apl = ContextoAplicacao();
  const TDateTime ini = runtime::StrToDateTime(DataIni);
  const TDateTime fim = runtime::StrToDateTime(DataFim);
  const bool semNacionais = udmGeral::ParametroCRM(sdsAux, "FERIADO_NACIONAL");
  // The day DataFim falls on counts only up to DataFim's time: the whole minutes after it go. That
  // day is DataFim's own, not the processing date, which a user may have set to another day: the
  // cut would then fall on a day wholly inside the period and leave the last one counted in full.
  const TDateTime fimDoDia = std::floor(fim) + runtime::EncodeTime(23, 59, 59, 0);
  const int minutosDepois = int(std::llround((fimDoDia - fim) * 86400000.0) / 60000);
  // The calendar is read by dates, so DataIni's day comes in whole: a lead of Sunday 15:00 would
  // have the Sunday morning before it taken off its waiting time. That day counts from DataIni's
  // time on.
  const int minutosAntes = int(std::llround((ini - std::floor(ini)) * 86400000.0) / 60000);
  TSQLDataSet &ds = sdsConsultaLoc1;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(
      ds, Calendario(apl.Empresa(), apl.Revenda(), QStringLiteral("TIPO_DA_DATA, TIPO_FERIADO, DTA_CALENDARIO"), ini,
                     fim));
  int minutos = 0;
  for (d.First(); !d.Eof(); d.Next()) {
    if (d.Fields(0).AsString() == u"N") continue;
    if (semNacionais && d.Fields(1).AsString() == u"R") continue;
    const TDateTime dia = std::floor(d.Fields(2).AsDateTime());
    int doDia = 1440;
    if (dia == std::floor(ini)) doDia -= minutosAntes;
    if (dia == std::floor(fim)) doDia -= minutosDepois;
    // A start later than the end on the same day leaves nothing of it, not a negative count.
    minutos += std::max(doDia, 0);
  }
  return minutos;
}
