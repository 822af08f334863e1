/*
 * Answers fiscal questions for one line from the dealership's rule tables: its operation code, its
 * tax code, a part's code and bases, and the amounts of an adjustment note. The two rule lookups
 * fill a Chave from their arguments, let Cliente add the customer's state and category, settle
 * which state applies, and then ask Regra for a value and its benefit code. Every statement runs
 * through PrimeiraLinha on the connection from Handed(). The part and adjustment methods take the
 * company from the handed context, so a hand-over has to come before they are called.
 */
#include "modules/tax/RegrasFiscais.h"

#include "common/zynutils/Calculos.h"
#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/tax/CodigosFiscais.h"
#include "platform/data/Connection.h"
#include "platform/runtime/Exceptions.h"

namespace {

// Null and blank columns both come back as empty text, so callers test one case, and a toInt() on
// the result gives 0.
QString Texto(const data::Statement &st, int col) {
  return st.IsNull(col) ? QString() : st.GetValue(col).toString().trimmed();
}

// The first row of a statement whose parameters `liga` binds; `le` reads it. False without one.
template <class Liga, class Le>
bool PrimeiraLinha(data::Connection &c, const QString &sql, Liga &&liga, Le &&le) {
  // The binder has to run before Execute, and the reader has to copy what it needs, because the
  // cursor is closed right after it. When no row comes, the reader never runs and the caller's
  // variables keep their values, so callers set their defaults first.
  auto st = c.Prepare(sql);
  liga(*st);
  st->Execute();
  if (!st->Fetch()) return false;
  le(*st);
  st->CloseCursor();
  return true;
}

// Where a line's rules are looked up.
struct Chave {
  // Built by position in both lookups, so the member order matters. State and category start empty
  // and 0 until Cliente fills them. NCM stays text because empty means "skip the NCM rules", which
  // a number could not tell from 0.
  int Empresa, Revenda;
  QString TipoTransacao, UF;
  int Categoria, Tributacao;
  QString NCM;  // empty: no rule by NCM
};

// The customer's state (the delivery one for ENDERECO_MALA 1, else the billing one) and category.
void Cliente(data::Connection &c, int cliente, QString &uf, int &categoria) {
  // Reset first, so an unknown customer yields an empty state, which the callers take as the sign
  // to use their fallback.
  uf.clear();
  categoria = 0;
  PrimeiraLinha(
      c, QStringLiteral("select ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA from FAT_CLIENTE where CLIENTE = :C"),
      [&](data::Statement &st) { st.SetParam(QStringLiteral("C"), cliente); },
      [&](const data::Statement &st) {
        // A null ENDERECO_MALA counts as billing. A blank delivery state is not replaced by the
        // billing one here; it stays empty and the caller's fallback decides.
        uf = Texto(st, (!st.IsNull(0) && st.GetInt32(0) == 1) ? 1 : 2);
        categoria = st.IsNull(3) ? 0 : st.GetInt32(3);
      });
}

// Binds the five parameters that both statements of Regra share, so a renamed parameter has to
// change here and in both texts.
void LigaChave(data::Statement &st, const Chave &k) {
  st.SetParam(QStringLiteral("EMPRESA"), k.Empresa);
  st.SetParam(QStringLiteral("REVENDA"), k.Revenda);
  st.SetParam(QStringLiteral("TIPO"), k.TipoTransacao);
  st.SetParam(QStringLiteral("UF"), k.UF);
  st.SetParam(QStringLiteral("CATEGORIA"), k.Categoria);
}

// The first rule that fills `colunaNCM` (NCM rule) or `colunaReferencia` (reference rule): the
// value as text with the rule's benefit code. False when neither has one.
bool Regra(data::Connection &c, const Chave &k, const char *colunaNCM, const char *colunaReferencia, QString &valor,
           QString &beneficio) {
  const auto le = [&](const data::Statement &st) {
    valor = Texto(st, 0);
    beneficio = Texto(st, 1);
  };
  if (!k.NCM.isEmpty()) {
    const qint64 ncm = NCMNumerico(k.NCM);
    // The column name is spliced in because a name cannot be bound; it comes from literals in this
    // file. Rows where that column is null are filtered out, so they do not block the reference
    // rule. Where ranges overlap, the lowest start wins, then the lowest end: for 2500, a range
    // 1000-9999 comes before 2000-2999.
    const bool achou = PrimeiraLinha(
        c,
        QStringLiteral("select %1, COD_BENEF_FISCAL from FAT_REF_NCM_COD_TRIB where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and ")
                .arg(QLatin1String(colunaNCM)) +
            kCondicaoFaixaNCM +
            QStringLiteral(" and TIPO_TRANSACAO = :TIPO and UF = :UF and CATEGORIA = :CATEGORIA and "
                           "COD_TRIBUTACAO_ORI = :TRIBUTACAO and %1 is not null order by NCM_INICIAL, NCM_FINAL")
                .arg(QLatin1String(colunaNCM)),
        [&](data::Statement &st) {
          LigaChave(st, k);
          st.SetParam(QStringLiteral("NCM"), ncm, data::FieldType::LargeInt);
          st.SetParam(QStringLiteral("TRIBUTACAO"), k.Tributacao);
        },
        le);
    // Stopping here keeps value and benefit code from the same rule.
    if (achou) return true;
  }
  return PrimeiraLinha(
      c,
      QStringLiteral("select %1, COD_BENEF_FISCAL from FAT_REF_CODIGO_FISCAL where EMPRESA = :EMPRESA and REVENDA = "
                     ":REVENDA and TIPO_TRANSACAO = :TIPO and UF = :UF and CATEGORIA = :CATEGORIA and "
                     "CODIGO_TRIBUTACAO = :TRIBUTACAO and %1 is not null")
          .arg(QLatin1String(colunaReferencia)),
      [&](data::Statement &st) {
        LigaChave(st, k);
        st.SetParam(QStringLiteral("TRIBUTACAO"), k.Tributacao);
      },
      le);
}

double Centavos(double v) { return ZynUtils::Arredonda(-2, v); }

}  // namespace

// A context of another type fails the cast and raises the same exception as a missing one.
TAplicacao &TVODidad01Fiscal::AplicacaoEntregue() const {
  auto *apl = dynamic_cast<TAplicacao *>(Contexto());
  if (!apl) throw runtime::Exception(QStringLiteral("VODidad01: nenhum contexto foi entregue à biblioteca"));
  return *apl;
}

int TVODidad01Fiscal::RetornaCFO(int empresa, int revenda, const QString &uf, const QString &tipoTransacao,
                                 int cliente, int tributacao, const QString &, const QString &ufForaMunicipio,
                                 const QString &ncm, int indicadorPresenca, double, int) {
  data::Connection &c = Handed();
  Chave k{empresa, revenda, tipoTransacao, {}, 0, tributacao, ncm};
  Cliente(c, cliente, k.UF, k.Categoria);
  // With customer state SP and uf PR, indicator 1 gives PR and indicator 2 gives SP; a
  // ufForaMunicipio of SC beats both. The category remains the customer's whichever state is
  // chosen.
  if (!ufForaMunicipio.isEmpty()) k.UF = ufForaMunicipio;
  else if (indicadorPresenca == 1 || k.UF.isEmpty()) k.UF = uf;
  QString cfo, beneficio;
  // A code that is not an integer gives 0, which differs from the -1 of no rule.
  return Regra(c, k, "CODFISCAL_OPERACAO", "CODFISCAL_OPERACAO", cfo, beneficio) ? cfo.toInt() : -1;
}

int TVODidad01Fiscal::RetornaCodTributacao(int empresa, int revenda, const QString &tipoTransacao, int codTributacao,
                                           QString &codigoBeneficioFiscal, int codCliente, const QString &ncm,
                                           int indicadorPresenca, int) {
  data::Connection &c = Handed();
  Chave k{empresa, revenda, tipoTransacao, {}, 0, codTributacao, ncm};
  Cliente(c, codCliente, k.UF, k.Categoria);
  // The context is asked for only when the fallback is needed.
  if (indicadorPresenca == 1 || k.UF.isEmpty()) k.UF = AplicacaoEntregue().UFRevenda();
  QString codigo, beneficio;
  // The reference statement selects the same CODIGO_TRIBUTACAO it filters on, so a hit there
  // returns the code given and contributes just the benefit code. Only an NCM rule can change the
  // tax code.
  if (!Regra(c, k, "COD_TRIBUTACAO_DEST", "CODIGO_TRIBUTACAO", codigo, beneficio)) {
    codigoBeneficioFiscal.clear();
    return codTributacao;
  }
  codigoBeneficioFiscal = beneficio;
  return codigo.toInt();
}

int TVODidad01Fiscal::PegaCodTributacaoPeca(const QString &itemEstoque, const QString &entradaSaida, double &basePis,
                                            double &baseCofins, int) {
  bool numero = false;
  const int item = itemEstoque.trimmed().toInt(&numero);
  // Text that is not an integer is treated like an unknown part, without running a statement.
  if (!numero) return 0;
  int codigo = 0;
  PrimeiraLinha(
      Handed(),
      QStringLiteral("select %1, BASE_PIS, BASE_COFINS from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and "
                     "ITEM_ESTOQUE = :ITEM")
          .arg(entradaSaida == u"E" ? QLatin1String("CODIGO_TRIBUTACAO_E") : QLatin1String("CODIGO_TRIBUTACAO_S")),
      [&](data::Statement &st) {
        st.SetParam(QStringLiteral("EMPRESA"), AplicacaoEntregue().Empresa());
        st.SetParam(QStringLiteral("ITEM"), item);
      },
      [&](const data::Statement &st) {
        codigo = Texto(st, 0).toInt();
        // Once the part is found, a null base overwrites the caller's value with 0.
        basePis = st.IsNull(1) ? 0 : st.GetDouble(1);
        baseCofins = st.IsNull(2) ? 0 : st.GetDouble(2);
      });
  return codigo;
}

void TVODidad01Fiscal::CalculaImpostoNFAjuste(int codTributacao, int codFiscalOperacao, double margemLucro,
                                              double valorItem, bool estPecasSt, const QString &,
                                              const QString &calculaPisCofins, double pctPis, double pctCofins,
                                              double percentPis, double percentCofins, double &baseICMS,
                                              double &aliqICMS, double &valorICMS, double &isento, double &outros,
                                              double &baseICMSRet, double &valorICMSRet, double &baseICMSOutros,
                                              double &aliqICMSOutros, double &valorICMSOutros, double &basePis,
                                              double &valorPis, double &baseCofins, double &valorCofins, int) {
  // Cleared before the context is fetched, so no old amounts remain if that raises.
  baseICMS = aliqICMS = valorICMS = isento = outros = baseICMSRet = valorICMSRet = baseICMSOutros = aliqICMSOutros =
      valorICMSOutros = basePis = valorPis = baseCofins = valorCofins = 0;
  data::Connection &c = Handed();
  TAplicacao &apl = AplicacaoEntregue();
  QString operacao, isentoOuOutros, substituicao;
  // These defaults hold when the tax code has no row: the empty operation reads as 0 below and no
  // ICMS is computed.
  double pctBase = 0;
  PrimeiraLinha(
      c,
      QStringLiteral("select OPERACAO_FISCAL, BASE_ICM, BCRED_ISEN_OUT, SUBSTITUICAO from GER_CODIGO_TRIBUTACAO "
                     "where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
      [&](data::Statement &st) {
        st.SetParam(QStringLiteral("EMPRESA"), apl.Empresa());
        st.SetParam(QStringLiteral("CODIGO"), QString::number(codTributacao));
      },
      [&](const data::Statement &st) {
        operacao = Texto(st, 0);
        pctBase = st.IsNull(1) ? 0 : st.GetDouble(1);
        isentoOuOutros = Texto(st, 2);
        substituicao = Texto(st, 3);
      });
  double aliquota = 0;
  PrimeiraLinha(
      c,
      QStringLiteral("select ALIQUOTA_ICMS from FAT_CODFISCAL_OPERACAO where EMPRESA = :EMPRESA and REVENDA = "
                     ":REVENDA and CODFISCAL_OPERACAO = :CFOP"),
      [&](data::Statement &st) {
        st.SetParam(QStringLiteral("EMPRESA"), apl.Empresa());
        st.SetParam(QStringLiteral("REVENDA"), apl.Revenda());
        st.SetParam(QStringLiteral("CFOP"), codFiscalOperacao);
      },
      [&](const data::Statement &st) { aliquota = st.IsNull(0) ? 0 : st.GetDouble(0); });

  switch (operacao.toInt()) {
    case 1: {
      // Value 1000 with BASE_ICM 60 and rate 18 gives base 600, ICMS 108 and a rest of 400. The
      // rest is taken from the rounded base, so the two add up to the value.
      baseICMS = Centavos(valorItem * pctBase / 100);
      aliqICMS = aliquota;
      valorICMS = Centavos(baseICMS * aliquota / 100);
      (isentoOuOutros == u"O" ? outros : isento) = Centavos(valorItem - baseICMS);
      break;
    }
    case 2: isento = valorItem; break;
    case 3: outros = valorItem; break;
    // Retained ICMS and PIS/COFINS below do not depend on the operation and are still worked out.
    default: break;
  }
  if (estPecasSt && substituicao == u"S") {
    double base = 0, retido = 0, proprio = 0;
    ZynUtils::CalculaValorICMSRetidoOP(1, valorItem, valorItem, margemLucro, aliquota, base, retido, proprio);
    // Base and tax are copied together, so a result of 0 or less leaves both at 0.
    if (retido > 0) {
      baseICMSRet = base;
      valorICMSRet = retido;
    }
  }
  if (calculaPisCofins == u"S") {
    // The tax is taken on the rounded base: value 200, percentPis 50 and pctPis 1.65 give base 100
    // and PIS 1.65.
    basePis = Centavos(valorItem * percentPis / 100);
    valorPis = Centavos(basePis * pctPis / 100);
    baseCofins = Centavos(valorItem * percentCofins / 100);
    valorCofins = Centavos(baseCofins * pctCofins / 100);
  }
}
