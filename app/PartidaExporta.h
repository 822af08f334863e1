#pragma once
// TPartidaExporta: the program's composition root. Its creation brings up the framework in the
// order the main form's creation always has (connection module, context, the general modules and
// their server modules), owned by Dono in Qt's sense and freed here in reverse order; it then
// serves the main form's queries over them. Outlives the form it serves.

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/ServicosExporta.h"

class TAberturaAntecipada;

class TPartidaExporta final : public TConsultasExporta {
 public:
  // Adiada: the creation stops before the connection is opened (the engine opens it meanwhile on a
  // thread of its own, see TAberturaAntecipada), so that the caller builds what does not need it;
  // Conecta then goes on where it stopped. Imediata: the whole start-up at once.
  enum class TConexao { Imediata, Adiada };
  explicit TPartidaExporta(QObject *Dono, TConexao Conexao = TConexao::Imediata);
  ~TPartidaExporta() override;
  void Conecta();
  TPartidaExporta(const TPartidaExporta &) = delete;
  TPartidaExporta &operator=(const TPartidaExporta &) = delete;

  // Start-up; false when the application was asked to end (no connection).
  bool Conectado() const { return conectado_; }
  bool Terminar() const { return terminar_; }
  // The users module of the program block, freed with the other modules.
  void CriaModuloUsuarios(QObject *Dono);

  // The main form's services over this framework.
  TServicosExporta Servicos();

  bool Disponivel() const override;
  data::Connection &Conexao() override;
  data::ClientDataSet &Resultado() override;
  QString DirArquivosRevenda(int Empresa, int Revenda) override;
  void AbreSomenteLeitura(data::ClientDataSet &DataSet) override;
  bool Cancelavel() override;
  void PreparaCancelamento() override;
  void CancelaConsulta() override;
  void InsisteCancelamento() override;
  bool ConsultaCancelada() const override;
  bool AbandonaConsulta() override;
  bool GravaLogErro(const QString &Tela, const QString &Mensagem, const QString &SQL,
                    const QString &MensagemUsuario, int Empresa, int Revenda) override;
  QString BancoDados() const override;
  void DefineEmpresaRevenda(int Empresa, int Revenda) override;
  int Usuario() const override;
  QString NomeUsuario() const override;
  QString NomeEmpresa() const override;
  QString RazaoSocial() const override;

 private:
  void Cria(QObject *Dono);
  bool conectado_ = false, terminar_ = false;
  bool aConectar_ = false;                     // Cria stopped before the connection
  std::unique_ptr<TAberturaAntecipada> abertura_;  // until Conecta has opened the connection
  std::vector<QPointer<QObject>> modulos_;  // in creation order; freed in reverse
};
