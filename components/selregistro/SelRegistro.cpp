/*
 * Turns the rows of a SQL statement into a pick list, and the picked rows into one text of keys.
 * Execute checks the right, prepares the statement, fills the search dataset, copies its rows into
 * the window's own list and reads the choice back from that list. BuscaRegistro shows no window
 * and hands out the open dataset with the settings. Keys travel with their fields joined by an
 * internal mark, and the two free functions translate between that form and the caller's
 * separators. The settings are copied first, because the right check and the opening of the
 * dataset both read Tecnologia.
 */
#include "components/selregistro/SelRegistro.h"

#include <QApplication>
#include <QSet>
#include <QWidget>

#include "common/QuorUtilsComponentes.h"
#include "common/UVariaveis.h"
#include "common/rewriter/ConverteSQL.h"
#include "components/pesquisaregistro/FindRegistro.h"
#include "components/grade/cxDBGridZyn.h"
#include "core/permissoes/Permissoes.h"
#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Strings.h"
#include "platform/data/ExactValue.h"

using runtime::Pos;
using runtime::Trim;

namespace SelRegistro {

namespace {
// Stands between the fields of one key inside the component, so ListaSelecionados does not depend
// on the separators the caller chose.
const QString kSepChave = QStringLiteral("<|>");
const QString kRemoto = QStringLiteral("Acesso remoto (DATASNAP) indisponível nesta instalação.");
}  // namespace

// Keys 1<|>1 and 1<|>5 with separators ", " and "." give 1.1, 1.5. Text keys A and B with "," are
// joined as A,B; the separator then becomes ',' and the outer quotes complete 'A','B'. A key of
// several fields gets one pair of quotes around the whole.
QString AgrupaSelecionados(const QStringList &Chaves, const QString &SeparadorRegistros,
                           bool ChaveTipoString, const QString &SeparadorCampos) {
  // Without this, an empty choice of text keys would come out as a pair of quotes.
  if (Chaves.isEmpty()) return {};
  // Text keys go into the callers' SQL between quotes: an apostrophe of the key (D'AGUA) is
  // doubled, or it closed the literal and the rest of the key was read as SQL.
  QStringList chaves = Chaves;
  if (ChaveTipoString)
    for (QString &c : chaves) c.replace(u'\'', QStringLiteral("''"));
  QString texto = chaves.join(SeparadorRegistros);
  texto.replace(kSepChave, SeparadorCampos);
  if (ChaveTipoString) {
    texto.replace(SeparadorRegistros, QStringLiteral("'") + SeparadorRegistros + QStringLiteral("'"));
    texto = QStringLiteral("'") + texto + QStringLiteral("'");
  }
  return texto;
}

// Cuts the text at the record separators and puts the internal mark back between fields: "1.1,
// 1.5" with ", " and "." gives 1<|>1 and 1<|>5. Blank text gives no key, and an empty record
// separator leaves the whole text as one key.
QStringList SeparaSelecionados(const QString &Texto, const QString &SeparadorRegistros,
                               bool ChaveTipoString, const QString &SeparadorCampos) {
  QStringList lista;
  QString texto = Trim(Texto);
  if (texto.isEmpty()) return lista;
  auto campos = [&](QString s) { return s.replace(SeparadorCampos, kSepChave); };
  // A quoted key loses its quotes and has its doubled apostrophes made single again, as
  // AgrupaSelecionados wrote them; any other shape loses every apostrophe.
  auto semAspas = [](QString s) {
    if (s.size() >= 2 && s.front() == u'\'' && s.back() == u'\'') {
      const QString dentro = s.mid(1, s.size() - 2);
      // An apostrophe left after the doubled ones are taken out stands alone, so the outer quotes
      // do not enclose one literal: 'D''AGUA' becomes D'AGUA, while 'A'B' falls through and
      // becomes AB.
      if (!QString(dentro).remove(QStringLiteral("''")).contains(u'\''))
        return QString(dentro).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return s.remove(u'\'');
  };
  qsizetype p;
  while (!SeparadorRegistros.isEmpty() && (p = Pos(SeparadorRegistros, texto)) > 0) {
    // Positions count from 1: in "1.1, 1.5" the separator is at 4, so the piece has 3 characters
    // and the rest starts at 6.
    const QString peca = campos(runtime::Copy(texto, 1, p - 1));
    lista << (ChaveTipoString ? semAspas(Trim(peca)) : peca);
    texto = runtime::Copy(texto, p + SeparadorRegistros.size());
  }
  // What follows the last separator is a key too, even when it is empty.
  lista << semAspas(campos(texto));
  return lista;
}

TSelRegistro::TSelRegistro(QObject *owner) : QObject(owner) {}

// Defined here, where Provider.h is included: the header only declares data::Provider, and
// unique_ptr needs the complete type to delete it.
TSelRegistro::~TSelRegistro() = default;

// The names are kept as RemoveAcentos returns them, so a getter may not give back the exact text
// that was set.
void TSelRegistro::SetCampoChave(const QString &v) { campoChave_ = QuorUtilsComponentes::RemoveAcentos(v); }
void TSelRegistro::SetCampoDescricao(const QString &v) { campoDescricao_ = QuorUtilsComponentes::RemoveAcentos(v); }
void TSelRegistro::SetCamposOrdenacao(const QString &v) { camposOrdenacao_ = QuorUtilsComponentes::RemoveAcentos(v); }

void TSelRegistro::CopiaConfiguracoes() {
  const UVariaveis::TVariaveis &v = UVariaveis::Variaveis();
  if (!v.Tecnologia.isEmpty()) {
    Tecnologia = v.Tecnologia;
    BancoDados = v.BancoDados;
  } else {
    // With no technology configured the local route is taken, and the emptied BancoDados makes
    // Execute ask the connection for its driver name.
    Tecnologia = QStringLiteral("CLIENTSERVER");
    BancoDados.clear();
  }
}

bool TSelRegistro::TemPermissao() {
  if (FuncaoPermissao == 0 || Usuario == 0) return true;
  bool tem = false;
  if (Tecnologia == u"DATASNAP") {
    tem = false;  // the server-method proxy does not exist here: no answer is no right
  } else {
    // A missing connection raises, so it is not mistaken for a missing right.
    if (!Connection) throw data::DataError(QStringLiteral("Conexão não atribuída."));
    tem = Permissoes::PossuiFuncao(*Connection, Usuario, FuncaoPermissao);
  }
  if (tem) return true;
  // Padded to four digits: function 284 is shown as 0284.
  const QString numero = QStringLiteral("%1").arg(FuncaoPermissao, 4, 10, QChar(u'0'));
  const QString texto =
      Idioma == 2 ? QStringLiteral("Usuario no tiene permiso en la Función [") + numero +
                        QStringLiteral("]\nnecesaria para la modificación de este campo.")
                  : QStringLiteral("Usuário não possui permissão na Função [") + numero +
                        QStringLiteral("]\nnecessária para alteração deste campo.");
  dialogs::Current().ShowMessage({dialogs::Kind::Error, texto, dialogs::Button::Ok});
  return false;
}

// A dataset that is still active is returned with its rows unless a new search is asked for. An
// inactive one is filled from the CommandText and Connection of this moment.
data::ClientDataSet &TSelRegistro::AbreBusca(bool nova) {
  if (Tecnologia == u"DATASNAP") throw data::DataError(kRemoto);
  if (nova || !busca_) {
    if (busca_) buscasAnteriores_.push_back(std::move(busca_));
    busca_ = std::make_unique<data::ClientDataSet>(QStringLiteral("sdsAux"));
    provider_ = std::make_unique<data::Provider>(Connection, QStringLiteral("dspSelRegistro"));
  }
  if (!busca_->Active()) {
    provider_->SetConnection(Connection);
    provider_->Fill(*busca_, CommandText, data::Params{});
  }
  return *busca_;
}

// Searches with CommandText as it stands, which after an Execute is the prepared statement.
std::unique_ptr<TPropriedadesSelResgistro> TSelRegistro::BuscaRegistro() {
  CopiaConfiguracoes();
  auto bag = std::make_unique<TPropriedadesSelResgistro>();
  // The address outlives later searches, since AbreBusca sets old datasets aside, but not the
  // component itself.
  bag->FTClientDataSet = &AbreBusca(true);
  bag->fChaveTipoString = ChaveTipoString;
  bag->fCampoChave = campoChave_;
  bag->fCampoDescricao = campoDescricao_;
  bag->fCaption = Caption;
  bag->fIndice = Indice;
  bag->fMultiplaEscolha = MultiplaEscolha;
  bag->fSelecionados = Selecionados;
  bag->fSeparadorRegistro = SeparadorRegistros;
  bag->fSeparadorCampo = SeparadorCampos;
  return bag;
}

bool TSelRegistro::Execute(bool pRealizarPesquisa) {
  CopiaConfiguracoes();
  if (!TemPermissao()) return false;

  // Search window and column descriptors.
  QWidget *pai = qobject_cast<QWidget *>(parent());
  if (!pai) pai = QApplication::activeWindow();
  auto janela = std::make_unique<FindRegistro::TfrmFindRegistro>(pai);
  janela->setWindowTitle(Caption);
  janela->resize(Largura, janela->height());
  janela->SelecaoMultipla = MultiplaEscolha;
  janela->Tecnologia = Tecnologia;
  janela->BancoDados = BancoDados;
  janela->ConexaoBusca = Connection;
  const QString chaveTexto = Trim(campoChave_);
  // Splitting an empty text would give one empty field name, so it is turned into no key fields at
  // all.
  const QStringList chaves = chaveTexto.isEmpty() ? QStringList() : chaveTexto.split(u';');

  // Statement: the inactive-record filter (its failure leaves the statement as it was), then
  // the SQL Server dialect when the driver is one of SQL Server's. Always from the statement as
  // written: filtered again, the text left by the run before got one more condition each run.
  if (comandoPreparado_.isEmpty() || CommandText != comandoPreparado_) comandoEscrito_ = CommandText;
  QString comando = comandoEscrito_;
  try {
    comando = janela->VerificaColunaInativo(comando);
  } catch (const std::exception &) {
  }
  if (BancoDados.isEmpty() && Connection) BancoDados = FindRegistro::NomeDriver(Connection->Kind());
  if (BancoDados == u"MSSQL" || BancoDados == u"DevartSQLServer")
    comando = Trim(ZynUtils::ConverteSQLBancoDados(comando, QStringLiteral("SQLSERVER"), 1, false,
                                                   ZynUtils::OpcoesSelecaoRegistro));
  // Stored before the dataset is opened, because AbreBusca fills it from CommandText.
  CommandText = comandoPreparado_ = comando;

  // The list, built from the search dataset.
  data::ClientDataSet &busca = AbreBusca(pRealizarPesquisa);
  janela->MontaColunas(Columns, busca);
  const int nCampos = busca.FieldCount();
  data::ClientDataSet &lista = janela->cdsConsRegistro;
  // With 4 fields in the search dataset and 5 in the list the offset is 1, and field 0 of a row
  // goes to field 1 of the list.
  const int desloc = lista.FieldCount() - nCampos;  // 1 with the "Sel" in front
  QSet<QString> marcadas;
  for (const QString &k : SeparaSelecionados(Selecionados, SeparadorRegistros, ChaveTipoString, SeparadorCampos))
    marcadas.insert(k.toUpper());
  // Gives the key of the list's current row in the same form as SeparaSelecionados, fields in
  // CampoChave's order, so the two can be compared as text.
  auto chaveDaLista = [&] {
    QStringList partes;
    for (const QString &c : chaves) partes << lista.FieldByName(c).AsString();
    return partes.join(kSepChave);
  };

  lista.SetLogChanges(false);
  lista.DisableControls();
  busca.DisableControls();
  data::Field *sel = MultiplaEscolha ? lista.FindField(QStringLiteral("Sel")) : nullptr;
  for (busca.First(); !busca.Eof(); busca.Next()) {
    lista.Append();
    for (int i = 0; i < nCampos; ++i) data::CopyValue(lista.Fields(i + desloc), busca.Fields(i));
    if (sel) {
      // A single key is read by its position in the statement, without the offset. A key of
      // several fields is read from the list row just filled, so the copy above has to come first.
      const QString chave = chaves.size() < 2 ? busca.Fields(Indice).AsString() : chaveDaLista();
      // Both sides are in upper case, so a key that differs only in letter case is still ticked.
      sel->SetAsBoolean(marcadas.contains(chave.toUpper()));
    }
    lista.Post();
  }
  lista.EnableControls();
  busca.EnableControls();
  busca.Close();

  // Order.
  const QString ordem = Trim(camposOrdenacao_);
  const QString primeiro = ordem.section(u';', 0, 0);
  // Falls back to the key when no order is given or its first field is not in the list; later
  // names are not looked up here.
  lista.SetIndexFieldNames(!ordem.isEmpty() && lista.FindField(primeiro) ? camposOrdenacao_ : campoChave_);
  lista.First();

  bool resultado = false;
  // An empty list or a multiple choice goes to the window even with SoPesquisa set.
  if (SoPesquisa && !MultiplaEscolha && !lista.IsEmpty()) {
    // Lookup only: the key is checked against the list, nothing is shown. It is compared as the
    // key field's value ("03" is the code 3), and the text becomes the value as the list holds it.
    bool achou = false;
    if (!chaves.isEmpty() && lista.Locate(chaves[0], Selecionados)) {
      achou = true;
      Selecionados = lista.FieldByName(chaves[0]).AsString();
      DescSelecionados = campoDescricao_.isEmpty() ? QString() : lista.FieldByName(campoDescricao_).AsString();
    }
    if (!achou) {
      Selecionados.clear();
      DescSelecionados.clear();
    }
    // A key that was not found also returns true; the caller tells it by the emptied Selecionados.
    resultado = true;
  } else if (janela->exec() == QDialog::Accepted) {
    QStringList escolhidas;
    QString descricao;
    if (MultiplaEscolha) {
      for (lista.First(); !lista.Eof(); lista.Next())
        if (sel && sel->AsBoolean()) escolhidas << chaveDaLista();
      // For this function number, accepting with nothing ticked selects the whole list.
      if (escolhidas.isEmpty() && FuncaoPermissao == 284)
        for (lista.First(); !lista.Eof(); lista.Next()) escolhidas << chaveDaLista();
    } else if (!lista.IsEmpty()) {
      // Single choice takes the row the list stands on once the window is accepted.
      escolhidas << chaveDaLista();
      if (!campoDescricao_.isEmpty()) descricao = lista.FieldByName(campoDescricao_).AsString();
    }
    // Stays empty after a multiple choice, as only the single one reads a description.
    DescSelecionados = descricao;
    Selecionados = AgrupaSelecionados(escolhidas, SeparadorRegistros, ChaveTipoString, SeparadorCampos);
    ListaSelecionados = escolhidas;
    resultado = true;
  }
  // Reached from the lookup and from the window, accepted or cancelled; a cancel leaves the
  // earlier selection as it was.
  janela->FinalizaSelecao();
  return resultado;
}

}  // namespace SelRegistro
