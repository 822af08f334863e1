#pragma once
// The parts server module. One instance lives in the composition root (ModulosServidor), on the
// shared connection, and serves one caller at a time; the connection must outlive it. Its
// statements run in whatever transaction the connection holds: it never commits.

#include <QString>
#include <QVariant>
#include <map>
#include <vector>

#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

namespace data {
class Connection;
}

class TdmPecaServer {
 public:
  explicit TdmPecaServer(data::Connection &Conexao) : conexao_(Conexao) {}
  virtual ~TdmPecaServer() = default;
  TdmPecaServer(const TdmPecaServer &) = delete;
  TdmPecaServer &operator=(const TdmPecaServer &) = delete;

  // Posts (POperacao "N"), cancels ("C") or deletes ("E") an invoice's items in parts stock, in
  // the transaction PConexao holds. 0: done; 1: an item's stock cannot give the quantity back; 2:
  // an item holds a negative quantity; 3: a step raised. The reason stays in MsgErroTransacao;
  // the caller rolls back on anything but 0. cbPfMensagem is never called.
  int TransacionaNota(data::Connection &PConexao, int PEmpresa, int PRevenda, double PNumeroNota,
                      const QString &PSerie, const QString &PTipoTransacao, int PContador,
                      const QString &PBancoDados, const QString &POperacao, const QString &PDataHora,
                      remote::Callback *cbPfMensagem, const QString &POrigem, bool PPertenceTerceiros);

  // True when the invoice of that company, dealership and number (any series, type or counter)
  // belongs to a Cummins process. The texts must be numbers.
  bool VerificaProcessoCummins(data::Connection &Conexao, const QString &Empresa, const QString &Revenda,
                               const QString &NumeroNota);

  // True when any reserved, pending or moving quantity of the part's stock row is below 0 (the
  // accounting quantity is not among them); no row: false.
  bool ExisteQuantidadeNegativa(data::Connection &Conexao, int Empresa, int Revenda, int ItemEstoque);

  // Records the import-content codes of one invoice line: CodigosFCI separated by ",", the
  // percentages and the quantities by ";" (numbers as the user sees them: "1.234,5").
  // Every percentage reads "0,00" when there are fewer codes than percentages.
  virtual void AtualizaFCIItem(data::Connection &Conexao, const QString &Operacao, int Empresa, int Revenda,
                               const QString &TipoLetra, const QString &SubtipoLetra, int Item,
                               const QString &CodigosFCI, const QString &PercentuaisImportacao,
                               const QString &QuantidadesFCI, TDateTime DataHoraEntrada);
  // One code. Cancelling or deleting an entry takes its quantity back from the code's rows,
  // newest first, and deletes only the rows it leaves at 0: other invoices' entries stay.
  virtual void GravaQuantidadeFCI(data::Connection &Conexao, const QString &Operacao, int Empresa, int Revenda,
                                  const QString &TipoLetra, const QString &SubtipoLetra, int Item,
                                  const QString &CodigoFCI, const QString &PercentualImportacao,
                                  TDateTime DataHoraEntrada, const QString &Quantidade);

  // Replaces "integrapecas.txt" in the executable's folder with PTexto and a line break. A file
  // that cannot be written is traced and swallowed: the posting that logs has already failed.
  virtual void GravaLogIntegraPecas(const QString &PTexto);

  // True when the dealership uses the parts origin policy ("S" exactly); PPercentual is then the
  // imported percentage for POrigem "I", the national one otherwise, and 0 without the policy.
  bool BuscaPoliticaOrigemPecas(int PEmpresa, int PRevenda, double &PPercentual, const QString &POrigem);
  // A boutique stock document of the application's company and dealership, dated the processing
  // date, on Conexao.
  void InsereBoutiqueCapa(data::Connection &Conexao, const QString &PObservacao, const QString &PDocumento,
                          const QString &PEntradaSaida);
  // One of its lines; PQuantidade carries its sign (" - 2"). Each text must be a number.
  void InsereBoutiqueItem(data::Connection &Conexao, const QString &PDocumento, const QString &PItemEstoque,
                          const QString &PQuantidade, const QString &PSequencia);
  // Stamps the Cummins order PId with the application's date-time as last seen by this system.
  virtual void AtualizaPedidoCumpas(int PEmpresa, int PRevenda, const QString &PId);
  // True when cancelling a counter-sale invoice gives back parts and attendance and the
  // attendance has lines.
  bool VerificaCancelNFRetPecasEContato(data::Connection &Conexao, int PEmpresa, int PRevenda, int PAtendeBalcao);
  // Under that setting, copies the attendance's lines (PItemEstoque -1: every part) to their
  // history, then drops the history of attendances invoiced more than 1440 days before the
  // processing date (cancelled invoices keep theirs).
  void GravaPecaBalcaoNFEmitida(data::Connection &Conexao, int PEmpresa, int PRevenda, const QString &PAtendeBalcao,
                                int PItemEstoque);

  // Ties the application dealership's pending parts of PItemEstoque that have no order yet (on
  // order or served in part, with a purchase-order row of their attendance), oldest first, to
  // PPedido until PQuantidade is covered; the last one tied may take more than what remains. A
  // failing update raises (a posting that calls it then answers 3).
  void VinculaPedidoPecaPendente(int PItemEstoque, const QString &PPedido, double PQuantidade);

  // Readjusts the part's stock from DataInicial (a date text in the process's settings; one it
  // cannot read raises before anything is done) through the stock library RERedez02, then
  // rebuilds the part's ICMS averages of that whole month. What either raises reaches the caller.
  virtual void AcertaEstoqueItem(int Empresa, int Revenda, int ItemEstoque, const QString &DataInicial,
                                 bool Encerramento);

  // Carries the arrival of PQuantidade of PItemEstoque on order PPedido into the attendances
  // whose pending parts wait for it (received or served in part): each row takes the smaller of
  // its own quantity and PQuantidade. PComprometeItemPendente: pending parts hold a commitment
  // (PEC_PARAMETRO.COMPROMETE_ITEM_PENDENTE). False when no row waits, when a Toyota scheduled
  // appointment stops the run (rows handled before keep their changes; nothing is logged) or
  // when the application log refused the text; a failing statement raises.
  bool AtualizaItemPendente(int PEmpresa, int PRevenda, int PItemEstoque, const QString &PPedido, double PQuantidade,
                            bool PComprometeItemPendente);

  QString MsgErroTransacao;  // the text of the last failure of a posting

 protected:
  data::Connection &conexao_;  // the shared connection the module was given

 private:
  using TLinha = std::map<QString, QVariant>;  // column name -> value
  struct TPostagem;
  int Transaciona(TPostagem &P);
  // The steps of the posting before its items: settings and links, the invoice context, the
  // header-level records, the working item set and the boutique document header.
  void LeConfiguracoes(TPostagem &P);
  void LeContextoNota(TPostagem &P);
  void GravaRegistrosCapa(TPostagem &P);
  std::vector<TLinha> LeItensNota(TPostagem &P);
  void InsereCapaBoutique(TPostagem &P);
  // The steps of one item, in their order. VerificaEstoque answers 0, or the code the posting
  // stops with.
  struct TItemPostagem;
  void PreparaItem(TPostagem &P, TItemPostagem &I, TDateTime Hoje);
  void ZeraDemandaMes(TPostagem &P, const TItemPostagem &I, bool PrimeiraVez, TDateTime Hoje);
  void BuscaRequisicaoGarantia(TPostagem &P, TItemPostagem &I);
  void ValoresItem(TPostagem &P, TItemPostagem &I);
  void MovimentaFuturos(TPostagem &P, TItemPostagem &I);
  void BaixaQuantidadePedida(TPostagem &P, const TItemPostagem &I);
  int VerificaEstoque(TPostagem &P, const TItemPostagem &I);
  void MovimentaEstoque(TPostagem &P, const TItemPostagem &I);
  void MovimentaTransito(TPostagem &P, const TItemPostagem &I);
  void LiberaRecompraPedido(TPostagem &P, const TItemPostagem &I);
  void LiberaNegociacao(TPostagem &P, const TItemPostagem &I);
  // Gives back what an entry being deleted had committed to pending parts, before its stock
  // moves back.
  void DevolvePendentes(TPostagem &P, const std::vector<TLinha> &Itens);
  // The item's stock belongs to third parties (warranty goods sent or returned as such).
  bool PertenceTerceiros(TPostagem &P, int Item);
  // The work orders of an attendance (or of the revision invoices that name it), as two lists
  // joined by ", ".
  void BuscaOrdensServicoContato(data::Connection &Conexao, int Empresa, int Revenda, int Contato, QString &Contatos,
                                 QString &OrdensServico);
  // The next number of the general module's numbering, inside the transaction Conexao holds;
  // the numbering moves on by Incremento.
  static qint64 NumeroTransacao(data::Connection &Conexao, int Empresa, int Revenda, const QString &Tabela,
                                const QString &Campo, int Incremento = 1);

  // The steps of an item after its stock statement, for every subtype: sale prices and last
  // purchase, secondary quantities, dates and demand, the order's receipt, its distribution over
  // pending parts and their notices.
  void FinalizaItem(TPostagem &P, const TLinha &Linha, int Item);
  // Sale prices and last purchase of a normal entry.
  void PrecosUltimaCompra(TPostagem &P, const TLinha &Linha, int Item);
  // The number of the dealership's price table named by Coluna of PEC_PARAMETRO ("PRECO_PUBLICO_ATUAL"
  // or "PRECO_A_VISTA"), created on first need.
  int TabelaPrecoRevenda(TPostagem &P, const QString &Coluna, const QString &Prefixo);
  // The invoice contact's committed counter-sale negotiation of the part, released by the
  // quantity whose literal is Literal (bound, see postagem::Liga): what it covers drops to 0, the
  // rest is lowered.
  void LiberaNegociacaoBalcao(TPostagem &P, int Item, const QString &Literal);
  // Third-party, warehouse and litigation quantities, dates, movement order and demand.
  void QuantidadesDatasDemanda(TPostagem &P, const TLinha &Linha, int Item);
  // Value divergence against the order (Ford, GM) and the order line's receipt; answers what the
  // line had received before this invoice.
  double RecebePedido(TPostagem &P, const TLinha &Linha, int Item);
  struct TAtendidos;
  // The received quantity given out over the pending parts of the order.
  void DistribuiPendentes(TPostagem &P, const TLinha &Linha, int Item, double RecebidoAntes, TAtendidos &A);
  // Arrival notices of the pending parts the distribution served (or, without an order, of all
  // waiting for the part).
  void AvisaPendentes(TPostagem &P, const TLinha &Linha, int Item, const TAtendidos &A);
  // One unread internal message at the posting's clock, moved back one second at least, until
  // that second is free for the sender and the recipient. Texts are bound.
  void GravaMensagem(TPostagem &P, int Origem, int Destino, const QString &Assunto, const QString &Texto);
  // The first row of a lookup (empty when none), remembering its text as the statement of Slot.
  TLinha Consulta(data::Connection &Conexao, QString &Slot, const QString &Sql);
  // The same with ":NAME" parameters bound (the statements run once per item keep one text); the
  // slot remembers the text followed by the values.
  using TParametros = std::vector<std::pair<QString, QVariant>>;
  TLinha Consulta(data::Connection &Conexao, QString &Slot, const QString &Sql, const TParametros &Parametros);
  std::vector<TLinha> ConsultaTodas(data::Connection &Conexao, QString &Slot, const QString &Sql);  // every row
  long long Executa(data::Connection &Conexao, QString &Slot, const QString &Sql);  // rows changed
  long long Executa(data::Connection &Conexao, QString &Slot, const QString &Sql, const TParametros &Parametros);

  // Keeps an item's stock value in step with its quantity: no quantity, no value; a quantity
  // without value is worth one cent a unit.
  void PisoValorEstoque(TPostagem &P, int Item);
  // The invoice after its items: posted with its cost totals, cancelled (with the open transfer
  // entry it produced), or deleted from every table; a posted counter sale closes its attendance.
  void EncerraNota(TPostagem &P);
  void FechaAtendimentoBalcao(TPostagem &P);
  // What follows the invoice's end: an invoice of stock owned by others costs nothing, and a
  // cancelled Toyota sale leaves its week's demand.
  void AposItens(TPostagem &P, const std::vector<TLinha> &Itens);
  // The part closed and readjusted from the invoice's date: the readjustment only where the
  // stock is the dealership's own and the invoice closes no internal movement, and again for
  // subtypes P and R.
  void EncerraItem(TPostagem &P, int Item);
  // The received order lines of an entry, once per dealership, part and order, to the arrival of
  // their pending parts.
  void ChegadaPendentes(TPostagem &P, const std::vector<TLinha> &Itens);
  // A Cummins attendance's maker order line takes the arrival off its back-order; the counter
  // sale of the part goes to its history, and the attendance closes when nothing more waits.
  void ChegadaPedidoCummins(int PEmpresa, int PRevenda, int PItemEstoque, const QString &PPedido, double PQuantidade,
                            int Contato);
  // The part's budgeted, allocated and negotiated quantities counted again from the open
  // requests, work orders and counter sales (the invoice's own counter sale no longer commits).
  void RecontaReservas(TPostagem &P, int Item);
  // The steps of AtualizaItemPendente: the row read and logged, the Toyota stop, and the arrival
  // at a workshop or a counter attendance.
  struct TChegada;
  struct TLinhaPendente;
  TLinhaPendente LePendente(TChegada &Ch, const TLinha &p);
  bool AgendamentoToyota(TChegada &Ch, const TLinhaPendente &L);
  void DevolveAoEstoque(TChegada &Ch, const TLinhaPendente &L);
  void ChegadaOficina(TChegada &Ch, const TLinhaPendente &L, bool atendimentoFechado);
  void EntregaOficina(TChegada &Ch, const TLinhaPendente &L, const TLinha &sol);
  void ChegadaBalcao(TChegada &Ch, const TLinhaPendente &L, bool atendimentoFechado);
  // The stock part a public part number is posted on (the code itself when it is no public number).
  int ItemRelacionado(TPostagem &P, int Item);

  // The statement texts of the three working datasets, for the log of a failed posting.
  QString sqlTrNF01_, sqlTrNF02_, sqlTrNF03_;
};
