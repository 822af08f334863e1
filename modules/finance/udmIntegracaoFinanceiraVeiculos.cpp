// Payables of new vehicles bought from the factory: their due dates once the vehicle is sold (in
// calendar days, business days, or by a commercial policy that replaces the payable by
// instalments), their index on entry, and the notice to the users of a function.
#include <QSet>
#include <QThread>
#include <cmath>
#include <tuple>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/runtime/DateTime.h"

using namespace UIntegracaoFinanceira::Consultas;

namespace {

constexpr int kFuncaoAvisoTituloPagar = 286;
constexpr int kOrigensPorLista = 900;  // the most values one IN list may carry
constexpr double kTolerancia = 0.001;

QString Inteiro(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong()); }

// The new vehicles of the operation's invoice of kind Tipo ("S" sale, "E" entry), with their
// kind of commercialisation (TC, when the vehicle has one): the joins from MC on, and the filter.
struct TVeiculosNovos {
  QString Juncoes, Filtro;
};
TVeiculosNovos VeiculosNovosDaNota(int Empresa, int Revenda, int FatOperacao, const char *Tipo) {
  return {QStringLiteral(
              "from FAT_MOVIMENTO_CAPA MC join FAT_TIPO_TRANSACAO TT on TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO "
              "join FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = MC.REVENDA and "
              "MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and "
              "MV.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR "
              "join VEI_VEICULO VEI on VEI.EMPRESA = MV.EMPRESA and VEI.VEICULO = MV.VEICULO "
              "left join VEI_TIPO_COMERCIALIZACAO TC on TC.EMPRESA = VEI.EMPRESA and TC.TIPO_COMERCIALIZACAO = "
              "VEI.TIPO_COMERCIALIZACAO"),
          QStringLiteral(" where MC.EMPRESA = %1 and MC.REVENDA = %2 and MC.FATOPERACAO = %3 and VEI.NOVO_USADO = "
                         "'N' and TT.TIPO = '%4'")
              .arg(Empresa)
              .arg(Revenda)
              .arg(FatOperacao)
              .arg(QLatin1String(Tipo))};
}

// The origins of a stored comma-separated list as "(FT.ORIGEM in (...) or ...)", at most 900 values
// a list. The column is a number: anything else in the list names no title and is left out.
QString FiltroOrigens(const QString &Lista) {
  QStringList numeros;
  for (const QString &parte : Lista.split(u',', Qt::SkipEmptyParts)) {
    bool numero = false;
    const qint64 n = parte.trimmed().toLongLong(&numero);
    if (numero) numeros << QString::number(n);
  }
  if (numeros.isEmpty()) return QStringLiteral("1 = 0");
  QStringList grupos;
  for (qsizetype i = 0; i < numeros.size(); i += kOrigensPorLista)
    grupos << QStringLiteral("FT.ORIGEM in (%1)").arg(numeros.mid(i, kOrigensPorLista).join(u','));
  return u'(' + grupos.join(QStringLiteral(" or ")) + u')';
}

// Whole days between two dates, whichever comes first.
int DiasEntre(TDateTime A, TDateTime B) { return int(std::floor(std::abs(A - B) + 1e-9)); }

// "EMPRESA = ... and TIPO = ..." of the title in Linha.
QString ChaveTitulo(const QVariantMap &Linha) {
  const auto v = [&Linha](const char *c) { return Linha.value(QString::fromLatin1(c)); };
  return QStringLiteral("EMPRESA = %1 and REVENDA = %2 and TITULO = %3 and DUPLICATA = %4 and CLIENTE = %5 and "
                        "TIPO = %6")
      .arg(Inteiro(v("EMPRESA")), Inteiro(v("REVENDA")), Inteiro(v("TITULO")),
           TdmIntegracaoFinanceiraServer::TextoSQL(v("DUPLICATA")), Inteiro(v("CLIENTE")),
           TdmIntegracaoFinanceiraServer::TextoSQL(v("TIPO")));
}

}  // namespace

TDateTime TdmIntegracaoFinanceiraServer::DataProcessamentoAtual() const {
  return runtime::DateOf(Aplicacao ? Aplicacao->DataProcessamento() : DataAtual);
}

bool TdmIntegracaoFinanceiraServer::BuscaCondicaoPolitica(int Empresa, int Revenda, int Politica, int Dias) {
  const QVariantMap r = Linha(sdsAuxiliarA, QStringLiteral("select CONDICAO_PAGAMENTO from FIN_POLITICA_DIAS "
                                                           "where EMPRESA = %1 and REVENDA = %2 and "
                                                           "POLITICA_COMERCIALIZACAO = %3 and DIAS_INICIO <= %4 and "
                                                           "DIAS_FIM >= %4 order by DIAS_INICIO")
                                                .arg(Empresa)
                                                .arg(Revenda)
                                                .arg(Politica)
                                                .arg(Dias));
  if (r.isEmpty()) return false;
  iPvCondicaoPolitica = r.value(QStringLiteral("CONDICAO_PAGAMENTO")).toInt();
  return true;
}

void TdmIntegracaoFinanceiraServer::CarregaDiasCondicaoPolitica(int Empresa) {
  sdsCondicaoDiasPolitica.Close();
  sdsCondicaoDiasPolitica.SetCommandText(QStringLiteral("select QUANTIDADE_DIAS, PERAMORTIZA from FAT_CONDICAO_DIAS "
                                                        "where EMPRESA = %1 and CONDICAO = %2 order by "
                                                        "QUANTIDADE_DIAS")
                                             .arg(Empresa)
                                             .arg(iPvCondicaoPolitica));
  CopiaPara(sdsCondicaoDiasPolitica, cdsCondicaoDiasPolitica);
}

void TdmIntegracaoFinanceiraServer::AvisaUsuariosFuncao(int Funcao, const QString &Assunto, const QString &Mensagem,
                                                        const QString &BancoDados) {
  const QList<QVariantMap> usuarios = Linhas(
      sdsAuxiliar, QStringLiteral("select USUARIO from GER_FUNCAO_USUARIO where FUNCAO = %1 order by USUARIO").arg(Funcao));
  for (const QVariantMap &u : usuarios)
    GravaMensagem(DataProcessamentoAtual(), u.value(QStringLiteral("USUARIO")).toInt(), Assunto, Mensagem, BancoDados);
}

void TdmIntegracaoFinanceiraServer::GravaMensagem(TDateTime Dia, int Usuario, const QString &Assunto,
                                                  const QString &Mensagem, const QString &BancoDados) {
  const TDateTime agora = Relogio ? Relogio() : runtime::Now();
  const TDateTime quando = Dia + (agora - std::floor(agora));
  sdsIntegraFinanceiro.SetCommandText(
      QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, MENSAGEM, "
                     "SITUACAO) values (%1, 0, %2, %3, %4, 'N')")
          .arg(DataHoraSQL(BancoDados, quando), QString::number(Usuario), TextoSQL(Assunto), TextoSQL(Mensagem)));
  sdsIntegraFinanceiro.ExecSQL(true);
  // The message's key holds the time to the second: the next one must not share it.
  if (Pausa)
    Pausa(1000);
  else
    QThread::msleep(1000);
}

void TdmIntegracaoFinanceiraServer::AplicaPoliticaComercializacao(int Empresa, int Revenda, int Operacao,
                                                                  int Politica, const QString &BancoDados) {
  const auto executa = [this](const QString &Comando) {
    sdsIntegraFinanceiro.SetCommandText(Comando);
    sdsIntegraFinanceiro.ExecSQL(true);
  };
  try {
    // 1. Titles that are no longer open cannot be re-dated: their users are told so. The new
    // instalments follow the highest numbered duplicate.
    int ultimaParcela = 0;
    const QList<QVariantMap> pagar = Linhas(
        sdsAuxiliarA, QStringLiteral("select TITULO, DUPLICATA, CLIENTE, STATUS from FIN_TITULO where EMPRESA = %1 and "
                                     "REVENDA = %2 and OPERACAO = %3 and TIPO = 'CP' order by DUPLICATA")
                          .arg(Empresa)
                          .arg(Revenda)
                          .arg(Operacao));
    for (const QVariantMap &t : pagar) {
      const QString duplicata = t.value(QStringLiteral("DUPLICATA")).toString();
      if (t.value(QStringLiteral("STATUS")).toString() != u"EM")
        AvisaUsuariosFuncao(kFuncaoAvisoTituloPagar, QStringLiteral("AVISO DE TRANSF. TÍTULO A PAGAR"),
                            QStringLiteral("O título a pagar: <") + t.value(QStringLiteral("TITULO")).toString() +
                                u'-' + duplicata + QStringLiteral("> do fornecedor: <") +
                                QString::number(t.value(QStringLiteral("CLIENTE")).toLongLong()) +
                                QStringLiteral("> não pode ser alterado a data de emissão e data contábil, por estar") +
                                QStringLiteral(" com a situação diferente de EM-Emitida."),
                            BancoDados);
      bool numero = false;
      const int n = duplicata.trimmed().toInt(&numero);
      if (numero) ultimaParcela = n;
    }

    // 2. Exactly one open payable of the policy's origins, or nothing is replaced.
    sdsAuxiliarB.Close();
    sdsAuxiliarB.SetCommandText(
        QStringLiteral("select EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, FATOPERACAO, OPERACAO, "
                       "DEPARTAMENTO, USUARIO, DTA_EMISSAO, DTA_CONTABIL, VAL_TITULO, HISTORICO, BANCO, ORIGEM, "
                       "BASE_PCC from FIN_TITULO FT where EMPRESA = %1 and REVENDA = %2 and OPERACAO = %3 and TIPO = "
                       "'CP' and STATUS = 'EM' and exists (select 1 from FIN_POLITICA_ORIGEM PO where PO.EMPRESA = "
                       "FT.EMPRESA and PO.REVENDA = FT.REVENDA and PO.ORIGEM = FT.ORIGEM and "
                       "PO.POLITICA_COMERCIALIZACAO = %4)")
            .arg(Empresa)
            .arg(Revenda)
            .arg(Operacao)
            .arg(Politica));
    CopiaPara(sdsAuxiliarB, cdsTitulosPolitica);
    if (cdsTitulosPolitica.RecordCount() != 1) return;
    QVariantMap titulo;
    for (int i = 0; i < cdsTitulosPolitica.FieldCount(); ++i)
      titulo.insert(cdsTitulosPolitica.Fields(i).FieldName(), cdsTitulosPolitica.Fields(i).Value());
    const auto campo = [&titulo](const char *c) { return titulo.value(QString::fromLatin1(c)); };
    const auto data = [&](const char *c) {
      return campo(c).isNull() ? QStringLiteral("null") : DataSQL(BancoDados, CampoData(cdsTitulosPolitica, c));
    };
    const QString chave = ChaveTitulo(titulo);
    // What the instalments owe is what the payable still owes: its devolutions go with it below,
    // and the instalments of its whole value would owe what was already given back once more.
    const double devolvido =
        Linha(sdsAuxiliarA, QStringLiteral("select sum(VAL_DEVOLUCAO) as DEVOLVIDO from FIN_DEVOLUCAO where ") + chave)
            .value(QStringLiteral("DEVOLVIDO"))
            .toDouble();
    const double total = ZynUtils::ArredondaSimples(-2, campo("VAL_TITULO").toDouble() - devolvido);
    if (total < kTolerancia) return;
    // The payable's withholding base goes with its value: each instalment bears its share, the
    // last what the others left, so that the instalments together bear it once.
    const bool temBase = !campo("BASE_PCC").isNull();
    const double base = campo("BASE_PCC").toDouble();
    double baseLancada = 0;
    // A condition without instalments has nothing to put in the payable's place: removing it would
    // take the debt out of the payables.
    CarregaDiasCondicaoPolitica(Empresa);
    if (cdsCondicaoDiasPolitica.RecordCount() == 0) return;

    // 3. The payable's copy replaces an earlier one; the payable goes with what hangs on it.
    executa(QStringLiteral("delete from FIN_TITULO_ORIGEM where ") + chave);
    executa(QStringLiteral(
                "insert into FIN_TITULO_ORIGEM (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, TIPO_COBRANCA, "
                "DEPARTAMENTO, BANCO, USUARIO, OPERACAO, ORIGEM, DTA_EMISSAO, DTA_VENCIMENTO, DTA_CONTABIL, "
                "VAL_TITULO, PAGAR_RECEBER, AUTORIZACAO, HISTORICO, STATUS, FATOPERACAO, USUARIO_PREVISAO, "
                "DIG_AGENCIA_FAVORECIDO, CODIGO_RECEITA_TRIBUTO, MES_ANO_COMPETENCIA, VAL_PREVISTO_PAGTO_INSS, "
                "VAL_OUTRAS_ENTIDADES, ATUALIZACAO_MONETARIA, PERIODO_APURACAO, NUMERO_REFERENCIA, "
                "VAL_RECEITA_BRUTA_ACUM, PERC_RECEITA_BRUTA_ACUM, ANO_BASE, RENAVAM, UF_PLACA, CODIGO_MUNICIPIO, "
                "PLACA_VEICULO, OPCAO_PAGAMENTO, OPCAO_RETIRADA_CRVL, REVENDA_COMPROMISSO) "
                "select EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, 'CP', TIPO_COBRANCA, DEPARTAMENTO, BANCO, "
                "USUARIO, OPERACAO, ORIGEM, DTA_EMISSAO, DTA_VENCIMENTO, DTA_CONTABIL, VAL_TITULO, 'P', 'N', "
                "SUBSTR(HISTORICO, 1, 200), 'EM', FATOPERACAO, USUARIO, DIG_AGENCIA_FAVORECIDO, "
                "CODIGO_RECEITA_TRIBUTO, MES_ANO_COMPETENCIA, VAL_PREVISTO_PAGTO_INSS, VAL_OUTRAS_ENTIDADES, "
                "ATUALIZACAO_MONETARIA, PERIODO_APURACAO, NUMERO_REFERENCIA, VAL_RECEITA_BRUTA_ACUM, "
                "PERC_RECEITA_BRUTA_ACUM, ANO_BASE, RENAVAM, UF_PLACA, CODIGO_MUNICIPIO, PLACA_VEICULO, "
                "OPCAO_PAGAMENTO, OPCAO_RETIRADA_CRVL, REVENDA_COMPROMISSO from FIN_TITULO where ") +
            chave);
    for (const char *tabela : {"FIN_DEVOLUCAO", "VWB_NOTAS_FA3", "FIN_TITULO"})
      executa(QStringLiteral("delete from %1 where ").arg(QLatin1String(tabela)) + chave);

    // 4. One instalment per day of the policy's condition; the last takes what the others left.
    const TDateTime processamento = DataProcessamentoAtual();
    const int parcelas = cdsCondicaoDiasPolitica.RecordCount();
    double lancado = 0;
    int parcela = 0;
    for (cdsCondicaoDiasPolitica.First(); !cdsCondicaoDiasPolitica.Eof(); cdsCondicaoDiasPolitica.Next()) {
      ++parcela;
      ++ultimaParcela;
      const double valor =
          parcela == parcelas
              ? total - lancado
              : ZynUtils::ArredondaSimples(-2, Campo(cdsCondicaoDiasPolitica, "PERAMORTIZA").toDouble() * total / 100);
      lancado += valor;
      const double baseParcela = parcela == parcelas ? base - baseLancada
                                                     : ZynUtils::ArredondaSimples(-2, base * valor / total);
      baseLancada += baseParcela;
      const QStringList valores{
          Inteiro(campo("EMPRESA")), Inteiro(campo("REVENDA")), Inteiro(campo("FATOPERACAO")), QStringLiteral("'CP'"),
          QStringLiteral("'S'"), QStringLiteral("'S'"), QStringLiteral("'EM'"), Inteiro(campo("TITULO")),
          TextoSQL(PreencheZerosEsquerda(ultimaParcela, 2)), Inteiro(campo("CLIENTE")), Inteiro(campo("OPERACAO")),
          Inteiro(campo("DEPARTAMENTO")), Inteiro(campo("USUARIO")), data("DTA_EMISSAO"), data("DTA_CONTABIL"),
          DataSQL(BancoDados, processamento + Campo(cdsCondicaoDiasPolitica, "QUANTIDADE_DIAS").toInt()),
          QStringLiteral("'P'"), campo("HISTORICO").isNull() ? QStringLiteral("null") : TextoSQL(campo("HISTORICO")),
          ValorSQL(valor), Inteiro(campo("BANCO")), QStringLiteral("'N'"), Inteiro(campo("ORIGEM")),
          temBase ? ValorSQL(baseParcela) : QStringLiteral("null"),
          DataSQL(BancoDados, processamento)};
      executa(QStringLiteral("insert into FIN_TITULO (EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, "
                             "AUTORIZACAO, STATUS, TITULO, DUPLICATA, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, "
                             "DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, "
                             "BANCO, PREVISAO, ORIGEM, BASE_PCC, DTA_ULTIMA_ALTERACAO) values (%1)")
                  .arg(valores.join(QStringLiteral(", "))));
    }
  } catch (const std::exception &) {
    Erro = true;
  }
}

void TdmIntegracaoFinanceiraServer::AtualizaVencimentoTituloVeiculo(int Empresa, int Revenda, int FatOperacao,
                                                                    const QString &BancoDados,
                                                                    TDBXCallback *cbPfMensagem) {
  // 1. Defaults of the dealership.
  bool emVigor = false;
  int dias = 0, carencia = 0;
  QString tipoDias;
  QVariant politica;
  const auto toma = [&](const QVariantMap &r) {
    const QVariant d = r.value(QStringLiteral("DIAS_VENCIMENTO_VEICULO"));
    const QVariant p = r.value(QStringLiteral("POLITICA_COMERCIALIZACAO"));
    if (d.isNull() && p.isNull()) return;
    dias = d.toInt();
    tipoDias = r.value(QStringLiteral("TIPO_DIAS_VENCIMENTO")).toString();
    politica = p;
    carencia = r.value(QStringLiteral("DIAS_CARENCIA")).toInt();
    emVigor = true;
  };
  toma(LinhaParametro(sdsParametro, QStringLiteral("FIN_PARAMETRO"),
                      QStringLiteral("DIAS_VENCIMENTO_VEICULO, TIPO_DIAS_VENCIMENTO, POLITICA_COMERCIALIZACAO, "
                                     "DIAS_CARENCIA"),
                      Empresa, Revenda));

  // 2. The title origins of the sold vehicle's kind of commercialisation.
  const TVeiculosNovos veiculos = VeiculosNovosDaNota(Empresa, Revenda, FatOperacao, "S");
  const QVariantMap tipo = Linha(sdsAuxiliarA, QStringLiteral("select TC.ORIGEM, TC.DIAS_VENCIMENTO_VEICULO, "
                                                              "TC.POLITICA_COMERCIALIZACAO ") +
                                                   veiculos.Juncoes + veiculos.Filtro +
                                                   QStringLiteral(" order by MV.VEICULO"));
  QString origens;
  if (!tipo.value(QStringLiteral("DIAS_VENCIMENTO_VEICULO")).isNull() ||
      !tipo.value(QStringLiteral("POLITICA_COMERCIALIZACAO")).isNull())
    origens = tipo.value(QStringLiteral("ORIGEM")).toString().trimmed();

  // 3. The open payables of each sold vehicle's entry invoice, largest first.
  QString sql = QStringLiteral(
                    "select FT.EMPRESA, FT.REVENDA, FT.TITULO, FT.DUPLICATA, FT.CLIENTE, FT.TIPO, FT.OPERACAO, "
                    "FT.VAL_TITULO, MC.DTA_ENTRADA_SAIDA as DTA_VENDA, NE.DTA_DOCUMENTO, NE.DTA_ENTRADA_SAIDA as DTA_ENTRADA, "
                    "TC.DIAS_VENCIMENTO_VEICULO, "
                    "TC.TIPO_DIAS_VENCIMENTO, TC.POLITICA_COMERCIALIZACAO, TC.DIAS_CARENCIA, "
                    "(select max(FB.DIAS_VENCTO_APOS_VENDA) from VEI_GARANTIA_BANCARIA GB join FIN_BANCO FB on "
                    "FB.EMPRESA = GB.EMPRESA and FB.REVENDA = GB.REVENDA and FB.BANCO = GB.BANCO where GB.EMPRESA = "
                    "FT.EMPRESA and GB.REVENDA = FT.REVENDA and GB.OPERACAO = FT.OPERACAO) as DIAS_GARANTIA ") +
                veiculos.Juncoes +
                QStringLiteral(
                    " join FAT_MOVIMENTO_CAPA NE on NE.EMPRESA = VEI.EMPRESA_NFENTRADA and NE.REVENDA = "
                    "VEI.REVENDA_NFENTRADA and NE.NUMERO_NOTA_FISCAL = VEI.NUMERO_NOTA_NFENTRADA and "
                    "NE.SERIE_NOTA_FISCAL = VEI.SERIE_NOTA_NFENTRADA and NE.TIPO_TRANSACAO = "
                    "VEI.TIPO_TRANSACAO_NFENTRADA and NE.CONTADOR = VEI.CONTADOR_NFENTRADA "
                    "join FIN_TITULO FT on FT.EMPRESA = NE.EMPRESA and FT.REVENDA = NE.REVENDA and FT.OPERACAO = "
                    "NE.OPERACAO") +
                veiculos.Filtro +
                QStringLiteral(" and FT.TIPO in ('CP', 'AD') and FT.STATUS = 'EM'");
  if (!origens.isEmpty()) sql += QStringLiteral(" and ") + FiltroOrigens(origens);
  sql += QStringLiteral(" order by FT.VAL_TITULO desc, FT.TITULO, FT.DUPLICATA");
  const QList<QVariantMap> titulos = Linhas(sdsAuxiliarA, sql);

  // Without origins the largest payable of an entry invoice stands for its vehicle: one per entry
  // operation, so a sale of several vehicles re-dates each vehicle's, not only the first one's.
  // Each entry operation starts again from the dealership's values: one vehicle's kind or
  // guarantee bank never dates another vehicle's payables, and a policy decides for its own
  // vehicle only.
  const auto padrao = std::make_tuple(emVigor, dias, carencia, tipoDias, politica);
  QSet<QString> operacoesDatadas, operacoesDaPolitica;
  for (const QVariantMap &t : titulos) {
    const auto v = [&t](const char *c) { return t.value(QString::fromLatin1(c)); };
    const QString operacao = Inteiro(v("REVENDA")) + u'/' + Inteiro(v("OPERACAO"));
    if (operacoesDaPolitica.contains(operacao) || (origens.isEmpty() && operacoesDatadas.contains(operacao))) continue;
    operacoesDatadas.insert(operacao);
    // 4. The vehicle's kind and the guarantee bank replace the dealership's values; the titles of
    // one entry operation share both.
    std::tie(emVigor, dias, carencia, tipoDias, politica) = padrao;
    toma(t);
    if (!v("DIAS_GARANTIA").isNull()) {
      dias = v("DIAS_GARANTIA").toInt();
      emVigor = true;
    }
    if (emVigor) {
      const TDateTime venda = runtime::DateOf(v("DTA_VENDA").toDouble());
      // An entry invoice without a document date counts from its entry date (not from 30/12/1899),
      // for its days in stock and its grace alike.
      const TDateTime documento =
          runtime::DateOf((v("DTA_DOCUMENTO").isNull() ? v("DTA_ENTRADA") : v("DTA_DOCUMENTO")).toDouble());
      // 5. A policy decides for this title and every later one of its operation, found or not.
      if (tipoDias == u"P" && !politica.isNull()) {
        if (BuscaCondicaoPolitica(Empresa, Revenda, politica.toInt(), DiasEntre(venda, documento)))
          AplicaPoliticaComercializacao(Empresa, Revenda, v("OPERACAO").toInt(), politica.toInt(), BancoDados);
        operacoesDaPolitica.insert(operacao);
        continue;
      }
      TDateTime vencimento = venda;
      if (tipoDias == u"U") {
        if (!SomaDiasUteis(Empresa, Revenda, BancoDados, vencimento, dias, cbPfMensagem)) return;
      } else {
        vencimento += dias;
      }
      if (vencimento < documento + carencia) vencimento = documento + carencia;
      ExecutaRegistrandoFalha(QStringLiteral("update FIN_TITULO set DTA_VENCIMENTO = %1 where EMPRESA = %2 and REVENDA "
                                             "= %3 and CLIENTE = %4 and TITULO = %5 and DUPLICATA = %6 and TIPO in "
                                             "('CP', 'AD')")
                                  .arg(DataSQL(BancoDados, vencimento), QString::number(Empresa),
                                       Inteiro(v("REVENDA")), Inteiro(v("CLIENTE")), Inteiro(v("TITULO")),
                                       TextoSQL(v("DUPLICATA"))));
    }
  }
}

void TdmIntegracaoFinanceiraServer::AtualizaIndiceTitulosVeiculo(int Empresa, int Revenda, int FatOperacao,
                                                                 const QString &) {
  const QVariantMap par =
      LinhaParametro(sdsParametro, QStringLiteral("FIN_PARAMETRO"), QStringLiteral("INDICE, TIPO_INDICE"), Empresa, Revenda);
  QVariant indice = par.value(QStringLiteral("INDICE")), tipoIndice = par.value(QStringLiteral("TIPO_INDICE"));
  const TVeiculosNovos veiculos = VeiculosNovosDaNota(Empresa, Revenda, FatOperacao, "E");
  const QVariantMap t = Linha(
      sdsAuxiliarA,
      QStringLiteral("select FT.REVENDA, FT.CLIENTE, FT.TITULO, FT.OPERACAO, TC.INDICE, TC.TIPO_INDICE ") +
          veiculos.Juncoes +
          QStringLiteral(" join FIN_TITULO FT on FT.EMPRESA = MC.EMPRESA and FT.REVENDA = MC.REVENDA and FT.OPERACAO = "
                         "MC.OPERACAO") +
          veiculos.Filtro +
          QStringLiteral(" and FT.TIPO = 'CP' and FT.STATUS = 'EM' order by FT.TITULO, FT.DUPLICATA"));
  if (t.isEmpty()) return;
  if (!t.value(QStringLiteral("INDICE")).isNull()) indice = t.value(QStringLiteral("INDICE"));
  if (!t.value(QStringLiteral("TIPO_INDICE")).isNull()) tipoIndice = t.value(QStringLiteral("TIPO_INDICE"));
  QStringList atribuicoes;
  if (!indice.isNull()) atribuicoes << QStringLiteral("INDICE = ") + Inteiro(indice);
  if (!tipoIndice.isNull()) atribuicoes << QStringLiteral("TIPO_INDICE = ") + TextoSQL(tipoIndice);
  if (atribuicoes.isEmpty()) return;
  // Every open instalment of that payable (its supplier, number and operation) owes by the index:
  // only the first took it, so a purchase in two instalments left the second without one.
  ExecutaRegistrandoFalha(QStringLiteral("update FIN_TITULO set %1 where EMPRESA = %2 and REVENDA = %3 and CLIENTE = "
                                         "%4 and TITULO = %5 and OPERACAO = %6 and TIPO = 'CP' and STATUS = 'EM'")
                              .arg(atribuicoes.join(QStringLiteral(", ")), QString::number(Empresa),
                                   Inteiro(t.value(QStringLiteral("REVENDA"))), Inteiro(t.value(QStringLiteral("CLIENTE"))),
                                   Inteiro(t.value(QStringLiteral("TITULO"))),
                                   Inteiro(t.value(QStringLiteral("OPERACAO")))));
}
