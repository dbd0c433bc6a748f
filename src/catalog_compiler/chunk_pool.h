// Room for many short runs of values that live as long as their pool.
//
// The reference cache keeps, for every pattern it keeps, a few lists of a
// few values each: a vector apiece is an allocation apiece. A ChunkPool
// hands out runs of side-by-side values from chunks it allocates a few
// thousand values at a time, and frees them all at once.
#ifndef DRAVO_CATALOG_COMPILER_CHUNK_POOL_H_
#define DRAVO_CATALOG_COMPILER_CHUNK_POOL_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace dravo::i18n {

template <typename T>
class ChunkPool {
 public:
  // `count` default values side by side, in place until clear(). A run
  // longer than a chunk gets a chunk of its own.
  std::span<T> take(size_t count) {
    if (count == 0) return {};
    if (chunks_.empty() || capacity_ - used_ < count) {
      capacity_ = std::max(kChunk, count);
      chunks_.push_back(std::make_unique<T[]>(capacity_));
      used_ = 0;
    }
    std::span<T> run(chunks_.back().get() + used_, count);
    used_ += count;
    return run;
  }

  void clear() {
    chunks_.clear();
    capacity_ = used_ = 0;
  }

 private:
  static constexpr size_t kChunk = 256;
  std::vector<std::unique_ptr<T[]>> chunks_;
  size_t capacity_ = 0;  // of the last chunk
  size_t used_ = 0;      // of the last chunk
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_CHUNK_POOL_H_
