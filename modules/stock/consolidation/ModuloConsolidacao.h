#pragma once
// TModuloConsolidacao: what the consolidation of an incoming invoice works on of the module that
// runs it: the invoice and item packets it reads and fills, the module's own scratch and lookup
// datasets (their statements adapt, and keep their state between openings, as the module's own
// do), the module's switches of the invoice in hand and the two module operations the run asks.
// Built by the calling module; it holds references only, and the module must outlive every run
// that gets it.

#include <QString>
#include <functional>

class TSQLDataSet;
namespace data {
class ClientDataSet;
}

namespace consolidacao {

struct TModuloConsolidacao {
  data::ClientDataSet &cdsNota;           // the invoice header being consolidated
  data::ClientDataSet &cdsItens;          // its items
  data::ClientDataSet &cdsValorPorNCM;    // the import declaration's values by NCM
  data::ClientDataSet &cdsMovtoImpostos;  // the items' movement-tax rows
  TSQLDataSet &sdsAux;
  TSQLDataSet &sdsBAux;
  TSQLDataSet &sdsConsultaLoc;
  TSQLDataSet &sdsConsultaLoc1;
  TSQLDataSet &sdsDisponivel;
  // The module's switches, as its other operations leave them.
  bool &bPvExcluirFCPBasePisCofins;
  bool &bPvExcluirICMSBasePisCofins;
  bool &bPvEclICMSDiferBasePisCofins;
  bool &bPvIsentoCalculaPisCofinsZFM;
  bool &bPvEhZonaFrancaManaus;
  int &iPvIndicadorPresenca;
  QString &sPvConsumidorFinal;
  // Whether the contact's zero-value payment condition blocks a negative average cost.
  std::function<bool(int Contato)> BloqueiaCondicaoZerada;
  // The database's date and time as text in the default format.
  std::function<QString(bool DataBanco, bool FusoHorario)> DataHoraBD;
};

}  // namespace consolidacao
