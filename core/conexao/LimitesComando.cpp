#include "core/conexao/LimitesComando.h"

#include <QLocale>
#include <limits>

#include "core/configuracao/Instalacao.h"
#include "platform/data/SqlText.h"

namespace LimitesComando {

namespace {

template <typename T>
T Valor(const char *Chave, T Padrao) {
  bool ok = false;
  const qlonglong v = Configuracao::ValorInstalacao(QLatin1String(Chave), QString()).trimmed().toLongLong(&ok);
  if (!ok || v < 1 || v > qlonglong(std::numeric_limits<T>::max())) return Padrao;
  return T(v);
}

QString Numero(qint64 n) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n); }

QString Mensagem(const QString &OQue, qint64 Tem, qint64 Limite, const char *Chave) {
  return QStringLiteral("O comando sql não foi executado: %1 é %2 e o limite é %3 (%4 em qelvadi.conf, seção "
                        "[Instalacao]). Simplifique a consulta.")
      .arg(OQue, Numero(Tem), Numero(Limite), QLatin1String(Chave));
}

}  // namespace

TLimites DaInstalacao() {
  const TLimites padrao;
  TLimites l;
  l.Tamanho = Valor<qint64>("LIMITE_SQL_TAMANHO", padrao.Tamanho);
  l.Termos = Valor<int>("LIMITE_SQL_TERMOS", padrao.Termos);
  l.Profundidade = Valor<int>("LIMITE_SQL_PROFUNDIDADE", padrao.Profundidade);
  l.Subconsultas = Valor<int>("LIMITE_SQL_SUBCONSULTAS", padrao.Subconsultas);
  return l;
}

QString Excede(const QString &SQL, const TLimites &Limites) {
  // The length first: the other figures are not worth counting over a text that is refused anyway.
  if (SQL.size() > Limites.Tamanho)
    return Mensagem(QStringLiteral("o tamanho do comando (em caracteres)"), SQL.size(), Limites.Tamanho,
                    "LIMITE_SQL_TAMANHO");
  const data::SqlShape f = data::MeasureSql(SQL);
  if (f.terms > Limites.Termos)
    return Mensagem(QStringLiteral("o número de termos (AND, OR, NOT e operadores + - * / ||)"), f.terms,
                    Limites.Termos, "LIMITE_SQL_TERMOS");
  if (f.depth > Limites.Profundidade)
    return Mensagem(QStringLiteral("a profundidade de parênteses e CASE aninhados"), f.depth, Limites.Profundidade,
                    "LIMITE_SQL_PROFUNDIDADE");
  if (f.subqueries > Limites.Subconsultas)
    return Mensagem(QStringLiteral("a profundidade de subconsultas (SELECT dentro de SELECT)"), f.subqueries,
                    Limites.Subconsultas, "LIMITE_SQL_SUBCONSULTAS");
  return {};
}

void Verifica(const QString &SQL) {
  const QString motivo = Excede(SQL, DaInstalacao());
  if (!motivo.isEmpty()) throw EComandoExcedeLimite(motivo);
}

}  // namespace LimitesComando
