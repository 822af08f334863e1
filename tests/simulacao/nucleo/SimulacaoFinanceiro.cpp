/*
 * Plays a seeded run of customer advances against a test database and the real financial
 * integration, stopping after the first step that fails. Each step either leaves an advance or
 * uses one. Both build a list of conditions and hand it to one routine, which commits the invoice
 * rows on one connection and then integrates them on the modules' own connection. The accepted
 * advances and uses are kept in memory in whole cents, and after each step the stored titles and
 * payments are read back and compared with them. The invoice rows must be committed before the
 * integration runs, and the integration before its titles are read, because the two connections do
 * not share a transaction.
 */
#include "tests/simulacao/nucleo/SimulacaoFinanceiro.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/aplicacao/Aplicacao.h"
#include "core/aplicacao/CacheParametros.h"
#include "core/conexao/udmConexao.h"
#include "modules/ModulosServidor.h"
#include "modules/finance/IntegracaoFinanceira.h"
#include "modules/general/udmGeral.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "tests/simulacao/nucleo/Banco.h"
#include "tests/simulacao/nucleo/Gerador.h"
#include "tests/support/MensagensCallback.h"
#include "tests/support/TestDatabase.h"

namespace simulacao {

namespace {

constexpr int kAVista = 41;       // at sight ('F', one instalment of 100 %)
constexpr int kAdiantamento = 47;  // advance ('A')

// Rounds to the nearest cent instead of cutting: 0.29 * 100 is held as 28.999999999999996 and must
// give 29.
std::int64_t Centavos(double v) { return std::llround(v * 100.0); }
// The sign is written apart because the whole part alone would lose it: -5 cents divides to 0 and
// must read "-0.05".
QString Reais(std::int64_t c) {
  return QStringLiteral("%1%2.%3")
      .arg(c < 0 ? QStringLiteral("-") : QString())
      .arg(std::llabs(c) / 100)
      .arg(std::llabs(c) % 100, 2, 10, QLatin1Char('0'));
}


// A customer's advance as the books should hold it.
struct Adiantamento {
  // Together these four identify the title in the checks; Revenda is where the advance was left,
  // not where it is used.
  int Empresa = 0, Revenda = 0, Cliente = 0, Titulo = 0;
  std::int64_t Valor = 0;                // cents: what the customer left
  QVector<std::int64_t> Usos;            // cents, each settlement in order
  // Worked out from the uses each time, so there is no second figure to keep in step: 5001 less
  // 2000 and 3001 gives 0. It stays at zero or above because Usa records no use larger than the
  // balance.
  std::int64_t Saldo() const {
    std::int64_t s = Valor;
    for (std::int64_t u : Usos) s -= u;
    return s;
  }
};

// One object serves one run: the counters, the advances and the failures are never reset, so Roda
// is meant to be called once.
class Caixa {
 public:
  Caixa(std::uint64_t Semente, const OpcoesFinanceiro &O) : semente_(Semente), o_(O), sorte_(Semente) {}
  Resultado Roda();

 private:
  void Monta();
  void Desmonta();
  // Files the failure under the current passo_ and returns. The step goes on, and Roda stops
  // afterwards by comparing the number of failures.
  void Falhou(const QString &Detalhe) { r_.Falhas.push_back({passo_, Detalhe}); }
  void Executa(data::Connection &c, const QString &sql, const Parametros &p);
  std::vector<std::vector<QVariant>> Linhas(const QString &sql, const Parametros &p = {});
  // Fingerprint of the titles and payments, compared before and after a refused integration.
  QString Fotografia();

  // One invoice of the operation's conditions (value per condition, in cents), integrated as the
  // closing of a sale does; true when the integration took it.
  bool Integra(const Revenda &v, int Cliente, const QVector<std::pair<int, std::int64_t>> &Condicoes,
               const Adiantamento *Usado, bool Recusavel, int &Operacao);

  void Adianta();
  void Usa();
  void Confere();

  std::uint64_t semente_;
  OpcoesFinanceiro o_;
  // Scenario and steps draw from this one generator, so adding or reordering a draw changes
  // everything a given seed does after it.
  Sorte sorte_;
  Resultado r_;
  Cenario c_;
  QString passo_;
  int dia_ = 1;
  // Spent advances stay in the list, so later steps still check that nothing touched them.
  QVector<Adiantamento> adiantamentos_;
  // These move on even when the integration refuses, because the invoice rows are already
  // committed by then and keep their numbers.
  int proximaNota_ = 8001, proximaOperacao_ = 60001, proximoContato_ = 4001;

  std::unique_ptr<testsupport::TestDatabase> db_;
  // Writes the invoices and does the reading for the checks. Being separate from the modules'
  // connection, it sees their work once committed.
  std::unique_ptr<data::Connection> escrita_;
  std::unique_ptr<TAplicacao> apl_;
  std::unique_ptr<TdmConexao> dm_;
  std::unique_ptr<TdmGeral> geral_;
  testsupport::MensagensCallback cb_;
};

// The database comes first because the modules are created on the connection it opens.
void Caixa::Monta() {
  AbreBanco(db_, escrita_, apl_, dm_);
  ModulosServidor::Cria(dm_->SQLConnection);
  geral_ = std::make_unique<TdmGeral>();
}

// Undoes Monta in reverse, so that the modules are released before the connection they were given
// is closed.
void Caixa::Desmonta() {
  geral_.reset();
  ModulosServidor::Libera();
  FechaBanco(db_, escrita_, apl_, dm_);
}

void Caixa::Executa(data::Connection &c, const QString &sql, const Parametros &p) {
  auto st = c.Prepare(sql);
  for (const auto &[n, v] : p) st->SetParam(n, v);
  st->Execute();
}

std::vector<std::vector<QVariant>> Caixa::Linhas(const QString &sql, const Parametros &p) {
  return simulacao::Linhas(*escrita_, sql, p);
}

QString Caixa::Fotografia() {
  QStringList f;
  // Joining the statuses shows a title that changed status while the count and the sum stayed the
  // same.
  for (const char *sql : {"select count(*), sum(VAL_TITULO), list(STATUS, '') from FIN_TITULO",
                          "select count(*), sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO"})
    for (const auto &l : Linhas(QString::fromLatin1(sql))) {
      QStringList c;
      for (const QVariant &v : l) c << v.toString();
      f << c.join(u'/');
    }
  return f.join(QStringLiteral(" | "));
}

bool Caixa::Integra(const Revenda &v, int Cliente, const QVector<std::pair<int, std::int64_t>> &Condicoes,
                    const Adiantamento *Usado, bool Recusavel, int &Operacao) {
  const int nota = proximaNota_++, contato = proximoContato_++;
  Operacao = proximaOperacao_++;
  // The advance condition is negative when change is left, so it cancels out: a sale of 100.00
  // paid with 120.00 gives 120.00 - 20.00 = 100.00 for the invoice.
  std::int64_t total = 0;
  for (const auto &[k, valor] : Condicoes) total += valor;
  // Each invoice falls on the first or the last second of its day, the two ends where a date
  // comparison that mishandles the time would show.
  const QDateTime quando(QDate(2026, 3, dia_), sorte_.Chance(50) ? QTime(0, 0, 0) : QTime(23, 59, 59));
  // If an insert throws, this transaction stays open and the handler in Roda rolls it back.
  escrita_->StartTransaction();
  Executa(*escrita_,
          QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO, ORIGEM) values (:E, "
                         ":R, :C, :CL, :D, 'P')"),
          {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}, {QStringLiteral("C"), contato},
           {QStringLiteral("CL"), Cliente}, {QStringLiteral("D"), quando}});
  Executa(*escrita_,
          QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, STATUS, CLIENTE, CONTATO, DEPARTAMENTO, OPERACAO, FATOPERACAO, "
                         "USUARIO, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, TOT_MERCADORIA, TOT_NOTA_FISCAL) values (:E, :R, :N, "
                         "'1', 'S01', 0, 'F', :CL, :C, 3, :O, :O, 7, :D, :D, :T, :T)"),
          {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}, {QStringLiteral("N"), nota},
           {QStringLiteral("CL"), Cliente}, {QStringLiteral("C"), contato}, {QStringLiteral("O"), Operacao},
           {QStringLiteral("D"), quando}, {QStringLiteral("T"), total / 100.0}});
  int contador = 0;
  // A payment form is written just for a positive advance condition with Usado given. It carries
  // the title's own dealership beside the sale's, as the two may differ within a company.
  for (const auto &[k, valor] : Condicoes) {
    ++contador;
    Executa(*escrita_,
            QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, "
                           "VAL_OPERACAO_CONDICAO) values (:E, :R, :O, :C, :K, :V)"),
            {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}, {QStringLiteral("O"), Operacao},
             {QStringLiteral("C"), contador}, {QStringLiteral("K"), k}, {QStringLiteral("V"), valor / 100.0}});
    // The attendance's payment form names the advance the condition settles.
    if (k == kAdiantamento && valor > 0 && Usado)
      Executa(*escrita_,
              QStringLiteral("insert into OFI_FORMA_PAGAMENTO (EMPRESA, REVENDA, CONTATO, CONTADOR, ORIGEM, CONDICAO, "
                             "NRO_DIAS, ORDEM, VALOR, TITULO, DUPLICATA, REVENDA_TITULO, CLIENTE_TITULO) values (:E, :R, "
                             ":C, 1, 'P', :K, :D, 1, :V, :T, '00', :RT, :CL)"),
              {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}, {QStringLiteral("C"), contato},
               {QStringLiteral("K"), k}, {QStringLiteral("D"), contador}, {QStringLiteral("V"), valor / 100.0},
               {QStringLiteral("T"), Usado->Titulo}, {QStringLiteral("RT"), Usado->Revenda},
               {QStringLiteral("CL"), Usado->Cliente}});
  }
  escrita_->Commit();

  // Set for each invoice, since the dealership changes from one operation to the next while Roda
  // sets just the processing date.
  apl_->SetEmpresa(v.Empresa);
  apl_->SetRevenda(v.Codigo);
  const QString antes = Fotografia();
  data::Connection &c = dm_->SQLConnection;
  // Emptied so that a refusal reports the messages of this integration alone.
  cb_.textos.clear();
  c.StartTransaction();
  bool integrou = false;
  // An exception is a failure even where a refusal is allowed; integrou stays false, so the path
  // below still rolls back and compares the books.
  try {
    integrou = ModulosServidor::IntegracaoFinanceira().IntegraFinanceiro(
        c, v.Empresa, v.Codigo, Operacao, QStringLiteral("INTERBASE"), QStringLiteral("S"), QStringLiteral("N"),
        runtime::DateTimeToStr(runtime::EncodeDate(2026, 3, dia_)), &cb_, -1, QString(), QString(), -1);
  } catch (const std::exception &e) {
    Falhou(QStringLiteral("a integração levantou: %1").arg(QString::fromUtf8(e.what())));
  }
  if (integrou) {
    // Must come before the sum below, which is read on the other connection.
    c.Commit();
    // The titles of the conditions other than the advance add up to them, to the cent.
    std::int64_t condicoes = 0;
    for (const auto &[k, valor] : Condicoes)
      if (k != kAdiantamento) condicoes += valor;
    const auto soma = Linhas(QStringLiteral("select sum(VAL_TITULO), count(*) from FIN_TITULO where EMPRESA = :E and "
                                            "REVENDA = :R and OPERACAO = :O and TIPO <> 'AD'"),
                             {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}, {QStringLiteral("O"), Operacao}});
    // With no such title the sum is null and reads as 0, which is right when the advance pays for
    // the whole sale.
    const std::int64_t titulos = soma.empty() ? 0 : Centavos(soma[0][0].toDouble());
    if (titulos != condicoes)
      Falhou(QStringLiteral("nota %1: títulos somam %2, a condição à vista %3").arg(nota).arg(Reais(titulos), Reais(condicoes)));
    // True even when the sum is wrong, because the titles are committed; the recorded failure ends
    // the run after this step.
    return true;
  }
  c.Rollback();
  // Recusavel excuses the refusal itself, not a change it leaves behind: the comparison below runs
  // either way.
  if (!Recusavel) Falhou(QStringLiteral("integração recusou: %1").arg(cb_.textos.join(QStringLiteral(" / "))));
  if (Fotografia() != antes)
    Falhou(QStringLiteral("integração recusada mudou os títulos: antes %1, depois %2").arg(antes, Fotografia()));
  return false;
}

// A customer pays more than the sale and leaves the change as an advance: the at-sight
// condition holds the sale plus the change, the advance condition the change, negative.
void Caixa::Adianta() {
  const Revenda &v = sorte_.Um(c_.Revendas);
  const int cliente = sorte_.Um(c_.Clientes).Codigo;
  // The "| 1" makes the change an odd number of cents: a draw of 2500 becomes 2501.
  const std::int64_t venda = sorte_.Entre(1001, 500000), troco = sorte_.Entre(1, 300000) | 1;
  passo_ += QStringLiteral(" adiantamento de %1 do cliente %2 na revenda %3/%4").arg(Reais(troco)).arg(cliente).arg(v.Empresa).arg(v.Codigo);
  int operacao = 0;
  // No refusal is expected here, so one counts as a failure and no advance enters the model.
  if (!Integra(v, cliente, {{kAVista, venda + troco}, {kAdiantamento, -troco}}, nullptr, false, operacao)) return;
  const auto titulos = Linhas(QStringLiteral("select TITULO, VAL_TITULO, STATUS, TIPO_COBRANCA, PAGAR_RECEBER, CLIENTE from "
                                             "FIN_TITULO where EMPRESA = :E and REVENDA = :R and OPERACAO = :O and TIPO = 'AD'"),
                              {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Codigo}, {QStringLiteral("O"), operacao}});
  // The title's number is taken from this row below, so there must be exactly one.
  if (titulos.size() != 1) {
    Falhou(QStringLiteral("operação %1 deixou %2 adiantamentos, esperava 1").arg(operacao).arg(titulos.size()));
    return;
  }
  const auto &t = titulos[0];
  if (Centavos(t[1].toDouble()) != troco || t[2].toString() != u"EM" || t[3].toString() != u"P" || t[5].toInt() != cliente)
    Falhou(QStringLiteral("adiantamento %1: valor %2 status %3 cobrança %4 cliente %5, esperava %6 EM P %7")
               .arg(t[0].toString(), t[1].toString(), t[2].toString(), t[3].toString(), t[5].toString(), Reais(troco))
               .arg(cliente));
  // Value and customer come from what was drawn, not from the row read, so that Confere compares
  // the database with an independent figure.
  adiantamentos_ << Adiantamento{v.Empresa, v.Codigo, cliente, t[0].toInt(), troco, {}};
  ++r_.Operacoes[QStringLiteral("adiantamento deixado")];
}

// A later sale of the customer (at any dealership of the advance's company) takes part of what
// is left of an advance, all of it, or now and then more than is left, which the integration
// refuses without writing anything.
void Caixa::Usa() {
  QVector<int> abertos;
  for (int i = 0; i < adiantamentos_.size(); ++i)
    if (adiantamentos_[i].Saldo() > 0) abertos << i;
  if (abertos.isEmpty()) return;
  // The reference stays valid to the end because nothing is added to adiantamentos_ in this
  // method.
  Adiantamento &a = adiantamentos_[sorte_.Um(abertos)];
  // Never ends up empty: the dealership that took the advance is itself in the list.
  QVector<const Revenda *> daEmpresa;
  for (const Revenda &v : c_.Revendas)
    if (v.Empresa == a.Empresa) daEmpresa << &v;
  const Revenda &v = *daEmpresa[sorte_.Entre(0, int(daEmpresa.size()) - 1)];
  const int k = sorte_.Entre(1, 100);
  const std::int64_t saldo = a.Saldo();
  // About 30 % of the draws take the whole balance, 55 % a share of it and 15 % go 1 to 500 cents
  // beyond. A 37 % share of 1001 is 370; a balance of 1 cent would give 0 and is raised to 1,
  // which settles it.
  const std::int64_t uso = k <= 30 ? saldo : k <= 85 ? std::max<std::int64_t>(1, saldo * sorte_.Entre(1, 99) / 100) : saldo + sorte_.Entre(1, 500);
  const std::int64_t resto = sorte_.Entre(0, 200000);
  passo_ += QStringLiteral(" uso de %1 do adiantamento %2 (saldo %3) na revenda %4/%5")
                .arg(Reais(uso))
                .arg(a.Titulo)
                .arg(Reais(saldo))
                .arg(v.Empresa)
                .arg(v.Codigo);
  QVector<std::pair<int, std::int64_t>> condicoes;
  // A rest of 0 adds no at-sight row, leaving the advance as the sale's one condition.
  if (resto > 0) condicoes.push_back({kAVista, resto});
  condicoes.push_back({kAdiantamento, uso});
  int operacao = 0;
  const bool demais = uso > saldo;
  const bool ok = Integra(v, a.Cliente, condicoes, &a, demais, operacao);
  if (demais) {
    if (ok) Falhou(QStringLiteral("uso de %1 além do saldo %2 do adiantamento %3 aceito").arg(Reais(uso), Reais(saldo)).arg(a.Titulo));
    ++r_.Operacoes[QStringLiteral("uso além do saldo recusado")];
    return;
  }
  if (!ok) return;
  // Recorded after the integration has committed; saldo still holds the balance before this use,
  // so equality means the advance is now spent.
  a.Usos << uso;
  ++r_.Operacoes[uso == saldo ? QStringLiteral("adiantamento quitado") : QStringLiteral("adiantamento usado em parte")];
}

// Every advance and its uses add up to the advance, to the cent; its status follows its balance;
// every payment names the operation that used it.
void Caixa::Confere() {
  for (const Adiantamento &a : adiantamentos_) {
    // The key holds the advance's own dealership, so a use at another one must still be stored
    // under the original title.
    const Parametros chave = {{QStringLiteral("E"), a.Empresa}, {QStringLiteral("R"), a.Revenda},
                              {QStringLiteral("T"), a.Titulo}, {QStringLiteral("C"), a.Cliente}};
    const auto t = Linhas(QStringLiteral("select VAL_TITULO, STATUS from FIN_TITULO where EMPRESA = :E and REVENDA = :R "
                                         "and TITULO = :T and DUPLICATA = '00' and CLIENTE = :C and TIPO = 'AD'"),
                          chave);
    const QString nome = QStringLiteral("adiantamento %1 do cliente %2 na revenda %3/%4").arg(a.Titulo).arg(a.Cliente).arg(a.Empresa).arg(a.Revenda);
    // The checks below read the first row, so an advance without exactly one title is reported and
    // skipped.
    if (t.size() != 1) {
      Falhou(QStringLiteral("%1: %2 títulos").arg(nome).arg(t.size()));
      continue;
    }
    std::int64_t pagos = 0;
    QStringList lidos;
    for (const auto &p : Linhas(QStringLiteral("select VAL_PAGAMENTO, NRO_PAGAMENTO from FIN_TITULO_PAGAMENTO where EMPRESA = "
                                               ":E and REVENDA = :R and TITULO = :T and DUPLICATA = '00' and CLIENTE = :C "
                                               "and TIPO = 'AD' order by NRO_PAGAMENTO"),
                                chave)) {
      pagos += Centavos(p[0].toDouble());
      lidos << p[1].toString() + u':' + p[0].toString();
    }
    std::int64_t usos = 0;
    QStringList esperados;
    for (std::int64_t u : a.Usos) {
      usos += u;
      esperados << Reais(u);
    }
    const std::int64_t valor = Centavos(t[0][0].toDouble());
    // Payments and uses are compared as totals; the two lists serve the message.
    if (valor != a.Valor || pagos != usos)
      Falhou(QStringLiteral("%1: título de %2 com pagamentos [%3], o cliente deixou %4 e usou [%5]")
                 .arg(nome, Reais(valor), lidos.join(u' '), Reais(a.Valor), esperados.join(u' ')));
    const QString status = t[0][1].toString();
    // For an advance of 50.01: EM while unused, PP after a use of 20.00, PT once a further 30.01
    // brings the balance to 0.
    const QString esperado = a.Usos.isEmpty() ? QStringLiteral("EM") : a.Saldo() > 0 ? QStringLiteral("PP") : QStringLiteral("PT");
    if (status != esperado)
      Falhou(QStringLiteral("%1: status %2 com saldo %3, esperava %4").arg(nome, status, Reais(a.Saldo()), esperado));
  }
}

Resultado Caixa::Roda() {
  r_.Semente = semente_;
  Monta();
  // Runs on each way out from here, including the early return at the first failure.
  const auto fim = qScopeGuard([this] { Desmonta(); });
  c_ = Gera(sorte_, true);
  // Neither parts nor their price groups take part here (groups are keyed by brand alone).
  c_.Pecas.clear();
  c_.Grupos.clear();
  Escreve(c_, *escrita_);
  escrita_->StartTransaction();
  // The advance condition is added by hand for companies 1 and 2, and committed before the first
  // integration needs it.
  for (int e : {1, 2})
    Executa(*escrita_,
            QStringLiteral("insert into FAT_CONDICAO_PAGAMENTO (EMPRESA, CONDICAO, DES_CONDICAO, TIPO_PAGTO) values (:E, "
                           ":K, 'ADIANTAMENTO DO CLIENTE', 'A')"),
            {{QStringLiteral("E"), e}, {QStringLiteral("K"), kAdiantamento}});
  escrita_->Commit();
  int passo = 0;
  for (int d = 0; d < o_.Dias; ++d) {
    // Days run from 2 March, so 5 days cover the 2nd to the 6th; Dias may be 30 at most, or the
    // date leaves the month.
    dia_ = 2 + d;
    apl_->SetDataProcessamento(runtime::EncodeDate(2026, 3, dia_));
    for (int i = 0; i < o_.OperacoesPorDia; ++i) {
      passo_ = QStringLiteral("financeiro dia %1 passo %2").arg(dia_).arg(++passo);
      const int falhasAntes = int(r_.Falhas.size());
      try {
        // The first operation has to leave an advance, as there is none to use; after that about
        // 40 % of the steps leave another.
        if (adiantamentos_.isEmpty() || sorte_.Chance(40))
          Adianta();
        else
          Usa();
      } catch (const std::exception &e) {
        // Closes what Integra may have left half written, so that Confere does not read it.
        if (escrita_->InTransaction()) escrita_->Rollback();
        Falhou(QStringLiteral("levantou: %1").arg(QString::fromUtf8(e.what())));
      }
      Confere();
      ++r_.Passos;
      // Stops here because later steps would build on books already known to be wrong; the failing
      // step is still counted.
      if (int(r_.Falhas.size()) != falhasAntes) return r_;
    }
  }
  return r_;
}

}  // namespace

Resultado SimulaFinanceiro(std::uint64_t Semente, const OpcoesFinanceiro &O) {
  Caixa c(Semente, O);
  return c.Roda();
}

}  // namespace simulacao
