#pragma once
// The web-hosted dialog bridge: where no window can be shown, server code turns a modal form or a
// record selection into a question that the host collects from the context (RetornoCallback) and
// answers by placing a TMensagemWebConfirmacao in it, matched by the question's number. The host
// owns its answer objects; a question lives for the call that asks it. The waits below block the
// calling thread until the answer comes, with no time limit (the event loop turns meanwhile).
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/json/ObjetoJSON.h"
#include "core/aplicacao/Aplicacao.h"

namespace UAplicacao {

ZYN_JSON_ENUM(TTiposMensagemPerguntas, ttDocumentoWord)

// Record-selection question kind, as the answer's Tipo carries it.
constexpr int TipoRespostaSelRegistro = ttSelecionaRegistro;

// State the host thread and the waiting code share. Every read and write of the context's bridge
// properties takes `Trava`; placing an answer or emptying RetornoCallback notifies `Mudou`.
struct TCanalPonteWeb {
  std::mutex Trava;
  std::condition_variable Mudou;
  QString RetornoCallback;
  TMensagemWebConfirmacao *Confirmacao = nullptr;
  TMensagemWebPergunta *Pergunta = nullptr;
  int PilhaCallback = 0;
};

class TResultadoSelRegistro : public ZynUtils::TObjetoJSON {
 public:
  const QString &listaSelecionados() const { return FlistaSelecionados; }
  void SetlistaSelecionados(const QString &v) { FlistaSelecionados = v; }
  bool retorno() const { return FRetorno; }  // whether the user confirmed the selection
  void Setretorno(bool v) { FRetorno = v; }
  const QString &descSelecionados() const { return FdescSelecionados; }
  void SetdescSelecionados(const QString &v) { FdescSelecionados = v; }
  const QString &selecionados() const { return FSelecionados; }
  void Setselecionados(const QString &v) { FSelecionados = v; }
  ZYN_JSON(TResultadoSelRegistro, ZYN_CAMPO(FlistaSelecionados), ZYN_CAMPO(FRetorno),
           ZYN_CAMPO(FdescSelecionados), ZYN_CAMPO(FSelecionados))

 private:
  QString FlistaSelecionados;
  bool FRetorno = false;
  QString FdescSelecionados;
  QString FSelecionados;
};

// The host's answer. It stays the host's: the bridge only reads it and drops its reference.
class TMensagemWebConfirmacao : public ZynUtils::TObjetoJSON {
 public:
  int Resposta() const { return FResposta; }  // the form's modal result, or the answer code
  void SetResposta(int v) { FResposta = v; }
  double id() const { return Fid; }  // number of the question answered
  void Setid(double v) { Fid = v; }
  const QString &Observacao() const { return FObservacao; }
  void SetObservacao(const QString &v) { FObservacao = v; }
  int Tipo() const { return FTipo; }  // kind of the question answered
  void SetTipo(int v) { FTipo = v; }
  TResultadoSelRegistro *ResultadoSelRegistro() const { return FResultadoSelRegistro.get(); }
  void SetResultadoSelRegistro(std::unique_ptr<TResultadoSelRegistro> v) { FResultadoSelRegistro = std::move(v); }
  ZYN_JSON(TMensagemWebConfirmacao, ZYN_CAMPO(FResposta), ZYN_CAMPO(Fid), ZYN_CAMPO(FObservacao),
           ZYN_CAMPO(FTipo), ZYN_CAMPO(FResultadoSelRegistro))

 private:
  int FResposta = 0;
  double Fid = 0;
  QString FObservacao;
  int FTipo = 0;
  std::unique_ptr<TResultadoSelRegistro> FResultadoSelRegistro;
};

// One question to the host. Its time (milliseconds) is kept with it and bounds no wait: only
// the user ends one, by answering (a cancel included).
class TMensagemWebPergunta : public ZynUtils::TObjetoJSON {
 public:
  TMensagemWebPergunta(int pTempoMilissegundo, TTiposMensagemPerguntas ptipo);

  // Waits on the context `Aplicacao` for the answer with this question's number, however late,
  // and returns its Resposta. A form answer is dropped from the context when taken; a
  // record-selection answer stays for the caller to read.
  int Resposta();
  // The handler of a time limit in the host's model: marks the question as not answered.
  void VerificaResposta() { WebRespondeu = false; }
  bool Expirou() const { return expirou_; }  // always false: no wait ends on a time limit

  ZynUtils::Json Timer;  // no timer object exists on this side: always null
  bool WebRespondeu = false;
  double id = 0;
  TTiposMensagemPerguntas tipo = ttPergunta;
  QString mensagem;
  QString nomeComponente;  // class of the module whose form is asked for
  int tempoEmSegundo = 0;
  ZynUtils::TObjetoJSON *dadosSelRegistro = nullptr;  // the selection's parameters; not owned
  ZYN_JSON(TMensagemWebPergunta, ZYN_CAMPO(Timer), ZYN_CAMPO(WebRespondeu), ZYN_CAMPO(id), ZYN_CAMPO(tipo),
           ZYN_CAMPO(mensagem), ZYN_CAMPO(nomeComponente), ZYN_CAMPO(tempoEmSegundo), ZYN_CAMPO(dadosSelRegistro))

 private:
  int tempoMs_;
  std::chrono::steady_clock::time_point criadaEm_;
  bool expirou_ = false;
};

// Asks the host to show the modal form of Modulo (named by its class) and returns the answer,
// waiting as long as the form is open.
int ShowModalWeb(const QObject &Modulo);

// The class name of an object as the host knows it: the run-time class, without namespaces.
QString NomeClasse(const QObject &Objeto);

}  // namespace UAplicacao
