-- The ICMS aux-outros of an incoming invoice's item as informed, before a consolidation added to
-- them. A run writes into BASE_ICMS_AUX_OUTROS, VALOR_ICMS_AUX_OUTROS and ALIQ_ICMS_AUX_OUTROS the
-- ICMS it moves there (that of an item whose ICMS stays off the invoice, a substitution item's own
-- ICMS with its freight and insurance shares) on top of the informed values, so a second run
-- started from those added the same ICMS again: the base doubled. Every run that writes the item
-- now keeps beside them the values it started from, and the next run starts from these. Items
-- stored before these columns (null) read their aux-outros as before. Columns are added only when
-- no other script added them first.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE TIPO VARCHAR(100);
BEGIN
  FOR SELECT C, D FROM (
        SELECT 'BASE_ICMS_AUX_OUTROS_INF' C, 'NUMERIC(15,2)' D FROM RDB$DATABASE
        UNION ALL SELECT 'VALOR_ICMS_AUX_OUTROS_INF', 'NUMERIC(15,2)' FROM RDB$DATABASE
        UNION ALL SELECT 'ALIQ_ICMS_AUX_OUTROS_INF', 'NUMERIC(15,4)' FROM RDB$DATABASE)
      INTO :COLUNA, :TIPO
  DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'FAT_MOVIMENTO_ITEM' AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE FAT_MOVIMENTO_ITEM ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
