/*
 * Recomputes one part's stock quantity by replaying its movements over a month's opening, then
 * rescales the stock value to it. The hand-over stores a plain pointer that AcertaEstoque uses
 * later, so that connection must still be alive then. The reads and the update run inside one
 * transaction.
 */
#include "platform/siblings/RERedez02.h"

#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/DOVodir01.h"

namespace siblings {

void DefaultRERedez02::AtualizaTAplicacaoPecas02(QObject *contexto, data::Connection *conexao, int) {
  contexto_ = contexto;
  conexao_ = conexao;
}

void DefaultRERedez02::AcertaEstoque(int empresa, int revenda, int item, TDateTime dataInicial, bool, int) {
  if (!conexao_) throw runtime::Exception(QStringLiteral("RERedez02: nenhuma conexão foi entregue à biblioteca"));
  data::Connection &c = *conexao_;
  const auto bind = [&](data::Statement &st) {
    st.SetParam(QStringLiteral("EMPRESA"), empresa);
    st.SetParam(QStringLiteral("REVENDA"), revenda);
    st.SetParam(QStringLiteral("ITEM"), item);
  };
  data::InTransaction(c, [&] {
    double inicial = 0;
    // This return leaves only the lambda: without an opening there is nothing to replay from, and
    // the row stays untouched.
    if (!MonthOpening(c, empresa, revenda, item, runtime::YearOf(dataInicial), runtime::MonthOf(dataInicial), inicial))
      return;
    // The same replay the closing found the opening by, the posting's floor included.
    const double quantidade =
        StockAfter(inicial, StockMovements(c, empresa, revenda, item, runtime::StartOfTheMonth(dataInicial)));
    // VAL_ESTOQUE must be worked out from the old QTD_CONTABIL, the one that matches the old
    // value. With 10 units worth 50 and a replayed quantity of 8, the value becomes 8 * 50 / 10 =
    // 40.
    auto acerta = c.Prepare(QStringLiteral(
        "update PEC_ITEM_REVENDA set VAL_ESTOQUE = case when coalesce(QTD_CONTABIL, 0) > 0 then "
        "cast(:QTD as double precision) * VAL_ESTOQUE / QTD_CONTABIL else VAL_ESTOQUE end, QTD_CONTABIL = :QTD "
        "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"));
    bind(*acerta);
    acerta->SetParam(QStringLiteral("QTD"), quantidade, data::FieldType::Float);
    acerta->Execute();
  });
}

RERedez02 &CurrentRERedez02() { return *CurrentLibrary<RERedez02, DefaultRERedez02>(); }
void SetRERedez02(std::unique_ptr<RERedez02> library) { InstallLibrary<RERedez02, DefaultRERedez02>(std::move(library)); }

}  // namespace siblings
