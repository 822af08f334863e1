#include "tests/simulacao/nucleo/SimulacaoVeiculos.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/aplicacao/Aplicacao.h"
#include "core/aplicacao/CacheParametros.h"
#include "core/conexao/udmConexao.h"
#include "modules/ModulosServidor.h"
#include "modules/finance/IntegracaoFinanceira.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"
#include "tests/simulacao/nucleo/Banco.h"
#include "tests/simulacao/nucleo/Gerador.h"
#include "tests/simulacao/nucleo/GeradorVeiculos.h"
#include "tests/support/MensagensCallback.h"
#include "tests/support/TestDatabase.h"

namespace simulacao {

namespace {

// Money of the positions is read in ten-thousandths: the services' deduction may carry more
// decimals than the cost it is taken from.
constexpr std::int64_t kDecimos = 10000;

QString Valor4(std::int64_t v) {
  return QStringLiteral("%1%2.%3")
      .arg(v < 0 ? QStringLiteral("-") : QString())
      .arg(std::llabs(v) / kDecimos)
      .arg(std::llabs(v) % kDecimos, 4, 10, QLatin1Char('0'));
}

// Firebird's cast to fewer decimals rounds half away from zero.
std::int64_t Arredonda(std::int64_t Numerador, std::int64_t Divisor) {
  return Numerador >= 0 ? (Numerador + Divisor / 2) / Divisor : -((-Numerador + Divisor / 2) / Divisor);
}

struct Movimento {
  QDateTime Quando;
  QString Tipo;            // E01 purchase, S01 sale, E02 customer's return
  std::int64_t Custo = 0;  // cents, VAL_CUSTO of the vehicle line
  std::int64_t Total = 0;  // cents, VAL_TOTAL
  int Nota = 0, Operacao = 0;
};

struct Despesa {
  QDateTime Quando;
  int Tipo = 0;
  std::int64_t Valor = 0;  // cents
  bool Compoe = false;     // COMPOE_CUSTO_CONTABIL
};

// One stay of a chassis in one company's stock (a VEI_VEICULO row).
struct Veiculo {
  int Empresa = 0, Codigo = 0, Revenda = 0;  // Revenda: REVENDA_ORIGEM
  QString Chassi, Modelo;
  bool Novo = true;
  QDateTime Entrada;
  std::int64_t CustoContabil = 0;  // cents: VAL_CUSTO_CONTABIL as the vehicle screens keep it
  bool Custeio = false;            // has costing rows, so that its expenses compose the cost
  bool Vendido = false;
  bool Encerrado = false;  // sold and entered again under another code
  QVector<Movimento> Movimentos;
  QVector<Despesa> Despesas;
  // The purchase's payables to the supplier as the integration left them, largest first (then by
  // title and duplicate), with their due dates: a sale of a new vehicle re-dates the first.
  struct Pagar {
    QString Duplicata;
    qint64 Titulo = 0;
    QDate Vencimento;
  };
  QVector<Pagar> Pagaveis;
};

// How an invoice is paid: each payment condition with its value in cents, and the titles the
// integration should write for them.
struct Plano {
  QVector<std::pair<int, std::int64_t>> Condicoes;
  int Titulos = 0;
  bool Caixa = false;
  QString Texto() const {
    QStringList t;
    for (const auto &[k, v] : Condicoes) t << QStringLiteral("%1: %2").arg(k).arg(v / 100.0, 0, 'f', 2);
    return t.join(QStringLiteral(", "));
  }
};

// A vehicle sale as the data lake should report it.
struct VendaDlk {
  int Empresa = 0, Revenda = 0, Nota = 0, Contato = 0, Veiculo = 0;
  QDateTime Quando;
  std::int64_t Total = 0, Compra = 0;  // cents: the sale's and the entry invoice's totals
};

struct Atendimento {
  int Empresa = 0, Revenda = 0, Contato = 0;
  QString Chassi;
};

struct Ordem {
  int Empresa = 0, Revenda = 0, Numero = 0, Contato = 0;
  QDateTime Emissao, Encerramento;  // a null closing: the order is open
};

struct Servico {
  int Empresa = 0, Revenda = 0, Contato = 0, Item = 0, Ordem = 0, Tipo = 0, Requisicao = 1;
  QString Situacao;
  std::int64_t Valor = 0;       // cents (VAL_SERVICO)
  std::int64_t Quantidade = 0;  // ten-thousandths (QUANTIDADE)
};


class Frota {
 public:
  Frota(std::uint64_t Semente, const OpcoesVeiculos &O) : semente_(Semente), o_(O), sorte_(Semente) {}
  Resultado Roda();

 private:
  void Monta();
  void Desmonta();
  QDateTime Hora(int Dia);
  void Executa(const QString &sql, const Parametros &p);
  std::vector<std::vector<QVariant>> Linhas(const QString &sql, const Parametros &p = {});
  QString Fotografia();
  void Falhou(const QString &Detalhe) { r_.Falhas.push_back({passo_, Detalhe}); }

  // Operations.
  void Entra(bool Reentrada);
  void Despesa();
  void Oficina();
  void Vende();
  void Devolve();

  // Writes the invoice and gives back its movement (number and operation filled in).
  Movimento Nota(const Veiculo &v, const QString &Tipo, const QDateTime &Quando, std::int64_t Custo, std::int64_t Total,
                 int Cliente, int FatOperacaoOriginal, int Contato = 0);
  QVector<int> EmEstoque() const;

  // The invoice's payment, drawn: instalments of three and of seven, thirty days, a down payment
  // at the register.
  Plano Planeja(std::int64_t Total);
  // The invoice of m written in the modules' open transaction: its payment conditions and its
  // financial integration, as the billing's closing does. True when the integration took it.
  bool Integra(const Veiculo &v, const Movimento &m, const Plano &P);
  // Refused (expected, when it was the register's closed day, or not) and the books untouched.
  void Recusada(const Veiculo &v, const Movimento &m, const Plano &P, const QString &Antes, const QString &Oque);
  // After the commit: the invoice's titles add up to its total, to the cent, in P's number, each
  // on the side of its kind; a purchase's payables are kept for the sale's re-dating.
  void ConfereTitulos(Veiculo &v, const Movimento &m, const Plano &P);
  void ConfereVencimentos(Veiculo &v, const Movimento &Venda);

  // What the books should say.
  std::int64_t Servicos(const Veiculo &v, QStringList *Quais = nullptr) const;
  std::optional<Movimento> Ultimo(const Veiculo &v, const QDateTime &Ate) const;
  std::int64_t CustoPassado(const Veiculo &v, const Movimento &m, const QDateTime &Antes, bool Despesas) const;

  // Checks.
  void Confere();
  void ConfereAtual(int Empresa, bool Desconsidera);
  void ConferePassada(int Empresa, const QDate &Data, bool Despesas, bool Cat42);
  bool Roda(const QString &sql, const QString &Qual, std::unique_ptr<data::ClientDataSet> &d);
  void ConfereDataLake(const QDate &Dia);

  std::uint64_t semente_;
  OpcoesVeiculos o_;
  Sorte sorte_;
  Resultado r_;
  Cenario c_;
  CenarioVeiculos cv_;
  QString passo_;
  int dia_ = 1;
  QVector<Veiculo> veiculos_;
  QVector<Atendimento> atendimentos_;
  QVector<Ordem> ordens_;
  QVector<Servico> servicos_;
  QVector<VendaDlk> vendas_;
  std::set<QString> fichas_;                  // chassis with a follow-up card
  std::map<int, int> proximoVeiculo_;         // per company
  int proximaNota_ = 5001, proximaOperacao_ = 90001, proximoContato_ = 3001, proximaOS_ = 7001, serial_ = 0;
  int proximoLancamento_ = 1;

  std::unique_ptr<testsupport::TestDatabase> db_;
  std::unique_ptr<data::Connection> escrita_;  // the other programs of the dealership system
  std::unique_ptr<TAplicacao> apl_;
  std::unique_ptr<TdmConexao> dm_;
  std::unique_ptr<TdmFuncoesGerais> funcoes_;
  std::unique_ptr<TdmGeral> geral_;  // numbers the cash titles
  data::Connection *conexao_ = nullptr;  // where Executa writes: the modules' own, in an operation
  testsupport::MensagensCallback cb_;
};

void Frota::Monta() {
  AbreBanco(db_, escrita_, apl_, dm_);
  ModulosServidor::Cria(dm_->SQLConnection);
  geral_ = std::make_unique<TdmGeral>();
  funcoes_ = std::make_unique<TdmFuncoesGerais>();
}

void Frota::Desmonta() {
  funcoes_.reset();
  geral_.reset();
  ModulosServidor::Libera();
  FechaBanco(db_, escrita_, apl_, dm_);
}

QDateTime Frota::Hora(int Dia) {
  // Midnight and the last second of the day come up as often as any other time.
  const int k = sorte_.Entre(0, 3);
  if (k == 0) return QDateTime(QDate(2026, 3, 1).addDays(Dia - 1), QTime(0, 0, 0));
  if (k == 1) return QDateTime(QDate(2026, 3, 1).addDays(Dia - 1), QTime(23, 59, 59));
  const int hora = sorte_.Entre(7, 19);
  const QTime t(hora, sorte_.Entre(0, 59), 0);
  return QDateTime(QDate(2026, 3, 1).addDays(Dia - 1), t);
}

void Frota::Executa(const QString &sql, const Parametros &p) {
  auto st = (conexao_ ? conexao_ : escrita_.get())->Prepare(sql);
  for (const auto &[n, v] : p) st->SetParam(n, v);
  st->Execute();
}

// Read through the other user's connection: only what was committed.
std::vector<std::vector<QVariant>> Frota::Linhas(const QString &sql, const Parametros &p) {
  return simulacao::Linhas(*escrita_, sql, p);
}

QString Frota::Fotografia() {
  QStringList f;
  for (const char *sql : {"select count(*), sum(VAL_TITULO), max(DTA_VENCIMENTO) from FIN_TITULO",
                          "select count(*), sum(TOT_NOTA_FISCAL) from FAT_MOVIMENTO_CAPA",
                          "select count(*) from FAT_MOVIMENTO_VEICULO", "select count(*) from FAT_OPERACAO_CONDICAO",
                          "select count(*), sum(VAL_CUSTO_CONTABIL), list(SITUACAO, '') from VEI_VEICULO",
                          "select count(*), sum(VAL_SALDO) from FIN_SALDO_CAIXA"})
    for (const auto &l : Linhas(QString::fromLatin1(sql))) {
      QStringList c;
      for (const QVariant &v : l) c << v.toString();
      f << c.join(u'/');
    }
  return f.join(QStringLiteral(" | "));
}

QVector<int> Frota::EmEstoque() const {
  QVector<int> r;
  for (int i = 0; i < veiculos_.size(); ++i)
    if (!veiculos_[i].Vendido && !veiculos_[i].Encerrado) r << i;
  return r;
}

// An invoice of one vehicle line, finished, as the vehicle billing leaves it.
Movimento Frota::Nota(const Veiculo &v, const QString &Tipo, const QDateTime &Quando, std::int64_t Custo,
                      std::int64_t Total, int Cliente, int FatOperacaoOriginal, int Contato) {
  const int nota = proximaNota_++, operacao = proximaOperacao_++;
  const int cfop = Tipo == u"E01" ? 1102 : Tipo == u"E02" ? 1202 : 5102;
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, STATUS, MODALIDADE, DTA_ENTRADA_SAIDA, DTA_DOCUMENTO, "
                         "DTA_PROCESSAMENTO, OPERACAO, FATOPERACAO, FATOPERACAO_ORIGINAL, CLIENTE, CHASSI, "
                         "TOT_NOTA_FISCAL, CONTATO, CANCELAR, ENVIADO_DATALAKE, DEPARTAMENTO, USUARIO) values (:E, :R, "
                         ":N, 'U', :T, 0, 'F', 'N', :D, :D, :D, :O, :O, :FOO, :C, :CH, :TOT, :CT, 'C', 'N', 3, 7)"),
          {{QStringLiteral("E"), v.Empresa},
           {QStringLiteral("R"), v.Revenda},
           {QStringLiteral("N"), nota},
           {QStringLiteral("T"), Tipo},
           {QStringLiteral("D"), Quando},
           {QStringLiteral("O"), operacao},
           {QStringLiteral("FOO"), FatOperacaoOriginal ? QVariant(FatOperacaoOriginal) : QVariant()},
           {QStringLiteral("C"), Cliente},
           {QStringLiteral("CH"), v.Chassi},
           {QStringLiteral("TOT"), Total / 100.0},
           {QStringLiteral("CT"), Contato ? QVariant(Contato) : QVariant()}});
  Executa(QStringLiteral("insert into FAT_MOVIMENTO_VEICULO (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                         "TIPO_TRANSACAO, CONTADOR, VEICULO, ORDEM, VAL_CUSTO, VAL_TOTAL, CODFISCAL_OPERACAO, "
                         "CODTRIBUTACAO_VEICULO) values (:E, :R, :N, 'U', :T, 0, :V, 1, :CU, :TOT, :CF, 10)"),
          {{QStringLiteral("E"), v.Empresa},
           {QStringLiteral("R"), v.Revenda},
           {QStringLiteral("N"), nota},
           {QStringLiteral("T"), Tipo},
           {QStringLiteral("V"), v.Codigo},
           {QStringLiteral("CU"), Custo / 100.0},
           {QStringLiteral("TOT"), Total / 100.0},
           {QStringLiteral("CF"), cfop}});
  return Movimento{Quando, Tipo, Custo, Total, nota, operacao};
}

// A vehicle bought: new from the factory, or (Reentrada) a chassis sold before that comes back
// as used, to any dealership of either company, under a code of its own.
void Frota::Entra(bool Reentrada) {
  Veiculo v;
  int antigo = -1;
  if (Reentrada) {
    QVector<int> vendidos;
    for (int i = 0; i < veiculos_.size(); ++i)
      if (veiculos_[i].Vendido && !veiculos_[i].Encerrado) vendidos << i;
    if (vendidos.isEmpty()) return;
    antigo = sorte_.Um(vendidos);
    const Veiculo &anterior = veiculos_[antigo];
    v.Chassi = anterior.Chassi;
    v.Modelo = anterior.Modelo;
    v.Novo = false;
  } else {
    v.Chassi = Chassi(++serial_ * 7919 % 100000);
    v.Modelo = cv_.Modelos[sorte_.Entre(0, 4)].Modelo;
  }
  const Revenda &r = sorte_.Um(c_.Revendas);
  v.Empresa = r.Empresa;
  v.Revenda = r.Codigo;
  v.Codigo = ++proximoVeiculo_[v.Empresa];
  v.Entrada = Hora(dia_);
  v.Custeio = sorte_.Chance(80);
  // Costs that no division takes evenly; now and then the line carries no cost, only its total.
  std::int64_t custo = sorte_.Entre(1500000, 25000000);
  if (custo % 3 == 0) ++custo;
  const bool semCusto = sorte_.Chance(10);
  v.CustoContabil = custo;
  passo_ += QStringLiteral(" %1 do chassi %2 como veículo %3/%4 na revenda %5%6")
                .arg(Reentrada ? QStringLiteral("reentrada") : QStringLiteral("entrada"), v.Chassi)
                .arg(v.Empresa)
                .arg(v.Codigo)
                .arg(v.Revenda)
                .arg(semCusto ? QStringLiteral(" (linha sem custo)") : QString());
  const Plano plano = Planeja(custo);
  passo_ += QStringLiteral(" pago [%1]").arg(plano.Texto());
  const QString antes = Fotografia();
  conexao_ = &dm_->SQLConnection;
  const auto volta = qScopeGuard([this] { conexao_ = nullptr; });
  conexao_->StartTransaction();
  const Movimento m = Nota(v, QStringLiteral("E01"), v.Entrada, semCusto ? 0 : custo, custo, sorte_.Um(c_.Fornecedores).Codigo, 0);
  v.Movimentos << m;
  Executa(QStringLiteral("insert into VEI_VEICULO (EMPRESA, VEICULO, REVENDA, CHASSI, REVENDA_ORIGEM, MODELO, NOVO_USADO, "
                         "SITUACAO, VAL_CUSTO_CONTABIL, POSICAO_FISCAL, COD_SEGMENTO_NCM, FORMULA, DTA_ENTRADA, "
                         "EMPRESA_NFENTRADA, REVENDA_NFENTRADA, NUMERO_NOTA_NFENTRADA, SERIE_NOTA_NFENTRADA, "
                         "TIPO_TRANSACAO_NFENTRADA, CONTADOR_NFENTRADA) values (:E, :V, :R, :CH, :R, :M, :NU, 'EST', "
                         ":C, '87032100', 1, 1, :D, :E, :R, :N, 'U', 'E01', 0)"),
          {{QStringLiteral("E"), v.Empresa},
           {QStringLiteral("V"), v.Codigo},
           {QStringLiteral("R"), v.Revenda},
           {QStringLiteral("CH"), v.Chassi},
           {QStringLiteral("M"), v.Modelo},
           {QStringLiteral("NU"), v.Novo ? QStringLiteral("N") : QStringLiteral("U")},
           {QStringLiteral("C"), v.CustoContabil / 100.0},
           {QStringLiteral("D"), v.Entrada},
           {QStringLiteral("N"), m.Nota}});
  // One follow-up card per chassis, kept by the company that first had it: every statement joins
  // the card by the chassis alone (a second company's card would list the vehicle twice).
  const bool novaFicha = !fichas_.count(v.Chassi);
  if (novaFicha) {
    Executa(QStringLiteral("insert into OFI_FICHA_SEGUIMENTO (EMPRESA, CHASSI, MODELO, IDENTIFICACAO, COMBUSTIVEL) "
                           "values (:E, :CH, :M, :I, 'G')"),
            {{QStringLiteral("E"), v.Empresa},
             {QStringLiteral("CH"), v.Chassi},
             {QStringLiteral("M"), v.Modelo},
             {QStringLiteral("I"), QStringLiteral("Ficha d'%1").arg(v.Chassi.right(6))}});
  }
  if (v.Custeio)
    for (int linha : {1, 2})
      Executa(QStringLiteral("insert into VEI_VEICULO_CUSTEIO (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA, VAL_HISTORICO, "
                             "VAL_PRESENTE) values (:E, :V, 1, :L, :C, :C)"),
              {{QStringLiteral("E"), v.Empresa},
               {QStringLiteral("V"), v.Codigo},
               {QStringLiteral("L"), linha},
               {QStringLiteral("C"), linha == 1 ? custo / 100.0 : 0.0}});
  if (!Integra(v, m, plano)) {
    conexao_->Rollback();
    Recusada(v, m, plano, antes, QStringLiteral("compra"));
    return;
  }
  conexao_->Commit();
  if (novaFicha) fichas_.insert(v.Chassi);
  if (antigo >= 0) veiculos_[antigo].Encerrado = true;
  ConfereTitulos(v, m, plano);
  veiculos_ << v;
  ++r_.Operacoes[Reentrada ? QStringLiteral("veículo reentrado como usado") : QStringLiteral("veículo entrado")];
}

// An expense of a stocked vehicle. One that composes the accounting cost moves the cost the
// vehicle screens keep, by its kind's sign, when the vehicle has costing rows.
void Frota::Despesa() {
  const QVector<int> estoque = EmEstoque();
  if (estoque.isEmpty()) return;
  Veiculo &v = veiculos_[sorte_.Um(estoque)];
  simulacao::Despesa d;
  d.Tipo = sorte_.Entre(1, 4);
  d.Valor = std::max<std::int64_t>(1, v.CustoContabil * sorte_.Entre(1, 300) / 10000 + sorte_.Entre(0, 99));
  d.Compoe = sorte_.Chance(75);
  d.Quando = Hora(dia_);
  const QString sinal = cv_.Despesa(v.Empresa, d.Tipo)->Sinal;
  passo_ += QStringLiteral(" despesa %1 ('%2', %3) de %4 no veículo %5/%6")
                .arg(d.Tipo)
                .arg(sinal, d.Compoe ? QStringLiteral("compõe") : QStringLiteral("não compõe"))
                .arg(d.Valor / 100.0, 0, 'f', 2)
                .arg(v.Empresa)
                .arg(v.Codigo);
  escrita_->StartTransaction();
  Executa(QStringLiteral("insert into VEI_DESPESA_VEICULO (EMPRESA, VEICULO, DESPESA, CONTADOR, DTA_DESPESA_VEICULO, "
                         "VAL_DESPESA, COMPOE_CUSTO_CONTABIL) values (:E, :V, :D, :C, :Q, :VAL, :S)"),
          {{QStringLiteral("E"), v.Empresa},
           {QStringLiteral("V"), v.Codigo},
           {QStringLiteral("D"), d.Tipo},
           {QStringLiteral("C"), int(v.Despesas.size()) + 1},
           {QStringLiteral("Q"), d.Quando},
           {QStringLiteral("VAL"), d.Valor / 100.0},
           {QStringLiteral("S"), d.Compoe ? QStringLiteral("S") : QStringLiteral("N")}});
  if (d.Compoe && v.Custeio && (sinal == u"-" || sinal == u"+")) {
    v.CustoContabil += sinal == u"-" ? d.Valor : -d.Valor;
    Executa(QStringLiteral("update VEI_VEICULO set VAL_CUSTO_CONTABIL = :C where EMPRESA = :E and VEICULO = :V"),
            {{QStringLiteral("C"), v.CustoContabil / 100.0}, {QStringLiteral("E"), v.Empresa}, {QStringLiteral("V"), v.Codigo}});
  }
  escrita_->Commit();
  v.Despesas << d;
  ++r_.Operacoes[QStringLiteral("despesa de veículo")];
}

// A workshop attendance of a chassis (a stocked vehicle, a sold one, or a customer's car that was
// never in stock) with one to three service orders, each with services of every kind and
// situation and now and then parts. Some orders are dated before the vehicle came in: those of
// its earlier stay, or of the customer's visit before the trade-in.
void Frota::Oficina() {
  const int k = sorte_.Entre(1, 100);
  const Veiculo *v = nullptr;
  if (k <= 65) {
    const QVector<int> estoque = EmEstoque();
    if (!estoque.isEmpty()) v = &veiculos_[sorte_.Um(estoque)];
  } else if (k <= 85 && !veiculos_.isEmpty()) {
    v = &veiculos_[sorte_.Entre(0, int(veiculos_.size()) - 1)];
  }
  Atendimento a;
  a.Chassi = v ? v->Chassi : Chassi(++serial_ * 7919 % 100000);
  if (v && sorte_.Chance(70)) {
    a.Empresa = v->Empresa;
    a.Revenda = v->Revenda;
  } else {
    const Revenda &r = sorte_.Um(c_.Revendas);
    a.Empresa = r.Empresa;
    a.Revenda = r.Codigo;
  }
  a.Contato = proximoContato_++;
  passo_ += QStringLiteral(" oficina: atendimento %1 da revenda %2/%3 ao chassi %4").arg(a.Contato).arg(a.Empresa).arg(a.Revenda).arg(a.Chassi);
  escrita_->StartTransaction();
  Executa(QStringLiteral("insert into OFI_ATENDIMENTO (EMPRESA, REVENDA, CONTATO, CHASSI, ORIGEM, SITUACAO, "
                         "CLIENTE_FATURAMENTO) values (:E, :R, :C, :CH, 'O', 0, :CL)"),
          {{QStringLiteral("E"), a.Empresa},
           {QStringLiteral("R"), a.Revenda},
           {QStringLiteral("C"), a.Contato},
           {QStringLiteral("CH"), a.Chassi},
           {QStringLiteral("CL"), sorte_.Um(c_.Clientes).Codigo}});
  const int ordens = sorte_.Entre(1, 3);
  int item = 0;
  for (int i = 0; i < ordens; ++i) {
    Ordem o;
    o.Empresa = a.Empresa;
    o.Revenda = a.Revenda;
    o.Contato = a.Contato;
    o.Numero = proximaOS_++;
    if (v && sorte_.Chance(40)) {
      // Around the vehicle's entry: the day before, the day itself at any time, a moment after.
      const QDateTime h = Hora(1);
      o.Emissao = QDateTime(v->Entrada.date().addDays(-sorte_.Entre(0, 1)), h.time());
    } else {
      o.Emissao = Hora(dia_);
    }
    const int c = sorte_.Entre(1, 100);
    if (c <= 20) {
      // still open
    } else if (c <= 45) {
      o.Encerramento = o.Emissao;
    } else {
      const QDateTime h = Hora(1);
      o.Encerramento = QDateTime(o.Emissao.date().addDays(sorte_.Entre(0, 3)), h.time());
      if (o.Encerramento < o.Emissao) o.Encerramento = o.Emissao;
    }
    Executa(QStringLiteral("insert into OFI_ORDEM_SERVICO (EMPRESA, REVENDA, NRO_OS, CONTATO, DTA_EMISSAO, "
                           "DTA_ENCERRAMENTO, SITUACAO_OS) values (:E, :R, :N, :C, :EM, :EN, :S)"),
            {{QStringLiteral("E"), o.Empresa},
             {QStringLiteral("R"), o.Revenda},
             {QStringLiteral("N"), o.Numero},
             {QStringLiteral("C"), o.Contato},
             {QStringLiteral("EM"), o.Emissao},
             {QStringLiteral("EN"), o.Encerramento.isValid() ? QVariant(o.Encerramento) : QVariant()},
             {QStringLiteral("S"), o.Encerramento.isValid() ? 9 : 0}});
    ordens_ << o;
    const int n = sorte_.Entre(1, 4);
    for (int j = 0; j < n; ++j) {
      Servico s;
      s.Empresa = o.Empresa;
      s.Revenda = o.Revenda;
      s.Contato = o.Contato;
      s.Ordem = o.Numero;
      s.Item = ++item;
      s.Tipo = sorte_.Entre(1, 4);
      s.Situacao = sorte_.Chance(85) ? QStringLiteral("N") : QStringLiteral("C");
      s.Requisicao = sorte_.Chance(80) ? 1 : 2;
      s.Valor = sorte_.Entre(1999, 99999);
      // Hours as the workshop books them: whole, halves, thirds, minutes.
      const std::int64_t horas[] = {10000, 15000, 12500, 3333, 1255, 8750, 20000, 5, 6667, 2505};
      s.Quantidade = horas[sorte_.Entre(0, 9)];
      Executa(QStringLiteral("insert into OFI_SERVICO_OS (EMPRESA, REVENDA, CONTATO, ITEM, NRO_OS, SERVICO, TIPO_SERVICO, "
                             "VAL_SERVICO, QUANTIDADE, SITUACAO, TIPO_REQUISICAO) values (:E, :R, :C, :I, :N, :SV, :T, "
                             ":V, :Q, :S, :RQ)"),
              {{QStringLiteral("E"), s.Empresa},
               {QStringLiteral("R"), s.Revenda},
               {QStringLiteral("C"), s.Contato},
               {QStringLiteral("I"), s.Item},
               {QStringLiteral("N"), s.Ordem},
               {QStringLiteral("SV"), 100 + s.Item},
               {QStringLiteral("T"), s.Tipo},
               {QStringLiteral("V"), s.Valor / 100.0},
               {QStringLiteral("Q"), s.Quantidade / double(kDecimos)},
               {QStringLiteral("S"), s.Situacao},
               {QStringLiteral("RQ"), s.Requisicao}});
      servicos_ << s;
    }
    // Parts on the order weigh nothing in the vehicle's cost.
    for (int j = sorte_.Entre(0, 2); j > 0; --j)
      Executa(QStringLiteral("insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, ITEM_ESTOQUE, QUANTIDADE, "
                             "VAL_UNITARIO, SITUACAO) values (:E, :R, :N, :L, :I, :Q, :V, 'N')"),
              {{QStringLiteral("E"), o.Empresa},
               {QStringLiteral("R"), o.Revenda},
               {QStringLiteral("N"), o.Numero},
               {QStringLiteral("L"), proximoLancamento_++},
               {QStringLiteral("I"), 100 + sorte_.Entre(0, 9)},
               {QStringLiteral("Q"), sorte_.Entre(1, 12)},
               {QStringLiteral("V"), sorte_.Entre(101, 99999) / 100.0}});
  }
  escrita_->Commit();
  atendimentos_ << a;
  ++r_.Operacoes[QStringLiteral("atendimento de oficina")];
  r_.Operacoes[QStringLiteral("ordens de serviço")] += ordens;
}

void Frota::Vende() {
  const QVector<int> estoque = EmEstoque();
  if (estoque.isEmpty()) return;
  Veiculo &v = veiculos_[sorte_.Um(estoque)];
  // Never before the vehicle's last movement: at worst the same second.
  QDateTime quando = Hora(dia_);
  if (quando < v.Movimentos.last().Quando) quando = v.Movimentos.last().Quando;
  const std::int64_t total = v.CustoContabil + v.CustoContabil * sorte_.Entre(3, 25) / 100 + sorte_.Entre(0, 99);
  passo_ += QStringLiteral(" venda do veículo %1/%2").arg(v.Empresa).arg(v.Codigo);
  const int cliente = sorte_.Um(c_.Clientes).Codigo, contato = proximoContato_++;
  const Plano plano = Planeja(total);
  passo_ += QStringLiteral(" pago [%1]").arg(plano.Texto());
  const QString antes = Fotografia();
  conexao_ = &dm_->SQLConnection;
  const auto volta = qScopeGuard([this] { conexao_ = nullptr; });
  conexao_->StartTransaction();
  // The vehicle salesman's contact, from which the data lake tells a vehicle sale.
  Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, CLIENTE, DTA_CONTATO, ORIGEM) values (:E, "
                         ":R, :C, :CL, :D, 'V')"),
          {{QStringLiteral("E"), v.Empresa},
           {QStringLiteral("R"), v.Revenda},
           {QStringLiteral("C"), contato},
           {QStringLiteral("CL"), cliente},
           {QStringLiteral("D"), quando}});
  const Movimento m = Nota(v, QStringLiteral("S01"), quando, v.CustoContabil, total, cliente, 0, contato);
  Executa(QStringLiteral("update VEI_VEICULO set SITUACAO = 'VEN', DTA_VENDA = :D where EMPRESA = :E and VEICULO = :V"),
          {{QStringLiteral("D"), quando}, {QStringLiteral("E"), v.Empresa}, {QStringLiteral("V"), v.Codigo}});
  if (!Integra(v, m, plano)) {
    conexao_->Rollback();
    Recusada(v, m, plano, antes, QStringLiteral("venda"));
    return;
  }
  conexao_->Commit();
  ConfereTitulos(v, m, plano);
  ConfereVencimentos(v, m);
  v.Movimentos << m;
  v.Vendido = true;
  vendas_ << VendaDlk{v.Empresa, v.Revenda, m.Nota, contato, v.Codigo, quando, total, v.Movimentos.first().Total};
  ++r_.Operacoes[QStringLiteral("venda de veículo")];
}

Plano Frota::Planeja(std::int64_t Total) {
  Plano p;
  const int k = sorte_.Entre(1, 100);
  const int prazo = k <= 35 ? 45 : k <= 70 ? 43 : 42;
  const int titulos = prazo == 45 ? 7 : prazo == 43 ? 3 : 1;
  if (sorte_.Chance(30)) {
    // A down payment at the register, the rest in instalments.
    std::int64_t entrada = std::max<std::int64_t>(1, Total * sorte_.Entre(5, 60) / 100 + sorte_.Entre(0, 99));
    if (entrada >= Total) entrada = Total - 1;
    p.Condicoes << std::pair{kCondicaoCaixa, entrada} << std::pair{prazo, Total - entrada};
    p.Titulos = titulos + 1;
    p.Caixa = true;
  } else {
    p.Condicoes << std::pair{prazo, Total};
    p.Titulos = titulos;
  }
  return p;
}

bool Frota::Integra(const Veiculo &v, const Movimento &m, const Plano &P) {
  int contador = 0;
  for (const auto &[k, valor] : P.Condicoes)
    Executa(QStringLiteral("insert into FAT_OPERACAO_CONDICAO (EMPRESA, REVENDA, OPERACAO, CONTADOR, CONDICAO, "
                           "VAL_OPERACAO_CONDICAO, CAIXA) values (:E, :R, :O, :C, :K, :V, :CX)"),
            {{QStringLiteral("E"), v.Empresa},
             {QStringLiteral("R"), v.Revenda},
             {QStringLiteral("O"), m.Operacao},
             {QStringLiteral("C"), ++contador},
             {QStringLiteral("K"), k},
             {QStringLiteral("V"), valor / 100.0},
             {QStringLiteral("CX"), k == kCondicaoCaixa ? QVariant(1) : QVariant()}});
  apl_->SetEmpresa(v.Empresa);
  apl_->SetRevenda(v.Revenda);
  cb_.textos.clear();
  try {
    return ModulosServidor::IntegracaoFinanceira().IntegraFinanceiro(
        *conexao_, v.Empresa, v.Revenda, m.Operacao, QStringLiteral("INTERBASE"), QStringLiteral("S"), QStringLiteral("N"),
        runtime::DateTimeToStr(runtime::EncodeDate(2026, 3, dia_)), &cb_, -1, QString(), QString(), -1);
  } catch (const std::exception &e) {
    Falhou(QStringLiteral("a integração da nota %1 levantou: %2").arg(m.Nota).arg(QString::fromUtf8(e.what())));
  }
  return false;
}

void Frota::Recusada(const Veiculo &v, const Movimento &m, const Plano &P, const QString &Antes, const QString &Oque) {
  const int dia = m.Quando.date().day();
  const bool fechado = P.Caixa && (cv_.DiaSemCaixa.at({v.Empresa, v.Revenda}) == dia ||
                                   cv_.DiaCaixaEncerrado.at({v.Empresa, v.Revenda}) == dia);
  if (!fechado)
    Falhou(QStringLiteral("integração da nota %1 (%2) recusou: %3").arg(m.Nota).arg(Oque, cb_.textos.join(QStringLiteral(" / "))));
  const QString depois = Fotografia();
  if (depois != Antes)
    Falhou(QStringLiteral("%1 recusada (nota %2) mudou os livros: antes %3, depois %4").arg(Oque).arg(m.Nota).arg(Antes, depois));
  ++r_.Operacoes[QStringLiteral("%1 recusada: caixa fechado no dia").arg(Oque)];
}

void Frota::ConfereTitulos(Veiculo &v, const Movimento &m, const Plano &P) {
  const QString lado = m.Tipo == u"E01" ? QStringLiteral("P") : QStringLiteral("R");
  const auto t = Linhas(QStringLiteral("select TITULO, DUPLICATA, TIPO, PAGAR_RECEBER, VAL_TITULO, STATUS, "
                                       "cast(cast(DTA_VENCIMENTO as date) as varchar(10)) from FIN_TITULO where EMPRESA = :E and REVENDA = :R and OPERACAO = :O order by "
                                       "VAL_TITULO desc, TITULO, DUPLICATA"),
                        {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Revenda}, {QStringLiteral("O"), m.Operacao}});
  std::int64_t soma = 0;
  bool errado = int(t.size()) != P.Titulos;
  QStringList lidos;
  for (const auto &l : t) {
    const std::int64_t valor = std::llround(l[4].toDouble() * 100.0);
    soma += valor;
    errado = errado || l[3].toString() != lado || valor <= 0;
    lidos << QStringLiteral("%1-%2 %3 %4 %5").arg(l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString());
  }
  if (errado || soma != m.Total)
    Falhou(QStringLiteral("nota %1 de %2 paga [%3]: títulos [%4] somam %5, esperava %6 títulos %7 somando a nota")
               .arg(m.Nota)
               .arg(m.Total / 100.0, 0, 'f', 2)
               .arg(P.Texto(), lidos.join(QStringLiteral("; ")))
               .arg(soma / 100.0, 0, 'f', 2)
               .arg(P.Titulos)
               .arg(lado));
  if (m.Tipo == u"E01")
    for (const auto &l : t)
      if (l[2].toString() == u"CP" && l[5].toString() == u"EM")
        v.Pagaveis << Veiculo::Pagar{l[1].toString(), l[0].toLongLong(), QDate::fromString(l[6].toString(), Qt::ISODate)};
  ++r_.Operacoes[m.Tipo == u"E01" ? QStringLiteral("compra integrada") : QStringLiteral("venda integrada")];
  r_.Operacoes[QStringLiteral("títulos de notas de veículo")] += int(t.size());
}

// The sale of a new vehicle re-dates the largest open payable of its purchase to the sale's day
// plus the dealership's days; the others keep theirs.
void Frota::ConfereVencimentos(Veiculo &v, const Movimento &Venda) {
  const int dias = cv_.DiasVencimentoVeiculo.at({v.Empresa, v.Revenda});
  if (!v.Novo || !dias || v.Pagaveis.isEmpty()) return;
  v.Pagaveis.first().Vencimento = Venda.Quando.date().addDays(dias);
  const Movimento &compra = v.Movimentos.first();
  QStringList esperados, lidos;
  for (const Veiculo::Pagar &p : v.Pagaveis) esperados << QStringLiteral("%1-%2 %3").arg(p.Titulo).arg(p.Duplicata, p.Vencimento.toString(Qt::ISODate));
  for (const auto &l : Linhas(QStringLiteral("select TITULO, DUPLICATA, cast(cast(DTA_VENCIMENTO as date) as varchar(10)) "
                                             "from FIN_TITULO where EMPRESA = :E and "
                                             "REVENDA = :R and OPERACAO = :O and TIPO = 'CP' order by VAL_TITULO desc, "
                                             "TITULO, DUPLICATA"),
                              {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("R"), v.Revenda}, {QStringLiteral("O"), compra.Operacao}}))
    lidos << QStringLiteral("%1-%2 %3").arg(l[0].toLongLong()).arg(l[1].toString(), l[2].toString());
  if (lidos != esperados)
    Falhou(QStringLiteral("venda %1 do veículo novo %2/%3 (%4 dias): a pagar da compra %5 vencem [%6], esperava [%7]")
               .arg(Venda.Nota)
               .arg(v.Empresa)
               .arg(v.Codigo)
               .arg(dias)
               .arg(compra.Nota)
               .arg(lidos.join(QStringLiteral("; ")), esperados.join(QStringLiteral("; "))));
  ++r_.Operacoes[QStringLiteral("a pagar de veículo novo com vencimento pela venda")];
}

// The customer gives the vehicle back: the return line carries what the sale took out.
void Frota::Devolve() {
  QVector<int> vendidos;
  for (int i = 0; i < veiculos_.size(); ++i)
    if (veiculos_[i].Vendido && !veiculos_[i].Encerrado && veiculos_[i].Movimentos.last().Tipo == u"S01") vendidos << i;
  if (vendidos.isEmpty()) return;
  Veiculo &v = veiculos_[sorte_.Um(vendidos)];
  const Movimento venda = v.Movimentos.last();
  QDateTime quando = Hora(dia_);
  if (quando < venda.Quando) quando = venda.Quando;
  passo_ += QStringLiteral(" devolução do veículo %1/%2 (venda %3)").arg(v.Empresa).arg(v.Codigo).arg(venda.Nota);
  escrita_->StartTransaction();
  const Movimento m = Nota(v, QStringLiteral("E02"), quando, venda.Custo, venda.Total, sorte_.Um(c_.Clientes).Codigo, venda.Operacao);
  Executa(QStringLiteral("update VEI_VEICULO set SITUACAO = 'EST', DTA_VENDA = null where EMPRESA = :E and VEICULO = :V"),
          {{QStringLiteral("E"), v.Empresa}, {QStringLiteral("V"), v.Codigo}});
  escrita_->Commit();
  v.Movimentos << m;
  v.Vendido = false;
  ++r_.Operacoes[QStringLiteral("devolução de veículo")];
}

// The internal services to take from a vehicle's cost, in ten-thousandths: done ('N') services
// of requisition 1 whose kind is internal at the attendance's dealership, on attendances of the
// vehicle's company, origin dealership and chassis, on orders dated (by emission or by closing,
// as the dealership's vehicle parameters choose; emission when unset) on or after the chassis'
// latest entry in any company. Each service counts once, whatever the number of orders of its
// attendance.
std::int64_t Frota::Servicos(const Veiculo &v, QStringList *Quais) const {
  QDateTime ultimaEntrada;
  for (const Veiculo &o : veiculos_)
    if (o.Chassi == v.Chassi && (!ultimaEntrada.isValid() || o.Entrada > ultimaEntrada)) ultimaEntrada = o.Entrada;
  const auto escolha = cv_.DataInventario.find({v.Empresa, v.Revenda});
  const bool porEncerramento = escolha != cv_.DataInventario.end() && escolha->second == u"N";
  std::int64_t total = 0;
  for (const Servico &s : servicos_) {
    if (s.Empresa != v.Empresa || s.Revenda != v.Revenda || s.Situacao != u"N" || s.Requisicao != 1) continue;
    const TipoServico *t = cv_.Tipo(s.Empresa, s.Revenda, s.Tipo);
    if (!t || t->TipoOS != u"I") continue;
    const Atendimento *a = nullptr;
    for (const Atendimento &x : atendimentos_)
      if (x.Empresa == s.Empresa && x.Revenda == s.Revenda && x.Contato == s.Contato) a = &x;
    if (!a || a->Chassi != v.Chassi) continue;
    const Ordem *o = nullptr;
    for (const Ordem &x : ordens_)
      if (x.Empresa == s.Empresa && x.Revenda == s.Revenda && x.Numero == s.Ordem) o = &x;
    if (!o) continue;
    const QDateTime data = porEncerramento ? o->Encerramento : o->Emissao;
    if (!data.isValid() || data < ultimaEntrada) continue;
    // Value and hours each to two decimals before they multiply: 1.255 h count as 1.26 h, and
    // the product keeps its four decimals.
    const std::int64_t valor = s.Valor * Arredonda(s.Quantidade, 100);
    total += valor;
    if (Quais)
      *Quais << QStringLiteral("OS %1 item %2 %3 x %4 = %5")
                    .arg(s.Ordem)
                    .arg(s.Item)
                    .arg(s.Valor / 100.0, 0, 'f', 2)
                    .arg(s.Quantidade / double(kDecimos), 0, 'f', 4)
                    .arg(Valor4(valor));
  }
  return total;
}

// The vehicle's last movement (by operation) before a moment.
std::optional<Movimento> Frota::Ultimo(const Veiculo &v, const QDateTime &Antes) const {
  std::optional<Movimento> r;
  for (const Movimento &m : v.Movimentos)
    if (m.Quando < Antes && (!r || m.Operacao > r->Operacao)) r = m;
  return r;
}

// The cost of a vehicle on an inventory date by the position's rule, in ten-thousandths: the
// vehicle's present cost when its last movement carries it; otherwise the movement's cost (its
// total when it carries none) plus, when asked for and the vehicle has costing rows, the expenses
// composing the cost up to the date's last second (Antes: the next day's midnight); less its
// internal services.
//
// The rule takes the movement's cost as it stands. A customer's return carries the cost the sale
// took out, its expenses up to the sale included: once a later expense moves the kept cost away
// from it, the rule adds those expenses to it again. That is the rule as written for the stock
// position (which never asks what kind the movement is), and the cost a return line carries is
// the vehicle billing's, outside this system; the month follows the rule and counts the cases.
std::int64_t Frota::CustoPassado(const Veiculo &v, const Movimento &m, const QDateTime &Antes, bool Despesas) const {
  std::int64_t base = 0;
  if (v.CustoContabil == m.Custo) {
    base = v.CustoContabil;
  } else if (Despesas) {
    base = m.Custo == 0 ? m.Total : m.Custo;
    if (v.Custeio)
      for (const simulacao::Despesa &d : v.Despesas) {
        if (!d.Compoe || d.Quando >= Antes) continue;
        const QString sinal = cv_.Despesa(v.Empresa, d.Tipo)->Sinal;
        base += sinal == u"-" ? d.Valor : sinal == u"+" ? -d.Valor : 0;
      }
  } else {
    base = m.Custo == 0 ? m.Total : m.Custo;
  }
  return base * (kDecimos / 100) - Servicos(v);
}

bool Frota::Roda(const QString &sql, const QString &Qual, std::unique_ptr<data::ClientDataSet> &d) {
  try {
    if (dm_->RetornaDataset(d, sql) && d) return true;
    Falhou(QStringLiteral("%1 falhou no banco: %2").arg(Qual, dm_->GetMensagemErro()));
  } catch (const std::exception &e) {
    Falhou(QStringLiteral("%1 levantou: %2").arg(Qual, QString::fromUtf8(e.what())));
  }
  return false;
}

// The present position of a company's dealerships: every vehicle row once, at its kept cost less
// its internal services (or at its kept cost, with the deduction off).
void Frota::ConfereAtual(int Empresa, bool Desconsidera) {
  QStringList revendas;
  for (const Revenda &r : c_.Revendas)
    if (r.Empresa == Empresa) revendas << QString::number(r.Codigo);
  const QString sql = funcoes_->MontaSQL(Empresa, revendas.join(u','), 0, 2, false, false, false,
                                         runtime::EncodeDate(2026, 3, dia_), QString(), QString(), QString(), QString(),
                                         false, false, false, QString(), QString(), QString(), false, QString(), false,
                                         Desconsidera, QString(), QString());
  const QString qual = QStringLiteral("posição atual da empresa %1 (serviços internos %2)")
                           .arg(Empresa)
                           .arg(Desconsidera ? QStringLiteral("descontados") : QStringLiteral("não descontados"));
  std::unique_ptr<data::ClientDataSet> d;
  if (!Roda(sql, qual, d)) return;
  std::map<int, std::vector<std::int64_t>> lidos;
  for (d->First(); !d->Eof(); d->Next())
    lidos[d->FieldValues(QStringLiteral("VEICULO")).toInt()].push_back(
        std::llround(d->FieldValues(QStringLiteral("VAL_CUSTO_CONTABIL")).toDouble() * kDecimos));
  for (const Veiculo &v : veiculos_) {
    if (v.Empresa != Empresa) continue;
    const auto it = lidos.find(v.Codigo);
    const QString nome = QStringLiteral("veículo %1/%2 chassi %3").arg(v.Empresa).arg(v.Codigo).arg(v.Chassi);
    if (it == lidos.end()) {
      Falhou(QStringLiteral("%1: %2 ausente").arg(qual, nome));
      continue;
    }
    QStringList quais;
    const std::int64_t esperado = v.CustoContabil * (kDecimos / 100) - (Desconsidera ? Servicos(v, &quais) : 0);
    if (it->second.size() != 1)
      Falhou(QStringLiteral("%1: %2 listado %3 vezes").arg(qual, nome).arg(it->second.size()));
    for (std::int64_t c : it->second)
      if (c != esperado)
        Falhou(QStringLiteral("%1: %2 custo %3, o custo contábil %4 menos os serviços internos [%5] dá %6")
                   .arg(qual, nome, Valor4(c), Valor4(v.CustoContabil * (kDecimos / 100)), quais.join(QStringLiteral("; ")),
                        Valor4(esperado)));
    lidos.erase(it);
  }
  for (const auto &[codigo, custos] : lidos)
    Falhou(QStringLiteral("%1: veículo %2 listado sem ter entrado na empresa").arg(qual).arg(codigo));
}

// The position on an inventory date, from each vehicle's last movement up to the date's last
// second (with Cat42, before the date begins); the cost's own dates always to its last second.
void Frota::ConferePassada(int Empresa, const QDate &Data, bool Despesas, bool Cat42) {
  QStringList revendas;
  for (const Revenda &r : c_.Revendas)
    if (r.Empresa == Empresa) revendas << QString::number(r.Codigo);
  const QString sql = funcoes_->MontaSQL(Empresa, revendas.join(u','), 0, 2, false, false, true,
                                         runtime::EncodeDate(Data.year(), Data.month(), Data.day()), QString(), QString(),
                                         QString(), QString(), false, false, Despesas, QString(), QString(), QString(),
                                         false, QString(), Cat42, true, QString(), QString());
  const QString qual = QStringLiteral("posição em %1 da empresa %2 (%3 despesas%4)")
                           .arg(Data.toString(QStringLiteral("dd/MM/yyyy")))
                           .arg(Empresa)
                           .arg(Despesas ? QStringLiteral("com") : QStringLiteral("sem"),
                                Cat42 ? QStringLiteral(", antes do dia") : QString());
  std::unique_ptr<data::ClientDataSet> d;
  if (!Roda(sql, qual, d)) return;
  std::map<int, std::vector<std::pair<std::int64_t, QString>>> lidos;
  for (d->First(); !d->Eof(); d->Next())
    lidos[d->FieldValues(QStringLiteral("VEICULO")).toInt()].push_back(
        {std::llround(d->FieldValues(QStringLiteral("VAL_CUSTO_CONTABIL")).toDouble() * kDecimos),
         d->FieldValues(QStringLiteral("TIPO")).toString()});
  const QDateTime fimDoDia(Data.addDays(1), QTime(0, 0, 0));
  const QDateTime ate = Cat42 ? QDateTime(Data, QTime(0, 0, 0)) : fimDoDia;
  for (const Veiculo &v : veiculos_) {
    if (v.Empresa != Empresa) continue;
    const std::optional<Movimento> m = Ultimo(v, ate);
    const auto it = lidos.find(v.Codigo);
    const QString nome = QStringLiteral("veículo %1/%2 chassi %3").arg(v.Empresa).arg(v.Codigo).arg(v.Chassi);
    if (!m) {
      if (it != lidos.end()) Falhou(QStringLiteral("%1: %2 listado sem movimento até a data").arg(qual, nome));
      continue;
    }
    if (it == lidos.end()) {
      Falhou(QStringLiteral("%1: %2 ausente (último movimento %3 nota %4 em %5)")
                 .arg(qual, nome, m->Tipo)
                 .arg(m->Nota)
                 .arg(m->Quando.toString(Qt::ISODate)));
      continue;
    }
    if (it->second.size() != 1)
      Falhou(QStringLiteral("%1: %2 listado %3 vezes").arg(qual, nome).arg(it->second.size()));
    const std::int64_t esperado = CustoPassado(v, *m, fimDoDia, Despesas);
    for (const auto &[c, tipo] : it->second)
      if (c != esperado)
        Falhou(QStringLiteral("%1: %2 (último movimento %3 nota %4, custo %5, custo contábil %6) custo %7, a regra dá %8")
                   .arg(qual, nome, m->Tipo)
                   .arg(m->Nota)
                   .arg(m->Custo / 100.0, 0, 'f', 2)
                   .arg(v.CustoContabil / 100.0, 0, 'f', 2)
                   .arg(Valor4(c), Valor4(esperado)));
    // See CustoPassado: a returned vehicle whose kept cost a later expense moved.
    if (Despesas && m->Tipo == u"E02" && m->Operacao == v.Movimentos.last().Operacao &&
        esperado != v.CustoContabil * (kDecimos / 100) - Servicos(v))
      ++r_.Operacoes[QStringLiteral("devolvido: custo da linha mais as despesas até a data, pela regra da posição")];
    lidos.erase(it);
  }
  for (const auto &[codigo, custos] : lidos)
    Falhou(QStringLiteral("%1: veículo %2 listado sem ter entrado na empresa").arg(qual).arg(codigo));
}

// The sold items of a day at each dealership, as the daily send builds them for the whole day at
// once, are the records of each of the day's vehicle sales built one invoice at a time, in invoice
// order; each record carries the sale's time (00:00:00 and 23:59:59 included in their day), its
// number and its total, and the sale's auto list the entry and sale invoices' totals.
void Frota::ConfereDataLake(const QDate &Dia) {
  TdmFuncoesGeraisServer &s = funcoes_->Servidor();
  for (const Revenda &r : c_.Revendas) {
    QStringList umaAUma;
    for (const VendaDlk &v : vendas_) {
      if (v.Empresa != r.Empresa || v.Revenda != r.Codigo || v.Quando.date() != Dia) continue;
      const QString nome = QStringLiteral("data lake da venda %1 revenda %2/%3").arg(v.Nota).arg(v.Empresa).arg(v.Revenda);
      QString lista, registro, marcador = QStringLiteral("-");
      try {
        s.MontaSoldItemsDataLake(v.Empresa, v.Revenda, v.Nota, QStringLiteral("U"), QStringLiteral("S01"), v.Contato, 0,
                                 marcador, registro);
        s.MontaSoldItemsDataLake(v.Empresa, v.Revenda, v.Nota, QStringLiteral("U"), QStringLiteral("S01"), v.Contato, 0,
                                 lista, registro);
      } catch (const std::exception &e) {
        Falhou(QStringLiteral("%1 levantou: %2").arg(nome, QString::fromUtf8(e.what())));
        return;
      }
      const auto j = nlohmann::json::parse(registro.toStdString(), nullptr, false);
      if (j.is_discarded() || !j.is_array() || j.size() != 1) {
        Falhou(QStringLiteral("%1: esperava um registro, veio %2").arg(nome, registro));
        continue;
      }
      const auto &e = j[0];
      const QString quando = v.Quando.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
      const auto texto = [&e](const char *k) {
        return e.contains(k) ? QString::fromStdString(e[k].is_string() ? e[k].get<std::string>() : e[k].dump()) : QString();
      };
      const auto centavos = [&e](const char *k) {
        return e.contains(k) && e[k].is_number() ? std::llround(e[k].get<double>() * 100.0) : std::int64_t(-1);
      };
      if (texto("datetime") != quando || texto("documentNumber") != QString::number(v.Nota) ||
          centavos("orderTotalValue") != v.Total || centavos("unitPrice") != v.Total || centavos("quantity") != 100 ||
          texto("productCode") != QString::number(v.Veiculo))
        Falhou(QStringLiteral("%1: registro %2, a venda foi o veículo %3 por %4 em %5")
                   .arg(nome, registro)
                   .arg(v.Veiculo)
                   .arg(v.Total / 100.0, 0, 'f', 2)
                   .arg(quando));
      const auto valor = [&lista](const char *k) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\"%1\"\\s*:\\s*([-0-9.]+)").arg(QLatin1String(k))).match(lista);
        return m.hasMatch() ? std::llround(m.captured(1).toDouble() * 100.0) : std::int64_t(-1);
      };
      if (valor("ValorVenda") != v.Total || valor("ValorCompra") != v.Compra)
        Falhou(QStringLiteral("%1: lista %2, a compra foi %3 e a venda %4")
                   .arg(nome, lista)
                   .arg(v.Compra / 100.0, 0, 'f', 2)
                   .arg(v.Total / 100.0, 0, 'f', 2));
      umaAUma << registro.mid(1, registro.size() - 2);
    }
    QString doDia;
    try {
      s.MontaSoldItemsFullDataLake(r.Empresa, r.Codigo, runtime::EncodeDate(Dia.year(), Dia.month(), Dia.day()),
                                   runtime::EncodeDate(Dia.year(), Dia.month(), Dia.day()), doDia);
    } catch (const std::exception &e) {
      Falhou(QStringLiteral("data lake do dia %1 levantou: %2").arg(Dia.toString(Qt::ISODate), QString::fromUtf8(e.what())));
      return;
    }
    const QString esperado = umaAUma.isEmpty() ? QString() : u'[' + umaAUma.join(u',') + u']';
    if (doDia != esperado)
      Falhou(QStringLiteral("data lake do dia %1 revenda %2/%3: o dia inteiro dá %4, nota a nota %5")
                 .arg(Dia.toString(Qt::ISODate))
                 .arg(r.Empresa)
                 .arg(r.Codigo)
                 .arg(doDia, esperado));
  }
}

void Frota::Confere() {
  for (int e : {1, 2}) {
    ConfereAtual(e, true);
    ConfereAtual(e, false);
    // Today takes every movement so far, to its last second; an earlier day only those up to
    // its end, or (now and then, with bCat42) those before it begins.
    ConferePassada(e, QDate(2026, 3, dia_), true, false);
    ConferePassada(e, QDate(2026, 3, sorte_.Entre(1, dia_)), sorte_.Chance(50), sorte_.Chance(25));
  }
}

Resultado Frota::Roda() {
  r_.Semente = semente_;
  Monta();
  const auto fim = qScopeGuard([this] { Desmonta(); });
  c_ = Gera(sorte_, true);
  cv_ = GeraVeiculos(sorte_, c_);
  // Neither parts nor their price groups take part here (groups are keyed by brand alone).
  c_.Pecas.clear();
  c_.Grupos.clear();
  Escreve(c_, *escrita_);
  EscreveVeiculos(c_, cv_, *escrita_);
  int passo = 0;
  for (int d = 0; d < o_.Dias; ++d) {
    dia_ = 2 + d;
    apl_->SetDataProcessamento(runtime::EncodeDate(2026, 3, dia_));
    for (int i = 0; i < o_.OperacoesPorDia; ++i) {
      passo_ = QStringLiteral("veículos dia %1 passo %2").arg(dia_).arg(++passo);
      const int k = sorte_.Entre(1, 100);
      const int falhasAntes = int(r_.Falhas.size());
      try {
        if (k <= 25)
          Entra(false);
        else if (k <= 35)
          Entra(true);
        else if (k <= 50)
          Despesa();
        else if (k <= 75)
          Oficina();
        else if (k <= 90)
          Vende();
        else
          Devolve();
      } catch (const std::exception &e) {
        if (escrita_->InTransaction()) escrita_->Rollback();
        Falhou(QStringLiteral("a escrita dos dados levantou: %1").arg(QString::fromUtf8(e.what())));
      }
      Confere();
      ++r_.Passos;
      // One broken step spoils the books of every later one: stop at the first.
      if (int(r_.Falhas.size()) != falhasAntes) return r_;
    }
    // The day's records: a sale may carry an earlier day's date (never before its vehicle's
    // last movement), so every day so far is built again.
    passo_ = QStringLiteral("veículos fim do dia %1").arg(dia_);
    for (int k = 2; k <= dia_; ++k) ConfereDataLake(QDate(2026, 3, k));
    if (!r_.Falhas.isEmpty()) return r_;
  }
  return r_;
}

}  // namespace

Resultado SimulaVeiculos(std::uint64_t Semente, const OpcoesVeiculos &O) {
  Frota f(Semente, O);
  return f.Roda();
}

}  // namespace simulacao
