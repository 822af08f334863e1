-- What the stock posting of an invoice keeps per part beside its stock row: the import-content
-- (FCI) quantities by entry date-time and code (two codes of one line share the date-time).

CREATE TABLE PEC_ITEM_REVENDA_FCI (
  EMPRESA                    INTEGER NOT NULL,
  REVENDA                    INTEGER NOT NULL,
  ITEM_ESTOQUE               INTEGER NOT NULL,
  DTA_ENTRADA                TIMESTAMP NOT NULL,
  QTD_ENTRADA                NUMERIC(15,3),
  QTD_SAIDA                  NUMERIC(15,3),
  CODIGO_FCI                 VARCHAR(36) NOT NULL,
  PRC_IMPORTACAO_CI          NUMERIC(15,2),
  CONSTRAINT PK_PEC_ITEM_REVENDA_FCI PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_ENTRADA, CODIGO_FCI)
);
