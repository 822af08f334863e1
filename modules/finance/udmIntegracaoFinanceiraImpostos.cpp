// Tax payables of an issued invoice: ICMS ST by GNRE, DIFAL, FCP, ICMS paid in advance, retained
// ICMS to collect and FUNRURAL, each owed to the tax-billing supplier the state register names for
// the dealership's state or for the other party's, cross-referenced and posted.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/callback/EnviaCallback.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/runtime/DateFormat.h"

using namespace UIntegracaoFinanceira::Consultas;
using UIntegracaoFinanceira::TLancamentoContabil;
using UIntegracaoFinanceira::TPedidoRefCruzada;

namespace {

using Modulo = TdmIntegracaoFinanceiraServer;

// ContinuaSemFornecedor appends this to the kPergunta texts, so those end with the statement of
// what is missing and leave the question itself out.
const QString kContinuar = QStringLiteral("\r\n\r\nDeseja continuar?");
// The "%s" is a plain marker that ContinuaSemFornecedor replaces with the state. QString::arg
// would not fill it, so keep it exactly as "%s". DIFAL and the anticipation ask with this same
// text.
const QString kPerguntaICMSST = QStringLiteral(
    "O Fornecedor para Faturamento de ICMS ST (campo \"Fornecedor Faturamento ICMS ST\") não está definido no "
    "Cadastro de Estados para a UF \"%s\" e não será possível gerar o título a pagar.");
const QString kPerguntaFCP = QStringLiteral(
    "O Fornecedor para Faturamento de FCP (campo \"Fornecedor Faturamento FCP\") não está definido no Cadastro de "
    "Estados para a UF \"%s\" e não será possível gerar o título a pagar.");
const QString kPerguntaRetido = QStringLiteral(
    "O Fornecedor para Faturamento de ICMS Retido a Recolher não está definido no Cadastro de Estados para a UF "
    "\"%s\" e não será possível gerar o título a pagar.");
// It names the ICMS ST field because AbreSelecao reads the supplier of its members, FUNRURAL among
// them, from that one column of the state register.
const QString kPerguntaFunrural = QStringLiteral(
    "O Fornecedor para Faturamento de FUNRURAL (campo \"Fornecedor Faturamento ICMS ST\") não está definido no "
    "Cadastro de Estados para a UF \"%s\" e não será possível gerar o título a pagar.");

// Sent from step 5 of GravaTituloImposto when a title has to be a forecast but the invoice carries
// no PREVISAO. Four of the writers share it: ICMS ST, DIFAL, FCP and FUNRURAL.
const QString kErroOrigemST = QStringLiteral(
    "É necessário informar uma origem no campo [Origem ICMS ST / NF Saída], da aba [Geração de Títulos de "
    "ICMS ST] nos parâmetros do Financeiro");
const QString kErroOrigemAntecipado = QStringLiteral(
    "É necessário informar uma origem no campo [Origem  / NF Entrada], da aba [Geração de Títulos "
    "ANTECIPAÇÃO] nos parâmetros do Financeiro");
const QString kErroOrigemRetido = QStringLiteral(
    "É necessário informar uma origem no campo [Origem / NF Entrada], da aba [Geração de Títulos Retido a "
    "Recolher] nos parâmetros do Financeiro");
const QString kAvisoBancoRetido = QStringLiteral(
    "Não foi encontrado o banco para realizar o lançamento do ICMS Retido a Recolher. \r\n\r\nInforme um "
    "banco para a condição de pagamento em [Faturamento - Cadastros - Condições Pagamento] \r\n\r\nÉ possível consultar a "
    "condição de pagamento selecionada para geração do ICMS Retido a Recolher em: [Financeiro - Parâmetros - Aba "
    "Geração de Títulos de ICMS ST] campo [Condição de Pagamento dos títulos de Tributos Estaduais]. ");

// Where a member's bank comes from, and what a missing one does.
enum class TBanco {
  // Only a null member bank falls back to the condition's. With BANCO_DIFAL null and 237 on the
  // condition the title gets 237, while with BANCO_DIFAL = 0 it keeps 0 and the condition is not
  // asked.
  DoMembro,       // BANCO_<member>, else the condition's; 0 is written as 0
  CondicaoAviso,  // the condition's only; 0 warns and writes nothing
  CondicaoNula,   // the condition's only; 0 writes null and asks the cross reference for none
};

// How one member writes its title.
struct TEscritor {
  // Must agree with the Sufixo of the TSelecao the member opens: the selection fetches the
  // suffixed columns and the writer reads them from the current row by the same built names.
  QString Sufixo;  // of FIN_PARAMETRO's ORIGEM_, BANCO_, GRUPO_ and TRANSACAO_ columns; empty: none
  TBanco Banco = TBanco::DoMembro;
  // Message for a forecast title whose invoice has a null PREVISAO. The title is then not written
  // and Erro is set.
  QString ErroPrevisao;
  bool Reintegracao = false;   // a share equal to the DIFAL already written is skipped
  // When false the column is left out of the insert altogether, so the table's own default decides
  // it and not an 'N' from here.
  bool ExcluiNaDevolucao = true;
};

// With no suffix the origin starts at the row's ORIGEM, and GRUPO and TRANSACAO are not written.
// This is the one writer that leaves the exclusion flag out.
const TEscritor kEscritorICMSST{QString(), TBanco::CondicaoNula, kErroOrigemST, false, false};
// The only writer with Reintegracao set, because GeraTituloDIFAL is what fills the list of earlier
// amounts the check compares with.
const TEscritor kEscritorDIFAL{QStringLiteral("DIFAL"), TBanco::DoMembro, kErroOrigemST, true, true};
const TEscritor kEscritorFCP{QStringLiteral("FCP"), TBanco::DoMembro, kErroOrigemST, false, true};
const TEscritor kEscritorAntecipado{QStringLiteral("ICMS_ANTEC"), TBanco::DoMembro, kErroOrigemAntecipado, false, true};
// Has no suffix, and the matching selection sets none either, so its bank can come from the
// payment condition alone. Without a bank there is no title.
const TEscritor kEscritorRetido{QString(), TBanco::CondicaoAviso, kErroOrigemRetido, false, true};
const TEscritor kEscritorFunrural{QStringLiteral("FUNRURAL"), TBanco::DoMembro, kErroOrigemST, false, true};

bool Positivo(const QVariant &v) { return !v.isNull() && v.toDouble() > 0; }
// Produces an SQL literal. In an insert a null becomes the keyword null; in a where clause it
// becomes "= null", which in standard SQL matches no row, so a lookup with a null key finds
// nothing.
QString Inteiro(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong()); }
// An empty result means "not set" and lets the search for an origin go on to the next source. An
// origin of 0 becomes "0", which counts as set and ends the search.
QString Origem(const QVariant &v) { return v.isNull() ? QString() : QString::number(v.toLongLong()); }

// The history of a title: Texto, the invoice number, " OPERACAO: " and the operation.
QString Historico(const QString &Texto, const QVariant &Nota, int FatOperacao) {
  // For invoice 1234 of operation 77 the text ends in "1234 OPERACAO: 77". Texto has to bring its
  // own separator, as nothing is put between it and the number.
  return Texto + Nota.toString() + QStringLiteral(" OPERACAO: ") + QString::number(FatOperacao);
}

// One tax payable for Valor, owed to Fornecedor, from the current row of Dados; the family's
// steps with what the member E does differently. Erro is never cleared here.
void GravaTituloImposto(Modulo &m, const TEscritor &E, data::ClientDataSet &Dados, int Empresa, int Revenda,
                        int FatOperacao, const QString &BancoDados, double Valor, TDBXCallback *cb,
                        const QString &TextoHistorico, qint64 Fornecedor) {
  // Reads the member's own row. Column names are put together at run time, hence the conversion;
  // the temporary byte array lives until the whole expression is done, so the pointer is valid
  // during the call.
  const auto linha = [&Dados](const QString &c) { return Campo(Dados, c.toLatin1().constData()); };
  // Reads the invoice's dataset, not the member's selection. The caller must have it positioned on
  // the invoice being integrated.
  const auto nota = [&m](const char *c) { return Campo(m.cdsInformacaoNota, c); };
  const QVariant numeroNota = nota("NUMERO_NOTA_FISCAL");

  // 2. A share already written by an earlier integration of the operation: equal to what the
  // earlier titles sum to, or to one of them. Each earlier title answers for one share only, so
  // that two equal shares of an operation integrated again are both found, not both written again.
  if (E.Reintegracao) {
    // A reference on purpose: matched amounts are taken off the module's list, so the next share
    // of the same run sees only what is left.
    auto &anteriores = m.DIFALAnteriores;
    // Doubles are compared with a tolerance well below one cent: 100.10 and 100.1004 are equal,
    // 100.10 and 100.11 are not.
    const auto igual = [Valor](double v) { return std::abs(Valor - v) < 0.001; };
    // Tried before the single amounts. Earlier titles of 30 and 70 answer together for a share of
    // 100, which neither of them equals alone.
    const double soma = std::accumulate(anteriores.begin(), anteriores.end(), 0.0);
    // The test for an empty list matters: its sum is 0, and a share below the tolerance would
    // otherwise pass as already written.
    if (!anteriores.empty() && igual(soma)) {
      // The share has used up every earlier title, so none of them may answer for a later share.
      anteriores.clear();
      return;
    }
    // With earlier titles of 50 and 50 and two shares of 50, the sum 100 does not match the first
    // share, so one entry is erased. For the second share the remaining sum is 50 and the list is
    // cleared. Neither share is written again.
    if (const auto it = std::find_if(anteriores.begin(), anteriores.end(), igual); it != anteriores.end()) {
      anteriores.erase(it);
      return;
    }
  }

  // 3. Instalment: from the counter, past the numbers in use for this supplier.
  const auto existe = [&](const QString &Duplicata, bool PorFornecedor) {
    // Counts payables of this invoice number and duplicate whatever their status, so a title with
    // status 'CA' still holds its number. With PorFornecedor the number only has to be free for
    // the one supplier; without it, for the whole invoice. The loop below moves the module's
    // shared counter, which stays advanced after this title.
    QString sql = QStringLiteral("select count(*) as QTD from FIN_TITULO where EMPRESA = %1 and REVENDA = %2 and "
                                 "TITULO = %3 and DUPLICATA = %4 and TIPO = 'CP'")
                      .arg(Empresa)
                      .arg(Revenda)
                      .arg(Inteiro(numeroNota), Modulo::TextoSQL(Duplicata));
    // Fornecedor is a number and can be appended as it is, without quoting.
    if (PorFornecedor) sql += QStringLiteral(" and CLIENTE = %1").arg(Fornecedor);
    return Linha(m.sdsAuxiliarA, sql).value(QStringLiteral("QTD")).toInt() > 0;
  };
  while (existe(Modulo::PreencheZerosEsquerda(m.ParcelasProcessadas, 2), true)) ++m.ParcelasProcessadas;

  // 4. Origin: the member's, the row's, the invoice's, else none.
  QString origem = E.Sufixo.isEmpty() ? QString() : Origem(linha(QStringLiteral("ORIGEM_") + E.Sufixo));
  // ORIGEM is the alias under which the selection returns the origin of the chosen direction, so
  // this step already depends on whether the invoice is an entry or a sale.
  if (origem.isEmpty()) origem = Origem(linha(QStringLiteral("ORIGEM")));
  if (origem.isEmpty()) origem = Origem(nota("ORIGEM"));
  // The word null serves twice: step 5 compares with it to see that no origin was found, and the
  // insert takes it unquoted as the SQL keyword.
  if (origem.isEmpty()) origem = QStringLiteral("null");

  // 5. Forecast and duplicate.
  QString previsao = QStringLiteral("N");
  // Without an origin the title can only be a forecast, and neither the supplier nor the origin is
  // consulted.
  if (origem == u"null") {
    previsao = QStringLiteral("S");
  } else {
    QString tituloPrevisao, gerarPrevisao;
    // Both lookups return through their output argument, and both must say "S". A supplier marked
    // for forecasts is not enough when the origin does not generate them.
    m.BuscaTituloPrevisaoCliente(QString::number(Fornecedor), tituloPrevisao);
    m.BuscaGerarPrevisaoPagar(Empresa, Revenda, gerarPrevisao, origem);
    if (tituloPrevisao == u"S" && gerarPrevisao == u"S") previsao = QStringLiteral("S");
  }
  // Taken after the loop of step 3, so the counter already points at a number that is free for
  // this supplier.
  QString duplicata = Modulo::PreencheZerosEsquerda(m.ParcelasProcessadas, 2);
  // At this point "S" only says that the forecast rules apply. What is finally written is the
  // invoice's own PREVISAO, which may hold another letter.
  if (previsao == u"S") {
    // The configured duplicate replaces the counter under four conditions: the counter is still at
    // the first instalment, the parameter is not blank, it is not "NN" in either case, and no
    // supplier's title of this invoice uses it yet. With "PR" configured and the counter at 1 the
    // duplicate is "PR"; with the counter at 2 the padded number stays.
    const QString duplicataPrevisao =
        LinhaParametro(m.sdsParametro, QStringLiteral("FIN_PARAMETRO"), QStringLiteral("DUPLICATA_PREVISAO"), Empresa,
                       Revenda)
            .value(QStringLiteral("DUPLICATA_PREVISAO"))
            .toString()
            .trimmed();
    const QVariant previsaoNota = nota("PREVISAO");
    // Checked before anything is written, so a missing value ends in a message and Erro and leaves
    // no title behind.
    if (previsaoNota.isNull()) {
      m.Erro = true;
      UEnviaCallback::Erro(cb, E.ErroPrevisao);
      return;
    }
    // Only the first character is kept, and it overrides the "S" worked out above.
    previsao = previsaoNota.toString().left(1);
    // A blank parameter names no duplicate: the counter stands.
    if (m.ParcelasProcessadas <= 1 && !duplicataPrevisao.isEmpty() && duplicataPrevisao.toUpper() != u"NN" &&
        !existe(duplicataPrevisao, false))
      duplicata = duplicataPrevisao;
  }

  // 6. Bank.
  QVariant bancoMembro = E.Sufixo.isEmpty() ? QVariant() : linha(QStringLiteral("BANCO_") + E.Sufixo);
  int banco;
  // The test is for null, not for 0: a member bank set to 0 is a choice and goes into the title as
  // 0.
  if (E.Banco == TBanco::DoMembro && !bancoMembro.isNull()) {
    banco = bancoMembro.toInt();
  } else {
    // No reference row, a null BANCO and a BANCO of 0 all end as 0 here, so the tests below need
    // to handle only one value for "no bank".
    banco = Linha(m.sdsAuxiliar, QStringLiteral("select coalesce(BANCO, 0) as BANCO from FAT_REF_CONDICAO_BANCO where "
                                                "EMPRESA = %1 and REVENDA = %2 and CONDICAO = %3")
                                     .arg(Aplicacao ? Aplicacao->Empresa() : Empresa)
                                     .arg(Aplicacao ? Aplicacao->Revenda() : Revenda)
                                     .arg(Inteiro(linha(QStringLiteral("CONDICAO")))))
                .value(QStringLiteral("BANCO"))
                .toInt();
  }
  // Must stay ahead of the insert: this member writes no title without a bank, and Erro makes the
  // loop in GeraTitulosSimples end.
  if (banco == 0 && E.Banco == TBanco::CondicaoAviso) {
    // A server never shows a dialog: the warning goes to the caller like every other message.
    m.Erro = true;
    UEnviaCallback::Aviso(cb, kAvisoBancoRetido);
    return;
  }
  // Kept as a flag because "no bank" takes two forms later: null in the inserted row and -1 in the
  // cross reference request. For DoMembro a 0 is not turned into either.
  const bool semBanco = banco == 0 && E.Banco == TBanco::CondicaoNula;

  // 8. Due date: the condition's first day from the base it names.
  m.sdsCondicaoDias.Close();
  // The ascending order is what makes the first row the shortest term, and only that row is used.
  // For a condition of 30, 60 and 90 days the title falls due after 30.
  m.sdsCondicaoDias.SetCommandText(QStringLiteral("select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS where "
                                                  "EMPRESA = %1 and CONDICAO = %2 order by QUANTIDADE_DIAS")
                                       .arg(Empresa)
                                       .arg(Inteiro(linha(QStringLiteral("CONDICAO")))));
  Modulo::CopiaPara(m.sdsCondicaoDias, m.cdsCondicaoDias);
  // A condition without day rows gives 0 days, so the title falls due on the base date itself.
  const int dias = m.cdsCondicaoDias.IsEmpty() ? 0 : Campo(m.cdsCondicaoDias, "QUANTIDADE_DIAS").toInt();
  // "P" counts from the processing date, "E" from the entry or exit date, and any other value from
  // the document date. A null or unknown base therefore also means the document date.
  const QString base = linha(QStringLiteral("DTA_BASE_PAGAMENTO")).toString();
  TDateTime inicio;
  if (base == u"P")
    inicio = Aplicacao ? Aplicacao->DataProcessamento() : m.DataAtual;
  else if (base == u"E" || Campo(m.cdsInformacaoNota, "DTA_DOCUMENTO").isNull())
    // An invoice without a document date counts from its entry date (not from 30/12/1899).
    inicio = CampoData(m.cdsInformacaoNota, "DTA_ENTRADA_SAIDA");
  else
    inicio = CampoData(m.cdsInformacaoNota, "DTA_DOCUMENTO");
  // The time of day is cut off before the days are added: a base of 10 March 14:30 with 15 days
  // gives 25 March at midnight.
  const TDateTime vencimento = runtime::DateOf(inicio) + dias;

  // 10. The row.
  const TDateTime emissao = runtime::DateOf(CampoData(m.cdsInformacaoNota, "DTA_ENTRADA_SAIDA"));
  // This list and valores are matched by position, 24 entries each. A column added, removed or
  // moved here needs the same change at the same place there; otherwise values land in the wrong
  // columns or the insert fails.
  QStringList colunas{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("FATOPERACAO"),
                      QStringLiteral("TIPO"), QStringLiteral("TIPO_COBRANCA"), QStringLiteral("AUTORIZACAO"),
                      QStringLiteral("STATUS"), QStringLiteral("REVENDA_COMPROMISSO"), QStringLiteral("TITULO"),
                      QStringLiteral("DUPLICATA"), QStringLiteral("CLIENTE"), QStringLiteral("OPERACAO"),
                      QStringLiteral("DEPARTAMENTO"), QStringLiteral("USUARIO"), QStringLiteral("DTA_EMISSAO"),
                      QStringLiteral("DTA_CONTABIL"), QStringLiteral("DTA_VENCIMENTO"),
                      QStringLiteral("PAGAR_RECEBER"), QStringLiteral("HISTORICO"), QStringLiteral("VAL_TITULO"),
                      QStringLiteral("BANCO"), QStringLiteral("PREVISAO"), QStringLiteral("ORIGEM"),
                      QStringLiteral("DTA_ULTIMA_ALTERACAO")};
  // Each entry is already an SQL literal, so texts and dates go through their helpers before they
  // get here. The 'CP' must stay the same as in the lookup of step 3, which would otherwise not
  // see the titles written here and would hand out their numbers again.
  QStringList valores{QString::number(Empresa), QString::number(Revenda), QString::number(FatOperacao),
                      QStringLiteral("'CP'"), QStringLiteral("'S'"), QStringLiteral("'S'"), QStringLiteral("'EM'"),
                      Inteiro(nota("REVENDA_COMPROMISSO")), Inteiro(numeroNota), Modulo::TextoSQL(duplicata),
                      QString::number(Fornecedor), Inteiro(nota("OPERACAO")), Inteiro(nota("DEPARTAMENTO")),
                      Inteiro(nota("USUARIO")), Modulo::DataSQL(BancoDados, emissao),
                      Modulo::DataSQL(BancoDados, emissao), Modulo::DataSQL(BancoDados, vencimento),
                      QStringLiteral("'P'"), Modulo::TextoSQL(Historico(TextoHistorico, numeroNota, FatOperacao)),
                      Modulo::ValorSQL(Valor), semBanco ? QStringLiteral("null") : QString::number(banco),
                      Modulo::TextoSQL(previsao), origem, Modulo::DataSQL(BancoDados, m.DataAtual)};
  // Appended to both lists together to keep the positions in step. A member parameter left null is
  // written as null.
  if (!E.Sufixo.isEmpty()) {
    colunas << QStringLiteral("GRUPO") << QStringLiteral("TRANSACAO");
    valores << Inteiro(linha(QStringLiteral("GRUPO_") + E.Sufixo))
            << Inteiro(linha(QStringLiteral("TRANSACAO_") + E.Sufixo));
  }
  if (E.ExcluiNaDevolucao) {
    colunas << QStringLiteral("EXCLUI_TITULO_NA_DEVOLUCAO");
    valores << QStringLiteral("'S'");
  }

  // 7, 10, 11. Cross reference, the title and its posting.
  bool numero = false;
  // For the text "null" the conversion fails and numero stays false, which the next line turns
  // into -1, the value used here for "no origin".
  const int origemInt = origem.toInt(&numero);
  // Has to ask with the same bank and origin the row was built with, so that the cross reference
  // found belongs to this title.
  const TPedidoRefCruzada pedido = Modulo::PedidoTituloPagar(semBanco ? -1 : banco, numero ? origemInt : -1);
  // Uses the final duplicate, after the forecast rules, so the posting refers to the title under
  // the number it is stored with.
  const TLancamentoContabil lancamento = m.LancamentoDaNota(numeroNota.toString(), duplicata);
  try {
    // Title, cross reference and posting are handed over in one call. A standard exception from it
    // is caught below and reaches the callers only as Erro.
    m.GravaTituloContabil(Modulo::InsertTitulo(colunas.join(QStringLiteral(", ")), valores), Empresa, Revenda,
                          &pedido, lancamento, cb);
  } catch (const std::exception &) {
    m.Erro = true;
  }
}

// The direction of the invoice in cdsInformacaoNota: "E" an entry of subtype "N" (with EntradaSo
// only when it is no vehicle invoice), "S" a sale of subtype "N", or of "T" when the parameter
// named by Transferencia is "S"; empty for any other invoice.
QString Direcao(Modulo &m, int Empresa, int Revenda, const QString &Transferencia, bool EntradaSoSemVeiculo = false) {
  // Reads the invoice's dataset, so it must be loaded before a generator is called. An empty
  // result makes the generator leave without a title.
  const QString tipo = Campo(m.cdsInformacaoNota, "TIPO").toString();
  const QString subtipo = Campo(m.cdsInformacaoNota, "SUBTIPO_TRANSACAO").toString();
  // With EntradaSoSemVeiculo only an explicit "N" in NOTA_VEICULO passes. A null one reads as
  // empty text, differs from "N" and gives no direction.
  if (tipo == u"E" && subtipo == u"N")
    return EntradaSoSemVeiculo && Campo(m.cdsInformacaoNota, "NOTA_VEICULO").toString() != u"N" ? QString()
                                                                                                : QStringLiteral("E");
  // Entries of a subtype other than "N" leave here too, so the transfer parameter further down
  // concerns sales alone.
  if (tipo != u"S") return QString();
  if (subtipo == u"N") return QStringLiteral("S");
  // Transferencia is pasted into the statement as a column name, so it has to be a constant of
  // this code and not user input. A null parameter, or no parameter row, counts as no. Members
  // that pass an empty name generate nothing for transfers.
  if (subtipo == u"T" && !Transferencia.isEmpty() &&
      Linha(m.sdsParametro, QStringLiteral("select coalesce(%1, 'N') as CHAVE from FIN_PARAMETRO where EMPRESA = %2 "
                                           "and REVENDA = %3")
                                .arg(Transferencia)
                                .arg(Empresa)
                                .arg(Revenda))
              .value(QStringLiteral("CHAVE"))
              .toString() == u"S")
    return QStringLiteral("S");
  return QString();
}

// What one generator selects beside the shared columns.
struct TSelecao {
  // Each amount needs an alias, because the loops read it back by that name.
  QString Valores;      // the member's amount columns
  // Joined to the other filters with "and" and without parentheses, so conditions combined with
  // "or" would need their own.
  QString Chave;        // the member's switches
  // AbreSelecao puts it in parentheses, so several amounts can be joined with "or" without
  // loosening the company and operation filters.
  QString FiltroValor;  // some amount above 0
  // Adds the member's origin, bank, transaction and group columns. The writer's Sufixo must be the
  // same, or it would look for columns that were not selected.
  QString Sufixo;       // member columns of FIN_PARAMETRO; empty: none
  // Pasted directly after the last selected column, so it has to begin with a comma.
  QString Extras;       // further columns
  bool CondicaoEntrada = false;  // the entry's condition and origin whatever the direction
  // False only has an effect on entries; sales are limited to other states in any case.
  bool FiltroEstado = true;      // only invoices to another state
};

// The family's statement: the invoice's amounts with the direction's condition and origin, the
// tax-billing suppliers of both states and the condition's payment kind.
void AbreSelecao(TSQLDataSet &Sds, data::ClientDataSet &Cds, const TSelecao &S, int Empresa, int Revenda,
                 int FatOperacao, const QString &Direcao) {
  // Decides both the payment condition and the origin, so the two come from the same pair of
  // parameters.
  const bool entrada = S.CondicaoEntrada || Direcao == u"E";
  const QString condicao = entrada ? QStringLiteral("COND_PAGTO_ICMSST_DF_GNRE") : QStringLiteral("COND_PAGTO_ICMSST_ND_GNRE");
  const QString origem = entrada ? QStringLiteral("ORIGEM_ICMSST_DF_GNRE") : QStringLiteral("ORIGEM_PAGTO_ICMSST_ND_GNRE");
  QString membro;
  if (!S.Sufixo.isEmpty())
    membro = QStringLiteral(", FIN.ORIGEM_%1, FIN.BANCO_%1, FIN.TRANSACAO_%1, FIN.GRUPO_%1").arg(S.Sufixo);
  // The joins decide what a gap in the registers means. The payment condition is an inner join, so
  // an unset or unknown condition yields no row and no title, without a message. The states are
  // left joins, so a missing state keeps the row with a null supplier and the user is asked. The
  // placeholders are filled in ascending order, five texts first, then three numbers, then the two
  // filters; the inserted texts must hold no "%" followed by a digit.
  QString sql =
      QStringLiteral(
          "select CAPA.DTA_ENTRADA_SAIDA, CAPA.USUARIO, CAPA.OPERACAO, CAPA.NUMERO_NOTA_FISCAL, CAPA.DEPARTAMENTO, "
          "%1, FIN.%2 as CONDICAO, FIN.%3 as ORIGEM, EST_REV.FORNEC_TIT_ICMSST_NAO_DECLAR as CLIENTE_REVENDA, "
          "EST_CLI.FORNEC_TIT_ICMSST_NAO_DECLAR as CLIENTE, REV.UF as UF_REVENDA, CAPA.UF_CLIENTE, PAG.TIPO_PAGTO, "
          "PAG.DTA_BASE_PAGAMENTO%4%5 from FIN_PARAMETRO FIN join FAT_MOVIMENTO_CAPA CAPA on CAPA.EMPRESA = "
          "FIN.EMPRESA and CAPA.REVENDA = FIN.REVENDA join FAT_CONDICAO_PAGAMENTO PAG on PAG.EMPRESA = FIN.EMPRESA "
          "and PAG.CONDICAO = FIN.%2 left join GER_REVENDA REV on REV.EMPRESA = CAPA.EMPRESA and REV.REVENDA = "
          "CAPA.REVENDA left join GER_ESTADO EST_REV on EST_REV.UF = REV.UF left join GER_ESTADO EST_CLI on "
          "EST_CLI.UF = CAPA.UF_CLIENTE where CAPA.EMPRESA = %6 and CAPA.REVENDA = %7 and CAPA.FATOPERACAO = %8 and "
          "%9 and (%10)")
          .arg(S.Valores, condicao, origem, membro, S.Extras)
          .arg(Empresa)
          .arg(Revenda)
          .arg(FatOperacao)
          .arg(S.Chave, S.FiltroValor);
  // An invoice whose UF_CLIENTE is null drops out as well, since in SQL a comparison with null is
  // not true.
  if (S.FiltroEstado || Direcao == u"S")
    sql += QStringLiteral(" and CAPA.UF_CLIENTE <> ") + Modulo::TextoSQL(Aplicacao ? Aplicacao->UFRevenda() : QString());
  sql += QStringLiteral(" order by CAPA.NUMERO_NOTA_FISCAL");
  // The dataset is closed before it gets a new statement, because the same one is reused for each
  // invoice and may still be open from the last.
  Sds.Close();
  Sds.SetCommandText(sql);
  Modulo::CopiaPara(Sds, Cds);
}

// A supplier that is set: neither null nor 0.
bool Definido(const QVariant &v) { return !v.isNull() && v.toLongLong() != 0; }

// The question about a missing supplier of Uf; false only when the answer is false, which stops
// the member with Erro.
bool ContinuaSemFornecedor(Modulo &m, TDBXCallback *cb, const QString &Texto, const QVariant &Uf) {
  // Works on a copy, since the question texts are shared constants. A null state simply leaves the
  // place empty.
  QString t = Texto;
  t.replace(QStringLiteral("%s"), Uf.toString());
  // True only means that the integration may go on. The callers write no title for the missing
  // supplier under either answer.
  if (!UEnviaCallback::Confirma(cb, t + kContinuar, UEnviaCallback::TLeituraResposta::SalvoFalso, true)) {
    m.Erro = true;
    return false;
  }
  return true;
}

// The supplier a DIFAL or FCP title goes to: the dealership state's on an entry that has one,
// otherwise the other state's.
qint64 FornecedorPorDirecao(const QString &Direcao, const QVariant &ClienteRevenda, const QVariant &Cliente) {
  // A null supplier converts to 0. With 900 for the dealership's state and 800 for the other, an
  // entry goes to 900 and a sale to 800; an entry whose dealership state has none goes to 800.
  return Direcao == u"E" && ClienteRevenda.toLongLong() > 0 ? ClienteRevenda.toLongLong() : Cliente.toLongLong();
}

// A member's writer: (Empresa, Revenda, FatOperacao, BancoDados, Valor, callback, Tipo, direction,
// supplier).
using TGravaTitulo = void (Modulo::*)(int, int, int, const QString &, double, TDBXCallback *, const QString &,
                                      const QString &, qint64);

// Members with one amount owed to the dealership state's supplier (anticipation, retained ICMS,
// FUNRURAL): one title per row whose amount is above 0, the loop ending once Erro is set.
void GeraTitulosSimples(Modulo &m, TSQLDataSet &Sds, data::ClientDataSet &Cds, const TSelecao &S, TGravaTitulo Grava,
                        const QString &Coluna, const QString &Pergunta, const QString &Transferencia, int Empresa,
                        int Revenda, int FatOperacao, const QString &BancoDados, TDBXCallback *cb) {
  // The direction is settled first because the condition, the origin and the state filter of the
  // selection depend on it.
  const QString direcao = Direcao(m, Empresa, Revenda, Transferencia);
  if (direcao.isEmpty()) return;
  AbreSelecao(Sds, Cds, S, Empresa, Revenda, FatOperacao, direcao);
  for (Cds.First(); !Cds.Eof(); Cds.Next()) {
    // Coluna must be an alias given in the selection's Valores.
    const QVariant valor = Campo(Cds, Coluna.toLatin1().constData());
    if (!Positivo(valor)) continue;
    const QVariant fornecedor = Campo(Cds, "CLIENTE_REVENDA");
    // The supplier comes from the dealership's state for sales as well as entries. Without one the
    // question names that same state, the place where the register has to be completed.
    if (Definido(fornecedor))
      (m.*Grava)(Empresa, Revenda, FatOperacao, BancoDados, valor.toDouble(), cb, QStringLiteral("N"), direcao,
                 fornecedor.toLongLong());
    else
      ContinuaSemFornecedor(m, cb, Pergunta, Campo(Cds, "UF_REVENDA"));
    // Covers a refused question and a failed write alike. Erro is not reset in this function, so a
    // value left from an earlier step also ends the loop, after the first row with an amount.
    if (m.Erro) break;
  }
}

// The supplier an ICMS ST title goes to: on a sale the customer state's when it has one, otherwise
// (and on an entry) the dealership state's; 0 when that one has none either.
qint64 FornecedorICMSST(data::ClientDataSet &Cds, const QString &Direcao) {
  // GeraTituloICMSST calls this to see whether there is a supplier and GravaTituloICMSST calls it
  // again for the title. Both read the current row, so the dataset must not move in between.
  const qint64 cliente = Campo(Cds, "CLIENTE").toLongLong();
  // A sale with 800 for the customer's state and 900 for the dealership's goes to 800. With 0 or
  // null for the customer's state it goes to 900, and an entry goes to 900 in both cases.
  if (cliente >= 1 && Direcao == u"S") return cliente;
  const qint64 revenda = Campo(Cds, "CLIENTE_REVENDA").toLongLong();
  return revenda >= 1 ? revenda : 0;
}

// The history text of a direction: Saida for "S", Entrada for "E".
QString PorDirecao(const QString &Direcao, const char *Saida, const char *Entrada) {
  // Any direction other than "S" gets the entry text; the generators leave before writing when the
  // direction is empty.
  return QString::fromUtf8(Direcao == u"S" ? Saida : Entrada);
}

}  // namespace

// Builds its own statement instead of using AbreSelecao: the amount column changes with the
// direction, the supplier's name and documents are fetched too, and invoices within the same state
// are not filtered out. It returns true on each path, so a caller learns of a problem from Erro
// and not from the result.
bool TdmIntegracaoFinanceiraServer::GeraTituloICMSST(int Empresa, int Revenda, int FatOperacao,
                                                     const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  const QString direcao = Direcao(*this, Empresa, Revenda, QStringLiteral("GERA_TITULO_TRANSF_ICMS_ST"));
  if (direcao.isEmpty()) return true;
  const bool entrada = direcao == u"E";
  // An entry takes the ST amount not shown on the invoice, a sale the amount withheld. Both are
  // selected as VAL_ICMSST, so the loop needs no distinction.
  const QString valor = entrada ? QStringLiteral("coalesce(CAPA.VALORST_NAO_DESTACADO, 0)")
                                : QStringLiteral("coalesce(CAPA.VAL_ICMS_RETIDO, 0)");
  const QString condicao = entrada ? QStringLiteral("COND_PAGTO_ICMSST_DF_GNRE") : QStringLiteral("COND_PAGTO_ICMSST_ND_GNRE");
  const QString origem = entrada ? QStringLiteral("ORIGEM_ICMSST_DF_GNRE") : QStringLiteral("ORIGEM_PAGTO_ICMSST_ND_GNRE");
  // The supplier named for the record: the other state's, else the dealership's own customer.
  const QString fornecedor = QStringLiteral("coalesce(nullif(coalesce(EST_CLI.FORNEC_TIT_ICMSST_NAO_DECLAR, 0), 0), %1)")
                                 .arg(Aplicacao ? Aplicacao->ClienteRevenda() : 0);
  // Used both to join the dealership's state and as the UF_REVENDA column, so the state whose
  // supplier is missing is also the one named in the question.
  const QString uf = TextoSQL(Aplicacao ? Aplicacao->UFRevenda() : QString());
  sdsIcmsSTDif.Close();
  // The expression in %4 only picks the name, CPF and CGC columns; the title's supplier comes from
  // FornecedorICMSST. Its inner nullif turns a supplier of 0 into null so that the dealership's
  // customer takes over. %3 and %5 occur more than once, and QString::arg replaces each
  // occurrence.
  sdsIcmsSTDif.SetCommandText(
      QStringLiteral(
          "select FIN.CALCGERA_TIT_ICMSST_NAO_DESTAC, CAPA.DTA_ENTRADA_SAIDA, CAPA.USUARIO, CAPA.OPERACAO, "
          "CAPA.NUMERO_NOTA_FISCAL, CAPA.DEPARTAMENTO, FIN.%1 as CONDICAO, FIN.%2 as ORIGEM, %3 as VAL_ICMSST, "
          "EST_REV.FORNEC_TIT_ICMSST_NAO_DECLAR as CLIENTE_REVENDA, coalesce(EST_CLI.FORNEC_TIT_ICMSST_NAO_DECLAR, 0) "
          "as CLIENTE, CAPA.UF_CLIENTE, %5 as UF_REVENDA, (select C.NOME from FAT_CLIENTE C where C.CLIENTE = %4) "
          "as NOME, (select PF.CPF from "
          "FAT_PESSOA_FISICA PF where PF.CLIENTE = %4) as CPF, (select PJ.CGC from FAT_PESSOA_JURIDICA PJ where "
          "PJ.CLIENTE = %4) as CGC, PAG.TIPO_PAGTO, PAG.DTA_BASE_PAGAMENTO from FIN_PARAMETRO FIN join "
          "FAT_MOVIMENTO_CAPA CAPA on CAPA.EMPRESA = FIN.EMPRESA and CAPA.REVENDA = FIN.REVENDA left join GER_ESTADO "
          "EST_REV on EST_REV.UF = %5 left join GER_ESTADO EST_CLI on EST_CLI.UF = CAPA.UF_CLIENTE join "
          "FAT_CONDICAO_PAGAMENTO PAG on PAG.EMPRESA = FIN.EMPRESA and PAG.CONDICAO = FIN.%1 where "
          "FIN.CALCGERA_TIT_ICMSST_NAO_DESTAC = 'S' and CAPA.EMPRESA = %6 and CAPA.REVENDA = %7 and CAPA.FATOPERACAO "
          "= %8 and %3 > 0 order by CAPA.NUMERO_NOTA_FISCAL")
          .arg(condicao, origem, valor, fornecedor, uf)
          .arg(Empresa)
          .arg(Revenda)
          .arg(FatOperacao));
  // DIFAL loads its rows into this same pair of datasets, so the two members have to run one after
  // the other and neither may count on rows from before.
  CopiaPara(sdsIcmsSTDif, cdsInformacaoSTDif);
  for (cdsInformacaoSTDif.First(); !cdsInformacaoSTDif.Eof(); cdsInformacaoSTDif.Next()) {
    const QVariant v = Campo(cdsInformacaoSTDif, "VAL_ICMSST");
    if (!Positivo(v)) continue;
    // Neither state names a tax-billing supplier: the title would be owed to no one (supplier 0).
    // The family's question about the state the title goes to first; no title either way, and a
    // false answer stops the member with Erro.
    if (FornecedorICMSST(cdsInformacaoSTDif, direcao) < 1) {
      if (!ContinuaSemFornecedor(*this, cbPfMensagem, kPerguntaICMSST,
                                 Campo(cdsInformacaoSTDif, direcao == u"S" ? "UF_CLIENTE" : "UF_REVENDA")))
        break;
      continue;
    }
    // No supplier is passed: the writer derives it again from the row the loop stands on.
    GravaTituloICMSST(Empresa, Revenda, FatOperacao, BancoDados, v.toDouble(), cbPfMensagem, QStringLiteral("N"),
                      direcao);
  }
  return true;
}

// Relies on cdsInformacaoSTDif standing on the row that Valor was taken from, because supplier,
// condition and origin are read from there.
void TdmIntegracaoFinanceiraServer::GravaTituloICMSST(int Empresa, int Revenda, int FatOperacao,
                                                      const QString &BancoDados, double Valor,
                                                      TDBXCallback *cbPfMensagem, const QString &,
                                                      const QString &Direcao) {
  const qint64 fornecedor = FornecedorICMSST(cdsInformacaoSTDif, Direcao);
  GravaTituloImposto(*this, kEscritorICMSST, cdsInformacaoSTDif, Empresa, Revenda, FatOperacao, BancoDados, Valor,
                     cbPfMensagem,
                     PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : ",
                                "LANCAMENTO REF. A DIF. DE VALOR DE ICMS ST DA(S) NOTA(S) FISCAL(IS) : "),
                     fornecedor);
}

// Writes up to two titles per invoice, one for each state's share of the tax. The earlier DIFAL
// titles are loaded first, so that GravaTituloImposto can skip the shares an operation integrated
// again already has.
bool TdmIntegracaoFinanceiraServer::GeraTituloDIFAL(int Empresa, int Revenda, int FatOperacao,
                                                    const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  // The empty name means that transfers get no DIFAL title, whatever the parameters say.
  const QString direcao = Direcao(*this, Empresa, Revenda, QString());
  if (direcao.isEmpty()) return true;
  // Read on the integration's own connection, and once, before this run writes any: a second
  // share equal to the first is no re-integration.
  DIFALAnteriores.clear();
  // Earlier titles are recognised by their history. The pattern is the part common to the sale and
  // entry texts in GravaTituloDIFAL, so changing either text would stop its titles from being
  // found and the shares would be written again. Titles with status 'CA' are left out, which lets
  // their shares be generated anew.
  for (const QVariantMap &t :
       Linhas(sdsAux, QStringLiteral("select coalesce(VAL_TITULO, 0) as VALOR from FIN_TITULO where EMPRESA = %1 and "
                                     "REVENDA = %2 and FATOPERACAO = %3 and STATUS <> 'CA' and HISTORICO like "
                                     "'%VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS)%'")
                          .arg(Empresa)
                          .arg(Revenda)
                          .arg(FatOperacao)))
    DIFALAnteriores.push_back(t.value(QStringLiteral("VALOR")).toDouble());
  TSelecao s;
  s.Valores = QStringLiteral("coalesce(CAPA.VAL_ICMS_PARTIL_UF_REM, 0) as VAL_ICMS_PARTIL_UF_REM, "
                             "coalesce(CAPA.VAL_ICMS_PARTIL_UF_DEST, 0) as VAL_ICMS_PARTIL_UF_DEST");
  s.Chave = QStringLiteral("FIN.GERA_TITULO_PAGAR_DIFAL = 'S'");
  // One positive share is enough to select the row; the loop then checks each share by itself.
  s.FiltroValor = QStringLiteral("coalesce(CAPA.VAL_ICMS_PARTIL_UF_REM, 0) > 0 or coalesce(CAPA.VAL_ICMS_PARTIL_UF_DEST, "
                                 "0) > 0");
  s.Sufixo = QStringLiteral("DIFAL");
  AbreSelecao(sdsIcmsSTDif, cdsInformacaoSTDif, s, Empresa, Revenda, FatOperacao, direcao);
  data::ClientDataSet &ds = cdsInformacaoSTDif;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const QVariant clienteRevenda = Campo(ds, "CLIENTE_REVENDA"), cliente = Campo(ds, "CLIENTE");
    // Only entries use this value. On a sale each share goes to the supplier passed to parte.
    const qint64 fornecedor = FornecedorPorDirecao(direcao, clienteRevenda, cliente);
    // On a sale each share is owed to its own state's supplier, the one that must exist for it:
    // the sender's share went to the customer state's, a state that is not owed it, and to no
    // supplier at all (0) when that state has none. An entry owes both to the dealership's state.
    const auto parte = [&](const char *Coluna, const QVariant &Exigido, const char *Uf) {
      const QVariant valor = Campo(ds, Coluna);
      if (!Positivo(valor)) return;
      // Exigido is the supplier that must exist before the share is written. On an entry it serves
      // as that condition only, and the title itself goes to fornecedor.
      if (Definido(Exigido))
        GravaTituloDIFAL(Empresa, Revenda, FatOperacao, BancoDados, valor.toDouble(), cbPfMensagem,
                         QStringLiteral("N"), direcao, direcao == u"S" ? Exigido.toLongLong() : fornecedor);
      else
        ContinuaSemFornecedor(*this, cbPfMensagem, kPerguntaICMSST, Campo(ds, Uf));
    };
    // With suppliers 900 for the dealership's state and 800 for the customer's, and shares of 30
    // and 70, a sale writes 30 to 900 and 70 to 800. An entry writes both to 900.
    parte("VAL_ICMS_PARTIL_UF_REM", clienteRevenda, "UF_REVENDA");
    // After an error or a refusal on the first share, the second is neither asked about nor
    // written.
    if (!Erro) parte("VAL_ICMS_PARTIL_UF_DEST", cliente, "UF_CLIENTE");
    if (Erro) break;
  }
  return true;
}

void TdmIntegracaoFinanceiraServer::GravaTituloDIFAL(int Empresa, int Revenda, int FatOperacao,
                                                     const QString &BancoDados, double Valor,
                                                     TDBXCallback *cbPfMensagem, const QString &,
                                                     const QString &Direcao, qint64 Fornecedor) {
  // Both texts must keep the words "VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS)", by which
  // GeraTituloDIFAL finds the titles of an earlier integration.
  GravaTituloImposto(*this, kEscritorDIFAL, cdsInformacaoSTDif, Empresa, Revenda, FatOperacao, BancoDados, Valor,
                     cbPfMensagem,
                     PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): ",
                                "LANCAMENTO REF. A DIF. DE VALOR DE DIFAL DA(S) NOTA(S) FISCAL(IS): "),
                     Fornecedor);
}

// Can write up to three titles per invoice, one for each FCP amount, to a single supplier.
bool TdmIntegracaoFinanceiraServer::GeraTituloFCP(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                                  TDBXCallback *cbPfMensagem) {
  // The only generator that turns vehicle entries away. Transfers count as sales here when the FCP
  // parameter allows it.
  const QString direcao = Direcao(*this, Empresa, Revenda, QStringLiteral("GERA_TITULO_TRANSF_FCP"), true);
  if (direcao.isEmpty()) return true;
  TSelecao s;
  s.Valores = QStringLiteral("coalesce(CAPA.VAL_FCP_ST, 0) as VAL_FCP_ST, coalesce(CAPA.VAL_ICMS_COMB_POBREZA, 0) as "
                             "VAL_ICMS_COMB_POBREZA, coalesce(CAPA.VAL_FCP_ST_ARECOLHER, 0) as VAL_FCP_ST_ARECOLHER");
  s.Chave = QStringLiteral("FIN.GERA_TITULO_PAGAR_FCP = 'S'");
  s.FiltroValor = QStringLiteral("coalesce(CAPA.VAL_FCP_ST, 0) > 0 or coalesce(CAPA.VAL_ICMS_COMB_POBREZA, 0) > 0 or "
                                 "coalesce(CAPA.VAL_FCP_ST_ARECOLHER, 0) > 0");
  s.Sufixo = QStringLiteral("FCP");
  // Brought along as a column and not as a filter, because it switches off just one of the three
  // amounts and not the whole invoice.
  s.Extras = QStringLiteral(", FIN.GERA_TIT_PAGAR_FCPST_ARECOLHER");
  AbreSelecao(sdsFCP, cdsInformacaoFCP, s, Empresa, Revenda, FatOperacao, direcao);
  const bool saida = direcao == u"S";
  data::ClientDataSet &ds = cdsInformacaoFCP;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    const QVariant clienteRevenda = Campo(ds, "CLIENTE_REVENDA"), cliente = Campo(ds, "CLIENTE");
    // Checked once per row, ahead of the amounts, so a missing supplier leads to one question and
    // not to one for each amount.
    if (!Definido(saida ? cliente : clienteRevenda)) {
      ContinuaSemFornecedor(*this, cbPfMensagem, kPerguntaFCP, Campo(ds, saida ? "UF_CLIENTE" : "UF_REVENDA"));
    } else {
      const qint64 fornecedor = FornecedorPorDirecao(direcao, clienteRevenda, cliente);
      const bool aRecolher = Campo(ds, "GERA_TIT_PAGAR_FCPST_ARECOLHER").toString() == u"S";
      for (const char *coluna : {"VAL_FCP_ST", "VAL_ICMS_COMB_POBREZA", "VAL_FCP_ST_ARECOLHER"}) {
        const QVariant valor = Campo(ds, coluna);
        // With amounts of 10, 0 and 5 and the switch not "S", only the title of 10 is written. A
        // row selected for its VAL_FCP_ST_ARECOLHER alone then produces none.
        if (!Positivo(valor) || (QLatin1String(coluna) == u"VAL_FCP_ST_ARECOLHER" && !aRecolher)) continue;
        // The column name travels along because the writer picks the history text by it.
        GravaTituloFCP(Empresa, Revenda, FatOperacao, BancoDados, valor.toDouble(), cbPfMensagem, QStringLiteral("N"),
                       direcao, QString::fromLatin1(coluna), fornecedor);
      }
    }
    if (Erro) break;
  }
  return true;
}

// Takes the column as an extra argument, so it does not fit TGravaTitulo and GeraTituloFCP keeps
// its own loop.
void TdmIntegracaoFinanceiraServer::GravaTituloFCP(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                                   double Valor, TDBXCallback *cbPfMensagem, const QString &,
                                                   const QString &Direcao, const QString &Coluna, qint64 Fornecedor) {
  QString historico;
  // The last branch stands for VAL_ICMS_COMB_POBREZA, the only other column GeraTituloFCP passes.
  // A further amount would need its own branch or would get that text.
  if (Coluna == u"VAL_FCP_ST_ARECOLHER")
    historico = PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR FCP ST A RECOLHER DA(S) NOTA(S) FISCAL(IS): ",
                           "LANCAMENTO REF. AO FCP ST A RECOLHER DA(S) NOTA(S) FISCAL(IS): ");
  else if (Coluna == u"VAL_FCP_ST")
    historico = PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR FCP ST/FECOP DA(S) NOTA(S) FISCAL(IS): ",
                           "LANCAMENTO REF. AO FCP ST/FECOP DA(S) NOTA(S) FISCAL(IS): ");
  else
    historico = PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR FCP/FECOP DA(S) NOTA(S) FISCAL(IS): ",
                           "LANCAMENTO REF. AO FCP/FECOP DA(S) NOTA(S) FISCAL(IS): ");
  GravaTituloImposto(*this, kEscritorFCP, cdsInformacaoFCP, Empresa, Revenda, FatOperacao, BancoDados, Valor,
                     cbPfMensagem, historico, Fornecedor);
}

// Adds only the selection and leaves the loop to GeraTitulosSimples. The empty transfer name
// excludes transfers.
bool TdmIntegracaoFinanceiraServer::GeraTituloICMSAntecipado(int Empresa, int Revenda, int FatOperacao,
                                                             const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  TSelecao s;
  s.Valores = QStringLiteral("coalesce(CAPA.VAL_ICMS_ANTECIPADO, 0) as VAL_ICMS_ANTECIPADO");
  s.Chave = QStringLiteral("FIN.GERA_TITULO_PAGAR_ICMS_ANTEC = 'S'");
  s.FiltroValor = QStringLiteral("coalesce(CAPA.VAL_ICMS_ANTECIPADO, 0) > 0");
  s.Sufixo = QStringLiteral("ICMS_ANTEC");
  // The dataset given here must be the one GravaTituloICMSAntecipado reads, since the writer takes
  // condition, origin and bank from its current row.
  GeraTitulosSimples(*this, sdsICMSANTEC, cdsInformacaoICMSANTEC, s, &Modulo::GravaTituloICMSAntecipado,
                     QStringLiteral("VAL_ICMS_ANTECIPADO"), kPerguntaICMSST, QString(), Empresa, Revenda, FatOperacao,
                     BancoDados, cbPfMensagem);
  return true;
}

void TdmIntegracaoFinanceiraServer::GravaTituloICMSAntecipado(int Empresa, int Revenda, int FatOperacao,
                                                              const QString &BancoDados, double Valor,
                                                              TDBXCallback *cbPfMensagem, const QString &,
                                                              const QString &Direcao, qint64 Fornecedor) {
  GravaTituloImposto(*this, kEscritorAntecipado, cdsInformacaoICMSANTEC, Empresa, Revenda, FatOperacao, BancoDados,
                     Valor, cbPfMensagem,
                     PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR ICMS ANTECIPADO DA(S) NOTA(S) FISCAL(IS): ",
                                "LANCAMENTO REF. AO ICMS ANTECIPADO DA(S) NOTA(S) FISCAL(IS): "),
                     Fornecedor);
}

bool TdmIntegracaoFinanceiraServer::GeraTituloICMSRetidoRecolher(int Empresa, int Revenda, int FatOperacao,
                                                                 const QString &BancoDados,
                                                                 TDBXCallback *cbPfMensagem) {
  TSelecao s;
  s.Valores = QStringLiteral("coalesce(CAPA.VALOR_ICMSRET_ARECOLHER, 0) as VALOR_ICMSRET_ARECOLHER");
  // Both switches have to be on: the general one for ICMS ST titles, which GeraTituloICMSST also
  // requires, and this member's own.
  s.Chave = QStringLiteral("FIN.CALCGERA_TIT_ICMSST_NAO_DESTAC = 'S' and FIN.GERA_TITULO_PAGAR_ICMS_RAR = 'S'");
  s.FiltroValor = QStringLiteral("coalesce(CAPA.VALOR_ICMSRET_ARECOLHER, 0) > 0");
  // On a sale too, the condition and origin come from the entry parameters, while the direction
  // still selects the history text.
  s.CondicaoEntrada = true;
  // Lets entries from the dealership's own state through. Sales stay limited to other states, as
  // AbreSelecao applies that filter to them regardless.
  s.FiltroEstado = false;
  // Shares the ICMS ST transfer parameter, so one setting decides for both members whether a
  // transfer generates titles.
  GeraTitulosSimples(*this, sdsICMSRAR, cdsInformacaoICMSRAR, s, &Modulo::GravaTituloICMSRetidoRecolher,
                     QStringLiteral("VALOR_ICMSRET_ARECOLHER"), kPerguntaRetido,
                     QStringLiteral("GERA_TITULO_TRANSF_ICMS_ST"), Empresa, Revenda, FatOperacao, BancoDados,
                     cbPfMensagem);
  return true;
}

void TdmIntegracaoFinanceiraServer::GravaTituloICMSRetidoRecolher(int Empresa, int Revenda, int FatOperacao,
                                                                  const QString &BancoDados, double Valor,
                                                                  TDBXCallback *cbPfMensagem, const QString &,
                                                                  const QString &Direcao, qint64 Fornecedor) {
  GravaTituloImposto(*this, kEscritorRetido, cdsInformacaoICMSRAR, Empresa, Revenda, FatOperacao, BancoDados, Valor,
                     cbPfMensagem,
                     PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR ICMS RETIDO A RECOLHER DA(S) NOTA(S) FISCAL(IS): ",
                                "LANCAMENTO REF. AO ICMS RETIDO A RECOLHER DA(S) NOTA(S) FISCAL(IS): "),
                     Fornecedor);
}

bool TdmIntegracaoFinanceiraServer::GeraTituloFunrural(int Empresa, int Revenda, int FatOperacao,
                                                       const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  // Each part is coalesced by itself, because one null would make the whole sum null and lose the
  // title: 120, null and 20 give 140. The same expression serves as column and as filter, so the
  // amount tested is the amount written.
  const QString soma = QStringLiteral("coalesce(CAPA.VAL_INSS_FUNRURAL, 0) + coalesce(CAPA.VAL_RAT_FUNRURAL, 0) + "
                                      "coalesce(CAPA.VAL_SENAR_FUNRURAL, 0)");
  TSelecao s;
  s.Valores = soma + QStringLiteral(" as FUNRURAL");
  s.Chave = QStringLiteral("FIN.GERA_TITULO_PAGAR_FUNRURAL = 'S'");
  s.FiltroValor = soma + QStringLiteral(" > 0");
  s.Sufixo = QStringLiteral("FUNRURAL");
  // One title covers the three contributions together, as only their sum is selected.
  GeraTitulosSimples(*this, sdsFunrural, cdsInformacaoFunrural, s, &Modulo::GravaTituloFunrural,
                     QStringLiteral("FUNRURAL"), kPerguntaFunrural, QString(), Empresa, Revenda, FatOperacao,
                     BancoDados, cbPfMensagem);
  return true;
}

void TdmIntegracaoFinanceiraServer::GravaTituloFunrural(int Empresa, int Revenda, int FatOperacao,
                                                        const QString &BancoDados, double Valor,
                                                        TDBXCallback *cbPfMensagem, const QString &,
                                                        const QString &Direcao, qint64 Fornecedor) {
  // The text depends on the direction, but the supplier is the dealership state's for entries and
  // sales alike, as passed in by GeraTitulosSimples.
  GravaTituloImposto(*this, kEscritorFunrural, cdsInformacaoFunrural, Empresa, Revenda, FatOperacao, BancoDados, Valor,
                     cbPfMensagem,
                     PorDirecao(Direcao, "LANCAMENTO REF. AO VALOR DE FUNRURAL DA(S) NOTA(S) FISCAL(IS): ",
                                "LANCAMENTO REF. A DIF. DE VALOR DE FUNRURAL DA(S) NOTA(S) FISCAL(IS): "),
                     Fornecedor);
}
