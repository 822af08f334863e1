#pragma once
// What the general modules call on the tax rules, as one replaceable object. The tax-rules
// subsystem installs its own; until then the default finds no operation code (-1, so no ICMS
// sharing surcharge is added to a part's price), asks the web API for the movement taxes and
// refuses the moving average with "Regras de impostos não disponíveis nesta instalação.".
// Whoever installs one keeps nothing else alive: the object is owned here.

#include <QString>
#include <memory>

#include "common/json/ObjetoJSON.h"
#include "modules/tax/reform/MovimentoImpostos.h"
#include "platform/runtime/DateTime.h"

namespace RegrasImpostos {

// The failure texts of the movement-tax calculation are its client's.
using MovimentoImpostos::FalhaMovimentoImpostos;
using MovimentoImpostos::kErro3801;
inline const QString kNaoDisponivel = QStringLiteral("Regras de impostos não disponíveis nesta instalação.");

class TRegrasImpostos {
 public:
  virtual ~TRegrasImpostos() = default;

  // The operation code (CFOP) that applies to the sale of an item, -1 when none.
  virtual int RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente,
                         const QString &Tributacao, const QString &TipoItem, const QString &UFForaMunicipio,
                         const QString &NCM, int PIndicadorPresenca, double EndClienteEmissaoNF);
  // The answer of the movement-tax calculation (CBS/IBS/IS) for the request, or the failure text
  // of FalhaMovimentoImpostos(PArquivoLog).
  virtual QString BuscaMovimentoImpostos(const QString &PRequisicao, const QString &PArquivoLog);
  // The moving weighted average of ICMS, which the general functions facade forwards.
  virtual void BuscaMediaImpostos(int pEmpresa, int pRevenda, int pItemestoque, TDateTime pDtaInicio,
                                  TDateTime pDtaFim, const QString &pPastaLog);
};

// The request of the movement-tax calculation (CBS/IBS/IS) of one item: one member per field, in
// this order, the date as a local ISO 8601 text with milliseconds.
class TRequest_RetornaMovimentoImpostos : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0, Revenda = 0;
  QString OrigemDaTabelaImpostos, RealizaGravacao;
  int Contato = 0;
  TDateTime DataMovimentacao = 0;
  int CodigoCliente = 0;
  QString UFCliente, CodMunicipioCliente;
  int CategoriaCliente = 0;
  QString VeiculoServico, NCM;
  int ItemEstoque = 0;
  double BaseCalculo = 0;
  QString TipoTransacao;
  int PropostaVeiculo = 0, NegociacaoVeiculo = 0, OrdemItem = 0, NroOs = 0, NroLancamento = 0, NroSolicitacao = 0,
      NroLancamentoSol = 0;
  double NBSServico = 0, Quantidade = 0;

  QString JSON() const { return ToJsonTexto(); }  // without indentation

  ZYN_JSON(TRequest_RetornaMovimentoImpostos, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(OrigemDaTabelaImpostos),
           ZYN_CAMPO(RealizaGravacao), ZYN_CAMPO(Contato), ZYN_CAMPO_DATAHORA_ISO(DataMovimentacao),
           ZYN_CAMPO(CodigoCliente), ZYN_CAMPO(UFCliente), ZYN_CAMPO(CodMunicipioCliente), ZYN_CAMPO(CategoriaCliente),
           ZYN_CAMPO(VeiculoServico), ZYN_CAMPO(NCM), ZYN_CAMPO(ItemEstoque), ZYN_CAMPO(BaseCalculo),
           ZYN_CAMPO(TipoTransacao), ZYN_CAMPO(PropostaVeiculo), ZYN_CAMPO(NegociacaoVeiculo), ZYN_CAMPO(OrdemItem),
           ZYN_CAMPO(NroOs), ZYN_CAMPO(NroLancamento), ZYN_CAMPO(NroSolicitacao), ZYN_CAMPO(NroLancamentoSol),
           ZYN_CAMPO(NBSServico), ZYN_CAMPO(Quantidade))
};

// The installed rules, or the default.
TRegrasImpostos &Regras();
void Instala(std::unique_ptr<TRegrasImpostos> pRegras);  // null: back to the default

// The tax-reform log of the day: the file folder of the context's dealership (GER_REVENDA.DIR_ARQUIVOS,
// else the context's file folder), "LogMovImposto-", ddmmyyyy, ".txt".
QString RetornaFileLogImpostos(TDateTime Data);
QString RetornaFileLogImpostos();  // today's

}  // namespace RegrasImpostos
