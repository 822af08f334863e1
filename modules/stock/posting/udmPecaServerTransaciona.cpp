// The stock posting of an invoice: its frame, settings, context and the item's stock statement.
// Statements are built as text with literal values (numbers through FloatSQL, texts through
// QuotedStr); those run once per item bind their part and numbers instead (postagem::Liga), so
// they keep one text across the items. The three working statements, with their bound values,
// are logged when a step fails.
#include <QDate>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/stock/parts/MovimentoPecas.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "modules/stock/posting/udmPecaServerPostagem.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/DOVodir01.h"

namespace {

using postagem::Num;
using postagem::Txt;
QChar Letra(const QVariant &v) {
  const QString s = v.toString();
  return s.isEmpty() ? QLatin1Char(' ') : s.at(0);
}

// An integer column of a row as statement text; "null" when it is empty.
QString IntOuNulo(const QVariant &v) { return v.isNull() || v.toString().isEmpty() ? QStringLiteral("null") : QString::number(v.toLongLong()); }

}  // namespace


namespace {
// The current row of a query as column name -> value.
std::map<QString, QVariant> LinhaAtual(const data::Statement &St) {
  std::map<QString, QVariant> linha;
  for (int i = 0; i < int(St.Columns().size()); ++i)
    linha[St.Columns()[i].name.toUpper()] = St.IsNull(i) ? QVariant() : St.GetValue(i);
  return linha;
}
}  // namespace

TdmPecaServer::TLinha TdmPecaServer::Consulta(data::Connection &Conexao, QString &Slot, const QString &Sql) {
  Slot = Sql;
  auto st = Conexao.Prepare(Sql, false);
  st->Execute();
  TLinha linha;
  if (st->Fetch()) linha = LinhaAtual(*st);
  st->CloseCursor();
  return linha;
}

namespace {
// A statement with its ":NAME" values bound and run; the slot remembers the text followed by the
// values.
std::unique_ptr<data::Statement> ExecutaComParametros(data::Connection &Conexao, QString &Slot, const QString &Sql,
                                                     const std::vector<std::pair<QString, QVariant>> &Parametros) {
  QStringList valores;
  for (const auto &[nome, valor] : Parametros) valores << nome + u'=' + valor.toString();
  Slot = Sql + QStringLiteral(" [") + valores.join(QStringLiteral(", ")) + u']';
  auto st = Conexao.Prepare(Sql);
  for (const auto &[nome, valor] : Parametros) st->SetParam(nome, valor);
  st->Execute();
  return st;
}
}  // namespace

TdmPecaServer::TLinha TdmPecaServer::Consulta(data::Connection &Conexao, QString &Slot, const QString &Sql,
                                              const TParametros &Parametros) {
  auto st = ExecutaComParametros(Conexao, Slot, Sql, Parametros);
  TLinha linha;
  if (st->Fetch()) linha = LinhaAtual(*st);
  st->CloseCursor();
  return linha;
}

std::vector<TdmPecaServer::TLinha> TdmPecaServer::ConsultaTodas(data::Connection &Conexao, QString &Slot,
                                                                const QString &Sql) {
  Slot = Sql;
  auto st = Conexao.Prepare(Sql, false);
  st->Execute();
  std::vector<TLinha> linhas;
  while (st->Fetch()) linhas.push_back(LinhaAtual(*st));
  return linhas;
}

long long TdmPecaServer::Executa(data::Connection &Conexao, QString &Slot, const QString &Sql) {
  Slot = Sql;
  auto st = Conexao.Prepare(Sql, false);
  st->Execute();
  return st->RowsAffected();
}

long long TdmPecaServer::Executa(data::Connection &Conexao, QString &Slot, const QString &Sql,
                                const TParametros &Parametros) {
  return ExecutaComParametros(Conexao, Slot, Sql, Parametros)->RowsAffected();
}

int TdmPecaServer::ItemRelacionado(TPostagem &P, int Item) {
  const TLinha rel = Consulta(P.Con, sqlTrNF03_,
                              QStringLiteral("Select PIR.ITEM_ESTOQUE, PIR.ITEM_PUBLICO, PIE.ITEM_ESTOQUE_PUB from "
                                             "PEC_ITEM_RELACAO PIR, PEC_ITEM_ESTOQUE PIE where PIR.EMPRESA = :EMPRESA "
                                             "and PIR.ITEM_PUBLICO = :ITEM and PIE.EMPRESA = :EMPRESA and "
                                             "PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE"),
                              {{QStringLiteral("EMPRESA"), P.Empresa}, {QStringLiteral("ITEM"), Item}});
  return rel.empty() ? Item : rel.at(QStringLiteral("ITEM_ESTOQUE")).toInt();
}

bool TdmPecaServer::ExisteQuantidadeNegativa(data::Connection &Conexao, int Empresa, int Revenda, int ItemEstoque) {
  QString aux;
  const TLinha l = Consulta(
      Conexao, aux,
      QStringLiteral("select QTD_NEGOCIACAO, QTD_ALOCADA, QTD_ORCADA, QTD_LITIGIO, QTD_TRANSITO, QTD_TERCEIROS, "
                     "QTD_PERTENCE_TERCEIROS, coalesce(QTD_ENTREGA_FUTURA, 0) QTD_ENTREGA_FUTURA, "
                     "coalesce(QTD_VENDA_FUTURA, 0) QTD_VENDA_FUTURA, coalesce(QTD_ORDEM, 0) QTD_ORDEM, QTD_BOUTIQUE, "
                     "QTD_NEGOCIACAO_BOUTIQUE, QTD_CONFERENCIA, QTD_COMPROMETIDA from PEC_ITEM_REVENDA where "
                     "EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
      {{QStringLiteral("EMPRESA"), Empresa}, {QStringLiteral("REVENDA"), Revenda}, {QStringLiteral("ITEM"), ItemEstoque}});
  for (const auto &[coluna, valor] : l)
    if (valor.toDouble() < 0) return true;
  return false;
}

int TdmPecaServer::TransacionaNota(data::Connection &PConexao, int PEmpresa, int PRevenda, double PNumeroNota,
                                   const QString &PSerie, const QString &PTipoTransacao, int PContador,
                                   const QString &PBancoDados, const QString &POperacao, const QString &PDataHora,
                                   remote::Callback *, const QString &POrigem, bool PPertenceTerceiros) {
  MsgErroTransacao.clear();
  sqlTrNF01_.clear();
  sqlTrNF02_.clear();
  sqlTrNF03_.clear();
  TPostagem P(PConexao, PEmpresa, PRevenda, PNumeroNota, PSerie, PTipoTransacao, PContador, PBancoDados, POperacao,
              PPertenceTerceiros);
  P.Origem = POrigem;
  data::StatementReuse reuso(PConexao);  // the same statements run once per item
  try {
    P.DataHora = runtime::StrToDateTime(PDataHora);
    return Transaciona(P);
  } catch (const std::exception &e) {
    MsgErroTransacao = data::ErrorText(e);
    GravaLogIntegraPecas(QStringLiteral("cdsTrNF01: ") + sqlTrNF01_ + QStringLiteral("\r\nsdsTrNF02: ") + sqlTrNF02_ +
                         QStringLiteral("\r\nsdsTrNF03: ") + sqlTrNF03_);
    return 3;
  }
}

// What one line of the invoice carries from step to step of the item loop.
struct TdmPecaServer::TItemPostagem {
  // The workshop request a Renault warranty order serves (defaults when there is none).
  struct TRequisicao {
    int TipoPedidoRenault = 0;
    QString SemEstoque;
    int Contato = 0, Solicitacao = 0, Lancamento = 0, OS = 0;
    double Quantidade = 0, ValDesconto = 0, PerDesconto = 0, ValUnitario = 0;
    QString TipoDesconto;
    int Indtot = 1, Vendedor = 0;
    QString TipoServico = QStringLiteral("GF");
  };
  explicit TItemPostagem(const TLinha &L) : Linha(L) {}
  QVariant Valor(const char *Coluna) const { return postagem::Valor(Linha, Coluna); }

  const TLinha &Linha;
  int ItemLinha = 0;  // the line's own ITEM_ESTOQUE
  int Item = 0;       // the stock item the line moves (its related item)
  int Recebe = 0;     // the related receiving item of a transfer; 0 without
  TRequisicao Req;
  double Qtd = 0;
  QString Q;          // Qtd as statement text
  double ValorTodoEstoque = 0;  // the stock's value when an exit takes the whole stock
  double BaseST = 0, ValST = 0;
  double Conferencia = 0;       // the quantity of a conference entry
  bool ExistemPendentes = false;
  double Pendente = 0;          // the quantity pending parts of the order take as committed
  QString TextoCusto, TextoCustoSemST;
  // The statements run once per item bind the part (DoItem) and with it the quantity (ComQtd,
  // whose text is QtdLigada).
  TParametros DoItem, ComQtd;
  QString QtdLigada;
};

int TdmPecaServer::Transaciona(TPostagem &P) {
  P.DataHoraApl = ctx_.Contexto().DataHora(false, true);
  LeConfiguracoes(P);
  LeContextoNota(P);
  // An invoice cancelled already has nothing more to give back: a second cancellation ran every
  // step again and took its quantities, values and commitments out of stock once more, and wrote
  // its own date and user over those of the cancellation.
  if (P.Operacao == u"C" && postagem::Valor(P.Capa, "STATUS").toString().trimmed() == u"C") return 0;
  GravaRegistrosCapa(P);
  const std::vector<TLinha> itens = LeItensNota(P);
  // Only a deletion gives back what the invoice delivered to pending parts. A cancellation leaves
  // the parts delivered (their counter lines and requests keep what they took), so it keeps the
  // rows of what each part got from the invoice (OFI_PECA_PENDENTE_ENTREGA) as well: they are the
  // record the deletion that follows reads to give that back, and without them it would give
  // back nothing.
  if (P.Operacao == u"E" && P.AtualizaPendente) DevolvePendentes(P, itens);
  // The deletion of an invoice cancelled before moves none of its lines: the cancellation ran
  // every step of the loop below with the same signs, so stock, what is on order, the commitment,
  // the conference, futures and demand are already back. Only what a cancellation leaves (the
  // parts delivered, given back above, and the rows of the invoice) is the deletion's to undo;
  // the parts are still closed again after it.
  const bool jaCancelada = P.Operacao == u"E" && postagem::Valor(P.Capa, "STATUS").toString().trimmed() == u"C";
  if (P.ContatoBoutique && !jaCancelada) InsereCapaBoutique(P);

  const TDateTime hoje = ctx_.Contexto().DataHora(true, false);
  for (const TLinha &linha : itens) {
    if (jaCancelada) {
      P.ItensExclusao << QString::number(postagem::Valor(linha, "ITEM_ESTOQUE").toInt());
      continue;
    }
    TItemPostagem I(linha);
    PreparaItem(P, I, hoje);
    if (QStringLiteral("ADINT").contains(P.SubtipoLetra)) {
      BaixaQuantidadePedida(P, I);
      if (const int recusa = VerificaEstoque(P, I); recusa != 0) return recusa;
      MovimentaEstoque(P, I);
      MovimentaTransito(P, I);
      LiberaRecompraPedido(P, I);
      if (QStringLiteral("DINT").contains(P.SubtipoLetra) && P.Operacao == u"N") LiberaNegociacao(P, I);
    }
    FinalizaItem(P, linha, I.Item);
    PisoValorEstoque(P, linha, I.Item);
  }
  EncerraNota(P);
  AposItens(P, itens);
  return 0;
}

// Buy-back and Cummins order links of the invoice, and the parts, workshop and warranty
// parameters that steer the posting.
void TdmPecaServer::LeConfiguracoes(TPostagem &P) {
  data::Connection &C = P.Con;
  QString aux;
  P.RecompraGM = !Consulta(C, aux, QStringLiteral("select NUMERO_ORDEM_RETORNO from GMC_RECOMPRA where ") + P.ChaveSaida()).empty();
  P.RecompraMBB = !Consulta(C, aux, QStringLiteral("select NUMERO_ORDEM_RETORNO from MBB_RECOMPRA where ") + P.ChaveSaida()).empty();
  // The invoice's own mark decides: another invoice of the same number (another series, or a
  // supplier's entry) in a Cummins process sent the order lookup to the other table, and the
  // invoice's own order was neither found nor released.
  P.ProcessoCummins =
      !Consulta(C, aux, QStringLiteral("select PROCESSO_CUMMINS from FAT_MOVIMENTO_CAPA where ") + P.Chave() +
                            QStringLiteral(" and PROCESSO_CUMMINS = 'C'"))
           .empty();
  if (P.ProcessoCummins) {
    P.TabelaCUM = QStringLiteral("CUM_CUMPAS_PEDIDO_ITENS");
    P.ColunaCUM = QStringLiteral("QTD_CTRL_SALDO_ITENS_CUMPAS");
  }
  P.PedidoCUM = !Consulta(C, aux, QStringLiteral("select PEDIDO from ") + P.TabelaCUM + QStringLiteral(" where ") + P.ChaveSaida()).empty();
  if (!P.PedidoCUM) P.ProcessoCummins = false;
  if (P.PedidoCUM) {
    const TLinha l = Consulta(C, aux,
                              QStringLiteral("select %1 from CUM_PARAMETRO where EMPRESA = %2 and REVENDA = %3")
                                  .arg(P.ColunaCUM)
                                  .arg(ctx_.Contexto().Empresa())
                                  .arg(ctx_.Contexto().Revenda()));
    if (!l.empty() && l.begin()->second.toInt() == 1) P.ColunaConferencia = QStringLiteral("QTD_COMPROMETIDA");
  }
  const QString daRevenda = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2").arg(P.Empresa).arg(P.Revenda);
  const TLinha pec = Consulta(C, aux,
                              QStringLiteral("select COMPROMETE_ITEM_PENDENTE, PECA_MAIS_DE_UMA_TRIBUTACAO, "
                                             "CON_ICMS_RET_REC_ULT_AQUISICAO, CON_FRET_POR_FOR_ULT_AQUISICAO, "
                                             "CON_TEL_CON_VAL_ULT_AQUISICAO from PEC_PARAMETRO") +
                                  daRevenda);
  if (!pec.empty()) {
    auto sim = [&](const char *c) { return pec.at(QString::fromLatin1(c)).toString() == u"S"; };
    P.ComprometePendente = sim("COMPROMETE_ITEM_PENDENTE");
    P.DuasTributacoes = sim("PECA_MAIS_DE_UMA_TRIBUTACAO") ? QStringLiteral("S") : QStringLiteral("N");
    P.AquisicaoICMSRetido = sim("CON_ICMS_RET_REC_ULT_AQUISICAO");
    P.AquisicaoFrete = sim("CON_FRET_POR_FOR_ULT_AQUISICAO");
    P.ValorAquisicao = sim("CON_TEL_CON_VAL_ULT_AQUISICAO");
  }
  const TLinha ofi = Consulta(C, aux, QStringLiteral("select ATUALIZAR_ITEM_PENDENTE from OFI_PARAMETRO") + daRevenda);
  P.AtualizaPendente = !ofi.empty() && ofi.begin()->second.toString() == u"S";
  if (ctx_.Contexto().Marca() == u"RENA") {
    const TLinha ren = Consulta(C, aux, QStringLiteral("select NOVA_GARANTIA from REN_PARAMETRO") + daRevenda);
    if (!ren.empty()) P.NovaGarantia = ren.begin()->second.toString();
  }
}

// The header with its transaction type: letters, signs, dates, department and the referenced
// invoice's type.
void TdmPecaServer::LeContextoNota(TPostagem &P) {
  data::Connection &C = P.Con;
  P.Capa = Consulta(
      C, sqlTrNF01_,
      QStringLiteral("select FMC.USUARIO, FMC.FATOPERACAO_ORIGINAL, FMC.CONTATO, FMC.CLIENTE, FMC.DEPARTAMENTO, "
                     "FMC.DTA_DOCUMENTO, FMC.DTA_ENTRADA_SAIDA, FMC.TIPO_OS, "
                     "FMC.ENCOMENDA_ENTREGA_FUTURA, FMC.ENCOMENDA_VENDA_FUTURA, FTT.TIPO, FTT.SUBTIPO_TRANSACAO, "
                     "FTT.NOTA_ORDEM, FMC.EMPRESA_ORIGINAL_TRANS, FMC.REVENDA_ORIGINAL_TRANS, "
                     "FMC.OPERACAO_ORIGINAL_TRANS, (select max(GR.REVENDA) from GER_REVENDA GR where GR.EMPRESA = "
                     "FMC.EMPRESA and GR.CLIENTE = FMC.CLIENTE) REVENDA_DESTINO, FTT.NF_FECHA_MOV_INT, FMC.STATUS from "
                     "FAT_MOVIMENTO_CAPA FMC left join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = "
                     "FMC.TIPO_TRANSACAO where ") +
          P.Chave(QStringLiteral("FMC")));
  auto capa = [&](const char *c) {
    auto it = P.Capa.find(QString::fromLatin1(c));
    return it == P.Capa.end() ? QVariant() : it->second;
  };
  P.Usuario = capa("USUARIO").toInt();
  auto data = [&](const char *c, TDateTime &Data, QString &Sql) {
    const QVariant d = capa(c);
    if (d.isNull()) return;
    Data = d.toDouble();
    Sql = ZynUtils::DataPSql(P.Banco, Data);
  };
  data("DTA_DOCUMENTO", P.DataDocumento, P.SqlDataDocumento);
  data("DTA_ENTRADA_SAIDA", P.DataEntradaSaida, P.SqlDataEntradaSaida);
  if (!capa("DEPARTAMENTO").isNull()) {
    const TLinha dep = Consulta(C, sqlTrNF02_,
                                QStringLiteral("select IDENTIFICACAO from GER_DEPARTAMENTO where EMPRESA = %1 and "
                                               "REVENDA = %2 and DEPARTAMENTO = %3")
                                    .arg(P.Empresa)
                                    .arg(P.Revenda)
                                    .arg(capa("DEPARTAMENTO").toInt()));
    if (!dep.empty()) P.Identificacao = dep.begin()->second.toString();
  }
  P.TipoLetra = Letra(capa("TIPO"));
  P.SubtipoLetra = Letra(capa("SUBTIPO_TRANSACAO"));
  P.Sinal = P.TipoLetra == u'S' ? QStringLiteral(" - ") : QStringLiteral(" + ");
  P.Oposto = P.TipoLetra == u'S' ? QStringLiteral(" + ") : QStringLiteral(" - ");
  if (P.Operacao != u"N") std::swap(P.Sinal, P.Oposto);
  const int fatOriginal = capa("FATOPERACAO_ORIGINAL").toInt();
  const int contato = capa("CONTATO").toInt();
  P.FatOriginal = fatOriginal;
  P.Contato = contato;
  if (fatOriginal != 0 && QStringLiteral("DPR").contains(P.SubtipoLetra)) {
    const TLinha ref = Consulta(C, sqlTrNF02_,
                                QStringLiteral("select FTT.TIPO, FTT.SUBTIPO_TRANSACAO from FAT_MOVIMENTO_CAPA FMC "
                                               "join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
                                               "where FMC.EMPRESA = %1 and FMC.REVENDA = %2 and FMC.FATOPERACAO = %3")
                                    .arg(P.Empresa)
                                    .arg(P.Revenda)
                                    .arg(fatOriginal));
    if (!ref.empty()) {
      P.TipoRef = ref.at(QStringLiteral("TIPO")).toString();
      P.SubtipoRef = ref.at(QStringLiteral("SUBTIPO_TRANSACAO")).toString();
    }
  }
}

// Boutique contact, the vehicle's service sheet, the contact's origin and the sellers of a return.
void TdmPecaServer::GravaRegistrosCapa(TPostagem &P) {
  data::Connection &C = P.Con;
  const int contato = P.Contato, fatOriginal = P.FatOriginal;
  const QString doContato = P.DoContato();
  const TLinha boutique = Consulta(C, sqlTrNF02_, QStringLiteral("select CONTATO_BOUTIQUE from OFI_ATENDIMENTO") + doContato);
  P.ContatoBoutique = !boutique.empty() && boutique.begin()->second.toString() == u"S";
  // The vehicle's service sheet gets this invoice under the first work order of its attendance
  // (the invoice does not say which of them it bills; under each it would be listed twice on the
  // same vehicle). A revision invoice billed to the maker for the attendances of several vehicles
  // (their work orders name it) goes on each vehicle's sheet, under that vehicle's first work
  // order: only the first row of all counted, and the other vehicles' sheets never listed it.
  QString contatos, ordens;
  BuscaOrdensServicoContato(C, P.Empresa, P.Revenda, contato, contatos, ordens);
  if (contatos.isEmpty()) contatos = QString::number(contato);
  const std::vector<TLinha> fichas =
      ConsultaTodas(C, sqlTrNF02_,
                    QStringLiteral("select OA.CHASSI, OS.NRO_OS, OA.CONTATO_BOUTIQUE from OFI_ATENDIMENTO OA "
                                   "join OFI_ORDEM_SERVICO OS on OS.EMPRESA = OA.EMPRESA and OS.REVENDA = "
                                   "OA.REVENDA and OS.CONTATO = OA.CONTATO where OA.EMPRESA = %1 and "
                                   "OA.REVENDA = %2 and OA.CONTATO in (%3)")
                        .arg(QString::number(P.Empresa), QString::number(P.Revenda), contatos));
  QSet<QString> veiculos;
  for (const TLinha &ficha : fichas) {
    const QString chassi = ficha.at(QStringLiteral("CHASSI")).toString();
    const int os = ficha.at(QStringLiteral("NRO_OS")).toInt();
    const bool primeira = &ficha == &fichas.front();
    if (primeira) P.NroOS = os;
    else if (chassi.isEmpty() || veiculos.contains(chassi)) continue;
    veiculos.insert(chassi);
    if (!chassi.isEmpty() && os > 0) {
      const QString valores = QStringLiteral("%1, %2, %3, %4, %5, %6, %7, %8")
                                  .arg(Txt(chassi), QString::number(P.Empresa), QString::number(P.Revenda),
                                       Num(P.Nota), Txt(P.Serie), Txt(P.Tipo), QString::number(P.Contador),
                                       QString::number(os));
      const TLinha existe = Consulta(
          C, sqlTrNF02_,
          QStringLiteral("select CHASSI from OFI_FICHA_MOVIMENTO where CHASSI = %1 and EMPRESA = %2 and REVENDA = %3 "
                         "and NUMERO_NOTA_FISCAL = %4 and SERIE_NOTA_FISCAL = %5 and TIPO_TRANSACAO = %6 and "
                         "CONTADOR = %7 and NRO_OS = %8")
              .arg(Txt(chassi), QString::number(P.Empresa), QString::number(P.Revenda), Num(P.Nota), Txt(P.Serie),
                   Txt(P.Tipo), QString::number(P.Contador), QString::number(os)));
      if (existe.empty())
        Executa(C, sqlTrNF02_,
                QStringLiteral("insert into OFI_FICHA_MOVIMENTO (CHASSI, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                               "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, NRO_OS) values (") +
                    valores + QStringLiteral(")"));
    }
  }
  const TLinha origem = Consulta(C, sqlTrNF02_, QStringLiteral("select ORIGEM from CAC_CONTATO") + doContato);
  if (!origem.empty()) P.OrigemContato = origem.begin()->second.toString();
  // A return that refers to no sale (no original operation) has no sellers to take: the sellers'
  // statement would match every invoice of the dealership whose operation number is 0 and give
  // the return their sellers in place of its own.
  if (P.SubtipoLetra == u'D' && fatOriginal != 0) {
    Executa(C, sqlTrNF02_, QStringLiteral("delete from FAT_NOTAS_VENDEDOR where ") + P.Chave());
    // One row per seller, the key of the return's rows: a seller who stands under two kinds on the
    // sale's invoices keeps one of them.
    if (P.Operacao != u"E")
      Executa(C, sqlTrNF02_,
              QStringLiteral("insert into FAT_NOTAS_VENDEDOR (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                             "TIPO_TRANSACAO, CONTADOR, VENDEDOR, TIPO_VENDEDOR) select FNV.EMPRESA, FNV.REVENDA, %1, "
                             "%2, %3, %4, FNV.VENDEDOR, min(FNV.TIPO_VENDEDOR) from FAT_NOTAS_VENDEDOR FNV "
                             "join FAT_MOVIMENTO_CAPA FMC on FMC.EMPRESA = FNV.EMPRESA and FMC.REVENDA = FNV.REVENDA and "
                             "FMC.NUMERO_NOTA_FISCAL = FNV.NUMERO_NOTA_FISCAL and FMC.SERIE_NOTA_FISCAL = "
                             "FNV.SERIE_NOTA_FISCAL and FMC.TIPO_TRANSACAO = FNV.TIPO_TRANSACAO and FMC.CONTADOR = "
                             "FNV.CONTADOR where FMC.EMPRESA = %5 and FMC.REVENDA = %6 and FMC.FATOPERACAO = %7 and "
                             "FMC.TOT_MERCADORIA > 0 group by FNV.EMPRESA, FNV.REVENDA, FNV.VENDEDOR")
                  .arg(Num(P.Nota), Txt(P.Serie), Txt(P.Tipo), QString::number(P.Contador),
                       QString::number(P.Empresa), QString::number(P.Revenda), QString::number(fatOriginal)));
  }
}

// The working item set, copied so that the loop's statements run while it is walked. The lines
// of one part and order come together, those of each dealership's order of that number apart:
// each order is distributed once, at its first line.
std::vector<TdmPecaServer::TLinha> TdmPecaServer::LeItensNota(TPostagem &P) {
  return ConsultaTodas(P.Con, sqlTrNF02_, QStringLiteral(
                     "select FMI.ORDEM, FMI.ITEM_ESTOQUE, FMI.ITEM_ESTOQUE_RECEB_TRANSF, FMI.PEDIDO, "
                     "FMI.REVENDA_PEDIDO, FMI.QUANTIDADE, FMI.CONFERENCIA, FMI.BASE_ICMS_RETIDO_UNITARIO_AUX, "
                     "FMI.VAL_ICMS_RETIDO_UNITARIO_AUX, FMI.VAL_BASE_ICM_RETIDO, FMI.VAL_ICMS_RETIDO, "
                     "FMI.VAL_CUSTO_MEDIO, FMI.VAL_CUSTO_MEDIO_SEM_ICMSRET, FMI.VAL_DESCONTO, FMI.VAL_TOTAL_NOTA_ITEM, "
                     "FMI.CODIGO_FCI, FMI.PRC_IMPORTACAO_CI, FMI.QTDE_CADA_FCI, FMI.REVENDA, FMI.CLIENTE_ARMAZEM, "
                     "FMI.VAL_IPI, FMI.VALOR_ICMSRET_ARECOLHER, FMI.VAL_FRETE_PF, FMI.VAL_PIS, FMI.VAL_COFINS, "
                     "FF.ATUALIZA_DEMANDA, FF.ATUALIZA_DEMANDA_TRANSF from FAT_MOVIMENTO_ITEM "
                     "FMI left join FAT_TIPO_TRANSACAO FF on FF.TIPO_TRANSACAO = FMI.TIPO_TRANSACAO where ") +
                 P.Chave(QStringLiteral("FMI")) + QStringLiteral(" order by FMI.ITEM_ESTOQUE, FMI.PEDIDO, FMI.REVENDA_PEDIDO"));
}

// The boutique document of a boutique contact, before its lines.
void TdmPecaServer::InsereCapaBoutique(TPostagem &P) {
  data::Connection &C = P.Con;
  const int contato = P.Contato;
  P.DocumentoBoutique = QString::number(NumeroTransacao(C, ctx_.Contexto().Empresa(), ctx_.Contexto().Revenda(),
                                                        QStringLiteral("PEC_BOUTIQUE_CAPA"),
                                                        QStringLiteral("DOCUMENTO")));
  // A deletion undoes the posting just as a cancellation does (its lines carry the reversed sign),
  // so its document brings the goods back too rather than standing as a second sale.
  const bool cancela = P.Operacao != u"N";
  InsereBoutiqueCapa(C,
                     (cancela ? QStringLiteral("CANCELAMENTO DE NOTA BOUTIQUE - CONTATO: ")
                              : QStringLiteral("VENDA DA BOUTIQUE - CONTATO: ")) +
                         QString::number(contato),
                     P.DocumentoBoutique, cancela ? QStringLiteral("E") : QStringLiteral("S"));
}

// The steps every item takes, whatever the subtype: the item it moves, the month's demand, the
// warranty request, its values and cost totals, and its future and order quantities.
void TdmPecaServer::PreparaItem(TPostagem &P, TItemPostagem &I, TDateTime Hoje) {
  const auto v = [&I](const char *c) { return I.Valor(c); };
  const int itemLinha = I.ItemLinha = v("ITEM_ESTOQUE").toInt();
  I.Item = itemLinha;
  if (P.TipoLetra == u'E') P.PedidoUltimo = v("PEDIDO").toString();
  if (P.Operacao == u"E") P.ItensExclusao << QString::number(itemLinha);
  const bool primeiraVez = !P.ItensVistos.contains(QString::number(itemLinha));
  ZeraDemandaMes(P, I, primeiraVez, Hoje);
  if (P.NovaGarantia == u"S") BuscaRequisicaoGarantia(P, I);

  I.Item = ItemRelacionado(P, I.Item);
  I.Recebe = v("ITEM_ESTOQUE_RECEB_TRANSF").toInt();
  if (I.Recebe > 0) I.Recebe = ItemRelacionado(P, I.Recebe);

  ValoresItem(P, I);
  // The statements run once per item bind the part and the quantity (see postagem::Liga).
  I.DoItem = {{QStringLiteral("ITEM"), I.Item}};
  I.ComQtd = I.DoItem;
  I.QtdLigada = postagem::Liga(I.ComQtd, QStringLiteral("QTD"), I.Q);
  MovimentaFuturos(P, I);
}

// The demand of this month is reset only by an invoice of this month of this year: an old
// invoice of the same month number would otherwise clear the current demand. The month runs up
// to the next month's first day, not through "last day" as a date: the entry date carries the
// time of day, and the last day's invoices after midnight would not count. Only this invoice is
// left out of the count, by its whole key: another series or supplier may use the same number.
void TdmPecaServer::ZeraDemandaMes(TPostagem &P, const TItemPostagem &I, bool PrimeiraVez, TDateTime Hoje) {
  data::Connection &C = P.Con;
  const int itemLinha = I.ItemLinha;
  const bool primeiraVez = PrimeiraVez;
  const TDateTime hoje = Hoje;
  if (primeiraVez && runtime::ToQDate(P.DataHora).month() == runtime::ToQDate(hoje).month() &&
      runtime::ToQDate(P.DataHora).year() == runtime::ToQDate(hoje).year()) {
    P.ItensVistos << QString::number(itemLinha);
    const QDate d = runtime::ToQDate(P.DataHora);
    const QDate ini(d.year(), d.month(), 1);
    const TLinha n = Consulta(
        C, sqlTrNF03_,
        QStringLiteral("select count(fmi.item_estoque) qtd from fat_movimento_item fmi join fat_movimento_capa fmc "
                       "on fmc.empresa = fmi.empresa and fmc.revenda = fmi.revenda and fmc.numero_nota_fiscal = "
                       "fmi.numero_nota_fiscal and fmc.serie_nota_fiscal = fmi.serie_nota_fiscal and "
                       "fmc.tipo_transacao = fmi.tipo_transacao and fmc.contador = fmi.contador where fmc.status = "
                       "'F' and fmc.empresa = %1 and fmc.revenda = %2 and fmi.item_estoque = :ITEM and "
                       "fmc.dta_entrada_saida >= %3 and fmc.dta_entrada_saida < %4 and not (%5)")
            .arg(QString::number(P.Empresa), QString::number(P.Revenda),
                 ZynUtils::DataPSql(P.Banco, runtime::FromQDate(ini)),
                 ZynUtils::DataPSql(P.Banco, runtime::FromQDate(ini.addMonths(1))), P.Chave(QStringLiteral("fmc"))),
        {{QStringLiteral("ITEM"), itemLinha}});
    if (!n.empty() && n.begin()->second.toInt() == 0)
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE PEC_ITEM_REVENDA SET DEMANDA_BALCAO = 0, DEMANDA_OFICINA = 0, DEMANDA_TELEMARK "
                             "= 0, OCORRENCIA_VENDAS = 0, DEMANDA_MES = 0 where EMPRESA = %1 and REVENDA = %2 and "
                             "ITEM_ESTOQUE = :ITEM")
                  .arg(ctx_.Contexto().Empresa())
                  .arg(ctx_.Contexto().Revenda()),
              {{QStringLiteral("ITEM"), itemLinha}});
  }
}

// The workshop request a Renault warranty order serves.
void TdmPecaServer::BuscaRequisicaoGarantia(TPostagem &P, TItemPostagem &I) {
  data::Connection &C = P.Con;
  const auto v = [&I](const char *c) { return I.Valor(c); };
  const int itemLinha = I.ItemLinha;
  TItemPostagem::TRequisicao &req = I.Req;
  const QString pedido = Txt(v("PEDIDO").toString()), revPedido = IntOuNulo(v("REVENDA_PEDIDO"));
  const TLinha pp = Consulta(C, sqlTrNF03_,
                             QStringLiteral("select PP.TIPO from PEC_PEDIDO PP where PP.EMPRESA = %1 and PP.REVENDA "
                                            "= %2 and PP.PEDIDO = %3")
                                 .arg(QString::number(P.Empresa), revPedido, pedido));
  if (!pp.empty() && pp.begin()->second.toString() == u"G") {
    const TLinha r = Consulta(
        C, sqlTrNF03_,
        QStringLiteral("select OPS.TIPO_PEDIDO_RENAULT, OPS.SEM_ESTOQUE, OPS.CONTATO, OPS.NRO_SOLICITACAO, "
                       "OPS.NRO_LANCAMENTO, OPS.QUANTIDADE, OPS.VAL_DESCONTO, OPS.PER_DESCONTO, OPS.VAL_UNITARIO, "
                       "OPS.TIPO_DESCONTO, PIP.NRO_OS, coalesce(OPS.INDTOT, 1) INDTOT from PEC_ITEM_PEDIDO PIP "
                       "join OFI_PECA_SOLICITADA OPS on OPS.EMPRESA = PIP.EMPRESA and OPS.REVENDA = PIP.REVENDA "
                       "and OPS.CONTATO = PIP.CONTATO and OPS.ITEM_ESTOQUE = PIP.ITEM_ESTOQUE where PIP.EMPRESA = "
                       "%1 and PIP.REVENDA = %2 and PIP.PEDIDO = %3 and PIP.ITEM_ESTOQUE = %4")
            .arg(QString::number(P.Empresa), revPedido, pedido, QString::number(itemLinha)));
    if (!r.empty()) {
      auto rv = [&](const char *c) { return r.at(QString::fromLatin1(c)); };
      req.TipoPedidoRenault = rv("TIPO_PEDIDO_RENAULT").toInt();
      req.SemEstoque = rv("SEM_ESTOQUE").toString();
      req.Contato = rv("CONTATO").toInt();
      req.Solicitacao = rv("NRO_SOLICITACAO").toInt();
      req.Lancamento = rv("NRO_LANCAMENTO").toInt();
      req.Quantidade = rv("QUANTIDADE").toDouble();
      req.ValDesconto = rv("VAL_DESCONTO").toDouble();
      req.PerDesconto = rv("PER_DESCONTO").toDouble();
      req.ValUnitario = rv("VAL_UNITARIO").toDouble();
      req.TipoDesconto = rv("TIPO_DESCONTO").toString();
      req.OS = rv("NRO_OS").toInt();
      req.Indtot = rv("INDTOT").toInt();
    }
    const QString doApl = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3")
                              .arg(ctx_.Contexto().Empresa())
                              .arg(ctx_.Contexto().Revenda())
                              .arg(req.Contato);
    const TLinha vend = Consulta(C, sqlTrNF03_, QStringLiteral("select VENDEDOR from OFI_ATENDIMENTO") + doApl);
    if (!vend.empty()) req.Vendedor = vend.begin()->second.toInt();
    const TLinha serv = Consulta(C, sqlTrNF03_,
                                 QStringLiteral("select TIPO_SERVICO from OFI_SOLICITACAO") + doApl +
                                     QStringLiteral(" and NRO_SOLICITACAO = %1").arg(req.Solicitacao));
    if (!serv.empty()) req.TipoServico = serv.begin()->second.toString();
    if (P.TipoLetra == u'E' && P.Operacao == u"N" && req.TipoPedidoRenault != 0)
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE FAT_MOVIMENTO_ITEM SET TIPO_PEDIDO_RENAULT = %1, SEM_ESTOQUE = %2 where %3 and "
                             "ORDEM = %4")
                  .arg(QString::number(req.TipoPedidoRenault), Txt(req.SemEstoque), P.Chave(),
                       QString::number(v("ORDEM").toInt())));
  }
}

// Quantity, ICMS-ST, import content, boutique line, conference, pending parts of the order and
// the cost and unit texts of the item.
void TdmPecaServer::ValoresItem(TPostagem &P, TItemPostagem &I) {
  data::Connection &C = P.Con;
  const auto v = [&I](const char *c) { return I.Valor(c); };
  const int itemLinha = I.ItemLinha, item = I.Item;
  const double qtd = v("QUANTIDADE").toDouble();
  double valorTodoEstoque = 0;
  if (P.TipoLetra == u'S' && P.Operacao == u"N") {
    const TLinha e = Consulta(C, sqlTrNF03_,
                              QStringLiteral("select QTD_CONTABIL, VAL_ESTOQUE from PEC_ITEM_REVENDA where EMPRESA = "
                                             "%1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
                                  .arg(P.Empresa)
                                  .arg(v("REVENDA").toInt())
                                  .arg(itemLinha));
    if (!e.empty() && std::abs(qtd - e.at(QStringLiteral("QTD_CONTABIL")).toDouble()) <= 0.001) {
      valorTodoEstoque = e.at(QStringLiteral("VAL_ESTOQUE")).toDouble();
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE FAT_MOVIMENTO_ITEM SET VAL_CUSTO_MEDIO = %1 where %2 and ORDEM = %3")
                  .arg(Num(valorTodoEstoque), P.Chave(), QString::number(v("ORDEM").toInt())));
    }
  }
  const QString q = Num(qtd);
  double baseST = 0, valST = 0;
  if (v("VAL_BASE_ICM_RETIDO").toDouble() > 0 && v("VAL_ICMS_RETIDO").toDouble() > 0 && P.TipoLetra != u'S') {
    baseST = v("VAL_BASE_ICM_RETIDO").toDouble();
    valST = v("VAL_ICMS_RETIDO").toDouble();
  } else if (v("BASE_ICMS_RETIDO_UNITARIO_AUX").toDouble() > 0 && v("VAL_ICMS_RETIDO_UNITARIO_AUX").toDouble() > 0) {
    baseST = v("BASE_ICMS_RETIDO_UNITARIO_AUX").toDouble();
    valST = v("VAL_ICMS_RETIDO_UNITARIO_AUX").toDouble();
  }
  if (!v("CODIGO_FCI").toString().isEmpty()) {
    P.DataHoraApl += 60.0 / 86400.0;
    const QString cada = v("QTDE_CADA_FCI").toString();
    AtualizaFCIItem(C, P.Operacao, P.Empresa, P.Revenda, QString(P.TipoLetra), QString(P.SubtipoLetra), item,
                    v("CODIGO_FCI").toString(), v("PRC_IMPORTACAO_CI").toString(),
                    cada.isEmpty() ? QString::number(qtd, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')) : cada,
                    P.DataHoraApl);
  }
  if (P.ContatoBoutique)
    InsereBoutiqueItem(C, P.DocumentoBoutique, QString::number(item), P.Sinal + q, QString::number(v("ORDEM").toInt()));
  double conferencia = 0;
  if (v("CONFERENCIA").toString() == u"S" && P.TipoLetra == u'E') {
    conferencia = qtd;
    // A conference entry commits nothing to pending parts, neither now nor for later lines.
    P.ComprometePendente = false;
  }
  if (ctx_.Contexto().Marca() == u"VOLV" && ctx_.Contexto().TipoMarca() == u"Q" && !v("PEDIDO").isNull())
    VinculaPedidoPecaPendente(itemLinha, v("PEDIDO").toString(), qtd);
  // Pending parts waiting for the line's order take the quantity as committed.
  bool existemPendentes = false;
  if (P.ComprometePendente && !v("PEDIDO").isNull()) {
    const QString revPedido = v("REVENDA_PEDIDO").toString();
    QString sql = QStringLiteral("select PP.STATUS_PROVIDENCIA from PEC_ITEM_PEDIDO IP join OFI_PECA_PENDENTE PP on "
                                 "PP.EMPRESA = IP.EMPRESA and PP.PEDIDO = IP.PEDIDO and PP.ITEM_ESTOQUE = "
                                 "IP.ITEM_ESTOQUE where IP.EMPRESA = %1 and IP.PEDIDO = %2 and IP.ITEM_ESTOQUE = %3 and ")
                      .arg(QString::number(P.Empresa), Txt(v("PEDIDO").toString()), QString::number(item));
    if (!revPedido.isEmpty())
      sql += QStringLiteral("IP.REVENDA = %1 and PP.REVENDA_PEDIDO = IP.REVENDA and ((PP.REVENDA = PP.REVENDA_PEDIDO "
                            "and PP.STATUS_PROVIDENCIA IN ('0','2','3', '5', '6')) or (PP.STATUS_PROVIDENCIA = '1' "
                            "and PP.REVENDA <> PP.REVENDA_PEDIDO))")
                 .arg(v("REVENDA_PEDIDO").toInt());
    else
      sql += QStringLiteral("IP.REVENDA = %1 and PP.REVENDA = IP.REVENDA and PP.STATUS_PROVIDENCIA IN ('0','2','3', "
                            "'5')")
                 .arg(P.Revenda);
    existemPendentes = !Consulta(C, sqlTrNF03_, sql).empty();
  }
  const double pendente = P.TipoLetra == u'E' && P.ComprometePendente && existemPendentes ? qtd : 0;
  const double custo = v("VAL_CUSTO_MEDIO").toDouble(), custoSemST = v("VAL_CUSTO_MEDIO_SEM_ICMSRET").toDouble();
  P.CustoTotal += valorTodoEstoque != 0 ? valorTodoEstoque : custo;
  P.CustoTotalSemST += custoSemST;
  // A cost of nothing still moves the stock value a cent, so the row keeps a value.
  const QString textoCusto = custo <= 0.001 ? QStringLiteral("0.01") : Num(valorTodoEstoque != 0 ? valorTodoEstoque : custo);
  const QString textoCustoSemST = custoSemST <= 0.001 ? QStringLiteral("0.01") : Num(custoSemST);
  // The unit values the price phase reads: those of the line, and those of the invoice's lines
  // of the part so far for its last purchase and last entry.
  const double liquido = v("VAL_TOTAL_NOTA_ITEM").toDouble() - v("VAL_DESCONTO").toDouble();
  // A half of a cent is read on the quotient's decimal, not on its binary tail: 0.58 / 4 is 0.145,
  // though the double lies below it, and goes to 0.15.
  const auto liquidoUnitario = [](double Liquido, double Qtd) {
    return postagem::NumUnitario(Qtd != 0 ? ZynUtils::FloatSQL(Liquido / Qtd, 2).toDouble() : Liquido);
  };
  const auto custoUnitario = [](double Custo, double Qtd) { return postagem::NumUnitario(Qtd != 0 ? Custo / Qtd : Custo); };
  P.CustoUnitario = custoUnitario(custo, qtd);
  P.PrecoLiquidoUnitario = liquidoUnitario(liquido, qtd);
  TPostagem::TDaNota &daNota = P.DaNota[item];
  daNota.Quantidade += qtd;
  daNota.Liquido += liquido;
  daNota.Custo += custo;
  P.CustoUnitarioNota = custoUnitario(daNota.Custo, daNota.Quantidade);
  P.PrecoLiquidoUnitarioNota = liquidoUnitario(daNota.Liquido, daNota.Quantidade);
  if (P.ValorAquisicao) {
    double aquisicao = v("VAL_TOTAL_NOTA_ITEM").toDouble() + v("VAL_IPI").toDouble() - v("VAL_DESCONTO").toDouble();
    if (P.AquisicaoICMSRetido)
      aquisicao += v("VALOR_ICMSRET_ARECOLHER").toDouble() + v("VAL_ICMS_RETIDO").toDouble();
    if (P.AquisicaoFrete) aquisicao += v("VAL_FRETE_PF").toDouble();
    P.AquisicaoUnitaria = postagem::NumUnitario(qtd > 0 ? aquisicao / qtd : aquisicao);
  }
  I.Qtd = qtd;
  I.Q = q;
  I.ValorTodoEstoque = valorTodoEstoque;
  I.BaseST = baseST;
  I.ValST = valST;
  I.Conferencia = conferencia;
  I.ExistemPendentes = existemPendentes;
  I.Pendente = pendente;
  I.TextoCusto = textoCusto;
  I.TextoCustoSemST = textoCustoSemST;
}

// Future delivery, future sale and a Cummins distributor's order quantity.
void TdmPecaServer::MovimentaFuturos(TPostagem &P, TItemPostagem &I) {
  data::Connection &C = P.Con;
  const auto capa = [&P](const char *c) { return postagem::Valor(P.Capa, c); };
  const TParametros &doItem = I.DoItem, &comQtd = I.ComQtd;
  const QString &qtdLigada = I.QtdLigada;
  const int contato = P.Contato;
  // A posting lowers the quantity only when it holds at least the line's; the line keeps what it
  // took (Movida), for its cancellation or deletion to give back that and no more: by the line's
  // whole quantity, 4 awaited, an entry of 5 that took nothing and its cancellation made 9. A line
  // posted before the column was kept gives back its quantity, as before.
  auto futuro = [&](const char *coluna, const QString &sinal, const char *movida) {
    const QString col = QString::fromLatin1(coluna), mov = QString::fromLatin1(movida);
    const QString linhaNota = QStringLiteral(" where ") + P.Chave() +
                              QStringLiteral(" and ORDEM = %1").arg(I.Valor("ORDEM").toInt());
    QString valor = qtdLigada;
    TParametros params = comQtd;
    if (sinal == u" - ") {
      if (P.Operacao == u"N") {
        const double antes =
            postagem::Valor(Consulta(C, sqlTrNF03_,
                                     QStringLiteral("select coalesce(%1, 0) Q from PEC_ITEM_REVENDA").arg(col) +
                                         P.EstoqueItem(),
                                     doItem),
                            "Q")
                .toDouble();
        Executa(C, sqlTrNF03_,
                QStringLiteral("update FAT_MOVIMENTO_ITEM set %1 = %2").arg(mov, Num(antes >= I.Qtd ? I.Qtd : 0)) +
                    linhaNota);
      }
    } else if (P.Operacao != u"N") {
      const QVariant guardada = postagem::Valor(
          Consulta(C, sqlTrNF03_, QStringLiteral("select %1 from FAT_MOVIMENTO_ITEM").arg(mov) + linhaNota), movida);
      if (!guardada.isNull()) {
        params = doItem;
        valor = postagem::Liga(params, QStringLiteral("QTD"), Num(guardada.toDouble()));
        Executa(C, sqlTrNF03_, QStringLiteral("update FAT_MOVIMENTO_ITEM set %1 = 0").arg(mov) + linhaNota);
      }
    }
    QString s = QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = coalesce(%1, 0)%2%3").arg(col, sinal, valor) +
                P.EstoqueItem();
    if (sinal == u" - ") s += QStringLiteral(" and coalesce(%1, 0) >= %2").arg(col, valor);
    Executa(C, sqlTrNF03_, s, params);
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = 0").arg(col) + P.EstoqueItem() +
                QStringLiteral(" and coalesce(%1, 0) < 0.01").arg(col),
            doItem);
  };
  if (capa("ENCOMENDA_ENTREGA_FUTURA").toString() == u"S" && P.TipoLetra == u'E') futuro("QTD_ENTREGA_FUTURA", P.Oposto, "QTD_FUTURA_MOVIDA");
  if (capa("ENCOMENDA_VENDA_FUTURA").toString() == u"S" && P.TipoLetra == u'S') futuro("QTD_VENDA_FUTURA", P.Sinal, "QTD_FUTURA_MOVIDA");
  // A Cummins distributor's order quantity; a cancelled exit marks its order lines cancelled.
  if (capa("NOTA_ORDEM").toString() == u"S" && ctx_.Contexto().Marca() == u"CUMI" && P.TipoLetra == u'S') {
    if (P.Operacao != u"C")
      futuro("QTD_ORDEM", P.Sinal, "QTD_ORDEM_MOVIDA");
    else
      Executa(C, sqlTrNF03_,
              QStringLiteral(" update CUM_NF_ORDEM_ITEM set STATUS = 'C' where EMPRESA = %1 and REVENDA = %2 and "
                             "CONTATO = %3")
                  .arg(ctx_.Contexto().Empresa())
                  .arg(ctx_.Contexto().Revenda())
                  .arg(contato));
  }
}

// Ordered quantity: what arrives lowers what is on order, never below 0.
void TdmPecaServer::BaixaQuantidadePedida(TPostagem &P, const TItemPostagem &I) {
  data::Connection &C = P.Con;
  const auto v = [&I](const char *c) { return I.Valor(c); };
  const TParametros &comQtd = I.ComQtd;
  const QString &qtdLigada = I.QtdLigada;
  if (P.Sinal == u" + " && !v("PEDIDO").toString().isEmpty()) {
    const int revPedido = P.TipoLetra == u'E' && !v("REVENDA_PEDIDO").toString().isEmpty()
                              ? v("REVENDA_PEDIDO").toInt()
                              : v("REVENDA").toInt();
    const QString onde = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = :ITEM")
                             .arg(P.Empresa)
                             .arg(revPedido);
    // What an entry takes from what is on order stops at nothing: the line keeps what it took,
    // for a cancellation or deletion to put back that and no more (QTD_PEDIDA_BAIXADA).
    const bool guarda = P.TipoLetra == u'E' && P.Operacao == u"N";
    const auto pedida = [&] {
      return postagem::Valor(Consulta(C, sqlTrNF03_, QStringLiteral("select QTD_PEDIDA from PEC_ITEM_REVENDA") + onde, I.DoItem),
                   "QTD_PEDIDA")
          .toDouble();
    };
    const double antes = guarda ? pedida() : 0;
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_PEDIDA = 0") + onde + QStringLiteral(" and QTD_PEDIDA < ") +
                qtdLigada,
            comQtd);
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_PEDIDA = QTD_PEDIDA") + P.Oposto + qtdLigada + onde +
                QStringLiteral(" and QTD_PEDIDA >= ") + qtdLigada,
            comQtd);
    if (guarda)
      Executa(C, sqlTrNF03_,
              QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_PEDIDA_BAIXADA = %1 where ")
                      .arg(Num(ZynUtils::ArredondaSimples(-3, antes - pedida()))) +
                  P.Chave() + QStringLiteral(" and ORDEM = %1").arg(v("ORDEM").toInt()));
  }
}

// Stock checks of a movement that takes goods out: 0 when the item may go on, else the code the
// posting answers with its text in MsgErroTransacao.
int TdmPecaServer::VerificaEstoque(TPostagem &P, const TItemPostagem &I) {
  data::Connection &C = P.Con;
  const int itemLinha = I.ItemLinha, contato = P.Contato;
  const double qtd = I.Qtd, conferencia = I.Conferencia, pendente = I.Pendente;
  const TItemPostagem::TRequisicao &req = I.Req;
  const TParametros &doItem = I.DoItem;
  const bool ligado = P.RecompraGM || P.RecompraMBB || P.PedidoCUM || P.ProcessoCummins;
  if (P.Sinal == u" - " &&
      (P.Operacao != u"N" || (P.SubtipoLetra == u'D' && conferencia == 0 && !ligado))) {
    TParametros comPendente = doItem;
    const TLinha d = Consulta(
        C, sqlTrNF03_,
        QStringLiteral("select PIR.QTD_CONTABIL - (coalesce(PIR.QTD_NEGOCIACAO, 0) + coalesce(PIR.QTD_BOUTIQUE, 0) + "
                       "coalesce(PIR.QTD_ALOCADA, 0) + coalesce(PIR.QTD_ORCADA, 0) + coalesce(PIR.QTD_LITIGIO, 0) + "
                       "coalesce(PIR.QTD_TERCEIROS, 0) + coalesce(PIR.QTD_CONFERENCIA, 0) + "
                       "coalesce(PIR.QTD_FULFILLMENT, 0) + coalesce(PIR.QTD_NEGOCIACAO_FULFILLMEN, 0) + "
                       "coalesce(PIR.QTD_COMPROMETIDA, 0)) + %1 QTDE_DISPONIVEL, PIE.ITEM_ESTOQUE_PUB, "
                       "PIR.BASE_ICMS_RETIDO from PEC_ITEM_ESTOQUE PIE join PEC_ITEM_REVENDA PIR on PIR.EMPRESA = "
                       "PIE.EMPRESA and PIR.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE where PIR.EMPRESA = %2 and PIR.REVENDA = "
                       "%3 and PIR.ITEM_ESTOQUE = :ITEM")
            .arg(postagem::Liga(comPendente, QStringLiteral("PENDENTE"), Num(pendente)), QString::number(P.Empresa),
                 QString::number(P.Revenda)),
        comPendente);
    double disponivel = d.empty() ? 0 : d.at(QStringLiteral("QTDE_DISPONIVEL")).toDouble();
    const QString publico = d.empty() ? QString() : d.at(QStringLiteral("ITEM_ESTOQUE_PUB")).toString();
    // A cancelled or deleted line's units are already in the stock the free quantity is read
    // from: counting them again as free let an entry be taken back after its units were sold,
    // the part emptied instead of the refusal. Only what the reduction itself frees counts there:
    // the units the invoice's counter attendance holds in negotiation, the conference quantity
    // and the budgeted units of a request without stock, which the stock statement takes back
    // with the line. A return to the supplier still counts its line unless a workshop request
    // holds it: an exit beyond the stock is emptied by the floor like any other.
    bool contaLinha = req.Contato < 1 && P.Operacao == u"N";
    if (!contaLinha) {
      const TLinha b = Consulta(C, sqlTrNF03_,
                                QStringLiteral("select count(EMPRESA) from PEC_PECA_BALCAO where EMPRESA = %1 and "
                                               "REVENDA = %2 and ATENDE_BALCAO = %3")
                                    .arg(P.Empresa)
                                    .arg(P.Revenda)
                                    .arg(contato));
      contaLinha = !b.empty() && b.begin()->second.toInt() > 0;
    }
    if (contaLinha)
      disponivel += qtd;
    else if (P.Operacao != u"N")
      disponivel += std::min(qtd, conferencia + (req.SemEstoque == u"S" ? qtd : 0));
    const bool renaultSemTeste =
        req.TipoPedidoRenault == 450 || req.TipoPedidoRenault == 480 || req.TipoPedidoRenault == 490;
    if (!renaultSemTeste && qtd - disponivel > 0.001) {
      MsgErroTransacao =
          QStringLiteral("Quantidade em Estoque do Item [%1] não permite Cancelamento/Exclusão.").arg(publico);
      return 1;
    }
    if (ExisteQuantidadeNegativa(C, P.Empresa, P.Revenda, itemLinha)) {
      MsgErroTransacao = QStringLiteral("Item [%1] possui quantidade negativa. Verificar!").arg(publico);
      return 2;
    }
  }
  return 0;
}

// The item's stock statement, after the workshop request without stock it serves; the return of
// goods sent to third parties moves their quantity in a later step instead.
void TdmPecaServer::MovimentaEstoque(TPostagem &P, const TItemPostagem &I) {
  data::Connection &C = P.Con;
  const auto capa = [&P](const char *c) { return postagem::Valor(P.Capa, c); };
  const int item = I.Item;
  const double qtd = I.Qtd, conferencia = I.Conferencia, pendente = I.Pendente, baseST = I.BaseST, valST = I.ValST;
  const bool existemPendentes = I.ExistemPendentes;
  const QString &q = I.Q, &textoCusto = I.TextoCusto, &textoCustoSemST = I.TextoCustoSemST;
  const TItemPostagem::TRequisicao &req = I.Req;
  const bool retornoTerceiros = P.TipoLetra == u'E' && P.SubtipoLetra == u'D' && P.TipoRef.startsWith(u'S') &&
                                P.SubtipoRef.startsWith(u'S');
  if (!retornoTerceiros) {
    const TLinha e = Consulta(C, sqlTrNF03_,
                              QStringLiteral("select QTD_COMPROMETIDA, QTD_FABRICACAO, QTD_CONTABIL, VAL_ESTOQUE "
                                             "from PEC_ITEM_REVENDA") +
                                  P.EstoqueItem(),
                              {{QStringLiteral("ITEM"), item}});
    const double comprometida = e.empty() ? 0 : e.at(QStringLiteral("QTD_COMPROMETIDA")).toDouble();
    const double fabricacao = e.empty() ? 0 : e.at(QStringLiteral("QTD_FABRICACAO")).toDouble();
    const bool semEstoque = req.SemEstoque == u"S";

    // A workshop request waiting for a part without stock is allocated by the entry that
    // brings it (a new line of its work order) and released by the one that takes it back.
    // Only the request line the order names: another request of the attendance for the same part
    // waits for another arrival, or was served from stock, and keeps its state and work-order line.
    if (semEstoque) {
      const QString daRequisicao = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3 and "
                                                  "ITEM_ESTOQUE = %4 and NRO_SOLICITACAO = %5")
                                       .arg(ctx_.Contexto().Empresa())
                                       .arg(ctx_.Contexto().Revenda())
                                       .arg(req.Contato)
                                       .arg(item)
                                       .arg(req.Solicitacao);
      const QString daLinha = daRequisicao + QStringLiteral(" and NRO_LANCAMENTO = %1").arg(req.Lancamento);
      if (P.Sinal == u" - ") {
        Executa(C, sqlTrNF03_,
                QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 4, QTD_ALOCADA = QTD_ALOCADA - ") + q +
                    daLinha + QStringLiteral(" and SITUACAO = 2"));
        Executa(C, sqlTrNF03_,
                QStringLiteral("delete from OFI_PECA_OS") + daRequisicao +
                    QStringLiteral(" and NRO_LANCAMENTO_SOL = %1").arg(req.Lancamento));
      } else {
        Executa(C, sqlTrNF03_,
                QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = 2, QTD_ALOCADA = QTD_ALOCADA + ") + q +
                    daLinha + QStringLiteral(" and SITUACAO = 4"));
        const qint64 lancamento = NumeroTransacao(C, ctx_.Contexto().Empresa(), ctx_.Contexto().Revenda(),
                                                  QStringLiteral("OFI_PECA_OS"), QString::number(req.OS));
        Executa(C, sqlTrNF03_,
                QStringLiteral("Insert into OFI_PECA_OS (EMPRESA, REVENDA, NRO_OS, NRO_LANCAMENTO, CONTATO, "
                               "NRO_SOLICITACAO, NRO_LANCAMENTO_SOL, ITEM_ESTOQUE, VENDEDOR, TIPO_SERVICO, QUANTIDADE, "
                               "VAL_DESCONTO, PER_DESCONTO, VAL_UNITARIO, TIPO_LANCAMENTO, TIPO_DESCONTO, SITUACAO, "
                               "INDTOT) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, ")
                        .arg(QString::number(ctx_.Contexto().Empresa()), QString::number(ctx_.Contexto().Revenda()),
                             QString::number(req.OS), QString::number(lancamento), QString::number(req.Contato),
                             QString::number(req.Solicitacao), QString::number(req.Lancamento),
                             QString::number(item), QString::number(req.Vendedor)) +
                    QStringLiteral("%1, %2, %3, %4, %5, 1, %6, 'A', %7)")
                        .arg(Txt(req.TipoServico), Num(req.Quantidade), Num(req.ValDesconto), Num(req.PerDesconto),
                             Num(req.ValUnitario), Txt(req.TipoDesconto), QString::number(req.Indtot)));
      }
    }

    const bool pertenceTerceiros = PertenceTerceiros(P, item);
    P.TerceirosItem = pertenceTerceiros;
    if (pertenceTerceiros) {
      P.LinhasTerceiros.insert(I.Valor("ORDEM").toInt());
      P.PecasTerceiros.insert(item);
    }
    double parte = 1;  // the share of the line the stock row moves by
    QString valorVolta;  // the stock value a cancelled or deleted line moves back by, when not its share

    // The one statement that moves the item's stock row; its numbers are bound, so it keeps a
    // few texts across the items whatever their quantities and costs.
    QString s = QStringLiteral("UPDATE PEC_ITEM_REVENDA SET ");
    TParametros valores{{QStringLiteral("ITEM"), item}};
    auto liga = [&](const QString &Literal) {
      return postagem::Liga(valores, QStringLiteral("V%1").arg(valores.size()), Literal);
    };
    auto soma = [&](const QString &Coluna, const QString &Sinal, const QString &Valor, bool Nulo = false) {
      s += Coluna + QStringLiteral(" = ") + (Nulo ? QStringLiteral("coalesce(%1, 0)").arg(Coluna) : Coluna) + Sinal +
           liga(Valor) + QStringLiteral(", ");
    };
    if (semEstoque) {
      soma(QStringLiteral("QTD_CONTABIL"), P.Sinal, q);
      soma(QStringLiteral("QTD_ORCADA"), P.Sinal, q);
    } else if (req.TipoPedidoRenault == 480) {
      // A part made for a warranty order: its entry lowers what is being made, not the stock,
      // never below nothing (2 being made and an entry of 5 leave 0, not -3). The line keeps how
      // it moved the column (QTD_FABRICACAO_MOVIDA), and its cancellation or deletion moves it
      // back by that: by the whole quantity it would raise what the entry had cut at 0, and an
      // entry that counted as made (+) would be counted again instead of taken back. A line
      // posted before the movement was kept is undone by the rule of its sign, as before, once.
      const QString linhaNota = QStringLiteral(" where ") + P.Chave() +
                                QStringLiteral(" and ORDEM = %1").arg(I.Valor("ORDEM").toInt());
      double movida = P.Sinal == u" - " || fabricacao <= 0 ? qtd : -qtd;
      if (P.Operacao == u"N") {
        if (movida < 0) movida = -std::min(fabricacao, qtd);
        Executa(C, sqlTrNF03_,
                QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_FABRICACAO_MOVIDA = %1").arg(Num(movida)) +
                    linhaNota);
      } else {
        const QVariant guardada =
            postagem::Valor(Consulta(C, sqlTrNF03_, QStringLiteral("select QTD_FABRICACAO_MOVIDA from FAT_MOVIMENTO_ITEM") +
                                              linhaNota),
                  "QTD_FABRICACAO_MOVIDA");
        if (!guardada.isNull()) movida = -guardada.toDouble();
        Executa(C, sqlTrNF03_, QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_FABRICACAO_MOVIDA = 0") + linhaNota);
      }
      soma(QStringLiteral("QTD_FABRICACAO"), movida < 0 ? QStringLiteral(" - ") : QStringLiteral(" + "),
           Num(std::abs(movida)));
    } else {
      if (capa("NF_FECHA_MOV_INT").toString() == u"S")
        soma(QStringLiteral("QTD_MOV_INTERNA"), P.Oposto, q, true);
      else if (pertenceTerceiros && P.PertenceTerceiros)
        soma(QStringLiteral("QTD_PERTENCE_TERCEIROS"), P.Sinal, q, true);
      else if (!pertenceTerceiros) {
        if ((P.Operacao == u"C" || P.Operacao == u"E") && (P.TipoLetra == u'S' || P.TipoLetra == u'E')) {
          const double volta =
              Desfeita(P, item, qtd, textoCusto.toDouble(), e.empty() ? 0 : e.at(QStringLiteral("QTD_CONTABIL")).toDouble(),
                       e.empty() ? 0 : e.at(QStringLiteral("VAL_ESTOQUE")).toDouble(), valorVolta);
          if (volta < qtd) parte = volta / qtd;
          soma(QStringLiteral("QTD_CONTABIL"), P.Sinal, volta < qtd ? Num(volta) : q);
        } else {
          soma(QStringLiteral("QTD_CONTABIL"), P.Sinal, q);
        }
      }
      if (P.Serie == u"AJMI") soma(QStringLiteral("QTD_MOV_INTERNA"), P.Sinal, q, true);
      if (P.ContatoBoutique) soma(QStringLiteral("QTD_BOUTIQUE"), P.Sinal, q);
    }
    // What the stock gets back of a line's values goes with what it gets back of its quantity.
    const auto daParte = [parte](const QString &Texto) {
      return parte < 1 ? Num(std::round(Texto.toDouble() * parte * 100) / 100) : Texto;
    };
    // The value a removed line moves back by differs from its share only by what the replay's floor
    // did; the value without retained ICMS goes along with it.
    const auto comVolta = [&](const QString &Texto) {
      return valorVolta.isEmpty() ? daParte(Texto)
                                  : Num(std::round((daParte(Texto).toDouble() + valorVolta.toDouble() -
                                                    daParte(textoCusto).toDouble()) * 100) / 100);
    };
    soma(QStringLiteral("VAL_ESTOQUE"), P.Sinal, comVolta(textoCusto));
    soma(QStringLiteral("VAL_ESTOQUE_SEM_ICMSRET"), P.Sinal, comVolta(textoCustoSemST), true);
    soma(QStringLiteral("QTD_CONFERENCIA"), P.Sinal, Num(conferencia));
    if (!semEstoque) {
      // What an entry line added to the commitment is kept on it (QTD_COMPROMETIDA_SOMADA), for
      // its undo to take back that: the line's whole quantity took along what other orders'
      // pending parts hold (2 committed to another order, an entry of 7 that committed 5 took
      // back all 7 and left none of the 2). Read 0 once taken back. A line posted before it was
      // kept takes back its quantity, under the setting and while parts wait, as before.
      const QString linhaNota = QStringLiteral(" where ") + P.Chave() +
                                QStringLiteral(" and ORDEM = %1").arg(I.Valor("ORDEM").toInt());
      const bool entrada = P.TipoLetra == u'E';
      const QVariant somada =
          entrada && P.Operacao != u"N"
              ? postagem::Valor(Consulta(C, sqlTrNF03_,
                                         QStringLiteral("select QTD_COMPROMETIDA_SOMADA from FAT_MOVIMENTO_ITEM") +
                                             linhaNota),
                                "QTD_COMPROMETIDA_SOMADA")
              : QVariant();
      double novaComprometida = comprometida;
      if (!somada.isNull()) {
        novaComprometida = std::max(0.0, comprometida - somada.toDouble());
        Executa(C, sqlTrNF03_, QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_COMPROMETIDA_SOMADA = 0") + linhaNota);
      } else if (P.ComprometePendente && existemPendentes && entrada && P.Sinal == u" - ") {
        // An entry cancelled or deleted takes back the units it committed with the units
        // themselves: measured against the pending quantity, the commitment stayed on units no
        // longer in stock, or went below nothing when they had been released meanwhile.
        novaComprometida = std::max(0.0, comprometida - qtd);
      } else if (P.ComprometePendente && existemPendentes) {
        // What waits for the order is committed on top of what other orders' pending parts hold,
        // never beyond what all the part's pending parts wait for: capped at the line's pending
        // quantity alone, an entry dropped the commitments made to other orders' pending parts.
        const TLinha a = Consulta(
            C, sqlTrNF03_,
            QStringLiteral("select coalesce(sum(QUANTIDADE), 0) AGUARDA from OFI_PECA_PENDENTE where EMPRESA = %1 "
                           "and (REVENDA = %2 or REVENDA_PEDIDO = %2) and ITEM_ESTOQUE = :ITEM and "
                           "STATUS_PROVIDENCIA IN ('0','1','2','3','5','6')")
                .arg(P.Empresa)
                .arg(P.Revenda),
            {{QStringLiteral("ITEM"), item}});
        const double aguarda = a.empty() ? 0 : a.at(QStringLiteral("AGUARDA")).toDouble();
        novaComprometida = std::min(comprometida + pendente, std::max(comprometida, aguarda));
      }
      s += QStringLiteral("QTD_COMPROMETIDA = ") + liga(Num(novaComprometida)) + QStringLiteral(", ");
      if (entrada && P.Operacao == u"N")
        Executa(C, sqlTrNF03_,
                QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_COMPROMETIDA_SOMADA = %1")
                        .arg(Num(ZynUtils::ArredondaSimples(-3, std::max(0.0, novaComprometida - comprometida)))) +
                    linhaNota);
    }
    soma(QStringLiteral("BASE_ICMS_RETIDO"), P.Sinal, daParte(Num(baseST)));
    soma(QStringLiteral("VAL_ICMS_RETIDO"), P.Sinal, daParte(Num(valST)), true);
    s += QStringLiteral("ORDEM_TRANSACAO = ORDEM_TRANSACAO + 1") + P.EstoqueItem();
    // A part without its stock row at the dealership would take none of the line's units or value,
    // and the invoice would be posted as if it had: the posting stops instead.
    if (Executa(C, sqlTrNF03_, s, valores) == 0) {
      QString leitura;  // the log keeps the statement that found no row
      const QVariant publico =
          postagem::Valor(Consulta(C, leitura,
                                   QStringLiteral("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where EMPRESA = %1 and "
                                                  "ITEM_ESTOQUE = %2")
                                       .arg(P.Empresa)
                                       .arg(item)),
                          "ITEM_ESTOQUE_PUB");
      throw runtime::Exception(QStringLiteral("Item [%1] não possui estoque cadastrado na revenda [%2].")
                                   .arg(publico.isNull() ? QString::number(item) : publico.toString().trimmed())
                                   .arg(P.Revenda));
    }
    // The recount after the items leaves the budget of a warranty order without stock as it
    // stands, so a budget lowered meanwhile stops at 0 when the units go back, as the part's
    // other counters do: below 0 every later undo of the part was refused for it.
    if (semEstoque && P.Sinal == u" - ")
      Executa(C, sqlTrNF03_,
              QStringLiteral("update PEC_ITEM_REVENDA set QTD_ORCADA = 0") + P.EstoqueItem() +
                  QStringLiteral(" and QTD_ORCADA < 0"),
              I.DoItem);
  }
}

// What a cancelled or deleted line moves back on its part's stock. The posting empties a part an
// exit takes beyond its stock, so giving a sale's whole line back would bring in units that were
// never there, and taking a purchase's whole line away would count what a later sale took beyond
// the stock twice: the part moves by what its movements replay to without the invoice, over the
// invoice's lines of the part in their order, and the line that ends it carries the value the
// replay leaves (a share of its cost could move the month's opening value when the later lines
// were bought or sold at another cost). Where the replay does not explain the stock row, the whole
// line moves as it always did. A later exit the floor emptied meets, without the invoice, more or
// less stock than it did: its line keeps the floor it has without it, so the month still replays
// to the stock row from its own opening.
double TdmPecaServer::Desfeita(TPostagem &P, int Item, double Qtd, double Custo, double Estoque,
                               double ValorEstoque, QString &Valor) {
  auto [resta, primeira] = P.Desfaz.try_emplace(Item);
  TPostagem::TDesfaz &r = resta->second;
  if (primeira) {
    siblings::StockGiveBack volta;
    if (siblings::StockGivenBack(P.Con, P.Empresa, P.Revenda, Item, P.DataEntradaSaida, Estoque, ValorEstoque, P.Nota,
                                 P.Serie, P.Tipo, P.Contador, volta)) {
      // The replay's figures are what the stock gains; the line moves it the other way for an entry.
      const double sentido = P.Sinal == u" + " ? 1 : -1;
      r.Qtd = std::max(sentido * volta.quantity, 0.0);
      r.Valor = sentido * volta.value;
      r.ComValor = volta.valueReplayed;
    } else {
      r.Qtd = std::numeric_limits<double>::infinity();
    }
    for (const siblings::StockMovement &m : volta.refloored)
      Executa(P.Con, sqlTrNF03_,
              QStringLiteral("update FAT_MOVIMENTO_ITEM set QTD_ACERTO_PISO = :QTD, VAL_ACERTO_PISO = :VAL where "
                             "EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and "
                             "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO and CONTADOR = :CONTADOR and "
                             "ORDEM = :ORDEM"),
              {{QStringLiteral("QTD"), m.floorQuantity},
               {QStringLiteral("VAL"), m.floorValue},
               {QStringLiteral("EMPRESA"), P.Empresa},
               {QStringLiteral("REVENDA"), P.Revenda},
               {QStringLiteral("NOTA"), m.invoice},
               {QStringLiteral("SERIE"), m.series},
               {QStringLiteral("TIPO"), m.type},
               {QStringLiteral("CONTADOR"), m.counter},
               {QStringLiteral("ORDEM"), m.line}});
  }
  double volta = Qtd;
  if (Qtd <= 0 || r.Qtd >= Qtd - 0.001) {
    r.Qtd -= Qtd;
  } else {
    volta = std::max(r.Qtd, 0.0);
    r.Qtd = 0;
  }
  Valor.clear();
  if (r.ComValor) {
    // The line's share of its cost, but the line that ends what the part moves back carries the
    // value the replay leaves.
    const double v = r.Qtd < 0.001 ? r.Valor : std::round(Custo * (Qtd > 0 ? volta / Qtd : 1) * 100) / 100;
    r.Valor -= v;
    Valor = Num(std::round(v * 100) / 100);
  }
  return volta;
}

// Transit between the two dealerships of a transfer.
void TdmPecaServer::MovimentaTransito(TPostagem &P, const TItemPostagem &I) {
  data::Connection &C = P.Con;
  QString aux;
  const auto capa = [&P](const char *c) { return postagem::Valor(P.Capa, c); };
  const int item = I.Item, recebe = I.Recebe;
  const QString &q = I.Q;
  const QString sinalTransito = P.Sinal == u" + " ? QStringLiteral(" - ") : QStringLiteral(" + ");
  if (P.SubtipoLetra == u'T') {
    const int destino = capa("REVENDA_DESTINO").toInt();
    auto transito = [&](int Revenda, int Item) {
      const QString onde = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
                               .arg(P.Empresa)
                               .arg(Revenda)
                               .arg(Item);
      Executa(C, sqlTrNF03_,
              QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_TRANSITO = QTD_TRANSITO") + sinalTransito + q + onde);
      Executa(C, sqlTrNF03_, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_TRANSITO = 0") + onde +
                                 QStringLiteral(" and QTD_TRANSITO < 0"));
    };
    if (P.TipoLetra == u'S' && destino != 0) {
      int alvo = item;
      const TLinha cod = Consulta(C, aux,
                                  QStringLiteral("select COD_ITEM_TRANSFERENCIA from PEC_ITEM_REVENDA where EMPRESA "
                                                 "= %1 and REVENDA = %2 and ITEM_ESTOQUE = %3")
                                      .arg(P.Empresa)
                                      .arg(destino)
                                      .arg(item));
      if (!cod.empty() && cod.begin()->second.isValid()) {
        const TLinha outro = Consulta(C, aux,
                                      QStringLiteral("select ITEM_ESTOQUE from PEC_ITEM_ESTOQUE where EMPRESA = %1 "
                                                     "and ITEM_ESTOQUE_PUB = %2")
                                          .arg(QString::number(P.Empresa), Txt(cod.begin()->second.toString())));
        if (!outro.empty()) alvo = outro.begin()->second.toInt();
      }
      transito(destino, alvo);
    } else if (P.TipoLetra == u'E' && capa("OPERACAO_ORIGINAL_TRANS").toInt() != 0) {
      const TLinha envio = Consulta(C, aux,
                                    QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = %1 and "
                                                   "REVENDA = %2 and OPERACAO = %3")
                                        .arg(capa("EMPRESA_ORIGINAL_TRANS").toInt())
                                        .arg(capa("REVENDA_ORIGINAL_TRANS").toInt())
                                        .arg(capa("OPERACAO_ORIGINAL_TRANS").toInt()));
      if (envio.empty() || envio.begin()->second.toString() != u"C") {
        transito(P.Revenda, recebe > 0 ? recebe : item);
      }
    }
  }
}

// Goods back from a buy-back or a Cummins order move the conference column; a cancelled or
// deleted exit gives its buy-back or order line back (a deleted one left the line naming an
// invoice that no longer exists, while its conference quantity had come back).
void TdmPecaServer::LiberaRecompraPedido(TPostagem &P, const TItemPostagem &I) {
  data::Connection &C = P.Con;
  const int item = I.Item;
  const QString &q = I.Q;
  const bool origemS = P.OrigemContato == u"S";
  if ((P.SubtipoLetra == u'D' && origemS && P.RecompraGM) || (origemS && P.RecompraMBB) || (origemS && P.PedidoCUM)) {
    const QString onde = P.Estoque(item);
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = %1").arg(P.ColunaConferencia) + P.Sinal + q + onde);
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET %1 = 0").arg(P.ColunaConferencia) + onde +
                QStringLiteral(" and %1 < 0").arg(P.ColunaConferencia));
    if (P.Operacao == u"C" || P.Operacao == u"E") {
      if (P.RecompraGM || P.RecompraMBB) {
        const QString nulo = P.RecompraGM ? QStringLiteral("0") : QStringLiteral("null");
        Executa(C, sqlTrNF03_,
                QStringLiteral("UPDATE %1 SET NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA "
                               "= '', CONTADOR_SAIDA = %2, ORDEM_NOTA_SAIDA = %2, SITUACAO_ITEM = 'C' where %3")
                    .arg(P.RecompraGM ? QStringLiteral("GMC_RECOMPRA") : QStringLiteral("MBB_RECOMPRA"), nulo,
                         P.ChaveSaida()));
      } else {
        LiberaLinhasPedidoCUM(P, I);
      }
    }
  }
}

// The order lines a cancelled exit line gives back. The invoice may carry the item on more than
// one line, and one line may have been served by more than one order line: each order line comes
// back with its own attended quantity, selection and order, never with another's. The invoice
// line's order lines are those that record its place on the invoice; where none does, as many of
// the item's order lines that record none (in order) as the line's quantity covers, so that the
// next line of the same item still finds its own.
void TdmPecaServer::LiberaLinhasPedidoCUM(TPostagem &P, const TItemPostagem &I) {
  data::Connection &C = P.Con;
  const QString doItem = P.ChaveSaida() + QStringLiteral(" and coalesce(ITEM_SUBSTITUTO_CUMMINS, "
                                                         "ITEM_ESTOQUE_CUMMINS) = %1").arg(I.Item);
  const std::vector<TLinha> linhas =
      ConsultaTodas(C, sqlTrNF03_,
                    QStringLiteral("select PEDIDO, ITEM, QUANTIDADE_BO, QTD_ATENDIDA, SITUACAO_ITEM, ORDEM_NOTA_SAIDA "
                                   "from ") +
                        P.TabelaCUM + QStringLiteral(" where ") + doItem + QStringLiteral(" order by PEDIDO, ITEM"));
  const auto ordemDe = [](const TLinha &L) { return postagem::Valor(L, "ORDEM_NOTA_SAIDA").toInt(); };
  const int ordem = I.Valor("ORDEM").toInt();
  std::vector<const TLinha *> daLinha;
  for (const TLinha &l : linhas)
    if (ordem > 0 && ordemDe(l) == ordem) daLinha.push_back(&l);
  const bool registradas = !daLinha.empty();
  if (!registradas) {
    for (const TLinha &l : linhas)
      if (ordemDe(l) == 0) daLinha.push_back(&l);
    if (daLinha.empty())
      for (const TLinha &l : linhas) daLinha.push_back(&l);
  }
  // The exit's units rounded to whole ones, taken from the order lines in turn.
  long long resta = static_cast<long long>(std::floor(I.Qtd + 0.5));
  bool primeira = true;
  for (const TLinha *l : daLinha) {
    if (!registradas && !primeira && resta <= 0) break;
    primeira = false;
    const auto v = [l](const char *c) { return postagem::Valor(*l, c); };
    const long long atendidaAntes = static_cast<long long>(v("QTD_ATENDIDA").toDouble());
    // What the order line attended never falls below none: an exit of more units than the line
    // records (2.6 taken as 3 from 2, or half a unit read as none) gives back what it holds.
    const long long atendida = std::max(0LL, atendidaAntes - resta);
    resta -= atendidaAntes - atendida;
    QString sit = v("QUANTIDADE_BO").toDouble() <= 0 ? QStringLiteral("SITUACAO_ITEM = 'S'")
                                                     : QStringLiteral("SITUACAO_ITEM = 'B'");
    if (v("QUANTIDADE_BO").toDouble() > 0 && v("SITUACAO_ITEM").toString() != u"N")
      sit += QStringLiteral(", QTD_SELECAO = coalesce(QTD_SELECAO, 0) + %1").arg(atendidaAntes);
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE %1 SET NUMERO_NOTA_SAIDA = null, SERIE_NOTA_SAIDA = '', TIPO_TRANSACAO_SAIDA "
                           "= '', CONTADOR_SAIDA = 0, ORDEM_NOTA_SAIDA = 0, QTD_ATENDIDA = %2, "
                           "ROMANEIO_AUTO_GERADO = null, CONTATO_ROMANEIO = null, ROMANEIO = null, %3 where %4 and "
                           "PEDIDO = %5 and ITEM = %6")
                .arg(P.TabelaCUM, QString::number(atendida), sit, doItem,
                     QString::number(v("PEDIDO").toLongLong()), QString::number(v("ITEM").toLongLong())));
    if (P.ProcessoCummins) AtualizaPedidoCumpas(P.Empresa, P.Revenda, v("PEDIDO").toString());
  }
}

// Negotiation release and budgets of a normal posting.
void TdmPecaServer::LiberaNegociacao(TPostagem &P, const TItemPostagem &I) {
  data::Connection &C = P.Con;
  const int item = I.Item;
  const QString &q = I.Q, &qtdLigada = I.QtdLigada;
  const TParametros &comQtd = I.ComQtd;
  const QString doContato = P.DoContato();
  const QString onde = P.EstoqueItem();
  if (P.OrigemContato == u"O") {
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_ALOCADA = 0") + onde + QStringLiteral(" and QTD_ALOCADA <= ") +
                qtdLigada,
            comQtd);
    Executa(C, sqlTrNF03_,
            QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_ALOCADA = QTD_ALOCADA - ") + qtdLigada + onde +
                QStringLiteral(" and QTD_ALOCADA > ") + qtdLigada,
            comQtd);
  } else {
    LiberaNegociacaoBalcao(P, item, q);
  }
  Executa(C, sqlTrNF03_, QStringLiteral("UPDATE OFI_ORCAMENTO SET SITUACAO = 9") + doContato + QStringLiteral(" and SITUACAO <> 8"));
}

bool TdmPecaServer::VerificaProcessoCummins(data::Connection &Conexao, const QString &Empresa, const QString &Revenda,
                                            const QString &NumeroNota) {
  auto st = Conexao.Prepare(QStringLiteral("select PROCESSO_CUMMINS from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA "
                                           "and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NOTA and "
                                           "PROCESSO_CUMMINS = 'C'"));
  st->SetParam(QStringLiteral("EMPRESA"), ZynUtils::NumeroSQL(Empresa).trimmed().toLongLong());
  st->SetParam(QStringLiteral("REVENDA"), ZynUtils::NumeroSQL(Revenda).trimmed().toLongLong());
  st->SetParam(QStringLiteral("NOTA"), ZynUtils::NumeroSQL(NumeroNota).trimmed().toDouble());
  st->Execute();
  const bool cummins = st->Fetch() && st->GetValue(0).toString() == u"C";
  st->CloseCursor();
  return cummins;
}

qint64 TdmPecaServer::NumeroTransacao(data::Connection &Conexao, int Empresa, int Revenda, const QString &Tabela,
                                      const QString &Campo, int Incremento) {
  return Servicos().ProximoNumero(Conexao, Empresa, Revenda, Tabela, Campo, Incremento);
}

IServicosPostagem &TdmPecaServer::Servicos() const {
  if (!servicos_) throw data::DataError(QStringLiteral("Módulo de peças criado sem os serviços gerais"));
  return *servicos_;
}

void TdmPecaServer::BuscaOrdensServicoContato(data::Connection &Conexao, int Empresa, int Revenda, int Contato,
                                              QString &Contatos, QString &OrdensServico) {
  Contatos.clear();
  OrdensServico.clear();
  QString aux;
  const QString daRevenda = QStringLiteral(" from OFI_ORDEM_SERVICO where EMPRESA = %1 and REVENDA = %2 and ")
                                .arg(Empresa)
                                .arg(Revenda);
  const bool revisao =
      !Consulta(Conexao, aux,
                QStringLiteral("select NRO_OS") + daRevenda + QStringLiteral("CONTATO_NFREVISAO_HONDA = %1").arg(Contato))
           .empty();
  auto st = Conexao.Prepare(QStringLiteral("select distinct CONTATO, NRO_OS") + daRevenda +
                                (revisao ? QStringLiteral("CONTATO_NFREVISAO_HONDA") : QStringLiteral("CONTATO")) +
                                QStringLiteral(" = %1").arg(Contato),
                            false);
  st->Execute();
  while (st->Fetch()) {
    const QString sep = Contatos.isEmpty() ? QString() : QStringLiteral(", ");
    Contatos += sep + QString::number(st->IsNull(0) ? 0 : st->GetInt64(0));
    OrdensServico += sep + QString::number(st->IsNull(1) ? 0 : st->GetInt64(1));
  }
}

bool TdmPecaServer::PertenceTerceiros(TPostagem &P, int Item) {
  if (!ctx_.Contexto().UtilizaGarantiaRemessaPertencenteTerceiro()) return false;
  data::Connection &C = P.Con;
  QString aux;
  const TLinha tipo = Consulta(C, aux, QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = ") +
                                           Txt(P.Tipo));
  auto remessaSimples = [&](const QString &Sql) {
    const TLinha l = Consulta(C, sqlTrNF03_, Sql);
    return !l.empty() && l.begin()->second.toString() == u"S";
  };
  if (!tipo.empty() && tipo.begin()->second.toString() == u"E") {
    if (P.TipoLetra == u'E' && P.SubtipoLetra == u'D' && P.SubtipoRef == u"P") return true;
    return remessaSimples(
        QStringLiteral("select FCO.SIMPLES_REMESSA_FCA from FAT_MOVIMENTO_ITEM FMI join FAT_CODFISCAL_OPERACAO FCO on "
                       "FCO.EMPRESA = %1 and FCO.REVENDA = %2 and FCO.CODFISCAL_OPERACAO = FMI.CODFISCAL_OPERACAO "
                       "where %3 and FMI.ITEM_ESTOQUE = %4")
            .arg(QString::number(P.Empresa), QString::number(P.Revenda), P.Chave(QStringLiteral("FMI")),
                 QString::number(Item)));
  }
  const TLinha recall = Consulta(C, sqlTrNF03_,
                                 QStringLiteral("select TIPO_TRANSACAO_RECALL from FCA_PARAMETRO where EMPRESA = %1 and "
                                                "REVENDA = %2")
                                     .arg(P.Empresa)
                                     .arg(P.Revenda));
  if (!recall.empty() && recall.begin()->second.toString() == P.Tipo) return true;
  if (P.TipoLetra != u'S' || P.SubtipoLetra != u'D') return false;
  return remessaSimples(
      QStringLiteral("select FCO.SIMPLES_REMESSA_FCA from FAT_MOVIMENTO_CAPA FMC join FAT_CLIENTE FC on FC.CLIENTE = "
                     "FMC.CLIENTE join FAT_MOVIMENTO_ITEM FMI on FMI.EMPRESA = FMC.EMPRESA and FMI.REVENDA = "
                     "FMC.REVENDA and FMI.NUMERO_NOTA_FISCAL = FMC.NUMERO_NOTA_FISCAL and FMI.SERIE_NOTA_FISCAL = "
                     "FMC.SERIE_NOTA_FISCAL and FMI.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO and FMI.CONTADOR = "
                     "FMC.CONTADOR join FAT_CODFISCAL_OPERACAO FCO on FCO.EMPRESA = FMC.EMPRESA and FCO.REVENDA = "
                     "FMC.REVENDA and FCO.CODFISCAL_OPERACAO = FMI.CODFISCAL_OPERACAO where FMC.EMPRESA = %1 and "
                     "FMC.REVENDA = %2 and FMC.FATOPERACAO = %3 and FMI.ITEM_ESTOQUE = %4")
          .arg(P.Empresa)
          .arg(P.Revenda)
          .arg(P.FatOriginal)
          .arg(Item));
}

// A pending part to give back and how much. A part whose deliveries are kept gives back its
// invoice's delivery and keeps what the others delivered (Resto); a part delivered to before they
// were kept gives back as it always did, its own rules deciding the quantity.
struct TdmPecaServer::TDevolucao {
  int Contato = 0, NroOS = 0, NroSolicitacao = 0, NroLancamento = 0, Contador = 0;
  QString Status;
  double Quantidade = 0;  // what is given back
  bool PorEntrega = false;
  double Resto = 0;          // what the part keeps of the other invoices' deliveries
  bool SemRegistro = false;  // QTDE_ENTREGUE is null: a part whose partial receipts were never counted
};

void TdmPecaServer::DevolvePendentes(TPostagem &P, const std::vector<TLinha> &Itens) {
  data::Connection &C = P.Con;
  QString aux;
  // Two quantities closer than this are the same.
  auto maior = [](double a, double b) { return a - b > 0.002; };
  // The orders and parts given back already, all at their first line.
  std::set<std::tuple<int, int, QString>> entregues;
  for (const TLinha &linha : Itens) {
    auto v = [&](const char *c) {
      auto it = linha.find(QString::fromLatin1(c));
      return it == linha.end() ? QVariant() : it->second;
    };
    if (v("REVENDA_PEDIDO").isNull() || v("PEDIDO").isNull() || v("CONFERENCIA").toString() != u"N") continue;
    const int item = v("ITEM_ESTOQUE").toInt();
    const int revendaPedido = v("REVENDA_PEDIDO").toInt();
    if (entregues.count({revendaPedido, item, v("PEDIDO").toString()})) continue;
    // Every line of the invoice for this order and part: a part given back by the first line waits
    // again, so the second line no longer found it and gave back nothing of its own units.
    double qtd = 0;
    for (const TLinha &outra : Itens) {
      auto o = [&](const char *c) {
        auto it = outra.find(QString::fromLatin1(c));
        return it == outra.end() ? QVariant() : it->second;
      };
      if (!o("REVENDA_PEDIDO").isNull() && !o("PEDIDO").isNull() && o("CONFERENCIA").toString() == u"N" &&
          o("ITEM_ESTOQUE").toInt() == item && o("REVENDA_PEDIDO").toInt() == revendaPedido &&
          o("PEDIDO").toString() == v("PEDIDO").toString())
        qtd += o("QUANTIDADE").toDouble();
    }
    // A transfer delivered the order to the attendances of the dealership that received it (those
    // waiting on that order): those are the parts it gives back.
    const bool transferencia = P.SubtipoLetra == u'T';
    const int revendaPendente = transferencia ? P.Revenda : revendaPedido;
    const auto doPedidoDaRevenda = [&](const QString &Alias) {
      const QString a = Alias.isEmpty() ? QString() : Alias + QLatin1Char('.');
      return transferencia ? QStringLiteral(" and coalesce(%1REVENDA_PEDIDO, %2) = %2").arg(a).arg(revendaPedido)
                           : QString();
    };
    const QString doPedido = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2 and PEDIDO = %3 and ITEM_ESTOQUE = %4")
                                 .arg(QString::number(P.Empresa), QString::number(revendaPendente),
                                      Txt(v("PEDIDO").toString()), QString::number(item)) +
                             doPedidoDaRevenda({});
    const QString daNota = QStringLiteral(" and ") + P.NotaDoPendente(QStringLiteral(" and "));
    // Given back, a part no longer stands for this invoice, whose key a later one may take.
    const QString esqueceNota = QStringLiteral("update OFI_PECA_PENDENTE set NUMERO_NOTA_ENTRADA = null, "
                                               "SERIE_NOTA_ENTRADA = null, TIPO_TRANSACAO_ENTRADA = null, "
                                               "CONTADOR_ENTRADA = null") +
                                doPedido + daNota;
    const auto daParte = [](const char *Alias) {
      return QStringLiteral("%1.EMPRESA = OPP.EMPRESA and %1.REVENDA = OPP.REVENDA and %1.ITEM_ESTOQUE = OPP.ITEM_ESTOQUE "
                            "and %1.CONTATO = OPP.CONTATO and %1.CONTADOR = OPP.CONTADOR")
          .arg(QLatin1String(Alias));
    };

    // What this invoice delivered to each part of the order, and what the part keeps of the others.
    const std::vector<TLinha> entregas = ConsultaTodas(
        C, aux,
        QStringLiteral("select OPP.CONTATO, OPP.NRO_OS, OPP.NRO_SOLICITACAO, OPP.NRO_LANCAMENTO, OPP.CONTADOR, "
                       "OPP.STATUS_PROVIDENCIA, OPP.QTDE_ENTREGUE, E.QUANTIDADE ENTREGA, (select coalesce(sum("
                       "T.QUANTIDADE), 0) from OFI_PECA_PENDENTE_ENTREGA T where ") +
            daParte("T") +
            QStringLiteral(") - E.QUANTIDADE RESTO from OFI_PECA_PENDENTE OPP join OFI_PECA_PENDENTE_ENTREGA E on ") +
            daParte("E") +
            QStringLiteral(" where OPP.EMPRESA = %1 and OPP.REVENDA = %2 and OPP.PEDIDO = %3 and OPP.ITEM_ESTOQUE = %4")
                .arg(QString::number(P.Empresa), QString::number(revendaPendente), Txt(v("PEDIDO").toString()),
                     QString::number(item)) +
            doPedidoDaRevenda(QStringLiteral("OPP")) + P.NotaDaEntrega(QStringLiteral("E")) +
            QStringLiteral(" order by OPP.CONTATO, OPP.CONTADOR"));
    if (!entregas.empty()) {
      entregues.insert({revendaPedido, item, v("PEDIDO").toString()});
      Executa(C, aux, esqueceNota);
      for (const TLinha &e : entregas) {
        auto ev = [&](const char *c) { return postagem::Valor(e, c); };
        TDevolucao d;
        d.Contato = ev("CONTATO").toInt();
        d.NroOS = ev("NRO_OS").toInt();
        d.NroSolicitacao = ev("NRO_SOLICITACAO").toInt();
        d.NroLancamento = ev("NRO_LANCAMENTO").toInt();
        d.Contador = ev("CONTADOR").toInt();
        d.Status = ev("STATUS_PROVIDENCIA").toString().trimmed();
        d.Quantidade = ev("ENTREGA").toDouble();
        d.PorEntrega = true;
        d.Resto = std::max(ev("RESTO").toDouble(), 0.0);
        d.SemRegistro = ev("QTDE_ENTREGUE").isNull();
        DevolvePendente(P, item, d);
        Executa(C, aux,
                QStringLiteral("delete from OFI_PECA_PENDENTE_ENTREGA where EMPRESA = %1 and REVENDA = %2 and "
                               "ITEM_ESTOQUE = %3 and CONTATO = %4 and CONTADOR = %5")
                        .arg(QString::number(P.Empresa), QString::number(revendaPendente), QString::number(item),
                             QString::number(d.Contato), QString::number(d.Contador)) +
                    P.NotaDaEntrega());
      }
      continue;
    }

    // No delivery kept for this invoice: the pending part it served, found by its key. One
    // order and part may wait in several pending parts served by several invoices: the first of
    // them is not necessarily this invoice's. Parts served before the invoice was kept on them
    // are found as they were, the first one.
    const QString lePendente = QStringLiteral("select CONTATO, NRO_OS, NRO_SOLICITACAO, NRO_LANCAMENTO, CONTADOR, "
                                              "QUANTIDADE, STATUS_PROVIDENCIA, QTDE_ENTREGUE from OFI_PECA_PENDENTE") +
                               doPedido;
    TLinha pp = Consulta(C, aux, lePendente + daNota);
    const bool daEstaNota = !pp.empty();
    if (daEstaNota) {
      Executa(C, aux,
              esqueceNota + QStringLiteral(" and CONTATO = %1 and CONTADOR = %2")
                                .arg(pp.at(QStringLiteral("CONTATO")).toInt())
                                .arg(pp.at(QStringLiteral("CONTADOR")).toInt()));
    } else {
      // Only a part that holds what it got: one still waiting for its first units (a part of
      // another attendance, say) got nothing from this invoice, and giving it back would take from
      // its counter line what it never committed. A part whose deliveries are kept holds only
      // what they say, none of which is this invoice's.
      pp = Consulta(C, aux,
                    lePendente + QStringLiteral(" and NUMERO_NOTA_ENTRADA is null and (STATUS_PROVIDENCIA in "
                                                "('1', '5', '6', '7', '8') or QTDE_ENTREGUE > 0) and not exists "
                                                "(select 1 from OFI_PECA_PENDENTE_ENTREGA E where E.EMPRESA = "
                                                "OFI_PECA_PENDENTE.EMPRESA and E.REVENDA = OFI_PECA_PENDENTE.REVENDA "
                                                "and E.ITEM_ESTOQUE = OFI_PECA_PENDENTE.ITEM_ESTOQUE and E.CONTATO = "
                                                "OFI_PECA_PENDENTE.CONTATO and E.CONTADOR = "
                                                "OFI_PECA_PENDENTE.CONTADOR)"));
    }
    entregues.insert({revendaPedido, item, v("PEDIDO").toString()});
    TDevolucao d;
    if (!pp.empty()) {
      auto pv = [&](const char *c) { return pp.at(QString::fromLatin1(c)); };
      d.Contato = pv("CONTATO").toInt();
      d.NroOS = pv("NRO_OS").toInt();
      d.NroSolicitacao = pv("NRO_SOLICITACAO").toInt();
      d.NroLancamento = pv("NRO_LANCAMENTO").toInt();
      d.Contador = pv("CONTADOR").toInt();
      d.Status = pv("STATUS_PROVIDENCIA").toString();
      if (maior(qtd, pv("QUANTIDADE").toDouble())) qtd = pv("QUANTIDADE").toDouble();
      // A part this invoice completed got from it only what earlier receipts had not delivered;
      // those stay with the part.
      const double entregue = pv("QTDE_ENTREGUE").toDouble();
      if (daEstaNota && (d.Status == u"5" || d.Status == u"7") && maior(qtd, pv("QUANTIDADE").toDouble() - entregue))
        qtd = std::max(pv("QUANTIDADE").toDouble() - entregue, 0.0);
    }
    d.Quantidade = qtd;
    DevolvePendente(P, item, d);
  }
}

void TdmPecaServer::DevolvePendente(TPostagem &P, int item, const TDevolucao &D) {
  data::Connection &C = P.Con;
  QString aux;
  const int empresa = ctx_.Contexto().Empresa(), revenda = ctx_.Contexto().Revenda();
  auto maior = [](double a, double b) { return a - b > 0.002; };
  const int contato = D.Contato, os = D.NroOS, solicitacao = D.NroSolicitacao, lancamento = D.NroLancamento;
  const QString &status = D.Status;
  double qtd = D.Quantidade;
  // Of a part whose deliveries are kept: it still holds what other invoices delivered, and waits
  // served in part for the rest; the record of what it got follows them.
  const bool guarda = D.PorEntrega && maior(D.Resto, 0);
  const QString registro = D.PorEntrega && (!D.SemRegistro || guarda)
                               ? QStringLiteral(", QTDE_ENTREGUE = ") + Num(D.Resto)
                               : QString();
  const QString doApl = QStringLiteral(" where EMPRESA = %1 and REVENDA = %2").arg(empresa).arg(revenda);
  const QString doPendente = doApl + QStringLiteral(" and CONTATO = %1 and ITEM_ESTOQUE = %2 and CONTADOR = %3")
                                         .arg(contato)
                                         .arg(item)
                                         .arg(D.Contador);
  const QString doItem = doApl + QStringLiteral(" and ITEM_ESTOQUE = %1").arg(item);
  // The deletion removes the invoice's lines before the part's reserves would be counted again,
  // so what is taken here stays: a counter that held less than what goes back (kept by hand, or
  // moved since) stops at 0, as the other postings leave it. Below 0 the stock check that follows
  // refused the deletion for a negative quantity of the part's own making.
  auto zeraNegativa = [&](const QString &Coluna) {
    Executa(C, aux, QStringLiteral("update PEC_ITEM_REVENDA set %1 = 0").arg(Coluna) + doItem +
                        QStringLiteral(" and %1 < 0").arg(Coluna));
  };
  // A part served in part gives back what it holds: the record of what it got follows.
  auto descontaEntregue = [&](const QString &Q) {
    if (D.PorEntrega || status != u"6") return;
    Executa(C, aux,
            QStringLiteral("update OFI_PECA_PENDENTE set QTDE_ENTREGUE = case when QTDE_ENTREGUE > %1 then "
                           "QTDE_ENTREGUE - %1 else 0 end")
                    .arg(Q) +
                doPendente);
  };

  if (os < 1) {
    bool fechado = contato < 1;
    if (!fechado) {
      const TLinha cc = Consulta(C, aux, QStringLiteral("select SITUACAO from CAC_CONTATO") + doApl +
                                             QStringLiteral(" and CONTATO = %1").arg(contato));
      fechado = !cc.empty() && cc.begin()->second.toString() == u"F";
    }
    const QString reabre = QStringLiteral("Update OFI_PECA_PENDENTE set DTA_CONCLUSAO = null, STATUS_PROVIDENCIA = %1")
                               .arg(guarda ? 6 : 3) +
                           registro + doPendente;
    if (fechado) {
      Executa(C, aux, reabre);
      return;
    }
    const QString daLinha = doApl + QStringLiteral(" and ATENDE_BALCAO = %1 and ITEM_ESTOQUE = %2 and ORDEM = %3")
                                        .arg(contato)
                                        .arg(item)
                                        .arg(lancamento);
    const TLinha b = Consulta(C, aux, QStringLiteral("select QUANTIDADE, QTDE_COMPROMETIDA from PEC_PECA_BALCAO") + daLinha);
    const double quantidade = b.empty() ? 0 : b.at(QStringLiteral("QUANTIDADE")).toDouble();
    const double comprometida = b.empty() ? 0 : b.at(QStringLiteral("QTDE_COMPROMETIDA")).toDouble();
    // A line served in part gives back only what it had committed.
    if (!D.PorEntrega && maior(comprometida, 0) && maior(quantidade, comprometida) && status == u"6")
      qtd = comprometida;
    const QString q = Num(qtd);
    Executa(C, aux,
            QStringLiteral("Update PEC_PECA_BALCAO set COMPROMETIDO = '%1', QTDE_COMPROMETIDA = QTDE_COMPROMETIDA - ")
                    .arg(guarda ? QStringLiteral("S") : QStringLiteral("N")) +
                q + daLinha);
    // A line that committed less than the part gives back (served in part by hand, say) keeps
    // nothing, not a debt the next commitment of the line would start from.
    Executa(C, aux, QStringLiteral("Update PEC_PECA_BALCAO set QTDE_COMPROMETIDA = 0") + daLinha +
                        QStringLiteral(" and QTDE_COMPROMETIDA < 0"));
    const double disponivel = TdmGeralPecasServer(ctx_).MovimentaItem(
        C, empresa, revenda, item, QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0, true);
    Executa(C, aux, QStringLiteral("Update PEC_PECA_BALCAO set QTDE_DISPONIVEL = ") + Num(disponivel) + daLinha);
    Executa(C, aux, reabre);
    descontaEntregue(q);
    Executa(C, aux, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_NEGOCIACAO = QTD_NEGOCIACAO - ") + q + doItem);
    zeraNegativa(QStringLiteral("QTD_NEGOCIACAO"));
    return;
  }

  // A work order whose service has moved on keeps its parts: only a concluded pending part
  // waits again.
  const TLinha oos = Consulta(C, aux, QStringLiteral("select SITUACAO_OS from OFI_ORDEM_SERVICO") + doApl +
                                          QStringLiteral(" and NRO_OS = %1").arg(os));
  bool andou = !oos.empty() && oos.begin()->second.toInt() > 1;
  if (!andou) {
    const TLinha s = Consulta(
        C, aux,
        QStringLiteral("select OSO.TIPO_SERVICO_OS, OOS.SERVICO_EXTERNO, OOS.SERVICO_INTERNO, OOS.SERVICO_REVISAO, "
                       "OOS.SERVICO_GARANTIA, OOS.SERVICO_PMS_SCANIA from OFI_SOLICITACAO OSO join "
                       "OFI_ORDEM_SERVICO OOS on OOS.EMPRESA = OSO.EMPRESA and OOS.REVENDA = OSO.REVENDA and "
                       "OOS.CONTATO = OSO.CONTATO and OOS.NRO_OS = %5 where OSO.EMPRESA = %1 and OSO.REVENDA = %2 "
                       "and OSO.CONTATO = %3 and OSO.NRO_SOLICITACAO = %4")
            .arg(empresa)
            .arg(revenda)
            .arg(contato)
            .arg(solicitacao)
            .arg(os));
    if (!s.empty()) {
      const QString tipo = s.at(QStringLiteral("TIPO_SERVICO_OS")).toString();
      auto acima = [&](const char *c) { return s.at(QString::fromLatin1(c)).toInt() > 1; };
      andou = (tipo == u"E" && acima("SERVICO_EXTERNO")) || (tipo == u"I" && acima("SERVICO_INTERNO")) ||
              (tipo == u"R" && acima("SERVICO_REVISAO")) || (tipo == u"G" && acima("SERVICO_GARANTIA")) ||
              (ctx_.Contexto().Marca() == u"SCA" && tipo == u"C" && acima("SERVICO_PMS_SCANIA"));
    }
  }
  if (andou) {
    Executa(C, aux,
            QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = 3") + doPendente +
                QStringLiteral(" and STATUS_PROVIDENCIA = 8"));
    return;
  }
  const TLinha ops = Consulta(
      C, aux,
      QStringLiteral("select OPS.QUANTIDADE, OPS.QTD_ALOCADA from OFI_PECA_SOLICITADA OPS join OFI_SOLICITACAO OSO on "
                     "OSO.EMPRESA = OPS.EMPRESA and OSO.REVENDA = OPS.REVENDA and OSO.CONTATO = OPS.CONTATO and "
                     "OSO.NRO_SOLICITACAO = OPS.NRO_SOLICITACAO join OFI_ATENDIMENTO OA on OA.EMPRESA = OPS.EMPRESA "
                     "and OA.REVENDA = OPS.REVENDA and OA.CONTATO = OPS.CONTATO where OPS.EMPRESA = %1 and "
                     "OPS.REVENDA = %2 and OPS.CONTATO = %3 and OPS.NRO_SOLICITACAO = %4 and OPS.NRO_LANCAMENTO = %5")
          .arg(empresa)
          .arg(revenda)
          .arg(contato)
          .arg(solicitacao)
          .arg(lancamento));
  const double pedida = ops.empty() ? 0 : ops.at(QStringLiteral("QUANTIDADE")).toDouble();
  const double alocada = ops.empty() ? 0 : ops.at(QStringLiteral("QTD_ALOCADA")).toDouble();
  if (!D.PorEntrega && maior(alocada, 0) && maior(pedida, alocada) && status == u"6") qtd = alocada;
  const QString q = Num(qtd);
  // Only the request line the pending part names: another request of the same attendance for
  // the same part was allocated from another arrival and keeps it. A request that keeps other
  // invoices' deliveries stays allocated with them, and its work-order line with it.
  const long long liberadas =
      Executa(C, aux,
              QStringLiteral("update OFI_PECA_SOLICITADA set SITUACAO = %1, QTD_ALOCADA = QTD_ALOCADA - ")
                      .arg(guarda ? 2 : 4) +
                  q + doApl +
                  QStringLiteral(" and CONTATO = %1 and ITEM_ESTOQUE = %2 and NRO_SOLICITACAO = %3 and "
                                 "NRO_LANCAMENTO = %4 and SITUACAO = 2")
                      .arg(contato)
                      .arg(item)
                      .arg(solicitacao)
                      .arg(lancamento));
  // An allocation already given back leaves the work order and the pending part alone.
  if (liberadas == 0) return;
  // As on a counter line: a request that held less than what goes back keeps no allocation, not
  // a debt its next arrival would start from.
  Executa(C, aux,
          QStringLiteral("update OFI_PECA_SOLICITADA set QTD_ALOCADA = 0") + doApl +
              QStringLiteral(" and CONTATO = %1 and ITEM_ESTOQUE = %2 and NRO_SOLICITACAO = %3 and "
                             "NRO_LANCAMENTO = %4 and QTD_ALOCADA < 0")
                  .arg(contato)
                  .arg(item)
                  .arg(solicitacao)
                  .arg(lancamento));
  descontaEntregue(q);
  const QString daLinhaOS = doApl + QStringLiteral(" and CONTATO = %1 and NRO_SOLICITACAO = %2 and NRO_LANCAMENTO_SOL = %3")
                                        .arg(contato)
                                        .arg(solicitacao)
                                        .arg(lancamento);
  if (guarda)
    Executa(C, aux, QStringLiteral("update OFI_PECA_OS set QUANTIDADE = QUANTIDADE - ") + q + daLinhaOS);
  else
    Executa(C, aux, QStringLiteral("Delete from OFI_PECA_OS") + daLinhaOS);
  Executa(C, aux, QStringLiteral("UPDATE PEC_ITEM_REVENDA SET QTD_ORCADA = QTD_ORCADA - ") + q + doItem);
  zeraNegativa(QStringLiteral("QTD_ORCADA"));
  // A part whose deliveries are kept and that holds none waits again, also one served in part.
  Executa(C, aux,
          QStringLiteral("update OFI_PECA_PENDENTE set STATUS_PROVIDENCIA = %1").arg(guarda ? 6 : 3) +
              (guarda ? QStringLiteral(", DTA_CONCLUSAO = null") : QString()) + doPendente +
              (D.PorEntrega && !guarda ? QStringLiteral(" and STATUS_PROVIDENCIA in ('6', '7')")
                                       : QStringLiteral(" and STATUS_PROVIDENCIA = 7")));
  if (!registro.isEmpty())
    Executa(C, aux, QStringLiteral("update OFI_PECA_PENDENTE set") + registro.mid(1) + doPendente);
}
