#include "core/conexao/GravaBanco.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <nlohmann/json.hpp>

#include "common/json/Json.h"
#include "platform/data/Provider.h"
#include "platform/data/Transaction.h"
#include "platform/data/ValueText.h"
#include "platform/runtime/Exceptions.h"

namespace UGravaBanco {

namespace {

using json = nlohmann::ordered_json;

QString Texto(const json &v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

QVariant Valor(const json &v) {
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return qlonglong(v.get<long long>());
  if (v.is_number_unsigned()) return qlonglong(v.get<unsigned long long>());
  if (v.is_number_float()) return v.get<double>();
  return Texto(v);
}

// A key value written as year-month-day (optionally with the time) is bound as a date-time.
bool DataDaChave(const QString &s, TDateTime &data) {
  static const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d{1,2}-\d{1,2}([ T]\d{1,2}:\d{2}(:\d{2})?)?$)"));
  if (!iso.match(s.trimmed()).hasMatch()) return false;
  const auto lido = data::valuetext::StrToDateTime(s.trimmed());
  if (!lido || *lido <= 10) return false;
  data = *lido;
  return true;
}

bool Identificador(const QString &s) {
  static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_$]*$)"));
  return re.match(s).hasMatch();
}

// One request row: the record of its key is edited (or appended when there is none), or deleted.
void GravaLinha(const json &linha, data::ClientDataSet &DataSet, const QStringList &chaveCampos, bool exclui,
                TOpcoesGravacao Opcoes) {
  DataSet.Close();
  for (const QString &c : chaveCampos) {
    const json *valor = nullptr;
    for (auto it = linha.begin(); it != linha.end(); ++it)
      if (QString::fromStdString(it.key()).trimmed().toUpper() == c.toUpper()) valor = &it.value();
    data::Param &p = DataSet.ParamByName(c);
    TDateTime dataHora = 0;
    if (valor && valor->is_string() && DataDaChave(Texto(*valor), dataHora))
      p.SetAsDateTime(dataHora);
    else
      p.SetValue(valor ? Valor(*valor) : QVariant());
  }
  DataSet.Open();
  if (exclui) {
    if (!DataSet.IsEmpty()) DataSet.Delete();
    return;
  }
  if (!DataSet.IsEmpty())
    DataSet.Edit();
  else
    DataSet.Append();
  int posicao = 0;
  for (auto it = linha.begin(); it != linha.end(); ++it, ++posicao) {
    data::Field *f = nullptr;
    if (Opcoes.CopiaPorPosicao) {
      if (posicao < DataSet.FieldCount()) f = &DataSet.Fields(posicao);
    } else {
      f = DataSet.FindField(QString::fromStdString(it.key()).trimmed());
    }
    if (f) f->SetValue(Valor(it.value()));
  }
  DataSet.Post();
}

}  // namespace

TRequisicao LeRequisicao(const QString &Json) {
  json doc;
  QString erro;
  if (!ZynUtils::ParseJSON(Json, doc, &erro))
    throw runtime::Exception(QStringLiteral("Requisição JSON inválida: %1").arg(erro));
  if (!doc.is_object()) throw runtime::Exception(QStringLiteral("Requisição JSON inválida: objeto esperado"));
  if (!doc.contains("tabela")) throw runtime::Exception(QStringLiteral("Requisição JSON sem \"tabela\""));
  if (!doc.contains("dataset") || !doc["dataset"].is_array())
    throw runtime::Exception(QStringLiteral("Requisição JSON sem \"dataset\""));
  TRequisicao r;
  r.Tabela = Texto(doc["tabela"]);
  if (doc.contains("where")) r.Where = Texto(doc["where"]);
  if (doc.contains("acao")) r.Acao = Texto(doc["acao"]);
  for (const json &linha : doc["dataset"]) {
    if (!linha.is_object()) throw runtime::Exception(QStringLiteral("Requisição JSON: linha não é um objeto"));
    r.Linhas.push_back(linha);
  }
  return r;
}

bool TabelaExiste(data::Connection &Conexao, const QString &Banco, const QString &Tabela) {
  if (!Identificador(Tabela)) return false;
  QString sql;
  if (Banco == u"ORACLE")
    sql = QStringLiteral("select 1 from USER_OBJECTS where OBJECT_TYPE in ('TABLE', 'VIEW') and OBJECT_NAME = :TABELA");
  else if (Banco == u"INTERBASE")
    sql = QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :TABELA");
  else
    sql = QStringLiteral("select 1 from INFORMATION_SCHEMA.TABLES where TABLE_NAME = :TABELA");
  auto st = Conexao.Prepare(sql);
  st->SetParam(QStringLiteral("TABELA"), Tabela.toUpper());
  st->Execute();
  const bool achou = st->Fetch();
  st->CloseCursor();
  return achou;
}

bool ColunaExiste(data::Connection &Conexao, const QString &Banco, const QString &Tabela, const QString &Coluna) {
  if (!Identificador(Tabela) || !Identificador(Coluna)) return false;
  QString sql;
  if (Banco == u"ORACLE")
    sql = QStringLiteral("select 1 from USER_TAB_COLUMNS where TABLE_NAME = :TABELA and COLUMN_NAME = :COLUNA");
  else if (Banco == u"INTERBASE")
    sql = QStringLiteral("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :TABELA and "
                         "RDB$FIELD_NAME = :COLUNA");
  else
    sql = QStringLiteral("select 1 from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = :TABELA and COLUMN_NAME = :COLUNA");
  auto st = Conexao.Prepare(sql);
  st->SetParam(QStringLiteral("TABELA"), Tabela.toUpper());
  st->SetParam(QStringLiteral("COLUNA"), Coluna.toUpper());
  st->Execute();
  const bool achou = st->Fetch();
  st->CloseCursor();
  return achou;
}

void Grava(const TRequisicao &Requisicao, data::ClientDataSet &DataSet, data::Connection &Conexao,
           const QString &Banco, const std::function<QString(const QString &)> &ChavePrimaria,
           TOpcoesGravacao Opcoes) {
  const QString tabela = Requisicao.Tabela.trimmed();
  if (!TabelaExiste(Conexao, Banco, tabela))
    throw runtime::Exception(QStringLiteral("Tabela '%1' não encontrada no banco de dados").arg(tabela));

  // The table's columns, from the database itself: only these names go into the statement.
  QStringList colunas;
  {
    data::ClientDataSet estrutura;
    data::Provider leitor(&Conexao);
    leitor.Fill(estrutura, QStringLiteral("select * from ") + tabela + QStringLiteral(" where 1 = 0"), {});
    colunas = estrutura.FieldNames();
  }
  const auto coluna = [&colunas](const QString &nome) -> QString {
    for (const QString &c : colunas)
      if (c.compare(nome.trimmed(), Qt::CaseInsensitive) == 0) return c;
    return {};
  };

  QString where = Requisicao.Where;
  if (where.trimmed().isEmpty()) where = ChavePrimaria(tabela);
  const QStringList chaves = where.split(u',', Qt::SkipEmptyParts);

  // Key condition, in the order of the rows' fields.
  QStringList campos;  // the rows' field names
  if (!Requisicao.Linhas.empty())
    for (auto it = Requisicao.Linhas.front().begin(); it != Requisicao.Linhas.front().end(); ++it)
      campos << QString::fromStdString(it.key());
  QStringList condicao, chaveCampos;
  for (const QString &campo : campos)
    for (const QString &chave : chaves)
      if (campo.trimmed().toUpper() == chave.trimmed().toUpper()) {
        const QString c = coluna(campo);
        if (c.isEmpty()) continue;
        condicao << c + QStringLiteral(" = :") + c;
        chaveCampos << c;
      }
  // Every field of the key takes part, or the row is not the one meant: with DATA,COD as the key
  // and rows that bring COD alone, COD = 7 found another date's row and changed or deleted it. A
  // deletion needs a key at all: without one it matched nothing and the request said it was done.
  QStringList faltam;
  for (const QString &chave : chaves) {
    const QString nome = chave.trimmed();
    if (nome.isEmpty()) continue;
    bool usada = false;
    for (const QString &c : chaveCampos) usada = usada || c.compare(nome, Qt::CaseInsensitive) == 0;
    if (!usada) faltam << nome;
  }
  if (!faltam.isEmpty() && !Requisicao.Linhas.empty())
    throw runtime::Exception(QStringLiteral("Requisição JSON: o campo-chave [%1] da tabela '%2' não está nas linhas.")
                                 .arg(faltam.join(QStringLiteral(", ")), tabela));
  // The key is read from the first row; a later row that lacks one of its fields looked for a null
  // key, found nothing and so deleted nothing (the request reported done) or inserted a row beside
  // the one it meant to change.
  for (size_t n = 1; n < Requisicao.Linhas.size(); ++n)
    for (const QString &c : chaveCampos) {
      bool tem = false;
      for (auto it = Requisicao.Linhas[n].begin(); it != Requisicao.Linhas[n].end() && !tem; ++it)
        tem = QString::fromStdString(it.key()).trimmed().toUpper() == c.toUpper();
      if (!tem)
        throw runtime::Exception(QStringLiteral("Requisição JSON: o campo-chave [%1] da tabela '%2' não está na linha %3.")
                                     .arg(c, tabela)
                                     .arg(n + 1));
    }
  if (chaveCampos.isEmpty() && Requisicao.Acao == u"E" && !Requisicao.Linhas.empty())
    throw runtime::Exception(QStringLiteral("Requisição JSON: exclusão sem chave na tabela '%1'.").arg(tabela));

  DataSet.Close();
  QString comando = QStringLiteral("select * from ") + tabela;
  comando += condicao.isEmpty() ? QStringLiteral(" where 1 = 0")
                                : QStringLiteral(" where ") + condicao.join(QStringLiteral(" and "));
  DataSet.SetCommandText(comando);
  if (Opcoes.CriaParametros) {
    DataSet.Params().Clear();
    for (const QString &c : chaveCampos) DataSet.Params().Add(c);
  }

  // One request is written whole or not at all: in the caller's transaction when one is open
  // (the caller then decides), else in one of its own. A record the database refuses ends the
  // request there, instead of going to the reconcile dialog while the other rows stay written.
  QString recusa;
  auto reconciliacao = std::move(DataSet.OnReconcileError);
  DataSet.OnReconcileError = [&recusa](data::ClientDataSet &, data::ReconcileError &e, data::UpdateKind,
                                       data::ReconcileAction &acao) {
    if (recusa.isEmpty()) recusa = e.Message();
    acao = data::ReconcileAction::Abort;
  };
  const auto devolve = qScopeGuard([&] { DataSet.OnReconcileError = std::move(reconciliacao); });
  try {
    data::InTransaction(Conexao, [&] {
      for (const json &linha : Requisicao.Linhas) {
        GravaLinha(linha, DataSet, chaveCampos, Requisicao.Acao == u"E", Opcoes);
        if (!recusa.isEmpty()) throw data::DatabaseError(recusa);
      }
    });
  } catch (...) {
    try {
      if (DataSet.State() == data::DataSetState::Edit || DataSet.State() == data::DataSetState::Insert)
        DataSet.Cancel();
      if (DataSet.Active() && DataSet.ChangeCount() > 0) DataSet.CancelUpdates();
    } catch (...) {
      // the first failure is the one the caller must see
    }
    throw;
  }
}

}  // namespace UGravaBanco
