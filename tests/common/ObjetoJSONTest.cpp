/*
 * Checks the mapping between C++ objects and JSON text: writing, reading, error messages, circular
 * references, inheritance, enumerations and access to a member by name. The sample types list
 * their members in a macro, and the order of that list rules both the writing and the reading.
 * FromJson returns false on bad input and fills the error text, with the path of the member when
 * one is at fault. Dates are written as milliseconds in UTC, so the tests run under a fixed time
 * zone.
 */
#include "common/json/ObjetoJSON.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/FusoHorario.h"

#include <gtest/gtest.h>

using namespace ZynUtils;

namespace teste {

enum TCor { corAzul, corVerde, corVermelho };
// The second argument is the highest value accepted: reading 3 or -1 into this type fails.
ZYN_JSON_ENUM(TCor, corVermelho)

struct TPonto {
  int X = 0;
  int Y = 0;
  // A plain struct without the TObjetoJSON base; held by value in another class, it is written as
  // a nested object.
  ZYN_JSON_REGISTRO(TPonto, ZYN_CAMPO(X), ZYN_CAMPO(Y))
};

class TComEnum : public TObjetoJSON {
 public:
  enum TModo { mLer, mGravar };
  ZYN_JSON_ENUM_MEMBRO(TModo, mGravar)
  TModo Modo = mLer;
  ZYN_JSON(TComEnum, ZYN_CAMPO(Modo))
};

class TItem : public TObjetoJSON {
 public:
  QString Nome;
  double Valor = 0;
  TItem *Outro = nullptr;  // not owned
  ZYN_JSON(TItem, ZYN_CAMPO(Nome), ZYN_CAMPO(Valor), ZYN_CAMPO(Outro))
};

// Gathers scalars, texts, a variant, nested objects and containers in one class, so that one text
// exercises them together.
class TTudo : public TObjetoJSON {
 public:
  bool Ativo = false;
  int Codigo = 0;
  qint64 Grande = 0;
  double Preco = 0;
  TDateTime Quando = 0;
  QUuid Id;
  QString Nome;
  QString Largo;
  QChar Letra;
  QVariant Livre;
  TCor Cor = corAzul;
  TPonto Ponto;
  std::unique_ptr<TItem> Item;
  std::vector<std::unique_ptr<TItem>> Itens;
  QList<int> Numeros;
  // The size is fixed, so an array of one element is refused when read.
  std::array<int, 2> Par{};
  // ZYN_CAMPO_NOME gives the JSON name separately from the member's: Par is written as "par".
  ZYN_JSON(TTudo, ZYN_CAMPO(Ativo), ZYN_CAMPO(Codigo), ZYN_CAMPO(Grande), ZYN_CAMPO(Preco),
           ZYN_CAMPO_DATAHORA(Quando), ZYN_CAMPO(Id), ZYN_CAMPO(Nome), ZYN_CAMPO_SEMPRE(Largo),
           ZYN_CAMPO(Letra), ZYN_CAMPO(Livre), ZYN_CAMPO(Cor), ZYN_CAMPO(Ponto), ZYN_CAMPO(Item),
           ZYN_CAMPO(Itens), ZYN_CAMPO(Numeros), ZYN_CAMPO_NOME(Par, "par"))
};

class TBase : public TObjetoJSON {
 public:
  int Base = 1;
  ZYN_JSON(TBase, ZYN_CAMPO(Base))
};
class TDerivada : public TBase {
 public:
  QString Propria = QStringLiteral("p");
  ZYN_JSON_HERDA(TDerivada, TBase, ZYN_CAMPO(Propria))
};

}  // namespace teste

using namespace teste;

class JsonObjeto : public ::testing::Test {
 protected:
  // Local time is three hours behind UTC on the dates used here: 21:00 on 31/12/1969 is 0 in JSON,
  // and 10:20:30 on 17/05/2020 is 13:20:30 UTC.
  FusoHorario fuso{"America/Sao_Paulo"};
};

TEST_F(JsonObjeto, WritesEveryValueKindInMemberOrder) {
  TTudo t;
  t.Ativo = true;
  t.Codigo = -7;
  // 2^53 + 1, the first whole number a double cannot hold: a passage through floating point would
  // end in 992.
  t.Grande = 9007199254740993LL;
  t.Preco = 12.5;
  t.Quando = runtime::EncodeDateTime(1969, 12, 31, 21, 0, 0);  // 1970-01-01 00:00 UTC
  t.Id = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
  // The same text goes into two members: declared with ZYN_CAMPO, Nome is left out of the output,
  // while Largo, declared with ZYN_CAMPO_SEMPRE, is written as it stands.
  t.Nome = QStringLiteral("NaoGerarJson");
  t.Largo = QStringLiteral("NaoGerarJson");
  t.Letra = QLatin1Char('S');
  t.Livre = QStringLiteral("Ação");
  t.Cor = corVermelho;
  t.Ponto = {3, 4};
  t.Item = std::make_unique<TItem>();
  t.Item->Nome = QStringLiteral("a");
  t.Numeros = {1, 2};
  t.Par = {5, 6};
  EXPECT_EQ(t.ToJsonTexto(),
            QStringLiteral(R"({"Ativo":true,"Codigo":-7,"Grande":9007199254740993,"Preco":12.5,"Quando":0,)"
                           R"("Id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","Largo":"NaoGerarJson","Letra":"S",)"
                           R"("Livre":"Ação","Cor":2,"Ponto":{"X":3,"Y":4},"Item":{"Nome":"a","Valor":0.0,"Outro":null},)"
                           R"("Itens":[],"Numeros":[1,2],"par":[5,6]})"));

  t.Quando = runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30, 123);
  EXPECT_EQ(t.ToJson()["Quando"].get<qint64>(), 1589721630123LL);
}

TEST_F(JsonObjeto, ReadsBackWhatItWrites) {
  TTudo t;
  t.Ativo = true;
  t.Codigo = 42;
  t.Quando = runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30, 123);
  t.Id = QUuid::createUuid();
  // Quotes, a backslash and accents have to survive the escaping in both directions.
  t.Nome = QStringLiteral("José \"Zé\" \\ n");
  t.Letra = QChar(0x00C7);
  t.Cor = corVerde;
  t.Itens.push_back(std::make_unique<TItem>());
  t.Itens[0]->Valor = 1.25;
  t.Numeros = {7};
  t.Par = {1, 2};

  TTudo lido;
  QString erro;
  ASSERT_TRUE(lido.FromJson(t.ToJsonTexto(), &erro)) << erro.toStdString();
  // Comparing the two texts covers the listed members at once, the nested item included.
  EXPECT_EQ(lido.ToJsonTexto(), t.ToJsonTexto());
  EXPECT_DOUBLE_EQ(lido.Quando, t.Quando);
  EXPECT_EQ(lido.Id, t.Id);
}

TEST_F(JsonObjeto, ReadingAcceptsTheLenientFormsAndRefusesWrongTypes) {
  // Numbers may arrive as text or booleans, but a fraction or an overflow is refused: for an int,
  // "12" gives 12 and true gives 1, while 1.5 and 4294967296 (2^32) fail. A single value is taken
  // as a list of one, and an unknown name is ignored. confere is null where there is no value to
  // look at.
  struct Caso {
    const char *json;
    bool ok;
    std::function<void(const TTudo &)> confere;
  } casos[] = {
      {R"({"Codigo":"12"})", true, [](const TTudo &t) { EXPECT_EQ(t.Codigo, 12); }},
      {R"({"Codigo":true})", true, [](const TTudo &t) { EXPECT_EQ(t.Codigo, 1); }},
      {R"({"Codigo":1.5})", false, nullptr},
      {R"({"Codigo":4294967296})", false, nullptr},
      {R"({"Codigo":null})", false, nullptr},
      {R"({"Grande":"9007199254740993"})", true, [](const TTudo &t) { EXPECT_EQ(t.Grande, 9007199254740993LL); }},
      {R"({"Ativo":2})", true, [](const TTudo &t) { EXPECT_TRUE(t.Ativo); }},
      {R"({"Ativo":"false"})", true, [](const TTudo &t) { EXPECT_FALSE(t.Ativo); }},
      {R"({"Ativo":"sim"})", false, nullptr},
      {R"({"Preco":"3.5"})", true, [](const TTudo &t) { EXPECT_EQ(t.Preco, 3.5); }},
      {R"({"Cor":"1"})", true, [](const TTudo &t) { EXPECT_EQ(t.Cor, corVerde); }},
      {R"({"Cor":3})", false, nullptr},
      {R"({"Cor":-1})", false, nullptr},
      {R"({"Nome":12})", true, [](const TTudo &t) { EXPECT_EQ(t.Nome, QStringLiteral("12")); }},
      {R"({"Nome":null})", true, [](const TTudo &t) { EXPECT_TRUE(t.Nome.isEmpty()); }},
      {R"({"Nome":{}})", false, nullptr},
      {R"({"Letra":"ab"})", false, nullptr},
      {R"({"Id":null})", true, [](const TTudo &t) { EXPECT_TRUE(t.Id.isNull()); }},
      {R"({"Id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"})", true, [](const TTudo &t) { EXPECT_FALSE(t.Id.isNull()); }},
      {R"({"Id":"xyz"})", false, nullptr},
      {R"({"Quando":"2020-05-17T13:20:30.000Z"})", true,
       [](const TTudo &t) { EXPECT_DOUBLE_EQ(t.Quando, runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30)); }},
      {R"({"Quando":"17/05/2020 10:20:30"})", true,
       [](const TTudo &t) { EXPECT_DOUBLE_EQ(t.Quando, runtime::EncodeDateTime(2020, 5, 17, 10, 20, 30)); }},
      {R"({"Quando":"ontem"})", false, nullptr},
      {R"({"Numeros":5})", true, [](const TTudo &t) { EXPECT_EQ(t.Numeros, QList<int>{5}); }},
      {R"({"Numeros":null})", true, [](const TTudo &t) { EXPECT_TRUE(t.Numeros.isEmpty()); }},
      {R"({"par":[1]})", false, nullptr},
      {R"({"Item":null})", true, [](const TTudo &t) { EXPECT_EQ(t.Item, nullptr); }},
      {R"({"Item":{"Nome":"x"},"Itens":[{"Valor":2},null]})", true,
       [](const TTudo &t) {
         ASSERT_NE(t.Item, nullptr);
         EXPECT_EQ(t.Item->Nome, QStringLiteral("x"));
         // A null in the list keeps its place as an empty pointer, so the positions match those of
         // the text.
         ASSERT_EQ(t.Itens.size(), 2u);
         EXPECT_EQ(t.Itens[0]->Valor, 2.0);
         EXPECT_EQ(t.Itens[1], nullptr);
       }},
      {R"({"Livre":[1]})", false, nullptr},
      {R"({"Ponto":{"X":1}})", true, [](const TTudo &t) { EXPECT_EQ(t.Ponto.X, 1); }},
      {R"({"Desconhecido":1})", true, nullptr},
      {R"([1,2])", false, nullptr},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.json);
    TTudo t;
    // Filled beforehand, so that the case with a null Item proves that reading clears the pointer.
    t.Item = std::make_unique<TItem>();
    QString erro;
    EXPECT_EQ(t.FromJson(QString::fromUtf8(c.json), &erro), c.ok) << erro.toStdString();
    if (!c.ok) {
      EXPECT_FALSE(erro.isEmpty());
    }
    if (c.confere) c.confere(t);
  }
}

TEST_F(JsonObjeto, ReadingStopsAtTheFirstBadMemberAndSaysWhere) {
  TTudo t;
  QString erro;
  // Numeros comes first in the text but after Itens in the class, so the failure in Itens stops
  // the reading before it. Positions in the path count from 0: the second element is Itens[1].
  EXPECT_FALSE(t.FromJson(QStringLiteral(R"({"Numeros":[8],"Codigo":3,"Itens":[{},{"Valor":"x"}]})"), &erro));
  EXPECT_EQ(erro, QStringLiteral("Itens[1].Valor: número esperado"));
  EXPECT_EQ(t.Codigo, 3);           // read before the bad member (class order)
  EXPECT_TRUE(t.Numeros.isEmpty());  // after it: untouched

  // None of these is one complete JSON value: empty, cut short, a bare word, or one brace too
  // many.
  for (const char *ruim : {"", "{", R"({"Nome":"a")", "nulo", "{\"a\":1}}"}) {
    erro.clear();
    EXPECT_FALSE(t.FromJson(QString::fromUtf8(ruim), &erro)) << ruim;
    EXPECT_TRUE(erro.startsWith(QStringLiteral("JSON inválido"))) << erro.toStdString();
  }
  // 100,000 arrays, one inside the other: the depth has to be refused with an error, since
  // unlimited recursion could exhaust the stack.
  const QString fundo = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
  EXPECT_FALSE(t.FromJson(fundo, &erro));
  EXPECT_TRUE(erro.contains(QStringLiteral("aninhado")));
}

// A member named twice in one object: the first counts, at any depth, for an object kept or one
// that is itself a repeat; the same name in another object is that object's own.
TEST_F(JsonObjeto, MemberNamedTwiceKeepsTheFirst) {
  const struct {
    const char *texto, *esperado;
  } casos[] = {
      {R"({"Nome":"primeiro","Nome":"segundo"})", R"({"Nome":"primeiro"})"},
      {R"({"a":{"x":1,"x":2},"a":{"x":3},"b":[{"x":4,"x":5},{"x":6}]})", R"({"a":{"x":1},"b":[{"x":4},{"x":6}]})"},
      {R"({"a":1,"b":{"a":2,"c":{"a":3,"a":4}},"a":5})", R"({"a":1,"b":{"a":2,"c":{"a":3}}})"},
      {R"([{"k":null,"k":1},{"k":2}])", R"([{"k":null},{"k":2}])"},
  };
  for (const auto &c : casos) {
    Json j;
    // Parsed into a generic value with no class involved, so the repeats have to be dropped by
    // ParseJSON itself.
    ASSERT_TRUE(ParseJSON(std::string_view(c.texto), j)) << c.texto;
    EXPECT_EQ(TextoJSON(j), QString::fromUtf8(c.esperado)) << c.texto;
  }
  // The same rule seen through a class: the later 2 does not replace 1.5.
  TItem t;
  ASSERT_TRUE(t.FromJson(QStringLiteral(R"({"Valor":1.5,"Nome":"a","Valor":2})")));
  EXPECT_EQ(t.Valor, 1.5);
}

TEST_F(JsonObjeto, ReferencesBackToAnObjectBeingWrittenAreNull) {
  TItem a, b;
  a.Nome = QStringLiteral("a");
  b.Nome = QStringLiteral("b");
  // A circle of two: writing a enters b, whose Outro leads back to a, still being written. The
  // null there is what ends the recursion.
  a.Outro = &b;
  b.Outro = &a;
  EXPECT_EQ(a.ToJsonTexto(),
            QStringLiteral(R"({"Nome":"a","Valor":0.0,"Outro":{"Nome":"b","Valor":0.0,"Outro":null}})"));
  TItem c;
  // The shortest circle, an object pointing to itself.
  c.Outro = &c;
  EXPECT_EQ(c.ToJsonTexto(), QStringLiteral(R"({"Nome":"","Valor":0.0,"Outro":null})"));
}

TEST_F(JsonObjeto, DerivedMembersComeFirstAndPointersWriteTheRunTimeClass) {
  TDerivada d;
  EXPECT_EQ(d.ToJsonTexto(), QStringLiteral(R"({"Propria":"p","Base":1})"));
  // The reference is to the base, yet Propria must appear: the list of members comes from the
  // object's real class.
  const TBase &comoBase = d;
  EXPECT_EQ(ObjetoParaJSON(comoBase).dump(), R"({"Propria":"p","Base":1})");
  TDerivada lida;
  ASSERT_TRUE(lida.FromJson(QStringLiteral(R"({"Propria":"q","Base":9})")));
  EXPECT_EQ(lida.Propria, QStringLiteral("q"));
  EXPECT_EQ(lida.Base, 9);
}

TEST_F(JsonObjeto, EnumerationsInsideAClassAreBoundedToo) {
  TComEnum e;
  EXPECT_TRUE(e.FromJson(QStringLiteral(R"({"Modo":1})")));
  EXPECT_EQ(e.Modo, TComEnum::mGravar);
  // The refused 2 leaves Modo at the 1 read before, as the text written next shows.
  EXPECT_FALSE(e.FromJson(QStringLiteral(R"({"Modo":2})")));
  EXPECT_EQ(e.ToJsonTexto(), QStringLiteral(R"({"Modo":1})"));
}

TEST_F(JsonObjeto, MembersAreReachableByNameForTheEditBinding) {
  TTudo t;
  const CampoJSON *codigo = t.CampoJSONPorNome(QStringLiteral("Codigo"));
  ASSERT_NE(codigo, nullptr);
  // The field describes a member and not one object, so the object's address goes with each call.
  // The text is converted to the member's type.
  EXPECT_TRUE(codigo->defineValor(&t, QStringLiteral("31")));
  EXPECT_EQ(t.Codigo, 31);
  EXPECT_EQ(codigo->valor(&t).toInt(), 31);
  // Text that is no number is reported by the result, not by an exception.
  EXPECT_FALSE(codigo->defineValor(&t, QStringLiteral("abc")));
  // The field found under Par carries the JSON name "par", so the name asked for need not be
  // spelled like nome.
  EXPECT_EQ(t.CampoJSONPorNome(QStringLiteral("Par"))->nome, "par");
  // An unknown name gives null, so a caller has to test the pointer before using it.
  EXPECT_EQ(t.CampoJSONPorNome(QStringLiteral("Inexistente")), nullptr);
  const CampoJSON *cor = t.CampoJSONPorNome(QStringLiteral("Cor"));
  // The bound of the enumeration holds on this path too: 5 is above corVermelho, which is 2.
  EXPECT_FALSE(cor->defineValor(&t, 5));
  EXPECT_TRUE(cor->defineValor(&t, 1));
  EXPECT_EQ(t.Cor, corVerde);
}
