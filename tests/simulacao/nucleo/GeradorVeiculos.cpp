/*
 * Builds the vehicle side of a simulated month and writes it in one transaction. GeraVeiculos
 * takes the dealerships of an already drawn Cenario and adds models, service kinds, expenses and
 * per-dealership settings, kept in maps keyed by company and dealership. EscreveVeiculos turns
 * these into rows, together with fixed families, formula lines and a cash payment condition. In
 * the settings a 0 or an empty text means that the case does not occur, and the writer then leaves
 * the matching row or change out.
 */
#include "tests/simulacao/nucleo/GeradorVeiculos.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

#include "platform/data/Connection.h"
#include "tests/simulacao/nucleo/Banco.h"

namespace simulacao {

namespace {

using Colunas = std::vector<std::pair<QString, QVariant>>;

// The position in this list gives a model its code and family, so inserting an entry in the middle
// renumbers those after it.
const QVector<QString> kModelos = {QStringLiteral("Sedã 1.0 Flex"), QStringLiteral("Hatch d'Água 1.6"),
                                   QStringLiteral("Picape Cabine Dupla 4x4"), QStringLiteral("SUV Compacto Automático"),
                                   QStringLiteral("Furgão de Carga")};

}  // namespace

// Seven fixed characters and ten digits make the 17 of a chassis number: serial 42 gives
// 9BW0ZZZ0000000042. Ten digits hold any non-negative int, so different serials give different
// numbers.
QString Chassi(int Serial) {
  // World maker code, descriptor, year and plant, then the serial with its leading zeros.
  return QStringLiteral("9BW0ZZZ%1").arg(Serial, 10, 10, QLatin1Char('0'));
}

// All three parts of the key are needed, since codes 1 to 4 repeat at each dealership with
// different kinds. Returns nullptr when none matches; the pointer is valid only while TiposServico
// is unchanged.
const TipoServico *CenarioVeiculos::Tipo(int Empresa, int Revenda, int Codigo) const {
  for (const TipoServico &t : TiposServico)
    if (t.Empresa == Empresa && t.Revenda == Revenda && t.Codigo == Codigo) return &t;
  return nullptr;
}

// Expenses belong to the company, so no dealership is asked for. An unknown code gives nullptr.
const TipoDespesa *CenarioVeiculos::Despesa(int Empresa, int Codigo) const {
  for (const TipoDespesa &d : Despesas)
    if (d.Empresa == Empresa && d.Codigo == Codigo) return &d;
  return nullptr;
}

// Only reads C, whose Revendas must already be filled: without them no service kinds or settings
// come out. Its draws continue the Sorte passed in, so its place among the other generators
// affects the values.
CenarioVeiculos GeraVeiculos(Sorte &S, const Cenario &C) {
  CenarioVeiculos v;
  // The codes are "05", "042", "079", "0116" and "0153", texts whose leading zero is lost if they
  // are read as numbers. Families alternate between 10 and 11. Both companies get the same codes,
  // so a model is identified only together with its company.
  for (int e : {1, 2})
    for (int m = 0; m < kModelos.size(); ++m)
      v.Modelos << ModeloVeiculo{e, QStringLiteral("0%1").arg(m * 37 + 5), kModelos[m], 10 + m % 2};
  // Kinds 1 to 4 at every dealership; which of them is internal differs by dealership, so a join
  // that forgets the dealership counts the wrong services.
  const QVector<QString> tipos = {QStringLiteral("I"), QStringLiteral("E"), QStringLiteral("G"), QStringLiteral("R")};
  for (const Revenda &r : C.Revendas) {
    // Kind 1 is fixed as "I", so each dealership has at least one such service; the other three
    // are drawn and may repeat.
    for (int t = 1; t <= 4; ++t)
      v.TiposServico << TipoServico{r.Empresa, r.Codigo, t, t == 1 ? QStringLiteral("I") : S.Um(tipos)};
    // In 15 % of cases the dealership's inventory choice is replaced by an empty text, for which
    // no parameter row is written.
    const bool semParametro = S.Chance(15);
    v.DataInventario[{r.Empresa, r.Codigo}] = semParametro ? QString() : r.DataInventario;
    // Days 2 to 9 are the ones a month runs first.
    v.DiaSemCaixa[{r.Empresa, r.Codigo}] = S.Chance(70) ? S.Entre(2, 9) : 0;
    // Drawn independently of the day without a balance, so both can fall on the same day; that day
    // then has no row and no day is marked closed.
    v.DiaCaixaEncerrado[{r.Empresa, r.Codigo}] = S.Chance(50) ? S.Entre(2, 9) : 0;
    // 0 leaves the dealership's due-day parameter as it is in the database.
    v.DiasVencimentoVeiculo[{r.Empresa, r.Codigo}] = S.Chance(50) ? S.Um(QVector<int>{15, 30, 45}) : 0;
  }
  // Each company has two expenses with "-", one with "+" and one with "*", so code that reads
  // SINAL meets a value other than plus and minus.
  for (int e : {1, 2}) {
    v.Despesas << TipoDespesa{e, 1, QStringLiteral("-")} << TipoDespesa{e, 2, QStringLiteral("-")}
               << TipoDespesa{e, 3, QStringLiteral("+")} << TipoDespesa{e, 4, QStringLiteral("*")};
  }
  return v;
}

// The update of FIN_PARAMETRO further down changes existing rows only, so those must be in the
// database before this runs. Everything is committed together at the end.
void EscreveVeiculos(const Cenario & /*C*/, const CenarioVeiculos &V, data::Connection &Conexao) {
  Conexao.StartTransaction();
  // Families 10 and 11 are the numbers GeraVeiculos gives its models; they go in before the models
  // that refer to them.
  for (int e : {1, 2}) {
    Insere(Conexao, QStringLiteral("VEI_FAMILIA"),
           {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("FAMILIA"), 10}, {QStringLiteral("DES_FAMILIA"), QStringLiteral("Família Ônix")},
            {QStringLiteral("MARCA"), QStringLiteral("VW")}});
    Insere(Conexao, QStringLiteral("VEI_FAMILIA"),
           {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("FAMILIA"), 11}, {QStringLiteral("DES_FAMILIA"), QStringLiteral("Família d'Ouro")},
            {QStringLiteral("MARCA"), QStringLiteral("FORD")}});
    // One formula whose first line composes the accounting cost; the second does not.
    Insere(Conexao, QStringLiteral("VEI_FORMULA_LINHA"),
           {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("FORMULA"), 1}, {QStringLiteral("LINHA_FORMULA"), 1},
            {QStringLiteral("DES_LINHA"), QStringLiteral("Custo de aquisição")}, {QStringLiteral("CUSTO_CONTABIL"), QStringLiteral("+")},
            {QStringLiteral("INCIDENCIA"), QStringLiteral("O")}, {QStringLiteral("STATUS"), QStringLiteral("A")}});
    Insere(Conexao, QStringLiteral("VEI_FORMULA_LINHA"),
           {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("FORMULA"), 1}, {QStringLiteral("LINHA_FORMULA"), 2},
            {QStringLiteral("DES_LINHA"), QStringLiteral("Bônus de fábrica")}, {QStringLiteral("CUSTO_CONTABIL"), QStringLiteral("-")},
            {QStringLiteral("INCIDENCIA"), QStringLiteral("V")}, {QStringLiteral("STATUS"), QStringLiteral("A")}});
  }
  for (const ModeloVeiculo &m : V.Modelos)
    Insere(Conexao, QStringLiteral("VEI_MODELO"),
           {{QStringLiteral("EMPRESA"), m.Empresa}, {QStringLiteral("MODELO"), m.Modelo}, {QStringLiteral("DES_MODELO"), m.Descricao},
            {QStringLiteral("FAMILIA"), m.Familia}});
  // Stands outside the company loops because the row carries no company; inside one it would be
  // inserted twice.
  Insere(Conexao, QStringLiteral("PEC_CLASS_FISCAL"),
         {{QStringLiteral("POSICAO_FISCAL"), QStringLiteral("87032100")}, {QStringLiteral("COD_SEGMENTO_NCM"), 1},
          {QStringLiteral("CEST"), QStringLiteral("0100100")}});
  // The description puts the kind between apostrophes, as in Serviço 'I', which works because
  // values are bound.
  for (const TipoServico &t : V.TiposServico)
    Insere(Conexao, QStringLiteral("OFI_TIPO_SERVICO"),
           {{QStringLiteral("EMPRESA"), t.Empresa}, {QStringLiteral("REVENDA"), t.Revenda}, {QStringLiteral("TIPO_SERVICO"), t.Codigo},
            {QStringLiteral("DES_TIPO_SERVICO"), QStringLiteral("Serviço '%1'").arg(t.TipoOS)}, {QStringLiteral("TIPO_SERVICO_OS"), t.TipoOS}});
  for (const TipoDespesa &d : V.Despesas)
    Insere(Conexao, QStringLiteral("VEI_DESPESA"),
           {{QStringLiteral("EMPRESA"), d.Empresa}, {QStringLiteral("DESPESA"), d.Codigo},
            {QStringLiteral("DES_DESPESA"), QStringLiteral("Despesa nº %1").arg(d.Codigo)}, {QStringLiteral("SINAL"), d.Sinal}});
  // The condition is keyed by company, so the same code is inserted once for each.
  for (int e : {1, 2})
    Insere(Conexao, QStringLiteral("FAT_CONDICAO_PAGAMENTO"),
           {{QStringLiteral("EMPRESA"), e}, {QStringLiteral("CONDICAO"), kCondicaoCaixa},
            {QStringLiteral("DES_CONDICAO"), QStringLiteral("DINHEIRO NO CAIXA")}, {QStringLiteral("TIPO_PAGTO"), QStringLiteral("C")}});
  // GeraVeiculos enters each dealership in this map even when the day is 0, so each gets its cash
  // desk.
  for (const auto &[chave, semCaixa] : V.DiaSemCaixa) {
    Insere(Conexao, QStringLiteral("FIN_CAIXA"),
           {{QStringLiteral("EMPRESA"), chave.first}, {QStringLiteral("REVENDA"), chave.second}, {QStringLiteral("CAIXA"), 1},
            {QStringLiteral("DES_CAIXA"), QStringLiteral("Caixa d'Água")}, {QStringLiteral("CAIXA_INATIVO"), QStringLiteral("N")},
            {QStringLiteral("OPERACIONAL"), QStringLiteral("S")}});
    // The at call throws if the dealership is missing, so both maps must have the same keys.
    const int encerrado = V.DiaCaixaEncerrado.at(chave);
    // One balance row per day of March 2026. With no balance on day 4 and day 7 closed, 30 rows go
    // in and only day 7 has "S"; a 0 matches no day, so all 31 are written.
    for (int d = 1; d <= 31; ++d) {
      if (d == semCaixa) continue;
      Insere(Conexao, QStringLiteral("FIN_SALDO_CAIXA"),
             {{QStringLiteral("EMPRESA"), chave.first}, {QStringLiteral("REVENDA"), chave.second}, {QStringLiteral("CAIXA"), 1},
              {QStringLiteral("DTA_SALDO"), QDateTime(QDate(2026, 3, d), QTime(0, 0))},
              {QStringLiteral("DIA_ENCERRADO"), d == encerrado ? QStringLiteral("S") : QStringLiteral("N")},
              {QStringLiteral("VAL_SALDO"), 0}});
    }
  }
  for (const auto &[chave, dias] : V.DiasVencimentoVeiculo) {
    if (!dias) continue;
    // An update that matches no row changes nothing here, so a dealership without a FIN_PARAMETRO
    // row would simply keep no due days.
    auto st = Conexao.Prepare(QStringLiteral("update FIN_PARAMETRO set DIAS_VENCIMENTO_VEICULO = :D, TIPO_DIAS_VENCIMENTO = "
                                             "'C' where EMPRESA = :E and REVENDA = :R"));
    st->SetParam(QStringLiteral("D"), dias);
    st->SetParam(QStringLiteral("E"), chave.first);
    st->SetParam(QStringLiteral("R"), chave.second);
    st->Execute();
  }
  for (const auto &[chave, escolha] : V.DataInventario) {
    // The row is left out altogether rather than written with a null, so readers must cope with a
    // dealership that has no VEI_PARAMETRO.
    if (escolha.isEmpty()) continue;
    Insere(Conexao, QStringLiteral("VEI_PARAMETRO"),
           {{QStringLiteral("EMPRESA"), chave.first}, {QStringLiteral("REVENDA"), chave.second},
            {QStringLiteral("DTA_INVENTARIO_VEICULO"), escolha}});
  }
  Conexao.Commit();
}

}  // namespace simulacao
