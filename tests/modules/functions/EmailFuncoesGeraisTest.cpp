// The automatic e-mails and the two batch mailings of the general functions module, through a
// real SMTP server and a real database: each sender's headers, parts and attachments, the HTML
// document byte for byte, the Office 365 route on a loopback web API, failures told to the return
// user (and the titles left unmarked), and a customer mailed once wherever its records stand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>

#include "common/zynutils/QDUtils01.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/EmailRevenda.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "tests/modules/FuncoesGeraisFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"
#include "tests/support/ServidorSMTPLocal.h"

using ZynUtils::Json;

namespace {

// Decodes a part as the SMTP test server records it: the "conteudo" text is base64 of the raw
// bytes, read here as UTF-8. Comparisons are thus made on the decoded text, accents included, and
// not on the transfer encoding.
QString Texto(const Json &parte) {
  return QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(parte["conteudo"].get<std::string>())));
}

// The bills of a receivable-titles mailing, as the packet hands them over.
void Boletos(data::ClientDataSet &pdfs, std::initializer_list<std::pair<QString, QByteArray>> Boletos) {
  // AppendRecord fills fields by position, so the name must be declared before the bytes, the
  // order of each pair in the list. The fields also have to exist before CreateDataSet, and the
  // set be created before the first record goes in.
  pdfs.AddField(QStringLiteral("PDF_NOME"), data::FieldType::String, 400);
  pdfs.AddField(QStringLiteral("PDF_BOLETO"), data::FieldType::Blob);
  pdfs.CreateDataSet();
  for (const auto &[nome, conteudo] : Boletos) pdfs.AppendRecord({nome, conteudo});
}

// One unbroken string with no line breaks: adjacent literals are joined as they stand, so the
// blank at the end of a source line is part of the expected text. The tests compare it byte for
// byte with the first element of EmailRevenda::DocumentoHTML; a change of spacing here or there
// fails them.
const char *const kCabecaHTML =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head><title></title><meta "
    "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style type=\"text/css\"><!--body {  margin: 5px "
    "5px 5px 5px;background-color: #ffffff;}/* ========== Text Styles ========== */hr { color: #000000}body, table, "
    "span.rvts0 /* Font Style */{ font-size: 10pt; font-family: 'Arial', 'Helvetica', sans-serif; font-style: normal; "
    "font-weight: normal; color: #000000; text-decoration: none;}span.rvts1{ font-weight: bold;}/* ========== Para "
    "Styles ========== */p,ul,ol /* Paragraph Style */{ text-align: left; text-indent: 0px; padding: 0px 0px 0px 0px; "
    "margin: 0px 0px 0px 0px;}--></style></head><body>";

// Gives each test its own loopback SMTP server and a GER_REVENDA row that points both mail routes
// at it. Tests then send through the module and read what arrived from smtp->mensagens(), in order
// of arrival. USUARIO_RETORNO is left out of the row, so a failure has nobody to be told to until
// a test sets it.
class EmailFuncoes : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    // The server takes its certificate and key as file paths, so the generated pair is first
    // written into the temporary directory. That has to happen before the server is built two
    // lines below.
    const auto tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
    Grava(dir.filePath("c.pem"), QByteArray::fromStdString(tls.certificadoPem));
    Grava(dir.filePath("c.key"), QByteArray::fromStdString(tls.chavePem));
    smtp = std::make_unique<ServidorSMTPLocal>("plain", dir.filePath("c.pem"), dir.filePath("c.key"));
    // The port goes into the database row next. A server that did not start ends the set-up here,
    // instead of leaving every send to fail later for a less visible reason.
    ASSERT_GT(smtp->porta(), 0);
    // The single arg() replaces both %1 marks, so the agenda settings and the NFE settings reach
    // the same server. The sender addresses differ on purpose: agenda@ marks the scheduled mails,
    // nfe@ the supplier notice and locacao@ the rental receipt, so a From header tells which
    // setting was used. The message template carries the @...@ fields and the <@#><@$> marks that
    // ReciboDeLocacao expects to see replaced.
    Executa(QStringLiteral(
                "insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, HOST_EMAIL, PORT_EMAIL, EMAIL_AGENDA, "
                "NFE_SERVIDOR_EMAIL, NFE_PORTA_EMAIL, NFE_USUARIO_EMAIL, NFE_EMAIL_ENVIO, NFE_ASSUNTO_EMAIL, "
                "NFE_MENSAGEM_EMAIL) values (1, 2, 'Revenda Modelo', '127.0.0.1', %1, 'agenda@revenda.com.br', "
                "'127.0.0.1', %1, 'nfe@revenda.com.br', 'locacao@revenda.com.br', 'Seu recibo', "
                "'Nota @numero_nota@ de @DATA_EMISSAO@<@#><@$>Cliente: @NOME_CLIENTE@ @NOME_TRANSPORTADOR@')")
                .arg(smtp->porta()));
    // Two recipients in one setting, parted by a semicolon. EnviaEmails has to split them: the
    // scheduled mails are expected with both addresses as separate recipients.
    apl.SetAgendDest(QStringLiteral("dest1@x.com;dest2@x.com"));
    geral = std::make_unique<TdmGeral>();
  }
  // The module goes first, while the TdmGeral and the server made in SetUp still exist, and the
  // base is torn down last. Without the explicit resets these members would live until the
  // fixture's destructor, which runs after the base's TearDown.
  void TearDown() override {
    f.reset();
    geral.reset();
    smtp.reset();
    FuncoesBanco::TearDown();
  }
  // WriteOnly truncates, so writing a name again replaces its contents, and the file is flushed
  // and closed when the QFile goes out of scope. The ASSERT needs a void function and leaves only
  // this helper: the caller goes on, with the test already marked as failed.
  static void Grava(const QString &arquivo, const QByteArray &conteudo) {
    QFile a(arquivo);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write(conteudo);
  }
  // The server side behind f, for calling a sender directly. The signatures are not always the
  // same: EnviaEmailPagar takes the payment date as text here and as an encoded date through f.
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }
  // Makes later sends fail by moving both ports to 1, where no mail server is expected to listen.
  // It has no where clause and nothing puts the ports back, so call it only after the sends of the
  // test that must succeed.
  void Falha() { Executa(QStringLiteral("update GER_REVENDA set PORT_EMAIL = 1, NFE_PORTA_EMAIL = 1")); }
  // Counts the failure notices, which are stored as rows of GER_MENSAGEM; zero means that nobody
  // was told.
  int Mensagens() { return Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(); }

  QTemporaryDir dir;
  std::unique_ptr<ServidorSMTPLocal> smtp;
  std::unique_ptr<TdmGeral> geral;
};

// A receivable packet as the caller prepares it.
struct PacoteTitulos {
  data::ClientDataSet cds;
  // The order of the fields is the order of the values in Titulo below, which appends by position.
  // A field added here needs its value at the same place there.
  PacoteTitulos() {
    cds.AddField(QStringLiteral("CLIENTE"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("NOME"), data::FieldType::String, 60);
    cds.AddField(QStringLiteral("EMPRESA"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("REVENDA"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("TITULO"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("DUPLICATA"), data::FieldType::String, 3);
    cds.AddField(QStringLiteral("DTA_VENCIMENTO"), data::FieldType::String, 10);
    cds.AddField(QStringLiteral("VAL_TITULO"), data::FieldType::Float);
    cds.AddField(QStringLiteral("SALDO"), data::FieldType::Float);
    cds.AddField(QStringLiteral("BANCO"), data::FieldType::Integer);
    cds.AddField(QStringLiteral("NOSSONUMERO"), data::FieldType::String, 20);
    cds.AddField(QStringLiteral("DV_NOSSO_NUMERO"), data::FieldType::String, 2);
    cds.AddField(QStringLiteral("PDF_BOLETO"), data::FieldType::Blob);
    cds.CreateDataSet();
  }
  // Fills what the tests do not vary: company 1, dealership 2, duplicate "1", one due date and
  // check digit "7". The defaults describe a title without bank, bank number or bill. A balance
  // below the value stands for a title partly paid, as in 50 with 20 left.
  void Titulo(int cliente, const char *nome, int titulo, double valor, double saldo, int banco = 0,
              const char *nosso = "", const QVariant &pdf = {}) {
    cds.AppendRecord({cliente, QString::fromUtf8(nome), 1, 2, titulo, QStringLiteral("1"), QStringLiteral("10/07/2026"),
                      valor, saldo, banco, QString::fromLatin1(nosso), QStringLiteral("7"), pdf});
  }
};

}  // namespace

TEST(DocumentoEmail, CabecaParagrafosETempo) {
  // Only a bare LF ends a paragraph, while CR LF becomes <br> inside it. This text has one bare
  // LF, after "três", hence two paragraphs and four elements: head, two paragraphs and closing
  // tags.
  const QStringList d = EmailRevenda::DocumentoHTML(QStringLiteral("um\r\ndois\r\ntrês\nquatro"));
  ASSERT_EQ(d.size(), 4);
  EXPECT_EQ(d[0], QString::fromUtf8(kCabecaHTML));
  EXPECT_EQ(d[1], QStringLiteral("<p>um<br>dois<br>três</p><br>"));  // CR LF stays in one paragraph
  EXPECT_EQ(d[2], QStringLiteral("<p>quatro</p><br>"));
  EXPECT_EQ(d[3], QStringLiteral("</body></html>"));
  // An empty text gives no empty paragraph, just the head and the closing tags.
  EXPECT_EQ(EmailRevenda::DocumentoHTML({}).size(), 2);

  // A missing, zero or negative time-out falls back to 10, and a positive one is kept. The first
  // element spells out std::pair so that the type of the list can be deduced for the braces after
  // it.
  for (auto [valor, esperado] : {std::pair{QVariant(), 10}, {QVariant(0), 10}, {QVariant(-5), 10}, {QVariant(25), 25}})
    EXPECT_EQ(EmailRevenda::TimeOut(valor), esperado) << valor.toString().toStdString();
  EXPECT_EQ(EmailRevenda::NomeProprio(QStringLiteral("MARIA DA SILVA")), QStringLiteral("Maria Da Silva"));
}

TEST_F(EmailFuncoes, AvisoDePagamentoAoFornecedor) {
  // The blanks around the name here and around the address below are deliberate: the greeting and
  // the recipient are expected without them. The second address is flagged 'N' and must not
  // receive the notice.
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (10, ' Peças Sul ')"));
  Executa(QStringLiteral("insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_PAGAR) values "
                         "(10, 1, ' fin@sul.com ', 'S')"));
  Executa(QStringLiteral("insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_PAGAR) values "
                         "(10, 2, 'outro@sul.com', 'N')"));
  // Customer 11 has no address row at all. The second text begins with 10, a customer who does
  // have a flagged address, so the empty mailbox shows that the whole text must be a code and not
  // just its start.
  s().EnviaEmailPagar(QStringLiteral("11"), "1", "2", "55", "1", 10, "01/07/2026");            // no flagged address
  s().EnviaEmailPagar(QStringLiteral("10 or 1=1"), "1", "2", "55", "1", 10, "01/07/2026");    // not a code
  EXPECT_TRUE(smtp->mensagens().empty());

  // The encoded date and the plain number are formatted by the sender: 1234.5 is expected as
  // 1.234,50 and the date as 01/07/2026, whatever the route through f does in between.
  f->EnviaEmailPagar(QStringLiteral("10"), "1", "2", "55", "1", 1234.5, runtime::EncodeDate(2026, 7, 1));
  const auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]["para"], Json::parse(R"(["fin@sul.com"])"));
  EXPECT_EQ(m[0]["cabecalhos"]["From"], "\"nfe@revenda.com.br\" <nfe@revenda.com.br>");
  // Reply-To holds the supplier's own address, while From holds the NFE user of the dealership.
  // The two must not be mixed up when the header code is changed.
  EXPECT_EQ(m[0]["cabecalhos"]["Reply-To"], "fin@sul.com");
  EXPECT_EQ(m[0]["cabecalhos"]["Subject"], "Pagamento de Título");
  EXPECT_EQ(Texto(m[0]["partes"][0]),
            QStringLiteral("Prezado Fornecedor Peças Sul, \r\n\r\nPagamento de seu Título: 55/1\r\n\r\n Pago em "
                           "01/07/2026\r\n\r\n Valor de 1.234,50\r\n\r\n Empresa: 1, Revenda:2."));
}

TEST_F(EmailFuncoes, GenericoRelatorioAgendadoENFSe) {
  const QString anexo = dir.filePath("vendas.pdf");
  Grava(anexo, "%PDF");
  // The seven sends from here to EnviaEmailsNFSe are checked by position below, so m[0] and m[1]
  // are the generic ones, m[2] to m[5] the scheduled ones and m[6] the NFS-e. A send put in
  // between shifts the indexes.
  f->EnviaEmailGenerico(QStringLiteral("a@x.com"), QStringLiteral("Teste"), QStringLiteral("linha 1\r\nlinha 2"), anexo);
  f->EnviaEmailGenerico(QStringLiteral("a@x.com"), QStringLiteral("Sem"), QStringLiteral("x"), dir.filePath("nao.pdf"));

  // The scheduled mails find this row through the automatic-login menu and process set just below,
  // 300 and 4. The values must agree, or the mail would lack the body "Vendas do dia".
  Executa(QStringLiteral("insert into GER_AGENDAMENTO (MENU, CONTADOR, CORPO_MENSAGEM, CORPO_NO_ASSUNTO) values "
                         "(300, 4, 'Vendas do dia', 'S')"));
  apl.SetMenuLoginAutomatico(QStringLiteral("300"));
  apl.SetProcessoLoginAutomatico(QStringLiteral("4"));
  f->EnviaEmails(anexo, QStringLiteral("X"));
  // The name must be cut at the backslash even where that is not the path separator, giving the
  // subject "vendas.pdf". No such file exists there, so this mail carries its text part alone.
  f->EnviaEmails(QStringLiteral("C:\\Rel\\vendas.pdf"), QStringLiteral("X"));  // a Windows path's name
  // With an empty second argument the subject no longer starts with the file's name. Since
  // CORPO_NO_ASSUNTO is 'S', the body text is put after "E-mail Automático - ". The flag is then
  // set to 'N' and the next mail, sent without a file, is expected with the plain subject.
  f->EnviaEmails(anexo, {});
  Executa(QStringLiteral("update GER_AGENDAMENTO set CORPO_NO_ASSUNTO = 'N'"));
  f->EnviaEmails({}, {});
  f->EnviaEmailsNFSe({QStringLiteral("NFS-e 12"), QStringLiteral("emitida")});

  const auto m = smtp->mensagens();
  // An ASSERT, because the checks below index up to m[6] and must not run on a shorter list.
  ASSERT_EQ(m.size(), 7u);
  EXPECT_EQ(m[0]["cabecalhos"]["Subject"], "E-mail Automático - Teste");
  EXPECT_EQ(m[0]["cabecalhos"]["From"], "\"agenda@revenda.com.br\" <agenda@revenda.com.br>");
  EXPECT_EQ(m[0]["cabecalhos"]["Reply-To"], "agenda@revenda.com.br");
  ASSERT_EQ(m[0]["partes"].size(), 2u);
  EXPECT_EQ(Texto(m[0]["partes"][0]), QStringLiteral("linha 1\r\nlinha 2"));
  EXPECT_EQ(m[0]["partes"][1]["nome"], "vendas.pdf");
  EXPECT_EQ(m[1]["partes"].size(), 1u);  // a missing file is left out

  const char *assuntos[] = {"vendas.pdf", "vendas.pdf", "E-mail Automático - Vendas do dia", "E-mail Automático"};
  for (int i = 0; i < 4; ++i) {
    // find() == 0 checks only how the subject starts; what may follow it is left open.
    EXPECT_EQ(m[size_t(2 + i)]["cabecalhos"]["Subject"].get<std::string>().find(assuntos[i]), 0u) << i;
    EXPECT_EQ(m[size_t(2 + i)]["para"], Json::parse(R"(["dest1@x.com","dest2@x.com"])"));
  }
  EXPECT_EQ(Texto(m[2]["partes"][0]), QStringLiteral("Vendas do dia"));
  EXPECT_EQ(m[2]["partes"].size(), 2u);
  EXPECT_EQ(m[3]["partes"].size(), 1u);
  EXPECT_EQ(m[6]["cabecalhos"]["Subject"], "E-mail Automático");
  // The NFS-e lines are joined by CR LF into one text part, with none after the last.
  EXPECT_EQ(Texto(m[6]["partes"][0]), QStringLiteral("NFS-e 12\r\nemitida"));
  EXPECT_EQ(Mensagens(), 0);
}

TEST_F(EmailFuncoes, FalhasVaoAoUsuarioDeRetornoSemAspas) {
  Falha();
  s().EnviaEmailGenerico(QStringLiteral("a@x.com"), QStringLiteral("A"), QStringLiteral("x"), {});
  EXPECT_EQ(Mensagens(), 0);  // no return user: silent
  // From here on there is somebody to tell. Each of the three senders below leaves one notice for
  // user 5, while the earlier silent send is not made up for: the count is 3 and not 4.
  Executa(QStringLiteral("update GER_REVENDA set USUARIO_RETORNO = 5"));
  s().EnviaEmailGenerico(QStringLiteral("a@x.com"), QStringLiteral("A"), QStringLiteral("x"), {});
  s().EnviaEmails(QStringLiteral("rel.pdf"), {});
  s().EnviaEmailsNFSe({QStringLiteral("x")});
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM where USUARIO_ORIGEM = 0 and USUARIO_DESTINO = 5 and "
                              "ASSUNTO = 'Erro ao enviar e-mail de geração autom.'"))
                .toInt(),
            3);
  // "starting with" pins the wording up to "Erro ao enviar e-mail: " and leaves open the error
  // text that follows, which depends on the system. The lines of the notice are parted by a bare
  // LF, ascii_char(10), and only the scheduled report names its file, so one row matches.
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM where MENSAGEM starting with 'Ocorreu um erro ao enviar "
                              "o relatório agendado rel.pdf' || ascii_char(10) || 'Abaixo seguem maiores detalhes sobre "
                              "o ocorrido:' || ascii_char(10) || 'Erro ao enviar e-mail: '"))
                .toInt(),
            1);

  // Single quotes are dropped from the notice, not doubled: "it's 'quoted'" is stored as "its
  // quoted". Whoever searches the stored text must expect it without them.
  EmailRevenda::ReportaFalha(5, QStringLiteral("Teste"), QStringLiteral("it's 'quoted'"));
  EXPECT_EQ(Le(QStringLiteral("select MENSAGEM from GER_MENSAGEM where ASSUNTO = 'Teste'")).toString(),
            QStringLiteral("its quoted"));
}

TEST_F(EmailFuncoes, ReciboDeLocacao) {
  // Starts with a text so that the check after the call proves something: a successful send has to
  // clear the caller's variable, and an untouched one would still read "antes".
  QString retorno = QStringLiteral("antes");
  f->EnviaEmailsLocacao({}, 1, runtime::EncodeDate(2026, 7, 1), retorno, QStringLiteral("123"), QStringLiteral("U"),
                        QStringLiteral("Ana"));
  EXPECT_EQ(retorno, QString());
  const auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 1u);
  // Subject, sender and text come from the NFE_ columns of the row made in SetUp. In the text,
  // @numero_nota@ is replaced although written in lower case, and @NOME_TRANSPORTADOR@ becomes
  // empty, which leaves the blank after "Ana".
  EXPECT_EQ(m[0]["cabecalhos"]["Subject"], "Seu recibo");
  EXPECT_EQ(m[0]["cabecalhos"]["From"], "\"locacao@revenda.com.br\" <locacao@revenda.com.br>");
  // LF then CR: an empty line between; the customer's name alone.
  EXPECT_EQ(Texto(m[0]["partes"][0]), QStringLiteral("Nota 123 de 01/07/2026\r\n\r\nCliente: Ana "));

  // Here a missing attachment is a failure, unlike in the generic sender, which leaves the file
  // out and sends the rest. The error comes back in retorno and is not thrown, so the caller has
  // to look at it; the server itself is still up at this point.
  f->EnviaEmailsLocacao(dir.filePath("nao.pdf"), 1, runtime::EncodeDate(2026, 7, 1), retorno, {}, {}, {});
  EXPECT_TRUE(retorno.startsWith(QStringLiteral("Erro ao enviar e-mail do recibo de locação.\nAbaixo seguem maiores "
                                                "detalhes sobre o ocorrido:\nErro ao enviar e-mail: ")))
      << retorno.toStdString();
}

TEST_F(EmailFuncoes, RotaOffice365ChegaAAPI) {
  // Answers "true" to every request, whatever its path, so the test looks at what was asked and
  // not at the API's behaviour.
  ServidorHTTPSLocal api([](const ServidorHTTPLocal::Pedido &) {
    ServidorHTTPLocal::Resposta r;
    r.corpo = "true";
    return r;
  });
  apl.SetAPIQuorDMS(QString::fromStdString(api.url()));
  // This flag alone moves the sends to the web API. The SMTP settings stay valid, so the empty
  // mailbox at the end shows that the other route was really not used.
  Executa(QStringLiteral("update GER_REVENDA set UTILIZA_OFFICE_365 = 'S'"));
  s().EnviaEmailGenerico(QStringLiteral("a@x.com"), QStringLiteral("Teste"), QStringLiteral("corpo"), {});
  const auto p = api.pedidos();
  // One send makes two requests, and the mail is the second of them. The next send therefore
  // brings the total to four, with its mail at index 3.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].caminho, "/Geral/EmailNFeOAuth2/EnviarEmail");
  const Json corpo = Json::parse(p[1].corpo);
  EXPECT_EQ(corpo["Destinatario"], "a@x.com");
  EXPECT_EQ(corpo["Assunto"], "E-mail Automático - Teste");
  EXPECT_EQ(corpo["Empresa"], 1);
  EXPECT_EQ(corpo["Mensagem"], Json::parse(R"(["corpo"])"));

  // A sender whose text is an HTML part of its own: the web API gets that text as the lines.
  ASSERT_TRUE(s().EnviaEmailsarmazenagem(QStringLiteral("Retornos"), QStringLiteral("x"),
                                         QStringLiteral("vend@revenda.com.br"), QStringLiteral("c@x.com")));
  ASSERT_EQ(api.pedidos().size(), 4u);
  const Json html = Json::parse(api.pedidos()[3].corpo);
  EXPECT_EQ(html["Destinatario"], "c@x.com");
  // The HTML document travels as its separate elements, head, paragraph and closing tags, not
  // joined into one string as in the SMTP part.
  ASSERT_EQ(html["Mensagem"].size(), 3u);
  EXPECT_EQ(html["Mensagem"][0], kCabecaHTML);
  EXPECT_EQ(html["Mensagem"][1], "<p>x</p><br>");
  EXPECT_EQ(html["Mensagem"][2], "</body></html>");
  EXPECT_TRUE(smtp->mensagens().empty());
}

TEST_F(EmailFuncoes, LembreteHTMLDeTitulosEArmazenagem) {
  data::ClientDataSet pdfs;
  // The name carries a folder on purpose. The attachment is expected as plain CR-1-1.pdf, so the
  // sender must keep only the last part of the path.
  Boletos(pdfs, {{QStringLiteral("../CR-1-1.pdf"), QByteArray("%PDF boleto")}});
  // The closing true asks for the copy to the sender: ana@ is then a second recipient besides the
  // customer and is also named in Cc.
  ASSERT_TRUE(f->EnviaEmailsTitulosReceber(QStringLiteral("Títulos"), QStringLiteral("a\r\nb"),
                                           QStringLiteral("ana@revenda.com.br"), QStringLiteral("c@x.com"), pdfs, true));
  ASSERT_TRUE(s().EnviaEmailsarmazenagem(QStringLiteral("Retornos"), QStringLiteral("x"),
                                         QStringLiteral("vend@revenda.com.br"), QStringLiteral("vend@revenda.com.br")));
  const auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]["para"], Json::parse(R"(["c@x.com","ana@revenda.com.br"])"));
  // The two mailings build From differently. The reminder shows the sender's address as the name
  // but sends from the agenda address, with replies going to the sender; the storage mail uses the
  // given address for both name and sender.
  EXPECT_EQ(m[0]["cabecalhos"]["From"], "\"ana@revenda.com.br\" <agenda@revenda.com.br>");
  EXPECT_EQ(m[0]["cabecalhos"]["Cc"], "ana@revenda.com.br");
  EXPECT_EQ(m[0]["cabecalhos"]["Reply-To"], "ana@revenda.com.br");
  ASSERT_EQ(m[0]["partes"].size(), 2u);
  EXPECT_EQ(m[0]["partes"][0]["tipo"], "text/html");
  // Over SMTP the elements of the HTML document are joined by CR LF into a single part, with no
  // line end after the last.
  EXPECT_EQ(Texto(m[0]["partes"][0]),
            QString::fromUtf8(kCabecaHTML) + QStringLiteral("\r\n<p>a<br>b</p><br>\r\n</body></html>"));
  EXPECT_EQ(m[0]["partes"][1]["nome"], "CR-1-1.pdf");  // never a folder of the packet's making
  EXPECT_EQ(m[1]["cabecalhos"]["From"], "\"vend@revenda.com.br\" <vend@revenda.com.br>");
  EXPECT_EQ(m[1]["cabecalhos"]["Reply-To"], "vend@revenda.com.br");

  Falha();
  EXPECT_FALSE(s().EnviaEmailsarmazenagem(QStringLiteral("R"), QStringLiteral("x"), QStringLiteral("v@x.com"),
                                          QStringLiteral("v@x.com")));
  // A failed reminder is false even without a return user.
  EXPECT_FALSE(f->EnviaEmailsTitulosReceber(QStringLiteral("T"), QStringLiteral("x"), QStringLiteral("a@x.com"),
                                            QStringLiteral("c@x.com"), pdfs, false));
  EXPECT_EQ(Mensagens(), 0);
}

// A bill that cannot be written (here a name the file system refuses; a full disk the same) is
// neither left out nor sent cut short: the reminder is not sent and the send is a failure.
TEST_F(EmailFuncoes, BoletoQueNaoSeGravaNaoVaiNemFalta) {
  data::ClientDataSet pdfs;
  // The first bill can be written and the second cannot, its name being 304 characters long. With
  // the server still up, a false result can only come from the file, and the unchanged count shows
  // that the good bill was not sent by itself.
  Boletos(pdfs, {{QStringLiteral("CR-1-1.pdf"), QByteArray("%PDF boleto 1")},
                 {QString(300, u'n') + QStringLiteral(".pdf"), QByteArray("%PDF boleto 2")}});
  const auto antes = smtp->mensagens().size();
  EXPECT_FALSE(f->EnviaEmailsTitulosReceber(QStringLiteral("Títulos"), QStringLiteral("a"),
                                            QStringLiteral("ana@revenda.com.br"), QStringLiteral("c@x.com"), pdfs, false));
  EXPECT_EQ(smtp->mensagens().size(), antes);
}

// Two bills of one customer may bear the same name (titles of two dealerships with the same
// number): each goes out with its own contents, none written over by the other.
TEST_F(EmailFuncoes, BoletosDeMesmoNomeVaoCadaUmComSeuConteudo) {
  data::ClientDataSet pdfs;
  Boletos(pdfs, {{QStringLiteral("CR-7-1.pdf"), QByteArray("%PDF revenda 2")},
                 {QStringLiteral("CR-7-1.pdf"), QByteArray("%PDF revenda 3")},
                 {QStringLiteral("CR-8-1.pdf"), QByteArray("%PDF outro")}});
  ASSERT_TRUE(f->EnviaEmailsTitulosReceber(QStringLiteral("Títulos"), QStringLiteral("a"),
                                           QStringLiteral("ana@revenda.com.br"), QStringLiteral("c@x.com"), pdfs, false));
  const auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 1u);
  // Four parts are the text and three bills. The loop therefore reads part i + 1, and it relies on
  // the bills keeping the order of the packet, since two of them cannot be told apart by name.
  ASSERT_EQ(m[0]["partes"].size(), 4u);
  const char *nomes[] = {"CR-7-1.pdf", "CR-7-1.pdf", "CR-8-1.pdf"};
  const char *conteudos[] = {"%PDF revenda 2", "%PDF revenda 3", "%PDF outro"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m[0]["partes"][i + 1]["nome"], nomes[i]) << i;
    EXPECT_EQ(Texto(m[0]["partes"][i + 1]), QString::fromLatin1(conteudos[i])) << i;
  }
}

TEST_F(EmailFuncoes, TitulosUmEmailPorClienteComBancosESaldo) {
  // The template mixes a lower-case <nome_cliente> with an upper-case <RELACAO_TITULOS>; both have
  // to be replaced, the second by the table of titles.
  Executa(QStringLiteral("insert into FIN_PARAMETRO (EMPRESA, REVENDA, EMAIL_TITULOS_ASSUNTO, EMAIL_TITULOS_CONTEUDO) "
                         "values (1, 2, 'Seus títulos', 'Olá <nome_cliente>:<RELACAO_TITULOS>')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, EMAIL) values (7, 'ANA', 'ana@revenda.com.br')"));
  // Bank 341 goes in before bank 1, and the packet also meets 341 first. The bank notes expected
  // in code order, 1 and then 341, can thus not be right by accident of insertion.
  Executa(QStringLiteral("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO, LINKBOLETO_NOMEBANCO, LINKBOLETO_URLBANCO, "
                         "LINKBOLETO_INSTRUCAO) values (1, 2, 341, 'Itaú', 'http://itau', 'Pague no site')"));
  Executa(QStringLiteral("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO, LINKBOLETO_NOMEBANCO, LINKBOLETO_URLBANCO, "
                         "LINKBOLETO_INSTRUCAO) values (1, 2, 1, 'BB', 'http://bb', 'Use o código')"));
  Executa(QStringLiteral("insert into FIN_BANCO (EMPRESA, REVENDA, BANCO) values (1, 2, 99)"));  // no link-boleto
  // The customers cover the order in which an address is looked for: flagged addresses, then work,
  // then home. Ana's work address is an empty string, which counts as none, so her home address is
  // used. Bia's listed address is flagged 'N', so the mail goes to her work address.
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_TRABALHO, E_MAIL_CASA) values "
                         "(1, 'Ana', '', 'casa@ana.com')"));
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, E_MAIL_TRABALHO) values (2, 'Bia', 'bia@work.com')"));
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (3, 'Caio')"));  // no address at all
  Executa(QStringLiteral("insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_RECEBER) "
                         "values (2, 1, 'bia@x.com', 'N')"));
  // Each text fills two columns at once, customer and title: "1, 10" is title 10 of customer 1.
  for (const char *t : {"1, 10", "1, 11", "2, 20", "3, 30"})
    Executa(QStringLiteral("insert into FIN_TITULO (CLIENTE, TITULO, EMPRESA, REVENDA, DUPLICATA, TIPO) values (%1, 1, 2, "
                           "'1', 'CR')")
                .arg(QString::fromLatin1(t)));

  PacoteTitulos p;  // A, B, A: one mail to A with both titles
  p.Titulo(1, "Ana", 10, 1234.5, 1234.5, 341, "000123", QByteArray("%PDF 10"));
  p.Titulo(2, "Bia", 20, 50, 20, 99);
  p.Titulo(1, "Ana", 11, 10, 10, 1, "");
  p.Titulo(3, "Caio", 30, 5, 5);
  f->PreparaEmailTitulosReceber(p.cds, false, true);

  const auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]["para"], Json::parse(R"(["casa@ana.com"])"));  // no flagged, no work address: home
  EXPECT_EQ(m[0]["cabecalhos"]["Subject"], "Seus títulos");
  EXPECT_EQ(m[0]["cabecalhos"]["From"], "\"ana@revenda.com.br\" <agenda@revenda.com.br>");
  const QString a = Texto(m[0]["partes"][0]);
  const QString td = QStringLiteral("style=\"border-color: #000000; border-style: solid; padding: 1px;\" ");
  EXPECT_TRUE(a.contains(QStringLiteral("<p>Olá <span class=rvts1><b>Ana</span></b>:<div><table border=1 cellpadding=1 "
                                        "cellspacing=2 style=\"border-color: #000000; border-style: solid; "
                                        "border-spacing: 2px;\"><tr valign=top><td width=115 ") +
                         td + QStringLiteral("align=\"center\"><span class=rvts1>T&#237;tulo</span></td>")))
      << a.toStdString();
  // Both of Ana's titles have a balance equal to their value, so the table has no balance column.
  // Bia's title, with 20 left of 50, brings the column in.
  EXPECT_FALSE(a.contains(QStringLiteral("Saldo")));
  EXPECT_TRUE(a.contains(QStringLiteral("Nome do Banco")));
  EXPECT_TRUE(a.contains(QStringLiteral("<tr valign=top><td width=115 ") + td + QStringLiteral("align=\"center\">10</td>")));
  EXPECT_TRUE(a.contains(QStringLiteral("<td width=115 ") + td + QStringLiteral("align=\"right\">1.234,50</td>")));
  // Bank number and check digit are shown joined by a slash: "000123" and "7" give 000123/7.
  EXPECT_TRUE(a.contains(QStringLiteral("align=\"center\">Itaú</td><td width=115 ") + td +
                         QStringLiteral("align=\"center\">000123/7</td></tr>")));
  EXPECT_TRUE(a.contains(QStringLiteral("align=\"center\">11</td>")));
  // The banks in code order, after the table; then the password note.
  EXPECT_TRUE(a.contains(QStringLiteral("</table></div><br />http://bb<br />Use o código<br /><br />http://itau<br />Pague "
                                        "no site<br /><br><hr>Para conferir a Fatura em anexo")));
  ASSERT_EQ(m[0]["partes"].size(), 2u);  // the title without a bill has no attachment
  // The attachment is named after the title and its duplicate: title 10, duplicate 1, gives
  // CR-10-1.pdf.
  EXPECT_EQ(m[0]["partes"][1]["nome"], "CR-10-1.pdf");

  EXPECT_EQ(m[1]["para"], Json::parse(R"(["bia@work.com"])"));
  const QString b = Texto(m[1]["partes"][0]);
  EXPECT_TRUE(b.contains(QStringLiteral("Saldo")));
  EXPECT_FALSE(b.contains(QStringLiteral("Nome do Banco")));  // bank 99 offers no link-boleto
  EXPECT_FALSE(b.contains(QStringLiteral("<br />")));

  // Marking follows the mail and not the bill: title 11 had no PDF but went out in Ana's table, so
  // it is marked. Title 30 belongs to Caio, who has no address, and stays unmarked.
  EXPECT_EQ(Lista(QStringLiteral("select TITULO from FIN_TITULO where ENVIADO_EMAIL_AUTOMATICO = 'S' and "
                                 "DTA_ENVIO_EMAIL_AUTOMATICO is not null order by TITULO")),
            QStringLiteral("10 11 20"));

  // A failed send leaves the titles unmarked, and the mailing goes on.
  Executa(QStringLiteral("update FIN_TITULO set ENVIADO_EMAIL_AUTOMATICO = null"));
  Falha();
  // The marks were cleared just before, so a count of zero means that the failed run set none. The
  // same packet is used again, so the mailing must go through its records from the start, wherever
  // the first run left it.
  f->PreparaEmailTitulosReceber(p.cds, false, false);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO where ENVIADO_EMAIL_AUTOMATICO = 'S'")).toInt(), 0);
}

// One mail per customer on the shapes of the grouping: a customer with two addresses gets one mail
// to both; one whose server refuses an address for good gets none, keeps its titles unmarked and
// does not stop the customers after it; a customer without an address is passed over; a record
// without a customer (key 0) mails nobody. Run again on what is left, each title goes out once.
TEST_F(EmailFuncoes, TitulosPorClienteComDoisEnderecosRecusaENenhum) {
  Executa(QStringLiteral("insert into FIN_PARAMETRO (EMPRESA, REVENDA, EMAIL_TITULOS_ASSUNTO, EMAIL_TITULOS_CONTEUDO) "
                         "values (1, 2, 'Seus títulos', '<RELACAO_TITULOS>')"));
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, EMAIL) values (7, 'ANA', 'ana@revenda.com.br')"));
  for (const char *c : {"1, 'Ana'", "2, 'Bia'", "3, 'Caio'", "4, 'Davi'"})
    Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME) values (%1)").arg(QString::fromLatin1(c)));
  for (const char *e : {"1, 1, 'ana@x.com'", "1, 2, 'recusa@ana.com'", "2, 1, 'bia@x.com'", "3, 1, 'c1@x.com'",
                        "3, 2, ' c2@x.com '"})
    Executa(QStringLiteral("insert into FAT_CLIENTE_EMAIL (CLIENTE, SEQUENCIA, E_MAIL, RECEBE_EMAIL_TITULOS_RECEBER) "
                           "values (%1, 'S')")
                .arg(QString::fromLatin1(e)));
  for (const char *t : {"1, 10", "1, 11", "2, 20", "3, 30", "4, 40"})
    Executa(QStringLiteral("insert into FIN_TITULO (CLIENTE, TITULO, EMPRESA, REVENDA, DUPLICATA, TIPO) values (%1, 1, 2, "
                           "'1', 'CR')")
                .arg(QString::fromLatin1(t)));
  // Reads the marks from the database at each call, as one text in title order, so that it can be
  // compared after both runs.
  auto marcados = [this] {
    return Lista(QStringLiteral("select TITULO from FIN_TITULO where ENVIADO_EMAIL_AUTOMATICO = 'S' order by TITULO"));
  };

  PacoteTitulos p;
  // Ana's titles stand on either side of Bia's, so grouping cannot rely on neighbouring records.
  // Her refusal comes first and Bia and Caio must still be served, which gives m[0] to Bia and
  // m[1] to both of Caio's addresses. Ana's accepted address gets nothing either, since a mail
  // refused for one recipient counts as not sent.
  p.Titulo(1, "Ana", 10, 10, 10);
  p.Titulo(2, "Bia", 20, 20, 20);
  p.Titulo(1, "Ana", 11, 11, 11);
  p.Titulo(0, "", 50, 5, 5);
  p.Titulo(3, "Caio", 30, 30, 30);
  p.Titulo(4, "Davi", 40, 40, 40);
  f->PreparaEmailTitulosReceber(p.cds, false, false);
  auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]["para"], Json::parse(R"(["bia@x.com"])"));
  EXPECT_EQ(m[1]["para"], Json::parse(R"(["c1@x.com","c2@x.com"])"));
  // Only the customers whose mail went out are marked. Titles 10 and 11 wait because of the
  // refusal, and 40 because Davi has no address.
  EXPECT_EQ(marcados(), QStringLiteral("20 30"));

  // The refused address is taken off; the next run's packet holds what was not marked.
  Executa(QStringLiteral("delete from FAT_CLIENTE_EMAIL where E_MAIL = 'recusa@ana.com'"));
  PacoteTitulos resto;
  resto.Titulo(1, "Ana", 10, 10, 10);
  resto.Titulo(4, "Davi", 40, 40, 40);
  resto.Titulo(1, "Ana", 11, 11, 11);
  f->PreparaEmailTitulosReceber(resto.cds, false, false);
  m = smtp->mensagens();
  // The server keeps the mails of the first run, so three in all means one new one, at index 2. It
  // carries both of Ana's titles, though Davi's record stands between them in the packet.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[2]["para"], Json::parse(R"(["ana@x.com"])"));
  const QString a = Texto(m[2]["partes"][0]);
  EXPECT_TRUE(a.contains(QStringLiteral("align=\"center\">10</td>")) && a.contains(QStringLiteral("align=\"center\">11</td>")));
  EXPECT_EQ(marcados(), QStringLiteral("10 11 20 30"));
}

TEST_F(EmailFuncoes, ArmazenagemUmEmailPorVendedor) {
  // The seller's address is found through the linked user: seller 5 points to user 8, who has one.
  // Seller 6 has no USUARIO and so no address.
  Executa(QStringLiteral("insert into GER_USUARIO (USUARIO, LOGIN, EMAIL) values (8, 'VEN', 'ven@revenda.com.br')"));
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME, USUARIO) values (1, 2, 5, 'Vendedor', 8)"));
  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, NOME) values (1, 2, 6, 'Sem usuário')"));
  data::ClientDataSet p;
  p.AddField(QStringLiteral("CODVENDEDOR"), data::FieldType::Integer);
  p.AddField(QStringLiteral("VENDEDOR"), data::FieldType::String, 60);
  p.AddField(QStringLiteral("NUMERO_NOTA_FISCAL"), data::FieldType::Integer);
  p.AddField(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 3);
  p.AddField(QStringLiteral("NOME_CLIENTE"), data::FieldType::String, 60);
  p.AddField(QStringLiteral("DTA_DEVOLUCAO"), data::FieldType::String, 10);
  p.AddField(QStringLiteral("TOT_NOTA_FISCAL"), data::FieldType::Float);
  p.CreateDataSet();
  // The two notes of seller 5 are parted by one of seller 6, so a single mail with both 100 and
  // 101 shows that records are gathered by seller code and not by run.
  p.AppendRecord({5, QStringLiteral("João"), 100, QStringLiteral("1"), QStringLiteral("Cli A"), QStringLiteral("01/08/2026"), 10.0});
  p.AppendRecord({6, QStringLiteral("Zé"), 200, QStringLiteral("1"), QStringLiteral("Cli B"), QStringLiteral("02/08/2026"), 20.0});
  p.AppendRecord({5, QStringLiteral("João"), 101, QStringLiteral("2"), QStringLiteral("Cli C"), QStringLiteral("03/08/2026"), 30.0});
  f->PreparaEmailArmazenagem(p);

  const auto m = smtp->mensagens();
  ASSERT_EQ(m.size(), 1u);  // the seller without a user's address gets nothing
  EXPECT_EQ(m[0]["para"], Json::parse(R"(["ven@revenda.com.br"])"));
  EXPECT_EQ(m[0]["cabecalhos"]["Subject"], "Verificar prazo de retornos de armazenagem");
  const QString c = Texto(m[0]["partes"][0]);
  // The greeting takes the name from the packet, "João", and not "Vendedor" from FAT_VENDEDOR.
  EXPECT_TRUE(c.contains(QStringLiteral("<p><span class=rvts1><b>João</span></b><br><div><table"))) << c.toStdString();
  EXPECT_TRUE(c.contains(QStringLiteral("T&#237;nota")));
  EXPECT_TRUE(c.contains(QStringLiteral(">100</td>")) && c.contains(QStringLiteral(">101</td>")));
  // The end of the mail, with note 101 as the last row: 30.0 is shown as 30,00, and the table is
  // closed inside the same paragraph that holds the greeting.
  EXPECT_TRUE(c.contains(QStringLiteral("align=\"right\">30,00</td></tr></table></div></p><br>")));
}

