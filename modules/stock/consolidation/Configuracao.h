#pragma once
// The settings of one consolidation of an incoming invoice, read once from the database when the
// run starts (the transaction type, the dealership, the parts parameters, the invoice's XML-import
// row) and the header values the later phases compare, as they stood then. A missing row reads as
// empty text and 0: a zero tolerance makes every difference count.

#include <QHash>
#include <QString>

#include "modules/stock/consolidation/ModuloConsolidacao.h"

struct TContextoUnidade;
namespace data {
class ClientDataSet;
}

namespace consolidacao {

// Header values read once by column name: numbers (null as 0) and texts (null as empty).
class TValoresCabecalho {
 public:
  void Le(const data::ClientDataSet &cdsNota);
  // A column the header was not read for is a fault of the caller: it raises.
  double Valor(const char *Coluna) const;
  QString Texto(const char *Coluna) const;
  bool Marcado(const char *Coluna) const { return Texto(Coluna) == u"S"; }
  void AlteraValor(const char *Coluna, double Valor) { numeros_[QLatin1String(Coluna)] = Valor; }

 private:
  QHash<QString, double> numeros_;
  QHash<QString, QString> textos_;
};

struct TConfiguracao {
  double ToleraEntrada = 0;         // FAT_TOLERANCIA.TOLERA_ENTRADA
  QString ModoPisCofins;            // CALCULA_PIS_COFINS, "N" for a Zona Franca return
  QString Tipo;                     // "E" entry, "S" exit
  QString Subtipo;                  // "D" return, ...
  QString ModoPisCofinsFretePF;     // CALCULA_PIS_COFINS_FPF
  QString MarcarItensConfere;
  bool RetencaoPisCofins = false;
  double PctAcrescCustoMed = 0;
  QString AplicaPctAcrescCustoMed;  // "N" when null
  bool ICMSRetFretePFNaoTira = false;  // GER_REVENDA.NAOTIRA_ICMS_FRETEPF_ICMRET

  // Tax codes of freight, insurance, financial charges and packaging (packaging takes the
  // charges' code) and the ICMS base percentage each gives.
  int CodFrete = 0, CodSeguro = 0, CodEncargos = 0, CodEmbalagem = 0;
  double PctBaseFrete = 0, PctBaseSeguro = 0, PctBaseEncargos = 0, PctBaseEmbalagem = 0;

  int CodReduzido = 0;               // GER_REVENDA.COD_TRIBUT_BCRED
  double PctBaseReduzida = 0;
  QString DivisaoReduzida;           // BCRED_ISEN_OUT of the reduced-base code ("O" other)
  QString BaseReduzidaNota = QStringLiteral("N");

  QString BloqueiaDiferenca;         // PEC_PARAMETRO.BLOQ_ENT_S_ICMS_OU_ICMSRETIDO
  QString TrataDiferenca;            // DIFERENCA_INFORMADO_CALCULADO, "I" when null
  bool BloqueiaInventario = false;
  bool SomenteValorXMLPedido = false;

  bool IPIBasePis = false, LucroPresumido = false;
  double PctPisRevenda = 0, PctCofinsRevenda = 0;
  bool EntradaIndustrializacao = false;
  QString SomarICMSSTBasePisCofins;

  QString FonteAliquotaICMS;         // "T": the operation's rate and the tax code's bases
  QString ModoMVA, ModoCST;
  double BaseICMSInformada = 0, ICMSInformado = 0;
  bool RecalculaMVA = false;
  bool SomenteValoresXML = false;    // the values imported from the supplier's XML stand
  bool ConsideraICMSInformado = false;
  bool ConsideraPisCofinsInformado = false;

  TValoresCabecalho Cabecalho;
};

// ICMS base percentage of a tax code for the freight group: 0 without a row, for a base of
// (almost) 0 and for an exempt code (OPERACAO_FISCAL "2"); negated for a substitution code when
// the parts stock does not work with ICMS ST.
double BuscaPctBaseICMS(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo, int CodTributacao,
                        bool EstPecas_ST);

// Reads the settings and the header values; cdsNota must be open on the invoice. Also sets the
// module's PIS/COFINS-base, Zona Franca, presence and final-consumer switches.
TConfiguracao CarregaConfiguracao(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo, bool EstPecas_ST);

}  // namespace consolidacao
