/*
 * Passes each server-method call to the server module found through the connection, or refuses it
 * when it exists only on a remote server. A forwarded call names its method by an index; Chama
 * uses it to find or make the command, counts the call and returns the module, on which the method
 * then runs in the same process. A refused call goes to SoRemoto, which raises without touching
 * the commands. The module is looked up again at every call, so one installed later on the
 * connection serves the next call. The commands are the only state kept here: transactions, error
 * text and sessions belong to the server module.
 */
#include "core/conexao/prxVeltra.h"

#include <QIODevice>

#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/udmConexaoServer.h"
#include "platform/runtime/Exceptions.h"

namespace {

// A name's position is the index that the methods below pass to Chama or SoRemoto: 27 is
// ExecutaDML, 45 is AS_ApplyUpdates. A name added or moved shifts the ones after it, so those
// literals and kMetodos must change with it; with too few names the last entries would be null.
const char *const kNomes[TdmConexaoServerClient::kMetodos] = {
    "DSServerModuleCreate", "sdsPadraoBeforeOpen", "DSServerModuleDestroy", "dspGravaRegistroGetTableName",
    "tmrSessoesTimer", "SQLConnection1BeforeDisconnect", "SQLConnectionAfterConnect", "sdsPadraoAfterOpen",
    "sdsConsultaAfterOpen", "sdsAgendaAfterOpen", "dspExecutaDMLParamDSAfterExecute", "cdsPadraoAfterPost",
    "cdsPadraoAfterCancel", "cdsPadraoAfterDelete", "tmrMemoriaTimer", "RemoveListaConexao", "SQLConnection",
    "AtribuiConexao", "ConectaBanco", "HabilitaMonitor", "MostraMonitor", "SetaConexao", "EmTransacao",
    "SetMensagemErro", "IncluiSessaoUsuario", "RemoveSessaoAtiva", "RetornaIDSessaoUsuario", "ExecutaDML",
    "ExecutaDMLParam", "ExecutaSQLString", "ExecutaSQLInteger", "ExecutaSQLFloat", "IniciaTransacao",
    "ComitaTransacao", "RollbackTransacao", "GetMensagemErro", "VerificaAtividadeCliente", "CriadmServer",
    "FechaSds", "ApplyUpdatesMem", "RetornaIDBD", "SetChaveSdsConsulta", "RetornaIDGeralBD", "ExecutaDireto",
    "GravaBanco", "AS_ApplyUpdates", "AS_GetRecords", "AS_DataRequest", "AS_GetProviderNames", "AS_GetParams",
    "AS_RowRequest", "AS_Execute"};

}  // namespace

// The pointer is only stored; a null one is reported by the first forwarded call, not here.
TdmConexaoServerClient::TdmConexaoServerClient(TSQLConnection *ADBXConnection, bool)
    : conexao_(ADBXConnection) {}

TdmConexaoServerClient::~TdmConexaoServerClient() = default;

// Indice is not checked: it must be from 0 to kMetodos - 1.
const char *TdmConexaoServerClient::NomeMetodo(int Indice) { return kNomes[Indice]; }

// An index outside the array raises std::out_of_range from at().
TdmConexaoServer &TdmConexaoServerClient::Chama(int Indice) {
  auto &c = comandos_.at(size_t(Indice));
  // Made before the server is looked for, because the error below quotes its text. A first call
  // that finds no server therefore leaves a command with Execucoes at 0.
  if (!c) {
    c = std::make_unique<TComando>();
    c->Texto = QStringLiteral("TdmConexaoServer.") + QLatin1String(kNomes[Indice]);
  }
  // TdmConexao sets ServidorMetodos when the connection is assigned and clears it as it is
  // destroyed; a call outside that span ends here.
  if (!conexao_ || !conexao_->ServidorMetodos)
    throw runtime::Exception(QStringLiteral("Servidor de métodos indisponível para %1").arg(c->Texto));
  // Counted before the server's method runs, so a call that then raises there is counted too.
  ++c->Execucoes;
  return *conexao_->ServidorMetodos;
}

// Being noreturn, it lets the methods below that have a result end without a return statement.
// Their arguments, output ones included, stay as the caller passed them, and Comando for the index
// stays null.
void TdmConexaoServerClient::SoRemoto(int Indice) {
  throw runtime::Exception(QStringLiteral("Método TdmConexaoServer.%1 disponível apenas em servidor DataSnap remoto")
                               .arg(QLatin1String(kNomes[Indice])));
}

// clang-format off
void TdmConexaoServerClient::DSServerModuleCreate(QObject *) { TdmConexaoServer &s = Chama(0); s.SetaConexao(*conexao_); }
// A null DataSet still needs a server and is still counted; only the handler is skipped. The other
// dataset events below do the same.
void TdmConexaoServerClient::sdsPadraoBeforeOpen(TSQLDataSet *DataSet) { TdmConexaoServer &s = Chama(1); if (DataSet) s.sdsPadraoBeforeOpen(*DataSet); }
void TdmConexaoServerClient::DSServerModuleDestroy(QObject *) { Chama(2).DSServerModuleDestroy(); }
// Only TableName reaches the server; the sender and the dataset are not used.
void TdmConexaoServerClient::dspGravaRegistroGetTableName(QObject *, data::ClientDataSet *, QString &TableName) { Chama(3).dspGravaRegistroGetTableName(TableName); }
void TdmConexaoServerClient::tmrSessoesTimer(QObject *) { Chama(4).tmrSessoesTimer(); }
void TdmConexaoServerClient::SQLConnection1BeforeDisconnect(QObject *) { SoRemoto(5); }
void TdmConexaoServerClient::SQLConnectionAfterConnect(QObject *) { SoRemoto(6); }
// The handler is called through its class, so the module Chama returns is not used: the call
// serves to raise when there is no server and to count.
void TdmConexaoServerClient::sdsPadraoAfterOpen(data::ClientDataSet *DataSet) { Chama(7); if (DataSet) TModuloServidor::sdsPadraoAfterOpen(*DataSet); }
void TdmConexaoServerClient::sdsConsultaAfterOpen(data::ClientDataSet *DataSet) { TdmConexaoServer &s = Chama(8); if (DataSet) s.sdsConsultaAfterOpen(*DataSet); }
void TdmConexaoServerClient::sdsAgendaAfterOpen(data::ClientDataSet *DataSet) { TdmConexaoServer &s = Chama(9); if (DataSet) s.sdsAgendaAfterOpen(*DataSet); }
// Empties the parameters of the server's sdsExecutaDMLParamDS, so that the next command on it does
// not start with the last one's; OwnerData is left alone.
void TdmConexaoServerClient::dspExecutaDMLParamDSAfterExecute(QObject *, QVariant &) { Chama(10).SQLDataSet(QStringLiteral("sdsExecutaDMLParamDS")).Params().Clear(); }
// This and the next two events run the shared UModuloDados handlers in the caller's process, on
// the dataset given.
void TdmConexaoServerClient::cdsPadraoAfterPost(data::ClientDataSet *DataSet) { Chama(11); if (DataSet) UModuloDados::cdsPadraoAfterPost(*DataSet); }
void TdmConexaoServerClient::cdsPadraoAfterCancel(data::ClientDataSet *DataSet) { Chama(12); if (DataSet) UModuloDados::cdsPadraoAfterCancel(*DataSet); }
void TdmConexaoServerClient::cdsPadraoAfterDelete(data::ClientDataSet *DataSet) { Chama(13); if (DataSet) UModuloDados::cdsPadraoAfterDelete(*DataSet); }
// Checks for a server and counts the call, nothing more; the memory trim runs on TdmConexao's own
// timer.
void TdmConexaoServerClient::tmrMemoriaTimer(QObject *) { Chama(14); }
void TdmConexaoServerClient::RemoveListaConexao(int) { SoRemoto(15); }
TSQLConnection *TdmConexaoServerClient::SQLConnection() { SoRemoto(16); }
QString TdmConexaoServerClient::AtribuiConexao() { SoRemoto(17); }
bool TdmConexaoServerClient::ConectaBanco(bool, QString &, QString &, QString &, QString &) { SoRemoto(18); }
void TdmConexaoServerClient::HabilitaMonitor(bool) { SoRemoto(19); }
bool TdmConexaoServerClient::MostraMonitor(const QString &, std::unique_ptr<QIODevice> &) { SoRemoto(20); }
// Refused here although DSServerModuleCreate above does call the server's SetaConexao, with the
// proxy's own connection.
void TdmConexaoServerClient::SetaConexao(QObject *) { SoRemoto(21); }
bool TdmConexaoServerClient::EmTransacao() { return Chama(22).EmTransacao(); }
void TdmConexaoServerClient::SetMensagemErro(const QString &m) { Chama(23).SetMensagemErro(m); }
void TdmConexaoServerClient::IncluiSessaoUsuario(int Usuario, const QString &pExeName) { Chama(24).IncluiSessaoUsuario(Usuario, pExeName); }
void TdmConexaoServerClient::RemoveSessaoAtiva() { Chama(25).RemoveSessaoAtiva(); }
double TdmConexaoServerClient::RetornaIDSessaoUsuario() { return Chama(26).RetornaIDSessaoUsuario(); }
// A refused command is answered with false and its text is read through GetMensagemErro, as
// TdmConexao::AjustaSessao does; a missing server module still raises, from Chama.
bool TdmConexaoServerClient::ExecutaDML(const QString &c, bool clona) { return Chama(27).ExecutaDML(c, clona); }
bool TdmConexaoServerClient::ExecutaDMLParam(TSQLDataSet *&ds) { return Chama(28).ExecutaDMLParam(ds); }
QString TdmConexaoServerClient::ExecutaSQLString(const QString &c) { return Chama(29).ExecutaSQLString(c); }
int TdmConexaoServerClient::ExecutaSQLInteger(const QString &c) { return Chama(30).ExecutaSQLInteger(c); }
double TdmConexaoServerClient::ExecutaSQLFloat(const QString &c) { return Chama(31).ExecutaSQLFloat(c); }
bool TdmConexaoServerClient::IniciaTransacao() { return Chama(32).IniciaTransacao(); }
bool TdmConexaoServerClient::ComitaTransacao() { return Chama(33).ComitaTransacao(); }
bool TdmConexaoServerClient::RollbackTransacao() { return Chama(34).RollbackTransacao(); }
QString TdmConexaoServerClient::GetMensagemErro() { return Chama(35).GetMensagemErro(); }
void TdmConexaoServerClient::VerificaAtividadeCliente() { Chama(36).VerificaAtividadeCliente(); }
void TdmConexaoServerClient::CriadmServer() { Chama(37).CriadmServer(); }
void TdmConexaoServerClient::FechaSds(const QString &n) { Chama(38).FechaSds(n); }
// Unlike TdmConexao::ApplyUpdatesMem, this neither returns early when nothing has changed nor
// merges the change log after success, so a caller must not count on either from the proxy.
bool TdmConexaoServerClient::ApplyUpdatesMem(data::ClientDataSet &d, const QString &t, int m, const QString &c) { return Chama(39).ApplyUpdatesMem(d, t, m, c); }
QString TdmConexaoServerClient::RetornaIDBD() { return Chama(40).RetornaIDBD(); }
// TdmConexao::RetornaDataset sets the key on the server before it opens its query; a caller going
// through the proxy keeps that order.
void TdmConexaoServerClient::SetChaveSdsConsulta(const QString &c) { Chama(41).SetChaveSdsConsulta(c); }
double TdmConexaoServerClient::RetornaIDGeralBD() { return Chama(42).RetornaIDGeralBD(); }
bool TdmConexaoServerClient::ExecutaDireto(const QString &c) { return Chama(43).ExecutaDireto(c); }
void TdmConexaoServerClient::GravaBanco(const QString &j) { Chama(44).GravaBanco(j); }
// From here to the end are the provider calls of a remote server. In process, datasets use the
// server module's providers directly, so ErrorCount, RecsOut and the other output arguments are
// never filled.
QVariant TdmConexaoServerClient::AS_ApplyUpdates(const QString &, const QVariant &, int, int &, QVariant &) { SoRemoto(45); }
QVariant TdmConexaoServerClient::AS_GetRecords(const QString &, int, int &, int, const QString &, QVariant &, QVariant &) { SoRemoto(46); }
QVariant TdmConexaoServerClient::AS_DataRequest(const QString &, const QVariant &) { SoRemoto(47); }
QString TdmConexaoServerClient::AS_GetProviderNames() { SoRemoto(48); }
QVariant TdmConexaoServerClient::AS_GetParams(const QString &, QVariant &) { SoRemoto(49); }
QVariant TdmConexaoServerClient::AS_RowRequest(const QString &, const QVariant &, int, QVariant &) { SoRemoto(50); }
void TdmConexaoServerClient::AS_Execute(const QString &, const QString &, QVariant &, QVariant &) { SoRemoto(51); }
// clang-format on
