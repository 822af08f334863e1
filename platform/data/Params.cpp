/*
 * Looks up a statement's named parameters by a linear, case-insensitive search, and rebuilds the
 * list from new SQL text, carrying over the parameters whose names recur.
 */
#include "platform/data/Params.h"

#include "platform/data/Connection.h"

namespace data {

Param *Params::FindParam(const QString &name) {
  // Names of other lengths never match (case folding maps one code unit to one).
  for (auto &p : items_)
    if (p.Name().size() == name.size() && p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

const Param *Params::FindParam(const QString &name) const {
  return const_cast<Params *>(this)->FindParam(name);
}

Param &Params::ParamByName(const QString &name) {
  if (Param *p = FindParam(name)) return *p;
  throw DataError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

const Param &Params::ParamByName(const QString &name) const {
  return const_cast<Params *>(this)->ParamByName(name);
}

Param &Params::Add(const QString &name) {
  if (Param *p = FindParam(name)) return *p;
  // Growing the vector can move its elements, so references and pointers handed out earlier may
  // dangle after this.
  items_.emplace_back(name);
  return items_.back();
}

void Params::ParseSql(const QString &sql, SqlDialect dialect) {
  std::vector<Param> old = std::move(items_);
  items_.clear();
  for (const QString &name : ParseNamedParams(sql, dialect).names) {
    auto it = std::find_if(old.begin(), old.end(), [&](const Param &p) {
      return p.Name().compare(name, Qt::CaseInsensitive) == 0;
    });
    // A match is copied whole, old spelling included: ID before and id in the new text stays ID.
    // Old parameters the text no longer names are dropped.
    items_.push_back(it != old.end() ? *it : Param(name));
  }
}

}  // namespace data
