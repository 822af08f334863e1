// Balances of the entry batches of parts kept under two taxations, moved when a workshop order or
// budget uses, returns or removes such a part. The balance statement is written out (quantity
// with two to four decimals, texts through the literal quoting) because the process log keeps it
// as run.

#include "modules/stock/parts/SaldosDuasTributacoes.h"

#include <QScopeGuard>
#include <algorithm>
#include <vector>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLConnection.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/tax/twotax/LogBitributacao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

using UConsultaUnidade::Abre;
using UConsultaUnidade::Executa;

namespace {

// One entry batch's key.
struct Lote {
  int empresa = 0, revenda = 0, nota = 0;
  QString serie, tipo;
  int contador = 0, item = 0, ordem = 0;
};

Lote LoteDaLinha(const data::ClientDataSet &c, const QString &Item) {
  const auto i = [&c](const char *n) { return c.FieldByName(QLatin1String(n)).Value().toInt(); };
  const auto t = [&c](const char *n) { return c.FieldByName(QLatin1String(n)).Value().toString(); };
  return {i("EMPRESA_NOTA_FISCAL_E"), i("REVENDA_NOTA_FISCAL_E"), i("NUMERO_NOTA_FISCAL_E"), t("SERIE_NOTA_FISCAL_E"),
          t("TIPO_TRANSACAO_E"),      i("CONTADOR_E"),            c.FieldByName(Item).Value().toInt(),
          i("ORDEM_ITEM_NF_E")};
}

void MoveSaldo(const TContextoUnidade &Ctx, TSQLDataSet &ds, const char *Operacao, const char *Sinal, const Lote &l,
               double Quantidade) {
  if (!Ctx.Contexto().Bitributacao()) return;
  // Two decimals at least, as the process log has always shown them, and up to the balance's four:
  // workshop quantities carry thousandths, and cut to hundredths each use left the batch off by
  // the rounding until it went below zero.
  const QString quantidade =
      runtime::FormatFloat(QStringLiteral("#########0.00##"), Quantidade).replace(u',', u'.');
  const QString sql = QStringLiteral("update PEC_PECA_DUAS_TRIBUTACOES    set QTDE_SALDO = QTDE_SALDO %1 ")
                          .arg(QLatin1String(Sinal)) +
                      quantidade + QStringLiteral(" where EMPRESA = ") + QString::number(l.empresa) +
                      QStringLiteral("   and REVENDA = ") + QString::number(l.revenda) +
                      QStringLiteral("   and NUMERO_NOTA_FISCAL = ") + QString::number(l.nota) +
                      QStringLiteral("   and SERIE_NOTA_FISCAL = ") + runtime::QuotedStr(l.serie) +
                      QStringLiteral("   and TIPO_TRANSACAO = ") + runtime::QuotedStr(l.tipo) +
                      QStringLiteral("   and CONTADOR = ") + QString::number(l.contador) +
                      QStringLiteral("   and ITEM_ESTOQUE = ") + QString::number(l.item) +
                      QStringLiteral("   and ORDEM_ITEM_NF = ") + QString::number(l.ordem);
  Bitributacao::GravaLog(QStringLiteral("SQL TdmGeralServer.%1  ").arg(QLatin1String(Operacao)), sql);
  Executa(ds, sql);
}

// The order lines of the contact (request and launch when above 0) with the batch each one used
// and what it still holds.
data::ClientDataSet &AbrePecasOSDuasTributacoes(TSQLDataSet &ds, int Empresa, int Revenda, int Contato,
                                                int NroSolicitacao, int NroLancamento) {
  QString sql = QStringLiteral(
      "select OSTRIB.EMPRESA_NOTA_FISCAL_E,        OSTRIB.REVENDA_NOTA_FISCAL_E,        OSTRIB.NUMERO_NOTA_FISCAL_E,"
      "        OSTRIB.SERIE_NOTA_FISCAL_E,        OSTRIB.TIPO_TRANSACAO_E,        OSTRIB.CONTADOR_E,"
      "        OSTRIB.ORDEM_ITEM_NF_E,        OPO.ITEM_ESTOQUE,        (OPO.QUANTIDADE - coalesce(OPO.QTD_DEVOLVIDA, 0))"
      " QUANTIDADE,        OSTRIB.QTDE_UTILIZADA,        OSTRIB.NRO_OS,        OSTRIB.NRO_LANCAMENTO,"
      "        OSTRIB.NRO_SOLICITACAO   from OFI_PECA_OS OPO   left join OFI_PECA_OS_MAISTRIB OSTRIB on OSTRIB.EMPRESA = OPO.EMPRESA"
      " and OSTRIB.REVENDA = OPO.REVENDA and OSTRIB.NRO_OS = OPO.NRO_OS and OSTRIB.NRO_LANCAMENTO = OPO.NRO_LANCAMENTO"
      " and OSTRIB.CONTATO = OPO.CONTATO and OSTRIB.NRO_SOLICITACAO = OPO.NRO_SOLICITACAO"
      " inner join PEC_PECA_DUAS_TRIBUTACOES BITRI on BITRI.EMPRESA = OSTRIB.EMPRESA_NOTA_FISCAL_E and"
      " BITRI.REVENDA = OSTRIB.REVENDA_NOTA_FISCAL_E and BITRI.NUMERO_NOTA_FISCAL = OSTRIB.NUMERO_NOTA_FISCAL_E and"
      " BITRI.SERIE_NOTA_FISCAL = OSTRIB.SERIE_NOTA_FISCAL_E and BITRI.TIPO_TRANSACAO = OSTRIB.TIPO_TRANSACAO_E and"
      " BITRI.CONTADOR = OSTRIB.CONTADOR_E and BITRI.ORDEM_ITEM_NF = OSTRIB.ORDEM_ITEM_NF_E"
      " where OPO.EMPRESA = :E   and OPO.REVENDA = :R   and OPO.CONTATO = :C");
  if (NroSolicitacao > 0) sql += QStringLiteral("   and OPO.NRO_SOLICITACAO = :S");
  std::vector<UConsultaValor::TParam> p{{"E", Empresa}, {"R", Revenda}, {"C", Contato}};
  if (NroSolicitacao > 0) p.push_back({"S", NroSolicitacao});
  if (NroLancamento > 0) {
    sql += QStringLiteral("   and OPO.NRO_LANCAMENTO = :L");
    p.push_back({"L", NroLancamento});
  }
  return Abre(ds, sql, p);
}

// What a binding gives back of a line's quantity: no more than it took from its batch when it
// keeps that (bindings stored before they kept it give back the line's quantity).
double Devolvivel(const data::ClientDataSet &c, double Quantidade) {
  const QVariant tomado = c.FieldByName(QStringLiteral("QTDE_UTILIZADA")).Value();
  return tomado.isNull() ? Quantidade : std::max(0.0, std::min(Quantidade, tomado.toDouble()));
}

}  // namespace

namespace SaldosDuasTributacoes {

void SomaQuantidadePecPecaDuasTributacoes(const TContextoUnidade &Ctx, int Empresa, int Revenda, int NumeroNotaFiscal,
                                          const QString &SerieNotaFiscal, const QString &TipoTransacao, int Contador,
                                          int ItemEstoque, int OrdemItemNf, double quantidadeDevolvida) {
  TConsultaUnidade sdsConsultaLoc1(Ctx, QStringLiteral("sdsConsultaLoc1"));
  MoveSaldo(Ctx, sdsConsultaLoc1, "SomaQuantidadePecPecaDuasTributacoes", "+",
            {Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador, ItemEstoque, OrdemItemNf},
            quantidadeDevolvida);
}

void SubtraiQuantidadePecPecaDuasTributacoes(const TContextoUnidade &Ctx, int Empresa, int Revenda,
                                             int NumeroNotaFiscal, const QString &SerieNotaFiscal,
                                             const QString &TipoTransacao, int Contador, int ItemEstoque,
                                             int OrdemItemNf, double quantidadeUtilizada) {
  TConsultaUnidade sdsConsultaLoc1(Ctx, QStringLiteral("sdsConsultaLoc1"));
  MoveSaldo(Ctx, sdsConsultaLoc1, "SubtraiQuantidadePecPecaDuasTributacoes", "-",
            {Empresa, Revenda, NumeroNotaFiscal, SerieNotaFiscal, TipoTransacao, Contador, ItemEstoque, OrdemItemNf},
            quantidadeUtilizada);
}

bool Orcamento_OperacoesNaPecPecaDuasTrib(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Contato,
                                          int NroOrcamento, int NroSolicitacao, int NroLancamento, int ItemEstoque,
                                          const QString &TipoOperacao) {
  TConsultaUnidade sdsConsultaLoc(Ctx, QStringLiteral("sdsConsultaLoc"));
  Lote lote;
  double quantidade = 0;
  bool achou = false;
  {
    const auto fecha = qScopeGuard([&] { sdsConsultaLoc.Close(); });
    data::ClientDataSet &c = Abre(
        sdsConsultaLoc,
        QStringLiteral(
            " SELECT OPS.ITEM_ESTOQUE,  OPS.QTD_ALOCADA,  OOM.EMPRESA_NOTA_FISCAL_E,  OOM.REVENDA_NOTA_FISCAL_E,  "
            "OOM.NUMERO_NOTA_FISCAL_E, OOM.SERIE_NOTA_FISCAL_E,  OOM.TIPO_TRANSACAO_E,  OOM.CONTADOR_E,  "
            "OOM.ORDEM_ITEM_NF_E  FROM OFI_PECA_SOLICITADA OPS  LEFT JOIN  OFI_ORCAMENTO_MAISTRIB OOM ON (OPS.EMPRESA = "
            "OOM.EMPRESA  AND OPS.REVENDA = OOM.REVENDA  AND OPS.CONTATO = OOM.CONTATO  AND OPS.NRO_SOLICITACAO = "
            "OOM.NRO_SOLICITACAO  AND OPS.NRO_LANCAMENTO = OOM.NRO_LANCAMENTO)  WHERE OPS.EMPRESA = :E   AND "
            "OPS.REVENDA = :R   AND OPS.CONTATO = :C   AND OOM.NRO_ORCAMENTO = :O   AND OOM.NRO_SOLICITACAO = :S   "
            "AND OPS.NRO_LANCAMENTO = :L   AND OPS.ITEM_ESTOQUE = :I"),
        {{"E", Empresa}, {"R", Revenda}, {"C", Contato}, {"O", NroOrcamento}, {"S", NroSolicitacao},
         {"L", NroLancamento}, {"I", ItemEstoque}});
    if (!c.IsEmpty()) {
      achou = true;
      lote = LoteDaLinha(c, QStringLiteral("ITEM_ESTOQUE"));
      // The allocated quantity as it stands: a part sold by the litre takes its fraction from the
      // batch, and gives the same fraction back.
      quantidade = c.FieldByName(QStringLiteral("QTD_ALOCADA")).AsFloat();
    }
  }
  if (achou) {
    if (TipoOperacao == u"S")
      SubtraiQuantidadePecPecaDuasTributacoes(Ctx, lote.empresa, lote.revenda, lote.nota, lote.serie, lote.tipo,
                                              lote.contador, lote.item, lote.ordem, quantidade);
    else
      SomaQuantidadePecPecaDuasTributacoes(Ctx, lote.empresa, lote.revenda, lote.nota, lote.serie, lote.tipo,
                                           lote.contador, lote.item, lote.ordem, quantidade);
  }
  return true;
}

bool DevolveItemOS(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Contato, int NroSolicitacao,
                   int NroLancamento, double Quantidade) {
  TConsultaUnidade sdsConsultaLoc(Ctx, QStringLiteral("sdsConsultaLoc"));
  if (!Ctx.Contexto().Bitributacao()) return true;
  try {
    Lote lote;
    bool achou = false, guardaTomado = false;
    double devolve = Quantidade;
    std::vector<UConsultaValor::TParam> vinculo;
    {
      const auto fecha = qScopeGuard([&] { sdsConsultaLoc.Close(); });
      data::ClientDataSet &c =
          AbrePecasOSDuasTributacoes(sdsConsultaLoc, Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
      if (!c.IsEmpty()) {
        achou = true;
        lote = LoteDaLinha(c, QStringLiteral("ITEM_ESTOQUE"));
        // The units returned go back to the batch while the line still holds units it took from
        // it; what the batch got back is no longer the line's to give back on its removal.
        devolve = Devolvivel(c, Quantidade);
        guardaTomado = !c.FieldByName(QStringLiteral("QTDE_UTILIZADA")).Value().isNull();
        const auto i = [&c](const char *n) { return c.FieldByName(QLatin1String(n)).Value().toInt(); };
        vinculo = {{"E", Empresa}, {"R", Revenda}, {"O", i("NRO_OS")}, {"L", i("NRO_LANCAMENTO")},
                   {"C", Contato}, {"S", i("NRO_SOLICITACAO")}, {"Q", QVariant(devolve), data::FieldType::Float}};
      }
    }
    // The batch and what the binding holds move together or not at all: a batch given the units
    // while the binding kept them gave them back again at the line's removal.
    if (achou)
      data::InTransactionWhole(Ctx.Banco(), [&] {
        SomaQuantidadePecPecaDuasTributacoes(Ctx, lote.empresa, lote.revenda, lote.nota, lote.serie, lote.tipo,
                                             lote.contador, lote.item, lote.ordem, devolve);
        if (guardaTomado && Ctx.Contexto().Bitributacao())
          Executa(sdsConsultaLoc,
                  QStringLiteral("update OFI_PECA_OS_MAISTRIB set QTDE_UTILIZADA = QTDE_UTILIZADA - :Q where EMPRESA = "
                                 ":E and REVENDA = :R and NRO_OS = :O and NRO_LANCAMENTO = :L and CONTATO = :C and "
                                 "NRO_SOLICITACAO = :S"),
                  vinculo);
      });
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool ExclusaoItemOS(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Contato, int NroSolicitacao,
                    int NroLancamento) {
  TConsultaUnidade sdsConsultaLoc(Ctx, QStringLiteral("sdsConsultaLoc"));
  if (!Ctx.Contexto().Bitributacao()) return true;
  try {
    std::vector<std::pair<Lote, double>> linhas;
    {
      const auto fecha = qScopeGuard([&] { sdsConsultaLoc.Close(); });
      data::ClientDataSet &c =
          AbrePecasOSDuasTributacoes(sdsConsultaLoc, Empresa, Revenda, Contato, NroSolicitacao, NroLancamento);
      for (c.First(); !c.Eof(); c.Next())
        linhas.emplace_back(LoteDaLinha(c, QStringLiteral("ITEM_ESTOQUE")),
                            Devolvivel(c, c.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat()));
    }
    // Every line's units and the bindings go back together or not at all: a failure after the
    // first lines kept their units on the batches with the bindings still in place, and the next
    // removal gave them back again.
    data::InTransactionWhole(Ctx.Banco(), [&] {
      for (const auto &[l, q] : linhas)
        SomaQuantidadePecPecaDuasTributacoes(Ctx, l.empresa, l.revenda, l.nota, l.serie, l.tipo, l.contador, l.item,
                                             l.ordem, q);
      // The bindings go for the same lines whose units went back: with request 0 those of every
      // request of the contact, or a later removal would give the same units back again.
      QString sql = QStringLiteral(
          "delete   from OFI_PECA_OS_MAISTRIB  where EMPRESA = :E   and REVENDA = :R   and CONTATO = :C");
      std::vector<UConsultaValor::TParam> p{{"E", Empresa}, {"R", Revenda}, {"C", Contato}};
      if (NroSolicitacao > 0) {
        sql += QStringLiteral("   and NRO_SOLICITACAO = :S");
        p.push_back({"S", NroSolicitacao});
      }
      if (NroLancamento > 0) {
        sql += QStringLiteral("   and NRO_LANCAMENTO = :L");
        p.push_back({"L", NroLancamento});
      }
      Executa(sdsConsultaLoc, sql, p);
    });
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

}  // namespace SaldosDuasTributacoes
