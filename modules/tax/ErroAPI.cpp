/*
 * Turns the error data an API client has filled into one displayable text, preferring Brazilian
 * Portuguese.
 */
#include "modules/tax/ErroAPI.h"

namespace ErroAPI {

QString TErro::RetornaMensagemErro() const {
  QString r = error._message;
  for (const TIdioma &l : error.languages)
    if (l.tag.toLower() == u"pt-br") r = l.description;
  return r;
}

}  // namespace ErroAPI
