/*
 * Builds an embedded-format plan from a template source. The source is formatted and verified
 * first, then the formatted text is parsed and modelled, and every later offset refers to that
 * text. Each embedded region becomes one request, one notice, or nothing if it is only whitespace;
 * a region whose span is not valid UTF-8 fails the whole plan. The plan id hashes the formatted
 * text, which lets the finish step refuse replies meant for another text.
 */
#include "formatter/embedded_plan.h"

#include <algorithm>

#include "common/sha256.h"
#include "formatter/format_passes.h"
#include "formatter/source_model_builder.h"
#include "formatter/source_scan.h"
#include "formatter/text_util.h"
#include "formatter/verification.h"

namespace dravo::formatter {
namespace {

// The marker and a zero byte come before the text, so the id differs from a plain digest of the
// same text.
constexpr std::string_view kPlanMarker = "dravo-embedded-format-plan-v1";

constexpr const char* kSuppressedCode = "dravo.format.embedded-suppressed";
constexpr const char* kLanguageCode = "dravo.format.embedded-language-unsupported";
constexpr const char* kInterpolationCode = "dravo.format.embedded-interpolation-unsupported";

bool overlaps_protected(const EmbeddedRegion& region, const std::vector<ProtectedRange>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const ProtectedRange& r) {
    // A half-open test for at least one shared byte: region [10,20) and protected [20,30) do not
    // overlap.
    return r.start < region.end && region.start < r.end;
  });
}

}  // namespace

// Two sources that format to the same text get the same id.
std::string embedded_plan_id(std::string_view formatted_source) {
  std::string bytes(kPlanMarker);
  bytes.push_back('\0');
  bytes.append(formatted_source);
  return "sha256:" + sha256_hex(bytes);
}

std::expected<EmbeddedFormatPlan, FormatError> prepare_embedded_plan(std::string_view source) {
  auto formatted = format_and_verify(source);
  if (!formatted) return std::unexpected(std::move(formatted).error());
  auto tree = parse_for_formatting(*formatted);
  if (!tree) return std::unexpected(syntax_error_from_parse_error(tree.error()));
  auto model = build_source_model(*formatted, *tree);
  if (!model) return std::unexpected(std::move(model).error());

  EmbeddedFormatPlan plan;
  plan.id = embedded_plan_id(*formatted);
  const std::string newline(document_newline(*formatted));
  // The number grows for every region, offered or not, so the third region is always "...-2".
  size_t number = 0;
  for (const EmbeddedRegion& region : model->embedded) {
    const std::string id =
        std::string(embedded_region_kind_text(region.kind)) + "-" + std::to_string(number++);
    const auto notice = [&](const char* code, const char* message, EmbeddedLanguage language) {
      plan.notices.push_back(make_embedded_notice(code, message, id, language));
    };
    // The checks run in a fixed order, and the first one that applies decides the region's notice.
    if (overlaps_protected(region, model->protected_ranges)) {
      notice(kSuppressedCode, "embedded body is protected by a formatter directive",
             region.language);
      continue;
    }
    if (region.language == EmbeddedLanguage::Unsupported) {
      notice(kLanguageCode, "embedded body has an alternate or dynamic language",
             EmbeddedLanguage::Unsupported);
      continue;
    }
    // A bad span is an Invariant error for the whole plan, not a notice.
    if (!is_valid_span(*formatted, region.start, region.end)) {
      return std::unexpected(FormatError::make(FormatErrorKind::Invariant,
                                               "embedded body is not valid UTF-8 source",
                                               ByteRange{region.start, region.end}));
    }
    const std::string_view body =
        std::string_view(*formatted).substr(region.start, region.end - region.start);
    // Either the parser's flag or raw delimiter bytes keep the body from being offered.
    if (region.has_template_expression || body.find("{{") != std::string_view::npos ||
        body.find("{#") != std::string_view::npos) {
      notice(kInterpolationCode,
             "embedded body contains Dravo interpolation or comment syntax without a "
             "context-safe placeholder adapter",
             region.language);
      continue;
    }
    // A whitespace-only body gets neither a request nor a notice.
    if (all_html_space(body)) continue;
    const bool style = region.language == EmbeddedLanguage::Css;
    if (has_multiline_sensitive_token(body, style)) {
      notice(kLanguageCode,
             "embedded body contains a multiline whitespace-sensitive token that cannot be "
             "reindented safely",
             region.language);
      continue;
    }
    std::string dedented = dedent_embedded_body(body);
    // The sentinel is tested on the dedented body, as the finish step tests the dedented provider
    // output.
    if (starts_with_position_sentinel(dedented, style)) {
      notice(kLanguageCode,
             "embedded body starts with a position-sensitive language sentinel that cannot be "
             "reframed safely",
             region.language);
      continue;
    }
    // The body sits two spaces deeper than its element; reindent_embedded_body takes the 2 back
    // off for the end tag.
    plan.requests.push_back({id, std::string(body), std::move(dedented), newline, region.start,
                             region.end, region.indent + 2, region.language, region.kind});
  }
  plan.formatted_source = std::move(*formatted);
  return plan;
}

}  // namespace dravo::formatter
