-- The return invoice that wrote a payment on account on its source invoice's titles.
--
-- FATOPERACAO_DEVOLUCAO: the FATOPERACAO of the return whose plan wrote the payment. A payment on
-- account names no return otherwise, so two returns of one invoice on the same day could take
-- each other's when one of them was cancelled. Payments written before this column have none and
-- are told apart as before, by the return's date. Added only when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'FIN_TITULO_PAGAMENTO' AND RDB$FIELD_NAME = 'FATOPERACAO_DEVOLUCAO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FIN_TITULO_PAGAMENTO ADD FATOPERACAO_DEVOLUCAO INTEGER';
END^

SET TERM ; ^
