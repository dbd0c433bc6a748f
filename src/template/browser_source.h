// Free identifiers of one browser JavaScript snippet.
//
// Templates carry small JavaScript snippets that run in the browser: one
// expression, or a list of statements. analyze_browser_source() reports the
// variables such a snippet reads without declaring them, which the host page
// must provide ("window", "user", ...), with their byte ranges in the snippet.
//
// The snippet is parsed inside the body of an async function, so `await` is
// allowed in both modes and `return` in statement mode:
//
//   expression: "async function __dravo_browser_expression__() { return (\n" + input + "\n); }"
//   statement:  "async function __dravo_browser_expression__() {\n" + input + "\n}"
//
// A snippet that does not parse, or that parses only by closing the wrapper
// early ("1) } function g() { (2"), is reported as not ok, never as an error.
#ifndef DRAVO_TEMPLATE_BROWSER_SOURCE_H_
#define DRAVO_TEMPLATE_BROWSER_SOURCE_H_

#include <cstdint>
#include <expected>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace dravo::browser {

enum class BrowserMode { Expression, Statement };

// "expression" or "statement", compared exactly. Any other text fails with
// the message 'unknown browser analysis mode: "<mode>"' (the mode quoted
// with escapes, as messages cite values).
std::expected<BrowserMode, std::string> parse_browser_mode(std::string_view mode);

// One occurrence of a name; start and end are UTF-8 byte offsets, half-open.
struct NameRange {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;

  bool operator==(const NameRange&) const = default;
};

// The order of reported occurrences: by start, then end, then name byte-wise
// (a name sorts before a longer one that it begins with).
bool position_order(const NameRange& a, const NameRange& b);

struct BrowserSourceAnalysis {
  bool ok = false;                    // the snippet parsed and its scopes built
  std::vector<NameRange> references;  // every free occurrence, in position order
};

// Ranges are offsets into `input`. Every occurrence is reported: a name read
// three times gives three entries.
BrowserSourceAnalysis analyze_browser_source(std::string_view input, BrowserMode mode);

// One occurrence as a view: the name points into memory of the analysis.
struct NameView {
  std::string_view name;
  uint32_t start = 0;
  uint32_t end = 0;
};

// Receives the free occurrences of one snippet, in position order, while
// the analysis that found them is still alive; the views do not outlive
// the call.
class NameViewSink {
 public:
  virtual void take(std::span<const NameView> references) = 0;

 protected:
  ~NameViewSink() = default;
};

// The same analysis as analyze_browser_source(), without copying the names:
// returns ok, and when ok has handed the occurrences to `sink` (a caller
// that builds its own result from them, such as the Python binding, saves
// the copies and the list).
bool analyze_browser_source_into(std::string_view input, BrowserMode mode, NameViewSink& sink);

}  // namespace dravo::browser

#endif  // DRAVO_TEMPLATE_BROWSER_SOURCE_H_
