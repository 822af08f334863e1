#pragma once
// Informed header totals against the sum of the items while an incoming invoice is consolidated:
// the difference check and the negative check that every comparison of the consolidation uses,
// and the first adjustment, which puts the difference of each prorated header value on one item so
// that the items add up to the header.

#include <QString>

#include "common/callback/EnviaCallback.h"
#include "modules/stock/consolidation/ItemLista.h"
#include "platform/remote/Callback.h"

namespace consolidacao {

// A number in a message of the consolidation: always the Brazilian way, whatever the process's
// settings say.
QString FormataMensagem(const QString &Mascara, double Valor);

// The switches of the parts parameters and the tolerance that govern a reported difference.
struct RegrasDiferenca {
  double ToleraEntrada = 0;          // FAT_TOLERANCIA.TOLERA_ENTRADA
  QString BloqueiaDiferenca;         // PEC_PARAMETRO.BLOQ_ENT_S_ICMS_OU_ICMSRETIDO ("S" stops)
  QString TrataDiferenca;            // PEC_PARAMETRO.DIFERENCA_INFORMADO_CALCULADO ("I" or null:
                                     // the informed value; any other: the computed value)
  bool Bloqueia() const { return BloqueiaDiferenca == u"S"; }
  bool MantemInformado() const { return TrataDiferenca.isEmpty() || TrataDiferenca == u"I"; }
};

// The two checks, talking through the consolidation's message callback and raising its error flag.
class VerificadorDiferencas {
 public:
  VerificadorDiferencas(const RegrasDiferenca &Regras, TDBXCallback *cbPfMensagem, bool &pNotaEntradaErro)
      : regras_(Regras), cb_(cbPfMensagem), erro_(pNotaEntradaErro) {}

  // True when informed and computed differ (Diferenca then holds the difference rounded to cents);
  // beyond the tolerance it warns when Mostra is "S", and whenever differences block it says the
  // consolidation will not run. False, with Diferenca 0, when they agree.
  bool VerificaDiferencaValor(const QString &Campo, const QString &Mostra, double &Diferenca,
                              double ValorCalculado, double ValorInformado);
  // True, after the message and with the error flag raised, when the adjusted value is negative.
  bool VerificaValorNegativo(const QString &Campo, double ValorAjustado, double Diferenca);

  // The tax-reform comparison: warns (true) when the informed value misses the items' sum by more
  // than the tolerance; Diferenca always ends at 0, as nothing is placed.
  bool VerificaDiferencaSoma(const QString &Campo, const QString &Mostra, double &Diferenca, double ValorInformado,
                             double ValorCalculado);

  const RegrasDiferenca &Regras() const { return regras_; }
  void MarcaErro() { erro_ = true; }
  // One message of the given kind (an error, a warning) through the callback.
  void Envia(UEnviaCallback::TTipoMensagem Tipo, const QString &Texto);

 private:
  void Avisa(const QString &Texto) { Envia(UEnviaCallback::TTipoMensagem::Aviso, Texto); }
  RegrasDiferenca regras_;
  TDBXCallback *cb_;
  bool &erro_;
};

// The reaction every header comparison shares: a reported difference stops when differences
// block; otherwise, when Aplica, Ajusta places it on the item and the negative check of the
// item's new value may still stop. False when the consolidation must stop.
template <typename Ajuste>
bool ReacaoPadrao(VerificadorDiferencas &V, const QString &Campo, const QString &Mostra, double Calculado,
                  double Informado, bool Aplica, Ajuste Ajusta) {
  double diferenca = 0;
  if (!V.VerificaDiferencaValor(Campo, Mostra, diferenca, Calculado, Informado)) return true;
  if (V.Regras().Bloqueia()) {
    V.MarcaErro();
    return false;
  }
  if (!Aplica) return true;
  const double ajustado = Ajusta(diferenca);
  return !V.VerificaValorNegativo(Campo, ajustado, diferenca);
}

// The header values the adjustment compares, in currency units, as read from cdsNota.
struct CabecalhoDiferencas {
  double VAL_ICMS_COMO_DESCONTO = 0;
  double VALDESCONTO = 0;
  double VAL_CREDITO_ICMS_SIMPLES_NAC = 0;
  bool CONSIDERA_ICMS_ST_XML = false;
  double VAL_FRETE = 0;
  double VAL_SEGURO = 0;
  double VAL_EMBALAGEM = 0;
  double VAL_ENCARGOS_FINANCEIROS = 0;
  double VAL_FRETE_PF = 0;
  double VAL_ICMS_FRETE_PF = 0;
  QString RATEIO_PIS_COFINS_FPF_TUDO;
};

struct OpcoesAjuste {
  bool PAjustarDiferencas = false;
  bool SomenteValoresXML = false;    // the values imported from the supplier's XML stand
  bool UsarEsteVlrFreteRateio = false;
  int Tipo_Desconto = 0;
};

// Runs the adjustment (when asked for and not in XML-values-only mode) and then sets
// DescontoCabecalho to the items' discounts rounded to cents. False when the consolidation must
// stop (the check has told the user and raised the error flag).
bool AjustaDiferencasCabecalho(VerificadorDiferencas &Verificador, const OpcoesAjuste &Opcoes,
                               const CabecalhoDiferencas &Cabecalho, TotaisLista &Totais,
                               ListaItens &Itens, double &DescontoCabecalho);

}  // namespace consolidacao
