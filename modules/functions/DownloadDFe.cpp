/*
 * Fetches one batch of fiscal documents from the distribution service and stores it in the
 * database, with a separate NSU counter for each dealership and document kind. Both public entry
 * points run the same template, which reads the counter, sends one request and hands the answer to
 * the parser together with a destination object that writes to the tables. The counter moves only
 * after the parser has returned, so an exception midway leaves it where it was. A batch asked for
 * again meets rows already written, and the destination then updates them instead of inserting.
 */
#include "modules/functions/DownloadDFe.h"

#include <QFile>
#include <QScopeGuard>
#include <type_traits>
#include <vector>

#include "fiscal/services/DistribuicaoDFe.h"
#include "core/logs/LogErro.h"
#include "fiscal/services/uNfeDMSServer.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Exceptions.h"

namespace DownloadDFe {

namespace {

using DistribuicaoDFe::TDocumentoRecebido;
using udmGeral::Contexto;
using UConsultaValor::TParam;

const QString kTabelaNFe = QStringLiteral("FAT_NFE_DOWNLOAD");

// The field type is stated here instead of being left to the QVariant: the value arrives as a
// double but is bound as BCD.
UConsultaValor::TParam Decimal(const char *Nome, double Valor) { return {Nome, QVariant(Valor), data::FieldType::BCD}; }
UConsultaValor::TParam Flutuante(const char *Nome, double Valor) { return {Nome, QVariant(Valor), data::FieldType::Float}; }
// An NSU: up to 15 digits, bound as the 64-bit integer its columns hold.
UConsultaValor::TParam NSU(const char *Nome, qint64 Valor) { return {Nome, QVariant(Valor), data::FieldType::LargeInt}; }

// The dealership's last NSU of the kind; the row is made with 0 when missing.
qint64 UltimoNSU(TSQLDataSet &ds, int Empresa, int Revenda, const QString &Tabela, bool Cria) {
  // A null result is read as "no counter row yet".
  const QVariant v = UConsultaValor::PrimeiroValor(
      ds, QStringLiteral("select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = :E and REVENDA = :R "
                         "and TABELA = :T and NUMERADOR = 'ULTIMO_NSU'"),
      {{"E", Empresa}, {"R", Revenda}, {"T", Tabela}});
  // Baixa asks for the row to be made on its first call, because its later update has no insert to
  // fall back on and would change nothing without a row.
  if (v.isNull() && Cria)
    udmGeral::Executa(ds,
                      QStringLiteral("insert into GER_NUMERADOR (EMPRESA, REVENDA, TABELA, NUMERADOR, PROXIMO_NUMERO) "
                                     "values (:E, :R, :T, 'ULTIMO_NSU', 0)"),
                      {{"E", Empresa}, {"R", Revenda}, {"T", Tabela}});
  return v.isNull() ? 0 : v.toLongLong();
}

// Writes each document as it comes: the download row of the current company and dealership, and
// the document's text once per key.
class TDestinoBanco : public DistribuicaoDFe::TDestinoDFe {
 public:
  // One query object serves all the statements of the batch. The callback is only kept for drawing
  // sequence numbers.
  explicit TDestinoBanco(TDBXCallback *cb)
      : cb_(cb), ds_(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAuxiliar")) {}

  // The same key may come more than once. A summary first inserts a row without the download mark;
  // the full document then updates that row's NSU, sets the mark to 'S' and, if its text is
  // wanted, stores it.
  void Grava(const TDocumentoRecebido &d) override {
    const TAplicacao &apl = Contexto();
    const int empresa = apl.Empresa(), revenda = apl.Revenda();
    const bool existe =
        UConsultaValor::PrimeiroValor(ds_,
                                      QStringLiteral("select count(*) from FAT_NFE_DOWNLOAD where EMPRESA = :E and "
                                                     "REVENDA = :R and CHAVE_NFE = :C"),
                                      {{"E", empresa}, {"R", revenda}, {"C", d.Chave}})
            .toInt() > 0;
    // Only the NF-e summary counts as incomplete; every other type, CT-e included, marks the row
    // as downloaded.
    const bool completo = d.Tipo != TDocumentoRecebido::ResumoNFe;
    if (existe) {
      // Only the NSU and, for a complete document, the mark change. A summary that comes after the
      // full document leaves the column out, so an 'S' already there survives.
      udmGeral::Executa(ds_,
                        QStringLiteral("update FAT_NFE_DOWNLOAD set NSU = :N") +
                            (completo ? QStringLiteral(", NFE_DOWNLOAD = 'S'") : QString()) +
                            QStringLiteral(" where EMPRESA = :E and REVENDA = :R and CHAVE_NFE = :C"),
                        {NSU("N", d.NSU), Decimal("E", empresa), Decimal("R", revenda), {"C", d.Chave}});
    } else {
      const bool cte = d.Tipo == TDocumentoRecebido::CTe;
      std::vector<TParam> p = {Decimal("E", empresa),
                               Decimal("R", revenda),
                               {"C", d.Chave},
                               Decimal("NRO", d.NroDocumento),
                               Decimal("SERIE", d.SerieDocumento),
                               Flutuante("VAL", d.Valor),
                               UConsultaValor::ParamDataHora("DT", d.Emissao),
                               {"ST", d.Status},
                               {"CNPJ", d.CnpjEmitente},
                               {"IE", d.IeEmitente},
                               {"RAZAO", d.RazaoSocial},
                               NSU("NSU", d.NSU)};
      if (cte)
        p.push_back({"MODELO", d.ModeloCTe});
      // Column list and value list are extended under the same conditions in the same order, and
      // must stay so. A CT-e ends in "NSU, COD_MODELO_NF_USOFISCAL, NFE_DOWNLOAD" against ":NSU,
      // :MODELO, 'S'", with MODELO bound only in that case.
      const QString sql =
          QStringLiteral("insert into FAT_NFE_DOWNLOAD (EMPRESA, REVENDA, CHAVE_NFE, NRO_DOCUMENTO, SERIE_DOCUMENTO, "
                         "VAL_DOCUMENTO, DT_EMISSAO, STATUS_DOCTO, CNPJ_EMITENTE, IE_EMITENTE, RAZAO_SOCIAL, NSU") +
          (cte ? QStringLiteral(", COD_MODELO_NF_USOFISCAL") : QString()) +
          (completo ? QStringLiteral(", NFE_DOWNLOAD") : QString()) +
          QStringLiteral(") values (:E, :R, :C, :NRO, :SERIE, :VAL, :DT, :ST, :CNPJ, :IE, :RAZAO, :NSU") +
          (cte ? QStringLiteral(", :MODELO") : QString()) + (completo ? QStringLiteral(", 'S'") : QString()) +
          QStringLiteral(")");
      udmGeral::Executa(ds_, sql, p);
    }
    // The download row is written even when the text is not to be kept.
    if (!d.GravaXml)
      return;
    // The search is by key alone, without company or dealership, so a text stored for one
    // dealership is not stored again for another.
    const bool recebido =
        UConsultaValor::PrimeiroValor(
            ds_, QStringLiteral("select count(*) from FAT_XMLNFE_RECEBIDO where CHAVE_NFE = :C"), {{"C", d.Chave}})
            .toInt() > 0;
    if (recebido)
      return;
    if (!udmGeral::dmGeralServer)
      throw runtime::Exception(QStringLiteral("Módulo servidor geral não criado"));
    // The number is asked for with the constants 1, 1 and not with the current company and
    // dealership, in line with a table whose rows carry neither.
    const int sequencia = int(udmGeral::dmGeralServer->BuscaProximoNumero(
        1, 1, QStringLiteral("FAT_XMLNFE_RECEBIDO"), QStringLiteral("SEQUENCIA"), cb_, 1));
    // Number and series are bound as numbers for a full NF-e and as text for the other types.
    const bool nfe = d.Tipo == TDocumentoRecebido::NFe;
    udmGeral::Executa(
        ds_,
        QStringLiteral("insert into FAT_XMLNFE_RECEBIDO (SEQUENCIA, CHAVE_NFE, CNPJ_EMISSOR, NUMERO_NOTA_FISCAL, "
                       "SERIE_NOTA_FISCAL, DTA_EMISSAO, CNPJ_DESTINATARIO, VAL_NOTA, XML_NOTA) values "
                       "(:SEQ, :C, :CNPJ, :NUM, :SERIE, :DT, :DEST, :VAL, :XML)"),
        {{"SEQ", sequencia},
         {"C", d.Chave},
         {"CNPJ", d.CnpjEmitente},
         nfe ? Flutuante("NUM", d.NumeroNota.toDouble()) : TParam("NUM", d.NumeroNota.toString()),
         nfe ? TParam("SERIE", d.SerieNota.toInt()) : TParam("SERIE", d.SerieNota.toString()),
         UConsultaValor::ParamDataHora("DT", d.DtaEmissao),
         {"DEST", d.CnpjDestinatario},
         Flutuante("VAL", d.Valor),
         {"XML", QVariant(d.Xml), data::FieldType::Memo}});
  }

  // The skipped document goes to the error log with its NSU, so that it can be asked for again
  // (a request from the NSU before it) once the service hands it out readable.
  void Recusa(qint64 NSU, const QString &Schema, const QString &Motivo) override {
    // The base class's own handling is kept; the log entry comes on top of it.
    DistribuicaoDFe::TDestinoDFe::Recusa(NSU, Schema, Motivo);
    const TAplicacao &apl = Contexto();
    ULogErro::GravaLogErro(apl.Usuario(), QStringLiteral("DistribuicaoDFe"), Motivo, {},
                           QStringLiteral("Documento do NSU %1 (%2) não lido na distribuição DF-e; os demais foram "
                                          "gravados.")
                               .arg(NSU)
                               .arg(Schema),
                           apl.Empresa(), apl.Revenda(), QStringLiteral("N"));
  }

 private:
  // Not owned: the caller keeps it alive for as long as the batch runs.
  TDBXCallback *cb_;
  TConsultaUnidade ds_;
};

}  // namespace

namespace {

// Built on first use and shared by all calls in the process. Baixa holds a reference into it while
// it runs, so it should be set before a download and not during one.
TArquivosTesteCTe &Testes() {
  static TArquivosTesteCTe t;
  return t;
}

// Both kinds: the stored NSU, one request, the answer's documents stored, the NSU advanced.
template <class TPedido>
bool Baixa(bool CTe, int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem, QString &pStatus,
           QString &pMotivo, const QString &pCNPJ) {
  const TAplicacao &apl = Contexto();
  // The name only selects the counter. The documents of both kinds are written to
  // FAT_NFE_DOWNLOAD.
  const QString tabela = CTe ? QStringLiteral("FAT_CTE_DOWNLOAD") : kTabelaNFe;
  DistribuicaoDFe::TFiltroDFe filtro;
  // A CNPJ given by the caller changes the filter on the answer only; the request itself goes out
  // with the context's CNPJ.
  filtro.Cnpj = pCNPJ.isEmpty() ? apl.CNPJ() : pCNPJ;
  filtro.SomenteCnpjRevenda = apl.DownloadDocCnpjRevenda();
  filtro.CnpjRevenda = apl.CNPJ();

  // The request and the test texts are declared before the guard, which reads them when the
  // function is left; destruction runs in reverse order, so they still exist then.
  TPedido pedido;
  QString statusTeste, motivoTeste;
  // The request's status and reason reach the caller also when the batch fails midway.
  const auto informa = qScopeGuard([&] {
    pStatus = statusTeste.isEmpty() ? pedido.Status() : statusTeste;
    // The choice hangs on the test status here too, so that status and reason come from the same
    // source.
    pMotivo = statusTeste.isEmpty() ? pedido.Motivo() : motivoTeste;
  });

  TConsultaUnidade aux(ContextoAtual().ComoEscrito(), QStringLiteral("sdsAux"));
  // Only "S", after trimming, turns this on; a null or missing value gives an empty text and
  // leaves it off.
  filtro.RaizCnpj = UConsultaValor::PrimeiroValor(aux,
                                                  QStringLiteral("select DOWNLOAD_RAIZ_CNPJ from GER_REVENDA where "
                                                                 "EMPRESA = :E and REVENDA = :R"),
                                                  {{"E", pEmpresa}, {"R", pRevenda}})
                        .toString()
                        .trimmed() == u"S";
  qint64 nsu = UltimoNSU(aux, pEmpresa, pRevenda, tabela, true);
  // Zero means "go on from the counter". Another value replaces the starting point for this call,
  // but the counter row has been ensured above either way.
  if (pNSU != 0)
    nsu = pNSU;

  pedido.ultNSU = nsu;
  pedido.Versao = QStringLiteral("1.00");
  pedido.SetCnpj(apl.CNPJ());
  pedido.Ambiente = apl.NfeAmbiente();
  pedido.CodigoUF = apl.NfeCodigoUf();
  pedido.UrlWebService = apl.WsIntegracaoNfe();
  pedido.SerialCertificado = apl.NfeCertificado();
  pedido.PathCertificado = apl.PathCertificado();
  pedido.PasswordCertificado = apl.PasswordCertificado();
  pedido.TipoServico = apl.NfeTipoUtilizacao();
  // The branch not taken is discarded at compile time, so each request type needs only its own
  // address field.
  if constexpr (std::is_same_v<TPedido, uNfeDMSServer::TDistribuicaoCTe>)
    pedido.urlDistribuicaoCTe = apl.WsNfeDistribuicaoCTe();
  else
    pedido.urlDistribuicaoDFe = apl.WsNfeDistribuicaoDFe();

  QString resposta;
  const QString &arquivoTeste = Testes().Retorno;
  // Only CT-e can be answered from a file, and a configured file that does not exist leads to the
  // real request.
  if (CTe && !arquivoTeste.isEmpty() && QFile::exists(arquivoTeste)) {
    // The answer read from the test file, lines joined without separators, as if found.
    QFile f(arquivoTeste);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
      throw runtime::Exception(QStringLiteral("Não foi possível ler o arquivo [%1].").arg(arquivoTeste));
    // Text mode has already turned CR LF into LF where the platform uses it, so removing the LF is
    // enough to join the lines.
    resposta = QString::fromUtf8(f.readAll()).remove(u'\n');
    statusTeste = QStringLiteral("TESTE");
    motivoTeste = QStringLiteral("Leitura de arquivo para testes realizada a partir do [") + arquivoTeste + u']';
  } else {
    // Any outcome but status 138 ends here with true and the counter untouched, so callers must
    // look at pStatus to know whether documents came.
    if (!pedido.Executa() || pedido.Status() != u"138")
      return true;
    resposta = pedido.XmlRetorno();
  }
  TDestinoBanco destino(cbPfMensagem);
  // The counter is read again and only a higher NSU replaces it. With 500 stored and a request
  // from 300, a batch that returns 350 has its documents written but leaves 500; one that returns
  // 550 moves it to 550.
  const qint64 ultimo = CTe ? DistribuicaoDFe::ProcessaRetornoCTe(resposta, filtro, destino, Testes().Documento)
                            : DistribuicaoDFe::ProcessaRetornoDFe(resposta, filtro, destino);
  // The stored NSU never moves backwards. It is kept whole (15 digits): cut to 32 bits it would
  // name an NSU already passed, and every later call would fetch the same batch again.
  if (ultimo > UltimoNSU(aux, pEmpresa, pRevenda, tabela, false))
    udmGeral::Executa(aux,
                      QStringLiteral("update GER_NUMERADOR set PROXIMO_NUMERO = :N where EMPRESA = :E and "
                                     "REVENDA = :R and TABELA = :T and NUMERADOR = 'ULTIMO_NSU'"),
                      {NSU("N", ultimo), {"E", pEmpresa}, {"R", pRevenda}, {"T", tabela}});
  // No path returns false; a failure raised on the way reaches the caller as an exception.
  return true;
}

}  // namespace

// The flag and the request type must name the same kind: the flag picks counter and parser, the
// type picks the service.
bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem, QString &pStatus,
                     QString &pMotivo, const QString &pCNPJ) {
  return Baixa<uNfeDMSServer::TDistribuicaoDFe>(false, pEmpresa, pRevenda, pNSU, cbPfMensagem, pStatus, pMotivo,
                                                pCNPJ);
}

bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem, QString &pStatus,
                     QString &pMotivo, const QString &pCNPJ) {
  return Baixa<uNfeDMSServer::TDistribuicaoCTe>(true, pEmpresa, pRevenda, pNSU, cbPfMensagem, pStatus, pMotivo,
                                                pCNPJ);
}

// The setting stays in force for later CT-e calls until replaced; an empty Retorno brings back the
// real request.
void DefineArquivosTesteCTe(const TArquivosTesteCTe &Arquivos) { Testes() = Arquivos; }

}  // namespace DownloadDFe
