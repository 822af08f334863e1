-- What an entry's item line received on its purchase order line. A receipt is cut at what the
-- order line still had open (10 ordered, 4 received: an invoice of 8 receives 6), so the line's
-- quantity alone cannot give it back: undone, the invoice would take 8 and leave 2 of the 4
-- received before it. QTDE_BAIXADA_PEDIDO keeps the amount the posting applied, which is what the
-- cancellation or deletion gives back; it reads 0 once given back. Lines posted before this
-- column have none and are given back as before, by their own quantity. The column is added only
-- when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = 'QTDE_BAIXADA_PEDIDO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD QTDE_BAIXADA_PEDIDO NUMERIC(15,3)';
END^

SET TERM ; ^
