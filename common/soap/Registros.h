#pragma once
// The two registries of the SOAP layer, filled once at start-up and only read afterwards (no
// lock: registering while calls run is not supported).
//  - RegistroTipos: each class's XML name and namespace, members written under another name,
//    the item name of a wrapped list, serialisation options, and the array types.
//  - RegistroInterfaces: each service interface's namespace, encoding, SOAP action, invoke
//    options and operations with their parameters.
#include "common/soap/Remotavel.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace soap {

class TRegistroTipos {
 public:
  void RegistraClasse(const TTipoInfo &tipo, const QString &ns, const QString &nomeXML);
  void RegistraNomeExterno(const TTipoInfo &tipo, const QString &membro, const QString &nomeExterno);
  // The element name of each item of a wrapped list member (a list without mfRepetido).
  void RegistraNomeItem(const TTipoInfo &tipo, const QString &membro, const QString &nomeItem);
  void RegistraOpcoes(const TTipoInfo &tipo, unsigned opcoes);
  // An array type: a list of `item` known under its own XML name.
  void RegistraArray(const QString &nome, const TTipoInfo &item, const QString &ns, const QString &nomeXML,
                     unsigned opcoes = 0);

  QString NomeXML(const TTipoInfo &tipo) const;    // the C++ name when not registered
  QString Namespace(const TTipoInfo &tipo) const;  // empty when not registered
  bool Registrada(const TTipoInfo &tipo) const { return classes_.count(&tipo) != 0; }
  // The registered options and those the class's constructor sets.
  unsigned Opcoes(const TObjetoSOAP &obj) const;
  // The member's XML name: its external name when registered on the class that declares it.
  QString NomeMembro(const TTipoInfo &declarante, const TMembro &membro) const;
  QString NomeItem(const TTipoInfo &declarante, const TMembro &membro) const;  // empty: item class's
  // The class registered under this name in this namespace (nullptr when none).
  const TTipoInfo *Classe(const QString &ns, const QString &nomeXML) const;
  // A fault class by its detail element: the one of this namespace, else the only one of that name.
  const TTipoInfo *Excecao(const QString &ns, const QString &nomeXML) const;

  struct TArray {
    const TTipoInfo *item = nullptr;
    QString ns, nomeXML;
    unsigned opcoes = 0;
  };
  const TArray *Array(const QString &nome) const;
  std::vector<const TTipoInfo *> Classes() const;  // every registered class

 private:
  struct TClasse {
    QString ns, nomeXML;
    unsigned opcoes = 0;
    std::map<QString, QString> externos, itens;  // by C++ member name
  };
  std::map<const TTipoInfo *, TClasse> classes_;
  std::map<QString, TArray> arrays_;
};

TRegistroTipos &RegistroTipos();

// Invoke options of an interface: none is RPC style with encoded parameters.
enum TOpcaoInvocacao : unsigned {
  ioDocument = 1,  // document style; with ioLiteral alone each request object is the body part,
  ioLiteral = 2,   // without it the parameters go wrapped in an element named after the operation
};

enum class TTipoParametro { Texto, Inteiro, Objeto, Lista };

struct TParametro {
  QString nome;
  TTipoParametro tipo = TTipoParametro::Texto;
  const TTipoInfo &(*classe)() = nullptr;  // Objeto, Lista (the item)
  QString ns;          // registered namespace; empty: the interface's (document) or none (RPC)
  unsigned flags = 0;  // mfNillable, mfOpcional
};

struct TOperacao {
  QString nome;
  std::vector<TParametro> parametros;
  TParametro resultado;  // nome: the result part's element ("return" when empty)
};

struct TInterfaceInfo {
  QString nome;
  QString ns;
  QString codificacao;  // of the message; UTF-8 when empty
  QString acaoPadrao;   // SOAPAction; %operationName% stands for the operation's name
  unsigned opcoes = 0;  // TOpcaoInvocacao
  std::vector<TOperacao> operacoes;

  const TOperacao *Operacao(const QString &nome) const;
  QString AcaoSOAP(const QString &operacao) const;
};

class TRegistroInterfaces {
 public:
  // The interface with its operations (replacing one of the same name).
  void RegistraInterface(const TInterfaceInfo &info);
  void RegistraAcaoPadrao(const QString &interface, const QString &acao);
  void RegistraOpcoes(const QString &interface, unsigned opcoes);
  // Namespace and flags of a parameter of every operation that has it, or of the result part
  // (parametro "return"; its element is then named so).
  void RegistraParametro(const QString &interface, const QString &parametro, const QString &ns, unsigned flags);
  void RegistraParametro(const QString &interface, const QString &operacao, const QString &parametro,
                         const QString &ns, unsigned flags);
  // nullptr when not registered.
  const TInterfaceInfo *Interface(const QString &nome) const;

 private:
  TInterfaceInfo &Existente(const QString &nome);
  std::map<QString, TInterfaceInfo> interfaces_;
};

TRegistroInterfaces &RegistroInterfaces();

}  // namespace soap
