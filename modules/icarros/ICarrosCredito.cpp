// The bank's credit flow: a transaction for a customer's CPF (51), its credit analysis (54), the
// stored analyses reused for five days; the plain transaction services and the bank adhesion (30).
#include "core/icarros/MensagensCredito.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"

#include "core/conexao/SQLConnection.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/FloatFormat.h"

namespace ICarros {

namespace {

const QString kCPF = QStringLiteral("CPF");
const QString kCliente = QStringLiteral("Cliente");

}  // namespace

// Returns the id of the new transaction, or an empty text with the reason in Mensagem. The
// connection must already be set, and exceptions pass through to the caller, since there is no
// Servico around it. A CPF held as 1234567890 is sent as "01234567890".
QString TICarrosMetodosClass::CriaTransacao(qint64 CPF, int pEmpresa, int pRevenda, QString &Mensagem) {
  TEnvioServico51ClassAlternate req;
  req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
  req.Transacao = std::make_unique<TTransacaoClassAlternate>();
  req.Transacao->client = std::make_unique<TClientClassAlternate>();
  // A CPF has eleven digits: one that begins with 0 is held as a number without its leading
  // zeros, and the request's text gives them back.
  req.Transacao->client->cpf = QStringLiteral("%1").arg(CPF, 11, 10, QLatin1Char('0'));
  Troca(51, req);
  TRetornoServico51Class resp;
  resp.AssignFromJSON(sPvRetorno);
  // Without a Retorno there is no status to judge, so the raw answer goes into the message for the
  // user to see what came back.
  if (!resp.Retorno) {
    Mensagem = QStringLiteral("Erro de comunicação: ") + QuebraLinha + sPvRetorno;
    return {};
  }
  // Both are required: an OK without an id counts as a failure, because service 54 can do nothing
  // without the id.
  if (resp.Retorno->status.ComoTexto() == u"OK" && !resp.Retorno->id.ComoTexto().isEmpty())
    return resp.Retorno->id.ComoTexto();
  // May be empty when the answer has no Status, so callers must test the returned id and not the
  // message.
  Mensagem = resp.Status ? resp.Status->Descricao : QString();
  return {};
}

// Two separate answers: the return value tells whether the bank gave an analysis, AnaliseAprovada
// whether it was favourable. True with AnaliseAprovada false is a customer analysed but not
// pre-approved. Nothing is read from or stored in the table here, unlike in
// AnaliseCreditoRealizada.
bool TICarrosMetodosClass::AnaliseCreditoCPF(double CPF, int pEmpresa, int pRevenda, bool &AnaliseAprovada,
                                             QString &MensagemErro, const QString &pLocal) {
  AnaliseAprovada = false;
  MensagemErro.clear();
  try {
    // Inside the try, so a CPF refused with an exception gives false like any other failure;
    // AnaliseCreditoRealizada converts outside its try and lets the exception out.
    const qint64 cpf = NumeroInteiro(CPF, kCPF);
    const QString id = CriaTransacao(cpf, pEmpresa, pRevenda, MensagemErro);
    // MensagemErro has by now been filled by CriaTransacao. A failure further down returns false
    // without adding a message.
    if (id.isEmpty()) return false;
    bool preAprovado = false;
    if (!PedeAnalise(id, pEmpresa, pRevenda, pLocal, preAprovado)) return false;
    AnaliseAprovada = preAprovado;
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// Asks for the analysis of a transaction made by CriaTransacao. Returns whether the analysis was
// obtained; PreAprovado is set in both cases and is never true when the return is false.
bool TICarrosMetodosClass::PedeAnalise(const QString &TransacaoID, int pEmpresa, int pRevenda, const QString &pLocal,
                                       bool &PreAprovado) {
  TEnvioServico54Class req;
  req.Banco = QStringLiteral("ITAU");
  req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
  req.TransacaoID = TransacaoID;
  req.Local = pLocal;
  Troca(54, req);
  TRetornoServico54Class resp;
  resp.AssignFromJSON(sPvRetorno);
  // The comparison is exact, and the spelling differs from that of service 51: "Ok" in the Status
  // description here, "OK" in the transaction's status there.
  const bool obtida = resp.Status && resp.Status->Descricao == u"Ok";
  PreAprovado = obtida && resp.Retorno && resp.Retorno->Status == u"PRE_APPROVED";
  return obtida;
}

// Looks for a recent stored analysis first and goes to the bank only when there is none, then
// stores the new one for the next call. False means that no analysis could be had, whatever
// AnaliseAprovada says.
bool TICarrosMetodosClass::AnaliseCreditoRealizada(double CPF, double Cliente, int pEmpresa, int pRevenda,
                                                   bool &AnaliseAprovada, const QString &pLocal) {
  AnaliseAprovada = false;
  const qint64 cpf = NumeroInteiro(CPF, kCPF);
  const qint64 cliente = NumeroInteiro(Cliente, kCliente);
  // Taken once, so that the search, the delete and the insert use the same day even if midnight
  // passes while the bank is answering.
  const TDateTime hoje = Hoje();

  TSQLDataSet &ds = ds_->sdsConsultaLoc2;
  // The limit is inclusive: with today the 10th, analyses dated from the 5th on are accepted. CPF
  // and customer must both match, and the newest comes first, so the first row decides.
  Abre(ds,
       QStringLiteral("select PRE_APROVADO   from FAT_CLIENTE_ANALISE_CREDITO  where CPF = :CPF   and CLIENTE = :CLIENTE"
                      "   and DTA_ANALISE >= :DTA_ANALISE order by DTA_ANALISE desc"),
       {ParamInteiroLongo("CPF", cpf), ParamInteiroLongo("CLIENTE", cliente), ParamData("DTA_ANALISE", hoje - 5)});
  if (!ds.Dados().IsEmpty()) {
    // Anything other than "S" counts as not approved. The method still returns true, because an
    // analysis exists, and the bank is not asked again.
    AnaliseAprovada = ds.Dados().FieldByName(QStringLiteral("PRE_APROVADO")).AsString() == u"S";
    ds.Close();
    return true;
  }
  ds.Close();

  QString id;
  bool preAprovado = false;
  try {
    // The signature has no place for a message, so the reason given by CriaTransacao is dropped
    // and the caller just gets false.
    QString semMensagem;
    id = CriaTransacao(cpf, pEmpresa, pRevenda, semMensagem);
    if (id.isEmpty() || !PedeAnalise(id, pEmpresa, pRevenda, pLocal, preAprovado)) return false;
  } catch (const std::exception &) {
    return false;
  }
  // Set before the storing is tried, so a failure there cannot change what the caller receives.
  AnaliseAprovada = preAprovado;
  // The customer's analysis of today is replaced by the new one, whatever CPF it was made for.
  // Both statements stand or fall together: an insert that fails takes the delete back, so the
  // row already stored for today is kept instead of leaving the day without any analysis. The
  // new analysis is still given to the caller; only its storing is lost, silently as before.
  try {
    data::InTransactionWhole(*SQLConnection, [&] { GravaAnaliseDoDia(cliente, cpf, hoje, preAprovado, id); });
  } catch (...) {
  }
  return true;
}

// Must run inside a transaction that is undone as a whole, as its caller provides: the delete
// comes first, and by itself would leave the customer without today's row.
void TICarrosMetodosClass::GravaAnaliseDoDia(qint64 cliente, qint64 cpf, TDateTime hoje, bool preAprovado,
                                             const QString &id) {
  // Its result is not looked at: on the first analysis of the day there is nothing to delete.
  ExecutaComando(QStringLiteral("delete from FAT_CLIENTE_ANALISE_CREDITO   where CLIENTE = :CLIENTE   "
                                "and DTA_ANALISE = :DTA_ANALISE"),
                 [&](data::Params &p) {
                   p.ParamByName(QStringLiteral("CLIENTE")).SetAsLargeInt(cliente);
                   p.ParamByName(QStringLiteral("DTA_ANALISE")).SetAsDate(hoje);
                 });
  // A failed insert is reported as false, and the exception turns it into the signal that makes
  // the surrounding transaction take the delete back. VALOR_APROVADO goes in as 0, since no amount
  // is read from the bank's answer.
  if (!ExecutaComando(QStringLiteral("insert into FAT_CLIENTE_ANALISE_CREDITO   (CLIENTE, DTA_ANALISE, VALOR_APROVADO, CPF, "
                                    "PRE_APROVADO, TRANSACION_ID)  values (:CLIENTE, :DTA_ANALISE, 0, :CPF, :PRE_APROVADO, "
                                    ":TRANSACION_ID)"),
                     [&](data::Params &p) {
                       p.ParamByName(QStringLiteral("CLIENTE")).SetAsLargeInt(cliente);
                       p.ParamByName(QStringLiteral("DTA_ANALISE")).SetAsDate(hoje);
                       p.ParamByName(QStringLiteral("CPF")).SetAsLargeInt(cpf);
                       p.ParamByName(QStringLiteral("PRE_APROVADO")).SetAsString(preAprovado ? QStringLiteral("S") : QStringLiteral("N"));
                       p.ParamByName(QStringLiteral("TRANSACION_ID")).SetAsString(id);
                     }))
    throw runtime::Exception(QStringLiteral("Análise de crédito não gravada"));
}

// Asks UsaICarros, as service 53 does, while 51, 52 and 54 ask UsaItau. The answer is parsed but
// not returned; its text stays in sPvRetorno.
void TICarrosMetodosClass::ICarrosServico50(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  Servico(QStringLiteral("Obtém transações"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvioServico50Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    Troca(50, req);
    TRetornoServico50Class().AssignFromJSON(sPvRetorno);
  });
}

// Creates the transaction and notes it in the table without asking for the analysis. It reports
// through Servico, while CriaTransacao hands its failures back to the caller.
void TICarrosMetodosClass::ICarrosServico51(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                            const QString &pCPF, const QString &pCliente) {
  Servico(QStringLiteral("Cria transação"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaItau()) return;
    // Both go into the statement below: numbers only, refused before anything is sent.
    const qint64 cpf = NumeroInteiro(pCPF, kCPF);
    const qint64 cliente = NumeroInteiro(pCliente, kCliente);
    TEnvioServico51ClassAlternate req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.Transacao = std::make_unique<TTransacaoClassAlternate>();
    req.Transacao->client = std::make_unique<TClientClassAlternate>();
    // The CPF goes out exactly as the caller wrote it, so leading zeros are the caller's to
    // supply. The number made from it serves the insert.
    req.Transacao->client->cpf = pCPF;
    Troca(51, req);
    TRetornoServico51Class resp;
    resp.AssignFromJSON(sPvRetorno);
    // An answer without an OK or without an id ends the service quietly, with nothing stored.
    if (!resp.Retorno || resp.Retorno->status.ComoTexto() != u"OK" || resp.Retorno->id.ComoTexto().isEmpty()) return;
    const QString id = resp.Retorno->id.ComoTexto();
    // PRE_APROVADO is not among the columns: at this point no analysis has been asked for, so
    // there is no verdict to write.
    ExecutaComando(QStringLiteral("insert into FAT_CLIENTE_ANALISE_CREDITO   (CLIENTE, DTA_ANALISE, VALOR_APROVADO, "
                                  "CPF, TRANSACION_ID)  values (:CLIENTE, :DTA_ANALISE, 0, :CPF, :TRANSACION_ID)"),
                   [&](data::Params &p) {
                     p.ParamByName(QStringLiteral("CLIENTE")).SetAsLargeInt(cliente);
                     p.ParamByName(QStringLiteral("DTA_ANALISE")).SetAsDate(Hoje());
                     p.ParamByName(QStringLiteral("CPF")).SetAsLargeInt(cpf);
                     p.ParamByName(QStringLiteral("TRANSACION_ID")).SetAsString(id);
                   });
  });
}

void TICarrosMetodosClass::ICarrosServico52(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                            const QString &pTransacaoID) {
  Servico(QStringLiteral("Informações transaçã"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaItau()) return;
    TEnvioServico52Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.TransacaoID = pTransacaoID;
    Troca(52, req);
    TRetornoServico52Class().AssignFromJSON(sPvRetorno);
  });
}

void TICarrosMetodosClass::ICarrosServico53(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  Servico(QStringLiteral("Atualiza transaçã"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvioServico53Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.Transacao = std::make_unique<TTransacaoClass>();
    Troca(53, req);
    TRetornoServico53Class().AssignFromJSON(sPvRetorno);
  });
}

// The same request as PedeAnalise, but with the bank chosen by the caller and errors handled by
// Servico. The verdict is not returned: the answer is parsed and its text stays in sPvRetorno.
void TICarrosMetodosClass::ICarrosServico54(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                            const QString &pBanco, const QString &pTransacaoID,
                                            const QString &pLocal) {
  Servico(QStringLiteral("Obtém análise de crédito"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaItau()) return;
    TEnvioServico54Class req;
    req.Banco = pBanco;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.TransacaoID = pTransacaoID;
    req.Local = pLocal;
    Troca(54, req);
    TRetornoServico54Class().AssignFromJSON(sPvRetorno);
  });
}

// Returns the raw answer text, unparsed. Neither UsaICarros nor UsaItau is asked, so the call goes
// ahead whatever those settings say.
QString TICarrosMetodosClass::ICarrosServico30(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pCNPJ, const QString &pSistema, const QString &pOperacao,
                                               bool pFuncionalidadesItau, bool pUsaCross_Sell) {
  QString resposta;
  // No title is given, which is why the messages thrown inside begin with ": ".
  Servico({}, FormaErro::SemTitulo, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    // The bank's administrator password is the installation's: never in the program.
    if (Opcoes_.SenhaAdminAdesao.isEmpty())
      throw runtime::Exception(QStringLiteral(
          ": a senha do administrador da adesão ao Itaú não está configurada nesta instalação (SENHA_ADESAO_ITAU)."));
    // A masked CNPJ goes with its digits; one that does not fit the field is refused.
    QString cnpj;
    // Converted before the request is built, so a refused CNPJ stops the service with nothing
    // sent. The message is thrown again just to gain the ": " that the others here carry.
    try {
      cnpj = ZynUtils::CNPJCom14(pCNPJ);
    } catch (const runtime::Exception &e) {
      throw runtime::Exception(QStringLiteral(": ") + e.Message());
    }
    TEnvioAdesaoItau req;
    req.Credencial_Admin = std::make_unique<TCredencialAdesaoItau>();
    req.Credencial_Admin->usuario = QStringLiteral("quoricarros_adm");
    req.Credencial_Admin->senha = Opcoes_.SenhaAdminAdesao;
    req.CNPJ = cnpj;
    req.Operacao = pOperacao;
    req.Sistema = pSistema;
    req.Acesso = pFuncionalidadesItau ? QStringLiteral("S") : QStringLiteral("N");
    req.Cross_Sell = pUsaCross_Sell ? QStringLiteral("S") : QStringLiteral("N");
    // The request is kept in sPvEnvio because Integra is called directly with its text, where the
    // other services here go through Troca.
    sPvEnvio = req.AsJSON();
    resposta = Integra(30, sPvEnvio);
  });
  return resposta;
}

}  // namespace ICarros
