/*
 * Turns compact tables of operations, classes and arrays into SOAP registrations, and wraps the
 * SOAP client in one class per service. Registra derives five namespaces from the domain, expands
 * kStatus and kVenda into interface descriptions through RegistraInterface and Parametro, then
 * registers arrays and classes in the namespace that Ns picks. The client classes pass an
 * operation name and its arguments, without parameter names, to Chama. Arguments are therefore
 * tied to the tables by position: the name, order, types and result class of an operation have to
 * agree between table and method, and the compiler does not check this.
 */
#include "integrations/soap/ParceiroFI.h"

#include "common/soap/ClienteSOAP.h"

namespace ParceiroFI {

// The Out records for bank references, personal references and suppliers use the very lists of
// their In counterparts, so a member added to one of those lists appears in both directions. The
// classes derived from FIResult come after it and list just what they add.
SOAP_TABELA(FIHeader, soap::TRemotable, PARCEIROFI_FIHeader)
SOAP_TABELA(EnderecoIn, soap::TRemotable, PARCEIROFI_EnderecoIn)
SOAP_TABELA(ReferenciaBancariaIn, soap::TRemotable, PARCEIROFI_ReferenciaBancaria)
SOAP_TABELA(ReferenciaPessoalIn, soap::TRemotable, PARCEIROFI_ReferenciaPessoal)
SOAP_TABELA(FornecedorIn, soap::TRemotable, PARCEIROFI_Fornecedor)
SOAP_TABELA(ConjugeIn, soap::TRemotable, PARCEIROFI_ConjugeIn)
SOAP_TABELA(VeiculoIn, soap::TRemotable, PARCEIROFI_VeiculoIn)
SOAP_TABELA(FichaCadastralPFIn, soap::TRemotable, PARCEIROFI_FichaCadastralPFIn)
SOAP_TABELA(FichaCadastralPJIn, soap::TRemotable, PARCEIROFI_FichaCadastralPJIn)
SOAP_TABELA(VeiculoOut, soap::TRemotable, PARCEIROFI_VeiculoOut)
SOAP_TABELA(EnderecoOut, soap::TRemotable, PARCEIROFI_EnderecoOut)
SOAP_TABELA(ReferenciaBancariaOut, soap::TRemotable, PARCEIROFI_ReferenciaBancaria)
SOAP_TABELA(ReferenciaPessoalOut, soap::TRemotable, PARCEIROFI_ReferenciaPessoal)
SOAP_TABELA(FornecedorOut, soap::TRemotable, PARCEIROFI_Fornecedor)
SOAP_TABELA(ConjugeOut, soap::TRemotable, PARCEIROFI_ConjugeOut)
SOAP_TABELA(FichaCadastralPFOut, soap::TRemotable, PARCEIROFI_FichaCadastralPFOut)
SOAP_TABELA(FichaCadastralPJOut, soap::TRemotable, PARCEIROFI_FichaCadastralPJOut)
SOAP_TABELA(PropostaCreditoOut, soap::TRemotable, PARCEIROFI_PropostaCreditoOut)
SOAP_TABELA(ItemAgregadoOut, soap::TRemotable, PARCEIROFI_ItemAgregadoOut)
SOAP_TABELA(SisDiaIncidenciaOut, soap::TRemotable, PARCEIROFI_SisDiaIncidenciaOut)
SOAP_TABELA(ReceitaFinanceiraOut, soap::TRemotable, PARCEIROFI_ReceitaFinanceiraOut)
SOAP_TABELA(VendaCompletaOut, soap::TRemotable, PARCEIROFI_VendaCompletaOut)
SOAP_TABELA(FIResult, soap::TRemotable, PARCEIROFI_FIResult)
SOAP_TABELA(StatusVendaResult, FIResult, PARCEIROFI_StatusVendaResult)
SOAP_TABELA(VendasAbertasResult, FIResult, PARCEIROFI_VendasAbertasResult)
SOAP_TABELA(FechamentoVendaResult, FIResult, PARCEIROFI_FechamentoVendaResult)

namespace {

using soap::TArgumento;
using soap::TParametro;
using soap::TTipoParametro;

// The four type namespaces of TNamespaces; Ns turns a value into its text. The service namespace
// has no value here, as it goes to the interfaces and not to a class or array.
enum class Espaco { Parametros, Resultados, Entrada, Saida };
using FnTipo = const soap::TTipoInfo &(*)();

// Every class, in its namespace, under its own name.
const std::tuple<FnTipo, const char *, Espaco> kClasses[] = {
    {&FIHeader::TipoDe, "FIHeader", Espaco::Parametros},
    {&FIResult::TipoDe, "FIResult", Espaco::Resultados},
    {&StatusVendaResult::TipoDe, "StatusVendaResult", Espaco::Resultados},
    {&VendasAbertasResult::TipoDe, "VendasAbertasResult", Espaco::Resultados},
    {&FechamentoVendaResult::TipoDe, "FechamentoVendaResult", Espaco::Resultados},
    {&VeiculoIn::TipoDe, "VeiculoIn", Espaco::Entrada},
    {&FichaCadastralPFIn::TipoDe, "FichaCadastralPFIn", Espaco::Entrada},
    {&FichaCadastralPJIn::TipoDe, "FichaCadastralPJIn", Espaco::Entrada},
    {&ConjugeIn::TipoDe, "ConjugeIn", Espaco::Entrada},
    {&EnderecoIn::TipoDe, "EnderecoIn", Espaco::Entrada},
    {&ReferenciaBancariaIn::TipoDe, "ReferenciaBancariaIn", Espaco::Entrada},
    {&ReferenciaPessoalIn::TipoDe, "ReferenciaPessoalIn", Espaco::Entrada},
    {&FornecedorIn::TipoDe, "FornecedorIn", Espaco::Entrada},
    {&VeiculoOut::TipoDe, "VeiculoOut", Espaco::Saida},
    {&VendaCompletaOut::TipoDe, "VendaCompletaOut", Espaco::Saida},
    {&PropostaCreditoOut::TipoDe, "PropostaCreditoOut", Espaco::Saida},
    {&ItemAgregadoOut::TipoDe, "ItemAgregadoOut", Espaco::Saida},
    {&SisDiaIncidenciaOut::TipoDe, "SisDiaIncidenciaOut", Espaco::Saida},
    {&ReceitaFinanceiraOut::TipoDe, "ReceitaFinanceiraOut", Espaco::Saida},
    {&FichaCadastralPFOut::TipoDe, "FichaCadastralPFOut", Espaco::Saida},
    {&FichaCadastralPJOut::TipoDe, "FichaCadastralPJOut", Espaco::Saida},
    {&ConjugeOut::TipoDe, "ConjugeOut", Espaco::Saida},
    {&EnderecoOut::TipoDe, "EnderecoOut", Espaco::Saida},
    {&ReferenciaBancariaOut::TipoDe, "ReferenciaBancariaOut", Espaco::Saida},
    {&ReferenciaPessoalOut::TipoDe, "ReferenciaPessoalOut", Espaco::Saida},
    {&FornecedorOut::TipoDe, "FornecedorOut", Espaco::Saida},
};

// Array type name, item class; the namespace is the item's.
const std::tuple<const char *, FnTipo, Espaco> kArrays[] = {
    {"Array_Of_EnderecoIn", &EnderecoIn::TipoDe, Espaco::Entrada},
    {"Array_Of_ReferenciaBancariaIn", &ReferenciaBancariaIn::TipoDe, Espaco::Entrada},
    {"Array_Of_ReferenciaPessoalIn", &ReferenciaPessoalIn::TipoDe, Espaco::Entrada},
    {"Array_Of_FornecedorIn", &FornecedorIn::TipoDe, Espaco::Entrada},
    {"Array_Of_VeiculoOut", &VeiculoOut::TipoDe, Espaco::Saida},
    {"Array_Of_VendaCompletaOut", &VendaCompletaOut::TipoDe, Espaco::Saida},
    {"Array_Of_SisDiaIncidenciaOut", &SisDiaIncidenciaOut::TipoDe, Espaco::Saida},
    {"Array_Of_ItemAgregadoOut", &ItemAgregadoOut::TipoDe, Espaco::Saida},
    {"Array_Of_ReceitaFinanceiraOut", &ReceitaFinanceiraOut::TipoDe, Espaco::Saida},
    {"Array_Of_EnderecoOut", &EnderecoOut::TipoDe, Espaco::Saida},
    {"Array_Of_ReferenciaBancariaOut", &ReferenciaBancariaOut::TipoDe, Espaco::Saida},
    {"Array_Of_ReferenciaPessoalOut", &ReferenciaPessoalOut::TipoDe, Espaco::Saida},
    {"Array_Of_FornecedorOut", &FornecedorOut::TipoDe, Espaco::Saida},
};

QString Ns(const TNamespaces &ns, Espaco e) {
  switch (e) {
    case Espaco::Parametros: return ns.parametros;
    case Espaco::Resultados: return ns.resultados;
    case Espaco::Entrada: return ns.entrada;
    case Espaco::Saida: return ns.saida;
  }
  // Reached only if e holds something other than the four enumerators; a new enumerator without a
  // case would end up here with an empty namespace.
  return {};
}

// An operation's parameters in short: "h" the header, "i" an integer, "s" a text, "v"/"f"/"j"
// the vehicle and the two registration forms; then the parameter names in order.
TParametro Parametro(char tipo, const char *nome) {
  TParametro p;
  p.nome = QLatin1String(nome);
  // Letters other than i and s become objects, and the ifs below then pick the class. A new object
  // letter needs its own if as well, or no class is chosen for it.
  switch (tipo) {
    case 'i': p.tipo = TTipoParametro::Inteiro; break;
    case 's': p.tipo = TTipoParametro::Texto; break;
    default: p.tipo = TTipoParametro::Objeto;
  }
  if (tipo == 'h') p.classe = &FIHeader::TipoDe;
  if (tipo == 'v') p.classe = &VeiculoIn::TipoDe;
  if (tipo == 'f') p.classe = &FichaCadastralPFIn::TipoDe;
  if (tipo == 'j') p.classe = &FichaCadastralPJIn::TipoDe;
  return p;
}

// One operation as written in the tables. tipos must have exactly one letter for each name in
// parametros, in the same order, because RegistraInterface walks both with one index.
struct TDeclaracao {
  const char *nome;
  const char *tipos;
  std::vector<const char *> parametros;
  FnTipo resultado;
};

const TDeclaracao kStatus[] = {
    {"status", "h", {"header"}, &FIResult::TipoDe},
    {"getVersion", "h", {"header"}, &FIResult::TipoDe},
};

// In fechaVendaConfirma, hisiis reads as h header, i status, s mensagem, i propostaID, i
// numeroPedidoDMS, s chassi. TVendaCliente passes its arguments in this same order.
const TDeclaracao kVenda[] = {
    {"reabrirVenda", "hi", {"header", "propostaID"}, &FIResult::TipoDe},
    {"faturaPedido", "hiis", {"header", "numeroPedidoDMS", "numeroNotaFiscal", "dataFaturamento"}, &FIResult::TipoDe},
    {"statusVenda", "hi", {"header", "numeroPedidoDMS"}, &StatusVendaResult::TipoDe},
    {"fechaVenda", "hi", {"header", "numeroPedidoDMS"}, &FechamentoVendaResult::TipoDe},
    {"fechaVendaConfirma", "hisiis", {"header", "status", "mensagem", "propostaID", "numeroPedidoDMS", "chassi"},
     &FIResult::TipoDe},
    {"cancelaPedido", "hi", {"header", "numeroPedidoDMS"}, &FIResult::TipoDe},
    {"iniciaVenda", "hvfj", {"header", "veiculo", "fichaPF", "fichaPJ"}, &FIResult::TipoDe},
    {"vendasEmAndamento", "h", {"header"}, &VendasAbertasResult::TipoDe},
    {"cancelaVenda", "hi", {"header", "numeroPedidoDMS"}, &FIResult::TipoDe},
    {"cancelaFaturamento", "hii", {"header", "numeroPedidoDMS", "numeroNotaFiscal"}, &FIResult::TipoDe},
};

// N is deduced from the table, so the same code takes the two rows of kStatus and the ten of
// kVenda, and a new row needs no count to be changed.
template <std::size_t N>
void RegistraInterface(const char *nome, const TDeclaracao (&operacoes)[N], const TNamespaces &ns) {
  soap::TInterfaceInfo info;
  info.nome = QLatin1String(nome);
  info.ns = ns.servico;
  info.codificacao = QStringLiteral("UTF-8");
  for (const TDeclaracao &d : operacoes) {
    soap::TOperacao op;
    op.nome = QLatin1String(d.nome);
    // For faturaPedido, i runs from 0 to 3 and pairs h, i, i, s with header, numeroPedidoDMS,
    // numeroNotaFiscal and dataFaturamento.
    for (std::size_t i = 0; i < d.parametros.size(); ++i) op.parametros.push_back(Parametro(d.tipos[i], d.parametros[i]));
    // The result is always declared as a single object; operations that answer with several sales
    // put them in the vendas list of their result class.
    op.resultado.tipo = TTipoParametro::Objeto;
    op.resultado.classe = d.resultado;
    info.operacoes.push_back(op);
  }
  soap::TRegistroInterfaces &r = soap::RegistroInterfaces();
  r.RegistraInterface(info);
  // %operationName% is not filled in here: the text is handed over as it stands, one pattern for
  // the whole interface.
  r.RegistraAcaoPadrao(info.nome, QStringLiteral("urn:%operationName%"));
  r.RegistraOpcoes(info.nome, soap::ioDocument);
  // The result may be missing altogether as well as nil, so it gets mfOpcional too; the parameters
  // below may be nil but are not marked optional.
  r.RegistraParametro(info.nome, QStringLiteral("return"), ns.resultados, soap::mfOpcional | soap::mfNillable);
  r.RegistraParametro(info.nome, QStringLiteral("header"), ns.parametros, soap::mfNillable);
  // These names are registered for both interfaces, though the operations in kStatus take only a
  // header. The integer parameters are not listed, which fits qint32, as it has no null value.
  for (const char *p : {"veiculo", "fichaPF", "fichaPJ"})
    r.RegistraParametro(info.nome, QLatin1String(p), ns.entrada, soap::mfNillable);
  // The text parameters are plain values with no record class, so none of the type namespaces is
  // given for them.
  for (const char *p : {"dataFaturamento", "mensagem", "chassi"})
    r.RegistraParametro(info.nome, QLatin1String(p), QString(), soap::mfNillable);
}

// Holds the SOAP client and the one call path that both services share. The service classes
// inherit it privately, so their users see just the operations of the port type.
class TCliente {
 public:
  TCliente(const char *interface, const QString &endereco) : cliente_(QLatin1String(interface), endereco) {}

  // T has to be the class that the table gives as resultado for this operation, since the answer's
  // object is handed over as a T. The braces at each call build the argument list from pointers,
  // integers and texts alike.
  template <class T>
  std::unique_ptr<T> Chama(const char *operacao, const std::vector<TArgumento> &argumentos) const {
    return soap::Como<T>(cliente_.Invoca(QLatin1String(operacao), argumentos).objeto);
  }

 private:
  soap::TClienteSOAP cliente_;
};

class TStatusCliente : public StatusPortType, TCliente {
 public:
  explicit TStatusCliente(const QString &endereco) : TCliente("StatusPortType", endereco) {}
  std::unique_ptr<FIResult> status(const FIHeader *header) override { return Chama<FIResult>("status", {header}); }
  std::unique_ptr<FIResult> getVersion(const FIHeader *header) override {
    return Chama<FIResult>("getVersion", {header});
  }
};

// Each method is a single call to Chama. Records go in as the caller's own pointers and are not
// freed here, while the result that comes back belongs to the caller.
class TVendaCliente : public VendaPortType, TCliente {
 public:
  explicit TVendaCliente(const QString &endereco) : TCliente("VendaPortType", endereco) {}
  std::unique_ptr<FIResult> reabrirVenda(const FIHeader *header, qint32 propostaID) override {
    return Chama<FIResult>("reabrirVenda", {header, propostaID});
  }
  std::unique_ptr<FIResult> faturaPedido(const FIHeader *header, qint32 numeroPedidoDMS, qint32 numeroNotaFiscal,
                                         const QString &dataFaturamento) override {
    return Chama<FIResult>("faturaPedido", {header, numeroPedidoDMS, numeroNotaFiscal, dataFaturamento});
  }
  std::unique_ptr<StatusVendaResult> statusVenda(const FIHeader *header, qint32 numeroPedidoDMS) override {
    return Chama<StatusVendaResult>("statusVenda", {header, numeroPedidoDMS});
  }
  std::unique_ptr<FechamentoVendaResult> fechaVenda(const FIHeader *header, qint32 numeroPedidoDMS) override {
    return Chama<FechamentoVendaResult>("fechaVenda", {header, numeroPedidoDMS});
  }
  // The three qint32 arguments status, propostaID and numeroPedidoDMS would compile in any order,
  // so check them against the names in kVenda when changing this call.
  std::unique_ptr<FIResult> fechaVendaConfirma(const FIHeader *header, qint32 status, const QString &mensagem,
                                               qint32 propostaID, qint32 numeroPedidoDMS,
                                               const QString &chassi) override {
    return Chama<FIResult>("fechaVendaConfirma", {header, status, mensagem, propostaID, numeroPedidoDMS, chassi});
  }
  std::unique_ptr<FIResult> cancelaPedido(const FIHeader *header, qint32 numeroPedidoDMS) override {
    return Chama<FIResult>("cancelaPedido", {header, numeroPedidoDMS});
  }
  std::unique_ptr<FIResult> iniciaVenda(const FIHeader *header, const VeiculoIn *veiculo,
                                        const FichaCadastralPFIn *fichaPF, const FichaCadastralPJIn *fichaPJ) override {
    return Chama<FIResult>("iniciaVenda", {header, veiculo, fichaPF, fichaPJ});
  }
  std::unique_ptr<VendasAbertasResult> vendasEmAndamento(const FIHeader *header) override {
    return Chama<VendasAbertasResult>("vendasEmAndamento", {header});
  }
  std::unique_ptr<FIResult> cancelaVenda(const FIHeader *header, qint32 numeroPedidoDMS) override {
    return Chama<FIResult>("cancelaVenda", {header, numeroPedidoDMS});
  }
  std::unique_ptr<FIResult> cancelaFaturamento(const FIHeader *header, qint32 numeroPedidoDMS,
                                               qint32 numeroNotaFiscal) override {
    return Chama<FIResult>("cancelaFaturamento", {header, numeroPedidoDMS, numeroNotaFiscal});
  }
};

}  // namespace

// The service namespace puts ws in front of the domain; each type namespace puts its own word in
// front and /xsd at the end. The values follow the member order of TNamespaces, and since all five
// are QString, a swap would compile.
TNamespaces NamespacesParceiro(const QString &dominio) {
  // %1 is left open here and filled four times below; arg returns a new string, so base itself
  // keeps the placeholder.
  const QString base = QStringLiteral("http://%1.") + dominio;
  return {QStringLiteral("http://ws.") + dominio, base.arg(QLatin1String("parametros")) + QStringLiteral("/xsd"),
          base.arg(QLatin1String("resultados")) + QStringLiteral("/xsd"),
          base.arg(QLatin1String("entrada")) + QStringLiteral("/xsd"),
          base.arg(QLatin1String("saida")) + QStringLiteral("/xsd")};
}

void Registra(const QString &dominio) {
  const TNamespaces ns = NamespacesParceiro(dominio);
  // Both contracts declare the same FIHeader and FIResult, registered in the same namespaces:
  // one class serves both.
  RegistraInterface("StatusPortType", kStatus, ns);
  RegistraInterface("VendaPortType", kVenda, ns);
  soap::TRegistroTipos &tipos = soap::RegistroTipos();
  for (const auto &[nome, item, espaco] : kArrays)
    tipos.RegistraArray(QLatin1String(nome), item(), Ns(ns, espaco), QLatin1String(nome));
  for (const auto &[tipo, nome, espaco] : kClasses) tipos.RegistraClasse(tipo(), Ns(ns, espaco), QLatin1String(nome));
  // Given for FIResult alone because it is the class that declares message_; the three other
  // result classes inherit the member from it.
  tipos.RegistraNomeExterno(FIResult::TipoDe(), QStringLiteral("message_"), QStringLiteral("message"));
}

// Callers get the abstract port type and never name the client class. Each call makes a separate
// client and gives its ownership to the caller.
std::unique_ptr<StatusPortType> GetStatusPortType(const QString &endereco) {
  return std::make_unique<TStatusCliente>(endereco);
}

std::unique_ptr<VendaPortType> GetVendaPortType(const QString &endereco) {
  return std::make_unique<TVendaCliente>(endereco);
}

}  // namespace ParceiroFI
