// The NF-e 4.00 chain on a generated invoice of 990 items (vehicles and parts, with ICMS,
// PIS/COFINS and IBS/CBS), and on one of 99: XMLToNota, NotaToXML, AssinaXml with a throw-away
// certificate and ValidaXML against nfe_v4.00.xsd, each against a plain libxml2 parse and
// serialize of the same text. Targets: read <= 15x, write <= 15x, sign <= 5x, validate <= 10x the
// plain parse; 990 / 99 items <= 15 for each step. Then the growth of reading and writing on
// longer runs: 5,000 items against 500, at most 11x (the layout stops at 990 items per invoice,
// so these two are neither signed nor validated; the reader and the writer take any number).
//
// The schemas are found as the tests find them (QELVADI_NFE_SCHEMAS, or ../shared/nfe-schemas
// beside the checkout); the invoice is the writer tests' base invoice with more items.


#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/support/Medicao.h"
#include "platform/os/HeapPolicy.h"
#include "bench/support/Pares.h"
#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/EsquemasNFe.h"
#include "tests/support/CertificadoTeste.h"

using namespace uNotaFiscalEletronicaObj;
using bench::ParseESerializa;
using bench::Tempo;
using uNFeSerializer::TNFeSerializer;

namespace {

// The tests' base invoice with Itens items: one car in ten, the others parts; ICMS 00, PIS and
// COFINS 01, IBS and CBS.
std::unique_ptr<TNotaFiscalEletronica> Nota(int itens) {
  auto n = escrita400::NotaBase();
  n->GeraTagsReforma = n->DeveGerarTotaisCBSIBS = n->DeveGerarIBSeCBSNosTotais = true;
  n->Produtos.clear();
  double total = 0;
  for (int i = 0; i < itens; ++i) {
    TProduto &p = escrita400::NovoItem(*n);
    const bool veiculo = i % 10 == 0;
    const double valor = veiculo ? 100000 : 150;
    if (veiculo) escrita400::Veiculo(p, QStringLiteral("9BWZZZ377VT%1").arg(i, 6, 10, QLatin1Char('0')));
    p.SetcProd(QStringLiteral("COD-%1").arg(i));
    p.vUnCom = p.vUnTrib = p.vProd = valor;
    TImposto &t = p.Imposto;
    t.ICMS.SetCST(QStringLiteral("00"));
    t.ICMS.modBC = miValorOperacao;
    t.ICMS.vBC = valor;
    t.ICMS.pICMS = 18;
    t.ICMS.vICMS = valor * 0.18;
    t.Pis.CST = t.Cofins.CST = QStringLiteral("01");
    t.Pis.vBC = t.Cofins.vBC = valor;
    t.Pis.pPIS = 1.65;
    t.Pis.vPIS = valor * 0.0165;
    t.Cofins.pCOFINS = 7.6;
    t.Cofins.vCOFINS = valor * 0.076;
    t.TribNFe.CST = QStringLiteral("000");
    t.TribNFe.cClassTrib = QStringLiteral("000001");
    t.TribNFe.GIBSCBS.vBC = valor;
    t.IND_GIBSCBS = 1;
    t.IBSCBS.IBSUF.pIBSUF = 0.1;
    t.IBSCBS.IBSUF.vIBSUF = valor * 0.001;
    t.IBSCBS.vIBS = valor * 0.001;
    t.IBSCBS.CBS.pCBS = 0.9;
    t.IBSCBS.CBS.vCBS = valor * 0.009;
    total += valor;
  }
  n->TotalICMS.vProd = n->TotalICMS.vNF = n->TotalICMS.vBC = total;
  n->TotalICMS.vICMS = total * 0.18;
  n->TotalIBSCBSTot.vBCIBSCBS = total;
  n->Pag[0]->vPag = total;
  return n;
}

// The best of the turns of one step, by the wall clock and by the process's CPU time (on a busy
// machine the wall clock of a long run also counts the neighbours).
struct Melhor {
  double parede = 1e300, cpu = 1e300;
  template <class F>
  void Mede(F &&f) {
    const double inicio = bench::CpuSegundos();
    parede = std::min(parede, Tempo(f));
    cpu = std::min(cpu, (bench::CpuSegundos() - inicio) * 1e3);
  }
};

struct Tempos {
  Melhor ler, gravar, assinar, validar, simples;
  qsizetype bytes = 0;
};

// Every step of the chain on one invoice, the best of Voltas turns.
bool Mede(int itens, int voltas, const testsupport::CertificadoTeste &cert, const QString &xsd, Tempos &r) {
  auto nota = Nota(itens);
  QString xml, erro;
  TNFeSerializer s;
  if (!s.NotaToXML(*nota, xml, erro)) {
    std::fprintf(stderr, "NotaToXML: %s\n", qPrintable(erro));
    return false;
  }
  NFeUtil::TNFeUtil util;
  QString assinado, msg;
  if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, xml, {}, assinado, msg, cert.PFXModerno, cert.Senha)) {
    std::fprintf(stderr, "AssinaXml: %s\n", qPrintable(msg));
    return false;
  }
  if (!util.ValidaXML(xsd, assinado, msg)) {
    std::fprintf(stderr, "ValidaXML: %s\n", qPrintable(msg));
    return false;
  }
  const QByteArray bytes = assinado.toUtf8();
  r.bytes = bytes.size();
  for (int k = 0; k < voltas; ++k) {
    r.gravar.Mede([&] {
      QString x, e;
      s.NotaToXML(*nota, x, e);
    });
    r.ler.Mede([&] {
      TNotaFiscalEletronica lida;
      QString e;
      s.XMLToNota(assinado, lida, e);
    });
    r.assinar.Mede([&] {
      QString a, m;
      util.AssinaXml(NFeUtil::svnfeRecepcaoLote, xml, {}, a, m, cert.PFXModerno, cert.Senha);
    });
    r.validar.Mede([&] {
      QString m;
      util.ValidaXML(xsd, assinado, m);
    });
    r.simples.Mede([&] { ParseESerializa(bytes); });
  }
  return true;
}

}  // namespace

int main() {
  os::KeepFreedMemory();  // the heap as the program keeps it (see HeapPolicy.h)
  if (qEnvironmentVariableIsEmpty("QELVADI_SOURCE_DIR")) qputenv("QELVADI_SOURCE_DIR", QELVADI_FONTE);
  QString erro;
  const QString pasta = esquemas::PastaDoEsquema(QStringLiteral("nfe_v4.00.xsd"), &erro);
  if (pasta.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(erro));
    return 1;
  }
  const testsupport::CertificadoTeste cert;
  if (!cert.Erro.isEmpty()) {
    std::fprintf(stderr, "certificado de teste: %s\n", qPrintable(cert.Erro));
    return 1;
  }
  const QString xsd = pasta + QStringLiteral("/nfe_v4.00.xsd");
  Tempos grande, pequena;
  if (!Mede(990, 5, cert, xsd, grande) || !Mede(99, 15, cert, xsd, pequena)) return 1;

  std::printf("NF-e 4.00, nota de 990 itens (%lld bytes assinada) e de 99 itens (%lld bytes); parede | CPU\n",
              (long long)grande.bytes, (long long)pequena.bytes);
  std::printf("  libxml2 parse + serialize: %8.2f ms | %8.2f ms (990)   %6.2f ms | %6.2f ms (99)\n", grande.simples.parede,
              grande.simples.cpu, pequena.simples.parede, pequena.simples.cpu);
  const struct {
    const char *nome;
    const Melhor &g, &p;
    double meta;
  } linhas[] = {{"XMLToNota", grande.ler, pequena.ler, 15},
                {"NotaToXML", grande.gravar, pequena.gravar, 15},
                {"AssinaXml", grande.assinar, pequena.assinar, 5},
                {"ValidaXML", grande.validar, pequena.validar, 10}};
  for (const auto &l : linhas)
    std::printf("  %-10s %8.2f | %8.2f ms   razão / libxml2: %5.2f | %5.2f (meta <= %g)   990 / 99: %6.2f | %6.2f (meta <= 15)\n",
                l.nome, l.g.parede, l.g.cpu, l.g.parede / grande.simples.parede, l.g.cpu / grande.simples.cpu, l.meta,
                l.g.parede / l.p.parede, l.g.cpu / l.p.cpu);

  // The growth: each round a pair, 500 items and 5,000, the median of the per-pair ratios (Pares.h).
  auto nota500 = Nota(500), nota5000 = Nota(5000);
  TNFeSerializer s;
  QString xml500, xml5000, e;
  s.NotaToXML(*nota500, xml500, e);
  s.NotaToXML(*nota5000, xml5000, e);
  const auto grava = [&](TNotaFiscalEletronica &n) {
    return bench::MedeAqui([&] {
      QString x, e2;
      s.NotaToXML(n, x, e2);
    });
  };
  const auto le = [&](const QString &x) {
    return bench::MedeAqui([&] {
      TNotaFiscalEletronica lida;
      QString e2;
      s.XMLToNota(x, lida, e2);
    });
  };
  const bench::TPares gravar = bench::Pareia(15, [&] { return grava(*nota500); }, [&] { return grava(*nota5000); });
  const bench::TPares ler = bench::Pareia(15, [&] { return le(xml500); }, [&] { return le(xml5000); });
  std::printf("crescimento, 5000 / 500 itens: medianas %.2f / %.2f ms (NotaToXML), %.2f / %.2f ms (XMLToNota)\n",
              bench::Mediana(gravar.Paredes(gravar.b)) * 1e3, bench::Mediana(gravar.Paredes(gravar.a)) * 1e3,
              bench::Mediana(ler.Paredes(ler.b)) * 1e3, bench::Mediana(ler.Paredes(ler.a)) * 1e3);
  bench::Relata("XMLToNota 5000 / 500 itens", ler, 11);
  bench::Relata("NotaToXML 5000 / 500 itens", gravar, 11);
  return 0;
}
