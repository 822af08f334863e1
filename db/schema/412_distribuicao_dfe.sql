-- Documents other parties issued to a dealership, downloaded from the tax authority's
-- distribution service (NF-e, NF-e summaries and CT-e): one row per document and dealership,
-- and the document's text once per key for the whole installation. The last NSU received per
-- dealership and kind is GER_NUMERADOR (NUMERADOR 'ULTIMO_NSU', TABELA 'FAT_NFE_DOWNLOAD' or
-- 'FAT_CTE_DOWNLOAD'). NFE_DOWNLOAD 'S': the complete document was received (a summary alone
-- leaves it null).
CREATE TABLE FAT_NFE_DOWNLOAD (
  EMPRESA                    INTEGER NOT NULL,
  REVENDA                    INTEGER NOT NULL,
  CHAVE_NFE                  VARCHAR(60) NOT NULL,
  NRO_DOCUMENTO              NUMERIC(18,0),
  SERIE_DOCUMENTO            NUMERIC(18,0),
  VAL_DOCUMENTO              NUMERIC(15,2),
  DT_EMISSAO                 TIMESTAMP,
  STATUS_DOCTO               VARCHAR(2),
  COD_MODELO_NF_USOFISCAL    VARCHAR(2),
  CNPJ_EMITENTE              VARCHAR(20),
  IE_EMITENTE                VARCHAR(20),
  RAZAO_SOCIAL               VARCHAR(100),
  NSU                        BIGINT,
  NFE_DOWNLOAD               CHAR(1),
  CONSTRAINT PK_FAT_NFE_DOWNLOAD PRIMARY KEY (EMPRESA, REVENDA, CHAVE_NFE)
);

CREATE TABLE FAT_XMLNFE_RECEBIDO (
  SEQUENCIA                  INTEGER NOT NULL,
  CHAVE_NFE                  VARCHAR(60) NOT NULL,
  CNPJ_EMISSOR               VARCHAR(20),
  NUMERO_NOTA_FISCAL         NUMERIC(18,0),
  SERIE_NOTA_FISCAL          INTEGER,
  DTA_EMISSAO                TIMESTAMP,
  CNPJ_DESTINATARIO          VARCHAR(20),
  VAL_NOTA                   NUMERIC(15,2),
  XML_NOTA                   BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_FAT_XMLNFE_RECEBIDO PRIMARY KEY (SEQUENCIA)
);
CREATE INDEX IX_FAT_XMLNFE_RECEBIDO_CHAVE ON FAT_XMLNFE_RECEBIDO (CHAVE_NFE);
