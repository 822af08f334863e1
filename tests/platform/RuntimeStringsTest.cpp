#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/QuoteCopy.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/Utf8.h"

using namespace runtime;

TEST(RuntimeStrings, OneBasedCopyPosDeleteInsert) {
  const QString s = "abcdef";
  EXPECT_EQ(Copy(s, 2, 3), "bcd");
  EXPECT_EQ(Copy(s, 0, 2), "ab");
  EXPECT_EQ(Copy(s, -5, 2), "ab");
  EXPECT_EQ(Copy(s, 5, 100), "ef");
  EXPECT_EQ(Copy(s, 7, 1), "");
  EXPECT_EQ(Copy(s, 2, -1), "");
  EXPECT_EQ(Copy(s, 3), "cdef");
  EXPECT_EQ(Copy(QString(), 1, 1), "");
  EXPECT_EQ(Pos("cd", s), 3);
  EXPECT_EQ(Pos("x", s), 0);
  EXPECT_EQ(Pos("", s), 0);
  EXPECT_EQ(PosEx("a", "banana", 3), 4);
  EXPECT_EQ(PosEx("a", "banana", 0), 0);
  EXPECT_EQ(PosEx("a", "banana", 7), 0);
  QString t = s;
  Delete(t, 2, 2);
  EXPECT_EQ(t, "adef");
  Delete(t, 3, 100);
  EXPECT_EQ(t, "ad");
  Delete(t, 0, 1);
  Delete(t, 9, 1);
  EXPECT_EQ(t, "ad");
  Insert("XY", t, 2);
  EXPECT_EQ(t, "aXYd");
  Insert("!", t, 99);
  Insert("<", t, -3);
  EXPECT_EQ(t, "<aXYd!");
}

TEST(RuntimeStrings, ReplaceTrimCaseQuote) {
  EXPECT_EQ(StringReplace("a.b.c", ".", ","), "a,b.c");
  EXPECT_EQ(StringReplace("a.b.c", ".", ",", rfReplaceAll), "a,b,c");
  EXPECT_EQ(StringReplace("Select SELECT", "select", "x", rfReplaceAll | rfIgnoreCase), "x x");
  EXPECT_EQ(StringReplace("aaa", "aa", "b", rfReplaceAll), "ba");
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
  EXPECT_EQ(StringReplace("ação", "ÇÃ", "ca", rfIgnoreCase), "acao");
  EXPECT_EQ(Trim("\t a b \n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCase("ação"), "AçãO");
  EXPECT_EQ(AnsiUpperCase("ação"), "AÇÃO");
  EXPECT_EQ(LowerCase("ÇA"), "Ça");
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("ç", "Ç"));
  EXPECT_TRUE(AnsiSameText("ç", "Ç"));
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", u'\''), "it's");
  EXPECT_EQ(StringOfChar(u'0', 3), "000");
  EXPECT_EQ(StringOfChar(u'0', -3), "");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
}

// Texts appended as UTF-8 through the writer the formatters of many values use: the bytes land
// after what the array held, however long the text (taken a stretch at a time, a surrogate pair
// may straddle two stretches), and the array ends where the writing ended, also when the writer
// is left by an exception.
TEST(RuntimeUtf8, AppendsAfterWhatTheArrayHoldsAndEndsWhereTheWritingEnds) {
  const QString par = QStringLiteral("😀");
  for (const int antes : {0, 1, 4095, 4096, 8191}) {
    SCOPED_TRACE(antes);
    const QString t = QString(antes, u'a') + par + QStringLiteral("ção") + QString(5000, u'b') + par;
    QByteArray b("x");
    runtime::AppendUtf8(b, t);
    EXPECT_TRUE(b == "x" + t.toUtf8());
  }
  QByteArray soltos;
  runtime::AppendUtf8(soltos, QString(QChar(0xD800)) + u'a' + QChar(0xDC00));  // unpaired halves
  EXPECT_EQ(soltos, QByteArray("\xEF\xBF\xBD" "a" "\xEF\xBF\xBD"));

  QByteArray numeros("ab"), esperado("ab");
  {
    runtime::ByteWriter w(numeros);
    for (int i = -5000; i < 5000; ++i) {
      runtime::AppendInt(w, i);
      w.Put(';');
      esperado += QByteArray::number(i) + ';';
    }
    EXPECT_EQ(w.Size(), esperado.size());
  }
  EXPECT_TRUE(numeros == esperado);
  QByteArray largado("ab");
  try {
    runtime::ByteWriter w(largado);
    w.Put("cd", 2);
    w.Room(1000);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(largado, QByteArray("abcd"));
}

// A CSV value's quotes doubled as it is copied, and in place: texts of every length up to 70 bytes
// (the moves of one, two and three vectors and the loop past them), without a quote, with one at
// every place, with two, and all quotes; the bytes around them left as they were.
TEST(RuntimeQuoteCopy, EveryQuoteDoubledAtEveryPlaceAndLength) {
  const auto dobra = [](const std::string &t) {
    std::string r;
    for (const char c : t) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r;
  };
  const auto confere = [&](const std::string &t) {
    SCOPED_TRACE(t);
    const std::string esperado = dobra(t);
    std::string origem = t + std::string(size_t(kQuoteSlack), '"');  // quotes past the text are not its own
    std::string destino(2 * t.size() + 2 * size_t(kQuoteSlack), '#');
    char *fim = CopyDoublingQuotes(destino.data(), origem.data(), origem.data() + t.size());
    ASSERT_EQ(std::string(destino.data(), size_t(fim - destino.data())), esperado);
    std::string local = t + std::string(t.size() + size_t(kQuoteSlack), '"');
    fim = DoubleQuotesInPlace(local.data(), local.data() + t.size());
    ASSERT_EQ(std::string(local.data(), size_t(fim - local.data())), esperado);
  };
  for (size_t n = 0; n <= 70; ++n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += char('a' + i % 26);
    confere(t);
    confere(std::string(n, '"'));
    for (size_t i = 0; i < n; ++i) {
      std::string um = t;
      um[i] = '"';
      confere(um);
      if (i + 3 < n) {
        um[n - 1 - i / 2] = '"';
        confere(um);
      }
    }
  }
}
