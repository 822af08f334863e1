#pragma once
// TdmFuncoesGerais / TdmFuncoesGeraisServer: the general functions module pair. The client module
// (one per process, udmFuncoesGerais::dmFuncoesGerais) creates its server module in process on the
// shared connection of the connection module, which must stay alive while either is used.

#include <QString>

#include "core/conexao/ModuloDados.h"

class TdmFuncoesGeraisServer : public TModuloServidor {
 public:
  explicit TdmFuncoesGeraisServer(QObject *Owner = nullptr);
  ~TdmFuncoesGeraisServer() override;

  TSQLDataSet &sdsAux;
  data::Provider &dspAux;

  // The company and dealership condition (the client holds the same routine; see there).
  static QString SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                                   const QString &PCampoRevenda, int Opcao, const QString &Separador);
};

class TdmFuncoesGerais : public TModuloCliente {
 public:
  explicit TdmFuncoesGerais(QObject *Owner = nullptr);
  ~TdmFuncoesGerais() override;

  data::ClientDataSet &cdsAux;

  void SetaConexao();
  TdmFuncoesGeraisServer &Servidor() const;

  // One group per "company.dealership" item of PListaEmpresas (items cut at the one-character
  // Separador; the text after the separator is kept as it stands, so "1.1, 1.2" gives
  // "(E = 1 and R = 1) or (E =  1 and R = 2)"). Opcao 0: those groups joined by " or "; 1:
  // PCampoEmpresa + " in (" + companies + ")"; other: the companies joined by ",".
  // Items that are not digits "." digits (blanks around them allowed) raise runtime::Exception:
  // the list comes from an edit the user can type into, and it goes into SQL.
  QString SQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                            const QString &PCampoRevenda, int Opcao, const QString &Separador);
};

namespace udmFuncoesGerais {
// The live general functions module, set by its constructor and cleared by its destructor.
inline TdmFuncoesGerais *dmFuncoesGerais = nullptr;
inline TdmFuncoesGeraisServer *dmFuncoesGeraisServer = nullptr;
}  // namespace udmFuncoesGerais
