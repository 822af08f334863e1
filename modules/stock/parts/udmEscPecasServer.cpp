/*
 * Ties two parameterised queries to the caller's connection and gives them their SQL text; nothing
 * here opens them or sets a parameter.
 */
#include "modules/stock/parts/udmEscPecasServer.h"

TdmEscPecasServer::TdmEscPecasServer(data::Connection &Conexao) {
  // Only the address is kept, so the connection must outlive this object.
  sdsItemRevenda.SQLConnection = &Conexao;
  sdsItemRevenda.SetCommandText(
      QStringLiteral("select ITEM_ESTOQUE, LOCACAO_ESTANTE, LOCACAO_NUMERO, LOCACAO_PRATELEIRA, LOCACAO_RUA, "
                     "LOCACAO_ZONA, QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = :Empresa and "
                     "REVENDA = :Revenda and ITEM_ESTOQUE = :Item_Estoque"));
  sdsConfImpressora.SQLConnection = &Conexao;
  sdsConfImpressora.SetCommandText(QStringLiteral(
      "select * from PEC_CONFIG_IMP where EMPRESA = :Empresa and REVENDA = :Revenda order by CONFIGURACAO"));
}
