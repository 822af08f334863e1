#pragma once
// Every field of an invoice model as text, one "path = value" line each, in a fixed order: what
// the readers' golden files hold. Numbers are written shortest-exact in fixed notation, dates as
// yyyy-mm-dd hh:nn:ss.zzz (or 0), enumerations by name, texts in double quotes.

#include <QString>

#include "fiscal/model/NotaFiscalEletronica.h"

namespace despejo {

// Nota is not const: reading the access key builds it when the model has none.
QString DespejaNota(uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota);
QString DespejaProduto(const uNotaFiscalEletronicaObj::TProduto &Produto,
                       const QString &Prefixo = QStringLiteral("Produto"));

// Compares Texto with the golden file Arquivo (a path below the checkout's tests/fiscal/). With
// QELVADI_GRAVA_GOLDEN=1 in the environment the file is written instead. The result is empty
// when they agree, otherwise the first lines that differ.
QString ConfereGolden(const QString &Texto, const QString &Arquivo);
// The checkout's tests/fiscal/ + Relativo.
QString CaminhoFixture(const QString &Relativo);
// The file's bytes as UTF-8 text; an empty text when it cannot be read.
QString LeFixture(const QString &Relativo);

}  // namespace despejo
