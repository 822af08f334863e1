/*
 * Hands out numbers from a stored counter. ProximoNumero settles whose transaction the work runs
 * in, and Toma advances the row, creates it when the update finds none, and otherwise reads it
 * back. The row holds the next free number, so a call reserves PIncremento numbers starting at the
 * one returned.
 */
#include "core/conexao/Numerador.h"

#include "platform/data/Connection.h"

namespace UNumerador {

namespace {

void Chave(data::Statement &st, int PEmpresa, int PRevenda, const QString &PTabela, const QString &PCampo) {
  st.SetParam(QStringLiteral("EMPRESA"), PEmpresa);
  st.SetParam(QStringLiteral("REVENDA"), PRevenda);
  st.SetParam(QStringLiteral("TABELA"), PTabela);
  st.SetParam(QStringLiteral("NUMERADOR"), PCampo);
}

const QString kOnde = QStringLiteral(
    " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and TABELA = :TABELA and NUMERADOR = :NUMERADOR");

qint64 Toma(data::Connection &Conexao, int PEmpresa, int PRevenda, const QString &PTabela, const QString &PCampo,
            int PIncremento) {
  // The update comes first so the row is locked before it is read.
  auto avanca = Conexao.Prepare(QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = PROXIMO_NUMERO + :INCREMENTO") +
                                kOnde);
  avanca->SetParam(QStringLiteral("INCREMENTO"), PIncremento);
  Chave(*avanca, PEmpresa, PRevenda, PTabela, PCampo);
  avanca->Execute();
  // No row touched means this numerator has not been used yet, so the row is created instead.
  if (avanca->RowsAffected() == 0) {
    auto cria = Conexao.Prepare(QStringLiteral(
        "insert into GER_NUMERADOR (EMPRESA, REVENDA, TABELA, NUMERADOR, PROXIMO_NUMERO) "
        "values (:EMPRESA, :REVENDA, :TABELA, :NUMERADOR, :PROXIMO)"));
    Chave(*cria, PEmpresa, PRevenda, PTabela, PCampo);
    // The stored value must already lie past the numbers handed out: with PIncremento 5 the row
    // gets 6 and the caller 1.
    cria->SetParam(QStringLiteral("PROXIMO"), qint64(1) + PIncremento);
    cria->Execute();
    return 1;
  }
  auto le = Conexao.Prepare(QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR") + kOnde);
  Chave(*le, PEmpresa, PRevenda, PTabela, PCampo);
  le->Execute();
  if (!le->Fetch()) throw data::DataError(QStringLiteral("Numerador não encontrado: ") + PTabela + u'.' + PCampo);
  const qint64 proximo = le->GetInt64(0);
  le->CloseCursor();
  // The read sees the advanced value, so the step is taken off again: 10 stored and a step of 3
  // read back as 13 and return 10.
  return proximo - PIncremento;
}

}  // namespace

qint64 ProximoNumero(data::Connection &Conexao, int PEmpresa, int PRevenda, const QString &PTabela,
                     const QString &PCampo, int PIncremento) {
  if (Conexao.InTransaction()) return Toma(Conexao, PEmpresa, PRevenda, PTabela, PCampo, PIncremento);
  Conexao.StartTransaction();
  try {
    const qint64 numero = Toma(Conexao, PEmpresa, PRevenda, PTabela, PCampo, PIncremento);
    Conexao.Commit();
    return numero;
  } catch (...) {
    // A rollback that fails as well is swallowed, so that the rethrow below still carries the
    // first error.
    try {
      Conexao.Rollback();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace UNumerador
