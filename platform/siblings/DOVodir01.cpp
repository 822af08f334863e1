#include "platform/siblings/DOVodir01.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"

namespace siblings {

namespace {

const QString kNaoDisponivel = QStringLiteral("Movimentação de estoque não disponível nesta instalação.");

void PartKey(data::Statement &st, int company, int dealership, int item) {
  st.SetParam(QStringLiteral("EMPRESA"), company);
  st.SetParam(QStringLiteral("REVENDA"), dealership);
  st.SetParam(QStringLiteral("ITEM"), item);
}

const QString kStockRowWhere =
    QStringLiteral(" from PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM");

// The stock row's quantity and value; false when the dealership has no row for the part.
bool StockRow(data::Connection &connection, int company, int dealership, int item, double &quantity,
              double &value) {
  auto st = connection.Prepare(QStringLiteral("select coalesce(QTD_CONTABIL, 0), coalesce(VAL_ESTOQUE, 0)") +
                               kStockRowWhere);
  PartKey(*st, company, dealership, item);
  st->Execute();
  const bool found = st->Fetch();
  quantity = found ? st->GetDouble(0) : 0;
  value = found ? st->GetDouble(1) : 0;
  st->CloseCursor();
  return found;
}

double AddBudgeted(data::Connection &connection, int company, int dealership, int item, double quantity,
                   QString &error) {
  auto add = connection.Prepare(QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = coalesce(QTD_ORCADA, 0) + "
                                               ":QUANTIDADE where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                                               "ITEM_ESTOQUE = :ITEM"));
  add->SetParam(QStringLiteral("QUANTIDADE"), quantity, data::FieldType::Float);
  PartKey(*add, company, dealership, item);
  add->Execute();
  if (add->RowsAffected() == 0) {
    error = QStringLiteral("Item %1 sem estoque na empresa %2, revenda %3.").arg(item).arg(company).arg(dealership);
    return -1;
  }
  auto read = connection.Prepare(QStringLiteral("select QTD_ORCADA") + kStockRowWhere);
  PartKey(*read, company, dealership, item);
  read->Execute();
  const double budgeted = read->Fetch() ? read->GetDouble(0) : -1;
  read->CloseCursor();
  return budgeted;
}

void WriteOpening(data::Connection &connection, int company, int dealership, int item, int year, int month,
                  double quantity, double value) {
  const auto bind = [&](data::Statement &st) {
    PartKey(st, company, dealership, item);
    st.SetParam(QStringLiteral("ANO"), year);
    st.SetParam(QStringLiteral("MES"), month);
    st.SetParam(QStringLiteral("QTD"), quantity, data::FieldType::Float);
    st.SetParam(QStringLiteral("VAL"), value, data::FieldType::Float);
  };
  auto update = connection.Prepare(QStringLiteral(
      "update PEC_ESTOQUEINICIAL set QTD_CONTABIL = :QTD, VAL_ESTOQUE = :VAL where EMPRESA = :EMPRESA and "
      "REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM and ANO = :ANO and MES = :MES"));
  bind(*update);
  update->Execute();
  if (update->RowsAffected() > 0) return;
  auto insert = connection.Prepare(QStringLiteral(
      "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL, VAL_ESTOQUE) "
      "values (:EMPRESA, :REVENDA, :ITEM, :ANO, :MES, :QTD, :VAL)"));
  bind(*insert);
  insert->Execute();
}

// The posting's floor: a stock below 0.01 is empty. Below 0.01 as the column holds it: a sum of
// doubles lands a hair off the hundredth the column would hold.
double Floor(double quantity) { return quantity < 0.01 - 1e-9 ? 0 : quantity; }

// The stock after one line. A line that kept what the posting's floor did to the stock moves it
// by exactly that; one posted before the floor was kept is emptied as the floor empties it
// (`emptying`), or moves it by its quantity alone.
double Moved(double quantity, const StockMovement &m, bool emptying = true) {
  if (m.floorKept) return std::round((quantity + m.quantity + m.floorQuantity) * 1000) / 1000;
  return emptying ? Floor(quantity + m.quantity) : quantity + m.quantity;
}

// Hundredths are the stock's own precision: a replay that lands within half of one lands on it.
bool SameStock(double a, double b) { return std::fabs(a - b) < 0.005; }

void WriteOpenings(data::Connection &connection, int company, int dealership, int item, TDateTime from) {
  double quantity = 0, value = 0;
  StockRow(connection, company, dealership, item, quantity, value);
  // Whole months: an opening undoes every movement of its month, also those dated before `from`
  // (the readjustment adds them all back from the month's first day).
  const std::vector<StockMovement> moves =
      StockMovements(connection, company, dealership, item, runtime::StartOfTheMonth(from));
  int year = runtime::YearOf(runtime::Date()), month = runtime::MonthOf(runtime::Date());
  const int lastYear = year, lastMonth = month;
  int firstYear = runtime::YearOf(from), firstMonth = runtime::MonthOf(from);
  // A date with no movement or opening before it (an empty date reads 30/12/1899) would write a
  // row for every month since; the walk starts no earlier than the part's first movement or
  // opening, since every month before both opens with the same stock and had no row.
  int earliest = year * 100 + month;
  if (!moves.empty()) earliest = std::min(earliest, moves.front().year * 100 + moves.front().month);
  auto oldest = connection.Prepare(QStringLiteral("select min(ANO * 100 + MES) from PEC_ESTOQUEINICIAL where "
                                                  "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"));
  PartKey(*oldest, company, dealership, item);
  oldest->Execute();
  if (oldest->Fetch() && !oldest->IsNull(0)) earliest = std::min(earliest, int(oldest->GetInt64(0)));
  oldest->CloseCursor();
  if (firstYear * 100 + firstMonth < earliest) {
    firstYear = earliest / 100;
    firstMonth = earliest % 100;
  }
  // The first month's opening (EmptyingOpening); each later month opens with what the lines before
  // it left, replayed as the opening was found.
  double opening = 0;
  const bool emptying =
      EmptyingOpening(connection, company, dealership, item, firstYear, firstMonth, moves, quantity, opening);
  double openingValue = value;
  for (const StockMovement &m : moves) openingValue -= m.value + m.floorValue;
  auto move = moves.begin();
  year = firstYear;
  month = firstMonth;
  while (year < lastYear || (year == lastYear && month <= lastMonth)) {
    WriteOpening(connection, company, dealership, item, year, month, opening, openingValue);
    for (; move != moves.end() && move->year == year && move->month == month; ++move) {
      openingValue += move->value + move->floorValue;
      opening = Moved(opening, *move, emptying);
    }
    if (++month == 13) {
      month = 1;
      ++year;
    }
  }
}

}  // namespace

double DOVodir01::MovimentaItemCon(data::Connection &, int, int, int, const QString &, const QString &, double, bool,
                                   int) {
  throw runtime::Exception(kNaoDisponivel);
}

bool DOVodir01::LancaEncerramentoItem(int, int, int, TDateTime, int, bool) {
  mensagemErro_ = kNaoDisponivel;
  return false;
}

std::vector<StockMovement> StockMovements(data::Connection &connection, int company, int dealership, int item,
                                          TDateTime since) {
  auto st = connection.Prepare(QStringLiteral(
      "select extract(year from C.DTA_ENTRADA_SAIDA), extract(month from C.DTA_ENTRADA_SAIDA), "
      "case when T.TIPO = 'E' then I.QUANTIDADE else -I.QUANTIDADE end, "
      "case when T.SUBTIPO_TRANSACAO = 'L' then 0 else "
      "case when T.TIPO = 'E' then 1 else -1 end * case when coalesce(I.VAL_CUSTO_MEDIO, 0) <= 0.001 then 0.01 "
      "else I.VAL_CUSTO_MEDIO end end, "
      "I.NUMERO_NOTA_FISCAL, I.SERIE_NOTA_FISCAL, I.TIPO_TRANSACAO, I.CONTADOR, I.QTD_ACERTO_PISO, "
      "I.VAL_ACERTO_PISO, I.ORDEM "
      "from FAT_MOVIMENTO_ITEM I "
      "join FAT_MOVIMENTO_CAPA C on C.EMPRESA = I.EMPRESA and C.REVENDA = I.REVENDA and "
      "C.NUMERO_NOTA_FISCAL = I.NUMERO_NOTA_FISCAL and C.SERIE_NOTA_FISCAL = I.SERIE_NOTA_FISCAL and "
      "C.TIPO_TRANSACAO = I.TIPO_TRANSACAO and C.CONTADOR = I.CONTADOR "
      "join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = I.TIPO_TRANSACAO "
      "where I.EMPRESA = :EMPRESA and I.REVENDA = :REVENDA and I.ITEM_ESTOQUE = :ITEM and C.STATUS = 'F' "
      "and T.TIPO in ('E', 'S') and T.SUBTIPO_TRANSACAO in ('A', 'D', 'I', 'N', 'T', 'L') "
      "and C.DTA_ENTRADA_SAIDA >= :DESDE "
      "order by cast(C.DTA_ENTRADA_SAIDA as date), I.ORDEM_TRANSACAO, I.NUMERO_NOTA_FISCAL, I.ORDEM"));
  PartKey(*st, company, dealership, item);
  st->SetParam(QStringLiteral("DESDE"), runtime::DateOf(since), data::FieldType::DateTime);
  st->Execute();
  std::vector<StockMovement> moves;
  while (st->Fetch()) {
    StockMovement m{int(st->GetInt64(0)), int(st->GetInt64(1)), st->IsNull(2) ? 0 : st->GetDouble(2),
                    st->IsNull(3) ? 0 : st->GetDouble(3), st->GetValue(4).toDouble(),
                    st->GetValue(5).toString().trimmed(), st->GetValue(6).toString().trimmed(),
                    st->GetValue(7).toInt()};
    m.floorKept = !st->IsNull(8);
    m.floorQuantity = m.floorKept ? st->GetDouble(8) : 0;
    m.floorValue = st->IsNull(9) ? 0 : st->GetDouble(9);
    m.line = st->GetValue(10).toInt();
    moves.push_back(std::move(m));
  }
  return moves;
}

bool MonthOpening(data::Connection &connection, int company, int dealership, int item, int year, int month,
                  double &quantity) {
  auto st = connection.Prepare(QStringLiteral(
      "select coalesce(QTD_CONTABIL, 0) from PEC_ESTOQUEINICIAL where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
      "and ITEM_ESTOQUE = :ITEM and ANO = :ANO and MES = :MES"));
  PartKey(*st, company, dealership, item);
  st->SetParam(QStringLiteral("ANO"), year);
  st->SetParam(QStringLiteral("MES"), month);
  st->Execute();
  const bool found = st->Fetch();
  quantity = found ? st->GetDouble(0) : 0;
  st->CloseCursor();
  return found;
}

double StockAfter(double quantity, const std::vector<StockMovement> &moves) {
  for (const StockMovement &m : moves) quantity = Moved(quantity, m);
  return quantity;
}

bool EmptyingOpening(data::Connection &connection, int company, int dealership, int item, int year, int month,
                     const std::vector<StockMovement> &moves, double quantity, double &opening) {
  double stored = 0;
  if (MonthOpening(connection, company, dealership, item, year, month, stored) && stored >= 0 &&
      SameStock(StockAfter(stored, moves), quantity)) {
    opening = stored;
    return true;
  }
  if (SameStock(StockAfter(0, moves), quantity)) {
    opening = 0;
    return true;
  }
  // Lines that kept what the floor did replay exactly from the stock less what they moved; any
  // line from before that leaves the stock less its quantities, unfloored.
  opening = quantity;
  for (const StockMovement &m : moves) opening -= m.quantity + m.floorQuantity;
  return std::all_of(moves.begin(), moves.end(), [](const StockMovement &m) { return m.floorKept; });
}

bool StockGivenBack(data::Connection &connection, int company, int dealership, int item, TDateTime since,
                    double quantity, double value, double invoice, const QString &series, const QString &type,
                    int counter, StockGiveBack &back) {
  back = {};
  const std::vector<StockMovement> moves =
      StockMovements(connection, company, dealership, item, runtime::StartOfTheMonth(since));
  const auto ofInvoice = [&](const StockMovement &m) {
    return m.invoice == invoice && m.series == series.trimmed() && m.type == type.trimmed() && m.counter == counter;
  };
  double opening = 0;
  if (std::none_of(moves.begin(), moves.end(), ofInvoice) ||
      !EmptyingOpening(connection, company, dealership, item, runtime::YearOf(since), runtime::MonthOf(since), moves,
                       quantity, opening))
    return false;
  // The value the month opened with, as the closing finds it.
  double openingValue = value;
  for (const StockMovement &m : moves) openingValue -= m.value + m.floorValue;
  // Both paths from the opening: with the invoice, as the lines moved the stock; without it, the
  // same lines, each met by the posting's floor as it would have been: an exit that finds less
  // than it takes empties the part, and a part with units keeps a cent of value each at least.
  double with = opening, without = opening, valueWith = openingValue, valueWithout = openingValue;
  const auto cents = [](double v) { return std::round(v * 100) / 100; };
  const auto thousandths = [](double q) { return std::round(q * 1000) / 1000; };
  back.valueReplayed = true;
  for (const StockMovement &m : moves) {
    back.valueReplayed = back.valueReplayed && m.floorKept;
    const double next = Moved(with, m);
    if (!m.floorKept) {
      // Older lines kept nothing: the floor empties a part, and its value with it.
      if (!ofInvoice(m)) {
        without = Moved(without, m);
        valueWithout = without == 0 ? 0 : valueWithout + m.value;
      }
      valueWith = next == 0 ? 0 : valueWith + m.value;
      with = next;
      continue;
    }
    // The value the line left before the floor: the opening value is the stock row's less what the
    // lines and the floor moved, so the replay meets the values the row held.
    const double before = valueWith + m.value;
    if (!ofInvoice(m)) {
      const double q = thousandths(without + m.quantity), v = cents(before + valueWithout - valueWith);
      StockMovement r = m;
      if (Floor(q) == 0) {
        r.floorQuantity = thousandths(-q);
        r.floorValue = cents(-v);
        without = valueWithout = 0;
      } else {
        r.floorQuantity = 0;
        r.floorValue = v < 0.01 ? cents(q * 0.01 - v) : 0;
        without = q;
        valueWithout = cents(v + r.floorValue);
      }
      if (std::fabs(r.floorQuantity - m.floorQuantity) > 0.0005 || std::fabs(r.floorValue - m.floorValue) > 0.005)
        back.refloored.push_back(std::move(r));
    }
    with = next;
    valueWith = cents(before + m.floorValue);
  }
  // Both replays land on hundredths; the difference of two doubles may not.
  back.quantity = cents(without - with);
  back.value = cents(valueWithout - valueWith);
  return true;
}

double FreeStock(data::Connection &connection, int company, int dealership, int item) {
  auto st = connection.Prepare(
      QStringLiteral("select coalesce(QTD_CONTABIL, 0) - (coalesce(QTD_NEGOCIACAO, 0) + coalesce(QTD_BOUTIQUE, 0) + "
                     "coalesce(QTD_ALOCADA, 0) + coalesce(QTD_ORCADA, 0) + coalesce(QTD_LITIGIO, 0) + "
                     "coalesce(QTD_TERCEIROS, 0) + coalesce(QTD_CONFERENCIA, 0) + coalesce(QTD_FULFILLMENT, 0) + "
                     "coalesce(QTD_NEGOCIACAO_FULFILLMEN, 0) + coalesce(QTD_COMPROMETIDA, 0))") +
      kStockRowWhere);
  PartKey(*st, company, dealership, item);
  st->Execute();
  const double free = st->Fetch() ? st->GetDouble(0) : 0;
  st->CloseCursor();
  return free;
}

bool DefaultDOVodir01::InicializaPecas01(const QString &, int) { return true; }
QString DefaultDOVodir01::VersaoPecas01() { return BuiltInLibraryVersion(); }
void DefaultDOVodir01::FinalizaPecas01(int) {
  contexto_ = nullptr;
  conexao_ = nullptr;
}
void DefaultDOVodir01::AtualizaTAplicacaoPecas01(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}

double DefaultDOVodir01::MovimentaItemCon(data::Connection &conexao, int empresa, int revenda, int item,
                                          const QString &campo, const QString &opcao, double quantidade,
                                          bool usaTransacao, int) {
  mensagemErro_.clear();
  const auto work = [&]() -> double {
    if (campo == u"DISPONIVEL" && quantidade == 0) return FreeStock(conexao, empresa, revenda, item);
    if (campo == u"ORCADA" && opcao == u"OFICINA")
      return AddBudgeted(conexao, empresa, revenda, item, quantidade, mensagemErro_);
    mensagemErro_ = QStringLiteral("Movimentação de estoque não prevista: %1 / %2 / %3.")
                        .arg(campo, opcao, QString::number(quantidade));
    return -1;
  };
  return usaTransacao ? data::InTransaction(conexao, work) : work();
}

bool DefaultDOVodir01::LancaEncerramentoItem(int empresa, int revenda, int item, TDateTime data, int, bool) {
  mensagemErro_.clear();
  if (!conexao_) {
    mensagemErro_ = QStringLiteral("DOVodir01: nenhuma conexão foi entregue à biblioteca");
    return false;
  }
  try {
    data::InTransaction(*conexao_, [&] { WriteOpenings(*conexao_, empresa, revenda, item, data); });
    return true;
  } catch (const std::exception &e) {
    mensagemErro_ = data::ErrorText(e);
    return false;
  }
}

DOVodir01 &CurrentDOVodir01() { return *CurrentLibrary<DOVodir01, DefaultDOVodir01>(); }
void SetDOVodir01(std::unique_ptr<DOVodir01> library) { InstallLibrary<DOVodir01, DefaultDOVodir01>(std::move(library)); }

}  // namespace siblings
