#include "catalog_compiler/catalog_linker.h"

#include <algorithm>
#include <map>
#include <memory_resource>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "catalog_compiler/catalog_compiler.h"
#include "catalog_compiler/param_interfaces.h"
#include "catalog_compiler/pattern_compiler.h"
#include "catalog_compiler/translation_checks.h"
#include "common/panic.h"
#include "common/quote_text.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

// One entry of a bundle: its line and, once the bundle texts are joined,
// where the line begins in its text and its place among all entries in
// (bundle locale, internal id) order.
struct BundleLine {
  std::shared_ptr<const std::string> shared;  // the line, unless a record holds it
  std::string_view line;  // into `shared` or that record
  size_t offset = 0;
  size_t rank = 0;
};

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Hashed by internal id: an ordered map of tens of thousands of lines
// spends its lookups on cache misses, more of them the larger it grows.
// The lines are put in id order once, when the texts are joined; the
// entries stay in place as the map grows. Entries are never removed: their
// nodes come from an arena of the linker, freed at once with it.
using BundleEntries =
    std::map<std::string,
             std::pmr::unordered_map<std::string, BundleLine, TextHash, std::equal_to<>>,
             std::less<>>;

// A generated operation waiting for its place in the final bundle text.
struct Candidate {
  std::string output;
  std::string internal_id;
  const CatalogRecord* catalog;
  std::string generated_locale;
  SourceMapSegment segment;
  const BundleLine* entry;  // the line entered under internal_id, or null
};

// A candidate as the source maps read it, wherever it is kept.
struct CandidateView {
  const std::string& output;
  const std::string& internal_id;
  const CatalogRecord* catalog;
  const std::string& generated_locale;
  const SourceMapSegment& segment;
  const BundleLine* entry;
  // Added to the segment's authored offsets: how far its definition moved
  // since the candidate was recorded.
  size_t shift = 0;
};

// What makes a source-map candidate a repeat of an earlier one: its output
// and detail do not count.
struct CandidateIdentity {
  std::string_view internal_id, authored_path, generated_locale, kind;
  size_t authored_start, authored_end, generated_start, generated_end;
  friend bool operator==(const CandidateIdentity&, const CandidateIdentity&) = default;
};

struct CandidateIdentityHash {
  size_t operator()(const CandidateIdentity& identity) const {
    size_t hash = 0;
    auto mix = [&hash](size_t value) { hash ^= value + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2); };
    for (std::string_view text : {identity.internal_id, identity.authored_path,
                                  identity.generated_locale, identity.kind})
      mix(std::hash<std::string_view>{}(text));
    for (size_t value : {identity.authored_start, identity.authored_end, identity.generated_start,
                         identity.generated_end})
      mix(value);
    return hash;
  }
};

// Taking over one output of a relinked locale.
//
// Linking an output reads, path by path:
//   - the catalogs' keys (identity, locale, precedence; internal ids and
//     selection read them) and the packages and fallbacks (the owner's
//     source locale, the chain tried);
//   - in the catalogs of the locales its resolution tried, the message and
//     term ids it looked up, found or not (ResolutionReads): the definitions
//     found, whose patterns are checked and compiled whole, and the absence
//     of the others, which a later compile could fill;
//   - the owner of the output, its parameter interface (its contract), and
//     the source parameter table of every output that the resolution
//     selected in any locale it tried (checks and pattern compiling read
//     these tables and nothing else of the interfaces);
//   - for the manifest entry, the place of the owner-source definition.
// Located errors read only within the definitions above, and formats are
// read only when the source maps are made, for every candidate anew.
//
// So the record of an output linked earlier gives what linking it again
// gives when the keys by index and the packages and fallbacks are those of
// then, no id it looked up names a definition that was added, removed or
// changed since (in any catalog the locale reads; a definition is its text
// from its attached comment on, and the comparison is by id alone, so it
// also covers the source definitions that its references reach) and, when
// the parameter interfaces are built anew (their inputs digest differs),
// its owner, contract and the tables it read are those of then. The tables
// of then are those the record's interfaces hold, which hold every table
// that an output of the record read: its outputs were linked with them,
// taken over with the very same interfaces, or taken over after their
// tables were checked, which builds them into those. Checking builds its
// owner's interface and then exactly the tables linking it asked for, in
// the same order: the interfaces grow as a new link would grow them, so a
// chain too deep fails as it would there. Its lines
// are then those of then. Its source-map candidates move with their
// definitions, which may have moved because definitions before them in
// their catalog changed size: a definition's text is parsed alike wherever
// it begins, so every authored offset of it moves by as much; line and
// column are found anew when the source maps are made. Its manifest entry
// is that of then, with, when the interfaces were built anew, the interface
// built now and the owner-source definition's place now.
// Of missing_param_type, only the parameter interfaces read anything, and
// only in the catalogs of source locales, whose values are among their
// inputs: a change there builds them anew, which the outputs taken over
// are checked against, and a change anywhere else changes nothing linking
// reads.
// Errors come as linking gives them: an output taken over would link
// without one, and the interface of one is built first, as linking does.

// The definitions of one catalog that differ between two parses of it.
struct ChangedDefinitions {
  std::unordered_set<std::string_view, TextHash, std::equal_to<>> messages;
  std::unordered_set<std::string_view, TextHash, std::equal_to<>> terms;
};

template <typename Definitions>
void diff_definitions(const Definitions& before, std::string_view before_source,
                      const Definitions& after, std::string_view after_source,
                      std::unordered_set<std::string_view, TextHash, std::equal_to<>>& changed) {
  auto text = [](std::string_view source, const fluent::Span& span) {
    return span.start <= span.end && span.end <= source.size()
               ? std::optional(source.substr(span.start, span.end - span.start))
               : std::nullopt;
  };
  auto a = before.begin();
  auto b = after.begin();
  while (a != before.end() || b != after.end()) {
    if (b == after.end() || (a != before.end() && a->first < b->first)) {
      changed.insert(a->first);
      ++a;
    } else if (a == before.end() || b->first < a->first) {
      changed.insert(b->first);
      ++b;
    } else {
      auto old_text = text(before_source, a->second.span);
      auto new_text = text(after_source, b->second.span);
      if (!old_text || !new_text || *old_text != *new_text) changed.insert(a->first);
      ++a;
      ++b;
    }
  }
}

ChangedDefinitions diff_catalog(const ParsedCatalog& before, const ParsedCatalog& after) {
  ChangedDefinitions changed;
  diff_definitions(before.messages, *before.source, after.messages, *after.source,
                   changed.messages);
  diff_definitions(before.terms, *before.source, after.terms, *after.source, changed.terms);
  return changed;
}

// What a relinked locale may take over from its earlier record: the
// outputs none of whose reads changed.
struct OutputReuse {
  const LinkedLocale* record;
  const LocaleManifest* manifest;  // the locale's manifest then
  // The ids changed in any catalog the locale reads, merged: reads are
  // compared by id alone, so one lookup a read does.
  ChangedDefinitions changed;
  // Whether the parameter interfaces are built anew: each output taken over
  // then checks those it read against the record's.
  bool interfaces_changed = false;

  bool unchanged(const LinkedLocale::Output& output) const {
    for (const LinkedLocale::Output::Piece& piece : output.pieces)
      if (!piece.term() && changed.messages.contains(std::string_view(piece.id()))) return false;
    for (const std::string& id : output.message_reads)
      if (changed.messages.contains(std::string_view(id))) return false;
    for (const std::string& id : output.term_reads)
      if (changed.terms.contains(std::string_view(id))) return false;
    return true;
  }
};

// Calls `leave` when the scope it stands in is left, whichever way.
template <typename Leave>
class OnScopeExit {
 public:
  explicit OnScopeExit(Leave leave) : leave_(std::move(leave)) {}
  OnScopeExit(const OnScopeExit&) = delete;
  OnScopeExit& operator=(const OnScopeExit&) = delete;
  ~OnScopeExit() { leave_(); }

 private:
  Leave leave_;
};

// Where message or term `id` (without "-") begins in the catalog, if the
// catalog defines it.
std::optional<size_t> definition_start(const ParsedCatalog& parsed, bool term,
                                       const std::string& id) {
  if (term) {
    auto found = parsed.terms.find(id);
    if (found == parsed.terms.end()) return std::nullopt;
    return found->second.span.start;
  }
  auto found = parsed.messages.find(id);
  if (found == parsed.messages.end()) return std::nullopt;
  return found->second.span.start;
}

// Taking source-map entries over.
//
// The entries of a bundle come in groups, one per internal id: every
// candidate of a group compiled the same definition into the same bundle
// entry, and which candidates give entries, and in which order, depends on
// the candidates of the group alone, in the order they are met (a repeat is
// known by an identity that holds the internal id and bundle). A group
// whose candidates, then and now, all come from output records that both
// compiles linked (met in the same order, by locale and then by output) has
// the candidates of then, each moved as far as its definition moved, and
// its bundle entry has the line of then (every line entered under an id is
// the same). So its entries are those of then, authored offsets moved as
// far as the definition moved and generated ones as far as the bundle entry
// moved; the definition's text and the line are those of then, so lines
// move as far as the line of that start does, and columns stay when the
// column of that start does (a group whose start column changed is mapped
// anew). Its checks pass as they passed then: the registry is the same, and
// so are the operations, entries and ranges. The internal ids of the
// candidates of every output record that only one of the compiles linked
// are dirty: their groups are mapped anew from all their candidates, with
// the same checks in the same order as a compile that maps them all.
// Internal ids end in a digest: their last bytes tell them apart, and a
// bundle's candidates are each looked up once.
struct InternalIdHash {
  size_t operator()(std::string_view id) const {
    return std::hash<std::string_view>{}(id.substr(id.size() > 16 ? id.size() - 16 : 0));
  }
};

struct SourceMapTakeOver {
  std::shared_ptr<MappedBundle> earlier;  // taken out of the memo that held it
  std::unordered_set<std::string_view, InternalIdHash, std::equal_to<>> dirty;
};
using SourceMapTakeOvers = std::map<std::string, SourceMapTakeOver, std::less<>>;

// A group taken over, how far it moves (modulo 2^64, as the offsets it is
// added to never go below zero), and where its anchors stand now.
struct MovedGroup {
  const MappedBundle::Group* earlier;
  size_t authored_shift, authored_lines, generated_shift, generated_lines;
  size_t definition_start;
  LineColumn definition_at;
  size_t entry_offset;
  LineColumn entry_at;
};

class Linker {
 public:
  Linker(const ProjectGraph& graph) : graph_(graph) {}

  // Linking is over: what it kept to link each definition once goes.
  void forget_definitions() {
    linked_definitions_.clear();
    definition_arena_.release();
    linked_by_rank_.clear();
    pattern_references_.clear();
  }

  // The bundles whose source-map entries the result leaves out.
  void leave_out(const std::set<std::string, std::less<>>* bundles) { left_out_ = bundles; }

  // Links every output for the locale; with a record and the
  // catalog_cache_key of every catalog by index, notes what it enters.
  // With `earlier` (and a record), takes over the outputs it allows in
  // their place among the others, and tells in `as_earlier` whether the
  // manifest comes out as the earlier one; then `manifest` may lack the
  // entries taken over.
  I18nResult<void> link_locale(const CandidateLocales& chain, const std::vector<OutputKey>& outputs,
                               LocaleManifest& manifest, LinkedLocale* record = nullptr,
                               const std::vector<std::string>* catalog_keys = nullptr,
                               const OutputReuse* earlier = nullptr, bool* as_earlier = nullptr) {
    // Entries taken over as they were, entered only if the manifest differs.
    std::vector<std::pair<std::string, const ManifestEntry*>> kept;
    bool same = earlier && record && earlier->manifest->size() == outputs.size();
    recording_ = record;
    // Nothing points into the records once the call returns, however it
    // returns.
    OnScopeExit forget([this] {
      recording_ = nullptr;
      noting_ = nullptr;
      note_table_requests(graph_, nullptr);
    });
    if (record) record->catalog_keys = *catalog_keys;
    pattern_references_.number(outputs);
    const size_t linked_before = linked_;
    const size_t candidates_before = candidates_.size();
    // The earlier record's outputs are ascending as these are: `before`
    // walks them beside, with where its pieces begin in the record's starts.
    size_t before = 0, first_piece = 0;
    // The manifest entry after the last one taken over: outputs come in
    // about the order of their shown keys.
    LocaleManifest::const_iterator next_entry;
    if (earlier) next_entry = earlier->manifest->begin();
    for (const OutputKey& key : outputs) {
      if (earlier && record) {
        const auto& old = earlier->record->outputs;
        for (; before < old.size() && old[before]->key < key; ++before)
          first_piece += old[before]->pieces.size();
        if (before < old.size() && old[before]->key == key) {
          auto taken =
              take_over(*earlier, before, first_piece, key, manifest, kept, same, next_entry);
          if (!taken) return std::unexpected(std::move(taken.error()));
          if (*taken) {
            ++linked_;
            continue;
          }
        }
      }
      auto interface = run_owner_source_param_checks(graph_, key);
      if (!interface) return std::unexpected(std::move(interface.error()));
      Contract contract = contract_from_interface(*interface);
      ResolutionReads reads;
      std::shared_ptr<LinkedLocale::Output> noted;
      if (record) noted = std::make_shared<LinkedLocale::Output>();
      noting_ = noted.get();
      table_requests_.keys.clear();
      table_requests_.held.clear();
      note_table_requests(graph_, noted ? &table_requests_ : nullptr);
      auto resolution = resolve_public_messages(graph_, chain, key, pattern_references_,
                                                record ? &reads : nullptr);
      if (!resolution) return std::unexpected(std::move(resolution.error()));
      if (auto checked = check_translation_references(graph_, key, *resolution, contract); !checked)
        return checked;
      if (auto checked = check_required_slots(graph_, key, *resolution, contract); !checked)
        return checked;
      std::string internal_id;
      if (noted) noted->pieces.reserve(resolution->messages.size() + resolution->terms.size());
      if (auto linked = link_messages(key, *resolution, internal_id); !linked) return linked;
      if (auto linked = link_terms(key, *resolution); !linked) return linked;
      auto entry = manifest_entry(key, *resolution, std::move(internal_id), std::move(*interface),
                                  std::move(contract));
      if (!entry) return std::unexpected(std::move(entry.error()));
      std::string shown = display_output_key(key);
      if (same) {
        auto then = earlier->manifest->find(shown);
        same = then != earlier->manifest->end() && then->second == *entry;
      }
      manifest.insert_or_assign(std::move(shown), std::move(*entry));
      ++linked_;
      if (record) {
        noted->key = key;
        noted->message_reads = message_ids(reads);
        note_requests(*noted, *resolution);
        noted->term_reads = without_repeats(std::move(reads.terms));
        for (const LinkedLocale::Output::Piece& piece : noted->pieces)
          record->starts.push_back(piece.start());
        record->outputs.push_back(std::move(noted));
      }
      noting_ = nullptr;
      note_table_requests(graph_, nullptr);
    }
    if (record) {
      record->linked = linked_ - linked_before;
      // An output's lines and candidates all name the bundle of its first
      // line; outputs name few bundles, over and over.
      const std::string* last = nullptr;
      for (const auto& output : record->outputs) {
        if (output->pieces.empty()) continue;
        const std::string& bundle = output->pieces.front().line().bundle_locale;
        if (last && *last == bundle) continue;
        record->bundles.insert(bundle);
        last = &bundle;
      }
    }
    runs_.push_back(Run{record, candidates_before, candidates_.size(), false});
    if (!same)
      for (auto& [shown, entry] : kept) manifest.insert_or_assign(std::move(shown), *entry);
    if (as_earlier) *as_earlier = same;
    return {};
  }

  // Enters what linking the locale entered when the record was made. Lines
  // and candidates do not depend on one another, and only a line can fail
  // (meeting a different line of an earlier locale), so entering all lines
  // first fails where linking would.
  //
  // Lines of a bundle that no locale linked now has entered yet wait: the
  // records replayed are all records of the compile that left them, whose
  // lines met without fault, so waiting lines cannot fail among themselves.
  // They are entered, in the order they came, before the first line that a
  // locale linked now enters into their bundle, which meets them as it
  // would have met them, and by settle() when the bundle is not left out;
  // a bundle left out never needs them.
  I18nResult<void> replay(const LinkedLocale& record,
                          const std::map<std::string_view, size_t>& catalog_by_key) {
    // The records outlive the linker: their lines are entered in place.
    // Each output's interfaces are walked where linking it would walk them
    // (rewalk_linked_output).
    for (const auto& output : record.outputs) {
      if (auto walked = rewalk_linked_output(graph_, output->key, output->table_request_keys());
          !walked)
        return walked;
      for (const auto& piece : output->pieces) {
        const LinkedLocale::Line& line = piece.line();
        if (!bundles_.contains(line.bundle_locale)) {
          waiting_[line.bundle_locale].push_back(&line);
          continue;
        }
        if (auto entered = enter_text(line.bundle_locale, line.internal_id, *line.line, nullptr,
                                      line.term ? kTermCollision : kMessageCollision);
            !entered)
          return std::unexpected(std::move(entered.error()));
      }
    }
    catalog_by_key_ = &catalog_by_key;
    runs_.push_back(Run{&record, 0, 0, true});
    linked_ += record.linked;
    return {};
  }

  // Called after artifacts(), which places the entries. A bundle in
  // `take_overs` maps anew only the candidates of its dirty internal ids,
  // and takes every other group of the earlier entries over, moved as far
  // as its definition and its bundle entry moved (see the rules above
  // SourceMapTakeOver); with `made`, notes the groups of every bundle it
  // maps, for keep_source_maps to complete.
  I18nResult<std::vector<SourceMapEntry>> source_maps(const StringMap& artifacts,
                                                      const FormatRegistrySpec& formats,
                                                      SourceMapTakeOvers* take_overs = nullptr,
                                                      MappedBundles* made = nullptr,
                                                      const std::vector<std::string>* keys = nullptr) const {
    std::vector<SourceMapEntry> entries;
    // The sort key of each entry: the rank of its bundle entry stands for
    // its generated locale and internal id.
    struct Place {
      size_t rank, authored_start, generated_start, index;
    };
    std::vector<Place> places;
    // Where each entry came from, by index in `entries`: the group that it
    // opens is noted from it.
    struct Origin {
      const std::shared_ptr<const LinkedLocale::Output>* output;  // null: not from a record
      size_t piece, definition_start, catalog;
      const BundleLine* entry;
    };
    std::vector<Origin> origins;
    // One node for each candidate mapped, all let go together.
    std::pmr::monotonic_buffer_resource seen_arena;
    std::pmr::unordered_set<CandidateIdentity, CandidateIdentityHash> seen(&seen_arena);
    // The shared candidates of record pieces mapped so far, with their
    // shift and catalog.
    struct PieceHash {
      size_t operator()(const std::tuple<const void*, size_t, size_t>& piece) const {
        const auto& [list, shift, catalog] = piece;
        return std::hash<const void*>{}(list) ^ (shift * 0x9e3779b97f4a7c15) ^
               (catalog * 0xc2b2ae3d27d4eb4f);
      }
    };
    std::unordered_set<std::tuple<const void*, size_t, size_t>, PieceHash> mapped_pieces;
    std::map<std::string_view, LineIndex> lines;  // by bundle locale
    for (const auto& [locale, text] : artifacts)
      if (!is_left_out(locale)) lines.try_emplace(locale, text);
    // The groups taken over, found before anything is mapped: a group that
    // cannot be moved is mapped anew instead.
    std::map<std::string_view, std::vector<MovedGroup>> moved;
    if (take_overs && !take_overs->empty()) {
      std::optional<OutputStarts> starts;  // found when first needed
      for (auto& [bundle, take] : *take_overs)
        if (lines.contains(bundle))
          moved[bundle] = movable_groups(bundle, take, lines.at(bundle), starts);
    }
    auto map = [&](const CandidateView& candidate, Origin origin) -> I18nResult<void> {
      const SourceMapSegment& segment = candidate.segment;
      if (auto ratified = ratify_format_operation(formats.number, segment.kind, segment.detail);
          !ratified)
        return ratified;
      if (!seen.insert(CandidateIdentity{candidate.internal_id, candidate.catalog->path,
                                         candidate.generated_locale, segment.kind,
                                         segment.authored_start + candidate.shift,
                                         segment.authored_end + candidate.shift,
                                         segment.generated_start, segment.generated_end})
               .second)
        return {};
      const std::string& text = artifacts.at(candidate.generated_locale);
      if (!candidate.entry)
        return std::unexpected(i18n_error(
            "I18N_INTERNAL_SOURCE_MAP",
            "generated entry " + quote_text(candidate.internal_id) + " is missing"));
      size_t base = candidate.entry->offset + candidate.internal_id.size() + 3;
      const size_t authored_start = segment.authored_start + candidate.shift;
      const size_t authored_end = segment.authored_end + candidate.shift;
      const size_t start = base + segment.generated_start;
      size_t end = base + segment.generated_end;
      if (!generated_range_is_valid(start, end, text))
        return std::unexpected(i18n_error("I18N_INTERNAL_SOURCE_MAP",
                                          "generated operation range " + std::to_string(start) +
                                              ".." + std::to_string(end) + " is invalid"));
      LineColumn authored = line_column(*candidate.catalog, authored_start);
      LineColumn generated = lines.at(candidate.generated_locale).at(start);
      places.push_back(Place{candidate.entry->rank, authored_start, start, entries.size()});
      origin.entry = candidate.entry;
      origins.push_back(origin);
      entries.push_back(SourceMapEntry{candidate.output, candidate.internal_id,
                                       candidate.catalog->path, authored_start,
                                       authored_end, authored.line, authored.column,
                                       candidate.generated_locale, start, end, generated.line,
                                       generated.column, segment.kind, segment.detail});
      return {};
    };
    // The take-over of the bundle of the last candidate asked about: the
    // candidates of one bundle come in long runs.
    std::string_view asked;
    const SourceMapTakeOver* take = nullptr;
    auto taken_over = [&](const std::string& bundle, const std::string& internal_id) {
      if (!take_overs) return false;
      if (bundle != asked) {
        asked = bundle;
        auto found = take_overs->find(bundle);
        take = found == take_overs->end() ? nullptr : &found->second;
      }
      return take && !take->dirty.contains(std::string_view(internal_id));
    };
    // A record's candidates are read in place: the records outlive `seen`,
    // which points into them.
    for (const Run& run : runs_) {
      if (!run.record) {
        for (size_t at = run.begin; at < run.end; ++at) {
          const Candidate& candidate = candidates_[at];
          if (is_left_out(candidate.generated_locale)) continue;
          if (auto mapped = map(CandidateView{candidate.output, candidate.internal_id,
                                              candidate.catalog, candidate.generated_locale,
                                              candidate.segment, candidate.entry},
                                Origin{nullptr, 0, 0, 0, nullptr});
              !mapped)
            return std::unexpected(mapped.error());
        }
        continue;
      }
      // A record that names only bundles left out has nothing to map.
      if (names_only_left_out(*run.record)) continue;
      size_t piece_number = 0;  // into the record's starts
      for (const auto& output : run.record->outputs) {
        size_t at = 0;
        for (size_t p = 0; p < output->pieces.size(); ++p) {
          const LinkedLocale::Output::Piece& piece = output->pieces[p];
          const size_t definition_start = run.record->starts[piece_number++];
          const size_t shift = definition_start - piece.start();
          std::span<const LinkedLocale::Mapped> candidates(output->mapped.data() + at,
                                                           piece.mapped_end - at);
          at = piece.mapped_end;
          if (const std::vector<LinkedLocale::Mapped>* shared = piece.shared()) {
            // A shared list met again, moved alike into the same catalog,
            // repeats the candidates met first: none would map.
            const size_t catalog =
                run.replayed ? catalog_by_key_->at(run.record->catalog_keys[piece.catalog()])
                             : piece.catalog();
            if (!mapped_pieces.insert({shared, shift, catalog}).second) continue;
            candidates = *shared;
          }
          for (const LinkedLocale::Mapped& mapped : candidates) {
            if (is_left_out(mapped.generated_locale) ||
                taken_over(mapped.generated_locale, mapped.internal_id))
              continue;
            const size_t index =
                run.replayed ? catalog_by_key_->at(run.record->catalog_keys[mapped.catalog])
                             : mapped.catalog;
            if (auto done = map(CandidateView{
                    mapped.output, mapped.internal_id, &graph_.catalogs[index].record,
                    mapped.generated_locale, mapped.segment,
                    find_entry(mapped.generated_locale, mapped.internal_id), shift},
                                Origin{&output, p, definition_start, index, nullptr});
                !done)
              return std::unexpected(done.error());
          }
        }
      }
    }
    // Sorted stably by generated locale, internal id, authored path,
    // authored start and generated start as places, and the entries moved
    // once: moving an entry moves its six texts.
    std::stable_sort(places.begin(), places.end(), [&](const Place& a, const Place& b) {
      if (a.rank != b.rank) return a.rank < b.rank;
      const std::string& a_path = entries[a.index].authored_path;
      const std::string& b_path = entries[b.index].authored_path;
      if (a_path != b_path) return a_path < b_path;
      return std::tie(a.authored_start, a.generated_start) <
             std::tie(b.authored_start, b.generated_start);
    });
    // Bundle by bundle, the groups mapped now and those taken over merge in
    // internal-id order, which is the order of ranks within a bundle.
    std::vector<SourceMapEntry> sorted;
    size_t taken_entries = 0;
    for (const auto& [bundle, groups] : moved)
      for (const MovedGroup& group : groups) taken_entries += group.earlier->end - group.earlier->begin;
    sorted.reserve(entries.size() + taken_entries);
    size_t next = 0;  // into places
    // A group moves as one definition moves. Two catalogs may share a path
    // (at different precedences) and then an internal id: a group of such
    // an id can hold candidates of both, some of them merged as repeats,
    // so a bundle with one is mapped anew next time.
    std::set<std::string_view> shared_paths;
    std::shared_ptr<MappedBundle::Catalogs> catalogs;
    if (made) {
      shared_paths = paths_of_more_than_one_catalog();
      catalogs = std::make_shared<MappedBundle::Catalogs>();
      catalogs->keys = *keys;
      for (const CatalogInput& catalog : graph_.catalogs) catalogs->parses.push_back(catalog.parsed);
    }
    for (const auto& [bundle, text] : artifacts) {
      if (is_left_out(bundle)) continue;
      std::shared_ptr<MappedBundle> noted;
      if (made) {
        noted = std::make_shared<MappedBundle>();
        noted->catalogs = catalogs;
      }
      const std::vector<MovedGroup>* taken = nullptr;
      std::vector<SourceMapEntry>* storage = nullptr;
      if (auto found = moved.find(bundle); found != moved.end()) {
        taken = &found->second;
        storage = take_overs->find(bundle)->second.earlier->storage.get();
      }
      size_t t = 0;  // into taken
      while (true) {
        const bool fresh = next < places.size() &&
                           entries[places[next].index].generated_locale == bundle;
        const bool earlier = taken && t < taken->size();
        if (!fresh && !earlier) break;
        const size_t begin = sorted.size();
        if (fresh && (!earlier || entries[places[next].index].internal_id <
                                      (*storage)[(*taken)[t].earlier->begin].internal_id)) {
          const size_t first = next;
          const Origin& origin = origins[places[next].index];
          // The capacity reserved keeps the id in place.
          sorted.push_back(std::move(entries[places[next++].index]));
          const std::string_view id = sorted[begin].internal_id;
          for (; next < places.size() && entries[places[next].index].generated_locale == bundle &&
                 entries[places[next].index].internal_id == id;
               ++next)
            sorted.push_back(std::move(entries[places[next].index]));
          if (!noted) continue;
          if (!origin.output || !one_definition(origins, places, first, next) ||
              shared_paths.contains(sorted[begin].authored_path)) {
            noted.reset();
            continue;
          }
          MappedBundle::Group group{begin,
                                    sorted.size(),
                                    *origin.output,
                                    origin.piece,
                                    origin.catalog,
                                    origin.definition_start,
                                    {},
                                    origin.entry->offset,
                                    {}};
          group.definition_at =
              line_column(graph_.catalogs[origin.catalog].record, origin.definition_start);
          group.entry_at = lines.at(bundle).at(origin.entry->offset);
          noted->groups.push_back(std::move(group));
          continue;
        }
        const MovedGroup& move = (*taken)[t++];
        for (size_t at = move.earlier->begin; at < move.earlier->end; ++at) {
          SourceMapEntry& entry = sorted.emplace_back(std::move((*storage)[at]));
          entry.authored_start += move.authored_shift;
          entry.authored_end += move.authored_shift;
          entry.authored_line += move.authored_lines;
          entry.generated_start += move.generated_shift;
          entry.generated_end += move.generated_shift;
          entry.generated_line += move.generated_lines;
        }
        if (noted)
          noted->groups.push_back(MappedBundle::Group{
              begin, sorted.size(), move.earlier->output, move.earlier->piece,
              move.earlier->catalog, move.definition_start, move.definition_at,
              move.entry_offset, move.entry_at});
      }
      if (noted) made->insert_or_assign(bundle, std::move(noted));
    }
    return sorted;
  }

  // The authored paths that more than one catalog of the compile has.
  std::set<std::string_view> paths_of_more_than_one_catalog() const {
    std::set<std::string_view> paths, shared;
    for (const CatalogInput& catalog : graph_.catalogs)
      if (!paths.insert(catalog.record.path).second) shared.insert(catalog.record.path);
    return shared;
  }

  // Whether the entries at places [first, end) all come from the same
  // definition of the same catalog.
  template <typename Origins, typename Places>
  static bool one_definition(const Origins& origins, const Places& places, size_t first,
                             size_t end) {
    const auto& origin = origins[places[first].index];
    for (size_t at = first + 1; at < end; ++at) {
      const auto& other = origins[places[at].index];
      if (other.catalog != origin.catalog || other.definition_start != origin.definition_start)
        return false;
    }
    return true;
  }

  // Every output of a record met, by address, with where the starts of its
  // pieces stand in its record's starts.
  using OutputStarts = std::vector<std::pair<const LinkedLocale::Output*, const size_t*>>;
  OutputStarts output_starts() const {
    OutputStarts starts;
    for (const Run& run : runs_) {
      if (!run.record || names_only_left_out(*run.record)) continue;
      size_t piece_number = 0;
      for (const auto& output : run.record->outputs) {
        if (piece_number + output->pieces.size() > run.record->starts.size()) break;
        starts.emplace_back(output.get(), run.record->starts.data() + piece_number);
        piece_number += output->pieces.size();
      }
    }
    std::sort(starts.begin(), starts.end(), by_output);
    return starts;
  }
  static bool by_output(const OutputStarts::value_type& a, const OutputStarts::value_type& b) {
    return std::less<const LinkedLocale::Output*>{}(a.first, b.first);
  }

  // The groups of the earlier entries of `bundle` that are not dirty, as
  // they move now; a group that cannot be moved becomes dirty.
  std::vector<MovedGroup> movable_groups(std::string_view bundle, SourceMapTakeOver& take,
                                         const LineIndex& lines,
                                         std::optional<OutputStarts>& starts) const {
    std::vector<MovedGroup> groups;
    const MappedBundle& earlier = *take.earlier;
    // The groups and the bundle's entries both ascend by internal id: the
    // entry of each group is found walking beside them.
    const auto& entries = ordered_lines_.at(bundle);
    size_t next = 0;
    for (const MappedBundle::Group& group : earlier.groups) {
      const std::string& id = (*earlier.storage)[group.begin].internal_id;
      if (take.dirty.contains(std::string_view(id))) continue;
      while (next < entries.size() && entries[next].first < id) ++next;
      const BundleLine* entry =
          next < entries.size() && entries[next].first == id ? entries[next].second : nullptr;
      if (auto moved = move_group(earlier, group, entry, lines, starts))
        groups.push_back(*moved);
      else
        take.dirty.insert(id);
    }
    return groups;
  }

  std::optional<MovedGroup> move_group(const MappedBundle& earlier,
                                       const MappedBundle::Group& group, const BundleLine* entry,
                                       const LineIndex& lines,
                                       std::optional<OutputStarts>& starts) const {
    if (!entry) return std::nullopt;
    const LineColumn entry_at = lines.at(entry->offset);
    if (entry_at.column != group.entry_at.column || group.piece >= group.output->pieces.size())
      return std::nullopt;
    const LinkedLocale::Output::Piece& piece = group.output->pieces[group.piece];
    // The keys by index are those of the compile that made the group.
    const std::vector<ParsedCatalogRef>& parses = earlier.catalogs->parses;
    if (group.catalog >= graph_.catalogs.size() || group.catalog >= parses.size())
      return std::nullopt;
    const CatalogInput& catalog = graph_.catalogs[group.catalog];
    size_t start = group.definition_start;
    LineColumn at = group.definition_at;
    if (catalog.parsed != parses[group.catalog]) {
      // The output's record knows where the definition begins now.
      if (!starts) starts = output_starts();
      auto known = std::lower_bound(
          starts->begin(), starts->end(),
          OutputStarts::value_type(group.output.get(), nullptr), by_output);
      std::optional<size_t> found =
          known != starts->end() && known->first == group.output.get()
              ? std::optional(known->second[group.piece])
              : definition_start(*catalog.parsed, piece.term(), piece.id());
      if (!found) return std::nullopt;
      start = *found;
      at = line_column(catalog.record, start);
      if (at.column != group.definition_at.column) return std::nullopt;
    }
    return MovedGroup{&group,
                      start - group.definition_start,
                      at.line - group.definition_at.line,
                      entry->offset - group.entry_offset,
                      entry_at.line - group.entry_at.line,
                      start,
                      at,
                      entry->offset,
                      entry_at};
  }

  // Enters the waiting lines of every bundle that is not left out or that
  // `earlier` lacks (see replay). Called before artifacts().
  I18nResult<void> settle(const StringMap* earlier) {
    std::vector<std::string> bundles;
    for (const auto& [bundle, lines] : waiting_)
      if (!is_left_out(bundle) || !earlier || !earlier->contains(bundle)) bundles.push_back(bundle);
    for (const std::string& bundle : bundles)
      if (auto woken = wake(bundle); !woken) return woken;
    return {};
  }

  // Joins each bundle's lines in internal-id order, and notes where each
  // line begins: the line, not the first occurrence of its id, locates the
  // entry, as authored text may spell an internal id too.
  // A bundle left out has the text it had in `earlier`, the artifacts of
  // the compile whose source-map entries the result copies: the same lines
  // fill it as then. Its entries need no place, as no source-map entry
  // reads them.
  StringMap artifacts(const StringMap* earlier = nullptr) {
    StringMap artifacts;
    size_t rank = 0;
    for (auto& [locale, lines] : bundles_) {
      if (earlier && is_left_out(locale)) {
        if (auto text = earlier->find(locale); text != earlier->end()) {
          artifacts.emplace(locale, text->second);
          continue;
        }
      }
      size_t size = 0;
      auto& ordered = ordered_lines_[locale];
      ordered.clear();
      ordered.reserve(lines.size());
      for (auto& [id, entry] : lines) {
        size += entry.line.size();
        ordered.emplace_back(id, &entry);
      }
      std::sort(ordered.begin(), ordered.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string text;
      text.reserve(size);
      for (auto& [id, entry] : ordered) {
        entry->offset = text.size();
        entry->rank = rank++;
        text += entry->line;
      }
      artifacts.emplace(locale, std::move(text));
    }
    // The bundles whose lines still wait are left out, with earlier texts.
    for (const auto& [locale, lines] : waiting_) artifacts.emplace(locale, earlier->at(locale));
    return artifacts;
  }

  size_t linked() const { return linked_; }

 private:
  static constexpr std::string_view kMessageCollision = "internal ID {} identifies different messages";
  static constexpr std::string_view kTermCollision = "internal term ID {} identifies different terms";

  // The entry of the line, which is new or equal to the line entered
  // under the id before.
  I18nResult<const BundleLine*> enter_line(const LinkedLocale::Line& line) {
    return enter_text(line.bundle_locale, line.internal_id, *line.line, &line.line,
                      line.term ? kTermCollision : kMessageCollision);
  }

  // As enter_line, for `text` held by `shared`, which the entry may share,
  // or, without `shared`, held elsewhere for as long as the linker.
  I18nResult<const BundleLine*> enter_text(const std::string& locale, const std::string& id,
                                           std::string_view text,
                                           const std::shared_ptr<const std::string>* shared,
                                           std::string_view collision) {
    if (!waiting_.empty())
      if (auto woken = wake(locale); !woken) return std::unexpected(std::move(woken.error()));
    auto [it, inserted] =
        bundles_.try_emplace(locale, &entry_arena_).first->second.try_emplace(id);
    if (inserted && shared) {
      it->second.shared = *shared;
      it->second.line = *it->second.shared;
    } else if (inserted) {
      it->second.line = text;
    } else if (it->second.line != text)
      return std::unexpected(i18n_error("I18N_INTERNAL_ID_COLLISION",
                                        std::string(collision.substr(0, collision.find("{}"))) +
                                            quote_text(id) +
                                            std::string(collision.substr(collision.find("{}") + 2))));
    return &it->second;
  }

  // Enters the lines waiting for the bundle, if any (see replay).
  I18nResult<void> wake(std::string_view bundle) {
    auto found = waiting_.find(bundle);
    if (found == waiting_.end()) return {};
    std::vector<const LinkedLocale::Line*> lines = std::move(found->second);
    waiting_.erase(found);
    for (const LinkedLocale::Line* line : lines)
      if (auto entered = enter_text(line->bundle_locale, line->internal_id, *line->line, nullptr,
                                    line->term ? kTermCollision : kMessageCollision);
          !entered)
        return std::unexpected(std::move(entered.error()));
    return {};
  }

  bool names_only_left_out(const LinkedLocale& record) const {
    return std::all_of(record.bundles.begin(), record.bundles.end(),
                       [this](const std::string& bundle) { return is_left_out(bundle); });
  }

  bool is_left_out(std::string_view locale) const {
    return left_out_ && left_out_->contains(locale);
  }

  static std::vector<std::string> without_repeats(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }

  // Notes, for the output being recorded, a pattern whose candidates were
  // just added to its own, or are shared.
  void note_piece(std::shared_ptr<const LinkedLocale::Definition> definition, bool shares) {
    const std::vector<LinkedLocale::Mapped>* shared = shares ? definition->shared.get() : nullptr;
    noting_->pieces.push_back(
        LinkedLocale::Output::Piece{std::move(definition), shared, noting_->mapped.size()});
  }

  // Enters an output's lines as they were entered when it was linked. The
  // records outlive the linker: the lines are entered in place.
  I18nResult<void> enter_lines(const LinkedLocale::Output& output) {
    for (const auto& piece : output.pieces) {
      const LinkedLocale::Line& line = piece.line();
      if (auto entered = enter_text(line.bundle_locale, line.internal_id, *line.line, nullptr,
                                    line.term ? kTermCollision : kMessageCollision);
          !entered)
        return std::unexpected(std::move(entered.error()));
    }
    return {};
  }

  // Enters the output at `at` as the earlier record holds it, and shares it
  // with the record made now, when it read nothing that changed; false when
  // it must be linked. `first_piece` is where its pieces begin in the
  // earlier record's starts; `next_entry`, where its manifest entry is
  // looked for first, is left after the entry found.
  I18nResult<bool> take_over(const OutputReuse& earlier, size_t at, size_t first_piece,
                             const OutputKey& key, LocaleManifest& manifest,
                             std::vector<std::pair<std::string, const ManifestEntry*>>& kept,
                             bool& same, LocaleManifest::const_iterator& next_entry) {
    const LinkedLocale& old = *earlier.record;
    const std::shared_ptr<const LinkedLocale::Output>& output = old.outputs[at];
    if (!earlier.unchanged(*output)) return false;
    std::string shown = display_output_key(key);
    auto entry = next_entry != earlier.manifest->end() && next_entry->first == shown
                     ? next_entry
                     : earlier.manifest->find(shown);
    if (entry == earlier.manifest->end()) return false;
    next_entry = std::next(entry);
    // With the same interfaces, those built now must hold what the record's
    // hold for the output, for a later compile to check against: they are
    // the same ones, carried over from compile to compile, or nothing is
    // taken over.
    if (!earlier.interfaces_changed && graph_.interface_cache != old.interfaces) return false;
    std::optional<ManifestEntry> remade;
    if (!earlier.interfaces_changed) {
      // The walks of linking the output, with their failures.
      if (auto walked = rewalk_linked_output(graph_, key, output->table_request_keys()); !walked)
        return std::unexpected(std::move(walked.error()));
    } else {
      auto made = remake_manifest_entry(earlier, *output, key, entry->second);
      if (!made) return std::unexpected(std::move(made.error()));
      if (!*made) return false;
      remade = std::move(**made);
    }
    // Where each definition begins now; all are found before anything is
    // entered, so that an output not taken over is linked from scratch.
    const size_t starts_before = recording_->starts.size();
    for (size_t p = 0; p < output->pieces.size(); ++p) {
      const LinkedLocale::Output::Piece& piece = output->pieces[p];
      const auto start = [&]() -> std::optional<size_t> {
        const size_t catalog = piece.catalog();
        if (catalog >= graph_.catalogs.size() || catalog >= old.parses.size() ||
            !old.parses[catalog] || first_piece + p >= old.starts.size())
          return std::nullopt;
        const ParsedCatalog& parsed = *graph_.catalogs[catalog].parsed;
        if (parsed.source.get() == old.parses[catalog]->source.get())
          return old.starts[first_piece + p];
        return definition_start(parsed, piece.term(), piece.id());
      }();
      if (!start) {
        recording_->starts.resize(starts_before);
        return false;
      }
      recording_->starts.push_back(*start);
    }
    if (auto entered = enter_lines(*output); !entered)
      return std::unexpected(std::move(entered.error()));
    recording_->outputs.push_back(output);
    if (remade) {
      same = same && *remade == entry->second;
      manifest.insert_or_assign(std::move(shown), std::move(*remade));
    } else {
      kept.emplace_back(std::move(shown), &entry->second);
    }
    return true;
  }

  // With parameter interfaces built anew: the output's interface, built
  // first as linking builds it (its failure is the compile's), and the
  // manifest entry of then with it and the owner-source definition's place
  // now; nothing when the output's contract, owner or any source parameter
  // table that linking it read differ from then, or fail.
  I18nResult<std::optional<ManifestEntry>> remake_manifest_entry(const OutputReuse& earlier,
                                                                 const LinkedLocale::Output& output,
                                                                 const OutputKey& key,
                                                                 const ManifestEntry& then) {
    auto interface = run_owner_source_param_checks(graph_, key);
    if (!interface) return std::unexpected(std::move(interface.error()));
    Contract contract = contract_from_interface(*interface);
    if (contract != then.contract) return std::nullopt;
    auto owner = graph_.owners.find(key.id);
    if (owner == graph_.owners.end() || owner->second != then.owner ||
        graph_.packages.at(owner->second).source_locale != then.owner_source_locale)
      return std::nullopt;
    // The tables linking the output read, built as linking built them: a
    // failure stops where linking would stop, which links it anew to fail.
    for (const OutputKey& reached : output.table_request_keys()) {
      const Contract* table = cached_parameter_table(*earlier.record->interfaces, reached);
      auto now = owner_source_parameter_table(graph_, reached);
      if (!table || !now || **now != *table) return std::nullopt;
    }
    ManifestEntry entry = then;
    if (auto placed = fill_definition_place(entry, key); !placed) return std::nullopt;
    entry.contract = std::move(contract);
    entry.interface.clear();
    for (auto& [name, metadata] : *interface) entry.interface.emplace(name, std::move(metadata));
    return entry;
  }

  const BundleLine* find_entry(std::string_view locale, std::string_view id) const {
    auto lines = bundles_.find(locale);
    if (lines == bundles_.end()) return nullptr;
    auto entry = lines->second.find(id);
    return entry == lines->second.end() ? nullptr : &entry->second;
  }

  // A definition compiled for a bundle, by its catalog's index and its
  // authored pattern (which tells a message's id and attribute, or a term's
  // id). Parsed catalogs may be shared between catalogs: the index is kept.
  using DefinitionKey = std::pair<size_t, const fluent::Pattern*>;
  struct DefinitionHash {
    size_t operator()(const DefinitionKey& key) const {
      return std::hash<const void*>{}(key.second) ^ (key.first * 0x9e3779b97f4a7c15);
    }
  };
  struct LinkedDefinition {
    // Its line as entered, and what records note of it.
    std::shared_ptr<LinkedLocale::Definition> definition;
    // While records are noted, kept for a term, whose candidates every
    // output reaching it notes anew; otherwise they move into the
    // candidates of the output that compiled the definition (see
    // add_candidates).
    std::vector<SourceMapSegment> segments;
    const BundleLine* entry = nullptr;
    bool fresh = true;  // compiled for the output being linked
    // Where the output that compiled a message noted its candidates.
    const LinkedLocale::Output* first = nullptr;
    size_t first_begin = 0, first_end = 0;

    const std::string& id() const { return definition->line.internal_id; }  // internal
  };
  // The definitions of one bundle. Their nodes live in the linker's arena:
  // one for each definition linked, all kept until linking ends and then
  // let go at once, they would otherwise be scattered among the records
  // being made, and freeing them would fragment the heap those records and
  // the source maps then allocate from.
  using LinkedDefinitions =
      std::pmr::unordered_map<DefinitionKey, LinkedDefinition, DefinitionHash>;

  LinkedDefinitions& definitions_of(const std::string& bundle) {
    return linked_definitions_.try_emplace(bundle, &definition_arena_).first->second;
  }

  // The candidates of a linked definition: the source maps drop repeats,
  // so only a pattern compiled for this output adds them; a record notes
  // them for each output all the same, for it may be taken over without
  // the output that first reached the pattern. A message's candidates name
  // the message as their output and are shared by every record that notes
  // them; a term's name the output that reached it.
  //
  // A message's segments are needed once: they move into the candidates of
  // the output that compiled it, and go with them; the list that later
  // outputs share copies that output's. Keeping them until linking ends
  // would hold a block for every definition among the records being made.
  void add_candidates(LinkedDefinition& linked, const OutputKey& output, size_t index,
                      const std::string& locale, bool term) {
    const std::string& id = linked.id();
    if (noting_) {
      // The first output to reach a message, and every output that reaches
      // a term, hold its candidates themselves; the later outputs reaching
      // a message share one list of them.
      if (term) {
        const std::string shown = display_output_key(output);
        for (const SourceMapSegment& segment : linked.segments)
          noting_->mapped.push_back({shown, id, index, locale, segment});
        return note_piece(linked.definition, false);
      }
      if (linked.fresh) {
        const std::string shown = display_output_key(output);
        linked.first = noting_;
        linked.first_begin = noting_->mapped.size();
        for (SourceMapSegment& segment : linked.segments)
          noting_->mapped.push_back({shown, id, index, locale, std::move(segment)});
        linked.first_end = noting_->mapped.size();
        std::vector<SourceMapSegment>().swap(linked.segments);
        return note_piece(linked.definition, false);
      }
      if (!linked.definition->shared) {
        // Every locale of a compile is noted, so the first output was.
        DRAVO_CHECK(linked.first != nullptr);
        const auto begin = linked.first->mapped.begin();
        linked.definition->shared = std::make_shared<const std::vector<LinkedLocale::Mapped>>(
            begin + linked.first_begin, begin + linked.first_end);
      }
      return note_piece(linked.definition, true);
    }
    if (!linked.fresh) return;
    const CatalogRecord& catalog = graph_.catalogs[index].record;
    // Without records, no later output reads them.
    for (SourceMapSegment& segment : linked.segments)
      candidates_.push_back(Candidate{display_output_key(output), id, &catalog, locale,
                                      std::move(segment), linked.entry});
    std::vector<SourceMapSegment>().swap(linked.segments);
  }

  // Links the messages the output reaches; `output_id` receives the
  // internal id of the output's own message.
  I18nResult<void> link_messages(const OutputKey& output, const OutputResolution& resolution,
                                 std::string& output_id) {
    LinkedDefinitions& linked_here = definitions_of(resolution.bundle_locale);
    std::vector<LinkedDefinition*>& by_rank = linked_by_rank_[resolution.bundle_locale];
    const SelectedMessage* own = resolution.find(output);
    for (const SelectedMessage& selected : resolution.messages) {
      const OutputKey& key = selected.key();
      const size_t index = selected.catalog;
      const size_t rank = selected.rank;
      // A bundle selects one definition per output: the one linked before.
      if (rank < by_rank.size() && by_rank[rank]) {
        LinkedDefinition& linked = reach_again(*by_rank[rank]);
        add_candidates(linked, key, index, resolution.bundle_locale, false);
        if (&selected == own) output_id = linked.id();
        continue;
      }
      const CatalogInput& catalog = graph_.catalogs[index];
      const fluent::Pattern& pattern = *selected.pattern;
      auto linked = link_definition(
          linked_here, {index, &pattern}, resolution.bundle_locale, key.id, false,
          [&]() -> I18nResult<std::pair<std::string, CompiledPattern>> {
            // The resolution asked for the table of every message it
            // selected: asking again reads what it built and notes nothing new.
            auto table = owner_source_parameter_table(graph_, key, selected.node->table);
            if (!table) return std::unexpected(std::move(table.error()));
            auto compiled = compile_pattern(pattern, key, index, resolution, graph_, **table);
            if (!compiled) return std::unexpected(std::move(compiled.error()));
            return std::pair(internal_message_id(resolution.bundle_locale, key, catalog.record),
                             std::move(*compiled));
          });
      if (!linked) return std::unexpected(std::move(linked.error()));
      if ((*linked)->fresh) (*linked)->definition->attribute = key.attribute;
      if (rank != OutputNode::kUnnumbered) {
        if (by_rank.size() <= rank) by_rank.resize(rank + 1, nullptr);
        by_rank[rank] = *linked;
      }
      add_candidates(**linked, key, index, resolution.bundle_locale, false);
      if (&selected == own) output_id = (*linked)->id();
    }
    return {};
  }

  I18nResult<void> link_terms(const OutputKey& output, const OutputResolution& resolution) {
    static const Contract kNoParameters;
    LinkedDefinitions& linked_here = definitions_of(resolution.bundle_locale);
    for (const auto& [index, term] : resolution.terms) {
      const fluent::Pattern& pattern = graph_.catalogs[index].parsed->terms.at(term).value;
      auto linked = link_definition(
          linked_here, {index, &pattern}, resolution.bundle_locale, term, true,
          [&]() -> I18nResult<std::pair<std::string, CompiledPattern>> {
            auto compiled =
                compile_pattern(pattern, output, index, resolution, graph_, kNoParameters);
            if (!compiled) return std::unexpected(std::move(compiled.error()));
            return std::pair(term_id(resolution.bundle_locale, term, index), std::move(*compiled));
          });
      if (!linked) return std::unexpected(std::move(linked.error()));
      add_candidates(**linked, output, index, resolution.bundle_locale, true);
    }
    return {};
  }

  // Compiles a definition and enters its line, the first time an output
  // reaches it; later outputs reach the same. Within one candidate locale a
  // definition compiles alike for every output that reaches it (its
  // references select the same definitions, whose internal ids it names),
  // and so enters an equal line, whose candidates are repeats: only the
  // first compile of it has effects beyond what records note, and linking
  // stays linear in the definitions however many outputs reach each.
  template <typename Compile>
  I18nResult<LinkedDefinition*> link_definition(LinkedDefinitions& linked_here,
                                                 const DefinitionKey& key,
                                                 const std::string& bundle, std::string_view name,
                                                 bool term, Compile&& compile) {
    auto [it, inserted] = linked_here.try_emplace(key);
    LinkedDefinition& linked = it->second;
    if (!inserted) return &reach_again(linked);
    auto compiled = compile();
    if (!compiled) {
      linked_here.erase(it);
      return std::unexpected(std::move(compiled.error()));
    }
    auto& [id, pattern] = *compiled;
    std::string line;  // one block, not one for each part
    line.reserve(id.size() + pattern.text.size() + 4);
    line.append(id).append(" = ").append(pattern.text).push_back('\n');
    auto text = std::make_shared<const std::string>(std::move(line));
    auto definition = std::make_shared<LinkedLocale::Definition>(LinkedLocale::Definition{
        LinkedLocale::Line{bundle, std::move(id), std::move(text), term}, key.first,
        std::string(name), std::nullopt, 0, nullptr});
    auto entered = enter_line(definition->line);
    if (!entered) {
      linked_here.erase(it);
      return std::unexpected(std::move(entered.error()));
    }
    std::optional<size_t> start =
        definition_start(*graph_.catalogs[key.first].parsed, term, definition->id);
    DRAVO_CHECK(start.has_value());
    definition->start = *start;
    linked = LinkedDefinition{std::move(definition), std::move(pattern.segments), *entered, true};
    return &linked;
  }

  // Notes in the output's record the table requests of linking it: the
  // first pieces are its messages, in the order of the resolution, whose
  // nodes' keys the walks asked with.
  void note_requests(LinkedLocale::Output& noted, const OutputResolution& resolution) {
    // Mostly the walk that selected the messages asked for their tables,
    // in the order it selected them, and nothing else asked.
    const std::vector<const OutputKey*>& keys = table_requests_.keys;
    if (keys.size() == resolution.messages.size()) {
      noted.table_requests.resize(keys.size());
      for (size_t i = 0; i < keys.size(); ++i)
        noted.table_requests[resolution.messages[i].visit] = static_cast<uint32_t>(i);
      if (std::all_of(keys.begin(), keys.end(), [&, at = size_t{0}](const OutputKey* key) mutable {
            return key == &resolution.messages[noted.table_requests[at++]].key();
          }))
        return;
      noted.table_requests.clear();
    }
    piece_of_key_.clear();
    for (size_t i = 0; i < resolution.messages.size(); ++i)
      piece_of_key_.emplace(&resolution.messages[i].key(), static_cast<uint32_t>(i));
    noted.table_requests.reserve(table_requests_.keys.size());
    for (const OutputKey* key : table_requests_.keys) {
      auto piece = piece_of_key_.find(key);
      if (piece != piece_of_key_.end()) {
        noted.table_requests.push_back(piece->second);
        continue;
      }
      noted.table_requests.push_back(LinkedLocale::Output::kOtherRequest |
                                     static_cast<uint32_t>(noted.other_requests.size()));
      noted.other_requests.push_back(*key);
    }
  }

  // A definition linked for an earlier output, reached by this one.
  LinkedDefinition& reach_again(LinkedDefinition& linked) {
    linked.fresh = false;
    return linked;
  }

  // Every output that uses a term names it alike: its id is digested once.
  const std::string& term_id(const std::string& bundle_locale, const std::string& term,
                             size_t catalog) {
    auto [it, inserted] = term_ids_.try_emplace(std::tuple(bundle_locale, term, catalog));
    if (inserted) it->second = internal_term_id(bundle_locale, term, graph_.catalogs[catalog].record);
    return it->second;
  }

  I18nResult<ManifestEntry> manifest_entry(const OutputKey& key, const OutputResolution& resolution,
                                           std::string internal_id, ParameterInterface interface,
                                           Contract contract) const {
    const CatalogInput& selected = graph_.catalogs[resolution.find(key)->catalog];
    const PackageSpec& owner = graph_.packages.at(graph_.owners.at(key.id));
    ManifestEntry entry;
    entry.owner = owner.name;
    entry.owner_source_locale = owner.source_locale;
    if (auto placed = fill_definition_place(entry, key); !placed)
      return std::unexpected(std::move(placed.error()));
    entry.bundle_locale = resolution.bundle_locale;
    entry.internal_id = std::move(internal_id);
    entry.contract = std::move(contract);
    for (auto& [name, metadata] : interface) entry.interface.emplace(name, std::move(metadata));
    entry.selected_layer = selected.record.layer;
    entry.selected_path = selected.record.path;
    return entry;
  }

  // Sets where the output's owner-source definition stands in the entry.
  I18nResult<void> fill_definition_place(ManifestEntry& entry, const OutputKey& key) const {
    auto owner_index = check_owner_source_outputs(graph_, key);
    if (!owner_index) return std::unexpected(std::move(owner_index.error()));
    const CatalogInput& source = graph_.catalogs[*owner_index];
    fluent::Span range = output_definition_range(*source.parsed, key);
    LineColumn at = line_column(source.record, range.start);
    entry.definition_path = source.record.path;
    entry.definition_start = range.start;
    entry.definition_end = range.end;
    entry.definition_line = at.line;
    entry.definition_column = at.column;
    return {};
  }

  const ProjectGraph& graph_;
  LinkedLocale* recording_ = nullptr;  // while a locale is recorded
  LinkedLocale::Output* noting_ = nullptr;  // while an output of it is linked
  std::pmr::monotonic_buffer_resource entry_arena_;  // for bundles_
  BundleEntries bundles_;
  // The entries of every bundle joined by artifacts(), by internal id.
  std::map<std::string_view, std::vector<std::pair<std::string_view, BundleLine*>>>
      ordered_lines_;
  // Lines of replayed records, by bundle, waiting to be entered (see replay).
  std::map<std::string, std::vector<const LinkedLocale::Line*>, std::less<>> waiting_;
  std::vector<Candidate> candidates_;
  // The candidates in the order they were met: runs of candidates_, and the
  // candidates of records, made now (which name catalogs by index) or
  // replayed (which name them by key).
  struct Run {
    const LinkedLocale* record;  // or null: candidates_[begin, end)
    size_t begin, end;
    bool replayed;
  };
  std::vector<Run> runs_;
  const std::map<std::string_view, size_t>* catalog_by_key_ = nullptr;
  const std::set<std::string, std::less<>>* left_out_ = nullptr;
  size_t linked_ = 0;
  std::map<std::tuple<std::string, std::string, size_t>, std::string> term_ids_;
  // By bundle locale, in the arena (see LinkedDefinitions); the messages
  // also by the rank of their output.
  std::pmr::monotonic_buffer_resource definition_arena_;
  std::map<std::string, LinkedDefinitions, std::less<>> linked_definitions_;
  std::map<std::string, std::vector<LinkedDefinition*>, std::less<>> linked_by_rank_;
  // The table requests of the output being recorded, and its message pieces
  // by the key of their node (note_requests).
  TableRequests table_requests_;
  std::unordered_map<const OutputKey*, uint32_t> piece_of_key_;
  PatternReferenceCache pattern_references_;
};

void add_digest_text(std::string& input, std::string_view text) {
  input += std::to_string(text.size());
  input += ':';
  input += text;
}

// What every locale's linking reads alike: the packages and the fallbacks.
struct SharedLinkInputs {
  std::string digest;
  std::vector<bool> source_locales;  // by LocaleNumber
};

SharedLinkInputs shared_link_inputs(const ProjectGraph& graph,
                                    const std::vector<PackageSpec>& packages) {
  SharedLinkInputs shared;
  shared.source_locales.assign(graph.locale_names.size(), false);
  std::string input = "link-v1";
  for (const PackageSpec& package : packages) {
    add_digest_text(input, package.name);
    add_digest_text(input, package.source_locale);
    input += std::to_string(package.exports.size());
    for (const std::string& id : package.exports) add_digest_text(input, id);
    shared.source_locales[find_locale_number(graph, package.source_locale)] = true;
  }
  for (const auto& [locale, list] : graph.fallbacks) {
    add_digest_text(input, locale);
    input += std::to_string(list.size());
    for (const std::string& fallback : list) add_digest_text(input, fallback);
  }
  shared.digest = sha256_hex(input);
  return shared;
}

// The digest of everything linking the locale reads (see LinkedLocale).
std::string locale_digest(const ProjectGraph& graph, const SharedLinkInputs& shared,
                          const std::vector<std::string>& keys, const CandidateLocales& chain) {
  std::string input = shared.digest;
  for (size_t i = 0; i < graph.catalogs.size(); ++i) {
    const CatalogInput& catalog = graph.catalogs[i];
    const LocaleNumber locale = graph.catalog_locales[i];
    if (!chain.contains(locale) && !shared.source_locales[locale]) continue;
    add_digest_text(input, keys[i]);
    add_digest_text(input, catalog.parsed->digest);
    input += std::to_string(static_cast<int>(catalog.record.missing_param_type));
  }
  return sha256_hex(input);
}

// The digest of what the parameter interfaces read: the packages (in
// shared.digest), the key of every catalog by index (interfaces of terms
// are kept by catalog index), and the source digest and missing_param_type
// of every catalog of a source locale.
std::string interface_inputs_digest(const ProjectGraph& graph, const SharedLinkInputs& shared,
                                    const std::vector<std::string>& keys) {
  std::string input = shared.digest;
  for (size_t i = 0; i < keys.size(); ++i) {
    add_digest_text(input, keys[i]);
    if (!shared.source_locales[graph.catalog_locales[i]]) continue;
    add_digest_text(input, graph.catalogs[i].parsed->digest);
    input += std::to_string(static_cast<int>(graph.catalogs[i].record.missing_param_type));
  }
  return sha256_hex(input);
}

// The catalogs that linking the locale reads (see locale_digest).
bool read_by_locale(const ProjectGraph& graph, const SharedLinkInputs& shared,
                    const CandidateLocales& chain, size_t catalog) {
  const LocaleNumber locale = graph.catalog_locales[catalog];
  return chain.contains(locale) || shared.source_locales[locale];
}

// Notes in a new record what a later link of the locale compares against.
void note_link_inputs(const ProjectGraph& graph, const SharedLinkInputs& shared,
                      const CandidateLocales& chain, const std::string& interfaces_digest,
                      LinkedLocale& record) {
  record.shared_digest = shared.digest;
  record.interfaces_digest = interfaces_digest;
  record.parses.assign(graph.catalogs.size(), nullptr);
  for (size_t i = 0; i < graph.catalogs.size(); ++i)
    if (read_by_locale(graph, shared, chain, i)) record.parses[i] = graph.catalogs[i].parsed;
}

// The definitions changed between two parses, each pair diffed once a
// compile.
using CatalogDiffs =
    std::map<std::pair<const ParsedCatalog*, const ParsedCatalog*>, ChangedDefinitions>;

// What the relinked locale may take over from its earlier record (see the
// reuse rules above), or nothing.
std::optional<OutputReuse> output_reuse(const ProjectGraph& graph, const SharedLinkInputs& shared,
                                        const CandidateLocales& chain,
                                        const std::vector<std::string>& keys,
                                        const std::string& interfaces_digest,
                                        const LinkedLocale& record, const LinkMemo& previous,
                                        std::string_view locale, CatalogDiffs& diffs) {
  if (record.shared_digest != shared.digest || record.catalog_keys != keys ||
      record.parses.size() != keys.size() || !previous.manifests)
    return std::nullopt;
  auto manifest = previous.manifests->find(locale);
  if (manifest == previous.manifests->end()) return std::nullopt;
  OutputReuse reuse{&record, &static_cast<const LocaleManifest&>(manifest->second), {},
                    record.interfaces_digest != interfaces_digest};
  if (reuse.interfaces_changed && !record.interfaces) return std::nullopt;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!read_by_locale(graph, shared, chain, i)) continue;
    const CatalogInput& catalog = graph.catalogs[i];
    const ParsedCatalogRef& before = record.parses[i];
    if (!before || !before->source || !catalog.parsed->source) return std::nullopt;
    if (before == catalog.parsed || before->digest == catalog.parsed->digest) continue;
    auto [diff, made] = diffs.try_emplace(std::pair(before.get(), catalog.parsed.get()));
    if (made) diff->second = diff_catalog(*before, *catalog.parsed);
    const ChangedDefinitions& changed = diff->second;
    reuse.changed.messages.insert(changed.messages.begin(), changed.messages.end());
    reuse.changed.terms.insert(changed.terms.begin(), changed.terms.end());
  }
  return reuse;
}

// The bundles that only replayed records fill, the same records as in the
// previous compile, which were all that filled them then, with the same
// registry: their texts and source maps come out as then.
std::set<std::string, std::less<>> unchanged_bundles(
    const LinkMemo& previous, const std::map<std::string, std::shared_ptr<const LinkedLocale>,
                                             std::less<>>& records,
    const FormatRegistrySpec& formats) {
  std::set<std::string, std::less<>> unchanged;
  if (!(previous.formats == formats)) return unchanged;
  // Bundle locale -> the records that name it, in locale order.
  using Fillers = std::map<std::string_view, std::vector<const LinkedLocale*>>;
  auto fillers_of = [](const auto& locales) {
    Fillers fillers;
    for (const auto& [locale, record] : locales)
      for (const std::string& bundle : record->bundles) fillers[bundle].push_back(record.get());
    return fillers;
  };
  const Fillers now = fillers_of(records);
  const Fillers then = fillers_of(previous.locales);
  for (const auto& [bundle, fillers] : now) {
    auto earlier = then.find(bundle);
    if (earlier != then.end() && earlier->second == fillers && previous.bundles.contains(bundle))
      unchanged.emplace(bundle);
  }
  return unchanged;
}

// Whether the compile that left `previous` wrote the same manifest for the
// locale.
bool same_manifest(const LinkMemo& previous, std::string_view locale,
                   const LocaleManifest& manifest) {
  if (!previous.manifests) return false;
  auto earlier = previous.manifests->find(locale);
  return earlier != previous.manifests->end() && earlier->second == manifest;
}

using LinkedLocales = std::map<std::string, std::shared_ptr<const LinkedLocale>, std::less<>>;

// Takes out of `previous` the source maps of every bundle that is mapped
// anew, and notes in those it can take over the internal ids of the
// candidates of every output record that only one of `previous` and `now`
// holds for a locale (see the rules above SourceMapTakeOver).
SourceMapTakeOvers source_map_take_overs(LinkMemo& previous, const LinkedLocales& now,
                                         const std::set<std::string, std::less<>>& left_out,
                                         const std::vector<std::string>& keys) {
  SourceMapTakeOvers take_overs;
  for (auto it = previous.mapped.begin(); it != previous.mapped.end();) {
    if (left_out.contains(it->first)) {
      ++it;
      continue;
    }
    const MappedBundle& mapped = *it->second;
    const bool whole =
        mapped.storage && mapped.catalogs && mapped.catalogs->keys == keys &&
        std::all_of(mapped.groups.begin(), mapped.groups.end(),
                    [&](const MappedBundle::Group& group) {
                      return group.begin < group.end && group.end <= mapped.storage->size() &&
                             group.output;
                    });
    if (whole) take_overs[it->first].earlier = std::move(it->second);
    it = previous.mapped.erase(it);
  }
  if (take_overs.empty()) return take_overs;
  auto note = [&take_overs](const LinkedLocale::Output& output) {
    output.for_each_mapped([&](const LinkedLocale::Mapped& mapped) {
      if (auto take = take_overs.find(mapped.generated_locale); take != take_overs.end())
        take->second.dirty.insert(mapped.internal_id);
    });
  };
  std::set<std::string_view> locales;
  for (const auto& [locale, record] : previous.locales) locales.insert(locale);
  for (const auto& [locale, record] : now) locales.insert(locale);
  for (std::string_view locale : locales) {
    auto then = previous.locales.find(locale);
    auto record = now.find(locale);
    const LinkedLocale* before = then == previous.locales.end() ? nullptr : then->second.get();
    const LinkedLocale* after = record == now.end() ? nullptr : record->second.get();
    if (before == after) continue;
    // Both hold their outputs in ascending order: walked side by side, an
    // output is either the same record in both or noted (out of order, an
    // output would be noted needlessly, never missed).
    static const std::vector<std::shared_ptr<const LinkedLocale::Output>> kNone;
    const auto& a = before ? before->outputs : kNone;
    const auto& b = after ? after->outputs : kNone;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      if (i < a.size() && j < b.size() && a[i] == b[j]) {
        ++i, ++j;
      } else if (j == b.size() || (i < a.size() && a[i]->key < b[j]->key)) {
        note(*a[i++]);
      } else if (i == a.size() || b[j]->key < a[i]->key) {
        note(*b[j++]);
      } else {
        note(*a[i++]);
        note(*b[j++]);
      }
    }
  }
  return take_overs;
}

}  // namespace

void keep_source_maps(LinkMemo& memo, std::vector<SourceMapEntry> entries) {
  auto storage = std::make_shared<std::vector<SourceMapEntry>>(std::move(entries));
  for (auto& [bundle, mapped] : memo.mapped)
    if (!mapped->storage) mapped->storage = storage;
}

I18nResult<CompileResult> link_compile_output(const CompileRequest& request,
                                              std::vector<CatalogInput> working_list,
                                              std::string formats_revision,
                                              const CacheCounters& counters,
                                              LinkMemo* previous, LinkMemo* next,
                                              LinkReuse* reuse, RevisionStep revision) {
  auto graph = validate_project_graph(request.packages, request.fallbacks, std::move(working_list));
  if (!graph) return std::unexpected(std::move(graph.error()));
  for (CatalogInput& catalog : graph->catalogs) {
    if (catalog.parsed)
      index_lines(catalog.record, *catalog.parsed);
    else
      index_lines(catalog.record);
  }
  std::set<std::string> locales(request.active_locales.begin(), request.active_locales.end());
  for (const std::string& locale : locales) add_locale_number(*graph, locale);

  CompileResult result;
  Linker linker(*graph);
  std::map<std::string_view, size_t> catalog_by_key;
  // Records name catalogs by key, so every catalog must have a key of its
  // own: link-unit catalogs have none, and a request may name one twice.
  std::vector<std::string> keys;
  bool remember =
      next && std::none_of(graph->catalogs.begin(), graph->catalogs.end(),
                           [](const CatalogInput& catalog) { return catalog.record.source_is_layout; });
  SharedLinkInputs shared;
  if (remember) {
    shared = shared_link_inputs(*graph, request.packages);
    for (const CatalogInput& catalog : graph->catalogs) keys.push_back(catalog_cache_key(catalog.record));
    for (size_t i = 0; i < keys.size(); ++i) catalog_by_key.emplace(keys[i], i);
    remember = catalog_by_key.size() == keys.size();
  }
  LinkMemo nothing_linked;
  if (!previous || !previous->manifests) previous = &nothing_linked;
  LinkMemo records;
  if (remember) {
    records.interfaces_digest = interface_inputs_digest(*graph, shared, keys);
    if (previous->interfaces && previous->interfaces_digest == records.interfaces_digest)
      carry_over_interfaces(*graph, previous->interfaces);
  }
  // The parameter diagnostics read what the parameter interfaces read: with
  // the same inputs, they are those of the compile that left `previous`
  // (which did not fail on them).
  // So do the public outputs.
  std::shared_ptr<const std::vector<CompilerDiagnostic>> diagnostics;
  std::shared_ptr<const std::vector<OutputKey>> public_outputs;
  if (remember && previous->diagnostics && previous->outputs &&
      previous->interfaces_digest == records.interfaces_digest) {
    diagnostics = previous->diagnostics;
    public_outputs = previous->outputs;
  } else {
    auto resolved = resolve_param_types(*graph);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    diagnostics = std::make_shared<const std::vector<CompilerDiagnostic>>(std::move(*resolved));
    public_outputs = std::make_shared<const std::vector<OutputKey>>(collect_public_outputs(*graph));
  }
  const std::vector<OutputKey>& outputs = *public_outputs;
  LinkReuse reused;
  CatalogDiffs diffs;
  for (const std::string& locale : locales) {
    const CandidateLocales chain = candidate_locales(*graph, find_locale_number(*graph, locale));
    if (!remember) {
      LocaleManifest manifest;
      if (auto linked = linker.link_locale(chain, outputs, manifest); !linked)
        return std::unexpected(std::move(linked.error()));
      result.manifest.emplace(locale, std::move(manifest));
      continue;
    }
    std::string digest = locale_digest(*graph, shared, keys, chain);
    auto kept = previous->locales.find(locale);
    if (kept != previous->locales.end() && kept->second->digest == digest) {
      if (auto replayed = linker.replay(*kept->second, catalog_by_key); !replayed)
        return std::unexpected(std::move(replayed.error()));
      result.manifest.emplace(locale, LocaleManifest());
      records.locales.emplace(locale, kept->second);
      reused.locales.insert(locale);
      continue;
    }
    std::optional<OutputReuse> earlier;
    if (kept != previous->locales.end())
      earlier = output_reuse(*graph, shared, chain, keys, records.interfaces_digest, *kept->second,
                             *previous, locale, diffs);
    auto record = std::make_shared<LinkedLocale>();
    record->digest = std::move(digest);
    note_link_inputs(*graph, shared, chain, records.interfaces_digest, *record);
    LocaleManifest manifest;
    bool as_earlier = false;
    if (auto linked = linker.link_locale(chain, outputs, manifest, record.get(), &keys,
                                         earlier ? &*earlier : nullptr, &as_earlier);
        !linked)
      return std::unexpected(std::move(linked.error()));
    record->interfaces = graph->interface_cache;
    records.locales.emplace(locale, std::move(record));
    if (as_earlier || same_manifest(*previous, locale, manifest)) {
      // An edit within the texts of a translation leaves the manifest as it
      // was: the writer and the runtime take it over as for a replayed locale.
      result.manifest.emplace(locale, LocaleManifest());
      reused.locales.insert(locale);
      continue;
    }
    result.manifest.emplace(locale, std::move(manifest));
  }
  linker.forget_definitions();
  if (remember) reused.bundles = unchanged_bundles(*previous, records.locales, request.formats);
  linker.leave_out(&reused.bundles);
  if (auto settled = linker.settle(previous->artifacts); !settled)
    return std::unexpected(std::move(settled.error()));
  result.artifacts = linker.artifacts(previous->artifacts);
  SourceMapTakeOvers take_overs;
  if (remember && previous->formats == request.formats)
    take_overs = source_map_take_overs(*previous, records.locales, reused.bundles, keys);
  auto maps = linker.source_maps(result.artifacts, request.formats, &take_overs,
                                 remember && next ? &records.mapped : nullptr, &keys);
  if (!maps) return std::unexpected(std::move(maps.error()));
  if (remember && next)
    for (const std::string& bundle : reused.bundles)
      if (auto kept = previous->mapped.find(bundle);
          kept != previous->mapped.end() && kept->second->storage)
        records.mapped.emplace(bundle, kept->second);
  result.source_maps = std::move(*maps);
  result.diagnostics = *diagnostics;
  result.formats = request.formats;
  result.formats_revision = std::move(formats_revision);
  if (revision == RevisionStep::kDigest) {
    DRAVO_CHECK(reused.bundles.empty());
    auto semantic =
        artifact_semantic_json(result.compiler_version, result.artifacts, result.manifest,
                               result.source_maps, result.diagnostics, result.formats,
                               result.formats_revision);
    if (!semantic) return std::unexpected(internal_json_error(semantic.error()));
    result.revision = sha256_hex(*semantic);
  }
  result.stats = CompileStats{counters.parsed, counters.reused, counters.invalidated,
                              counters.evicted, linker.linked()};
  if (next) {
    if (remember) {
      for (const auto& [bundle, text] : result.artifacts) records.bundles.insert(bundle);
      records.formats = request.formats;
      records.interfaces = graph->interface_cache;
      records.diagnostics = std::move(diagnostics);
      records.outputs = std::move(public_outputs);
    }
    *next = std::move(records);
  }
  if (reuse) *reuse = std::move(reused);
  return result;
}

}  // namespace dravo::i18n
