-- A database user that may only read, for the main form's queries (installation value
-- USUARIO_CONSULTA): SELECT on every table and view and EXECUTE on the Oracle-style functions,
-- nothing else, so a query file can neither write nor advance a sequence. The tables that hold
-- stored secrets are the exception: the user reads them only through their views without the
-- secret columns (db/schema/990_visoes_consulta.sql), so no query file reaches a password. The
-- logs (GER_LOG_*) are not read either: the error log keeps the failed statement as it was run,
-- literals and all, and a statement may have carried a password. The
-- demo installation names it; a server installation creates the user with a password of its own
-- and sets SENHA_CONSULTA too.

SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE VARIABLE NOME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
         AND RDB$RELATION_NAME NOT IN ('GER_USUARIO', 'GER_REVENDA', 'GER_EMPRESA', 'GER_USUARIO_HISTORICO')
         AND RDB$RELATION_NAME NOT STARTING WITH 'GER_LOG_'
        INTO :NOME DO
    EXECUTE STATEMENT 'GRANT SELECT ON "' || NOME || '" TO USER QELVADI_CONSULTA';
  -- A database granted by an earlier form of this script loses those tables' rights here.
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
       WHERE RDB$RELATION_NAME IN ('GER_USUARIO', 'GER_REVENDA', 'GER_EMPRESA', 'GER_USUARIO_HISTORICO')
          OR (COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME STARTING WITH 'GER_LOG_')
        INTO :NOME DO
    EXECUTE STATEMENT 'REVOKE ALL ON "' || NOME || '" FROM USER QELVADI_CONSULTA';
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
        INTO :NOME DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || NOME || '" TO USER QELVADI_CONSULTA';
END^

SET TERM ; ^
