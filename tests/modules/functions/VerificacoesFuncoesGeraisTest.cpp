// Checks of the general functions module on a real database: the space warnings of data-file
// rows and of the whole database, the update service's last fetch, the lease report posted as an
// internal message, the SAP credit exchange answered by another thread, and the budget choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/DateTime.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

class Verificacoes : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    apl.SetFonteDataHora([this](bool, bool) { return agora; });
    geral = std::make_unique<TdmGeral>();
    ExecutaVarios({"insert into GER_EMPRESA (EMPRESA) values (1)",
                   "insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 1)",
                   "insert into GER_REVENDA (EMPRESA, REVENDA) values (1, 2)"});
  }
  void TearDown() override {
    f.reset();
    geral.reset();
    FuncoesBanco::TearDown();
  }
  TdmFuncoesGeraisServer &s() { return f->Servidor(); }

  TDateTime agora = runtime::EncodeDate(2026, 6, 15) + 10.0 / 24;
  std::unique_ptr<TdmGeral> geral;
};

// --- database space ------------------------------------------------------------------------------

void Arquivos(data::ClientDataSet &cds, std::initializer_list<QVariantList> Linhas) {
  cds.FieldDefs().Add(QStringLiteral("TABLESPACE_NAME"), data::FieldType::String, 30);
  cds.FieldDefs().Add(QStringLiteral("AUTOEXTENSIBLE"), data::FieldType::String, 3);
  cds.FieldDefs().Add(QStringLiteral("TAMANHO_MAXIMO"), data::FieldType::Float);
  cds.FieldDefs().Add(QStringLiteral("TAMANHO_REAL"), data::FieldType::Float);
  cds.FieldDefs().Add(QStringLiteral("ESPACO_OCUPADO"), data::FieldType::Float);
  cds.FieldDefs().Add(QStringLiteral("PERCENTUAL_LIVRE"), data::FieldType::Float);
  cds.CreateDataSet();
  for (const QVariantList &l : Linhas) cds.AppendRecord(l);
}

TEST(EspacoBanco, AvisosPorArquivoEPeloTotal) {
  // One tablespace with fixed and growing files (two rows), one at its maximum, one SQL Server
  // file with unlimited growth (maximum -1), and the total against 300 MB.
  data::ClientDataSet cds(QStringLiteral("cdsArquivos"));
  Arquivos(cds, {{"USERS", "NO", 0, 100, 95.7, 4.3},
                       {"USERS", "YES", 200, 100, 95, 5},
                       {"DADOS", "YES", 100, 100, 95, 5},
                       {"ARQ", "YES", -1, 100, 95, 5},
                       {"FOLGA", "NO", 0, 100, 10, 90}});
  const QStringList avisos = TdmFuncoesGeraisServer::AvisosEspaco(cds, 10, 400);
  ASSERT_EQ(avisos.size(), 3) << avisos.join(u'\n').toStdString();
  EXPECT_EQ(avisos[0],
            QStringLiteral("O tamanho da tablespace <USERS> precisará ser aumentado em breve e a mesma não está "
                           "definida como autoexpansível. Percentual de espaço livre [4,30]. Em caso de dúvidas "
                           "contate seu administrador do banco de dados."));
  EXPECT_EQ(avisos[1],
            QStringLiteral("O tamanho da tablespace <DADOS> precisará ser aumentado em breve e a mesma já está com "
                           "o seu tamanho máximo. Percentual de espaço livre [5,00]. Em caso de dúvidas contate seu "
                           "administrador do banco de dados."));
  // 95 + 95 + 95 + 95 + 10 = 390 MB of 400: 2.5 % free.
  EXPECT_TRUE(avisos[2].startsWith(QStringLiteral("O tamanho máximo da base de dados definido em Empresas e Revendas")));
  EXPECT_TRUE(avisos[2].contains(QStringLiteral("[2,50]")));

  EXPECT_TRUE(TdmFuncoesGeraisServer::AvisosEspaco(cds, 10, 0).size() == 2);  // no total limit
  EXPECT_TRUE(TdmFuncoesGeraisServer::AvisosEspaco(cds, 10, 10000).size() == 2);

  // The whole percentage decides only for fixed files: a growing file with 10.5 % free is above a
  // 10 % threshold, so its maximum is not looked at; with 10 % it is, and 95 of 100 MB warns.
  data::ClientDataSet limiar(QStringLiteral("cdsLimiar"));
  Arquivos(limiar, {{"ACIMA", "YES", 100, 100, 95, 10.5}, {"FIXO", "NO", 0, 100, 89.5, 10.5},
                    {"NO_LIMIAR", "YES", 100, 100, 95, 10}});
  const QStringList noLimiar = TdmFuncoesGeraisServer::AvisosEspaco(limiar, 10, 0);
  ASSERT_EQ(noLimiar.size(), 2) << noLimiar.join(u'\n').toStdString();
  EXPECT_TRUE(noLimiar[0].contains(QStringLiteral("<FIXO>")) && noLimiar[0].contains(QStringLiteral("[10,50]")));
  EXPECT_TRUE(noLimiar[1].contains(QStringLiteral("<NO_LIMIAR>")) && noLimiar[1].contains(QStringLiteral("[5,00]")));
}

// The Oracle data-file rows, run here on stand-ins of the dictionary views: a tablespace with a
// fixed file and a growing one gives two rows, and each row counts the free space of its own
// files only. USERS: fixed file 1 of 100 MB with nothing free, growing file 2 of 100 MB (up to
// 400) with 30 + 20 MB free; DADOS: fixed file 3 of 100 MB with 10 MB free; a temporary tablespace
// and SYSTEM are left out.
TEST_F(Verificacoes, ArquivosDoOracleComOLivreDeCadaArquivo) {
  ExecutaVarios(
      {"create table DBA_DATA_FILES (TABLESPACE_NAME varchar(30), FILE_ID integer, AUTOEXTENSIBLE varchar(3), "
       "MAXBYTES bigint, BYTES bigint)",
       "create table DBA_TABLESPACES (TABLESPACE_NAME varchar(30), CONTENTS varchar(20))",
       "create table DBA_FREE_SPACE (TABLESPACE_NAME varchar(30), FILE_ID integer, BYTES bigint)"});
  ExecutaVarios({"insert into DBA_TABLESPACES values ('USERS', 'PERMANENT')",
                 "insert into DBA_TABLESPACES values ('DADOS', 'PERMANENT')",
                 "insert into DBA_TABLESPACES values ('SYSTEM', 'PERMANENT')",
                 "insert into DBA_TABLESPACES values ('TEMP', 'TEMPORARY')",
                 "insert into DBA_DATA_FILES values ('USERS', 1, 'NO', 0, 104857600)",
                 "insert into DBA_DATA_FILES values ('USERS', 2, 'YES', 419430400, 104857600)",
                 "insert into DBA_DATA_FILES values ('DADOS', 3, 'NO', 0, 104857600)",
                 "insert into DBA_DATA_FILES values ('SYSTEM', 4, 'NO', 0, 104857600)",
                 "insert into DBA_DATA_FILES values ('TEMP', 5, 'NO', 0, 104857600)",
                 "insert into DBA_FREE_SPACE values ('USERS', 2, 31457280)",
                 "insert into DBA_FREE_SPACE values ('USERS', 2, 20971520)",
                 "insert into DBA_FREE_SPACE values ('DADOS', 3, 10485760)",
                 "insert into DBA_FREE_SPACE values ('SYSTEM', 4, 10485760)"});
  QString sql = TdmFuncoesGeraisServer::SQLArquivosDados(QStringLiteral("ORACLE"));
  sql.replace(QStringLiteral("SYS."), QString()).replace(QStringLiteral("nvl("), QStringLiteral("coalesce("));
  auto con = db.OpenAnother();
  auto st = con->Prepare(sql);
  st->Execute();
  QStringList linhas;
  while (st->Fetch()) {
    QStringList l;
    for (int c = 0; c < 6; ++c) l << st->GetValue(c).toString().trimmed();
    linhas << l.join(u' ');
  }
  st->CloseCursor();
  linhas.sort();
  // name, growth, maximum, real size, occupied (MB), free %
  EXPECT_EQ(linhas, (QStringList{QStringLiteral("DADOS NO 0 100 90 10"), QStringLiteral("USERS NO 0 100 100 0"),
                                 QStringLiteral("USERS YES 400 100 50 50")}));
}

TEST_F(Verificacoes, EspacoDoFirebirdSoPeloTotalEServicoAtualizador) {
  // The test database is more than 1 MB: with a 1 MB limit the total warns; the file itself never.
  Executa(QStringLiteral("update GER_REVENDA set PCT_LIVRE_BD = 10, TAMANHO_MAXIMO_BD = 1 where REVENDA = 1"));
  s().VerificaTablespaces(&cb);
  ASSERT_EQ(cb.textos.size(), 1);
  EXPECT_TRUE(cb.textos[0].startsWith(QStringLiteral("mtWarning#$#O tamanho máximo da base de dados")));

  // A threshold of 0 switches both space checks off; the update service is still checked.
  struct {
    const char *dias;
    bool avisa;
  } casos[] = {{"1.0004", false}, {"1.001", true}, {"0.5", false}};
  Executa(QStringLiteral("update GER_REVENDA set PCT_LIVRE_BD = 0 where REVENDA = 1"));
  for (const auto &c : casos) {
    cb.textos.clear();
    Executa(QStringLiteral("update GER_EMPRESA set ULTIMA_BUSCA_SCRIPT = CURRENT_TIMESTAMP - %1")
                .arg(QString::fromLatin1(c.dias)));
    const int logs = Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt();
    s().VerificaTablespaces(&cb);
    const int novos = Le(QStringLiteral("select count(*) from GER_LOG_ERRO")).toInt() - logs;
    if (c.avisa) {
      ASSERT_EQ(cb.textos.size(), 1) << c.dias;
      EXPECT_EQ(cb.textos[0],
                QStringLiteral("mtWarning#$#O serviço [Quor - Serviço atualizador da base de dados] deve ser "
                               "instalado e precisa estar em execução no Windows da máquina servidora de aplicação!"));
      EXPECT_EQ(novos, 1);
      EXPECT_EQ(Le(QStringLiteral("select USUARIO || ' ' || QUOR_DMS || ' ' || coalesce(EMPRESA, -1) from "
                                  "GER_LOG_ERRO")).toString(),
                QStringLiteral("7 B -1"));
    } else {
      EXPECT_TRUE(cb.textos.isEmpty()) << c.dias;
      EXPECT_EQ(novos, 0) << c.dias;
    }
  }
}

// --- lease movements -------------------------------------------------------------------------------

class Locacoes : public Verificacoes {
 protected:
  void SetUp() override {
    Verificacoes::SetUp();
    ExecutaVarios(
        {"insert into LOC_PARAMETRO (EMPRESA, REVENDA, METODO_CONSISTE_MOV) values (1, 2, 'A')",
         "insert into LOC_TIPO_LANCAMENTO (EMPRESA, REVENDA, TIPO_LANCAMENTO, NATUREZA, FATURAR) values (1, 2, 1, 'C', 'S')",
         "insert into LOC_TIPO_LANCAMENTO (EMPRESA, REVENDA, TIPO_LANCAMENTO, NATUREZA, FATURAR) values (1, 2, 2, 'D', 'S')",
         "insert into LOC_TIPO_LANCAMENTO (EMPRESA, REVENDA, TIPO_LANCAMENTO, NATUREZA, FATURAR) values (1, 2, 3, 'C', 'N')",
         // 100: 150 - 50 (and 999 not billed) agrees; 101 disagrees; 102 has no movement (-1).
         "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
         "CONTADOR, MODALIDADE, TOT_NOTA_FISCAL) values (1, 2, 100, '1', 'L21', 0, 'O', 100)",
         "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
         "CONTADOR, MODALIDADE, TOT_NOTA_FISCAL) values (1, 2, 101, '1', 'L21', 0, 'O', 80)",
         "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
         "CONTADOR, MODALIDADE, TOT_NOTA_FISCAL) values (1, 2, 102, 'U', 'L21', 1, 'O', 10)",
         "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
         "CONTADOR, MODALIDADE, TOT_NOTA_FISCAL) values (1, 2, 103, '1', 'V21', 0, 'V', 80)",
         "insert into LOC_CONTRATO_MOVIMENTO (EMPRESA, REVENDA, CONTRATO, MOVIMENTO, TIPO_LANCAMENTO, VAL_LANCAMENTO, "
         "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (1, 2, 1, 1, 1, 150, 100, '1', 'L21', 0)",
         "insert into LOC_CONTRATO_MOVIMENTO (EMPRESA, REVENDA, CONTRATO, MOVIMENTO, TIPO_LANCAMENTO, VAL_LANCAMENTO, "
         "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (1, 2, 1, 2, 2, 50, 100, '1', 'L21', 0)",
         "insert into LOC_CONTRATO_MOVIMENTO (EMPRESA, REVENDA, CONTRATO, MOVIMENTO, TIPO_LANCAMENTO, VAL_LANCAMENTO, "
         "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (1, 2, 1, 3, 3, 999, 100, '1', 'L21', 0)",
         "insert into LOC_CONTRATO_MOVIMENTO (EMPRESA, REVENDA, CONTRATO, MOVIMENTO, TIPO_LANCAMENTO, VAL_LANCAMENTO, "
         "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR) values (1, 2, 1, 4, 1, 70, 101, '1', 'L21', 0)"});
  }
  int Mensagens() {
    return Le(QStringLiteral("select count(*) from GER_MENSAGEM where ASSUNTO = '[INCONSISTÊNCIAS MOVIMENTAÇÕES "
                             "LOCAÇÕES]'")).toInt();
  }
};

TEST_F(Locacoes, RelatorioComoMensagemEAviso) {
  s().ConsisteMovimentosLocacoes(&cb);
  const QString crlf = QStringLiteral("\r\n");
  EXPECT_EQ(Le(QStringLiteral("select MENSAGEM from GER_MENSAGEM")).toString(),
            QStringLiteral("+-----------------------------------------------------+") + crlf +
                QStringLiteral("|Inconsistências de movimentações de locações         |") + crlf +
                QStringLiteral("+------+------+--------------+-------+--------+-------+") + crlf +
                QStringLiteral("| Emp. | Rev. | Nota         | Série | Trans. | Cont. |") + crlf +
                QStringLiteral("+------+------+--------------+-------+--------+-------+") + crlf +
                QStringLiteral("| 1    | 2    | 101          | 1     | L21    | 0     |") + crlf +
                QStringLiteral("| 1    | 2    | 102          | U     | L21    | 1     |") + crlf +
                QStringLiteral("+------+------+--------------+-------+--------+-------+"));
  EXPECT_EQ(Le(QStringLiteral("select USUARIO_ORIGEM || '>' || USUARIO_DESTINO || ' ' || SITUACAO from "
                              "GER_MENSAGEM")).toString(),
            QStringLiteral("7>0 L"));
  EXPECT_EQ(cb.textos, QStringList{QStringLiteral("mtWarning#$#Encontrada inconsistências nas referências das "
                                                  "Notas Fisicais de locações com as movimentações dos contratos.")});
}

// The new report replaces the earlier ones: one old report, or two left by two runs that met
// none (two stations at once), all go, and the user finds the latest report alone.
TEST_F(Locacoes, MensagensAntigasSubstituidas) {
  const char *antiga =
      "insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, SITUACAO) values "
      "('2026-06-%1 08:00:00', 7, 0, '[INCONSISTÊNCIAS MOVIMENTAÇÕES LOCAÇÕES]', 'velha', 'N')";
  Executa(QString::fromUtf8(antiga).arg(10));
  Executa(QStringLiteral("update LOC_PARAMETRO set METODO_CONSISTE_MOV = 'N'"));
  s().ConsisteMovimentosLocacoes(&cb);
  EXPECT_EQ(Mensagens(), 1);
  EXPECT_EQ(Le(QStringLiteral("select SITUACAO from GER_MENSAGEM")).toString(), QStringLiteral("N"));
  EXPECT_TRUE(cb.textos.isEmpty());  // "N" posts without a warning

  Executa(QString::fromUtf8(antiga).arg(11));
  agora += 1.0 / 24;
  s().ConsisteMovimentosLocacoes(&cb);
  EXPECT_EQ(Mensagens(), 1);
  EXPECT_NE(Le(QStringLiteral("select MENSAGEM from GER_MENSAGEM")).toString(), QStringLiteral("velha"));
}

// The old report is deleted only together with the new one's insert: when the insert fails, the
// old one stays, also when the check runs in a transaction of the caller that goes on and commits.
TEST_F(Locacoes, InsercaoRecusadaMantemAMensagemAntiga) {
  Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                         "MENSAGEM, SITUACAO) values ('2026-06-10 08:00:00', 7, 0, '[INCONSISTÊNCIAS "
                         "MOVIMENTAÇÕES LOCAÇÕES]', 'velha', 'N')"));
  Executa(QStringLiteral("create exception E_MENSAGEM_RECUSADA 'mensagem recusada'"));
  Executa(QStringLiteral("create trigger T_MENSAGEM_RECUSADA for GER_MENSAGEM before insert as begin exception "
                         "E_MENSAGEM_RECUSADA; end"));
  data::Connection &c = *s().sdsAux2.SQLConnection;
  for (const bool doChamador : {false, true}) {
    cb.textos.clear();
    if (doChamador) c.StartTransaction();
    EXPECT_ANY_THROW(s().ConsisteMovimentosLocacoes(&cb)) << doChamador;
    if (doChamador) c.Commit();
    EXPECT_FALSE(c.InTransaction()) << doChamador;
    EXPECT_EQ(Mensagens(), 1) << doChamador;
    EXPECT_EQ(Le(QStringLiteral("select MENSAGEM from GER_MENSAGEM")).toString(), QStringLiteral("velha"))
        << doChamador;
    EXPECT_TRUE(cb.textos.isEmpty()) << doChamador;  // nothing posted, nothing announced
  }
}

TEST_F(Locacoes, OutrosMetodosNadaFazem) {
  for (const char *m : {"D", "X"}) {
    Executa(QStringLiteral("update LOC_PARAMETRO set METODO_CONSISTE_MOV = '%1'").arg(QString::fromLatin1(m)));
    s().ConsisteMovimentosLocacoes(&cb);
  }
  Executa(QStringLiteral("update LOC_PARAMETRO set METODO_CONSISTE_MOV = null"));  // null reads as "D"
  s().ConsisteMovimentosLocacoes(&cb);
  EXPECT_EQ(Mensagens(), 0);
  EXPECT_TRUE(cb.textos.isEmpty());
}

TEST(RelatorioLocacoes, CortadoNoTamanhoPermitido) {
  data::ClientDataSet cds(QStringLiteral("cdsNotas"));
  for (const char *c : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "CONTADOR"})
    cds.FieldDefs().Add(QString::fromLatin1(c), data::FieldType::Integer);
  cds.FieldDefs().Add(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 5);
  cds.FieldDefs().Add(QStringLiteral("TIPO_TRANSACAO"), data::FieldType::String, 5);
  cds.CreateDataSet();
  EXPECT_TRUE(TdmFuncoesGeraisServer::RelatorioLocacoes(cds).isEmpty());
  for (int i = 0; i < 40; ++i) cds.AppendRecord({1, 2, 1000 + i, 0, QStringLiteral("1"), QStringLiteral("L21")});
  const QString texto = TdmFuncoesGeraisServer::RelatorioLocacoes(cds);
  EXPECT_EQ(texto.size(), 1956 + 2 + 42);
  EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\nResultado maior que o tamanho permitido...")));
}

// --- SAP credit limit --------------------------------------------------------------------------------

class CreditoSAP : public Verificacoes {
 protected:
  void SetUp() override {
    Verificacoes::SetUp();
    s().iPvIntervaloSAPms = 50;
    ExecutaVarios({"update GER_REVENDA set TEMPOESPERA_SAP = 2 where REVENDA = 2",
                   "insert into FAT_CLIENTE (CLIENTE, NOME, COD_CLIENTE_SAP) values (55, 'FATURAMENTO', '12345')"});
  }
  void TearDown() override {
    if (servico.joinable()) servico.join();
    Verificacoes::TearDown();
  }
  // The integration service: after AtrasoMs, answers the first command row. A check that is
  // answered waits up to 4 s for it (it stops at the answer): the 200 ms of the
  // fixture's window were too short for the service's thread on a busy machine.
  void Responde(QString V1, QString V4, int AtrasoMs = 60) {
    Executa(QStringLiteral("update GER_REVENDA set TEMPOESPERA_SAP = 40 where REVENDA = 2"));
    servico = std::thread([this, V1, V4, AtrasoMs] {
      auto con = db.OpenAnother();
      for (int i = 0; i < 500; ++i) {
        auto st = con->Prepare(QStringLiteral("select ID, COMPLEMENTO_SQL from IWS_COMANDO where STATUS is null"));
        st->Execute();
        if (st->Fetch()) {
          const QString id = st->GetValue(0).toString(), cliente = st->GetValue(1).toString();
          st->CloseCursor();
          QThread::msleep(AtrasoMs);
          con->ExecuteDirect(QStringLiteral("insert into IWS_SAP_RETORNO (ID_REGISTRO, MESSAGE_V1, MESSAGE_V2, "
                                            "MESSAGE_V3, MESSAGE_V4) values ('LC%1', '%2', ' 200.25 ', '1300.25', "
                                            "'%3')")
                                 .arg(cliente, V1, V4));
          con->ExecuteDirect(QStringLiteral("update IWS_COMANDO set STATUS = 'OK' where ID = %1").arg(id));
          respondeu = true;
          return;
        }
        st->CloseCursor();
        QThread::msleep(10);
      }
    });
  }
  std::thread servico;
  std::atomic<bool> respondeu{false};
};

TEST_F(CreditoSAP, RespondidoComAtraso) {
  Responde(QStringLiteral("1500.50"), QStringLiteral("12345@"));
  double limite = 9, usado = 9, disponivel = 9;
  int faturamento = 0;
  EXPECT_TRUE(s().VerificaClienteSAP(10, limite, usado, disponivel, faturamento));
  EXPECT_TRUE(respondeu);
  EXPECT_DOUBLE_EQ(limite, 1500.5);
  EXPECT_DOUBLE_EQ(usado, 200.25);
  EXPECT_DOUBLE_EQ(disponivel, 1300.25);
  EXPECT_EQ(faturamento, 55);
  EXPECT_EQ(Le(QStringLiteral("select PROCESSO || '|' || COMPLEMENTO_SQL from IWS_COMANDO")).toString(),
            QStringLiteral("LIM CRED|10"));
}

// A second check started by an event while the first waits is refused at once: it writes no
// command row and leaves the first one's query and answer alone.
TEST_F(CreditoSAP, SegundaVerificacaoDuranteAEsperaRecusada) {
  Responde(QStringLiteral("1500.50"), QStringLiteral("12345@"));
  bool segunda = true;
  double limite2 = 9, usado2 = 9, disponivel2 = 9;
  int faturamento2 = 0;
  QTimer::singleShot(20, [&] { segunda = s().VerificaClienteSAP(11, limite2, usado2, disponivel2, faturamento2); });
  double limite = 0, usado = 0, disponivel = 0;
  int faturamento = 0;
  EXPECT_TRUE(s().VerificaClienteSAP(10, limite, usado, disponivel, faturamento));
  EXPECT_FALSE(segunda);
  EXPECT_EQ(limite2, 0);
  EXPECT_EQ(faturamento2, 11);
  EXPECT_DOUBLE_EQ(limite, 1500.5);
  EXPECT_EQ(faturamento, 55);
  EXPECT_EQ(Lista(QStringLiteral("select COMPLEMENTO_SQL from IWS_COMANDO order by ID")), QStringLiteral("10"));
  // The guard is released: the next check runs (and, unanswered, leaves its own row).
  Executa(QStringLiteral("update GER_REVENDA set TEMPOESPERA_SAP = 0 where REVENDA = 2"));
  EXPECT_FALSE(s().VerificaClienteSAP(12, limite, usado, disponivel, faturamento));
  EXPECT_EQ(Lista(QStringLiteral("select COMPLEMENTO_SQL from IWS_COMANDO order by ID")), QStringLiteral("10 12"));
}

TEST_F(CreditoSAP, JanelaDeEsperaViva) {
  // The wait runs events: a timer fires while the window shows the message, centred.
  QString visto;
  QTimer::singleShot(30, [&visto] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == u"frmAguardaSAP" && w->isVisible())
        visto = w->findChild<QLabel *>()->text() + QStringLiteral(" %1x%2").arg(w->width()).arg(w->height());
  });
  double limite = 0, usado = 0, disponivel = 0;
  int faturamento = 0;
  EXPECT_FALSE(f->VerificaClienteSAP(10, limite, usado, disponivel, faturamento));  // nobody answers
  EXPECT_EQ(limite, -1);
  EXPECT_EQ(visto, QStringLiteral("Aguardando Verificação de crédito no SAP... 332x82"));
  for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), QStringLiteral("frmAguardaSAP"));
}

TEST_F(CreditoSAP, MarcadoXOuValorIlegivelRecusa) {
  struct {
    const char *v1, *v4;
    int faturamento;
  } casos[] = {
      {"1500.50", "12345@X", 55},  // amounts read, customer found, flag X refuses
      {"1,500.50", "12345@", 55},  // "1,500,50" is no number
      {"100", "X12345", 10},       // without "@": no SAP code, the first character is the flag
  };
  for (const auto &c : casos) {
    Executa(QStringLiteral("delete from IWS_SAP_RETORNO"));
    Responde(QString::fromLatin1(c.v1), QString::fromLatin1(c.v4), 0);
    double limite = 0, usado = 0, disponivel = 0;
    int faturamento = 0;
    EXPECT_FALSE(s().VerificaClienteSAP(10, limite, usado, disponivel, faturamento)) << c.v4;
    servico.join();
    EXPECT_NE(limite, -1) << c.v4;
    EXPECT_EQ(faturamento, c.faturamento) << c.v4;
  }
}

// An answer without a SAP code ("@" first, or no "@" at all) keeps the customer asked about as
// the billing one, even where some customer has an empty SAP code recorded.
TEST_F(CreditoSAP, SemCodigoSAPNaoTrocaOClienteDeFaturamento) {
  Executa(QStringLiteral("insert into FAT_CLIENTE (CLIENTE, NOME, COD_CLIENTE_SAP) values (77, 'SEM CODIGO', '')"));
  for (const char *v4 : {"@", "@N", "12345"}) {
    Executa(QStringLiteral("delete from IWS_SAP_RETORNO"));
    Responde(QStringLiteral("45.90"), QString::fromLatin1(v4), 0);
    double limite = 0, usado = 0, disponivel = 0;
    int faturamento = 0;
    EXPECT_TRUE(s().VerificaClienteSAP(10, limite, usado, disponivel, faturamento)) << v4;
    servico.join();
    EXPECT_DOUBLE_EQ(limite, 45.9) << v4;
    EXPECT_EQ(faturamento, 10) << v4;
  }
}

TEST_F(CreditoSAP, SemRespostaNoTempo) {
  // TEMPOESPERA_SAP 0: one query and no pause; nobody answers.
  Executa(QStringLiteral("update GER_REVENDA set TEMPOESPERA_SAP = 0 where REVENDA = 2"));
  double limite = 0, usado = 1, disponivel = 1;
  int faturamento = 0;
  EXPECT_FALSE(s().VerificaClienteSAP(10, limite, usado, disponivel, faturamento));
  EXPECT_EQ(limite, -1);
  EXPECT_EQ(usado, 0);
  EXPECT_EQ(faturamento, 10);
  // The command row stays; a second call takes the next number.
  s().VerificaClienteSAP(10, limite, usado, disponivel, faturamento);
  EXPECT_EQ(Lista(QStringLiteral("select ID from IWS_COMANDO order by ID")), QStringLiteral("1 2"));
}

// --- materials budget -------------------------------------------------------------------------------

// The first budget whose free value covers the amount, equal included, compared in cents.
TEST_F(Verificacoes, OrcamentoDisponivelQueCobreOValorPedido) {
  ExecutaVarios(
      {"insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PROCESSO_AUTOMATICO_SALDO) values (1, 2, 5, 'S')",
       "insert into GMA_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, STATUS) values (1, 2, 1, 'P')",
       "insert into GMA_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, STATUS) values (1, 2, 2, 'P')",
       "insert into GMA_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, STATUS) values (1, 2, 3, 'F')",
       // budget 1: 1000 - 100 + 50 - 2 x 100 (approved) = 750; the unapproved request counts nothing
       "insert into GMA_ORCAMENTO_VALORES (EMPRESA, REVENDA, ORCAMENTO, ORIGEM, DEPARTAMENTO, VALOR) values (1, 2, 1, 5, 9, 1000)",
       "insert into GMA_ORCAMENTO_LCTOS (EMPRESA, REVENDA, ORCAMENTO, LANCAMENTO, ORIGEM, DEPARTAMENTO, NATUREZA, VALOR) "
       "values (1, 2, 1, 1, 5, 9, '-', 100)",
       "insert into GMA_ORCAMENTO_LCTOS (EMPRESA, REVENDA, ORCAMENTO, LANCAMENTO, ORIGEM, DEPARTAMENTO, NATUREZA, VALOR) "
       "values (1, 2, 1, 2, 5, 9, '+', 50)",
       "insert into GMA_SOLICITACAO (NRO_SOLICITACAO, EMPRESA, REVENDA, ORIGEM, DEPARTAMENTO, ORCAMENTO) values (1, 1, 2, 5, 9, 1)",
       "insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, VALOR_UNITARIO, "
       "QTD_SOLICITADA) values (1, 1, 1, 2, 100, 2)",
       "insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, VALOR_UNITARIO, "
       "QTD_SOLICITADA) values (1, 2, 1, 2, 100, 3)",
       "insert into GMA_SOLICITACAO_MATERIAL_APROV (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, USUARIO) values (1, 1, 1, 7)",
       // budget 2: 900; budget 3 is not approved
       "insert into GMA_ORCAMENTO_VALORES (EMPRESA, REVENDA, ORCAMENTO, ORIGEM, DEPARTAMENTO, VALOR) values (1, 2, 2, 5, 9, 900)",
       "insert into GMA_ORCAMENTO_VALORES (EMPRESA, REVENDA, ORCAMENTO, ORIGEM, DEPARTAMENTO, VALOR) values (1, 2, 3, 5, 9, 5000)"});
  struct {
    double pedido;
    int orcamentoEntrada;
    double disponivel;
    int orcamento;
  } casos[] = {
      {700, 0, 750, 1},  // the first budget that covers the amount
      {750, 0, 750, 1},  // exactly the amount free covers it
      {750.01, 0, 900, 2},
      {900, 0, 900, 2},
      {900.01, 0, 0, -7},  // none covers it: the budget stays as it was
      {100, 2, 900, 2},  // only the named budget
  };
  for (const auto &c : casos) {
    int orcamento = c.orcamentoEntrada ? c.orcamentoEntrada : -7;
    EXPECT_DOUBLE_EQ(f->VerificarValorDisponivelEmpenho(5, 9, 30, 1, 2, c.pedido, orcamento), c.disponivel)
        << c.pedido;
    EXPECT_EQ(orcamento, c.orcamento) << c.pedido;
  }
  // A supplier with budget rows sees only his own.
  Executa(QStringLiteral("insert into GMA_ORCAMENTO_VALORES (EMPRESA, REVENDA, ORCAMENTO, ORIGEM, DEPARTAMENTO, "
                         "FORNECEDOR, VALOR) values (1, 2, 2, 5, 9, 30, 300)"));
  int orcamento = 0;
  EXPECT_DOUBLE_EQ(f->VerificarValorDisponivelEmpenho(5, 9, 30, 1, 2, 100, orcamento), 300);
  EXPECT_EQ(orcamento, 2);

  // Requests against budget 2: supplier 30's 3 x 45.90, approved by two users (counted once);
  // supplier 31's 1 x 10.00; and one of dealership 3 under the same budget number, never counted.
  ExecutaVarios(
      {"insert into GMA_SOLICITACAO (NRO_SOLICITACAO, EMPRESA, REVENDA, ORIGEM, DEPARTAMENTO, ORCAMENTO, FORNECEDOR) "
       "values (2, 1, 2, 5, 9, 2, 30)",
       "insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, VALOR_UNITARIO, "
       "QTD_SOLICITADA) values (2, 1, 1, 12, 45.90, 3)",
       "insert into GMA_SOLICITACAO_MATERIAL_APROV (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, USUARIO) values (2, 1, 1, 7)",
       "insert into GMA_SOLICITACAO_MATERIAL_APROV (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, USUARIO) values (2, 1, 1, 8)",
       "insert into GMA_SOLICITACAO (NRO_SOLICITACAO, EMPRESA, REVENDA, ORIGEM, DEPARTAMENTO, ORCAMENTO, FORNECEDOR) "
       "values (3, 1, 2, 5, 9, 2, 31)",
       "insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, VALOR_UNITARIO, "
       "QTD_SOLICITADA) values (3, 1, 1, 5, 10, 1)",
       "insert into GMA_SOLICITACAO_MATERIAL_APROV (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, USUARIO) values (3, 1, 1, 7)",
       "insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PROCESSO_AUTOMATICO_SALDO) values (1, 3, 5, 'S')",
       "insert into GMA_SOLICITACAO (NRO_SOLICITACAO, EMPRESA, REVENDA, ORIGEM, DEPARTAMENTO, ORCAMENTO, FORNECEDOR) "
       "values (4, 1, 3, 5, 9, 2, 30)",
       "insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, VALOR_UNITARIO, "
       "QTD_SOLICITADA) values (4, 1, 1, 2, 500, 1)",
       "insert into GMA_SOLICITACAO_MATERIAL_APROV (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, USUARIO) values (4, 1, 1, 7)"});
  struct {
    int fornecedor;
    double pedido, disponivel;
    int orcamento;
  } porFornecedor[] = {
      // Supplier 30 counts only his requests: 300 - 137.70 = 162.30, which covers up to 162.30.
      {30, 162.31, 0, -7},
      {30, 162.30, 162.30, 2},
      {30, 162.29, 162.30, 2},
      // Supplier 31 has no budget rows: every row, less every request: 900 - 137.70 - 10.00.
      {31, 752.31, 0, -7},
      {31, 752.30, 752.30, 2},
  };
  for (const auto &c : porFornecedor) {
    orcamento = -7;
    EXPECT_NEAR(f->VerificarValorDisponivelEmpenho(5, 9, c.fornecedor, 1, 2, c.pedido, orcamento), c.disponivel, 1e-9)
        << c.fornecedor << ' ' << c.pedido;
    EXPECT_EQ(orcamento, c.orcamento) << c.fornecedor << ' ' << c.pedido;
  }
}

// A material committed to another budget than its request's counts against that budget only: its
// value is spent once.
TEST_F(Verificacoes, MaterialEmpenhadoEmOutroOrcamentoContaUmaVez) {
  ExecutaVarios(
      {"insert into FIN_ORIGEM (EMPRESA, REVENDA, ORIGEM, PROCESSO_AUTOMATICO_SALDO) values (1, 2, 5, 'S')",
       "insert into GMA_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, STATUS) values (1, 2, 1, 'P')",
       "insert into GMA_ORCAMENTO (EMPRESA, REVENDA, ORCAMENTO, STATUS) values (1, 2, 2, 'P')",
       "insert into GMA_ORCAMENTO_VALORES (EMPRESA, REVENDA, ORCAMENTO, ORIGEM, DEPARTAMENTO, VALOR) values (1, 2, 1, 5, 9, 1000)",
       "insert into GMA_ORCAMENTO_VALORES (EMPRESA, REVENDA, ORCAMENTO, ORIGEM, DEPARTAMENTO, VALOR) values (1, 2, 2, 5, 9, 900)",
       // Request 1 names budget 1; its first material (3 x 45.90) is committed to budget 2, its
       // second (1 x 10.00) to none, so it stays on the request's budget.
       "insert into GMA_SOLICITACAO (NRO_SOLICITACAO, EMPRESA, REVENDA, ORIGEM, DEPARTAMENTO, ORCAMENTO) values (1, 1, 2, 5, 9, 1)",
       "insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, VALOR_UNITARIO, "
       "QTD_SOLICITADA, ORCAMENTO_EMP) values (1, 1, 1, 2, 45.90, 3, 2)",
       "insert into GMA_SOLICITACAO_MATERIAL (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, SITUACAO, VALOR_UNITARIO, "
       "QTD_SOLICITADA) values (1, 2, 1, 2, 10, 1)",
       "insert into GMA_SOLICITACAO_MATERIAL_APROV (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, USUARIO) values (1, 1, 1, 7)",
       "insert into GMA_SOLICITACAO_MATERIAL_APROV (NRO_SOLICITACAO, MATERIAL, LANCAMENTO, USUARIO) values (1, 2, 1, 7)"});
  for (const auto &[nome, livre] : {std::pair{1, 990.0}, std::pair{2, 762.30}}) {
    int orcamento = nome;
    EXPECT_NEAR(f->VerificarValorDisponivelEmpenho(5, 9, 30, 1, 2, 1, orcamento), livre, 1e-9) << nome;
    EXPECT_EQ(orcamento, nome);
  }
}

}  // namespace
