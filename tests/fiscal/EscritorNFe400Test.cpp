// The layout 4.00 writer: every rule of the document, header, parties, totals, transport,
// billing, payment and closing groups checked by XPath on the written text, and every document
// that should be valid signed with a throw-away certificate and validated against the published
// schema. The items are written by a fixed item writer (prod, ICMS40, PISNT, COFINSNT).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <libxml/tree.h>

#include "fiscal/serializer/EscritorNFe400.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/PacoteEsquemas.h"

using namespace uNFeSerializer;
using namespace uNotaFiscalEletronicaObj;
using namespace escrita400;
using runtime::EncodeDateTime;

namespace {

// Shared by two rows that differ by one flag. Under homologation the writer swaps the CPF for the
// test CNPJ 99999999000191 and drops the IE, in the text and in the model alike. With
// TpFisProdRural set, the IE 987654321 survives although the CPF is still replaced. The IE is
// filled here so that both outcomes can be seen.
void CPFHomologacao(TNotaFiscalEletronica &n) {
  n.Identificacao.tpAmb = taHomologacao;
  n.Destinatario.TipoPessoa = tpPessoaFisica;
  n.Destinatario.SetCNPJCPF(QStringLiteral("12345678909"));
  n.Destinatario.SetIE(QStringLiteral("987654321"));
}

// Makes the recipient foreign while leaving the CFOP to the caller, because the CFOP outranks the
// address when ide/idDest is derived: 7102 gives 3, but 5102 gives 1 even with UF EX. It writes to
// the last item, so the document must still have one when this is called; a case that wants no
// items clears them afterwards.
void Exterior(TNotaFiscalEletronica &n, const QString &cfop) {
  n.Destinatario.enderDest.SetUF(QStringLiteral("EX"));
  n.Destinatario.enderDest.cMun = 9999999;
  n.Destinatario.enderDest.SetxMun(QStringLiteral("EXTERIOR"));
  n.Destinatario.enderDest.cPais = 1600;
  n.Destinatario.idEstrangeiro = QStringLiteral("AB123");
  n.Produtos.back()->CFOP = cfop;
}

// An NFC-e to a consumer who is not identified, as the reader leaves it from a document without
// dest.
void ConsumidorSemCadastro(TNotaFiscalEletronica &n) {
  // Model 65 and indFinal 1 are what make a document without dest acceptable. The cases that need
  // a CPF, a name or a passport call this first and fill the field afterwards, since the lines
  // below empty the recipient's number, name, IE and address.
  n.Identificacao.modNF = QStringLiteral("65");
  n.Identificacao.indFinal = QStringLiteral("1");
  TDestinatario &d = n.Destinatario;
  d.TipoPessoa = tpPessoaFisica;
  d.SetCNPJCPF(QString());
  d.SetxNome(QString());
  d.SetIE(QString());
  // A default address wipes the street, town and UF of the base document in one step. With no UF
  // to compare, the writer still gives ide/idDest 1, which the rows using this helper check.
  d.enderDest = TEndereco();
}

}  // namespace

// Each row holds a name, a function that changes the base document, and the XPath results expected
// from the written text. "∅" stands for a node that is absent, while "" means an element that is
// present and empty. The optional fields after them are whether the document must pass the schema
// (true unless given), a check on the model after writing, a check on the model and the text
// together, and the error text expected from the writer.
TEST(EscritorNFe400, DocumentoCabecalhoEPartes) {
  // Expected wherever the name must stay untouched. An issuer whose CNPJ has the test root is
  // written with tpAmb 2 although the model says production, and the recipient's name and IE are
  // still kept, so the replacement follows the model's environment and not the tpAmb written.
  const QString nomeDest = QStringLiteral("Oficina Sao Jose Ltda");
  // The name that takes the recipient's place when the model is in homologation, for companies,
  // natural persons and foreigners alike.
  const QString homolog = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
  // The first row changes nothing and so fixes the values the other rows start from. Its key reads
  // 35 (UF), 2503 (year and month), the issuer's CNPJ, 55 (model), 001 (series), 000001001
  // (number), 1 (tpEmis), 12345678 (cNF) and 2 (check digit). The digit is modulo 11 with weights
  // 2 to 9 from the right: the sum is 625, the remainder 9, and 11 - 9 = 2. With cNF 23456789 the
  // sum is 669, the remainder again 9, so cDV stays 2 in the nine-digit row.
  Executa({
      {"venda comum",
       [](auto &) {},
       {{"infNFe/@Id", "NFe35250312345678000195550010000010011123456782"},
        {"ide/cNF", "12345678"}, {"ide/dhEmi", "2025-03-10T10:00:00-03:00"},
        {"ide/dhSaiEnt", "2025-03-10T11:00:00-03:00"}, {"ide/tpImp", "1"}, {"ide/tpAmb", "1"},
        {"ide/idDest", "1"}, {"ide/cDV", "2"}, {"ide/dhCont", "∅"}, {"ide/indIntermed", "∅"},
        {"dest/CNPJ", "98765432000198"}, {"dest/xNome", nomeDest}, {"dest/indIEDest", "1"},
        {"dest/IE", "123456789012"}, {"emit/IE", "111222333444"}, {"entrega", "∅"},
        {"transp/modFrete", "9"}, {"pag/detPag/tPag", "01"}, {"pag/detPag/vPag", "100.00"},
        {"infRespTec/CNPJ", "11222333000181"}, {"infAdic", "∅"}}},
      // A code of nine digits (as a layout 1.10 document carries) keeps its last eight in the key
      // and in ide/cNF alike, which the schema takes.
      {"código numérico de nove dígitos",
       [](auto &n) { n.Identificacao.cNF = 123456789; },
       {{"infNFe/@Id", "NFe35250312345678000195550010000010011234567892"}, {"ide/cNF", "23456789"},
        {"ide/cDV", "2"}}},
      {"raiz de CNPJ de testes em produção",
       [](auto &n) { n.Emitente.SetCNPJ(QStringLiteral("30917465000155")); },
       {{"ide/tpAmb", "2"}, {"dest/xNome", nomeDest}, {"dest/IE", "123456789012"}}},
      {"sem nome fantasia", [](auto &n) { n.Emitente.SetxFant(QString()); }, {{"emit/xFant", "∅"}}},
      // A rural producer issues under its CPF: the reader leaves the CNPJ as fourteen zeros.
      {"emitente com CPF",
       [](auto &n) {
         // The base issuer has a CNPJ, so it has to be emptied before the CPF can stand in its
         // place. The row also reads emit/xNome, to show that the rest of the group is written as
         // before.
         n.Emitente.SetCNPJ(QString());
         n.Emitente.SetCPF(QStringLiteral("12345678909"));
       },
       {{"emit/CPF", "12345678909"}, {"emit/CNPJ", "∅"}, {"emit/xNome", "Revenda de Veiculos Ltda"}}},
      {"endereço sem país nem telefone",
       [](auto &n) {
         // A country code of 0 counts as not informed: the element is left out instead of being
         // written as 0. enderEmit/cPais is read as well, to show that the issuer's address does
         // not depend on the recipient's.
         n.Destinatario.enderDest.cPais = 0;
         n.Destinatario.enderDest.SetxPais(QString());
         n.Destinatario.enderDest.fone.clear();
       },
       {{"enderDest/cPais", "∅"}, {"enderDest/xPais", "∅"}, {"enderDest/fone", "∅"}, {"enderEmit/cPais", "1058"}}},
      {"UF diferentes",
       [](auto &n) { n.Destinatario.enderDest.SetUF(QStringLiteral("RJ")); },
       {{"ide/idDest", "2"}}},
      {"idDest do modelo", [](auto &n) { n.Identificacao.idDest = 3; }, {{"ide/idDest", "3"}}},
      {"DANFE em paisagem", [](auto &n) { n.Identificacao.tpImp = tiPaisagem; }, {{"ide/tpImp", "2"}}},
      {"NFC-e com impressão do modelo em paisagem",
       [](auto &n) {
         // The model outranks the print layout: tiPaisagem is written as 2 in a document of model
         // 55, but model 65 gives 4 whatever tpImp holds here.
         n.Identificacao.modNF = QStringLiteral("65");
         n.Identificacao.tpImp = tiPaisagem;
       },
       {{"ide/tpImp", "4"}}},
      {"exterior com CFOP 7", [](auto &n) { Exterior(n, QStringLiteral("7102")); },
       {{"ide/idDest", "3"}, {"dest/idEstrangeiro", "AB123"}, {"dest/indIEDest", "9"},
        {"dest/CNPJ", "∅"}, {"dest/IE", "123456789012"}}},
      {"exterior com CFOP 5", [](auto &n) { Exterior(n, QStringLiteral("5102")); }, {{"ide/idDest", "1"}}},
      // The identification as given from 5 characters on; a shorter one, which the schema
      // refuses, filled with zeros.
      {"exterior com identificação curta",
       [](auto &n) {
         // The four characters of AB12 get sixteen zeros in front to fill the twenty places,
         // whereas AB123, with five, is written as it stands in the CFOP 7 row above.
         Exterior(n, QStringLiteral("7102"));
         n.Destinatario.idEstrangeiro = QStringLiteral("AB12");
       },
       {{"dest/idEstrangeiro", "0000000000000000AB12"}}},
      // Past twenty characters the identification is cut to the layout's size: another
      // document, so the writer says so; exactly twenty, or blanks after them, is no error.
      {"exterior com identificação longa",
       [](auto &n) {
         // The text has 23 characters, so the last three (9XY) are lost. The shortened document
         // still satisfies the schema, which is why the row expects a valid document and an error
         // text at the same time: the schema alone would not reveal the cut.
         Exterior(n, QStringLiteral("7102"));
         n.Destinatario.idEstrangeiro = QStringLiteral("PASSAPORTE-0123456789XY");
       },
       {{"dest/idEstrangeiro", "PASSAPORTE-012345678"}},
       true, nullptr, nullptr, "\n\rIdentificação do destinatário estrangeiro com mais de 20 caracteres"},
      {"exterior com identificação de 20 caracteres",
       [](auto &n) {
         // The upper limit itself: 20 characters pass whole and no error text is expected.
         // Together with the row of 23 characters this pins the comparison to "more than 20".
         Exterior(n, QStringLiteral("7102"));
         n.Destinatario.idEstrangeiro = QStringLiteral("PASSAPORTE-012345678");
       },
       {{"dest/idEstrangeiro", "PASSAPORTE-012345678"}}},
      {"exterior sem item",
       [](auto &n) {
         // Exterior sets the CFOP of the last item, so the items are cleared after it and not
         // before. With no CFOP left to look at, the UF EX decides and idDest becomes 3, where the
         // same 5102 on an item gives 1. The schema requires at least one det, hence the false.
         Exterior(n, QStringLiteral("5102"));
         n.Produtos.clear();
       },
       {{"ide/idDest", "3"}, {"det", "∅"}}, false},
      {"exterior em homologação",
       [](auto &n) {
         // In homologation the IE disappears for a foreigner too, although the production row with
         // CFOP 7102 keeps 123456789012. The row also checks that the writer cleared the IE in the
         // model, so a caller that goes on using the document sees the change.
         Exterior(n, QStringLiteral("7102"));
         n.Identificacao.tpAmb = taHomologacao;
         n.Destinatario.idEstrangeiro.clear();
       },
       {{"dest/idEstrangeiro", ""}, {"dest/IE", "∅"}, {"dest/xNome", homolog}},
       true, [](const auto &n) { EXPECT_EQ(n.Destinatario.IE(), QString()); }},
      // A foreigner without a document: the element goes empty, as the schema allows, not as
      // twenty zeros.
      {"exterior sem identificação",
       [](auto &n) {
         // A lone blank is treated like an empty identification. It must not take the path of the
         // short ones, which would fill it with zeros up to twenty characters.
         Exterior(n, QStringLiteral("7102"));
         n.Destinatario.idEstrangeiro = QStringLiteral(" ");
       },
       {{"dest/idEstrangeiro", ""}, {"dest/CNPJ", "∅"}, {"dest/CPF", "∅"}}},
      // No number for a recipient of this country: the model pads it with zeros, and a document
      // naming a party of zeros is refused. Homologation puts its test CNPJ in place of a CPF.
      {"destinatário sem CPF",
       [](auto &n) {
         // In production nothing replaces a missing CPF. The writer still produces the text, with
         // the name in place, but leaves the number out and reports the error, so the caller
         // cannot take the result for a good document.
         n.Destinatario.TipoPessoa = tpPessoaFisica;
         n.Destinatario.SetCNPJCPF(QStringLiteral("   "));
       },
       {{"dest/CNPJ", "∅"}, {"dest/xNome", nomeDest}}, false, nullptr, nullptr,
       "\n\rDestinatário sem CNPJ ou CPF"},
      {"destinatário sem CNPJ", [](auto &n) { n.Destinatario.SetCNPJCPF(QString()); },
       {{"dest/CPF", "∅"}, {"dest/xNome", nomeDest}}, false, nullptr, nullptr,
       "\n\rDestinatário sem CNPJ ou CPF"},
      {"destinatário sem CNPJ em homologação",
       [](auto &n) {
         // The test CNPJ stands in for a natural person's number and not for a company's. A
         // company without a CNPJ is therefore an error in homologation as well, although its name
         // is replaced.
         n.Identificacao.tpAmb = taHomologacao;
         n.Destinatario.SetCNPJCPF(QString());
       },
       {{"dest/xNome", homolog}}, false, nullptr, nullptr, "\n\rDestinatário sem CNPJ ou CPF"},
      {"destinatário sem CPF em homologação",
       [](auto &n) {
         // The counterpart of the row above: as a natural person the recipient gets 99999999000191
         // in any case, so a missing CPF causes no error here and the document validates.
         n.Identificacao.tpAmb = taHomologacao;
         n.Destinatario.TipoPessoa = tpPessoaFisica;
         n.Destinatario.SetCNPJCPF(QString());
       },
       {{"dest/CNPJ", "99999999000191"}, {"dest/CPF", "∅"}, {"dest/xNome", homolog}}},
      {"CPF em homologação", CPFHomologacao,
       {{"dest/CNPJ", "99999999000191"}, {"dest/CPF", "∅"}, {"dest/xNome", homolog}, {"dest/IE", "∅"},
        {"ide/tpAmb", "2"}},
       true, [](const auto &n) { EXPECT_EQ(n.Destinatario.IE(), QString()); }},
      {"CPF de produtor rural em homologação",
       [](auto &n) {
         // The same recipient as in the row above with the rural producer flag added, so the IE in
         // the result can be put down to that flag alone.
         CPFHomologacao(n);
         n.Destinatario.TpFisProdRural = true;
       },
       {{"dest/CNPJ", "99999999000191"}, {"dest/IE", "987654321"}}},
      {"CPF em produção",
       [](auto &n) {
         // Outside homologation the CPF is written as given. The IE is emptied because the base
         // recipient has one, and without it indIEDest falls to 9, where the base company with an
         // IE gets 1.
         n.Destinatario.TipoPessoa = tpPessoaFisica;
         n.Destinatario.SetCNPJCPF(QStringLiteral("12345678909"));
         n.Destinatario.SetIE(QString());
       },
       {{"dest/CPF", "12345678909"}, {"dest/CNPJ", "∅"}, {"dest/indIEDest", "9"}, {"dest/IE", "∅"}}},
      {"IE ISENTO", [](auto &n) { n.Destinatario.SetIE(QStringLiteral("ISENTO")); },
       {{"dest/indIEDest", "2"}, {"dest/IE", "∅"}}},
      {"consumidor final contribuinte", [](auto &n) { n.Identificacao.indFinal = QStringLiteral("1"); },
       {{"dest/indIEDest", "9"}, {"dest/IE", "123456789012"}}},
      {"indIEDest do modelo", [](auto &n) { n.Destinatario.indIEDest = QStringLiteral("2"); },
       {{"dest/indIEDest", "2"}}},
      {"NFC-e sem rua",
       [](auto &n) {
         // The fields below are filled so that model 65 can be seen to drop them: the expected
         // delivery date, the delivery place and the exit time vanish, and modFrete is written 9
         // although pcEmitente would give 0 in a model 55 document. The empty street is what
         // removes enderDest; the next row keeps the street and gets the address back.
         n.Identificacao.modNF = QStringLiteral("65");
         n.Destinatario.enderDest.SetxLgr(QString());
         n.Identificacao.dtPrevEntrega = EncodeDateTime(2025, 3, 12, 0, 0, 0, 0);
         n.LocalEntrega.CpfCnpj = QStringLiteral("98765432000198");
         n.Frete.modFrete = pcEmitente;
       },
       {{"ide/tpImp", "4"}, {"ide/dhSaiEnt", "∅"}, {"ide/dPrevEntrega", "∅"}, {"dest/enderDest", "∅"},
        {"dest/indIEDest", "9"}, {"dest/IE", "∅"}, {"entrega", "∅"}, {"transp/modFrete", "9"}}},
      {"NFC-e com rua", [](auto &n) { n.Identificacao.modNF = QStringLiteral("65"); },
       {{"dest/enderDest/xLgr", "Rua das Flores"}, {"dest/enderDest/fone", "1133334444"}}},
      // A consumer who gave only the CPF, and one who gave nothing (what the reader makes of an
      // NFC-e without dest: a CPF of zeros, no name, no address).
      {"NFC-e só com o CPF",
       [](auto &n) {
         // The CPF goes in after the helper, which empties it. A number alone is enough for dest
         // to be written, without xNome and without an address.
         ConsumidorSemCadastro(n);
         n.Destinatario.SetCNPJCPF(QStringLiteral("12345678909"));
       },
       {{"dest/CPF", "12345678909"}, {"dest/xNome", "∅"}, {"dest/indIEDest", "9"}, {"ide/idDest", "1"}}},
      // A foreign tourist: name and passport, no CPF and no address.
      {"NFC-e a estrangeiro sem endereço",
       [](auto &n) {
         // idEstrangeiro takes precedence over the emptied CPF. The sale remains an internal one,
         // idDest 1, because nothing in the address says EX.
         ConsumidorSemCadastro(n);
         n.Destinatario.SetxNome(QStringLiteral("John Smith"));
         n.Destinatario.idEstrangeiro = QStringLiteral("P1234567");
       },
       {{"dest/idEstrangeiro", "P1234567"}, {"dest/CPF", "∅"}, {"dest/xNome", "John Smith"},
        {"dest/indIEDest", "9"}, {"ide/idDest", "1"}}},
      {"NFC-e sem destinatário", ConsumidorSemCadastro,
       {{"dest", "∅"}, {"ide/idDest", "1"}}},
      // The totals read dest/indIEDest back for an interstate sale to a consumer: with no dest
      // there is nothing to read, and nothing may be made by reading.
      {"NFC-e sem destinatário em homologação, idDest do modelo",
       [](auto &n) {
         // These values would zero vFCP if the recipient were written with indIEDest 9, as the
         // interstate row of the totals test shows. With no dest in the text that rule has nothing
         // to act on, so vFCP keeps its 2.00. Homologation is switched on because its replacement
         // of the number and name must not bring a dest into being either.
         ConsumidorSemCadastro(n);
         n.Identificacao.tpAmb = taHomologacao;
         n.Identificacao.idDest = 2;
         n.TotalICMS.vFCP = 2;
       },
       {{"dest", "∅"}, {"ide/idDest", "2"}, {"ICMSTot/vFCP", "2.00"}}},
      {"previsão de entrega",
       [](auto &n) {
         // The forecast needs a freight as well as a date: the base document is written with
         // modFrete 9 (no freight), and the next row, with the same date and that freight, leaves
         // dPrevEntrega out. The date is written without its time.
         n.Identificacao.dtPrevEntrega = EncodeDateTime(2025, 3, 12, 0, 0, 0, 0);
         n.Frete.modFrete = pcEmitente;
       },
       {{"ide/dPrevEntrega", "2025-03-12"}}},
      {"previsão de entrega sem frete",
       [](auto &n) { n.Identificacao.dtPrevEntrega = EncodeDateTime(2025, 3, 12, 0, 0, 0, 0); },
       {{"ide/dPrevEntrega", "∅"}}},
      // A document read keeps its contingency time and reason; what the model lacks is the
      // writer's own, and a reason the layout does not take (under 15 characters, over 256)
      // gives way to the fixed one.
      {"contingência off-line com a justificativa do modelo",
       [](auto &n) {
         // The reason has 29 characters, inside the accepted 15 to 256, so it is kept. dhCont is
         // not set, so the writer supplies 09:30, half an hour before the document's issue time.
         n.Identificacao.tpEmis = feContingenciaOFF;
         n.Identificacao.SetxJust(QStringLiteral("outra justificativa do modelo"));
       },
       {{"ide/tpEmis", "2"}, {"ide/dhCont", "2025-03-10T09:30:00-03:00"},
        {"ide/xJust", "outra justificativa do modelo"}}},
      {"contingência SVC-AN com a hora e a justificativa do modelo",
       [](auto &n) {
         // Both fields come from the model, and the time lies on the day before the issue. That
         // makes it easy to tell from the 09:30 the writer would have supplied.
         n.Identificacao.tpEmis = feSVCAN;
         n.Identificacao.dhCont = runtime::EncodeDateTime(2025, 3, 9, 8, 15, 0, 0);
         n.Identificacao.SetxJust(QStringLiteral("Falha de comunicacao com a SEFAZ"));
       },
       {{"ide/tpEmis", "6"}, {"ide/dhCont", "2025-03-09T08:15:00-03:00"},
        {"ide/xJust", "Falha de comunicacao com a SEFAZ"}}},
      {"contingência com justificativa curta demais",
       [](auto &n) {
         // "Sem rede hoje" has 13 characters, two short of the minimum, so the fixed reason is
         // written in its place. The time is chosen separately from the reason.
         n.Identificacao.tpEmis = feSVCRS;
         n.Identificacao.SetxJust(QStringLiteral("Sem rede hoje"));
       },
       {{"ide/tpEmis", "7"}, {"ide/dhCont", "2025-03-10T09:30:00-03:00"},
        {"ide/xJust", "Contingencia em funcao de problemas tecnico de internet"}}},
      {"contingência com justificativa longa demais",
       [](auto &n) {
         // One character past the maximum of 256. The text is replaced as a whole by the fixed
         // reason and not cut to fit.
         n.Identificacao.tpEmis = feContingenciaOFF;
         n.Identificacao.SetxJust(QString(257, u'x'));
       },
       {{"ide/tpEmis", "2"}, {"ide/xJust", "Contingencia em funcao de problemas tecnico de internet"}}},
      // The security form (FS-DA) keeps its code (the key's digit) and takes the pair.
      {"contingência FS-DA",
       [](auto &n) { n.Identificacao.tpEmis = feFSDA; },
       {{"ide/tpEmis", "5"}, {"ide/dhCont", "2025-03-10T09:30:00-03:00"},
        {"ide/xJust", "Contingencia em funcao de problemas tecnico de internet"}}},
      {"contingência de NFC-e",
       [](auto &n) {
         // The off-line code of model 65 is 9, and it takes dhCont under the same rule as the
         // contingencies of model 55.
         n.Identificacao.modNF = QStringLiteral("65");
         n.Identificacao.tpEmis = feContingenciaNFCE;
       },
       {{"ide/tpEmis", "9"}, {"ide/dhCont", "2025-03-10T09:30:00-03:00"}}},
      {"modelo vazio", [](auto &n) { n.Identificacao.modNF.clear(); }, {{"ide/mod", "55"}}, true,
       [](const auto &n) { EXPECT_EQ(n.Identificacao.modNF, QStringLiteral("55")); }},
      {"presencial sem intermediador", [](auto &n) { n.Identificacao.indIntermed = 0; },
       {{"ide/indIntermed", "∅"}}},
      {"fora do estabelecimento",
       [](auto &n) { n.Identificacao.indPres = QStringLiteral("9"); },
       {{"ide/indIntermed", "0"}}},
      {"compra governamental de quem não é órgão público",
       [](auto &n) { n.Identificacao.gCompraGov.tpEnteGov = 1; }, {{"ide/gCompraGov", "∅"}}},
      {"compra governamental",
       [](auto &n) {
         // The group depends on this flag. The row before fills tpEnteGov without it and gets no
         // gCompraGov at all.
         n.EhOrgaoPublico = true;
         // Filled by position: tpEnteGov, then the reduction written as pRedutor 10.00, then
         // tpOperGov.
         n.Identificacao.gCompraGov = {1, 10, 1};
       },
       {{"ide/gCompraGov/pRedutor", "10.00"}, {"ide/gCompraGov/tpOperGov", "1"}}},
      {"locais de retirada e entrega",
       [](auto &n) {
         // Both places get the same data, so what differs in the result comes from the two lines
         // after the loop. No name is set, and the row expects xNome to be absent instead of
         // empty.
         for (TLocal *l : {&n.LocalRetirada, &n.LocalEntrega}) {
           // Eleven digits select the CPF element. A place carries no person type here, so the
           // number itself decides.
           l->CpfCnpj = QStringLiteral("12345678909");
           l->SetLogradouro(QStringLiteral("Rua A"));
           l->Numero = QStringLiteral("1");
           l->SetBairro(QStringLiteral("Centro"));
           l->CodMunicipio = QStringLiteral("3550308");
           l->SetNomeMunicipio(QStringLiteral("Sao Paulo"));
           l->UF = QStringLiteral("SP");
           // The blanks are trimmed and the seven digits left are filled with a zero in front:
           // 1001000 becomes 01001000.
           l->CEP = QStringLiteral(" 1001000 ");
         }
         // A hyphen is not stripped. The CEP of the delivery place is left out, as the optional
         // element it is, and the document still validates.
         n.LocalEntrega.CEP = QStringLiteral("01001-000");
         // Trimmed before writing. The pickup place has no e-mail, and its element is left out.
         n.LocalEntrega.Email = QStringLiteral(" entregas@example.com ");
       },
       {{"retirada/CPF", "12345678909"}, {"retirada/CEP", "01001000"}, {"entrega/CPF", "12345678909"},
        {"entrega/CEP", "∅"}, {"entrega/xNome", "∅"}, {"retirada/email", "∅"},
        {"entrega/email", "entregas@example.com"}}},
  });
}

// CorrigeTexto works on the text and not on the tree, so the order and neighbourhood of the tags
// matter. It can be tested with fragments that are not whole documents, as most of these are.
TEST(EscritorNFe400, CorrecoesDoTextoEscrito) {
  // The placeholders emptied and a zero pMVAST dropped wherever they stand, side by side, at
  // either end; tags that only begin alike left alone; dhCont put before a justification in
  // any case (which is then written as the writer writes it), only for the contingencies that
  // carry it and only when the text has none.
  const QString just = QStringLiteral("<xJust>") + escritor400::kJustificativaContingencia + QStringLiteral("</xJust>");
  // Each case gives the text, the tpEmis and the text expected back. Placeholders are matched as
  // complete elements: <IE>-</IE> is emptied, but <IE>--</IE> and <IEST>-</IEST> stay. pMVAST goes
  // only at 0.00; 0.01 is a real value and remains.
  const struct {
    QString texto, tpEmis, esperado;
  } casos[] = {
      {"<IE>-</IE><cEAN>-</cEAN><cEANTrib>-</cEANTrib>", "1", "<IE></IE><cEAN></cEAN><cEANTrib></cEANTrib>"},
      {"<a><CNPJ>-</CNPJ><pMVAST>0.00</pMVAST><pMVAST>0.01</pMVAST></a><IE>-</IE>", "1",
       "<a><CNPJ></CNPJ><pMVAST>0.01</pMVAST></a><IE></IE>"},
      {"<IEST>-</IEST><cEANx>-</cEANx><IE>--</IE>&lt;IE>-</IE>", "1",
       "<IEST>-</IEST><cEANx>-</cEANx><IE>--</IE>&lt;IE>-</IE>"},
      {"<pMVAST>0.00</pMVAST>", "1", ""},
      {"<ide>" + just + "</ide>", "2", "<ide><dhCont>2025-03-10T09:30:00-03:00</dhCont>" + just + "</ide>"},
      {"<ide>" + just.toUpper() + "</ide>", "7",
       "<ide><dhCont>2025-03-10T09:30:00-03:00</dhCont>" + just + "</ide>"},
      {"<ide>" + just + "</ide>", "1", "<ide>" + just + "</ide>"},
      {"<ide><dhCont>x</dhCont>" + just + "</ide>", "2", "<ide><dhCont>x</dhCont>" + just + "</ide>"},
  };
  // The contingency time is handed in, so the result does not depend on the clock. It is inserted
  // for tpEmis 2 and 7 and not for 1, and a dhCont already in the text, even one reading "x", is
  // neither replaced nor doubled.
  for (const auto &c : casos)
    EXPECT_EQ(escritor400::CorrigeTexto(c.texto, c.tpEmis, QStringLiteral("2025-03-10T09:30:00-03:00")), c.esperado)
        << c.texto.toStdString();
}

TEST(EscritorNFe400, IEDoEmitenteEVaziosExplicitos) {
  auto n = NotaBase();
  // Blanks mean no IE and the element disappears, whereas the "-" used further down asks for an
  // element that is present but empty.
  n->Emitente.IE = QStringLiteral("   ");
  Escrito e = Escreve(*n);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(Xp(e.xml)("emit/IE"), QStringLiteral("∅"));
  // A fresh document, because writing can change the model it is given, and the second half must
  // not depend on the first.
  n = NotaBase();
  n->Emitente.IE = QStringLiteral("-");
  e = Escreve(*n);
  ASSERT_TRUE(e.ok);
  // Checked on the raw text, since the form matters: an opening and a closing tag with nothing
  // between them, and no trace of the placeholder.
  EXPECT_TRUE(e.xml.contains(QStringLiteral("<IE></IE>")));
  EXPECT_FALSE(e.xml.contains(QStringLiteral("<IE>-</IE>")));
  // The NFe element alone, with its namespace and no declaration.
  EXPECT_TRUE(e.xml.startsWith(QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe ")))
      << e.xml.left(80).toStdString();
}

// The totals are mostly copied from the model, but some depend on the kind of sale or on what the
// items write. Optional values that are zero or too small are left out, while required ones appear
// as 0.00, which is why the rows mix "∅" and "0.00".
TEST(EscritorNFe400, TotaisETransporte) {
  Executa({
      {"FCP de venda interestadual a não contribuinte",
       [](auto &n) {
         // The other UF makes the sale interstate and indFinal 1 makes the recipient a
         // non-contributor. For that pair the FCP belongs to the destination: vFCPUFDest keeps
         // 3.00 and vFCP is written 0.00 although the model holds 2.
         n.Destinatario.enderDest.SetUF(QStringLiteral("RJ"));
         n.Identificacao.indFinal = QStringLiteral("1");
         n.TotalICMS.vFCP = 2;
         n.TotalICMS.vFCPUFDest = 3;
       },
       {{"ICMSTot/vFCP", "0.00"}, {"ICMSTot/vFCPUFDest", "3.00"}}},
      {"FCP de outra venda",
       [](auto &n) {
         // The opposite of the row above: in an internal sale to a contributor vFCP keeps its 2.00
         // and vFCPUFDest is written as zero. The 0.0009 would round to 0.00, so vICMSUFDest is
         // left out.
         n.TotalICMS.vFCP = 2;
         n.TotalICMS.vFCPUFDest = 3;
         n.TotalICMS.vICMSUFDest = 0.0009;
       },
       {{"ICMSTot/vFCP", "2.00"}, {"ICMSTot/vFCPUFDest", "0.00"}, {"ICMSTot/vICMSUFDest", "∅"}}},
      {"IPI só de CST 99",
       [](auto &n) {
         // An item of CST 99 writes its IPI as zero, so the total has to be zero as well, whatever
         // the model's 12.34 says.
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("99"));
         n.TotalICMS.vIPI = 12.34;
       },
       {{"ICMSTot/vIPI", "0.00"}}},
      // Beside an item of CST 99, written 0.00, the total is what the other items write (5.00),
      // not the model's total, which the authority would find differing from the items'.
      {"IPI de CST 99 e de outro",
       [](auto &n) {
         // One item contributes 0.00 and the second 5.00. The model's 12.34 is kept different from
         // both, so a total merely copied from the model would fail the row.
         n.Produtos[0]->Imposto.IPI.SetCST(QStringLiteral("99"));
         TProduto &p = Novo(n.Produtos);
         p.SetcProd(QStringLiteral("P2"));
         p.SetxProd(QStringLiteral("Outro"));
         p.SetNCM(QStringLiteral("84212300"));
         p.CFOP = QStringLiteral("5102");
         p.Imposto.IPI.SetCST(QStringLiteral("50"));
         p.Imposto.IPI.vIPI = 5;
         n.TotalICMS.vIPI = 12.34;
       },
       {{"ICMSTot/vIPI", "5.00"}, {"det[2]/@nItem", "2"}}},
      {"serviços",
       [](auto &n) {
         // vServ opens the group. The 0.0005 and the 0.001 both round to 0.00 and are left out,
         // not written as zeros.
         n.TotalISSQN.vServ = 50;
         n.TotalISSQN.vISS = 2.5;
         n.TotalISSQN.vBC = 0.0005;
         n.TotalISSQN.vDeducao = 0.001;
         // A competence date of its own outranks the issue date; the next row leaves it unset and
         // gets 2025-03-10.
         n.TotalISSQN.dCompet = EncodeDateTime(2020, 1, 1, 0, 0, 0, 0);
       },
       {{"ISSQNtot/vServ", "50.00"}, {"ISSQNtot/vISS", "2.50"}, {"ISSQNtot/vBC", "∅"},
        {"ISSQNtot/dCompet", "2020-01-01"}, {"ISSQNtot/vDeducao", "∅"}}},
      // Without a date of the services of its own, the invoice's: the date of issue.
      {"serviços sem data de competência", [](auto &n) { n.TotalISSQN.vServ = 50; },
       {{"ISSQNtot/vServ", "50.00"}, {"ISSQNtot/dCompet", "2025-03-10"}}},
      {"retenções", [](auto &n) { n.TotalRetencaoTributos.vIRRF = 1.5; },
       {{"retTrib/vIRRF", "1.50"}, {"retTrib/vRetPIS", "∅"}}},
      {"totais da reforma sem a chave", [](auto &n) { n.DeveGerarTotaisCBSIBS = true; },
       {{"IBSCBSTot", "∅"}}},
      {"só o estorno de crédito",
       [](auto &n) {
         // Two switches are needed: GeraTagsReforma opens the tax reform tags in general and the
         // other chooses the group. The row before sets a group switch without the general one and
         // gets no IBSCBSTot.
         n.GeraTagsReforma = true;
         n.DeveGerarTotaisEstCred = true;
         // One of the two credit values is enough for the group, and the missing one is written as
         // 0.00 beside it.
         n.TotalIBSCBSTot.vIBSEstCred = 1;
         n.TotalIBSCBSTot.vNFTot = 100;
       },
       {{"IBSCBSTot/vBCIBSCBS", "∅"}, {"IBSCBSTot/gEstornoCred/vIBSEstCred", "1.00"},
        {"IBSCBSTot/gEstornoCred/vCBSEstCred", "0.00"}, {"total/vNFTot", "100.00"}},
       // The schema wants vBCIBSCBS first: a document it refuses is an error, not a success.
       false, nullptr, nullptr, "\n\rEstorno de crédito de IBS e CBS sem a base vBCIBSCBS nos totais"},
      {"estorno de crédito com os totais da reforma",
       [](auto &n) {
         // With the base value requested too, vBCIBSCBS comes first and the document validates.
         // gIBS stays out because DeveGerarIBSeCBSNosTotais, which the next row adds, is not set.
         n.GeraTagsReforma = n.DeveGerarTotaisCBSIBS = n.DeveGerarTotaisEstCred = true;
         n.TotalIBSCBSTot.vBCIBSCBS = 45.90;
         n.TotalIBSCBSTot.vIBSEstCred = 15.30;
         n.TotalIBSCBSTot.vCBSEstCred = 0.01;
       },
       {{"IBSCBSTot/vBCIBSCBS", "45.90"}, {"IBSCBSTot/gEstornoCred/vIBSEstCred", "15.30"},
        {"IBSCBSTot/gEstornoCred/vCBSEstCred", "0.01"}, {"IBSCBSTot/gIBS", "∅"}}},
      {"totais da reforma",
       [](auto &n) {
         // All the groups together except the credit reversal. Inside an open group the unset
         // values are written as zeros, such as vDevTrib 0.00, but vNFTot, which stands directly
         // under total, is left out when it is zero.
         n.GeraTagsReforma = n.DeveGerarTotaisIS = n.DeveGerarTotaisCBSIBS = n.DeveGerarIBSeCBSNosTotais = true;
         n.TotalISeletivo.vIS = 1;
         n.TotalIBSCBSTot.vBCIBSCBS = 100;
         n.TotalIBSCBSTot.vIBSUF = 0.1;
         n.TotalIBSCBSTot.vCBS = 0.9;
       },
       {{"ISTot/vIS", "1.00"}, {"IBSCBSTot/vBCIBSCBS", "100.00"}, {"gIBSUF/vIBSUF", "0.10"},
        {"gIBSMun/vDevTrib", "0.00"}, {"gCBS/vCBS", "0.90"}, {"total/vNFTot", "∅"}}},
      {"só a placa",
       [](auto &n) {
         // A plate alone opens veicTransp. No carrier is named, so transporta is left out instead
         // of being written empty.
         n.Frete.modFrete = pcEmitente;
         n.Frete.placa = QStringLiteral("ABC1D23");
         n.Frete.UFPlaca = QStringLiteral("SP");
       },
       {{"transp/modFrete", "0"}, {"transporta", "∅"}, {"veicTransp/placa", "ABC1D23"}, {"veicTransp/RNTC", "∅"}}},
      {"placa sem UF",
       [](auto &n) {
         // The UF of the plate is optional, and its absence must neither suppress the plate nor
         // leave an empty element.
         n.Frete.modFrete = pcEmitente;
         n.Frete.placa = QStringLiteral("ABC1D23");
       },
       {{"veicTransp/placa", "ABC1D23"}, {"veicTransp/UF", "∅"}}},
      {"transportador estrangeiro e volumes",
       [](auto &n) {
         // For a carrier of type tpOutros the number 123 is neither a CNPJ nor a CPF, so both
         // elements are left out and the name alone identifies it. The & of the name becomes "e".
         // Weights are written with three decimals, and the net weight, not set, is left out.
         n.Frete.modFrete = pcTerceito;
         n.Frete.TipoPessoa = tpOutros;
         n.Frete.SetCNPFCPF(QStringLiteral("123"));
         n.Frete.SetxNome(QStringLiteral("Transportes & Cia"));
         n.Frete.qVol = 2;
         n.Frete.pesoB = 10.5;
       },
       {{"transp/modFrete", "2"}, {"transporta/CNPJ", "∅"}, {"transporta/CPF", "∅"},
        {"transporta/xNome", "Transportes e Cia"}, {"vol/qVol", "2"}, {"vol/pesoB", "10.500"}, {"vol/pesoL", "∅"}}},
      {"transportador pessoa física com retenção",
       [](auto &n) {
         // Here the person type selects the CPF element. The four retention fields below fill
         // retTransp, which the other freight rows do without.
         n.Frete.modFrete = pcDestinatario;
         n.Frete.TipoPessoa = tpPessoaFisica;
         n.Frete.SetCNPFCPF(QStringLiteral("12345678909"));
         n.Frete.UF = QStringLiteral("SP");
         n.Frete.vServ = 20;
         n.Frete.pICMSRet = 12;
         n.Frete.CFOP = QStringLiteral("5352");
         n.Frete.cMunFG = 3550308;
       },
       {{"transporta/CPF", "12345678909"}, {"transporta/UF", "SP"}, {"retTransp/vServ", "20.00"},
        {"retTransp/pICMSRet", "12.00"}, {"retTransp/cMunFG", "3550308"}}},
  });
}

// The amount due in these rows is 100.00. Payments that exceed it by less than 1.00 are taken as
// rounding and lowered on the last payment; from 1.00 on the excess is change. 60 + 40.30 leaves
// 0.30 over, so the last becomes 40.00, while 60 + 41 leaves 1.00 and vTroco is written.
// Corrections go into the model as well as into the text, so several rows check both.
TEST(EscritorNFe400, CobrancaEPagamento) {
  // Turns the base document's payment into one on credit and adds one instalment for each value.
  // The amount of that payment is left alone, so the instalments are compared with 100.00 and not
  // with their own sum.
  const auto prazo = [](TNotaFiscalEletronica &n, std::vector<double> parcelas) {
    n.Pag[0]->tPag = 15;
    // The writer puts a small difference on the last instalment. 3 x 33.33 = 99.99 lacks 0.01, so
    // the third becomes 33.34, and 50 + 49.95 lacks 0.05, which a zero instalment at the end
    // takes. 50 + 49.90 lacks 0.10, which is too much, and stays as it is.
    for (size_t i = 0; i < parcelas.size(); ++i) {
      TTitulo &t = Novo(n.Titulos);
      t.vDup = parcelas[i];
      // Due on the 10th of consecutive months from April, so a list can hold at most nine values
      // before the month passes 12. The date follows the position in the list: in {50, 0, 50} the
      // third instalment is due on 2025-06-10 although it is written as number 002, since the zero
      // one is skipped and uses no number.
      t.dVenc = EncodeDateTime(2025, 4 + int(i), 10, 0, 0, 0, 0);
    }
  };
  // Replaces the payments of the base document. A case that needs both helpers calls this one
  // second, because prazo sets the type of the first payment it finds and would otherwise change
  // one from this list.
  const auto pagamentos = [](TNotaFiscalEletronica &n, std::vector<std::pair<int, double>> p) {
    n.Pag.clear();
    for (auto [tPag, vPag] : p) {
      TTPag &pag = Novo(n.Pag);
      pag.tPag = tPag;
      pag.vPag = vPag;
    }
  };
  Executa({
      {"troco de arredondamento",
       [&](auto &n) { pagamentos(n, {{1, 60}, {1, 40.30}}); },
       {{"detPag[2]/vPag", "40.00"}, {"pag/vTroco", "∅"}}, true,
       [](const auto &n) {
         // The correction is stored in the model, so whatever uses the document after writing sees
         // the same 40.00 as the text.
         EXPECT_DOUBLE_EQ(n.Pag[1]->vPag, 40.00);
         EXPECT_EQ(n.vTroco, 0);
       }},
      {"troco de verdade",
       [&](auto &n) { pagamentos(n, {{1, 60}, {1, 41}}); },
       {{"detPag[2]/vPag", "41.00"}, {"pag/vTroco", "1.00"}}, true,
       [](const auto &n) { EXPECT_DOUBLE_EQ(n.vTroco, 1.00); }},
      // A last payment smaller than the remainder cannot carry it: a negative vPag is refused by
      // the schema, so the payments stay as they came and the remainder is change.
      {"último pagamento zerado",
       [&](auto &n) { pagamentos(n, {{1, 100.30}, {1, 0}}); },
       {{"detPag[1]/vPag", "100.30"}, {"detPag[2]/vPag", "0.00"}, {"pag/vTroco", "0.30"}}, true,
       [](const auto &n) {
         // Lowering a payment of 0 by 0.30 would make it negative, so the correction is skipped.
         // The rows that follow mark the limit: 0.30 cannot take a remainder of 0.70, but 0.50
         // takes exactly 0.50 and is written as 0.00.
         EXPECT_DOUBLE_EQ(n.Pag[1]->vPag, 0);
         EXPECT_DOUBLE_EQ(n.vTroco, 0.30);
       }},
      {"último pagamento menor que o resto",
       [&](auto &n) { pagamentos(n, {{1, 100.40}, {1, 0.30}}); },
       {{"detPag[2]/vPag", "0.30"}, {"pag/vTroco", "0.70"}}},
      {"último pagamento igual ao resto",
       [&](auto &n) { pagamentos(n, {{1, 100}, {1, 0.50}}); },
       {{"detPag[2]/vPag", "0.00"}, {"pag/vTroco", "∅"}}},
      {"parcelas que não fecham",
       [&](auto &n) { prazo(n, {33.33, 33.33, 33.33}); },
       {{"fat/nFat", "1001"}, {"fat/vOrig", "100.00"}, {"fat/vLiq", "100.00"}, {"fat/vDesc", "0.00"}, {"dup[3]/vDup", "33.34"},
        {"dup[3]/nDup", "003"}, {"dup[1]/dVenc", "2025-04-10"}},
       true, [](const auto &n) { EXPECT_DOUBLE_EQ(n.Titulos[2]->vDup, 33.34); }},
      {"diferença grande demais", [&](auto &n) { prazo(n, {50, 49.9}); }, {{"dup[2]/vDup", "49.90"}}},
      // The last entry is a zero instalment: it takes a missing cent, but it cannot give one back
      // (a negative vDup is refused by the schema), so the instalments stay as they came.
      {"parcela zero no fim recebe a falta",
       [&](auto &n) { prazo(n, {50, 49.95, 0}); },
       {{"dup[2]/vDup", "49.95"}, {"dup[3]/nDup", "003"}, {"dup[3]/vDup", "0.05"}, {"fat/vOrig", "100.00"}}},
      {"parcela zero no fim não devolve a sobra",
       [&](auto &n) { prazo(n, {50, 50.05, 0}); },
       {{"dup[2]/vDup", "50.05"}, {"dup[3]", "∅"}, {"fat/vOrig", "100.05"}}, true,
       [](const auto &n) { EXPECT_DOUBLE_EQ(n.Titulos[2]->vDup, 0); }},
      {"parcela zero fora da numeração",
       [&](auto &n) { prazo(n, {50, 0, 50}); },
       {{"dup[2]/nDup", "002"}, {"dup[2]/dVenc", "2025-06-10"}, {"dup[3]", "∅"}}},
      // dVenc is optional; a date of 0 written out would be 1899-12-30, which the schema refuses.
      {"parcela sem vencimento",
       [&](auto &n) {
         // The date is cleared after the helper, which gives one to each instalment it adds.
         prazo(n, {100});
         n.Titulos[0]->dVenc = 0;
       },
       {{"dup/nDup", "001"}, {"dup/dVenc", "∅"}, {"dup/vDup", "100.00"}}},
      {"devolução",
       [&](auto &n) {
         // A return carries no payment: the writer puts tPag 90 with value 0 in place of the
         // credit payment. The instalments disappear too, but fat keeps the original amount.
         n.Identificacao.finNFe = fnDevolucaoRetorno;
         prazo(n, {100});
       },
       {{"fat/vOrig", "100.00"}, {"dup", "∅"}, {"detPag/tPag", "90"}, {"detPag/vPag", "0"}, {"detPag[2]", "∅"}}},
      {"NFC-e a prazo",
       [&](auto &n) {
         // Model 65 gets fat but no dup. Unlike a return it keeps its payment, written as 15.
         n.Identificacao.modNF = QStringLiteral("65");
         prazo(n, {50, 50});
       },
       {{"fat/vOrig", "100.00"}, {"dup", "∅"}, {"detPag/tPag", "15"}}},
      // The rounding taken off a last payment on credit leaves the bill with the same amount as
      // the payment: 40.30 in fat beside a detPag of 40.00 counted the cents twice.
      {"NFC-e a prazo com troco de arredondamento",
       [&](auto &n) {
         // 60 + 40.30 exceeds 100.00 by 0.30. The last payment is the one on credit, so both it
         // and the bill fall to 40.00.
         n.Identificacao.modNF = QStringLiteral("65");
         prazo(n, {40.30});
         pagamentos(n, {{1, 60}, {15, 40.30}});
       },
       {{"fat/vOrig", "40.00"}, {"fat/vLiq", "40.00"}, {"detPag[2]/vPag", "40.00"}, {"dup", "∅"}, {"pag/vTroco", "∅"}}},
      {"NFC-e a prazo, troco de arredondamento em dinheiro",
       [&](auto &n) {
         // The same 0.30, but now the last payment is in cash: 60.30 becomes 60.00. The credit
         // part was not touched, so the bill stays at 40.00.
         n.Identificacao.modNF = QStringLiteral("65");
         prazo(n, {40});
         pagamentos(n, {{15, 40}, {1, 60.30}});
       },
       {{"fat/vOrig", "40.00"}, {"detPag[2]/vPag", "60.00"}}},
      {"sem pagamento", [&](auto &n) { n.Pag.clear(); }, {{"detPag/tPag", "90"}, {"detPag/vPag", "0"}}},
      {"outro meio em homologação",
       [&](auto &n) {
         // Homologation writes xPag even with the switch off. The next row keeps the switch off in
         // production, where the description is left out and the document is not expected to
         // validate.
         n.Identificacao.tpAmb = taHomologacao;
         n.PreencherXPag = false;
         n.Pag[0]->tPag = 99;
         n.Pag[0]->xPag = QStringLiteral("Permuta");
       },
       {{"detPag/xPag", "Permuta"}}},
      {"outro meio sem xPag",
       [&](auto &n) {
         n.PreencherXPag = false;
         n.Pag[0]->tPag = 99;
         n.Pag[0]->xPag = QStringLiteral("Permuta");
       },
       {{"detPag/xPag", "∅"}}, false},
      {"cartão sem credenciadora, antes da vigência",
       [&](auto &n) {
         // Without a CNPJ the card counts as not integrated and tpIntegra is written as 2. The
         // brand number is given two digits: 2 becomes 02.
         n.Pag[0]->tPag = 3;
         n.Pag[0]->card.tBand = 2;
       },
       {{"card/tpIntegra", "2"}, {"card/tBand", "02"}, {"card/CNPJ", "∅"}}},
      {"cartão com credenciadora, antes da vigência",
       [&](auto &n) {
         // Thirteen digits get a zero in front to make fourteen. The CNPJ is also what makes
         // tpIntegra 1 here, as the case does not set it in the model.
         n.Pag[0]->tPag = 4;
         n.Pag[0]->card.CNPJ = QStringLiteral("1234567000100");
         n.Pag[0]->card.tBand = 1;
         n.Pag[0]->card.cAut = QStringLiteral("A1");
       },
       {{"card/tpIntegra", "1"}, {"card/CNPJ", "01234567000100"}, {"card/cAut", "A1"}}},
      {"cartão completo na vigência",
       [&](auto &n) {
         // With the switch on, the date, the paying CNPJ with its UF, the receiver and the
         // terminal are written. Without it, they need the PagComoLido mark used further down.
         n.Vigencia_NT2023_004 = true;
         TTPag &p = *n.Pag[0];
         p.tPag = 3;
         p.dPag = EncodeDateTime(2025, 3, 10, 0, 0, 0, 0);
         p.CNPJPag = QStringLiteral("12345678000195");
         p.UFPag = QStringLiteral("SP");
         // Filled by position: the CNPJ of card/CNPJ, the authorisation, the two numbers, the CNPJ
         // of card/CNPJReceb and the terminal. A field added in the middle of the struct would
         // shift the values after it.
         p.card = {QStringLiteral("11222333000181"), QStringLiteral("AUT9"), 1, 1, QStringLiteral("11222333000181"),
                   QStringLiteral("TERM01")};
       },
       {{"detPag/dPag", "2025-03-10"}, {"detPag/CNPJPag", "12345678000195"}, {"detPag/UFPag", "SP"},
        {"card/tpIntegra", "1"}, {"card/CNPJ", "11222333000181"}, {"card/tBand", "01"},
        {"card/CNPJReceb", "11222333000181"}, {"card/idTermPag", "TERM01"}}},
      // A CNPJ with a digit too many is no CNPJ to shorten: cut to 14 it named another company.
      {"CNPJs com um dígito a mais na vigência",
       [&](auto &n) {
         // Filling and cutting are treated differently. The receiver's CNPJ has thirteen digits
         // and gets a zero in front, while the two of fifteen digits are written whole, so the
         // schema refuses the document instead of accepting a different number.
         n.Vigencia_NT2023_004 = true;
         TTPag &p = *n.Pag[0];
         p.tPag = 3;
         p.CNPJPag = QStringLiteral("123456780001950");
         p.UFPag = QStringLiteral("SP");
         p.card = {QStringLiteral("112223330001810"), QStringLiteral("AUT9"), 1, 1, QStringLiteral("1122233300018"),
                   QStringLiteral("TERM01")};
       },
       {{"detPag/CNPJPag", "123456780001950"},
        {"card/CNPJ", "112223330001810"},
        {"card/CNPJReceb", "01122233300018"}},
       false},
      {"cartão incompleto na vigência",
       [&](auto &n) {
         // A card marked as not integrated and without an authorisation keeps its type and brand,
         // but its CNPJ is left out although the model has one.
         n.Vigencia_NT2023_004 = true;
         n.Pag[0]->tPag = 3;
         n.Pag[0]->card.tpIntegra = 2;
         n.Pag[0]->card.tBand = 1;
         n.Pag[0]->card.CNPJ = QStringLiteral("11222333000181");
       },
       {{"card/tpIntegra", "2"}, {"card/CNPJ", "∅"}, {"card/tBand", "01"}, {"detPag/dPag", "∅"}}},
      {"PIX na vigência",
       [&](auto &n) {
         // A PIX uses the card group without a brand: tBand is left out, while the CNPJ and the
         // authorisation are written.
         n.Vigencia_NT2023_004 = true;
         n.Pag[0]->tPag = 17;
         n.Pag[0]->card.tpIntegra = 1;
         n.Pag[0]->card.CNPJ = QStringLiteral("11222333000181");
         n.Pag[0]->card.cAut = QStringLiteral("E2E1");
       },
       {{"card/CNPJ", "11222333000181"}, {"card/tBand", "∅"}, {"card/cAut", "E2E1"}}},
      {"PIX sem autorização na vigência",
       [&](auto &n) {
         // With neither the authorisation nor tpIntegra, the CNPJ alone does not open the group,
         // and card is missing as a whole.
         n.Vigencia_NT2023_004 = true;
         n.Pag[0]->tPag = 17;
         n.Pag[0]->card.CNPJ = QStringLiteral("11222333000181");
       },
       {{"card", "∅"}}},
      // Payments read from a document go back as they came: the change under 1.00 is not taken
      // off the last one, a card keeps its receiver and terminal without the NT switch, another
      // means its description, and a return its own payments.
      {"pagamentos lidos com troco de arredondamento",
       [&](auto &n) {
         // The same payments as in the first row, where the last was lowered to 40.00. The
         // PagComoLido mark turns that correction off, so the 0.30 must come out as the change
         // that was read.
         pagamentos(n, {{1, 60}, {1, 40.30}});
         n.PagComoLido = true;
         n.vTroco = 0.30;
       },
       {{"detPag[2]/vPag", "40.30"}, {"pag/vTroco", "0.30"}}, true,
       [](const auto &n) {
         EXPECT_DOUBLE_EQ(n.Pag[1]->vPag, 40.30);
         EXPECT_DOUBLE_EQ(n.vTroco, 0.30);
       }},
      {"pagamentos lidos sem troco escrito",
       [&](auto &n) {
         // 60 + 41 exceeds the total by 1.00, which would normally be written as change. A
         // document read without vTroco must not gain one.
         pagamentos(n, {{1, 60}, {1, 41}});
         n.PagComoLido = true;
       },
       {{"detPag[2]/vPag", "41.00"}, {"pag/vTroco", "∅"}}},
      {"cartão lido, antes da vigência",
       [&](auto &n) {
         // The two values add up to 100.00, so no rounding is involved. Neither the NT switch nor
         // PreencherXPag is on, and the fields that depend on them are still expected, on the
         // strength of the PagComoLido mark.
         pagamentos(n, {{3, 45.90}, {99, 54.10}});
         n.PagComoLido = true;
         n.PreencherXPag = false;
         TTPag &c = *n.Pag[0];
         c.indPag = QStringLiteral("0");
         c.dPag = EncodeDateTime(2025, 3, 10, 0, 0, 0, 0);
         c.CNPJPag = QStringLiteral("12345678000195");
         c.UFPag = QStringLiteral("SP");
         // The CNPJ of the card and that of the receiver differ here, so the two cannot be
         // exchanged without the row failing.
         c.card = {QStringLiteral("01425787000104"), QStringLiteral("AUT9"), 2, 2, QStringLiteral("17155730000164"),
                   QStringLiteral("TERM-0042")};
         n.Pag[1]->xPag = QStringLiteral("PERMUTA");
       },
       {{"detPag[1]/indPag", "0"}, {"detPag[1]/tPag", "03"}, {"detPag[1]/vPag", "45.90"},
        {"detPag[1]/dPag", "2025-03-10"}, {"detPag[1]/CNPJPag", "12345678000195"}, {"detPag[1]/UFPag", "SP"},
        {"detPag[1]/card/tpIntegra", "2"}, {"detPag[1]/card/CNPJ", "01425787000104"}, {"detPag[1]/card/tBand", "02"},
        {"detPag[1]/card/cAut", "AUT9"}, {"detPag[1]/card/CNPJReceb", "17155730000164"},
        {"detPag[1]/card/idTermPag", "TERM-0042"}, {"detPag[2]/indPag", "∅"}, {"detPag[2]/xPag", "PERMUTA"},
        {"detPag[2]/card", "∅"}}},
      {"devolução com pagamento lido",
       [&](auto &n) {
         // Without the mark a return has its payments replaced by tPag 90 with value 0, as the row
         // "devolução" shows. Here the 100.00 in cash stays.
         n.Identificacao.finNFe = fnDevolucaoRetorno;
         pagamentos(n, {{1, 100}});
         n.PagComoLido = true;
       },
       {{"detPag/tPag", "01"}, {"detPag/vPag", "100.00"}, {"detPag[2]", "∅"}}},
  });
}

// Writing corrects the model, so a second run has to find nothing left to correct. On the first
// run the payment falls from 100.30 to 100.00 and the last instalment rises from 33.33 to 33.34;
// taking off or adding the cents again would make the two texts differ.
TEST(EscritorNFe400, SegundaEscritaNaoCorrigeDeNovo) {
  auto n = NotaBase();
  n->Pag[0]->tPag = 15;
  n->Pag[0]->vPag = 100.3;
  for (int i = 0; i < 3; ++i) Novo(n->Titulos).vDup = 33.33;
  const Escrito primeira = Escreve(*n);
  const Escrito segunda = Escreve(*n);
  // Both results are required first: two failed runs would leave equal empty texts and pass the
  // comparison below.
  ASSERT_TRUE(primeira.ok && segunda.ok);
  EXPECT_EQ(primeira.xml, segunda.xml);
  EXPECT_DOUBLE_EQ(n->Pag[0]->vPag, 100.00);
}

TEST(EscritorNFe400, ReferenciasEGruposDeFechamento) {
  // Adds observations in the order given. Calls accumulate, which the cases with eleven payments
  // rely on.
  const auto obs = [](TNotaFiscalEletronica &n, std::vector<std::pair<QString, QString>> lista) {
    for (auto [campo, texto] : lista) {
      TObsCont &o = Novo(n.ObsCont);
      o.xCampo = campo;
      o.xTexto = texto;
    }
  };
  Executa({
      {"referências, pagamento antecipado e autorizados antes dos itens",
       [](auto &n) {
         // Both keys are set in one entry on purpose: it comes out as two NFref elements, which
         // moves the producer's reference, added second, to NFref[3].
         TNFref &r = Novo(n.Identificacao.NFref);
         r.refNFe = QStringLiteral("35250212345678000195550010000009991123456789");
         r.RefNFeSig = QStringLiteral("35250212345678000195550010000009981123456788");
         TNFref &p = Novo(n.Identificacao.NFref);
         // By position: UF, year and month, CPF, IE, model, series and number. The eleven digits
         // lead to the CPF element inside refNFP.
         p.RefNFP = {35, QStringLiteral("2502"), QStringLiteral("12345678909"), QStringLiteral("ISENTO"),
                     QStringLiteral("04"), 1, 15};
         n.Identificacao.gPagAntecipado.refNFe = QStringLiteral("35250212345678000195550010000009971123456787");
         // The further keys follow the main one as repeated refNFe elements. The empty string in
         // the list is skipped, so two elements are expected and not three.
         n.Identificacao.gPagAntecipado.Demais = {QStringLiteral("35250212345678000195550010000009961123456782"),
                                                  QString()};
         // The length of the number chooses the element: eleven digits give CPF and fourteen give
         // CNPJ.
         Novo(n.AutXML).SetCNPJCPF(QStringLiteral("12345678909"));
         Novo(n.AutXML).SetCNPJCPF(QStringLiteral("98765432000198"));
       },
       // A key and its signed key in one entry go in an NFref each, as the layout takes them.
       {{"NFref[1]/refNFe", "35250212345678000195550010000009991123456789"},
        {"NFref[1]/refNFeSig", "∅"},
        {"NFref[2]/refNFeSig", "35250212345678000195550010000009981123456788"},
        {"NFref[2]/refNFe", "∅"},
        {"NFref[3]/refNFP/CPF", "12345678909"}, {"NFref[3]/refNFP/nNF", "15"},
        {"NFref[4]", "∅"},
        {"gPagAntecipado/refNFe", "35250212345678000195550010000009971123456787"},
        {"gPagAntecipado/refNFe[2]", "35250212345678000195550010000009961123456782"},
        {"gPagAntecipado/refNFe[3]", "∅"},
        {"autXML[1]/CPF", "12345678909"}, {"autXML[2]/CNPJ", "98765432000198"}}},
      {"CT-e referenciado",
       [](auto &n) { Novo(n.Identificacao.NFref).refCTe = QStringLiteral("35250212345678000195570010000000011000000011"); },
       {{"NFref/refCTe", "35250212345678000195570010000000011000000011"}}},
      {"opções do programa",
       [&](auto &n) {
         // Payments are numbered and written first. The other observations are joined as
         // name=value pairs into a single OBSZYN entry, so PDESC, given between the two payments,
         // ends up after them. Accents and the & are replaced in that text, while infAdFisco keeps
         // its &.
         obs(n, {{"PAG", "a"}, {"PDESC", "S"}, {"PAG", "b"}, {"VDESC", "Peças & serviços"}});
         n.RegDpec = QStringLiteral("123456");
         n.SetinfAdFisco(QStringLiteral("Fisco & contribuinte"));
       },
       {{"obsCont[1]/@xCampo", "PAG1"}, {"obsCont[1]/xTexto", "a"}, {"obsCont[2]/@xCampo", "PAG2"},
        {"obsCont[3]/@xCampo", "OBSZYN"}, {"obsCont[3]/xTexto", "PDESC=S;VDESC=Pecas e servicos"},
        {"obsCont[4]/@xCampo", "REGDPEC"}, {"obsCont[4]/xTexto", "123456"},
        {"infAdFisco", "Fisco & contribuinte"}}},
      {"pagamentos como o leitor os nomeia",
       [&](auto &n) { obs(n, {{"PAG1", "a"}, {"PAG2", "b"}, {"PDESC", "S"}, {"PAGX", "c"}}); },
       {{"obsCont[1]/@xCampo", "PAG1"}, {"obsCont[1]/xTexto", "a"}, {"obsCont[2]/@xCampo", "PAG2"},
        {"obsCont[2]/xTexto", "b"}, {"obsCont[3]/@xCampo", "OBSZYN"}, {"obsCont[3]/xTexto", "PDESC=S;PAGX=c"},
        {"obsCont[4]", "∅"}}},
      {"onze pagamentos",
       [&](auto &n) {
         // Nine payments is the most that is written: the tenth place stays free even though
         // neither options nor a DPEC registration claim it here.
         for (int i = 1; i <= 11; ++i) obs(n, {{"PAG", QString::number(i)}});
       },
       {{"obsCont[9]/@xCampo", "PAG9"}, {"obsCont[9]/xTexto", "9"}, {"obsCont[10]", "∅"}}},
      // The options and the DPEC registration take two of the ten places the layout has.
      {"onze pagamentos com opções e DPEC",
       [&](auto &n) {
         // The option is added first and still comes out behind the payments. Eight payments, one
         // OBSZYN and one REGDPEC fill the ten places, so payments 9 to 11 are dropped.
         obs(n, {{"PDESC", "S"}});
         for (int i = 1; i <= 11; ++i) obs(n, {{"PAG", QString::number(i)}});
         n.RegDpec = QStringLiteral("123456");
       },
       {{"obsCont[8]/@xCampo", "PAG8"}, {"obsCont[9]/@xCampo", "OBSZYN"}, {"obsCont[10]/@xCampo", "REGDPEC"},
        {"obsCont[11]", "∅"}}},
      {"exportação sem texto adicional",
       [](auto &n) {
         // exporta is a group of its own and must not open infAdic, which would have nothing to
         // hold.
         n.Exporta.UFEmbarq = QStringLiteral("SP");
         n.Exporta.xLocEmbarq = QStringLiteral("Porto de Santos");
       },
       {{"exporta/UFSaidaPais", "SP"}, {"exporta/xLocExporta", "Porto de Santos"}, {"infAdic", "∅"}}},
      // Each alone still opens infAdic: the fiscal observation and the DPEC registration have no
      // other place in the document.
      {"observação do fisco sozinha",
       [](auto &n) {
         TObsFisco &o = Novo(n.ObsFisco);
         o.xCampo = QStringLiteral("Regime");
         o.xTexto = QStringLiteral("Especial");
       },
       {{"infAdic/obsFisco/@xCampo", "Regime"}, {"infAdic/obsFisco/xTexto", "Especial"}, {"infAdic/obsCont", "∅"},
        {"infAdic/infCpl", "∅"}}},
      {"registro DPEC sozinho", [](auto &n) { n.RegDpec = QStringLiteral("123456"); },
       {{"infAdic/obsCont/@xCampo", "REGDPEC"}, {"infAdic/obsCont/xTexto", "123456"}, {"infAdic/obsFisco", "∅"}}},
      {"observação do fisco e processos",
       [](auto &n) {
         TObsFisco &o = Novo(n.ObsFisco);
         o.xCampo = QStringLiteral("Regime");
         o.xTexto = QStringLiteral("Especial");
         // 120 characters make three pieces of 55, 55 and 10. The origin and the type of act are
         // repeated with each piece, which is why the row reads them from the third.
         n.NProc = QString(55, u'1') + QString(55, u'2') + QString(10, u'3');
         n.IndProc = 1;
         n.TpAto = QStringLiteral("08");
         n.Exporta.UFEmbarq = QStringLiteral("SP");
         n.Exporta.xLocEmbarq = QStringLiteral("Santos");
       },
       {{"obsFisco/@xCampo", "Regime"}, {"procRef[1]/nProc", QString(55, u'1')},
        {"procRef[3]/nProc", QString(10, u'3')}, {"procRef[3]/indProc", "1"}, {"procRef[3]/tpAto", "08"},
        {"exporta/xLocExporta", "Santos"}}},
      // A process number up to the element's 60 characters is one process, written whole; only a
      // longer text is spread, 55 characters a piece.
      {"processo de 58 caracteres", [](auto &n) { n.NProc = QString(50, u'1') + QStringLiteral("-2024.01"); },
       {{"procRef[1]/nProc", QString(50, u'1') + QStringLiteral("-2024.01")}, {"procRef[2]", "∅"}}, true, nullptr,
       [](const TNotaFiscalEletronica &, const QString &xml) {
         // Read back with the program's own reader, to prove that a number with a dash and a point
         // comes back whole and is not split or trimmed on the way.
         TNotaFiscalEletronica lida;
         QString erro;
         // The reader's result runs opposite to NotaToXML: here false is the success, and erro
         // holds the reason when it is true.
         ASSERT_FALSE(XMLToNotaFiscal(xml, lida, erro)) << erro.toStdString();
         EXPECT_EQ(lida.NProc, QString(50, u'1') + QStringLiteral("-2024.01"));
       }},
      {"processo de 60 caracteres", [](auto &n) { n.NProc = QString(60, u'4'); },
       {{"procRef[1]/nProc", QString(60, u'4')}, {"procRef[2]", "∅"}}},
      {"texto de 61 caracteres", [](auto &n) { n.NProc = QString(55, u'5') + QString(6, u'6'); },
       {{"procRef[1]/nProc", QString(55, u'5')}, {"procRef[2]/nProc", QString(6, u'6')}, {"procRef[3]", "∅"}}},
      {"intermediador", [](auto &n) {
         // The group of the intermediary follows the indicator in ide. The next row fills the same
         // list without setting the indicator and gets no infIntermed.
         n.Identificacao.indPres = QStringLiteral("2");
         n.Identificacao.indIntermed = 1;
         TInfIntermed &i = Novo(n.InfIntermed);
         i.CNPJ = QStringLiteral("11222333000181");
         i.idCadIntTran = QStringLiteral("loja1");
       },
       {{"ide/indIntermed", "1"}, {"infIntermed/CNPJ", "11222333000181"}}},
      {"intermediador sem indicador",
       [](auto &n) {
         Novo(n.InfIntermed).CNPJ = QStringLiteral("11222333000181");
       },
       {{"infIntermed", "∅"}}},
      {"empenho e CSRT",
       [](auto &n) {
         // The document's own commitment number wins over the one in Compra; the two differ so
         // that the row can tell which was used.
         n.xNEmp = QStringLiteral("2025NE000123");
         n.Compra.xNEmp = QStringLiteral("outro");
         n.RespTecnico.IdCSRT = QStringLiteral("01");
         // The value is expected in hashCSRT exactly as it is given here.
         n.RespTecnico.CSRT = QStringLiteral("aGFzaGhhc2hoYXNoaGFzaGhhc2g=");
       },
       {{"compra/xNEmp", "2025NE000123"}, {"infRespTec/idCSRT", "01"},
        {"infRespTec/hashCSRT", "aGFzaGhhc2hoYXNoaGFzaGhhc2g="}, {"compra/xPed", "∅"}, {"compra/xCont", "∅"}}},
      {"compra de um documento lido: empenho, pedido e contrato",
       [](auto &n) {
         // With xNEmp of the document itself left empty, the value in Compra is used. Order and
         // contract are written independently, and any one of the three opens the group, as the
         // next row shows for the contract.
         n.Compra.xNEmp = QStringLiteral("2025NE000777");
         n.Compra.SetxPed(QStringLiteral("PED-45/90"));
         n.Compra.xCont = QStringLiteral("CT-2025-3");
       },
       {{"compra/xNEmp", "2025NE000777"}, {"compra/xPed", "PED-45/90"}, {"compra/xCont", "CT-2025-3"}}},
      {"compra só com o contrato",
       [](auto &n) { n.Compra.xCont = QStringLiteral("CT-2025-3"); },
       {{"compra/xNEmp", "∅"}, {"compra/xPed", "∅"}, {"compra/xCont", "CT-2025-3"}}},
      // Left out, as the layout allows (a document read from before the group existed has none):
      // written with its four elements empty, the document was refused.
      {"sem responsável técnico", [](auto &n) { n.RespTecnico = {}; }, {{"infRespTec", "∅"}}},
      {"responsável técnico só com o CNPJ",
       [](auto &n) { n.RespTecnico = {}; n.RespTecnico.CNPJ = QStringLiteral("11222333000181"); },
       {{"infRespTec/CNPJ", "11222333000181"}, {"infRespTec/xContato", ""}}, false},
  });
}

// The schema defines infNFe as a sequence, so a group in the wrong place makes the document
// invalid even when its contents are right. XPath checks do not notice this, hence a test that
// compares the list of children.
TEST(EscritorNFe400, GruposNaOrdemDoEsquema) {
  auto n = NotaBase();
  // The fields set from here on each open one optional group: infAdic, exporta, autXML and compra.
  // The remaining groups come with the base document.
  n->SetinfCpl(QStringLiteral("Texto"));
  n->Exporta.UFEmbarq = QStringLiteral("SP");
  n->Exporta.xLocEmbarq = QStringLiteral("Santos");
  Novo(n->AutXML).SetCNPJCPF(QStringLiteral("98765432000198"));
  n->xNEmp = QStringLiteral("NE1");
  const Escrito e = Escreve(*n);
  ASSERT_TRUE(e.ok);
  // The direct children in document order. autXML has to come out before det although the lists
  // are independent in the model.
  EXPECT_EQ(Xp(e.xml).Filhos(QStringLiteral("infNFe")),
            QStringList({"ide", "emit", "dest", "autXML", "det", "total", "transp", "pag", "infAdic", "exporta",
                         "compra", "infRespTec"}));
  QString assinado;
  // An empty text means that signing and validating succeeded; otherwise the comparison prints the
  // message. The signed text is kept for the second validator.
  EXPECT_EQ(AssinaEValida(e.xml, &assinado), QString());
  // The outside validator agrees.
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("nfe_v4.00.xsd"));
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("nfe.xml")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(assinado.toUtf8());
  // Closed before the command runs, so the bytes are on disk when the other process opens the
  // file.
  f.close();
  // Starts at a value that is not success, so a command that never ran cannot pass as a good one.
  int rc = -1;
  // The error stream is joined to the output, so a failure shows the validator's messages. --nonet
  // keeps it from fetching schemas over the network. This part needs xmllint on the path.
  const QByteArray saida = testsupport::ExecutaShell(QStringLiteral("xmllint --noout --nonet --schema '%1/nfe_v4.00.xsd' '%2' 2>&1")
                                .arg(pasta, f.fileName()),
                            &rc);
  EXPECT_EQ(rc, 0) << saida.toStdString();
}

// Covers two kinds of failure: one that stops the writing and leaves no text, and one that is
// recorded while the writing goes on. In both, NotaToXML returns false, so a caller cannot
// conclude from the result alone that the text is missing.
TEST(EscritorNFe400, Falhas) {
  // An error of the run leaves no text and makes the result false.
  auto n = NotaBase();
  TNFeSerializer s;
  // The item writer is a replaceable function, which gives the test a way to raise an error in the
  // middle of a run. The exception must not leave NotaToXML: it comes back as text in erro, behind
  // the line break that precedes each message.
  s.EscritorItemV400 = [](const fiscal::xml::Node &, int) { throw runtime::Exception(QStringLiteral("item ruim")); };
  // The old content must be gone after the failure, otherwise a caller could go on with the text
  // of another document.
  QString xml = QStringLiteral("velho"), erro;
  EXPECT_FALSE(s.NotaToXML(*n, xml, erro));
  EXPECT_EQ(xml, QString());
  EXPECT_EQ(erro, QStringLiteral("\n\ritem ruim"));

  // The additional-information step traps its own error: the text is complete, the result false.
  n = NotaBase();
  // Some text is needed here, or the step would have nothing to write into infCpl and no error
  // would occur.
  n->SetinfCpl(QStringLiteral("Texto"));
  // The items come before infAdic, so this function can plant a prepared one that the writer meets
  // later. Nothing is thrown here; the error arises in the writer's own step.
  s.EscritorItemV400 = [](const fiscal::xml::Node &det, int) {
    // An infCpl with mixed content cannot take a text.
    xmlNode *adic = xmlNewChild(det.Element()->parent, det.Element()->ns, BAD_CAST "infAdic", nullptr);
    xmlNode *cpl = xmlNewChild(adic, adic->ns, BAD_CAST "infCpl", BAD_CAST "a");
    xmlNewChild(cpl, cpl->ns, BAD_CAST "b", nullptr);
  };
  EXPECT_FALSE(s.NotaToXML(*n, xml, erro));
  EXPECT_TRUE(erro.startsWith(QStringLiteral("\n\r"))) << erro.toStdString();
  // infRespTec comes after infAdic in the document, so its presence shows that the writing went on
  // to the end.
  EXPECT_TRUE(xml.contains(QStringLiteral("<infRespTec>")));
}

TEST(EscritorNFe400, LayoutsSemEscritor) {
  TNFeSerializer s;
  // An empty item writer is enough: the test looks at the result and the error, and does not
  // validate the text.
  s.EscritorItemV400 = [](const fiscal::xml::Node &, int) {};
  auto n = NotaBase();
  QString xml, erro;
  // The document is written successfully once first. The refusals below can then be put down to
  // the version, the one thing that changes.
  ASSERT_TRUE(s.NotaToXML(*n, xml, erro));
  ASSERT_FALSE(xml.isEmpty());
  // The reader may produce documents of these versions, but writing them is refused with a message
  // that names the layout. The text is compared in full, without the leading line break that
  // errors of a run carry.
  const struct {
    TVersao versao;
    QString erro;
  } casos[] = {{tv110, QStringLiteral("Layout 1.10 não suportado para gravação.")},
               {tv300, QStringLiteral("Layout 3.00 não suportado para gravação.")}};
  for (const auto &c : casos) {
    n->Versao = c.versao;
    QString texto = QStringLiteral("velho");
    EXPECT_FALSE(s.NotaToXML(*n, texto, erro));
    EXPECT_EQ(texto, QString());  // never the text of an earlier run
    EXPECT_EQ(erro, c.erro);
  }
}

namespace {
// Makes UnidadeExportacao callable from the test and takes over the constructors, including the
// one that receives the folder of the table.
class SerializerAberto : public TNFeSerializer {
 public:
  using TNFeSerializer::TNFeSerializer;
  using TNFeSerializer::UnidadeExportacao;
};
}  // namespace

// The unit comes from a table of NCM and unit looked up for certain CFOPs; in the remaining cases
// the unit passed in is returned unchanged.
TEST(EscritorNFe400, UnidadeExportacao) {
  QTemporaryDir pasta;
  QFile f(pasta.filePath(QStringLiteral("NT2016-001.csv")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A heading, one NCM with a unit and one whose unit is empty. The last must behave as if it were
  // not in the table and not give an empty unit.
  f.write("NCM;UNIDADE\n87032310;UNID\n84212300;\n");
  // Written out before the serializer below is created, so the table is complete whenever it is
  // read.
  f.close();
  const SerializerAberto s(pasta.path());
  QTemporaryDir vazia;
  // A folder without the table is no error: the unit given by the caller is used.
  const SerializerAberto semTabela(vazia.path());
  // CFOPs beginning with 7 consult the table, and so do 5501 and the bare 501; 5101 and an empty
  // CFOP do not. With 7101 the NCM 87032310 gives UNID, but 84212300, whose unit is empty, gives
  // back the caller's UN.
  const struct {
    const SerializerAberto *s;
    const char *cfop, *ncm, *esperado;
  } casos[] = {{&s, "7101", "87032310", "UNID"}, {&s, "7949", "87032310", "UNID"},
               {&s, "5101", "87032310", "UN"},   {&s, "5501", "99999999", "UN"},
               {&s, "5501", "87032310", "UNID"}, {&s, "501", "87032310", "UNID"},
               {&s, "", "87032310", "UN"},       {&s, "7101", "84212300", "UN"},
               {&semTabela, "7101", "87032310", "UN"}};
  for (const auto &c : casos)
    EXPECT_EQ(c.s->UnidadeExportacao(c.cfop, c.ncm, QStringLiteral("UN")), QString::fromLatin1(c.esperado))
        << c.cfop << " " << c.ncm;
}
