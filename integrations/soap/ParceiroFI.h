/*
 * Builds the partner's records from field-list macros, each entry giving a type, a name and flags,
 * and pairs them with two abstract services that take and return those records. Input and output
 * records are separate classes even where they share one list, so they cannot be passed for one
 * another. The specific results derive from FIResult and add one member each to its code and
 * message. A caller runs Registra with the domain, gets a service from a Get function with the
 * endpoint address, fills an FIHeader and calls the operations.
 */
#pragma once
// The SOAP contracts of the finance and insurance partner: the status service StatusPortType and
// the sale service VendaPortType, document style with each operation's parameters wrapped in an
// element named after it. Every member is optional (written only once set), in its class's
// namespace, and nillable but FIResult.statusCode. Amounts, dates and codes not declared int
// travel as text, as the partner defines them. Registered at start-up (ContratosSOAP).
#include "common/soap/Remotavel.h"

#include <memory>
#include <vector>

namespace ParceiroFI {

// The flags of an ordinary member. With dmsKey and key set and idLoja left alone, an FIHeader is
// written with two elements, not three. statusCode spells out its flags instead of using P because
// it must not be nillable; adding a flag to P therefore does not reach it.
inline constexpr unsigned P = soap::mfOpcional | soap::mfNillable | soap::mfQualificado;
// Built from P so that lists keep the same three flags and add the repetition. A form with three
// entries in enderecos is written with three enderecos elements. Use PR with Lista members and P
// with Obj members.
inline constexpr unsigned PR = P | soap::mfRepetido;  // a list: one element per item

using Texto = soap::Campo<QString>;
using Inteiro = soap::Campo<qint32>;
// A single nested record, such as conjuge or enderecoComercial. The short form also keeps the
// macro lists readable: each type there has one template argument, so it brings no comma that the
// preprocessor would take as the start of another macro argument.
template <class T>
using Obj = soap::Objeto<T>;
// Many records of one class in one member, such as vendas. The item class is a macro parameter in
// the shared lists, which is how the PF form holds EnderecoIn on the way in and EnderecoOut on the
// way out.
template <class T>
using Lista = soap::Lista<T>;

// Parameter namespace.
#define PARCEIROFI_FIHeader(M) M(Texto, dmsKey, P) M(Texto, idLoja, P) M(Texto, key, P)
// The pattern for the records below: a list macro, then a class built from it. Where both
// directions have the same members, one list serves an In and an Out class, as with
// PARCEIROFI_Fornecedor, so an edit changes both. Addresses do not share a list: EnderecoIn has
// cidade and rua, while EnderecoOut has municipio, uf, tipo and atual. A nested record's class is
// declared before the class that holds it, as EnderecoIn is before ConjugeIn.
SOAP_CLASSE(FIHeader, soap::TRemotable, PARCEIROFI_FIHeader, 0)

// Input namespace.
#define PARCEIROFI_EnderecoIn(M)                                                                           \
  M(Texto, bairro, P) M(Texto, cep, P) M(Texto, cidade, P) M(Texto, complemento, P) M(Texto, logradouro, P) \
  M(Texto, numero, P) M(Texto, rua, P)
SOAP_CLASSE(EnderecoIn, soap::TRemotable, PARCEIROFI_EnderecoIn, 0)

#define PARCEIROFI_ReferenciaBancaria(M)                                                                  \
  M(Texto, agencia, P) M(Texto, banco, P) M(Inteiro, clienteDesdeAno, P) M(Inteiro, clienteDesdeMes, P)      \
  M(Texto, contatoAgencia, P) M(Texto, limiteChequeEspecial, P) M(Texto, numeroConta, P)                    \
  M(Texto, telefoneAgencia, P) M(Texto, tipoConta, P)
SOAP_CLASSE(ReferenciaBancariaIn, soap::TRemotable, PARCEIROFI_ReferenciaBancaria, 0)

#define PARCEIROFI_ReferenciaPessoal(M) M(Texto, nome, P) M(Texto, ramal, P) M(Texto, telefone, P) M(Texto, tipoRelacao, P)
SOAP_CLASSE(ReferenciaPessoalIn, soap::TRemotable, PARCEIROFI_ReferenciaPessoal, 0)

#define PARCEIROFI_Fornecedor(M) M(Texto, contato, P) M(Texto, nome, P) M(Texto, ramal, P) M(Texto, telefone, P)
SOAP_CLASSE(FornecedorIn, soap::TRemotable, PARCEIROFI_Fornecedor, 0)

#define PARCEIROFI_Conjuge(M, Endereco)                                                                    \
  M(Texto, cpf, P) M(Texto, dataNascimento, P) M(Texto, empresaCNPJ, P) M(Texto, empresaNome, P)              \
  M(Texto, empresaTelefone, P) M(Obj<Endereco>, enderecoComercial, P) M(Inteiro, nacionalidade, P)           \
  M(Texto, naturalidadeMunicipio, P) M(Texto, naturalidadeUF, P) M(Texto, nome, P) M(Texto, ocupacao, P)      \
  M(Texto, renda, P) M(Texto, rg, P) M(Texto, rgDataEmissao, P) M(Texto, rgOrgaoEmissor, P)                   \
  M(Texto, rgOrgaoEmissorUF, P) M(Inteiro, tempoServicoAnos, P) M(Inteiro, tempoServicoMeses, P)
#define PARCEIROFI_ConjugeIn(M) PARCEIROFI_Conjuge(M, EnderecoIn)
SOAP_CLASSE(ConjugeIn, soap::TRemotable, PARCEIROFI_ConjugeIn, 0)

#define PARCEIROFI_VeiculoIn(M)                                                                            \
  M(Inteiro, anoFabricacao, P) M(Inteiro, anoModelo, P) M(Texto, chassi, P) M(Texto, codigoCor, P)            \
  M(Texto, codigoFIPE, P) M(Texto, codigoModelo, P) M(Texto, combustivel, P) M(Texto, cpfVendedor, P)         \
  M(Texto, descricaoCor, P) M(Texto, descricaoModelo, P) M(Texto, numeroPropostaDMS, P)                       \
  M(Inteiro, origemVeiculo, P) M(Texto, pacoteBasico, P) M(Texto, pacoteOpcionais, P) M(Texto, placa, P)      \
  M(Inteiro, quantidadePortas, P) M(Texto, renavam, P) M(Texto, tipo, P) M(Texto, valorVeiculo, P)
SOAP_CLASSE(VeiculoIn, soap::TRemotable, PARCEIROFI_VeiculoIn, 0)

#define PARCEIROFI_FichaPF(M, Conjuge, Endereco, RefBancaria, RefPessoal)                                  \
  M(Texto, CNH, P) M(Obj<Conjuge>, conjuge, P) M(Texto, cpf, P) M(Texto, dataEmissaoCNH, P)                   \
  M(Texto, dataNascimento, P) M(Texto, email, P) M(Lista<Endereco>, enderecos, PR) M(Inteiro, estadoCivil, P) \
  M(Texto, fax, P) M(Inteiro, grauInstrucao, P) M(Inteiro, nacionalidade, P) M(Texto, naturalidadeMunicipio, P) \
  M(Texto, naturalidadeUF, P) M(Texto, nome, P) M(Texto, nomeMae, P) M(Texto, nomePai, P)                     \
  M(Texto, observacao, P) M(Inteiro, quantidadeDependentes, P) M(Lista<RefBancaria>, referenciasBancarias, PR) \
  M(Lista<RefPessoal>, referenciasPessoais, PR) M(Texto, rg, P) M(Texto, rgDataEmissao, P)                    \
  M(Texto, rgOrgaoEmissor, P) M(Texto, rgOrgaoEmissorUF, P) M(Texto, sexo, P) M(Texto, telefoneCelular, P)    \
  M(Texto, telefoneResidencial, P) M(Inteiro, tipoTelefonePrincipal, P)
#define PARCEIROFI_FichaCadastralPFIn(M) \
  PARCEIROFI_FichaPF(M, ConjugeIn, EnderecoIn, ReferenciaBancariaIn, ReferenciaPessoalIn)
SOAP_CLASSE(FichaCadastralPFIn, soap::TRemotable, PARCEIROFI_FichaCadastralPFIn, 0)

#define PARCEIROFI_FichaPJ(M, Endereco, Fornecedor, RefBancaria)                                           \
  M(Texto, capitalSocial, P) M(Texto, cnpj, P) M(Texto, dataFundacao, P) M(Texto, email, P)                   \
  M(Obj<Endereco>, endereco, P) M(Inteiro, formaConstituicao, P) M(Lista<Fornecedor>, fornecedores, PR)       \
  M(Texto, nomeContador, P) M(Texto, observacao, P) M(Inteiro, origemCapital, P)                              \
  M(Inteiro, quantidadeEmpregados, P) M(Texto, ramoAtividade, P) M(Texto, razaoSocial, P)                     \
  M(Lista<RefBancaria>, referenciasBancarias, PR) M(Texto, registroJuntaComercial, P) M(Texto, telefone, P)   \
  M(Texto, telefoneContador, P)
#define PARCEIROFI_FichaCadastralPJIn(M) PARCEIROFI_FichaPJ(M, EnderecoIn, FornecedorIn, ReferenciaBancariaIn)
SOAP_CLASSE(FichaCadastralPJIn, soap::TRemotable, PARCEIROFI_FichaCadastralPJIn, 0)

// Output namespace.
#define PARCEIROFI_VeiculoOut(M)                                                                           \
  M(Texto, chassi, P) M(Texto, cpfVendedor, P) M(Texto, dataInicioVenda, P) M(Texto, numeroPropostaDMS, P)    \
  M(Texto, propostaId, P)
SOAP_CLASSE(VeiculoOut, soap::TRemotable, PARCEIROFI_VeiculoOut, 0)

#define PARCEIROFI_EnderecoOut(M)                                                                          \
  M(Texto, atual, P) M(Texto, bairro, P) M(Texto, cep, P) M(Texto, complemento, P) M(Texto, logradouro, P)    \
  M(Texto, municipio, P) M(Texto, numero, P) M(Texto, tipo, P) M(Texto, uf, P)
SOAP_CLASSE(EnderecoOut, soap::TRemotable, PARCEIROFI_EnderecoOut, 0)
SOAP_CLASSE(ReferenciaBancariaOut, soap::TRemotable, PARCEIROFI_ReferenciaBancaria, 0)
SOAP_CLASSE(ReferenciaPessoalOut, soap::TRemotable, PARCEIROFI_ReferenciaPessoal, 0)
SOAP_CLASSE(FornecedorOut, soap::TRemotable, PARCEIROFI_Fornecedor, 0)
#define PARCEIROFI_ConjugeOut(M) PARCEIROFI_Conjuge(M, EnderecoOut)
SOAP_CLASSE(ConjugeOut, soap::TRemotable, PARCEIROFI_ConjugeOut, 0)
#define PARCEIROFI_FichaCadastralPFOut(M) \
  PARCEIROFI_FichaPF(M, ConjugeOut, EnderecoOut, ReferenciaBancariaOut, ReferenciaPessoalOut)
SOAP_CLASSE(FichaCadastralPFOut, soap::TRemotable, PARCEIROFI_FichaCadastralPFOut, 0)
#define PARCEIROFI_FichaCadastralPJOut(M) PARCEIROFI_FichaPJ(M, EnderecoOut, FornecedorOut, ReferenciaBancariaOut)
SOAP_CLASSE(FichaCadastralPJOut, soap::TRemotable, PARCEIROFI_FichaCadastralPJOut, 0)

#define PARCEIROFI_PropostaCreditoOut(M)                                                                   \
  M(Inteiro, calco, P) M(Inteiro, codigo, P) M(Texto, codigoBanco, P) M(Texto, codigoPlano, P)               \
  M(Texto, coeficiente, P) M(Texto, dataEnvio, P) M(Texto, dataPagamento, P) M(Texto, dataPrevisaoPagamento, P) \
  M(Texto, dataRetorno, P) M(Texto, kostrivoCodigoParcela, P) M(Texto, kostrivoCodigoPlano, P)                 \
  M(Inteiro, fator, P) M(Texto, megaData, P) M(Inteiro, numeroParcelas, P) M(Texto, observacao, P)            \
  M(Texto, percentualComissaoCalco, P) M(Texto, percentualComissaoFator, P) M(Texto, plus, P)                 \
  M(Inteiro, status, P) M(Texto, tab, P) M(Texto, tacRetorno, P) M(Texto, tacVenda, P) M(Texto, taxaMes, P)   \
  M(Texto, taxaRegistroCartorio, P) M(Inteiro, tipoFinanciamento, P) M(Texto, valorBonusFixo, P)              \
  M(Texto, valorEntrada, P) M(Texto, valorFinanciado, P) M(Texto, valorReceberBanco, P)
SOAP_CLASSE(PropostaCreditoOut, soap::TRemotable, PARCEIROFI_PropostaCreditoOut, 0)

#define PARCEIROFI_ItemAgregadoOut(M)                                                                      \
  M(Texto, codigo, P) M(Texto, codigoFornecedor, P) M(Texto, cortesia, P) M(Texto, descricao, P)              \
  M(Texto, embutidoFinanciamento, P) M(Inteiro, quantidade, P) M(Inteiro, tipo, P) M(Texto, valorRepasse, P)  \
  M(Texto, valorUnitario, P)
SOAP_CLASSE(ItemAgregadoOut, soap::TRemotable, PARCEIROFI_ItemAgregadoOut, 0)

#define PARCEIROFI_SisDiaIncidenciaOut(M)                                                                  \
  M(Texto, brinde, P) M(Texto, embutidoFinanciamento, P) M(Texto, incidencia, P) M(Texto, tipoRetorno, P)     \
  M(Texto, valorRepasse, P) M(Texto, valorVenda, P)
SOAP_CLASSE(SisDiaIncidenciaOut, soap::TRemotable, PARCEIROFI_SisDiaIncidenciaOut, 0)

#define PARCEIROFI_ReceitaFinanceiraOut(M)                                                                 \
  M(Texto, dataPrevisaoRecebimento, P) M(Texto, dataRecebimento, P) M(Inteiro, tipo, P) M(Texto, valor, P)    \
  M(Texto, valorDescontosGerais, P) M(Texto, valorRetencaoCSSL, P) M(Texto, valorRetencaoIR, P)               \
  M(Texto, valorRetencaoPISCOFINS, P)
SOAP_CLASSE(ReceitaFinanceiraOut, soap::TRemotable, PARCEIROFI_ReceitaFinanceiraOut, 0)

#define PARCEIROFI_VendaCompletaOut(M)                                                                     \
  M(Inteiro, anoFabricacao, P) M(Inteiro, anoModelo, P) M(Texto, chassi, P) M(Texto, codigoCor, P)            \
  M(Texto, codigoLojaDMS, P) M(Texto, codigoModelo, P) M(Inteiro, codigoProposta, P)                          \
  M(Inteiro, codigoPropostaDMS, P) M(Texto, cpfCNPJ, P) M(Texto, cpfVendedor, P)                              \
  M(Texto, dataAutorizacaoFaturamento, P) M(Texto, dataCancelamento, P) M(Texto, dataFechamento, P)           \
  M(Texto, dataNotaVendaDMS, P) M(Texto, dataVenda, P) M(Texto, descricaoCor, P) M(Texto, descricaoModelo, P) \
  M(Obj<FichaCadastralPFOut>, fichaPF, P) M(Obj<FichaCadastralPJOut>, fichaPJ, P)                             \
  M(Inteiro, fonteFinanciamento, P) M(Lista<SisDiaIncidenciaOut>, incidencias, PR)                            \
  M(Lista<ItemAgregadoOut>, itensAgregados, PR) M(Texto, nomeCliente, P) M(Texto, observacao, P)              \
  M(Inteiro, origemVeiculo, P) M(Texto, pacoteBasico, P) M(Texto, pacoteOpcionais, P) M(Texto, placa, P)      \
  M(Inteiro, quantidadePortas, P) M(Lista<ReceitaFinanceiraOut>, receitasFinanceiras, PR)                     \
  M(Texto, telefoneCliente, P) M(Texto, tipoPessoa, P) M(Texto, tipoVeiculo, P)                               \
  M(Obj<PropostaCreditoOut>, ultimaPropostaCredito, P) M(Texto, valorEntradaEspecie, P)                       \
  M(Texto, valorEntradaVU, P) M(Texto, valorNotaFiscal, P) M(Texto, valorTroco, P) M(Texto, valorVeiculo, P)
SOAP_CLASSE(VendaCompletaOut, soap::TRemotable, PARCEIROFI_VendaCompletaOut, 0)

// Result namespace.
#define PARCEIROFI_FIResult(M) M(Texto, message_, P) M(Inteiro, statusCode, soap::mfOpcional | soap::mfQualificado)
SOAP_CLASSE(FIResult, soap::TRemotable, PARCEIROFI_FIResult, 0)
#define PARCEIROFI_StatusVendaResult(M) M(Inteiro, statusVenda, P)
SOAP_CLASSE(StatusVendaResult, FIResult, PARCEIROFI_StatusVendaResult, 0)
#define PARCEIROFI_VendasAbertasResult(M) M(Lista<VeiculoOut>, vendas, PR)
SOAP_CLASSE(VendasAbertasResult, FIResult, PARCEIROFI_VendasAbertasResult, 0)
#define PARCEIROFI_FechamentoVendaResult(M) M(Lista<VendaCompletaOut>, vendas, PR)
SOAP_CLASSE(FechamentoVendaResult, FIResult, PARCEIROFI_FechamentoVendaResult, 0)

// The array types, each a list of the record its name ends in.
using Array_Of_EnderecoIn = std::vector<std::unique_ptr<EnderecoIn>>;
using Array_Of_ReferenciaBancariaIn = std::vector<std::unique_ptr<ReferenciaBancariaIn>>;
using Array_Of_ReferenciaPessoalIn = std::vector<std::unique_ptr<ReferenciaPessoalIn>>;
using Array_Of_FornecedorIn = std::vector<std::unique_ptr<FornecedorIn>>;
using Array_Of_VeiculoOut = std::vector<std::unique_ptr<VeiculoOut>>;
using Array_Of_VendaCompletaOut = std::vector<std::unique_ptr<VendaCompletaOut>>;
using Array_Of_SisDiaIncidenciaOut = std::vector<std::unique_ptr<SisDiaIncidenciaOut>>;
using Array_Of_ItemAgregadoOut = std::vector<std::unique_ptr<ItemAgregadoOut>>;
using Array_Of_ReceitaFinanceiraOut = std::vector<std::unique_ptr<ReceitaFinanceiraOut>>;
using Array_Of_EnderecoOut = std::vector<std::unique_ptr<EnderecoOut>>;
using Array_Of_ReferenciaBancariaOut = std::vector<std::unique_ptr<ReferenciaBancariaOut>>;
using Array_Of_ReferenciaPessoalOut = std::vector<std::unique_ptr<ReferenciaPessoalOut>>;
using Array_Of_FornecedorOut = std::vector<std::unique_ptr<FornecedorOut>>;

// The services. Each operation reports its outcome in the result (statusCode, message_); a null
// header or record goes as xsi:nil. The result is null when the answer carries none.
class StatusPortType {
 public:
  // Virtual because GetStatusPortType returns the client as a pointer to this base, and deleting
  // it that way must run the client's destructor.
  virtual ~StatusPortType() = default;
  // Takes nothing but the header, so the answer depends on no sale or order number. Check the
  // returned pointer before reading statusCode.
  virtual std::unique_ptr<FIResult> status(const FIHeader *header) = 0;
  // The version has no member of its own: the result is a plain FIResult, with just message_ and
  // statusCode to carry the answer.
  virtual std::unique_ptr<FIResult> getVersion(const FIHeader *header) = 0;
};

// Operations on a sale, told apart by which number they take: propostaID or numeroPedidoDMS. Both
// are qint32, so passing one for the other compiles without a word. The clients keep no state
// between calls beyond the connection object, so a sale's identity has to be given again each
// time.
class VendaPortType {
 public:
  virtual ~VendaPortType() = default;
  // The one operation that identifies the sale by propostaID alone; most others here take
  // numeroPedidoDMS.
  virtual std::unique_ptr<FIResult> reabrirVenda(const FIHeader *header, qint32 propostaID) = 0;
  // The order number comes before the invoice number. dataFaturamento is passed on as the text it
  // is, with no check or conversion of its format on the way, so the caller must already have it
  // in the partner's form.
  virtual std::unique_ptr<FIResult> faturaPedido(const FIHeader *header, qint32 numeroPedidoDMS,
                                                 qint32 numeroNotaFiscal, const QString &dataFaturamento) = 0;
  // The result holds two numbers that should not be confused: statusCode, inherited from FIResult,
  // is the outcome of the call, and statusVenda is the member this result adds.
  virtual std::unique_ptr<StatusVendaResult> statusVenda(const FIHeader *header, qint32 numeroPedidoDMS) = 0;
  // One order number goes in, but the result's vendas is a list, so the caller has to handle none,
  // one or several VendaCompletaOut records. Each can hold nested forms, aggregate items, receipts
  // and the last credit proposal, and any of these may be unset.
  virtual std::unique_ptr<FechamentoVendaResult> fechaVenda(const FIHeader *header, qint32 numeroPedidoDMS) = 0;
  // Sends a status and a message along with both numbers, propostaID first and numeroPedidoDMS
  // second. With three qint32 parameters around a text, the order is easy to get wrong and the
  // compiler will not object.
  virtual std::unique_ptr<FIResult> fechaVendaConfirma(const FIHeader *header, qint32 status, const QString &mensagem,
                                                       qint32 propostaID, qint32 numeroPedidoDMS,
                                                       const QString &chassi) = 0;
  // Has the same signature as cancelaVenda; the operation name sent is the only difference between
  // the two calls.
  virtual std::unique_ptr<FIResult> cancelaPedido(const FIHeader *header, qint32 numeroPedidoDMS) = 0;
  // Each form has its own place, fichaPF and then fichaPJ, and one that does not apply is passed
  // as null rather than left out, because the argument list always has four entries. The records
  // are taken as const pointers and remain the caller's, so they must stay alive until the call
  // returns.
  virtual std::unique_ptr<FIResult> iniciaVenda(const FIHeader *header, const VeiculoIn *veiculo,
                                                const FichaCadastralPFIn *fichaPF,
                                                const FichaCadastralPJIn *fichaPJ) = 0;
  // Lists the sales as VeiculoOut records, whose members are all text. The propostaId found there
  // therefore has to be converted before it can be used as the qint32 propostaID of reabrirVenda.
  virtual std::unique_ptr<VendasAbertasResult> vendasEmAndamento(const FIHeader *header) = 0;
  virtual std::unique_ptr<FIResult> cancelaVenda(const FIHeader *header, qint32 numeroPedidoDMS) = 0;
  // Takes the same two numbers as faturaPedido, in the same order, but no date.
  virtual std::unique_ptr<FIResult> cancelaFaturamento(const FIHeader *header, qint32 numeroPedidoDMS,
                                                       qint32 numeroNotaFiscal) = 0;
};

// The five namespaces, all on the partner's domain; the four type namespaces end in /xsd.
struct TNamespaces {
  // The order matters: NamespacesParceiro fills these by position. servico goes to the interfaces,
  // and the other four are picked per class by Ns in the source file.
  QString servico, parametros, resultados, entrada, saida;
};
// Only builds text and touches no registry; Registra calls it with its own domain to get the
// namespaces it registers under.
TNamespaces NamespacesParceiro(const QString &dominio);

// Registers both interfaces and every class and array type.
void Registra(const QString &dominio);
// Call Registra beforehand, since the client is created with just the interface name and this
// address. The address is the endpoint to call, not the domain that the namespaces are made from.
std::unique_ptr<StatusPortType> GetStatusPortType(const QString &endereco);
// Same rules as for the status service; the two clients are independent objects, even when given
// the same address.
std::unique_ptr<VendaPortType> GetVendaPortType(const QString &endereco);

}  // namespace ParceiroFI
