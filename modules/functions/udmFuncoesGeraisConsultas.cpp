// Server lookups, parameter switches and sibling-library calls of the general functions module:
// one column of a transaction or supplying source, a function's name, a used vehicle's cost, menu
// rights, the web-vehicles and SMS switches, the cheque-line splitter, a vehicle's ownership code
// at an inventory date, maintenance contracts, Cummins invoices, inactive cost centres, the
// customer's bolsão and the calls into DURarorirEruvez01.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/GravaBanco.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "platform/os/WholeFile.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Transaction.h"
#include "platform/encoding/AnsiText.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/DURarorirEruvez01.h"

namespace {

using udmGeral::Abre;
using udmGeral::Contexto;
using UConsultaValor::ParamDataHora;
using UConsultaValor::PrimeiroValor;

// One column, named by the caller, of the row of Tabela where Chave = Valor; the name is pasted
// into the statement only when the catalogue has it as a column of that table.
QString Atributo(TSQLDataSet &ds, const QString &Tabela, const QString &Chave, const QString &Valor,
                 const QString &Atributo) {
  // The catalogue check and the pasted text use this same normalised name, so what was checked is
  // what reaches the statement. Valor is pasted as received: the caller must already have made it
  // a valid SQL literal, as the two callers below do with QuotedStr and QString::number.
  const QString coluna = Atributo.toUpper().trimmed();
  if (!UGravaBanco::ColunaExiste(*ds.SQLConnection, Contexto().BancoDados(), Tabela, coluna))
    throw runtime::Exception(QStringLiteral("Campo [%1] não existe em %2").arg(coluna, Tabela));
  // A column the catalogue lacks raises above, while a lookup that brings no valid value ends as
  // an empty string. Callers therefore see an exception only for a wrong column or a failing
  // database, not for an unknown key.
  const QVariant v = PrimeiroValor(
      ds, QStringLiteral(" SELECT ") + coluna + QStringLiteral(" FROM ") + Tabela + QStringLiteral("  ") +
              QStringLiteral(" WHERE ") + Chave + QStringLiteral(" = ") + Valor);
  return v.isValid() ? v.toString() : QString();
}

// Inicio counts from 1 while mid counts from 0, hence the minus one: Copia("ABCDEF", 2, 3) is
// mid(1, 3), "BCD". A text that ends early gives the shorter piece that exists, and surrounding
// blanks are dropped.
QString Copia(const QString &Texto, int Inicio, int Tamanho) { return Texto.mid(Inicio - 1, Tamanho).trimmed(); }

}  // namespace

// --- server ---------------------------------------------------------------------------------

QString TdmFuncoesGeraisServer::BuscaAtributoTransacao(const QString &Transacao, const QString &Atributo,
                                                       TDBXCallback *cbPfMensagem, bool ExibirMsgErro) {
  try {
    // The leading :: is required: the parameter Atributo hides the helper of the same name inside
    // this method.
    return ::Atributo(sdsAuxiliar, QStringLiteral("FAT_TIPO_TRANSACAO"), QStringLiteral("TIPO_TRANSACAO"),
                      runtime::QuotedStr(Transacao), Atributo);
  } catch (const std::exception &) {
    // A refused column and a failed query end here alike. With ExibirMsgErro off nothing is
    // reported, and the empty result looks the same as a transaction without a value, so a caller
    // that must tell them apart needs the message.
    if (ExibirMsgErro)
      UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("[Erro 2368] Não foi possível obter o campo [%1] da transação [%2].")
                                 .arg(Atributo.toUpper(), runtime::QuotedStr(Transacao)));
    return {};
  }
}

QString TdmFuncoesGeraisServer::BuscaAtributoFonteFornecedora(int Fonte, const QString &Atributo,
                                                              TDBXCallback *cbPfMensagem, bool ExibirMsgErro) {
  try {
    // The key is an integer, so its digits go into the statement without quotes, unlike the
    // transaction code above.
    return ::Atributo(sdsAuxiliar, QStringLiteral("FAT_FONTE"), QStringLiteral("FONTE"), QString::number(Fonte),
                      Atributo);
  } catch (const std::exception &) {
    if (ExibirMsgErro)
      UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("[Erro 2369] Não foi possível obter o campo [%1] da fonte fornecedora [%2].")
                                 .arg(Atributo.toUpper())
                                 .arg(Fonte));
    return {};
  }
}

QString TdmFuncoesGeraisServer::BuscaDescricaoFuncao(int pfFuncao) {
  const QVariant v = PrimeiroValor(sdsAux, QStringLiteral("select DES_FUNCAO from GER_FUNCAO where FUNCAO = :F"),
                                   {{"F", pfFuncao}});
  // An unknown function gives a fixed text instead of an error or an empty string; code that tests
  // for a missing function has to compare with this text.
  return v.isValid() ? v.toString() : QStringLiteral("FUNÇÃO NÃO ENCONTRADA");
}

double TdmFuncoesGeraisServer::BuscaValorCompraVeicUsado(const QString &pEmpresa, const QString &pVeiculo) {
  // The vehicle row holds the full key of its entry invoice, and all six parts are joined because
  // the number alone does not identify a note. When no line of that note carries the vehicle
  // itself, the ordering still lets another line of the same note supply the cost.
  data::ClientDataSet &d = Abre(
      sdsAux1,
      QStringLiteral("select FMV.VAL_CUSTO from FAT_MOVIMENTO_VEICULO FMV, VEI_VEICULO VEI "
                     " where VEI.EMPRESA = %1 and VEI.VEICULO = %2 "
                     "   and FMV.EMPRESA = VEI.EMPRESA_NFENTRADA and FMV.REVENDA = VEI.REVENDA_NFENTRADA "
                     "   and FMV.NUMERO_NOTA_FISCAL = VEI.NUMERO_NOTA_NFENTRADA "
                     "   and FMV.SERIE_NOTA_FISCAL = VEI.SERIE_NOTA_NFENTRADA "
                     "   and FMV.TIPO_TRANSACAO = VEI.TIPO_TRANSACAO_NFENTRADA "
                     "   and FMV.CONTADOR = VEI.CONTADOR_NFENTRADA "
                     // A note may bring several vehicles: the vehicle's own line comes first.
                     " order by case when FMV.VEICULO = VEI.VEICULO then 0 else 1 end")
          .arg(ZynUtils::NumeroSQL(pEmpresa).trimmed(), runtime::QuotedStr(pVeiculo)));
  // Zero stands both for a vehicle whose entry note has no line here and for a cost recorded as
  // zero; the caller cannot tell the two apart.
  if (d.IsEmpty()) return 0;
  d.First();
  return d.Fields(0).AsFloat();
}

// Adds one line by reading the log, appending in memory and writing the whole file again, so the
// cost grows with the log. Success gives the fixed text "NULL", and a failed write raises an
// exception carrying the reason.
QString TdmFuncoesGeraisServer::EscreveLogSemData(const QString &sLcArquivo, const QString &sLcErro) {
  QStringList linhas;
  QFile arquivo(sLcArquivo);
  if (arquivo.exists() && arquivo.open(QIODevice::ReadOnly)) {
    linhas = encoding::SplitLines(encoding::DecodeBomOrAnsi(arquivo.readAll()));
    arquivo.close();
  }
  // A file that does not exist yet leaves the list empty, so this entry becomes its first line.
  linhas << sLcErro;
  // The log so far stays as it was unless the whole new one reached the disk.
  QString motivo;
  if (!os::WriteWholeFile(sLcArquivo,
                          encoding::ToWindows1252(linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
                          &motivo))
    throw runtime::Exception(QStringLiteral("Não foi possível gravar o arquivo ") + sLcArquivo + QStringLiteral(": ") +
                             motivo);
  return QStringLiteral("NULL");
}

bool TdmFuncoesGeraisServer::BuscaMenuLiberado(int PMenu, int PUsuario) {
  // User 0 and users whose group is 0 pass without a look at the menu table. The test for user 0
  // comes first, so BuscaGrupo is not called for it.
  if (PUsuario == 0 || BuscaGrupo(PUsuario) == 0) return true;
  TAplicacao &apl = ContextoAplicacao();
  // The right is the existence of the row, not a value in it. It is tied to the current company
  // and branch of the application context, so the same user may hold a menu in one branch and lack
  // it in another.
  return PrimeiroValor(sdsAux,
                       QStringLiteral("select MENU   from GER_USUARIO_MENU  where MENU    = :M   and USUARIO = :U   "
                                      "and EMPRESA = :E   and REVENDA = :R"),
                       {{"M", PMenu}, {"U", PUsuario}, {"E", apl.Empresa()}, {"R", apl.Revenda()}})
      .isValid();
}

bool TdmFuncoesGeraisServer::UtilizaWebVeiculos(int pEmpresa, int pRevenda) {
  return UTabelaParametro::Ligado(sdsAux, QStringLiteral("VEI_PARAMETRO"), QStringLiteral("UTILIZA_WEBMOTORS"), pEmpresa,
                                  pRevenda);
}

bool TdmFuncoesGeraisServer::RetornaCMC7Dividido(const QString &pCMC7, int &pBanco, int &pAgencia, int &pNroCheque,
                                                 QString &pConta) {
  // Outputs are reset before any check, so a refused line leaves zeros and an empty account rather
  // than the values of the cheque read before.
  pBanco = pAgencia = pNroCheque = 0;
  pConta.clear();
  // Fixed positions, counted from 1: bank in 2 to 4, agency in 5 to 8, cheque number in 14 to 19.
  // The text must come with its leading separator, since position 1 is skipped; without it every
  // field shifts by one.
  const QString banco = Copia(pCMC7, 2, 3), agencia = Copia(pCMC7, 5, 4), cheque = Copia(pCMC7, 14, 6);
  // All three pieces are tested before the first conversion, so the method does not return false
  // with only some of the numbers filled.
  if (!ZynUtils::IsNumber(banco) || !ZynUtils::IsNumber(agencia) || !ZynUtils::IsNumber(cheque)) return false;
  pBanco = runtime::StrToInt(banco);
  pAgencia = runtime::StrToInt(agencia);
  pNroCheque = runtime::StrToInt(cheque);
  // The length of the account number differs by bank, so it is looked up by the bank just read
  // from the line.
  const QVariant digitos = PrimeiroValor(
      sdsAuxLoc,
      QStringLiteral("select NRO_DIGITOS_CONTA    from  GER_CONFIGURACAO_CMC7   where  NRO_BANCO = :B order by NRO_BANCO "),
      {{"B", pBanco}});
  const int n = digitos.isValid() ? digitos.toInt() : 0;
  // The account is right-aligned and ends at position 32. With n = 8 the copy starts at 25 and
  // takes 25 to 32; with n = 10 it starts at 23. A bank without a configured length leaves pConta
  // empty and the method still returns true, so callers must check the account separately.
  if (n > 0) pConta = Copia(pCMC7, 33 - n, n);
  return true;
}

// Classifies the vehicle by its latest movement up to the limit, latest meaning the highest
// CONTATO among the rows accepted by the filter. Subtype S with type S gives "1", subtype S with
// type E gives "2", and everything else, including no movement, gives "0".
QString TdmFuncoesGeraisServer::RetornaCodPropriedadeVeiculoInventario(int pEmpresa, int pRevenda,
                                                                       const QString &Veiculo,
                                                                       const QString &DataLimite, int &pCliente,
                                                                       QString &pFisJur) {
  pCliente = 0;
  pFisJur.clear();
  // DTA_ENTRADA_SAIDA carries the time of day: a limit given as a bare date means that whole day,
  // so an invoice at 23:59:59 of it still counts; a limit with a time stays that moment.
  TDateTime limite = runtime::StrToDateTime(DataLimite);
  // A TDateTime keeps the day in the whole part and the time in the fraction, so an equal floor
  // means no time was given. Limit 45000 becomes "< 45001"; limit 45000.5 stays "<= 45000.5". An
  // explicit midnight looks like a bare date and also covers the whole day.
  const bool diaInteiro = limite == std::floor(limite);
  if (diaInteiro) limite += 1;
  TSQLDataSet &ds = sdsAux1;
  // sdsAux1 is shared with other lookups of this class; the guard closes it on the early return,
  // the normal ones and an exception alike.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  // The comparison operator is pasted as %2 because an operator cannot be a bound parameter, and
  // it must change together with the limit moved above. The left join keeps a movement whose
  // customer is not in FAT_CLIENTE; an inner join would let an older movement decide.
  data::ClientDataSet &d = Abre(
      ds,
      QStringLiteral("select FTT.TIPO, FTT.SUBTIPO_TRANSACAO, FC.CLIENTE, FC.FISJUR "
                     "  from FAT_MOVIMENTO_CAPA FMC "
                     "  join FAT_MOVIMENTO_VEICULO FMV on FMV.EMPRESA = FMC.EMPRESA and FMV.REVENDA = FMC.REVENDA "
                     "   and FMV.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and FMV.SERIE_NOTA_FISCAL = FMC.SERIE_NOTA_FISCAL "
                     "   and FMV.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FMV.CONTADOR = FMC.CONTADOR "
                     "  join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
                     "  left join FAT_CLIENTE FC on FC.CLIENTE = FMC.CLIENTE "
                     " where FMC.EMPRESA = :E and FMC.REVENDA = :R and FMC.STATUS = 'F' and FMC.CONTATO > 0 "
                     "   and FMC.DTA_ENTRADA_SAIDA %2 :D and FMV.VEICULO = %1 "
                     " order by FMC.CONTATO desc")
          .arg(ZynUtils::NumeroSQL(Veiculo).trimmed(), diaInteiro ? QStringLiteral("<") : QStringLiteral("<=")),
      {{"E", pEmpresa}, {"R", pRevenda}, ParamDataHora("D", limite)});
  if (d.IsEmpty()) return QStringLiteral("0");
  d.First();
  // Customer and person type come from the chosen movement before it is classified, so they may be
  // filled even when the result is "0".
  pCliente = d.FieldByName(QStringLiteral("CLIENTE")).AsInteger();
  pFisJur = d.FieldByName(QStringLiteral("FISJUR")).AsString();
  const QString tipo = d.FieldByName(QStringLiteral("TIPO")).AsString();
  const QString subtipo = d.FieldByName(QStringLiteral("SUBTIPO_TRANSACAO")).AsString();
  if (subtipo == u"S" && tipo == u"S") return QStringLiteral("1");
  if (subtipo == u"S" && tipo == u"E") return QStringLiteral("2");
  return QStringLiteral("0");
}

QString TdmFuncoesGeraisServer::RetornaContratosManutencao(const QString &PChassi) {
  TAplicacao &apl = ContextoAplicacao();
  // DTA_INICIAL carries the time of day: a contract that starts later on the processing day is
  // already in force on that day.
  const TDateTime dia = std::floor(apl.DataProcessamento());
  TSQLDataSet &ds = sdsAux1;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  // Both ends of the period are inclusive by day. For day 45000 a contract must start before 45001
  // and end at 45000 or later, so one ending on the processing day still counts; a null end date
  // means it is still open.
  data::ClientDataSet &d = Abre(
      ds,
      QStringLiteral("select CM.CONTRATO from OFI_CONTRATO_MANUTENCAO CM "
                     "  join OFI_CONTRATO_CHASSI CC on CC.EMPRESA = CM.EMPRESA and CC.REVENDA = CM.REVENDA "
                     "   and CC.CONTRATO = CM.CONTRATO "
                     " where CM.EMPRESA = :E and CM.REVENDA = :R and CC.CHASSI = :C "
                     "   and CM.DTA_INICIAL < :SEGUINTE and (CM.DTA_FINAL is null or CM.DTA_FINAL >= :D) "
                     " order by CM.CONTRATO"),
      {{"E", apl.Empresa()},
       {"R", apl.Revenda()},
       {"C", PChassi},
       ParamDataHora("D", dia),
       ParamDataHora("SEGUINTE", dia + 1)});
  QString contratos;
  // Each number is followed by a separator, so two contracts build "12, 15, ". The trim removes
  // the last blank, which leaves the comma at the very end for RetiraVirgulaInicioFim to find.
  // Without contracts the loop does not run and the text stays empty.
  for (d.First(); !d.Eof(); d.Next()) contratos += d.Fields(0).AsString() + QStringLiteral(", ");
  return ZynUtils::RetiraVirgulaInicioFim(contratos.trimmed());
}

bool TdmFuncoesGeraisServer::VerificaSeNotaCumpas(const QString &PEmpresa, const QString &PRevenda,
                                                  const QString &NroNota) {
  // Series and transaction type are not part of the filter, so one marked invoice with this number
  // in the branch is enough. Without a row the invalid value turns into an empty text, which
  // differs from "C" and gives false.
  return PrimeiroValor(sdsAuxiliar,
                       QStringLiteral(" Select PROCESSO_CUMMINS From FAT_MOVIMENTO_CAPA  where EMPRESA = %1 AND "
                                      "REVENDA = %2 AND NUMERO_NOTA_FISCAL = %3 AND PROCESSO_CUMMINS = 'C'")
                           .arg(ZynUtils::NumeroSQL(PEmpresa).trimmed(), ZynUtils::NumeroSQL(PRevenda).trimmed(),
                                ZynUtils::NumeroSQL(NroNota).trimmed()))
             .toString() == u"C";
}

bool TdmFuncoesGeraisServer::VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor,
                                                        QString &pMensagemInativo) {
  TSQLDataSet &ds = sdsAux1;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = Abre(
      ds,
      QStringLiteral("select CCU.CENTRO_CUSTO, CCU.DES_CENTRO_CUSTO, DEP.DEPARTAMENTO, DEP.DES_DEPARTAMENTO, VEN.NOME, "
                     "       CCU.INATIVO_CONSULTAS "
                     "  from FAT_VENDEDOR VEN "
                     "  join GER_DEPARTAMENTO DEP on DEP.DEPARTAMENTO = VEN.DEPARTAMENTO and DEP.EMPRESA = VEN.EMPRESA "
                     "   and DEP.REVENDA = VEN.REVENDA "
                     "  join CTB_REL_CCUSTO_DEPTO REL on REL.EMPRESA = DEP.EMPRESA and REL.REVENDA = DEP.REVENDA "
                     "   and REL.DEPARTAMENTO = DEP.DEPARTAMENTO "
                     "  join CTB_CENTRO_CUSTO CCU on CCU.CENTRO_CUSTO = REL.CENTRO_CUSTO and CCU.EMPRESA = REL.EMPRESA "
                     "   and CCU.REVENDA = REL.REVENDA "
                     " where VEN.VENDEDOR = :V and VEN.EMPRESA = :E and VEN.REVENDA = :R"),
      {{"V", pVendedor}, {"E", pEmpresa}, {"R", pRevenda}});
  // A seller without a department linked to a cost centre counts as not inactive, and
  // pMensagemInativo keeps whatever the caller had in it.
  if (d.IsEmpty()) return false;
  d.First();
  auto campo = [&d](const char *nome) { return d.FieldByName(QString::fromLatin1(nome)).AsString(); };
  // The message is built before the state is tested, so it is filled for an active cost centre
  // too. Callers must decide by the return value, not by whether there is text.
  pMensagemInativo =
      QStringLiteral("ATENÇÃO: Centro de Custo [%1 - %2] do Departamento [%3 - %4] do Vendedor [%5] está inativo.")
          .arg(campo("CENTRO_CUSTO"), campo("DES_CENTRO_CUSTO"), campo("DEPARTAMENTO"), campo("DES_DEPARTAMENTO"),
               campo("NOME")) +
      QStringLiteral("\nVerifique o cadastro do Centro de Custo no Menu: Contabilidade > Cadastros > Centro Custo");
  return campo("INATIVO_CONSULTAS") == u"S";
}

void TdmFuncoesGeraisServer::AtualizaClienteBolsao(int pCliente, const QString &pValor, TDBXCallback *cbPfMensagem) {
  // An empty value means nothing to change, so this method cannot be used to clear the field.
  if (pValor.isEmpty()) return;
  data::Connection &conexao = *Conexao();
  try {
    data::InTransaction(conexao, [&] {
      udmGeral::Executa(sdsAux2, QStringLiteral("UPDATE FAT_CLIENTE    SET BOLSAO = :B WHERE CLIENTE = :C"),
                        {{"B", pValor}, {"C", pCliente}});
    });
  } catch (const std::exception &) {
    // The failure ends here as a message to the callback and is not raised again, so the caller
    // carries on as after a success and gets no return value to check.
    UEnviaCallback::Erro(cbPfMensagem,
             QStringLiteral("[Erro 2479] Erro ao atualizar [%1].").arg(QStringLiteral("Campo \"Bolsão\" do Cadastro de Clientes")));
  }
}

void TdmFuncoesGeraisServer::AtualizaBrusqel(int pAvaliacao, int pIDBrusqel, const QString &pJSon) {
  // The application state is refreshed before the sibling library is entered; keep this order,
  // which VerificaVersao below follows too.
  AtualizaTAplicacaoDLL();
  siblings::CurrentDURarorirEruvez01().AtualizaBrusqel(pAvaliacao, pIDBrusqel, pJSon, 0);
}

void TdmFuncoesGeraisServer::VerificaVersao(const QString &pPrograma, const QString &pVersao) {
  AtualizaTAplicacaoDLL();
  siblings::CurrentDURarorirEruvez01().VerificaVersao(pPrograma, pVersao, 0);
}

// --- client ---------------------------------------------------------------------------------

QString TdmFuncoesGerais::BuscaAtributoFonteFornecedora(double Fonte, const QString &Atributo, bool ExibirMsgErro) {
  // The conversion drops the fraction, 12.9 becoming 12, and the value must fit an int. Errors
  // caught on the server side reach the user through CallbackMensagem, and only when ExibirMsgErro
  // is set.
  return Servidor().BuscaAtributoFonteFornecedora(int(Fonte), Atributo, udmGeral::CallbackMensagem, ExibirMsgErro);
}
void TdmFuncoesGerais::VerificaVersao(const QString &pVersao, const QString &pAplicacao) {
  // Without a name the running executable's own file name is used, in upper case and with its
  // extension: app.exe gives APP.EXE. A name given by the caller goes on unchanged, so its case is
  // the caller's concern.
  const QString programa =
      pAplicacao.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper() : pAplicacao;
  // The argument order turns round here: this method takes the version first, the server one takes
  // the program first. Both are strings, so a swap would compile without complaint.
  Servidor().VerificaVersao(programa, pVersao);
}
