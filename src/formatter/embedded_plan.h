// The first phase of the embedded-format protocol.
//
// The formatter does not format JavaScript or CSS itself: it offers the
// bodies of `script` and `style` elements of a formatted template to outside
// formatters (providers). A plan holds a content-addressed id, the formatted
// template, one request per body that a provider may format, and one notice
// per body that is not offered and why.
#ifndef DRAVO_FORMATTER_EMBEDDED_PLAN_H_
#define DRAVO_FORMATTER_EMBEDDED_PLAN_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/embedded_body.h"
#include "formatter/embedded_region.h"
#include "formatter/format_error.h"

namespace dravo::formatter {

struct EmbeddedFormatRequest {
  std::string id;       // region text, "-", and the region's number: "script-body-0"
  std::string body;     // formatted_source[start, end)
  std::string source;   // the body dedented, "\n" line ends
  std::string newline;  // the document newline of formatted_source
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t indent = 0;  // the region's indent (EmbeddedRegion) + 2
  EmbeddedLanguage language = EmbeddedLanguage::JavaScript;
  EmbeddedRegionKind region = EmbeddedRegionKind::ScriptBody;
};

// Immutable once built; bound to formatted_source by its id.
struct EmbeddedFormatPlan {
  std::string id;  // "sha256:" and 64 lowercase hexadecimal digits
  std::string formatted_source;
  std::vector<EmbeddedFormatRequest> requests;  // document order
  std::vector<EmbeddedFormatNotice> notices;    // document order
};

std::expected<EmbeddedFormatPlan, FormatError> prepare_embedded_plan(std::string_view source);

// "sha256:" + the digest of the marker, a zero byte and the text.
std::string embedded_plan_id(std::string_view formatted_source);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_EMBEDDED_PLAN_H_
