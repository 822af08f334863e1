/*
 * Checks the conversions between bytes and text: decoding as UTF-8 or Windows-1252, encoding with
 * a flag for loss, splitting lines, and decoding by byte-order mark.
 */
#include "platform/encoding/AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, DecodificaWindows1252OuUtf8) {
  EXPECT_EQ(encoding::DecodeAnsiOrUtf8("C:\\Revenda\\Jos\xe9"), QString::fromUtf8("C:\\Revenda\\José"));
  // 0x80 cannot start a UTF-8 sequence, so all the bytes are read as Windows-1252; 0x81,
  // unassigned there, becomes U+0081.
  EXPECT_EQ(encoding::DecodeAnsiOrUtf8("\x80\x93x\x94\x81"), QString::fromUtf8("€“x”\u0081"));
  EXPECT_EQ(encoding::DecodeAnsiOrUtf8("/srv/Jos\xc3\xa9"), QString::fromUtf8("/srv/José"));
  EXPECT_EQ(encoding::DecodeAnsiOrUtf8("\xef\xbb\xbf[X]=1"), "[X]=1");
  EXPECT_EQ(encoding::DecodeAnsiOrUtf8(QByteArray("a\0b", 3)).size(), 3);
}

TEST(AnsiText, CodificaWindows1252) {
  bool ok = false;
  EXPECT_EQ(encoding::ToWindows1252(QString::fromUtf8("José €"), &ok), QByteArray("Jos\xe9 \x80"));
  EXPECT_TRUE(ok);
  // ok is still true from the call above, so the false below proves that this call wrote it.
  EXPECT_EQ(encoding::ToWindows1252(QString::fromUtf8("a☃"), &ok), QByteArray("a?"));
  EXPECT_FALSE(ok);
}

TEST(AnsiText, SeparaLinhas) {
  EXPECT_EQ(encoding::SplitLines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
  // A final break ends its line without opening an empty one.
  EXPECT_EQ(encoding::SplitLines("a\r\n"), QStringList({"a"}));
  EXPECT_EQ(encoding::SplitLines("\r\n\r\nx"), QStringList({"", "", "x"}));
  EXPECT_TRUE(encoding::SplitLines("").isEmpty());
}

TEST(AnsiText, MarcaDeOrdemEscolheACodificacao) {
  EXPECT_EQ(encoding::DecodeBomOrAnsi("\xef\xbb\xbf" "Jos\xc3\xa9"), QString::fromUtf8("José"));
  // After FF FE the low byte comes first: E9 00 is é.
  EXPECT_EQ(encoding::DecodeBomOrAnsi(QByteArray("\xff\xfe" "J\0\xe9\0", 6)), QString::fromUtf8("Jé"));
  EXPECT_EQ(encoding::DecodeBomOrAnsi(QByteArray("\xfe\xff\0J\0\xe9", 6)), QString::fromUtf8("Jé"));
  // Without a mark even valid UTF-8 is taken byte by byte as Windows-1252.
  EXPECT_EQ(encoding::DecodeBomOrAnsi("Jos\xc3\xa9"), QString::fromUtf8("JosÃ©"));
  EXPECT_EQ(encoding::DecodeBomOrAnsi("\x80"), QString::fromUtf8("€"));
}
