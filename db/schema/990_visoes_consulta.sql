-- Views for the query user of the main form (installation value USUARIO_CONSULTA): the tables
-- that hold stored secrets, with every column but the secret ones. Firebird grants SELECT per
-- table, not per column, so the query user reads these views in place of the tables (the main
-- form sends a query file's GER_USUARIO, GER_REVENDA, GER_EMPRESA and GER_USUARIO_HISTORICO to
-- them) and gets no right on the tables themselves (db/seed/090_usuario_consulta.sql).
-- Secret columns: users' and password history's passwords; the certificate's file and password
-- (together they sign NF-e as the company); the mail settings' passwords (general, NF-e, NFS-e);
-- the SMS gateway's password; the payment hub's and the data lake's client secrets.
-- Run last, so the views take every column the scripts before added.
SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE COLUNAS VARCHAR(32000) CHARACTER SET NONE;
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
       WHERE RDB$RELATION_NAME IN ('GER_USUARIO', 'GER_REVENDA', 'GER_EMPRESA', 'GER_USUARIO_HISTORICO')
        INTO :TABELA DO
  BEGIN
    COLUNAS = '';
    FOR SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS
         WHERE RDB$RELATION_NAME = :TABELA
           AND NOT (RDB$FIELD_NAME = 'SENHA' AND :TABELA IN ('GER_USUARIO', 'GER_USUARIO_HISTORICO'))
           AND NOT (:TABELA = 'GER_REVENDA' AND RDB$FIELD_NAME IN ('PATH_CERTIFICADO', 'PASSWORD_CERTIFICADO',
                    'SENHA_EMAIL', 'NFE_SENHA_EMAIL', 'NFS_SENHA_EMAIL', 'SENHA_SMS', 'PWD_ZELMOR'))
           AND NOT (:TABELA = 'GER_EMPRESA' AND RDB$FIELD_NAME = 'PWD_DATALAKE')
         ORDER BY RDB$FIELD_POSITION
          INTO :COLUNA DO
      COLUNAS = COLUNAS || IIF(COLUNAS = '', '', ', ') || '"' || COLUNA || '"';
    EXECUTE STATEMENT 'CREATE OR ALTER VIEW ' || TABELA || '_CONSULTA AS SELECT ' || COLUNAS || ' FROM ' || TABELA;
  END
END^

SET TERM ; ^
