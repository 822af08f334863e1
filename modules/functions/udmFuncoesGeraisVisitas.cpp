// Visits and fleet rules of the general functions module: the daily visit quota of a salesman and
// the moving of surplus visits, half working days, the days to the next visit by fleet size and
// purchase propensity, the existence tests of a contact and the month-end test of open contacts.

#include <QRegularExpression>
#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;
using UConsultaValor::PrimeiroValor;

// Tells a missing value apart from a stored 0: an invalid or null variant yields SemValor, so each
// caller picks its own marker, such as -1 for a quota that was not found and 0 for a frequency.
int Inteiro(const QVariant &v, int SemValor) { return v.isValid() && !v.isNull() ? v.toInt() : SemValor; }

// The caller's region condition ("= 'SUL'", "<> 'SUL'", "LIKE 'S%'", "IN ('SUL', 'NORTE')"),
// written again with its literals through the one quoting routine; anything else is refused.
QString CondicaoRegiao(const QString &Texto) {
  // Splits the condition into operator and operand, in either letter case. The lazy group with
  // \s*$ leaves the operand without outer blanks, which the bracket tests and the end-of-text test
  // below rely on.
  static const QRegularExpression forma(QStringLiteral(R"(^\s*(=|<>|LIKE|IN)\s*(.*?)\s*$)"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
  // One quoted literal with optional blanks around it. A doubled quote counts as part of the text,
  // so 'D''OESTE' is a single literal.
  static const QRegularExpression literal(QStringLiteral(R"(\s*'((?:[^']|'')*)'\s*)"));
  const QRegularExpressionMatch m = forma.match(Texto);
  if (!m.hasMatch()) throw ZynUtils::ESQLValorInvalido(Texto);
  const QString operador = m.captured(1).toUpper();
  QString resto = m.captured(2);
  const bool lista = operador == u"IN";
  if (lista) {
    if (!resto.startsWith(u'(') || !resto.endsWith(u')')) throw ZynUtils::ESQLValorInvalido(Texto);
    // Only the brackets go; the loop below judges what was between them. An empty list leaves no
    // literal to match and is refused there.
    resto = resto.mid(1, resto.size() - 2);
  }
  QStringList valores;
  qsizetype pos = 0;
  while (true) {
    // The anchor makes the match start exactly at pos. Without it the search would skip ahead to
    // the next quote and silently accept whatever stood in between.
    const QRegularExpressionMatch v =
        literal.match(resto, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!v.hasMatch()) throw ZynUtils::ESQLValorInvalido(Texto);
    // The doubled quotes are reduced to single ones first because QuotedStr receives the plain
    // text and quotes it again.
    valores << runtime::QuotedStr(v.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")));
    pos = v.capturedEnd();
    // Testing for the end first keeps resto[pos] in range. For IN ('SUL', 'NORTE') the operand is
    // 'SUL', 'NORTE': the first literal ends at 5, the comma is found there, pos becomes 6 and the
    // second literal reaches the end. After a trailing comma no literal follows, so the next turn
    // throws.
    if (pos == resto.size()) break;
    if (!lista || resto[pos] != u',') throw ZynUtils::ESQLValorInvalido(Texto);
    ++pos;
  }
  return u' ' + operador + u' ' + (lista ? u'(' + valores.join(QStringLiteral(", ")) + u')' : valores.first());
}

}  // namespace

// Returns true once the cascade reaches a day below its quota or without visits, and false only
// after sending a message through the callback. Each turn reads one day again from the database,
// so the updates of one turn decide what the next one sees. The last three parameters are ignored.
bool TdmFuncoesGeraisServer::AjustaVisitas(const QString &dLcParamDataReferencia, int iLcParamUsuarioVisita,
                                           TDBXCallback *cbPfMensagem, bool bLcParamConsiderarSabado,
                                           bool bLcParamConsiderarMeioExpediente, bool, int, int) {
  // The list is read forward only: the first row (lowest propensity) is always the one moved,
  // whatever row the two jump counters would have pointed at.
  auto erro = [cbPfMensagem](const QString &Texto) {
    UEnviaCallback::Erro(cbPfMensagem, Texto);
    return false;
  };
  try {
    TAplicacao &apl = ContextoAplicacao();
    const QString banco = apl.BancoDados();
    // The -1 keeps a user without a quota apart from a quota of 0: the first is an error, the
    // second is accepted and makes the day shed every visit.
    const int cota = Inteiro(PrimeiroValor(sdsAux, QStringLiteral("select QTD_VISITAS_DIA from GER_USUARIO where USUARIO = :U"),
                                           {{"U", iLcParamUsuarioVisita}}),
                             -1);
    if (cota < 0)
      return erro(QStringLiteral("[Erro 2441] Não foi possível obter a quantidade de visitas diárias do usuário [%1]!")
                      .arg(iLcParamUsuarioVisita));

    // One day at a time: a day over its quota sheds its first visit and is read again; a full
    // day hands over to the next working day; a day below its quota ends the cascade.
    QString dia = dLcParamDataReferencia;
    while (true) {
      // Integer division rounds an odd quota down on a half day: 5 visits become 2. The test runs
      // before the list is opened because it uses sdsAux as well.
      const int cotaDia = DiaMeioExpediente(dia) ? cota / 2 : cota;
      // The reference's whole calendar day, up to the next midnight: "between" the day and its
      // 23:59:59 left out a visit stamped in the last second's fractions (23:59:59.5), and a
      // reference with a time of day (10:00) read from that hour into the next morning.
      const TDateTime referencia = runtime::DateOf(runtime::StrToDateTime(dia));
      const QString inicio = ZynUtils::DataHoraPSql(banco, referencia);
      const QString fim = ZynUtils::DataHoraPSql(banco, referencia + 1);
      // The contact's highest purchase propensity. Contacts without an interest get -1 and
      // therefore sort before those with a propensity of 0 or more, so they are the first to be
      // moved.
      const QString propensao = QStringLiteral(
          "coalesce((select cast(max(CI.POSSIBILIDADE_FECHAR) as numeric(17,2)) from CAC_INTERESSE CI where CI.EMPRESA "
          "= CC.EMPRESA and CI.REVENDA = CC.REVENDA and CI.CONTATO = CC.CONTATO), -1)");
      int n = 0, empresa = 0, revenda = 0, contato = 0, providencia = 0;
      QString tipo;
      TDateTime dataVisita = 0;
      {
        // Closes the list at the end of this block, on the early return and on an exception too.
        // The updates below run on the same sdsAux, which is why the first row is copied into
        // locals declared outside the block.
        const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
        // A contact counts by its own date only while it has no row in CAC_PROVIDENCIA; otherwise
        // each of its open providências dated that day counts as one visit. The TIPO column keeps
        // the two halves of the union distinct and later selects the table to update. The order is
        // propensity, date, contact, providência. The arg() calls must follow the placeholder
        // numbers, since each one fills the lowest number left.
        data::ClientDataSet &d = Abre(
            sdsAux,
            QStringLiteral(
                "select CC.EMPRESA, CC.REVENDA, CC.CONTATO, CC.DTA_CONTATO DATA_VISITA, CC.TIPO_FROTA, %1 PROPENSAO, "
                "       'CONTATO' TIPO, 0 PROVIDENCIA "
                "  from CAC_CONTATO CC "
                " where CC.EMPRESA = %2 and CC.REVENDA = %3 and CC.DTA_CONTATO >= %4 and CC.DTA_CONTATO < %5 "
                "   and CC.SITUACAO = 'A' and CC.ORIGEM = 'V' and CC.TIPO_FROTA is not null "
                "   and CC.USUARIO_ENCAMINHADO_ORIGINAL = %6 "
                "   and not exists (select 1 from CAC_PROVIDENCIA CP where CP.EMPRESA = CC.EMPRESA "
                "                   and CP.REVENDA = CC.REVENDA and CP.CONTATO = CC.CONTATO) "
                "union "
                "select CC.EMPRESA, CC.REVENDA, CC.CONTATO, CP.DTA_PROVIDENCIA, CP.TIPO_FROTA, %1, "
                "       'PROVIDENCIA', CP.PROVIDENCIA "
                "  from CAC_PROVIDENCIA CP "
                "  join CAC_CONTATO CC on CC.EMPRESA = CP.EMPRESA and CC.REVENDA = CP.REVENDA and CC.CONTATO = CP.CONTATO "
                " where CP.DTA_PROVIDENCIA >= %4 and CP.DTA_PROVIDENCIA < %5 and CC.EMPRESA = %2 and CC.REVENDA = %3 "
                "   and CC.SITUACAO = 'A' and CC.ORIGEM = 'V' and CP.TIPO_FROTA is not null "
                "   and CP.USUARIO_ENCAMINHADO = %6 and coalesce(CP.PROVIDENCIA_ENCERRADA, 'N') = 'N' "
                " order by 6, 4, 3, 8")
                .arg(propensao)
                .arg(apl.Empresa())
                .arg(apl.Revenda())
                .arg(inicio, fim)
                .arg(iLcParamUsuarioVisita));
        n = d.RecordCount();
        // Must come before the fields are read, as an empty day has no first row. It also ends the
        // cascade when the day's quota is 0 and the last visit has been moved.
        if (n == 0) return true;
        d.First();
        empresa = d.Fields(0).AsInteger();
        revenda = d.Fields(1).AsInteger();
        contato = d.Fields(2).AsInteger();
        dataVisita = d.Fields(3).AsDateTime();
        tipo = d.Fields(6).AsString().trimmed();
        providencia = d.Fields(7).AsInteger();
      }
      if (n < cotaDia) return true;
      // With a quota of 4 and 6 visits, two turns move one visit each and leave dia unchanged; the
      // third finds exactly 4 and goes on to the next day, which has meanwhile received the two
      // moved visits and may be over its own quota.
      if (n == cotaDia) {
        dia = ProximoDiaUtil(empresa, revenda, 1, dia, bLcParamConsiderarSabado, bLcParamConsiderarMeioExpediente, true);
        continue;
      }
      // Counted from the visit's own date. The new date has to fall outside the day being read,
      // otherwise the same row would come back first and the loop would not advance.
      const TDateTime novaData = runtime::StrToDateTime(
          ProximoDiaUtil(empresa, revenda, 1, runtime::DateTimeToStr(dataVisita), bLcParamConsiderarSabado,
                         bLcParamConsiderarMeioExpediente, true));
      const QString data = ZynUtils::DataPSql(banco, novaData);
      // PROVIDENCIA is part of the key here because one contact can have several; the contact's
      // own date stays as it is. In the other branch the visit is the contact itself.
      if (tipo == u"PROVIDENCIA")
        udmGeral::Executa(sdsAux,
                          QStringLiteral("update CAC_PROVIDENCIA set DTA_PROVIDENCIA = %1 where EMPRESA = :E and "
                                         "REVENDA = :R and CONTATO = :C and PROVIDENCIA = :P")
                              .arg(data),
                          {{"E", empresa}, {"R", revenda}, {"C", contato}, {"P", providencia}});
      else
        udmGeral::Executa(
            sdsAux,
            QStringLiteral("update CAC_CONTATO set DTA_CONTATO = %1 where EMPRESA = :E and REVENDA = :R and CONTATO = :C")
                .arg(data),
            {{"E", empresa}, {"R", revenda}, {"C", contato}});
    }
  } catch (const std::exception &e) {
    // Any std::exception from the loop, be it a date that cannot be parsed or a failed statement,
    // ends as a callback message and a false result instead of reaching the caller.
    return erro(QStringLiteral("[Erro 2442] Erro ao agendar as visitas da sistemática!\n") +
                QString::fromUtf8(e.what()));
  }
}

// Looks the date up in the calendar of the session's company and branch.
bool TdmFuncoesGeraisServer::DiaMeioExpediente(const QString &dLcParamDataReferencia) {
  TAplicacao &apl = ContextoAplicacao();
  const QString tipo =
      PrimeiroValor(sdsAux,
                    QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :E and REVENDA = :R and "
                                   "DTA_CALENDARIO = %1")
                        .arg(ZynUtils::DataPSql(apl.BancoDados(), runtime::StrToDateTime(dLcParamDataReferencia))),
                    {{"E", apl.Empresa()}, {"R", apl.Revenda()}})
          .toString();
  // Both codes mean half a working day. A date with no type in the calendar gives an empty text
  // and so counts as a full day, with the whole quota.
  return tipo == u"1" || tipo == u"2";
}

// Turns the fleet size into a class and looks up the visit frequency by class and propensity. The
// result is 0 when no frequency is registered, so callers cannot tell that from a stored 0. The
// first two parameters are ignored.
int TdmFuncoesGeraisServer::ObtemQtdDiasProximaVisita(int, int, int iLcParamTamanhoFrota, int iLcParamPropensaoCompra,
                                                      const QString &sPfRegiao) {
  // A fleet size of -1 means the fleet plays no part: the frequency depends on the propensity
  // alone, and the region is not looked at either.
  if (iLcParamTamanhoFrota == -1)
    return Inteiro(PrimeiroValor(sdsAux,
                                 QStringLiteral("select FREQUENCIA from CAC_FREQUENCIA_VISITA where PROPENSAO_COMPRA = :P"),
                                 {{"P", iLcParamPropensaoCompra}}),
                   0);
  // Both limits are inclusive, and where ranges overlap the lowest class wins. A size outside
  // every range gives class -1, which is still used as the search key below.
  const int classe = Inteiro(PrimeiroValor(sdsAux,
                                           QStringLiteral("select TAMANHO_FROTA from OFI_TAMANHO_FROTA where MINIMO <= :F "
                                                          "and MAXIMO >= :F order by TAMANHO_FROTA"),
                                           {{"F", iLcParamTamanhoFrota}}),
                             -1);
  // With a region only the regional table is consulted; a miss gives 0 and does not fall back to
  // the general table. The condition is joined with + instead of arg(), so a % in a LIKE pattern
  // cannot be taken for a placeholder. A malformed condition throws out of this method.
  if (!sPfRegiao.isEmpty())
    return Inteiro(PrimeiroValor(sdsAux,
                                 QStringLiteral("select FREQUENCIA from CAC_FREQUENCIA_VISITA_REGIAO where REGIAO") +
                                     CondicaoRegiao(sPfRegiao) +
                                     QStringLiteral(" and TAMANHO_FROTA = :T and PROPENSAO_COMPRA = :P"),
                                 {{"T", classe}, {"P", iLcParamPropensaoCompra}}),
                   0);
  return Inteiro(PrimeiroValor(sdsAux,
                               QStringLiteral("select FREQUENCIA from CAC_FREQUENCIA_VISITA where TAMANHO_FROTA = :T and "
                                              "PROPENSAO_COMPRA = :P"),
                               {{"T", classe}, {"P", iLcParamPropensaoCompra}}),
                 0);
}

// Returns the number of vehicles of fleet type iLcFrota currently owned by the contact's client,
// not a class from OFI_TAMANHO_FROTA.
int TdmFuncoesGeraisServer::ObtemTamanhoFrota(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato,
                                              int iLcFrota) {
  // The distinct count keeps a chassis with several matching rows in the joined tables from being
  // counted more than once. An unknown contact gives a null client, which matches nothing, so the
  // result is 0.
  return Inteiro(
      PrimeiroValor(sdsAux,
                    QStringLiteral("select count(distinct FP.CHASSI) from OFI_FICHA_PROPRIETARIO FP "
                                   "  join OFI_FICHA_SEGUIMENTO FS on FS.CHASSI = FP.CHASSI "
                                   " where FP.PROPRIETARIO_ATUAL = 'S' and FS.TIPO_FROTA = :F "
                                   "   and FP.CLIENTE = (select CLIENTE from CAC_CONTATO where EMPRESA = :E and "
                                   "REVENDA = :R and CONTATO = :C)"),
                    {{"F", iLcFrota}, {"E", iLcParamEmpresa}, {"R", iLcParamRevenda}, {"C", iLcParamContato}}),
      0);
}

// The highest propensity among the contact's interests. With no interest max() is null and the
// result is 0, whereas the ordering in AjustaVisitas uses -1 for the same case.
int TdmFuncoesGeraisServer::ObtemPropensaoCompra(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return Inteiro(PrimeiroValor(sdsAux,
                               QStringLiteral("select max(POSSIBILIDADE_FECHAR) from CAC_INTERESSE where EMPRESA = :E "
                                              "and REVENDA = :R and CONTATO = :C"),
                               {{"E", iLcParamEmpresa}, {"R", iLcParamRevenda}, {"C", iLcParamContato}}),
                 0);
}

namespace {
// The table name is placed in the text because SQL cannot bind an identifier as a parameter. It
// must therefore be a constant of the code, as in the three callers below, and the table needs the
// columns EMPRESA, REVENDA and CONTATO.
bool ExisteDoContato(TSQLDataSet &ds, const char *Tabela, int Empresa, int Revenda, int Contato) {
  return PrimeiroValor(ds,
                       QStringLiteral("select count(*) from %1 where EMPRESA = :E and REVENDA = :R and CONTATO = :C")
                           .arg(QLatin1String(Tabela)),
                       {{"E", Empresa}, {"R", Revenda}, {"C", Contato}})
             .toInt() > 0;
}
}  // namespace

bool TdmFuncoesGeraisServer::ExisteInteresse(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return ExisteDoContato(sdsAux, "CAC_INTERESSE", iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}
// Closed providências count too, unlike in the visit list of AjustaVisitas, which takes only the
// open ones.
bool TdmFuncoesGeraisServer::ExisteProvidencia(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return ExisteDoContato(sdsAux, "CAC_PROVIDENCIA", iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}
bool TdmFuncoesGeraisServer::ExisteContatoLead(int iLcParamEmpresa, int iLcParamRevenda, int iLcParamContato) {
  return ExisteDoContato(sdsAux, "CAC_CONTATO_LEAD", iLcParamEmpresa, iLcParamRevenda, iLcParamContato);
}

// Goes from chassis to model to family. Both joins include EMPRESA, so model and family codes are
// matched within one company only. If any link is missing the result is an empty text.
QString TdmFuncoesGeraisServer::BuscaTipoFamilia(const QString &sPfChassi) {
  return PrimeiroValor(sdsAux,
                       QStringLiteral("select VF.TIPO_FAMILIA from OFI_FICHA_SEGUIMENTO FS "
                                      "  join VEI_MODELO VM on VM.EMPRESA = FS.EMPRESA and VM.MODELO = FS.MODELO "
                                      "  join VEI_FAMILIA VF on VF.EMPRESA = VM.EMPRESA and VF.FAMILIA = VM.FAMILIA "
                                      " where FS.CHASSI = :C"),
                       {{"C", sPfChassi}})
      .toString();
}

// Returns true without looking at the contacts until the processing date has passed the end of the
// closing window. After that it is true only if the user still has unfinished contacts of this
// sistemática in the window.
bool TdmFuncoesGeraisServer::VerificaContatos(int PMes, int PAno, int PUsuario, const QString &PSistematica) {
  TAplicacao &apl = ContextoAplicacao();
  const QString banco = apl.BancoDados();
  const TDateTime primeiro = runtime::EncodeDate(PAno, PMes, 1);
  const TDateTime ultimo = ZynUtils::UltimoDiaTdt(primeiro);
  TDateTime inicio = primeiro, fim = ultimo;
  bool fechamento = false;
  {
    // In date order: the window starts on the closing day and runs through the working days
    // that follow it.
    const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
    data::ClientDataSet &d = Abre(sdsAux,
                                  QStringLiteral("select DTA_CALENDARIO, TIPO_DA_DATA, ULTIMO_DIA from GER_CALENDARIO "
                                                 "where EMPRESA = :E and REVENDA = :R and DTA_CALENDARIO between %1 and "
                                                 "%2 order by DTA_CALENDARIO")
                                      .arg(ZynUtils::DataPSql(banco, primeiro), ZynUtils::DataPSql(banco, ultimo)),
                                  {{"E", apl.Empresa()}, {"R", apl.Revenda()}});
    for (d.First(); !d.Eof(); d.Next()) {
      const TDateTime data = d.Fields(0).AsDateTime();
      // There is no jump to the next row here: the closing day itself goes through the type test
      // below. Another row marked 'S' within the run moves the start forward to it.
      if (d.Fields(2).AsString() == u"S") {
        inicio = data;
        fechamento = true;
      }
      if (!fechamento) continue;
      // The first day not of type 'N' ends the window. With closing day 28 and 29 of type 'N' and
      // 30 of another type, the window is 28 to 29. If the closing day itself is not 'N', fim
      // keeps the last day of the month.
      if (d.Fields(1).AsString() != u"N") break;
      fim = data;
    }
  }
  // With no closing day in the calendar the window shrinks to the first day of the month, so the
  // contacts are examined from the 2nd on.
  if (!fechamento) fim = primeiro;
  if (!(apl.DataProcessamento() > fim)) return true;
  // A null SITUACAO counts as unfinished. The highest propensity must be 1 or 2, which leaves out
  // contacts without an interest, as their max() is null. Either the contact's date or its latest
  // providência not yet closed has to fall in the window; the upper limit is fim + 1 so that times
  // during the last day are included.
  return PrimeiroValor(
             sdsAux,
             QStringLiteral(
                 "select count(*) from CAC_CONTATO CC "
                 " where coalesce(CC.SITUACAO, ' ') <> 'F' and CC.USUARIO_ENCAMINHADO = :U and CC.TIPO_SISTEMATICA = :S "
                 "   and (select max(CI.POSSIBILIDADE_FECHAR) from CAC_INTERESSE CI where CI.EMPRESA = CC.EMPRESA "
                 "        and CI.REVENDA = CC.REVENDA and CI.CONTATO = CC.CONTATO) in (1, 2) "
                 "   and (CC.DTA_CONTATO between %1 and %2 "
                 "        or (select max(CP.DTA_PROVIDENCIA) from CAC_PROVIDENCIA CP where CP.EMPRESA = CC.EMPRESA "
                 "            and CP.REVENDA = CC.REVENDA and CP.CONTATO = CC.CONTATO "
                 "            and coalesce(CP.PROVIDENCIA_ENCERRADA, 'N') <> 'S') between %1 and %2)")
                 .arg(ZynUtils::DataPSql(banco, inicio), ZynUtils::DataPSql(banco, fim + 1)),
             {{"U", PUsuario}, {"S", PSistematica}})
             .toInt() > 0;
}
