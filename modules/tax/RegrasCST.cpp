// CST, PIS/COFINS, IPI and income-tax lookups of the general functions module: small answers for
// one line or one customer, none of which writes. Keys that reach a statement are bound; the ones
// that come as texts are parsed first and refused when they are not what they name.

#include "modules/tax/RegrasCST.h"

#include <QScopeGuard>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/tax/CodigosFiscais.h"
#include "modules/tax/ValoresTexto.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;

using ValoresTexto::Inteiro;
using ValoresTexto::Numero;
using ValoresTexto::Texto;

namespace {

// The CST of the first reference row of `tabela` for the line, with the kind "O" falling back to
// "F"; `colunas` are the CST and, for PIS/COFINS, the two natures. One digit gets a leading "0".
QStringList CSTDaReferencia(TSQLDataSet &ds, const QString &tabela, const QString &colunas,
                            const QString &colunaValor, const QString &colunaBase, const QString &PEmpresa,
                            const QString &PRevenda, const QString &PTipoTransacao, const QString &PCFOP,
                            const QString &PPessoa, const QString &PComSemValor, const QString &PPosicaoFiscal,
                            const QString &PComSemBase) {
  // The texts are parsed before the query is opened, so a refused key stops the lookup before any
  // statement runs.
  const int empresa = Inteiro(PEmpresa, "empresa");
  const int revenda = Inteiro(PRevenda, "revenda");
  const int cfop = Inteiro(PCFOP, "CFOP");
  // A blank fiscal position is looked up as NCM 0, so it finds only rows whose range includes 0,
  // such as 0 to 99999999.
  const qint64 ncm = NCMNumerico(PPosicaoFiscal.trimmed().isEmpty() ? QStringLiteral("0") : PPosicaoFiscal);
  // Table and column names come from literals in the two callers below. The order decides between
  // overlapping ranges: for NCM 2500, a row 1000 to 9999 comes before a row 2000 to 2999, so the
  // lower start wins, not the narrower range.
  const QString sql = QStringLiteral("select %1 from %2 where EMPRESA = :E and REVENDA = :R and TIPO_TRANSACAO = :T "
                                     "and CODFISCAL_OPERACAO = :C and PESSOA_FISICA_JURIDICA = :P and %3 = :V and "
                                     "%4 = :B and :NCM between POSICAO_FISCAL1 and POSICAO_FISCAL2 "
                                     "order by POSICAO_FISCAL1, POSICAO_FISCAL2")
                          .arg(colunas, tabela, colunaValor, colunaBase);
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  const auto busca = [&](const QString &pessoa) -> data::ClientDataSet & {
    return Abre(ds, sql,
                {{"E", empresa},
                 {"R", revenda},
                 {"T", PTipoTransacao},
                 {"C", cfop},
                 {"P", pessoa},
                 {"V", PComSemValor},
                 {"B", PComSemBase},
                 {"NCM", QVariant(ncm), data::FieldType::LargeInt}});
  };
  // A pointer is used because the second search has to replace the first result, which a reference
  // could not do. Rows stored for "O" itself win; "F" is tried only when there are none, and no
  // other person kind has a fallback.
  data::ClientDataSet *d = &busca(PPessoa);
  if (d->IsEmpty() && PPessoa == u"O") d = &busca(QStringLiteral("F"));
  // The empty list means that no rule matched; callers must test for it before indexing.
  if (d->IsEmpty()) return {};
  QStringList r;
  // The values are copied out as texts, in the order of `colunas`, because the guard closes the
  // dataset on return.
  for (int i = 0; i < d->FieldCount(); ++i) r << Texto(d->Fields(i).Value());
  // Only the CST is padded, so "1" becomes "01" while "50" and an empty text stay as they are. The
  // natures in r[1] and r[2] keep their stored form.
  if (r[0].size() == 1) r[0].prepend(u'0');
  return r;
}

}  // namespace

namespace RegrasCST {

QString RetornaCSTIPI(const TContextoUnidade &Ctx, const QString &PEmpresa, const QString &PRevenda,
                      const QString &PTipoTransacao, const QString &PCFOP, const QString &PPessoaFisicaJurica,
                      const QString &PComSemValorIPI, const QString &PPosicaoFiscal, const QString &PComSemBaseIPI) {
  TConsultaUnidade sdsAuxiliar(Ctx, QStringLiteral("sdsAuxiliar"));
  const QStringList r = CSTDaReferencia(sdsAuxiliar, QStringLiteral("FAT_CST_IPI"), QStringLiteral("CST_IPI"),
                                        QStringLiteral("COM_SEM_VALOR_IPI"), QStringLiteral("COM_SEM_BASE_IPI"),
                                        PEmpresa, PRevenda, PTipoTransacao, PCFOP, PPessoaFisicaJurica,
                                        PComSemValorIPI, PPosicaoFiscal, PComSemBaseIPI);
  return r.isEmpty() ? QString() : r[0];
}

QString RetornaCSTPisCofins(const TContextoUnidade &Ctx, const QString &PEmpresa, const QString &PRevenda,
                            const QString &PTipoTransacao, const QString &PCFOP, const QString &PPessoaFisicaJurica,
                            const QString &PComSemValorPisCofins, const QString &PPosicaoFiscal,
                            QString &sPfNatOperacaoCred, const QString &PComSemBasePisCofins, QString &sPfNAT_REC) {
  TConsultaUnidade sdsAuxiliar(Ctx, QStringLiteral("sdsAuxiliar"));
  // Both natures are cleared before the lookup, so a line without a rule, or one whose keys are
  // refused, does not keep the natures of the previous line.
  sPfNatOperacaoCred.clear();
  sPfNAT_REC.clear();
  const QStringList r =
      CSTDaReferencia(sdsAuxiliar, QStringLiteral("FAT_CST_PIS_COFINS"),
                      QStringLiteral("CST_PIS_COFINS, NAT_BC_CRED, NAT_REC"), QStringLiteral("COM_SEM_VALOR_PIS_COFINS"),
                      QStringLiteral("COM_SEM_BASE_PIS_COFINS"), PEmpresa, PRevenda, PTipoTransacao, PCFOP,
                      PPessoaFisicaJurica, PComSemValorPisCofins, PPosicaoFiscal, PComSemBasePisCofins);
  if (r.isEmpty()) return {};
  // The indexes follow the column list passed above: 1 is NAT_BC_CRED and 2 is NAT_REC. Reordering
  // that list means changing these lines too.
  sPfNatOperacaoCred = r[1];
  sPfNAT_REC = r[2];
  return r[0];
}

// Decides from its arguments alone, without a query. The CFOP is matched as a whole text, so
// "1102" is found but "1.102" is not. With a base of 100, CFOP 1353 gives "50" for person "J" and
// "60" for others; CFOP 1102 gives "50" for "J", and for others "50" with subtype "D" or "98"
// without it.
QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString &PCFOP, const QString &PSubTipo,
                                    const QString &PPessoaFisJur) {
  static const QStringList lista1 = QStringLiteral("1351,1353,1360,1932,2351,2353,2932").split(u',');
  static const QStringList lista2 =
      QStringLiteral(
          "1101,1102,1111,1113,1116,1117,1118,1120,1121,1122,1124,1125,1126,1128,1201,1202,1203,1204,1251,1252,1253,"
          "1254,1255,1256,1257,1351,1352,1353,1354,1355,1356,1401,1403,1407,1410,1411,1556,1651,1652,1653,1660,1661,"
          "1662,1922,1932,1933,2101,2102,2111,2113,2116,2117,2118,2120,2121,2122,2124,2125,2126,2128,2201,2202,2251,"
          "2252,2253,2254,2255,2256,2257,2351,2352,2353,2354,2355,2356,2401,2403,2407,2410,2411,2556,2651,2652,2653,"
          "2660,2661,2662,2922,2932,2933,3101,3102,3126,3128,3251,3351,3352,3353,3356,3556,3651,3652,3653,1303,1360,"
          "1932,2353,2932")
          .split(u',');
  // This test comes first, so a base of 0 or less gives "73" whatever the CFOP or person.
  if (PBasePisCofins <= 0) return QStringLiteral("73");
  const bool em1 = lista1.contains(PCFOP), em2 = lista2.contains(PCFOP);
  // For "J" only lista2 counts; neither lista1 nor PSubTipo changes the answer.
  if (PPessoaFisJur == u"J") return em2 ? QStringLiteral("50") : QStringLiteral("70");
  if (em1) return em2 ? QStringLiteral("60") : QStringLiteral("70");
  if (em2) return PSubTipo == u"D" ? QStringLiteral("50") : QStringLiteral("98");
  return QStringLiteral("73");
}

// Works out the state to search with, then reads the first matching reference row. The unnamed
// text parameter is not used. The outputs differ in how they start: the bases are reset to 0 once
// the customer is found, while the rates keep the caller's values unless the row supplies others,
// so callers must set the rates beforehand.
void RetornaBasePisCofinsRefNCM(const TContextoUnidade &Ctx, int Empresa, int Revenda, const QString &UF,
                                const QString &TipoTransacao, int Cliente, int Tributacao, const QString &,
                                const QString &UFForaMunicipio, const QString &NCM, int PIndicadorPresenca,
                                double &PBasePISRefNCM, double &PBaseCOFINSRefNCM, double &PPctPisRefNCM,
                                double &PPctCofinsRefNCM) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  const auto fecha = qScopeGuard([&] { sdsAux.Close(); });
  const bool partilha =
      Texto(PrimeiroValor(sdsAux,
                          QStringLiteral("select USAR_PER_ACRESCIMO_PARTILHA from GER_REVENDA where EMPRESA = :E and "
                                         "REVENDA = :R"),
                          {{"E", Empresa}, {"R", Revenda}})) == u"S";
  QString letra = Texto(PrimeiroValor(
                            sdsAux, QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :T"),
                            {{"T", TipoTransacao}}))
                      .left(1);
  // An unknown transaction type, or one with an empty TIPO, counts as "S". The letter matters only
  // in the sharing test below, where anything but "E" behaves alike.
  if (letra.isEmpty()) letra = QStringLiteral("S");

  data::ClientDataSet &c =
      Abre(sdsAux,
           QStringLiteral("select ENDERECO_MALA, UF_ENTREGA, UF_COBRANCA, CATEGORIA from FAT_CLIENTE where CLIENTE = :C"),
           {{"C", Cliente}});
  // An unknown customer leaves before the reset below, so all four outputs keep what the caller
  // passed in.
  if (c.IsEmpty()) return;
  // ENDERECO_MALA 1 picks the delivery state; any other value, null included since it converts to
  // 0, picks the billing state.
  QString uf = Texto(c.FieldByName(c.FieldByName(QStringLiteral("ENDERECO_MALA")).Value().toInt() == 1
                                       ? QStringLiteral("UF_ENTREGA")
                                       : QStringLiteral("UF_COBRANCA"))
                         .Value());
  const int categoria = c.FieldByName(QStringLiteral("CATEGORIA")).Value().toInt();
  // sdsAux is opened again for the reference row, so state and category are copied out before this
  // close and `c` is not used after it.
  sdsAux.Close();
  // UF only fills in for a customer without a state, while a given UFForaMunicipio replaces either
  // one. The order of these lines sets that precedence.
  if (uf.isEmpty()) uf = UF;
  if (!UFForaMunicipio.isEmpty()) uf = UFForaMunicipio;
  // Runs last, so it can undo even UFForaMunicipio. With the dealership switch on, UF "SP" and a
  // resolved "RJ", indicator 1 gives "SP" and indicator 2 keeps "RJ"; indicator 0 gives "SP"
  // unless the type letter is "E".
  if (partilha && uf != UF && (PIndicadorPresenca == 1 || (PIndicadorPresenca == 0 && letra != u"E"))) uf = UF;

  PBasePISRefNCM = 0;
  PBaseCOFINSRefNCM = 0;
  if (uf.isEmpty() || NCM.isEmpty()) return;
  data::ClientDataSet &r =
      Abre(sdsAux,
           QStringLiteral("select PCT_BASE_PIS, PCT_BASE_COFINS, PCT_PIS, PCT_COFINS from FAT_REF_NCM_COD_TRIB where "
                          "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ") +
               kCondicaoFaixaNCM +
               QStringLiteral(" and TIPO_TRANSACAO = :T and UF = :UF and CATEGORIA = :CAT and COD_TRIBUTACAO_ORI = :TRIB "
                              "order by NCM_INICIAL, NCM_FINAL"),
           {{"EMPRESA", Empresa},
            {"REVENDA", Revenda},
            {"NCM", QVariant(NCMNumerico(NCM)), data::FieldType::LargeInt},
            {"T", TipoTransacao},
            {"UF", uf},
            {"CAT", categoria},
            {"TRIB", Tributacao}});
  if (r.IsEmpty()) return;
  // A null column leaves its output alone: a base stays at the 0 set above and a rate stays at the
  // caller's value. The indexes below follow the order of the select.
  const auto copia = [&r](int i, double &saida) {
    if (!r.Fields(i).IsNull()) saida = r.Fields(i).AsFloat();
  };
  copia(0, PBasePISRefNCM);
  copia(1, PBaseCOFINSRefNCM);
  copia(2, PPctPisRefNCM);
  copia(3, PPctCofinsRefNCM);
}

bool EnquadramentoIPI(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, const QString &pTipoTransacao,
                      int pCodigo_tribut, int pCodCliente) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  // coalesce turns a null CLIENTE into 0, so a null answer can only mean that there is no row.
  // Only the first row is looked at: 0 or less answers true for every customer, and 15 answers
  // true for customer 15 alone.
  const QVariant cliente = PrimeiroValor(
      sdsAux,
      QStringLiteral("select coalesce(CLIENTE, 0) from FAT_ENQUADRAMENTO_IPI where EMPRESA = :E and REVENDA = :R and "
                     "TIPO_TRANSACAO = :T and CODIGO_TRIBUTACAO = :C order by CLIENTE"),
      {{"E", pEmpresa}, {"R", pRevenda}, {"T", pTipoTransacao}, {"C", pCodigo_tribut}});
  if (cliente.isNull()) return false;
  return cliente.toInt() <= 0 || cliente.toInt() == pCodCliente;
}

// Tries the customer's own rate first and then the dealership's. The customer column goes by the
// first letter of PTipo, whereas the dealership step compares the whole text with "S".
double BuscaAliquotaIR(const TContextoUnidade &Ctx, int PCliente, const QString &PTipo) {
  TConsultaUnidade sdsAuxiliar(Ctx, QStringLiteral("sdsAuxiliar"));
  static const std::pair<char16_t, const char *> colunas[] = {
      {u'A', "PCT_IR_ACESSORIO"}, {u'C', "PCT_IR_COMBUSTIVEL"}, {u'L', "PCT_IR_LUBRIFICANTES"}, {u'O', "PCT_IR_OUTROS"},
      {u'P', "PCT_IR_PECA"},      {u'S', "PCT_IR_SERVICO"},     {u'V', "PCT_IR_VEICULO"},
  };
  // The column comes from the table above only: PTipo never reaches the statement.
  QString coluna = QStringLiteral("0");
  if (!PTipo.isEmpty())
    for (const auto &[letra, nome] : colunas)
      if (PTipo.at(0) == QChar(letra)) coluna = QStringLiteral("coalesce(%1, 0)").arg(QLatin1String(nome));

  const auto fecha = qScopeGuard([&] { sdsAuxiliar.Close(); });
  data::ClientDataSet &c =
      Abre(sdsAuxiliar, QStringLiteral("select RETER_IR, %1 from FAT_CLIENTE where CLIENTE = :C").arg(coluna),
           {{"C", PCliente}});
  // The customer's rate counts only with RETER_IR "S" and a value other than 0. Neither a missing
  // "S" nor a rate of 0 means no tax: both go on to the dealership's rate.
  if (!c.IsEmpty() && Texto(c.Fields(0).Value()) == u"S" && c.Fields(1).AsFloat() != 0) return c.Fields(1).AsFloat();
  sdsAuxiliar.Close();

  TAplicacao &apl = Ctx.Contexto();
  // The column names are the literals passed below. The company and dealership are the context's,
  // since the function receives only the customer and the type.
  const auto daRevenda = [&](const char *Coluna) {
    return Numero(PrimeiroValor(
        sdsAuxiliar,
        QStringLiteral("select %1 from GER_REVENDA where EMPRESA = :E and REVENDA = :R").arg(QLatin1String(Coluna)),
        {{"E", apl.Empresa()}, {"R", apl.Revenda()}}));
  };
  if (PTipo != u"S") return daRevenda("PCT_IR_PECAS");

  // The inner join returns nothing for a customer without a FAT_PESSOA_JURIDICA row; such a
  // customer is not treated as a public body and gets PCT_IR.
  data::ClientDataSet &p = Abre(sdsAuxiliar,
                                QStringLiteral("select C.ENDERECO_MALA, C.UF_ENTREGA, C.UF_COBRANCA, PJ.EH_ORGAO_PUBLICO "
                                               "from FAT_CLIENTE C join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = "
                                               "C.CLIENTE where C.CLIENTE = :C"),
                                {{"C", PCliente}});
  bool orgaoPublico = false;
  if (!p.IsEmpty()) {
    // Field 0 is ENDERECO_MALA: 1 takes field 1, the delivery state, and anything else takes field
    // 2, the billing state.
    const QString uf = Texto(p.Fields(p.Fields(0).Value().toInt() == 1 ? 1 : 2).Value());
    // Being a public body is not enough: its state must also differ from the dealership's. With
    // the dealership in "SP", a public body in "RJ" gets PCT_IR_SERVICOS_GOVERNO and one in "SP"
    // gets PCT_IR.
    orgaoPublico = uf != apl.UFRevenda() && Texto(p.Fields(3).Value()) == u"S";
  }
  sdsAuxiliar.Close();
  return daRevenda(orgaoPublico ? "PCT_IR_SERVICOS_GOVERNO" : "PCT_IR");
}

void RetornaIndicadorPresencaConsumidorFinal(const TContextoUnidade &Ctx, int PEmpresa, int PRevenda, int PContato,
                                             const QString &POrigem, int &PIndicadorPresenca, bool &PConsumidorFinal) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  const auto fecha = qScopeGuard([&] { sdsAux.Close(); });
  data::ClientDataSet &d = Abre(sdsAux,
                                QStringLiteral("select CONSUMIDOR_FINAL, INDICADOR_PRESENCA from FAT_DADO_ADICIONAL "
                                               "where EMPRESA = :E and REVENDA = :R and CONTATO = :C and ORIGEM = :O"),
                                {{"E", PEmpresa}, {"R", PRevenda}, {"C", PContato}, {"O", POrigem}});
  // Without a row the customer counts as a final consumer with indicator 0. This differs from a
  // row with an empty flag, which gives false below because only "S" is true.
  if (d.IsEmpty()) {
    PConsumidorFinal = true;
    PIndicadorPresenca = 0;
    return;
  }
  PConsumidorFinal = Texto(d.Fields(0).Value()) == u"S";
  PIndicadorPresenca = d.Fields(1).Value().toInt();
}

int RetornaIndTotCFOP(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int pCFOP) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  const QVariant v = PrimeiroValor(sdsAux,
                                   QStringLiteral("select coalesce(INDTOT, 1) from FAT_CODFISCAL_OPERACAO where EMPRESA "
                                                  "= :E and REVENDA = :R and CODFISCAL_OPERACAO = :C"),
                                   {{"E", pEmpresa}, {"R", pRevenda}, {"C", pCFOP}});
  // The coalesce covers a row with a null INDTOT and this test covers a missing row; both answer
  // 1.
  return v.isNull() ? 1 : v.toInt();
}

QString RetornaUFCliente(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Cliente) {
  TConsultaUnidade sdsDisponivel(Ctx, QStringLiteral("sdsDisponivel"));
  const auto fecha = qScopeGuard([&] { sdsDisponivel.Close(); });
  // The dealership keys stand in the join condition, not in the where, so a customer is still
  // found when the dealership row is missing; R.UF is then null.
  data::ClientDataSet &d =
      Abre(sdsDisponivel,
           QStringLiteral("select C.UF_ENTREGA, C.UF_COBRANCA, C.ENDERECO_MALA, R.UF from FAT_CLIENTE C left join "
                          "GER_REVENDA R on R.EMPRESA = :E and R.REVENDA = :R where C.CLIENTE = :C"),
           {{"E", Empresa}, {"R", Revenda}, {"C", Cliente}});
  // An unknown customer gives an empty text, not the dealership's state, so callers can tell the
  // two cases apart when the dealership has a state.
  if (d.IsEmpty()) return {};
  const QString daRevenda = Texto(d.Fields(3).Value());
  const QVariant mala = d.Fields(2).Value();
  // The dealership's state is the starting value and stays for a null ENDERECO_MALA or one other
  // than 1 or 2. RetornaBasePisCofinsRefNCM instead takes the billing state in those cases.
  QString uf = daRevenda;
  if (!mala.isNull() && mala.toInt() == 1) uf = Texto(d.Fields(0).Value());
  else if (!mala.isNull() && mala.toInt() == 2) uf = Texto(d.Fields(1).Value());
  // Covers a customer whose chosen address has no state: with ENDERECO_MALA 1, an empty UF_ENTREGA
  // and dealership "SP", the answer is "SP". The other address is not tried.
  return uf.isEmpty() ? daRevenda : uf;
}

}  // namespace RegrasCST
