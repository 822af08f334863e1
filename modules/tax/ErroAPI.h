#pragma once
// The error holder of the tax web API clients: the client fills code and _message on a failure;
// languages carries the API's translated texts.

#include <QString>
#include <vector>

namespace ErroAPI {

struct TIdioma {
  QString tag;
  QString description;
};

struct TModelo {
  QString code;
  QString _message;
  int _type = 0;
  std::vector<TIdioma> languages;
};

class TErro {
 public:
  TModelo error;
  // The description of the last "pt-br" language entry, else the message.
  QString RetornaMensagemErro() const;
};

}  // namespace ErroAPI
