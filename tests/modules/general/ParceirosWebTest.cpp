// Partner portals opened in the browser (a recording launcher): the Avonale kinds and their
// messages, Itaú's dashboard address and the lead-capture address with its values encoded.
#include <gtest/gtest.h>

#include "modules/general/udmGeral.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/DateTime.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/PaginaPrivada.h"

namespace {

// Runs the partner portal calls of TdmGeral against a real test database while a recording
// launcher stands in for the browser. SetUp writes the portal addresses and the two salesmen that
// the calls read; each test then calls a portal method and compares its answer, its message and
// what the launcher recorded. Abertos turns those recorded starts back into addresses by reading
// the private pages on disk, so the pages have to survive until TearDown.
class Parceiros : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    // "update or insert ... matching" leaves one known row for company 1, dealership 2, whether or
    // not the database already had it. The 'S' matters: with 'N' the Avonale call stops at the
    // missing URL message.
    Executa(QStringLiteral("update or insert into VEI_PARAMETRO (EMPRESA, REVENDA, USA_INTEGRACAO_AVONALE, URL_AVONALE) "
                           "values (1, 2, 'S', 'https://fi.example') matching (EMPRESA, REVENDA)"));
    // The CPF is stored as a number, so leading zeros are lost and must come back in the address.
    // Salesman 42, inserted next, has a null CPF for the refusal cases.
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, CPF) values (1, 2, 41, 1234567)"));
    Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR) values (1, 2, 42)"));
    // The mixed case is deliberate input: the dashboard address is expected in lower case, while
    // the lead-capture address keeps the case stored here.
    Executa(QStringLiteral("update or insert into GER_REVENDA (EMPRESA, REVENDA, WS_CAPTURA_LEADS_ITAU) values (1, 2, "
                           "'https://Itau.example/Leads/captura-lead.html') matching (EMPRESA, REVENDA)"));
    apl.SetCNPJ(QStringLiteral("12345678000190"));
  }
  // Each start as program and the address its private page leads to; the command line itself
  // names only that page (owner-only), so no CPF, phone or e-mail shows on it.
  QStringList Abertos() {
    QStringList r;
    // Goes through the starts from the beginning of the test on every call, so a caller that wants
    // only the latest ones has to cut the list itself.
    for (const auto &s : navegador.Started()) {
      // These checks do not stop the helper, and value(0) yields an empty string when there are no
      // arguments, so a bad start is reported without an out-of-range read.
      EXPECT_EQ(s.arguments.size(), 1);
      const testsupport::TPaginaPrivada pagina = testsupport::PaginaPrivada(s.arguments.value(0));
      EXPECT_TRUE(s.arguments.value(0).startsWith(QStringLiteral("file://"))) << s.arguments.value(0).toStdString();
      EXPECT_TRUE(pagina.SoDono);
      r << s.program + u' ' + pagina.Destino;
    }
    return r;
  }
  void TearDown() override {
    os::RemovePrivatePages();
    ConexaoBanco::TearDown();
  }

  // Declaration order counts: each scope object holds the double declared just before it, so the
  // double is built first and destroyed last.
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  os::RecordingLauncher navegador;
  os::ScopedLauncher escopoNavegador{navegador};
};

}  // namespace

TEST_F(Parceiros, AvonalePorTipo) {
  TdmGeral geral;
  // Abertos puts the program before the address, hence "chromium" here; the Itaú pages are
  // expected through xdg-open instead.
  const QString base = QStringLiteral(
      "chromium https://fi.example/IntegracaoDMS.aspx?ReturnUrl=IntegracaoDMSInciarIntegracaoForm.aspx?");
  const QString faltaCpf = QStringLiteral("Cnpj da loja ou Cpf do vendedor não informado.");
  // An empty mensagem means the call must leave no message, and an empty aberto means no page may
  // open. Kind "X" with complete data has both empty and still answers true.
  const struct {
    const char *tipo;
    int vendedor, proposta;
    QString cnpj;
    bool resposta;
    QString mensagem, aberto;
  } casos[] = {
      // A CPF of seven digits goes with four leading zeros.
      {"I", 41, 900, QStringLiteral("111"), true, {}, base + QStringLiteral("Proposta=900,cpf=00001234567,CnpjLoja=111")},
      {"I", 41, 0, QStringLiteral("111"), false, QStringLiteral("Proposta, Cnpj da loja ou Cpf do vendedor não informado."), {}},
      {"S", 41, 0, QStringLiteral("111"), true, {}, base + QStringLiteral("Proposta=0,cpf=00001234567,CnpjLoja=111")},
      {"S", 42, 0, QStringLiteral("111"), false, faltaCpf, {}},  // salesman without CPF
      {"M", 41, 0, {}, false, faltaCpf, {}},                     // no store CNPJ
      {"M", 41, 0, QStringLiteral("111"), true, {}, base + QStringLiteral("monitoracao=true,cpf=00001234567,CnpjLoja=111")},
      {"OD", 41, 0, QStringLiteral("111"), true, {}, base + QStringLiteral("novodespachante=true,cpf=00001234567,CnpjLoja=111")},
      {"MD", 41, 0, QStringLiteral("111"), true, {},
       base + QStringLiteral("despachantemonitoracao=true,cpf=00001234567,CnpjLoja=111")},
      {"X", 41, 0, QStringLiteral("111"), true, {}, {}},  // another kind opens nothing
      // Another kind asks for the CPF and the store CNPJ as well.
      {"X", 42, 0, QStringLiteral("111"), false, faltaCpf, {}},
      {"X", 41, 0, {}, false, faltaCpf, {}},
  };
  for (const auto &c : casos) {
    const qsizetype antes = navegador.Started().size();
    // A leftover text goes in, so a successful case passes only if the method clears the message.
    QString mensagem = QStringLiteral("anterior");
    EXPECT_EQ(geral.IntegracaoFIAvonale(QLatin1String(c.tipo), c.cnpj, c.vendedor, 1, 2, c.proposta, false, mensagem),
              c.resposta)
        << c.tipo;
    EXPECT_EQ(mensagem, c.mensagem) << c.tipo;
    // Keeps only what this case opened. In the second case one page is already recorded, so mid(1)
    // of a one-item list is empty, as expected of a refusal.
    const QStringList abertos = Abertos().mid(antes);
    EXPECT_EQ(abertos, c.aberto.isEmpty() ? QStringList() : QStringList{c.aberto}) << c.tipo;
  }

  // The address stays filled in and the call has complete data, so the switch alone brings the
  // missing URL message.
  Executa(QStringLiteral("update VEI_PARAMETRO set USA_INTEGRACAO_AVONALE = 'N'"));
  QString mensagem;
  EXPECT_FALSE(geral.IntegracaoFIAvonale(QStringLiteral("S"), QStringLiteral("111"), 41, 1, 2, 0, false, mensagem));
  EXPECT_EQ(mensagem, QStringLiteral("URL não informada. Verifique os parâmetros de veículos aba <F&&I Avonale>."));
}

TEST_F(Parceiros, ItauPainelEIndicacao) {
  TdmGeral geral;
  QString mensagem = QStringLiteral("x");
  EXPECT_TRUE(geral.IntegracaoItauPainelDeControle(1, 2, 5, mensagem));
  EXPECT_TRUE(mensagem.isEmpty());
  // The third argument picks the user in the address: 5 above gives GERENTE, 0 here gives MASTER.
  EXPECT_TRUE(geral.IntegracaoItauPainelDeControle(1, 2, 0, mensagem));

  const TDateTime nascimento = runtime::EncodeDate(1990, 3, 15);
  // The values need encoding: a raw "&" in "Ana & Bia" would start another parameter, so it
  // becomes %26, and "+" becomes %2B. The year 998 is padded to 0998, and empty or zero values
  // leave no parameter.
  geral.IndiqueItau(1, 2, QStringLiteral("QDMS"), QStringLiteral("V1"), {}, {}, {}, {}, {}, {}, QStringLiteral("SP"),
                    1234567, QStringLiteral("Ana & Bia"), {}, QStringLiteral("a+b@x.com"), nascimento, 0,
                    QStringLiteral("S"), 998, {}, {}, {}, QStringLiteral("ABC1D23"));
  // Without a DMS the list starts at the first value given, after "?".
  geral.IndiqueItau(1, 2, {}, QStringLiteral("V2"), {}, {}, {}, {}, {}, {}, {}, 0, {}, {}, {}, 0, 0, {}, 0, {}, {}, {},
                    {});
  // The comparison covers order as well: two dashboard pages, then two lead-capture pages. Both
  // kinds come from the same column, with captura-lead.html replaced by dashboard-cross.html for
  // the dashboard.
  EXPECT_EQ(Abertos(),
            (QStringList{
                QStringLiteral("xdg-open https://itau.example/leads/dashboard-cross.html?&CNPJPDV=12345678000190"
                               "&CNPJCORBAN=12345678000190&Usuario=GERENTE"),
                QStringLiteral("xdg-open https://itau.example/leads/dashboard-cross.html?&CNPJPDV=12345678000190"
                               "&CNPJCORBAN=12345678000190&Usuario=MASTER"),
                QStringLiteral("xdg-open https://Itau.example/Leads/captura-lead.html?DMS=QDMS&IndicadorVenda=V1&UF=SP"
                               "&CPF=00001234567&Nome=Ana%20%26%20Bia&Email=a%2Bb%40x.com&DataNascimento=15%2F03%2F1990"
                               "&Placa=ABC1D23&Ano=0998"),
                QStringLiteral("xdg-open https://Itau.example/Leads/captura-lead.html?IndicadorVenda=V2"),
            }));

  Executa(QStringLiteral("update GER_REVENDA set WS_CAPTURA_LEADS_ITAU = null"));
  EXPECT_FALSE(geral.IntegracaoItauPainelDeControle(1, 2, 5, mensagem));
  EXPECT_EQ(mensagem, QStringLiteral("URL não informada. Verifique no cadastro de empresas/revendas aba <iCarros/Itaú> "
                                     "campo \"URL Captura de Leads\"."));
  // This call has no message to fill, so the unchanged count of starts is what shows that it
  // opened nothing.
  geral.IndiqueItau(1, 2, QStringLiteral("QDMS"), {}, {}, {}, {}, {}, {}, {}, {}, 0, {}, {}, {}, 0, 0, {}, 0, {}, {}, {},
                    {});
  EXPECT_EQ(navegador.Started().size(), 4);  // no page: nothing opens
}

// Addresses come from the database: only http and https pages are opened; any other scheme opens
// nothing and says why where the caller takes a message.
TEST_F(Parceiros, SoEnderecosHttpOuHttps) {
  TdmGeral geral;
  QString mensagem;
  const QString recusa = QStringLiteral("Endereço do parceiro não aberto: só são aceitos endereços http ou https.");
  // The last entry has no scheme at all and must be refused like the foreign schemes.
  for (const char *endereco : {"file:///etc/passwd", "javascript:alert(1)", "smb://servidor/x", "captura-lead.html"}) {
    SCOPED_TRACE(endereco);
    // Itaú and Avonale read their addresses from different tables, so both get the same bad value
    // before the three calls.
    Executa(QStringLiteral("update GER_REVENDA set WS_CAPTURA_LEADS_ITAU = '%1'").arg(QLatin1String(endereco)));
    Executa(QStringLiteral("update VEI_PARAMETRO set URL_AVONALE = '%1'").arg(QLatin1String(endereco)));
    EXPECT_FALSE(geral.IntegracaoItauPainelDeControle(1, 2, 5, mensagem));
    EXPECT_EQ(mensagem, recusa);
    geral.IndiqueItau(1, 2, QStringLiteral("QDMS"), {}, {}, {}, {}, {}, {}, {}, {}, 0, {}, {}, {}, 0, 0, {}, 0, {}, {},
                      {}, {});
    EXPECT_FALSE(geral.IntegracaoFIAvonale(QStringLiteral("S"), QStringLiteral("111"), 41, 1, 2, 0, false, mensagem));
    EXPECT_EQ(mensagem, recusa);
  }
  EXPECT_TRUE(navegador.Started().isEmpty());
  // Scheme names ignore case, so upper-case HTTP must still be accepted.
  Executa(QStringLiteral("update GER_REVENDA set WS_CAPTURA_LEADS_ITAU = 'HTTP://itau.example/captura-lead.html'"));
  EXPECT_TRUE(geral.IntegracaoItauPainelDeControle(1, 2, 5, mensagem));
  EXPECT_EQ(navegador.Started().size(), 1);
}
