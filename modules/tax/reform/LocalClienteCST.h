#pragma once
// Where an invoice's customer is taxed under the tax reform, the GER_CST rows of a supplier's
// classification codes and the checks of the bases a CST requires. Reads only, on the context's
// connection; every value from a document or a user is bound.

#include <QString>

struct TContextoUnidade;

namespace LocalClienteCST {

// The state, municipality code (FAT_CEP's) and category under which the invoice's customer is
// taxed, and the delivery customer (the invoice's customer when the contact names none). A
// delivery address number is one of the delivery customer's addresses. Nothing found: empty
// state and municipality, category 0.
void RetornaUfMunicipioCategoriaCliente(const TContextoUnidade &Ctx, int iPfCodigoCliente, int iPfEmpresaDest,
                                        int iPfRevendaDest, int iPfContato, QString &sPfUf, QString &sPfMunicipio,
                                        int &iPfCategoriaCliente, int &iPfClienteEntrega);

// The GER_CST identifiers of the given classification codes (IMPOSTO "CI" for CBS/IBS and the
// regular taxation, "IS" for the selective tax) and the CST reference whose transaction type,
// category and state all match the supplier. Without a supplier code, or without any
// classification, only sPfIdReferenciaCst is touched (emptied).
void RetornaIdTabelaGerCst(const TContextoUnidade &Ctx, int &iPfIdCstIs, int &iPfIdCstIbsCbs, int &iPfIdCstRegular,
                           QString &sPfIdReferenciaCst, const QString &sPfTipoTransacao,
                           const QString &sPfCodFornecedor, const QString &sPfCodClassifIs,
                           const QString &sPfCodClassifCbsIbs, const QString &sPfClassTribReg);

// Empty when the bases and regular-taxation values agree with what each given CST requires,
// else the message of the first disagreement ("O CST [code] exige ..." / "não permite ...").
QString ConsisteBaseECodCSTReforma(const TContextoUnidade &Ctx, double dPfBaseCbsIbs, double dPfBaseIs,
                                   double dPfValTribCbsReg, double dPfValTribIbsMunReg, double dPfValTribIbsUfReg,
                                   const QString &sCstCbsIbs, const QString &sCstIs, const QString &sCstReg);

int BuscaClienteTomador(const TContextoUnidade &Ctx, int PContato);

}  // namespace LocalClienteCST
