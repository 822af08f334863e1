#pragma once
// The NF-e of a simulated sale, as the billing would hand it to the writer of the dealership's
// layout (4.00, 3.10 or 2.00, as its NF-e settings name it): written by the real writer, signed with a throw-away certificate, validated against the published schema,
// its totals compared with its items, and taken once round the read-write trip. A purchase's
// NF-e goes the same way as its supplier issues it, and is then read by the real reader into
// what the entry screen types.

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
  bool Tributado = false;  // ICMS due on it: CST 00 at 18 %, or CSOSN 101 with the credit under Simples
  std::int64_t Frete = 0, Seguro = 0;  // cents: the issuer's own share of the document's
};

// The totals group of a document read (ICMSTot), cents.
struct TotaisNFe {
  std::int64_t Produtos = 0, Desconto = 0, Frete = 0, Seguro = 0, BaseICMS = 0, ICMS = 0, Nota = 0;
};

struct DadosNFe {
  int Numero = 0;
  QDateTime Emissao;
  QString Destinatario, Documento;  // CPF or CNPJ, digits only
  bool Juridica = false;
  QVector<ItemNFe> Itens;
  // An issuer under Simples Nacional (CRT 1) gives each item a CSOSN in place of the CST: 101 with
  // the credit it passes on at CreditoSN percent, 102 where no ICMS is due.
  bool SimplesNacional = false;
  double CreditoSN = 0;
  // A supplier's document: the supplier issues it (its CNPJ in the key) to the dealership.
  QString Emitente, DocumentoEmitente;
  QString Leiaute = QStringLiteral("4.00");  // "4.00", "3.10" or "2.00": the writer that runs
  TotaisNFe Totais;  // filled by the reading
};

// What did not hold, one text each (empty when the document is sound). With Lida, the written
// document is also read by the reader the entry uses, and what it gave lands there.
QStringList ConfereNFe(const DadosNFe &D, DadosNFe *Lida = nullptr);

}  // namespace simulacao
