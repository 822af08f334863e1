#pragma once
// What a connection runs as soon as it opens, by database kind: the shared connection and the
// query user's alike, so that both read the date texts the same way.
#include <QString>
#include <QStringList>

namespace udmConexao {

// The statements, in order; none for a kind that needs nothing.
QStringList ComandosAposConectar(const QString &BancoDados);

}  // namespace udmConexao
