// Bindings of the uses of two-taxation parts to their entry batches, oldest batch first: the
// batches of an issued invoice (through the web API), workshop-order and budget lines, and invoice
// lines. Statements are written out because the process log keeps them as run: keys are whole
// numbers and texts go through the literal quoting.

#include "modules/tax/twotax/PostagensDuasTributacoes.h"

#include <QLocale>
#include <QScopeGuard>
#include <algorithm>
#include <vector>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "modules/tax/twotax/Bitributacao.h"
#include "modules/tax/twotax/LogBitributacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;

namespace {

// Used for the numeric keys, which go into the statements without quotes.
QString N(int v) { return QString::number(v); }
QString Q(const QString &v) { return runtime::QuotedStr(v); }
const QString kSep = QStringLiteral(", ");
// Plain decimals, never the exponent form ('g' writes 1000000 as 1e+06).
QString Curto(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }
void Log(const QString &Rotulo, const QString &Texto) { Bitributacao::GravaLog(Rotulo, Texto); }

// Runs a statement in the caller's transaction; a refusal raises with the database's reason.
void Executa(const TContextoUnidade &Ctx, const QString &Sql) {
  // ExecutaDML reports a refusal by answering false. Raising here stops the steps that follow,
  // such as lowering a balance for a binding that was not written.
  auto &conexao = Ctx.Modulo();
  if (!conexao.ExecutaDML(Sql)) throw runtime::Exception(conexao.GetMensagemErro());
}

// A null column reads as an empty text, so callers can trim, compare or quote it without testing
// for null.
QString Campo(const data::ClientDataSet &c, const char *Nome) {
  const QVariant v = c.FieldByName(QLatin1String(Nome)).Value();
  return v.isNull() ? QString() : v.toString();
}
// QVariant::toInt answers 0 for a null or a non-numeric value, so an empty key column enters the
// statements as 0.
int Inteiro(const data::ClientDataSet &c, const char *Nome) {
  return c.FieldByName(QLatin1String(Nome)).Value().toInt();
}

// The batch part of the binding inserts: company, dealership, invoice, quoted series and type,
// counter, order, quoted access key, tax code and CFOP of the current batch row.
QString ValoresDoLote(const data::ClientDataSet &b) {
  // These ten values follow the order of the columns EMPRESA_NOTA_FISCAL_E to CODFISCAL_OPERACAO_E
  // in InsertMaisTrib. SQL pairs them by position alone, so both lists have to change together.
  return N(Inteiro(b, "EMPRESA")) + kSep + N(Inteiro(b, "REVENDA")) + kSep + N(Inteiro(b, "NUMERO_NOTA_FISCAL")) +
         kSep + Q(Campo(b, "SERIE_NOTA_FISCAL")) + kSep + Q(Campo(b, "TIPO_TRANSACAO")) + kSep +
         N(Inteiro(b, "CONTADOR")) + kSep + N(Inteiro(b, "ORDEM_ITEM_NF")) + kSep + Q(Campo(b, "NFE_CHAVE_ACESSO")) +
         kSep + N(Inteiro(b, "CODTRIBUTACAO_ITEM")) + kSep + N(Inteiro(b, "CODFISCAL_OPERACAO"));
}

// Serves both binding tables, whose inserts differ only in the table and in the document column,
// NRO_OS or NRO_ORCAMENTO. Six values come from the request and ten from the batch row on which
// Lote stands. QTDE_UTILIZADA is not among them: the workshop-order branch sets it with an update
// afterwards.
QString InsertMaisTrib(const char *Tabela, const char *Documento, const TNFRequest_Bitrib_Oficina &R, int Lancamento,
                       const data::ClientDataSet &Lote) {
  // The arg call covers the first literal only and the values are concatenated after it, so a "%1"
  // inside a series or an access key is not taken for a placeholder.
  return QStringLiteral("INSERT INTO %1(  EMPRESA, REVENDA,  %2, NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO, "
                        "EMPRESA_NOTA_FISCAL_E, REVENDA_NOTA_FISCAL_E, NUMERO_NOTA_FISCAL_E, SERIE_NOTA_FISCAL_E, "
                        "TIPO_TRANSACAO_E, CONTADOR_E, ORDEM_ITEM_NF_E, NFE_CHAVE_ACESSO_E, CODTRIBUTACAO_ITEM_E, "
                        "CODFISCAL_OPERACAO_E) VALUES (")
             .arg(QLatin1String(Tabela), QLatin1String(Documento)) +
         N(R.Empresa) + kSep + N(R.Revenda) + kSep + N(R.NroDocumento) + kSep + N(Lancamento) + kSep +
         N(R.Contato) + kSep + N(R.NroSolicitacao) + kSep + ValoresDoLote(Lote) + u')';
}

// ComLancamento is false when a whole request starts, where no line has been chosen yet, and true
// for each line. The "NroOS" label shows NroDocumento, which is the budget number when the
// attendance is not "O".
void LogInicioOficina(const TNFRequest_Bitrib_Oficina &R, bool ComLancamento) {
  QString detalhe = QStringLiteral(" Nro. Solicitacao : ") + N(R.NroSolicitacao);
  if (ComLancamento) detalhe += QStringLiteral(" Nro. Lançamento : ") + N(R.NroLancamento);
  Log(QStringLiteral("Oficina - Inicio Inserção BiTributação - Nro.Contato : ") + N(R.Contato) +
          QStringLiteral(" NroOS: ") + N(R.NroDocumento),
      detalhe + QStringLiteral(" Tipo Atendimento: ") + R.TipoAtendimento);
}

// The part's batches with a balance, oldest first.
QString SqlLotesDisponiveis(int Empresa, int Revenda, int pItemEstoque) {
  // BuscaQtdDisponivel_PecPecaDuasTributacoes runs this text and GravaOficinaMaisTrib logs it, so
  // both see the same statement. Only entries ('E') with status 'F' and a balance above zero
  // qualify. ORDEM_ITEM_NF settles ties: of two lines entered at the same moment, order 1 is used
  // before order 2.
  return QStringLiteral(" SELECT PDT.EMPRESA, PDT.REVENDA, PDT.ITEM_ESTOQUE, PDT.DATA_HORA_ENTRADA_SAIDA, "
                     "PDT.OPERACAO_ENTRADA_SAIDA, PDT.TIPO_OPERACAO, PDT.DATA_HORA_DOCUMENTO, PDT.NUMERO_NOTA_FISCAL, "
                     "PDT.SERIE_NOTA_FISCAL, PDT.TIPO_TRANSACAO, PDT.CONTADOR, PDT.ORDEM_ITEM_NF, PDT.CODIGO_FCI, "
                     "PDT.NFE_CHAVE_ACESSO, PDT.ALIQUOTA_ICMS, PDT.ALIQUOTA_ICMS_RET, PDT.CODTRIBUTACAO_ITEM, "
                     "PDT.CODFISCAL_OPERACAO, PDT.QTDE_NOTA, PDT.QTDE_SALDO, PDT.STATUS, PIE.ITEM_ESTOQUE_PUB, "
                     "0 QuantidadeUtilizada  FROM PEC_PECA_DUAS_TRIBUTACOES PDT  INNER JOIN PEC_ITEM_ESTOQUE PIE ON "
                     "(PIE.EMPRESA = PDT.EMPRESA AND PIE.ITEM_ESTOQUE = PDT.ITEM_ESTOQUE)  WHERE PDT.EMPRESA = ") +
      N(Empresa) + QStringLiteral("   and PDT.REVENDA = ") + N(Revenda) + QStringLiteral("   and PDT.ITEM_ESTOQUE = ") +
      N(pItemEstoque) +
      QStringLiteral("   and PDT.OPERACAO_ENTRADA_SAIDA = 'E'    and PDT.QTDE_SALDO > 0    and PDT.STATUS = 'F'  "
                     " order by PDT.DATA_HORA_ENTRADA_SAIDA, PDT.ORDEM_ITEM_NF ");
}

}  // namespace

namespace PostagensDuasTributacoes {

// Sends the key of an issued invoice with its kind of attendance and leaves the binding to the web
// API. The caller gets no result: a failure ends in the log and, when it has a message, in a
// warning to the user.
void ChamaGravaNotaPecPecaDuasTributacoes(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda,
                                          double pNumeroNotaFiscal, const QString &pSerieNotaFiscal,
                                          const QString &pTipoTransacao, int pContador) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  TNFRequest_bitributacao pedido;
  pedido.Empresa = pEmpresa;
  pedido.Revenda = pRevenda;
  pedido.NumeroNotaFiscal = pNumeroNotaFiscal;
  pedido.SerieNotaFiscal = pSerieNotaFiscal;
  pedido.TipoTransacao = pTipoTransacao;
  pedido.Contador = pContador;
  {
    TSQLDataSet &ds = sdsAux;
    // Closes the query on each way out of this block, an exception included, so it is not left
    // open during the web request below.
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &c =
        Abre(ds, QStringLiteral("SELECT SUBTIPO_TRANSACAO, UTILIZA_OFICINA   FROM FAT_TIPO_TRANSACAO WHERE "
                                "TIPO_TRANSACAO = :T"),
             {{"T", pTipoTransacao}});
    // The order of the tests matters: subtype "A" wins even when UTILIZA_OFICINA is "S", "S" alone
    // gives "O", and an unknown transaction type falls to "P" like the rest. Trimming lets a value
    // padded with blanks match.
    if (c.IsEmpty()) pedido.TipoAtendimento = QStringLiteral("P");
    else if (Campo(c, "SUBTIPO_TRANSACAO").trimmed() == u"A") pedido.TipoAtendimento = QStringLiteral("A");
    else if (Campo(c, "UTILIZA_OFICINA").trimmed() == u"S") pedido.TipoAtendimento = QStringLiteral("O");
    else pedido.TipoAtendimento = QStringLiteral("P");
  }
  Log(QStringLiteral("Inicio Inserção BiTributação - Nota : ") + Curto(pNumeroNotaFiscal) + QStringLiteral(" Série: ") +
          pSerieNotaFiscal,
      QStringLiteral(" Tipo Transação : ") + pTipoTransacao + QStringLiteral(" Contador: ") + N(pContador));
  const QString json = pedido.ToJsonTexto();
  // Logged before the call, so the request is on record even when no answer comes.
  Log(QStringLiteral("JSON Envio:"), json);

  // The client object lasts for this statement only, and its Error and FResponse go with it; the
  // returned text is all that is left to judge the request by.
  const QString resposta = TBitributacaoMetodos(Ctx).GravaNotaPecPecaDuasTributacoes(json);
  // Codigo starts at 1, so an answer that never mentions it counts as an error below.
  TRetornoBitributacao retorno;
  // A failed request answers a text, not a record: it is an error carrying that text.
  if (resposta.startsWith(QStringLiteral("Código Erro:")) || !retorno.FromJson(resposta)) {
    retorno.Codigo = 1;
    retorno.Mensagem = resposta;
  }
  // An error without a message shows no dialog here. After a request that got no answer the user
  // has already seen the warning of FalhaSemResposta, and this one adds the text and the place of
  // the log.
  if (retorno.Codigo != 0 && !retorno.Mensagem.isEmpty())
    dialogs::Current().Warning(QStringLiteral("Ocorreu algum erro na inclusão da tabela da BiTributação!\r\n"
                                              "Veja detalhes no arquivo de log: ") +
                               Bitributacao::ArquivoLogProcesso() + QStringLiteral(" - \r\n") + retorno.Mensagem);
}

// Reads the request's part lines and hands them one by one to GravaOficinaMaisTrib. R is changed
// on the way: NroLancamento ends with the launch of the last line, or stays as it came when there
// are no lines. An exception stops the loop, and what was already bound remains in the caller's
// transaction.
void ChamaGravaOSPecPecaDuasTributacoes(const TContextoUnidade &Ctx, const TNumerador &Numera,
                                        TNFRequest_Bitrib_Oficina &R) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  LogInicioOficina(R, false);
  // Every part line of the request is bound, each under its own launch: a request of two parts
  // left the second unbound and its units on the batch's balance, to be spent again by the next
  // use. A line bound already takes nothing again.
  struct Linha {
    int lancamento, item;
    double quantidade;
  };
  // The lines are copied out and the query closed before the first binding, so this cursor is not
  // open while GravaOficinaMaisTrib reads and writes.
  std::vector<Linha> linhas;
  {
    TSQLDataSet &ds = sdsAux;
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    // Attendance "O" reads the order's own lines by NRO_OS. Other attendances read the requested
    // parts, which are found by contact and request, without the budget number.
    const QString sql =
        R.TipoAtendimento == u"O"
            ? QStringLiteral(" SELECT * FROM OFI_PECA_OS  WHERE EMPRESA = ") + N(R.Empresa) +
                  QStringLiteral(" AND REVENDA = ") + N(R.Revenda) + QStringLiteral(" AND CONTATO = ") +
                  N(R.Contato) + QStringLiteral(" AND NRO_OS = ") + N(R.NroDocumento) +
                  QStringLiteral(" AND NRO_SOLICITACAO = ") + N(R.NroSolicitacao)
            : QStringLiteral(" SELECT ITEM_ESTOQUE,QUANTIDADE, NRO_LANCAMENTO FROM OFI_PECA_SOLICITADA  WHERE "
                             "EMPRESA = ") +
                  N(R.Empresa) + QStringLiteral(" AND REVENDA = ") + N(R.Revenda) +
                  QStringLiteral(" AND CONTATO = ") + N(R.Contato) + QStringLiteral(" AND NRO_SOLICITACAO = ") +
                  N(R.NroSolicitacao);
    // The launch order decides who draws first from a shared batch. With a balance of 5 and two
    // order lines of 3 of the same part, the lower launch takes 3 and the next one the remaining
    // 2.
    data::ClientDataSet &c = Abre(ds, sql + QStringLiteral(" ORDER BY NRO_LANCAMENTO"));
    for (c.First(); !c.Eof(); c.Next())
      linhas.push_back({Inteiro(c, "NRO_LANCAMENTO"), Inteiro(c, "ITEM_ESTOQUE"),
                        c.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat()});
  }
  for (const Linha &l : linhas) {
    // A launch of 1 or more makes GravaOficinaMaisTrib use the line's own number instead of
    // drawing a new one from Numera.
    R.NroLancamento = l.lancamento;
    GravaOficinaMaisTrib(Ctx, Numera, R, l.item, l.quantidade);
  }
}

// The caller owns the returned dataset, which stands on the oldest batch. A part without batches
// gives an empty dataset and no exception; only a failed query raises.
std::unique_ptr<data::ClientDataSet> BuscaQtdDisponivel_PecPecaDuasTributacoes(const TContextoUnidade &Ctx, int Empresa,
                                                                               int Revenda, int pItemEstoque) {
  std::unique_ptr<data::ClientDataSet> lotes;
  const QString sql = SqlLotesDisponiveis(Empresa, Revenda, pItemEstoque);
  // A missing dataset counts as a failure too, so callers can use the pointer without testing it.
  if (!Ctx.Modulo().RetornaDataset(lotes, sql) || !lotes) throw runtime::Exception(Ctx.Modulo().GetMensagemErro());
  lotes->First();
  return lotes;
}

// Tells whether a budget line is already bound. The budget and the launch come from the arguments,
// not from R, because the launch may have just been numbered. pItemEstoque appears only in the
// log: a binding is found by its line, whatever the part.
bool VerificaSeJaTemLancamentoNoOrcamento(const TContextoUnidade &Ctx, int pOrcamento, int pNroLancamento,
                                          int pItemEstoque, const TNFRequest_Bitrib_Oficina &R) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  const QString sql = QStringLiteral("Select EMPRESA, REVENDA,  NRO_ORCAMENTO, NRO_LANCAMENTO, CONTATO, "
                                     "NRO_SOLICITACAO from OFI_ORCAMENTO_MAISTRIB  where EMPRESA = ") +
                      N(R.Empresa) + QStringLiteral(" and REVENDA = ") + N(R.Revenda) +
                      QStringLiteral(" and NRO_ORCAMENTO = ") + N(pOrcamento) + QStringLiteral(" and CONTATO = ") +
                      N(R.Contato) + QStringLiteral(" and NRO_SOLICITACAO = ") + N(R.NroSolicitacao) +
                      QStringLiteral(" and NRO_LANCAMENTO = ") + N(pNroLancamento);
  Log(QStringLiteral("SELECT  OFI_ORCAMENTO_MAISTRIB "),
      QStringLiteral(" ITEM:") + N(pItemEstoque) + QStringLiteral(" Comando = ") + sql);
  // An invalid value means that no row was found.
  return PrimeiroValor(sdsAux, sql).isValid();
}

// Binds one part line to a single batch and answers the quantity: 0 when no batch has a balance or
// the budget already uses them all, pQuantidade for a line found bound, otherwise the smaller of
// balance and request. A line of 10 against a batch of 4 answers 4, and the other 6 are not sought
// in another batch. Only a workshop order lowers the balance; a budget just records the binding. A
// refused statement raises.
double GravaOficinaMaisTrib(const TContextoUnidade &Ctx, const TNumerador &Numera, TNFRequest_Bitrib_Oficina &R,
                            int pItemEstoque, double pQuantidade) {
  TConsultaUnidade sdsAux(Ctx, QStringLiteral("sdsAux"));
  LogInicioOficina(R, true);
  std::unique_ptr<data::ClientDataSet> lotes =
      BuscaQtdDisponivel_PecPecaDuasTributacoes(Ctx, R.Empresa, R.Revenda, pItemEstoque);
  Log(QStringLiteral("SQL Da procedure TdmFuncoesGerais.GravaOficinaMaisTrib = "),
      SqlLotesDisponiveis(R.Empresa, R.Revenda, pItemEstoque));
  // Tested before the launch is settled, so no number is drawn from Numera for a part that has no
  // batch.
  if (lotes->IsEmpty()) return 0;

  TAplicacao &apl = Ctx.Contexto();
  // Keeps the request's launch when it is 1 or more, else draws one from Numera under the
  // application context's company and dealership. R does not receive the drawn number, so the
  // branches below keep it in nroLancamento and use that in their statements.
  const auto lancamento = [&](const char *Tabela) {
    if (R.NroLancamento >= 1) return R.NroLancamento;
    return int(Numera(apl.Empresa(), apl.Revenda(), QLatin1String(Tabela), N(R.NroDocumento), 1));
  };
  // The batch's share of the line: balance 4 and request 10 give 4, balance 10 and request 4 give
  // 4 as well.
  const auto saldo = [&](const data::ClientDataSet &l) {
    return std::min(l.FieldByName(QStringLiteral("QTDE_SALDO")).AsFloat(), pQuantidade);
  };

  // Stays 0 unless a branch below binds the line or finds it bound.
  double tomado = 0;
  if (R.TipoAtendimento == u"O") {
    const int nroLancamento = lancamento("OFI_PECA_OS");
    // Looks for the line by its full key, launch included, so a second line of the same order is
    // not mistaken for one already bound.
    const QString existe = QStringLiteral("Select EMPRESA, REVENDA,  NRO_OS,  NRO_LANCAMENTO, CONTATO, NRO_SOLICITACAO "
                                          "from OFI_PECA_OS_MAISTRIB  where EMPRESA = ") +
                           N(R.Empresa) + QStringLiteral(" and REVENDA = ") + N(R.Revenda) +
                           QStringLiteral(" and NRO_OS = ") + N(R.NroDocumento) + QStringLiteral(" and CONTATO = ") +
                           N(R.Contato) + QStringLiteral(" and NRO_SOLICITACAO = ") + N(R.NroSolicitacao) +
                           QStringLiteral(" and NRO_LANCAMENTO = ") + N(nroLancamento);
    Log(QStringLiteral("SELECT  OFI_PECA_OS_MAISTRIB "),
        QStringLiteral(" ITEM:") + N(pItemEstoque) + QStringLiteral(" Comando = ") + existe);
    if (PrimeiroValor(sdsAux, existe).isValid()) {
      // The line took its units when it was bound, and its removal gives back only those: lowering
      // again (from whichever batch is now the oldest) would spend the same units twice, never to
      // come back. Like a bound budget line, it answers the quantity asked for.
      tomado = pQuantidade;
    } else {
      // lotes still stands on its first row, so an order line goes to the oldest batch and this
      // branch does not move on to the next.
      const QString insere = InsertMaisTrib("OFI_PECA_OS_MAISTRIB", "NRO_OS", R, nroLancamento, *lotes);
      Log(QStringLiteral("INSERT OFI_PECA_OS_MAISTRIB"),
          QStringLiteral(" ITEM:") + N(pItemEstoque) + QStringLiteral(" comando = ") + insere);
      // The insert comes first: if the database refuses it, the exception leaves the batch's
      // balance untouched.
      Executa(Ctx, insere);
      tomado = saldo(*lotes);
      // The binding keeps what the line took: a line larger than the batch's balance takes only
      // that balance, and a return or removal gives the batch back no more than it.
      Executa(Ctx, QStringLiteral("update OFI_PECA_OS_MAISTRIB set QTDE_UTILIZADA = ") + Curto(tomado) +
                       QStringLiteral(" where EMPRESA = ") + N(R.Empresa) + QStringLiteral(" and REVENDA = ") +
                       N(R.Revenda) + QStringLiteral(" and NRO_OS = ") + N(R.NroDocumento) +
                       QStringLiteral(" and NRO_LANCAMENTO = ") + N(nroLancamento) +
                       QStringLiteral(" and CONTATO = ") + N(R.Contato) + QStringLiteral(" and NRO_SOLICITACAO = ") +
                       N(R.NroSolicitacao));
      // The amount is the one just stored in QTDE_UTILIZADA, so the binding and the batch tell the
      // same story. The key is the batch's own, which can differ from the document's.
      TBitributacaoMetodos(Ctx).SubtraiQuantidadePecPecaDuasTributacoes(
          Inteiro(*lotes, "EMPRESA"), Inteiro(*lotes, "REVENDA"), Inteiro(*lotes, "NUMERO_NOTA_FISCAL"),
          Campo(*lotes, "SERIE_NOTA_FISCAL"), Campo(*lotes, "TIPO_TRANSACAO"), Inteiro(*lotes, "CONTADOR"),
          pItemEstoque, Inteiro(*lotes, "ORDEM_ITEM_NF"), tomado);
    }
  } else {
    // A new budget launch is numbered under the binding table, while an order's is numbered under
    // OFI_PECA_OS, the table of its part lines.
    const int nroLancamento = lancamento("OFI_ORCAMENTO_MAISTRIB");
    // A budget line bound before answers the full quantity and gets no second binding.
    if (VerificaSeJaTemLancamentoNoOrcamento(Ctx, R.NroDocumento, nroLancamento, pItemEstoque, R)) return pQuantidade;
    // Takes the oldest batch this budget does not use yet for the part. Budgets leave the balance
    // alone, so a used batch is still listed: with batch 1 used and batch 2 free, the line goes to
    // batch 2. If each one is used, the loop ends with nothing inserted and tomado at 0.
    for (lotes->First(); !lotes->Eof(); lotes->Next()) {
      // An active requested part of this budget already uses the batch.
      const QString usado =
          QStringLiteral(" select OPS.ITEM_ESTOQUE  from OFI_PECA_SOLICITADA OPS ,     OFI_ORCAMENTO_MAISTRIB OOM       "
                         "where OPS.EMPRESA = ") +
          N(R.Empresa) + QStringLiteral("  AND OPS.REVENDA = ") + N(R.Revenda) + QStringLiteral("  AND OPS.CONTATO = ") +
          N(R.Contato) + QStringLiteral("  AND OOM.NRO_ORCAMENTO = ") + N(R.NroDocumento) +
          QStringLiteral("  AND OPS.ITEM_ESTOQUE = ") + N(Inteiro(*lotes, "ITEM_ESTOQUE")) +
          QStringLiteral("  AND OPS.SITUACAO = 1    AND OOM.EMPRESA = OPS.EMPRESA  AND OOM.REVENDA = OPS.REVENDA  AND "
                         "OOM.CONTATO = OPS.CONTATO  AND OOM.NRO_SOLICITACAO = OPS.NRO_SOLICITACAO  AND "
                         "OOM.NRO_LANCAMENTO = OPS.NRO_LANCAMENTO  AND OOM.NUMERO_NOTA_FISCAL_E = ") +
          N(Inteiro(*lotes, "NUMERO_NOTA_FISCAL")) + QStringLiteral("  AND OOM.SERIE_NOTA_FISCAL_E = ") +
          Q(Campo(*lotes, "SERIE_NOTA_FISCAL")) + QStringLiteral("  AND OOM.TIPO_TRANSACAO_E = ") +
          Q(Campo(*lotes, "TIPO_TRANSACAO")) + QStringLiteral("  AND OOM.CONTADOR_E = ") +
          N(Inteiro(*lotes, "CONTADOR"));
      // A batch in use is passed over and the next oldest one is tried.
      if (PrimeiroValor(sdsAux, usado).isValid()) continue;
      const QString insere = InsertMaisTrib("OFI_ORCAMENTO_MAISTRIB", "NRO_ORCAMENTO", R, nroLancamento, *lotes);
      Log(QStringLiteral("INSERT OFI_ORCAMENTO_MAISTRIB "),
          QStringLiteral(" ITEM:") + N(pItemEstoque) + QStringLiteral(" comando = ") + insere);
      Executa(Ctx, insere);
      // Only tells the caller how much this batch could supply: neither QTDE_SALDO nor
      // QTDE_UTILIZADA is written for a budget.
      tomado = saldo(*lotes);
      // One batch per line, even when its balance is smaller than the quantity.
      break;
    }
  }
  Log(QStringLiteral("QUANTIDADE POR NF ENTRADA "), Curto(tomado));
  return tomado;
}

// Binds an invoice line to its entry batch, chosen in one of two ways: by the caller's statement
// in pComandText, or as the oldest batch with a balance. A caller's statement has to return the
// batch's company, dealership, invoice number, series, type, counter and ORDEM_ITEM_NF, since the
// insert and the balance change read them from its first row.
double GravaFatMovimentoItemReferencia(const TContextoUnidade &Ctx, const TNFRequest_bitributacao &R, int pItemEstoque,
                                       int pOrdem, double pQuantidade, data::ClientDataSet * /*cdsConsultaInvent*/,
                                       const QString &pComandText, const QString &pOpcao) {
  std::unique_ptr<data::ClientDataSet> lotes;
  // With a caller's statement this full quantity stands, because QTDE_SALDO is read only in the
  // other branch.
  double tomado = pQuantidade;
  if (!pComandText.isEmpty()) {
    if (!Ctx.Modulo().RetornaDataset(lotes, pComandText) || !lotes)
      throw runtime::Exception(Ctx.Modulo().GetMensagemErro());
    lotes->First();
  } else {
    lotes = BuscaQtdDisponivel_PecPecaDuasTributacoes(Ctx, R.Empresa, R.Revenda, pItemEstoque);
    // Limits the line to the batch: a balance of 3 for a quantity of 5 gives 3, which is both the
    // amount lowered and the answer.
    if (!lotes->IsEmpty())
      tomado = std::min(lotes->FieldByName(QStringLiteral("QTDE_SALDO")).AsFloat(), pQuantidade);
  }
  // Both ways of choosing meet here. Without a batch nothing is inserted or lowered, and the
  // caller has to test for the marker before using the answer in a sum.
  if (lotes->IsEmpty()) {
    Log(QStringLiteral("Nao localizamos nota de entrada do item : "), N(pItemEstoque));
    return 100000;  // a marker for the caller, not a quantity
  }
  // Fifteen columns paired by position: seven for the invoice line, the same seven for the batch
  // under REF_, then the part. The invoice number is a double in the request, so Curto writes it
  // in plain digits, 1234567 and not 1.23457e+06.
  const QString insere =
      QStringLiteral("INSERT INTO FAT_MOVIMENTO_ITEM_REFERENCIA(  EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                     "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, REF_EMPRESA, REF_REVENDA, "
                     "REF_NUMERO_NOTA_FISCAL, REF_SERIE_NOTA_FISCAL, REF_TIPO_TRANSACAO, REF_CONTADOR, REF_ORDEM, "
                     "REF_ITEM_NF) VALUES (") +
      N(R.Empresa) + kSep + N(R.Revenda) + kSep + Curto(R.NumeroNotaFiscal) + kSep + Q(R.SerieNotaFiscal) + kSep +
      Q(R.TipoTransacao) + kSep + N(R.Contador) + kSep + N(pOrdem) + kSep + N(Inteiro(*lotes, "EMPRESA")) + kSep +
      N(Inteiro(*lotes, "REVENDA")) + kSep + N(Inteiro(*lotes, "NUMERO_NOTA_FISCAL")) + kSep +
      Q(Campo(*lotes, "SERIE_NOTA_FISCAL")) + kSep + Q(Campo(*lotes, "TIPO_TRANSACAO")) + kSep +
      N(Inteiro(*lotes, "CONTADOR")) + kSep + N(Inteiro(*lotes, "ORDEM_ITEM_NF")) + kSep + N(pItemEstoque) + u')';
  Log(QStringLiteral("SQL inclusão na FAT_MOVIMENTO_ITEM_REFERENCIA : "), insere);
  // The balance moves only for a binding that was written.
  Executa(Ctx, insere);
  // With pOpcao "E" the binding is written and the balance stays as it was; any other value, an
  // empty one included, lowers the batch by tomado.
  if (pOpcao != u"E")
    TBitributacaoMetodos(Ctx).SubtraiQuantidadePecPecaDuasTributacoes(
        Inteiro(*lotes, "EMPRESA"), Inteiro(*lotes, "REVENDA"), Inteiro(*lotes, "NUMERO_NOTA_FISCAL"),
        Campo(*lotes, "SERIE_NOTA_FISCAL"), Campo(*lotes, "TIPO_TRANSACAO"), Inteiro(*lotes, "CONTADOR"), pItemEstoque,
        Inteiro(*lotes, "ORDEM_ITEM_NF"), tomado);
  return tomado;
}

}  // namespace PostagensDuasTributacoes
