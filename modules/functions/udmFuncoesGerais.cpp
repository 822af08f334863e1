/*
 * Holds a pair of modules: a server side that works with the connection and the DURarorirEruvez01
 * library, and a client side that the rest of the program calls. Creating the client runs
 * SetaConexao, which installs a server, connects the data sets to it and checks the library
 * against the database version. Each side publishes itself in a global pointer and withdraws it on
 * destruction, and the client also lends two callbacks to ServicosGerais while it lives. Many
 * client methods only forward to the server's static functions, to free functions or to the log
 * units.
 */
#include "modules/functions/udmFuncoesGerais.h"

#include <QApplication>
#include <QRegularExpression>

#include "common/callback/MessageCallback.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "core/logs/LogAlteracao.h"
#include "core/logs/LogErro.h"
#include "core/ponte/PonteWeb.h"
#include "modules/functions/FuncoesGeraisChaves.h"
#include "modules/general/ServicosGerais.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Exceptions.h"
#include "platform/siblings/DURarorirEruvez01.h"

namespace {
using udmConexao::Conexao;
}  // namespace

// --- server ---------------------------------------------------------------------------------

void TdmFuncoesGeraisServer::AoCriar() {
  FindProvider(QStringLiteral("dspEnviaSMS"))->OnGetRowTarget = AlvoDaFilaSMS;
  udmFuncoesGerais::dmFuncoesGeraisServer = this;
}

// Teardown runs against the order of use: the workers stop before their queue object is destroyed,
// and the library is finalized after that. The global pointer is cleared only if it still names
// this object, since a server created later may already have replaced it.
TdmFuncoesGeraisServer::~TdmFuncoesGeraisServer() {
  // The outbox workers go first: what they have not posted stays queued for the next run.
  ParaFilaDataLake();
  filaDataLake_.reset();
  DSServerModuleDestroy();
  if (udmFuncoesGerais::dmFuncoesGeraisServer == this) udmFuncoesGerais::dmFuncoesGeraisServer = nullptr;
}

void TdmFuncoesGeraisServer::SetaConexao(TSQLConnection &Conexao) {
  TModuloServidor::SetaConexao(Conexao);
  LigaConjuntosProprios();
}

bool TdmFuncoesGeraisServer::CriadmServer(QString &pVersaoDll) {
  iPvIDSessao = 0;  // the desktop tool runs no remote session
  siblings::DURarorirEruvez01 &dll = siblings::CurrentDURarorirEruvez01();
  // Without an Aplicacao the version goes as empty text.
  const bool ok = dll.InicializaFuncoesGerais01(Aplicacao ? Aplicacao->VersaoBD() : QString(), iPvIDSessao);
  // Set even when the library refuses the version, so that a refused start is finalized too; if
  // the call above throws, the flag stays false and nothing is finalized. The version is filled in
  // either way because the caller shows it in its message.
  inicializado_ = true;
  pVersaoDll = dll.VersaoFuncoesGerais01();
  return ok;
}

void TdmFuncoesGeraisServer::DSServerModuleDestroy() {
  if (!inicializado_) return;
  // Cleared before the call, so a second run does nothing, even if the first one failed.
  inicializado_ = false;
  // Also runs from the destructor, where an escaping exception would end the program, so every
  // failure is swallowed.
  try {
    siblings::CurrentDURarorirEruvez01().FinalizaFuncoesGerais01(iPvIDSessao);
  } catch (...) {
  }
}

void TdmFuncoesGeraisServer::AtualizaTAplicacaoDLL() {
  siblings::CurrentDURarorirEruvez01().AtualizaTAplicacaoFuncoesGerais01(Aplicacao, Conexao(), iPvIDSessao);
}

bool TdmFuncoesGeraisServer::ExecutaDML(data::Connection &tConexao, const QString &sPfComando) {
  try {
    // One data set serves all calls and keeps the last connection and command, so both are set
    // each time, after which the command runs.
    sdsExecutaDML.SQLConnection = &tConexao;
    sdsExecutaDML.Close();
    sdsExecutaDML.SetCommandText(sPfComando);
    sdsExecutaDML.ExecSQL();
    return true;
  } catch (const std::exception &e) {
    // Not cleared on success, so read sPvMensagemErro only after false. Exceptions not derived
    // from std::exception still reach the caller.
    sPvMensagemErro = QString::fromUtf8(e.what());
    return false;
  }
}

void TdmFuncoesGeraisServer::FechaSds(const QString &pNomeSds) { SQLDataSet(pNomeSds).Close(); }

QString TdmFuncoesGeraisServer::SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                                  const QString &PCampoRevenda, int Opcao,
                                                  const QString &Separador) {
  // The pieces go into the SQL as text and not as parameters, so each must be digits, a point and
  // digits, with blanks allowed around them. Anything else raises and no clause is returned; that
  // includes the empty piece between two separators in a row, while a single one at the end is
  // accepted.
  static const QRegularExpression item(QStringLiteral("^\\s*\\d+\\.\\d+\\s*$"));
  QString lista = PListaEmpresas;
  QString r;
  while (!lista.isEmpty()) {
    const qsizetype p = Separador.isEmpty() ? -1 : lista.indexOf(Separador);
    const QString atual = p < 0 ? lista : lista.left(p);
    if (!item.match(atual).hasMatch())
      throw runtime::Exception(QStringLiteral("Empresa/Revenda inválida na lista: [%1]").arg(atual.trimmed()));
    const qsizetype d = atual.indexOf(u'.');
    const QString empresa = atual.left(d);
    const QString revenda = atual.mid(d + 1);
    lista = p < 0 ? QString() : lista.mid(p + 1);
    // With "1.1,2.3" and a comma as separator, Opcao 0 gives (EMPRESA = 1 and REVENDA = 1) or
    // (EMPRESA = 2 and REVENDA = 3). There is no outer pair of parentheses, so a caller that joins
    // it to other conditions with "and" must add one.
    if (!r.isEmpty()) r += Opcao != 0 ? QStringLiteral(",") : QStringLiteral(" or ");
    if (Opcao != 0)
      r += empresa;
    else
      r += u'(' + PCampoEmpresa + QStringLiteral(" = ") + empresa + QStringLiteral(" and ") + PCampoRevenda +
           QStringLiteral(" = ") + revenda + u')';
  }
  // For the same list Opcao 1 gives EMPRESA in (1,2), and any other value but 0 leaves the bare
  // list 1,2. The dealership number takes no part in either.
  if (Opcao == 1) r = PCampoEmpresa + QStringLiteral(" in (") + r + u')';
  return r;
}

QString TdmFuncoesGeraisServer::SQLChaveComposta(const QString &PLista, const QString &PCampos,
                                                 const QString &SeparadorCampos, const QString &SeparadorRegistros,
                                                 const QString &PFormato) {
  return ZynUtils::MontaSQLChaveComposta(PLista, PCampos, SeparadorCampos, SeparadorRegistros, PFormato);
}

int TdmFuncoesGeraisServer::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

// --- client ---------------------------------------------------------------------------------

void TdmFuncoesGerais::AoCriar() {
  cdsParametrosRel.FieldDefs().Add(QStringLiteral("NOME_CAMPO"), data::FieldType::String, 50);
  cdsParametrosRel.FieldDefs().Add(QStringLiteral("VALOR_CAMPO"), data::FieldType::String, 4000);
  cdsRelCheckListInspecao.FieldDefs().Add(QStringLiteral("ORDEM"), data::FieldType::Integer);
  cdsRelCheckListInspecao.FieldDefs().Add(QStringLiteral("DES_CHECKLIST"), data::FieldType::String, 400);
  udmFuncoesGerais::dmFuncoesGerais = this;
  bPbMontaSQLMostraMarca = false;
  FApenasConfirmaMultiSelecaoRegistros = false;
  FTextoJanela.clear();
  // The server must be in place before the callbacks below are handed out: if this raises, neither
  // is set. Both capture this, so the destructor has to take them back.
  SetaConexao();
  // The registration modules log their changes through this module while it lives.
  ServicosGerais::GravaLogAlteracao = [this](data::ClientDataSet &DataSet, const QString &sPfTabela,
                                             const QString &sPfChave, const QString &sPfTipo, int pEmpresa,
                                             int pRevenda) {
    // Inside the lambda the plain name means the member function, not the callback of the same
    // name in ServicosGerais, so it does not call itself.
    GravaLogAlteracao(DataSet, sPfTabela, sPfChave, sPfTipo, pEmpresa, pRevenda);
  };
  // The general pair replicates a dealership's settings to the companies this module names.
  ServicosGerais::EmpresasDuplicacao = [this](int EmpresaOrigem) { return EmpresasDuplicacao(EmpresaOrigem); };
}

TdmFuncoesGerais::~TdmFuncoesGerais() {
  // A client created later has put in its own callbacks, and those must survive the end of this
  // one. They are cleared before LiberaComponentes so that nothing calls into a module being taken
  // apart.
  if (udmFuncoesGerais::dmFuncoesGerais == this) {
    ServicosGerais::GravaLogAlteracao = nullptr;
    ServicosGerais::EmpresasDuplicacao = nullptr;
  }
  LiberaComponentes();
  // Tested again and cleared last, so the module can still be found through the global pointer
  // while its components are released.
  if (udmFuncoesGerais::dmFuncoesGerais == this) udmFuncoesGerais::dmFuncoesGerais = nullptr;
}

void TdmFuncoesGerais::SetaConexao() {
  // The unique_ptr hands the new server over, and only a reference is kept here. Each call
  // installs another server, so references obtained earlier through Servidor() should not be held
  // across it.
  TdmFuncoesGeraisServer &s = InstalaServidor(std::make_unique<TdmFuncoesGeraisServer>(), Conexao().SQLConnection);
  LigaConjuntos(s);
  QString versao;
  // A refused version shows the message and asks for the program's end, but this code does not
  // return there: if PedeTermino comes back, the steps below still run.
  if (!s.CriadmServer(versao)) {
    ZynUtils::MensagemDialogo(QStringLiteral("Versão da DLL DURarorirEruvez01.dll ") + versao +
                                  QStringLiteral(" incompatível com banco versão ") +
                                  (Aplicacao ? Aplicacao->VersaoBD() : QString()),
                              dialogs::Kind::Error, dialogs::Button::Ok);
    UModuloDados::PedeTermino();
  }
  s.RetomaFilaDataLake();
  // Reset with each new server, so no value from the previous connection carries over.
  EmpresaA = -1;
  RevendaA = QStringLiteral("-1");
}

TdmFuncoesGeraisServer &TdmFuncoesGerais::Servidor() const {
  // The cast is unchecked and relies on SetaConexao installing this type and no other. Before the
  // first installation the pointer is null and the call raises.
  auto *s = static_cast<TdmFuncoesGeraisServer *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Módulo servidor de funções gerais não criado"));
  return *s;
}

QString TdmFuncoesGerais::SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                            const QString &PCampoRevenda, int Opcao, const QString &Separador) {
  // A static function, so building the clause needs no installed server and no connection.
  return TdmFuncoesGeraisServer::SQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao, Separador);
}

QString TdmFuncoesGerais::SQLChaveComposta(const QString &PLista, const QString &PCampos,
                                           const QString &SeparadorCampos, const QString &SeparadorRegistros,
                                           const QString &PFormato) {
  return TdmFuncoesGeraisServer::SQLChaveComposta(PLista, PCampos, SeparadorCampos, SeparadorRegistros, PFormato);
}

QStringList TdmFuncoesGerais::SeparaCamposChave(const QString &XStr, const QString &SeparadorRegistros,
                                                bool aspasSimples, const QString &SeparadorCampos) {
  // The namespace must be written out: the plain name would find this member again and recurse
  // without end. The same holds for AgrupaCamposChave and SelecionaRegistros below.
  return udmFuncoesGerais::SeparaCamposChave(XStr, SeparadorRegistros, aspasSimples, SeparadorCampos);
}

QString TdmFuncoesGerais::AgrupaCamposChave(const QStringList &XStrs, const QString &separadorRegistros,
                                            bool entreAspas, const QString &separadorCampos) {
  return udmFuncoesGerais::AgrupaCamposChave(XStrs, separadorRegistros, entreAspas, separadorCampos);
}

bool TdmFuncoesGerais::SelecionaRegistros(const QString &SqlString, const QString &CampoChave,
                                          const QString &TituloJanela, const QString &ListaTitulos,
                                          QStringList &SeleStList) {
  return SelecionaRegistros(SqlString, CampoChave, TituloJanela, ListaTitulos, 0, SeleStList);
}

bool TdmFuncoesGerais::SelecionaRegistros(const QString &SqlString, const QString &CampoChave,
                                          const QString &TituloJanela, const QString &ListaTitulos, int SeleIndex,
                                          QStringList &SeleStList) {
  // The confirm-only flag and the window text come from the module, not from the caller, so what
  // counts is their value at the moment of the call; AoCriar starts them as false and empty. The
  // query uses the shared sdsAux, and activeWindow() is null when no window of the program has the
  // focus.
  return udmFuncoesGerais::SelecionaRegistros(sdsAux, FApenasConfirmaMultiSelecaoRegistros, FTextoJanela,
                                              QApplication::activeWindow(), SqlString, CampoChave, TituloJanela,
                                              ListaTitulos, SeleIndex, SeleStList);
}

int TdmFuncoesGerais::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

bool TdmFuncoesGerais::GravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage,
                                    const QString &PSQL, const QString &PMensagem, int PEmpresa, int PRevenda,
                                    const QString &pQuorDMS) {
  return ULogErro::GravaLogErro(PUsuario, PFormulario, PEMessage, PSQL, PMensagem, PEmpresa, PRevenda, pQuorDMS);
}

void TdmFuncoesGerais::GravaLogAlteracao(data::ClientDataSet &DataSet, const QString &sPfTabela,
                                         const QString &sPfChave, const QString &sPfTipo, int pEmpresa,
                                         int pRevenda) {
  // Also the end of the path for ServicosGerais: its callback arrives here. No server is needed,
  // and an exception from the log passes on to whoever was saving the change.
  ULogAlteracao::GravaLogAlteracao(DataSet, sPfTabela, sPfChave, sPfTipo, pEmpresa, pRevenda);
}

void TdmFuncoesGerais::GravaLogAlteracaoBeforePost(data::ClientDataSet &DataSet) {
  ULogAlteracao::GravaLogAlteracaoBeforePost(DataSet);
}

void TdmFuncoesGerais::GravaLogAlteracaoAfterDelete(data::ClientDataSet &DataSet) {
  ULogAlteracao::GravaLogAlteracaoAfterDelete(DataSet);
}
