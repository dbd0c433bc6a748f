// The layout records of the bodies of one template tree, worked out once.
//
// The model of a text and its projection both class every body of the
// text's tree (analyze_layout); a cache kept beside the tree hands the
// second reader the first one's records. Bodies are told apart by address,
// so a cache may serve only the one tree it was made for, and must not
// outlive it.
#ifndef DRAVO_FORMATTER_LAYOUT_CACHE_H_
#define DRAVO_FORMATTER_LAYOUT_CACHE_H_

#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "formatter/layout.h"
#include "syntax_tree/template.h"

namespace dravo::formatter {

class LayoutCache {
 public:
  // analyze_layout(body, parent), worked out on the first call for `body`.
  // The reference stays valid while the cache lives.
  const std::vector<LayoutRecord>& records(const syntax_tree::List<syntax_tree::TemplateElement>& body,
                                           std::optional<std::string_view> parent);

 private:
  struct Entry {
    std::optional<std::string_view> parent;
    std::vector<LayoutRecord> records;
  };
  using Body = const syntax_tree::List<syntax_tree::TemplateElement>*;
  // An open-addressed table from a body's address to its entry: a page has
  // thousands of bodies, and each is looked up by the models and by the
  // projection of its text, so a lookup touches one slot instead of a
  // chain of nodes. Entries stay where they are while the table grows.
  struct Slot {
    Body body = nullptr;
    size_t entry = 0;
  };
  // The entry of `body`, added when it is new.
  std::pair<Entry*, bool> find_or_add(Body body);
  void grow();
  std::vector<Slot> slots_;
  std::deque<Entry> entries_;
  // Records asked for with another parent than the kept ones (no reader
  // does so); kept only so that the reference handed out stays valid.
  std::deque<std::vector<LayoutRecord>> others_;
};

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_LAYOUT_CACHE_H_
