// Vehicle, workshop and brand-network rules of the general functions module: the diagnostic-code
// grid of warranty repairs, the Salesforce order status, the brand networks' switches, the gate
// release of a sold vehicle, the older stock vehicle, the internal services left out of a cost and
// the colour of a stock-days cell.

#include <QHash>
#include <QPair>
#include <QScopeGuard>

#include "common/zynutils/Calculos.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/TabelaParametro.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;
using UConsultaValor::PrimeiroValor;

// The position is the rule here: CarregaGridDTC stores types 1 to 7 and reads the name at type
// minus one, so type 1 gets the KOEO text and type 6 gets "Comunicação". Moving or inserting an
// entry would put other names on types already recorded, and would also shift the meaning of the
// types that VerificaDTC tests by number.
const char *const kSistemasDTC[] = {"Motor & Câmbio (PCM) - KOEO", "Motor & Câmbio (PCM) - KOEC",
                                    "Motor & Câmbio (PCM) - KOER", "Carroceria",
                                    "Chassis",                     "Comunicação",
                                    "Outros"};

// Reads one of the columns DTC1 to DTC6 from the grid's current row. The stored datasets name the
// same codes COD_DTC_1 to COD_DTC_6, so this works on the grid side only.
QString Codigo(const data::ClientDataSet &Grade, int i) {
  return Grade.FieldByName(QStringLiteral("DTC%1").arg(i)).AsString();
}

// Looks at the current row without moving the cursor, which lets the loops below call it in the
// middle of a pass. One filled code among the six is enough to answer false.
bool CodigosVazios(const data::ClientDataSet &Grade) {
  for (int i = 1; i <= 6; ++i)
    if (!Codigo(Grade, i).isEmpty()) return false;
  return true;
}

// The Salesforce switch of each company and dealership, read once for the process (again only
// while it reads empty): the dealership can change while the program runs.
QHash<QPair<int, int>, QString> &CacheSalesForce() {
  // Built on the first call and kept until the process ends. It is handed out by reference so that
  // the caller can fill the entry in place.
  static QHash<QPair<int, int>, QString> cache;
  return cache;
}

}  // namespace

// Merges the stored codes into the grid by TIPO_DTC. The source is read from wherever its cursor
// stands and is left at its end, so the caller must position it first. Without bPfCriarLinhas the
// grid must already have its rows, and a type that the source lacks keeps the codes it had.
void TdmFuncoesGerais::CarregaGridDTC(data::ClientDataSet &dPfCdsGrid, data::ClientDataSet &dPfCdsFonte,
                                      bool bPfCriarLinhas) {
  if (bPfCriarLinhas) {
    dPfCdsGrid.Close();
    dPfCdsGrid.CreateDataSet();
    // The index keeps the seven rows in type order, whatever order the source brings them in.
    dPfCdsGrid.SetIndexFieldNames(QStringLiteral("TIPO_DTC"));
    for (int tipo = 1; tipo <= 7; ++tipo) {
      dPfCdsGrid.Append();
      dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC")).SetAsInteger(tipo);
      // The system name goes in by position, so the grid's second field must remain the one that
      // holds the description.
      dPfCdsGrid.Fields(1).SetAsString(QString::fromUtf8(kSistemasDTC[tipo - 1]));
      for (int i = 1; i <= 6; ++i) dPfCdsGrid.FieldByName(QStringLiteral("DTC%1").arg(i)).SetAsString(QString());
      dPfCdsGrid.Post();
    }
  }
  for (; !dPfCdsFonte.Eof(); dPfCdsFonte.Next()) {
    // A stored type with no row in the grid, such as 8, is skipped rather than added; the loop
    // header still advances the source.
    if (!dPfCdsGrid.Locate(QStringLiteral("TIPO_DTC"), dPfCdsFonte.FieldByName(QStringLiteral("TIPO_DTC")).Value()))
      continue;
    dPfCdsGrid.Edit();
    // All six codes are overwritten, blanks included, so if the source has two rows of one type
    // the later one wins.
    for (int i = 1; i <= 6; ++i)
      dPfCdsGrid.FieldByName(QStringLiteral("DTC%1").arg(i))
          .SetAsString(dPfCdsFonte.FieldByName(QStringLiteral("COD_DTC_%1").arg(i)).AsString());
    dPfCdsGrid.Post();
  }
  dPfCdsGrid.First();
}

// Tells whether a code was filled in for one of the types that count. The cursor differs by
// result: past the end on true, on the first row on false, so a caller must reposition before
// reading the grid again.
bool TdmFuncoesGerais::VerificaDTC(data::ClientDataSet &dPfCdsGrid) {
  for (dPfCdsGrid.First(); !dPfCdsGrid.Eof(); dPfCdsGrid.Next()) {
    const int tipo = dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC")).AsInteger();
    // Types 4, 5 and 7 (body, chassis and others) may hold codes without affecting the answer; the
    // three PCM tests and communication are the ones that count.
    if ((tipo == 1 || tipo == 2 || tipo == 3 || tipo == 6) && !CodigosVazios(dPfCdsGrid)) {
      // Going to the last row and one step further leaves the grid at its end, as if the loop had
      // run through, although it stopped at the first match.
      dPfCdsGrid.Last();
      dPfCdsGrid.Next();
      return true;
    }
  }
  dPfCdsGrid.First();
  return false;
}

// Carries the grid back to the stored rows, the reverse of CarregaGridDTC. A row with codes is
// edited or appended, an empty one is deleted if stored and ignored otherwise. The search uses
// TIPO_DTC alone, so the destination must already be limited to this order and line, or another's
// row would be changed. Changes are posted to the dataset; nothing here sends them to the
// database.
void TdmFuncoesGerais::AtualizaDTC(data::ClientDataSet &dPfCdsGrid, data::ClientDataSet &dPfCdsDestino,
                                   int iPfNroOS, int iPfNroLinha) {
  TAplicacao &apl = ContextoAplicacao();
  for (dPfCdsGrid.First(); !dPfCdsGrid.Eof(); dPfCdsGrid.Next()) {
    const QVariant tipo = dPfCdsGrid.FieldByName(QStringLiteral("TIPO_DTC")).Value();
    const bool vazio = CodigosVazios(dPfCdsGrid);
    if (dPfCdsDestino.Locate(QStringLiteral("TIPO_DTC"), tipo)) {
      if (vazio) {
        // Clearing all six codes on the grid is how a stored type gets removed; the row is not
        // kept with blanks.
        dPfCdsDestino.Delete();
        continue;
      }
      dPfCdsDestino.Edit();
    } else {
      if (vazio) continue;
      dPfCdsDestino.Append();
      // The identifying fields are written on new rows only; an edited row keeps its own and
      // changes just its codes.
      dPfCdsDestino.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(apl.Empresa());
      dPfCdsDestino.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(apl.Revenda());
      dPfCdsDestino.FieldByName(QStringLiteral("NRO_OS")).SetAsInteger(iPfNroOS);
      dPfCdsDestino.FieldByName(QStringLiteral("TIPO_DTC")).SetValue(tipo);
      // A line number of -1 means the codes belong to the order as a whole, and then LINHA and
      // SEQUENCIA stay unset.
      if (iPfNroLinha != -1) {
        dPfCdsDestino.FieldByName(QStringLiteral("LINHA")).SetAsInteger(iPfNroLinha);
        dPfCdsDestino.FieldByName(QStringLiteral("SEQUENCIA")).SetAsInteger(1);
      }
    }
    for (int i = 1; i <= 6; ++i)
      dPfCdsDestino.FieldByName(QStringLiteral("COD_DTC_%1").arg(i)).SetAsString(Codigo(dPfCdsGrid, i));
    dPfCdsDestino.Post();
  }
  dPfCdsGrid.First();
}

// Marks the order to be sent again with its new status. It reaches only orders whose NUMERO_DN
// belongs to a dealership with UTILIZA_SALES_FORCE = 'S', so with the switch off no row matches.
// Without a scheduled delivery the subquery gives null and DATA_ENTREGA is cleared.
void TdmFuncoesGerais::AtualizaPedidoSalesFord(int pEmpresa, int pRevenda, int pPedido, const QString &pStatus) {
  // Only the exact text "Entrega" is translated; any other status goes to the table as received.
  const QString status = pStatus == u"Entrega" ? QStringLiteral("Billed") : pStatus;
  const QString pedido = QString::number(pPedido), empresa = QString::number(pEmpresa),
                revenda = QString::number(pRevenda);
  TdmConexao &dm = udmConexao::Conexao();
  // Proposal numbers repeat across companies and dealerships: the delivery date is the one of this
  // dealership's proposal, not another's (nor, with two of them, an update that fails).
  const QString sql =
      QStringLiteral("UPDATE FOR_SALES_PEDIDO SET FOR_SALES_PEDIDO.STATUS = ") + runtime::QuotedStr(status) +
      QStringLiteral(", FOR_SALES_PEDIDO.STATUS_ENVIO = 'A' ") +
      QStringLiteral(" , DATA_ENTREGA = (SELECT AE.DTA_ENTREGA_PREVISTA FROM VEI_AGENDA_ENTREGA AE WHERE AE.EMPRESA = ") +
      empresa + QStringLiteral(" AND AE.REVENDA = ") + revenda + QStringLiteral(" AND AE.proposta = ") + pedido +
      QStringLiteral(")") + QStringLiteral(" WHERE FOR_SALES_PEDIDO.NUMERO_PEDIDO_DMS = ") + pedido +
      QStringLiteral(" AND FOR_SALES_PEDIDO.NUMERO_DN IN (SELECT FP.NUMERO_DN FROM FOR_PARAMETRO FP WHERE FP.EMPRESA = ") +
      empresa + QStringLiteral(" AND FP.REVENDA = ") + revenda + QStringLiteral(" AND FP.UTILIZA_SALES_FORCE = 'S')");
  // The order's status must not silently stay behind what was billed.
  if (!dm.ExecutaDireto(sql)) throw runtime::Exception(dm.GetMensagemErro());
}

bool TdmFuncoesGerais::UtilizaSalesForceFord() {
  TAplicacao &apl = ContextoAplicacao();
  // The brand is tested first, so other brands neither read FOR_PARAMETRO nor leave an entry in
  // the cache.
  if (apl.Marca() != u"FORD") return false;
  // The lookup creates an empty entry when the pair is new, and the reference lets the read below
  // fill it. Once it holds text, a change in the table is not seen until the program restarts.
  QString &valor = CacheSalesForce()[qMakePair(apl.Empresa(), apl.Revenda())];
  if (valor.isEmpty())
    valor = UTabelaParametro::Le(Servidor().sdsAux, QStringLiteral("FOR_PARAMETRO"), QStringLiteral("UTILIZA_SALES_FORCE"),
                                 apl.Empresa(), apl.Revenda())
                .Valor()
                .toString();
  return valor == u"S";
}

// Needs both an accepted brand and the dealership's parameter. Unlike the Salesforce switch, the
// result is not kept here, so the parameter is consulted again on each call.
bool TdmFuncoesGerais::UtilizaAgendaOnlineFCA() {
  TAplicacao &apl = ContextoAplicacao();
  const QString &marca = apl.Marca();
  if (!ZynUtils::MarcaFiat(marca, true) && marca != u"CHRY" && marca != u"JEEP") return false;
  return UTabelaParametro::Ligado(Servidor().sdsAux, QStringLiteral("FCA_PARAMETRO"),
                                  QStringLiteral("UTILIZA_AGENDAMENTO_ONLINE_FCA"), apl.Empresa(), apl.Revenda());
}

// A sale is held if one of its gate records has SITUACAO "N", and a proposal that is not found is
// also refused. The left joins keep a proposal without invoice or gate record: its SITUACAO is
// null, not "N", so it counts as released. Rows "S" and "N" give false; "S" and null give true.
bool TdmFuncoesGerais::PortariaLiberada(int pProposta, int pEmpresa, int pRevenda, TDateTime &pDtLiberacao) {
  TSQLDataSet &ds = Servidor().sdsAux;
  // sdsAux is shared with the other queries of this module, so it is closed on every way out, an
  // exception included.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d =
      Abre(ds,
           QStringLiteral("select GP.SITUACAO, AE.DTA_ENTREGA_PREVISTA from VEI_PROPOSTA VP left join FAT_MOVIMENTO_CAPA "
                          "FMC on FMC.EMPRESA = VP.EMPRESA and FMC.REVENDA = VP.REVENDA and FMC.CONTATO = VP.CONTATO "
                          "left join GER_PORTARIA GP on GP.EMPRESA = FMC.EMPRESA and GP.REVENDA = FMC.REVENDA and "
                          "GP.OPERACAO = FMC.FATOPERACAO left join VEI_AGENDA_ENTREGA AE on AE.EMPRESA = VP.EMPRESA "
                          "and AE.REVENDA = VP.REVENDA and AE.PROPOSTA = VP.PROPOSTA where VP.EMPRESA = :E and "
                          "VP.REVENDA = :R and VP.PROPOSTA = :P"),
           {{"E", pEmpresa}, {"R", pRevenda}, {"P", pProposta}});
  if (d.IsEmpty()) return false;
  for (d.First(); !d.Eof(); d.Next()) {
    // Despite its name, this receives the planned delivery date of the schedule. It is set before
    // the test, so a held sale reports it too; when no row is found the caller's value stays
    // untouched.
    pDtLiberacao = d.Fields(1).AsDateTime();
    if (d.Fields(0).AsString() == u"N") return false;
  }
  return true;
}

bool TdmFuncoesGerais::PortariaLiberada(int pProposta, int pEmpresa, int pRevenda) {
  TDateTime data = 0;
  return PortariaLiberada(pProposta, pEmpresa, pRevenda, data);
}

bool TdmFuncoesGerais::ExisteVeiculosMaisAntigos(int pfEmpresa, int pfRevenda, int pfProposta,
                                                 const QString &pfVeiculo, QString &pfVeiculoMaisAntigo) {
  // Each vehicle is compared by the card of its own company: a chassis followed by another company
  // has a card there too, with that company's codes, and must not make a match of its own.
  const QVariant v = PrimeiroValor(
      Servidor().sdsAux,
      QStringLiteral(
          "select V.VEICULO from VEI_VEICULO V join OFI_FICHA_SEGUIMENTO F on F.EMPRESA = V.EMPRESA and F.CHASSI = "
          "V.CHASSI join VEI_SITUACAO S on S.EMPRESA = V.EMPRESA and S.SITUACAO = V.SITUACAO, VEI_VEICULO O join "
          "OFI_FICHA_SEGUIMENTO FO on FO.EMPRESA = O.EMPRESA and FO.CHASSI = O.CHASSI join VEI_SITUACAO SO on "
          "SO.EMPRESA = O.EMPRESA and SO.SITUACAO = O.SITUACAO where "
          "O.EMPRESA = :E and O.VEICULO = :VEICULO and V.EMPRESA = O.EMPRESA and V.VEICULO <> O.VEICULO and "
          "V.DTA_COMPRA_FABRICA < O.DTA_COMPRA_FABRICA and F.MODELO = FO.MODELO and F.COR = FO.COR and "
          "coalesce(F.OPCIONAIS, 'X') = coalesce(FO.OPCIONAIS, 'X') and coalesce(F.PACOTE, 'X') = "
          "coalesce(FO.PACOTE, 'X') and F.ANO_FABRICACAO = FO.ANO_FABRICACAO and F.ANO_MODELO = FO.ANO_MODELO and "
          "S.LOCALIZACAO = 'E' and not exists (select 1 from VEI_PROPOSTA VP where VP.EMPRESA = :E and VP.REVENDA = "
          ":R and VP.PROPOSTA <> :P and VP.VEICULO = V.VEICULO and VP.SITUACAO <> '8') order by "
          "V.DTA_COMPRA_FABRICA desc, V.VEICULO"),
      {{"E", pfEmpresa}, {"VEICULO", pfVeiculo}, {"R", pfRevenda}, {"P", pfProposta}});
  // The query sorts the older vehicles from newest to oldest, so this is the one closest in age:
  // for a vehicle bought on 10 March, with matches of 1 February and 5 March, it is the one of 5
  // March. With no match the output is emptied, so an earlier value cannot linger.
  pfVeiculoMaisAntigo = v.isValid() ? v.toString() : QString();
  return v.isValid();
}

// Returns a piece of SQL, not a value: the caller places it in a larger query, and the arguments
// are column names or literals of that query. It sums value times quantity of the internal
// services dated from the vehicle's latest entry on, so 150.00 with quantity 2 adds 300. When
// closing is the chosen date, an order still open has a null date and adds nothing.
QString TdmFuncoesGerais::DesconsideraServicos(const QString &pEmpresa, const QString &pRevenda_Origem,
                                               const QString &pChassi) {
  // With the option off the fragment is a plain zero, so the expression around it stays valid SQL.
  if (!bPvDesconsideraServicos) return QStringLiteral("0");
  // The three texts are joined into the SQL as they are and cannot be bound as parameters, since
  // they may be columns. Anything that is neither a column name nor a literal stops here with an
  // exception.
  for (const QString *p : {&pEmpresa, &pRevenda_Origem, &pChassi})
    if (!ZynUtils::EhNomeColunaSQL(*p) && !ZynUtils::EhLiteralSQL(*p)) throw ZynUtils::ESQLValorInvalido(*p);
  // The order's date that counts is the dealership's choice: emission ('E', also when unset) or
  // closing ('N'). Each service is read with its own order (NRO_OS): an attendance may hold several,
  // and joined by the attendance a service would count once per order, dated by the others too.
  return QStringLiteral(
             " coalesce((select sum(cast(OSO.VAL_SERVICO as NUMERIC(12,2)) * cast(OSO.QUANTIDADE as NUMERIC(12,2))) "
             "from OFI_SERVICO_OS OSO join OFI_ATENDIMENTO OFI on OFI.EMPRESA = OSO.EMPRESA and OFI.REVENDA = "
             "OSO.REVENDA and OFI.CONTATO = OSO.CONTATO join OFI_TIPO_SERVICO OTS on OTS.EMPRESA = OSO.EMPRESA and "
             "OTS.REVENDA = OSO.REVENDA and OTS.TIPO_SERVICO = OSO.TIPO_SERVICO join OFI_ORDEM_SERVICO OOS on "
             "OOS.EMPRESA = OSO.EMPRESA and OOS.REVENDA = OSO.REVENDA and OOS.NRO_OS = OSO.NRO_OS where OFI.EMPRESA = ") +
         pEmpresa + QStringLiteral(" and OFI.REVENDA = ") + pRevenda_Origem + QStringLiteral(" and OFI.CHASSI = ") +
         pChassi +
         QStringLiteral(
             " and OTS.TIPO_SERVICO_OS = 'I' and OSO.SITUACAO = 'N' and OSO.TIPO_REQUISICAO = 1 and (case (select "
             "VPS.DTA_INVENTARIO_VEICULO from VEI_PARAMETRO VPS where VPS.EMPRESA = OFI.EMPRESA and VPS.REVENDA = "
             "OFI.REVENDA) when 'N' then OOS.DTA_ENCERRAMENTO else OOS.DTA_EMISSAO end) >= (select max(VVS.DTA_ENTRADA) "
             "from VEI_VEICULO VVS where VVS.CHASSI = ") +
         pChassi + QStringLiteral(")), 0) ");
}

// The bands meet without gaps, for fractions too: 15.5 is black, 16 and 30 are gray, 30.5 is
// already teal, 90 is blue and 90.5 is red. The order of the tests matters, as each one relies on
// the earlier ones having failed.
QColor TdmFuncoesGerais::CorDiasEstoque(double Dias) {
  if (Dias < 16) return QColor(0x00, 0x00, 0x00);   // black
  if (Dias <= 30) return QColor(0x80, 0x80, 0x80);  // gray
  if (Dias <= 60) return QColor(0x00, 0x80, 0x80);  // teal
  if (Dias <= 90) return QColor(0x00, 0x00, 0xFF);  // blue
  return QColor(0xFF, 0x00, 0x00);                  // red
}

void TdmFuncoesGerais::CorDiasEstoque(int pColuna, const QModelIndex &pAViewInfo, QStyleOptionViewItem &pACanvas) {
  if (!pAViewInfo.isValid()) return;
  // The days come from pColuna on the same row, so a cell of another column can take the colour of
  // its row's stock days. A value that is not a number converts to 0 and gives black.
  const QVariant valor = pAViewInfo.siblingAtColumn(pColuna).data(Qt::EditRole);
  const QColor cor = CorDiasEstoque(valor.toDouble());
  pACanvas.palette.setColor(QPalette::Text, cor);
}

void TDelegateDiasEstoque::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
  // The base call must come first: it fills the option from the model, palette included, and would
  // otherwise overwrite the colour set next.
  QStyledItemDelegate::initStyleOption(option, index);
  TdmFuncoesGerais::CorDiasEstoque(FColuna, index, *option);
}
