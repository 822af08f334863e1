#pragma once
// Relieved ICMS (ICMS desonerado) of one invoice line: the ICMS a state does not charge because the
// line's tax code exempts it, does not tax it, suspends it or reduces its base, with the SUFRAMA
// rules of the dealership and of the free-zone customers. Company and dealership -1 are the
// context's. Reads only; a line without a CFOP answers 0 and sends warning 2081 to the context's
// callback (none: no message).

#include <QString>

struct TContextoUnidade;

namespace ICMSDesonerado {

// GER_ESTADO.ICMSDESONERADO_NOVAFORMULA of the customer's state ("S" when null or no row).
QString RetornaICMSDESONERADO_NOVAFORMULA(const TContextoUnidade &Ctx, int PCodigoClienteNFrm);

// The relieved ICMS of a part, a vehicle or a free-description line; -1 for the company or
// dealership means the context's. No operation code for the line: error 2081 as a warning
// through the context's callback and 0. A vehicle key that is not a number raises runtime::Exception.
double CalculaICMSItem(const TContextoUnidade &Ctx, int PCodigoItem, int PCodigoCliente,
                       const QString &PCodigoTransacao, double PValLiquidoItem_I, int pEmpresa, int pRevenda,
                       int PIndicadorPresenca, bool PConsumidorFinal);

double CalculaICMSDesoneradoVeiculo(const TContextoUnidade &Ctx, const QString &PVeiculo, int PCodigoCliente,
                                    const QString &PCodigoTransacao, int PCodigoTributacaoVeiculo,
                                    double PValLiquidoVeiculo, int pEmpresa, int pRevenda, int PIndicadorPresenca,
                                    bool PConsumidorFinal);

double CalculaICMSDesoneradoDescLivre(const TContextoUnidade &Ctx, int PCodigoCliente, const QString &PCodigoTransacao,
                                      int PCodigoTributacao, int PCodigoOperacao, double PValLiquido, int pEmpresa,
                                      int pRevenda, int PIndicadorPresenca, double PValorPisMaisValorCofins);

}  // namespace ICMSDesonerado
