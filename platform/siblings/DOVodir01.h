#pragma once
// The sibling library DOVodir01 (parts routines of the dealership system): its life cycle, the
// hand-over of the current context, the stock movement of one part and the monthly openings of
// its stock. The process holds one current implementation (the default below unless a test or
// the start-up installs another), which must outlive its callers.

#include <QString>
#include <memory>
#include <vector>

#include "platform/runtime/DateTime.h"

class QObject;
namespace data {
class Connection;
}

namespace siblings {

class DOVodir01 {
 public:
  virtual ~DOVodir01() = default;
  // False: the library refuses to work with this database version.
  virtual bool InicializaPecas01(const QString &versaoBD, int sessao) = 0;
  virtual QString VersaoPecas01() = 0;
  virtual void FinalizaPecas01(int sessao) = 0;
  // The application context and connection the library's next calls work on (neither is owned).
  virtual void AtualizaTAplicacaoPecas01(QObject *contexto, data::Connection *conexao, int sessao) = 0;

  // Moves one quantity of a part at a dealership on `conexao` (campo names the quantity, opcao
  // the channel; a zero quantity reads it) and answers the library's value; -1 is a refusal,
  // whose text MensagemErro() then holds. usaTransacao: work in a transaction of the library's
  // own when the connection has none open. reservado is always 0 here. Without a stock library
  // it raises runtime::Exception.
  virtual double MovimentaItemCon(data::Connection &conexao, int empresa, int revenda, int item, const QString &campo,
                                  const QString &opcao, double quantidade, bool usaTransacao, int reservado);
  // Posts the closing of the part's movement from `data` on, on the handed connection. False
  // when it failed, with the reason in MensagemErro(). Without a stock library it answers false.
  virtual bool LancaEncerramentoItem(int empresa, int revenda, int item, TDateTime data, int reservado,
                                     bool encerramento);
  // The text of the last refusal or failure.
  virtual QString MensagemErro() const { return mensagemErro_; }

 protected:
  QString mensagemErro_;
};

// One finished invoice line moving a part's stock (FAT_MOVIMENTO_CAPA.STATUS 'F', transaction
// subtypes A, D, I, N, T and L), in its month (by DTA_ENTRADA_SAIDA): entries ('E') add, exits
// subtract; the value is what the posting moved the stock value by, the line's VAL_CUSTO_MEDIO or
// a cent for a line of no cost, and none for litigation, which moves the quantity alone; the invoice's key and the line's ORDEM tell
// whose line it is. What the posting's floor did to the stock row after the line (QTD_ACERTO_PISO,
// VAL_ACERTO_PISO) is kept on lines posted since the columns exist (floorKept); an older line
// holds null.
struct StockMovement {
  int year = 0;
  int month = 0;
  double quantity = 0;
  double value = 0;
  double invoice = 0;
  QString series, type;
  int counter = 0;
  int line = 0;
  bool floorKept = false;
  double floorQuantity = 0, floorValue = 0;
};
// The lines moving the part from `since` (inclusive) on, in the order they moved the stock (by
// day, then the part's movement order, then invoice and line). Stock openings and the
// readjustment of a part's stock are both built on it.
std::vector<StockMovement> StockMovements(data::Connection &connection, int company, int dealership, int item,
                                          TDateTime since);
// The part's opening stock of a month (PEC_ESTOQUEINICIAL.QTD_CONTABIL, null as 0); false when
// the month has no opening row.
bool MonthOpening(data::Connection &connection, int company, int dealership, int item, int year, int month,
                  double &quantity);
// The stock `quantity` becomes after `moves`, each line left as the posting left it: by what the
// floor did after it where the line kept that; else a stock below a hundredth is empty, so an
// exit beyond the stock takes it to 0, not below.
double StockAfter(double quantity, const std::vector<StockMovement> &moves);
// The opening of the month (year, month) that `moves` (those since that month's first day)
// replay to the stock row's `quantity` (StockAfter), as the closing keeps it: the stored one,
// else none (0), else, when every line kept what the floor did, the stock less what the lines
// and the floor moved (stock set outside the movements opens with the month). False when none
// of these does; `opening` is then the stock less what the lines moved, to be replayed without
// the floor.
bool EmptyingOpening(data::Connection &connection, int company, int dealership, int item, int year, int month,
                     const std::vector<StockMovement> &moves, double quantity, double &opening);
// What taking one finished invoice (its key) out of the part's movements does to its stock row:
// the cancellation or the deletion of the invoice moves the stock by it (StockGivenBack).
struct StockGiveBack {
  // The stock and its value the part's movements replay to without the invoice, less what they
  // replay to with it: above 0 for an exit taken out, below 0 for an entry.
  double quantity = 0, value = 0;
  // Every line of the replay kept what the floor did after it, so `value` is the stock value the
  // month's lines explain; with an older line it is a guess.
  bool valueReplayed = false;
  // The later lines that kept the floor and whose floor the invoice's absence changes, with what
  // the floor does after them without it: what a cancelled exit leaves in the stock meets their
  // exit first, so the floor puts back less; an entry taken out leaves less for them, so it puts
  // back more. The caller stores them on their lines, or the month would no longer replay from its
  // opening to the stock row.
  std::vector<StockMovement> refloored;
};
// Fills `back` for the invoice (its key) over the part's movements since `since`'s month, from
// the opening of that month (EmptyingOpening), the stock row holding `quantity` at `value` with
// the invoice still in it. An exit taken beyond the stock gives back only what the stock held
// before it, a later exit the floor emptied takes what it gives back first, and an entry taken
// out takes nothing a later exit already took beyond it. False when no such opening explains the
// stock row or the invoice has no line among the movements (the caller moves the whole lines).
bool StockGivenBack(data::Connection &connection, int company, int dealership, int item, TDateTime since,
                    double quantity, double value, double invoice, const QString &series, const QString &type,
                    int counter, StockGiveBack &back);

// A part's free stock at a dealership: QTD_CONTABIL less what is negotiated, in the boutique,
// allocated, budgeted, in litigation, with third parties, in conference, in fulfilment and
// committed (nulls count 0); 0 when the dealership has no stock row for it.
double FreeStock(data::Connection &connection, int company, int dealership, int item);

// Keeps the context it is handed, and works on PEC_ITEM_REVENDA and PEC_ESTOQUEINICIAL:
// - MovimentaItemCon: campo "DISPONIVEL" with quantity 0 answers FreeStock (either channel);
//   "ORCADA" with opcao "OFICINA" adds the quantity to QTD_ORCADA and answers the new value
//   (-1 when the dealership has no stock row for the part); anything else answers -1. Inside a
//   transaction already open on the connection it joins it and never commits.
// - LancaEncerramentoItem: for every month from the date's to the current one, the opening
//   stock (PEC_ESTOQUEINICIAL.QTD_CONTABIL, VAL_ESTOQUE). The value is the stock row's less the
//   part's movements since that month's first day (StockMovements) and what the floor did after
//   them. The quantity of the first month is EmptyingOpening's; each later month opens with the
//   stock the movements before it leave (StockAfter, without the floor where EmptyingOpening
//   found none). The flag `encerramento` selects nothing here. A database error answers false
//   with the driver's text.
class DefaultDOVodir01 : public DOVodir01 {
 public:
  bool InicializaPecas01(const QString &versaoBD, int sessao) override;
  QString VersaoPecas01() override;
  void FinalizaPecas01(int sessao) override;
  void AtualizaTAplicacaoPecas01(QObject *contexto, data::Connection *conexao, int sessao) override;
  double MovimentaItemCon(data::Connection &conexao, int empresa, int revenda, int item, const QString &campo,
                          const QString &opcao, double quantidade, bool usaTransacao, int reservado) override;
  bool LancaEncerramentoItem(int empresa, int revenda, int item, TDateTime data, int reservado,
                             bool encerramento) override;

  QObject *Contexto() const { return contexto_; }
  data::Connection *Conexao() const { return conexao_; }

 private:
  QObject *contexto_ = nullptr;
  data::Connection *conexao_ = nullptr;
};

// The process's current library (a DefaultDOVodir01 until replaced).
DOVodir01 &CurrentDOVodir01();
// Installs another implementation (tests, start-up); null restores a fresh default.
void SetDOVodir01(std::unique_ptr<DOVodir01> library);

}  // namespace siblings
