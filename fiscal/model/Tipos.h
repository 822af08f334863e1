#pragma once
// The enumerations of the invoice model and the list type its parts use. Values keep the ordinal
// order the readers and writers map to their XML codes; the first value is the default of a new
// object.

#include <memory>
#include <vector>

namespace uNotaFiscalEletronicaObj {

enum TVersao { tv110, tv200, tv300, tv310, tv400 };
enum TFormaPagamento { fpAVista, fpAPrazo, fpOutros };
enum TTipoNota { tnEntrada, tnSaida };
enum TTipoImpressao { tiRetrato, tiPaisagem };
// feFSDA (security form, code 5) last, so the values before it keep their numbers.
enum TFormaEmissao {
  feNormal, feContingenciaOFF, feContingenciaSCAN, feDPEC, feSVCAN, feSVCRS, feContingenciaNFCE, feFSDA
};
enum TTipoAmbiente { taProducao, taHomologacao };
enum TFinalidade { fnNormal, fnComplementar, fnAjuste, fnDevolucaoRetorno, fnCredito, fnDebito };
enum TProcessoEmissao {
  peAplicativoContribuinte, peAvusaFisco, peAvulsaSiteFisco, peAvulsaAplicativoFisco
};
enum TModDetBaseCalculoICMS { miMargemValorAgregado, miPauta, miPrecoTabelado, miValorOperacao };
enum TModDetBaseCalculoICMSST {
  msPrecoTabelado, msListaNegativa, msListaPositiva, msListaNeutra, msMargemValorAgregado, msPauta,
  msValorOperacao
};
enum TTipoPessoa { tpPessoaJuridica, tpPessoaFisica, tpOutros };
enum TModalidadeFrete {
  pcEmitente, pcDestinatario, pcTerceito, pcProprioRemetente, pcProprioDestinataio, pcSemFrete
};
enum TTipoOperacaoVeic { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };

// A list of parts in document order. The list owns its items: the readers create an item, fill it
// and append it, and the item goes with the list.
template <class T>
using TLista = std::vector<std::unique_ptr<T>>;

}  // namespace uNotaFiscalEletronicaObj
