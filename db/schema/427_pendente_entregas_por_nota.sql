-- What each entry invoice delivered to each pending part, one row per invoice and part. The part
-- itself names one invoice (the last that served it) and sums what its partial receipts delivered
-- (QTDE_ENTREGUE), so a part completed by a second invoice could not tell what the first one gave:
-- deleting the first gave back nothing, and the attendance kept units that left the stock. The
-- arrival adds what it delivers to the row of its invoice; a deletion gives back its own rows and
-- leaves the part with what the other rows hold. Parts delivered to before this table have no
-- rows and are given back as before. Created only when no other script created it first.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OFI_PECA_PENDENTE_ENTREGA')) THEN
    EXECUTE STATEMENT 'CREATE TABLE OFI_PECA_PENDENTE_ENTREGA (EMPRESA INTEGER NOT NULL, REVENDA INTEGER NOT NULL, '
                      || 'ITEM_ESTOQUE INTEGER NOT NULL, CONTATO INTEGER NOT NULL, CONTADOR INTEGER NOT NULL, '
                      || 'REVENDA_ENTRADA INTEGER NOT NULL, NUMERO_NOTA_ENTRADA INTEGER NOT NULL, '
                      || 'SERIE_NOTA_ENTRADA VARCHAR(5) NOT NULL, TIPO_TRANSACAO_ENTRADA VARCHAR(5) NOT NULL, '
                      || 'CONTADOR_ENTRADA INTEGER NOT NULL, QUANTIDADE NUMERIC(15,3) DEFAULT 0 NOT NULL, '
                      || 'CONSTRAINT PK_OFI_PECA_PENDENTE_ENTREGA PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE, '
                      || 'CONTATO, CONTADOR, REVENDA_ENTRADA, NUMERO_NOTA_ENTRADA, SERIE_NOTA_ENTRADA, '
                      || 'TIPO_TRANSACAO_ENTRADA, CONTADOR_ENTRADA))';
END^

SET TERM ; ^
