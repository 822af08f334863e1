-- Demo data: two years of vehicle sales spread over every dealership.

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
