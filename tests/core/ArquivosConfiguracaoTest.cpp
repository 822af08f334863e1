// The start-up configuration files read from real folders: the fixture installation under
// fixtures/servidor, and small conexao.dat files written per case.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/ArquivosConfiguracao.h"
#include "core/configuracao/Instalacao.h"
#include "core/formularios/LocalServidor.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/support/Senhabd.h"

using UAplicacao::TAplicacao;

#include <sys/stat.h>

namespace {

// Gives each case a temporary folder of its own holding the program folder, the server folder and
// any update folder. Messages the program shows go to the scripted dialogs, so a case can count
// and read them and no one has to answer them.
class Configuracao_ : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs with paths built on
    // an invalid folder.
    ASSERT_TRUE(tmp.isValid());
    bin = tmp.filePath("bin");
    QDir().mkpath(bin);
    // veltra.ini, qelvadi.conf and the log folder are looked for beside the program, so this must
    // come before a case touches any of them.
    Configuracao::DefineDiretorioExecutavel(bin);
    dirAnterior = QDir::currentPath();
    QDir::setCurrent(tmp.path());  // where logeis.txt must not go
  }
  void TearDown() override {
    // Both settings belong to the process and not to the fixture object, so they would leak into
    // the next test. TearDown runs before tmp is destroyed, so the process has already left the
    // folder when it is removed.
    Configuracao::DefineDiretorioExecutavel({});
    QDir::setCurrent(dirAnterior);
  }

  // A copy of a fixture folder under the temporary folder; returns its path.
  QString CopiaFixture(const QString &nome) {
    // The source tree comes from an environment variable. If it is unset or wrong, the iterator
    // finds no files and the returned path names a folder that was never created; the failure then
    // shows up in the caller.
    const QString origem = qEnvironmentVariable("QELVADI_SOURCE_DIR") + "/tests/core/fixtures/" + nome;
    const QString destino = tmp.filePath(nome);
    QDirIterator it(origem, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString arquivo = it.next();
      // Cutting the length of origem keeps the leading slash and any subfolders: for origem ending
      // in "/servidor", the file "/servidor/atualiza/x" becomes destino + "/atualiza/x".
      const QString alvo = destino + arquivo.mid(origem.size());
      QDir().mkpath(QFileInfo(alvo).path());
      // QFile::copy does not overwrite, so copying the same fixture twice within one test fails
      // here.
      EXPECT_TRUE(QFile::copy(arquivo, alvo)) << qPrintable(arquivo);
    }
    return destino;
  }

  // Writes the bytes exactly as given, creating parent folders and replacing earlier content. Line
  // ends and encoding are therefore the caller's choice.
  static void Grava(const QString &caminho, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    // In a void function a fatal assertion returns only from that function. The caller goes on,
    // but the test is already marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // A fresh context that reads conexao.dat holding `conteudo` (and nothing else).
  bool LeConexao(TAplicacao &a, const QByteArray &conteudo) {
    const QString servidor = tmp.filePath("srv");
    // The same file is rewritten at each call, so a second call within a test acts as an edited
    // conexao.dat, whether it is read by the same context or by a new one.
    Grava(servidor + "/conexao.dat", conteudo);
    a.SetLocalServidor(servidor);
    return a.AbriArqDat();
  }

  // Members are destroyed in reverse order: escopo goes before the dlg it refers to, and the
  // folder goes last.
  QTemporaryDir tmp;
  QString bin, dirAnterior;
  dialogs::ScriptedDialogs dlg;
  dialogs::ScopedDialogs escopo{dlg};
};

// Runs `passo` on the modal dialog as soon as it is up (inside exec()). A step that stops early
// (a failed assertion) leaves the dialog open: it is then cancelled, so the test fails, not hangs.
void NoDialogo(std::function<void(TfrmLocalServidor &)> passo, int tentativas = 200) {
  // The step is scheduled before the code under test blocks in exec(), and the timer then fires
  // inside the dialog's own event loop. The function object is captured by value because this call
  // has returned by then.
  QTimer::singleShot(10, [passo, tentativas] {
    auto *form = qobject_cast<TfrmLocalServidor *>(QApplication::activeModalWidget());
    if (!form) {
      // Each retry waits another 10 ms, so the default 200 retries allow about two seconds before
      // giving up. A different modal widget also counts as "not up yet", since the cast gives null
      // for it.
      if (tentativas > 0) return NoDialogo(passo, tentativas - 1);
      ADD_FAILURE() << "the dialog never came up";
      return;
    }
    passo(*form);
    if (form->isVisible()) {
      ADD_FAILURE() << "the dialog was left open";
      // Without this, exec() would never return and the whole test program would stop here.
      form->reject();
    }
  });
}

}  // namespace

TEST_F(Configuracao_, InstalacaoCompleta) {
  const QString servidor = CopiaFixture("servidor");
  // Only the first line names the server folder; the second is there to prove that it does not end
  // up in the path.
  Grava(bin + "/veltra.ini", servidor.toUtf8() + "\r\nsegunda linha ignorada\r\n");

  TAplicacao a;
  ASSERT_TRUE(a.AbriArqIni());
  EXPECT_EQ(a.LocalServidor(), servidor);
  ASSERT_TRUE(a.AbriArqDat());
  // A complete installation is read without a single message.
  EXPECT_TRUE(dlg.Shown().isEmpty());
  EXPECT_EQ(a.BancoDados(), "INTERBASE");
  EXPECT_EQ(a.DataBase(), "/var/lib/qelvadi/revenda.fdb") << "first wins";
  EXPECT_EQ(a.Espelhado(), "servidor2");
  EXPECT_EQ(a.Desenvolvimento(), "N");
  EXPECT_TRUE(a.AutenticaQuorDMS());
  EXPECT_EQ(a.URL_API_QUOR(), "https://api.revenda.exemplo") << "read before [URL_AZURE]";
  EXPECT_EQ(a.URLAzure(), "https://azure.exemplo");
  EXPECT_EQ(a.Redirecionador(), "S");
  EXPECT_EQ(a.UsuarioOracle(), "REVENDA");
  EXPECT_EQ(a.TempoLock(), 30);
  EXPECT_EQ(a.LoginPadrao(), QString::fromUtf8("joão")) << "Windows-1252 text";
  EXPECT_EQ(a.SenhaPadrao(), "segredo");
  EXPECT_EQ(a.DirAtualizacao(), "atualiza");
  EXPECT_EQ(a.DirAtualizacaoScript(), "scripts");
  EXPECT_EQ(a.EditorPadrao(), "gedit");
  EXPECT_FALSE(a.UsuarioPadraoFirebird());
  EXPECT_EQ(a.ModuloDanfe(), "danfe");
  EXPECT_EQ(a.Idioma(), 2);
  EXPECT_EQ(a.NavegadorPadrao(), "firefox");
  EXPECT_TRUE(a.MonitorSQLNaAbertura());
  EXPECT_TRUE(a.AbrirMenusWebNoDesktop());
  EXPECT_EQ(a.Porta(), "211");
  // The update folder is relative, so it is found from the current folder; its files win.
  QDir::setCurrent(servidor);
  // The first reading ran with the temporary folder as current folder, where the relative
  // "atualiza" does not exist. Read again from the server folder, senhabd.dat and memoria.txt are
  // found, and memoria.txt replaces 90 with 70.
  ASSERT_TRUE(a.AbriArqDat());
  EXPECT_EQ(a.SenhadoBanco(), "Fb#Senha2026");
  EXPECT_EQ(a.PctMaxMemoriaUsada(), 70) << "memoria.txt after conexao.dat's 90";
}

// Each case writes one conexao.dat, reads it into a new context and checks a single value, so no
// case depends on the one before it.
TEST_F(Configuracao_, RegrasDasChaves) {
  using Leitura = std::function<QString(TAplicacao &)>;
  // The readers turn each value into text so that one table can hold them all. Booleans become "1"
  // or "0".
  const Leitura database = [](TAplicacao &a) { return a.DataBase(); };
  const Leitura banco = [](TAplicacao &a) { return a.BancoDados(); };
  const Leitura api = [](TAplicacao &a) { return a.URL_API_QUOR(); };
  const Leitura autentica = [](TAplicacao &a) { return QString::number(a.AutenticaQuorDMS()); };
  const Leitura firebird = [](TAplicacao &a) { return QString::number(a.UsuarioPadraoFirebird()); };
  const Leitura memoria = [](TAplicacao &a) { return QString::number(a.PctMaxMemoriaUsada()); };
  const Leitura lock = [](TAplicacao &a) { return QString::number(a.TempoLock()); };
  const Leitura idioma = [](TAplicacao &a) { return QString::number(a.Idioma()); };
  const Leitura monitor = [](TAplicacao &a) { return QString::number(a.MonitorSQLNaAbertura()); };
  const Leitura editor = [](TAplicacao &a) { return a.EditorPadrao(); };
  const Leitura navegador = [](TAplicacao &a) { return a.NavegadorPadrao(); };
  struct Caso {
    const char *nome;
    QByteArray conteudo;
    Leitura leitura;
    QString esperado;
  };
  // Expected values that differ from the file show the rule at work. For [BANCODADOS], 24
  // characters are cut to 20. For [MEMORIA], 5 falls back to 85 while 10 is accepted, and 150 is
  // accepted too, so there is no ceiling at 100; 99999999999 does not fit in 32 bits and also
  // gives 85. A lone CR ends a line just as LF does. The binary case needs its explicit length
  // because the text holds NUL bytes; 15 bytes end at the CR and leave the LF out.
  const Caso casos[] = {
      {"comentario com chave", "//[BANCODADOS]=ORACLE\r\n", banco, ""},
      {"branco antes do comentario", " //[BANCODADOS]=ORACLE\r\n", banco, "ORACLE"},
      {"chave em minusculas", "[bancodados]=ORACLE\r\n", banco, ""},
      {"texto antes da chave", "x [BANCODADOS] y=ORACLE\r\n", banco, "ORACLE"},
      {"ultimo vence", "[BANCODADOS]=ORACLE\r\n[BANCODADOS]=SQLSERVER\r\n", banco, "SQLSERVER"},
      {"sem igual: a propria linha", "[BANCODADOS]\r\n", banco, "[BANCODADOS]"},
      {"cortado em 20", "[BANCODADOS]=123456789012345678901234\r\n", banco, "12345678901234567890"},
      {"primeiro vence com brancos", "[DATABASE]= a\r\n[DATABASE]=b\r\n", database, " a"},
      {"primeiro vazio cede", "[DATABASE]=\r\n[DATABASE]=b\r\n", database, "b"},
      {"database cortado em 100", "[DATABASE]=" + QByteArray(150, 'd'), database, QString(100, 'd')},
      {"azure antes da api", "[URL_AZURE]=z\r\n[URL_API_QUOR]=q\r\n", api, ""},
      {"api antes do azure", "[URL_API_QUOR]=q\r\n[URL_AZURE]=z\r\n", api, "q"},
      {"True exato", "[AutenticaQuorDMS]=True\r\n", autentica, "1"},
      {"true minusculo", "[AutenticaQuorDMS]=true\r\n", autentica, "0"},
      {"autentica depois do azure", "[URL_AZURE]=z\r\n[AutenticaQuorDMS]=True\r\n", autentica, "0"},
      {"firebird nao", "[USUARIOPADRAOFIREBIRD]=nao\r\n", firebird, "0"},
      {"firebird NAO e mais", "[USUARIOPADRAOFIREBIRD]=NAOXYZ\r\n", firebird, "0"},
      {"firebird com acento", "[USUARIOPADRAOFIREBIRD]=N\xe3o\r\n", firebird, "1"},
      {"firebird sim", "[USUARIOPADRAOFIREBIRD]=SIM\r\n", firebird, "1"},
      {"firebird ausente", "[BANCODADOS]=INTERBASE\r\n", firebird, "1"},
      {"memoria 5", "[MEMORIA]=5\r\n", memoria, "85"},
      {"memoria letras", "[MEMORIA]=muita\r\n", memoria, "85"},
      {"memoria 150", "[MEMORIA]=150\r\n", memoria, "150"},
      {"memoria 10", "[MEMORIA]=10\r\n", memoria, "10"},
      {"memoria com branco final", "[MEMORIA]=90 \r\n", memoria, "85"},
      {"memoria estoura 32 bits", "[MEMORIA]=99999999999\r\n", memoria, "85"},
      {"tempo lock letras", "[TEMPO_LOCK]=abc\r\n", lock, "-1"},
      {"tempo lock negativo", "[TEMPO_LOCK]= -5\r\n", lock, "-5"},
      {"idioma aparado", "[IDIOMA]=\t2 \r\n", idioma, "2"},
      {"idioma invalido cai para 1", "[IDIOMA]=pt\r\n[EDITOR]=depois\r\n", idioma, "1"},
      {"linhas depois do idioma invalido", "[IDIOMA]=pt\r\n[EDITOR]=depois\r\n", editor, "depois"},
      {"monitor aparado", "[MONITORSQL]= S \r\n", monitor, "1"},
      {"monitor minusculo", "[MONITORSQL]=s\r\n", monitor, "0"},
      {"uma linha, duas chaves", "[EDITOR][NAVEGADOR]=vim\r\n", navegador, "vim"},
      {"so LF e CR", "[EDITOR]=a\n[NAVEGADOR]=b\r[BANCODADOS]=c", navegador, "b"},
      {"utf-8", "[EDITOR]=S\xc3\xa3o\r\n", editor, QString::fromUtf8("São")},
      {"binario", QByteArray("\0\xff[EDITOR]=\x01\0x\r\n", 15), editor, QString(QChar(1)) + QChar(0) + "x"},
  };
  for (const Caso &c : casos) {
    TAplicacao a;
    EXPECT_TRUE(LeConexao(a, c.conteudo)) << c.nome;
    EXPECT_EQ(c.leitura(a), c.esperado) << c.nome;
    // No case sets a port, so this value comes from the reading itself. It stays empty when
    // conexao.dat cannot be opened, which makes it a sign that the reading was completed.
    EXPECT_EQ(a.Porta(), "211") << c.nome;
  }
  EXPECT_TRUE(dlg.Shown().isEmpty());
}

TEST_F(Configuracao_, ReleituraMantemDesenvolvimentoEAzure) {
  TAplicacao a;
  LeConexao(a, "[DESENVOLVIMENTO]=1\r\n[URL_AZURE]=z1\r\n[DATABASE]=d1\r\n[ESPELHADO]=e1\r\n");
  // Within one file the first [DATABASE] wins, yet here the second file's value replaces d1,
  // because that field is emptied before reading. [DESENVOLVIMENTO] and [URL_AZURE] are not
  // emptied, so their first values block the later ones.
  LeConexao(a, "[DESENVOLVIMENTO]=2\r\n[URL_AZURE]=z2\r\n[DATABASE]=d2\r\n");
  EXPECT_EQ(a.Desenvolvimento(), "1");
  EXPECT_EQ(a.URLAzure(), "z1");
  EXPECT_EQ(a.DataBase(), "d2");
  EXPECT_EQ(a.Espelhado(), "") << "cleared before every reading";
}

TEST_F(Configuracao_, ConexaoDatAusenteOuIlegivel) {
  // Missing: the numbered message with the path, false; the update folder already known is read.
  const QString atualiza = tmp.filePath("atualiza");
  // senhabd.dat holds the password scrambled; the expected value further down is the plain text,
  // so this also exercises the unscrambling.
  Grava(atualiza + "/senhabd.dat", testsupport::EmbaralhaSenha("outra").toLatin1() + "\r\n");
  Grava(atualiza + "/memoria.txt", "[MEMORIA]=40");
  TAplicacao a;
  a.SetLocalServidor(tmp.filePath("nada"));
  // The update folder normally comes from conexao.dat, which is missing here, so it has to be set
  // by hand before the reading.
  a.SetDirAtualizacao(atualiza);
  EXPECT_FALSE(a.AbriArqDat());
  // Fatal, because the following lines read the last message and need one to exist.
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].")
                                 .arg(tmp.filePath("nada") + "/conexao.dat"));
  EXPECT_EQ(a.SenhadoBanco(), "outra");
  EXPECT_EQ(a.PctMaxMemoriaUsada(), 40);
  EXPECT_TRUE(a.Porta().isEmpty());

  // A conexao.dat that cannot be opened (here a folder of that name) is reported the same way.
  QDir().mkpath(tmp.filePath("srv2/conexao.dat"));
  TAplicacao b;
  b.SetLocalServidor(tmp.filePath("srv2"));
  EXPECT_FALSE(b.AbriArqDat());
  // The scripted dialogs are shared by both contexts, so the count goes from 1 to 2 and proves
  // that b showed exactly one message.
  EXPECT_EQ(dlg.Shown().size(), 2);

  // An empty one is a valid file with nothing set.
  TAplicacao c;
  EXPECT_TRUE(LeConexao(c, ""));
  EXPECT_EQ(c.Porta(), "211");
  EXPECT_TRUE(c.UsuarioPadraoFirebird());
}

// Files that are no regular files, or far too big, are unreadable: a FIFO without a writer or an
// endless device never hangs the start-up, and the defaults stay.
TEST_F(Configuracao_, ArquivosQueNaoSaoRegularesNaoTravamAPartida) {
  const QString srv = tmp.filePath("srvfifo");
  QDir().mkpath(srv);
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
  // The file type must therefore be checked, or the open made non-blocking, before any plain read.
  ASSERT_EQ(::mkfifo(QFile::encodeName(srv + "/conexao.dat").constData(), 0600), 0);
  const QString atualiza = tmp.filePath("atfifo");
  QDir().mkpath(atualiza);
  // The link leads to a device that never reports an end of file, so reading "until the end" would
  // never finish.
  ASSERT_TRUE(QFile::link("/dev/zero", atualiza + "/senhabd.dat"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(atualiza + "/memoria.txt").constData(), 0600), 0);
  TAplicacao a;
  a.SetLocalServidor(srv);
  a.SetDirAtualizacao(atualiza);
  EXPECT_FALSE(a.AbriArqDat());
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(srv + "/conexao.dat"));
  // Neither update file could be read, so the built-in password and the 85 percent limit remain.
  EXPECT_EQ(a.SenhadoBanco(), "trovalumepi");
  EXPECT_EQ(a.PctMaxMemoriaUsada(), 85);

  // This is a regular file, but 2 MiB long and without a line end, so it is refused for its size
  // and not for its type.
  Grava(bin + "/veltra.ini", QByteArray(2 * 1024 * 1024, 'x'));
  QString linha;
  EXPECT_EQ(Configuracao::LePrimeiraLinha(bin + "/veltra.ini", linha), Configuracao::TLeitura::Ilegivel);
  ASSERT_EQ(::mkfifo(QFile::encodeName(bin + "/qelvadi.conf").constData(), 0600), 0);
  // An unreadable qelvadi.conf behaves like one without the key: the caller's default comes back.
  EXPECT_EQ(Configuracao::ValorInstalacao(QStringLiteral("CHAVE"), QStringLiteral("padrao")), "padrao");
}

TEST_F(Configuracao_, ExecucaoOcultaGravaLogeis) {
  TAplicacao a;
  // Must be set before the reading, since it decides whether the failure goes to the log or to a
  // dialog.
  a.SetOcultoEIS(true);
  a.SetLocalServidor(tmp.filePath("nada"));
  EXPECT_FALSE(a.AbriArqDat());
  EXPECT_TRUE(dlg.Shown().isEmpty());
  // In the log folder beside the program, not in the current folder.
  EXPECT_FALSE(QFile::exists(tmp.filePath("logeis.txt")));
  QFile log(bin + "/logs/logeis.txt");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // Latin-1 and Windows-1252 agree on the accented letters of this message, so decoding as Latin-1
  // gives the same text. Only the two ends of the line are compared; what stands between the first
  // brackets is left open.
  const QString linha = QString::fromLatin1(log.readAll());  // written in Windows-1252
  EXPECT_TRUE(linha.startsWith("[")) << qPrintable(linha);
  EXPECT_TRUE(linha.endsWith(QString::fromUtf8("] : [Erro 2001] Não foi possível abrir o arquivo [") +
                             tmp.filePath("nada") + "/conexao.dat].\r\n"))
      << qPrintable(linha);
}

TEST_F(Configuracao_, PastaDeAtualizacaoESeparador) {
  // No separator at the end: "/" is added. A "\" at the end: the name follows directly, which
  // here is a file whose name holds the backslash.
  Grava(tmp.filePath("at1/memoria.txt"), "[MEMORIA]=31\r\n");
  // The backslash is an ordinary character in a file name here, so this creates one file directly
  // in the temporary folder and no folder at2.
  Grava(tmp.filePath("at2\\memoria.txt"), "[MEMORIA]=32\r\n");
  Grava(tmp.filePath("at3/memoria.txt"), "MEMORIA=33\r\n");  // no "[MEMORIA]": ignored
  Grava(tmp.filePath("at4/memoria.txt"), "[MEMORIA]=3\r\n");
  Grava(tmp.filePath("at5/senhabd.dat"), "");
  struct Caso { QString pasta; int memoria; };
  // at3 leaves the preset 60 because its line has no bracketed key. at4 has the key but the value
  // 3 is too low, so the result is 85 and not 60: a bad value resets the limit, while a missing
  // key leaves it alone.
  for (const Caso &c : {Caso{tmp.filePath("at1"), 31}, Caso{tmp.filePath("at1/"), 31},
                        Caso{tmp.filePath("at2\\"), 32}, Caso{tmp.filePath("at3"), 60},
                        Caso{tmp.filePath("at4"), 85}}) {
    TAplicacao a;
    // 60 differs both from the default 85 and from the values in the files, so an untouched limit
    // can be told from a reset one.
    a.SetPctMaxMemoriaUsada(60);
    LeConexao(a, "[DIRATUALIZACAO]=" + c.pasta.toUtf8() + "\r\n");
    EXPECT_EQ(a.PctMaxMemoriaUsada(), c.memoria) << qPrintable(c.pasta);
    EXPECT_EQ(a.SenhadoBanco(), "trovalumepi") << "no senhabd.dat: the default stays";
  }
  TAplicacao a;
  LeConexao(a, "[DIRATUALIZACAO]=" + tmp.filePath("at5").toUtf8());
  // An existing but empty file replaces the default password, unlike a missing one in the cases
  // above.
  EXPECT_EQ(a.SenhadoBanco(), "") << "an empty senhabd.dat holds the empty password";
}

TEST_F(Configuracao_, VeltraIniExistente) {
  Grava(bin + "/veltra.ini", "/srv/S\xe3o Jos\xe9 \r\n");
  TAplicacao a;
  EXPECT_TRUE(a.AbriArqIni());
  EXPECT_EQ(a.LocalServidor(), QString::fromUtf8("/srv/São José ")) << "as written, not trimmed";

  // Empty: an empty folder, and conexao.dat is then looked for at the root.
  Grava(bin + "/veltra.ini", "");
  TAplicacao b;
  EXPECT_TRUE(b.AbriArqIni());
  EXPECT_EQ(b.LocalServidor(), "");
  // The empty folder plus "/conexao.dat" gives a path at the root of the file system. The case
  // relies on no such file being there.
  EXPECT_FALSE(b.AbriArqDat());
  EXPECT_EQ(dlg.Last().text, QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [/conexao.dat]."));

  // Unreadable (a folder of that name): the numbered message and no start-up.
  QFile::remove(bin + "/veltra.ini");
  QDir().mkpath(bin + "/veltra.ini");
  TAplicacao c;
  // A veltra.ini that exists but cannot be read does not lead to the folder dialog. No step is
  // scheduled to answer one, so a dialog here would block the test.
  EXPECT_FALSE(c.AbriArqIni());
  EXPECT_EQ(dlg.Last().text,
            QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(bin + "/veltra.ini"));
}

TEST_F(Configuracao_, DialogoPedeAPastaEGravaVeltraIni) {
  const QString servidor = CopiaFixture("servidor") + "  ";  // trailing blanks are kept
  // CopiaFixture has created the folder without the blanks, so it is renamed to match the path
  // that will be typed.
  QDir().rename(tmp.filePath("servidor"), servidor);
  // A failed ASSERT inside the step leaves only the lambda; this flag shows that the step ran to
  // its last line.
  bool passou = false;
  // Scheduled before AbriArqIni, which blocks until the dialog closes. Capturing by reference
  // works because these locals outlive that call.
  NoDialogo([&](TfrmLocalServidor &f) {
    EXPECT_EQ(f.windowTitle(), "Local Servidor");
    EXPECT_EQ(f.lblInforme->text(), "Informe o caminho do servidor");
    EXPECT_FALSE(f.btnOk->isEnabled());
    EXPECT_TRUE(f.btnOk->isDefault());
    EXPECT_EQ(f.btnCancelar->text(), "Cancelar");
    EXPECT_EQ(f.focusWidget(), f.edtLocalServidor);
    f.edtLocalServidor->setText("   ");
    EXPECT_FALSE(f.btnOk->isEnabled()) << "blank text";
    // This folder is never created. The OK button only asks for text that is not blank; the search
    // for conexao.dat happens on the click.
    f.edtLocalServidor->setText(tmp.filePath("vazio"));
    ASSERT_TRUE(f.btnOk->isEnabled());
    f.btnOk->click();
    EXPECT_TRUE(f.isVisible()) << "a folder without conexao.dat keeps the dialog open";
    ASSERT_EQ(dlg.Shown().size(), 1);
    EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Warning);
    EXPECT_EQ(dlg.Last().text, QString::fromUtf8("Caminho inválido. Arquivo [conexao.dat] não foi encontrado."));
    f.edtLocalServidor->setText(servidor);
    f.btnOk->click();
    passou = true;
  });
  TAplicacao a;
  EXPECT_TRUE(a.AbriArqIni());
  EXPECT_TRUE(passou);
  EXPECT_EQ(a.LocalServidor(), servidor);
  QFile ini(bin + "/veltra.ini");
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  // The path is stored as one line ended by CRLF, with its trailing blanks, so that reading it
  // back gives the same folder.
  EXPECT_EQ(ini.readAll(), servidor.toLatin1() + "\r\n");
  EXPECT_TRUE(a.AbriArqDat());
  EXPECT_EQ(a.BancoDados(), "INTERBASE");

  // The next start reads the file and asks nothing.
  TAplicacao b;
  // No step is scheduled this time, so the call can only return if no dialog opens.
  EXPECT_TRUE(b.AbriArqIni());
  EXPECT_EQ(b.LocalServidor(), servidor);
}

TEST_F(Configuracao_, DialogoCancelado) {
  NoDialogo([](TfrmLocalServidor &f) { f.btnCancelar->click(); });
  TAplicacao a;
  EXPECT_FALSE(a.AbriArqIni());
  // Cancelling must leave no file behind, otherwise the next start would read it instead of asking
  // again.
  EXPECT_FALSE(QFile::exists(bin + "/veltra.ini"));
  ASSERT_EQ(dlg.Shown().size(), 1);
  EXPECT_EQ(dlg.Last().kind, dialogs::Kind::Error);
  EXPECT_EQ(dlg.Last().text,
            QString::fromUtf8("[Erro 2001] Não foi possível abrir o arquivo [%1].").arg(bin + "/veltra.ini"));
}
