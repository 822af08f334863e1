// The next working day of the general functions module, found in GER_CALENDARIO.

#include <QScopeGuard>

#include <cmath>

#include "common/zynutils/Datas.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

namespace {

// Finds a working date counted from a reference date, reading the calendar rows that one company
// and dealership have after it. ProximoDiaUtil either counts accepted rows until the quantity is
// reached, or jumps ahead by running days and takes the first accepted row. Both ways read through
// the member dataset sdsAux and end in CalendarioCurto, which throws, when the rows run out.
bool EhSabado(TDateTime d) { return ZynUtils::DiaDaSemana(1, d) == u"Sábado"; }

// The calendar ends before enough counting days: the month after the last date read has none.
[[noreturn]] void CalendarioCurto(int Empresa, int Revenda, TDateTime Ultima) {
  // The time of day is dropped before the day is added: 31/12 at 18:00 gives 1/1, so the message
  // names January of the following year.
  const TDateTime depois = std::floor(Ultima) + 1;
  throw runtime::Exception(
      udmGeral::TextoErro2043(Empresa, Revenda, ZynUtils::Mes(depois), ZynUtils::Ano(depois)));
}

}  // namespace

QString TdmFuncoesGeraisServer::ProximoDiaUtil(int iLcEmpresa, int iLcRevenda, int iLcQtdDias,
                                               const QString &pParamDataReferencia, bool bLcParamConsiderarSabado,
                                               bool bLcParamConsiderarMeioExpediente, bool bLcDiasCorridos) {
  const QString banco = ContextoAplicacao().BancoDados();
  const TDateTime referencia = runtime::StrToDateTime(pParamDataReferencia);
  TSQLDataSet &ds = sdsAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  auto meioDia = [](const QString &tipo) { return tipo == u"1" || tipo == u"2"; };

  if (!bLcDiasCorridos) {
    data::ClientDataSet &d = udmGeral::Abre(
        ds, QStringLiteral(" select DTA_CALENDARIO, TIPO_DA_DATA  from GER_CALENDARIO    where EMPRESA = %1   and "
                           "REVENDA = %2   and DTA_CALENDARIO > %3 order by DTA_CALENDARIO ")
                .arg(iLcEmpresa)
                .arg(iLcRevenda)
                .arg(ZynUtils::DataPSql(banco, referencia)));
    if (d.IsEmpty()) CalendarioCurto(iLcEmpresa, iLcRevenda, referencia);
    d.First();
    TDateTime resultado = d.Fields(0).AsDateTime();
    // The cursor moves on every pass, contador only on an accepted row. From a Friday with
    // quantity 1 and both flags off, weekend rows typed other than N are passed over and a Monday
    // typed N is returned.
    for (int contador = 1; contador <= iLcQtdDias; d.Next()) {
      if (d.Eof()) CalendarioCurto(iLcEmpresa, iLcRevenda, resultado);
      const QString tipo = d.Fields(1).AsString();
      const TDateTime dia = d.Fields(0).AsDateTime();
      if (tipo == u"N" || (meioDia(tipo) && bLcParamConsiderarMeioExpediente) ||
          (bLcParamConsiderarSabado && EhSabado(dia))) {
        resultado = dia;
        ++contador;
      }
    }
    return runtime::DateTimeToStr(resultado);
  }

  // The offset is applied once; a row refused (a half day or a Saturday that does not count)
  // hands over to the next working row after it.
  const TDateTime alvo = referencia + (iLcQtdDias - 1);
  // The rows must be later than alvo, which stops one day short of the full offset: from the 10th
  // with 5 days, alvo is the 14th and the 15th is the first candidate.
  data::ClientDataSet &d = udmGeral::Abre(
      ds, QStringLiteral(" select DTA_CALENDARIO, TIPO_DA_DATA  from GER_CALENDARIO    where EMPRESA = %1   and "
                         "REVENDA = %2   and TIPO_DA_DATA in ('N','1','2')   and DTA_CALENDARIO > %3 order by "
                         "DTA_CALENDARIO ")
              .arg(iLcEmpresa)
              .arg(iLcRevenda)
              .arg(ZynUtils::DataPSql(banco, alvo)));
  TDateTime ultima = alvo;
  for (d.First(); !d.Eof(); d.Next()) {
    const TDateTime dia = d.Fields(0).AsDateTime();
    ultima = dia;
    const bool sabado = EhSabado(dia);
    // A half day that falls on a Saturday is not refused here: the Saturday flag alone decides it
    // on the next line.
    if (!bLcParamConsiderarMeioExpediente && meioDia(d.Fields(1).AsString()) && !sabado) continue;
    if (!bLcParamConsiderarSabado && sabado) continue;
    return runtime::DateTimeToStr(dia);
  }
  CalendarioCurto(iLcEmpresa, iLcRevenda, ultima);
}

