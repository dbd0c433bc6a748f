// Formatting one compiled output of one requested locale with typed
// arguments.
//
// Arguments arrive as JSON: {"name": {"type": wire type, "value": text}}
// (or ["type", "value"]), so numbers and dates stay exact. resolve_message
// finds the output in the manifest (no locale fallback at run time: the
// compiler put the fallbacks into the manifest), checks the argument names
// against the output's contract and each value against its source type,
// then formats the output's internal message in its bundle.
//
//   source type  wire type                 value rule
//   "str"        "str"                     none
//   "int"        "int"                     integer literal
//   "Decimal"    "decimal"                 decimal literal
//   "datetime"   "datetime"                datetime shape
//   "Slot"       "slot"                    Slot marker shape
//   "scalar"     "str", "int", "decimal"   the rule of the wire type given
//
// Every value must also be free of bidi controls and paragraph boundaries.
// Failures carry only a code and a message.
#ifndef DRAVO_CATALOG_MESSAGE_RESOLUTION_H_
#define DRAVO_CATALOG_MESSAGE_RESOLUTION_H_

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "catalog/catalog_runtime.h"
#include "catalog/plain_message_args.h"
#include "common/json_error.h"
#include "common/json_writer.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

struct TaggedArg {
  std::string type;   // the wire type name
  std::string value;
  bool operator==(const TaggedArg&) const = default;
};

// Parameter name -> argument, ordered by the bytes of the names.
using MessageArgs = std::map<std::string, TaggedArg, std::less<>>;

// One JSON object of tagged arguments; a name given twice keeps the later
// member. Fails with the JSON reader's error.
json::Result<MessageArgs> parse_message_args(std::string_view text);

// The facts point into the catalog's manifest and the caller's locale text,
// and are valid while both are.
struct ResolvedMessage {
  std::string text;
  std::string_view requested_locale;  // as passed
  std::string_view selected_locale;   // the entry's bundle locale
  std::string_view owner;
  std::string_view owner_source_locale;
  std::string_view selected_layer;
  std::string_view selected_path;
  bool used_fallback = false;  // selected and requested locale differ in a byte
};

// `message_id`, or `message_id` "." `attribute`.
std::string output_id(std::string_view message_id, std::optional<std::string_view> attribute);

// I18N_OUTPUT_MISSING "no compiled output {quoted id} for {quoted locale}".
I18nError output_missing_error(std::string_view output, std::string_view locale);

// The manifest entry of an output, or I18N_OUTPUT_MISSING.
I18nResult<const ManifestEntry*> find_output(const CatalogRuntime& runtime, std::string_view locale,
                                             std::string_view output);

// The output's entry, with its bundle, message and plan when the loader
// prepared them; I18N_OUTPUT_MISSING when there is none.
I18nResult<PreparedOutput> find_prepared(const CatalogRuntime& runtime, std::string_view locale,
                                         std::string_view output);

// "{" + the names in quoted form, ascending, joined by ", " + "}".
std::string name_set_text(const std::set<std::string, std::less<>>& names);

// Errors, in the order checked: I18N_OUTPUT_MISSING, I18N_ARGUMENT_JSON,
// I18N_ARGUMENT_SET, then per parameter in name order
// I18N_ARGUMENT_TYPE_UNSUPPORTED, I18N_ARGUMENT_TAG, I18N_ARGUMENT_BIDI,
// I18N_ARGUMENT_PARAGRAPH, I18N_ARGUMENT_VALUE; then I18N_ARTIFACT_BUNDLE,
// I18N_ARTIFACT_MESSAGE, I18N_ARTIFACT_VALUE and I18N_FORMAT (a Fluent
// formatting error, such as more than 100 placeables).
I18nResult<ResolvedMessage> resolve_message(const CatalogRuntime& runtime, std::string_view locale,
                                            std::string_view message_id, std::string_view args_json,
                                            std::optional<std::string_view> attribute);

// The text of resolve_message alone, for callers that need nothing else:
// the catalog's own text when the output gives the same text on every call,
// else the formatted text, held here.
struct MessageText {
  std::string owned;
  const std::string* constant = nullptr;  // in the catalog
  std::string_view text() const { return constant ? std::string_view(*constant) : owned; }
};
I18nResult<MessageText> format_message(const CatalogRuntime& runtime, std::string_view locale,
                                       std::string_view message_id, std::string_view args_json,
                                       std::optional<std::string_view> attribute);

// format_message for `found`, the prepared output of `output` (output_id of
// the message and attribute) that runtime.prepared gives for `locale`.
I18nResult<MessageText> format_prepared(const CatalogRuntime& runtime, std::string_view locale,
                                        std::string_view output, const PreparedOutput& found,
                                        std::string_view args_json);

// The arguments of an everyday call to `found`, in `args` (which must be
// empty), in the order of the output's parameters: true when they are in
// their plain form (see plain_message_args.h) and pass their checks; false
// for every other text, whose call format_prepared answers.
// `args_template`, when given, must be contract_args_template of the output: a
// text of its form is read without the general plain reader.
bool checked_plain_arguments(const PreparedOutput& found, std::string_view args_json,
                             PlainArgs& args, const ArgsTemplate* args_template = nullptr);

// The form of the output's arguments as json.dumps writes them, each with
// the wire type its parameter requires ("str" for a scalar, which takes
// several); nothing for an output without parameters, or when a parameter
// takes no wire type.
std::optional<ArgsTemplate> contract_args_template(const ManifestEntry& entry);

// The text of format_prepared for the everyday call that cannot fail, in
// `out` (its content replaced), whose memory a caller can keep from call to
// call: a planned output and arguments in their plain form (see
// plain_message_args.h) that pass their checks. False for every other call,
// whose text or error format_prepared gives; `out` is then unspecified.
// `args_template` as for checked_plain_arguments.
bool format_planned(const PreparedOutput& found, std::string_view args_json, std::string& out,
                    const ArgsTemplate* args_template = nullptr);

// resolve_message with arguments already read: what resolve_message gives
// for a JSON text that parse_message_args reads as `args`.
I18nResult<ResolvedMessage> resolve_message_args(const CatalogRuntime& runtime,
                                                 std::string_view locale,
                                                 std::string_view message_id,
                                                 const MessageArgs& args,
                                                 std::optional<std::string_view> attribute);

// resolve_message from the argument checks on, for the prepared output of
// `output` and arguments already read: sorted by name, each name once; the
// views outlive the call.
I18nResult<ResolvedMessage> resolve_prepared(const CatalogRuntime& runtime, std::string_view locale,
                                             std::string_view output, const PreparedOutput& prepared,
                                             std::span<const PlainArg> args);

// The members after "text" of the resolve_json result, shared with the rich
// result: "requested_locale" through "used_fallback".
void write_resolution_facts(json::Writer& writer, const ResolvedMessage& message);

// {"text","requested_locale","selected_locale","owner","owner_source_locale",
//  "selected_layer","selected_path","used_fallback"}; I18N_INTERNAL_JSON
// when it cannot be written.
I18nResult<std::string> write_resolved_message_json(const ResolvedMessage& message);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_MESSAGE_RESOLUTION_H_
