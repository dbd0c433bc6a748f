// Linking: from the checked catalogs of one compile to the compile result.
//
// For every active locale and every public output, the linker selects the
// definitions through the locale's fallbacks, checks them, compiles their
// patterns into the generated Fluent text of the bundle locale under
// internal ids, writes the manifest entry, maps generated operations back
// to authored text, and finally digests everything into the revision.
//
// This header holds what outlives one compile (the records a later compile
// replays or takes over) and the entry point. The work is in pieces: the
// Linker (linker.h), what a later compile may take over and why
// (link_reuse.h), the bundle texts (bundle_texts.h) and the source maps
// (linked_source_maps.h).
#ifndef DRAVO_CATALOG_COMPILER_CATALOG_LINKER_H_
#define DRAVO_CATALOG_COMPILER_CATALOG_LINKER_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_runtime.h"
#include "catalog/compile_result.h"
#include "catalog_compiler/compile_request.h"
#include "catalog_compiler/pattern_compiler.h"
#include "catalog_compiler/project_graph.h"

namespace dravo::i18n {

struct CacheCounters {
  size_t parsed = 0;
  size_t reused = 0;
  size_t invalidated = 0;
  size_t evicted = 0;
};

// What linking one requested locale produced, with a digest of everything
// it read: the packages, the fallbacks, and the key, source digest and
// missing_param_type of every catalog of the locale, of its fallbacks and of
// every source locale. A later compile whose digest for the locale is the
// same would produce the same again, so it replays the record instead.
struct LinkedLocale {
  struct Line {
    std::string bundle_locale;
    std::string internal_id;
    // The line's text. A linked definition holds the text of its line
    // itself, and this points at it owning nothing: whoever reads the line
    // holds the definition, and the bundle shares the definition.
    std::shared_ptr<const std::string> line;
    bool term = false;
  };
  // A source-map candidate. Its internal id and generated locale are those
  // of the line of the definition it was compiled from, which the record
  // holding it holds too (by a piece of the output, or as the definition
  // whose shared list it is in).
  struct Mapped {
    std::string output;
    std::string_view internal_id;
    size_t catalog;  // the catalog mapped into, by index of catalog_keys
    std::string_view generated_locale;
    SourceMapSegment segment;
  };
  // A definition linked into a bundle (a message, or a term without "-"),
  // shared by every output of the compile that reached it: its line, its
  // catalog by index, where it began when it was linked, and, for a
  // message, the source-map candidates that every output after the first
  // one to reach it shares, once one does (a message's candidates are the
  // same for every output).
  struct Definition {
    Line line;
    size_t catalog = 0;
    std::string id;
    std::optional<std::string> attribute;  // of a message's output
    size_t start = 0;
    std::shared_ptr<const std::vector<Mapped>> shared;
    std::string text;  // what line.line points at
  };
  // What linking one output of the locale entered and read: the records
  // of later compiles that take the output over share it (see the reuse
  // rules in link_reuse.h).
  struct Output {
    // A pattern compiled for the output, and its source-map candidates in
    // order: those in `mapped` up to mapped_end, or, for a message that an
    // earlier output reached first, the definition's shared list.
    struct Piece {
      std::shared_ptr<const Definition> definition;
      // The definition's shared candidates, when the piece uses them.
      const std::vector<Mapped>* shares = nullptr;
      size_t mapped_end = 0;

      size_t catalog() const { return definition->catalog; }
      bool term() const { return definition->line.term; }
      const std::string& id() const { return definition->id; }
      size_t start() const { return definition->start; }
      const Line& line() const { return definition->line; }
      const std::vector<Mapped>* shared() const { return shares; }
    };
    OutputKey key;
    std::vector<Mapped> mapped;   // source-map candidates, in order
    // In the order they were entered, each with its line. The lines and
    // candidates of one output all belong to the bundle of its locale.
    std::vector<Piece> pieces;

    // Calls visit(mapped) for every candidate, in order.
    template <typename Visit>
    void for_each_mapped(Visit&& visit) const {
      size_t at = 0;
      for (const Piece& piece : pieces) {
        for (; at < piece.mapped_end; ++at) visit(mapped[at]);
        if (const std::vector<Mapped>* shared = piece.shared())
          for (const Mapped& one : *shared) visit(one);
      }
    }
    // The message ids looked up besides those of the pieces (by locales
    // tried before the one selected), and the term ids looked up.
    std::vector<std::string> message_reads;  // ascending, no repeats
    std::vector<std::string> term_reads;     // ascending, no repeats
    // The outputs whose source parameter tables linking it asked for, in
    // the order first asked: building them in this order again builds the
    // parameter interfaces as linking it did. Mostly outputs of its message
    // pieces, noted by the piece's number; the others with kOtherRequest
    // set, by their number in other_requests.
    static constexpr uint32_t kOtherRequest = uint32_t{1} << 31;
    std::vector<uint32_t> table_requests;
    std::vector<OutputKey> other_requests;

    std::vector<OutputKey> table_request_keys() const {
      std::vector<OutputKey> keys;
      keys.reserve(table_requests.size());
      for (uint32_t request : table_requests) {
        if (request & kOtherRequest) {
          keys.push_back(other_requests[request & ~kOtherRequest]);
          continue;
        }
        const Definition& definition = *pieces[request].definition;
        keys.push_back(OutputKey{definition.id, definition.attribute});
      }
      return keys;
    }
  };
  std::string digest;
  // The catalog_cache_key of every catalog of the compile that linked the
  // locale, by the catalog's index then: indexes change between compiles.
  std::vector<std::string> catalog_keys;
  // Every public output in order, and where the definitions of their
  // pieces (all in order) begin in the compile of the record: a candidate's
  // authored offsets move by as much as its definition did since the output
  // was linked.
  std::vector<std::shared_ptr<const Output>> outputs;
  std::vector<size_t> starts;
  // The digests of the packages and fallbacks and of the parameter-interface
  // inputs.
  std::string shared_digest;
  std::string interfaces_digest;
  // The parameter interfaces the compile of the record built: they hold the
  // source parameter table of every output in the table_requests of an
  // output of the record.
  std::shared_ptr<const InterfaceCache> interfaces;
  // The parse of every catalog the locale read (null for the others), by
  // index.
  std::vector<std::shared_ptr<const ParsedCatalog>> parses;
  size_t linked = 0;
  // Every bundle locale that the lines and candidates name, ascending.
  std::set<std::string, std::less<>> bundles;
};

// The SHA-256 digest of what a group of source-map entries is made of.
using GroupDigest = std::array<uint8_t, 32>;

// The source-map entries that one compile made for one bundle, grouped by
// internal id (every entry of a group maps a candidate of the same
// definition onto the same bundle entry), for a later compile to take over
// every group whose candidates all come from output records that both
// compiles linked, or, when a locale was linked without a record, every
// group that digests the same: its entries are then those of before, moved
// by as much as their definition and their bundle entry moved (see
// linked_source_maps.h).
struct MappedBundle {
  struct Group {
    size_t begin = 0, end = 0;  // its entries, in `storage`
    // The definition, as a piece of an output whose candidates the group
    // holds, its catalog by index in `catalog_keys` (an output of a record
    // replayed counts catalogs as its record does), where it began and its
    // line and column there.
    std::shared_ptr<const LinkedLocale::Output> output;
    size_t piece = 0;
    size_t catalog = 0;
    size_t definition_start = 0;
    LineColumn definition_at;
    // Where the bundle entry began, and its line and column there.
    size_t entry_offset = 0;
    LineColumn entry_at;
    // When a locale was linked without a record: the digest of the group's
    // candidates, unless they come from more than one definition (see the
    // digest rules in linked_source_maps.h). `output` is then null unless
    // the rules above hold for the group as well.
    std::optional<GroupDigest> digest;
  };
  std::vector<Group> groups;  // ascending by internal id
  // The catalog_cache_key and the parse of every catalog of the compile, by
  // index: one list for all the bundles that the compile mapped.
  struct Catalogs {
    std::vector<std::string> keys;
    std::vector<ParsedCatalogRef> parses;
  };
  std::shared_ptr<const Catalogs> catalogs;
  // The entries of the compile's result, once the result is written (see
  // keep_source_maps); shared by the bundles that the compile mapped. A
  // compile that takes a group over moves its entries out, having first
  // taken the bundle out of the memo that held it.
  std::shared_ptr<std::vector<SourceMapEntry>> storage;
};
using MappedBundles = std::map<std::string, std::shared_ptr<MappedBundle>, std::less<>>;

// What a successful compile linked, for the next compile on the same
// compiler: the record of every requested locale (shared, as a replayed
// record is the same record), the bundle locales and the format registry.
// The manifests, which the result takes over, are those of the runtime
// loaded from it: the owner of the memo points `manifests` at them, and
// without them nothing is replayed.
struct LinkMemo {
  std::map<std::string, std::shared_ptr<const LinkedLocale>, std::less<>> locales;
  std::set<std::string, std::less<>> bundles;
  FormatRegistrySpec formats;
  const RuntimeManifest* manifests = nullptr;
  // The artifacts of that runtime, which the result took over as well.
  const StringMap* artifacts = nullptr;
  // The parameter interfaces built, which read only the packages, the key
  // of every catalog and the catalogs of the source locales, and the digest
  // of those: a later compile with the same digest goes on with them.
  std::shared_ptr<InterfaceCache> interfaces;
  std::string interfaces_digest;
  // The parameter diagnostics and the public outputs, which read only what
  // the interfaces read.
  std::shared_ptr<const std::vector<CompilerDiagnostic>> diagnostics;
  std::shared_ptr<const std::vector<OutputKey>> outputs;
  // The source maps of every bundle, by bundle locale, as far as they are
  // kept: a bundle mapped anew has them once keep_source_maps ran.
  MappedBundles mapped;
  // Whether a locale was linked without a record (its outputs reach so much
  // that records of them would outweigh linking it anew): `locales` lacks
  // it, and what it entered into the bundles is known to no record.
  bool unrecorded = false;
};

// Hands the source maps of the result whose link left `memo` (as that
// result holds them) to the memo, once the result is written and needs them
// no more. Until then, the bundles mapped anew are kept without entries,
// and a later compile takes none of them over.
void keep_source_maps(LinkMemo& memo, std::vector<SourceMapEntry> entries);

// What a compile took over unchanged from the one that left the memo. The
// bundles were filled by replayed records alone, the same records as then,
// with the same registry: their texts and source-map entries are those of
// then, and the result leaves their source-map entries out for a writer to
// copy. The manifests of the replayed locales are those of then as well,
// and so are those of relinked locales that came out equal to then: the
// result holds them empty, for the writer to copy and the runtime to share
// (runtime_of_digested_result).
struct LinkReuse {
  std::set<std::string, std::less<>> bundles;
  std::set<std::string, std::less<>> locales;
};

// How linking decides to keep records (see Linker::records_pay): a locale
// is recorded when the walks of its outputs enter at most
// `reach_per_output` definitions and references per output, plus
// `reach_slack`, all together. Tests set it to link every locale alike.
//
// Records cost in proportion to what they note, and linking without them
// costs about what the catalogs hold. Measured over catalogs whose outputs
// enter from one to ten each, the two cost the same at about two per
// output, and records cost more above: deciding there, on the average
// alone, a locale costs about the same whichever way it is linked, and a
// catalog that grows without changing its shape never changes way. Real
// catalogs enter about one per output, and keep their records.
struct LinkSettings {
  size_t reach_per_output = 2;
  size_t reach_slack = 0;
};

// Whether linking digests the result into its revision, or leaves the
// revision empty for a caller that writes the result and fills the revision
// in from the written text (result_revision.h).
enum class RevisionStep { kDigest, kLeaveToWriter };

// With `next`, locales whose inputs are unchanged since `previous` (which
// may be null) are replayed from it, and on success `next` holds this
// compile's records and `reuse` what it took over. Compiles with catalogs
// from link units neither replay nor keep records. The source maps of a
// bundle that `previous` kept and that this compile maps anew leave
// `previous`, whether or not the compile succeeds.
I18nResult<CompileResult> link_compile_output(const CompileRequest& request,
                                              std::vector<CatalogInput> working_list,
                                              std::string formats_revision,
                                              const CacheCounters& counters,
                                              LinkMemo* previous = nullptr,
                                              LinkMemo* next = nullptr, LinkReuse* reuse = nullptr,
                                              RevisionStep revision = RevisionStep::kDigest,
                                              const LinkSettings& settings = {});

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_CATALOG_LINKER_H_
