#pragma once
// A message callback for server operations under test: keeps every text message it is sent
// ("kind#$#text") and answers Resposta (false unless a test says otherwise: a user who only
// reads them).

#include <QStringList>

#include "platform/remote/Callback.h"

namespace testsupport {

class MensagensCallback : public remote::Callback {
 public:
  nlohmann::ordered_json Execute(const nlohmann::ordered_json &Arg) override {
    if (Arg.is_string()) textos << QString::fromStdString(Arg.get<std::string>());
    return Resposta;
  }
  QStringList textos;
  bool Resposta = false;
};

}  // namespace testsupport
