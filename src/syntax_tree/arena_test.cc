#include "syntax_tree/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "syntax_tree/box.h"
#include "syntax_tree/list.h"

namespace dravo::syntax_tree {
namespace {

TEST(Arena, CarvesDistinctAlignedBlocksAcrossChunks) {
  Arena arena;
  std::set<char*> seen;
  for (std::size_t bytes : {1, 8, 13, 64, 500, 3000, 70000, 5, 16}) {
    char* block = static_cast<char*>(arena.allocate(bytes));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % Arena::kAlignment, 0u);
    EXPECT_TRUE(arena.owns(block));
    EXPECT_TRUE(arena.owns(block + bytes - 1));
    EXPECT_TRUE(seen.insert(block).second);
    std::fill(block, block + bytes, 'x');  // The whole block is writable.
  }
  int outside = 0;
  EXPECT_FALSE(arena.owns(&outside));
  EXPECT_GE(arena.reserved_bytes(), 70000u);
}

TEST(Arena, UsesBlocksLetGoInItsScopeAgain) {
  Arena arena;
  ArenaScope scope(&arena);
  void* first = scope.allocate(40);
  void* last = scope.allocate(24);
  // The last block carved goes back to the free part of its chunk.
  scope.recycle(last, 24);
  EXPECT_EQ(scope.allocate(24), last);
  // Any other block waits for the next block of its size.
  scope.recycle(first, 40);
  EXPECT_NE(scope.allocate(16), first);
  EXPECT_EQ(scope.allocate(36), first);  // 36 bytes round up to 40.
}

TEST(Arena, ListsAndBoxesTakeBlocksFromTheOpenScope) {
  Arena arena;
  List<std::string> heap_list{"h"};
  Box<std::string> heap_box(std::string("h"));
  {
    ArenaScope scope(&arena);
    List<std::string> list{"a", "b"};
    Box<std::string> box(std::string("c"));
    EXPECT_TRUE(list.in_arena());
    EXPECT_TRUE(arena.owns(list.data()));
    EXPECT_TRUE(box.in_arena());
    EXPECT_TRUE(arena.owns(box.get()));
    {
      // A nested scope without an arena makes heap blocks.
      ArenaScope heap(nullptr);
      List<std::string> inner{"d"};
      EXPECT_FALSE(inner.in_arena());
    }
    EXPECT_EQ(current_arena(), &arena);
    // Growing keeps the items and moves them to a bigger block of the arena.
    for (int i = 0; i < 50; ++i) list.push_back(std::string(40, 'a'));
    EXPECT_TRUE(arena.owns(list.data()));
    EXPECT_EQ(list[1], "b");
  }
  EXPECT_EQ(current_arena(), nullptr);
  EXPECT_FALSE(heap_list.in_arena());
  EXPECT_FALSE(heap_box.in_arena());
}

TEST(Arena, ArenaRecordsLetGoOutsideTheirScopeLeaveTheArenaAlone) {
  Arena arena;
  List<std::string> list;
  {
    ArenaScope scope(&arena);
    list = List<std::string>{"kept"};
  }
  // Copies made outside the scope are the heap's; the list's own block
  // stays with the arena when the list goes.
  List<std::string> copy = list;
  EXPECT_FALSE(copy.in_arena());
  list = List<std::string>{};
  EXPECT_EQ(copy[0], "kept");
}

}  // namespace
}  // namespace dravo::syntax_tree
