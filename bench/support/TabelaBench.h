#pragma once
// The table the data and export benchmarks read: `rows` rows of 11 columns of every kind a
// result brings (integers, a large integer, a numeric, texts with accents, a date, a timestamp, a
// single character and a double), made on the server in one block.

#include <QString>

#include "platform/data/Connection.h"

namespace bench {

inline const char *const kSelectBench =
    "select ID, GRUPO, CODIGO, VALOR, NOME, CIDADE, OBS, DATA, MOMENTO, SITUACAO, TAXA from BENCH";

// NomeComAspas: the names carry double quotes, which a CSV writer must double.
inline void CriaTabelaBench(data::Connection &conn, int rows, bool NomeComAspas = false) {
  conn.ExecuteDirect(QStringLiteral(
      "create table BENCH (ID integer not null primary key, GRUPO integer, CODIGO bigint, "
      "VALOR numeric(15,2), NOME varchar(40), CIDADE varchar(40), OBS varchar(40), DATA date, "
      "MOMENTO timestamp, SITUACAO char(1), TAXA double precision)"));
  const QString nome = NomeComAspas ? QStringLiteral("'Concessionária \"São João\" '") : QStringLiteral("'Concessionária São João '");
  conn.ExecuteDirect(QStringLiteral(
                         "execute block as declare i integer = 0; begin "
                         "while (i < %1) do begin "
                         "insert into BENCH values (:i, mod(:i, 97), :i * 1000003, (:i * 37 + 0.5) / 100.0, "
                         "%2 || :i, "
                         "decode(mod(:i, 4), 0, 'São Paulo', 1, 'Ribeirão Preto', 2, 'Belo Horizonte', 'Maceió'), "
                         "'Observação nº ' || mod(:i, 1000), dateadd(mod(:i, 3650) day to date '2015-01-01'), "
                         "dateadd(mod(:i, 86400) second to timestamp '2024-03-01 00:00:00'), "
                         "decode(mod(:i, 3), 0, 'A', 1, 'É', 'C'), :i / 7.0); "
                         "i = i + 1; end end")
                         .arg(rows)
                         .arg(nome));
}

}  // namespace bench
