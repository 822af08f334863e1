// Last purchase invoice of a product. The statement is written with literals, as its debug dump
// shows it: numbers as numbers, the product code through the quoting builder, dates through the
// database kind's date builders, so nothing typed changes what the statement does.
#include "modules/tax/UltimaNotaCompra.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <cmath>

#include "common/zynutils/LogArquivo.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/udmConexao.h"
#include "core/configuracao/Instalacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace {

// Bounds the loop in FazRecursividade, not the first search: with the opening one, iPbBuscas can
// reach 51. Two dealerships that keep transferring the same part to each other stop here, and the
// last transfer found is then the answer.
constexpr int kMaximoTransferencias = 50;

double Valor(const data::ClientDataSet &d, const char *Campo) {
  return UConsultaUnidade::NumeroCampo(d.FieldByName(QLatin1String(Campo)));
}

// Exact comparison with no tolerance, so 0.001 and negative amounts count as filled in; the
// retained and ICMS values are tested in pairs through it.
bool NaoZero(double v) { return v != 0.0; }

QString Texto(const data::ClientDataSet &d, const char *Campo) {
  return UConsultaUnidade::TextoCampo(d.FieldByName(QLatin1String(Campo)));
}

// A null date becomes the zero date. It matters for DTA_PROCESSAMENTO_SAIDA, which is null when
// the subselect of MontaSql finds no outgoing invoice at the origin; that zero date is then the
// processing limit of the next step.
TDateTime DataHora(const data::ClientDataSet &d, const char *Campo) {
  const data::Field &f = d.FieldByName(QLatin1String(Campo));
  return f.IsNull() ? TDateTime(0) : f.AsDateTime();
}

// The purchase columns of the product rows, in the answer's order: the answer's name and the
// column of the part's line and of the vehicle's line (a null column reads as 0).
struct TColunaProduto {
  // nome is the alias that both kinds of product share, so later code reads one name whatever
  // table the row came from: BASE_PIS comes from BASE_PIS for a part and from VAL_BASE_PIS for a
  // vehicle. A null column name makes the select give the constant 1.
  const char *nome, *peca, *veiculo;
};
// The inner and the outer select are both built from this table, so a new row appears in both at
// once. RecalculaValores reads and writes several of these names, which must therefore stay as
// they are.
const TColunaProduto kColunasProduto[] = {
    {"BASE_ICMS_ULT_COMPRA", "BASE_ICMS_ULT_COMPRA", "BASE_ICMS_ULT_COMPRA"},
    {"VAL_ICMS_ULT_COMPRA", "VAL_ICMS_ULT_COMPRA", "VAL_ICMS_ULT_COMPRA"},
    {"ALIQ_ICMS_ULT_COMPRA", "ALIQ_ICMS_ULT_COMPRA", "ALIQ_ICMS_ULT_COMPRA"},
    {"BASE_ICMS_RET_ULT_COMPRA", "BASE_ICMS_RET_ULT_COMPRA", "BASE_ICMS_RET_ULT_COMPRA"},
    {"VAL_ICMS_RET_ULT_COMPRA", "VAL_ICMS_RET_ULT_COMPRA", "VAL_ICMS_RET_ULT_COMPRA"},
    {"ALIQ_ICMS_RET_ULT_COMPRA", "ALIQ_ICMS_RET_ULT_COMPRA", "ALIQ_ICMS_RET_ULT_COMPRA"},
    {"BASE_ICMS", "BASE_ICMS", "VAL_BASE_ICMS"},
    {"VALOR_ICMS", "VAL_ICMS", "VAL_ICMS"},
    {"ALIQ_ICMS", "ALIQUOTA_ICMS", "ALIQUOTA_ICMS"},
    {"BASE_ICMS_RETIDO", "VAL_BASE_ICM_RETIDO", "VAL_BASE_ICMS_RETIDO"},
    {"VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO", "VAL_ICMS_RETIDO"},
    {"ALIQ_ICMS_RETIDO", "ALIQ_ICMS_RETIDO", "ALIQ_ICMS_RETIDO"},
    {"BASE_ICMSRET_ARECOLHER", "BASE_ICMSRET_ARECOLHER", "BASE_ICMSRET_ARECOLHER"},
    {"VALOR_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER", "VALOR_ICMSRET_ARECOLHER"},
    {"BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS", "BASE_ICMS_AUX_OUTROS"},
    {"VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS", "VALOR_ICMS_AUX_OUTROS"},
    {"ALIQ_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS", "ALIQ_ICMS_AUX_OUTROS"},
    {"BASE_PIS", "BASE_PIS", "VAL_BASE_PIS"},
    {"VALOR_PIS", "VAL_PIS", "VAL_PIS"},
    {"ALIQ_PIS", "PCT_PIS", "PCT_PIS"},
    {"BASE_COFINS", "BASE_COFINS", "VAL_BASE_COFINS"},
    {"VALOR_COFINS", "VAL_COFINS", "VAL_COFINS"},
    {"ALIQ_COFINS", "PCT_COFINS", "PCT_COFINS"},
    {"QUANTIDADE", "QUANTIDADE", nullptr},  // a vehicle line is one vehicle
};

// The product rows' select list after the key and product: "coalesce(x, 0) NAME, ..." for the
// answer, or "PRD.NAME, ..." for the outer select.
QString ColunasProduto(bool Peca, bool DoProduto) {
  // For QUANTIDADE the inner list gives "coalesce(QUANTIDADE, 0) QUANTIDADE" for a part and "1
  // QUANTIDADE" for a vehicle, and the outer list gives "PRD.QUANTIDADE". With DoProduto set, Peca
  // makes no difference.
  QStringList l;
  for (const TColunaProduto &c : kColunasProduto) {
    const QString nome = QLatin1String(c.nome);
    if (DoProduto)
      l << QStringLiteral("PRD.") + nome;
    else if (const char *coluna = Peca ? c.peca : c.veiculo)
      l << QStringLiteral("coalesce(%1, 0) %2").arg(QLatin1String(coluna), nome);
    else
      l << QStringLiteral("1 ") + nome;
  }
  return l.join(QStringLiteral(", "));
}

}  // namespace

TdmGeralUltimaCompraServer::TdmGeralUltimaCompraServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}
// Defaulted here because the header only forward-declares data::ClientDataSet, and the unique_ptr
// needs the complete type to delete it.
TdmGeralUltimaCompraServer::~TdmGeralUltimaCompraServer() = default;

// Runs the first search at the dealership asked for, goes back along transfers only when the
// newest entry is one without its retained values, and turns the row that remains into unit
// values. The search counter and the debug state start afresh on each call.
std::unique_ptr<data::ClientDataSet> TdmGeralUltimaCompraServer::BuscaUltimaNotaCompra(
    int PEmpresa, int PRevenda, const QString &PCodigoProduto, const QString &PTipoProduto, TDateTime PDataEntSai) {
  const QString pasta = Configuracao::DiretorioExecutavel();
  try {
    bPvDebugando = QFile::exists(QDir(pasta).filePath(QStringLiteral("DEBUGANDO.TXT")));
  } catch (...) {
    // A failed look for the marker file only turns the dump off; the search itself goes on.
    bPvDebugando = false;
  }
  sPvArquivoLog = QDir(pasta).filePath(runtime::FloatToStr(ctx_.Modulo().RetornaIDSessaoUsuario()) +
                                       QStringLiteral("_SQL_Recursividade.txt"));
  // Drops the dump of the session's previous call, so the file holds the statements of this one
  // alone.
  if (bPvDebugando) QFile::remove(sPvArquivoLog);
  iPbBuscas = 0;
  // The working dataset never outlives the call, also when a statement fails.
  const auto libera = qScopeGuard([this] { cdsNotaEntrada.reset(); });

  // The final 0 is not used: MontaSql applies the processing limit only to type "R".
  MontaSql(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto, QStringLiteral("N"), PDataEntSai, 0);
  // Valid only until FazRecursividade, which may replace and destroy this dataset; after that call
  // the code goes through cdsNotaEntrada again.
  data::ClientDataSet &d = *cdsNotaEntrada;
  if (!d.IsEmpty()) {
    d.First();
    // One missing value of the pair is enough to go back: a transfer with a retained base of 500
    // and a retained value of 0 is followed to its origin.
    if (Texto(d, "SUBTIPO_TRANSACAO") == u"T" &&
        (!NaoZero(Valor(d, "BASE_ICMS_RET_ULT_COMPRA")) || !NaoZero(Valor(d, "VAL_ICMS_RET_ULT_COMPRA"))))
      FazRecursividade(d.FieldByName(QStringLiteral("EMPRESA_ORIGINAL_TRANS")).AsInteger(),
                       d.FieldByName(QStringLiteral("REVENDA_ORIGINAL_TRANS")).AsInteger(), PCodigoProduto,
                       PTipoProduto, DataHora(d, "DTA_ENTRADA_SAIDA"), DataHora(d, "DTA_PROCESSAMENTO_SAIDA"));
    RecalculaValores();
  }
  cdsNotaEntrada->First();
  // The result is moved out before the scope guard runs, so the guard then resets a pointer that
  // is already empty.
  return std::move(cdsNotaEntrada);
}

void TdmGeralUltimaCompraServer::MontaSql(int PEmpresa, int PRevenda, const QString &PCodigoProduto,
                                          const QString &PTipoProduto, const QString &PTipoSql, TDateTime PDataEntSai,
                                          TDateTime PDataProcessamento) {
  // The comparison is case-sensitive, so "p" searches the vehicles.
  const bool peca = PTipoProduto == u"P";
  const QString banco = ctx_.Contexto().BancoDados();
  // DTA_PROCESSAMENTO_SAIDA is when the dealership of origin processed its outgoing invoice for
  // this transfer, matched by invoice number and original operation. The next step searches that
  // dealership only before this moment.
  QString sql = QStringLiteral(
      "select FMC.EMPRESA, FMC.REVENDA, FMC.NUMERO_NOTA_FISCAL, FMC.SERIE_NOTA_FISCAL, FMC.TIPO_TRANSACAO, "
      "FMC.CONTADOR, FMC.DTA_ENTRADA_SAIDA, FMC.DTA_PROCESSAMENTO, "
      "(select FMCS.DTA_PROCESSAMENTO from FAT_MOVIMENTO_CAPA FMCS "
      "where FMCS.EMPRESA = FMC.EMPRESA_ORIGINAL_TRANS and FMCS.REVENDA = FMC.REVENDA_ORIGINAL_TRANS "
      "and FMCS.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and FMCS.OPERACAO = FMC.OPERACAO_ORIGINAL_TRANS "
      "and FMCS.STATUS = 'F') DTA_PROCESSAMENTO_SAIDA, "
      "FMC.NFE_CHAVE_ACESSO, ") +
                ColunasProduto(peca, true) +
                QStringLiteral(
                    ", FMC.EMPRESA_ORIGINAL_TRANS, FMC.REVENDA_ORIGINAL_TRANS, FMC.NF_ORIGINAL_TRANS, "
                    "FMC.OPERACAO_ORIGINAL_TRANS, FTT.SUBTIPO_TRANSACAO, ROW_NUMBER() OVER (order by "
                    "FMC.DTA_ENTRADA_SAIDA DESC, PRD.ORDEM_TRANSACAO DESC) AS ORDEM from FAT_MOVIMENTO_CAPA FMC ");
  // The parenthesis opened here is closed after the product condition in either branch below. All
  // six columns are needed, since invoice numbers repeat across dealerships, series and counters.
  const QString chave = QStringLiteral(
      "on (PRD.EMPRESA = FMC.EMPRESA and PRD.REVENDA = FMC.REVENDA and PRD.NUMERO_NOTA_FISCAL = "
      "FMC.NUMERO_NOTA_FISCAL and PRD.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL and PRD.TIPO_TRANSACAO = "
      "FMC.TIPO_TRANSACAO and PRD.CONTADOR = FMC.CONTADOR ");
  const QString codigo = runtime::QuotedStr(PCodigoProduto);
  // Both branches name their line order ORDEM_TRANSACAO (the vehicle table calls it ORDEM), so the
  // sort works for either. DISTINCT merges lines equal in all the selected columns; lines that
  // differ in any of them stay separate rows.
  if (peca)
    sql += QStringLiteral(
               "inner join (select DISTINCT EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE, ORDEM_TRANSACAO, ") +
           ColunasProduto(true, false) + QStringLiteral(" from FAT_MOVIMENTO_ITEM) PRD ") + chave +
           QStringLiteral("and PRD.ITEM_ESTOQUE       = ") + codigo + QStringLiteral(") ");
  else
    sql += QStringLiteral(
               "inner join (select DISTINCT EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
               "TIPO_TRANSACAO, CONTADOR, VEICULO, ORDEM ORDEM_TRANSACAO, ") +
           ColunasProduto(false, false) + QStringLiteral(" from FAT_MOVIMENTO_VEICULO) PRD ") + chave +
           QStringLiteral("and PRD.VEICULO            = ") + codigo + QStringLiteral(") ");
  // DTA_ENTRADA_SAIDA carries the time of day: the date asked for counts whole, so an entry at
  // 14:30 of it (or a purchase at the origin on the day of the transfer) is not left out by a
  // comparison with that day's midnight.
  sql += QStringLiteral(
             "inner join FAT_TIPO_TRANSACAO FTT on (FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FTT.TIPO = 'E' "
             "and (FTT.SUBTIPO_TRANSACAO = 'N' or (FTT.SUBTIPO_TRANSACAO = 'T' and FMC.OPERACAO_ORIGINAL_TRANS "
             "is not null))) where FMC.EMPRESA = %1 and FMC.REVENDA = %2 and FMC.STATUS = 'F' "
             "and FMC.DTA_ENTRADA_SAIDA < ")
             .arg(PEmpresa)
             .arg(PRevenda) +
         ZynUtils::DataPSql(banco, runtime::DateOf(PDataEntSai) + 1);
  // The date limit above admits the whole day, and this one narrows it by time: if the origin
  // processed the transfer at 14:00, a purchase processed there at 09:00 that day counts and one
  // at 15:00 does not.
  if (PTipoSql == u"R")
    sql += QStringLiteral("   and FMC.DTA_PROCESSAMENTO < ") + ZynUtils::DataHoraPSql(banco, PDataProcessamento);
  // Repeats the order of the ROW_NUMBER above, which by itself does not sort the result. Callers
  // take the first row as the newest entry, so the two must change together.
  sql += QStringLiteral(" order by FMC.DTA_ENTRADA_SAIDA DESC, PRD.ORDEM_TRANSACAO DESC");
  if (bPvDebugando)
    ZynUtils::GravaLog(sPvArquivoLog, (PTipoSql == u"N" ? QStringLiteral("01 - ") : QStringLiteral("02 - ")) + sql);

  // Counted before the statement is opened, so a search that fails is included.
  ++iPbBuscas;
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsUltimaNotaCompra"));
  // Closes the query on leaving, after its rows have been copied, and also when the copy fails.
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  data::ClientDataSet &linhas = UConsultaUnidade::Abre(c, sql);
  // There is no dataset yet on the first search, nor in a transfer step, which has moved its own
  // away. One left by an earlier direct call is reused, hence the clearing of its rows and fields
  // before the copy.
  if (!cdsNotaEntrada) cdsNotaEntrada = std::make_unique<data::ClientDataSet>(QStringLiteral("cdsNotaEntrada"));
  cdsNotaEntrada->Close();
  cdsNotaEntrada->ClearFields();
  cdsNotaEntrada->CopyDataFrom(linhas);
  cdsNotaEntrada->First();
}

// A loop despite its name. Each step searches the dealership the last transfer came from, and
// stops at a purchase, at a transfer with both retained values, or when nothing is found. If
// dealership 3 received from 2, and 2 from 1, which bought the part, iPbBuscas ends at 3.
void TdmGeralUltimaCompraServer::FazRecursividade(int PEmpresa, int PRevenda, const QString &PCodigoProduto,
                                                  const QString &PTipoProduto, TDateTime PDataEntSai,
                                                  TDateTime PDataProcessamento) {
  for (int i = 0; i < kMaximoTransferencias; ++i) {
    // The transfer already found is the last entry of the product: when the dealership it came
    // from has nothing earlier, it answers with its own values, not an answer of no entry at all.
    std::unique_ptr<data::ClientDataSet> transferencia = std::move(cdsNotaEntrada);
    MontaSql(PEmpresa, PRevenda, PCodigoProduto, PTipoProduto, QStringLiteral("R"), PDataEntSai,
             PDataProcessamento);
    const data::ClientDataSet &d = *cdsNotaEntrada;
    if (d.IsEmpty()) {
      cdsNotaEntrada = std::move(transferencia);
      return;
    }
    // The join lets through only subtypes "N" and "T", so whatever passes this line is another
    // transfer.
    if (Texto(d, "SUBTIPO_TRANSACAO") == u"N") return;
    // A transfer that carries the purchase's retained values is as good as the purchase.
    if (NaoZero(Valor(d, "BASE_ICMS_RET_ULT_COMPRA")) && NaoZero(Valor(d, "VAL_ICMS_RET_ULT_COMPRA"))) return;
    // The parameters are copies, reused as the starting point of the next step: the origin of this
    // transfer, its entry date and the moment the origin processed it.
    PEmpresa = d.FieldByName(QStringLiteral("EMPRESA_ORIGINAL_TRANS")).AsInteger();
    PRevenda = d.FieldByName(QStringLiteral("REVENDA_ORIGINAL_TRANS")).AsInteger();
    PDataEntSai = DataHora(d, "DTA_ENTRADA_SAIDA");
    PDataProcessamento = DataHora(d, "DTA_PROCESSAMENTO_SAIDA");
  }
}

// Only the ULT_COMPRA columns are rewritten; the other amounts of the row stay as line totals.
// Rates are copied and never divided.
void TdmGeralUltimaCompraServer::RecalculaValores() {
  if (!cdsNotaEntrada || cdsNotaEntrada->IsEmpty()) return;
  data::ClientDataSet &d = *cdsNotaEntrada;
  d.First();
  const double qtd = Valor(d, "QUANTIDADE");
  // Written as a negation so that a NaN quantity also leaves. At 0.001 or less, negatives
  // included, the row keeps its totals undivided and no fallback is applied.
  if (!(qtd > 0.001)) return;
  // A total of 250.00 over 3 units gives 83.33.
  const auto unitario = [qtd](double v) { return ZynUtils::Arredonda(-2, v / qtd); };
  const auto campo = [&d](const char *n) -> data::Field & { return d.FieldByName(QLatin1String(n)); };
  d.Edit();
  const double baseRet = Valor(d, "BASE_ICMS_RET_ULT_COMPRA"), valRet = Valor(d, "VAL_ICMS_RET_ULT_COMPRA");
  // The purchase pair is used only when both halves are present: 1200 and 216 over 10 units become
  // 120.00 and 21.60, and the rate already there stays. Otherwise base, value and rate all come
  // from the line's own retained ICMS, so they are never mixed.
  if (NaoZero(baseRet) && NaoZero(valRet)) {
    campo("BASE_ICMS_RET_ULT_COMPRA").SetAsFloat(unitario(baseRet));
    campo("VAL_ICMS_RET_ULT_COMPRA").SetAsFloat(unitario(valRet));
  } else {
    campo("BASE_ICMS_RET_ULT_COMPRA").SetAsFloat(unitario(Valor(d, "BASE_ICMS_RETIDO")));
    campo("VAL_ICMS_RET_ULT_COMPRA").SetAsFloat(unitario(Valor(d, "VAL_ICMS_RETIDO")));
    campo("ALIQ_ICMS_RET_ULT_COMPRA").SetAsFloat(Valor(d, "ALIQ_ICMS_RETIDO"));
  }
  const double base = Valor(d, "BASE_ICMS_ULT_COMPRA"), val = Valor(d, "VAL_ICMS_ULT_COMPRA");
  if (NaoZero(base) && NaoZero(val)) {
    campo("BASE_ICMS_ULT_COMPRA").SetAsFloat(unitario(base));
    campo("VAL_ICMS_ULT_COMPRA").SetAsFloat(unitario(val));
  } else if (Valor(d, "BASE_ICMS") <= 0 || Valor(d, "VALOR_ICMS") <= 0) {
    // Reached when the purchase pair is incomplete and the line's own ICMS has a base or value of
    // zero or less; unlike the test above, a negative amount here counts as missing.
    campo("BASE_ICMS_ULT_COMPRA").SetAsFloat(unitario(Valor(d, "BASE_ICMS_AUX_OUTROS")));
    campo("VAL_ICMS_ULT_COMPRA").SetAsFloat(unitario(Valor(d, "VALOR_ICMS_AUX_OUTROS")));
    campo("ALIQ_ICMS_ULT_COMPRA").SetAsFloat(Valor(d, "ALIQ_ICMS_AUX_OUTROS"));
  } else {
    campo("BASE_ICMS_ULT_COMPRA").SetAsFloat(unitario(Valor(d, "BASE_ICMS")));
    campo("VAL_ICMS_ULT_COMPRA").SetAsFloat(unitario(Valor(d, "VALOR_ICMS")));
    campo("ALIQ_ICMS_ULT_COMPRA").SetAsFloat(Valor(d, "ALIQ_ICMS"));
  }
  d.Post();
}
