// The NF-e 4.00 chain on a generated invoice of 990 items (vehicles and parts, with ICMS,
// PIS/COFINS and IBS/CBS), and on one of 99: XMLToNota, NotaToXML, AssinaXml with a throw-away
// certificate and ValidaXML against nfe_v4.00.xsd, each against a plain libxml2 parse and
// serialize of the same text. Targets: read <= 15x, write <= 15x, sign <= 5x, validate <= 10x the
// plain parse; 990 / 99 items <= 15 for each step.
//
// The schemas are looked for in QELVADI_NFE_SCHEMAS, else ../shared/nfe-schemas beside the
// checkout (or the worktree's checkout).

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "fiscal/serializer/NFeUtil.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/CertificadoTeste.h"

using namespace uNotaFiscalEletronicaObj;
using uNFeSerializer::TNFeSerializer;

namespace {

template <class T>
T &Novo(TLista<T> &lista) {
  lista.push_back(std::make_unique<T>());
  return *lista.back();
}

void Endereco(TEndereco &e, const QString &rua) {
  e.SetxLgr(rua);
  e.Setnro(QStringLiteral("100"));
  e.SetxBairro(QStringLiteral("Centro"));
  e.cMun = 3550308;
  e.SetxMun(QStringLiteral("Sao Paulo"));
  e.SetUF(QStringLiteral("SP"));
  e.CEP = 1001000;
  e.cPais = 1058;
  e.SetxPais(QStringLiteral("Brasil"));
  e.fone = QStringLiteral("1133334444");
}

std::unique_ptr<TNotaFiscalEletronica> Nota(int itens) {
  auto n = std::make_unique<TNotaFiscalEletronica>();
  n->Versao = tv400;
  n->TimeZone = -3;
  n->GeraTagsReforma = n->DeveGerarTotaisCBSIBS = n->DeveGerarIBSeCBSNosTotais = true;
  TIde &ide = n->Identificacao;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.SetnatOp(QStringLiteral("Venda de veiculos e pecas"));
  ide.modNF = QStringLiteral("55");
  ide.serie = 1;
  ide.nNF = 1001;
  ide.dhEmi = runtime::EncodeDateTime(2025, 3, 10, 10, 0, 0, 0);
  ide.tpNF = tnSaida;
  ide.cMunFG = 3550308;
  ide.indFinal = QStringLiteral("0");
  ide.indPres = QStringLiteral("1");
  ide.verProc = QStringLiteral("Qelvadi");
  n->Emitente.SetCNPJ(QStringLiteral("12345678000195"));
  n->Emitente.SetxNome(QStringLiteral("Revenda de Veiculos Ltda"));
  n->Emitente.SetxFant(QStringLiteral("Revenda"));
  Endereco(n->Emitente.enderEmit, QStringLiteral("Avenida Brasil"));
  n->Emitente.IE = QStringLiteral("111222333444");
  n->Emitente.CRT = QStringLiteral("3");
  n->Destinatario.SetCNPJCPF(QStringLiteral("98765432000198"));
  n->Destinatario.SetxNome(QStringLiteral("Locadora de Veiculos Ltda"));
  Endereco(n->Destinatario.enderDest, QStringLiteral("Rua das Flores"));
  n->Destinatario.SetIE(QStringLiteral("123456789012"));
  double total = 0;
  for (int i = 0; i < itens; ++i) {
    TProduto &p = Novo(n->Produtos);
    const bool veiculo = i % 10 == 0;
    const double valor = veiculo ? 100000 : 150;
    p.SetcProd(QStringLiteral("COD-%1").arg(i));
    p.SetxProd(veiculo ? QStringLiteral("Automovel 2.0 Flex") : QStringLiteral("Filtro de oleo"));
    p.SetNCM(veiculo ? QStringLiteral("87032310") : QStringLiteral("84212300"));
    p.CFOP = QStringLiteral("5102");
    p.cEAN = p.cEANTrib = QStringLiteral("SEM GTIN");
    p.uCom = p.uTrib = QStringLiteral("UN");
    p.qCom = p.qTrib = 1;
    p.vUnCom = p.vUnTrib = p.vProd = valor;
    p.indTot = 1;
    if (veiculo) {
      TVeiculos &v = p.veicProd;
      v.tpOp = toVendaConcessionaria;
      v.chassi = QStringLiteral("9BWZZZ377VT%1").arg(i, 6, 10, QLatin1Char('0'));
      v.cCor = QStringLiteral("0001");
      v.SetxCor(QStringLiteral("Prata"));
      v.pot = QStringLiteral("150");
      v.CM3 = QStringLiteral("1998");
      v.pesoL = QStringLiteral("1.2500");
      v.pesoB = QStringLiteral("1.3500");
      v.nSerie = QStringLiteral("123456789");
      v.tpComb = QStringLiteral("16");
      v.nMotor = QStringLiteral("MOT%1").arg(i);
      v.CMKG = QStringLiteral("1.8000");
      v.dist = QStringLiteral("2.65");
      v.anoMod = v.anoFab = 2025;
      v.tpPint = QStringLiteral("M");
      v.tpVeic = 6;
      v.espVeic = 1;
      v.VIN = QStringLiteral("N");
      v.condVeic = 1;
      v.cMod = QStringLiteral("123456");
      v.cCorDENATRAN = QStringLiteral("10");
      v.lota = 5;
    }
    TImposto &t = p.Imposto;
    t.ICMS.orig = QStringLiteral("0");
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
  n->Frete.modFrete = pcSemFrete;
  TTPag &pag = Novo(n->Pag);
  pag.tPag = 1;
  pag.vPag = total;
  n->RespTecnico.CNPJ = QStringLiteral("11222333000181");
  n->RespTecnico.XContato = QStringLiteral("Suporte");
  n->RespTecnico.Email = QStringLiteral("suporte@example.com");
  n->RespTecnico.Fone = QStringLiteral("1144445555");
  return n;
}

QString PastaEsquemas() {
  QStringList raizes;
  if (!qEnvironmentVariableIsEmpty("QELVADI_NFE_SCHEMAS")) raizes << qEnvironmentVariable("QELVADI_NFE_SCHEMAS");
  raizes << QStringLiteral(QELVADI_FONTE "/../shared/nfe-schemas") << QStringLiteral(QELVADI_FONTE "/../../shared/nfe-schemas");
  for (const QString &raiz : raizes) {
    QDirIterator it(raiz, {QStringLiteral("nfe_v4.00.xsd")}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) return QFileInfo(it.next()).absolutePath();
  }
  return QString();
}

qsizetype ParseESerializa(const QByteArray &texto) {
  xmlDocPtr doc = xmlReadMemory(texto.constData(), int(texto.size()), nullptr, "UTF-8", XML_PARSE_NONET);
  xmlChar *mem = nullptr;
  int tamanho = 0;
  xmlDocDumpMemory(doc, &mem, &tamanho);
  xmlFree(mem);
  xmlFreeDoc(doc);
  return tamanho;
}

template <class F>
double Tempo(F &&f) {
  QElapsedTimer t;
  t.start();
  f();
  return double(t.nsecsElapsed()) / 1e6;
}

struct Tempos {
  double ler = 1e300, gravar = 1e300, assinar = 1e300, validar = 1e300, simples = 1e300;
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
    r.gravar = std::min(r.gravar, Tempo([&] {
                          QString x, e;
                          s.NotaToXML(*nota, x, e);
                        }));
    r.ler = std::min(r.ler, Tempo([&] {
                       TNotaFiscalEletronica lida;
                       QString e;
                       s.XMLToNota(assinado, lida, e);
                     }));
    r.assinar = std::min(r.assinar, Tempo([&] {
                           QString a, m;
                           util.AssinaXml(NFeUtil::svnfeRecepcaoLote, xml, {}, a, m, cert.PFXModerno, cert.Senha);
                         }));
    r.validar = std::min(r.validar, Tempo([&] {
                           QString m;
                           util.ValidaXML(xsd, assinado, m);
                         }));
    r.simples = std::min(r.simples, Tempo([&] { ParseESerializa(bytes); }));
  }
  return true;
}

}  // namespace

int main() {
  const QString pasta = PastaEsquemas();
  if (pasta.isEmpty()) {
    std::fprintf(stderr, "nfe_v4.00.xsd não encontrado (QELVADI_NFE_SCHEMAS ou ../shared/nfe-schemas)\n");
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

  std::printf("NF-e 4.00, nota de 990 itens (%lld bytes assinada) e de 99 itens (%lld bytes)\n",
              (long long)grande.bytes, (long long)pequena.bytes);
  std::printf("  libxml2 parse + serialize: %9.2f ms | %8.2f ms\n", grande.simples, pequena.simples);
  const struct {
    const char *nome;
    double g, p, meta;
  } linhas[] = {{"XMLToNota", grande.ler, pequena.ler, 15},
                {"NotaToXML", grande.gravar, pequena.gravar, 15},
                {"AssinaXml", grande.assinar, pequena.assinar, 5},
                {"ValidaXML", grande.validar, pequena.validar, 10}};
  for (const auto &l : linhas)
    std::printf("  %-10s %9.2f ms | %8.2f ms   razão / libxml2: %6.2f (meta <= %g)   990 / 99: %6.2f (meta <= 15)\n",
                l.nome, l.g, l.p, l.g / grande.simples, l.meta, l.g / l.p);
  return 0;
}
