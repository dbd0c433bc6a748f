#include "syntax_tree/tree_readers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <variant>
#include <vector>

#include "syntax_tree/test_trees.h"

namespace dravo::syntax_tree {
namespace {

// A copy of a part standing alone, as a reader's tree of its own.
using Copy = std::variant<Template, TemplateElement, Node, HtmlStartTag>;

struct Reader final : TreeReader {
  // Keeps a copy of `record` to compare with later unless `light`.
  template <class R>
  explicit Reader(const R& record, bool light = false) : read(part_of(record)) {
    if (!light) original = std::make_unique<Copy>(std::in_place_type<R>, record);
  }

  Part part() const override { return read; }
  void go_alone() override {
    ++copies;
    own = as_copy();
    read = std::visit([](const auto& r) { return part_of(r); }, *own);
  }
  void read_in(TreeReader& top, Part part) override {
    holder = static_cast<Reader*>(&top)->own;
    read = part;
    ++moves;
  }

  // The record read, as a Copy made from it now.
  std::unique_ptr<Copy> as_copy() const {
    switch (read.kind) {
      case PartKind::kTemplate: return std::make_unique<Copy>(read.as<Template>());
      case PartKind::kTemplateElement: return std::make_unique<Copy>(read.as<TemplateElement>());
      case PartKind::kNode: return std::make_unique<Copy>(read.as<Node>());
      default: return std::make_unique<Copy>(read.as<HtmlStartTag>());
    }
  }
  // Whether the part read is still equal to the part first read.
  bool intact() const { return original == nullptr || *as_copy() == *original; }

  Part read;
  std::unique_ptr<Copy> original;
  std::shared_ptr<Copy> own;     // After going alone.
  std::shared_ptr<Copy> holder;  // After reading in another's copy.
  int copies = 0;
  int moves = 0;
};

std::vector<Part> parts_of(const Template& root) {
  std::vector<Part> parts;
  each_part(root, [&](const auto& part) { parts.push_back(part_of(part)); });
  return parts;
}

template <class F>
auto with_part(Part part, F f) {
  switch (part.kind) {
    case PartKind::kTemplate: return f(part.as<Template>());
    case PartKind::kTemplateElement: return f(part.as<TemplateElement>());
    case PartKind::kNode: return f(part.as<Node>());
    default: return f(part.as<HtmlStartTag>());
  }
}

// The parts of `readers` that no other part of them holds, each once.
std::vector<Part> tops_of(const Template& root, const std::vector<Part>& read) {
  std::vector<Part> tops;
  walk_parts(part_of(root), part_of(root), false, [&](Part part, Part, bool held) {
    if (held) return true;
    if (std::find(read.begin(), read.end(), part) == read.end()) return false;
    tops.push_back(part);
    return true;
  });
  return tops;
}

// Readers come and go at random before and after the root goes, several
// of them reading one part, some reading parts inside others'. Whatever
// the order: while the readers share the tree, the parts at the top reach
// more than half of it; when they stop, each of those parts is copied
// once, every other reader reads inside a copy, and every reader still
// reads what it first read.
TEST(TreeReaders, CopiesArePartsAtTheTopEachOnce) {
  std::mt19937 random(54);
  for (int round = 0; round < 400; ++round) {
    const Template root = random_tree(random, 6);
    const auto parts = parts_of(root);
    const TreeWeights weights(root);
    TreeReaders readers;
    std::vector<std::unique_ptr<Reader>> all;
    const int steps = 1 + static_cast<int>(random() % 40);
    const int root_goes_at = static_cast<int>(random() % steps);
    for (int step = 0; step < steps; ++step) {
      if (step == root_goes_at) {
        std::vector<Part> read;
        for (const auto& reader : all) {
          if (reader->listed()) read.push_back(reader->part());
        }
        std::size_t reached = 0;
        for (Part top : tops_of(root, read)) reached += weights.of(top);
        readers.root_gone(part_of(root));
        EXPECT_EQ(readers.shared(), reached > weights.total() / 2);
        if (!readers.shared()) {
          EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& r) { return r->copies > 0; }),
                    static_cast<long>(tops_of(root, read).size()));
        }
      } else if (random() % 2 == 0 || all.empty()) {
        const bool was_over = !readers.root_alive() && !readers.shared();
        // While shared, half of the readers are read from a listed reader,
        // inside its part, as the binding reads them.
        Part part = parts[random() % parts.size()];
        const Reader* from = nullptr;
        if (readers.shared() && random() % 2 == 0) {
          std::vector<const Reader*> listed;
          for (const auto& other : all) {
            if (other->listed()) listed.push_back(other.get());
          }
          const Reader* holder = listed[random() % listed.size()];
          std::vector<Part> inside;
          walk_parts(holder->part(), holder->part(), 0, [&](Part p, Part, int) {
            if (p != holder->part() && (p.kind == PartKind::kTemplate || p.kind == PartKind::kNode ||
                                        p.kind == PartKind::kTemplateElement ||
                                        p.kind == PartKind::kHtmlStartTag)) {
              inside.push_back(p);
            }
            return 0;
          });
          if (!inside.empty()) {
            part = inside[random() % inside.size()];
            from = holder;
          }
        }
        all.push_back(with_part(part, [](const auto& r) { return std::make_unique<Reader>(r); }));
        readers.add(all.back().get(), from);
        EXPECT_EQ(all.back()->copies, was_over ? 1 : 0);
      } else {
        Reader* leaving = all[random() % all.size()].get();
        if (!leaving->listed()) continue;
        readers.remove(leaving);
        if (readers.shared()) EXPECT_GT(readers.reached(), readers.total() / 2);
      }
      for (const auto& reader : all) {
        EXPECT_LE(reader->copies, 1);
        EXPECT_LE(reader->copies + reader->moves, 1);
        EXPECT_TRUE(reader->intact());
      }
    }
  }
}

// Four hundred readers of one small part of a large tree: one copy.
TEST(TreeReaders, ReadersOfOnePartShareOneCopy) {
  Template body;
  for (int i = 0; i < 100; ++i) body.elements.push_back(text());
  Template root({node_with_body(0, std::move(body)), text()}, {}, {}, {});
  TreeReaders readers;
  std::vector<std::unique_ptr<Reader>> all;
  for (int i = 0; i < 400; ++i) {
    all.push_back(std::make_unique<Reader>(root.elements[1]));
    readers.add(all.back().get(), nullptr);
  }
  readers.root_gone(part_of(root));
  EXPECT_FALSE(readers.shared());
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& r) { return r->copies == 1; }), 1);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto& r) { return r->moves == 1; }), 399);
  for (const auto& reader : all) EXPECT_TRUE(reader->intact());
}

TEST(TreeReaders, OneBigReaderThenASmallOneReadFromIt) {
  // The root goes while one reader reaches nearly all of the tree; a small
  // part read from it later takes its copy as soon as the big one goes.
  Template body({text(), text(), text(), text()}, {}, {}, {});
  Template root({node_with_body(0, std::move(body))}, {}, {}, {});
  const Node& big_node = *root.elements[0].node();
  Reader big(big_node);
  Reader small(big_node.start_tag());
  TreeReaders readers;
  readers.add(&big, nullptr);
  readers.root_gone(part_of(root));
  EXPECT_TRUE(readers.shared());
  readers.add(&small, &big);
  EXPECT_TRUE(small.listed());
  readers.remove(&big);
  EXPECT_FALSE(readers.shared());
  EXPECT_EQ(small.copies, 1);
  EXPECT_FALSE(small.listed());
  EXPECT_TRUE(small.intact());
}

// Objects read from a shared tree and dropped again, as reading attributes
// does, leave the forest the size of the readers still here.
TEST(TreeReaders, ReadsAndDropsWhileSharedKeepTheForestSmall) {
  Template body({text(), text(), text(), text()}, {}, {}, {});
  Template root({node_with_body(0, std::move(body))}, {}, {}, {});
  const Node& big_node = *root.elements[0].node();
  ASSERT_LT(2 * TreeWeights(big_node.start_tag()).total(), TreeWeights(root).total());
  Reader big(big_node);
  TreeReaders readers;
  readers.add(&big, nullptr);
  readers.root_gone(part_of(root));
  ASSERT_TRUE(readers.shared());
  std::vector<std::unique_ptr<Reader>> kept;
  for (int i = 0; i < 20000; ++i) {
    Reader passing(big_node.start_tag());
    readers.add(&passing, &big);
    if (i % 1000 == 0) {
      kept.push_back(std::make_unique<Reader>(big_node.start_tag()));
      readers.add(kept.back().get(), &passing);
    }
    readers.remove(&passing);
    EXPECT_LT(readers.forest_size(), 2 * kept.size() + 70);
  }
  readers.remove(&big);
  EXPECT_FALSE(readers.shared());
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](auto& r) { return r->copies == 1; }), 1);
  for (const auto& reader : kept) EXPECT_TRUE(reader->intact());
}

// Readers along a deep path share the tree, then one copy of the part at
// the top holds the others; the walks do not recurse.
TEST(TreeReaders, ReadersAlongADeepPath) {
  constexpr std::size_t kDepth = 20000;
  Template t = deep_path(kDepth);
  std::vector<std::unique_ptr<Reader>> path;
  const Template* level = &t;
  TreeReaders readers;
  while (!level->elements.empty() && level->elements[0].node() != nullptr) {
    const Node& node = *level->elements[0].node();
    path.push_back(std::make_unique<Reader>(node.start_tag(), true));
    readers.add(path.back().get(), nullptr);
    level = &std::get<Node::WithBody>(node.variant).body;
    path.push_back(std::make_unique<Reader>(*level, true));
    readers.add(path.back().get(), nullptr);
  }
  readers.root_gone(part_of(t));
  EXPECT_TRUE(readers.shared());
  // The tops go one after another; the tags are small.
  std::size_t gone = 0;
  while (readers.shared()) {
    readers.remove(path[gone * 2 + 1].get());
    ++gone;
  }
  std::size_t copies = 0;
  for (const auto& reader : path) copies += reader->copies;
  EXPECT_LT(gone, kDepth);
  // The body below the tops that went, and each tag that no copy holds.
  EXPECT_EQ(copies, gone + 2);
  EXPECT_TRUE(path.back()->part().as<Template>() == Template({text()}, {}, {}, {}));
}

}  // namespace
}  // namespace dravo::syntax_tree
