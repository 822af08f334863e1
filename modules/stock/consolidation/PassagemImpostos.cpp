#include "modules/stock/consolidation/PassagemImpostos.h"

#include <algorithm>
#include <cmath>

#include "common/zynutils/Numeros.h"

namespace consolidacao {

namespace {

double Par(double v) { return ZynUtils::ArredondaParaPar(-2, v); }        // ties to even
double Simples(double v) { return ZynUtils::ArredondaSimples(-2, v); }    // ties away from zero
double Centesimos(double v) { return v == 0 ? 0 : ZynUtils::ArredondaSimples(0, v * 100); }
double Corta(double v) { return ZynUtils::TruncaDecimais(2, v); }

double ValorLiquido(const RItemLista &I) { return I.Vlr_Total - EmReais(I.Vlr_Desc); }
double ValorReferencia(const ContextoImpostos &C, const RItemLista &I) {
  return C.BaseICMSRetidoBruto && C.MarcaRENA ? I.Vlr_Total : ValorLiquido(I);
}
bool IPINaBaseICMS(const ContextoImpostos &C, const RItemLista &I) {
  return C.SomaIPIBaseICMS && I.Calcula_icms_antecipado != u"S";
}
Centavos SomaFSEE(const RItemLista &I) { return I.Vlr_Frete + I.Vlr_Seguro + I.Vlr_Encargos + I.Vlr_Embalagem; }
bool CargaTributariaST(const ContextoImpostos &C, const RItemLista &I) {
  return C.EstPecas_ST && I.CalculaSTCargaTrib && I.TemICMSRetARecolher && I.Vlr_Base_ICMS_RT_IMPORTADO_NFE == 0;
}
// A share of a header amount; a total of 0 (a printed invoice may have one) prorates nothing.
double Parte(double Valor, double Todo) { return Todo == 0 ? 0 : Valor / Todo; }
QString SN(bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); }
// The deferred share of an ICMS already computed on its (possibly reduced) base: the base
// percentage is in that ICMS once and must not cut the deferral a second time, or a full deferral
// of a reduced-base item would leave part of its ICMS due.
double ICMSDiferido(double ICMS, double AliqDiferimento) { return CalculaImposto(2, ICMS, AliqDiferimento, 0, 100); }

}  // namespace

double CalculaImposto(int Casas, double Valor, double Aliquota, double Acrescimo, double PctBase) {
  const double base = ZynUtils::ArredondaParaPar(-Casas, Valor * PctBase / 100);
  return ZynUtils::ArredondaParaPar(-Casas, ZynUtils::Arredonda(-Casas, Aliquota / 100 * (base + Acrescimo)));
}

void CalculaBaseValorICMS(const QString &Arred, int Casas, double &Base, double &Valor, double Aliquota,
                          double PctBase, double ValorOperacao) {
  const int casas = std::abs(Casas);
  const auto r = [&](double v) {
    return Arred == u"N" ? ZynUtils::CortaDecimais(casas, v) : ZynUtils::Arredonda(-casas, v);
  };
  Base = r(ValorOperacao * PctBase / 100);
  Valor = r(Base * Aliquota / 100);
}

double CalculaBasePorDentro(int Casas, double Aliquota, double Valor) {
  const double v = ZynUtils::ArredondaParaPar(-Casas, Valor) / ((100 - Aliquota) / 100);
  return ZynUtils::ArredondaParaPar(-Casas, ZynUtils::Arredonda(-Casas, v));
}

double ArredondaUmValor(const QString &PTipoArredondamento, double PValor) {
  return PTipoArredondamento == u"S" ? ZynUtils::Arredonda(-2, PValor) : Corta(PValor);
}

double EscolheValorImportado(double ValorImportado, double ValorCalculado) {
  // Read past the binary noise of the subtraction: 150.00 - 149.99 is a cent, not more.
  return ZynUtils::Arredonda(-2, ValorCalculado - ValorImportado) > 0.01 + 1e-9 ? ValorCalculado : ValorImportado;
}

ResultadoICMSFSEE CalculaICMSFSEE(const QString &PArredonda, const QString &PBCReduz, double PValor,
                                  double PAliq_ICMS, const std::optional<RCodigoTributacao> &Codigo) {
  ResultadoICMSFSEE r;
  if (!Codigo) return r;
  r.Substituicao = Codigo->SUBSTITUICAO;
  if (Codigo->OPERACAO_FISCAL != u"1") {
    (Codigo->OPERACAO_FISCAL == u"3" ? r.Outros : r.Isento) = PValor;
    return r;
  }
  const bool corta = PArredonda == u"N";
  const bool reduz = PBCReduz == u"S";
  const double B = Codigo->BASE_ICM;
  const auto R = [&](double v) { return corta ? Corta(v) : Par(v); };
  const auto R2 = [&](double v) { return corta ? Corta(v) : Simples(v); };
  r.ICMS = R(PValor * B / 100 * PAliq_ICMS / 100);
  r.Base = B < 100 && reduz ? PValor : R(PValor * B / 100);
  if (reduz) r.ICMSReduzido = R2(R2(PAliq_ICMS / 100 * r.Base) - r.ICMS);
  const double resto = PValor - r.Base;
  (reduz && B < 100 && Codigo->BCRED_ISEN_OUT == u"O" ? r.Outros : r.Isento) = resto;
  return r;
}

// Whether the item computes its own ICMS in the pass (and so may take the informed ICMS's cent).
bool CalculaICMSProprio(const ContextoImpostos &C, const RItemLista &I) {
  if (I.OperFiscal != 1 || (C.UsarEstesVlrsICMSOutros && C.NotaImportada) || CargaTributariaST(C, I)) return false;
  if (I.CalcBCICMSCargaTrib && C.Nota_Devolvida) return false;
  return !C.ConsideraICMSSTXML || I.ValICMSDiferidoFSEE > 0;
}

void BlocoICMSProprio(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens, std::size_t i,
                      TotaisImpostos &T) {
  RItemLista &it = Itens[i];
  if (!C.ConsideraICMSSTXML && !it.CalcBCICMSCargaTrib) it.Vlr_ICMS = it.Vlr_Base_ICMS = it.Vlr_ICMSDiferido = 0;
  it.Vlr_ICMFreteSeg = 0;
  it.Diferenca_ICMS_Reduzido = 0;
  const double liquido = ValorLiquido(it);
  const bool ipiNaBase = IPINaBaseICMS(C, it);
  const bool tributado = it.OperFiscal == 1;

  bool atalho = false;
  if (C.UsarEstesVlrsICMSOutros && tributado && C.NotaImportada) {
    it.Vlr_Outros = liquido;
    atalho = true;
  } else if (CargaTributariaST(C, it)) {
    // An exempt item's value stands as exempt below, whatever road it took; held as other here
    // too, it entered the invoice's exempt and other totals twice.
    if (it.OperFiscal != 2) it.Vlr_Outros = liquido;
    atalho = true;
  }
  const double referencia = ValorReferencia(C, it);
  if (!atalho) {
    if (tributado) {
      if (it.CalcBCICMSCargaTrib && C.Nota_Devolvida) {
        it.Vlr_ICMS = 0;
      } else if (!C.ConsideraICMSSTXML || it.ValICMSDiferidoFSEE > 0) {
        // Parts taxed by IPI under the parts IPI switch keep the IPI out of their ICMS base.
        const bool ipiDaPeca = C.TributaIPIPecas && Q.ItemTributaIPI && Q.ItemTributaIPI(it.CodigoItemAtual) &&
                               C.Subtipo != u"D";
        it.Vlr_ICMS = CalculaImposto(2, liquido, it.AliqICMS, ipiNaBase && !ipiDaPeca ? it.Vlr_IPI : 0, it.BaseICMS);
        if (it.AliqICMSDiferimento != 0) {
          it.Vlr_ICMSDiferido = ICMSDiferido(it.Vlr_ICMS, it.AliqICMSDiferimento);
          it.Vlr_ICMS -= it.Vlr_ICMSDiferido;
        }
        // The last item that computes its own ICMS takes the informed ICMS's cents, not the last
        // of the list: an exempt part ending the invoice left them with nobody, and the same
        // invoice with its lines in another order consolidated to another ICMS.
        if (std::any_of(Itens.begin() + std::ptrdiff_t(i) + 1, Itens.end(),
                        [&](const RItemLista &o) { return CalculaICMSProprio(C, o); })) {
          T.ICMSAnteriores += it.Vlr_ICMS;
        } else if (C.VAL_ICMS > 0 && it.Vlr_ICMS > 0 && C.VAL_ICMS > T.ICMSAnteriores &&
                   std::fabs(Simples(C.VAL_ICMS - T.ICMSAnteriores) - it.Vlr_ICMS) <= 0.05 + 1e-9) {
          it.Vlr_ICMS = C.VAL_ICMS - T.ICMSAnteriores;
        }
      }
    }
  }
  // Into hundredths on every road: an item that took a shortcut may still hold the ICMS its row
  // brought (the informed one, or its tax-burden base), which the later blocks read in hundredths.
  it.Vlr_ICMS = Centesimos(it.Vlr_ICMS);

  if (!atalho) {
    if (tributado && (C.BaseCalculoReduzida || it.BaseICMS < 100)) {
      double excluido;
      if (C.ConsideraICMSSTXML) {
        const double cheio = EmReais(it.Vlr_Frete) + referencia + EmReais(it.Vlr_Seguro) +
                             EmReais(it.Vlr_Encargos) + EmReais(it.Vlr_Embalagem) + (ipiNaBase ? it.Vlr_IPI : 0);
        excluido = cheio - it.Vlr_Base_ICMS;
      } else {
        double cheio = ipiNaBase ? it.Vlr_IPI + referencia : liquido;
        it.Vlr_Base_ICMS = cheio;
        cheio = Par(cheio);
        excluido = cheio - Par(it.BaseICMS / 100 * cheio);
      }
      (C.DivisaoOutros ? it.Vlr_Outros : it.Vlr_Isento) = excluido;
      if (C.BaseCalculoReduzida) {
        it.Vlr_Isento = it.Vlr_Outros = 0;
        it.Diferenca_ICMS_Reduzido = Simples(Simples(it.AliqICMS / 100 * it.Vlr_Base_ICMS) - EmReais(it.Vlr_ICMS));
        T.DiferencaReduzido += it.Diferenca_ICMS_Reduzido;
        if (it.Diferenca_ICMS_Reduzido > T.MaiorDiferencaReduzido) {
          T.MaiorDiferencaReduzido = it.Diferenca_ICMS_Reduzido;
          T.MaiorReduzido = i;
        }
      }
    }
  }

  if (it.Calcula_icms_antecipado == u"S" && it.Aliq_icms_antecipado_interna > 0 &&
      it.Aliq_icms_antecipado_nf_origem > 0) {
    const double origem = EmReais(it.Vlr_Frete) + liquido + EmReais(it.Vlr_Seguro) + EmReais(it.Vlr_Encargos) +
                          EmReais(it.Vlr_Embalagem);
    it.Base_icms_antecipado = origem + (C.CalcularIPI && C.SomaIPIBaseICMS ? it.Vlr_IPI : 0);
    const auto R = [&](double v) { return it.ArredICMS == u"S" ? ZynUtils::Arredonda(-2, v) : Corta(v); };
    it.Val_icms_antecipado = R(it.Base_icms_antecipado * it.Aliq_icms_antecipado_interna / 100) -
                             R(origem * it.Aliq_icms_antecipado_nf_origem / 100);
  }

  if (it.OperFiscal == 2) it.Vlr_Isento = referencia;
  if (it.OperFiscal == 3) it.Vlr_Outros = referencia;

  if (!C.SomenteValoresXML && it.ICMSRet_por_Subst && it.OperFiscal == 3 && C.EstPecas_ST && !C.NotaImportada) {
    it.Vlr_ICMS = it.Vlr_Base_ICMS = 0;
    if (it.AliqICMS > 0) {
      it.Aliq_ICMS_Aux_Outros = it.AliqICMS;
      if (ipiNaBase) {
        it.VlrBase_ICMS_Aux_Outros = Par(it.BaseICMS / 100 * referencia) + it.Vlr_IPI;
        it.Valor_ICMS_Aux_Outros = CalculaImposto(2, referencia, it.AliqICMS, it.Vlr_IPI, it.BaseICMS);
      } else {
        CalculaBaseValorICMS(it.ArredICMS, -2, it.VlrBase_ICMS_Aux_Outros, it.Valor_ICMS_Aux_Outros, it.AliqICMS,
                             it.BaseICMS, referencia);
      }
    }
  }
  T.AuxOutrosICMS += it.Valor_ICMS_Aux_Outros;
  T.AuxOutrosBase += it.VlrBase_ICMS_Aux_Outros;
}

void BlocoICMSFSEE(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens, std::size_t i,
                   TotaisImpostos &T) {
  RItemLista &it = Itens[i];
  int cod[4];
  double pct[4], aliq[4];
  for (int c = 0; c < 4; ++c) {
    cod[c] = C.CodFSEE[c];
    pct[c] = C.PctBaseFSEE[c];
    aliq[c] = C.AliqFSEE[c];
  }
  const auto pctBase = [&](int Codigo) { return Q.PctBaseICMS ? Q.PctBaseICMS(Codigo) : 0.0; };
  if (!C.FreteUsaCodTributItem) {
    // The header's freight CFOP serves as the freight's tax code too.
    cod[0] = C.CFOP_ICMS_FRETE;
    pct[0] = pctBase(cod[0]);
    aliq[0] = Q.AliquotaICMS ? Q.AliquotaICMS(cod[0]) : 0;
  } else {
    for (int c = 0; c < 4; ++c) {
      cod[c] = it.CodTributacao;
      aliq[c] = it.AliqICMS;
      pct[c] = pctBase(it.CodTributacao);
    }
  }
  const auto codigo = [&](int Codigo) {
    return Q.CodigoTributacao ? Q.CodigoTributacao(Codigo) : std::optional<RCodigoTributacao>();
  };
  const QString reduz = SN(C.BaseCalculoReduzida);

  if (C.FreteUsaCodTributItem && !C.ConsideraICMSSTXML) {
    it.BaseICMSFSEE = SomaFSEE(it);
    if (it.BaseICMSFSEE > 0) {
      const ResultadoICMSFSEE r = CalculaICMSFSEE(it.ArredICMS, reduz, EmReais(it.BaseICMSFSEE), aliq[0], codigo(cod[0]));
      it.ValICMSFSEE = r.ICMS;
      if (it.AliqICMSDiferimento != 0) {
        it.ValICMSDiferidoFSEE = ICMSDiferido(it.ValICMSFSEE, it.AliqICMSDiferimento);
        it.ValICMSFSEE -= it.ValICMSDiferidoFSEE;
      }
      it.BaseICMSFSEE = r.ICMS == 0 ? 0 : r.Base;
      it.ValIsentoFSEE = r.Isento;
      it.ValOutrosFSEE = r.Outros;
      it.ValDiferICMSReduzFSEE = r.ICMSReduzido;
      T.BaseFSEE += it.BaseICMSFSEE;
      T.ICMSFSEE += it.ValICMSFSEE;
      T.IsentoFSEE += it.ValIsentoFSEE;
      T.OutrosFSEE += it.ValOutrosFSEE;
      T.ReduzidoFSEE += it.ValDiferICMSReduzFSEE;
      T.DiferidoFSEE += it.ValICMSDiferidoFSEE;
    }
  }
  if (C.FreteUsaCodTributItem && C.ConsideraICMSSTXML && !C.SomenteValoresXML) {
    const double valor = EmReais(SomaFSEE(it));
    if (it.Vlr_ICMS <= 0) {
      if (it.Vlr_Isento <= 0) {
        it.ValOutrosFSEE = valor;
        T.OutrosFSEE += valor;
      } else {
        it.ValIsentoFSEE = valor;
        T.IsentoFSEE += valor;
      }
    } else {
      it.BaseICMSFSEE = valor;
      it.ValICMSFSEE = it.AliqICMS / 100 * valor;
      T.BaseFSEE += valor;
      T.ICMSFSEE += it.ValICMSFSEE;
    }
  }

  const Centavos partes[4] = {it.Vlr_Frete, it.Vlr_Seguro, it.Vlr_Encargos, it.Vlr_Embalagem};
  double bases[4] = {};
  if (!C.ConsideraICMSSTXML) {
    for (int c = 0; c < 4; ++c) {
      if (partes[c] == 0) continue;
      const ResultadoICMSFSEE r = CalculaICMSFSEE(it.ArredICMS, reduz, EmReais(partes[c]), aliq[c], codigo(cod[c]));
      // Freight and packaging round halves away from zero, insurance and charges to even.
      const bool afasta = c == 0 || c == 3;
      const Centavos icms = ZynUtils::ArredondaSimples(0, (afasta ? Simples(r.ICMS) : Par(r.ICMS)) * 100);
      bases[c] = r.Base;
      if (c == 0 && !C.FreteUsaCodTributItem) {
        T.BaseFrete += r.Base;
        T.OutrosFrete += r.Outros;
      }
      if (!r.Substituicao) {
        it.Base_ICMS_FSE += r.Base;
        it.Vlr_ICMFreteSeg += icms;
        T.ICMSNaoST[c] += icms;
      }
    }
  }

  if (it.ICMSRet_por_Subst && it.OperFiscal == 3 && it.Valor_ICMS_Aux_Outros > 0 && it.AliqICMS > 0 &&
      C.EstPecas_ST && !C.SomenteValoresXML) {
    for (int c = 0; c < 4; ++c) {
      double base = 0, icms = 0;
      if (partes[c] != 0 && bases[c] == 0)
        CalculaBaseValorICMS(it.ArredICMS, -2, base, icms, aliq[c], pct[c], EmReais(partes[c]));
      it.VlrBase_ICMS_Aux_Outros += base;
      T.AuxOutrosBase += base;
      it.Valor_ICMS_Aux_Outros += icms;
      T.AuxOutrosICMS += icms;
    }
  }
  it.Vlr_Isento = Simples(it.Vlr_Isento);
  it.Vlr_Outros = Simples(it.Vlr_Outros);
}

namespace {

// PIS (COFINS) of the item's share of freight and the like, in currency units; 0 when not due.
struct PisCofinsOutros {
  double Base = 0, Valor = 0;
};
PisCofinsOutros CalculaPisCofinsOutros(const ContextoImpostos &C, const RItemLista &it, double BaseParte,
                                       double PctItem, double Importado) {
  if (C.NotaImportada || C.ModoPisCofins == u"N" || BaseParte == 0 || C.SomenteValoresXML) return {};
  double valor = EmReais(SomaFSEE(it));
  if (C.ExcluirICMSBasePisCofins) {
    valor -= it.ValICMSFSEE > 0 ? it.ValICMSFSEE : EmReais(it.Vlr_ICMFreteSeg);
    if (C.ExcluirICMSDiferBasePisCofins && it.ValICMSDiferidoFSEE > 0) valor -= it.ValICMSDiferidoFSEE;
  }
  return {CalculaImposto(2, valor, 100, 0, 100), CalculaImposto(2, valor, Importado > 0 ? Importado : PctItem, 0, 100)};
}

}  // namespace

namespace {

// Whether the item's ICMS base is settled by the block below (the shortcuts keep their own).
bool AcertaBaseICMS(const ContextoImpostos &C, const RItemLista &it) {
  const bool atalho = C.UsarEstesVlrsICMSOutros && it.OperFiscal == 1 && C.NotaImportada;
  return !atalho && !(CargaTributariaST(C, it) && !C.SomenteValoresXML);
}

// The item's part of the header's import duty, by its share of the goods. The header holds the
// duty of the whole invoice: taken whole by every item, an invoice of two items had an ICMS base
// of twice the duty. The shares are cents of the duty, and the last item that takes one takes what
// the earlier ones left of the part of the duty the sharing items hold (the whole duty when every
// item shares): each share rounded on its own, 100.00 in thirds handed out 99.99.
double ParteImpostoImportacao(const ContextoImpostos &C, const ListaItens &Itens, std::size_t i, double &Repartido) {
  if (Itens.size() == 1) return C.IMPOSTO_IMPORTACAO;
  double mercadoria = 0, partilhada = 0;
  for (const RItemLista &it : Itens) {
    mercadoria += it.Vlr_Total;
    if (AcertaBaseICMS(C, it)) partilhada += it.Vlr_Total;
  }
  if (mercadoria == 0) return 0;
  const bool ultimo = std::none_of(Itens.begin() + std::ptrdiff_t(i) + 1, Itens.end(),
                                   [&](const RItemLista &o) { return AcertaBaseICMS(C, o); });
  if (ultimo) return Par(C.IMPOSTO_IMPORTACAO * (partilhada / mercadoria)) - Repartido;
  const double parte = Par(C.IMPOSTO_IMPORTACAO * Parte(Itens[i].Vlr_Total, mercadoria));
  Repartido += parte;
  return parte;
}

}  // namespace

void BlocoBaseICMS(const ContextoImpostos &C, ListaItens &Itens, std::size_t i, TotaisImpostos &T) {
  RItemLista &it = Itens[i];
  const double liquido = ValorLiquido(it);
  const bool ipiNaBase = IPINaBaseICMS(C, it);
  if (AcertaBaseICMS(C, it)) {
    if (C.NotaImportada) {
      it.Vlr_Base_ICMS = it.Vlr_ICMS = it.Vlr_ICMSDiferido = 0;
    } else {
      const double cheio = ipiNaBase ? it.Vlr_IPI + liquido : liquido;
      if (it.Tributado && !C.ConsideraICMSSTXML && !it.CalcBCICMSCargaTrib)
        it.Vlr_Base_ICMS = it.BaseICMS / 100 * cheio;
      if (C.CalcBaseICMSLeiMG)
        it.Vlr_Base_ICMS = ParteImpostoImportacao(C, Itens, i, T.ImpostoImportacaoRepartido) * it.BaseICMS / 100;
      if (it.OperFiscal == 1 && C.BaseCalculoReduzida && it.BaseICMS < 100) it.Vlr_Base_ICMS = cheio;
      it.Vlr_Base_ICMS = Simples(it.Vlr_Base_ICMS);
    }
  }

  if (it.CalculaICMSNaogravaNaNF) {
    if (it.Vlr_Base_ICMS > 0) {
      it.VlrBase_ICMS_Aux_Outros += it.Vlr_Base_ICMS;
      T.AuxOutrosBase += it.Vlr_Base_ICMS;
      it.Vlr_Outros += it.Vlr_Base_ICMS;
    }
    if (it.Vlr_ICMS > 0) {
      it.Valor_ICMS_Aux_Outros += EmReais(it.Vlr_ICMS);
      T.AuxOutrosICMS += EmReais(it.Vlr_ICMS);
    }
    if (it.VlrBase_ICMS_Aux_Outros > 0 && it.Aliq_ICMS_Aux_Outros == 0) it.Aliq_ICMS_Aux_Outros = it.AliqICMS;
    it.Vlr_Base_ICMS = it.Vlr_ICMS = it.AliqICMS = 0;
    T.ICMSForaDaNota = true;
  }

  if (it.Vlr_ICMS > T.ValorMaiorICMS) {
    T.ValorMaiorICMS = it.Vlr_ICMS;
    T.MaiorICMS = i;
  }
  if (it.Valor_ICMS_Aux_Outros > T.ValorMaiorAuxOutros) {
    T.ValorMaiorAuxOutros = it.Valor_ICMS_Aux_Outros;
    T.MaiorAuxOutros = i;
  }
  if (it.Val_Credito_ICMS_Simples_Nac > 0) it.Vlr_ICMS = it.Vlr_Base_ICMS = it.Vlr_ICMSDiferido = 0;

  T.BaseICMS += it.Vlr_Base_ICMS;
  T.ICMS += EmReais(it.Vlr_ICMS);
  T.Isento += it.Vlr_Isento;
  T.Outros += it.Vlr_Outros;
  T.Diferido += it.Vlr_ICMSDiferido;
  T.DiferidoFSEEItens += it.ValICMSDiferidoFSEE;

  const PisCofinsOutros pis = CalculaPisCofinsOutros(C, it, it.BasePIS, it.PctPISItem, it.dLcPisImportado);
  it.Base_PISOutros = pis.Base;
  it.Vlr_PISOutros = Centesimos(pis.Valor);
  T.BasePISOutros += pis.Base;
  T.PISOutros += pis.Valor;
  const PisCofinsOutros cofins = CalculaPisCofinsOutros(C, it, it.BaseCOFINS, it.PctCOFINSItem, it.dLcCofinsImportado);
  it.Base_COFINSOutros = cofins.Base;
  it.Vlr_COFINSOutros = Centesimos(cofins.Valor);
  T.BaseCOFINSOutros += cofins.Base;
  T.COFINSOutros += cofins.Valor;
}

namespace {

// The retained-ICMS routines of one item.
class RetidoItem {
 public:
  RetidoItem(const ContextoImpostos &C, RItemLista &It) : c_(C), it_(It) {}

  double CalculaBaseICMSRetido(bool SomaFretePF) const {
    double v = c_.BaseICMSRetidoBruto || it_.CalcularICMSSTBruto
                   ? it_.Vlr_Total
                   : it_.Vlr_Total - EmReais(it_.Vlr_Desc) - (c_.ICMSDesoneradoDescontado ? it_.Vlr_ICMS_Desonerado : 0);
    v += EmReais(it_.Vlr_Frete + it_.Vlr_Embalagem + it_.Vlr_Seguro + it_.Vlr_Encargos);
    if (SomaFretePF && c_.Soma_FretePF_ICMRet) v += EmReais(it_.Vlr_FretePF);
    const double pct = it_.PctBaseICMSRetido > 0 ? it_.PctBaseICMSRetido : it_.BaseICMS;
    if (it_.ReduzIPICom_BaseICMSTST == u"S")
      return ArredondaUmValor(it_.ArredICMS, ZynUtils::Arredonda(-2, (v + it_.Vlr_IPI) * pct / 100));
    return ArredondaUmValor(it_.ArredICMS, ZynUtils::Arredonda(-2, v * pct / 100) + it_.Vlr_IPI);
  }
  double AplicaMargemValorAgregado(double PctMargem, double Base) const {
    return ArredondaUmValor(it_.ArredICMS, PctMargem > 0 ? Base + Base * PctMargem / 100 : Base);
  }
  void CalculaICMSCombPobreza(double Aliquota, double Base) const {
    if (c_.SubtipoDevolucaoOuTransferencia()) return;
    it_.ValICMSCombPobreza = Aliquota > 0 ? ZynUtils::Arredonda(-2, Aliquota / 100 * Base) : 0;
  }
  double CalculaValorICMSRetido(bool DeduzFretePF, bool DeduzFCP, double Aliquota, double Base) const {
    double t = Par(Base * Aliquota / 100 - it_.Valor_ICMS_Aux_Outros);
    t -= EmReais(it_.Vlr_ICMFreteSeg);
    if (c_.ICMSDesoneradoDescontado) t -= it_.Vlr_ICMS_Desonerado;
    if (DeduzFretePF && c_.Soma_FretePF_ICMRet && c_.NaoTiraICMSFretePF) t -= EmReais(it_.Vlr_ICMS_FretePF);
    if (DeduzFCP && !c_.SubtipoDevolucaoOuTransferencia() && it_.ValICMSCombPobreza > 0) t -= it_.ValICMSCombPobreza;
    return ArredondaUmValor(it_.ArredICMS, t);
  }

 private:
  const ContextoImpostos &c_;
  RItemLista &it_;
};

}  // namespace

namespace {

// Whether the item takes a share of the header's retained ICMS (the flags are the first pass's).
bool TomaParteDoRetido(const ContextoImpostos &C, const RItemLista &it) {
  return !C.SomenteValoresXML && C.UsarEstesVlrsICMSRet && it.ICMSRet_por_Subst &&
         (!it.TemICMSRetARecolher || (it.Vlr_Base_ICMS_RT_IMPORTADO_NFE > 0 && C.ImportaST));
}

// The share of a header amount that item i takes, by value, of the amount spread over Todo: the
// last of the items that share takes what the earlier ones left of the header's amount, so the
// shares add up to it to the cent and nothing of it is lost (Repartido keeps what was handed out),
// as the header's retained value is handed out. The header's figure is rewritten from the items'
// sums: a part left with an item that does not share came back lowered by it.
template <typename Partilha>
double ParteComResto(const ListaItens &Itens, std::size_t i, double Todo, double Cabecalho, double &Repartido,
                     Partilha partilha) {
  if (Todo == 0) return 0;  // nothing to prorate by: no share
  const bool ultimo = std::none_of(Itens.begin() + std::ptrdiff_t(i) + 1, Itens.end(), partilha);
  if (ultimo) return Par(Cabecalho - Repartido);
  const double parte = Par(Parte(Itens[i].Vlr_Total, Todo) * Cabecalho);
  Repartido += parte;
  return parte;
}

}  // namespace

void BlocoICMSRetido(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens, std::size_t i,
                     TotaisImpostos &T) {
  RItemLista &it = Itens[i];
  const RetidoItem r(C, it);
  const bool stXML = it.Vlr_Base_ICMS_RT_IMPORTADO_NFE > 0;
  const bool aRecolherSemXML = it.TemICMSRetARecolher && it.Vlr_Base_ICMS_RT_IMPORTADO_NFE == 0;

  if (!C.ConsideraICMSSTXML && C.PAjustarDiferencas) {
    if (C.EstPecas_ST && it.Calcula_icms_antecipado != u"S" && (it.PctICMSRet != 0 || it.CalculaSTCargaTrib) &&
        (!C.UsarEstesVlrsICMSRet || aRecolherSemXML)) {
      if (it.CalculaSTCargaTrib) {
        it.vlr_base_ICMSRET_ARecol = r.CalculaBaseICMSRetido(true);
        const double acrescimo = Q.PctAcrescimoCargaTributaria ? Q.PctAcrescimoCargaTributaria(it.CodTributacao) : 0;
        if (acrescimo > 0)
          it.vlr_ICMSRET_ARecol = ArredondaUmValor(it.ArredICMS, it.vlr_base_ICMSRET_ARecol * acrescimo / 100);
        else if (it.Aliq_ICMS_Aux_Outros > 0)
          it.vlr_ICMSRET_ARecol =
              r.CalculaValorICMSRetido(true, false, it.Aliq_ICMS_Aux_Outros, it.vlr_base_ICMSRET_ARecol);
        else
          it.vlr_base_ICMSRET_ARecol = it.vlr_ICMSRET_ARecol = 0;
      }
      it.Vlr_Base_ICMS_RT = r.AplicaMargemValorAgregado(it.PctMargemLucroItem, r.CalculaBaseICMSRetido(false));
      if (stXML) it.Vlr_Base_ICMS_RT = EscolheValorImportado(it.Vlr_Base_ICMS_RT_IMPORTADO_NFE, it.Vlr_Base_ICMS_RT);
      r.CalculaICMSCombPobreza(it.AliqICMSCombPobre, it.Vlr_Base_ICMS_RT);
      it.Vlr_ICMS_RT = r.CalculaValorICMSRetido(false, true, it.PctICMSRet, it.Vlr_Base_ICMS_RT);
      if (it.Vlr_ICMS_RT_IMPORTADO_NFE > 0)
        it.Vlr_ICMS_RT = EscolheValorImportado(it.Vlr_ICMS_RT_IMPORTADO_NFE, it.Vlr_ICMS_RT);
    } else if (TomaParteDoRetido(C, it)) {
      const double parte = Parte(it.Vlr_Total, C.SomaItensST);
      // The remainder goes to the last item that shares: an invoice ending in goods without
      // substitution left the cents of the split with nobody.
      const bool ultimo = std::none_of(Itens.begin() + std::ptrdiff_t(i) + 1, Itens.end(),
                                       [&](const RItemLista &o) { return TomaParteDoRetido(C, o); });
      if (C.VAL_ICMS_RETIDO > 0) {
        if (ultimo) {
          it.Vlr_ICMS_RT = T.RetidoRestante;
        } else {
          it.Vlr_ICMS_RT = Par(parte * C.VAL_ICMS_RETIDO);
          T.RetidoRestante -= it.Vlr_ICMS_RT;
        }
      }
      // The base as the value: the header's base is rewritten from the items' sum, so three
      // equal shares of 100.00 at 33.33 turned the supplier's base into 99.99 (and a blocking
      // setting refused the invoice over the cent the split itself had lost).
      if (C.VAL_BASE_ICM_RETIDO > 0)
        it.Vlr_Base_ICMS_RT = ParteComResto(Itens, i, C.SomaItensST, C.VAL_BASE_ICM_RETIDO, T.BaseRetidaRepartida,
                                            [&](const RItemLista &o) { return TomaParteDoRetido(C, o); });
      r.CalculaICMSCombPobreza(it.AliqICMSCombPobre, it.Vlr_Base_ICMS_RT);
      if (!C.SubtipoDevolucaoOuTransferencia()) it.Vlr_ICMS_RT -= it.ValICMSCombPobreza;
    }
  }

  if (!C.SomenteValoresXML && C.UsarEstesVlrsICMSRetRecol && aRecolherSemXML && C.BASE_ICMSRET_ARECOLHER > 0 &&
      C.VALOR_ICMSRET_ARECOLHER > 0) {
    // The header's to-collect values are rewritten from the items' sum: 100.00 over three
    // equal items came back as 99.99. Under this setting the first pass sums every item, yet
    // only the items that collect take a share: the shares are taken of those items' value, so
    // the header's figures are handed out whole (100.00 over an item that collects and another of
    // the same value gave 50.00, and the header was rewritten as 50.00).
    const auto partilha = [](const RItemLista &o) {
      return o.TemICMSRetARecolher && o.Vlr_Base_ICMS_RT_IMPORTADO_NFE == 0;
    };
    double somaPartilha = 0;
    for (const RItemLista &o : Itens)
      if (partilha(o)) somaPartilha += o.Vlr_Total;
    it.vlr_base_ICMSRET_ARecol =
        ParteComResto(Itens, i, somaPartilha, C.BASE_ICMSRET_ARECOLHER, T.BaseARecolherRepartida, partilha);
    it.vlr_ICMSRET_ARecol =
        ParteComResto(Itens, i, somaPartilha, C.VALOR_ICMSRET_ARECOLHER, T.ValorARecolherRepartido, partilha);
    it.Vlr_Base_ICMS_RT = it.Vlr_ICMS_RT = 0;
  } else if (!C.SomenteValoresXML && it.Vlr_Base_ICMS_RT > 0 && (aRecolherSemXML || C.UsarEstesVlrsICMSRetRecol)) {
    if (!it.CalculaSTCargaTrib && !C.UsarEstesVlrsICMSRetRecol) {
      it.vlr_base_ICMSRET_ARecol = r.AplicaMargemValorAgregado(it.PctMargemLucroItem, r.CalculaBaseICMSRetido(true));
      if (stXML)
        it.vlr_base_ICMSRET_ARecol = EscolheValorImportado(it.Vlr_Base_ICMS_RT_IMPORTADO_NFE, it.vlr_base_ICMSRET_ARecol);
      it.vlr_ICMSRET_ARecol = r.CalculaValorICMSRetido(true, false, it.PctICMSRet, it.vlr_base_ICMSRET_ARecol);
      if (it.Vlr_ICMS_RT_IMPORTADO_NFE > 0)
        it.vlr_ICMSRET_ARecol = EscolheValorImportado(it.Vlr_ICMS_RT_IMPORTADO_NFE, it.vlr_ICMSRET_ARecol);
      if (C.ImportaST && it.TemICMSRetARecolher && it.vlr_base_ICMSRET_ARecol > 0)
        T.STARecolher += it.vlr_ICMSRET_ARecol;
    }
    if (aRecolherSemXML || !C.UsarEstesVlrsICMSRetRecol) it.Vlr_Base_ICMS_RT = it.Vlr_ICMS_RT = 0;
  }

  if (it.Vlr_Base_ICMS_RT != 0 && it.Vlr_ICMS_RT != 0 && !C.NotaImportada) {
    T.BaseST += it.Vlr_Base_ICMS_RT;
    T.ValorST += it.Vlr_ICMS_RT;
    if (it.Vlr_Base_ICMS_RT > T.ValorMaiorBaseST) {
      T.ValorMaiorBaseST = it.Vlr_Base_ICMS_RT;
      T.MaiorBaseST = i;
    }
  }
}

namespace {

// PIS (COFINS) of the item, following the route its settings choose; Importado is the imported
// goods' rate, PctItem the item's, BaseParte the item's base percentage.
void CalculaPisCofinsItem(const ContextoImpostos &C, const RItemLista &it, double ValorBase, double Liquido,
                          double PctItem, double Importado, double BaseParte, double &Base, double &Valor) {
  if (C.SomenteValoresXML) return;
  // A transaction without PIS/COFINS clears them on a return too (a Zona Franca return).
  if (C.ModoPisCofins == u"N") {
    Base = Valor = 0;
    return;
  }
  if (C.Subtipo == u"D") return;
  const double aliquota = Importado > 0 ? Importado : PctItem;
  const bool informado = C.UsarBasePisCofinsInformada || C.ConsiderarPisCofinsXML || !C.PAjustarDiferencas;
  if (informado || (Importado > 0 && C.NotaImportada)) {
    Valor = Base > 0 && informado ? CalculaImposto(2, Base, aliquota, 0, 100)
                                  : CalculaImposto(2, Liquido, aliquota, 0, BaseParte);
    return;
  }
  const double acrescimo = (C.IPIBasePis ? it.Vlr_IPI : 0) + (C.SomarICMSSTBasePisCofins ? it.Vlr_ICMS_RT : 0);
  if (BaseParte <= 0) {
    Valor = 0;
  } else {
    Valor = CalculaImposto(2, ValorBase, PctItem, acrescimo, BaseParte);
    Base = ValorBase;
  }
}

}  // namespace

void BlocoPisCofinsImportados(const ContextoImpostos &C, ListaItens &Itens, std::size_t i, TotaisImpostos &T) {
  RItemLista &it = Itens[i];
  const double liquido = ValorLiquido(it);
  double base = C.BaseICMSRetidoBruto && C.MarcaRENA
                    ? it.Vlr_Total
                    : liquido - (C.ICMSDesoneradoDescontado ? it.Vlr_ICMS_Desonerado : 0);
  if (C.ExcluirICMSBasePisCofins && !C.SomenteValoresXML && !C.SubtipoDevolucaoOuTransferencia()) {
    double icms = it.Vlr_ICMS <= 0 ? it.Valor_ICMS_Aux_Outros : EmReais(it.Vlr_ICMS);
    if (C.ExcluirICMSDiferBasePisCofins && it.Vlr_ICMSDiferido > 0) icms += it.Vlr_ICMSDiferido - it.ValICMSDiferidoFSEE;
    const double credito = it.Val_Credito_ICMS_Simples_Nac > 0 ? it.Val_Credito_ICMS_Simples_Nac : 0;
    const double fundo = C.ExcluirFCPBasePisCofins ? it.ValICMSCombPobreza + it.Val_FCP_OUTROS : 0;
    const double exclusao = icms + fundo + credito;
    base = exclusao > base ? 0 : base - exclusao;
  }
  if (!C.SomenteValoresXML && C.ModoPisCofins != u"N" && C.Subtipo != u"D") T.BaseValorPisCofins += base;
  CalculaPisCofinsItem(C, it, base, liquido, it.PctPISItem, it.dLcPisImportado, it.BasePIS, it.Vlr_Base_PIS, it.Vlr_PIS);
  CalculaPisCofinsItem(C, it, base, liquido, it.PctCOFINSItem, it.dLcCofinsImportado, it.BaseCOFINS,
                       it.Vlr_Base_COFINS, it.Vlr_COFINS);
  // In cents from here on for every item, a return's too: it keeps the values it was entered
  // with, but the cost and the import's values that read them take them as cents (a return's
  // PIS of 1.57 left as it was took 0.0157 off its cost).
  it.Vlr_PIS = Centesimos(it.Vlr_PIS);
  it.Vlr_COFINS = Centesimos(it.Vlr_COFINS);

  if (!C.NotaImportada || C.SomenteValoresXML) return;
  // The header's customs expenses and COFINS increase by the item's share of the goods. When the
  // items make up the header's goods total, the last item takes what the earlier ones left, so the
  // shares add up to the header's amount (100.00 in thirds lost a cent of the customs value).
  double mercadoria = 0;
  for (const RItemLista &o : Itens) mercadoria += o.Vlr_Total;
  const bool inteiro = C.TOT_MERCADORIA != 0 && std::fabs(mercadoria - C.TOT_MERCADORIA) < 0.005;
  const auto todos = [](const RItemLista &) { return true; };
  const auto parte = [&](double Cabecalho, double &Repartido) {
    return inteiro ? ParteComResto(Itens, i, C.TOT_MERCADORIA, Cabecalho, Repartido, todos)
                   : Par(Cabecalho * Parte(it.Vlr_Total, C.TOT_MERCADORIA));
  };
  const double aduaneira = parte(C.VAL_DESP_ADUANEIRA, T.AduaneiraRepartida);
  double majoracao = 0, aduaneiro;
  if (C.VAL_PESO_LIQUIDO <= 0) {
    majoracao = parte(C.VAL_MAJORACAO_COFINS, T.MajoracaoRepartida);
    aduaneiro = liquido + aduaneira + it.Vlr_IPI + it.Imposto_importacao + it.Val_txsiscomex + it.Val_afrmm +
                majoracao + EmReais(it.Vlr_PIS) + EmReais(it.Vlr_COFINS);
  } else {
    aduaneiro = liquido + it.Vlr_IPI + EmReais(it.Vlr_PIS) + EmReais(it.Vlr_COFINS) + it.Val_txsiscomex +
                it.Val_desp_aduaneira + it.Val_afrmm + it.Val_majoracao_cofins;
  }
  if (it.Val_Credito_ICMS_Simples_Nac <= 0) {
    if (it.AliqICMS > 0) {
      // The customs value's base and ICMS replace those the item entered the totals with: an
      // item that kept its own (the informed-others shortcut with the supplier's XML values or
      // a tax-burden base) was counted with both, and the header took the sum of the two.
      T.BaseICMS -= it.Vlr_Base_ICMS;
      T.ICMS -= EmReais(it.Vlr_ICMS);
      it.Vlr_Base_ICMS = CalculaBasePorDentro(2, it.AliqICMS, aduaneiro);
      it.Vlr_ICMS = Centesimos(CalculaImposto(2, it.Vlr_Base_ICMS, it.AliqICMS, 0, 100));
      T.BaseICMS += it.Vlr_Base_ICMS;
      T.ICMS += EmReais(it.Vlr_ICMS);
    }
  } else {
    it.Vlr_ICMS = it.Vlr_Base_ICMS = it.Vlr_ICMSDiferido = 0;
  }
  if (C.EstPecas_ST && it.PctICMSRet != 0) {
    double st = liquido + aduaneira + it.Vlr_IPI + it.Imposto_importacao + it.Val_txsiscomex + it.Val_afrmm +
                majoracao + EmReais(it.Vlr_PIS) + EmReais(it.Vlr_COFINS);
    if (it.PctMargemLucroItem > 0) st += st * it.PctMargemLucroItem / 100;
    it.Vlr_Base_ICMS_RT = ArredondaUmValor(it.ArredICMS, st);
    it.Vlr_ICMS_RT = Par(it.Vlr_Base_ICMS_RT * it.PctICMSRet / 100 - EmReais(it.Vlr_ICMS));
    T.BaseST += it.Vlr_Base_ICMS_RT;
    T.ValorST += it.Vlr_ICMS_RT;
  }
}

TotaisImpostos IniciaTotais(const ContextoImpostos &C) {
  TotaisImpostos T;
  // The freight totals are the items' freight shares alone: the header's BASE_ICMS_FRETE and
  // VAL_ICMS_OUTROS_FRETE are the same freight, informed or written by the last consolidation,
  // and starting from them counted the freight twice and grew it on every new run.
  T.RetidoRestante = C.VAL_ICMS_RETIDO;
  return T;
}

TotaisImpostos PassagemImpostos(const ContextoImpostos &C, const ConsultasImpostos &Q, ListaItens &Itens) {
  TotaisImpostos T = IniciaTotais(C);
  for (std::size_t i = 0; i < Itens.size(); ++i) {
    BlocoICMSProprio(C, Q, Itens, i, T);
    BlocoICMSFSEE(C, Q, Itens, i, T);
    BlocoBaseICMS(C, Itens, i, T);
    BlocoICMSRetido(C, Q, Itens, i, T);
    BlocoPisCofinsImportados(C, Itens, i, T);
  }
  return T;
}

}  // namespace consolidacao
