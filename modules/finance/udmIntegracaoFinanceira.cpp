/*
 * Turns one invoice operation into financial titles. IntegraFinanceiro puts the datasets on the
 * caller's connection, copies the invoice and its payment conditions into memory, and then
 * cancels, integrates or returns the invoice. ProcessaCondicoesPagamento walks the conditions and
 * sends each one by its TIPO_PAGTO to the routine that settles an advance or writes titles. These
 * steps talk through module fields (Erro, Taxa, the instalment counters, the running totals) and
 * through the current rows of the datasets, so loading comes before calculating and calculating
 * before writing. Calendar and SQL text helpers serve the title writers.
 */
#include "modules/finance/udmIntegracaoFinanceira.h"

#include <QDateTime>
#include <QScopeGuard>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/DataSetCopia.h"
#include "common/zynutils/Datas.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ConsultaValor.h"
#include "core/conexao/udmConexao.h"
#include "core/logs/LogErro.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"
#include "core/ponte/PonteWeb.h"
#include "modules/finance/uNotaFiscalDevolucao.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/siblings/QDFinanceiro01.h"

using UIntegracaoFinanceira::TLancamentoContabil;
using UIntegracaoFinanceira::TPedidoRefCruzada;

namespace UIntegracaoFinanceira {

// IniciaSessaoFinanceiro keeps this id in iPvIDSessao; the advance operations and the closing call
// in DSServerModuleDestroy pass the stored value, so one module uses the same id from start to
// end.
int IDSessaoAtual() { return 0; }

}  // namespace UIntegracaoFinanceira

// The two markers travel inside an insert built by InsertTitulo, one at the end of the column list
// and one at the end of the value list. They are not SQL: RemoveMarcadoresIntegracao or
// PreencheMarcadoresIntegracao must replace both before the statement runs, as GravaTituloContabil
// does.
const QString TdmIntegracaoFinanceiraServer::CampoIntegracao = QStringLiteral("@CAMPO_INTEGRACAO@");
const QString TdmIntegracaoFinanceiraServer::ValorIntegracao = QStringLiteral("@VALOR_INTEGRACAO@");

void TdmIntegracaoFinanceiraServer::AoCriar() { DataModuleCreate(); }

TdmIntegracaoFinanceiraServer::~TdmIntegracaoFinanceiraServer() { DSServerModuleDestroy(); }

void TdmIntegracaoFinanceiraServer::DataModuleCreate() {
  // The shared connection is just the starting point, set when the connection module exists.
  // IntegraFinanceiro later points every dataset of the module at the connection of its caller.
  if (udmConexao::dmConexao) SetaConexao(udmConexao::dmConexao->SQLConnection);
  bPvEhFrenteCaixa = false;
}

// Runs from the destructor, where an escaping exception would end the program. Each close has its
// own try, so one dataset that fails to close keeps neither the next ones nor the library's
// closing call from being reached.
void TdmIntegracaoFinanceiraServer::DSServerModuleDestroy() {
  for (const auto &ds : SQLDataSets()) {
    try {
      if (ds->Active()) ds->Close();
    } catch (...) {
    }
  }
  try {
    siblings::CurrentQDFinanceiro01().FinalizaFinanceiro01(iPvIDSessao);
  } catch (...) {
  }
}

// A name the module does not know is ignored, so a caller may ask for a close without checking
// first.
void TdmIntegracaoFinanceiraServer::FechaSds(const QString &pNomeSds) {
  if (TSQLDataSet *ds = FindSQLDataSet(pNomeSds)) ds->Close();
}

// Pads but does not cut: 7 with size 3 gives "007", while 1234 with size 3 stays "1234".
QString TdmIntegracaoFinanceiraServer::PreencheZerosEsquerda(int Numero, int Tamanho) {
  return QString::number(Numero).rightJustified(Tamanho, u'0');
}

namespace {

// A year without one working day is a broken calendar, not a long wait.
constexpr int kDiasSemDiaUtil = 366;

}  // namespace

// Gives the calendar's kind for the day, or a null variant when the day has no row. Callers depend
// on that difference: TipoDiaCalendario reads a missing row as nothing special, and
// DiaUtilCalendario falls back to the day of the week.
QVariant TdmIntegracaoFinanceiraServer::TipoDaData(int Empresa, int Revenda, const QString &BancoDados,
                                                   TDateTime Data) {
  // A dataset of its own: the day kinds are asked for while writers walk the module's datasets.
  TSQLDataSet ds(QStringLiteral("sdsTipoDia"));
  // Borrows the connection sdsAuxiliar has at that moment, so during an integration the calendar
  // is read inside the caller's transaction like everything else.
  ds.SQLConnection = sdsAuxiliar.SQLConnection;
  ds.BeforeOpen = [this](TSQLDataSet &d) { sdsPadraoBeforeOpen(d); };
  const UConsultaValor::TValor tipo = UConsultaValor::Primeiro(
      ds, QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = %1 and REVENDA = %2 "
                         "and DTA_CALENDARIO = %3")
              .arg(Empresa)
              .arg(Revenda)
              .arg(DataSQL(BancoDados, Data)));
  return tipo.TemLinha() ? QVariant(tipo.Texto()) : QVariant();
}

// Classifies a day by its calendar row. The result is 0 without a row or for a listed weekday that
// is no holiday, 1 for a holiday ("F") from Monday to Saturday, and 2 for a holiday on a Sunday or
// any other listed Saturday or Sunday. The numbers are kinds, not days to skip; TipoDiaNaoUtil is
// the one that turns them into a jump.
int TdmIntegracaoFinanceiraServer::TipoDiaCalendario(int Empresa, int Revenda, const QString &BancoDados,
                                                     TDateTime Data) {
  const QVariant tipo = TipoDaData(Empresa, Revenda, BancoDados, Data);
  if (tipo.isNull()) return 0;
  const QString dia = ZynUtils::DiaDaSemana(1, Data);
  if (tipo.toString() == u"F") return dia == u"Domingo" ? 2 : 1;
  return dia == u"Sábado" || dia == u"Domingo" ? 2 : 0;
}

// The calendar row outranks the day of the week: a Saturday listed as "N" is a working day, and a
// Tuesday listed as anything else is not. Without a row, the days numbered 1 (Sunday) and 7
// (Saturday) are the ones refused.
bool TdmIntegracaoFinanceiraServer::DiaUtilCalendario(int Empresa, int Revenda, const QString &BancoDados,
                                                      TDateTime Data) {
  const QVariant tipo = TipoDaData(Empresa, Revenda, BancoDados, Data);
  if (!tipo.isNull()) return tipo.toString() == u"N";
  const int dia = runtime::DayOfWeek(Data);
  return dia != 1 && dia != 7;
}

namespace {

// A broken calendar stops the writer with Erro and a message instead of a wait without end.
bool SemDiaUtil(bool &Erro, int Revenda, TDateTime Inicio, TDBXCallback *cbPfMensagem) {
  // Erro arrives by reference because this helper is no member of the module. It returns false so
  // that the callers can end with its result directly, after they have put their own date back.
  Erro = true;
  UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Calendário da revenda %1 sem dia útil no ano seguinte a %2.")
                                         .arg(Revenda)
                                         .arg(runtime::FormatDateTime(QStringLiteral("dd/mm/yyyy"), Inicio)));
  return false;
}

}  // namespace

// Moves Data forward to the first working day, counting Data itself: a working day stays as it is,
// and a Saturday without calendar rows becomes Monday. The test covers the starting day and the
// 366 after it. On failure Data goes back to its first value, Erro is set and the user gets the
// message.
bool TdmIntegracaoFinanceiraServer::AvancaDiaUtil(int Empresa, int Revenda, const QString &BancoDados,
                                                  TDateTime &Data, TDBXCallback *cbPfMensagem) {
  const TDateTime inicio = Data;
  for (int i = 0; i <= kDiasSemDiaUtil; ++i, Data += 1)
    if (DiaUtilCalendario(Empresa, Revenda, BancoDados, Data)) return true;
  Data = inicio;
  return SemDiaUtil(Erro, Revenda, inicio, cbPfMensagem);
}

// Moves Data past non-working days by the jump TipoDiaNaoUtil gives, and judges the day again
// after each jump. From Saturday the 3rd it goes to Monday the 5th, and if that Monday is a
// holiday, on to Tuesday the 6th. The calendar is that of Aplicacao's own company and dealership,
// not of the invoice's. Past 366 days Data is restored and Erro is set.
bool TdmIntegracaoFinanceiraServer::PulaDiasNaoUteis(const QString &BancoDados, TDateTime &Data,
                                                     TDBXCallback *cbPfMensagem) {
  const TDateTime inicio = Data;
  for (int n = TipoDiaNaoUtil(BancoDados, Data); n != 0; n = TipoDiaNaoUtil(BancoDados, Data)) {
    Data += n;
    if (Data - inicio > kDiasSemDiaUtil) {
      Data = inicio;
      return SemDiaUtil(Erro, Aplicacao->Revenda(), inicio, cbPfMensagem);
    }
  }
  return true;
}

// Adds Dias working days, not counting the starting day: a Friday plus 2 gives Tuesday when Monday
// is a working day. With Dias at zero or below, Data does not change, even if it falls on a
// weekend.
bool TdmIntegracaoFinanceiraServer::SomaDiasUteis(int Empresa, int Revenda, const QString &BancoDados,
                                                  TDateTime &Data, int Dias, TDBXCallback *cbPfMensagem) {
  for (int contados = 0; contados < Dias; ++contados) {
    // The search runs on a copy that starts one day later, since AvancaDiaUtil would stay on Data
    // if Data were a working day. When a search fails, Data keeps the last working day reached, so
    // callers must look at the result before using it.
    TDateTime proximo = Data + 1;
    if (!AvancaDiaUtil(Empresa, Revenda, BancoDados, proximo, cbPfMensagem)) return false;
    Data = proximo;
  }
  return true;
}

// Gives the number of days to jump, 0 for a day that can stay. Just kind 1 of the calendar is
// taken here; a holiday on a Sunday comes back as kind 2 and is handled by the Sunday test below,
// which jumps 1 and not 2. A holiday on a Saturday jumps 1 to Sunday, which is then judged by
// itself.
int TdmIntegracaoFinanceiraServer::TipoDiaNaoUtil(const QString &BancoDados, TDateTime Data) {
  if (TipoDiaCalendario(Aplicacao->Empresa(), Aplicacao->Revenda(), BancoDados, Data) == 1) return 1;
  // A weekend is a weekend whether or not the calendar lists the day: a condition that keeps its
  // due dates off weekends left a title due on a Saturday of a month not yet in the calendar. (A
  // row for a weekend day other than a holiday already read as a weekend.)
  const QString dia = ZynUtils::DiaDaSemana(1, Data);
  if (dia == u"Domingo") return 1;
  if (dia == u"Sábado") return 2;
  return 0;
}

int TdmIntegracaoFinanceiraServer::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

// Copies the rows into memory and closes the query at once, even when the copy raises. The callers
// can then walk and edit the rows, as TrocaValor does, with no cursor left open on the caller's
// connection.
void TdmIntegracaoFinanceiraServer::CopiaPara(TSQLDataSet &Origem, data::ClientDataSet &Destino) {
  Origem.Open();
  const auto fecha = qScopeGuard([&Origem] { Origem.Close(); });
  ZynUtils::CopiaRegistros(Destino, Origem.Dados());
}

QString TdmIntegracaoFinanceiraServer::ValorSQL(double Valor) {
  return ZynUtils::FormataNumeroSQL(QStringLiteral("########0.00"), Valor);
}

QString TdmIntegracaoFinanceiraServer::DataSQL(const QString &BancoDados, TDateTime Data) {
  return ZynUtils::DataPSql(BancoDados, Data);
}

QString TdmIntegracaoFinanceiraServer::DataHoraSQL(const QString &BancoDados, TDateTime Data) {
  return ZynUtils::DataHoraPSql(BancoDados, Data);
}

// Goes through a parameter so that LiteralSQL does the quoting, which is how text must enter the
// statements built here. A null variant leaves the parameter unset, so it stays distinct from an
// empty text.
QString TdmIntegracaoFinanceiraServer::TextoSQL(const QVariant &Texto) {
  data::Param p;
  if (!Texto.isNull()) p.SetAsString(Texto.toString());
  return UModuloDados::LiteralSQL(p);
}

// For titles written without accounting: with both markers gone, the insert is left with its plain
// columns and values. Removing just one would leave the two lists with different lengths.
QString TdmIntegracaoFinanceiraServer::RemoveMarcadoresIntegracao(const QString &Comando) {
  QString c = Comando;
  return c.replace(CampoIntegracao, QString()).replace(ValorIntegracao, QString());
}

// Works in two stages: the outer markers expand into column names and a second pair of markers,
// and those then receive the numbers. The order matters, since the number markers do not exist
// until the second replacement has run. Dealership 2 and reference 15 end as
// ",REVENDA_REFCRUZADA,REFCRUZADA" in the columns and ",2,15" in the values.
QString TdmIntegracaoFinanceiraServer::PreencheMarcadoresIntegracao(const QString &Comando, int RevendaRefCruzada,
                                                                    int RefCruzada) {
  QString c = Comando;
  c.replace(CampoIntegracao, QStringLiteral(",REVENDA_REFCRUZADA,REFCRUZADA"));
  c.replace(ValorIntegracao, QStringLiteral(",@REVENDA_REFCRUZADA@,@REFCRUZADA@"));
  c.replace(QStringLiteral("@REVENDA_REFCRUZADA@"), QString::number(RevendaRefCruzada));
  c.replace(QStringLiteral("@REFCRUZADA@"), QString::number(RefCruzada));
  return c;
}

// Valores are joined as they come, so each must already be an SQL literal (see TextoSQL, ValorSQL
// and DataSQL), in the same order as Colunas. Both markers stand last in their lists, which keeps
// columns and values paired whether they are later filled or removed.
QString TdmIntegracaoFinanceiraServer::InsertTitulo(const QString &Colunas, const QStringList &Valores) {
  return QStringLiteral("insert into FIN_TITULO (") + Colunas + CampoIntegracao + QStringLiteral(") values (") +
         Valores.join(QStringLiteral(", ")) + ValorIntegracao + u')';
}

// The request GravaTituloContabil takes for a payable. Passing a request, rather than a null
// pointer, is what turns the accounting on. Caixa keeps the default of its type.
TPedidoRefCruzada TdmIntegracaoFinanceiraServer::PedidoTituloPagar(int Banco, int Origem) {
  TPedidoRefCruzada pedido;
  pedido.Banco = Banco;
  pedido.Origem = Origem;
  pedido.TipoTitulo = QStringLiteral("CP");
  pedido.Movimento = QStringLiteral("LC");
  pedido.Codigo = QStringLiteral("S");
  pedido.PagarReceber = QStringLiteral("P");
  return pedido;
}

// Builds the posting data from the current row of cdsInformacaoNota, so CarregaInformacaoNota must
// have run and the row must be the right invoice. Operacao and OperacaoMovimento both take the
// invoice's OPERACAO. A null date goes out as the date-time zero, and the text is in the default
// format LancaContabilidade reads. Fields not set here keep their defaults.
TLancamentoContabil TdmIntegracaoFinanceiraServer::LancamentoDaNota(const QString &Titulo, const QString &Duplicata) {
  TLancamentoContabil lancamento;
  lancamento.Operacao = lancamento.OperacaoMovimento = cdsInformacaoNota.FieldValues(QStringLiteral("OPERACAO")).toInt();
  lancamento.Usuario = cdsInformacaoNota.FieldValues(QStringLiteral("USUARIO")).toInt();
  const QVariant data = cdsInformacaoNota.FieldValues(QStringLiteral("DTA_ENTRADA_SAIDA"));
  lancamento.DataMovimento =
      runtime::DateTimeToStr(data.isNull() ? TDateTime(0) : cdsInformacaoNota.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).AsDateTime());
  lancamento.Duplicata = Duplicata;
  lancamento.Titulo = Titulo;
  return lancamento;
}

// Writes a title and, when Pedido is given, ties it to the accounting in three steps: find the
// cross reference, insert the title with it, post the entry. With a null Pedido the markers are
// removed, the title is inserted and Lancamento is not read. Each false result also sets Erro, so
// a caller that ignores the result still makes the integration fail.
bool TdmIntegracaoFinanceiraServer::GravaTituloContabil(const QString &Comando, int Empresa, int Revenda,
                                                        const TPedidoRefCruzada *Pedido,
                                                        const TLancamentoContabil &Lancamento,
                                                        TDBXCallback *cbPfMensagem) {
  QString comando;
  if (Pedido) {
    int revendaRef = 0;
    QString texto;
    const int ref = dmIntegracaoContabil.BuscaRefCruzada(Empresa, Revenda, Pedido->Caixa, Pedido->Banco,
                                                         Pedido->Origem, Pedido->TipoTitulo, Pedido->Movimento,
                                                         Pedido->Codigo, revendaRef, texto, cbPfMensagem, true,
                                                         Pedido->PagarReceber);
    // No reference was found: leave before the insert, so that no title asked for with accounting
    // is written without one.
    if (ref == -1) {
      Erro = true;
      return false;
    }
    comando = PreencheMarcadoresIntegracao(Comando, revendaRef, ref);
  } else {
    comando = RemoveMarcadoresIntegracao(Comando);
  }
  // A database error becomes Erro and a false result; any other exception goes up to the caller.
  try {
    sdsIntegraFinanceiro.SetCommandText(comando);
    sdsIntegraFinanceiro.ExecSQL(true);
  } catch (const data::DataError &) {
    Erro = true;
    return false;
  }
  if (!Pedido) return true;
  // The entry is posted on the connection the insert has just used, so both belong to the same
  // transaction. If the posting fails, the title is already inserted and is not deleted here:
  // undoing it is up to whoever ends the transaction.
  const bool lancou = dmIntegracaoContabil.LancaContabilidade(
      Lancamento.Tipo, *sdsIntegraFinanceiro.SQLConnection, Empresa, Revenda, Lancamento.Operacao,
      Lancamento.OperacaoMovimento, Lancamento.Usuario, cbPfMensagem, QStringLiteral("null"),
      Lancamento.DataMovimento, 0, Lancamento.Duplicata, Lancamento.RefCruzada, Lancamento.Titulo);
  if (!lancou) Erro = true;
  return lancou;
}

// Stores the session id before the library is started, because the same id is needed again when
// the module is destroyed. Without Aplicacao the database version goes as an empty text.
bool TdmIntegracaoFinanceiraServer::IniciaSessaoFinanceiro() {
  iPvIDSessao = UIntegracaoFinanceira::IDSessaoAtual();
  return siblings::CurrentQDFinanceiro01().InicializaFinanceiro01(Aplicacao ? Aplicacao->VersaoBD() : QString(),
                                                                  iPvIDSessao);
}

// Starts the library session first and then asks for its version. The result is that of the start
// alone: the version and the flag are set even when it fails. The flag matters later, since
// CarregaCondicoesNota neither groups nor retypes the conditions while it is on.
bool TdmIntegracaoFinanceiraServer::CriadmServer(QString &pVersaoDll, bool pEhFrenteCaixa) {
  const bool ok = IniciaSessaoFinanceiro();
  pVersaoDll = siblings::CurrentQDFinanceiro01().VersaoFinanceiro01();
  bPvEhFrenteCaixa = pEhFrenteCaixa;
  return ok;
}

bool TdmIntegracaoFinanceiraServer::CriaAdiantamentoTEF(
    data::Connection *cPfConexao, int iPfEmpresa, int iPfRevenda, int iPfOperacao, int iPfCliente, int iPfBanco,
    int iPfUsuario, const QString &sPfNroLote, int iPfParcelas, int iPfOrigem, int iPfDepartamento, double dPfValor,
    const QString &sPfBancoDados, const QString &sPfHistorico, const QString &tPfDataOperacao, int &iPfTitulo,
    QString &vMensagemErro, TDBXCallback *cbPfMensagem, int iPfOrigemCartao, bool PixStoneBanking, int iPfGrupo,
    int iPfTransacao, int iPfCondPag, double dPfTaxaAdmin) {
  siblings::QDFinanceiro01 &dll = siblings::CurrentQDFinanceiro01();
  // The library is handed the application context and this connection before the operation itself.
  // Keep this order here and in CriaAdiantamentoTitulo, or the operation would start without the
  // context of its own call.
  dll.AtualizaTAplicacaoFinanceiro01(Aplicacao, cPfConexao, 0);
  return dll.CriaAdiantamentoTEF(cPfConexao, iPfEmpresa, iPfRevenda, iPfOperacao, iPfCliente, iPfBanco, iPfUsuario,
                                 sPfNroLote, iPfParcelas, iPfOrigem, iPfDepartamento, dPfValor, sPfBancoDados,
                                 sPfHistorico, tPfDataOperacao, iPfTitulo, vMensagemErro, cbPfMensagem, iPvIDSessao,
                                 iPfOrigemCartao, PixStoneBanking, iPfGrupo, iPfTransacao, iPfCondPag, dPfTaxaAdmin);
}

bool TdmIntegracaoFinanceiraServer::CriaAdiantamentoTitulo(data::Connection *pConexao, int pEmpresa, int pRevenda,
                                                           int pOperacaoPagto, int pNroPagamento,
                                                           const QString &pBancoDados, const QString &pHistorico,
                                                           const QString &pTipo, int &vTitulo, QString &vDuplicata,
                                                           QString &vMensagemErro, TDBXCallback *cbPfMensagem) {
  siblings::QDFinanceiro01 &dll = siblings::CurrentQDFinanceiro01();
  dll.AtualizaTAplicacaoFinanceiro01(Aplicacao, pConexao, 0);
  return dll.CriaAdiantamentoTitulo(pConexao, pEmpresa, pRevenda, pOperacaoPagto, pNroPagamento, pBancoDados,
                                    pHistorico, pTipo, vTitulo, vDuplicata, vMensagemErro, cbPfMensagem,
                                    iPvIDSessao);
}

namespace {

// Gives an empty text for an empty one, where reading the first character by index would not be
// allowed.
QString Primeira(const QString &Texto) { return Texto.left(1); }

// The line tables an invoice is matched on.
QString LinhaDaNota(const QString &Tabela, const QString &Apelido) {
  // The subquery refers to MC, so it works just inside a select that names FAT_MOVIMENTO_CAPA that
  // way. CarregaInformacaoNota also cuts this text at " where " to reuse the condition alone, so
  // the lower-case word with its spaces must stay and must come once.
  return QStringLiteral("select 1 from %1 %2 where %2.EMPRESA = MC.EMPRESA and %2.REVENDA = MC.REVENDA and "
                        "%2.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and %2.SERIE_NOTA_FISCAL = "
                        "MC.SERIE_NOTA_FISCAL and %2.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and %2.CONTADOR = MC.CONTADOR")
      .arg(Tabela, Apelido);
}

QString ExisteLinha(const QString &Tabela, const QString &Apelido) {
  return QStringLiteral("(case when exists (%1) then 'S' else 'N' end)").arg(LinhaDaNota(Tabela, Apelido));
}

// The EXISTS that picks the invoices of a mixed operation by Tipo.
QString FiltroTipo(const QString &Tipo) {
  const QString item = LinhaDaNota(QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("MI"));
  // Added to the item subquery, not to the outer select: it needs MI, the item's alias, and so
  // asks for one and the same item to meet both conditions.
  const QString substituicao = QStringLiteral(
      " and exists (select 1 from GER_CODIGO_TRIBUTACAO CT where CT.EMPRESA = MI.EMPRESA and "
      "CT.CODIGO_TRIBUTACAO = MI.CODIGO_TRIBUTACAO and CT.SUBSTITUICAO = 'S')");
  QString cond;
  // The order of the tests matters. "B" alone is caught first; a longer type that begins with B,
  // and "D" or a longer one that begins with D, fall to the second test, which also asks for the
  // substitution code. "S" and "Z" look at services, "P", "N" and "T" at any item, "V" at
  // vehicles. Any other type needs an item with the substitution code.
  if (Tipo == u"B")
    cond = item + QStringLiteral(" and MI.TIPO_PEDIDO_RENAULT = 490");
  else if (Tipo == u"D" || Tipo.startsWith(u'B') || Tipo.startsWith(u'D'))
    cond = item + QStringLiteral(" and MI.TIPO_PEDIDO_RENAULT = 490") + substituicao;
  else if (Tipo == u"S" || Tipo == u"Z")
    cond = LinhaDaNota(QStringLiteral("FAT_MOVIMENTO_SERVICO"), QStringLiteral("MS"));
  else if (Tipo == u"P" || Tipo == u"N" || Tipo == u"T")
    cond = item;
  else if (Tipo == u"V")
    cond = LinhaDaNota(QStringLiteral("FAT_MOVIMENTO_VEICULO"), QStringLiteral("MV"));
  else
    cond = item + substituicao;
  // Starts with "and" because it is appended to a select that already has its where.
  return QStringLiteral(" and exists (%1)").arg(cond);
}

// Translates the type that picks invoices into the TIPO_OPERACAO kept on the conditions: "B" reads
// those of "N", and "D" those of "T". "V" gives an empty text, which CarregaCondicoesNota takes as
// no filter by type; the other types pass unchanged.
QString TipoCondicao(const QString &Tipo) {
  if (Tipo == u"B") return QStringLiteral("N");
  if (Tipo == u"D") return QStringLiteral("T");
  if (Tipo == u"V") return QString();
  return Tipo;
}

}  // namespace

// Runs one integration from start to end: reset the state, load the invoice, settle which kind of
// run it is, then cancel ("C"), integrate ("N") or return ("D"). The result is the opposite of
// Erro, so an operation with no invoice or no conditions counts as success with nothing to do.
// Exceptions are not turned into a result here; they reach the caller after the cleanup below.
bool TdmIntegracaoFinanceiraServer::IntegraFinanceiro(data::Connection &Conexao, int Empresa, int Revenda,
                                                      int FatOperacao, const QString &BancoDados,
                                                      const QString &NotaFatura, const QString &TipoIntegracao,
                                                      const QString &DataProcessamento,
                                                      TDBXCallback *cbPfMensagem, int pUsuario, const QString &Tipo,
                                                      const QString &TestaCaixaAberto, int AOperacaoAnterior) {
  UsuarioIntegracao = pUsuario;
  Erro = false;
  ValorBaseDemaisOperacao = -1;  // every call shares the PCC base anew
  sdsAuxiliarB.Close();
  NotaFiscalFatura = NotaFatura.isEmpty() ? QChar() : NotaFatura.at(0);
  sPvFatura.clear();  // the receivables' number is the operation's own, never an earlier one's
  DataAtual = runtime::StrToDateTime(DataProcessamento);
  for (TSQLDataSet *ds : {&sdsIntegraFinanceiro, &sdsAuxiliar, &sdsAuxA}) ds->Close();
  // Everything, numbers and statistics included, runs in the caller's transaction: a second
  // transaction would not see the caller's uncommitted rows and could wait on its locks.
  for (const auto &ds : SQLDataSets()) ds->SQLConnection = &Conexao;
  ValorTotalFaturado = 0;
  ValorTotalNota = 0;
  ValorAdTroco = 0;
  bClienteEspecial = false;

  // Runs on every way out from here on, early returns and exceptions included, so no dataset stays
  // open on the caller's connection. Being declared before the return plan, it is executed after
  // that plan is gone.
  const auto fim = qScopeGuard([this] {
    ValorAdTroco = 0;
    for (data::ClientDataSet *c : {&cdsInformacaoNota, &cdsInformacaoFormula, &cdsCondicoesNota, &cdsCondicaoDias,
                                   &cdsTitulosLancados, &cdsDevolucoes, &cdsPagamentoPorConta, &cdsFormaPagamento})
      c->Close();
    for (TSQLDataSet *s : {&sdsIntegraFinanceiro, &sdsInformacaoNota, &sdsInformacaoFormula, &sdsCondicoesNota,
                           &sdsCondicaoDias, &sdsTaxaAdministradora, &sdsTitulosLancados, &sdsSaldoCaixa,
                           &sdsDevolucoes, &sdsPagamentoPorConta, &sdsVeiPagamento, &sdsFormaPagamento,
                           &sdsParametro, &sdsAuxiliar, &sdsAux})
      s->Close();
  });

  if (!CarregaInformacaoNota(Empresa, Revenda, FatOperacao, Tipo)) return !Erro;
  cdsInformacaoNota.First();
  if (cdsInformacaoNota.IsEmpty()) return !Erro;
  // Reads the current row at the moment of the call and keeps no copy: once cdsInformacaoNota is
  // loaded again, the same call gives the new row's value.
  const auto nota = [this](const char *c) { return cdsInformacaoNota.FieldValues(QString::fromLatin1(c)); };

  QString tipoIntegracao = Primeira(TipoIntegracao);
  // Except in a cancellation, an invoice of subtype "D" decides the run by itself, whatever the
  // caller sent. With an original operation it becomes a return against that sale; without one
  // there is nothing to return against, and it is integrated as an ordinary invoice.
  if (tipoIntegracao != u"C" && nota("SUBTIPO_TRANSACAO").toString() == u"D")
    tipoIntegracao = nota("FATOPERACAO_ORIGINAL").isNull() ? QStringLiteral("N") : QStringLiteral("D");

  if (tipoIntegracao == u"C") {
    if (!CarregaCondicoesNota(Empresa, Revenda, FatOperacao, Tipo)) return !Erro;
    // The cancellation clears Erro when it starts: a failed re-opening of advances is kept apart
    // and fails the integration afterwards.
    bool adiantamentosReabertos = true;
    if (nota("NOTA_VEICULO").toString() == u"S")
      adiantamentosReabertos = VerificaADCR(Conexao, Empresa, Revenda, FatOperacao, nota("OPERACAO").toInt());
    FamiliaTitulos(QStringLiteral("CancelaIntegracaoNota"), Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
    if (!adiantamentosReabertos) Erro = true;
  } else if (tipoIntegracao == u"N") {
    if (!CarregaCondicoesNota(Empresa, Revenda, FatOperacao, Tipo)) return !Erro;
    // A first value taken from the first condition; ProcessaCondicoesPagamento judges the customer
    // again for each condition.
    bClienteEspecial = VerificaSeClienteEspecial(Empresa, nota("CLIENTE").toInt(),
                                                 cdsCondicoesNota.FieldValues(QStringLiteral("CONDICAO")).toInt());
    ProcessaCondicoesPagamento(Empresa, Revenda, FatOperacao, BancoDados, QStringLiteral("N"), cbPfMensagem, Tipo,
                               TestaCaixaAberto, AOperacaoAnterior);
    // Has to follow the condition loop, which builds the totals written here, ValorTotalNota and
    // ValorTotalFaturado. The time of day is cut off so that the statistics hold whole dates.
    AtualizaEstatisticaCliente(nota("CLIENTE").toInt(), BancoDados, std::trunc(DataAtual));
    const QString tipo = nota("TIPO").toString(), subtipo = nota("SUBTIPO_TRANSACAO").toString();
    const auto familia = [&](const char *nome) {
      FamiliaTitulos(QString::fromLatin1(nome), Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
    };
    // The families do not look at Erro between them: each runs and each may set it.
    if (tipo == u"E" && subtipo == u"N") familia("AtualizaIndiceTitulosVeiculo");
    if (tipo == u"S" && subtipo == u"N") familia("AtualizaVencimentoTituloVeiculo");
    familia("AtualizaVencimentoGarantiaBancaria");
    familia("GeraTitulosFormulaCusteio");
    familia("GeraTituloICMSST");
    // Replaces the count the condition loop left behind. The families above this line still see
    // the loop's count, and the tax families below start from 1, so moving a call across this line
    // changes what it reads.
    ParcelasProcessadas = 1;
    // These tax titles belong to invoices of subtype "N". A return without an original sale also
    // comes through this branch, and it must not create them.
    if (subtipo == u"N") {
      familia("GeraTituloDIFAL");
      if (nota("NOTA_SERVICOS").toString() == u"N") familia("GeraTituloFCP");
      familia("GeraTituloICMSAntecipado");
      familia("GeraTituloICMSRetidoRecolher");
      familia("GeraTituloFunrural");
    }
  } else if (tipoIntegracao == u"D") {
    if (!CarregaCondicoesNota(Empresa, Revenda, FatOperacao, Tipo)) return !Erro;
    // The plan lives just for this branch and is reached through a global pointer, which
    // MontaTitulosDevolucao and PlanoTemTitulosCartao test before use. The guard is declared after
    // the plan, so the pointer is cleared before the object is destroyed, also on an exception.
    UNotaFiscalDevolucao::TNotaFiscalDevolucao plano(this, Aplicacao);
    UNotaFiscalDevolucao::NotaFiscalDevolucao = &plano;
    const auto solta = qScopeGuard([] { UNotaFiscalDevolucao::NotaFiscalDevolucao = nullptr; });
    ProcessaCondicoesPagamento(Empresa, Revenda, FatOperacao, BancoDados, QStringLiteral("D"), cbPfMensagem, Tipo,
                               TestaCaixaAberto, AOperacaoAnterior);
    // Date and number are taken before the information is loaded again without Tipo. From then on
    // the dataset holds each invoice of the operation, not just those FiltroTipo had kept, and its
    // current row may be another one.
    DataDevolucao = UIntegracaoFinanceira::Consultas::CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA");
    NotaDevolucao = nota("NUMERO_NOTA_FISCAL").toInt();
    CarregaInformacaoNota(Empresa, Revenda, FatOperacao, QString());
    FamiliaTitulos(QStringLiteral("LancaDevolucaoNota"), Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  }
  return !Erro;
}

namespace {

// Whether the condition loop writes titles for a condition of the kind on an invoice of TipoNota.
bool EscreveTitulos(const QString &Tipo, const QString &TipoNota) {
  // The length test is needed because a text search would also accept an empty kind, or several
  // letters that happen to stand together in the list. "V" counts on an entry invoice alone, the
  // one case where the loop acts on it.
  if (Tipo.size() != 1) return false;
  return QStringLiteral("ABCDFHNPQRT").contains(Tipo) || (Tipo == u"V" && TipoNota == u"E");
}

// The walk over the payment conditions of one invoice operation: the call, the invoice values
// every family reads, and the advance leftover the loop carries.
struct TLacoCondicoes {
  TLacoCondicoes(TdmIntegracaoFinanceiraServer &Modulo, int E, int R, int F, const QString &B, TDBXCallback *cb,
                 const QString &T, int Anterior)
      : M(Modulo), Empresa(E), Revenda(R), FatOperacao(F), BancoDados(B), cbPfMensagem(cb), Tipo(T),
        AOperacaoAnterior(Anterior) {}
  TdmIntegracaoFinanceiraServer &M;
  const int Empresa, Revenda, FatOperacao;
  // BancoDados and Tipo are held as references to the caller's texts, so this object must not live
  // longer than the call that made it.
  const QString &BancoDados;
  TDBXCallback *cbPfMensagem;
  const QString &Tipo;
  const int AOperacaoAnterior;
  QVariant OperacaoOrigem;  // the invoice's FATOPERACAO_ORIGINAL
  int Contato = 0, Departamento = 0, Operacao = 0, NumeroNota = 0;
  double SobraAdiantamento = 0;  // taken by the next advance condition with services, once

  QVariant Nota(const char *c) const { return M.cdsInformacaoNota.FieldValues(QString::fromLatin1(c)); }
  // The grouped form has no card-refund column: a missing column reads as null.
  QVariant CampoCondicao(const char *c) const {
    const data::Field *f = M.cdsCondicoesNota.FindField(QString::fromLatin1(c));
    return f ? f->Value() : QVariant();
  }
  // Read again at each use, so whatever follows TrocaValor works with the changed amount. A null
  // amount reads as zero.
  double Valor() const { return CampoCondicao("VAL_OPERACAO_CONDICAO").toDouble(); }
  // Changes the copy in memory, not the condition in the database. The later steps for this
  // condition, the settlement and the gate pass among them, then see the new amount through the
  // dataset.
  void TrocaValor(double v) {
    M.cdsCondicoesNota.Edit();
    M.cdsCondicoesNota.SetFieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO"), v);
    M.cdsCondicoesNota.Post();
  }
  // Reads the payment found by the last search. It is used here after ProcessaAdiantamentosOS or
  // CarregaTitulosPagamentoProposta has reported a find.
  QVariant FormaPagamento(const char *c) const { return M.cdsFormaPagamento.FieldValues(QString::fromLatin1(c)); }
  void Familia(const char *nome, bool integraContabil = false) {
    M.FamiliaTitulos(QString::fromLatin1(nome), Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem,
                     integraContabil);
  }
  // A plan that cannot be built stops the loop before its next condition.
  void PlanoDevolucao(const QStringList &tipos) {
    try {
      for (const QString &tipo : tipos) M.MontaTitulosDevolucao(tipo, OperacaoOrigem.toInt(), cbPfMensagem);
    } catch (const std::exception &) {
      M.Erro = true;
    }
  }
  // Writes the gate pass with the condition's present amount, so it must come after any
  // TrocaValor. A revendaTitulo of 0 means the title belongs to the invoice's own dealership;
  // GravaPortaria fills that in.
  void Portaria(double titulo, int cliente, const QString &duplicata, const char *tipo, int revendaTitulo) {
    M.GravaPortaria(Empresa, Revenda, titulo, FatOperacao, cliente, Departamento, duplicata, QStringLiteral("null"),
                    QString::fromLatin1(tipo), QStringLiteral("N"), Valor(), revendaTitulo);
  }

  // Advance conditions "A" and "B": the change left as the customer's advance, then the advance
  // the condition settles.
  void Adiantamento(bool tipoB, bool integraContabil) {
    if (Valor() < 0) {
      // Change left with the dealership becomes an advance of the customer.
      double titulo = 0;
      QString duplicata;
      M.GeraAdiantamentoCliente(Empresa, Revenda, FatOperacao, BancoDados, titulo, duplicata, QStringLiteral("P"),
                                cbPfMensagem, integraContabil);
      // Zero means that no such customer was found, and the pass then goes to the invoice's
      // customer.
      int cliente = M.BuscaClienteAlienacao(Empresa, Revenda, Contato);
      if (cliente == 0) cliente = Nota("CLIENTE").toInt();
      Portaria(titulo, cliente, duplicata, "AD", 0);
    } else if (tipoB) {
      M.AtualizaOperacaoTitulosProposta(Empresa, Revenda, Contato, Operacao, NumeroNota, u'B', cbPfMensagem);
    }
    const int condicao = CampoCondicao("CONDICAO").toInt();
    bool achou;
    // For typed or grouped conditions the number searched for comes from IDENTIFICACAO: " 12 "
    // gives 12. A text that is not a whole number, such as "A12", falls back to CONTADOR.
    // Conditions loaded the plain way use CONTADOR directly and skip the balance check below.
    if (!Tipo.isEmpty() || CampoCondicao("REINTEGRACAO_SEPARADA").toString() == u"S") {
      bool inteiro = false;
      int nroDias = CampoCondicao("IDENTIFICACAO").toString().trimmed().toInt(&inteiro);
      if (!inteiro) nroDias = CampoCondicao("CONTADOR").toInt();
      achou = M.ProcessaAdiantamentosOS(Empresa, Revenda, Contato, condicao, nroDias, cbPfMensagem);
      if (achou && Nota("TOT_SERVICOS").toDouble() > 0) {
        if (SobraAdiantamento > 0) {
          TrocaValor(Valor() + SobraAdiantamento);
          SobraAdiantamento = 0;
        }
        // Compares the condition with what the advance still holds. Say the condition is 100.00
        // and the balance 80.00: if another advance follows, 20.00 goes to SobraAdiantamento and
        // the condition becomes 80.00. A next advance condition of 50.00 then starts as 70.00.
        // With no further advance, Erro is set, yet this condition is still carried to its end.
        const double saldo = M.retornaSaldoAd(Empresa, Revenda, FormaPagamento("REVENDA_TITULO").toInt());
        if (Valor() - saldo > 0.001) {
          if (M.VerificaProxAdiantamento(Empresa, Revenda, FormaPagamento("REVENDA_TITULO").toInt())) {
            // Cut in cents: 10.00 - 9.99 is 0.00999... in floating point and cutting that
            // would lose the cent the next advance condition must take.
            const double diferenca = (Valor() - saldo) * 100.0;
            SobraAdiantamento = std::trunc(diferenca + std::copysign(1e-6, diferenca)) / 100.0;
            TrocaValor(Valor() - SobraAdiantamento);
          } else {
            M.Erro = true;
          }
        }
      }
    } else {
      achou = M.ProcessaAdiantamentosOS(Empresa, Revenda, Contato, condicao, CampoCondicao("CONTADOR").toInt(), cbPfMensagem);
    }
    if (!achou) return;
    // Change left to the customer (or a condition of 0.00) pays nothing on the advance found: a
    // settlement of it wrote a negative payment that opened the advance again by the change, which
    // the new advance above already holds, and a gate pass for it.
    if (Valor() < 0.001) return;
    const int revendaTitulo = FormaPagamento("REVENDA_TITULO").toInt();
    M.BaixaAdiantamento(Empresa, Revenda, Operacao, BancoDados, cbPfMensagem, revendaTitulo, condicao,
                        integraContabil);
    Portaria(FormaPagamento("TITULO").toDouble(), FormaPagamento("CLIENTE").toInt(),
                  FormaPagamento("DUPLICATA").toString(), "AD", revendaTitulo);
  }

  // The vehicle proposal's checks ("H") or cards ("R").
  void TitulosProposta(QChar tipoPagto, int tipo, const char *tipoTitulo) {
    // The proposal's titles are moved to the invoice's operation first, and the search then loads
    // the payment the pass is filled from. When nothing is found no pass is written, and this step
    // raises no error of its own.
    M.AtualizaOperacaoTitulosProposta(Empresa, Revenda, Contato, Operacao, NumeroNota, tipoPagto, cbPfMensagem);
    if (M.CarregaTitulosPagamentoProposta(Empresa, Revenda, Contato, tipo))
      Portaria(FormaPagamento("TITULO").toDouble(), FormaPagamento("CLIENTE").toInt(),
                    FormaPagamento("DUPLICATA").toString(), tipoTitulo, 0);
  }

  // Cards "Q" and "T": the titles of an earlier operation join this one, or the card bank's fee
  // and days; then one card title per instalment.
  void Cartao() {
    if (AOperacaoAnterior > 0) {
      // The titles of the earlier operation join this one; the bank is not looked up then.
      QString texto = QStringLiteral("LANCAMENTO REF. PEDIDO(S) : ");
      for (M.cdsInformacaoNota.First(); !M.cdsInformacaoNota.Eof(); M.cdsInformacaoNota.Next())
        texto += Nota("CONTATO").toString() + u' ';
      // The walk over the invoices leaves the dataset at its end. The rest of the run reads the
      // current row, so it has to go back to the first.
      M.cdsInformacaoNota.First();
      texto += QStringLiteral("OPERACAO FIN: ") + QString::number(Operacao);
      if (M.BuscaVeiculoNota(Empresa, Revenda, FatOperacao)) texto += M.sPvVeiculo;
      // The move is made for the company and dealership of Aplicacao, with those of the invoice as
      // a substitute when there is no Aplicacao. On this path Taxa is still the zero the loop set,
      // unless a QR payment supplies a fee below.
      M.sdsIntegraFinanceiro.SetCommandText(M.ComandoMoveOperacaoAnterior(
          BancoDados, Aplicacao ? Aplicacao->Empresa() : Empresa, Aplicacao ? Aplicacao->Revenda() : Revenda, Operacao,
          AOperacaoAnterior, texto));
      M.sdsIntegraFinanceiro.ExecSQL(true);
    } else {
      const QVariant banco = CampoCondicao("BANCO");
      // Values for a condition without a bank, or whose bank has no row: no fee and 30 days. A
      // bank row with a null number of days also means 30.
      M.Taxa = 0;
      M.NumeroDiasCartao = 30;
      if (!banco.isNull()) {
        M.sPvVencFixo.clear();
        M.sdsAux.Close();
        M.sdsAux.SetCommandText(QStringLiteral("select TAXA_ADMINISTRADORA, NUMERO_DIAS_CARTAO, VENCIMENTO_FIXO from "
                                               "FIN_BANCO where EMPRESA = %1 and REVENDA = %2 and BANCO = %3")
                                    .arg(Empresa)
                                    .arg(Revenda)
                                    .arg(banco.toInt()));
        M.sdsAux.Open();
        if (!M.sdsAux.Dados().IsEmpty()) {
          M.Taxa = M.sdsAux.Dados().FieldValues(QStringLiteral("TAXA_ADMINISTRADORA")).toDouble();
          const QVariant dias = M.sdsAux.Dados().FieldValues(QStringLiteral("NUMERO_DIAS_CARTAO"));
          M.NumeroDiasCartao = dias.isNull() ? 30 : dias.toInt();
          M.sPvVencFixo = M.sdsAux.Dados().FieldValues(QStringLiteral("VENCIMENTO_FIXO")).toString();
        }
        M.sdsAux.Close();
      }
    }
    M.ParcelasProcessadasCartao = 0;
    M.NumeroTituloCT = M.ValorTotal = M.ValorTotalPCC = 0;
    // The count as it stands: cut to a byte, 257 instalments made one title and -1 made 255.
    M.ParcelasCartao = CampoCondicao("NUMERO_PARCELAS_CARTAO").toInt();
    // The fee of a QR payment item is the one its titles carry: the instalments and their fees
    // are worked out with it, not with the bank's.
    const double taxaQR = M.PagamentoQR(Empresa, Revenda).value(QStringLiteral("TAXA_ADMINISTRADORA")).toDouble();
    if (taxaQR > 0) M.Taxa = taxaQR;
    // Needs the final Taxa and ParcelasCartao, and fills the shares and adjustments before the
    // first card title is generated. A change to either value after this line would not reach the
    // titles.
    M.CalculaParcelasCartao();
    // The counter goes up before the call, so three instalments are generated as 1, 2 and 3. That
    // is the same numbering CalculaParcelasCartao uses in iPvParcelaResto to mark the instalment
    // that takes the remainder.
    while (M.ParcelasProcessadasCartao != int(M.ParcelasCartao)) {
      ++M.ParcelasProcessadasCartao;
      Familia("GeraTitulosCartao");
    }
  }

  // Instalments "F": one payable (entry invoice) or receivable per instalment day.
  void Parcelas(const QString &tipoNota, bool integraContabil) {
    // Without its instalment days a condition would write no title and pass: the payable or
    // receivable of its value would be lost. The operation stops instead, saying why.
    if (M.cdsCondicaoDias.IsEmpty() && std::round(Valor() * 100) != 0) {
      M.Erro = true;
      UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Condição de pagamento %1 sem parcelas cadastradas: os "
                                                        "títulos da nota não foram gerados.")
                                             .arg(CampoCondicao("CONDICAO").toInt()));
      return;
    }
    // The withholdings' running shares are the operation's (reset by the loop), not the condition's.
    M.ValorTotal = M.ValorTotalPCC = 0;
    // Two counters run side by side: this one starts again for each condition, while
    // ParcelasProcessadas goes on through the operation. Conditions of 2 and 3 instalments count
    // 1, 2, 1, 2, 3 here and 1 to 5 there.
    M.ParcelasProcessadasCR = 0;
    for (M.cdsCondicaoDias.First(); !M.cdsCondicaoDias.Eof(); M.cdsCondicaoDias.Next()) {
      ++M.ParcelasProcessadas;
      ++M.ParcelasProcessadasCR;
      if (tipoNota == u"E") {
        Familia("GeraTitulosPagar", integraContabil);
      } else {
        const QVariant banco = CampoCondicao("BANCO");
        if (!banco.isNull()) {
          // Receivables take the fee from TAXA_ADMINISTRADORA_TR, another column than the one the
          // cards read. Without a bank, Taxa keeps the zero the loop gave it.
          M.Taxa = UConsultaValor::PrimeiroNumero(
              M.sdsAux, QStringLiteral("select TAXA_ADMINISTRADORA_TR from FIN_BANCO where EMPRESA = %1 "
                                       "and REVENDA = %2 and BANCO = %3")
                            .arg(Empresa)
                            .arg(Revenda)
                            .arg(banco.toInt()));
        }
        Familia("GeraTitulosReceber");
      }
    }
    // Feeds the customer's invoice statistics, which AtualizaEstatisticaCliente writes after the
    // loop. Purchases are left out because the total stands for what was billed to a customer.
    if (tipoNota != u"E") M.ValorTotalFaturado += Valor();
  }
};

}  // namespace

// Works in stages: reset the operation's totals, start the return plan if there is one, look ahead
// for the last condition with ordinary titles, then handle the conditions one by one. Failures are
// reported through Erro, not a result. It expects the invoice and the conditions to be loaded, and
// a return plan to be installed for "D".
void TdmIntegracaoFinanceiraServer::ProcessaCondicoesPagamento(int Empresa, int Revenda, int FatOperacao,
                                                               const QString &BancoDados,
                                                               const QString &TipoIntegracao,
                                                               TDBXCallback *cbPfMensagem, const QString &Tipo,
                                                               const QString &TestaCaixaAberto, int AOperacaoAnterior) {
  Erro = false;
  Integrou = false;
  ParcelasProcessadas = 0;
  ValorDevolucao = 0;
  ValorBaseDemaisOperacao = -1;
  ItensQRCondicoes.clear();
  TLacoCondicoes L(*this, Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem, Tipo, AOperacaoAnterior);
  const QString tipoNota = L.Nota("TIPO").toString();
  L.OperacaoOrigem = L.Nota("FATOPERACAO_ORIGINAL");
  // Both the run and the invoice must be of the return kind: a return without an original sale was
  // turned into "N" and is handled as an ordinary invoice here.
  const bool devolucao = Primeira(TipoIntegracao) == u"D" && L.Nota("SUBTIPO_TRANSACAO").toString() == u"D";
  L.Contato = L.Nota("CONTATO").toInt();
  L.Departamento = L.Nota("DEPARTAMENTO").toInt();
  L.Operacao = L.Nota("OPERACAO").toInt();
  L.NumeroNota = L.Nota("NUMERO_NOTA_FISCAL").toInt();
  data::ClientDataSet &cond = cdsCondicoesNota;

  cond.First();
  bool cartaoDaPrimeira = false;  // the card plan already took the first condition's value
  if (devolucao) {
    // These plans belong to the whole return and are built once, before any condition. The card
    // plan joins them when the first condition asks for it, and cartaoDaPrimeira then keeps the
    // loop from building it a second time for that condition.
    QStringList tipos{QStringLiteral("ADT"), QStringLiteral("FC")};
    cartaoDaPrimeira = L.CampoCondicao("DEVOLUCAO_AUTOMATICA").toString() == u"S" &&
                       L.CampoCondicao("DEVOLUCAO_AUTOMATICA_CARTAO").toString() == u"S";
    if (cartaoDaPrimeira) tipos << QStringLiteral("T");
    L.PlanoDevolucao(tipos);
  }
  // The withholdings are shared over every receivable title of the operation, whatever its
  // condition: only the operation's last receivable title takes what the others left, so the
  // titles add up to the invoice's amounts once.
  // The payables of a purchase share them the same way, by each condition's part of the invoice.
  tot_csll = tot_pis = tot_cofins = 0;
  ValorTotalPCCOperacao = 0;
  ValorBasePCC = 0;
  // Receives the operation's number, not an amount.
  ValorBasePCCOperacao = FatOperacao;
  // Looks ahead for the last condition of kind "F" or "N" that will write its own titles. With F,
  // T, N, A it ends with record 3 and a count of 2. Conditions refunded through the plan are
  // passed over: if one of them were marked as last, the remainder of the withholdings would wait
  // for a title that is not written.
  int ultimaParcelada = 0, parceladas = 0;
  for (cond.First(); !cond.Eof(); cond.Next()) {
    const QString tipo = L.CampoCondicao("TIPO_PAGTO").toString().left(1);
    const bool automatica = devolucao && L.CampoCondicao("DEVOLUCAO_AUTOMATICA").toString() == u"S" &&
                            !L.OperacaoOrigem.isNull();
    if ((tipo == u"F" || tipo == u"N") && !automatica) {
      ultimaParcelada = cond.RecNo();
      ++parceladas;
    }
  }
  const bool compra = tipoNota == u"E";
  // Puts the flags back even after an exception. Outside this loop a receivable or payable counts
  // as the operation's last, and so takes the whole remainder.
  const auto repoe = qScopeGuard([this] {
    bPvUltimaCondicaoReceber = bPvUltimaCondicaoPagar = true;
    bPvVariasCondicoesPagar = false;
  });
  bPvVariasCondicoesPagar = compra && parceladas > 1;
  // The condition that set Erro runs to its end; the next one does not start.
  for (cond.First(); !cond.Eof() && !Erro; cond.Next()) {
    // Marks the one condition found by the look-ahead, on the side that fits the invoice:
    // receivables for a sale, payables for a purchase. The other side is false throughout the
    // loop.
    bPvUltimaCondicaoReceber = !compra && cond.RecNo() == ultimaParcelada;
    bPvUltimaCondicaoPagar = compra && cond.RecNo() == ultimaParcelada;
    const QString tipo = L.CampoCondicao("TIPO_PAGTO").toString().left(1);
    // The customer's special arrangement is for a condition: each condition is judged on its own.
    // Taken from the first condition, an ordinary condition after a special one became a single
    // title due on the invoice date, and a special one after an ordinary one lost its instalments.
    bClienteEspecial =
        VerificaSeClienteEspecial(Empresa, L.Nota("CLIENTE").toInt(), L.CampoCondicao("CONDICAO").toInt());
    bool integraContabil = false;
    bool automatica = false;
    if (devolucao) {
      if (tipo != u"D" && tipo != u"C" && L.CampoCondicao("DEVOLUCAO_AUTOMATICA").toString() == u"S" &&
          !L.OperacaoOrigem.isNull()) {
        automatica = true;
        MontaParcelasClienteEspecial(Empresa);
        const bool comTitulosProprios = tipo == u"F" || tipo == u"N" || tipo == u"P" || tipo == u"T";
        const bool noCartao = L.CampoCondicao("DEVOLUCAO_AUTOMATICA_CARTAO").toString() == u"S";
        // Refunded on the sale's card titles: a later condition's value goes there too.
        if (noCartao) {
          if (!cartaoDaPrimeira) L.PlanoDevolucao({QStringLiteral("T")});
        } else if (comTitulosProprios) {
          L.PlanoDevolucao({tipo});
        }
        // The return's value is devolved or becomes a difference title, never dropped: the card
        // road of a sale without card titles falls to the condition's own titles, and a
        // condition with none the plan can draw on (a card one there, an advance, the proposal's
        // checks or cards, the used vehicle's credit) makes its whole value a difference title.
        // A kind that writes nothing off a return has nothing to refund either.
        const bool planejada = (noCartao || tipo == u"T") ? PlanoTemTitulosCartao() : comTitulosProprios;
        // Some cases: "F" refunded on cards, with no card title in the plan, falls back to its own
        // plan "F"; "T" in the same situation becomes a difference title; so does "A", which has
        // no plan of its own. An "F" not refunded on cards was planned above and adds nothing
        // here. After an error no further plan is tried.
        if (!Erro && !planejada && EscreveTitulos(tipo, tipoNota))
          L.PlanoDevolucao({comTitulosProprios && tipo != u"T" ? tipo : QStringLiteral("DIF")});
      }
      integraContabil = L.CampoCondicao("INT_CONTABIL_DEV").toString() == u"T";
    }
    // Holds for the first condition alone. Left on, it would keep later card conditions from
    // adding their value to the plan.
    cartaoDaPrimeira = false;
    // Stands before the jump for refunded conditions, so the total covers each sale condition
    // reached, whatever its kind.
    if (tipoNota == u"S") ValorTotalNota += L.Valor();
    // Picks the instalment days for the current condition according to bClienteEspecial, so it
    // must follow the judgement of the customer above. Parcelas walks the rows it loads.
    MontaParcelasClienteEspecial(Empresa);
    // Clears the fee of the condition before; otherwise a card's fee would reach a later condition
    // that has no bank. Cartao and Parcelas set it again when they find one.
    Taxa = 0;
    if (automatica) continue;  // refunded through the return plan
    if (tipo == u"A" || tipo == u"B") {
      L.Adiantamento(tipo == u"B", integraContabil);
    } else if (tipo == u"C" || tipo == u"D") {
      // Cash kinds come here on returns too, because the automatic refund above excludes "C" and
      // "D".
      GeraTituloCaixa(Empresa, Revenda, FatOperacao, BancoDados, TipoIntegracao.isEmpty() ? QChar() : TipoIntegracao.at(0), cbPfMensagem,
                      integraContabil, TestaCaixaAberto);
    } else if (tipo == u"F") {
      L.Parcelas(tipoNota, integraContabil);
    } else if (tipo == u"N") {
      // A single title with no walk over instalment days. It still moves the operation's counter
      // by one and sets the condition's own to 1, so the title routines find the counters as they
      // would inside Parcelas.
      ++ParcelasProcessadas;
      ValorTotal = ValorTotalPCC = 0;
      ParcelasProcessadasCR = 1;
      if (tipoNota == u"E")
        L.Familia("GeraTitulosPagar", integraContabil);
      else
        L.Familia("GeraTitulosReceber");
    } else if (tipo == u"P") {
      ParcelasProcessadasChequePre = 0;
      L.Familia("GeraTitulosChequePre");
    } else if (tipo == u"Q" || tipo == u"T") {
      L.Cartao();
    } else if (tipo == u"H") {
      // Each check condition moves the proposal payment of its own number and value, as each card
      // condition does: done for the first condition only, the other checks stayed on the
      // proposal's operation, apart from the invoice's, and out of the gate passes.
      L.TitulosProposta(u'H', 1, "CH");
    } else if (tipo == u"R") {
      L.TitulosProposta(u'R', 2, "CT");
    } else if (tipo == u"V") {
      if (tipoNota == u"E") L.Familia("BaixaCreditoVeiculoUsado");
    }
  }
  // What an advance could not cover waits for the next advance condition with services; with none
  // after it, that part of the payment was settled on no advance and the invoice went through
  // short of it. The operation stops instead, saying how much.
  if (!Erro && L.SobraAdiantamento > 0.001) {
    Erro = true;
    UEnviaCallback::Erro(cbPfMensagem,
                         QStringLiteral("Os adiantamentos das condições de pagamento não cobrem %1 do valor "
                                        "pago com adiantamento: não há outra condição de adiantamento que o baixe.")
                             .arg(runtime::FormatFloat(QStringLiteral("#,##0.00"), L.SobraAdiantamento)));
  }
}

// Runs a title routine by name. The names are compared exactly, and an unknown one does nothing
// and raises nothing, so a misspelled name loses its titles silently. IntegraContabil reaches
// GeraTitulosPagar and no other routine. The cancellation takes its date and user from the fields
// IntegraFinanceiro sets, and LancaDevolucaoNota and the bank guarantee read the current invoice
// row.
void TdmIntegracaoFinanceiraServer::FamiliaTitulos(const QString &Nome, int Empresa, int Revenda, int FatOperacao,
                                                   const QString &BancoDados, TDBXCallback *cbPfMensagem,
                                                   bool IntegraContabil) {
  if (Nome == u"GeraTitulosReceber")
    GeraTitulosReceber(Empresa, Revenda, FatOperacao, BancoDados, 0, cbPfMensagem);
  else if (Nome == u"BaixaCreditoVeiculoUsado")
    BaixaCreditoVeiculoUsado(Empresa, Revenda, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTitulosChequePre")
    GeraTitulosChequePre(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTitulosCartao")
    GeraTitulosCartao(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTitulosFormulaCusteio")
    GeraTitulosFormulaCusteio(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTituloICMSST")
    GeraTituloICMSST(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTituloDIFAL")
    GeraTituloDIFAL(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTituloFCP")
    GeraTituloFCP(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTituloICMSAntecipado")
    GeraTituloICMSAntecipado(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTituloICMSRetidoRecolher")
    GeraTituloICMSRetidoRecolher(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"GeraTituloFunrural")
    GeraTituloFunrural(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"CancelaIntegracaoNota")
    CancelaIntegracaoNota(Empresa, Revenda, FatOperacao, BancoDados, u'C', DataAtual, cbPfMensagem, UsuarioIntegracao);
  else if (Nome == u"LancaDevolucaoNota")
    LancaDevolucaoNota(Empresa, Revenda, FatOperacao, cdsInformacaoNota.FieldValues(QStringLiteral("OPERACAO")).toInt(),
                       BancoDados, QStringLiteral("D"), cbPfMensagem);
  else if (Nome == u"GeraTitulosPagar")
    GeraTitulosPagar(Empresa, Revenda, FatOperacao, BancoDados, 0, cbPfMensagem, IntegraContabil);
  else if (Nome == u"AtualizaVencimentoTituloVeiculo")
    AtualizaVencimentoTituloVeiculo(Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  else if (Nome == u"AtualizaIndiceTitulosVeiculo")
    AtualizaIndiceTitulosVeiculo(Empresa, Revenda, FatOperacao, BancoDados);
  else if (Nome == u"AtualizaVencimentoGarantiaBancaria")
    AtualizaVencimentoGarantiaBancaria(Empresa, Revenda, cdsInformacaoNota.FieldValues(QStringLiteral("CONTATO")).toInt(),
                                       BancoDados, cbPfMensagem);
}

// Forwards to the plan installed by the return branch of IntegraFinanceiro. Outside that branch
// there is no plan and the call does nothing.
void TdmIntegracaoFinanceiraServer::MontaTitulosDevolucao(const QString &Tipo, int FatOperacao,
                                                         TDBXCallback *cbPfMensagem) {
  if (UNotaFiscalDevolucao::NotaFiscalDevolucao)
    UNotaFiscalDevolucao::NotaFiscalDevolucao->MontaTitulosDevolucao(Tipo, FatOperacao, cbPfMensagem);
}

// False without a plan as well as for a plan that found no card titles; in the loop both lead to a
// difference title or the condition's own titles.
bool TdmIntegracaoFinanceiraServer::PlanoTemTitulosCartao() const {
  return UNotaFiscalDevolucao::NotaFiscalDevolucao && UNotaFiscalDevolucao::NotaFiscalDevolucao->TitulosCartao.Count() > 0;
}

// Loads the invoices of the operation into cdsInformacaoNota, together with the customer's tax
// flags, and tells whether there was one. The other tables are joined strictly, so an invoice
// whose customer, transaction type or department has no row is not found. Run it before
// CarregaCondicoesNota, which reads the customer and the service order type from this dataset.
bool TdmIntegracaoFinanceiraServer::CarregaInformacaoNota(int Empresa, int Revenda, int FatOperacao,
                                                          const QString &Tipo) {
  // TOT_NOTA_FISCAL comes out net of both discounts, with nulls as zero: 1000.00 less 50.00 and a
  // null gives 950.00. NOTA_PECAS, NOTA_SERVICOS and NOTA_VEICULO are "S" or "N" by whether the
  // invoice has lines of that sort. The subqueries fill places 1 to 4 in one pass and the numbers
  // fill 5 to 7, so a new place must respect that order.
  QString sql = QStringLiteral(
      "select MC.OPERACAO, MC.DEPARTAMENTO, MC.CLIENTE, MC.CLIENTE_FATURAMENTO, FC.NOME, FC.TIPO_COBRANCA, "
      "FC.FISJUR, TT.TIPO, TT.SUBTIPO_TRANSACAO, MC.DTA_ENTRADA_SAIDA, MC.DTA_DOCUMENTO, MC.USUARIO, "
      "MC.NUMERO_NOTA_FISCAL, MC.MODALIDADE, GD.IDENTIFICACAO, "
      "coalesce(MC.TOT_NOTA_FISCAL, 0) - coalesce(MC.VALDESCONTO, 0) - coalesce(MC.VALDESCONTO_MO, 0) "
      "as TOT_NOTA_FISCAL, MC.DTA_CANCELAMENTO_NOTA, MC.FATOPERACAO_ORIGINAL, MC.CONTATO, MC.TIPO_OS, "
      "MC.PREVISAO, MC.TOT_SERVICOS, MC.VAL_BASE_PCC, MC.VAL_CSLL, MC.VAL_ICMS_RETIDO, MC.VAL_BASE_PIS_SUBTRIBUTA, "
      "MC.VAL_PIS_SUBST_TRIBUTARIA, MC.VAL_IMPOSTO_RENDA, MC.ORIGEM, MC.VAL_BASE_COFINS_SUBTRIBUTA, "
      "MC.VAL_COFINS_SUBST_TRIBUTA, MC.USADO_CR_EMPRESA, MC.USADO_CR_REVENDA, MC.USADO_CR_TITULO, "
      "MC.USADO_CR_DUPLICATA, MC.USADO_CR_CLIENTE, MC.USADO_CR_TIPO, MC.FATOPERACAO, MC.REVENDA_COMPROMISSO, "
      "MC.VAL_ICMS_PARTIL_UF_REM, MC.VAL_ICMS_PARTIL_UF_DEST, MC.VAL_FCP_ST, MC.VAL_FCP_ST_ARECOLHER, "
      "MC.VEIPAGTO_EMPRESA, MC.VEIPAGTO_REVENDA, MC.VEIPAGTO_PROPOSTA, MC.VEIPAGTO_NEGOCIACAO, "
      "MC.VEIPAGTO_NUMERO_PAGAMENTO, MC.CHASSI, MC.NUMERO_DAV, "
      "(select max(OS.NRO_OS) from OFI_ORDEM_SERVICO OS where OS.EMPRESA = MC.EMPRESA and OS.REVENDA = MC.REVENDA "
      "and OS.CONTATO = MC.CONTATO) as NRO_OS, "
      "%1 as NOTA_PECAS, %2 as NOTA_SERVICOS, %3 as NOTA_VEICULO, "
      "(select max(DA.SOLICITACAO_SERVICO) from FAT_DADO_ADICIONAL DA where DA.EMPRESA = MC.EMPRESA and "
      "DA.REVENDA = MC.REVENDA and DA.CONTATO = MC.CONTATO) as SOLICITACAO_SERVICO, "
      "(select max(DL.DESCRICAO) from FAT_MOVIMENTO_DESC_LIVRE DL where %4) as DESCRICAO_DESPESA, "
      "(select max(DL.HISTORICO_FATURA) from FAT_MOVIMENTO_DESC_LIVRE DL where %4) as HISTORICO_FATURA "
      "from FAT_MOVIMENTO_CAPA MC "
      "join FAT_TIPO_TRANSACAO TT on MC.TIPO_TRANSACAO = TT.TIPO_TRANSACAO "
      "join FAT_CLIENTE FC on MC.CLIENTE = FC.CLIENTE "
      "join GER_DEPARTAMENTO GD on GD.EMPRESA = MC.EMPRESA and GD.REVENDA = MC.REVENDA and "
      "GD.DEPARTAMENTO = MC.DEPARTAMENTO "
      "where MC.EMPRESA = %5 and MC.REVENDA = %6 and MC.FATOPERACAO = %7")
                    .arg(ExisteLinha(QStringLiteral("FAT_MOVIMENTO_ITEM"), QStringLiteral("LI")),
                         ExisteLinha(QStringLiteral("FAT_MOVIMENTO_SERVICO"), QStringLiteral("LS")),
                         ExisteLinha(QStringLiteral("FAT_MOVIMENTO_VEICULO"), QStringLiteral("LV")),
                         LinhaDaNota(QStringLiteral("FAT_MOVIMENTO_DESC_LIVRE"), QStringLiteral("DL"))
                             .section(QStringLiteral(" where "), 1))
                    .arg(Empresa)
                    .arg(Revenda)
                    .arg(FatOperacao);
  if (!Tipo.trimmed().isEmpty()) sql += FiltroTipo(Tipo);
  sdsInformacaoNota.Close();
  sdsInformacaoNota.SetCommandText(sql);
  CopiaPara(sdsInformacaoNota, cdsInformacaoNota);
  const bool achou = !cdsInformacaoNota.IsEmpty();

  // Set to "N" first so that the flags of an invoice loaded earlier do not stay. They are looked
  // up just for customers whose FISJUR is "J", and a customer with no row keeps "N".
  incide_pis_st = incide_cofins_st = incide_csll = QStringLiteral("N");
  if (achou && cdsInformacaoNota.FieldValues(QStringLiteral("FISJUR")).toString() == u"J") {
    sdsAux.Close();
    sdsAux.SetCommandText(QStringLiteral("select INCIDE_PIS_ST, INCIDE_COFINS_ST, INCIDE_CSLL from "
                                         "FAT_PESSOA_JURIDICA where CLIENTE = %1")
                              .arg(cdsInformacaoNota.FieldValues(QStringLiteral("CLIENTE")).toInt()));
    sdsAux.Open();
    const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
    if (!sdsAux.Dados().IsEmpty()) {
      incide_pis_st = sdsAux.Dados().FieldValues(QStringLiteral("INCIDE_PIS_ST")).toString();
      incide_cofins_st = sdsAux.Dados().FieldValues(QStringLiteral("INCIDE_COFINS_ST")).toString();
      incide_csll = sdsAux.Dados().FieldValues(QStringLiteral("INCIDE_CSLL")).toString();
    }
  }
  return achou;
}

// Loads the payment conditions, either one row each or summed per condition, and tells whether
// there are any. On the way it settles sPvTituloSeparado from the dealership's parameters and the
// customer's own setting. The invoice information must already be loaded.
bool TdmIntegracaoFinanceiraServer::CarregaCondicoesNota(int Empresa, int Revenda, int Operacao,
                                                         const QString &Tipo) {
  QString tipoCondicao = TipoCondicao(Tipo);
  const QString tipoOS = cdsInformacaoNota.FieldValues(QStringLiteral("TIPO_OS")).toString();
  // Reads the first row and overwrites just the values that are not null. A setting missing in the
  // customer's row therefore keeps the one from the parameters, and an empty result changes
  // nothing.
  const auto le = [this](const QString &sql, const QStringList &colunas, QStringList &valores) {
    sdsAux.Close();
    sdsAux.SetCommandText(sql);
    sdsAux.Open();
    const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
    if (sdsAux.Dados().IsEmpty()) return;
    for (int i = 0; i < colunas.size(); ++i) {
      const QVariant v = sdsAux.Dados().FieldValues(colunas[i]);
      if (!v.isNull()) valores[i] = v.toString();
    }
  };
  const QStringList colunas{QStringLiteral("SEPARADO"), QStringLiteral("UNICO")};
  QStringList valores{QStringLiteral("N"), QStringLiteral("N")};
  le(QStringLiteral("select TITULO_PECA_SERVICO_SEPARADO as SEPARADO, TITULO_UNICO_OS_GARANTIA as UNICO from "
                    "FIN_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
         .arg(Empresa)
         .arg(Revenda),
     colunas, valores);
  // A service order of type "G" that is to have a single title overrules the separation. It is
  // applied after each reading, because the customer's row can turn the separation on again: with
  // S and S from the parameters the value becomes "N", the customer may bring "S" back, and the
  // second pass makes it "N" once more.
  const auto regraGarantia = [&] {
    if (valores[0] == u"S" && valores[1] == u"S" && tipoOS == u"G") valores[0] = QStringLiteral("N");
  };
  regraGarantia();
  // The customer's setting is asked for just when the parameters leave the titles together; a
  // separation ordered by the parameters stands. For one brand, orders of type "G" go by the
  // billing customer when there is one.
  if (valores[0] == u"N") {
    QVariant cliente = cdsInformacaoNota.FieldValues(QStringLiteral("CLIENTE"));
    const QVariant faturamento = cdsInformacaoNota.FieldValues(QStringLiteral("CLIENTE_FATURAMENTO"));
    if (Aplicacao && Aplicacao->Marca() == u"TOYO" && tipoOS == u"G" && !faturamento.isNull()) cliente = faturamento;
    le(QStringLiteral("select SEPARA_TITULO as SEPARADO, TITULO_UNICO_OS_GARANTIA as UNICO from FAT_CLIENTE "
                      "where CLIENTE = %1")
           .arg(cliente.toInt()),
       colunas, valores);
    regraGarantia();
  }
  sPvTituloSeparado = valores[0];

  QStringList tipado{QString()};
  le(QStringLiteral("select TIPO_OPERACAO from FAT_OPERACAO_CONDICAO where EMPRESA = %1 and REVENDA = %2 "
                    "and OPERACAO = %3 and TIPO_OPERACAO is not null")
         .arg(Empresa)
         .arg(Revenda)
         .arg(Operacao),
     {QStringLiteral("TIPO_OPERACAO")}, tipado);
  // Tells whether any condition carries an operation type; the value kept in tipado is that of the
  // first such row. Both are used below to choose the form of the select.
  bool haTipados = false;
  {
    haTipados = UConsultaValor::PrimeiroInteiro(
                    sdsAux, QStringLiteral("select count(*) from FAT_OPERACAO_CONDICAO where EMPRESA = %1 and "
                                           "REVENDA = %2 and OPERACAO = %3 and TIPO_OPERACAO is not null")
                                .arg(Empresa)
                                .arg(Revenda)
                                .arg(Operacao)) > 0;
  }
  const bool notaSaida = cdsInformacaoNota.FieldValues(QStringLiteral("TIPO")).toString() == u"S";

  // One column list for each form of the select, so that both halves of the union match in number
  // and order. The places stand for the amount, the withheld tax, the card kind, the counter, the
  // card refund flag and the mark REINTEGRACAO_SEPARADA. A column added here reaches each form,
  // and the grouping too if it is written with its table prefix.
  const QString comuns = QStringLiteral(
      "OC.CONDICAO, %1 as VAL_OPERACAO_CONDICAO, %2 as VAL_ISS_RETIDO, CP.TIPO_PAGTO, %3OC.BANCO, "
      "OC.NUMERO_PARCELAS_CARTAO, OC.DTA_VENCIMENTO_CHEQUE, OC.NUMERO_CHEQUE, OC.CAIXA, %4 as CONTADOR, "
      "OC.NRO_BANCO_CHEQUE, OC.AGENCIA_CHEQUE, CP.REVENDA_ORIGEM, CP.ORIGEM, OC.PROPRIETARIO_CHEQUE, "
      "OC.CONTA_CORRENTE_CHEQUE, OC.CODIGO_CMC7_CHEQUE, CP.CONTRA_APRESENTACAO, OC.IDENTIFICACAO, "
      "OC.DES_PAGAMENTO, OC.EMPRESA, OC.REVENDA, OC.OPERACAO, OC.TAXA_ADMINISTRADORA, "
      "PA.DESCONTAR_TAXA_ADMIN_PAGTO, PA.DESCONTAR_TAXA_ADMIN_PAGTO_TR, CP.DEVOLUCAO_AUTOMATICA, %5"
      "OC.UF_COMPENSACAO, OC.PRACA_COMPENSACAO, cast('%6' as char(1)) as REINTEGRACAO_SEPARADA, "
      "OC.FAT_NUMCONDICAO, OC.NUMERO_PAGAMENTO, CP.DES_CONDICAO, PA.INT_CONTABIL_DEV, OC.NRO_PAC, "
      "OC.CLIENTE_TITULO, OC.SIGLA_IDENTIFICADORA, CP.DTA_BASE_PAGAMENTO, PA.DESCONTA_ISS_1A_PARCELA, "
      "CP.UTILIZA_TAXA_ACESSORIOS, OC.NUMERO_LOTE_CARTAO, OC.NUMERO_NSU, OC.NUMERO_AUTORIZACAO_CARTAO, "
      "CP.FINAME, CP.NRO_DIAS_CONDICAO_FINAME, CP.CONDICAO_ESPECIAL, CP.QTDE_PARCELAS_ESPECIAL, "
      "CP.DIA_ESPECIFICO_ESPEC, CP.INTERV_DIAS_ESPECIAL, CP.DIA_SEMANA_ESPECIAL, CP.CARENCIA_ESPECIAL, "
      "CP.DESCONSIDERA_VENCTO_FERFIMSEM");
  const QString origem = QStringLiteral(
      " from FAT_OPERACAO_CONDICAO OC join FAT_CONDICAO_PAGAMENTO CP on OC.EMPRESA = CP.EMPRESA and "
      "OC.CONDICAO = CP.CONDICAO join FIN_PARAMETRO PA on OC.EMPRESA = PA.EMPRESA and OC.REVENDA = PA.REVENDA "
      "where OC.EMPRESA = %1 and OC.REVENDA = %2 and OC.OPERACAO = %3")
                             .arg(Empresa)
                             .arg(Revenda)
                             .arg(Operacao);
  QString sql;
  // Sums the rows of a condition when a sale has typed conditions, no type was asked for, titles
  // are not separated and the front register is not in use. Rows of 300.00 and 200.00 under one
  // condition, equal in their other columns, become one of 500.00. The mark "S" in these rows
  // makes the advance step read its number from IDENTIFICACAO.
  if (!bPvEhFrenteCaixa && tipoCondicao.isEmpty() && sPvTituloSeparado == u"N" && haTipados && notaSaida) {
    // One title per condition instead of one per operation type; advances stay one by one.
    const QString colunas = comuns.arg(QStringLiteral("sum(OC.VAL_OPERACAO_CONDICAO)"),
                                   QStringLiteral("sum(OC.VAL_ISS_RETIDO)"), QString(),
                                   QStringLiteral("(select min(O2.CONTADOR) from FAT_OPERACAO_CONDICAO O2 where "
                                                  "O2.EMPRESA = OC.EMPRESA and O2.REVENDA = OC.REVENDA and "
                                                  "O2.OPERACAO = OC.OPERACAO and O2.CONDICAO = OC.CONDICAO)"),
                                   QString(), QStringLiteral("S"));
    QString agrupadas = QStringLiteral("select ") + colunas + origem + QStringLiteral(" and CP.TIPO_PAGTO <> 'AD'");
    // Grouped by every selected column but the sums and the smallest counter.
    QStringList grupo;
    // Finds the grouping columns by splitting the list at its commas and keeping the pieces that
    // begin with a table prefix. The sums, the counter's subquery and the cast begin otherwise and
    // drop out. A computed column that begins with one of these prefixes or has a comma inside
    // would break the group by.
    for (const QString &c : colunas.split(u',')) {
      const QString t = c.trimmed();
      if (t.startsWith(u"OC.") || t.startsWith(u"CP.") || t.startsWith(u"PA.")) grupo << t;
    }
    agrupadas += QStringLiteral(" group by ") + grupo.join(QStringLiteral(", "));
    // Payments of type 'AD' come one by one with a null counter. The null has to be cast so that
    // its type agrees with the counter in the other half of the union.
    const QString avulsas = QStringLiteral("select ") +
                            comuns.arg(QStringLiteral("OC.VAL_OPERACAO_CONDICAO"), QStringLiteral("OC.VAL_ISS_RETIDO"),
                                       QString(), QStringLiteral("cast(null as integer)"), QString(),
                                       QStringLiteral("S")) +
                            origem + QStringLiteral(" and CP.TIPO_PAGTO = 'AD'");
    sql = agrupadas + QStringLiteral(" union all ") + avulsas;
  } else {
    // For a plain "N" request on a sale whose first typed condition has another type, that stored
    // type replaces "N" in the filter below; otherwise the filter would look for "N" and miss
    // those conditions.
    if (!bPvEhFrenteCaixa && haTipados && notaSaida && Tipo.trimmed() == u"N" && !tipado[0].trimmed().isEmpty() &&
        tipado[0] != u"N")
      tipoCondicao = tipado[0];
    sql = QStringLiteral("select ") +
          comuns.arg(QStringLiteral("OC.VAL_OPERACAO_CONDICAO"), QStringLiteral("OC.VAL_ISS_RETIDO"),
                     QStringLiteral("CP.TIPO_CARTAO, "), QStringLiteral("OC.CONTADOR"),
                     QStringLiteral("CP.DEVOLUCAO_AUTOMATICA_CARTAO, "), QStringLiteral("N")) +
          origem;
    // Without a requested type, or for "V", whose translation is empty, the conditions of the
    // operation are not filtered.
    if (!Tipo.trimmed().isEmpty() && !tipoCondicao.isEmpty())
      sql += QStringLiteral(" and OC.TIPO_OPERACAO = ") + TextoSQL(tipoCondicao);
    // The order is more than display: ProcessaCondicoesPagamento treats the first condition apart
    // on returns, gives the withholding remainder to the last "F" or "N", and passes an uncovered
    // advance on to a later condition.
    sql += QStringLiteral(" order by OC.DTA_VENCIMENTO_CHEQUE, OC.FAT_NUMCONDICAO, OC.CONDICAO, OC.CONTADOR");
  }
  sdsCondicoesNota.Close();
  sdsCondicoesNota.SetCommandText(sql);
  CopiaPara(sdsCondicoesNota, cdsCondicoesNota);
  return !cdsCondicoesNota.IsEmpty();
}

// Both must hold: the customer is registered for this condition, and the condition itself is
// marked special. MontaParcelasClienteEspecial uses the answer to choose the table of instalments.
bool TdmIntegracaoFinanceiraServer::VerificaSeClienteEspecial(int Empresa, int Cliente, int Condicao) {
  return UConsultaValor::PrimeiroInteiro(
             sdsAux,
             QStringLiteral("select count(*) from FAT_CLIENTE_PAGTO_ESPECIAL PE join FAT_CONDICAO_PAGAMENTO CP on "
                            "CP.EMPRESA = PE.EMPRESA and CP.CONDICAO = PE.CONDICAO where PE.EMPRESA = %1 and "
                            "PE.CLIENTE = %2 and PE.CONDICAO = %3 and CP.CONDICAO_ESPECIAL = 'S'")
                 .arg(Empresa)
                 .arg(Cliente)
                 .arg(Condicao)) > 0;
}

// For statements whose failure must not stop the integration: it logs the error with its SQL,
// returns false and leaves Erro alone. A failure of the log itself is swallowed too, so nothing
// derived from std::exception leaves here. Not for titles, whose loss has to be noticed.
bool TdmIntegracaoFinanceiraServer::ExecutaRegistrandoFalha(const QString &Comando) {
  try {
    sdsIntegraFinanceiro.SetCommandText(Comando);
    sdsIntegraFinanceiro.ExecSQL(true);
    return true;
  } catch (const std::exception &e) {
    try {
      ULogErro::GravaLogErro(Aplicacao ? Aplicacao->Usuario() : 0, QStringLiteral("udmIntegracaoFinanceira"),
                             QString::fromUtf8(e.what()), Comando, QString(), Aplicacao ? Aplicacao->Empresa() : 0,
                             Aplicacao ? Aplicacao->Revenda() : 0, QStringLiteral("N"));
    } catch (...) {
    }
    return false;
  }
}

// Updates the customer's figures after the conditions are processed. A sale of subtype "N" writes
// amounts and dates; any other invoice moves the date of the last movement and nothing else. Each
// update goes through ExecutaRegistrandoFalha, so a failed one is logged and the integration goes
// on.
void TdmIntegracaoFinanceiraServer::AtualizaEstatisticaCliente(int Cliente, const QString &BancoDados,
                                                               TDateTime Data) {
  const QString data = DataSQL(BancoDados, Data);
  const auto executa = [&](const QString &sql) { ExecutaRegistrandoFalha(sql); };
  const bool saida = cdsInformacaoNota.FieldValues(QStringLiteral("TIPO")).toString() == u"S" &&
                     cdsInformacaoNota.FieldValues(QStringLiteral("SUBTIPO_TRANSACAO")).toString() == u"N";
  if (saida) {
    // ValorTotalFaturado is what Parcelas adds up for instalment sales. At zero the invoice
    // figures stay as they are, and just the purchase figures further down are written.
    if (ValorTotalFaturado > 0) {
      sdsAux.Close();
      sdsAux.SetCommandText(
          QStringLiteral("select VAL_MAIOR_FATURA, VAL_PRIMEIRA_FATURA from FAT_CLIENTE where CLIENTE = %1")
              .arg(Cliente));
      sdsAux.Open();
      const bool existe = !sdsAux.Dados().IsEmpty();
      const QVariant maior = existe ? sdsAux.Dados().FieldValues(QStringLiteral("VAL_MAIOR_FATURA")) : QVariant();
      const QVariant primeira =
          existe ? sdsAux.Dados().FieldValues(QStringLiteral("VAL_PRIMEIRA_FATURA")) : QVariant();
      sdsAux.Close();
      if (existe) {
        const QString v = ValorSQL(ValorTotalFaturado);
        QString sql = QStringLiteral("update FAT_CLIENTE set VAL_ULTIMA_FATURA = %1, DTA_ULTIMA_FATURA = %2").arg(v, data);
        // Larger by more than the tolerance: a sum of conditions a hair above in floating point
        // is the same amount.
        if (ValorTotalFaturado - maior.toDouble() > 0.001)
          sql += QStringLiteral(", VAL_MAIOR_FATURA = %1, DTA_MAIOR_FATURA = %2").arg(v, data);
        // The first invoice is filled while it is null or zero within the tolerance, and is left
        // alone afterwards. On a new customer one invoice can thus set the last, the largest and
        // the first at once.
        if (primeira.isNull() || std::abs(primeira.toDouble()) < 0.001)
          sql += QStringLiteral(", VAL_PRIMEIRA_FATURA = %1, DTA_PRIMEIRA_FATURA = %2").arg(v, data);
        executa(sql + QStringLiteral(" where CLIENTE = %1").arg(Cliente));
      }
    }
    executa(QStringLiteral("update FAT_CLIENTE set VAL_ULTIMA_COMPRA = %1, DTA_ULTIMO_MOVIMENTO = %2 where "
                           "CLIENTE = %3")
                .arg(ValorSQL(ValorTotalNota), data)
                .arg(Cliente));
  } else {
    // The condition on the date skips a row that already has this day, so a second invoice on the
    // same day does not write the customer again.
    executa(QStringLiteral("update FAT_CLIENTE set DTA_ULTIMO_MOVIMENTO = %1 where CLIENTE = %2 and "
                           "(DTA_ULTIMO_MOVIMENTO is null or DTA_ULTIMO_MOVIMENTO <> %1)")
                .arg(data)
                .arg(Cliente));
  }
}

// Splits the card condition into equal shares plus one adjustment, for the titles and for the
// administration fee, and leaves the results in module fields for GeraTitulosCartao. Cartao must
// have set Taxa and ParcelasCartao before. For the titles and for the fee, share times count plus
// adjustment gives the total back.
void TdmIntegracaoFinanceiraServer::CalculaParcelasCartao() {
  const auto cond = [this](const char *c) { return cdsCondicoesNota.FieldValues(QString::fromLatin1(c)); };
  // Used when the bank has no row: the remainder goes to the first instalment and the mode is "P".
  // An existing row with a blank mode also means "P", but any value other than "S" in the first
  // column sends the remainder to the last instalment.
  bool primeira = true;
  QString modo = QStringLiteral("P");
  sdsAux.Close();
  sdsAux.SetCommandText(QStringLiteral("select AREDONDAR_NA_PRIMEIRA_PARCELA, TIPO_ARREDONDAMENTO from FIN_BANCO "
                                       "where EMPRESA = %1 and REVENDA = %2 and BANCO = %3")
                            .arg(cond("EMPRESA").toInt())
                            .arg(cond("REVENDA").toInt())
                            .arg(cond("BANCO").toInt()));
  sdsAux.Open();
  if (!sdsAux.Dados().IsEmpty()) {
    primeira = sdsAux.Dados().FieldValues(QStringLiteral("AREDONDAR_NA_PRIMEIRA_PARCELA")).toString() == u"S";
    const QString m = sdsAux.Dados().FieldValues(QStringLiteral("TIPO_ARREDONDAMENTO")).toString().trimmed();
    if (!m.isEmpty()) modo = m;
  }
  sdsAux.Close();
  const auto arredonda = [&modo](double v) {
    // Halves to the even digit by the amount's decimal digits, as every mode "A" of the system.
    if (modo == u"A") return ZynUtils::ArredondaPar(2, v, 0.00001);
    if (modo == u"P") return ZynUtils::Arredonda(-2, v);
    return ZynUtils::CortaDecimais(2, v);
  };
  const int parcelas = ParcelasCartao;
  iPvParcelaResto = primeira ? 1 : parcelas;
  const double valor = cond("VAL_OPERACAO_CONDICAO").toDouble();
  // When the fee is discounted at payment, the titles carry the full amount; otherwise they carry
  // the amount less the fee. The fee shares are worked out in both cases.
  const bool descontaNoPagamento = cond("DESCONTAR_TAXA_ADMIN_PAGTO").toString() == u"S";
  if (modo != u"A" && modo != u"P") {
    // Cutting works in whole cents: a remainder such as 1000.00 - 3 x 333.33 is 0.0099999... in
    // floating point and cutting it would lose the cent the titles must still add up to. The fee
    // is nudged by a millionth of a cent before the cut for the same reason.
    const qint64 valorCentavos = std::llround(valor * 100.0);
    const double taxaCentavos = static_cast<double>(valorCentavos) * Taxa / 100.0;
    const qint64 totalTaxa =
        static_cast<qint64>(std::trunc(taxaCentavos + std::copysign(1e-6, taxaCentavos)));
    // In whole cents, 1000.00 in 3 with a fee of 2%: the fee is 2000 cents and the net 98000. The
    // fee share is 666 with 2 left over, and the title share is 32666 with 2 left over. Integer
    // division cuts, so for positive amounts the adjustment here is zero or a few cents to add.
    const qint64 liquido = valorCentavos - (descontaNoPagamento ? 0 : totalTaxa);
    const qint64 parcelaTaxa = totalTaxa / parcelas;
    const qint64 parcela = liquido / parcelas;
    dPvTotalTaxaAdm = totalTaxa / 100.0;
    dPvParcelaTaxaAdm = parcelaTaxa / 100.0;
    dPvAjusteTaxaAdm = (totalTaxa - parcelaTaxa * parcelas) / 100.0;
    dPvValorParcela = parcela / 100.0;
    dPvAjusteValorTitulo = (liquido - parcela * parcelas) / 100.0;
    return;
  }
  // A share rounded up may leave the instalment that takes the remainder below zero when the
  // amount is small for so many instalments (0.16 in 10 rounds to 0.02, and the other nine take
  // 0.18): the card would owe the dealer. The share is then cut to the cent, so the remainder's
  // instalment takes what the others leave, never less than they do.
  const auto parcelaDe = [&](double total) {
    const double p = arredonda(total / parcelas);
    // The rounded share stands when what is left for the remainder's instalment is not below zero;
    // the half cent allows for floating point noise. In 0.16 by 10 the rest is 0.16 - 0.18 =
    // -0.02, so the share is cut to 0.01 and the adjustment becomes 0.06, which makes that
    // instalment 0.07.
    if (total < 0 || total - p * (parcelas - 1) > -0.005) return p;
    return static_cast<double>(std::llround(total * 100.0) / parcelas) / 100.0;
  };
  // With rounding the adjustments can be negative, unlike in the cutting mode: 200.00 in 3 without
  // a fee gives shares of 66.67 and an adjustment of -0.01, so one instalment is 66.66. Whoever
  // applies them must add the signed value.
  dPvTotalTaxaAdm = arredonda(valor * Taxa / 100.0);
  const double taxaDescontada = descontaNoPagamento ? 0 : dPvTotalTaxaAdm;
  dPvParcelaTaxaAdm = parcelaDe(dPvTotalTaxaAdm);
  dPvAjusteTaxaAdm = arredonda(dPvTotalTaxaAdm - dPvParcelaTaxaAdm * parcelas);
  dPvValorParcela = parcelaDe(valor - taxaDescontada);
  dPvAjusteValorTitulo = arredonda((valor - taxaDescontada) - dPvValorParcela * parcelas);
}

// Writes a gate pass for a payment, for departments identified as "O" or "V"; for the others it
// returns without writing. The amount is stored without its sign, so change given as a negative
// condition shows as positive. Titulo is a double and is written with no decimals and no exponent.
// A RevendaTitulo of zero or less becomes Revenda.
void TdmIntegracaoFinanceiraServer::GravaPortaria(int Empresa, int Revenda, double Titulo, int Operacao, int Cliente,
                                                  int Departamento, const QString &Duplicata,
                                                  const QString &NroAprovacao, const QString &Tipo,
                                                  const QString &Situacao, double Valor, int RevendaTitulo) {
  const QString identificacao =
      UConsultaValor::PrimeiroTexto(sdsAux, QStringLiteral("select IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = "
                                                           "%1 and REVENDA = %2 and DEPARTAMENTO = %3")
                                                .arg(Empresa)
                                                .arg(Revenda)
                                                .arg(Departamento))
          .trimmed();
  if (identificacao != u"O" && identificacao != u"V") return;
  // Numbers the passes within the operation by adding one to the highest so far. The number is
  // read and then inserted as two separate statements.
  const int contador = UConsultaValor::PrimeiroInteiro(
                           sdsAux, QStringLiteral("select max(CONTADOR) from GER_PORTARIA where EMPRESA = %1 and "
                                                  "REVENDA = %2 and OPERACAO = %3")
                                       .arg(Empresa)
                                       .arg(Revenda)
                                       .arg(Operacao)) +
                       1;
  // The approval number is the caller's SQL fragment ("null"), never outside input.
  sdsIntegraFinanceiro.SetCommandText(
      QStringLiteral("insert into GER_PORTARIA (EMPRESA, REVENDA, OPERACAO, CONTADOR, TITULO, DUPLICATA, CLIENTE, "
                     "TIPO, VAL_PAGAMENTO, NRO_APROVACAO, SITUACAO, OBSERVACAO, USUARIO, DTA_APROVACAO, "
                     "REVENDA_TITULO) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, null, null, null, %12)")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Operacao)
          .arg(contador)
          .arg(QString::number(Titulo, 'f', 0), TextoSQL(Duplicata))
          .arg(Cliente)
          .arg(TextoSQL(Tipo), ValorSQL(std::abs(Valor)), NroAprovacao, TextoSQL(Situacao))
          .arg(RevendaTitulo > 0 ? RevendaTitulo : Revenda));
  // Not caught here: a failed insert raises through the condition loop and out of
  // IntegraFinanceiro instead of just setting Erro.
  sdsIntegraFinanceiro.ExecSQL(true);
}

// Loads cdsCondicaoDias with the instalments of the current condition, from the special table or
// the ordinary one according to bClienteEspecial. Both give QUANTIDADE_DIAS and PERAMORTIZA;
// PARCELA and INTERV_DIAS_ESPECIAL exist in the special form alone, so a reader of the common rows
// must not count on them.
void TdmIntegracaoFinanceiraServer::MontaParcelasClienteEspecial(int Empresa) {
  const int condicao = cdsCondicoesNota.FieldValues(QStringLiteral("CONDICAO")).toInt();
  if (bClienteEspecial) {
    // The days come from the interval and the instalment's number, beginning at zero: with an
    // interval of 30, instalments 1, 2 and 3 fall at 0, 30 and 60 days.
    sdsCondicaoDias.SetCommandText(
        QStringLiteral("select PE.PARCELA, CP.INTERV_DIAS_ESPECIAL, CP.INTERV_DIAS_ESPECIAL * (PE.PARCELA - 1) as "
                       "QUANTIDADE_DIAS, PE.PER_AMORT_ESPECIAL as PERAMORTIZA from FAT_PARCELAS_PAGTO_ESPECIAL PE "
                       "join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = PE.EMPRESA and CP.CONDICAO = PE.CONDICAO "
                       "where PE.EMPRESA = %1 and PE.CONDICAO = %2 order by PE.PARCELA")
            .arg(Empresa)
            .arg(condicao));
    // Opened once just to see whether there are rows, then closed, since the command may be
    // replaced below and CopiaPara opens the query itself.
    sdsCondicaoDias.Open();
    const bool vazio = sdsCondicaoDias.Dados().IsEmpty();
    sdsCondicaoDias.Close();
    // A special condition without registered instalments becomes one instalment of 100 percent at
    // zero days. Without this row, Parcelas would stop the operation for lack of instalments.
    if (vazio)
      sdsCondicaoDias.SetCommandText(
          QStringLiteral("select 1 as PARCELA, 0 as INTERV_DIAS_ESPECIAL, 0 as QUANTIDADE_DIAS, cast(100 as "
                         "numeric(9,4)) as PERAMORTIZA") +
          ZynUtils::DeUmaLinhaSQL(BancoDados()));
  } else {
    sdsCondicaoDias.SetCommandText(QStringLiteral("select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS where "
                                                  "EMPRESA = %1 and CONDICAO = %2 order by QUANTIDADE_DIAS")
                                       .arg(Empresa)
                                       .arg(condicao));
  }
  CopiaPara(sdsCondicaoDias, cdsCondicaoDias);
}

// Puts the code and chassis of the invoice's vehicle in sPvVeiculo and tells whether there was
// one. The text is cleared first, so after a false result no vehicle of an earlier invoice is left
// in it. With several vehicles, the first row returned is used.
bool TdmIntegracaoFinanceiraServer::BuscaVeiculoNota(int Empresa, int Revenda, int FatOperacao) {
  sPvVeiculo.clear();
  sdsAux.Close();
  sdsAux.SetCommandText(QStringLiteral(
      "select VV.VEICULO, VV.CHASSI from FAT_MOVIMENTO_CAPA MC join FAT_MOVIMENTO_VEICULO MV on "
      "MV.EMPRESA = MC.EMPRESA and MV.REVENDA = MC.REVENDA and MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and "
      "MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and MV.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and "
      "MV.CONTADOR = MC.CONTADOR join VEI_VEICULO VV on VV.EMPRESA = MV.EMPRESA and VV.VEICULO = MV.VEICULO "
      "where MC.EMPRESA = %1 and MC.REVENDA = %2 and MC.FATOPERACAO = %3")
                            .arg(Empresa)
                            .arg(Revenda)
                            .arg(FatOperacao));
  sdsAux.Open();
  const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
  if (sdsAux.Dados().IsEmpty()) return false;
  // Begins with two spaces because it is appended directly to a longer text, as Cartao does with
  // its description.
  sPvVeiculo = QStringLiteral("  COD. VEICULO: %1  CHASSI: %2")
                   .arg(sdsAux.Dados().FieldValues(QStringLiteral("VEICULO")).toString(),
                        sdsAux.Dados().FieldValues(QStringLiteral("CHASSI")).toString());
  return true;
}
