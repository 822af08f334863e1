/*
 * Runs each service's exchange with the native library: requests leave as JSON, and the last
 * request and answer stay in sPvEnvio and sPvRetorno for the service to read. A service body runs
 * inside Servico, which rewords its failure. SetaConexao has to come first there, because the
 * switches and the datasets work on the connection and dealership it stores; the switch, the
 * dealership's data and Troca follow. Helpers at the end write the logs and diagnostic files and
 * flatten answers whose JSON is nested inside texts.
 */
#include "modules/icarros/ICarrosMetodos.h"

#include "common/json/Json.h"
#include "common/zynutils/Segredos.h"
#include "core/conexao/SQLConnection.h"
#include "core/configuracao/Instalacao.h"
#include "core/icarros/MensagensCredito.h"
#include "modules/icarros/ICarrosInterno.h"
#include "platform/data/Connection.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ICarros {

// The datasets keep a reference to this object and read its database kind and dealership later, so
// neither has to be known here.
TICarrosMetodosClass::TICarrosMetodosClass(bool UtilizaiCarros, TOpcoesICarros Opcoes)
    : Opcoes_(std::move(Opcoes)), ds_(std::make_unique<TDataSets>(*this)),
      oPvErro(std::make_unique<TErroProcessoClass>()) {
  if (UtilizaiCarros) Inicializa();
  // Set after Inicializa, so the flag stands only once the library has been prepared.
  bPvUtilizaiCarros = UtilizaiCarros;
}

// Tests the pointer instead of calling Biblioteca(), which would create a library just to finish
// it.
TICarrosMetodosClass::~TICarrosMetodosClass() {
  if (bPvUtilizaiCarros && biblioteca_) biblioteca_->Finaliza();
}

void TICarrosMetodosClass::Inicializa() {
  Biblioteca().Inicializa(0);
  // Reached only when the call returns: after an exception the next active switch in Chave tries
  // again.
  inicializouIcarros = true;
}

void TICarrosMetodosClass::SetaConexao(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda) {
  // Only the address is kept, so the connection must outlive the services that run on it.
  SQLConnection = &pSQLConnection;
  Empresa = pEmpresa;
  Revenda = pRevenda;
  ds_->SetaConexao(pSQLConnection);
  BancoDados_ = BancoDadosDoDriver(pSQLConnection.DriverName);
}

QString BancoDadosDoDriver(const QString &Driver) {
  if (Driver == u"ORACLE" || Driver == u"DevartOracle") return QStringLiteral("ORACLE");
  // This installation's Firebird driver is named for what it is; the other names are the
  // platform's. Any other name would send Firebird the SQL Server rewrite.
  if (Driver == u"Firebird" || Driver == u"Interbase" || Driver == u"DevartInterBase")
    return QStringLiteral("INTERBASE");
  // Every driver name not listed above, an empty one included, ends up here.
  return QStringLiteral("SQLSERVER");
}

TDateTime TICarrosMetodosClass::Agora() const { return Opcoes_.Agora ? Opcoes_.Agora() : runtime::Now(); }
// The whole part of the moment is the day: 45000.75 becomes 45000, midnight of the same date.
TDateTime TICarrosMetodosClass::Hoje() const { return std::floor(Agora()); }

// False means either a failed command or one that touched no row; the exception goes no further,
// so a caller that ignores the result goes on as if nothing had happened.
bool TICarrosMetodosClass::ExecutaComando(const QString &Comando, const std::function<void(data::Params &)> &Valores) {
  try {
    TSQLDataSet &ds = ds_->sdsExecutaDML;
    ds.SetCommandText(Comando);
    if (Valores) Valores(ds.Params());
    return ds.ExecSQL() > 0;
  } catch (...) {
    return false;
  }
}

// The column name is pasted into the statement, since a name cannot be bound, so it must be a
// fixed name from the code. A missing row or a failed query counts as switched off.
bool TICarrosMetodosClass::Chave(const QString &Coluna, bool (*Ativa)(const QVariant &)) {
  bool ativa = false;
  TSQLDataSet &ds = ds_->sdsAux1;
  try {
    Abre(ds,
         QStringLiteral("select %1 from GER_REVENDA where EMPRESA = :EMPRESA and   REVENDA = :REVENDA").arg(Coluna),
         {{"EMPRESA", Empresa}, {"REVENDA", Revenda}});
    ativa = !ds.Dados().IsEmpty() && Ativa(ds.Dados().FieldByName(Coluna).Value());
    ds.Close();
  } catch (...) {
    ds.Close();
    ativa = false;
  }
  // The library is prepared by the first switch that lets a service work; a missing library
  // fails here, inside the service's wording.
  if (ativa && !inicializouIcarros) {
    Inicializa();
    // From here on the destructor has a library to finish.
    bPvUtilizaiCarros = true;
  }
  return ativa;
}

bool TICarrosMetodosClass::UsaICarros() {
  // Only null turns the switch off; an id of 0 still counts as on.
  return Chave(QStringLiteral("ID_NO_ICARROS"), [](const QVariant &v) { return v.isValid() && !v.isNull(); });
}

bool TICarrosMetodosClass::UsaItau() {
  return Chave(QStringLiteral("USA_INTEGRACAO_FINAN_ITAU"), [](const QVariant &v) { return v.toString() == u"S"; });
}

// Besides returning the CNPJ, this leaves the dealer id in iPvDealerID, which TrocaICarros copies
// into the request right afterwards. Asking again for the same company and dealership answers from
// memory, so a row changed in between is not noticed.
QString TICarrosMetodosClass::BuscaDadosRevenda(int pEmpresa, int pRevenda) {
  if (pEmpresa == iPvEmpresaAnt && pRevenda == iPvRevendaAnt) return sPvCNPJ;
  iPvEmpresaAnt = pEmpresa;
  iPvRevendaAnt = pRevenda;
  TSQLDataSet &ds = ds_->sdsConsultaLoc1;
  Abre(ds,
       QStringLiteral("select CNPJ, UF, ID_NO_ICARROS, TIPO_MARCA, CPFCNPJ_AUTORIZADO_CREDLINE  from GER_REVENDA "
                      "where EMPRESA = :EMPRESA and   REVENDA = :REVENDA"),
       {{"EMPRESA", pEmpresa}, {"REVENDA", pRevenda}});
  data::ClientDataSet &d = ds.Dados();
  if (!d.IsEmpty()) {
    sPvCNPJ = d.FieldByName(QStringLiteral("CNPJ")).AsString();
    sPvUF = d.FieldByName(QStringLiteral("UF")).AsString();
    iPvDealerID = d.FieldByName(QStringLiteral("ID_NO_ICARROS")).AsInteger();
    const data::Field &autorizado = d.FieldByName(QStringLiteral("CPFCNPJ_AUTORIZADO_CREDLINE"));
    bool ok = false;
    const qint64 ficticio = Opcoes_.DocumentoCredlineFicticio.trimmed().toLongLong(&ok);
    // An empty or non-numeric option leaves ok false and the dealership's own CNPJ in place. The
    // column is read as floating point, hence the rounding before whole numbers are compared.
    if (ok && !autorizado.IsNull() && qint64(std::llround(autorizado.AsFloat())) == ficticio)
      sPvCNPJ = QStringLiteral("12345678000110");
  } else {
    sPvCNPJ.clear();
  }
  ds.Close();
  return sPvCNPJ;
}

// Only runtime::Exception is reworded; anything else passes through untouched. With Padrao, the
// title "Obtém Leads" and the message "x" give "Erro ao processar serviço [Obtém Leads]: x".
void TICarrosMetodosClass::Servico(const QString &Titulo, FormaErro Forma, const std::function<void()> &Corpo) {
  try {
    Corpo();
  } catch (const runtime::Exception &e) {
    QString texto;
    switch (Forma) {
      case FormaErro::SemTitulo:
        texto = QStringLiteral("Erro ao processar serviço") + e.Message();
        break;
      case FormaErro::SemCausa:
        texto = QStringLiteral("Erro ao processar serviço [%1]. ").arg(Titulo);
        break;
      case FormaErro::Padrao:
      case FormaErro::MantemRetorno:
        texto = QStringLiteral("Erro ao processar serviço [%1]: ").arg(Titulo) + e.Message();
        break;
    }
    oPvErro->Erro = texto;
    // The caller gets the error twice, as JSON in sPvRetorno and as the exception below;
    // MantemRetorno leaves the text already there.
    if (Forma != FormaErro::MantemRetorno) sPvRetorno = oPvErro->AsJSON();
    throw runtime::Exception(texto);
  }
}

TBibliotecaICarros &TICarrosMetodosClass::Biblioteca() {
  if (!biblioteca_) biblioteca_ = NovaBibliotecaICarros();
  return *biblioteca_;
}

QString TICarrosMetodosClass::Integra(int Servico, const QString &Requisicao) {
  return encoding::FromWindows1252(Biblioteca().Integra(Servico, encoding::ToWindows1252(Requisicao)));
}

void TICarrosMetodosClass::Troca(int Servico, const TMensagemICarros &Requisicao) {
  // Stored before the call, so the request can still be read when the library raises.
  sPvEnvio = Requisicao.AsJSON();
  sPvRetorno = Integra(Servico, sPvEnvio);
}

namespace {

// A file only its owner reads, replaced whole.
bool GravaPrivado(const QString &Caminho, const QByteArray &Conteudo) {
  const QByteArray nome = QFile::encodeName(Caminho);
  const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only to a file it creates; one that already existed would keep
  // its wider permissions.
  bool ok = ::fchmod(fd, 0600) == 0;
  qsizetype feito = 0;
  while (ok && feito < Conteudo.size()) {
    // write may take only part of the data, so the loop resumes after the bytes already accepted.
    const ssize_t n = ::write(fd, Conteudo.constData() + feito, size_t(Conteudo.size() - feito));
    if (n <= 0) ok = false;
    else feito += n;
  }
  // close stands first so that the descriptor is released even after a failed write.
  return ::close(fd) == 0 && ok;
}

// As a string list saves a text: every line ended by a line break, in the single-byte code page.
QByteArray ComoListaDeLinhas(const QString &Texto) {
  QByteArray r;
  for (const QString &linha : encoding::SplitLines(Texto)) r += encoding::ToWindows1252(linha) + "\r\n";
  return r;
}

}  // namespace

void TICarrosMetodosClass::GravaArquivosServico(const QString &EnvioTexto, const QString &RetornoTexto, int Servico) {
  // The requests carry the customer's CPF, income and parents' names: only on demand, and only
  // for the installation's owner.
  if (Opcoes_.PastaDiagnostico.isEmpty()) return;
  const QString pasta = Opcoes_.PastaDiagnostico;
  if (!QDir().mkpath(pasta)) return;
  ::chmod(QFile::encodeName(pasta).constData(), 0700);
  // One pair of files per service number, each exchange replacing the last: service 70 writes
  // EnvioServico70.json.
  GravaPrivado(pasta + QStringLiteral("/EnvioServico%1.json").arg(Servico),
               ComoListaDeLinhas(ZynUtils::CortaSegredos(EnvioTexto)));
  GravaPrivado(pasta + QStringLiteral("/RetornoServico%1.json").arg(Servico),
               ComoListaDeLinhas(ZynUtils::CortaSegredos(RetornoTexto)));
}

void TICarrosMetodosClass::GravaLogInterno(const QString &Conteudo) {
  // Numbers the entries of this object: the seventh starts with "0007 - ". The number advances
  // even when the insert fails.
  ++ctd;
  ExecutaComando(QStringLiteral("insert into LOG (DTA_HORA, CONTEUDO)  values (:DTA_HORA, :CONTEUDO)"),
                 [&](data::Params &p) {
                   p.ParamByName(QStringLiteral("DTA_HORA")).SetAsDateTime(Agora());
                   p.ParamByName(QStringLiteral("CONTEUDO"))
                       .SetAsString(runtime::FormatFloat(QStringLiteral("0000"), ctd) + QStringLiteral(" - ") +
                                    Conteudo);
                 });
}

// The result tells whether the whole line reached the file; ICarrosServico21 moves a dealership's
// last poll only when it did.
bool TICarrosMetodosClass::GravaLogLeads(const QString &Texto, QString Arquivo) {
  try {
    if (Arquivo.isEmpty()) Arquivo = Opcoes_.ArquivoLogLeads;
    if (Arquivo.isEmpty()) Arquivo = Configuracao::DiretorioExecutavel() + QStringLiteral("/logLeadsiCarros.txt");
    QFile f(Arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const TDateTime agora = Agora();
    const QByteArray linha =
        encoding::ToWindows1252(
            runtime::FormatDateTime(QStringLiteral("dd-mm-yy HH:nn:ss.zzz"), agora) +
            QStringLiteral(" - ") + ZynUtils::CortaSegredos(Texto)) +
        "\r\n";
    const bool gravado = f.write(linha) == linha.size() && f.flush();
    const qint64 blocos = f.size() / 128;
    f.close();
    // Size counts in whole blocks of 128 bytes: 3906 blocks are 499968 and stay, 3907 are 500096
    // and send the file to a dated name. A failed rename does not change the result, since the
    // line is already written.
    if (blocos * 128 > 500000) {
      const QString destino = QFileInfo(Arquivo).absolutePath() + QStringLiteral("/logLeadsiCarros.") +
                              runtime::FormatDateTime(QStringLiteral("yyyymmddHHnnsszzz"), agora) +
                              QStringLiteral(".txt");
      QFile::rename(Arquivo, destino);
    }
    return gravado;
  } catch (...) {
    return false;
  }
}

namespace {

// The answer's texts cleaned as the whole text was, and an object written inside a text (or the
// text null) taken as the value itself, however deep.
void DesaninhaJSON(ZynUtils::Json &v) {
  if (v.is_object() || v.is_array()) {
    for (auto &e : v) DesaninhaJSON(e);
    return;
  }
  if (!v.is_string()) return;
  const QString texto = ZynUtils::DeUtf8(v.get_ref<const std::string &>());
  if (texto == u"null") {
    v = nullptr;
    return;
  }
  ZynUtils::Json dentro;
  // The text {"id":5} becomes an object with id 5. A text holding an array, or one that opens with
  // a brace but does not parse, stays a text and is only cleaned below.
  if (texto.trimmed().startsWith(u'{') && ZynUtils::ParseJSON(texto, dentro) && dentro.is_object()) {
    DesaninhaJSON(dentro);
    v = std::move(dentro);
    return;
  }
  v = ZynUtils::Utf8(ZynUtils::TrataTextoXML(texto, QString(), false));
}

}  // namespace

QString TICarrosMetodosClass::TrataJSONAninhado(const QString &Texto) {
  // An answer that is JSON is unwrapped value by value, so that a quote, an apostrophe or a brace
  // inside one of its texts (an ad's description echoed back) stays inside that text; the
  // replacements over the whole text, kept for an answer that is no JSON, broke such an answer.
  ZynUtils::Json j;
  if (ZynUtils::ParseJSON(Texto, j)) {
    DesaninhaJSON(j);
    return ZynUtils::TextoJSON(j);
  }
  // Not JSON as a whole: quotes around braces and escaped quotes are undone by plain replacement,
  // so "{\"id\":5}" ends as {"id":5}.
  QString r = ZynUtils::TrataTextoXML(Texto, QString(), false);
  r.replace(QStringLiteral("\"{"), QStringLiteral("{"));
  r.replace(QStringLiteral("\\\""), QStringLiteral("\""));
  r.replace(QStringLiteral("}\""), QStringLiteral("}"));
  r.replace(QStringLiteral("\"null\""), QStringLiteral("null"));
  return r;
}

int TICarrosMetodosClass::ContaTrechos(const QString &Trecho, const QString &Texto) {
  // An empty piece would be found at the same place forever and the loop would not end.
  if (Trecho.isEmpty()) return 0;
  int n = 0;
  // Matches do not overlap: "aa" is counted twice in "aaaa", not three times.
  for (qsizetype i = Texto.indexOf(Trecho); i >= 0; i = Texto.indexOf(Trecho, i + Trecho.size())) ++n;
  return n;
}

}  // namespace ICarros
