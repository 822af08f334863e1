#pragma once
// One run of the consolidation of an incoming invoice on the calling module's datasets: the settings
// and header checks, the first item pass that fills the item list from the invoice's items, the
// totals check, the pass that puts the prorated amounts in cents and the adjustment of the header
// differences. The run owns the item list and every working value; it speaks through the caller's
// message callback and raises the caller's error flag at each stop. The module, and the connection
// module and application context of its context, must outlive it; one run at a time per module.

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

#include "core/conexao/ContextoUnidade.h"
#include "modules/stock/consolidation/AjusteDiferencas.h"
#include "modules/stock/consolidation/ConferenciaImpostos.h"
#include "modules/stock/consolidation/Configuracao.h"
#include "modules/stock/consolidation/Consulta.h"
#include "modules/stock/consolidation/ItemLista.h"
#include "modules/stock/consolidation/ModuloConsolidacao.h"
#include "modules/stock/consolidation/Parametros.h"
#include "modules/stock/consolidation/PassagemImpostos.h"
#include "modules/stock/consolidation/RegrasItem.h"
#include "modules/stock/consolidation/RessarcimentoST.h"
#include "modules/stock/consolidation/SegundaPassagem.h"
#include "modules/stock/consolidation/TotaisNota.h"
#include "platform/remote/Callback.h"

namespace data {
class ClientDataSet;
}

namespace consolidacao {

// Running sums of the second item pass, compared with the header after it.
struct SomasSegundaPassagem {
  double DespAduaneira = 0, Servico = 0, AFRMM = 0, ImpostoImportacao = 0, Suframa = 0;
  double BaseIPIRateada = 0, BaseIPITodos = 0;
  double BaseAuxOutros = 0, ValorAuxOutros = 0, BaseICMS = 0, ValorICMS = 0;
  double CreditoSimplesNacional = 0;
  double BasePis = 0, ValorPis = 0, BaseCofins = 0, ValorCofins = 0;
  double RetencaoPis = 0, RetencaoCofins = 0;
};

// The fiscal-operation (CFOP) attributes of the item being read.
struct RInfoItem {
  double AliqICMS = 0;
  double AliqICMSDiferimento = 0;
  double AliqICMSRetido = 0;
  double PctFECOP = 0;
  bool CalcBCICMSCargaTrib = false;
  bool CalculaSTCargaTrib = false;
  bool ICMSRet_por_Subst = false;
  bool SomaICMSRet = false;
  bool CalculaICMSNaogravaNaNF = false;
  bool CalcularICMSSTBruto = false;
  bool GravarICMSOperProp = false;
  QString ArredICMS;
  QString Calcula_icms_antecipado;
};

// The invoice's (cdsNota's) movement-tax row of an item, if any.
Consulta LinhaMovimentoImpostos(const TContextoUnidade &Ctx, const TModuloConsolidacao &s, int OrdemItem);

class TConsolidacao {
 public:
  TConsolidacao(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo, const TParametros &Parametros,
                bool &pNotaEntradaErro, TDBXCallback *cbPfMensagem);
  TConsolidacao(const TConsolidacao &) = delete;
  TConsolidacao &operator=(const TConsolidacao &) = delete;

  // Loads the header named by poNota's key and runs the phases: the first item pass, the totals
  // check and the adjustment of the header differences, the item tax pass with its checks against
  // the header, the header totals and the retained ICMS to refund, the second item pass that
  // writes the items with their cost, and the header totals and remainders after it. False after
  // a stop: the message went out and the error flag is up. A database error propagates.
  bool Executa(const data::ClientDataSet &poNota, const data::ClientDataSet &poNCMsDaDI);

  const TConfiguracao &Configuracao() const { return cfg_; }
  const ListaItens &Itens() const { return itens_; }
  const TotaisPrimeiraPassagem &TotaisItens() const { return totaisItens_; }
  const TotaisLista &Totais() const { return totais_; }
  double DescontoCabecalho() const { return descontoCabecalho_; }  // the header discount at work
  bool AlgumICMSOperacaoPropria() const { return icmsOperProp_; }
  const TotaisImpostos &TotaisDosImpostos() const { return impostos_; }
  const TotaisRessarcimento &Ressarcimento() const { return ressarcimento_; }
  const SomasSegundaPassagem &SomasFinais() const { return somas2_; }
  // The cost of the last item the second pass computed.
  const CustoItem &UltimoCusto() const { return ultimoCusto_; }

 private:
  bool Para(const QString &Texto);  // an "mtError" stop
  bool CarregaCabecalho(const data::ClientDataSet &poNota);
  bool VerificaCabecalho();
  bool PrimeiraPassagem(bool TemNCMsDaDI);
  bool ItensSemRelacao();
  bool LeItem(bool TemNCMsDaDI);
  // The steps of LeItem, in its order; their values are defined beside them.
  struct TOperacaoItem;
  struct TDadosItem;
  struct TCodigo;
  bool ConfereItem();
  TOperacaoItem LeOperacaoFiscal();
  bool LeItemEstoque(int &ItemEstoque);
  void LeItemAtual(TDadosItem &d);
  int CodigoTributacaoDoItem(int CodigoE);
  bool LeCodigoTributacao(int &Codigo, TCodigo &Cod);
  void AtributosDoCodigo(const Consulta &t, bool ComDivisao, TCodigo &Cod);
  RItemLista NovoItem(const TOperacaoItem &Operacao, const TDadosItem &d, const TCodigo &cod, int Codigo);
  void AuxOutrosInformados(RItemLista &r);
  void ICMSForaDaNotaDeOutraConsolidacao(RItemLista &r);
  void AliquotasPisCofins(RItemLista &r, const TDadosItem &d);
  void FretePFDoItem(RItemLista &r, const TDadosItem &d);
  void AcrescentaItem(const RItemLista &r);
  bool TotaisEAjuste();
  void MontaValorPorNCM(const QString &NumeroNota);
  void SomaValorPorNCM(int Adicao, int Item, double PctBase, double PctCofins, double PctPis, double Valor,
                       const QString &NCM);
  void CalculaRebateItem();
  void LeMovimentoImpostos(RItemLista &Item);
  RegrasDiferenca Regras() const;
  ContextoImpostos ContextoDaPassagem() const;
  ConsultasImpostos ConsultasDaPassagem();
  bool ImpostosDosItens();
  void GravaCabecalho(const QVariantHash &Campos);
  void RessarceRetido();
  void SegundaPassagem(data::ClientDataSet &DI);
  void EscreveItem(RItemLista &r, data::ClientDataSet &DI);
  // The steps of EscreveItem, in its order.
  void ICMSDoItem(RItemLista &r);
  void CopiaValoresDoItem(RItemLista &r);
  void FCPSTARecolherDoItem(const RItemLista &r);
  void MovimentoImpostosDoItem(const RItemLista &r);
  void RateiaCabecalhoNoItem(const RItemLista &r);
  void ICMSInformadoDaImportacao(RItemLista &r);
  void CreditoSimplesNacionalDoItem(const RItemLista &r);
  void PisCofinsDoItem(RItemLista &r);
  void Conferencia();
  bool PisCofinsDaDeclaracao(RItemLista &r, data::ClientDataSet &DI);
  void PisCofinsInformados(RItemLista &r);
  void CustoDoItem(const RItemLista &r);
  RegrasCusto RegrasDoCusto() const;
  void ValoresFinaisDoItem(const RItemLista &r);
  bool TotaisFinais(data::ClientDataSet &DI);
  bool ConfereValoresPisCofinsImportacao(data::ClientDataSet &DI);
  void DistribuiSobras(double (&Sobras)[14]);
  void EscreveCabecalhoFinal();
  void DiferencialICMS();

  TContextoUnidade ctx_;
  TModuloConsolidacao s_;
  TParametros p_;
  bool &erro_;
  TDBXCallback *cb_;
  TConfiguracao cfg_;
  ListaItens itens_;  // the one owner of the item records
  TotaisPrimeiraPassagem totaisItens_;
  SomasPrimeiraPassagem somas_;
  TotaisLista totais_;
  double descontoCabecalho_ = 0;
  bool icmsOperProp_ = false;
  // Codes of the items whose part has no relation row (no stock item): the second pass finds no
  // record for them and writes neither their values nor their cost.
  QStringList semRelacao_;
  TotaisImpostos impostos_;
  TotaisRessarcimento ressarcimento_;
  SomasSegundaPassagem somas2_;
  CustoItem ultimoCusto_;
  std::vector<double> custos_;  // every item's cost amount (cents) in pass order, for the cost test
  bool simplesRemessa_ = false;  // the last CFOP read was a simple shipment
  bool creditoNosItens_ = false;  // some item carries its own Simples Nacional credit
  double retencaoPis_ = 0, retencaoCofins_ = 0;  // of the item being written
  // What the items ask again and again and the run never writes: fiscal operations, tax codes,
  // parameters, and the FCP-ST rate to collect by CFOP and supplier state.
  ConsultasGuardadas guardadas_;
  std::map<std::pair<int, QString>, double> fcpARecolher_;
};

}  // namespace consolidacao
