#include "syntax_tree/arena.h"

#include <algorithm>
#include <new>

#include "common/block_stock.h"

namespace dravo::syntax_tree {
namespace {

// Chunks are small while the arena is small (doubling it up to kSmallChunk),
// then grow with it up to kMaxChunk, each an eighth of what the arena took
// so far: the unused end of the last chunk, which is waste, stays within a
// small part of a tree, and a large tree takes few chunks. Full-size chunks
// are the blocks of the shared stock, so the chunks of one parse serve the
// next one.
constexpr std::size_t kMinChunk = std::size_t{1} << 10;
constexpr std::size_t kSmallChunk = std::size_t{4} << 10;
constexpr std::size_t kMaxChunk = kStockBlockSize;
// A block bigger than this, or than half the next chunk, takes a chunk of
// its own.
constexpr std::size_t kOwnChunk = kMaxChunk / 4;

// Under the address sanitizer a chunk goes back to the heap at once, so that
// a record read after its tree went is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kStockChunks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kStockChunks = false;
#else
constexpr bool kStockChunks = true;
#endif
#else
constexpr bool kStockChunks = true;
#endif

char* new_chunk(std::size_t bytes) {
  if (kStockChunks && bytes == kMaxChunk) {
    if (void* chunk = take_stock_block()) return static_cast<char*>(chunk);
  }
  return static_cast<char*>(::operator new(bytes));
}

void delete_chunk(char* chunk, std::size_t bytes) {
  if (kStockChunks && bytes == kMaxChunk && leave_stock_block(chunk)) return;
  ::operator delete(chunk);
}

}  // namespace

Arena::Arena(std::size_t expected_bytes)
    : next_chunk_bytes_(std::clamp(round_up(expected_bytes), kMinChunk, kSmallChunk)) {}

Arena::~Arena() {
  for (const Chunk& chunk : chunks_) {
    delete_chunk(chunk.begin, static_cast<std::size_t>(chunk.end - chunk.begin));
  }
}

void* Arena::allocate_in_new_chunk(std::size_t bytes) {
  if (bytes > std::min(kOwnChunk, next_chunk_bytes_ / 2)) {
    // A block of its own: the chunk being carved stays the one to carve from.
    char* begin = static_cast<char*>(::operator new(bytes));
    add_chunk(begin, bytes);
    return begin;
  }
  // What is left of the last chunk is passed over: it is less than one block.
  const std::size_t chunk_bytes = next_chunk_bytes_;
  char* begin = new_chunk(chunk_bytes);
  add_chunk(begin, chunk_bytes);
  next_chunk_bytes_ =
      std::clamp(round_up(std::max(std::min(reserved_, kSmallChunk), reserved_ / 8)), kMinChunk,
                 kMaxChunk);
  next_ = begin + bytes;
  end_ = begin + chunk_bytes;
  return begin;
}

bool Arena::give_back(void* block, std::size_t bytes) {
  bytes = round_up(bytes);
  if (static_cast<char*>(block) + bytes != next_) return false;
  next_ = static_cast<char*>(block);
  return true;
}

void Arena::add_chunk(char* begin, std::size_t bytes) {
  const auto at = std::upper_bound(chunks_.begin(), chunks_.end(), begin,
                                   [](const char* b, const Chunk& chunk) { return b < chunk.begin; });
  chunks_.insert(at, {begin, begin + bytes});
  reserved_ += bytes;
}

bool Arena::owns(const void* block) const {
  const char* at = static_cast<const char*>(block);
  // The last chunk that starts at or before `at`.
  auto after = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                                [](const char* b, const Chunk& chunk) { return b < chunk.begin; });
  return after != chunks_.begin() && at < std::prev(after)->end;
}

constinit thread_local ArenaScope* ArenaScope::current_ = nullptr;

ArenaScope::ArenaScope(Arena* arena) : arena_(arena), outer_(current_) { current_ = this; }

ArenaScope::~ArenaScope() { current_ = outer_; }

void ArenaScope::recycle(void* block, std::size_t bytes) {
  if (arena_->give_back(block, bytes)) return;
  const std::size_t size_class = size_class_of(bytes);
  if (size_class >= kRecycledClasses) return;  // Rare: left until the arena goes.
  *static_cast<void**>(block) = recycled_[size_class];
  recycled_[size_class] = block;
}

Arena* current_arena() {
  ArenaScope* scope = ArenaScope::current();
  return scope == nullptr ? nullptr : scope->arena();
}

}  // namespace dravo::syntax_tree
