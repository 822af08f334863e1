// The block storage under client datasets: values read back across the small and middle blocks and
// the large blocks after them, texts across arena chunks and the separate store of long texts.

#include <gtest/gtest.h>

#include <string>

#include "platform/data/ColumnStore.h"

using namespace data::detail;

TEST(ColumnStore, ValoresAtravessamOsBlocos) {
  BlockVector<std::uint8_t> bytes;
  BlockVector<std::int64_t> wide;
  const size_t bytesN = BlockVector<std::uint8_t>::kFirst + 2 * BlockVector<std::uint8_t>::kBlock + 3;
  const size_t wideN = BlockVector<std::int64_t>::kFirst + 2 * BlockVector<std::int64_t>::kBlock + 3;
  for (size_t i = 0; i < bytesN; ++i) bytes.PushBack(std::uint8_t(i * 7));
  for (size_t i = 0; i < wideN; ++i) wide.PushBack(std::int64_t(i) * -3);
  ASSERT_EQ(bytes.Size(), bytesN);
  for (size_t i : {size_t(0), BlockVector<std::uint8_t>::kSmall - 1, BlockVector<std::uint8_t>::kSmall,
                   BlockVector<std::uint8_t>::kFirst - 1, BlockVector<std::uint8_t>::kFirst,
                   BlockVector<std::uint8_t>::kFirst + BlockVector<std::uint8_t>::kBlock, bytesN - 1})
    EXPECT_EQ(bytes[i], std::uint8_t(i * 7)) << i;
  for (size_t i = 0; i < wideN; i += 997) ASSERT_EQ(wide[i], std::int64_t(i) * -3) << i;
  EXPECT_EQ(wide[wideN - 1], std::int64_t(wideN - 1) * -3);
  for (size_t i : {BlockVector<std::int64_t>::kSmall, BlockVector<std::int64_t>::kFirst}) {
    wide[i] = 42;  // cells are overwritten in place
    EXPECT_EQ(wide[i], 42);
    EXPECT_EQ(wide[i - 1], std::int64_t(i - 1) * -3);
  }
  bytes.Clear();
  EXPECT_EQ(bytes.Size(), 0u);
  bytes.PushBack(9);  // usable again after clear
  EXPECT_EQ(bytes[0], 9);
}

TEST(ColumnStore, TextosAtravessamOsPedacosDaArena) {
  TextArena arena;
  std::vector<TextArena::Ref> refs;
  std::vector<std::string> texts;
  // Enough 1,000-byte texts to fill the small and middle chunks and two large ones; a chunk never
  // splits a text.
  for (int i = 0; i < 4500; ++i) {
    texts.push_back(std::string(1000, char('a' + i % 26)) + std::to_string(i));
    refs.push_back(arena.Add(texts.back().data(), texts.back().size()));
  }
  TextArena primeiro;  // a first text longer than the small and middle chunks goes to a large one
  const std::string medio(200 * 1024, 'm');
  const auto refMedio = primeiro.Add(medio.data(), medio.size());
  EXPECT_EQ(primeiro.Get(refMedio), medio);
  const std::string longo(300 * 1024, 'z');  // longer than a text the chunks take
  const auto refLongo = arena.Add(longo.data(), longo.size());
  const auto vazio = arena.Add("", 0);
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(arena.Get(refs[i]), texts[i]) << i;
  EXPECT_EQ(arena.Get(refLongo), longo);
  EXPECT_TRUE(arena.Get(vazio).empty());
  EXPECT_GE(arena.Bytes(), Blocks::kSmallBytes + Blocks::kMiddleBytes + 2 * Blocks::kLargeBytes);
}

// Nulls kept apart from the values: the first 64 rows in the column itself, the rest in a bitmap
// that only a null past them brings (a column with none takes no memory for it), set and cleared
// in place across the word and block edges, and gone with Clear.
TEST(ColumnStore, NulosSoOcupamMemoriaQuandoHa) {
  const size_t n = 600000;  // past the bitmap's small and middle blocks
  Column semNulos(Storage::I32), comNulos(Storage::I32);
  semNulos.PushNull();  // the dataset's edit buffer: row 0, null
  comNulos.PushNull();
  for (size_t i = 1; i < n; ++i) {
    semNulos.PushInt(std::int64_t(i));
    if (i % 1000 == 999)
      comNulos.PushNull();
    else
      comNulos.PushInt(std::int64_t(i));
  }
  EXPECT_TRUE(semNulos.IsNull(0));
  for (size_t i = 1; i < n; i += 37) ASSERT_FALSE(semNulos.IsNull(i)) << i;
  semNulos.SetNull(63, false);  // nothing to clear brings no bitmap
  semNulos.SetNull(64, false);
  EXPECT_EQ(comNulos.Bytes() - semNulos.Bytes(), Blocks::kSmallBytes + Blocks::kMiddleBytes + Blocks::kLargeBytes);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(comNulos.IsNull(i), i == 0 || i % 1000 == 999) << i;

  for (size_t i : {size_t(5), size_t(63), size_t(64), size_t(127), size_t(128), size_t(n - 1)}) {
    semNulos.SetNull(i, true);
    ASSERT_TRUE(semNulos.IsNull(i)) << i;
    EXPECT_FALSE(semNulos.IsNull(i + 1 < n ? i + 1 : i - 1)) << i;
    semNulos.SetNull(i, false);
    ASSERT_FALSE(semNulos.IsNull(i)) << i;
  }
  semNulos.PushNull();  // a new row after the bitmap came
  EXPECT_TRUE(semNulos.IsNull(n));
  EXPECT_FALSE(semNulos.IsNull(n - 1));
  comNulos.Clear();
  comNulos.PushInt(1);
  EXPECT_FALSE(comNulos.IsNull(0));
}
