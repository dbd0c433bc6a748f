// What a later compile may take over from the records of an earlier one.
//
// A locale whose inputs digest (locale_digest) is the same as its record's
// is replayed whole. A locale relinked may still take over, output by
// output, what the record of its earlier link holds (output_reuse, and the
// rules below); the bundles that only replayed records fill come out as
// then (unchanged_bundles).
//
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
#ifndef DRAVO_CATALOG_COMPILER_LINK_REUSE_H_
#define DRAVO_CATALOG_COMPILER_LINK_REUSE_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalog_compiler/bundle_texts.h"
#include "catalog_compiler/catalog_linker.h"
#include "catalog_compiler/translation_checks.h"

namespace dravo::i18n {

// The definitions of one catalog that differ between two parses of it.
struct ChangedDefinitions {
  std::unordered_set<std::string_view, TextHash, std::equal_to<>> messages;
  std::unordered_set<std::string_view, TextHash, std::equal_to<>> terms;
};

ChangedDefinitions diff_catalog(const ParsedCatalog& before, const ParsedCatalog& after);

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

// Where message or term `id` (without "-") begins in the catalog, if the
// catalog defines it.
std::optional<size_t> definition_start(const ParsedCatalog& parsed, bool term,
                                       const std::string& id);

// What every locale's linking reads alike: the packages and the fallbacks.
struct SharedLinkInputs {
  std::string digest;
  std::vector<bool> source_locales;  // by LocaleNumber
};

SharedLinkInputs shared_link_inputs(const ProjectGraph& graph,
                                    const std::vector<PackageSpec>& packages);

// The digest of everything linking the locale reads (see LinkedLocale).
std::string locale_digest(const ProjectGraph& graph, const SharedLinkInputs& shared,
                          const std::vector<std::string>& keys, const LocaleChain& chain);

// The digest of what the parameter interfaces read: the packages (in
// shared.digest), the key of every catalog by index (interfaces of terms
// are kept by catalog index), and the source digest and missing_param_type
// of every catalog of a source locale.
std::string interface_inputs_digest(const ProjectGraph& graph, const SharedLinkInputs& shared,
                                    const std::vector<std::string>& keys);

// Whether linking the locale reads the catalog (see locale_digest).
bool read_by_locale(const ProjectGraph& graph, const SharedLinkInputs& shared,
                    const LocaleChain& chain, size_t catalog);

// Notes in a new record what a later link of the locale compares against.
void note_link_inputs(const ProjectGraph& graph, const SharedLinkInputs& shared,
                      const LocaleChain& chain, const std::string& interfaces_digest,
                      LinkedLocale& record);

// The definitions changed between two parses, each pair diffed once a
// compile.
using CatalogDiffs =
    std::map<std::pair<const ParsedCatalog*, const ParsedCatalog*>, ChangedDefinitions>;

// What the relinked locale may take over from its earlier record (see the
// reuse rules above), or nothing.
std::optional<OutputReuse> output_reuse(const ProjectGraph& graph, const SharedLinkInputs& shared,
                                        const LocaleChain& chain,
                                        const std::vector<std::string>& keys,
                                        const std::string& interfaces_digest,
                                        const LinkedLocale& record, const LinkMemo& previous,
                                        std::string_view locale, CatalogDiffs& diffs);

using LinkedLocales = std::map<std::string, std::shared_ptr<const LinkedLocale>, std::less<>>;

// The bundles that only replayed records fill, the same records as in the
// previous compile, which were all that filled them then, with the same
// registry: their texts and source maps come out as then.
std::set<std::string, std::less<>> unchanged_bundles(const LinkMemo& previous,
                                                     const LinkedLocales& records,
                                                     const FormatRegistrySpec& formats);

// Whether the compile that left `previous` wrote the same manifest for the
// locale.
bool same_manifest(const LinkMemo& previous, std::string_view locale,
                   const LocaleManifest& manifest);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_LINK_REUSE_H_
