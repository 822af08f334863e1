// The data-lake feed of the server module: the dealership's settings, the senders (built on the
// caller's thread, stored in the outbox with the builder's sent marks, posted by the outbox
// workers), the form post to the registry and its daily log, and the hand-offs to the data-lake
// sibling libraries.

#include <QDir>
#include <QFile>
#include <QUrl>
#include <mutex>

#include "common/zynutils/Segredos.h"
#include "common/http/EnderecoHTTPS.h"
#include "common/http/RequisicaoHTTP.h"
#include "common/zynutils/TextoXML.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/configuracao/Instalacao.h"
#include "modules/functions/RelogioDataLake.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateFormat.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/DURarorirEruvez01.h"
#include "platform/siblings/QuorDmsDlkNFePdt.h"

namespace {

const QString kCaminhoRegistro = QStringLiteral("/datalake/restregistra.php");

// Every line of the daily files goes through one lock: sends of several workers share a file.
std::mutex &TravaLog() {
  static std::mutex m;
  return m;
}

void Log(const FilaDataLakeEnvio &e, const QString &Texto) { TdmFuncoesGeraisServer::GravaLogDataLake(e.Login, Texto); }

// The DLK-auto list's four fields. The sale list carries descriptions and names as they are, so
// a "|" in one of them must not move the plate, chassis and origin: those are the last three.
QStringList CamposDlkAuto(const QString &Lista) {
  QStringList campos = Lista.split(u'|');
  while (campos.size() > 4) campos[0] += u'|' + campos.takeAt(1);
  return campos;
}

}  // namespace

bool TdmFuncoesGeraisServer::UtilizaDataLake(int) { return true; }

void TdmFuncoesGeraisServer::CarregaConfiguracaoDataLake(int pEmpresa, int pRevenda) {
  TAplicacao &apl = ContextoAplicacao();
  auto regras = [&] {
    const QString fantasia = FFantasiaDataLake.toUpper();
    FAmbienteDataLake = (apl.CNPJ().contains(u"30917465") || fantasia.contains(u"TESTE") ||
                         fantasia.contains(u"QUOR") || fantasia.contains(u"TREINAMENTO"))
                            ? QStringLiteral("H")
                            : QStringLiteral("P");
    // The service's address, user and password are read by no send of this system; the built-in
    // user and password are installation values, empty unless the installation sets them.
    if (FLinkDataLake.isEmpty())
      FLinkDataLake = Configuracao::ValorInstalacao(QStringLiteral("URL_API_DATALAKE"),
                                                    QStringLiteral("https://api.datalake.qelvadi.com.br")) +
                      QStringLiteral("/v1/datalake-dry-run/ponds/");
    if (FDominioDataLake.isEmpty()) FDominioDataLake = QStringLiteral("veltra");
    if (FUsuarioDataLake.isEmpty()) FUsuarioDataLake = Configuracao::ValorInstalacao(QStringLiteral("USUARIO_DATALAKE"), {});
    if (FSenhaDataLake.isEmpty()) FSenhaDataLake = Configuracao::ValorInstalacao(QStringLiteral("SENHA_DATALAKE"), {});
    if (FCNPJDataLake.isEmpty()) FCNPJDataLake = apl.CNPJ();
    if (FMarcaDataLake.isEmpty()) FMarcaDataLake = apl.Marca();
    if (FFantasiaDataLake.isEmpty()) FFantasiaDataLake = apl.NomeFantasia();
  };
  // Nothing of the dealership loaded before survives: its CNPJ and name went out on the sends of
  // a dealership without a row here. A dealership has its row whether or not its linked customer
  // has a delivery postal code in FAT_CEP; without one the form goes without "ibge".
  for (QString *campo : {&FLinkDataLake, &FUsuarioDataLake, &FSenhaDataLake, &FDominioDataLake, &FCNPJDataLake,
                         &FMarcaDataLake, &FFantasiaDataLake, &FCodigoMunicipio})
    campo->clear();
  TSQLDataSet ds;
  ds.SQLConnection = sdsAuxiliar.SQLConnection;
  try {
    data::ClientDataSet &d = udmGeral::Abre(
        ds,
        QStringLiteral("select EMP.URL_API_DATALAKE, EMP.USR_DATALAKE, EMP.PWD_DATALAKE, EMP.DMN_DATALAKE, REV.CNPJ, "
                       "REV.MARCA, REV.NOME_FANTASIA, FCP.COD_MUNICIPIO from GER_REVENDA REV "
                       "inner join GER_EMPRESA EMP on REV.EMPRESA = EMP.EMPRESA "
                       "left join FAT_CLIENTE CLI on REV.CLIENTE = CLI.CLIENTE "
                       "left join FAT_CEP FCP on CLI.CEP_ENTREGA = FCP.CEP "
                       "where REV.EMPRESA = :E and REV.REVENDA = :R"),
        {{"E", pEmpresa}, {"R", pRevenda}});
    if (!d.Eof()) {
      auto campo = [&d](const char *n) { return d.FieldByName(QString::fromLatin1(n)).AsString(); };
      FLinkDataLake = campo("URL_API_DATALAKE");
      FUsuarioDataLake = campo("USR_DATALAKE");
      FSenhaDataLake = campo("PWD_DATALAKE");
      FDominioDataLake = campo("DMN_DATALAKE");
      FCNPJDataLake = campo("CNPJ");
      FMarcaDataLake = campo("MARCA");
      FFantasiaDataLake = campo("NOME_FANTASIA");
      FCodigoMunicipio = campo("COD_MUNICIPIO");
    }
    ds.Close();
  } catch (...) {
    ds.Close();
    regras();
    throw;
  }
  regras();
}

void TdmFuncoesGeraisServer::GravaLogDataLake(const QString &pLogin, const QString &pTexto) {
  if (!QFile::exists(QDir(Configuracao::DiretorioExecutavel()).filePath(QStringLiteral("QuorDmsDlkNfe.cfg")))) return;
  GravaLogDiario(QStringLiteral("QuorDmsDlkNfe_"), pLogin, pTexto);
}

void TdmFuncoesGeraisServer::GravaLogDiario(const QString &pPrefixo, const QString &pLogin, const QString &pTexto) {
  const QDir pasta(Configuracao::DiretorioExecutavel());
  const TDateTime agora = runtime::Now();
  // These logs record exchanges with outside services: no secret goes in whole.
  const QString linha = pTexto.isEmpty() ? QString()
                                         : QStringLiteral("[") + pLogin + u' ' +
                                               runtime::FormatDateTime(QStringLiteral("hh:nn:ss"), agora) +
                                               QStringLiteral("]-> ") + ZynUtils::CortaSegredos(pTexto);
  std::lock_guard<std::mutex> l(TravaLog());
  QFile f(pasta.filePath(pPrefixo + runtime::FormatDateTime(QStringLiteral("yyyymmdd"), agora) + QStringLiteral(".log")));
  if (!f.open(QIODevice::Append | QIODevice::Text))
    throw runtime::Exception(QStringLiteral("Não foi possível gravar o log [%1].").arg(f.fileName()));
  f.write(linha.toUtf8() + '\n');
}

QString TdmFuncoesGeraisServer::EnderecoRegistroDataLake() {
  QString base = Configuracao::ValorInstalacao(QStringLiteral("URL_REGISTRO_DATALAKE"), {}).trimmed();
  while (base.endsWith(u'/')) base.chop(1);
  return base.isEmpty() ? QString() : base + kCaminhoRegistro;
}

std::function<TDateTime()> &FilaDataLake::RelogioEnvio() {
  static std::function<TDateTime()> relogio = [] { return runtime::Now(); };
  return relogio;
}

void TdmFuncoesGeraisServer::EnviaDataLake(const FilaDataLakeEnvio &pEnvio, const std::atomic<bool> &pInterromper) {
  const QString endereco = EnderecoRegistroDataLake();
  if (endereco.isEmpty())
    throw FilaDataLake::EEnvioAdiado(
        QStringLiteral("Registro do data lake não configurado (URL_REGISTRO_DATALAKE): envio mantido na fila."));
  // Customers' personal data and the company's registrations go only over TLS; the send waits
  // until the address is corrected.
  if (!ZynUtils::EnderecoHTTPS(endereco))
    throw FilaDataLake::EEnvioAdiado(
        QStringLiteral("Registro do data lake sem HTTPS (URL_REGISTRO_DATALAKE): envio mantido na fila."));

  const QStringList dlk = CamposDlkAuto(pEnvio.DlkAuto);
  // One reading for date and time: read apart, a send at midnight took the new day's date with
  // the old day's time.
  const TDateTime agora = FilaDataLake::RelogioEnvio()();
  const std::pair<const char *, QString> campos[] = {
      {"operacao", pEnvio.Operacao},
      {"company", pEnvio.Empresa},
      {"razao", pEnvio.Razao},
      {"ibge", pEnvio.Ibge},
      {"dlkauto", dlk.value(0)},
      {"placa", dlk.value(1)},
      {"chassi", dlk.value(2)},
      {"origem", dlk.value(3)},
      {"versao", QStringLiteral("5.19")},
      {"CNPJ", pEnvio.CNPJ},
      {"referenceDate", runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), pEnvio.DataReferencia)},
      {"dateTime", runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), agora) + u'T' +
                       runtime::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), agora)},
      {"bodyJson", pEnvio.Corpo},
  };
  QByteArray corpo;
  for (const auto &[nome, valor] : campos) {
    if (valor.isEmpty()) continue;
    if (!corpo.isEmpty()) corpo += '&';
    corpo += QByteArray(nome) + '=' + QUrl::toPercentEncoding(valor);
  }

  Log(pEnvio, {});
  Log(pEnvio, QStringLiteral("===== Inicio Envio Quor DLK ====="));
  Log(pEnvio, QStringLiteral("Empresa: [") + pEnvio.Empresa + u']');
  Log(pEnvio, QStringLiteral("Operacao: [") + pEnvio.Operacao + u']');
  Log(pEnvio, QStringLiteral("Envio: ") + pEnvio.Corpo);
  // Once the registry has answered, the send's outcome is its answer: a log line that cannot be
  // written then is told on the standard error and changes nothing. Raised, it made a record the
  // registry took stay in the outbox to be posted again, and a refused one be tried again.
  auto depois = [&](const QString &Texto) {
    try {
      Log(pEnvio, Texto);
    } catch (const std::exception &e) {
      qWarning("Data lake: envio [%lld] sem log: %s", pEnvio.Id, e.what());
    }
  };
  auto fim = [&] {
    depois(QStringLiteral("===== Fim Envio Quor DLK ====="));
    depois({});
  };
  try {
    ZynUtils::TLimitesRequisicao limites;
    limites.TempoTotalS = 60;
    limites.Interromper = &pInterromper;
    const QByteArray resposta = ZynUtils::PostaBytes(
        endereco, corpo, QStringLiteral("application/x-www-form-urlencoded"),
        {{QStringLiteral("Accept-Charset"), QStringLiteral("UTF-8")},
         {QStringLiteral("User-Agent"),
          QStringLiteral("Mozilla/5.0 (Windows NT 6.1; Win64; x64; rv:25.0) Gecko/20100101 Firefox/25.0")},
         {QStringLiteral("Content-Encoding"), QStringLiteral("raw")}},
        "application/json, text/plain; q=0.9, text/html;q=0.8,", limites);
    depois(QStringLiteral("Retorno: ") + QString::fromUtf8(resposta));
  } catch (const ZynUtils::EErroHTTP &e) {
    depois(QStringLiteral("Erro ao enviar Quor DLK: [") + ZynUtils::TextoErroHTTP(e) + u']');
    fim();
    throw;
  }
  fim();
}

FilaDataLake::TFilaDataLake &TdmFuncoesGeraisServer::FilaDataLakeModulo() {
  if (!filaDataLake_) {
    auto *c = dynamic_cast<TSQLConnection *>(sdsAuxiliar.SQLConnection);
    const data::ConnectionParams p = c ? c->ParametrosMotor() : sdsAuxiliar.SQLConnection->Params();
    filaDataLake_ = std::make_unique<FilaDataLake::TFilaDataLake>(p, &TdmFuncoesGeraisServer::EnviaDataLake,
                                                                  ConfiguracaoFilaDataLake);
  }
  return *filaDataLake_;
}

bool TdmFuncoesGeraisServer::ParaFilaDataLake() {
  return filaDataLake_ ? filaDataLake_->Para(iPvPrazoParadaDataLakeMs) : true;
}

void TdmFuncoesGeraisServer::RetomaFilaDataLake() {
  if (EnderecoRegistroDataLake().isEmpty()) return;
  try {
    if (UConsultaValor::PrimeiroValor(sdsAuxiliar,
                                QStringLiteral("select count(*) from GER_FILA_DATALAKE where SITUACAO = 'P'"))
            .toInt() == 0)
      return;
  } catch (const std::exception &) {
    return;  // not connected yet, or an older database: the next send starts the workers
  }
  FilaDataLake::TFilaDataLake &fila = FilaDataLakeModulo();
  fila.Inicia();
  fila.Avisa();
}

void TdmFuncoesGeraisServer::GuardaEnvioDataLake(const QString &pOperacao, TDateTime pReferencia,
                                                 const std::function<QString(QString &)> &pMonta) {
  data::Connection &c = *sdsAuxiliar.SQLConnection;
  const bool propria = !c.InTransaction();
  if (propria) c.StartTransaction();
  FilaDataLakeEnvio envio;
  try {
    envio.Corpo = pMonta(envio.DlkAuto);
    if (!envio.Corpo.isEmpty()) {
      TAplicacao &apl = ContextoAplicacao();
      envio.Operacao = pOperacao;
      envio.Empresa = FAmbienteDataLake == u"H" ? QStringLiteral("Demonstracao")
                                                : ZynUtils::TrataTextoXMLSimples(FFantasiaDataLake);
      envio.CNPJ = FCNPJDataLake;
      envio.Razao = apl.RazaoSocial();
      envio.Ibge = FCodigoMunicipio;
      envio.Login = apl.LoginUsuario();
      envio.DataReferencia = pReferencia;
      envio.Id = FilaDataLake::Grava(c, envio);
    }
    if (propria) c.Commit();
  } catch (...) {
    if (propria && c.InTransaction()) c.Rollback();
    throw;
  }
  if (envio.Id == 0) return;
  // A send stored in the caller's open transaction is seen by the workers once it commits.
  if (EnderecoRegistroDataLake().isEmpty()) {
    GravaLogDataLake(envio.Login, QStringLiteral("Registro do data lake não configurado (URL_REGISTRO_DATALAKE): "
                                                 "envio [%1] de [%2] mantido na fila.")
                                      .arg(envio.Id)
                                      .arg(pOperacao));
    return;
  }
  FilaDataLake::TFilaDataLake &fila = FilaDataLakeModulo();
  fila.Inicia();
  fila.Avisa();
}

void TdmFuncoesGeraisServer::EnviaSoldItemsDataLake(int pEmpresa, int pRevenda, int pNumeroNota,
                                                    const QString &pSerieNota, const QString &pTipoTransacao,
                                                    int pContato, int pContador) {
  GuardaEnvioDataLake(QStringLiteral("sold-items"), runtime::Now(), [&](QString &dlk) {
    QString r;
    MontaSoldItemsDataLake(pEmpresa, pRevenda, pNumeroNota, pSerieNota, pTipoTransacao, pContato, pContador, dlk, r);
    return r;
  });
}

void TdmFuncoesGeraisServer::EnviaSoldItemsFullDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                        TDateTime pDtaFim) {
  GuardaEnvioDataLake(QStringLiteral("sold-items"), runtime::Now(), [&](QString &) {
    QString r;
    MontaSoldItemsFullDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim, r);
    return r;
  });
}

void TdmFuncoesGeraisServer::EnviaStoresDataLake(int pEmpresa, int pRevenda) {
  GuardaEnvioDataLake(QStringLiteral("stores"), runtime::Now(), [&](QString &) {
    QString r;
    MontaStoresDataLake(pEmpresa, pRevenda, r);
    return r;
  });
}

void TdmFuncoesGeraisServer::EnviaCustomersDataLake(int pEmpresa, int pRevenda, int pCliente) {
  GuardaEnvioDataLake(QStringLiteral("customers"), runtime::Now(), [&](QString &) {
    QString r;
    MontaCustomersDataLake(pEmpresa, pRevenda, pCliente, r);
    return r;
  });
}

void TdmFuncoesGeraisServer::EnviaItemEstoqueDataLake(int pEmpresa, int pRevenda, int pItemEstoque) {
  GuardaEnvioDataLake(QStringLiteral("products"), runtime::Now(), [&](QString &) {
    QString r;
    MontaProductsDataLake(pEmpresa, pRevenda, pItemEstoque, r);
    return r;
  });
}

void TdmFuncoesGeraisServer::EnviaProductInventoriesDataLake(int pEmpresa, int pRevenda, TDateTime pDtaInicio,
                                                             TDateTime pDtaFim) {
  GuardaEnvioDataLake(QStringLiteral("product-inventories"), pDtaFim, [&](QString &) {
    QString r;
    MontaProductInventoriesDataLake(pEmpresa, pRevenda, pDtaInicio, pDtaFim, r);
    return r;
  });
}

void TdmFuncoesGeraisServer::EnviaVeiculoDataLake(int pEmpresa, int pRevenda, const QString &pVeiculo) {
  siblings::CurrentQuorDmsDlkNFePdt().EnviaDLVeiculo(sdsAuxiliar.SQLConnection, QByteArrayLiteral("CLIENTSERVER"),
                                                     pEmpresa, pRevenda, pVeiculo);
}

void TdmFuncoesGeraisServer::EnviaMaoDeObraDataLake(int pEmpresa, int pRevenda, int pServico) {
  siblings::CurrentQuorDmsDlkNFePdt().EnviaDLMaoDeObra(sdsAuxiliar.SQLConnection, QByteArrayLiteral("CLIENTSERVER"),
                                                       pEmpresa, pRevenda, pServico);
}

QString TdmFuncoesGeraisServer::BuscaClienteDataLake(const QString &pCpf, const QString &pUsuario,
                                                     const QString &pCgcEmpresa, const QString &pEnderecoWeb) {
  AtualizaTAplicacaoDLL();
  return siblings::CurrentDURarorirEruvez01().BuscaClienteDataLake(pCpf, pUsuario, pCgcEmpresa, pEnderecoWeb,
                                                                   siblings::ThreadSession());
}
