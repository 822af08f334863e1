[ALIAS_EMP_REV]=M
[USA_DATA]=S
[ALIAS_DATA]= (data do movimento)
select M.EMPRESA, M.REVENDA, R.NOME_FANTASIA, M.NUMERO, M.DTA_MOVIMENTO, M.TIPO, M.CLIENTE, M.MODELO, M.VALOR
  from VEI_MOVIMENTO M
  join GER_REVENDA R on R.EMPRESA = M.EMPRESA and R.REVENDA = M.REVENDA
 where (#EMPRESA/REVENDA)
   and M.DTA_MOVIMENTO between cast(replace('#DATA_INI', '/', '.') as date)
                           and cast(replace('#DATA_FIM', '/', '.') as date)
 order by M.EMPRESA, M.REVENDA, M.DTA_MOVIMENTO, M.NUMERO
