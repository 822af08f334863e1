/*
 * Checks the log-trigger text that TLogSistema::CriaGatilho produces and the order of the
 * statements it runs, with no database server. The fake connection answers catalogue queries from
 * tables held in memory, throws for chosen statement prefixes, and records the other statements
 * and the transaction marks in one ordered list. The statements it prepares keep a reference to
 * it, so it must outlive them. The tests fill the tables, hand the connection to SetaConexao, call
 * CriaGatilho, then compare the returned message and the recorded list. An empty message means
 * success; refusals and failed creations come back as text.
 */
#include "core/gatilhos/LogSistema.h"
#include "common/zynutils/SqlBuilders.h"
#include "platform/data/Connection.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The texts a trigger must have, written out whole for a few tables.
const QString EsperadoOracleAlteracao = QStringLiteral(
    R"(create or replace trigger TRG_LOG_CLIENTE after update  of NOME,CIDADE on GER_CLIENTE for each row d)"
    R"(eclare     VID number(15);     VUSUVELTRA number(5);     VCHAVENUM number(17,2);     VCHAVECHA varch)"
    R"(ar2(100);          VVALOLDCHA varchar2(4000);     VVALNEWCHA varchar2(4000);     VMACHINE varchar2(6)"
    R"(4);     VOSUSER  varchar2(30);     VPROGRAMA varchar2(64);     cursor CUR_TRG_PK is         select U)"
    R"(TC.COLUMN_NAME, UTC.DATA_TYPE         from USER_TAB_COLUMNS UTC              inner join USER_CONSTRA)"
    R"(INTS UCO on                   (UTC.TABLE_NAME = UCO.TABLE_NAME)              inner join USER_CONS_CO)"
    R"(LUMNS UCC on                   (UCO.CONSTRAINT_NAME = UCC.CONSTRAINT_NAME                and UTC.COL)"
    R"(UMN_NAME = UCC.COLUMN_NAME)         where UTC.TABLE_NAME = 'GER_CLIENTE'         and   UCO.CONSTRAIN)"
    R"(T_TYPE = 'P';     cursor CUR_TRG_CAMPOS is         select COLUMN_NAME, DATA_TYPE         from USER_T)"
    R"(AB_COLUMNS         where TABLE_NAME = 'GER_CLIENTE'         and   @INLIST@; begin   if (UPDATING)   )"
    R"(    and ((UPDATING('NOME')) or(UPDATING('CIDADE'))) then     select GER_LOG_SEQ.NEXTVAL     into VID)"
    R"(     from DUAL;     VUSUVELTRA := -1;     select max(USUARIO)     into VUSUVELTRA     from GER_SESSA)"
    R"(O_USUARIO     where ID_BANCO = USERENV('SESSIONID');     select distinct            MACHINE         )"
    R"(  ,OSUSER           ,PROGRAM       into VMACHINE, VOSUSER, VPROGRAMA       from V$SESSION       wher)"
    R"(e AUDSID = USERENV('SESSIONID');     insert into GER_LOG_SISTEMA       (LOG_NUM, TABELA, DATA_HORA, )"
    R"(TIPO,        COMPUTADOR, USUARIO, PROGRAMA, USUARIO_VELTRA)       values       (VID, 'GER_CLIENTE', )"
    R"(SYSDATE, 'A',        VMACHINE, VOSUSER, VPROGRAMA, VUSUVELTRA);     for TMP_CURSOR in CUR_TRG_PK loo)"
    R"(p       if (TMP_CURSOR.DATA_TYPE = 'NUMBER') then          case  when TMP_CURSOR.COLUMN_NAME = 'EMPR)"
    R"(ESA' then VCHAVENUM := :NEW.EMPRESA; end case;          insert into GER_LOG_CHAVE_NUMBER           ()"
    R"(LOG_NUM, CAMPO, VALOR)           values           (VID, TMP_CURSOR.COLUMN_NAME, VCHAVENUM);       en)"
    R"(d if;       if (TMP_CURSOR.DATA_TYPE = 'CHAR') or          (TMP_CURSOR.DATA_TYPE = 'VARCHAR2') then )"
    R"(         case  when TMP_CURSOR.COLUMN_NAME = 'CODIGO' then VCHAVECHA := :NEW.CODIGO; end case;      )"
    R"(    insert into GER_LOG_CHAVE_VARCHAR           (LOG_NUM, CAMPO, VALOR)           values           ()"
    R"(VID, TMP_CURSOR.COLUMN_NAME, VCHAVECHA);       end if;     end loop;     for TMP_CURSOR in CUR_TRG_C)"
    R"(AMPOS loop       if (TMP_CURSOR.DATA_TYPE = 'CHAR') or          (TMP_CURSOR.DATA_TYPE = 'VARCHAR2') )"
    R"(or          (TMP_CURSOR.DATA_TYPE = 'CLOB') or          (TMP_CURSOR.DATA_TYPE = 'NUMBER') or        )"
    R"(  (TMP_CURSOR.DATA_TYPE = 'DATE') then         case  when (TMP_CURSOR.COLUMN_NAME = 'NOME') and (UPD)"
    R"(ATING('NOME')) then  VVALOLDCHA := :OLD.NOME;  VVALNEWCHA := :NEW.NOME; when (TMP_CURSOR.COLUMN_NAME)"
    R"( = 'CIDADE') and (UPDATING('CIDADE')) then  VVALOLDCHA := :OLD.CIDADE;  VVALNEWCHA := :NEW.CIDADE;  )"
    R"(            else                   VVALOLDCHA := null;                   VVALNEWCHA := null;        )"
    R"( end case;         if (VVALOLDCHA is not null) or            (VVALNEWCHA is not null) then          )"
    R"( insert into GER_LOG_SISTEMA_CLOB             (LOG_NUM, CAMPO, VAL_ANTERIOR, VAL_POSTERIOR)         )"
    R"(    values             (VID, TMP_CURSOR.COLUMN_NAME, VVALOLDCHA, VVALNEWCHA);         end if;       )"
    R"(end if;     end loop;   end if; end;)");
// Deletion on SQL Server: the guard is that INSERTED has no rows, the key values are read from
// DELETED and the logged type is 'E'. The key holds a numeric and a datetime column, so @VCHAVENUM
// and @VCHAVEDAT are declared and @VCHAVECHA is not. There is no column cursor, since only the
// header and the key are logged. The pieces are cut in mid-word and join without a separator, so
// blanks at the cuts belong to the text.
const QString EsperadoSqlServerExclusao = QStringLiteral(
    R"(create trigger TRG_LOG_NOTA on FAT_NOTA after delete as begin   declare     @VID numeric(15),     @V)"
    R"(USUVELTRA numeric(5),     @VCHAVENUM numeric(17,2),          @VCHAVEDAT datetime,     @VVALOLDCHA va)"
    R"(rchar(max),     @VVALNEWCHA varchar(max),     @VMACHINE varchar(64),     @VOSUSER varchar(30),     @)"
    R"(VPROGRAMA varchar(64),     @NOMECOL varchar(30),     @TIPOCOL varchar(30);   declare     CUR_TRG_PK )"
    R"(cursor for         select COL.COLUMN_NAME, COL.DATA_TYPE         from INFORMATION_SCHEMA.COLUMNS COL)"
    R"(              inner join INFORMATION_SCHEMA.TABLE_CONSTRAINTS TCO on                  (COL.TABLE_NAM)"
    R"(E = TCO.TABLE_NAME)              inner join INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE CCU on       )"
    R"(           (TCO.CONSTRAINT_NAME = CCU.CONSTRAINT_NAME               and COL.COLUMN_NAME = CCU.COLUMN)"
    R"(_NAME)         where COL.TABLE_NAME = 'FAT_NOTA'        and   TCO.CONSTRAINT_TYPE = 'PRIMARY KEY';if)"
    R"( (not exists(select * from INSERTED))     begin   select @VID = next value for GER_LOG_SEQ;   select)"
    R"( @VUSUVELTRA = -1;   select @VUSUVELTRA = max(USUARIO)   from GER_SESSAO_USUARIO   where ID_BANCO = )"
    R"(@@SPID;   select @VMACHINE = HOSTNAME,          @VOSUSER = NT_USERNAME,          @VPROGRAMA = PROGRA)"
    R"(M_NAME   from sys.sysprocesses   where spid = @@SPID;   insert into GER_LOG_SISTEMA     (LOG_NUM, TA)"
    R"(BELA, DATA_HORA, TIPO,      COMPUTADOR, USUARIO, PROGRAMA, USUARIO_VELTRA)     values     (@VID, 'FA)"
    R"(T_NOTA', CURRENT_TIMESTAMP, 'E',      @VMACHINE, @VOSUSER, @VPROGRAMA, @VUSUVELTRA);   open CUR_TRG_)"
    R"(PK;   fetch next from CUR_TRG_PK into @NOMECOL, @TIPOCOL;   while @@FETCH_STATUS = 0   begin      if)"
    R"( (@TIPOCOL = 'numeric')       begin            select @VCHAVENUM = case  when @NOMECOL = 'NUMERO' th)"
    R"(en NUMERO end from  DELETED;             insert into GER_LOG_CHAVE_NUMBER              (LOG_NUM, CAM)"
    R"(PO, VALOR)              values              (@VID, @NOMECOL, @VCHAVENUM);       end;      if (@TIPOC)"
    R"(OL = 'datetime')       begin            select @VCHAVEDAT = case  when @NOMECOL = 'EMISSAO' then EMI)"
    R"(SSAO end from  DELETED;             insert into GER_LOG_CHAVE_DATE              (LOG_NUM, CAMPO, VAL)"
    R"(OR)              values              (@VID, @NOMECOL, @VCHAVEDAT);       end;      fetch next from C)"
    R"(UR_TRG_PK into @NOMECOL, @TIPOCOL;     end;     close CUR_TRG_PK;     deallocate CUR_TRG_PK;   end; )"
    R"(end;)");
// Update on SQL Server: old values come from DELETED, new ones and the key from INSERTED, and each
// column is cast to varchar(max) so one pair of variables serves them all. Both cursors are
// declared ahead of the if, which is why the else branch must deallocate them too. ComInLista
// fills in @INLIST@. The blank after the last end counts in the comparison.
const QString EsperadoSqlServerAlteracao = QStringLiteral(
    R"(create trigger TRG_LOG_TITULO on FIN_TITULO after update as begin   declare     @VID numeric(15),   )"
    R"(  @VUSUVELTRA numeric(5),          @VCHAVECHA varchar(100),          @VVALOLDCHA varchar(max),     @)"
    R"(VVALNEWCHA varchar(max),     @VMACHINE varchar(64),     @VOSUSER varchar(30),     @VPROGRAMA varchar)"
    R"((64),     @NOMECOL varchar(30),     @TIPOCOL varchar(30);   declare     CUR_TRG_PK cursor for       )"
    R"(  select COL.COLUMN_NAME, COL.DATA_TYPE         from INFORMATION_SCHEMA.COLUMNS COL              inn)"
    R"(er join INFORMATION_SCHEMA.TABLE_CONSTRAINTS TCO on                  (COL.TABLE_NAME = TCO.TABLE_NAM)"
    R"(E)              inner join INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE CCU on                  (TCO.C)"
    R"(ONSTRAINT_NAME = CCU.CONSTRAINT_NAME               and COL.COLUMN_NAME = CCU.COLUMN_NAME)         wh)"
    R"(ere COL.TABLE_NAME = 'FIN_TITULO'        and   TCO.CONSTRAINT_TYPE = 'PRIMARY KEY'; declare   CUR_TR)"
    R"(G_CAMPOS cursor for       select COLUMN_NAME, DATA_TYPE       from INFORMATION_SCHEMA.COLUMNS       )"
    R"(where TABLE_NAME = 'FIN_TITULO'       and   @INLIST@; if (exists(select * from INSERTED) and exists()"
    R"(select * from DELETED))     and ((update(VALOR)) or(update(SITUACAO))) begin   select @VID = next va)"
    R"(lue for GER_LOG_SEQ;   select @VUSUVELTRA = -1;   select @VUSUVELTRA = max(USUARIO)   from GER_SESSA)"
    R"(O_USUARIO   where ID_BANCO = @@SPID;   select @VMACHINE = HOSTNAME,          @VOSUSER = NT_USERNAME,)"
    R"(          @VPROGRAMA = PROGRAM_NAME   from sys.sysprocesses   where spid = @@SPID;   insert into GER)"
    R"(_LOG_SISTEMA     (LOG_NUM, TABELA, DATA_HORA, TIPO,      COMPUTADOR, USUARIO, PROGRAMA, USUARIO_VELT)"
    R"(RA)     values     (@VID, 'FIN_TITULO', CURRENT_TIMESTAMP, 'A',      @VMACHINE, @VOSUSER, @VPROGRAMA)"
    R"(, @VUSUVELTRA);   open CUR_TRG_PK;   fetch next from CUR_TRG_PK into @NOMECOL, @TIPOCOL;   while @@F)"
    R"(ETCH_STATUS = 0   begin      if (@TIPOCOL = 'char') or          (@TIPOCOL = 'varchar')       begin  )"
    R"(          select @VCHAVECHA = case  when @NOMECOL = 'TITULO' then TITULO end from  INSERTED;        )"
    R"(     insert into GER_LOG_CHAVE_VARCHAR              (LOG_NUM, CAMPO, VALOR)              values     )"
    R"(         (@VID, @NOMECOL, @VCHAVECHA);       end;      fetch next from CUR_TRG_PK into @NOMECOL, @TI)"
    R"(POCOL;     end;     close CUR_TRG_PK;     deallocate CUR_TRG_PK;     open CUR_TRG_CAMPOS;     fetch )"
    R"(next from CUR_TRG_CAMPOS into @NOMECOL, @TIPOCOL;     while @@FETCH_STATUS = 0     begin       if (@)"
    R"(TIPOCOL = 'char') or          (@TIPOCOL = 'varchar') or          (@TIPOCOL = 'numeric') or          )"
    R"((@TIPOCOL = 'datetime') or          (@TIPOCOL = 'date')       begin          select @VVALOLDCHA =  c)"
    R"(ase  when @NOMECOL = 'VALOR' and update(VALOR) then cast(VALOR as varchar(max))  when @NOMECOL = 'SI)"
    R"(TUACAO' and update(SITUACAO) then cast(SITUACAO as varchar(max))  else null end from DELETED;  selec)"
    R"(t @VVALNEWCHA =  case  when @NOMECOL = 'VALOR' and update(VALOR) then cast(VALOR as varchar(max))  w)"
    R"(hen @NOMECOL = 'SITUACAO' and update(SITUACAO) then cast(SITUACAO as varchar(max))  else null end fr)"
    R"(om INSERTED;          if (@VVALOLDCHA is not null) or            (@VVALNEWCHA is not null)         b)"
    R"(egin           insert into GER_LOG_SISTEMA_CLOB             (LOG_NUM, CAMPO, VAL_ANTERIOR, VAL_POSTE)"
    R"(RIOR)             values             (@VID, @NOMECOL, @VVALOLDCHA, @VVALNEWCHA);         end;       )"
    R"(end;       fetch next from CUR_TRG_CAMPOS into @NOMECOL, @TIPOCOL;     end;   close CUR_TRG_CAMPOS; )"
    R"(  deallocate CUR_TRG_CAMPOS;   end;   else   begin     deallocate CUR_TRG_CAMPOS;     deallocate CUR)"
    R"(_TRG_PK;   end; end; )");
// Insertion on Oracle into a table without a primary key: no VCHAVE variable is declared, and an
// insertion needs neither an "of" column list nor the CUR_TRG_CAMPOS cursor. The long runs of
// blanks where those parts would stand are expected as they are.
const QString EsperadoOracleInclusaoSemChave = QStringLiteral(
    R"(create or replace trigger TRG_LOG_AVISO after insert   on GER_AVISO for each row declare     VID num)"
    R"(ber(15);     VUSUVELTRA number(5);                    VVALOLDCHA varchar2(4000);     VVALNEWCHA varc)"
    R"(har2(4000);     VMACHINE varchar2(64);     VOSUSER  varchar2(30);     VPROGRAMA varchar2(64);     cu)"
    R"(rsor CUR_TRG_PK is         select UTC.COLUMN_NAME, UTC.DATA_TYPE         from USER_TAB_COLUMNS UTC  )"
    R"(            inner join USER_CONSTRAINTS UCO on                   (UTC.TABLE_NAME = UCO.TABLE_NAME)  )"
    R"(            inner join USER_CONS_COLUMNS UCC on                   (UCO.CONSTRAINT_NAME = UCC.CONSTRA)"
    R"(INT_NAME                and UTC.COLUMN_NAME = UCC.COLUMN_NAME)         where UTC.TABLE_NAME = 'GER_A)"
    R"(VISO'         and   UCO.CONSTRAINT_TYPE = 'P'; begin   if (INSERTING)       then     select GER_LOG_)"
    R"(SEQ.NEXTVAL     into VID     from DUAL;     VUSUVELTRA := -1;     select max(USUARIO)     into VUSUV)"
    R"(ELTRA     from GER_SESSAO_USUARIO     where ID_BANCO = USERENV('SESSIONID');     select distinct    )"
    R"(        MACHINE           ,OSUSER           ,PROGRAM       into VMACHINE, VOSUSER, VPROGRAMA       f)"
    R"(rom V$SESSION       where AUDSID = USERENV('SESSIONID');     insert into GER_LOG_SISTEMA       (LOG_)"
    R"(NUM, TABELA, DATA_HORA, TIPO,        COMPUTADOR, USUARIO, PROGRAMA, USUARIO_VELTRA)       values    )"
    R"(   (VID, 'GER_AVISO', SYSDATE, 'I',        VMACHINE, VOSUSER, VPROGRAMA, VUSUVELTRA);     for TMP_CU)"
    R"(RSOR in CUR_TRG_PK loop     end loop;   end if; end;)");

// A recording stand-in for an Oracle or SQL Server connection: answers the catalogue queries from
// the tables it is given and keeps every statement it is asked to run. No server runs here, so
// the generated text is what these tests check.
class ConexaoCatalogo : public data::Connection {
 public:
  // What the fake catalogue knows about one table. The two lists answer different queries and are
  // not checked against each other.
  struct Tabela {
    // Returned one name per row, in this order; a column that is not here is refused by
    // CriaGatilho in an update trigger.
    QStringList colunas;
    std::vector<std::pair<QString, QString>> chave;  // primary-key columns and their types
  };
  // Only the kind is filled in; since nothing is really opened, the other parameters keep their
  // defaults.
  explicit ConexaoCatalogo(const QString &kind) : data::Connection(Parametros(kind)) {}
  // Static because it runs while the base class is still being built, before the members of this
  // class exist.
  static data::ConnectionParams Parametros(const QString &kind) {
    data::ConnectionParams p;
    p.kind = kind;
    return p;
  }

  // Looked up by exact name, so "ger_cliente" does not find "GER_CLIENTE". Statements read it when
  // they execute, so a test may fill it at any time before that.
  std::map<QString, Tabela> tabelas;
  std::set<QString> falham;     // statements starting with these fail
  // Transaction marks go into the same list, so one comparison proves where a statement stands
  // relative to the begin and the commit.
  QStringList executados;       // statements run, in order (catalogue queries left out)

  void Open() override {}
  void Close() override {}
  // Reports open without a call to Open, since the tests hand the connection over straight after
  // building it.
  bool IsOpen() const override { return true; }
  // Transactions show among the statements as "<inicio>", "<commit>" and "<rollback>".
  void StartTransaction(data::TransactionMode) override {
    executados << QStringLiteral("<inicio>");
    emTransacao = true;
  }
  void Commit() override {
    executados << QStringLiteral("<commit>");
    emTransacao = false;
  }
  void Rollback() override {
    executados << QStringLiteral("<rollback>");
    emTransacao = false;
  }
  // Reads the public flag, so a test can set emTransacao by hand and pose as a caller with an open
  // transaction, without an "<inicio>" in the list.
  bool InTransaction() const override { return emTransacao; }
  bool emTransacao = false;
  // Defined further down, because it needs the complete Comando.
  std::unique_ptr<data::Statement> Prepare(const QString &sql, bool namedParams) override;
};

// One prepared statement of the fake. The opening words of the SQL decide what Execute does: a
// known catalogue query produces rows, and other text is recorded as a statement that was run.
// Tables and failures are looked up through the connection at execution time, not when the
// statement is prepared.
class Comando : public data::Statement {
 public:
  Comando(ConexaoCatalogo &c, const QString &sql, bool named) : data::Statement(sql, named), c_(c) {}

  void Execute() override {
    // Failures come first, even for catalogue queries, so a failing statement leaves no trace in
    // executados. The exception carries the matching prefix, not the whole SQL, which keeps the
    // expected messages short.
    for (const QString &f : c_.falham)
      if (sql_.startsWith(f)) throw data::DatabaseError(QStringLiteral("falhou: ") + f, sql_);
    // Rows and position are reset so that a statement executed again with another parameter value
    // does not show the rows of the previous run.
    linhas_.clear();
    atual_ = -1;
    // Empty when no such parameter is bound, as in a drop or create statement; only the first two
    // branches below use it.
    const QString tabela = Parametro(QStringLiteral("TABELA"));
    // The existence check: one row with the name for a known table, no row for an unknown one.
    if (sql_.startsWith(u"select TABLE_NAME from")) {
      if (c_.tabelas.count(tabela)) linhas_.push_back({tabela.toStdString()});
    } else if (sql_.startsWith(u"select COLUMN_NAME from")) {
      // An unknown table gives an empty result, not an error, as a real catalogue view does.
      if (auto it = c_.tabelas.find(tabela); it != c_.tabelas.end())
        for (const QString &col : it->second.colunas) linhas_.push_back({col.toStdString()});
    } else if (sql_.startsWith(u"select distinct UTC.") || sql_.startsWith(u"select COL.COLUMN_NAME")) {
      // The key query carries the table name as a literal in its text, not as a parameter, so the
      // text itself is searched. The closing quote in the pattern keeps a table such as GER_AVISO
      // from matching a longer name that begins the same way.
      for (auto &[nome, t] : c_.tabelas)
        if (sql_.contains(QStringLiteral("TABLE_NAME = '%1'").arg(nome)))
          for (auto &[col, tipo] : t.chave) linhas_.push_back({col.toStdString(), tipo.toStdString()});
      // Name and type make two columns; this must be set before the default of one is applied
      // below.
      colunas_.resize(2);
    } else {
      // Returning here leaves query_ false, so IsQuery tells the caller that there are no rows to
      // fetch.
      c_.executados << sql_;
      return;
    }
    query_ = true;
    // Reached by the two queries that return names only. The column descriptions stay blank; just
    // their number is right.
    if (colunas_.empty()) colunas_.resize(1);
  }
  bool IsQuery() const override { return query_; }
  long long RowsAffected() const override { return 0; }
  const std::vector<data::ColumnInfo> &Columns() const override { return colunas_; }
  // The position starts at -1, so the first call moves to row 0. With two rows the calls give
  // true, true, false. The size is cast to int to keep the comparison signed.
  bool Fetch() override { return ++atual_ < int(linhas_.size()); }
  void CloseCursor() override {}
  // The catalogue rows are all text and have no null cells, so this and the numeric, date and
  // boolean getters return fixed values.
  bool IsNull(int) const override { return false; }
  std::int32_t GetInt32(int) const override { return 0; }
  std::int64_t GetInt64(int) const override { return 0; }
  double GetDouble(int) const override { return 0; }
  TDateTime GetDateTime(int) const override { return 0; }
  bool GetBool(int) const override { return false; }
  // Valid only after a Fetch that returned true, since the row index is not checked and starts at
  // -1. The view points into linhas_ and ends with the next Execute or with the statement.
  std::string_view GetText(int col) const override { return linhas_[size_t(atual_)][size_t(col)]; }
  QByteArray GetBytes(int col) const override { return QByteArray::fromStdString(linhas_[size_t(atual_)][size_t(col)]); }

 private:
  // Names and values are parallel lists in the base class, so the index of the name finds its
  // value. The match is exact, and an unknown name gives an empty text.
  QString Parametro(const QString &nome) const {
    for (size_t i = 0; i < paramNames_.size(); ++i)
      if (paramNames_[i] == nome) return paramValues_[i].value.toString();
    return {};
  }
  // Not owned; a statement must not be used after its connection is gone.
  ConexaoCatalogo &c_;
  std::vector<std::vector<std::string>> linhas_;
  std::vector<data::ColumnInfo> colunas_;
  int atual_ = -1;
  bool query_ = false;
};

std::unique_ptr<data::Statement> ConexaoCatalogo::Prepare(const QString &sql, bool namedParams) {
  return std::make_unique<Comando>(*this, sql, namedParams);
}

// CriaGatilho tries to create this sequence at each run that passes its name checks, on both kinds
// of database. The two blanks before START are part of the text.
const QString Sequencia = QStringLiteral(
    "CREATE SEQUENCE GER_LOG_SEQ MINVALUE 1 MAXVALUE 999999999999999  START WITH 1 INCREMENT BY 1 CACHE 20");

// The IN list comes from MontaSQLInListas at run time, so these tests fix where it stands in the
// trigger but not how it is written. The text is taken by value because replace changes it in
// place, and the shared constant must stay whole.
QString ComInLista(QString esperado, const QString &campos) {
  return esperado.replace(QStringLiteral("@INLIST@"),
                          ZynUtils::MontaSQLInListas(QStringLiteral("COLUMN_NAME"), campos, 995, true));
}

}  // namespace

// Covers insertion, update and deletion with four triggers, each made by a fresh TLogSistema, and
// compares the complete statement list character for character.
TEST(LogSistema, TextosDosGatilhosPorFormaETipo) {
  ConexaoCatalogo oracle(QStringLiteral("ORACLE"));
  // The key mixes types on purpose: EMPRESA goes to the NUMBER branch and CODIGO to the character
  // branch, while FOTO, a BLOB, does not appear in the expected trigger.
  oracle.tabelas[QStringLiteral("GER_CLIENTE")] = {
      {"EMPRESA", "CODIGO", "NOME", "CIDADE", "FOTO"},
      {{"EMPRESA", "NUMBER"}, {"CODIGO", "VARCHAR2"}, {"FOTO", "BLOB"}}};
  // The empty second list is the case of a table without a primary key.
  oracle.tabelas[QStringLiteral("GER_AVISO")] = {{"TEXTO"}, {}};
  ConexaoCatalogo sqlServer(QStringLiteral("SQLSERVER"));
  // SEQ is an int, a type for which the expected trigger has no branch, so only NUMERO and EMISSAO
  // are logged as keys.
  sqlServer.tabelas[QStringLiteral("FAT_NOTA")] = {
      {"NUMERO", "EMISSAO", "SEQ"}, {{"NUMERO", "numeric"}, {"EMISSAO", "datetime"}, {"SEQ", "int"}}};
  sqlServer.tabelas[QStringLiteral("FIN_TITULO")] = {{"TITULO", "VALOR", "SITUACAO"}, {{"TITULO", "char"}}};

  // The connection is held by reference, so what a case runs is recorded in the object built
  // above. The type may be a letter or a word: "Exclusao" is expected to give the same 'E' as the
  // letter.
  struct Caso {
    ConexaoCatalogo &conexao;
    QString gatilho, tabela, tipo, campos, banco, esperado;
    QString dropAntes;  // SQL Server drops the old trigger first
  } casos[] = {
      {oracle, "TRG_LOG_CLIENTE", "GER_CLIENTE", "A", "NOME,CIDADE", "ORACLE",
       ComInLista(EsperadoOracleAlteracao, "NOME,CIDADE"), {}},
      {oracle, "TRG_LOG_AVISO", "GER_AVISO", "I", "", "ORACLE", EsperadoOracleInclusaoSemChave, {}},
      {sqlServer, "TRG_LOG_NOTA", "FAT_NOTA", "Exclusao", "", "SQLSERVER", EsperadoSqlServerExclusao,
       "drop trigger TRG_LOG_NOTA"},
      {sqlServer, "TRG_LOG_TITULO", "FIN_TITULO", "A", "VALOR,SITUACAO", "SQLSERVER",
       ComInLista(EsperadoSqlServerAlteracao, "VALOR,SITUACAO"), "drop trigger TRG_LOG_TITULO"},
  };
  for (Caso &c : casos) {
    SCOPED_TRACE(c.gatilho.toStdString());
    // Each connection serves two cases; without this the second would also see the statements of
    // the first.
    c.conexao.executados.clear();
    TLogSistema log;
    ASSERT_TRUE(log.SetaConexao(&c.conexao));
    EXPECT_EQ(log.CriaGatilho(c.gatilho, c.tabela, c.tipo, c.campos, c.banco), "");
    // The sequence stands first and outside the transaction, so undoing a failed trigger does not
    // undo the sequence.
    QStringList esperados{Sequencia};
    // Oracle replaces a trigger in one "create or replace" statement and needs no transaction
    // around it. SQL Server needs a drop and a create, which are expected between a begin and a
    // commit.
    if (c.dropAntes.isEmpty())
      esperados << c.esperado;
    else
      esperados << QStringLiteral("<inicio>") << c.dropAntes << c.esperado << QStringLiteral("<commit>");
    EXPECT_EQ(c.conexao.executados, esperados);
  }
}

// Runs the same creation under different sets of failing statements, to show which errors are
// swallowed, which come back as text and who ends the transaction.
TEST(LogSistema, FalhasDeSequenciaEDropSaoIgnoradasEAdaCriacaoVolta) {
  ConexaoCatalogo c(QStringLiteral("SQLSERVER"));
  c.tabelas[QStringLiteral("FAT_NOTA")] = {{"NUMERO"}, {{"NUMERO", "numeric"}}};
  // All three steps fail here, yet only the message of the last one comes back: the sequence may
  // already exist and the trigger may not exist yet.
  c.falham = {QStringLiteral("CREATE SEQUENCE"), QStringLiteral("drop trigger"), QStringLiteral("create trigger")};
  TLogSistema log;
  log.SetaConexao(&c);
  EXPECT_EQ(log.CriaGatilho("TRG_LOG_NOTA", "FAT_NOTA", "I", "", "SQLSERVER"), "falhou: create trigger");
  // The type names follow the database kind; the Oracle texts above compare with 'NUMBER' and
  // 'DATE' instead.
  EXPECT_EQ(log.sPvTipoNumber, "numeric");
  EXPECT_EQ(log.sPvTipoDate, "datetime");
  // Statements that throw are not recorded, so only the transaction marks are left.
  EXPECT_EQ(c.executados, (QStringList{"<inicio>", "<rollback>"}));
  // Drop and create share one transaction: a failed creation rolls the drop back.
  c.falham = {QStringLiteral("create trigger")};
  c.executados.clear();
  EXPECT_EQ(log.CriaGatilho("TRG_LOG_NOTA", "FAT_NOTA", "I", "", "SQLSERVER"), "falhou: create trigger");
  // Now the sequence and the drop succeed and are recorded; the failed create shows only through
  // the rollback that follows.
  EXPECT_EQ(c.executados, (QStringList{Sequencia, "<inicio>", "drop trigger TRG_LOG_NOTA", "<rollback>"}));
  // Inside the caller's transaction the caller ends it.
  c.falham.clear();
  c.executados.clear();
  // Set directly, not through StartTransaction, so the list stays free of marks.
  c.emTransacao = true;
  EXPECT_EQ(log.CriaGatilho("TRG_LOG_NOTA", "FAT_NOTA", "I", "", "SQLSERVER"), "");
  // The sequence, the drop and the create, with no "<inicio>" of its own.
  EXPECT_EQ(c.executados.size(), 3);
  EXPECT_FALSE(c.executados.contains(QStringLiteral("<commit>")));
  EXPECT_TRUE(c.emTransacao);

  TLogSistema semConexao;
  // A null connection is refused with false, and CriaGatilho then answers with a fixed message.
  EXPECT_FALSE(semConexao.SetaConexao(nullptr));
  EXPECT_EQ(semConexao.CriaGatilho("T", "FAT_NOTA", "I", "", "SQLSERVER"), "Erro ao criar a Trigger");

  // A catalogue that cannot be read stops the generation before anything runs.
  ConexaoCatalogo quebrada(QStringLiteral("ORACLE"));
  // This prefix matches all the catalogue queries. Their error goes through to the caller as an
  // exception, unlike a failed creation, which is returned as text.
  quebrada.falham = {QStringLiteral("select")};
  TLogSistema outro;
  outro.SetaConexao(&quebrada);
  EXPECT_THROW(outro.CriaGatilho("TRG", "GER_CLIENTE", "A", "NOME", "ORACLE"), data::DatabaseError);
  EXPECT_TRUE(quebrada.executados.isEmpty());
}

// Trigger, table and column names are written into the SQL text itself, where a bound parameter
// cannot stand, so each one must pass a check before any statement is built from it.
TEST(LogSistema, NomesForaDoCatalogoSaoRecusadosSemExecutarNada) {
  ConexaoCatalogo c(QStringLiteral("ORACLE"));
  c.tabelas[QStringLiteral("GER_CLIENTE")] = {{"EMPRESA", "NOME"}, {{"EMPRESA", "NUMBER"}}};
  // The rows fix three rules: a trigger name may not hold a blank or a semicolon, the table name
  // must match in case, and an empty column list on an update counts as one column with an empty
  // name, hence the "[]". In "NOME,FOTO" only the missing name is reported.
  struct Caso {
    const char *gatilho, *tabela, *tipo, *campos, *mensagem;
  } casos[] = {
      {"TRG X", "GER_CLIENTE", "I", "", "Nome de trigger inválido: [TRG X]"},
      {"TRG;drop table GER_CLIENTE", "GER_CLIENTE", "I", "", "Nome de trigger inválido: [TRG;drop table GER_CLIENTE]"},
      {"TRG", "GER_CLIENTE' or '1'='1", "I", "", "Tabela não encontrada no banco de dados: [GER_CLIENTE' or '1'='1]"},
      {"TRG", "ger_cliente", "E", "", "Tabela não encontrada no banco de dados: [ger_cliente]"},
      {"TRG", "GER_CLIENTE", "A", "NOME,FOTO", "Campo não encontrado na tabela GER_CLIENTE: [FOTO]"},
      {"TRG", "GER_CLIENTE", "A", "NOME')) or (1=1", "Campo não encontrado na tabela GER_CLIENTE: [NOME')) or (1=1]"},
      {"TRG", "GER_CLIENTE", "A", "", "Campo não encontrado na tabela GER_CLIENTE: []"},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.mensagem);
    TLogSistema log;
    log.SetaConexao(&c);
    // The messages have accents and are UTF-8 in the source, so they are decoded explicitly before
    // the comparison.
    EXPECT_EQ(log.CriaGatilho(k.gatilho, k.tabela, k.tipo, k.campos, "ORACLE"), QString::fromUtf8(k.mensagem));
  }
  // The list is not cleared between the cases, so this one check covers them all, including the
  // sequence, which must not be created for a refused name.
  EXPECT_TRUE(c.executados.isEmpty());
  // Columns are checked only where they are used: a deletion trigger ignores the list.
  TLogSistema log;
  log.SetaConexao(&c);
  // FOTO is not a column of this table, yet the deletion trigger is created without an error.
  EXPECT_EQ(log.CriaGatilho("TRG", "GER_CLIENTE", "E", "FOTO", "ORACLE"), "");
}
