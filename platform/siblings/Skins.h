#pragma once
// The sibling library Skins: the window skins it offers, one line per skin ("name=resource"), and
// a skin's content by its resource name. The built-in library offers this machine's Qt styles
// (resource "style:<Style>", content the same text) and the style sheets of the skins folder
// ("skins" beside the executable; resource the file's path, named by its file name without
// extension). The process holds one current implementation, which must outlive its callers.

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace siblings {

class Skins {
 public:
  virtual ~Skins() = default;
  virtual void AssignSkins(QStringList &Lista) = 0;
  // The content stored under the resource name; raises runtime::Exception when it cannot be read.
  virtual QByteArray Resource(const QString &Nome) = 0;
};

class DefaultSkins : public Skins {
 public:
  void AssignSkins(QStringList &Lista) override;
  QByteArray Resource(const QString &Nome) override;
  QString Pasta;  // the style sheets' folder; empty: "skins" beside the executable
};

Skins &CurrentSkins();
void SetSkins(std::unique_ptr<Skins> library);  // null restores a fresh default

}  // namespace siblings
