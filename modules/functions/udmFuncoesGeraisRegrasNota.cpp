// Invoice, transaction and payment rules of the general functions module: the questions billing,
// parts and workshop screens ask before they write an invoice or a payment, and the reserved
// balance given back at a cash closing.

#include <algorithm>

#include <QRegularExpression>
#include <QScopeGuard>

#include "common/zynutils/DataSetCopia.h"
#include "common/zynutils/SqlBuilders.h"
#include "common/zynutils/Textos.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Transaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;
using UConsultaValor::PrimeiroValor;

// Takes 64 bits so that both the company codes and the 18-digit keys of NumeroInteiro pass without
// narrowing. The result is plain digits with no thousands separator, so it can be joined into a
// statement without quotes.
QString N(qint64 v) { return QString::number(v); }

// A whole number typed by a screen and written into a statement: digits only (blanks around them
// allowed), anything else refused before it reaches the SQL.
qint64 NumeroInteiro(const QString &Texto) {
  // Eighteen digits at most keep the value below the qint64 limit of about 9.22e18, so the
  // conversion cannot overflow. " 0042 " gives 42; an empty text, "-5" and "1.0" are refused.
  static const QRegularExpression digitos(QStringLiteral("^\\s*[0-9]{1,18}\\s*\\z"));
  if (!digitos.match(Texto).hasMatch()) throw ZynUtils::ESQLValorInvalido(Texto);
  return Texto.trimmed().toLongLong();
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// Reads the blank-separated list kept for the current company and dealership and turns it into
// quoted codes joined by commas, ready for an SQL list: "V21  P30" becomes 'V21','P30'. An empty
// parameter gives an empty string, so a caller that puts the result between parentheses has to
// handle that case first.
QString TdmFuncoesGerais::ObtemTransacoesNaoConsiderar() {
  TAplicacao &apl = ContextoAplicacao();
  const QString parametro =
      UTabelaParametro::Le(Servidor().sdsAux, QStringLiteral("PEC_PARAMETRO"), QStringLiteral("TRANSACOES_NAO_MOVIMENTA"),
                           apl.Empresa(), apl.Revenda())
          .Valor()
          .toString();
  // Every code of the list counts: a second blank between two codes, or one before the first, is
  // no end of the list (the codes after it were taken as moving stock).
  QStringList codigos;
  for (const QString &campo : parametro.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    codigos << runtime::QuotedStr(campo);
  return codigos.join(QLatin1Char(','));
}

// The query looks for counterexamples: entry invoices of the operation, not cancelled, whose
// NFE_SITUACAO is something other than 'A'. An empty result is therefore the yes, and an operation
// with no entry invoice at all also passes.
bool TdmFuncoesGerais::NotasOrigemValidadasSefaz(int pfEmpresa, int pfRevenda, int pfOperacao) {
  TSQLDataSet &ds = Servidor().sdsAux;
  // sdsAux is shared by the methods of this module, so it is closed on every way out, exceptions
  // included. The guard runs after the return value has been computed, so IsEmpty still sees the
  // open result.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  return Abre(ds,
              QStringLiteral("select distinct coalesce(NFE_SITUACAO, 'N') from FAT_MOVIMENTO_CAPA where EMPRESA = :E "
                             "and REVENDA = :R and OPERACAO = :O and STATUS <> 'C' and TIPO_NF = 'E' and "
                             "NFE_SITUACAO <> 'A'"),
              {{"E", pfEmpresa}, {"R", pfRevenda}, {"O", pfOperacao}})
      .IsEmpty();
}

// Counts the payment conditions of one sale, narrowed by the query type: "D" leaves out TIPO_PAGTO
// 'D', "B" does the same and also asks for BLOQUEIA_CREDITO 'S', "A" keeps only A, B, H and R, and
// any other type counts them all. Without a contact or a proposal there is no sale to look up and
// the answer is 0.
int TdmFuncoesGerais::VerificaCondPagto(const QString &sPfTipoDeConsulta, const QString &sPfNrContato,
                                        const QString &sPfNrProposta) {
  if (sPfNrContato.isEmpty() && sPfNrProposta.isEmpty()) return 0;
  // The payment table is keyed by the proposal when one is given, else by the contact; only that
  // number goes into the key (pasting both together would name another sale).
  const bool proposta = !sPfNrProposta.isEmpty();
  // Proposal 12 with contact 345 reads VEI_PAGAMENTO where PROPOSTA = 12; contact 345 alone reads
  // OFI_FORMA_PAGAMENTO where CONTATO = 345.
  const qint64 chave = NumeroInteiro(proposta ? sPfNrProposta : sPfNrContato);
  // The contact does not enter the statement here, but a malformed one is still refused instead of
  // being silently ignored; the result is dropped on purpose.
  if (proposta && !sPfNrContato.isEmpty()) NumeroInteiro(sPfNrContato);
  TAplicacao &apl = ContextoAplicacao();
  QString sql = QStringLiteral("select count(FCP.CONDICAO) from ") +
                (proposta ? QStringLiteral("VEI_PAGAMENTO OFP") : QStringLiteral("OFI_FORMA_PAGAMENTO OFP")) +
                QStringLiteral(" join FAT_CONDICAO_PAGAMENTO FCP on FCP.EMPRESA = OFP.EMPRESA and FCP.CONDICAO = "
                               "OFP.CONDICAO where OFP.EMPRESA = ") +
                N(apl.Empresa()) + QStringLiteral(" and OFP.REVENDA = ") + N(apl.Revenda()) +
                (proposta ? QStringLiteral(" and OFP.PROPOSTA = ") : QStringLiteral(" and OFP.CONTATO = ")) + N(chave);
  // The filters below are appended to a where clause that is already open, so each must begin with
  // "and". "B" passes through this line and the next, which is how it gets both conditions.
  if (sPfTipoDeConsulta == u"D" || sPfTipoDeConsulta == u"B") sql += QStringLiteral(" and FCP.TIPO_PAGTO <> 'D' ");
  if (sPfTipoDeConsulta == u"B") sql += QStringLiteral(" and FCP.BLOQUEIA_CREDITO = 'S' ");
  if (sPfTipoDeConsulta == u"A") sql += QStringLiteral(" and FCP.TIPO_PAGTO IN ('A','B','H','R') ");
  return udmConexao::Conexao().ExecutaSQLInteger(sql);
}

// The referenced key matters only when the sale has a condition of type A, B, H or R. With none of
// them the answer is true whatever the key holds; with at least one, an empty key is a refusal,
// because EhNDAntecipacaoPagto answers false for it.
bool TdmFuncoesGerais::AdiantamentoReferenciadoOK(const QString &sPfChaveRef, const QString &sPfNrContato,
                                                  const QString &sPfNrProposta) {
  if (VerificaCondPagto(QStringLiteral("A"), sPfNrContato, sPfNrProposta) == 0) return true;
  TAplicacao &apl = ContextoAplicacao();
  return EhNDAntecipacaoPagto(apl.Empresa(), apl.Revenda(), sPfChaveRef);
}

// True when at least one invoice header of this company and dealership carries the access key with
// MODALIDADE 'E' and TIPO_NF_CREDDEB '06'. The key is bound as a parameter, being text from the
// caller, and a result without a value converts to 0, hence false.
bool TdmFuncoesGerais::EhNDAntecipacaoPagto(int pEmpresa, int pRevenda, const QString &sPfChaveRef) {
  if (sPfChaveRef.isEmpty()) return false;
  return PrimeiroValor(Servidor().sdsAux,
                       QStringLiteral("select count(*) from FAT_MOVIMENTO_CAPA where NFE_CHAVE_ACESSO = :CHAVE and "
                                      "EMPRESA = :E and REVENDA = :R and MODALIDADE = 'E' and TIPO_NF_CREDDEB = '06'"),
                       {{"CHAVE", sPfChaveRef}, {"E", pEmpresa}, {"R", pRevenda}})
             .toInt() > 0;
}

// Accepts the transaction when it has no linked types, when the vehicle has no invoice with STATUS
// 'F' in the company, or when the latest such invoice is of a linked type. Otherwise it returns
// false with the explanation in sPfMensErro.
bool TdmFuncoesGerais::VerificaTransacoesVinculadas(int iPfEmpresa, const QString &sPfVeiculo,
                                                    const QString &sPfTransacao, QString &sPfMensErro) {
  // Cleared before anything else, so a true result never leaves the text of an earlier call in the
  // caller's variable.
  sPfMensErro.clear();
  TSQLDataSet &ds = Servidor().sdsAux;
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });

  // The links are copied out of the dataset because the second query reuses sdsAux, while the
  // codes are needed for the comparison and again for the message. The description may be empty:
  // the left join keeps links whose type has no row of its own.
  struct Vinculo {
    QString codigo, descricao;
  };
  QList<Vinculo> vinculadas;
  {
    data::ClientDataSet &d =
        Abre(ds,
             QStringLiteral("select V.TIPO_TRANSACAO_VINCULADA, T.DES_TIPO_TRANSACAO from FAT_TIPO_TRANSACAO_VINCULADA V "
                            "left join FAT_TIPO_TRANSACAO T on T.TIPO_TRANSACAO = V.TIPO_TRANSACAO_VINCULADA where "
                            "V.TIPO_TRANSACAO = :T order by V.TIPO_TRANSACAO_VINCULADA"),
             {{"T", sPfTransacao}});
    for (d.First(); !d.Eof(); d.Next())
      vinculadas.push_back({d.Fields(0).AsString(), d.Fields(1).AsString()});
    ds.Close();
  }
  if (vinculadas.isEmpty()) return true;

  // The newest DTA_PROCESSAMENTO comes first, so the first row is the latest invoice. There is no
  // filter on dealership: invoices of the vehicle from every dealership of the company compete for
  // that place.
  data::ClientDataSet &d =
      Abre(ds,
           QStringLiteral("select MC.NUMERO_NOTA_FISCAL, MC.SERIE_NOTA_FISCAL, MC.TIPO_TRANSACAO, MC.DTA_ENTRADA_SAIDA "
                          "from FAT_MOVIMENTO_VEICULO MV join FAT_MOVIMENTO_CAPA MC on MC.EMPRESA = MV.EMPRESA and "
                          "MC.REVENDA = MV.REVENDA and MC.NUMERO_NOTA_FISCAL = MV.NUMERO_NOTA_FISCAL and "
                          "MC.SERIE_NOTA_FISCAL = MV.SERIE_NOTA_FISCAL and MC.TIPO_TRANSACAO = MV.TIPO_TRANSACAO and "
                          "MC.CONTADOR = MV.CONTADOR join VEI_VEICULO VE on VE.EMPRESA = MV.EMPRESA and VE.VEICULO = "
                          "MV.VEICULO where MV.EMPRESA = :E and MV.VEICULO = :V and MC.STATUS = 'F' order by "
                          "MC.DTA_PROCESSAMENTO desc"),
           {{"E", iPfEmpresa}, {"V", sPfVeiculo}});
  if (d.IsEmpty()) return true;
  d.First();
  const QString ultima = d.FieldByName(QStringLiteral("TIPO_TRANSACAO")).AsString();
  // Only the latest invoice decides. With links V07 and V21, a latest V21 passes, but a V21
  // followed by a later U10 is refused.
  for (const Vinculo &v : vinculadas)
    if (v.codigo == ultima) return true;

  QString m = QStringLiteral("Nota do tipo [") + sPfTransacao + QStringLiteral("] está vinculada as seguintes transações:") +
              kCrLf + kCrLf;
  for (const Vinculo &v : vinculadas) m += u'[' + v.codigo + QStringLiteral("] ") + v.descricao + kCrLf;
  // The dataset is still open on the row of the latest invoice, and the fields below depend on
  // that position. The date shown is DTA_ENTRADA_SAIDA, not the processing date that chose the
  // row.
  m += kCrLf + QStringLiteral("Última nota emitida para o veículo [") + sPfVeiculo + QStringLiteral("]:") + kCrLf +
       QStringLiteral("-Nota: ") + d.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsString() + kCrLf +
       QStringLiteral("-Série: ") + d.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).AsString() + kCrLf +
       QStringLiteral("-Transação: ") + ultima + kCrLf + QStringLiteral("-Data: ") +
       d.FieldByName(QStringLiteral("DTA_ENTRADA_SAIDA")).AsString() + kCrLf + kCrLf +
       QStringLiteral("*VERIFIQUE O CADASTRO DE TIPOS DE TRANSAÇÃO*") + kCrLf;
  sPfMensErro = m;
  return false;
}

// A fiscal code whose INDTOT is null counts as 1 and adds to the total; a result that is not valid
// gives false, as does any INDTOT other than 1.
bool TdmFuncoesGerais::TestaSomarAoTotalNF(const QString &pCodCFO) {
  const QString cfo = ZynUtils::NumeroSQL(pCodCFO).trimmed();
  TAplicacao &apl = ContextoAplicacao();
  const QVariant v = PrimeiroValor(
      Servidor().sdsAux,
      QStringLiteral("select coalesce(INDTOT, 1) from FAT_CODFISCAL_OPERACAO where EMPRESA = :E and REVENDA = :R and "
                     "CODFISCAL_OPERACAO = ") + cfo,
      {{"E", apl.Empresa()}, {"R", apl.Revenda()}});
  return v.isValid() && v.toInt() == 1;
}

QString TdmFuncoesGerais::DefineNumeroNota(const QString &sPfNumeroNF) {
  // Nine characters hold any invoice number; only the zeros that pad a longer text are dropped.
  // A significant character cut off named another invoice, so such a number is kept whole.
  if (sPfNumeroNF.size() < 10) return sPfNumeroNF;
  // The text has at least ten characters here, so the excess is never empty. "000123456789" has
  // the excess "000" and becomes "123456789"; "1000000012" has the excess "1" and comes back
  // whole.
  const QStringView excesso = QStringView(sPfNumeroNF).left(sPfNumeroNF.size() - 9);
  const bool soZeros = std::all_of(excesso.begin(), excesso.end(), [](QChar c) { return c == u'0'; });
  return soZeros ? sPfNumeroNF.right(9) : sPfNumeroNF;
}

// Modalities F and J qualify whatever the note type; E needs type 01, 05 or 07, and B only 05. So
// E with 06 and B with 01 are both false.
bool TdmFuncoesGerais::EntraComValoresRTCNaRetaguarda(const QString &sPfModadlidade,
                                                      const QString &sPfTipoNotaCredDeb) {
  const QString &m = sPfModadlidade, &t = sPfTipoNotaCredDeb;
  return m == u"F" || (m == u"E" && (t == u"01" || t == u"05" || t == u"07")) || (m == u"B" && t == u"05") ||
         m == u"J";
}

// Fields count from 1 and only the first character of the separator is used. Dots are removed from
// the field, so field 2 of "10;1.234,50;X" is "1234,50". A position outside the line gives an
// empty string, the same as a field that is present but empty.
QString TdmFuncoesGerais::BuscaValorCampo(const QString &LinhaArq, const QString &Separador, int Campo) {
  if (Separador.isEmpty() || Campo < 1) return QString();
  // Empty fields are kept, which holds the positions steady: in "a;;c" the letter c is still field
  // 3.
  const QStringList campos = LinhaArq.split(Separador.at(0));
  if (Campo > campos.size()) return QString();
  return QString(campos.at(Campo - 1)).remove(QLatin1Char('.'));
}

QString TdmFuncoesGerais::PegaDescricaoCategoria(const QString &pTipoCategPeca) {
  // Only the first character counts, and it is case-sensitive: "P1" gives the text of P, while "p"
  // and an empty text (taken as 0) fall to the default.
  switch (pTipoCategPeca.isEmpty() ? 0 : pTipoCategPeca.at(0).unicode()) {
    case 'A': return QStringLiteral("Acessórios");
    case 'C': return QStringLiteral("Combustíveis");
    case 'L': return QStringLiteral("Lubrificantes");
    case 'O': return QStringLiteral("Outros");
    case 'P': return QStringLiteral("Peças");
    case 'S': return QStringLiteral("Serviços");
    case 'V': return QStringLiteral("Veículos");
    default: return QStringLiteral("Item");
  }
}

// The coalesce makes the first entry of a contact number 1, and after a highest number of 7 the
// next is 8. A result below 1 is treated as a failed read: the user sees the connection's message
// and the method still returns 1.
int TdmFuncoesGerais::BuscaProximoNroLancamento(int Contato) {
  TAplicacao &apl = ContextoAplicacao();
  TdmConexao &dm = udmConexao::Conexao();
  const int r = dm.ExecutaSQLInteger(
      QStringLiteral("select coalesce(max(NRO_LANCAMENTO), 0) + 1 from OFI_PECA_SOLICITADA where EMPRESA = ") +
      N(apl.Empresa()) + QStringLiteral(" and REVENDA = ") + N(apl.Revenda()) + QStringLiteral(" and CONTATO = ") +
      N(Contato));
  if (r >= 1) return r;
  UAplicacao::MensagemDlg(dm.GetMensagemErro(), dialogs::Kind::Error, dialogs::Button::Ok);
  return 1;
}

// Gives back the reservations of one register day in two phases: the pending lines are read and
// copied, then each line has its balance update and its deletion run as a pair. A malformed
// register or date throws before any database access. A failure inside a pair is not passed to the
// caller; it is reported and the loop goes on with the next line.
void TdmFuncoesGerais::VerificaAtendemintosBalcaoPendentes(const QString &sPCaixa, const QString &sPDataCaixa) {
  const qint64 caixa = NumeroInteiro(sPCaixa);
  TDateTime dataCaixa = 0;
  if (!ZynUtils::LeDataSQL(sPDataCaixa, dataCaixa)) throw ZynUtils::ESQLValorInvalido(sPDataCaixa);

  // An attendance is stamped with the time it was opened: the register's day takes the whole day,
  // or only attendances opened at midnight would give their reservations back.
  TAplicacao &apl = ContextoAplicacao();
  TdmConexao &dm = udmConexao::Conexao();
  std::unique_ptr<data::ClientDataSet> pendentes;
  {
    TSQLDataSet &ds = Servidor().sdsAux;
    // The guard closes sdsAux at the end of this block, before the loop starts, so the loop works
    // from the copy alone.
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    // The day is a half-open interval: an attendance opened at 18:00 is the date plus 0.75 and is
    // taken, while midnight of the next day is not. Lines without an entry invoice are left out,
    // since that invoice is the key by which the balance is found.
    data::ClientDataSet &d = Abre(
        ds,
        QStringLiteral(
            "select FFC.CAIXA, CC.DTA_CONTATO, CC.CONTATO, PBB.SITUACAO, PBB.EMPRESA_NOTA_FISCAL_E, "
            "PBB.REVENDA_NOTA_FISCAL_E, PBB.NUMERO_NOTA_FISCAL_E, PBB.SERIE_NOTA_FISCAL_E, PBB.TIPO_TRANSACAO_E, "
            "PBB.CONTADOR_E, PBB.ORDEM_ITEM_NF_E, PBB.ITEM_ESTOQUE, PBB.QUANTIDADE from FAT_FRENTE_CAIXA FFC, "
            "CAC_CONTATO CC, PEC_PECA_BALCAO PBB where CC.EMPRESA = :E and CC.REVENDA = :R and PBB.EMPRESA = :E and "
            "PBB.REVENDA = :R and FFC.EMPRESA = :E and FFC.REVENDA = :R and CC.DTA_CONTATO >= :DATA and "
            "CC.DTA_CONTATO < :DIA_SEGUINTE and "
            "PBB.ATENDE_BALCAO = CC.CONTATO and PBB.SITUACAO = 'N' and PBB.NUMERO_NOTA_FISCAL_E is not null and "
            "FFC.CAIXA = :CAIXA"),
        {{"E", apl.Empresa()},
         {"R", apl.Revenda()},
         UConsultaValor::ParamDataHora("DATA", dataCaixa),
         UConsultaValor::ParamDataHora("DIA_SEGUINTE", dataCaixa + 1),
         {"CAIXA", QVariant(caixa), data::FieldType::LargeInt}});
    // Kept apart: the reads below reuse the module's datasets.
    if (!ZynUtils::CopiaDataSet(pendentes, d))
      throw runtime::Exception(QStringLiteral("Não foi possível ler os atendimentos de balcão pendentes."));
  }

  const QString kFormulario = QStringLiteral("Encerramento do Caixa");
  TSQLDataSetQuor &sds = dm.sdsTransacao;
  for (pendentes->First(); !pendentes->Eof(); pendentes->Next()) {
    const data::ClientDataSet &p = *pendentes;
    auto valor = [&p](const char *campo) { return p.FieldByName(QString::fromLatin1(campo)).Value(); };
    // The reservation goes back whole: quantities and the balance hold four decimals, and a
    // quantity written with two (2.4567 litres as 2.46) would leave the balance off for good.
    const QString saldo = QStringLiteral("update PEC_PECA_DUAS_TRIBUTACOES  set QTDE_SALDO = QTDE_SALDO + ") +
                          ZynUtils::FormataNumeroSQL(QStringLiteral("#########0.0000"),
                                                     p.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat()) +
                          QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ORDEM_ITEM_NF = :ORDEM "
                                         "and NUMERO_NOTA_FISCAL = :NOTA and SERIE_NOTA_FISCAL = :SERIE and "
                                         "TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR");
    // The contact is part of this key but not of the balance's: several attendances may hold
    // reservations against the same invoice line, and only the one being treated may lose its row.
    const QString apaga = QStringLiteral(
        "delete from PEC_PECA_BALCAO where EMPRESA_NOTA_FISCAL_E = :EMPRESA and REVENDA_NOTA_FISCAL_E = :REVENDA and "
        "ORDEM_ITEM_NF_E = :ORDEM and NUMERO_NOTA_FISCAL_E = :NOTA and SERIE_NOTA_FISCAL_E = :SERIE and "
        "TIPO_TRANSACAO_E = :TIPO and CONTADOR_E = :CONTADOR and ATENDE_BALCAO = :CONTATO");
    // Runs either statement with the values of the current pending line. Both share one table of
    // parameters, and a name the statement does not have is skipped: CONTATO exists only in the
    // deletion.
    auto executa = [&](const QString &comando) {
      // The statements must run on the same connection that InTransactionWhole is given below, or
      // the transaction would not cover them.
      sds.SQLConnection = &dm.SQLConnection;
      sds.Close();
      sds.SetCommandText(comando);
      const std::pair<const char *, const char *> valores[] = {
          {"EMPRESA", "EMPRESA_NOTA_FISCAL_E"}, {"REVENDA", "REVENDA_NOTA_FISCAL_E"}, {"ORDEM", "ORDEM_ITEM_NF_E"},
          {"NOTA", "NUMERO_NOTA_FISCAL_E"},     {"SERIE", "SERIE_NOTA_FISCAL_E"},     {"TIPO", "TIPO_TRANSACAO_E"},
          {"CONTADOR", "CONTADOR_E"},           {"CONTATO", "CONTATO"}};
      for (const auto &[param, campo] : valores)
        if (data::Param *pr = sds.Params().FindParam(QString::fromLatin1(param))) pr->SetValue(valor(campo));
      sds.ExecSQL();
    };
    // Both statements of one attendance stay together: a reservation is never deleted without its
    // quantity going back to the balance, nor its quantity given back while it stays to be given
    // back again. Inside a transaction the caller holds, a savepoint takes the pair back.
    QString falhou, mensagem, comando;
    try {
      data::InTransactionWhole(dm.SQLConnection, [&] {
        // The statement and its message are noted before each execution, so when one throws, the
        // handler reports the step that failed and not the other.
        comando = saldo;
        mensagem = QStringLiteral("Erro ao atualizar a quantidade de saldo da tabela PEC_PECA_DUAS_TRIBUTACOES");
        executa(saldo);
        comando = apaga;
        mensagem = QStringLiteral(
            "Erro deletar os Atendimentos de Balcão, da tabela PEC_PECA_BALCAO, que não foram enviados ao Frente de "
            "Caixa!");
        executa(apaga);
      });
    } catch (const std::exception &e) {
      // Caught inside the loop, so one failed pair does not keep the remaining lines from being
      // given back.
      falhou = data::ErrorText(e);
    }
    // Reported only after the pair's transaction has ended, outside the block that is undone on
    // failure. An empty text here means that both statements went through.
    if (!falhou.isEmpty() && udmGeral::dmGeral)
      udmGeral::dmGeral->MensagemErro(kFormulario, mensagem, comando, falhou, apl.Usuario(), apl.Empresa(),
                                      apl.Revenda(), apl.DataHora(false, true));
  }
}
