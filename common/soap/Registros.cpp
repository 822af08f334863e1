/*
 * Holds the process-wide tables that map C++ classes and service interfaces to their SOAP names,
 * namespaces and options. Type entries are keyed by the address of the TTipoInfo and appear on the
 * first registration of any kind, so those calls may come in any order. Interfaces are stricter:
 * RegistraInterface stores a copy under its name, and the later adjustments edit that copy and
 * throw if it is not there. Lookups create no entries; they answer with a fallback name, an empty
 * string or nullptr.
 */
#include "common/soap/Registros.h"

#include "platform/runtime/Exceptions.h"

namespace soap {

TRegistroTipos &RegistroTipos() {
  // Built on first use, so registrations run from static initialisers elsewhere do not depend on
  // initialisation order.
  static TRegistroTipos registro;
  return registro;
}

TRegistroInterfaces &RegistroInterfaces() {
  static TRegistroInterfaces registro;
  return registro;
}

void TRegistroTipos::RegistraClasse(const TTipoInfo &tipo, const QString &ns, const QString &nomeXML) {
  // Sets just the two names, leaving any options, external names and item names registered
  // earlier.
  TClasse &c = classes_[&tipo];
  c.ns = ns;
  c.nomeXML = nomeXML;
}

void TRegistroTipos::RegistraNomeExterno(const TTipoInfo &tipo, const QString &membro, const QString &nomeExterno) {
  // May create the entry with no XML name; NomeXML then still answers with the C++ name.
  classes_[&tipo].externos[membro] = nomeExterno;
}

void TRegistroTipos::RegistraNomeItem(const TTipoInfo &tipo, const QString &membro, const QString &nomeItem) {
  classes_[&tipo].itens[membro] = nomeItem;
}

// Options accumulate across calls, whereas those of an interface are replaced.
void TRegistroTipos::RegistraOpcoes(const TTipoInfo &tipo, unsigned opcoes) { classes_[&tipo].opcoes |= opcoes; }

void TRegistroTipos::RegistraArray(const QString &nome, const TTipoInfo &item, const QString &ns,
                                   const QString &nomeXML, unsigned opcoes) {
  arrays_[nome] = TArray{&item, ns, nomeXML, opcoes};
}

QString TRegistroTipos::NomeXML(const TTipoInfo &tipo) const {
  auto it = classes_.find(&tipo);
  return it == classes_.end() || it->second.nomeXML.isEmpty() ? QString::fromLatin1(tipo.nome) : it->second.nomeXML;
}

QString TRegistroTipos::Namespace(const TTipoInfo &tipo) const {
  auto it = classes_.find(&tipo);
  return it == classes_.end() ? QString() : it->second.ns;
}

// Options are inherited: bits from the instance and from every registered class up the base chain
// are combined, so a derived class can add a bit but not clear one.
unsigned TRegistroTipos::Opcoes(const TObjetoSOAP &obj) const {
  unsigned opcoes = obj.SerializationOptions;
  for (const TTipoInfo *t = &obj.Tipo(); t; t = t->base) {
    auto it = classes_.find(t);
    if (it != classes_.end()) opcoes |= it->second.opcoes;
  }
  return opcoes;
}

// Looks at the declaring class alone; an external name registered on a derived class for an
// inherited member has no effect.
QString TRegistroTipos::NomeMembro(const TTipoInfo &declarante, const TMembro &membro) const {
  const QString nome = QString::fromLatin1(membro.nome);
  auto it = classes_.find(&declarante);
  if (it != classes_.end()) {
    auto e = it->second.externos.find(nome);
    if (e != it->second.externos.end()) return e->second;
  }
  return nome;
}

QString TRegistroTipos::NomeItem(const TTipoInfo &declarante, const TMembro &membro) const {
  auto it = classes_.find(&declarante);
  if (it == classes_.end()) return {};
  auto e = it->second.itens.find(QString::fromLatin1(membro.nome));
  return e == it->second.itens.end() ? QString() : e->second;
}

const TTipoInfo *TRegistroTipos::Classe(const QString &ns, const QString &nomeXML) const {
  // Several classes may share a name, and the map is ordered by address, so which one is returned
  // is not fixed. ClasseDe therefore tries the declared class first. Entries without a registered
  // XML name are not found by their C++ name.
  for (const auto &[tipo, c] : classes_)
    if (c.ns == ns && c.nomeXML == nomeXML) return tipo;
  return nullptr;
}

const TTipoInfo *TRegistroTipos::Excecao(const QString &ns, const QString &nomeXML) const {
  const TTipoInfo *unica = nullptr;
  int quantas = 0;
  for (const auto &[tipo, c] : classes_) {
    if (!tipo->excecao || c.nomeXML != nomeXML) continue;
    if (c.ns == ns) return tipo;
    unica = tipo;
    ++quantas;
  }
  // With no exact namespace match, one class of that name is accepted, but two are ambiguous and
  // give nullptr.
  return quantas == 1 ? unica : nullptr;
}

const TRegistroTipos::TArray *TRegistroTipos::Array(const QString &nome) const {
  auto it = arrays_.find(nome);
  return it == arrays_.end() ? nullptr : &it->second;
}

std::vector<const TTipoInfo *> TRegistroTipos::Classes() const {
  std::vector<const TTipoInfo *> v;
  for (const auto &c : classes_) v.push_back(c.first);
  return v;
}

const TOperacao *TInterfaceInfo::Operacao(const QString &nomeOperacao) const {
  for (const TOperacao &op : operacoes)
    if (op.nome == nomeOperacao) return &op;
  return nullptr;
}

QString TInterfaceInfo::AcaoSOAP(const QString &operacao) const {
  QString acao = acaoPadrao;
  // Works on a copy, so the template survives: "urn:%operationName%" with Consulta gives
  // "urn:Consulta".
  return acao.replace(QLatin1String("%operationName%"), operacao);
}

// Replaces the whole entry, so adjustments made to an earlier registration of that name are lost.
void TRegistroInterfaces::RegistraInterface(const TInterfaceInfo &info) { interfaces_[info.nome] = info; }

TInterfaceInfo &TRegistroInterfaces::Existente(const QString &nome) {
  auto it = interfaces_.find(nome);
  if (it == interfaces_.end())
    throw runtime::Exception(QStringLiteral("Interface SOAP não registrada [%1].").arg(nome));
  return it->second;
}

void TRegistroInterfaces::RegistraAcaoPadrao(const QString &interface, const QString &acao) {
  Existente(interface).acaoPadrao = acao;
}

void TRegistroInterfaces::RegistraOpcoes(const QString &interface, unsigned opcoes) {
  Existente(interface).opcoes = opcoes;
}

void TRegistroInterfaces::RegistraParametro(const QString &interface, const QString &parametro, const QString &ns,
                                            unsigned flags) {
  // Operations without this parameter are passed over silently.
  for (const TOperacao &op : Existente(interface).operacoes) RegistraParametro(interface, op.nome, parametro, ns, flags);
}

void TRegistroInterfaces::RegistraParametro(const QString &interface, const QString &operacao,
                                            const QString &parametro, const QString &ns, unsigned flags) {
  for (TOperacao &op : Existente(interface).operacoes) {
    if (op.nome != operacao) continue;
    // No early exit: an input parameter that is itself called "return" is updated as well.
    if (parametro == QLatin1String("return")) {
      op.resultado.nome = parametro;
      op.resultado.ns = ns;
      op.resultado.flags = flags;
    }
    for (TParametro &p : op.parametros)
      if (p.nome == parametro) {
        p.ns = ns;
        p.flags = flags;
      }
  }
}

const TInterfaceInfo *TRegistroInterfaces::Interface(const QString &nome) const {
  auto it = interfaces_.find(nome);
  // The pointer stays valid while other interfaces are added, because map entries do not move.
  return it == interfaces_.end() ? nullptr : &it->second;
}

}  // namespace soap
