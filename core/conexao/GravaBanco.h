#pragma once
// The "GravaBanco" JSON request ({"tabela", "where", "acao", "dataset": [rows]}) and its writer,
// shared by the server module (on its cdsAux1) and the connection module (on the caller's client
// dataset). Table and key names come from outside: the table must exist in the database catalogue
// and only columns of that table ever reach the statement; every value is bound.

#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/data/ClientDataSet.h"

namespace UGravaBanco {

struct TRequisicao {
  QString Tabela;
  QString Where;  // key field names, comma list; may be empty
  QString Acao;   // "E" deletes; anything else writes
  std::vector<nlohmann::ordered_json> Linhas;  // row objects, members in the request's order
};

// Reads the request; raises runtime::Exception when the text is not a JSON object or lacks
// "tabela" or a "dataset" array.
TRequisicao LeRequisicao(const QString &Json);

// True when Tabela names a table or view of the connection's database (kind Banco).
bool TabelaExiste(data::Connection &Conexao, const QString &Banco, const QString &Tabela);
// True when Coluna (a plain name, any case) is a column of the table Tabela in the catalogue: a
// column name that comes from outside may then be pasted into a statement.
bool ColunaExiste(data::Connection &Conexao, const QString &Banco, const QString &Tabela, const QString &Coluna);

struct TOpcoesGravacao {
  bool CriaParametros = false;   // the dataset's key parameters are made here (else parsed from the text)
  bool CopiaPorPosicao = false;  // row members go to the dataset's fields by position (else by name)
};

// Writes or deletes each row through DataSet (its provider must reach Conexao); the dataset's own
// after-post/after-delete hooks decide when the change reaches the database. ChavePrimaria gives the
// key list when the request has none. All rows go in one transaction: the caller's when one is
// open, else one of its own, committed at the end. The first failure (a refused record included)
// cancels the dataset's pending change, rolls back a transaction of its own and is raised.
void Grava(const TRequisicao &Requisicao, data::ClientDataSet &DataSet, data::Connection &Conexao,
           const QString &Banco, const std::function<QString(const QString &)> &ChavePrimaria,
           TOpcoesGravacao Opcoes);

}  // namespace UGravaBanco
