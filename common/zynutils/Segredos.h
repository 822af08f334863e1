#pragma once
// What a log of an exchange with an outside service may show of its secrets: every log that
// records requests and answers (payment hub, data lake, tax calculation, iCarros) passes its text
// through CortaSegredos before it is written.

#include <QString>

namespace ZynUtils {

// A secret as the logs show it: its first four characters and "…" (empty stays empty; a text
// already cut stays as it is).
QString EncurtaSegredo(const QString &Segredo);

// Texto with every secret cut by EncurtaSegredo, wherever it stands: the value of a JSON member,
// of a header line ("Nome: valor", "Nome : [valor]") or of a form or query parameter ("nome=valor")
// whose name holds token, secret, password, senha, jwt or authorization in any letter case
// (sessionToken, client_secret, Proxy-Authorization); a JSON value that is an array or a number
// has each string or the number cut; and the credential of a Basic, Bearer or Digest scheme.
QString CortaSegredos(const QString &Texto);

}  // namespace ZynUtils
