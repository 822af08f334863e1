#pragma once
// After the first item pass of an incoming invoice: the header's goods, IPI and quantity totals
// against the items (or, when printing, the items' totals written to the header), the pass over
// the item list that puts discounts and the freight group in cents and sums what the adjustment
// balances, and the tax-reform values of the header against the items.

#include <QString>

#include "modules/stock/consolidation/AjusteDiferencas.h"
#include "modules/stock/consolidation/ItemLista.h"

namespace consolidacao {

// The header values this phase reads, in currency units, and the two totals it replaces when
// printing (the caller stores them).
struct CabecalhoTotais {
  double TOT_MERCADORIA = 0;
  double TOT_IPI = 0;
  double TOT_QUANTIDADES = 0;
  QString CALCULAR_IPI;
  double VALDESCONTO = 0;
  double VAL_ICMS_COMO_DESCONTO = 0;
  double VAL_FRETE = 0, VAL_SEGURO = 0, VAL_EMBALAGEM = 0, VAL_ENCARGOS_FINANCEIROS = 0;
  double Reforma[19] = {};  // the header columns of ColunasReforma, in the order of CamposReforma
};

// Header column and message caption of each tax-reform value, in the order of CamposReforma.
struct ColunaReforma {
  const char *Coluna;
  const char *Legenda;
};
extern const ColunaReforma ColunasReforma[19];

// What the first item pass summed.
struct SomasPrimeiraPassagem {
  double Mercadoria = 0;
  double IPI = 0;
  double Quantidades = 0;
  double DescontoDevolucao = 0;  // the items' discounts of a returned invoice
};

struct OpcoesTotais {
  bool ImprimeNota = false;
  bool PAjustarDiferencas = false;
  bool Nota_Devolvida = false;
  int Tipo_Desconto = 0;
  bool UsarEsteVlrFreteRateio = false;
  bool ConsideraICMSInformado = false;  // the header's informed ICMS/ST values stand (settings)
  // ICMS base percentage of the dealership's freight, insurance, packaging and charges tax codes.
  double PctBaseFrete = 0, PctBaseSeguro = 0, PctBaseEmbalagem = 0, PctBaseEncargos = 0;
};

// The three stops of the totals check (each an "mtError" that raises the error flag; false then),
// the printing mode's totals written into Cabecalho, and the working header discount of a
// returned invoice. DescontoCabecalho comes in as the header's VALDESCONTO.
bool VerificaTotais(VerificadorDiferencas &Verificador, const OpcoesTotais &Opcoes,
                    const SomasPrimeiraPassagem &Somas, CabecalhoTotais &Cabecalho, double &DescontoCabecalho);

// The pass over the item list: discounts, Simples credit, relieved ICMS and the freight group in
// cents, with their totals and the tax-reform sums.
TotaisLista SegundaPassagemLista(const OpcoesTotais &Opcoes, const CabecalhoTotais &Cabecalho,
                                 double DescontoCabecalho, ListaItens &Itens);

// Warns of every tax-reform value of the header (above zero) that the items' sum misses by more
// than the tolerance. Never stops and changes nothing.
void ComparaReforma(VerificadorDiferencas &Verificador, const CabecalhoTotais &Cabecalho, const TotaisLista &Totais);

}  // namespace consolidacao
