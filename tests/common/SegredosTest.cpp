// What the logs of outside exchanges keep of a secret: four characters, wherever the secret stands.
#include <gtest/gtest.h>

#include "common/zynutils/Segredos.h"

namespace {

TEST(Segredos, CortaMembrosCabecalhosEParametrosPeloNome) {
  struct Caso {
    const char *texto, *esperado;
  } casos[] = {
      {R"({"sessionToken":"abcdefgh","nome":"Ana"})", R"({"sessionToken":"abcd…","nome":"Ana"})"},
      {R"({"authToken" : "abcdefgh"})", R"({"authToken" : "abcd…"})"},
      {R"({"client_secret":"s3cr3t-longo","client_id":"loja"})", R"({"client_secret":"s3cr…","client_id":"loja"})"},
      {R"({"JWT":"eyJhbGciOi.x.y"})", R"({"JWT":"eyJh…"})"},
      {R"({"Password":"hunter22","Senha_Email":"abc\"def"})", R"({"Password":"hunt…","Senha_Email":"abc\…"})"},
      {R"({"tokens":["aaaaaaa","bbbbbbb"],"ok":["ccccccc"]})", R"({"tokens":["aaaa…","bbbb…"],"ok":["ccccccc"]})"},
      {R"({"pin_token":123456789})", R"({"pin_token":1234…})"},
      {R"({"dados":{"refresh_token":"rrrrrrrr"}})", R"({"dados":{"refresh_token":"rrrr…"}})"},
      {"access_token: abcdefgh\nexpira: 10", "access_token: abcd…\nexpira: 10"},
      {"X-Api-Token:abcdefgh", "X-Api-Token:abcd…"},
      {"Authorization: Basic dXN1YXJpbzpzZW5oYQ==", "Authorization: Basic dXN1…"},
      {"proxy-authorization: Bearer eyJabcdef", "proxy-authorization: Bearer eyJa…"},
      {"falhou com Basic dXN1YXJpbzpz no meio", "falhou com Basic dXN1… no meio"},
      {"grant_type=client_credentials&client_secret=abcdefgh&x=1",
       "grant_type=client_credentials&client_secret=abcd…&x=1"},
      {"Token          : [abcd…]", "Token          : [abcd…]"},  // already cut: stays
      {"Token: [abcdefgh ]", "Token: [abcd… ]"},
      // A text that names a secret without giving one stays.
      {"Senha inválida para o usuário", "Senha inválida para o usuário"},
      {"sem segredo algum", "sem segredo algum"},
      {"", ""},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(ZynUtils::CortaSegredos(QString::fromUtf8(c.texto)), QString::fromUtf8(c.esperado)) << c.texto;
}

}  // namespace
