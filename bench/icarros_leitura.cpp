// Reading iCarros answers into their message classes against parsing the same texts alone, in the
// same run: a versions answer of 5,000 versions and a marketplace answer of 2,000 ads (CPU of
// each, and the ratio; target: reading at most 3x the parse).
// Usage: bench_icarros_leitura [repetitions]   (default 20)

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "bench/support/Medidas.h"
#include "core/icarros/MensagensCatalogo.h"
#include "core/icarros/MensagensMarketPlaces.h"

using namespace ICarros;

namespace {

// Builds two synthetic answers by filling message objects and serialising them with AsJSON, so the
// timed text has the layout its own class writes. main passes each text to Mede along with the
// class that reads it back. Mede runs the bare parse and then the full read the same number of
// times through Cpu, and its verdicts decide the exit code.
QString RespostaVersoes(int quantas) {
  TRetornoServico8Class r;
  r.Status = std::make_unique<TStatusClass>();
  r.Status->Descricao = QStringLiteral("Ok");
  r.Status->Versao = QStringLiteral("1.0");
  for (int i = 0; i < quantas; ++i) {
    auto v = std::make_unique<TVersoesClass>();
    // AnoInicial cycles through 2018 to 2022, so it stays below AnoFinal. Version 7 starts in 2020
    // and has EmLinha true, since 7 % 3 is 1.
    v->AnoFinal = 2024, v->AnoInicial = 2018 + i % 5, v->EmLinha = i % 3 != 0;
    v->FipeId = QStringLiteral("00%1-%2").arg(4000 + i).arg(i % 10);
    for (int f = 0; f < 3; ++f) {
      v->Fotos << QStringLiteral("https://fotos.example/versoes/%1/%2.jpg").arg(i).arg(f);
      v->FotosWithVersion << QStringLiteral("https://fotos.example/versoes/%1/%2.jpg?v=%3").arg(i).arg(f).arg(i % 7);
    }
    v->Id = 100000 + i, v->MarcaId = 1 + i % 40, v->ModeloId = 1000 + i % 900, v->ModeloImagemVersao = i % 12;
    v->MolicarId = 500000 + i, v->Nome = QStringLiteral("Versão %1 1.0 Flex Automático").arg(i);
    // Twelve numbers three apart, shifted by i % 5: version 7 gets 2, 5, 8 and so on up to 35.
    for (int o = 0; o < 12; ++o) v->Opcionais.push_back(o * 3 + i % 5);
    v->PrecoZeroKm = 65990.9 + i;
    r.Versoes.push_back(std::move(v));
  }
  return r.AsJSON();
}

QString RespostaMarketPlaces(int quantos) {
  TRetornoServico72Class r;
  r.Status = std::make_unique<TStatusClass>();
  r.Status->Descricao = QStringLiteral("Ok");
  for (int i = 0; i < quantos; ++i) {
    auto a = std::make_unique<TAnuncioMarketPlacesClass>();
    // The modulo keeps the numeric part at four digits, 1000 to 9999, however many ads are asked
    // for.
    a->id = QStringLiteral("an-%1").arg(i), a->plate = QStringLiteral("ABC%1").arg(1000 + i % 9000);
    a->text = QStringLiteral("Veículo revisado, único dono, manual e chave reserva. Anúncio %1").arg(i);
    a->trimName = QStringLiteral("LT 1.0 Turbo"), a->zipcode = QStringLiteral("01310100"), a->state = QStringLiteral("SP");
    a->urlPhotos = QStringLiteral("https://fotos.example/anuncios/%1/").arg(i);
    a->trimId = 998877 + i, a->colorId = i % 12, a->km = 1000 * (i % 150), a->fuelId = 1 + i % 4;
    a->dealerId = 12345, a->makeId = 10, a->modelId = 220 + i % 30, a->dealerPhone = qint64(1133334444);
    a->doors = 4, a->modelYear = 2020, a->productionYear = 2019, a->transmission = QStringLiteral("MANUAL");
    a->spotLight = i % 2 == 0;
    for (int f = 0; f < 8; ++f) a->photosIds << QStringLiteral("ft-%1-%2").arg(i).arg(f);
    a->tags << QStringLiteral("OFERTA") << QStringLiteral("REVISADO");
    for (int e = 0; e < 10; ++e) a->equipmentsIds << QString::number(e * 7);
    a->price = 45000.0 + i, a->priceResale = 43500.5 + i;
    a->creationDate = TOpcional::DataHora(44000.5 + i % 300);
    // Both levels start as null pointers, so publishes and then ICARROS must be created before the
    // fields below are written.
    a->publishes = std::make_unique<TPublishes72Class>();
    a->publishes->ICARROS = std::make_unique<TICARROS72Class>();
    a->publishes->ICARROS->feature1 = true, a->publishes->ICARROS->trimId = QString::number(998877 + i);
    a->publishes->ICARROS->planId = QStringLiteral("501"), a->publishes->ICARROS->priorityId = QString::number(1 + i % 5);
    a->lastInteration = TOpcional::DataHora(44300.25), a->tipoAnuncio = QStringLiteral("U");
    r.Retorno.push_back(std::move(a));
  }
  return r.AsJSON();
}

// CPU seconds of `repeticoes` runs of f.
template <class F>
double Cpu(int repeticoes, F &&f) {
  // Returns the total over all the runs, not the time of one; Mede divides by the repetitions when
  // it prints.
  const double inicio = bench::CpuSegundos();
  for (int i = 0; i < repeticoes; ++i) f();
  return bench::CpuSegundos() - inicio;
}

template <class T>
bool Mede(const char *nome, const QString &texto, int repeticoes) {
  // j lives outside the loop and is reused by each parse, whereas the reading builds and destroys
  // a fresh T every time, so its figure includes allocating and freeing the message objects.
  ZynUtils::Json j;
  const double parse = Cpu(repeticoes, [&] {
    // A text that did not parse would leave a meaningless divisor for the ratio, so the run stops
    // here.
    if (!ZynUtils::ParseJSON(texto, j)) std::abort();
  });
  const double leitura = Cpu(repeticoes, [&] {
    T r;
    r.AssignFromJSON(texto);
  });
  // Both totals cover the same number of runs and divide directly. With 20 repetitions, 0.4 s of
  // parsing and 1.0 s of reading print as 20 ms and 50 ms per answer, a ratio of 2.50x.
  const double razao = leitura / parse;
  std::printf("%s: %.1f MB of text\n", nome, double(texto.toUtf8().size()) / 1048576.0);
  std::printf("  parse alone:          %.1f ms per answer (CPU)\n", parse * 1000 / repeticoes);
  std::printf("  read into the classes: %.1f ms per answer (CPU)\n", leitura * 1000 / repeticoes);
  std::printf("  read / parse: %.2fx (target <= 3x)%s\n", razao, razao <= 3 ? "" : "  ** over target **");
  return razao <= 3;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // atoi gives 0 for text that is not a number; the floor of 1 keeps the per-answer divisions
  // valid.
  const int repeticoes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  // Both results are stored before they are combined, so the marketplace answer is measured even
  // when the versions answer misses its target.
  const bool versoes = Mede<TRetornoServico8Class>("versions answer, 5,000 versions", RespostaVersoes(5000), repeticoes);
  const bool anuncios =
      Mede<TRetornoServico72Class>("marketplace answer, 2,000 ads", RespostaMarketPlaces(2000), repeticoes);
  return versoes && anuncios ? 0 : 1;
}
