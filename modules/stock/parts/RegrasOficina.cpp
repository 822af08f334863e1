// Workshop-order rules of the general module.
#include "modules/stock/parts/RegrasOficina.h"

#include <QScopeGuard>
#include <cmath>

#include "common/callback/MessageCallback.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/TabelaParametro.h"
#include "core/conexao/udmConexao.h"
#include "modules/stock/parts/MovimentoPecas.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/VODidad01.h"

namespace {

using UConsultaUnidade::Abre;
using UConsultaValor::PrimeiroValor;
using UConsultaValor::TParam;

// A null becomes an empty string and outer blanks go, so a padded "S " still equals the one-letter
// codes tested below.
QString Texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }
// A null amount counts as 0, which lets sums over no rows and unset percentages go straight into
// the arithmetic.
double Numero(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

}  // namespace

// Turns one requested part into a line of the service order in three steps: read the request with
// its service type and seller, draw a launch number, then insert the line and raise the ORCADA
// quantity in one transaction. False means that the request was not found or the movement was
// refused; other failures leave as exceptions.
bool TdmGeralOficinaServer::GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao,
                                                int Nro_Lancamento, int Nro_OS, TDBXCallback *cbPfMensagem) {
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasOficina"));
  QVariantMap linha;
  {
    // The block ends the read before c is used again for the insert, so the row has to be copied
    // into linha while the dataset is still open.
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    data::ClientDataSet &d = Abre(
        c,
        QStringLiteral("select PS.KIT, PS.CONTATO, PS.NRO_SOLICITACAO, PS.NRO_LANCAMENTO, PS.ITEM_ESTOQUE, "
                       "PS.QUANTIDADE, PS.VAL_DESCONTO, PS.PER_DESCONTO, PS.VAL_UNITARIO, PS.TIPO_DESCONTO, "
                       "SOL.TIPO_SERVICO, ATE.VENDEDOR, coalesce(PS.INDTOT, 1) INDTOT from OFI_PECA_SOLICITADA PS, "
                       "OFI_SOLICITACAO SOL, OFI_ATENDIMENTO ATE where PS.EMPRESA = :EMPRESA and PS.REVENDA = "
                       ":REVENDA and PS.CONTATO = :CONTATO and PS.NRO_SOLICITACAO = :SOLICITACAO and "
                       "PS.NRO_LANCAMENTO = :LANCAMENTO and SOL.EMPRESA = PS.EMPRESA and SOL.REVENDA = PS.REVENDA "
                       "and SOL.CONTATO = PS.CONTATO and SOL.NRO_SOLICITACAO = PS.NRO_SOLICITACAO and ATE.EMPRESA "
                       "= PS.EMPRESA and ATE.REVENDA = PS.REVENDA and ATE.CONTATO = PS.CONTATO"),
        {{"EMPRESA", Empresa},
         {"REVENDA", Revenda},
         {"CONTATO", Contato},
         {"SOLICITACAO", Nro_Solicitacao},
         {"LANCAMENTO", Nro_Lancamento}});
    // The joins are inner, so a request without its solicitation or attendance row also ends here,
    // before any number is drawn.
    if (d.IsEmpty()) return false;
    d.First();
    // Nulls are kept as empty variants so that later steps can tell them from 0. Lookups in linha
    // are case-sensitive: a name that differs from the field name yields an empty variant, read as
    // 0 or an empty text, not an error.
    for (int i = 0; i < d.FieldCount(); ++i)
      linha.insert(d.Fields(i).FieldName(), d.Fields(i).IsNull() ? QVariant() : d.Fields(i).Value());
  }
  TAplicacao &apl = ctx_.Contexto();
  siblings::VODidad01 &lib = siblings::CurrentVODidad01();
  lib.AtualizaTAplicacaoGeral01(ctx_.Aplicacao, &ctx_.Modulo().SQLConnection, siblings::ThreadSession());
  // The number is requested per order, with Nro_OS as the key text, and before the transaction
  // below begins. It stays 64 bits wide up to its LargeInt parameters.
  const qint64 lancamento =
      lib.BuscaProximoNumero(Empresa, Revenda, QStringLiteral("OFI_PECA_OS"), QString::number(Nro_OS), cbPfMensagem,
                             1, apl.BancoDados(), apl.VersaoSQLServer(), siblings::ThreadSession());
  const int kit = linha.value(QStringLiteral("KIT")).toInt();
  // VENDEDOR is passed as read, so a null seller stays null in the line, while null amounts become
  // 0 through Numero. LANCAMENTO and LANCAMENTO2 carry the same number under two names.
  const TParam params[] = {
      {"EMPRESA", Empresa},
      {"REVENDA", Revenda},
      {"NRO_OS", Nro_OS},
      {"LANCAMENTO", QVariant(lancamento), data::FieldType::LargeInt},
      {"LANCAMENTO2", QVariant(lancamento), data::FieldType::LargeInt},
      {"CONTATO", linha.value(QStringLiteral("CONTATO")).toInt()},
      {"SOLICITACAO", linha.value(QStringLiteral("NRO_SOLICITACAO")).toInt()},
      {"LANCAMENTO_SOL", linha.value(QStringLiteral("NRO_LANCAMENTO")).toInt()},
      // A kit number below 1 is no kit.
      {"KIT", kit < 1 ? QVariant() : QVariant(kit), data::FieldType::Integer},
      {"ITEM", linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt()},
      {"VENDEDOR", linha.value(QStringLiteral("VENDEDOR")), data::FieldType::Integer},
      {"TIPO_SERVICO", Texto(linha.value(QStringLiteral("TIPO_SERVICO")))},
      {"QUANTIDADE", Numero(linha.value(QStringLiteral("QUANTIDADE"))), data::FieldType::Float},
      {"VAL_DESCONTO", Numero(linha.value(QStringLiteral("VAL_DESCONTO"))), data::FieldType::Float},
      {"PER_DESCONTO", Numero(linha.value(QStringLiteral("PER_DESCONTO"))), data::FieldType::Float},
      {"VAL_UNITARIO", Numero(linha.value(QStringLiteral("VAL_UNITARIO"))), data::FieldType::Float},
      {"TIPO_DESCONTO", Texto(linha.value(QStringLiteral("TIPO_DESCONTO")))},
      {"INDTOT", linha.value(QStringLiteral("INDTOT")).toInt()}};
  // The line and the budgeted quantity stay together or not at all: a line kept after a refused
  // movement was an order part nothing had budgeted, and a second try added it again.
  struct MovimentoRecusado {};
  data::Connection &banco = ctx_.Modulo().SQLConnection;
  try {
    data::InTransactionWhole(banco, [&] {
      // LANCAMENTO, the key of the order's lines, takes the launch number too.
      UConsultaUnidade::Executa(
          c,
          QStringLiteral("INSERT INTO OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, LANCAMENTO, NRO_LANCAMENTO, CONTATO, "
                         "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, KIT, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, QUANTIDADE, "
                         "VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, TIPO_ATENDIMENTO, SITUACAO, "
                         "TIPO_DESCONTO, INDTOT) VALUES (:EMPRESA, :REVENDA, :NRO_OS, :LANCAMENTO, :LANCAMENTO2, "
                         ":CONTATO, :SOLICITACAO, :LANCAMENTO_SOL, :KIT, :ITEM, :VENDEDOR, :TIPO_SERVICO, :QUANTIDADE, "
                         ":VAL_DESCONTO, :PER_DESCONTO, :VAL_UNITARIO, 1, '1', 'A', :TIPO_DESCONTO, :INDTOT)"),
          {std::begin(params), std::end(params)});
      TdmGeralPecasServer pecas(ctx_);
      // The movement runs on banco, the connection holding the transaction, so it is undone
      // together with the insert. A refusal has to leave the lambda as an exception: a plain
      // return would end it as a success and keep the line.
      if (pecas.MovimentaItem(banco, Empresa, Revenda, linha.value(QStringLiteral("ITEM_ESTOQUE")).toInt(),
                              QStringLiteral("ORCADA"), QStringLiteral("OFICINA"),
                              Numero(linha.value(QStringLiteral("QUANTIDADE"))), true) == -1)
        throw MovimentoRecusado{};
    });
  } catch (const MovimentoRecusado &) {
    // Only the refusal becomes false, and its text is already on the connection module when the
    // library gave one; database errors pass on to the caller.
    return false;
  }
  return true;
}

// Looks for the seller's attendances in situation 0 or 1 whose validity has passed and which have
// no service order, and adds their contact numbers to contatos. A Cliente of 0 or less means no
// customer filter.
bool TdmGeralOficinaServer::PossuiAtendimentoAberto(int Empresa, int Revenda, int Vendedor, const QString &Tipo,
                                                    QString &contatos, int Cliente) {
  TAplicacao &apl = ctx_.Contexto();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasOficina"));
  // CLIENTE must stay last: without a customer the statement has no :CLIENTE, and the range passed
  // to Abre drops the final element. The date is cut to midnight, so an attendance valid until the
  // processing day itself is not yet listed, while one valid until the day before is.
  const TParam params[] = {{"EMPRESA", Empresa},
                           {"REVENDA", Revenda},
                           {"ORIGEM", Tipo},
                           {"VENDEDOR", Vendedor},
                           UConsultaValor::ParamDataHora("DATA", std::floor(apl.DataProcessamento())),
                           {"CLIENTE", Cliente}};
  const auto fecha = qScopeGuard([&c] { c.Close(); });
  data::ClientDataSet &d =
      Abre(c,
           QStringLiteral("Select ATE.CONTATO from OFI_ATENDIMENTO ATE where ATE.EMPRESA = :EMPRESA and ATE.REVENDA = "
                          ":REVENDA and ATE.ORIGEM = :ORIGEM and ATE.SITUACAO in (0, 1) and ATE.VENDEDOR = :VENDEDOR") +
               (Cliente > 0 ? QStringLiteral(" and ATE.CLIENTE_EMISSAO_NF = :CLIENTE") : QString()) +
               QStringLiteral(" and ATE.DTA_VALIDADE < :DATA and not exists (Select CONTATO from OFI_ORDEM_SERVICO OOS "
                              "where OOS.EMPRESA = ATE.EMPRESA and OOS.REVENDA = ATE.REVENDA and OOS.CONTATO = "
                              "ATE.CONTATO) order by ATE.CONTATO"),
           {std::begin(params), std::end(params) - (Cliente > 0 ? 0 : 1)});
  QString achados;
  for (d.First(); !d.Eof(); d.Next()) achados += d.Fields(0).AsString() + QStringLiteral(", ");
  // The list goes on from what the caller holds, which a previous call left without its last
  // comma: the new contacts are set apart from it, or "2" and then 1 read as "21".
  const QString anteriores = ZynUtils::RetiraVirgulaInicioFim(contatos);
  // With "2" held and contact 1 found, the joined text is "2, 1, " before its end is trimmed. The
  // separator is added only when both sides have content.
  contatos = ZynUtils::RetiraVirgulaInicioFim(
      anteriores.isEmpty() || achados.isEmpty() ? anteriores + achados : anteriores + QStringLiteral(", ") + achados);
  // The answer covers this call alone: with "7" held and nothing found, contatos keeps the 7 and
  // the result is false.
  return !achados.isEmpty();
}

// True only for brand SCA with the dealership's parameter at S. A standard exception, even one
// from reading the parameter, counts as not enabled, so callers cannot tell a failure from a
// switch that is off.
bool TdmGeralOficinaServer::EncerrarOSPorSolicitacaoScania() {
  try {
    TAplicacao &apl = ctx_.Contexto();
    if (apl.Marca() != u"SCA") return false;
    TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasOficina"));
    return Texto(UTabelaParametro::Le(c, QStringLiteral("OFI_PARAMETRO"), QStringLiteral("ENCERRAR_OS_POR_SOLICITACAO"),
                                      apl.Empresa(), apl.Revenda())
                     .Valor()) == u"S";
  } catch (const std::exception &) {
    return false;
  }
}

// Answers true when the transaction type blocks on open internal orders and the chassis has at
// least one; sPfMsge then lists them. Blank arguments and standard exceptions give false, so false
// does not prove that there is no such order.
bool TdmGeralOficinaServer::VeiculoPossuiOSInternaAberta(const QString &psTipoTransacao, const QString &psChassi,
                                                         QString &sPfMsge) {
  sPfMsge.clear();
  if (psTipoTransacao.trimmed().isEmpty() || psChassi.trimmed().isEmpty()) return false;
  try {
    TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasOficina"));
    if (Texto(PrimeiroValor(c,
                            QStringLiteral("SELECT COALESCE(BLOQUEAR_TRAN_OS_INT_ABERTA, 'N') "
                                           "BloquearTranOSInternaAberta FROM FAT_TIPO_TRANSACAO WHERE TIPO_TRANSACAO "
                                           "= :TIPO"),
                            {{"TIPO", psTipoTransacao}})) != u"S")
      return false;
    const auto fecha = qScopeGuard([&c] { c.Close(); });
    // The search is by chassis alone, without company or dealership, so orders opened in other
    // units count too; hence each listed row names its unit.
    data::ClientDataSet &d =
        Abre(c,
             QStringLiteral("SELECT OOS.EMPRESA, OOS.REVENDA, OOS.NRO_OS FROM OFI_ORDEM_SERVICO OOS INNER JOIN "
                            "OFI_ATENDIMENTO OA ON (OA.EMPRESA = OOS.EMPRESA AND OA.REVENDA = OOS.REVENDA AND "
                            "OA.CONTATO = OOS.CONTATO) WHERE OA.CHASSI = :CHASSI AND OOS.SITUACAO_OS in (0, 1) AND "
                            "OOS.SERVICO_INTERNO IN (1, 8) ORDER BY OOS.EMPRESA, OOS.REVENDA, OOS.NRO_OS"),
             {{"CHASSI", psChassi}});
    if (d.IsEmpty()) return false;
    // Company 1, dealership 2 and order 345 give the row "1.2 | 345". The text is built in a local
    // and assigned after the loop, so an exception midway leaves sPfMsge empty.
    QString msg = QStringLiteral("\r\rEmp.Rev. | O.S.");
    for (d.First(); !d.Eof(); d.Next())
      msg += QStringLiteral("\r") + d.Fields(0).AsString() + u'.' + d.Fields(1).AsString() + QStringLiteral(" | ") +
             d.Fields(2).AsString();
    sPfMsge = msg;
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// Supplies the message callback that the server passes on when it draws the launch number.
bool TdmGeralOficina::GravaPecaPendenteOS(int Empresa, int Revenda, int Contato, int Nro_Solicitacao,
                                          int Nro_Lancamento, int Nro_OS) {
  return servidor_.GravaPecaPendenteOS(Empresa, Revenda, Contato, Nro_Solicitacao, Nro_Lancamento, Nro_OS,
                                       ZynUtils::CallbackMensagem);
}

// Checks whether enough time was worked on a warranty service for its time entry to be closed. An
// empty result means no objection; otherwise the refusal text is returned, whether or not pPfMsg
// asks for the dialog.
QString TdmGeralOficina::VerificaTempoServicoGarantia(int iPfEmpresa, int iPfRevenda, int iPfNroOS, int iPfServico,
                                                      double dPfTPR, double dPfTempoAtual, const QString &sPfTipoServ,
                                                      bool pPfMsg, const QString &sPfModelo, const QString &sPfMo) {
  TAplicacao &apl = ctx_.Contexto();
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasOficina"));
  const QString tipo = Texto(PrimeiroValor(c,
                                           QStringLiteral("select TIPO_SERVICO_OS from OFI_TIPO_SERVICO where EMPRESA "
                                                          "= :EMPRESA and REVENDA = :REVENDA and TIPO_SERVICO = :TIPO"),
                                           {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"TIPO", sPfTipoServ}}));
  // Type G is checked for every brand, type C only for SCA; an unknown service type reads as empty
  // and is not checked.
  if (!(tipo == u"G" || (tipo == u"C" && apl.Marca() == u"SCA"))) return {};
  const double minimo = Numero(UTabelaParametro::Le(c, QStringLiteral("OFI_PARAMETRO_CDT"),
                                                    QStringLiteral("PERC_MIN_TRAB_OS_GAR"), iPfEmpresa, iPfRevenda)
                                   .Valor());
  // A minimum that is unset or 0 switches the check off before the recorded hours are summed.
  if (minimo <= 0) return {};
  const double apontado = Numero(
      PrimeiroValor(c,
                    QStringLiteral("select sum(HORA_REAL) TOTAL from OFI_CDT where EMPRESA "
                                   "= :EMPRESA and REVENDA = :REVENDA and NRO_OS = :OS and "
                                   "SERVICO = :SERVICO"),
                    {{"EMPRESA", iPfEmpresa}, {"REVENDA", iPfRevenda}, {"OS", iPfNroOS}, {"SERVICO", iPfServico}}));
  // The current time is added to the hours already recorded for this service on the order. With
  // 1.0 recorded, 0.5 current and a standard of 2.0, completion is 75 %: a minimum of 80 refuses
  // it, while 0.6 current reaches 80 and passes. The 0.001 margin below keeps floating-point
  // residue from refusing an exact match.
  const double concluido = (dPfTempoAtual + apontado) * 100 / dPfTPR;
  // Only a completion below the minimum refuses: a service without standard time (0 of 0 hours
  // is no number) measures none, and was refused with "Concluído [NAN]".
  if (!(minimo - concluido > 0.001)) return {};
  const QString msg = QStringLiteral("Percentual mínimo de conclusão do serviço em garantia não foi atingido.\r\n"
                                     "Parametrizado [%1] - Concluído [%2].\r\nApontamento não pode ser encerrado.")
                          .arg(runtime::FormatFloat(QStringLiteral("0.00"), minimo),
                               runtime::FormatFloat(QStringLiteral("0.00"), concluido));
  // The model and labour heading appears only in the dialog; the returned text goes without it.
  if (pPfMsg)
    ZynUtils::MensagemDialogo(
        (sPfModelo.isEmpty() ? QString()
                             : QStringLiteral("Modelo [") + sPfModelo + QStringLiteral("] Mão-de-obra [") + sPfMo +
                                   QStringLiteral("]\r\n\r\n")) +
            msg,
        dialogs::Kind::Warning, dialogs::Button::Ok);
  QString resultado = msg;
  // Only the first line break becomes a space, so the result has two lines where the dialog's
  // message has three. The search cannot fail, since msg contains the break as a literal.
  resultado.replace(resultado.indexOf(QStringLiteral("\r\n")), 2, u' ');
  return resultado;
}

// Gives the number of days for reconditioned parts. Contato is the key of whichever document tipo
// selects: an order for P and C, a counter sale for B, a workshop contact for O. Other types skip
// the line count and go straight to the customer's days.
int TdmGeralOficina::VerificaRecon(int Empresa, int Revenda, int Cliente, int Contato, const QString &tipo) {
  TConsultaUnidade c(ctx_.ComoEscrito(), QStringLiteral("sdsRegrasOficina"));
  bool recon = false;
  const TParam chave[] = {{"EMPRESA", Empresa}, {"REVENDA", Revenda}, {"CONTATO", Contato}};
  const auto conta = [&](const QString &sql) {
    return PrimeiroValor(c, sql, {std::begin(chave), std::end(chave)}).toInt() > 0;
  };
  // The key column differs by table and a column name cannot be a bound parameter, so it is filled
  // in as text from the fixed literals below; the values themselves stay bound.
  const QString condicao =
      QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and %1 = :CONTATO and ITEM_RECON = 'S'");
  if (tipo == u"P" || tipo == u"C")
    recon = conta(QStringLiteral("select COUNT(ITEM_ESTOQUE_CUMMINS) as Qtde from ") +
                  (tipo == u"C" ? QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS") : QStringLiteral("CUM_PARTNET")) +
                  condicao.arg(QStringLiteral("PEDIDO")));
  else if (tipo == u"B")
    recon = conta(QStringLiteral("select COUNT(ITEM_ESTOQUE) as Qtde from pec_peca_balcao") +
                  condicao.arg(QStringLiteral("atende_balcao")));
  else if (tipo == u"O")
    recon = conta(QStringLiteral("select COUNT(ITEM_ESTOQUE) as Qtde from ofi_peca_os") +
                  condicao.arg(QStringLiteral("contato")));
  else
    recon = true;
  // A P, C, B or O document without a line marked ITEM_RECON 'S' ends with 999, before the
  // customer or the parameters are read.
  if (!recon && tipo != u"A" && tipo != u"F") return 999;
  const int doCliente =
      PrimeiroValor(c, QStringLiteral("select DIASFAT_RECON from FAT_CLIENTE where CLIENTE = :C"), {{"C", Cliente}})
          .toInt();
  // A nonzero value on the customer wins over the dealership's parameter for every type, A
  // included: 30 on the customer returns 30. Null or 0 falls through to the parameter.
  if (doCliente != 0) return doCliente;
  // Type A reads the notice days, the remaining types the invoicing days; a null parameter
  // converts to 0.
  return UTabelaParametro::Le(c, QStringLiteral("PEC_PARAMETRO"),
                              tipo == u"A" ? QStringLiteral("DIASAVISO_RECON") : QStringLiteral("DIASFAT_RECON"),
                              Empresa, Revenda)
      .Valor()
      .toInt();
}
