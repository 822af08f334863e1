#include "modules/general/ServicosGerais.h"

#include "core/conexao/SQLConnection.h"
#include "core/gatilhos/LogSistema.h"
#include "core/logs/LogAlteracao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/ExactValue.h"
#include "platform/data/Provider.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/Exceptions.h"

#include <map>
#include <utility>
#include <vector>
#include <optional>

namespace ServicosGerais {

namespace {

class TGeradorLogSistema final : public TGeradorGatilho {
 public:
  bool SetaConexao(TSQLConnection &pConexao) override { return log_.SetaConexao(&pConexao); }
  QString CriaGatilho(const QString &pGatilho, const QString &pTabela, const QString &pTipo, const QString &pCampos,
                      const QString &pBancoDados) override {
    return log_.CriaGatilho(pGatilho, pTabela, pTipo, pCampos, pBancoDados);
  }

 private:
  TLogSistema log_;
};

class TAssinadorIndisponivel final : public TAssinadorXml {
 public:
  bool AssinaXml(const QString &, const QString &, const QString &, QString &XMLAssinado, QString &FMsg,
                 const QString &, const QString &) override {
    XMLAssinado.clear();
    FMsg = QStringLiteral("Assinatura digital de XML não disponível nesta instalação.");
    return false;
  }
};

std::unique_ptr<TAssinadorXml> &Assinador() {
  static std::unique_ptr<TAssinadorXml> a = std::make_unique<TAssinadorIndisponivel>();
  return a;
}

}  // namespace

std::unique_ptr<TGeradorGatilho> NovoGeradorGatilho() {
  if (CriaLogSistema)
    if (auto g = CriaLogSistema()) return g;
  return std::make_unique<TGeradorLogSistema>();
}

TAssinadorXml &AssinadorXml() { return *Assinador(); }

void InstalaAssinadorXml(std::unique_ptr<TAssinadorXml> Novo) {
  Assinador() = Novo ? std::move(Novo) : std::make_unique<TAssinadorIndisponivel>();
}

std::unique_ptr<TICarrosMetodosClass> NovoICarrosMetodos(bool UtilizaiCarros) {
  if (CriaICarrosMetodos)
    if (auto m = CriaICarrosMetodos(UtilizaiCarros)) return m;
  // The program always installs the marketplace client, whose missing library refuses each call;
  // without it, refuse the same way rather than answer with empty results.
  throw runtime::Exception(QStringLiteral("Integração com o iCarros não disponível nesta instalação."));
}

void RegistraAlteracao(data::ClientDataSet &DataSet, const QString &sPfTabela, const QString &sPfChave,
                       const QString &sPfTipo, int pEmpresa, int pRevenda) {
  if (GravaLogAlteracao) GravaLogAlteracao(DataSet, sPfTabela, sPfChave, sPfTipo, pEmpresa, pRevenda);
  else ULogAlteracao::GravaLogAlteracao(DataSet, sPfTabela, sPfChave, sPfTipo, pEmpresa, pRevenda);
}

QString ChaveLog(data::ClientDataSet &DataSet, const QStringList &Chave, bool Antigos) {
  QStringList partes;
  for (const QString &nome : Chave) {
    const data::Field *f = DataSet.FindField(nome);
    if (!f) continue;
    // An old value is a bare value: it is written as the field writes its own (a date as a date).
    partes << (Antigos ? ULogAlteracao::TextoValor(*f, data::ExactOldValue(*f)) : f->AsString());
  }
  return partes.join(u'-');
}

namespace {

struct TLogPendente {
  QString Tabela, Chave, Tipo;
};
// The entry each dataset's before-post left for its after-post.
std::map<const data::ClientDataSet *, TLogPendente> &Pendentes() {
  static std::map<const data::ClientDataSet *, TLogPendente> p;
  return p;
}

QString TipoLog(const data::ClientDataSet &DataSet) {
  if (DataSet.State() == data::DataSetState::Edit) return QStringLiteral("A");
  if (DataSet.State() == data::DataSetState::Insert) return QStringLiteral("I");
  return {};
}

// Work in the connection's transaction: its own (committed at the end, rolled back when Work
// answers false or raises) unless the caller already holds one. In the caller's transaction a
// savepoint takes back what Work wrote when it answers false or raises, so a refused record leaves
// no change-log entry there either; Work is told whether its failure is taken back whole (always
// in its own transaction, in the caller's where the database kind has savepoints).
bool EmTransacao(data::Connection &Conexao, const std::function<bool(bool Inteira)> &Work) {
  if (Conexao.InTransaction()) {
    if (const std::optional<bool> ok = data::UnderSavepoint(Conexao, [&] { return Work(true); })) return *ok;
    return Work(false);
  }
  Conexao.StartTransaction(data::TransactionMode::ReadWrite);
  try {
    const bool ok = Work(true);
    ok ? Conexao.Commit() : Conexao.Rollback();
    return ok;
  } catch (...) {
    if (Conexao.InTransaction()) {
      try {
        Conexao.Rollback();
      } catch (...) {
      }
    }
    throw;
  }
}

data::Connection *ConexaoDe(data::ClientDataSet &DataSet) {
  data::Provider *p = DataSet.GetProvider();
  return p ? p->GetConnection() : nullptr;
}

}  // namespace

void LogAntesDeGravar(data::ClientDataSet &DataSet, const QString &Tabela, const QStringList &Chave) {
  using THandler = void (*)(data::ClientDataSet &);
  const THandler *h = DataSet.AfterPost.target<THandler>();
  if (h && *h == &AplicaGravacaoComLog) {
    AdiaLog(DataSet, Tabela, Chave);
    return;
  }
  const QString tipo = TipoLog(DataSet);
  if (!tipo.isEmpty()) RegistraAlteracao(DataSet, Tabela, ChaveLog(DataSet, Chave), tipo, -1, -1);
}

void AdiaLog(data::ClientDataSet &DataSet, const QString &Tabela, const QStringList &Chave) {
  const QString tipo = TipoLog(DataSet);
  if (tipo.isEmpty()) Pendentes().erase(&DataSet);
  else Pendentes()[&DataSet] = {Tabela, ChaveLog(DataSet, Chave), tipo};
}

bool AplicaComLog(data::ClientDataSet &DataSet, const std::function<void()> &DepoisDeAplicar) {
  std::optional<TLogPendente> log;
  if (auto it = Pendentes().find(&DataSet); it != Pendentes().end()) {
    log = it->second;
    Pendentes().erase(it);
  }
  data::Connection *conexao = ConexaoDe(DataSet);
  if (!conexao) {
    DataSet.ApplyUpdates(-1);  // raises: the dataset has no provider
    return false;
  }
  const bool ok = EmTransacao(*conexao, [&](bool Inteira) {
    if (log) RegistraAlteracao(DataSet, log->Tabela, log->Chave, log->Tipo, -1, -1);
    // Where a failure is taken back whole nothing is taken as written unless everything is: the
    // first refusal stops the apply, and going back then matches the dataset.
    if (DataSet.ApplyUpdates(Inteira ? 0 : -1) > 0) return false;
    if (DepoisDeAplicar) DepoisDeAplicar();
    return true;
  });
  if (!ok) DataSet.Edit();
  return ok;
}

void AplicaGravacaoComLog(data::ClientDataSet &DataSet) { AplicaComLog(DataSet); }

void CopiaAntesDeExcluir(data::ClientDataSet &DataSet, std::unique_ptr<data::ClientDataSet> &Copia) {
  auto copia = std::make_unique<data::ClientDataSet>(QStringLiteral("cdsLcDelete"));
  copia->CopyDataFrom(DataSet);
  if (DataSet.RecNo() > 0) {
    copia->SetRecNo(DataSet.RecNo());
    // A record changed and not yet applied goes over with its change: the copy's old values are
    // the ones the database holds, the row the delete removes and the log names.
    if (DataSet.RecordUpdateStatus() == data::UpdateStatus::Modified) {
      std::vector<std::pair<data::Field *, const data::Field *>> campos;
      for (int i = 0; i < copia->FieldCount(); ++i) {
        data::Field &f = copia->Fields(i);
        f.Required = false;  // the copy only tells what was there
        campos.emplace_back(&f, &DataSet.FieldByName(f.FieldName()));
      }
      copia->SetLogChanges(false);
      copia->Edit();
      // Decimals as their exact text: through a double an 18-digit value would lose its last places.
      for (const auto &[destino, origem] : campos) destino->SetValue(data::ExactOldValue(*origem));
      copia->Post();
      copia->SetLogChanges(true);
      copia->Edit();
      for (const auto &[destino, origem] : campos) destino->SetValue(data::ExactValue(*origem));
      copia->Post();
    }
  }
  Copia = std::move(copia);
}

void AplicaExclusaoComLog(data::ClientDataSet &DataSet, data::ClientDataSet *Copia, const QString &Tabela,
                          const QStringList &Chave) {
  data::Connection *conexao = ConexaoDe(DataSet);
  if (!conexao) {
    DataSet.ApplyUpdates(-1);  // raises: the dataset has no provider
    return;
  }
  const bool ok = EmTransacao(*conexao, [&](bool Inteira) {
    if (DataSet.ApplyUpdates(Inteira ? 0 : -1) > 0) return false;
    if (Copia) RegistraAlteracao(*Copia, Tabela, ChaveLog(*Copia, Chave, true), QStringLiteral("E"), -1, -1);
    return true;
  });
  if (!ok) DataSet.CancelUpdates();
}

}  // namespace ServicosGerais
