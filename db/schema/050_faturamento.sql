-- Billing: customers and the invoice headers (the movement the demo and the reports read).
-- Only the columns the system reads so far; later work adds its own with ALTER TABLE.

CREATE TABLE FAT_CLIENTE (
  CLIENTE                    INTEGER NOT NULL,
  NOME                       VARCHAR(100),
  FISJUR                     CHAR(1),
  CPF_CNPJ                   VARCHAR(18),
  UF                         CHAR(2),
  CIDADE                     VARCHAR(60),
  CEP                        VARCHAR(9),
  E_MAIL_CASA                VARCHAR(100),
  E_MAIL_TRABALHO            VARCHAR(100),
  ACEITA_SMS                 CHAR(1) DEFAULT 'N',
  DTA_CADASTRO               TIMESTAMP,
  CONSTRAINT PK_FAT_CLIENTE PRIMARY KEY (CLIENTE)
);

CREATE TABLE FAT_MOVIMENTO_CAPA (
  EMPRESA                    INTEGER NOT NULL,
  REVENDA                    INTEGER NOT NULL,
  NUMERO_NOTA_FISCAL         INTEGER NOT NULL,
  SERIE_NOTA_FISCAL          VARCHAR(5) NOT NULL,
  TIPO_TRANSACAO             VARCHAR(5) NOT NULL,
  CONTADOR                   INTEGER NOT NULL,
  CLIENTE                    INTEGER,
  DTA_EMISSAO                TIMESTAMP,
  DTA_ENTRADA_SAIDA          TIMESTAMP,
  VAL_TOTAL_NOTA             NUMERIC(15,2),
  VAL_BASE_ICMS              NUMERIC(15,2),
  VAL_ICMS                   NUMERIC(15,2),
  STATUS                     CHAR(1),
  USUARIO                    INTEGER,
  CONSTRAINT PK_FAT_MOVIMENTO_CAPA PRIMARY KEY (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR)
);
CREATE INDEX IX_FAT_MOVIMENTO_CAPA_EMISSAO ON FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, DTA_EMISSAO);
