// The iCarros messages: the classes against the checked-in listing of their members and kinds,
// golden texts of a representative set, a round trip of every class, and the writing and reading
// rules at their edges (python's json module is the oracle for the escaping of texts).
#include "core/icarros/MensagensCatalogo.h"
#include "core/icarros/MensagensCredito.h"
#include "core/icarros/MensagensMarketPlaces.h"
#include "core/icarros/RegistroMensagens.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/FusoHorario.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>

using namespace ICarros;

namespace {

// The root comes from the environment. If the variable is not set, the path starts at "/tests" and
// LeFixture reports the file it could not open.
QString Fixture(const QString &nome) {
  return qEnvironmentVariable("QELVADI_SOURCE_DIR") + QStringLiteral("/tests/core/fixtures/icarros/") + nome;
}

// Uses EXPECT because a function that returns a value cannot hold an ASSERT; after a failure the
// test goes on with an empty text. Nothing is trimmed, so a line end after a golden text would
// count as a difference.
QString LeFixture(const QString &nome) {
  QFile f(Fixture(nome));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
  return QString::fromUtf8(f.readAll());
}

// The listing: a class name alone on a line, then "  member: kind" lines, in declaration order.
using Membros = std::vector<std::pair<QString, QString>>;
// The map finds a class by name but sorts its keys, so the order of the file is kept apart in
// ordem.
struct Listagem {
  std::vector<QString> ordem;
  std::map<QString, Membros> classes;
};

// Parsed once, on the first call, and then shared by the tests that need it; callers get a
// reference to the same constant object.
const Listagem &LeListagem() {
  static const Listagem l = [] {
    Listagem r;
    const QStringList linhas = LeFixture(QStringLiteral("classes.txt")).split(QLatin1Char('\n'));
    QString atual;
    for (const QString &linha : linhas) {
      // A line end at the close of the file leaves an empty last piece after the split, which must
      // not become a class.
      if (linha.trimmed().isEmpty()) continue;
      if (!linha.startsWith(QLatin1Char(' '))) {
        atual = linha.trimmed();
        r.ordem.push_back(atual);
        // Looking the name up creates its entry, so a class without members is still found later
        // by at().
        r.classes[atual];
        continue;
      }
      // Only the first ": " divides the line: "  Codigo: integer" has it at position 8, which
      // gives "Codigo" and "integer". Kinds may hold blanks, as in "array of text".
      const qsizetype dois = linha.indexOf(QLatin1String(": "));
      r.classes[atual].emplace_back(linha.left(dois).trimmed(), linha.mid(dois + 2).trimmed());
    }
    return r;
  }();
  return l;
}

// A canonical text of the class (read and written back it stays the same) with every member set:
// nested messages down to three levels, two elements in each array, optionals of every kind.
std::string Amostra(const QString &classe, int nivel, int &contador) {
  // Throws if the name is not in the listing, which also catches a member whose kind refers to a
  // class that is not listed.
  const Membros &membros = LeListagem().classes.at(classe);
  std::string s = "{";
  bool primeiro = true;
  for (const auto &[nome, tipo] : membros) {
    // The exact kinds must be tested before the prefixes, or "array of integer" would be taken for
    // an array of a class named "integer". The 64-bit sample is 2^53 + 1, which a double cannot
    // hold, so a detour through floating point would change it. The text sample has an escaped
    // letter, escaped quotes and a plain slash.
    std::string v;
    if (tipo == QLatin1String("text")) v = R"("Texto \u00e7 \"q\" /")";
    else if (tipo == QLatin1String("integer")) v = "-7";
    else if (tipo == QLatin1String("integer (64-bit)")) v = "9007199254740993";
    else if (tipo == QLatin1String("number")) v = "1234.5";
    else if (tipo == QLatin1String("true/false")) v = "true";
    else if (tipo == QLatin1String("date")) v = R"("2020-05-31")";
    else if (tipo == QLatin1String("optional")) {
      // Integer, text, date-time, boolean and fraction in turn. The counter is shared with the
      // nested messages, so neighbouring optionals get different kinds; the sixth one starts again
      // at 42.
      static const char *opcionais[] = {"42", R"("livre")", R"("2020-05-31T14:05:09.000")", "false", "0.25"};
      v = opcionais[contador++ % 5];
    } else if (tipo == QLatin1String("array of integer")) v = "[1,-2]";
    else if (tipo == QLatin1String("array of number")) v = "[0.5,3]";
    else if (tipo == QLatin1String("array of text")) v = R"(["a","b"])";
    else if (tipo.startsWith(QLatin1String("object "))) v = nivel < 3 ? Amostra(tipo.mid(7), nivel + 1, contador) : "null";
    else if (tipo.startsWith(QLatin1String("array of "))) {
      // mid(9) drops "array of " and leaves the class name, as mid(7) does for "object ". Levels
      // count from 0, so nesting ends below level 3 with null or an empty array; this also stops
      // the recursion for a class that contains itself.
      v = nivel < 3 ? "[" + Amostra(tipo.mid(9), nivel + 1, contador) + "," + Amostra(tipo.mid(9), nivel + 1, contador) + "]"
                    : "[]";
    } else {
      // A new kind in the listing must get a sample here; until then the test fails with its name.
      ADD_FAILURE() << "kind " << tipo.toStdString();
    }
    if (!primeiro) s += ",";
    primeiro = false;
    s += "\"" + nome.toStdString() + "\":" + v;
  }
  return s + "}";
}

// For tests that read members and so need the concrete class; CriaMensagemICarros serves those
// that know only a name. The object starts with its defaults, and the text changes the members it
// names.
template <class T>
std::unique_ptr<T> Le(const QString &texto) {
  auto m = std::make_unique<T>();
  m->AssignFromJSON(texto);
  return m;
}

}  // namespace

// Compares the listing with the registry and with the member table of each class, so a member that
// is added, renamed, moved or given another kind must also be changed in the listing.
TEST(MensagensICarros, EveryClassOfTheListingIsRegisteredWithItsMembersInOrderAndKind) {
  const Listagem &l = LeListagem();
  // A fixed count, so that a class cannot vanish from the listing and the registry together
  // without notice.
  ASSERT_EQ(l.ordem.size(), 153u);
  std::vector<QString> registradas;
  for (const ClasseICarros &c : ClassesICarros()) registradas.push_back(QString::fromLatin1(c.nome));
  // Compares the order as well as the names.
  EXPECT_EQ(registradas, l.ordem);
  for (const QString &nome : l.ordem) {
    const ClasseICarros *c = ClasseICarrosPorNome(nome);
    // Stops the test here, since the pointer is used just below.
    ASSERT_NE(c, nullptr) << nome.toStdString();
    Membros tabela;
    for (const ZynUtils::CampoJSON &campo : c->campos())
      tabela.emplace_back(QString::fromStdString(campo.nome), campo.tipo);
    EXPECT_EQ(tabela, l.classes.at(nome)) << nome.toStdString();
    // The object made for a name must report that same name, which exposes a registry entry that
    // builds another class.
    EXPECT_STREQ(CriaMensagemICarros(nome)->NomeClasse(), c->nome);
  }
  EXPECT_EQ(ClasseICarrosPorNome(u"TStatusclass"), nullptr);  // names are exact
}

// Needs no golden files: the sample is built from the listing, so a newly listed class is covered
// at once.
TEST(MensagensICarros, EveryClassRoundTripsWithEveryMemberSet) {
  for (const QString &nome : LeListagem().ordem) {
    SCOPED_TRACE(nome.toStdString());
    // Starts again for each class, so its sample does not depend on the classes before it.
    int contador = 0;
    const QString amostra = QString::fromStdString(Amostra(nome, 0, contador));
    auto m = CriaMensagemICarros(nome);
    m->AssignFromJSON(amostra);
    const QString escrito = m->AsJSON();
    // An exact comparison works because the sample is already in the writer's form: members in
    // declared order, no blanks, accents escaped.
    EXPECT_EQ(escrito, amostra);
    // A second, fresh object, so that nothing left from the first reading can hide a member that
    // was not read back.
    auto de_novo = CriaMensagemICarros(nome);
    de_novo->AssignFromJSON(escrito);
    EXPECT_EQ(de_novo->AsJSON(), escrito);
  }
}

// Fills the requests member by member, as calling code would, and compares the text written with
// the golden one.
TEST(MensagensICarros, RequestsAreWrittenAsTheGoldenTexts) {
  TEnvioServico13Class e13;
  e13.CNPJ = QStringLiteral("12345678000199");
  e13.DealerID = 12345;
  // Nested messages of this class start missing and belong to their parent, so each is created
  // before it is filled.
  e13.Anuncio = std::make_unique<TAnuncioClass>();
  TAnuncioClass &a = *e13.Anuncio;
  a.colorId = 3, a.dealerId = 12345, a.doors = 4, a.equipmentsIds = {3, 7, 12}, a.fuelId = 1, a.km = 45000;
  // One price is whole and the other has a fraction: the first must be written without decimals,
  // the second as 43500.5.
  a.modelYear = 2020, a.plate = QStringLiteral("ABC1D23"), a.price = 45000, a.priceResale = 43500.5;
  a.productionYear = 2019, a.text = QStringLiteral("Ação \"única\""), a.trimId = 998877;
  auto p = std::make_unique<TPublishesClass>();
  p->feature1 = true, p->planId = 77, p->priority = 2;
  // The list owns its elements, so the pointer is moved in and p must not be used afterwards.
  a.publishes.push_back(std::move(p));
  EXPECT_EQ(e13.AsJSON(), LeFixture(QStringLiteral("EnvioServico13.json")));
  // Taking the nested message away leaves its name in the text with the value null; the name is
  // not dropped.
  e13.Anuncio.reset();
  EXPECT_EQ(e13.AsJSON(), QStringLiteral(R"({"Anuncio":null,"CNPJ":"12345678000199","DealerID":12345})"));

  // A transaction made and not filled: missing records are null, its id an empty text. The
  // transaction of service 51 never gets its optional id, so it has none.
  TEnvioServico53Class e53;
  e53.Transacao = std::make_unique<TTransacaoClass>();
  EXPECT_EQ(e53.AsJSON(), QStringLiteral(R"({"CNPJ":"","Transacao":{"client":null,"id":"","operationRequest":null}})"));
  TEnvioServico51ClassAlternate e51;
  e51.CNPJ = QStringLiteral("12345678000199");
  e51.Transacao = std::make_unique<TTransacaoClassAlternate>();
  e51.Transacao->client = std::make_unique<TClientClassAlternate>();
  e51.Transacao->client->cpf = QStringLiteral("12345678909");
  EXPECT_EQ(e51.AsJSON(), QStringLiteral(R"({"CNPJ":"12345678000199","Transacao":{"client":{"cpf":"12345678909"}}})"));

  TEnvioServico60Class e60;
  e60.CNPJ = QStringLiteral("12345678000199");
  e60.Transacao = std::make_unique<TTransacaoClassCredLine>();
  auto &cli = *(e60.Transacao->client = std::make_unique<TClientClassCredLine>());
  // In this class cpf is a number, while TClientClassAlternate above holds it as text.
  cli.cpf = 12345678909, cli.name = QStringLiteral("José da Silva"), cli.email = QStringLiteral("jose@example.com");
  cli.motherName = QStringLiteral("Maria"), cli.birthDate.Valor = runtime::EncodeDate(1980, 2, 29);
  cli.graduation = QStringLiteral("SUPERIOR"), cli.fatherName = QStringLiteral("João");
  cli.nationality = QStringLiteral("BRASILEIRA"), cli.gender = QStringLiteral("MALE");
  cli.maritalStatus = QStringLiteral("SINGLE");
  auto rg = std::make_unique<TIdentityDocumentsClassCredLine>();
  rg->documentType = QStringLiteral("RG"), rg->documentNumber = QStringLiteral("123456789"), rg->documentIssuer = nullptr;
  cli.identityDocuments.push_back(std::move(rg));
  // Two phones in one loop, the second with a null country code, so that the golden text covers
  // both forms of the optional.
  for (const auto &[pais, numero, tipo] : {std::tuple{TOpcional(55), 33334444.0, "LANDLINE"},
                                           std::tuple{TOpcional(nullptr), 999998888.0, "MOBILE"}}) {
    auto f = std::make_unique<TPersonalPhonesClassCredLine>();
    f->countryCode = pais, f->areaCode = 11, f->number = numero, f->phoneType = QString::fromLatin1(tipo);
    cli.personalPhones.push_back(std::move(f));
  }
  auto &end = *(cli.residentialAddress = std::make_unique<TResidentialAddressClassCredLine>());
  end.zipCode = QStringLiteral("01310100"), end.address = QStringLiteral("Av. Paulista"), end.number = QStringLiteral("0");
  end.neighborhood = QStringLiteral("Bela Vista"), end.city = QStringLiteral("São Paulo"), end.state = QStringLiteral("SP");
  end.country = QStringLiteral("BR");
  auto &prof = *(cli.professionalData = std::make_unique<TProfessionalDataClassCredline>());
  prof.occupation = QStringLiteral("ASSALARIADO"), prof.companyName = QStringLiteral("ACME"), prof.companyTime = 5;
  prof.income = 5500.75;
  auto &op = *(e60.Transacao->operationRequest = std::make_unique<TOperationRequestClassCredLine>());
  // Checked before anything is filled in: a new request already carries this operation type, and
  // the test does not set it again.
  EXPECT_EQ(op.financeOperationType, QStringLiteral("DEFINED"));
  op.vehicleSellerType = QStringLiteral("LEGAL_PERSON"), op.vehicleSellerDocument = 12345678000199.0;
  op.vehicleModel = QStringLiteral("ONIX 1.0"), op.vehicleModelYear = 2021, op.vehicleManufactureYear = 2020;
  op.vehicleValue = 65000, op.upfrontValue = 20000, op.installments = 48, op.newVehicle = true;
  op.financeProtectionInsurance = true;
  EXPECT_EQ(e60.AsJSON(), LeFixture(QStringLiteral("EnvioServico60.json")));

  // Unlike the requests above, this one builds its nested messages itself. Written untouched, it
  // shows all of its sections with empty texts, zeros and false, and no null.
  TOperacaoVenda venda;
  EXPECT_EQ(venda.AsJSON(),
            QStringLiteral(R"({"CNPJ":"","Venda":{"Cliente":{"CPFCNPJ":"","TipoPessoa":"","Nome":""},)"
                           R"("Veiculo":{"Chassi":"","Marca":"","Modelo":"","Versao":"","ZeroKm":false},)"
                           R"("Negociacao":{"DataVenda":"","NumeroNota":0,"ValorVenda":0,"ValorFinanciado":0},)"
                           R"("Financeira":{"CNPJ":"","Nome":""}}})"));
  venda.CNPJ = QStringLiteral("12345678000199");
  // Safe to take by reference without creating it first, since venda already owns it.
  // ValorFinanciado and Financeira keep their defaults in the golden text.
  TOperacaoVendaDetalhe &v = *venda.Venda;
  v.Cliente->CPFCNPJ = QStringLiteral("12345678909"), v.Cliente->TipoPessoa = QStringLiteral("F");
  v.Cliente->Nome = QStringLiteral("José da Silva");
  v.Veiculo->Chassi = QStringLiteral("9BGKS48U0MG123456"), v.Veiculo->Marca = QStringLiteral("CHEVROLET");
  v.Veiculo->Modelo = QStringLiteral("ONIX 1.0 LT"), v.Veiculo->Versao = QStringLiteral("LT"), v.Veiculo->ZeroKm = true;
  v.Negociacao->DataVenda = QStringLiteral("2021-06-01"), v.Negociacao->NumeroNota = 4521;
  v.Negociacao->ValorVenda = 65000;
  EXPECT_EQ(venda.AsJSON(), LeFixture(QStringLiteral("OperacaoVenda.json")));

  TEnvioAdesaoItau adesao;
  adesao.Credencial_Admin = std::make_unique<TCredencialAdesaoItau>();
  adesao.Credencial_Admin->usuario = QStringLiteral("quoricarros_adm");
  adesao.Credencial_Admin->senha = QStringLiteral("senhadeteste123");
  adesao.CNPJ = QStringLiteral("00012345000199"), adesao.Operacao = QStringLiteral("ADESAO");
  adesao.Sistema = QStringLiteral("QUORDMS"), adesao.Acesso = QStringLiteral("S"), adesao.Cross_Sell = QStringLiteral("N");
  EXPECT_EQ(adesao.AsJSON(), LeFixture(QStringLiteral("EnvioAdesaoItau.json")));

  // A new marketplace ad has no id at all; a known one carries it as text.
  TEnvioServico70Class e70;
  e70.CNPJ = QStringLiteral("12345678000199");
  auto &m = *(e70.Anuncio = std::make_unique<TAnuncioMarketPlaces70Class>());
  m.trimId = 998877, m.productionYear = 2019, m.modelYear = 2020, m.doors = 4, m.colorId = 3;
  m.dealerPhone = 1133334444, m.km = 45000, m.price = 45000, m.priceResale = 43500.5, m.fuelId = 1;
  m.plate = QStringLiteral("ABC1D23"), m.makeId = 10, m.modelId = 220, m.state = QStringLiteral("SP");
  m.tipoAnuncio = QStringLiteral("U"), m.equipmentsIds = {3, 7, 12}, m.text = QStringLiteral("Carro revisado");
  m.dealerId = 12345;
  // Kept in a variable because the expected text with an id is derived from it below.
  const QString novo = LeFixture(QStringLiteral("EnvioServico70.json"));
  EXPECT_EQ(e70.AsJSON(), novo);
  m.id = QStringLiteral("a1b2c3");
  QString comId = novo;
  // The id is the first member of the ad, so it is inserted right after the opening brace and the
  // rest of the golden text must stay the same.
  comId.replace(QStringLiteral(R"("Anuncio":{)"), QStringLiteral(R"("Anuncio":{"id":"a1b2c3",)"));
  EXPECT_EQ(e70.AsJSON(), comId);
  // A list without elements is written as [], not left out as the unset id is.
  m.equipmentsIds.clear();
  EXPECT_TRUE(e70.AsJSON().contains(QStringLiteral(R"("equipmentsIds":[],)")));
}

// Covers the other direction: the text comes first, and what is read from it must be written back
// unchanged.
TEST(MensagensICarros, AnswersAreReadAndWrittenBackAsTheGoldenTexts) {
  const std::pair<const char16_t *, const char *> casos[] = {
      {u"TRetornoServico11Class", "RetornoServico11.json"},
      {u"TRetornoServico61Class", "RetornoServico61.json"},
      {u"TRetornoErroServico61Class", "RetornoErroServico61.json"},
      {u"TRetornoServico62Class", "RetornoServico62.json"},
      {u"TRetornoServico72Class", "RetornoServico72.json"},
      {u"TRetornoServico76Class", "RetornoServico76.json"},
  };
  for (const auto &[classe, arquivo] : casos) {
    SCOPED_TRACE(arquivo);
    const QString texto = LeFixture(QString::fromLatin1(arquivo));
    auto m = CriaMensagemICarros(QStringView(classe));
    m->AssignFromJSON(texto);
    // The golden answers are stored in the writer's own form, so any member lost, moved or changed
    // in kind shows up as a difference.
    EXPECT_EQ(m->AsJSON(), texto);
  }

  // What the client reads from them arrives with its kind.
  auto r11 = Le<TRetornoServico11Class>(LeFixture(QStringLiteral("RetornoServico11.json")));
  // Stops before the element below is used if the list is empty.
  ASSERT_EQ(r11->Dealers.size(), 1u);
  EXPECT_EQ(r11->Dealers[0]->dealerPublishPlans.at(0)->priority2Qty, 5);
  // Held as a double; fourteen digits are below 2^53, so the value is exact.
  EXPECT_DOUBLE_EQ(r11->Dealers[0]->cnpj, 12345678000199.0);
  auto r62 = Le<TRetornoServico62Class>(LeFixture(QStringLiteral("RetornoServico62.json")));
  // The fixture must hold each object on this path, since the pointers are followed without a
  // check.
  const TITAUClass &itau = *r62->Retorno->transactionCreditAnalysis->creditAnalysisMap->ITAU;
  EXPECT_EQ(itau.status.ComoTexto(), QStringLiteral("PRE_APPROVED"));
  // An optional takes its kind from the value in the text: a whole number becomes an integer, and
  // an ISO date-time, as in creationDate below, becomes a date.
  EXPECT_EQ(itau.financeOperationRequested->installments.TipoValor(), TOpcional::Tipo::Inteiro);
  EXPECT_FALSE(itau.complementaryDataSent.Atribuido());
  auto r72 = Le<TRetornoServico72Class>(LeFixture(QStringLiteral("RetornoServico72.json")));
  ASSERT_EQ(r72->Retorno.size(), 2u);
  EXPECT_EQ(r72->Retorno[0]->publishes->ICARROS->priorityId, QStringLiteral("2"));
  EXPECT_EQ(r72->Retorno[0]->creationDate.TipoValor(), TOpcional::Tipo::DataHora);
  // The second ad has no publishes object, and the pointer stays null.
  EXPECT_EQ(r72->Retorno[1]->publishes, nullptr);

  // The plate lookup: the client adds Local to the service's answer and writes it back whole.
  QString servico = LeFixture(QStringLiteral("RetornoServico76.json"));
  // Cuts the golden text at Local and closes the object again, which gives the answer as the
  // service sends it. This relies on Local being the last member of the fixture.
  servico.truncate(servico.indexOf(QStringLiteral(R"(,"Local")")));
  servico += QLatin1Char('}');
  auto r76 = Le<TRetornoServico76Class>(servico);
  // A nested message that the answer did not bring is still written, as null.
  EXPECT_TRUE(r76->AsJSON().endsWith(QStringLiteral(R"(,"Local":null})")));
  r76->Local = std::make_unique<TDadosVeiculoLocalClass>();
  r76->Local->corLocal = QStringLiteral("PRATA METALICO");
  r76->Local->modeloLocal = QStringLiteral("ONIX 1.0 LT");
  // With the two local fields filled in, the text must equal the uncut golden file.
  EXPECT_EQ(r76->AsJSON(), LeFixture(QStringLiteral("RetornoServico76.json")));
}

// The same error text is read by the normal answer class and by the error class. Names that a
// class does not have are skipped, so neither reading fails.
TEST(MensagensICarros, AFailedSimulationIsReadAsBothAnswerForms) {
  const QString texto = LeFixture(QStringLiteral("RetornoErroServico61.json"));
  auto simulacao = Le<TRetornoServico61Class>(texto);
  EXPECT_EQ(simulacao->Status->Codigo, 1);
  // The errors in the text have no member in this class and disappear, while the members that the
  // text lacks are written with their defaults.
  EXPECT_EQ(simulacao->AsJSON(),
            QStringLiteral(R"({"Status":{"Codigo":1,"Descricao":"Erro na simula\u00e7\u00e3o","Versao":"2.1"},)"
                           R"("Retorno":{"financeOperationOptions":[],"firstPayment":"","ratesPaymentType":""}})"));
  auto erro = Le<TRetornoErroServico61Class>(texto);
  ASSERT_EQ(erro->Retorno->errors.size(), 1u);
  EXPECT_EQ(erro->Retorno->errors[0]->message.ComoTexto(), QStringLiteral("Valor de entrada acima do permitido"));
}

// Takes a long mixed text, writes it as JSON and compares the result with what python's encoder
// gives for the same text.
TEST(MensagensICarros, TextsAreEscapedAsPythonsJsonWithDelEscapedToo) {
  QString texto;
  // Runs from U+0001 to U+02FF: control characters, quotes, the backslash, DEL and the Latin
  // letters. Zero is left out.
  for (char32_t c = 1; c < 0x300; ++c) texto += QString::fromUcs4(&c, 1);
  for (char32_t c : {U'\u20ac', U'\ufffd', U'\U0001F600', U'\U0010FFFF'}) texto += QString::fromUcs4(&c, 1);
  TErroProcessoClass e;
  e.Erro = texto;
  QProcess python;
  // Fixes the encoding of python's input and output, so that the result does not depend on the
  // locale of the machine.
  python.setProcessEnvironment([] {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    return env;
  }());
  // Compact separators and ASCII-only output match the form that AsJSON writes. The test needs
  // python3 on the path.
  python.start(QStringLiteral("python3"),
               {QStringLiteral("-c"), QStringLiteral("import json,sys; sys.stdout.write(json.dumps({'Erro': sys.stdin.read()},"
                                                     " ensure_ascii=True, separators=(',', ':')))")});
  ASSERT_TRUE(python.waitForStarted());
  python.write(texto.toUtf8());
  // python reads to the end of its input, so without this close it would not finish.
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished());
  QString esperado = QString::fromUtf8(python.readAllStandardOutput());
  // An error in python leaves its standard output empty; this stops the test before a misleading
  // comparison.
  ASSERT_FALSE(esperado.isEmpty());
  esperado.replace(QChar(0x7f), QStringLiteral("\\u007f"));  // python leaves DEL raw
  EXPECT_EQ(e.AsJSON(), esperado);

  // Reading gives the text back whole.
  TErroProcessoClass lido;
  // The escaped pairs must join again into single characters, and the control characters must
  // survive.
  lido.AssignFromJSON(esperado);
  EXPECT_EQ(lido.Erro, texto);
}

TEST(MensagensICarros, NumbersAndDatesHaveTheirFixedForms) {
  // At most 15 significant digits are kept, so 0.1 + 0.2 comes out as 0.3. The exponent form
  // starts at 1E15 and, for small values, below 0.0001: 0.0001 stays as it is and 0.00001 becomes
  // 1E-5. Negative zero loses its sign.
  const std::pair<double, const char *> numeros[] = {
      {45000, "45000"}, {1234.5, "1234.5"}, {0.1, "0.1"}, {1e20, "1E20"}, {-2.5, "-2.5"},
      {0.1 + 0.2, "0.3"}, {1.5e-7, "1.5E-7"}, {123456789012345678.0, "1.23456789012346E17"},
      {999999999999999, "999999999999999"}, {1e15, "1E15"}, {0.0001, "0.0001"}, {0.00001, "1E-5"},
      {-0.0, "0"},
  };
  for (const auto &[valor, texto] : numeros) EXPECT_EQ(TextoNumeroICarros(valor).toStdString(), texto) << valor;

  TIdentityDocumentsClass doc;  // a date never set is day 0 of the calendar
  EXPECT_TRUE(doc.AsJSON().contains(QStringLiteral(R"("DocumentIssuingDate":"1899-12-30")")));
  // One second before midnight: the time is cut off and must not round the date up to the next
  // day.
  doc.DocumentIssuingDate.Valor = runtime::EncodeDateTime(2020, 5, 31, 23, 59, 59);
  EXPECT_TRUE(doc.AsJSON().contains(QStringLiteral(R"("DocumentIssuingDate":"2020-05-31")")));

  // Date-times of optional members; in universal time, with Z.
  FusoHorario fuso("America/Sao_Paulo");
  TRetornoServico61errorsClass erro;
  erro.date = TOpcional::DataHora(runtime::EncodeDateTime(2020, 5, 31, 14, 5, 9));
  erro.errorCode = std::numeric_limits<double>::quiet_NaN();  // no JSON form: null
  EXPECT_EQ(erro.AsJSON(), QStringLiteral(R"({"errorCode":null,"date":"2020-05-31T14:05:09.000"})"));
  // The second argument asks for universal time, and the first, in the next check, for indented
  // text.
  EXPECT_EQ(erro.AsJSON(false, true), QStringLiteral(R"({"errorCode":null,"date":"2020-05-31T17:05:09.000Z"})"));
  EXPECT_EQ(erro.AsJSON(true), QStringLiteral("{\n  \"errorCode\": null,\n  \"date\": \"2020-05-31T14:05:09.000\"\n}"));
}

// Several readings into the same object show what a new text replaces and what it leaves alone.
TEST(MensagensICarros, ReadingMatchesNamesWithoutCaseAndKeepsWhatTheTextLacks) {
  // Lower-case names fill the members; the first match in the text wins.
  auto r = Le<TRetornoServico2Class>(
      QStringLiteral(R"({"status":{"codigo":3,"descricao":"x"},"Status":{"Codigo":9},"cores":[{"ID":1,"NOME":"Azul"}]})"));
  ASSERT_NE(r->Status, nullptr);
  // 3 comes from "status"; the later "Status" with 9 is neither merged nor allowed to overwrite
  // it.
  EXPECT_EQ(r->Status->Codigo, 3);
  EXPECT_EQ(r->Status->Descricao, QStringLiteral("x"));
  ASSERT_EQ(r->Cores.size(), 1u);
  EXPECT_EQ(r->Cores[0]->nome, QStringLiteral("Azul"));

  // A missing Status stays missing; members absent from the text keep their values; arrays take
  // the text's length; an empty text changes nothing.
  TRetornoServico8Class v;
  // Two elements are already there and the text brings one: the first is kept and updated, so its
  // Id stays 5 while its Nome changes, and the second is dropped.
  v.Versoes.push_back(std::make_unique<TVersoesClass>());
  v.Versoes.push_back(std::make_unique<TVersoesClass>());
  v.Versoes[0]->Nome = QStringLiteral("antigo");
  v.Versoes[0]->Id = 5;
  v.AssignFromJSON(QStringLiteral(R"({"Versoes":[{"Nome":"novo","Fotos":["a","b","c"]}]})"));
  EXPECT_EQ(v.Status, nullptr);
  ASSERT_EQ(v.Versoes.size(), 1u);
  EXPECT_EQ(v.Versoes[0]->Nome, QStringLiteral("novo"));
  EXPECT_EQ(v.Versoes[0]->Id, 5);
  EXPECT_EQ(v.Versoes[0]->Fotos.size(), 3);
  // A null string and a text of blanks are both accepted as empty, without an error.
  v.AssignFromJSON(QString());
  v.AssignFromJSON(QStringLiteral("  "));
  EXPECT_EQ(v.Versoes[0]->Nome, QStringLiteral("novo"));

  // Null leaves an optional unset (and so out of the text); a nested message null goes missing.
  TRetornoServico51Class r51;
  r51.AssignFromJSON(QStringLiteral(R"({"Retorno":{"id":null,"status":"OK","message":"A\u00e7\u00e3o"}})"));
  EXPECT_FALSE(r51.Retorno->id.Atribuido());
  EXPECT_EQ(r51.Retorno->message.ComoTexto(), QStringLiteral("Ação"));
  // Shows both ways of being absent: a nested message is written as null, an unset optional is
  // left out.
  EXPECT_EQ(r51.AsJSON(), QStringLiteral(R"({"Status":null,"Retorno":{"status":"OK","message":"A\u00e7\u00e3o"}})"));
  // An explicit null removes a message that is already there, whereas a missing name would have
  // kept it.
  r51.AssignFromJSON(QStringLiteral(R"({"Retorno":null})"));
  EXPECT_EQ(r51.Retorno, nullptr);
}

// A string that looks like an ISO date is converted to local time, even when the member is a plain
// text, and is then kept in a fixed form. The zone is set because two of the inputs carry an
// offset.
TEST(MensagensICarros, IsoDateStringsAreTakenAsDates) {
  FusoHorario fuso("America/Sao_Paulo");
  // Input and kept text. 17:05:09Z becomes 14:05:09 local; a date or a time alone stays alone. The
  // last three are not taken as dates and stay unchanged: there is no month 13, the time lacks
  // seconds, and the digits lack separators.
  const std::pair<const char *, const char *> textos[] = {
      {"2020-05-31T14:05:09", "2020-05-31T14:05:09.000"},
      {"2020-05-31T14:05:09.5", "2020-05-31T14:05:09.500"},
      {"2020-05-31", "2020-05-31"},
      {"14:05:09", "14:05:09.000"},
      {"2020-05-31T17:05:09Z", "2020-05-31T14:05:09.000"},
      {"2020-05-31T14:05:09-03:00", "2020-05-31T14:05:09.000"},
      {"2020-05-31T14:05:09.000-03:00", "2020-05-31T14:05:09.000-03:00"},  // 29 characters: a text
      {"2020-13-01", "2020-13-01"},
      {"14:05", "14:05"},
      {"20200531", "20200531"},
  };
  for (const auto &[lido, guardado] : textos) {
    // A new object for each text, so that a value kept from the last round cannot pass for a
    // result.
    TRetornoServico13Class r;
    r.AssignFromJSON(QStringLiteral(R"({"Retorno":"%1"})").arg(QString::fromLatin1(lido)));
    EXPECT_EQ(r.Retorno, QString::fromLatin1(guardado)) << lido;
  }
  // Into a date member, and into an optional, which then writes it as a date-time.
  TClientClass c;
  c.AssignFromJSON(QStringLiteral(R"({"birthDate":"1980-02-29"})"));
  EXPECT_EQ(c.birthDate.Valor, runtime::EncodeDate(1980, 2, 29));
  c.AssignFromJSON(QStringLiteral(R"({"birthDate":""})"));  // a date sent never set
  EXPECT_EQ(c.birthDate.Valor, 0);
  TLeadsClass lead;
  lead.AssignFromJSON(QStringLiteral(R"({"cidadeId":"2021-06-01"})"));
  // The text has no time, so the optional holds midnight and is written with T00:00:00.000.
  EXPECT_EQ(lead.cidadeId.TipoValor(), TOpcional::Tipo::DataHora);
  EXPECT_TRUE(lead.AsJSON().startsWith(QStringLiteral(R"({"allTelefones":"","AnuncianteId":0,"cidadeId":"2021-06-01T00:00:00.000",)")));
}

// Each bad text must end in EErroJSONICarros, with a message that names the member at fault by its
// full path.
TEST(MensagensICarros, BadTextsRaiseAClearErrorWithoutCrashing) {
  // Only the beginning is compared, because details may follow. Elements count from 0, so the
  // second colour is Cores[1]. A fraction such as 2.5 is refused, not cut to 2, and 3000000000 is
  // over the 32-bit limit of 2147483647.
  const std::pair<const char *, const char *> casos[] = {
      {R"({"Status":)", "JSON inválido: "},
      {R"([1,2])", "JSON inválido: objeto esperado"},
      {R"({"Status":5})", "JSON inválido em Status: objeto esperado"},
      {R"({"Status":{"Codigo":"abc"}})", "JSON inválido em Status.Codigo: inteiro esperado"},
      {R"({"Status":{"Codigo":2.5}})", "JSON inválido em Status.Codigo: inteiro esperado"},
      {R"({"Status":{"Codigo":3000000000}})", "JSON inválido em Status.Codigo: inteiro fora da faixa"},
      {R"({"Cores":[{"id":1},{"id":[]}]})", "JSON inválido em Cores[1].id: inteiro esperado"},
      {R"({"Cores":{"id":1}})", "JSON inválido em Cores: lista esperada"},
      {R"({"Status":{"Descricao":{}}})", "JSON inválido em Status.Descricao: texto esperado"},
  };
  for (const auto &[texto, erro] : casos) {
    TRetornoServico2Class r;
    // Written as try and catch because the message is checked too; any other kind of exception
    // leaves the loop and fails the test.
    try {
      r.AssignFromJSON(QString::fromUtf8(texto));
      ADD_FAILURE() << "no error for " << texto;
    } catch (const EErroJSONICarros &e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(erro))) << texto << " -> " << e.Message().toStdString();
    }
  }
  TRetornoServico2Class r;
  // An opening brace followed by 1025 brackets, none of them closed: the reader must raise its own
  // error however deep the text goes.
  EXPECT_THROW(r.AssignFromJSON(QString(512 * 2 + 2, QLatin1Char('[')).replace(0, 1, QLatin1Char('{'))), EErroJSONICarros);
  // Blanks alone are accepted as an empty text, so here only the length, one character over the
  // limit, can cause the error.
  EXPECT_THROW(r.AssignFromJSON(QString(TamanhoMaximoJSONICarros + 1, QLatin1Char(' '))), EErroJSONICarros);
  TDealersClass d;
  // Beyond the largest double, about 1.8E308, so it must be refused and not stored as infinity.
  EXPECT_THROW(d.AssignFromJSON(QStringLiteral(R"({"latitude":1e999})")), EErroJSONICarros);
}
