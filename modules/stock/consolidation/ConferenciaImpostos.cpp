#include "modules/stock/consolidation/ConferenciaImpostos.h"

#include <cmath>

#include "common/zynutils/Numeros.h"
#include "modules/stock/consolidation/TotaisNota.h"

namespace consolidacao {

namespace {

double Simples(double v) { return ZynUtils::ArredondaSimples(-2, v); }
QString S(const char *t) { return QString::fromUtf8(t); }

}  // namespace

bool ConfereRetidoEFrete(VerificadorDiferencas &V, const ContextoConferenciaST &C, const ConsultasImpostos &Q,
                         ListaItens &Itens, TotaisImpostos &T, double &SomaICMSComponentes) {
  if (Itens.empty()) return true;
  // The item the consolidation worked on last: the last of the list, or the largest-ST-base item
  // once a retained difference was put on it.
  T.ItemAtual = Itens.size() - 1;
  if (C.PAjustarDiferencas && !C.SomenteValoresXML && (!C.ConsideraICMSSTXML || C.UsarEstesVlrsICMSRetRecol)) {
    bool aRecolher = false;
    const QString mostra = C.UsarEstesVlrsICMSRet ? S("N") : S("S");
    RItemLista &maior = Itens[T.MaiorBaseST];
    const bool aplica = V.Regras().MantemInformado();
    const auto acerta = [&](double &Retido, double &Total, double &ARecolher) {
      return [&](double d) {
        T.ItemAtual = T.MaiorBaseST;
        Retido += d;
        Total += d;
        if (C.ImportaST && maior.TemICMSRetARecolher) {
          aRecolher = true;
          ARecolher += d;
          if (ARecolher < 0) ARecolher = 0;
        }
        return Retido;
      };
    };
    if (!ReacaoPadrao(V, S("Base de ICMS Retido"), mostra, T.BaseST, C.VAL_BASE_ICM_RETIDO, aplica,
                      acerta(maior.Vlr_Base_ICMS_RT, T.BaseST, maior.vlr_base_ICMSRET_ARecol)))
      return false;
    if (!ReacaoPadrao(V, S("Valor de ICMS Retido"), mostra, T.ValorST, C.VAL_ICMS_RETIDO, aplica,
                      acerta(maior.Vlr_ICMS_RT, T.ValorST, maior.vlr_ICMSRET_ARecol)))
      return false;
    if (aRecolher) {
      if (maior.vlr_base_ICMSRET_ARecol == 0 || maior.vlr_ICMSRET_ARecol == 0)
        maior.vlr_base_ICMSRET_ARecol = maior.vlr_ICMSRET_ARecol = 0;
      if (maior.vlr_ICMSRET_ARecol > 0) T.STARecolher += maior.vlr_ICMSRET_ARecol;
    }
  }

  if (!C.FreteUsaCodTributItem) {
    RItemLista &maior = Itens[C.MaiorItem];
    const struct {
      int componente;
      double valor;
    } cabecalho[] = {{0, C.VAL_FRETE}, {1, C.VAL_SEGURO}, {3, C.VAL_EMBALAGEM}};  // charges are not recomputed
    for (const auto &h : cabecalho) {
      if (h.valor == 0) continue;
      const int c = h.componente;
      const auto codigo = Q.CodigoTributacao ? Q.CodigoTributacao(C.CodFSEE[c]) : std::optional<RCodigoTributacao>();
      const ResultadoICMSFSEE r = CalculaICMSFSEE(Itens[T.ItemAtual].ArredICMS, C.BaseCalculoReduzida ? S("S") : S("N"), h.valor,
                                                  C.AliqFSEE[c], codigo);
      // Under a substitution code the component's ICMS is in the retained one: the item pass left
      // it out of the items, and putting it back here gave the largest item the freight's own ICMS
      // too (12.00 on a freight of 100.00 at 12 %).
      if (r.Substituicao) continue;
      const Centavos icms = ZynUtils::ArredondaSimples(0, ZynUtils::ArredondaParaPar(-2, r.ICMS) * 100);
      maior.Vlr_ICMFreteSeg += icms - T.ICMSNaoST[c];
      T.ICMSNaoST[c] = icms;
    }
  }
  const Centavos soma = T.ICMSNaoST[0] + T.ICMSNaoST[1] + T.ICMSNaoST[2] + T.ICMSNaoST[3];
  if (SomaICMSComponentes == 0) SomaICMSComponentes = EmReais(soma);
  if (SomaICMSComponentes != 0 && !C.FreteUsaCodTributItem)
    Itens[C.MaiorItem].Vlr_ICMFreteSeg += ZynUtils::ArredondaSimples(0, SomaICMSComponentes * 100) - soma;
  T.ICMSFSEE = ZynUtils::ArredondaParaPar(-2, T.ICMSFSEE);
  return true;
}

namespace {

bool ModoNormal(VerificadorDiferencas &V, const ContextoTotaisCabecalho &C, ListaItens &Itens, TotaisImpostos &T,
                QVariantHash &Campos) {
  const bool aplica = V.Regras().MantemInformado();
  const QString sim = S("S");
  RItemLista &reduzido = Itens[T.MaiorReduzido];
  if (!ReacaoPadrao(V, S("Diferença ICMS Reduzido"), sim, T.DiferencaReduzido, C.DIFERENCA_ICMS_REDUZIDO, aplica,
                    [&](double d) {
                      reduzido.Diferenca_ICMS_Reduzido += d;
                      T.DiferencaReduzido += d;
                      return reduzido.Diferenca_ICMS_Reduzido;
                    }))
    return false;

  if (!C.ICMSOperacaoPropria && T.AuxOutrosBase > 0.001 && std::fabs(C.BASE_ICMS_AUX_OUTROS) < 0.001) {
    Campos[S("BASE_ICMS_AUX_OUTROS")] = T.AuxOutrosBase;
    Campos[S("VALOR_ICMS_AUX_OUTROS")] = T.AuxOutrosICMS;
  } else if (!C.UltimoTemICMSRetARecolher || !C.UltimoTemSTXML || !C.ImportaST) {
    RItemLista &aux = Itens[T.MaiorAuxOutros];
    if (!ReacaoPadrao(V, S("Valor de ICMS Outros"), sim, T.AuxOutrosICMS, C.VALOR_ICMS_AUX_OUTROS, aplica,
                      [&](double d) {
                        aux.Valor_ICMS_Aux_Outros += d;
                        T.AuxOutrosICMS += d;
                        return aux.Valor_ICMS_Aux_Outros;
                      }))
      return false;
    if (!ReacaoPadrao(V, S("Base de ICMS Outros"), sim, T.AuxOutrosBase, C.BASE_ICMS_AUX_OUTROS, aplica,
                      [&](double d) {
                        aux.VlrBase_ICMS_Aux_Outros += d;
                        T.AuxOutrosBase += d;
                        return aux.VlrBase_ICMS_Aux_Outros;
                      }))
      return false;
  } else {
    Campos[S("BASE_ICMS_AUX_OUTROS")] = T.AuxOutrosBase;
    Campos[S("VALOR_ICMS_AUX_OUTROS")] = T.AuxOutrosICMS;
  }

  RItemLista &maiorICMS = Itens[T.MaiorICMS];
  if (C.PAjustarDiferencas &&
      !ReacaoPadrao(V, S("Valor do ICMS"), sim, T.ICMS + T.ICMSFSEE, C.ICMSInformado, aplica, [&](double d) {
        maiorICMS.Vlr_ICMS += ZynUtils::ArredondaSimples(0, d * 100);
        T.ICMS += d;
        return EmReais(maiorICMS.Vlr_ICMS);
      }))
    return false;
  if (C.PAjustarDiferencas &&
      !ReacaoPadrao(V, S("Base do ICMS"), sim, T.BaseICMS + T.BaseFSEE, C.BaseICMSInformada, aplica, [&](double d) {
        maiorICMS.Vlr_Base_ICMS += d;
        T.BaseICMS += d;
        return maiorICMS.Vlr_Base_ICMS;
      }))
    return false;
  if (C.ICMSOperacaoPropria) {
    // The own-operation ICMS joins the other items' ICMS, as when printing: put in its place, an
    // invoice that also has ordinary taxed items would lose their base and ICMS from the header
    // right after both were checked against the informed values. Written whether or not the
    // differences are adjusted: the totals below leave these fields alone on such an invoice, so
    // without it the header would keep the typed base and ICMS and count the own operation's base
    // as other.
    Campos[S("VAL_BASE_ICMS")] = Simples(T.BaseICMS) + T.AuxOutrosBase;
    T.Outros -= C.SomaIPIBaseICMS && !C.UltimoAntecipado ? T.AuxOutrosBase - C.TOT_IPI : T.AuxOutrosBase;
    Campos[S("VAL_ICMS")] = Simples(T.ICMS) + Simples(T.AuxOutrosICMS);
  }
  return true;
}

}  // namespace

bool TotaisCabecalho(VerificadorDiferencas &V, const ContextoTotaisCabecalho &C, ListaItens &Itens,
                     TotaisImpostos &T, QVariantHash &Campos) {
  Campos.clear();
  const bool mantemImportado = C.UsarEstesVlrsICMSNormal && C.NotaImportada;
  const bool direto = C.SomenteValoresXML || C.ImprimeNota || C.UsarEstesVlrsICMSNormal;
  if (direto) {
    if (!(C.UsarEstesVlrsICMSOutros && C.NotaImportada && C.SomenteValoresXML)) {
      Campos[S("VAL_BASE_ICMS")] = C.VAL_BASE_ICMS;  // an imported invoice's own, when kept
      Campos[S("VAL_ICMS")] = C.VAL_ICMS;
      if (!mantemImportado) {
        Campos[S("VAL_BASE_ICMS")] = Simples(T.BaseICMS);
        Campos[S("VAL_ICMS")] = Simples(T.ICMS);
        Campos[S("VAL_ICMS_DIFERIDO")] = Simples(T.Diferido);
        Campos[S("VAL_ICMS_DIFERIDO_FSEE")] = Simples(T.DiferidoFSEEItens);
      }
      if (C.ICMSOperacaoPropria) {
        Campos[S("VAL_BASE_ICMS")] = Campos.value(S("VAL_BASE_ICMS")).toDouble() + T.AuxOutrosBase;
        T.Outros -= T.AuxOutrosBase;
        Campos[S("VAL_ICMS")] = Campos.value(S("VAL_ICMS")).toDouble() + Simples(T.AuxOutrosICMS);
      } else {
        Campos[S("BASE_ICMS_AUX_OUTROS")] = T.AuxOutrosBase;
        Campos[S("VALOR_ICMS_AUX_OUTROS")] = Simples(T.AuxOutrosICMS);
      }
      Campos[S("DIFERENCA_ICMS_REDUZIDO")] = T.DiferencaReduzido;
    }
  } else if (!Itens.empty() && !ModoNormal(V, C, Itens, T, Campos)) {
    Campos.clear();
    return false;
  }

  Campos[S("BASE_PIS_OUTROS")] = T.BasePISOutros;
  Campos[S("PIS_OUTROS")] = T.PISOutros;
  Campos[S("BASE_COFINS_OUTROS")] = T.BaseCOFINSOutros;
  Campos[S("COFINS_OUTROS")] = T.COFINSOutros;
  Campos[S("VAL_ISENTO")] = Simples(T.Isento);
  Campos[S("VAL_OUTROS_ICMS")] = Simples(T.Outros);
  Campos[S("CALCULAR_ICMS_ST_BRUTO")] = C.ICMSSTBruto;
  for (int k = 0; k < 19; ++k) {
    double soma = 0;
    for (const RItemLista &i : Itens) soma += i.*CamposReforma[k];
    Campos[QString::fromLatin1(ColunasReforma[k].Coluna)] = soma;
  }
  Campos[S("VALDESCONTO")] = C.DescontoCabecalho;

  const Centavos naoST = T.ICMSNaoST[0] + T.ICMSNaoST[1] + T.ICMSNaoST[2] + T.ICMSNaoST[3];
  if (!C.FreteUsaCodTributItem)
    Campos[S("VAL_ICM_FRETE_SEGURO")] = 0.0;
  else
    Campos[S("VAL_ICM_FRETE_SEGURO")] = C.SomaICMSComponentes != 0 ? C.SomaICMSComponentes : Simples(EmReais(naoST));

  if (!mantemImportado && !C.ICMSOperacaoPropria) {
    Campos[S("VAL_BASE_ICMS")] = Simples(T.BaseICMS);
    Campos[S("VAL_ICMS")] = Simples(T.ICMS);
    Campos[S("VAL_ICMS_DIFERIDO")] = Simples(T.Diferido);
  }

  const char *fsee[6] = {"VAL_ICM_FRETE_SEGURO", "BASE_ICMS_FSEE", "VAL_OUTROS_FSEE",
                         "VAL_ISENTO_FSEE", "DIFER_ICMS_REDUZ_FSEE", "VAL_ICMS_DIFERIDO_FSEE"};
  const double totaisFSEE[6] = {T.ICMSFSEE, T.BaseFSEE, T.OutrosFSEE, T.IsentoFSEE, T.ReduzidoFSEE, T.DiferidoFSEE};
  const double cabecalhoFSEE[6] = {C.VAL_ICM_FRETE_SEGURO, C.BASE_ICMS_FSEE, C.VAL_OUTROS_FSEE,
                                   C.VAL_ISENTO_FSEE, C.DIFER_ICMS_REDUZ_FSEE, C.VAL_ICMS_DIFERIDO_FSEE};
  if (!C.FreteUsaCodTributItem) {
    for (const char *c : fsee) Campos[S(c)] = 0.0;
    Campos[S("BASE_ICMS_FRETE")] = 0.0;
    Campos[S("VAL_ICMS_OUTROS_FRETE")] = T.BaseFrete != 0 ? T.BaseFrete : T.OutrosFrete;
  } else if (C.VAL_FRETE != 0 || C.VAL_SEGURO != 0 || C.VAL_EMBALAGEM != 0 || C.VAL_ENCARGOS_FINANCEIROS != 0) {
    for (int k = 0; k < 6; ++k) Campos[S(fsee[k])] = totaisFSEE[k];
    for (const char *x : {"FRETE", "SEGURO", "EMBALAGEM", "ENC_FINANCEIRO"})
      for (const char *p : {"VAL_ICMS_", "BASE_ICMS_", "VAL_ICMS_OUTROS_", "VAL_ICMS_ISENTO_", "DIF_ICMS_RED_",
                            "ALIQ_ICMS_"})
        Campos[S(p) + S(x)] = 0.0;
  } else {
    // A stale value the items no longer carry goes; a value the header already agrees on stays.
    // The header is read as this pass has left it: the component ICMS sum and the items' deferred
    // FSEE written above are held there by now.
    for (int k = 0; k < 6; ++k) {
      const QString campo = S(fsee[k]);
      const double noCabecalho = Campos.contains(campo) ? Campos.value(campo).toDouble() : cabecalhoFSEE[k];
      if (std::fabs(totaisFSEE[k]) < 0.001 && std::fabs(noCabecalho) >= 0.001) Campos[campo] = 0.0;
    }
  }
  return true;
}

}  // namespace consolidacao
