#include "syntax_tree/tree_readers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "syntax_tree/test_trees.h"

namespace dravo::syntax_tree {
namespace {

// A reader of one part, which counts how often it went alone.
struct Reader : TreeReader {
  explicit Reader(std::function<std::size_t(const TreeWeights&)> of) : of(std::move(of)) {
    go_alone = [](TreeReader* self) { ++static_cast<Reader*>(self)->alone; };
    weigh = [](const TreeReader* self, const TreeWeights& weights) {
      return static_cast<const Reader*>(self)->of(weights);
    };
  }
  std::function<std::size_t(const TreeWeights&)> of;
  int alone = 0;
};

// Readers of every part of `root`, in walk order.
std::vector<std::function<std::size_t(const TreeWeights&)>> parts_of(const Template& root) {
  std::vector<std::function<std::size_t(const TreeWeights&)>> parts;
  each_part(root, [&](const auto& part) {
    parts.push_back([&part](const TreeWeights& weights) { return weights.of(part); });
  });
  return parts;
}

// What the readers still listed reach together.
std::size_t reached(const std::vector<std::unique_ptr<Reader>>& readers, const TreeWeights& w) {
  std::size_t sum = 0;
  for (const auto& reader : readers) {
    if (reader->listed()) sum += reader->of(w);
  }
  return sum;
}

// Readers come and go at random before and after the root goes. Whatever
// the order: readers share the tree only while they reach more than half
// of it; once they reach half or less, all of them go alone, each once;
// and a reader that comes once the sharing ended goes alone at once.
TEST(TreeReaders, ReadersShareTheTreeOnlyWhileTheyReachMoreThanHalfOfIt) {
  std::mt19937 random(47);
  for (int round = 0; round < 300; ++round) {
    const Template root = random_tree(random, 6);
    const auto parts = parts_of(root);
    const TreeWeights weights(root);
    const std::size_t half = weights.total() / 2;
    TreeReaders readers;
    std::vector<std::unique_ptr<Reader>> all;
    const int steps = 1 + static_cast<int>(random() % 40);
    const int root_goes_at = static_cast<int>(random() % steps);
    for (int step = 0; step < steps; ++step) {
      if (step == root_goes_at) {
        const std::size_t before = reached(all, weights);
        readers.root_gone(root);
        EXPECT_EQ(readers.shared(), before > half);
      } else if (random() % 2 == 0 || all.empty()) {
        const bool was_over = !readers.root_alive() && !readers.shared();
        all.push_back(std::make_unique<Reader>(parts[random() % parts.size()]));
        readers.add(all.back().get());
        EXPECT_EQ(all.back()->alone, was_over ? 1 : 0);
      } else {
        Reader* leaving = all[random() % all.size()].get();
        if (!leaving->listed()) continue;
        const bool was_shared = readers.shared();
        readers.remove(leaving);
        const std::size_t left = reached(all, weights);
        if (was_shared) EXPECT_EQ(readers.shared(), left > half);
      }
      if (readers.shared()) {
        EXPECT_GT(reached(all, weights), half);
      } else if (!readers.root_alive()) {
        EXPECT_EQ(reached(all, weights), 0u);  // Nobody listed.
      }
      for (const auto& reader : all) {
        EXPECT_LE(reader->alone, 1);
        EXPECT_FALSE(reader->listed() && reader->alone > 0);
      }
    }
  }
}

TEST(TreeReaders, OneBigReaderThenASmallOne) {
  // The root goes while one reader reaches nearly all of the tree; a small
  // part read from it later goes alone as soon as the big one goes.
  Template body({text(), text(), text(), text()}, {}, {}, {});
  Template root({node_with_body(0, std::move(body))}, {}, {}, {});
  const Node& big_node = *root.elements[0].node();
  const HtmlStartTag& tag = big_node.start_tag();
  Reader big([&](const TreeWeights& w) { return w.of(big_node); });
  Reader small([&](const TreeWeights& w) { return w.of(tag); });
  TreeReaders readers;
  readers.add(&big);
  readers.root_gone(root);
  EXPECT_TRUE(readers.shared());
  readers.add(&small);
  EXPECT_TRUE(small.listed());
  readers.remove(&big);
  EXPECT_FALSE(readers.shared());
  EXPECT_EQ(small.alone, 1);
  EXPECT_FALSE(small.listed());
}

}  // namespace
}  // namespace dravo::syntax_tree
