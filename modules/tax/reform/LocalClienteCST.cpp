// Where an invoice's customer is taxed under the tax reform, the GER_CST rows of a supplier's
// classification codes and the checks of the bases a CST requires. Reads only, on scratch
// datasets of the context's connection; every value from a document or a user is bound.

#include "modules/tax/reform/LocalClienteCST.h"

#include <QScopeGuard>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/tax/ValoresTexto.h"
#include "platform/data/ClientDataSet.h"

using UConsultaUnidade::Abre;
using ValoresTexto::Texto;

namespace {

// A text that is not a whole number within int range gives 0: "12" gives 12, while "" or "12.5"
// gives 0. Callers therefore cannot tell a stored 0 from a missing value, and they treat 0 as
// "none".
int InteiroOuZero(const QVariant &v) {
  bool ok = false;
  const int n = Texto(v).toInt(&ok);
  return ok ? n : 0;
}

// An empty uf is the sign that no address was found; RetornaUfMunicipioCategoriaCliente tests it
// to decide on its fallback. municipio holds the COD_MUNICIPIO of FAT_CEP, not the town's name.
struct TLocal {
  QString uf, municipio;
  int categoria = 0;
};

// The first row's UF, COD_MUNICIPIO and CATEGORIA; empty and 0 without a row.
TLocal LeLocal(TSQLDataSet &ds, const QString &sql, UConsultaValor::TParametros p) {
  // Closes the dataset on every way out, the early return and an exception included, because the
  // callers run one query after another on the same ds.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &c = Abre(ds, sql, p);
  TLocal l;
  if (c.IsEmpty()) return l;
  l.uf = Texto(c.FieldByName(QStringLiteral("UF")).Value());
  l.municipio = Texto(c.FieldByName(QStringLiteral("COD_MUNICIPIO")).Value());
  l.categoria = InteiroOuZero(c.FieldByName(QStringLiteral("CATEGORIA")).Value());
  return l;
}

// Address number N of the customer; without a number, the address the cash front chose for the
// contact's invoice.
TLocal EnderecoNumerado(TSQLDataSet &ds, int Cliente, int N, int Empresa, int Revenda, int Contato) {
  // Both joins are inner, so an address whose postal code is not in FAT_CEP gives no row and the
  // result comes back empty, category included.
  if (N > 0)
    return LeLocal(ds,
                   QStringLiteral(" SELECT FCL.CATEGORIA, FCE.CEP, FC.COD_MUNICIPIO, FC.UF    FROM FAT_CLIENTE_ENDERECO FCE"
                                  "   INNER JOIN FAT_CLIENTE FCL ON FCL.CLIENTE = FCE.CLIENTE"
                                  "   INNER JOIN FAT_CEP FC ON FC.CEP = FCE.CEP"
                                  "   WHERE FCE.CLIENTE = :C    AND FCE.NRO_ENDERECO = :N"),
                   {{"C", Cliente}, {"N", N}});
  // Cliente plays no part here: the customer is the cash front's CLIENTE_EMISSAO_NF for this
  // contact. The address number is END_CLIENTE_EMISSAO_NF_PEC, or END_CLIENTE_EMISSAO_NF_SER when
  // the former is null.
  return LeLocal(ds,
                 QStringLiteral(" SELECT FCL.CATEGORIA, FFC.END_CLIENTE_EMISSAO_NF_PEC, FFC.END_CLIENTE_EMISSAO_NF_SER,"
                                " FCE.CEP, FC.COD_MUNICIPIO, FC.UF    FROM FAT_FRENTE_CAIXA FFC"
                                "   INNER JOIN FAT_CLIENTE FCL ON FCL.CLIENTE = FFC.CLIENTE_EMISSAO_NF"
                                "   INNER JOIN FAT_CLIENTE_ENDERECO FCE ON FCE.CLIENTE = FFC.CLIENTE_EMISSAO_NF"
                                "    AND FCE.NRO_ENDERECO = COALESCE(FFC.END_CLIENTE_EMISSAO_NF_PEC, FFC.END_CLIENTE_EMISSAO_NF_SER)"
                                "   INNER JOIN FAT_CEP FC ON FC.CEP = FCE.CEP"
                                "  WHERE FFC.EMPRESA = :E   AND FFC.REVENDA = :R   AND FFC.CONTATO = :K"),
                 {{"E", Empresa}, {"R", Revenda}, {"K", Contato}});
}

// The customer record's own address: the billing one when it is the mailing address (2), else the
// delivery one; the municipality is the postal code's.
TLocal EnderecoCadastro(TSQLDataSet &ds, int Cliente) {
  // Any value other than 2, a missing one included, selects the delivery columns. The chosen word
  // completes column names (UF_ENTREGA or UF_COBRANCA), which cannot be bound; it comes from the
  // two literals below, never from data.
  const int mala = InteiroOuZero(UConsultaValor::PrimeiroValor(
      ds, QStringLiteral("select ENDERECO_MALA         from FAT_CLIENTE  where CLIENTE = :C"), {{"C", Cliente}}));
  const QString tipo = mala == 2 ? QStringLiteral("COBRANCA") : QStringLiteral("ENTREGA");
  // The left join keeps the customer when the postal code is not in FAT_CEP: state and category
  // are still returned and only the municipality code stays empty.
  return LeLocal(ds,
                 QStringLiteral("select FCP.COD_MUNICIPIO,        FCL.MUNICIPIO_%1    MUNICIPIO, "
                                "       FCL.UF_%1    UF,        FCL.CATEGORIA     from FAT_CLIENTE FCL "
                                " left join FAT_CEP FCP on FCP.CEP = FCL.CEP_%1 where FCL.CLIENTE = :C")
                     .arg(tipo),
                 {{"C", Cliente}});
}

}  // namespace

namespace LocalClienteCST {

// Works in two steps: the contact's additional data may name a delivery customer and an address
// number, then the place is read for that customer or, without one, for the invoice's customer.
// The three place outputs are assigned together at the end from one TLocal, so state, municipality
// and category come from the same row.
void RetornaUfMunicipioCategoriaCliente(const TContextoUnidade &Ctx, int iPfCodigoCliente, int iPfEmpresaDest,
                                        int iPfRevendaDest, int iPfContato, QString &sPfUf, QString &sPfMunicipio,
                                        int &iPfCategoriaCliente, int &iPfClienteEntrega) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  TSQLDataSet &ds = sdsAux;
  sPfUf.clear();
  sPfMunicipio.clear();
  iPfClienteEntrega = 0;
  int numero = 0;
  {
    // The inner block makes this guard close the dataset before the address queries below reuse
    // it.
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    // The contact's own row: contact numbers repeat across companies and dealerships, and another
    // dealership's contact of the same number named another delivery customer, so the item was
    // taxed at that customer's place. A company or dealership of 0 is the current one.
    TAplicacao &apl = Ctx.Contexto();
    // Only the first row counts, so when a contact has several rows with a delivery place the
    // lowest ORIGEM wins. Rows without COD_LOCAL_ENTREGA are left out, so they cannot hide a later
    // row that has one.
    data::ClientDataSet &c =
        Abre(ds,
             QStringLiteral("SELECT COD_LOCAL_ENTREGA, NRO_ENDERECO_CLI_ENTREGA  from FAT_DADO_ADICIONAL  WHERE "
                            "EMPRESA = :E   and REVENDA = :R   and CONTATO = :C   and COD_LOCAL_ENTREGA is not null "
                            "order by ORIGEM"),
             {{"E", iPfEmpresaDest != 0 ? iPfEmpresaDest : apl.Empresa()},
              {"R", iPfRevendaDest != 0 ? iPfRevendaDest : apl.Revenda()},
              {"C", iPfContato}});
    if (!c.IsEmpty()) {
      iPfClienteEntrega = InteiroOuZero(c.FieldByName(QStringLiteral("COD_LOCAL_ENTREGA")).Value());
      numero = InteiroOuZero(c.FieldByName(QStringLiteral("NRO_ENDERECO_CLI_ENTREGA")).Value());
    }
  }
  TLocal l;
  // A COD_LOCAL_ENTREGA that is zero, negative or not a number counts as no delivery customer and
  // goes to the else branch.
  if (iPfClienteEntrega > 0) {
    // The number belongs to the delivery customer, whose place is asked for.
    l = numero > 0 ? EnderecoNumerado(ds, iPfClienteEntrega, numero, iPfEmpresaDest, iPfRevendaDest, iPfContato)
                   : EnderecoCadastro(ds, iPfClienteEntrega);
  } else {
    // The caller still gets a customer to work with: without a delivery customer, the invoice's
    // own is reported as the delivery one.
    iPfClienteEntrega = iPfCodigoCliente;
    const QString permite = Texto(UConsultaValor::PrimeiroValor(
        ds,
        QStringLiteral("select PERMITE_ALTERAR_ENDERECO_NF   from GER_REVENDA GR  where GR.EMPRESA = :E   and "
                       "GR.REVENDA = :R"),
        {{"E", iPfEmpresaDest}, {"R", iPfRevendaDest}}));
    // With numero at 0, as when the contact has no delivery row, EnderecoNumerado reads the
    // address chosen at the cash front. This is done only where the dealership lets the invoice
    // address be changed.
    if (permite == u"S") l = EnderecoNumerado(ds, iPfCodigoCliente, numero, iPfEmpresaDest, iPfRevendaDest, iPfContato);
    // Reached with an empty state both when the dealership does not allow the change and when no
    // numbered address was found, so one test covers the two cases.
    if (l.uf.isEmpty()) l = EnderecoCadastro(ds, iPfCodigoCliente);
  }
  sPfUf = l.uf;
  sPfMunicipio = l.municipio;
  iPfCategoriaCliente = l.categoria;
}

// Resolves everything in one statement: each UNION branch fills its own column and leaves 0 or
// null in the others, and the outer MAX folds the branches into one row. With reference 5 and a
// CBS/IBS row of identifier 12, the rows (5, 0, 0, 0) and (null, 12, 0, 0) become 5, 12, 0, 0.
// Where several rows match, the highest identifier wins.
void RetornaIdTabelaGerCst(const TContextoUnidade &Ctx, int &iPfIdCstIs, int &iPfIdCstIbsCbs, int &iPfIdCstRegular,
                           QString &sPfIdReferenciaCst, const QString &sPfTipoTransacao,
                           const QString &sPfCodFornecedor, const QString &sPfCodClassifIs,
                           const QString &sPfCodClassifCbsIbs, const QString &sPfClassTribReg) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  sPfIdReferenciaCst.clear();
  // Callers must give the three identifiers a value beforehand, as this return leaves them as they
  // were.
  if (sPfCodFornecedor.isEmpty() ||
      (sPfCodClassifIs.isEmpty() && sPfCodClassifCbsIbs.isEmpty() && sPfClassTribReg.isEmpty()))
    return;
  bool numerico = false;
  const int fornecedor = sPfCodFornecedor.trimmed().toInt(&numerico);
  // Only a whole number names a customer; any other code matches no reference.
  QList<UConsultaValor::TParam> p{{"F", numerico ? fornecedor : -1}, {"T", sPfTipoTransacao}};
  // The WHERE equalities discard rows in which a left join found nothing, so a reference must list
  // the transaction type, the customer's category and the delivery state, all three. A reference
  // with no states listed does not match. An unknown customer empties the inner join and so yields
  // no reference.
  QString sql = QStringLiteral(
      " SELECT MAX(X.ID_REFERENCIA_CST) AS ID_REFERENCIA_CST,        MAX(X.ID_CBSIBS) AS ID_CBSIBS,"
      "        MAX(X.ID_IS) AS ID_IS,        MAX(X.ID_REGULAR) AS ID_REGULAR   FROM ("
      " SELECT FRC.ID_REFERENCIA_CST, 0 AS ID_CBSIBS, 0 AS ID_IS, 0 AS ID_REGULAR"
      "   FROM FAT_REF_CST FRC"
      "  INNER JOIN FAT_CLIENTE FCL ON FCL.CLIENTE = :F"
      "   LEFT JOIN FAT_REF_CST_TIPO_TRANSACAO FRCT ON FRCT.ID_REFERENCIA_CST = FRC.ID_REFERENCIA_CST"
      "    AND FRCT.TIPO_TRANSACAO = :T"
      "   LEFT JOIN FAT_REF_CST_CATEGORIA FRCC ON FRCC.ID_REFERENCIA_CST = FRC.ID_REFERENCIA_CST"
      "    AND FRCC.CATEGORIA = FCL.CATEGORIA"
      "   LEFT JOIN FAT_REF_CST_UF FRCU ON FRCU.ID_REFERENCIA_CST = FRC.ID_REFERENCIA_CST"
      "    AND FRCU.UF = FCL.UF_ENTREGA"
      " WHERE FRC.ID_REFERENCIA_CST = FRCT.ID_REFERENCIA_CST"
      "   AND FRC.ID_REFERENCIA_CST = FRCC.ID_REFERENCIA_CST"
      "   AND FRC.ID_REFERENCIA_CST = FRCU.ID_REFERENCIA_CST");
  // Adds one UNION branch and its bound parameter together, or neither for an empty code, so the
  // statement and the parameter list stay in step.
  const auto ramo = [&](const QString &codigo, const char *coluna, const char *parametro, const char *imposto,
                        bool regular) {
    if (codigo.isEmpty()) return;
    const QString c = QLatin1String(coluna);
    // The null reference is ignored by the outer MAX, so these branches cannot disturb the one
    // found above. Column, parameter and tax names are literals from the three calls below; the
    // code itself is bound.
    sql += QStringLiteral(" UNION SELECT CAST(NULL AS INTEGER), %1, %2, %3 FROM GER_CST GC"
                          "  WHERE GC.COD_CLASSIF_TRIB = :%4%5    AND GC.IMPOSTO = '%6'")
               .arg(c == u"ID_CBSIBS" ? QStringLiteral("GC.ID_CST") : QStringLiteral("0"),
                    c == u"ID_IS" ? QStringLiteral("GC.ID_CST") : QStringLiteral("0"),
                    c == u"ID_REGULAR" ? QStringLiteral("GC.ID_CST") : QStringLiteral("0"),
                    QLatin1String(parametro),
                    regular ? QStringLiteral("    AND GC.IND_G_TRIB_REGULAR = 1") : QString(),
                    QLatin1String(imposto));
    p.append({parametro, codigo});
  };
  ramo(sPfCodClassifCbsIbs, "ID_CBSIBS", "CI", "CI", false);
  ramo(sPfCodClassifIs, "ID_IS", "IS", "IS", false);
  // Regular taxation is looked up among the CBS/IBS rows, narrowed to those with
  // IND_G_TRIB_REGULAR = 1. It needs its own parameter name because its code may differ from the
  // CBS/IBS one.
  ramo(sPfClassTribReg, "ID_REGULAR", "RG", "CI", true);
  sql += QStringLiteral(" ) X");

  TSQLDataSet &ds = sdsAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &c = UConsultaUnidade::Abre(ds, sql, {p.constData(), p.constData() + p.size()});
  // An aggregate without GROUP BY returns a row even when nothing matches, so a code that is
  // unknown or was not given sets its identifier to 0 below instead of keeping the caller's value.
  if (c.IsEmpty()) return;
  sPfIdReferenciaCst = Texto(c.FieldByName(QStringLiteral("ID_REFERENCIA_CST")).Value());
  iPfIdCstIbsCbs = InteiroOuZero(c.FieldByName(QStringLiteral("ID_CBSIBS")).Value());
  iPfIdCstIs = InteiroOuZero(c.FieldByName(QStringLiteral("ID_IS")).Value());
  iPfIdCstRegular = InteiroOuZero(c.FieldByName(QStringLiteral("ID_REGULAR")).Value());
}

// Checks CBS/IBS, then regular taxation, then IS, and stops at the first disagreement, so the
// order of the blocks decides which message the user sees. An empty CST skips its block.
QString ConsisteBaseECodCSTReforma(const TContextoUnidade &Ctx, double dPfBaseCbsIbs, double dPfBaseIs,
                                   double dPfValTribCbsReg, double dPfValTribIbsMunReg, double dPfValTribIbsUfReg,
                                   const QString &sCstCbsIbs, const QString &sCstIs, const QString &sCstReg) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  Q_UNUSED(dPfValTribIbsMunReg);  // no CST asks for the municipal regular value on its own
  TSQLDataSet &ds = sdsAux;
  // The flag column of the tax's CST; a null QVariant when the CST is not in the table.
  const auto flag = [&ds](const char *coluna, const char *imposto, const QString &cst) -> QVariant {
    // Each call opens and closes its own query on the shared dataset. A row whose flag is empty
    // still returns a valid QVariant, so it counts as a CST that requires nothing, unlike a CST
    // missing from the table.
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &c = Abre(ds,
                                  QStringLiteral(" select GC.%1    from GER_CST GC   where GC.IMPOSTO = :I    and "
                                                 "GC.COD_CST = :C")
                                      .arg(QLatin1String(coluna)),
                                  {{"I", QString::fromLatin1(imposto)}, {"C", cst}});
    if (c.IsEmpty()) return {};
    return Texto(c.FieldByName(QString::fromLatin1(coluna)).Value());
  };
  const auto msg = [](const QString &cst, const char *fim) {
    return QStringLiteral("O CST [") + cst + QString::fromUtf8(fim);
  };
  // A negative base or value is no amount at all: a CST that requires one is not satisfied by it,
  // and one that allows none does not take it either.
  const auto falta = [](double v) { return !(v > 0); };
  // No rounding tolerance: 0.001 counts as informed. Exactly 0 is the one value a CST that allows
  // no base accepts, and it is also refused where a base is required.
  const auto informado = [](double v) { return v != 0; };
  if (!sCstCbsIbs.isEmpty()) {
    const QVariant ind = flag("IND_GIBSCBS", "CI", sCstCbsIbs);
    // A CST that is not in GER_CST is not checked at all.
    if (ind.isValid()) {
      if (ind.toString() == u"1" && falta(dPfBaseCbsIbs)) return msg(sCstCbsIbs, "] exige o valor da base de CBSIBS");
      if (ind.toString() != u"1" && informado(dPfBaseCbsIbs))
        return msg(sCstCbsIbs, "] não permite informar valor da base de CBSIBS");
    }
  }
  if (!sCstReg.isEmpty()) {
    // Tested against the same dPfBaseCbsIbs as the block above: with both codes given and known, a
    // base of 100 passes only if both CSTs have the flag at 1.
    const QVariant ind = flag("IND_GIBSCBS", "CI", sCstReg);
    if (ind.isValid()) {
      if (ind.toString() == u"1") {
        if (falta(dPfBaseCbsIbs)) return msg(sCstReg, "] exige o valor da base de CBSIBS regular");
        if (falta(dPfValTribCbsReg)) return msg(sCstReg, "] exige o valor de tributação regular");
        if (falta(dPfValTribIbsUfReg)) return msg(sCstReg, "] exige o valor de tributação estadual regular");
      } else {
        if (informado(dPfBaseCbsIbs)) return msg(sCstReg, "] não permite informar valor da base de CBSIBS regular");
        if (informado(dPfValTribCbsReg)) return msg(sCstReg, "] não permite informar valor de tributação regular");
        if (informado(dPfValTribIbsUfReg)) return msg(sCstReg, "] não permite informar valor de tributação estadual regular");
      }
    }
  }
  if (!sCstIs.isEmpty()) {
    const QVariant vbc = flag("VBC_IS", "IS", sCstIs);
    if (vbc.isValid()) {
      // VBC_IS is a word rather than a 0/1 flag: "SIM" in any letter case requires the base, and
      // any other content, empty included, forbids it.
      const bool exige = vbc.toString().toUpper() == u"SIM";
      if (exige && falta(dPfBaseIs)) return msg(sCstIs, "] exige o valor da base de IS");
      if (!exige && informado(dPfBaseIs)) return msg(sCstIs, "] não permite informar valor da base de IS");
    }
  }
  return {};
}

// Searches only the context's current company and dealership, because a contact number is not
// unique across them. Gives 0 when no customer number can be read.
int BuscaClienteTomador(const TContextoUnidade &Ctx, int PContato) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  TAplicacao &apl = Ctx.Contexto();
  return InteiroOuZero(UConsultaValor::PrimeiroValor(
      sdsAux,
      QStringLiteral(" SELECT CLIENTE  FROM CAC_CONTATO WHERE EMPRESA = :E   AND REVENDA = :R   AND CONTATO = :C"),
      {{"E", apl.Empresa()}, {"R", apl.Revenda()}, {"C", PContato}}));
}

}  // namespace LocalClienteCST
