// Memory blocks of kStockBlockSize bytes that finished arenas leave for the
// next ones.
//
// A parse's arena takes its blocks from the heap and gives them all back at
// once. Given back, the blocks of a large tree make a free stretch at the
// top of the heap that the C library returns to the system, and the next
// parse pays a page fault for every page it takes back. The stock keeps up
// to kStockBlocks blocks (4 MiB) for the next arenas instead, whatever
// thread they run on.
//
// The blocks stay below 64 KiB: glibc consolidates its free lists whenever
// a chunk of that size or more is freed, which costs more than a small
// parse.
//
// Thread safety: both functions may be called from any thread; taking or
// leaving a block is an atomic exchange. The stock lives as long as the
// process (it is never destroyed, so an arena that ends while the process
// exits still finds it).
#ifndef DRAVO_COMMON_BLOCK_STOCK_H_
#define DRAVO_COMMON_BLOCK_STOCK_H_

#include <cstddef>

namespace dravo {

inline constexpr std::size_t kStockBlockSize = 32 * 1024;
inline constexpr std::size_t kStockBlocks = 128;

// A block of kStockBlockSize bytes from the stock, or null when it is empty.
void* take_stock_block();

// Leaves `block`, of kStockBlockSize bytes from ::operator new, in the
// stock; false, and the block still the caller's, when the stock is full.
bool leave_stock_block(void* block);

}  // namespace dravo

#endif  // DRAVO_COMMON_BLOCK_STOCK_H_
