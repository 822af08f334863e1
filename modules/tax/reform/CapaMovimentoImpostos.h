#pragma once
// The reform totals of an invoice header and the identifiers of its movement-tax rows, on the
// context's connection.

#include <QString>
#include <functional>

struct TContextoUnidade;
namespace data {
class Connection;
}

namespace CapaMovimentoImpostos {

// The invoice, its government data and the failure text (by reference) of AtualizarImpostosNaCapaDaNF, in the
// order of the general functions' operation.
struct TCapa {
  int iPfNumeroNota, iPfServidorPublico, iPfTipoEnteGov, iPfTipoOperGov, iPfContadorNota;
  const QString &sPfSerieNota, &sPfTipoTransacao;
  double dPfPercentualRedutorGov;
  bool bPfEhSuframa, bPfEhOrgaoPublico, bPfEhZonaFranca;
  QString &sPfMsgException;
  int iPfEmpresa, iPfRevenda;
  const QString &sPfIndBemMovelUsado;
};

// Writes the invoice header's reform totals (sums over its FAT_MOVIMENTO_IMPOSTOS rows) and the
// government data: entity type 1-4, operation type 1-2 and public servant 0-4, else null; the
// used-goods indicator "1", else null. A failure rolls the connection module's transaction back and
// leaves "[Erro 2133] Erro ao gravar a capa da nota fiscal." in sPfMsgException; nothing raises.
// False on such a failure, so a caller whose item rows went with the rollback does not report them.
bool AtualizarImpostosNaCapaDaNF(const TContextoUnidade &Ctx, const TCapa &P);

// The dealership's numbering: the next number of a table's key column on the connection given.
using TProximoNumero = std::function<qint64(data::Connection &Conexao, int Empresa, int Revenda, const QString &Tabela,
                                            const QString &Campo, int Incremento)>;
// A free ID_MOV_IMP from the numbering, checked against the table itself.
QString BuscaIdMovImp(const TContextoUnidade &Ctx, const TProximoNumero &ProximoNumero);

}  // namespace CapaMovimentoImpostos
