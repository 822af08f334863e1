#pragma once
// The plan of a return invoice: which titles of the source invoice are devolved, settled with the
// change-in-trade balance or left alone, and which new titles (difference titles) make up what no
// source title can absorb. The integration entry creates one plan per return, holds it in
// NotaFiscalDevolucao while the condition loop fills it (the builders) and LancaDevolucaoNota writes
// it (the writers), then frees it. The plan reaches the module and the context it was given; it owns
// neither. Only EstornaPagamentosTitulo writes while planning.

#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

namespace UAplicacao {
class TAplicacao;
}
class TdmIntegracaoFinanceiraServer;

namespace UNotaFiscalDevolucao {

// One title of the source invoice and what the plan does with it.
class TTituloOrigem {
 public:
  int Empresa = 0, Revenda = 0;
  int Operacao = 0;          // the title's OPERACAO
  int Titulo = 0;
  QString Duplicata;
  int Cliente = 0;
  QString Tipo;
  QString Status;            // when planned
  int Condicao = 0;          // the return condition's (a change-in-trade advance: the source one)
  QString DescricaoCondicao;
  QString TipoCobranca, Autorizacao;
  int Departamento = 0;
  QString Banco, Caixa, Previsao, Origem;  // empty: none
  double BasePCC = 0;
  bool DevolucaoAutomatica = false;  // takes part in the automatic return
  bool Devolver = false;             // card and costing-formula titles: to be devolved
  double ValorDevolucao = 0;         // FIN_DEVOLUCAO to write
  double ValorPagamento = 0;         // payment on account to write
  QString StatusDevolucao;           // STATUS once the plan is written
  QString HistoricoDevolucao;
  bool IntegraPeloTitulo = false;    // posted to accounting per title

  // The writers of LancaDevolucaoNota; they reach the module through NotaFiscalDevolucao and set its
  // Erro on failure.
  void BaixaAdiantamentoTroco(const QString &BancoDados, TDBXCallback *cbPfMensagem, bool Ultimo);
  void GravaPagamento(const QString &BancoDados, TDBXCallback *cbPfMensagem);
  void GravaDevolucao(const QString &BancoDados, TDBXCallback *cbPfMensagem, bool PorFormula, int Operacao);
};

// A new title to write. Banco, Caixa, Previsao and Origem hold the text "null" for no value;
// Condicao and RefCruzada too.
class TTituloDiferenca {
 public:
  int Empresa = 0, Revenda = 0, FatOperacao = 0;
  QString Tipo, PagarReceber;
  int Titulo = 0;
  QString Duplicata;
  double ValorTitulo = 0;
  QString TipoCobranca, Autorizacao, Status;
  int Cliente = 0, Operacao = 0, Departamento = 0, Usuario = 0;
  TDateTime DataEmissao = 0, DataContabil = 0, DataVencimento = 0;
  QString Historico, Banco, Caixa, Previsao, Origem;
  double BasePCC = 0;
  TDateTime DataUltimaAtualizacao = 0;
  QString Condicao, RefCruzada;
  int RevendaRefCruzada = 0;
  bool IntegraPeloTitulo = false;
};

// What the plan already took from an instalment title, so that a later return condition only
// gives what is left of it.
class TTituloPagoOuDevolvido {
 public:
  int Empresa = 0, Revenda = 0;
  QString Tipo;
  int Titulo = 0;
  QString Duplicata;
  double ValorDevolvido = 0, ValorPago = 0;
  int Cliente = 0;
};

// A list that owns its items: Add stores a copy of its argument and answers its index; Set puts a
// copy of another item at an index.
template <class T>
class TListaTitulos {
 public:
  int Add(const T &Item) {
    itens_.push_back(std::make_unique<T>(Item));
    return int(itens_.size()) - 1;
  }
  T &Get(int Indice) { return *itens_.at(size_t(Indice)); }
  const T &Get(int Indice) const { return *itens_.at(size_t(Indice)); }
  void Set(int Indice, const T &Item) { itens_.at(size_t(Indice)) = std::make_unique<T>(Item); }
  int Count() const { return int(itens_.size()); }

 private:
  std::vector<std::unique_ptr<T>> itens_;
};

using TListaTitulosOrigem = TListaTitulos<TTituloOrigem>;
using TListaTitulosDiferenca = TListaTitulos<TTituloDiferenca>;
using TListaTitulosPagoOuDevolvido = TListaTitulos<TTituloPagoOuDevolvido>;

class TNotaFiscalDevolucao {
 public:
  TNotaFiscalDevolucao(TdmIntegracaoFinanceiraServer *Modulo, UAplicacao::TAplicacao *Contexto)
      : dmIntegracaoFinanceiraServer(Modulo), Aplicacao(Contexto) {}

  TListaTitulosOrigem AdiantamentosTrocoNaTroca;  // change-in-trade advances of the source invoice
  TListaTitulosOrigem TitulosFormulaCusteio;
  TListaTitulosOrigem TitulosFatDupFinanADCR;     // instalments and proposal receivables
  TListaTitulosOrigem TitulosCartao;
  TListaTitulosDiferenca TitulosDiferenca;
  TListaTitulosPagoOuDevolvido TitulosPagoOuDevolvido;
  TdmIntegracaoFinanceiraServer *dmIntegracaoFinanceiraServer;  // not owned
  UAplicacao::TAplicacao *Aplicacao;                            // not owned

  // The builder of the kind ("ADT", "F"/"N", "P", "T", "FC", "DIF") over the source operation; the
  // return condition (and its instalment days) must be the module's current rows.
  void MontaTitulosDevolucao(const QString &Tipo, int FatOperacao, TDBXCallback *cbPfMensagem);
  void MontaAdiantamentosTroco(int FatOperacao, TDBXCallback *cbPfMensagem);
  void MontaTitulosFaturados(int FatOperacao, TDBXCallback *cbPfMensagem);
  void MontaDiferencaCheque();
  void MontaTitulosCartao(int FatOperacao);
  // The return condition's whole value as a difference title, due on the return's date: a refund
  // with no title of the sale to draw on ("DIF").
  void MontaDiferencaCondicao(TDBXCallback *cbPfMensagem);
  void MontaTitulosFormulaCusteio(int FatOperacao, TDBXCallback *cbPfMensagem);
  // The first DUPLICATA n ("01", ...) under which no title of the return invoice's number, the
  // kind and the return invoice's customer is stored.
  QString ProximaDuplicataDiferenca(const TTituloDiferenca &Titulo, const QString &Tipo);
  // Value less payments and devolutions (a check: its returned checks too); 0 for other kinds.
  double SaldoTitulo(int Empresa, int Revenda, const QString &Tipo, int Titulo, int Cliente, const QString &Duplicata);
  // Reverses the payments of a paid or partly paid title at once (a payment of minus their sum
  // under a new operation, posted "EP") and answers the amount reversed; 0 when there was nothing
  // to reverse or the cross reference was refused (then the module's Erro is set).
  double EstornaPagamentosTitulo(int Empresa, int Revenda, const QString &Tipo, int Titulo, int Cliente,
                                 const QString &Duplicata, TDBXCallback *cbPfMensagem = nullptr);

  void GravaTituloDiferenca(const TTituloDiferenca &Titulo, const QString &BancoDados, TDBXCallback *cbPfMensagem);
  // 1 + the largest stored DUPLICATA of the title's number, kind and customer, two digits.
  QString ProximaDuplicataTitulo(const TTituloDiferenca &Titulo);

  // The columns of a difference title: the builders' and the remainder of the change-in-trade
  // balance (Troco, as Faturado but with its own kind and history).
  enum class Coluna { Cartao, Cheque, Faturado, Formula, Troco };
  // Adds a difference title of Valor for the column; false when its cross reference was refused
  // (nothing added, the module's Erro set). TituloFormula: the source title of column Formula.
  bool AdicionaDiferenca(Coluna Col, double Valor, TDBXCallback *cbPfMensagem,
                         const QVariantMap *TituloFormula = nullptr, const QString &Historico = QString());
};

// The plan of the return being integrated; null outside one.
extern TNotaFiscalDevolucao *NotaFiscalDevolucao;

}  // namespace UNotaFiscalDevolucao
