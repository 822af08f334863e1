// Passwords and login values of the general module pair: the password check, the wrong-password
// count and block, the password history, the values the logged user brings into the context, the
// workshop scheduling dates counted on the working calendar, due dates past holidays and the mark
// of the production database.

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/ChaveCifra.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

using udmGeral::Conexao;
using UConsultaValor::TParam;

namespace {

const QString kSenhaInvalida = QStringLiteral("Usuário ou senha inválida.");

// The working days the scheduling dates may need; fewer means next month's calendar is missing.
constexpr int kMinimoDiasUteis = 15;

}  // namespace

// --- server -----------------------------------------------------------------------------------

bool TdmGeralServer::ValidaSenhaUsuario(int PUsuario, const QString &PSenha) {
  sdsConsUsuario.Close();
  const auto fecha = qScopeGuard([this] { sdsConsUsuario.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(sdsConsUsuario, QStringLiteral("select * from GER_USUARIO where USUARIO = :Usuario"),
                                          {TParam("Usuario", PUsuario)});
  if (d.IsEmpty()) return false;
  // A user without a stored password has none to match: an empty one typed must not open it
  // (both would encipher to the same empty text).
  if (d.FieldByName(QStringLiteral("SENHA")).IsNull()) return false;
  const QString armazenada = ZynUtils::Cript(ZynUtils::DeCript(d.FieldByName(QStringLiteral("SENHA")).AsString()).toUpper());
  return armazenada == ZynUtils::Cript(PSenha.toUpper());
}

void TdmGeralServer::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString &pIP,
                                      QString &pRamalUsuario, QString &pModalidade, QString &pTipoMarca,
                                      int &pVendedorUsuario, int &pDepartamentoUsuario, int &pMecanicoUsuario) {
  TSQLDataSet &ds = sdsConsultaLoc;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  try {
    TAplicacao &apl = ContextoAplicacao();
    udmGeral::Executa(ds, QStringLiteral("update GER_USUARIO set IP = :IP, DTA_DIGITACAO_SENHA_ERRADA = null, "
                                         "NRO_DIGITACAO_SENHA_ERRADA = null where USUARIO = :Usuario"),
                      {TParam("IP", pIP), TParam("Usuario", pUsuario)});
    // Each read: the first row; without one, the user's own read leaves its property as it was,
    // while a read of the dealership logged into clears its properties (Limpa): a value of the
    // dealership of an earlier login (its salesman number, another person's here) is none of this one.
    auto le = [&ds](const QString &Comando, std::initializer_list<TParam> Parametros,
                    const std::function<void(data::ClientDataSet &)> &Usa,
                    const std::function<void()> &Limpa = {}) {
      const auto fecha = qScopeGuard([&ds] { ds.Close(); });
      data::ClientDataSet &d = udmGeral::Abre(ds, Comando, Parametros);
      if (!d.IsEmpty()) {
        d.First();
        Usa(d);
      } else if (Limpa) {
        Limpa();
      }
    };
    le(QStringLiteral("select RAMAL_TELEFONICO from GER_USUARIO where USUARIO = :Usuario"), {TParam("Usuario", pUsuario)},
       [&](data::ClientDataSet &d) { apl.SetRamalUsuario(d.Fields(0).AsString()); });
    le(QStringLiteral("select VENDEDOR, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :Empresa and REVENDA = :Revenda "
                      "and USUARIO = :Usuario"),
       {TParam("Empresa", pEmpresa), TParam("Revenda", pRevenda), TParam("Usuario", pUsuario)},
       [&](data::ClientDataSet &d) {
         apl.SetVendedorUsuario(d.Fields(0).AsInteger());
         apl.SetDepartamentoUsuario(d.Fields(1).AsInteger());
       },
       [&] {
         apl.SetVendedorUsuario(0);
         apl.SetDepartamentoUsuario(0);
       });
    le(QStringLiteral("select MODALIDADE from GER_DEPARTAMENTO where EMPRESA = :Empresa and REVENDA = :Revenda and "
                      "DEPARTAMENTO = :Departamento"),
       {TParam("Empresa", pEmpresa), TParam("Revenda", pRevenda), TParam("Departamento", apl.DepartamentoUsuario())},
       [&](data::ClientDataSet &d) { apl.SetModalidade(d.Fields(0).AsString()); },
       [&] { apl.SetModalidade(QString()); });
    le(QStringLiteral("select MECANICO from OFI_MECANICO where EMPRESA = :Empresa and REVENDA = :Revenda and USUARIO = "
                      ":Usuario"),
       {TParam("Empresa", pEmpresa), TParam("Revenda", pRevenda), TParam("Usuario", pUsuario)},
       [&](data::ClientDataSet &d) { apl.SetMecanicoUsuario(d.Fields(0).AsInteger()); },
       [&] { apl.SetMecanicoUsuario(0); });
    le(QStringLiteral("select TIPO_MARCA from GER_REVENDA where EMPRESA = :Empresa and REVENDA = :Revenda"),
       {TParam("Empresa", pEmpresa), TParam("Revenda", pRevenda)},
       [&](data::ClientDataSet &d) { apl.SetTipoMarca(d.Fields(0).AsString()); },
       [&] { apl.SetTipoMarca(QString()); });
    pRamalUsuario = apl.RamalUsuario();
    pVendedorUsuario = apl.VendedorUsuario();
    pDepartamentoUsuario = apl.DepartamentoUsuario();
    pModalidade = apl.Modalidade();
    pMecanicoUsuario = apl.MecanicoUsuario();
    pTipoMarca = apl.TipoMarca();
  } catch (const std::exception &) {
    // The login goes on with what could be read.
  }
}

void TdmGeralServer::AtualizaParametros(int &pClienteOSGarantiaFabrica, int &iDiasLembrar, int &iDiasPreAgendado,
                                        int &iDiasToleranciaPre, int &iDiasToleranciaLem, bool &pBuscarDados,
                                        QString &pDataLembrar, QString &pDataPreAgendado, QString &pDataToleranciaPre,
                                        QString &pDataToleranciaLem, TDBXCallback *cbPfMensagem) {
  TAplicacao &apl = ContextoAplicacao();
  TSQLDataSet &ds = sdsConsultaLoc;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  const QVariant fabricante = UTabelaParametro::Le(ds, QStringLiteral("OFI_PARAMETRO"), QStringLiteral("FABRICANTE"),
                                                    apl.Empresa(), apl.Revenda(), QStringLiteral("OS_GARANTIA_FABRICA = 'S'"))
                                  .Valor();
  if (fabricante.isValid())
    apl.SetClienteOSGarantiaFabrica(fabricante.toInt());
  else if (apl.ClienteOSGarantiaFabrica() != 0)
    apl.SetClienteOSGarantiaFabrica(0);

  iDiasLembrar = iDiasPreAgendado = iDiasToleranciaPre = iDiasToleranciaLem = 0;
  {
    data::ClientDataSet &d = UTabelaParametro::Abre(
        ds, QStringLiteral("OFI_PARAMETRO"),
        QStringLiteral("AGENDA_DIAS_LEMBRAR, AGENDA_DIAS_PREAGENDA, AGENDA_DIAS_TOLER_PRE, AGENDA_DIAS_TOLER_LEM"),
        apl.Empresa(), apl.Revenda());
    if (!d.IsEmpty()) {
      d.First();
      iDiasLembrar = d.Fields(0).AsInteger();
      iDiasPreAgendado = d.Fields(1).AsInteger();
      iDiasToleranciaPre = d.Fields(2).AsInteger();
      iDiasToleranciaLem = d.Fields(3).AsInteger();
    }
    ds.Close();
  }

  std::vector<TDateTime> uteis;
  {
    data::ClientDataSet &d = udmGeral::Abre(
        ds, QStringLiteral("select DTA_CALENDARIO from GER_CALENDARIO where EMPRESA = :Empresa and REVENDA = :Revenda "
                           "and DTA_CALENDARIO > :Data and TIPO_DA_DATA = 'N' order by DTA_CALENDARIO"),
        {TParam("Empresa", apl.Empresa()), TParam("Revenda", apl.Revenda()),
         UConsultaValor::ParamDataHora("Data", apl.DataProcessamento())});
    for (d.First(); !d.Eof(); d.Next()) uteis.push_back(d.Fields(0).AsDateTime());
    ds.Close();
  }
  if (int(uteis.size()) < kMinimoDiasUteis) {
    UEnviaCallback::Informacao(cbPfMensagem,
                               QStringLiteral("O calendário para o próximo mês não está cadastrado.\rAcesse "
                                              "o menu: Configuração > Cadastros > Calendário, e inclua os dados solicitados."));
    pBuscarDados = false;
  }

  if (pBuscarDados) {
    // Each date is the n-th working day of the list (its last when shorter); a number of 0 or
    // less keeps the date before it, the first one starting from now.
    auto enesimo = [&uteis](int n, TDateTime anterior) {
      if (n <= 0 || uteis.empty()) return anterior;
      return uteis[std::min<std::size_t>(std::size_t(n), uteis.size()) - 1];
    };
    const TDateTime lembrar = enesimo(iDiasLembrar, runtime::Now());
    const TDateTime preAgendado = enesimo(iDiasPreAgendado, lembrar);
    const TDateTime toleranciaPre = enesimo(iDiasToleranciaPre, preAgendado);
    const TDateTime toleranciaLem = enesimo(iDiasToleranciaLem, toleranciaPre);
    apl.SetDataLembrar(lembrar);
    apl.SetDataPreAgendado(preAgendado);
    apl.SetDataToleranciaPre(toleranciaPre);
    apl.SetDataToleranciaLem(toleranciaLem);
  }

  pClienteOSGarantiaFabrica = apl.ClienteOSGarantiaFabrica();
  pDataLembrar = runtime::DateTimeToStr(apl.DataLembrar());
  pDataPreAgendado = runtime::DateTimeToStr(apl.DataPreAgendado());
  pDataToleranciaPre = runtime::DateTimeToStr(apl.DataToleranciaPre());
  pDataToleranciaLem = runtime::DateTimeToStr(apl.DataToleranciaLem());
}

QString TdmGeralServer::CalculaDataValidade(int Empresa, int Revenda, int NroDias, const QString &DataBase) {
  TDateTime data = runtime::StrToDateTime(DataBase) + NroDias;
  // A day missing from the calendar, or of any kind but a holiday, ends the search.
  while (UConsultaValor::PrimeiroValor(sdsConsultaLoc,
                                 QStringLiteral("select TIPO_DA_DATA from GER_CALENDARIO where EMPRESA = :Empresa and "
                                                "REVENDA = :Revenda and DTA_CALENDARIO = :Data"),
                                 {TParam("Empresa", Empresa), TParam("Revenda", Revenda),
                                  UConsultaValor::ParamDataHora("Data", std::floor(data))})
             .toString() == u"F")
    data += 1;
  return runtime::DateTimeToStr(data);
}

// --- client -----------------------------------------------------------------------------------

bool TdmGeral::GravaSenhaErrada(int pfUsuario, int pfLimiteSenhas, const QString &pfUsaControleSenhas) {
  if (pfUsaControleSenhas != u"S" || pfLimiteSenhas < 1) {
    dialogs::Current().Warning(kSenhaInvalida);
    return true;
  }
  TAplicacao &apl = ContextoAplicacao();
  std::unique_ptr<data::ClientDataSet> cds;
  const auto naoRegistrada = [] {
    dialogs::Current().Warning(kSenhaInvalida + QStringLiteral("\r\n") +
                               QStringLiteral("Não foi possível registrar a tentativa: ") + Conexao().GetMensagemErro());
    return false;
  };
  // A user row that cannot be read is no unknown login: the attempt is not counted, and refused.
  if (!Conexao().RetornaDataset(cds,
                                QStringLiteral("select USUARIO, DTA_DIGITACAO_SENHA_ERRADA, NRO_DIGITACAO_SENHA_ERRADA, "
                                               "BLOQUEADO, IP_BLOQUEIO from GER_USUARIO where USUARIO = ") +
                                    QString::number(pfUsuario),
                                QStringLiteral("GER_USUARIO"), QStringLiteral("USUARIO")))
    return naoRegistrada();
  if (!cds || cds->IsEmpty()) {  // an unknown login: nobody to count against
    dialogs::Current().Warning(kSenhaInvalida);
    return true;
  }
  data::Field &dta = cds->FieldByName(QStringLiteral("DTA_DIGITACAO_SENHA_ERRADA"));
  data::Field &nro = cds->FieldByName(QStringLiteral("NRO_DIGITACAO_SENHA_ERRADA"));
  const TDateTime hoje = std::floor(apl.DataProcessamento());
  cds->Edit();
  if (dta.IsNull() || std::floor(dta.AsDateTime()) != hoje) {
    dta.Clear();
    nro.Clear();
  }
  dta.SetAsDateTime(hoje);
  const int contagem = nro.AsInteger() + 1;
  nro.SetAsInteger(contagem);
  const bool bloqueado = contagem >= pfLimiteSenhas;
  if (bloqueado) {
    cds->FieldByName(QStringLiteral("BLOQUEADO")).SetAsString(QStringLiteral("S"));
    cds->FieldByName(QStringLiteral("IP_BLOQUEIO")).SetAsString(apl.IP());
  }
  cds->Post();
  // A count the database refused holds nothing back: neither attempts left nor a block may be told
  // as if it were kept, and the attempt is refused as at the limit.
  if (cds->ChangeCount() > 0) {
    cds->CancelUpdates();
    cds->Close();
    return naoRegistrada();
  }
  cds->Close();
  if (bloqueado)
    dialogs::Current().Warning(kSenhaInvalida + QStringLiteral("\r\n") +
                               QStringLiteral("Usuário ultrapassou o limite diário de [%1] senhas erradas e será "
                                              "bloqueado. \r\nFavor entrar em contato com o Administrador do Sistema "
                                              "para desbloqueio.")
                                   .arg(pfLimiteSenhas));
  else
    dialogs::Current().Warning(kSenhaInvalida + QStringLiteral("\r\n") +
                               QStringLiteral("Usuário ainda possui [%1] tentativas antes do bloqueio do sistema.")
                                   .arg(pfLimiteSenhas - contagem));
  return !bloqueado;
}

void TdmGeral::InicializaContagemSenha(int pfUsuario) {
  udmGeral::Executa(Servidor().sdsConsultaLoc,
                    QStringLiteral("update GER_USUARIO set DTA_DIGITACAO_SENHA_ERRADA = null, "
                                   "NRO_DIGITACAO_SENHA_ERRADA = null where USUARIO = :Usuario"),
                    {TParam("Usuario", pfUsuario)});
}

bool TdmGeral::VerificaUltimasSenhas(int pfUsuario, int pfNroSenhas, const QString &pfNovaSenha) {
  if (pfNroSenhas <= 0) return true;
  TSQLDataSet &ds = Servidor().sdsConsultaLoc;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(
      ds, QStringLiteral("select SENHA from GER_USUARIO_HISTORICO where USUARIO = :Usuario order by DTA_SENHA desc"),
      {TParam("Usuario", pfUsuario)});
  // The login takes a password whatever its letter case, so a recent one typed in other case is
  // the same password and may not come back. A text that does not decipher is matched as it is.
  const auto claro = [](const QString &Cifrada) -> std::optional<QString> {
    try {
      return ZynUtils::DeCript(Cifrada).toUpper();
    } catch (const std::exception &) {
      return std::nullopt;
    }
  };
  const std::optional<QString> nova = claro(pfNovaSenha);
  int lidas = 0;
  for (d.First(); !d.Eof() && lidas < pfNroSenhas; d.Next(), ++lidas) {
    const QString antiga = d.Fields(0).AsString();
    if (antiga == pfNovaSenha) return false;
    if (nova && claro(antiga) == nova) return false;
  }
  return true;
}

void TdmGeral::GravaHistoricoSenha(int pfUsuario, const QString &pfSenha) {
  ZynUtils::ExigeChaveCifraPropria();  // a new password is a new secret: not under the built-in key
  try {
    ZynUtils::DeCript(pfSenha);
  } catch (const std::exception &) {
    // Neither the text nor the reason: a password in clear must not reach any message.
    throw runtime::Exception(QStringLiteral("Histórico de senhas: a senha deve ser gravada cifrada."));
  }
  udmGeral::Executa(Servidor().sdsConsultaLoc,
                    QStringLiteral("insert into GER_USUARIO_HISTORICO (USUARIO, DTA_SENHA, SENHA) values (:Usuario, "
                                   ":Data, :Senha)"),
                    {TParam("Usuario", pfUsuario), UConsultaValor::ParamDataHora("Data", DataHoraBD(false, true)),
                     TParam("Senha", pfSenha)});
}

void TdmGeral::AtualizaVarLogin(int pUsuario, int pEmpresa, int pRevenda, const QString &pIP, QString &pRamalUsuario,
                                QString &pModalidade, QString &pTipoMarca, int &pVendedorUsuario,
                                int &pDepartamentoUsuario, int &pMecanicoUsuario) {
  Servidor().AtualizaVarLogin(pUsuario, pEmpresa, pRevenda, pIP, pRamalUsuario, pModalidade, pTipoMarca,
                              pVendedorUsuario, pDepartamentoUsuario, pMecanicoUsuario);
  VerificaSkin();
}

void TdmGeral::AtualizaParametros(int &pClienteOSGarantiaFabrica, int &iDiasLembrar, int &iDiasPreAgendado,
                                  int &iDiasToleranciaPre, int &iDiasToleranciaLem, bool &pBuscarDados,
                                  TDateTime &pDataLembrar, TDateTime &pDataPreAgendado, TDateTime &pDataToleranciaPre,
                                  TDateTime &pDataToleranciaLem) {
  QString lembrar = runtime::DateTimeToStr(pDataLembrar), preAgendado = runtime::DateTimeToStr(pDataPreAgendado),
          toleranciaPre = runtime::DateTimeToStr(pDataToleranciaPre),
          toleranciaLem = runtime::DateTimeToStr(pDataToleranciaLem);
  Servidor().AtualizaParametros(pClienteOSGarantiaFabrica, iDiasLembrar, iDiasPreAgendado, iDiasToleranciaPre,
                                iDiasToleranciaLem, pBuscarDados, lembrar, preAgendado, toleranciaPre, toleranciaLem,
                                udmGeral::CallbackMensagem);
  pDataLembrar = runtime::StrToDateTime(lembrar);
  pDataPreAgendado = runtime::StrToDateTime(preAgendado);
  pDataToleranciaPre = runtime::StrToDateTime(toleranciaPre);
  pDataToleranciaLem = runtime::StrToDateTime(toleranciaLem);
}

bool TdmGeral::EhBaseDeProducao() {
  TAplicacao &apl = ContextoAplicacao();
  const QString marca = ZynUtils::Cript((apl.DataBase() + u'-' + apl.UsuarioOracle()).toUpper());
  std::unique_ptr<data::ClientDataSet> cds;
  if (!Conexao().RetornaDataset(cds, QStringLiteral("select EMPRESA, BASE_PRODUCAO from GER_EMPRESA where EMPRESA = 1"),
                                QStringLiteral("GER_EMPRESA"), QStringLiteral("EMPRESA")) ||
      !cds || cds->IsEmpty())
    return false;
  data::Field &base = cds->FieldByName(QStringLiteral("BASE_PRODUCAO"));
  if (base.AsString().isEmpty()) {
    cds->Edit();
    base.SetAsString(marca);
    cds->Post();
    return cds->ChangeCount() == 0;  // a mark the database refused marks nothing
  }
  return base.AsString() == marca;
}
