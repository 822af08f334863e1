#pragma once
// Income-tax and PCC withholding of service and part lines: per item with the rounding difference
// settled on the last item, per part by its category, and over all parts of a workshop order,
// counter sale or request. Nothing is written; every key of a statement is bound. The rates come
// from the customer and the dealership (RegrasCST::BuscaAliquotaIR).

#include <QString>

struct TContextoUnidade;

namespace RetencoesIR {

// IR of one service item (mode "A" rounds to cents, any other cuts); kind "T" corrects the last
// item by the tax of the accumulated base. The accumulators are the caller's, 0 before item 1.
void CalculaIrServico(const TContextoUnidade &Ctx, int PClienteEmissaoNFServ, int PContadorItem, int PQtdServico,
                      const QString &PTipoCalculo, double PValTotal, double &PBaseTotalIR, double &PValorIrItem,
                      double &PValorTotalItem, double &PSomatorioIRItem, double &PAliquotaIrServico,
                      const QString &PArredondaTruncaIR);

void CalculaPCCServico(int iPfContadorItem, int iPfQtdServico, const QString &sPfTipoCalculo,
                       const QString &sPfArredondaTruncaPCC, double dPfValServico, double dPfPAliquota,
                       double &dPfValBaseAcumulada, double &dPfValItemAcumulado, double &dPfValItemCalculado,
                       double &dPfDiferenca);

// IR of one part line by the part's category (fiscal class, else part category, "P" when the
// part is unknown); PAliquotaIRItem is a fraction. PTipoNota and PSomatorioIRItem are not read.
void CalcularIrPecas_PorItem(const TContextoUnidade &Ctx, const QString &PEmpresa, const QString & /*PTipoNota*/,
                             const QString &PSomaICMSRetido, const QString &POrgaoPublico, int PProduto, int PCliente,
                             double PValTotal, double PValIcmsRetido, QString &Pcategoria, QString &PDescCategoria,
                             double &PBaseIRItem, double &PBaseTotalIR, double &PValorIrItem,
                             double & /*PSomatorioIRItem*/, double &PAliquotaIRItem);

// IR of all part lines of a workshop order ("O"), counter sale ("B") or request ("R"), summed by
// category; 0 for any other kind or when there is nothing to tax.
void CalcularIrPecas_PorTotal(const TContextoUnidade &Ctx, const QString & /*PEmpresa*/, const QString &PTipoNota,
                              const QString &PTipoServicoS, const QString &PSomaICMSRetido,
                              const QString &POrgaoPublico, int PIdentificador, int PCliente, double &PValorIrItem);

}  // namespace RetencoesIR
