// The working calendar on a real database: working days of a month (half days, the missing
// calendar message), of a period, of one day, the minutes of non-working days, and the next
// working day of the general functions module in both modes.
#include <gtest/gtest.h>

#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

using Mensagens = testsupport::MensagensCallback;

class Calendario : public ConexaoBanco {
 protected:
  // One row per day from ini to fim of the company and dealership; Tipo gives each day's kind.
  void Preenche(int Empresa, int Revenda, TDateTime Ini, TDateTime Fim,
                const std::function<QString(TDateTime)> &Tipo, const QString &Feriado = {}) {
    auto outra = db.OpenAnother();
    for (TDateTime d = Ini; d <= Fim; d += 1) {
      const QString t = Tipo(d);
      outra->ExecuteDirect(QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA, "
                                          "TIPO_FERIADO) values (%1, %2, '%3', '%4', %5)")
                               .arg(Empresa)
                               .arg(Revenda)
                               .arg(runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), d), t,
                                    Feriado.isEmpty() ? QStringLiteral("null") : u'\'' + Feriado + u'\''));
    }
  }
  static QString Semana(TDateTime d) {  // weekdays "N", Saturday "S", Sunday "D"
    const int dow = runtime::DayOfWeek(d);  // 1 Sunday .. 7 Saturday
    return dow == 1 ? QStringLiteral("D") : dow == 7 ? QStringLiteral("S") : QStringLiteral("N");
  }
  static TDateTime D(int a, int m, int d) { return runtime::EncodeDate(a, m, d); }
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  Mensagens msgs;
};

}  // namespace

TEST_F(Calendario, DiasUteisDoMesComMeioTurnoESemCalendario) {
  // June 2025: 20 "N" days, Saturdays 7 and 14 are half days "1", the rest off.
  int uteis = 0;
  Preenche(1, 2, D(2025, 6, 1), D(2025, 6, 30), [&](TDateTime d) {
    if (d == D(2025, 6, 7) || d == D(2025, 6, 14)) return QStringLiteral("1");
    if (Semana(d) == u"N" && uteis < 20) return ++uteis, QStringLiteral("N");
    return QStringLiteral("F");
  });
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();
  EXPECT_DOUBLE_EQ(s.DiasUteisA(6, 2025, &msgs), 20);  // no PEC_PARAMETRO row: half days count 0
  Executa(QStringLiteral("insert into PEC_PARAMETRO (EMPRESA, REVENDA, VALOR_MEIO_TURNO) values (1, 2, 0.5)"));
  EXPECT_DOUBLE_EQ(s.DiasUteisA(6, 2025, &msgs), 21);
  EXPECT_DOUBLE_EQ(geral.DiasUteis(6, 2025), 21);
  EXPECT_TRUE(msgs.textos.isEmpty());

  EXPECT_DOUBLE_EQ(s.DiasUteisEmpRev(1, 3, 6, 2025, &msgs), 0);
  ASSERT_EQ(msgs.textos.size(), 1);
  EXPECT_EQ(msgs.textos.at(0),
            QStringLiteral("mtError#$#[Erro 2043] Emp/Rev/Mes/Ano [1.3] [6] [2025] não possui calendário definido.\r\n"
                           "Definir em Configuração > Cadastros > Calendário."));

  EXPECT_DOUBLE_EQ(geral.DiasUteis(D(2025, 6, 7)), 0.5);
  EXPECT_DOUBLE_EQ(geral.DiasUteis(D(2025, 6, 4)), 1);
  EXPECT_DOUBLE_EQ(geral.DiasUteis(D(2025, 7, 4)), 0);  // no row
}

TEST_F(Calendario, DiasUteisDoPeriodo) {
  Preenche(1, 2, D(2025, 4, 1), D(2025, 4, 30), Semana);
  Preenche(1, 2, D(2025, 6, 1), D(2025, 6, 30), Semana);
  TdmGeral geral;
  struct Caso {
    TDateTime ini, fim;
    double esperado;
  } casos[] = {
      {D(2025, 6, 2), D(2025, 6, 6), 5},
      {D(2025, 6, 2) + 0.5, D(2025, 6, 6), 5},  // a start at noon still counts its own day
      {D(2025, 6, 6) + 0.5, D(2025, 6, 6) + 0.75, 1},
      {D(2025, 6, 7) + 0.5, D(2025, 6, 9) + 0.25, 1},  // Saturday noon to Monday 06:00
      {D(2025, 6, 6), D(2025, 6, 2), 0},
      {D(2025, 6, 6) + 0.75, D(2025, 6, 6) + 0.5, 0},  // start after the end on the same working day
      {D(2025, 4, 28), D(2025, 6, 3), 0},  // May has no calendar
      {D(2025, 4, 28), D(2025, 4, 30), 3},
  };
  for (const Caso &c : casos) EXPECT_DOUBLE_EQ(geral.DiasUteis(c.ini, c.fim), c.esperado) << c.ini << " " << c.fim;
}

TEST_F(Calendario, MinutosDeFeriadosCortadosNoFimDoDiaDeProcessamento) {
  // Sunday 8 June 2025 is a local day off; Thursday 19 June a national holiday ("R").
  Preenche(1, 2, D(2025, 6, 2), D(2025, 6, 18), Semana);
  Preenche(1, 2, D(2025, 6, 19), D(2025, 6, 19), [](TDateTime) { return QStringLiteral("F"); }, QStringLiteral("R"));
  TdmGeral geral;
  // DataFim's day counts up to DataFim's time (10:00 to 23:59:59 is 839 whole minutes, 12:00 to
  // 23:59:59 is 719), whatever the processing date; a day off wholly inside the period counts whole.
  struct Caso {
    TDateTime processamento, ini, fim;
    int esperado;
  } casos[] = {
      {D(2025, 6, 1), D(2025, 6, 8), D(2025, 6, 9) + 0.5, 1440},
      {D(2025, 6, 1), D(2025, 6, 2), D(2025, 6, 19) + 0.5, 4 * 1440 + 1440 - 719},
      {D(2025, 6, 8), D(2025, 6, 8), D(2025, 6, 8) + 10.0 / 24, 1440 - 839},
      {D(2025, 6, 1), D(2025, 6, 8), D(2025, 6, 8) + 10.0 / 24, 1440 - 839},
      {D(2025, 6, 8), D(2025, 6, 7), D(2025, 6, 9) + 0.5, 2 * 1440},  // Saturday and Sunday, the processing date
      {D(2025, 6, 8), D(2025, 6, 14), D(2025, 6, 15) + 10.0 / 24, 1440 + 1440 - 839},
      // DataIni's day counts from DataIni's time on: a contact of Sunday 15:00 read on Monday
      // has only the nine hours of Sunday after it off, not the whole day (00:00 to 15:00 is 900
      // whole minutes, 00:00 to 14:30:30 is 870).
      {D(2025, 6, 1), D(2025, 6, 8) + 15.0 / 24, D(2025, 6, 9) + 10.0 / 24, 1440 - 900},
      {D(2025, 6, 1), D(2025, 6, 7) + 15.0 / 24, D(2025, 6, 9) + 10.0 / 24, 1440 - 900 + 1440},
      {D(2025, 6, 1), D(2025, 6, 8) + (14.5 * 60 + 0.5) / 1440, D(2025, 6, 9), 1440 - 870},
      // Both ends on the same day off: Sunday 15:00 to 17:00 (17:00 to 23:59:59 is 419).
      {D(2025, 6, 8), D(2025, 6, 8) + 15.0 / 24, D(2025, 6, 8) + 17.0 / 24, 1440 - 900 - 419},
      {D(2025, 6, 8), D(2025, 6, 8) + 17.0 / 24, D(2025, 6, 8) + 15.0 / 24, 0},  // start after the end
      // A start on a working day with a time of day takes nothing off the days off after it.
      {D(2025, 6, 1), D(2025, 6, 6) + 0.5, D(2025, 6, 9), 2 * 1440},
  };
  for (const Caso &c : casos) {
    apl.SetDataProcessamento(c.processamento);
    EXPECT_EQ(geral.NroFeriados(c.ini, c.fim), c.esperado) << c.processamento << " " << c.ini << " " << c.fim;
  }

  apl.SetDataProcessamento(D(2025, 6, 1));
  Executa(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, FERIADO_NACIONAL) values (1, 2, 'S')"));
  EXPECT_EQ(geral.NroFeriados(D(2025, 6, 2), D(2025, 6, 19) + 0.5), 4 * 1440);
}

TEST_F(Calendario, ProximoDiaUtilNosDoisModos) {
  // 1/2: June 2025 by the week, Tuesday 10 a half day. 1/3: Saturday 14 is a working day.
  Preenche(1, 2, D(2025, 6, 1), D(2025, 6, 30),
           [](TDateTime d) { return d == D(2025, 6, 10) ? QStringLiteral("1") : Semana(d); });
  Preenche(1, 3, D(2025, 6, 13), D(2025, 6, 16),
           [](TDateTime d) { return runtime::DayOfWeek(d) == 1 ? QStringLiteral("D") : QStringLiteral("N"); });
  TdmFuncoesGerais f;
  struct Caso {
    int revenda, dias;
    TDateTime ref;
    bool sabado, meio, corridos;
    TDateTime esperado;
  } casos[] = {
      // Working days.
      {2, 1, D(2025, 6, 6), false, false, false, D(2025, 6, 9)},  // Friday to Monday
      {2, 1, D(2025, 6, 6), true, false, false, D(2025, 6, 7)},   // Saturday counts
      {2, 1, D(2025, 6, 6) + 0.7, false, false, false, D(2025, 6, 9)},  // time of day ignored
      {2, 2, D(2025, 6, 9), false, false, false, D(2025, 6, 12)},  // the half day skipped
      {2, 2, D(2025, 6, 9), false, true, false, D(2025, 6, 11)},
      {2, 0, D(2025, 6, 6), false, false, false, D(2025, 6, 7)},  // the next row, whatever it is
      // Calendar days.
      {3, 1, D(2025, 6, 13), true, false, true, D(2025, 6, 14)},
      {3, 1, D(2025, 6, 13), false, false, true, D(2025, 6, 16)},
      {2, 3, D(2025, 6, 6), true, true, true, D(2025, 6, 9)},
      {2, 1, D(2025, 6, 9), false, false, true, D(2025, 6, 11)},  // half day moves one row on
      {2, 3, D(2025, 6, 7), false, false, true, D(2025, 6, 11)},  // offset applied once
  };
  for (const Caso &c : casos)
    EXPECT_EQ(f.ProximoDiaUtil(1, c.revenda, c.dias, c.ref, c.sabado, c.meio, c.corridos), c.esperado)
        << c.revenda << " " << c.dias << " " << runtime::DateTimeToStr(c.ref).toStdString() << " " << c.sabado << c.meio
        << c.corridos;

  // A calendar that ends too soon (or has no row after the date) fails with error 2043's text.
  for (const auto &[dias, ref, corridos] : {std::tuple{30, D(2025, 6, 6), false}, std::tuple{1, D(2025, 6, 30), false},
                                            std::tuple{1, D(2025, 6, 30), true}}) {
    try {
      f.ProximoDiaUtil(1, 2, dias, ref, false, false, corridos);
      ADD_FAILURE() << dias << " dias";
    } catch (const runtime::Exception &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("[Erro 2043] Emp/Rev/Mes/Ano [1.2] [7] [2025] não possui calendário "
                                            "definido.\r\nDefinir em Configuração > Cadastros > Calendário."));
    }
  }
}
