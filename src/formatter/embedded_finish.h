// The second phase of the embedded-format protocol.
//
// Takes a plan and one reply per request from the caller's providers,
// refuses every reply that is malformed, belongs elsewhere or could break
// the template, re-indents the accepted bodies to their element, splices
// them into the plan's formatted source in one step and proves that the
// composed template is still stably formatted. Either every reply is
// applied or the call fails.
#ifndef DRAVO_FORMATTER_EMBEDDED_FINISH_H_
#define DRAVO_FORMATTER_EMBEDDED_FINISH_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/embedded_plan.h"
#include "formatter/format_error.h"

namespace dravo::formatter {

// One provider reply as the caller wrote it: (status, plan, id, text,
// provider, message). Status is "formatted", "unchanged", "unavailable" or
// "error".
struct EmbeddedResultFields {
  std::string status;
  std::string plan;
  std::string id;
  std::optional<std::string> text;
  std::optional<std::string> provider;
  std::optional<std::string> message;
};

struct EmbeddedFinish {
  std::string text;
  std::vector<EmbeddedFormatNotice> notices;  // the plan's, then one per unavailable reply
  std::vector<std::string> providers;         // distinct, ascending byte order
};

// Every failure has kind ProviderInvalid.
std::expected<EmbeddedFinish, FormatError> finish_embedded_plan(
    const EmbeddedFormatPlan& plan, const std::vector<EmbeddedResultFields>& results);

// The body lines of `text`, dedented, each indented by `indent` spaces and
// framed so that the end tag returns to the element's column.
std::string reindent_embedded_body(std::string_view text, uint32_t indent, std::string_view newline);

}  // namespace dravo::formatter

#endif  // DRAVO_FORMATTER_EMBEDDED_FINISH_H_
