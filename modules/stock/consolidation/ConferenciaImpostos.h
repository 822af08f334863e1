#pragma once
// After the item tax pass of an incoming invoice: the retained ICMS (ST) and the ICMS of freight,
// insurance and packaging of the items against the header, and the header totals that follow
// from the items (checked against the header's informed values first in the normal mode).

#include <QString>
#include <QVariantHash>
#include <cstddef>

#include "modules/stock/consolidation/AjusteDiferencas.h"
#include "modules/stock/consolidation/PassagemImpostos.h"

namespace consolidacao {

struct ContextoConferenciaST {
  bool PAjustarDiferencas = false, SomenteValoresXML = false, ConsideraICMSSTXML = false;
  bool UsarEstesVlrsICMSRet = false, UsarEstesVlrsICMSRetRecol = false, ImportaST = false;
  double VAL_BASE_ICM_RETIDO = 0, VAL_ICMS_RETIDO = 0;
  bool FreteUsaCodTributItem = false, BaseCalculoReduzida = false;
  double VAL_FRETE = 0, VAL_SEGURO = 0, VAL_EMBALAGEM = 0;
  // The freight (the header's freight CFOP), insurance, charges and packaging codes and rates.
  int CodFSEE[4] = {};
  double AliqFSEE[4] = {};
  std::size_t MaiorItem = 0;  // the item that takes rounding remainders
};

// The two ST checks (false when the consolidation must stop), then the freight group's ICMS put in
// line with the header on the largest item, rounded as the item the consolidation worked on last
// (T.ItemAtual, set here). SomaICMSComponentes is the header's sum of the four
// component ICMS values; it is replaced by the items' when the header has none.
bool ConfereRetidoEFrete(VerificadorDiferencas &V, const ContextoConferenciaST &C, const ConsultasImpostos &Q,
                         ListaItens &Itens, TotaisImpostos &T, double &SomaICMSComponentes);

struct ContextoTotaisCabecalho {
  bool SomenteValoresXML = false, ImprimeNota = false, PAjustarDiferencas = false;
  bool UsarEstesVlrsICMSNormal = false, UsarEstesVlrsICMSOutros = false;
  bool NotaImportada = false, SomaIPIBaseICMS = false, FreteUsaCodTributItem = false;
  bool ICMSOperacaoPropria = false;  // any item has GravarICMSOperProp
  QString ICMSSTBruto = QStringLiteral("N");
  double TOT_IPI = 0;
  double ICMSInformado = 0, BaseICMSInformada = 0;
  double SomaICMSComponentes = 0;  // as ConfereRetidoEFrete left it
  double VAL_FRETE = 0, VAL_SEGURO = 0, VAL_EMBALAGEM = 0, VAL_ENCARGOS_FINANCEIROS = 0;
  double DescontoCabecalho = 0;
  // The header as it stands, read by the checks and the clearing rules; its ICMS base and value,
  // which the direct mode adds the aux-outros totals to when it keeps an imported invoice's own.
  double VAL_BASE_ICMS = 0, VAL_ICMS = 0;
  double DIFERENCA_ICMS_REDUZIDO = 0, BASE_ICMS_AUX_OUTROS = 0, VALOR_ICMS_AUX_OUTROS = 0;
  double VAL_ICM_FRETE_SEGURO = 0, BASE_ICMS_FSEE = 0, VAL_OUTROS_FSEE = 0, VAL_ISENTO_FSEE = 0,
         DIFER_ICMS_REDUZ_FSEE = 0, VAL_ICMS_DIFERIDO_FSEE = 0;
  // The item the consolidation worked on last.
  bool UltimoTemICMSRetARecolher = false, UltimoTemSTXML = false, UltimoAntecipado = false;
  bool ImportaST = false;
};

// The header fields to write, by column; the caller edits and posts the header with them. False
// when a check of the normal mode stops the consolidation (nothing is then to be written).
bool TotaisCabecalho(VerificadorDiferencas &V, const ContextoTotaisCabecalho &C, ListaItens &Itens,
                     TotaisImpostos &T, QVariantHash &Campos);

}  // namespace consolidacao
