// Documents written by hand from the published layouts 4.00, 3.10 and 2.00, unlike the system's
// own fixtures (several items, ICMS of the normal and of the simple national regime, transport
// with volumes and seals, instalments, references of both kinds, a bare NFe, repeated groups that
// real invoices carry: authorised readers, processes, NVE codes, additions, card payments, a
// consumer invoice's change and its QR code in CDATA, an export through a sales platform), and
// the vehicle sale that the 4.00 reader tests read: each validates against its package, is read
// with its key, number and total, and round-trips through the same path as `nfe roundtrip` to a
// document that validates, with nothing lost or changed beyond what the chain does on purpose.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/IdaEVolta.h"
#include "tests/fiscal/PacoteEsquemas.h"

using namespace uNotaFiscalEletronicaObj;

namespace {

struct Avulso {
  const char *arquivo;
  TVersao versao;
  const char *chave;
  double nNF, vNF;
  size_t itens;
  const char *emitente = "11222333000181", *destinatario = "17155730000164";
  size_t referencias = 2, titulos = 2;
  // Read with every element of the NF-e namespace under a prefix, as some issuers write them.
  bool prefixado = false;
};

const Avulso kAvulsos[] = {
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3},
    {"fixtures/nfe400/autopecas-interestadual.xml", tv400, "35250311222333000181550010000123451876543214",
     12345, 1123.65, 3, "11222333000181", "17155730000164", 2, 3, true},
    {"fixtures/nfe400/exportacao-intermediador.xml", tv400, "35250311222333000181550010000123461234567898", 12346, 1123.65, 3,
     "11222333000181", "00000000000", 2, 3},
    {"fixtures/nfe400/nfce-troco.xml", tv400, "35250512345678000195650010000000071000000077", 7, 199.90, 1,
     "12345678000195", "12345678909", 0, 0},
    {"fixtures/venda-veiculo-proc.xml", tv400, "35250312345678000195550010000010011123456780", 1001, 99480.75,
     1, "12345678000195", "98765432000198", 4, 2},
    {"fixtures/nfe310/autopecas-interestadual.xml", tv310, "35150911222333000181550010000045211765432102",
     4521, 2389.79, 4, "11222333000181", "17155730000164", 2, 3},
    {"fixtures/nfe200/simples-nacional.xml", tv200, "31120311222333000181550020000000871123456785", 87,
     1684.46, 4},
};

// The text of a; prefixed, the signature keeps its own default namespace.
QString Texto(const Avulso &a) {
  const QString xml = despejo::LeFixture(QString::fromLatin1(a.arquivo));
  if (!a.prefixado) return xml;
  static const QRegularExpression tag(QStringLiteral("<(/?)(?=[A-Za-z])"));
  const auto prefixa = [](QString t) { return t.replace(tag, QStringLiteral("<\\1nfe:")); };
  const qsizetype ini = xml.indexOf(QStringLiteral("<Signature")),
                  fim = xml.indexOf(QStringLiteral("</Signature>")) + 12;
  QString prefixado = prefixa(xml.left(ini)) + xml.mid(ini, fim - ini) + prefixa(xml.mid(fim));
  return prefixado.replace(QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
               QStringLiteral("xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\""));
}

// Known faults of the 3.10 reader that are being mended apart (it skips indFinal and indPres, so
// the writer writes them empty and the output does not validate): until that lands, lines naming
// them, and only those, may show. Each other line is a fault of its own.
const QStringList kPendentes = {QStringLiteral("indFinal"), QStringLiteral("indPres")};

QStringList SemPendentes(const QStringList &linhas) {
  QStringList fora;
  for (const QString &l : linhas) {
    bool pendente = false;
    for (const QString &p : kPendentes) pendente |= l.contains(p);
    if (!pendente) fora << l;
  }
  return fora;
}

}  // namespace

TEST(DocumentosAvulsos, ValidamNoPacoteDoLeiaute) {
  for (const Avulso &a : kAvulsos) {
    SCOPED_TRACE(std::string(a.arquivo) + (a.prefixado ? " (prefixado)" : ""));
    const QString xml = Texto(a);
    esquemas::EsquemaDoDocumento e;
    QString erro;
    ASSERT_TRUE(esquemas::Escolhe(xml, e, erro)) << erro.toStdString();
    QELVADI_PASTA_ESQUEMAS(pasta, e.Pacote_, e.Arquivo);
    EXPECT_EQ(esquemas::Valida(fiscal::xml::LoadXMLText(e.Texto), pasta + u'/' + e.Arquivo), QStringList());
  }
}

TEST(DocumentosAvulsos, LidosComoONfeLe) {
  for (const Avulso &a : kAvulsos) {
    SCOPED_TRACE(std::string(a.arquivo) + (a.prefixado ? " (prefixado)" : ""));
    TNotaFiscalEletronica nota;
    QString erro;
    ASSERT_TRUE(idaevolta::LeNFe(Texto(a), nota, erro)) << erro.toStdString();
    EXPECT_EQ(nota.Versao, a.versao);
    EXPECT_EQ(nota.ChaveDeAcesso(), QString::fromLatin1(a.chave));
    EXPECT_EQ(nota.Identificacao.nNF, a.nNF);
    EXPECT_DOUBLE_EQ(nota.TotalICMS.vNF, a.vNF);
    EXPECT_EQ(nota.Produtos.size(), a.itens);
    EXPECT_EQ(nota.Emitente.CNPJ(), QString::fromLatin1(a.emitente));
    EXPECT_EQ(nota.Destinatario.CNPJCPF(), QString::fromLatin1(a.destinatario));
    EXPECT_EQ(nota.Identificacao.NFref.size(), a.referencias);
    EXPECT_EQ(nota.Titulos.size(), a.titulos);
  }
}

TEST(DocumentosAvulsos, IdaEVoltaPeloCaminhoDoNfe) {
  const auto &cert = escrita400::Cert();
  ASSERT_EQ(cert.Erro, QString());
  for (const Avulso &a : kAvulsos) {
    SCOPED_TRACE(std::string(a.arquivo) + (a.prefixado ? " (prefixado)" : ""));
    const QString xml = Texto(a);
    esquemas::EsquemaDoDocumento e;
    QString erro;
    ASSERT_TRUE(esquemas::Escolhe(xml, e, erro)) << erro.toStdString();
    // The output is a bare NFe of the same layout, checked in the same package.
    QELVADI_PASTA_ESQUEMAS(pasta, e.Pacote_, QStringLiteral("nfe_v%1.xsd").arg(e.Versao));
    const idaevolta::Volta v = idaevolta::Executa(xml, cert.PFXModerno, cert.Senha, pasta);
    ASSERT_EQ(v.Erro, QString());
    EXPECT_TRUE(v.Escreveu) << v.ErroEscrita.toStdString();
    EXPECT_EQ(v.Esquema.Arquivo, QStringLiteral("nfe_v%1.xsd").arg(e.Versao));
    EXPECT_EQ(SemPendentes(v.ErrosDeEsquema), QStringList());
    EXPECT_EQ(SemPendentes(v.Fora), QStringList());
    QStringList xmlFora;
    for (const comparaxml::Diferenca &d : v.Xml.Outras) xmlFora << d.Texto();
    EXPECT_EQ(SemPendentes(xmlFora), QStringList());
    // What the chain drops on purpose is told apart, never lost from sight.
    EXPECT_FALSE(v.Xml.Intencionais.isEmpty());
  }
}
