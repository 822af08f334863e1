#pragma once
// The moving weighted average of ICMS carried by a dealership's stock, per part and day, rebuilt
// by replaying the finished invoices of whole months and stored in EFD_MEDIA_MOVEL_PONDERADA.
// Works on the connection it is given, in the transaction it holds (or one of its own): the old
// averages of the range go and the new ones come in one transaction, so a failure leaves the
// stored averages as they were. The unit's context gives the dealership's state (its application
// context); the statements run on the connection given.

#include <QString>

#include "platform/runtime/DateTime.h"

namespace data {
class Connection;
}
struct TContextoUnidade;

namespace MediaMovelPonderada {

// PItemEstoque below 1: every part of the company and dealership. The range grows to whole
// months. pPastaLog: the folder prefix of the three ";" logs (empty: none), optionally led by a
// marker "/*text*/" that rebuilds each part's opening averages from its last entries before the
// range and names that opening row. Nothing happens unless the dealership's state uses the
// average (GER_ESTADO.USA_MEDIA_MOVEL_PONDERADA "S"). A failed statement or log file raises.
void BuscaMediaImpostos(const TContextoUnidade &Ctx, data::Connection &Conexao, int pEmpresa, int pRevenda,
                        int PItemEstoque, TDateTime pDtaInicio, TDateTime pDtaFim, const QString &pPastaLog);

// The movement query the replay walks (:EMPRESA, :REVENDA, :ANO, :MES of the opening stock,
// :INICIO, :FIM exclusive, and :ITEM with UmItem) on the database kind BancoDados ("ORACLE",
// "SQLSERVER", "INTERBASE"...), for measures against its raw fetch and for its text per kind.
QString ConsultaMovimento(bool UmItem, const QString &BancoDados);

// avg(A, M, Q, U): (A x M + Q x U) / (A + Q) to cents (ZynUtils::Arredonda), a balance A below 0
// counting as 0; 0 when that sum is 0.
double Media(double A, double M, double Q, double U);

}  // namespace MediaMovelPonderada
