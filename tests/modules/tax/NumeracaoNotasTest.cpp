// Invoice forms, series and numbers, the duplicate supplier-invoice check with its dialog, and
// the tax-benefit codes with the presumed credit, on seeded rows of company 1, dealership 2.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "core/conexao/udmConexao.h"
#include "modules/tax/BeneficiosFiscais.h"
#include "modules/tax/NumeracaoNotas.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/MensagensCallback.h"

namespace {

// Fixture with one dealership whose departments use forms 10 (parts), 20 (workshop) and 30
// (vehicles). Form 10 is an NF-e form with series 1 and contingency series 900; form 20 is not
// NF-e and has series U. Form 30 is set on the dealership but has no header row.
class NumeracaoNotas : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    for (const char *s : {
             "insert into GER_REVENDA (EMPRESA, REVENDA, MODELO_NFVEICULOS, MODELO_NFPECAS, MODELO_NFOFICINA) "
             "values (1, 2, 30, 10, 20)",
             "insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE, SERIE_CONTINGENCIA) "
             "values (1, 10, 'S', '1', '900')",
             "insert into GER_FORMULARIO_CAPA (EMPRESA, FORMULARIO, NF_E, SERIE) values (1, 20, 'N', 'U')",
         })
      Executa(QString::fromUtf8(s));
  }
  // The server object is called directly; what it has to tell the user goes to the callback cb as
  // text instead of opening a dialog.
  TdmGeralNotasServer s{Unidade()};
  testsupport::MensagensCallback cb;
};

TEST_F(NumeracaoNotas, FormularioPorDepartamentoEEntrada) {
  // P and A lead to the parts form, O and F to the workshop form and V to the vehicle form. An
  // unknown or empty origin gives -1 without any message, as the check for empty texts further
  // down confirms.
  struct {
    const char *saidaEntrada, *origem;
    int esperado;
  } casos[] = {{"S", "P", 10}, {"S", "A", 10}, {"S", "O", 20}, {"S", "F", 20}, {"S", "V", 30},
               {"S", "X", -1}, {"S", "", -1},  {"E", "P", 10}};  // entry without its own form: department
  for (const auto &c : casos)
    EXPECT_EQ(s.BuscaFormularioNotas(QString::fromUtf8(c.saidaEntrada), QString::fromUtf8(c.origem), &cb),
              c.esperado)
        << c.saidaEntrada << c.origem;
  // Once the entry form is set, it wins over the department for "E" only; "S" with the same origin
  // still gives 10.
  Executa(QStringLiteral("update GER_REVENDA set MODELO_NFENTRADA = 20"));
  EXPECT_EQ(s.BuscaFormularioNotas(QStringLiteral("E"), QStringLiteral("P"), &cb), 20);
  // The NF-e flag and the two series are fields that a lookup leaves behind, so they describe the
  // last form found. Read them before the next call: form 20 sets the flag to false and form 10
  // sets it back to true.
  EXPECT_FALSE(s.bPbFormularioEhNFe);
  EXPECT_EQ(s.BuscaFormularioNotas(QStringLiteral("S"), QStringLiteral("P"), &cb), 10);
  EXPECT_TRUE(s.bPbFormularioEhNFe);
  EXPECT_EQ(s.sPbSerieNFe, QStringLiteral("1"));
  EXPECT_EQ(s.sPbSerieNFeContingencia, QStringLiteral("900"));
  EXPECT_TRUE(cb.textos.isEmpty());

  EXPECT_EQ(s.BuscaSerieNota(20, &cb), QStringLiteral("U"));
  // A form without a header row gives an empty series and a message, not an exception.
  EXPECT_EQ(s.BuscaSerieNota(99, &cb), QString());
  // Dealership 5 has no row. The flag was true after form 10, so the false below shows that a
  // failed lookup resets it.
  apl.SetRevenda(5);
  EXPECT_EQ(s.BuscaFormularioNotas(QStringLiteral("S"), QStringLiteral("P"), &cb), -1);
  EXPECT_FALSE(s.bPbFormularioEhNFe);
  ASSERT_EQ(cb.textos.size(), 2);
  // The kind of dialog travels in front of the text, separated by "#$#". The wording is compared
  // to the letter, including "séria" and the space after the line break.
  EXPECT_EQ(cb.textos[0], QStringLiteral("mtError#$#[Erro 2064] Não foi encontrada a séria da nota fiscal,\r\n "
                                         "código do formulário [99], Empresa [1], Revenda [2]"));
  EXPECT_EQ(cb.textos[1],
            QStringLiteral("mtError#$#[Erro 2050] A Revenda [5] não possui formulário de nota fiscal cadastrado."));
}

TEST_F(NumeracaoNotas, NumeroUmDepoisDoisComContingenciaAParte) {
  // With no counter row the first call returns 1 and leaves PROXIMO_NUMERO at 2: the row holds the
  // next number to give out, not the last one given.
  EXPECT_EQ(s.BuscaNumeroNF(10, QStringLiteral("N")), 1);
  EXPECT_EQ(Le(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'NUMERO_NOTA_10' and "
                              "TABELA = 'FAT_MOVIMENTO_CAPA' and EMPRESA = 1 and REVENDA = 2"))
                .toInt(),
            2);
  EXPECT_EQ(s.BuscaNumeroNF(10, QStringLiteral("N")), 2);
  // Contingency numbers have a counter of their own. Interleaved calls give 1, 2, 3 for "N" and 1,
  // 2 for "S", neither disturbing the other.
  EXPECT_EQ(s.BuscaNumeroNF(10, QStringLiteral("S")), 1);
  EXPECT_EQ(s.BuscaNumeroNF(10, QStringLiteral("N")), 3);
  EXPECT_EQ(s.BuscaNumeroNF(10, QStringLiteral("S")), 2);
  // The form is part of the counter's key, so form 11 starts at 1 although form 10 has already
  // reached 3.
  EXPECT_EQ(s.BuscaNumeroNF(11, QStringLiteral("N")), 1);

  // Inside the caller's transaction: a rollback gives the number back.
  ASSERT_TRUE(dm.IniciaTransacao());
  EXPECT_EQ(s.BuscaNumeroNF(10, QStringLiteral("N")), 4);
  ASSERT_TRUE(dm.RollbackTransacao());
  // Getting 4 twice shows that the counter is advanced within the caller's transaction and not
  // committed on its own. A caller that rolls back must therefore not keep the number it was
  // given.
  EXPECT_EQ(s.BuscaNumeroNF(10, QStringLiteral("N")), 4);
}

// Two first callers: the other user's insert of the counter is still open when ours reads no row
// and inserts too; the key refuses ours once theirs commits, and ours takes the next number.
TEST_F(NumeracaoNotas, SegundoPrimeiroChamadorTomaOProximoNumero) {
  auto outro = db.OpenAnother();
  outro->StartTransaction();
  // The value 2 stands for a first caller that has already taken number 1. The row stays
  // uncommitted until the thread below commits it.
  outro->ExecuteDirect(QStringLiteral(
      "insert into GER_NUMERADOR (EMPRESA, REVENDA, NUMERADOR, TABELA, PROXIMO_NUMERO) "
      "values (1, 2, 'NUMERO_NOTA_10', 'FAT_MOVIMENTO_CAPA', 2)"));
  // Our insert waits on their row: they commit meanwhile.
  std::thread confirma([&outro] {
    // The pause gives our call time to reach its insert and wait there. If the commit came first,
    // ours would just read the row and still get 2, so timing changes the path taken but not the
    // result.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    outro->Commit();
  });
  int numero = 0;
  // The thread has to be joined on the way out as well: destroying a joinable std::thread ends the
  // program and would hide the real error.
  try {
    numero = s.BuscaNumeroNF(10, QStringLiteral("N"));
  } catch (...) {
    confirma.join();
    throw;
  }
  confirma.join();
  EXPECT_EQ(numero, 2);
  // The row now says 3: the refused insert was followed by an update of the other user's row, and
  // no number was given twice.
  EXPECT_EQ(Le(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where NUMERADOR = 'NUMERO_NOTA_10'")).toInt(),
            3);
}

// Supplier 100 and 101 share one CPF; 102 has a CNPJ; 103 is of neither kind.
class NotaDuplicada : public NumeracaoNotas {
 protected:
  // Each seeded invoice serves one rule. Number 555 is a closed entry of company 3, dealership 4,
  // which shows that the search goes beyond the current dealership; 556 is not closed; 557 belongs
  // to an exit transaction; 558 has an apostrophe in its series, doubled here only because it is
  // written as SQL text.
  void SetUp() override {
    NumeracaoNotas::SetUp();
    for (const char *s : {
             "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (100, 'F')",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (101, 'F')",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (102, 'J')",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (103, 'X')",
             "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (100, '12345678901')",
             "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (101, '12345678901')",
             "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (102, '11222333000181')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('E01', 'E')",
             "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO) values ('S01', 'S')",
             "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (3, 4, 555, '1', 'E01', 1, 101, 'F')",
             "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 556, '1', 'E01', 1, 101, 'A')",
             "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 557, '1', 'S01', 1, 101, 'F')",
             "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
             "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 558, 'A''B', 'E01', 1, 102, 'F')",
         })
      Executa(QString::fromUtf8(s));
  }
  // Runs the check and leaves its four outputs in the members below. Each call overwrites them, so
  // a test reads them before calling again.
  bool Existe(const char *nota, const char *serie, const char *cliente) {
    return s.ExisteNFMesmaNumeracaoSerieFornecedor(QString::fromUtf8(nota), QString::fromUtf8(serie),
                                                   QString::fromUtf8(cliente), nro, serieExist, fornec, empRev);
  }
  QString nro, serieExist, fornec, empRev;
};

TEST_F(NotaDuplicada, MesmoDocumentoSoNotasDeEntradaFechadas) {
  EXPECT_TRUE(Existe("555", "1", "100"));  // typed under the other code of the same CPF
  EXPECT_EQ(nro, QStringLiteral("555"));
  EXPECT_EQ(serieExist, QStringLiteral("1"));
  // The supplier reported is the one on the stored invoice, 101, not the 100 that was typed.
  EXPECT_EQ(fornec, QStringLiteral("101"));
  EXPECT_EQ(empRev, QStringLiteral("3.4"));
  EXPECT_TRUE(Existe("558", "A'B", "102"));  // the series goes bound, apostrophe and all
  // Compared with the hit on 555, series 1, supplier 100, each row changes one thing, so a failure
  // points to the condition that was lost. Supplier 999 is not registered.
  struct {
    const char *nota, *serie, *cliente;
  } nao[] = {{"555", "2", "100"},  // other series
             {"556", "1", "100"},  // not closed
             {"557", "1", "100"},  // an exit
             {"555", "1", "103"},  // neither natural nor legal person
             {"555", "1", "999"}};
  for (const auto &c : nao) {
    EXPECT_FALSE(Existe(c.nota, c.serie, c.cliente)) << c.nota << ' ' << c.cliente;
    // The hit on 558 just before filled these outputs; a miss has to clear them, or the caller
    // would show data of another invoice.
    EXPECT_TRUE(nro.isEmpty() && empRev.isEmpty());
  }
  // Invoice number and supplier must be plain digits. Anything else, the empty text included,
  // raises instead of answering false, which a caller would take for "no duplicate".
  for (const char *ruim : {"555 or 1=1", "", "5a"}) {
    EXPECT_THROW(Existe(ruim, "1", "100"), runtime::Exception) << ruim;
    EXPECT_THROW(Existe("555", "1", ruim), runtime::Exception) << ruim;
  }
}

// A document left at zero names no one: two suppliers registered without one are not the same
// supplier, so the other's invoice of the same number and series is no duplicate; the supplier's
// own invoice still is.
TEST_F(NotaDuplicada, DocumentoZeradoNaoUneFornecedores) {
  // Two pairs without a document, one of natural and one of legal persons. In each pair only one
  // supplier has the invoice: 111 has 700 and 113 has 701. Supplier 110 also has 702, for the
  // check on its own invoice.
  for (const char *s : {
           "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (110, 'F')",
           "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (111, 'F')",
           "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (112, 'J')",
           "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (113, 'J')",
           "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (110, 0)",
           "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (111, 0)",
           "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (112, 0)",
           "insert into FAT_PESSOA_JURIDICA (CLIENTE, CGC) values (113, 0)",
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 700, '1', 'E01', 2, 111, 'F')",
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 701, '1', 'E01', 3, 113, 'F')",
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 702, '1', 'E01', 4, 110, 'F')",
       })
    Executa(QString::fromUtf8(s));
  // Each invoice is asked for under the other supplier of its pair, so a match by the zero
  // document alone would give true here.
  struct {
    const char *nota, *cliente;
  } casos[] = {{"700", "110"}, {"701", "112"}};
  for (const auto &c : casos) {
    EXPECT_FALSE(Existe(c.nota, "1", c.cliente)) << c.nota << ' ' << c.cliente;
    EXPECT_TRUE(fornec.isEmpty()) << fornec.toStdString();
  }
  // Its own code still finds its own invoice.
  EXPECT_TRUE(Existe("702", "1", "110"));
  EXPECT_EQ(fornec, QStringLiteral("110"));
}

// A document left null, or a person's row missing, is no document either: the supplier's own
// invoice typed again is found, and another supplier without a document never matches it.
TEST_F(NotaDuplicada, DocumentoNuloOuSemCadastroAindaAchaAPropriaNota) {
  // Supplier 120 has a null CPF and 122 has no legal-person row. Comparing documents in SQL is
  // never true for a null, so their own invoices can only be found by supplier code.
  for (const char *s : {
           "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (120, 'F')",
           "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (121, 'F')",
           "insert into FAT_CLIENTE (CLIENTE, FISJUR) values (122, 'J')",
           "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (120, null)",
           "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (121, null)",
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 710, '1', 'E01', 5, 120, 'F')",
           "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
           "TIPO_TRANSACAO, CONTADOR, CLIENTE, STATUS) values (1, 2, 711, '1', 'E01', 6, 122, 'F')",
       })
    Executa(QString::fromUtf8(s));
  EXPECT_TRUE(Existe("710", "1", "120"));  // null CPF
  EXPECT_EQ(fornec, QStringLiteral("120"));
  EXPECT_TRUE(Existe("711", "1", "122"));  // no legal-person row at all
  EXPECT_EQ(fornec, QStringLiteral("122"));
  // Two nulls must not count as the same document. The output is checked too, since the hit just
  // before left 122 in it.
  EXPECT_FALSE(Existe("710", "1", "121"));  // another supplier with a null CPF
  EXPECT_TRUE(fornec.isEmpty());
}

TEST_F(NotaDuplicada, DialogoDoClienteConformeAFuncao456) {
  dialogs::ScriptedDialogs roteiro;
  // The scripted dialogs stand in for the real ones until the end of this scope; they record each
  // box and give the answers queued for it.
  dialogs::ScopedDialogs escopo{roteiro};
  // The client runs the same check and adds the dialog. Its result means "do not go on with this
  // invoice", so a duplicate the user accepts comes back as false.
  TdmGeralNotas cliente(Unidade());
  QString a, b, c;
  // Without the function: a warning, and the invoice may not be typed.
  EXPECT_TRUE(cliente.ExisteNFMesmaNumeracaoSerieFornecedor(QStringLiteral("555"), QStringLiteral("1"),
                                                            QStringLiteral("100"), a, b, c));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
  // The text names the invoice found, hence supplier 101 and 3.4 rather than what was typed. The
  // two spaces after "Fornecedor" are part of it.
  EXPECT_EQ(roteiro.Last().text,
            QStringLiteral("Nota Fiscal/Série já foi digitada para o mesmo fornecedor(CNPJ/CPF).\r\nNota Fiscal [555 - "
                           "1]\r\nFornecedor  [101]\r\nEmpresa/Revenda [3.4] \r\n\r\nNão será possível cadastrar a nova "
                           "nota\r\nO usuário deve possuir a função 456 para incluir uma nova nota com a mesma "
                           "numeração."));

  // With function 456 granted to user 7, the same duplicate leads to a question instead of a
  // refusal.
  Executa(QStringLiteral("insert into GER_FUNCAO_USUARIO (USUARIO, FUNCAO) values (7, 456)"));
  roteiro.Clear();
  // Answers are used in the order queued: Yes lets the first call through with false, No stops the
  // second with true.
  roteiro.Answer(dialogs::mrYes).Answer(dialogs::mrNo);
  EXPECT_FALSE(cliente.ExisteNFMesmaNumeracaoSerieFornecedor(QStringLiteral("555"), QStringLiteral("1"),
                                                             QStringLiteral("100"), a, b, c));
  EXPECT_TRUE(cliente.ExisteNFMesmaNumeracaoSerieFornecedor(QStringLiteral("555"), QStringLiteral("1"),
                                                            QStringLiteral("100"), a, b, c));
  ASSERT_EQ(roteiro.Shown().size(), 2);
  EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Confirmation);
  EXPECT_TRUE(roteiro.Last().text.contains(QStringLiteral("Empresa/Revenda [3.4] . Prosseguir?")));
  // Unanswered, the box takes its default: No.
  EXPECT_TRUE(cliente.ExisteNFMesmaNumeracaoSerieFornecedor(QStringLiteral("555"), QStringLiteral("1"),
                                                            QStringLiteral("100"), a, b, c));
  // Nothing found: no box.
  EXPECT_FALSE(cliente.ExisteNFMesmaNumeracaoSerieFornecedor(QStringLiteral("1"), QStringLiteral("1"),
                                                             QStringLiteral("100"), a, b, c));
  // Two answered boxes and the unanswered one; the call that found nothing adds none.
  EXPECT_EQ(roteiro.Shown().size(), 3);
}

TEST_F(NumeracaoNotas, PastasNFeETotaisDoCabecalho) {
  // The argument is an output: it starts with a value so that the check can see it emptied.
  QString pasta = QStringLiteral("x");
  EXPECT_TRUE(s.AchouDirNFe(pasta));  // no NF-e, no folder set
  EXPECT_TRUE(pasta.isEmpty());
  EXPECT_TRUE(s.AchouSchemaNfe());
  QTemporaryDir dir;
  // NF-e is now in use. One arg() call replaces both %1 markers, so the schema path is the
  // existing temporary folder while the issue folder points to a missing subfolder of it.
  Executa(QStringLiteral("update GER_REVENDA set USA_NFE = 'S', PASTA_NFE_EMITIDA = '%1/falta', PATH_SCHEMA_NFE = "
                         "'%1'")
              .arg(dir.path()));
  EXPECT_FALSE(s.AchouDirNFe(pasta));
  // The path is handed back even when the folder is missing, so the caller can name it.
  EXPECT_EQ(pasta, dir.path() + QStringLiteral("/falta"));
  EXPECT_TRUE(s.AchouSchemaNfe());
  // The roles are swapped: the folder exists and the schema path is null. With NF-e in use a null
  // path is a failure, whereas the same check passed above while NF-e was off.
  Executa(QStringLiteral("update GER_REVENDA set PASTA_NFE_EMITIDA = '%1', PATH_SCHEMA_NFE = null").arg(dir.path()));
  EXPECT_TRUE(s.AchouDirNFe(pasta));
  EXPECT_FALSE(s.AchouSchemaNfe());

  Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, CONTATO) values (1, 2, 9, '1', 'S01', 1, 77)"));
  // The sixteen totals all differ, so a stored value shows which position it came from: 1.5 is the
  // first, 13.25 the thirteenth and 16 the last.
  const QString v[] = {"1.5", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13.25", "14", "15", "16"};
  // No counter is passed; that is accepted here because a single header matches the other keys.
  s.AtualizaTotalOutros("77", "9", "S01", "1", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                        v[11], v[12], v[13], v[14], v[15]);
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_BASE_ICMS from FAT_MOVIMENTO_CAPA")).toDouble(), 1.5);
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select TOT_CUSTO_MEDIO from FAT_MOVIMENTO_CAPA")).toDouble(), 13.25);
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VALOR_ICMSRET_ARECOLHER from FAT_MOVIMENTO_CAPA")).toDouble(), 16);
  // A total that is not a number raises, and the count below confirms that the header row is still
  // there.
  EXPECT_THROW(s.AtualizaTotalOutros("77", "9", "S01", "1", "0); delete from FAT_MOVIMENTO_CAPA; --", v[1], v[2],
                                     v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
                                     v[15]),
               std::exception);
  EXPECT_EQ(Le(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA")).toInt(), 1);
}

// Two headers that differ by their counter alone: the totals go to the one named, and without a
// counter neither is written (a second call names it).
TEST_F(NumeracaoNotas, TotaisDoCabecalhoPeloContador) {
  // Both headers start with VAL_ICMS at 0.5, so whichever is written stands out.
  for (int contador : {1, 2})
    Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                           "TIPO_TRANSACAO, CONTADOR, CONTATO, VAL_ICMS) values (1, 2, 9, '1', 'S01', %1, 77, 0.5)")
                .arg(contador));
  const QString v[] = {"1.5", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13.25", "14", "15", "16"};
  // VAL_ICMS is the second of the totals, v[1]; the checks below follow that column for each
  // counter.
  const auto icms = [this](int contador) {
    return Le(QStringLiteral("select VAL_ICMS from FAT_MOVIMENTO_CAPA where CONTADOR = %1").arg(contador)).toDouble();
  };
  // The last argument, "2", is the counter. That icms(2) then reads 2 comes from v[1], not from
  // the counter.
  s.AtualizaTotalOutros("77", "9", "S01", "1", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                        v[11], v[12], v[13], v[14], v[15], "2");
  EXPECT_DOUBLE_EQ(icms(2), 2);
  EXPECT_DOUBLE_EQ(icms(1), 0.5);
  // Without the counter two headers match, so the call raises. The value 7 would show in either
  // header had it been written before the raise.
  EXPECT_THROW(s.AtualizaTotalOutros("77", "9", "S01", "1", "7", "7", v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                     v[10], v[11], v[12], v[13], v[14], v[15]),
               std::exception);
  EXPECT_DOUBLE_EQ(icms(1), 0.5);
  EXPECT_DOUBLE_EQ(icms(2), 2);
  // The client names it too; a counter that is not a number raises before anything is written.
  TdmGeralNotas cliente{Unidade()};
  // Uses 3.5 in place of v[1], so this write can be told from the earlier ones.
  cliente.AtualizaTotalOutros("77", "9", "S01", "1", v[0], "3.5", v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                              v[10], v[11], v[12], v[13], v[14], v[15], "1");
  EXPECT_DOUBLE_EQ(icms(1), 3.5);
  EXPECT_DOUBLE_EQ(icms(2), 2);
  // The counter is checked as a number; the 8 must reach neither header.
  EXPECT_THROW(s.AtualizaTotalOutros("77", "9", "S01", "1", v[0], "8", v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                     v[10], v[11], v[12], v[13], v[14], v[15], "1 or 1=1"),
               std::exception);
  EXPECT_DOUBLE_EQ(icms(1), 3.5);
  EXPECT_DOUBLE_EQ(icms(2), 2);
}

// Totals for a header that is not there are not taken for written: another contact, a counter no
// header has, or a series none has raise, with or without the counter, and nothing is touched.
TEST_F(NumeracaoNotas, TotaisSemCabecalhoNaoPassamPorGravados) {
  // A single header with contact 77, series 1 and counter 1; each case below misses it by at least
  // one key.
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, CONTATO, VAL_ICMS) values (1, 2, 9, '1', 'S01', 1, 77, 0.5)"));
  const QString v[] = {"1.5", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13.25", "14", "15", "16"};
  struct Caso {
    const char *contato, *serie, *contador;
  };
  // The wrong keys are, in order, the contact, the series, the counter, and the contact again with
  // the right counter. The last shows that naming the counter does not replace the other keys.
  for (const Caso &k : {Caso{"78", "1", ""}, Caso{"77", "2", ""}, Caso{"77", "1", "2"}, Caso{"78", "1", "1"}}) {
    SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(k.contato, k.serie, k.contador).toStdString());
    EXPECT_THROW(s.AtualizaTotalOutros(k.contato, "9", "S01", k.serie, v[0], "7", v[2], v[3], v[4], v[5], v[6], v[7],
                                       v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15], k.contador),
                 std::exception);
  }
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ICMS from FAT_MOVIMENTO_CAPA")).toDouble(), 0.5);
  // The header there is written, its values the same as before or not.
  for (int vez = 0; vez < 2; ++vez)
    s.AtualizaTotalOutros("77", "9", "S01", "1", v[0], "7", v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                          v[11], v[12], v[13], v[14], v[15], vez ? "1" : "");
  // The loop writes the same values twice, first without and then with the counter. The second
  // write changes nothing and must still succeed, so "header not found" cannot be judged by
  // whether values changed.
  EXPECT_DOUBLE_EQ(Le(QStringLiteral("select VAL_ICMS from FAT_MOVIMENTO_CAPA")).toDouble(), 7);
}

// Fixture for the benefit codes of customer 10, category 3, delivery state PR. Tax code 51 has
// both codes in PR; tax code 20 has a row in SP with both codes null, which leaves the NCM range
// 87080000 to 87089999 as the only source. CFOP 5102 has an effective rate of 4 and CFOP 5103 a
// rate of 0.
class Beneficios : public ConexaoBanco {
 protected:
  void SetUp() override {
    ConexaoBanco::SetUp();
    for (const char *s : {
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, CODIGO_CST) values (1, '51', '51')",
             "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, CODIGO_CST) values (1, '20', '20')",
             "insert into FAT_CLIENTE (CLIENTE, FISJUR, UF_ENTREGA, CATEGORIA) values (10, 'J', 'PR', 3)",
             "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO, TIPO_TRANSACAO, UF, "
             "COD_BENEF_FISCAL_RBC, COD_BENEF_CREDPRESUMIDO) values (1, 2, 3, 51, 'S01', 'PR', 'PR800001', 'PR1')",
             "insert into FAT_REF_CODIGO_FISCAL (EMPRESA, REVENDA, CATEGORIA, CODIGO_TRIBUTACAO, TIPO_TRANSACAO, UF, "
             "COD_BENEF_FISCAL_RBC, COD_BENEF_CREDPRESUMIDO) values (1, 2, 3, 20, 'S01', 'SP', null, null)",
             "insert into FAT_REF_NCM_COD_TRIB (EMPRESA, REVENDA, NCM_INICIAL, NCM_FINAL, TIPO_TRANSACAO, UF, "
             "CATEGORIA, COD_TRIBUTACAO_ORI, COD_TRIBUTACAO_DEST, COD_BENEF_CREDPRESUMIDO) values (1, 2, '87080000', "
             "'87089999', 'S01', 'SP', 3, 60, 20, 'SP_NCM')",
             "insert into FAT_ALIQ_EFETIVA (CODFISCAL_OPERACAO, ALIQ_ICMS_EF) values (5102, 4)",
             "insert into FAT_ALIQ_EFETIVA (CODFISCAL_OPERACAO, ALIQ_ICMS_EF) values (5103, 0)",
         })
      Executa(QString::fromUtf8(s));
  }
  // Fixes company, dealership, customer and transaction, so a test varies only the tax code, the
  // state and the presence indicator.
  QString RBC(int trib, const char *uf, int indicador = 0) {
    return b.RetornaCodBenefFiscalRBC(1, 2, 10, trib, QStringLiteral("S01"), QString::fromUtf8(uf), {}, indicador);
  }
  TdmGeralBeneficioServer b{Unidade()};
};

TEST_F(Beneficios, CodigoRBCSoParaCST51DepoisDoInicio) {
  // Environment 1 takes its start from the PROD parameter, environment 2 from the HOM one.
  apl.SetNfeAmbiente(1);
  EXPECT_EQ(RBC(51, "PR"), QString());  // no start kept at all
  // Dates count in days, so Now() + 1 is a start of tomorrow; the update further down moves it to
  // yesterday.
  Executa(QStringLiteral("insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, VALOR) values "
                         "('NT2019.001_PROD_CBENEFRBC', 'G', '%1')")
              .arg(runtime::DateTimeToStr(runtime::Now() + 1)));
  EXPECT_EQ(RBC(51, "PR"), QString());  // before the start
  Executa(QStringLiteral("update GER_PARAM_CORINGA set VALOR = '%1'").arg(runtime::DateTimeToStr(runtime::Now() - 1)));
  EXPECT_EQ(RBC(51, "PR"), QStringLiteral("PR800001"));
  EXPECT_EQ(RBC(51, "SP", 2), QStringLiteral("PR800001"));  // presence 2: the delivery state wins
  // With presence 1 the state passed counts. There is no row for tax code 51 in SP, so the code is
  // empty.
  EXPECT_EQ(RBC(51, "SP", 1), QString());
  EXPECT_EQ(RBC(20, "PR"), QString());  // another CST never
  apl.SetNfeAmbiente(2);                // homologation reads its own start
  // The production start is in force at this point, yet without a HOM row the answer is empty: one
  // environment does not borrow the other's start.
  EXPECT_EQ(RBC(51, "PR"), QString());
  // The row exists but its value is null. That is not the same as having no row, which keeps the
  // code off.
  Executa(QStringLiteral("insert into GER_PARAM_CORINGA (PARAMETRO, NIVEL, VALOR) values "
                         "('NT2019.001_HOM_CBENEFRBC', 'G', null)"));
  EXPECT_EQ(RBC(51, "PR"), QStringLiteral("PR800001"));  // a null start is in force
}

TEST_F(Beneficios, CreditoPresumidoCaiParaOTabelaDoNCM) {
  const auto cred = [this](int trib, const char *uf, const char *ncm, int ind = 0) {
    return b.RetornaCodBenefCredPresumido(1, 2, 10, trib, QStringLiteral("S01"), QString::fromUtf8(uf),
                                          QString::fromUtf8(ncm), ind);
  };
  // The fiscal code row already gives the code, so an empty NCM does no harm.
  EXPECT_EQ(cred(51, "PR", ""), QStringLiteral("PR1"));
  EXPECT_EQ(cred(20, "SP", "87082999"), QStringLiteral("SP_NCM"));  // a null code falls through
  // Dots are taken out before the comparison: 8708.29.99 becomes 87082999, which lies within the
  // seeded range.
  EXPECT_EQ(cred(20, "SP", "8708.29.99"), QStringLiteral("SP_NCM"));
  // 40110000 lies outside the range, so neither table has a code and the result is empty.
  EXPECT_EQ(cred(20, "SP", "40110000"), QString());
  EXPECT_EQ(cred(20, "SP", ""), QString());
  // An empty NCM just finds nothing, but one with other characters raises.
  EXPECT_THROW(cred(20, "SP", "8708 or 1=1"), runtime::Exception);
  EXPECT_EQ(b.RetornaCodBenefCredPresumido(1, 2, 99, 20, QStringLiteral("S01"), QStringLiteral("SP"),
                                           QStringLiteral("87082999"), 0),
            QString());  // unknown customer: no state, no category

  // Both start at -1, a value the calculation does not give here, so a zero below is known to have
  // been written.
  double aliq = -1, valor = -1;
  b.CalculaValorCredPresumido(1000, 12, 120, 5102, aliq, valor);
  EXPECT_DOUBLE_EQ(aliq, 4);
  // 1000 at 12% is the 120 passed in; at the effective 4% it would be 40. The credit is the
  // difference, 80.
  EXPECT_DOUBLE_EQ(valor, 80.00);
  // Effective rate above the item's: no credit (the NF-e's vCredPresumido takes no sign); the
  // effective rate read stays known.
  b.CalculaValorCredPresumido(100, 2, 2, 5102, aliq, valor);
  EXPECT_DOUBLE_EQ(aliq, 4);
  EXPECT_EQ(valor, 0);
  // A stored rate of 0 (5103) and a CFOP without a row (5999) give the same result. Both outputs
  // are rewritten, so the 4 of the previous call does not remain.
  for (int cfop : {5103, 5999}) {
    b.CalculaValorCredPresumido(1000, 12, 120, cfop, aliq, valor);
    EXPECT_EQ(aliq, 0);
    EXPECT_EQ(valor, 0);
  }
  // An item rate of zero gives no credit even though a tax of 120 is passed, where 120 less 40
  // would have given 80.
  b.CalculaValorCredPresumido(1000, 0, 120, 5102, aliq, valor);
  EXPECT_EQ(valor, 0);
}

}  // namespace
