// Feeds arbitrary bytes to the three browser analyses: the free identifiers
// of a snippet in both modes and the component facts of a script. Beyond "no
// crash, no hang", every reported range must lie inside the input and every
// list must come out in its promised order; a snippet that does not parse
// reports nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <vector>

#include "template/browser_component.h"
#include "template/browser_source.h"

namespace {

using namespace dravo::browser;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_range(uint32_t start, uint32_t end, std::string_view input, bool non_empty) {
  require(start <= end && end <= input.size());
  if (non_empty) require(start < end);
}

// Every occurrence inside the input, non-empty, in position order; with
// `strict`, no entry equal to the one before it.
void check_names(const std::vector<NameRange>& names, std::string_view input, bool strict) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    check_range(names[i].start, names[i].end, input, true);
    require(!names[i].name.empty());
    if (i == 0) continue;
    require(!position_order(names[i], names[i - 1]));
    if (strict) require(!(names[i] == names[i - 1]));
  }
}

void check_source(std::string_view input, BrowserMode mode) {
  BrowserSourceAnalysis analysis = analyze_browser_source(input, mode);
  if (!analysis.ok) require(analysis.references.empty());
  check_names(analysis.references, input, false);
}

void check_bindings(const std::vector<InitializerBinding>& bindings, std::string_view input) {
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const InitializerBinding& b = bindings[i];
    check_range(b.start, b.end, input, true);
    for (std::size_t r = 0; r < b.references.size(); ++r) {
      check_range(b.references[r].start, b.references[r].end, input, false);
      if (r > 0) require(b.references[r - 1] < b.references[r]);
    }
    if (i == 0) continue;
    const InitializerBinding& a = bindings[i - 1];
    require(std::tie(a.start, a.end, a.name) <= std::tie(b.start, b.end, b.name));
    require(!(a == b));
  }
}

void check_writes(const std::vector<ScopeWrite>& writes, std::string_view input) {
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const ScopeWrite& w = writes[i];
    check_range(w.key_range.start, w.key_range.end, input, true);
    check_range(w.value.start, w.value.end, input, true);
    if (i == 0) continue;
    const ScopeWrite& v = writes[i - 1];
    require(std::tie(v.key_range.start, v.key_range.end, v.key) <=
            std::tie(w.key_range.start, w.key_range.end, w.key));
    require(!(v == w));
  }
}

void check_component(std::string_view input) {
  ComponentSourceFacts facts = analyze_component_script(input);
  if (!facts.ok) {
    require(facts.free_identifiers.empty() && facts.initializer_bindings.empty() &&
            facts.scope_writes.empty());
  }
  check_names(facts.free_identifiers, input, true);
  check_bindings(facts.initializer_bindings, input);
  check_writes(facts.scope_writes, input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check_source(input, BrowserMode::Expression);
  check_source(input, BrowserMode::Statement);
  check_component(input);
  return 0;
}
