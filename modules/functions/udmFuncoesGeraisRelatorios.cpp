// Report support of the general functions module: the label and value rows that describe the
// filters a user chose on a screen, the page layout of a grid or chart report, and the data of
// the workshop's inspection checklist.

#include <QComboBox>
#include <QScopeGuard>
#include <QWidget>

#include "common/zynutils/DataSetCopia.h"
#include "components/campodata/DatePicker.h"
#include "components/painel/RelatorioGrade.h"
#include "components/valorescontroles/ValoresControles.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Connection.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/DateTime.h"

namespace vc = ValoresControles;

namespace {

// Stands in for the value when a radio group or combo has a negative index, so the filter still
// appears on the report.
const QString kNenhumItem = QStringLiteral(": Nenhum item selecionado");

// The report label of a control is its HelpKeyword property. A control without it yields an empty
// text, which IncluiParametroRelatorio drops, so setting the keyword is what brings a filter into
// the report.
QString PalavraChave(const QWidget *c) { return c->property("HelpKeyword").toString(); }

}  // namespace

// Adds one row to cdsParametrosRel, which must already be open. An empty label is skipped in
// silence, while an empty value is accepted.
void TdmFuncoesGerais::IncluiParametroRelatorio(const QString &Rotulo, const QString &Valor) {
  if (Rotulo.isEmpty()) return;
  // A text longer than its column is refused: a cut label or value would describe another filter.
  const auto cabe = [this](const QString &Campo, const QString &Texto) {
    // The limit comes from the dataset's own field, so widening the column is enough to accept
    // longer texts.
    const int tamanho = cdsParametrosRel.FieldByName(Campo).Size();
    if (Texto.size() > tamanho)
      throw data::DataError(QStringLiteral("Valor de %1 caracteres excede o tamanho %2 do campo '%3'")
                                .arg(Texto.size())
                                .arg(tamanho)
                                .arg(Campo));
  };
  // Both texts are checked before the append, so a refused one leaves no half-filled row behind.
  cabe(QStringLiteral("NOME_CAMPO"), Rotulo);
  cabe(QStringLiteral("VALOR_CAMPO"), Valor);
  cdsParametrosRel.Append();
  cdsParametrosRel.FieldByName(QStringLiteral("NOME_CAMPO")).SetAsString(Rotulo);
  cdsParametrosRel.FieldByName(QStringLiteral("VALOR_CAMPO")).SetAsString(Valor);
  cdsParametrosRel.Post();
}

// Walks the controls of an area and writes a row for each visible one of a known class, entering
// containers by recursion. It only appends, so the dataset must be prepared beforehand, as
// ExportaFiltro does. PForm is merely passed along.
void TdmFuncoesGerais::DescreveFiltrosControles(QWidget *PForm, QWidget *PPai) {
  for (QWidget *c : vc::ControlesDaArea(PPai)) {
    const QString rotulo = PalavraChave(c);
    const bool visivel = vc::Visivel(c);
    switch (vc::ClasseDe(c)) {
      case vc::TClasse::Edit:
      case vc::TClasse::cxComboBox:
      case vc::TClasse::Memo: {
        const QString texto = vc::Valor(c, vc::ClasseDe(c));
        if (!texto.isEmpty() && visivel) IncluiParametroRelatorio(rotulo, texto);
        break;
      }
      case vc::TClasse::RadioGroup:
        if (visivel) {
          // The group's value is its index as text; from 0 up it is turned into the caption of
          // that option, and a negative one means that none is chosen.
          const int indice = vc::Valor(c, vc::TClasse::RadioGroup).toInt();
          IncluiParametroRelatorio(rotulo, indice >= 0 ? vc::TextoDoIndice(c, indice) : kNenhumItem);
        }
        break;
      case vc::TClasse::LookupComboBox:
      case vc::TClasse::ComboBox: {
        const auto *combo = static_cast<const QComboBox *>(c);
        // A combo with no text is left out altogether. One that shows text while its index is
        // negative, which an editable combo allows, is reported as having no item selected.
        if (!combo->currentText().isEmpty() && visivel)
          IncluiParametroRelatorio(rotulo, combo->currentIndex() >= 0 ? combo->currentText() : kNenhumItem);
        break;
      }
      case vc::TClasse::CheckBox:
        if (visivel) IncluiParametroRelatorio(rotulo, vc::Valor(c, vc::TClasse::CheckBox));
        break;
      case vc::TClasse::SpinEdit:
        if (visivel) IncluiParametroRelatorio(rotulo, vc::Valor(c, vc::TClasse::SpinEdit));
        break;
      case vc::TClasse::CheckListBox:
        if (visivel) {
          // From the last item up: every marked item but the first (in list order) gets the label
          // " " as it is met, and the first comes last with the control's own label.
          QString guardado;
          // A flag of its own, because a marked item with an empty text must still count as found.
          bool guardou = false;
          for (int i = vc::QuantidadeItens(c) - 1; i >= 0; --i) {
            if (!vc::ItemMarcado(c, i)) continue;
            // Each item is held back until another marked one turns up, since only then is it
            // known not to be the first. With A, C and D marked, the rows come out as D and C
            // under " ", then A under the control's label.
            if (guardou) IncluiParametroRelatorio(QStringLiteral(" "), guardado);
            guardado = vc::TextoItem(c, i);
            guardou = true;
          }
          if (guardou) IncluiParametroRelatorio(rotulo, guardado);
        }
        break;
      case vc::TClasse::DatePicker:
        if (visivel)
          IncluiParametroRelatorio(rotulo,
                                   runtime::DateTimeToStr(static_cast<const DatePicker::TDatePicker *>(c)->Date()));
        break;
      case vc::TClasse::ListBox:
        if (visivel) IncluiParametroRelatorio(rotulo, vc::Valor(c, vc::TClasse::ListBox));
        break;
      default:
        break;
    }
    // This stands outside the switch so that a container is entered whatever its class, even when
    // it is not visible or has no row of its own.
    if (vc::EhContainer(c)) DescreveFiltrosControles(PForm, c);
  }
}

// The entry point for a screen's filters: it rebuilds cdsParametrosRel empty, so rows of an
// earlier export do not mix with the new ones, and then fills it from PPai down.
void TdmFuncoesGerais::ExportaFiltro(QWidget *PForm, QWidget *PPai) {
  cdsParametrosRel.Close();
  cdsParametrosRel.CreateDataSet();
  DescreveFiltrosControles(PForm, PPai);
}

// Sets margin, headers and footer for a report. The header lists are assigned anew, so calling it
// again on the same link does not pile up lines.
void TdmFuncoesGerais::PadraoRelatorio(RelatorioGrade::TRelatorioGrade &pLink, const QString &pTitulo,
                                       const QString &pUsuario, const QString &pEmpresa, const QString &pRevenda,
                                       const QString &pFiltro1, const QString &pFiltro2, const QString &pFiltro3,
                                       const QString &pFiltro4, const QString &pFiltro5) {
  // The top margin follows the header's height: 25000 for the five fixed lines on the left, 28000
  // when the fourth filter is given and 31000 when the fifth is. A new header line needs its own
  // step here.
  pLink.MargemSuperior = !pFiltro5.isEmpty() ? 31000 : !pFiltro4.isEmpty() ? 28000 : 25000;
  pLink.Titulo.clear();
  // The first three filters take their line even when empty, which keeps the header at five lines;
  // only the fourth and fifth are optional.
  pLink.CabecalhoEsquerda = {QStringLiteral("Empresa: ") + pEmpresa, QStringLiteral("Revenda: ") + pRevenda, pFiltro1,
                             pFiltro2, pFiltro3};
  if (!pFiltro4.isEmpty()) pLink.CabecalhoEsquerda << pFiltro4;
  if (!pFiltro5.isEmpty()) pLink.CabecalhoEsquerda << pFiltro5;
  // Blank lines push the title down: it falls on the third line, on the fourth with one optional
  // filter and on the fifth with both.
  pLink.CabecalhoCentro = {QString(), QString()};
  if (!pFiltro4.isEmpty()) pLink.CabecalhoCentro << QString();
  if (!pFiltro5.isEmpty()) pLink.CabecalhoCentro << QString();
  pLink.CabecalhoCentro << pTitulo;
  pLink.CabecalhoDireita = {QStringLiteral("Página: ") + RelatorioGrade::kCampoPagina,
                            QStringLiteral("  Data: ") + runtime::DateTimeToStr(runtime::Now())};
  pLink.RodapeDireita = {pUsuario};
}

void TdmFuncoesGerais::ImprimeGridGrafico(RelatorioGrade::TRelatorioGrade &pLink, QWidget *pLevelChart,
                                          const QString &pTitulo, const QString &pUsuario, const QString &pEmpresa,
                                          const QString &pRevenda, const QString &pFiltro1, const QString &pFiltro2,
                                          const QString &pFiltro3, const QString &pFiltro4,
                                          const QString &pFiltro5) {
  PadraoRelatorio(pLink, pTitulo, pUsuario, pEmpresa, pRevenda, pFiltro1, pFiltro2, pFiltro3, pFiltro4, pFiltro5);
  // Only a chart that is the active level is printed with Ajustar. The null test matters because a
  // missing chart could otherwise equal a missing active level.
  if (pLevelChart && pLevelChart == pLink.NivelAtivo()) pLink.Escala = RelatorioGrade::TEscala::Ajustar;
  // The scale returns to Encaixar even if the preview throws, so a chart's setting does not carry
  // over to the next grid. It is a fixed value, not the one the link had before the call.
  const auto encaixa = qScopeGuard([&pLink] { pLink.Escala = RelatorioGrade::TEscala::Encaixar; });
  pLink.Visualiza();
}

// Builds the inside of an SQL IN list. Anything other than "N" switches a type on, an empty text
// included. Type 'C' goes along with warranty except for the brand SCA. For N, S, S, N and another
// brand the result is 'I','G','C','X'.
QString TdmFuncoesGerais::TiposServicoCheckList(const QString &Impressao_Externa, const QString &Impressao_Interna,
                                                const QString &Impressao_Garantia, const QString &Impressao_Revisao,
                                                const QString &Marca) {
  QString tipos;
  if (Impressao_Externa != u"N") tipos += QStringLiteral("'E',");
  if (Impressao_Interna != u"N") tipos += QStringLiteral("'I',");
  if (Impressao_Garantia != u"N") {
    tipos += QStringLiteral("'G',");
    if (Marca != u"SCA") tipos += QStringLiteral("'C',");
  }
  if (Impressao_Revisao != u"N") tipos += QStringLiteral("'R',");
  // The closing 'X' has no comma after it, so the list ends correctly and is never empty, even
  // with all four options off.
  return tipos + QStringLiteral("'X'");
}

// Fills cdsRelCheckListInspecao with the checklist items of the kits used in the order, for the
// current company and dealership. False means that no item was found; a failed query throws
// instead.
bool TdmFuncoesGerais::GravaCheckListInspecao(int pNrOS, const QString &Impressao_Externa,
                                              const QString &Impressao_Interna, const QString &Impressao_Garantia,
                                              const QString &Impressao_Revisao) {
  const TAplicacao &apl = ContextoAplicacao();
  cdsRelCheckListInspecao.Close();
  cdsRelCheckListInspecao.CreateDataSet();
  const QString tipos =
      TiposServicoCheckList(Impressao_Externa, Impressao_Interna, Impressao_Garantia, Impressao_Revisao, apl.Marca());
  // Gives the subquery for the kits of one table, run for both the parts and the services of the
  // order. As it feeds an IN test, a kit present in both, or repeated in one, does not repeat its
  // checklist items.
  const auto kits = [&](const QString &Tabela) {
    return QStringLiteral("select O.KIT from ") + Tabela +
           QStringLiteral(" O join OFI_TIPO_SERVICO T on T.EMPRESA = O.EMPRESA and T.REVENDA = O.REVENDA "
                          "and T.TIPO_SERVICO = O.TIPO_SERVICO where O.EMPRESA = %1 and O.REVENDA = %2 and "
                          "O.NRO_OS = %3 and O.KIT is not null and T.TIPO_SERVICO_OS in (")
               .arg(apl.Empresa())
               .arg(apl.Revenda())
               .arg(pNrOS) +
           tipos + u')';
  };
  // The first text as varchar keeps Firebird from padding the shorter ones to the longest.
  const QString sql =
      QStringLiteral(
          "select K.KIT, P.DES_KIT, C.TIPO, K.ORDEM, K.CHECKLIST, C.DES_CHECKLIST, P.VERSAO_CHECKLIST, "
          "       case C.TIPO when '0' then cast('INSPEÇÃO INTERNA' as varchar(20)) when '1' then 'INSPEÇÃO EXTERNA' "
          "                   when '2' then 'VEÍCULO ELEVADO' when '3' then 'VEÍCULO NO SOLO' "
          "                   when '4' then 'VIAGEM DE TESTE' end DES_TIPO, ") +
      QString::number(pNrOS) +
      QStringLiteral(
          " NRO_OS "
          "  from PEC_KIT_CHECKLIST K "
          "  join PEC_CHECKLIST C on K.EMPRESA = C.EMPRESA and K.CHECKLIST = C.CHECKLIST "
          "  join PEC_KIT P on K.EMPRESA = P.EMPRESA and K.KIT = P.KIT "
          " where K.EMPRESA = ") +
      QString::number(apl.Empresa()) + QStringLiteral(" and (K.KIT in (") + kits(QStringLiteral("OFI_PECA_OS")) +
      QStringLiteral(") or K.KIT in (") + kits(QStringLiteral("OFI_SERVICO_OS")) +
      QStringLiteral(")) order by K.KIT, C.TIPO, K.ORDEM");
  // The result lives only until the method returns, which is why its rows are copied into the
  // report's dataset.
  std::unique_ptr<data::ClientDataSet> temp;
  // The connection answers a failed query with false and keeps its text: it is the caller's error,
  // not an order without checklist.
  if (!udmGeral::Conexao().RetornaDataset(temp, sql) || !temp)
    throw data::DataError(udmGeral::Conexao().GetMensagemErro());
  // The checklist dataset takes the query's rows and columns as they came.
  ZynUtils::CopiaRegistros(cdsRelCheckListInspecao, *temp);
  // Puts the cursor back at the start after the copy, so the report begins with the first kit.
  cdsRelCheckListInspecao.First();
  return !cdsRelCheckListInspecao.IsEmpty();
}
