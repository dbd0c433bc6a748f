// Translation selection and the checks of a selected translation graph.
//
// For one requested locale and one public output, resolve_public_messages
// tries the requested locale, its fallbacks (depth first) and the owner's
// source locale in turn, and takes the first in which the output and every
// public message and private term it reaches are defined. The checks then
// make sure the chosen translations need no parameter the output's source
// interface does not declare (with the same types), and that every required
// Slot is placed on every path.
#ifndef DRAVO_CATALOG_COMPILER_TRANSLATION_CHECKS_H_
#define DRAVO_CATALOG_COMPILER_TRANSLATION_CHECKS_H_

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog_compiler/chunk_pool.h"
#include "catalog_compiler/locale_chains.h"
#include "catalog_compiler/number_index.h"
#include "catalog_compiler/param_interfaces.h"
#include "catalog_compiler/project_graph.h"

namespace dravo::i18n {

struct PatternReferences;

// What every walk that reaches a definition in a candidate locale finds
// below it, known once one walk walked all of it without failing:
//   - `height`: the definitions on the longest chain below it, which is
//     its height (see kMaxReferenceDepth) less one (kUnknownHeight: not
//     known, or too tall to matter);
//   - `tables` holds the source parameter tables of every output it
//     reaches, itself included, merged (null: not known, or too large or
//     conflicting to keep).
// A walk that meets a definition linked with everything it reaches, whose
// height does not take the walk's chain past the depth limit, learns
// nothing new below it: nothing there fails, every table there was asked
// for, and every definition there is linked. It takes the summary instead.
struct ReachSummary {
  static constexpr uint32_t kUnknownHeight = static_cast<uint32_t>(-1);
  const Contract* tables = nullptr;
  uint32_t height = kUnknownHeight;

  bool known() const { return height != kUnknownHeight && tables; }
};

// The fewest uses of each Slot on any path below a definition (see
// check_required_slots).
using SlotCounts = std::map<std::string, size_t, std::less<>>;

// A public output as the resolutions of one compile meet it: they reach the
// same outputs again and again (every output that reaches a message reaches
// what it references), so what a lookup found is kept here instead of being
// looked up by key each time.
struct OutputNode {
  OutputKey key;
  // Its place among the compile's public outputs (ascending with the key),
  // or kUnnumbered for a key that is not one of them.
  static constexpr size_t kUnnumbered = static_cast<size_t>(-1);
  size_t rank = kUnnumbered;
  TableMemo table;
  // The definition selected for it in a locale, as a resolution looked it
  // up. A node keeps those of the first kKeptSelections locales that
  // selected a definition for it: resolutions mostly reach an output in one
  // or two locales, while a long fallback chain asks of its own output
  // once per locale of the chain.
  struct Selection {
    LocaleNumber locale = kNoLocaleNumber;
    std::optional<size_t> catalog;
    const fluent::Pattern* pattern = nullptr;
    const PatternReferences* references = nullptr;  // once the cache keeps them
    // What a walk found below the definition once it walked all of it
    // (see ReachSummary), and whether it is linked into the locale's bundle
    // with everything it reaches.
    ReachSummary below;
    bool variables_declared = false;  // its variables are in the source table
    bool summarized = false;  // `below` was worked out, known or not
    bool linked = false;
    // Its internal id among the cache's, once asked for
    // (PatternReferenceCache::internal_id).
    static constexpr uint32_t kNoInternalId = static_cast<uint32_t>(-1);
    uint32_t internal_id = kNoInternalId;
  };
  static constexpr size_t kKeptSelections = 4;
  // In the node itself, which every walk reaching the node reads anyway:
  // a dense graph's walks enter thousands of nodes each.
  std::array<Selection, kKeptSelections> selections;
  size_t kept = 0;  // how many of `selections` are kept
  // Its place among the nodes of the cache, where the walks mark it
  // (PatternReferenceCache::mark).
  uint32_t number = 0;
};

// A message output a resolution selected, and its definition.
struct SelectedMessage {
  OutputNode* node;
  OutputNode::Selection* selection;  // the node's, when it keeps it
  size_t rank;   // the node's
  size_t visit;  // how many the walk selected before it
  size_t catalog;
  const fluent::Pattern* pattern;
  const Contract* table;  // the output's source parameter table
  // Taken as a summary (see ReachSummary): what it reaches is not in the
  // resolution.
  bool summary = false;
  const OutputKey& key() const { return node->key; }
};

struct OutputResolution {
  std::string bundle_locale;
  LocaleNumber locale = kNoLocaleNumber;  // the bundle locale's number
  std::vector<SelectedMessage> messages;           // ascending by key
  std::vector<std::pair<size_t, std::string>> terms;  // (catalog, term id), ascending
  // Whether the walk took the summary of a linked definition instead of
  // walking below it (resolve_public_messages with `shared`): `messages`
  // then holds that definition but not what it reaches, and `terms` may
  // lack terms only it reaches.
  bool partial = false;

  // The selection of `key`, or null when the resolution did not reach it.
  const SelectedMessage* find(const OutputKey& key) const;
  // The same by the output's node, found by its rank without comparing keys.
  const SelectedMessage* find(const OutputNode& node) const;
};

// The ids a resolution looked up in the catalogs of the locales it tried,
// found or not, repeats kept: a resolution reads nothing else of those
// catalogs but their keys, so with the same catalogs and none of these
// definitions changed it comes out the same again.
//
// The walk that succeeds looks up exactly the outputs it selects: its
// message lookups are left to the resolution.
struct ResolutionReads {
  std::vector<const OutputNode*> messages;  // by the output looked up
  std::vector<std::string> terms;           // term ids without "-"
};
// The message ids of `reads`, ascending, without repeats.
std::vector<std::string> message_ids(const ResolutionReads& reads);

// What a resolution reads of a pattern: the variables it names (ascending,
// no repeats), and the messages and terms it references (walk order,
// repeats kept). Kept per pattern for the resolutions of one compile, which
// walk a pattern once for every output that reaches it; views of the lists
// that the cache keeps, or of those a read went into (PatternReadRoom).
struct PatternReferences {
  std::span<const std::string> variables;
  // A referenced message's node, and its number beside it: the walks test
  // the marks of the nodes by number, mostly to skip them, without reading
  // the nodes.
  struct Message {
    OutputNode* node;
    uint32_t number;
  };
  std::span<const Message> messages;
  std::span<const std::string> terms;
};

// What the Slot walk of a locale's outputs found below a definition, once
// it walked all of it without failing: the counts, the outputs it
// references in the order the walk takes them (repeats kept), and the
// height that walk can reach below it (as ReachSummary's). Working out the
// height of a summary tests the marks of the references of its references,
// by their numbers, without reading their nodes.
struct SlotSummary {
  SlotCounts counts;
  std::vector<PatternReferences::Message> references;
  uint32_t height = 0;
};

// Lists to read a pattern's references into, which keep what they grew
// from one read to the next, and the references as read.
struct PatternReadRoom {
  std::vector<std::string> variables;
  std::vector<PatternReferences::Message> messages;
  std::vector<std::string> terms;
  PatternReferences references;
};

// What the resolutions of one compile read and keep for one another: the
// references of patterns and the output nodes. The patterns and the graph
// must outlive it, and resolutions hold its nodes.
class PatternReferenceCache {
 public:
  PatternReferenceCache() = default;
  PatternReferenceCache(const PatternReferenceCache&) = delete;
  PatternReferenceCache& operator=(const PatternReferenceCache&) = delete;

  // The references of the pattern, read into `read` the first time (most
  // patterns are walked once) and kept from the second on; a pattern not
  // `referenced` (an output's own, walked by that output alone) is read
  // into `read` and not kept.
  const PatternReferences& of(const fluent::Pattern& pattern, PatternReadRoom& read,
                              bool referenced = true);
  // The references of the pattern as kept, or read into `read` without
  // keeping them or noting the read.
  const PatternReferences& peek(const fluent::Pattern& pattern, PatternReadRoom& read);
  // The references of the pattern, kept from the first time: the shared
  // walks read those of what they reference again to work out summaries.
  const PatternReferences& keep(const fluent::Pattern& pattern);

  // Room to read the references of a definition at `depth` on a walk's
  // path (see of), which the definitions below it do not touch: reading
  // into it reuses what earlier reads there grew.
  PatternReadRoom& scratch(size_t depth);

  // The node of an output key, made the first time it is asked for.
  OutputNode& node(const OutputKey& key);
  OutputNode& node(std::string_view id, std::optional<std::string_view> attribute);
  // Ranks the compile's public outputs (ascending, no repeats) by their
  // place in the list.
  void number(const std::vector<OutputKey>& outputs);
  // The node of `key`, which the caller says number() ranked `rank`: the
  // outputs are linked in rank order, so their nodes are found walking
  // beside them rather than by hash, each a cache miss in a large compile.
  // A key ranked otherwise, or not at all, is looked up as node() does.
  OutputNode& output_node(const OutputKey& key, size_t rank);
  // A number for a new walk, never given before by this cache.
  uint64_t next_walk() { return ++walks_; }
  // The mark of the node numbered `number`: twice the number of the walk
  // that last entered it, plus one while it is on that walk's path. The
  // walks of a dense graph test a mark for every reference of every
  // definition they enter, mostly to skip it: the marks are kept apart from
  // the nodes, side by side, so that those tests read a few cache lines
  // instead of a node each. Making a node may move the marks.
  uint64_t& mark(uint32_t number) { return marks_[number]; }
  // The height (see kMaxReferenceDepth) of the node numbered `number` in the
  // walk that last left it, as that walk's mark tells.
  uint32_t& height(uint32_t number) { return heights_[number]; }
  // A stamp for the node numbered `number`, apart from the walks' marks:
  // next_stamp() gives a value no stamp holds yet.
  uint64_t next_stamp() { return ++stamped_; }
  uint64_t& stamp(uint32_t number) {
    if (stamps_.size() <= number) stamps_.resize(marks_.size(), 0);
    return stamps_[number];
  }
  // The Slot counts a Slot walk found for the node numbered `number`,
  // which hold while the mark says that walk left it (check_required_slots).
  const SlotCounts*& slot_counts(uint32_t number) {
    if (slot_counts_.size() <= number) slot_counts_.resize(marks_.size(), nullptr);
    return slot_counts_[number];
  }
  // The selection in a locale of the node numbered `number`, kept here for
  // a node that keeps kKeptSelections already; with `make`, made when
  // missing, else null then.
  OutputNode::Selection* more_selection(uint32_t number, LocaleNumber locale, bool make);
  // The Slot summary of a selection, or null; with `make`, made empty.
  SlotSummary* slot_summary(const OutputNode::Selection* selection, bool make);
  // What the walks know of private term `term` of catalog `index`: the
  // numbers of the walks that last entered and last left it (0: none), and
  // its height (see kMaxReferenceDepth) as the walk that left it found.
  // The walks of a compile meet the same few terms again and again: each
  // is kept in one place, which stays put.
  struct TermMarks {
    uint64_t entered = 0;
    uint64_t left = 0;
    uint32_t height = 0;
  };
  TermMarks& term_marks(size_t index, const std::string& term);
  // The summary of private term `term` of catalog `index` in a locale.
  ReachSummary& term_summary(size_t index, const std::string& term, LocaleNumber locale);
  // The internal id of a message a resolution in `bundle_locale` selected
  // from `catalog` (internal_message_id). Linking a definition and every
  // reference to it ask for it: it is made once for a selection that its
  // node or the cache keeps, and made into `unkept` for another.
  std::string_view internal_id(const SelectedMessage& selected, std::string_view bundle_locale,
                               const CatalogRecord& catalog, std::string& unkept);
  // Keeps a merged table for the summaries of this cache.
  const Contract* keep_tables(Contract tables) {
    return &merged_tables_.emplace_back(std::move(tables));
  }
  // Forgets every pattern and node (the walks' numbers go on).
  void clear();

 private:
  // The patterns met, numbered as met: the references each keeps (null
  // while it was read once and not kept), in a deque that keeps them in
  // place.
  uint32_t pattern_number(const fluent::Pattern& pattern, bool& added);
  NumberIndex pattern_numbers_;
  std::vector<const fluent::Pattern*> patterns_;
  std::vector<const PatternReferences*> kept_;
  std::deque<PatternReferences> kept_references_;
  // The lists of the kept references.
  ChunkPool<std::string> kept_strings_;
  ChunkPool<PatternReferences::Message> kept_messages_;
  PatternReadRoom keeping_;  // what keep() reads into before it keeps it
  const PatternReferences& keep_read(const PatternReadRoom& read);
  std::deque<PatternReadRoom> scratch_;  // by depth
  PatternReads reads_;  // what read_into read last
  void read_into(const fluent::Pattern& pattern, PatternReadRoom& into);
  // The nodes by number, made a chunk at a time: a node stays in place as
  // more are made.
  static constexpr size_t kNodeChunk = 64;
  OutputNode& node_numbered(uint32_t number) {
    return node_chunks_[number / kNodeChunk][number % kNodeChunk];
  }
  NumberIndex node_numbers_;
  std::vector<std::unique_ptr<OutputNode[]>> node_chunks_;
  std::vector<uint32_t> output_numbers_;  // node numbers by rank (number())
  std::vector<uint64_t> marks_;  // by node number
  std::vector<uint32_t> heights_;  // by node number
  std::vector<uint64_t> stamps_;  // by node number, as long as asked for
  std::vector<const SlotCounts*> slot_counts_;  // by node number, as long as asked for
  uint64_t stamped_ = 0;
  std::map<std::tuple<size_t, std::string, LocaleNumber>, ReachSummary, std::less<>> terms_;
  std::map<std::pair<size_t, std::string>, TermMarks, std::less<>> term_marks_;
  struct SelectionHash {
    size_t operator()(const std::pair<uint32_t, LocaleNumber>& key) const {
      return std::hash<uint64_t>{}((uint64_t{key.first} << 20) ^ key.second);
    }
  };
  std::unordered_map<std::pair<uint32_t, LocaleNumber>, OutputNode::Selection, SelectionHash>
      more_selections_;
  std::unordered_map<const OutputNode::Selection*, SlotSummary> slot_summaries_;
  std::deque<Contract> merged_tables_;
  // The ids by Selection::internal_id, and their text: an id apiece would
  // be an allocation apiece, kept until the cache forgets them among those
  // a compile makes and lets go.
  std::vector<std::string_view> internal_ids_;
  ChunkPool<char> internal_id_text_;
  bool numbered_ = false;
  uint64_t walks_ = 0;
};

// With `reads`, notes every lookup there. The resolution holds nodes of
// `cache`. With `shared` (and without `reads`), the walks take the summary
// of every linked definition that they may take (see ReachSummary), and
// the resolution may be partial: what it holds, what it asks for and where
// it fails are then as without `shared` on the definitions it walked, and
// the definitions that it took summaries of were walked before without
// failing. Whenever that is not enough to tell, it fails with
// I18N_INTERNAL_GRAPH "shared walk undecided", and the caller walks again
// without `shared`.
I18nResult<OutputResolution> resolve_public_messages(const ProjectGraph& graph,
                                                     const LocaleChain& chain,
                                                     const OutputKey& key, size_t rank,
                                                     PatternReferenceCache& cache,
                                                     ResolutionReads* reads = nullptr,
                                                     bool shared = false);
// Whether every summary a partial resolution took fits the contract as
// check_translation_references requires of what it stands for: when
// false, the checks of the whole graph tell which definition fails.
bool shared_references_fit(const OutputResolution& resolution, const Contract& contract);
// Whether `error` is the one resolve_public_messages gives when a shared
// walk cannot tell.
bool shared_walk_undecided(const I18nError& error);
// Notes the selections of a resolution as linked into its bundle with
// everything they reach: every definition the resolution stands for is.
void note_linked(const OutputResolution& resolution);

// How many definitions and references the walks of the outputs in the
// locale enter, all together, up to `limit` (and limit + 1 beyond): what
// records of their links would hold. Every output is walked, each
// following the references of a definition in the first candidate locale
// that defines it, its owner's source locale last: the same for every
// request that names the same candidates, however it spells the
// fallbacks. Counting stops once it passes the limit, so it costs at most
// the limit and one output's walk.
size_t count_reach(const ProjectGraph& graph, const LocaleChain& chain,
                   const std::vector<OutputKey>& outputs, PatternReferenceCache& cache,
                   size_t limit);
I18nResult<void> check_translation_references(const ProjectGraph& graph, const OutputKey& key,
                                              const OutputResolution& resolution,
                                              const Contract& contract);
// The walk marks the nodes of `cache` it enters, which the resolution's
// are. With `keep`, keeps the Slot summary of every definition whose walk
// it finishes; with `take` as well, takes the summary of a definition in
// place of walking it where its height allows, and walks below the
// definitions a partial resolution took summaries of through their
// selections. A walk that takes summaries fails first where the walk of
// the whole graph fails only when it succeeds: on any failure, the caller
// checks the whole graph.
I18nResult<void> check_required_slots(const ProjectGraph& graph, const OutputKey& key,
                                      const OutputResolution& resolution,
                                      const Contract& contract, PatternReferenceCache& cache,
                                      bool keep = false, bool take = false);

// "dravo-" / "dravo-term-" and 20 hex digits of a digest over the bundle
// locale, the name and the defining catalog's package, layer and path.
std::string internal_message_id(std::string_view bundle_locale, const OutputKey& key,
                                const CatalogRecord& catalog);
std::string internal_term_id(std::string_view bundle_locale, std::string_view term,
                             const CatalogRecord& catalog);

// Refuses DATETIME operations and NUMBER operations whose profile is
// missing from the registry.
I18nResult<void> ratify_format_operation(const ProfileMap<NumberProfile>& number_profiles,
                                         std::string_view kind,
                                         const std::optional<std::string>& detail);

bool generated_range_is_valid(size_t start, size_t end, std::string_view text);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_TRANSLATION_CHECKS_H_
