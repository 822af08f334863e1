// The block storage under client datasets: values read back across the small and middle blocks and
// the large blocks after them, texts across arena chunks and the separate store of long texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
  TextArena primeiro;  // a first text longer than the small and middle chunks gets a string of its own
  const std::string medio(200 * 1024, 'm');
  const auto refMedio = primeiro.Add(medio.data(), medio.size());
  EXPECT_EQ(primeiro.Get(refMedio), medio);
  EXPECT_EQ(primeiro.Bytes(), medio.size());  // no chunk taken for it
  const std::string longo(300 * 1024, 'z');  // longer than a text the chunks take
  const auto refLongo = arena.Add(longo.data(), longo.size());
  const auto vazio = arena.Add("", 0);
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(arena.Get(refs[i]), texts[i]) << i;
  EXPECT_EQ(arena.Get(refLongo), longo);
  EXPECT_TRUE(arena.Get(vazio).empty());
  EXPECT_GE(arena.Bytes(), Blocks::kSmallBytes + Blocks::kMiddleBlocks * Blocks::kMiddleBytes + 2 * Blocks::kLargeBytes);
}

// What a writer of many texts asks of the arena at once: the bytes of a run of them, the large ones
// counting none, and that it may read some bytes past every text in the chunks without leaving its
// chunk.
TEST(ColumnStore, ComprimentosDeUmTrechoESobraDepoisDeUmTexto) {
  TextArena arena;
  std::vector<TextArena::Ref> refs;
  // Texts of every length up to 70 bytes through the small, middle and first large chunks, a large
  // text every 1,000.
  const std::string longo(300 * 1024, 'z');
  for (int i = 0; i < 80000; ++i) {
    if (i % 1000 == 7) {
      refs.push_back(arena.Add(longo.data(), longo.size()));
      continue;
    }
    const std::string t(size_t(i % 71), char('a' + i % 26));
    refs.push_back(arena.Add(t.data(), t.size()));
  }
  ASSERT_TRUE(TextArena::IsLarge(refs[7]));
  ASSERT_GE(refs.back().pos >> Blocks::kLargeShift, Blocks::kLargeFrom);  // the large chunks reached
  for (const size_t de : {size_t(0), size_t(1), size_t(4999), size_t(30001)})
    for (const size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(255), size_t(256), size_t(257), size_t(1024)}) {
      std::uint64_t esperado = 0;
      for (size_t i = de; i < de + n; ++i) esperado += TextArena::IsLarge(refs[i]) ? 0 : refs[i].len;
      EXPECT_EQ(TextArena::SmallLengths(refs.data() + de, n), esperado) << de << " " << n;
    }
  // Every text in the chunks has the readable bytes of its chunk past it; the empty and the large
  // ones are not in the chunks.
  for (const TextArena::Ref &r : refs) {
    ASSERT_EQ(TextArena::ReadableAfter(r), !TextArena::IsLarge(r) && r.len > 0) << r.pos;
    if (TextArena::ReadableAfter(r)) ASSERT_TRUE(TextArena::RoomAfter(r, TextArena::kReadable)) << r.pos;
  }
  EXPECT_FALSE(TextArena::ReadableAfter(arena.Add("", 0)));
  // Texts that end exactly where the readable bytes begin, and one byte past it: the small first
  // chunk's edge and a middle chunk's (whose text one byte longer gets a string of its own).
  const size_t k = TextArena::kReadable;
  for (const size_t n : {Blocks::kSmallBytes - k, Blocks::kSmallBytes - k + 1, Blocks::kMiddleBytes - k,
                         Blocks::kMiddleBytes - k + 1}) {
    TextArena a;
    const std::string t(n, '"'), um(1, 'x');
    const TextArena::Ref r = a.Add(t.data(), n), depois = a.Add(um.data(), 1);
    ASSERT_EQ(a.Get(r), t);
    EXPECT_EQ(a.Get(depois), um);
    EXPECT_EQ(TextArena::IsLarge(r), n == Blocks::kMiddleBytes - k + 1) << n;
    if (TextArena::IsLarge(r)) continue;
    EXPECT_EQ(r.pos >> Blocks::kLargeShift, n == Blocks::kSmallBytes - k ? 0u : 1u) << n;
    EXPECT_TRUE(TextArena::RoomAfter(r, k)) << n;
    if (n == Blocks::kSmallBytes - k || n == Blocks::kMiddleBytes - k)
      EXPECT_FALSE(TextArena::RoomAfter(r, k + 1)) << n;  // exactly at its chunk's edge
    EXPECT_TRUE(TextArena::RoomAfter(depois, k)) << n;
  }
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
  // 9,375 words: 128 in the small block, 8,192 in the first middle one, the rest in a second.
  EXPECT_EQ(comNulos.Bytes() - semNulos.Bytes(), Blocks::kSmallBytes + 2 * Blocks::kMiddleBytes);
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

// After a load the room past the last cell goes back to the kernel: what is stored stays, the
// cells after it read as zero again, and appending carries on into that room and past it.
TEST(ColumnStore, SobraDoUltimoBlocoDevolvidaSemPerderNada) {
  using V = BlockVector<std::int32_t>;
  const size_t n = V::kFirst + V::kBlock + V::kBlock / 3 + 5;  // partway into the second large block
  V v;
  for (size_t i = 0; i < n; ++i) v.PushBack(std::int32_t(i) ^ 0x5a5a);
  v.ReleaseUnused();
  for (size_t i = 0; i < n; i += 101) ASSERT_EQ(v[i], std::int32_t(i) ^ 0x5a5a) << i;
  EXPECT_EQ(v[n - 1], std::int32_t(n - 1) ^ 0x5a5a);
  for (size_t i = n; i < V::kFirst + 3 * V::kBlock + 7; ++i) v.PushBack(-std::int32_t(i));
  for (size_t i = n - 3; i < v.Size(); i += 997) ASSERT_EQ(v[i], i < n ? std::int32_t(i) ^ 0x5a5a : -std::int32_t(i)) << i;
  EXPECT_EQ(v[v.Size() - 1], -std::int32_t(v.Size() - 1));

  BlockVector<std::uint8_t> pequeno;  // still in its first blocks: nothing to give
  pequeno.PushBack(7);
  pequeno.ReleaseUnused();
  EXPECT_EQ(pequeno[0], 7);

  TextArena arena;
  std::vector<TextArena::Ref> refs;
  std::vector<std::string> texts;
  auto add = [&](int i) {
    texts.push_back(std::to_string(i) + std::string(size_t(40 + i % 50), char('a' + i % 26)));
    refs.push_back(arena.Add(texts.back().data(), texts.back().size()));
  };
  int i = 0;
  for (; i < 40000; ++i) add(i);  // into the first large chunk
  arena.ReleaseUnused();
  for (; i < 80000; ++i) add(i);  // the rest of that chunk and the next
  for (size_t k = 0; k < texts.size(); ++k) ASSERT_EQ(arena.Get(refs[k]), texts[k]) << k;

  Column c(Storage::I64);
  c.PushNull();
  for (size_t r = 1; r < 300000; ++r) r % 777 ? c.PushInt(std::int64_t(r)) : c.PushNull();
  c.ReleaseUnused();
  for (size_t r = 300000; r < 600000; ++r) r % 777 ? c.PushInt(std::int64_t(r)) : c.PushNull();
  for (size_t r = 1; r < 600000; r += 7) {
    ASSERT_EQ(c.IsNull(r), r % 777 == 0) << r;
    if (r % 777) {
      ASSERT_EQ(c.Int(r), std::int64_t(r)) << r;
    }
  }
}

// Large blocks handed out during a load (past the first of each column) come from a thread that
// makes them ready ahead: each one arrives zeroed and whole, columns growing side by side (and
// loads on two threads at once) get blocks of their own, and a later load starts the thread again.
TEST(ColumnStore, BlocosFeitosAdiantePelaCargaChegamZerados) {
  auto carga = [](unsigned semente) {
    LoadScope escopo;
    Blocks blocos;
    for (int b = 0; b < int(Blocks::kLargeFrom) + 3; ++b) {
      char *p = blocos.Add();
      const size_t tamanho = Blocks::SizeOf(size_t(b));
      for (size_t k = 0; k < tamanho; ++k)
        if (p[k] != 0) return false;
      std::memset(p, int(semente + unsigned(b)), tamanho);
    }
    for (size_t b = 0; b < blocos.Count(); ++b)
      for (size_t k = 0; k < Blocks::SizeOf(b); k += 4093)
        if (blocos[b][k] != char(semente + unsigned(b))) return false;
    // Columns that cross into new blocks at the same row, as a result's columns of one width do.
    std::vector<BlockVector<std::uint64_t>> colunas(7);
    const size_t linhas = BlockVector<std::uint64_t>::kFirst + 3 * BlockVector<std::uint64_t>::kBlock;
    for (size_t r = 0; r < linhas; ++r)
      for (size_t c = 0; c < colunas.size(); ++c) colunas[c].PushBack(r * 8 + c + semente);
    for (size_t c = 0; c < colunas.size(); ++c)
      for (size_t r = 0; r < linhas; r += 331)
        if (colunas[c][r] != r * 8 + c + semente) return false;
    return true;
  };
  EXPECT_TRUE(carga(1));
  bool outra = false;
  std::thread t([&] { outra = carga(50); });
  const bool esta = carga(100);
  t.join();
  EXPECT_TRUE(esta);
  EXPECT_TRUE(outra);
  EXPECT_TRUE(carga(3));
  {
    Blocks fora;  // outside any load the blocks are mapped by their user, zeroed all the same
    for (int b = 0; b < 4; ++b) {
      char *p = fora.Add();
      EXPECT_EQ(p[Blocks::SizeOf(size_t(b)) - 1], 0);
    }
  }
}

// The middle blocks of a dataset's columns come from one arena, cut in the order the columns reach
// them: 100,000 rows of four 32-bit, four 64-bit and two text columns (texts of 20 bytes) cut 156
// blocks of 64 KiB (6 for each 32-bit column past its own first middle block, 12 for each 64-bit
// one and each column of text references, 30 for each column's texts), so five 2 MiB regions with
// only the last partly cut. What they hold reads back whole; the regions stay while any column
// keeps a block in them, and all go back once the columns are cleared or gone.
TEST(ColumnStore, BlocosDoMeioDasColunasDeUmConjuntoNumaSoArena) {
  const size_t antes = PageArena::Mapped();
  auto arena = std::make_shared<PageArena>();
  std::vector<std::unique_ptr<Column>> colunas;
  for (Storage s : {Storage::I32, Storage::I32, Storage::I32, Storage::I32, Storage::I64, Storage::I64, Storage::F64,
                    Storage::I64, Storage::Text, Storage::Text})
    colunas.push_back(std::make_unique<Column>(s, arena));
  const size_t n = 100000;
  auto texto = [](size_t r, size_t c) {
    char b[21];
    std::snprintf(b, sizeof b, "%02zu-%017zu", c, r * 7919);
    return std::string(b, 20);
  };
  for (size_t r = 0; r < n; ++r)
    for (size_t c = 0; c < colunas.size(); ++c) {
      Column &col = *colunas[c];
      if (c == 1 && r % 1000 == 7)
        col.PushNull();
      else if (col.StorageKind() == Storage::Text)
        col.PushText(texto(r, c));
      else if (col.StorageKind() == Storage::F64)
        col.PushFloat(double(r) / 8);
      else
        col.PushInt(std::int64_t(r) * 3 - std::int64_t(c));
    }
  EXPECT_EQ(PageArena::Mapped() - antes, 5 * Blocks::kLargeBytes);
  for (size_t r = 0; r < n; r += 13) {
    for (size_t c = 0; c < colunas.size(); ++c) {
      const Column &col = *colunas[c];
      ASSERT_EQ(col.IsNull(r), c == 1 && r % 1000 == 7) << r << ' ' << c;
      if (col.IsNull(r)) continue;
      if (col.StorageKind() == Storage::Text)
        ASSERT_EQ(col.Text(r), texto(r, c)) << r << ' ' << c;
      else if (col.StorageKind() == Storage::F64)
        ASSERT_EQ(col.Float(r), double(r) / 8) << r;
      else
        ASSERT_EQ(col.Int(r), std::int64_t(r) * 3 - std::int64_t(c)) << r << ' ' << c;
    }
  }
  // Cleared and filled again, a column takes fresh blocks that read as zero where not written.
  colunas[0]->Clear();
  colunas.erase(colunas.begin() + 1, colunas.begin() + 6);
  EXPECT_GT(PageArena::Mapped(), antes);
  for (size_t r = 0; r < n; ++r) colunas[0]->PushInt(std::int64_t(r));
  size_t quantos = 0;
  const size_t fimDoSegundo = BlockVector<std::int32_t>::kSmall + 2 * BlockVector<std::int32_t>::kMiddle - 1;
  const std::int32_t *celulas = colunas[0]->Cells<std::int32_t>(fimDoSegundo - 2, quantos);
  EXPECT_EQ(quantos, 3u);  // a run ends with its block
  EXPECT_EQ(celulas[2], std::int32_t(fimDoSegundo));
  EXPECT_EQ(colunas.back()->Text(n - 1), texto(n - 1, 9));
  for (auto &c : colunas) c->Clear();
  EXPECT_EQ(PageArena::Mapped(), antes);
  for (size_t r = 0; r < n; ++r) colunas[1]->PushInt(std::int64_t(r));
  EXPECT_GT(PageArena::Mapped(), antes);
  colunas.clear();
  EXPECT_EQ(PageArena::Mapped(), antes);
  arena.reset();
  EXPECT_EQ(PageArena::Mapped(), antes);
}

// A column's first 64 KiB block comes from the heap, as the small one does (no mapping of its own),
// and reads as zero even where the heap had written before.
TEST(ColumnStore, PrimeiroBlocoDoMeioVemDoHeapZerado) {
  void *sujo = std::malloc(Blocks::kMiddleBytes + Blocks::kSmallBytes);
  std::memset(sujo, 0xA5, Blocks::kMiddleBytes + Blocks::kSmallBytes);
  std::free(sujo);
  const size_t usadosAntes = mallinfo2().uordblks;
  Blocks blocos;
  blocos.Add();
  const char *primeiro = blocos.Add();
  ASSERT_EQ(blocos.Count(), 2u);
  EXPECT_GE(mallinfo2().uordblks - usadosAntes, Blocks::kSmallBytes + Blocks::kMiddleBytes);
  size_t naoZerados = 0;
  for (size_t i = 0; i < Blocks::kMiddleBytes; ++i) naoZerados += primeiro[i] != 0;
  EXPECT_EQ(naoZerados, 0u);
  blocos.Clear();
  // The 64 KiB block goes back to the heap; the small one may wait in the thread's cache, which
  // the heap still counts as in use.
  EXPECT_LT(mallinfo2().uordblks, usadosAntes + Blocks::kMiddleBytes / 2);
}
