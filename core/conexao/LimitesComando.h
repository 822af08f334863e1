#pragma once
// The bounds a statement from outside the program (a user's query file) must keep before it is
// handed to the database engine: past them the engine's parser exhausts its stack (the embedded
// program dies; a server goes down with every desktop's connection) or spends gigabytes and
// minutes preparing it, and nothing can stop it meanwhile. Each bound is an installation value.

#include <QString>

#include "platform/data/Connection.h"

namespace LimitesComando {

struct TLimites {
  qint64 Tamanho = 1024 * 1024;  // characters (LIMITE_SQL_TAMANHO)
  int Termos = 2000;             // AND/OR/NOT and + - * / || (LIMITE_SQL_TERMOS)
  int Profundidade = 200;        // parentheses and CASE ... END nested (LIMITE_SQL_PROFUNDIDADE)
  int Subconsultas = 64;         // SELECTs nested in parentheses (LIMITE_SQL_SUBCONSULTAS)
};

// The installation's values; one missing, not a whole number or below 1 keeps its default.
TLimites DaInstalacao();

// The statement refused before the engine saw it; what() names the bound, its value and the key.
class EComandoExcedeLimite : public data::DataError {
 public:
  explicit EComandoExcedeLimite(const QString &Mensagem) : data::DataError(Mensagem) {}
};

// Empty when SQL keeps every bound; otherwise the message for the user, naming the first bound it
// passes (in the order of TLimites), the statement's figure and the limit.
QString Excede(const QString &SQL, const TLimites &Limites);

// Raises EComandoExcedeLimite when SQL passes a bound of the installation.
void Verifica(const QString &SQL);

}  // namespace LimitesComando
