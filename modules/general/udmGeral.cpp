/*
 * Gives a desktop business program its shared services: opening the database connection, next
 * numbers and server dates, menu and function permissions, polling for messages and approvals, and
 * requests to a web API. TdmGeralServer runs queries and calls the sibling libraries; TdmGeral
 * installs one in SetaConexao, copies permission rows from it and adds dialogs, timers and the
 * browser. Both make web requests through Requisita, which takes the password from the application
 * context, so the client loads it there first. Permission and menu rows are kept between calls
 * together with the user they belong to, and are read again when that user changes.
 */
#include "modules/general/udmGeral.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cmath>
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "common/UVariaveis.h"
#include "common/callback/EnviaCallback.h"
#include "common/callback/MessageCallback.h"
#include "common/http/EnderecoHTTPS.h"
#include "common/http/RequisicaoHTTP.h"
#include "common/json/DataSetJSON.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/Segredos.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/TabelaParametro.h"
#include "core/configuracao/Instalacao.h"
#include "core/conexao/udmConexao.h"
#include "core/formularios/frmMsgErro.h"
#include "core/logs/LogAlteracao.h"
#include "core/logs/LogErro.h"
#include "core/permissoes/Permissoes.h"
#include "core/ponte/PonteWeb.h"
#include "modules/general/udmGeralCampos.h"
#include "modules/general/udmGeralInterno.h"
#include "modules/tax/ClienteWeb.h"
#include "modules/ParModulo.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/DOVodir01.h"
#include "platform/siblings/VODidad01.h"

using ZynUtils::Json;

namespace udmGeral {

// Answers for the company and dealership current in the context at the moment of the call. Coluna
// is widened from Latin-1, so it has to be a plain column name of CAC_PARAMETRO.
bool ParametroCRM(TSQLDataSet &ds, const char *Coluna) {
  TAplicacao &apl = Contexto();
  return UTabelaParametro::Ligado(ds, QStringLiteral("CAC_PARAMETRO"), QString::fromLatin1(Coluna), apl.Empresa(),
                                  apl.Revenda());
}

}  // namespace udmGeral

using udmGeral::Conexao;
using udmGeral::Contexto;
using udmGeral::Navegador;
using UConsultaValor::PrimeiroValor;

// AbreMenuWeb uses this browser when the context names no default one; AbrirNavegador and
// ConfiguracaoMicrosoftOAuth2 use it directly.
QString udmGeral::Navegador() {
  return Configuracao::ValorInstalacao(QStringLiteral("NAVEGADOR"), QStringLiteral("chromium"));
}

namespace {

// Preferred and fallback driver of each database kind; other kinds keep theirs.
QString Driver(const QString &BancoDados, bool Alternativo) {
  // The comparison is case-sensitive. For ORACLE, the first attempt of ConexaoOK gets
  // dbexpoda40.dll and its second attempt dbxora30.dll.
  if (BancoDados == u"ORACLE") return Alternativo ? QStringLiteral("dbxora30.dll") : QStringLiteral("dbexpoda40.dll");
  if (BancoDados == u"INTERBASE") return Alternativo ? QStringLiteral("dbxint30.dll") : QStringLiteral("dbexpida40.dll");
  if (BancoDados == u"SQLSERVER") return Alternativo ? QStringLiteral("dbxmss30.dll") : QStringLiteral("dbexpsda40.dll");
  // An empty name tells ConexaoOK to leave the driver already set in the context as it is.
  return {};
}

// Makes IDX_CHAVE on Campos the dataset's current index (built again over its present rows).
void IndiceChave(data::ClientDataSet &ds, const QString &Campos, unsigned Opcoes = 0) {
  // The old index goes first because the same name is added again. Making it the current one is
  // what lets FindKey search by Campos, so this has to run after the rows are loaded and before
  // any FindKey.
  ds.DeleteIndex(QStringLiteral("IDX_CHAVE"));
  ds.AddIndex(QStringLiteral("IDX_CHAVE"), Campos, Opcoes);
  ds.SetIndexName(QStringLiteral("IDX_CHAVE"));
}

// Menus that only the web front end opens, ascending.
constexpr int kMenusSoWeb[] = {
    15020,  15030,  15040,  15060,  15065,  15080,  15104,  15115,  15120,  15151,  15152,  15160,  15165,  15170,
    15175,  15180,  15185,  15192,  15200,  15210,  15215,  15231,  15232,  15233,  15351,  15352,  15353,  15371,
    15380,  15400,  15401,  18350,  18421,  18422,  18423,  18424,  18430,  18431,  18432,  18435,  18440,  18441,
    18500,  20300,  20822,  20823,  20852,  20910,  20915,  20916,  20917,  20918,  20920,  20924,  20925,  20930,
    20942,  20946,  20950,  20960,  20965,  20971,  20973,  20975,  20980,  20987,  20988,  20995,  20996,  30805,
    30810,  30820,  30830,  30840,  30845,  30860,  30865,  30920,  52300,  52315,  55990,  58050,  58100,  58177,
    58200,  58240,  58250,  58257,  58258,  58259,  58300,  58349,  58400,  58454,  58500,  58535,  58540,  58545,
    58546,  58900,  60196,  60199,  60250,  60430,  60491,  60710,  60720,  60740,  60750,  60753,  60755,  60756,
    60785,  60790,  60795,  60799,  60811,  60812,  60813,  60822,  60823,  60824,  60826,  60827,  60829,  60830,
    60832,  60841,  60842,  60850,  60851,  60852,  60901,  60902,  60911,  60912,  60915,  60916,  60917,  60918,
    70241,  70250,  70410,  70422,  70562,  70563,  70790,  70822,  70905,  71015,  71215,  71403,  71407,  71408,
    71409,  71411,  71412,  71415,  71416,  71417,  71420,  71430,  71436,  71437,  71438,  71443,  71445,  71450,
    71455,  71457,  71460,  71463,  71465,  71468,  71472,  71474,  71475,  71479,  71510,  71611,  82201,  82202,
    82203,  82204,  82205,  82206,  82207,  82208,  82209,  82210,  82212,  82213,  82214,  82218,  82219,  82316,
    82318,  82336,  82344,  82364,  82530,  83095,  84110,  84140,  84160,  84210,  84230,  84250,  84260,  84345,
    84346,  85310,  85320,  85325,  86210,  86220,  89010,  89015,  89020,  89030,  89040,  89045,  89050,  89051,
    89070,  89090,  89095,  89100,  89104,  89105,  89106,  89107,  89125,  89130,  89140,  89150,  89155,  89157,
    89160,  89170,  89180,  89190,  89200,  89210,  89220,  89230,  89240,  89250,  89260,  89310,  89903,  89904,
    89950,  91130,  91141,  91310,  91320,  91340,  91350,  91370,  91380,  91610,  91620,  91900,  92300,  93500,
    93930,  96130,  96245,  99005,  99010,  99020,  99022,  99025,  99026,  99027,  99030,  99031,  99032,  99040,
    99050,  99055,  99061,  99062,  99063,  99064,  99066,  99067,  99068,  99069,  99070,  99073,  99078,  99085,
    99090,  99092,  99095,  99100,  99110,  99112,  99115,  99116,  99121,  99211,  99215,  99217,  111010, 113010,
    113020,
};
// VerificaMenuWebEAbreNavegador looks menus up with a binary search, which misses entries in an
// unsorted table. A new menu is therefore inserted in its place, and the count here changes with
// it; otherwise the build stops.
static_assert(std::size(kMenusSoWeb) == 309);
static_assert(std::ranges::is_sorted(kMenusSoWeb));

// The part of the configured web address that AbreMenuWeb swaps for another application's name
// when the menu belongs to one.
const QString kAplicacaoPrincipal = QStringLiteral("QuorDMSPrincipal");

// The web API request both modules make: the lines of the SQL monitor, then the call,
// authenticated with the password in the context or plain.
QString Requisita(const QString &PUrl, const QString &PTipo, const QString &PCorpo, bool PAjustaCodificacao,
                  bool PAutenticaQuorDMS, QIODevice *PMemoryRetorno) {
  TAplicacao &apl = Contexto();
  TdmConexao &con = Conexao();
  // The monitor's trace is a log of the exchange as well: no credential goes into it whole.
  auto registra = [&con](const QString &Linha) {
    // The monitor is tested here so that the calls below need no test of their own; with the
    // monitor off, the line is built and dropped.
    if (con.MonitorAtivo()) con.SQLMonitor1LogTrace(ZynUtils::CortaSegredos(Linha));
  };
  // The web API takes the user's password, customers' data and fiscal figures: nothing goes to it
  // in clear, and a plain address is refused before anything is sent.
  ZynUtils::ExigeHTTPS(PUrl);
  // Traced after the address check, so a refused address leaves no line in the monitor.
  registra(PTipo + QStringLiteral(" - ") + PUrl);
  // The personal-data log is made of customers' names, addresses and phones: what it records
  // is sent to the API only, never copied into the monitor's file.
  const bool dadosPessoais = QUrl(PUrl).path().contains(QStringLiteral("/GerLogLgpd/Gravar"), Qt::CaseInsensitive);
  // A request without a body, such as a GET, gets no Request line.
  if (!PCorpo.isEmpty())
    registra(QStringLiteral("Request: ") + (dadosPessoais ? QStringLiteral("<dados pessoais omitidos>") : PCorpo));
  QString resposta;
  // The two roads take different options: PMemoryRetorno is handed on only by the authenticated
  // call, and PAjustaCodificacao only by the plain one.
  if (PAutenticaQuorDMS) {
    const QString base = apl.APIQuorDMS();
    ZynUtils::ExigeHTTPS(base);  // the token request carries the password to the base
    // The authenticated call wants base and route apart. With a base B, the address B/SisLog/x
    // gives the route SisLog/x; an address that does not contain the base stays whole. The copy is
    // needed because remove changes the string in place.
    const QString rota = QString(PUrl).remove(base + u'/');
    resposta = ZynUtils::RequisicaoAPIAutenticada(base, rota, PTipo, PCorpo, apl.LoginUsuario(), apl.sPbSenhaUsuario(),
                                                  apl.Usuario(), PMemoryRetorno);
  } else {
    resposta = ZynUtils::RequisicaoHTTP(PUrl, PTipo, PCorpo, QStringLiteral("application/json"), nullptr,
                                        PAjustaCodificacao);
  }
  // Written only after the call returns with text: a call that throws leaves just its request
  // lines in the monitor.
  if (!resposta.isEmpty()) registra(QStringLiteral("Response: ") + resposta);
  return resposta;
}

// An answer the web API sent as a JSON string is read as one: its escapes (of a quote, a backslash,
// a line break, a letter written by its code as the "ã" of "Não") stand for characters, and the
// message shown or compared is the text they write, not the escapes. Anything else loses only the
// quotes around it and has its escaped line breaks made real.
QString TrataRetorno(const QString &PRetorno) {
  QString r = PRetorno;
  if (r.size() >= 2 && r.startsWith(u'"') && r.endsWith(u'"')) {
    // The last argument turns parser exceptions off: text that is not valid JSON gives a discarded
    // value, is_string is false, and the code below handles the text by hand.
    const Json texto = Json::parse(r.toStdString(), nullptr, false);
    if (texto.is_string()) return QString::fromStdString(texto.get<std::string>());
  }
  // Reached with quotes still on when the parse gave no string, for instance when a real line
  // break stands between them, which JSON does not allow. A lone quote both starts and ends the
  // text; mid(1, -1) then means up to the end and leaves it empty.
  if (r.startsWith(u'"') && r.endsWith(u'"')) r = r.mid(1, r.size() - 2);
  // Only the four characters \r\n standing together become a line break; a lone \n escape stays as
  // written. Unquoted answers pass through here as well.
  return r.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
}

// Server and client each run this on their own cdsDefault when the connection is set. A statement
// without the parameter CONTADOR1 is left untouched.
void ParametroBCD(data::ClientDataSet &cds) {
  if (data::Param *p = cds.Params().FindParam(QStringLiteral("CONTADOR1"))) p->SetDataType(data::FieldType::BCD);
}

}  // namespace

// --- server ---------------------------------------------------------------------------------

void TdmGeralServer::AoCriar() { udmGeral::dmGeralServer = this; }

// Finishes the libraries, which does nothing if that was already done. The global pointer is
// cleared only when it still names this object, so destroying an older server does not unregister
// a newer one.
TdmGeralServer::~TdmGeralServer() {
  DSServerModuleDestroy();
  if (udmGeral::dmGeralServer == this) udmGeral::dmGeralServer = nullptr;
}

// Drops what was remembered from the former connection. The -1 in iPvUsuarioFuncao matches no real
// user, so the next PermissaoFuncaoServer reads its rows again; the remembered company, dealership
// and promotion values are reset in the same way.
void TdmGeralServer::SetaConexao(TSQLConnection &Conexao) {
  iPvUsuarioFuncao = -1;
  TModuloServidor::SetaConexao(Conexao);
  LigaConjuntosProprios();
  sPbDepartamentoPromocao.clear();
  AtendeLigacao = false;
  ParametroBCD(cdsDefault);
  EmpresaA = RevendaA = iPvEmpresaPromocaoAnt = iPvRevendaPromocaoAnt = -1;
  sPvPromocoes.clear();
  tLcDataPromocaoAnt = 0;
  sPvDepartamentoPromocaoAnt.clear();
}

// Starts the two sibling libraries against the database version, the second only if the first
// accepts, and returns whether both did. pVersaoDll receives the first library's version and, when
// it was the second that refused, also " e DOVodir01.dll " followed by that one's version, ready
// for the client's message.
bool TdmGeralServer::CriadmServer(QString &pVersaoDll) {
  QString versao;
  iPvIDSessao = 0;  // the desktop tool runs no remote session
  // Without an application context the libraries are given an empty database version.
  const QString versaoBD = Aplicacao ? Aplicacao->VersaoBD() : QString();
  bool ok = siblings::CurrentVODidad01().InicializaGeral01(versaoBD, iPvIDSessao);
  if (ok) {
    ok = siblings::CurrentDOVodir01().InicializaPecas01(versaoBD, iPvIDSessao);
    if (!ok) versao = QStringLiteral(" e DOVodir01.dll ") + siblings::CurrentDOVodir01().VersaoPecas01();
  }
  pVersaoDll = siblings::CurrentVODidad01().VersaoGeral01() + versao;
  // Set even after a refusal, so that DSServerModuleDestroy also runs the finishing calls in that
  // case.
  inicializado_ = true;
  return ok;
}

// The flag is lowered before the work, so a second call, such as the destructor's after an
// explicit one, returns at once. Each library has its own try block: a failure in the first does
// not keep the second from being finished, and no exception leaves the destructor, where it would
// end the program.
void TdmGeralServer::DSServerModuleDestroy() {
  if (!inicializado_) return;
  inicializado_ = false;
  try {
    siblings::CurrentVODidad01().FinalizaGeral01(iPvIDSessao);
  } catch (...) {
  }
  try {
    siblings::CurrentDOVodir01().FinalizaPecas01(iPvIDSessao);
  } catch (...) {
  }
}

// Shows nothing itself: it packs the report and sends it through the callback it was given. The
// date parameter is ignored; on the client, tmrMensagemErroTimer supplies the time when it shows a
// report.
void TdmGeralServer::MensagemErro(const QString &PForm, const QString &PMens, const QString &PSQL,
                                  const QString &PEmesage, int PUsuario, int PEmpresa, int PRevenda,
                                  const QString & /*PDataHora*/, TDBXCallback *cbPfMensagem) {
  UEnviaCallback::Envia(cbPfMensagem,
                        UEnviaCallback::TRelatorioErro{PForm, PMens, PSQL, PEmesage, PUsuario, PEmpresa, PRevenda});
}

// Returns a heading with the program's folder, then one line per library in name order, written as
// name, a bar and the modification time. Folders are listed too, so one named like a library
// appears as well.
QString TdmGeralServer::ListaDLL() {
  const QString pasta = Configuracao::DiretorioExecutavel();
  QString r = QStringLiteral("DLL pasta Client ") + pasta + u'\n';
  const QFileInfoList entradas = QDir(pasta).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo &f : entradas) {
    if (f.fileName().startsWith(u'.')) continue;
    // Upper-casing the suffix makes the test ignore case: x.dll and x.DLL both pass. The suffix is
    // the text after the last dot, so a.b.bpl counts as .BPL.
    const QString ext = u'.' + f.suffix().toUpper();
    if (f.suffix().isEmpty() || (ext != u".DLL" && ext != u".BPL")) continue;
    // The file system's universal time to the second, as the system always listed it: the
    // milliseconds are dropped before the conversion.
    const QDateTime utc = f.lastModified().toUTC();
    // For example 10:20:30.750 becomes 10:20:30.000, because its 750 milliseconds are added back
    // with a minus sign.
    const TDateTime quando = runtime::FromQDateTime(utc.addMSecs(-utc.time().msec()));
    r += f.fileName() + u'|' + runtime::DateTimeToStr(quando) + u'\n';
  }
  return r;
}

// Does nothing here: the libraries are finished in DSServerModuleDestroy.
void TdmGeralServer::FinalizaGeral01() {}

void TdmGeralServer::FechaSds(const QString &pNomeSds) { SQLDataSet(pNomeSds).Close(); }

void TdmGeralServer::SetsdsMenuAfterOpen(bool pbNulo) {
  // The flag works in reverse: true detaches the handler, false attaches it. The handler is a
  // static function, so it stays valid whatever becomes of this object.
  sdsMenu.AfterOpen = pbNulo ? std::function<void(data::ClientDataSet &)>() : &TdmGeralServer::sdsMenuAfterOpen;
}

void TdmGeralServer::sdsMenuAfterOpen(data::ClientDataSet &Campos) {
  ParModulo::MarcaCampos(Campos, {"MENU"}, true, {"ICONE"});
}

int TdmGeralServer::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

// Hands the context and a connection to the library. The methods below call it before each library
// call that works on the database, so that the library uses the same connection as its caller.
void TdmGeralServer::AtualizaTAplicacaoDLL(data::Connection &Conexao) {
  siblings::CurrentVODidad01().AtualizaTAplicacaoGeral01(Aplicacao, &Conexao, iPvIDSessao);
}

// Takes the number over the module's shared connection. A caller in the middle of its own
// transaction on another connection uses BuscaProximoNumeroTran instead.
qint64 TdmGeralServer::BuscaProximoNumero(int PEmpresa, int PRevenda, const QString &PTabela, const QString &PCampo,
                                          TDBXCallback *cbPfMensagem, int PIncremento) {
  TAplicacao &apl = ContextoAplicacao();
  AtualizaTAplicacaoDLL(::Conexao().SQLConnection);
  return siblings::CurrentVODidad01().BuscaProximoNumero(PEmpresa, PRevenda, PTabela, PCampo, cbPfMensagem, PIncremento,
                                                  apl.BancoDados(), apl.VersaoSQLServer(), iPvIDSessao);
}

// Both the context update and the call itself get PConexao, so the library works on the caller's
// connection and not on the shared one.
qint64 TdmGeralServer::BuscaProximoNumeroTran(data::Connection &PConexao, int PEmpresa, int PRevenda,
                                              const QString &PTabela, const QString &PCampo, int PIncremento) {
  TAplicacao &apl = ContextoAplicacao();
  AtualizaTAplicacaoDLL(PConexao);
  return siblings::CurrentVODidad01().BuscaProximoNumeroTran(PConexao, PEmpresa, PRevenda, PTabela, PCampo, PIncremento,
                                                      apl.BancoDados(), apl.VersaoSQLServer(), iPvIDSessao);
}

QString TdmGeralServer::DataHoraBD(bool DataBanco, bool FusoHorario) {
  AtualizaTAplicacaoDLL(::Conexao().SQLConnection);
  return runtime::DateTimeToStr(siblings::CurrentVODidad01().DataHoraBD(DataBanco, FusoHorario, iPvIDSessao));
}

// Gives the server's current day, without the time, as text. Oracle is asked for the date as text
// and that text is parsed; the other databases return a date value from the version table.
QString TdmGeralServer::DataBD() {
  TSQLDataSet &ds = sdsConsultaLoc1;
  ds.Close();
  // Closes the shared dataset on every way out, including the exceptions below, so that the next
  // query finds it free.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  TDateTime data = 0;
  if (ContextoAplicacao().BancoDados() == u"ORACLE") {
    ds.SetCommandText(QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/RRRR') from DUAL"));
    ds.Open();
    // The statement asks for day/month/year: read it so, whatever the installation's settings.
    static const runtime::FormatSettings kDiaMesAno;
    data = std::round(runtime::StrToDate(ds.Dados().Fields(0).AsString().trimmed(), kDiaMesAno));
  } else {
    // The condition on VERSAO picks the version row, so the table serves as a source for a date
    // that does not depend on its contents.
    ds.SetCommandText(
        QStringLiteral("SELECT cast(CURRENT_TIMESTAMP as date) Campo1 from GER_DBVERSAO where VERSAO is not null"));
    ds.Open();
    // Without the version row there is no date to read: 30/12/1899 is no answer.
    if (ds.Dados().IsEmpty()) throw data::DataError(QStringLiteral("GER_DBVERSAO sem versão: data do servidor indisponível"));
    // The day is the whole part of the value and the time its fraction: 45000.75 becomes 45000.
    data = std::floor(ds.Dados().Fields(0).AsDateTime());
  }
  return runtime::DateTimeToStr(data);
}

void TdmGeralServer::GravaMensagem(int UsuarioOrigem, int UsuarioDestino, const QString &Assunto,
                                   const QString &Mensagem) {
  AtualizaTAplicacaoDLL(::Conexao().SQLConnection);
  siblings::CurrentVODidad01().GravaMensagem(UsuarioOrigem, UsuarioDestino, Assunto, Mensagem, iPvIDSessao);
}

// Tells the caller which windows to open. pUsuario is ignored in favour of the user in the
// context. pAbreMensagem is only ever raised here and the other two are not reset at the start, so
// the caller sets all three beforehand. The queries run in sequence because three of them share
// sdsVerAprovacoes.
void TdmGeralServer::IntervaloMsgTimer(int /*pUsuario*/, bool &pAbreMensagem, bool &pAbreAutoriza,
                                       bool &pAbreSolicita) {
  TAplicacao &apl = ContextoAplicacao();
  const QString U = QString::number(apl.Usuario());
  // Opens Comando on ds, gives its rows to Le and closes it again.
  auto consulta = [](TSQLDataSet &ds, const QString &Comando, const std::function<void(data::ClientDataSet &)> &Le) {
    // Closed first because the dataset may still be open from an earlier query. Le has to take
    // what it needs before it returns, since the guard closes the rows right after.
    ds.Close();
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    ds.SetCommandText(Comando);
    ds.Open();
    Le(ds.Dados());
  };
  consulta(sdsMensagemRec,
           QStringLiteral("select distinct SITUACAO from GER_MENSAGEM  where USUARIO_DESTINO = ") + U +
               QStringLiteral("   and SITUACAO = 'N' "),
           [&](data::ClientDataSet &d) {
             if (!d.IsEmpty()) pAbreMensagem = true;
           });

  // In an automatic login the approvals window stays shut whatever the caller passed in; the
  // user's own requests are still checked below.
  if (!apl.ProcessoLoginAutomatico().isEmpty()) {
    pAbreAutoriza = false;
  } else {
    consulta(sdsVerAprovacoes,
             QStringLiteral("select USUARIO_APROV, APROVADO from GER_APROVACAO  where USUARIO_APROV = ") + U +
                 QStringLiteral("   and APROVADO is null  and ( ITEM_PARTNET IS NULL "
                                "   and ITEM_CUMPAS IS NULL )                        "
                                " union "
                                "select OA.USUARIO_APROV, OA.APROVADO "
                                "  from OFI_APROVACAO OA "
                                " inner join OFI_DEPARTAMENTO_USUARIO_APROV OAD ON (OAD.EMPRESA = OA.EMPRESA "
                                "                                              and  OAD.REVENDA = OA.REVENDA "
                                "                                              and  OAD.DEPARTAMENTO = "
                                "OA.DEPARTAMENTO "
                                "                                              and  OAD.USUARIO = ") +
                 U + QStringLiteral(")") + QStringLiteral(" where OA.APROVADO is null "),
             [&](data::ClientDataSet &d) {
               // The union sorts its rows: a workshop approval with no approver named yet may come
               // first, ahead of one that names the user. Any named approver counts.
               for (d.First(); !d.Eof() && !pAbreAutoriza; d.Next())
                 if (!d.FieldByName(QStringLiteral("USUARIO_APROV")).AsString().isEmpty()) pAbreAutoriza = true;
             });
  }

  // The other side of the approvals: requests this user made, not those waiting for this user. One
  // row with APROVADO B or C is enough.
  consulta(sdsVerAprovacoes,
           QStringLiteral("select APROVADO from GER_APROVACAO                   where USUARIO_SOLIC = ") + U +
               QStringLiteral("   and APROVADO in ('B','C')                    "
                              "   and ( ITEM_PARTNET IS NULL "
                              "   and ITEM_CUMPAS IS NULL )                        "
                              "   and FUNCAO in (select FUNCAO                     "
                              "                    from GER_FUNCAO                 "
                              "                   where TRATAMENTO = 'A')"),
           [&](data::ClientDataSet &d) {
             if (!d.IsEmpty()) pAbreSolicita = true;
           });

  // The user's setting is read only when one of the two windows would open. The value M lowers
  // both flags and leaves pAbreMensagem alone.
  if (pAbreAutoriza || pAbreSolicita) {
    consulta(sdsVerAprovacoes, QStringLiteral("Select TIPO_TELA_AUTORIZACAO from GER_USUARIO where USUARIO = ") + U,
             [&](data::ClientDataSet &d) {
               // Without a row for the user the flags stay as the queries above left them.
               if (d.IsEmpty()) return;
               d.First();
               if (d.FieldByName(QStringLiteral("TIPO_TELA_AUTORIZACAO")).AsString() == u"M")
                 pAbreAutoriza = pAbreSolicita = false;
             });
  }
}

// --- server: menu and function permissions -----------------------------------------------

namespace {

// Title maintenance by document type: the function and message line of the title itself and of
// the title in another dealership. PagarReceber empty: any.
struct TFuncaoTitulo {
  // One row serves both checks of PermiteAlterarPorTipoDocumento: the first function and message
  // for the title itself, the second pair for the title in another dealership.
  const char *Tipo;
  const char *PagarReceber;
  int FuncaoTitulo;
  const char *MensagemTitulo;
  int FuncaoOutra;
  const char *MensagemOutra;
};

// Only AD is split by PagarReceber. An AD title with P needs function 1004, or 998 in another
// dealership; an AD title with neither R nor P matches no row and is refused. The search keeps the
// last match, so rows must not overlap. The function numbers are repeated in the queries of
// PermiteAlterarPorTipoDocumento and have to change together with them.
const TFuncaoTitulo kFuncoesTitulo[] = {
    {"CH", "", 1002, "[1002] MANUTENÇÃO DE TÍTULOS DO TIPO CH -> CHEQUE PRÉ-DATADO", 996,
     "[0996] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CH -> CHEQUE PRÉ-DATADO"},
    {"AD", "R", 1003, "[1003] MANUTENÇÃO DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A RECEBER)", 997,
     "[0997] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A RECEBER)"},
    {"AD", "P", 1004, "[1004] MANUTENÇÃO DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A PAGAR)", 998,
     "[0998] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO AD -> ADIANTAMENTO (A PAGAR)"},
    {"CR", "", 1005, "[1005] MANUTENÇÃO DE TÍTULOS DO TIPO CR -> CONTAS A RECEBER", 999,
     "[0999] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CR -> CONTAS A RECEBER"},
    {"CP", "", 1006, "[1006] MANUTENÇÃO DE TÍTULOS DO TIPO CP -> CONTAS A PAGAR", 1000,
     "[1000] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CP -> CONTAS A PAGAR"},
    {"CT", "", 1007, "[1007] MANUTENÇÃO DE TÍTULOS DO TIPO CT -> CARTÃO DE CRÉDITO", 1001,
     "[1001] MANUTENÇÃO EM OUTRA REVENDA DE TÍTULOS DO TIPO CT -> CARTÃO DE CRÉDITO"},
};

// The rows of ds for the user (its parameter USUARIO), read again.
const data::ClientDataSet &AbreDoUsuario(data::ClientDataSet &ds, int Usuario) {
  // The parameter takes effect when the dataset opens, hence the close first. The result is the
  // dataset itself and not a copy: the next call replaces its rows, which is why the client copies
  // them.
  ds.Close();
  ds.Params().ParamByName(QStringLiteral("USUARIO")).SetAsInteger(Usuario);
  ds.Open();
  return ds;
}

}  // namespace

const data::ClientDataSet &TdmGeralServer::PermissaoMenuA(int pUsuario) {
  return AbreDoUsuario(cdsPermissaoMenuA, pUsuario);
}

const data::ClientDataSet &TdmGeralServer::PermissaoFuncaoA(int PUsuario) {
  // Records whose rows are loaded, so that PermissaoFuncaoServer can tell whether they serve the
  // user it is asked about.
  iPvUsuarioFuncao = PUsuario;
  return AbreDoUsuario(cdsPermissaoFuncao, PUsuario);
}

// Asks through Permissoes and does not touch the rows kept in cdsPermissaoFuncao, unlike
// PermissaoFuncaoServer. User 0 has every function.
bool TdmGeralServer::PermissaoFuncao(int PUsuario, int PFuncao) {
  if (PUsuario == 0) return true;
  return Permissoes::PossuiFuncao(*Conexao(), PUsuario, PFuncao);
}

bool TdmGeralServer::PermissaoFuncaoServer(int PUsuario, int PFuncao) {
  // Rows are read again when none are loaded or they belong to another user. A user without any
  // function has an empty set, which counts as not loaded and is read on each call. A right
  // granted after the load is not seen until the next one.
  if (!cdsPermissaoFuncao.Active() || cdsPermissaoFuncao.IsEmpty() || PUsuario != iPvUsuarioFuncao)
    PermissaoFuncaoA(PUsuario);
  // The client's loads reopen this dataset too.
  if (cdsPermissaoFuncao.IndexName() != u"IDX_CHAVE") IndiceChave(cdsPermissaoFuncao, QStringLiteral("FUNCAO"));
  if (PUsuario == 0) return true;
  return cdsPermissaoFuncao.FindKey({PFuncao});
}

// True means that the user lacks the function and has at least one origin in FIN_USUARIO_ORIGEM.
// Holding the function gives false, and so does a failed query, so false alone does not prove that
// the right exists.
bool TdmGeralServer::ValidaFuncao(int, int, int iPfUsuario, int iPfFuncao) {
  try {
    if (PermissaoFuncao(iPfUsuario, iPfFuncao)) return false;
    return PrimeiroValor(sdsConsultaLoc,
                         QStringLiteral("select coalesce(count(ORIGEM), 0) QTDE from FIN_USUARIO_ORIGEM where "
                                        "USUARIO = %1")
                             .arg(iPfUsuario))
               .toInt() > 0;
  } catch (const std::exception &) {
    return false;
  }
}

// Decides whether a title of one of five document types may be changed. With neither maintenance
// flag set, the answer for those types is false. sPfMsge is filled for them even when the answer
// is true, so it has a meaning only together with a refusal.
bool TdmGeralServer::PermiteAlterarPorTipoDocumento(const QString &sPfTipoDocumento, const QString &sPfPagarReceber,
                                                    bool bPfBotaoHabilitado, bool bPfManutencaoTitulo,
                                                    bool bPfManutencaoOutra, int iPfUsuario,
                                                    bool &bPfExistemFuncoesComplementares, QString &sPfMsge) {
  bPfExistemFuncoesComplementares = false;
  sPfMsge.clear();
  bool resultado = false;
  const QString tipo = sPfTipoDocumento.toUpper();
  static const QStringList kTipos{"CH", "AD", "CR", "CP", "CT"};
  // Other document types are not governed by these functions: the button's state stands and the
  // message stays empty.
  if (!kTipos.contains(tipo)) return bPfBotaoHabilitado;
  sPfMsge = QStringLiteral("Não é possível prosseguir! Alteração do Título depende de permissão da função: \r\n");

  // Outra: the functions of maintenance in another dealership. The answer of one check.
  auto verifica = [&](bool Outra) -> bool {
    try {
      const QString funcoes = Outra ? QStringLiteral("996, 997, 998, 999, 1000, 1001")
                                    : QStringLiteral("1002, 1003, 1004, 1005, 1006, 1007");
      // Counts how many functions of the group being checked the user holds: the title's own six
      // or the six of another dealership.
      const int usadas = PrimeiroValor(sdsConsultaLoc, QStringLiteral("select count(*) QTDE from GER_FUNCAO_USUARIO "
                                                                      "where USUARIO = %1 and FUNCAO in (%2)")
                                                           .arg(iPfUsuario)
                                                           .arg(funcoes))
                             .toInt();
      // A user with none of the six functions falls back on the button's state. Holding even one
      // of them makes the rule strict: from then on the function of this very document type is
      // required.
      if (usadas <= 0) return bPfBotaoHabilitado;
      bPfExistemFuncoesComplementares = true;
      const TFuncaoTitulo *f = nullptr;
      for (const TFuncaoTitulo &c : kFuncoesTitulo)
        if (tipo == QLatin1String(c.Tipo) && (!*c.PagarReceber || sPfPagarReceber == QLatin1String(c.PagarReceber)))
          f = &c;
      if (!f) return false;
      const bool pode = PermissaoFuncao(iPfUsuario, Outra ? f->FuncaoOutra : f->FuncaoTitulo);
      // Each refused check adds its line, so after two refusals the message names both functions.
      if (!pode) sPfMsge += QString::fromUtf8(Outra ? f->MensagemOutra : f->MensagemTitulo) + QStringLiteral("\r\n");
      return pode;
    } catch (const std::exception &) {
      // A check that cannot be made refuses: the button's state is no answer to a missing right.
      return false;
    }
  };
  // With both flags the title needs both rights: the other dealership's function does not stand
  // in for the maintenance function the user lacks (whose line the message already carries).
  if (bPfManutencaoTitulo) resultado = verifica(false);
  // verifica(true) stands first so that it runs, and adds its message line, even when the first
  // check refused. Example: a CR title with both flags and a user holding 1005 but not 999 passes
  // the first check, fails the second and gets false with the [0999] line.
  if (bPfManutencaoOutra) resultado = verifica(true) && (!bPfManutencaoTitulo || resultado);
  sPfMsge += QStringLiteral("\r\n\r\n") +
             QStringLiteral("Caso o Título tenha sido criado de forma indesejada, cancele este Título e refaça o processo.");
  return resultado;
}

// --- server: the web API ------------------------------------------------------------------

QString TdmGeralServer::RequisicaoJSON(const QString &PUrl, const QString &PTipo, const QString &PCorpo,
                                       bool PAjustaCodificacao, bool PAutenticaQuorDMS) {
  // The password is not loaded here as it is in the client's version, so an authenticated call
  // needs it in the context already. No stream is passed, and the answer comes back as text.
  return Requisita(PUrl, PTipo, PCorpo, PAjustaCodificacao, PAutenticaQuorDMS, nullptr);
}

QString TdmGeralServer::TrataRetornoQuorDMS(const QString &PRetorno) { return TrataRetorno(PRetorno); }

// The severity travels in the address and the rest in the JSON body. The answer is dropped, while
// an exception from the request reaches the caller. The call returns only when the request does.
void TdmGeralServer::GravaSisLogAsync(int PEmpresa, int PRevenda, int PUsuario, int PProcesso, int POperacao,
                                      int PSeveridade, const QString &PDescricao) {
  udmGeral::TRequestSisLog registro;
  registro.Empresa = PEmpresa;
  registro.Revenda = PRevenda;
  registro.Usuario = PUsuario;
  registro.Processo = PProcesso;
  registro.Operacao = POperacao;
  registro.Descricao = PDescricao;
  RequisicaoJSON(ContextoAplicacao().APIQuorDMS() + QStringLiteral("/SisLog/GravarLogAplicacaoAsync/") +
                     QString::number(PSeveridade),
                 QStringLiteral("POST"), registro.ToJsonTexto(), true, true);
}

bool TdmGeralServer::MonitorAtivo() { return ::Conexao().MonitorAtivo(); }

void TdmGeralServer::RegistraMonitor(const QString &sPfRegistro) {
  TdmConexao &con = ::Conexao();
  if (con.MonitorAtivo()) con.SQLMonitor1LogTrace(sPfRegistro);
}

QString TdmGeralServer::SelQueryStr(const QString &pCmd) { return udmGeral::SelQueryStr(::Conexao().SQLConnection, pCmd); }

int TdmGeralServer::SelQueryInt(const QString &pCmd) { return udmGeral::SelQueryInt(::Conexao().SQLConnection, pCmd); }

// --- client ---------------------------------------------------------------------------------

void TdmGeral::AoCriar() {
  udmGeral::dmGeral = this;
  // Holds an error report received by callback for one second before it is shown; RespondeCallback
  // starts it and tmrMensagemErroTimer stops it.
  tmrMensagemErro.setInterval(1000);
  QObject::connect(&tmrMensagemErro, &QTimer::timeout, this, [this] { tmrMensagemErroTimer(); });
  // Creates and installs the server module: until this has run, Servidor() throws.
  SetaConexao();
  // Matches no real user, so the first CarregaMenusLiberados takes the user as changed and builds
  // the list.
  iPvUsuarioAnt = -1;

  // The services other modules reach through this one while it lives.
  ServicosGerais::LogLgpd = this;
  // The functions stored here and in the web client's services capture this object, so they must
  // not outlive it: the destructor empties both tables.
  ULogAlteracao::TServicos &log = ULogAlteracao::Servicos();
  log.BuscaProximoNumero = [this](int PEmpresa, int PRevenda, const QString &PTabela, const QString &PCampo,
                                  int PIncremento) {
    return BuscaProximoNumero(PEmpresa, PRevenda, PTabela, PCampo, PIncremento);
  };
  log.BuscaProximoNumeroTran = [this](data::Connection &PConexao, int PEmpresa, int PRevenda, const QString &PTabela,
                                      const QString &PCampo, int PIncremento) {
    return BuscaProximoNumeroTran(PConexao, PEmpresa, PRevenda, PTabela, PCampo, PIncremento);
  };
  log.DataHoraBD = [this](bool DataBanco, bool FusoHorario) { return DataHoraBD(DataBanco, FusoHorario); };
  ClienteWeb::TServicos &web = ClienteWeb::Servicos();
  web.RequisicaoJSON = [this](const QString &PUrl, const QString &PTipo, const QString &PCorpo, bool PAjustaCodificacao,
                              bool PAutenticaQuorDMS) {
    return RequisicaoJSON(PUrl, PTipo, PCorpo, PAjustaCodificacao, PAutenticaQuorDMS);
  };
  web.TrataRetornoQuorDMS = [this](const QString &PRetorno) { return TrataRetornoQuorDMS(PRetorno); };
  web.TokenExternalLogin = [this](const QString &pathFrontend, bool Fabrica, const ZynUtils::Json &data) {
    return TokenExternalLogin(pathFrontend, Fabrica, data);
  };

  // Three approval datasets share one handler before a post, while cdsMntAprovacao has its own.
  for (data::ClientDataSet *d : {&cdsAprovacao, &cdsAprovacoes, &cdsConAprovacao})
    d->BeforePost = [this](data::ClientDataSet &ds) { cdsAprovacaoBeforePost(ds); };
  cdsMntAprovacao.BeforePost = [this](data::ClientDataSet &ds) { cdsMntAprovacaoBeforePost(ds); };
}

// Withdraws the services while this object is still whole. Each step checks that the registration
// is still this object's, so a newer module keeps its own. The timer stops before the components
// go, and the global pointer is cleared last, so code run by LiberaComponentes still finds it.
TdmGeral::~TdmGeral() {
  if (ServicosGerais::LogLgpd == this) ServicosGerais::LogLgpd = nullptr;
  if (udmGeral::dmGeral == this) {
    ULogAlteracao::Servicos() = {};
    ClienteWeb::Servicos() = {};
  }
  tmrMensagemErro.stop();
  LiberaComponentes();
  if (udmGeral::dmGeral == this) udmGeral::dmGeral = nullptr;
}

// Installs a new server module on the current connection, binds this module's datasets to it and
// puts the cached state back to its start. The handlers are set after LigaConjuntos has bound the
// datasets.
void TdmGeral::SetaConexao() {
  TdmGeralServer &s = InstalaServidor(std::make_unique<TdmGeralServer>(), Conexao().SQLConnection);
  LigaConjuntos(s);
  // Runs on each opening and makes the whole dataset read-only, field by field.
  cdsUsuarioV.AfterOpen = [](data::ClientDataSet &ds) {
    for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).ReadOnly = true;
  };
  cdsRealizaChamada.AfterPost = [this](data::ClientDataSet &ds) { cdsRealizaChamadaAfterPost(ds); };
  cdsContatosAbertos.AfterOpen = &TdmGeral::cdsContatosAbertosAfterOpen;
  InstalaCadastros();

  QString versao;
  // A refused library version shows the versions found beside the database's and asks for the
  // program to end. When the second library refused, versao already carries its name, so the text
  // names both.
  if (!s.CriadmServer(versao)) {
    ZynUtils::MensagemDialogo(QStringLiteral("Versão da DLL VODidad01.dll ") + versao +
                                  QStringLiteral(" incompatível com banco versão ") + ContextoAplicacao().VersaoBD(),
                              dialogs::Kind::Error, dialogs::Button::Ok);
    UModuloDados::PedeTermino();
  }
  // No real user has this number, so the first permission check after a new connection loads the
  // functions again.
  iPvUsuarioMenu = -1;
  iPvUsuarioFuncao = -1;
  ParametroBCD(cdsDefault);
  sPvNomeUnitAnt.clear();
  bPbNaoMostraTela = false;
}

// The cast holds because SetaConexao installs a TdmGeralServer and nothing else. An absent server
// raises an error here instead of being used as a null pointer.
TdmGeralServer &TdmGeral::Servidor() const {
  auto *s = static_cast<TdmGeralServer *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Módulo servidor geral não criado"));
  return *s;
}

// The connection gets its settings before it opens, and the version table is read again over the
// new connection. ConexaoOK may run this twice, once per driver, so each step has to bear
// repeating.
void TdmGeral::AbreConexao() {
  TdmConexao &con = Conexao();
  con.AtribuiConexao();
  con.Conecta();
  cdsDBVersao.Close();
  cdsDBVersao.Open();
  ZynUtils::TMessageCallback::CreateCallback();
  udmGeral::TMessageCallback::CreateCallback();
}

// Tries the preferred driver and then the fallback one, and returns whether either connected.
// Exceptions end inside: the caller gets false and, unless bPbNaoMostraTela is set, the user a
// message.
bool TdmGeral::ConexaoOK() {
  TAplicacao &apl = ContextoAplicacao();
  const QString banco = apl.BancoDados();
  auto &variaveis = UVariaveis::Variaveis();
  // On SQL Server the session reads date texts (the form's dd/mm/yyyy period) in its language:
  // a session that refuses Brazilian would read them month first, so it fails the attempt, on
  // either road, the connection already open included.
  QString motivo;
  try {
    if (const QString d = Driver(banco, false); !d.isEmpty()) apl.SetDriverBanco(d);
    AbreConexao();
    TdmConexao &con = Conexao();
    con.AjustaSessao();
    if (banco == u"SQLSERVER") {
      // Keeps the major number only: 15.0.2000 gives 15. An answer without a dot leaves the
      // version in the context unchanged.
      const QString versao = con.ExecutaSQLString(QStringLiteral("select SERVERPROPERTY('productversion') VERSAO"));
      if (versao.contains(u'.')) apl.SetVersaoSQLServer(versao.left(versao.indexOf(u'.')).toInt());
    } else if (banco == u"ORACLE") {
      // The first two characters of the version text, so 19.3 is stored as 19.
      const double versao = con.ExecutaSQLFloat(QStringLiteral("select substr(VERSION,1,2) VERSAO from v$instance"));
      // An answer of zero counts as no version, and the context keeps the one it had.
      if (versao > 0.005) apl.SetVersaoOracle(versao);
    }
    variaveis.Tecnologia.clear();
    variaveis.BancoDados = banco;
    return true;
  } catch (const EErroConexao &e) {
    // The cause is kept for the message in case the fallback fails too. Other exceptions carry no
    // cause for the user and simply lead to the second attempt.
    motivo = e.Motivo();
  } catch (...) {
  }
  try {
    // Repeats the whole opening with the other driver, session adjustment included; the server
    // version is not asked for on this road.
    if (const QString d = Driver(banco, true); !d.isEmpty()) apl.SetDriverBanco(d);
    AbreConexao();
    Conexao().AjustaSessao();
    variaveis.Tecnologia.clear();
    variaveis.BancoDados = banco;
    return true;
  } catch (const EErroConexao &e) {
    // A cause from the second attempt replaces the first, but an empty one does not erase it.
    if (!e.Motivo().isEmpty()) motivo = e.Motivo();
  } catch (...) {
  }
  // The numbered message, and under it the cause when the user can mend it (the driver's own
  // words stay in the log).
  if (!bPbNaoMostraTela)
    dialogs::Current().Error(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados.") +
                             (motivo.isEmpty() ? QString() : QStringLiteral("\r\n") + motivo));
  // Reached when both attempts failed; with bPbNaoMostraTela set, this result is the caller's only
  // sign of it.
  return false;
}

// Answers what the server side sends. A string is a message, shown at once, whose answer goes
// back. An object is an error report: its fields are stored, the reply is false, and the report is
// shown later by the timer. Anything else gets false.
Json TdmGeral::RespondeCallback(const Json &Arg) {
  if (Arg.is_string()) {
    // Lets waiting events run before the message is shown, so other handlers of the program may
    // execute inside this call.
    QCoreApplication::processEvents();
    return ZynUtils::MostraMensagemCallback(QString::fromStdString(Arg.get_ref<const std::string &>()), false);
  }
  if (Arg.is_object()) {
    for (auto it = Arg.begin(); it != Arg.end(); ++it) {
      // A value that is not text is skipped, and its field keeps what it held before.
      if (!it.value().is_string()) continue;
      const QString nome = QString::fromStdString(it.key());
      // The value as text, without double quotes (they never survived the trip).
      const QString valor = QString::fromStdString(it.value().get_ref<const std::string &>()).remove(u'"');
      if (nome == u"PForm") sPtForm = valor;
      else if (nome == u"PMens") sPtMens = valor;
      else if (nome == u"PSQL") sPtSQL = valor;
      else if (nome == u"PEmesage") sPtEmesage = valor;
      else if (nome == u"PUsuario") iPtUsuario = runtime::StrToInt(valor);
      else if (nome == u"PEmpresa") iPtEmpresa = runtime::StrToInt(valor);
      else if (nome == u"PRevenda") iPtRevenda = runtime::StrToInt(valor);
    }
    // The reply returns now and the report opens a second later, outside the callback. A further
    // report within that second takes over the stored fields and starts the wait again.
    tmrMensagemErro.start();
    return false;
  }
  return false;
}

void TdmGeral::tmrMensagemErroTimer() {
  // The timer repeats until stopped. Stopping it before the message keeps it from firing again
  // while the report is on screen.
  tmrMensagemErro.stop();
  MensagemErro(sPtForm, sPtMens, sPtSQL, sPtEmesage, iPtUsuario, iPtEmpresa, iPtRevenda,
               ContextoAplicacao().DataHora(false, true));
}

void TdmGeral::MensagemErro(const QString &PForm, const QString &PMens, const QString &PSQL, const QString &PEmesage,
                            int PUsuario, int PEmpresa, int PRevenda, TDateTime PDataHora) {
  UMsgErro::MensagemErro(cdsLogErro, PForm, PMens, PSQL, PEmesage, PUsuario, PEmpresa, PRevenda, PDataHora);
}

int TdmGeral::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

void TdmGeral::PreparaCamposSds(const QString &sPfComando, data::ClientDataSet &MDataSet, bool pJaAberto) {
  udmGeral::PreparaCamposSds(cdsPreparaCampos, sPfComando, MDataSet, pJaAberto);
}

QString TdmGeral::DirArquivosRevenda(int Empresa, int Revenda) {
  return SelQueryStr(QStringLiteral("select DIR_ARQUIVOS from GER_REVENDA  where EMPRESA = ") + QString::number(Empresa) +
                     QStringLiteral("   and REVENDA = ") + QString::number(Revenda));
}

void TdmGeral::CriaLogLgpd(int Key) { LogContainer.CriaLogLgpd(Key); }

void TdmGeral::AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente,
                               const QString &PProcesso, const QString &PTipoDeInformacao,
                               const QString &PInstituicao, const QString &PCnpj,
                               const QString &PJSONDadosEnviados) {
  LogContainer.AdicionaLogLgpd(Key, PEmpresa, PRevenda, PUsuario, PCliente, PProcesso, PTipoDeInformacao,
                               PInstituicao, PCnpj, PJSONDadosEnviados);
}

QString TdmGeral::MontaDadosEnviadosLgpd(const QString &PNome, const QString &PEndereco, const QString &PCidade,
                                         const QString &PBairro, const QString &PUF, const QString &PCep,
                                         const QString &PTelefone) {
  return uGerLogLgpdClasses::TColecaoLogLgpd::MontaDadosEnviadosLgpd(PNome, PEndereco, PCidade, PBairro, PUF, PCep,
                                                                     PTelefone);
}

bool TdmGeral::EnviaLogLgpd(int Key) {
  // Queued documents go the same way, authenticated as the user now logged in.
  // What the queue reports (a document refused for good, the oldest dropped past its bound, a
  // queue without its lock or not rewritten) goes to the error log, and to the process's warning
  // log when that row cannot be written. The lines name documents by customer code, process and
  // date, never by the personal data they carry.
  const auto registra = [this](const QString &Linha) {
    TAplicacao &apl = ContextoAplicacao();
    // When the row cannot be written, the line goes out through a fixed %s format, so a percent
    // sign inside it is not read as a format code.
    if (!ULogErro::GravaLogErro(apl.Usuario(), QStringLiteral("udmGeral"), Linha, {},
                                QStringLiteral("Fila de envio do log LGPD à API."), apl.Empresa(), apl.Revenda(),
                                QStringLiteral("N")))
      qWarning("%s", qUtf8Printable(Linha));
  };
  // LogContainer gets the API's address, a function that posts one document, the queue's file and
  // the reporter above. The posting function drops the answer, so an exception from RequisicaoJSON
  // is its only sign of failure.
  return LogContainer.EnviaLogLgpd(
      Key, ContextoAplicacao().APIQuorDMS(),
      [this](const QString &Url, const QString &Documento) {
        RequisicaoJSON(Url, QStringLiteral("POST"), Documento, true, true);
      },
      uGerLogLgpdClasses::ArquivoFilaLogLgpd(), registra);
}

// Zero stands for every outcome without a code: an answer that is not a plain number, a refused
// address or a failed request. " 123 " gives 123, while a number inside quotes gives 0.
int TdmGeral::BuscaCodCliente(const QString &CPF) {
  try {
    TAplicacao &apl = ContextoAplicacao();
    // This request does not pass through Requisita, so the address check is made here, and
    // Requisita's trace lines, which would show the CPF, are not written.
    ZynUtils::ExigeHTTPS(apl.APIQuorDMS());
    // As every authenticated request of the module: the session's first one reads the password.
    CarregaSenhaUsuario();
    const QString resposta = ZynUtils::RequisicaoAPIAutenticada(
        // The CPF is typed text: encoded, it can only ever name a customer, never another route.
        apl.APIQuorDMS(),
        QStringLiteral("GerLogLgpd/BuscaCodCliente/") + QString::fromLatin1(QUrl::toPercentEncoding(CPF)),
        QStringLiteral("GET"), {},
        apl.LoginUsuario(), apl.sPbSenhaUsuario(), apl.Usuario());
    bool ok = false;
    const int codigo = resposta.trimmed().toInt(&ok);
    return ok ? codigo : 0;
  } catch (const std::exception &) {
    return 0;
  }
}

// --- client: menu and function permissions -----------------------------------------------

void TdmGeral::CarregaMenus(data::ClientDataSet &Alvo, int &UsuarioAlvo, data::ClientDataSet &Outro, int UsuarioOutro,
                            const QString &Campos, unsigned Opcoes) {
  // The same rows are kept twice because each copy has its own current index: one by menu, one by
  // menu, company and dealership. Whichever is asked for first comes from the server; the other is
  // then copied from it without a new query. UsuarioAlvo records whose rows Alvo holds.
  const int usuario = ContextoAplicacao().Usuario();
  // An empty copy counts as not loaded, so a user without menus is looked up again on each call.
  if (Alvo.Active() && !Alvo.IsEmpty() && usuario == UsuarioAlvo) return;
  if (Outro.Active() && !Outro.IsEmpty() && UsuarioOutro == usuario) {
    Alvo.CopyDataFrom(Outro);
  } else {
    iPvUsuarioMenu = usuario;
    Alvo.CopyDataFrom(Servidor().PermissaoMenuA(usuario));
  }
  UsuarioAlvo = usuario;
  // Built after the copy, since the index has to cover the rows now present and FindKey depends on
  // it.
  IndiceChave(Alvo, Campos, Opcoes);
}

bool TdmGeral::PermissaoMenu(int TagMenu) {
  CarregaMenus(cdsPermissaoMenuA, iPvUsuarioMenuA, cdsPermissaoMenuB, iPvUsuarioMenuB, QStringLiteral("MENU"), 0);
  TAplicacao &apl = ContextoAplicacao();
  int pos = 0;
  // Users of group 0 and menus on the always visible list need no permission row. Find also
  // returns a position, which is not needed here.
  if (apl.GrupoUsu() == 0 || apl.LstMenuSempreVisivel.Find(TagMenu, pos)) return true;
  return cdsPermissaoMenuA.FindKey({TagMenu});
}

// Asks about one company and dealership, so the key has three parts and their order must match the
// index: menu, company, dealership. The bypasses are those of the other overload.
bool TdmGeral::PermissaoMenu(int TagMenu, int empresa, int revenda) {
  CarregaMenus(cdsPermissaoMenuB, iPvUsuarioMenuB, cdsPermissaoMenuA, iPvUsuarioMenuA,
               QStringLiteral("MENU;EMPRESA;REVENDA"), data::IxPrimary | data::IxUnique);
  TAplicacao &apl = ContextoAplicacao();
  int pos = 0;
  if (apl.GrupoUsu() == 0 || apl.LstMenuSempreVisivel.Find(TagMenu, pos)) return true;
  return cdsPermissaoMenuB.FindKey({TagMenu, empresa, revenda});
}

bool TdmGeral::PermissaoFuncao(int PUsuario, int PFuncao) {
  // The client keeps its own copy of the functions, under the same conditions as the server's.
  // Loading it also reopens the server's dataset for the same user.
  if (!cdsPermissaoFuncao.Active() || cdsPermissaoFuncao.IsEmpty() || PUsuario != iPvUsuarioFuncao) {
    iPvUsuarioFuncao = PUsuario;
    cdsPermissaoFuncao.CopyDataFrom(Servidor().PermissaoFuncaoA(PUsuario));
    // The copied rows need their own index by FUNCAO before the FindKey below.
    IndiceChave(cdsPermissaoFuncao, QStringLiteral("FUNCAO"));
  }
  if (PUsuario == 0) return true;
  return cdsPermissaoFuncao.FindKey({PFuncao});
}

// Tests whether menu 56950 is registered at all, not whether the user may open it. A count without
// grouping returns one row even when nothing matches, so reading the first field needs no test for
// emptiness.
bool TdmGeral::MenuAtivo() {
  cdsAux.Close();
  const auto fecha = qScopeGuard([this] { cdsAux.Close(); });
  cdsAux.SetCommandText(QStringLiteral("select count(*) QTDE from GER_MENU where MENU = 56950"));
  cdsAux.Open();
  return cdsAux.Fields(0).AsInteger() > 0;
}

void TdmGeral::GravaLogAcessoMenu(int Menu) {
  const auto fecha = qScopeGuard([this] { sdsLogMenu.Close(); });
  try {
    TAplicacao &apl = ContextoAplicacao();
    sdsLogMenu.SetCommandText(QStringLiteral(
        "insert into GER_LOG_ACESSO_MENU (USUARIO, EMPRESA, REVENDA, MENU, DATAHORA_ACESSO) values (:Usuario, "
        ":Empresa, :Revenda, :Menu, :DatahoraAcesso)"));
    sdsLogMenu.ParamByName(QStringLiteral("Usuario")).SetAsInteger(apl.Usuario());
    sdsLogMenu.ParamByName(QStringLiteral("Empresa")).SetAsInteger(apl.Empresa());
    sdsLogMenu.ParamByName(QStringLiteral("Revenda")).SetAsInteger(apl.Revenda());
    sdsLogMenu.ParamByName(QStringLiteral("Menu")).SetAsInteger(Menu);
    sdsLogMenu.ParamByName(QStringLiteral("DatahoraAcesso")).SetAsDateTime(apl.DataHora(false, true));
    sdsLogMenu.ExecSQL();
  } catch (...) {
    // The record of a menu opened is never a reason to keep the user out of it.
  }
}

// False means that neither the user nor the group has a list, which the callers take as no
// restriction. On true, Lista holds codes separated by spaces: the user's own list, or the group's
// when the user's is blank. With a user list of V21 V07 and a group list of P01, the result is V21
// V07. A failed query throws, so it is not mistaken for no restriction.
bool TdmGeral::ListaTransacoesPermitidas(int piUsuario, QString &Lista) {
  TdmConexao &con = Conexao();
  std::unique_ptr<data::ClientDataSet> cds;
  if (!con.RetornaDataset(cds,
                          QStringLiteral("select GU.TRANSACOES_EMITIR_NOTA trn_perm_usu, GG.TRANSACOES_EMITIR_NOTA "
                                         "trn_perm_grp from GER_USUARIO GU left join GER_GRUPO GG on GG.GRUPO = "
                                         "GU.GRUPO where GU.USUARIO = %1 and (GU.TRANSACOES_EMITIR_NOTA is not null "
                                         "or GG.TRANSACOES_EMITIR_NOTA is not null)")
                              .arg(piUsuario)))
    throw runtime::Exception(con.GetMensagemErro());
  if (cds->IsEmpty()) return false;
  cds->First();
  Lista = cds->Fields(0).AsString().trimmed();
  if (Lista.isEmpty()) Lista = cds->Fields(1).AsString().trimmed();
  return true;
}

// Builds a condition for the caller's statement, or an empty text when there is nothing to
// restrict. With the field TIPO_TRANSACAO, the list V21 V07 and the flag on, it gives " and
// TIPO_TRANSACAO in ('V21','V07')"; with the flag off, the same without the "and", for callers
// that write their own.
QString TdmGeral::TransacoesPermitidasGrupoUsuario(int piUsuario, const QString &psCampoTransacao,
                                                   bool pbIncluirAndNoWhere) {
  if (piUsuario <= 0) return {};
  // The field is pasted into the caller's statement: only a column name may stand there.
  if (!ZynUtils::EhNomeColunaSQL(psCampoTransacao))
    throw runtime::Exception(QStringLiteral("Campo de transação inválido: [%1]").arg(psCampoTransacao));
  QString lista;
  if (!ListaTransacoesPermitidas(piUsuario, lista)) return {};
  QStringList codigos;
  // Quoting each code also doubles a quote inside it, so a code cannot end the SQL text early.
  for (const QString &c : lista.split(u' ', Qt::SkipEmptyParts)) codigos << runtime::QuotedStr(c.trimmed());
  if (codigos.isEmpty()) return {};
  return (pbIncluirAndNoWhere ? QStringLiteral(" and") : QString()) + u' ' + psCampoTransacao +
         QStringLiteral(" in (") + codigos.join(u',') + u')';
}

// Every code in psTransacoes has to be on the user's or group's list. No user, no codes or no list
// at all means allowed. The first refused code ends the check, so the message names just that one.
bool TdmGeral::ValidaTransacaoGrupoUsuario(int piUsuario, const QString &psTransacoes, bool pbMostratrMensagem,
                                           const QString &psComplementoMsg) {
  const QString transacoes = psTransacoes.trimmed();
  if (piUsuario <= 0 || transacoes.isEmpty()) return true;
  QString lista;
  if (!ListaTransacoesPermitidas(piUsuario, lista)) return true;
  // Whole codes only: a code that is part of a longer allowed one is not allowed.
  const QStringList permitidas = lista.split(u' ', Qt::SkipEmptyParts);
  for (const QString &codigo : transacoes.split(u' ')) {
    if (!codigo.isEmpty() && permitidas.contains(codigo)) continue;
    if (pbMostratrMensagem) {
      // Read only for the message. Without a description the code stands in for it, so the user
      // sees 'V21' - V21!
      QString descricao = Conexao().ExecutaSQLString(
          QStringLiteral("select DES_TIPO_TRANSACAO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ") +
          runtime::QuotedStr(codigo));
      if (descricao.isEmpty()) descricao = codigo;
      QString texto = QStringLiteral("Usuário não possui permissão para utilização da transação ") +
                      runtime::QuotedStr(codigo) + QStringLiteral(" - ") + descricao + u'!';
      if (!psComplementoMsg.isEmpty()) texto += QStringLiteral("\r\r") + psComplementoMsg;
      dialogs::Current().Error(texto);
    }
    return false;
  }
  return true;
}

// --- client: the web API ------------------------------------------------------------------

QString TdmGeral::RequisicaoJSON(const QString &PUrl, const QString &PTipo, const QString &PCorpo,
                                 bool PAjustaCodificacao, bool PAutenticaQuorDMS, QIODevice *PMemoryRetorno) {
  // Has to come before the request: Requisita takes the password from the context as it stands.
  if (PAutenticaQuorDMS) CarregaSenhaUsuario();
  return Requisita(PUrl, PTipo, PCorpo, PAjustaCodificacao, PAutenticaQuorDMS, PMemoryRetorno);
}

void TdmGeral::CarregaSenhaUsuario() {
  // Once per login: the stored password, deciphered into the context (never traced: only the
  // statement reaches the monitor).
  TAplicacao &apl = ContextoAplicacao();
  // The password stays in the context once read. Code that changes the logged-in user there must
  // also clear or replace it, or requests go on with the former one.
  if (!apl.sPbSenhaUsuario().isEmpty()) return;
  sdsAAux.Close();
  const auto fecha = qScopeGuard([this] { sdsAAux.Close(); });
  sdsAAux.SetCommandText(QStringLiteral("select SENHA from GER_USUARIO where USUARIO = ") +
                         QString::number(apl.Usuario()));
  sdsAAux.Open();
  // Without a row for the user the context stays empty, and the next authenticated request asks
  // again.
  if (!sdsAAux.IsEmpty()) apl.SetsPbSenhaUsuario(ZynUtils::DeCript(sdsAAux.Fields(0).AsString()));
}

QString TdmGeral::TrataRetornoQuorDMS(const QString &PRetorno) { return TrataRetorno(PRetorno); }

// --- client: web menus, the browser and the external-login token --------------------------

void TdmGeral::CarregaMenusLiberados(int iPfMenuPai) {
  TAplicacao &apl = ContextoAplicacao();
  if (apl.Empresa() != iPvEmpresaAnt || apl.Revenda() != iPvRevendaAnt || apl.Usuario() != iPvUsuarioAnt)
    ListaMenusQuorDMS.reset();
  // A list asked for one parent holds that parent's menus only: it cannot answer for a menu of
  // another, which would be taken for one not released. The whole list answers for every parent.
  if (ListaMenusQuorDMS && iPvMenuPaiAnt > 0 && iPvMenuPaiAnt != std::max(iPfMenuPai, 0)) ListaMenusQuorDMS.reset();
  // Stored after the comparison above, which needs the former values.
  iPvEmpresaAnt = apl.Empresa();
  iPvRevendaAnt = apl.Revenda();
  iPvUsuarioAnt = apl.Usuario();
  if (ListaMenusQuorDMS) return;
  // Zero stands for the whole list, and negative parents are folded into it. After a load for
  // parent 70000, a request for 0 drops the list and loads everything; after a load for 0, a
  // request for 70000 is answered from what is there.
  iPvMenuPaiAnt = std::max(iPfMenuPai, 0);
  // Put in place before the request, so a failure leaves an empty list and not a missing one. The
  // request and its warning are then not repeated for each menu, but only once the list is dropped
  // by the tests above.
  ListaMenusQuorDMS = std::make_unique<udmGeral::TListaMenus>();
  try {
    QString url = apl.APIQuorDMS() + QStringLiteral("/Geral/Cadastros/Usuarios/MenusLiberadosWEB/?") +
                  QStringLiteral("empresa=%1&revenda=%2&usuario=%3").arg(iPvEmpresaAnt).arg(iPvRevendaAnt).arg(iPvUsuarioAnt);
    if (iPfMenuPai > 0) url += QStringLiteral("&menupai=") + QString::number(iPfMenuPai);
    const QString resposta = RequisicaoJSON(url, QStringLiteral("GET"), {}, true, true);
    QString erro;
    // The answer is the bare value of the list, so it is wrapped as {"Menus":...} to fit the class
    // that reads it. An empty answer makes the wrapped text invalid JSON.
    if (!ListaMenusQuorDMS->FromJson(QStringLiteral("{\"Menus\":") + resposta + u'}', &erro))
      throw runtime::Exception(erro);
  } catch (const std::exception &e) {
    ListaMenusQuorDMS = std::make_unique<udmGeral::TListaMenus>();  // nothing half-read stays
    dialogs::Current().Warning(QStringLiteral("Falha ao carregar os menus Web.") + QString::fromUtf8(e.what()));
  }
}

// Besides answering, it leaves in sPvAplicacaoWeb the application that owns the menu, or an empty
// text when the menu is not found. AbreMenuWeb reads that field next, so no other lookup should
// come between the two.
bool TdmGeral::MenuDisponivelWEB(int iPfMenu, int iPfMenuPai) {
  sPvAplicacaoWeb.clear();
  if (ContextoAplicacao().URLQuorDMS().isEmpty()) return false;
  CarregaMenusLiberados(iPfMenuPai);
  if (!ListaMenusQuorDMS) return false;
  for (const auto &m : ListaMenusQuorDMS->Menus) {
    bool ok = false;
    // Menu numbers arrive as text. A text that is no number converts to 0, and testing ok keeps it
    // from matching a request for menu 0.
    if (m && m->menu.trimmed().toInt(&ok) == iPfMenu && ok) {
      sPvAplicacaoWeb = m->aplicacao;
      return true;
    }
  }
  return false;
}

// Grants a web menu from the database, by the user's rows with privilege L, for menus that the
// API's list did not bring. The rows are kept for one user, company and dealership.
bool TdmGeral::ForcarAberturaMenuWEB(int iPfMenu) {
  TAplicacao &apl = ContextoAplicacao();
  if (apl.URLQuorDMS().isEmpty()) return false;
  // The menus of one company, dealership and user: another of any of them reads them again.
  if (apl.Usuario() != iPvUsuarioMenuWeb || apl.Empresa() != iPvEmpresaMenuWeb || apl.Revenda() != iPvRevendaMenuWeb)
    cdsPvMenuWeb.reset();
  if (!cdsPvMenuWeb) {
    std::unique_ptr<data::ClientDataSet> cds;
    if (!Conexao().RetornaDataset(cds, QStringLiteral("select MENU, PRIVILEGIO from GER_USUARIO_MENU where EMPRESA = "
                                                      "%1 and REVENDA = %2 and USUARIO = %3 and PRIVILEGIO = 'L' "
                                                      "order by MENU")
                                           .arg(apl.Empresa())
                                           .arg(apl.Revenda())
                                           .arg(apl.Usuario())))
      return false;
    IndiceChave(*cds, QStringLiteral("MENU"));
    // Kept only when read and indexed. A failed query returns before this point and stores
    // nothing, so the next call tries again.
    cdsPvMenuWeb = std::move(cds);
    iPvEmpresaMenuWeb = apl.Empresa();
    iPvRevendaMenuWeb = apl.Revenda();
    iPvUsuarioMenuWeb = apl.Usuario();
  }
  return cdsPvMenuWeb->FindKey({iPfMenu});
}

// True means that the menu has been dealt with here, so the caller should not open its own screen.
// That includes the error for web-only menus: 15020, when not released, shows the message and
// gives true, while 15021, absent from the table, gives false.
bool TdmGeral::VerificaMenuWebEAbreNavegador(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai) {
  // The order matters: MenuDisponivelWEB sets or clears sPvAplicacaoWeb. When the menu is granted
  // by the second test alone, the field is empty and AbreMenuWeb uses the address as configured.
  if (MenuDisponivelWEB(iPfMenu, iPfMenuPai) || ForcarAberturaMenuWEB(iPfMenu)) {
    if (bPfAbreNavegador) AbreMenuWeb(QString::number(iPfMenu), {});
    return true;
  }
  if (std::ranges::binary_search(kMenusSoWeb, iPfMenu)) {
    dialogs::Current().Error(
        QStringLiteral("Este menu só pode ser acessado através do Quor DMS (Web).\r\nContate o administrador do sistema "
                       "solicitando a instalação/atualização."));
    return true;
  }
  return false;
}

// Builds the text with which the web front end logs the user in and goes to pathFrontend. Base64
// is an encoding, not a cipher, and the text holds the password, so a token has to be handled like
// the password itself.
QString TdmGeral::TokenExternalLogin(const QString &pathFrontend, bool Fabrica, const ZynUtils::Json &data) {
  try {
    CarregaSenhaUsuario();  // the front end logs in with it
  } catch (const std::exception &) {
    // Without it the front end asks the user to log in; the page still opens.
  }
  TAplicacao &apl = ContextoAplicacao();
  // Written for either login class: both have these fields, and each writes its own JSON. The user
  // part has to exist already, since it is filled through a pointer.
  auto texto = [&](auto &dados) {
    dados.empresa = apl.Empresa();
    dados.revenda = apl.Revenda();
    dados.user->login = apl.LoginUsuario();
    dados.user->senha = apl.sPbSenhaUsuario();
    dados.pathFrontend = pathFrontend;
    dados.data = data;
    return dados.ToJsonTexto();
  };
  if (Fabrica) {
    udmGeral::TDadosExternalLoginFabrica dados;
    return ZynUtils::CodificaBase64(texto(dados));
  }
  udmGeral::TDadosExternalLogin dados;
  return ZynUtils::CodificaBase64(texto(dados));
}

// Opens a web menu with the user logged in. It relies on sPvAplicacaoWeb, set beforehand by
// MenuDisponivelWEB or AbrirWebControleMenus, to choose the application.
void TdmGeral::AbreMenuWeb(const QString &sPfMenu, const QStringList &sPfParametros) {
  TAplicacao &apl = ContextoAplicacao();
  const QString navegador = apl.NavegadorPadrao().isEmpty() ? Navegador() : apl.NavegadorPadrao();
  QString endereco = apl.URLQuorDMS();
  // For a menu of QuorDMSFabrica, the QuorDMSPrincipal in the address becomes QuorDMSFabrica.
  // Empty or the main application leaves the address as configured.
  if (!sPvAplicacaoWeb.isEmpty() && sPvAplicacaoWeb != kAplicacaoPrincipal)
    endereco.replace(kAplicacaoPrincipal, sPvAplicacaoWeb);
  QString pagina = endereco + QStringLiteral("/#/externallogin?token=") +
                   TokenExternalLogin(sPfMenu, sPvAplicacaoWeb == u"QuorDMSFabrica");
  if (!sPfParametros.isEmpty()) {
    QString lista;
    // A single parameter goes in as given, so the caller may pass a ready-made list or an unquoted
    // number: 5 becomes [5]. Several are quoted one by one and empty ones dropped, so 10, an empty
    // text and abc become ["10","abc"], and later items move up a place.
    if (sPfParametros.size() == 1) {
      lista = sPfParametros.first();
    } else {
      QStringList itens;
      for (const QString &p : sPfParametros)
        if (!p.isEmpty()) itens << u'"' + p + u'"';
      lista = itens.join(u',');
    }
    pagina += QStringLiteral("&urlParams=") + ZynUtils::CodificaBase64(u'[' + lista + u']');
  }
  // The token carries the user's password: it reaches the browser through a private page, never
  // on a command line that any local account can read. Whether it started is not the caller's
  // concern.
  os::StartWithPrivatePage(navegador, QStringLiteral("--app="), pagina);
}

// The address goes on the browser's command line, so pages that carry a login token use
// StartWithPrivatePage instead. pParametros is appended as it is and has to bring its own
// separator.
void TdmGeral::AbrirNavegador(const QString &pURL, const QString &pParametros) {
  os::CurrentLauncher().Start(Navegador(), {QStringLiteral("--app=") + pURL + pParametros});
}

// Opens the web application that matches the running system, if its menu is enabled for the
// current company and dealership in GER_CONTROLE_MENU. System FO needs menu 70000 and opens
// QuorDMSOficina. Another system, a missing row or a failure gives false, and the caller is shown
// no message.
bool TdmGeral::AbrirWebControleMenus() {
  try {
    TAplicacao &apl = ContextoAplicacao();
    static const struct {
      const char *sistema;
      int menu;
      const char *aplicacao;
    } kAreas[] = {{"FO", 70000, "QuorDMSOficina"}, {"VEP", 80000, "QuorDMSVendasPecas"}, {"FAA", 90000, "QuorDMSVeiculos"}};
    for (const auto &a : kAreas) {
      // At most one area matches, and each way through the rest of the body returns, so a single
      // query is made.
      if (apl.Sistema() != QLatin1String(a.sistema)) continue;
      cdsAux.Close();
      const auto fecha = qScopeGuard([this] { cdsAux.Close(); });
      cdsAux.SetCommandText(QStringLiteral(
          "select MENU from GER_CONTROLE_MENU where MENU = :Menu and EMPRESA = :Empresa and REVENDA = :Revenda"));
      cdsAux.ParamByName(QStringLiteral("Menu")).SetAsInteger(a.menu);
      cdsAux.ParamByName(QStringLiteral("Empresa")).SetAsInteger(apl.Empresa());
      cdsAux.ParamByName(QStringLiteral("Revenda")).SetAsInteger(apl.Revenda());
      cdsAux.Open();
      if (cdsAux.IsEmpty()) return false;
      // Must be set before AbreMenuWeb, which takes the application from it. The empty menu gives
      // the token no page to go to.
      sPvAplicacaoWeb = QString::fromLatin1(a.aplicacao);
      AbreMenuWeb({}, {});
      return true;
    }
    return false;
  } catch (const std::exception &) {
    return false;
  }
}

// Tells whether the web build is more than ten days old. A request, answer or version text that
// cannot be read is written to the error log and counts as up to date, so the start of the program
// is not held up by it.
bool TdmGeral::QuorDMSWebDesatualizado() {
  TAplicacao &apl = ContextoAplicacao();
  try {
    const QString resposta = RequisicaoJSON(apl.APIQuorDMS() + QStringLiteral("/Geral/InfoAplicacao/Obter"),
                                            QStringLiteral("GET"), {}, true, true);
    udmGeral::TInfoAplicacaoQuorDMSWeb info;
    QString erro;
    if (!info.FromJson(resposta, &erro)) throw runtime::Exception(erro);
    // The text starts with year, month and day in eight digits; what follows them is not read.
    const QString &v = info.versaoBuildAplicacao;
    const TDateTime build = runtime::EncodeDate(runtime::StrToInt(v.mid(0, 4)), runtime::StrToInt(v.mid(4, 2)),
                                                runtime::StrToInt(v.mid(6, 2)));
    // 240 hours are ten days, compared with today at midnight. A build of the 10th gives the 20th:
    // on the 20th the two are equal and the answer is false, on the 21st it is true.
    return runtime::IncHour(build, 240) < std::floor(apl.DataHora(false, true));
  } catch (const std::exception &e) {
    ULogErro::GravaLogErro(apl.Usuario(), QStringLiteral("udmGeral"), QString::fromUtf8(e.what()), {},
                           QStringLiteral("Não foi possível verificar a versão do Quor DMS Web na abertura do programa."),
                           apl.Empresa(), apl.Revenda(), QStringLiteral("N"));
    return false;
  }
}

// Uses the address as configured, without the change of application made in AbreMenuWeb, and an
// ordinary token whose path leads to the mail settings page. It carries the same login data, hence
// the private page here too.
void TdmGeral::ConfiguracaoMicrosoftOAuth2() {
  os::StartWithPrivatePage(Navegador(), QStringLiteral("--app="),
                           ContextoAplicacao().URLQuorDMS() + QStringLiteral("/#/externallogin?token=") +
                               TokenExternalLogin(QStringLiteral("mnt-email-microsoft-oauth2"), false));
}

QString TdmGeral::SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                    const QString &PCampoRevenda, int Opcao) {
  return ZynUtils::MontaSQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao);
}

// --- callback -------------------------------------------------------------------------------

namespace udmGeral {

// Each call adds an instance and makes it the current one. The earlier ones are kept until the
// program ends, so a pointer to one that is still held elsewhere stays valid, and growth of the
// vector does not move the objects themselves. The module is looked up when the callback runs, so
// a message that arrives after its destruction is answered with false.
void TMessageCallback::CreateCallback() {
  static std::vector<std::unique_ptr<TMessageCallback>> instancias;
  instancias.push_back(std::make_unique<TMessageCallback>([](const Json &Arg) -> Json {
    return dmGeral ? dmGeral->RespondeCallback(Arg) : Json(false);
  }));
  CallbackMensagem = instancias.back().get();
}

}  // namespace udmGeral
