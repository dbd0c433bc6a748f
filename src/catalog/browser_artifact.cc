#include "catalog/browser_artifact.h"

#include <algorithm>
#include <array>
#include <map>
#include <variant>
#include <vector>

#include "catalog/compile_result.h"
#include "common/json_reader.h"
#include "common/json_record.h"
#include "common/json_writer.h"
#include "common/quote_text.h"
#include "common/sha256.h"
#include "fluent/parser.h"
#include "fluent_runtime/bundle.h"
#include "fluent_runtime/entry_table.h"

namespace dravo::i18n {
namespace {

using Names = std::set<std::string, std::less<>>;

struct BrowserArtifactRequest {
  std::vector<std::string> outputs;
  std::vector<std::string> messages;
};

constexpr std::array<json::FieldSpec, 2> kRequestFields = {{
    {"outputs", json::Presence::kDefault},
    {"messages", json::Presence::kDefault},
}};
constexpr json::RecordSpec kRequestSpec = {"struct BrowserArtifactRequest",
                                           "struct BrowserArtifactRequest with 2 elements",
                                           kRequestFields, json::UnknownKeys::kReject};

json::Status read_string_list(json::Reader& reader, std::vector<std::string>& out) {
  DRAVO_JSON_TRY(reader.begin_array("a sequence"));
  while (true) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    DRAVO_JSON_TRY(reader.read_string(out.emplace_back(), "a string"));
  }
  return reader.end_array();
}

json::Result<BrowserArtifactRequest> read_request(std::string_view text) {
  json::Reader reader(text);
  BrowserArtifactRequest request;
  DRAVO_JSON_TRY(json::read_record(reader, kRequestSpec, [&](size_t field) {
    return read_string_list(reader, field == 0 ? request.outputs : request.messages);
  }));
  DRAVO_JSON_TRY(reader.finish());
  return request;
}

I18nError bundle_error(std::string message) {
  return i18n_error("I18N_BROWSER_BUNDLE", std::move(message));
}

// The outputs of the locale that a message id selects: the id itself and
// the id followed by "." and an attribute name.
std::vector<std::string_view> message_outputs(const LocaleManifest& outputs, std::string_view id) {
  std::vector<std::string_view> found;
  for (auto it = outputs.lower_bound(id); it != outputs.end() && it->first.starts_with(id); ++it) {
    std::string_view key = it->first;
    if (key.size() == id.size() || key[id.size()] == '.') found.push_back(key);
  }
  return found;
}

// Steps 3 to 5: the chosen outputs, each with its manifest entry.
I18nResult<std::map<std::string, const ManifestEntry*, std::less<>>> choose_outputs(
    const LocaleManifest& outputs, std::string_view locale, const BrowserArtifactRequest& request) {
  Names chosen;
  for (const std::string& output : request.outputs) {
    if (output.empty() || !chosen.insert(output).second) {
      return std::unexpected(i18n_error("I18N_BROWSER_OUTPUT",
                                        "browser output " + quote_text(output) + " is empty or repeated"));
    }
  }
  Names seen_messages;
  for (const std::string& message : request.messages) {
    if (message.empty() || !seen_messages.insert(message).second) {
      return std::unexpected(i18n_error("I18N_BROWSER_MESSAGE",
                                        "browser message " + quote_text(message) + " is empty or repeated"));
    }
    auto found = message_outputs(outputs, message);
    if (found.empty()) {
      return std::unexpected(i18n_error("I18N_BROWSER_MESSAGE", "unknown browser message " +
                                                                    quote_text(message) + " for locale " +
                                                                    quote_text(locale)));
    }
    chosen.insert(found.begin(), found.end());
  }
  std::map<std::string, const ManifestEntry*, std::less<>> entries;
  for (const std::string& output : chosen) {
    auto it = outputs.find(output);
    if (it == outputs.end()) {
      return std::unexpected(i18n_error("I18N_BROWSER_OUTPUT", "unknown browser output " +
                                                                   quote_text(output) + " for locale " +
                                                                   quote_text(locale)));
    }
    entries.emplace(output, &it->second);
  }
  return entries;
}

// A message of a bundle text: its id, where its identifier starts, and the
// ids it references, a run of `references` sorted once.
struct BundleMessage {
  std::string_view id;
  std::size_t start;
  std::size_t references_begin, references_end;
};

struct BundleMessageId {
  std::string_view operator()(const BundleMessage* message) const { return message->id; }
};

// Step 6: the chunks of the partition's messages and of all they reference.
// A bundle text holds thousands of messages and is cut on every request,
// so the messages lie in one array in source order, found through one
// flat table, and their references in another array: no node, set or
// string per message to make and free again.
I18nResult<std::string> cut_partition(std::string_view text, const Names& internal_ids) {
  fluent::ParseResult parsed = fluent::parse_resource(text);
  if (!parsed.errors.empty()) {
    return std::unexpected(bundle_error("could not parse checked browser bundle: " +
                                        fluent_runtime::debug_list<fluent::ParseError>(parsed.errors)));
  }
  std::vector<BundleMessage> messages;  // in source order
  messages.reserve(parsed.resource.body.size());
  std::vector<std::string_view> references;  // views into the parsed text
  for (const fluent::Entry& entry : parsed.resource.body) {
    const auto* message = std::get_if<fluent::Message>(&entry);
    if (!message) return std::unexpected(bundle_error("checked browser bundle contains a non-message entry"));
    const std::size_t begin = references.size();
    if (message->value) collect_pattern_message_references(*message->value, references);
    for (const fluent::Attribute& attribute : message->attributes) {
      collect_pattern_message_references(attribute.value, references);
    }
    std::sort(references.begin() + begin, references.end());
    references.erase(std::unique(references.begin() + begin, references.end()), references.end());
    messages.push_back({message->id.name.text(), message->id.name.start(), begin, references.size()});
  }
  // Of the messages of one id, the last one stands for the id.
  fluent_runtime::EntryTable<BundleMessage, BundleMessageId> by_id;
  by_id.reserve(messages.size());
  for (const BundleMessage& message : messages) by_id.put(&message);
  auto index_of = [&](const BundleMessage* message) { return std::size_t(message - messages.data()); };

  // The closure, walked from the last id of the partition and, of each
  // message, from its last reference in byte order, so that of several
  // missing ids the same one is named however the ids are held.
  std::vector<char> visited(messages.size(), 0);
  std::vector<std::string_view> worklist(internal_ids.begin(), internal_ids.end());
  while (!worklist.empty()) {
    const std::string_view id = worklist.back();
    worklist.pop_back();
    const BundleMessage* message = by_id.find(id);
    if (message && visited[index_of(message)]) continue;
    if (!message) {
      return std::unexpected(
          bundle_error("browser bundle closure refers to missing internal message " + quote_text(id)));
    }
    visited[index_of(message)] = 1;
    worklist.insert(worklist.end(), references.begin() + message->references_begin,
                    references.begin() + message->references_end);
  }
  // Every message of a visited id is cut, repeats of the id included.
  const bool repeats = by_id.size() < messages.size();
  std::string partition;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::size_t stands_for = repeats ? index_of(by_id.find(messages[i].id)) : i;
    if (!visited[stands_for]) continue;
    std::size_t end = i + 1 < messages.size() ? messages[i + 1].start : text.size();
    partition += text.substr(messages[i].start, end - messages[i].start);
  }
  return partition;
}

void write_messages(json::Writer& writer, const std::map<std::string, const ManifestEntry*, std::less<>>& chosen) {
  writer.begin_object();
  for (const auto& [output, entry] : chosen) {
    writer.key(output);
    writer.begin_object();
    writer.string_field("bundle_locale", entry->bundle_locale);
    writer.string_field("internal_id", entry->internal_id);
    write_string_map_field(writer, "contract", entry->contract);
    writer.end_object();
  }
  writer.end_object();
}

void collect_inline(const fluent::InlineExpression& expression, MessageIds& ids);

void collect_arguments(const fluent::CallArguments& arguments, MessageIds& ids) {
  for (const auto& positional : arguments.positional) collect_inline(positional, ids);
  for (const auto& named : arguments.named) collect_inline(named.value, ids);
}

void collect_inline(const fluent::InlineExpression& expression, MessageIds& ids) {
  if (const auto* reference = std::get_if<fluent::MessageReference>(&expression.value)) {
    ids.push_back(reference->id.name.text());
  } else if (const auto* call = std::get_if<fluent::FunctionReference>(&expression.value)) {
    collect_arguments(call->arguments, ids);
  } else if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
    if (term->arguments) collect_arguments(*term->arguments, ids);
  } else if (const auto* placeable = std::get_if<fluent::Placeable>(&expression.value)) {
    collect_expression_message_references(*placeable->expression, ids);
  }
}

}  // namespace

void collect_pattern_message_references(const fluent::Pattern& pattern, MessageIds& ids) {
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* placeable = std::get_if<fluent::Placeable>(&element)) {
      collect_expression_message_references(*placeable->expression, ids);
    }
  }
}

void collect_expression_message_references(const fluent::Expression& expression, MessageIds& ids) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    collect_inline(select->selector, ids);
    for (const fluent::Variant& variant : select->variants) {
      collect_pattern_message_references(variant.value, ids);
    }
    return;
  }
  collect_inline(std::get<fluent::InlineExpression>(expression.value), ids);
}

I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, std::string_view locale,
                                              std::string_view request_json) {
  auto request = read_request(request_json);
  if (!request) {
    return std::unexpected(i18n_error("I18N_BROWSER_REQUEST_JSON",
                                      "invalid browser artifact request: " + request.error().message()));
  }
  auto outputs = runtime.manifest.find(locale);
  if (outputs == runtime.manifest.end()) {
    return std::unexpected(i18n_error("I18N_BROWSER_LOCALE",
                                      "browser artifact locale " + quote_text(locale) + " is not compiled"));
  }
  auto chosen = choose_outputs(outputs->second, locale, *request);
  if (!chosen) return std::unexpected(std::move(chosen.error()));

  std::map<std::string, Names, std::less<>> partitions;
  for (const auto& [output, entry] : *chosen) partitions[entry->bundle_locale].insert(entry->internal_id);
  StringMap bundles;
  for (const auto& [bundle_locale, internal_ids] : partitions) {
    auto text = runtime.artifacts.find(bundle_locale);
    if (text == runtime.artifacts.end()) {
      return std::unexpected(bundle_error("browser partition refers to missing bundle " + quote_text(bundle_locale)));
    }
    auto partition = cut_partition(text->second, internal_ids);
    if (!partition) return std::unexpected(std::move(partition.error()));
    bundles.emplace(bundle_locale, std::move(*partition));
  }

  // The revision covers the values as a compact array; the artifact holds
  // the very same bytes under their keys, so each value (the bundles' text
  // above all) is escaped once.
  size_t text_size = 0;
  for (const auto& [bundle_locale, text] : bundles) text_size += text.size();
  json::Writer semantic(text_size + 128 * (chosen->size() + 4));
  semantic.begin_array();
  std::array<std::pair<size_t, size_t>, 7> at;  // each value's bytes in the array
  size_t written = 0;
  auto value = [&](auto&& write) {
    const size_t begin = semantic.size() + (written ? 1 : 0);  // after the comma
    write();
    at[written++] = {begin, semantic.size()};
  };
  value([&] { semantic.uint(1); });
  value([&] { semantic.string(kBrowserRuntime); });
  value([&] { semantic.string(runtime.revision); });
  value([&] { semantic.string(runtime.formats_revision); });
  value([&] { semantic.string(locale); });
  value([&] { write_messages(semantic, *chosen); });
  value([&] { write_string_map_field(semantic, std::nullopt, bundles); });
  semantic.end_array();
  auto semantic_text = std::move(semantic).finish();
  if (!semantic_text) return std::unexpected(internal_json_error(semantic_text.error()));

  static constexpr std::array<std::string_view, 7> kKeys = {
      "schema_version", "runtime", "catalog_revision", "formats_revision",
      "requested_locale", "messages", "bundles"};
  json::Writer artifact(semantic_text->size() + 256);
  artifact.begin_object();
  for (size_t i = 0; i < kKeys.size(); ++i) {
    artifact.key(kKeys[i]);
    artifact.raw(std::string_view(*semantic_text).substr(at[i].first, at[i].second - at[i].first));
  }
  artifact.string_field("revision", sha256_hex(*semantic_text));
  artifact.end_object();
  auto artifact_text = std::move(artifact).finish();
  if (!artifact_text) return std::unexpected(internal_json_error(artifact_text.error()));
  return std::move(*artifact_text);
}

}  // namespace dravo::i18n
