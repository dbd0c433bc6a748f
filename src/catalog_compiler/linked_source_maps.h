// Source maps: from every generated operation of the bundles back to the
// authored text it came from.
//
// Linking gathers source-map candidates (one per operation of each compiled
// pattern), as Candidates of the linker or inside output records; once the
// bundle texts are joined, each candidate is ratified (its format
// operation), placed in its bundle entry and located in both texts, repeats
// dropped, and the entries sorted by generated locale, internal id,
// authored path and the two starts (Linker::source_maps in
// linked_source_maps.cc).
//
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
// hash of those finds an id as well as a hash of the whole id does.
//
// Taking source-map groups over by their digest.
//
// A locale linked without a record may have added candidates to any group,
// then or now, and nothing tells which: when one was linked so, in either
// compile, groups are taken over by what their entries are made of instead.
// The entries of a group are a function of its candidates in the order they
// are met, of the line entered under its id (which places them and tells
// their generated lines and columns), of the authored text they point into
// (which tells their authored lines and columns) and of the registry (which
// ratifies them). So the compile that maps a group digests, when records do
// not cover it, its candidates as met (output, kind, detail, authored
// offsets from the start of their definition, generated offsets within the
// line), with the catalog_cache_key of their one catalog, its internal id,
// the length of its line and how far from the definition's start its
// furthest candidate ends (GroupDigest). A later compile with the same
// registry digests the group's candidates alike, and takes the group over
// when the digests are the same, the line is the same text as the one at
// the group's entry then, and the authored text from the definition's start
// to the furthest candidate's end is the same as then: its entries are
// those of then, moved as the rules above move them (the definition's start
// column and the entry's column must be those of then). A group whose
// candidates come from more than one definition, or whose generated offsets
// reach past its line, is not digested and is always mapped anew. Its
// checks pass as they passed then, as under the rules above; every other
// group is mapped anew.
#ifndef DRAVO_CATALOG_COMPILER_LINKED_SOURCE_MAPS_H_
#define DRAVO_CATALOG_COMPILER_LINKED_SOURCE_MAPS_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "catalog_compiler/bundle_texts.h"
#include "catalog_compiler/catalog_linker.h"
#include "catalog_compiler/link_reuse.h"

namespace dravo::i18n {

// A generated operation waiting for its place in the final bundle text.
// Its definition names the internal id and the generated locale (its
// line's), the catalog by index and where the definition began: the
// candidates of a definition share them.
struct Candidate {
  std::string output;
  std::shared_ptr<const LinkedLocale::Definition> definition;
  const CatalogRecord* catalog;
  SourceMapSegment segment;
  const BundleLine* entry;  // the line entered under the internal id, or null

  const std::string& internal_id() const { return definition->line.internal_id; }
  const std::string& generated_locale() const { return definition->line.bundle_locale; }
};

// A candidate as the source maps read it, wherever it is kept.
struct CandidateView {
  const std::string& output;
  std::string_view internal_id;
  const CatalogRecord* catalog;
  std::string_view generated_locale;
  const SourceMapSegment& segment;
  const BundleLine* entry;
  // Added to the segment's authored offsets: how far its definition moved
  // since the candidate was recorded.
  size_t shift = 0;
};

// Where a candidate met comes from: a piece of an output record, or (with
// `output` null) a run of the linker's own candidates; and its definition,
// by catalog index and start.
struct CandidateOrigin {
  const std::shared_ptr<const LinkedLocale::Output>* output;
  size_t piece, definition_start, catalog;
};

// A source-map candidate repeats one met before it when both have the same
// internal id, authored path, generated locale, kind, authored range and
// generated range (its output and detail do not count): it gives no entry.
// The candidates of one bundle entry that begin at the same authored and
// generated places sort together (Linker::source_maps), so a repeat is found
// beside the candidate it repeats.

struct InternalIdHash {
  size_t operator()(std::string_view id) const {
    return std::hash<std::string_view>{}(id.substr(id.size() > 16 ? id.size() - 16 : 0));
  }
};

// A bundle whose earlier groups may be taken over: those not dirty, or,
// by digest, those whose digest and texts are those of now (then the
// bundle's text of then is known).
struct SourceMapTakeOver {
  std::shared_ptr<MappedBundle> earlier;  // taken out of the memo that held it
  std::unordered_set<std::string_view, InternalIdHash, std::equal_to<>> dirty;
  bool by_digest = false;
  std::string_view earlier_text;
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
  const BundleLine* entry;
};

// Takes out of `previous` the source maps of every bundle that is mapped
// anew, and notes in those it can take over the internal ids of the
// candidates of every output record that only one of `previous` and `now`
// holds for a locale (see the rules above).
SourceMapTakeOvers source_map_take_overs(LinkMemo& previous, const LinkedLocales& now,
                                         const std::set<std::string, std::less<>>& left_out,
                                         const std::vector<std::string>& keys);

// Takes out of `previous` the source maps of every bundle, to be taken over
// by digest: a locale was linked without a record, then or now.
SourceMapTakeOvers source_map_take_overs_by_digest(LinkMemo& previous);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_LINKED_SOURCE_MAPS_H_
