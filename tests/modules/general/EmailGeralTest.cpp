// The general module's small services on a real database: the HTML e-mail through a real SMTP
// server (headers, parts, the consultant's name, a failure told to the return user), the logo
// body, the grid text export, the reduced JPEG in a blob field, the address cleaner, the batch
// invoice cancellation on a loopback web API and the four lookups.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "common/json/DataSetJSON.h"
#include "common/zynutils/QDUtils01.h"
#include "components/gradeselecao/DBGridZyn.h"
#include "modules/general/ExportaDataset.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/encoding/AnsiText.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/ServidorHTTPSLocal.h"
#include "tests/support/ServidorSMTPLocal.h"

using ZynUtils::Json;

namespace {

std::string Base64(const QByteArray &b) { return b.toBase64().toStdString(); }

class EmailGeral : public ConexaoComUsuario {
 protected:
  void SetUp() override {
    ConexaoComUsuario::SetUp();
    const auto tls = ServidorHTTPLocal::CertificadoAutoassinado("DNS:localhost,IP:127.0.0.1");
    certificado = dir.filePath("c.pem");
    chave = dir.filePath("c.key");
    Grava(certificado, QByteArray::fromStdString(tls.certificadoPem));
    Grava(chave, QByteArray::fromStdString(tls.chavePem));
    Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA, HOST_EMAIL, EMAIL_AGENDA) "
                           "values (1, 2, 'Revenda Modelo', '127.0.0.1', 'agenda@revenda.com.br')"));
    geral = std::make_unique<TdmGeral>();
  }
  void TearDown() override {
    geral.reset();
    ConexaoComUsuario::TearDown();
  }
  static void Grava(const QString &arquivo, const QByteArray &conteudo) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
  }

  QTemporaryDir dir;
  QString certificado, chave;
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs escopo{roteiro};
  std::unique_ptr<TdmGeral> geral;
};

}  // namespace

TEST_F(EmailGeral, EmailHTMLComConsultorRespostaCopiaEAnexo) {
  ServidorSMTPLocal smtp("plain", certificado, chave);
  ASSERT_GT(smtp.porta(), 0);
  Executa(QStringLiteral("update GER_REVENDA set PORT_EMAIL = %1").arg(smtp.porta()));
  const QString anexo = dir.filePath("proposta.pdf");
  Grava(anexo, "%PDF-1.4 proposta");

  geral->EnviaEmail(QStringLiteral("Sua proposta"), QStringLiteral("<b>Olá</b>"), QStringLiteral("a@x.com; b@y.com"),
                    anexo, {}, QStringLiteral("gerente@revenda.com.br"), QStringLiteral("JOÃO DA SILVA"));
  // Without a consultant the sender is named by its own address; the reply goes where asked.
  geral->EnviaEmail(QStringLiteral("Outro"), QStringLiteral("x"), QStringLiteral("a@x.com"), QStringLiteral("  "),
                    QStringLiteral("vendas@revenda.com.br"), {}, {});

  const auto m = smtp.mensagens();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0]["de"], "agenda@revenda.com.br");
  EXPECT_EQ(m[0]["para"], Json::parse(R"(["a@x.com","b@y.com","gerente@revenda.com.br"])"));
  const Json &h = m[0]["cabecalhos"];
  EXPECT_EQ(h["From"], "João Da Silva <agenda@revenda.com.br>");
  EXPECT_EQ(h["Reply-To"], "agenda@revenda.com.br");  // no reply address: the dealership's
  EXPECT_EQ(h["Subject"], "Sua proposta");
  EXPECT_FALSE(h.contains("Bcc"));
  const Json &p = m[0]["partes"];
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]["tipo"], "text/html");
  EXPECT_EQ(p[0]["conteudo"], Base64("<b>Olá</b>"));
  EXPECT_EQ(p[1]["nome"], "proposta.pdf");

  EXPECT_EQ(m[1]["cabecalhos"]["From"], "\"agenda@revenda.com.br\" <agenda@revenda.com.br>");
  EXPECT_EQ(m[1]["cabecalhos"]["Reply-To"], "vendas@revenda.com.br");
  EXPECT_EQ(m[1]["partes"].size(), 1u);  // a blank attachment is none
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 0);
}

TEST_F(EmailGeral, FalhaVaiAoUsuarioDeRetornoSemLevantar) {
  Executa(QStringLiteral("update GER_REVENDA set PORT_EMAIL = 1"));  // nobody listens there
  EXPECT_NO_THROW(geral->EnviaEmail(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("a@x.com"), {}, {}, {}, {}));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 0);  // no return user: silent

  Executa(QStringLiteral("update GER_REVENDA set USUARIO_RETORNO = 5"));
  EXPECT_NO_THROW(geral->EnviaEmail(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("a@x.com"), {}, {}, {}, {}));
  EXPECT_EQ(Le(QStringLiteral("select USUARIO_ORIGEM || '/' || USUARIO_DESTINO || '/' || ASSUNTO from GER_MENSAGEM"))
                .toString(),
            QStringLiteral("0/5/Erro ao enviar e-mail"));
  EXPECT_TRUE(Le(QStringLiteral("select MENSAGEM from GER_MENSAGEM")).toString().startsWith("Erro ao enviar e-mail: "));
}

// The dealership that mails through Microsoft OAuth2: the web API gets the message's text as its
// body lines (the text travels in an HTML part), and a send it cannot deliver is told to the return
// user as on the SMTP road.
TEST_F(EmailGeral, PelaAPIComOAuth2OTextoChegaEAFalhaEContada) {
  int statusEnvio = 200;
  ServidorHTTPSLocal api([&](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/api/Geral/EmailNFeOAuth2/NFeUsaMicrosoftOAuth2") r.corpo = "true";
    else r.status = statusEnvio;
    return r;
  });
  apl.SetAPIQuorDMS(QString::fromStdString(api.url()) + QStringLiteral("/api"));
  Executa(QStringLiteral("update GER_REVENDA set UTILIZA_OFFICE_365 = 'S', PORT_EMAIL = 1, USUARIO_RETORNO = 5"));
  auto mensagens = [&] { return Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(); };

  geral->EnviaEmail(QStringLiteral("Sua proposta"), QStringLiteral("<b>Olá</b>\r\n<p>segue a proposta</p>"),
                    QStringLiteral("a@x.com; b@y.com"), {}, {}, {}, QStringLiteral("JOÃO"));
  auto pedidos = api.pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].caminho, "/api/Geral/EmailNFeOAuth2/EnviarEmail");
  const Json corpo = Json::parse(pedidos[1].corpo);
  EXPECT_EQ(corpo["Mensagem"], Json::parse(R"(["<b>Olá</b>","<p>segue a proposta</p>"])"));
  EXPECT_EQ(corpo["Destinatario"], "a@x.com, b@y.com");
  EXPECT_EQ(corpo["Assunto"], "Sua proposta");
  EXPECT_EQ(mensagens(), 0);

  // Refused by the web API, or with nobody to receive it: the return user hears of it.
  statusEnvio = 500;
  geral->EnviaEmail(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("a@x.com"), {}, {}, {}, {});
  EXPECT_EQ(mensagens(), 1);
  statusEnvio = 200;
  geral->EnviaEmail(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral(" ; "), {}, {}, {}, {});
  EXPECT_EQ(mensagens(), 2);
  EXPECT_EQ(api.pedidos().size(), 5u);  // the last one never reached the sending call
  EXPECT_EQ(Le(QStringLiteral("select max(MENSAGEM) from GER_MENSAGEM where MENSAGEM containing 'destinat'")).toString(),
            QStringLiteral("Erro ao enviar e-mail: nenhum destinatário informado."));
}

// The attachment and the blind copy down the OAuth2 road, followed into what the web API receives:
// the attachment's stored path in "Anexos"; the send's body has no field for a blind copy, so it
// must never be added to the recipients' "Destinatario", where every one of them would read it: each
// blind copy goes in a send of its own, with the same attachment.
TEST_F(EmailGeral, PelaAPIComOAuth2AnexoVaiECopiaOcultaNaoApareceAosDestinatarios) {
  ServidorHTTPSLocal api([&](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/api/Geral/EmailNFeOAuth2/NFeUsaMicrosoftOAuth2") r.corpo = "true";
    return r;
  });
  apl.SetAPIQuorDMS(QString::fromStdString(api.url()) + QStringLiteral("/api"));
  Executa(QStringLiteral("update GER_REVENDA set UTILIZA_OFFICE_365 = 'S', PORT_EMAIL = 1, USUARIO_RETORNO = 5"));
  const QString anexo = dir.filePath("proposta 01.pdf");
  Grava(anexo, "%PDF-1.4 proposta");
  struct Caso {
    const char *anexo;  // "*": the file above
    const char *copia;
    const char *destinatarios;
    const char *anexos;  // JSON
  } casos[] = {
      {"*", "gerente@revenda.com.br", "a@x.com; b@y.com", R"(["*"])"},
      {"  ", "gerente@revenda.com.br; dono@revenda.com.br", "a@x.com", "[]"},
      {"*", "", "a@x.com", R"(["*"])"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.anexo) + " / " + c.copia);
    const std::size_t antes = api.pedidos().size();
    geral->EnviaEmail(QStringLiteral("Proposta"), QStringLiteral("<p>x</p>"), QString::fromLatin1(c.destinatarios),
                      QString::fromLatin1(c.anexo) == u"*" ? anexo : QString::fromLatin1(c.anexo), {},
                      QString::fromLatin1(c.copia), {});
    const auto pedidos = api.pedidos();
    QStringList ocultas;
    for (const QString &o : QString::fromLatin1(c.copia).split(u';', Qt::SkipEmptyParts))
      if (!o.trimmed().isEmpty()) ocultas << o.trimmed();
    ASSERT_EQ(pedidos.size(), antes + 2 + ocultas.size());
    const Json anexos = Json::parse(QString::fromLatin1(c.anexos).replace(u'*', anexo).toStdString());
    const Json corpo = Json::parse(pedidos[antes + 1].corpo);
    EXPECT_EQ(corpo["Destinatario"], QString::fromLatin1(c.destinatarios).replace(u';', u',').toStdString());
    EXPECT_EQ(corpo["Anexos"], anexos);
    EXPECT_EQ(corpo["Mensagem"], Json::parse(R"(["<p>x</p>"])"));
    EXPECT_EQ(pedidos[antes + 1].corpo.find("gerente@"), std::string::npos);
    for (qsizetype i = 0; i < ocultas.size(); ++i) {
      const Json oculta = Json::parse(pedidos[antes + 2 + i].corpo);
      EXPECT_EQ(oculta["Destinatario"], ocultas[i].toStdString());
      EXPECT_EQ(oculta["Anexos"], anexos);
    }
  }
  EXPECT_EQ(Le(QStringLiteral("select count(*) from GER_MENSAGEM")).toInt(), 0);
}

TEST_F(EmailGeral, CorpoComLogoEmBase64) {
  const QByteArray logo("\xFF\xD8\xFF\xE0logo", 8);
  auto outra = db.OpenAnother();
  auto st = outra->Prepare(QStringLiteral("update GER_REVENDA set LOGOMARCA = :L where EMPRESA = 1 and REVENDA = 2"));
  st->SetParam(QStringLiteral("L"), logo);
  st->Execute();
  EXPECT_EQ(geral->RetornaLogoCorpoEmail(1, 2, QStringLiteral("<p>Oi</p>")),
            QStringLiteral("<html><body><p>Oi</p><h1> </h1><img src=\"data:image/jpeg;base64, /9j/4GxvZ28=\">"
                           "</body></html>"));
  EXPECT_EQ(geral->RetornaLogoCorpoEmail(1, 9, QStringLiteral("x")),
            QStringLiteral("<html><body>x<h1> </h1><img src=\"data:image/jpeg;base64, \"></body></html>"));
}

TEST_F(EmailGeral, LimpezaDeEnderecoEConsultas) {
  // Blanks and accented letters go; a plus sign is part of the address and stays.
  EXPECT_EQ(TdmGeral::RemoveCaracterEspecialEmail(QStringLiteral("João.Silva+1 @Exemplo-2_x.com")),
            QStringLiteral("Joo.Silva+1@Exemplo-2_x.com"));
  EXPECT_EQ(TdmGeral::RemoveCaracterEspecialEmail(QStringLiteral(" vendas+nf@loja.com.br ")),
            QStringLiteral("vendas+nf@loja.com.br"));
  EXPECT_EQ(TdmGeral::RemoveCaracterEspecialEmail(QStringLiteral("ß<>;,ç")), QString());

  Executa(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, DIR_ARQUIVOS) values (1, 3, '/srv/arquivos/')"));
  EXPECT_EQ(geral->BuscaDirArquivo(1, 3), QStringLiteral("/srv/arquivos/"));
  EXPECT_EQ(geral->BuscaDirArquivo(1, 2), QCoreApplication::applicationDirPath() + u'/');  // row without folder
  EXPECT_EQ(geral->BuscaDirArquivo(1, 99), QString());

  Executa(QStringLiteral("insert into GER_EMPRESA (EMPRESA, DIR_FOTO_VEI) values (1, '/fotos')"));
  EXPECT_EQ(geral->ObterDirFotoVei(1), QStringLiteral("/fotos"));
  EXPECT_EQ(geral->ObterDirFotoVei(2), QString());

  Executa(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, CPF) values (1, 2, 4, 12345678901)"));
  EXPECT_EQ(geral->BuscaCpfVendedor(1, 2, 4), 12345678901.0);
  EXPECT_EQ(geral->BuscaCpfVendedor(1, 2, 5), 0.0);
  EXPECT_FALSE(geral->UsaListag());  // not Oracle: nothing is asked
}

TEST_F(EmailGeral, NotaCanceladaAvisaAAPIAutenticado) {
  std::string resposta = "true";
  int status = 200;
  ServidorHTTPSLocal api([&](const ServidorHTTPLocal::Pedido &p) {
    ServidorHTTPLocal::Resposta r;
    if (p.caminho == "/api/token") {
      r.corpo = R"({"access_token":"tk","expires_in":60,"token_type":"Bearer"})";
      return r;
    }
    r.status = p.cabecalho("authorization") == "Bearer tk" ? status : 401;
    r.corpo = resposta;
    return r;
  });
  apl.SetAPIQuorDMS(QString::fromStdString(api.url()) + QStringLiteral("/api"));
  udmGeral::NotaFiscalModel nota;
  nota.Empresa = 1;
  nota.NumeroNotaFiscal = 55;
  EXPECT_TRUE(geral->CancelaNotaEntradaLoteXml(nota));
  const auto pedidos = api.pedidos();
  ASSERT_EQ(pedidos.size(), 2u);  // the token, then the call
  EXPECT_EQ(pedidos[1].metodo, "POST");
  EXPECT_EQ(pedidos[1].caminho, "/api/Pecas/Transacoes/Entradas/EntradaLoteXmlNfe/NotaCanceladaExcluidaSistema");
  EXPECT_EQ(Json::parse(pedidos[1].corpo)["NumeroNotaFiscal"], 55);

  resposta = "false";
  EXPECT_FALSE(geral->CancelaNotaEntradaLoteXml(nota));
  // The answer is the Boolean itself; one that only holds the word confirms nothing.
  for (const char *r : {" true\r\n", "\"true\"", "True", "\"true\"\r\n", " \"true\" "}) {
    resposta = r;
    EXPECT_TRUE(geral->CancelaNotaEntradaLoteXml(nota)) << r;
  }
  for (const char *r : {"untrue", "\"Nota nao encontrada: true\"", R"({"sucesso":false,"reprocessar":true})", "",
                        "\"untrue\"\n", "[true]", "true false"}) {
    resposta = r;
    EXPECT_FALSE(geral->CancelaNotaEntradaLoteXml(nota)) << r;
  }
  status = 500;
  resposta = "true";
  EXPECT_FALSE(geral->CancelaNotaEntradaLoteXml(nota));  // a failure is false, never raised
}

TEST_F(EmailGeral, TextoDaGradeSoComColunasVisiveis) {
  data::ClientDataSet cds;
  cds.AddField(QStringLiteral("CODIGO"), data::FieldType::Integer);
  cds.AddField(QStringLiteral("OCULTO"), data::FieldType::String, 10);
  cds.AddField(QStringLiteral("NOME"), data::FieldType::String, 30);
  cds.CreateDataSet();
  cds.AppendRecord({1, QStringLiteral("z"), QStringLiteral("Caminhão")});
  cds.AppendRecord({2, QStringLiteral("z"), QStringLiteral("a;b")});
  cds.AppendRecord({3, QStringLiteral("z"), QStringLiteral("Rua 1\r\nCasa 2\nFundos\rB")});
  DBGridZyn::TDBGridZyn grade;
  grade.GravarEstado = false;
  grade.SetDataSet(&cds);
  grade.SetCaption(0, QStringLiteral("Código"));
  grade.SetCaption(2, QStringLiteral("Nome;Razão"));
  grade.setColumnHidden(1, true);

  // A folder without its final separator still writes inside it; no extension: ".txt". A ";" of
  // a value or caption is left out and a line break becomes a blank, so every row stays one line
  // of two columns.
  geral->GeraTexto(grade, QStringLiteral("vendas"), dir.path(), {});
  QFile f(dir.filePath("vendas.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), encoding::ToWindows1252(QStringLiteral("Código;NomeRazão;\r\n1;Caminhão;\r\n2;ab;\r\n3;Rua 1 Casa 2 Fundos B;\r\n")));
  EXPECT_EQ(cds.RecNo(), 3);  // left on the last row
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Arquivo Texto [%1] gerado.").arg(dir.filePath("vendas.txt")));

  geral->GeraTexto(grade, QStringLiteral("vendas"), dir.path() + u'/', QStringLiteral("csv"));
  EXPECT_TRUE(QFile::exists(dir.filePath("vendas.csv")));

  // A folder that cannot take the file is told before the grid is walked: the user's row stays.
  cds.First();
  geral->GeraTexto(grade, QStringLiteral("x"), dir.filePath("nao/existe/"), {});
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  EXPECT_TRUE(roteiro.Last().text.startsWith("O diretório para geração do arquivo"));
  EXPECT_EQ(cds.RecNo(), 1);

  // No folder: the chooser asks; closed without a path, the missing field is told.
  AoAbrirDialogo([](QWidget *w) { static_cast<TfrmBuscaDiretorioExportacao *>(w)->btnCancelar->click(); });
  geral->GeraTexto(grade, QStringLiteral("x"), {}, {});
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Campo requerido não informado. [Diretorio/Nome do arquivo de exportação]"));
}

// A dealership without a files folder: an empty folder is that folder, and so the export folder,
// without asking.
TEST_F(EmailGeral, TextoDaGradeSemPastaNaRevendaSemPastaDeArquivos) {
  data::ClientDataSet cds;
  cds.AddField(QStringLiteral("CODIGO"), data::FieldType::Integer);
  cds.CreateDataSet();
  cds.AppendRecord({7});
  DBGridZyn::TDBGridZyn grade;
  grade.GravarEstado = false;
  grade.SetDataSet(&cds);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("exp")));
  apl.SetDirArquivos(QString());
  // The export folder is also the grids' (process-wide): the next tests must not find this one.
  const auto restaura = qScopeGuard([this, antes = apl.DirArquivosExportacao()] { apl.SetDirArquivosExportacao(antes); });
  apl.SetDirArquivosExportacao(dir.filePath("exp/"));

  // Should the chooser open, it is cancelled and counted; the watch ends with the test.
  auto perguntou = std::make_shared<int>(0);
  auto vigia = std::make_shared<std::function<void()>>();
  *vigia = [perguntou, fraco = std::weak_ptr<std::function<void()>>(vigia)] {
    if (auto *busca = qobject_cast<TfrmBuscaDiretorioExportacao *>(QApplication::activeModalWidget())) {
      ++*perguntou;
      busca->btnCancelar->click();
    }
    if (auto proximo = fraco.lock()) QTimer::singleShot(10, *proximo);
  };
  QTimer::singleShot(0, *vigia);
  geral->GeraTexto(grade, QStringLiteral("pecas"), {}, {});
  vigia.reset();
  EXPECT_EQ(*perguntou, 0);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Arquivo Texto [%1] gerado.").arg(dir.filePath("exp/pecas.txt")));
  EXPECT_TRUE(QFile::exists(dir.filePath("exp/pecas.txt")));
}

TEST_F(EmailGeral, ImagemReduzidaNoCampoBlob) {
  data::ClientDataSet cds;
  cds.AddField(QStringLiteral("ID"), data::FieldType::Integer);
  cds.AddField(QStringLiteral("FOTO"), data::FieldType::Blob);
  cds.CreateDataSet();
  geral->ReduzImagemJPG(dir.filePath("nada.jpg"), 20, 40, cds, QStringLiteral("FOTO"));  // no row: nothing
  EXPECT_TRUE(roteiro.Shown().isEmpty());
  cds.AppendRecord({1, QVariant()});

  geral->ReduzImagemJPG(dir.filePath("nada.jpg"), 20, 40, cds, QStringLiteral("FOTO"));
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Arquivo não encontrado."));

  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::white);
  ASSERT_TRUE(img.save(dir.filePath("foto.jpg"), "JPEG"));
  geral->ReduzImagemJPG(dir.filePath("foto.jpg"), 20, 40, cds, QStringLiteral("FOTO"));
  EXPECT_EQ(cds.State(), data::DataSetState::Edit);
  const QImage r = QImage::fromData(cds.FieldByName(QStringLiteral("FOTO")).AsBytes(), "JPEG");
  EXPECT_EQ(r.size(), QSize(40, 20));  // largura x altura
  EXPECT_LT(qGray(r.pixel(1, 1)), 40);  // black around the picture
  EXPECT_GT(qGray(r.pixel(20, 10)), 200);
}
