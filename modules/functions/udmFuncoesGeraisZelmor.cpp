// The payment hub client of the server module: the dealership's switches and settings, the OAuth2
// token, the pre-checkout order (the payment link request), the order query and the cancel, each
// on an HTTPS client of its own and written to the daily QuorZelmor log with its secrets cut
// short; the Mundipagg order through the web API; and the payment-link e-mail.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QUrl>
#include <optional>

#include "common/zynutils/Segredos.h"
#include "common/http/EnderecoHTTPS.h"
#include "common/http/RequisicaoHTTP.h"
#include "common/json/Json.h"
#include "common/zynutils/Documentos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/configuracao/Instalacao.h"
#include "core/email/MensagemEmail.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/EmailRevenda.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

namespace {

using ZynUtils::Json;

using TCabecalhos = std::vector<std::pair<QString, QString>>;

const QByteArray kAceita = "application/json, text/plain; q=0.9, text/html;q=0.8,";

// A whole exchange with the hub ends within this (the connection itself within ConfiguracaoHTTP's
// 10 s).
constexpr int kTempoTotalS = 60;

// What the log shows of a signature.
QString Encurta(const QString &Segredo) { return ZynUtils::EncurtaSegredo(Segredo); }

// The result already carries its surrounding quotes, so it can be pasted into JSON as a name or a
// value. The text is handed over as UTF-8, and quotes, backslashes and control characters inside
// it come out escaped.
QString TextoJSON(const QString &Valor) { return QString::fromStdString(Json(Valor.toStdString()).dump()); }
// QString::number ignores the system locale, so the decimal mark is a point even on a Brazilian
// machine: 1234.5 becomes "1234.50", a valid JSON number.
QString Valor2(double Valor) { return QString::number(Valor, 'f', 2); }
QString DataISO(TDateTime Data) { return runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), Data); }

// The members of one JSON object in the order they are added: texts escaped, amounts with two
// decimals, anything else as given.
class TMembros {
 public:
  // Texto and Quantia turn their value into JSON text and leave the joining to Bruto, which
  // returns the object itself so that the calls can be chained.
  TMembros &Texto(const char *Nome, const QString &Valor) { return Bruto(Nome, TextoJSON(Valor)); }
  TMembros &Quantia(const char *Nome, double Valor) { return Bruto(Nome, Valor2(Valor)); }
  // Valor goes in without escaping, so it must already be valid JSON: a number, true or false, an
  // array or an object. Free text has to go through Texto, or a quote inside it would break the
  // body.
  TMembros &Bruto(const char *Nome, const QString &Valor) {
    partes_ << TextoJSON(QString::fromLatin1(Nome)) + u':' + Valor;
    return *this;
  }
  // Without braces, so that the caller can open the object itself and add more members after
  // these; the pre-checkout's head is built this way.
  QString Lista() const { return partes_.join(u','); }
  QString Objeto() const { return u'{' + Lista() + u'}'; }

 private:
  // Finished "name":value pieces; a name added twice would appear twice, since nothing here looks
  // for duplicates.
  QStringList partes_;
};

// The headers of every hub request; a Bearer request adds its token and the JSON content type.
TCabecalhos Cabecalhos(const std::optional<QString> &Token = std::nullopt) {
  // Sent with the token request too, which then adds its own Authorization and Content-Type.
  TCabecalhos c{{QStringLiteral("Connection"), QStringLiteral("close")},
                {QStringLiteral("User-Agent"),
                 QStringLiteral("Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:25.0) Gecko/20100101 Firefox/25.0")},
                {QStringLiteral("Content-Encoding"), QStringLiteral("raw")},
                {QStringLiteral("Accept-Charset"), QStringLiteral("UTF-8")}};
  // Without a token both headers are left out, so the Basic request does not end up with two of
  // each. An empty token still counts as given and sends "Bearer " with nothing after it.
  if (Token) {
    c.emplace_back(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *Token);
    c.emplace_back(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  }
  return c;
}

// One hub request: the answer's text, or the error text of an error status (Erro then true). A
// request that got no answer raises ZynUtils::EErroHTTP.
QString Pede(const QString &Metodo, const QString &Url, const QByteArray &Corpo, const TCabecalhos &Cab,
             const QByteArray &Aceita, bool &Erro, const QByteArray &Codificacao = {}) {
  // The limits are built anew for each call, so the encoding asked for by the cancel does not
  // carry over to another request.
  ZynUtils::TLimitesRequisicao limites;
  limites.TempoTotalS = kTempoTotalS;
  limites.AceitaCodificacao = Codificacao;
  Erro = false;
  try {
    // Checked before the request is built, so an address that is refused has received nothing.
    ZynUtils::ExigeHTTPS(Url);  // client credentials, tokens and customers' data: never in clear
    return QString::fromUtf8(ZynUtils::RequisicaoBytes(Metodo, Url, Corpo, {}, Cab, Aceita, limites));
  } catch (const ZynUtils::EErroHTTP &e) {
    // A status of zero or less means that no HTTP answer came, and the exception goes on to the
    // caller. With a real status, such as 401, the hub did answer: its error text becomes the
    // result and Erro tells it apart from a good answer.
    if (e.Status() <= 0) throw;
    Erro = true;
    return ZynUtils::TextoErroHTTP(e);
  }
}

// The exchange of the order query and the cancel: the request, its error line when the answer
// is an error status, and the answer's line (written also before a failure goes on).
QString PedeERegistra(const QString &Metodo, const QString &Url, const QByteArray &Corpo, const TCabecalhos &Cab,
                      const QByteArray &Aceita, const QString &Operacao, const QByteArray &Codificacao = {}) {
  // Returns the text of a good answer and of an error status alike, with no flag: the difference
  // shows in the log's extra error line and in the text itself.
  QString resposta;
  bool erro = false;
  try {
    resposta = Pede(Metodo, Url, Corpo, Cab, Aceita, erro, Codificacao);
  } catch (...) {
    // No answer exists at this point, so an empty one is logged to keep the exchange complete; the
    // bare throw then passes on the original exception with its type intact.
    TdmFuncoesGeraisServer::GravaLogZelmor(QStringLiteral("Resposta: [ ]"));
    throw;
  }
  // An error status is logged twice, first under the name of the operation and then as the plain
  // answer line that a good exchange also gets.
  if (erro)
    TdmFuncoesGeraisServer::GravaLogZelmor(QStringLiteral("Erro ao Solicitar %1 Zelmor [").arg(Operacao) + resposta +
                                           u']');
  TdmFuncoesGeraisServer::GravaLogZelmor(QStringLiteral("Resposta: [") + resposta + QStringLiteral(" ]"));
  return resposta;
}

// Runs Pedido, then the closing lines of the log, also when Pedido raises.
template <class F>
void ComFecho(F &&Pedido, const QString &Fim) {
  // The closing line and then an empty one, which separates this exchange from the next in the
  // log.
  auto fecha = [&] {
    TdmFuncoesGeraisServer::GravaLogZelmor(Fim);
    TdmFuncoesGeraisServer::GravaLogZelmor({});
  };
  // Closing in both branches, rather than in a destructor, lets an exception from the log itself
  // travel normally. Pedido leaves its result in a variable of the caller, captured by reference,
  // because nothing is returned here.
  try {
    Pedido();
  } catch (...) {
    fecha();
    throw;
  }
  fecha();
}

// Reads the current row, so the dataset must be open and positioned first. Trimming makes a column
// filled with blanks count as empty in the tests below.
QString Campo(data::ClientDataSet &d, const char *Nome) {
  return d.FieldByName(QString::fromLatin1(Nome)).AsString().trimmed();
}
// A null date gives 0 instead of being converted; callers that need a fallback must test for null
// themselves, as the customer's birthday does.
TDateTime Data(data::ClientDataSet &d, const char *Nome) {
  const data::Field &f = d.FieldByName(QString::fromLatin1(Nome));
  return f.IsNull() ? 0 : f.AsDateTime();
}

}  // namespace

// --- switches and settings ----------------------------------------------------------------------

namespace {
// The switches of one dealership's row. Usa is the on/off flag, Usuario tells that a user is
// filled in, and Completo requires the flag plus all five settings.
struct TChavesZelmor {
  bool Achou = false, Usa = false, Usuario = false, Completo = false;
};
TChavesZelmor LeChavesZelmor(TSQLDataSet &ds, int pEmpresa, int pRevenda) {
  // Closes the caller's dataset on every way out, including an exception while reading. The flags
  // are returned by value, so nothing refers to the row afterwards.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(
      ds,
      QStringLiteral("select USA_ZELMOR, USR_ZELMOR, PWD_ZELMOR, URL_CREDENCIAL_ZELMOR, URL_ENVIO_PAGTO_ZELMOR, "
                     "URL_BUSCA_PAGTO_ZELMOR from GER_REVENDA where EMPRESA = :E and REVENDA = :R"),
      {{"E", pEmpresa}, {"R", pRevenda}});
  TChavesZelmor c;
  // With no row for the dealership all flags stay false, so both UtilizaZelmor and UtilizaPagarme
  // answer no.
  if (d.Eof()) return c;
  c.Achou = true;
  // Just an upper-case "S" switches it on; a null, a blank or another letter counts as off.
  c.Usa = Campo(d, "USA_ZELMOR") == u"S";
  c.Usuario = !Campo(d, "USR_ZELMOR").isEmpty();
  // Starts from the switch and can only be turned off by the loop: one blank setting among the
  // five is enough to make the configuration incomplete.
  c.Completo = c.Usa;
  for (const char *n : {"USR_ZELMOR", "PWD_ZELMOR", "URL_CREDENCIAL_ZELMOR", "URL_ENVIO_PAGTO_ZELMOR",
                        "URL_BUSCA_PAGTO_ZELMOR"})
    c.Completo = c.Completo && !Campo(d, n).isEmpty();
  return c;
}
}  // namespace

// Runs on the shared sdsAux, which is closed on return; a caller must not be in the middle of
// reading another query from it.
bool TdmFuncoesGeraisServer::UtilizaZelmor(int pEmpresa, int pRevenda) {
  return LeChavesZelmor(sdsAux, pEmpresa, pRevenda).Completo;
}

// Excludes UtilizaZelmor, so the two are never both true for the same row. With the switch at "S"
// and a user filled in but the password blank, Completo is false and this answers true; once all
// five settings are filled, it answers false.
bool TdmFuncoesGeraisServer::UtilizaPagarme(int pEmpresa, int pRevenda) {
  const TChavesZelmor c = LeChavesZelmor(sdsAux, pEmpresa, pRevenda);
  return !c.Completo && c.Usa && c.Usuario;
}

// Loads the settings into the module's fields and also returns them as a copy. The request methods
// work from the copy, so a later load for another dealership cannot change an exchange under way.
TdmFuncoesGeraisServer::TConfiguracaoZelmor TdmFuncoesGeraisServer::CarregaConfiguracaoZelmor(int pEmpresa,
                                                                                             int pRevenda) {
  // A dataset of its own on the same connection, so a query open in sdsAux is left undisturbed.
  TSQLDataSet ds;
  ds.SQLConnection = sdsAux.SQLConnection;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(
      ds,
      QStringLiteral("select REV.USR_ZELMOR, REV.PWD_ZELMOR, REV.URL_CREDENCIAL_ZELMOR, REV.URL_ENVIO_PAGTO_ZELMOR, "
                     "REV.URL_BUSCA_PAGTO_ZELMOR from GER_REVENDA REV where REV.EMPRESA = :E and REV.REVENDA = :R"),
      {{"E", pEmpresa}, {"R", pRevenda}});
  if (!d.Eof()) {
    // Values are kept exactly as stored, without the trimming that Campo does for the switches.
    auto texto = [&d](const char *n) { return d.FieldByName(QString::fromLatin1(n)).AsString(); };
    FUsernameZelmor = texto("USR_ZELMOR");
    FPasswordZelmor = texto("PWD_ZELMOR");
    FUrlCredencialZelmor = texto("URL_CREDENCIAL_ZELMOR");
    FUrlEnvioPagtoZelmor = texto("URL_ENVIO_PAGTO_ZELMOR");
    FUrlBuscaPagtoZelmor = texto("URL_BUSCA_PAGTO_ZELMOR");
  } else {
    // What the last load left belongs to another dealership: its client and addresses are never
    // used for one without settings, whose requests then fail on the missing address.
    FUsernameZelmor.clear();
    FPasswordZelmor.clear();
    FUrlCredencialZelmor.clear();
    FUrlEnvioPagtoZelmor.clear();
    FUrlBuscaPagtoZelmor.clear();
  }
  return {FUsernameZelmor, FPasswordZelmor, FUrlCredencialZelmor, FUrlEnvioPagtoZelmor, FUrlBuscaPagtoZelmor};
}

// Static, so the free helpers above can log without a module instance. An empty text is passed on
// as well; the exchanges use it as a spacer between blocks.
void TdmFuncoesGeraisServer::GravaLogZelmor(const QString &pTexto) {
  // Whatever a line holds (an answer, an error text), no token reaches the file whole; the file
  // is readable by its owner only.
  {
    // Made (or narrowed, when an older run made it wider) readable by its owner only before the
    // line goes in.
    QFile f(QDir(Configuracao::DiretorioExecutavel())
                .filePath(QStringLiteral("QuorZelmor_") +
                          runtime::FormatDateTime(QStringLiteral("yyyymmdd"), runtime::Now()) + QStringLiteral(".log")));
    // The permissions given to open apply when this call creates the file; setPermissions covers
    // one that already existed. If the file cannot be opened, the line is still handed on below.
    // The inner braces close the file before that happens.
    if (f.open(QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  GravaLogDiario(QStringLiteral("QuorZelmor_"), udmGeral::Contexto().LoginUsuario(), pTexto);
}

QString TdmFuncoesGeraisServer::CalculaSHA256Hex(const QString &pTexto) {
  // The digest depends on the bytes, not the characters: "ç" is one byte in Windows-1252 and two
  // in UTF-8, so changing the encoding would change the hash of any accented text. Plain ASCII
  // hashes the same in both. The result is 64 lower-case hexadecimal digits.
  return QString::fromLatin1(
      QCryptographicHash::hash(encoding::ToWindows1252(pTexto), QCryptographicHash::Sha256).toHex());
}

QString TdmFuncoesGeraisServer::EnderecoLojaZelmor() {
  // The pre-checkout sends this one address twice, as the shopping cart's and as the payment
  // timer's.
  return Configuracao::ValorInstalacao(QStringLiteral("URL_LOJA_ZELMOR"),
                                       QStringLiteral("https://pagamento.qelvadi.com.br/loja"));
}

// --- requests -----------------------------------------------------------------------------------

QString TdmFuncoesGeraisServer::AutenticacaoZelmor(int, int) {
  // Company and dealership come from the application context; the two unnamed parameters play no
  // part in the choice of settings.
  const TAplicacao &apl = ContextoAplicacao();
  const TConfiguracaoZelmor c = CarregaConfiguracaoZelmor(apl.Empresa(), apl.Revenda());
  // Kept in a variable because the same text is both sent and logged; it holds the grant type and
  // no credentials.
  const QByteArray formulario = "grant_type=client_credentials";
  TCabecalhos cab = Cabecalhos();
  // Basic authentication goes with the first request; the credentials are never logged.
  cab.emplace_back(QStringLiteral("Authorization"),
                   QStringLiteral("Basic ") +
                       QString::fromLatin1((c.Usuario + u':' + c.Senha).toUtf8().toBase64()));
  cab.emplace_back(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  // Lives outside the lambda so that it outlasts ComFecho. If the request raises, the closing
  // lines are written and the exception leaves before the return is reached.
  QString resposta;
  ComFecho(
      [&] {
        bool erro = false;
        resposta = Pede(QStringLiteral("POST"), c.UrlCredencial, formulario, cab, kAceita, erro);
        // The return leaves the lambda, not the method: the caller receives the hub's error text
        // in place of a token answer.
        if (erro) {
          GravaLogZelmor(QStringLiteral("Erro ao Solicitar Autenticação Zelmor [") + resposta + u']');
          return;
        }
        // The opening lines are written after the answer has come, unlike in the other exchanges,
        // so a failed authentication leaves its error line and the closing lines without a
        // heading.
        GravaLogZelmor({});
        GravaLogZelmor(QStringLiteral("===== Autenticação Zelmor ====="));
        GravaLogZelmor(QStringLiteral("Envio: ") + QString::fromLatin1(formulario));
        GravaLogZelmor(QStringLiteral("Retorno: ") + resposta);
      },
      QStringLiteral("===== Fim Autenticação Zelmor ====="));
  return resposta;
}

namespace {

// "do atendimento 12" or "da OS 77", for the errors of the pre-checkout.
QString DoPedido(const QString &pTipo, int pNroOs) {
  return (pTipo == u"B" ? QStringLiteral("do atendimento ") : QStringLiteral("da OS ")) + QString::number(pNroOs);
}

// The one row of a customer or seller statement, or the "Erro: ..." text of none or several.
std::optional<QString> UmaLinha(data::ClientDataSet &d, const QString &Quem, const QString &Pedido) {
  // A returned text means failure and nullopt means the single row is ready. For order 77 the
  // texts read "Erro: Cliente da OS 77 não encontrado." and "Erro: mais de um cliente encontrado
  // da OS 77.".
  if (d.IsEmpty()) return QStringLiteral("Erro: %1 %2 não encontrado.").arg(Quem, Pedido);
  if (d.RecordCount() > 1) return QStringLiteral("Erro: mais de um %1 encontrado %2.").arg(Quem.toLower(), Pedido);
  d.First();
  return std::nullopt;
}

// Where the pre-checkout's customer and seller are read: the counter sale's contact, or the
// workshop order's.
QString OrigemContato(const QString &pTipo) {
  // Callers splice their joins in by replacing " where ", so each text must contain it exactly
  // once, in lower case and with both blanks; a second one, say in a subquery, would receive the
  // joins too. Both variants must also keep the alias CC and the parameters E, R and N, on which
  // those joins and calls rely.
  return pTipo == u"B" ? QStringLiteral(" from CAC_CONTATO CC where CC.EMPRESA = :E and CC.REVENDA = :R and "
                                        "CC.CONTATO = :N")
                       : QStringLiteral(" from OFI_ORDEM_SERVICO OS inner join CAC_CONTATO CC on CC.EMPRESA = "
                                        "OS.EMPRESA and CC.REVENDA = OS.REVENDA and CC.CONTATO = OS.CONTATO where "
                                        "OS.EMPRESA = :E and OS.REVENDA = :R and OS.NRO_OS = :N");
}

}  // namespace

// Builds the JSON body piece by piece and posts it. Any "Erro: ..." found while building goes into
// resposta and leaves corpo empty, and an empty corpo is what stops the request further down; the
// caller then gets that text as the answer.
QString TdmFuncoesGeraisServer::PreCheckoutZelmor(int pEmpresa, int pRevenda, int pNroOs, const QString &pToken,
                                                  const QString &pEmailCliente, double pValTotal,
                                                  double pValDesconto, data::ClientDataSet &pDatasetPagamentos,
                                                  data::ClientDataSet &pDatasetItens, const QString &pTipo) {
  // The hub's credentials and address follow the application context, while the order's number and
  // the statements use pEmpresa and pRevenda.
  const TAplicacao &apl = ContextoAplicacao();
  const TConfiguracaoZelmor c = CarregaConfiguracaoZelmor(apl.Empresa(), apl.Revenda());
  // Tested before the sequence is asked for, since that call goes through this pointer.
  if (!udmGeral::dmGeralServer) throw runtime::Exception(QStringLiteral("Módulo servidor geral não criado"));
  // One sequence for the whole installation: company 1, dealership 1.
  const qint64 sequencia = udmGeral::dmGeralServer->BuscaProximoNumero(
      1, 1, QStringLiteral("OFI_ORDEM_SERVICO"), QStringLiteral("NUMERACAO_ZELMOR"), nullptr, 1);
  // Order 77 of company 2, dealership 1, with sequence 350 gives "2_1_77_350". The sequence keeps
  // a second attempt at the same order apart from the first, which the first three parts alone
  // could not do.
  const QString merchantOrderId =
      QStringLiteral("%1_%2_%3_%4").arg(pEmpresa).arg(pRevenda).arg(pNroOs).arg(sequencia);
  const QString hoje = DataISO(runtime::Date());
  const QString loja = EnderecoLojaZelmor();

  // Opens two objects and closes neither: the outer one and "order". The assembly of corpo adds
  // the items, closes "order" with "]}" and ends the outer object with its last brace, so the
  // pieces must keep that order.
  const QString cabeca = u'{' +
                         TMembros()
                             .Texto("urlReturn", {})
                             .Texto("urlShoppingCart", loja)
                             .Texto("urlPaymentTimer", loja)
                             .Lista() +
                         QStringLiteral(",\"order\":{") +
                         TMembros()
                             .Texto("merchantOrderId", merchantOrderId)
                             .Quantia("totalAmount", pValTotal)
                             .Bruto("shippingAmount", QStringLiteral("0"))
                             .Bruto("taxAmount", QStringLiteral("0"))
                             .Quantia("discontAmount", pValDesconto)
                             .Texto("purchasedAt", hoje)
                             .Lista() +
                         QStringLiteral(",\n");

  // MontaItensZelmor
  sPvErroZelmor.clear();
  QStringList itens;
  // Walks the caller's dataset from the first row and leaves it at the end. An item without a
  // description does not stop the loop, but the error it records refuses the whole order
  // afterwards. That error is a member field, hence the clearing beforehand: one left from an
  // earlier order would refuse this one.
  for (pDatasetItens.First(); !pDatasetItens.Eof(); pDatasetItens.Next()) {
    const QString descricao = pDatasetItens.FieldByName(QStringLiteral("DES_ITEM")).AsString();
    if (descricao.trimmed().isEmpty()) sPvErroZelmor = QStringLiteral("Erro: Peça/Serviço sem descrição informada");
    auto numero = [&](const char *n) { return pDatasetItens.FieldByName(QString::fromLatin1(n)).AsFloat(); };
    // Double quotes in the description become blanks before the text is escaped, working on a copy
    // so that the dataset keeps its value. The quantity is written with up to 15 significant
    // digits and no padding, 2 as "2" and 1.5 as "1.5", while amounts get two decimals.
    itens << TMembros()
                 .Texto("code", pDatasetItens.FieldByName(QStringLiteral("COD_ITEM")).AsString())
                 .Texto("description", QString(descricao).replace(u'"', u' '))
                 .Bruto("quantity", QString::number(numero("QTDE"), 'g', 15))
                 .Quantia("unitAmount", numero("VAL_UNITARIO"))
                 .Quantia("subTotal", numero("VAL_TOTAL"))
                 .Quantia("discontAmount", numero("VAL_DESCONTO"))
                 .Texto("category", QStringLiteral("517"))
                 .Texto("sku", QStringLiteral("CDG2345"))
                 .Texto("createdAt", hoje)
                 .Objeto();
  }

  // Takes over the item error, if there was one; the customer and seller are then not even looked
  // up.
  QString resposta = sPvErroZelmor;
  QString corpo;
  if (resposta.isEmpty()) {
    // One dataset serves both statements below in turn, first the customer and then the seller,
    // and the guard closes it whichever branch is taken.
    TSQLDataSet ds;
    ds.SQLConnection = sdsAux.SQLConnection;
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    const QString pedido = DoPedido(pTipo, pNroOs);
    // MontaClienteZelmor
    data::ClientDataSet &cli = udmGeral::Abre(
        ds,
        QStringLiteral("select CLI.NOME, CLI.CLIENTE, CLI.DTA_CADASTRO, CLI.FISJUR, FPF.CPF, FPJ.CGC, "
                       "FPF.DTA_NASCIMENTO, FPJ.DTA_FUNDACAO, CLI.DDD_CELULAR, CLI.CELULAR, "
                       "CLI.DDD_TELEFONE, CLI.TELEFONE, CLI.ENDERECO_COBRANCA, CLI.CEP_COBRANCA, "
                       "CLI.LOGRADOURO_COBRANCA, CLI.MUNICIPIO_COBRANCA, CLI.UF_COBRANCA, CLI.CEP_ENTREGA, "
                       "CLI.LOGRADOURO_ENTREGA, CLI.MUNICIPIO_ENTREGA, CLI.UF_ENTREGA") +
            OrigemContato(pTipo).replace(QStringLiteral(" where "),
                                         QStringLiteral(" inner join FAT_CLIENTE CLI on CLI.CLIENTE = CC.CLIENTE "
                                                        "left join FAT_PESSOA_FISICA FPF on FPF.CLIENTE = "
                                                        "CLI.CLIENTE left join FAT_PESSOA_JURIDICA FPJ on "
                                                        "FPJ.CLIENTE = CLI.CLIENTE where ")),
        {{"E", pEmpresa}, {"R", pRevenda}, {"N", pNroOs}});
    // None or several rows end the build here: with two customers there would be no telling whose
    // data goes to the hub.
    if (const auto erro = UmaLinha(cli, QStringLiteral("Cliente"), pedido)) {
      resposta = *erro;
    } else {
      // Decides the width of the document: 14 digits for a company, 11 for anyone else.
      const bool juridica = Campo(cli, "FISJUR") == u"J";
      // The sum picks whichever document is filled in, because an empty text converts to 0.
      // Padding restores leading zeros that a numeric column cannot keep: 123456789 of a person
      // becomes "00123456789".
      const QString documento =
          QString::number(Campo(cli, "CPF").toLongLong() + Campo(cli, "CGC").toLongLong())
              .rightJustified(juridica ? 14 : 11, u'0');
      // A code of 2 selects the billing columns; any other value falls to the delivery ones. The
      // suffix is then joined to each column name, so endereco("CEP") reads CEP_COBRANCA or
      // CEP_ENTREGA, and all four address parts come from the same set.
      const QString fim = cli.FieldByName(QStringLiteral("ENDERECO_COBRANCA")).AsInteger() == 2
                              ? QStringLiteral("_COBRANCA")
                              : QStringLiteral("_ENTREGA");
      auto endereco = [&](const char *n) { return Campo(cli, (QString::fromLatin1(n) + fim).toLatin1().constData()); };
      // Two sibling members of the outer object, "customer" and "address", each followed by its
      // comma. The birthday falls back to the founding date when there is no birth date.
      // Everything needed from the customer's row must be read here, before the dataset is reused.
      const QString cliente =
          QStringLiteral("\"customer\":") +
          TMembros()
              .Texto("name", Campo(cli, "NOME"))
              .Texto("cpfCnpj", documento)
              .Texto("email", pEmailCliente.trimmed())
              .Texto("cellPhone", Campo(cli, "DDD_CELULAR") + u'-' + Campo(cli, "CELULAR"))
              .Texto("phone", Campo(cli, "DDD_TELEFONE") + u'-' + Campo(cli, "TELEFONE"))
              .Bruto("idCustomer", QString::number(cli.FieldByName(QStringLiteral("CLIENTE")).AsLargeInt()))
              .Texto("birthday", DataISO(cli.FieldByName(QStringLiteral("DTA_NASCIMENTO")).IsNull()
                                             ? Data(cli, "DTA_FUNDACAO")
                                             : Data(cli, "DTA_NASCIMENTO")))
              .Texto("document", documento)
              .Texto("createdAt", DataISO(Data(cli, "DTA_CADASTRO")))
              .Objeto() +
          QStringLiteral(",\n\"address\":[") +
          TMembros()
              .Texto("type", QStringLiteral("both"))
              .Texto("zipCode", ZynUtils::AplicaMascara(endereco("CEP"), QStringLiteral("00000-000")))
              .Texto("address", endereco("LOGRADOURO"))
              .Texto("country", QStringLiteral("BR"))
              .Texto("city", endereco("MUNICIPIO"))
              .Texto("state", endereco("UF"))
              .Objeto() +
          QStringLiteral("],\n");
      // The seller's statement opens on this same dataset, so cli must not be read from here on;
      // cliente already holds its data as text.
      ds.Close();
      // MontaVendedorZelmor
      data::ClientDataSet &ven = udmGeral::Abre(
          ds,
          QStringLiteral("select V.VENDEDOR, V.NOME") +
              OrigemContato(pTipo).replace(
                  QStringLiteral(" where "),
                  QStringLiteral(" inner join OFI_ATENDIMENTO A on A.EMPRESA = CC.EMPRESA and A.REVENDA = CC.REVENDA "
                                 "and A.CONTATO = CC.CONTATO inner join FAT_VENDEDOR V on V.EMPRESA = A.EMPRESA and "
                                 "V.REVENDA = A.REVENDA and V.VENDEDOR = A.VENDEDOR where ")),
          {{"E", pEmpresa}, {"R", pRevenda}, {"N", pNroOs}});
      // The seller is reached through the contact's OFI_ATENDIMENTO row, so a contact without one
      // ends in the not-found text, and one matching several is refused as well.
      if (const auto erro = UmaLinha(ven, QStringLiteral("Vendedor"), pedido)) {
        resposta = *erro;
      } else {
        // MontaParcelasZelmor
        QStringList parcelas;
        // Walks the caller's payments in their own order and leaves that dataset at its end;
        // without rows the installments become an empty array.
        for (pDatasetPagamentos.First(); !pDatasetPagamentos.Eof(); pDatasetPagamentos.Next())
          parcelas << TMembros()
                          .Bruto("installment", pDatasetPagamentos.FieldByName(QStringLiteral("PARCELA")).AsString())
                          .Quantia("amount", pDatasetPagamentos.FieldByName(QStringLiteral("VALOR")).AsFloat())
                          .Bruto("withInterest", QStringLiteral("false"))
                          .Objeto();
        // Each code is quoted here because Bruto places the finished array in the body as it
        // stands.
        QStringList bandeiras;
        for (const char *b : {"AMX", "AVI", "BNC", "CAB", "CDZ", "CUP", "DCI", "ELO", "HIP", "JCB", "MCI", "SIC",
                              "SOR", "VIS"})
          bandeiras << TextoJSON(QString::fromLatin1(b));
        // The one place where corpo is filled, reached after items, customer and seller have all
        // passed; being non-empty is what lets the request go out.
        corpo = cabeca + QStringLiteral("\"itemsOrder\":[") + itens.join(u',') + QStringLiteral("]},\n") + cliente +
                QStringLiteral("\"credit\":") +
                TMembros()
                    .Bruto("acceptedBrand", u'[' + bandeiras.join(u',') + u']')
                    .Bruto("installments", u'[' + parcelas.join(u',') + u']')
                    .Objeto() +
                QStringLiteral(",\n\"seller\":") +
                TMembros()
                    .Bruto("idSeller", QString::number(ven.FieldByName(QStringLiteral("VENDEDOR")).AsLargeInt()))
                    .Texto("name", Campo(ven, "NOME"))
                    .Texto("createdAt", QStringLiteral("2000-01-01"))
                    .Objeto() +
                QStringLiteral("}\n");
      }
    }
  }

  auto fim = [&] {
    // The answer carries this order's merchantOrderId ahead of its requestId.
    const QString marca = QStringLiteral("{\"requestId\":");
    // For a good answer such as {"requestId":"abc"} the insertion falls just after the brace and
    // gives {"merchantOrderId":"2_1_77_350","requestId":"abc"}. A text without that exact opening,
    // such as an error message, stays unchanged.
    const qsizetype i = resposta.indexOf(marca);
    if (i >= 0)
      resposta.insert(i + 1, QStringLiteral("\"merchantOrderId\":") + TextoJSON(merchantOrderId) + u',');
    GravaLogZelmor(QStringLiteral("Resposta: [") + resposta + QStringLiteral(" ]"));
  };
  // The answer and closing lines are logged even when the build failed and nothing is sent. If the
  // request raises, the answer line is skipped and the closing ones are still written.
  ComFecho(
      [&] {
        if (!corpo.isEmpty()) {
          GravaLogZelmor({});
          GravaLogZelmor(QStringLiteral("===== Inicio Pré-Checkout Zelmor===="));
          GravaLogZelmor((pTipo == u"B" ? QStringLiteral("Atendimento: [") : QStringLiteral("NroOS: [")) +
                         QStringLiteral("%1_%2_%3 ]").arg(pEmpresa).arg(pRevenda).arg(pNroOs));
          GravaLogZelmor(QStringLiteral("Token: [") + Encurta(pToken) + QStringLiteral(" ]"));
          GravaLogZelmor(QStringLiteral("Dados: [") + corpo + QStringLiteral(" ]"));
          bool erro = false;
          resposta = Pede(QStringLiteral("POST"), c.UrlEnvioPagto, corpo.toUtf8(), Cabecalhos(pToken), kAceita, erro);
          if (erro) {
            // Gives the caller something to show when the error came without text; an empty result
            // would look like no answer at all.
            if (resposta.trimmed().isEmpty()) resposta = QStringLiteral("Erro desconhecido");
            GravaLogZelmor(QStringLiteral("Erro ao Solicitar Pré-Checkout Zelmor [") + resposta + u']');
          }
        }
        fim();
      },
      QStringLiteral("===== Fim Pré-Checkout Zelmor ====="));
  return resposta;
}

QString TdmFuncoesGeraisServer::BuscaPagamentoZelMor(int pEmpresa, int pRevenda, int, const QString &pToken,
                                                     const QString &pOrder) {
  // Settings follow the parameters here, not the application context as in the authentication and
  // the pre-checkout.
  const TConfiguracaoZelmor c = CarregaConfiguracaoZelmor(pEmpresa, pRevenda);
  // The order is one segment of the path, whatever it holds.
  const QString url = c.UrlBuscaPagto + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(pOrder));
  QString resposta;
  ComFecho(
      [&] {
        GravaLogZelmor({});
        GravaLogZelmor(QStringLiteral("===== Inicio Get-Order Zelmor===="));
        GravaLogZelmor(QStringLiteral("Token: [") + Encurta(pToken) + u']');
        GravaLogZelmor(QStringLiteral("Order: [") + pOrder + u']');
        // An order such as "A/1" travels as "A%2F1" in the address, while the log line above shows
        // it as it was given.
        resposta = PedeERegistra(QStringLiteral("GET"), url, {}, Cabecalhos(pToken), kAceita,
                                 QStringLiteral("Get-Order"));
      },
      QStringLiteral("===== Fim Get-Order Zelmor ====="));
  return resposta;
}

QString TdmFuncoesGeraisServer::EnviaCancelZelMor(int pEmpresa, int pRevenda, const QString &pToken,
                                                  const QString &pSecretKey, const QString &pMerchantOrderId,
                                                  const QString &pRequestId) {
  // The hash covers the order id, the digit 6 and the secret key, joined without separators. The
  // same 6 and the same order id go into the body below, so a change to either must be made in
  // both places or the signature no longer matches what is sent.
  const QString assinatura = CalculaSHA256Hex(pMerchantOrderId + u'6' + pSecretKey);
  const TConfiguracaoZelmor c = CarregaConfiguracaoZelmor(pEmpresa, pRevenda);
  QString url = c.UrlBuscaPagto;
  // The cancel's address is derived from the query's: a setting ending in "/v1/orders/checkout"
  // becomes one ending in "/v1/sales/cancel". The 16 is the length of the text searched for and
  // must change with it. An address without that part is used as it is.
  const qsizetype i = url.indexOf(QStringLiteral("/orders/checkout"));
  if (i >= 0) url.replace(i, 16, QStringLiteral("/sales/cancel"));
  const QString corpo = TMembros()
                            .Texto("signature", assinatura)
                            .Texto("requestId", pRequestId)
                            .Texto("merchantOrderId", pMerchantOrderId)
                            .Bruto("transactionType", QStringLiteral("6"))
                            .Objeto();
  QString resposta;
  ComFecho(
      [&] {
        GravaLogZelmor({});
        GravaLogZelmor(QStringLiteral("===== Inicio Cancel Zelmor===="));
        GravaLogZelmor(QStringLiteral("Token          : [") + Encurta(pToken) + u']');
        GravaLogZelmor(QStringLiteral("RequestID      : [") + pRequestId + u']');
        GravaLogZelmor(QStringLiteral("MerchantOrderID: [") + pMerchantOrderId + u']');
        // The signature is shortened like the token, and the secret key is not written at all.
        GravaLogZelmor(QStringLiteral("Signature      : [") + Encurta(assinatura) + u']');
        resposta = PedeERegistra(QStringLiteral("POST"), url, corpo.toUtf8(), Cabecalhos(pToken), "*/*",
                                 QStringLiteral("Cancel"), "gzip, deflate");
      },
      QStringLiteral("===== Fim Cancel Zelmor ====="));
  return resposta;
}

QString TdmFuncoesGeraisServer::BuscaPagamentoMundipagg(const QString &pOrder) {
  // Failures do not reach the caller as exceptions: the error's text is returned in the place of
  // the order's data.
  try {
    const TAplicacao &apl = ContextoAplicacao();
    ZynUtils::ExigeHTTPS(apl.APIQuorDMS());  // the user's password goes with the token request
    // The encoded order is appended after the numbers have been filled in, so percent signs such
    // as those of "%2F" are not taken for placeholders.
    return ZynUtils::RequisicaoAPIAutenticada(
        apl.APIQuorDMS(),
        QStringLiteral("/MundiPagg/ObterPedidoMundipagg//%1/%2/").arg(apl.Empresa()).arg(apl.Revenda()) +
            QString::fromLatin1(QUrl::toPercentEncoding(pOrder)),
        QStringLiteral("GET"), {}, apl.LoginUsuario(), apl.sPbSenhaUsuario(), apl.Usuario());
  } catch (const std::exception &e) {
    return data::ErrorText(e);
  }
}

// --- payment-link e-mail ----------------------------------------------------------------------

QString TdmFuncoesGeraisServer::EnviaEmailZelmor(const QString &pEmail, const QString &pUrl, const QString &pAnexo,
                                                 const QString &pNroOS, const QByteArray &, const QString &pTipo,
                                                 const QString &pStatus) {
  // Returns an empty text when the message was sent and the error's text when it was not. The
  // unnamed byte array is not used.
  const TAplicacao &apl = ContextoAplicacao();
  // Errors of the settings (the row, the password) reach the caller.
  const EmailRevenda::TRevendaEmail r = EmailRevenda::LeRevenda(sdsAux, apl.Empresa(), apl.Revenda());
  const QString hoje = runtime::FormatDateTime(QStringLiteral("dd/mm/yyyy"), runtime::Date());

  // Each line that ends in a line break of its own is followed by an empty one once the lines are
  // joined; the link's introduction and the trade name are not.
  QStringList linhas;
  // "A" and then "B", both with Quebra, give the lines A, empty, B, empty. Passing false puts the
  // next line directly below, as between the link's introduction and the link.
  auto linha = [&linhas](const QString &Texto, bool Quebra = true) {
    linhas << Texto;
    if (Quebra) linhas << QString();
  };
  linha(QStringLiteral("Prezado(a) cliente,"));
  // Each suffix starts with " - " because it is joined to the trade name to form the subject.
  QString assunto;
  // "R" reports the state of a payment, "B" sends a link for parts, and any other type is treated
  // as a service order. The link and the trade name close the text in all three.
  if (pTipo == u"R") {
    assunto = QStringLiteral(" - Consulta Pagamento");
    linha(QStringLiteral("O pagamento, do atentimento de número ") + pNroOS +
          QStringLiteral(" realizado em nossa concessionária, na data de ") + hoje + u',');
    linha(pStatus);
  } else if (pTipo == u"B") {
    assunto = QStringLiteral(" - Link para pagamento de peças");
    linha(QStringLiteral("Segue em anexo link para pagamento do atentimento de número ") + pNroOS +
          QStringLiteral(" referente a(s) peça(s) orçados por nossa concessionária na data de ") + hoje + u'.');
    linha(QStringLiteral("Para sua conferência, relacionamos o(s) item(ns) solicitado(s) na página que será aberta "
                         "no link."));
    linha(QStringLiteral("Para conferência e proceder com o pagamento, clique no link abaixo : "), false);
  } else {
    assunto = QStringLiteral(" - Link para pagamento de serviços");
    linha(QStringLiteral("Segue em anexo link para pagamento da Ordem de Serviço de número ") + pNroOS +
          QStringLiteral(" referente a serviços prestados por nossa concessionária na data de ") + hoje + u'.');
    linha(QStringLiteral("Para sua conferência, enviamos a OS em anexo neste e-mail."));
    linha(QStringLiteral("Para proceder com o pagamento, clique no link abaixo : "), false);
  }
  // Added for every type, so a payment report also carries pUrl, though without an introducing
  // sentence.
  linha(pUrl);
  linha(apl.NomeFantasia(), false);

  QString erro;
  // Covers building the message as well as sending it, so a failure over the recipients or the
  // attachment is reported in the same way as one of the mail server.
  try {
    // A message of its own per send: nothing of an earlier customer's mail goes along.
    EmailQuor::TMensagemEmail m;
    m.ContentType = QStringLiteral("text/plain; charset=iso-8859-1");
    m.Body = linhas;
    // The dealership's scheduling address fills both fields of the sender.
    m.From = {r.EmailAgenda, r.EmailAgenda};
    m.Recipients = EmailRevenda::Enderecos(pEmail);
    m.Subject = apl.NomeFantasia() + assunto;
    // With an attachment the message is multipart/mixed; a file that is not there is left out.
    if (!pAnexo.trimmed().isEmpty() && QFileInfo::exists(pAnexo)) m.AdicionaAnexo(pAnexo);
    EmailRevenda::Envia(r.Geral, m);
    return {};
  } catch (const std::exception &e) {
    // The text is kept so that the report is made after the handler has ended; an exception raised
    // by the report itself would go on to the caller.
    erro = data::ErrorText(e);
  }
  // The dealership's return user is told of the failure, and the same error text is also returned
  // to the caller.
  EmailRevenda::ReportaFalha(r.UsuarioRetorno,
                             QStringLiteral("Erro ao enviar e-mail de Pagamento via Link de Pagamento."),
                             QStringLiteral("Ocorreu um erro ao enviar o relatório agendado \n"
                                            "Abaixo seguem maiores detalhes sobre o ocorrido:\n") +
                                 erro);
  return erro;
}
