// The reform totals of an invoice header and the identifiers of its movement-tax rows.

#include "modules/tax/reform/CapaMovimentoImpostos.h"

#include <QScopeGuard>

#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

namespace {

// The header column and the FAT_MOVIMENTO_IMPOSTOS column summed into it, in the header's order.
struct TSoma {
  // capa does three jobs: alias of the sum, column to set and name of the bound parameter. It must
  // therefore be unique in the table and differ from the parameter names of kChaveNota.
  const char *capa, *impostos;
};
// The select, the set list and the bound values all come from this table, so a new total needs
// just one row here. VAL_VNFTOT_REF_TRIB is the one whose source column has another name.
const TSoma kSomas[] = {
    {"BASE_CBSIBS", "BASE_CBSIBS"},
    {"VAL_IBS_MUNICIPAL", "VAL_IBS_MUNICIPAL"},
    {"VAL_IBS_ESTADUAL", "VAL_IBS_ESTADUAL"},
    {"VAL_CBS", "VAL_CBS"},
    {"VAL_IBS_ISENTO", "VAL_IBS_ISENTO"},
    {"VAL_CBS_ISENTO", "VAL_CBS_ISENTO"},
    {"BASE_IS", "BASE_IS"},
    {"VAL_IS", "VAL_IS"},
    {"VDIFCBS", "VDIFCBS"},
    {"VDIFIBSUF", "VDIFIBSUF"},
    {"VDIFIBSMUN", "VDIFIBSMUN"},
    {"VAL_TRIBIBSUF_REG", "VAL_TRIBIBSUF_REG"},
    {"VAL_TRIBIBSMUN_REG", "VAL_TRIBIBSMUN_REG"},
    {"VAL_TRIBCBS_REG", "VAL_TRIBCBS_REG"},
    {"VAL_TRIBIBSMUN_GOV", "VAL_TRIBIBSMUN_GOV"},
    {"VAL_TRIBIBSUF_GOV", "VAL_TRIBIBSUF_GOV"},
    {"VAL_TRIBCBS_GOV", "VAL_TRIBCBS_GOV"},
    {"VAL_VNFTOT_REF_TRIB", "VAL_VITEM_REF_TRIB"},
    {"VAL_IBS", "VAL_IBS"},
    {"BASE_CRED_PRESUMIDO", "BASE_CRED_PRESUMIDO"},
    {"VALOR_CRED_PRES_IBS", "VALOR_CRED_PRES_IBS"},
    {"VALOR_CRED_PRES_CBS", "VALOR_CRED_PRES_CBS"},
    {"VAL_CBSESTCRED", "VAL_CBSESTCRED"},
    {"VAL_IBSESTCRED", "VAL_IBSESTCRED"},
};

// Shared by the select and the update, so both address the same invoice. The leading space
// separates it from the text it is appended to.
const QString kChaveNota = QStringLiteral(
    " where EMPRESA = :EMP and REVENDA = :REV and NUMERO_NOTA_FISCAL = :NF and SERIE_NOTA_FISCAL = :SERIE"
    " and TIPO_TRANSACAO = :TT and CONTADOR = :CONT");

// When Vale is false the value is dropped and a null that still carries the integer type is bound.
UConsultaValor::TParam InteiroOuNulo(const char *Nome, int Valor, bool Vale) {
  return {Nome, Vale ? QVariant(Valor) : QVariant(QMetaType::fromType<int>()), data::FieldType::Integer};
}

}  // namespace

namespace CapaMovimentoImpostos {

// Sums the movement-tax rows of the invoice and writes the totals, with the government and
// customer flags, into its header. It does not commit, so on success the transaction is left to
// the caller; on failure the answer is false and the message goes into P.
bool AtualizarImpostosNaCapaDaNF(const TContextoUnidade &Ctx, const TCapa &P) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  const auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
  try {
    TSQLDataSet &ds = sdsAux;
    QList<UConsultaValor::TParam> p{{"EMP", P.iPfEmpresa},     {"REV", P.iPfRevenda},      {"NF", P.iPfNumeroNota},
                                    {"SERIE", P.sPfSerieNota}, {"TT", P.sPfTipoTransacao}, {"CONT", P.iPfContadorNota}};
    QStringList somas;
    for (const TSoma &s : kSomas)
      somas << QStringLiteral("SUM(%1) %2").arg(QLatin1String(s.impostos), QLatin1String(s.capa));
    QList<UConsultaValor::TParam> valores;
    {
      // The same dataset runs the update afterwards, so it is closed at the end of this block; the
      // sums have been copied to valores by then.
      const auto fecha = qScopeGuard([&ds] { ds.Close(); });
      data::ClientDataSet &c = UConsultaUnidade::Abre(ds,
                                                      QStringLiteral("select ") + somas.join(QStringLiteral(", ")) +
                                                          QStringLiteral(" from FAT_MOVIMENTO_IMPOSTOS") + kChaveNota,
                                                      {p.constData(), p.constData() + p.size()});
      for (const TSoma &s : kSomas) {
        // Without a group by, an invoice with no tax rows still gives one row of null sums. Null
        // becomes 0.0, so the header's old totals are overwritten with zero instead of being kept.
        const QVariant v = c.IsEmpty() ? QVariant() : c.FieldByName(QLatin1String(s.capa)).Value();
        valores.append({s.capa, v.isNull() ? 0.0 : v.toDouble(), data::FieldType::Float});
      }
    }
    QStringList sets;
    // The values appended below follow the order of these markers, with the key last; keep both
    // lists in step when adding a column.
    for (const TSoma &s : kSomas) sets << QStringLiteral("%1 = :%1").arg(QLatin1String(s.capa));
    for (const char *c : {"TIPO_ENTIDADE_GOVERNO", "EH_SUFRAMA", "EH_ZONA_FRANCA", "EH_ORGAO_PUBLICO",
                          "TIPO_OPERACAO_GOVERNO", "PCT_REDUCAO_GOVERNO", "SERVIDOR_PUBLICO", "IND_BEM_MOVEL_USADO"})
      sets << QStringLiteral("%1 = :%1").arg(QLatin1String(c));
    // Only 1 to 4 is stored; 0 or 5 goes as null.
    valores.append(
        InteiroOuNulo("TIPO_ENTIDADE_GOVERNO", P.iPfTipoEnteGov, P.iPfTipoEnteGov >= 1 && P.iPfTipoEnteGov <= 4));
    valores.append({"EH_SUFRAMA", sn(P.bPfEhSuframa)});
    valores.append({"EH_ZONA_FRANCA", sn(P.bPfEhZonaFranca)});
    valores.append({"EH_ORGAO_PUBLICO", sn(P.bPfEhOrgaoPublico)});
    valores.append(
        InteiroOuNulo("TIPO_OPERACAO_GOVERNO", P.iPfTipoOperGov, P.iPfTipoOperGov == 1 || P.iPfTipoOperGov == 2));
    valores.append({"PCT_REDUCAO_GOVERNO", P.dPfPercentualRedutorGov, data::FieldType::Float});
    // Here 0 is a valid code, unlike in the two government fields above; -1 gives null.
    valores.append(InteiroOuNulo("SERVIDOR_PUBLICO", P.iPfServidorPublico,
                                 P.iPfServidorPublico >= 0 && P.iPfServidorPublico <= 4));
    // Stores 1 or null, never 0; the text may have spaces around the 1.
    valores.append(InteiroOuNulo("IND_BEM_MOVEL_USADO", 1, P.sPfIndBemMovelUsado.trimmed() == u"1"));
    valores.append(p);
    UConsultaUnidade::Executa(
        ds, QStringLiteral("update FAT_MOVIMENTO_CAPA     set ") + sets.join(QStringLiteral(", ")) + kChaveNota,
        {valores.constData(), valores.constData() + valores.size()});
  } catch (const std::exception &) {
    // Undoes the whole open transaction of the context's connection, including what the caller did
    // in it before this call.
    Ctx.Modulo().RollbackTransacao();
    P.sPfMsgException = QStringLiteral("[Erro 2133] Erro ao gravar a capa da nota fiscal.");
    return false;
  }
  return true;
}

// Draws numbers until one is not yet used as ID_MOV_IMP: if 41 and 42 are in the table, the answer
// is "43". There is no limit on attempts, so ProximoNumero must give a new number each time.
// Failures reach the caller.
QString BuscaIdMovImp(const TContextoUnidade &Ctx, const TProximoNumero &ProximoNumero) {
  TConsultaUnidade ds(Ctx, QStringLiteral("sdsAux"));
  // The counter is drawn on the same connection that checks the table.
  data::Connection &c = *ds.SQLConnection;
  for (;;) {
    const qint64 id = ProximoNumero(c, 1, 1, QStringLiteral("FAT_MOVIMENTO_IMPOSTOS"), QStringLiteral("ID_MOV_IMP"), 1);
    const QVariant existe = UConsultaValor::PrimeiroValor(
        ds, QStringLiteral(" select ID_MOV_IMP from FAT_MOVIMENTO_IMPOSTOS where ID_MOV_IMP = :ID"),
        {{"ID", QVariant(id), data::FieldType::LargeInt}});
    // An invalid variant is taken as no row with this number.
    if (!existe.isValid()) return QString::number(id);
  }
}

}  // namespace CapaMovimentoImpostos
