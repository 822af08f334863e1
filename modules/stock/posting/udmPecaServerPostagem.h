#pragma once
// What one posting of an invoice carries from step to step: its key, settings, header context,
// signs and the values of the item being posted. Shared by the posting's source files only.

#include <QString>
#include <QVariant>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

#include "common/zynutils/SqlBuilders.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Strings.h"

namespace postagem {
// Numbers and texts as they are pasted into the posting's statements.
inline QString Num(double v) { return ZynUtils::FloatSQL(v); }
// A unit value the posting works out (a total over the quantity), with the four decimals of the
// unit-cost columns it lands in: the price statement multiplies it by the margin, and the server
// keeps that product exact in 18 digits, so a literal of many decimals overflowed it. The four
// decimals are always written: the server gives a product the sum of its factors' decimals and
// cuts a quotient to the dividend's, so "1421 + (1421 * 27.27/100)" came to 1808.50, a cent
// short of 1421.0000 at 27.27 %.
inline QString NumUnitario(double v) {
  QString t = ZynUtils::FloatSQL(v, 4);
  const qsizetype ponto = t.indexOf(u'.');
  if (ponto < 0) return t + QStringLiteral(".0000");
  return t + QString(4 - (t.size() - ponto - 1), u'0');
}
inline QString Txt(const QString &s) { return runtime::QuotedStr(s); }
// A number of a statement that runs once per item, given as the literal Num made of it: bound as
// ":Nome", so that the statement keeps one text across the items. The cast keeps exactly the
// literal's decimals and the value travels as the literal's own text, so the server computes with
// the very number the literal gave: bound plain, it would first be rounded to the column's
// decimals, and a sum or a compare could come out a cent apart. A literal of more than 18 digits
// is no exact number to the server, so it stays in the text.
inline QString Liga(std::vector<std::pair<QString, QVariant>> &Parametros, const QString &Nome,
                    const QString &Literal) {
  // Digits, at most one point between digits, an optional leading minus.
  qsizetype i = Literal.startsWith(u'-') ? 1 : 0, ponto = -1, zeros = 0;
  bool significativo = false;
  for (qsizetype j = i; j < Literal.size(); ++j) {
    const QChar c = Literal.at(j);
    if (c == u'.' && ponto < 0 && j > i && j + 1 < Literal.size()) {
      ponto = j;
    } else if (c.isDigit() && c.unicode() < 128) {
      significativo = significativo || c != u'0';
      if (!significativo) ++zeros;  // leading: they take no room in the number the server keeps
    } else {
      return Literal;
    }
  }
  const qsizetype digitos = Literal.size() - i - (ponto < 0 ? 0 : 1);
  const qsizetype decimais = ponto < 0 ? 0 : Literal.size() - ponto - 1;
  if (digitos == 0 || digitos - zeros > 18 || decimais > 18) return Literal;
  Parametros.emplace_back(Nome, Literal);
  return QStringLiteral("cast(:%1 as numeric(18, %2))").arg(Nome).arg(decimais);
}
// A column of a row read by the posting; null when the row lacks it.
inline QVariant Valor(const std::map<QString, QVariant> &Linha, const char *Coluna) {
  auto it = Linha.find(QString::fromLatin1(Coluna));
  return it == Linha.end() ? QVariant() : it->second;
}
// The dealership whose order an entry line receives: its REVENDA_PEDIDO, or the line's own
// dealership when it names none. Order numbers are each dealership's own.
inline int RevendaDoPedido(const std::map<QString, QVariant> &Linha) {
  const QVariant revendaPedido = Valor(Linha, "REVENDA_PEDIDO");
  return revendaPedido.toString().isEmpty() ? Valor(Linha, "REVENDA").toInt() : revendaPedido.toInt();
}
}  // namespace postagem
using postagem::Num;
using postagem::Txt;

struct TdmPecaServer::TPostagem {
  using TLinha = TdmPecaServer::TLinha;
  TPostagem(data::Connection &C, int E, int R, double N, QString S, QString T, int Ct, QString B, QString O, bool PT)
      : Con(C), Empresa(E), Revenda(R), Nota(N), Serie(std::move(S)), Tipo(std::move(T)), Contador(Ct),
        Banco(std::move(B)), Operacao(std::move(O)), PertenceTerceiros(PT) {}
  data::Connection &Con;
  int Empresa, Revenda;
  double Nota;
  QString Serie, Tipo;
  int Contador;
  QString Banco, Operacao;
  bool PertenceTerceiros;
  TDateTime DataHora = 0, DataHoraApl = 0;
  bool RecompraGM = false, RecompraMBB = false, ProcessoCummins = false, PedidoCUM = false;
  QString TabelaCUM = QStringLiteral("CUM_PARTNET"), ColunaCUM = QStringLiteral("QTD_CONTROLE_SALDO_ITENS");
  QString ColunaConferencia = QStringLiteral("QTD_CONFERENCIA");
  bool ComprometePendente = false, AtualizaPendente = false, ContatoBoutique = false;
  QString DuasTributacoes;  // "S", "N", or empty without parts parameters
  bool ValorAquisicao = false, AquisicaoICMSRetido = false, AquisicaoFrete = false;
  QString NovaGarantia = QStringLiteral("N");
  QString OrigemContato, DocumentoBoutique;
  int Contato = 0, FatOriginal = 0;
  TLinha Capa;
  QChar TipoLetra = QLatin1Char(' '), SubtipoLetra = QLatin1Char(' ');
  QString Sinal, Oposto, TipoRef, SubtipoRef;
  double CustoTotal = 0, CustoTotalSemST = 0;
  // The unit texts of the last item: cost, net price and (under its setting) acquisition value.
  QString CustoUnitario, PrecoLiquidoUnitario, AquisicaoUnitaria;
  // The same for the invoice's lines of the item's part so far (DaNota).
  QString CustoUnitarioNota, PrecoLiquidoUnitarioNota;
  QStringList ItensExclusao, ItensVistos;
  QString Origem;                 // POrigem: the calling routine's tag
  int Usuario = 0;                // the header's USUARIO: sender of the posting's messages
  QString Identificacao;          // of the header's department: "T", "O" or the counter
  TDateTime DataEntradaSaida = 0, DataDocumento = 0;
  QString SqlDataEntradaSaida = QStringLiteral("null"), SqlDataDocumento = QStringLiteral("null");
  bool TerceirosPossui = false;   // some item's stock belongs to third parties
  QString PedidoUltimo;           // the order of the last entry line (empty for exits)
  bool TerceirosItem = false;     // the last stock-moving item's stock belongs to third parties
  // The owned-by-others flag the steps after the items read: the last item's stock, or a part
  // held for third parties (subtypes P and R).
  bool Terceiros() const { return TerceirosItem || TerceirosPossui; }
  // The lines (ORDEM) and parts whose stock the item loop found to belong to third parties, for an
  // invoice that mixes them with lines of its own stock.
  std::set<int> LinhasTerceiros, PecasTerceiros;
  int NroOS = 0;                  // the work order of the invoice's attendance, 0 without
  int SegundosMensagem = 0;       // the message clock: seconds back from DataHora
  // The item and order handled just before, to distribute and notify an order once per part.
  bool HaAnterior = false;
  int ItemAnterior = 0;
  int RevendaAnterior = 0;
  QString PedidoAnterior;
  // A cancelled or deleted invoice: what each part's stock still moves back by the invoice's
  // lines, found at its first line (the month replayed without the invoice: an exit taken beyond
  // the stock gives back only what the stock held). Valor is the stock value that goes with Qtd,
  // when the replay explains it (ComValor).
  struct TDesfaz {
    double Qtd = 0, Valor = 0;
    bool ComValor = false;
  };
  std::map<int, TDesfaz> Desfaz;
  // What the invoice's lines so far bring of each part: quantity, net value and cost. The last
  // purchase and last entry of a part are the invoice's, not those of its last line.
  struct TDaNota {
    double Quantidade = 0, Liquido = 0, Custo = 0;
  };
  std::map<int, TDaNota> DaNota;
  // The parts whose own prices this posting has already set: what they were before the invoice
  // is shifted to the previous price once.
  std::set<int> Repreciadas;

  QString Chave(const QString &Alias = {}) const {
    const QString a = Alias.isEmpty() ? QString() : Alias + QLatin1Char('.');
    return QStringLiteral("%1EMPRESA = %2 and %1REVENDA = %3 and %1NUMERO_NOTA_FISCAL = %4 and %1SERIE_NOTA_FISCAL = %5 "
                          "and %1TIPO_TRANSACAO = %6 and %1CONTADOR = %7")
        .arg(a, QString::number(Empresa), QString::number(Revenda), Num(Nota), Txt(Serie), Txt(Tipo),
             QString::number(Contador));
  }
  QString ChaveSaida() const {
    return QStringLiteral("EMPRESA = %1 and REVENDA = %2 and NUMERO_NOTA_SAIDA = %3 and SERIE_NOTA_SAIDA = %4 and "
                          "TIPO_TRANSACAO_SAIDA = %5 and CONTADOR_SAIDA = %6")
        .arg(QString::number(Empresa), QString::number(Revenda), Num(Nota), Txt(Serie), Txt(Tipo),
             QString::number(Contador));
  }
  // The invoice as the one that served a pending part: joined by ", " to record it, by " and " to
  // find the parts it served.
  QString NotaDoPendente(const QString &Separador) const {
    return QStringList{QStringLiteral("NUMERO_NOTA_ENTRADA = ") + Num(Nota),
                       QStringLiteral("SERIE_NOTA_ENTRADA = ") + Txt(Serie),
                       QStringLiteral("TIPO_TRANSACAO_ENTRADA = ") + Txt(Tipo),
                       QStringLiteral("CONTADOR_ENTRADA = ") + QString::number(Contador)}
        .join(Separador);
  }
  // The invoice as the one whose deliveries to pending parts OFI_PECA_PENDENTE_ENTREGA keeps:
  // the condition on its rows (Alias: the table's alias, or none), and its key's columns and
  // values for an insert.
  QString NotaDaEntrega(const QString &Alias = {}) const {
    const QString a = Alias.isEmpty() ? QString() : Alias + QLatin1Char('.');
    return QStringLiteral(" and %1REVENDA_ENTRADA = %2 and %1NUMERO_NOTA_ENTRADA = %3 and %1SERIE_NOTA_ENTRADA = %4 "
                          "and %1TIPO_TRANSACAO_ENTRADA = %5 and %1CONTADOR_ENTRADA = %6")
        .arg(a, QString::number(Revenda), Num(Nota), Txt(Serie), Txt(Tipo), QString::number(Contador));
  }
  static QString ColunasNotaDaEntrega() {
    return QStringLiteral("REVENDA_ENTRADA, NUMERO_NOTA_ENTRADA, SERIE_NOTA_ENTRADA, TIPO_TRANSACAO_ENTRADA, "
                          "CONTADOR_ENTRADA");
  }
  QString ValoresNotaDaEntrega() const {
    return QStringList{QString::number(Revenda), Num(Nota), Txt(Serie), Txt(Tipo), QString::number(Contador)}.join(
        QStringLiteral(", "));
  }
  // The rows of the invoice's contact at the invoice's dealership.
  QString DoContato() const {
    return QStringLiteral(" where EMPRESA = %1 and REVENDA = %2").arg(Empresa).arg(Revenda) +
           QStringLiteral(" and CONTATO = %1").arg(Contato);
  }
  // The parts of the invoice contact's committed counter-sale lines, boutique ("S") or not ("N").
  QString BalcaoComprometido(const QString &Boutique) const {
    return QStringLiteral(" and ITEM_ESTOQUE in (select ITEM_ESTOQUE from PEC_PECA_BALCAO where EMPRESA = %1 and "
                          "REVENDA = %2 and ATENDE_BALCAO = %3 and COMPROMETIDO = 'S' and CONTATO_BOUTIQUE = %4)")
        .arg(QString::number(Empresa), QString::number(Revenda), QString::number(Contato), Txt(Boutique));
  }
  // The same with the part as the ":ITEM" parameter, so the statements run once per item keep
  // one text across the items.
  QString EstoqueItem() const {
    return QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = :ITEM").arg(Empresa).arg(Revenda);
  }
  QString Estoque(int Item) const {
    return QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
        .arg(Empresa)
        .arg(Revenda)
        .arg(Item);
  }
};

// The attendances an item's order served, in full and in part, for their notices.
struct TdmPecaServer::TAtendidos {
  QString Pedidos;  // the item's order, quoted; empty without an order
  QString Coluna;   // dealership column of the pending parts: REVENDA for a transfer, else REVENDA_PEDIDO
  int Revenda = 0;  // its value: the invoice's dealership for a transfer, else the order's
  int RevendaPedido = 0;  // the order's dealership (the invoice's for a line without an order)
  QStringList ContatosTotal, PedidosTotal, ContatosParcial, PedidosParcial;
  // The pending parts of the order (Alias: their table's alias, or none): by the dealership
  // column, and on a transfer also by the order's dealership, as order numbers are each
  // dealership's own. A part that names no ordering dealership goes with any order of its number;
  // without an order, every part of the dealership is the item's.
  QString DaRevenda(const QString &Alias = {}) const {
    const QString a = Alias.isEmpty() ? QString() : Alias + QLatin1Char('.');
    QString r = QStringLiteral("%1%2 = %3").arg(a, Coluna, QString::number(Revenda));
    if (Coluna == u"REVENDA" && !Pedidos.isEmpty())
      r += QStringLiteral(" and coalesce(%1REVENDA_PEDIDO, %2) = %2").arg(a, QString::number(RevendaPedido));
    return r;
  }
};
