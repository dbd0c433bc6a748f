#include "fluent/box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fluent/parser.h"

namespace dravo::fluent {
namespace {

// A node that counts its living copies, so that a test sees every node go
// exactly once (and the sanitized build sees every block go).
struct Counted {
  explicit Counted(std::string v, int* l) : value(std::move(v)), live(l) { ++*live; }
  Counted(const Counted& other) : value(other.value), live(other.live) { ++*live; }
  Counted(Counted&& other) noexcept : value(std::move(other.value)), live(other.live) { ++*live; }
  ~Counted() { --*live; }
  std::string value;
  int* live;
};

TEST(Box, BoxesOfAMakerBehaveAsHeapBoxes) {
  int live = 0;
  {
    std::optional<BoxMaker<Counted>> maker(std::in_place);
    Box<Counted> made = maker->make(Counted("made", &live));
    Box<Counted> heap(Counted("heap", &live));
    EXPECT_EQ(live, 2);

    Box<Counted> copy = made;  // a node of its own
    copy->value = "copy";
    EXPECT_EQ(made->value, "made");
    Box<Counted> moved = std::move(made);
    EXPECT_EQ(moved->value, "made");
    Box<Counted> empty_copy = made;  // a moved-from box copies as empty
    EXPECT_EQ(live, 3);

    heap = moved;  // copy-assigned: a copy comes, the old node goes
    EXPECT_EQ(heap->value, "made");
    EXPECT_EQ(live, 3);
    moved = std::move(copy);  // the made node goes
    EXPECT_EQ(moved->value, "copy");
    EXPECT_EQ(live, 2);
    maker.reset();  // the made nodes outlive their maker
    EXPECT_EQ(moved->value, "copy");
    EXPECT_EQ(heap->value, "made");
  }
  EXPECT_EQ(live, 0);
}

// Nodes made into several blocks and let go in a random order: each goes
// once, whatever the order, and each block with its last node (a block
// left behind is a leak for the sanitized build).
TEST(Box, NodesGoInAnyOrderAndTheirBlocksWithThem) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    int live = 0;
    std::vector<Box<Counted>> boxes;
    {
      BoxMaker<Counted> maker;
      const int count = static_cast<int>(random() % 300);
      for (int i = 0; i < count; ++i) boxes.push_back(maker.make(Counted(std::to_string(i), &live)));
      // Some go while their block is still being filled.
      if (!boxes.empty() && round % 2) boxes.erase(boxes.begin() + random() % boxes.size());
    }
    std::shuffle(boxes.begin(), boxes.end(), random);
    const int kept = static_cast<int>(boxes.size());
    EXPECT_EQ(live, kept);
    while (!boxes.empty()) boxes.pop_back();
    EXPECT_EQ(live, 0);
  }
}

// A node of a parsed tree may lie inside the node it is assigned to.
TEST(Box, AssigningANodeFromInsideItselfKeepsIt) {
  ParseResult parsed = parse_resource("m = { { { $x } } }\n");
  auto& message = std::get<Message>(parsed.resource.body.at(0));
  auto& outer = std::get<Placeable>(message.value->elements.at(0));
  auto& middle = std::get<Placeable>(std::get<InlineExpression>(outer.expression->value).value);
  outer.expression = std::get<Placeable>(std::get<InlineExpression>(middle.expression->value).value).expression;
  const auto& variable = std::get<VariableReference>(std::get<InlineExpression>(outer.expression->value).value);
  EXPECT_EQ(variable.id.name.text(), "x");
  // A message moved out of its resource keeps its nodes after the resource goes.
  Message kept = std::move(message);
  parsed = ParseResult{};
  const auto& still = std::get<Placeable>(kept.value->elements.at(0));
  EXPECT_EQ(std::get<VariableReference>(std::get<InlineExpression>(still.expression->value).value).id.name.text(), "x");
}

}  // namespace
}  // namespace dravo::fluent
