#pragma once
// What the client's sources share and nobody else needs.
#include "common/zynutils/Documentos.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/ModuloDados.h"
#include "core/conexao/SQLDataSet.h"
#include "modules/icarros/ICarrosMetodos.h"
#include "platform/data/Params.h"
#include "platform/runtime/Exceptions.h"

#include <QString>

#include <cmath>

namespace ICarros {

// The statement toolkit of core: a query opens on one of the six datasets with its parameters.
using UConsultaUnidade::Abre;
using UConsultaValor::ParamDataHora;
using UConsultaValor::TParam;
inline TParam ParamData(const char *Nome, TDateTime Valor) { return {Nome, QVariant(Valor), data::FieldType::Date}; }
inline TParam ParamInteiroLongo(const char *Nome, qint64 Valor) {
  return {Nome, QVariant(qlonglong(Valor)), data::FieldType::LargeInt};
}

// The database kind of a connection's driver name.
QString BancoDadosDoDriver(const QString &Driver);

// A number given as a floating-point value (a CPF, a customer) as the whole number it must be;
// raises with Oque in the message when it is not one.
qint64 NumeroInteiro(double Valor, const QString &Oque);
// The same for a text of digits (blanks around it allowed).
qint64 NumeroInteiro(const QString &Valor, const QString &Oque);

inline const QString QuebraLinha = QStringLiteral("\n");

// The six datasets as a server module of their own, so that they open through the framework's
// before-open hook with this object's database kind and dealership.
class TICarrosMetodosClass::TDataSets final : public TModuloServidor {
 public:
  explicit TDataSets(const TICarrosMetodosClass &Dono)
      : dono_(Dono),
        sdsAux1(CriaSQLDataSet(QStringLiteral("sdsAux1"))),
        sdsAux2(CriaSQLDataSet(QStringLiteral("sdsAux2"))),
        sdsExecutaDML(CriaSQLDataSet(QStringLiteral("sdsExecutaDML"))),
        sdsConsultaLoc1(CriaSQLDataSet(QStringLiteral("sdsConsultaLoc1"))),
        sdsConsultaLoc2(CriaSQLDataSet(QStringLiteral("sdsConsultaLoc2"))),
        sdsListaLeads(CriaSQLDataSet(QStringLiteral("sdsListaLeads"))) {}

 private:
  const TICarrosMetodosClass &dono_;

 public:
  TSQLDataSet &sdsAux1;
  TSQLDataSet &sdsAux2;
  TSQLDataSet &sdsExecutaDML;
  TSQLDataSet &sdsConsultaLoc1;
  TSQLDataSet &sdsConsultaLoc2;
  TSQLDataSet &sdsListaLeads;

 protected:
  QString BancoDados() const override { return dono_.BancoDados_; }
  int RevendaConversao() const override { return dono_.Revenda; }
};

template <class TEnvio, class TPreenche, class TLe>
void TICarrosMetodosClass::TrocaICarros(const QString &Titulo, int Numero, TSQLConnection &pSQLConnection,
                                        int pEmpresa, int pRevenda, TPreenche Preenche, TLe Le) {
  Servico(Titulo, FormaErro::Padrao, [&] {
    SetaConexao(pSQLConnection, pEmpresa, pRevenda);
    if (!UsaICarros()) return;
    TEnvio req;
    req.CNPJ = BuscaDadosRevenda(pEmpresa, pRevenda);
    if constexpr (requires { req.DealerID; }) req.DealerID = iPvDealerID;
    Preenche(req);
    Troca(Numero, req);
    if (Numero >= 70 && Numero <= 74) GravaArquivosServico(sPvEnvio, sPvRetorno, Numero);
    Le();
  });
}

}  // namespace ICarros
