// The movement taxes (CBS, IBS, IS) of every item of an invoice: asked of the tax web API or
// copied from the referenced invoice, one FAT_MOVIMENTO_IMPOSTOS row per item, then the header.
// Numbers are written through FormataNumeroSQL (a point whatever the screen's settings), so the
// program's number format is never switched; every text from the database or the caller is bound.

#include "modules/tax/reform/InsereMovimentoImpostos.h"

#include <QScopeGuard>
#include <QStringList>
#include <cmath>
#include <map>
#include <memory>

#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "modules/tax/reform/LocalClienteCST.h"
#include "modules/tax/reform/MovimentoImpostos.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

namespace {

using UConsultaUnidade::NumeroCampo;
using UConsultaUnidade::TextoCampo;

// Separates the reason from the instruction in the two-part messages that InsereMovimentoImpostos
// hands back in sPfMensagem.
const QString kQuebra = QStringLiteral("\r\n");

QString Texto(const data::ClientDataSet &d, const char *Campo) {
  return TextoCampo(d.FieldByName(QLatin1String(Campo)));
}
double Numero(const data::ClientDataSet &d, const char *Campo) {
  return NumeroCampo(d.FieldByName(QLatin1String(Campo)));
}
// A null column reads as 0, so callers cannot tell an absent value from a stored zero. Where that
// difference matters the field itself must be asked, as IndDoacao does for INDTOT.
int Inteiro(const data::ClientDataSet &d, const char *Campo) {
  const data::Field &f = d.FieldByName(QLatin1String(Campo));
  return f.IsNull() ? 0 : f.AsInteger();
}

// "0.00" (or Formato) with a point, or null when the value is not above zero ("n" columns).
QString Valor(double v, const char *Formato = "0.00") {
  // The result is pasted into the statement as SQL text rather than bound, so it has to be a valid
  // numeric literal by itself.
  return ZynUtils::FormataNumeroSQL(QLatin1String(Formato), v);
}
// The test runs on the value before formatting, and a negative amount becomes null just as zero
// does. Columns that must show a zero go through Valor instead.
QString ValorOuNulo(double v, const char *Formato = "0.00") {
  return v > 0 ? Valor(v, Formato) : QStringLiteral("null");
}
// Pairs with Inteiro, which turns a null identifier into 0: an identifier that was null in a
// referenced invoice is therefore written as null again in the new row, not as 0.
QString InteiroOuNulo(int v) { return v > 0 ? QString::number(v) : QStringLiteral("null"); }

// The column of the item order that the origin fills; the other three stay null.
const char *ColunaOrdem(const QString &Origem) {
  // Both "B" and "P" are parts and share one column. An unknown origin gives nullptr, which
  // callers must test before use: CopiaImpostosNotaReferenciada then refuses the copy, and
  // GravaMovimentoImpostos writes null in all four order columns.
  if (Origem == u"B" || Origem == u"P") return "ORDEM_ITEM";
  if (Origem == u"S") return "ORDEM_SERVICO";
  if (Origem == u"D") return "ORDEM_DESC_LIVRE";
  if (Origem == u"V") return "ORDEM_VEICULO";
  return nullptr;
}

// The item's reference value of the tax (VAL_VITEM_REF_TRIB).
double ValorReferencia(const data::ClientDataSet &d, const TResponse_GeraMovimentoImpostos &r) {
  // Without a services total above zero the value already in the response is used, whether it came
  // from the web API or was scaled from the referenced invoice. Only rows with services are
  // computed from their own columns below.
  if (!(Numero(d, "TOT_SERVICOS") > 0)) return r.VItemRefTrib;
  // Example: an item of 100.00 with 5.00 IPI, 18.00 retained ICMS and 2.00 FCP gives 125.00. With
  // SOMA_PIS_COFINS = "S" and 1.00 plus 4.00 of PIS and COFINS ST it becomes 130.00, and a
  // discounted ICMS relief of 10.00 brings it to 120.00.
  double v = Numero(d, "VALOR_ITEM") + Numero(d, "VAL_IPI") + Numero(d, "VAL_ICMS_RETIDO") + Numero(d, "VAL_FCP_ST");
  if (Texto(d, "SOMA_PIS_COFINS") == u"S") v += Numero(d, "VAL_PIS_ST") + Numero(d, "VAL_COFINS_ST");
  if (Texto(d, "ICMSDESONERADO_DESCONTADONOTA") == u"S") v -= Numero(d, "VAL_ICMS_COMO_DESCONTO");
  return v;
}

// Returns a quoted SQL literal, ready for the VALUES list. One matching condition is enough.
// INDTOT is read from the field because a null there must not count, whereas Inteiro would turn it
// into 0 and mark the item as a donation.
QString IndDoacao(const data::ClientDataSet &d, const TResponse_GeraMovimentoImpostos &r) {
  const QString livro = Texto(d, "CODIGO_LIVROFISCAL");
  const data::Field &indTot = d.FieldByName(QStringLiteral("INDTOT"));
  const bool doacao = r.CodClassifIbsCbs == 410003 || r.CodClassifIbsCbs == 410026 || livro == u"5910" ||
                      livro == u"6910" || (!indTot.IsNull() && indTot.AsInteger() == 0);
  return doacao ? QStringLiteral("'1'") : QStringLiteral("'0'");
}

// The key of the item's invoice, bound.
void ParametrosChave(TSQLDataSet &ds, const data::ClientDataSet &d) {
  // Binds the two placeholders that the insert and ChaveNota both name, so the command text has to
  // be set on the dataset before this is called.
  ds.Params().ParamByName(QStringLiteral("SERIE")).SetAsString(Texto(d, "SERIE_NOTA_FISCAL"));
  ds.Params().ParamByName(QStringLiteral("TIPO_TRANSACAO")).SetAsString(Texto(d, "TIPO_TRANSACAO"));
}

// The integers are written into the text and the series and transaction type stay as placeholders,
// so a statement ending in this clause also needs ParametrosChave. Because only numbers pass
// through arg, no inserted value can be mistaken for a later %n marker.
QString ChaveNota(const data::ClientDataSet &d) {
  return QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and NUMERO_NOTA_FISCAL = %3 and SERIE_NOTA_FISCAL = "
                        ":SERIE and TIPO_TRANSACAO = :TIPO_TRANSACAO and CONTADOR = %4")
      .arg(Inteiro(d, "EMPRESA"))
      .arg(Inteiro(d, "REVENDA"))
      .arg(Inteiro(d, "NUMERO_NOTA_FISCAL"))
      .arg(Inteiro(d, "CONTADOR"));
}

// Runs a write on the connection module; a refusal raises with the module's text.
void ExecutaEscrita(const TContextoUnidade &Ctx, TSQLDataSet &ds) {
  // Turns the module's false result into an exception, so the writers need no return value and
  // InsereMovimentoImpostos handles a refused write in the same catch block as its other failures.
  TdmConexao &con = Ctx.Modulo();
  if (!con.ExecutaDMLParam(&ds)) throw runtime::Exception(con.GetMensagemErro());
}

// The header values the last item leaves behind.
struct TValoresCapa {
  // InsereMovimentoImpostos assigns this struct by position, three flags, three integers and the
  // percentage, so reordering members of the same type would swap header values without any
  // compile error.
  bool Suframa = false, OrgaoPublico = false, ZonaFranca = false;
  int ServidorPublico = 0, TipoEnteGov = 0, TipoOperGov = 0;
  double PercentualRedutorGov = 0;
};

}  // namespace

namespace ImpostosReforma {

// The base is the item value plus extras, less the taxes contained in it. An item of 100.00 with
// 20.00 of taxes gives 80.00. With sPfCalculaIcmsNaoGrava = "S" and 5.00 in dPfAuxOutros it gives
// 75.00.
double CalculaBaseImpostosReforma(const QString &sPfTipoItem, const QString &sPfCalculaIcmsNaoGrava,
                                  double dPfValorItem, double dPfImpostos, double dPfAuxOutros, double dPfExtra,
                                  double dPfExtraImpostos) {
  double b = (dPfValorItem + dPfExtra) - (dPfImpostos + dPfExtraImpostos);
  if (sPfCalculaIcmsNaoGrava == u"S" && dPfAuxOutros > 0) b -= dPfAuxOutros;
  // A negative base is replaced, while exactly zero is kept. With an item of 10.00 and taxes of
  // 30.00 the result is -20.00, so type "L" takes the taxes, 30.00, and the other types take the
  // item value, 10.00.
  if (b < 0) b = sPfTipoItem == u"L" ? dPfImpostos + dPfExtraImpostos : dPfValorItem + dPfExtra;
  return b;
}

// Returns "1" only when the row is an entry, the vehicle and rural-producer flags do not exclude
// it, and the supplier is an "F" with INDICADOR_IE "9" or a "J" with EH_MEI "S". The flags are
// compared with their excluding letter, so a blank flag does not exclude. The other result is the
// word null as text, not an empty string.
QString RetornaIndBemMovelUsado(const data::ClientDataSet &d) {
  const QString fisjur = Texto(d, "FISJUR");
  const bool pessoa = (fisjur == u"F" && Texto(d, "INDICADOR_IE") == u"9") || (fisjur == u"J" && Texto(d, "EH_MEI") == u"S");
  if (Texto(d, "TIPO") == u"E" && Texto(d, "UTILIZA_VEICULOS") != u"N" && Texto(d, "UTILIZA_VEICULOS_USADOS") != u"N" &&
      Texto(d, "PRODUTOR_RURAL") != u"S" && Texto(d, "PRODUTOR_RURAL_OPT_FOLHAPAG") != u"S" &&
      Texto(d, "PRODUTOR_RURAL_SEM_CONTRA_NOTA") != u"S" && pessoa)
    return QStringLiteral("1");
  return QStringLiteral("null");
}

// Only 400 is restricted. Origin "S" may carry it unconditionally, "D" only when both the
// electronic service invoice and the NFe form flags are set, and parts and vehicles are refused.
bool ValidaCst400(int iPfCst, const QString &sPfOrigem, bool bPfEhNFEletronicaServicos, bool bPfFormularioEhNFe) {
  if (iPfCst != 400) return true;
  return sPfOrigem == u"S" || (sPfOrigem == u"D" && bPfEhNFEletronicaServicos && bPfFormularioEhNFe);
}

// Passing no return invoice switches off the search for earlier returns, so the amounts are purely
// proportional to the quantity.
bool CopiaImpostosNotaReferenciada(const TContextoUnidade &Ctx, const QString &sPfChave, const QString &sPfCodigoItem,
                                   double dPfQuantidade, const QString &sPfOrigem, int iPfEmpresaOrig,
                                   int iPfRevendaOrig, TResponse_GeraMovimentoImpostos &r) {
  return CopiaImpostosNotaReferenciada(Ctx, sPfChave, sPfCodigoItem, dPfQuantidade, sPfOrigem, iPfEmpresaOrig,
                                       iPfRevendaOrig, r, nullptr);
}

// Finds the item's lines in the invoice with key sPfChave, joins their tax rows, and fills r with
// codes and rates as stored and amounts scaled to dPfQuantidade. An empty key, an unknown origin
// or no matching tax row returns false before r is touched. Groups that are null in the referenced
// row leave their fields in r as the caller passed them.
bool CopiaImpostosNotaReferenciada(const TContextoUnidade &Ctx, const QString &sPfChave, const QString &sPfCodigoItem,
                                   double dPfQuantidade, const QString &sPfOrigem, int iPfEmpresaOrig,
                                   int iPfRevendaOrig, TResponse_GeraMovimentoImpostos &r,
                                   const TNotaDevolucao *Devolucao) {
  TConsultaUnidade sdsAux2(Ctx, QStringLiteral("sdsAux2"));
  if (sPfChave.isEmpty()) return false;
  bool numerico = false;
  // Surrounding blanks are accepted, so "12 " is searched as 12. A code that is no number, such as
  // "A12", leaves numerico false and 0 is bound in its place.
  const qint64 codigo = sPfCodigoItem.trimmed().toLongLong(&numerico);
  // Joins a line table on the whole invoice key. It is a left join, but the later inner join
  // compares the tax row's order with the line's ORDEM, so an invoice without a matching line
  // yields no row at all.
  const auto juncao = [](const char *Tabela, const char *Apelido) {
    return QStringLiteral(" left join %1 %2 on %2.EMPRESA = FMC.EMPRESA and %2.REVENDA = FMC.REVENDA and "
                          "%2.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and %2.SERIE_NOTA_FISCAL = "
                          "FMC.SERIE_NOTA_FISCAL and %2.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and %2.CONTADOR = "
                          "FMC.CONTADOR")
        .arg(QLatin1String(Tabela), QLatin1String(Apelido));
  };
  // Only the lines of the kind the origin names are read, and the tax row is matched by that
  // kind's order column: a line of another kind with the same code or order number is not this
  // item. A vehicle line has no quantity and counts as one unit.
  const char *ordemImp = ColunaOrdem(sPfOrigem);
  if (!ordemImp) return false;  // an origin that names no kind of line has no line to copy from
  // Only "D" and "V" can be searched without a code. They then read the lines of that kind on the
  // invoice, and only the first by ORDEM is used. Services and parts always filter by code.
  const bool temCodigo = !sPfCodigoItem.isEmpty();
  // The two flags must agree with the placeholders put into linha: each decides whether its
  // parameter is bound in both queries below, and either one means that the item was found by code
  // and its lines may be summed.
  QString apelido, linha, quantidade;
  bool porNumero = false, porDescricao = false;
  if (sPfOrigem == u"S") {
    apelido = QStringLiteral("FMS");
    linha = juncao("FAT_MOVIMENTO_SERVICO", "FMS") + QStringLiteral(" and FMS.SERVICO = :CODIGO_NUMERO");
    quantidade = QStringLiteral("COALESCE(FMS.QUANTIDADE,1)");
    porNumero = true;
  } else if (sPfOrigem == u"D") {
    apelido = QStringLiteral("FMDL");
    linha = juncao("FAT_MOVIMENTO_DESC_LIVRE", "FMDL");
    // Free-description lines are matched by the code as text, so a code with letters works here,
    // unlike in the numeric searches of the other kinds.
    porDescricao = temCodigo;
    if (porDescricao) linha += QStringLiteral(" and FMDL.CODIGO_ITEM = :CODIGO");
    quantidade = QStringLiteral("COALESCE(FMDL.QUANTIDADE,1)");
  } else if (sPfOrigem == u"V") {
    apelido = QStringLiteral("FMV");
    linha = juncao("FAT_MOVIMENTO_VEICULO", "FMV");
    // A vehicle is numbered: a code that is no number matches no vehicle.
    porNumero = temCodigo;
    if (porNumero) linha += QStringLiteral(" and FMV.VEICULO = :CODIGO_NUMERO");
    quantidade = QStringLiteral("1");
  } else {  // "B" and "P": the parts
    apelido = QStringLiteral("FMI");
    linha = juncao("FAT_MOVIMENTO_ITEM", "FMI") + QStringLiteral(" and FMI.ITEM_ESTOQUE = :CODIGO_NUMERO");
    quantidade = QStringLiteral("COALESCE(FMI.QUANTIDADE,1)");
    porNumero = true;
  }
  // The arg call applies only to the last literal, since linha already has its names filled in. A
  // tax row counts if it has a CBS/IBS or an IS code, so either group can still be null. The
  // ordering by ORDEM fixes which line counts as the first, the one that supplies codes, rates and
  // header data.
  const QString sql =
      QStringLiteral("SELECT   ") + quantidade +
      QStringLiteral(" QTD_NA_REFERENCIADA, FMC.TIPO_ENTIDADE_GOVERNO, FMC.EH_SUFRAMA, FMC.EH_ORGAO_PUBLICO, "
                     "FMC.EH_ZONA_FRANCA, FMC.TIPO_OPERACAO_GOVERNO, FMC.PCT_REDUCAO_GOVERNO, FMC.SERVIDOR_PUBLICO, "
                     "IMP.* from FAT_MOVIMENTO_CAPA FMC") +
      linha +
      QStringLiteral(" inner join FAT_MOVIMENTO_IMPOSTOS IMP on IMP.EMPRESA = FMC.EMPRESA and IMP.REVENDA = "
                     "FMC.REVENDA and IMP.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and IMP.SERIE_NOTA_FISCAL = "
                     "FMC.SERIE_NOTA_FISCAL and IMP.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and IMP.CONTADOR = "
                     "FMC.CONTADOR and IMP.%1 = %2.ORDEM and ((IMP.CST_CBSIBS IS NOT NULL) OR (IMP.CST_IS IS NOT "
                     "NULL)) WHERE FMC.NFE_CHAVE_ACESSO = :CHAVE and FMC.EMPRESA = :EMPRESA and FMC.REVENDA = :REVENDA "
                     "order by %2.ORDEM")
          .arg(QLatin1String(ordemImp), apelido);

  TSQLDataSet &ds = sdsAux2;
  // The rows are read until the function's last statements, so closing is left to scope exit,
  // which also covers the early return on an empty result and an exception in the second query.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  QList<UConsultaValor::TParam> p{{"CHAVE", sPfChave}, {"EMPRESA", iPfEmpresaOrig}, {"REVENDA", iPfRevendaOrig}};
  // A parameter is added only when its placeholder is in the statement. The explicit LargeInt type
  // keeps the 64-bit code from being bound as a smaller integer.
  if (porNumero) p.append({"CODIGO_NUMERO", QVariant(numerico ? codigo : 0), data::FieldType::LargeInt});
  if (porDescricao) p.append({"CODIGO", sPfCodigoItem});
  data::ClientDataSet &d = UConsultaUnidade::Abre(ds, sql, {p.constData(), p.constData() + p.size()});
  if (d.IsEmpty()) return false;
  d.First();
  const auto nulo = [&d](const char *c) { return d.FieldByName(QLatin1String(c)).IsNull(); };
  const auto num = [&d](const char *c) { return Numero(d, c); };
  // Goes through the column's text, so a code stored with leading zeros becomes its plain number,
  // "010" giving 10, and text that is no integer gives 0.
  const auto inteiro = [&d](const char *c) { return Texto(d, c).toInt(); };

  // The item found by its code may stand on several lines of the referenced invoice (the same
  // part sold twice): its amounts are those of all of them over their summed quantity. Taken
  // from one line, a return of both lines gave that line's taxes for every unit. Codes, rates
  // and header data come from the first line; without a code the first line alone is read.
  const bool todasAsLinhas = porNumero || porDescricao;
  // Walks the whole result and then goes back to the first line. That return matters because the
  // codes and rates below are read from the current record, in between calls to this function.
  const auto soma = [&d, todasAsLinhas](const char *c) {
    if (!todasAsLinhas) return Numero(d, c);
    double total = 0;
    for (d.First(); !d.Eof(); d.Next()) total += Numero(d, c);
    d.First();
    return total;
  };
  const double qtdRef = soma("QTD_NA_REFERENCIADA");
  // Returning 2 units of an item sold on lines of 3 and 1 gives 0.5, so taxes of 12.00 and 4.00
  // come back as 8.00. A referenced quantity of zero cannot be divided by, and the full amounts
  // are then copied.
  const double fator = qtdRef != 0 ? dPfQuantidade / qtdRef : 1.0;

  // The earlier returns of the item (other return invoices of the same key that were not
  // cancelled), with the amounts they stored. The return that completes the referenced quantity
  // takes what they left, not its own proportion: returns of 1, 1 and 1 of 3 units taxed 10.00
  // each took 3.33, so the item came back as 9.99 in total.
  double qtdAnterior = 0;
  // Holds the sum already returned for each amount column, keyed by column name. It stays empty
  // when no earlier return is read.
  std::map<QString, double> anteriores;
  // Needs a return invoice, an item found by its code and a positive quantity. Without a code the
  // rows could belong to different items, and adding up their returns would mean nothing.
  if (Devolucao && todasAsLinhas && qtdRef > 0) {
    // Reuses quantidade and linha, so earlier returns are matched to the item by the same rule as
    // the referenced lines. The coalesce keeps invoices with a null status, which a plain
    // comparison would drop. The current invoice is excluded by its full key, so rows it may
    // already have are not counted as an earlier return.
    const QString sqlAnteriores =
        QStringLiteral("SELECT   ") + quantidade +
        QStringLiteral(" QTD_DEVOLVIDA, IMP.* from FAT_MOVIMENTO_CAPA FMC") + linha +
        QStringLiteral(" inner join FAT_MOVIMENTO_IMPOSTOS IMP on IMP.EMPRESA = FMC.EMPRESA and IMP.REVENDA = "
                       "FMC.REVENDA and IMP.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and IMP.SERIE_NOTA_FISCAL = "
                       "FMC.SERIE_NOTA_FISCAL and IMP.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and IMP.CONTADOR = "
                       "FMC.CONTADOR and IMP.%1 = %2.ORDEM and IMP.SUBTIPO_TRANSACAO = 'D' WHERE "
                       "FMC.NFE_REFERENCIAL_CHAVE_ACESSO = :CHAVE and FMC.EMPRESA = :EMPRESA and FMC.REVENDA = "
                       ":REVENDA and coalesce(FMC.STATUS, '') <> 'C' and not (FMC.NUMERO_NOTA_FISCAL = :NUMERO and "
                       "FMC.SERIE_NOTA_FISCAL = :SERIE and FMC.TIPO_TRANSACAO = :TIPO and FMC.CONTADOR = :CONTADOR)")
            .arg(QLatin1String(ordemImp), apelido);
    // Company and branch are those of the return invoice, while the first query used those of the
    // referenced one. The two can differ. They serve both the search and the exclusion of the
    // invoice itself.
    QList<UConsultaValor::TParam> pa{{"CHAVE", sPfChave},
                                     {"EMPRESA", Devolucao->Empresa},
                                     {"REVENDA", Devolucao->Revenda},
                                     {"NUMERO", Devolucao->Numero},
                                     {"SERIE", Devolucao->Serie},
                                     {"TIPO", Devolucao->TipoTransacao},
                                     {"CONTADOR", Devolucao->Contador}};
    if (porNumero) pa.append({"CODIGO_NUMERO", QVariant(numerico ? codigo : 0), data::FieldType::LargeInt});
    if (porDescricao) pa.append({"CODIGO", sPfCodigoItem});
    // A second dataset is needed because the first one is still open and is read again after this
    // block.
    TConsultaUnidade sdsAnteriores(Ctx, QStringLiteral("sdsAux"));
    TSQLDataSet &da = sdsAnteriores;
    const auto fechaAnteriores = qScopeGuard([&da] { da.Close(); });
    data::ClientDataSet &a = UConsultaUnidade::Abre(da, sqlAnteriores, {pa.constData(), pa.constData() + pa.size()});
    for (a.First(); !a.Eof(); a.Next()) {
      qtdAnterior += Numero(a, "QTD_DEVOLVIDA");
      // Must list the columns that are later passed to valor. One left out would not fail: it
      // would quietly fall back to the proportion, and its last return would no longer close the
      // total.
      for (const char *c : {"VAL_VITEM_REF_TRIB", "BASE_CBSIBS", "VAL_IBS_MUNICIPAL", "VAL_IBS_ESTADUAL", "VAL_CBS",
                            "VAL_IBS_ISENTO", "VAL_CBS_ISENTO", "VDIFCBS", "VDIFIBSUF", "VDIFIBSMUN", "BASE_IS", "VAL_IS",
                            "VAL_TRIBIBSUF_REG", "VAL_TRIBIBSMUN_REG", "VAL_TRIBCBS_REG", "VAL_TRIBIBSUF_GOV",
                            "VAL_TRIBIBSMUN_GOV", "VAL_TRIBCBS_GOV", "BASE_CRED_PRESUMIDO", "VALOR_CRED_PRES_IBS",
                            "VALOR_CRED_PRES_CBS"})
        anteriores[QLatin1String(c)] += Numero(a, c);
    }
  }
  // Only a return that completes the quantity exactly takes the rest: one beyond it would give
  // back less than its share (or a negative amount), and stays with its proportion.
  const bool completa = qtdAnterior > 0 && std::abs(qtdAnterior + dPfQuantidade - qtdRef) < 1e-6;
  // Every amount of the referenced line goes in the proportion of the quantity, rates as they
  // are: a return of two of five units carrying the whole line's IS, regular, government,
  // presumed-credit and reference amounts gave back taxes on units that stayed sold.
  const auto valor = [&](const char *c) {
    // With 10.00 on the referenced item and two earlier returns of 3.33, the closing return gets
    // 10.00 - 6.66 = 3.34 where the proportion would give 3.33 again. The subtraction is done for
    // each column separately.
    if (completa) {
      const auto a = anteriores.find(QLatin1String(c));
      if (a != anteriores.end()) return soma(c) - a->second;
    }
    return soma(c) * fator;
  };
  r.VItemRefTrib = valor("VAL_VITEM_REF_TRIB");
  // The row may have been selected for its IS code alone, in which case the CBS/IBS fields of r
  // keep their previous values.
  if (!nulo("CST_CBSIBS")) {
    r.CstCbsIbs = inteiro("CST_CBSIBS");
    r.CodClassifIbsCbs = inteiro("COD_CLASSIF_CBSIBS");
    r.AliquotaIbsMunicipal = num("ALIQ_IBS_MUNICIPAL");
    r.AliquotaIbsEstadual = num("ALIQ_IBS_ESTADUAL");
    r.AliquotaCbs = num("ALIQ_CBS");
    r.ReducaoAliquotaCbs = num("REDALIQ_CBS");
    r.ReducaoAliquotaIbsMun = num("REDALIQ_IBS_MUN");
    r.ReducaoAliquotaIbsEst = num("REDALIQ_IBS_EST");
    r.DiferimentoCbs = num("PDIFCBS");
    r.DiferimentoIbsEstadual = num("PDIFIBSUF");
    r.DiferimentoIbsMunicipal = num("PDIFIBSMUN");
    r.AliquotaEfetivaCbs = num("PALIQEFET_CBS");
    r.AliquotaEfetivaIbsEstadual = num("PALIQEFET_IBS_UF");
    r.AliquotaEfetivaIbsMunicipal = num("PALIQEFET_IBS_MUN");
    r.IdCstIbsCbs = Inteiro(d, "ID_CST_IBSCBS");
    r.BaseCbsIbs = valor("BASE_CBSIBS");
    r.ValorIbsMunicipal = valor("VAL_IBS_MUNICIPAL");
    r.ValorIbsEstadual = valor("VAL_IBS_ESTADUAL");
    r.ValorCbs = valor("VAL_CBS");
    r.ValorIbsIsento = valor("VAL_IBS_ISENTO");
    r.ValorCbsIsento = valor("VAL_CBS_ISENTO");
    r.ValorDiferimentoCbs = valor("VDIFCBS");
    r.ValorDiferimentoIbsEstadual = valor("VDIFIBSUF");
    r.ValorDiferimentoIbsMunicipal = valor("VDIFIBSMUN");
  }
  // Assigned in both cases because GravaMovimentoImpostos relies on it to choose between the IS
  // codes and null.
  r.EhNullGrupoIs = nulo("CST_IS");
  if (!r.EhNullGrupoIs) {
    r.CstIs = inteiro("CST_IS");
    r.CodClassTribIs = inteiro("COD_CLASSIF_IS");
    r.BaseIs = valor("BASE_IS");
    r.AliquotaIs = num("ALIQ_IS");
    r.ValorIs = valor("VAL_IS");
    r.IdCstIs = Inteiro(d, "ID_CST_IS");
  }
  // Works like the IS flag: when set, the regular-taxation codes are written as null instead of 0.
  r.EhNullGrupoRegular = nulo("CST_REG");
  if (!r.EhNullGrupoRegular) {
    r.CstReg = inteiro("CST_REG");
    r.ClassifTribReg = inteiro("CLASSTRIB_REG");
    r.AliquotaIbsUfReg = num("ALIQIBSUF_REG");
    r.TribIbsUfReg = valor("VAL_TRIBIBSUF_REG");
    r.AliquotaIbsMunReg = num("ALIQIBSMUN_REG");
    r.TribIbsMunReg = valor("VAL_TRIBIBSMUN_REG");
    r.AliquotaCbsReg = num("ALIQCBS_REG");
    r.TribCbsReg = valor("VAL_TRIBCBS_REG");
    r.IdCstIbsCbsReg = Inteiro(d, "ID_CST_REGULAR");
  }
  // One government rate that is not null is enough to take the whole group. The header's flags,
  // entity and operation types and reduction percentage are copied only here, so a row without
  // those rates does not carry them over to the new invoice's header.
  if (!nulo("ALIQIBSUF_GOV") || !nulo("ALIQIBSMUN_GOV") || !nulo("ALIQCBS_GOV")) {
    r.AliquotaIbsUfGov = num("ALIQIBSUF_GOV");
    r.TribIbsUfGov = valor("VAL_TRIBIBSUF_GOV");
    r.AliquotaIbsMunGov = num("ALIQIBSMUN_GOV");
    r.TribIbsMunGov = valor("VAL_TRIBIBSMUN_GOV");
    r.AliquotaCbsGov = num("ALIQCBS_GOV");
    r.TribCbsGov = valor("VAL_TRIBCBS_GOV");
    r.EhSuframa = Texto(d, "EH_SUFRAMA") == u"S";
    r.EhOrgaoPublico = Texto(d, "EH_ORGAO_PUBLICO") == u"S";
    r.EhZonaFranca = Texto(d, "EH_ZONA_FRANCA") == u"S";
    r.ServidorPublico = Inteiro(d, "SERVIDOR_PUBLICO");
    r.TipoEnteGov = Inteiro(d, "TIPO_ENTIDADE_GOVERNO");
    r.TipoOperGov = Inteiro(d, "TIPO_OPERACAO_GOVERNO");
    r.PercentualRedutorGov = num("PCT_REDUCAO_GOVERNO");
  }
  if (!nulo("ID_REFERENCIA_CST")) r.IdReferenciaCst = Texto(d, "ID_REFERENCIA_CST");
  r.PercentualCredPresIbs = num("PERC_CRED_PRES_IBS");
  r.PercentualCredPresCbs = num("PERC_CRED_PRES_CBS");
  r.BaseCalculoCredPresumido = valor("BASE_CRED_PRESUMIDO");
  r.ValorCredPresIbs = valor("VALOR_CRED_PRES_IBS");
  r.ValorCredPresCbs = valor("VALOR_CRED_PRES_CBS");
  if (!nulo("COD_CLASSIF_PRESUMIDO")) r.CodClassifPresumido = Inteiro(d, "COD_CLASSIF_PRESUMIDO");
  return true;
}

// Builds the insert for one item and runs it. The statement is stored in sPfSQLInsert before
// execution, so the caller has its text even when the write fails and raises. Bound values appear
// in it as placeholders.
void GravaMovimentoImpostos(const TContextoUnidade &Ctx, const CapaMovimentoImpostos::TProximoNumero &ProximoNumero,
                            const data::ClientDataSet &d, const TResponse_GeraMovimentoImpostos &r,
                            const QString &sPfOrigem, double dPfValorReferencia, QString &sPfSQLInsert) {
  const char *ordem = ColunaOrdem(sPfOrigem);
  const QString ordemItem = QString::number(Inteiro(d, "ORDEM"));
  // Gives the item's order to the one column that belongs to the origin and null to the others.
  // The same column is what CopiaImpostosNotaReferenciada joins on when this invoice is later
  // referenced.
  const auto ordemSe = [&](const char *Coluna) {
    return ordem && qstrcmp(ordem, Coluna) == 0 ? ordemItem : QStringLiteral("null");
  };
  // These flags govern only the code columns of the two groups. Their rates and amounts become
  // null one by one through ValorOuNulo when not above zero.
  const bool semIs = r.EhNullGrupoIs, semRegular = r.EhNullGrupoRegular;
  const QString nulo = QStringLiteral("null");
  // The order must match kColunas position by position, so a new column needs its value at the
  // same place in both. The identifier is obtained first, before the insert exists. VAL_IBS is not
  // taken from the response but added up from the state and municipal parts: 1.20 and 0.80 are
  // stored as 2.00.
  const QStringList valores{
      CapaMovimentoImpostos::BuscaIdMovImp(Ctx, ProximoNumero),
      QString::number(Inteiro(d, "EMPRESA")),
      QString::number(Inteiro(d, "REVENDA")),
      QString::number(Inteiro(d, "NUMERO_NOTA_FISCAL")),
      QStringLiteral(":SERIE"),
      QStringLiteral(":TIPO_TRANSACAO"),
      QString::number(Inteiro(d, "CONTADOR")),
      QStringLiteral(":ORIGEM"),
      ordemSe("ORDEM_ITEM"),
      ordemSe("ORDEM_SERVICO"),
      ordemSe("ORDEM_DESC_LIVRE"),
      ordemSe("ORDEM_VEICULO"),
      QStringLiteral(":ENTRADA_SAIDA"),
      QStringLiteral(":SUBTIPO_TRANSACAO"),
      QString::number(r.CstCbsIbs),
      semIs ? nulo : QString::number(r.CstIs),
      QString::number(r.CodClassifIbsCbs),
      semIs ? nulo : QString::number(r.CodClassTribIs),
      Valor(r.BaseCbsIbs),
      Valor(r.AliquotaIbsMunicipal, "0.000"),
      Valor(r.ValorIbsMunicipal),
      Valor(r.AliquotaIbsEstadual),
      Valor(r.ValorIbsEstadual),
      Valor(r.AliquotaCbs),
      Valor(r.ValorCbs),
      Valor(r.ValorIbsIsento),
      Valor(r.ValorCbsIsento),
      ValorOuNulo(r.BaseIs),
      ValorOuNulo(r.AliquotaIs),
      ValorOuNulo(r.ValorIs),
      ValorOuNulo(r.ReducaoAliquotaCbs),
      ValorOuNulo(r.ReducaoAliquotaIbsMun),
      ValorOuNulo(r.ReducaoAliquotaIbsEst),
      ValorOuNulo(r.DiferimentoCbs),
      ValorOuNulo(r.ValorDiferimentoCbs),
      ValorOuNulo(r.DiferimentoIbsEstadual),
      ValorOuNulo(r.ValorDiferimentoIbsEstadual),
      ValorOuNulo(r.DiferimentoIbsMunicipal),
      ValorOuNulo(r.ValorDiferimentoIbsMunicipal),
      ValorOuNulo(r.AliquotaEfetivaCbs, "0.0000"),
      ValorOuNulo(r.AliquotaEfetivaIbsEstadual, "0.0000"),
      ValorOuNulo(r.AliquotaEfetivaIbsMunicipal, "0.0000"),
      semRegular ? nulo : QString::number(r.CstReg),
      semRegular ? nulo : QString::number(r.ClassifTribReg),
      ValorOuNulo(r.AliquotaIbsUfReg),
      ValorOuNulo(r.TribIbsUfReg),
      ValorOuNulo(r.AliquotaIbsMunReg),
      ValorOuNulo(r.TribIbsMunReg),
      ValorOuNulo(r.AliquotaCbsReg),
      ValorOuNulo(r.TribCbsReg),
      ValorOuNulo(r.AliquotaIbsUfGov),
      ValorOuNulo(r.TribIbsUfGov),
      ValorOuNulo(r.AliquotaIbsMunGov),
      ValorOuNulo(r.TribIbsMunGov),
      ValorOuNulo(r.AliquotaCbsGov),
      ValorOuNulo(r.TribCbsGov),
      InteiroOuNulo(r.IdCstIs),
      InteiroOuNulo(r.IdCstIbsCbs),
      InteiroOuNulo(r.IdCstIbsCbsReg),
      r.IdReferenciaCst.isEmpty() ? nulo : QStringLiteral(":ID_REFERENCIA_CST"),
      Valor(r.ValorIbsEstadual + r.ValorIbsMunicipal),
      Valor(dPfValorReferencia),
      r.CodClassifPresumido < 1 ? nulo : QString::number(r.CodClassifPresumido),
      Valor(r.BaseCalculoCredPresumido),
      Valor(r.PercentualCredPresIbs),
      Valor(r.ValorCredPresIbs),
      Valor(r.PercentualCredPresCbs),
      Valor(r.ValorCredPresCbs),
      Valor(r.ValorEstCredCbs),
      Valor(r.ValorEstCredIbs),
      r.LogNFChave.isEmpty() ? nulo : QStringLiteral(":NF_ENTRADA_ESTORNO"),
      IndDoacao(d, r),
  };
  static const QString kColunas = QStringLiteral(
      "INSERT INTO FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
      "TIPO_TRANSACAO, CONTADOR, ORIGEM_DA_TABELA_IMPOSTOS, ORDEM_ITEM, ORDEM_SERVICO, ORDEM_DESC_LIVRE, ORDEM_VEICULO, "
      "ENTRADA_SAIDA, SUBTIPO_TRANSACAO, CST_CBSIBS, CST_IS, COD_CLASSIF_CBSIBS, COD_CLASSIF_IS, BASE_CBSIBS, "
      "ALIQ_IBS_MUNICIPAL, VAL_IBS_MUNICIPAL, ALIQ_IBS_ESTADUAL, VAL_IBS_ESTADUAL, ALIQ_CBS, VAL_CBS, VAL_IBS_ISENTO, "
      "VAL_CBS_ISENTO, BASE_IS, ALIQ_IS, VAL_IS, REDALIQ_CBS, REDALIQ_IBS_MUN, REDALIQ_IBS_EST, PDIFCBS, VDIFCBS, "
      "PDIFIBSUF, VDIFIBSUF, PDIFIBSMUN, VDIFIBSMUN, PALIQEFET_CBS, PALIQEFET_IBS_UF, PALIQEFET_IBS_MUN, CST_REG, "
      "CLASSTRIB_REG, ALIQIBSUF_REG, VAL_TRIBIBSUF_REG, ALIQIBSMUN_REG, VAL_TRIBIBSMUN_REG, ALIQCBS_REG, "
      "VAL_TRIBCBS_REG, ALIQIBSUF_GOV, VAL_TRIBIBSUF_GOV, ALIQIBSMUN_GOV, VAL_TRIBIBSMUN_GOV, ALIQCBS_GOV, "
      "VAL_TRIBCBS_GOV, ID_CST_IS, ID_CST_IBSCBS, ID_CST_REGULAR, ID_REFERENCIA_CST, VAL_IBS, VAL_VITEM_REF_TRIB, "
      "COD_CLASSIF_PRESUMIDO, BASE_CRED_PRESUMIDO, PERC_CRED_PRES_IBS, VALOR_CRED_PRES_IBS, PERC_CRED_PRES_CBS, "
      "VALOR_CRED_PRES_CBS, VAL_CBSESTCRED, VAL_IBSESTCRED, NF_ENTRADA_ESTORNO, IND_DOACAO) VALUES (");
  sPfSQLInsert = kColunas + valores.join(QStringLiteral(", ")) + u')';

  TSQLDataSet ds(QStringLiteral("sdsGravaMovimentoImpostos"));
  ds.SetCommandText(sPfSQLInsert);
  ParametrosChave(ds, d);
  ds.Params().ParamByName(QStringLiteral("ORIGEM")).SetAsString(sPfOrigem);
  ds.Params().ParamByName(QStringLiteral("ENTRADA_SAIDA")).SetAsString(Texto(d, "TIPO"));
  ds.Params().ParamByName(QStringLiteral("SUBTIPO_TRANSACAO")).SetAsString(Texto(d, "SUBTIPO_TRANSACAO"));
  // These two placeholders exist in the statement only when the text is not empty, so the
  // conditions here must stay the same as those in the value list.
  if (!r.IdReferenciaCst.isEmpty())
    ds.Params().ParamByName(QStringLiteral("ID_REFERENCIA_CST")).SetAsString(r.IdReferenciaCst);
  if (!r.LogNFChave.isEmpty())
    ds.Params().ParamByName(QStringLiteral("NF_ENTRADA_ESTORNO")).SetAsString(r.LogNFChave);
  ExecutaEscrita(Ctx, ds);
}

// Updates the government rates and amounts and the reference value on a tax row that already
// exists, and leaves its other columns alone. The row is found by the invoice key, the origin and
// the item's order.
void AtualizaValoresGovernoRetaguarda(const TContextoUnidade &Ctx, const data::ClientDataSet &d,
                                      const TResponse_GeraMovimentoImpostos &r, const QString &sPfOrigem,
                                      double dPfValorReferencia, QString &sPfSQLInsert) {
  // Zeros stay 0.00 here: the back office entered these values and a zero is one of them.
  sPfSQLInsert = QStringLiteral("UPDATE FAT_MOVIMENTO_IMPOSTOS SET     ALIQIBSUF_GOV      = ") +
                 Valor(r.AliquotaIbsUfGov) + QStringLiteral(", VAL_TRIBIBSUF_GOV = ") + Valor(r.TribIbsUfGov) +
                 QStringLiteral(", ALIQIBSMUN_GOV = ") + Valor(r.AliquotaIbsMunGov) +
                 QStringLiteral(", VAL_TRIBIBSMUN_GOV = ") + Valor(r.TribIbsMunGov) +
                 QStringLiteral(", ALIQCBS_GOV = ") + Valor(r.AliquotaCbsGov) + QStringLiteral(", VAL_TRIBCBS_GOV = ") +
                 Valor(r.TribCbsGov) + QStringLiteral(", VAL_VITEM_REF_TRIB = ") + Valor(dPfValorReferencia) +
                 ChaveNota(d) + QStringLiteral(" and ORIGEM_DA_TABELA_IMPOSTOS = :ORIGEM");
  // An invoice can have several rows of one origin, and the order column narrows the update to
  // this item's row.
  if (const char *ordem = ColunaOrdem(sPfOrigem))
    sPfSQLInsert += QStringLiteral(" and %1 = %2").arg(QLatin1String(ordem)).arg(Inteiro(d, "ORDEM"));
  TSQLDataSet ds(QStringLiteral("sdsAtualizaValoresGoverno"));
  ds.SetCommandText(sPfSQLInsert);
  ParametrosChave(ds, d);
  ds.Params().ParamByName(QStringLiteral("ORIGEM")).SetAsString(sPfOrigem);
  ExecutaEscrita(Ctx, ds);
}

// For each item the taxes are either calculated by the web API or copied from the referenced
// invoice, then checked and written. Values for the header are collected on the way, and the
// header is updated once after the last item. Refusals return false, some with a text for the user
// in sPfMensagem. Exceptions during the copy, check or write are caught, rolled back and reported
// in sPfMsgException.
bool InsereMovimentoImpostos(const TContextoUnidade &Ctx, const TServicos &Servicos, const TInsercao &P) {
  TAplicacao &apl = Ctx.Contexto();
  // A company or branch of 0 means the one active in the context. Destination and origin are
  // resolved separately: the first pair selects the invoice being taxed, the second the one its
  // taxes are copied from.
  const int empresaDest = P.iPfEmpresaDest == 0 ? apl.Empresa() : P.iPfEmpresaDest;
  const int revendaDest = P.iPfRevendaDest == 0 ? apl.Revenda() : P.iPfRevendaDest;
  const int empresaOrig = P.iPfEmpresaOrig == 0 ? apl.Empresa() : P.iPfEmpresaOrig;
  const int revendaOrig = P.iPfRevendaOrig == 0 ? apl.Revenda() : P.iPfRevendaOrig;
  // When the reform does not apply this counts as success: no items are read, and neither tax rows
  // nor header are written.
  if (!Servicos.ConsideraReforma()) {
    P.bPfEmitiuNFeDePecas = true;
    return true;
  }

  TdmConexao &con = Ctx.Modulo();
  std::unique_ptr<data::ClientDataSet> itens;
  const QString sql = Servicos.SQLItens(P.iPfNumeroNota, P.sPfSerieNota, P.sPfTipoTransacao, P.sPfTipoItem,
                                        P.iPfContadorNota, empresaDest, revendaDest);
  // An empty statement is how SQLItens rejects an item type. This exception and the next are
  // raised outside the try block below, so they reach the caller instead of ending up in
  // sPfMsgException.
  if (sql.isEmpty()) throw runtime::Exception(QStringLiteral("Tipo de item inválido: ") + P.sPfTipoItem);
  if (!con.RetornaDataset(itens, sql)) throw runtime::Exception(con.GetMensagemErro());
  P.sPfMensagem.clear();
  TValoresCapa capa;
  QString bemMovelUsado = QStringLiteral("null");
  // An invoice without items of this type succeeds with its header left as it was.
  if (itens->IsEmpty()) return true;

  const QString &origem = P.sPfOrigemDaTabelaImpostos;
  for (data::ClientDataSet &d = *itens; !d.Eof(); d.Next()) {
    const QString tipo = Texto(d, "TIPO"), subtipo = Texto(d, "SUBTIPO_TRANSACAO");
    const bool transferenciaEntrada = tipo == u"E" && subtipo == u"T";
    // An incoming transfer is looked up by the key in NFE_CHAVE_ACESSO, while returns and
    // adjustments use the key of the invoice they refer to.
    const QString chave = transferenciaEntrada ? Texto(d, "NFE_CHAVE_ACESSO") : Texto(d, "NFE_REFERENCIAL_CHAVE_ACESSO");
    // The key alone is not enough: an ordinary sale that carries one is still calculated. In the
    // same way a return without a key goes to the web API, since there is nothing to copy from.
    const bool referenciada =
        !chave.isEmpty() && (subtipo == u"D" || transferenciaEntrada || Texto(d, "NF_AJUSTE_ESTORNO") == u"S");

    // Declared outside the calculation block because the answer is parsed, and the first base and
    // IS are put back, inside the try block further down. A referenced item leaves them unused.
    QString resposta;
    double primeiraBase = 0, primeiroIs = 0;
    bool estrangeiro = false;
    if (!referenciada) {
      QString uf, municipio;
      int categoria = 0, clienteEntrega = 0;
      LocalClienteCST::RetornaUfMunicipioCategoriaCliente(Ctx, Inteiro(d, "CLIENTE"), empresaDest, revendaDest,
                                                          P.iPfContato, uf, municipio, categoria, clienteEntrega);
      // A foreign customer is exempt from the municipality check below and gets a second
      // calculation.
      estrangeiro = uf == u"EX";
      if (!estrangeiro && (municipio.isEmpty() || municipio == u"0")) {
        P.sPfMensagem = QStringLiteral("Cliente não possui CEP") + kQuebra +
                        QStringLiteral("Atualize o cadastro do cliente e emita a nota novamente!");
        return false;
      }
      const QString calculaIcms = Texto(d, "CALCULAICMS_NAOGRAVA_NANF");
      // Sends one request in which only the base varies, and reduces the unusable answers, an
      // empty one, an error text or one saying that no reference was found, to an empty string
      // that callers can test.
      const auto pede = [&](double Base) {
        const QString r = Servicos.CalculaItem(
            Inteiro(d, "EMPRESA"), Inteiro(d, "REVENDA"), Texto(d, "TIPO_TRANSACAO"), origem, QStringLiteral("N"),
            P.iPfContato, clienteEntrega, Texto(d, "CODIGO_ITEM"), Inteiro(d, "ITEM_ESTOQUE"), Inteiro(d, "ORDEM"),
            Texto(d, "POSICAO_FISCAL"), Base, 0, 0, P.iPfNumeroOs, 0, 0, 0, Numero(d, "NBS_SERVICO"),
            Numero(d, "QUANTIDADE"), uf, municipio, categoria);
        const bool usavel = !r.isEmpty() && !r.contains(QStringLiteral("Erro:")) &&
                            !r.contains(QStringLiteral("Nenhuma referência encontrada"));
        return usavel ? r : QString();
      };
      primeiraBase = CalculaBaseImpostosReforma(P.sPfTipoItem, calculaIcms, Numero(d, "VALOR_ITEM"),
                                                Numero(d, "VAL_IMPOSTOS"), Numero(d, "VALOR_ICMS_AUX_OUTROS"), 0, 0);
      resposta = pede(primeiraBase);
      if (resposta.isEmpty()) return false;
      if (estrangeiro) {
        // The imported goods' own values and the first answer's IS enter the second base.
        TResponse_GeraMovimentoImpostos primeira;
        if (!primeira.FromJson(resposta)) return false;
        primeiroIs = primeira.ValorIs;
        // Example: an item of 1000.00 without taxes of its own, 200.00 of import values, 50.00 of
        // IS from the first answer and 100.00 of import taxes gives (1000 + 250) - 100 = 1150.00
        // as the second base.
        const double segundaBase = CalculaBaseImpostosReforma(
            P.sPfTipoItem, calculaIcms, Numero(d, "VALOR_ITEM"), Numero(d, "VAL_IMPOSTOS"),
            Numero(d, "VALOR_ICMS_AUX_OUTROS"), Numero(d, "VAL_ITEM_IMPORTADOS") + primeiroIs,
            Numero(d, "VAL_IMPOSTOS_IMPORTADOS"));
        resposta = pede(segundaBase);
        if (resposta.isEmpty()) return false;
      }
    }

    try {
      TResponse_GeraMovimentoImpostos r;
      // A return's earlier partial returns of the item are read; a transfer or an adjustment
      // copies its own proportion.
      const TNotaDevolucao devolucaoDoItem{Inteiro(d, "EMPRESA"),          Inteiro(d, "REVENDA"),
                                           Numero(d, "NUMERO_NOTA_FISCAL"), Texto(d, "SERIE_NOTA_FISCAL"),
                                           Texto(d, "TIPO_TRANSACAO"),      Inteiro(d, "CONTADOR")};
      const TNotaDevolucao *devolucao = subtipo == u"D" && !transferenciaEntrada ? &devolucaoDoItem : nullptr;
      if (!referenciada) {
        QString erro;
        if (!r.FromJson(resposta, &erro))
          throw runtime::Exception(QStringLiteral("Resposta do cálculo dos impostos inválida: ") + erro);
        // The second answer supplies the CBS and IBS figures, but its base already contains the
        // IS. The IS amount and its base are therefore restored from the first request: 50.00 on
        // 1000.00 in the example above.
        if (estrangeiro) {
          r.ValorIs = primeiroIs;
          r.BaseIs = primeiraBase;
        }
      } else if (!CopiaImpostosNotaReferenciada(
                     Ctx, chave, Texto(d, "CODIGO_ITEM"), Numero(d, "QUANTIDADE"), origem, empresaOrig, revendaOrig,
                     r, devolucao)) {
        // A returned or transferred item must carry the taxes of the invoice it came with.
        P.sPfMensagem =
            QStringLiteral("Nota fiscal referenciada sem impostos para o item [%1].").arg(Texto(d, "CODIGO_ITEM"));
        return false;
      }
      // Overwritten for each item, so the header receives the indicator of the last one.
      bemMovelUsado = RetornaIndBemMovelUsado(d);
      // Applies to copied taxes as well as calculated ones, and comes before the write so that a
      // refused item gets no row.
      if (!ValidaCst400(r.CstCbsIbs, origem, P.bPfEhNFEletronicaServicos, P.bPfFormularioEhNFe)) {
        P.sPfMensagem =
            QStringLiteral("O CST CBS/IBS = 400, só poderá ser utilizado em notas fiscais de Serviço!") + kQuebra +
            QStringLiteral("Reconfigure-o pelo Configurador da Reforma Tributária e emita a nota novamente!");
        return false;
      }
      int operacao = r.TipoOperGov;
      const double referencia = ValorReferencia(d, r);
      const QString modalidade = Texto(d, "MODALIDADE");
      // When this is true no row is inserted. Modality "F" then updates the existing row and
      // forces operation type 2 for the header. Another modality writes nothing for the item,
      // though its values still go on to the header.
      if (!Servicos.EntraComValoresRTC(modalidade, Texto(d, "TIPO_NF_CREDDEB"))) {
        GravaMovimentoImpostos(Ctx, Servicos.ProximoNumero, d, r, origem, referencia, P.sPfSQLInsert);
      } else if (modalidade == u"F") {
        operacao = 2;
        AtualizaValoresGovernoRetaguarda(Ctx, d, r, origem, referencia, P.sPfSQLInsert);
      }
      capa = {r.EhSuframa, r.EhOrgaoPublico, r.EhZonaFranca, r.ServidorPublico, r.TipoEnteGov, operacao,
              r.PercentualRedutorGov};
    } catch (const std::exception &e) {
      // The rollback also undoes the rows written for earlier items of this call, so a failure on
      // the third item does not leave the first two taxed.
      con.RollbackTransacao();
      P.sPfMsgException = data::ErrorText(e);
      return false;
    }
  }
  // The header's rollback also takes the item rows written above: the invoice is not taxed.
  return CapaMovimentoImpostos::AtualizarImpostosNaCapaDaNF(
      Ctx, {P.iPfNumeroNota, capa.ServidorPublico, capa.TipoEnteGov, capa.TipoOperGov, P.iPfContadorNota,
            P.sPfSerieNota, P.sPfTipoTransacao, capa.PercentualRedutorGov, capa.Suframa, capa.OrgaoPublico,
            capa.ZonaFranca, P.sPfMsgException, empresaDest, revendaDest, bemMovelUsado});
}

}  // namespace ImpostosReforma
