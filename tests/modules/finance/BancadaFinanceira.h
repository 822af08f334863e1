#pragma once
// The test bed of the financial integration: a connection module on a fresh database with the
// integration module bound to it (company 1, dealership 2, user 7, processing date 10/03/2026),
// scenario seeds, a callback that records messages and answers confirmations from a script, a
// recording accounting library and a dump of the financial tables in key order for golden files.
// The doubles are installed for the life of the fixture and the built-in libraries put back.

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>
#include <deque>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "modules/finance/udmIntegracaoFinanceira.h"
#include "platform/siblings/DAViruredoriZivozeza01.h"
#include "tests/core/ConexaoFixture.h"

namespace bancada {

// Records every message ("kind#$#text"). A confirmation takes the next answer of Respostas; one
// that finds the script empty is a test failure (answered false). Other messages answer true.
class CallbackRoteiro : public remote::Callback {
 public:
  nlohmann::ordered_json Execute(const nlohmann::ordered_json &Arg) override;
  QStringList Mensagens;
  std::deque<bool> Respostas;
};

// One call into the accounting library, with its arguments as text in the library's order.
struct ChamadaContabil {
  QString Rotina;  // "AtualizaTAplicacao", "BuscaRefCruzada" or "LancaContabilidade"
  QStringList Argumentos;
  data::Connection *Conexao = nullptr;
};

// Answers cross references with RefCruzada (-1: none) under RevendaRefCruzada and postings with
// Lanca; records every call in order (shared, so the test keeps reading after installing it).
class ContabilidadeDupla : public siblings::DAViruredoriZivozeza01 {
 public:
  struct Estado {
    int RefCruzada = 500;
    int RevendaRefCruzada = 2;
    bool Lanca = true;
    std::vector<ChamadaContabil> Chamadas;
    QStringList Rotinas() const;
  };
  explicit ContabilidadeDupla(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
  void AtualizaTAplicacaoIntegracaoContabil01(QObject *contexto, data::Connection *conexao, int sessao) override;
  bool LancaContabilidade(const QString &tipo, data::Connection *conexao, int empresa, int revenda, int operacao,
                          int operacaoMovimento, int usuario, remote::Callback *callback, const QString &nulo,
                          TDateTime dataMovimento, int reservado, const QString &duplicata, int refCruzada,
                          const QString &titulo, int sessao) override;
  int BuscaRefCruzada(int empresa, int revenda, int caixa, int banco, int origem, const QString &tipoTitulo,
                      const QString &movimento, const QString &codigo, int &revendaRefCruzada, QString &texto,
                      remote::Callback *callback, bool flag, const QString &pagarReceber, int sessao) override;

 private:
  std::shared_ptr<Estado> estado_;
};

// Rows for scenarios, written and committed at once through another connection. Values are
// bound, so any text goes in as it stands; dates go as QDate or QDateTime.
class Semente {
 public:
  explicit Semente(testsupport::TestDatabase &Banco, int Empresa = 1, int Revenda = 2)
      : banco_(Banco), empresa_(Empresa), revenda_(Revenda) {}
  using Colunas = std::initializer_list<std::pair<const char *, QVariant>>;
  // One row of Tabela with the company and dealership (when the table has them) and Valores.
  void Linha(const QString &Tabela, Colunas Valores, bool ComEmpresaRevenda = true);
  void Calendario(TDateTime Dia, const QString &Tipo);
  // A payment condition with its instalments (days, percentage).
  void Condicao(int Condicao, const QString &TipoPagto, std::initializer_list<std::pair<int, double>> Parcelas);
  void Parametro(Colunas Valores);  // FIN_PARAMETRO of the dealership
  // The ground of a title scenario: transaction kinds "S1" (sale) and "E1" (entry), department 3
  // identified "V", customer 40 and the dealership's parameters (parts and services together).
  void Basica();
  // Sets Valores on the rows of Tabela whose Chave is Valor.
  void Atualiza(const QString &Tabela, const char *Chave, const QVariant &Valor, Colunas Valores);
  void Banco(int Banco, Colunas Valores);
  void Origem(int Origem, const QString &GerarPrevisaoPagar);

 private:
  testsupport::TestDatabase &banco_;
  int empresa_, revenda_;
};

// The rows of Tabelas in primary-key order: a line "TABELA" and then one line per row with its
// non-null columns as "COLUNA=valor" in column order, values as the database writes them as text.
QString DespejaTabelas(data::Connection &Conexao, const QStringList &Tabelas);
// Titles, payments, returns, operations, gate passes, messages and the accounting tables.
QString DespejaFinanceiro(data::Connection &Conexao);
// Compares Texto with tests/modules/finance/golden/<Nome>.txt (QELVADI_GRAVA_GOLDEN=1 writes it).
void ComparaGolden(const QString &Nome, const QString &Texto);

}  // namespace bancada

class BancadaFinanceira : public ConexaoBanco {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs sql on the module's (shared) connection, in its transaction when one is open.
  void ExecutaNaConexao(const QString &sql);
  // An outgoing invoice integrated as its caller does: its own transaction, committed on true and
  // rolled back on false.
  bool Integra(int FatOperacao, const QString &NotaFatura = QStringLiteral("S"), const QString &TestaCaixa = QString());
  // Loads the invoice and its conditions as the entry does, for calling one writer directly.
  void Carrega(int FatOperacao);
  // Runs one writer (or several) directly in the module's transaction, committed afterwards, with
  // Erro cleared first.
  template <typename F>
  void NaTransacao(F &&Rotina) {
    fin->Erro = false;
    fin->Conexao()->StartTransaction();
    Rotina();
    fin->Conexao()->Commit();
  }

  std::unique_ptr<TdmIntegracaoFinanceiraServer> fin;  // bound to the shared connection
  std::shared_ptr<bancada::ContabilidadeDupla::Estado> contabil;  // what the accounting double saw
  bancada::CallbackRoteiro callback;
  std::unique_ptr<bancada::Semente> semente;
  // Installs the recording accounting library (SetUp leaves the built-in one in place).
  void UsaContabilidadeDupla();
  // Every statement the module's datasets opened, as written. TearDown fails the test when one of
  // them, as the rewriter sends it to SQL Server or Oracle, still holds a Firebird-only form.
  QStringList abertos;
};

namespace bancada {
// The Firebird-only form in Sql that the rewriter leaves for the other kinds (row limits, the
// substring with FROM/FOR); empty when there is none.
QString FormaSoDoFirebird(const QString &Sql);
}  // namespace bancada
