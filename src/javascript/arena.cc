#include "javascript/arena.h"

#include <algorithm>

namespace dravo::javascript {
namespace {

// The blocks that finished arenas left to this thread, each of
// Arena::kBlockSize bytes, linked through their first word.
struct Stock {
  void* blocks[Arena::kStockBlocks] = {};
  size_t count = 0;

  ~Stock() {
    for (size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
  }
};

thread_local Stock stock;

}  // namespace

Arena::~Arena() {
  while (last_) {
    BlockHeader* previous = last_->previous;
    if (last_->size == kBlockSize && stock.count < kStockBlocks) {
      stock.blocks[stock.count++] = last_;
    } else {
      ::operator delete(last_);
    }
    last_ = previous;
  }
}

void* Arena::allocate_block(size_t size, size_t align) {
  constexpr size_t kHeader = (sizeof(BlockHeader) + alignof(std::max_align_t) - 1) &
                             ~(alignof(std::max_align_t) - 1);
  size_t need = kHeader + size + align;
  void* memory;
  size_t block_size;
  if (need <= kBlockSize && stock.count > 0) {
    memory = stock.blocks[--stock.count];
    block_size = kBlockSize;
  } else {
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
