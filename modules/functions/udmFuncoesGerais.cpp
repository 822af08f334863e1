#include "modules/functions/udmFuncoesGerais.h"

#include <QRegularExpression>

#include "core/conexao/udmConexao.h"
#include "platform/runtime/Exceptions.h"

namespace {

TdmConexao &Conexao() {
  if (!udmConexao::dmConexao) throw data::DataError(QStringLiteral("Módulo de conexão não criado"));
  return *udmConexao::dmConexao;
}

}  // namespace

// --- server ---------------------------------------------------------------------------------

TdmFuncoesGeraisServer::TdmFuncoesGeraisServer(QObject *Owner)
    : TModuloServidor(Owner, TOpcoesModuloServidor{.SegundoSelect = false}),
      sdsAux(CriaSQLDataSet(QStringLiteral("sdsAux"))),
      dspAux(CriaProvider(QStringLiteral("dspAux"), sdsAux)) {
  udmFuncoesGerais::dmFuncoesGeraisServer = this;
}

TdmFuncoesGeraisServer::~TdmFuncoesGeraisServer() {
  if (udmFuncoesGerais::dmFuncoesGeraisServer == this) udmFuncoesGerais::dmFuncoesGeraisServer = nullptr;
}

QString TdmFuncoesGeraisServer::SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                                  const QString &PCampoRevenda, int Opcao,
                                                  const QString &Separador) {
  static const QRegularExpression item(QStringLiteral("^\\s*\\d+\\.\\d+\\s*$"));
  QString lista = PListaEmpresas;
  QString r;
  while (!lista.isEmpty()) {
    const qsizetype p = Separador.isEmpty() ? -1 : lista.indexOf(Separador);
    const QString atual = p < 0 ? lista : lista.left(p);
    if (!item.match(atual).hasMatch())
      throw runtime::Exception(QStringLiteral("Empresa/Revenda inválida na lista: [%1]").arg(atual.trimmed()));
    const qsizetype d = atual.indexOf(u'.');
    const QString empresa = atual.left(d);
    const QString revenda = atual.mid(d + 1);
    lista = p < 0 ? QString() : lista.mid(p + 1);
    if (!r.isEmpty()) r += Opcao != 0 ? QStringLiteral(",") : QStringLiteral(" or ");
    if (Opcao != 0)
      r += empresa;
    else
      r += u'(' + PCampoEmpresa + QStringLiteral(" = ") + empresa + QStringLiteral(" and ") + PCampoRevenda +
           QStringLiteral(" = ") + revenda + u')';
  }
  if (Opcao == 1) r = PCampoEmpresa + QStringLiteral(" in (") + r + u')';
  return r;
}

// --- client ---------------------------------------------------------------------------------

TdmFuncoesGerais::TdmFuncoesGerais(QObject *Owner)
    : TModuloCliente(Owner), cdsAux(CriaClientDataSet(QStringLiteral("cdsAux"))) {
  udmFuncoesGerais::dmFuncoesGerais = this;
  SetaConexao();
}

TdmFuncoesGerais::~TdmFuncoesGerais() {
  LiberaComponentes();
  if (udmFuncoesGerais::dmFuncoesGerais == this) udmFuncoesGerais::dmFuncoesGerais = nullptr;
}

void TdmFuncoesGerais::SetaConexao() {
  InstalaServidor(std::make_unique<TdmFuncoesGeraisServer>(), Conexao().SQLConnection);
}

TdmFuncoesGeraisServer &TdmFuncoesGerais::Servidor() const {
  auto *s = static_cast<TdmFuncoesGeraisServer *>(ServidorAtual());
  if (!s) throw data::DataError(QStringLiteral("Módulo servidor de funções gerais não criado"));
  return *s;
}

QString TdmFuncoesGerais::SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                            const QString &PCampoRevenda, int Opcao, const QString &Separador) {
  return TdmFuncoesGeraisServer::SQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao, Separador);
}
