// Validators, formatters and personal-data masks of the general functions facade: the pure rules
// by tables of cases, and on a real database the access-key check (with a double of the fiscal
// services that sees the borrowed consultation address), the PAF-ECF code and the dialogs.
#include <gtest/gtest.h>

#include <functional>

#include "modules/functions/AnonimizacaoLGPD.h"
#include "modules/functions/ServicosFiscais.h"
#include "modules/functions/Validadores.h"
#include "platform/dialogs/ScriptedDialogs.h"
#include "platform/runtime/Exceptions.h"
#include "tests/modules/FuncoesGeraisFixture.h"

namespace {

using namespace Validadores;

// Results by case: 0 accepts, 2 refuses a length other than 17, 3 refuses a character within a
// right length. Types "A" and "" are checked, while "T" and "Q" let even "x y" and an empty
// chassis through. The "°" case needs fromUtf8: its two bytes become one character, so the text
// keeps 17 characters and gives 3 rather than 2.
TEST(Validadores, Chassi) {
  struct Caso {
    const char *chassi, *tipoMarca;
    int esperado;
  } casos[] = {
      {"9BWZZZ377VT004251", "A", 0},  {"9BWZZZ377VT00425", "A", 2},  {"9BWZZZ377VT0042511", "", 2},
      {"9BWZZZ377 T004251", "A", 3},  {"9BWZZZ377VT00425°", "A", 3}, {"9BWZZZ377VT00425|", "A", 3},
      {"9BWZZZ377VT00425-", "", 3},   {"x y", "T", 0},                {"", "Q", 0},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(ChassiValido(QString::fromUtf8(c.chassi), QString::fromUtf8(c.tipoMarca)), c.esperado) << c.chassi;
}

// The code arrives as an integer, so a leading zero is gone: 1000001 stands for 01000-001. The
// table sits on the edges of the ranges, where an off-by-one shows: 1000000 is refused and 1000001
// accepted for both SP and EX. The state must match in upper case, as "sp" is refused with a
// number that "SP" accepts.
TEST(Validadores, CEPPorEstadoEFaixas) {
  struct Caso {
    int cep;
    const char *uf;
    bool aceito;
  } casos[] = {
      {999999, "SP", false},  {1000000, "SP", false},  {1000001, "SP", true},  {0, "EX", false},
      {999999, "EX", false},  {1000000, "EX", false},  {-69300000, "RR", false},
      // Nine digits are no postal code, whatever their first three.
      {100000000, "SP", false}, {199999999, "SP", false}, {100000000, "EX", false}, {999999999, "RS", false},
      {1000001, "EX", true},  {69300000, "AM", false}, {69300000, "RR", true}, {69400000, "AM", true},
      {69299999, "AM", true}, {72800000, "GO", true}, {72800000, "DF", false}, {73000000, "DF", true},
      {99999999, "RS", true}, {1000001, "XX", false}, {1000001, "sp", false},
  };
  for (const Caso &c : casos) EXPECT_EQ(ChecaCEP(c.cep, QString::fromUtf8(c.uf)), c.aceito) << c.cep << c.uf;
  // AM has two ranges because RR lies between them: 69299999 and 69400000 belong to AM, but
  // 69300000 is accepted for RR alone. The text must name both pieces.
  EXPECT_EQ(FaixaCEPValidos(QStringLiteral("AM")), QStringLiteral("69000-000 a 69299-999 e 69400-000 a 69899-999"));
  EXPECT_EQ(FaixaCEPValidos(QStringLiteral("SP")), QStringLiteral("01000-000 a 19999-999"));
  // EX is a known code without a range to show, so its text is empty; an unknown code such as ZZ
  // gets a message instead. A caller can tell the two apart.
  EXPECT_EQ(FaixaCEPValidos(QStringLiteral("EX")), QString());
  EXPECT_EQ(FaixaCEPValidos(QStringLiteral("ZZ")), QStringLiteral("Intervalo não definido"));
}

// The rule returns its complaints joined in one string, each opened by a line feed and closed by
// the caller's suffix, and an empty string when there are none. Their order is part of the result:
// wrong first digit or last letter, then missing code, then missing check digit. An empty FIAT
// code with no digit yields the first-digit, missing-code and missing-digit complaints together.
TEST(Validadores, CodigoDNPorRede) {
  const QString lf(QChar(10));
  // A visible suffix, so that a message which loses or misplaces it makes the comparison fail.
  const QString m = QStringLiteral("[M]");
  const QString vazio = lf + QStringLiteral("    Código DN ") + m;
  const QString semDigito = lf + QStringLiteral("    Digito DN ") + m;
  struct Caso {
    const char *numero, *digito, *marca;
    // A QString, unlike the other columns, because the expected texts are joined at run time from
    // the pieces above.
    QString esperado;
  } casos[] = {
      {"", "", "FIAT", lf + QStringLiteral("    Código DN deve começar com dígito 9. ") + m + vazio + semDigito},
      {"912", "1", "fiat", {}},
      {"812", "", "LEAP", {}},  // the digit is not required here
      {"712", "", "LEAP", lf + QStringLiteral("    Código DN deve começar com dígito 8. ") + m},
      {"612", "1", "CHRY", lf + QStringLiteral("    Código DN deve começar com dígito 7. ") + m},
      {"", "1", "PEUG", vazio},  // no last letter to test
      {"123", "1", "PEUG", lf + QStringLiteral("    Código DN SINCOM deve terminar com a letra \"P\". ") + m},
      {"123C", "1", "CITR", {}},
      {"123P", "1", "CITR", lf + QStringLiteral("    Código DN SINCOM deve terminar com a letra \"C\". ") + m},
      {"123", "", "VW", semDigito},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(ValidarNumeroDN(QString::fromUtf8(c.numero), QString::fromUtf8(c.digito), QString::fromUtf8(c.marca), m),
              c.esperado)
        << c.numero << "/" << c.marca;

  // Padding to six places needs both the flag and a network that uses it: FIAT with true gives
  // 000123, JEEP with false and VW with true keep 123.
  EXPECT_EQ(FormataNumeroDN(QStringLiteral("123"), true, QStringLiteral("FIAT")), QStringLiteral("000123"));
  EXPECT_EQ(FormataNumeroDN(QStringLiteral("123"), false, QStringLiteral("JEEP")), QStringLiteral("123"));
  EXPECT_EQ(FormataNumeroDN(QStringLiteral("123"), true, QStringLiteral("VW")), QStringLiteral("123"));
  // The text is trimmed and read as a number before the leading 7 or 8 is taken off: " 0712 "
  // becomes 712, then 12. A 9 in front stays. Blank text gives an empty result, but "7A" fails the
  // conversion and throws.
  EXPECT_EQ(ExtraiDigito7DoNumeroDN(QStringLiteral(" 0712 ")), QStringLiteral("12"));
  EXPECT_EQ(ExtraiDigito7DoNumeroDN(QStringLiteral("812")), QStringLiteral("12"));
  EXPECT_EQ(ExtraiDigito7DoNumeroDN(QStringLiteral("912")), QStringLiteral("912"));
  EXPECT_EQ(ExtraiDigito7DoNumeroDN(QStringLiteral("  ")), QString());
  EXPECT_THROW(ExtraiDigito7DoNumeroDN(QStringLiteral("7A")), runtime::EConvertError);
  // The way back needs the network's name, since 712 and 812 both shorten to 12 and the digit
  // removed is lost. A name that is neither Chrysler's nor Leapmotor's here adds nothing and only
  // trims the blanks.
  EXPECT_EQ(IncluiDigito7NoNumeroDN(QStringLiteral(" 12 "), QStringLiteral("CHR_PARAMETROS")), QStringLiteral("712"));
  EXPECT_EQ(IncluiDigito7NoNumeroDN(QStringLiteral("12"), QStringLiteral("LEAPMOTOR")), QStringLiteral("812"));
  EXPECT_EQ(IncluiDigito7NoNumeroDN(QStringLiteral("12 "), QStringLiteral("OUTRA")), QStringLiteral("12"));
  EXPECT_TRUE(ValidaMarca(QStringLiteral("CITR")));
  EXPECT_FALSE(ValidaMarca(QStringLiteral("FORD")));
}

TEST(Validadores, FormatosEStrippers) {
  // Bare digits are trimmed, then padded to one of two widths: up to 11 become a CPF ("123" is
  // 00000000123, so 000.000.001-23), and 14 become the 15-digit form with a zero in front. Width
  // alone cannot decide: "123.456.789-01" has 14 characters like a bare CNPJ, and
  // "12.345.678/0001" has exactly 15, hence the cases already holding punctuation.
  const std::pair<const char *, const char *> cnpjcpf[] = {
      {"12345678000195", "012.345.678/0001-95"}, {"123", "000.000.001-23"},       {"12345678901", "123.456.789-01"},
      {"   ", ""},
      // Wider than the 15-digit form: nothing is cut.
      {"1234567890123456", "1234567890123456"},     {"12.345.678/0001-95", "12.345.678/0001-95"},
      {" 012.345.678/0001-95 ", "012.345.678/0001-95"}, {"012.345.678/0001-95", "012.345.678/0001-95"},
      // Already formatted: no zero goes before it, whatever its width.
      {"123.456.789-01", "123.456.789-01"}, {" 123.456.789-01 ", "123.456.789-01"},
      {"12.345.678/0001", "12.345.678/0001"},
      // A CPF read from a fixed-width column comes with blanks around it: still a CPF.
      {"12345678901   ", "123.456.789-01"}, {" 12345678901", "123.456.789-01"}, {"123   ", "000.000.001-23"},
      {" 12345678000195 ", "012.345.678/0001-95"},
  };
  for (const auto &[de, para] : cnpjcpf) EXPECT_EQ(FormataCNPJCPF(QString::fromUtf8(de)), QString::fromUtf8(para)) << de;

  // The return value is the error text, so empty means accepted; a period left blank is accepted
  // too.
  EXPECT_EQ(ValidarFormatoAnoMes({}), QString());
  EXPECT_EQ(ValidarFormatoAnoMes(QStringLiteral("2026-06")), QString());
  EXPECT_EQ(ValidarFormatoAnoMes(QStringLiteral("06/2026")),
            QStringLiteral("Formato inválido [06/2026].\rO formato correto é AAAA-MM"));
  EXPECT_FALSE(ValidarFormatoAnoMes(QStringLiteral("2026")).isEmpty());

  // An all-zero text keeps one zero, so "000" does not turn into the empty text that stands for no
  // value; an empty input stays empty.
  const std::pair<const char *, const char *> zeros[] = {{"000", "0"}, {"00120", "120"}, {"0", "0"}, {"", ""}, {"10", "10"}};
  for (const auto &[de, para] : zeros) EXPECT_EQ(RetiraZeros(QString::fromUtf8(de)), QString::fromUtf8(para)) << de;
  EXPECT_EQ(RetiraBarras(QStringLiteral("01/02/2026")), QStringLiteral("01022026"));
  EXPECT_EQ(RetiraEspacos(QStringLiteral(" a b ")), QStringLiteral("ab"));
  EXPECT_EQ(RetiraPontos(QStringLiteral("1.234.5")), QStringLiteral("12345"));
  EXPECT_EQ(Retiratraco(QStringLiteral("12-34-")), QStringLiteral("1234"));
}

// Each case crosses a field type with a brand group, because the same value is masked differently,
// left whole or blanked depending on the group. For VW the brand type counts as well: "A" masks,
// while "T" returns the address, plate and chassis untouched.
TEST(AnonimizacaoLGPD, MascarasPorTipoEGrupoDeMarca) {
  struct Marca {
    const char *marca, *tipo;
  };
  const Marca vwA{"VW", "A"}, vwT{"VW", "T"}, msz{"SUZU", ""}, leap{"LEAP", ""}, ford{"FORD", "A"};
  // Two rows show how the LEAP mask works by position: characters 5 to 7 and 13 to 14 are hidden.
  // In 123.456.789-01 that covers 456 and 01; in 12.345.678/0001-90 it covers "45." and two zeros.
  // A CPF must therefore be formatted before masking, and 1234567890 padded to 012.345.678-90
  // first, or other digits would show.
  struct Caso {
    const char *valor;
    TTipoCampoAnonimizacao tipo;
    Marca marca;
    const char *esperado;
  } casos[] = {
      {"Rua A, 10", tcaEndereco, vwA, ""},
      {"Rua A, 10", tcaEndereco, vwT, "Rua A, 10"},
      {"MARIA DA SILVA", tcaNomes, vwA, "MARIA"},
      {"MARIA DA SILVA", tcaNomes, leap, "MARIA D"},
      {"MARIA DA SILVA", tcaNomes, ford, "MARIA DA SILVA"},
      {"MARIA", tcaNomes, leap, "MARIA"},
      {"123.456.789-01", tcaCPF, msz, "123******01"},
      {"1234567", tcaCPF, msz, "000******67"},
      {"123.456.789-01", tcaCPF, leap, "123.***.789-**"},
      // A CPF kept as bare digits hides the same digits as the formatted one, never its check digits.
      {"12345678901", tcaCPF, leap, "123.***.789-**"},
      // Nor when it comes with the blanks of a fixed-width column, half formatted, or without
      // the leading zero a number drops.
      {"12345678901   ", tcaCPF, leap, "123.***.789-**"},
      {" 123.456.789-01 ", tcaCPF, leap, "123.***.789-**"},
      {"123456789-01", tcaCPF, leap, "123.***.789-**"},
      {"1234567890", tcaCPF, leap, "012.***.678-**"},
      {"12.345.678/0001-90", tcaCPF, leap, "12.3***678/0**1-90"},
      {"123.456.789-01", tcaCPF, vwA, "XXX.XXX.X89-01"},
      {"123.456.789-01", tcaCPF, ford, "123.456.789-01"},
      {"(11) 91234-5678", tcaFoneCelular, vwA, "XXXXX-5678"},
      {"1234-5678", tcaFoneCelular, vwA, "XXXX-5678"},
      {"1234-56XX", tcaFoneCelular, vwA, ""},
      {"", tcaFoneCelular, ford, ""},
      {"(11) 1234-5678", tcaFoneCelular, msz, "XX34-56XX"},
      {"(11) 91234-5678", tcaFoneCelular, msz, "XXX34-56XX"},
      {"(11) 91234-5678", tcaFoneCelular, ford, "912345678"},
      {"ABC-1234", tcaPlacaVeiculo, vwA, "***-1234"},
      {"ABC 1234", tcaPlacaVeiculo, leap, "***-1234"},
      {"ABC-1234", tcaPlacaVeiculo, vwT, "ABC-1234"},
      {"9BWZZZ377VT004251", tcaChassi, msz, "9B************25*"},
      {"9BWZZZ377VT004251", tcaChassi, vwT, "9BWZZZ377VT004251"},
      {"9BWZZZ377VT004251", tcaChassi, ford, ""},
      // Nothing to mask stays nothing: never a made-up document, plate or chassis.
      {"", tcaCPF, msz, ""},
      {"  ", tcaCPF, msz, "  "},
      {"", tcaCPF, vwA, ""},
      {"", tcaCPF, leap, ""},
      {"", tcaPlacaVeiculo, vwA, ""},
      {"", tcaChassi, msz, ""},
      {" ", tcaFoneCelular, msz, " "},
  };
  for (const Caso &c : casos)
    EXPECT_EQ(AnonimizacaoLGPD::RetornaAnonimizado(QString::fromUtf8(c.valor), c.tipo, QString::fromUtf8(c.marca.marca),
                                                   QString::fromUtf8(c.marca.tipo)),
              QString::fromUtf8(c.esperado))
        << c.valor << " " << c.tipo << " " << c.marca.marca;
  // Each code of the MSZ group masks alike; a code that only looks like one does not.
  for (const char *marca : {"MITS", "SUZU", "SUZ"}) {
    // The type is passed empty, so for these codes the brand alone brings the mask.
    EXPECT_EQ(AnonimizacaoLGPD::RetornaAnonimizado(QStringLiteral("123.456.789-01"), tcaCPF, QString::fromLatin1(marca), {}),
              QStringLiteral("123******01"))
        << marca;
    EXPECT_EQ(AnonimizacaoLGPD::RetornaAnonimizado(QStringLiteral("9BWZZZ377VT004251"), tcaChassi,
                                                   QString::fromLatin1(marca), {}),
              QStringLiteral("9B************25*"))
        << marca;
  }
  // SUZUKI is compared as a whole code and not by its first letters, so its chassis comes back
  // empty, as FORD's does in the table.
  EXPECT_EQ(AnonimizacaoLGPD::RetornaAnonimizado(QStringLiteral("9BWZZZ377VT004251"), tcaChassi, QStringLiteral("SUZUKI"), {}),
            QString());
}

// Three brand rules for a client's name: AUDI stars the letters after the first word, MBB keeps
// the first name and the initial of the last, and FORD here keeps the first name alone.
TEST(AnonimizacaoLGPD, NomeEPlaca) {
  using AnonimizacaoLGPD::AjustaNomeClienteLGPD;
  const QString joao = QStringLiteral("JOAO DA SILVA");
  // Blanks are copied and do not count towards the three stars: D and A give two, the blank
  // passes, S gives the third, and the rest of SILVA is cut off.
  EXPECT_EQ(AjustaNomeClienteLGPD(joao, QStringLiteral("AUDI")), QStringLiteral("JOAO ** *"));
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("JOAO ÉD-SILVA"), QStringLiteral("AUDI")), QStringLiteral("JOAO É*-**"));
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("JOAO"), QStringLiteral("AUDI")), QStringLiteral("JOAO"));
  // Leading blanks change nothing: the first name still shows.
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("  JOAO DA SILVA"), QStringLiteral("AUDI")), QStringLiteral("JOAO ** *"));
  // With no second word there is nothing to mask, and the text returns as it came, leading blank
  // included, unlike the two-blank name above.
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral(" JOAO"), QStringLiteral("AUDI")), QStringLiteral(" JOAO"));
  // The scan stops at three "*" in the result, whichever put them there: one in the first word,
  // or one copied from the rest, counts as well.
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("JO*O DA SILVA"), QStringLiteral("AUDI")), QStringLiteral("JO*O **"));
  // The star already present is copied and counts as the first, D and A give the other two, and
  // the scan ends before the blank.
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("ANA *DA SILVA"), QStringLiteral("AUDI")), QStringLiteral("ANA ***"));
  EXPECT_EQ(AjustaNomeClienteLGPD(joao, QStringLiteral("MBB")), QStringLiteral("JOAO S."));
  // Blanks at the end must not count as a last word, or there would be no initial to show.
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("JOAO DA SILVA  "), QStringLiteral("MBB")), QStringLiteral("JOAO S."));
  // A leading blank is no last name: a single name stays alone, whatever blanks surround it.
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral(" JOAO"), QStringLiteral("MBB")), QStringLiteral("JOAO"));
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("  JOAO  "), QStringLiteral("MBB")), QStringLiteral("JOAO"));
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral(" JOAO DA SILVA"), QStringLiteral("MBB")), QStringLiteral("JOAO S."));
  EXPECT_EQ(AjustaNomeClienteLGPD(joao, QStringLiteral("FORD")), QStringLiteral("JOAO"));
  EXPECT_EQ(AjustaNomeClienteLGPD(QStringLiteral("  JOAO DA SILVA"), QStringLiteral("FORD")), QStringLiteral("JOAO"));
  // The last four characters remain visible and the three before them are starred; a text of just
  // four characters has nothing to hide.
  EXPECT_EQ(AnonimizacaoLGPD::AjustaPlacaLGPD(QStringLiteral("ABC1D23")), QStringLiteral("***1D23"));
  EXPECT_EQ(AnonimizacaoLGPD::AjustaPlacaLGPD(QStringLiteral("1D23")), QStringLiteral("1D23"));
}

// --- the facade on a database --------------------------------------------------------------

// Answers the service status and the consultation as told, and keeps what the consultation saw.
class ServicosDuplo : public ServicosFiscais::TServicosFiscais {
 public:
  // While true, the status check leaves its output texts untouched and reports the service as up;
  // false makes it answer 108 with a description.
  bool servicoNoAr = true;
  QString status = QStringLiteral("100"), motivo = QStringLiteral("Autorizado o uso da NF-e");
  // Runs inside the consultation, after the context was noted and before the answer is filled in,
  // so a test can make the call fail halfway.
  std::function<void()> aoConsultar;
  int consultas = 0;
  // Noted during the call, because the check puts the previous address and state code back
  // afterwards and a later look would find only those.
  QString enderecoVisto;
  int ufVista = 0;

  // The expectations inside the double fail the running test if the facade asks about emission or
  // about another document type.
  bool VerificaServidoNFeZyn(int, int, QString &Descr, QString &Status, bool emissao, const QString &tipo) override {
    EXPECT_FALSE(emissao);
    EXPECT_EQ(tipo, QStringLiteral("NFe"));
    if (servicoNoAr) return true;
    Status = QStringLiteral("108");
    Descr = QStringLiteral("Serviço Paralisado Momentaneamente");
    return false;
  }
  void ConsultaNfe(const QString &, QString &pStatus, QString &pMotivo, QString &, QString &, TDBXCallback *,
                   int pRequisicao) override {
    EXPECT_EQ(pRequisicao, 0);
    ++consultas;
    // Read from Aplicacao and not from a parameter: the consultation takes its address and state
    // from that shared context, which is why the check has to borrow and restore them.
    enderecoVisto = Aplicacao->WsNfeConsultaProtocolo();
    ufVista = Aplicacao->NfeCodigoUf();
    if (aoConsultar) aoConsultar();
    pStatus = status;
    pMotivo = motivo;
  }
};

class ValidadoresFachada : public FuncoesBanco {
 protected:
  void SetUp() override {
    FuncoesBanco::SetUp();
    // Ownership passes to the installed services, so the raw pointer kept for the tests is good
    // only while this double stays installed.
    auto d = std::make_unique<ServicosDuplo>();
    servicos = d.get();
    ServicosFiscais::Instala(std::move(d));
    // Values that no row below supplies: 43 against SP's 35, and an address of its own. If the
    // check forgot to restore either, the difference would show.
    apl.SetWsNfeConsultaProtocolo(QStringLiteral("https://antes"));
    apl.SetNfeCodigoUf(43);
    apl.SetNfeAmbiente(2);
    // The key starts with 35, which GER_ESTADO turns into SP, and SP selects the row with the two
    // addresses; environment 2 takes the HOM column and 1 the PRO column.
    ExecutaVarios({
        "insert into GER_ESTADO (UF, COD_UF) values ('SP', 35)",
        "insert into GER_NFE_WEBSERVICE (WS_UF, PRO_NFECONSULTAPROTOCOLO, HOM_NFECONSULTAPROTOCOLO) values ('SP', "
        "'https://pro.sp', 'https://hom.sp')",
    });
  }
  void TearDown() override {
    // The installed services outlive a single test, so the double is removed here, or the next
    // test would run with it.
    ServicosFiscais::Instala(nullptr);
    FuncoesBanco::TearDown();
  }
  void ContextoRestaurado() {
    EXPECT_EQ(apl.WsNfeConsultaProtocolo(), QStringLiteral("https://antes"));
    EXPECT_EQ(apl.NfeCodigoUf(), 43);
  }
  // Both values go into one arg call, which replaces them in a single pass; a "%" inside the
  // reason is then not taken for a place marker.
  QString Aviso(const QString &motivo, const QString &descricao) {
    return QStringLiteral("[Erro 2647] Não foi possível validar a chave de acesso.\r\nMotivo [%1] - [%2] ")
        .arg(motivo, descricao);
  }

  // A well-formed 44-digit NF-e key: state 35, year and month 2601, the CNPJ, model 55 at indexes
  // 20 and 21, and the check digit last. With modulo 11 weights 2 to 9 from the right, the first
  // 43 digits sum to 633, which leaves 6, and 11 - 6 gives the final 5.
  const QString chave = QStringLiteral("35260112345678000195550010000001231123456785");
  ServicosDuplo *servicos = nullptr;
  // Declared before the scope that holds a reference to it, so it is built first and destroyed
  // last.
  dialogs::ScriptedDialogs roteiro;
  dialogs::ScopedDialogs usa{roteiro};
};

// Everything here must be settled locally: refusals carry reason 99, and the count at the end
// proves that none of the keys reached the consultation.
TEST_F(ValidadoresFachada, ChaveDeAcessoAceitaSemConsultaOuRecusadaPeloDigito) {
  const QString invalida = Aviso(QStringLiteral("99"), QStringLiteral("Chave de Acesso da Nota Fiscal Eletrônica inválida."));
  EXPECT_TRUE(f->ValidaChaveAcesso(1, 2, {}));
  // A key of another model (an NFC-e) is accepted without asking the authority...
  EXPECT_TRUE(f->ValidaChaveAcesso(1, 2, QStringLiteral("35260112345678000195650010000001231123456788")));
  EXPECT_TRUE(roteiro.Shown().empty());

  QString errada = chave;
  errada[43] = u'6';
  // A typed key whose state code is no number never reaches the statement.
  const QString hostil = QStringLiteral("' 260112345678000195550010000001231123456785");
  // ...but not with a check digit that does not match: the NFC-e's digit typed wrong, or the
  // model itself mistyped (56 for 55) in a key that is otherwise right.
  QString modelo = chave;
  // The model becomes 56: index 21 has weight 7, so the sum rises from 633 to 640, which leaves 2
  // and asks for a 9 where the key still ends in 5.
  modelo[21] = u'6';
  // A character other than a digit in an NFC-e's body (a blank left by a paste included) is no key
  // either, whatever its digit.
  for (const QString &k : {errada, hostil, chave.left(43), QStringLiteral("35260112345678000195650010000001231123456780"),
                           modelo, QStringLiteral("35260112345678000195650010000001231123A56788"),
                           QStringLiteral("35260112345678000195650010000001231 23456788")}) {
    // Cleared on each round, so that the count of one belongs to this key alone.
    roteiro.Clear();
    EXPECT_FALSE(f->ValidaChaveAcesso(1, 2, k)) << k.toStdString();
    ASSERT_EQ(roteiro.Shown().size(), 1);
    EXPECT_EQ(roteiro.Last().kind, dialogs::Kind::Warning);
    EXPECT_EQ(roteiro.Last().text, invalida);
  }
  EXPECT_EQ(servicos->consultas, 0);
}

// Follows a key through the whole path: state from its first two digits, address by environment,
// consultation, then verdict by status. The context must be back after an acceptance, a refusal
// and an exception.
TEST_F(ValidadoresFachada, ChaveDeAcessoConsultadaNoEnderecoDoEstadoEContextoDevolvido) {
  EXPECT_TRUE(f->ValidaChaveAcesso(1, 2, chave));
  EXPECT_TRUE(roteiro.Shown().empty());
  EXPECT_EQ(servicos->enderecoVisto, QStringLiteral("https://hom.sp"));
  EXPECT_EQ(servicos->ufVista, 35);
  ContextoRestaurado();

  apl.SetNfeAmbiente(1);
  servicos->status = QStringLiteral("217");
  servicos->motivo = QStringLiteral("NF-e não consta na base de dados da SEFAZ");
  EXPECT_FALSE(f->ValidaChaveAcesso(1, 2, chave));
  EXPECT_EQ(servicos->enderecoVisto, QStringLiteral("https://pro.sp"));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text, Aviso(QStringLiteral("217"), servicos->motivo));
  ContextoRestaurado();

  // Besides the 100 that the double gives by default, these statuses also make the key valid.
  for (const char *aceito : {"150", "124"}) {
    servicos->status = QString::fromUtf8(aceito);
    EXPECT_TRUE(f->ValidaChaveAcesso(1, 2, chave)) << aceito;
  }

  // The exception must reach the caller, and the borrowed address and state must still be returned
  // on the way out; a restore placed only after the call would be skipped.
  servicos->aoConsultar = [] { throw runtime::Exception(QStringLiteral("conector caiu")); };
  EXPECT_THROW(f->ValidaChaveAcesso(1, 2, chave), runtime::Exception);
  ContextoRestaurado();
}

// The service status is asked before the consultation. When it is down, its own code and
// description go into the warning, and the key is refused without being consulted.
TEST_F(ValidadoresFachada, ChaveDeAcessoComServicoForaDoAr) {
  servicos->servicoNoAr = false;
  EXPECT_FALSE(f->ValidaChaveAcesso(1, 2, chave));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text, Aviso(QStringLiteral("108"), QStringLiteral("Serviço Paralisado Momentaneamente")));
  EXPECT_EQ(servicos->consultas, 0);

  // The installation's own services, for a dealership with no integration address: no internet.
  ServicosFiscais::Instala(nullptr);
  roteiro.Clear();
  EXPECT_FALSE(f->ValidaChaveAcesso(1, 2, chave));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text, Aviso(QStringLiteral("9909"), QStringLiteral("Sem acesso a internet.")));
}

TEST_F(ValidadoresFachada, CodigoMD5DialogosEMascarasDoContexto) {
  apl.SetUFRevenda(QStringLiteral("RS"));
  // With the table still empty there is no row of any state to fall back on, so the code is empty.
  EXPECT_EQ(f->RetornaCodigoMD5(), QString());
  ExecutaVarios({"insert into GER_DADOS_PAF_ECF (UF, CODIGO_MD5) values ('SP', 'md5-sp')"});
  EXPECT_EQ(f->RetornaCodigoMD5(), QStringLiteral("md5-sp"));
  // The state's row answers even without a code: another state's code is no fallback for it.
  ExecutaVarios({"insert into GER_DADOS_PAF_ECF (UF, CODIGO_MD5) values ('RS', null)"});
  EXPECT_EQ(f->RetornaCodigoMD5(), QString());
  ExecutaVarios({"update GER_DADOS_PAF_ECF set CODIGO_MD5 = 'md5-rs' where UF = 'RS'"});
  EXPECT_EQ(f->RetornaCodigoMD5(), QStringLiteral("md5-rs"));
  // The quote has to reach the database as data. No state has this name, so the answer is the SP
  // row again, although RS now has a code of its own.
  apl.SetUFRevenda(QStringLiteral("R'S"));
  EXPECT_EQ(f->RetornaCodigoMD5(), QStringLiteral("md5-sp"));

  // The dealer-code dialog: for the networks that require it, or a LEAP or FIAT-group dealership.
  apl.SetMarca(QStringLiteral("VW"));
  // The complaint is still returned, but neither VW nor a VW dealership calls for the dialog.
  EXPECT_FALSE(f->ValidarNumeroDN({}, QStringLiteral("1"), QStringLiteral("VW"), true, {}).isEmpty());
  EXPECT_TRUE(roteiro.Shown().empty());
  const QString faltas = f->ValidarNumeroDN(QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("jeep"), true, {});
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Informações Obrigatórias no Módulo: ") + faltas);
  // This call and the LEAP one below add a single dialog between them: the flag false keeps this
  // one quiet, while the LEAP dealership brings the dialog even for a VW code.
  f->ValidarNumeroDN(QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("JEEP"), false, {});
  apl.SetMarca(QStringLiteral("LEAP"));
  f->ValidarNumeroDN({}, QStringLiteral("1"), QStringLiteral("VW"), true, {});
  EXPECT_EQ(roteiro.Shown().size(), 2);
  EXPECT_EQ(f->FormataNumeroDN(QStringLiteral("81"), {}, true), QStringLiteral("000081"));
  // Without an argument, the brand tested is the LEAP set in the context above.
  EXPECT_TRUE(f->ValidaMarca());

  roteiro.Clear();
  // An empty list of forbidden characters matches nothing, and the search minds case, so "c" is
  // not found in "ABC". Only a hit returns true and warns.
  EXPECT_FALSE(f->ProcuraStringEmString(QStringLiteral("ABC"), {}));
  EXPECT_FALSE(f->ProcuraStringEmString(QStringLiteral("ABC"), QStringLiteral("c")));
  EXPECT_TRUE(roteiro.Shown().empty());
  EXPECT_TRUE(f->ProcuraStringEmString(QStringLiteral("A;BC"), QStringLiteral(";")));
  ASSERT_EQ(roteiro.Shown().size(), 1);
  EXPECT_EQ(roteiro.Last().text, QStringLiteral("Campo não pode conter o(s) caracter(es) [;]."));

  apl.SetMarca(QStringLiteral("VW"));
  apl.SetTipoMarca(QStringLiteral("A"));
  EXPECT_EQ(f->RetornaAnonimizado(QStringLiteral("ABC-1234"), tcaPlacaVeiculo), QStringLiteral("***-1234"));
  // The facade takes the brand type from the context: five characters fail the length rule under
  // "A", and the same text passes under "T", where the chassis is not checked.
  EXPECT_EQ(f->ChassiValido(QStringLiteral("curto")), 2);
  apl.SetTipoMarca(QStringLiteral("T"));
  EXPECT_EQ(f->ChassiValido(QStringLiteral("curto")), 0);
}

}  // namespace
