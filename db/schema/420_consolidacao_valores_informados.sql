-- The consolidation of an incoming invoice stores its items at once, and some of their values are
-- written over the ones they are computed from: in record mode the discount gains the relieved
-- ICMS (VAL_DESCONTO) and the ST not highlighted becomes the retained ICMS less the informed
-- amount (BASEST_NAO_DESTACADO, VALORST_NAO_DESTACADO); in any mode a cost the run keeps
-- (VAL_CUSTO_MEDIO) gains the buyer-paid freight's retained ICMS and rounding remainders. An
-- invoice consolidated again would start from those results: the relieved ICMS and the additions
-- to the cost counted twice, the informed ST swapped for the computed one at every run. Nothing
-- stored tells a result from what it was computed from, so that is kept here:
-- VAL_DESCONTO_SEM_DESONERADO is the discount before the relieved ICMS (null when VAL_DESCONTO
-- carries none); the *_INF pair is the ST not highlighted as informed (null until the first
-- record-mode run, which fills it from the columns it then overwrites); VAL_CUSTO_MEDIO_ANTES_RATEIO
-- is the cost, computed or kept, before those additions.
-- Items stored before these columns read as before: their values are taken as informed. Columns
-- are added only when no other script added them first.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
  DECLARE VARIABLE TIPO VARCHAR(100);
BEGIN
  FOR SELECT T, C, D FROM (
        SELECT 'FAT_MOVIMENTO_ITEM' T, 'VAL_DESCONTO_SEM_DESONERADO' C, 'NUMERIC(15,2)' D FROM RDB$DATABASE
        UNION ALL SELECT 'FAT_MOVIMENTO_ITEM', 'BASEST_NAO_DESTACADO_INF', 'NUMERIC(15,2)' FROM RDB$DATABASE
        UNION ALL SELECT 'FAT_MOVIMENTO_ITEM', 'VALORST_NAO_DESTACADO_INF', 'NUMERIC(15,2)' FROM RDB$DATABASE
        UNION ALL SELECT 'FAT_MOVIMENTO_ITEM', 'VAL_CUSTO_MEDIO_ANTES_RATEIO', 'NUMERIC(18,6)' FROM RDB$DATABASE)
      INTO :TABELA, :COLUNA, :TIPO
  DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = :TABELA AND RDB$FIELD_NAME = :COLUNA)) THEN
      EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || COLUNA || ' ' || TIPO;
END^

SET TERM ; ^
