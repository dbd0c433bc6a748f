#include "catalog/catalog_runtime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <variant>

#include "catalog/slot_markers.h"
#include "common/quote_text.h"
#include "common/sha256.h"
#include "fluent/parser.h"
#include "fluent_runtime/entry_table.h"
#include "locale/format_registry_validation.h"
#include "locale/locale_functions.h"
#include "locale/locale_id.h"

namespace dravo::i18n {
namespace {

// The plan made for an equal contract, or null.
const CatalogRuntime::MadePlan* made_plan(const CatalogRuntime::MadePlans& made,
                                          const StringMap& contract) {
  if (!made.first.contract) return nullptr;
  if (*made.first.contract == contract) return &made.first;
  for (const auto& other : made.others) {
    if (*other.contract == contract) return &other;
  }
  return nullptr;
}

// The plan of a message for a contract, made once; null when the bundle
// must format the message itself. A plan that `previous` made for the same
// message of the same bundle and an equal contract is taken over: bundles
// of different runtimes may share entries, but a plan belongs to the bundle
// it was made for, so the caller passes `previous` only when it holds
// `bundle` itself.
std::shared_ptr<const MessagePlan> plan_of(CatalogRuntime& runtime, const CatalogRuntime* previous,
                                           MessagePlanner& planner, const RuntimeBundle& bundle,
                                           const fluent::Message& message,
                                           const StringMap& contract) {
  // Nothing enters runtime.plans before `made` is last used.
  auto& made = runtime.plans.at(&message);
  if (const auto* found = made_plan(made, contract)) return found->plan;
  using Plan = std::shared_ptr<const MessagePlan>;
  auto keep = [&](Plan plan) -> const Plan& {
    if (!made.first.contract) {
      made.first = {&contract, std::move(plan)};
      return made.first.plan;
    }
    return made.others.emplace_back(&contract, std::move(plan)).plan;
  };
  if (previous) {
    if (const auto* earlier = previous->plans.find(&message)) {
      if (const auto* found = made_plan(*earlier, contract)) return keep(found->plan);
    }
  }
  std::shared_ptr<const MessagePlan> built;
  if (auto plan = planner.build(bundle, *message.value, contract)) built = planner.keep(std::move(*plan));
  return keep(std::move(built));
}

I18nError manifest_error(std::string_view output, std::string_view what) {
  return i18n_error("I18N_ARTIFACT_MANIFEST",
                    "manifest output " + quote_text(output) + " " + std::string(what));
}

// Steps before any bundle: versions, registry, revision (unless the caller
// digested the same contents itself).
I18nResult<ValidatedFormatRegistry> check_header(const CompileResult& result, bool check_revision) {
  if (result.schema_version != kCompiledSchemaVersion) {
    return std::unexpected(i18n_error(
        "I18N_ARTIFACT_VERSION", "expected compiled schema " + std::to_string(kCompiledSchemaVersion) +
                                     ", got " + std::to_string(result.schema_version)));
  }
  if (result.compiler_version != kCompilerVersion) {
    return std::unexpected(i18n_error("I18N_COMPILER_VERSION",
                                      "artifact compiler version " + quote_text(result.compiler_version) +
                                          " does not match runtime version " + quote_text(kCompilerVersion)));
  }
  auto validated = validate_format_registry(clone_format_registry(result.formats));
  if (!validated) return validated;
  if (validated->formats_revision != result.formats_revision) {
    return std::unexpected(i18n_error("I18N_FORMAT_REVISION",
                                      "compiled format registry revision does not match its contents"));
  }
  if (!check_revision) return validated;
  auto semantic = artifact_semantic_json(result.compiler_version, result.artifacts, result.manifest,
                                         result.source_maps, result.diagnostics, result.formats,
                                         result.formats_revision);
  if (!semantic) return std::unexpected(internal_json_error(semantic.error()));
  if (sha256_hex(*semantic) != result.revision) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_REVISION",
                                      "compiled artifact revision does not match its semantic contents"));
  }
  return validated;
}

I18nResult<void> check_manifest(const CompileResult& result,
                                const std::set<std::string, std::less<>>& unchanged) {
  for (const auto& [locale, outputs] : result.manifest) {
    if (unchanged.contains(locale)) continue;
    if (auto checked = check_canonical_locale(locale, "artifact manifest locale"); !checked) {
      return checked;
    }
    for (const auto& [output, entry] : outputs) {
      if (!result.artifacts.contains(entry.bundle_locale)) {
        return std::unexpected(
            manifest_error(output, "selects missing bundle " + quote_text(entry.bundle_locale)));
      }
      // The contract must be the interface's names and types; compared in
      // step, as both are ordered by name.
      const bool agrees = std::equal(
          entry.interface.begin(), entry.interface.end(), entry.contract.begin(), entry.contract.end(),
          [](const auto& parameter, const auto& typed) {
            return parameter.first == typed.first && parameter.second.type_name == typed.second;
          });
      if (!agrees) {
        return std::unexpected(i18n_error(
            "I18N_ARTIFACT_INTERFACE",
            "manifest output " + quote_text(output) + " has conflicting contract metadata"));
      }
      if (entry.owner.empty() || entry.owner_source_locale.empty() || entry.definition_path.empty() ||
          entry.definition_start >= entry.definition_end || entry.internal_id.empty() ||
          entry.selected_layer.empty() || entry.selected_path.empty()) {
        return std::unexpected(manifest_error(output, "has incomplete ownership metadata"));
      }
    }
  }
  return {};
}

template <typename Error>
std::string bracketed(const std::vector<Error>& errors) {
  return fluent_runtime::debug_list<Error>(errors);
}

// The bundle of an artifacts entry, with no resource yet.
I18nResult<RuntimeBundle> empty_bundle(std::string_view key, const FormatRegistrySpec& registry) {
  auto locale = parse_locale_id(key);
  if (!locale) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_LOCALE", "invalid artifact locale " +
                                                                  quote_text(key) + ": " +
                                                                  std::string(describe(locale.error()))));
  }
  // The Fluent language identifier: the locale without its extensions.
  const std::string language_text = to_string(locale->id);
  auto language = parse_locale_id(language_text);
  if (!language) {
    return std::unexpected(i18n_error("I18N_ARTIFACT_LOCALE", "invalid Fluent locale " +
                                                                  quote_text(key) + ": " +
                                                                  std::string(describe(language.error()))));
  }
  return create_runtime_bundle(language_text, *locale, registry);
}

// One artifacts entry: its locale, its bundle, its resource.
I18nResult<RuntimeBundle> load_bundle(std::string_view key, std::string_view text,
                                      const FormatRegistrySpec& registry) {
  auto bundle = empty_bundle(key, registry);
  if (!bundle) return bundle;
  fluent::ParseResult parsed = fluent::parse_resource(text);
  if (!parsed.errors.empty()) {
    return std::unexpected(
        i18n_error("I18N_ARTIFACT_SOURCE", "invalid linked artifact: " + bracketed(parsed.errors)));
  }
  auto overrides = bundle->add_resource(std::move(parsed.resource));
  if (!overrides.empty()) {
    return std::unexpected(
        i18n_error("I18N_ARTIFACT_CONFLICT", "artifact resource conflict: " + bracketed(overrides)));
  }
  return bundle;
}

}  // namespace

I18nResult<void> check_canonical_locale(std::string_view locale, std::string_view subject) {
  auto parsed = parse_locale_id(locale);
  if (!parsed) {
    return std::unexpected(i18n_error("I18N_LOCALE_INVALID", std::string(subject) +
                                                                 " contains invalid locale " +
                                                                 quote_text(locale) + ": " +
                                                                 std::string(describe(parsed.error()))));
  }
  auto canonical = canonicalize_locale(locale);
  if (!canonical) {
    return std::unexpected(i18n_error("I18N_LOCALE_INVALID", std::string(subject) +
                                                                 " contains invalid locale " +
                                                                 quote_text(locale) + ": " + canonical.error()));
  }
  if (*canonical != locale) {
    return std::unexpected(i18n_error("I18N_LOCALE_NONCANONICAL",
                                      std::string(subject) + " must use canonical locale " +
                                          quote_text(*canonical) + ", got " + quote_text(locale)));
  }
  return {};
}

namespace {

// One entry of a generated bundle text: its id ("-" and the id for a
// term) and its text, through the line end before the next entry.
struct GeneratedEntry {
  std::string_view key;
  std::string_view text;
};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_identifier_char(char c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool begins_entry(char c) { return is_ascii_letter(c) || c == '-'; }

// The entry of a generated bundle text that begins at `at`, a line start:
// its key and its lines, through those that follow until a line that
// begins with an ASCII letter or "-" (no line of an entry may, so each
// such line begins the next entry) or the text's end. Nothing when the
// line does not begin with an identifier, or a line of the entry begins a
// comment (which belongs to the entry below it).
std::optional<GeneratedEntry> generated_entry_at(std::string_view text, size_t at) {
  if (at >= text.size() || !begins_entry(text[at])) return std::nullopt;
  size_t end = at + (text[at] == '-' ? 1 : 0);
  if (end >= text.size() || !is_ascii_letter(text[end])) return std::nullopt;
  while (end < text.size() && is_identifier_char(text[end])) ++end;
  size_t line = at;
  while (true) {
    const size_t newline = text.find('\n', line);
    line = newline == std::string_view::npos ? text.size() : newline + 1;
    if (line == text.size() || begins_entry(text[line])) break;
    if (text[line] == '#') return std::nullopt;
  }
  return GeneratedEntry{text.substr(at, end - at), text.substr(at, line - at)};
}

// The entries of a generated bundle text (generated_entry_at, from its
// start on). Nothing when one of them is not an entry.
std::optional<std::vector<GeneratedEntry>> split_generated_entries(std::string_view text,
                                                                   size_t expected = 0) {
  std::vector<GeneratedEntry> entries;
  // Growing a vector of tens of thousands of entries step by step costs
  // more than the split itself.
  entries.reserve(expected);
  for (size_t at = 0; at < text.size();) {
    auto entry = generated_entry_at(text, at);
    if (!entry) return std::nullopt;
    entries.push_back(*entry);
    at += entry->text.size();
  }
  return entries;
}

// Compares `pieces`, the entries of a generated text, with the entries of
// `earlier`, a text of `earlier_entries` entries, in place: walking the
// earlier text once beside them, a piece whose bytes it holds where the
// walk stands, followed there by the start of an entry or the end, is the
// earlier entry of that place; any other piece is compared with the entry
// that begins there. The number of pieces that differ, with `unchanged`
// (by piece) filled; nothing when the earlier text does not split into
// entries of the pieces' keys, in their order, as after an edit that adds
// or removes entries.
std::optional<size_t> compare_in_place(const std::vector<GeneratedEntry>& pieces,
                                       std::string_view earlier, size_t earlier_entries,
                                       std::vector<bool>& unchanged) {
  if (pieces.size() != earlier_entries) return std::nullopt;
  size_t at = 0;
  size_t changed = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i].text;
    const size_t end = at + piece.size();
    // A piece ends at a line end unless it ends the text.
    if (end <= earlier.size() && earlier.compare(at, piece.size(), piece) == 0 &&
        (end == earlier.size() || (piece.back() == '\n' && begins_entry(earlier[end])))) {
      unchanged[i] = true;
      at = end;
      continue;
    }
    auto entry = generated_entry_at(earlier, at);
    if (!entry || entry->key != pieces[i].key) return std::nullopt;
    unchanged[i] = false;
    ++changed;
    at += entry->text.size();
  }
  if (at != earlier.size()) return std::nullopt;
  return changed;
}

// The entries whose lookups may reach one of the replaced ones: those, and
// every entry whose text names an entry of the set. A reference names its
// entry by the identifier itself, with no escapes and between characters
// that cannot continue an identifier, so an entry that reaches a replaced
// one through a chain of references names each link of the chain; a word
// of plain text that looks the same only adds an entry that need not be.
// The set is followed to its end, however large: telling what an edit
// reaches costs one pass over the text, which then spares every message
// outside the set a walk of what it reaches, and every one inside a plan
// that could not hold.
class ReachingEntries {
 public:
  ReachingEntries(std::string_view text, const std::vector<GeneratedEntry>& chunks)
      : text_(text), chunks_(chunks), found_(chunks.size()) {}

  // The chunks (by index) that reach one of `replaced` (chunk indexes),
  // those included.
  std::vector<uint32_t> from(const std::vector<uint32_t>& replaced) {
    std::vector<uint32_t> reached;
    for (uint32_t chunk : replaced) mark(chunk, reached);
    for (size_t next = 0; next < reached.size(); ++next) {
      // Whole-text searches are cheapest for the few keys an edit usually
      // reaches; once more are known to be followed, one pass indexes
      // every name (it costs about as much as a few searches), so that a
      // large set costs no more than the text.
      const std::string_view key = chunks_[reached[next]].key;
      if (user_starts_.empty() && reached.size() <= kSearchedKeys) {
        search(key, reached);
        continue;
      }
      if (user_starts_.empty()) index_users();
      const size_t target = reached[next];
      for (uint32_t at = user_starts_[target]; at < user_starts_[target + 1]; ++at)
        mark(users_[at], reached);
    }
    return reached;
  }

  // Whether from() reached the chunk.
  bool found(size_t chunk) const { return found_[chunk]; }

 private:
  static constexpr size_t kSearchedKeys = 8;

  void mark(uint32_t chunk, std::vector<uint32_t>& reached) {
    if (found_[chunk]) return;
    found_[chunk] = true;
    reached.push_back(chunk);
  }

  // Marks the chunk of every whole-identifier occurrence of `key` that
  // does not begin its chunk.
  void search(std::string_view key, std::vector<uint32_t>& reached) {
    for (size_t at = text_.find(key); at != std::string_view::npos; at = text_.find(key, at + 1)) {
      const size_t end = at + key.size();
      if ((at > 0 && is_identifier_char(text_[at - 1])) ||
          (end < text_.size() && is_identifier_char(text_[end])))
        continue;
      // The first chunk begins the text; this keeps chunk_at in range all
      // the same.
      if (text_.data() + at < chunks_.front().text.data()) continue;
      const size_t chunk = chunk_at(at);
      if (text_.data() + at == chunks_[chunk].text.data()) continue;
      mark(static_cast<uint32_t>(chunk), reached);
    }
  }

  size_t chunk_at(size_t offset) const {
    const char* at = text_.data() + offset;
    auto after = std::upper_bound(
        chunks_.begin(), chunks_.end(), at,
        [](const char* p, const GeneratedEntry& e) { return p < e.text.data(); });
    return static_cast<size_t>(after - chunks_.begin()) - 1;
  }

  // For every chunk, the chunks that name its key in any whole identifier
  // but the one that begins them (users_ from user_starts_[chunk] to
  // user_starts_[chunk + 1]). A chunk ends at a line start or the text's
  // end, so identifiers within a chunk are whole in the text too. Only
  // keys are kept: the other names are told apart by a table of the keys,
  // and most of them by their length alone.
  void index_users() {
    const KeyTable keys(chunks_);
    std::vector<std::pair<uint32_t, uint32_t>> named;  // (key's chunk, user)
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      const std::string_view piece = chunks_[chunk].text;
      size_t at = 0;
      while (at < piece.size()) {
        if (!is_identifier_char(piece[at])) {
          ++at;
          continue;
        }
        const size_t begin = at;
        while (at < piece.size() && is_identifier_char(piece[at])) ++at;
        if (begin == 0) continue;
        const uint32_t key = keys.find(piece.substr(begin, at - begin));
        if (key != KeyTable::kNone) named.emplace_back(key, static_cast<uint32_t>(chunk));
      }
    }
    user_starts_.assign(chunks_.size() + 1, 0);
    for (const auto& [key, user] : named) ++user_starts_[key + 1];
    for (size_t i = 1; i < user_starts_.size(); ++i) user_starts_[i] += user_starts_[i - 1];
    users_.resize(named.size());
    std::vector<uint32_t> filled(user_starts_.begin(), user_starts_.end() - 1);
    for (const auto& [key, user] : named) users_[filled[key]++] = user;
  }

  // The chunks by key. Most names of a text are not keys, and most of
  // those are told apart by their length alone, before any hashing.
  class KeyTable {
   public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit KeyTable(const std::vector<GeneratedEntry>& chunks) : chunks_(chunks) {
      table_.reserve(chunks.size());
      for (const GeneratedEntry& chunk : chunks) {
        if (chunk.key.size() < kLengths) lengths_ |= uint64_t{1} << chunk.key.size();
        else long_keys_ = true;
        table_.put(&chunk);
      }
    }

    // The chunk of the key `name`, or kNone.
    uint32_t find(std::string_view name) const {
      if (name.size() < kLengths ? !(lengths_ >> name.size() & 1) : !long_keys_) return kNone;
      const GeneratedEntry* found = table_.find(name);
      return found ? static_cast<uint32_t>(found - chunks_.data()) : kNone;
    }

   private:
    struct KeyOf {
      std::string_view operator()(const GeneratedEntry* entry) const { return entry->key; }
    };
    static constexpr size_t kLengths = 64;
    const std::vector<GeneratedEntry>& chunks_;
    fluent_runtime::EntryTable<GeneratedEntry, KeyOf> table_;
    uint64_t lengths_ = 0;  // bit n: some key is n bytes long
    bool long_keys_ = false;  // some key is kLengths bytes or longer
  };

  std::string_view text_;
  const std::vector<GeneratedEntry>& chunks_;
  std::vector<bool> found_;
  std::vector<uint32_t> user_starts_;  // empty until indexed
  std::vector<uint32_t> users_;
};

// The piece parsed alone, when it parses into one entry of its key: a
// term for a key that begins with "-", else a message.
std::optional<std::shared_ptr<const fluent::Resource>> parse_generated_entry(
    const GeneratedEntry& entry) {
  fluent::ParseResult parsed = fluent::parse_resource(entry.text);
  if (!parsed.errors.empty() || parsed.resource.body.size() != 1) return std::nullopt;
  const fluent::Entry& only = parsed.resource.body.front();
  const bool term = entry.key.front() == '-';
  const auto* message = std::get_if<fluent::Message>(&only);
  const auto* term_entry = std::get_if<fluent::Term>(&only);
  if (term ? !term_entry || term_entry->id.name.text() != entry.key.substr(1)
           : !message || message->id.name.text() != entry.key)
    return std::nullopt;
  return std::make_shared<const fluent::Resource>(std::move(parsed.resource));
}

// A bundle made from the bundle of the same key in the last runtime, with
// the same ids, each naming the entry it names there except `replaced`.
struct RemadeBundle {
  const RuntimeBundle* made;
  const RuntimeBundle* earlier;
  std::vector<std::string> replaced;  // keys ("-" and the id for a term), sorted
  // The messages of `earlier` whose lookups may reach a replaced entry
  // (ReachingEntries), or, when `listed_reach` is false, those whose
  // lookups cannot: whichever are fewer, as an edit of an entry that most
  // others reach leaves few messages to list otherwise. Sorted by address,
  // so that a message is told without reading its id.
  std::vector<const fluent::Message*> listed;
  bool listed_reach = true;

  bool replaces_message(std::string_view id) const {
    return std::binary_search(replaced.begin(), replaced.end(), id, std::less<>());
  }
  // Whether the lookups of `message`, a message of `earlier`, reach only
  // entries that `made` holds under the same ids.
  bool reaches_only_kept(const fluent::Message* message) const {
    return std::binary_search(listed.begin(), listed.end(), message) != listed_reach;
  }
  // Whether the plans made for `message` over `earlier` hold over `made`,
  // where it is found: it is a message of `earlier` that `made` kept, and
  // so were the entries it reaches (the plan reads nothing else that could
  // differ, as both bundles have the very same functions).
  bool plans_hold(const fluent::Message& message) const {
    return !replaces_message(message.id.name.text()) && reaches_only_kept(&message);
  }
};

// The bundle of `text` for the key of `previous`, the bundle of that key
// loaded from `previous_text` with the registry of now: the entries whose
// generated text is unchanged are shared with it, and only the others are
// parsed, each alone. A piece that parses alone into one whole entry
// parses so in the whole text too: it begins at a line that can only begin
// an entry, and a whole entry before it cannot continue on such a line.
// Nothing is made when the text
// does not split that way, when an entry does not parse alone into one
// message or term, or when an id repeats: loading the whole text then gives
// the exact errors. Nor when sharing would hold on to more than twice the
// entries in use, or most entries changed.
//
// When the bundle has the very ids of `previous`, `remade` tells which
// entries were put in place of those of `previous` (every other id names
// the entry it names there) and which entries may reach them.
std::optional<RuntimeBundle> bundle_sharing_entries(std::string_view text,
                                                    const RuntimeBundle& previous,
                                                    std::string_view previous_text,
                                                    std::optional<RemadeBundle>& remade) {
  auto chunks = split_generated_entries(text, previous.entries() + 16);
  if (!chunks || previous.held_entries() > 2 * chunks->size() + 64) return std::nullopt;
  std::vector<bool> unchanged(chunks->size());
  size_t changed = 0;
  // Whether the pieces have the ids of the earlier ones, in order: found
  // in one walk of the earlier text as it compares them, as after edits
  // within entries.
  bool aligned = false;
  if (auto in_place = compare_in_place(*chunks, previous_text, previous.entries(), unchanged)) {
    aligned = true;
    changed = *in_place;
  } else {
    // Every entry begins a line, so every entry of `previous` begins one
    // of these pieces; as many entries (all of different ids) as pieces
    // means that each piece is one whole entry, under its own id, which
    // parses alone as it did there.
    auto earlier = split_generated_entries(previous_text, previous.entries());
    if (!earlier || earlier->size() != previous.entries()) return std::nullopt;
    // Whether each piece has the text of the earlier piece of its id:
    // found in place while the pieces line up, and by id once they do not.
    std::unordered_map<std::string_view, std::string_view> earlier_text;  // by "-"-prefixed id
    auto earlier_piece = [&](size_t at, std::string_view id) -> std::optional<std::string_view> {
      if (at < earlier->size() && (*earlier)[at].key == id) return (*earlier)[at].text;
      if (earlier_text.empty()) {
        earlier_text.reserve(earlier->size());
        for (const GeneratedEntry& entry : *earlier) earlier_text.emplace(entry.key, entry.text);
      }
      auto found = earlier_text.find(id);
      if (found == earlier_text.end()) return std::nullopt;
      return found->second;
    };
    aligned = chunks->size() == earlier->size();
    for (size_t at = 0; at < chunks->size(); ++at) {
      const GeneratedEntry& entry = (*chunks)[at];
      const auto before = earlier_piece(at, entry.key);
      unchanged[at] = before && *before == entry.text;
      if (!unchanged[at]) ++changed;
      aligned = aligned && (*earlier)[at].key == entry.key;
    }
  }
  if (changed * 4 > chunks->size()) return std::nullopt;
  // Made for the same key and registry, the bundle would pass the same
  // checks and its functions would behave alike: it is made like
  // `previous`, with its very functions, which lets plans made for
  // `previous` hold (PlanCarryOver).
  std::optional<RuntimeBundle> bundle = RuntimeBundle::like(previous);
  bundle->hold_resources_of(previous);
  if (aligned) {
    // The same ids as `previous`, each once: its entries, with those of the
    // changed pieces put in their places.
    bundle->copy_entries_of(previous);
    std::vector<std::string> keys;
    std::vector<uint32_t> replaced_chunks;
    keys.reserve(changed);
    replaced_chunks.reserve(changed);
    for (size_t at = 0; at < chunks->size(); ++at) {
      if (unchanged[at]) continue;
      replaced_chunks.push_back(static_cast<uint32_t>(at));
      auto resource = parse_generated_entry((*chunks)[at]);
      if (!resource) return std::nullopt;
      const auto* message = std::get_if<fluent::Message>(&(*resource)->body.front());
      const auto* term_entry = std::get_if<fluent::Term>(&(*resource)->body.front());
      if (!(message ? bundle->replace_entry(*message) : bundle->replace_entry(*term_entry)))
        return std::nullopt;
      bundle->hold_resource(std::move(*resource));
      keys.emplace_back((*chunks)[at].key);
    }
    std::sort(keys.begin(), keys.end());
    ReachingEntries reaching(text, *chunks);
    const std::vector<uint32_t> reached = reaching.from(replaced_chunks);
    // Lists the messages of the smaller side: those reaching, or the rest.
    const bool listed_reach = 2 * reached.size() <= chunks->size();
    std::vector<const fluent::Message*> listed;
    auto list = [&](size_t chunk) {
      const std::string_view key = (*chunks)[chunk].key;
      if (key.front() == '-') return;
      if (const fluent::Message* message = previous.get_message(key)) listed.push_back(message);
    };
    if (listed_reach) {
      for (uint32_t chunk : reached) list(chunk);
    } else {
      for (size_t chunk = 0; chunk < chunks->size(); ++chunk)
        if (!reaching.found(chunk)) list(chunk);
    }
    std::sort(listed.begin(), listed.end());
    remade = RemadeBundle{nullptr, &previous, std::move(keys), std::move(listed), listed_reach};
    return std::move(*bundle);
  }
  for (size_t at = 0; at < chunks->size(); ++at) {
    const GeneratedEntry& entry = (*chunks)[at];
    const bool term = entry.key.front() == '-';
    const std::string_view id = term ? entry.key.substr(1) : entry.key;
    const fluent::Message* message = nullptr;
    const fluent::Term* term_entry = nullptr;
    if (unchanged[at]) {
      if (term) term_entry = previous.get_term(id);
      else message = previous.get_message(id);
      if (!message && !term_entry) return std::nullopt;
    } else {
      auto resource = parse_generated_entry(entry);
      if (!resource) return std::nullopt;
      message = std::get_if<fluent::Message>(&(*resource)->body.front());
      term_entry = std::get_if<fluent::Term>(&(*resource)->body.front());
      bundle->hold_resource(std::move(*resource));
    }
    auto repeated = message ? bundle->add_entry(*message) : bundle->add_entry(*term_entry);
    if (repeated) return std::nullopt;
  }
  return std::move(*bundle);
}

// The bundle of `key` in `previous`, when it was loaded from the same text
// with the same registry: loading it again would give the same bundle. For
// a changed text, one made from it that shares the entries of unchanged
// generated text (bundle_sharing_entries), noted in `remade` when it keeps
// the ids. Null when neither can be had.
std::shared_ptr<const RuntimeBundle> shared_bundle(const CatalogRuntime* previous,
                                                   std::string_view key, std::string_view text,
                                                   const FormatRegistrySpec& registry,
                                                   std::vector<RemadeBundle>& remade) {
  if (!previous || !(previous->formats == registry)) return nullptr;
  auto bundle = previous->bundles.find(key);
  auto artifact = previous->artifacts.find(key);
  if (bundle == previous->bundles.end() || artifact == previous->artifacts.end()) return nullptr;
  if (artifact->second == text) return bundle->second;
  std::optional<RemadeBundle> kept;
  auto made = bundle_sharing_entries(text, *bundle->second, artifact->second, kept);
  if (!made) return nullptr;
  auto shared = std::make_shared<const RuntimeBundle>(std::move(*made));
  if (kept && shared->shares_functions_with(*kept->earlier)) {
    kept->made = shared.get();
    remade.push_back(std::move(*kept));
  }
  return shared;
}

const std::set<std::string, std::less<>> kNoLocales;

// Whether a plan made for a message of `earlier` holds for the same message
// in `later`, a bundle that shares entries and functions with it. Besides
// the message and the functions, a plan reads only the entries its message
// reaches by reference, looked up by id; it holds when each id reached
// names the same entry in both bundles. A message that reaches too many
// entries is not followed: its plan is made again.
class PlanCarryOver {
 public:
  PlanCarryOver(const RuntimeBundle& earlier, const RuntimeBundle& later)
      : earlier_(earlier), later_(later) {}

  bool holds(const fluent::Message& message) {
    if (!later_.shares_functions_with(earlier_) || !message.value) return false;
    reached_.clear();
    cut_ = false;
    if (!pattern_holds(*message.value)) return false;
    // A walk that ends well followed every entry it reached to the end:
    // each holds, whatever message reaches it next.
    held_.insert(reached_.begin(), reached_.end());
    return true;
  }

 private:
  static constexpr size_t kMaxReached = 64;
  static constexpr size_t kMaxDepth = 64;

  bool pattern_holds(const fluent::Pattern& pattern) {
    for (const fluent::PatternElement& element : pattern.elements) {
      const auto* placeable = std::get_if<fluent::Placeable>(&element);
      if (placeable && !expression_holds(*placeable->expression)) return false;
    }
    return true;
  }

  // Every path of the walk passes here, so this bounds its recursion: a
  // message nested deeper, or through a longer chain of references, has
  // its plan made again.
  bool expression_holds(const fluent::Expression& expression) {
    if (depth_ >= kMaxDepth) {
      cut_ = true;
      return false;
    }
    ++depth_;
    const bool held = expression_holds_within(expression);
    --depth_;
    return held;
  }

  bool expression_holds_within(const fluent::Expression& expression) {
    if (const auto* inline_expression = std::get_if<fluent::InlineExpression>(&expression.value))
      return inline_holds(*inline_expression);
    const auto& select = std::get<fluent::SelectExpression>(expression.value);
    if (!inline_holds(select.selector)) return false;
    for (const fluent::Variant& variant : select.variants) {
      if (!pattern_holds(variant.value)) return false;
    }
    return true;
  }

  bool arguments_hold(const fluent::CallArguments& arguments) {
    for (const fluent::InlineExpression& positional : arguments.positional) {
      if (!inline_holds(positional)) return false;
    }
    for (const fluent::NamedArgument& named : arguments.named) {
      if (!inline_holds(named.value)) return false;
    }
    return true;
  }

  bool inline_holds(const fluent::InlineExpression& expression) {
    if (const auto* call = std::get_if<fluent::FunctionReference>(&expression.value))
      return arguments_hold(call->arguments);
    if (const auto* placeable = std::get_if<fluent::Placeable>(&expression.value))
      return expression_holds(*placeable->expression);
    if (const auto* reference = std::get_if<fluent::MessageReference>(&expression.value)) {
      const std::string_view id = reference->id.name.text();
      return entry_holds(earlier_.get_message(id), later_.get_message(id));
    }
    if (const auto* reference = std::get_if<fluent::TermReference>(&expression.value)) {
      if (reference->arguments && !arguments_hold(*reference->arguments)) return false;
      const std::string_view id = reference->id.name.text();
      return entry_holds(earlier_.get_term(id), later_.get_term(id));
    }
    return true;
  }

  // Both bundles name the same entry, or none, and so do the ids it reaches.
  template <typename Entry>
  bool entry_holds(const Entry* earlier, const Entry* later) {
    if (earlier != later) return false;
    if (!later || held_.contains(later)) return true;
    if (failed_.contains(later)) return false;
    if (std::find(reached_.begin(), reached_.end(), later) != reached_.end()) return true;
    if (reached_.size() >= kMaxReached) {
      cut_ = true;
      return false;
    }
    reached_.push_back(later);
    if (patterns_hold(*later)) return true;
    // An id below it names another entry now, whatever message reaches it
    // next: kept, so that the messages of a catalog whose messages reach
    // many others do not each walk to that id again. A walk cut short
    // found nothing of the kind.
    if (!cut_) failed_.insert(later);
    return false;
  }

  template <typename Entry>
  bool patterns_hold(const Entry& entry) {
    if constexpr (std::is_same_v<Entry, fluent::Message>) {
      if (entry.value && !pattern_holds(*entry.value)) return false;
    } else {
      if (!pattern_holds(entry.value)) return false;
    }
    for (const fluent::Attribute& attribute : entry.attributes) {
      if (!pattern_holds(attribute.value)) return false;
    }
    return true;
  }

  const RuntimeBundle& earlier_;
  const RuntimeBundle& later_;
  std::vector<const void*> reached_;      // entries followed for the current message
  std::unordered_set<const void*> held_;  // entries found to hold for an earlier message
  std::unordered_set<const void*> failed_;  // entries found not to hold, for any message
  size_t depth_ = 0;                      // expressions open in the walk
  bool cut_ = false;  // the current message's walk stopped at a bound
};

// Whether the plans `previous` made for the message hold for it in
// `bundle`, the bundle of `key`: the bundle is the one `previous` holds, or
// one made from it whose lookups reach the same entries (PlanCarryOver).
bool plans_hold_for(const CatalogRuntime& previous, std::string_view key,
                    const RuntimeBundle& bundle, const fluent::Message& message,
                    std::map<std::string_view, PlanCarryOver>& carry_overs) {
  auto held = previous.bundles.find(key);
  if (held == previous.bundles.end()) return false;
  if (held->second.get() == &bundle) return true;
  auto carry_over = carry_overs.try_emplace(held->first, *held->second, bundle).first;
  return carry_over->second.holds(message);
}

// Whether `before`, the output as the last runtime prepared it, serves an
// equal entry now that its bundle was remade as `remade`: the same internal
// message, which the remade bundle shares, and the same contract. Its
// message is then the one `before` found, and its plan holds when the
// message cannot reach a replaced entry (RemadeBundle::reaches_only_kept).
bool message_kept(const PreparedOutput& before, const ManifestEntry& entry,
                  const RemadeBundle& remade) {
  return before.bundle == remade.earlier && before.entry->internal_id == entry.internal_id &&
         !remade.replaces_message(entry.internal_id) && before.entry->contract == entry.contract;
}

// The table `previous` prepared for the locale, when the locale keeps its
// manifest (the same object) and every bundle the table's outputs select is
// the same object in `runtime`: preparing it again would find and plan
// every output as then.
std::shared_ptr<const PreparedLocale> kept_table(const CatalogRuntime& runtime,
                                                 const CatalogRuntime& previous,
                                                 std::string_view locale,
                                                 const SharedLocaleManifest& outputs) {
  std::shared_ptr<const PreparedLocale> table = previous.prepared.shared_table(locale);
  if (!table || table->manifest != outputs.shared()) return nullptr;
  for (const auto& [key, bundle] : table->bundles) {
    auto now = runtime.bundles.find(key);
    if (now == runtime.bundles.end() || now->second != bundle) return nullptr;
  }
  return table;
}

// What preparing the outputs of one locale reads and adds to, besides the
// locale.
struct Preparation {
  CatalogRuntime& runtime;
  const CatalogRuntime* previous;
  std::unordered_map<const RuntimeBundle*, const RemadeBundle*> remade_by_bundle;
  std::map<std::string_view, PlanCarryOver> carry_overs;  // by bundle key
  MessagePlanner planner;  // for every plan the load makes
};

// The record of one output, which selects `bundle`, and the plan it holds.
// `before` is the output's record in the locale's table of `previous` (null:
// none) and `earlier_plan` the plan it holds; what was found and planned
// for it then holds again where nothing it reads changed. `output_id` names
// the output for an error.
template <typename OutputId>
I18nResult<std::shared_ptr<const MessagePlan>> prepare_output(
    Preparation& preparation, std::string_view locale, const ManifestEntry& entry,
    const RuntimeBundle& bundle, const PreparedOutput* before,
    const std::shared_ptr<const MessagePlan>* earlier_plan, PreparedOutput& prepared,
    OutputId output_id) {
  const CatalogRuntime* previous = preparation.previous;
  // What `bundle` was remade from, when it was: what its lookups reach is
  // then known, and no plan needs a walk to tell whether it holds.
  const RemadeBundle* from = nullptr;
  if (previous) {
    auto found = preparation.remade_by_bundle.find(&bundle);
    if (found != preparation.remade_by_bundle.end()) from = found->second;
  }
  if (before && before->entry == &entry && before->bundle == &bundle) {
    // The same entry of the same bundle: what was found and planned for
    // it then holds now.
    prepared = *before;
    return *earlier_plan;
  }
  // Whether the message reaches only kept entries is told first: it is
  // read from the record alone, which the entries' comparison is not.
  if (from && before && from->reaches_only_kept(before->message) &&
      message_kept(*before, entry, *from)) {
    // An equal entry whose message the remade bundle shares: found and
    // planned as then.
    prepared = PreparedOutput{&entry, &bundle, before->message, before->plan, before->constant_text};
    return *earlier_plan;
  }
  const fluent::Message* message = bundle.get_message(entry.internal_id);
  if (!message || !message->value) {
    return std::unexpected(manifest_error(output_id(), "for " + quote_text(locale) +
                                                           " selects missing internal message " +
                                                           quote_text(entry.internal_id)));
  }
  const bool plans_hold =
      from ? from->plans_hold(*message)
           : previous && plans_hold_for(*previous, entry.bundle_locale, bundle, *message,
                                        preparation.carry_overs);
  std::shared_ptr<const MessagePlan> plan;
  if (plans_hold && before && before->message == message &&
      before->entry->bundle_locale == entry.bundle_locale &&
      before->entry->contract == entry.contract) {
    // A remade entry for the same message and contract: the plan the
    // output held then holds, as it would through `previous->plans`,
    // which holds only the plans made there and not those taken over.
    plan = *earlier_plan;
  } else {
    plan = plan_of(preparation.runtime, plans_hold ? previous : nullptr, preparation.planner, bundle,
                   *message, entry.contract);
  }
  const std::string* constant = plan && entry.contract.empty() ? plan->constant_text() : nullptr;
  prepared = PreparedOutput{&entry, &bundle, message, plan.get(), constant};
  return plan;
}

// Looks up the messages of a locale's outputs ahead of their preparation.
// Preparing an output reads its message's slot, entry, id and value, at
// random in bundles of tens of thousands of entries, and each read stalls
// on a cache miss when it comes to it; a few outputs ahead, the same reads
// are started by steps (Bundle::prefetch_message), so that the misses of
// several outputs overlap and preparing finds what it reads in the cache.
// A step before those brings the text of the output's internal id, which
// lies apart from its entry and which the first of them hashes.
class MessagesAhead {
 public:
  MessagesAhead(const CatalogRuntime& runtime, const SharedLocaleManifest& outputs)
      : runtime_(runtime), end_(outputs.end()) {
    // A step starts further ahead the earlier it is.
    for (int step = 0; step < kSteps; ++step) {
      Step& ahead = steps_[step];
      ahead.at = outputs.begin();
      const size_t lead = static_cast<size_t>(kSteps - step) * kDistance;
      for (; ahead.index < lead && ahead.at != end_; ++ahead.index) ++ahead.at;
    }
  }

  // Called before each output is prepared, in order.
  void next() {
    for (int step = 0; step < kSteps; ++step) {
      Step& ahead = steps_[step];
      if (ahead.at == end_) continue;
      const auto& [output, entry] = *ahead.at;
      if (step == 0) {
        // The id's text, which the next step hashes.
        __builtin_prefetch(entry.internal_id.data());
        ++ahead.at;
        ++ahead.index;
        continue;
      }
      if (!ahead.bundle_key || *ahead.bundle_key != entry.bundle_locale) {
        auto found = runtime_.bundles.find(entry.bundle_locale);
        ahead.bundle_key = &entry.bundle_locale;
        ahead.bundle = found == runtime_.bundles.end() ? nullptr : found->second.get();
      }
      // The first bundle step an output meets hashes its id for the later ones.
      Hashed& hashed = hashes_[ahead.index % kHashes];
      if (hashed.index != ahead.index)
        hashed = Hashed{ahead.index, RuntimeBundle::id_hash(entry.internal_id)};
      if (ahead.bundle) ahead.bundle->prefetch_message(hashed.hash, step - 1);
      ++ahead.at;
      ++ahead.index;
    }
  }

 private:
  // The id's text, then the bundle's steps.
  static constexpr int kSteps = RuntimeBundle::kPrefetchSteps + 1;
  // Outputs between two steps: enough work for a miss to be served.
  static constexpr size_t kDistance = 4;
  // More than the outputs from the first step that hashes to the last.
  static constexpr size_t kHashes = 32;
  static_assert(kHashes > (kSteps - 1) * kDistance);
  using Iterator = decltype(std::declval<const SharedLocaleManifest&>().begin());
  struct Step {
    Iterator at;
    size_t index = 0;  // of `at` among the outputs
    const std::string* bundle_key = nullptr;  // the key of `bundle`, as the last entry names it
    const RuntimeBundle* bundle = nullptr;
  };
  struct Hashed {
    size_t index = static_cast<size_t>(-1);  // of the output whose id was hashed
    size_t hash = 0;
  };

  const CatalogRuntime& runtime_;
  Iterator end_;
  std::array<Step, kSteps> steps_;
  std::array<Hashed, kHashes> hashes_;
};

// The entry, bundle, message and plan of every output of a locale.
I18nResult<std::shared_ptr<const PreparedLocale>> prepare_locale(Preparation& preparation,
                                                                 std::string_view locale,
                                                                 const SharedLocaleManifest& outputs) {
  CatalogRuntime& runtime = preparation.runtime;
  const CatalogRuntime* previous = preparation.previous;
  auto table = std::make_shared<PreparedLocale>();
  table->manifest = outputs.shared();
  size_t key_bytes = 0;
  for (const auto& [output, entry] : outputs) key_bytes += output.size();
  table->outputs.reserve(outputs.size(), key_bytes);
  table->plans.reserve(outputs.size());
  const PreparedLocale* earlier = previous ? previous->prepared.table(locale) : nullptr;
  // The outputs of a locale select one bundle or a few, mostly in runs.
  const std::string* last_key = nullptr;
  const RuntimeBundle* last_bundle = nullptr;
  // A table remade from an earlier one looks up most messages too after an
  // edit that most of them reach; where it takes records over instead, the
  // steps ahead cost little.
  MessagesAhead ahead(runtime, outputs);
  for (const auto& [output, entry] : outputs) {
    ahead.next();
    if (!last_key || *last_key != entry.bundle_locale) {
      auto found = runtime.bundles.find(entry.bundle_locale);
      if (found == runtime.bundles.end()) {
        return std::unexpected(
            manifest_error(output, "selects missing bundle " + quote_text(entry.bundle_locale)));
      }
      last_key = &found->first;
      last_bundle = found->second.get();
      auto& selected = table->bundles;
      if (std::none_of(selected.begin(), selected.end(),
                       [&](const auto& held) { return held.second.get() == last_bundle; }))
        selected.emplace_back(found->first, found->second);
    }
    const PreparedOutput* before = earlier ? earlier->outputs.find({}, output) : nullptr;
    const std::shared_ptr<const MessagePlan>* earlier_plan =
        before ? &earlier->plans[earlier->outputs.index_of(before)] : nullptr;
    PreparedOutput prepared{};
    auto plan = prepare_output(preparation, locale, entry, *last_bundle, before, earlier_plan,
                               prepared, [&] { return std::string_view(output); });
    if (!plan) return std::unexpected(std::move(plan.error()));
    table->outputs.add({}, output, prepared);
    table->plans.push_back(std::move(*plan));
    for (const auto& [name, type] : entry.contract) {
      if (type != "Slot" || table->slot_name_digests.contains(name)) continue;
      auto known = runtime.slot_name_digests.find(name);
      table->slot_name_digests.emplace(
          name, known != runtime.slot_name_digests.end() ? known->second : sha256_hex(name));
    }
  }
  table->outputs.seal();
  return table;
}

// A bundle of the locale's earlier table and the bundle of its key now:
// the same, or one remade from it.
struct BundleNow {
  const RuntimeBundle* earlier;
  const std::pair<const std::string, std::shared_ptr<const RuntimeBundle>>* now;
  const RemadeBundle* remade;  // null: the same bundle
};

// The table of a locale that keeps its manifest (the same object) and
// whose outputs select bundles that are kept or remade from those of
// `earlier`, its table in `previous`: the records of `earlier` with the
// remade bundles in place of theirs, and, for an output whose message may
// reach a replaced entry, what prepare_output finds. Those are the only
// records that can differ: every output keeps its entry, and so its
// internal id and contract, and each record's message is its bundle's
// message of that id. Nothing when the bundles do not fit.
I18nResult<std::shared_ptr<const PreparedLocale>> patched_table(
    Preparation& preparation, std::string_view locale, const SharedLocaleManifest& outputs,
    const PreparedLocale& earlier) {
  if (earlier.manifest != outputs.shared()) return nullptr;
  std::vector<BundleNow> bundles;
  for (const auto& [key, bundle] : earlier.bundles) {
    auto now = preparation.runtime.bundles.find(key);
    if (now == preparation.runtime.bundles.end()) return nullptr;
    if (now->second == bundle) {
      bundles.push_back(BundleNow{bundle.get(), &*now, nullptr});
      continue;
    }
    auto remade = preparation.remade_by_bundle.find(now->second.get());
    if (remade == preparation.remade_by_bundle.end() || remade->second->earlier != bundle.get())
      return nullptr;
    bundles.push_back(BundleNow{bundle.get(), &*now, remade->second});
  }
  auto table = std::make_shared<PreparedLocale>();
  table->manifest = earlier.manifest;
  for (const BundleNow& bundle : bundles) table->bundles.emplace_back(*bundle.now);
  table->slot_name_digests = earlier.slot_name_digests;
  table->outputs = earlier.outputs.same_keys();
  table->plans = earlier.plans;
  const std::span<const PreparedOutput> records = earlier.outputs.records();
  const BundleNow* last = nullptr;
  for (size_t i = 0; i < records.size(); ++i) {
    const PreparedOutput& before = records[i];
    if (!last || last->earlier != before.bundle) {
      auto found = std::find_if(bundles.begin(), bundles.end(),
                                [&](const BundleNow& bundle) { return bundle.earlier == before.bundle; });
      if (found == bundles.end()) return nullptr;  // never: a table holds every bundle it selects
      last = &*found;
    }
    if (!last->remade) continue;
    const RuntimeBundle& now = *last->now->second;
    const RemadeBundle& remade = *last->remade;
    PreparedOutput& record = table->outputs.record_at(i);
    if (remade.reaches_only_kept(before.message)) {
      // Its message reaches only kept entries: found and planned as then.
      record.bundle = &now;
      continue;
    }
    // The output's id is needed only for an error, found then by position.
    auto output_id = [&] { return std::string_view(std::next(outputs.begin(), i)->first); };
    auto plan = prepare_output(preparation, locale, *before.entry, now, &before, &earlier.plans[i],
                               record, output_id);
    if (!plan) return std::unexpected(std::move(plan.error()));
    table->plans[i] = std::move(*plan);
  }
  return table;
}

// The corpus of the runtime's artifacts. Whether a text holds the Slot
// marker prefix is taken over from `previous` for a text whose bundle it
// shares, as that bundle was kept for the very same text.
void fill_corpus(CatalogRuntime& runtime, const CatalogRuntime* previous) {
  bool any = false;
  for (const auto& [key, text] : runtime.artifacts) {
    const CatalogCorpus::Piece* kept = nullptr;
    if (previous) {
      auto now = runtime.bundles.find(key);
      auto then = previous->bundles.find(key);
      if (now != runtime.bundles.end() && then != previous->bundles.end() &&
          now->second == then->second) {
        kept = previous->corpus.find(key);
      }
    }
    const bool has_prefix = kept && kept->text.size() == text.size()
                                ? kept->has_slot_prefix
                                : text.find(kSlotMarkerPrefix) != std::string::npos;
    runtime.corpus.add(key, text, has_prefix);
    any = any || has_prefix;
  }
  runtime.corpus_has_slot_prefix = any;
}

I18nResult<CatalogRuntime> runtime_of(CompileResult result, bool check_revision,
                                      const CatalogRuntime* previous,
                                      const std::set<std::string, std::less<>>& unchanged) {
  auto validated = check_header(result, check_revision);
  if (!validated) return std::unexpected(std::move(validated.error()));
  if (auto checked = check_manifest(result, unchanged); !checked)
    return std::unexpected(std::move(checked.error()));

  CatalogRuntime runtime;
  runtime.revision = std::move(result.revision);
  runtime.formats_revision = std::move(validated->formats_revision);
  runtime.formats = std::move(validated->registry);
  std::vector<RemadeBundle> remade;
  for (const auto& [key, fluent_text] : result.artifacts) {
    auto shared = shared_bundle(previous, key, fluent_text, runtime.formats, remade);
    if (!shared) {
      auto bundle = load_bundle(key, fluent_text, runtime.formats);
      if (!bundle) return std::unexpected(std::move(bundle.error()));
      shared = std::make_shared<const RuntimeBundle>(std::move(*bundle));
    }
    runtime.bundles.emplace(key, std::move(shared));
  }
  for (auto& [locale, outputs] : result.manifest) {
    auto shared = previous && unchanged.contains(locale)
                      ? previous->manifest.at(locale).shared()
                      : std::make_shared<const LocaleManifest>(std::move(outputs));
    runtime.manifest.emplace(locale, SharedLocaleManifest(std::move(shared)));
  }
  runtime.artifacts = std::move(result.artifacts);
  fill_corpus(runtime, previous);
  // A recompile takes most plans over with their outputs; only a first
  // load makes one for every output.
  if (!previous) {
    size_t outputs_count = 0;
    for (const auto& [locale, outputs] : runtime.manifest) outputs_count += outputs.size();
    runtime.plans.reserve(outputs_count);
  }
  Preparation preparation{runtime, previous, {}, {}, {}};
  for (const RemadeBundle& one : remade) preparation.remade_by_bundle.emplace(one.made, &one);
  for (const auto& [locale, outputs] : runtime.manifest) {
    std::shared_ptr<const PreparedLocale> table =
        previous ? kept_table(runtime, *previous, locale, outputs) : nullptr;
    const PreparedLocale* earlier = previous && !table ? previous->prepared.table(locale) : nullptr;
    if (earlier) {
      auto patched = patched_table(preparation, locale, outputs, *earlier);
      if (!patched) return std::unexpected(std::move(patched.error()));
      table = std::move(*patched);
    }
    if (!table) {
      auto prepared = prepare_locale(preparation, locale, outputs);
      if (!prepared) return std::unexpected(std::move(prepared.error()));
      table = std::move(*prepared);
    }
    for (const auto& [name, digest] : table->slot_name_digests) {
      if (!runtime.slot_name_digests.contains(name)) runtime.slot_name_digests.emplace(name, digest);
    }
    runtime.prepared.add(locale, std::move(table));
  }
  return runtime;
}

I18nResult<CatalogRuntime> load_artifact(std::string_view text, bool check_revision) {
  // Without the revision check, nothing reads the source maps or diagnostics.
  auto read = read_compile_result(text, check_revision ? ResultMembers::kAll : ResultMembers::kRuntime);
  if (!read) {
    return std::unexpected(
        i18n_error("I18N_ARTIFACT_JSON", "invalid compiled artifact: " + read.error().message()));
  }
  return runtime_of(std::move(*read), check_revision, nullptr, kNoLocales);
}

}  // namespace

I18nResult<CatalogRuntime> load_compiled_artifact(std::string_view text) {
  return load_artifact(text, /*check_revision=*/true);
}

I18nResult<CatalogRuntime> load_digested_artifact(std::string_view text) {
  return load_artifact(text, /*check_revision=*/false);
}

I18nResult<CatalogRuntime> runtime_of_digested_result(
    CompileResult result, const CatalogRuntime* previous,
    const std::set<std::string, std::less<>>& unchanged) {
  return runtime_of(std::move(result), /*check_revision=*/false, previous, unchanged);
}

bool CatalogCorpus::operator==(std::string_view joined) const {
  size_t at = 0;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (i > 0) {
      if (at >= joined.size() || joined[at] != '\n') return false;
      ++at;
    }
    const std::string_view text = pieces_[i].text;
    if (joined.substr(at, text.size()) != text) return false;
    at += text.size();
  }
  return at == joined.size();
}

const CatalogCorpus::Piece* CatalogCorpus::find(std::string_view key) const {
  auto found = std::lower_bound(pieces_.begin(), pieces_.end(), key,
                                [](const Piece& piece, std::string_view k) { return piece.key < k; });
  return found != pieces_.end() && found->key == key ? &*found : nullptr;
}

bool operator==(const RuntimeManifest& runtime, const Manifest& manifest) {
  return std::equal(runtime.begin(), runtime.end(), manifest.begin(), manifest.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; });
}

}  // namespace dravo::i18n
