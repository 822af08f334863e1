-- Screen values: the settings of scheduled processes, the period movement archive (status
-- changes, the exported files, the stored screens and their change log) and the user's skin.

-- A scheduled process: the screen, the saved area and button, its control values (CONFIGURACAO)
-- and when and how it runs (PERIODO: the period mode that rolls its dates forward).
ALTER TABLE GER_AGENDAMENTO
  ADD FORMULARIO VARCHAR(100),
  ADD PANEL VARCHAR(100),
  ADD BOTAO VARCHAR(100),
  ADD CONFIGURACAO BLOB SUB_TYPE TEXT,
  ADD EMPRESA INTEGER,
  ADD REVENDA INTEGER,
  ADD SITUACAO CHAR(1),
  ADD PROGRAMA VARCHAR(255),
  ADD DIA_GERACAO VARCHAR(10),
  ADD HORA_GERACAO TIMESTAMP,
  ADD DIRETORIO VARCHAR(255),
  ADD PERIODO VARCHAR(2),
  ADD PROCESSO INTEGER;

-- A period of a periodic screen (company, dealership, menu and dates). STATUS: "A" open, "F"
-- closed with its exported file, "C" cancelled (invisible to the archive's reads).
CREATE TABLE GER_PERIODO (
  ID                         INTEGER NOT NULL,
  EMPRESA                    INTEGER,
  REVENDA                    INTEGER,
  MENU                       INTEGER,
  DATA_INICIO                DATE,
  DATA_FIM                   DATE,
  STATUS                     CHAR(1),
  DATA_INCLUSAO              TIMESTAMP,
  CONSTRAINT PK_GER_PERIODO PRIMARY KEY (ID)
);
CREATE INDEX IX_GER_PERIODO_CHAVE ON GER_PERIODO (EMPRESA, REVENDA, MENU, DATA_INICIO, DATA_FIM);

-- Every change of a period's status, by whom and when.
CREATE TABLE GER_PERIODO_MOVIMENTACAO (
  ID                         INTEGER NOT NULL,
  ID_PERIODO                 INTEGER NOT NULL,
  STATUS                     CHAR(1),
  USUARIO                    INTEGER,
  DATA_INCLUSAO              TIMESTAMP,
  CONSTRAINT PK_GER_PERIODO_MOVIMENTACAO PRIMARY KEY (ID)
);
CREATE INDEX IX_GER_PERIODO_MOV_PERIODO ON GER_PERIODO_MOVIMENTACAO (ID_PERIODO);

-- The file a closing movement exported.
CREATE TABLE GER_PERIODO_MOV_ARQ (
  ID                         INTEGER NOT NULL,
  ID_PERIODO_MOVIMENTACAO    INTEGER NOT NULL,
  NOME_ARQUIVO               VARCHAR(255),
  ARQUIVO                    BLOB SUB_TYPE BINARY,
  CONSTRAINT PK_GER_PERIODO_MOV_ARQ PRIMARY KEY (ID)
);
CREATE INDEX IX_GER_PERIODO_MOV_ARQ_MOV ON GER_PERIODO_MOV_ARQ (ID_PERIODO_MOVIMENTACAO);

-- The stored screen of a movement: TIPO "T" the control values, "C" a grid's dataset as JSON
-- (CAMPO: the dataset's name). Kept for the latest stored screen of a period only.
CREATE TABLE GER_PERIODO_MOV_CONFTELA (
  ID                         INTEGER NOT NULL,
  ID_PERIODO_MOVIMENTACAO    INTEGER NOT NULL,
  TIPO                       CHAR(1),
  CAMPO                      VARCHAR(100),
  CONFIGURACAO               BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_GER_PERIODO_MOV_CONFTELA PRIMARY KEY (ID)
);
CREATE INDEX IX_GER_PERIODO_MOV_CONFTELA_MOV ON GER_PERIODO_MOV_CONFTELA (ID_PERIODO_MOVIMENTACAO);

-- What changed, control by control, between two stored screens (TIPO "A").
CREATE TABLE GER_PERIODO_MOV_LOG (
  ID                         INTEGER NOT NULL,
  ID_PERIODO_MOVIMENTACAO    INTEGER NOT NULL,
  TIPO                       CHAR(1),
  CAMPO                      VARCHAR(200),
  VALOR_ANTERIOR             BLOB SUB_TYPE TEXT,
  VALOR_ATUAL                BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_GER_PERIODO_MOV_LOG PRIMARY KEY (ID)
);
CREATE INDEX IX_GER_PERIODO_MOV_LOG_MOV ON GER_PERIODO_MOV_LOG (ID_PERIODO_MOVIMENTACAO);

-- The user's window skin: empty for none, "Padrão" for the standard look.
ALTER TABLE GER_USUARIO ADD SKIN VARCHAR(60);
