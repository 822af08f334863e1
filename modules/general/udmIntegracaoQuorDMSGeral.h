#pragma once
// TdmIntegracaoQuorDMSGeral: the credit rule set shared with the web line of the system. It never
// reads the application context: each call brings the connection, the database kind and the
// processing date, and the module's hook adapts statements for that kind and that dealership.
// A caller creates it without owner for one call; the connection must outlive the call.

#include <QString>
#include <vector>

#include "core/conexao/ModuloDados.h"
#include "platform/runtime/DateTime.h"

namespace udmIntegracaoQuorDMSGeral {

// One line of an instalment list: "days||amount", days after the processing date.
struct TParcela {
  int Dias = 0;
  double Valor = 0;
};
// The lines of pParcelas (line breaks between them; blank: none). A days part that is not an
// integer raises runtime::EConvertError; so does an amount that is not a number when ComValor
// (read with the process-wide settings; otherwise the amount is not looked at).
std::vector<TParcela> LeParcelas(const QString &pParcelas, bool ComValor);

// Whether an exposure is above a credit limit. Both are sums of decimal amounts carried in
// doubles: 45.90 plus 32.06 is held a hair above 77.96. It is above only when it is so as a
// decimal; fractions of a cent that the amounts do carry still count.
bool AcimaDoLimite(double Exposicao, double Limite);

// Whose titles a statement counts, and the two lists of title kinds the credit parameters give.
struct TFiltroCredito {
  int Cliente = 0;
  int Grupo = 0;    // above 0: every customer of the group instead
  QString Lista1;   // "IN ( 'CT','CH','CR')" or, with no kind switched on, the "NOT IN (...)" form
  QString Lista2;   // the same of 'CH' and 'CR' only
  QString CondicaoCliente(const QString &Alias) const;  // "<Alias>.CLIENTE = ..." or "in (...)"
};
// Lists 1 and 2 from the three switches of FIN_PARAMETRO.
void MontaListasTipos(TFiltroCredito &Filtro, bool Cartao, bool Cheque, bool ContaReceber);

// The sums of the limit test: titles (T), payments (P), returns (D) and check returns (C) of the
// customer or group, vehicle sales left out; Mensal keeps them to the titles due from Inicio to
// Fim, both days whole (dates written for BancoDados).
enum class TSomaCredito { Titulos, Pagamentos, Devolucoes, DevolucoesCheque };
// " and <Coluna> >= Inicio and <Coluna> < the day after Fim", the dates written for BancoDados:
// the days from Inicio to Fim whole, so a due date with a time of day on Fim is still Fim's.
QString VencimentoNosDias(const QString &Coluna, const QString &BancoDados, TDateTime Inicio, TDateTime Fim);
QString SQLSomaCredito(TSomaCredito Soma, const TFiltroCredito &Filtro, const QString &BancoDados, bool Mensal,
                       TDateTime Inicio = 0, TDateTime Fim = 0);

// "exists" a vehicle-sale invoice (contact of origin 'V') for the operation of the title Alias,
// and its "not exists".
QString VendaVeiculo(const QString &Alias);
QString SemVendaVeiculo(const QString &Alias);

}  // namespace udmIntegracaoQuorDMSGeral

class TdmIntegracaoQuorDMSGeral : public TModuloServidor {
 public:
  explicit TdmIntegracaoQuorDMSGeral(QObject *Owner = nullptr);
  ~TdmIntegracaoQuorDMSGeral() override;

  TSQLDataSet &sdsAux;     // every statement of the rule set
  data::Provider &dspAux;  // takes command text from a client
  QString sPbBanco;        // database kind of the call in progress
  int iPbRevenda = 0;      // dealership of the call in progress

  // 0 when nothing stands in the way, else the credit code 1 to 13 of the last rule that fired.
  // Status 3 answers 0 at once after an approved latest approval; the overdue tests run for
  // Status 1 and 4, and for 2 and 3 with a term payment. DataProcessamento: a date in the
  // process-wide settings. Database errors and bad instalment lines raise; nothing is written.
  int VerificaCreditoClienteA(data::Connection &Conexao, int Empresa, int Revenda, int Contato, int Contador,
                              int Nro_OS, int Cliente, int Status, const QString &Tipo_Servico_OS,
                              const QString &DataProcessamento, const QString &BancoDados,
                              const QString &pParcelas);

 protected:
  QString BancoDados() const override { return sPbBanco; }
  int RevendaConversao() const override { return iPbRevenda; }
};
