/*
 * Checks a string list that is searched, sorted by integer value, and filled from comma text, date
 * ranges or data set columns. Most cases load the list, then compare its whole content, order
 * included, with a QStringList. Several loads start from a list that already holds items, so they
 * also show that old content is replaced.
 */
#include "common/zynutils/StringLista.h"

#include <gtest/gtest.h>

#include "common/zynutils/QDUtils01.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Exceptions.h"

using ZynUtils::TStringLista;

TEST(TStringLista, BuscasExatas) {
  TStringLista l{"ABC", "01/2020 - 03/2020", "05/2020-06/2020", "x"};
  // 99 is no valid result here, so the checks prove that the index is written on a hit and set to
  // -1 on a miss.
  int i = 99;
  EXPECT_TRUE(l.Encontra("ABC", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(l.Encontra("abc", i));
  EXPECT_EQ(i, -1);

  // Either end of a range matches, with or without blanks around the dash. "02/2020" lies inside
  // item 1's period but is neither end, so it is not found.
  EXPECT_TRUE(l.EncontraGrupo("03/2020", i));
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(l.EncontraGrupo("05/2020", i));
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(l.EncontraGrupo("x", i));  // an item without "-" is its own second end
  EXPECT_EQ(i, 3);
  EXPECT_FALSE(l.EncontraGrupo("02/2020", i));
  EXPECT_EQ(i, -1);
}

TEST(TStringLista, CarregaDeStringVirgula) {
  TStringLista l{"velho"};
  l.CarregaDeStringVirgula("a, \"b\" ,c");
  EXPECT_EQ(l, QStringList({"a", "b", "c"}));
  l.CarregaDeStringVirgula("");
  EXPECT_EQ(l, QStringList({""}));
}

TEST(TStringLista, SortIntPorValorInteiro) {
  TStringLista l{" 10", "2", "-3", "2 "};
  l.SortInt();
  EXPECT_EQ(l, QStringList({"-3", "2", "2 ", " 10"}));
  // One item that is not an integer leaves the whole list unsorted.
  TStringLista m{"3", "x", "1"};
  m.SortInt();
  EXPECT_EQ(m, QStringList({"3", "x", "1"}));
}

TEST(TStringLista, CarregaDatasGrupoDiarioEMensal) {
  TStringLista l;
  // The first two dates bound the first column; the third starts the second column, and both
  // advance one day per item.
  l.CarregaDatasGrupo("30/01/2024", "02/02/2024", "28/02/2024", "Diario");
  EXPECT_EQ(l, QStringList({"30/01/2024- 28/02/2024", "31/01/2024- 29/02/2024",
                            "01/02/2024- 01/03/2024", "02/02/2024- 02/03/2024"}));

  l.CarregaDatasGrupo("202311", "202402", "202211", "Mensal");
  EXPECT_EQ(l, QStringList({"202311- 202211", "202312- 202212", "202401- 202301",
                            "202402- 202302"}));
  l.ConvAmPMa();
  // The text after the dash is converted with its leading blank, hence " 202211".
  EXPECT_EQ(l[0], ZynUtils::AmPMesAno("202311") + "-" + ZynUtils::AmPMesAno(" 202211"));
  EXPECT_NE(l[0], l[1]);

  EXPECT_THROW(l.CarregaDatasGrupo("abc", "zzz", "abc", "Mensal"), runtime::EConvertError);
  EXPECT_THROW(l.CarregaDatasGrupo("31/02/2024", "01/03/2024", "01/03/2024", "Diario"),
               runtime::EConvertError);
}

namespace {

void Linhas(data::ClientDataSet &ds, const QList<QVariantList> &linhas) {
  ds.FieldDefs().Add("PECA", data::FieldType::String, 10);
  ds.FieldDefs().Add("GRUPO", data::FieldType::Integer);
  ds.CreateDataSet();
  for (const auto &l : linhas) ds.AppendRecord(l);
}

}  // namespace

TEST(TStringLista, CarregaDataSetValoresDistintos) {
  data::ClientDataSet ds;
  Linhas(ds, {{"b", 1}, {"a", 1}, {"b", 2}, {"c", 2}, {"a", 3}});
  TStringLista l{"velho"};
  l.CarregaDataSet(ds, 0);
  EXPECT_EQ(l, QStringList({"b", "a", "c"}));
  l.CarregaQuery(ds, 1);
  EXPECT_EQ(l, QStringList({"1", "2", "3"}));
  // Field index 2 does not exist: the list is emptied and nothing is thrown.
  l.CarregaDataSet(ds, 2);
  EXPECT_TRUE(l.isEmpty());

  // A valid field without records gives one empty item instead.
  data::ClientDataSet vazio;
  Linhas(vazio, {});
  l.CarregaDataSet(vazio, 0);
  EXPECT_EQ(l, QStringList({""}));
}

TEST(TStringLista, CarregaQueryGrupoPivotaPeloSegundoCampo) {
  data::ClientDataSet ds;
  // Group 1 holds an empty value (left out), group 3 has more values than there are lines, and
  // group 2's records are not consecutive.
  Linhas(ds, {{"a1", 1}, {"", 1}, {"b1", 2}, {"a2", 1}, {"b2", 2}, {"c1", 3}, {"c2", 3},
              {"c3", 3}});
  TStringLista l;
  l.CarregaQueryGrupo(ds, 0, 1, ";");
  EXPECT_EQ(l, QStringList({"a1;b1;c1", "a2;b2;c2", "c3"}));
}
