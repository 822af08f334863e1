#pragma once
// Customers as the counters type them, drawn from the seed of a month: phones of eight and nine
// digits with and without area code, punctuated where the columns are text; CPF and CNPJ that
// begin with zeros; FISJUR "F", "J", lower case, blank, another letter or null; names and streets
// with apostrophes, quotes, accents and more than 60 characters; e-mails missing, blank or without
// "@"; now and then a foreign customer with no Brazilian document. The dealerships whose store
// records go out stand for one of these customers each. EscreveClientes puts the rows in as typed
// (values bound).

#include <QString>
#include <QVector>

#include "tests/simulacao/nucleo/Gerador.h"

namespace data {
class Connection;
}

namespace simulacao {

struct ClienteDigitado {
  int Codigo = 0;
  bool FisjurNulo = false;
  QString Fisjur;          // as typed, when not null
  bool Juridica = false;   // its own row is in FAT_PESSOA_JURIDICA, else in FAT_PESSOA_FISICA
  QString Documento;       // CPF (11 digits) or CNPJ (14), leading zeros kept; empty: none
  QString Nome;
  // As typed; empty is null. In a layout of integer columns they hold the number the digits make.
  QString DDDTelefone, Telefone, DDDCelular, Celular;
  QString TipoVia;         // the delivery street type's code, empty for none
  QString Logradouro, Numero, Complemento, Bairro, Municipio, UF;
  QString Cep;             // as typed: "01310-100", "1310100", empty
  QString EmailTrabalho, EmailCasa;  // empty is null; " " and texts without "@" happen
  bool AceitaSMS = false;
  int PaisCelular = 0;     // 0 is null
  bool Estrangeiro = false;
};

struct TipoVia {
  QString Codigo, Descricao;  // some descriptions longer than 30 characters
};

// A dealership whose store record goes out: its customer row is one of the typed ones.
struct LojaDigitada {
  int Empresa = 0, Revenda = 0, Cliente = 0;
  QString RazaoSocial, NomeFantasia, Cnpj, TipoVia, Endereco, Numero, Complemento, Bairro, Cidade, UF, Cep;
};

struct CenarioClientes {
  // The phone columns of FAT_CLIENTE are text in this database (as some installations keep them),
  // so that punctuation reaches the modules; otherwise integers.
  bool FonesTexto = false;
  QVector<TipoVia> Vias;
  QVector<LojaDigitada> Lojas;
  QVector<ClienteDigitado> Clientes;
  const ClienteDigitado *Cliente(int Codigo) const;
  const TipoVia *Via(const QString &Codigo) const;
};

// The layout, the street types and the dealerships (their customers among Clientes).
CenarioClientes GeraCenarioClientes(Sorte &S);
// Quantos more customers typed, numbered after the last one.
QVector<ClienteDigitado> GeraClientes(Sorte &S, CenarioClientes &C, int Quantos);

// The reference rows: the layout's column types, street types, companies, dealerships and their
// customers (committed through Conexao).
void EscreveCenarioClientes(const CenarioClientes &C, data::Connection &Conexao);
// Customers as typed into FAT_CLIENTE and their person rows (committed).
void EscreveClientes(const CenarioClientes &C, const QVector<ClienteDigitado> &Novos, data::Connection &Conexao);

// Only the digits of a text.
QString SoDigitos(const QString &Texto);

}  // namespace simulacao
