-- General area of the dealership database: companies, dealerships, users and their dealerships
-- and menus, feature switches, numbering, column layouts, record-change logs and schedules.
-- (The connection's, the components' and the users' own tables are in 020, 030 and 050.)
-- Oracle DATE columns (date and time) are TIMESTAMP here; flags are CHAR(1) 'S'/'N'.

CREATE TABLE GER_EMPRESA (
  EMPRESA                    INTEGER NOT NULL,
  NOME                       VARCHAR(60),
  RAZAO_SOCIAL               VARCHAR(100),
  NOME_FANTASIA              VARCHAR(60),
  CNPJ                       VARCHAR(18),
  AUTENTICACAO_FEDERADA      CHAR(1) DEFAULT 'N',
  TENANT_ID                  VARCHAR(100),
  APPLICATION_ID             VARCHAR(100),
  URL_CALLBACK_WEB           VARCHAR(400),
  URL_CALLBACK_DESKTOP       VARCHAR(400),
  ESCOPO_AUTH_FEDERADA       VARCHAR(400),
  CONSTRAINT PK_GER_EMPRESA PRIMARY KEY (EMPRESA)
);

CREATE TABLE GER_REVENDA (
  EMPRESA                    INTEGER NOT NULL,
  REVENDA                    INTEGER NOT NULL,
  RAZAO_SOCIAL               VARCHAR(100),
  NOME_FANTASIA              VARCHAR(60),
  CNPJ                       VARCHAR(18),
  CLIENTE                    INTEGER,
  REVENDA_MONTADORA          VARCHAR(20),
  USA_NOME_FANTASIA_RODAPE   CHAR(1) DEFAULT 'N',
  QDT_HORAS_DIF_SERVIDOR     INTEGER DEFAULT 0,
  MARCA                      VARCHAR(10),
  TIPO_MARCA                 VARCHAR(10),
  DIR_ARQUIVOS               VARCHAR(255),
  DIR_ARQUIVOS_WEB           VARCHAR(200),
  DIR_ARQUIVOS_EXPORTACAO    VARCHAR(200),
  EXTENSAO_RELATORIO         VARCHAR(10),
  UF                         CHAR(2),
  CIDADE                     VARCHAR(60),
  ESTPECAS_ST                CHAR(1) DEFAULT 'N',
  IPI_VENDA                  CHAR(1) DEFAULT 'N',
  USA_PAF_ECF                CHAR(1) DEFAULT 'N',
  HOMOLOGACAO                CHAR(1) DEFAULT 'N',
  ID_NO_ICARROS              VARCHAR(40),
  USA_NFCE                   CHAR(1) DEFAULT 'N',
  NFCE_ENDERECO              VARCHAR(200),
  SISTEMA_SAT                CHAR(1) DEFAULT 'N',
  URL_QUOR_DMS               VARCHAR(200),
  DOWNLOAD_DOC_CNPJ_REVENDA  CHAR(1) DEFAULT 'N',
  NAO_USA_CONTABILIDADE      CHAR(1) DEFAULT 'N',
  CONSTRAINT PK_GER_REVENDA PRIMARY KEY (EMPRESA, REVENDA)
);

-- Feature switches of projects made for one maker, group or customer.
CREATE TABLE GER_PROJETOS (
  PROJETO                    VARCHAR(20) NOT NULL,
  ATIVO                      CHAR(1) DEFAULT 'S',
  TIPO                       CHAR(1) DEFAULT 'P',
  SITUACAO                   CHAR(1) DEFAULT 'L',
  USUARIO                    VARCHAR(4000),
  EMPRESA_REVENDA            VARCHAR(4000),
  TIPO_MARCA                 VARCHAR(200),
  MARCA                      VARCHAR(400),
  DESCRICAO                  VARCHAR(200)
);
CREATE INDEX IX_GER_PROJETOS_PROJETO ON GER_PROJETOS (PROJETO);

-- Next numbers per company, dealership, table and numerator.
CREATE TABLE GER_NUMERADOR (
  EMPRESA                    INTEGER NOT NULL,
  REVENDA                    INTEGER NOT NULL,
  TABELA                     VARCHAR(40) NOT NULL,
  NUMERADOR                  VARCHAR(40) NOT NULL,
  PROXIMO_NUMERO             BIGINT DEFAULT 1 NOT NULL,
  CONSTRAINT PK_GER_NUMERADOR PRIMARY KEY (EMPRESA, REVENDA, TABELA, NUMERADOR)
);

-- Column layouts of the plain grid, one row per column.
CREATE TABLE GER_USUARIO_GRID (
  USUARIO                    INTEGER NOT NULL,
  NOME_UNIT                  VARCHAR(100) NOT NULL,
  NOME_GRID                  VARCHAR(100) NOT NULL,
  NOME_CAMPO                 VARCHAR(100) NOT NULL,
  POSICAO                    INTEGER,
  LARGURA                    INTEGER,
  FIXO                       CHAR(1) DEFAULT 'N',
  TITULO_CAMPO               VARCHAR(100),
  CONSTRAINT PK_GER_USUARIO_GRID PRIMARY KEY (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO)
);

-- Record changes made through the registration screens.
CREATE TABLE GER_LOG_CADASTROS (
  LOG_CADASTROS              BIGINT NOT NULL,
  EMPRESA                    INTEGER,
  REVENDA                    INTEGER,
  USUARIO                    INTEGER,
  DTA_ALTERACAO              TIMESTAMP,
  TIPO_ALTERACAO             CHAR(1),
  TABELA                     VARCHAR(60),
  CONSTRAINT PK_GER_LOG_CADASTROS PRIMARY KEY (LOG_CADASTROS)
);

CREATE TABLE GER_LOG_CADASTROS_ITENS (
  LOG_CADASTROS              BIGINT NOT NULL,
  CAMPO                      VARCHAR(100) NOT NULL,
  VALOR_ANTERIOR             VARCHAR(4000),
  VALOR_ATUAL                VARCHAR(4000),
  CONTEUDO_CHAVE             VARCHAR(400)
);

-- Saved settings of scheduled processes, per menu.
CREATE TABLE GER_AGENDAMENTO (
  MENU                       INTEGER NOT NULL,
  CONTADOR                   INTEGER NOT NULL,
  DESCRICAO                  VARCHAR(100),
  FREQUENCIA                 VARCHAR(20),
  CONDICAO                   BLOB SUB_TYPE TEXT,
  USUARIO                    INTEGER,
  CONSTRAINT PK_GER_AGENDAMENTO PRIMARY KEY (MENU, CONTADOR)
);
