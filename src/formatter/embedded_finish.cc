/*
 * Checks provider replies against a plan and splices the accepted bodies into the plan's formatted
 * source. finish_embedded_plan first runs check_status on every reply. It then matches replies to
 * requests by id, requiring an equal count, the same plan id, no unknown id and no duplicate.
 * Walking the requests in plan order, it skips unchanged replies, turns unavailable ones into
 * notices, fails on errors, and screens formatted text before reindent_embedded_body frames it.
 * Replacements are sorted, checked for overlap and applied from the end, and the composed text
 * must come back unchanged from format_and_verify; any failed check returns an error instead of a
 * partial result.
 */
#include "formatter/embedded_finish.h"

#include <algorithm>
#include <map>
#include <set>

#include "formatter/stable_order.h"
#include "formatter/text_util.h"
#include "formatter/verification.h"

namespace dravo::formatter {
namespace {

// A reply's status after check_status has accepted its field combination.
enum class Status { Formatted, Unchanged, Unavailable, Error };

// A half-open byte range of plan.formatted_source and the reindented text that takes its place.
struct Replacement {
  uint32_t start = 0;
  uint32_t end = 0;
  std::string text;
};

// The ProviderInvalid error used by the checks below; when given, range is the request's body.
FormatError invalid(std::string message, std::optional<ByteRange> range = std::nullopt) {
  return FormatError::make(FormatErrorKind::ProviderInvalid, std::move(message), range);
}

// The status rules of one reply.
std::expected<Status, FormatError> check_status(const EmbeddedResultFields& result) {
  // Only presence counts: a present but empty text still satisfies "requires text".
  const bool text = result.text.has_value(), provider = result.provider.has_value(),
             message = result.message.has_value();
  // For formatted, text is required, message is forbidden and provider is optional.
  if (result.status == "formatted") {
    if (message) return std::unexpected(invalid("a formatted embedded result cannot carry an error message"));
    if (!text) return std::unexpected(invalid("a formatted embedded result requires text"));
    return Status::Formatted;
  }
  if (result.status == "unchanged") {
    if (text || provider || message) {
      return std::unexpected(invalid("an unchanged embedded result cannot carry output fields"));
    }
    return Status::Unchanged;
  }
  // Unavailable and error share one rule set: message is required and text and provider are
  // forbidden; only the returned status differs.
  if (result.status == "unavailable" || result.status == "error") {
    const std::string kind = result.status == "error" ? "an error" : "an unavailable";
    if (text || provider) {
      return std::unexpected(invalid(kind + " embedded result cannot carry formatted output"));
    }
    if (!message) return std::unexpected(invalid(kind + " embedded result requires a message"));
    return result.status == "error" ? Status::Error : Status::Unavailable;
  }
  // Status strings compare exactly, so "Formatted" or " formatted" lands here.
  return std::unexpected(invalid("unknown embedded result status " + result.status));
}

// Whether `text` holds `needle`, ASCII letters compared case-insensitively.
bool contains_ascii_insensitive(std::string_view text, std::string_view needle) {
  if (text.size() < needle.size()) return false;
  // Only text is lowered, so needle must already be lowercase, as "</script" and "</style" are;
  // "</SCRIPT>" becomes "</script>" and matches.
  return ascii_lower(text).find(needle) != std::string::npos;
}

}  // namespace

// For a dedented body "a;\nb;", indent 4 and newline "\n", the result is "\n    a;\n    b;\n  ":
// body lines sit below the start tag and the end tag goes back two spaces.
std::string reindent_embedded_body(std::string_view text, uint32_t indent, std::string_view newline) {
  const std::string dedented = dedent_embedded_body(text);
  // An empty dedented body gives an empty frame, so nothing is left between the tags.
  if (dedented.empty()) return {};
  const std::string pad(indent, ' ');
  std::string out(newline);
  size_t start = 0;
  while (true) {
    // Lines are split on '\n' and joined with the document's newline, so a "\r\n" document keeps
    // "\r\n" between body lines.
    const size_t stop = dedented.find('\n', start);
    out += pad;
    out.append(dedented, start, stop == std::string::npos ? std::string::npos : stop - start);
    if (stop == std::string::npos) break;
    out += newline;
    start = stop + 1;
  }
  out += newline;
  // The indent is the element's indent plus 2 (see prepare_embedded_plan), so subtracting 2
  // returns to the element's column; the clamp keeps an indent below 2 from wrapping around.
  out.append(indent < 2 ? 0 : indent - 2, ' ');
  return out;
}

std::expected<EmbeddedFinish, FormatError> finish_embedded_plan(
    const EmbeddedFormatPlan& plan, const std::vector<EmbeddedResultFields>& results) {
  // Every reply's fields are checked before any matching, and statuses[i] belongs to results[i].
  std::vector<Status> statuses;
  for (const EmbeddedResultFields& result : results) {
    auto status = check_status(result);
    if (!status) return std::unexpected(std::move(status).error());
    statuses.push_back(*status);
  }
  // Keys are views into plan.requests, so they stay valid for the call; a repeated request id
  // would be kept once and lower the count compared below.
  std::map<std::string_view, const EmbeddedFormatRequest*> requests;
  for (const EmbeddedFormatRequest& request : plan.requests) requests.emplace(request.id, &request);
  // With equal counts, no unknown ids and no duplicates, each request ends up with exactly one
  // reply.
  if (results.size() != requests.size()) {
    return std::unexpected(invalid("embedded result count " + std::to_string(results.size()) +
                                   " does not match request count " +
                                   std::to_string(requests.size())));
  }
  std::map<std::string_view, size_t> reply_of;
  for (size_t i = 0; i < results.size(); ++i) {
    const EmbeddedResultFields& result = results[i];
    // The plan id hashes the formatted source, so a reply written for another text's plan is
    // refused.
    if (result.plan != plan.id) return std::unexpected(invalid("embedded result belongs to a different plan"));
    if (!requests.contains(result.id)) {
      return std::unexpected(invalid("unknown embedded region ID " + result.id));
    }
    // A false second member of emplace means this id already had a reply.
    if (!reply_of.emplace(result.id, i).second) {
      return std::unexpected(invalid("duplicate embedded result for " + result.id));
    }
  }

  EmbeddedFinish finish;
  // Notices keep the plan's notices first, then gain one per unavailable reply in request order.
  finish.notices = plan.notices;
  // The set drops repeated provider names and keeps them in ascending byte order.
  std::set<std::string> providers;
  std::vector<Replacement> replacements;
  // Walking requests rather than replies makes the notices and replacements follow document order
  // whatever order the replies came in.
  for (const EmbeddedFormatRequest& request : plan.requests) {
    auto found = reply_of.find(request.id);
    if (found == reply_of.end()) return std::unexpected(invalid("missing result for " + request.id));
    const EmbeddedResultFields& result = results[found->second];
    const ByteRange range{request.start, request.end};
    switch (statuses[found->second]) {
      case Status::Unchanged:
        break;
      case Status::Unavailable:
        // An unavailable body stays as formatted; the provider's message goes into the notice.
        finish.notices.push_back(make_embedded_notice("dravo.format.provider-unavailable",
                                                      *result.message, request.id,
                                                      request.language));
        break;
      case Status::Error:
        // One failing provider fails the whole call, with the error pointed at that body.
        return std::unexpected(
            invalid("provider failed for " + request.id + ": " + *result.message, range));
      case Status::Formatted: {
        const std::string& text = *result.text;
        const bool style = request.region == EmbeddedRegionKind::StyleBody;
        // Only the closing tag of the element's own kind is looked for, case-insensitively.
        const std::string closing = style ? "</style" : "</script";
        if (contains_ascii_insensitive(text, closing)) {
          return std::unexpected(invalid("provider output for " + request.id +
                                             " contains forbidden delimiter " + closing,
                                         range));
        }
        // The composed text is parsed again as a template, so output that opens template syntax is
        // refused; this search is case-sensitive.
        for (const char* delimiter : {"{{", "{#"}) {
          if (text.find(delimiter) != std::string::npos) {
            return std::unexpected(invalid("provider output for " + request.id +
                                               " contains forbidden Dravo delimiter " + delimiter,
                                           range));
          }
        }
        // The provider output must pass the same language checks the plan applied to the input
        // body, so it can be reindented and reframed as that body was.
        const bool css = request.language == EmbeddedLanguage::Css;
        if (has_multiline_sensitive_token(text, css) ||
            starts_with_position_sentinel(dedent_embedded_body(text), css)) {
          return std::unexpected(invalid("provider output for " + request.id +
                                             " contains language bytes that cannot be reframed "
                                             "safely",
                                         range));
        }
        // Only formatted replies name providers, and the name is optional.
        if (result.provider) providers.insert(*result.provider);
        replacements.push_back(
            {request.start, request.end, reindent_embedded_body(text, request.indent, request.newline)});
        break;
      }
    }
  }
  // Replacements are ordered by start; stable_order keeps equal starts in request order.
  stable_order(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  for (size_t i = 1; i < replacements.size(); ++i) {
    // Ranges are half-open, so [10,20) followed by [20,30) passes while [10,20) followed by
    // [19,30) is refused.
    if (replacements[i].start < replacements[i - 1].end) {
      return std::unexpected(invalid("embedded replacement ranges overlap"));
    }
  }
  std::string composed = plan.formatted_source;
  // Applying from the last range backwards keeps the earlier offsets valid even though each
  // replacement changes the length.
  for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
    composed.replace(it->start, it->end - it->start, it->text);
  }
  // The composed text must be a fixed point of the formatter; any difference means a body moved
  // the surrounding layout.
  auto verified = format_and_verify(composed);
  if (!verified) return std::unexpected(composed_output_invalid(std::move(verified).error()));
  if (*verified != composed) {
    return std::unexpected(
        provider_invalid_error("composed embedded output changed the stable outer Dravo layout"));
  }
  finish.text = std::move(composed);
  finish.providers = collect_providers(providers);
  return finish;
}

}  // namespace dravo::formatter
