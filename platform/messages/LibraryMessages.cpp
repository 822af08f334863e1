/*
 * Keeps one process-wide table of replaced texts and serves it in two ways: by id through Text,
 * and by Qt source text through a translator installed on the application. Replace fills both maps
 * but tells nobody; callers finish a round with NotifyChanged so that listeners rebuild what they
 * show.
 */
#include "platform/messages/LibraryMessages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <map>

namespace messages {
namespace {

struct Entry {
  QString defaultText;
  QString text;
};

struct Registry {
  std::map<QString, Entry> entries;
  std::map<QString, QString> qt;  // Qt source text -> replacement
  std::map<int, std::function<void()>> listeners;
  // Handles count up and are not reused, so removing an old one cannot hit a newer listener.
  int nextHandle = 1;
};

// Built on first use, so it is ready even for a call made during static initialisation.
Registry &TheRegistry() {
  static Registry r;
  return r;
}

class ReplacementTranslator final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // The base class counts as empty while no catalogue file is loaded; this one gets its texts from
  // the registry instead.
  bool isEmpty() const override { return false; }
  QString translate(const char *, const char *sourceText, const char *, int) const override {
    const auto &qt = TheRegistry().qt;
    // A null string means "no translation here", and Qt goes on to the next translator.
    if (qt.empty() || !sourceText) return {};
    auto it = qt.find(QString::fromUtf8(sourceText));
    return it == qt.end() ? QString() : it->second;
  }
};

}  // namespace

QString Text(const QString &id, const QString &defaultText) {
  const auto &e = TheRegistry().entries;
  auto it = e.find(id);
  return it == e.end() ? defaultText : it->second.text;
}

QString DefaultText(const QString &id) {
  const auto &e = TheRegistry().entries;
  auto it = e.find(id);
  return it == e.end() ? QString() : it->second.defaultText;
}

bool Replaced(const QString &id) { return TheRegistry().entries.count(id) > 0; }

int ReplacedCount() { return int(TheRegistry().entries.size()); }

void Replace(const QString &id, const QString &defaultText, const QString &text, const QString &qtSource) {
  // try_emplace leaves an existing entry alone, so the default stays: after "Copy" -> "Copiar", a
  // second call with another default changes only the text.
  auto [it, novo] = TheRegistry().entries.try_emplace(id, Entry{defaultText, text});
  if (!novo) it->second.text = text;
  if (!qtSource.isEmpty()) TheRegistry().qt[qtSource] = text;
}

// Listeners stay registered and are not called.
void Clear() {
  TheRegistry().entries.clear();
  TheRegistry().qt.clear();
}

int AddListener(std::function<void()> listener) {
  const int handle = TheRegistry().nextHandle++;
  TheRegistry().listeners.emplace(handle, std::move(listener));
  return handle;
}

void RemoveListener(int handle) { TheRegistry().listeners.erase(handle); }

void NotifyChanged() {
  // A listener may remove itself while it runs.
  const auto listeners = TheRegistry().listeners;
  // Runs over the copy: a listener added meanwhile waits for the next round.
  for (const auto &[handle, listener] : listeners) listener();
}

void InstallTranslators() {
  // Turns null when the application is destroyed, so a later one gets its own translators even at
  // the same address. The old ones go with their parent.
  static QPointer<QCoreApplication> installedOn;
  QCoreApplication *app = QCoreApplication::instance();
  if (!app || installedOn == app) return;
  installedOn = app;
  auto *qtCatalogue = new QTranslator(app);
  if (qtCatalogue->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtCatalogue);
  else
    delete qtCatalogue;
  // Installed last, so asked first.
  QCoreApplication::installTranslator(new ReplacementTranslator(app));
}

}  // namespace messages
