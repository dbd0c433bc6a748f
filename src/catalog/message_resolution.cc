#include "catalog/message_resolution.h"

#include <array>

#include "catalog/catalog_values.h"
#include "common/json_reader.h"
#include "common/json_record.h"
#include "common/json_writer.h"
#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

constexpr std::array<json::FieldSpec, 2> kTaggedArgFields = {{
    {"type", json::Presence::kRequired},
    {"value", json::Presence::kRequired},
}};
constexpr json::RecordSpec kTaggedArgSpec = {"struct TaggedArg", "struct TaggedArg with 2 elements",
                                             kTaggedArgFields, json::UnknownKeys::kReject};

json::Status read_tagged_arg(json::Reader& reader, TaggedArg& out) {
  return json::read_record(reader, kTaggedArgSpec, [&](size_t field) {
    return reader.read_string(field == 0 ? out.type : out.value, "a string");
  });
}

// The wire type a source type requires; empty for "scalar"; nothing for an
// unsupported source type.
std::optional<std::string_view> required_wire_type(std::string_view source_type) {
  if (source_type == "str") return "str";
  if (source_type == "int") return "int";
  if (source_type == "Decimal") return "decimal";
  if (source_type == "datetime") return "datetime";
  if (source_type == "Slot") return "slot";
  if (source_type == "scalar") return "";
  return std::nullopt;
}

bool value_follows_rule(std::string_view wire_type, std::string_view value) {
  if (wire_type == "int") return is_integer_literal(value);
  if (wire_type == "decimal") return is_decimal_literal(value);
  if (wire_type == "datetime") return has_datetime_shape(value);
  if (wire_type == "slot") return has_slot_marker_shape(value);
  return true;
}

I18nResult<void> check_argument(std::string_view name, std::string_view source_type,
                                const TaggedArg& arg) {
  const std::string dollar_name = "$" + std::string(name);
  auto required = required_wire_type(source_type);
  if (!required) {
    return std::unexpected(i18n_error("I18N_ARGUMENT_TYPE_UNSUPPORTED",
                                      "unsupported source type " + quote_text(source_type) +
                                          " for " + dollar_name));
  }
  if (required->empty()) {
    if (arg.type != "str" && arg.type != "int" && arg.type != "decimal") {
      return std::unexpected(i18n_error("I18N_ARGUMENT_TAG", dollar_name +
                                                                 " expects a safe scalar wire type, got " +
                                                                 quote_text(arg.type)));
    }
  } else if (arg.type != *required) {
    return std::unexpected(i18n_error("I18N_ARGUMENT_TAG", dollar_name + " expects wire type " +
                                                               quote_text(*required) + ", got " +
                                                               quote_text(arg.type)));
  }
  if (contains_bidi_control(arg.value)) {
    return std::unexpected(
        i18n_error("I18N_ARGUMENT_BIDI", dollar_name + " contains a prohibited bidi-control character"));
  }
  if (contains_paragraph_boundary(arg.value)) {
    return std::unexpected(
        i18n_error("I18N_ARGUMENT_PARAGRAPH", dollar_name + " contains a paragraph boundary"));
  }
  if (!value_follows_rule(arg.type, arg.value)) {
    return std::unexpected(i18n_error("I18N_ARGUMENT_VALUE", dollar_name + " has an invalid " +
                                                                 std::string(source_type) +
                                                                 " wire value"));
  }
  return {};
}

}  // namespace

json::Result<MessageArgs> parse_message_args(std::string_view text) {
  json::Reader reader(text);
  MessageArgs args;
  DRAVO_JSON_TRY(reader.begin_object("a map"));
  std::string name;
  while (true) {
    auto more = reader.next_key(name);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    TaggedArg arg;
    DRAVO_JSON_TRY(read_tagged_arg(reader, arg));
    args.insert_or_assign(name, std::move(arg));
  }
  DRAVO_JSON_TRY(reader.end_object());
  DRAVO_JSON_TRY(reader.finish());
  return args;
}

std::string output_id(std::string_view message_id, std::optional<std::string_view> attribute) {
  std::string id(message_id);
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
  auto outputs = runtime.manifest.find(locale);
  if (outputs == runtime.manifest.end()) return std::unexpected(output_missing_error(output, locale));
  auto entry = outputs->second.find(output);
  if (entry == outputs->second.end()) return std::unexpected(output_missing_error(output, locale));
  return &entry->second;
}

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
  const std::string output = output_id(message_id, attribute);
  auto found = find_output(runtime, locale, output);
  if (!found) return std::unexpected(std::move(found.error()));
  const ManifestEntry& entry = **found;

  auto args = parse_message_args(args_json);
  if (!args) {
    return std::unexpected(
        i18n_error("I18N_ARGUMENT_JSON", "invalid message args: " + args.error().message()));
  }
  std::set<std::string, std::less<>> expected, given;
  for (const auto& [name, type] : entry.contract) expected.insert(name);
  for (const auto& [name, arg] : *args) given.insert(name);
  if (expected != given) {
    return std::unexpected(i18n_error("I18N_ARGUMENT_SET", "message " + quote_text(output) +
                                                               " expected args " + name_set_text(expected) +
                                                               ", got " + name_set_text(given)));
  }
  fluent_runtime::Arguments fluent_args;
  for (const auto& [name, source_type] : entry.contract) {
    const TaggedArg& arg = args->at(name);
    if (auto checked = check_argument(name, source_type, arg); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    fluent_args.emplace(name, fluent_runtime::Value::text(arg.value));
  }

  auto bundle = runtime.bundles.find(entry.bundle_locale);
  if (bundle == runtime.bundles.end()) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_BUNDLE", "manifest points to a missing bundle"));
  }
  const fluent::Message* message = bundle->second.get_message(entry.internal_id);
  if (!message) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_MESSAGE", "manifest points to a missing message"));
  }
  if (!message->value) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_VALUE", "linked internal message has no value"));
  }
  std::vector<fluent_runtime::FormatError> errors;
  std::string text = bundle->second.format_pattern(*message->value, fluent_args, errors);
  if (!errors.empty()) {
    return std::unexpected(i18n_error(
        "I18N_FORMAT", "message format failed: " + fluent_runtime::debug_list<fluent_runtime::FormatError>(errors)));
  }
  return ResolvedMessage{
      .text = std::move(text),
      .requested_locale = std::string(locale),
      .selected_locale = entry.bundle_locale,
      .owner = entry.owner,
      .owner_source_locale = entry.owner_source_locale,
      .selected_layer = entry.selected_layer,
      .selected_path = entry.selected_path,
      .used_fallback = entry.bundle_locale != locale,
  };
}

void write_resolution_facts(json::Writer& writer, const ResolvedMessage& message) {
  writer.string_field("requested_locale", message.requested_locale);
  writer.string_field("selected_locale", message.selected_locale);
  writer.string_field("owner", message.owner);
  writer.string_field("owner_source_locale", message.owner_source_locale);
  writer.string_field("selected_layer", message.selected_layer);
  writer.string_field("selected_path", message.selected_path);
  writer.key("used_fallback");
  writer.boolean(message.used_fallback);
}

I18nResult<std::string> write_resolved_message_json(const ResolvedMessage& message) {
  json::Writer writer;
  writer.begin_object();
  writer.string_field("text", message.text);
  write_resolution_facts(writer, message);
  writer.end_object();
  auto text = std::move(writer).finish();
  if (!text) return std::unexpected(internal_json_error(text.error()));
  return std::move(*text);
}

}  // namespace dravo::i18n
