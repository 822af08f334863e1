// Costing-formula titles: the lines of a sold vehicle's costing formula that generate a payable or
// a receivable (the reserve fund included), from the issued invoice or from a direct-sale proposal,
// with the factory bonuses grouped from the shared-vehicle library's data.
#include <QScopeGuard>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Documentos.h"
#include "common/zynutils/QDUtils01.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "modules/functions/FichaSeguimento.h"
#include "modules/functions/udmVeiculoCompartilhado.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"

using namespace UIntegracaoFinanceira::Consultas;
using UIntegracaoFinanceira::TLancamentoContabil;
using UIntegracaoFinanceira::TPedidoRefCruzada;

namespace {

// Splits the bonus text into records in AgrupaBonus, and also ends the key made up for a record
// that has none. No key read from the text can contain it, because the split has already consumed
// it.
const QChar kSeparadorBonus(0x00A7);  // "§"

// A null column becomes the bare SQL word null, so the result can go unquoted into a values list;
// a column holding 0 stays 0.
QString Inteiro(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong()); }

// The amount that TIPO_VALOR names: "H" the historical one, otherwise the present one.
QString ValorDaLinha(const QString &Historico, const QString &Presente) {
  // A null TIPO_VALOR also falls to the else branch. ProcessaLinhasFormula makes the same choice
  // in code when it picks the amount to write, so the two must change together, or a row would be
  // filtered on one amount and titled with the other.
  return QStringLiteral("(case when FL.TIPO_VALOR = 'H' then %1 else %2 end)").arg(Historico, Presente);
}

// The vehicle and formula-line columns both entries select, after the invoice's or proposal's own.
const char *const kColunasVeiculoLinha =
    "VI.VEICULO, VI.CHASSI, FS.MODELO, FS.EDICAO, FS.PACOTE, FS.ANO_FABRICACAO, FS.ANO_MODELO, FS.PORTAS, "
    "VI.DTA_FAT_FABRICA, VI.DTA_VENDA, VI.EMPRESA, FL.GRUPO_BONUS, FL.GERAR_TITULO, FL.PREVISAO, FL.TIPO_VECTO, "
    "FL.DIAS_VECTO, FL.CLIENTE, FL.ORIGEM, FL.TIPO_VALOR, FL.INCIDENCIA, FL.TITULO_INDIVIDUAL_BONUS, "
    "FL.EXCLUI_TITULO_NA_DEVOLUCAO, FL.FORMULA, FL.LINHA_FORMULA, FL.REFERENCIA";

// Name and documents of a customer, for the history.
QString DadosCliente(const QString &Cliente) {
  // Subselects rather than joins, so that a customer with no row in one of these tables still gets
  // its formula line, with a null in that column. The writer relies on this: it takes CPF when
  // there is one, CGC otherwise.
  return QStringLiteral("(select C.NOME from FAT_CLIENTE C where C.CLIENTE = %1) as NOME, "
                        "(select PF.CPF from FAT_PESSOA_FISICA PF where PF.CLIENTE = %1) as CPF, "
                        "(select PJ.CGC from FAT_PESSOA_JURIDICA PJ where PJ.CLIENTE = %1) as CGC")
      .arg(Cliente);
}

// The invoice side of the formula rows: the costing lines union the reserve-fund line.
QString ComandoFormulaNota(int Empresa, int Revenda, int FatOperacao) {
  // These six columns come first in both halves of the union, and FORMULA and LINHA_FORMULA are
  // the 23rd and 24th of kColunasVeiculoLinha, which makes them 29 and 30 in the final order by. A
  // column added or removed ahead of them moves those positions.
  const QString nota = QStringLiteral(
      "MC.OPERACAO, MC.DEPARTAMENTO, MC.USUARIO, MC.NUMERO_NOTA_FISCAL, MC.CONTATO, MC.DTA_ENTRADA_SAIDA, ");
  // One row comes out per vehicle on the invoice, so each half repeats its formula lines for every
  // vehicle. Both halves append their own join for FL after this text.
  const QString juncoes = QStringLiteral(
      " from FAT_MOVIMENTO_CAPA MC join FAT_MOVIMENTO_VEICULO MV on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = "
      "MC.REVENDA and MV.NUMERO_NOTA_FISCAL = MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL "
      "and MV.TIPO_TRANSACAO = MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR join FAT_TIPO_TRANSACAO TT on "
      "TT.TIPO_TRANSACAO = MC.TIPO_TRANSACAO join VEI_VEICULO VI on VI.EMPRESA = MV.EMPRESA and VI.VEICULO = "
      "MV.VEICULO join ") + fichaseguimento::Juncao(QStringLiteral("FS"), QStringLiteral("VI"));
  // Refers to FL, which each half joins just before appending these conditions. Since GERAR_TITULO
  // is limited to P and R, the walk can treat whatever is not P as a receivable.
  const QString condicoes = QStringLiteral(
                                " where MC.EMPRESA = %1 and MC.REVENDA = %2 and MC.FATOPERACAO = %3 and TT.TIPO = "
                                "FL.TIPO_TRANSACAO and TT.SUBTIPO_TRANSACAO = 'N' and FL.GERAR_TITULO in ('P', 'R')")
                                .arg(Empresa)
                                .arg(Revenda)
                                .arg(FatOperacao);
  // A zero or null amount yields no row. An amount of 80.00 passes by itself; one of -80.00 passes
  // when the line has GERAR_TITULO_VALOR_NEGATIVO = 'S', and the walk then turns it positive.
  const auto sinal = [](const QString &Valor) {
    return QStringLiteral(" and (%1 > 0.00 or (%1 < 0.00 and FL.GERAR_TITULO_VALOR_NEGATIVO = 'S'))").arg(Valor);
  };
  // The costing half: its amounts and CLIENTE_FI come from the vehicle's costing row, matched to
  // the formula line by company, formula and line. Its column list has to stay in step with that
  // of the reserve-fund half, since a union pairs columns by position.
  const QString linhas =
      QStringLiteral("select ") + nota + QString::fromLatin1(kColunasVeiculoLinha) +
      QStringLiteral(", FL.GERAR_TITULO_VALOR_NEGATIVO, VC.CLIENTE_FI, MC.CLIENTE as CLIENTE_PROPOSTA, ") +
      DadosCliente(QStringLiteral("MC.CLIENTE")) +
      QStringLiteral(", VC.VAL_HISTORICO, VC.VAL_PRESENTE, MC.REVENDA_COMPROMISSO, 'N' as FUNDO_RESERVA") + juncoes +
      QStringLiteral(" join VEI_VEICULO_CUSTEIO VC on VC.EMPRESA = MV.EMPRESA and VC.VEICULO = MV.VEICULO join "
                     "VEI_FORMULA_LINHA FL on FL.EMPRESA = VC.EMPRESA and FL.FORMULA = VC.FORMULA and "
                     "FL.LINHA_FORMULA = VC.LINHA_FORMULA") +
      condicoes + sinal(ValorDaLinha(QStringLiteral("VC.VAL_HISTORICO"), QStringLiteral("VC.VAL_PRESENTE")));
  // The reserve-fund half has no costing row, so the formula line's own customer stands in as
  // CLIENTE_FI and the invoice's fund amount fills both value columns, making TIPO_VALOR
  // irrelevant. The literal in FUNDO_RESERVA lets the walk recognise these rows and keeps the
  // union from merging one with a costing row that is otherwise equal.
  const QString fundo =
      QStringLiteral("select ") + nota + QString::fromLatin1(kColunasVeiculoLinha) +
      QStringLiteral(", FL.GERAR_TITULO_VALOR_NEGATIVO, FL.CLIENTE as CLIENTE_FI, MC.CLIENTE as CLIENTE_PROPOSTA, ") +
      DadosCliente(QStringLiteral("MC.CLIENTE")) +
      QStringLiteral(", MC.VAL_FUNDO_RESERVA as VAL_HISTORICO, MC.VAL_FUNDO_RESERVA as VAL_PRESENTE, "
                     "MC.REVENDA_COMPROMISSO, 'S' as FUNDO_RESERVA") +
      juncoes +
      QStringLiteral(" join VEI_FORMULA_LINHA FL on FL.EMPRESA = VI.EMPRESA and FL.FORMULA = VI.FORMULA") + condicoes +
      QStringLiteral(" and FL.INCIDENCIA = '(' and FL.TIPO = 'B' and FL.STATUS = 'A'") +
      sinal(QStringLiteral("MC.VAL_FUNDO_RESERVA"));
  // Ordered by formula and line (columns 29 and 30), so the instalments follow the formula.
  return linhas + QStringLiteral(" union ") + fundo + QStringLiteral(" order by 29, 30");
}

// Gives the direct sale the column names the walk and the writers read from an invoice.
// GERAR_TITULO_VALOR_NEGATIVO and FUNDO_RESERVA are not selected: Campo returns null for them, so
// neither the negative rule nor the fund rule applies, and the filter keeps positive amounts
// alone. OPERACAO is null, which makes the writer fall back on the operation number it is given.
QString ComandoFormulaProposta(int Empresa, int Revenda, int Proposta, int Usuario) {
  // The lone %4 is filled by its own arg call before the other pieces are joined on, so the %1 to
  // %3 of the later text are untouched by it. The typed null gives OPERACAO a definite column
  // type.
  return QStringLiteral("select cast(null as integer) as OPERACAO, VI.DEPARTAMENTO, %4 as USUARIO, "
                        "VI.NUMERO_NOTA_VENDA_DIRETA as NUMERO_NOTA_FISCAL, VP.CONTATO, VI.DTA_VENDA as "
                        "DTA_ENTRADA_SAIDA, ")
             .arg(Usuario) +
         QString::fromLatin1(kColunasVeiculoLinha) +
         QStringLiteral(", VC.CLIENTE_FI, CC.CLIENTE as CLIENTE_PROPOSTA, ") + DadosCliente(QStringLiteral("CC.CLIENTE")) +
         QStringLiteral(", VC.VAL_HISTORICO, VC.VAL_PRESENTE, cast(null as numeric(2)) as REVENDA_COMPROMISSO "
                        "from VEI_PROPOSTA VP join CAC_CONTATO CC on CC.EMPRESA = VP.EMPRESA and CC.REVENDA = "
                        "VP.REVENDA and CC.CONTATO = VP.CONTATO join VEI_VEICULO_CUSTEIO VC on VC.EMPRESA = "
                        "VP.EMPRESA and VC.VEICULO = VP.VEICULO join VEI_VEICULO VI on VI.EMPRESA = VP.EMPRESA and "
                        "VI.VEICULO = VP.VEICULO join ") +
         fichaseguimento::Juncao(QStringLiteral("FS"), QStringLiteral("VI")) +
         QStringLiteral(" join VEI_FORMULA_LINHA FL on FL.EMPRESA = VC.EMPRESA and FL.FORMULA = VC.FORMULA and "
                        "FL.LINHA_FORMULA = VC.LINHA_FORMULA where VP.EMPRESA = %1 and VP.REVENDA = %2 and "
                        "VP.PROPOSTA = %3 and FL.GERAR_TITULO in ('P', 'R') and ")
             .arg(Empresa)
             .arg(Revenda)
             .arg(Proposta) +
         ValorDaLinha(QStringLiteral("VC.VAL_HISTORICO"), QStringLiteral("VC.VAL_PRESENTE")) +
         QStringLiteral(" > 0.00 order by FL.FORMULA, FL.LINHA_FORMULA");
}

// A date column as the platform writes a date-time; empty when null.
QString DataTexto(data::ClientDataSet &Ds, const char *Coluna) {
  // The null test comes first because CampoData turns a null into date 0, which would be written
  // as a real date instead of an empty text.
  return Campo(Ds, Coluna).isNull() ? QString() : runtime::DateTimeToStr(CampoData(Ds, Coluna));
}

// What the shared-vehicle library raised, for the user: the line stays without its title.
void AvisaFalhaVeiculo(TDBXCallback *cb, const QVariant &Veiculo, const std::exception &e) {
  // Reports and nothing more: the callers set Erro themselves and then skip the line.
  UEnviaCallback::Erro(
      cb, QStringLiteral("Fórmula de custeio do veículo %1: %2").arg(Veiculo.toString(), QString::fromUtf8(e.what())));
}

}  // namespace

// "S" aims at the month after Data and "C" at the month of Data itself; with any other type Dias
// is a plain number of days to add. For "S" and "C" Dias is a day of the month, and when it is
// zero or less the day of Data is kept.
TDateTime TdmIntegracaoFinanceiraServer::CalculaVencimentoFormula(const QString &TipoVecto, int Dias, TDateTime Data) {
  if (TipoVecto != u"S" && TipoVecto != u"C") return Data + Dias;
  int ano, mes, dia;
  runtime::DecodeDate(Data, ano, mes, dia);
  // The month advances inside the condition, so it moves for "S" alone. From 10 December 2023 with
  // Dias 0, month 13 becomes 1, the year becomes 2024 and the due date is 10 January 2024.
  if (TipoVecto == u"S" && ++mes > 12) {
    mes = 1;
    ++ano;
  }
  // The day is capped at the month's last one, since a date such as 31 February cannot be encoded.
  // With "S", Dias 31 and a Data of 15 January 2023, the result is 28 February 2023.
  const int ultimo = runtime::DayOf(ZynUtils::UltimoDiaTdt(runtime::EncodeDate(ano, mes, 1)));
  return runtime::EncodeDate(ano, mes, std::min(Dias > 0 ? Dias : dia, ultimo));
}

// Parses the text into records, then adds up runs of neighbouring records with the same key. With
// the separator between them, "1;A;C1;100", "1;A;C2;50" and "1;B;C3;30" give one group of 150 with
// "C1, C2" and one of 30 with "C3". Equal keys that are not adjacent form separate groups. Text
// without records gives an empty list, and one bad amount raises and discards the whole result.
QList<TdmIntegracaoFinanceiraServer::TGrupoBonus> TdmIntegracaoFinanceiraServer::AgrupaBonus(const QString &Dados) {
  struct TRegistro {
    QString Chave, Comunicado;
    double Valor;
  };
  QList<TRegistro> registros;
  for (const QString &bruto : Dados.split(kSeparadorBonus)) {
    const QString r = bruto.trimmed();
    if (r.isEmpty()) continue;  // a trailing separator is no record
    const QStringList campos = r.split(u';');
    // Fields are counted from 1, and a record that is too short yields an empty text for those it
    // lacks. The key is field 2, the notice number field 3 and the amount field 4.
    const auto campo = [&campos](int n) { return n <= campos.size() ? campos[n - 1] : QString(); };
    QString chave = campo(2).trimmed();
    // A record without a key must stand alone, so it gets its position followed by the separator.
    // Two neighbours with blank keys therefore never match each other, and a made-up key for
    // record 3 cannot equal a real key "3".
    if (chave.isEmpty()) chave = QString::number(registros.size() + 1) + kSeparadorBonus;
    // An amount left blank is none; one that is no number in the default settings ("1.500,00",
    // "12.5") is refused: read as 0 it dropped the bonus, or its group's title came out short.
    const QString texto = campo(4).trimmed();
    double valor = 0;
    // The message quotes the text as it was received and the notice it belongs to, so the user can
    // find the entry; AvisaFalhaVeiculo adds the vehicle.
    if (!texto.isEmpty() && !runtime::TryStrToFloat(texto, valor))
      throw runtime::Exception(QStringLiteral("valor de bônus inválido [%1] no comunicado [%2].")
                                   .arg(texto, campo(3).trimmed()));
    registros << TRegistro{chave, campo(3).trimmed(), valor};
  }
  QList<TGrupoBonus> grupos;
  if (registros.isEmpty()) return grupos;
  // A group whose entries cancel out owes nothing: a title of 0.00 would stay open for ever and
  // take an instalment number, so it is left out wherever the group stands.
  const auto fecha = [&grupos](const TGrupoBonus &g) {
    // Compared with a tolerance because sums of doubles seldom cancel to exactly zero: 0.1 + 0.2 -
    // 0.3 leaves a tiny remainder. Negative groups pass, as the caller decides what becomes of
    // them.
    if (std::abs(g.Valor) >= 0.001) grupos << g;
  };
  // Starting from the first record's key sends that record down the adding branch, so no empty
  // group is closed ahead of it.
  QString atual = registros.first().Chave;
  TGrupoBonus grupo;
  for (const TRegistro &r : registros) {
    if (r.Chave != atual) {
      // The finished group has to be closed before grupo is overwritten by the record that starts
      // the next one.
      fecha(grupo);
      grupo = TGrupoBonus{r.Valor, r.Comunicado};
      atual = r.Chave;
    } else {
      grupo.Valor += r.Valor;
      if (!grupo.Comunicados.isEmpty()) grupo.Comunicados += QStringLiteral(", ");
      grupo.Comunicados += r.Comunicado;
    }
  }
  // The loop closes a group when the key changes, so the last one is still pending here and would
  // be lost without this call.
  fecha(grupo);
  return grupos;
}

namespace {

// Both entries' walk over cdsInformacaoFormula: Tipo "V" the invoice, "D" the direct sale.
void ProcessaLinhasFormula(TdmIntegracaoFinanceiraServer &m, int Empresa, int Revenda, int FatOperacao,
                           const QString &BancoDados, TDBXCallback *cb, const QString &Tipo) {
  // The writers get no row as a parameter: they read the current record of this same dataset.
  // Nothing called during the walk may move its cursor or refill it, or titles would mix the data
  // of different lines.
  data::ClientDataSet &ds = m.cdsInformacaoFormula;
  const auto linha = [&ds](const char *c) { return Campo(ds, c); };
  // The reserve fund is the invoice's amount, not each vehicle's: on an invoice of several
  // vehicles the fund's lines go with one of them, the smallest code that has them, or the fund
  // would be owed once per vehicle.
  QVariant veiculoFundo;
  // A first pass over all the rows, because the smallest code is not known until the end. With
  // fund lines for vehicles 12 and 10 it settles on 10, and the second pass skips those of 12. It
  // stays null when there is no fund line, and then the skip test does not apply.
  for (ds.First(); !ds.Eof(); ds.Next())
    if (linha("FUNDO_RESERVA").toString() == u"S" &&
        (veiculoFundo.isNull() || linha("VEICULO").toLongLong() < veiculoFundo.toLongLong()))
      veiculoFundo = linha("VEICULO");
  TdmVeiculoCompartilhadoServer veiculos;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    if (linha("FUNDO_RESERVA").toString() == u"S" && linha("VEICULO").toLongLong() != veiculoFundo.toLongLong())
      continue;
    const bool pagar = linha("GERAR_TITULO").toString() == u"P";
    const auto grava = [&](double Valor, const QString &Comunicados) {
      if (pagar)
        m.GravaTituloFormulaPagar(Empresa, Revenda, FatOperacao, BancoDados, Valor, cb, Tipo, Comunicados);
      else
        m.GravaTituloFormulaReceber(Empresa, Revenda, FatOperacao, BancoDados, Valor, cb, Tipo, Comunicados);
    };
    // Bonus lines titled one by one take their amounts from the library's records, one title per
    // group, and not from the costing amount that let the row through the query. Every other line
    // gives a single title.
    if (linha("INCIDENCIA").toString() == u"U" && linha("TITULO_INDIVIDUAL_BONUS").toString() == u"S") {
      QString dados;
      QList<TdmIntegracaoFinanceiraServer::TGrupoBonus> grupos;
      try {
        veiculos.BuscaDadosBonusVeiculoCompartilhado(
            linha("VEICULO").toString(), linha("CHASSI").toString(), linha("MODELO").toString(),
            linha("EDICAO").toString(), linha("PACOTE").toString(), DataTexto(ds, "DTA_FAT_FABRICA"), DataTexto(ds, "DTA_VENDA"), linha("EMPRESA").toInt(), linha("ANO_FABRICACAO").toInt(),
            linha("ANO_MODELO").toInt(), linha("PORTAS").toInt(), linha("GRUPO_BONUS").toString(), 4, dados);
        // Grouping happens inside the try and before any title is written, so an invalid amount
        // leaves the line with no title at all rather than with some of them.
        grupos = TdmIntegracaoFinanceiraServer::AgrupaBonus(dados);
      } catch (const std::exception &e) {
        // A failure here costs this line its titles and no more: the walk goes on, and Erro tells
        // the caller that something was left out.
        m.Erro = true;
        AvisaFalhaVeiculo(cb, linha("VEICULO"), e);
        continue;
      }
      // A group that comes out negative follows the line's own rule for a negative amount: a
      // title of its absolute value with the switch (invoices only), none without it. Written as
      // it stood, it made an open title of a negative value that no payment could settle.
      const bool negativoGeraTitulo = Tipo == u"V" && linha("GERAR_TITULO_VALOR_NEGATIVO").toString() == u"S";
      for (const auto &g : grupos) {
        if (g.Valor > 0)
          grava(g.Valor, g.Comunicados);
        else if (negativoGeraTitulo)
          grava(-g.Valor, g.Comunicados);
      }
    } else {
      double valor = (linha("TIPO_VALOR").toString() == u"H" ? linha("VAL_HISTORICO") : linha("VAL_PRESENTE")).toDouble();
      // On an invoice a costing amount of -80.00 becomes a title of 80.00. The query has already
      // dropped negative amounts whose line lacks the switch, and the proposal's query drops them
      // all, so the value handed on is positive.
      if (Tipo == u"V" && valor < 0 && linha("GERAR_TITULO_VALOR_NEGATIVO").toString() == u"S") valor = -valor;
      grava(valor, QString());
    }
  }
}

// The writers' shared body; Pagar chooses the payable ("CP") or the receivable ("CR").
void GravaTituloFormula(TdmIntegracaoFinanceiraServer &m, bool Pagar, int Empresa, int Revenda, int FatOperacao,
                        const QString &BancoDados, double Valor, TDBXCallback *cb, const QString &Tipo,
                        const QString &Comunicados) {
  // Builds one title from the current formula row and hands its insert, cross reference and
  // posting to GravaTituloContabil. Failures caught along the way set Erro and end this title
  // without raising, so the walk can go on to the next line.
  data::ClientDataSet &ds = m.cdsInformacaoFormula;
  const auto linha = [&ds](const char *c) { return Campo(ds, c); };
  const QString tipoTitulo = Pagar ? QStringLiteral("CP") : QStringLiteral("CR");
  // For an invoice, FatOperacao goes to FATOPERACAO and the row's own operation to OPERACAO. For a
  // direct sale, FATOPERACAO is null and FatOperacao, the operation opened for the proposal, goes
  // to OPERACAO.
  const bool daNota = Tipo == u"N" || Tipo == u"V";

  // 1-3. Counterparty and instalment, past every number in use for it.
  ++m.ParcelasProcessadas;
  const QVariant clienteFi = linha("CLIENTE_FI");
  // The order is the row's CLIENTE_FI, then the formula line's customer, then the customer of the
  // invoice or proposal. With 0, 0 and 512 the title goes to 512.
  QVariant cliente = !clienteFi.isNull() && clienteFi.toLongLong() != 0 ? clienteFi : linha("CLIENTE");
  // A line's counterparty of 0 is none, as the costing row's is: the title went to customer 0.
  if (cliente.isNull() || cliente.toString().trimmed().isEmpty() || cliente.toLongLong() == 0)
    cliente = linha("CLIENTE_PROPOSTA");
  // Both are kept as SQL text because the search for a free instalment and the insert use them
  // alike.
  const QString sCliente = Inteiro(cliente), numeroNota = Inteiro(linha("NUMERO_NOTA_FISCAL"));
  // Reads the counter afresh at each call, so the loop below moves on until a number is free. If
  // the counter is 2 and "02" and "03" are taken for this customer and type, it stops at 3 + 1 and
  // the title gets "04". The counter belongs to the module, so the next title starts after that.
  const auto ocupada = [&] {
    return Linha(m.sdsAuxiliarA, QStringLiteral("select count(*) as QTD from FIN_TITULO where EMPRESA = %1 and REVENDA "
                                                "= %2 and TITULO = %3 and DUPLICATA = %4 and TIPO = %5 and CLIENTE = %6")
                                     .arg(Empresa)
                                     .arg(Revenda)
                                     .arg(numeroNota,
                                          TdmIntegracaoFinanceiraServer::TextoSQL(
                                              TdmIntegracaoFinanceiraServer::PreencheZerosEsquerda(m.ParcelasProcessadas, 2)),
                                          TdmIntegracaoFinanceiraServer::TextoSQL(tipoTitulo), sCliente))
               .value(QStringLiteral("QTD"))
               .toInt() > 0;
  };
  while (ocupada()) ++m.ParcelasProcessadas;
  // Taken after the loop, when the number is final; the title and its posting both carry this
  // text.
  const QString duplicata = TdmIntegracaoFinanceiraServer::PreencheZerosEsquerda(m.ParcelasProcessadas, 2);

  // 4. The vehicle's category, when the operation's invoice is a vehicle invoice.
  QString tipoItem = QStringLiteral("null"), categoria = QStringLiteral("null");
  // Has to run before the next test, which reads the dataset it loads. For an invoice that is not
  // a vehicle's, both columns keep the SQL word null.
  m.CarregaInformacaoNota(Empresa, Revenda, FatOperacao, Tipo);
  if (Campo(m.cdsInformacaoNota, "NOTA_VEICULO").toString() == u"S")
    m.TipoItemCategoriaVeiculo(Empresa, Revenda, FatOperacao, tipoItem, categoria);

  // 5. Title number.
  QString titulo = numeroNota;
  // Payables and direct sales keep the invoice number as title. The other receivables, when
  // NotaFiscalFatura is not S, share a number drawn from the FATURA sequence and held in
  // sPvFatura, so that later instalments stay under the same title.
  if (!Pagar && m.NotaFiscalFatura != u'S' && Tipo != u"D") {
    // As for the condition loop's receivables: a first title pushed past 1 still needs its number.
    if (m.ParcelasProcessadas == 1 || m.sPvFatura.isEmpty()) {
      try {
        m.sPvFatura = QString::number(m.ProximoNumeroTran(Empresa, Revenda, QStringLiteral("FIN_TITULO"),
                                                          QStringLiteral("FATURA")));
      } catch (const std::exception &) {
        // Without a number there can be no title, so the writer leaves before anything is
        // inserted. The instalment number already taken is not given back.
        m.Erro = true;
        return;
      }
    }
    titulo = m.sPvFatura;
  }

  // 6. Due date.
  const TDateTime emissao = runtime::DateOf(CampoData(ds, "DTA_ENTRADA_SAIDA"));
  TDateTime vencimento;
  // For type "R" the due date comes from the shared-vehicle library, which is given the vehicle,
  // the formula line and DataAtual. Any other type is worked out from the issue date by
  // CalculaVencimentoFormula.
  if (linha("TIPO_VECTO").toString() == u"R") {
    try {
      TdmVeiculoCompartilhadoServer veiculos;
      // The vehicle is read into this local object before the same object is asked for the
      // reference date.
      veiculos.LerVeiculoCompartilhado(Empresa, linha("VEICULO").toString(), false);
      vencimento = veiculos.BuscaReferenciaVeiculoCompartilhado(linha("VEICULO").toString(), linha("FORMULA").toString(),
                                                                Empresa, linha("LINHA_FORMULA").toInt(), m.DataAtual);
    } catch (const std::exception &e) {
      m.Erro = true;
      AvisaFalhaVeiculo(cb, linha("VEICULO"), e);
      return;
    }
  } else {
    vencimento = TdmIntegracaoFinanceiraServer::CalculaVencimentoFormula(linha("TIPO_VECTO").toString(),
                                                                         linha("DIAS_VECTO").toInt(), emissao);
  }

  // 7. History.
  QString documento;
  // A person's CPF wins over a company's CGC; with neither, the text has nothing before the
  // hyphen. Document and name are those of the invoice's or proposal's customer, who may differ
  // from the counterparty the title is issued to.
  if (!linha("CPF").isNull())
    documento = ZynUtils::FormataCPF(linha("CPF").toString());
  else if (!linha("CGC").isNull())
    documento = ZynUtils::FormataCNPJ(linha("CGC").toString());
  QString historico = QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : ") + linha("NUMERO_NOTA_FISCAL").toString() +
                      QStringLiteral(" OPERACAO: ") + QString::number(FatOperacao) + QStringLiteral("  CLIENTE: ") +
                      documento + u'-' + linha("NOME").toString() + QStringLiteral("  VEICULO: ") +
                      linha("VEICULO").toString() + QStringLiteral("  CHASSI: ") + linha("CHASSI").toString();
  if (!Comunicados.isEmpty()) historico += QStringLiteral(" NR. COMUNICADO(S) DA FÁBRICA: ") + Comunicados;

  // 8. Origin.
  QString origem;
  // The origin comes back as text that goes into the insert unquoted and is later converted to a
  // number for the cross reference.
  m.VerificaOrigem(Empresa, Revenda, origem, linha("ORIGEM").toString());

  m.ValorTotal = Valor;
  const QVariant operacaoLinha = linha("OPERACAO");
  // Pairs with valores by position: a column added here needs its value at the same place there.
  // Both lists hold the 27 common entries, and one more is appended to each according to the kind
  // of title.
  QStringList colunas{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("TIPO"),
                      QStringLiteral("TIPO_COBRANCA"), QStringLiteral("AUTORIZACAO"), QStringLiteral("STATUS"),
                      QStringLiteral("FATOPERACAO"), QStringLiteral("REVENDA_COMPROMISSO"), QStringLiteral("TITULO"),
                      QStringLiteral("DUPLICATA"), QStringLiteral("CLIENTE"), QStringLiteral("OPERACAO"),
                      QStringLiteral("DEPARTAMENTO"), QStringLiteral("USUARIO"), QStringLiteral("DTA_EMISSAO"),
                      QStringLiteral("DTA_CONTABIL"), QStringLiteral("DTA_VENCIMENTO"), QStringLiteral("PAGAR_RECEBER"),
                      QStringLiteral("HISTORICO"), QStringLiteral("VAL_TITULO"), QStringLiteral("BANCO"),
                      QStringLiteral("ORIGEM"), QStringLiteral("EXCLUI_TITULO_NA_DEVOLUCAO"),
                      QStringLiteral("ORIGEM_FORMULA_CUSTEIO"), QStringLiteral("DTA_ULTIMA_ALTERACAO"),
                      QStringLiteral("TIPO_ITEM"), QStringLiteral("CATEGORIA")};
  const QString data = TdmIntegracaoFinanceiraServer::DataSQL(BancoDados, emissao);
  // Keeps a null column as SQL null; the other values go through TextoSQL.
  const auto texto = [](const QVariant &v) {
    return v.isNull() ? QStringLiteral("null") : TdmIntegracaoFinanceiraServer::TextoSQL(v);
  };
  QStringList valores{QString::number(Empresa), QString::number(Revenda), TdmIntegracaoFinanceiraServer::TextoSQL(tipoTitulo),
                      QStringLiteral("'S'"), QStringLiteral("'S'"), QStringLiteral("'EM'"),
                      daNota ? QString::number(FatOperacao) : QStringLiteral("null"), Inteiro(linha("REVENDA_COMPROMISSO")),
                      titulo, TdmIntegracaoFinanceiraServer::TextoSQL(duplicata), sCliente,
                      daNota ? Inteiro(operacaoLinha) : QString::number(FatOperacao), Inteiro(linha("DEPARTAMENTO")),
                      Inteiro(linha("USUARIO")), data, data,
                      TdmIntegracaoFinanceiraServer::DataSQL(BancoDados, runtime::DateOf(vencimento)),
                      Pagar ? QStringLiteral("'P'") : QStringLiteral("'R'"),
                      TdmIntegracaoFinanceiraServer::TextoSQL(historico), TdmIntegracaoFinanceiraServer::ValorSQL(Valor),
                      QStringLiteral("null"), origem, texto(linha("EXCLUI_TITULO_NA_DEVOLUCAO")),
                      texto(linha("INCIDENCIA")), TdmIntegracaoFinanceiraServer::DataSQL(BancoDados, m.DataAtual),
                      tipoItem, categoria};
  if (Pagar) {
    // PREVISAO is cut to its first character, and a blank one counts as N. The column is written
    // for payables alone; receivables get IMPRESSAO in its place.
    const QString previsao = linha("PREVISAO").toString().left(1);
    colunas << QStringLiteral("PREVISAO");
    valores << TdmIntegracaoFinanceiraServer::TextoSQL(previsao.isEmpty() ? QStringLiteral("N") : previsao);
  } else {
    colunas << QStringLiteral("IMPRESSAO");
    valores << QStringLiteral("'N'");
  }

  // 9-12. Cross reference, the title and its posting; whatever raises there only sets Erro.
  TPedidoRefCruzada pedido;
  bool numero = false;
  const int origemInt = origem.toInt(&numero);
  // An origin that is not a whole number, such as the word null, is passed on as -1.
  pedido.Origem = numero ? origemInt : -1;
  pedido.TipoTitulo = tipoTitulo;
  pedido.Movimento = QStringLiteral("LC");
  pedido.Codigo = QStringLiteral("S");
  pedido.PagarReceber = Pagar ? QStringLiteral("P") : QStringLiteral("R");
  TLancamentoContabil lancamento;
  // A direct-sale row has no operation of its own, so the posting uses the one opened for the
  // proposal, the same number the title's OPERACAO column gets.
  lancamento.Operacao = lancamento.OperacaoMovimento = operacaoLinha.isNull() ? FatOperacao : operacaoLinha.toInt();
  lancamento.Usuario = linha("USUARIO").toInt();
  lancamento.DataMovimento = runtime::DateTimeToStr(CampoData(ds, "DTA_ENTRADA_SAIDA"));
  lancamento.Duplicata = duplicata;
  try {
    m.GravaTituloContabil(TdmIntegracaoFinanceiraServer::InsertTitulo(colunas.join(QStringLiteral(", ")), valores),
                          Empresa, Revenda, &pedido, lancamento, cb);
  } catch (const std::exception &) {
    m.Erro = true;
  }
}

}  // namespace

// The result is true even when no title was written; Erro is what shows a failure.
bool TdmIntegracaoFinanceiraServer::GravaTituloFormulaPagar(int Empresa, int Revenda, int FatOperacao,
                                                            const QString &BancoDados, double Valor,
                                                            TDBXCallback *cbPfMensagem, const QString &Tipo,
                                                            const QString &Comunicados) {
  GravaTituloFormula(*this, true, Empresa, Revenda, FatOperacao, BancoDados, Valor, cbPfMensagem, Tipo, Comunicados);
  return true;
}

// As with the payable, a caller has to look at Erro, not at the result, to learn whether the title
// was written.
bool TdmIntegracaoFinanceiraServer::GravaTituloFormulaReceber(int Empresa, int Revenda, int FatOperacao,
                                                              const QString &BancoDados, double Valor,
                                                              TDBXCallback *cbPfMensagem, const QString &Tipo,
                                                              const QString &Comunicados) {
  GravaTituloFormula(*this, false, Empresa, Revenda, FatOperacao, BancoDados, Valor, cbPfMensagem, Tipo, Comunicados);
  return true;
}

// Titles for the invoice's formula lines. Erro, the instalment counter, sPvFatura and DataAtual
// are used as they stand, so instalments continue from whatever the same object has already
// numbered.
void TdmIntegracaoFinanceiraServer::GeraTitulosFormulaCusteio(int Empresa, int Revenda, int FatOperacao,
                                                              const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  sdsInformacaoFormula.Close();
  sdsInformacaoFormula.SetCommandText(ComandoFormulaNota(Empresa, Revenda, FatOperacao));
  // The walk goes over the rows twice and the writers read their current record, so the whole
  // result is placed in cdsInformacaoFormula before either starts.
  CopiaPara(sdsInformacaoFormula, cdsInformacaoFormula);
  ProcessaLinhasFormula(*this, Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem, QStringLiteral("V"));
}

// Titles for a direct-sale proposal, run under a financial operation opened for it. Each return
// gives true, whether there were no lines, the operation failed or titles were written; Erro
// separates failure from the rest, while an exception from the setup or the query goes through to
// the caller.
bool TdmIntegracaoFinanceiraServer::PegaInformacaoFormulaVD(int Empresa, int Revenda, int Proposta, int Usuario,
                                                            const QString &DataProcessamento,
                                                            const QString &BancoDados, data::Connection &Conexao,
                                                            TDBXCallback *cbPfMensagem) {
  // Comes before the first query, so that every dataset SQLDataSets lists works on the caller's
  // connection.
  for (const auto &ds : SQLDataSets()) ds->SQLConnection = &Conexao;
  // The direct sale is an integration of its own: nothing of an earlier one's outcome, counters
  // or date carries over into its titles.
  Erro = false;
  // From zero, the first title tries instalment "01". The empty sPvFatura keeps a number drawn for
  // an earlier invoice from being reused.
  ParcelasProcessadas = 0;
  sPvFatura.clear();
  DataAtual = runtime::StrToDateTime(DataProcessamento);
  // Closes both in-memory datasets on every way out from here on, the early returns and exceptions
  // included.
  const auto fim = qScopeGuard([this] {
    cdsInformacaoFormula.Close();
    cdsInformacaoNota.Close();
  });
  sdsInformacaoFormula.Close();
  sdsInformacaoFormula.SetCommandText(ComandoFormulaProposta(Empresa, Revenda, Proposta, Usuario));
  CopiaPara(sdsInformacaoFormula, cdsInformacaoFormula);
  // Checked before the operation is opened, so a proposal without title lines does not leave an
  // operation with nothing under it.
  if (cdsInformacaoFormula.IsEmpty()) return true;
  // Its failure is read from Erro just below, which works because Erro was cleared above: a value
  // left from an earlier run would stop the titles of a good operation.
  const int operacao = GeraOperacaoFinanceira(Empresa, Revenda, BancoDados, Usuario, DataAtual, cbPfMensagem);
  // An operation that could not be opened (no number drawn, or its row refused: the number is
  // another operation's) takes no title: under it they would belong to that other operation.
  if (Erro) return true;
  // The "D" makes the writer leave FATOPERACAO null and keep the direct sale's invoice number as
  // title, and it switches off the rule that turns negative amounts into titles.
  ProcessaLinhasFormula(*this, Empresa, Revenda, operacao, BancoDados, cbPfMensagem, QStringLiteral("D"));
  return true;
}
