#include "core/conexao/ModuloDados.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "common/rewriter/ConverteSQL.h"
#include "core/Aplicacao.h"
#include "core/conexao/ReconcileError.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "platform/data/ValueText.h"
#include "platform/runtime/Strings.h"

using runtime::Copy;
using runtime::Pos;
using runtime::StringReplace;
using runtime::UpperCase;

namespace UModuloDados {

QString NomeProvedor(const QString &Nome, const QString &Prefixo, bool IgnoraCaixa) {
  const qsizetype i = Nome.indexOf(Prefixo, 0, IgnoraCaixa ? Qt::CaseInsensitive : Qt::CaseSensitive);
  if (i < 0) return Nome;
  QString r = Nome;
  r.replace(i, Prefixo.size(), QStringLiteral("dsp"));
  return r;
}

QString TextoParametro(const data::Param &Parametro) {
  if (Parametro.IsNull()) return {};
  const QVariant &v = Parametro.Value();
  switch (Parametro.DataType()) {
    case data::FieldType::Date: return data::text::DateToStr(v.toDouble());
    case data::FieldType::Time: return data::text::TimeToStr(v.toDouble());
    case data::FieldType::DateTime: return data::text::DateTimeToStr(v.toDouble());
    default: break;
  }
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
  }
}

QString LiteralSQL(const data::Param &Parametro) {
  if (Parametro.IsNull()) return QStringLiteral("NULL");
  return runtime::QuotedStr(TextoParametro(Parametro));
}

namespace {

// Position (from 0) just past the SQL literal that opens at or after `de`, or -1 when there is
// no complete literal. Doubled apostrophes stay inside the literal.
qsizetype FimDoLiteral(const QString &T, qsizetype de) {
  qsizetype i = T.indexOf(u'\'', de);
  if (i < 0) return -1;
  for (++i; i < T.size(); ++i) {
    if (T[i] != u'\'') continue;
    if (i + 1 < T.size() && T[i + 1] == u'\'') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return -1;
}

}  // namespace

TTextoComParametros EscreveParametros(const QString &Entrada, const data::Params &Parametros,
                                      bool SegundoSelect) {
  TTextoComParametros r;
  QString T = Entrada;
  T.replace(u'\n', u' ');
  T += u' ';
  if (SegundoSelect) {
    const qsizetype p = Pos(QStringLiteral("SELECT"), UpperCase(T));
    const qsizetype q = Pos(QStringLiteral("SELECT"), UpperCase(Copy(T, p + 6)));
    if (q < 2) {
      r.Texto = T;
      return r;
    }
  }
  for (const data::Param &prm : Parametros) {
    if (TextoParametro(prm).isEmpty()) continue;
    const QString nome = prm.Name();
    const QString marca = QStringLiteral("/*") + nome + QStringLiteral("*/");
    const QString V = LiteralSQL(prm);
    if (T.contains(u':')) {
      if (SegundoSelect) T += u' ';
      T = StringReplace(T, u':' + nome + u' ', marca + V + u' ', runtime::rfReplaceAll | runtime::rfIgnoreCase);
      T = StringReplace(T, u':' + nome + u')', marca + V + u')', runtime::rfReplaceAll | runtime::rfIgnoreCase);
    } else {
      // Written in at an earlier opening: the old value follows the marker.
      const qsizetype m = T.indexOf(marca, 0, Qt::CaseInsensitive);
      if (m >= 0) {
        const qsizetype branco = T.indexOf(u' ', m);
        const QString ate = T.mid(m, branco - m + 1);
        QString antigo;
        if (!ate.contains(u'\'')) {
          antigo = ate;
        } else {
          const qsizetype fim = FimDoLiteral(T, m);
          antigo = fim < 0 ? T.mid(m) : T.mid(m, fim - m);
        }
        T = StringReplace(T, antigo, marca + V + u' ', runtime::rfReplaceAll | runtime::rfIgnoreCase);
      }
    }
    r.Escritos << nome;
  }
  r.Texto = T;
  return r;
}

void cdsPadraoAfterPost(data::ClientDataSet &DataSet) {
  if (DataSet.ApplyUpdates(-1) > 0) DataSet.Edit();
}

void cdsPadraoAfterCancel(data::ClientDataSet &DataSet) {
  if (DataSet.ChangeCount() > 0) DataSet.CancelUpdates();
}

void cdsPadraoAfterDelete(data::ClientDataSet &DataSet) {
  if (DataSet.ApplyUpdates(-1) > 0) DataSet.CancelUpdates();
}

void cdsPadraoReconcileError(data::ClientDataSet &DataSet, data::ReconcileError &E,
                             data::UpdateKind UpdateKind, data::ReconcileAction &Action) {
  // The dialog's choice is the one applied: "Abortar" must stop the apply.
  Action = ReconcileError::TrataErroReconciliacao(DataSet, UpdateKind, E);
}

void InstalaEventosPadrao(data::ClientDataSet &DataSet) {
  DataSet.AfterPost = cdsPadraoAfterPost;
  DataSet.AfterCancel = cdsPadraoAfterCancel;
  DataSet.AfterDelete = cdsPadraoAfterDelete;
  DataSet.OnReconcileError = cdsPadraoReconcileError;
}

void PedeTermino() {
  if (PedidoTermino)
    PedidoTermino();
  else
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace UModuloDados

// --- server module ------------------------------------------------------------------------

TModuloServidor::TModuloServidor(QObject *Owner, TOpcoesModuloServidor Opcoes)
    : QObject(Owner), opcoes_(Opcoes) {}

TModuloServidor::~TModuloServidor() = default;

TSQLDataSet &TModuloServidor::CriaSQLDataSet(const QString &Nome, const QString &Comando) {
  auto ds = std::make_unique<TSQLDataSet>(Nome);
  ds->SetCommandText(Comando);
  ds->SQLConnection = conexao_;
  sqlDataSets_.push_back(std::move(ds));
  return *sqlDataSets_.back();
}

data::Provider &TModuloServidor::CriaProvider(const QString &Nome, TSQLDataSet &Dados, bool AceitaComando) {
  auto p = std::make_unique<TProvedor>();
  p->provider = std::make_unique<data::Provider>(conexao_, Nome);
  p->dados = &Dados;
  p->aceitaComando = AceitaComando;
  Roteia(*p);
  provedores_.push_back(std::move(p));
  return *provedores_.back()->provider;
}

// A client's opening reaches the SQL dataset: its text (when the provider takes one) and its
// parameter values go to the dataset, whose hooks adapt the statement that then runs.
void TModuloServidor::Roteia(TProvedor &p) {
  TSQLDataSet *ds = p.dados;
  const bool aceita = p.aceitaComando;
  p.provider->BeforeExecute = [ds, aceita](QString &sql, data::Params &params) {
    if (aceita && !sql.trimmed().isEmpty()) ds->SetCommandText(sql);
    // The client's parameters replace the dataset's list, as they arrive with every opening.
    if (params.Count() > 0) ds->Params() = params;
    ds->PreparaAberturaRemota();
    sql = ds->CommandText();
    params = ds->Params();
    ds->FechaAberturaRemota();
  };
  // Changes go to the table the SQL dataset reads (the client may have sent no text of its own).
  p.provider->OnGetTableName = [ds](QString &tabela) {
    if (tabela.isEmpty()) tabela = data::Provider::TableFromSql(ds->CommandText());
  };
  p.provider->AfterOpen = [ds](data::ClientDataSet &campos) {
    if (ds->AfterOpen) ds->AfterOpen(campos);
  };
}

TSQLDataSet *TModuloServidor::FindSQLDataSet(const QString &Nome) const {
  for (const auto &ds : sqlDataSets_)
    if (ds->Name.compare(Nome, Qt::CaseInsensitive) == 0) return ds.get();
  return nullptr;
}

TSQLDataSet &TModuloServidor::SQLDataSet(const QString &Nome) const {
  if (TSQLDataSet *ds = FindSQLDataSet(Nome)) return *ds;
  throw data::DataError(QStringLiteral("Componente '%1' não encontrado").arg(Nome));
}

data::Provider *TModuloServidor::FindProvider(const QString &Nome) const {
  for (const auto &p : provedores_)
    if (p->provider->Name.compare(Nome, Qt::CaseInsensitive) == 0) return p->provider.get();
  return nullptr;
}

void TModuloServidor::SetaConexao(TSQLConnection &Conexao) {
  conexao_ = &Conexao;
  for (const auto &ds : sqlDataSets_) {
    if (!ds->BeforeOpen) ds->BeforeOpen = [this](TSQLDataSet &d) { sdsPadraoBeforeOpen(d); };
    if (opcoes_.CacheComandos && !ds->AfterClose)
      ds->AfterClose = [this](TSQLDataSet &d) { sdsPadraoAfterClose(d); };
    ds->SQLConnection = &Conexao;
    if (opcoes_.ReescreveNaCriacao && ds->CommandText().contains(u':'))
      ds->SetCommandText(ZynUtils::ConverteSQLBancoDados(ds->CommandText(), BancoDados(), RevendaConversao(), true));
  }
  for (const auto &p : provedores_) p->provider->SetConnection(&Conexao);
}

QString TModuloServidor::BancoDados() const { return Aplicacao ? Aplicacao->BancoDados() : QString(); }

int TModuloServidor::RevendaConversao() const {
  if (opcoes_.RevendaFixa) return opcoes_.RevendaFixa;
  return Aplicacao ? Aplicacao->Revenda() : 0;
}

void TModuloServidor::sdsPadraoBeforeOpen(TSQLDataSet &DataSet) {
  const QString K = BancoDados();
  const int D = RevendaConversao();
  const QString T = DataSet.CommandText();
  if (K != u"SQLSERVER") {
    DataSet.SetCommandText(ZynUtils::ConverteSQLBancoDados(T, K, D, false));
    return;
  }
  // The whole statement is kept, whatever its length: a cut one could not be put back.
  if (opcoes_.CacheComandos && DataSet.Params().Count() > 0) cache_.insert(DataSet.Name, T);

  const UModuloDados::TTextoComParametros escrito =
      UModuloDados::EscreveParametros(T, DataSet.Params(), opcoes_.SegundoSelect);
  if (opcoes_.SegundoSelect && escrito.Escritos.isEmpty() && DataSet.Params().Count() > 0)
    return;  // statement and parameters stay as they are

  // Parameters not written in (empty values) stay bound with their values.
  data::Params restantes;
  for (const data::Param &p : DataSet.Params())
    if (!escrito.Escritos.contains(p.Name())) restantes.Add(p.Name()) = p;
  QString convertido = ZynUtils::ConverteSQLBancoDados(escrito.Texto, K, D, false);
  if (opcoes_.SegundoSelect) convertido = runtime::Trim(convertido);
  DataSet.SetCommandText(convertido);
  DataSet.AtribuiValores(restantes);
}

void TModuloServidor::sdsPadraoAfterClose(TSQLDataSet &DataSet) {
  const auto it = cache_.constFind(DataSet.Name);
  if (it != cache_.constEnd()) DataSet.SetCommandText(*it);
}

void TModuloServidor::sdsPadraoAfterOpen(data::ClientDataSet &Campos) {
  for (int i = 0; i < Campos.FieldCount(); ++i) Campos.Fields(i).ProviderFlags = data::InUpdate;
}

// --- client module ------------------------------------------------------------------------

TModuloCliente::TModuloCliente(QObject *Owner, bool IgnoraCaixa) : QObject(Owner), ignoraCaixa_(IgnoraCaixa) {}

TModuloCliente::~TModuloCliente() { LiberaComponentes(); }

void TModuloCliente::LiberaComponentes() {
  ordem_.clear();
  clientDataSets_.clear();
  sqlDataSetsQuor_.clear();
  atual_ = nullptr;
  servidores_.clear();
}

data::ClientDataSet &TModuloCliente::CriaClientDataSet(const QString &Nome) {
  clientDataSets_.push_back(std::make_unique<data::ClientDataSet>(Nome));
  ordem_.push_back(clientDataSets_.back().get());
  return *clientDataSets_.back();
}

TSQLDataSetQuor &TModuloCliente::CriaSQLDataSetQuor(const QString &Nome) {
  sqlDataSetsQuor_.push_back(std::make_unique<TSQLDataSetQuor>(Nome));
  ordem_.push_back(sqlDataSetsQuor_.back().get());
  return *sqlDataSetsQuor_.back();
}

data::ClientDataSet *TModuloCliente::FindClientDataSet(const QString &Nome) const {
  for (data::ClientDataSet *ds : ordem_)
    if (ds->Name.compare(Nome, Qt::CaseInsensitive) == 0) return ds;
  return nullptr;
}

data::ClientDataSet &TModuloCliente::ClientDataSet(const QString &Nome) const {
  if (data::ClientDataSet *ds = FindClientDataSet(Nome)) return *ds;
  throw data::DataError(QStringLiteral("Componente '%1' não encontrado").arg(Nome));
}

void TModuloCliente::Instala(std::unique_ptr<TModuloServidor> Servidor, TSQLConnection &Conexao) {
  conexao_ = &Conexao;
  Servidor->SetaConexao(Conexao);
  atual_ = Servidor.get();
  servidores_.push_back(std::move(Servidor));
  for (data::ClientDataSet *ds : ordem_) {
    TSQLDataSetQuor *quor = Quor(ds);
    if (quor) {
      quor->SQLConnection = conexao_;
      quor->Tecnologia = TTecnologia::tClientServer;
    }
    Liga(*ds);
    if (!ds->BeforeOpen) ds->BeforeOpen = [this](data::ClientDataSet &d) { cdsPadraoBeforeOpen(d); };
  }
}

TSQLDataSetQuor *TModuloCliente::Quor(data::ClientDataSet *DataSet) const {
  for (const auto &q : sqlDataSetsQuor_)
    if (q.get() == DataSet) return q.get();
  return nullptr;
}

void TModuloCliente::Liga(data::ClientDataSet &DataSet) {
  const bool quor = Quor(&DataSet) != nullptr;
  const QString nome = UModuloDados::NomeProvedor(DataSet.Name, quor ? QStringLiteral("sds") : QStringLiteral("cds"), ignoraCaixa_);
  DataSet.SetProvider(atual_ ? atual_->FindProvider(nome) : nullptr);
}

void TModuloCliente::cdsPadraoBeforeOpen(data::ClientDataSet &DataSet) { Liga(DataSet); }
