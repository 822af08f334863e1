-- What an entry's item line moved on two quantities of its part that the posting keeps from
-- going below 0, so that a cancellation or deletion moves them back by that and no more.
--
-- QTD_PEDIDA_BAIXADA: what the line took from the quantity on order (PEC_ITEM_REVENDA.
-- QTD_PEDIDA). What arrives lowers what is on order, never below 0 (3 on order, an entry of 5
-- leaves 0 and took 3), so the line's quantity cannot put it back: undone, the invoice would
-- leave 5 on order where there were 3, and a deletion after its cancellation would add it again.
--
-- QTD_FABRICACAO_MOVIDA: how the line of a warranty order (Renault 480) moved what is being made
-- (PEC_ITEM_REVENDA.QTD_FABRICACAO), with its sign: an entry lowers it, never below 0, or counts
-- as made (+) when nothing was being made.
--
-- Both read 0 once moved back. Lines posted before these columns have none and are undone as
-- before, by their quantity. Each column is added only when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = 'QTD_PEDIDA_BAIXADA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD QTD_PEDIDA_BAIXADA NUMERIC(15,3)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = 'QTD_FABRICACAO_MOVIDA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD QTD_FABRICACAO_MOVIDA NUMERIC(15,3)';
END^

SET TERM ; ^
