-- What earlier receipts already delivered to a pending part served in part. Such a part waits
-- for its whole quantity, and the receipt that completes it delivered that whole quantity again
-- on arrival: a part of 4 that held 2 took 4 more from an invoice of 5. The arrival now delivers
-- what the part still lacks. Null on parts stored before the column: what they got is unknown,
-- and they take their whole quantity as before. Added only when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'OFI_PECA_PENDENTE' AND RDB$FIELD_NAME = 'QTDE_ENTREGUE')) THEN
    EXECUTE STATEMENT 'ALTER TABLE OFI_PECA_PENDENTE ADD QTDE_ENTREGUE NUMERIC(12,2)';
END^

SET TERM ; ^
