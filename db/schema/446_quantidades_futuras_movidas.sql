-- What an invoice's item line took from the future quantities of its part that the posting only
-- lowers when they hold at least the line's quantity, so that a cancellation or deletion gives
-- back that and no more.
--
-- QTD_FUTURA_MOVIDA: what the line took from the quantity awaited for future delivery (an entry,
-- PEC_ITEM_REVENDA.QTD_ENTREGA_FUTURA) or sold for future delivery (an exit, QTD_VENDA_FUTURA):
-- the line's quantity, or 0 when fewer were awaited (4 awaited and an entry of 5 leave 4, and its
-- cancellation must not make them 9).
--
-- QTD_ORDEM_MOVIDA: the same for a Cummins distributor's order quantity (QTD_ORDEM) of an exit.
--
-- Both read 0 once given back. Lines posted before these columns have none and are undone as
-- before, by their quantity. Each column is added only when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = 'QTD_FUTURA_MOVIDA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD QTD_FUTURA_MOVIDA NUMERIC(15,3)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = 'QTD_ORDEM_MOVIDA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD QTD_ORDEM_MOVIDA NUMERIC(15,3)';
END^

SET TERM ; ^
