#include "formatter/layout_cache.h"

namespace dravo::formatter {

const std::vector<LayoutRecord>& LayoutCache::records(
    const std::vector<syntax_tree::TemplateElement>& body, std::optional<std::string_view> parent) {
  auto [it, added] = bodies_.try_emplace(&body);
  if (added) {
    it->second.parent = parent;
    it->second.records = analyze_layout(body, parent);
  } else if (it->second.parent != parent) {
    return others_.emplace_back(analyze_layout(body, parent));
  }
  return it->second.records;
}

}  // namespace dravo::formatter
