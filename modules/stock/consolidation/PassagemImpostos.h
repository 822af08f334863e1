#pragma once
// The item tax pass of an incoming invoice: for every item, in order, its own ICMS with deferral
// and the exempt and other values, the ICMS of its share of freight, insurance, charges and
// packaging, its ICMS base and the PIS/COFINS of those shares, its retained ICMS (ST) and ST to
// collect, and its PIS/COFINS with the ICMS of imported goods. Each block is a function over the
// item list and the run's settings; what the blocks need of the database comes in as lookups, so
// that each block runs alone.
//
// From this pass on Vlr_ICMS, Vlr_PIS, Vlr_COFINS, Vlr_PISOutros and Vlr_COFINSOutros are held in
// hundredths, like the discount and the freight group; every other amount is in currency units.

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "modules/stock/consolidation/ItemLista.h"

namespace consolidacao {

// Valor x PctBase / 100 to Casas decimals (ties to even) plus Acrescimo, taxed at Aliquota: the
// result rounded with the small upward bias and then once more to Casas decimals, ties to even.
double CalculaImposto(int Casas, double Valor, double Aliquota, double Acrescimo, double PctBase);

// Base := ValorOperacao x PctBase / 100, Valor := Base x Aliquota / 100; each rounded to cents,
// or cut to |Casas| decimals when Arred is "N".
void CalculaBaseValorICMS(const QString &Arred, int Casas, double &Base, double &Valor, double Aliquota,
                          double PctBase, double ValorOperacao);

// Valor grossed up by the ICMS rate: Valor / ((100 - Aliquota) / 100).
double CalculaBasePorDentro(int Casas, double Aliquota, double Valor);

// To cents with the small upward bias when Tipo is "S", otherwise cut to two decimals.
double ArredondaUmValor(const QString &PTipoArredondamento, double PValor);

// The computed value only when it exceeds the imported one by more than a cent; a computed value
// below the imported one keeps the imported one.
double EscolheValorImportado(double ValorImportado, double ValorCalculado);

// A row of GER_CODIGO_TRIBUTACAO as the ICMS of freight and the like reads it.
struct RCodigoTributacao {
  double BASE_ICM = 0;
  QString OPERACAO_FISCAL;
  bool SUBSTITUICAO = false;
  QString BCRED_ISEN_OUT;
};

struct ResultadoICMSFSEE {
  double ICMS = 0;
  double Isento = 0, Outros = 0, Base = 0, ICMSReduzido = 0;
  bool Substituicao = false;
};

// ICMS of an amount of freight (insurance, charges, packaging) under a tax code; no code row gives
// all zero.
ResultadoICMSFSEE CalculaICMSFSEE(const QString &PArredonda, const QString &PBCReduz, double PValor,
                                  double PAliq_ICMS, const std::optional<RCodigoTributacao> &Codigo);

// What the blocks read of the database, each a lookup the run binds to its module (empty: the
// lookup finds nothing).
struct ConsultasImpostos {
  // GER_CODIGO_TRIBUTACAO row of a code of the current company.
  std::function<std::optional<RCodigoTributacao>(int)> CodigoTributacao;
  // ICMS base percentage of a tax code for the freight group (negated for a substitution code
  // when the parts stock does not work with ST).
  std::function<double(int)> PctBaseICMS;
  // ALIQUOTA_ICMS of a CFOP of the current dealership.
  std::function<double(int)> AliquotaICMS;
  // PCT_ACRES_CARGATRIB surcharge of a tax code for the header's customer and transaction.
  std::function<double(int)> PctAcrescimoCargaTributaria;
  // The part is taxed by IPI (for the parts IPI switch).
  std::function<bool(int)> ItemTributaIPI;
};

// Header values, settings and parameters the pass reads.
struct ContextoImpostos {
  // header
  bool ConsideraICMSSTXML = false;     // CONSIDERA_ICMS_ST_XML
  bool SomaIPIBaseICMS = false;        // SOMA_IPI_BASE_ICMS
  bool CalcularIPI = false;            // CALCULAR_IPI
  bool BaseICMSRetidoBruto = false;    // BASE_ICMS_RETIDO_BRUTO
  bool BaseCalculoReduzida = false;    // BASE_CALCULO_REDUZIDA
  bool NotaImportada = false;          // NOTA_PRODUTO_IMPORTADO
  bool ICMSDesoneradoDescontado = false;  // ICMSDESONERADO_DESCONTADONOTA
  bool CalcBaseICMSLeiMG = false;      // CALC_BASE_ICMS_LEI_MG
  bool FreteUsaCodTributItem = false;  // FRETE_USA_CODTRBUT_ITEM
  bool SomarICMSSTBasePisCofins = false;  // SOMAR_ICMSST_BASE_PISCOFINS
  bool ConsiderarPisCofinsXML = false;    // CONSIDERAR_PISCOFINS_XML
  double VAL_ICMS = 0;
  double VAL_ICMS_RETIDO = 0, VAL_BASE_ICM_RETIDO = 0;
  double BASE_ICMSRET_ARECOLHER = 0, VALOR_ICMSRET_ARECOLHER = 0;
  double IMPOSTO_IMPORTACAO = 0;
  double TOT_MERCADORIA = 0, VAL_DESP_ADUANEIRA = 0, VAL_PESO_LIQUIDO = 0, VAL_MAJORACAO_COFINS = 0;
  int CFOP_ICMS_FRETE = 0;
  // settings
  QString Subtipo;                     // SUBTIPO_TRANSACAO letter
  QString ModoPisCofins;               // CALCULA_PIS_COFINS
  bool DivisaoOutros = false;          // the exempt-or-other switch is "O"
  bool SomenteValoresXML = false;
  bool ImportaST = false;              // IMPORTA_MVA "R" with IMPORTA_CST "T"
  bool MarcaRENA = false;              // the dealership's brand is "RENA"
  bool TributaIPIPecas = false;
  bool NaoTiraICMSFretePF = false;     // NAOTIRA_ICMS_FRETEPF_ICMRET
  bool IPIBasePis = false;             // IPI in the PIS/COFINS base
  bool ExcluirICMSBasePisCofins = false, ExcluirICMSDiferBasePisCofins = false, ExcluirFCPBasePisCofins = false;
  // the component codes, base percentages and rates of freight, insurance, charges and packaging
  int CodFSEE[4] = {};
  double PctBaseFSEE[4] = {};
  double AliqFSEE[4] = {};
  // sums of the first pass over the substitution and to-collect items
  double SomaItensST = 0, SomaItensSTARecolher = 0;
  // parameters
  bool UsarEstesVlrsICMSOutros = false, EstPecas_ST = false, Nota_Devolvida = false;
  bool PAjustarDiferencas = false, UsarEstesVlrsICMSRet = false, UsarEstesVlrsICMSRetRecol = false;
  bool Soma_FretePF_ICMRet = false, UsarBasePisCofinsInformada = false;

  bool SubtipoDevolucaoOuTransferencia() const { return Subtipo == u"D" || Subtipo == u"T"; }
};

// Sums of the pass, zero at its start.
struct TotaisImpostos {
  double ICMSAnteriores = 0;  // own ICMS of the taxed items before the last
  double DiferencaReduzido = 0;
  std::size_t MaiorReduzido = 0;
  double MaiorDiferencaReduzido = 0;
  double AuxOutrosBase = 0, AuxOutrosICMS = 0;
  // FSEE: base, ICMS, exempt, other, reduced difference, deferred
  double BaseFSEE = 0, ICMSFSEE = 0, IsentoFSEE = 0, OutrosFSEE = 0, ReduzidoFSEE = 0, DiferidoFSEE = 0;
  Centavos ICMSNaoST[4] = {};  // freight, insurance, charges, packaging
  double BaseFrete = 0, OutrosFrete = 0;
  double BaseICMS = 0, ICMS = 0, Isento = 0, Outros = 0, Diferido = 0, DiferidoFSEEItens = 0;
  std::size_t MaiorICMS = 0, MaiorAuxOutros = 0;
  double ValorMaiorICMS = 0, ValorMaiorAuxOutros = 0;
  double PISOutros = 0, BasePISOutros = 0, COFINSOutros = 0, BaseCOFINSOutros = 0;
  bool ICMSForaDaNota = false;
  double BaseST = 0, ValorST = 0, STARecolher = 0;
  std::size_t MaiorBaseST = 0;
  double ValorMaiorBaseST = 0;
  std::size_t ItemAtual = 0;  // the item the consolidation worked on last (after the ST checks)
  double RetidoRestante = 0;
  // the header's retained base and to-collect base and value handed out so far
  double BaseRetidaRepartida = 0, BaseARecolherRepartida = 0, ValorARecolherRepartido = 0;
  double BaseValorPisCofins = 0;
  // the header's customs expenses and COFINS increase handed out so far (imported goods)
  double AduaneiraRepartida = 0, MajoracaoRepartida = 0;
  // the header's import duty handed out so far (the Minas Gerais import base)
  double ImpostoImportacaoRepartido = 0;
};

// The totals as the pass starts them: the freight totals from the header's stored values when the
// freight has codes of its own, the retained ICMS still to hand out at the header's.
TotaisImpostos IniciaTotais(const ContextoImpostos &C);

// The blocks of one item (Itens[i]), in the order the pass runs them.
void BlocoICMSProprio(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens, std::size_t i,
                      TotaisImpostos &T);
void BlocoICMSFSEE(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens, std::size_t i,
                   TotaisImpostos &T);
void BlocoBaseICMS(const ContextoImpostos &C, ListaItens &Itens, std::size_t i, TotaisImpostos &T);
void BlocoICMSRetido(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens, std::size_t i,
                     TotaisImpostos &T);
void BlocoPisCofinsImportados(const ContextoImpostos &C, ListaItens &Itens, std::size_t i, TotaisImpostos &T);

// The whole pass over the list.
TotaisImpostos PassagemImpostos(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens);

}  // namespace consolidacao
