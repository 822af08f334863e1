// The marketplace services: a vehicle looked up at iCarros by its plate (76), answered in the
// dealership's own fuel, colour and model codes as well.
#include "core/icarros/MensagensMarketPlaces.h"
#include "modules/icarros/ICarrosInterno.h"
#include "modules/icarros/ICarrosMetodos.h"

namespace ICarros {

namespace {

// The first column of the first row, or an empty text.
QString PrimeiroValor(TSQLDataSet &ds) {
  QString r;
  if (!ds.Dados().IsEmpty()) r = ds.Dados().Fields(0).AsString();
  ds.Close();
  return r;
}

}  // namespace

QString TICarrosMetodosClass::ICarrosServico76(TSQLConnection &pSQLConnection, int pEmpresa, int pRevenda,
                                               const QString &pPlaca) {
  QString resultado;
  Servico(QStringLiteral("Obtém Dados pela Placa"), FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvioServico76Class req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    req.Placa = pPlaca;
    Troca(76, req);
    if (sPvRetorno.isEmpty()) return;
    TRetornoServico76Class resp;
    resp.AssignFromJSON(sPvRetorno);
    if (!resp.Status || resp.Status->Codigo != 0 || !resp.Retorno || !resp.Retorno->id.Atribuido() ||
        resp.Retorno->id.Nulo())
      return;
    const TDadosVeiculoClass &veiculo = *resp.Retorno;
    resp.Local = std::make_unique<TDadosVeiculoLocalClass>();
    TSQLDataSet &ds = ds_->sdsAux1;
    // The ids come from the answer: they go bound, never pasted into the statement.
    const auto porId = [](qint64 Id) {
      return [Id](data::Params &p) { p.ParamByName(QStringLiteral("ID_ICARROS")).SetAsLargeInt(Id); };
    };
    if (veiculo.combustivelId >= 1) {
      Abre(ds, QStringLiteral("select COMBUSTIVEL   from VEI_COMBUSTIVEL  where ID_ICARROS = :ID_ICARROS"),
           porId(veiculo.combustivelId));
      resp.Local->combustivelLocal = PrimeiroValor(ds);
    }
    if (!veiculo.corId.isEmpty()) {
      // A colour id that is not a number is carried by no colour.
      bool numero = false;
      const qint64 cor = veiculo.corId.trimmed().toLongLong(&numero);
      if (numero) {
        Abre(ds,
             QStringLiteral("select COR   from VEI_COR  where EMPRESA = :EMPRESA   and ID_ICARROS = :ID_ICARROS"),
             [&](data::Params &p) {
               p.ParamByName(QStringLiteral("EMPRESA")).SetAsInteger(pEmpresa);
               porId(cor)(p);
             });
        resp.Local->corLocal = PrimeiroValor(ds);
      }
    }
    if (veiculo.modeloId >= 1) {
      Abre(ds, QStringLiteral("select MODELO   from VEI_MODELO  where ID_ICARROS = :ID_ICARROS"),
           porId(veiculo.modeloId));
      resp.Local->modeloLocal = PrimeiroValor(ds);
    }
    resultado = resp.AsJSON(false, false);
  });
  return resultado;
}

}  // namespace ICarros
