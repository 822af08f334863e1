-- The tax-reform movement taxes of an invoice: GER_CST keeps its CST in COD_CST, so the first,
-- guessed CST column goes (nothing reads it).

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
              WHERE RDB$RELATION_NAME = 'GER_CST' AND RDB$FIELD_NAME = 'CST')) THEN
    EXECUTE STATEMENT 'ALTER TABLE GER_CST DROP CST';
END^

SET TERM ; ^
