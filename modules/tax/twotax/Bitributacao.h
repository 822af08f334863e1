#pragma once
// TBitributacaoMetodos: the one client of the web API that holds the batches of parts kept under
// two taxations ("/Pecas/PecPecaDuasTributacoes/..."), the batch balances on the context's
// connection (modules/stock/parts/SaldosDuasTributacoes.h), and the web front end's query screen.
// Requests and the login token go through the web API's client (modules/tax/ClienteWeb.h). A
// failed request answers "Código Erro:" + what failed + "}" and leaves one error file in
// Bitributacao::PastaErros(); every answer goes to the process log.
//
// The messages below map to JSON under their fields' names, in field order; date-times travel as
// ISO 8601 texts in local time.

#include <QString>
#include <memory>
#include <vector>

#include "common/json/ObjetoJSON.h"
#include "core/conexao/ContextoUnidade.h"
#include "modules/tax/ErroAPI.h"
#include "platform/runtime/DateTime.h"

class TNFRequest_bitributacao : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  double NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  QString TipoAtendimento;  // "A", "O" or "P"
  QString StatusBitributacao;
  TDateTime DataEmissaoInicio = 0;
  TDateTime DataEmissaoFim = 0;
  ZYN_JSON(TNFRequest_bitributacao, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(NumeroNotaFiscal),
           ZYN_CAMPO(SerieNotaFiscal), ZYN_CAMPO(TipoTransacao), ZYN_CAMPO(Contador), ZYN_CAMPO(TipoAtendimento),
           ZYN_CAMPO(StatusBitributacao), ZYN_CAMPO_DATAHORA_ISO(DataEmissaoInicio),
           ZYN_CAMPO_DATAHORA_ISO(DataEmissaoFim))
};

// A workshop part use: NroDocumento is the workshop order (attendance "O") or the budget.
class TNFRequest_Bitrib_Oficina : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int Contato = 0;
  int NroDocumento = 0;
  int NroSolicitacao = 0;
  int NroLancamento = 0;
  QString TipoAtendimento;
  QString AtendimentoVemDaOS;
  ZYN_JSON(TNFRequest_Bitrib_Oficina, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(Contato),
           ZYN_CAMPO(NroDocumento), ZYN_CAMPO(NroSolicitacao), ZYN_CAMPO(NroLancamento), ZYN_CAMPO(TipoAtendimento),
           ZYN_CAMPO(AtendimentoVemDaOS))
};

// One batch: the columns of PEC_PECA_DUAS_TRIBUTACOES.
class TPecPecaDuasTributacoes : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int ItemEstoque = 0;
  QString ItemEstoquePublico;
  TDateTime DataHoraEntradaSaida = 0;
  QString OperacaoEntradaSaida;
  QString TipoOperacao;
  TDateTime DataHoraDocumento = 0;
  int NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  int OrdemItemNf = 0;
  QString CodigoFci;
  QString NfeChaveAcesso;
  double AliquotaIcms = 0;
  double AliquotaIcmsRetido = 0;
  int CodigoTributacaoItem = 0;
  int CodigoFiscalOperacao = 0;
  double QuantidadeNota = 0;
  double QuantidadeSaldo = 0;
  QString Status;
  ZYN_JSON(TPecPecaDuasTributacoes, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(ItemEstoque),
           ZYN_CAMPO(ItemEstoquePublico), ZYN_CAMPO_DATAHORA_ISO(DataHoraEntradaSaida), ZYN_CAMPO(OperacaoEntradaSaida),
           ZYN_CAMPO(TipoOperacao), ZYN_CAMPO_DATAHORA_ISO(DataHoraDocumento), ZYN_CAMPO(NumeroNotaFiscal),
           ZYN_CAMPO(SerieNotaFiscal), ZYN_CAMPO(TipoTransacao), ZYN_CAMPO(Contador), ZYN_CAMPO(OrdemItemNf),
           ZYN_CAMPO(CodigoFci), ZYN_CAMPO(NfeChaveAcesso), ZYN_CAMPO(AliquotaIcms), ZYN_CAMPO(AliquotaIcmsRetido),
           ZYN_CAMPO(CodigoTributacaoItem), ZYN_CAMPO(CodigoFiscalOperacao), ZYN_CAMPO(QuantidadeNota),
           ZYN_CAMPO(QuantidadeSaldo), ZYN_CAMPO(Status))
};

class TNotasPendentes : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  TDateTime DataEntradaSaida = 0;
  QString TipoAtendimento;
  QString TipoNota;
  QString SubTipoTransacao;
  QString StatusBitributacao;
  ZYN_JSON(TNotasPendentes, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(NumeroNotaFiscal),
           ZYN_CAMPO(SerieNotaFiscal), ZYN_CAMPO(TipoTransacao), ZYN_CAMPO(Contador),
           ZYN_CAMPO_DATAHORA_ISO(DataEntradaSaida), ZYN_CAMPO(TipoAtendimento), ZYN_CAMPO(TipoNota),
           ZYN_CAMPO(SubTipoTransacao), ZYN_CAMPO(StatusBitributacao))
};

// The answer: Codigo 0 is success; a record not yet read holds 1, so an answer without "Codigo"
// is an error.
class TRetornoBitributacao : public ZynUtils::TObjetoJSON {
 public:
  int Codigo = 1;
  QString Mensagem;
  std::vector<std::unique_ptr<TPecPecaDuasTributacoes>> ItensNota;
  std::vector<std::unique_ptr<TPecPecaDuasTributacoes>> ItensNotaEntradaReferenciada;
  bool PermiteCancelarExcluirNota = false;
  std::vector<std::unique_ptr<TPecPecaDuasTributacoes>> ItensComMovimentacao;
  std::vector<std::unique_ptr<TNotasPendentes>> NotasPendentes;
  ZYN_JSON(TRetornoBitributacao, ZYN_CAMPO(Codigo), ZYN_CAMPO(Mensagem), ZYN_CAMPO(ItensNota),
           ZYN_CAMPO(ItensNotaEntradaReferenciada), ZYN_CAMPO(PermiteCancelarExcluirNota),
           ZYN_CAMPO(ItensComMovimentacao), ZYN_CAMPO(NotasPendentes))
};

// The query screen's filter: -1 and empty texts stand for "any", a zero date for none.
class TFiltrosConsultaMovimentoBiTributacao : public ZynUtils::TObjetoJSON {
 public:
  TFiltrosConsultaMovimentoBiTributacao() = default;
  TFiltrosConsultaMovimentoBiTributacao(int pEmpresa, int pRevenda) : Empresa(pEmpresa), Revenda(pRevenda) {}
  int Empresa = 0;
  int Revenda = 0;
  int NumeroNotaFiscal = -1;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = -1;
  int ItemEstoque = -1;
  QString ItemEstoquePublico;
  QString ItemDescricao;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  ZYN_JSON(TFiltrosConsultaMovimentoBiTributacao, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(NumeroNotaFiscal),
           ZYN_CAMPO(SerieNotaFiscal), ZYN_CAMPO(TipoTransacao), ZYN_CAMPO(Contador), ZYN_CAMPO(ItemEstoque),
           ZYN_CAMPO(ItemEstoquePublico), ZYN_CAMPO(ItemDescricao), ZYN_CAMPO_DATAHORA_ISO(DataInicial),
           ZYN_CAMPO_DATAHORA_ISO(DataFinal))
};

using TBitributacaoLanguage = ErroAPI::TIdioma;
using TBitributacaoErrorModel = ErroAPI::TModelo;
using TBitributacaoError = ErroAPI::TErro;

// The API's address, its authentication and the front end's address come from the context's
// application context.
class TBitributacaoMetodos {
 public:
  explicit TBitributacaoMetodos(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // Each posts its JSON to its route and answers the answer text (or the "Código Erro:" text).
  QString ExclusaoNotaEntrada(const QString &PJSONEnvio);
  QString GravaNotaPecPecaDuasTributacoes(const QString &PJSONEnvio);
  QString PermiteCancelarExcluirNotaPecPecaDuasTributacoes(const QString &PJSONEnvio);
  QString CancelaNotaPecPecaDuasTributacoes(const QString &PJSONEnvio);
  QString ReprocessaNotasPendentes(const QString &PJSONEnvio);
  QString SelecionaNotaBiTributacoesPendetes(const QString &PJSONEnvio);
  QString ChamaGravaOSOfiPecaDuasTributacoes(const QString &PJSONEnvio);  // does nothing: ""

  // The balance operations of the same name (SaldosDuasTributacoes), on this context.
  void SubtraiQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                               const QString &SerieNotaFiscal, const QString &TipoTransacao,
                                               int Contador, int ItemEstoque, int OrdemItemNf, double quantidade);
  void SomaQuantidadePecPecaDuasTributacoes(int Empresa, int Revenda, int NumeroNotaFiscal,
                                            const QString &SerieNotaFiscal, const QString &TipoTransacao,
                                            int Contador, int ItemEstoque, int OrdemItemNf, double quantidade);
  bool ExclusaoItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento);
  bool DevolveItemOS(int Empresa, int Revenda, int Contato, int NroSolicitacao, int NroLancamento,
                     double Quantidade);
  bool Orcamento_OperacoesNaPecPecaDuasTrib(int Empresa, int Revenda, int Contato, int NroOrcamento,
                                            int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                            const QString &TipoOperacao);

  // Opens the web front end's query screen with the filter, logged in as the current user. The
  // login token travels in a private page handed to the browser (os::StartWithPrivatePage), never
  // on its command line; the browser is NAVEGADOR when set, else xdg-open.
  void AbreTelaExternaConsultaMovimentoBiTributacao(const TFiltrosConsultaMovimentoBiTributacao &Filtros);

  QString FResponse;  // the answer of the last request
  std::unique_ptr<TBitributacaoError> Error = std::make_unique<TBitributacaoError>();

 private:
  QString Posta(const QString &Operacao, const QString &PJSONEnvio);
  // A request without an answer (transport, unreadable answer, bad method): error file, log and
  // one warning to the user.
  void FalhaSemResposta(const QString &Enviado, const QString &Mensagem);
  void ExecutaRequisicao(const QString &PRota, const QString &PTipo, const QString &PCorpo);
  void GravaArquivoErroBitributacao(const QString &Envio, const QString &Erro);
  static QString GeraNomeGuid();

  TContextoUnidade ctx_;
};
