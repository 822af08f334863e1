// The records of the data lake: sold items of one invoice (with its DLK-auto sale list) or of a
// date range, and the store, customer, product and product-inventory records, whose rows are
// marked as sent as their records are built. Text values are written as JSON strings (escaped),
// numbers as JSON numbers; the row limits are FIRST n on Firebird, TOP n on SQL Server and
// ROWNUM on Oracle.

#include <QScopeGuard>
#include <cmath>

#include "common/json/Json.h"
#include "common/zynutils/Documentos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/functions/FichaSeguimento.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateFormat.h"

namespace {

using ZynUtils::Json;
using udmGeral::Contexto;
using UConsultaUnidade::Abre;
using UConsultaValor::TParam;

// Goes out as the "division" of every record kind built here. It holds an accented letter, so it
// must pass through U, which encodes it as UTF-8; a Latin-1 conversion would put bytes in the JSON
// that are not valid UTF-8.
const QString kDivisao = QStringLiteral("concessionárias");

// The JSON library takes std::string and expects UTF-8, which is what QString::toStdString gives.
// Every text put in a Json value here goes through this function.
std::string U(const QString &s) { return s.toStdString(); }

// A JSON string literal of a text (quotes and escapes included).
QString Texto(const QString &s) { return QString::fromStdString(Json(U(s)).dump()); }

// The trim matters to the callers: they test isEmpty to decide whether a key is sent or a fallback
// is taken, so a column holding only blanks has to count as empty.
QString Campo(data::ClientDataSet &d, const char *Nome) {
  return d.FieldByName(QString::fromLatin1(Nome)).AsString().trimmed();
}
// A text column cut to its width here, not by a cast in the statement: a cast to a shorter text
// fails on Firebird and Oracle when the value does not fit.
QString Campo(data::ClientDataSet &d, const char *Nome, int Largura) {
  // The cut comes before the trim, so blanks at the start count towards the width, and a blank
  // left at the cut is removed. With a width of 5, "Rua  Nova" is cut to "Rua  " and comes out as
  // "Rua".
  return d.FieldByName(QString::fromLatin1(Nome)).AsString().left(Largura).trimmed();
}
// Reads a numeric column as double. Decimals of the database are therefore binary fractions from
// here on, which is why the amounts meant to show a fixed number of places go through Arredonda or
// Decimal.
double Num(data::ClientDataSet &d, const char *Nome) { return d.FieldByName(QString::fromLatin1(Nome)).AsFloat(); }
// A null date becomes 0, which is the day 30/12/1899 of this date type and not a mark that
// formatting understands. A caller that may meet a null tests the field itself first, as DiaDlk
// and LeCapa do.
TDateTime Data(data::ClientDataSet &d, const char *Nome) {
  const data::Field &f = d.FieldByName(QString::fromLatin1(Nome));
  return f.IsNull() ? 0 : f.AsDateTime();
}

// A date of the DLK-auto lists as yyyy-mm-dd; a date the row has not got is an empty text, not
// 30/12/1899.
QString DiaDlk(data::ClientDataSet &d, const char *Nome) {
  return d.FieldByName(QString::fromLatin1(Nome)).IsNull()
             ? QString()
             : runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), Data(d, Nome));
}

// Day and time are formatted apart and the letters T and Z are joined outside the masks, so that
// FormatDateTime does not take them for format characters. In the masks mm is the month and nn the
// minutes. 2 May 2024 at 14:05:09 gives "2024-05-02T14:05:09Z".
QString DataHoraZ(TDateTime t) {
  return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), t) + u'T' +
         runtime::FormatDateTime(QStringLiteral("hh:nn:ss"), t) + u'Z';
}

// Scales, rounds to the nearest whole and scales back; std::round takes halves away from zero, for
// negative values too. With casas = 4, 12.34567 becomes 123456.7, then 123457, then 12.3457.
double Arredonda(double v, int casas) {
  const double f = std::pow(10.0, casas);
  return std::round(v * f) / f;
}

// Master rows not yet sent: a send marks its rows 'S', so a row without a mark (null, as every
// row written before the feed or by a screen that does not know the column) has never been sent.
// The invoices' mark is another program's, and is read as it stands.
QString NaoEnviado(const QString &Tabela) {
  // Tabela is the alias the table has in the statement, not its name. The coalesce is what lets
  // null marks in: in SQL, null <> 'S' is unknown and the row would be left out.
  return QStringLiteral("coalesce(%1.ENVIADO_DATALAKE, 'N') <> 'S'").arg(Tabela);
}

// The classification rule shared by the sold items and the products.
QString NCM(const QString &Posicao) {
  // Blank and "99" both give eight zeros. A position of eight characters or more is cut to eight,
  // and a shorter one is reduced to its first two: "87089990" stays as it is, "8708" becomes "87".
  // The '0' that the services statement gives for its lines is neither blank nor "99", so it goes
  // out as "0".
  const QString p = Posicao.trimmed();
  if (p.isEmpty() || p == u"99") return QStringLiteral("00000000");
  return p.size() >= 8 ? p.left(8) : p.left(2);
}

// Keeps the digits in their order and drops everything else: "12.345-6" gives "123456". A text
// without digits gives an empty text, which callers read as "no number".
QString Digitos(const QString &s) {
  QString r;
  for (QChar c : s)
    if (c.isDigit()) r += c;
  return r;
}
// A document number with leading zeros to its width (14 CNPJ, 11 CPF).
QString Documento(const QString &Valor, int Largura) {
  // The mask is one zero for each expected digit, so a width of 11 builds a mask of eleven zeros.
  // Punctuation is removed first, so a formatted and a plain number give the same result.
  return ZynUtils::AplicaMascara(Digitos(Valor), QString(Largura, u'0'));
}

// The person's document by its kind: "F" the CPF and "J" the CNPJ of the person's own table (the
// kind in any case of letters, blanks around it ignored). A kind that is neither (null, blank,
// another letter) leaves it to the number the person has: the CNPJ when there is one, else the
// CPF. Not by the count of its digits: CGC and CPF are numeric columns, so a CNPJ that begins
// with zeros reads back with 11 digits or fewer and is still a CNPJ. Numero holds the digits
// only; it is empty when the chosen number is.
struct TPessoaDlk {
  // Besides the width used by Formatado, this decides in the customer records which key carries
  // the document (cnpj or cpf) and which date column is read.
  bool Juridica = false;
  QString Numero;
  // Pads at the moment of use, so that Numero can still be tested for empty; after padding, a
  // missing number could no longer be told from one made of zeros.
  QString Formatado() const { return Documento(Numero, Juridica ? 14 : 11); }
};
// A kind of "J" or "F" is final: a "J" without a CNPJ gives an empty number and does not fall back
// to the CPF. With a blank kind and a CGC read back as "191", the result is a CNPJ, formatted as
// "00000000000191".
TPessoaDlk PessoaDlk(const QString &Fisjur, const QString &Cpf, const QString &Cgc) {
  const QString tipo = Fisjur.trimmed().toUpper();
  if (tipo == u"J") return {true, Digitos(Cgc)};
  if (tipo == u"F") return {false, Digitos(Cpf)};
  const QString cnpj = Digitos(Cgc);
  // Reached only when the kind is neither letter. Both numbers may be missing here, and the result
  // is then a natural person with an empty Numero.
  return cnpj.isEmpty() ? TPessoaDlk{false, Digitos(Cpf)} : TPessoaDlk{true, cnpj};
}
// The statement behind the row has to select FISJUR, CPF and CGC under these names; the
// last-purchase and the customer statements do.
TPessoaDlk PessoaDlk(data::ClientDataSet &d) { return PessoaDlk(Campo(d, "FISJUR"), Campo(d, "CPF"), Campo(d, "CGC")); }

// A part of a telephone number: its digits read as a number, with leading zeros up to Largura.
// Longer numbers are kept whole: a nine-digit mobile keeps its last digit.
QString ParteTelefone(const QString &Valor, int Largura) {
  // Leading zeros are stripped and then put back up to the width, so "011" with a width of 2 gives
  // "11" and "0" gives "00". The loop stops at one character so that a number made of zeros does
  // not vanish. rightJustified only pads: "987654321" with a width of 8 keeps its nine digits.
  QString n = Digitos(Valor);
  while (n.size() > 1 && n.front() == u'0') n.remove(0, 1);
  return n.rightJustified(Largura, u'0');
}

// The telephone and the mobile of a customer row (a store's is its customer row) as "+55", the
// area code and every digit of the number. Only the digits count: punctuation neither makes a
// number long enough nor turns it into 0; a number without its area code, or of fewer than eight
// digits, is no phone anyone can call and is not sent.
Json Fones(data::ClientDataSet &d) {
  // Starts as an array on purpose: a default Json is null, and the callers test empty() to leave
  // the whole "phones" key out when neither number qualifies.
  Json fones = Json::array();
  // The telephone comes before the mobile in the list. The two are judged independently, so a row
  // may give two entries, one or none, and equal numbers in both columns are sent twice.
  for (const auto &[ddd, numero] : {std::pair{"DDD_TELEFONE", "TELEFONE"}, std::pair{"DDD_CELULAR", "CELULAR"}}) {
    const QString n = Campo(d, numero), a = Campo(d, ddd);
    // The length is taken from the digits before zeros are stripped. An area code "011" with the
    // number "98765-4321" has nine digits and gives "+5511987654321"; "1234-567" has seven and is
    // skipped. The test on the area code also keeps ParteTelefone from padding an empty one into
    // "00".
    if (Digitos(n).size() > 7 && !Digitos(a).isEmpty())
      fones.push_back(U(QStringLiteral("+55") + ParteTelefone(a, 2) + ParteTelefone(n, 8)));
  }
  return fones;
}

// The column can hold the words SEM GTIN in place of a code; they are matched in capitals and
// anywhere in the text. When this is false the gtin key is left out of the records, and the
// DLK-auto list names the item by brand and public code instead.
bool GtinValido(const QString &g) { return !g.isEmpty() && !g.contains(u"SEM GTIN"); }
// Only asks for an "@" in a text that is not blank; it does not check the form of the address. It
// is enough to pass over columns used for notes or dashes.
bool EmailValido(const QString &e) { return !e.trimmed().isEmpty() && e.contains(u'@'); }

// The row limit of a bulk selection: what goes right after SELECT, and the added condition.
struct TLimite {
  // The two texts are for different places in the statement and Limite fills only one of them, so
  // a selection that must work on the three databases has to use both.
  QString Inicio, Condicao;
};
TLimite Limite(int n) {
  // Any name other than ORACLE and SQLSERVER gets the Firebird form. Inicio ends with a blank
  // because the first column follows it directly, and Condicao begins with "and", so it can only
  // be added after a condition that already exists. On Oracle, ROWNUM is counted before an order
  // by is applied, so a sorted selection cannot use Condicao as it is.
  const QString banco = Contexto().BancoDados().toUpper();
  if (banco == u"ORACLE") return {{}, QStringLiteral(" and ROWNUM <= %1").arg(n)};
  if (banco == u"SQLSERVER") return {QStringLiteral("top %1 ").arg(n), {}};
  return {QStringLiteral("first %1 ").arg(n), {}};
}

// A scratch dataset of the builders' own on the module's connection, its statements run as written.
TConsultaUnidade Consulta(TModuloServidor &Modulo) {
  // The context is a copy, so clearing Adapta affects this query alone and not the module's other
  // ones. The statements here already carry the differences between databases, through Limite.
  // Callers keep the returned query in a local variable for as long as they read its dataset.
  TContextoUnidade c = ContextoDoModulo(Modulo);
  c.Adapta = nullptr;
  return TConsultaUnidade(c, QStringLiteral("sdsConsultaDlk"));
}

QString Junta(const std::vector<Json> &Registros) {
  // No records gives an empty text and not "[]", which is how the caller of a master-record method
  // sees that there is nothing to send.
  if (Registros.empty()) return {};
  Json a = Json::array();
  for (const Json &r : Registros) a.push_back(r);
  return ZynUtils::TextoJSON(a);
}

// The invoice key, bound.
struct TChaveNota {
  // The parameter names NE, NR, NN, NS, NT and NC made from these fields are the ones CondicaoNota
  // writes in the statement; the two have to change together.
  int Empresa, Revenda, Numero;
  QString Serie, Transacao;
  int Contador;
  // ComContador has to be the same here as in the CondicaoNota of the statement. The header and
  // DLK-auto statements use the counter, while those made by SQLItens are bound with false because
  // their text has no :NC.
  std::vector<TParam> Parametros(bool ComContador = true) const {
    std::vector<TParam> p{{"NE", Empresa}, {"NR", Revenda}, {"NN", Numero}, {"NS", Serie}, {"NT", Transacao}};
    if (ComContador) p.push_back({"NC", Contador});
    return p;
  }
};

// Joins alias A (a line table) to its invoice header C on the six key columns.
QString JuntaCapa(const QString &A, const QString &C = QStringLiteral("M")) {
  // The first argument is the alias of the line table and the second the alias the header gets.
  // Being an inner join, it drops a line without a header. The counters are matched here even when
  // the filter leaves them out, so that each line meets the header of its own counter and is not
  // multiplied by the others.
  return QStringLiteral(
             " inner join FAT_MOVIMENTO_CAPA %2 on %2.EMPRESA = %1.EMPRESA and %2.REVENDA = %1.REVENDA and "
             "%2.NUMERO_NOTA_FISCAL = %1.NUMERO_NOTA_FISCAL and %2.SERIE_NOTA_FISCAL = %1.SERIE_NOTA_FISCAL and "
             "%2.TIPO_TRANSACAO = %1.TIPO_TRANSACAO and %2.CONTADOR = %1.CONTADOR ")
      .arg(A, C);
}
QString CondicaoNota(const QString &A, bool ComContador) {
  // Begins with "where", so every join has to come before it, and it ends with a blank so that
  // more text can follow. Without the counter, it takes the lines of every counter that shares the
  // number, series and transaction type.
  return QStringLiteral(" where %1.EMPRESA = :NE and %1.REVENDA = :NR and %1.NUMERO_NOTA_FISCAL = :NN and "
                        "%1.SERIE_NOTA_FISCAL = :NS and %1.TIPO_TRANSACAO = :NT ")
             .arg(A) +
         (ComContador ? QStringLiteral(" and %1.CONTADOR = :NC ").arg(A) : QString());
}

// The municipality of a customer: its billing postal code's, else its delivery one's.
const QString kMunicipioCliente =
    QStringLiteral(" left join FAT_CEP %1C on %1C.CEP = %2.CEP_COBRANCA left join FAT_CEP %1E on %1E.CEP = %2.CEP_ENTREGA ");
// Chooses between the two codes that kMunicipioCliente brings, read under whatever column names
// the statement gives them. The result is empty when neither postal code is known in FAT_CEP.
QString Municipio(data::ClientDataSet &d, const char *Cobranca, const char *Entrega) {
  const QString c = Campo(d, Cobranca);
  return c.isEmpty() ? Campo(d, Entrega) : c;
}

// The invoices of a date range that the sold items send: issued, uncancelled sales not marked as
// sent (a null mark is not selected), of company :E and dealership :R from day :I up to (not
// including) day :F, the day after the range (see DiasDoIntervalo).
// The range's parameters: whole days, the first from its midnight and the last through its
// 23:59:59. The entry date carries the time of day, so "between" two dates would lose the last
// day's invoices after midnight.
std::vector<TParam> DiasDoIntervalo(int Empresa, int Revenda, TDateTime Inicio, TDateTime Fim) {
  return {{"E", Empresa},
          {"R", Revenda},
          UConsultaValor::ParamDataHora("I", std::floor(Inicio)),
          UConsultaValor::ParamDataHora("F", std::floor(Fim) + 1)};
}

QString CondicaoIntervalo(const QString &NF, const QString &TR) {
  // Holds joins first and then the "where", so the caller's own joins go before it and only
  // further conditions or an "order by" after it. The aliases are parameters because it is used
  // both on the header list and inside the subquery of SQLItens; sharing it keeps the two
  // selections the same, so that every listed invoice finds its lines.
  return QStringLiteral(" inner join FAT_TIPO_TRANSACAO %2 on %2.TIPO_TRANSACAO = %1.TIPO_TRANSACAO and %2.TIPO = 'S' "
                        "and %2.SUBTIPO_TRANSACAO = 'N' where %1.EMPRESA = :E and %1.REVENDA = :R and "
                        "%1.DTA_ENTRADA_SAIDA >= :I and %1.DTA_ENTRADA_SAIDA < :F and %1.STATUS = 'F' and %1.CANCELAR = 'C' and "
                        "%1.ENVIADO_DATALAKE <> 'S' ")
      .arg(NF, TR);
}

// Statements of the item lines (the columns every element reads; see TLinhaDlk): of one invoice
// (keyed without its counter), or of every invoice of a date range at once, each row then carrying
// its invoice's number, series and transaction type and the rows ordered by invoice and line.
QString SQLItens(const QString &Colunas, const QString &Tabela, const QString &Juncoes, bool Intervalo) {
  // The key columns are selected only for a range, where rows of many invoices come mixed in one
  // result and have to be handed back to their invoice. For one invoice the key is already known.
  const QString chave = Intervalo ? QStringLiteral("L.NUMERO_NOTA_FISCAL CHAVE_NUMERO, L.SERIE_NOTA_FISCAL CHAVE_SERIE, "
                                                   "L.TIPO_TRANSACAO CHAVE_TRANSACAO, ")
                                  : QString();
  // In a range, K lists each number, series and transaction type once, however many counters share
  // them, and the lines are joined to that list. K is already limited to the company and
  // dealership by its own condition, so the outer "where" repeats :E and :R for the lines. For one
  // invoice the filter is its key without the counter.
  const QString filtro =
      Intervalo ? QStringLiteral(" inner join (select distinct NFK.NUMERO_NOTA_FISCAL, NFK.SERIE_NOTA_FISCAL, "
                                 "NFK.TIPO_TRANSACAO from FAT_MOVIMENTO_CAPA NFK") +
                      CondicaoIntervalo(QStringLiteral("NFK"), QStringLiteral("TRK")) +
                      QStringLiteral(") K on K.NUMERO_NOTA_FISCAL = L.NUMERO_NOTA_FISCAL and K.SERIE_NOTA_FISCAL = "
                                     "L.SERIE_NOTA_FISCAL and K.TIPO_TRANSACAO = L.TIPO_TRANSACAO where L.EMPRESA = :E "
                                     "and L.REVENDA = :R order by L.NUMERO_NOTA_FISCAL, L.SERIE_NOTA_FISCAL, "
                                     "L.TIPO_TRANSACAO, L.ORDEM")
                : CondicaoNota(QStringLiteral("L"), false) + QStringLiteral(" order by L.ORDEM");
  // The distinct removes rows repeated by the joins; ORDEM is selected so that two equal items on
  // different lines both stay, and because a distinct selection can only be sorted by columns it
  // returns. Colunas may use the aliases L and M and those of Juncoes, which must not reuse L, M,
  // FCO or K. A line whose fiscal operation is not found is dropped by the inner join.
  // TOTAL_DESCONTO_NOTA belongs to the invoice and is repeated on each line, so it must not be
  // summed.
  return QStringLiteral("select distinct ") + chave + Colunas +
         QStringLiteral(", FCO.CODIGO_LIVROFISCAL CAB_CFOP, "
                        "coalesce(M.VALDESCONTO, 0) + coalesce(M.VALDESCONTO_MO, 0) TOTAL_DESCONTO_NOTA, L.ORDEM from ") +
         Tabela + QStringLiteral(" L") + JuntaCapa(QStringLiteral("L")) + Juncoes +
         QStringLiteral(" inner join FAT_CODFISCAL_OPERACAO FCO on FCO.EMPRESA = L.EMPRESA and FCO.REVENDA = L.REVENDA "
                        "and FCO.CODFISCAL_OPERACAO = L.CODFISCAL_OPERACAO") +
         filtro;
}

QString SQLPecas(const QString &Marca, const QString &Recompra, bool Intervalo = false) {
  // FORD is identified by the public item code and every other brand by the edition code.
  const QString codigo = Marca == u"FORD" ? QStringLiteral("ITEM.ITEM_ESTOQUE_PUB") : QStringLiteral("ITEM.ITEM_EDICAO");
  // The unit price is the four-decimal column when it is above zero, else total divided by
  // quantity, else the total itself: a total of 30 with a quantity of 4 gives 7.5. The casts to
  // double precision keep the division from being cut to the scale of the columns. A quantity of 0
  // is sent as 1. PREF_COD_MUNICIPAL has no source here and is an empty constant, because LeLinha
  // reads the same columns from every item statement.
  return SQLItens(
      codigo + QStringLiteral(
                   " PROD_CODIGO, case when coalesce(ITEM.DES_ITEM_ESTOQUE_ANP, '') <> '' then ITEM.DES_ITEM_ESTOQUE_ANP "
                   "else ITEM.DES_ITEM_ESTOQUE end PROD_DESCRICAO, ITEM.POSICAO_FISCAL PROD_POSICAO_FISCAL, "
                   "coalesce(L.VAL_DESCONTO, 0) PROD_VAL_DESCONTO, ITEM.COD_EAN_GTIN, "
                   "coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) PROD_VAL_TOTAL_BRUTO, cast('' as varchar(20)) PREF_COD_MUNICIPAL, "
                   "case when L.QUANTIDADE = 0 then 1 else L.QUANTIDADE end PROD_QUANTIDADE, "
                   "ITEM.UNIDADE_MEDIDA PROD_UNIDADE, case when coalesce(L.VAL_UNITARIO_ITEM_4CASAS, 0) > 0 then "
                   "cast(L.VAL_UNITARIO_ITEM_4CASAS as double precision) when coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) > 0 "
                   "and coalesce(L.QUANTIDADE, 0) > 0 then cast(L.VAL_TOTAL_NOTA_ITEM as double precision) / "
                   "L.QUANTIDADE else cast(coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) as double precision) end "
                   "PROD_VAL_UNITARIO"),
      QStringLiteral("FAT_MOVIMENTO_ITEM"),
      QStringLiteral(" inner join PEC_ITEM_ESTOQUE ITEM on ITEM.EMPRESA = L.EMPRESA and ITEM.ITEM_ESTOQUE = "
                     "L.ITEM_ESTOQUE ") +
          Recompra,
      Intervalo);
}

// The buy-back row of a line: same company, dealership, item (the substitute when there is one)
// and exit invoice line.
QString SQLRecompra(const QString &Tabela, const QString &Situacoes, bool ItemCummins) {
  // An inner join, so only lines that have a buy-back row in one of the given situations are
  // returned. Situacoes is spliced into the text as a ready list with its quotes, such as 'N',
  // 'E'. The statement text ends inside the "on" clause, which is why the comparison of the item
  // can simply be added with "and".
  return QStringLiteral(" inner join %1 B on B.EMPRESA = L.EMPRESA and B.REVENDA = L.REVENDA and "
                        "B.NUMERO_NOTA_SAIDA = L.NUMERO_NOTA_FISCAL and B.SERIE_NOTA_SAIDA = L.SERIE_NOTA_FISCAL and "
                        "B.TIPO_TRANSACAO_SAIDA = L.TIPO_TRANSACAO and B.CONTADOR_SAIDA = L.CONTADOR and "
                        "B.ORDEM_NOTA_SAIDA = L.ORDEM and B.SITUACAO_ITEM in (%2) ")
             .arg(Tabela, Situacoes) +
         (ItemCummins ? QStringLiteral(" and coalesce(B.ITEM_SUBSTITUTO_CUMMINS, B.ITEM_ESTOQUE_CUMMINS) = "
                                       "L.ITEM_ESTOQUE ")
                      : QString());
}

QString SQLDescLivre(bool Intervalo = false) {
  return SQLItens(
    QStringLiteral("case when L.TIPO = 'I' then coalesce(nullif(ITEM.ITEM_EDICAO, ''), L.CODIGO_ITEM) else "
                   "L.CODIGO_ITEM end PROD_CODIGO, L.DESCRICAO PROD_DESCRICAO, ITEM.POSICAO_FISCAL PROD_POSICAO_FISCAL, "
                   "L.VAL_DESCONTO PROD_VAL_DESCONTO, ITEM.COD_EAN_GTIN, L.VAL_TOTAL_NOTA_ITEM PROD_VAL_TOTAL_BRUTO, "
                   "L.PREF_COD_MUNICIPAL, L.QUANTIDADE PROD_QUANTIDADE, coalesce(L.UNIDADE_MEDIDA, 'UN') PROD_UNIDADE, "
                   "case when coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) > 0 and coalesce(L.QUANTIDADE, 0) > 0 then "
                   "cast(L.VAL_TOTAL_NOTA_ITEM as double precision) / L.QUANTIDADE else "
                   "cast(coalesce(L.VAL_TOTAL_NOTA_ITEM, 0) as double precision) end PROD_VAL_UNITARIO"),
    QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"),
    QStringLiteral(" left join PEC_ITEM_ESTOQUE ITEM on ITEM.EMPRESA = L.EMPRESA and ITEM.ITEM_ESTOQUE_PUB = "
                   "L.CODIGO_ITEM "),
    Intervalo);
}

QString SQLVeiculo(bool Intervalo = false) {
  // A vehicle line is always one unit, so the unit price is the line total. The relieved ICMS is
  // added to the discount except when the transaction subtype is D: a discount of 1000 with 200
  // relieved gives 1200, and 1000 for subtype D. Model and transaction type are inner joins, so a
  // line lacking either is not returned.
  return SQLItens(
    QStringLiteral("cast(L.VEICULO as varchar(30)) PROD_CODIGO, MO.DES_MODELO PROD_DESCRICAO, "
                   "V.POSICAO_FISCAL PROD_POSICAO_FISCAL, case when TR.SUBTIPO_TRANSACAO = 'D' then L.VAL_DESCONTO else "
                   "coalesce(L.VAL_DESCONTO, 0) + coalesce(L.ICMS_DESONERADO, 0) end PROD_VAL_DESCONTO, "
                   "V.COD_EAN_GTIN, coalesce(L.VAL_TOTAL, 0) PROD_VAL_TOTAL_BRUTO, cast('' as varchar(20)) "
                   "PREF_COD_MUNICIPAL, 1 PROD_QUANTIDADE, 'UN' PROD_UNIDADE, L.VAL_TOTAL PROD_VAL_UNITARIO"),
    QStringLiteral("FAT_MOVIMENTO_VEICULO"),
    QStringLiteral(" inner join VEI_VEICULO V on V.EMPRESA = L.EMPRESA and V.VEICULO = L.VEICULO "
                   "inner join VEI_MODELO MO on MO.EMPRESA = V.EMPRESA and MO.MODELO = V.MODELO "
                   "inner join FAT_TIPO_TRANSACAO TR on TR.TIPO_TRANSACAO = L.TIPO_TRANSACAO "),
    Intervalo);
}

QString SQLServicos(bool Intervalo = false) {
  // The product code is the labour code, reached from the service of the line through two inner
  // joins. Services have no fiscal position or GTIN: the '0' passes NCM unchanged and the empty
  // GTIN keeps the gtin key out of the element.
  return SQLItens(
    QStringLiteral("MO.MAODEOBRA PROD_CODIGO, L.DESCRICAO PROD_DESCRICAO, '0' PROD_POSICAO_FISCAL, "
                   "L.VAL_DESCONTO PROD_VAL_DESCONTO, cast('' as varchar(20)) COD_EAN_GTIN, "
                   "L.VAL_NOTA_TOTAL PROD_VAL_TOTAL_BRUTO, cast('' as varchar(20)) PREF_COD_MUNICIPAL, "
                   "L.QUANTIDADE PROD_QUANTIDADE, 'HR' PROD_UNIDADE, L.VAL_NOTA_UNITARIO PROD_VAL_UNITARIO"),
    QStringLiteral("FAT_MOVIMENTO_SERVICO"),
    QStringLiteral(" inner join OFI_SERVICO S on S.EMPRESA = L.EMPRESA and S.SERVICO = L.SERVICO "
                   "inner join OFI_MAODEOBRA MO on MO.EMPRESA = S.EMPRESA and MO.MAODEOBRA = S.MAODEOBRA "),
    Intervalo);
}

// The invoice header and its customer, as the sold items read them (all empty when the header
// or its customer is missing).
struct TCapaDlk {
  QString Cliente, TipoNF, Chave, Modelo, EmailCasa, EmailTrabalho, CPF, CGC, MunicipioCobranca, MunicipioEntrega;
  // Stays 0 when no header was read; LeCapa sets it in every other case.
  TDateTime Processamento = 0;
};
// Reads the row the dataset stands on and does not move it, so the range's loop can call it row by
// row. All values are copied, which lets the caller close the dataset afterwards.
TCapaDlk LeCapa(data::ClientDataSet &d) {
  TCapaDlk c;
  // An empty result gives a header with every text empty; the lines are still built from it,
  // without the customer's document and e-mail keys.
  if (d.Eof()) return c;
  c.Cliente = Campo(d, "CLIENTE");
  // A sale without its processing moment is dated by its entry: read as it stood, it reached the
  // lake as made on 30/12/1899.
  c.Processamento = Data(d, d.FieldByName(QStringLiteral("DTA_PROCESSAMENTO")).IsNull() ? "DTA_ENTRADA_SAIDA"
                                                                                         : "DTA_PROCESSAMENTO");
  c.TipoNF = Campo(d, "TIPO_NF");
  c.Chave = Campo(d, "NFE_CHAVE_ACESSO");
  c.Modelo = Campo(d, "COD_MODELO_NF_USOFISCAL");
  c.EmailCasa = Campo(d, "E_MAIL_CASA");
  c.EmailTrabalho = Campo(d, "E_MAIL_TRABALHO");
  c.CPF = Campo(d, "CPF");
  c.CGC = Campo(d, "CGC");
  c.MunicipioCobranca = Campo(d, "COD_MUNICIPIO");
  c.MunicipioEntrega = Campo(d, "COD_MUNICIPIO_E");
  return c;
}
// The header columns LeCapa reads, on header M with customer C.
const QString kColunasCapa = QStringLiteral(
    "M.CLIENTE, M.DTA_PROCESSAMENTO, M.DTA_ENTRADA_SAIDA, M.TIPO_NF, M.NFE_CHAVE_ACESSO, M.COD_MODELO_NF_USOFISCAL, "
    "C.E_MAIL_CASA, C.E_MAIL_TRABALHO, FPF.CPF, FPJ.CGC, FCPC.COD_MUNICIPIO, FCPE.COD_MUNICIPIO COD_MUNICIPIO_E");
// Juncao is "inner" for one invoice, where a missing customer must give no row, and "left" for the
// range, where the invoice has to stay in the list. The aliases made here (C, FPJ, FPF, FCPC and
// FCPE) are the ones kColunasCapa reads, the last two being formed from "FCP" by
// kMunicipioCliente.
QString JuntaClienteCapa(const QString &Juncao) {
  return QStringLiteral(" %1 join FAT_CLIENTE C on C.CLIENTE = M.CLIENTE "
                        "left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = C.CLIENTE "
                        "left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = C.CLIENTE")
             .arg(Juncao) +
         kMunicipioCliente.arg(QStringLiteral("FCP"), QStringLiteral("C"));
}

// The customer's document in the DLK-auto entries: its CNPJ, else its CPF, else nothing.
QString ClienteDlk(const TCapaDlk &Capa) {
  // Goes by the numbers present and not by the person's kind. Callers leave the "Cliente" entry
  // out when the result is empty.
  if (!Capa.CGC.isEmpty()) return Documento(Capa.CGC, 14);
  return Capa.CPF.isEmpty() ? QString() : Documento(Capa.CPF, 11);
}

// One row of an item statement. The parts statements (and the buy-back's) give the unit price
// with four decimals; the others as their columns or their division give it.
struct TLinhaDlk {
  QString Cfop, Posicao, Gtin, Codigo, CodigoMunicipal, Descricao, Unidade;
  // These start at zero, but LeLinha overwrites them all from the row. DescontoNota is the whole
  // invoice's discount and is the same on each of its lines.
  double Desconto = 0, DescontoNota = 0, Bruto = 0, Quantidade = 0, Unitario = 0;
  int Ordem = 0;
};
// Copies one row, so that lines can outlive the query that read them. It needs every column set by
// SQLItens and its callers; a new item statement has to return them all, with constants where it
// has no source.
TLinhaDlk LeLinha(data::ClientDataSet &d, bool QuatroCasas) {
  TLinhaDlk l;
  l.Cfop = Campo(d, "CAB_CFOP");
  l.Posicao = Campo(d, "PROD_POSICAO_FISCAL");
  l.Gtin = Campo(d, "COD_EAN_GTIN");
  l.Codigo = Campo(d, "PROD_CODIGO");
  l.CodigoMunicipal = Campo(d, "PREF_COD_MUNICIPAL");
  l.Descricao = Campo(d, "PROD_DESCRICAO");
  l.Unidade = Campo(d, "PROD_UNIDADE");
  l.Desconto = Num(d, "PROD_VAL_DESCONTO");
  l.DescontoNota = Num(d, "TOTAL_DESCONTO_NOTA");
  l.Bruto = Num(d, "PROD_VAL_TOTAL_BRUTO");
  l.Quantidade = Num(d, "PROD_QUANTIDADE");
  // With QuatroCasas, a price of 10 / 3 is sent as 3.3333 and not with all the digits of the
  // double.
  l.Unitario = QuatroCasas ? Arredonda(Num(d, "PROD_VAL_UNITARIO"), 4) : Num(d, "PROD_VAL_UNITARIO");
  l.Ordem = d.FieldByName(QStringLiteral("ORDEM")).AsInteger();
  return l;
}

// The sold-item elements of one invoice's lines, joined by ",".
QString ElementosSoldItems(const TCapaDlk &Capa, const std::vector<TLinhaDlk> &Linhas, int Numero,
                           const QString &Serie, const QString &Dominio) {
  TAplicacao &apl = Contexto();
  // An invoice of type E with an access key is identified by that key. Otherwise the number is
  // built from the year and the invoice number padded to eleven digits: invoice 4521 processed in
  // 2024 gives "202400000004521".
  const QString orderId = Capa.TipoNF == u"E" && !Capa.Chave.isEmpty()
                              ? Capa.Chave
                              : runtime::FormatDateTime(QStringLiteral("yyyy"), Capa.Processamento) +
                                    QString::number(Numero).rightJustified(11, u'0');
  // The home address wins over the work one, and an invalid home address gives way to a valid work
  // one.
  const QString email = EmailValido(Capa.EmailCasa)       ? Capa.EmailCasa
                        : EmailValido(Capa.EmailTrabalho) ? Capa.EmailTrabalho
                                                          : QString();
  // Worked out once, as these are the same for all lines of the invoice. The store and terminal
  // come from the application's context, not from the invoice.
  const std::string datahora = U(DataHoraZ(Capa.Processamento)), loja = U(apl.CNPJ()),
                    terminal = U(QString::number(apl.Usuario()));
  // Each element is turned to text on its own and joined at the end, so that the caller can put
  // the elements of several invoices in one array without parsing them again.
  QStringList elementos;
  for (const TLinhaDlk &l : Linhas) {
    Json e;
    e["NCM"] = U(NCM(l.Posicao));
    e["cfop"] = U(l.Cfop);
    e["channel"] = "offline";
    e["currency"] = "BRL";
    // The two documents are tested separately: a customer with rows in both person tables is sent
    // with both keys, and a missing number leaves its key out instead of sending zeros.
    if (!Capa.CGC.isEmpty()) e["customerCnpj"] = U(Documento(Capa.CGC, 14));
    if (!Capa.CPF.isEmpty()) e["customerCpf"] = U(Documento(Capa.CPF, 11));
    e["customerDatabaseId"] = U(Capa.Cliente);
    if (!email.isEmpty()) e["customerEmail"] = U(email);
    e["datetime"] = datahora;
    e["device"] = "traditional";
    e["discountValue"] = l.Desconto;
    e["division"] = U(kDivisao);
    e["documentModel"] = U(Capa.Modelo);
    e["documentNumber"] = U(QString::number(Numero));
    e["documentSerialNumber"] = U(Serie);
    e["domain"] = U(Dominio);
    // Absent, not empty, when the item has no usable code.
    if (GtinValido(l.Gtin)) e["gtin"] = U(l.Gtin);
    e["orderDiscountValue"] = l.DescontoNota;
    e["orderId"] = U(orderId);
    e["orderTotalValue"] = l.Bruto;
    // The product code is never empty: without an item code, the municipal service code is used,
    // and without that the operation code with a prefix, so that a line of operation 5102 goes out
    // as "CFOP5102".
    QString codigo = l.Codigo;
    if (codigo.isEmpty()) codigo = l.CodigoMunicipal;
    if (codigo.isEmpty()) codigo = QStringLiteral("CFOP") + l.Cfop;
    e["productCode"] = U(codigo);
    if (!l.Descricao.isEmpty()) e["productName"] = U(l.Descricao);
    e["quantity"] = l.Quantidade;
    // The line's own order number in the invoice, so gaps in the invoice's numbering stay visible
    // here.
    e["sequenceNumber"] = l.Ordem;
    e["status"] = "CONFIRMED";
    e["storeCnpj"] = loja;
    e["terminalId"] = terminal;
    e["unit"] = U(l.Unidade);
    e["unitPrice"] = l.Unitario;
    elementos << ZynUtils::TextoJSON(e);
  }
  // Has no square brackets: the callers add them around one invoice or around the whole range. No
  // lines gives an empty text.
  return elementos.join(u',');
}

// The item statement that an origin code reads (MontaSQLItensDataLake); the services statement is
// also the workshop's fallback ("O", "S") when the main one has no row. An origin without a
// statement of its own (as "E") sends nothing; the buy-back ("A") depends on the brand.
enum class TItensDlk { Nenhum, Pecas, Recompra, DescLivre, Veiculo, Servicos };
// The comparison is exact, in capitals. The workshop origins O and S map to the parts statement
// because parts are tried first; the services come in only through ServicosNaFalta.
TItensDlk ItensDaOrigem(const QString &Origem) {
  if (Origem == u"L") return TItensDlk::DescLivre;
  if (Origem == u"A") return TItensDlk::Recompra;
  if (Origem == u"O" || Origem == u"P" || Origem == u"S") return TItensDlk::Pecas;
  if (Origem == u"V") return TItensDlk::Veiculo;
  if (Origem == u"F") return TItensDlk::Servicos;
  return TItensDlk::Nenhum;
}
// Origin P is left out on purpose of this rule's reach: a counter sale of parts with no line found
// sends nothing, as it has no services to look for.
bool ServicosNaFalta(const QString &Origem) { return Origem == u"O" || Origem == u"S"; }
// Has to be asked again, or set to false, when the fallback replaces the statement, since the
// services' prices are not rounded.
bool UnitarioQuatroCasas(TItensDlk Itens) { return Itens == TItensDlk::Pecas || Itens == TItensDlk::Recompra; }

// ValorJSON must already be valid JSON: texts are passed through Texto, which adds quotes and
// escapes, and numbers through Decimal. The name is not escaped, so it has to be a plain one.
QString Par(const char *Nome, const QString &ValorJSON) {
  return u'"' + QString::fromLatin1(Nome) + QStringLiteral("\": ") + ValorJSON;
}
// Always writes the given number of places, with a point and without an exponent, whatever the
// system's locale: 15.3 with 2 places gives 15.30. The result is spliced into the JSON as a
// number.
QString Decimal(double v, int casas) { return QString::number(v, 'f', casas); }

}  // namespace

// --- sold items -------------------------------------------------------------------------------

TdmFuncoesGeraisServer::TUltimaEntrada TdmFuncoesGeraisServer::BuscaUltimaEntradaItem(int pEmpresa, int pRevenda,
                                                                                      int pItemEstoque) {
  // Oracle needs its own way here, because ROWNUM would pick a row before the sort by date and not
  // the latest entry.
  const bool oracle = ContextoAplicacao().BancoDados().toUpper() == u"ORACLE";
  const TLimite lim = Limite(1);
  // Looks for finished entries of subtype N of this item in this dealership, the latest first.
  // Company, dealership and item are bound; only the row limit changes with the database. The text
  // from "where" on has no blank before it because kMunicipioCliente ends with one.
  QString sql = QStringLiteral(
                    "select %1L.QUANTIDADE, L.VAL_TOTAL_NOTA_ITEM, L.VAL_DESCONTO, M.DTA_ENTRADA_SAIDA, C.FISJUR, "
                    "FPJ.CGC, FPF.CPF, FCPC.COD_MUNICIPIO MUN_C, FCPE.COD_MUNICIPIO MUN_E from FAT_MOVIMENTO_ITEM L")
                    .arg(oracle ? QString() : lim.Inicio) +
                JuntaCapa(QStringLiteral("L")) +
                QStringLiteral(" inner join FAT_TIPO_TRANSACAO TR on TR.TIPO_TRANSACAO = M.TIPO_TRANSACAO "
                               "inner join FAT_CLIENTE C on C.CLIENTE = M.CLIENTE "
                               "left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = C.CLIENTE "
                               "left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = C.CLIENTE") +
                kMunicipioCliente.arg(QStringLiteral("FCP"), QStringLiteral("C")) +
                QStringLiteral("where L.EMPRESA = :E and L.REVENDA = :R and L.ITEM_ESTOQUE = :I and L.QUANTIDADE > 0 "
                               "and M.STATUS = 'F' and TR.TIPO = 'E' and TR.SUBTIPO_TRANSACAO = 'N' "
                               "order by M.DTA_ENTRADA_SAIDA desc");
  // The sorted statement is wrapped whole, so that the row kept is the first after sorting.
  if (oracle) sql = QStringLiteral("select * from (") + sql + QStringLiteral(") where ROWNUM = 1");
  TConsultaUnidade q = Consulta(*this);
  data::ClientDataSet &d = Abre(q, sql, {{"E", pEmpresa}, {"R", pRevenda}, {"I", pItemEstoque}});
  TUltimaEntrada r;
  if (d.Eof()) return r;
  // Set only when an entry was found; it tells the caller to use these values instead of the
  // purchase figures stored with the item.
  r.Achou = true;
  const double qtd = Num(d, "QUANTIDADE");
  // Net of the line's discount. A total of 100 with a discount of 10 and a quantity of 4 gives a
  // net 90 and a unit value of 22.50.
  const double liquido = Num(d, "VAL_TOTAL_NOTA_ITEM") - Num(d, "VAL_DESCONTO");
  // Two decimals, as the item's own last-purchase figures and the sale's: with one, a unit cost
  // of 15.32 reached the lake as 15.3 and a quantity of 0.25 as 0.3.
  r.Quantidade = Decimal(qtd, 2);
  // Divides only when total and quantity are both above zero; otherwise the net amount itself is
  // given, which avoids a division by zero.
  r.ValorUnitario = Decimal(Num(d, "VAL_TOTAL_NOTA_ITEM") > 0 && qtd > 0 ? liquido / qtd : liquido, 2);
  r.Data = DiaDlk(d, "DTA_ENTRADA_SAIDA");
  // The document stays text with its leading zeros: CGC and CPF are numeric columns.
  const TPessoaDlk fornecedor = PessoaDlk(d);
  // The test on Numero comes before formatting, so a supplier without a document gives an empty
  // text and not a row of zeros.
  r.Fornecedor = fornecedor.Numero.isEmpty() ? QString() : fornecedor.Formatado();
  r.MunicipioFornecedor = Municipio(d, "MUN_C", "MUN_E");
  return r;
}

// Finds the origin, reads the header, builds the DLK-auto list when pDlkAuto arrives empty, and
// last reads the lines. pDlkAuto works both ways: any text in it on arrival stops the list from
// being built and is left as it was. The data lake configuration must be loaded before the call,
// as the domain is read from it.
QString TdmFuncoesGeraisServer::MontaSoldItemsNota(int pEmpresa, int pRevenda, int pNumeroNota,
                                                   const QString &pSerieNota, const QString &pTipoTransacao,
                                                   int pContato, int pContador, QString &pDlkAuto) {
  Q_UNUSED(pContato);
  TAplicacao &apl = ContextoAplicacao();
  // One key for all the statements below, so that header, list and lines speak of the same
  // invoice.
  const TChaveNota nota{pEmpresa, pRevenda, pNumeroNota, pSerieNota, pTipoTransacao, pContador};
  QString origem = BuscaOrigem(pEmpresa, pRevenda, pNumeroNota, pContador, pSerieNota, pTipoTransacao);

  // AbreNotaDataLake: the header and its customer.
  sdsNotaDlk.Close();
  std::vector<TParam> pn = nota.Parametros();
  // The customer is joined with "inner", so an invoice whose customer is missing reads as an empty
  // header. sdsNotaDlk belongs to the module and is closed before and after; the header is copied
  // out of it in between.
  const TCapaDlk capa = LeCapa(udmGeral::Abre(sdsNotaDlk,
                                              QStringLiteral("select ") + kColunasCapa +
                                                  QStringLiteral(" from FAT_MOVIMENTO_CAPA M") +
                                                  JuntaClienteCapa(QStringLiteral("inner")) +
                                                  CondicaoNota(QStringLiteral("M"), true),
                                              pn));
  sdsNotaDlk.Close();

  // Both customer values are taken from the header once and repeated in each entry of the list,
  // whatever its kind.
  const QString clienteDlk = ClienteDlk(capa);
  const QString municipioCliente = capa.MunicipioCobranca.isEmpty() ? capa.MunicipioEntrega : capa.MunicipioCobranca;

  // Only the origins P, V and S have a list. For any other origin pDlkAuto stays empty.
  if (pDlkAuto.isEmpty()) {
    TConsultaUnidade q = Consulta(*this);
    if (origem == u"P") {
      // MontaVendasPecasDlkAuto
      data::ClientDataSet &d = Abre(q, 
          QStringLiteral("select L.ITEM_ESTOQUE, ITEM.ITEM_ESTOQUE_PUB, ITEM.COD_EAN_GTIN, ITEM.DES_ITEM_ESTOQUE, "
                         "L.QUANTIDADE, L.VAL_TOTAL_NOTA_ITEM, L.VAL_DESCONTO, IR.QTD_ULT_COMPRA, IR.CUS_ULT_COMPRA, "
                         "IR.DTA_ULT_COMPRA, DA.CONSUMIDOR_FINAL, L.ORDEM from FAT_MOVIMENTO_ITEM L") +
              JuntaCapa(QStringLiteral("L")) +
              QStringLiteral(" inner join PEC_ITEM_ESTOQUE ITEM on ITEM.EMPRESA = L.EMPRESA and ITEM.ITEM_ESTOQUE = "
                             "L.ITEM_ESTOQUE inner join PEC_ITEM_REVENDA IR on IR.EMPRESA = L.EMPRESA and "
                             "IR.REVENDA = L.REVENDA and IR.ITEM_ESTOQUE = L.ITEM_ESTOQUE "
                             "left join FAT_DADO_ADICIONAL DA on DA.EMPRESA = M.EMPRESA and DA.REVENDA = M.REVENDA and "
                             "DA.CONTATO = M.CONTATO and DA.ORIGEM = coalesce(M.TIPO_OS, 'P')") +
              CondicaoNota(QStringLiteral("L"), true) + QStringLiteral(" order by L.ORDEM"),
          nota.Parametros());
      QStringList entradas;
      for (d.First(); !d.Eof(); d.Next()) {
        const QString gtin = Campo(d, "COD_EAN_GTIN");
        // Runs one more statement per line. It uses a query of its own, so the position in the
        // list being read here does not change.
        const TUltimaEntrada ult = BuscaUltimaEntradaItem(pEmpresa, pRevenda, d.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger());
        const double qtd = Num(d, "QUANTIDADE");
        const double liquido = Num(d, "VAL_TOTAL_NOTA_ITEM") - Num(d, "VAL_DESCONTO");
        QStringList e;
        // An item without a usable GTIN is named by brand and public code with a point between
        // them. Semicolons in the description are turned into blanks. A sale is B2C only when the
        // final-consumer mark is S, so a missing additional record counts as B2B. Quantity, unit
        // value and date of purchase come all three from the last entry or all three from the
        // item's stored figures, never mixed.
        e << Par("Item", Texto(GtinValido(gtin) ? gtin : apl.Marca() + u'.' + Campo(d, "ITEM_ESTOQUE_PUB")))
          << Par("Descricao", Texto(Campo(d, "DES_ITEM_ESTOQUE").replace(u';', u' ').trimmed()))
          << Par("Fornecedor", Texto(ult.Fornecedor)) << Par("MunicipioFornecedor", Texto(ult.MunicipioFornecedor));
        if (!clienteDlk.isEmpty()) e << Par("Cliente", Texto(clienteDlk));
        e << Par("MunicipioCliente", Texto(municipioCliente))
          << Par("TipoVenda", Texto(Campo(d, "CONSUMIDOR_FINAL") == u"S" ? QStringLiteral("B2C") : QStringLiteral("B2B")))
          << Par("QtEntrada", ult.Achou ? ult.Quantidade : Decimal(Num(d, "QTD_ULT_COMPRA"), 2))
          << Par("ValUntEnt", ult.Achou ? ult.ValorUnitario : Decimal(Num(d, "CUS_ULT_COMPRA"), 2))
          << Par("QtSaida", Decimal(qtd, 2))
          << Par("ValUntSai", Decimal(Num(d, "VAL_TOTAL_NOTA_ITEM") > 0 && qtd > 0 ? liquido / qtd : liquido, 2))
          << Par("DataCompra",
                 Texto(ult.Achou ? ult.Data : DiaDlk(d, "DTA_ULT_COMPRA")));
        entradas << u'{' + e.join(QStringLiteral(", ")) + u'}';
      }
      // The text has four parts set apart by bars: the JSON, the plate, the chassis and the letter
      // of the kind. Parts have neither plate nor chassis, so those two stay empty and three bars
      // meet.
      pDlkAuto = QStringLiteral("{\"vendas\": [") + entradas.join(QStringLiteral(", ")) + QStringLiteral("]}|||P");
    } else if (origem == u"V") {
      // MontaVendaVeiculoDlkAuto: the first vehicle line only.
      data::ClientDataSet &d = Abre(q, 
          QStringLiteral("select V.NOVO_USADO, FS.PLACA, V.CHASSI, NE.DTA_ENTRADA_SAIDA DATA_ENTRADA, "
                         "NE.TOT_NOTA_FISCAL VALOR_COMPRA, M.TOT_NOTA_FISCAL VALOR_VENDA, CE.FISJUR, FPF.CPF, FPJ.CGC, "
                         "FCPC.COD_MUNICIPIO MUN_C, FCPE.COD_MUNICIPIO MUN_E, L.ORDEM from FAT_MOVIMENTO_VEICULO L") +
              JuntaCapa(QStringLiteral("L")) +
              QStringLiteral(" inner join VEI_VEICULO V on V.EMPRESA = L.EMPRESA and V.VEICULO = L.VEICULO "
                             "left join ") +
              fichaseguimento::Juncao(QStringLiteral("FS"), QStringLiteral("V")) +
              QStringLiteral(" left join FAT_MOVIMENTO_CAPA NE on NE.EMPRESA = V.EMPRESA_NFENTRADA and "
                             "NE.REVENDA = V.REVENDA_NFENTRADA and NE.NUMERO_NOTA_FISCAL = V.NUMERO_NOTA_NFENTRADA and "
                             "NE.SERIE_NOTA_FISCAL = V.SERIE_NOTA_NFENTRADA and NE.TIPO_TRANSACAO = "
                             "V.TIPO_TRANSACAO_NFENTRADA and NE.CONTADOR = V.CONTADOR_NFENTRADA "
                             "left join FAT_CLIENTE CE on CE.CLIENTE = NE.CLIENTE "
                             "left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = CE.CLIENTE "
                             "left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = CE.CLIENTE") +
              kMunicipioCliente.arg(QStringLiteral("FCP"), QStringLiteral("CE")) +
              CondicaoNota(QStringLiteral("L"), true) + QStringLiteral(" order by L.ORDEM"),
          nota.Parametros());
      QString entrada, placa, chassi;
      // There is no loop here: only the row the dataset opens on is used. Without any row the
      // list, the plate and the chassis stay empty, and the text is still written in its four
      // parts.
      if (!d.Eof()) {
        placa = Campo(d, "PLACA");
        chassi = Campo(d, "CHASSI");
        const QString cpf = Digitos(Campo(d, "CPF"));
        // The supplier is chosen by the number present, the CPF first, and is written as a JSON
        // number: leading zeros go, and no document gives 0. Fourteen digits fit in the 64-bit
        // integer. This differs from the parts list, where the supplier is a text with its zeros.
        const QString doc = cpf.isEmpty() ? Digitos(Campo(d, "CGC")) : cpf;
        QStringList e;
        e << Par("NovoUsado", Texto(Campo(d, "NOVO_USADO")))
          << Par("DataEntrada", Texto(DiaDlk(d, "DATA_ENTRADA")))
          << Par("ValorCompra", Decimal(Num(d, "VALOR_COMPRA"), 2))
          << Par("ValorVenda", Decimal(Num(d, "VALOR_VENDA"), 2))
          << Par("Fornecedor", doc.isEmpty() ? QStringLiteral("0") : QString::number(doc.toLongLong()))
          << Par("MunicipioFornecedor", Texto(Municipio(d, "MUN_C", "MUN_E")));
        if (!clienteDlk.isEmpty()) e << Par("Cliente", Texto(clienteDlk));
        e << Par("MunicipioCliente", Texto(municipioCliente));
        entrada = u'{' + e.join(QStringLiteral(", ")) + u'}';
      }
      // Same four parts as in the parts list, here with the plate and the chassis filled in.
      pDlkAuto = QStringLiteral("{\"vendas\": [") + entrada + QStringLiteral("]}|") + placa + u'|' + chassi +
                 QStringLiteral("|V");
    } else if (origem == u"S") {
      // MontaVendasServicosDlkAuto
      data::ClientDataSet &d = Abre(q, 
          QStringLiteral("select MO.MAODEOBRA, MO.DES_RESUMIDA, L.QUANTIDADE, L.VAL_NOTA_UNITARIO, FS.PLACA, FS.CHASSI, "
                         "L.ORDEM from FAT_MOVIMENTO_SERVICO L") +
              JuntaCapa(QStringLiteral("L")) +
              QStringLiteral(" inner join OFI_SERVICO S on S.EMPRESA = L.EMPRESA and S.SERVICO = L.SERVICO "
                             "inner join OFI_MAODEOBRA MO on MO.EMPRESA = S.EMPRESA and MO.MAODEOBRA = S.MAODEOBRA "
                             "inner join CAC_CONTATO CC on CC.EMPRESA = M.EMPRESA and CC.REVENDA = M.REVENDA and "
                             "CC.CONTATO = M.CONTATO inner join ") +
              fichaseguimento::Juncao(QStringLiteral("FS"), QStringLiteral("CC")) +
              QStringLiteral(" inner join OFI_ORDEM_SERVICO OS on OS.EMPRESA = CC.EMPRESA and OS.REVENDA = CC.REVENDA "
                             "and OS.NRO_OS = CC.NRO_OS") +
              CondicaoNota(QStringLiteral("L"), true) + QStringLiteral(" order by L.ORDEM"),
          nota.Parametros());
      QStringList entradas;
      QString placa, chassi;
      for (d.First(); !d.Eof(); d.Next()) {
        // Plate and chassis are taken from the first row only; they hang on the contact, which is
        // one for the whole invoice.
        if (entradas.isEmpty()) {
          placa = Campo(d, "PLACA");
          chassi = Campo(d, "CHASSI");
        }
        QStringList e;
        // Services have no GTIN, so they are always named by brand and labour code. The value is
        // the unit one, with the quantity beside it.
        e << Par("Servico", Texto(apl.Marca() + u'.' + Campo(d, "MAODEOBRA")))
          << Par("Descricao", Texto(Campo(d, "DES_RESUMIDA").replace(u';', u' ').trimmed()))
          << Par("Quantidade", Decimal(Num(d, "QUANTIDADE"), 2)) << Par("Valor", Decimal(Num(d, "VAL_NOTA_UNITARIO"), 2));
        if (!clienteDlk.isEmpty()) e << Par("Cliente", Texto(clienteDlk));
        e << Par("MunicipioCliente", Texto(municipioCliente));
        entradas << u'{' + e.join(QStringLiteral(", ")) + u'}';
      }
      pDlkAuto = QStringLiteral("{\"vendas\": [") + entradas.join(QStringLiteral(", ")) + QStringLiteral("]}|") +
                 placa + u'|' + chassi + QStringLiteral("|S");
      // ItensDaOrigem and ServicosNaFalta treat O and S alike, so the lines sent are the same
      // whether the list was built here or the origin stayed S because pDlkAuto came filled. A
      // change to one of those rules for a single letter would break that.
      origem = QStringLiteral("O");
    }
  }

  // MontaSQLItensDataLake: the main statement by origin, the services one as the workshop's
  // fallback.
  const QString principal = SQLItensDataLake(origem, pEmpresa, pRevenda, pNumeroNota);
  // An empty statement is how an origin without lines to send shows itself; the empty result tells
  // the caller that nothing goes out.
  if (principal.isEmpty()) return {};
  TConsultaUnidade q = Consulta(*this);
  // Bound without the counter, because the statements of SQLItens do not have that parameter.
  data::ClientDataSet *d = &Abre(q, principal, nota.Parametros(false));
  // Goes with the statement just opened and has to follow it if the fallback takes over.
  bool quatroCasas = UnitarioQuatroCasas(ItensDaOrigem(origem));
  // The services are read only when there is no part at all: a workshop invoice with both sends
  // its parts here. The same query is reused, so the first result is gone once the second is open.
  if (d->Eof() && ServicosNaFalta(origem)) {
    d = &Abre(q, SQLServicos(), nota.Parametros(false));
    quatroCasas = false;
  }
  std::vector<TLinhaDlk> linhas;
  // All rows are copied before the elements are built, so that the single invoice and the range
  // share ElementosSoldItems.
  for (d->First(); !d->Eof(); d->Next()) linhas.push_back(LeLinha(*d, quatroCasas));
  return ElementosSoldItems(capa, linhas, pNumeroNota, pSerieNota, FDominioDataLake);
}

QString TdmFuncoesGeraisServer::SQLItensDataLake(const QString &pOrigem, int pEmpresa, int pRevenda,
                                                 int pNumeroNota) {
  // Only the parts and buy-back statements depend on the brand, the first for the code column and
  // the second for the table.
  const QString marca = ContextoAplicacao().Marca();
  switch (ItensDaOrigem(pOrigem)) {
    case TItensDlk::DescLivre:
      return SQLDescLivre();
    case TItensDlk::Recompra:
      // For CUMI the table depends on the invoice, and the buy-back row must also match the item
      // or its substitute; five situations are accepted. The other brands read MBB_RECOMPRA or,
      // for any brand but MBB, GMC_RECOMPRA, accept situation E only and match by the invoice line
      // alone. This dependence on the invoice is why the buy-back has no range form.
      if (marca == u"CUMI")
        return SQLPecas(marca, SQLRecompra(VerificaSeNotaCumpas(QString::number(pEmpresa), QString::number(pRevenda),
                                                                QString::number(pNumeroNota))
                                               ? QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS")
                                               : QStringLiteral("CUM_PARTNET"),
                                           QStringLiteral("'N', 'E', 'F', 'T', 'P'"), true));
      else
        return SQLPecas(marca, SQLRecompra(marca == u"MBB" ? QStringLiteral("MBB_RECOMPRA") : QStringLiteral("GMC_RECOMPRA"),
                                         QStringLiteral("'E'"), false));
    case TItensDlk::Pecas:
      // The empty text means no buy-back join, so every part line of the invoice is read.
      return SQLPecas(marca, {});
    case TItensDlk::Veiculo:
      return SQLVeiculo();
    case TItensDlk::Servicos:
      return SQLServicos();
    case TItensDlk::Nenhum:
      break;
  }
  // Reached for an origin without a statement; an empty text makes the caller stop before opening
  // a query.
  return {};
}

void TdmFuncoesGeraisServer::MontaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota,
                                                    const QString &pSerieNota, const QString &pTipoTransacao,
                                                    int pContato, int pContador, QString &pDlkAuto,
                                                    QString &pResultado) {
  // Has to come first: the elements carry FDominioDataLake, which the call below only reads.
  CarregaConfiguracaoDataLake(pEmpresa, pRevenda);
  const QString r =
      MontaSoldItemsNota(pEmpresa, pRevenda, pNumeroNota, pSerieNota, pTipoTransacao, pContato, pContador, pDlkAuto);
  // The brackets are added only around something, so an invoice without lines gives an empty text
  // and not an empty array.
  pResultado = r.isEmpty() ? QString() : u'[' + r + u']';
}

// The invoices of the range, their headers and what their origin depends on are read by one
// statement, and the lines of every invoice by one statement per kind of line, instead of the
// half-dozen statements per invoice of the single invoice's path. An invoice whose lines may be
// in the brand's buy-back tables takes that path all the same (its statement depends on it).
void TdmFuncoesGeraisServer::MontaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                        TDateTime pDtaFim, QString &pResultado) {
  CarregaConfiguracaoDataLake(pEmpresa, pRevenda);
  // The same four parameters serve the header statement and each of the line statements, as all of
  // them contain the text of CondicaoIntervalo.
  const std::vector<TParam> intervalo = DiasDoIntervalo(pEmpresa, pRevenda, pDtaInicio, pDtaFim);
  // Builds a 1 or 0 column telling whether the invoice has rows in a line table, counter included.
  // The "case" is needed because SQL Server does not accept a bare "exists" among the columns.
  auto existe = [](const QString &Tabela) {
    return QStringLiteral("case when exists (select 1 from %1 X where X.EMPRESA = M.EMPRESA and X.REVENDA = M.REVENDA "
                          "and X.NUMERO_NOTA_FISCAL = M.NUMERO_NOTA_FISCAL and X.SERIE_NOTA_FISCAL = "
                          "M.SERIE_NOTA_FISCAL and X.TIPO_TRANSACAO = M.TIPO_TRANSACAO and X.CONTADOR = M.CONTADOR) "
                          "then 1 else 0 end")
        .arg(Tabela);
  };
  // One condition per buy-back table of the brand. A brand without any leaves the list empty, and
  // the header statement then uses the constant 0, since a "case when" without a condition would
  // not be valid.
  QStringList recompra;
  for (const QString &t : TabelasRecompraOrigem(ContextoAplicacao().Marca()))
    recompra << QStringLiteral("exists (select 1 from %1 B where B.EMPRESA = M.EMPRESA and B.REVENDA = M.REVENDA and "
                               "B.NUMERO_NOTA_SAIDA = M.NUMERO_NOTA_FISCAL and B.SERIE_NOTA_SAIDA = M.SERIE_NOTA_FISCAL "
                               "and B.TIPO_TRANSACAO_SAIDA = M.TIPO_TRANSACAO and B.CONTADOR_SAIDA = M.CONTADOR)")
                    .arg(t);

  struct TNotaDlk {
    // The order of these fields matters: the rows are built below with a braced list that follows
    // it, and Numero, Contato and Contador have the same type, so a swap would compile.
    int Numero, Contato, Contador;
    QString Serie, Transacao, Origem;  // Origem empty: the single invoice's path
    TCapaDlk Capa;
  };
  std::vector<TNotaDlk> notas;
  {
    TConsultaUnidade q = Consulta(*this);
    // One row per invoice, with the flags that replace the separate lookups of its origin.
    // Customer and contact are left joins, so that an invoice lacking them stays in the list. The
    // order chosen here is the order of the invoices in the result.
    data::ClientDataSet &d = Abre(q, 
        QStringLiteral("select M.NUMERO_NOTA_FISCAL, M.SERIE_NOTA_FISCAL, M.CONTATO, M.TIPO_TRANSACAO, M.CONTADOR, "
                       "C.CLIENTE CLIENTE_ACHADO, CC.ORIGEM ORIGEM_CONTATO, ") +
            (recompra.isEmpty() ? QStringLiteral("0") : QStringLiteral("case when ") + recompra.join(u" or ") +
                                                             QStringLiteral(" then 1 else 0 end")) +
            QStringLiteral(" TEM_RECOMPRA, ") + existe(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE")) +
            QStringLiteral(" TEM_LIVRE, ") + existe(QStringLiteral("FAT_MOVIMENTO_ITEM")) +
            QStringLiteral(" TEM_ITEM, ") + existe(QStringLiteral("FAT_MOVIMENTO_VEICULO")) +
            QStringLiteral(" TEM_VEICULO, ") + existe(QStringLiteral("FAT_MOVIMENTO_SERVICO")) +
            QStringLiteral(" TEM_SERVICO, ") + kColunasCapa + QStringLiteral(" from FAT_MOVIMENTO_CAPA M") +
            JuntaClienteCapa(QStringLiteral("left")) +
            QStringLiteral(" left join CAC_CONTATO CC on CC.EMPRESA = M.EMPRESA and CC.REVENDA = M.REVENDA and "
                           "CC.CONTATO = M.CONTATO") +
            CondicaoIntervalo(QStringLiteral("M"), QStringLiteral("TR")) +
            QStringLiteral(" order by M.NUMERO_NOTA_FISCAL, M.SERIE_NOTA_FISCAL, M.TIPO_TRANSACAO, M.CONTADOR"),
        intervalo);
    for (d.First(); !d.Eof(); d.Next()) {
      TNotaDlk n{d.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger(),
                 d.FieldByName(QStringLiteral("CONTATO")).AsInteger(),
                 d.FieldByName(QStringLiteral("CONTADOR")).AsInteger(),
                 Campo(d, "SERIE_NOTA_FISCAL"),
                 Campo(d, "TIPO_TRANSACAO"),
                 {},
                 {}};
      // A header whose customer is missing reads as no header, as in the single invoice's path.
      if (!d.FieldByName(QStringLiteral("CLIENTE_ACHADO")).IsNull()) n.Capa = LeCapa(d);
      // Captures the dataset by reference and so answers for the row the loop is on; it is used
      // only within the same turn.
      auto tem = [&d](const char *Coluna) { return d.FieldByName(QString::fromLatin1(Coluna)).AsInteger() != 0; };
      // The buy-back is decided first and leaves Origem empty, which sends the invoice to the
      // single path. Next come the free-description lines, which give L, and only then the
      // contact's origin with the line tables.
      if (!tem("TEM_RECOMPRA"))
        n.Origem = tem("TEM_LIVRE") ? QStringLiteral("L")
                                    : OrigemPeloContato(d.FieldByName(QStringLiteral("ORIGEM_CONTATO")).AsVariant(),
                                                        [&](const QString &Tabela) {
                                                          // OrigemPeloContato asks by table name whether the
                                                          // invoice has lines there, and the flags answer
                                                          // without a new statement. Any name other than these
                                                          // two gets the services flag, so a further table
                                                          // asked for there needs its own flag here.
                                                          if (Tabela == u"FAT_MOVIMENTO_ITEM") return tem("TEM_ITEM");
                                                          if (Tabela == u"FAT_MOVIMENTO_VEICULO") return tem("TEM_VEICULO");
                                                          return tem("TEM_SERVICO");
                                                        });
      notas.push_back(std::move(n));
    }
  }

  // The lines of every invoice of the range, by kind and by invoice (number, series, transaction:
  // the counter is no condition of the lines).
  using TLinhasNota = QHash<QString, std::vector<TLinhaDlk>>;
  // The bars keep the parts apart: without them, number 45 with series 11 and number 451 with
  // series 1 would give the same key. Both sides build it from trimmed values, so blanks padding a
  // column do not prevent a match.
  auto chave = [](int Numero, const QString &Serie, const QString &Transacao) {
    return QString::number(Numero) + u'|' + Serie + u'|' + Transacao;
  };
  // A std::map and not a hash table because its entries do not move: a reference to one kind's
  // lines stays valid when another kind is loaded later.
  std::map<TItensDlk, TLinhasNota> linhas;
  // Runs the statement of a kind the first time an invoice needs it and keeps the result. A range
  // with parts only never reads vehicles, and the services are read only if an invoice is a
  // services one or needs the fallback.
  auto linhasDe = [&](TItensDlk Tipo) -> TLinhasNota & {
    auto it = linhas.find(Tipo);
    if (it != linhas.end()) return it->second;
    // The entry is made before reading, so a kind without any row is remembered as empty and is
    // not read again for the next invoice.
    TLinhasNota &porNota = linhas[Tipo];
    const QString marca = ContextoAplicacao().Marca();
    // The last branch takes every kind that is not one of the first three. It relies on the caller
    // having already skipped Nenhum.
    const QString sql = Tipo == TItensDlk::Pecas       ? SQLPecas(marca, {}, true)
                        : Tipo == TItensDlk::DescLivre ? SQLDescLivre(true)
                        : Tipo == TItensDlk::Veiculo   ? SQLVeiculo(true)
                                                       : SQLServicos(true);
    TConsultaUnidade q = Consulta(*this);
    data::ClientDataSet &d = Abre(q, sql, intervalo);
    // Rows are added in the order of the statement, which sorts by invoice and then by line, so
    // each invoice's lines keep their order.
    for (d.First(); !d.Eof(); d.Next())
      porNota[chave(d.FieldByName(QStringLiteral("CHAVE_NUMERO")).AsInteger(), Campo(d, "CHAVE_SERIE"),
                    Campo(d, "CHAVE_TRANSACAO"))]
          .push_back(LeLinha(d, UnitarioQuatroCasas(Tipo)));
    return porNota;
  };
  // Static, because a reference to it is returned; an empty vector local to the lambda would be
  // gone by the time it is read.
  static const std::vector<TLinhaDlk> kNenhuma;
  // Looks up without inserting: the [] operator of QHash would add an empty entry for each invoice
  // that has no lines of the kind.
  auto da = [&](TItensDlk Tipo, const QString &Chave) -> const std::vector<TLinhaDlk> & {
    const TLinhasNota &l = linhasDe(Tipo);
    const auto it = l.constFind(Chave);
    return it == l.constEnd() ? kNenhuma : *it;
  };

  QStringList partes;
  // The elements are joined in the order of the headers, whichever of the two ways an invoice
  // takes.
  for (const TNotaDlk &n : notas) {
    QString r;
    if (n.Origem.isEmpty()) {
      QString marcador = QStringLiteral("-");  // a list already there: no DLK-auto list is built
      // This call reads the origin, header and lines of the invoice again by itself, so the header
      // kept in the list is not used for it.
      r = MontaSoldItemsNota(pEmpresa, pRevenda, n.Numero, n.Serie, n.Transacao, n.Contato, n.Contador, marcador);
    } else {
      const TItensDlk tipo = ItensDaOrigem(n.Origem);
      // Same outcome as in the single path, where an origin without a statement returns an empty
      // text.
      if (tipo == TItensDlk::Nenhum) continue;
      const QString k = chave(n.Numero, n.Serie, n.Transacao);
      const std::vector<TLinhaDlk> *l = &da(tipo, k);
      // The fallback is decided for each invoice: one workshop invoice may send parts and the next
      // its services. Like in the single path, an invoice with parts does not send its services.
      if (l->empty() && ServicosNaFalta(n.Origem)) l = &da(TItensDlk::Servicos, k);
      r = ElementosSoldItems(n.Capa, *l, n.Numero, n.Serie, FDominioDataLake);
    }
    // An invoice without lines adds nothing; an empty part would leave two commas together and
    // break the array.
    if (!r.isEmpty()) partes << r;
  }
  // Each part is already a list of elements without brackets, so one pair around them all makes a
  // flat array and not one array per invoice.
  pResultado = partes.isEmpty() ? QString() : u'[' + partes.join(u',') + u']';
}

// --- master records ---------------------------------------------------------------------------

void TdmFuncoesGeraisServer::MontaStoresDataLake(int pEmpresa, int pRevenda, QString &pResultado) {
  CarregaConfiguracaoDataLake(pEmpresa, pRevenda);
  // The text ends in "and", so one of the two conditions below must always follow. The customer
  // and street type are left joins: a store lacking them is still sent, without phones and e-mails
  // in the first case.
  const QString sql = QStringLiteral(
      "select REV.REVENDA, REV.MARCA, REV.CLIENTE, REV.CNPJ, REV.NOME_FANTASIA, REV.RAZAO_SOCIAL, REV.INSC_MUNICIPAL, "
      "REV.INSC_ESTADUAL, REV.TIPOVIA, REV.ENDERECO, REV.NRO_ENDERECO, REV.CEP, REV.COMPLEMENTO, REV.COD_CNAE_FISCAL, "
      "REV.COD_REGIME_TRIBUTARIO, REV.BAIRRO, REV.CIDADE, REV.UF, REV.LUCRO_PRESUMIDO, CLI.DDD_TELEFONE, CLI.TELEFONE, "
      "CLI.DDD_CELULAR, CLI.CELULAR, CLI.E_MAIL_TRABALHO, CLI.E_MAIL_CASA, TV.DES_TIPOVIA "
      "from GER_REVENDA REV left join FAT_CLIENTE CLI on CLI.CLIENTE = REV.CLIENTE "
      "left join GER_TIPOVIA TV on TV.TIPOVIA = REV.TIPOVIA where REV.EMPRESA = :E and ");
  sdsRevendaDlk.Close();
  // A store asked for by number is sent even when already marked; with 0 or less, all stores of
  // the company still to be sent are taken, without a row limit.
  data::ClientDataSet &d =
      pRevenda > 0 ? udmGeral::Abre(sdsRevendaDlk, sql + QStringLiteral("REV.REVENDA = :R"), {{"E", pEmpresa}, {"R", pRevenda}})
                   : udmGeral::Abre(sdsRevendaDlk,
                                    sql + NaoEnviado(QStringLiteral("REV")) + QStringLiteral(" order by REV.REVENDA"),
                                    {{"E", pEmpresa}});
  // Closes the module's shared dataset on every way out, an exception while building or marking
  // included.
  auto fecha = qScopeGuard([this] { sdsRevendaDlk.Close(); });
  std::vector<Json> registros;
  for (d.First(); !d.Eof(); d.Next()) {
    Json r;
    Json end;
    end["addressType"] = "billing";
    end["city"] = U(Campo(d, "CIDADE"));
    end["complement"] = U(Campo(d, "COMPLEMENTO"));
    end["country"] = "BR";
    end["district"] = U(Campo(d, "BAIRRO"));
    end["number"] = U(Campo(d, "NRO_ENDERECO"));
    end["state"] = U(Campo(d, "UF"));
    // The street type is cut to 30 characters and set before the street name with one blank.
    end["street"] = U(Campo(d, "DES_TIPOVIA", 30) + u' ' + Campo(d, "ENDERECO"));
    // The postal code is read as a number, which has lost its leading zeros, and is padded back to
    // eight digits: 1234000 gives "01234000". Contrast the customers, whose code is a text column.
    end["zipcode"] = U(QString::number(d.FieldByName(QStringLiteral("CEP")).AsLargeInt()).rightJustified(8, u'0'));
    r["addresses"] = Json::array({end});
    r["brand"] = U(Campo(d, "MARCA"));
    r["channel"] = "offline";
    // Sent as a list with one code, and left out when the store has none.
    if (!Campo(d, "COD_CNAE_FISCAL").isEmpty()) r["cnae"] = Json::array({U(Campo(d, "COD_CNAE_FISCAL"))});
    r["cnpj"] = U(Campo(d, "CNPJ"));
    r["division"] = U(kDivisao);
    r["domain"] = U(FDominioDataLake);
    Json emails = Json::array();
    // The work address goes first. Here any text that is not blank is sent, while the customers'
    // addresses pass through EmailValido.
    for (const char *c : {"E_MAIL_TRABALHO", "E_MAIL_CASA"})
      if (!Campo(d, c).isEmpty()) emails.push_back(U(Campo(d, c)));
    if (!emails.empty()) r["emails"] = emails;
    r["municipalRegistration"] = U(Campo(d, "INSC_MUNICIPAL"));
    r["name"] = U(Campo(d, "RAZAO_SOCIAL"));
    // The numbers come from the store's row in FAT_CLIENTE, which is why the statement selects the
    // four telephone columns under the names Fones reads.
    const Json fones = Fones(d);
    if (!fones.empty()) r["phones"] = fones;
    r["stateRegistration"] = U(Campo(d, "INSC_ESTADUAL"));
    r["tradingName"] = U(Campo(d, "NOME_FANTASIA"));
    // Moves the record away, so r must not be read after this; the marking below takes the key
    // from the dataset, which still stands on the row.
    registros.push_back(std::move(r));
    // MarcaRevendaEnviadaDataLake
    udmGeral::Executa(sdsAuxiliar,
                      QStringLiteral("update GER_REVENDA set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE = :D "
                                     "where EMPRESA = :E and REVENDA = :R"),
                      {UConsultaValor::ParamDataHora("D", runtime::Now()), {"E", pEmpresa},
                       {"R", d.FieldByName(QStringLiteral("REVENDA")).AsInteger()}});
  }
  pResultado = Junta(registros);
}

void TdmFuncoesGeraisServer::MontaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente, QString &pResultado) {
  CarregaConfiguracaoDataLake(pEmpresa, pRevenda);
  // At most 300 customers go in one call. Those sent are marked and leave the selection, so
  // repeated calls work through the rest until the result is empty.
  const TLimite lim = Limite(300);
  // A customer asked for by code is read without a limit and without looking at the mark, so it
  // can be sent again. The bulk selection has no condition on the company: pEmpresa and pRevenda
  // only choose the configuration, and so the store named in the records.
  const QString sql =
      QStringLiteral("select ") + (pCliente != 0 ? QString() : lim.Inicio) +
      QStringLiteral(
          "FC.CLIENTE, FC.FISJUR, FC.NOME, FC.CARTEIRA_HABILITACAO, coalesce(FC.FORMACAO_ACADEMICA, 0) "
          "FORMACAO_ACADEMICA, coalesce(FC.ESTADO_CIVIL, -1) ESTADO_CIVIL, FC.SEXO, FC.CARGO, FC.IDENTIDADE, "
          "FC.E_MAIL_TRABALHO, FC.E_MAIL_CASA, FC.DDD_TELEFONE, FC.TELEFONE, FC.DDD_CELULAR, FC.CELULAR, "
          "FC.MUNICIPIO_ENTREGA, FC.COMPLEMENTO_ENTREGA, FC.BAIRRO_ENTREGA, FC.NUMERO_ENTREGA, FC.UF_ENTREGA, "
          "FC.LOGRADOURO_ENTREGA, FC.CEP_ENTREGA, TV.DES_TIPOVIA, FPF.CPF, FPF.DTA_NASCIMENTO, FPJ.CGC, FPJ.DTA_FUNDACAO "
          "from FAT_CLIENTE FC left join FAT_PESSOA_JURIDICA FPJ on FPJ.CLIENTE = FC.CLIENTE "
          "left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = FC.CLIENTE "
          "left join FAT_CEP CEP on CEP.CEP = FC.CEP_ENTREGA "
          "left join GER_TIPOVIA TV on TV.TIPOVIA = FC.TIPOVIA_ENTREGA where ") +
      (pCliente != 0 ? QStringLiteral("FC.CLIENTE = :C") : NaoEnviado(QStringLiteral("FC")) + lim.Condicao);
  TConsultaUnidade q = Consulta(*this);
  // The parameter is bound only when the text has :C; the bulk text has no parameters.
  data::ClientDataSet &d = pCliente != 0 ? Abre(q, sql, {{"C", pCliente}}) : Abre(q, sql, {});
  std::vector<Json> registros;
  for (d.First(); !d.Eof(); d.Next()) {
    // Decided once per row, so that the document's key and the date column below cannot disagree
    // about the person's kind.
    const TPessoaDlk pessoa = PessoaDlk(d);
    Json r, end;
    // The address sent is the delivery one, and the street is cut to 70 characters after the
    // street type's 30.
    end["addressType"] = "shipping";
    end["city"] = U(Campo(d, "MUNICIPIO_ENTREGA"));
    end["complement"] = U(Campo(d, "COMPLEMENTO_ENTREGA"));
    end["country"] = "BR";
    end["district"] = U(Campo(d, "BAIRRO_ENTREGA"));
    end["number"] = U(Campo(d, "NUMERO_ENTREGA"));
    end["state"] = U(Campo(d, "UF_ENTREGA"));
    end["street"] = U(Campo(d, "DES_TIPOVIA", 30) + u' ' + Campo(d, "LOGRADOURO_ENTREGA", 70));
    // The column is text: a postal code typed with its hyphen keeps its digits, not zeros.
    end["zipcode"] = U(ZynUtils::AplicaMascara(Digitos(Campo(d, "CEP_ENTREGA")), QStringLiteral("000000000")));
    r["addresses"] = Json::array({end});
    // A person without the date is sent without it: the zero of the date type would tell the lake
    // the customer was born on 30/12/1899.
    const data::Field &nascimento =
        d.FieldByName(pessoa.Juridica ? QStringLiteral("DTA_FUNDACAO") : QStringLiteral("DTA_NASCIMENTO"));
    // The time is a constant midnight, so only the day of the column counts: 2 May 1980 gives
    // "1980-05-02T00:00:00Z".
    if (!nascimento.IsNull())
      r["birthDate"] = U(runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), nascimento.AsDateTime()) +
                         QStringLiteral("T00:00:00Z"));
    r["channel"] = "offline";
    // Only one of the two keys is sent, holding the number at its full width.
    r[pessoa.Juridica ? "cnpj" : "cpf"] = U(pessoa.Formatado());
    r["databaseId"] = U(Campo(d, "CLIENTE"));
    r["division"] = U(kDivisao);
    r["domain"] = U(FDominioDataLake);
    // The licence is sent only when the column is made of digits alone, so "123-4" is left out and
    // not turned into 1234. A number too long for 64 bits makes toLongLong give 0 and is left out
    // as well. Leading zeros are not kept: "00123" goes out as "123".
    const qint64 cnh = Digitos(Campo(d, "CARTEIRA_HABILITACAO")).toLongLong();
    if (cnh > 0 && Digitos(Campo(d, "CARTEIRA_HABILITACAO")) == Campo(d, "CARTEIRA_HABILITACAO"))
      r["driverLicense"] = U(QString::number(cnh));
    // The index is the code of the column. Entry 0 only fills the place of "not informed", to
    // which a null is turned by the statement, and is never read. Several codes share a word: 5
    // and 6 are both master, 7 and 8 doctor, 3 and 9 undergraduate.
    static const char *const kFormacao[] = {nullptr,    "elementary-school", "high-school", "undergraduate",
                                            "bachelor", "master",            "master",      "doctor",
                                            "doctor",   "undergraduate"};
    const int formacao = d.FieldByName(QStringLiteral("FORMACAO_ACADEMICA")).AsInteger();
    // The limits must follow the table: another entry there needs a larger upper limit here, and a
    // code outside it would read past the end.
    if (formacao >= 1 && formacao <= 9) r["educationLevel"] = kFormacao[formacao];
    Json emails = Json::array();
    // Work address first, then home, each only when it has an "@".
    for (const char *c : {"E_MAIL_TRABALHO", "E_MAIL_CASA"})
      if (EmailValido(Campo(d, c))) emails.push_back(U(Campo(d, c)));
    if (!emails.empty()) r["emails"] = emails;
    // Anything but F or M, blank included, leaves the gender key out.
    const QString sexo = Campo(d, "SEXO");
    if (sexo == u"F") r["gender"] = "female";
    if (sexo == u"M") r["gender"] = "male";
    if (!Campo(d, "CARGO").isEmpty()) r["jobPosition"] = U(Campo(d, "CARGO"));
    // Here code 0 is a real value, single, which is why the statement turns a null into -1 and not
    // into 0: otherwise everyone without the information would be sent as single. Codes 1 to 3 are
    // all married, 5 and 6 both divorced.
    static const char *const kEstadoCivil[] = {"single",   "married",  "married",   "married", "widowed",
                                               "divorced", "divorced", "separated", "engaged"};
    const int civil = d.FieldByName(QStringLiteral("ESTADO_CIVIL")).AsInteger();
    // Keeps -1 and any unknown code out of the table; the key is then not sent.
    if (civil >= 0 && civil <= 8) r["maritalStatus"] = kEstadoCivil[civil];
    r["name"] = U(Campo(d, "NOME"));
    const Json fones = Fones(d);
    if (!fones.empty()) r["phones"] = fones;
    if (!Campo(d, "IDENTIDADE").isEmpty()) r["rg"] = U(Campo(d, "IDENTIDADE"));
    r["storeBrand"] = U(FMarcaDataLake);
    // The configuration's store, the same in every record of the call, as a customer row belongs
    // to no dealership here.
    r["storeCnpj"] = U(FCNPJDataLake);
    registros.push_back(std::move(r));
    // MarcaClienteEnviadoDataLake
    udmGeral::Executa(sdsAuxiliar,
                      QStringLiteral("update FAT_CLIENTE set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE = :D "
                                     "where CLIENTE = :C"),
                      {UConsultaValor::ParamDataHora("D", runtime::Now()),
                       {"C", d.FieldByName(QStringLiteral("CLIENTE")).AsInteger()}});
  }
  pResultado = Junta(registros);
}

void TdmFuncoesGeraisServer::MontaProductsDataLake(int pEmpresa, int pRevenda, int pItemEstoque, QString &pResultado) {
  CarregaConfiguracaoDataLake(pEmpresa, pRevenda);
  // Same way of working as the customers: up to 300 items not yet sent in each call, marked as
  // they are built, while an item asked for by code ignores both limit and mark.
  const TLimite lim = Limite(300);
  // A group code repeats across makers (one PEC_GRUPO row per maker): the groups are joined by
  // company and code once each, so that every item stays one row.
  const QString sql =
      QStringLiteral("select ") + (pItemEstoque != 0 ? QString() : lim.Inicio) +
      QStringLiteral("ITEM.ITEM_ESTOQUE_PUB, ITEM.UNIDADE_MEDIDA, ITEM.POSICAO_FISCAL, ITEM.COD_EAN_GTIN, "
                     "ITEM.ITEM_ESTOQUE, ITEM.DES_ITEM_ESTOQUE, ITEM.MARCA, GRU.DES_GRUPO, CAT.DES_CATEGORIA "
                     "from PEC_ITEM_ESTOQUE ITEM inner join PEC_CATEGORIA CAT on CAT.EMPRESA = ITEM.EMPRESA and "
                     "CAT.CATEGORIA = ITEM.CATEGORIA inner join (select EMPRESA, GRUPO, max(DES_GRUPO) DES_GRUPO from "
                     "PEC_GRUPO group by EMPRESA, GRUPO) GRU on GRU.EMPRESA = ITEM.EMPRESA and GRU.GRUPO = ITEM.GRUPO "
                     "where ITEM.EMPRESA = :E and ") +
      (pItemEstoque != 0 ? QStringLiteral("ITEM.ITEM_ESTOQUE = :I")
                         : NaoEnviado(QStringLiteral("ITEM")) + lim.Condicao);
  TConsultaUnidade q = Consulta(*this);
  // Company is bound in both forms, unlike in the customers, because item codes are kept per
  // company. Category and group are inner joins, so an item without one of them is neither sent
  // nor marked.
  data::ClientDataSet &d =
      pItemEstoque != 0 ? Abre(q, sql, {{"E", pEmpresa}, {"I", pItemEstoque}}) : Abre(q, sql, {{"E", pEmpresa}});
  std::vector<Json> registros;
  for (d.First(); !d.Eof(); d.Next()) {
    Json r;
    // Uses the same rule as the sold items, so that a product and its sales carry the same
    // classification.
    r["NCM"] = U(NCM(Campo(d, "POSICAO_FISCAL")));
    r["categories"] = Json::array({U(Campo(d, "DES_CATEGORIA"))});
    r["channel"] = "offline";
    r["description"] = U(Campo(d, "DES_ITEM_ESTOQUE"));
    r["division"] = U(kDivisao);
    r["domain"] = U(FDominioDataLake);
    const QString gtin = Campo(d, "COD_EAN_GTIN");
    // A list here, while the sold items and the inventories send the code as a plain text.
    if (GtinValido(gtin)) r["gtin"] = Json::array({U(gtin)});
    // The name and the description come from the same column.
    r["name"] = U(Campo(d, "DES_ITEM_ESTOQUE"));
    r["productBrand"] = U(Campo(d, "MARCA"));
    r["productCode"] = U(Campo(d, "ITEM_ESTOQUE_PUB"));
    r["storeBrand"] = U(FMarcaDataLake);
    r["storeCnpj"] = U(FCNPJDataLake);
    r["unit"] = U(Campo(d, "UNIDADE_MEDIDA"));
    // The item's internal code used to mark it is read from the dataset after this and is not part
    // of the record; the lake gets the public code.
    registros.push_back(std::move(r));
    // MarcaItemEnviadoDataLake
    udmGeral::Executa(sdsAuxiliar,
                      QStringLiteral("update PEC_ITEM_ESTOQUE set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE = :D "
                                     "where EMPRESA = :E and ITEM_ESTOQUE = :I"),
                      {UConsultaValor::ParamDataHora("D", runtime::Now()), {"E", pEmpresa},
                       {"I", d.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger()}});
  }
  pResultado = Junta(registros);
}

void TdmFuncoesGeraisServer::MontaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                             TDateTime pDtaFim, QString &pResultado) {
  CarregaConfiguracaoDataLake(pEmpresa, pRevenda);
  TConsultaUnidade q = Consulta(*this);
  // Picks the items that moved in the range, in finished and uncancelled invoices of subtype N,
  // entries and exits alike. The available quantity is the book one less eight kinds of reserved
  // quantities, nulls counting as 0: 10 in the books with 2 allocated and 1 in negotiation gives
  // 7. It is the stock at the time of the call, not at the invoice's. The mark is not tested, so
  // asking for the same range again sends the items again.
  data::ClientDataSet &d = Abre(q, 
      QStringLiteral(
          "select distinct ITEM.ITEM_ESTOQUE_PUB, NF.DTA_ENTRADA_SAIDA, ITEM.DES_ITEM_ESTOQUE, ITEM.UNIDADE_MEDIDA, "
          "ITEM.POSICAO_FISCAL, ITEM.COD_EAN_GTIN, ITEM.PRECO_PUBLICO_ATUAL, L.ITEM_ESTOQUE, "
          "coalesce(IR.QTD_CONTABIL, 0) - (coalesce(IR.QTD_NEGOCIACAO, 0) + coalesce(IR.QTD_BOUTIQUE, 0) + "
          "coalesce(IR.QTD_ALOCADA, 0) + coalesce(IR.QTD_ORCADA, 0) + coalesce(IR.QTD_LITIGIO, 0) + "
          "coalesce(IR.QTD_TERCEIROS, 0) + coalesce(IR.QTD_CONFERENCIA, 0) + coalesce(IR.QTD_COMPROMETIDA, 0)) "
          "QTD_DISPONIVEL from FAT_MOVIMENTO_ITEM L") +
          JuntaCapa(QStringLiteral("L"), QStringLiteral("NF")) +
          QStringLiteral(" inner join FAT_TIPO_TRANSACAO TR on TR.TIPO_TRANSACAO = NF.TIPO_TRANSACAO "
                         "inner join PEC_ITEM_ESTOQUE ITEM on ITEM.EMPRESA = L.EMPRESA and ITEM.ITEM_ESTOQUE = "
                         "L.ITEM_ESTOQUE inner join PEC_ITEM_REVENDA IR on IR.EMPRESA = L.EMPRESA and IR.REVENDA = "
                         "L.REVENDA and IR.ITEM_ESTOQUE = L.ITEM_ESTOQUE "
                         "where NF.STATUS = 'F' and NF.CANCELAR = 'C' and TR.SUBTIPO_TRANSACAO = 'N' and "
                         "L.EMPRESA = :E and L.REVENDA = :R and NF.DTA_ENTRADA_SAIDA >= :I and NF.DTA_ENTRADA_SAIDA < :F"),
      DiasDoIntervalo(pEmpresa, pRevenda, pDtaInicio, pDtaFim));
  std::vector<Json> registros;
  for (d.First(); !d.Eof(); d.Next()) {
    Json r;
    r["channel"] = "offline";
    r["currency"] = "BRL";
    // The moment is the invoice's entry date and is part of the distinct, so an item that moved at
    // three different moments gives three records, all with the same stock.
    r["datetime"] = U(DataHoraZ(Data(d, "DTA_ENTRADA_SAIDA")));
    r["division"] = U(kDivisao);
    r["domain"] = U(FDominioDataLake);
    const QString gtin = Campo(d, "COD_EAN_GTIN");
    if (GtinValido(gtin)) r["gtin"] = U(gtin);
    r["price"] = Num(d, "PRECO_PUBLICO_ATUAL");
    r["productCode"] = U(Campo(d, "ITEM_ESTOQUE_PUB"));
    // More reserved than in the books gives a negative number, which is sent as 0: 3 less 5 gives
    // 0. The 0.0 has to stay a double, as std::max needs both arguments of one type.
    r["stock"] = std::max(0.0, Num(d, "QTD_DISPONIVEL"));
    r["storeCnpj"] = U(FCNPJDataLake);
    r["unit"] = U(Campo(d, "UNIDADE_MEDIDA"));
    // The marking that follows runs once per record, so an item with several moments is marked
    // several times with the same values.
    registros.push_back(std::move(r));
    // MarcaItemRevendaEnviadoDataLake: dated with the end of the range.
    udmGeral::Executa(sdsAuxiliar,
                      QStringLiteral("update PEC_ITEM_REVENDA set ENVIADO_DATALAKE = 'S', DTA_ENVIADO_DATALAKE = :D "
                                     "where EMPRESA = :E and REVENDA = :R and ITEM_ESTOQUE = :I"),
                      {UConsultaValor::ParamDataHora("D", pDtaFim), {"E", pEmpresa}, {"R", pRevenda},
                       {"I", d.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger()}});
  }
  // Like the other master records, an empty text when nothing moved in the range.
  pResultado = Junta(registros);
}
