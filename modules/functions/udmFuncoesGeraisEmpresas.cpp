// Company, dealership and brand lists per user: the statements of the record-selection components,
// the filter of a company list by the user's menu rights, the financial-entry menu warning, the
// destination companies of a master company, and a few small date and text routines.

#include <QRegularExpression>

#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Strings.h"

namespace {

QString N(int Valor) { return QString::number(Valor); }

// The join of the restricted lists: the user's menu rights (alias Menus) on the dealerships.
QString JuncaoMenus(const QString &Menus, int PMenu, int PUsuario) {
  return QStringLiteral("  from GER_USUARIO_MENU ") + Menus +
         QStringLiteral(" inner join GER_REVENDA GR on (GR.EMPRESA = ") + Menus + QStringLiteral(".EMPRESA and GR.REVENDA = ") +
         Menus + QStringLiteral(".REVENDA) where ") + Menus + QStringLiteral(".USUARIO = ") + N(PUsuario) +
         QStringLiteral(" and ") + Menus + QStringLiteral(".MENU = ") + N(PMenu);
}

// A list item written into a statement: digits only (blanks around them allowed). The item goes
// back as it was typed, trimmed: "01.02" stays "01.02" in a kept list.
QString Numero(const QString &Item) {
  static const QRegularExpression kNumero(QStringLiteral("^\\s*-?\\d{1,9}\\s*$"));
  if (!kNumero.match(Item).hasMatch()) throw ZynUtils::ESQLValorInvalido(Item);
  return Item.trimmed();
}

}  // namespace

// --- server ---------------------------------------------------------------------------------

QString TdmFuncoesGeraisServer::VerificaEmpresaRevenda(const QString &sPfCampo, const QString &sPfEmpresaRevenda,
                                                       int iPfMenu, int iPfUsuario) {
  if (iPfUsuario == 0 || BuscaGrupo(iPfUsuario) == 0) return sPfCampo;
  const QString base = QStringLiteral(" select MENU                from GER_USUARIO_MENU   where EMPRESA = ");
  const QString fim = QStringLiteral("    and USUARIO = ") + N(iPfUsuario) + QStringLiteral("    and MENU =    ") + N(iPfMenu);
  QString mantidos;
  // Every item of the list is asked for: an empty one (two commas in a row, a blank between them)
  // is passed over, not taken for the end, or the dealerships after it were dropped from the
  // user's list whatever his rights.
  for (const QString &campo : sPfCampo.split(u',')) {
    const QString item = runtime::Trim(campo);
    if (item.isEmpty()) continue;
    QString comando, mantido;
    if (sPfEmpresaRevenda == u"ER") {
      const QString empresa = Numero(runtime::Trim(ZynUtils::ExtraiCampo(item, 1, u'.')));
      const QString revenda = Numero(runtime::Trim(ZynUtils::ExtraiCampo(item, 2, u'.')));
      comando = base + empresa + QStringLiteral("    and REVENDA = ") + revenda + fim;
      mantido = empresa + u'.' + revenda + u',';
    } else if (sPfEmpresaRevenda == u"E") {
      const QString empresa = Numero(item);
      comando = base + empresa + fim;
      mantido = empresa + QStringLiteral(", ");
    } else if (sPfEmpresaRevenda == u"R") {
      const QString revenda = Numero(item);
      comando = base + N(ContextoAplicacao().Empresa()) + QStringLiteral("    and REVENDA = ") + revenda + fim;
      mantido = revenda + QStringLiteral(", ");
    } else {
      continue;
    }
    if (UConsultaValor::PrimeiroValor(sdsAux, comando).isValid()) mantidos += mantido;
  }
  return ZynUtils::RetiraVirgulaInicioFim(mantidos);
}

// --- client ---------------------------------------------------------------------------------

QString TdmFuncoesGerais::BuscaEmpresaRevendaUsuario(int PMenu, int PUsuario) {
  if (PUsuario != 0 && BuscaGrupo(PUsuario) != 0)
    return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") + JuncaoMenus(QStringLiteral("GMU"), PMenu, PUsuario) +
           QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
  return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA order by EMPRESA, REVENDA");
}

QString TdmFuncoesGerais::BuscaEmpresaRevendaUsuarioVendedorPadrao(int PMenu, int PUsuario) {
  if (PUsuario != 0 && BuscaGrupo(PUsuario) != 0)
    return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") + JuncaoMenus(QStringLiteral("GMU"), PMenu, PUsuario) +
           QStringLiteral(" and exists (select 1 from GER_USUARIO_REVENDA GUR where GUR.EMPRESA = GR.EMPRESA and "
                          "GUR.REVENDA = GR.REVENDA and GUR.USUARIO = ") +
           N(PUsuario) + QStringLiteral(" and GUR.VISUALIZAR_VENDEDORES = 'S') order by GR.EMPRESA, GR.REVENDA");
  return BuscaEmpresaRevendaUsuario(PMenu, 0);
}

QString TdmFuncoesGerais::BuscaRevendaUsuario(int PMenu, int PUsuario) {
  const QString empresa = N(ContextoAplicacao().Empresa());
  if (PUsuario != 0 && BuscaGrupo(PUsuario) != 0)
    return QStringLiteral("select GR.REVENDA, GR.NOME_FANTASIA") + JuncaoMenus(QStringLiteral("GMU"), PMenu, PUsuario) +
           QStringLiteral(" and GR.EMPRESA = ") + empresa + QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
  return QStringLiteral("select REVENDA, NOME_FANTASIA from GER_REVENDA where EMPRESA = ") + empresa +
         QStringLiteral(" order by EMPRESA, REVENDA");
}

QString TdmFuncoesGerais::BuscaEmpresaUsuario(int PMenu, int PUsuario) {
  if (PUsuario != 0 && BuscaGrupo(PUsuario) != 0)
    return QStringLiteral("select distinct GR.EMPRESA, GR.RAZAO_SOCIAL") + JuncaoMenus(QStringLiteral("GMU"), PMenu, PUsuario) +
           QStringLiteral(" order by GR.EMPRESA");
  return QStringLiteral("select distinct EMPRESA, RAZAO_SOCIAL from GER_REVENDA order by EMPRESA");
}

QString TdmFuncoesGerais::BuscaMarcaUsuario(int PMenu, int PUsuario) {
  if (PUsuario != 0 && BuscaGrupo(PUsuario) != 0)
    return QStringLiteral("select distinct GR.MARCA, M.NOME_MARCA  from GER_USUARIO_MENU GUM"
                          " inner join GER_REVENDA GR on (GR.EMPRESA = GUM.EMPRESA and GR.REVENDA = GUM.REVENDA)"
                          " inner join GER_MARCA M on (M.MARCA = GR.MARCA) where GUM.USUARIO = ") +
           N(PUsuario) + QStringLiteral(" and GUM.MENU = ") + N(PMenu) + QStringLiteral(" order by GR.MARCA");
  return QStringLiteral("select distinct GR.MARCA, M.NOME_MARCA from GER_REVENDA GR inner join GER_MARCA M on "
                        "(M.MARCA = GR.MARCA) order by GR.MARCA");
}

QString TdmFuncoesGerais::BuscaRevendaMarcaUsuario(int PMenu, int PUsuario, const QString &PMarca,
                                                   const QString &PSelecao) {
  const bool restrito = PUsuario != 0 && BuscaGrupo(PUsuario) != 0;
  // Several brands keep a user of a group to the dealerships of his menu right, as one brand does:
  // picking two brands must not open the dealerships that picking each of them hides.
  if (PSelecao == u"N") {
    if (restrito)
      return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA") +
             JuncaoMenus(QStringLiteral("GUM"), PMenu, PUsuario) + QStringLiteral(" and ") +
             ZynUtils::MontaSQLInListasOperador(QStringLiteral("GR.MARCA"), PMarca, QStringLiteral("in"), true, 995) +
             QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
    return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA where ") +
           ZynUtils::MontaSQLInListasOperador(QStringLiteral("MARCA"), PMarca, QStringLiteral("in"), true, 995) +
           QStringLiteral(" order by EMPRESA, REVENDA");
  }
  const QString marca = runtime::QuotedStr(PMarca);
  if (restrito)
    return QStringLiteral("select GR.EMPRESA, GR.REVENDA, GR.NOME_FANTASIA  from GER_USUARIO_MENU GUM"
                          " inner join GER_REVENDA GR on (GR.EMPRESA = GUM.EMPRESA and GR.REVENDA = GUM.REVENDA"
                          " and GR.MARCA = ") +
           marca + QStringLiteral(") where GUM.USUARIO = ") + N(PUsuario) + QStringLiteral(" and GUM.MENU = ") + N(PMenu) +
           QStringLiteral(" order by GR.EMPRESA, GR.REVENDA");
  return QStringLiteral("select EMPRESA, REVENDA, NOME_FANTASIA from GER_REVENDA where MARCA = ") + marca +
         QStringLiteral(" order by EMPRESA, REVENDA");
}

bool TdmFuncoesGerais::PermissaoMenuLancamentos(int Menu, int Empresa, int Revenda, qint64 Titulo,
                                                const QString &Duplicata, const QString &txtTipo,
                                                const QString &txtCaminho, const QString &txtTipoOrig) {
  if (!udmGeral::dmGeral) throw runtime::Exception(QStringLiteral("Módulo geral não criado"));
  if (udmGeral::dmGeral->PermissaoMenu(Menu, Empresa, Revenda)) return true;
  UAplicacao::MensagemDlg(QStringLiteral("Para consultar o %1 [%2-%3] da revenda %4.%5 é necessário ter permissão no "
                                         "menu Financeiro > Lançamentos > %6 na revenda do %7.")
                              .arg(txtTipo, QString::number(Titulo), Duplicata, N(Empresa), N(Revenda), txtCaminho,
                                   txtTipoOrig),
                          dialogs::Kind::Warning, dialogs::Button::Ok);
  return false;
}

QList<int> TdmFuncoesGerais::EmpresasDuplicacao(int PEmpresaOrigem) {
  if (!ContextoAplicacao().LojaZEV()) return {};
  const QString destino = udmConexao::Conexao().ExecutaSQLString(
      QStringLiteral("select EMPRESAS_DESTINO from GER_EMPRESA where EMPRESA = ") + N(PEmpresaOrigem) +
      QStringLiteral(" and EMPRESA_MASTER = 'S'"));
  if (destino.isEmpty()) return {};
  QList<int> empresas;
  for (const QString &peca : destino.split(u','))
    empresas << runtime::StrToIntDef(runtime::Trim(peca), 0);
  return empresas;
}

TDateTime TdmFuncoesGerais::StrParaData(const QString &pTexto) {
  const auto parte = [&pTexto](int Inicio, int Tamanho, int Padrao) {
    int v = 0;
    return runtime::TryStrToInt(pTexto.mid(Inicio - 1, Tamanho), v) ? v : Padrao;
  };
  return runtime::EncodeDate(parte(1, 4, 1980), parte(6, 2, 1), parte(9, 2, 1));
}

QByteArray TdmFuncoesGerais::ReplaceString(const QByteArray &Value, const QByteArray &Search,
                                           const QByteArray &Replace) {
  if (Value.isEmpty() || Search.isEmpty()) return Value;
  QByteArray r;
  qsizetype de = 0;
  for (qsizetype p = Value.indexOf(Search); p >= 0; p = Value.indexOf(Search, de)) {
    r += Value.mid(de, p - de) + Replace;
    de = p + Search.size();
  }
  return r + Value.mid(de);
}

QString TdmFuncoesGerais::DateTimeToSQLDateTime(TDateTime ADateTime, TDateOpc AOpc) {
  // The start and the end are those of the value's own day: a time of day already in the value is
  // dropped first, or 10:30 plus 23:59:59 would land on the next day at 10:29:59.
  TDateTime valor = ADateTime;
  if (AOpc == TDateOpc::doBeginDay) valor = runtime::DateOf(ADateTime) + runtime::EncodeTime(0, 0, 0);
  else if (AOpc == TDateOpc::doEndDay) valor = runtime::DateOf(ADateTime) + runtime::EncodeTime(23, 59, 59);
  const QString banco = udmGeral::Contexto().BancoDados();
  QString literal = ZynUtils::DataHoraPSql(banco, valor);
  if (AOpc != TDateOpc::doEndDay) return literal;
  // The end of the day closes a range ("<= end"): 23:59:59 alone left out what was stamped in the
  // last second's fractions (23:59:59.4 of a Firebird timestamp). The end is the last instant the
  // kind's type holds: Firebird keeps tenths of milliseconds, SQL Server's datetime goes in steps
  // of 1/300 s and rounds .999 up to the next day (.997 is its last), DB2 keeps microseconds, and
  // Oracle's DATE has no fractions (23:59:59 is its last). Another kind keeps the literal as it was.
  const QString tipo = banco.trimmed().toUpper();
  QString fracao;
  if (tipo == u"INTERBASE" || tipo == u"FIREBIRD") fracao = QStringLiteral(".9999");
  else if (tipo == u"SQLSERVER") fracao = QStringLiteral(".997");
  else if (tipo == u"DB2") fracao = QStringLiteral(".999999");
  else return literal;
  const QString segundos = tipo == u"DB2" ? QStringLiteral("23.59.59'") : QStringLiteral("23:59:59'");
  const qsizetype p = literal.indexOf(segundos);
  if (p < 0) return literal;
  literal.insert(p + segundos.size() - 1, fracao);
  // SQL Server reads the milliseconds under the canonical style with them.
  if (tipo == u"SQLSERVER") literal.replace(QStringLiteral("', 120)"), QStringLiteral("', 121)"));
  return literal;
}

bool TdmFuncoesGerais::VerificaMenuWeb(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai) {
  if (!udmGeral::dmGeral) throw runtime::Exception(QStringLiteral("Módulo geral não criado"));
  return udmGeral::dmGeral->VerificaMenuWebEAbreNavegador(iPfMenu, bPfAbreNavegador, iPfMenuPai);
}
