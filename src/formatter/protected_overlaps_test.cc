/*
 * Checks ProtectedOverlaps against a plain scan of its range list. The index is built on an empty
 * list that then grows between questions, which exercises its catching up on appended ranges.
 * Ranges that end before they start are tested separately.
 */
#include "formatter/protected_overlaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace dravo::formatter {
namespace {

// The reference answer: any range with r.start < end and start < r.end.
bool scanned(const std::vector<ProtectedRange>& ranges, uint32_t start, uint32_t end) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const ProtectedRange& r) { return r.start < end && start < r.end; });
}

// Ranges added between questions, in and out of order, empty, touching,
// nested and overlapping: every answer is the scan's.
TEST(ProtectedOverlapsTest, AnswersAsAScanOfTheGrowingList) {
  // A fixed seed keeps every run's ranges and questions the same.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<ProtectedRange> ranges;
    ProtectedOverlaps index(ranges);
    const uint32_t span = 1 + random() % 60;
    for (int step = 0; step < 60; ++step) {
      if (random() % 3 == 0) {
        const uint32_t a = random() % span;
        // About one range in four is empty; the others are up to 11 bytes long.
        const uint32_t b = random() % 4 == 0 ? a : a + random() % 12;
        ranges.push_back({a, b, random() % 2 == 0});
      }
      const uint32_t start = random() % (span + 8);
      // About one question in three is empty, and questions reach up to 8 bytes past the ranges'
      // starts.
      const uint32_t end = start + (random() % 3 == 0 ? 0 : random() % 10);
      ASSERT_EQ(index.overlaps(start, end), scanned(ranges, start, end))
          << "round " << round << " step " << step << " [" << start << ", " << end << ")";
    }
  }
}

TEST(ProtectedOverlapsTest, ReversedRangesAndQuestionsAreScanned) {
  // {5, 3} ends before it starts, which makes the index fall back to scanning for every question.
  std::vector<ProtectedRange> ranges = {{5, 3}, {10, 12}};
  ProtectedOverlaps index(ranges);
  for (uint32_t start = 0; start < 15; ++start) {
    for (uint32_t end = 0; end < 15; ++end) {
      EXPECT_EQ(index.overlaps(start, end), scanned(ranges, start, end)) << start << " " << end;
    }
  }
}

}  // namespace
}  // namespace dravo::formatter
