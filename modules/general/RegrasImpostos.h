#pragma once
// What the general modules call on the tax rules, as one replaceable object. The tax-rules
// subsystem installs its own; until then the default finds no operation code (-1, so no ICMS
// sharing surcharge is added to a part's price), asks the web API for the movement taxes and
// refuses every other rule with "Regras de impostos não disponíveis nesta instalação.".
// Whoever installs one keeps nothing else alive: the object is owned here.

#include <QString>
#include <memory>

#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

namespace data {
class ClientDataSet;
}

namespace RegrasImpostos {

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
  // Income-tax withholding rate by item kind and customer.
  virtual double BuscaAliquotaIR(int PCliente, const QString &PTipo);
  // The public price of the item by valuation ("G" warranty, "M"/"R" cost, else public or mark-up).
  virtual double RetornaPrecoPublico(const QString &pValorizacao, bool pUsaPrecoMarkUp, int CodItem);

  // The rules the general functions facade forwards, by the names and arguments of the tax
  // rules; cbPfMensagem receives their messages to the user.
  virtual void BuscaMediaImpostos(int pEmpresa, int pRevenda, int pItemestoque, TDateTime pDtaInicio,
                                  TDateTime pDtaFim, const QString &pPastaLog);
  virtual bool EnquadramentoIPI(int pEmpresa, int pRevenda, const QString &pTipoTransacao, int pCodigo_tribut,
                                int pCodCliente);
  virtual double CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString &PCodigoTransacao,
                                 double PValLiquidoItem_I, TDBXCallback *cbPfMensagem, int pEmpresa, int pRevenda,
                                 int PIndicadorPresenca, bool PConsumidorFinal);
  virtual double CalculaICMSDesoneradoVeiculo(const QString &PVeiculo, int PCodigoCliente,
                                              const QString &PCodigoTransacao, int PCodigoTributacaoVeiculo,
                                              double PValLiquidoVeiculo, TDBXCallback *cbPfMensagem, int pEmpresa,
                                              int pRevenda, int PIndicadorPresenca, bool PConsumidorFinal);
  virtual double CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString &PCodigoTransacao,
                                                int PCodigoTributacao, int PCodigoOperacao, double PValLiquido,
                                                TDBXCallback *cbPfMensagem, int pEmpresa, int pRevenda,
                                                int PIndicadorPresenca, double PValorPisMaisValorCofins);
  virtual double BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                      const QString &pTipoTransacao, const QString &pUF, const QString &PNCM,
                                      const QString &PItemOriginal);
  virtual QString RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm);
  virtual bool RetornaICMSSTPelaDIFAL(const QString &pUFCliente);
  virtual bool CalculaStVeiculoNovoPorDIFAL(const QString &pUFCliente);
  virtual bool RetornaFCPCompoeICMSSTDIFAL(const QString &pUFCliente);
  virtual void RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato,
                                                       const QString &POrigem, int &PIndicadorPresenca,
                                                       bool &PConsumidorFinal);
  virtual int RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP);
  virtual QString RetornaUFCliente(int Empresa, int Revenda, int Cliente);
  virtual double RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                                  const QString &pUFRevenda);
  virtual void RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao,
                                          int Cliente, int Tributacao, const QString &TipoItem,
                                          const QString &UFForaMunicipio, const QString &NCM, int PIndicadorPresenca,
                                          double &PBasePISRefNCM, double &PBaseCOFINSRefNCM,
                                          double &PPctPisRefNCM, double &PPctCofinsRefNCM);
  virtual QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString &PCFOP, const QString &PSubTipo,
                                              const QString &PPessoaFisJur);
  virtual QString RetornaCSTIPI(const QString &PEmpresa, const QString &PRevenda, const QString &PTipoTransacao,
                                const QString &PCFOP, const QString &PPessoaFisicaJurica,
                                const QString &PComSemValorIPI, const QString &PPosicaoFiscal,
                                const QString &PComSemBaseIPI);
  virtual QString RetornaCSTPisCofins(const QString &PEmpresa, const QString &PRevenda,
                                      const QString &PTipoTransacao, const QString &PCFOP,
                                      const QString &PPessoaFisicaJurica, const QString &PComSemValorPisCofins,
                                      const QString &PPosicaoFiscal, QString &sPfNatOperacaoCred,
                                      const QString &PComSemBasePisCofins, QString &sPfNAT_REC);
  // Totals the items of the invoice whose header is the current record, in the database.
  virtual void TotalizaNF(const data::ClientDataSet &cdsPCapa);
};

// The request of the movement-tax calculation (CBS/IBS/IS) of one item.
struct TRequest_RetornaMovimentoImpostos {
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

  // One member per field, in this order; the date as "yyyy-mm-dd".
  QString JSON() const;
};

// The installed rules, or the default.
TRegrasImpostos &Regras();
void Instala(std::unique_ptr<TRegrasImpostos> pRegras);  // null: back to the default

// The tax-reform log of the day: the dealership's file folder, "LogMovImposto-", ddmmyyyy, ".txt".
QString RetornaFileLogImpostos(TDateTime Data);
QString RetornaFileLogImpostos();  // today's
// What BuscaMovimentoImpostos answers when the calculation gave nothing usable.
QString FalhaMovimentoImpostos(const QString &PArquivoLog);

}  // namespace RegrasImpostos
