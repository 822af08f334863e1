#pragma once
// The JSON records the general module exchanges with the web API and the web front end: the
// application-log record, the credit-analysis request, the external-login token's contents (and
// their factory variant), the online QR payment, the menus released for the web, the front end's
// build and an invoice record. Each one's JSON has one member per field, named and ordered as the fields below (ToJson,
// TObjetoJSON).

#include <QString>

#include <memory>
#include <vector>

#include "common/json/ObjetoJSON.h"

namespace udmGeral {

class TRequestSisLog : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int Usuario = 0;
  int Processo = 0;
  int Operacao = 0;
  QString Descricao;
  ZYN_JSON(TRequestSisLog, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(Usuario), ZYN_CAMPO(Processo),
           ZYN_CAMPO(Operacao), ZYN_CAMPO(Descricao))
};

// The credit analysis asked of the web API; the limit as text in the process's number format.
class TRequestAnaliseCreditoDeps : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int Cliente = 0;
  QString LimiteRequisitado;
  ZYN_JSON(TRequestAnaliseCreditoDeps, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(Cliente),
           ZYN_CAMPO(LimiteRequisitado))
};

class TUsuarioExternalLogin : public ZynUtils::TObjetoJSON {
 public:
  QString login;
  QString senha;  // the web front end logs in with it: the token is a secret
  ZYN_JSON(TUsuarioExternalLogin, ZYN_CAMPO(login), ZYN_CAMPO(senha))
};

// The token: company, dealership, user, the page to open and an optional object for that page.
class TDadosExternalLogin : public ZynUtils::TObjetoJSON {
 public:
  int empresa = 0;
  int revenda = 0;
  std::unique_ptr<TUsuarioExternalLogin> user = std::make_unique<TUsuarioExternalLogin>();
  QString pathFrontend;
  ZynUtils::Json data = ZynUtils::Json::object();
  ZYN_JSON(TDadosExternalLogin, ZYN_CAMPO(empresa), ZYN_CAMPO(revenda), ZYN_CAMPO(user), ZYN_CAMPO(pathFrontend),
           ZYN_CAMPO(data))
};

class TUsuarioExternalLoginFabrica : public ZynUtils::TObjetoJSON {
 public:
  QString login;
  QString senha;
  ZYN_JSON(TUsuarioExternalLoginFabrica, ZYN_CAMPO(login), ZYN_CAMPO(senha))
};

class TDadosExternalLoginFabrica : public ZynUtils::TObjetoJSON {
 public:
  int empresa = 0;
  int revenda = 0;
  std::unique_ptr<TUsuarioExternalLoginFabrica> user = std::make_unique<TUsuarioExternalLoginFabrica>();
  QString pathFrontend;
  ZynUtils::Json data = ZynUtils::Json::object();
  ZYN_JSON(TDadosExternalLoginFabrica, ZYN_CAMPO(empresa), ZYN_CAMPO(revenda), ZYN_CAMPO(user),
           ZYN_CAMPO(pathFrontend), ZYN_CAMPO(data))
};

// One menu released for the web: number, parent number, description, route, web application.
class TMenuUsuario : public ZynUtils::TObjetoJSON {
 public:
  QString menu;
  QString menuPai;
  QString desMenu;
  QString rota;
  QString aplicacao;
  ZYN_JSON(TMenuUsuario, ZYN_CAMPO(menu), ZYN_CAMPO(menuPai), ZYN_CAMPO(desMenu), ZYN_CAMPO(rota),
           ZYN_CAMPO(aplicacao))
};

class TListaMenus : public ZynUtils::TObjetoJSON {
 public:
  std::vector<std::unique_ptr<TMenuUsuario>> Menus;  // owned
  ZYN_JSON(TListaMenus, ZYN_CAMPO(Menus))
};

// The web front end's build; versaoBuildAplicacao begins with its date as yyyymmdd.
class TInfoAplicacaoQuorDMSWeb : public ZynUtils::TObjetoJSON {
 public:
  QString versaoBuildAplicacao;
  ZYN_JSON(TInfoAplicacaoQuorDMSWeb, ZYN_CAMPO(versaoBuildAplicacao))
};

// The online QR payment handed to the web front end's payment page (the token's data).
class TPagamentoQRQuorCapa : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int Contato = 0;  // the CRM contact or work order being paid
  int Cliente = 0;
  QString TipoAtendimento;  // one letter: "B" counter, "O" workshop; empty when none was given
  QString TipoServicoOS;
  QString SolicitacoesOs;
  ZYN_JSON(TPagamentoQRQuorCapa, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(Contato), ZYN_CAMPO(Cliente),
           ZYN_CAMPO(TipoAtendimento), ZYN_CAMPO(TipoServicoOS), ZYN_CAMPO(SolicitacoesOs))
};

class TInicializaPagamentoQRQuor : public TPagamentoQRQuorCapa {
 public:
  QString Tipo = QStringLiteral("Q");
  QString Subtipo = QStringLiteral("Q");
  double Valor = 0;  // the payment conditions to pay now
  int Departamento = 0;
  int Usuario = 0;
  double ValorTotal = 0;
  ZYN_JSON_HERDA(TInicializaPagamentoQRQuor, TPagamentoQRQuorCapa, ZYN_CAMPO(Tipo), ZYN_CAMPO(Subtipo),
                 ZYN_CAMPO(Valor), ZYN_CAMPO(Departamento), ZYN_CAMPO(Usuario), ZYN_CAMPO(ValorTotal))
};

class NotaFiscalModel : public ZynUtils::TObjetoJSON {
 public:
  int Empresa = 0;
  int Revenda = 0;
  int NumeroNotaFiscal = 0;
  QString SerieNotaFiscal;
  QString TipoTransacao;
  int Contador = 0;
  QString ChaveAcessoNfe;
  int UsuarioCancelamento = 0;
  ZYN_JSON(NotaFiscalModel, ZYN_CAMPO(Empresa), ZYN_CAMPO(Revenda), ZYN_CAMPO(NumeroNotaFiscal),
           ZYN_CAMPO(SerieNotaFiscal), ZYN_CAMPO(TipoTransacao), ZYN_CAMPO(Contador), ZYN_CAMPO(ChaveAcessoNfe),
           ZYN_CAMPO(UsuarioCancelamento))
};

}  // namespace udmGeral
