/*
 * Lists and prices parts for the sales screens, and keeps the message and planning datasets with
 * their change log. The client module owns the server module and reads through its providers;
 * opening a client dataset first builds the field structures. When the parts list opens, the
 * promotions in force are collected; each row's calculation then applies the tax surcharge and the
 * origin policy, and hands the price to the server for mark-up, promotion, cost and availability.
 * The screen's choices, such as valuation, department and buyer's state, are module members, so
 * they must be set before the list opens.
 */
#include "modules/general/udmGeralBD.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "common/zynutils/QDUtils01.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSetQuor.h"
#include "core/conexao/TabelaParametro.h"
#include "core/conexao/udmConexao.h"
#include "core/ponte/PonteWeb.h"
#include "modules/general/RegrasImpostos.h"
#include "modules/general/ServicosGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralCampos.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/dialogs/ExceptionHandler.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace {

// Quantities show three decimals because stock can be fractional, as with litres; prices and
// percentages show two.
const QString kQtd = QStringLiteral("###,###,##0.000");
const QString kValor = QStringLiteral("###,###,##0.00");
const QString kPct = QStringLiteral("###,##0.00");

using udmConexao::Conexao;

using udmGeral::Contexto;

// The rows of Comando on the scratch dataset ds, given to Le; ds is closed again.
void Linhas(TSQLDataSet &ds, const QString &Comando, const std::function<void(data::ClientDataSet &)> &Le) {
  // The guard closes ds even when the statement or Le raises. Le must not run another statement on
  // the same ds, since that would replace the rows it is reading; AtualizaSelPeca therefore copies
  // what it needs and starts its next query after this call returns.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  Le(udmGeral::Abre(ds, Comando));
}

// Two decimals, halves away from zero.
double Centavos(double v) { return v < 0 ? -ZynUtils::Arredonda(-2, -v) : ZynUtils::Arredonda(-2, v); }

// For these menus the availability is asked for "OFICINA"; every other menu, including 0 when
// there is no context, asks for "BALCAO". The price calculation and the text of the parts list
// both use this test, so they ask for the same stock.
bool MenuOficina(int Menu) { return Menu == 70200 || Menu == 70730 || Menu == 70780; }

// A value that cannot be read as an integer, null included, counts as 0.
int Inteiro(const data::ClientDataSet &ds, const QString &Campo) { return ds.FieldByName(Campo).Value().toInt(); }

// The stock answer of the dealership, alternative and kit datasets: short stock shows as zero.
QString TextoDisponivel(int Empresa, int Revenda, int Item, const QString &Opcao, bool NegativoComoZero) {
  // The availability calculation is a replaceable function; while none is set the cell stays blank
  // instead of showing a false zero.
  if (!udmGeralBD::Disponivel) return {};
  const double qtd = udmGeralBD::Disponivel(Empresa, Revenda, Item, Opcao);
  // With NegativoComoZero a quantity of -3 shows as "0,000". The parts list passes false and so
  // shows the shortage itself.
  if (NegativoComoZero && qtd < 0) return QStringLiteral("0,000");
  return runtime::FormatFloat(kQtd, qtd);
}

// An empty label or mask and a width of 0 mean "leave as it is", so a caller can change one
// property alone. A field the result lacks is skipped, which lets one list of names serve
// statements with different columns.
void Formata(data::ClientDataSet &ds, const QString &Campo, const QString &Rotulo, int Largura,
             const QString &Mascara) {
  data::Field *f = ds.FindField(Campo);
  if (!f) return;
  if (!Rotulo.isEmpty()) f->DisplayLabel = Rotulo;
  if (Largura) f->DisplayWidth = Largura;
  if (!Mascara.isEmpty()) f->DisplayFormat = Mascara;
}

// The update key of a dataset the provider writes by key: the named fields (those the result
// has) find the row; every other field is only written.
std::function<void(data::ClientDataSet &)> MarcaChave(QStringList Chave) {
  // The returned function owns its copy of the key names, because it runs at each later opening,
  // long after the caller's list is gone. It assigns the flags of every field, so whatever was set
  // before is replaced.
  return [Chave = std::move(Chave)](data::ClientDataSet &Campos) {
    for (int i = 0; i < Campos.FieldCount(); ++i) {
      data::Field &f = Campos.Fields(i);
      f.ProviderFlags = Chave.contains(f.FieldName(), Qt::CaseInsensitive) ? (data::InUpdate | data::InKey)
                                                                          : unsigned(data::InUpdate);
    }
  };
}

}  // namespace

// Condicao is appended as it stands after the last join, so it must begin with its own "where" and
// hold values already quoted. The join to PEC_ITEM_REVENDA names no dealership: unless the
// condition narrows PIRJ.REVENDA, a part comes back once for each dealership that has it. The
// inner min() keeps the alternative's sub-select to a single value. Constant columns such as
// DISPONIVEL, TEM_PROMOCAO and PRECO_ACRESCIMO_PARTILHA only reserve a place that
// cdsSelPecaCalcFields fills.
QString udmGeralBD::ComandoSelPeca(const QString &Condicao) {
  return QStringLiteral(
             "select case when PIE.DRT_MBB = 'S' then 'Sim' else 'Não' end DRT_MBB, PIE.ITEM_ESTOQUE, "
             "PIE.ITEM_ESTOQUE_PUB, PIE.ITEM_EDICAO, PIE.DES_ITEM_ESTOQUE, PIE.GRUPO_DESCONTO, "
             "PIE.ITEM_ESTOQUE_SUBSTITUTO, PIE.UNIDADE_MEDIDA, PIE.UTILIZACAO_ITEM, PIE.PRECO_PUBLICO_ATUAL PRECO, "
             "PIE.PRECO_GARANTIA, PIE.PRECO_GARANTIA_BALCAO, PIE.PRECO_BASE_GARANTIA, PIE.CLASSE_FABRICA, "
             "PIE.PRECO_A_VISTA, PIE.GRUPO, PIE.DTA_DO_CADASTRO, PIE.QTD_EMBALAGEM, NIE.QT_PEDIDO_MINIMO, "
             "PIE.CATEGORIA, PIE.ALIQUOTA_IPI, PIE.DTA_PRECO_ATUAL, PIE.DEMANDA_DIARIA_GMB, PIE.ITEM_DE_FABRICA, "
             "PIE.ACRESCIMO_DESCONTO, PIE.IPI_VENDA, PIE.FORNECEDOR, PIE.LOTE_ECONOMICO, PGR.GRUPO_DA_MONTADORA, "
             "PGD.PCT_DESCONTO_VENDA, PGD.PCT_DESCONTO, PIE.PRECO_ALTERNATIVO, PIE.CANCEL_DISTRIB, "
             "PIE.DTA_CANCEL_DISTRIB, PIE.SITUACAO, 'N' TEM_PROMOCAO, PIE.CANCELADO_FABRICA, PIE.BASE_DA_TROCA, "
             "PIE.CODIGO_TRIBUTACAO_S, cast(0 as numeric(5,2)) MVA, cast(0 as integer) NRO_DIAS, PIE.BASE_PIS, "
             "PIE.ITEM_RECON, PIE.BASE_COFINS, PIRJ.CODIGO_ITEM_JUNSOFT, PIE.LOTE_COMPRA, "
             "cast(0 as numeric(5,2)) DISPONIVEL, cast(0 as numeric(11,2)) PRECO_ACRESCIMO_PARTILHA, "
             "cast(0 as numeric(12,2)) QTD_PERTENCE_TERCEIROS, cast(0 as numeric(12,2)) QTD_CLIENTE_CWS, "
             "cast(0 as numeric(12,2)) QTD_ESTOQUE_PADRAO, "
             "(select REF.ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE REF where REF.EMPRESA = PIE.EMPRESA and "
             "REF.ITEM_ESTOQUE = (select min(PIA.ITEM_ESTOQUE_REFERENCIADO) from PEC_ITEM_ALTERNATIVO PIA "
             "where PIA.EMPRESA = PIE.EMPRESA and PIA.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE)) ITEM_PUB_REFERENCIADO, "
             "PIE.PCT_PIS_IMPORTA, PIE.SUBSTITUIDO_VNR_FIAT, PIE.SUBSTITUIDO_CITROEN_PEUGEOT, PIE.ORIGEM_PECA "
             "from PEC_ITEM_ESTOQUE PIE "
             "left join NIS_ITEM_ESTOQUE NIE on NIE.EMPRESA = PIE.EMPRESA and NIE.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE "
             "left join PEC_GRUPO_DESCONTO PGD on PGD.EMPRESA = PIE.EMPRESA and PGD.GRUPO_DESCONTO = PIE.GRUPO_DESCONTO "
             "left join PEC_GRUPO PGR on PGR.MARCA = PIE.MARCA and PGR.GRUPO = PIE.GRUPO "
             "join PEC_ITEM_REVENDA PIRJ on PIRJ.EMPRESA = PIE.EMPRESA and PIRJ.ITEM_ESTOQUE = PIE.ITEM_ESTOQUE ") +
         Condicao;
}

// --- server ---------------------------------------------------------------------------------

TdmGeralBDServer::TdmGeralBDServer(QObject *Owner)
    // SQL Server: parameter values are written into every statement, sub-select or not.
    : TModuloServidor(Owner, TOpcoesModuloServidor{.SegundoSelect = false, .ReescreveNaCriacao = true}),
      sdsRevenda(CriaSQLDataSet(QStringLiteral("sdsRevenda"),
                                QStringLiteral("select EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, QTD_PEDIDA, "
                                               "DEMANDA_MEDIA, QTD_CONTABIL DISPONIVEL from PEC_ITEM_REVENDA where "
                                               "EMPRESA = :Empresa and ITEM_ESTOQUE = :Item_Estoque order by REVENDA"))),
      sdsDetPeca(CriaSQLDataSet(QStringLiteral("sdsDetPeca"),
                                QStringLiteral("select * from PEC_ITEM_REVENDA where EMPRESA = :Empresa and "
                                               "REVENDA = :Revenda and ITEM_ESTOQUE = :Item_Estoque"))),
      sdsAlternativa(CriaSQLDataSet(QStringLiteral("sdsAlternativa"))),
      sdsSelPeca(CriaSQLDataSet(QStringLiteral("sdsSelPeca"))),
      sdsKitCon(CriaSQLDataSet(
          QStringLiteral("sdsKitCon"),
          QStringLiteral("select TBR.EMPRESA, TBR.ITEM_PUBLICO, PK.KIT PK_KIT, PK.EMPRESA PK_EMPRESA, PK.ITEM_ESTOQUE "
                         "PK_ITEM_ESTOQUE, PK.QUANTIDADE, IE.ITEM_ESTOQUE IE_ITEM_ESTOQUE, IE.ITEM_ESTOQUE_PUB, "
                         "IE.PRECO_PUBLICO_ATUAL PRECO from PEC_ITEM_RELACAO TBR, PEC_PECAS_KIT PK, PEC_ITEM_ESTOQUE IE "
                         "where PK.EMPRESA = TBR.EMPRESA and PK.ITEM_ESTOQUE = TBR.ITEM_PUBLICO and TBR.EMPRESA = "
                         "IE.EMPRESA and TBR.ITEM_ESTOQUE = IE.ITEM_ESTOQUE and PK.EMPRESA = :Empresa and PK.KIT = "
                         ":Kit Order By IE.ITEM_ESTOQUE_PUB"))),
      sdsMensagemRec(CriaSQLDataSet(QStringLiteral("sdsMensagemRec"),
                                    QStringLiteral("select * from GER_MENSAGEM where DTA_MENSAGEM >= :DataIni and "
                                                   "USUARIO_DESTINO = :Usuario"))),
      sdsMensagemEnv(CriaSQLDataSet(QStringLiteral("sdsMensagemEnv"),
                                    QStringLiteral("select * from GER_MENSAGEM where DTA_MENSAGEM >= :DataIni and "
                                                   "USUARIO_ORIGEM = :Usuario"))),
      sdsObjetivoDepartamento(
          CriaSQLDataSet(QStringLiteral("sdsObjetivoDepartamento"),
                         QStringLiteral("select EMPRESA from GER_OBJETIVO_DEPARTAMENTO where EMPRESA = -1"))),
      sdscustoRentabilidade(CriaSQLDataSet(QStringLiteral("sdscustoRentabilidade"),
                                           QStringLiteral("select EMPRESA from GER_CUSTO_RENTABILIDADE where EMPRESA = -1"))),
      sdsCustoRentabilidadeLote(
          CriaSQLDataSet(QStringLiteral("sdsCustoRentabilidadeLote"),
                         QStringLiteral("select EMPRESA from GER_CUSTO_RENTABILIDADE_LOTE where EMPRESA = -1"))),
      sdsMensagemRec2(CriaSQLDataSet(QStringLiteral("sdsMensagemRec2"))),
      sdsSelPeca2(CriaSQLDataSet(QStringLiteral("sdsSelPeca2"))),
      sdsItensPromo(CriaSQLDataSet(QStringLiteral("sdsItensPromo"))),
      sdsAux(CriaSQLDataSet(QStringLiteral("sdsAux"))),
      sdsConsultaLoc(CriaSQLDataSet(QStringLiteral("sdsConsultaLoc"))),
      sdsConsultaLoc1(CriaSQLDataSet(QStringLiteral("sdsConsultaLoc1"))) {
  // This mode finds the row by its key fields alone, so it depends on the AfterOpen handlers set
  // below, which mark those fields. A provider given this mode needs such a handler too.
  const auto porChave = data::UpdateMode::WhereKeyOnly;
  CriaProvider(QStringLiteral("dspRevenda"), sdsRevenda, false).Mode = porChave;
  CriaProvider(QStringLiteral("dspDetPeca"), sdsDetPeca).Mode = porChave;
  CriaProvider(QStringLiteral("dspAlternativa"), sdsAlternativa);
  CriaProvider(QStringLiteral("dspSelPeca"), sdsSelPeca);
  CriaProvider(QStringLiteral("dspKitCon"), sdsKitCon);
  CriaProvider(QStringLiteral("dspMensagemRec"), sdsMensagemRec, false).Mode = porChave;
  CriaProvider(QStringLiteral("dspMensagemEnv"), sdsMensagemEnv, false).Mode = porChave;
  // The provider's name is the dataset's with its first three letters exchanged:
  // sdsObjetivoDepartamento gives dspObjetivoDepartamento. Renaming a dataset therefore renames
  // its provider.
  for (TSQLDataSet *d : {&sdsObjetivoDepartamento, &sdscustoRentabilidade, &sdsCustoRentabilidadeLote})
    CriaProvider(QStringLiteral("dsp") + d->Name.mid(3), *d).Mode = porChave;
  // These datasets have no fixed statement and keep the provider's default mode. dspAux, made
  // here, is looked up by name in TdmGeralBD::PreparaCampos.
  for (TSQLDataSet *d : {&sdsMensagemRec2, &sdsSelPeca2, &sdsItensPromo, &sdsAux})
    CriaProvider(QStringLiteral("dsp") + d->Name.mid(3), *d);

  // These lists must name the whole key of each table; a shorter one would let an update reach
  // more than one row. The client's constructor repeats the message and planning keys for its log,
  // so a change belongs in both places.
  const QStringList item{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("ITEM_ESTOQUE")};
  const QStringList mensagem{QStringLiteral("DTA_MENSAGEM"), QStringLiteral("USUARIO_ORIGEM"),
                             QStringLiteral("USUARIO_DESTINO")};
  const QStringList planejamento{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("DEPARTAMENTO"),
                                 QStringLiteral("ANO_MES")};
  sdsRevenda.AfterOpen = MarcaChave(item);
  sdsDetPeca.AfterOpen = MarcaChave(item);
  sdsMensagemRec.AfterOpen = MarcaChave(mensagem);
  sdsMensagemEnv.AfterOpen = MarcaChave(mensagem);
  sdsObjetivoDepartamento.AfterOpen = MarcaChave(planejamento);
  sdscustoRentabilidade.AfterOpen = MarcaChave(planejamento);
  // The planning by lot has one more key column than the other two tables: several lots share the
  // same dealership, department and month.
  sdsCustoRentabilidadeLote.AfterOpen = MarcaChave(planejamento + QStringList{QStringLiteral("LOTE_ECONOMICO")});
}

// Works in stages on one part: stock class and replenishment data, marked-up price, promotion,
// stock cost when no price is left, then availability and cost. Each stage may replace the price
// of the one before, so their order decides which price wins. A substitute part lends only its
// class; promotion, cost and availability are those of pItemEstoque.
void TdmGeralBDServer::AtualizaSelPeca(double &pGiroIdeal, double &pPrecoReal, double &pPrecoCusto,
                                       double &pDisponivel, int &pPrazoEntrega, QString &pClABC123,
                                       QString &pTemPromocao, int pItemEstoque, int pItemEstoqueSubstituto,
                                       bool pPreco, const QString &pValorizacao, const QString &pPromocoes,
                                       double pPctPolitica1Gar, double pPctPolitica2Gar, double pPctPolitica3Gar,
                                       double pPctPolitica4Gar, double pValPreco, bool pUtilizaPoliticaItem,
                                       int pDepartamento, double dLcPctPoliticaOrigem) {
  const TAplicacao &apl = Contexto();
  const QString E = QString::number(apl.Empresa()), R = QString::number(apl.Revenda());
  // Only these outputs are reset here. The price, cost and availability are written further down,
  // so when pPreco ends the call early they keep what the caller put in them.
  pGiroIdeal = 0;
  pPrazoEntrega = 0;
  pClABC123.clear();
  pTemPromocao = QStringLiteral("N");

  // Kept outside the block because the department policy below needs the class; it stays empty
  // when the part has no row, and that policy is then not tried.
  QString abc;
  if (pItemEstoque > 0) {
    // With part 10 replaced by part 25, the class and turnover shown for 10 are those of 25.
    const int item = pItemEstoqueSubstituto > 0 ? pItemEstoqueSubstituto : pItemEstoque;
    QString xyz;
    bool achou = false;
    Linhas(sdsConsultaLoc,
                          QStringLiteral("SELECT CLASS_ABC, CLASS_XYZ FROM PEC_ITEM_REVENDA  WHERE EMPRESA = ") + E +
                              QStringLiteral("   AND REVENDA = ") + R + QStringLiteral("   AND ITEM_ESTOQUE = ") +
                              QString::number(item),
                          [&](data::ClientDataSet &d) {
                            if (d.IsEmpty()) return;
                            d.First();
                            achou = true;
                            abc = d.FieldByName(QStringLiteral("CLASS_ABC")).AsString();
                            xyz = d.FieldByName(QStringLiteral("CLASS_XYZ")).AsString();
                          });
    // The class must be copied out before this point, since the next query reuses the same scratch
    // dataset. Without a row there is no class to look a replenishment model up by, and turnover
    // and delivery time stay 0.
    if (achou) {
      // The two classes are joined without a separator: "A" and "X" give "AX".
      pClABC123 = abc + xyz;
      Linhas(sdsConsultaLoc,
                            QStringLiteral("SELECT GIRO_IDEAL, PRAZO_ENTREGA   FROM PEC_MODELO_REPOSICAO  WHERE EMPRESA = ") +
                                E + QStringLiteral("   AND CLASS_ABC = ") + runtime::QuotedStr(abc) +
                                QStringLiteral("   AND CLASS_XYZ = ") + runtime::QuotedStr(xyz),
                            [&](data::ClientDataSet &d) {
                              if (d.IsEmpty()) return;
                              d.First();
                              pGiroIdeal = d.FieldByName(QStringLiteral("GIRO_IDEAL")).AsFloat();
                              pPrazoEntrega = d.FieldByName(QStringLiteral("PRAZO_ENTREGA")).AsInteger();
                            });
    }
  }
  // True here means that only the class data is wanted: cdsSelPecaCalcFields passes true when the
  // result has no price column.
  if (pPreco) return;

  // The base is rounded before any mark-up, so every percentage is taken from a price in whole
  // cents.
  pPrecoReal = Centavos(pValPreco);
  if (apl.Usa_Politica_Preco() || UtilizaPoliticaDeptoABC()) {
    // The mark-up is worked out on this copy, while pPrecoReal receives the sum.
    const double preco = pPrecoReal;
    const int n = apl.Politica_Atual();
    double politica = 0;
    // A lambda, so that the policy query runs only when no origin policy came first. It needs a
    // class, and leaves politica at 0 when nothing is found.
    auto politicaItem = [&] {
      return pUtilizaPoliticaItem && !abc.isEmpty() && RetornaPoliticaDeptoABC(pDepartamento, abc, pValorizacao, politica);
    };
    // The warranty valuation takes the caller's four percentages, the counter takes those of the
    // context. In both, the origin policy comes first, then the one by department and class, then
    // the numbered one.
    if (pValorizacao == u"G") {
      const double garantia[] = {pPctPolitica1Gar, pPctPolitica2Gar, pPctPolitica3Gar, pPctPolitica4Gar};
      // Any value above -1 is a policy, and 0 is one too: with a base of 100, an origin policy of
      // 0 keeps 100 and the later policies are not consulted. At 5 the price becomes 105.
      if (dLcPctPoliticaOrigem > -1)
        pPrecoReal += Centavos(preco * dLcPctPoliticaOrigem / 100);
      else if (politicaItem())
        pPrecoReal += Centavos(preco * politica / 100);
      else if (n >= 1 && n <= 4 && garantia[n - 1] != 0)
        pPrecoReal += Centavos(preco * garantia[n - 1] / 100);
    } else {
      // The counter mark-up is rounded to the cent as the warranty one is: the row showed 10,53
      // for 10.03 plus 5% and carried 10.5315, so a sale of ten units came to 105.32, not 105.30.
      const double balcao[] = {apl.Politica_1(), apl.Politica_2(), apl.Politica_3(), apl.Politica_4()};
      // The first two policies are percentages and are divided by 100, while the context's
      // numbered ones are multiplied as fractions: 0.05 on 10.03 gives 0.5015, rounded to 0.50,
      // hence 10.53. The range test on n also protects the array index; outside 1 to 4 there is no
      // mark-up.
      if (dLcPctPoliticaOrigem > -1)
        pPrecoReal += Centavos(preco * dLcPctPoliticaOrigem / 100);
      else if (politicaItem())
        pPrecoReal += Centavos(preco * politica / 100);
      else if (n >= 1 && n <= 4)
        pPrecoReal += Centavos(preco * balcao[n - 1]);
    }
  }

  // The first promotion that holds the item wins, even when a later one is cheaper.
  for (const QString &linha : pPromocoes.split(u'\n', Qt::SkipEmptyParts)) {
    // Blank or non-numeric lines are skipped. The order of the lines is the order of preference,
    // and cdsSelPecaBeforeOpen gives them as its query returned them.
    bool ok = false;
    const int promocao = linha.trimmed().toInt(&ok);
    if (!ok) continue;
    const UConsultaValor::TValor v = UConsultaValor::Primeiro(
        sdsConsultaLoc, QStringLiteral("select PRECO_PROMOCAO from PEC_ITEM_PROMOCAO  where EMPRESA = ") + E +
                            QStringLiteral("   and REVENDA = ") + R + QStringLiteral("   and PROMOCAO = ") +
                            QString::number(promocao) + QStringLiteral("   and ITEM_ESTOQUE = ") +
                            QString::number(pItemEstoque));
    // The row decides, not its price: a promotion that holds the item without a price gives zero.
    if (!v.TemLinha()) continue;
    // The promotional price replaces the marked-up one entirely; no policy is added to it. A zero
    // price goes on to the stock cost below, with the promotion mark still "S".
    pPrecoReal = v.Numero(0);
    pTemPromocao = QStringLiteral("S");
    break;
  }

  // The last menu called serves two decisions: whether a missing price may be replaced by the
  // stock cost, and which stock the availability is asked for.
  const int menu = apl.UltimoMenuChamado();
  // A price under a tenth of a cent counts as missing and is replaced by the stock's average unit
  // cost, except in these two menus, where it stays as it is.
  if (pPrecoReal < 0.001 && menu != 83100 && menu != 81000)
    Linhas(sdsConsultaLoc,
                          QStringLiteral("select VAL_ESTOQUE, QTD_CONTABIL   from PEC_ITEM_REVENDA  where EMPRESA = ") + E +
                              QStringLiteral("   and REVENDA = ") + R + QStringLiteral("   and ITEM_ESTOQUE = ") +
                              QString::number(pItemEstoque),
                          [&](data::ClientDataSet &d) {
                            // Without a stock row the price remains as the earlier stages left it.
                            if (d.IsEmpty()) return;
                            d.First();
                            // The stock is counted in its unit, litres included: 0.4 l of an oil
                            // is stock, and its cost is what the part sells for.
                            const data::Field &qtd = d.FieldByName(QStringLiteral("QTD_CONTABIL"));
                            // The test also keeps the division from a zero or negative quantity. A
                            // stock worth 10.00 with 0.4 l gives 25.00 per litre; the quotient is
                            // not rounded here.
                            if (qtd.AsFloat() > 0)
                              pPrecoReal = d.FieldByName(QStringLiteral("VAL_ESTOQUE")).AsFloat() / qtd.AsFloat();
                          });

  // Availability and cost are asked for even when the price came from a promotion or from the
  // stock. Each is 0 while its function is not set.
  pDisponivel = udmGeralBD::Disponivel
                    ? udmGeralBD::Disponivel(apl.Empresa(), apl.Revenda(), pItemEstoque,
                                             MenuOficina(menu) ? QStringLiteral("OFICINA") : QStringLiteral("BALCAO"))
                    : 0;
  pPrecoCusto = udmGeralBD::CalculaPrecoCusto
                    ? udmGeralBD::CalculaPrecoCusto(apl.Empresa(), apl.Revenda(), pItemEstoque, QString(), 0)
                    : 0;
}

// Asked only when the general price policy is off, since the caller's "or" stops at the first
// true. Either switch opens the whole mark-up block, the origin policy included.
bool TdmGeralBDServer::UtilizaPoliticaDeptoABC() {
  const TAplicacao &apl = Contexto();
  return UTabelaParametro::Ligado(sdsConsultaLoc1, QStringLiteral("PEC_PARAMETRO"),
                                  QStringLiteral("UTILIZA_POLT_DEPTO_ABC"), apl.Empresa(), apl.Revenda());
}

// Reads on its own scratch dataset, so it does not disturb sdsConsultaLoc. pPolitica is written
// only when the answer is true. A database error counts as "no policy" and the caller goes on to
// the numbered one, so a failing query shows up as a different mark-up and not as a message.
bool TdmGeralBDServer::RetornaPoliticaDeptoABC(int pDepartamento, const QString &pCurva, const QString &pValorizacao,
                                               double &pPolitica) {
  try {
    const TAplicacao &apl = Contexto();
    const QVariant v = UConsultaValor::PrimeiroValor(
        sdsConsultaLoc1, QStringLiteral("SELECT POLITICA FROM\r\n PEC_POLT_DEPTO_ABC\r\nWHERE EMPRESA = ") +
                             QString::number(apl.Empresa()) + QStringLiteral("\r\n      AND REVENDA = ") +
                             QString::number(apl.Revenda()) + QStringLiteral("\r\n      AND DEPTO = ") +
                             QString::number(pDepartamento) + QStringLiteral("\r\n      AND CURVA = ") +
                             runtime::QuotedStr(pCurva) + QStringLiteral("\r\n      AND VALORIZACAO = ") +
                             runtime::QuotedStr(pValorizacao));
    // A zero here means no policy, unlike the origin policy, where zero counts: a row with 0 lets
    // the numbered policy apply.
    if (!v.isValid() || v.toDouble() == 0) return false;
    pPolitica = v.toDouble();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// Writes pPercAcrescimoPartilha only when a row fits, so the caller must give it a starting value.
// The statement yields rows only for a dealership with the surcharge switched on, and only for
// states whose two ICMS rates differ.
void TdmGeralBDServer::RetornaPercAcrePartilha(int pCFOP, const QString &pUFCliente, double &pPercAcrescimoPartilha) {
  const TAplicacao &apl = Contexto();
  const QString E = QString::number(apl.Empresa()), R = QString::number(apl.Revenda());
  Linhas(
      sdsConsultaLoc,
      QStringLiteral("select FCO.CODFISCAL_OPERACAO, FCU.UF, FCU.ALIQ_ICMS_UF_DESTINO, FCU.ALIQ_ICMS_UF_ENVOLVI, "
                     "FCU.PER_ACRESCIMO_PARTILHA from FAT_CODFISCAL_OPERACAO FCO "
                     "join FAT_CFOP_UF FCU on FCU.EMPRESA = FCO.EMPRESA and FCU.REVENDA = FCO.REVENDA "
                     "and FCU.CODFISCAL_OPERACAO = FCO.CODFISCAL_OPERACAO "
                     "join GER_REVENDA REV on REV.EMPRESA = FCO.EMPRESA and REV.REVENDA = FCO.REVENDA "
                     "where FCO.EMPRESA = ") +
          E + QStringLiteral(" and FCO.REVENDA = ") + R + QStringLiteral(" and FCO.CODFISCAL_OPERACAO = ") +
          QString::number(pCFOP) +
          QStringLiteral(" and FCU.ALIQ_ICMS_UF_DESTINO <> FCU.ALIQ_ICMS_UF_ENVOLVI "
                         "and REV.USAR_PER_ACRESCIMO_PARTILHA = 'S' order by FCU.UF"),
      [&](data::ClientDataSet &d) {
        for (d.First(); !d.Eof(); d.Next()) {
          // The state is compared here and not in the statement, exactly as written: "sp" does not
          // match "SP".
          if (d.FieldByName(QStringLiteral("UF")).AsString() != pUFCliente) continue;
          // Both rates must be above zero. A matching row with a missing rate is passed over and
          // the search goes on.
          if (d.FieldByName(QStringLiteral("ALIQ_ICMS_UF_DESTINO")).AsFloat() > 0 &&
              d.FieldByName(QStringLiteral("ALIQ_ICMS_UF_ENVOLVI")).AsFloat() > 0) {
            pPercAcrescimoPartilha = d.FieldByName(QStringLiteral("PER_ACRESCIMO_PARTILHA")).AsFloat();
            // Leaves only the row reader; Linhas then closes the dataset.
            return;
          }
        }
      });
}

// The result tells whether the origin policy is in use, not whether its percentage differs from
// zero. True with 0 is a valid answer, and it keeps the other policies from being applied in
// AtualizaSelPeca.
bool udmGeralBD::BuscaPoliticaOrigemPecas(int Empresa, int Revenda, double &pPercentual, const QString &Origem) {
  pPercentual = 0;
  std::unique_ptr<data::ClientDataSet> cds;
  if (!Conexao().RetornaDataset(cds, QStringLiteral("select UTILIZA_POLITICA_ORIGEM_PC_IT, PER_ORIGEM_IMPORTADO_PC_IT, "
                                                    "PER_ORIGEM_NACIONAL_PC_IT from PEC_PARAMETRO where EMPRESA = ") +
                                         QString::number(Empresa) + QStringLiteral(" and REVENDA = ") +
                                         QString::number(Revenda)) ||
      !cds || cds->IsEmpty())
    return false;
  cds->First();
  // Anything but "S", null included, means the switch is off; pPercentual is then 0 and must not
  // be taken for a policy.
  if (cds->FieldByName(QStringLiteral("UTILIZA_POLITICA_ORIGEM_PC_IT")).AsString() != u"S") return false;
  // Only "I" selects the imported percentage. Every other origin, an empty one included, is
  // treated as national.
  pPercentual = cds->FieldByName(Origem == u"I" ? QStringLiteral("PER_ORIGEM_IMPORTADO_PC_IT")
                                                 : QStringLiteral("PER_ORIGEM_NACIONAL_PC_IT"))
                    .AsFloat();
  return true;
}

int TdmGeralBDServer::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

void TdmGeralBDServer::SetaConexao(TSQLConnection &Conexao) { TModuloServidor::SetaConexao(Conexao); }

void TdmGeralBDServer::FechaSds(const QString &pNomeSds) { SQLDataSet(pNomeSds).Close(); }

// --- client ---------------------------------------------------------------------------------

TdmGeralBD::TdmGeralBD(QObject *Owner)
    : TModuloCliente(Owner, /*IgnoraCaixa=*/true),
      cdsRevenda(CriaClientDataSet(QStringLiteral("cdsRevenda"))),
      cdsDetPeca(CriaClientDataSet(QStringLiteral("cdsDetPeca"))),
      cdsAlternativa(CriaClientDataSet(QStringLiteral("cdsAlternativa"))),
      cdsSelPeca(CriaClientDataSet(QStringLiteral("cdsSelPeca"))),
      cdsKitCon(CriaClientDataSet(QStringLiteral("cdsKitCon"))),
      cdsMensagemRec(CriaClientDataSet(QStringLiteral("cdsMensagemRec"))),
      cdsMensagemEnv(CriaClientDataSet(QStringLiteral("cdsMensagemEnv"))),
      cdsObjetivoDepartamento(CriaClientDataSet(QStringLiteral("cdsObjetivoDepartamento"))),
      cdscustoRentabilidade(CriaClientDataSet(QStringLiteral("cdscustoRentabilidade"))),
      cdsCustoRentabilidadeLote(CriaClientDataSet(QStringLiteral("cdsCustoRentabilidadeLote"))),
      sdsMensagemRec2(CriaSQLDataSetQuor(QStringLiteral("sdsMensagemRec2"))),
      sdsSelPeca2(CriaSQLDataSetQuor(QStringLiteral("sdsSelPeca2"))),
      sdsItensPromo(CriaSQLDataSetQuor(QStringLiteral("sdsItensPromo"))),
      sdsAux(CriaSQLDataSetQuor(QStringLiteral("sdsAux"))),
      cdsPrecoRegiao(QStringLiteral("cdsPrecoRegiao")) {
  // The module made last becomes the current one; the destructor takes this into account.
  udmGeralBD::dmGeralBD = this;
  // Each dataset served by the server module passes through the common handler, so whichever opens
  // first triggers PreparaCampos. The casts give the list one pointer type. cdsPrecoRegiao is left
  // out and opens without it.
  for (data::ClientDataSet *d : {&cdsRevenda, &cdsDetPeca, &cdsAlternativa, &cdsSelPeca, &cdsKitCon,
                                 &cdsMensagemRec, &cdsMensagemEnv, &cdsObjetivoDepartamento, &cdscustoRentabilidade,
                                 &cdsCustoRentabilidadeLote, static_cast<data::ClientDataSet *>(&sdsMensagemRec2),
                                 static_cast<data::ClientDataSet *>(&sdsSelPeca2),
                                 static_cast<data::ClientDataSet *>(&sdsItensPromo),
                                 static_cast<data::ClientDataSet *>(&sdsAux)})
    d->BeforeOpen = [this](data::ClientDataSet &ds) { cdsPadraoBeforeOpen(ds); };

  cdsRevenda.AfterOpen = [this](data::ClientDataSet &ds) { cdsRevendaAfterOpen(ds); };
  cdsAlternativa.AfterOpen = [this](data::ClientDataSet &ds) { cdsAlternativaAfterOpen(ds); };
  cdsKitCon.AfterOpen = [this](data::ClientDataSet &ds) { cdsKitConAfterOpen(ds); };
  cdsDetPeca.AfterOpen = cdsDetPecaAfterOpen;
  cdsSelPeca.AfterOpen = cdsSelPecaAfterOpen;
  // Replaces the handler the loop above has just set, so it must stay after the loop. The new one
  // calls cdsPadraoBeforeOpen itself.
  cdsSelPeca.BeforeOpen = [this](data::ClientDataSet &ds) { cdsSelPecaBeforeOpen(ds); };
  cdsSelPeca.OnCalcFields = [this](data::ClientDataSet &ds) { cdsSelPecaCalcFields(ds); };
  const QStringList mensagem{QStringLiteral("DTA_MENSAGEM"), QStringLiteral("USUARIO_ORIGEM"),
                             QStringLiteral("USUARIO_DESTINO")};
  const QStringList planejamento{QStringLiteral("EMPRESA"), QStringLiteral("REVENDA"), QStringLiteral("DEPARTAMENTO"),
                                 QStringLiteral("ANO_MES")};
  // The last argument tells planning tables from messages: false leaves out the key check and the
  // handlers after post and cancel.
  InstalaRegistro(cdsMensagemRec, QStringLiteral("GER_MENSAGEM"), mensagem, false);
  InstalaRegistro(cdsMensagemEnv, QStringLiteral("GER_MENSAGEM"), mensagem, false);
  InstalaRegistro(cdsObjetivoDepartamento, QStringLiteral("GER_OBJETIVO_DEPARTAMENTO"), planejamento, true);
  InstalaRegistro(cdscustoRentabilidade, QStringLiteral("GER_CUSTO_RENTABILIDADE"), planejamento, true);
  InstalaRegistro(cdsCustoRentabilidadeLote, QStringLiteral("GER_CUSTO_RENTABILIDADE_LOTE"),
                  planejamento + QStringList{QStringLiteral("LOTE_ECONOMICO")}, true);

  for (data::ClientDataSet *d : {&cdsMensagemRec, &cdsMensagemEnv}) {
    d->AfterOpen = [](data::ClientDataSet &ds) {
      Formata(ds, QStringLiteral("ASSUNTO"), QStringLiteral("Assunto"), 0, {});
      Formata(ds, QStringLiteral("DTA_MENSAGEM"), QStringLiteral("Data/Hora"), 0, {});
    };
    // Read state comes from SITUACAO: only "N" gives "N", and any other text, an empty one
    // included, counts as read. Nothing happens while either field is absent.
    d->OnCalcFields = [](data::ClientDataSet &ds) {
      data::Field *lida = ds.FindField(QStringLiteral("LIDA"));
      data::Field *situacao = ds.FindField(QStringLiteral("SITUACAO"));
      if (lida && situacao) lida->SetAsString(situacao->AsString() == u"N" ? QStringLiteral("N") : QStringLiteral("S"));
    };
  }
  cdsObjetivoDepartamento.AfterOpen = [](data::ClientDataSet &ds) {
    // The month is a single number, year before month, and the mask puts the slash in: 202403
    // shows as 2024/03.
    Formata(ds, QStringLiteral("ANO_MES"), {}, 0, QStringLiteral("0000/00"));
    for (const char *c : {"VAL_OBJETIVO_PECAS", "VAL_DESPESA_PECAS", "VAL_OBJETIVO_SERVICOS", "VAL_DESPESA_SERVICOS",
                          "VAL_MARGEM_PECAS", "VAL_OBJETIVO_ESTOQUE", "VAL_OBJETIVO_COMPRA", "VAL_FOLHA_PAGAMENTO",
                          "VAL_BONUS_PECAS", "VAL_OUTRAS_DESPESAS", "VAL_OUTRAS_RECEITAS", "VAL_DESPESAS_SEMI_FIXAS",
                          "VAL_RATEIO_ADMINISTRATIVO", "VAL_DESPESAS_ADM_CONCESSAO", "VAL_COBERTURA_FIXA", "VAL_DWP",
                          "VAL_ISC"})
      Formata(ds, QString::fromLatin1(c), {}, 0, kValor);
    for (const char *c : {"QTD_VENDEDORES", "QTD_PRODUTIVOS", "QTD_FUNCIONARIOS_ADM", "PRAZO_MEDIO_PAGAMENTO",
                          "PRAZO_MEDIO_RECEBIMENTO", "QTD_VEICULOS_OBJETIVO", "QTD_VEICULOS_VENDIDOS"})
      Formata(ds, QString::fromLatin1(c), {}, 0, QStringLiteral("##,##0"));
  };
  for (data::ClientDataSet *d : {&cdscustoRentabilidade, &cdsCustoRentabilidadeLote})
    d->AfterOpen = [](data::ClientDataSet &ds) {
      Formata(ds, QStringLiteral("ANO_MES"), {}, 0, QStringLiteral("0000/00"));
      Formata(ds, QStringLiteral("PERCENTUAL"), {}, 0, QStringLiteral("##,##0"));
    };
  // Comes last, when the datasets and their handlers are in place. It creates the server module,
  // without which no dataset here could open.
  SetaConexao();
}

// Ties a dataset to the change log. A post is logged before it happens; a delete is logged
// afterwards from a copy of the row, because by then the row itself is gone. Chave must match the
// key the server marks for the same table.
void TdmGeralBD::InstalaRegistro(data::ClientDataSet &DataSet, const QString &Tabela, const QStringList &Chave,
                                 bool Planejamento) {
  // The handlers keep their own copies of the table name and key, since the constructor's lists
  // end with the constructor.
  DataSet.BeforePost = [Tabela, Chave, Planejamento](data::ClientDataSet &ds) {
    // A planning record without its whole key cannot be found again: refused, still in edit.
    if (Planejamento)
      for (const QString &c : Chave)
        if (ds.FieldByName(c).IsNull()) throw dialogs::SilentAbort();
    // Comes after the key check, so a refused record leaves no log entry.
    ServicosGerais::LogAntesDeGravar(ds, Tabela, Chave);
  };
  // The copy lives in one member shared by all the datasets registered here, so one delete must
  // run through its AfterDelete before another starts. If it did not, the second copy would
  // replace the first and the log would describe the wrong row.
  DataSet.BeforeDelete = [this](data::ClientDataSet &ds) { ServicosGerais::CopiaAntesDeExcluir(ds, cdsLcDelete); };
  DataSet.AfterDelete = [this, Tabela, Chave](data::ClientDataSet &ds) {
    ServicosGerais::AplicaExclusaoComLog(ds, cdsLcDelete.get(), Tabela, Chave);
  };
  // Planning records are sent to the database by the post itself, and their cancel has its own
  // handler. Message datasets get neither here, so their posts have to be applied by whoever uses
  // them.
  if (Planejamento) {
    DataSet.AfterPost = ServicosGerais::AplicaGravacaoComLog;
    DataSet.AfterCancel = UModuloDados::cdsPadraoAfterCancel;
  }
}

void TdmGeralBD::AtualizaSelPeca(double &pGiroIdeal, double &pPrecoReal, double &pPrecoCusto, double &pDisponivel,
                                 int &pPrazoEntrega, QString &pClABC123, QString &pTemPromocao, int pItemEstoque,
                                 int pItemEstoqueSubstituto, bool pPreco, const QString &pValorizacao,
                                 const QString &pPromocoes, double pPctPolitica1Gar, double pPctPolitica2Gar,
                                 double pPctPolitica3Gar, double pPctPolitica4Gar, double pValPreco,
                                 bool pUtilizaPoliticaItem, int pDepartamento, double dLcPctPoliticaOrigem) {
  Servidor().AtualizaSelPeca(pGiroIdeal, pPrecoReal, pPrecoCusto, pDisponivel, pPrazoEntrega, pClABC123, pTemPromocao,
                             pItemEstoque, pItemEstoqueSubstituto, pPreco, pValorizacao, pPromocoes, pPctPolitica1Gar,
                             pPctPolitica2Gar, pPctPolitica3Gar, pPctPolitica4Gar, pValPreco, pUtilizaPoliticaItem,
                             pDepartamento, dLcPctPoliticaOrigem);
}

void TdmGeralBD::RetornaPercAcrePartilha(int pCFOP, const QString &pUFCliente, double &pPercAcrescimoPartilha) {
  Servidor().RetornaPercAcrePartilha(pCFOP, pUFCliente, pPercAcrescimoPartilha);
}

// The departments in sPbDeptoPromo are read when the parts list opens. Changing them afterwards
// has no effect until it is reopened.
QString TdmGeralBD::TemPromocaoDepto(const QString &pDepartamentos) {
  return udmGeral::EncontrouCampo(pDepartamentos, sPbDeptoPromo) ? QStringLiteral("S") : QStringLiteral("N");
}

// Reads the promotions once per opening, and all the rows of the list are then priced with that
// same set. A promotion entered meanwhile appears only after the list is closed and opened again.
void TdmGeralBD::cdsSelPecaBeforeOpen(data::ClientDataSet &DataSet) {
  cdsPadraoBeforeOpen(DataSet);
  Promocoes.clear();
  Validades.clear();
  const TAplicacao &apl = Contexto();
  // Closed first so that the new statement can be set, and closed again by the guard on every way
  // out, errors included.
  sdsItensPromo.Close();
  const auto fecha = qScopeGuard([this] { sdsItensPromo.Close(); });
  // DTA_INICIO carries the time of day: a promotion that starts later on the processing day is in
  // force on it, as the parts discount reads it.
  const TDateTime dia = std::floor(apl.DataProcessamento());
  // For the 10th as processing day, a start on the 10th at 14:00 comes before the 11th and is
  // accepted, while one at midnight of the 11th is not. An end at midnight of the 10th still
  // counts.
  const QString data = ZynUtils::DataPSql(apl.BancoDados(), dia);
  const QString seguinte = ZynUtils::DataPSql(apl.BancoDados(), dia + 1);
  sdsItensPromo.SetCommandText(QStringLiteral("select PROMOCAO, DEPARTAMENTOS_VALIDADE   from PEC_PROMOCAO  where EMPRESA = ") +
                               QString::number(apl.Empresa()) + QStringLiteral("   and REVENDA = ") +
                               QString::number(apl.Revenda()) + QStringLiteral("   and DTA_INICIO < ") + seguinte +
                               QStringLiteral("   and DTA_FIM >= ") + data);
  sdsItensPromo.Open();
  for (sdsItensPromo.First(); !sdsItensPromo.Eof(); sdsItensPromo.Next()) {
    const QString valida = TemPromocaoDepto(sdsItensPromo.FieldByName(QStringLiteral("DEPARTAMENTOS_VALIDADE")).AsString());
    // Validades gets one entry for each promotion read, but Promocoes only those valid for the
    // department. Positions in the two lists therefore do not correspond.
    Validades << valida;
    if (valida == u"S") Promocoes << sdsItensPromo.FieldByName(QStringLiteral("PROMOCAO")).AsString();
  }
}

// Runs for each calculated row and starts again from the PRECO column, which it does not change,
// so recalculating a row does not add the surcharge twice. It also leaves the item and its
// availability in members, for the text of the DISPONIVEL column.
void TdmGeralBD::cdsSelPecaCalcFields(data::ClientDataSet &DataSet) {
  const TAplicacao &apl = Contexto();
  dPvPrecoCusto = 0;
  iPvItemEstoque = DataSet.FieldByName(QStringLiteral("ITEM_ESTOQUE")).AsInteger();
  data::Field *campoPreco = DataSet.FindField(QStringLiteral("PRECO"));
  // Without a PRECO column the price is 0 and, further down, only the class data is asked for.
  double preco = campoPreco ? campoPreco->AsFloat() : 0;

  // Interstate sale to a buyer not present: the ICMS sharing surcharge of the operation code.
  if (sPbUFCLiente != apl.UFRevenda() &&
      (iPbIndicadorPresenca == 2 || iPbIndicadorPresenca == 3 || iPbIndicadorPresenca == 9)) {
    data::Field *tributacao = DataSet.FindField(QStringLiteral("CODIGO_TRIBUTACAO_S"));
    // The tax rules pick the operation code from the buyer's state, the transaction type, the
    // customer and the part's tax code. A result of -1 means there is no code, and the price stays
    // without surcharge.
    const int cfo = RegrasImpostos::Regras().RetornaCFO(
        apl.Empresa(), apl.Revenda(), sPbUFCLiente, sPbTipoTransacao, apl.Codigo_do_Cliente(),
        tributacao ? tributacao->AsString() : QString(), QStringLiteral("P"), QString(), QString(), 0, 0);
    if (cfo != -1) {
      const QString destino = Conexao().ExecutaSQLString(
          QStringLiteral("select IDENT_DESTINO   from FAT_CODFISCAL_OPERACAO  where EMPRESA = ") +
          QString::number(apl.Empresa()) + QStringLiteral("   and REVENDA = ") + QString::number(apl.Revenda()) +
          QStringLiteral("   and CODFISCAL_OPERACAO = ") + QString::number(cfo));
      // The surcharge applies only to operation codes whose destination is marked 2 or 3.
      if (destino == u"2" || destino == u"3") {
        // Must start at 0: RetornaPercAcrePartilha leaves it untouched when no row fits.
        double percentual = 0;
        RetornaPercAcrePartilha(cfo, sPbUFCLiente, percentual);
        if (percentual > 0) {
          // A price of 100.00 with 2 percent becomes 102.00. This raised price is the base given
          // to AtualizaSelPeca, so the policies' mark-up is calculated on top of the surcharge.
          preco += percentual / 100 * preco;
          if (data::Field *f = DataSet.FindField(QStringLiteral("PRECO_ACRESCIMO_PARTILHA"))) f->SetAsFloat(preco);
        }
      }
    }
  }

  // -1 tells AtualizaSelPeca that there is no origin policy. It cannot be 0, which would count as
  // a policy without mark-up and shut out the others.
  double origem = -1;
  if (data::Field *f = DataSet.FindField(QStringLiteral("ORIGEM_PECA"))) {
    double percentual = 0;
    if (udmGeralBD::BuscaPoliticaOrigemPecas(apl.Empresa(), apl.Revenda(), percentual, f->AsString()))
      origem = percentual;
  }

  double giro = 0, precoReal = 0, disponivel = 0;
  int prazo = 0;
  QString abc, temPromocao;
  const bool semPreco = !campoPreco;
  data::Field *substituto = DataSet.FindField(QStringLiteral("ITEM_ESTOQUE_SUBSTITUTO"));
  // semPreco goes in as pPreco. The promotions travel as one text with a number per line, the form
  // the server splits again.
  AtualizaSelPeca(giro, precoReal, dPvPrecoCusto, disponivel, prazo, abc, temPromocao, iPvItemEstoque,
                  substituto ? substituto->AsInteger() : 0, semPreco, sPbValorizacao, Promocoes.join(u'\n'),
                  dPbPctPolitica1Gar, dPbPctPolitica2Gar, dPbPctPolitica3Gar, dPbPctPolitica4Gar, preco,
                  bPbUtilizaPoliticaItem, iPbDepartamento, origem);
  // Kept for cdsSelPecaDISPONIVELGetText, which can then show this row without calculating the
  // availability a second time.
  dPvDisponivel = disponivel;

  // Columns the statement did not bring are skipped, so a shorter parts query works with the same
  // calculation.
  auto grava = [&DataSet](const char *Campo, const QVariant &Valor) {
    if (data::Field *f = DataSet.FindField(QString::fromLatin1(Campo))) f->SetValue(Valor);
  };
  grava("GIRO_IDEAL", giro);
  grava("PRAZO_ENTREGA", prazo);
  grava("CL_ABC123", abc);
  grava("TEM_PROMOCAO", temPromocao);
  // Without a price column nothing was priced: no real price, cost or availability.
  if (semPreco) return;
  grava("PRECO_REAL", precoReal);
  grava("DISPONIVEL", disponivel);
  grava("PRC_CUSTO", dPvPrecoCusto);
}

int TdmGeralBD::ShowModalQuor() { return UAplicacao::ShowModalWeb(*this); }

TdmGeralBD::~TdmGeralBD() {
  LiberaComponentes();
  // Cleared only when it still points here: if a second module was created since, destroying this
  // one must not unregister the newer one.
  if (udmGeralBD::dmGeralBD == this) udmGeralBD::dmGeralBD = nullptr;
}

// Puts a new server module on the current shared connection and returns the module to its initial
// state. The field structures are marked as not prepared, so the next opening builds them again
// through the new server. The valuation, warranty policies and department must be set anew after
// this call.
void TdmGeralBD::SetaConexao() {
  TdmGeralBDServer &s = InstalaServidor(std::make_unique<TdmGeralBDServer>(), Conexao().SQLConnection);
  s.CriadmServer();
  dtsspreparados = false;
  Promocoes.clear();
  Validades.clear();
  sPbValorizacao.clear();
  dPbPctPolitica1Gar = dPbPctPolitica2Gar = dPbPctPolitica3Gar = dPbPctPolitica4Gar = 0;
  iPvItemEstoque = 0;
  dPvDisponivel = 0;
  dPvPrecoCusto = 0;
  bPbUtilizaPoliticaItem = false;
  iPbDepartamento = 0;
}

// The cast holds because SetaConexao installs a TdmGeralBDServer. Without a server it raises, so
// callers need not test for null.
TdmGeralBDServer &TdmGeralBD::Servidor() const {
  auto *s = static_cast<TdmGeralBDServer *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Módulo servidor de peças não criado"));
  return *s;
}

void TdmGeralBD::cdsPadraoBeforeOpen(data::ClientDataSet &DataSet) {
  // The fields have to exist before the common opening work starts, since they include calculated
  // and lookup fields that no statement returns.
  PreparaCampos();
  TModuloCliente::cdsPadraoBeforeOpen(DataSet);
}

// Builds the field lists once per server, at the first opening of any dataset. The flag
// preparando_ makes a nested call return at once. If a statement fails, the rollback clears it and
// dtsspreparados stays false, so the next opening tries again.
void TdmGeralBD::PreparaCampos() {
  if (dtsspreparados || preparando_) return;
  const QScopedValueRollback preparando(preparando_, true);

  // The structures are read through the auxiliary provider, which takes any statement.
  data::ClientDataSet estrutura(QStringLiteral("cdsPreparaCampos"));
  estrutura.SetProvider(Servidor().FindProvider(QStringLiteral("dspAux")));
  auto prepara = [&estrutura](data::ClientDataSet &ds, const QString &Comando) {
    // A dataset must be closed and empty of fields before the structure is copied in. Otherwise a
    // second run after SetaConexao would meet the fields of the first.
    ds.Close();
    ds.ClearFields();
    // An empty statement means that the structure already held by estrutura is used again, so such
    // a call must directly follow the one whose structure it wants.
    udmGeral::PreparaCamposSds(estrutura, Comando, ds, Comando.isEmpty());
  };

  // The condition asks for company 0 and item 0 because only the columns matter here, not the
  // rows.
  prepara(cdsAlternativa,
          QStringLiteral("select PIA.EMPRESA, PIA.ITEM_ESTOQUE, PIA.ITEM_ESTOQUE_REFERENCIADO, PIA.COD_REFERENCIA_MBB, "
                         "PIE.ITEM_ESTOQUE_PUB, PIR.REVENDA, PIE.PRECO_PUBLICO_ATUAL PRECO, PIE.PRECO_ALTERNATIVO from "
                         "PEC_ITEM_ESTOQUE PIE join PEC_ITEM_ALTERNATIVO PIA on PIA.EMPRESA = PIE.EMPRESA and "
                         "PIA.ITEM_ESTOQUE_REFERENCIADO = PIE.ITEM_ESTOQUE left join PEC_ITEM_REVENDA PIR on "
                         "PIR.EMPRESA = PIA.EMPRESA and PIR.ITEM_ESTOQUE = PIA.ITEM_ESTOQUE_REFERENCIADO where "
                         "PIA.EMPRESA = 0 and PIA.ITEM_ESTOQUE = 0"));
  // The statement above does not return this column. Its text comes from the handler, which asks
  // for the availability when the cell is shown.
  udmGeral::IncluiCampoFloatCalculado(cdsAlternativa, QStringLiteral("DISPONIVEL"), QStringLiteral("###,###,##0.00"),
                                      QStringLiteral("Disponível"), 2)
      .OnGetText = [this](const data::Field &c, bool) { return cdsAlternativaDISPONIVELGetText(c); };

  prepara(cdsSelPeca, udmGeralBD::ComandoSelPeca(QStringLiteral("where PIE.ITEM_ESTOQUE = -1")));
  // The names of these calculated fields are the ones cdsSelPecaCalcFields writes to. It skips a
  // name it cannot find, so a misspelt one would leave an empty column and raise no error.
  udmGeral::IncluiCampoFloatCalculado(cdsSelPeca, QStringLiteral("PRECO_REAL"), kValor, QStringLiteral("Preço Real"), 2);
  udmGeral::IncluiCampoFloatCalculado(cdsSelPeca, QStringLiteral("PRC_CUSTO"), kValor, QStringLiteral("Preço Custo"), 2)
      .OnGetText = [](const data::Field &c, bool) { return cdsSelPecaPRC_CUSTOGetText(c); };
  udmGeral::IncluiCampoFloatCalculado(cdsSelPeca, QStringLiteral("GIRO_IDEAL"), QStringLiteral("###,##0.00"),
                                      QStringLiteral("Giro"), 2);
  udmGeral::IncluiCampoFloatCalculado(cdsSelPeca, QStringLiteral("PRAZO_ENTREGA"), QStringLiteral("#####0"),
                                      QStringLiteral("Prazo"), 2);
  udmGeral::IncluiCampoStringCalculado(cdsSelPeca, QStringLiteral("CL_ABC123"), QStringLiteral("CL"), 2);
  // This column comes from the statement as a constant 0, so it needs no new field, only a text
  // handler.
  cdsSelPeca.FieldByName(QStringLiteral("DISPONIVEL")).OnGetText = [this](const data::Field &c, bool) {
    return cdsSelPecaDISPONIVELGetText(c);
  };

  // The sent messages take the structure just read for the received ones.
  prepara(cdsMensagemRec, QStringLiteral("select * from GER_MENSAGEM where DTA_MENSAGEM is null AND USUARIO_ORIGEM = "
                                         "-1 AND USUARIO_DESTINO = -1"));
  prepara(cdsMensagemEnv, {});
  estrutura.Close();
  CamposMensagem();
  // Set last, so that it is true only when every structure was built.
  dtsspreparados = true;
}

void TdmGeralBD::CamposMensagem() {
  // The caller gives the first date and the user of the server's statement.
  for (data::ClientDataSet *d : {&cdsMensagemRec, &cdsMensagemEnv}) {
    for (const QString &nome : {QStringLiteral("DataIni"), QStringLiteral("Usuario")}) {
      data::Param &p = d->Params().Add(nome);
      // A parameter that already holds a value is left alone, so the date and user given before
      // the first opening survive the preparation. Only empty ones receive a type.
      if (!p.IsNull()) continue;
      p.SetDataType(nome == u"Usuario" ? data::FieldType::Integer : data::FieldType::DateTime);
      p.Clear();
    }
  }
  // The senders' and addressees' logins come from the general module's user list, when it has one.
  data::ClientDataSet *usuarios =
      udmGeral::dmGeral ? udmGeral::dmGeral->FindClientDataSet(QStringLiteral("cdsUsuarioCon")) : nullptr;
  // LIDA is added in any case, as it needs only the message itself. Without the user list the loop
  // goes on, and the messages show no login.
  for (data::ClientDataSet *d : {&cdsMensagemRec, &cdsMensagemEnv}) {
    udmGeral::IncluiCampoStringCalculado(*d, QStringLiteral("LIDA"), QStringLiteral("Lida"), 1);
    if (!usuarios) continue;
    // A received message shows who sent it, under "De"; a sent one shows whom it went to, under
    // "Para". Both look the number up in USUARIO and show LOGIN.
    const bool rec = d == &cdsMensagemRec;
    udmGeral::IncluiCampoStringLookUp(*d, *usuarios, rec ? QStringLiteral("ENVIADOPOR") : QStringLiteral("ENVIADOPARA"),
                                      rec ? QStringLiteral("De") : QStringLiteral("Para"),
                                      rec ? QStringLiteral("USUARIO_ORIGEM") : QStringLiteral("USUARIO_DESTINO"),
                                      QStringLiteral("USUARIO"), QStringLiteral("LOGIN"), 15);
  }
}

// The availability is worked out when a cell's text is asked for, not while the rows are read, so
// opening the list costs no calculation per dealership. The alternative and kit lists work the
// same way.
void TdmGeralBD::cdsRevendaAfterOpen(data::ClientDataSet &DataSet) {
  if (data::Field *f = DataSet.FindField(QStringLiteral("DISPONIVEL")))
    f->OnGetText = [this](const data::Field &c, bool) { return cdsRevendaDISPONIVELGetText(c); };
}

void TdmGeralBD::cdsAlternativaAfterOpen(data::ClientDataSet &DataSet) {
  if (data::Field *f = DataSet.FindField(QStringLiteral("DISPONIVEL")))
    f->OnGetText = [this](const data::Field &c, bool) { return cdsAlternativaDISPONIVELGetText(c); };
}

void TdmGeralBD::cdsKitConAfterOpen(data::ClientDataSet &DataSet) {
  if (data::Field *f = DataSet.FindField(QStringLiteral("DISPONIVEL")))
    f->OnGetText = [this](const data::Field &c, bool) { return cdsKitConDISPONIVELGetText(c); };
}

void TdmGeralBD::cdsDetPecaAfterOpen(data::ClientDataSet &DataSet) {
  for (const char *c : {"QTD_PERTENCE_TERCEIROS", "QTD_ENTREGA_FUTURA", "QTD_VENDA_FUTURA"})
    Formata(DataSet, QString::fromLatin1(c), {}, 0, kValor);
}

// Runs after each opening, so its titles and masks replace those given in PreparaCampos:
// PRECO_REAL was created as "Preço Real" and ends up as "Preço".
void TdmGeralBD::cdsSelPecaAfterOpen(data::ClientDataSet &DataSet) {
  Formata(DataSet, QStringLiteral("ITEM_ESTOQUE_PUB"), QStringLiteral("Item Estoque"), 22, {});
  Formata(DataSet, QStringLiteral("DES_ITEM_ESTOQUE"), QStringLiteral("Descrição"), 40, {});
  Formata(DataSet, QStringLiteral("UNIDADE_MEDIDA"), QStringLiteral("UM"), 3, {});
  Formata(DataSet, QStringLiteral("PRECO"), QStringLiteral("Preço"), 15, kValor);
  Formata(DataSet, QStringLiteral("PRECO_REAL"), QStringLiteral("Preço"), 15, kValor);
  Formata(DataSet, QStringLiteral("ITEM_ESTOQUE_SUBSTITUTO"), QStringLiteral("Substituto"), 10, {});
  Formata(DataSet, QStringLiteral("ITEM_PUB_REFERENCIADO"), QStringLiteral("Item Alternativo"), 22, {});
  for (const char *c : {"DISPONIVEL", "PRECO_GARANTIA", "PRECO_A_VISTA"})
    Formata(DataSet, QString::fromLatin1(c), {}, 0, kValor);
  for (const char *c : {"PCT_DESCONTO", "PCT_DESCONTO_VENDA", "PRECO_ALTERNATIVO", "MVA", "PRECO_ACRESCIMO_PARTILHA"})
    Formata(DataSet, QString::fromLatin1(c), {}, 0, kPct);
}

// The dealership comes from the row, since this list shows the same part in each of them.
QString TdmGeralBD::cdsRevendaDISPONIVELGetText(const data::Field &Sender) {
  const auto &ds = Sender.DataSet();
  return TextoDisponivel(Inteiro(ds, QStringLiteral("EMPRESA")), Inteiro(ds, QStringLiteral("REVENDA")),
                         Inteiro(ds, QStringLiteral("ITEM_ESTOQUE")), QStringLiteral("BALCAO"), true);
}

QString TdmGeralBD::cdsAlternativaDISPONIVELGetText(const data::Field &Sender) {
  const auto &ds = Sender.DataSet();
  // The item asked for is the referenced one, the alternative itself, and not the part whose
  // alternatives are listed.
  return TextoDisponivel(Inteiro(ds, QStringLiteral("EMPRESA")), Inteiro(ds, QStringLiteral("REVENDA")),
                         Inteiro(ds, QStringLiteral("ITEM_ESTOQUE_REFERENCIADO")), QStringLiteral("BALCAO"), true);
}

QString TdmGeralBD::cdsKitConDISPONIVELGetText(const data::Field &Sender) {
  const auto &ds = Sender.DataSet();
  // Kit rows carry no dealership, so the context's is used, or 0 when there is no context. The
  // item is the stock item related to the kit's public item.
  return TextoDisponivel(Inteiro(ds, QStringLiteral("PK_EMPRESA")), Aplicacao ? Aplicacao->Revenda() : 0,
                         Inteiro(ds, QStringLiteral("IE_ITEM_ESTOQUE")), QStringLiteral("BALCAO"), true);
}

QString TdmGeralBD::cdsSelPecaDISPONIVELGetText(const data::Field &Sender) {
  const int item = Inteiro(Sender.DataSet(), QStringLiteral("ITEM_ESTOQUE"));
  // The value calculated last is used once, and only for the row it belongs to; setting the item
  // to 0 uses it up. The next request for the same part goes to the availability function, so a
  // repainted cell follows the current stock.
  if (item == iPvItemEstoque) {
    iPvItemEstoque = 0;
    return runtime::FormatFloat(kQtd, dPvDisponivel);
  }
  // The same choice of stock as in AtualizaSelPeca, so the text does not change between the first
  // painting and the next.
  const bool oficina = MenuOficina(Aplicacao ? Aplicacao->UltimoMenuChamado() : 0);
  return TextoDisponivel(Aplicacao ? Aplicacao->Empresa() : 0, Aplicacao ? Aplicacao->Revenda() : 0, item,
                         oficina ? QStringLiteral("OFICINA") : QStringLiteral("BALCAO"), false);
}

QString TdmGeralBD::cdsSelPecaPRC_CUSTOGetText(const data::Field &Sender) {
  // A null cost reads as 0, and zero or negative costs alike show as "0,00".
  const double v = Sender.Value().toDouble();
  return v <= 0 ? QStringLiteral("0,00") : runtime::FormatFloat(kValor, v);
}
