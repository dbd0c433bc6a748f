/*
 * Builds the JSON browser artifact for one locale. A request names outputs and messages; these are
 * checked against the compiled manifest, mapped to internal message ids, and closed over the
 * message references inside the Fluent bundle texts. BundleCut reads a bundle once into
 * per-message slices, pre-escaped for JSON and linked by index. A cut is then one flag per
 * message, and the text is copied slice by slice. BrowserOutputs indexes a locale's manifest by
 * output id and dotted prefix, and BrowserTables caches both under one mutex. The artifact ends
 * with a SHA-256 revision over its values.
 */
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

// The decoded request body: output ids and message ids, each kept in request order.
struct BrowserArtifactRequest {
  std::vector<std::string> outputs;
  std::vector<std::string> messages;
};

// Both fields have kDefault presence, so either may be absent and stays empty; kReject makes any
// other key an error.
constexpr std::array<json::FieldSpec, 2> kRequestFields = {{
    {"outputs", json::Presence::kDefault},
    {"messages", json::Presence::kDefault},
}};
constexpr json::RecordSpec kRequestSpec = {"struct BrowserArtifactRequest",
                                           "struct BrowserArtifactRequest with 2 elements",
                                           kRequestFields, json::UnknownKeys::kReject};

// Appends each string of a JSON array to out. next_element gives false at the array's end and an
// error for malformed input.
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
  // The field index follows kRequestFields: 0 fills outputs and 1 fills messages.
  DRAVO_JSON_TRY(json::read_record(reader, kRequestSpec, [&](size_t field) {
    return read_string_list(reader, field == 0 ? request.outputs : request.messages);
  }));
  // finish rejects anything left after the object.
  DRAVO_JSON_TRY(reader.finish());
  return request;
}

I18nError bundle_error(std::string message) {
  return i18n_error("I18N_BROWSER_BUNDLE", std::move(message));
}

// Key adapter for the EntryTable: the table stores pointers to names and compares them by the text
// they point at.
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
    // A repeat shows because put does not grow the table for a name it already holds. An empty
    // name is never put, so either case leaves the size as before. Example: for ["a", "", "a"] the
    // result is 1.
    if (!names[i].empty()) seen.put(&names[i]);
    if (seen.size() == before) return i;
  }
  return names.size();
}

// Steps 3 to 5: the chosen outputs, each once, by place in the manifest
// (key order). The checks name the first failure that a walk of the
// outputs and then of the messages, in request order, meets, and then the
// unknown output first in byte order. The outputs are marked by place
// rather than collected and sorted: a request names most of them at once.
I18nResult<std::vector<std::size_t>> choose_outputs(const BrowserOutputs& outputs, std::string_view locale,
                                                    const BrowserArtifactRequest& request) {
  // Empty or repeated outputs are reported before anything is looked up.
  if (std::size_t bad = first_empty_or_repeated(request.outputs); bad < request.outputs.size()) {
    return std::unexpected(i18n_error(
        "I18N_BROWSER_OUTPUT", "browser output " + quote_text(request.outputs[bad]) + " is empty or repeated"));
  }
  // One mark per manifest output, by its place. An output named both directly and through a
  // message is marked once.
  std::vector<char> chosen(outputs.size(), 0);
  const std::string* first_unknown = nullptr;
  for (const std::string& output : request.outputs) {
    const BrowserOutputs::Selection* found = outputs.find(output);
    // An output is known only as an exact output id; a name that is merely a prefix of output ids
    // has exact == kNone and counts as unknown. The byte-smallest unknown is kept but reported
    // only after every message has passed.
    if (found && found->exact != BrowserOutputs::kNone) {
      chosen[found->exact] = 1;
    } else if (!first_unknown || output < *first_unknown) {
      first_unknown = &output;
    }
  }
  // The first empty or repeated message is found up front but reported only when the loop reaches
  // it, so an earlier unknown message wins. With messages ["x", "a", "a"] and "x" unknown, "x" is
  // reported.
  const std::size_t bad_message = first_empty_or_repeated(request.messages);
  for (std::size_t i = 0; i < request.messages.size(); ++i) {
    const std::string& message = request.messages[i];
    if (i == bad_message) {
      return std::unexpected(i18n_error("I18N_BROWSER_MESSAGE",
                                        "browser message " + quote_text(message) + " is empty or repeated"));
    }
    // The message's value and attributes.
    const BrowserOutputs::Selection* found = outputs.find(message);
    // A message resolves when its id is an exact output, a prefix followed by "." of at least one
    // output id, or both. With outputs "greet", "greet.aria", "greet.title" at places 0 to 2,
    // "greet" marks 0 and then places 1 and 2 through its range [1, 3).
    if (!found || (found->exact == BrowserOutputs::kNone && found->begin == found->end)) {
      return std::unexpected(i18n_error("I18N_BROWSER_MESSAGE", "unknown browser message " +
                                                                    quote_text(message) + " for locale " +
                                                                    quote_text(locale)));
    }
    if (found->exact != BrowserOutputs::kNone) chosen[found->exact] = 1;
    std::fill(chosen.begin() + found->begin, chosen.begin() + found->end, 1);
  }
  if (first_unknown) {
    return std::unexpected(i18n_error("I18N_BROWSER_OUTPUT", "unknown browser output " +
                                                                 quote_text(*first_unknown) + " for locale " +
                                                                 quote_text(locale)));
  }
  // The marked places come out ascending, which is the manifest's key order.
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i]) places.push_back(i);
  }
  return places;
}

// An output's member of the "messages" object.
void write_message_member(json::Writer& writer, std::string_view output, const ManifestEntry& entry) {
  // Writes "output": {bundle_locale, internal_id, contract} into a messages object the caller has
  // already opened.
  writer.key(output);
  writer.begin_object();
  writer.string_field("bundle_locale", entry.bundle_locale);
  writer.string_field("internal_id", entry.internal_id);
  write_string_map_field(writer, "contract", entry.contract);
  writer.end_object();
}

}  // namespace

I18nResult<BundleCut> BundleCut::read(std::string_view text) {
  // Any Fluent parse error, or any entry that is not a message, fails the whole read with
  // I18N_BROWSER_BUNDLE.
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
    // Each message's references fill the slice [begin, end) of referenced; they are sorted and
    // deduplicated within that slice only, so two messages may both list one id.
    const std::size_t begin = referenced.size();
    if (message->value) collect_pattern_message_references(*message->value, referenced);
    for (const fluent::Attribute& attribute : message->attributes) {
      collect_pattern_message_references(attribute.value, referenced);
    }
    std::sort(referenced.begin() + begin, referenced.end());
    referenced.erase(std::unique(referenced.begin() + begin, referenced.end()), referenced.end());
    const fluent::SourceText& id = message->id.name;
    // The id starts as a view into the caller's text and is moved into ids_ below, before read
    // returns. The two zeros are set later; the last two fields mark the message's slice of
    // referenced.
    cut.messages_.push_back(
        {text.substr(id.start(), id.text().size()), id.start(), 0, 0, begin, referenced.size()});
  }
  for (std::size_t i = 0; i < cut.messages_.size(); ++i) {
    // A message's slice runs from its id to the next message's id, or to the end of the text, so
    // text before the first id belongs to no slice. Each slice is escaped on its own, with a
    // buffer sized for every byte doubling plus the two quotes.
    const std::size_t end = i + 1 < cut.messages_.size() ? cut.messages_[i + 1].start : text.size();
    json::Writer writer(2 * (end - cut.messages_[i].start) + 2);
    writer.string(text.substr(cut.messages_[i].start, end - cut.messages_[i].start));
    auto escaped = std::move(writer).finish();
    if (!escaped) return std::unexpected(internal_json_error(escaped.error()));
    cut.messages_[i].escaped_start = cut.escaped_.size();
    // escaped_start records where the message's escaped slice begins in escaped_, so cuts copy
    // escaped text without escaping it again.
    cut.escaped_.append(*escaped, 1, escaped->size() - 2);  // without the quotes
  }
  // The ids side by side, apart from the text: the lookups of a cut read
  // them at random, and a bundle's text outgrows the cache long before its
  // ids do.
  std::size_t ids_size = 0;
  // ids_ is reserved to the total size first, so the views taken into it in the next loop stay
  // valid; growing past that reserve would move the buffer and leave the earlier ids dangling.
  for (const Message& message : cut.messages_) ids_size += message.id.size();
  cut.ids_.reserve(ids_size);
  for (Message& message : cut.messages_) {
    const std::size_t at = cut.ids_.size();
    cut.ids_.insert(cut.ids_.end(), message.id.begin(), message.id.end());
    message.id = std::string_view(cut.ids_.data() + at, message.id.size());
  }
  // Of the messages of one id, the last one stands for the id.
  cut.by_id_.reserve(cut.messages_.size());
  // by_id_ holds pointers into messages_, which does not grow after this point.
  for (const Message& message : cut.messages_) cut.by_id_.put(&message);
  auto index_of = [&](const Message* message) { return std::size_t(message - cut.messages_.data()); };
  cut.references_.reserve(referenced.size());
  // references_ gets one push per slot of referenced, in the same order, so references_begin and
  // references_end index it just as they indexed referenced. A found id becomes the index of the
  // message that stands for it. An absent one becomes messages_.size() plus its place in missing_,
  // and each occurrence gets its own entry.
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

// Returns the index of the message that stands for id, or kNone.
std::size_t BundleCut::find(std::string_view id) const {
  const Message* message = by_id_.find(id);
  return message ? std::size_t(message - messages_.data()) : kNone;
}

std::optional<std::string_view> BundleCut::walk(std::span<const Target> internal_ids,
                                                std::vector<char>& visited) const {
  // The walk holds messages by index; an index past the messages names a
  // missing id: one of missing_, then one of `internal_ids` the text lacks.
  const std::size_t count = messages_.size();
  std::vector<std::string_view> unknown;
  std::vector<std::size_t> worklist;
  worklist.reserve(internal_ids.size());
  // A target that already carries a message index skips the lookup. An unknown id gets the next
  // index past missing_, in target order.
  for (const Target& target : internal_ids) {
    const std::size_t message = target.message != kNone ? target.message : find(target.id);
    if (message != kNone) {
      worklist.push_back(message);
    } else {
      worklist.push_back(count + missing_.size() + unknown.size());
      unknown.push_back(target.id);
    }
  }
  // Depth-first with an explicit stack: the last pushed index is taken first. The walk stops at
  // the first absent index it pops and returns that name; messages already visited, even by an
  // earlier walk sharing visited, are not expanded again.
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

I18nResult<BundleCut::Cut> BundleCut::cut(std::span<const Target> internal_ids) const {
  std::vector<char> visited(messages_.size(), 0);
  if (const auto missing = walk(internal_ids, visited)) {
    // Which missing id is met first depends on the order of the walk: the
    // one that the walk from the ids in byte order meets is named.
    std::vector<Target> sorted(internal_ids.begin(), internal_ids.end());
    auto by_id = [](const Target& a, const Target& b) { return a.id < b.id; };
    // Sorting by id and dropping repeats means the same set of ids always names the same absent
    // id, whatever their order in the request.
    std::sort(sorted.begin(), sorted.end(), by_id);
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const Target& a, const Target& b) { return a.id == b.id; }),
                 sorted.end());
    // visited is cleared because the first walk stopped partway, and its marks would hide messages
    // from the second walk.
    std::fill(visited.begin(), visited.end(), 0);
    // value_or falls back to the first walk's name if the sorted walk returns nothing.
    const std::string_view named = walk(sorted, visited).value_or(*missing);
    return std::unexpected(
        bundle_error("browser bundle closure refers to missing internal message " + quote_text(named)));
  }
  // Every message of a visited id is cut, repeats of the id included.
  Cut cut(messages_.size());
  // Example: if id "a" sits at messages 2 and 5, message 5 stands for both, so when 5 was visited
  // both 2 and 5 are cut.
  for (std::size_t i = 0; i < messages_.size(); ++i) cut[i] = visited[messages_[i].stands_for];
  return cut;
}

// Calls visit(message, end, escaped_end) for each message cut, in source order.
template <typename Visit>
void BundleCut::each_cut(const Cut& cut, Visit&& visit) const {
  // Ends come from the next message in source order, not the next cut one, so a slice never runs
  // into a message that was left out.
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    if (!cut[i]) continue;
    const bool last = i + 1 == messages_.size();
    visit(messages_[i], last ? text_.size() : messages_[i + 1].start,
          last ? escaped_.size() : messages_[i + 1].escaped_start);
  }
}

std::string BundleCut::text(const Cut& cut) const {
  std::size_t size = 0;
  // The first pass only sums the slice lengths, so text reserves once; the second pass copies the
  // slices.
  each_cut(cut, [&](const Message& message, std::size_t end, std::size_t) { size += end - message.start; });
  std::string text;
  text.reserve(size);
  each_cut(cut, [&](const Message& message, std::size_t end, std::size_t) {
    text.append(text_, message.start, end - message.start);
  });
  return text;
}

std::size_t BundleCut::escaped_size(const Cut& cut) const {
  std::size_t size = 0;
  // Sums the escaped slice lengths so the caller can size its buffer before append_escaped.
  each_cut(cut, [&](const Message& message, std::size_t, std::size_t end) {
    size += end - message.escaped_start;
  });
  return size;
}

void BundleCut::append_escaped(const Cut& cut, std::string& out) const {
  each_cut(cut, [&](const Message& message, std::size_t, std::size_t end) {
    // Appends escaped text without quotes; the caller writes the surrounding quotes.
    out.append(escaped_, message.escaped_start, end - message.escaped_start);
  });
}

BrowserOutputs::BrowserOutputs(const LocaleManifest& outputs,
                               const std::function<const BundleCut*(std::string_view)>& bundle_of) {
  // bundle_locales_ becomes the sorted, deduplicated bundle locales the outputs use; a locale's
  // place in it is the bundle index stored per output.
  for (const auto& [output, entry] : outputs) bundle_locales_.push_back(entry.bundle_locale);
  std::sort(bundle_locales_.begin(), bundle_locales_.end());
  bundle_locales_.erase(std::unique(bundle_locales_.begin(), bundle_locales_.end()), bundle_locales_.end());
  // append copies bytes into the one buffer text_ and returns an offset and size rather than a
  // view, because later appends may move the buffer; views are made through view() only after the
  // appending loop.
  auto append = [&](std::string_view bytes) {
    text_.insert(text_.end(), bytes.begin(), bytes.end());
    return Span{text_.size() - bytes.size(), bytes.size()};
  };
  std::vector<const BundleCut*> bundles;  // by place in bundle_locales_
  // bundle_of may give null for a locale without a readable bundle; outputs of that bundle then
  // get message kNone.
  for (const std::string& bundle_locale : bundle_locales_) bundles.push_back(bundle_of(bundle_locale));
  std::vector<Span> ids;  // of the outputs, in text_
  ids.reserve(outputs.size());
  outputs_.reserve(outputs.size());
  std::size_t names = 0;
  for (const auto& [output, entry] : outputs) {
    // Each member is written ahead, with room for the id, the internal id and 128 bytes more. If
    // the writer fails, the span gets size kNone and member() gives nothing for that output.
    json::Writer writer(output.size() + entry.internal_id.size() + 128);
    write_message_member(writer, output, entry);
    auto member = std::move(writer).finish();
    const auto bundle_at = std::lower_bound(bundle_locales_.begin(), bundle_locales_.end(), entry.bundle_locale);
    const std::size_t bundle = std::size_t(bundle_at - bundle_locales_.begin());
    const std::size_t message = bundles[bundle] ? bundles[bundle]->find(entry.internal_id) : BundleCut::kNone;
    outputs_.push_back({member ? append(*member) : Span{0, kNone}, append(entry.internal_id), message, bundle});
    ids.push_back(append(output));
    // names counts one selection per output plus one per ".", an upper bound on the selections
    // made below. Example: "a.b.c" counts 3: itself, "a" and "a.b".
    names += 1 + std::size_t(std::count(output.begin(), output.end(), '.'));
  }
  // Every output id names its output, and every part of one before a "."
  // names, as a message id, the run of outputs that begin with that part
  // and the ".", which lie together in key order.
  selections_.reserve(names);
  // Reserving names entries keeps selections_ from reallocating. This matters because by_name_
  // holds pointers to its elements, and select turns such a pointer back into an index.
  by_name_.reserve(names);
  auto select = [&](std::string_view name) -> Selection& {
    if (const Selection* found = by_name_.find(name)) {
      return selections_[std::size_t(found - selections_.data())];
    }
    Selection& made = selections_.emplace_back();
    made.name = name;
    by_name_.put(&made);
    return made;
  };
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string_view id = view(ids[i]);
    select(id).exact = i;
    for (std::size_t dot = id.find('.'); dot != std::string_view::npos; dot = id.find('.', dot + 1)) {
      Selection& message = select(id.substr(0, dot));
      // A prefix's range starts at the first output that carries it and ends after the last. This
      // holds because ids sharing a prefix plus "." are consecutive in key order.
      if (message.begin == message.end) message.begin = i;
      message.end = i + 1;
    }
  }
}

// Gives nullopt for an output whose member the constructor failed to write.
std::optional<std::string_view> BrowserOutputs::member(std::size_t output) const {
  const Span span = outputs_[output].member;
  if (span.size == kNone) return std::nullopt;
  return view(span);
}

const I18nResult<BundleCut>& BrowserTables::bundle(std::string_view bundle_locale, std::string_view text) {
  // bundle takes the mutex; bundle_locked is for callers that already hold it.
  std::lock_guard<std::mutex> lock(mutex_);
  return bundle_locked(bundle_locale, text);
}

const I18nResult<BundleCut>& BrowserTables::bundle_locked(std::string_view bundle_locale, std::string_view text) {
  auto found = bundles_.find(bundle_locale);
  // A locale's bundle is read once, from the text of the first call; later calls return that
  // result, failure included, whatever text they pass. The unique_ptr keeps the returned reference
  // at one address as the map grows.
  if (found == bundles_.end()) {
    found = bundles_.emplace(std::string(bundle_locale),
                             std::make_unique<const I18nResult<BundleCut>>(BundleCut::read(text))).first;
  }
  return *found->second;
}

const BrowserOutputs& BrowserTables::outputs(const CatalogRuntime& runtime, std::string_view locale,
                                             const LocaleManifest& outputs) {
  // The lock is held across the whole build, so bundle_of calls bundle_locked: going through
  // bundle would lock a mutex this thread already holds.
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = outputs_.find(locale);
  if (found == outputs_.end()) {
    // A bundle locale with no artifact text, or whose read failed, is given as null.
    auto bundle_of = [&](std::string_view bundle_locale) -> const BundleCut* {
      auto text = runtime.artifacts.find(bundle_locale);
      if (text == runtime.artifacts.end()) return nullptr;
      const I18nResult<BundleCut>& bundle = bundle_locked(bundle_locale, text->second);
      return bundle ? &*bundle : nullptr;
    };
    found = outputs_.emplace(std::string(locale), std::make_unique<const BrowserOutputs>(outputs, bundle_of)).first;
  }
  return *found->second;
}

namespace {

// Forward declaration, because collect_inline and collect_expression_message_references call each
// other through placeables.
void collect_inline(const fluent::InlineExpression& expression, MessageIds& ids);

void collect_arguments(const fluent::CallArguments& arguments, MessageIds& ids) {
  for (const auto& positional : arguments.positional) collect_inline(positional, ids);
  for (const auto& named : arguments.named) collect_inline(named.value, ids);
}

void collect_inline(const fluent::InlineExpression& expression, MessageIds& ids) {
  // Only message references are collected. Term ids are not, though the arguments of terms and
  // functions are searched.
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
  // Text elements hold no references, so only placeables are searched.
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* placeable = std::get_if<fluent::Placeable>(&element)) {
      collect_expression_message_references(*placeable->expression, ids);
    }
  }
}

void collect_expression_message_references(const fluent::Expression& expression, MessageIds& ids) {
  // A select contributes its selector and the pattern of every variant, whichever variant would be
  // chosen.
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    collect_inline(select->selector, ids);
    for (const fluent::Variant& variant : select->variants) {
      collect_pattern_message_references(variant.value, ids);
    }
    return;
  }
  // Any other expression is read as an inline expression.
  collect_inline(std::get<fluent::InlineExpression>(expression.value), ids);
}

I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, std::string_view locale,
                                              std::string_view request_json) {
  // These tables exist for this call only, so nothing read here is kept for later calls.
  BrowserTables tables;
  return browser_artifact_json(runtime, tables, locale, request_json);
}

I18nResult<std::string> browser_artifact_json(const CatalogRuntime& runtime, BrowserTables& tables,
                                              std::string_view locale, std::string_view request_json) {
  // Checks run in order: request JSON, then locale, then the chosen outputs, then each bundle's
  // cut. The first failure is returned.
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
  // The table comes from tables, so a shared BrowserTables reuses it across calls for the same
  // locale.
  const BrowserOutputs& table = tables.outputs(runtime, locale, outputs->second);
  auto chosen = choose_outputs(table, locale, *request);
  if (!chosen) return std::unexpected(std::move(chosen.error()));

  // The internal ids of the chosen outputs by bundle locale, in no order
  // (the cut walks them as it needs).
  std::vector<std::vector<BundleCut::Target>> partitions(table.bundle_locales().size());
  // table.bundle(output) is the output's place in bundle_locales(), so each partition collects the
  // targets of one bundle.
  for (std::size_t output : *chosen) partitions[table.bundle(output)].push_back(table.internal_message(output));
  struct BundlePart {
    std::string_view bundle_locale;
    const BundleCut* bundle;
    BundleCut::Cut cut;
  };
  std::vector<BundlePart> parts;  // in bundle locale order
  size_t size = 256;              // of the artifact, so that its buffer is not copied as it grows
  // Bundles are visited in bundle locale order, so parts and the "bundles" object come out sorted
  // by locale; bundles that no chosen output needs are skipped.
  for (std::size_t b = 0; b < partitions.size(); ++b) {
    if (partitions[b].empty()) continue;
    const std::string& bundle_locale = table.bundle_locales()[b];
    auto text = runtime.artifacts.find(bundle_locale);
    if (text == runtime.artifacts.end()) {
      return std::unexpected(
          bundle_error("browser partition refers to missing bundle " + quote_text(bundle_locale)));
    }
    const I18nResult<BundleCut>& bundle = tables.bundle(bundle_locale, text->second);
    // A bundle whose read failed fails every artifact that needs it.
    if (!bundle) return std::unexpected(bundle.error());
    auto cut = bundle->cut(partitions[b]);
    if (!cut) return std::unexpected(std::move(cut.error()));
    // Each part adds its escaped text, twice the length of its locale key, and 8 bytes.
    size += 2 * bundle_locale.size() + 8 + bundle->escaped_size(*cut);
    parts.push_back({bundle_locale, &*bundle, std::move(*cut)});
  }
  // Each chosen output adds its pre-written member's length plus one byte; an unwritten member
  // counts as empty.
  for (std::size_t output : *chosen) size += table.member(output).value_or("").size() + 1;

  // An output whose member could not be written ahead is written here, from
  // its entry, for the writer to report.
  auto write_messages = [&](json::Writer& writer) {
    const LocaleManifest& entries = outputs->second;
    writer.begin_object();
    for (std::size_t output : *chosen) {
      if (auto member = table.member(output)) {
        writer.raw(*member);
      } else {
        // Outputs were numbered in the manifest's iteration order, so stepping from begin by the
        // output's place finds its entry.
        const auto& [id, entry] = *(entries.begin() + std::ptrdiff_t(output));
        write_message_member(writer, id, entry);
      }
    }
    writer.end_object();
  };

  // The revision is the digest of the values as a compact array, taken
  // from the artifact's own bytes: each value is written and held once.
  json::Writer writer(size);
  writer.begin_object();
  // The six fields and the bundles make seven values. Each field call fills the next slot of at,
  // so adding a value means enlarging at.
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
  field("messages", [&] { write_messages(writer); });
  // The writer stops after the "bundles" key with the object still open; the bundles value and the
  // rest of the object are appended to its output by hand.
  writer.key("bundles");
  auto artifact = std::move(writer).finish();
  if (!artifact) return std::unexpected(internal_json_error(artifact.error()));
  // The bundles, bundle locale -> text, written as the writer would from
  // the text escaped when the bundle was read.
  std::string& out = *artifact;
  const size_t bundles_begin = out.size();
  out.push_back('{');
  for (const BundlePart& part : parts) {
    if (&part != &parts.front()) out.push_back(',');
    // Only the key goes through a writer, so its quoting and escaping match the other keys.
    json::Writer key;
    key.string(part.bundle_locale);
    auto key_text = std::move(key).finish();
    if (!key_text) return std::unexpected(internal_json_error(key_text.error()));
    out.append(*key_text).append(":\"");
    part.bundle->append_escaped(part.cut, out);
    out.push_back('"');
  }
  out.push_back('}');
  at[written++] = {bundles_begin, out.size()};

  std::array<std::string_view, 2 * at.size() + 1> array;  // "[", value, ",", value, ..., value, "]"
  for (size_t i = 0; i < at.size(); ++i) {
    array[2 * i] = i == 0 ? "[" : ",";
    array[2 * i + 1] = std::string_view(*artifact).substr(at[i].first, at[i].second - at[i].first);
  }
  array.back() = "]";
  // The keys and the revision itself are outside the digest; changing any value, a bundle's
  // escaped text included, changes the revision.
  const std::string revision = sha256_hex(array);
  // The last member and the close of the object, as the writer would put them.
  artifact->append(",\"revision\":\"").append(revision).append("\"}");
  return std::move(*artifact);
}

}  // namespace dravo::i18n
