#include "syntax_tree/arena.h"

#include <algorithm>
#include <new>
#include <vector>

namespace dravo::syntax_tree {
namespace {


// The first chunk is sized for the tree expected, the next ones for as much
// as the arena took so far, up to kMaxChunk: a small tree wastes little, a
// large one takes few chunks. kMaxChunk stays below the size from which the
// heap maps a block from the system (and unmaps it when it goes), so that
// the chunks of one parse are reused by the next one instead of being
// faulted in page by page.
constexpr std::size_t kMinChunk = std::size_t{1} << 10;
constexpr std::size_t kMaxChunk = std::size_t{1} << 16;
// A block bigger than this, or than half the next chunk, takes a chunk of
// its own.
constexpr std::size_t kOwnChunk = kMaxChunk / 4;

// The full-size chunks of the arenas that went on this thread, kept for the
// next arenas up to a bound. Given back to the heap, the chunks of a large
// tree leave a large free stretch that the heap returns to the system, and
// the next parse pays a page fault for every page it takes back.
class ChunkCache {
 public:
  ChunkCache() = default;
  ChunkCache(const ChunkCache&) = delete;
  ChunkCache& operator=(const ChunkCache&) = delete;
  ~ChunkCache() {
    gone = true;
    for (char* chunk : chunks_) ::operator delete(chunk);
  }

  // A chunk of kMaxChunk bytes, or null.
  char* take() {
    if (chunks_.empty()) return nullptr;
    char* chunk = chunks_.back();
    chunks_.pop_back();
    return chunk;
  }
  // Keeps `chunk`, of kMaxChunk bytes, unless the cache is full.
  bool keep(char* chunk) {
    if (chunks_.size() >= kMaxChunks) return false;
    chunks_.push_back(chunk);
    return true;
  }

  // Set once the thread's cache is destroyed (at thread exit), for an arena
  // that goes later still.
  static thread_local bool gone;

 private:
  static constexpr std::size_t kMaxChunks = (std::size_t{4} << 20) / kMaxChunk;

  std::vector<char*> chunks_;
};

thread_local bool ChunkCache::gone = false;
thread_local ChunkCache g_chunks;

// Under the address sanitizer a chunk goes back at once, so that a record
// read after its tree went is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCacheChunks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCacheChunks = false;
#else
constexpr bool kCacheChunks = true;
#endif
#else
constexpr bool kCacheChunks = true;
#endif

char* new_chunk(std::size_t bytes) {
  if (kCacheChunks && bytes == kMaxChunk && !ChunkCache::gone) {
    if (char* chunk = g_chunks.take()) return chunk;
  }
  return static_cast<char*>(::operator new(bytes));
}

void delete_chunk(char* chunk, std::size_t bytes) {
  if (kCacheChunks && bytes == kMaxChunk && !ChunkCache::gone && g_chunks.keep(chunk)) return;
  ::operator delete(chunk);
}

}  // namespace

Arena::Arena(std::size_t expected_bytes)
    : next_chunk_bytes_(std::clamp(round_up(expected_bytes), kMinChunk, kMaxChunk)) {}

Arena::~Arena() {
  for (const Chunk& chunk : chunks_) {
    delete_chunk(chunk.begin, static_cast<std::size_t>(chunk.end - chunk.begin));
  }
}

void* Arena::allocate_in_new_chunk(std::size_t bytes) {
  if (bytes > std::min(kOwnChunk, next_chunk_bytes_ / 2)) {
    // A block of its own: the chunk being carved stays the one to carve from.
    char* begin = static_cast<char*>(::operator new(bytes));
    chunks_.push_back({begin, begin + bytes});
    reserved_ += bytes;
    return begin;
  }
  // What is left of the last chunk is passed over: it is less than one block.
  const std::size_t chunk_bytes = next_chunk_bytes_;
  char* begin = new_chunk(chunk_bytes);
  chunks_.push_back({begin, begin + chunk_bytes});
  reserved_ += chunk_bytes;
  next_chunk_bytes_ = std::min(std::max(next_chunk_bytes_, reserved_), kMaxChunk);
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

bool Arena::owns(const void* block) const {
  const char* at = static_cast<const char*>(block);
  // Newest first: the blocks let go during a build are mostly recent ones.
  return std::any_of(chunks_.rbegin(), chunks_.rend(), [at](const Chunk& chunk) {
    return chunk.begin <= at && at < chunk.end;
  });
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

void release_tree_block(void* block, std::size_t bytes, bool in_arena) {
  if (block == nullptr) return;
  if (!in_arena) return ::operator delete(block, bytes);
  // A block of an arena still being filled is used again; once the tree is
  // built, its blocks simply wait for the arena to go.
  if (Arena* arena = current_arena(); arena != nullptr && arena->owns(block)) {
    ArenaScope::current()->recycle(block, bytes);
  }
}

}  // namespace dravo::syntax_tree
