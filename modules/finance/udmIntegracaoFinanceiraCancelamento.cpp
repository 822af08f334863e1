// The cancellation of an invoice's financial side: its titles undone by kind, the reversals on the
// source invoice of a cancelled return, the refund of what a title absorbed from earlier
// operations, and the re-opening of the advances the invoice consumed.
#include <algorithm>
#include <cmath>

#include "common/zynutils/DataSetCopia.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/runtime/DateFormat.h"

using namespace UIntegracaoFinanceira::Consultas;

namespace {

constexpr double kTolerancia = 0.001;
constexpr double kToleranciaStatus = 0.004;

const QString kColunasLancados = QStringLiteral(
    "FT.TIPO, FT.VAL_TITULO, FT.PAGAR_RECEBER, FT.STATUS, FT.TITULO, FT.DUPLICATA, FT.CLIENTE, FC.NOME, FT.GRUPO, "
    "FT.TRANSACAO, FT.EMPRESA, FT.REVENDA, FT.OPERACAO, FT.TIPO_COBRANCA, FT.CAIXA, FT.BANCO, FT.DEPARTAMENTO, "
    "FT.USUARIO, FT.ORIGEM, FT.DTA_VENCIMENTO, FT.HISTORICO, '0' as NRO_CHEQUE, FT.NUMERO_CHEQUE, "
    "FT.ORIGEM_FORMULA_CUSTEIO, FT.EXCLUI_TITULO_NA_DEVOLUCAO, COALESCE(CP.DEVOLUCAO_AUTOMATICA,'S') "
    "DEVOLUCAO_AUTOMATICA, FT.PROPOSTA, COALESCE(FC.COMO_ABATER_TITULOS_DEVOLUCAO,'C') "
    "COMO_ABATER_TITULOS_DEVOLUCAO, FT.CONTATO_SERVIU_BASE_PCC, FT.CONDICAO");
const QString kOrigemLancados = QStringLiteral(
    " from FIN_TITULO FT inner join FAT_CLIENTE FC on FT.CLIENTE = FC.CLIENTE left outer join FAT_CONDICAO_PAGAMENTO "
    "CP on FT.EMPRESA = CP.EMPRESA and FT.CONDICAO = CP.CONDICAO where ");

QString Onde(const QString &Prefixo, const QVariant &Empresa, const QVariant &Revenda, const QVariant &Titulo,
             const QVariant &Duplicata, const QVariant &Cliente, const QVariant &Tipo, const QString &Sufixo = {}) {
  return QStringLiteral("%1EMPRESA%7 = %2 and %1REVENDA%7 = %3 and %1TITULO%7 = %4 and %1DUPLICATA%7 = %5 and "
                        "%1CLIENTE%7 = %6 and %1TIPO%7 = %8")
      .arg(Prefixo, QString::number(Empresa.toInt()), QString::number(Revenda.toInt()),
           QString::number(Titulo.toLongLong()), TdmIntegracaoFinanceiraServer::TextoSQL(Duplicata),
           QString::number(Cliente.toInt()), Sufixo, TdmIntegracaoFinanceiraServer::TextoSQL(Tipo));
}

// An advance that gave back one invoice's payment: "EM" when nothing of it stays paid, "PP" when
// another invoice's payment still consumes part of it.
QString StatusAdiantamentoReaberto(TSQLDataSet &Leitura, const QString &Adiantamento) {
  const QVariantMap soma = Linha(
      Leitura, QStringLiteral("select sum(VAL_PAGAMENTO) as PAGO from FIN_TITULO_PAGAMENTO where ") + Adiantamento);
  const bool aberto = soma.isEmpty() || soma.value(QStringLiteral("PAGO")).toDouble() <= kToleranciaStatus;
  return aberto ? QStringLiteral("EM") : QStringLiteral("PP");
}

}  // namespace

// --- the walk ------------------------------------------------------------------------------------

void TdmIntegracaoFinanceiraServer::CancelaIntegracaoNota(int Empresa, int Revenda, int FatOperacao,
                                                          const QString &BancoDados, QChar TipoIntegracao,
                                                          TDateTime DataProcessamento, TDBXCallback *cbPfMensagem,
                                                          int Usuario) {
  Erro = false;
  bPvPCCRegimeCaixa = Linha(sdsParametro, QStringLiteral("select PCC_REGIME_CAIXA from GER_REVENDA where EMPRESA = %1 "
                                                         "and REVENDA = %2")
                                              .arg(Empresa)
                                              .arg(Revenda))
                          .value(QStringLiteral("PCC_REGIME_CAIXA"))
                          .toString() == u"S";
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const auto titulo = [this](const char *c) { return Campo(cdsTitulosLancados, c); };
  const bool ramoR = nota("SUBTIPO_TRANSACAO").toString() == u"D" && UsaDevolucaoAutomatica(Empresa, Revenda);
  const int operacao = nota("OPERACAO").toInt();
  const int contato = nota("CONTATO").toInt();
  const QString tipoIntegracao(TipoIntegracao);

  // The current condition becomes the first whose columns all hold the values given; none leaves
  // it where it was.
  const auto localizaPor = [this](std::initializer_list<std::pair<const char *, QString>> Colunas) {
    data::ClientDataSet &c = cdsCondicoesNota;
    if (c.IsEmpty()) return false;
    for (const auto &[coluna, valor] : Colunas)
      if (!c.FindField(QString::fromLatin1(coluna))) return false;
    const int atual = c.RecNo();
    for (c.First(); !c.Eof(); c.Next())
      if (std::all_of(Colunas.begin(), Colunas.end(), [&c](const auto &cv) {
            return c.FieldValues(QString::fromLatin1(cv.first)).toString().trimmed() == cv.second;
          }))
        return true;
    c.SetRecNo(atual);
    return false;
  };
  const auto localiza = [&localizaPor](const char *Coluna, const QString &Valor) {
    return localizaPor({{Coluna, Valor}});
  };
  // The title's own condition: the first line of its CONDICAO whose Coluna also holds Valor, or,
  // when none does (or Valor is empty), the first line of its CONDICAO. Two lines of one condition
  // (cash on two registers, instalments of two proposal payments) differ by the second column
  // alone, and the first line stood for both.
  const auto localizaCondicao = [&localizaPor](const QVariant &Condicao, const char *Coluna, const QString &Valor) {
    if (Condicao.isNull()) return false;
    const QString condicao = QString::number(Condicao.toInt());
    return (!Valor.isEmpty() && localizaPor({{"CONDICAO", condicao}, {Coluna, Valor}})) ||
           localizaPor({{"CONDICAO", condicao}});
  };

  if (ramoR) Integrou = false;
  double emDinheiro = 0;  // what the cancelled invoice paid or received in cash (its CX titles)
  if (CarregaTitulosLancados(Empresa, Revenda, operacao, -1, QString(), QString(), tipoIntegracao)) {
    // The refund loads titles of its own into cdsTitulosLancados: the walk keeps its list apart.
    data::ClientDataSet lancados(QStringLiteral("cdsLancadosCancelamento"));
    ZynUtils::CopiaRegistros(lancados, cdsTitulosLancados);
    bool recarrega = false;
    for (int i = 1; i <= lancados.RecordCount() && !Erro; ++i) {
      if (recarrega) ZynUtils::CopiaRegistros(cdsTitulosLancados, lancados);
      recarrega = false;
      cdsTitulosLancados.SetRecNo(i);
      const QString tipo = titulo("TIPO").toString().trimmed();
      if (tipo == u"CH") {
        if (!localiza("NUMERO_CHEQUE", QString::number(titulo("TITULO").toLongLong()))) localiza("TIPO_PAGTO", QStringLiteral("H"));
      } else if (tipo == u"CT") {
        if (titulo("HISTORICO").toString().contains(u"Nova Operacao"))
          localiza("TIPO_PAGTO", QStringLiteral("R"));
        else if (!localiza("TIPO_PAGTO", QStringLiteral("T")))
          localiza("TIPO_PAGTO", QStringLiteral("Q"));
      }
      if (tipo == u"CX") {
        emDinheiro += titulo("VAL_TITULO").toDouble();
        // The counter-entry goes on the register of the cash title's own condition: with two cash
        // conditions the first would take both, and a return (which locates none) booked it on
        // whichever condition stood current, its devolution's among them, with no register.
        const QVariant caixa = titulo("CAIXA");
        const bool propria = localizaCondicao(titulo("CONDICAO"), "CAIXA",
                                              caixa.isNull() ? QString() : QString::number(caixa.toInt()));
        if (!propria && !ramoR) localiza("TIPO_PAGTO", QStringLiteral("D"));
        GeraTituloCaixa(Empresa, Revenda, FatOperacao, BancoDados, TipoIntegracao, cbPfMensagem, false, QString());
        if (ramoR) Integrou = true;
        continue;
      }
      if (TituloPossuiPagamentos(Empresa, Revenda)) {
        Erro = true;
        break;
      }
      const QString tipoPagto = Campo(cdsCondicoesNota, "TIPO_PAGTO").toString().trimmed();
      if ((tipo == u"CH" && tipoPagto == u"H") || (tipo == u"CT" && tipoPagto == u"R")) {
        TransfereTituloNovaOperacao(Empresa, Revenda, BancoDados, Usuario, DataProcessamento, cbPfMensagem);
      } else if (tipo == u"CH" || tipo == u"CP") {
        ExcluiTitulo(Empresa, Revenda, BancoDados);
      } else {
        const double origem = SomaTitulosOrigem(Empresa, Revenda, FatOperacao, titulo("OPERACAO").toInt());
        const double valorTitulo = titulo("VAL_TITULO").toDouble();
        // Kept before the refund reloads the working set.
        const QVariant tit = titulo("TITULO"), cliente = titulo("CLIENTE"), duplicata = titulo("DUPLICATA");
        const QVariant condicao = titulo("CONDICAO");
        const TDateTime vencimento = CampoData(cdsTitulosLancados, "DTA_VENCIMENTO");
        if (origem <= 0 || valorTitulo <= origem + kTolerancia) {
          CancelaTitulo(Empresa, Revenda, BancoDados, Usuario, operacao);
        } else {
          ValorDevolucao = origem;
          DataDevolucao = CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA");
          NotaDevolucao = nota("NUMERO_NOTA_FISCAL").toInt();
          DevolveTitulosOperacao(Empresa, Revenda, FatOperacao, BancoDados, tipoIntegracao, cbPfMensagem);
          recarrega = true;
        }
        if (tipo == u"CR") {
          // The proposal payment is found through the title's own condition (its payment number,
          // kind and identification), not through whichever condition an earlier check, card or
          // cash title left current.
          // Of two lines of the same condition, the one whose proposal payment is this title's.
          const QVariant numeroPagamento =
              condicao.isNull()
                  ? QVariant()
                  : Linha(sdsAuxiliar, QStringLiteral("select min(NUMERO_PAGAMENTO) as NUMERO from VEI_PAGAMENTO "
                                                      "where EMPRESA = %1 and REVENDA = %2 and TITULO = %3 and "
                                                      "DUPLICATA = %4 and CLIENTE = %5 and TIPO = 'CR'")
                                           .arg(Empresa)
                                           .arg(Revenda)
                                           .arg(QString::number(tit.toDouble(), 'f', 0), TextoSQL(duplicata))
                                           .arg(cliente.toInt()))
                        .value(QStringLiteral("NUMERO"));
          localizaCondicao(condicao, "NUMERO_PAGAMENTO",
                           numeroPagamento.isNull() ? QString() : QString::number(numeroPagamento.toInt()));
          AtualizaPagamentoProposta(Empresa, Revenda, contato, operacao, tit.toDouble(), cliente.toInt(),
                                    Campo(cdsCondicoesNota, "CONDICAO").toInt(), duplicata.toString(),
                                    QStringLiteral("CR"), BancoDados, valorTitulo,
                                    vencimento,
                                    u'C', cbPfMensagem);
        }
      }
    }
  }

  if (ramoR) {
    // The return is undone on the source invoice: its devolutions and payments on account go back
    // up to the larger of the return's total and what the return deleted. What it refunded in cash
    // took nothing from the source's titles and was booked back above: a return refunded wholly in
    // cash leaves their devolutions as they are, and one refunded partly in cash reverses there the
    // rest of its total only (a return of 1,000.00, 700.00 of it in cash, takes back 300.00).
    double alvo = nota("TOT_NOTA_FISCAL").toDouble();
    if (Integrou) {
      alvo -= emDinheiro;
      if (alvo <= kTolerancia) return;
    }
    // What marks the rows this return wrote on the source's titles, read before the header
    // becomes the source invoice's.
    const TDevolucaoCancelada devolucao{operacao, nota("NUMERO_NOTA_FISCAL").toInt(),
                                        runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA")),
                                        FatOperacao};
    const int origemOperacao = nota("FATOPERACAO_ORIGINAL").toInt();
    const double excluidos = SomaTitulosExcluidosDevolucao(Empresa, Revenda, origemOperacao);
    if (excluidos > alvo) alvo = excluidos;
    if (!CarregaInformacaoNota(Empresa, Revenda, origemOperacao, QString())) return;
    if (!CarregaTitulosLancados(Empresa, Revenda, nota("OPERACAO").toInt(), -1, QString(), QString(), tipoIntegracao))
      return;
    // One running total for both kinds: the return wrote its total once, part as devolutions and
    // part as payments on account, and no more than that goes back. The devolutions, which name
    // their return, go first on every title; the payments on account, which do not, take what is
    // left of the target afterwards. Only the settlement of an advance to pay (the change of a
    // trade-in that the return spent on the instalments) gives room back as it goes.
    double estornado = 0;
    for (const bool pagamentos : {false, true}) {
      for (cdsTitulosLancados.First(); !cdsTitulosLancados.Eof() && !Erro; cdsTitulosLancados.Next()) {
        const QString tipo = titulo("TIPO").toString().trimmed();
        if (tipo == u"CX" || titulo("EXCLUI_TITULO_NA_DEVOLUCAO").toString() != u"S") continue;
        const bool adiantamentoAPagar = pagamentos && tipo == u"AD" && titulo("PAGAR_RECEBER").toString() == u"P";
        // Sums of cents in floating point: a target met to the cent is met, or a title beyond it
        // would have its status rewritten.
        if (alvo - estornado <= kTolerancia && !adiantamentoAPagar) continue;
        if (pagamentos)
          EstornaPagamentosPorConta(Empresa, Revenda, BancoDados, alvo, estornado, devolucao);
        else
          EstornaDevolucoesTitulo(Empresa, Revenda, BancoDados, alvo, estornado, devolucao);
      }
    }
    return;
  }
  if (Erro) return;
  if (nota("SUBTIPO_TRANSACAO").toString() == u"D") RestauraTitulosDevolvidos(Empresa, Revenda, BancoDados, operacao);
  EstornaBaixaAdiantamentos(Empresa, Revenda, BancoDados, operacao);
}

bool TdmIntegracaoFinanceiraServer::CarregaTitulosLancados(int Empresa, int Revenda, int Operacao, int Titulo,
                                                           const QString &Duplicata, const QString &Tipo,
                                                           const QString &TipoIntegracao) {
  QString sql = QStringLiteral("select ") + kColunasLancados + kOrigemLancados +
                QStringLiteral("FT.EMPRESA = %1 and FT.REVENDA = %2 and FT.OPERACAO = %3")
                    .arg(Empresa)
                    .arg(Revenda)
                    .arg(Operacao);
  if (Titulo != -1)
    sql += QStringLiteral(" and FT.TITULO = %1 and FT.DUPLICATA = %2 and FT.TIPO = %3")
               .arg(QString::number(Titulo), TextoSQL(Duplicata), TextoSQL(Tipo));
  sql += QStringLiteral(" order by FT.TIPO, FT.TITULO, FT.DUPLICATA ");
  sdsTitulosLancados.Close();
  sdsTitulosLancados.SetCommandText(sql);
  CopiaPara(sdsTitulosLancados, cdsTitulosLancados);
  bool linhas = !cdsTitulosLancados.IsEmpty();
  if (!linhas && Campo(cdsCondicoesNota, "DEVOLUCAO_AUTOMATICA").toString() == u"S" && TipoIntegracao == u"D") {
    // The operation's payments stand in for titles.
    sdsTitulosLancados.SetCommandText(
        QStringLiteral("select FT.TIPO, FT.VAL_PAGAMENTO as VAL_TITULO, 'P' as PAGAR_RECEBER, 'EM' as STATUS, "
                       "FT.TITULO, FT.DUPLICATA, FT.CLIENTE, FC.NOME, cast(null as integer) as GRUPO, cast(null as "
                       "integer) as TRANSACAO, FT.EMPRESA, FT.REVENDA, FT.OPERACAO, FT.TIPO_COBRANCA, cast(null as "
                       "integer) as CAIXA, cast(null as integer) as BANCO, FT.DEPARTAMENTO, FT.USUARIO, cast(null as "
                       "integer) as ORIGEM, FT.DTA_PAGAMENTO as DTA_VENCIMENTO, ' ' as HISTORICO, '0' as NRO_CHEQUE, "
                       "'0' as NUMERO_CHEQUE, '0' as PROPOSTA, '' as ORIGEM_FORMULA_CUSTEIO, 'N' as "
                       "EXCLUI_TITULO_NA_DEVOLUCAO, 'S' as DEVOLUCAO_AUTOMATICA, "
                       "COALESCE(FC.COMO_ABATER_TITULOS_DEVOLUCAO,'C') COMO_ABATER_TITULOS_DEVOLUCAO, cast(null as "
                       "integer) as CONTATO_SERVIU_BASE_PCC, cast(null as integer) as CONDICAO from "
                       "FIN_TITULO_PAGAMENTO FT inner join FAT_CLIENTE FC on "
                       "FT.CLIENTE = FC.CLIENTE where FT.EMPRESA = %1 and FT.REVENDA = %2 and FT.OPERACAO = %3")
            .arg(Empresa)
            .arg(Revenda)
            .arg(Operacao));
    CopiaPara(sdsTitulosLancados, cdsTitulosLancados);
    linhas = !cdsTitulosLancados.IsEmpty();
  }
  // A paid advance (not a payment on account) stands for its receivable, when there is one.
  data::ClientDataSet &c = cdsTitulosLancados;
  for (c.First(); !c.Eof(); c.Next()) {
    const auto v = [&c](const char *n) { return c.FieldValues(QString::fromLatin1(n)); };
    if (v("TIPO").toString().trimmed() != u"AD" || v("STATUS").toString() != u"PT" ||
        v("TIPO_COBRANCA").toString() == u"P")
      continue;
    const QVariantMap cr = Linha(
        sdsAux, QStringLiteral("select ") + kColunasLancados + kOrigemLancados +
                    QStringLiteral("FT.EMPRESA = %1 and FT.REVENDA = %2 and FT.PROPOSTA = %3 and FT.TITULO = %4 and "
                                   "FT.DUPLICATA = %5 and FT.CLIENTE = %6 and FT.TIPO = 'CR'")
                        .arg(QString::number(v("EMPRESA").toInt()), QString::number(v("REVENDA").toInt()),
                             v("PROPOSTA").isNull() ? QStringLiteral("null") : QString::number(v("PROPOSTA").toInt()),
                             QString::number(v("TITULO").toLongLong()), TextoSQL(v("DUPLICATA")),
                             QString::number(v("CLIENTE").toInt())));
    if (cr.isEmpty()) continue;
    c.Edit();
    for (auto it = cr.constBegin(); it != cr.constEnd(); ++it)
      if (c.FindField(it.key())) c.SetFieldValues(it.key(), it.value());
    c.Post();
  }
  c.First();
  return linhas;
}

// --- one title -----------------------------------------------------------------------------------

namespace {

QString OndeAtual(data::ClientDataSet &T, const QString &Prefixo = {}, const QString &Sufixo = {}) {
  const auto v = [&T](const char *c) { return Campo(T, c); };
  return Onde(Prefixo, v("EMPRESA"), v("REVENDA"), v("TITULO"), v("DUPLICATA"), v("CLIENTE"), v("TIPO"), Sufixo);
}

}  // namespace

void TdmIntegracaoFinanceiraServer::CancelaTitulo(int Empresa, int Revenda, const QString &BancoDados, int Usuario,
                                                  int Operacao) {
  const QString data = DataSQL(BancoDados, DataAtual);
  ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = 'CA', %1DTA_CANCELAMENTO = %2, DTA_ULTIMA_ALTERACAO "
                                 "= %2, CONTATO_SERVIU_BASE_PCC = null where ")
                      .arg(Usuario == -1 ? QString() : QStringLiteral("USUARIO_OPERACAO = %1, ").arg(Usuario), data) +
                  OndeAtual(cdsTitulosLancados));
  // Titles whose withholding base counted this invoice lose the mark. The receivables write the
  // invoice's contact there (never its operation), so that is what releases them; but a contact
  // billed in two invoices (a workshop attendance's parts and services apart) marks with the
  // same contact for both. While another invoice of the contact stands with its marked titles,
  // its withholding still rests on that base: released, the titles it summed would be summed
  // again by a later invoice, and its own titles would lose their mark. The marks go with the
  // contact's last standing invoice.
  Q_UNUSED(Operacao);
  const QVariant contato = Campo(cdsInformacaoNota, "CONTATO");
  if (bPvPCCRegimeCaixa && !contato.isNull()) {
    const QVariant operacao = Campo(cdsInformacaoNota, "OPERACAO");
    const QVariantMap outra = Linha(
        sdsAuxiliar,
        QStringLiteral("select count(*) as OUTRAS from FIN_TITULO T join FAT_MOVIMENTO_CAPA C on C.EMPRESA = T.EMPRESA "
                       "and C.REVENDA = T.REVENDA and C.OPERACAO = T.OPERACAO where T.EMPRESA = %1 and T.REVENDA = %2 "
                       "and T.CONTATO_SERVIU_BASE_PCC = %3 and T.STATUS <> 'CA' and T.OPERACAO <> %4 and C.CONTATO = "
                       "%3 and C.STATUS <> 'C'")
            .arg(Empresa)
            .arg(Revenda)
            .arg(contato.toLongLong())
            .arg(operacao.toLongLong()));
    if (outra.value(QStringLiteral("OUTRAS")).toLongLong() == 0)
      ExecutaGravacao(QStringLiteral("update FIN_TITULO set CONTATO_SERVIU_BASE_PCC = null where EMPRESA = %1 and "
                                     "REVENDA = %2 and CONTATO_SERVIU_BASE_PCC = %3")
                          .arg(Empresa)
                          .arg(Revenda)
                          .arg(contato.toLongLong()));
  }
}

void TdmIntegracaoFinanceiraServer::ExcluiTitulo(int, int, const QString &) {
  data::ClientDataSet &t = cdsTitulosLancados;
  const QString onde = OndeAtual(t);
  ExecutaGravacao(QStringLiteral("delete from FIN_HISTORICO_TITULO where ") +
                  OndeAtual(t, QString(), QStringLiteral("_HISTORICO")));
  ExecutaGravacao(QStringLiteral("delete from VWB_NOTAS_FA3 where ") + onde);
  ExecutaGravacao(QStringLiteral("delete from GER_PORTARIA where ") + onde);
  ExecutaGravacao(QStringLiteral("update VEI_PAGAMENTO set TITULO = NULL, DUPLICATA = NULL, CLIENTE = NULL, TIPO = "
                                 "NULL where ") +
                  onde);
  ExecutaGravacao(QStringLiteral("delete from FIN_RECIBO where ") + onde);
  // The title's devolutions, payments and approvals go with it whatever its status. Left behind
  // by an open title they belonged to no title, and the same invoice entered again (its number,
  // duplicate and supplier are the title's key) found them as its own: approved for payment,
  // or with a devolution it never had.
  for (const char *tabela : {"FIN_DEVOLUCAO", "FIN_DEVOLUCAO_CHEQUE", "FIN_TITULO_PAGAMENTO", "FIN_TITULO_APROVACAO"})
    ExecutaGravacao(QStringLiteral("delete from %1 where ").arg(QLatin1String(tabela)) + onde);
  ExecutaGravacao(QStringLiteral("update FIN_TITULO_PAGAMENTO set EMPRESA_PGTO = null, REVENDA_PGTO = null, "
                                 "TITULO_PGTO = null, DUPLICATA_PGTO = null, TIPO_PGTO = null, CLIENTE_PGTO = null "
                                 "where ") +
                  OndeAtual(t, QString(), QStringLiteral("_PGTO")));
  ExecutaGravacao(QStringLiteral("delete from FIN_TITULO where ") + onde);
  ExecutaGravacao(QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = %1 and REVENDA = %2 and CLIENTE = %3 "
                                 "and TIPO = %4 and OPERACAO = %5")
                      .arg(QString::number(Campo(t, "EMPRESA").toInt()), QString::number(Campo(t, "REVENDA").toInt()),
                           QString::number(Campo(t, "CLIENTE").toInt()), TextoSQL(Campo(t, "TIPO")),
                           QString::number(Campo(cdsInformacaoNota, "OPERACAO").toInt())));
}

bool TdmIntegracaoFinanceiraServer::TituloPossuiPagamentos(int, int) {
  const QVariantMap r = Linha(sdsAuxiliar, QStringLiteral("select sum(VAL_PAGAMENTO) as PAGAMENTOS from "
                                                          "FIN_TITULO_PAGAMENTO where ") +
                                               OndeAtual(cdsTitulosLancados));
  // Any amount counts: a fraction of a unit received is still a payment.
  return !r.isEmpty() && r.value(QStringLiteral("PAGAMENTOS")).toDouble() > kTolerancia;
}

void TdmIntegracaoFinanceiraServer::TransfereTituloNovaOperacao(int Empresa, int Revenda, const QString &BancoDados,
                                                                int Usuario, TDateTime DataProcessamento,
                                                                TDBXCallback *cbPfMensagem) {
  int operacao = 0;
  try {
    operacao = int(ProximoNumeroTran(Empresa, Revenda, QStringLiteral("GER_OPERACAO"), QStringLiteral("OPERACAO")));
    sdsIntegraFinanceiro.SetCommandText(QStringLiteral("insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO, "
                                                       "DTA_OPERACAO, DES_OPERACAO, USUARIO) values (%1, %2, %3, %4, "
                                                       "'Operacao Financeira', %5)")
                                            .arg(Empresa)
                                            .arg(Revenda)
                                            .arg(operacao)
                                            .arg(DataSQL(BancoDados, DataProcessamento))
                                            .arg(Usuario));
    sdsIntegraFinanceiro.ExecSQL(true);
    sdsIntegraFinanceiro.SetCommandText(
        QStringLiteral("update FIN_TITULO set OPERACAO = %1, HISTORICO = 'Lançamento de cheque' where ").arg(operacao) +
        OndeAtual(cdsTitulosLancados));
    sdsIntegraFinanceiro.ExecSQL(true);
  } catch (...) {
    Erro = true;
    return;
  }
  if (!dmIntegracaoContabil.LancaContabilidade(
          QStringLiteral("L"), *sdsTitulosLancados.SQLConnection, Empresa, Revenda, operacao, operacao, Usuario,
          cbPfMensagem, QStringLiteral("null"), runtime::DateTimeToStr(DataProcessamento), 0,
          PreencheZerosEsquerda(Campo(cdsTitulosLancados, "DUPLICATA").toString().toInt(), 2), 0, QString()))
    Erro = true;
}

double TdmIntegracaoFinanceiraServer::SomaTitulosOrigem(int Empresa, int Revenda, int FatOperacao, int Operacao) {
  const double soma = Linha(sdsAuxiliar, QStringLiteral("select Sum(VAL_TITULO) as Soma_titulos_origem from "
                                                        "FIN_TITULO_ORIGEM where EMPRESA = %1 and REVENDA = %2 and "
                                                        "FATOPERACAO = %3 and OPERACAO = %4")
                                             .arg(Empresa)
                                             .arg(Revenda)
                                             .arg(FatOperacao)
                                             .arg(Operacao))
                          .value(QStringLiteral("SOMA_TITULOS_ORIGEM"))
                          .toDouble();
  return soma > 0 ? soma : 0;
}

double TdmIntegracaoFinanceiraServer::SomaTitulosExcluidosDevolucao(int Empresa, int Revenda, int FatOperacao) {
  const double soma = Linha(sdsAuxiliar, QStringLiteral("select Sum(T.VAL_TITULO) as SOMA from FIN_TITULO T left outer "
                                                        "join FAT_CONDICAO_PAGAMENTO C on C.EMPRESA = T.EMPRESA and "
                                                        "C.CONDICAO = T.CONDICAO where T.EMPRESA = %1 and T.REVENDA = "
                                                        "%2 and T.FATOPERACAO = %3 and COALESCE(C.DEVOLUCAO_AUTOMATICA, "
                                                        "'N') <> 'S' and T.EXCLUI_TITULO_NA_DEVOLUCAO = 'S'")
                                             .arg(Empresa)
                                             .arg(Revenda)
                                             .arg(FatOperacao))
                          .value(QStringLiteral("SOMA"))
                          .toDouble();
  return soma > 0 ? soma : 0;
}

// --- reversals of a cancelled return on its source invoice ---------------------------------------

void TdmIntegracaoFinanceiraServer::EstornaDevolucoesTitulo(int, int, const QString &BancoDados, double Alvo,
                                                            double &Total, const TDevolucaoCancelada &Devolucao) {
  const QString onde = OndeAtual(cdsTitulosLancados);
  sdsDevolucoes.Close();
  sdsDevolucoes.SetCommandText(QStringLiteral("select VAL_DEVOLUCAO, NRO_DEVOLUCAO, OPERACAO, HISTORICO, DTA_DEVOLUCAO "
                                              "from FIN_DEVOLUCAO where ") +
                               onde);
  CopiaPara(sdsDevolucoes, cdsDevolucoes);
  // Only the cancelled return's own devolutions go: those under its operation, or, written without
  // it (a card or costing-formula title, or posted under an operation of their own), those whose
  // history opens with its invoice number on its date. Another return's devolutions on the same
  // title stay, and so does the title's status when none of them is this return's.
  const QString historico = QStringLiteral("Nota Fiscal Devolução: %1\r\n").arg(Devolucao.Nota);
  const auto desta = [&](data::ClientDataSet &d) {
    const QVariant operacao = d.FieldValues(QStringLiteral("OPERACAO"));
    if (!operacao.isNull() && operacao.toInt() == Devolucao.Operacao) return true;
    const TDateTime data = CampoData(d, "DTA_DEVOLUCAO");
    return d.FieldValues(QStringLiteral("HISTORICO")).toString().startsWith(historico) && data != 0 &&
           runtime::DateOf(data) == Devolucao.Data;
  };
  bool teve = false;
  double contado = 0;  // what this title's devolutions added to the running total
  for (cdsDevolucoes.First(); !cdsDevolucoes.Eof() && !Erro && Alvo - Total > kTolerancia; cdsDevolucoes.Next()) {
    if (!desta(cdsDevolucoes)) continue;
    teve = true;
    const double valor = cdsDevolucoes.FieldValues(QStringLiteral("VAL_DEVOLUCAO")).toDouble();
    const int nro = cdsDevolucoes.FieldValues(QStringLiteral("NRO_DEVOLUCAO")).toInt();
    const double resta = Alvo - Total;
    // A devolution equal to what remains goes whole, not lowered to 0.00.
    if (valor - resta > kTolerancia)
      ExecutaGravacao(QStringLiteral("update FIN_DEVOLUCAO set VAL_DEVOLUCAO = VAL_DEVOLUCAO - %1 where ")
                          .arg(ValorSQL(resta)) +
                      onde + QStringLiteral(" and NRO_DEVOLUCAO = %1").arg(nro));
    else
      ExecutaGravacao(QStringLiteral("delete from FIN_DEVOLUCAO where ") + onde +
                      QStringLiteral(" and NRO_DEVOLUCAO = %1").arg(nro));
    Total += valor;
    contado += valor;
  }
  if (!teve) return;
  const QVariantMap somas = Linha(
      sdsAuxiliar,
      QStringLiteral("select (select sum(VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO where %1) as PAGO, (select "
                     "sum(VAL_DEVOLUCAO) from FIN_DEVOLUCAO where %1) as DEVOLVIDO")
              .arg(onde) +
          ZynUtils::DeUmaLinhaSQL(BancoDados));
  const double pago = ZynUtils::ArredondaSimples(-2, somas.value(QStringLiteral("PAGO")).toDouble());
  const double devolvido = ZynUtils::ArredondaSimples(-2, somas.value(QStringLiteral("DEVOLVIDO")).toDouble());
  const double valorTitulo = Campo(cdsTitulosLancados, "VAL_TITULO").toDouble();
  // An advance to pay is what the dealership owes: the return lowered it against the customer's
  // receivables, so what is taken back from it counts against the target, not towards it. Only
  // what was taken back here is turned around; the advance's whole value (twice) would let the
  // receivables that follow give back devolutions the cancelled return never made when it had
  // lowered the advance for part of its value.
  if (Campo(cdsTitulosLancados, "TIPO").toString().trimmed() == u"AD" &&
      Campo(cdsTitulosLancados, "PAGAR_RECEBER").toString() == u"P")
    Total -= 2 * contado;
  QString status;
  if (valorTitulo <= pago + devolvido + kToleranciaStatus)
    status = QStringLiteral("PT");
  else if (pago <= kToleranciaStatus)
    status = QStringLiteral("EM");
  else
    status = QStringLiteral("PP");
  ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = '%1', DTA_ULTIMA_ALTERACAO = %2 where ")
                      .arg(status, DataSQL(BancoDados, DataAtual)) +
                  onde);
}

void TdmIntegracaoFinanceiraServer::EstornaPagamentosPorConta(int, int, const QString &BancoDados, double Alvo,
                                                              double &Total, const TDevolucaoCancelada &Devolucao) {
  const QString onde = OndeAtual(cdsTitulosLancados);
  sdsPagamentoPorConta.Close();
  // A payment on account carries the return that wrote it; one written before the mark existed
  // names none, and the return's are then those of its date (the date it wrote them with). As a
  // return writes its payments after those already on the title, the latest of them go first.
  sdsPagamentoPorConta.SetCommandText(QStringLiteral("select VAL_PAGAMENTO, NRO_PAGAMENTO, DTA_PAGAMENTO, "
                                                     "FATOPERACAO_DEVOLUCAO from FIN_TITULO_PAGAMENTO where ") +
                                      onde + QStringLiteral(" and TIPO_COBRANCA = 'P' order by NRO_PAGAMENTO desc"));
  CopiaPara(sdsPagamentoPorConta, cdsPagamentoPorConta);
  // As with its devolutions, a payment that settled an advance to pay (the change of a trade-in
  // the return spent on the customer's instalments) lowered what the dealership owed: taken back,
  // it counts against the target, so that the instalments' payments it made go back too.
  const bool adiantamentoAPagar = Campo(cdsTitulosLancados, "TIPO").toString().trimmed() == u"AD" &&
                                  Campo(cdsTitulosLancados, "PAGAR_RECEBER").toString() == u"P";
  data::ClientDataSet &p = cdsPagamentoPorConta;
  for (p.First(); !p.Eof() && !Erro; p.Next()) {
    const double valor = p.FieldValues(QStringLiteral("VAL_PAGAMENTO")).toDouble();
    // The reversal of a title's earlier payments (a negative payment, written on the processing
    // date when the return devolved an aggregated-discount instalment) goes whatever its date.
    const QVariant marca = p.FieldValues(QStringLiteral("FATOPERACAO_DEVOLUCAO"));
    if (!marca.isNull()) {
      if (marca.toInt() != Devolucao.FatOperacao) continue;  // another return's, whatever its date
    } else {
      const TDateTime data = CampoData(p, "DTA_PAGAMENTO");
      if (valor > 0 && (data == 0 || runtime::DateOf(data) != Devolucao.Data)) continue;
    }
    // A payment too large to fit stays whole and is no part of what was taken back: counted, it
    // would stop the return's own payments that follow it (here or on the next title) from going,
    // and a title it alone settles would be rewritten as partly paid with nothing removed. An
    // advance's settlement takes nothing from the target and always fits.
    if (!adiantamentoAPagar && valor > Alvo - Total + kTolerancia) continue;
    ExecutaGravacao(QStringLiteral("delete from FIN_TITULO_PAGAMENTO where ") + onde +
                    QStringLiteral(" and NRO_PAGAMENTO = %1 and TIPO_COBRANCA = 'P'")
                        .arg(p.FieldValues(QStringLiteral("NRO_PAGAMENTO")).toInt()));
    Total += adiantamentoAPagar ? -valor : valor;
    const double pago = ZynUtils::ArredondaSimples(
        -2, Linha(sdsAuxiliar, QStringLiteral("select sum(VAL_PAGAMENTO) as PAGO from FIN_TITULO_PAGAMENTO where ") + onde)
                .value(QStringLiteral("PAGO"))
                .toDouble());
    ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = '%1', DTA_ULTIMA_ALTERACAO = %2 where ")
                        .arg(pago > kToleranciaStatus ? QStringLiteral("PP") : QStringLiteral("EM"),
                             DataSQL(BancoDados, DataAtual)) +
                    onde);
  }
}

void TdmIntegracaoFinanceiraServer::RestauraTitulosDevolvidos(int Empresa, int Revenda, const QString &BancoDados,
                                                              int Operacao) {
  const QString daOperacao =
      QStringLiteral("EMPRESA = %1 and REVENDA = %2 and OPERACAO = %3").arg(Empresa).arg(Revenda).arg(Operacao);
  for (const QVariantMap &d : Linhas(sdsDevolucoes, QStringLiteral("select EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, "
                                                                   "TIPO from FIN_DEVOLUCAO where ") +
                                                        daOperacao)) {
    const QString onde = Onde(QString(), d.value(QStringLiteral("EMPRESA")), d.value(QStringLiteral("REVENDA")),
                              d.value(QStringLiteral("TITULO")), d.value(QStringLiteral("DUPLICATA")),
                              d.value(QStringLiteral("CLIENTE")), d.value(QStringLiteral("TIPO")));
    const double pago =
        Linha(sdsAuxiliar, QStringLiteral("select sum(VAL_PAGAMENTO) as PAGO from FIN_TITULO_PAGAMENTO where ") + onde)
            .value(QStringLiteral("PAGO"))
            .toDouble();
    ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = '%1', DTA_ULTIMA_ALTERACAO = %2 where ")
                        .arg(pago <= 0 ? QStringLiteral("EM") : QStringLiteral("PP"), DataSQL(BancoDados, DataAtual)) +
                    onde);
  }
  ExecutaGravacao(QStringLiteral("delete from FIN_DEVOLUCAO where ") + daOperacao);
}

void TdmIntegracaoFinanceiraServer::EstornaBaixaAdiantamentos(int Empresa, int Revenda, const QString &BancoDados,
                                                              int Operacao) {
  data::ClientDataSet &c = cdsCondicoesNota;
  const QString data = DataSQL(BancoDados, runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA")));
  // The invoice's advance payments of the day (another invoice may have taken the same value on
  // the same day, and its payment keeps its receipt).
  const QString daNota = QStringLiteral("select TITULO, DUPLICATA, CLIENTE, REVENDA, VAL_PAGAMENTO from "
                                        "FIN_TITULO_PAGAMENTO where EMPRESA = %1 and REVENDA_PAGAMENTO = %2 and "
                                        "OPERACAO = %3 and TIPO = 'AD' and DTA_PAGAMENTO = %4")
                             .arg(QString::number(Empresa), QString::number(Revenda), QString::number(Operacao), data);
  // The invoice's payments of Valor on the advance p go, with their receipts; the advance is open
  // again by what they took.
  const auto estorna = [&](const QVariantMap &p, const QString &Valor) {
    const QString adiantamento =
        Onde(QString(), Empresa, p.value(QStringLiteral("REVENDA")), p.value(QStringLiteral("TITULO")),
             p.value(QStringLiteral("DUPLICATA")), p.value(QStringLiteral("CLIENTE")), QStringLiteral("AD"));
    const QString pagamentos = QStringLiteral(" and OPERACAO = %1 and VAL_PAGAMENTO = %2 and DTA_PAGAMENTO = %3")
                                   .arg(QString::number(Operacao), Valor, data);
    ExecutaGravacao(QStringLiteral("delete from FIN_RECIBO where ") + adiantamento +
                    QStringLiteral(" and NRO_PAGAMENTO in (select NRO_PAGAMENTO from FIN_TITULO_PAGAMENTO where ") +
                    adiantamento + pagamentos + u')');
    ExecutaGravacao(QStringLiteral("delete from FIN_TITULO_PAGAMENTO where ") + adiantamento + pagamentos);
    ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = '%1', DTA_ULTIMA_ALTERACAO = %2 where ")
                        .arg(StatusAdiantamentoReaberto(sdsAuxiliar, adiantamento), DataSQL(BancoDados, DataAtual)) +
                    adiantamento);
  };
  double semPagamento = 0;  // the advance conditions whose value no payment of the invoice has
  for (c.First(); !c.Eof() && !Erro; c.Next()) {
    const QString tipoPagto = c.FieldValues(QStringLiteral("TIPO_PAGTO")).toString().trimmed();
    if (tipoPagto != u"A" && tipoPagto != u"B") continue;
    const double condicao = c.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble();
    const QString valor = ValorSQL(condicao);
    const QVariantMap p = Linha(sdsAuxiliar, daNota + QStringLiteral(" and VAL_PAGAMENTO = ") + valor);
    if (p.isEmpty()) {
      // Change left to the customer (a negative value) settled nothing on an advance.
      if (condicao > 0.001) semPagamento += condicao;
      continue;
    }
    estorna(p, valor);
  }
  // An advance that could not cover its condition passed what it lacked to the next advance
  // condition, so the payments went out with other values than the conditions hold (45.90 and
  // 45.90 paid as 45.89 and 45.91). What the conditions without payment add up to is then what
  // the invoice's advance payments left add up to: those go too, and their advances are open
  // again. Payments that do not add up to it are left as they are.
  if (Erro || semPagamento < 0.001) return;
  const QList<QVariantMap> restantes = Linhas(sdsAuxiliar, daNota);
  double soma = 0;
  for (const QVariantMap &p : restantes) soma += p.value(QStringLiteral("VAL_PAGAMENTO")).toDouble();
  if (restantes.isEmpty() || std::abs(soma - semPagamento) > kTolerancia) return;
  for (const QVariantMap &p : restantes) {
    if (Erro) break;
    estorna(p, ValorSQL(p.value(QStringLiteral("VAL_PAGAMENTO")).toDouble()));
  }
}

bool TdmIntegracaoFinanceiraServer::UsaDevolucaoAutomatica(int Empresa, int Revenda) {
  const QVariantMap r =
      LinhaParametro(sdsParametro, QStringLiteral("FIN_PARAMETRO"), QStringLiteral("DEVOLUCAO_AUTOMATICA"), Empresa, Revenda);
  if (r.isEmpty()) return true;
  const QVariant v = r.value(QStringLiteral("DEVOLUCAO_AUTOMATICA"));
  return v.isNull() || v.toString() == u"S";
}

// --- refunds ------------------------------------------------------------------------------------

void TdmIntegracaoFinanceiraServer::DevolveTitulosOperacao(int Empresa, int Revenda, int FatOperacao,
                                                           const QString &BancoDados, const QString &,
                                                           TDBXCallback *cbPfMensagem) {
  Erro = false;
  TotalDevolvido = 0;
  const auto titulo = [this](const char *c) { return Campo(cdsTitulosLancados, c); };
  const int operacao = Campo(cdsInformacaoNota, "OPERACAO").toInt();

  const auto passagem = [&](const QString &PagarReceberAdiantamento) {
    for (cdsTitulosLancados.First(); !cdsTitulosLancados.Eof() && !Erro; cdsTitulosLancados.Next()) {
      const QString tipo = titulo("TIPO").toString().trimmed(), status = titulo("STATUS").toString();
      if (tipo == u"CX" || tipo == u"AD" || tipo == u"CH") continue;
      if (titulo("DEVOLUCAO_AUTOMATICA").toString() != u"S" || titulo("EXCLUI_TITULO_NA_DEVOLUCAO").toString() != u"S")
        continue;
      if (status != u"EM" && status != u"PP") continue;
      if (!(TotalDevolvido < ValorDevolucao - kTolerancia)) continue;
      GravaDevolucaoTitulo(Empresa, Revenda, BancoDados);
      sdsIntegraFinanceiro.SetCommandText(QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = %1 and REVENDA "
                                                         "= %2 and FATOPERACAO = %3 and OPERACAO = %4")
                                              .arg(titulo("EMPRESA").toInt())
                                              .arg(titulo("REVENDA").toInt())
                                              .arg(FatOperacao)
                                              .arg(operacao));
      sdsIntegraFinanceiro.ExecSQL(true);
    }
    if (!(ZynUtils::Arredonda(-2, ValorDevolucao) > ZynUtils::Arredonda(-2, TotalDevolvido))) return;
    ParcelasProcessadas = 1;
    ParcelasProcessadasCR = 1;
    ValorBasePCC = 0;
    ValorBasePCCOperacao = FatOperacao;
    ValorBaseDemaisOperacao = -1;
    CarregaInformacaoNota(Empresa, Revenda, FatOperacao, QString());
    CarregaCondicoesNota(Empresa, Revenda, FatOperacao, QString());
    const double resto = ValorDevolucao - TotalDevolvido;
    const QString nome = Campo(cdsInformacaoNota, "NOME").toString();
    if (Campo(cdsInformacaoNota, "TIPO").toString() != u"E") {
      GeraTitulosReceber(Empresa, Revenda, FatOperacao, BancoDados, resto, cbPfMensagem);
    } else if (TipoDevolucaoAutomatica(Empresa, Revenda) == 2) {
      // The advance is of what is left to refund, not of the condition's value. The condition
      // gets its own value back afterwards: the rest of the cancellation finds the invoice's
      // advance payments by the values of its conditions.
      data::ClientDataSet &c = cdsCondicoesNota;
      const bool comCondicao = !c.IsEmpty();
      const int linha = c.RecNo();
      const QVariant valorOriginal = Campo(c, "VAL_OPERACAO_CONDICAO");
      const auto valorCondicao = [&c, linha, comCondicao](const QVariant &Valor) {
        if (!comCondicao) return;
        c.SetRecNo(linha);
        c.Edit();
        c.SetFieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO"), Valor);
        c.Post();
      };
      valorCondicao(resto);
      double numero = 0;
      QString duplicata;
      try {
        GeraAdiantamentoCliente(Empresa, Revenda, FatOperacao, BancoDados, numero, duplicata,
                                PagarReceberAdiantamento, cbPfMensagem, false);
      } catch (...) {
        valorCondicao(valorOriginal);
        throw;
      }
      valorCondicao(valorOriginal);
      AvisaCreditoDevolucao(Empresa, Revenda, QStringLiteral("FOI LANÇADO UM ADIANTAMENTO PARA O CLIENTE: ") + nome,
                            BancoDados);
    } else {
      GeraTitulosPagar(Empresa, Revenda, FatOperacao, BancoDados, resto, cbPfMensagem, false);
      AvisaCreditoDevolucao(Empresa, Revenda, QStringLiteral("FOI LANÇADO UM TÍTULO A PAGAR PARA O CLIENTE: ") + nome,
                            BancoDados);
    }
    TotalDevolvido = ValorDevolucao;
  };

  // Without titles the walk finds nothing and the whole amount becomes the new title.
  CarregaTitulosLancados(Empresa, Revenda, operacao, -1, QString(), QString(), QStringLiteral("D"));
  passagem(QStringLiteral("P"));
  if (CarregaTitulosAdiantamentoProposta(Empresa, Revenda, Campo(cdsInformacaoNota, "CONTATO").toInt()))
    passagem(QStringLiteral("R"));
}

void TdmIntegracaoFinanceiraServer::GravaDevolucaoTitulo(int, int, const QString &BancoDados) {
  const QString onde = OndeAtual(cdsTitulosLancados);
  const QVariantMap d = Linha(sdsAuxiliar, QStringLiteral("select max(NRO_DEVOLUCAO) as NUMERO, sum(VAL_DEVOLUCAO) as "
                                                          "DEVOLVIDO from FIN_DEVOLUCAO where ") +
                                               onde);
  const double pago =
      Linha(sdsAuxiliar, QStringLiteral("select sum(VAL_PAGAMENTO) as PAGO from FIN_TITULO_PAGAMENTO where ") + onde)
          .value(QStringLiteral("PAGO"))
          .toDouble();
  const double aberto = Campo(cdsTitulosLancados, "VAL_TITULO").toDouble() -
                        d.value(QStringLiteral("DEVOLVIDO")).toDouble() - pago;
  const double falta = ValorDevolucao - TotalDevolvido;
  const double valor = std::abs(falta - aberto) <= kTolerancia ? aberto : std::min(falta, aberto);
  // A title with nothing open takes nothing.
  if (valor <= kTolerancia) return;
  TotalDevolvido += valor;
  const auto v = [this](const char *c) { return Campo(cdsTitulosLancados, c); };
  const QVariant usuario = Campo(cdsInformacaoNota, "USUARIO");
  ExecutaGravacao(
      QStringLiteral("insert into FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, USUARIO, "
                     "NRO_DEVOLUCAO, DTA_DEVOLUCAO, VAL_DEVOLUCAO, HISTORICO) values (%1, %2, %3, %4, %5, %6, %7, %8, "
                     "%9, %10, %11)")
          .arg(QString::number(v("EMPRESA").toInt()), QString::number(v("REVENDA").toInt()),
               QString::number(v("TITULO").toLongLong()), TextoSQL(v("DUPLICATA")), QString::number(v("CLIENTE").toInt()),
               TextoSQL(v("TIPO")), usuario.isNull() ? QStringLiteral("null") : QString::number(usuario.toInt()),
               QString::number(d.value(QStringLiteral("NUMERO")).toInt() + 1),
               DataSQL(BancoDados, runtime::DateOf(DataDevolucao)))
          .arg(ValorSQL(valor), TextoSQL(QStringLiteral("VALOR REFERENTE DEVOLUCAO CONF NF: %1").arg(NotaDevolucao))));
  if (!Erro && std::abs(valor - aberto) <= kTolerancia)
    ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = 'DE', DTA_ULTIMA_ALTERACAO = %1 where ")
                        .arg(DataSQL(BancoDados, DataAtual)) +
                    onde);
}

void TdmIntegracaoFinanceiraServer::AvisaCreditoDevolucao(int Empresa, int Revenda, const QString &Mensagem,
                                                          const QString &BancoDados) {
  const QString lista = LinhaParametro(sdsParametro, QStringLiteral("FIN_PARAMETRO"),
                                       QStringLiteral("USU_ALERTA_DEVOLUCAO"), Empresa, Revenda)
                            .value(QStringLiteral("USU_ALERTA_DEVOLUCAO"))
                            .toString();
  // The list is taken as user codes only: anything that is not a whole number is left out.
  QStringList usuarios;
  for (const QString &parte : lista.split(u',')) {
    bool ok = false;
    const int u = parte.trimmed().toInt(&ok);
    if (ok) usuarios << QString::number(u);
  }
  if (usuarios.isEmpty()) return;
  for (const QVariantMap &u : Linhas(sdsAuxiliar, QStringLiteral("select USUARIO from GER_USUARIO where USUARIO in (%1)")
                                                      .arg(usuarios.join(QStringLiteral(", ")))))
    GravaMensagem(runtime::DateOf(DataAtual), u.value(QStringLiteral("USUARIO")).toInt(),
                  QStringLiteral("AVISO CRÉDITO REF. DEVOLUÇÃO"), Mensagem, BancoDados);
}

// --- advances consumed by a vehicle invoice ------------------------------------------------------

bool TdmIntegracaoFinanceiraServer::VerificaADCR(data::Connection &cPfConexao, int iPfEmpresa, int iPfRevenda,
                                                 int iPfFatOperacao, int iPfOperacao) {
  TSQLDataSet condicoes(QStringLiteral("sdsCondicoesADCR")), leitura(QStringLiteral("sdsLeituraADCR")),
      pagamento(QStringLiteral("sdsPagamentoADCR")), gravacao(QStringLiteral("sdsGravacaoADCR"));
  for (TSQLDataSet *d : {&condicoes, &leitura, &pagamento, &gravacao}) d->SQLConnection = &cPfConexao;
  const auto executa = [&gravacao](const QString &Comando) {
    gravacao.SetCommandText(Comando);
    gravacao.ExecSQL(true);
  };
  const QString bancoDados =
      Aplicacao && !Aplicacao->BancoDados().isEmpty() ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE");
  const int usuario = Aplicacao ? Aplicacao->Usuario() : 0;
  const TDateTime data = Aplicacao ? Aplicacao->DataProcessamento() : DataAtual;
  bool resultado = true;
  // One row per payment (CONTADOR): two advances of the same value on the same condition are two
  // payments to give back, and each pass finds the payment the earlier ones left.
  for (const QVariantMap &cond :
       Linhas(condicoes, QStringLiteral("select CONDICAO, OPERACAO, VAL_OPERACAO_CONDICAO from FAT_OPERACAO_CONDICAO "
                                        "where EMPRESA = %1 and REVENDA = %2 and OPERACAO = %3 order by CONTADOR")
                             .arg(iPfEmpresa)
                             .arg(iPfRevenda)
                             .arg(iPfFatOperacao))) {
    // The condition's kind of the invoice's company, which need not be the session's.
    const QString tipoPagto = Linha(leitura, QStringLiteral("select TIPO_PAGTO from FAT_CONDICAO_PAGAMENTO where EMPRESA "
                                                            "= %1 and CONDICAO = %2")
                                                 .arg(iPfEmpresa)
                                                 .arg(cond.value(QStringLiteral("CONDICAO")).toInt()))
                                  .value(QStringLiteral("TIPO_PAGTO"))
                                  .toString()
                                  .trimmed();
    if (tipoPagto != u"B") continue;
    const QString valor = ValorSQL(cond.value(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble());
    // The payment first: a condition without its advance payment takes no operation number, but
    // its consumed advance stays consumed, so the answer is false and the cancellation is undone.
    const QVariantMap p = Linha(
        pagamento, QStringLiteral("select P.EMPRESA, P.REVENDA, P.TITULO, P.DUPLICATA, P.CLIENTE, P.TIPO, "
                                  "P.NRO_PAGAMENTO, T.HISTORICO from FIN_TITULO_PAGAMENTO P join FIN_TITULO T on "
                                  "T.EMPRESA = P.EMPRESA and T.REVENDA = P.REVENDA and T.TITULO = P.TITULO and "
                                  "T.DUPLICATA = P.DUPLICATA and T.CLIENTE = P.CLIENTE and T.TIPO = P.TIPO where "
                                  "P.EMPRESA = %1 and P.REVENDA = %2 and P.OPERACAO = %3 and P.TIPO = 'AD' and "
                                  "P.VAL_PAGAMENTO = %4")
                       .arg(QString::number(iPfEmpresa), QString::number(iPfRevenda), QString::number(iPfOperacao),
                            valor));
    if (p.isEmpty()) {
      resultado = false;
      continue;
    }
    const bool erroAntes = Erro;
    const int operacao = GeraOperacaoFinanceira(iPfEmpresa, iPfRevenda, bancoDados, usuario, data, nullptr);
    if (Erro && !erroAntes) {
      Erro = erroAntes;
      resultado = false;
      continue;
    }
    QString historico = p.value(QStringLiteral("HISTORICO")).toString();
    if (historico.contains(u" nf: ") && historico.contains(u" Nova Operacao: "))
      historico = historico.left(historico.indexOf(u" nf: "));
    const QString adiantamento = Onde(QStringLiteral(""), p.value(QStringLiteral("EMPRESA")),
                                      p.value(QStringLiteral("REVENDA")), p.value(QStringLiteral("TITULO")),
                                      p.value(QStringLiteral("DUPLICATA")), p.value(QStringLiteral("CLIENTE")),
                                      QStringLiteral("AD"));
    try {
      const QString doPagamento =
          adiantamento + QStringLiteral(" and NRO_PAGAMENTO = %1").arg(p.value(QStringLiteral("NRO_PAGAMENTO")).toInt());
      executa(QStringLiteral("delete from FIN_RECIBO where ") + doPagamento);
      executa(QStringLiteral("delete from FIN_TITULO_PAGAMENTO where ") + doPagamento);
    } catch (const std::exception &) {
      resultado = false;
      continue;
    }
    try {
      // Open again, or partly paid while another invoice's payment still consumes part of it.
      executa(QStringLiteral("update FIN_TITULO set STATUS = %1, OPERACAO = %2, HISTORICO = %3, DTA_ULTIMA_ALTERACAO "
                             "= %4 where ")
                  .arg(TextoSQL(StatusAdiantamentoReaberto(leitura, adiantamento)), QString::number(operacao),
                       TextoSQL(historico), DataSQL(bancoDados, data)) +
              adiantamento);
    } catch (const std::exception &) {
      resultado = false;
      continue;
    }
    const QString lancamentos =
        QStringLiteral("EMPRESA = %1 and REVENDA_OPERACAO = %2 and DOCUMENTO = %3 and ORIGEM = 'T' and OPERACAO = %4 "
                       "and VAL_LANCAMENTO = %5")
            .arg(QString::number(p.value(QStringLiteral("EMPRESA")).toInt()),
                 QString::number(p.value(QStringLiteral("REVENDA")).toInt()),
                 QString::number(p.value(QStringLiteral("TITULO")).toLongLong()), QString::number(iPfOperacao), valor);
    // The advance's entries (its debit and its credit) each keep their own history, cut before
    // the invoice reference: one text written over all of them put the first entry's words on the
    // others. An entry moved to the new operation no longer matches, so none is written twice.
    const auto historicos =
        Linhas(leitura, QStringLiteral("select distinct HIS_COMPLEMENTAR from CTB_LANCAMENTO where ") + lancamentos);
    try {
      for (const QVariantMap &h : historicos) {
        const QVariant historico = h.value(QStringLiteral("HIS_COMPLEMENTAR"));
        if (historico.isNull()) {
          executa(QStringLiteral("update CTB_LANCAMENTO set OPERACAO = %1 where ").arg(operacao) + lancamentos +
                  QStringLiteral(" and HIS_COMPLEMENTAR is null"));
          continue;
        }
        QString complementar = historico.toString();
        if (complementar.contains(u" nf: ")) complementar = complementar.left(complementar.indexOf(u" nf: "));
        executa(QStringLiteral("update CTB_LANCAMENTO set OPERACAO = %1, HIS_COMPLEMENTAR = %2 where ")
                    .arg(QString::number(operacao), TextoSQL(complementar)) +
                lancamentos + QStringLiteral(" and HIS_COMPLEMENTAR = ") + TextoSQL(historico.toString()));
      }
    } catch (const std::exception &) {
      resultado = false;
    }
  }
  return resultado;
}
