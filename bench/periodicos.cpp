// The periodic revision schedule of one brand's cycle against a plain INSERT ... SELECT of the
// same number of schedule rows: for N vehicles (default 10,000, then twice as many) with 8 items
// each, CalculaPeriodicos builds every row, then the rows are deleted and written again by one
// INSERT ... SELECT over the vehicles and items. Prints both wall and CPU times (the embedded
// database runs in this process, so its CPU time is counted; on a busy machine the wall clock
// counts the neighbours too), their CPU ratio per size and the growth from the first size to the
// second. Targets: ratio at most 10, growth no worse than linear (at most about 2 for twice the
// vehicles).
//
//   build/bench/bench_periodicos [vehicles]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/data/DatabaseScripts.h"
#include "bench/support/Medidas.h"

namespace {

// Seconds of wall clock and of CPU of one step.
struct TTempo {
  double parede = 0, cpu = 0;
};

template <class F>
TTempo Tempo(F &&f) {
  QElapsedTimer t;
  t.start();
  const double cpu = bench::CpuSegundos();
  f();
  return {bench::Segundos(t), bench::CpuSegundos() - cpu};
}

struct TMedida {
  TTempo calcula, insere;
};

TMedida Mede(const QString &banco, int veiculos) {
  {
    data::CreateDatabaseOptions opcoes;
    opcoes.forcedWrites = false;
    auto conn = data::CreateDatabaseFromScripts(banco, opcoes);
    for (const char *c : {
             "insert into VEI_FAMILIA (EMPRESA, FAMILIA, MARCA) values (1, 1, 'VW')",
             "insert into VEI_MODELO (EMPRESA, MODELO, FAMILIA) values (1, 'M1', 1)",
             "insert into OFI_CICLO_MODELO (ID, MARCA, MODELO) values (1, 'VW', 'M1')",
             "insert into OFI_CICLO_MODELO_ANO (ID, ID_CICLO_MODELO, ID_PERIODICO, ANO_INI, ANO_FIM) values (1, 1, 10, "
             "2000, 2100)",
             "insert into OFI_CICLO_TAB_PERIODICOS (ID, REVISAO_RESETA_DATA) values (10, 'N')",
         })
      conn->ExecuteDirect(QString::fromLatin1(c));
    for (int i = 1; i <= 8; ++i) {
      conn->ExecuteDirect(QStringLiteral("insert into OFI_CICLO_TAB_PERIODICOS_ITENS (ID, ID_CICLO_TAB_PERIODICO, "
                                         "TIPO_REVISAO_SERVICO, KM, QTD_MESES, GRUPO_MANUTENCAO, MAODEOBRA) values (%1, "
                                         "10, %1, %2, %3, 2, 'R%1')")
                              .arg(i)
                              .arg(i * 10000)
                              .arg(i * 12));
      conn->ExecuteDirect(QStringLiteral("insert into OFI_REVISAO_SERVICO (TIPO_REVISAO_SERVICO, "
                                         "CONSIDERA_CLASSIFICAO_VEICULO) values (%1, '%2')")
                              .arg(i)
                              .arg(i % 2 ? QStringLiteral("S") : QStringLiteral("N")));
    }
    conn->ExecuteDirect(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                       "insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, ANO_MODELO, "
                                       "DTA_VENDA, KM_MEDIA) values (1, 'CH' || :i, 'M1', 2024, dateadd(mod(:i, 700) "
                                       "day to timestamp '2023-01-01 10:00'), mod(:i, 3) * 1000); i = i + 1; end end")
                            .arg(veiculos));
  }
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  apl.SetDataBase(banco);
  apl.SetUsuario(7);
  apl.SetEmpresa(1);
  apl.SetRevenda(2);
  apl.SetDataProcessamento(runtime::EncodeDate(2025, 6, 2));
  apl.SetFonteDataHora([](bool, bool) { return runtime::EncodeDate(2025, 6, 2) + 0.4; });
  TMedida m{};
  {
    TdmConexao dm;
    dm.AtribuiConexao();
    dm.Conecta();
    TdmGeral geral;
    TdmFuncoesGerais funcoes;
    m.calcula = Tempo([&] {
      funcoes.Servidor().CalculaPeriodicos(dm.SQLConnection, {}, 0, nullptr, false, QStringLiteral("VW"), {}, {}, {},
                                           false, false);
    });
    dm.ExecutaDML(QStringLiteral("delete from OFI_FICHA_PERIODICOS"));
    m.insere = Tempo([&] {
      dm.ExecutaDML(QStringLiteral(
          "insert into OFI_FICHA_PERIODICOS (CHASSI, KILOMETRAGEM, QTD_MESES, STATUS, TIPO_REVISAO, DTA_PREVISTA, "
          "TIPO_LCTO) select B.CHASSI, I.KM, I.QTD_MESES, 'P', I.TIPO_REVISAO_SERVICO, cast(dateadd(month, "
          "I.QTD_MESES, B.DTA_VENDA) as date), 'A' from OFI_FICHA_SEGUIMENTO B cross join "
          "OFI_CICLO_TAB_PERIODICOS_ITENS I"));
    });
  }
  Aplicacao = nullptr;
  return m;
}

}  // namespace

int main(int argc, char *argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  QTemporaryDir dir;
  double tempos[2] = {};
  for (int k = 0; k < 2; ++k) {
    const int veiculos = n * (k + 1);
    const TMedida m = Mede(dir.path() + QStringLiteral("/bench%1.fdb").arg(k), veiculos);
    tempos[k] = m.calcula.cpu;
    std::printf("%d veículos × 8 itens: CalculaPeriodicos %.2f s (CPU %.2f s), INSERT ... SELECT %.2f s (CPU %.2f s), "
                "razão de CPU %.2f (alvo: no máximo 10)\n",
                veiculos, m.calcula.parede, m.calcula.cpu, m.insere.parede, m.insere.cpu, m.calcula.cpu / m.insere.cpu);
  }
  std::printf("crescimento de CalculaPeriodicos (CPU) com o dobro de veículos: %.2f (linear: 2)\n", tempos[1] / tempos[0]);
  std::printf("pico de memória: %.0f MB\n", bench::PicoMemoriaMb());
  return 0;
}
