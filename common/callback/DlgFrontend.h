#pragma once
// The dialogs of a business process that runs behind a web front end: instead of showing a box
// the process appends a message to the TDlgFrontend that travels with the call, with the answers
// the front end already gave and whether the process must stop. TDlgFrontend owns its messages
// and answers, a message owns its buttons; the extra-data objects are never owned.
#include "common/json/ObjetoJSON.h"

#include <memory>
#include <vector>

namespace ZynUtils {

enum TDlgFrontInterruptType { itSemInterrupcao, itExit, itAbort };
ZYN_JSON_ENUM(TDlgFrontInterruptType, itAbort)

class TDlgBotao : public TObjetoJSON {
 public:
  QChar IdentificadorIcone;       // icon code of the button
  QChar PosicaoDoIcone;           // where the icon stands ("L")
  QString TextoDoBotao;
  TObjetoJSON *Valor = nullptr;   // optional payload, not owned

  ZYN_JSON(TDlgBotao, ZYN_CAMPO(IdentificadorIcone), ZYN_CAMPO(PosicaoDoIcone), ZYN_CAMPO(TextoDoBotao),
           ZYN_CAMPO(Valor))
};

class TRespostaFront : public TObjetoJSON {
 public:
  QString Variavel;  // name of the answer variable
  QChar Resposta;

  ZYN_JSON(TRespostaFront, ZYN_CAMPO(Variavel), ZYN_CAMPO(Resposta))
};

class TDlgMensagem : public TObjetoJSON {
 public:
  QString TextoDeConfirmacao;
  int FFuncao = 0;                // function (screen) that raised it; -1 when cleared
  QChar IdentificadorIcone;       // "!" warning and abort, "?" question, blank when cleared
  int UsuarioAprovador = 0;       // user who may approve; -1 when cleared
  std::vector<std::unique_ptr<TDlgBotao>> ListaDeBotoes;
  TObjetoJSON *InformacoesComplementares = nullptr;  // not owned
  int StatusCode = 0;             // 412 warning, 413 abort, 208 confirmation
  QString VarResposta;            // the answer variable a confirmation fills

  int AddBotao(std::unique_ptr<TDlgBotao> NovoBotao);
  void LimparBotoes() { ListaDeBotoes.clear(); }
  // Text, function, icon, approver and buttons cleared; status, answer variable and extra data stay.
  void Limpar();
  QString ToJsonString() const { return ToJsonTexto(); }

  ZYN_JSON(TDlgMensagem, ZYN_CAMPO(TextoDeConfirmacao), ZYN_CAMPO(FFuncao), ZYN_CAMPO(IdentificadorIcone),
           ZYN_CAMPO(UsuarioAprovador), ZYN_CAMPO(ListaDeBotoes), ZYN_CAMPO(InformacoesComplementares),
           ZYN_CAMPO(StatusCode), ZYN_CAMPO(VarResposta))
};

class TDlgFrontend : public TObjetoJSON {
 public:
  TDlgFrontInterruptType Interrupcao = itSemInterrupcao;
  std::vector<std::unique_ptr<TDlgMensagem>> ListaDlgMsg;
  bool ErroProcesso = false;  // true once an interruption was recorded
  std::vector<std::unique_ptr<TRespostaFront>> ListaRespFront;
  TObjetoJSON *InformacoesComplementares = nullptr;  // not owned

  void DialogoAviso(const QString &sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                    int iPfFuncao, TObjetoJSON *oPfInformacoesComplementares = nullptr);
  void DialogoAbortar(const QString &sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                      int iPfFuncao, TObjetoJSON *oPfInformacoesComplementares = nullptr);
  void DialogoConfirmacao(const QString &sPfMensagem, int iPfUsuario, TDlgFrontInterruptType oPfInterrupcao,
                          int iPfFuncao, const QString &sPfVarResposta);
  // The first interruption recorded stands; later ones never override it.
  void AtualizarInterrupcao(TDlgFrontInterruptType NovaInterrupcao);

  int AddDlgMensagem(std::unique_ptr<TDlgMensagem> NovoDlgMsg);
  int AddRespostaFront(std::unique_ptr<TRespostaFront> NovaResposta);
  // The answer of the last entry for this variable (case-sensitive), empty when there is none.
  QString BuscarResposta(const QString &Variavel) const;
  // The text of message iPfInd (from 0); std::out_of_range for an index that does not exist.
  QString BuscarMensagem(int iPfInd) const;
  bool TemMensagem() const { return !ListaDlgMsg.empty(); }
  int TotalMsgs() const { return static_cast<int>(ListaDlgMsg.size()); }
  bool SemInterrupcao() const { return Interrupcao == itSemInterrupcao; }
  bool InterrupcaoExit() const { return Interrupcao == itExit; }
  bool InterrupcaoAbort() const { return Interrupcao == itAbort; }

  // Back to no interruption and no messages; the answers stay for the next run of the process.
  void Limpar();
  void LimparListaDlgMsg() { ListaDlgMsg.clear(); }
  void LimparRespFront() { ListaRespFront.clear(); }

  ZYN_JSON(TDlgFrontend, ZYN_CAMPO(Interrupcao), ZYN_CAMPO(ListaDlgMsg), ZYN_CAMPO(ErroProcesso),
           ZYN_CAMPO(ListaRespFront), ZYN_CAMPO(InformacoesComplementares))

 private:
  void AdicionaAviso(const QString &texto, int usuario, TDlgFrontInterruptType interrupcao, int funcao,
                     TObjetoJSON *extra, int status);
};

}  // namespace ZynUtils
