/*
 * Turns a grid's key into SQL on the two layout tables, and rows back into the structs callers
 * use. The statement pieces at the top are shared, so reads, deletes and inserts agree on which
 * rows a key covers. Column writes split by mode: the direct mode binds parameters on the
 * connection, the remote mode builds whole statement text and passes it to the proxy. The
 * configuration methods use the connection alone, and three of them dereference it unchecked. A
 * replacement runs its delete and inserts inside one transaction, so both take effect or neither
 * does.
 */
#include "core/layoutsgrade/LayoutsGrade.h"

#include "core/conexao/prxVeltra.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/data/Connection.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/Strings.h"

namespace LayoutsGrade {

namespace {

// The leading space matters in all three clauses, since callers append them directly to a table
// name. This one covers all the columns of one grid, for reading and for deleting.
const QString kOndeColunas = QStringLiteral(" WHERE USUARIO = :USUARIO AND NOME_UNIT = :NOME_UNIT AND NOME_GRID = :NOME_GRID");
// The order by makes this clause fit only selects; it gives the list and the editing dataset their
// order by number.
const QString kOndeGrade =
    QStringLiteral("  where USUARIO  = :USUARIO and NOME_UNIT = :NOME_UNIT and NOME_GRID = :NOME_GRID order by CONTADOR");
const QString kOndeConfiguracao = QStringLiteral(
    " where USUARIO   = :USUARIO and NOME_UNIT = :NOME_UNIT and NOME_GRID = :NOME_GRID and CONTADOR  = :CONTADOR");

// Binds by name, so the statement must carry exactly these three placeholders, wherever they stand
// in its text.
void Chaves(data::Statement &st, const TChave &c) {
  st.SetParam(QStringLiteral("USUARIO"), c.Usuario);
  st.SetParam(QStringLiteral("NOME_UNIT"), c.Unit);
  st.SetParam(QStringLiteral("NOME_GRID"), c.Grade);
}

void ChavesConfiguracao(data::Statement &st, const TChave &c, int contador) {
  Chaves(st, c);
  st.SetParam(QStringLiteral("CONTADOR"), contador);
}

// LeColuna reverses this by comparing with "S": a null or any other stored text reads as not
// fixed.
QString Fixo(bool fixo) { return fixo ? QStringLiteral("S") : QStringLiteral("N"); }

// InsereColunaTexto repeats this column list for the proxy; a column added to one must be added to
// the other.
const QString kInsereColuna = QStringLiteral(
    "INSERT INTO GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO)"
    " VALUES (:USUARIO, :NOME_UNIT, :NOME_GRID, :NOME_CAMPO, :POSICAO, :LARGURA, :FIXO, :TITULO_CAMPO)");

// Sets every parameter on each call, so GravaColunas can run one prepared statement again and
// again without a value left over from the previous column.
void InsereColunaLocal(data::Statement &st, const TChave &Chave, const TColuna &c) {
  Chaves(st, Chave);
  st.SetParam(QStringLiteral("NOME_CAMPO"), c.Campo);
  st.SetParam(QStringLiteral("POSICAO"), c.Posicao);
  st.SetParam(QStringLiteral("LARGURA"), c.Largura);
  st.SetParam(QStringLiteral("FIXO"), Fixo(c.Fixo));
  st.SetParam(QStringLiteral("TITULO_CAMPO"), c.Titulo);
  st.Execute();
}

// A column row as the database gives it: NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO from
// the column Primeira on.
TColuna LeColuna(data::Statement &st, int Primeira) {
  auto texto = [&](int c) {
    if (st.IsNull(c)) return QString();
    const std::string_view t = st.GetText(c);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
  };
  const int p = Primeira;
  // Primeira shifts all five reads: LeColunasDaUnit passes 1 because the grid's name is column 0,
  // so position is read from 2, width from 3, the fixed flag from 4 and the caption from 5. The
  // null defaults 0 and 64 match those of TColuna.
  return {texto(p), st.IsNull(p + 1) ? 0 : st.GetInt32(p + 1), st.IsNull(p + 2) ? 64 : st.GetInt32(p + 2),
          texto(p + 3) == u"S", texto(p + 4)};
}

// The proxy of the remote mode takes statement text only: every value goes through the one
// literal builder.

QString InsereColunaTexto(const TChave &c, const TColuna &col) {
  using runtime::IntToStr;
  using runtime::QuotedStr;
  // Only order ties a value to its column here. Position 2, width 80 and fixed true give the piece
  // 2, 80, 'S' between the field name and the caption.
  return QStringLiteral("INSERT INTO GER_USUARIO_GRID (USUARIO, NOME_UNIT, NOME_GRID, NOME_CAMPO, POSICAO, LARGURA,"
                        " FIXO, TITULO_CAMPO) VALUES (") +
         IntToStr(c.Usuario) + QStringLiteral(", ") + QuotedStr(c.Unit) + QStringLiteral(", ") + QuotedStr(c.Grade) +
         QStringLiteral(", ") + QuotedStr(col.Campo) + QStringLiteral(", ") + IntToStr(col.Posicao) +
         QStringLiteral(", ") + IntToStr(col.Largura) + QStringLiteral(", ") + QuotedStr(Fixo(col.Fixo)) +
         QStringLiteral(", ") + QuotedStr(col.Titulo) + u')';
}

}  // namespace

QString TextoRemoveColunas(const TChave &Chave) {
  return QStringLiteral("DELETE FROM GER_USUARIO_GRID WHERE USUARIO = ") + runtime::IntToStr(Chave.Usuario) +
         QStringLiteral(" AND NOME_UNIT = ") + runtime::QuotedStr(Chave.Unit) + QStringLiteral(" AND NOME_GRID = ") +
         runtime::QuotedStr(Chave.Grade);
}

// Inside the initialisers the names mean the parameters, not the members. Upper-casing here lets
// the equality tests in the SQL match whatever case the caller used; assigning to a member later
// bypasses it.
TChave::TChave(int Usuario, const QString &Unit, const QString &Grade)
    : Usuario(Usuario), Unit(runtime::AnsiUpperCase(Unit)), Grade(runtime::AnsiUpperCase(Grade)) {}

// The comparison is exact and case-sensitive: "DATASNAP" selects the remote mode, while "DataSnap"
// or an empty text selects the direct one.
TLayoutsGrade::TLayoutsGrade(data::Connection *Conexao, const QString &Tecnologia, TdmConexaoServerClient *Proxy)
    : conexao_(Conexao), proxy_(Proxy), remoto_(Tecnologia == u"DATASNAP") {}

// Asks the connection at each call, so the answer changes when it is opened or closed during this
// object's life.
bool TLayoutsGrade::Local() const { return !remoto_ && conexao_ && conexao_->IsOpen(); }

std::vector<TColuna> TLayoutsGrade::LeColunas(const TChave &Chave) const {
  std::vector<TColuna> colunas;
  // The remote mode reads through a remote server, of which this build has none: with a
  // connection it reads over it, as the direct mode does.
  if (!conexao_ || !conexao_->IsOpen()) return colunas;
  auto st = conexao_->Prepare(
      QStringLiteral("SELECT NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO FROM GER_USUARIO_GRID") + kOndeColunas);
  Chaves(*st, Chave);
  st->Execute();
  while (st->Fetch()) colunas.push_back(LeColuna(*st, 0));
  return colunas;
}

std::vector<TColunaDaUnit> TLayoutsGrade::LeColunasDaUnit(int Usuario, const QString &Unit) const {
  std::vector<TColunaDaUnit> colunas;
  if (!Local()) return colunas;
  // No grid filter, so kOndeColunas does not fit; the grid's name is selected first to tell the
  // rows apart.
  auto st = conexao_->Prepare(
      QStringLiteral("SELECT NOME_GRID, NOME_CAMPO, POSICAO, LARGURA, FIXO, TITULO_CAMPO FROM GER_USUARIO_GRID WHERE "
                     "USUARIO = :USUARIO AND NOME_UNIT = :NOME_UNIT"));
  st->SetParam(QStringLiteral("USUARIO"), Usuario);
  // No TChave is built here, so the unit must be upper-cased by hand to match the stored names.
  st->SetParam(QStringLiteral("NOME_UNIT"), runtime::AnsiUpperCase(Unit));
  st->Execute();
  while (st->Fetch()) {
    const std::string_view g = st->IsNull(0) ? std::string_view() : st->GetText(0);
    // Braces evaluate from left to right, so the name is copied into a QString before LeColuna
    // reads on from the same statement.
    colunas.push_back({QString::fromUtf8(g.data(), qsizetype(g.size())), LeColuna(*st, 1)});
  }
  return colunas;
}

bool TLayoutsGrade::InsereColuna(const TChave &Chave, const TColuna &Coluna) const {
  if (remoto_) return proxy_ && proxy_->ExecutaDML(InsereColunaTexto(Chave, Coluna), false);
  if (!conexao_ || !conexao_->IsOpen()) return false;
  // Preparing is inside the try too. Only DataError becomes false; other exceptions go on to the
  // caller.
  try {
    auto st = conexao_->Prepare(kInsereColuna);
    InsereColunaLocal(*st, Chave, Coluna);
    return true;
  } catch (const data::DataError &) {
    return false;
  }
}

bool TLayoutsGrade::GravaColunas(const TChave &Chave, const std::vector<TColuna> &Colunas) const {
  if (remoto_) {
    if (!proxy_ || !proxy_->IniciaTransacao()) return false;
    bool ok = proxy_->ExecutaDML(TextoRemoveColunas(Chave), false);
    // The test of ok stops at the first refusal: with three columns and the second refused, the
    // third is not sent and the rollback follows. An empty list leaves just the delete.
    for (size_t i = 0; ok && i < Colunas.size(); ++i) ok = proxy_->ExecutaDML(InsereColunaTexto(Chave, Colunas[i]), false);
    if (!ok) {
      proxy_->RollbackTransacao();
      return false;
    }
    return proxy_->ComitaTransacao();
  }
  if (!conexao_ || !conexao_->IsOpen()) return false;
  data::Connection &con = *conexao_;
  try {
    // The catch stands outside the transaction call, so an error in any insert first leaves the
    // lambda, ending the transaction's work, and only then becomes false.
    data::InTransactionWhole(con, [&] {
      auto apaga = con.Prepare(QStringLiteral("DELETE FROM GER_USUARIO_GRID") + kOndeColunas);
      Chaves(*apaga, Chave);
      apaga->Execute();
      auto insere = con.Prepare(kInsereColuna);
      for (const TColuna &c : Colunas) InsereColunaLocal(*insere, Chave, c);
    });
    return true;
  } catch (const data::DataError &) {
    return false;
  }
}

void TLayoutsGrade::RemoveColunas(const TChave &Chave) const {
  if (remoto_) {
    if (proxy_) proxy_->ExecutaDML(TextoRemoveColunas(Chave), false);
    return;
  }
  if (!conexao_ || !conexao_->IsOpen()) return;
  // No try here: a database error of the direct mode reaches the caller, unlike in GravaColunas.
  auto st = conexao_->Prepare(QStringLiteral("DELETE FROM GER_USUARIO_GRID") + kOndeColunas);
  Chaves(*st, Chave);
  st->Execute();
}

std::optional<QByteArray> TLayoutsGrade::LeConfiguracao(const TChave &Chave, int Contador) const {
  auto st = conexao_->Prepare(QStringLiteral("select CONFIGURACAO from GER_GRID_USUARIO") + kOndeConfiguracao);
  ChavesConfiguracao(*st, Chave, Contador);
  st->Execute();
  if (!st->Fetch()) return std::nullopt;
  QByteArray valor = st->IsNull(0) ? QByteArray() : st->GetBytes(0);
  // The key with its number selects a single configuration, so one fetch is enough and the cursor
  // is closed without reading further.
  st->CloseCursor();
  return valor;
}

void TLayoutsGrade::GravaConfiguracao(const TChave &Chave, int Contador, const QByteArray &Valor,
                                      const QString &Descricao) const {
  data::Connection &con = *conexao_;
  data::InTransactionWhole(con, [&] {
    // The notes the user wrote on the row in the maintenance form stay with it: the row written
    // again lost them each time the layout was saved over it.
    QVariant observacao;
    {
      auto le = con.Prepare(QStringLiteral("select OBSERVACAO from GER_GRID_USUARIO") + kOndeConfiguracao);
      ChavesConfiguracao(*le, Chave, Contador);
      le->Execute();
      // With no row, or a null note, observacao stays an invalid QVariant and is bound like that
      // in the insert below. The read must come before the delete, which takes the note away.
      if (le->Fetch() && !le->IsNull(0)) observacao = le->GetValue(0);
      le->CloseCursor();
    }
    // Deleting nothing is no error, so the same path also creates a configuration that did not
    // exist.
    auto apaga = con.Prepare(QStringLiteral("delete from GER_GRID_USUARIO") + kOndeConfiguracao);
    ChavesConfiguracao(*apaga, Chave, Contador);
    apaga->Execute();
    auto insere = con.Prepare(QStringLiteral(
        "insert into GER_GRID_USUARIO (USUARIO, NOME_UNIT, NOME_GRID, CONFIGURACAO, CONTADOR, "
        "DES_CONFIGURACAO, OBSERVACAO) values (:USUARIO, :NOME_UNIT, :NOME_GRID, :CONFIGURACAO, :CONTADOR, :DESCONF, "
        ":OBSERVACAO)"));
    ChavesConfiguracao(*insere, Chave, Contador);
    insere->SetParam(QStringLiteral("CONFIGURACAO"), Valor, data::FieldType::Blob);
    insere->SetParam(QStringLiteral("DESCONF"), runtime::AnsiUpperCase(Descricao));
    insere->SetParam(QStringLiteral("OBSERVACAO"), observacao);
    insere->Execute();
  });
}

bool TLayoutsGrade::AtualizaConfiguracao(const TChave &Chave, int Contador, const QByteArray &Valor) const {
  // Changes the bytes alone; description and notes stay as stored, so nothing needs to be read
  // first as in GravaConfiguracao.
  auto st = conexao_->Prepare(QStringLiteral("update GER_GRID_USUARIO set CONFIGURACAO = :CONFIGURACAO ") +
                              kOndeConfiguracao);
  st->SetParam(QStringLiteral("CONFIGURACAO"), Valor, data::FieldType::Blob);
  ChavesConfiguracao(*st, Chave, Contador);
  st->Execute();
  return st->RowsAffected() > 0;
}

std::vector<TConfiguracao> TLayoutsGrade::ListaConfiguracoes(const TChave &Chave) const {
  std::vector<TConfiguracao> lista;
  if (!conexao_ || !conexao_->IsOpen()) return lista;
  auto st = conexao_->Prepare(QStringLiteral("select CONTADOR, DES_CONFIGURACAO  from GER_GRID_USUARIO") + kOndeGrade);
  Chaves(*st, Chave);
  st->Execute();
  while (st->Fetch()) lista.push_back({st->GetInt32(0), st->IsNull(1) ? QString() : st->GetValue(1).toString()});
  return lista;
}

void TLayoutsGrade::AbreConfiguracoes(const TChave &Chave, data::Provider &Provedor, data::ClientDataSet &Destino,
                                      const std::function<void(data::ClientDataSet &)> &AposAbrir) const {
  // Closed first because the dataset may still be open on another grid's rows; provider, command
  // text and parameters are all set before it opens again.
  Destino.Close();
  Provedor.SetConnection(conexao_);
  Provedor.Mode = data::UpdateMode::WhereKeyOnly;
  Provedor.TableName = QStringLiteral("GER_GRID_USUARIO");
  // Captures AposAbrir by value: the provider keeps this handler after the method returns, when
  // the caller's function object may be gone.
  Provedor.AfterOpen = [AposAbrir](data::ClientDataSet &ds) {
    // Every column is written; the key alone finds the row.
    for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).ProviderFlags = data::InUpdate;
    // Runs after the loop above, which gave these fields InUpdate alone. With WhereKeyOnly, these
    // four flags decide which row an edit is written to; a name the dataset lacks is passed over.
    for (const char *chave : {"USUARIO", "NOME_UNIT", "NOME_GRID", "CONTADOR"})
      if (data::Field *f = ds.FindField(QString::fromLatin1(chave)))
        f->ProviderFlags = data::InUpdate | data::InWhere | data::InKey;
    if (AposAbrir) AposAbrir(ds);
  };
  Destino.SetProvider(&Provedor);
  Destino.SetCommandText(QStringLiteral("select *  from GER_GRID_USUARIO") + kOndeGrade);
  Destino.ParamByName(QStringLiteral("USUARIO")).SetValue(Chave.Usuario);
  Destino.ParamByName(QStringLiteral("NOME_UNIT")).SetValue(Chave.Unit);
  Destino.ParamByName(QStringLiteral("NOME_GRID")).SetValue(Chave.Grade);
  Destino.Open();
}

}  // namespace LayoutsGrade
