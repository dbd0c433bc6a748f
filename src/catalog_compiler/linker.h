// The linker of one compile: what link_compile_output drives.
//
// For every requested locale, link_locale links each public output: it
// resolves the output's definitions through the locale's fallbacks, checks
// them, compiles each definition the first time an output reaches it into a
// line of its bundle (later outputs reach the same line), and writes the
// output's manifest entry; with a record, it notes what linking each output
// entered and read, for later compiles. A locale whose inputs did not
// change since an earlier compile is replayed from its record instead, and
// a relinked locale takes over the outputs whose reads did not change
// (linker_replay.cc). Once every locale is linked, the bundle texts are
// joined and the source maps made (linked_source_maps.cc).
//
// A record notes everything each output reaches, which a catalog whose
// messages reach many others makes of the square of its size: such a locale
// is linked without one (records_pay). Its walks then take, for every
// definition linked before with everything it reaches, a summary of what
// lies below it instead of walking it again (ReachSummary in
// translation_checks.h), so that linking it costs about what its catalogs
// hold, whatever its references.
//
// Locales whose chains read alike (LocaleChain::resolution_class) resolve
// every output alike, and so do their checks: the first of them to link an
// output works its resolution out, and the others take it, with what a
// record notes of it, instead of walking their chains again. Linking a
// locale then costs what its outputs resolve to, not how far along its
// chain they find it.
//
//   Linker linker(graph);
//   for (...) linker.expect(chain);  // every locale to be linked
//   if (!linker.records_pay(chain, outputs, settings)) record = nullptr;
//   DRAVO_TRY(linker.link_locale(chain, outputs, manifest, record, &keys, reuse, &same));
//   DRAVO_TRY(linker.replay(*kept, catalog_by_key));  // or, for an unchanged locale
//   linker.forget_definitions();
//   linker.leave_out(&unchanged_bundles);
//   DRAVO_TRY(linker.settle(earlier_artifacts));
//   StringMap artifacts = linker.artifacts(earlier_artifacts);
//   auto maps = linker.source_maps(artifacts, formats, &take_overs, &made, &keys);
//
// The records and the graph must outlive the linker: it enters records'
// lines and reads their candidates in place.
#ifndef DRAVO_CATALOG_COMPILER_LINKER_H_
#define DRAVO_CATALOG_COMPILER_LINKER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog_compiler/bundle_texts.h"
#include "catalog_compiler/catalog_linker.h"
#include "catalog_compiler/link_reuse.h"
#include "catalog_compiler/linked_source_maps.h"
#include "catalog_compiler/param_interfaces.h"
#include "catalog_compiler/pattern_compiler.h"
#include "catalog_compiler/translation_checks.h"

namespace dravo::i18n {

class Linker {
 public:
  explicit Linker(const ProjectGraph& graph) : graph_(graph) {}
  Linker(const Linker&) = delete;
  Linker& operator=(const Linker&) = delete;
  ~Linker() { forget_definitions(); }

  // Linking is over: what it kept to link each definition once goes.
  void forget_definitions();

  // Counts a locale to be linked through `chain`: the resolutions of its
  // class are kept for the locales still expected (each link_locale counts
  // one off), and let go after the last.
  void expect(const LocaleChain& chain);

  // Links every output for the locale; with a record and the
  // catalog_cache_key of every catalog by index, notes what it enters.
  // With `earlier` (and a record), takes over the outputs it allows in
  // their place among the others, and tells in `as_earlier` whether the
  // manifest comes out as the earlier one; then `manifest` may lack the
  // entries taken over.
  I18nResult<void> link_locale(const LocaleChain& chain, const std::vector<OutputKey>& outputs,
                               LocaleManifest& manifest, LinkedLocale* record = nullptr,
                               const std::vector<std::string>* catalog_keys = nullptr,
                               const OutputReuse* earlier = nullptr, bool* as_earlier = nullptr);

  // Enters what linking the locale entered when the record was made. Lines
  // and candidates do not depend on one another, and only a line can fail
  // (meeting a different line of an earlier locale), so entering all lines
  // first fails where linking would. Lines of a bundle that no locale
  // linked now has entered yet wait (BundleTexts::wait_or_enter): the
  // records replayed are all records of the compile that left them, whose
  // lines met without fault, so waiting lines cannot fail among themselves.
  I18nResult<void> replay(const LinkedLocale& record,
                          const std::map<std::string_view, size_t>& catalog_by_key);

  // The bundles whose source-map entries the result leaves out.
  void leave_out(const std::set<std::string, std::less<>>* bundles) { texts_.leave_out(bundles); }
  // See BundleTexts.
  I18nResult<void> settle(const StringMap* earlier) { return texts_.settle(earlier); }
  StringMap artifacts(const StringMap* earlier = nullptr) { return texts_.artifacts(earlier); }

  // Called after artifacts(), which places the entries. A bundle in
  // `take_overs` maps anew only the candidates of its dirty internal ids,
  // and takes every other group of the earlier entries over, moved as far
  // as its definition and its bundle entry moved (see the rules in
  // linked_source_maps.h); one to be taken over by digest takes over the
  // groups that digest as then, and maps the others anew. With `made`,
  // notes the groups of every bundle it maps, for keep_source_maps to
  // complete, with their digests when a locale was linked without a
  // record (or `take_overs` are by digest).
  I18nResult<std::vector<SourceMapEntry>> source_maps(
      const StringMap& artifacts, const FormatRegistrySpec& formats,
      SourceMapTakeOvers* take_overs = nullptr, MappedBundles* made = nullptr,
      const std::vector<std::string>* keys = nullptr) const;

  // Whether records of linking the outputs for the locale are worth
  // keeping: not when the walks of its outputs enter, all together, more
  // than LinkSettings allows, as counted exactly (count_reach) and never
  // estimated from a few outputs, whose choice could fall on a catalog's
  // pattern at some sizes alone. A record notes
  // everything each output reaches, and a catalog whose messages reach
  // many others would make records of the square of its size; linked
  // without one, the walks share what they found below each definition.
  // The count reads only what the chain reads alike (resolution_class):
  // one answer serves every locale of its class, within one compile.
  bool records_pay(const LocaleChain& chain, const std::vector<OutputKey>& outputs,
                   const LinkSettings& settings);

  // How many outputs were linked, replayed or taken over.
  size_t linked() const { return linked_; }

 private:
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
    // Where the output that compiled a message noted its candidates, or,
    // compiled for an output of a locale not recorded, where they stand in
    // the linker's candidates (`first` null, `in_candidates` set): a record
    // made later that reaches the definition notes them from there.
    const LinkedLocale::Output* first = nullptr;
    size_t first_begin = 0, first_end = 0;
    bool in_candidates = false;

    const std::string& id() const { return definition->line.internal_id; }  // internal
  };
  // The definitions of one bundle. A bundle selects one definition per
  // output: the message of a public output is found by the output's rank,
  // terms and the messages of other outputs by catalog and pattern.
  // Definitions and nodes live in the linker's arena: one for each
  // definition linked, all kept until linking ends and then let go at
  // once, they would otherwise be scattered among the records being made,
  // and freeing them would fragment the heap those records and the source
  // maps then allocate from.
  struct LinkedDefinitions {
    explicit LinkedDefinitions(std::pmr::memory_resource* arena) : by_key(arena) {}
    std::vector<LinkedDefinition*> by_rank;
    // The internal id of each definition of by_rank (empty while none is
    // linked), viewing its line's. An output's own message was mostly
    // linked long before, reached from another output, and lies apart from
    // those linked since, as do the messages a pattern references: their
    // ids are read from here (by link_messages, a few outputs ahead, and by
    // compile_pattern), not through the definitions.
    std::vector<std::string_view> ids_by_rank;
    std::pmr::unordered_map<DefinitionKey, LinkedDefinition*, DefinitionHash> by_key;
  };

  // An output's resolution, worked out by the first locale of a class to
  // link it and taken by the others, with the internal id of the output's
  // message; with a record, what the record notes of it as well, as the
  // first locale noted it. That locale linked every definition of the
  // resolution: the others only reach them. Once a locale of the class has
  // noted the output reaching only definitions linked before (its message
  // pieces share their candidates, and its term pieces hold them as any
  // output does), every later one would note the very same, and takes that
  // output into its record instead: records are read, never changed.
  struct SharedResolution {
    OutputResolution resolution;
    bool recorded = false;
    std::string internal_id;
    std::vector<std::string> message_reads, term_reads;
    std::vector<uint32_t> table_requests;
    std::vector<OutputKey> other_requests;
    std::shared_ptr<const LinkedLocale::Output> noted;
  };
  struct ClassResolutions {
    size_t expected = 0;  // locales of the class still to be linked
    std::vector<std::optional<SharedResolution>> by_rank;
  };

  // Linking (linker.cc).
  bool count_records_pay(const LocaleChain& chain, const std::vector<OutputKey>& outputs,
                         const LinkSettings& settings);
  LinkedDefinitions& definitions_of(const std::string& bundle);
  // `key` is outputs[rank] of the outputs being linked.
  I18nResult<OutputResolution> resolve_checked(const LocaleChain& chain, const OutputKey& key,
                                               size_t rank, const Contract& contract,
                                               ResolutionReads* reads);
  I18nResult<void> check_resolution(const OutputKey& key, const OutputResolution& resolution,
                                    const Contract& contract, bool keep);
  I18nResult<void> link_messages(const OutputKey& output, const OutputResolution& resolution,
                                 std::string& output_id);
  I18nResult<void> link_terms(const OutputKey& output, const OutputResolution& resolution);
  // A definition an output reaches, and whether it was compiled for that
  // output (`fresh`) or for an earlier one. Told apart by how it was found
  // rather than by a flag in the definition: an output reaches most of its
  // definitions again, each linked long before and apart from the others,
  // and telling so does not read them.
  struct Reached {
    LinkedDefinition* linked;
    bool fresh;
  };
  template <typename Compile>
  I18nResult<Reached> link_definition(LinkedDefinition*& slot, const DefinitionKey& key,
                                      const std::string& bundle, const std::string& name,
                                      bool term, Compile&& compile);
  void add_candidates(const Reached& reached, const OutputKey& output, size_t index, bool term);
  void note_piece(std::shared_ptr<const LinkedLocale::Definition> definition, bool shares);
  void note_requests(LinkedLocale::Output& noted, const OutputResolution& resolution);
  const std::string& term_id(const std::string& bundle_locale, const std::string& term,
                             size_t catalog);
  I18nResult<ManifestEntry> manifest_entry(const OutputKey& key, const OutputResolution& resolution,
                                           std::string internal_id, ParameterInterface interface,
                                           Contract contract) const;
  I18nResult<void> fill_definition_place(ManifestEntry& entry, const OutputKey& key) const;

  // Replay and take-over (linker_replay.cc).
  I18nResult<void> enter_lines(const LinkedLocale::Output& output);
  I18nResult<bool> take_over(const OutputReuse& earlier, size_t at, size_t first_piece,
                             const OutputKey& key, std::vector<LocaleManifest::value_type>& entries,
                             std::vector<std::pair<std::string, const ManifestEntry*>>& kept,
                             bool& same, LocaleManifest::const_iterator& next_entry);
  I18nResult<std::optional<ManifestEntry>> remake_manifest_entry(const OutputReuse& earlier,
                                                                 const LinkedLocale::Output& output,
                                                                 const OutputKey& key,
                                                                 const ManifestEntry& then);

  // Source maps (linked_source_maps.cc).
  // Calls visit(candidate, origin) for every candidate in the order met,
  // but for those of a bundle left out, those that skip(bundle, id) tells
  // (asked before the candidate is read), and the repeats of a shared list
  // met again; stops at the first failure.
  template <typename Skip, typename Visit>
  I18nResult<void> for_each_candidate(Skip&& skip, Visit&& visit) const;
  std::set<std::string_view> paths_of_more_than_one_catalog() const;
  size_t candidates_held() const;
  // Every output of a record met, by address, with where the starts of its
  // pieces stand in its record's starts.
  using OutputStarts = std::vector<std::pair<const LinkedLocale::Output*, const size_t*>>;
  OutputStarts output_starts() const;
  std::vector<MovedGroup> movable_groups(std::string_view bundle, SourceMapTakeOver& take,
                                         const LineIndex& lines,
                                         std::optional<OutputStarts>& starts) const;
  std::optional<MovedGroup> move_group(const MappedBundle& earlier,
                                       const MappedBundle::Group& group, const BundleLine* entry,
                                       const LineIndex& lines,
                                       std::optional<OutputStarts>& starts) const;

  const ProjectGraph& graph_;
  LinkedLocale* recording_ = nullptr;  // while a locale is recorded
  LinkedLocale::Output* noting_ = nullptr;  // while an output of it is linked
  BundleTexts texts_;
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
  size_t linked_ = 0;
  std::map<std::tuple<std::string, std::string, size_t>, std::string> term_ids_;
  // By bundle locale, in the arena (see LinkedDefinitions), and every
  // definition made there, to be destroyed when linking ends.
  std::pmr::monotonic_buffer_resource definition_arena_;
  std::map<std::string, LinkedDefinitions, std::less<>> linked_definitions_;
  std::vector<LinkedDefinition*> definitions_made_;
  // The table requests of the output being recorded, and its message pieces
  // by the key of their node (note_requests).
  TableRequests table_requests_;
  std::unordered_map<const OutputKey*, uint32_t> piece_of_key_;
  PatternReferenceCache pattern_references_;
  // By resolution class.
  std::vector<ClassResolutions> shared_resolutions_;
  std::vector<std::optional<bool>> records_pay_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_LINKER_H_
