/*
 * A fixed array of atomic slots holds spare blocks: taking swaps a filled slot to null, and
 * leaving puts a block into an empty slot with a compare-exchange.
 */
#include "common/block_stock.h"

#include <atomic>

namespace dravo {
namespace {

std::atomic<void*> stock[kStockBlocks];

}  // namespace

void* take_stock_block() {
  for (std::atomic<void*>& slot : stock) {
    // The relaxed load skips empty slots cheaply; the exchange decides, since another thread may
    // have emptied the slot since the load.
    if (slot.load(std::memory_order_relaxed) == nullptr) continue;
    if (void* block = slot.exchange(nullptr, std::memory_order_acquire)) return block;
  }
  return nullptr;
}

bool leave_stock_block(void* block) {
  for (std::atomic<void*>& slot : stock) {
    void* empty = nullptr;
    if (slot.load(std::memory_order_relaxed) == nullptr &&
        slot.compare_exchange_strong(empty, block, std::memory_order_release,
                                     std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

}  // namespace dravo
