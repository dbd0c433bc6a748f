#include "formatter/layout_cache.h"

namespace dravo::formatter {

const std::vector<LayoutRecord>& LayoutCache::records(
    const std::vector<syntax_tree::TemplateElement>& body, std::optional<std::string_view> parent) {
  auto [it, added] = bodies_.try_emplace(&body);
  // The entry stays where it is while the analysis below adds the bodies
  // of nested control tags; iterators might not.
  Entry& entry = it->second;
  if (added) {
    entry.parent = parent;
    entry.records = analyze_layout(body, parent, this);
  } else if (entry.parent != parent) {
    return others_.emplace_back(analyze_layout(body, parent));
  }
  return entry.records;
}

}  // namespace dravo::formatter
