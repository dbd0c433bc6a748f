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

// Takes out of `previous` the source maps of every bundle that is mapped
// anew, and notes in those it can take over the internal ids of the
// candidates of every output record that only one of `previous` and `now`
// holds for a locale (see the rules above).
SourceMapTakeOvers source_map_take_overs(LinkMemo& previous, const LinkedLocales& now,
                                         const std::set<std::string, std::less<>>& left_out,
                                         const std::vector<std::string>& keys);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_LINKED_SOURCE_MAPS_H_
