#pragma once
// The built-in texts of our component library (grid, filter, date editor, printing) by id, and
// their replacements: a widget asks Text(id) where it would otherwise show an English literal.
// The first replacement of a text records its default; a later one overwrites the replacement.
// Texts that Qt's own widgets and dialogs show are also served to Qt through a translator, so
// one table makes both speak the same language. User-interface thread only.
#include <QString>

#include <functional>

namespace messages {

// The text in force for id: its replacement, else the default given here (when the id was never
// replaced).
QString Text(const QString &id, const QString &defaultText = {});
QString DefaultText(const QString &id);  // as recorded by the first replacement (empty: none)
bool Replaced(const QString &id);
int ReplacedCount();

// Replaces the text of id. qtSource, when given, is the source text of Qt's own widgets that
// shows the same thing (for example "&Copy" of a line edit's menu); Qt is answered with the
// replacement for it, in every context.
void Replace(const QString &id, const QString &defaultText, const QString &text, const QString &qtSource = {});
void Clear();  // every replacement goes (tests)

// Widgets that build their texts once listen here and rebuild them after a round of replacements.
int AddListener(std::function<void()> listener);
void RemoveListener(int handle);
void NotifyChanged();

// Installs, once per application object, Qt's own Brazilian Portuguese catalogue of its standard
// dialogs (when the system has it) and on top of it the translator of the replacements above.
void InstallTranslators();

}  // namespace messages
