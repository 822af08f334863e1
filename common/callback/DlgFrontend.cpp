/*
 * Collects the dialogs of a process as messages and records whether the process must stop. The
 * Dialogo methods fill a message, give it its buttons, append it and then pass the interruption to
 * AtualizarInterrupcao, which decides whether it replaces the recorded one. Answers are added
 * through AddRespostaFront and found by variable name. Limpar drops messages and interruption but
 * leaves the answers, so a process run again can still read them.
 */
#include "common/callback/DlgFrontend.h"

#include <stdexcept>

namespace ZynUtils {

namespace {
std::unique_ptr<TDlgBotao> Botao(QChar icone, const QString &texto) {
  auto b = std::make_unique<TDlgBotao>();
  b->IdentificadorIcone = icone;
  b->PosicaoDoIcone = QLatin1Char('L');
  b->TextoDoBotao = texto;
  return b;
}
}  // namespace

// Takes ownership of the button and returns its index, read after the push: the first button gets
// 0.
int TDlgMensagem::AddBotao(std::unique_ptr<TDlgBotao> NovoBotao) {
  ListaDeBotoes.push_back(std::move(NovoBotao));
  return static_cast<int>(ListaDeBotoes.size()) - 1;
}

void TDlgMensagem::Limpar() {
  TextoDeConfirmacao.clear();
  FFuncao = -1;
  IdentificadorIcone = QLatin1Char(' ');
  UsuarioAprovador = -1;
  LimparBotoes();
}

void TDlgFrontend::AdicionaAviso(const QString &texto, int usuario, TDlgFrontInterruptType interrupcao,
                                 int funcao, TObjetoJSON *extra, int status) {
  auto m = std::make_unique<TDlgMensagem>();
  m->IdentificadorIcone = QLatin1Char('!');
  m->TextoDeConfirmacao = texto;
  m->FFuncao = funcao;
  m->UsuarioAprovador = usuario;
  m->StatusCode = status;
  // Only the pointer is stored, so the caller must keep the object alive for as long as the
  // message may be used.
  m->InformacoesComplementares = extra;
  m->AddBotao(Botao(QLatin1Char('V'), QStringLiteral("Ok")));
  AddDlgMensagem(std::move(m));
  AtualizarInterrupcao(interrupcao);
}

void TDlgFrontend::DialogoAviso(const QString &sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                                int iPfFuncao, TObjetoJSON *oPfInformacoesComplementares) {
  AdicionaAviso(sPfMensagem, iPfUsuario, oPfInterrupcao, iPfFuncao, oPfInformacoesComplementares, 412);
}

void TDlgFrontend::DialogoAbortar(const QString &sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                                  int iPfFuncao, TObjetoJSON *oPfInformacoesComplementares) {
  // Only the status differs from DialogoAviso. The code does not force itAbort: called with
  // itSemInterrupcao, it adds the message without marking an interruption.
  AdicionaAviso(sPfMensagem, iPfUsuario, oPfInterrupcao, iPfFuncao, oPfInformacoesComplementares, 413);
}

void TDlgFrontend::DialogoConfirmacao(const QString &sPfMensagem, int iPfUsuario,
                                      TDlgFrontInterruptType oPfInterrupcao, int iPfFuncao,
                                      const QString &sPfVarResposta) {
  auto m = std::make_unique<TDlgMensagem>();
  m->IdentificadorIcone = QLatin1Char('?');
  m->TextoDeConfirmacao = sPfMensagem;
  m->FFuncao = iPfFuncao;
  m->UsuarioAprovador = iPfUsuario;
  m->StatusCode = 208;
  m->VarResposta = sPfVarResposta;
  m->AddBotao(Botao(QLatin1Char('U'), QStringLiteral("Sim")));
  m->AddBotao(Botao(QLatin1Char('D'), QStringLiteral("Não")));
  AddDlgMensagem(std::move(m));
  AtualizarInterrupcao(oPfInterrupcao);
}

// itExit followed by itAbort ends as itAbort, while itAbort followed by itExit stays itAbort.
// Passing itSemInterrupcao does not undo a recorded interruption; Limpar does that.
void TDlgFrontend::AtualizarInterrupcao(TDlgFrontInterruptType NovaInterrupcao) {
  // An interruption recorded stays, but an abort asked for after a normal exit is still an abort:
  // kept as the exit, the process whose last step failed was reported as left normally.
  if (Interrupcao != itSemInterrupcao && !(Interrupcao == itExit && NovaInterrupcao == itAbort)) return;
  Interrupcao = NovaInterrupcao;
  // With itSemInterrupcao this line is reached only while nothing is recorded, so a plain notice
  // leaves the flag false.
  ErroProcesso = NovaInterrupcao != itSemInterrupcao;
}

int TDlgFrontend::AddDlgMensagem(std::unique_ptr<TDlgMensagem> NovoDlgMsg) {
  ListaDlgMsg.push_back(std::move(NovoDlgMsg));
  return static_cast<int>(ListaDlgMsg.size()) - 1;
}

int TDlgFrontend::AddRespostaFront(std::unique_ptr<TRespostaFront> NovaResposta) {
  ListaRespFront.push_back(std::move(NovaResposta));
  return static_cast<int>(ListaRespFront.size()) - 1;
}

QString TDlgFrontend::BuscarResposta(const QString &Variavel) const {
  // Searched from the back so the newest answer wins: after 'S' and then 'N' for one variable, the
  // result is "N". Null entries are skipped.
  for (auto it = ListaRespFront.rbegin(); it != ListaRespFront.rend(); ++it)
    if (*it && (*it)->Variavel == Variavel) return QString((*it)->Resposta);
  return {};
}

QString TDlgFrontend::BuscarMensagem(int iPfInd) const {
  // Checked as int before the cast below, because -1 turned into size_t would be a huge index and
  // the vector's operator[] does no check. With two messages, 0 and 1 are valid.
  if (iPfInd < 0 || iPfInd >= TotalMsgs())
    throw std::out_of_range("BuscarMensagem: mensagem " + std::to_string(iPfInd) + " não existe");
  return ListaDlgMsg[static_cast<std::size_t>(iPfInd)]->TextoDeConfirmacao;
}

void TDlgFrontend::Limpar() {
  Interrupcao = itSemInterrupcao;
  ErroProcesso = false;
  // Destroys the messages with their buttons, so indexes handed out earlier no longer hold and
  // numbering restarts at 0.
  LimparListaDlgMsg();
}

}  // namespace ZynUtils
