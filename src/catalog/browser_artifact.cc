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

// The pairs of a locale's manifest, in key order.
using ChosenOutputs = std::vector<const LocaleManifest::value_type*>;

struct NameOf {
  std::string_view operator()(const std::string* name) const { return *name; }
};

// The first place of `names` that holds an empty name or one met before,
// or names.size() when there is none.
std::size_t first_empty_or_repeated(const std::vector<std::string>& names) {
  fluent_runtime::EntryTable<std::string, NameOf> seen;
  seen.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t before = seen.size();
    if (!names[i].empty()) seen.put(&names[i]);
    if (seen.size() == before) return i;
  }
  return names.size();
}

// Marks the outputs of the locale that a message id selects: the id itself
// and the id followed by "." and an attribute name. The latter lie together
// after `id + "."`, apart from longer ids that merely start with `id`.
// Returns whether there was one.
bool mark_message_outputs(const LocaleManifest& outputs, std::string_view id, std::string& prefix,
                          std::vector<char>& chosen) {
  bool found = false;
  auto mark = [&](LocaleManifest::const_iterator it) {
    chosen[it - outputs.begin()] = 1;
    found = true;
  };
  if (auto it = outputs.find(id); it != outputs.end()) mark(it);
  prefix.assign(id);
  prefix += '.';
  for (auto it = outputs.lower_bound(prefix); it != outputs.end() && it->first.starts_with(prefix); ++it) mark(it);
  return found;
}

// Steps 3 to 5: the chosen outputs, each once and in key order. The checks
// name the first failure that a walk of the outputs and then of the
// messages, in request order, meets, and then the unknown output first in
// byte order. The outputs are marked in the manifest's order rather than
// collected and sorted: the request names most of them over and over.
I18nResult<ChosenOutputs> choose_outputs(const LocaleManifest& outputs, std::string_view locale,
                                         const BrowserArtifactRequest& request) {
  if (std::size_t bad = first_empty_or_repeated(request.outputs); bad < request.outputs.size()) {
    return std::unexpected(i18n_error("I18N_BROWSER_OUTPUT", "browser output " + quote_text(request.outputs[bad]) +
                                                                 " is empty or repeated"));
  }
  std::vector<char> chosen(outputs.size(), 0);  // by place in the manifest
  const std::string* first_unknown = nullptr;
  for (const std::string& output : request.outputs) {
    if (auto it = outputs.find(output); it != outputs.end()) {
      chosen[it - outputs.begin()] = 1;
    } else if (!first_unknown || output < *first_unknown) {
      first_unknown = &output;
    }
  }
  const std::size_t bad_message = first_empty_or_repeated(request.messages);
  std::string prefix;
  for (std::size_t i = 0; i < request.messages.size(); ++i) {
    const std::string& message = request.messages[i];
    if (i == bad_message) {
      return std::unexpected(i18n_error("I18N_BROWSER_MESSAGE",
                                        "browser message " + quote_text(message) + " is empty or repeated"));
    }
    if (!mark_message_outputs(outputs, message, prefix, chosen)) {
      return std::unexpected(i18n_error("I18N_BROWSER_MESSAGE", "unknown browser message " +
                                                                    quote_text(message) + " for locale " +
                                                                    quote_text(locale)));
    }
  }
  if (first_unknown) {
    return std::unexpected(i18n_error("I18N_BROWSER_OUTPUT", "unknown browser output " +
                                                                 quote_text(*first_unknown) + " for locale " +
                                                                 quote_text(locale)));
  }
  ChosenOutputs found;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i]) found.push_back(&*(outputs.begin() + i));
  }
  return found;
}

}  // namespace

I18nResult<BundleCut> BundleCut::read(std::string_view text) {
  fluent::ParseResult parsed = fluent::parse_resource(text);
  if (!parsed.errors.empty()) {
    return std::unexpected(bundle_error("could not parse checked browser bundle: " +
                                        fluent_runtime::debug_list<fluent::ParseError>(parsed.errors)));
  }
  BundleCut cut;
  cut.text_ = text;
  cut.messages_.reserve(parsed.resource.body.size());
  // The ids referenced, as views into the parsed copy of the text, which
  // lives until the references are found below.
  std::vector<std::string_view> referenced;
  for (const fluent::Entry& entry : parsed.resource.body) {
    const auto* message = std::get_if<fluent::Message>(&entry);
    if (!message) return std::unexpected(bundle_error("checked browser bundle contains a non-message entry"));
    const std::size_t begin = referenced.size();
    if (message->value) collect_pattern_message_references(*message->value, referenced);
    for (const fluent::Attribute& attribute : message->attributes) {
      collect_pattern_message_references(attribute.value, referenced);
    }
    std::sort(referenced.begin() + begin, referenced.end());
    referenced.erase(std::unique(referenced.begin() + begin, referenced.end()), referenced.end());
    const fluent::SourceText& id = message->id.name;
    cut.messages_.push_back({text.substr(id.start(), id.text().size()), id.start(), 0, begin, referenced.size()});
  }
  // Of the messages of one id, the last one stands for the id.
  cut.by_id_.reserve(cut.messages_.size());
  for (const Message& message : cut.messages_) cut.by_id_.put(&message);
  auto index_of = [&](const Message* message) { return std::size_t(message - cut.messages_.data()); };
  cut.references_.reserve(referenced.size());
  for (Message& message : cut.messages_) {
    message.stands_for = index_of(cut.by_id_.find(message.id));
    for (std::size_t r = message.references_begin; r < message.references_end; ++r) {
      if (const Message* target = cut.by_id_.find(referenced[r])) {
        cut.references_.push_back(index_of(target));
      } else {
        cut.references_.push_back(cut.messages_.size() + cut.missing_.size());
        cut.missing_.emplace_back(referenced[r]);
      }
    }
  }
  return cut;
}

std::optional<std::string_view> BundleCut::walk(std::span<const std::string_view> internal_ids,
                                                std::vector<char>& visited) const {
  // The walk holds messages by index; an index past the messages names a
  // missing id: one of missing_, then one of `internal_ids` the text lacks.
  const std::size_t count = messages_.size();
  std::vector<std::string_view> unknown;
  std::vector<std::size_t> worklist;
  worklist.reserve(internal_ids.size());
  for (std::string_view id : internal_ids) {
    if (const Message* message = by_id_.find(id)) {
      worklist.push_back(std::size_t(message - messages_.data()));
    } else {
      worklist.push_back(count + missing_.size() + unknown.size());
      unknown.push_back(id);
    }
  }
  while (!worklist.empty()) {
    const std::size_t at = worklist.back();
    worklist.pop_back();
    if (at >= count) {
      const std::size_t k = at - count;
      return k < missing_.size() ? std::string_view(missing_[k]) : unknown[k - missing_.size()];
    }
    if (visited[at]) continue;
    visited[at] = 1;
    const Message& message = messages_[at];
    worklist.insert(worklist.end(), references_.begin() + message.references_begin,
                    references_.begin() + message.references_end);
  }
  return std::nullopt;
}

I18nResult<std::string> BundleCut::cut(std::span<const std::string_view> internal_ids) const {
  const std::size_t count = messages_.size();
  std::vector<char> visited(count, 0);
  if (const auto missing = walk(internal_ids, visited)) {
    // Which missing id is met first depends on the order of the walk: the
    // one that the walk from the ids in byte order meets is named.
    std::vector<std::string_view> sorted(internal_ids.begin(), internal_ids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::fill(visited.begin(), visited.end(), 0);
    const std::string_view named = walk(sorted, visited).value_or(*missing);
    return std::unexpected(
        bundle_error("browser bundle closure refers to missing internal message " + quote_text(named)));
  }
  // Every message of a visited id is cut, repeats of the id included.
  auto end_of = [&](std::size_t i) { return i + 1 < count ? messages_[i + 1].start : text_.size(); };
  std::size_t size = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (visited[messages_[i].stands_for]) size += end_of(i) - messages_[i].start;
  }
  std::string partition;
  partition.reserve(size);
  for (std::size_t i = 0; i < count; ++i) {
    if (visited[messages_[i].stands_for]) partition.append(text_, messages_[i].start, end_of(i) - messages_[i].start);
  }
  return partition;
}

const I18nResult<BundleCut>& BrowserBundles::of(std::string_view bundle_locale, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = read_.find(bundle_locale);
  if (found == read_.end()) {
    found = read_.emplace(std::string(bundle_locale),
                          std::make_unique<const I18nResult<BundleCut>>(BundleCut::read(text))).first;
  }
  return *found->second;
}

namespace {

void write_messages(json::Writer& writer, const ChosenOutputs& chosen) {
  writer.begin_object();
  for (const auto* chosen_output : chosen) {
    const auto& [output, entry] = *chosen_output;
    writer.key(output);
    writer.begin_object();
    writer.string_field("bundle_locale", entry.bundle_locale);
    writer.string_field("internal_id", entry.internal_id);
    write_string_map_field(writer, "contract", entry.contract);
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
  BrowserBundles bundles;
  return browser_artifact_json(runtime, bundles, locale, request_json);
}

I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, BrowserBundles& bundle_cuts,
                                              std::string_view locale, std::string_view request_json) {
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

  // The internal ids of the chosen outputs by bundle locale, in no order
  // (the cut walks them as it needs).
  std::map<std::string_view, std::vector<std::string_view>> partitions;
  for (const auto* chosen_output : *chosen) {
    const ManifestEntry& entry = chosen_output->second;
    partitions[entry.bundle_locale].push_back(entry.internal_id);
  }
  StringMap bundles;
  size_t text_size = 0;
  for (const auto& [bundle_locale, internal_ids] : partitions) {
    auto text = runtime.artifacts.find(bundle_locale);
    if (text == runtime.artifacts.end()) {
      return std::unexpected(bundle_error("browser partition refers to missing bundle " + quote_text(bundle_locale)));
    }
    const I18nResult<BundleCut>& cut = bundle_cuts.of(bundle_locale, text->second);
    if (!cut) return std::unexpected(cut.error());
    auto partition = cut->cut(internal_ids);
    if (!partition) return std::unexpected(std::move(partition.error()));
    text_size += partition->size();
    bundles.emplace(bundle_locale, std::move(*partition));
  }

  // The revision is the digest of the values as a compact array, taken
  // from the artifact's own bytes: each value, the bundles' text above all,
  // is escaped and held once. Room for the text's escapes, so that the
  // buffer is not copied as it grows.
  json::Writer writer(text_size + text_size / 8 + 160 * (chosen->size() + 4));
  writer.begin_object();
  std::array<std::pair<size_t, size_t>, 7> at;  // each value's bytes in the artifact
  size_t written = 0;
  auto field = [&](std::string_view key, auto&& write) {
    writer.key(key);
    const size_t begin = writer.size();
    write();
    at[written++] = {begin, writer.size()};
  };
  field("schema_version", [&] { writer.uint(1); });
  field("runtime", [&] { writer.string(kBrowserRuntime); });
  field("catalog_revision", [&] { writer.string(runtime.revision); });
  field("formats_revision", [&] { writer.string(runtime.formats_revision); });
  field("requested_locale", [&] { writer.string(locale); });
  field("messages", [&] { write_messages(writer, *chosen); });
  field("bundles", [&] { write_string_map_field(writer, std::nullopt, bundles); });
  auto artifact = std::move(writer).finish();
  if (!artifact) return std::unexpected(internal_json_error(artifact.error()));

  std::array<std::string_view, 2 * at.size() + 1> array;  // "[", value, ",", value, ..., value, "]"
  for (size_t i = 0; i < at.size(); ++i) {
    array[2 * i] = i == 0 ? "[" : ",";
    array[2 * i + 1] = std::string_view(*artifact).substr(at[i].first, at[i].second - at[i].first);
  }
  array.back() = "]";
  const std::string revision = sha256_hex(array);
  // The last member and the close of the object, as the writer would put them.
  artifact->append(",\"revision\":\"").append(revision).append("\"}");
  return std::move(*artifact);
}

}  // namespace dravo::i18n
