// The period movement archive of the general module and the form configuration file: the
// movements of a period's status, the file a closing exported, the stored screen with its change
// log, and a stored screen put back into a form from the archive or from a file.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QWidget>
#include <cmath>
#include <optional>
#include <vector>

#include "common/json/DataSetJSON.h"
#include "common/json/Json.h"
#include "common/zynutils/QDUtils01.h"
#include "components/aguarde/JanelaAguarde.h"
#include "components/campodata/DatePicker.h"
#include "components/valorescontroles/ValoresControles.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Transaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/encoding/AnsiText.h"
#include "platform/os/SmallFile.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/os/WholeFile.h"

namespace vc = ValoresControles;
using udmGeral::Conexao;
using UConsultaValor::TParam;
using vc::TClasse;

namespace {

using TLista = std::vector<TParam>;

// The classes whose values the archive keeps (a grid's data goes apart).
bool Arquivada(TClasse c) {
  // Saving and loading both ask this before they cast a component to QWidget, so a class added
  // here must be a widget whose value can be both read and set as text.
  switch (c) {
    case TClasse::Edit:
    case TClasse::Memo:
    case TClasse::ComboBox:
    case TClasse::LookupComboBox:
    case TClasse::CheckBox:
    case TClasse::SpinEdit:
    case TClasse::RadioGroup:
    case TClasse::CheckListBox:
    case TClasse::ListBox:
    case TClasse::DatePicker:
    case TClasse::EditSelRegistro: return true;
    default: return false;
  }
}

// A period: company, dealership, menu and its two dates, compared as dates.
struct TPeriodo {
  // The time of day in Inicio and Fim is kept here but dropped when they are bound, so 08:00 and
  // 17:30 of the same day name the same period.
  int Empresa, Revenda, Menu;
  TDateTime Inicio, Fim;

  // Mais is taken by value and extended, so a caller passes only what its statement needs besides
  // the period. The names E, R, M, DI and DF are taken; an extra parameter must not reuse them.
  TLista Parametros(TLista Mais = {}) const {
    Mais.push_back({"E", Empresa});
    Mais.push_back({"R", Revenda});
    Mais.push_back({"M", Menu});
    Mais.push_back({"DI", QVariant(runtime::DateOf(Inicio)), data::FieldType::Date});
    Mais.push_back({"DF", QVariant(runtime::DateOf(Fim)), data::FieldType::Date});
    return Mais;
  }
};
// Works only in a statement that gives GER_PERIODO the alias GP and binds TPeriodo::Parametros. It
// says nothing of the status, so each statement adds its own rule about cancelled periods.
const QString kCondicao = QStringLiteral(
    "GP.EMPRESA = :E and GP.REVENDA = :R and GP.MENU = :M and GP.DATA_INICIO = :DI and GP.DATA_FIM = :DF");

using UConsultaValor::PrimeiroValor;
using udmGeral::Executa;

// Inserts a row whose ID is the table's greatest plus one; answers the ID.
int NovaLinha(TSQLDataSet &ds, const QString &Tabela, const QString &Colunas, const QString &Valores,
              const TLista &Parametros) {
  // The first function finds the number and the second inserts with it. An empty table gives 0 + 1
  // = 1, a greatest ID of 41 gives 42. Reading the number does not reserve it, which is why both
  // steps are handed over together.
  return udmGeral::InsereNumerado(
      [&] { return PrimeiroValor(ds, QStringLiteral("select coalesce(max(ID), 0) + 1 from ") + Tabela).toInt(); },
      [&](int id) {
        // A fresh copy for each attempt: added to a shared list, ID would be there twice if the
        // insert ran again with another number.
        TLista p = Parametros;
        p.push_back({"ID", id});
        Executa(ds, QStringLiteral("insert into ") + Tabela + QStringLiteral(" (ID, ") + Colunas +
                        QStringLiteral(") values (:ID, ") + Valores + u')',
                p);
      });
}

// The latest movement with the status of a period that is not cancelled (and, when given, whose
// own status is StatusPeriodo); 0 when none.
int UltimoMovimento(TSQLDataSet &ds, const TPeriodo &k, const char *Status, const char *StatusPeriodo = nullptr) {
  // Two statuses are in play: GPM.STATUS is what the movement recorded, GP.STATUS is where the
  // period stands now.
  QString sql = QStringLiteral(
                    "select GPM.ID from GER_PERIODO_MOVIMENTACAO GPM join GER_PERIODO GP on GP.ID = GPM.ID_PERIODO "
                    "where ") +
                kCondicao + QStringLiteral(" and GPM.STATUS = :S and GP.STATUS <> 'C'");
  TLista p = k.Parametros({{"S", QString::fromLatin1(Status)}});
  if (StatusPeriodo) {
    sql += QStringLiteral(" and GP.STATUS = :SP");
    p.push_back({"SP", QString::fromLatin1(StatusPeriodo)});
  }
  // IDs are given in rising order, so the greatest one is the latest movement, and only the first
  // row is read.
  return PrimeiroValor(ds, sql + QStringLiteral(" order by GPM.ID desc"), p).toInt();
}

// The stored screen of a movement: its values ("T") and its grids' data ("C", by dataset name),
// in the order they were written.
struct TLinhaTela {
  QString Tipo, Campo, Configuracao;
};
struct TTela {
  // Both lookups answer nullopt when no such row was stored, which differs from a row stored with
  // an empty text.
  std::vector<TLinhaTela> Linhas;
  std::optional<QString> Valores() const { return Procura(u"T", {}); }
  std::optional<QString> Grade(const QString &Nome) const { return Procura(u"C", Nome); }

 private:
  // There is one "T" row for a whole screen, so its Campo is not compared; a "C" row must match
  // the dataset name exactly. The first match in stored order wins.
  std::optional<QString> Procura(QStringView Tipo, const QString &Campo) const {
    for (const TLinhaTela &l : Linhas)
      if (l.Tipo == Tipo && (Tipo == u"T" || l.Campo == Campo)) return l.Configuracao;
    return std::nullopt;
  }
};

TTela LeTela(TSQLDataSet &ds, int Movimento) {
  TTela t;
  // ds is the scratch dataset that the methods here share, so it is closed on every way out, an
  // exception included. The rows are copied into t first and stay valid after that.
  const auto fecha = qScopeGuard([&ds] { ds.Close(); });
  data::ClientDataSet &d = udmGeral::Abre(
      ds,
      QStringLiteral("select TIPO, CAMPO, CONFIGURACAO from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO = "
                     ":MOV order by ID"),
      {{"MOV", Movimento}});
  for (d.First(); !d.Eof(); d.Next())
    t.Linhas.push_back({d.FieldByName(QStringLiteral("TIPO")).AsString(), d.FieldByName(QStringLiteral("CAMPO")).AsString(),
                        d.FieldByName(QStringLiteral("CONFIGURACAO")).AsString()});
  return t;
}

// A component of a form that carries a dataset: a grid stands for the client dataset it shows
// (named as the dataset), a data source for itself.
struct TDadosDoForm {
  // Points to the form's dataset and does not own it, so it is to be used at once, while the form
  // lives.
  data::ClientDataSet *Dados;
  QString Nome;
};
// Answers nullopt for a component without a dataset, which the loading loops take as the sign to
// treat it as a plain control. The name chosen here must equal the one SalvaPeriodo stored, the
// dataset's Name, or the rows are not found.
std::optional<TDadosDoForm> DadosDe(const QObject *c) {
  data::ClientDataSet *d = vc::DataSetDaGrade(c);
  if (!d) return std::nullopt;
  return TDadosDoForm{d, vc::EhFonteDados(c) ? c->objectName() : d->Name};
}

// Fills a dataset from its JSON rows with its controls held. A text that is no list of rows is
// left before the dataset's own rows are dropped.
void CarregaDados(data::ClientDataSet &Dados, const QString &Json) {
  ZynUtils::Json linhas;
  // This parse only tests the text; LeDataSetDeJSON below reads it again. An object such as
  // {"a":1} is valid JSON but no array, so it leaves the dataset untouched.
  if (!ZynUtils::ParseJSON(Json, linhas) || !linhas.is_array()) return;
  Dados.DisableControls();
  // The guard enables the controls again even if the load throws; otherwise the grid would stay
  // frozen.
  const auto volta = qScopeGuard([&Dados] { Dados.EnableControls(); });
  QString erro;
  ZynUtils::LeDataSetDeJSON(Dados, Json, &erro);
}

// A dataset as the JSON array of its rows.
QString TextoDados(data::ClientDataSet &Dados) { return ZynUtils::DataSetParaJSON(Dados, QString(), false); }

// For the change log only; the stored screen keeps the raw text. Only the exact text "True" counts
// as marked.
QString Marcacao(const QString &Valor) {
  return Valor == u"True" ? QStringLiteral("Marcado") : QStringLiteral("Desmarcado");
}

// Writes Bytes to Caminho, replacing a file there only once the whole content is written.
void GravaArquivo(const QString &Caminho, const QByteArray &Bytes) {
  QString erro;
  if (!os::WriteWholeFile(Caminho, Bytes, &erro))
    throw runtime::Exception(QStringLiteral("Não foi possível gravar o arquivo ") + Caminho + QStringLiteral(": ") + erro);
}

// The stored file of a movement into the folder; the path written, or empty.
QString BaixaArquivo(TSQLDataSet &ds, int Movimento, const QString &Pasta) {
  // Declared outside the block so that they outlive the dataset, which is closed at the end of the
  // block, before the file is written.
  QString nome;
  QByteArray bytes;
  {
    const auto fecha = qScopeGuard([&ds] { ds.Close(); });
    data::ClientDataSet &d = udmGeral::Abre(
        ds, QStringLiteral("select NOME_ARQUIVO, ARQUIVO from GER_PERIODO_MOV_ARQ where ID_PERIODO_MOVIMENTACAO = :MOV"),
        {{"MOV", Movimento}});
    if (d.IsEmpty()) return {};
    d.First();
    nome = d.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString();
    bytes = d.FieldByName(QStringLiteral("ARQUIVO")).AsBytes();
  }
  // The stored name is a bare file name; whatever folder parts it carries are not followed.
  nome = nome.mid(std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\')) + 1);
  // With no separator lastIndexOf gives -1, and -1 + 1 = 0 keeps the whole name; "C:\temp\mov.txt"
  // is cut after index 7 to "mov.txt". A name that ends in a separator is empty by now and, like
  // "." and "..", names no file.
  if (nome.isEmpty() || nome == u"." || nome == u"..") return {};
  QString pasta = Pasta.trimmed();
  // "/tmp/saida" and "/tmp/saida/" both lead to "/tmp/saida/mov.txt". The callers have already
  // turned away a blank folder, which would become the root here.
  if (!pasta.endsWith(u'/') && !pasta.endsWith(u'\\')) pasta += u'/';
  const QString caminho = pasta + nome;
  GravaArquivo(caminho, bytes);
  return caminho;
}

}  // namespace

// --- the period movement archive ------------------------------------------------------------

void TdmGeral::SalvaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio, TDateTime pdDataFim,
                            const QString &psStatus, QObject *PForm, const QString &pArquivo, bool pExibeTela) {
  // Records one movement of a period and what belongs to it: for "F" the exported file, for "G"
  // the whole screen with its change log, for "A" and "C" just the change of status. Any other
  // status writes nothing.
  const Aguarde::TAguarde aguarde(pExibeTela,
                                  {QStringLiteral("Aguarde, salvando os dados para exportação..."), 50, 400, 14});
  if (psStatus != u"F" && psStatus != u"A" && psStatus != u"C" && psStatus != u"G") return;
  const TPeriodo k{piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim};
  TSQLDataSet &ds = Servidor().sdsConsultaLoc;
  // Period, movement, file, screen and log are written in one transaction. A return below leaves
  // only this lambda and ends the work normally; a failure leaves it as an exception.
  data::InTransaction(Conexao().SQLConnection, [&] {
    // "G" is a status of movements only: the period itself becomes "A", while the movement keeps
    // "G", by which the loading methods find it.
    const QString situacao = psStatus == u"G" ? QStringLiteral("A") : psStatus;
    // A cancelled period is never taken up again; storing "F" or "G" for the same dates after a
    // cancellation creates a new row.
    int periodo = PrimeiroValor(ds, QStringLiteral("select GP.ID from GER_PERIODO GP where ") + kCondicao +
                                        QStringLiteral(" and GP.STATUS <> 'C'"),
                                k.Parametros())
                      .toInt();
    if (periodo != 0) {
      udmGeral::Executa(ds, QStringLiteral("update GER_PERIODO set STATUS = :S where ID = :ID"),
                        {{"S", situacao}, {"ID", periodo}});
    } else if (psStatus == u"A" || psStatus == u"C") {
      // Without a live period there is nothing to reopen or cancel, so no movement is recorded
      // either.
      return;
    } else {
      periodo = NovaLinha(ds, QStringLiteral("GER_PERIODO"),
                          QStringLiteral("EMPRESA, REVENDA, MENU, DATA_INICIO, DATA_FIM, STATUS, DATA_INCLUSAO"),
                          QStringLiteral(":E, :R, :M, :DI, :DF, :S, :DH"),
                          k.Parametros({{"S", situacao}, UConsultaValor::ParamDataHora("DH", runtime::Now())}));
    }
    // Every call that gets this far adds a movement, even when the status does not change. Its ID
    // ties the file, screen and log rows below to it.
    const int movimento =
        NovaLinha(ds, QStringLiteral("GER_PERIODO_MOVIMENTACAO"),
                  QStringLiteral("ID_PERIODO, STATUS, USUARIO, DATA_INCLUSAO"), QStringLiteral(":P, :S, :U, :DH"),
                  {{"P", periodo},
                   {"S", psStatus},
                   {"U", ContextoAplicacao().Usuario()},
                   UConsultaValor::ParamDataHora("DH", runtime::Now())});

    if (psStatus == u"F") {
      const QFileInfo info(pArquivo);
      // The movement and the period's new status stand even with no file to store;
      // BaixaArquivoPeriodo then answers an empty path.
      if (pArquivo.trimmed().isEmpty() || !info.isFile()) return;
      QFile f(pArquivo);
      if (!f.open(QIODevice::ReadOnly))
        throw runtime::Exception(QStringLiteral("Não foi possível ler o arquivo ") + pArquivo + QStringLiteral(": ") +
                                 f.errorString());
      // Only the bare file name is stored, without its folder, and the content is read whole into
      // memory.
      NovaLinha(ds, QStringLiteral("GER_PERIODO_MOV_ARQ"),
                QStringLiteral("ID_PERIODO_MOVIMENTACAO, NOME_ARQUIVO, ARQUIVO"), QStringLiteral(":MOV, :N, :A"),
                {{"MOV", movimento}, {"N", info.fileName()}, {"A", QVariant(f.readAll()), data::FieldType::Blob}});
      return;
    }
    if (psStatus != u"G") return;

    // The screen stored last, against which every value is compared.
    QString anterior;
    // Stays 0 when no earlier screen is stored; the clean-up at the end tests it.
    int movimentoAnterior = 0;
    {
      const auto fecha = qScopeGuard([&ds] { ds.Close(); });
      // The new movement is already in GER_PERIODO_MOVIMENTACAO but has no "T" row yet, so the
      // join meets only earlier screens. This has to run before gravaConfTela, or the screen would
      // be compared with itself.
      data::ClientDataSet &d = udmGeral::Abre(
          ds,
          QStringLiteral(" select GPMC.CONFIGURACAO, GPMC.ID, GPMC.ID_PERIODO_MOVIMENTACAO from "
                         "GER_PERIODO_MOVIMENTACAO GPM join GER_PERIODO_MOV_CONFTELA GPMC on "
                         "GPMC.ID_PERIODO_MOVIMENTACAO = GPM.ID where GPM.ID_PERIODO = :P and GPMC.TIPO = 'T' "
                         "order by GPM.ID desc"),
          {{"P", periodo}});
      if (!d.IsEmpty()) {
        d.First();
        anterior = d.FieldByName(QStringLiteral("CONFIGURACAO")).AsString();
        movimentoAnterior = d.FieldByName(QStringLiteral("ID_PERIODO_MOVIMENTACAO")).AsInteger();
      }
    }
    // Campo is the dataset name for "C" and empty for "T"; GravaConfig recognises the values row
    // by that empty name.
    auto gravaConfTela = [&](const QString &Tipo, const QString &Campo, const QString &Configuracao) {
      NovaLinha(ds, QStringLiteral("GER_PERIODO_MOV_CONFTELA"),
                QStringLiteral("ID_PERIODO_MOVIMENTACAO, TIPO, CAMPO, CONFIGURACAO"), QStringLiteral(":MOV, :T, :C, :V"),
                {{"MOV", movimento}, {"T", Tipo}, {"C", Campo}, {"V", Configuracao}});
    };
    // Logs a value that differs from the one stored last under the same key.
    auto compara = [&](const QString &Chave, const QString &Rotulo, const QString &Atual, TClasse Classe,
                       const QWidget *Controle) {
      // The first screen of a period has nothing to be compared with and logs nothing.
      if (anterior.isEmpty()) return;
      const std::optional<QString> antes = vc::ProcuraValor(Chave, anterior);
      // A key absent from the earlier screen, such as a control added since, is no change and is
      // not logged.
      if (!antes || *antes == Atual) return;
      QString va = *antes, vd = Atual;
      // These two store an index, which would tell a reader of the log nothing, so it is turned
      // into the item's text: from "1" to "2" logs the texts of items 1 and 2. Both come from the
      // control's present items. A value that is no number becomes index -1.
      if (Classe == TClasse::RadioGroup || Classe == TClasse::ComboBox) {
        va = vc::TextoDoIndice(Controle, runtime::StrToIntDef(*antes, -1));
        vd = vc::TextoDoIndice(Controle, runtime::StrToIntDef(Atual, -1));
      } else if (Classe == TClasse::CheckBox || Classe == TClasse::CheckListBox) {
        va = Marcacao(*antes);
        vd = Marcacao(Atual);
      }
      NovaLinha(ds, QStringLiteral("GER_PERIODO_MOV_LOG"),
                QStringLiteral("ID_PERIODO_MOVIMENTACAO, TIPO, CAMPO, VALOR_ANTERIOR, VALOR_ATUAL"),
                QStringLiteral(":MOV, 'A', :C, :VA, :VD"), {{"MOV", movimento}, {"C", Rotulo}, {"VA", va}, {"VD", vd}});
    };

    // Gathers every control's entry into one text, while each grid gets a row of its own in the
    // loop.
    QString valores;
    for (QObject *c : vc::ComponentesDoForm(PForm)) {
      // Tested before the class, because a grid's rows are stored as JSON and are not compared for
      // the log.
      if (vc::EhGrade(c)) {
        if (data::ClientDataSet *dados = vc::DataSetDaGrade(c))
          gravaConfTela(QStringLiteral("C"), dados->Name, TextoDados(*dados));
        continue;
      }
      const TClasse classe = vc::ClasseDe(c);
      if (!Arquivada(classe)) continue;
      const auto *w = static_cast<const QWidget *>(c);
      const QString nome = c->objectName();
      // The list has no single value: each item is an entry keyed by the list's name and the
      // item's position, and is logged as a change of its own. Inserting an item in the middle
      // therefore shifts the keys of those after it.
      if (classe == TClasse::CheckListBox) {
        const QString rotulo = vc::Rotulo(c, nome) + QStringLiteral(" Item: ");
        for (int i = 0; i < vc::QuantidadeItens(w); ++i) {
          const QString chave = vc::ChaveItem(nome, QString::number(i));
          const QString valor = vc::TextoBooleano(vc::ItemMarcado(w, i));
          valores += vc::Entrada(chave, valor);
          compara(chave, rotulo + vc::TextoItem(w, i), valor, classe, w);
        }
        continue;
      }
      const QString valor = vc::Valor(w, classe);
      valores += vc::Entrada(nome, valor);
      compara(nome, vc::Rotulo(c, nome), valor, classe, w);
    }
    // Written once the loop has gathered every value, so it follows the "C" rows of its movement
    // in ID order.
    gravaConfTela(QStringLiteral("T"), QString(), valores);
    // Only the latest stored screen of a period keeps its values and grids; the log stays.
    if (movimentoAnterior != 0)
      udmGeral::Executa(ds, QStringLiteral("delete from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO = :MOV"),
                        {{"MOV", movimentoAnterior}});
  });
}

// Unlike the other lookups this one counts cancelled periods too. With period 12 cancelled and 15
// created later for the same dates, the answer is the status of 15; with 12 alone it is "C".
QString TdmGeral::BuscaSituacaoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                       TDateTime pdDataFim) {
  const TPeriodo k{piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim};
  return PrimeiroValor(Servidor().sdsConsultaLoc,
                       QStringLiteral("select GP.STATUS from GER_PERIODO GP where ") + kCondicao +
                           QStringLiteral(" order by GP.ID desc"),
                       k.Parametros())
      .toString();
}

QString TdmGeral::BaixaArquivoPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                      TDateTime pdDataFim, const QString &pCaminhoArquivo) {
  if (pCaminhoArquivo.trimmed().isEmpty()) return {};
  TSQLDataSet &ds = Servidor().sdsConsultaLoc;
  // Both must be "F": the movement that stored the file and the period as it stands now. After a
  // closing in movement 7 and a reopening in movement 9 the period is "A", so 0 comes back and no
  // file is written.
  const int movimento = UltimoMovimento(ds, {piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim}, "F", "F");
  return movimento == 0 ? QString() : BaixaArquivo(ds, movimento, pCaminhoArquivo);
}

QString TdmGeral::BaixaArquivoPeriodo(double pdID_PERIODO_MOVIMENTACAO, const QString &pCaminhoArquivo) {
  if (pCaminhoArquivo.trimmed().isEmpty()) return {};
  // Movement numbers are whole; no other number names one.
  if (!std::isfinite(pdID_PERIODO_MOVIMENTACAO) || pdID_PERIODO_MOVIMENTACAO != std::trunc(pdID_PERIODO_MOVIMENTACAO) ||
      std::abs(pdID_PERIODO_MOVIMENTACAO) > 2147483647.0)
    return {};
  // The number has passed the tests above, so the cast loses nothing: 12.0 becomes 12, while 12.5
  // was turned away. The movement is taken as given, without a look at its status or its period's.
  return BaixaArquivo(Servidor().sdsConsultaLoc, int(pdID_PERIODO_MOVIMENTACAO), pCaminhoArquivo);
}

QString TdmGeral::CarregaConfTelaPeriodo(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataInicio,
                                         TDateTime pdDataFim, QObject *PForm) {
  // Holds the name of the component or dataset last reached, which is what the caller gets back;
  // it stays empty when there was nothing to load.
  QString resultado;
  TSQLDataSet &ds = Servidor().sdsConsultaLoc;
  const int movimento = UltimoMovimento(ds, {piEmpresa, piRevenda, piMenu, pdDataInicio, pdDataFim}, "G");
  if (movimento == 0) return resultado;
  const TTela tela = LeTela(ds, movimento);
  const QString valores = tela.Valores().value_or(QString());
  // A screen without control values is not loaded at all, its grids included.
  if (valores.isEmpty()) return resultado;

  for (QObject *c : vc::ComponentesDoForm(PForm)) {
    // Data carriers come first and never reach the code for plain controls, whether or not rows
    // are stored for them.
    if (const auto dados = DadosDe(c)) {
      if (const auto json = tela.Grade(dados->Nome)) {
        resultado = dados->Nome;
        CarregaDados(*dados->Dados, *json);
      }
      continue;
    }
    resultado = c->objectName();
    const TClasse classe = vc::ClasseDe(c);
    if (!Arquivada(classe)) continue;
    auto *w = static_cast<QWidget *>(c);
    const QString nome = c->objectName();
    // Each item is looked up by the same key that SalvaPeriodo wrote; an item without one keeps
    // its mark.
    if (classe == TClasse::CheckListBox) {
      for (int i = 0; i < vc::QuantidadeItens(w); ++i)
        if (const auto v = vc::ProcuraValor(vc::ChaveItem(nome, QString::number(i)), valores))
          vc::MarcaItem(w, i, *v == u"True");
      continue;
    }
    // A list box with no stored entry therefore ends up empty, where other controls keep what they
    // show.
    if (classe == TClasse::ListBox) vc::DefineValor(w, classe, QString());  // cleared before the search
    const std::optional<QString> v = vc::ProcuraValor(nome, valores);
    if (!v) continue;
    if (classe == TClasse::ComboBox) {
      // i only takes the result of the test; DefineValor gets the original text. A stored text
      // that is no number leaves the combo box as it is.
      int i = 0;
      if (runtime::TryStrToInt(*v, i)) vc::DefineValor(w, classe, *v);
    } else if (classe == TClasse::DatePicker) {
      TDateTime d = 0;
      // As with the combo box, a text that does not convert is skipped and the picker keeps its
      // date.
      if (runtime::TryStrToDateTime(*v, d)) vc::DefineValor(w, classe, *v);
    } else {
      vc::DefineValor(w, classe, *v);  // a radio group or spin edit that is no number stops here
    }
  }
  return resultado;
}

// An empty mask is refused in silence and a valid date accepted. For an invalid date Tag holds the
// state between calls: at 0 it shows the message and becomes 1, at 1 it only takes the focus back
// and returns to 0. Any other Tag lets the text pass.
bool TdmGeral::PeriodoOK(DatePicker::TDatePicker &DatePicker) {
  if (DatePicker.EditText() == u"  /  /    ") return false;
  if (ZynUtils::IsDate(DatePicker.EditText())) return true;
  switch (DatePicker.Tag) {
    case 0:
      dialogs::Current().Information(QStringLiteral("Data da geração inválida."));
      DatePicker.SetFocus();
      DatePicker.Tag = 1;
      return false;
    case 1:
      DatePicker.SetFocus();
      DatePicker.Tag = 0;
      return false;
    default: return true;
  }
}

// --- the form configuration file ------------------------------------------------------------

void TdmGeral::GravaConfig(const QString &Arquivo, int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                           TDateTime pdDataFim, QWidget *PForm, bool pExibeTela, bool pLimpaTabelas) {
  // Writes the latest stored screen, not what the form shows now, so SalvaPeriodo with "G" has to
  // come first; without such a movement no file is made. An error is shown in a dialog and does
  // not reach the caller.
  const Aguarde::TAguarde aguarde(pExibeTela, {QStringLiteral("Aguarde, gerando o arquivo..."), 100, 300, 14});
  try {
    const TPeriodo k{piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim};
    TSQLDataSet &ds = Servidor().sdsConsultaLoc;
    const int movimento = UltimoMovimento(ds, k, "G");
    if (movimento == 0) return;
    // The heading has no "=", so the name=value search of CarregaConfig passes over it.
    QString texto = u'[' + (PForm ? PForm->objectName() : QString()) + QStringLiteral("]\r\n");
    // The loop binds to a member of the temporary TTela, which keeps the whole object alive until
    // the loop ends.
    for (const TLinhaTela &l : LeTela(ds, movimento).Linhas) {
      const QString linha = (l.Campo.isEmpty() ? QStringLiteral("Components") : l.Campo) + u'=' + l.Configuracao;
      // Line breaks inside a value become "$|#" so that each row stays on one line of the file;
      // CarregaConfig turns them back in the "Components" line.
      texto += QString(linha).replace(QStringLiteral("\r\n"), QStringLiteral("$|#")) + QStringLiteral("\r\n");
      // Lets pending events run between rows; LeTela has already closed the dataset, so a handler
      // that uses it does not disturb the loop.
      QApplication::processEvents();
    }
    // Windows-1252 as such files always were; a text with characters it lacks goes as UTF-8 with
    // its byte-order mark instead of losing them to "?" (the reading side takes either).
    bool cabe = false;
    QByteArray bytes = encoding::ToWindows1252(texto, &cabe);
    if (!cabe) bytes = QByteArrayLiteral("\xEF\xBB\xBF") + texto.toUtf8();
    // Comes before the clean-up on purpose: a failed write throws, and the stored screens are
    // still there.
    GravaArquivo(Arquivo, bytes);
    // Clears the stored screens of all movements with these dates, those of cancelled periods
    // included. Movements, files and change logs stay.
    if (pLimpaTabelas)
      Executa(ds,
              QStringLiteral("delete from GER_PERIODO_MOV_CONFTELA where ID_PERIODO_MOVIMENTACAO in (select GPM.ID "
                             "from GER_PERIODO_MOVIMENTACAO GPM join GER_PERIODO GP on GP.ID = GPM.ID_PERIODO "
                             "where ") +
                  kCondicao + u')',
              k.Parametros());
  } catch (const std::exception &e) {
    dialogs::Current().Show(dialogs::Kind::Custom, data::ErrorText(e));
  }
}

void TdmGeral::CarregaConfig(const QString &Arquivo, QWidget *PForm, bool pExibeTela) {
  const Aguarde::TAguarde aguarde(pExibeTela, {QStringLiteral("Aguarde, carregando o arquivo..."), 80, 340, 16});
  try {
    // Files beyond 512 MB are not taken in. Anything but a complete read ends the method without a
    // message and leaves the form unchanged.
    const os::SmallFile f = os::ReadSmallFile(Arquivo, qint64(512) * 1024 * 1024);
    if (f.status != os::SmallFileStatus::Read) return;
    const QStringList linhas = encoding::SplitLines(encoding::DecodeAnsiOrUtf8(f.bytes));
    // The value of the first line of that name, as a name=value list reads it.
    auto valorDe = [&linhas](const QString &Nome) -> std::optional<QString> {
      for (const QString &l : linhas) {
        // The cut is at the first "=", so a value may hold more of them: "cds=a=b" gives name
        // "cds" and value "a=b". p > 0 skips lines without a name.
        const qsizetype p = l.indexOf(u'=');
        if (p > 0 && QStringView(l).left(p).compare(Nome, Qt::CaseInsensitive) == 0) return l.mid(p + 1);
      }
      return std::nullopt;
    };
    // A file without that line leaves this empty; datasets can still be filled from lines of their
    // own.
    const QString valores =
        valorDe(QStringLiteral("Components")).value_or(QString()).replace(QStringLiteral("$|#"), QStringLiteral("\r\n"));
    // The order of the tests matters: a dataset is looked up by its own line, a control inside the
    // "Components" text, and a check list is sent on although it has no entry under its own name.
    for (QObject *c : vc::ComponentesDoForm(PForm)) {
      if (const auto dados = DadosDe(c)) {
        if (const auto v = valorDe(dados->Nome)) ConfiguraComponente(c, *v, valores);
      } else if (const auto v = vc::ProcuraValor(c->objectName(), valores)) {
        ConfiguraComponente(c, *v, valores);
      } else if (vc::ClasseDe(c) == TClasse::CheckListBox) {
        ConfiguraComponente(c, QString(), valores);  // its items have keys of their own
      }
    }
  } catch (...) {
  }
}

// Loads the same stored screen as CarregaConfTelaPeriodo, but through ConfiguraComponente, which
// contains a failure within one component so that the next ones are still set. A screen that holds
// only grids is loaded here too.
void TdmGeral::CarregaConfTelaPeriodoExt(int piEmpresa, int piRevenda, int piMenu, TDateTime pdDataIni,
                                         TDateTime pdDataFim, QWidget *PForm) {
  try {
    TSQLDataSet &ds = Servidor().sdsConsultaLoc;
    const int movimento = UltimoMovimento(ds, {piEmpresa, piRevenda, piMenu, pdDataIni, pdDataFim}, "G");
    if (movimento == 0) return;
    const TTela tela = LeTela(ds, movimento);
    if (tela.Linhas.empty()) return;
    const QString valores = tela.Valores().value_or(QString());
    for (QObject *c : vc::ComponentesDoForm(PForm)) {
      if (const auto dados = DadosDe(c)) {
        // No stored grid becomes an empty text, which ConfiguraComponente takes as leave the rows
        // alone.
        const QString json = tela.Grade(dados->Nome).value_or(QString());
        ConfiguraComponente(c, json, json);
      } else if (const auto v = vc::ProcuraValor(c->objectName(), valores)) {
        ConfiguraComponente(c, *v, valores);
      } else if (vc::ClasseDe(c) == TClasse::CheckListBox) {
        ConfiguraComponente(c, QString(), valores);
      }
    }
  } catch (...) {
  }
}

// An entry stored empty and one not stored give the same answer; ProcuraValor itself keeps them
// apart.
QString TdmGeral::LeValor(const QString &ComponentName, const QString &Config) {
  return vc::ProcuraValor(ComponentName, Config).value_or(QString());
}

// ValorComp is the component's own value or rows. Config, the text of all the values, is read only
// for a check list, whose items have separate keys. The try covers this one component, so callers
// can go on to the next.
void TdmGeral::ConfiguraComponente(QObject *Component, const QString &ValorComp, const QString &Config) {
  try {
    if (const auto dados = DadosDe(Component)) {
      if (!ValorComp.isEmpty()) CarregaDados(*dados->Dados, ValorComp);
      return;
    }
    const TClasse classe = vc::ClasseDe(Component);
    if (!Arquivada(classe)) return;
    auto *w = static_cast<QWidget *>(Component);
    switch (classe) {
      // A radio group stores an index, so an empty value selects the first option.
      case TClasse::RadioGroup: vc::DefineValor(w, classe, ValorComp.isEmpty() ? QStringLiteral("0") : ValorComp); break;
      case TClasse::SpinEdit:
      case TClasse::DatePicker:
        // An empty text is no number or date, so the control keeps what it has.
        if (!ValorComp.isEmpty()) vc::DefineValor(w, classe, ValorComp);
        break;
      case TClasse::CheckListBox:
        // An item whose key is not stored keeps its mark.
        for (int i = 0; i < vc::QuantidadeItens(w); ++i)
          if (const auto v = vc::ProcuraValor(vc::ChaveItem(Component->objectName(), QString::number(i)), Config))
            vc::MarcaItem(w, i, *v == u"True");
        break;
      default: vc::DefineValor(w, classe, ValorComp);  // an empty combo-box index does not convert
    }
  } catch (...) {
  }
}
