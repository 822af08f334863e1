// Scheduled-process settings of the general functions module: the values of one area of a screen
// saved into GER_AGENDAMENTO, read back, and its dates rolled forward to the run date.

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QWidget>

#include "common/zynutils/Datas.h"
#include "common/zynutils/QDUtils01.h"
#include "components/campodata/DatePicker.h"
#include "components/valorescontroles/ValoresControles.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "platform/runtime/DateTime.h"

namespace vc = ValoresControles;
using DatePicker::TDatePicker;

namespace {

const QString kSelecaoAgenda = QStringLiteral(" from GER_AGENDAMENTO where MENU = :Menu and CONTADOR = :Contador");

// Opens cdsAux on the row of the menu and counter; the guard clears the parameters and closes it.
auto AbreAgenda(data::ClientDataSet &cdsAux, const QString &Colunas, int Menu, int Contador) {
  cdsAux.Close();
  cdsAux.SetCommandText(QStringLiteral("select ") + Colunas + kSelecaoAgenda);
  cdsAux.ParamByName(QStringLiteral("Menu")).SetAsInteger(Menu);
  cdsAux.ParamByName(QStringLiteral("Contador")).SetAsInteger(Contador);
  auto fecha = qScopeGuard([&cdsAux] {
    cdsAux.Params().Clear();
    cdsAux.Close();
  });
  cdsAux.Open();
  return fecha;
}

void Captura(QWidget *c, QString &Config) {
  const vc::TClasse classe = vc::ClasseDe(c);
  const QString nome = c->objectName();
  if (classe == vc::TClasse::Nenhuma || nome.isEmpty()) return;
  if (classe == vc::TClasse::CheckListBox) {
    for (int i = 0; i < vc::QuantidadeItens(c); ++i)
      Config += vc::Entrada(vc::ChaveItem(nome, vc::TextoItem(c, i)), vc::TextoBooleano(vc::ItemMarcado(c, i)));
    return;
  }
  const QString valor = vc::Valor(c, classe);
  if (classe == vc::TClasse::MesAnoEdit && (valor.isEmpty() || !vc::Visivel(c))) return;
  Config += vc::Entrada(nome, valor);
}

void Restaura(QWidget *c, const QString &Config) {
  const vc::TClasse classe = vc::ClasseDe(c);
  const QString nome = c->objectName();
  if (classe == vc::TClasse::Nenhuma || nome.isEmpty()) return;
  if (classe == vc::TClasse::CheckListBox) {
    for (int i = 0; i < vc::QuantidadeItens(c); ++i)
      if (const auto v = vc::ProcuraValor(vc::ChaveItem(nome, vc::TextoItem(c, i)), Config))
        vc::MarcaItem(c, i, *v == u"True");
    return;
  }
  if (const auto v = vc::ProcuraValor(nome, Config)) vc::DefineValor(c, classe, *v);
}

TDatePicker *Data(QWidget *c) {
  auto *d = dynamic_cast<TDatePicker *>(c);
  return d && d->Date() > 0 ? d : nullptr;
}

bool MesmoMes(TDateTime a, TDateTime b) {
  return ZynUtils::Mes(a) == ZynUtils::Mes(b) && ZynUtils::Ano(a) == ZynUtils::Ano(b);
}

using DatasIniciais = QHash<const TDatePicker *, TDateTime>;

void RolaDatas(QWidget *PForm, QWidget *PPai, const QString &Tipo, TDateTime DataAnt, const DatasIniciais &Fins) {
  const TDateTime hoje = runtime::Date();
  // Whole days from the reference day: the controls keep dates only, so a reference time of day
  // moved them a day short (a day back when the process was saved earlier the same day).
  const double D = hoje - runtime::DateOf(DataAnt);
  // The elapsed months, counted from the reference date to today (positive going forward).
  const int M = ZynUtils::DifMes(DataAnt, hoje);
  const bool mudouMes = !MesmoMes(hoje, DataAnt);
  const QList<QWidget *> controles = vc::ControlesDaArea(PPai);

  for (QWidget *c : controles) {
    if (TDatePicker *d = Data(c)) {
      if (Tipo == u"AU") {
        d->SetDate(d->Date() + D);
      } else if (d->objectName().toUpper().contains(u"INI")) {
        const TDateTime inicio = d->Date();
        if (Tipo == u"ME") {
          if (mudouMes) d->SetDate(ZynUtils::PrimeiroDiaMes(ZynUtils::SomaMes(inicio, M)));
        } else if (Tipo == u"MD" || Tipo == u"AM" || Tipo == u"AD") {
          QString nomeFim = d->objectName();
          if (const qsizetype p = nomeFim.indexOf(u"Ini"); p >= 0) nomeFim.replace(p, 3, QStringLiteral("Fim"));
          // The form pairs every start with its end; a start left alone keeps its date.
          const TDatePicker *fim = PForm ? PForm->findChild<TDatePicker *>(nomeFim) : nullptr;
          if (fim) {
            const TDateTime E = Fins.value(fim, fim->Date()), E2 = E + D;
            const int meses = ZynUtils::DifMes(E, E2);
            if (Tipo == u"MD") {
              // The same month of a later year is a new month too: by its number alone, a
              // process run a year on kept last year's start under this year's end.
              if (!MesmoMes(E2, E))
                d->SetDate(ZynUtils::PrimeiroDiaMes(ZynUtils::SomaMes(inicio, meses)));
            } else {
              // The start follows the end by as many years as the end crosses: a process run two
              // years later would otherwise report from the year before the end's. Year to month
              // moves the end by the whole months from the reference date (the second pass below),
              // not by the days elapsed: the start reads that same new end, or a run within the
              // month of the reference date (the end unmoved), or one whose days reach a month
              // further than its months, put the start a year past the end.
              const TDateTime novoFim =
                  Tipo == u"AM" ? (mudouMes ? ZynUtils::UltimoDiaTdt(ZynUtils::SomaMes(E, M)) : E) : E2;
              const int anos = ZynUtils::Ano(novoFim) - ZynUtils::Ano(E);
              if (anos != 0) d->SetDate(ZynUtils::SomaAno(inicio, anos));
            }
          }
        }
      }
    }
    if (vc::EhContainer(c)) RolaDatas(PForm, c, Tipo, DataAnt, Fins);
  }

  if (Tipo == u"AU") return;
  for (QWidget *c : controles) {
    TDatePicker *d = Data(c);
    if (!d || !d->objectName().toUpper().contains(u"FIM")) continue;
    if (Tipo == u"ME" || Tipo == u"AM") {
      if (mudouMes) d->SetDate(ZynUtils::UltimoDiaTdt(ZynUtils::SomaMes(d->Date(), M)));
    } else if (Tipo == u"MD" || Tipo == u"AD" || Tipo == u"AC") {
      d->SetDate(d->Date() + D);
    }
  }
}

}  // namespace

void TdmFuncoesGerais::CapturaValoresControles(QWidget *PForm, QWidget *PPai) {
  for (QWidget *c : vc::ControlesDaArea(PPai)) {
    Captura(c, Config);
    if (vc::EhContainer(c)) CapturaValoresControles(PForm, c);
  }
}

void TdmFuncoesGerais::RestauraValoresControles(QWidget *PForm, QWidget *PPai) {
  for (QWidget *c : vc::ControlesDaArea(PPai)) {
    Restaura(c, Config);
    if (vc::EhContainer(c)) RestauraValoresControles(PForm, c);
  }
}

void TdmFuncoesGerais::GravaAgenda(QWidget *PForm, QWidget *PPai, bool PGravar, int Contador, int Menu,
                                   const QString &Botao) {
  const auto fecha =
      AbreAgenda(cdsAux,
                 QStringLiteral("FORMULARIO, CONTADOR, CONFIGURACAO, MENU, PANEL, BOTAO, EMPRESA, REVENDA, USUARIO, "
                                "FREQUENCIA, DIA_GERACAO, HORA_GERACAO, DIRETORIO, PERIODO, SITUACAO, PROGRAMA"),
                 Menu, Contador);
  if (!PGravar) {
    if (!cdsAux.IsEmpty()) cdsAux.Delete();
    return;
  }
  if (cdsAux.IsEmpty())
    cdsAux.Insert();
  else
    cdsAux.Edit();
  Config.clear();
  CapturaValoresControles(PForm, PPai);
  const TAplicacao &apl = ContextoAplicacao();
  auto campo = [this](const char *Nome) -> data::Field & {
    return cdsAux.FieldByName(QString::fromLatin1(Nome));
  };
  campo("FORMULARIO").SetAsString(PForm ? PForm->objectName() : QString());
  campo("CONTADOR").SetAsInteger(Contador);
  campo("CONFIGURACAO").SetAsString(Config);
  campo("MENU").SetAsInteger(Menu);
  campo("PANEL").SetAsString(PPai ? PPai->objectName() : QString());
  campo("BOTAO").SetAsString(Botao);
  campo("EMPRESA").SetAsInteger(apl.Empresa());
  campo("REVENDA").SetAsInteger(apl.Revenda());
  campo("USUARIO").SetAsInteger(apl.Usuario());
  campo("SITUACAO").SetAsString(QStringLiteral("A"));
  campo("PROGRAMA").SetAsString(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  if (campo("FREQUENCIA").IsNull()) {
    campo("FREQUENCIA").SetAsString(QStringLiteral("M"));
    campo("DIA_GERACAO").SetAsString(QStringLiteral("1"));
    campo("HORA_GERACAO").SetAsDateTime(runtime::Time());
    campo("DIRETORIO").SetAsString(QStringLiteral("C:\\"));
    campo("PERIODO").SetAsString(QStringLiteral("AU"));
  }
  cdsAux.Post();
}

void TdmFuncoesGerais::RestauraAgenda(QWidget *PForm, QWidget *PPai, int Contador, int Menu) {
  const auto fecha = AbreAgenda(cdsAux, QStringLiteral("PROCESSO, CONFIGURACAO"), Menu, Contador);
  if (cdsAux.IsEmpty()) return;
  Config = cdsAux.FieldByName(QStringLiteral("CONFIGURACAO")).AsString();
  const data::Field &processo = cdsAux.FieldByName(QStringLiteral("PROCESSO"));
  ContextoAplicacao().SetProcessoAgenda(processo.IsNull() ? -1 : processo.AsInteger());
  RestauraValoresControles(PForm, PPai);
}

void TdmFuncoesGerais::AtualizaDatas(QWidget *PForm, QWidget *PPai, const QString &Tipo, TDateTime DataAnt) {
  if (DataAnt <= 0) return;
  // A container is rolled, both passes, when the walk meets it: an end placed in a container
  // met before its start would already have moved when the start reads it, and the start would
  // count the elapsed days twice. Every start reads its end as it stood when the run began.
  DatasIniciais fins;
  if (PForm)
    for (const TDatePicker *d : PForm->findChildren<TDatePicker *>()) fins.insert(d, d->Date());
  RolaDatas(PForm, PPai, Tipo, DataAnt, fins);
}
