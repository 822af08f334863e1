/*
 * Runs a list of 64-bit integers through one sequence of adding, searching, replacing, sorting and
 * deleting, where each step relies on the contents left by the one before.
 */
#include "common/zynutils/IntList.h"

#include <gtest/gtest.h>

#include <stdexcept>

using ZynUtils::TIntList;

TEST(TIntList, AcessoBuscaRemocaoEOrdem) {
  TIntList l;
  for (int64_t v : {5LL, -2LL, 1LL << 40, 3LL}) l.Add(v);
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.GetInts(2), 1LL << 40);

  // Starts at a value that is no valid position, so the 3 below can only come from Find.
  int pos = -7;
  EXPECT_TRUE(l.Find(3, pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(l.Find(42, pos));
  EXPECT_EQ(pos, 0);
  EXPECT_TRUE(l.Find(-2, pos));  // the argument keeps its sign when widened
  EXPECT_EQ(pos, 1);

  l.SetInts(9, 1);  // outside: ignored
  l.SetInts(0, 6);
  EXPECT_EQ(l.GetInts(0), 6);
  EXPECT_THROW(l.GetInts(4), std::out_of_range);
  EXPECT_THROW(l.GetInts(-1), std::out_of_range);

  l.Sort();
  EXPECT_EQ(l.GetInts(0), -2);
  EXPECT_EQ(l.GetInts(3), 1LL << 40);
  EXPECT_EQ(l.Delete(3), 0);  // low 32 bits of 2^40
  EXPECT_EQ(l.Delete(0), -2);
  EXPECT_EQ(l.Count(), 2);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}
