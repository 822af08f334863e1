-- The item tax pass of the incoming-invoice consolidation: the surcharge on the tax burden that a
-- tax-burden ST item collects, by dealership, customer category, tax code, transaction and state.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE TIPO VARCHAR(100);
BEGIN
  FOR SELECT T, C, D FROM (
        SELECT 'FAT_REF_CODIGO_FISCAL' T, 'PCT_ACRES_CARGATRIB' C, 'NUMERIC(15,4)' D FROM RDB$DATABASE)
      INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
