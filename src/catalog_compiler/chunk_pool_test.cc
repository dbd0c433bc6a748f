#include "catalog_compiler/chunk_pool.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dravo::i18n {
namespace {

// Runs of every length up to beyond a chunk, filled as taken: each keeps
// its values and length while later runs are taken, and the runs do not
// overlap (a value written to one would show in another).
TEST(ChunkPoolTest, RunsStayInPlaceAndApart) {
  for (uint32_t seed = 0; seed < 20; ++seed) {
    std::mt19937 random(seed);
    ChunkPool<std::string> pool;
    std::vector<std::span<std::string>> runs;
    for (int i = 0; i < 300; ++i) {
      const size_t count = random() % 8 == 0 ? random() % 700 : random() % 6;
      std::span<std::string> run = pool.take(count);
      ASSERT_EQ(run.size(), count);
      for (size_t k = 0; k < count; ++k) {
        ASSERT_TRUE(run[k].empty());
        run[k] = "run " + std::to_string(i) + " value " + std::to_string(k);
      }
      runs.push_back(run);
    }
    for (size_t i = 0; i < runs.size(); ++i)
      for (size_t k = 0; k < runs[i].size(); ++k)
        ASSERT_EQ(runs[i][k], "run " + std::to_string(i) + " value " + std::to_string(k));
    pool.clear();
    EXPECT_EQ(pool.take(3).size(), 3u);
  }
}

}  // namespace
}  // namespace dravo::i18n
