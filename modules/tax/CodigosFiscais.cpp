// Fiscal lookups of the general module pair. Every outside value is bound as a parameter; the NCM
// is bound as a number so the range test on the text bounds of the rules stays numeric.
#include "modules/tax/CodigosFiscais.h"

#include <QScopeGuard>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/VODidad01.h"

namespace {

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;
using UConsultaUnidade::TextoCampo;
using UConsultaValor::TParam;

// Serves RetornaCodigoCST and RetornaSubstituicao, which differ only in the column. The column
// name cannot be bound and goes in through %1, so callers must pass a fixed literal. The tax code
// is bound as text, and a null value comes back as an empty string.
QString ColunaCodigoTributacao(const TContextoUnidade &Ctx, const char *Coluna, int PEmpresa,
                               int PCodTributacao) {
  TConsultaUnidade c(Ctx.ComoEscrito(), QStringLiteral("sdsCodigosFiscais"));
  const QVariant v = PrimeiroValor(c,
                                   QStringLiteral("select %1 from GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and "
                                                  "CODIGO_TRIBUTACAO = :CODIGO")
                                       .arg(QLatin1String(Coluna)),
                                   {{"EMPRESA", PEmpresa}, {"CODIGO", QString::number(PCodTributacao)}});
  return v.isNull() ? QString() : v.toString().trimmed();
}

// The presence indicator of a row: its own when set; else the contact form's default while the
// sharing switch is off; else 3 for a delivery state other than the dealership's with the switch
// on, otherwise 1.
int RegraIndicador(const data::Field &Indicador, const QString &UFEntrega, const QString &Padrao, bool Partilha,
                   const QString &PUFRevenda) {
  // The test is for null, not zero: an indicator of 0 stored in the row is an answer and is
  // returned as it is.
  if (!Indicador.IsNull()) return Indicador.AsInteger();
  // A default that is not a number gives 0, which is what toInt returns on failure. With the
  // switch on, the default is ignored altogether.
  if (!Padrao.isEmpty() && !Partilha) return Padrao.toInt();
  // With the switch on, a delivery state "SP" against a dealership in "PR" gives 3, and "PR"
  // against "PR" gives 1. With the switch off this line is reached only without a default, and
  // gives 1.
  return (UFEntrega != PUFRevenda && Partilha) ? 3 : 1;
}

}  // namespace

// Turns a typed NCM into the number bound in the range tests, or raises. "8708.99.90" becomes
// 87089990, and "0101.21.00" becomes 1012100: the leading zero is lost, so the result is good for
// numeric comparison and not for display or for matching text.
qint64 NCMNumerico(const QString &NCM) {
  QString digitos = NCM.trimmed();
  digitos.remove(u'.');
  // Eighteen digits always fit a qint64, whose largest value has nineteen, so the conversion below
  // cannot overflow. A text of only dots or blanks is empty by now and is refused too.
  bool ok = !digitos.isEmpty() && digitos.size() <= 18;
  // Compares with '0' and '9' instead of using isDigit(), which also accepts the digits of other
  // scripts. Once ok is false it stays false.
  for (QChar ch : digitos) ok = ok && ch >= u'0' && ch <= u'9';
  // The message carries the NCM as received, before the blanks and dots were taken out.
  if (!ok) throw runtime::Exception(QStringLiteral("NCM inválido: ") + NCM);
  return digitos.toLongLong();
}

namespace {

// The general library with the unit's context handed over, the session fetched for it.
siblings::VODidad01 &Geral01(const TContextoUnidade &Ctx) {
  // Each method that forwards to the library gets it through here, so the context, connection and
  // session are handed over again on every call and not once at construction. The reference is
  // borrowed from CurrentVODidad01; nothing here owns it.
  siblings::VODidad01 &lib = siblings::CurrentVODidad01();
  lib.AtualizaTAplicacaoGeral01(Ctx.Aplicacao, &Ctx.Modulo().SQLConnection, siblings::ThreadSession());
  return lib;
}

}  // namespace

int TdmGeralFiscalServer::RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao,
                                     int Cliente, int Tributacao, const QString &TipoItem,
                                     const QString &UFForaMunicipio, const QString &NCM, int PIndicadorPresenca,
                                     double EndClienteEmissaoNF) {
  // Geral01 has to come before the library call, since it is what gives the library this unit's
  // context. The session of the thread goes along as the last argument too.
  siblings::VODidad01 &lib = Geral01(ctx_);
  return lib.RetornaCFO(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, TipoItem, UFForaMunicipio, NCM,
                        PIndicadorPresenca, EndClienteEmissaoNF, siblings::ThreadSession());
}

int TdmGeralFiscalServer::RetornaCodTributacao(int Empresa, int Revenda, const QString &TipoTransacao,
                                               int CodTributacao, int pCodCliente, const QString &NCM,
                                               int PIndicadorPresenca) {
  // The library call needs somewhere to write the benefit code; this variant drops it. Callers
  // that want the code use RetornaCodTributacaoBenef.
  QString beneficio;
  return RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao, beneficio, pCodCliente, NCM,
                                   PIndicadorPresenca);
}

int TdmGeralFiscalServer::RetornaCodTributacaoBenef(int Empresa, int Revenda, const QString &TipoTransacao,
                                                    int CodTributacao, QString &vCodigoBeneficioFiscal,
                                                    int pCodCliente, const QString &NCM, int PIndicadorPresenca) {
  siblings::VODidad01 &lib = Geral01(ctx_);
  return lib.RetornaCodTributacao(Empresa, Revenda, TipoTransacao, CodTributacao, vCodigoBeneficioFiscal, pCodCliente,
                                  NCM, PIndicadorPresenca, siblings::ThreadSession());
}

int TdmGeralFiscalServer::PegaCodTributacaoPeca(const QString &ItemEstoque, const QString &EntradaSaida,
                                                double &PBasePis, double &PBaseCofins) {
  siblings::VODidad01 &lib = Geral01(ctx_);
  return lib.PegaCodTributacaoPeca(ItemEstoque, EntradaSaida, PBasePis, PBaseCofins, siblings::ThreadSession());
}

void TdmGeralFiscalServer::CalculaImpostoNFAjuste(
    int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro, double PValor_Item, bool PEstPecas_St,
    const QString &PEntradaSaida, const QString &PCalculaPisCofins, double PPctPis, double PPctCofins,
    double PPercentPis, double PPercentCofins, double &PBaseICMS, double &PAliqICMS, double &PValorICMS,
    double &PIsento, double &POutros, double &PBaseICMSRet, double &PValorICMSRet, double &PBaseICMS_Outros,
    double &PAliqICMS_Outros, double &PValorICMS_Outros, double &PBasePis, double &PValorPis, double &PBaseCofins,
    double &PValorCofins) {
  // The arguments go by position and long runs of them are doubles of the same kind, so two
  // swapped names would still compile and put one tax's value in another's place. Keep the order
  // equal to the signature when adding or moving one.
  siblings::VODidad01 &lib = Geral01(ctx_);
  lib.CalculaImpostoNFAjuste(PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St,
                             PEntradaSaida, PCalculaPisCofins, PPctPis, PPctCofins, PPercentPis, PPercentCofins,
                             PBaseICMS, PAliqICMS, PValorICMS, PIsento, POutros, PBaseICMSRet, PValorICMSRet,
                             PBaseICMS_Outros, PAliqICMS_Outros, PValorICMS_Outros, PBasePis, PValorPis, PBaseCofins,
                             PValorCofins, siblings::ThreadSession());
}

QString TdmGeralFiscalServer::RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
  return ColunaCodigoTributacao(ctx_, "CODIGO_CST", PEmpresa, PCodTributacao);
}

QString TdmGeralFiscalServer::RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
  return ColunaCodigoTributacao(ctx_, "SUBSTITUICAO", PEmpresa, PCodTributacao);
}

// The four out values have three outcomes. They are left as the caller passed them when the
// customer is missing, no state is known, the NCM is empty or the item type is "S"; they become 0
// when the search finds no rule; otherwise they take the rule's percentages. Callers must
// therefore set them before the call.
void TdmGeralFiscalServer::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString &UF,
                                                  const QString &TipoTransacao, int Cliente, int Tributacao,
                                                  const QString &TipoItem, const QString &UFForaMunicipio,
                                                  const QString &NCM, double &PctPISRefNCM,
                                                  double &PctCOFINSRefNCM, double &PBasePISNCM,
                                                  double &PBaseCOFINSNCM) {
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsCodigosFiscais"));
  QString estado;
  int categoria = 0;
  {
    // This guard lives in its own block so that c is closed before the second statement opens it
    // again. The return for a missing customer passes through it as well.
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c, QStringLiteral("select UF_ENTREGA, CATEGORIA from FAT_CLIENTE where CLIENTE = :CLIENTE"),
             {{"CLIENTE", Cliente}});
    if (d.IsEmpty()) return;
    d.First();
    estado = TextoCampo(d.FieldByName(QStringLiteral("UF_ENTREGA")));
    // The delivery state of the customer comes before the state passed in, which only fills a gap.
    if (estado.isEmpty()) estado = UF;
    const data::Field &cat = d.FieldByName(QStringLiteral("CATEGORIA"));
    categoria = cat.IsNull() ? 0 : cat.AsInteger();
  }
  // A state given here overrides both of the others. With UF "PR", a delivery state "SP" and
  // UFForaMunicipio "SC", the rule is searched for "SC"; with the last one empty, for "SP".
  if (!UFForaMunicipio.isEmpty()) estado = UFForaMunicipio;
  if (estado.isEmpty()) return;
  // Placed before NCMNumerico runs, so an item of type "S" never raises over a malformed NCM.
  if (NCM.isEmpty() || TipoItem == u"S") return;

  // NCMNumerico may raise while this array is built, which is before c is opened again. The
  // explicit LargeInt type keeps the bound value a 64-bit number.
  const TParam params[] = {{"EMPRESA", Empresa},
                           {"REVENDA", Revenda},
                           {"NCM", QVariant(NCMNumerico(NCM)), data::FieldType::LargeInt},
                           {"TIPO", TipoTransacao},
                           {"UF", estado},
                           {"CATEGORIA", categoria},
                           {"TRIBUTACAO", Tributacao}};
  // Declared before the dataset is opened, so c is closed on the empty return, on the normal end
  // and if a field read throws.
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  // The origin tax code selects the rule here; the benefit codes are read from the same table by
  // the destination tax code.
  data::ClientDataSet &d =
      Abre(c,
           QStringLiteral("select PCT_PIS, PCT_COFINS, PCT_BASE_PIS, PCT_BASE_COFINS from FAT_REF_NCM_COD_TRIB "
                          "where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                          "and ") +
               kCondicaoFaixaNCM +
               QStringLiteral(" and TIPO_TRANSACAO = :TIPO and UF = :UF and CATEGORIA = :CATEGORIA "
                              "and COD_TRIBUTACAO_ORI = :TRIBUTACAO"),
           {std::begin(params), std::end(params)});
  if (d.IsEmpty()) {
    // No rule is an answer in itself: the caller's earlier percentages are wiped, unlike in the
    // returns above.
    PctPISRefNCM = PctCOFINSRefNCM = PBasePISNCM = PBaseCOFINSNCM = 0;
    return;
  }
  // Only the first matching rule is read.
  d.First();
  PctPISRefNCM = d.FieldByName(QStringLiteral("PCT_PIS")).AsFloat();
  PctCOFINSRefNCM = d.FieldByName(QStringLiteral("PCT_COFINS")).AsFloat();
  PBasePISNCM = d.FieldByName(QStringLiteral("PCT_BASE_PIS")).AsFloat();
  PBaseCOFINSNCM = d.FieldByName(QStringLiteral("PCT_BASE_COFINS")).AsFloat();
}

bool TdmGeralFiscalServer::ItemTributaIPI(int PEmpresa, int CodigoInterno) {
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsCodigosFiscais"));
  const QVariant v = PrimeiroValor(
      c, QStringLiteral("select IPI_VENDA from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
      {{"EMPRESA", PEmpresa}, {"ITEM", CodigoInterno}});
  // Only a capital "S" counts as yes, blanks around it aside; null or any other text is no.
  return !v.isNull() && v.toString().trimmed() == u"S";
}

// Company and dealership each accept -1 for "the one of the context", independently of each other:
// pEmpresa -1 with pRevenda 3 searches the context's company and dealership 3.
double TdmGeralFiscalServer::BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
  TAplicacao &apl = ctx_.Contexto();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsCodigosFiscais"));
  const QVariant v = PrimeiroValor(c,
                                   QStringLiteral("select ALIQUOTA_ICMS from FAT_CODFISCAL_OPERACAO where EMPRESA = "
                                                  ":EMPRESA and REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP"),
                                   {{"EMPRESA", pEmpresa == -1 ? apl.Empresa() : pEmpresa},
                                    {"REVENDA", pRevenda == -1 ? apl.Revenda() : pRevenda},
                                    {"CFOP", PCfop}});
  // A null rate comes back as 0.0, so the caller cannot tell it from a rate registered as zero.
  return v.isNull() ? 0.0 : v.toDouble();
}

// Says whether the contact's additional data hold an indicator of their own. A stored 0 counts as
// existing, and the defaults that RetornaIndPresEConsFinal falls back on are not looked at.
bool TdmGeralFiscalServer::ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsCodigosFiscais"));
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  data::ClientDataSet &d =
      Abre(c,
           QStringLiteral("select INDICADOR_PRESENCA from FAT_DADO_ADICIONAL where EMPRESA = :EMPRESA and REVENDA = "
                          ":REVENDA and CONTATO = :CONTATO"),
           {{"EMPRESA", PEmpresa}, {"REVENDA", PRevenda}, {"CONTATO", PContato}});
  if (d.IsEmpty()) return false;
  d.First();
  return !d.Fields(0).IsNull();
}

// Fills the three out values in steps: the sharing switch, the department's parameter table, the
// default indicator from that table's contact form, then the contact's additional data and,
// failing those, the contact itself. What no step answers keeps the caller's value, so the
// arguments must hold sensible defaults on entry.
void TdmGeralFiscalServer::RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int &PIndPres,
                                                    QString &PConsFinal, const QString &PUFRevenda,
                                                    bool &PEhZonaFrancaManaus) {
  // Without a contact nothing is read and nothing changes, the sharing switch included.
  if (PContato <= 0) return;
  TAplicacao &apl = ctx_.Contexto();
  // The settings and the department are searched under the company and dealership of the context,
  // while the contact's data further down use the ones passed in. The two pairs are not
  // interchangeable when they differ.
  const int empresa = apl.Empresa(), revenda = apl.Revenda();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsCodigosFiscais"));

  // Assigned and not declared here, so the value outlives the call; it is read again for each call
  // with a positive contact. It has to be known before RegraIndicador runs. Anything but "S", null
  // included, turns it off.
  bPvUsarPctAcrescPartilha =
      PrimeiroValor(c,
                    QStringLiteral("select USAR_PER_ACRESCIMO_PARTILHA from GER_REVENDA where EMPRESA = :EMPRESA and "
                                   "REVENDA = :REVENDA"),
                    {{"EMPRESA", empresa}, {"REVENDA", revenda}})
          .toString()
          .trimmed() == u"S";

  // The department of the contact decides which parameter table is read next. A contact without a
  // matching department gives an empty text.
  QString identificacao =
      PrimeiroValor(c,
                    QStringLiteral("select GDP.IDENTIFICACAO from CAC_CONTATO CON inner join GER_DEPARTAMENTO GDP on "
                                   "(CON.EMPRESA = GDP.EMPRESA and CON.REVENDA = GDP.REVENDA and GDP.DEPARTAMENTO = "
                                   "CON.DEPARTAMENTO) where CON.EMPRESA = :EMPRESA and CON.REVENDA = :REVENDA and "
                                   "CON.CONTATO = :CONTATO"),
                    {{"EMPRESA", empresa}, {"REVENDA", revenda}, {"CONTATO", PContato}})
          .toString()
          .trimmed();
  if (identificacao.isEmpty()) identificacao = QStringLiteral("P");
  // "V" reads VEI_PARAMETRO, "O" reads OFI_PARAMETRO, and everything else, "P" or an unknown
  // letter, reads PEC_PARAMETRO. The table name put into the next statement is thus one of three
  // literals and never the text read from the database.
  const QString tabela = identificacao == u"V"   ? QStringLiteral("VEI_PARAMETRO")
                         : identificacao == u"O" ? QStringLiteral("OFI_PARAMETRO")
                                                 : QStringLiteral("PEC_PARAMETRO");
  // The parameter table names a contact form, and the indicator of that form is the default for
  // the whole dealership.
  const QVariant padraoV = PrimeiroValor(
      c,
      QStringLiteral("select CFC.INDICADOR_PRESENCA from CAC_FORMA_CONTATO CFC, %1 PAR where PAR.EMPRESA = :EMPRESA "
                     "and PAR.REVENDA = :REVENDA and CFC.EMPRESA = PAR.EMPRESA and CFC.FORMA_CONTATO = "
                     "PAR.FORMA_CONTATO")
          .arg(tabela),
      {{"EMPRESA", empresa}, {"REVENDA", revenda}});
  // An empty text stands for "no default", which a plain int could not tell from an indicator of
  // 0.
  const QString padrao = padraoV.isNull() ? QString() : padraoV.toString().trimmed();

  const TParam chave[] = {{"EMPRESA", PEmpresa}, {"REVENDA", PRevenda}, {"CONTATO", PContato}};
  // The customer's category (and, without additional data, the contact's form of contact) only
  // completes what the contact says: a customer without a category (or with one the table lacks),
  // or a contact without a form, keeps the contact's own indicator, final-consumer answer and
  // Zona Franca flag. Joined outright, such a contact read as having no data at all.
  {
    // The guard's block ends before the second query, which uses the same c; the return inside the
    // block closes it too.
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d =
        Abre(c,
             QStringLiteral(
                 "select FDA.INDICADOR_PRESENCA, FDA.CONSUMIDOR_FINAL, FCL.EH_ZONA_FRANCA_MANAUS, FCL.UF_ENTREGA, "
                 "FCL.FISJUR, FCC.CONSUMIDOR_FINAL CONSUMIDOR_FINAL_CAT from FAT_DADO_ADICIONAL FDA "
                 "left outer join CAC_CONTATO CON on (CON.EMPRESA = FDA.EMPRESA and CON.REVENDA = FDA.REVENDA and "
                 "CON.CONTATO = FDA.CONTATO) left outer join FAT_CLIENTE FCL on (CON.CLIENTE = FCL.CLIENTE) "
                 "left outer join FAT_CATEGORIA_CLIENTE FCC on (FCL.CATEGORIA = FCC.CATEGORIA) "
                 "where FDA.EMPRESA = :EMPRESA and FDA.REVENDA = :REVENDA and FDA.CONTATO = :CONTATO"),
             {std::begin(chave), std::end(chave)});
    // A row of additional data settles the matter: even with a null indicator the second query is
    // not run, and RegraIndicador fills in the value.
    if (!d.IsEmpty()) {
      d.First();
      // Written whenever a row exists, so the caller's true becomes false unless the column holds
      // "S". PConsFinal, by contrast, changes only when there is a text to put in it.
      PEhZonaFrancaManaus = TextoCampo(d.FieldByName(QStringLiteral("EH_ZONA_FRANCA_MANAUS"))) == u"S";
      // The contact's own answer comes first, the category's second; when both are empty the
      // caller's value stays.
      const QString consFinal = TextoCampo(d.FieldByName(QStringLiteral("CONSUMIDOR_FINAL")));
      const QString consFinalCat = TextoCampo(d.FieldByName(QStringLiteral("CONSUMIDOR_FINAL_CAT")));
      if (!consFinal.isEmpty())
        PConsFinal = consFinal;
      else if (!consFinalCat.isEmpty())
        PConsFinal = consFinalCat;
      // A category marked "S" wins over the contact's "N" when FISJUR is "F". Contact "N",
      // category "S" and FISJUR "F" give "S"; with any other FISJUR the "N" stays. The "N" can
      // only be the contact's own here, since an empty answer would already have taken the
      // category's "S".
      if (PConsFinal == u"N" && TextoCampo(d.FieldByName(QStringLiteral("FISJUR"))) == u"F" && consFinalCat == u"S")
        PConsFinal = QStringLiteral("S");
      PIndPres = RegraIndicador(d.FieldByName(QStringLiteral("INDICADOR_PRESENCA")),
                                TextoCampo(d.FieldByName(QStringLiteral("UF_ENTREGA"))), padrao, bPvUsarPctAcrescPartilha,
                                PUFRevenda);
      // Leaving here keeps the query on the contact from overwriting the answers just set.
      return;
    }
  }

  // Reached only when the contact has no additional data. This query starts from the contact, and
  // its outer joins keep the row even without a contact form, customer or category.
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  data::ClientDataSet &d =
      Abre(c,
           QStringLiteral("select CON.CLIENTE, CFC.FORMA_CONTATO, CFC.INDICADOR_PRESENCA, FCL.CATEGORIA, "
                          "FCC.CONSUMIDOR_FINAL, FCL.EH_ZONA_FRANCA_MANAUS, FCL.UF_ENTREGA from CAC_CONTATO CON "
                          "left outer join CAC_FORMA_CONTATO CFC on (CON.EMPRESA = CFC.EMPRESA and CON.FORMA_CONTATO = "
                          "CFC.FORMA_CONTATO) left outer join FAT_CLIENTE FCL on (CON.CLIENTE = FCL.CLIENTE) "
                          "left outer join FAT_CATEGORIA_CLIENTE FCC on (FCL.CATEGORIA = FCC.CATEGORIA) "
                          "where CON.EMPRESA = :EMPRESA and CON.REVENDA = :REVENDA and CON.CONTATO = :CONTATO"),
           {std::begin(chave), std::end(chave)});
  if (!d.IsEmpty()) {
    d.First();
    PEhZonaFrancaManaus = TextoCampo(d.FieldByName(QStringLiteral("EH_ZONA_FRANCA_MANAUS"))) == u"S";
    // The column has the name used in the first query but comes from the category table this time,
    // so there is no contact answer to weigh against it.
    const QString consFinal = TextoCampo(d.FieldByName(QStringLiteral("CONSUMIDOR_FINAL")));
    if (!consFinal.isEmpty()) PConsFinal = consFinal;
    // The indicator is that of the form this contact was made with; the default, taken from the
    // parameter table's form, counts only when that one is null.
    PIndPres = RegraIndicador(d.FieldByName(QStringLiteral("INDICADOR_PRESENCA")),
                              TextoCampo(d.FieldByName(QStringLiteral("UF_ENTREGA"))), padrao, bPvUsarPctAcrescPartilha,
                              PUFRevenda);
  } else if (!padrao.isEmpty() && !bPvUsarPctAcrescPartilha) {
    // The contact itself was not found: only the indicator may change, and only from a default
    // with the sharing switch off. The other two values stay as passed.
    PIndPres = padrao.toInt();
  }
}

double TdmGeralFiscalServer::ArredondamentoISSQN(const QString &PArredondaISSQN, double PBaseISSQN,
                                                 double PAliquotaISSQN) {
  // The rate is a percentage, and the product is kept unrounded until one rule is chosen. A base
  // of 33.35 at 5 % is 1.6675: "S" rounds it to 1.67, while a letter other than "S" or "C" cuts it
  // to 1.66.
  const double valor = PBaseISSQN * PAliquotaISSQN / 100;
  // Arredonda takes the place as a power of ten, -2 for cents, whereas the two functions below
  // take the number of decimals, 2. Mixing up the sign would round to hundreds.
  if (PArredondaISSQN == u"S") return ZynUtils::Arredonda(-2, valor);
  if (PArredondaISSQN == u"C") return ZynUtils::ArredondaPar(2, valor, 0.00001);
  return ZynUtils::CortaDecimais(2, valor);
}

// Gives the transaction type that the destination dealership uses for one of the origin's. In the
// table REVENDA is the destination and REVENDA_ORIGEM the origin, so the numbers go in the reverse
// of the parameter order: origin 1 and destination 2 search REVENDA = 2 and REVENDA_ORIGEM = 1.
QString RetornaTipoTransacao(const TContextoUnidade &Ctx, int pfEmpresa, int pfRevendaOrigem,
                             int pfRevendaDestino, const QString &pfTipoTransacaoOrigem) {
  // The quoted text is put in last on purpose of order: each arg() call replaces the lowest marker
  // left, so a "%1" inside a text placed earlier would be taken for a marker by the next call.
  return Ctx.Modulo().ExecutaSQLString(
      QStringLiteral("select TIPO_TRANSACAO_DESTINO from FAT_MAPA_TIPO_TRANSACAO where EMPRESA = %1 and REVENDA = %2 "
                     "and REVENDA_ORIGEM = %3 and TIPO_TRANSACAO_ORIGEM = %4")
          .arg(pfEmpresa)
          .arg(pfRevendaDestino)
          .arg(pfRevendaOrigem)
          .arg(runtime::QuotedStr(pfTipoTransacaoOrigem)));
}

int TdmGeralFiscal::RetornaCFO(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao, int Cliente,
                               int Tributacao, QChar TipoItem, const QString &UFForaMunicipio, const QString &NCM,
                               int PIndicadorPresenca, double EndClienteEmissaoNF) {
  // The server takes the item type as text. QString(TipoItem) always has one character, so a null
  // QChar does not become an empty string.
  return servidor_.RetornaCFO(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, QString(TipoItem),
                              UFForaMunicipio, NCM, PIndicadorPresenca, EndClienteEmissaoNF);
}

int TdmGeralFiscal::RetornaCodTributacao(int Empresa, int Revenda, const QString &TipoTransacao, int CodTributacao,
                                         int pCodCliente, const QString &NCM, int PIndicadorPresenca) {
  return servidor_.RetornaCodTributacao(Empresa, Revenda, TipoTransacao, CodTributacao, pCodCliente, NCM,
                                        PIndicadorPresenca);
}

// Shares its name with the variant above; a QString variable as fifth argument selects this one,
// which hands back the benefit code, and an int selects the other.
int TdmGeralFiscal::RetornaCodTributacao(int Empresa, int Revenda, const QString &TipoTransacao, int CodTributacao,
                                         QString &vCodBeneficioFiscal, int pCodCliente, const QString &NCM,
                                         int PIndicadorPresenca) {
  return servidor_.RetornaCodTributacaoBenef(Empresa, Revenda, TipoTransacao, CodTributacao, vCodBeneficioFiscal,
                                             pCodCliente, NCM, PIndicadorPresenca);
}

int TdmGeralFiscal::PegaCodTributacaoPeca(const QString &ItemEstoque, const QString &EntradaSaida, double &PBasePis,
                                          double &PBaseCofins) {
  return servidor_.PegaCodTributacaoPeca(ItemEstoque, EntradaSaida, PBasePis, PBaseCofins);
}

QString TdmGeralFiscal::RetornaCodigoCST(int PEmpresa, int PCodTributacao) {
  return servidor_.RetornaCodigoCST(PEmpresa, PCodTributacao);
}

QString TdmGeralFiscal::RetornaSubstituicao(int PEmpresa, int PCodTributacao) {
  return servidor_.RetornaSubstituicao(PEmpresa, PCodTributacao);
}

void TdmGeralFiscal::RetornaPctPisPctCofins(int Empresa, int Revenda, const QString &UF, const QString &TipoTransacao,
                                            int Cliente, int Tributacao, const QString &TipoItem,
                                            const QString &UFForaMunicipio, const QString &NCM, double &PctPISRefNCM,
                                            double &PctCOFINSRefNCM, double &PBasePISNCM, double &PBaseCOFINSNCM) {
  // The out references go straight through, so whatever the server leaves untouched stays as the
  // caller set it.
  servidor_.RetornaPctPisPctCofins(Empresa, Revenda, UF, TipoTransacao, Cliente, Tributacao, TipoItem, UFForaMunicipio,
                                   NCM, PctPISRefNCM, PctCOFINSRefNCM, PBasePISNCM, PBaseCOFINSNCM);
}

bool TdmGeralFiscal::ItemTributaIPI(int PEmpresa, int CodigoInterno) {
  return servidor_.ItemTributaIPI(PEmpresa, CodigoInterno);
}

double TdmGeralFiscal::BuscaAliquotaICMS(int PCfop, int pEmpresa, int pRevenda) {
  return servidor_.BuscaAliquotaICMS(PCfop, pEmpresa, pRevenda);
}

void TdmGeralFiscal::RetornaIndPresEConsFinal(int PEmpresa, int PRevenda, int PContato, int &PIndPres,
                                              QString &PConsFinal, const QString &PUFRevenda,
                                              bool &PEhZonaFrancaManaus) {
  // Here too the caller's defaults survive wherever the server finds no answer.
  servidor_.RetornaIndPresEConsFinal(PEmpresa, PRevenda, PContato, PIndPres, PConsFinal, PUFRevenda,
                                     PEhZonaFrancaManaus);
}

bool TdmGeralFiscal::ExisteIndicadorPresenca(int PEmpresa, int PRevenda, int PContato) {
  return servidor_.ExisteIndicadorPresenca(PEmpresa, PRevenda, PContato);
}

bool TdmGeralFiscal::UtilizaNovaRefCTCFOP() const { return servidor_.UtilizaNovaRefCTCFOP(); }

double TdmGeralFiscal::ArredondamentoISSQN(const QString &PArredondaISSQN, double PBaseISSQN, double PAliquotaISSQN) {
  return servidor_.ArredondamentoISSQN(PArredondaISSQN, PBaseISSQN, PAliquotaISSQN);
}

void TdmGeralFiscal::CalculaImpostoNFAjuste(
    int PCodTributacao, int PCodFiscalOperacao, double PMargemLucro, double PValor_Item, bool PEstPecas_St,
    const QString &PEntradaSaida, const QString &PCalculaPisCofins, double PPctPis, double PPctCofins,
    double PPercentPis, double PPercentCofins, double &PBaseICMS, double &PAliqICMS, double &PValorICMS,
    double &PIsento, double &POutros, double &PBaseICMSRet, double &PValorICMSRet, double &PBaseICMS_Outros,
    double &PAliqICMS_Outros, double &PValorICMS_Outros, double &PBasePis, double &PValorPis, double &PBaseCofins,
    double &PValorCofins) {
  servidor_.CalculaImpostoNFAjuste(PCodTributacao, PCodFiscalOperacao, PMargemLucro, PValor_Item, PEstPecas_St,
                                   PEntradaSaida, PCalculaPisCofins, PPctPis, PPctCofins, PPercentPis, PPercentCofins,
                                   PBaseICMS, PAliqICMS, PValorICMS, PIsento, POutros, PBaseICMSRet, PValorICMSRet,
                                   PBaseICMS_Outros, PAliqICMS_Outros, PValorICMS_Outros, PBasePis, PValorPis,
                                   PBaseCofins, PValorCofins);
}

QString TdmGeralFiscal::RetornaTipoTransacao(int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                                             const QString &pfTipoTransacaoOrigem) {
  // The leading :: reaches the free function; without it the name would resolve to this member,
  // which takes no context, and the call would not compile. It is the one call in this class that
  // uses ctx_ directly and not servidor_.
  return ::RetornaTipoTransacao(ctx_, pfEmpresa, pfRevendaOrigem, pfRevendaDestino, pfTipoTransacaoOrigem);
}
