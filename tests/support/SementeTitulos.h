#pragma once
// Builds receivable titles with their payments, returns and check returns on a test database,
// and titles of vehicle sales (the invoice of the title's operation belongs to a contact of
// origin 'V'). Titles are numbered from 1 per builder, duplicate 1; the connection must outlive
// the builder and each write commits at once.

#include <QString>
#include <map>

#include "platform/data/Connection.h"
#include "platform/runtime/DateTime.h"

namespace testsupport {

class SementeTitulos {
 public:
  explicit SementeTitulos(data::Connection &Conexao, int Empresa = 1, int Revenda = 2);

  // A receivable title; answers its number.
  int Titulo(int Cliente, const QString &Tipo, const QString &Status, TDateTime Vencimento, double Valor);
  // The same, produced by an invoice of a vehicle-sale contact of Cliente.
  int TituloVendaVeiculo(int Cliente, const QString &Tipo, const QString &Status, TDateTime Vencimento,
                         double Valor);
  void Pagamento(int Titulo, double Valor);
  void Devolucao(int Titulo, double Valor);
  void DevolucaoCheque(int Titulo, double Valor);

 private:
  struct Chave {
    int cliente;
    QString tipo;
    int filhos = 0;  // payments and returns written so far: their sequence
  };
  int Insere(int Cliente, const QString &Tipo, const QString &Status, TDateTime Vencimento, double Valor,
             int Operacao);
  void Filho(const char *Tabela, const char *Coluna, const char *Valor, int Titulo, double Quanto);

  data::Connection &conexao_;
  int empresa_, revenda_;
  int proximo_ = 1;
  std::map<int, Chave> titulos_;
};

}  // namespace testsupport
