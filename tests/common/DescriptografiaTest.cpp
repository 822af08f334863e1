#include "common/zynutils/Descriptografia.h"

#include <gtest/gtest.h>

#include "tests/support/Senhabd.h"

using ZynUtils::DescriptografaTexto;

TEST(DescriptografaTexto, RecuperaOTextoEmbaralhado) {
  QString todos;
  for (char16_t c = 33; c < 127; ++c) todos.append(QChar(c));
  for (const QString &clara :
       {QString("trovalumepi"), QString("a"), QString("S3nh@!'\"\\"), todos.left(40), todos.right(40)}) {
    EXPECT_EQ(DescriptografaTexto(testsupport::EmbaralhaSenha(clara)), clara) << clara.toStdString();
  }
}

TEST(DescriptografaTexto, EntradaRuimNaoQuebra) {
  EXPECT_EQ(DescriptografaTexto(""), "");
  EXPECT_EQ(DescriptografaTexto(testsupport::EmbaralhaSenha("")), "") << "length mark unknown";
  EXPECT_EQ(DescriptografaTexto("E"), "") << "one clear char, but its position lies past the end";
  // Cut short: only the positions that exist decode; nothing is read past the end.
  const QString inteiro = testsupport::EmbaralhaSenha("trovalumepi");
  EXPECT_EQ(DescriptografaTexto(inteiro.left(40) + inteiro.back()), "rovalumepi");
  // Characters outside the substitution alphabet add nothing.
  QString comBranco = testsupport::EmbaralhaSenha("abc");
  comBranco[2] = QChar(u' ');  // position 3: the last clear character visited
  EXPECT_EQ(DescriptografaTexto(comBranco), "ab");
}
