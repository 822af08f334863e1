// The NF-e 2.00 reader on a bare invoice whose additional information is written as many distinct
// character-data sections, about 30 KB and 300 KB of them, timed from one run each (best of a
// few). The flattening of the sections must grow close to linearly: time(300 KB) / time(30 KB)
// <= 15.
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/support/Medicao.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/serializer/uNFeSerializer.h"

namespace {

QString Nota(qsizetype tamanho) {
  QString secoes;
  for (int i = 0; secoes.size() < tamanho; ++i) secoes += QStringLiteral("<![CDATA[linha <%1> ]]>").arg(i);
  return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"2.00\" "
                        "Id=\"NFe35120512345678000195550010000010011123456780\"><ide><mod>55</mod></ide>"
                        "<infAdic><infCpl>%1</infCpl></infAdic></infNFe></NFe>")
      .arg(secoes);
}

// Best of Vezes readings, in milliseconds; Tamanho gets the additional information's size.
double Mede(const QString &texto, int vezes, qsizetype &tamanho) {
  std::vector<double> tempos;
  for (int k = 0; k < vezes; ++k) {
    uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
    QString erro;
    tempos.push_back(bench::Tempo([&] { uNFeSerializer::XMLToNotaFiscal(texto, nota, erro); }));
    if (!erro.isEmpty()) std::printf("erro: %s\n", qPrintable(erro));
    tamanho = nota.infCpl().size();
  }
  return *std::min_element(tempos.begin(), tempos.end());
}

}  // namespace

int main() {
  qsizetype pequeno = 0, grande = 0;
  const double tp = Mede(Nota(30 * 1024), 10, pequeno);
  const double tg = Mede(Nota(300 * 1024), 3, grande);
  std::printf("NF-e 2.00 com seções de texto em infCpl\n");
  std::printf("  30 KB: infCpl %7lld caracteres  %9.2f ms\n", (long long)pequeno, tp);
  std::printf(" 300 KB: infCpl %7lld caracteres  %9.2f ms\n", (long long)grande, tg);
  std::printf(" razão: %.1f (alvo <= 15)\n", tg / tp);
  return 0;
}
