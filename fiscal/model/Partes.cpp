/*
 * Normalises the texts of the invoice's parts at the moment they are assigned, so the stored
 * fields already hold the converted form. Names and addresses go through a text cleaner, while
 * taxpayer numbers go through completion helpers chosen by the kind of number. Each setter works
 * on one field and keeps no copy of the text as given.
 */
#include "fiscal/model/Partes.h"

#include "common/zynutils/TextoXML.h"
#include "common/zynutils/Textos.h"
#include "fiscal/model/Rotinas.h"

namespace uNotaFiscalEletronicaObj {

void TIde::SetnatOp(const QString &Valor) { FnatOp = TextoLimpo(Valor); }
void TIde::SetxJust(const QString &Valor) { FxJust = TextoLimpo(Valor); }

void TEndereco::SetxCpl(const QString &Valor) { FxCpl = TextoLimpo(Valor); }
void TEndereco::Setnro(const QString &Valor) { Fnro = TextoLimpo(Valor); }
void TEndereco::SetxLgr(const QString &Valor) { FxLgr = TextoLimpo(Valor); }
void TEndereco::SetxMun(const QString &Valor) { FxMun = TextoLimpo(Valor); }
void TEndereco::SetUF(const QString &Valor) { FUF = TextoLimpo(Valor); }
void TEndereco::SetxBairro(const QString &Valor) { FxBairro = TextoLimpo(Valor); }
void TEndereco::SetxPais(const QString &Valor) { FxPais = TextoLimpo(Valor); }

void TEmitente::SetxNome(const QString &Valor) { FxNome = TextoLimpo(Valor); }
void TEmitente::SetxFant(const QString &Valor) { FxFant = TextoLimpo(Valor); }
void TEmitente::SetCNPJ(const QString &Valor) { FCNPJ = CompletaCNPJ(Valor); }
void TEmitente::SetCPF(const QString &Valor) { FCPF = CompletaCPF(Valor); }
void TEmitente::SetEmail(const QString &Valor) { FEmail = TextoLimpo(Valor); }

// TipoPessoa is read at the time of this call, so it must be set first; changing it later does not
// convert the stored number again.
void TDestinatario::SetCNPJCPF(const QString &Valor) {
  FCNPJCPF = CompletaPorPessoa(Valor, TipoPessoa);
}
void TDestinatario::SetIE(const QString &Valor) { FIE = ZynUtils::RetiraEspacos(Valor); }
void TDestinatario::SetxNome(const QString &Valor) {
  FxNome = ZynUtils::TrataTextoXML(Valor, QStringLiteral("&"), true);
}
void TDestinatario::SetEmail(const QString &Valor) { FEmail = TextoLimpo(Valor); }

void TautXML::SetCNPJCPF(const QString &Valor) {
  // A blank value leaves the number already held, so this setter cannot clear it.
  if (ZynUtils::RetiraEspacos(Valor).isEmpty()) return;
  // The length is taken from the value as given, blanks and punctuation included: 11 characters or
  // fewer complete as a CPF, 12 or more as a CNPJ.
  FCNPJCPF = Valor.size() > 11 ? CompletaCNPJ(Valor) : CompletaCPF(Valor);
}

void TLocal::SetLogradouro(const QString &Valor) { FLogradouro = TextoLimpo(Valor); }
void TLocal::SetBairro(const QString &Valor) { FBairro = TextoLimpo(Valor); }
void TLocal::SetNomeMunicipio(const QString &Valor) { FNomeMunicipio = TextoLimpo(Valor); }
void TLocal::SetComplemento(const QString &Valor) { FComplemento = TextoLimpo(Valor); }
void TLocal::SetNome(const QString &Valor) { FNome = TextoLimpo(Valor); }

void TCompra::SetxPed(const QString &Valor) { FxPed = TextoLimpo(Valor); }

}  // namespace uNotaFiscalEletronicaObj
