// The invoice model: defaults of a new document and item, every setter rule, the access key and
// the contingency code.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal/model/uNotaFiscalEletronicaObj.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

using namespace uNotaFiscalEletronicaObj;

// The values a caller gets without setting anything. Code that fills an invoice may leave these
// fields alone, so a changed default changes the documents it produces.
TEST(NotaFiscalEletronica, NovaNotaENovoItemTrazemOsPadroes) {
  TNotaFiscalEletronica nota;
  EXPECT_TRUE(nota.PreencherXPag);
  EXPECT_EQ(nota.ImpCRT, u"N");
  EXPECT_EQ(nota.Versao, tv110);
  // Joined with "or" so that a single one of the three flags starting true fails the check.
  EXPECT_FALSE(nota.ImpValDesc || nota.GeraTagsReforma || nota.Vigencia_NT2023_004);
  EXPECT_TRUE(nota.Produtos.empty() && nota.Titulos.empty() && nota.Pag.empty() &&
              nota.ObsCont.empty() && nota.AutXML.empty() && nota.InfIntermed.empty() &&
              nota.ObsFisco.empty() && nota.Identificacao.NFref.empty());
  // The freight and recipient person types matter beyond their own value: they choose the padding
  // width of the CNPJ/CPF setters tested below, so an untouched document pads to 14.
  EXPECT_EQ(nota.Frete.modFrete, pcEmitente);
  EXPECT_EQ(nota.Frete.TipoPessoa, tpPessoaJuridica);
  EXPECT_EQ(nota.Destinatario.TipoPessoa, tpPessoaJuridica);
  EXPECT_EQ(nota.TotalICMS.vNF, 0);
  // Empty only until the setter runs: SetCNPJ with an empty text stores fourteen zeros, so "never
  // set" and "set to empty" can be told apart.
  EXPECT_EQ(nota.Emitente.CNPJ(), u"");

  TProduto item;
  EXPECT_TRUE(item.IndicadorEscala);
  // Red is held by pointer and starts null, so code that reads it has to check first or create it,
  // as the next test does.
  EXPECT_EQ(item.Imposto.Red, nullptr);
  EXPECT_TRUE(item.NVE.isEmpty());
  EXPECT_EQ(item.veicProd.tpOp, toVendaConcessionaria);
  EXPECT_EQ(item.vProd, 0);
  // The same distinction as with the CNPJ: unset reads "", while SetCST with an empty text stores
  // "00".
  EXPECT_EQ(item.Imposto.ICMS.CST(), u"");
}

// The IBS/CBS group of the item and the one inside its header are separate objects, and so are
// the regular and government-purchase groups directly under the item's taxes.
TEST(NotaFiscalEletronica, GruposDaReformaSaoObjetosDistintos) {
  TProduto item;
  // Distinct values go into the look-alike groups, so that a shared object would show up as a
  // wrong number in one of the reads below.
  item.Imposto.IBSCBS.vBC = 100;
  item.Imposto.IBSCBS.TribRegular.vTribRegCBS = 1;
  item.Imposto.TribRegular.vTribRegCBS = 2;
  EXPECT_EQ(item.Imposto.TribNFe.GIBSCBS.vBC, 0);
  EXPECT_EQ(item.Imposto.TribNFe.GIBSCBS.TribRegular.vTribRegCBS, 0);
  // Still 1 after 2 was written to the group directly under Imposto; had they been one object, the
  // later write would have won.
  EXPECT_EQ(item.Imposto.IBSCBS.TribRegular.vTribRegCBS, 1);
  // Creating the optional Red of the item must not touch the Red inside IBSUF, which is a plain
  // member and keeps its zero.
  item.Imposto.Red = std::make_unique<TRed>();
  item.Imposto.Red->pRedAliqUF = 5;
  EXPECT_EQ(item.Imposto.IBSCBS.IBSUF.Red.pRedAliqUF, 0);
}

namespace {

// One row of the setter table: a label printed on failure, a function that sets and reads back,
// the value given and the value expected.
struct CasoSetter {
  const char *propriedade;
  std::function<QString(TNotaFiscalEletronica &, const QString &)> atribuiELe;
  QString valor;
  QString esperado;
};

// Sets the value on a fresh document and gives back what the property holds.
template <class Set, class Get>
std::function<QString(TNotaFiscalEletronica &, const QString &)> Via(Set set, Get get) {
  // The two lambdas are captured by copy because set and get are parameters of Via and are gone by
  // the time the table is run. Being a template, Via accepts the generic lambdas, each of which
  // has its own type.
  return [set, get](TNotaFiscalEletronica &n, const QString &v) {
    set(n, v);
    return get(n);
  };
}

// Gives the first product and creates it when the invoice has none, so the setter and the getter
// of a row reach the same object.
TProduto &Item(TNotaFiscalEletronica &n) {
  if (n.Produtos.empty()) n.Produtos.push_back(std::make_unique<TProduto>());
  return *n.Produtos.front();
}

}  // namespace

// Padding widths differ by field. The recipient's and the carrier's follow TipoPessoa: "123"
// becomes 14 digits for a company and 11 for an individual, and for the recipient's tpOutros 11 as
// well. AutXML goes by length, blanks included: " 12 " has four characters and gets seven zeros,
// while twelve digits are padded to 14. In the carrier and in AutXML a value of blanks alone is
// ignored and the earlier number stays.
TEST(NotaFiscalEletronica, CadaRegraDeSetter) {
  // One text that exercises each cleaning step: blanks at both ends, a cedilla, an ordinal sign,
  // an ampersand and a tab.
  const QString sujo = QStringLiteral("  Peça nº 1 & Cia\t ");
  // The ordinal sign becomes "o" and the ampersand "e". The tab turns into a blank first and is
  // then trimmed with the others. Letter case is kept, as the UF row shows with "sp". In the
  // additional information each line break character becomes one blank, so a CR LF pair leaves
  // two.
  const QString limpo = QStringLiteral("Peca no 1 e Cia");
  // One digit more than a CNPJ has; it must come back whole and not shortened to 14.
  const QString cnpj15 = QStringLiteral("123456789012345");
  // clang-format off
  const CasoSetter casos[] = {
    // Cleaned texts: accents folded, "&" written as "e", control characters blank, trimmed.
    {"Identificacao.natOp", Via([](auto &n, auto &v) { n.Identificacao.SetnatOp(v); }, [](auto &n) { return n.Identificacao.natOp(); }), sujo, limpo},
    {"Identificacao.xJust", Via([](auto &n, auto &v) { n.Identificacao.SetxJust(v); }, [](auto &n) { return n.Identificacao.xJust(); }), sujo, limpo},
    {"Emitente.xNome", Via([](auto &n, auto &v) { n.Emitente.SetxNome(v); }, [](auto &n) { return n.Emitente.xNome(); }), sujo, limpo},
    {"Emitente.xFant", Via([](auto &n, auto &v) { n.Emitente.SetxFant(v); }, [](auto &n) { return n.Emitente.xFant(); }), sujo, limpo},
    {"Emitente.Email", Via([](auto &n, auto &v) { n.Emitente.SetEmail(v); }, [](auto &n) { return n.Emitente.Email(); }), sujo, limpo},
    {"Emitente.enderEmit.xLgr", Via([](auto &n, auto &v) { n.Emitente.enderEmit.SetxLgr(v); }, [](auto &n) { return n.Emitente.enderEmit.xLgr(); }), sujo, limpo},
    {"Emitente.enderEmit.nro", Via([](auto &n, auto &v) { n.Emitente.enderEmit.Setnro(v); }, [](auto &n) { return n.Emitente.enderEmit.nro(); }), sujo, limpo},
    {"Emitente.enderEmit.xCpl", Via([](auto &n, auto &v) { n.Emitente.enderEmit.SetxCpl(v); }, [](auto &n) { return n.Emitente.enderEmit.xCpl(); }), sujo, limpo},
    {"Emitente.enderEmit.xBairro", Via([](auto &n, auto &v) { n.Emitente.enderEmit.SetxBairro(v); }, [](auto &n) { return n.Emitente.enderEmit.xBairro(); }), sujo, limpo},
    {"Emitente.enderEmit.xMun", Via([](auto &n, auto &v) { n.Emitente.enderEmit.SetxMun(v); }, [](auto &n) { return n.Emitente.enderEmit.xMun(); }), sujo, limpo},
    {"Destinatario.enderDest.UF", Via([](auto &n, auto &v) { n.Destinatario.enderDest.SetUF(v); }, [](auto &n) { return n.Destinatario.enderDest.UF(); }), QStringLiteral(" sp "), QStringLiteral("sp")},
    {"Destinatario.enderDest.xPais", Via([](auto &n, auto &v) { n.Destinatario.enderDest.SetxPais(v); }, [](auto &n) { return n.Destinatario.enderDest.xPais(); }), sujo, limpo},
    {"Destinatario.Email", Via([](auto &n, auto &v) { n.Destinatario.SetEmail(v); }, [](auto &n) { return n.Destinatario.Email(); }), sujo, limpo},
    {"LocalEntrega.Logradouro", Via([](auto &n, auto &v) { n.LocalEntrega.SetLogradouro(v); }, [](auto &n) { return n.LocalEntrega.Logradouro(); }), sujo, limpo},
    {"LocalEntrega.Bairro", Via([](auto &n, auto &v) { n.LocalEntrega.SetBairro(v); }, [](auto &n) { return n.LocalEntrega.Bairro(); }), sujo, limpo},
    {"LocalRetirada.NomeMunicipio", Via([](auto &n, auto &v) { n.LocalRetirada.SetNomeMunicipio(v); }, [](auto &n) { return n.LocalRetirada.NomeMunicipio(); }), sujo, limpo},
    {"LocalRetirada.Complemento", Via([](auto &n, auto &v) { n.LocalRetirada.SetComplemento(v); }, [](auto &n) { return n.LocalRetirada.Complemento(); }), sujo, limpo},
    {"LocalRetirada.Nome", Via([](auto &n, auto &v) { n.LocalRetirada.SetNome(v); }, [](auto &n) { return n.LocalRetirada.Nome(); }), sujo, limpo},
    {"Compra.xPed", Via([](auto &n, auto &v) { n.Compra.SetxPed(v); }, [](auto &n) { return n.Compra.xPed(); }), sujo, limpo},
    {"Frete.xNome", Via([](auto &n, auto &v) { n.Frete.SetxNome(v); }, [](auto &n) { return n.Frete.xNome(); }), sujo, limpo},
    {"Frete.xEnder", Via([](auto &n, auto &v) { n.Frete.SetxEnder(v); }, [](auto &n) { return n.Frete.xEnder(); }), sujo, limpo},
    {"Frete.xMun", Via([](auto &n, auto &v) { n.Frete.SetxMun(v); }, [](auto &n) { return n.Frete.xMun(); }), sujo, limpo},
    {"Produto.cProd", Via([](auto &n, auto &v) { Item(n).SetcProd(v); }, [](auto &n) { return Item(n).cProd(); }), sujo, limpo},
    {"Produto.xProd", Via([](auto &n, auto &v) { Item(n).SetxProd(v); }, [](auto &n) { return Item(n).xProd(); }), sujo, limpo},
    {"Produto.xPed", Via([](auto &n, auto &v) { Item(n).SetxPed(v); }, [](auto &n) { return Item(n).xPed(); }), sujo, limpo},
    {"Produto.infAdProd", Via([](auto &n, auto &v) { Item(n).SetinfAdProd(v); }, [](auto &n) { return Item(n).infAdProd(); }), QStringLiteral("10,5% à vista & já."), QStringLiteral("10,5% a vista e ja.")},
    {"Produto.veicProd.xCor", Via([](auto &n, auto &v) { Item(n).veicProd.SetxCor(v); }, [](auto &n) { return Item(n).veicProd.xCor(); }), QStringLiteral("Prata Metálico"), QStringLiteral("Prata Metalico")},
    // The recipient's name keeps its ampersand; the fiscal note keeps it too, the complementary
    // information does not; both go on one line.
    {"Destinatario.xNome", Via([](auto &n, auto &v) { n.Destinatario.SetxNome(v); }, [](auto &n) { return n.Destinatario.xNome(); }), sujo, QStringLiteral("Peca no 1 & Cia")},
    {"infAdFisco", Via([](auto &n, auto &v) { n.SetinfAdFisco(v); }, [](auto &n) { return n.infAdFisco(); }), QStringLiteral("A & B\r\nC\rD\nE"), QStringLiteral("A & B  C D E")},
    {"infCpl", Via([](auto &n, auto &v) { n.SetinfCpl(v); }, [](auto &n) { return n.infCpl(); }), QStringLiteral("A & B\r\nC\rD\nE"), QStringLiteral("A e B  C D E")},
    // CNPJ and CPF: left-padded with zeros, never cut (cut, a wrong number passed for another one).
    {"Emitente.CNPJ vazio", Via([](auto &n, auto &v) { n.Emitente.SetCNPJ(v); }, [](auto &n) { return n.Emitente.CNPJ(); }), QString(), QStringLiteral("00000000000000")},
    {"Emitente.CNPJ longo", Via([](auto &n, auto &v) { n.Emitente.SetCNPJ(v); }, [](auto &n) { return n.Emitente.CNPJ(); }), cnpj15, cnpj15},
    {"Emitente.CPF", Via([](auto &n, auto &v) { n.Emitente.SetCPF(v); }, [](auto &n) { return n.Emitente.CPF(); }), QStringLiteral("123"), QStringLiteral("00000000123")},
    {"Destinatario.CNPJCPF juridica", Via([](auto &n, auto &v) { n.Destinatario.SetCNPJCPF(v); }, [](auto &n) { return n.Destinatario.CNPJCPF(); }), QStringLiteral("123"), QStringLiteral("00000000000123")},
    {"Destinatario.CNPJCPF juridica longo", Via([](auto &n, auto &v) { n.Destinatario.SetCNPJCPF(v); }, [](auto &n) { return n.Destinatario.CNPJCPF(); }), cnpj15, cnpj15},
    {"Destinatario.CNPJCPF fisica", Via([](auto &n, auto &v) { n.Destinatario.TipoPessoa = tpPessoaFisica; n.Destinatario.SetCNPJCPF(v); }, [](auto &n) { return n.Destinatario.CNPJCPF(); }), QStringLiteral("123"), QStringLiteral("00000000123")},
    {"Destinatario.CNPJCPF fisica com CNPJ", Via([](auto &n, auto &v) { n.Destinatario.TipoPessoa = tpPessoaFisica; n.Destinatario.SetCNPJCPF(v); }, [](auto &n) { return n.Destinatario.CNPJCPF(); }), QStringLiteral("11222333000181"), QStringLiteral("11222333000181")},
    {"Destinatario.CNPJCPF outros", Via([](auto &n, auto &v) { n.Destinatario.TipoPessoa = tpOutros; n.Destinatario.SetCNPJCPF(v); }, [](auto &n) { return n.Destinatario.CNPJCPF(); }), QStringLiteral("123"), QStringLiteral("00000000123")},
    // The person type in force when the value is set decides; changing it later does not re-pad.
    {"Destinatario.CNPJCPF tipo depois", Via([](auto &n, auto &v) { n.Destinatario.SetCNPJCPF(v); n.Destinatario.TipoPessoa = tpPessoaFisica; }, [](auto &n) { return n.Destinatario.CNPJCPF(); }), QStringLiteral("123"), QStringLiteral("00000000000123")},
    {"Frete.CNPFCPF CPF como juridica", Via([](auto &n, auto &v) { n.Frete.SetCNPFCPF(v); }, [](auto &n) { return n.Frete.CNPFCPF(); }), QStringLiteral("12345678901"), QStringLiteral("00012345678901")},
    {"Frete.CNPFCPF fisica", Via([](auto &n, auto &v) { n.Frete.TipoPessoa = tpPessoaFisica; n.Frete.SetCNPFCPF(v); }, [](auto &n) { return n.Frete.CNPFCPF(); }), QStringLiteral("123"), QStringLiteral("00000000123")},
    {"Frete.CNPFCPF brancos", Via([](auto &n, auto &v) { n.Frete.SetCNPFCPF(QStringLiteral("1")); n.Frete.SetCNPFCPF(v); }, [](auto &n) { return n.Frete.CNPFCPF(); }), QStringLiteral("   "), QStringLiteral("00000000000001")},
    {"autXML brancos", Via([](auto &n, auto &v) { n.AutXML.push_back(std::make_unique<TautXML>()); n.AutXML[0]->SetCNPJCPF(QStringLiteral("7")); n.AutXML[0]->SetCNPJCPF(v); }, [](auto &n) { return n.AutXML[0]->CNPJCPF(); }), QStringLiteral("   "), QStringLiteral("00000000007")},
    {"autXML CPF", Via([](auto &n, auto &v) { n.AutXML.push_back(std::make_unique<TautXML>()); n.AutXML[0]->SetCNPJCPF(v); }, [](auto &n) { return n.AutXML[0]->CNPJCPF(); }), QStringLiteral("12345678901"), QStringLiteral("12345678901")},
    {"autXML CNPJ", Via([](auto &n, auto &v) { n.AutXML.push_back(std::make_unique<TautXML>()); n.AutXML[0]->SetCNPJCPF(v); }, [](auto &n) { return n.AutXML[0]->CNPJCPF(); }), QStringLiteral("123456789012"), QStringLiteral("00123456789012")},
    {"autXML curto com brancos", Via([](auto &n, auto &v) { n.AutXML.push_back(std::make_unique<TautXML>()); n.AutXML[0]->SetCNPJCPF(v); }, [](auto &n) { return n.AutXML[0]->CNPJCPF(); }), QStringLiteral(" 12 "), QStringLiteral("0000000 12 ")},
    // State registrations lose every blank.
    {"Destinatario.IE", Via([](auto &n, auto &v) { n.Destinatario.SetIE(v); }, [](auto &n) { return n.Destinatario.IE(); }), QStringLiteral(" 110 042 490 114 "), QStringLiteral("110042490114")},
    {"Frete.IE", Via([](auto &n, auto &v) { n.Frete.SetIE(v); }, [](auto &n) { return n.Frete.IE(); }), QStringLiteral("110 042"), QStringLiteral("110042")},
    // Codes padded, never cut: a longer one is a wrong code, not another valid one.
    {"NCM longo", Via([](auto &n, auto &v) { Item(n).SetNCM(v); }, [](auto &n) { return Item(n).NCM(); }), QStringLiteral("8703231090"), QStringLiteral("8703231090")},
    {"NCM de 8", Via([](auto &n, auto &v) { Item(n).SetNCM(v); }, [](auto &n) { return Item(n).NCM(); }), QStringLiteral("87032310"), QStringLiteral("87032310")},
    {"NCM curto", Via([](auto &n, auto &v) { Item(n).SetNCM(v); }, [](auto &n) { return Item(n).NCM(); }), QStringLiteral("87"), QStringLiteral("87")},
    {"ICMS.CST de 1", Via([](auto &n, auto &v) { Item(n).Imposto.ICMS.SetCST(v); }, [](auto &n) { return Item(n).Imposto.ICMS.CST(); }), QStringLiteral("0"), QStringLiteral("00")},
    {"ICMS.CST vazio", Via([](auto &n, auto &v) { Item(n).Imposto.ICMS.SetCST(v); }, [](auto &n) { return Item(n).Imposto.ICMS.CST(); }), QString(), QStringLiteral("00")},
    {"ICMS.CSOSN", Via([](auto &n, auto &v) { Item(n).Imposto.ICMS.SetCST(v); }, [](auto &n) { return Item(n).Imposto.ICMS.CST(); }), QStringLiteral("102"), QStringLiteral("102")},
    {"ICMS.CST de 4", Via([](auto &n, auto &v) { Item(n).Imposto.ICMS.SetCST(v); }, [](auto &n) { return Item(n).Imposto.ICMS.CST(); }), QStringLiteral("1020"), QStringLiteral("1020")},
    {"IPI.CST de 1", Via([](auto &n, auto &v) { Item(n).Imposto.IPI.SetCST(v); }, [](auto &n) { return Item(n).Imposto.IPI.CST(); }), QStringLiteral("5"), QStringLiteral("05")},
    {"IPI.CST de 3", Via([](auto &n, auto &v) { Item(n).Imposto.IPI.SetCST(v); }, [](auto &n) { return Item(n).Imposto.IPI.CST(); }), QStringLiteral("500"), QStringLiteral("500")},
  };
  // clang-format on
  for (const CasoSetter &c : casos) {
    // A new invoice for each row, so that neither a person type nor a product left by one row can
    // influence the next.
    TNotaFiscalEletronica nota;
    EXPECT_EQ(c.atribuiELe(nota, c.valor), c.esperado) << c.propriedade;
  }
}

// Digits are weighted from the right starting at 2, and the sum is taken modulo 11. The digit is
// 11 minus the remainder, with remainders 0 and 1 giving 0. The second argument is the highest
// weight, after which the weights start again; the third asks for the bare remainder.
TEST(NotaFiscalEletronica, DigitoModulo11) {
  struct Caso {
    const char *digitos;
    bool resto;
    const char *esperado;
  };
  // The second CNPJ row carries the first check digit, 9, at its end, since the second digit is
  // computed over thirteen digits. Its sum is 417, remainder 10, hence 1. An empty text sums to
  // zero and gives "0".
  const Caso casos[] = {
      {"4321", false, "4"},           // 1x2 + 2x3 + 3x4 + 4x5 = 40, remainder 7
      {"4321", true, "7"},            // the remainder itself
      {"999999990001", false, "9"},   // first check digit of the test CNPJ 99999999000191
      {"9999999900019", false, "1"},  // and its second
      {"62", false, "0"},             // 2x2 + 6x3 = 22: remainder 0
      {"6", false, "0"},              // 12: remainder 1
      {"", false, "0"},
      // Weights restart at 2 after 9: the ninth digit from the right weighs 2 again.
      {"100000000", false, "9"},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(CalculaDVModulo11(QString::fromLatin1(c.digitos), 9, c.resto), QLatin1String(c.esperado))
        << c.digitos;
  // A dot or a blank is refused and not skipped; skipping it would shift the weights and yield a
  // digit for some other number.
  EXPECT_THROW(CalculaDVModulo11(QStringLiteral("12.3"), 9, false), runtime::EConvertError);
  EXPECT_THROW(CalculaDVModulo11(QStringLiteral("12 3"), 9, false), runtime::EConvertError);
}

namespace {

// The example document: state 35, May 2024, model 55, series 1, number 123, code 12345678.
void PreencheExemplo(TNotaFiscalEletronica &nota) {
  // The version decides the key's layout: 4.00 puts the emission type before an eight-digit code,
  // while 1.10 has a nine-digit code and no type.
  nota.Versao = tv400;
  nota.Identificacao.cUF = 35;
  // Only year and month enter the key, as 2405. The day, 07, appears in the contingency code.
  nota.Identificacao.dhEmi = runtime::EncodeDateTime(2024, 5, 7, 10, 30, 0);
  nota.Emitente.SetCNPJ(QStringLiteral("12345678000195"));
  nota.Identificacao.modNF = QStringLiteral("55");
  nota.Identificacao.serie = 1;
  nota.Identificacao.nNF = 123;
  // Normal emission gives the digit 1 at position 35 of the key; tests that need another type
  // override it after this call.
  nota.Identificacao.tpEmis = feNormal;
  nota.Identificacao.cNF = 12345678;
}

}  // namespace

// The plain example reads 35, 2405, 12345678000195, 55, 001, 000000123, 1, 12345678. Weighted from
// the right, these 43 digits sum to 643, remainder 5, so the check digit is 6. Both layouts come
// to 44 characters, because the digit that 1.10 lacks for the emission type goes to its wider
// code: 012345678.
TEST(NotaFiscalEletronica, ChaveDeAcessoPorLayoutEEmissao) {
  struct Caso {
    const char *nome;
    std::function<void(TNotaFiscalEletronica &)> ajusta;
    const char *chave;
  };
  const Caso casos[] = {
      {"4.00", [](auto &) {}, "35240512345678000195550010000001231123456786"},
      {"1.10: nine-digit code, no emission digit", [](auto &n) { n.Versao = tv110; },
       "35240512345678000195550010000001230123456788"},
      {"code of nine digits keeps its last eight", [](auto &n) { n.Identificacao.cNF = 123456789; },
       "35240512345678000195550010000001231234567896"},
      {"NFC-e in offline contingency",
       [](auto &n) {
         // Model and emission type change together here: the key shows 65 after the CNPJ and 9 in
         // front of the code.
         n.Identificacao.modNF = QStringLiteral("65");
         n.Identificacao.tpEmis = feContingenciaNFCE;
       },
       "35240512345678000195650010000001239123456784"},
  };
  for (const Caso &c : casos) {
    TNotaFiscalEletronica nota;
    PreencheExemplo(nota);
    // The adjustment runs after the example is filled in and before the first read, because the
    // first read builds the key and later ones keep it.
    c.ajusta(nota);
    const QString chave = nota.ChaveDeAcesso();
    EXPECT_EQ(chave, QLatin1String(c.chave)) << c.nome;
    // Building the key also stores its last digit in cDV, so the key has to be read before this
    // line.
    EXPECT_EQ(nota.Identificacao.cDV, chave.right(1).toInt()) << c.nome;
  }

  // The other emission types carry their own digit at position 35.
  const std::pair<TFormaEmissao, QChar> codigos[] = {
      {feContingenciaOFF, u'2'}, {feContingenciaSCAN, u'3'}, {feDPEC, u'4'},
      {feSVCAN, u'6'},           {feSVCRS, u'7'},         {feFSDA, u'5'}};
  for (auto [forma, digito] : codigos) {
    TNotaFiscalEletronica nota;
    PreencheExemplo(nota);
    nota.Identificacao.tpEmis = forma;
    // Index 34 is the 35th character: state 2, date 4, CNPJ 14, model 2, series 3 and number 9
    // come before it.
    EXPECT_EQ(nota.ChaveDeAcesso()[34], digito) << forma;
  }
}

// A key read from an existing document has to survive as it was, even where the invoice's data
// would give another one.
TEST(NotaFiscalEletronica, ChaveJaDefinidaNaoERefeita) {
  TNotaFiscalEletronica nota;
  PreencheExemplo(nota);
  // This key names another CNPJ, number and code than the example, so a rebuild would be noticed
  // at once.
  const QString lida = QStringLiteral("35240599999999000191550010000009991999999991");
  nota.SetChaveDeAcesso(lida);
  // Set to 3 on purpose although the key ends in 1: it shows that GeraChave leaves the stored
  // digit alone too when a key is already there.
  nota.Identificacao.cDV = 3;
  nota.GeraChave();
  EXPECT_EQ(nota.ChaveDeAcesso(), lida);
  EXPECT_EQ(nota.Identificacao.cDV, 3);

  // An empty key makes the next read build it from the data.
  nota.SetChaveDeAcesso(QString());
  // The rebuilt key is that of the example, and cDV moves from 3 to 6 along with it.
  EXPECT_EQ(nota.ChaveDeAcesso(), u"35240512345678000195550010000001231123456786");
  EXPECT_EQ(nota.Identificacao.cDV, 6);
}

TEST(NotaFiscalEletronica, CampoForaDaLarguraRecusaAChave) {
  // Each row breaks one field's fixed width: the series has 3 digits, the number 9, the model 2
  // and the state 2. An empty model is as wrong as a long one, and a negative number is refused as
  // well. One character too many or too few would shift all the fields behind it.
  const std::function<void(TNotaFiscalEletronica &)> ajustes[] = {
      [](auto &n) { n.Identificacao.serie = 1000; },
      [](auto &n) { n.Identificacao.nNF = 1000000000; },
      [](auto &n) { n.Identificacao.modNF = QStringLiteral("555"); },
      [](auto &n) { n.Identificacao.modNF.clear(); },
      [](auto &n) { n.Identificacao.cUF = 100; },
      [](auto &n) { n.Identificacao.nNF = -1; },
  };
  for (const auto &ajusta : ajustes) {
    // Built anew each time: a key left over from an earlier row would be kept and hide the
    // refusal.
    TNotaFiscalEletronica nota;
    PreencheExemplo(nota);
    ajusta(nota);
    try {
      nota.GeraChave();
      // Reached only if no exception came; the message then shows the key that should have been
      // refused.
      ADD_FAILURE() << "key built: " << nota.ChaveDeAcesso().toStdString();
    } catch (const runtime::Exception &e) {
      // Only the common prefix is checked, since the rest of the message varies with the field.
      EXPECT_TRUE(e.Message().startsWith(u"Chave de acesso inválida: ")) << e.Message().toStdString();
    }
    // The refusal must leave no trace: cDV keeps its initial 0, so no check digit is left from a
    // key that was not finished.
    EXPECT_EQ(nota.Identificacao.cDV, 0);
  }

  // A CNPJ stored with its punctuation, or with a digit too many, is kept as given and refused by
  // its width; cut to 14 the second gave a complete-looking key under another company's CNPJ.
  for (const char *cnpj : {"12.345.678/0001-95", "123456780001950"}) {
    // The first text has 18 characters and the second 15. The setter pads only what is shorter
    // than 14, so both reach GeraChave unchanged.
    TNotaFiscalEletronica nota;
    PreencheExemplo(nota);
    nota.Emitente.SetCNPJ(QString::fromLatin1(cnpj));
    try {
      nota.GeraChave();
      ADD_FAILURE() << cnpj << ": key built " << nota.ChaveDeAcesso().toStdString();
    } catch (const runtime::Exception &e) {
      // The message quotes the CNPJ exactly as it was given, so the user can find the wrong entry.
      EXPECT_EQ(e.Message(), QStringLiteral("Chave de acesso inválida: CNPJ \"%1\" deve ter 14 caracteres")
                                 .arg(QString::fromLatin1(cnpj)));
    }
  }
}

// The code splits into state 35, a 2, the CNPJ, the total in cents over 14 digits (1234.5 gives
// 00000000123450), a flag for ICMS, a flag for ST, the day 07 and a check digit. A flag is 2 for a
// zero amount and 1 for a positive one, hence "21" here. The 35 digits before the last sum to 387
// when weighted, remainder 2, so the check digit is 9.
TEST(NotaFiscalEletronica, DadosAdicionaisDeContingencia) {
  TNotaFiscalEletronica nota;
  PreencheExemplo(nota);
  nota.TotalICMS.vNF = 1234.5;
  nota.TotalICMS.vICMS = 0;
  nota.TotalICMS.vST = 10;
  EXPECT_EQ(nota.DadosAdicionais(), u"352123456780001950000000012345021079");
  // Built again from the current data on every read.
  nota.TotalICMS.vICMS = 0.01;
  // Index 31 is the ICMS flag, after 2 + 1 + 14 + 14 characters. One cent is enough to turn it
  // from 2 to 1. Unlike the access key, this code is not kept between reads.
  EXPECT_EQ(nota.DadosAdicionais().mid(31, 1), u"1");
}

// The contingency code has fixed positions as the key has: a CNPJ kept whole at 15 digits, or a
// total of a trillion, would shift the flags and the day by one and still look like a code.
TEST(NotaFiscalEletronica, DadosAdicionaisForaDaLarguraRecusados) {
  // A total of 1000000000000.00 is 15 digits in cents, one more than its field holds; the state
  // 100 has three digits where two fit.
  const struct {
    const char *campo;
    std::function<void(TNotaFiscalEletronica &)> ajusta;
  } casos[] = {
      {"CNPJ", [](auto &n) { n.Emitente.SetCNPJ(QStringLiteral("123456780001950")); }},
      {"vNF", [](auto &n) { n.TotalICMS.vNF = 1000000000000.0; }},
      {"cUF", [](auto &n) { n.Identificacao.cUF = 100; }},
  };
  for (const auto &c : casos) {
    TNotaFiscalEletronica nota;
    PreencheExemplo(nota);
    // A valid total comes first, so that the field adjusted in the next line is the one cause of
    // the refusal.
    nota.TotalICMS.vNF = 45.90;
    c.ajusta(nota);
    try {
      const QString dados = nota.DadosAdicionais();
      ADD_FAILURE() << c.campo << ": code built " << dados.toStdString();
    } catch (const runtime::Exception &e) {
      // The message must name the offending field right after the prefix. The blank after the name
      // keeps a longer field name from matching.
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Dados adicionais inválidos: %1 ").arg(QLatin1String(c.campo))))
          << e.Message().toStdString();
    }
  }
}
