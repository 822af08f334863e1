// The operations of the general functions module pair whose bodies live in their subject's unit:
// each method hands the unit its context (the server module's connection and before-open hook,
// the application context, the caller's callback) and the module state the unit reads or writes.

#include "core/conexao/ContextoUnidade.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/tax/ICMSDesonerado.h"
#include "modules/tax/PartilhaICMS.h"
#include "modules/tax/PrecosPecas.h"
#include "modules/tax/RegrasCST.h"
#include "modules/tax/RetencoesIR.h"
#include "modules/tax/SelecaoItens.h"
#include "modules/tax/SubstituicaoTributaria.h"
#include "modules/tax/TotalizaNF.h"
#include "modules/tax/reform/CapaMovimentoImpostos.h"
#include "modules/tax/reform/InsereMovimentoImpostos.h"
#include "modules/tax/reform/LocalClienteCST.h"
#include "modules/tax/twotax/PostagensDuasTributacoes.h"
#include "platform/runtime/Exceptions.h"

namespace {

// The numbering of the live general module (client or server).
qint64 NumeracaoGeral(data::Connection &Conexao, int Empresa, int Revenda, const QString &Tabela, const QString &Campo,
                      int Incremento) {
  if (udmGeral::dmGeral)
    return udmGeral::dmGeral->BuscaProximoNumeroTran(Conexao, Empresa, Revenda, Tabela, Campo, Incremento);
  if (udmGeral::dmGeralServer)
    return udmGeral::dmGeralServer->BuscaProximoNumeroTran(Conexao, Empresa, Revenda, Tabela, Campo, Incremento);
  throw runtime::Exception(QStringLiteral("Módulo geral não criado."));
}

// The numbering of the live general client module.
qint64 NumeracaoCliente(int Empresa, int Revenda, const QString &Tabela, const QString &Campo, int Incremento) {
  if (!udmGeral::dmGeral) throw runtime::Exception(QStringLiteral("Módulo geral não criado."));
  return udmGeral::dmGeral->BuscaProximoNumero(Empresa, Revenda, Tabela, Campo, Incremento);
}

// What the movement-tax run asks of this module.
ImpostosReforma::TServicos ServicosReforma(TdmFuncoesGerais &Modulo) {
  ImpostosReforma::TServicos s;
  s.ConsideraReforma = [&Modulo] { return Modulo.ConsiderarReformaTributaria2025(); };
  s.SQLItens = &TdmFuncoesGerais::RetornaSQLItensDaNF;
  s.CalculaItem = [&Modulo](auto &&...Argumentos) {
    return Modulo.ChamaAPICalculoMovimentoImpostos(std::forward<decltype(Argumentos)>(Argumentos)...);
  };
  s.EntraComValoresRTC = &TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda;
  s.ProximoNumero = NumeracaoGeral;
  return s;
}

}  // namespace

// --- interstate ICMS sharing (modules/tax/PartilhaICMS) -----------------------------------------
void TdmFuncoesGerais::ConfereEnderecoEntrega(const QString &PCliente, const QString &POrigem, int PContato,
                                              QString &pUF_ClienteEntrega, QString &pConsumidorFinal_ClienteEntrega,
                                              QString &pContribuinte_ClienteEntrega,
                                              QString &pIndicadorPresencao_ClienteEntrega) {
  PartilhaICMS::ConfereEnderecoEntrega(ContextoDoModulo(Servidor()), PCliente, POrigem, PContato, pUF_ClienteEntrega,
                                       pConsumidorFinal_ClienteEntrega, pContribuinte_ClienteEntrega,
                                       pIndicadorPresencao_ClienteEntrega);
}

void TdmFuncoesGerais::VeSeCalcICMSOperInter(
    const QString &PCliente, const QString &PCodCFOP, const QString &Porigem, int PContato, double PValorLiq,
    double PValIPI, QString &PUFCliente, bool &PCalcICMSOperInter, double &PPctParilhaICMSInter,
    double &PAliqICMSUFDest, double &PAliqICMSUFEnvol, double &PAliqICMSCombPobre, double &PValICMSPartilUFRem,
    double &PValICMSPartilUFDest, double &PValICMSCombPobreza, double &PVBCUFDest, double &PBCFCP,
    double &pPCT_FCP_DIFERIDO, double &pVAL_FCP_DIFERIDO, double &pVAL_FCP_EFETIVO, double &pVAL_ICMS_Normal) {
  PartilhaICMS::VeSeCalcICMSOperInter(
      ContextoDoModulo(Servidor()), {sPvTipoOS, iPvAnoDevolucao, sPvFormaCalcImpostosNT201503, dPvValICMSInterUFEnv},
      PCliente, PCodCFOP, Porigem, PContato, PValorLiq, PValIPI, PUFCliente, PCalcICMSOperInter, PPctParilhaICMSInter,
      PAliqICMSUFDest, PAliqICMSUFEnvol, PAliqICMSCombPobre, PValICMSPartilUFRem, PValICMSPartilUFDest,
      PValICMSCombPobreza, PVBCUFDest, PBCFCP, pPCT_FCP_DIFERIDO, pVAL_FCP_DIFERIDO, pVAL_FCP_EFETIVO,
      pVAL_ICMS_Normal);
}

// --- invoice header totals (modules/tax/TotalizaNF) ---------------------------------------------
void TdmFuncoesGeraisServer::TotalizaNF(data::ClientDataSet &cdsPCapa) {
  TotalizaNF::Totaliza(ContextoDoModulo(*this), cdsPCapa);
}

// --- (modules/tax/RegrasCST) ---
QString TdmFuncoesGeraisServer::RetornaCSTIPI(const QString &PEmpresa, const QString &PRevenda,
                                              const QString &PTipoTransacao, const QString &PCFOP,
                                              const QString &PPessoaFisicaJurica, const QString &PComSemValorIPI,
                                              const QString &PPosicaoFiscal, const QString &PComSemBaseIPI) {
  return RegrasCST::RetornaCSTIPI(ContextoDoModulo(*this), PEmpresa, PRevenda, PTipoTransacao, PCFOP,
                                  PPessoaFisicaJurica, PComSemValorIPI, PPosicaoFiscal, PComSemBaseIPI);
}

QString TdmFuncoesGeraisServer::RetornaCSTPisCofins(const QString &PEmpresa, const QString &PRevenda,
                                                    const QString &PTipoTransacao, const QString &PCFOP,
                                                    const QString &PPessoaFisicaJurica,
                                                    const QString &PComSemValorPisCofins, const QString &PPosicaoFiscal,
                                                    QString &sPfNatOperacaoCred, const QString &PComSemBasePisCofins,
                                                    QString &sPfNAT_REC) {
  return RegrasCST::RetornaCSTPisCofins(ContextoDoModulo(*this), PEmpresa, PRevenda, PTipoTransacao, PCFOP,
                                        PPessoaFisicaJurica, PComSemValorPisCofins, PPosicaoFiscal, sPfNatOperacaoCred,
                                        PComSemBasePisCofins, sPfNAT_REC);
}

QString TdmFuncoesGeraisServer::RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString &PCFOP,
                                                            const QString &PSubTipo, const QString &PPessoaFisJur) {
  return RegrasCST::RetornaCSTPisCofinsPorRegra(PBasePisCofins, PCFOP, PSubTipo, PPessoaFisJur);
}

void TdmFuncoesGeraisServer::RetornaBasePisCofinsRefNCM(int Empresa, int Revenda, const QString &UF,
                                                        const QString &TipoTransacao, int Cliente, int Tributacao,
                                                        const QString &p7, const QString &UFForaMunicipio,
                                                        const QString &NCM, int PIndicadorPresenca,
                                                        double &PBasePISRefNCM, double &PBaseCOFINSRefNCM,
                                                        double &PPctPisRefNCM, double &PPctCofinsRefNCM) {
  RegrasCST::RetornaBasePisCofinsRefNCM(ContextoDoModulo(*this), Empresa, Revenda, UF, TipoTransacao, Cliente,
                                        Tributacao, p7, UFForaMunicipio, NCM, PIndicadorPresenca, PBasePISRefNCM,
                                        PBaseCOFINSRefNCM, PPctPisRefNCM, PPctCofinsRefNCM);
}

bool TdmFuncoesGeraisServer::EnquadramentoIPI(int pEmpresa, int pRevenda, const QString &pTipoTransacao,
                                              int pCodigo_tribut, int pCodCliente) {
  return RegrasCST::EnquadramentoIPI(ContextoDoModulo(*this), pEmpresa, pRevenda, pTipoTransacao, pCodigo_tribut,
                                     pCodCliente);
}

double TdmFuncoesGeraisServer::BuscaAliquotaIR(int PCliente, const QString &PTipo) {
  return RegrasCST::BuscaAliquotaIR(ContextoDoModulo(*this), PCliente, PTipo);
}

void TdmFuncoesGeraisServer::RetornaIndicadorPresencaConsumidorFinal(int PEmpresa, int PRevenda, int PContato,
                                                                     const QString &POrigem, int &PIndicadorPresenca,
                                                                     bool &PConsumidorFinal) {
  RegrasCST::RetornaIndicadorPresencaConsumidorFinal(ContextoDoModulo(*this), PEmpresa, PRevenda, PContato, POrigem,
                                                     PIndicadorPresenca, PConsumidorFinal);
}

int TdmFuncoesGeraisServer::RetornaIndTotCFOP(int pEmpresa, int pRevenda, int pCFOP) {
  return RegrasCST::RetornaIndTotCFOP(ContextoDoModulo(*this), pEmpresa, pRevenda, pCFOP);
}

QString TdmFuncoesGeraisServer::RetornaUFCliente(int Empresa, int Revenda, int Cliente) {
  return RegrasCST::RetornaUFCliente(ContextoDoModulo(*this), Empresa, Revenda, Cliente);
}

QString TdmFuncoesGerais::RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString &PCFOP,
                                                      const QString &PSubTipo, const QString &PPessoaFisJur) {
  return TdmFuncoesGeraisServer::RetornaCSTPisCofinsPorRegra(PBasePisCofins, PCFOP, PSubTipo, PPessoaFisJur);
}

// --- (modules/tax/RetencoesIR) ---
void TdmFuncoesGerais::CalculaIrServico(int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico,
                                        const QString &PTipoCalculo, double PValTotal, double &PBaseTotalIR,
                                        double &PValorIrItem, double &PValorTotalItem, double &PSomatorioIRItem,
                                        double &PAliquotaIrServico, const QString &PArredondaTruncaIR) {
  RetencoesIR::CalculaIrServico(ContextoDoModulo(Servidor()), PClienteEmissaoNFServ, PContadorItem, PQtdServico,
                                PTipoCalculo, PValTotal, PBaseTotalIR, PValorIrItem, PValorTotalItem, PSomatorioIRItem,
                                PAliquotaIrServico, PArredondaTruncaIR);
}

void TdmFuncoesGerais::CalculaPCCServico(int iPfContadorItem, int iPfQtdServico, const QString &sPfTipoCalculo,
                                         const QString &sPfArredondaTruncaPCC, double dPfValServico,
                                         double dPfPAliquota, double &dPfValBaseAcumulada, double &dPfValItemAcumulado,
                                         double &dPfValItemCalculado, double &dPfDiferenca) {
  RetencoesIR::CalculaPCCServico(iPfContadorItem, iPfQtdServico, sPfTipoCalculo, sPfArredondaTruncaPCC, dPfValServico,
                                 dPfPAliquota, dPfValBaseAcumulada, dPfValItemAcumulado, dPfValItemCalculado,
                                 dPfDiferenca);
}

void TdmFuncoesGerais::CalcularIrPecas_PorItem(const QString &PEmpresa, const QString &p2,
                                               const QString &PSomaICMSRetido, const QString &POrgaoPublico,
                                               int PProduto, int PCliente, double PValTotal, double PValIcmsRetido,
                                               QString &Pcategoria, QString &PDescCategoria, double &PBaseIRItem,
                                               double &PBaseTotalIR, double &PValorIrItem, double &p14,
                                               double &PAliquotaIRItem) {
  RetencoesIR::CalcularIrPecas_PorItem(ContextoDoModulo(Servidor()), PEmpresa, p2, PSomaICMSRetido, POrgaoPublico,
                                       PProduto, PCliente, PValTotal, PValIcmsRetido, Pcategoria, PDescCategoria,
                                       PBaseIRItem, PBaseTotalIR, PValorIrItem, p14, PAliquotaIRItem);
}

void TdmFuncoesGerais::CalcularIrPecas_PorTotal(const QString &p1, const QString &PTipoNota,
                                                const QString &PTipoServicoS, const QString &PSomaICMSRetido,
                                                const QString &POrgaoPublico, int PIdentificador, int PCliente,
                                                double &PValorIrItem) {
  RetencoesIR::CalcularIrPecas_PorTotal(ContextoDoModulo(Servidor()), p1, PTipoNota, PTipoServicoS, PSomaICMSRetido,
                                        POrgaoPublico, PIdentificador, PCliente, PValorIrItem);
}

// --- (modules/tax/SubstituicaoTributaria) ------------------------------------------------------
double TdmFuncoesGeraisServer::BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                                    const QString &pTipoTransacao, const QString &pUF,
                                                    const QString &PNCM, const QString &PItemOriginal) {
  return SubstituicaoTributaria::BuscaPercMargemLucro(ContextoDoModulo(*this), pEmpresa, pRevenda, pCliente,
                                                      PCodTributacao, pTipoTransacao, pUF, PNCM, PItemOriginal);
}

double TdmFuncoesGeraisServer::RetornaAliqFCPST(int pEmpresa, int pRevenda, int pCodCFO, int pCodCliente,
                                                const QString &pUFRevenda) {
  return SubstituicaoTributaria::RetornaAliqFCPST(ContextoDoModulo(*this), pEmpresa, pRevenda, pCodCFO, pCodCliente,
                                                  pUFRevenda);
}

bool TdmFuncoesGeraisServer::RetornaICMSSTPelaDIFAL(const QString &pUFCliente) {
  return SubstituicaoTributaria::RetornaICMSSTPelaDIFAL(ContextoDoModulo(*this), pUFCliente);
}

bool TdmFuncoesGeraisServer::CalculaStVeiculoNovoPorDIFAL(const QString &pUFCliente) {
  return SubstituicaoTributaria::CalculaStVeiculoNovoPorDIFAL(ContextoDoModulo(*this), pUFCliente);
}

bool TdmFuncoesGeraisServer::RetornaFCPCompoeICMSSTDIFAL(const QString &pUFCliente) {
  return SubstituicaoTributaria::RetornaFCPCompoeICMSSTDIFAL(ContextoDoModulo(*this), pUFCliente);
}

void TdmFuncoesGeraisServer::CalculaValorICMSRetido(
    const QString &PPara_ICMS_Retido, double Quantidade, double Valor_IPI, double Pct_Margem_Lucro,
    double Base_ICMS_Retido, double Valor_Total_Item, double Aliquota_ICMS, double Aliq_ICMS_Retido,
    double ICMS_Interestadual, double &BaseF_ICMS_Retido, double &Valor_ICMS_Retido,
    double &Valor_ICMS_Operacao_Propria, double &PValFCP, const QString &PSuframa, double ValorTotalItemICMSNormal,
    double PPctCargaTribMedia, bool PUtilizaSuframaNordeste, const QString &PSomaIPIICMSCalcST,
    double PctBaseICMSRetido, const QString &PUFCliente, double PPctFECP, double PAliqFCPST,
    bool PbFCPCompoeICMSSTDIFAL, const QString &p24, bool p25, double PValICMSComoDesconto, int p27,
    const QString &p28) {
  SubstituicaoTributaria::CalculaValorICMSRetido(
      ContextoDoModulo(*this), PPara_ICMS_Retido, Quantidade, Valor_IPI, Pct_Margem_Lucro, Base_ICMS_Retido,
      Valor_Total_Item, Aliquota_ICMS, Aliq_ICMS_Retido, ICMS_Interestadual, BaseF_ICMS_Retido, Valor_ICMS_Retido,
      Valor_ICMS_Operacao_Propria, PValFCP, PSuframa, ValorTotalItemICMSNormal, PPctCargaTribMedia,
      PUtilizaSuframaNordeste, PSomaIPIICMSCalcST, PctBaseICMSRetido, PUFCliente, PPctFECP, PAliqFCPST,
      PbFCPCompoeICMSSTDIFAL, p24, p25, PValICMSComoDesconto, p27, p28);
}

void TdmFuncoesGeraisServer::CalculaValorICMSRetidoOP(double quantidade, double Base_ICMS_Operacao_Propria,
                                                      double Valor_Total_Item, double Pct_Margem_Lucro,
                                                      double Aliquota_ICMS_Ret, double &Basef_ICMS_Retido,
                                                      double &Valor_ICMS_Retido, double &Valor_ICMS_Operacao_Propria) {
  SubstituicaoTributaria::CalculaValorICMSRetidoOP(quantidade, Base_ICMS_Operacao_Propria, Valor_Total_Item,
                                                   Pct_Margem_Lucro, Aliquota_ICMS_Ret, Basef_ICMS_Retido,
                                                   Valor_ICMS_Retido, Valor_ICMS_Operacao_Propria);
}

// --- (modules/tax/PrecosPecas) -----------------------------------------------------------------
double TdmFuncoesGeraisServer::RetornaPrecoPublico(const QString &pValorizacao, bool pUsaPrecoMarkUp, int CodItem) {
  return PrecosPecas::RetornaPrecoPublico(ContextoDoModulo(*this), pValorizacao, pUsaPrecoMarkUp, CodItem);
}

double TdmFuncoesGeraisServer::DescontoLoteEconomico(int cod_item, int num_lote) {
  return PrecosPecas::DescontoLoteEconomico(ContextoDoModulo(*this), cod_item, num_lote);
}

bool TdmFuncoesGeraisServer::GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco,
                                                 TDBXCallback *cbPfMensagem, bool bPfAgenda) {
  return PrecosPecas::GravaPrecoHistorico(ContextoDoModulo(*this, cbPfMensagem), pEmpresa, pItemEstoque, pPreco,
                                          bPfAgenda);
}

bool TdmFuncoesGeraisServer::UsaPrecoMarkUp(int pEmpresa, int pRevenda) {
  return PrecosPecas::UsaPrecoMarkUp(ContextoDoModulo(*this), pEmpresa, pRevenda);
}

void TdmFuncoesGeraisServer::PovoaUsa4CasasDecimais() {
  bPvUtiliza4DecimaisPecas = PrecosPecas::Usa4CasasDecimais(ContextoDoModulo(*this));
}

// --- (modules/tax/SelecaoItens) ----------------------------------------------------------------
void TdmFuncoesGeraisServer::InsereSelecao(
    data::ClientDataSet &pcdsSelecao, const data::ClientDataSet &pcdsSelecionado, const QString &Para_ICMS_Retido,
    const QString &TipoTransacao, bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString &pValorizacao,
    const QString &SubTipoTransacao, const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST,
    const QString &CalculaICMRetVendaDE, const QString &pUFCliente, const QString &pFisjur, const QString &pSuframa,
    const QString &pSomaIPIICMSCalcST, bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual,
    double pPctCargaTribMedia, const QString &pCampoOrdem, const QString &pCampoCodigo, const QString &pCampoQuantidade,
    const QString &pCampoPreco, const QString &pCampoDesconto, const QString &pCampoPreco4Casas,
    const QString &pCampoPerDesconto, int PIndicadorPresenca, bool pCalculaComDifal) {
  SelecaoItens::InsereSelecao(ContextoDoModulo(*this), {bPvUtiliza4DecimaisPecas, sPvUFClienteAux}, pcdsSelecao,
                              pcdsSelecionado, Para_ICMS_Retido, TipoTransacao, pEnquadradoSimples, CEmpresa, CRevenda,
                              pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST,
                              CalculaICMRetVendaDE, pUFCliente, pFisjur, pSuframa, pSomaIPIICMSCalcST, pUsaPrecoMarkUp,
                              pCalculaIPIValorizacao, ICMS_InterEstadual, pPctCargaTribMedia, pCampoOrdem, pCampoCodigo,
                              pCampoQuantidade, pCampoPreco, pCampoDesconto, pCampoPreco4Casas, pCampoPerDesconto,
                              PIndicadorPresenca, pCalculaComDifal);
}

void TdmFuncoesGeraisServer::InsereUmItem(
    int Ordem, int itemestoque, double quantidade, double valor, double desconto, double pctdesconto, double val_frete,
    data::ClientDataSet &pcdsSelecao, const QString &Para_ICMS_Retido, const QString &TipoTransacao,
    bool pEnquadradoSimples, int CEmpresa, int CRevenda, const QString &pValorizacao, const QString &SubTipoTransacao,
    const QString &pIpiVendaTransacao, const QString &Categoria_Pecas_ST, const QString &CalculaICMRetVendaDE,
    const QString &pUFCliente, const QString &pFisjur, const QString &pSuframa, const QString &pSomaIPIICMSCalcST,
    bool pUsaPrecoMarkUp, bool pCalculaIPIValorizacao, double ICMS_InterEstadual, double pPctCargaTribMedia,
    const QString &pOrdemCompraCliente, const QString &pCodItemPedidoCompra, int PIndicadorPresenca,
    bool pCalculaComDifal) {
  SelecaoItens::InsereUmItem(
      ContextoDoModulo(*this), {bPvUtiliza4DecimaisPecas, sPvUFClienteAux}, Ordem, itemestoque, quantidade, valor,
      desconto, pctdesconto, val_frete, pcdsSelecao, Para_ICMS_Retido, TipoTransacao, pEnquadradoSimples, CEmpresa,
      CRevenda, pValorizacao, SubTipoTransacao, pIpiVendaTransacao, Categoria_Pecas_ST, CalculaICMRetVendaDE,
      pUFCliente, pFisjur, pSuframa, pSomaIPIICMSCalcST, pUsaPrecoMarkUp, pCalculaIPIValorizacao, ICMS_InterEstadual,
      pPctCargaTribMedia, pOrdemCompraCliente, pCodItemPedidoCompra, PIndicadorPresenca, pCalculaComDifal);
}

// --- (modules/tax/ICMSDesonerado) --------------------------------------------------------------
QString TdmFuncoesGeraisServer::RetornaICMSDESONERADO_NOVAFORMULA(int PCodigoClienteNFrm) {
  return ICMSDesonerado::RetornaICMSDESONERADO_NOVAFORMULA(ContextoDoModulo(*this), PCodigoClienteNFrm);
}

double TdmFuncoesGeraisServer::CalculaICMSItem(int PCodigoItem, int PCodigoCliente, const QString &PCodigoTransacao,
                                               double PValLiquidoItem_I, TDBXCallback *cbPfMensagem, int pEmpresa,
                                               int pRevenda, int PIndicadorPresenca, bool PConsumidorFinal) {
  return ICMSDesonerado::CalculaICMSItem(ContextoDoModulo(*this, cbPfMensagem), PCodigoItem, PCodigoCliente,
                                         PCodigoTransacao, PValLiquidoItem_I, pEmpresa, pRevenda, PIndicadorPresenca,
                                         PConsumidorFinal);
}

double TdmFuncoesGeraisServer::CalculaICMSDesoneradoVeiculo(const QString &PVeiculo, int PCodigoCliente,
                                                            const QString &PCodigoTransacao,
                                                            int PCodigoTributacaoVeiculo, double PValLiquidoVeiculo,
                                                            TDBXCallback *cbPfMensagem, int pEmpresa, int pRevenda,
                                                            int PIndicadorPresenca, bool PConsumidorFinal) {
  return ICMSDesonerado::CalculaICMSDesoneradoVeiculo(ContextoDoModulo(*this, cbPfMensagem), PVeiculo, PCodigoCliente,
                                                      PCodigoTransacao, PCodigoTributacaoVeiculo, PValLiquidoVeiculo,
                                                      pEmpresa, pRevenda, PIndicadorPresenca, PConsumidorFinal);
}

double TdmFuncoesGeraisServer::CalculaICMSDesoneradoDescLivre(int PCodigoCliente, const QString &PCodigoTransacao,
                                                              int PCodigoTributacao, int PCodigoOperacao,
                                                              double PValLiquido, TDBXCallback *cbPfMensagem,
                                                              int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                                              double PValorPisMaisValorCofins) {
  return ICMSDesonerado::CalculaICMSDesoneradoDescLivre(
      ContextoDoModulo(*this, cbPfMensagem), PCodigoCliente, PCodigoTransacao, PCodigoTributacao, PCodigoOperacao,
      PValLiquido, pEmpresa, pRevenda, PIndicadorPresenca, PValorPisMaisValorCofins);
}

// --- (modules/tax/reform/LocalClienteCST) ------------------------------------------------------
void TdmFuncoesGerais::RetornaUfMunicipioCategoriaCliente(int iPfCodigoCliente, int iPfEmpresaDest, int iPfRevendaDest,
                                                          int iPfContato, QString &sPfUf, QString &sPfMunicipio,
                                                          int &iPfCategoriaCliente, int &iPfClienteEntrega) {
  LocalClienteCST::RetornaUfMunicipioCategoriaCliente(ContextoDoModulo(Servidor()), iPfCodigoCliente, iPfEmpresaDest,
                                                      iPfRevendaDest, iPfContato, sPfUf, sPfMunicipio,
                                                      iPfCategoriaCliente, iPfClienteEntrega);
}

void TdmFuncoesGerais::RetornaIdTabelaGerCst(int &iPfIdCstIs, int &iPfIdCstIbsCbs, int &iPfIdCstRegular,
                                             QString &sPfIdReferenciaCst, const QString &sPfTipoTransacao,
                                             const QString &sPfCodFornecedor, const QString &sPfCodClassifIs,
                                             const QString &sPfCodClassifCbsIbs, const QString &sPfClassTribReg) {
  LocalClienteCST::RetornaIdTabelaGerCst(ContextoDoModulo(Servidor()), iPfIdCstIs, iPfIdCstIbsCbs, iPfIdCstRegular,
                                         sPfIdReferenciaCst, sPfTipoTransacao, sPfCodFornecedor, sPfCodClassifIs,
                                         sPfCodClassifCbsIbs, sPfClassTribReg);
}

QString TdmFuncoesGerais::ConsisteBaseECodCSTReforma(double dPfBaseCbsIbs, double dPfBaseIs, double dPfValTribCbsReg,
                                                     double dPfValTribIbsMunReg, double dPfValTribIbsUfReg,
                                                     const QString &sCstCbsIbs, const QString &sCstIs,
                                                     const QString &sCstReg) {
  return LocalClienteCST::ConsisteBaseECodCSTReforma(ContextoDoModulo(Servidor()), dPfBaseCbsIbs, dPfBaseIs,
                                                     dPfValTribCbsReg, dPfValTribIbsMunReg, dPfValTribIbsUfReg,
                                                     sCstCbsIbs, sCstIs, sCstReg);
}

int TdmFuncoesGerais::BuscaClienteTomador(int PContato) {
  return LocalClienteCST::BuscaClienteTomador(ContextoDoModulo(Servidor()), PContato);
}

// --- (modules/tax/reform/CapaMovimentoImpostos) ------------------------------------------------
void TdmFuncoesGerais::AtualizarImpostosNaCapaDaNF(int iPfNumeroNota, int iPfServidorPublico, int iPfTipoEnteGov,
                                                   int iPfTipoOperGov, int iPfContadorNota, const QString &sPfSerieNota,
                                                   const QString &sPfTipoTransacao, double dPfPercentualRedutorGov,
                                                   bool bPfEhSuframa, bool bPfEhOrgaoPublico, bool bPfEhZonaFranca,
                                                   QString &sPfMsgException, int iPfEmpresa, int iPfRevenda,
                                                   const QString &sPfIndBemMovelUsado) {
  CapaMovimentoImpostos::AtualizarImpostosNaCapaDaNF(
      ContextoDoModulo(Servidor()), iPfNumeroNota, iPfServidorPublico, iPfTipoEnteGov, iPfTipoOperGov, iPfContadorNota,
      sPfSerieNota, sPfTipoTransacao, dPfPercentualRedutorGov, bPfEhSuframa, bPfEhOrgaoPublico, bPfEhZonaFranca,
      sPfMsgException, iPfEmpresa, iPfRevenda, sPfIndBemMovelUsado);
}

QString TdmFuncoesGerais::BuscaIdMovImp() {
  return CapaMovimentoImpostos::BuscaIdMovImp(ContextoDoModulo(Servidor()), NumeracaoGeral);
}

// --- (modules/tax/twotax/PostagensDuasTributacoes) ---------------------------------------------
void TdmFuncoesGerais::ChamaGravaNotaPecPecaDuasTributacoes(int pEmpresa, int pRevenda, double pNumeroNotaFiscal,
                                                            const QString &pSerieNotaFiscal,
                                                            const QString &pTipoTransacao, int pContador) {
  PostagensDuasTributacoes::ChamaGravaNotaPecPecaDuasTributacoes(
      ContextoDoModulo(Servidor()), pEmpresa, pRevenda, pNumeroNotaFiscal, pSerieNotaFiscal, pTipoTransacao, pContador);
}

void TdmFuncoesGerais::ChamaGravaOSPecPecaDuasTributacoes(TNFRequest_Bitrib_Oficina &R) {
  PostagensDuasTributacoes::ChamaGravaOSPecPecaDuasTributacoes(ContextoDoModulo(Servidor()), NumeracaoCliente, R);
}

std::unique_ptr<data::ClientDataSet> TdmFuncoesGerais::BuscaQtdDisponivel_PecPecaDuasTributacoes(int Empresa,
                                                                                                 int Revenda,
                                                                                                 int pItemEstoque) {
  return PostagensDuasTributacoes::BuscaQtdDisponivel_PecPecaDuasTributacoes(ContextoDoModulo(Servidor()), Empresa,
                                                                             Revenda, pItemEstoque);
}

bool TdmFuncoesGerais::VerificaSeJaTemLancamentoNoOrcamento(int pOrcamento, int pNroLancamento, int pItemEstoque,
                                                            const TNFRequest_Bitrib_Oficina &R) {
  return PostagensDuasTributacoes::VerificaSeJaTemLancamentoNoOrcamento(ContextoDoModulo(Servidor()), pOrcamento,
                                                                        pNroLancamento, pItemEstoque, R);
}

double TdmFuncoesGerais::GravaOficinaMaisTrib(TNFRequest_Bitrib_Oficina &R, int pItemEstoque, double pQuantidade) {
  return PostagensDuasTributacoes::GravaOficinaMaisTrib(ContextoDoModulo(Servidor()), NumeracaoCliente, R, pItemEstoque,
                                                        pQuantidade);
}

double TdmFuncoesGerais::GravaFatMovimentoItemReferencia(const TNFRequest_bitributacao &R, int pItemEstoque, int pOrdem,
                                                         double pQuantidade, data::ClientDataSet *p5,
                                                         const QString &pComandText, const QString &pOpcao) {
  return PostagensDuasTributacoes::GravaFatMovimentoItemReferencia(ContextoDoModulo(Servidor()), R, pItemEstoque,
                                                                   pOrdem, pQuantidade, p5, pComandText, pOpcao);
}

// --- (modules/tax/reform/InsereMovimentoImpostos) ----------------------------------------------
double TdmFuncoesGerais::CalculaBaseImpostosReforma(const QString &sPfTipoItem, const QString &sPfCalculaIcmsNaoGrava,
                                                    double dPfValorItem, double dPfImpostos, double dPfAuxOutros,
                                                    double dPfExtra, double dPfExtraImpostos) {
  return ImpostosReforma::CalculaBaseImpostosReforma(sPfTipoItem, sPfCalculaIcmsNaoGrava, dPfValorItem, dPfImpostos,
                                                     dPfAuxOutros, dPfExtra, dPfExtraImpostos);
}

QString TdmFuncoesGerais::RetornaIndBemMovelUsado(const data::ClientDataSet &d) {
  return ImpostosReforma::RetornaIndBemMovelUsado(d);
}

bool TdmFuncoesGerais::ValidaCst400(int iPfCst, const QString &sPfOrigem, bool bPfEhNFEletronicaServicos,
                                    bool bPfFormularioEhNFe) {
  return ImpostosReforma::ValidaCst400(iPfCst, sPfOrigem, bPfEhNFEletronicaServicos, bPfFormularioEhNFe);
}

bool TdmFuncoesGerais::CopiaImpostosNotaReferenciada(const QString &sPfChave, const QString &sPfCodigoItem,
                                                     double dPfQuantidade, const QString &sPfOrigem, int iPfEmpresaOrig,
                                                     int iPfRevendaOrig, TResponse_GeraMovimentoImpostos &r) {
  return ImpostosReforma::CopiaImpostosNotaReferenciada(ContextoDoModulo(Servidor()), sPfChave, sPfCodigoItem,
                                                        dPfQuantidade, sPfOrigem, iPfEmpresaOrig, iPfRevendaOrig, r);
}

void TdmFuncoesGerais::GravaMovimentoImpostos(const data::ClientDataSet &d, const TResponse_GeraMovimentoImpostos &r,
                                              const QString &sPfOrigem, double dPfValorReferencia,
                                              QString &sPfSQLInsert) {
  ImpostosReforma::GravaMovimentoImpostos(ContextoDoModulo(Servidor()), NumeracaoGeral, d, r, sPfOrigem,
                                          dPfValorReferencia, sPfSQLInsert);
}

void TdmFuncoesGerais::AtualizaValoresGovernoRetaguarda(const data::ClientDataSet &d,
                                                        const TResponse_GeraMovimentoImpostos &r,
                                                        const QString &sPfOrigem, double dPfValorReferencia,
                                                        QString &sPfSQLInsert) {
  ImpostosReforma::AtualizaValoresGovernoRetaguarda(ContextoDoModulo(Servidor()), d, r, sPfOrigem, dPfValorReferencia,
                                                    sPfSQLInsert);
}

bool TdmFuncoesGerais::InsereMovimentoImpostos(int iPfNumeroNota, const QString &sPfSerieNota,
                                               const QString &sPfTipoTransacao, const QString &sPfTipoItem,
                                               const QString &sPfOrigemDaTabelaImpostos, int iPfContato,
                                               int iPfContadorNota, int iPfNumeroOs, bool bPfEhNFEletronicaServicos,
                                               bool bPfFormularioEhNFe, QString &sPfMensagem, bool &bPfEmitiuNFeDePecas,
                                               QString &sPfSQLInsert, QString &sPfMsgException, int iPfEmpresaDest,
                                               int iPfRevendaDest, int iPfEmpresaOrig, int iPfRevendaOrig) {
  return ImpostosReforma::InsereMovimentoImpostos(
      ContextoDoModulo(Servidor()), ServicosReforma(*this), iPfNumeroNota, sPfSerieNota, sPfTipoTransacao, sPfTipoItem,
      sPfOrigemDaTabelaImpostos, iPfContato, iPfContadorNota, iPfNumeroOs, bPfEhNFEletronicaServicos,
      bPfFormularioEhNFe, sPfMensagem, bPfEmitiuNFeDePecas, sPfSQLInsert, sPfMsgException, iPfEmpresaDest,
      iPfRevendaDest, iPfEmpresaOrig, iPfRevendaOrig);
}
