#ifndef DRAVO_SYNTAX_TREE_ARENA_H_
#define DRAVO_SYNTAX_TREE_ARENA_H_

// Memory for the records of one parsed tree. A page's tree is some fifteen
// thousand small blocks (lists, nodes, expressions); taking each from the
// heap and giving each back one by one is a large part of parsing and
// releasing it. While an ArenaScope is open on a thread, the lists and
// boxes of the syntax tree made on that thread take their blocks from its
// arena instead: the blocks are carved in order out of a few large chunks,
// and a block that is let go while the arena is still being filled is kept
// for the next block of its size. The blocks are marked, so that letting go
// of one later is a no-op: they all go with the arena at once.
//
//   Arena arena(text.size());
//   {
//     ArenaScope scope(&arena);
//     ... build the tree ...
//   }
//   // The tree must go before the arena (TreeText keeps both together).

#include <cstddef>
#include <new>
#include <vector>

namespace dravo::syntax_tree {

class Arena {
 public:
  // Blocks are aligned to kAlignment; bigger alignments are not served.
  static constexpr std::size_t kAlignment = 8;

  // `expected_bytes`: about how much the tree will take, for the size of the
  // first chunk (0 for a small default).
  explicit Arena(std::size_t expected_bytes = 0);
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // A block of `bytes`.
  void* allocate(std::size_t bytes) {
    bytes = round_up(bytes);
    if (static_cast<std::size_t>(end_ - next_) >= bytes) {
      void* block = next_;
      next_ += bytes;
      return block;
    }
    return allocate_in_new_chunk(bytes);
  }
  // Takes `block`, of `bytes`, back when it is the last block carved, so
  // that the next block starts where it did; false otherwise.
  bool give_back(void* block, std::size_t bytes);

  // Whether `block` lies in this arena's chunks.
  bool owns(const void* block) const;

  // The bytes of the chunks taken so far.
  std::size_t reserved_bytes() const { return reserved_; }

  // Something made while the arena was in use holds memory of the heap
  // (a record that only very large positions need): whoever releases the
  // tree must then destroy it record by record.
  void note_heap_record() { heap_records_ = true; }
  bool holds_heap_records() const { return heap_records_; }

 private:
  struct Chunk {
    char* begin;
    char* end;
  };

  // `bytes` (at least one) rounded up to a multiple of kAlignment.
  static std::size_t round_up(std::size_t bytes) {
    return bytes == 0 ? kAlignment : (bytes + kAlignment - 1) / kAlignment * kAlignment;
  }
  void* allocate_in_new_chunk(std::size_t bytes);
  void add_chunk(char* begin, std::size_t bytes);

  std::vector<Chunk> chunks_;  // By address.
  char* next_ = nullptr;  // The free part of the last chunk,
  char* end_ = nullptr;   // up to here.
  std::size_t next_chunk_bytes_;
  std::size_t reserved_ = 0;
  bool heap_records_ = false;
};

// Makes `arena` (or, given null, the heap) the place of the tree's blocks
// on this thread until the scope closes. The blocks of the arena let go
// while the scope is open are kept for later blocks of their size.
class ArenaScope {
 public:
  explicit ArenaScope(Arena* arena);
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;
  ~ArenaScope();

  Arena* arena() const { return arena_; }
  // A block of `bytes` from the arena, which is not null.
  void* allocate(std::size_t bytes) {
    const std::size_t size_class = size_class_of(bytes);
    if (size_class < kRecycledClasses && recycled_[size_class] != nullptr) {
      void* block = recycled_[size_class];
      recycled_[size_class] = *static_cast<void**>(block);
      return block;
    }
    return arena_->allocate(bytes);
  }
  // Keeps `block`, of `bytes`, a block of the arena, for a later block.
  void recycle(void* block, std::size_t bytes);
  // Recycles `block`, of `bytes`, a block of some arena, if it is one of
  // this scope's arena.
  void release(void* block, std::size_t bytes) {
    if (arena_->owns(block)) recycle(block, bytes);
  }

  // The innermost open scope on this thread, or null.
  static ArenaScope* current() { return current_; }

 private:
  // Blocks up to this many kAlignment steps are recycled, by size.
  static constexpr std::size_t kRecycledClasses = 64;
  static std::size_t size_class_of(std::size_t bytes) {
    return bytes == 0 ? 0 : (bytes - 1) / Arena::kAlignment;
  }

  static constinit thread_local ArenaScope* current_;

  Arena* arena_;
  ArenaScope* outer_;
  void* recycled_[kRecycledClasses] = {};  // Free blocks, linked through their first word.
};

// The arena of the innermost open scope on this thread, or null.
Arena* current_arena();

// A block for a record of the tree, from the current arena when there is
// one (then `in_arena` is set), else from the heap.
inline void* allocate_tree_block(std::size_t bytes, bool& in_arena) {
  ArenaScope* scope = ArenaScope::current();
  in_arena = scope != nullptr && scope->arena() != nullptr;
  return in_arena ? scope->allocate(bytes) : ::operator new(bytes);
}
// Lets go of a block that allocate_tree_block gave.
inline void release_tree_block(void* block, std::size_t bytes, bool in_arena) {
  if (block == nullptr) return;
  if (!in_arena) return ::operator delete(block, bytes);
  // A block of an arena still being filled is used again; once the tree is
  // built, its blocks simply wait for the arena to go.
  if (ArenaScope* scope = ArenaScope::current(); scope != nullptr && scope->arena() != nullptr) {
    scope->release(block, bytes);
  }
}

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_ARENA_H_
