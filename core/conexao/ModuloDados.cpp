#include "core/conexao/ModuloDados.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "common/rewriter/ConverteSQL.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ReconcileError.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "platform/data/SqlText.h"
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
    case data::FieldType::Date: return data::valuetext::DateToStr(v.toDouble());
    case data::FieldType::Time: return data::valuetext::TimeToStr(v.toDouble());
    case data::FieldType::DateTime: return data::valuetext::DateTimeToStr(v.toDouble());
    default: break;
  }
  switch (v.typeId()) {
    case QMetaType::Double:
    // Never an exponent ("1e-05", or a sum's binary residue "5.55111512312578e-17"): the server
    // converts the quoted text to the column's decimal type, which refuses that form. Fifteen
    // significant digits, and no more decimals than a decimal column can take.
    case QMetaType::Float: {
      const double d = v.toDouble();
      return std::isfinite(d) ? ZynUtils::FloatSQL(d, 15) : QString::number(d);
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
  }
}

QString LiteralSQL(const data::Param &Parametro) {
  if (Parametro.IsNull()) return QStringLiteral("NULL");
  const QString texto = TextoParametro(Parametro);
  // Some client libraries end the statement at a NUL: the rest would be lost unseen.
  if (texto.contains(QChar(0)))
    throw data::DataError(QStringLiteral("O valor do parâmetro '%1' contém um caractere nulo").arg(Parametro.Name()));
  return runtime::QuotedStr(texto);
}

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
    T += u' ';
  }
  // Markers are looked for in the code only, never inside a literal or a comment, and the values
  // go into this copy of the statement as written: a value can neither become SQL nor be taken
  // for a marker at a later opening.
  struct TMarca {
    qsizetype inicio, fim;  // ":" .. end of the name
    const data::Param *parametro;
  };
  std::vector<TMarca> marcas;
  // A parameter with a marker left in the text (one the rule does not write, as ":A," in a list)
  // stays a parameter, whatever its other markers: dropped, that marker would have no value.
  QSet<const data::Param *> ficam;
  for (const data::SqlPiece &peca : data::SplitSql(T)) {
    if (peca.kind != data::SqlPieceKind::Code) continue;
    for (qsizetype i = T.indexOf(u':', peca.start); i >= 0 && i < peca.end; i = T.indexOf(u':', i + 1)) {
      qsizetype j = i + 1;
      while (j < peca.end && (T[j].isLetterOrNumber() || T[j] == u'_' || T[j] == u'$')) ++j;
      if (j == i + 1) continue;
      const QString nome = T.mid(i + 1, j - i - 1);
      for (const data::Param &prm : Parametros)
        if (prm.Name().compare(nome, Qt::CaseInsensitive) == 0) {
          // A name ends at a blank or at the ")" that closes an IN list.
          if (TextoParametro(prm).isEmpty()) break;
          if (j < peca.end && (T[j] == u' ' || T[j] == u')'))
            marcas.push_back({i, j, &prm});
          else
            ficam.insert(&prm);
          break;
        }
    }
  }
  std::erase_if(marcas, [&ficam](const TMarca &m) { return ficam.contains(m.parametro); });
  QString saida;
  saida.reserve(T.size());
  qsizetype de = 0;
  for (const TMarca &m : marcas) {
    saida += QStringView(T).sliced(de, m.inicio - de);
    saida += QStringLiteral("/*") + m.parametro->Name() + QStringLiteral("*/") + LiteralSQL(*m.parametro);
    de = m.fim;
  }
  saida += QStringView(T).sliced(de);
  for (const data::Param &prm : Parametros)
    if (std::any_of(marcas.begin(), marcas.end(), [&prm](const TMarca &m) { return m.parametro == &prm; }))
      r.Escritos << prm.Name();
  r.Texto = saida;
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
  // The set-up rewrite prices parts from the table of the dealership the user works in: the
  // fixed code 1 of some modules is for their openings only.
  const int revendaCriacao = opcoes_.RevendaFixa ? (Aplicacao ? Aplicacao->Revenda() : 0) : RevendaConversao();
  for (const auto &ds : sqlDataSets_) {
    if (!ds->BeforeOpen) ds->BeforeOpen = [this](TSQLDataSet &d) { sdsPadraoBeforeOpen(d); };
    if (opcoes_.CacheComandos && !ds->AfterClose)
      ds->AfterClose = [this](TSQLDataSet &d) { sdsPadraoAfterClose(d); };
    ds->SQLConnection = &Conexao;
    if (opcoes_.ReescreveNaCriacao && ds->CommandText().contains(u':'))
      ds->SetCommandText(ZynUtils::ConverteSQLBancoDados(ds->CommandText(), BancoDados(), revendaCriacao, true));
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
  // Always the statement as written: what an earlier opening made of it is never adapted again.
  const QString T = DataSet.ComandoEscrito();
  if (K != u"SQLSERVER") {
    DataSet.AdaptaComando(ZynUtils::ConverteSQLBancoDados(T, K, D, false), DataSet.Params());
    return;
  }
  // The whole statement is kept, whatever its length: a cut one could not be put back.
  // A statement without parameters has nothing to put back: the one of an earlier opening kept
  // under the name would come back over it after closing.
  if (opcoes_.CacheComandos) {
    if (DataSet.Params().Count() > 0) cache_.insert(DataSet.Name, T);
    else cache_.remove(DataSet.Name);
  }

  // Values of this opening; a parameter that got none keeps the one it was opened with before.
  data::Params valores = DataSet.Params();
  for (const data::Param &anterior : DataSet.ValoresAnteriores)
    if (!valores.FindParam(anterior.Name())) valores.Add(anterior.Name()) = anterior;
  const UModuloDados::TTextoComParametros escrito = UModuloDados::EscreveParametros(T, valores, opcoes_.SegundoSelect);
  if (opcoes_.SegundoSelect && escrito.Escritos.isEmpty() && valores.Count() > 0) {
    DataSet.AdaptaComando(T, valores);  // statement and parameters stay as they are
    return;
  }
  DataSet.ValoresAnteriores = valores;

  // Parameters not written in (empty values) stay bound with their values.
  data::Params restantes;
  for (const data::Param &p : valores)
    if (!escrito.Escritos.contains(p.Name())) restantes.Add(p.Name()) = p;
  QString convertido = ZynUtils::ConverteSQLBancoDados(escrito.Texto, K, D, false);
  if (opcoes_.SegundoSelect) convertido = runtime::Trim(convertido);
  DataSet.AdaptaComando(convertido, restantes);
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
