-- What the stock floor did to a part after each invoice line the posting moved: the quantity and
-- value it brought the part's stock row to 0 from (positive when an exit took what was not
-- there), or the value it lifted to a cent a unit. The month's closing, the readjustment and the
-- cancellation of a sale replay the month's lines with it instead of guessing where the floor
-- acted. Lines posted before these columns existed hold null and keep the replay by the floor.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE TIPO VARCHAR(100);
BEGIN
  FOR SELECT C, D FROM (
        SELECT 'QTD_ACERTO_PISO' C, 'NUMERIC(15,3)' D FROM RDB$DATABASE
        UNION ALL SELECT 'VAL_ACERTO_PISO', 'NUMERIC(15,2)' FROM RDB$DATABASE)
      INTO :COLUNA, :TIPO
  DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
