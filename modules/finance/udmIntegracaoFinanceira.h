#pragma once
// TdmIntegracaoFinanceiraServer: the server module of the financial integration. It owns the SQL
// datasets, providers and in-memory datasets every title family works on, the state those
// families share while one operation is integrated, and the doors to the financial library
// QDFinanceiro01 and to the accounting bridge. Created on the connection module's shared
// connection when one lives (the integration binds its datasets to its caller's connection, which
// must outlive the integration); one integration at a time per instance. Writers put values into
// their statements only through ValorSQL, DataSQL, DataHoraSQL and TextoSQL, and write titles
// that may be posted through GravaTituloContabil.

#include <QChar>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>
#include <functional>

#include "core/conexao/ModuloDados.h"
#include "modules/finance/udmIntegracaoContabil.h"
#include "platform/remote/Callback.h"
#include "platform/runtime/DateTime.h"

namespace UIntegracaoFinanceira {

// The server framework's session of the calling thread: none in the desktop tool.
int IDSessaoAtual();

// The card instalments of a condition: never fewer than one, whatever is assigned.
class TParcelasCartao {
 public:
  TParcelasCartao &operator=(int n) {
    n_ = n < 1 ? 1 : n;
    return *this;
  }
  operator int() const { return n_; }

 private:
  int n_ = 1;
};

// What a title writer asks BuscaRefCruzada for its title (positions 3 to 8 and 13).
struct TPedidoRefCruzada {
  int Caixa = -1;         // cash register of a cash title
  int Banco = -1;
  int Origem = -1;
  QString TipoTitulo;     // "CX", "AD", "CP", "CR" ...
  QString Movimento;      // "LC" title written, "PG" payment, "ES" reversal, "DV" refund
  QString Codigo;         // "C", "S" or "P"
  QString PagarReceber;   // "P", "R" or empty
};

// The posting that follows a written title (LancaContabilidade positions 1, 5 to 7, 10, 12 to 14).
struct TLancamentoContabil {
  QString Tipo = QStringLiteral("L");
  int Operacao = 0;
  int OperacaoMovimento = 0;  // for "L" the same operation
  int Usuario = 0;
  QString DataMovimento = QStringLiteral("0");  // date-time text; "0" for none
  QString Duplicata;
  int RefCruzada = 0;
  QString Titulo;
};

}  // namespace UIntegracaoFinanceira

class TdmIntegracaoFinanceiraServer : public TModuloServidor {
 public:
  // DataModuleCreate: binds to the shared connection when a connection module lives, with the
  // statement cache on (the whole statement is kept, whatever its length) and the rewriter
  // working for dealership 1; front-desk mode off.
  explicit TdmIntegracaoFinanceiraServer(QObject *Owner = nullptr);
  ~TdmIntegracaoFinanceiraServer() override;  // DSServerModuleDestroy

  // --- components, in the order of the form ------------------------------------------------
  TSQLDataSet &sdsIntegraFinanceiro;  // the INSERT and UPDATE statements of the title writers
  TSQLDataSet &sdsInformacaoNota, &sdsCondicoesNota, &sdsCondicaoDias, &sdsTaxaAdministradora,
      &sdsTitulosLancados, &sdsSaldoCaixa, &sdsDevolucoes, &sdsPagamentos, &sdsVeiPagamento, &sdsFormaPagamento,
      &sdsAux, &sdsParametro, &sdsInformacaoFormula, &sdsAuxA, &sdsAuxiliar;
  data::Provider &dspAuxiliar;
  TSQLDataSet &sdsAuxiliarA;
  data::Provider &dspAuxiliarA;
  data::ClientDataSet cdsInformacaoNota{QStringLiteral("cdsInformacaoNota")};
  data::ClientDataSet cdsCondicoesNota{QStringLiteral("cdsCondicoesNota")};
  data::ClientDataSet cdsCondicaoDias{QStringLiteral("cdsCondicaoDias")};
  data::ClientDataSet cdsTitulosLancados{QStringLiteral("cdsTitulosLancados")};
  data::ClientDataSet cdsPagamentos{QStringLiteral("cdsPagamentos")};
  data::ClientDataSet cdsFormaPagamento{QStringLiteral("cdsFormaPagamento")};
  data::ClientDataSet cdsDevolucoes{QStringLiteral("cdsDevolucoes")};
  data::ClientDataSet cdsInformacaoFormula{QStringLiteral("cdsInformacaoFormula")};
  TSQLDataSet &sdsAuxiliarB;
  data::Provider &dspAuxiliarB;
  TSQLDataSet &sdsInformacaoVeiculo, &sdsCondicaoDiasPolitica;
  data::ClientDataSet cdsCondicaoDiasPolitica{QStringLiteral("cdsCondicaoDiasPolitica")};
  data::ClientDataSet cdsTitulosPolitica{QStringLiteral("cdsTitulosPolitica")};
  data::ClientDataSet cdsPagamentoPorConta{QStringLiteral("cdsPagamentoPorConta")};
  TSQLDataSet &sdsPagamentoPorConta, &sdsIcmsSTDif;
  data::ClientDataSet cdsInformacaoSTDif{QStringLiteral("cdsInformacaoSTDif")};
  data::ClientDataSet cdsInformacaoFCP{QStringLiteral("cdsInformacaoFCP")};
  TSQLDataSet &sdsFCP;
  data::ClientDataSet cdsInformacaoICMSANTEC{QStringLiteral("cdsInformacaoICMSANTEC")};
  TSQLDataSet &sdsICMSANTEC, &sdsICMSRAR;
  data::ClientDataSet cdsInformacaoICMSRAR{QStringLiteral("cdsInformacaoICMSRAR")};
  data::ClientDataSet cdsInformacaoFunrural{QStringLiteral("cdsInformacaoFunrural")};
  TSQLDataSet &sdsFunrural;

  // The accounting bridge the title writers post through.
  TdmIntegracaoContabilServer dmIntegracaoContabil;

  // --- state of the integration in progress (each integration resets what it uses) ----------
  bool Erro = false;                  // a writer failed; the entry answers its negation
  double ValorTotal = 0;              // titles of the current condition
  double ValorTotalPCC = 0;           // withholding base of the current condition
  // Instalment counters: plain integers, so a long operation never wraps back to "00".
  int ParcelasProcessadas = 0;        // the DUPLICATA of the next title
  int ParcelasProcessadasCartao = 0;
  int ParcelasProcessadasChequePre = 0;
  int ParcelasProcessadasCR = 0;
  UIntegracaoFinanceira::TParcelasCartao ParcelasCartao;  // card instalments of the condition, >= 1
  double NumeroTituloCT = 0;          // number of the card title being written
  double Taxa = 0;                    // administration fee (%) of the condition's bank
  int iPvIDSessao = 0;                // session handed to the financial library
  int NumeroDiasCartao = 30;          // days until a card instalment is credited
  QChar NotaFiscalFatura;             // first character of the entry's NotaFatura
  double ValorDevolucao = 0;
  TDateTime DataDevolucao = 0;
  int NotaDevolucao = 0;
  double TotalDevolvido = 0;
  double ValorTotalFaturado = 0;      // instalment conditions of a sale (customer statistics)
  double ValorTotalNota = 0;          // every condition of an outgoing invoice
  double ValorAdTroco = 0;            // change left as advance; cleared after every integration
  bool Integrou = false;
  TDateTime DataAtual = 0;            // processing date of the integration
  QString incide_pis_st, incide_cofins_st, incide_csll;  // "S"/"N": withheld from the customer
  QString sPvVencFixo;                // FIN_BANCO.VENCIMENTO_FIXO of the card bank
  QString sPvTituloSeparado;          // "S": parts and services get separate titles
  double dPvValorParcela = 0, dPvAjusteValorTitulo = 0;
  double dPvTotalTaxaAdm = 0, dPvParcelaTaxaAdm = 0, dPvAjusteTaxaAdm = 0;
  double Base_PCC_NF = 0, Base_PCC_Titulo = 0, tot_csll = 0, tot_pis = 0, tot_cofins = 0;
  QString sPvFatura;                  // invoice-number text of receivables
  QString sPvVeiculo;                 // "  COD. VEICULO: " vehicle "  CHASSI: " chassis
  int iPvParcelaResto = 0;            // the card instalment that takes the rounding remainder
  int iPvCondicaoPolitica = 0;
  QString sPvContribuicao, sPvHold_back, sPvFloor_Plan;  // origin codes of vehicle titles
  bool bPvPCCRegimeCaixa = false;
  bool bPvEhFrenteCaixa = false;      // front-desk mode: conditions not grouped by operation type
  bool bClienteEspecial = false;

  // --- creation, destruction and connection -------------------------------------------------
  void DataModuleCreate();
  // SetaConexao is the framework's: its statement cache keeps whole statements, so a long one
  // never reopens with the values of an earlier opening.
  // Closes the open SQL datasets and ends the library session; never raises.
  void DSServerModuleDestroy();
  // Closes the SQL dataset of that name; a name that is none of the module's does nothing.
  void FechaSds(const QString &pNomeSds);

  // --- routines of the whole subsystem -------------------------------------------------------
  // Numero in decimal, "0" added on the left up to Tamanho characters; a longer text stays whole.
  static QString PreencheZerosEsquerda(int Numero, int Tamanho);
  // GER_CALENDARIO's kind of the day: no row 0; "F" 1 (2 on a Sunday); any other value 2 on a
  // Saturday or Sunday, else 0.
  int TipoDiaCalendario(int Empresa, int Revenda, const QString &BancoDados, TDateTime Data);
  // TIPO_DA_DATA of the calendar row of the day; null when the day has no row.
  QVariant TipoDaData(int Empresa, int Revenda, const QString &BancoDados, TDateTime Data);
  // For the context's company and dealership: 1 a holiday or a Sunday, 2 a Saturday, else 0 (a
  // day without calendar row is never a non-working day).
  int TipoDiaNaoUtil(const QString &BancoDados, TDateTime Data);
  // A working day: a calendar row marked "N", or no row and neither Saturday nor Sunday.
  bool DiaUtilCalendario(int Empresa, int Revenda, const QString &BancoDados, TDateTime Data);
  // Moves Data forward one day at a time until it is a working day (a working Data stays). A
  // calendar without a working day within a year sets Erro with an mtError message and answers
  // false instead of looping on.
  bool AvancaDiaUtil(int Empresa, int Revenda, const QString &BancoDados, TDateTime &Data,
                     TDBXCallback *cbPfMensagem);
  // Data plus Dias working days counted from the day after it (0 keeps Data); fails as
  // AvancaDiaUtil does.
  bool SomaDiasUteis(int Empresa, int Revenda, const QString &BancoDados, TDateTime &Data, int Dias,
                     TDBXCallback *cbPfMensagem);
  int ShowModalQuor();  // the web host's modal form of this module (core/ponte/PonteWeb.h)

  // "Copied into": opens Origem, rebuilds Destino's fields from its fields (name, type, size),
  // copies every row, puts Destino on its first row and closes Origem. Failures raise.
  static void CopiaPara(TSQLDataSet &Origem, data::ClientDataSet &Destino);

  // Values written into statements: amounts "########0.00" with "." whatever the screen's
  // settings; dates and date-times as literals of the database kind; texts quoted by the
  // framework's one literal builder (a null value gives NULL).
  static QString ValorSQL(double Valor);
  static QString DataSQL(const QString &BancoDados, TDateTime Data);
  static QString DataHoraSQL(const QString &BancoDados, TDateTime Data);
  static QString TextoSQL(const QVariant &Texto);

  // Cross-reference placeholders of a title INSERT: CampoIntegracao at the end of the column
  // list, ValorIntegracao at the end of the value list.
  static const QString CampoIntegracao;  // "@CAMPO_INTEGRACAO@"
  static const QString ValorIntegracao;  // "@VALOR_INTEGRACAO@"
  // The insert of a title that may be posted: the placeholders after its columns and its values.
  static QString InsertTitulo(const QString &Colunas, const QStringList &Valores);
  static QString RemoveMarcadoresIntegracao(const QString &Comando);
  static QString PreencheMarcadoresIntegracao(const QString &Comando, int RevendaRefCruzada, int RefCruzada);
  // The cross reference of a payable written for an invoice ("CP", "LC", code "S", "P"); -1 for
  // no bank or no origin.
  static UIntegracaoFinanceira::TPedidoRefCruzada PedidoTituloPagar(int Banco, int Origem);
  // The "L" posting of a title of the invoice in cdsInformacaoNota: its operation, user and date.
  UIntegracaoFinanceira::TLancamentoContabil LancamentoDaNota(const QString &Titulo, const QString &Duplicata);
  // Writes the title of Comando on sdsIntegraFinanceiro. Without Pedido the placeholders go and
  // nothing is posted. With it the cross reference comes first (-1: Erro, nothing written), then
  // the insert, then the posting of Lancamento under that reference's row. A failed insert or
  // posting sets Erro. True when everything asked for was done.
  bool GravaTituloContabil(const QString &Comando, int Empresa, int Revenda,
                           const UIntegracaoFinanceira::TPedidoRefCruzada *Pedido,
                           const UIntegracaoFinanceira::TLancamentoContabil &Lancamento,
                           TDBXCallback *cbPfMensagem);

  // --- the entry and its loaders -----------------------------------------------------------
  // Integrates one billing operation inside the caller's transaction on Conexao and never
  // commits: the caller commits on true and rolls back on false. Erro is cleared first, so an
  // operation without invoice or condition answers true instead of an earlier outcome.
  bool IntegraFinanceiro(data::Connection &Conexao, int Empresa, int Revenda, int FatOperacao,
                         const QString &BancoDados, const QString &NotaFatura, const QString &TipoIntegracao,
                         const QString &DataProcessamento, TDBXCallback *cbPfMensagem, int pUsuario,
                         const QString &Tipo, const QString &TestaCaixaAberto, int AOperacaoAnterior);
  // The invoice header of the operation (filtered by Tipo) into cdsInformacaoNota and the
  // customer's withholding flags; true when there was a row.
  bool CarregaInformacaoNota(int Empresa, int Revenda, int FatOperacao, const QString &Tipo);
  // The operation's payment conditions into cdsCondicoesNota (grouped per condition or plain) and
  // sPvTituloSeparado; true when there was a row.
  bool CarregaCondicoesNota(int Empresa, int Revenda, int Operacao, const QString &Tipo);
  bool VerificaSeClienteEspecial(int Empresa, int Cliente, int Condicao);
  // Purchase statistics of the customer; a failed update is logged in GER_LOG_ERRO and skipped.
  void AtualizaEstatisticaCliente(int Cliente, const QString &BancoDados, TDateTime Data);

  // The title families the entry runs, in its order. Those not installed here do nothing.
  // IntegraContabil is the loop's posting flag (a return whose condition posts by title).
  virtual void ProcessaCondicoesPagamento(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                          const QString &TipoIntegracao, TDBXCallback *cbPfMensagem,
                                          const QString &Tipo, const QString &TestaCaixaAberto,
                                          int AOperacaoAnterior);
  virtual void FamiliaTitulos(const QString &Nome, int Empresa, int Revenda, int FatOperacao,
                              const QString &BancoDados, TDBXCallback *cbPfMensagem, bool IntegraContabil = false);
  // The advance writers the loop calls: a new advance of the customer (its number and duplicate
  // come back) and the settlement of the advance that cdsFormaPagamento holds. Failures set Erro.
  // Not installed here: the first answers no title.
  virtual void GeraAdiantamentoCliente(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                       double &Titulo, QString &Duplicata, const QString &PagarReceber,
                                       TDBXCallback *cbPfMensagem, bool IntegraContabil);
  virtual void BaixaAdiantamento(int Empresa, int Revenda, int Operacao, const QString &BancoDados,
                                 TDBXCallback *cbPfMensagem, int RevendaTitulo, int CondicaoPagamento,
                                 bool IntegraContabil);
  // --- receivables and the lookups the title writers share ------------------------------------
  // One receivable ("CR", "EM") for the current instalment of the current condition; Valor 0 takes
  // the amount from the condition, any other value is the gross amount of a single title. Links
  // the proposal payment and writes the gate pass. Failures set Erro.
  virtual void GeraTitulosReceber(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                                  TDBXCallback *cbPfMensagem);
  // "null", or Origem itself when FIN_ORIGEM has it: the text goes into statements as it stands,
  // so only a number is ever given back.
  void VerificaOrigem(int Empresa, int Revenda, QString &Resultado, const QString &Origem);
  void BuscaTituloPrevisaoCliente(const QString &Cliente, QString &Resultado);
  void BuscaGerarPrevisaoPagar(int Empresa, int Revenda, QString &Resultado, const QString &Origem);
  // The bank's collection fee when both the department and the customer are charged; else 0.
  double BuscaTaxaCobranca(int Empresa, int Revenda, int Departamento, int Cliente, int Banco);
  // The customer of a financed sale without lien: the finance company when the current condition
  // is the financing one and CDC is billed to it ("F"), else the contact's customer; 0 without one.
  int BuscaClienteFinanciamento(int Empresa, int Revenda, int Contato);
  // Each withholding times the title's share of the invoice, rounded half away from zero to cents.
  static void RateiaRetencoes(double Csll, double PisSt, double CofinsSt, double ValorTitulo, double TotalNota,
                              double &ParteCsll, double &PartePis, double &ParteCofins);
  // Marks the receivables listed in TitulosSomados ("#titulo-duplicata;" entries) as having served
  // the withholding base of Contato. Entries whose title is not a number or whose duplicate is not
  // two digits are skipped; a failing update is ignored.
  void MarcaTitulosBasePCC(int Empresa, int Revenda, int Contato, int Cliente, const QString &TitulosSomados);
  // Next month's same day (January gives 1 February); a day the month lacks becomes its last.
  static TDateTime SomaMesNaData(TDateTime pData);
  static TDateTime RetornaDataSePrimeiraParcela(bool bPrimeiraParcela, TDateTime DtaEntradaSaida, int QtdDias);

  // --- vehicle-proposal payments and used-vehicle credit -----------------------------------
  // Links (Modo "N") or unlinks the proposal payment of the title, then settles the trade-in and
  // the aggregated discounts of a sale. True when Erro is false at the end; an earlier Erro stays.
  bool AtualizaPagamentoProposta(int Empresa, int Revenda, int Contato, int Operacao, double Titulo, int Cliente,
                                 int Condicao, const QString &Duplicata, const QString &Tipo, const QString &BancoDados,
                                 double Valor, TDateTime Vencimento, QChar Modo, TDBXCallback *cbPfMensagem);
  void VinculaTituloPagarUsado(int Empresa, int Revenda);
  void CompensaAvaliacaoUsado(int Empresa, int Revenda, int Operacao, const QString &BancoDados,
                              TDBXCallback *cbPfMensagem);
  void BaixaDescontoAgregado(int Empresa, int Revenda, int Operacao, const QString &BancoDados,
                             TDBXCallback *cbPfMensagem);
  void BaixaCreditoVeiculoUsado(int Empresa, int Revenda, const QString &BancoDados);

  // --- payables -------------------------------------------------------------------------------
  // One payable ("CP", "EM") to the supplier for the current instalment of the current condition
  // of an entry invoice; Valor 0 takes the amount from the condition, any other value is the
  // amount of a single title. With IntegraContabil it is cross-referenced and posted. Then the
  // trade-in's payable link. Failures set Erro.
  virtual void GeraTitulosPagar(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                                TDBXCallback *cbPfMensagem, bool IntegraContabil);
  // The PREVISAO of the payable: "N", or the first letter of the header's PREVISAO when the
  // origin, the supplier and the origin's GERAR_PREVISAO_PAGAR allow a forecast.
  QString LetraPrevisaoPagar(int Empresa, int Revenda);

  // --- vehicle payables ------------------------------------------------------------------------
  // On the sale of new vehicles: the open payables of their entry invoice fall due by the
  // dealership's or the vehicle kind's days (calendar or business days, a guarantee bank's days,
  // never before the entry document date plus the grace days), or a commercial policy replaces the
  // payable by instalments. A failed update is logged and skipped.
  void AtualizaVencimentoTituloVeiculo(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                       TDBXCallback *cbPfMensagem);
  // The policy's payment condition for Dias days in stock into iPvCondicaoPolitica; false: none.
  bool BuscaCondicaoPolitica(int Empresa, int Revenda, int Politica, int Dias);
  // The instalment days of iPvCondicaoPolitica into cdsCondicaoDiasPolitica.
  void CarregaDiasCondicaoPolitica(int Empresa);
  // Replaces the one open payable of the policy's origins in Operacao by the instalments of
  // iPvCondicaoPolitica, keeping its copy in FIN_TITULO_ORIGEM; two or none replace nothing. The
  // users of function 286 are told of the operation's payables that are no longer open. Any
  // failure sets Erro.
  void AplicaPoliticaComercializacao(int Empresa, int Revenda, int Operacao, int Politica,
                                     const QString &BancoDados);
  // A message to every user holding Funcao, dated the processing day (GravaMensagem). Failures
  // raise.
  void AvisaUsuariosFuncao(int Funcao, const QString &Assunto, const QString &Mensagem, const QString &BancoDados);
  // One message from the system to Usuario, dated Dia at the clock's time of day (Relogio); then
  // a second's pause (Pausa), as the message's key holds the time to the second. Failures raise.
  void GravaMensagem(TDateTime Dia, int Usuario, const QString &Assunto, const QString &Mensagem,
                     const QString &BancoDados);
  // The open payable of a new vehicle's entry invoice takes the index of the vehicle's kind of
  // commercialisation, else the dealership's. A failed update is logged and skipped.
  void AtualizaIndiceTitulosVeiculo(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados);
  // TAplicacao's processing day (the integration's when no context lives).
  TDateTime DataProcessamentoAtual() const;
  std::function<TDateTime()> Relogio;  // the time of day of messages; unset: the local clock
  std::function<void(int)> Pausa;      // waits that many milliseconds; unset: sleeps the thread
  // The open payable of the bank guarantee of the used vehicle of the contact's proposal falls due
  // FIN_PARAMETRO.DIAS_VENCTO_VEICULO_GARANTIA working days after the invoice; nothing without
  // that parameter. A failed update is logged and skipped.
  void AtualizaVencimentoGarantiaBancaria(int Empresa, int Revenda, int Contato, const QString &BancoDados,
                                          TDBXCallback *cbPfMensagem);
  // 'V' and the vehicle's category (quoted, or "null" unless above 0) when the operation has a
  // vehicle line; "null" for both otherwise.
  void TipoItemCategoriaVeiculo(int Empresa, int Revenda, int FatOperacao, QString &TipoItem, QString &Categoria);

  // --- costing-formula titles ----------------------------------------------------------------
  // One title per formula line of the issued invoice's vehicle that generates one (the reserve
  // fund included; a bonus line one per group of its bonus data). Failures set Erro.
  void GeraTitulosFormulaCusteio(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                 TDBXCallback *cbPfMensagem);
  // The same titles for the vehicle of a direct-sale proposal, on Conexao, under a new financial
  // operation created only when there is a line. Erro is cleared first and the counters start
  // anew; DataProcessamento is the processing date. Always true: failures show in Erro.
  bool PegaInformacaoFormulaVD(int Empresa, int Revenda, int Proposta, int Usuario, const QString &DataProcessamento,
                               const QString &BancoDados, data::Connection &Conexao, TDBXCallback *cbPfMensagem);
  // The title of the current row of cdsInformacaoFormula for Valor ("V" invoice, "D" direct
  // sale; Comunicados the factory communications of a bonus group). Always true.
  bool GravaTituloFormulaPagar(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                               TDBXCallback *cbPfMensagem, const QString &Tipo, const QString &Comunicados);
  bool GravaTituloFormulaReceber(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                                 TDBXCallback *cbPfMensagem, const QString &Tipo, const QString &Comunicados);
  // "S" a day of the next month, "C" of Data's month (Dias, or Data's day when not above 0, kept
  // inside the month); any other code Data + Dias.
  static TDateTime CalculaVencimentoFormula(const QString &TipoVecto, int Dias, TDateTime Data);
  // A bonus group: its amount and its factory communications joined by ", ".
  struct TGrupoBonus {
    double Valor = 0;
    QString Comunicados;
  };
  // The groups of a bonus data text ("§" between records, ";" between fields; 2 the key, 3 the
  // communication, 4 the amount in the default settings, 0 when not a number): a group closes when
  // the key changes, whatever its total; the last only counts when not zero; a keyless record is a
  // group of its own. Blank records are skipped.
  static QList<TGrupoBonus> AgrupaBonus(const QString &Dados);

  // --- tax payables --------------------------------------------------------------------------
  // ICMS ST (GNRE), DIFAL, FCP, ICMS paid in advance, retained ICMS to collect and FUNRURAL of the
  // issued invoice in cdsInformacaoNota, each owed to the tax-billing supplier of a state; the
  // results carry no meaning, failures set Erro.
  bool GeraTituloICMSST(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                        TDBXCallback *cbPfMensagem);
  bool GeraTituloDIFAL(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                       TDBXCallback *cbPfMensagem);
  bool GeraTituloFCP(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, TDBXCallback *cbPfMensagem);
  bool GeraTituloICMSAntecipado(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                TDBXCallback *cbPfMensagem);
  bool GeraTituloICMSRetidoRecolher(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                    TDBXCallback *cbPfMensagem);
  bool GeraTituloFunrural(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                          TDBXCallback *cbPfMensagem);
  // The members' writers: one payable of Valor for the current row of the member's in-memory
  // dataset and the invoice in cdsInformacaoNota (Tipo "N"; Direcao "E" or "S"; the FCP writer's
  // history follows the amount's Coluna). ICMS ST finds its supplier in the row.
  void GravaTituloICMSST(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                         TDBXCallback *cbPfMensagem, const QString &Tipo, const QString &Direcao);
  void GravaTituloDIFAL(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                        TDBXCallback *cbPfMensagem, const QString &Tipo, const QString &Direcao, qint64 Fornecedor);
  void GravaTituloFCP(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                      TDBXCallback *cbPfMensagem, const QString &Tipo, const QString &Direcao, const QString &Coluna,
                      qint64 Fornecedor);
  void GravaTituloICMSAntecipado(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                                 TDBXCallback *cbPfMensagem, const QString &Tipo, const QString &Direcao,
                                 qint64 Fornecedor);
  void GravaTituloICMSRetidoRecolher(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                                     double Valor, TDBXCallback *cbPfMensagem, const QString &Tipo,
                                     const QString &Direcao, qint64 Fornecedor);
  void GravaTituloFunrural(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados, double Valor,
                           TDBXCallback *cbPfMensagem, const QString &Tipo, const QString &Direcao, qint64 Fornecedor);
  // DIFAL titles of the operation not cancelled when its generator started: a share equal to it
  // was written by an earlier integration.
  double dPvDIFALAnterior = 0;

  // --- check and card receivables -------------------------------------------------------------
  // The post-dated check title ("CH") of the current condition, its duplicate the first free one
  // from ParcelasProcessadasChequePre, then its gate pass. A condition without bank is refused
  // with an mtError message. Failures set Erro.
  void GeraTitulosChequePre(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                            TDBXCallback *cbPfMensagem);
  // The card title ("CT") of instalment ParcelasProcessadasCartao of the current condition, after
  // CalculaParcelasCartao; records Taxa on the condition and writes the gate pass. Failures set Erro.
  void GeraTitulosCartao(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                         TDBXCallback *cbPfMensagem);
  // The customer of an advance, check or card title: the lien's for the contact, else the invoice's.
  int ClienteTituloTerceiro(int Empresa, int Revenda);
  // "LANCAMENTO REF. NOTA(S) FISCAL(IS) : " with every invoice number, the operation and the
  // vehicle of the operation when it has one.
  QString HistoricoNotasFiscais(int Empresa, int Revenda, int FatOperacao);
  // Base_PCC_NF and Base_PCC_Titulo for a title of Valor when the customer has withholdings.
  void CalculaBasePCCTitulo(double Valor);

  // --- cash titles and the register checks ----------------------------------------------------
  // One paid cash title ("CX", "PT") for the current condition, or for a cancellation ("C") the
  // reversal of the current row of cdsTitulosLancados. TestaCaixaAberto "N" skips the open-day test.
  virtual void GeraTituloCaixa(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                               QChar TipoIntegracao, TDBXCallback *cbPfMensagem, bool IntegraContabil,
                               const QString &TestaCaixaAberto);
  bool CaixaInativo(int Empresa, int Revenda);
  bool CaixaAberto(int Empresa, int Revenda, TDateTime &Data, bool &AjustaSaldos, QChar TipoIntegracao,
                   const QString &BancoDados);
  // A closed day counts as open (AjustaSaldos) only on a non-operational register for a user who
  // holds function 270.
  bool DiaCaixaAberto(int Empresa, int Revenda, bool &AjustaSaldos, TDateTime Data, const QString &BancoDados,
                      int Caixa);
  bool AtualizaSaldosCaixa(int Empresa, int Revenda, double Valor, TDateTime Data, int Caixa);
  bool LancaCaixaBancos(data::Connection *Conexao, int Empresa, int Revenda, int RevendaTitulo, int Operacao,
                        int OperacaoPagamento, int NrPagamento, const QString &BancoDados,
                        const QString &TipoIntegracao, const QString &DataLancamento, TDBXCallback *cbPfMensagem,
                        int pUsuario, double pTitulo, const QString &pDuplicata, const QString &pTipo);
  // A new GER_OPERACAO "Operacao Financeira"; a failing insert sets Erro and the number still
  // comes back.
  int GeraOperacaoFinanceira(int Empresa, int Revenda, const QString &BancoDados, int Usuario, TDateTime Data,
                             TDBXCallback *cbPfMensagem);
  // FIN_PARAMETRO.TIPO_DEVOLUCAO_AUTOMATICA (1 when unset); 2: refunds become advances.
  int TipoDevolucaoAutomatica(int Empresa, int Revenda);

  // The next number of a numbering field, drawn for the company and dealership inside the
  // integration's transaction by the general module. Raises when no general module lives.
  qint64 ProximoNumeroTran(int Empresa, int Revenda, const QString &Tabela, const QString &Campo);
  // Whether the user holds the function, asked of the general module; false without one.
  static bool UsuarioPossuiFuncao(int Usuario, int Funcao);
  // Runs a writing statement on sdsIntegraFinanceiro; a failure sets Erro and answers false.
  bool ExecutaGravacao(const QString &Comando);
  // Runs a statement whose failure must not stop the integration: the failure goes to GER_LOG_ERRO
  // and the answer is false; Erro is left alone.
  bool ExecutaRegistrandoFalha(const QString &Comando);
  // The next NRO_PAGAMENTO of the title the condition names (1 for the first).
  int ProximoPagamento(const QString &OndeTitulo);
  // A settlement payment ("P") of Valor dated by the invoice, with the header's user; Extras and
  // ValoresExtras (each starting with ", ") add columns.
  QString ComandoPagamento(const QString &ColunasChave, const QString &ValoresChave, int NroPagamento,
                           int Departamento, double Valor, int Revenda, int Operacao, const QString &BancoDados,
                           const QString &Extras, const QString &ValoresExtras);

  // Adds to the return plan of the integration the titles of one kind ("ADT", "FC", "F", "N",
  // "P", "T") of the source operation FatOperacao; nothing outside a return.
  virtual void MontaTitulosDevolucao(const QString &Tipo, int FatOperacao, TDBXCallback *cbPfMensagem);

  // --- return invoices ---------------------------------------------------------------------
  // Writes the return plan of the integration: change-in-trade advances settled (the balance
  // left becomes a title), payments and devolutions of the source titles, card and
  // costing-formula devolutions, then the difference titles. Operacao: the return invoice's, the
  // operation of the instalments' devolutions. Outcome in Erro; the caller owns the transaction.
  void LancaDevolucaoNota(int Empresa, int Revenda, int FatOperacao, int Operacao, const QString &BancoDados,
                          const QString &TipoIntegracao, TDBXCallback *cbPfMensagem);

  // --- cancellation ------------------------------------------------------------------------
  // Undoes the financial side of the cancelled invoice: each title of its operation counter-booked,
  // moved, deleted, cancelled or partly refunded by its kind; a cancelled return reverses what it
  // devolved on the source invoice, any other re-opens the advances its conditions settled. Clears
  // Erro first; a title with payments sets it and ends the walk.
  void CancelaIntegracaoNota(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                             QChar TipoIntegracao, TDateTime DataProcessamento, TDBXCallback *cbPfMensagem,
                             int Usuario);
  // The titles of the operation (Titulo -1: all; else that title, Duplicata and Tipo) into
  // cdsTitulosLancados, a paid advance replaced by its receivable; for a return ("D") without
  // titles the operation's payments stand in. True when the statement returned rows.
  bool CarregaTitulosLancados(int Empresa, int Revenda, int Operacao, int Titulo, const QString &Duplicata,
                              const QString &Tipo, const QString &TipoIntegracao);
  // The current title cancelled ("CA"); Usuario -1 leaves USUARIO_OPERACAO alone.
  void CancelaTitulo(int Empresa, int Revenda, const QString &BancoDados, int Usuario, int Operacao);
  // The current title deleted with what hangs on it (its payments and returns only when cancelled).
  void ExcluiTitulo(int Empresa, int Revenda, const QString &BancoDados);
  // Any payment above 0.001 counts.
  bool TituloPossuiPagamentos(int Empresa, int Revenda);
  // The current title (a proposal's check or card) moved to a new operation and posted "L".
  void TransfereTituloNovaOperacao(int Empresa, int Revenda, const QString &BancoDados, int Usuario,
                                   TDateTime DataProcessamento, TDBXCallback *cbPfMensagem);
  // Sums of absorbed titles and of the titles a return deletes; 0 when not positive.
  double SomaTitulosOrigem(int Empresa, int Revenda, int FatOperacao, int Operacao);
  double SomaTitulosExcluidosDevolucao(int Empresa, int Revenda, int FatOperacao);
  // Reversals on the current title of a cancelled return's source invoice, up to Alvo; Total runs
  // across the titles.
  void EstornaDevolucoesTitulo(int Empresa, int Revenda, const QString &BancoDados, double Alvo, double &Total);
  void EstornaPagamentosPorConta(int Empresa, int Revenda, const QString &BancoDados, double Alvo, double &Total);
  // The titles the operation devolved, re-opened; its devolutions deleted.
  void RestauraTitulosDevolvidos(int Empresa, int Revenda, const QString &BancoDados, int Operacao);
  // The advance payments of the operation's advance conditions removed, the advances re-opened.
  void EstornaBaixaAdiantamentos(int Empresa, int Revenda, const QString &BancoDados, int Operacao);
  // FIN_PARAMETRO.DEVOLUCAO_AUTOMATICA: true unless it says otherwise than "S".
  bool UsaDevolucaoAutomatica(int Empresa, int Revenda);
  // Refunds ValorDevolucao: devolutions on the operation's open titles, the rest as a new title
  // (receivable, advance or payable) announced to the users of USU_ALERTA_DEVOLUCAO.
  void DevolveTitulosOperacao(int Empresa, int Revenda, int FatOperacao, const QString &BancoDados,
                              const QString &TipoIntegracao, TDBXCallback *cbPfMensagem);
  void GravaDevolucaoTitulo(int Empresa, int Revenda, const QString &BancoDados);
  void AvisaCreditoDevolucao(int Empresa, int Revenda, const QString &Mensagem, const QString &BancoDados);
  // Re-opens the customer advances the invoice's "B" conditions consumed, under a new operation
  // with their accounting entries; false when a statement failed.
  bool VerificaADCR(data::Connection &cPfConexao, int iPfEmpresa, int iPfRevenda, int iPfFatOperacao,
                    int iPfOperacao);
  // The user the entry was called for (cancellations write it).
  int UsuarioIntegracao = 0;

  // --- routines of the condition loop ------------------------------------------------------
  // Card amounts of the current condition: the fee (Taxa % of the value) and the instalment
  // values with their remainders, rounded by the bank's mode ("A" halves to even, "P" halves up,
  // others cut); iPvParcelaResto is 1 when the bank rounds on the first instalment or has no row.
  void CalculaParcelasCartao();
  // A gate pass, only for departments identified "O" or "V"; CONTADOR per operation from 1, the
  // value written as its absolute value. NroAprovacao goes in unquoted ("null").
  void GravaPortaria(int Empresa, int Revenda, double Titulo, int Operacao, int Cliente, int Departamento,
                     const QString &Duplicata, const QString &NroAprovacao, const QString &Tipo,
                     const QString &Situacao, double Valor, int RevendaTitulo);
  // Instalment days of the current condition into cdsCondicaoDias (a special customer's own, or
  // one row 1/0/0/100 when it has none).
  void MontaParcelasClienteEspecial(int Empresa);
  // sPvVeiculo from the operation's vehicle line; true when it has one.
  bool BuscaVeiculoNota(int Empresa, int Revenda, int FatOperacao);
  // The statement that moves the titles of AOperacaoAnterior (OPERACAO_ANT) to Operacao, adding
  // a line break and Texto to their history, in the dialect of BancoDados.
  static QString ComandoMoveOperacaoAnterior(const QString &BancoDados, int Empresa, int Revenda, int Operacao,
                                             int AOperacaoAnterior, const QString &Texto);
  // The customer of a vehicle sold under lien: the finance company when its condition is the
  // current one and leasing is billed to it ("F"), else the contact's customer; 0 without lien.
  int BuscaClienteAlienacao(int Empresa, int Revenda, int Contato);
  // The proposal's titles paid with the current condition move to Operacao, with the invoice in
  // their history and in their accounting entries'. "B": a proposal advance already paid is an
  // error ([Erro 2605]). A failing statement sets Erro and the next row goes on.
  void AtualizaOperacaoTitulosProposta(int Empresa, int Revenda, int Contato, int Operacao, int NumeroNota,
                                       QChar TipoPagto, TDBXCallback *cbPfMensagem);
  // The advance title the current condition settles, into cdsFormaPagamento (TITULO, DUPLICATA,
  // REVENDA_TITULO, CLIENTE): the first of five searches that finds one. A proposal advance whose
  // balance is below its payment sets Erro ([Erro 2639]).
  bool ProcessaAdiantamentosOS(int Empresa, int Revenda, int Contato, int Condicao, int NroDias,
                               TDBXCallback *cbPfMensagem);
  bool BuscaAdiantamentoOS(int Empresa, int Revenda, int Contato, int Condicao, int NroDias, const QString &TipoOS);
  // The proposal's check (Tipo 1) or card (Tipo 2) title of the current condition with an open
  // balance of at least its payment, into cdsFormaPagamento.
  bool CarregaTitulosPagamentoProposta(int Empresa, int Revenda, int Contato, int Tipo);
  // Balance of the advance in cdsFormaPagamento (at Revenda_Origem, or Revenda when not above 0):
  // its value less its payments, cut to cents.
  double retornaSaldoAd(int Empresa, int Revenda, int Revenda_Origem);
  // True when another advance of the invoice's contact, at that dealership, has the current
  // condition's value as its balance.
  bool VerificaProxAdiantamento(int Empresa, int Revenda, int Revenda_Origem);
  // The titles of the operation that paid the proposal's advance into cdsTitulosLancados (a paid
  // advance replaced by its receivable when there is one); false when no such operation exists.
  bool CarregaTitulosAdiantamentoProposta(int Empresa, int Revenda, int Contato);

  // --- the financial library ----------------------------------------------------------------
  bool IniciaSessaoFinanceiro();
  bool CriadmServer(QString &pVersaoDll, bool pEhFrenteCaixa);
  bool CriaAdiantamentoTEF(data::Connection *cPfConexao, int iPfEmpresa, int iPfRevenda, int iPfOperacao,
                           int iPfCliente, int iPfBanco, int iPfUsuario, const QString &sPfNroLote, int iPfParcelas,
                           int iPfOrigem, int iPfDepartamento, double dPfValor, const QString &sPfBancoDados,
                           const QString &sPfHistorico, const QString &tPfDataOperacao, int &iPfTitulo,
                           QString &vMensagemErro, TDBXCallback *cbPfMensagem, int iPfOrigemCartao,
                           bool PixStoneBanking, int iPfGrupo, int iPfTransacao, int iPfCondPag,
                           double dPfTaxaAdmin);
  bool CriaAdiantamentoTitulo(data::Connection *pConexao, int pEmpresa, int pRevenda, int pOperacaoPagto,
                              int pNroPagamento, const QString &pBancoDados, const QString &pHistorico,
                              const QString &pTipo, int &vTitulo, QString &vDuplicata, QString &vMensagemErro,
                              TDBXCallback *cbPfMensagem);
};
