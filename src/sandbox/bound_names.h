// The names bound by the lambdas and comprehensions around a node.
#ifndef DRAVO_SANDBOX_BOUND_NAMES_H_
#define DRAVO_SANDBOX_BOUND_NAMES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravo::sandbox {

// A stack of names, viewed in the tree that binds them: a lambda or a
// comprehension pushes its names while its parts are visited and pops them
// after. Few names are searched in place; past a handful they are counted
// in a map, so that a comprehension binding thousands of names that are
// read thousands of times stays linear.
class BoundNames {
 public:
  size_t size() const { return names_.size(); }

  void push(std::string_view name) {
    names_.push_back(name);
    if (indexed_) {
      ++counts_[name];
    } else if (names_.size() > kSearchedInPlace) {
      indexed_ = true;
      for (std::string_view n : names_) ++counts_[n];
    }
  }

  // Pops the names pushed since the stack had `size` names.
  void pop_to(size_t size) {
    while (names_.size() > size) {
      if (indexed_) {
        auto it = counts_.find(names_.back());
        if (--it->second == 0) counts_.erase(it);
      }
      names_.pop_back();
    }
  }

  bool contains(std::string_view name) const {
    if (indexed_) return counts_.contains(name);
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  }

 private:
  static constexpr size_t kSearchedInPlace = 16;
  std::vector<std::string_view> names_;
  std::unordered_map<std::string_view, uint32_t> counts_;
  bool indexed_ = false;
};

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_BOUND_NAMES_H_
