#ifndef DRAVO_SYNTAX_TREE_TEXT_STORE_H_
#define DRAVO_SYNTAX_TREE_TEXT_STORE_H_

// Copies of texts, in blocks that never move: a view of a kept text stays
// valid for the store's lifetime, and a text costs no allocation of its own.
//
//   TextStore store;
//   std::string_view kept = store.keep(std::string(...));  // outlives the string

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace dravo::syntax_tree {

class TextStore {
 public:
  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;
  // Moving keeps the blocks, so views of kept texts stay valid.
  TextStore(TextStore&&) noexcept = default;
  TextStore& operator=(TextStore&&) noexcept = default;

  std::string_view keep(std::string_view text);

 private:
  static constexpr std::size_t kBlockSize = 16 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace dravo::syntax_tree

#endif  // DRAVO_SYNTAX_TREE_TEXT_STORE_H_
