#pragma once
// What the source files of the general module pair share among themselves: the checked access to
// the connection module and the application context, and the statement toolkit of core's unit
// context (scratch datasets are TConsultaUnidade), with every outside value bound as a parameter.

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ConsultaValor.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/Callback.h"

class TSQLDataSet;
namespace data {
class ClientDataSet;
}

namespace udmGeral {

using udmConexao::Conexao;   // raises when the connection module is not created
using UAplicacao::Contexto;  // raises when the application context is not created

// The statement toolkit of core, as the pair's sources name it.
using UConsultaUnidade::Abre;
using UConsultaUnidade::Executa;
using UConsultaUnidade::InsereNumerado;
using UConsultaUnidade::NumeroCampo;
using UConsultaUnidade::Prepara;
using UConsultaUnidade::TextoCampo;
using UConsultaUnidade::ViolacaoDeChave;

// The browser of the installation (NAVEGADOR) that opens the front end and partner portals.
QString Navegador();

// A switch column of CAC_PARAMETRO of the context's company and dealership is "S".
bool ParametroCRM(TSQLDataSet &ds, const char *Coluna);

}  // namespace udmGeral
