// Partner web portals: Avonale's finance-and-insurance portal and Itaú's lead-capture page and
// cross-sell dashboard, opened in the browser with the sale's data in the address. Nothing is
// sent by the program itself and no answer is read.

#include <QUrl>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/os/Launcher.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"

using UConsultaValor::TParam;

namespace {

// The eleven zeros pad on the left, so a CPF held as a number gets its leading zeros back:
// 1234567890 becomes "01234567890". Zero would give eleven zeros, so callers rule it out before
// they use the text.
QString Cpf(double Valor) { return runtime::FormatFloat(QStringLiteral("00000000000"), Valor); }

// Goes to the log and, from the two callers that have a message parameter, back to the user.
const QString kEnderecoNaoWeb = QStringLiteral("Endereço do parceiro não aberto: só são aceitos endereços http ou https.");

// A partner's page carries personal data (CPF, phone, e-mail) in its address: it is opened through
// a private page, never on a command line. The address comes from the database, so only a web
// page (http or https) is opened; anything else opens nothing (false).
bool AbrePaginaParceiro(const QString &Programa, const QString &Endereco) {
  // An address with no scheme, such as a bare host name, yields an empty one here and is refused
  // too.
  const QString esquema = QUrl(Endereco).scheme().toLower();
  if (esquema != u"http" && esquema != u"https") {
    qWarning("%s", qUtf8Printable(kEnderecoNaoWeb));
    return false;
  }
  os::StartWithPrivatePage(Programa, {}, Endereco);  // whether it started is not the caller's concern
  return true;
}

}  // namespace

// The last argument is a condition on the parameter row: the address is asked for only where
// USA_INTEGRACAO_AVONALE is 'S'.
QString TdmGeral::BuscaURLAvonale(int pfEmpresa, int pfRevenda) {
  return UTabelaParametro::Le(Servidor().sdsConsultaLoc, QStringLiteral("VEI_PARAMETRO"), QStringLiteral("URL_AVONALE"),
                              pfEmpresa, pfRevenda, QStringLiteral("USA_INTEGRACAO_AVONALE = 'S'"))
      .Valor()
      .toString();
}

// Checks the address first, then the identification, and stops at the first failure with false and
// the reason in pfMensagem. True means that no check failed, not that a page opened: an unknown
// pfTipo and a browser that did not start both answer true. pfMonitoracao is not read; the kinds
// "M" and "MD" ask for monitoring.
bool TdmGeral::IntegracaoFIAvonale(const QString &pfTipo, const QString &pfCnpjLoja, int pfVendedor, int pfEmpresa,
                                   int pfRevenda, int pfProposta, bool pfMonitoracao, QString &pfMensagem) {
  Q_UNUSED(pfMonitoracao);
  pfMensagem.clear();
  const QString base = BuscaURLAvonale(pfEmpresa, pfRevenda);
  if (base.isEmpty()) {
    pfMensagem = QStringLiteral("URL não informada. Verifique os parâmetros de veículos aba <F&&I Avonale>.");
    return false;
  }
  const double cpf = UConsultaValor::PrimeiroValor(Servidor().sdsConsultaLoc,
                                             QStringLiteral("select CPF from FAT_VENDEDOR where EMPRESA = :Empresa and "
                                                            "REVENDA = :Revenda and VENDEDOR = :Vendedor"),
                                             {TParam("Empresa", pfEmpresa), TParam("Revenda", pfRevenda),
                                              TParam("Vendedor", pfVendedor)})
                         .toDouble();
  const bool identificados = cpf != 0 && !pfCnpjLoja.isEmpty();
  const QString prefixo = base + QStringLiteral("/IntegracaoDMS.aspx?ReturnUrl=IntegracaoDMSInciarIntegracaoForm.aspx?");
  const QString loja = QStringLiteral(",cpf=") + Cpf(cpf) + QStringLiteral(",CnpjLoja=") + pfCnpjLoja;
  // Kinds whose parameter is a fixed text; "I" stays apart because it carries pfProposta. Kind "S"
  // with seller CPF 1234567890 ends in "Proposta=0,cpf=01234567890,CnpjLoja=" and the store's
  // CNPJ.
  static const struct {
    const char *tipo, *parametro;
  } kTipos[] = {{"S", "Proposta=0"},
                {"M", "monitoracao=true"},
                {"OD", "novodespachante=true"},
                {"MD", "despachantemonitoracao=true"}};
  QString endereco;
  if (pfTipo == u"I") {
    if (pfProposta == 0 || !identificados) {
      pfMensagem = QStringLiteral("Proposta, Cnpj da loja ou Cpf do vendedor não informado.");
      return false;
    }
    endereco = prefixo + QStringLiteral("Proposta=") + QString::number(pfProposta) + loja;
  } else {
    // Every kind but "I" asks for both, a kind that opens nothing as well.
    if (!identificados) {
      pfMensagem = QStringLiteral("Cnpj da loja ou Cpf do vendedor não informado.");
      return false;
    }
    // The kinds differ from one another, so at most one row matches; with none, endereco stays
    // empty and the step below opens nothing.
    for (const auto &t : kTipos)
      if (pfTipo == QLatin1String(t.tipo)) endereco = prefixo + QLatin1String(t.parametro) + loja;
  }
  if (!endereco.isEmpty() && !AbrePaginaParceiro(udmGeral::Navegador(), endereco)) {
    pfMensagem = kEnderecoNaoWeb;
    return false;
  }
  return true;
}

// One column holds the address for both uses; IntegracaoItauPainelDeControle derives the dashboard
// page from it.
QString TdmGeral::BuscaURLCrossSellItau(int pfEmpresa, int pfRevenda) { return BuscaURLLeadsItau(pfEmpresa, pfRevenda); }

QString TdmGeral::BuscaURLLeadsItau(int pfEmpresa, int pfRevenda) {
  return UConsultaValor::PrimeiroValor(Servidor().sdsConsultaLoc,
                                 QStringLiteral("select WS_CAPTURA_LEADS_ITAU from GER_REVENDA where EMPRESA = :Empresa "
                                                "and REVENDA = :Revenda"),
                                 {TParam("Empresa", pfEmpresa), TParam("Revenda", pfRevenda)})
      .toString();
}

bool TdmGeral::IntegracaoItauPainelDeControle(int pfEmpresa, int pfRevenda, int pfUsuario, QString &pfMensagem) {
  pfMensagem.clear();
  QString endereco = BuscaURLCrossSellItau(pfEmpresa, pfRevenda);
  if (endereco.isEmpty()) {
    pfMensagem = QStringLiteral("URL não informada. Verifique no cadastro de empresas/revendas aba <iCarros/Itaú> "
                                "campo \"URL Captura de Leads\".");
    return false;
  }
  // Taken from the application context, not looked up by pfEmpresa and pfRevenda, and used for
  // both CNPJ parameters.
  const QString cnpj = ContextoAplicacao().CNPJ();
  // The replace is case-sensitive, so the address is lowercased first: a page "Captura-Lead.html"
  // becomes "dashboard-cross.html?&CNPJPDV=" and so on. An address without that page name keeps
  // its own page and only gains the parameters.
  endereco = endereco.toLower().replace(QStringLiteral("captura-lead.html"), QStringLiteral("dashboard-cross.html")) +
             QStringLiteral("?&CNPJPDV=") + cnpj + QStringLiteral("&CNPJCORBAN=") + cnpj + QStringLiteral("&Usuario=") +
             (pfUsuario != 0 ? QStringLiteral("GERENTE") : QStringLiteral("MASTER"));
  if (!AbrePaginaParceiro(QStringLiteral("xdg-open"), endereco)) {
    pfMensagem = kEnderecoNaoWeb;
    return false;
  }
  return true;
}

// Turns every parameter into text, drops the empty ones and appends the rest encoded. The caller
// gets no answer: without a stored address the method returns at once, and a refused one only
// reaches the log. pfPossuiSeguro is not sent.
void TdmGeral::IndiqueItau(int pfEmpresa, int pfRevenda, const QString &pfDMS, const QString &pfIndicadorVenda,
                           const QString &pfMomentoAtendimento, const QString &pfCNPJPDV, const QString &pfCNPJCORBAN,
                           const QString &pfRazaoSocial, const QString &pfFantasia, const QString &pfMunicipio,
                           const QString &pfUF, double pfCPF, const QString &pfNome, const QString &pfTelefone,
                           const QString &pfEmail, TDateTime pfDataNascimento, TDateTime pfDataRenovacaoSeguro,
                           const QString &pfPossuiSeguro, int pfAno, const QString &pfMarca, const QString &pfModelo,
                           const QString &pfChassi, const QString &pfPlaca) {
  Q_UNUSED(pfPossuiSeguro);
  const QString pagina = BuscaURLLeadsItau(pfEmpresa, pfRevenda);
  if (pagina.isEmpty()) return;
  // A date of zero counts as not given; its empty text leaves the parameter out.
  auto data = [](TDateTime d) { return d > 0 ? runtime::DateToStr(d) : QString(); };
  // The order here is the order in the address. CPF and year follow the rule of the dates, zero or
  // less being not given.
  const std::pair<const char *, QString> valores[] = {
      {"DMS", pfDMS},
      {"IndicadorVenda", pfIndicadorVenda},
      {"MomentoAtendimento", pfMomentoAtendimento},
      {"CNPJPDV", pfCNPJPDV},
      {"CNPJCORBAN", pfCNPJCORBAN},
      {"RazaoSocial", pfRazaoSocial},
      {"Fantasia", pfFantasia},
      {"Municipio", pfMunicipio},
      {"UF", pfUF},
      {"CPF", pfCPF > 0 ? Cpf(pfCPF) : QString()},
      {"Nome", pfNome},
      {"Telefone", pfTelefone},
      {"Email", pfEmail},
      {"DataNascimento", data(pfDataNascimento)},
      {"DataRenovacaoSeguro", data(pfDataRenovacaoSeguro)},
      {"Chassi", pfChassi},
      {"Placa", pfPlaca},
      {"Marca", pfMarca},
      {"Modelo", pfModelo},
      {"Ano", pfAno > 0 ? QStringLiteral("%1").arg(pfAno, 4, 10, QLatin1Char('0')) : QString()},
  };
  // Each value percent-encoded, so an "&" or "=" in a name or e-mail stays inside its parameter;
  // "?" before the first parameter given, whichever it is.
  QString endereco = pagina;
  QChar separador = u'?';
  // With only Nome "Ana & Rui" and UF "SP" given, "?UF=SP&Nome=Ana%20%26%20Rui" is appended. The
  // separator changes only after a parameter is written, so skipped ones leave no stray "&".
  for (const auto &[nome, valor] : valores) {
    if (valor.isEmpty()) continue;
    endereco += separador + QLatin1String(nome) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(valor));
    separador = u'&';
  }
  AbrePaginaParceiro(QStringLiteral("xdg-open"), endereco);
}

// pfComando goes as one argument, not split at its blanks, so it has to name a single file or
// address that xdg-open can open, not a command with options.
void TdmGeral::ExecutaShell(const QString &pfComando) {
  os::CurrentLauncher().Start(QStringLiteral("xdg-open"), {pfComando});
}
