// Rich message resolution: formatting a message whose Slot parameters the
// caller fills with content of its own (markup, components).
//
// Each Slot the caller names gets a fresh Slot marker (slot_markers.h) that
// occurs neither in the catalog's Fluent text nor in any argument value; the
// message is resolved like resolve_json with the markers as "slot"
// arguments; the text is then cut at the markers into text and slot
// segments. The markers never reach the result, so equal calls give equal
// results.
//
//   {"segments":[{"type":"text","value":"Read "},{"type":"slot","name":"link"}],
//    "requested_locale":"en", ..., "used_fallback":false}
#ifndef DRAVO_CATALOG_RICH_RESOLUTION_H_
#define DRAVO_CATALOG_RICH_RESOLUTION_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_runtime.h"
#include "catalog/message_resolution.h"
#include "catalog/slot_markers.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

struct RichSegment {
  bool is_slot = false;
  std::string text;  // the text (non-empty), or the Slot name
  bool operator==(const RichSegment&) const = default;
};

// Slot name -> its marker for this call.
using MarkerTable = std::map<std::string, std::string, std::less<>>;

// Errors, in the order checked: I18N_OUTPUT_MISSING, I18N_SLOT_NAMES_JSON,
// I18N_SLOT_SET, I18N_ARGUMENT_JSON, I18N_SLOT_ARGUMENT_COLLISION,
// I18N_RANDOM, I18N_SLOT_MARKER_COLLISION, the errors of resolve_message,
// I18N_REQUIRED_SLOT_MISSING; I18N_INTERNAL_JSON when writing fails.
I18nResult<std::string> resolve_rich_json(const CatalogRuntime& runtime, std::string_view locale,
                                          std::string_view message_id, std::string_view args_json,
                                          std::string_view slot_names_json,
                                          std::optional<std::string_view> attribute,
                                          const RandomSource& random = os_random_bytes);

// Cuts the text at the markers: at each step the earliest marker (the
// smaller name on a tie). Every Slot must occur at least once, else
// I18N_REQUIRED_SLOT_MISSING naming the smallest missing one.
I18nResult<std::vector<RichSegment>> split_rich_text(std::string_view text, const MarkerTable& markers);

// Arguments as args_json text, names ascending.
json::Result<std::string> write_message_args_json(const MessageArgs& args);

json::Result<std::string> write_rich_result_json(const std::vector<RichSegment>& segments,
                                                 const ResolvedMessage& message);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_RICH_RESOLUTION_H_
