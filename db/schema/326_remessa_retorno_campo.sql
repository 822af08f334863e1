-- A field-service attendance: its kind ("R" sends parts to the customer's site) and the
-- attendance it serves, whose work order links the part lines sent and returned. Each column is
-- added only when absent.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE TIPO VARCHAR(100);
BEGIN
  FOR SELECT T, C, D FROM (
        SELECT 'OFI_ATENDIMENTO' T, 'TIPO_ATENDIMENTO' C, 'VARCHAR(2)' D FROM RDB$DATABASE
        UNION ALL SELECT 'OFI_ATENDIMENTO', 'NRO_ATENDIMENTO_EXTERNO', 'INTEGER' FROM RDB$DATABASE)
      INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
