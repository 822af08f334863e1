-- What a workshop-order line took from the entry batch it is bound to. A line larger than the
-- oldest batch's balance takes only that balance (the rest is not bound), yet a removal or a
-- return gave the batch back the line's whole quantity: a line of 5 bound to a batch of 3 left
-- it with 5. The binding now keeps what it took; a return gives back at most what is still
-- bound and lowers it, and a removal gives back what is left. Null on bindings stored before the
-- column: what they took is unknown, and they give back the line's quantity as before. Added only
-- when no other script added it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'OFI_PECA_OS_MAISTRIB' AND RDB$FIELD_NAME = 'QTDE_UTILIZADA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE OFI_PECA_OS_MAISTRIB ADD QTDE_UTILIZADA NUMERIC(15,4)';
END^

SET TERM ; ^
