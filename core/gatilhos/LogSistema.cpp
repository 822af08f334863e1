/*
 * Creates audit triggers for Oracle and SQL Server. A generated trigger writes a head row to
 * GER_LOG_SISTEMA, the primary key values to the GER_LOG_CHAVE tables and, for updates, old and
 * new column values to GER_LOG_SISTEMA_CLOB. SetaConexao must come first; CriaGatilho then sets
 * the database's type names, has the names checked against the catalogue, joins the text pieces in
 * order (header, column cursor, body, key blocks, ending) and runs the result. Its answer is an
 * empty text on success and a message otherwise.
 */
#include "core/gatilhos/LogSistema.h"

#include <QRegularExpression>

#include <memory>

#include "common/zynutils/SqlBuilders.h"
#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"

namespace {

// The trigger texts, filled by plain replacement of their "/*...*/" placeholders.
const QString OracleCabecalho = QStringLiteral(
    R"(create or replace trigger /*NOME_TRIGGER*/ after /*TIPO*/ /*CAMPOS*/ on /*TABELA*/ for each row declare     VID number(15);     VUSUVELTRA number(5);     /*CHA_NUM*/     /*CHA_CHA*/     /*CHA_DAT*/     VVALOLDCHA varchar2(4000);     VVALNEWCHA varchar2(4000);     VMACHINE varchar2(64);     VOSUSER  varchar2(30);     VPROGRAMA varchar2(64);     cursor CUR_TRG_PK is         select UTC.COLUMN_NAME, UTC.DATA_TYPE         from USER_TAB_COLUMNS UTC              inner join USER_CONSTRAINTS UCO on                   (UTC.TABLE_NAME = UCO.TABLE_NAME)              inner join USER_CONS_COLUMNS UCC on                   (UCO.CONSTRAINT_NAME = UCC.CONSTRAINT_NAME                and UTC.COLUMN_NAME = UCC.COLUMN_NAME)         where UTC.TABLE_NAME = '/*TABELA*/'         and   UCO.CONSTRAINT_TYPE = 'P'; )");
// Continues the declare section left open by the header, so it has to stand before OracleCorpo,
// which starts with "begin".
const QString OracleCursorCampos = QStringLiteral(
    R"(    cursor CUR_TRG_CAMPOS is         select COLUMN_NAME, DATA_TYPE         from USER_TAB_COLUMNS         where TABLE_NAME = '/*TABELA*/'         and   /*CAMPOS_ASPAS*/; )");
// Leaves an "if" and a cursor loop open; one of the two Oracle endings must close them. The user
// is found by matching ID_BANCO with the database session's audit id, so GER_SESSAO_USUARIO has to
// hold that id. The "distinct" folds equal V$SESSION rows into one, because "select into" fails on
// more than one row.
const QString OracleCorpo = QStringLiteral(
    R"(begin   if (/*ACAO*/)      /*CAMPOS_COMANDO*/ then     select GER_LOG_SEQ.NEXTVAL     into VID     from DUAL;     VUSUVELTRA := -1;     select max(USUARIO)     into VUSUVELTRA     from GER_SESSAO_USUARIO     where ID_BANCO = USERENV('SESSIONID');     select distinct            MACHINE           ,OSUSER           ,PROGRAM       into VMACHINE, VOSUSER, VPROGRAMA       from V$SESSION       where AUDSID = USERENV('SESSIONID');     insert into GER_LOG_SISTEMA       (LOG_NUM, TABELA, DATA_HORA, TIPO,        COMPUTADOR, USUARIO, PROGRAMA, USUARIO_VELTRA)       values       (VID, '/*TABELA*/', SYSDATE, '/*SIGLA_TIPO*/',        VMACHINE, VOSUSER, VPROGRAMA, VUSUVELTRA);     for TMP_CURSOR in CUR_TRG_PK loop )");
const QString OracleBlocoNumero = QStringLiteral(
    R"(      if (TMP_CURSOR.DATA_TYPE = 'NUMBER') then         /*CASE_NUMERICO*/         insert into GER_LOG_CHAVE_NUMBER           (LOG_NUM, CAMPO, VALOR)           values           (VID, TMP_CURSOR.COLUMN_NAME, VCHAVENUM);       end if; )");
const QString OracleBlocoChar = QStringLiteral(
    R"(      if (TMP_CURSOR.DATA_TYPE = 'CHAR') or          (TMP_CURSOR.DATA_TYPE = 'VARCHAR2') then         /*CASE_CHAR*/         insert into GER_LOG_CHAVE_VARCHAR           (LOG_NUM, CAMPO, VALOR)           values           (VID, TMP_CURSOR.COLUMN_NAME, VCHAVECHA);       end if; )");
const QString OracleBlocoData = QStringLiteral(
    R"(      if (TMP_CURSOR.DATA_TYPE = 'DATE') then         /*CASE_DATA*/         insert into GER_LOG_CHAVE_DATE           (LOG_NUM, CAMPO, VALOR)           values           (VID, TMP_CURSOR.COLUMN_NAME, VCHAVEDAT);       end if; )");
// The "else" branch sets both values to null. Without it, a column that was not updated would be
// logged with the values left from the previous turn of the loop.
const QString OracleFimValores = QStringLiteral(
    R"(    end loop;     for TMP_CURSOR in CUR_TRG_CAMPOS loop       if (TMP_CURSOR.DATA_TYPE = 'CHAR') or          (TMP_CURSOR.DATA_TYPE = 'VARCHAR2') or          (TMP_CURSOR.DATA_TYPE = 'CLOB') or          (TMP_CURSOR.DATA_TYPE = 'NUMBER') or          (TMP_CURSOR.DATA_TYPE = 'DATE') then         case /*CASE_WHEN*/              else                   VVALOLDCHA := null;                   VVALNEWCHA := null;         end case;         if (VVALOLDCHA is not null) or            (VVALNEWCHA is not null) then           insert into GER_LOG_SISTEMA_CLOB             (LOG_NUM, CAMPO, VAL_ANTERIOR, VAL_POSTERIOR)             values             (VID, TMP_CURSOR.COLUMN_NAME, VVALOLDCHA, VVALNEWCHA);         end if;       end if;     end loop;   end if; end;)");
const QString OracleFimCurto = QStringLiteral(
    R"(    end loop;   end if; end;)");
const QString SqlServerCabecalho = QStringLiteral(
    R"(create trigger /*NOME_TRIGGER*/ on /*TABELA*/ after /*TIPO*/ as begin   declare     @VID numeric(15),     @VUSUVELTRA numeric(5),     /*CHA_NUM*/     /*CHA_CHA*/     /*CHA_DAT*/     @VVALOLDCHA varchar(max),     @VVALNEWCHA varchar(max),     @VMACHINE varchar(64),     @VOSUSER varchar(30),     @VPROGRAMA varchar(64),     @NOMECOL varchar(30),     @TIPOCOL varchar(30);   declare     CUR_TRG_PK cursor for         select COL.COLUMN_NAME, COL.DATA_TYPE         from INFORMATION_SCHEMA.COLUMNS COL              inner join INFORMATION_SCHEMA.TABLE_CONSTRAINTS TCO on                  (COL.TABLE_NAME = TCO.TABLE_NAME)              inner join INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE CCU on                  (TCO.CONSTRAINT_NAME = CCU.CONSTRAINT_NAME               and COL.COLUMN_NAME = CCU.COLUMN_NAME)         where COL.TABLE_NAME = '/*TABELA*/'        and   TCO.CONSTRAINT_TYPE = 'PRIMARY KEY';)");
const QString SqlServerCursorCampos = QStringLiteral(
    R"( declare   CUR_TRG_CAMPOS cursor for       select COLUMN_NAME, DATA_TYPE       from INFORMATION_SCHEMA.COLUMNS       where TABLE_NAME = '/*TABELA*/'       and   /*CAMPOS_ASPAS*/; )");
// Ends in "begin" without a blank after it. The pieces are joined with nothing between them, so
// the blanks at the start of the following piece keep the words apart.
const QString SqlServerCorpo = QStringLiteral(
    R"(if (/*ACAO*/)    /*CAMPOS_COMANDO*/ begin   select @VID = next value for GER_LOG_SEQ;   select @VUSUVELTRA = -1;   select @VUSUVELTRA = max(USUARIO)   from GER_SESSAO_USUARIO   where ID_BANCO = @@SPID;   select @VMACHINE = HOSTNAME,          @VOSUSER = NT_USERNAME,          @VPROGRAMA = PROGRAM_NAME   from sys.sysprocesses   where spid = @@SPID;   insert into GER_LOG_SISTEMA     (LOG_NUM, TABELA, DATA_HORA, TIPO,      COMPUTADOR, USUARIO, PROGRAMA, USUARIO_VELTRA)     values     (@VID, '/*TABELA*/', CURRENT_TIMESTAMP, '/*SIGLA_TIPO*/',      @VMACHINE, @VOSUSER, @VPROGRAMA, @VUSUVELTRA);   open CUR_TRG_PK;   fetch next from CUR_TRG_PK into @NOMECOL, @TIPOCOL;   while @@FETCH_STATUS = 0   begin)");
const QString SqlServerBlocoNumero = QStringLiteral(
    R"(      if (@TIPOCOL = 'numeric')       begin            /*CASE_NUMERICO*/            insert into GER_LOG_CHAVE_NUMBER              (LOG_NUM, CAMPO, VALOR)              values              (@VID, @NOMECOL, @VCHAVENUM);       end;)");
const QString SqlServerBlocoChar = QStringLiteral(
    R"(      if (@TIPOCOL = 'char') or          (@TIPOCOL = 'varchar')       begin            /*CASE_CHAR*/            insert into GER_LOG_CHAVE_VARCHAR              (LOG_NUM, CAMPO, VALOR)              values              (@VID, @NOMECOL, @VCHAVECHA);       end;)");
const QString SqlServerBlocoData = QStringLiteral(
    R"(      if (@TIPOCOL = 'datetime')       begin            /*CASE_DATA*/            insert into GER_LOG_CHAVE_DATE              (LOG_NUM, CAMPO, VALOR)              values              (@VID, @NOMECOL, @VCHAVEDAT);       end;)");
// The "else" at the end frees both cursors when the update touched none of the watched columns.
// They were declared before the test, and where cursors are global by default their names would
// outlive the trigger and make the next declaration on that connection fail.
const QString SqlServerFimValores = QStringLiteral(
    R"(      fetch next from CUR_TRG_PK into @NOMECOL, @TIPOCOL;     end;     close CUR_TRG_PK;     deallocate CUR_TRG_PK;     open CUR_TRG_CAMPOS;     fetch next from CUR_TRG_CAMPOS into @NOMECOL, @TIPOCOL;     while @@FETCH_STATUS = 0     begin       if (@TIPOCOL = 'char') or          (@TIPOCOL = 'varchar') or          (@TIPOCOL = 'numeric') or          (@TIPOCOL = 'datetime') or          (@TIPOCOL = 'date')       begin         /*CASE_WHEN*/         if (@VVALOLDCHA is not null) or            (@VVALNEWCHA is not null)         begin           insert into GER_LOG_SISTEMA_CLOB             (LOG_NUM, CAMPO, VAL_ANTERIOR, VAL_POSTERIOR)             values             (@VID, @NOMECOL, @VVALOLDCHA, @VVALNEWCHA);         end;       end;       fetch next from CUR_TRG_CAMPOS into @NOMECOL, @TIPOCOL;     end;   close CUR_TRG_CAMPOS;   deallocate CUR_TRG_CAMPOS;   end;   else   begin     deallocate CUR_TRG_CAMPOS;     deallocate CUR_TRG_PK;   end; end; )");
// Needs no "else": on a delete INSERTED is empty and on an insert DELETED is empty, so the
// condition holds and the cursor is opened and freed.
const QString SqlServerFimCurto = QStringLiteral(
    R"(      fetch next from CUR_TRG_PK into @NOMECOL, @TIPOCOL;     end;     close CUR_TRG_PK;     deallocate CUR_TRG_PK;   end; end;)");

// Uses the same joins as CUR_TRG_PK in the trigger, and the two must stay in step. The cases are
// built from this list, and a PL/SQL case without "else" raises an error for a column it does not
// know. For the same reason a trigger has to be created again after its table's primary key
// changes.
const QString CatalogoChaveOracle = QStringLiteral(
    "select distinct UTC.COLUMN_NAME, UTC.DATA_TYPE from USER_TAB_COLUMNS UTC      inner join USER_CONSTRAINTS "
    "UCO on           (UTC.TABLE_NAME = UCO.TABLE_NAME)      inner join USER_CONS_COLUMNS UCC on           "
    "(UCO.CONSTRAINT_NAME = UCC.CONSTRAINT_NAME        and UTC.COLUMN_NAME = UCC.COLUMN_NAME) where "
    "UTC.TABLE_NAME = '%1' and   UCO.CONSTRAINT_TYPE = 'P'");
const QString CatalogoChaveSqlServer = QStringLiteral(
    "select COL.COLUMN_NAME, COL.DATA_TYPE from INFORMATION_SCHEMA.COLUMNS COL      inner join "
    "INFORMATION_SCHEMA.TABLE_CONSTRAINTS TCO on        (COL.TABLE_NAME = TCO.TABLE_NAME)      inner join "
    "INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE CCU on        (TCO.CONSTRAINT_NAME = CCU.CONSTRAINT_NAME     and "
    "COL.COLUMN_NAME = CCU.COLUMN_NAME)      where COL.TABLE_NAME = '%1'      and   TCO.CONSTRAINT_TYPE = "
    "'PRIMARY KEY'");

// Names are checked against these before anything is written into a statement.
const QString TabelaOracle = QStringLiteral("select TABLE_NAME from USER_TABLES where TABLE_NAME = :TABELA");
const QString TabelaSqlServer =
    QStringLiteral("select TABLE_NAME from INFORMATION_SCHEMA.TABLES where TABLE_NAME = :TABELA");
const QString ColunasOracle = QStringLiteral("select COLUMN_NAME from USER_TAB_COLUMNS where TABLE_NAME = :TABELA");
const QString ColunasSqlServer =
    QStringLiteral("select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = :TABELA");

// The upper limit has fifteen digits, matching VID, which is declared with fifteen digits in both
// trigger headers.
const QString CriaSequencia = QStringLiteral(
    "CREATE SEQUENCE GER_LOG_SEQ MINVALUE 1 MAXVALUE 999999999999999  START WITH 1 INCREMENT BY 1 CACHE 20");

// One letter or underscore, then up to 127 further characters. Names go unquoted into DDL, which
// takes no bind parameters, so empty names and names with quotes, blanks or dots are refused.
bool Identificador(const QString &Nome) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]{0,127}$"));
  return re.match(Nome).hasMatch();
}

// Statements whose failure means only that there was nothing to do.
void ExecutaIgnorandoFalha(data::Connection &Conexao, const QString &Comando) {
  try {
    Conexao.ExecuteDirect(Comando);
  } catch (const std::exception &) {
  }
}

}  // namespace

// Keeps the bare pointer, so the connection must outlive its use here. Null is accepted and
// answered with false; CriaGatilho then returns its error text without touching the database.
bool TLogSistema::SetaConexao(data::Connection *pConexao) {
  Conexao = pConexao;
  return Conexao != nullptr;
}

// Runs a catalogue query and returns one text per row, with a tab between the first two columns,
// such as "CODIGO", a tab and "NUMBER". Conexao is used unchecked; CriaGatilho tests it before any
// call gets here.
QStringList TLogSistema::ConsultaCatalogo(const QString &pComando, const QString &pTabela) {
  std::unique_ptr<data::Statement> st = Conexao->Prepare(pComando);
  // The key queries carry the table name in their text and have no parameter, so their caller
  // passes an empty table.
  if (st->HasParam(QStringLiteral("TABELA"))) st->SetParam(QStringLiteral("TABELA"), pTabela);
  st->Execute();
  QStringList linhas;
  while (st->Fetch()) {
    QString linha = QString::fromUtf8(st->GetText(0)).trimmed();
    if (st->Columns().size() > 1) linha += u'\t' + QString::fromUtf8(st->GetText(1)).trimmed();
    linhas << linha;
  }
  return linhas;
}

// Returns an empty text when the names are accepted, otherwise the refusal to show. The pattern
// test comes before the query, so a malformed table name is refused without asking the database.
QString TLogSistema::ValidaNomes(const QString &pGatilho, const QString &pTabela, QChar pTipo,
                                 const QStringList &pCampos, bool pOracle) {
  if (!Identificador(pGatilho)) return QStringLiteral("Nome de trigger inválido: [%1]").arg(pGatilho);
  if (!Identificador(pTabela) || ConsultaCatalogo(pOracle ? TabelaOracle : TabelaSqlServer, pTabela).isEmpty())
    return QStringLiteral("Tabela não encontrada no banco de dados: [%1]").arg(pTabela);
  // For inserts and deletes the column list is not checked, because CriaGatilho writes it into the
  // trigger for updates alone.
  if (pTipo != u'A') return {};
  // The comparison is case-sensitive: "nome" is refused when the catalogue says "NOME". An empty
  // list arrives as one empty name and is refused too.
  const QStringList colunas = ConsultaCatalogo(pOracle ? ColunasOracle : ColunasSqlServer, pTabela);
  for (const QString &campo : pCampos)
    if (!Identificador(campo) || !colunas.contains(campo))
      return QStringLiteral("Campo não encontrado na tabela %1: [%2]").arg(pTabela, campo);
  return {};
}

// Builds up to three case expressions, for numeric, character and date key columns, and notes
// which types occur. It compares with the sPvTipo fields, so CriaGatilho must have set them for
// the right database. Deletes read the old row, inserts and updates the new one.
TLogSistema::TCasosChave TLogSistema::MontaCasosChave(const QString &pTabela, QChar pTipo, bool pOracle) {
  const QString linha = pTipo == u'E' ? (pOracle ? QStringLiteral(":OLD") : QStringLiteral(" DELETED; "))
                                      : (pOracle ? QStringLiteral(":NEW") : QStringLiteral(" INSERTED; "));
  TCasosChave casos;
  auto acrescenta = [&](QString &caso, const QString &tipo, const QString &variavel, const QString &coluna) {
    // The first column of a group opens its case and records the type. A CHAR and a VARCHAR2 key
    // column share one group, so only the first of the two types is noted, which is enough to
    // declare their common variable.
    if (caso.isEmpty()) {
      casos.tipos << tipo;
      caso = pOracle ? QStringLiteral(" case ") : QStringLiteral("select @%1 = case ").arg(variavel);
    }
    if (pOracle)
      caso += QStringLiteral(" when TMP_CURSOR.COLUMN_NAME = '%1' then %2 := %3.%1;").arg(coluna, variavel, linha);
    else
      caso += QStringLiteral(" when @NOMECOL = '%1' then %1").arg(coluna);
  };
  const QString consulta = (pOracle ? CatalogoChaveOracle : CatalogoChaveSqlServer).arg(pTabela);
  for (const QString &registro : ConsultaCatalogo(consulta, {})) {
    const QString coluna = registro.section(u'\t', 0, 0);
    const QString tipo = registro.section(u'\t', 1, 1);
    // A key column of a type not listed here gets no case; the trigger's own type tests pass over
    // it as well.
    if (tipo == sPvTipoNumber)
      acrescenta(casos.numero, tipo, QStringLiteral("VCHAVENUM"), coluna);
    else if (tipo == sPvTipoChar || tipo == sPvTipoVarchar)
      acrescenta(casos.caracter, tipo, QStringLiteral("VCHAVECHA"), coluna);
    else if (tipo == sPvTipoDate)
      acrescenta(casos.data, tipo, QStringLiteral("VCHAVEDAT"), coluna);
  }
  // For a numeric key CODIGO on insert, Oracle gets "case when TMP_CURSOR.COLUMN_NAME = 'CODIGO'
  // then VCHAVENUM := :NEW.CODIGO; end case;" and SQL Server "select @VCHAVENUM = case when
  // @NOMECOL = 'CODIGO' then CODIGO end from INSERTED;".
  const QString fim = pOracle ? QStringLiteral(" end case; ") : QStringLiteral(" end from ") + linha;
  for (QString *caso : {&casos.numero, &casos.caracter, &casos.data})
    if (!caso->isEmpty()) *caso += fim;
  return casos;
}

// Restricts an update trigger to statements that name a watched column. Columns A and B on Oracle
// give " and ((UPDATING('A')) or(UPDATING('B')))"; SQL Server takes the column unquoted, as in
// update(A).
QString TLogSistema::MontaCondicaoCampos(const QString &pEvento, const QStringList &pCampos, bool pOracle) {
  QString r = QStringLiteral(" and (");
  for (const QString &campo : pCampos)
    r += pOracle ? QStringLiteral("(%1('%2')) or").arg(pEvento, campo) : QStringLiteral("(%1(%2)) or").arg(pEvento, campo);
  // Cuts the last " or", which is three characters. An empty list would lose part of " and ("
  // instead, but ValidaNomes has refused it by then.
  r.chop(3);
  return r + u')';
}

// Makes one branch per watched column, taken when the cursor stands on that column and the
// statement updated it. Oracle's branch assigns the old and new values itself.
QString TLogSistema::MontaCasosValores(const QStringList &pCampos, bool pSqlServer) {
  QString lista;
  for (const QString &c : pCampos) {
    if (pSqlServer)
      lista += QStringLiteral(" when @NOMECOL = '%1' and update(%1) then cast(%1 as varchar(max)) ").arg(c);
    else
      lista += QStringLiteral(" when (TMP_CURSOR.COLUMN_NAME = '%1') and (UPDATING('%1')) then ").arg(c) +
               QStringLiteral(" VVALOLDCHA := :OLD.%1; ").arg(c) + QStringLiteral(" VVALNEWCHA := :NEW.%1;").arg(c);
  }
  // SQL Server reads the two values from different tables, so the same branches are used twice,
  // once over DELETED and once over INSERTED. A column without a branch yields null in both, and
  // the trigger then writes no value row.
  if (!pSqlServer) return lista;
  return QStringLiteral(" select @VVALOLDCHA =  case ") + lista + QStringLiteral(" else null end from DELETED; ") +
         QStringLiteral(" select @VVALNEWCHA =  case ") + lista + QStringLiteral(" else null end from INSERTED; ");
}

QString TLogSistema::CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo,
                                 const QString &pCampos, const QString &pBancoDados) {
  if (!Conexao) return QStringLiteral("Erro ao criar a Trigger");
  const bool oracle = pBancoDados == u"ORACLE";
  // Only the first letter counts, in upper case: "Exclusao" gives E, "Inclusao" gives I, and
  // anything else, even an empty text, is treated as an update. This letter is also what the
  // trigger stores in TIPO.
  const QChar tipo = pTipo.startsWith(u'E') ? u'E' : pTipo.startsWith(u'I') ? u'I' : u'A';
  // Split at bare commas without trimming, so "A, B" yields " B", which ValidaNomes refuses
  // because of the blank.
  const QStringList campos = pCampos.split(u',');

  // Must run before MontaCasosChave and the declarations below, which compare catalogue types with
  // these fields.
  if (oracle) {
    sPvTipoNumber = QStringLiteral("NUMBER");
    sPvTipoChar = QStringLiteral("CHAR");
    sPvTipoVarchar = QStringLiteral("VARCHAR2");
    sPvTipoDate = QStringLiteral("DATE");
  } else {
    sPvTipoNumber = QStringLiteral("numeric");
    sPvTipoChar = QStringLiteral("char");
    sPvTipoVarchar = QStringLiteral("varchar");
    sPvTipoDate = QStringLiteral("datetime");
  }
  if (QString recusa = ValidaNomes(pGatilho, pTabela, tipo, campos, oracle); !recusa.isEmpty()) return recusa;

  // The trigger body draws its numbers from this sequence. An already existing sequence makes the
  // statement fail, which is ignored. It comes after the validation, so refused names leave the
  // database as it was.
  ExecutaIgnorandoFalha(*Conexao, CriaSequencia);

  const QString evento = tipo == u'E' ? QStringLiteral("delete") : tipo == u'I' ? QStringLiteral("insert") : QStringLiteral("update");
  QString condicao;
  if (oracle)
    condicao = tipo == u'E' ? QStringLiteral("DELETING") : tipo == u'I' ? QStringLiteral("INSERTING") : QStringLiteral("UPDATING");
  else
    condicao = tipo == u'E'   ? QStringLiteral("not exists(select * from INSERTED)")
               : tipo == u'I' ? QStringLiteral("not exists(select * from DELETED)")
                              : QStringLiteral("exists(select * from INSERTED) and exists(select * from DELETED)");

  // Only the header is filled here; each later piece has its own markers replaced before it is
  // appended. The "of" list exists in the Oracle header alone, so on SQL Server the column filter
  // rests on MontaCondicaoCampos.
  QString texto = oracle ? OracleCabecalho : SqlServerCabecalho;
  texto.replace(QStringLiteral("/*NOME_TRIGGER*/"), pGatilho)
      .replace(QStringLiteral("/*TIPO*/"), evento)
      .replace(QStringLiteral("/*TABELA*/"), pTabela);
  // The column list belongs to the event only for changes; elsewhere it has no place.
  if (oracle)
    texto.replace(QStringLiteral("/*CAMPOS*/"),
                  tipo == u'A' && !pCampos.isEmpty() ? QStringLiteral(" of ") + pCampos : QStringLiteral(" "));

  const TCasosChave casos = MontaCasosChave(pTabela, tipo, oracle);
  // Declares a variable for each key type in use, since the key blocks appended later assign to
  // it. Oracle's declarations end in a semicolon, while SQL Server's end in a comma because they
  // stand in the middle of one declare list.
  for (const QString &t : casos.tipos) {
    if (t == sPvTipoNumber)
      texto.replace(QStringLiteral("/*CHA_NUM*/"),
                    oracle ? QStringLiteral("VCHAVENUM number(17,2);") : QStringLiteral("@VCHAVENUM numeric(17,2),"));
    else if (t == sPvTipoChar || t == sPvTipoVarchar)
      texto.replace(QStringLiteral("/*CHA_CHA*/"),
                    oracle ? QStringLiteral("VCHAVECHA varchar2(100);") : QStringLiteral("@VCHAVECHA varchar(100),"));
    else if (t == sPvTipoDate)
      texto.replace(QStringLiteral("/*CHA_DAT*/"),
                    oracle ? QStringLiteral("VCHAVEDAT date;") : QStringLiteral("@VCHAVEDAT datetime,"));
  }
  for (const char *marca : {"/*CHA_NUM*/", "/*CHA_CHA*/", "/*CHA_DAT*/"}) texto.remove(QLatin1String(marca));

  if (tipo == u'A')
    texto += QString(oracle ? OracleCursorCampos : SqlServerCursorCampos)
                 .replace(QStringLiteral("/*TABELA*/"), pTabela)
                 .replace(QStringLiteral("/*CAMPOS_ASPAS*/"),
                          ZynUtils::MontaSQLInListas(QStringLiteral("COLUMN_NAME"), pCampos, 995, true));

  // Oracle tests a column with the predicate UPDATING, which is already in condicao, whereas SQL
  // Server's function is update(), the same word as the event.
  texto += QString(oracle ? OracleCorpo : SqlServerCorpo)
               .replace(QStringLiteral("/*ACAO*/"), condicao)
               .replace(QStringLiteral("/*CAMPOS_COMANDO*/"),
                        tipo == u'A' ? MontaCondicaoCampos(oracle ? condicao : evento, campos, oracle) : QString())
               .replace(QStringLiteral("/*TABELA*/"), pTabela)
               .replace(QStringLiteral("/*SIGLA_TIPO*/"), QString(tipo));

  // A block is added exactly when its case was built, which is also when its variable was
  // declared. Both follow from casos, so a new key type needs a change in all of these places.
  if (!casos.numero.isEmpty())
    texto += QString(oracle ? OracleBlocoNumero : SqlServerBlocoNumero).replace(QStringLiteral("/*CASE_NUMERICO*/"), casos.numero);
  if (!casos.caracter.isEmpty())
    texto += QString(oracle ? OracleBlocoChar : SqlServerBlocoChar).replace(QStringLiteral("/*CASE_CHAR*/"), casos.caracter);
  if (!casos.data.isEmpty())
    texto += QString(oracle ? OracleBlocoData : SqlServerBlocoData).replace(QStringLiteral("/*CASE_DATA*/"), casos.data);

  // The ending must match the event: the long one loops over CUR_TRG_CAMPOS, which is declared for
  // updates only.
  if (tipo == u'A')
    texto += QString(oracle ? OracleFimValores : SqlServerFimValores)
                 .replace(QStringLiteral("/*CASE_WHEN*/"), MontaCasosValores(campos, pBancoDados == u"SQLSERVER"));
  else
    texto += oracle ? OracleFimCurto : SqlServerFimCurto;

  // SQL Server has no "create or replace": the old trigger is dropped and the new one created in
  // one transaction (the caller's when one is open), so a failed creation brings the old one back.
  const auto cria = [&] {
    // On a first creation there is nothing to drop, so a failure of this statement is ignored.
    if (!oracle) ExecutaIgnorandoFalha(*Conexao, QStringLiteral("drop trigger ") + pGatilho);
    Conexao->ExecuteDirect(texto);
  };
  // Oracle needs no transaction here: one statement replaces the trigger, and DDL commits by
  // itself there, including whatever the caller had pending. Exceptions from the catalogue queries
  // further up are outside this try and reach the caller.
  try {
    if (oracle)
      cria();
    else
      data::InTransaction(*Conexao, cria);
  } catch (const std::exception &e) {
    return data::ErrorText(e);  // the creation's message, never a failing rollback's
  }
  return {};
}
