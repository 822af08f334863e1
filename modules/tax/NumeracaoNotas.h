#pragma once
// Invoice forms, series and numbers of the general module pair, the check for a supplier's
// invoice typed twice, the NF-e folders of the dealership and the tax totals written back to an
// invoice header. Company and dealership are the application context's current ones. Every
// outside value is bound as a parameter; the typed invoice number and supplier code must be
// digits. One instance serves one caller at a time (BuscaFormularioNotas keeps the form's NF-e
// switch and series in public fields). Statements run on the context's connection module.

#include <QString>

#include "core/conexao/ContextoUnidade.h"
#include "platform/remote/Callback.h"

class TdmGeralNotasServer {
 public:
  explicit TdmGeralNotasServer(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // The form of the department (POrigem's first letter) or, for an entry ("E"), the entry form
  // when the dealership has one; -1 when none. Without the dealership's row: error 2050 through
  // the callback and -1.
  int BuscaFormularioNotas(const QString &PSaidaEntrada, const QString &POrigem, TDBXCallback *cbPfMensagem);
  // Empty and error 2064 through the callback when the form is unknown.
  QString BuscaSerieNota(int CodFormulario, TDBXCallback *cbPfMensagem);
  // Takes the next number of the form (PScan "S": the contingency counter) inside the caller's
  // transaction on the shared connection: the first is 1. The update comes before the read, so a
  // second caller waits on the row until the first one's transaction ends.
  int BuscaNumeroNF(int PCodFormulario, const QString &PScan);
  // A closed entry invoice of any company with the same number and series from a supplier that
  // shares the typed supplier's CPF/CNPJ. A number or supplier code that is not digits raises.
  bool ExisteNFMesmaNumeracaoSerieFornecedor(const QString &pNroNotaDigitada, const QString &pSerieNotaDigitada,
                                             const QString &pClienteNotaDigitada, QString &pNroNotaExistente,
                                             QString &pSerieExistente, QString &pCodFornecNotaExistente,
                                             QString &pEmpRevenda);
  // False, with the folder, when the dealership issues NF-e and its emitted folder is missing.
  bool AchouDirNFe(QString &pPasta);
  bool AchouSchemaNfe();
  // The values are the caller's SQL numbers (a point as separator, or an empty text for null);
  // anything else raises before the header is touched. PContador names the header's counter;
  // without it the header is found by contact, number, series and transaction, and when more
  // than one header answers to those (invoices that differ by their counter alone) it raises
  // and writes none of them.
  void AtualizaTotalOutros(const QString &PNrContato, const QString &PNrNota, const QString &PTransacao,
                           const QString &PSerie, const QString &PBaseICMS, const QString &PValorICMS,
                           const QString &PIsento, const QString &POutros, const QString &PBaseICMSRet,
                           const QString &PValorICMSRet, const QString &PBaseICMS_Outros,
                           const QString &PValorICMS_Outros, const QString &PBasePis, const QString &PValorPis,
                           const QString &PBaseCofins, const QString &PValorCofins, const QString &PCustoComICMSRet,
                           const QString &PCustoSemICMSRet, const QString &PBaseICMSRetARecol,
                           const QString &PValorICMSRetARecol, const QString &PContador = QString());

  bool bPbFormularioEhNFe = false;
  QString sPbSerieNFe;
  QString sPbSerieNFeContingencia;

 private:
  TContextoUnidade ctx_;
};

// Client twins. The form and series messages go to the utility unit's callback (message
// dialogs); the duplicate check talks to the user itself.
class TdmGeralNotas {
 public:
  explicit TdmGeralNotas(const TContextoUnidade &Ctx) : servidor_(Ctx), ctx_(Ctx) {}

  int BuscaFormularioNotas(const QString &PSaidaEntrada, const QString &POrigem);
  QString BuscaSerieNota(int CodFormulario);
  int BuscaNumeroNF(int PCodFormulario, const QString &PScan);
  // When such an invoice exists: a user holding function 456 is asked whether to go on (No
  // preselected; Yes answers false), anyone else is warned and true is answered.
  bool ExisteNFMesmaNumeracaoSerieFornecedor(const QString &pNroNotaDigitada, const QString &pSerieNotaDigitada,
                                             const QString &pClienteNotaDigitada, QString &pNroNotaExistente,
                                             QString &pSerieExistente, QString &pCodFornecNotaExistente);
  bool AchouDirNFe(QString &pPasta);
  bool AchouSchemaNfe();
  void AtualizaTotalOutros(const QString &PNrContato, const QString &PNrNota, const QString &PTransacao,
                           const QString &PSerie, const QString &PBaseICMS, const QString &PValorICMS,
                           const QString &PIsento, const QString &POutros, const QString &PBaseICMSRet,
                           const QString &PValorICMSRet, const QString &PBaseICMS_Outros,
                           const QString &PValorICMS_Outros, const QString &PBasePis, const QString &PValorPis,
                           const QString &PBaseCofins, const QString &PValorCofins, const QString &PCustoComICMSRet,
                           const QString &PCustoSemICMSRet, const QString &PBaseICMSRetARecol,
                           const QString &PValorICMSRetARecol, const QString &PContador = QString());

  TdmGeralNotasServer &Servidor() { return servidor_; }

 private:
  TdmGeralNotasServer servidor_;
  TContextoUnidade ctx_;
};
