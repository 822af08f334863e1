#include "modules/stock/consolidation/AjusteDiferencas.h"

#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"

namespace consolidacao {

QString FormataMensagem(const QString &Mascara, double Valor) {
  static const runtime::FormatSettings ptBR;  // Brazilian by construction
  return runtime::FormatFloat(Mascara, Valor, ptBR);
}

namespace {

const QString kNaoExecuta = QStringLiteral("Consolidação não será executada!");

QString Formata(double Valor) { return FormataMensagem(QStringLiteral("###,##0.00"), Valor); }

QString MaiorQuePermitido(const QString &Informado, const QString &Calculado, const QString &Campo) {
  return QStringLiteral("A Diferença entre o valor informado [%1] e o valor calculado [%2] do campo [%3] é "
                        "maior que o permitido.")
      .arg(Informado, Calculado, Campo);
}

template <typename T>
double Soma(const ListaItens &Itens, T RItemLista::*Campo) {
  double s = 0;
  for (const RItemLista &i : Itens) s += i.*Campo;
  return s;
}

}  // namespace

void VerificadorDiferencas::Envia(UEnviaCallback::TTipoMensagem Tipo, const QString &Texto) {
  UEnviaCallback::Envia(cb_, {Tipo, Texto});
}

bool VerificadorDiferencas::VerificaDiferencaSoma(const QString &Campo, const QString &, double &Diferenca,
                                                  double ValorInformado, double ValorCalculado) {
  const double d = ZynUtils::Arredonda(-2, ValorInformado - ValorCalculado);
  Diferenca = 0;
  if (!(std::fabs(d) - regras_.ToleraEntrada > 0.0001)) return false;
  Avisa(QStringLiteral("Existe Diferença entre o valor informado [%1] e o valor somado [%2] do campo [%3]. Será "
                       "considerado o valor da soma dos itens!")
            .arg(Formata(ValorInformado), Formata(ValorCalculado), Campo));
  return true;
}

bool VerificadorDiferencas::VerificaDiferencaValor(const QString &Campo, const QString &Mostra, double &Diferenca,
                                                   double ValorCalculado, double ValorInformado) {
  Diferenca = ZynUtils::Arredonda(-2, ValorInformado - ValorCalculado);
  const QString informado = Formata(ValorInformado);
  const QString calculado = Formata(ValorCalculado);
  const QString bloqueio = MaiorQuePermitido(informado, calculado, Campo) + QStringLiteral("\r\n\r\n") + kNaoExecuta;
  if (std::fabs(Diferenca) - regras_.ToleraEntrada > 0.0001) {
    // Mostra silences the notice of which value is kept, not a stop: blocked, the consolidation
    // ends here and says why, as it does for a difference within the tolerance.
    if (regras_.Bloqueia())
      Avisa(bloqueio);
    else if (Mostra == u"S")
      Avisa(MaiorQuePermitido(informado, calculado, Campo) +
            QStringLiteral("\r\nSerá considerado o valor [%1], conforme parâmetro [Tratar diferenças de valores "
                           "na entrada de peças pelo valor:] em Peças - Parâmetros, aba [Compras].")
                .arg(regras_.MantemInformado() ? QStringLiteral("Informado") : QStringLiteral("Calculado")));
    return true;
  }
  if (Diferenca != 0) {
    if (regras_.Bloqueia()) Avisa(bloqueio);
    return true;
  }
  Diferenca = 0;
  return false;
}

bool VerificadorDiferencas::VerificaValorNegativo(const QString &Campo, double ValorAjustado, double Diferenca) {
  if (!(ValorAjustado < 0)) return false;
  Avisa(QStringLiteral("O Valor da diferença [%1] ajustado no campo [%2], deixou o mesmo negativo [%3].\r\n")
            .arg(Formata(Diferenca), Campo, Formata(ValorAjustado)) +
        kNaoExecuta);
  erro_ = true;
  return true;
}

namespace {

// A header amount prorated over the items in cents: whatever the items miss goes to Destino.
void AcertaCentavos(ListaItens &Itens, RItemLista &Destino, double ValorCabecalho, Centavos RItemLista::*Campo) {
  const Centavos diferenca = ZynUtils::ArredondaSimples(0, EmCentavos(ValorCabecalho)) - Soma(Itens, Campo);
  Destino.*Campo += diferenca;
}

}  // namespace

bool AjustaDiferencasCabecalho(VerificadorDiferencas &V, const OpcoesAjuste &Opcoes, const CabecalhoDiferencas &Cab,
                               TotaisLista &Totais, ListaItens &Itens, double &DescontoCabecalho) {
  if (Opcoes.PAjustarDiferencas && !Opcoes.SomenteValoresXML && !Itens.empty()) {
    RItemLista &maior = Itens[IndiceMaiorItem(Itens, &RItemLista::Pct_Item)];

    // Relieved ICMS taken as discount: only a header above the items is placed, without a check.
    const double desonerado = Soma(Itens, &RItemLista::Vlr_ICMS_Desonerado);
    if (Cab.VAL_ICMS_COMO_DESCONTO > 0 && Cab.VAL_ICMS_COMO_DESCONTO - desonerado > 0.001)
      maior.Vlr_ICMS_Desonerado += ZynUtils::Arredonda(-2, Cab.VAL_ICMS_COMO_DESCONTO - desonerado);

    RItemLista &maiorDesconto = Itens[IndiceMaiorItem(Itens, &RItemLista::Vlr_Desc)];
    if (!ReacaoPadrao(V, QStringLiteral("Valor do Desconto"), QStringLiteral("S"), Totais.Desconto, Cab.VALDESCONTO,
                      V.Regras().MantemInformado() || Opcoes.Tipo_Desconto == 1, [&](double d) {
                        // The header discount is the items' sum: the placed difference is part of it,
                        // or the header would no longer match its own items.
                        maiorDesconto.Vlr_Desc += EmCentavos(d);
                        Totais.DescontoCentavos += EmCentavos(d);
                        return EmReais(maiorDesconto.Vlr_Desc);
                      }))
      return false;

    RItemLista &maiorCredito = Itens[IndiceMaiorItem(Itens, &RItemLista::Val_Credito_ICMS_Simples_Nac)];
    if (!ReacaoPadrao(V, QStringLiteral("Diferença Simples Nacional"), QStringLiteral("S"),
                      Totais.CreditoSimplesNacional, Cab.VAL_CREDITO_ICMS_SIMPLES_NAC, V.Regras().MantemInformado(),
                      [&](double d) {
                        maiorCredito.Val_Credito_ICMS_Simples_Nac += d;
                        Totais.CreditoSimplesNacional += d;
                        return maiorCredito.Val_Credito_ICMS_Simples_Nac;
                      }))
      return false;

    if (Cab.RATEIO_PIS_COFINS_FPF_TUDO == u"S" && std::fabs(Cab.VAL_FRETE_PF) > 0.001) {
      const double diferenca = Cab.VAL_FRETE_PF - Soma(Itens, &RItemLista::Base_PIS_FPF);
      if (std::fabs(diferenca) > 0.001) {
        RItemLista &item = Itens[IndiceMaiorItem(Itens, &RItemLista::Base_PIS_FPF)];
        if (std::fabs(item.PctPISItem) > 0.001) {
          item.Base_PIS_FPF += diferenca;
          item.VAL_PIS_FPF = ZynUtils::Arredonda(-2, item.PctPISItem / 100 * item.Base_PIS_FPF);
        }
        if (std::fabs(item.PctCOFINSItem) > 0.001) {
          item.Base_COFINS_FPF += diferenca;
          item.VAL_COFINS_FPF = ZynUtils::Arredonda(-2, item.PctCOFINSItem / 100 * item.Base_COFINS_FPF);
        }
      }
    }
  }
  // Header amounts the first pass prorated by share: the items must add up to them to the cent,
  // whether or not differences are adjusted. The cents are the split's own, not a difference
  // between what was informed and what was computed: left out, the items (and their cost) fell a
  // cent short of the header's 10.00 of freight over three equal items.
  if (!Opcoes.SomenteValoresXML && !Itens.empty()) {
    RItemLista &maior = Itens[IndiceMaiorItem(Itens, &RItemLista::Pct_Item)];
    if (!Cab.CONSIDERA_ICMS_ST_XML && Opcoes.UsarEsteVlrFreteRateio) {
      AcertaCentavos(Itens, maior, Cab.VAL_FRETE, &RItemLista::Vlr_Frete);
      AcertaCentavos(Itens, maior, Cab.VAL_SEGURO, &RItemLista::Vlr_Seguro);
      AcertaCentavos(Itens, maior, Cab.VAL_EMBALAGEM, &RItemLista::Vlr_Embalagem);
      AcertaCentavos(Itens, maior, Cab.VAL_ENCARGOS_FINANCEIROS, &RItemLista::Vlr_Encargos);
    }
    // The buyer-paid freight and its ICMS are prorated from the header on every road, whatever
    // happens to the rest of the freight group: their cents are placed on every road too, or an
    // invoice that takes the items' own freight lost them from the items and from the cost.
    AcertaCentavos(Itens, maior, Cab.VAL_FRETE_PF, &RItemLista::Vlr_FretePF);
    AcertaCentavos(Itens, maior, Cab.VAL_ICMS_FRETE_PF, &RItemLista::Vlr_ICMS_FretePF);
  }
  DescontoCabecalho = ZynUtils::ArredondaSimples(-2, EmReais(Totais.DescontoCentavos));
  return true;
}

}  // namespace consolidacao
