#pragma once
// TMovimentoImpostosMetodos: the client of the web API that calculates an invoice item's CBS, IBS
// and IS ("/api/fiscal/tributacao"), through the web API's client (modules/tax/ClienteWeb.h). Every
// failure leaves a two-line entry in the day's log file before anything is shown; "veltraFiscal.ini"
// in the executable's folder also logs what is sent and answered.
//
// Answers: the API's text; on an HTTP error status the text "<MensagemDeErro>. [Erro: <status>]"
// (a JSON error body) or "[Mensagem: <text>] [Erro: <status>]", shown in an error dialog too; an
// empty text after an error dialog when nothing usable came. A transport failure or a failure of
// the client itself shows one error dialog and raises dialogs::SilentAbort.

#include <QString>
#include <memory>

#include "common/json/ObjetoJSON.h"
#include "core/conexao/ContextoUnidade.h"
#include "modules/tax/ErroAPI.h"

// The API's answer for one item; the members map to JSON under their own names.
class TResponse_GeraMovimentoImpostos : public ZynUtils::TObjetoJSON {
 public:
  int CstCbsIbs = 0, CodClassifIbsCbs = 0, CstIs = 0, CodClassTribIs = 0;
  double VItemRefTrib = 0, BaseCbsIbs = 0;
  double AliquotaCbs = 0, AliquotaEfetivaCbs = 0, ValorCbs = 0, ValorCbsIsento = 0;
  double AliquotaIbsEstadual = 0, AliquotaEfetivaIbsEstadual = 0, ValorIbsEstadual = 0;
  double AliquotaIbsMunicipal = 0, AliquotaEfetivaIbsMunicipal = 0, ValorIbsMunicipal = 0;
  double ValorIbsIsento = 0;
  double BaseIs = 0, AliquotaIs = 0, ValorIs = 0;
  double ReducaoAliquotaCbs = 0, ReducaoAliquotaIbsMun = 0, ReducaoAliquotaIbsEst = 0;
  double DiferimentoCbs = 0, DiferimentoIbsEstadual = 0, DiferimentoIbsMunicipal = 0;
  double ValorDiferimentoCbs = 0, ValorDiferimentoIbsEstadual = 0, ValorDiferimentoIbsMunicipal = 0;
  int CstReg = 0, ClassifTribReg = 0;
  double AliquotaIbsUfReg = 0, TribIbsUfReg = 0, AliquotaIbsMunReg = 0, TribIbsMunReg = 0, AliquotaCbsReg = 0,
         TribCbsReg = 0;
  double AliquotaIbsUfGov = 0, TribIbsUfGov = 0, AliquotaIbsMunGov = 0, TribIbsMunGov = 0, AliquotaCbsGov = 0,
         TribCbsGov = 0;
  bool EhSuframa = false, EhOrgaoPublico = false;
  int ServidorPublico = 0, TipoEnteGov = 0;
  double PercentualRedutorGov = 0;
  int TipoOperGov = 0;
  bool EhZonaFranca = false, EhPessoaJuridica = false;
  bool EhNullGrupoIs = false, EhNullGrupoRegular = false;
  int IdCstIs = 0, IdCstIbsCbs = 0, IdCstIbsCbsReg = 0;
  QString IdReferenciaCst;
  int CodClassifPresumido = 0;
  double PercentualCredPresIbs = 0, PercentualCredPresCbs = 0, BaseCalculoCredPresumido = 0, ValorCredPresIbs = 0,
         ValorCredPresCbs = 0;
  double ValorEstCredIbs = 0, ValorEstCredCbs = 0;
  QString LogNFChave;

  ZYN_JSON(TResponse_GeraMovimentoImpostos, ZYN_CAMPO(CstCbsIbs), ZYN_CAMPO(CodClassifIbsCbs), ZYN_CAMPO(CstIs),
           ZYN_CAMPO(CodClassTribIs), ZYN_CAMPO(VItemRefTrib), ZYN_CAMPO(BaseCbsIbs), ZYN_CAMPO(AliquotaCbs),
           ZYN_CAMPO(AliquotaEfetivaCbs), ZYN_CAMPO(ValorCbs), ZYN_CAMPO(ValorCbsIsento), ZYN_CAMPO(AliquotaIbsEstadual),
           ZYN_CAMPO(AliquotaEfetivaIbsEstadual), ZYN_CAMPO(ValorIbsEstadual), ZYN_CAMPO(AliquotaIbsMunicipal),
           ZYN_CAMPO(AliquotaEfetivaIbsMunicipal), ZYN_CAMPO(ValorIbsMunicipal), ZYN_CAMPO(ValorIbsIsento),
           ZYN_CAMPO(BaseIs), ZYN_CAMPO(AliquotaIs), ZYN_CAMPO(ValorIs), ZYN_CAMPO(ReducaoAliquotaCbs),
           ZYN_CAMPO(ReducaoAliquotaIbsMun), ZYN_CAMPO(ReducaoAliquotaIbsEst), ZYN_CAMPO(DiferimentoCbs),
           ZYN_CAMPO(DiferimentoIbsEstadual), ZYN_CAMPO(DiferimentoIbsMunicipal), ZYN_CAMPO(ValorDiferimentoCbs),
           ZYN_CAMPO(ValorDiferimentoIbsEstadual), ZYN_CAMPO(ValorDiferimentoIbsMunicipal), ZYN_CAMPO(CstReg),
           ZYN_CAMPO(ClassifTribReg), ZYN_CAMPO(AliquotaIbsUfReg), ZYN_CAMPO(TribIbsUfReg),
           ZYN_CAMPO(AliquotaIbsMunReg), ZYN_CAMPO(TribIbsMunReg), ZYN_CAMPO(AliquotaCbsReg), ZYN_CAMPO(TribCbsReg),
           ZYN_CAMPO(AliquotaIbsUfGov), ZYN_CAMPO(TribIbsUfGov), ZYN_CAMPO(AliquotaIbsMunGov),
           ZYN_CAMPO(TribIbsMunGov), ZYN_CAMPO(AliquotaCbsGov), ZYN_CAMPO(TribCbsGov), ZYN_CAMPO(EhSuframa),
           ZYN_CAMPO(EhOrgaoPublico), ZYN_CAMPO(ServidorPublico), ZYN_CAMPO(TipoEnteGov),
           ZYN_CAMPO(PercentualRedutorGov), ZYN_CAMPO(TipoOperGov), ZYN_CAMPO(EhZonaFranca),
           ZYN_CAMPO(EhPessoaJuridica), ZYN_CAMPO(EhNullGrupoIs), ZYN_CAMPO(EhNullGrupoRegular), ZYN_CAMPO(IdCstIs),
           ZYN_CAMPO(IdCstIbsCbs), ZYN_CAMPO(IdCstIbsCbsReg), ZYN_CAMPO(IdReferenciaCst),
           ZYN_CAMPO(CodClassifPresumido), ZYN_CAMPO(PercentualCredPresIbs), ZYN_CAMPO(PercentualCredPresCbs),
           ZYN_CAMPO(BaseCalculoCredPresumido), ZYN_CAMPO(ValorCredPresIbs), ZYN_CAMPO(ValorCredPresCbs),
           ZYN_CAMPO(ValorEstCredIbs), ZYN_CAMPO(ValorEstCredCbs), ZYN_CAMPO(LogNFChave))
};

using TMovimentoImpostos = ErroAPI::TIdioma;
using TMovimentoImpostosErrorModel = ErroAPI::TModelo;
using TMovimentoImpostosError = ErroAPI::TErro;

// The API's address and its authentication come from the context's application context.
class TMovimentoImpostosMetodos {
 public:
  explicit TMovimentoImpostosMetodos(const TContextoUnidade &Ctx) : ctx_(Ctx) {}

  // Posts the request (JSON without indentation) and answers as above; sPfFileLog is the day's log.
  QString BuscaMovimentoImpostos(const QString &PJSONEnvio, const QString &sPfFileLog);

  QString FResponse;  // the answer of the last request
  std::unique_ptr<TMovimentoImpostosError> Error = std::make_unique<TMovimentoImpostosError>();

 private:
  void ExecutaRequisicao(const QString &PRota, const QString &PTipo, const QString &PCorpo,
                         const QString &PArquivoLog);
  // Appends "<ddmmyyyyhhnnss> Envio: " + Envio and "<ddmmyyyyhhnnss> Erro.: " + Erro.
  static void GravaLogRequisicao(const QString &Envio, const QString &Erro, const QString &Arquivo);

  TContextoUnidade ctx_;
};

namespace MovimentoImpostos {
// The tail of every failed tax calculation shown to the user; the log file name follows it.
inline const QString kErro3801 = QStringLiteral(
    "[Erro 3801] Problemas no recebimento da resposta do retorno do Cálculo  dos impostos CBS / IBS/ IS! Para mais "
    "detalhes, veja no arquivo de log: ");
// What the calculation answers when it gave nothing usable: [Erro 3800], then kErro3801 and the log.
QString FalhaMovimentoImpostos(const QString &PArquivoLog);

// The user messages; the log file name follows each directly.
QString MensagemA();  // the API could not be reached
QString MensagemB();  // no data to calculate with
QString MensagemC();  // the client itself failed
}  // namespace MovimentoImpostos
