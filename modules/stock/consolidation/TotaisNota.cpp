#include "modules/stock/consolidation/TotaisNota.h"

#include <algorithm>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"

namespace consolidacao {

const ColunaReforma ColunasReforma[19] = {
    {"VAL_TRIBIBSUF_REG", "Valor de tributação IBS estadual regular"},
    {"VAL_TRIBIBSMUN_REG", "Valor de tributação IBS municipal regular"},
    {"VAL_TRIBCBS_REG", "Valor de tributação CBS regular"},
    {"VAL_TRIBIBSUF_GOV", "Valor de tributação IBS estadual governamental"},
    {"VAL_TRIBIBSMUN_GOV", "Valor de tributação IBS municipal governamental"},
    {"VAL_TRIBCBS_GOV", "Valor de tributação CBS governamental"},
    {"VAL_IBS", "Valor do IBS"},
    {"VAL_VNFTOT_REF_TRIB", "Valor VNFTOT "},
    {"VDIFCBS", "Valor de diferimento do CBS"},
    {"VDIFIBSUF", "Valor de diferimento do IBS Estadual"},
    {"VDIFIBSMUN", "Valor de diferimento do IBS Municipal"},
    {"BASE_CBSIBS", "Valor da base do CBS / IBS"},
    {"VAL_IBS_MUNICIPAL", "Valor da Valor do IBS Municipal"},
    {"VAL_IBS_ESTADUAL", "Valor da Valor do IBS Estadual"},
    {"VAL_CBS", "Valor da Valor do CBS"},
    {"VAL_IBS_ISENTO", "Valor da Valor do IBS Isento"},
    {"VAL_CBS_ISENTO", "Valor da Valor do CBS Isento"},
    {"BASE_IS", "Valor da base do IS"},
    {"VAL_IS", "Valor do IS"},
};

namespace {

double Arred2(double v) { return ZynUtils::ArredondaSimples(-2, v); }

// Valor × Parte / Todo; a goods total of 0 (possible only when printing) prorates nothing.
double Proporcao(double Valor, double Parte, double Todo) { return Todo == 0 ? 0 : Valor * Parte / Todo; }

// A difference of totals beyond 0.009, read past the binary noise of the subtraction (1000.009
// against 1000.00 differs by 0.009).
bool AlemDe0009(double a, double b) { return std::fabs(a - b) > 0.009 + 1e-9; }

QString Quebra() { return QStringLiteral("\r\n"); }

// A header amount prorated over some of the items by their values: each share is rounded to the
// cent and the last item prorated takes what the earlier shares left of the part of those items,
// so the shares add up to the header's figure, none of them below zero.
class Rateio {
 public:
  Rateio(double Montante, double Todo) : montante_(Montante), todo_(Todo) {}
  double Parte(double Valor, bool Ultimo) {
    acumulado_ += Valor;
    if (Ultimo) return Arred2(Arred2(Proporcao(montante_, acumulado_, todo_)) - rateado_);
    // Within what the items up to it make rounded: many shares rounded up would leave the last a
    // negative remainder (1.00 ten times and 0.01 of 0.26 gave 0.03 ten times and -0.04).
    const double parte =
        std::min(Arred2(Proporcao(montante_, Valor, todo_)), Arred2(Arred2(Proporcao(montante_, acumulado_, todo_)) - rateado_));
    rateado_ += parte;
    return parte;
  }

 private:
  double montante_, todo_, acumulado_ = 0, rateado_ = 0;
};

bool Para(VerificadorDiferencas &V, const QString &Texto) {
  V.Envia(UEnviaCallback::TTipoMensagem::Erro, Texto + Quebra() + QStringLiteral("Consolidação não será executada!"));
  V.MarcaErro();
  return false;
}

}  // namespace

bool VerificaTotais(VerificadorDiferencas &V, const OpcoesTotais &Op, const SomasPrimeiraPassagem &Somas,
                    CabecalhoTotais &Cab, double &DescontoCabecalho) {
  const QString total = QStringLiteral("###,###,##0.00");
  if (Op.ImprimeNota) {
    Cab.TOT_IPI = Somas.IPI;
    Cab.TOT_MERCADORIA = Somas.Mercadoria;
  } else if (Op.PAjustarDiferencas) {
    if (AlemDe0009(Somas.Mercadoria, Cab.TOT_MERCADORIA))
      return Para(V, (QStringLiteral("Atenção! Total de Mercadorias Informado: [%1].") + Quebra() +
                      QStringLiteral("Total de Mercadorias Calculado: [%2]."))
                         .arg(FormataMensagem(total, Cab.TOT_MERCADORIA), FormataMensagem(total, Somas.Mercadoria)));
    if (Cab.CALCULAR_IPI == u"S" && AlemDe0009(Somas.IPI, Cab.TOT_IPI))
      return Para(V, (QStringLiteral("Atenção! Total de IPI Informado: [%1].") + Quebra() +
                      QStringLiteral("Total de IPI Calculado: [%2]."))
                         .arg(FormataMensagem(total, Cab.TOT_IPI), FormataMensagem(total, Somas.IPI)));
  }
  if (Op.Nota_Devolvida) DescontoCabecalho = Somas.DescontoDevolucao == 0 ? Cab.VALDESCONTO : Somas.DescontoDevolucao;
  if (Op.PAjustarDiferencas && !Op.ImprimeNota && Cab.TOT_QUANTIDADES > 0.01 &&
      Arred2(Somas.Quantidades) != Arred2(Cab.TOT_QUANTIDADES)) {
    const QString qtd = QStringLiteral("###,##0");
    return Para(V, QStringLiteral("Foram informadas [%1] quantidades e totalizadas [%2]!")
                       .arg(FormataMensagem(qtd, Cab.TOT_QUANTIDADES), FormataMensagem(qtd, Somas.Quantidades)));
  }
  return true;
}

TotaisLista SegundaPassagemLista(const OpcoesTotais &Op, const CabecalhoTotais &Cab, double DescontoCabecalho,
                                 ListaItens &Itens) {
  TotaisLista t;
  // The header discount prorated over the items without their own: the last of them takes what
  // the earlier shares left of the part of those items, so the shares add up to the header's
  // figure. Each share rounded on its own turned 10.00 over three equal items into 9.99, the
  // header was rewritten with it, and a blocking setting refused the invoice over the cent the
  // split itself had lost.
  const bool porPercentual = Op.Tipo_Desconto == 1 || (Op.Tipo_Desconto >= 0 && DescontoCabecalho == 0);
  // The header's relieved ICMS goes the same way over the items that do not keep their own: each
  // share rounded on its own put 0.06 on two equal items of a header's 0.05 (0.025 twice, each
  // rounded up), a cent the adjustment, which only places a header above the items, left there.
  const double h = Cab.VAL_ICMS_COMO_DESCONTO;
  const auto desoneradoRateado = [&](const RItemLista &i) {
    return h > 0 && !Op.ConsideraICMSInformado && (Op.PAjustarDiferencas || !(i.Vlr_ICMS_Desonerado > 0));
  };
  std::size_t ultimoRateado = Itens.size(), ultimoDesonerado = Itens.size();
  for (std::size_t k = 0; k < Itens.size(); ++k) {
    if (Itens[k].Vlr_Desc == 0) ultimoRateado = k;
    if (desoneradoRateado(Itens[k])) ultimoDesonerado = k;
  }
  Rateio desconto(DescontoCabecalho, Cab.TOT_MERCADORIA), desonerado(h, Cab.TOT_MERCADORIA);
  for (std::size_t k = 0; k < Itens.size(); ++k) {
    RItemLista &i = Itens[k];
    if (i.Vlr_Desc == 0) {
      if (porPercentual) {
        const double total = ZynUtils::ArredondaParaPar(-2, i.Vlr_Total);
        const double desconto = ZynUtils::Arredonda(-2, i.PctDesc / 100 * total);
        i.Vlr_Desc = Arred2(ZynUtils::ArredondaParaPar(-2, desconto));
      } else {
        i.Vlr_Desc = desconto.Parte(i.Vlr_Total, k == ultimoRateado);
      }
    }
    i.Vlr_Desc = Arred2(i.Vlr_Desc);
    t.Desconto += i.Vlr_Desc;
    i.Vlr_Desc = EmCentavos(i.Vlr_Desc);
    t.DescontoCentavos += i.Vlr_Desc;

    t.CreditoSimplesNacional += i.Val_Credito_ICMS_Simples_Nac;

    if (!(h > 0)) {
      i.Vlr_ICMS_Desonerado = 0;
    } else if (Op.ConsideraICMSInformado) {
      if (i.Vlr_ICMS_Desonerado > 0) t.ICMSDesonerado += i.Vlr_ICMS_Desonerado;
    } else {
      if (desoneradoRateado(i)) i.Vlr_ICMS_Desonerado = desonerado.Parte(i.Vlr_Total, k == ultimoDesonerado);
      t.ICMSDesonerado += i.Vlr_ICMS_Desonerado;
    }

    // Prorated by share and rounded to the cent, or the item's own values in cents unrounded.
    const auto centavos = [&](double cabecalho, double proprio) {
      return Op.UsarEsteVlrFreteRateio ? ZynUtils::ArredondaSimples(0, cabecalho * i.Pct_Item * 100)
                                       : EmCentavos(proprio);
    };
    i.Vlr_Frete = centavos(Cab.VAL_FRETE, i.Vlr_Frete);
    i.Vlr_Seguro = centavos(Cab.VAL_SEGURO, i.Vlr_Seguro);
    i.Vlr_Embalagem = centavos(Cab.VAL_EMBALAGEM, i.Vlr_Embalagem);
    i.Vlr_Encargos = centavos(Cab.VAL_ENCARGOS_FINANCEIROS, i.Vlr_Encargos);
    t.Frete += i.Vlr_Frete;
    t.Seguro += i.Vlr_Seguro;
    t.Embalagem += i.Vlr_Embalagem;
    t.Encargos += i.Vlr_Encargos;

    i.Vlr_FSE = 0;
    for (const auto &[pct, valor] : {std::pair{Op.PctBaseFrete, i.Vlr_Frete}, std::pair{Op.PctBaseSeguro, i.Vlr_Seguro},
                                     std::pair{Op.PctBaseEmbalagem, i.Vlr_Embalagem},
                                     std::pair{Op.PctBaseEncargos, i.Vlr_Encargos}})
      if (pct > 0.000001) i.Vlr_FSE += pct / 100 * valor;

    for (int k = 0; k < 19; ++k) t.Reforma[k] += i.*CamposReforma[k];
  }
  return t;
}

void ComparaReforma(VerificadorDiferencas &V, const CabecalhoTotais &Cab, const TotaisLista &Totais) {
  for (int k = 0; k < 19; ++k) {
    if (!(Cab.Reforma[k] > 0)) continue;
    double diferenca = 0;
    V.VerificaDiferencaSoma(QString::fromUtf8(ColunasReforma[k].Legenda), QString(), diferenca, Cab.Reforma[k],
                            Totais.Reforma[k]);
  }
}

}  // namespace consolidacao
