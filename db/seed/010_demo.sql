-- Demo data: three companies, their dealerships, and two years of vehicle sales.

INSERT INTO GER_EMPRESA (EMPRESA, NOME) VALUES (1, 'Grupo Bandeirantes Veículos');
INSERT INTO GER_EMPRESA (EMPRESA, NOME) VALUES (2, 'Serra Gaúcha Automóveis');
INSERT INTO GER_EMPRESA (EMPRESA, NOME) VALUES (3, 'Nordeste Motors');

INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) VALUES (1, 1, 'Bandeirantes São Paulo');
INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) VALUES (1, 2, 'Bandeirantes Campinas');
INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) VALUES (1, 3, 'Bandeirantes Ribeirão Preto');
INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) VALUES (2, 1, 'Serra Gaúcha Caxias do Sul');
INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) VALUES (2, 2, 'Serra Gaúcha Porto Alegre');
INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) VALUES (3, 1, 'Nordeste Recife');
INSERT INTO GER_REVENDA (EMPRESA, REVENDA, NOME_FANTASIA) VALUES (3, 2, 'Nordeste Fortaleza');

CREATE TABLE VEI_MOVIMENTO (
  EMPRESA INTEGER NOT NULL,
  REVENDA INTEGER NOT NULL,
  NUMERO INTEGER NOT NULL,
  DTA_MOVIMENTO DATE NOT NULL,
  TIPO CHAR(1) NOT NULL,
  CLIENTE VARCHAR(60),
  MODELO VARCHAR(40),
  VALOR NUMERIC(15,2),
  CONSTRAINT PK_VEI_MOVIMENTO PRIMARY KEY (EMPRESA, REVENDA, NUMERO)
);

SET TERM ^ ;

-- About 4,200 rows from 01/01/2025 to 31/12/2026, spread over every dealership.
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
  DECLARE E INTEGER;
  DECLARE R INTEGER;
BEGIN
  WHILE (I < 4200) DO
  BEGIN
    E = MOD(I, 3) + 1;
    R = MOD(I / 3, IIF(E = 2, 2, IIF(E = 3, 2, 3))) + 1;
    INSERT INTO VEI_MOVIMENTO (EMPRESA, REVENDA, NUMERO, DTA_MOVIMENTO, TIPO, CLIENTE, MODELO, VALOR)
    VALUES (:E, :R, :I + 1, DATEADD(MOD(:I * 7, 730) DAY TO DATE '2025-01-01'),
            IIF(MOD(:I, 5) = 0, 'C', 'V'),
            DECODE(MOD(:I, 8), 0, 'João da Silva', 1, 'Maria Conceição Souza', 2, 'Antônio Pereira',
                   3, 'Transportes Irmãos Araújo Ltda', 4, 'Luíza Gonçalves', 5, 'José "Zé" Ribeiro',
                   6, 'Fátima Nogueira', 'Auto Peças Paraná; Filial'),
            DECODE(MOD(:I, 5), 0, 'Onix LT 1.0', 1, 'HB20 Comfort', 2, 'Strada Freedom', 3, 'T-Cross 200 TSI',
                   'Compass Longitude'),
            65000 + MOD(:I * 3779, 90000) + MOD(:I, 100) / 100.0);
    I = I + 1;
  END
END^

SET TERM ; ^
