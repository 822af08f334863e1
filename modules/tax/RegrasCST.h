#pragma once
// CST, PIS/COFINS, IPI and income-tax lookups: small answers for one line or one customer, none of
// which writes. Keys that reach a statement are bound; the ones that come as texts are parsed first
// and refused (runtime::Exception naming the key) when they are not what they name. Statements run
// on the context's connection; their failures reach the caller.

#include <QString>

struct TContextoUnidade;

namespace RegrasCST {

// Company, dealership and CFOP come as texts: each must be an integer (else runtime::Exception)
// and is bound; the NCM (empty: 0) must be digits, dots allowed. Kind "O" without a row of its
// own takes kind "F"'s; a one-character CST gets a leading "0".
QString RetornaCSTIPI(const TContextoUnidade &Ctx, const QString &PEmpresa, const QString &PRevenda,
                      const QString &PTipoTransacao, const QString &PCFOP, const QString &PPessoaFisicaJurica,
                      const QString &PComSemValorIPI, const QString &PPosicaoFiscal, const QString &PComSemBaseIPI);

QString RetornaCSTPisCofins(const TContextoUnidade &Ctx, const QString &PEmpresa, const QString &PRevenda,
                            const QString &PTipoTransacao, const QString &PCFOP, const QString &PPessoaFisicaJurica,
                            const QString &PComSemValorPisCofins, const QString &PPosicaoFiscal,
                            QString &sPfNatOperacaoCred, const QString &PComSemBasePisCofins, QString &sPfNAT_REC);

// The fixed rule of incoming lines by base, person kind, subtype and the two CFOP lists.
QString RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString &PCFOP, const QString &PSubTipo,
                                    const QString &PPessoaFisJur);

// The two rate outputs keep the caller's values unless the NCM reference fills them; an
// unknown customer leaves all four untouched.
void RetornaBasePisCofinsRefNCM(const TContextoUnidade &Ctx, int Empresa, int Revenda, const QString &UF,
                                const QString &TipoTransacao, int Cliente, int Tributacao, const QString &,
                                const QString &UFForaMunicipio, const QString &NCM, int PIndicadorPresenca,
                                double &PBasePISRefNCM, double &PBaseCOFINSRefNCM, double &PPctPisRefNCM,
                                double &PPctCofinsRefNCM);

bool EnquadramentoIPI(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, const QString &pTipoTransacao,
                      int pCodigo_tribut, int pCodCliente);

// The customer's rate for the kind's first letter when it withholds and the rate is not 0;
// else the dealership's parts rate, or for services ("S") its government rate for a public
// body of another state and its plain rate otherwise (the context's company and dealership).
double BuscaAliquotaIR(const TContextoUnidade &Ctx, int PCliente, const QString &PTipo);

void RetornaIndicadorPresencaConsumidorFinal(const TContextoUnidade &Ctx, int PEmpresa, int PRevenda, int PContato,
                                             const QString &POrigem, int &PIndicadorPresenca, bool &PConsumidorFinal);

int RetornaIndTotCFOP(const TContextoUnidade &Ctx, int pEmpresa, int pRevenda, int pCFOP);

QString RetornaUFCliente(const TContextoUnidade &Ctx, int Empresa, int Revenda, int Cliente);

}  // namespace RegrasCST
