-- The posting touches an invoice's lines of one part once per part: with the primary key alone
-- each of those statements read every line of the invoice, so a large invoice cost its square.
CREATE INDEX IX_FAT_MOVIMENTO_ITEM_NOTA_ITEM ON FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL,
  SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ITEM_ESTOQUE);
