#include "app/PartidaExporta.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <exception>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/AberturaAntecipada.h"
#include "core/conexao/udmConexao.h"
#include "modules/ModulosServidor.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeral1.h"
#include "modules/general/udmGeralBD.h"
#include "platform/dialogs/Dialogs.h"

TPartidaExporta::TPartidaExporta(QObject *Dono, TConexao Conexao) {
  Cria(Dono);
  if (Conexao == TConexao::Imediata) Conecta();
}

TPartidaExporta::~TPartidaExporta() {
  // A connection opened ahead and never taken is closed before anything it might reach goes.
  abertura_.reset();
  // The server modules lean on the shared connection: they go before it.
  ModulosServidor::Libera();
  // The general modules lean on the connection module and the context: they go first.
  for (auto it = modulos_.rbegin(); it != modulos_.rend(); ++it) {
    if (it->data() && it->data() == UAplicacao::Aplicacao) UAplicacao::Aplicacao = nullptr;
    delete it->data();
  }
}

void TPartidaExporta::Cria(QObject *Dono) {
  auto *dm = new TdmConexao(Dono);
  udmConexao::dmConexao = dm;
  auto *apl = new TAplicacao(Dono);
  UAplicacao::Aplicacao = apl;
  modulos_ = {dm, apl};
  if (!apl->AbriArqIni() || !apl->AbriArqDat() || !apl->VersaoOk()) return;
  try {
    dm->AtribuiConexao();
  } catch (const std::exception &) {
    dialogs::Current().Error(QStringLiteral("[Erro 2004] Não consegui conectar com o banco de dados."));
    terminar_ = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return;
  }
  // The parameters are known: the engine starts and attaches while the modules are made (and the
  // main form, when the caller puts off Conecta). TdmGeral::ConexaoOK's Open takes what it got,
  // its failure included, which then takes the same road as one met there.
  try {
    abertura_ = std::make_unique<TAberturaAntecipada>(dm->SQLConnection.ParametrosMotor());
  } catch (const std::exception &) {
    // no driver for these settings: ConexaoOK meets it and says so
  }
  modulos_.push_back(new TdmGeral(Dono));
  modulos_.push_back(new TdmFuncoesGerais(Dono));
  modulos_.push_back(new TdmGeralBD(Dono));
  ModulosServidor::Cria(dm->SQLConnection);
  aConectar_ = true;
}

void TPartidaExporta::Conecta() {
  if (!aConectar_) return;
  aConectar_ = false;
  // Whatever ConexaoOK made of it, the connection opened ahead is not wanted any longer.
  const auto semAbertura = qScopeGuard([this] { abertura_.reset(); });
  TAplicacao *apl = UAplicacao::Aplicacao;
  if (!udmGeral::dmGeral->ConexaoOK() || !apl->VersaoBDValida()) {
    terminar_ = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return;
  }
  // The parts module's fields are read from the database by the first of its datasets to open
  // (TdmGeralBD::cdsPadraoBeforeOpen), as after a reconnection: this tool may never open one, and
  // its start does not wait on three statements it would not use.
  conectado_ = true;
}

void TPartidaExporta::CriaModuloUsuarios(QObject *Dono) {
  // Created by the program block whatever the start-up did; freed with the other modules.
  modulos_.push_back(new TdmGeral1(Dono));
}

TServicosExporta TPartidaExporta::Servicos() {
  TServicosExporta s;
  s.Consultas = this;
  // The client module's routine forwards to this one, which needs no module.
  s.SQLEmpresaRevenda = &TdmFuncoesGeraisServer::SQLEmpresaRevenda;
  s.ExportarDataset = &ExportaDataset::ExportarDataset;
  return s;
}

bool TPartidaExporta::Disponivel() const {
  return conectado_ && udmGeral::dmGeral && udmFuncoesGerais::dmFuncoesGerais;
}

data::Connection &TPartidaExporta::Conexao() { return udmConexao::Conexao().SQLConnection; }

data::ClientDataSet &TPartidaExporta::Resultado() { return udmGeral::dmGeral->cdsAux; }

QString TPartidaExporta::DirArquivosRevenda(int Empresa, int Revenda) {
  return udmGeral::dmGeral->DirArquivosRevenda(Empresa, Revenda);
}

void TPartidaExporta::AbreSomenteLeitura(data::ClientDataSet &DataSet) {
  udmConexao::Conexao().AbreSomenteLeitura(DataSet);
}

bool TPartidaExporta::Cancelavel() { return udmConexao::Conexao().ConexaoConsulta().CanCancel(); }
void TPartidaExporta::PreparaCancelamento() { udmConexao::Conexao().PreparaCancelamento(); }
void TPartidaExporta::CancelaConsulta() { udmConexao::Conexao().CancelaConsulta(); }
void TPartidaExporta::InsisteCancelamento() { udmConexao::Conexao().InsisteCancelamento(); }
bool TPartidaExporta::ConsultaCancelada() const { return udmConexao::Conexao().ConsultaCancelada(); }
bool TPartidaExporta::AbandonaConsulta() { return udmConexao::Conexao().AbandonaConsulta(); }

bool TPartidaExporta::GravaLogErro(const QString &Tela, const QString &Mensagem, const QString &SQL,
                                   const QString &MensagemUsuario, int Empresa, int Revenda) {
  const TAplicacao *apl = UAplicacao::Aplicacao;
  return udmFuncoesGerais::dmFuncoesGerais->GravaLogErro(apl ? apl->Usuario() : 0, Tela, Mensagem, SQL,
                                                         MensagemUsuario, Empresa, Revenda, QStringLiteral("N"));
}

QString TPartidaExporta::BancoDados() const {
  return UAplicacao::Aplicacao ? UAplicacao::Aplicacao->BancoDados() : QString();
}

void TPartidaExporta::DefineEmpresaRevenda(int Empresa, int Revenda) {
  if (!UAplicacao::Aplicacao) return;
  UAplicacao::Aplicacao->SetEmpresa(Empresa);
  UAplicacao::Aplicacao->SetRevenda(Revenda);
}

int TPartidaExporta::Usuario() const { return UAplicacao::Aplicacao ? UAplicacao::Aplicacao->Usuario() : 0; }

QString TPartidaExporta::NomeUsuario() const {
  return UAplicacao::Aplicacao ? UAplicacao::Aplicacao->NomeUsuario() : QString();
}

QString TPartidaExporta::NomeEmpresa() const {
  return UAplicacao::Aplicacao ? UAplicacao::Aplicacao->NomeEmpresa() : QString();
}

QString TPartidaExporta::RazaoSocial() const {
  return UAplicacao::Aplicacao ? UAplicacao::Aplicacao->RazaoSocial() : QString();
}
