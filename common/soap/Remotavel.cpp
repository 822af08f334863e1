/*
 * Reads integers and enumeration names from element text for the closures that FazMembro stores,
 * and describes the root fault class. Bad text raises EConvertError before the member is assigned,
 * so its old value and flag survive.
 */
#include "common/soap/Remotavel.h"

#include <QByteArray>
#include <QStringList>

#include <deque>
#include <limits>

namespace soap {

const TTipoInfo &ERemotableException::TipoDe() {
  static const TTipoInfo info = [] {
    TTipoInfo t;
    t.nome = "ERemotableException";
    t.excecao = true;
    t.cria = [](const QString &m) -> std::unique_ptr<TObjetoSOAP> { return std::make_unique<ERemotableException>(m); };
    // A throw copies by static type, so each fault class needs its own cast or the copy would be
    // sliced.
    t.lanca = [](const TObjetoSOAP &o) { throw static_cast<const ERemotableException &>(o); };
    return t;
  }();
  return info;
}

namespace detalhe {

namespace {
template <class T>
T LeInteiro(const QString &texto, const char *tipo) {
  bool ok = false;
  const qlonglong v = texto.trimmed().toLongLong(&ok);
  // Text beyond qlonglong, or empty, clears ok; the bounds catch narrower types, so "200" as qint8
  // is refused, not wrapped.
  if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
    throw runtime::EConvertError(QStringLiteral("'%1' não é um valor %2 válido.").arg(texto, QLatin1String(tipo)));
  return static_cast<T>(v);
}
}  // namespace

qint32 Escalar<qint32>::Le(const QString &t) { return LeInteiro<qint32>(t, "int"); }
qint64 Escalar<qint64>::Le(const QString &t) { return LeInteiro<qint64>(t, "long"); }
qint8 Escalar<qint8>::Le(const QString &t) { return LeInteiro<qint8>(t, "byte"); }

int IndiceEnumeracao(const TEnumInfo &info, const QString &texto) {
  const QString t = texto.trimmed();
  // The index becomes the enumerator's value: FINAL in "NONE, FINAL, ALL" gives 1. Case matters.
  for (std::size_t i = 0; i < info.valores.size(); ++i)
    if (t == QLatin1String(info.valores[i])) return static_cast<int>(i);
  throw runtime::EConvertError(
      QStringLiteral("'%1' não é um valor de %2.").arg(texto, QLatin1String(info.nome)));
}

std::vector<const char *> Nomes(const char *lista) {
  // The names live as long as the enumeration's table, which lives as long as the program.
  static std::deque<QByteArray> guardados;
  std::vector<const char *> nomes;
  // Trimming drops the blank after each comma, which would defeat the exact match in
  // IndiceEnumeracao.
  for (const QString &n : QString::fromLatin1(lista).split(QLatin1Char(','), Qt::SkipEmptyParts))
    nomes.push_back(guardados.emplace_back(n.trimmed().toLatin1()).constData());
  return nomes;
}

}  // namespace detalhe

}  // namespace soap
