-- The entry invoice that last served a pending part (marked it received, arrived at the ordering
-- dealership, or served in part). A pending part records its purchase order and not the invoice,
-- so when two invoices of one order served two pending parts of the same part, deleting the
-- second gave back the first. Deletion looks for the part this invoice served; parts stored
-- before these columns have none and are found as before, the first of the order and part. The
-- columns are added only when no other script added them first.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE TIPO VARCHAR(63);
BEGIN
  FOR SELECT C, Y FROM (
        SELECT 'NUMERO_NOTA_ENTRADA' C, 'INTEGER' Y FROM RDB$DATABASE
        UNION ALL SELECT 'SERIE_NOTA_ENTRADA', 'VARCHAR(5)' FROM RDB$DATABASE
        UNION ALL SELECT 'TIPO_TRANSACAO_ENTRADA', 'VARCHAR(5)' FROM RDB$DATABASE
        UNION ALL SELECT 'CONTADOR_ENTRADA', 'INTEGER' FROM RDB$DATABASE
      ) INTO :COLUNA, :TIPO
  DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'OFI_PECA_PENDENTE' AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE OFI_PECA_PENDENTE ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
