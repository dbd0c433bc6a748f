#include "syntax_tree/arena.h"

#include <algorithm>
#include <bit>
#include <new>

namespace dravo::syntax_tree {
namespace {

thread_local Arena* g_current = nullptr;

// Chunks are powers of two from kMinChunk, growing geometrically up to
// kMaxChunk, so that a large tree takes few of them and a small one wastes
// little.
constexpr int kMinChunkLog = 10;
constexpr int kMaxChunkLog = 20;
constexpr std::size_t kMinChunk = std::size_t{1} << kMinChunkLog;
constexpr std::size_t kMaxChunk = std::size_t{1} << kMaxChunkLog;

// The chunks of the arenas that went on this thread, kept for the next
// arenas up to a bound. Without them each large parse would take its chunks
// fresh from the system (big blocks are mapped and unmapped whole) and pay
// a page fault for every page it touches.
class ChunkCache {
 public:
  ChunkCache() = default;
  ChunkCache(const ChunkCache&) = delete;
  ChunkCache& operator=(const ChunkCache&) = delete;
  ~ChunkCache() {
    gone = true;
    for (auto& chunks : chunks_) {
      for (char* chunk : chunks) ::operator delete(chunk);
    }
  }

  // Set once the thread's cache is destroyed (at thread exit), for an arena
  // that goes later still.
  static thread_local bool gone;

  // A chunk of `bytes` (a power of two in the chunks' range), or null.
  char* take(std::size_t bytes) {
    std::vector<char*>& chunks = chunks_[log_of(bytes)];
    if (chunks.empty()) return nullptr;
    char* chunk = chunks.back();
    chunks.pop_back();
    kept_ -= bytes;
    return chunk;
  }
  // Keeps `chunk`, of `bytes`, or frees it when the cache is full.
  void give(char* chunk, std::size_t bytes) {
    if (bytes < kMinChunk || bytes > kMaxChunk || (bytes & (bytes - 1)) != 0 ||
        kept_ + bytes > kMaxKept) {
      return ::operator delete(chunk);
    }
    chunks_[log_of(bytes)].push_back(chunk);
    kept_ += bytes;
  }

 private:
  static constexpr std::size_t kMaxKept = std::size_t{4} << 20;
  static std::size_t log_of(std::size_t bytes) {
    return static_cast<std::size_t>(std::countr_zero(bytes)) - kMinChunkLog;
  }

  std::vector<char*> chunks_[kMaxChunkLog - kMinChunkLog + 1];
  std::size_t kept_ = 0;
};

thread_local bool ChunkCache::gone = false;
thread_local ChunkCache g_chunks;

char* take_chunk(std::size_t bytes) {
  return ChunkCache::gone ? nullptr : g_chunks.take(bytes);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void give_chunk(char* chunk, std::size_t bytes) {
  // Under the address sanitizer a chunk goes back at once, so that a record
  // read after its tree went is caught.
  if (ChunkCache::gone || kAddressSanitizer) return ::operator delete(chunk);
  g_chunks.give(chunk, bytes);
}

std::size_t chunk_size_for(std::size_t bytes) {
  return std::clamp(std::bit_ceil(bytes), kMinChunk, kMaxChunk);
}

std::size_t round_up(std::size_t bytes) {
  return (bytes + Arena::kAlignment - 1) / Arena::kAlignment * Arena::kAlignment;
}

}  // namespace

Arena::Arena(std::size_t expected_bytes) : next_chunk_bytes_(chunk_size_for(expected_bytes)) {}

Arena::~Arena() {
  for (const Chunk& chunk : chunks_) {
    give_chunk(chunk.begin, static_cast<std::size_t>(chunk.end - chunk.begin));
  }
}

void* Arena::allocate(std::size_t bytes) {
  bytes = round_up(bytes == 0 ? 1 : bytes);
  const std::size_t size_class = bytes / kAlignment - 1;
  if (size_class < kRecycledClasses && recycled_[size_class] != nullptr) {
    void* block = recycled_[size_class];
    recycled_[size_class] = *static_cast<void**>(block);
    return block;
  }
  if (static_cast<std::size_t>(end_ - next_) >= bytes) {
    void* block = next_;
    next_ += bytes;
    return block;
  }
  return allocate_in_new_chunk(bytes);
}

void* Arena::allocate_in_new_chunk(std::size_t bytes) {
  // What is left of the last chunk is passed over: it is less than one block.
  const std::size_t chunk_bytes = bytes > next_chunk_bytes_ ? bytes : next_chunk_bytes_;
  char* begin = chunk_bytes == next_chunk_bytes_ ? take_chunk(chunk_bytes) : nullptr;
  if (begin == nullptr) begin = static_cast<char*>(::operator new(chunk_bytes));
  chunks_.push_back({begin, begin + chunk_bytes});
  reserved_ += chunk_bytes;
  next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, kMaxChunk);
  next_ = begin + bytes;
  end_ = begin + chunk_bytes;
  return begin;
}

void Arena::recycle(void* block, std::size_t bytes) {
  bytes = round_up(bytes == 0 ? 1 : bytes);
  // The last block carved is simply given back.
  if (static_cast<char*>(block) + bytes == next_) {
    next_ = static_cast<char*>(block);
    return;
  }
  const std::size_t size_class = bytes / kAlignment - 1;
  if (size_class >= kRecycledClasses) return;  // Rare: left until the arena goes.
  *static_cast<void**>(block) = recycled_[size_class];
  recycled_[size_class] = block;
}

bool Arena::owns(const void* block) const {
  const char* at = static_cast<const char*>(block);
  return std::any_of(chunks_.begin(), chunks_.end(), [at](const Chunk& chunk) {
    return chunk.begin <= at && at < chunk.end;
  });
}

Arena* current_arena() { return g_current; }

ArenaScope::ArenaScope(Arena* arena) : outer_(g_current) { g_current = arena; }

ArenaScope::~ArenaScope() { g_current = outer_; }

void* allocate_tree_block(std::size_t bytes, bool& in_arena) {
  if (Arena* arena = g_current) {
    in_arena = true;
    return arena->allocate(bytes);
  }
  in_arena = false;
  return ::operator new(bytes);
}

void release_tree_block(void* block, std::size_t bytes, bool in_arena) {
  if (block == nullptr) return;
  if (!in_arena) return ::operator delete(block, bytes);
  // A block of an arena still being filled is used again; once the tree is
  // built, its blocks simply wait for the arena to go.
  if (Arena* arena = g_current; arena != nullptr && arena->owns(block)) {
    arena->recycle(block, bytes);
  }
}

}  // namespace dravo::syntax_tree
