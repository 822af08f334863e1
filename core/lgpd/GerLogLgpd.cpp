#include "core/lgpd/GerLogLgpd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

#include <atomic>
#include <mutex>

#include "common/http/RequisicaoHTTP.h"
#include "common/json/Json.h"
#include "core/configuracao/Instalacao.h"
#include "platform/os/WholeFile.h"

namespace uGerLogLgpdClasses {

void TGerLogInformacaoModel::AdicionaDadosEnviados(std::unique_ptr<TGerLogLgpdDadosEnviadosModel> Dado) {
  DadosEnviados.push_back(std::move(Dado));
}

void TGerLogInformacaoModel::AdicionaDadosEnviados(std::vector<std::unique_ptr<TGerLogLgpdDadosEnviadosModel>> Lista) {
  for (auto &d : Lista) DadosEnviados.push_back(std::move(d));
}

TGerLogLgpd::TGerLogLgpd()
    : Capa(std::make_unique<TGerLogLgpdCapaModel>()), Item(std::make_unique<TGerLogInformacaoModel>()) {}

void TGerLogLgpdContainer::AdicionaLog(std::unique_ptr<TGerLogLgpdCapaModel> Capa,
                                       std::unique_ptr<TGerLogInformacaoModel> Info) {
  auto entrada = std::make_unique<TGerLogLgpd>();
  entrada->Capa = std::move(Capa);
  entrada->Item = std::move(Info);
  Filtro.push_back(std::move(entrada));
}

void TGerLogLgpdContainer::AdicionaLog(std::unique_ptr<TGerLogLgpd> Info) {
  AdicionaLog(std::move(Info->Capa), std::move(Info->Item));
}

void TGerLogLgpdContainer::AdicionaLog(std::vector<std::unique_ptr<TGerLogLgpd>> Lista) {
  for (auto &l : Lista) AdicionaLog(std::move(l));
}

// ---- sending, with the queue of what could not be sent ---------------------------------------

namespace {

std::mutex travaFila;  // one sender of this process at a time touches the queue file

// The queue holds one compact JSON document per line, every line ended. A file that is not there
// is an empty queue; one that is there but cannot be read whole (not a file, a read error, a last
// line cut short, bytes that are no UTF-8 text) is no empty queue: false, with the reason, so that
// the caller leaves it as it is instead of rewriting it without its documents.
bool LeFila(const QString &Arquivo, QStringList &Docs, QString &Motivo) {
  Docs.clear();
  QFile f(Arquivo);
  if (const QFileInfo info(Arquivo); !info.exists() && !info.isSymLink()) return true;
  if (!f.open(QIODevice::ReadOnly)) {
    Motivo = f.errorString();
    return false;
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    Motivo = f.errorString();
    return false;
  }
  if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
    Motivo = QStringLiteral("última linha incompleta");
    return false;
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString texto = utf8(bytes);
  if (utf8.hasError()) {
    Motivo = QStringLiteral("texto que não é UTF-8");
    return false;
  }
  for (const QString &linha : texto.split(u'\n'))
    if (!linha.trimmed().isEmpty()) Docs << linha.trimmed();
  return true;
}

// Replaces the queue as a whole, so a crash leaves the old queue rather than half a new one.
bool GravaFila(const QString &Arquivo, const QStringList &Docs) {
  if (Docs.isEmpty()) return !QFile::exists(Arquivo) || QFile::remove(Arquivo);
  QDir().mkpath(QFileInfo(Arquivo).absolutePath());
  QSaveFile f(Arquivo);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The queue holds what was sent about customers: readable by its owner only.
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
  for (const QString &d : Docs) f.write(d.toUtf8() + '\n');
  return os::CommitWhole(f);
}

enum class TResposta { Aceito, Aguarda, Recusado };

// Refused for good is what the route said about the document itself; the sender's credentials
// or rights, a missing route, a proxy, a time-out, too many requests, a server error or no answer
// at all pass, and the document waits for them to.
TResposta Envia(const TPostaDocumento &Posta, const QString &Url, const QString &Documento, QString &Motivo) {
  try {
    Posta(Url, Documento);
    return TResposta::Aceito;
  } catch (const ZynUtils::EErroAutenticacaoHTTP &) {
    return TResposta::Aguarda;
  } catch (const ZynUtils::EErroHTTP &e) {
    const int s = e.Status();
    if (s < 400 || s > 499) return TResposta::Aguarda;
    for (int passageiro : {401, 403, 404, 407, 408, 429})
      if (s == passageiro) return TResposta::Aguarda;
    // The status alone: the reply's text may give back the document's names, addresses or
    // phones, escaped or reformatted past any removal of them, and this line is stored.
    Motivo = QStringLiteral("HTTP %1").arg(s);
    return TResposta::Recusado;
  } catch (const std::exception &) {
    return TResposta::Aguarda;
  }
}

// Which document a log line speaks of, without the personal data it carries: the customers'
// codes, the processes and when it was made.
QString Identifica(const QString &Documento) {
  QStringList partes;
  ZynUtils::Json doc;
  if (ZynUtils::ParseJSON(Documento, doc) && doc.is_object() && doc.contains("Filtro") && doc["Filtro"].is_array())
    for (const auto &entrada : doc["Filtro"]) {
      if (!entrada.is_object() || !entrada.contains("Capa") || !entrada["Capa"].is_object()) continue;
      const auto &capa = entrada["Capa"];
      const auto texto = [&capa](const char *campo) {
        if (!capa.contains(campo)) return QString();
        const auto &v = capa[campo];
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
      };
      partes << QStringLiteral("cliente %1, %2, %3").arg(texto("Cliente"), texto("Processo"), texto("DataEnvio"));
    }
  return partes.isEmpty() ? QStringLiteral("documento sem entradas legíveis") : partes.join(QStringLiteral("; "));
}

int LimiteFilaInstalacao() {
  bool ok = false;
  const int n = Configuracao::ValorInstalacao(QStringLiteral("LIMITE_FILA_LGPD"), {}).trimmed().toInt(&ok);
  return ok && n > 0 ? n : kLimiteFilaLogLgpdPadrao;
}

void RegistraPadrao(const QString &Linha) { qWarning("%s", qUtf8Printable(Linha)); }

// A document a sender could not queue because another program held the queue's lock waits in a
// file of its own beside the queue, named so that the names sort in the order they were written.
const QString kSufixoAParte = QStringLiteral(".espera");

QString NovoArquivoAParte(const QString &ArquivoFila) {
  static std::atomic<unsigned> contador{0};
  return QStringLiteral("%1.%2-%3-%4-%5%6")
      .arg(ArquivoFila, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")))
      .arg(QCoreApplication::applicationPid())
      .arg(contador++)
      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
      .arg(kSufixoAParte);
}

// The waiting documents' files of the queue, oldest first.
QStringList ArquivosAParte(const QString &ArquivoFila) {
  const QFileInfo fila(ArquivoFila);
  const QString prefixo = fila.fileName() + u'.';
  QStringList arquivos;
  const QDir dir = fila.absoluteDir();
  for (const QString &nome : dir.entryList(QDir::Files, QDir::Name))
    if (nome.startsWith(prefixo) && nome.endsWith(kSufixoAParte)) arquivos << dir.filePath(nome);
  return arquivos;
}

}  // namespace

QString ArquivoFilaLogLgpd() {
  return Configuracao::ValorInstalacao(QStringLiteral("ARQUIVO_FILA_LGPD"),
                                       QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("LogLgpdPendente.txt")));
}

bool EnviaLogLgpd(const TGerLogLgpdContainer &Container, const QString &ApiQuorDMS, const TPostaDocumento &Posta,
                  const QString &ArquivoFila, const TRegistraFalhaLgpd &Registra, int LimiteFila,
                  std::chrono::milliseconds EsperaTrava) {
  const QString url = ApiQuorDMS + QStringLiteral("/GerLogLgpd/Gravar");
  const QString documento = Container.ToJsonTexto();
  const auto registra = [&Registra](const QString &Linha) { (Registra ? Registra : RegistraPadrao)(Linha); };
  const int limite = LimiteFila > 0 ? LimiteFila : LimiteFilaInstalacao();
  std::lock_guard trava(travaFila);
  // Another program of the installation rewrites the same queue: without this lock across
  // processes, the second rewrite would drop or repeat the first one's documents. A lock left by a
  // program that died is taken over (on this machine at once, from another one once it is old).
  // A sender that cannot have it in time neither hangs nor touches the queue: its document waits
  // in a file of its own, and the next sender that holds the lock queues it behind the others.
  QDir().mkpath(QFileInfo(ArquivoFila).absolutePath());
  QLockFile travaProcessos(ArquivoFila + QStringLiteral(".lock"));
  travaProcessos.setStaleLockTime(kTravaFilaLgpdVelha);
  if (!travaProcessos.tryLock(EsperaTrava)) {
    if (GravaFila(NovoArquivoAParte(ArquivoFila), {documento}))
      registra(QStringLiteral("Fila do log LGPD %1 em uso por outro programa: o documento espera o próximo envio (%2).")
                   .arg(ArquivoFila, Identifica(documento)));
    else
      registra(QStringLiteral("Fila do log LGPD %1 em uso por outro programa: o documento não pôde ser guardado (%2).")
                   .arg(ArquivoFila, Identifica(documento)));
    return false;
  }

  // The older documents go first, in their order (those that waited beside the queue after the
  // queue's own); one that waits holds back the rest, one the API refused for good leaves the
  // queue and the next one goes.
  // A queue that cannot be read is left as it was: rewritten from what was read, it would lose its
  // documents. Nothing is sent before them; this document waits beside it, as when it is in use.
  QStringList pendentes;
  if (QString motivo; !LeFila(ArquivoFila, pendentes, motivo)) {
    if (GravaFila(NovoArquivoAParte(ArquivoFila), {documento}))
      registra(QStringLiteral("Fila do log LGPD %1 não lida (%2): o documento espera o próximo envio (%3).")
                   .arg(ArquivoFila, motivo, Identifica(documento)));
    else
      registra(QStringLiteral("Fila do log LGPD %1 não lida (%2): o documento não pôde ser guardado (%3).")
                   .arg(ArquivoFila, motivo, Identifica(documento)));
    return false;
  }
  // A waiting document's file that cannot be read stays where it is, for a later send, and is not
  // removed with the others.
  QStringList aParte;
  for (const QString &a : ArquivosAParte(ArquivoFila)) {
    QStringList docs;
    if (QString motivo; !LeFila(a, docs, motivo)) {
      registra(QStringLiteral("Documento à parte da fila do log LGPD %1 não lido (%2): fica para o próximo envio.")
                   .arg(a, motivo));
      continue;
    }
    aParte << a;
    pendentes << docs;
  }
  QStringList restantes;
  bool enviado = false, aguarda = false;
  const qsizetype total = pendentes.size() + 1;
  for (qsizetype i = 0; i < total; ++i) {
    const QString &doc = i < pendentes.size() ? pendentes[i] : documento;
    if (aguarda) {
      restantes << doc;
      continue;
    }
    QString motivo;
    switch (Envia(Posta, url, doc, motivo)) {
      case TResposta::Aceito: enviado = i == pendentes.size(); break;
      case TResposta::Aguarda:
        aguarda = true;
        restantes << doc;
        break;
      case TResposta::Recusado:
        registra(QStringLiteral("Log LGPD recusado pela API e retirado da fila (%1): %2").arg(Identifica(doc), motivo));
        break;
    }
  }
  // A queue that only grows would hold customers' data without end: past the bound, the oldest go.
  while (restantes.size() > limite) {
    registra(QStringLiteral("Fila do log LGPD cheia (%1 documentos): o mais antigo foi descartado (%2).")
                 .arg(limite)
                 .arg(Identifica(restantes.front())));
    restantes.removeFirst();
  }
  if (pendentes.isEmpty() && restantes.isEmpty()) return enviado;
  // A queue that cannot be rewritten sends its documents again later: a duplicate is better
  // than a lost record. It keeps what it held, and those beside it stay in their files; this
  // document, when it waits, was in neither: it waits in a file of its own, as when the queue is
  // in use.
  if (!GravaFila(ArquivoFila, restantes)) {
    if (!aguarda)
      registra(QStringLiteral("Fila do log LGPD %1 não regravada.").arg(ArquivoFila));
    else if (GravaFila(NovoArquivoAParte(ArquivoFila), {documento}))
      registra(QStringLiteral("Fila do log LGPD %1 não regravada: o documento espera o próximo envio (%2).")
                   .arg(ArquivoFila, Identifica(documento)));
    else
      registra(QStringLiteral("Fila do log LGPD %1 não regravada: o documento não pôde ser guardado (%2).")
                   .arg(ArquivoFila, Identifica(documento)));
    return enviado;
  }
  // Only now in the queue: removed before, a crash in between would have lost them.
  for (const QString &a : aParte)
    if (!QFile::remove(a)) registra(QStringLiteral("Documento à parte da fila do log LGPD %1 não removido.").arg(a));
  return enviado;
}

// ---- the collection by key ------------------------------------------------------------------

void TColecaoLogLgpd::CriaLogLgpd(int Key) {
  if (!dicionario_) dicionario_.emplace();
  auto &doc = (*dicionario_)[Key];
  if (!doc) doc = std::make_unique<TGerLogLgpdContainer>();
}

TGerLogLgpdContainer *TColecaoLogLgpd::Documento(int Key) const {
  if (!dicionario_) return nullptr;
  const auto it = dicionario_->find(Key);
  return it == dicionario_->end() ? nullptr : it->second.get();
}

void TColecaoLogLgpd::AdicionaLogLgpd(int Key, int PEmpresa, int PRevenda, int PUsuario, int PCliente,
                                      const QString &PProcesso, const QString &PTipoDeInformacao,
                                      const QString &PInstituicao, const QString &PCnpj,
                                      const QString &PJSONDadosEnviados) {
  if (!dicionario_) return;
  CriaLogLgpd(Key);
  auto entrada = std::make_unique<TGerLogLgpd>();
  entrada->Capa->Empresa = PEmpresa;
  entrada->Capa->Revenda = PRevenda;
  entrada->Capa->Usuario = PUsuario;
  entrada->Capa->Cliente = PCliente;
  entrada->Capa->Processo = PProcesso;
  entrada->Capa->DataEnvio = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  entrada->Item->Instituicao = PInstituicao;
  entrada->Item->Cnpj = PCnpj;
  entrada->Item->TipoDeInformacao = PTipoDeInformacao;
  if (!PJSONDadosEnviados.isEmpty())
    if (auto dado = ZynUtils::CriaDeJSON<TGerLogLgpdDadosEnviadosModel>(PJSONDadosEnviados))
      entrada->Item->AdicionaDadosEnviados(std::move(dado));
  (*dicionario_)[Key]->AdicionaLog(std::move(entrada));
}

QString TColecaoLogLgpd::MontaDadosEnviadosLgpd(const QString &PNome, const QString &PEndereco, const QString &PCidade,
                                                const QString &PBairro, const QString &PUF, const QString &PCep,
                                                const QString &PTelefone) {
  TGerLogLgpdDadosEnviadosModel d;
  d.Nome = PNome;
  d.Endereco = PEndereco;
  d.Cidade = PCidade;
  d.Bairro = PBairro;
  d.UF = PUF;
  d.Cep = PCep;
  d.Telefone = PTelefone;
  return d.ToJsonTexto();
}

bool TColecaoLogLgpd::EnviaLogLgpd(int Key, const QString &ApiQuorDMS, const TPostaDocumento &Posta,
                                   const QString &ArquivoFila, const TRegistraFalhaLgpd &Registra) {
  if (!dicionario_) return false;
  const auto it = dicionario_->find(Key);
  if (it == dicionario_->end()) return false;
  const bool enviado = !it->second->Filtro.empty() && uGerLogLgpdClasses::EnviaLogLgpd(*it->second, ApiQuorDMS, Posta, ArquivoFila, Registra);
  dicionario_->erase(it);
  if (dicionario_->empty()) dicionario_.reset();
  return enviado;
}

}  // namespace uGerLogLgpdClasses
