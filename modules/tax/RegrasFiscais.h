#pragma once
// The fiscal rules of the general sibling library as this installation answers them: the
// library of the start-up derives from the built-in one and reads the dealership database on the
// connection of the last hand-over, for the company and dealership of the context handed with
// it. RegrasFiscais::Instala (modules/RegrasFiscaisInstaladas.h) puts it in place.
//
// The state of a line: UFForaMunicipio when given; else UF when the presence indicator is 1 or
// the customer has no state; else the customer's (FAT_CLIENTE.UF_ENTREGA when ENDERECO_MALA is 1,
// else UF_COBRANCA). The tax-code lookup has no UF of its own: the dealership's takes its place.
// The category is the customer's (0 without one). A rule by NCM is looked for only when an NCM is
// given (digits, dots allowed: anything else raises runtime::Exception); the NCM rule
// (FAT_REF_NCM_COD_TRIB: NCM in range, transaction type, state, category, origin tax code)
// decides before the operation-code reference (FAT_REF_CODIGO_FISCAL: transaction type, state,
// category, tax code), each only where it fills the column asked for. TipoItem,
// EndClienteEmissaoNF and the adjustment's PEntradaSaida select nothing here.

#include "platform/siblings/VODidad01.h"

namespace UAplicacao {
class TAplicacao;
}

class TVODidad01Fiscal : public siblings::DefaultVODidad01 {
 public:
  // CODFISCAL_OPERACAO of the first matching rule; -1 when none.
  int RetornaCFO(int empresa, int revenda, const QString &uf, const QString &tipoTransacao, int cliente,
                 int tributacao, const QString &tipoItem, const QString &ufForaMunicipio, const QString &ncm,
                 int indicadorPresenca, double endClienteEmissaoNF, int sessao) override;
  // COD_TRIBUTACAO_DEST of the NCM rule or CODIGO_TRIBUTACAO of the reference, with the rule's
  // COD_BENEF_FISCAL; without a rule the code given and an empty benefit code.
  int RetornaCodTributacao(int empresa, int revenda, const QString &tipoTransacao, int codTributacao,
                           QString &codigoBeneficioFiscal, int codCliente, const QString &ncm, int indicadorPresenca,
                           int sessao) override;
  // The part's CODIGO_TRIBUTACAO_E (entradaSaida "E") or CODIGO_TRIBUTACAO_S with BASE_PIS and
  // BASE_COFINS, in the context's company; 0, the bases untouched, for an unknown part.
  int PegaCodTributacaoPeca(const QString &itemEstoque, const QString &entradaSaida, double &basePis,
                            double &baseCofins, int sessao) override;
  // Every output starts at 0. By the tax code's OPERACAO_FISCAL: 1 taxed (base = value x
  // BASE_ICM / 100 at the ALIQUOTA_ICMS of the operation code in the context's dealership, the
  // rest exempt, or other when BCRED_ISEN_OUT is "O"), 2 exempt, 3 other. Retained ICMS by
  // ZynUtils::CalculaValorICMSRetidoOP on the value at the margin when estPecasSt and the code's
  // SUBSTITUICAO is "S" (a negative result is no ST). PIS and COFINS when calculaPisCofins is
  // "S": base = value x percentPis (percentCofins) / 100, at the rate pctPis (pctCofins). The
  // "other" ICMS stays 0. Amounts in cents (ZynUtils::Arredonda).
  void CalculaImpostoNFAjuste(int codTributacao, int codFiscalOperacao, double margemLucro, double valorItem,
                              bool estPecasSt, const QString &entradaSaida, const QString &calculaPisCofins,
                              double pctPis, double pctCofins, double percentPis, double percentCofins,
                              double &baseICMS, double &aliqICMS, double &valorICMS, double &isento, double &outros,
                              double &baseICMSRet, double &valorICMSRet, double &baseICMSOutros,
                              double &aliqICMSOutros, double &valorICMSOutros, double &basePis, double &valorPis,
                              double &baseCofins, double &valorCofins, int sessao) override;

 private:
  UAplicacao::TAplicacao &AplicacaoEntregue() const;  // raises when no context was handed over
};
