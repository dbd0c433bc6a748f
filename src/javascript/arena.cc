#include "javascript/arena.h"

#include <algorithm>
#include <atomic>

namespace dravo::javascript {
namespace {

// The blocks that finished arenas left for the next ones, each of
// Arena::kBlockSize bytes, shared by all threads: taking or leaving one is
// an atomic exchange. The stock lives as long as the process (it is never
// destroyed, so an arena that ends while the process exits still finds it).
std::atomic<void*> stock[Arena::kStockBlocks];

void* take_from_stock() {
  for (std::atomic<void*>& slot : stock) {
    if (slot.load(std::memory_order_relaxed) == nullptr) continue;
    if (void* block = slot.exchange(nullptr, std::memory_order_acquire)) return block;
  }
  return nullptr;
}

bool leave_in_stock(void* block) {
  for (std::atomic<void*>& slot : stock) {
    void* empty = nullptr;
    if (slot.load(std::memory_order_relaxed) == nullptr &&
        slot.compare_exchange_strong(empty, block, std::memory_order_release, std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Arena::~Arena() {
  while (last_) {
    BlockHeader* previous = last_->previous;
    if (last_->size != kBlockSize || !leave_in_stock(last_)) ::operator delete(last_);
    last_ = previous;
  }
}

void* Arena::allocate_block(size_t size, size_t align) {
  constexpr size_t kHeader = (sizeof(BlockHeader) + alignof(std::max_align_t) - 1) &
                             ~(alignof(std::max_align_t) - 1);
  size_t need = kHeader + size + align;
  void* memory = need <= kBlockSize ? take_from_stock() : nullptr;
  size_t block_size = kBlockSize;
  if (!memory) {
    // A request larger than a block gets a block of its own size.
    block_size = std::max(kBlockSize, need);
    memory = ::operator new(block_size);
  }
  BlockHeader* header = static_cast<BlockHeader*>(memory);
  header->previous = last_;
  header->size = block_size;
  last_ = header;
  current_ = static_cast<std::byte*>(memory) + kHeader;
  capacity_ = block_size - kHeader;
  size_t offset = (reinterpret_cast<uintptr_t>(current_) + align - 1) & ~(align - 1);
  offset -= reinterpret_cast<uintptr_t>(current_);
  used_ = offset + size;
  return current_ + offset;
}

}  // namespace dravo::javascript
