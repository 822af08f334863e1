-- The payroll movement export reads a salesman's CPF (a number) by his user; added only when no
-- other script added the column first.
SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FAT_VENDEDOR' AND RDB$FIELD_NAME = 'CPF')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FAT_VENDEDOR ADD CPF NUMERIC(11,0)';
END^

SET TERM ; ^
