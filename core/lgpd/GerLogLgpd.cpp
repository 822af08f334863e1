#include "core/lgpd/GerLogLgpd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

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

std::mutex travaFila;  // one sender at a time touches the queue file

// The queue holds one compact JSON document per line.
QStringList LeFila(const QString &Arquivo) {
  QFile f(Arquivo);
  QStringList docs;
  if (!f.open(QIODevice::ReadOnly)) return docs;
  for (const QByteArray &linha : f.readAll().split('\n'))
    if (!linha.trimmed().isEmpty()) docs << QString::fromUtf8(linha.trimmed());
  return docs;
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

bool Aceito(const TPostaDocumento &Posta, const QString &Url, const QString &Documento) {
  try {
    Posta(Url, Documento);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

}  // namespace

QString ArquivoFilaLogLgpd() {
  return Configuracao::ValorInstalacao(QStringLiteral("ARQUIVO_FILA_LGPD"),
                                       QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("LogLgpdPendente.txt")));
}

bool EnviaLogLgpd(const TGerLogLgpdContainer &Container, const QString &ApiQuorDMS, const TPostaDocumento &Posta,
                  const QString &ArquivoFila) {
  const QString url = ApiQuorDMS + QStringLiteral("/GerLogLgpd/Gravar");
  const QString documento = Container.ToJsonTexto();
  std::lock_guard trava(travaFila);

  // The older documents go first, in their order; once the API refuses one, the rest wait too.
  QStringList pendentes = LeFila(ArquivoFila);
  const qsizetype antes = pendentes.size();
  while (!pendentes.isEmpty() && Aceito(Posta, url, pendentes.front())) pendentes.removeFirst();
  const bool enviado = pendentes.isEmpty() && Aceito(Posta, url, documento);
  if (!enviado) pendentes << documento;
  if (enviado && antes == 0) return true;
  // A queue that cannot be rewritten sends its documents again later: a duplicate is better
  // than a lost record.
  GravaFila(ArquivoFila, pendentes);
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
                                   const QString &ArquivoFila) {
  if (!dicionario_) return false;
  const auto it = dicionario_->find(Key);
  if (it == dicionario_->end()) return false;
  const bool enviado = !it->second->Filtro.empty() && uGerLogLgpdClasses::EnviaLogLgpd(*it->second, ApiQuorDMS, Posta, ArquivoFila);
  dicionario_->erase(it);
  if (dicionario_->empty()) dicionario_.reset();
  return enviado;
}

}  // namespace uGerLogLgpdClasses
