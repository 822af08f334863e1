#pragma once
// Every field of an invoice model as text, one "path = value" line each, in a fixed order: what
// the readers' golden files hold. Numbers are written shortest-exact in fixed notation, dates as
// yyyy-mm-dd hh:nn:ss.zzz (or 0), enumerations by name, texts in double quotes.

#include <QString>

#include "common/json/Json.h"
#include "fiscal/model/NotaFiscalEletronica.h"

namespace despejo {

// Where the walk hands each field of the model, by its path ("Produtos[0].Imposto.ICMS.CST"),
// in the dump's order, typed as the model holds it.
class Destino {
 public:
  virtual ~Destino() = default;
  virtual void Texto(const QString &Caminho, const QString &Valor) = 0;
  virtual void Inteiro(const QString &Caminho, qint64 Valor) = 0;
  virtual void Logico(const QString &Caminho, bool Valor) = 0;
  virtual void Decimal(const QString &Caminho, double Valor) = 0;
  virtual void DataHora(const QString &Caminho, TDateTime Valor) = 0;  // 0 when unset
  virtual void Enumeracao(const QString &Caminho, const QString &Nome) = 0;
};

void PercorreNota(uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota, Destino &Saida);
// A number shortest-exact in fixed notation; a date-time as yyyy-mm-dd hh:nn:ss.zzz.
QString DecimalExato(double Valor);
QString DataHoraTexto(TDateTime Valor);

// Nota is not const: reading the access key builds it when the model has none.
QString DespejaNota(uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota);
// The same fields as JSON: members named as the model's, lists as arrays, in the dump's order;
// numbers as numbers, dates as "yyyy-mm-dd hh:nn:ss.zzz" or null when unset, enumerations by name.
ZynUtils::Json NotaEmJson(uNotaFiscalEletronicaObj::TNotaFiscalEletronica &Nota);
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
