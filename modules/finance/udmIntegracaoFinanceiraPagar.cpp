// Payable instalment titles of an entry invoice: one "CP" title to the supplier per instalment of
// the current condition, possibly a forecast with a duplicate of its own, posted when asked.
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"

using namespace UIntegracaoFinanceira::Consultas;
using UIntegracaoFinanceira::TLancamentoContabil;
using UIntegracaoFinanceira::TPedidoRefCruzada;

namespace {

QString Inteiro(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong()); }

// A number of the statement's text, -1 for none (the cross reference's way of saying "any").
int NumeroOuMenosUm(const QVariant &v) { return v.isNull() ? -1 : v.toInt(); }

}  // namespace

QString TdmIntegracaoFinanceiraServer::LetraPrevisaoPagar(int Empresa, int Revenda) {
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const QString previsao = nota("PREVISAO").toString();
  if (nota("PREVISAO").isNull() || previsao.isEmpty() || previsao == u"N") return QStringLiteral("N");
  const QString letra = previsao.left(1);
  QVariant origem = Campo(cdsCondicoesNota, "ORIGEM");
  if (origem.isNull()) origem = nota("ORIGEM");
  if (origem.isNull()) return letra;
  if (nota("NOTA_VEICULO").toString() != u"S" && nota("NOTA_PECAS").toString() != u"S") return letra;
  const QVariant faturamento = nota("CLIENTE_FATURAMENTO");
  QString tituloPrevisao;
  BuscaTituloPrevisaoCliente((faturamento.isNull() ? nota("CLIENTE") : faturamento).toString(), tituloPrevisao);
  if (tituloPrevisao != u"S" && !previsao.startsWith(u'S')) return QStringLiteral("N");
  QString gerar;
  BuscaGerarPrevisaoPagar(Empresa, Revenda, gerar, origem.toString());
  return gerar == u"S" ? letra : QStringLiteral("N");
}

void TdmIntegracaoFinanceiraServer::GeraTitulosPagar(int Empresa, int Revenda, int FatOperacao,
                                                     const QString &BancoDados, double Valor,
                                                     TDBXCallback *cbPfMensagem, bool IntegraContabil) {
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const auto cond = [this](const char *c) { return Campo(cdsCondicoesNota, c); };
  const auto existeCP = [this, Empresa, Revenda](const QString &Titulo, const QString &Duplicata,
                                                 const QStringList &Clientes) {
    QString sql = QStringLiteral("select TITULO from FIN_TITULO where EMPRESA = %1 and REVENDA = %2 and TIPO = "
                                 "'CP' and TITULO = %3 and DUPLICATA = %4")
                      .arg(Empresa)
                      .arg(Revenda)
                      .arg(Titulo, TextoSQL(Duplicata));
    if (!Clientes.isEmpty()) sql += QStringLiteral(" and CLIENTE in (%1)").arg(Clientes.join(QStringLiteral(", ")));
    return !Linha(sdsAuxiliarA, sql).isEmpty();
  };
  const QVariantMap par = LinhaParametro(sdsParametro, QStringLiteral("FIN_PARAMETRO"),
                                         QStringLiteral("NAOGERAR_TITPAGAR_MENOR_DTPROC, TITPAGAR_CONSIDERA_CALENDARIO, "
                                                        "LEVAR_DES_NF_DESPESA_TITULO, DUPLICATA_PREVISAO"),
                                         Empresa, Revenda);
  const auto parametroS = [&par](const char *c) { return par.value(QString::fromLatin1(c)).toString() == u"S"; };

  // 1. Forecast letter.
  const QString previsao = LetraPrevisaoPagar(Empresa, Revenda);

  // 2. Duplicate: past every one in use for the invoice number and its customer; the first
  // forecast title of the operation may take the parameter's own duplicate.
  QVariant cliente = cond("CLIENTE_TITULO");
  if (cliente.isNull()) cliente = nota("CLIENTE_FATURAMENTO");
  if (cliente.isNull()) cliente = nota("CLIENTE");
  const QString titulo = Inteiro(nota("NUMERO_NOTA_FISCAL"));
  // The title may go to another supplier than the invoice's (the condition's, or the billing
  // one): a number that supplier already holds for this invoice would break the title's key.
  QStringList clientes{Inteiro(nota("CLIENTE"))};
  if (Inteiro(cliente) != clientes.first()) clientes << Inteiro(cliente);
  while (existeCP(titulo, PreencheZerosEsquerda(ParcelasProcessadas, 2), clientes)) ++ParcelasProcessadas;
  QString duplicata = PreencheZerosEsquerda(ParcelasProcessadas, 2);
  if (previsao != u"N" && ParcelasProcessadas <= 1) {
    const QString propria = par.value(QStringLiteral("DUPLICATA_PREVISAO")).toString().trimmed();
    // A parameter left blank has no duplicate to give.
    if (!propria.isEmpty() && propria.toUpper() != u"NN" && !existeCP(titulo, propria, {})) duplicata = propria;
  }

  // 3. Due date.
  const TDateTime processamento = runtime::DateOf(Aplicacao ? Aplicacao->DataProcessamento() : DataAtual);
  const TDateTime emissao = runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA"));
  const QString tipoPagto = cond("TIPO_PAGTO").toString().left(1);
  TDateTime vencimento;
  if (tipoPagto != u"F") {
    // A condition without a date of its own is due on the entry date, as a single receivable is:
    // read as it stood, the payable fell due on the zero of the date type (30/12/1899).
    vencimento = Campo(cdsCondicoesNota, "DTA_VENCIMENTO_CHEQUE").isNull()
                     ? emissao
                     : runtime::DateOf(CampoData(cdsCondicoesNota, "DTA_VENCIMENTO_CHEQUE"));
  } else {
    const QString base = cond("DTA_BASE_PAGAMENTO").toString();
    // An invoice without a document date counts from its entry date (not from 30/12/1899).
    const bool semDocumento = Campo(cdsInformacaoNota, "DTA_DOCUMENTO").isNull();
    const TDateTime inicio = base == u"P"                  ? processamento
                             : base == u"E" || semDocumento ? emissao
                                                           : runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_DOCUMENTO"));
    vencimento = inicio + Campo(cdsCondicaoDias, "QUANTIDADE_DIAS").toInt();
    if (parametroS("NAOGERAR_TITPAGAR_MENOR_DTPROC") && processamento > vencimento) vencimento = processamento;
  }
  if (parametroS("TITPAGAR_CONSIDERA_CALENDARIO") &&
      !AvancaDiaUtil(Empresa, Revenda, BancoDados, vencimento, cbPfMensagem))
    return;

  // 4. Amount and the share of the invoice's withholdings; the last instalment takes the rest.
  const double retencoes = nota("VAL_PIS_SUBST_TRIBUTARIA").toDouble() + nota("VAL_COFINS_SUBST_TRIBUTA").toDouble() +
                           nota("VAL_CSLL").toDouble();
  double valor, parte;
  if (Valor != 0) {
    valor = Valor;
    parte = 0;
  } else {
    const double bruto = ZynUtils::ArredondaSimples(-2, cond("VAL_OPERACAO_CONDICAO").toDouble());
    // One payable condition bears all the withholdings; one of several, its part of the invoice.
    const double totalNota = nota("TOT_NOTA_FISCAL").toDouble();
    const double daCondicao = bPvVariasCondicoesPagar && std::abs(totalNota) >= 0.001
                                  ? ZynUtils::ArredondaSimples(-2, retencoes * bruto / totalNota)
                                  : retencoes;
    if (cdsCondicaoDias.RecordCount() == ParcelasProcessadasCR || tipoPagto == u"N") {
      valor = bruto - ValorTotal;
      if (bPvVariasCondicoesPagar && bPvUltimaCondicaoPagar)
        parte = retencoes - ValorTotalPCCOperacao;
      else
        parte = ValorTotalPCC > 0 ? daCondicao - ValorTotalPCC : daCondicao;
    } else {
      const double percentual = Campo(cdsCondicaoDias, "PERAMORTIZA").toDouble();
      valor = ZynUtils::ArredondaSimples(-2, percentual * bruto / 100);
      parte = ZynUtils::ArredondaSimples(-2, percentual * daCondicao / 100);
    }
  }
  ValorTotal += valor;
  ValorTotalPCC += parte;
  ValorTotalPCCOperacao += parte;

  // 5. Withholding base of the title.
  CalculaBasePCCTitulo(valor - parte);

  // 6. History.
  QString historico = HistoricoNotasFiscais(Empresa, Revenda, FatOperacao) + u' ';
  const QString despesa = nota("DESCRICAO_DESPESA").toString();
  if (parametroS("LEVAR_DES_NF_DESPESA_TITULO") && nota("MODALIDADE").toString() == u"D" &&
      nota("TOT_SERVICOS").toDouble() > 0 && despesa != u"NOTA FISCAL DE DESPESAS")
    historico += despesa + u' ';
  const QString fatura = nota("HISTORICO_FATURA").toString();
  if (!fatura.trimmed().isEmpty()) historico += fatura;

  QVariant origem = cond("ORIGEM");
  if (origem.isNull()) origem = nota("ORIGEM");
  const QVariant sigla = cond("SIGLA_IDENTIFICADORA");

  const QStringList valores{QString::number(Empresa), QString::number(Revenda), QString::number(FatOperacao),
                            QStringLiteral("'CP'"), QStringLiteral("'S'"), QStringLiteral("'S'"),
                            QStringLiteral("'EM'"), Inteiro(nota("REVENDA_COMPROMISSO")), titulo,
                            TextoSQL(duplicata), Inteiro(cliente),
                            sigla.isNull() ? QStringLiteral("null") : TextoSQL(sigla), Inteiro(nota("OPERACAO")),
                            Inteiro(nota("DEPARTAMENTO")), Inteiro(nota("USUARIO")), DataSQL(BancoDados, emissao),
                            DataSQL(BancoDados, emissao), DataSQL(BancoDados, vencimento), QStringLiteral("'P'"),
                            TextoSQL(historico), ValorSQL(valor), Inteiro(cond("BANCO")), TextoSQL(previsao),
                            Inteiro(origem), ValorSQL(Base_PCC_Titulo), DataSQL(BancoDados, DataAtual),
                            Inteiro(cond("CONDICAO"))};
  const QString comando = InsertTitulo(
      QStringLiteral("EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, REVENDA_COMPROMISSO, "
                     "TITULO, DUPLICATA, CLIENTE, SIGLA_IDENTIFICADORA, OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, "
                     "DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, PREVISAO, ORIGEM, "
                     "BASE_PCC, DTA_ULTIMA_ALTERACAO, CONDICAO"),
      valores);

  // 7 to 9. Cross reference, the title and its posting; then the trade-in's payable link.
  const TPedidoRefCruzada pedido = PedidoTituloPagar(NumeroOuMenosUm(cond("BANCO")), NumeroOuMenosUm(origem));
  const TLancamentoContabil lancamento = LancamentoDaNota(titulo, duplicata);
  if (!GravaTituloContabil(comando, Empresa, Revenda, IntegraContabil ? &pedido : nullptr, lancamento, cbPfMensagem))
    return;
  VinculaTituloPagarUsado(Empresa, Revenda);
}
