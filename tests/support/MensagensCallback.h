#pragma once
// A message callback for server operations under test: keeps every text message it is sent
// ("kind#$#text") and answers Resposta (false unless a test says otherwise: a user who only
// reads them). A question ("mtConfirmation#$#...") takes the next answer of Confirmacoes
// while any is left, as a user would answer each question in turn.

#include <QList>
#include <QStringList>

#include "platform/remote/Callback.h"

namespace testsupport {

class MensagensCallback : public remote::Callback {
 public:
  nlohmann::ordered_json Execute(const nlohmann::ordered_json &Arg) override {
    if (!Arg.is_string()) return Resposta;
    const QString texto = QString::fromStdString(Arg.get<std::string>());
    textos << texto;
    if (texto.startsWith(u"mtConfirmation#$#") && !Confirmacoes.isEmpty()) return Confirmacoes.takeFirst();
    return Resposta;
  }
  QStringList textos;
  bool Resposta = false;
  QList<bool> Confirmacoes;  // scripted answers to the questions, first question first
};

}  // namespace testsupport
