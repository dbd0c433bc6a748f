// Feeds arbitrary bytes to transform_html and mark_html. The first byte picks
// the options; the rest is the document. Beyond "no crash", it checks that
// marking without attributes to splice only cuts the input: segments and
// placeholders join back to the exact bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "html/mark_html.h"
#include "html/transform_html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> root = {"r"};
  const std::vector<std::string> all = {"data-id"};
  const std::vector<std::string> none;

  dravo::html::TransformSettings settings;
  settings.root_attributes = (flags & 1) ? root : none;
  settings.all_attributes = (flags & 2) ? all : none;
  settings.check_end_names = (flags & 4) != 0;
  if (flags & 8) settings.tracked_attribute = "data-id";
  (void)dravo::html::transform_html(html, settings);

  dravo::html::MarkedHtml marked =
      dravo::html::mark_html(html, (flags & 16) ? root : none, "d-render-id");
  if (marked.segment_count() != marked.placeholders.size() + 1) std::abort();
  if (!(flags & 16)) {
    std::string joined(marked.segment(0));
    for (std::size_t i = 0; i < marked.placeholders.size(); ++i) {
      joined += marked.placeholders[i].html;
      joined += marked.segment(i + 1);
    }
    if (joined != html) std::abort();
  }
  return 0;
}
