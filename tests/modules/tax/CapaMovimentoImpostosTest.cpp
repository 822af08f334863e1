// The reform totals of an invoice header on a real database: sums of the movement-tax rows, the
// government values written or left null by their ranges, the failure that rolls back with its
// message, and free movement-tax identifiers.
#include <gtest/gtest.h>

#include "core/conexao/udmConexao.h"
#include "modules/general/udmGeral.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

// Invoice 100 has one header row and two tax rows to add up. The third tax row belongs to invoice
// 101, which has no header here.
class CapaImpostos : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    ExecutaVarios({
        "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR) values (1, 2, 100, '1', 'V21', 1)",
        "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, BASE_CBSIBS, VAL_CBS, VAL_VITEM_REF_TRIB, VAL_IBSESTCRED) "
        "values (1, 1, 2, 100, '1', 'V21', 1, 100.10, 0.90, 110, 1)",
        "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, BASE_CBSIBS, VAL_CBS, VAL_VITEM_REF_TRIB) "
        "values (2, 1, 2, 100, '1', 'V21', 1, 50.05, 0.45, 55)",
        // Another invoice's row stays out of the sums.
        "insert into FAT_MOVIMENTO_IMPOSTOS (ID_MOV_IMP, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "TIPO_TRANSACAO, CONTADOR, BASE_CBSIBS) values (3, 1, 2, 101, '1', 'V21', 1, 999)",
    });
  }
  // The text goes into the select as it stands, so it may be an expression such as a coalesce as
  // well as a column name.
  QString Capa(const char *colunas) {
    return Lista(QStringLiteral("select %1 from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100")
                     .arg(QLatin1String(colunas)));
  }
  // Fixes invoice 100, counter 1, the 12.5 reduction and the three flags, and varies only what
  // decides the ranges. It commits afterwards, so a test that checks how the function leaves the
  // transaction must call the function directly.
  void Atualiza(int servidor, int ente, int oper, const QString &serie, const QString &bemUsado, QString &msg) {
    f->AtualizarImpostosNaCapaDaNF(100, servidor, ente, oper, 1, serie, QStringLiteral("V21"), 12.5, true, false,
                                   true, msg, 1, 2, bemUsado);
    udmConexao::Conexao().ComitaTransacao();
  }
};

TEST_F(CapaImpostos, SomasEValoresDeGovernoPorFaixa) {
  QString msg;
  Atualiza(0, 4, 2, QStringLiteral("1"), QStringLiteral("1"), msg);
  EXPECT_EQ(msg, QString());
  // 100.10 + 50.05 = 150.15, 0.90 + 0.45 = 1.35 and 110 + 55 = 165. Only the first row has
  // VAL_IBSESTCRED, so its null in the second must not spoil the sum; no row has VAL_IS, and the
  // total must be 0.00, since one null would make the whole joined text null.
  EXPECT_EQ(Lista(QStringLiteral("select BASE_CBSIBS || '|' || VAL_CBS || '|' || VAL_VNFTOT_REF_TRIB || '|' || "
                                 "VAL_IBSESTCRED || '|' || VAL_IS from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100")),
            QStringLiteral("150.15|1.35|165.00|1.00|0.00"));
  // Servant 0 is a real value and stays 0. The flags true, false, true read back as S, N, S.
  EXPECT_EQ(Lista(QStringLiteral("select TIPO_ENTIDADE_GOVERNO || '|' || TIPO_OPERACAO_GOVERNO || '|' || "
                                 "SERVIDOR_PUBLICO || '|' || EH_SUFRAMA || EH_ORGAO_PUBLICO || EH_ZONA_FRANCA || '|' || "
                                 "PCT_REDUCAO_GOVERNO || '|' || IND_BEM_MOVEL_USADO from FAT_MOVIMENTO_CAPA "
                                 "where NUMERO_NOTA_FISCAL = 100")),
            QStringLiteral("4|2|0|SNS|12.5000|1"));

  // Entity 7, operation 3, servant 5 and no used goods are written as null.
  Atualiza(5, 7, 3, QStringLiteral("1"), QStringLiteral("null"), msg);
  EXPECT_EQ(msg, QString());
  // The first call left 4, 2, 0 and 1 in these columns, so a count of 1 shows that values out of
  // range overwrite the old ones with null.
  EXPECT_EQ(Lista(QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NUMERO_NOTA_FISCAL = 100 and "
                                 "TIPO_ENTIDADE_GOVERNO is null and TIPO_OPERACAO_GOVERNO is null and "
                                 "SERVIDOR_PUBLICO is null and IND_BEM_MOVEL_USADO is null")),
            QStringLiteral("1"));
}

TEST_F(CapaImpostos, FalhaDesfazATransacaoComMensagem) {
  // Opens the transaction as a caller would and leaves a write pending, so the failure below has
  // earlier work to undo.
  udmConexao::Conexao().IniciaTransacao();
  udmConexao::Conexao().ExecutaDML(QStringLiteral("update FAT_MOVIMENTO_CAPA set VAL_IS = 7 where NUMERO_NOTA_FISCAL = 100"));
  QString msg;
  // A series longer than its column cannot be written.
  f->AtualizarImpostosNaCapaDaNF(100, 0, 1, 1, 1, QStringLiteral("SERIE-LONGA"), QStringLiteral("V21"), 0, false,
                                 false, false, msg, 1, 2, QStringLiteral("null"));
  EXPECT_EQ(msg, QStringLiteral("[Erro 2133] Erro ao gravar a capa da nota fiscal."));
  // The function ends the caller's transaction itself, so nothing is left open to commit after the
  // message.
  EXPECT_FALSE(udmConexao::Conexao().EmTransacao());
  // The header was inserted without VAL_IS, so null reads as -1 here; a 7 would mean the update
  // survived.
  EXPECT_EQ(Capa("coalesce(VAL_IS, -1)"), QStringLiteral("-1"));  // the caller's earlier write is undone
}

TEST_F(CapaImpostos, IdentificadorLivre) {
  TdmGeral geral;
  const QString a = f->BuscaIdMovImp();
  const QString b = f->BuscaIdMovImp();
  EXPECT_GT(a.toLongLong(), 0);
  // Nothing is inserted between the two calls, so an identifier taken from the highest row alone
  // would repeat.
  EXPECT_NE(a, b);
  for (const QString &id : {a, b})
    EXPECT_EQ(Lista(QStringLiteral("select count(*) from FAT_MOVIMENTO_IMPOSTOS where ID_MOV_IMP = %1").arg(id)),
              QStringLiteral("0"));
}

}  // namespace
