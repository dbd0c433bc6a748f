/*
 * Frees an arena's block chain and starts a new block when a bump allocation does not fit. Blocks
 * of the stock size are taken from and returned to the shared stock, and larger blocks go straight
 * to the heap.
 */
#include "javascript/arena.h"

#include <algorithm>

#include "common/block_stock.h"

namespace dravo::javascript {

Arena::~Arena() {
  while (last_) {
    BlockHeader* previous = last_->previous;
    // Only blocks of exactly kBlockSize may return to the stock; one it refuses is deleted.
    if (last_->size != kBlockSize || !leave_stock_block(last_)) ::operator delete(last_);
    last_ = previous;
  }
}

void* Arena::allocate_block(size_t size, size_t align) {
  constexpr size_t kHeader = (sizeof(BlockHeader) + alignof(std::max_align_t) - 1) &
                             ~(alignof(std::max_align_t) - 1);
  // Adding align covers the worst alignment padding after the header.
  size_t need = kHeader + size + align;
  void* memory = need <= kBlockSize ? take_stock_block() : nullptr;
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
  // Whatever was left in the previous block is abandoned; allocation continues only in the newest
  // block.
  current_ = static_cast<std::byte*>(memory) + kHeader;
  capacity_ = block_size - kHeader;
  size_t offset = (reinterpret_cast<uintptr_t>(current_) + align - 1) & ~(align - 1);
  offset -= reinterpret_cast<uintptr_t>(current_);
  used_ = offset + size;
  return current_ + offset;
}

}  // namespace dravo::javascript
