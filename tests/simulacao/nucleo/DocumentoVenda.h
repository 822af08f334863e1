#pragma once
// The NF-e of a simulated sale, as the billing would hand it to the layout 4.00 writer: written by
// the real writer, signed with a throw-away certificate, validated against the published schema,
// its totals compared with its items, and taken once round the read-write trip.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

namespace simulacao {

struct ItemNFe {
  QString Codigo, Descricao, NCM;
  double Quantidade = 0;
  std::int64_t Total = 0, Desconto = 0;  // cents
};

struct DadosNFe {
  int Numero = 0;
  QDateTime Emissao;
  QString Destinatario, Documento;  // CPF or CNPJ, digits only
  bool Juridica = false;
  QVector<ItemNFe> Itens;
};

// What did not hold, one text each (empty when the document is sound).
QStringList ConfereNFe(const DadosNFe &D);

}  // namespace simulacao
