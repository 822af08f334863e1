#pragma once
// TICarrosMetodosClass: the client of the iCarros marketplace and of the bank's vehicle-credit
// services for one call of the general module: made, bound to the caller's connection
// (SetaConexao), one service, freed. Every exchange goes through the service library
// (BibliotecaICarros.h). The connection is not owned and must outlive the object; the six datasets,
// the library handle and the error holder are owned.
#include "modules/general/ServicosGerais.h"
#include "modules/icarros/BibliotecaICarros.h"
#include "platform/runtime/DateTime.h"

#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TSQLConnection;
class TSQLDataSet;
namespace data {
class Params;
class Statement;
}  // namespace data

namespace ICarros {

class TErroProcessoClass;
class TMensagemICarros;
class TStatusClass;
class TEnvioServico61Class;
class TRetornoServico61Class;
class TOperationRequestClassCredLine;
class TDealerPublishPlansClass;

// What an installation decides about the client (qelvadi.conf, README).
struct TOpcoesICarros {
  // The dealership whose authorised Credline document is this number sends the dummy CNPJ
  // "12345678000110" in its requests (a test dealership of the bank).
  QString DocumentoCredlineFicticio = QStringLiteral("99999999000191");
  // The administrator password of the bank adhesion (service 30): 15 characters; unset, the
  // adhesion fails.
  QString SenhaAdminAdesao;
  // Where the request and answer files of services 60 to 62 and 70 to 74 go. They carry personal
  // data: written only when set, into a folder of the owner only (0700), files 0600.
  QString PastaDiagnostico;
  // The leads log; empty: logLeadsiCarros.txt in the program's folder.
  QString ArquivoLogLeads;
  std::function<TDateTime()> Agora;  // the clock; unset: the local clock
};

// The usage counters of one plan row that one ad moves by one: the priority moves first, then
// extra resource 1, joined as one assignment list (" set A = coalesce(A, 0) + 1 , B = ...").
class TContadoresPlano {
 public:
  void Prioridade(int n, int Sentido);  // n outside 1 to 5 moves nothing; Sentido +1 or -1
  void Recurso1(int Sentido);
  bool Vazio() const { return atribuicoes_.isEmpty(); }
  const QString &Atribuicoes() const { return atribuicoes_; }
  // The whole statement on the plan :ID_PLANO of dealer :ID_DEALER, or on every plan of the dealer
  // for the condition (new or used) of vehicle :VEICULO of company :EMPRESA.
  QString PorPlano() const;
  QString PorCondicaoDoVeiculo() const;

 private:
  QString atribuicoes_;
};

class TICarrosMetodosClass final : public ServicosGerais::TICarrosMetodosClass {
 public:
  // With UtilizaiCarros the library is initialised at once (a missing one raises here).
  explicit TICarrosMetodosClass(bool UtilizaiCarros, TOpcoesICarros Opcoes = {});
  ~TICarrosMetodosClass() override;
  TICarrosMetodosClass(const TICarrosMetodosClass &) = delete;
  TICarrosMetodosClass &operator=(const TICarrosMetodosClass &) = delete;

  void SetaConexao(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) override;
  bool UsaICarros();
  bool UsaItau();
  void GravaLogInterno(const QString &Conteudo);

  // The library's set-up and the local copy of the reference catalogue.
  void ICarrosServico0(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pNovoEndereco);
  QString ICarrosServico1(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pPassword,
                          const QString &pUsername, const QString &pPasswordF, const QString &pUsernameF);
  void ICarrosServico2(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico3(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pSegmento);
  void ICarrosServico4(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico5(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pSegmento);
  void ICarrosServico6(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pSegmento);
  void ICarrosServico7(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico8(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico9(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  // The stored names: a model's first 30 characters, a version's first 50 with apostrophes as
  // blanks, both trimmed; the segment a stored brand name was loaded for.
  static QString NomeModeloICarros(const QString &Nome);
  static QString NomeVersaoICarros(const QString &Nome);
  static QString SegmentoDaMarca(const QString &NomeMarca);

  // Prices, the dealers' plans and how much of them is in use.
  void ICarrosServico10(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pAno, int pKm, double pVersaoID,
                        double &pPrecoFipe, double &pPrecoFipeBrasil, double &pPrecoMaximoBrasil,
                        double &pPrecoMinimoBrasil, double &pPrecoMedioBrasil, double &pPrecoFipeUF,
                        double &pPrecoMaximoUF, double &pPrecoMinimoUF, double &pPrecoMedioUF);
  void ICarrosServico11(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico12(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);

  // Ads and their pictures.
  QString ICarrosServico13(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pVeiculo,
                           int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao,
                           int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda, const QString &pPlaca,
                           const QString &pTexto, const QString &pOpcionais, bool pRecurso1);
  QString ICarrosServico14(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID);
  void ICarrosServico15(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID);
  QString ICarrosServico16(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pVeiculo,
                           int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo, int pAnoProd, int pVersao,
                           int pAnuncio, int pPlanID, int pPrioridade, double pPreco, double pPrecoRevenda,
                           const QString &pPlaca, const QString &pTexto, const QString &pOpcionais, bool pRecurso1);
  int ICarrosServico17(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID, const QString &pFoto,
                       const QString &pTipoFoto);
  QString ICarrosServico18(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pAnuncioID, int pImagemID);
  QString ICarrosServico19(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pOrdem,
                           int pAnuncioID);
  // The equipment ids of a comma-separated list; a piece that is not an integer raises.
  static std::vector<qint32> ListaOpcionais(const QString &pOpcionais);

  // Leads: of company 1, dealership 1 (20); the polling job over every dealership with a plan
  // quota, then the pending sale transmission (21).
  void ICarrosServico20(TSQLConnection &pSQLConnection);
  void ICarrosServico21(TSQLConnection &pSQLConnection);
  // The start moment of a poll as DataInicio: "yyyymmddhhnnss".
  static QString DataInicioLeads(TDateTime Momento);

  // Marketplace ads (text ids).
  QString ICarrosServico70(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pAnuncio,
                           const QString &pVeiculo, int pCor, int pPorta, int pCombustivel, int pKm, int PAnoModelo,
                           int pAnoProd, int pVersao, int pPlanID, int pPrioridade, int pMakeId, int pModelId,
                           double pDealerPhone, double pPreco, double pPrecoRevenda, const QString &pPlaca,
                           const QString &pTexto, const QString &pOpcionais, const QString &pState,
                           const QString &pTipoAnuncio, bool pRecurso1);
  QString ICarrosServico71(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pAnuncioID);
  void ICarrosServico72(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  QString ICarrosServico73(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pAnuncioID,
                           const QString &pFoto, const QString &pTipoFoto, int pOrdem);
  QString ICarrosServico74(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pAnuncioID,
                           const QString &pImagemID);

  // Credit transactions and analysis.
  bool AnaliseCreditoCPF(double CPF, int Empresa, int Revenda, bool &AnaliseAprovada, QString &MensagemErro,
                         const QString &pLocal) override;
  bool AnaliseCreditoRealizada(double CPF, double Cliente, int Empresa, int Revenda, bool &AnaliseAprovada,
                               const QString &pLocal) override;
  QString ICarrosServico30(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pCNPJ,
                           const QString &pSistema, const QString &pOperacao, bool pFuncionalidadesItau,
                           bool pUsaCross_Sell) override;
  void ICarrosServico50(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico51(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pCPF,
                        const QString &pCliente);
  void ICarrosServico52(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pTransacaoID);
  void ICarrosServico53(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda);
  void ICarrosServico54(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pBanco,
                        const QString &pTransacaoID, const QString &pLocal);

  // Credline proposal, simulation and data.
  void ICarrosServico60(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pProposta, int pSequencia,
                        const QString &pOrigem, double pValVeiculo, double pValAcessorios, double pValEntrada,
                        int pPrazo) override;
  void ICarrosServico61(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pProposta, int pSequencia,
                        const QString &pOrigem, double pValVeiculo, double pValAcessorios, double pValEntrada,
                        data::ClientDataSet &pcdsPrazo, QString &MensagemErro) override;
  void ICarrosSimulacao61(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, int pCliente, int pAnoFabricacao,
                          int pAnoModelo, int pPrazo, const QString &pCodModelo, const QString &pNovoUsado,
                          double pValVeiculo, double pValAcessorios, double pValEntrada, data::ClientDataSet &pcdsPrazo,
                          QString &MensagemErro) override;
  bool ICarrosServico62(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pTransacaoID,
                        double &pValVeiculo, double &pValAcessorios, double &pValEntrada, double &pValParcela,
                        double &pValRetFinanceiro, int &pPrazo, bool &pContratoEmitido, QString &pTabRetorno,
                        QString &pPropostaItau, QString &pSituacao, QString &MensagemErro) override;
  QString ICarrosServico76(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda, const QString &pPlaca) override;
  // The proposal-data query of origin "P" (proposal) or "F" (price formation); empty for others.
  // The keys are parameters :EMPRESA, :REVENDA, :PROPOSTA ("P") and :SEQUENCIA ("F").
  static QString MontaConsultaProposta(const QString &Origem);

  // Vehicle-sale transmission. Without a connection the services keep the binding they have.
  void BuscaNotasPendentesTransmissaoVendas();
  void ICarrosServico80(TSQLConnection *pSQLConnection, int Empresa, int Revenda, int Proposta, int NumeroNota,
                        const QString &SerieNota, const QString &Transacao, int Contador);
  void ICarrosServico81(TSQLConnection *pSQLConnection, int Empresa, int Revenda, double IdOperacao, int NumeroNota,
                        const QString &SerieNota, const QString &Transacao, int Contador);

  const QString &Retorno() const { return sPvRetorno; }
  void SetRetorno(const QString &v) { sPvRetorno = v; }
  const QString &Envio() const { return sPvEnvio; }
  void SetEnvio(const QString &v) { sPvEnvio = v; }

  // What the services share.
  QString BuscaDadosRevenda(int pEmpresa, int pRevenda);
  bool ExecutaComando(const QString &Comando, const std::function<void(data::Params &)> &Valores = {});
  // Replaces the customer's analysis of the day; raises when the new row is not written.
  void GravaAnaliseDoDia(qint64 cliente, qint64 cpf, TDateTime hoje, bool preAprovado, const QString &id);
  void GravaArquivosServico(const QString &Envio, const QString &Retorno, int Servico);
  // True when the log took the whole text; a failure is not raised.
  bool GravaLogLeads(const QString &Texto, QString Arquivo = {});
  const QString &BancoDados() const { return BancoDados_; }
  const QString &UF() const { return sPvUF; }
  int DealerID() const { return iPvDealerID; }

  // Text utilities and the code maps of the Credline services (an invalid QVariant: unassigned).
  static QString TrataJSONAninhado(const QString &Texto);
  static int ContaTrechos(const QString &Trecho, const QString &Texto);
  static QVariant RetornaEstadoCivil(int Codigo);
  static QString RetornaGrauInstrucao(int Codigo);
  static QVariant RetornaOcupacao(const QString &Codigo);
  static QString RetornaOrgaoExpedidor(const QString &Orgao);
  static QVariant RetornaProfissao(const QString &Profissao);
  int RetornaTempoEmpresa(TDateTime Data) const;
  bool VeiculoFinanciavel(int AnoModelo, QString &Mensagem) const;

 private:
  class TDataSets;
  enum class FormaErro { Padrao, SemTitulo, SemCausa, MantemRetorno };
  // Runs a service body under the error wording of its title.
  void Servico(const QString &Titulo, FormaErro Forma, const std::function<void()> &Corpo);
  void Inicializa();
  // The credit flow's two steps: a transaction for the CPF (its id; empty with the reason in
  // Mensagem) and its analysis (obtained or not; PreAprovado).
  QString CriaTransacao(qint64 CPF, int pEmpresa, int pRevenda, QString &Mensagem);
  bool PedeAnalise(const QString &TransacaoID, int pEmpresa, int pRevenda, const QString &pLocal, bool &PreAprovado);
  bool Chave(const QString &Coluna, bool (*Ativa)(const QVariant &));
  // Serialises into Envio, calls the library, Retorno := the answer.
  void Troca(int Servico, const TMensagemICarros &Requisicao);
  QString Integra(int Servico, const QString &Requisicao);
  TBibliotecaICarros &Biblioteca();  // bound on first use
  TDateTime Agora() const;
  TDateTime Hoje() const;
  // The proposal-data query of the origin open on sdsAux1; false (closed) without a row.
  bool AbreProposta(const QString &pOrigem, int pEmpresa, int pRevenda, int pProposta, int pSequencia);
  void PreencheOperacao(TOperationRequestClassCredLine &Op, const QVariant &Documento, const QString &Modelo,
                        int AnoModelo, int AnoFabricacao, const QString &NovoUsado, double pValVeiculo,
                        double pValAcessorios, double pValEntrada, int Prazo) const;
  // Service 61 and the simulation from the CPF test on: the request (Preenche fills the
  // operation), the exchange and the terms packet.
  void Simula(int pEmpresa, int pRevenda, double CPF, int AnoModelo,
              const std::function<void(TEnvioServico61Class &)> &Preenche, double pValVeiculo, double pValEntrada,
              data::ClientDataSet &pcdsPrazo, QString &MensagemErro);
  void PreenchePrazos(const TRetornoServico61Class &Resp, int pEmpresa, int pRevenda, double pValVeiculo,
                      double pValEntrada, data::ClientDataSet &pcdsPrazo, QString &MensagemErro);
  void MarcaVenda(const QString &Atribuicao, const std::function<void(data::Params &)> &Valor, int Empresa, int Revenda,
                  int NumeroNota, const QString &SerieNota, const QString &Transacao, int Contador);

  // One catalogue row by its iCarros id: updated when Existentes (the ids the table held when the
  // pass began, and those the pass inserted) has it, else inserted and added to it; Colunas after
  // ID in insert order. Raises on a database
  // error. Comando receives the statement's text with its values written in.
  void GravaCatalogo(const QString &Tabela, QSet<qint64> &Existentes, qint64 Id,
                     const std::vector<std::pair<QString, QVariant>> &Colunas, QString *Comando = nullptr);
  QSet<qint64> IdsDoCatalogo(TSQLDataSet &ds, const QString &Comando);
  // The catalogue statements of the running pass, prepared once each.
  std::map<QString, std::unique_ptr<data::Statement>> comandosCatalogo_;
  // The pass of services 2 to 7: request (CNPJ, and the segment when the request has one), the
  // ids of Select, Grava(answer, ids) for the rows.
  template <class TEnvio, class TRetorno, class TGrava>
  void CarregaCatalogo(const QString &Titulo, int Servico, TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                       const QString &pSegmento, const QString &Select, TGrava Grava);

  // An ad row of ICA_ANUNCIO as the ad services write it.
  struct TAnuncioLocal {
    QString Id;
    int Versao = 0, AnoProd = 0, AnoModelo = 0, Portas = 0, Cor = 0, Km = 0, Combustivel = 0, Prioridade = 0;
    double Preco = 0, PrecoRevenda = 0;
    QString Placa, Texto, Veiculo, Tipo;
    bool Recurso1 = false;
    // The plan its priority and resource are counted on; unset, the row's plan is left as it is
    // (a change that moves no counter).
    std::optional<int> Plano;
  };
  // The frame of services 10 to 20 and 70 to 74: the switch (off: nothing), a request with the
  // dealership's CNPJ and, when it has one, its DealerID, completed by Preenche(request); the
  // call (70 to 74 also write their dumps), then Le() reads the answer from Retorno.
  template <class TEnvio, class TPreenche, class TLe>
  void TrocaICarros(const QString &Titulo, int Numero, TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                    TPreenche Preenche, TLe Le);
  // Runs one statement on sdsExecutaDML; a failure raises.
  void Executa(const QString &Comando, const std::function<void(data::Params &)> &Valores = {});
  void GravaAnuncio(const QString &Comando, const TAnuncioLocal &Anuncio);
  void GravaPlano(const TDealerPublishPlansClass &Plano, bool Existe);  // updated when it exists, else inserted
  void InsereAnuncio(const TAnuncioLocal &Anuncio);
  void PublicaAnuncio(const TAnuncioLocal &Anuncio, int PlanID);  // inserted, its priority and resource counted
  void AtualizaAnuncio(const TAnuncioLocal &Anuncio);
  void ExcluiAnuncio(const QString &Id);  // its pictures' rows, then the row
  void ExcluiFoto(const QString &Anuncio, const QString &Foto);
  // A removed ad: its priority and resource released on the plan it was counted on, or, for a row
  // stored without one, on the plans of its vehicle's condition (nothing when the row is
  // missing); then its rows deleted.
  void RetiraAnuncio(const QString &Id);
  void MoveContadores(const TContadoresPlano &Contadores, int PlanID);
  // The counters of the plans of the ad's vehicle condition: those an ad stored without its plan
  // is counted on and released from.
  void MoveContadoresDoVeiculo(const TContadoresPlano &Contadores, int Empresa, const QString &Veiculo);
  // An ad changed in place: the plan counters follow its new priority and resource 1 from what
  // the row under IdAntigo holds, onto Plano (leaving the plan it was counted on; a missing row
  // counts as no priority and no resource). Without Plano the ad stays on the plan its row names,
  // and a row that names none (or no row) moves nothing.
  void RecontaAlteracao(const QString &IdAntigo, std::optional<int> Plano, int Prioridade, bool Recurso1);
  // Service 12 and 72: every plan of the dealer rewritten with the counts of Conta, which is
  // given a function that adds one use of (plan, priority, resource 1). An answer whose Status
  // is not 0 lists no ads: it raises "Código=... Descrição=..." and nothing is written.
  void RecontaPlanos(const TStatusClass *Status,
                     const std::function<void(const std::function<void(qint64, int, bool)> &)> &Conta);

  TOpcoesICarros Opcoes_;
  int ctd = 0;
  bool inicializouIcarros = false;
  TSQLConnection *SQLConnection = nullptr;
  std::unique_ptr<TDataSets> ds_;
  int Empresa = 0;
  int Revenda = 0;
  int iPvEmpresaAnt = -1;
  int iPvRevendaAnt = -1;
  int iPvDealerID = 0;
  QString BancoDados_;
  QString sPvRetorno;
  QString sPvEnvio;
  QString sPvUF;
  QString sPvCNPJ;
  std::unique_ptr<TErroProcessoClass> oPvErro;
  bool bPvUtilizaiCarros = false;
  std::unique_ptr<TBibliotecaICarros> biblioteca_;  // bound on first use
};

}  // namespace ICarros
