-- What an entry's item line added to the part's committed quantity (PEC_ITEM_REVENDA.
-- QTD_COMPROMETIDA), so that a cancellation or deletion takes back that and no more.
--
-- QTD_COMPROMETIDA_SOMADA: an entry that receives an order its pending parts wait for commits its
-- units on top of what is committed, never beyond what all the part's pending parts wait for (2
-- committed to another order, 7 waited for in all, an entry of 7 commits 5). Taken back by the
-- line's quantity, the undo dropped the other order's 2. What the arrival then delivers of it to
-- the pending parts (their counter lines and requests hold it from there) or gives back to stock
-- is no longer committed, and leaves the line too.
--
-- It reads 0 once taken back. Lines posted before this column have none and are undone as
-- before, by their quantity. The column is added only when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = 'QTD_COMPROMETIDA_SOMADA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD QTD_COMPROMETIDA_SOMADA NUMERIC(15,3)';
END^

SET TERM ; ^
