// The Portuguese texts of the component library and the system's message box. Each text is
// replaced under the id "<area>:<library text>" ("#2", "#3"... when the same text comes again in
// the area), which is what the components ask messages::Text for; texts that Qt's own widgets and
// dialogs show carry Qt's source text too.
#include <QHash>

#include "common/callback/MessageCallback.h"
#include "core/aplicacao/Aplicacao.h"
#include "platform/messages/LibraryMessages.h"

namespace UAplicacao {
namespace {

// One row of a translation table, filled in field order from braces. A row of two strings leaves
// Qt null, so a new field has to go last and have a default, or the existing rows would take on
// another meaning.
struct TTexto {
  // It becomes part of the id, so it must equal the library's text character by character, with
  // its case, ampersands and line breaks. A changed letter gives an id that the components do not
  // ask for, and the translation is not found.
  const char *Padrao;     // the library's text
  // Used exactly as written. Placeholders, access-key ampersands and leading blanks of the
  // library's text are not carried over by Aplica, so those that are wanted have to be repeated
  // here. An empty string is allowed and shows nothing.
  const char *Portugues;  // what is shown instead
  const char *Qt = nullptr;  // Qt's source text of the same thing, when Qt shows it
};

// Turns a table into calls of messages::Replace, one for each row in table order. The order counts
// when a text repeats within an area, because its position among its equals becomes part of the
// id.
void Aplica(const char *Area, std::initializer_list<TTexto> Textos) {
  // The count starts afresh with each call, so an area has to be given whole in one call. A second
  // call for the same area would number its texts from 1 again and produce ids that are already
  // taken.
  QHash<QString, int> vezes;
  for (const TTexto &t : Textos) {
    // The tables are read as UTF-8 because the translations hold accented letters, which Latin-1
    // would show as two characters each. The area names are plain ASCII, so fromLatin1 is enough
    // for them below.
    const QString padrao = QString::fromUtf8(t.Padrao);
    // A text not seen before starts at 0 in the hash, so its first appearance counts 1. Case
    // matters: "today" and "Today" in the date area are different texts and each counts 1.
    const int n = ++vezes[padrao];
    QString id = QString::fromLatin1(Area) + u':' + padrao;
    // The first appearance keeps the bare id. The two AND rows of the filter builder thus become
    // "filterbuilder:AND" and "filterbuilder:AND#2".
    if (n > 1) id += u'#' + QString::number(n);
    // The library's text is passed without the number, so repeats differ only in their id. A row
    // without a Qt text passes an empty string in its place.
    messages::Replace(id, padrao, QString::fromUtf8(t.Portugues), t.Qt ? QString::fromUtf8(t.Qt) : QString());
  }
}

// A: filter operators, date ranges, logical words, the filter drop-down items.
void GrupoFiltro() {
  // No text repeats in this table, so the ids have no number, as in "filter:equals", and rows can
  // be moved freely. The lower-case "and" and "or" here are separate from the capital ones of the
  // filter builder, both by area and by case.
  Aplica("filter", {{"equals", "igual a"},
                    {"does not equal", "diferente de"},
                    {"is less than", "menor que"},
                    {"is less than or equal to", "menor ou igual a"},
                    {"is greater than", "maior que"},
                    {"is greater than or equal to", "maior ou igual a"},
                    {"like", "like (SQL)"},
                    {"not like", "not like (SQL)"},
                    {"between", "entre"},
                    {"not between", "não entre"},
                    {"in", "em"},
                    {"not in", "não em"},
                    {"is yesterday", "foi ontem"},
                    {"is today", "é hoje"},
                    {"is tomorrow", "será amanhã"},
                    {"is last 7 days", "Últimos 7 días"},
                    {"is last week", "é a última semana"},
                    {"is last 14 days", "Últimos 14 días"},
                    {"is last two weeks", "Últimas 2 semanas"},
                    {"is last 30 days", "Últimos 30 días"},
                    {"is last month", "é o último mês"},
                    {"is last year", "foi ano passado"},
                    {"is past", "Pasado"},
                    {"is this week", "é esta semana"},
                    {"is this month", "é este mês"},
                    {"is this year", "é este ano"},
                    {"is next 7 days", "Próximos 7 días"},
                    {"is next week", "é semana seguinte"},
                    {"is next 14 days", "Próximos 14 días"},
                    {"is next two weeks", "Próximas 2 semanas"},
                    {"is next 30 days", "Próximos 30 días"},
                    {"is next month", "é mês seguinte"},
                    {"is next year", "é próximo ano"},
                    {"is future", "Futuro"},
                    {"and", "e"},
                    {"or", "ou"},
                    {"not", "não"},
                    {"blank", "vazio"},
                    {"is blank", "é vazio"},
                    {"is not blank", "não é vazio"},
                    {"begins with", "começa com"},
                    {"does not begin with", "não começa com"},
                    {"ends with", "termina com"},
                    {"does not end with", "não termina com"},
                    {"contains", "contém"},
                    {"does not contain", "não contém"},
                    {"(All)", "(Todos)"},
                    {"(Custom...)", "(Filtro...)"},
                    {"(Blanks)", "(Vazios)"},
                    {"(NonBlanks)", "(Não Vazios)"}});
}

// B: the filter builder dialog.
void GrupoConstrutorFiltro() {
  // AND and OR stand twice, and the second pair is reached as "#2"; deleting it as a duplicate
  // would leave those ids untranslated. In the file filter only the part before the bar is a
  // caption, and the pattern "*.flt" after it must stay as it is. The two wildcard explanations
  // begin with a blank that the library's texts do not have, so trimming them changes what is
  // shown.
  Aplica("filterbuilder", {{"AND", "E"},
                           {"OR", "OU"},
                           {"NOT AND", "E NÃO"},
                           {"NOT OR", "OU NÃO"},
                           {"Filter", "Filtro"},
                           {"Add &Condition", "Adicionar &Condição"},
                           {"Add &Group", "Agregar &Grupo"},
                           {"&Remove Row", "&Remover Coluna"},
                           {"Clear &All", "Limpar &Tudo"},
                           {"press the button to add a new condition", "pressione o botão para adicionar uma nova condição"},
                           {"applies to the following conditions", "Aplicar as seguintes condições"},
                           {"<root>", "<raíz>"},
                           {"<empty>", "<vazio>"},
                           {"Can't build filter from source", "Não pode construir filtro com esta origem"},
                           {"Custom Filter", "Filtro Personalizado"},
                           {"Invalid value", "Valor inválido"},
                           {"Use", "Usar"},
                           {"to represent any single character", " para representar um único caracter"},
                           {"to represent any series of characters", " para representar qualquer série de caracteres"},
                           {"AND", "E"},
                           {"OR", "OU"},
                           {"Show rows where:", "Mostrar coluna a onde:"},
                           {"Filter builder", "Construtor de Filtro"},
                           {"untitled.flt", "semnome.flt"},
                           {"Open an existing filter", "Abrir un filtro existente"},
                           {"Save the active filter to file", "Gravar o filtro ativo em arquivo"},
                           {"&Save As...", "&Gravar..."},
                           {"&Open...", "&Abrir..."},
                           {"&Apply", "&Aplicar"},
                           {"OK", "Ok"},
                           {"Cancel", "Cancelar"},
                           {"flt", "flt"},
                           {"Filters (*.flt)|*.flt", "Filtros (*.flt)|*.flt"}});
}

// C: the data grid, its import errors, the extended lookup editor, the chart's value selector.
void GrupoGrade() {
  // Long texts are ids here too, so the line break in the missing-component message and the bar in
  // the ExtLookupComboBox text must stay in the first column. The name before that bar is the same
  // in both columns, and only the description after it is translated. "Clear" occurs in the date
  // area as well, where it has an id of its own and can be worded differently.
  Aplica("grid", {{"You cannot create recursive levels", "Não se podem criar níveis recursivos"},
                  {"Delete record?", "Apagar registo?"},
                  {"Delete all selected records?", "Apagar todos os registos selecionados?"},
                  {"<No data to display>", "<Não existem dados para visualizar>"},
                  {"Click here to define a filter", "Pressione aqui para definir um filtro"},
                  {"Click here to add a new row", "Pressione aqui para inserir uma nova linha"},
                  {"<Filter is Empty>", "<Filtro Vazio>"},
                  {"Customization", "Personalização"},
                  {"Columns", "Colunas"},
                  {"Drag a column header here to group by that column",
                   "Arraste o título de uma coluna aqui para agrupar por essa coluna"},
                  {"Apply Filter", "Aplicar filtro"},
                  {"Customize...", "Personalizar..."},
                  {"Click here to show/hide/move columns", "Pressione aqui para selecionar as colunas visíveis"},
                  {"Clear", "Limpar"},
                  {"Enter text to search...", "Informe um texto para busca..."},
                  {"Bands", "Bandas"},
                  {"Click here to show/hide/move bands", "Pressione aqui para selecionar as bandas visíveis"},
                  {"Rows", "Linhas"},
                  {"Missing an intermediary component!\r\nPlease add a %s component to the form.",
                   "Omitiu um componente intermediário!"},
                  {"cxGrid does not exist", "cxGrid não existe"},
                  {"Component does not exist", "O componente não existe"},
                  {"Import error", "Erro ao importar"},
                  {"Grid view does not exist", "Não existe a vista da grid"},
                  {"ExtLookupComboBox|Represents an ultra-advanced lookup using the QuantumGrid as its drop down control",
                   "ExtLookupComboBox|Representa um ultra avançado controle de busca (lookup) usando a QuantumGrid como "
                   "seu controle de distribuição"},
                  {"Data Levels:", "Níveis"},
                  {"select value", "Selecione um valor"}});
}

// D: the date editor and its calendar.
void GrupoData() {
  // "today", "now" and their capitalised forms are pairs of separate rows, not repeats: ids keep
  // the case, so removing one of a pair leaves that spelling untranslated. The ordinals "first" to
  // "seventh" are replaced by the digits 1 to 7 rather than by words.
  Aplica("date", {{"today", "Hoje"},         {"tomorrow", "Amanha"},
                  {"yesterday", "Ontem"},     {"Sunday", "Domingo"},
                  {"Monday", "Segunda"},      {"Tuesday", "Terça"},
                  {"Wednesday", "Quarta"},    {"Thursday", "Quinta"},
                  {"Friday", "Sexta"},        {"Saturday", "Sabado"},
                  {"first", "1"},             {"second", "2"},
                  {"third", "3"},             {"fourth", "4"},
                  {"fifth", "5"},             {"sixth", "6"},
                  {"seventh", "7"},           {"bom", "idm"},
                  {"eom", "fdm"},             {"now", "Agora"},
                  {"Clear", "Limpar"},        {"Today", "Hoje"},
                  {"Invalid Date", "Data inválida"},
                  {"Now", "Agora"},           {"Value out of bounds", "Valor não permitido"}});
}

// E: the context menu of the text editors (Qt's line and text edits show the same menu).
void GrupoMenuEdicao() {
  // The third column has to be Qt's own spelling, which can differ from the library's: the library
  // has "&Delete" where Qt has "Delete". The rows for loading and saving have no Qt text and reach
  // only the library's id. The translations have no ampersand, so these entries show no access
  // key.
  Aplica("editmenu", {{"&Copy", "Copiar", "&Copy"},
                      {"Cu&t", "Recortar", "Cu&t"},
                      {"&Delete", "Apagar", "Delete"},
                      {"&Load...", "Abrir..."},
                      {"&Paste", "Colar", "&Paste"},
                      {"Save &As...", "Salvar como..."}});
}

// F: printing. The print preview, print and page-setup dialogs are Qt's here, so the texts that
// they show are given with Qt's source text; the rest serve our own printing code.
void GrupoImpressao() {
  // A third column is given only for texts that Qt's dialogs show; without it a text is replaced
  // under its id alone. In the progress text "%d" takes the number and "%%" prints one percent
  // sign, so 40 reads "40% Completo", and both must stay in the translation. "Page setup" and
  // "Page Setup" are two ids because of their case. The page texts keep their # marks, one in
  // "Page #" and two in "Page # of Pages #". The empty strings at the end are replacements in
  // their own right and not rows still to be filled in.
  Aplica("print", {{"Print Preview", "Visualização de Impressão", "Print Preview"},
                   {"Building report: Completed %d%%", "Construindo relatório: %d%% Completo"},
                   {"Abort printing ?", "Abortar impressão ?"},
                   {"Paper Jam", "Atolamento de Papel"},
                   {"Out of Paper", "Sem Papel"},
                   {"Printer is offline", "Impressora desligada"},
                   {"Printing...", "Imprimindo..."},
                   {"Ready", "Pronto"},
                   {"&File", "&Arquivo"},
                   {"&Print...", "&Imprimir..."},
                   {"Page Set&up...", "&Configurar Página..."},
                   {"E&xit", "&Sair"},
                   {"Print", "Imprimir", "Print"},
                   {"Page setup", "Configurar página", "Page setup"},
                   {"Page Setup", "Configurar Página", "Page Setup"},
                   {"Close", "Fechar", "Close"},
                   {"Next page", "Próxima página", "Next page"},
                   {"Previous page", "Página anterior", "Previous page"},
                   {"First page", "Primeira página", "First page"},
                   {"Last page", "Última página", "Last page"},
                   {"Fit width", "Ajustar à largura", "Fit width"},
                   {"Fit page", "Ajustar à página", "Fit page"},
                   {"Zoom in", "Aumentar zoom", "Zoom in"},
                   {"Zoom out", "Diminuir zoom", "Zoom out"},
                   {"Portrait", "Retrato", "Portrait"},
                   {"Landscape", "Paisagem", "Landscape"},
                   {"Show single page", "Mostrar uma página", "Show single page"},
                   {"Show facing pages", "Mostrar páginas lado a lado", "Show facing pages"},
                   {"Show overview of all pages", "Mostrar todas as páginas", "Show overview of all pages"},
                   {"Printer", "Impressora", "Printer"},
                   {"Properties", "Propriedades", "Properties"},
                   {"Print range", "Intervalo de impressão", "Print range"},
                   {"Print all", "Imprimir tudo", "Print all"},
                   {"Pages from", "Páginas de", "Pages from"},
                   {"Selection", "Seleção", "Selection"},
                   {"Copies", "Cópias", "Copies"},
                   {"Collate", "Agrupar", "Collate"},
                   {"Reverse", "Ordem inversa", "Reverse"},
                   {"Options", "Opções", "Options"},
                   {"Paper", "Papel", "Paper"},
                   {"Orientation", "Orientação", "Orientation"},
                   {"Margins", "Margens", "Margins"},
                   {"Page Header", "Cabeçalho da Página"},
                   {"Page Footer", "Rodapé da Página"},
                   {"Report Title", "Título do Relatório"},
                   {"Page #", "Página #"},
                   {"Page # of Pages #", "Página # de #"},
                   {"Date Printed", "Data de Impressão"},
                   {"Time Printed", "Hora de Impressão"},
                   {"Total", "Total"},
                   {"January", "Janeiro"},
                   {"February", "Fevereiro"},
                   {"March", "Março"},
                   {"April", "Abril"},
                   {"May", "Maio"},
                   {"June", "Junho"},
                   {"July", "Julho"},
                   {"August", "Agosto"},
                   {"September", "Setembro"},
                   {"October", "Outubro"},
                   {"November", "Novembro"},
                   {"December", "Dezembro"},
                   {"North", "Norte"},
                   {"South", "Sul"},
                   {"East", "Leste"},
                   {"West", "Oeste"},
                   // The preview options page shows these without a caption.
                   {"Preview", ""},
                   {"Margins color", ""},
                   {"Show margins", ""},
                   {"Show margin hints", ""},
                   {"Show margin hints while dragging", ""},
                   {"Measurement units", ""},
                   {"Transparent", ""},
                   {"Page borders", ""},
                   {"Zoom on roll", ""}});
}

// G: the words true and false of the four boolean editors.
void GrupoBooleanos() {
  // The equal rows are needed, one pair for each editor. Each word is counted separately, so the
  // third False, sixth in the table, is "boolean:False#3". With a pair taken out, the ids ending
  // in "#4" would no longer be replaced. To word one editor differently, change the pair at its
  // position.
  Aplica("boolean", {{"True", "Sim"},
                     {"False", "Não"},
                     {"True", "Sim"},
                     {"False", "Não"},
                     {"True", "Sim"},
                     {"False", "Não"},
                     {"True", "Sim"},
                     {"False", "Não"}});
}

// H: the grid's chart customisation.
void GrupoGrafico() {
  // The first text has three placeholders that are filled in order, so a translation must keep all
  // three and in the same sequence. "Options" is also in the print area; the area in front keeps
  // "chart:Options" and "print:Options" apart, and each can have its own wording.
  Aplica("chart", {{"%s for %s is %s", "%s para %s é %s"},
                   {"Customize Chart", "Personalizar Gráfico"},
                   {"No diagram", "Não definido"},
                   {"Column diagram", "Gráfico de Colunas"},
                   {"Bar diagram", "Gráfico de Barras"},
                   {"Line diagram", "Gráfico de Linhas"},
                   {"Area diagram", "Gráfico de Área"},
                   {"Pie diagram", "Gráfico de Pizza"},
                   {"Series", "Séries"},
                   {"Sort by:", "Ordenar por:"},
                   {"<none series>", "<sem série>"},
                   {"Data Groups", "Grupo de Dados"},
                   {"Options", "Opções"}});
}

}  // namespace

// Loads all the groups in this file, those of TraduzTextosDialogos included, so a caller does not
// need both methods. The change is announced once at the end, when the last group is in place.
void TAplicacao::TraduzTextosFiltro() {
  // Comes before the first replacement, so the translators are in place when the rows with a Qt
  // text are registered.
  messages::InstallTranslators();
  GrupoFiltro();
  GrupoConstrutorFiltro();
  GrupoGrade();
  TraduzTextosDialogos();
  // Has to stay ahead of the notification: date editors that refreshed earlier would still pick up
  // the old day and month words.
  GrupoData();
  // Date editors already made take the new day and month words.
  messages::NotifyChanged();
}

// Replaces the menu, printing, boolean and chart texts only. Called on its own it neither installs
// the translators nor announces the change, both of which TraduzTextosFiltro does around it.
void TAplicacao::TraduzTextosDialogos() {
  GrupoMenuEdicao();
  GrupoImpressao();
  GrupoBooleanos();
  GrupoGrafico();
}

// Shows the message and returns the button pressed, which callers compare with values such as
// dialogs::mrYes. Padrao may be left without a value when no default button is wanted;
// VerificaTrocaSenha passes No, so its default answer leaves the password as it is.
int MensagemDlg(const QString &Msg, dialogs::Kind DlgType, dialogs::Buttons Buttons,
                std::optional<dialogs::Button> Padrao) {
  // The result is held in a variable because the message still has to be recorded after the dialog
  // has closed.
  const int resultado = ZynUtils::MensagemDialogo(Msg, DlgType, Buttons, Padrao);
  // The message can be shown while there is no application object, and then it is simply not
  // recorded. Only the text is passed on, not the button chosen.
  if (Aplicacao) Aplicacao->SetMensagemWebService(Msg);
  return resultado;
}

}  // namespace UAplicacao
