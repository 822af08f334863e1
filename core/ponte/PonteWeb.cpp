#include "core/ponte/PonteWeb.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <QScopeGuard>
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <typeinfo>

#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Exceptions.h"

namespace UAplicacao {
namespace {

// The questions' times, which no wait reads (the waits end only with an answer).
constexpr int TempoFormWebMs = 90000;
constexpr int TempoSelRegistroWebMs = 900000;
constexpr auto TempoRecolhimento = std::chrono::seconds(30);
constexpr auto IntervaloEventos = std::chrono::milliseconds(50);
// The host looks once a second: a wait lasts at least that long, also when the answer (or the
// emptied question) is already there at the first look.
constexpr auto IntervaloHost = std::chrono::seconds(1);

// Sleeps Tempo; on the event loop's thread the loop keeps turning meanwhile.
void Aguarda(std::chrono::steady_clock::duration Tempo, bool MantemEventos) {
  const auto fim = std::chrono::steady_clock::now() + Tempo;
  if (!MantemEventos) {
    std::this_thread::sleep_until(fim);
    return;
  }
  for (auto agora = std::chrono::steady_clock::now(); agora < fim; agora = std::chrono::steady_clock::now()) {
    const auto passo = std::min<std::chrono::steady_clock::duration>(fim - agora, IntervaloEventos);
    QCoreApplication::processEvents(QEventLoop::AllEvents,
                                    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(passo).count()));
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(fim - std::chrono::steady_clock::now(),
                                                                              std::chrono::milliseconds(10)));
  }
}


// Undoes what a question changed in the context, also when the wait ends by an exception.
class TPerguntaAtual {
 public:
  TPerguntaAtual(TAplicacao &App, TMensagemWebPergunta &Pergunta) : app_(App), pergunta_(Pergunta) {
    app_.SetMensagemPergunta(&pergunta_);
    app_.SetRetornoCallback(pergunta_.ToJsonTexto());
  }
  ~TPerguntaAtual() {
    TCanalPonteWeb &c = app_.CanalPonteWeb();
    std::lock_guard trava(c.Trava);
    // A question the wait left (by an exception) before the host collected it must not be shown
    // afterwards.
    if (!pergunta_.WebRespondeu && c.RetornoCallback == pergunta_.ToJsonTexto()) c.RetornoCallback.clear();
    if (c.Pergunta == &pergunta_) c.Pergunta = nullptr;
    c.Mudou.notify_all();
  }
  TPerguntaAtual(const TPerguntaAtual &) = delete;
  TPerguntaAtual &operator=(const TPerguntaAtual &) = delete;

 private:
  TAplicacao &app_;
  TMensagemWebPergunta &pergunta_;
};

}  // namespace

std::shared_ptr<TCanalPonteWeb> CriaCanalPonteWeb() { return std::make_shared<TCanalPonteWeb>(); }

// ---- the context's bridge properties --------------------------------------------------------

QString TAplicacao::RetornoCallback() const {
  std::lock_guard trava(FPonteWeb->Trava);
  return FPonteWeb->RetornoCallback;
}

void TAplicacao::SetRetornoCallback(const QString &Valor) {
  std::lock_guard trava(FPonteWeb->Trava);
  FPonteWeb->RetornoCallback = Valor;
  FPonteWeb->Mudou.notify_all();
}

TMensagemWebConfirmacao *TAplicacao::MensagemWebConfirmacao() const {
  std::lock_guard trava(FPonteWeb->Trava);
  return FPonteWeb->Confirmacao;
}

void TAplicacao::SetMensagemWebConfirmacao(TMensagemWebConfirmacao *Valor) {
  std::lock_guard trava(FPonteWeb->Trava);
  FPonteWeb->Confirmacao = Valor;
  FPonteWeb->Mudou.notify_all();
}

TMensagemWebPergunta *TAplicacao::MensagemPergunta() const {
  std::lock_guard trava(FPonteWeb->Trava);
  return FPonteWeb->Pergunta;
}

void TAplicacao::SetMensagemPergunta(TMensagemWebPergunta *Valor) {
  std::lock_guard trava(FPonteWeb->Trava);
  FPonteWeb->Pergunta = Valor;
}

int TAplicacao::PilhaCallback() const {
  std::lock_guard trava(FPonteWeb->Trava);
  return FPonteWeb->PilhaCallback;
}

void TAplicacao::SetPilhaCallback(int Valor) {
  std::lock_guard trava(FPonteWeb->Trava);
  FPonteWeb->PilhaCallback = Valor;
}

// ---- questions ------------------------------------------------------------------------------

TMensagemWebPergunta::TMensagemWebPergunta(int pTempoMilissegundo, TTiposMensagemPerguntas ptipo)
    : id(QRandomGenerator::global()->bounded(99999)),
      tipo(ptipo),
      tempoMs_(pTempoMilissegundo),
      criadaEm_(std::chrono::steady_clock::now()) {}

int TMensagemWebPergunta::Resposta() {
  TCanalPonteWeb &c = Contexto().CanalPonteWeb();
  // On the thread of the application's event loop the wait keeps that loop turning, so that the
  // windows stay alive and a host served by the same loop can still bring the answer (or the
  // user's cancel); elsewhere it sleeps until the context changes.
  const QCoreApplication *app = QCoreApplication::instance();
  const bool mantemEventos = app && QThread::currentThread() == app->thread();
  std::unique_lock trava(c.Trava);
  for (;;) {
    // An answer to another question is left where it is: its own waiter takes it.
    if (const TMensagemWebConfirmacao *r = c.Confirmacao; r && r->id() == id) {
      WebRespondeu = true;
      const int resultado = r->Resposta();
      if (r->Tipo() != TipoRespostaSelRegistro) c.Confirmacao = nullptr;
      // Taken at once, returned after the host's second, as when it is found on a later look.
      trava.unlock();
      Aguarda(IntervaloHost, mantemEventos);
      return resultado;
    }
    // No time limit: only the user ends the wait, through the answer. The question's time is
    // not a reason to answer for them, nor to drop an answer that takes longer.
    if (!mantemEventos) {
      c.Mudou.wait(trava);
      continue;
    }
    c.Mudou.wait_for(trava, IntervaloEventos);
    trava.unlock();
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(IntervaloEventos.count()));
    trava.lock();
  }
}

QString NomeClasse(const QObject &Objeto) {
  const char *bruto = typeid(Objeto).name();
  int estado = 0;
  char *legivel = abi::__cxa_demangle(bruto, nullptr, nullptr, &estado);
  QString nome = QString::fromUtf8(estado == 0 && legivel ? legivel : bruto);
  std::free(legivel);
  const qsizetype fim = nome.lastIndexOf(QStringLiteral("::"));
  return fim >= 0 ? nome.mid(fim + 2) : nome;
}

int ShowModalWeb(const QObject &Modulo) {
  TAplicacao &app = Contexto();
  TMensagemWebPergunta pergunta(TempoFormWebMs, ttForm);
  pergunta.nomeComponente = NomeClasse(Modulo);

  // Nested callbacks do not count while the host shows the form; a count below 1 stays as it is.
  const int pilha = app.PilhaCallback();
  const int salva = pilha >= 1 ? pilha : 0;
  if (pilha >= 1) app.SetPilhaCallback(0);
  const auto restaura = qScopeGuard([&app, salva] { app.SetPilhaCallback(salva); });

  TPerguntaAtual atual(app, pergunta);
  return pergunta.Resposta();
}

QString TAplicacao::ExecutaSelRegistro(ZynUtils::TObjetoJSON &pParametrosSelRegistro) {
  TMensagemWebPergunta pergunta(TempoSelRegistroWebMs, ttSelecionaRegistro);
  pergunta.dadosSelRegistro = &pParametrosSelRegistro;
  TPerguntaAtual atual(*this, pergunta);
  pergunta.Resposta();

  TResultadoSelRegistro cancelado;  // an unanswered selection: nothing chosen, not confirmed
  std::lock_guard trava(FPonteWeb->Trava);
  QString resultado = cancelado.ToJsonTexto();
  if (TMensagemWebConfirmacao *r = FPonteWeb->Confirmacao; r && r->id() == pergunta.id) {
    if (r->ResultadoSelRegistro()) resultado = r->ResultadoSelRegistro()->ToJsonTexto();
    FPonteWeb->Confirmacao = nullptr;
  }
  return resultado;
}

void TAplicacao::VerificaCallBack() {
  // The first second passes whatever the state; then the wait goes on while the question is
  // pending, 30 seconds in all.
  std::this_thread::sleep_for(IntervaloHost);
  std::unique_lock trava(FPonteWeb->Trava);
  FPonteWeb->Mudou.wait_for(trava, TempoRecolhimento - IntervaloHost,
                            [this] { return FPonteWeb->RetornoCallback.isEmpty(); });
}

}  // namespace UAplicacao
