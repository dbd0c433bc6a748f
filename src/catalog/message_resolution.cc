/*
 * Resolves one compiled output of one locale with typed JSON arguments. find_prepared locates the
 * output, through the loader's prepared index when there is one and otherwise through the
 * two-level manifest. The arguments are then read in one of two ways. The plain path
 * (plain_checked_arguments, or the template in checked_plain_arguments) only answers yes or no.
 * The general path (parse_message_args, then check_arguments) produces coded errors. Any text the
 * plain path turns down goes to the general path, so every error comes from one place. Formatting
 * runs the output's prepared plan when there is one, and otherwise formats its Fluent message in
 * the entry's bundle; an output with constant text and exactly "{}" arguments skips both.
 */
#include "catalog/message_resolution.h"

#include <algorithm>
#include <array>

#include "catalog/catalog_values.h"
#include "catalog/plain_message_args.h"
#include "common/json_reader.h"
#include "common/json_record.h"
#include "common/json_writer.h"
#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

// Field index 0 is "type" and 1 is "value", and read_tagged_arg picks its target by that index.
// Both fields are required and other keys are rejected, so {"type":"int"} fails with missing field
// `value` and an extra "kind" key fails as unknown.
constexpr std::array<json::FieldSpec, 2> kTaggedArgFields = {{
    {"type", json::Presence::kRequired},
    {"value", json::Presence::kRequired},
}};
// Both names end up in reader errors, such as "expected struct TaggedArg" for {"a":5} and "invalid
// length 1, expected struct TaggedArg with 2 elements" for the array form ["int"].
constexpr json::RecordSpec kTaggedArgSpec = {"struct TaggedArg", "struct TaggedArg with 2 elements",
                                             kTaggedArgFields, json::UnknownKeys::kReject};

// The object form may give its fields in any order, and the array form reads them by position, so
// ["int","5"] gives type "int" and value "5".
json::Status read_tagged_arg(json::Reader& reader, TaggedArg& out) {
  return json::read_record(reader, kTaggedArgSpec, [&](size_t field) {
    return reader.read_string(field == 0 ? out.type : out.value, "a string");
  });
}

// The wire type a source type requires; empty for "scalar"; nothing for an
// unsupported source type.
std::optional<std::string_view> required_wire_type(std::string_view source_type) {
  // Matching is byte-exact and case-sensitive, and the source and wire names can differ: "Decimal"
  // needs "decimal". A contract that names the source type "decimal" in lower case gets nothing
  // here and is reported as I18N_ARGUMENT_TYPE_UNSUPPORTED.
  if (source_type == "str") return "str";
  if (source_type == "int") return "int";
  if (source_type == "Decimal") return "decimal";
  if (source_type == "datetime") return "datetime";
  if (source_type == "Slot") return "slot";
  // The empty view marks a scalar. Callers test empty() and then accept any of "str", "int" or
  // "decimal" as the wire type.
  if (source_type == "scalar") return "";
  return std::nullopt;
}

bool value_follows_rule(std::string_view wire_type, std::string_view value) {
  if (wire_type == "int") return is_integer_literal(value);
  if (wire_type == "decimal") return is_decimal_literal(value);
  if (wire_type == "datetime") return has_datetime_shape(value);
  if (wire_type == "slot") return has_slot_marker_shape(value);
  // "str", and any other wire type, has no value rule.
  return true;
}

// The checks of a value that its wire type leaves: bidi controls,
// paragraph boundaries and the type's value rule.
bool value_passes(std::string_view wire_type, std::string_view value) {
  // This is the combined form for yes-or-no callers. check_argument runs the two halves separately
  // so that a bidi control is reported before a paragraph boundary.
  return !contains_bidi_control_or_paragraph_boundary(value) && value_follows_rule(wire_type, value);
}

// Whether an argument passes the checks against its source type, without
// working out which one fails.
bool argument_passes(std::string_view source_type, std::string_view wire_type,
                     std::string_view value) {
  // This must give the same verdict as check_argument, because the plain path uses it to skip the
  // coded checks: a true here has to mean check_argument would return success.
  const std::optional<std::string_view> required = required_wire_type(source_type);
  if (!required) return false;
  const bool tag_fits = required->empty()
                            ? wire_type == "str" || wire_type == "int" || wire_type == "decimal"
                            : wire_type == *required;
  return tag_fits && value_passes(wire_type, value);
}

// The checks of one argument against its source type; the error is written
// only when one fails.
I18nResult<void> check_argument(std::string_view name, std::string_view source_type,
                                std::string_view wire_type, std::string_view value) {
  // The cheap check runs first, so error text is built only for an argument that actually fails.
  if (argument_passes(source_type, wire_type, value)) return {};
  auto dollar = [&] {
    std::string text = "$";
    text += name;
    return text;
  };
  // This recomputes the required type to find out which check failed. The order is: unsupported
  // source type, wire tag, bidi, paragraph, value rule. It matches the error order the header
  // documents.
  auto required = required_wire_type(source_type);
  if (!required) {
    return std::unexpected(i18n_error("I18N_ARGUMENT_TYPE_UNSUPPORTED",
                                      "unsupported source type " + quote_text(source_type) +
                                          " for " + dollar()));
  }
  if (required->empty()) {
    // A scalar parameter given "slot" fails here with "$s expects a safe scalar wire type, got
    // \"slot\"".
    if (wire_type != "str" && wire_type != "int" && wire_type != "decimal") {
      return std::unexpected(i18n_error("I18N_ARGUMENT_TAG", dollar() +
                                                                 " expects a safe scalar wire type, got " +
                                                                 quote_text(wire_type)));
    }
  } else if (wire_type != *required) {
    // For example, an "int" parameter sent as ["decimal","1"] gives "$count expects wire type
    // \"int\", got \"decimal\"".
    return std::unexpected(i18n_error("I18N_ARGUMENT_TAG", dollar() + " expects wire type " +
                                                               quote_text(*required) + ", got " +
                                                               quote_text(wire_type)));
  }
  if (contains_bidi_control(value)) {
    return std::unexpected(
        i18n_error("I18N_ARGUMENT_BIDI", dollar() + " contains a prohibited bidi-control character"));
  }
  if (contains_paragraph_boundary(value)) {
    return std::unexpected(
        i18n_error("I18N_ARGUMENT_PARAGRAPH", dollar() + " contains a paragraph boundary"));
  }
  // The message names the source type rather than the wire type. A scalar sent as ["int","1.5"]
  // therefore reads "$s has an invalid scalar wire value".
  if (!value_follows_rule(wire_type, value)) {
    return std::unexpected(i18n_error("I18N_ARGUMENT_VALUE", dollar() + " has an invalid " +
                                                                 std::string(source_type) +
                                                                 " wire value"));
  }
  return {};
}

// Steps 3 to 5 for arguments in their plain form (plain_message_args.h):
// the arguments in contract order when every one passes its checks, nothing
// when the general reader must decide, with its errors.
// Whether arguments read in name order are those of the contract and pass
// their checks.
bool arguments_pass(const ManifestEntry& entry, const PlainArgs& args) {
  // The size check comes first, so the pairwise walk below can never step `arg` past the end of
  // args.
  if (args.size() != entry.contract.size()) return false;
  auto arg = args.begin();
  for (const auto& [name, source_type] : entry.contract) {
    // Both sides are in name order, so name i of the contract must equal name i of args. A
    // missing, extra or renamed argument fails here and leaves the report to the general path.
    if (arg->name != name || !argument_passes(source_type, arg->type, arg->value)) return false;
    ++arg;
  }
  return true;
}

// The checks run only if the plain reader accepts the text.
bool plain_checked_arguments_into(const ManifestEntry& entry, std::string_view args_json,
                                  PlainArgs& args) {
  return read_plain_message_args_into(args_json, args) && arguments_pass(entry, args);
}

// nullopt is not an error; it only means the general reader must decide and report.
std::optional<PlainArgs> plain_checked_arguments(const ManifestEntry& entry,
                                                 std::string_view args_json) {
  PlainArgs args;
  if (!plain_checked_arguments_into(entry, args_json, args)) return std::nullopt;
  return args;
}

// The plan run over checked arguments, whose values come in contract order,
// appended to `text`.
void run_plan_into(const MessagePlan& plan, std::span<const PlainArg> args, std::string& text) {
  // Up to 8 values use a stack array, and only longer lists allocate. The 90-argument "slots"
  // output in the tests takes the vector.
  constexpr size_t kFew = 8;
  std::array<std::string_view, kFew> few;
  std::vector<std::string_view> many;
  if (args.size() > kFew) many.resize(args.size());
  std::string_view* values = args.size() > kFew ? many.data() : few.data();
  // The reserve is an estimate: the current text, plus the plan's literal bytes, plus each value
  // with 6 bytes. U+2068 and U+2069, which wrap each argument, take 3 UTF-8 bytes each. For
  // example, "Ann" adds 3 + 6 = 9 bytes.
  size_t expected = text.size() + plan.literal_bytes();
  for (size_t i = 0; i < args.size(); ++i) {
    values[i] = args[i].value;
    expected += values[i].size() + 6;  // an isolated argument's marks
  }
  text.reserve(expected);
  // The values are handed over by position, which is why args must already be in contract order.
  run_message_plan(plan, std::span<const std::string_view>(values, args.size()), text);
}

std::string run_plan(const MessagePlan& plan, std::span<const PlainArg> args) {
  std::string text;
  run_plan_into(plan, args, text);
  return text;
}

// Steps 4 and 5: the argument set and every argument against the contract.
I18nResult<void> check_arguments(const ManifestEntry& entry, std::string_view output,
                                 std::span<const PlainArg> args) {
  // Both maps are ordered by name, so the sets are equal when the names
  // agree pairwise.
  const bool same_names =
      entry.contract.size() == args.size() &&
      std::equal(entry.contract.begin(), entry.contract.end(), args.begin(),
                 [](const auto& a, const PlainArg& b) { return a.first == b.name; });
  // The sets are built only on failure. Ordered sets make the message list names in ascending
  // order, e.g. expected args {"count"}, got {}.
  if (!same_names) {
    std::set<std::string, std::less<>> expected, given;
    for (const auto& [name, type] : entry.contract) expected.insert(name);
    for (const PlainArg& arg : args) given.emplace(arg.name);
    return std::unexpected(i18n_error("I18N_ARGUMENT_SET", "message " + quote_text(output) +
                                                               " expected args " + name_set_text(expected) +
                                                               ", got " + name_set_text(given)));
  }
  // Once the names agree pairwise, arg i belongs to contract entry i.
  auto arg = args.begin();
  for (const auto& [name, source_type] : entry.contract) {
    // The first parameter in name order that fails decides the error; the later ones are not
    // checked.
    if (auto checked = check_argument(name, source_type, arg->type, arg->value); !checked) {
      return checked;
    }
    ++arg;
  }
  return {};
}

// The facts are views into the manifest entry and the caller's locale. used_fallback compares
// bytes, so requesting "en-GB" and getting an entry in the "en" bundle sets it to true.
ResolvedMessage resolved(std::string text, std::string_view locale, const ManifestEntry& entry) {
  return ResolvedMessage{
      .text = std::move(text),
      .requested_locale = locale,
      .selected_locale = entry.bundle_locale,
      .owner = entry.owner,
      .owner_source_locale = entry.owner_source_locale,
      .selected_layer = entry.selected_layer,
      .selected_path = entry.selected_path,
      .used_fallback = entry.bundle_locale != locale,
  };
}

// Steps 6 to 10.
I18nResult<ResolvedMessage> format_entry(const CatalogRuntime& runtime, std::string_view locale,
                                         const PreparedOutput& output,
                                         const fluent_runtime::Arguments& fluent_args) {
  const ManifestEntry& entry = *output.entry;
  const RuntimeBundle* bundle = output.bundle;
  const fluent::Message* message = output.message;
  // A manifest-only lookup from find_prepared carries no bundle. The bundle is then found by the
  // entry's bundle locale and the message by its internal id.
  if (!bundle) {
    auto found = runtime.bundles.find(entry.bundle_locale);
    if (found == runtime.bundles.end()) {
      return std::unexpected(i18n_error("I18N_ARTIFACT_BUNDLE", "manifest points to a missing bundle"));
    }
    bundle = found->second.get();
    message = bundle->get_message(entry.internal_id);
  }
  if (!message) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_MESSAGE", "manifest points to a missing message"));
  }
  if (!message->value) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_VALUE", "linked internal message has no value"));
  }
  // Any formatting error fails the whole call and no partial text is returned. In the tests, 100
  // placeables format but 101 give TooManyPlaceables.
  std::vector<fluent_runtime::FormatError> errors;
  std::string text = bundle->format_pattern(*message->value, fluent_args, errors);
  if (!errors.empty()) {
    return std::unexpected(i18n_error(
        "I18N_FORMAT", "message format failed: " + fluent_runtime::debug_list<fluent_runtime::FormatError>(errors)));
  }
  return resolved(std::move(text), locale, entry);
}

// Steps 6 to 10 for checked arguments, which name exactly the contract's
// parameters in its order.
I18nResult<ResolvedMessage> format_checked(const CatalogRuntime& runtime, std::string_view locale,
                                           const PreparedOutput& output,
                                           std::span<const PlainArg> args) {
  // A prepared plan takes the place of Fluent formatting completely.
  if (output.plan) return resolved(run_plan(*output.plan, args), locale, *output.entry);
  fluent_runtime::Arguments fluent_args;
  // The arguments outlive the formatting.
  for (const PlainArg& arg : args) {
    // args arrive sorted by name, so each new key belongs at the end and the end() hint matches.
    fluent_args.emplace_hint(fluent_args.end(), arg.name,
                             fluent_runtime::Value::borrowed_text(arg.value));
  }
  return format_entry(runtime, locale, output, fluent_args);
}

// Views of read arguments, in name order.
std::vector<PlainArg> argument_views(const MessageArgs& args) {
  // The views point into the map's keys and values, so args must outlive the vector. The map is
  // ordered by name, which meets resolve_prepared's precondition.
  std::vector<PlainArg> views;
  views.reserve(args.size());
  for (const auto& [name, arg] : args) views.push_back({name, arg.type, arg.value});
  return views;
}

}  // namespace

I18nResult<PreparedOutput> find_prepared(const CatalogRuntime& runtime, std::string_view locale,
                                         std::string_view output) {
  // An empty prepared index means the loader built none. The lookup then goes locale first, then
  // output id, and both misses give the same I18N_OUTPUT_MISSING.
  if (runtime.prepared.empty()) {
    auto outputs = runtime.manifest.find(locale);
    if (outputs == runtime.manifest.end()) return std::unexpected(output_missing_error(output, locale));
    auto entry = outputs->second.find(output);
    if (entry == outputs->second.end()) return std::unexpected(output_missing_error(output, locale));
    // Only the entry is set. With no bundle, message, plan or constant text, format_entry looks
    // the bundle and message up itself.
    return PreparedOutput{&entry->second, nullptr, nullptr, nullptr, nullptr};
  }
  const PreparedOutput* prepared = runtime.prepared.find(locale, output);
  // The lookup is exact: locale "EN" does not find "en".
  if (!prepared) return std::unexpected(output_missing_error(output, locale));
  return *prepared;
}

namespace {

// The output id, built only when there is an attribute.
std::string_view output_of(std::string_view message_id, std::optional<std::string_view> attribute,
                           std::string& storage) {
  // Without an attribute the message id is used as is, with no allocation. Otherwise storage holds
  // "id.attribute" and the view points into it; an empty attribute gives "hello.".
  if (!attribute) return message_id;
  storage = output_id(message_id, attribute);
  return storage;
}

// Steps 1 and 2, then `then(output id, prepared output)`.
template <typename Then>
auto on_output(const CatalogRuntime& runtime, std::string_view locale, std::string_view message_id,
               std::optional<std::string_view> attribute, Then then)
    -> decltype(then(std::string_view(), std::declval<const PreparedOutput&>())) {
  // storage lives in this frame, so `output` stays valid for the whole call to `then`.
  std::string storage;
  const std::string_view output = output_of(message_id, attribute, storage);
  auto found = find_prepared(runtime, locale, output);
  // The error is moved out, so `then` must return an expected type that can be built from it.
  if (!found) return std::unexpected(std::move(found.error()));
  return then(output, *found);
}

// Steps 3 to 10 for a found output and arguments that the plain reader
// did not take: the general reader, with its errors.
I18nResult<ResolvedMessage> resolve_general(const CatalogRuntime& runtime, std::string_view locale,
                                            std::string_view output, const PreparedOutput& found,
                                            std::string_view args_json) {
  // Reader failures become I18N_ARGUMENT_JSON, with the reader's message and position appended.
  auto args = parse_message_args(args_json);
  if (!args) {
    return std::unexpected(
        i18n_error("I18N_ARGUMENT_JSON", "invalid message args: " + args.error().message()));
  }
  return resolve_prepared(runtime, locale, output, found, argument_views(*args));
}

// Steps 3 to 10 for a found output.
I18nResult<ResolvedMessage> resolve_found(const CatalogRuntime& runtime, std::string_view locale,
                                          std::string_view output, const PreparedOutput& found,
                                          std::string_view args_json) {
  // A rejected plain read is not an error; the general path reruns the reading and checks and
  // reports what failed.
  if (auto plain = plain_checked_arguments(*found.entry, args_json)) {
    return format_checked(runtime, locale, found, *plain);
  }
  return resolve_general(runtime, locale, output, found, args_json);
}

}  // namespace

// The key buffer `name` is reused for every member. insert_or_assign lets a repeated name keep its
// later value: "a" given as 1 and then as 2 ends up as 2.
json::Result<MessageArgs> parse_message_args(std::string_view text) {
  json::Reader reader(text);
  MessageArgs args;
  DRAVO_JSON_TRY(reader.begin_object("a map"));
  std::string name;
  while (true) {
    auto more = reader.next_key(name);
    if (!more) return std::unexpected(std::move(more.error()));
    // next_key yields false at the closing brace, true with `name` filled, or an error.
    if (!*more) break;
    TaggedArg arg;
    DRAVO_JSON_TRY(read_tagged_arg(reader, arg));
    args.insert_or_assign(name, std::move(arg));
  }
  DRAVO_JSON_TRY(reader.end_object());
  // finish rejects anything after the object, such as "{} x".
  DRAVO_JSON_TRY(reader.finish());
  return args;
}

std::string output_id(std::string_view message_id, std::optional<std::string_view> attribute) {
  std::string id(message_id);
  // A present but empty attribute still adds the dot.
  if (attribute) {
    id += '.';
    id += *attribute;
  }
  return id;
}

I18nError output_missing_error(std::string_view output, std::string_view locale) {
  return i18n_error("I18N_OUTPUT_MISSING",
                    "no compiled output " + quote_text(output) + " for " + quote_text(locale));
}

I18nResult<const ManifestEntry*> find_output(const CatalogRuntime& runtime, std::string_view locale,
                                             std::string_view output) {
  auto found = find_prepared(runtime, locale, output);
  if (!found) return std::unexpected(std::move(found.error()));
  return found->entry;
}

// For example, {"link", "who"} is written as {"link", "who"} with each name quoted, and an empty
// set gives {}.
std::string name_set_text(const std::set<std::string, std::less<>>& names) {
  std::string out = "{";
  bool first = true;
  for (const std::string& name : names) {
    if (!first) out += ", ";
    append_quoted_text(out, name);
    first = false;
  }
  return out + "}";
}

I18nResult<ResolvedMessage> resolve_message(const CatalogRuntime& runtime, std::string_view locale,
                                            std::string_view message_id, std::string_view args_json,
                                            std::optional<std::string_view> attribute) {
  return on_output(runtime, locale, message_id, attribute,
                   [&](std::string_view output, const PreparedOutput& found) -> I18nResult<ResolvedMessage> {
                     // No parameters and no arguments: the same text on every call.
                     if (found.constant_text && args_json == "{}") {
                       return resolved(*found.constant_text, locale, *found.entry);
                     }
                     return resolve_found(runtime, locale, output, found, args_json);
                   });
}

I18nResult<MessageText> format_message(const CatalogRuntime& runtime, std::string_view locale,
                                       std::string_view message_id, std::string_view args_json,
                                       std::optional<std::string_view> attribute) {
  return on_output(runtime, locale, message_id, attribute,
                   [&](std::string_view output, const PreparedOutput& found) {
                     return format_prepared(runtime, locale, output, found, args_json);
                   });
}

I18nResult<MessageText> format_prepared(const CatalogRuntime& runtime, std::string_view locale,
                                        std::string_view output, const PreparedOutput& found,
                                        std::string_view args_json) {
  // The result points at the catalog's string, so nothing is copied.
  if (found.constant_text && args_json == "{}") return MessageText{{}, found.constant_text};
  auto plain = plain_checked_arguments(*found.entry, args_json);
  // A planned output needs nothing of the resolution but its text.
  if (plain && found.plan) return MessageText{run_plan(*found.plan, *plain), nullptr};
  auto message = plain ? format_checked(runtime, locale, found, *plain)
                       : resolve_general(runtime, locale, output, found, args_json);
  // Only the text of a success is kept; the resolution facts are dropped.
  if (!message) return std::unexpected(std::move(message.error()));
  return MessageText{std::move(message->text), nullptr};
}

std::optional<ArgsTemplate> contract_args_template(const ManifestEntry& entry) {
  if (entry.contract.empty()) return std::nullopt;  // "{}": the plain reader's first steps
  std::vector<std::pair<std::string_view, std::string_view>> names_and_types;
  for (const auto& [name, source_type] : entry.contract) {
    const std::optional<std::string_view> wire_type = required_wire_type(source_type);
    // A parameter with an unsupported source type gets no template, which leaves its report to the
    // general path.
    if (!wire_type) return std::nullopt;
    // A scalar takes several wire types; the template reads the commonest,
    // "str", whose checks are those of a str parameter. A text that gives
    // another type does not match and goes to the plain reader.
    names_and_types.emplace_back(name, wire_type->empty() ? std::string_view("str") : *wire_type);
  }
  // The template is built from names and wire types in contract order.
  return ArgsTemplate::make(names_and_types);
}

bool checked_plain_arguments(const PreparedOutput& found, std::string_view args_json,
                             PlainArgs& args, const ArgsTemplate* args_template) {
  if (args_template) {
    // The template names the contract's parameters with the wire types
    // they require: only the values are left to check.
    if (args_template->read(args_json, args)) {
      // Plain ASCII values hold no bidi control or paragraph boundary.
      if (args.plain_ascii()) {
        return std::all_of(args.begin(), args.end(), [](const PlainArg& arg) {
          return value_follows_rule(arg.type, arg.value);
        });
      }
      return std::all_of(args.begin(), args.end(),
                         [](const PlainArg& arg) { return value_passes(arg.type, arg.value); });
    }
    // A failed template read may leave partial arguments behind, and the plain reader expects an
    // empty list.
    args.clear();
  }
  return plain_checked_arguments_into(*found.entry, args_json, args);
}

bool format_planned(const PreparedOutput& found, std::string_view args_json, std::string& out,
                    const ArgsTemplate* args_template) {
  // Outputs without a plan return false before their arguments are read.
  if (!found.plan) return false;
  PlainArgs plain;
  if (!checked_plain_arguments(found, args_json, plain, args_template)) return false;
  // out is replaced only after the arguments pass. The plan appends, so the text has to be cleared
  // first.
  out.clear();
  run_plan_into(*found.plan, plain, out);
  return true;
}

I18nResult<ResolvedMessage> resolve_message_args(const CatalogRuntime& runtime,
                                                 std::string_view locale,
                                                 std::string_view message_id,
                                                 const MessageArgs& args,
                                                 std::optional<std::string_view> attribute) {
  return on_output(runtime, locale, message_id, attribute,
                   [&](std::string_view output, const PreparedOutput& found) {
                     // The views point into the caller's `args`, which lives for the whole call.
                     return resolve_prepared(runtime, locale, output, found, argument_views(args));
                   });
}

I18nResult<ResolvedMessage> resolve_prepared(const CatalogRuntime& runtime, std::string_view locale,
                                             std::string_view output, const PreparedOutput& prepared,
                                             std::span<const PlainArg> args) {
  // The names and types are checked first, because format_checked depends on args naming exactly
  // the contract's parameters in order.
  if (auto checked = check_arguments(*prepared.entry, output, args); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return format_checked(runtime, locale, prepared, args);
}

void write_resolution_facts(json::Writer& writer, const ResolvedMessage& message) {
  writer.string_field("requested_locale", message.requested_locale);
  writer.string_field("selected_locale", message.selected_locale);
  writer.string_field("owner", message.owner);
  writer.string_field("owner_source_locale", message.owner_source_locale);
  writer.string_field("selected_layer", message.selected_layer);
  writer.string_field("selected_path", message.selected_path);
  writer.key("used_fallback");
  // used_fallback is written as a JSON boolean, not a string.
  writer.boolean(message.used_fallback);
}

I18nResult<std::string> write_resolved_message_json(const ResolvedMessage& message) {
  json::Writer writer;
  writer.begin_object();
  writer.string_field("text", message.text);
  write_resolution_facts(writer, message);
  writer.end_object();
  // finish consumes the writer. A failure there is reported as an internal JSON error.
  auto text = std::move(writer).finish();
  if (!text) return std::unexpected(internal_json_error(text.error()));
  return std::move(*text);
}

}  // namespace dravo::i18n
