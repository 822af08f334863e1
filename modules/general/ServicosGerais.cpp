#include "modules/general/ServicosGerais.h"

#include "core/conexao/SQLConnection.h"
#include "core/gatilhos/LogSistema.h"
#include "core/logs/LogAlteracao.h"
#include "platform/data/ClientDataSet.h"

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

const QString kICarrosIndisponivel = QStringLiteral("Integração com o iCarros não disponível nesta instalação.");

class TICarrosIndisponivel final : public TICarrosMetodosClass {
 public:
  void SetaConexao(TSQLConnection &, int, int) override {}
  bool AnaliseCreditoCPF(double, int, int, bool &AnaliseAprovada, QString &MensagemErro, const QString &) override {
    AnaliseAprovada = false;
    MensagemErro = kICarrosIndisponivel;
    return false;
  }
  bool AnaliseCreditoRealizada(double, double, int, int, bool &AnaliseAprovada, const QString &) override {
    AnaliseAprovada = false;
    return false;
  }
  QString ICarrosServico30(TSQLConnection &, int, int, const QString &, const QString &, const QString &, bool,
                           bool) override {
    return {};
  }
  void ICarrosServico60(TSQLConnection &, int, int, int, int, const QString &, double, double, double, int) override {}
  void ICarrosServico61(TSQLConnection &, int, int, int, int, const QString &, double, double, double,
                        data::ClientDataSet &, QString &MensagemErro) override {
    MensagemErro = kICarrosIndisponivel;
  }
  void ICarrosSimulacao61(TSQLConnection &, int, int, int, int, int, int, const QString &, const QString &, double,
                          double, double, data::ClientDataSet &, QString &MensagemErro) override {
    MensagemErro = kICarrosIndisponivel;
  }
  void ICarrosServico62(TSQLConnection &, int, int, const QString &, double &, double &, double &, double &, double &,
                        int &, bool &pContratoEmitido, QString &, QString &, QString &,
                        QString &MensagemErro) override {
    pContratoEmitido = false;
    MensagemErro = kICarrosIndisponivel;
  }
  QString ICarrosServico76(TSQLConnection &, int, int, const QString &) override { return {}; }
};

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
  return std::make_unique<TICarrosIndisponivel>();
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
    partes << (Antigos ? f->OldValue().toString() : f->AsString());
  }
  return partes.join(u'-');
}

void LogAntesDeGravar(data::ClientDataSet &DataSet, const QString &Tabela, const QStringList &Chave) {
  QString tipo;
  if (DataSet.State() == data::DataSetState::Edit) tipo = QStringLiteral("A");
  else if (DataSet.State() == data::DataSetState::Insert) tipo = QStringLiteral("I");
  if (tipo.isEmpty()) return;
  RegistraAlteracao(DataSet, Tabela, ChaveLog(DataSet, Chave), tipo, -1, -1);
}

void CopiaAntesDeExcluir(data::ClientDataSet &DataSet, std::unique_ptr<data::ClientDataSet> &Copia) {
  auto copia = std::make_unique<data::ClientDataSet>(QStringLiteral("cdsLcDelete"));
  copia->CopyDataFrom(DataSet);
  if (DataSet.RecNo() > 0) copia->SetRecNo(DataSet.RecNo());
  Copia = std::move(copia);
}

void AplicaExclusaoComLog(data::ClientDataSet &DataSet, data::ClientDataSet *Copia, const QString &Tabela,
                          const QStringList &Chave) {
  if (DataSet.ApplyUpdates(-1) > 0) {
    DataSet.CancelUpdates();
    return;
  }
  if (Copia) RegistraAlteracao(*Copia, Tabela, ChaveLog(*Copia, Chave, true), QStringLiteral("E"), -1, -1);
}

}  // namespace ServicosGerais
