// The financial integration module as a container: padding and day kinds, the one way values go
// into statements, the "copied into" step, the statement cache on SQL Server, the financial
// library's doors and the schema keys the title writers rely on.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "common/zynutils/QDUtils01.h"
#include "platform/siblings/QDFinanceiro01.h"
#include "tests/modules/finance/BancadaFinanceira.h"

using runtime::EncodeDate;

// The size is a minimum width, not a limit: 7 in two places is 07, but 123 stays 123. Cutting to
// two digits would give instalments 23 and 123 the same text.
TEST(IntegracaoFinanceira, PreencheZerosEsquerdaNaoCortaNemDaVolta) {
  struct Caso {
    int numero, tamanho;
    const char *esperado;
  } casos[] = {{7, 2, "07"}, {1, 2, "01"}, {10, 2, "10"}, {0, 2, "00"}, {123, 2, "123"},
               // past 255 the instalment keeps counting: no "00" again
               {256, 2, "256"}, {5, 0, "5"}};
  for (const Caso &c : casos)
    EXPECT_EQ(TdmIntegracaoFinanceiraServer::PreencheZerosEsquerda(c.numero, c.tamanho), c.esperado)
        << c.numero << "," << c.tamanho;
}

// Assignment lifts 0 and -3 to 1 and a default object starts at 1, so a count below one is not
// kept. 300 passes unchanged, which a one-byte counter could not hold.
TEST(IntegracaoFinanceira, ParcelasCartaoNuncaFicaAbaixoDeUm) {
  UIntegracaoFinanceira::TParcelasCartao p;
  EXPECT_EQ(int(p), 1);
  for (const auto &[dado, esperado] : {std::pair{0, 1}, {-3, 1}, {1, 1}, {12, 12}, {300, 300}}) {
    p = dado;
    EXPECT_EQ(int(p), esperado) << dado;
  }
}

TEST(IntegracaoFinanceira, ValoresEntramNosComandosDeUmSoJeito) {
  using M = TdmIntegracaoFinanceiraServer;
  // Two decimals with a dot and no thousands separator: 1234567.891 is rounded to 1234567.89, and
  // zero is written out as 0.00.
  EXPECT_EQ(M::ValorSQL(1234.5), "1234.50");
  EXPECT_EQ(M::ValorSQL(1234567.891), "1234567.89");
  EXPECT_EQ(M::ValorSQL(0), "0.00");
  EXPECT_EQ(M::ValorSQL(-0.5), "-0.50");
  EXPECT_EQ(M::TextoSQL(QStringLiteral("O'Brien")), "'O''Brien'");
  // A null QString is still text and gives an empty literal, while an empty QVariant gives NULL. A
  // caller that wants the column null must pass the QVariant.
  EXPECT_EQ(M::TextoSQL(QString()), "''");
  EXPECT_EQ(M::TextoSQL(QVariant()), "NULL");
  const TDateTime d = runtime::EncodeDateTime(2026, 3, 10, 14, 30, 0);
  for (const char *k : {"INTERBASE", "ORACLE", "SQLSERVER"}) {
    EXPECT_EQ(M::DataSQL(QString::fromLatin1(k), d), ZynUtils::DataPSql(QString::fromLatin1(k), d));
    EXPECT_EQ(M::DataHoraSQL(QString::fromLatin1(k), d), ZynUtils::DataHoraPSql(QString::fromLatin1(k), d));
  }
}

// The framework keeps the whole statement, so a statement of any length reopens with the values
// of its own opening.
TEST(IntegracaoFinanceira, SqlServerReabreComOsValoresDeCadaAbertura) {
  TAplicacao apl;
  // The global points at a local object, so it must be set back to null before the function
  // returns.
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("SQLSERVER"));
  apl.SetRevenda(3);
  {
    // The inner block ends the life of the module and the connection while Aplicacao still points
    // at a live object.
    TdmIntegracaoFinanceiraServer fin;
    TSQLConnection conexao;
    fin.SetaConexao(conexao);
    TSQLDataSet &ds = fin.sdsTitulosLancados;
    // Trailing blanks lengthen the statement without changing its meaning, so the same command is
    // tried short and with 25000 characters more.
    for (int folga : {0, 25000}) {
      const QString comando =
          QStringLiteral("select TITULO from FIN_TITULO where OPERACAO = :OPERACAO and CLIENTE in (select CLIENTE "
                         "from FAT_CLIENTE)") +
          QString(folga, u' ');
      ds.SetCommandText(comando);
      // Two openings of one unchanged command: if the text of the first were reused, the second
      // would still carry 101 where 202 belongs.
      for (int operacao : {101, 202}) {
        ds.Params().ParamByName(QStringLiteral("OPERACAO")).SetAsInteger(operacao);
        // Preparing replaces CommandText with the text that has the values in it, and closing puts
        // the written command back, so the text has to be read between the two calls.
        ds.PreparaAberturaRemota();
        const QString texto = ds.CommandText();
        ds.FechaAberturaRemota();
        EXPECT_TRUE(texto.contains(QStringLiteral("/*OPERACAO*/'%1'").arg(operacao))) << folga;
        EXPECT_FALSE(texto.contains(QStringLiteral("'%1'").arg(operacao == 101 ? 202 : 101))) << folga;
        EXPECT_EQ(ds.CommandText(), comando) << "volta ao comando escrito depois de fechar";
      }
    }
  }
  Aplicacao = nullptr;
}

// The guard of the test bed: what it takes for a Firebird-only form, and what it leaves.
TEST(IntegracaoFinanceira, FormasSoDoFirebirdQueAGuardaAcusa) {
  // forma is the piece of the statement the guard answers with, in the letter case it was written;
  // empty means accepted. The last three rows keep false alarms out: names such as DTA_FIRST, the
  // comma form of SUBSTRING and a FROM inside a subquery.
  const struct {
    const char *sql, *forma;
  } casos[] = {
      {"select first 1 A from T", "first 1"},
      {"select FIRST 10 SKIP 5 A from T", "FIRST 10"},
      {"select A from T order by A rows 3", "rows 3"},
      {"select (select first 1 B from U) as B from T", "first 1"},
      {"select A from T where substring(T.TIPO from 1 for 1) in ('A')", "substring(T.TIPO from"},
      {"select FIRST_NOME, DTA_FIRST, ROWS_LIDAS, SKIP_X from T", ""},
      {"select A from T where SUBSTRING( T.TIPO, 1, 1) in ('A') and B in (select max(C) from U)", ""},
      {"select sum(A) as PAGO from T where A > 1", ""},
  };
  for (const auto &c : casos) EXPECT_EQ(bancada::FormaSoDoFirebird(QString::fromLatin1(c.sql)), c.forma) << c.sql;
}

class ModuloFinanceiro : public BancadaFinanceira {};

TEST_F(ModuloFinanceiro, TiposDeDiaPeloCalendarioDaRevenda) {
  // The three dates without a suffix have no calendar row in dealership 2. F or N at the end of a
  // name tells the kind stored for that date, except for domingoN, which gets the value 1.
  const TDateTime quarta = EncodeDate(2026, 3, 11), sabado = EncodeDate(2026, 3, 14), domingo = EncodeDate(2026, 3, 15);
  const TDateTime sabadoF = EncodeDate(2026, 3, 21), domingoF = EncodeDate(2026, 3, 22), quartaF = EncodeDate(2026, 3, 18);
  const TDateTime quartaN = EncodeDate(2026, 3, 25), sabadoN = EncodeDate(2026, 3, 28), domingoN = EncodeDate(2026, 3, 29);
  semente->Calendario(sabadoF, QStringLiteral("F"));
  semente->Calendario(domingoF, QStringLiteral("F"));
  semente->Calendario(quartaF, QStringLiteral("F"));
  semente->Calendario(quartaN, QStringLiteral("N"));
  semente->Calendario(sabadoN, QStringLiteral("N"));
  semente->Calendario(domingoN, QStringLiteral("1"));
  // Another dealership's holiday says nothing of this one.
  bancada::Semente(db, 1, 3).Calendario(quarta, QStringLiteral("F"));
  struct Caso {
    const char *nome;
    TDateTime dia;
    // The two answers use different codes and cannot stand in for each other: a Sunday marked F is
    // 2 in the first and 1 in the second, while an unlisted Saturday is 0 and 2. A Wednesday
    // marked N is 0 in both.
    int calendario, naoUtil;
  } casos[] = {
      // The calendar's kind says nothing of an unlisted day; a weekend is still one to move from.
      {"quarta sem linha", quarta, 0, 0},    {"sabado sem linha", sabado, 0, 2}, {"domingo sem linha", domingo, 0, 1},
      {"sabado F", sabadoF, 1, 1},           {"domingo F", domingoF, 2, 1},     {"quarta F", quartaF, 1, 1},
      {"quarta N", quartaN, 0, 0},           {"sabado N", sabadoN, 2, 2},       {"domingo com outro valor", domingoN, 2, 1},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(fin->TipoDiaCalendario(1, 2, QStringLiteral("INTERBASE"), c.dia), c.calendario);
    EXPECT_EQ(fin->TipoDiaNaoUtil(QStringLiteral("INTERBASE"), c.dia), c.naoUtil);
  }
  // The same Wednesday is 0 for dealership 2 and 1 for dealership 3, where the row was written.
  EXPECT_EQ(fin->TipoDiaCalendario(1, 3, QStringLiteral("INTERBASE"), quarta), 1);
}

TEST_F(ModuloFinanceiro, CopiaParaRefazCamposELinhasEFechaAConsulta) {
  // Condition 10 has two rows and there are two conditions in all, so both copies below count 2.
  // The field names, not the count, prove that the second copy replaced the first.
  semente->Condicao(10, QStringLiteral("F"), {{30, 50}, {60, 50}});
  semente->Condicao(11, QStringLiteral("N"), {{0, 100}});
  data::ClientDataSet &cds = fin->cdsCondicaoDias;
  fin->sdsCondicaoDias.SetCommandText(QStringLiteral(
      "select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS where CONDICAO = 10 order by QUANTIDADE_DIAS"));
  TdmIntegracaoFinanceiraServer::CopiaPara(fin->sdsCondicaoDias, cds);
  EXPECT_FALSE(fin->sdsCondicaoDias.Active());
  ASSERT_EQ(cds.RecordCount(), 2);
  // The copy leaves the cursor on the first row, ready for a loop, and its rows count as loaded
  // data and not as pending inserts, hence no changes.
  EXPECT_EQ(cds.RecNo(), 1);
  EXPECT_EQ(cds.FieldByName(QStringLiteral("QUANTIDADE_DIAS")).AsInteger(), 30);
  EXPECT_EQ(cds.ChangeCount(), 0);
  // A second copy takes the fields of its own statement.
  fin->sdsCondicaoDias.SetCommandText(QStringLiteral("select CONDICAO, TIPO_PAGTO from FAT_CONDICAO_PAGAMENTO"));
  TdmIntegracaoFinanceiraServer::CopiaPara(fin->sdsCondicaoDias, cds);
  EXPECT_EQ(cds.FieldNames(), (QStringList{QStringLiteral("CONDICAO"), QStringLiteral("TIPO_PAGTO")}));
  EXPECT_EQ(cds.RecordCount(), 2);
  // A failing statement raises and leaves the SQL dataset closed.
  fin->sdsCondicaoDias.SetCommandText(QStringLiteral("select NAO_EXISTE from FAT_CONDICAO_DIAS"));
  EXPECT_THROW(TdmIntegracaoFinanceiraServer::CopiaPara(fin->sdsCondicaoDias, cds), data::DataError);
  EXPECT_FALSE(fin->sdsCondicaoDias.Active());
}

TEST_F(ModuloFinanceiro, FechaSdsPeloNomeEIgnoraNomeDesconhecido) {
  fin->sdsAux.SetCommandText(QStringLiteral("select 1 from RDB$DATABASE"));
  fin->sdsAux.Open();
  // Comes first, while sdsAux is open, to show that an unknown name neither raises nor closes
  // another dataset.
  fin->FechaSds(QStringLiteral("sdsNaoExiste"));
  EXPECT_TRUE(fin->sdsAux.Active());
  fin->FechaSds(QStringLiteral("sdsAux"));
  EXPECT_FALSE(fin->sdsAux.Active());
}

// Titles carry a three-character duplicate; gate passes are numbered per operation.
TEST_F(ModuloFinanceiro, ChavesDosTitulosEDasPortarias) {
  Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO) "
                         "values (1, 2, 10, '100', 5, 'CR')"));
  Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO) "
                         "values (1, 2, 10, '01', 5, 'CR')"));
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FIN_TITULO")).toInt(), 2);
  // Title 11 is new, so the refusal comes from the four characters of the duplicate and not from
  // the key.
  EXPECT_ANY_THROW(Executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, "
                                          "TIPO) values (1, 2, 11, '1000', 5, 'CR')")));
  Executa(QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR) values (1, 2, 100, 1)"));
  // Counter 1 is accepted again because the operation differs; the repeat of operation 100 below
  // is refused.
  Executa(QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR) values (1, 2, 200, 1)"));
  EXPECT_ANY_THROW(
      Executa(QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR) values (1, 2, 100, 1)")));
}

namespace {

// Records the financial library's calls, in order, with the arguments that matter here.
class FinanceiroDuplo : public siblings::QDFinanceiro01 {
 public:
  // Keeps a reference to the caller's list, so the list must outlive the double's last call, the
  // one that ends the session.
  explicit FinanceiroDuplo(QStringList &chamadas) : c_(chamadas) {}
  bool InicializaFinanceiro01(const QString &versaoBD, int sessao) override {
    c_ << QStringLiteral("Inicializa %1 %2").arg(versaoBD).arg(sessao);
    return false;
  }
  QString VersaoFinanceiro01() override { return QStringLiteral("9.9"); }
  // The two pointers are written as 1 or 0: whether the context is the global Aplicacao and
  // whether a connection was given. Addresses would change from run to run.
  void AtualizaTAplicacaoFinanceiro01(QObject *contexto, data::Connection *conexao, int sessao) override {
    c_ << QStringLiteral("Atualiza %1 %2 %3").arg(int(contexto == Aplicacao)).arg(int(conexao != nullptr)).arg(sessao);
  }
  // Records the call before throwing, so the log shows that the end of the session was asked for
  // even though it failed.
  void FinalizaFinanceiro01(int sessao) override {
    c_ << QStringLiteral("Finaliza %1").arg(sessao);
    throw std::runtime_error("a biblioteca falhou ao terminar");
  }
  bool CriaAdiantamentoTEF(data::Connection *, int empresa, int revenda, int operacao, int cliente, int banco,
                           int usuario, const QString &nroLote, int parcelas, int origem, int departamento,
                           double valor, const QString &bancoDados, const QString &historico,
                           const QString &dataOperacao, int &titulo, QString &mensagemErro, remote::Callback *,
                           int sessao, int origemCartao, bool pix, int grupo, int transacao, int condPag,
                           double taxaAdmin) override {
    // One line in parameter order, with the connection, the outputs and the callback left out and
    // pix written as 1 or 0. A parameter added here shifts the text the test compares with.
    c_ << QStringList{QStringLiteral("TEF"), QString::number(empresa), QString::number(revenda), QString::number(operacao),
                      QString::number(cliente), QString::number(banco), QString::number(usuario), nroLote,
                      QString::number(parcelas), QString::number(origem), QString::number(departamento),
                      QString::number(valor), bancoDados, historico, dataOperacao, QString::number(sessao),
                      QString::number(origemCartao), QString::number(pix), QString::number(grupo),
                      QString::number(transacao), QString::number(condPag), QString::number(taxaAdmin)}
              .join(u' ');
    titulo = 77;
    mensagemErro = QStringLiteral("ok");
    return true;
  }
  bool CriaAdiantamentoTitulo(data::Connection *, int empresa, int revenda, int operacaoPagto, int nroPagamento,
                              const QString &bancoDados, const QString &historico, const QString &tipo, int &titulo,
                              QString &duplicata, QString &, remote::Callback *, int sessao) override {
    c_ << QStringList{QStringLiteral("Titulo"), QString::number(empresa), QString::number(revenda),
                      QString::number(operacaoPagto), QString::number(nroPagamento), bancoDados, historico, tipo,
                      QString::number(sessao)}
              .join(u' ');
    titulo = 88;
    duplicata = QStringLiteral("00");
    return true;
  }
  bool LancaCaixaBancos(data::Connection *, int, int, int, int, int, int, const QString &, const QString &,
                        const QString &, remote::Callback *, int, double, const QString &, const QString &,
                        int) override {
    return true;
  }

 private:
  QStringList &c_;
};

}  // namespace

TEST_F(ModuloFinanceiro, BibliotecaFinanceiraSemInstalacaoNaoFingeSucesso) {
  QString versao;
  EXPECT_TRUE(fin->CriadmServer(versao, true));
  EXPECT_FALSE(versao.isEmpty());
  EXPECT_TRUE(fin->bPvEhFrenteCaixa);
  EXPECT_EQ(fin->iPvIDSessao, 0);
  // A start value to recognise later: it is still -5 after both refused calls, so neither wrote
  // the output.
  int titulo = -5;
  QString duplicata, mensagem;
  EXPECT_FALSE(fin->CriaAdiantamentoTEF(&dm.SQLConnection, 1, 2, 10, 5, 341, 7, QStringLiteral("L1"), 1, 0, 3, 100,
                                        QStringLiteral("INTERBASE"), QStringLiteral("H"), QStringLiteral("10/03/2026"),
                                        titulo, mensagem, &callback, 0, false, 0, 0, 0, 0));
  EXPECT_EQ(mensagem, "Biblioteca financeira não disponível nesta instalação.");
  mensagem.clear();
  EXPECT_FALSE(fin->CriaAdiantamentoTitulo(&dm.SQLConnection, 1, 2, 10, 1, QStringLiteral("INTERBASE"),
                                           QStringLiteral("H"), QStringLiteral("AD"), titulo, duplicata, mensagem,
                                           &callback));
  EXPECT_EQ(mensagem, "Biblioteca financeira não disponível nesta instalação.");
  EXPECT_EQ(titulo, -5);
  // This call has no output text for an error, so the message goes through the callback. The
  // single entry checked next shows that the two refusals above did not use it.
  EXPECT_FALSE(siblings::CurrentQDFinanceiro01().LancaCaixaBancos(
      &dm.SQLConnection, 1, 2, 2, 10, 11, 1, QStringLiteral("INTERBASE"), QStringLiteral("N"),
      QStringLiteral("10/03/2026"), &callback, 7, 10, QStringLiteral("01"), QStringLiteral("CR"), 0));
  EXPECT_EQ(callback.Mensagens,
            QStringList{QStringLiteral("mtError#$#Biblioteca financeira não disponível nesta instalação.")});
}

TEST_F(ModuloFinanceiro, BibliotecaFinanceiraRecebeOContextoEOsArgumentosNaOrdem) {
  QStringList chamadas;
  siblings::SetQDFinanceiro01(std::make_unique<FinanceiroDuplo>(chamadas));
  // Puts the default library back however the test ends. Declared after chamadas, it runs before
  // the list is destroyed, so the double does not outlive what it refers to.
  const auto padrao = qScopeGuard([] { siblings::SetQDFinanceiro01(nullptr); });
  apl.SetVersaoBD(QStringLiteral("7.1"));
  QString versao;
  EXPECT_FALSE(fin->CriadmServer(versao, false));  // the library's refusal comes back unchanged
  EXPECT_EQ(versao, "9.9");
  int titulo = 0;
  QString duplicata, mensagem;
  EXPECT_TRUE(fin->CriaAdiantamentoTEF(&dm.SQLConnection, 1, 2, 10, 5, 341, 7, QStringLiteral("L1"), 3, 4, 6, 250.5,
                                       QStringLiteral("INTERBASE"), QStringLiteral("HIST"),
                                       QStringLiteral("10/03/2026"), titulo, mensagem, &callback, 8, true, 9, 11, 12,
                                       2.5));
  EXPECT_EQ(titulo, 77);
  EXPECT_TRUE(fin->CriaAdiantamentoTitulo(&dm.SQLConnection, 1, 2, 10, 3, QStringLiteral("INTERBASE"),
                                          QStringLiteral("HIST"), QStringLiteral("AD"), titulo, duplicata, mensagem,
                                          &callback));
  EXPECT_EQ(titulo, 88);
  EXPECT_EQ(duplicata, "00");
  fin.reset();  // ends the session even though the library fails doing so
  // The context is refreshed before both operations, not just once at the start. In the TEF line
  // the 0 after the date is the session, which the call does not pass; 8 1 9 11 12 2.5 are its
  // last six arguments, with true written as 1.
  EXPECT_EQ(chamadas, (QStringList{
                          QStringLiteral("Inicializa 7.1 0"),
                          QStringLiteral("Atualiza 1 1 0"),
                          QStringLiteral("TEF 1 2 10 5 341 7 L1 3 4 6 250.5 INTERBASE HIST 10/03/2026 0 8 1 9 11 12 2.5"),
                          QStringLiteral("Atualiza 1 1 0"),
                          QStringLiteral("Titulo 1 2 10 3 INTERBASE HIST AD 0"),
                          QStringLiteral("Finaliza 0"),
                      }));
}
