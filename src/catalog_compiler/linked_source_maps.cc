#include "catalog_compiler/linked_source_maps.h"

#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "catalog_compiler/linker.h"
#include "common/panic.h"
#include "common/quote_text.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

// A candidate met that maps, as the sort and the entry made from it need
// it: the entries are made once their order is known, each in its place,
// so that they lie, and end their lives, in the order written. Its texts
// are copied, one after another, into a buffer of the candidates', and
// where its bundle entry begins is kept: making the entries reads neither
// the records, scattered over the heap, that the candidates were met in,
// nor the bundle entries.
struct MappedCandidate {
  const std::string* bundle;  // the key of its bundle's artifact
  size_t entry_offset;        // where its bundle entry begins
  size_t authored_start, authored_end, generated_start, generated_end;
  LineColumn authored;
  // Its internal id, output, kind and detail, in that order, in the buffer.
  size_t texts_at, id_size, output_size, kind_size, detail_size;
  bool has_detail;
  // Where it came from: the group that it opens is noted from it.
  CandidateOrigin origin;

  std::string_view internal_id(std::string_view texts) const {
    return texts.substr(texts_at, id_size);
  }
  std::string_view output(std::string_view texts) const {
    return texts.substr(texts_at + id_size, output_size);
  }
  std::string_view kind(std::string_view texts) const {
    return texts.substr(texts_at + id_size + output_size, kind_size);
  }
  std::optional<std::string> detail(std::string_view texts) const {
    if (!has_detail) return std::nullopt;
    return std::string(texts.substr(texts_at + id_size + output_size + kind_size, detail_size));
  }
};

// The sort key of a mapped candidate: the rank of its bundle entry stands
// for its generated locale and internal id.
struct CandidatePlace {
  size_t rank;
  const CatalogRecord* catalog;  // for its authored path
  size_t authored_start, generated_start;
  size_t index;  // of the candidate
};

// Whether two places have the same key, their candidates' authored paths
// the same.
bool same_place(const CandidatePlace& a, const CandidatePlace& b) {
  return a.rank == b.rank && a.authored_start == b.authored_start &&
         a.generated_start == b.generated_start &&
         (a.catalog == b.catalog || a.catalog->path == b.catalog->path);
}

// Orders places by generated locale, internal id, authored path, authored
// start and generated start.
bool place_before(const CandidatePlace& a, const CandidatePlace& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.catalog != b.catalog && a.catalog->path != b.catalog->path)
    return a.catalog->path < b.catalog->path;
  return std::tie(a.authored_start, a.generated_start) <
         std::tie(b.authored_start, b.generated_start);
}

// Drops from places sorted stably by place_before every repeat of a
// candidate met before it (see linked_source_maps.h). A repeat has its
// original's place, and the stable sort keeps it after that one; the
// candidates of a place kept are those with different kinds or ends, a
// handful, so that only places met more than once read their candidates.
void drop_repeats(std::vector<CandidatePlace>& places,
                  const std::vector<MappedCandidate>& candidates, std::string_view texts) {
  auto same_operation = [&](const CandidatePlace& a, const CandidatePlace& b) {
    const MappedCandidate& x = candidates[a.index];
    const MappedCandidate& y = candidates[b.index];
    return x.authored_end == y.authored_end && x.generated_end == y.generated_end &&
           x.kind(texts) == y.kind(texts);
  };
  size_t kept = 0;
  size_t first = 0;  // the first place kept with the key of the last one
  for (const CandidatePlace& place : places) {
    if (kept == 0 || !same_place(places[first], place)) {
      first = kept;
    } else if (std::any_of(places.begin() + first, places.begin() + kept,
                           [&](const CandidatePlace& earlier) {
                             return same_operation(earlier, place);
                           })) {
      continue;
    }
    places[kept++] = place;
  }
  places.resize(kept);
}

// How many entries ranked below `end` the places from `next` on name: the
// groups they open. The places are sorted by rank.
size_t groups_below(const std::vector<CandidatePlace>& places, size_t next, size_t end) {
  size_t groups = 0;
  for (size_t at = next; at < places.size() && places[at].rank < end; ++at)
    if (at == next || places[at].rank != places[at - 1].rank) ++groups;
  return groups;
}

I18nError invalid_range(size_t start, size_t end) {
  return i18n_error("I18N_INTERNAL_SOURCE_MAP", "generated operation range " +
                                                    std::to_string(start) + ".." +
                                                    std::to_string(end) + " is invalid");
}

// The first of the candidates, in the order met, whose generated range is
// not a range of whole characters of its bundle's text.
I18nResult<void> check_generated_ranges(const std::vector<MappedCandidate>& candidates,
                                        const StringMap& artifacts) {
  for (const MappedCandidate& candidate : candidates) {
    const std::string& text = artifacts.find(*candidate.bundle)->second;
    if (!generated_range_is_valid(candidate.generated_start, candidate.generated_end, text))
      return std::unexpected(invalid_range(candidate.generated_start, candidate.generated_end));
  }
  return {};
}

// Whether the candidates at places [first, end) all come from the same
// definition of the same catalog.
bool one_definition(const std::vector<MappedCandidate>& candidates,
                    const std::vector<CandidatePlace>& places, size_t first, size_t end) {
  const CandidateOrigin& origin = candidates[places[first].index].origin;
  for (size_t at = first + 1; at < end; ++at) {
    const CandidateOrigin& other = candidates[places[at].index].origin;
    if (other.catalog != origin.catalog || other.definition_start != origin.definition_start)
      return false;
  }
  return true;
}

// Orders an output's starts (Linker::OutputStarts) by the output's address.
bool by_output(const std::pair<const LinkedLocale::Output*, const size_t*>& a,
               const std::pair<const LinkedLocale::Output*, const size_t*>& b) {
  return std::less<const LinkedLocale::Output*>{}(a.first, b.first);
}

// The candidates of one group, in the order met, while they are digested
// (see the digest rules in linked_source_maps.h).
struct MetGroup {
  const BundleLine* entry;
  // Of the entry, read when the group is first met: digesting the groups
  // reads neither the entries nor their lines again.
  size_t rank, line_size;
  std::string_view id;
  CandidateOrigin first;  // of the first candidate
  size_t reach = 0;  // from the definition's start to the furthest candidate's end
  bool digestible = true;
  bool taken = false;
  // Its bytes, each field with its length: runs of MetGroups' stream,
  // linked in the order met.
  static constexpr size_t kNoRun = static_cast<size_t>(-1);
  size_t first_run = kNoRun, last_run = kNoRun;
  GroupDigest digest{};
};

void add_size(std::string& bytes, size_t value) {
  char raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes.append(raw, sizeof value);
}

void add_text(std::string& bytes, std::string_view text) {
  add_size(bytes, text.size());
  bytes.append(text);
}

// The groups of a compile by their bundle entry, as their candidates are
// met. Every group's bytes go into one stream as they are met, a run at a
// time (the candidates of a group mostly come in one run), and each is
// digested from its runs when all are met: no group grows a text of its own.
class MetGroups {
 public:
  // For the entries ranked below `ranks`, each the entry of a group at most.
  explicit MetGroups(size_t ranks) {
    by_rank_.assign(ranks, 0);
    groups_.reserve(ranks);
  }

  void add(const CandidateView& candidate, const CandidateOrigin& origin) {
    if (!candidate.entry) return;  // mapping it fails
    size_t at = index_of(candidate.entry);
    if (at == kNone) {
      at = groups_.size();
      MetGroup& group = groups_.emplace_back();
      group.entry = candidate.entry;
      group.rank = candidate.entry->rank;
      group.line_size = candidate.entry->line.size();
      group.id = candidate.internal_id;
      group.first = origin;
      by_rank_[candidate.entry->rank] = at + 1;
    }
    MetGroup& group = groups_[at];
    if (!group.digestible) return;
    const SourceMapSegment& segment = candidate.segment;
    const size_t start = segment.authored_start + candidate.shift;
    const size_t end = segment.authored_end + candidate.shift;
    const size_t prefix = candidate.internal_id.size() + 3;  // "id = "
    if (origin.catalog != group.first.catalog ||
        origin.definition_start != group.first.definition_start ||
        start < origin.definition_start || end < start ||
        segment.generated_start > segment.generated_end ||
        segment.generated_end + prefix >= candidate.entry->line.size()) {
      group.digestible = false;
      return;
    }
    group.reach = std::max(group.reach, end - origin.definition_start);
    const size_t begin = stream_.size();
    stream_.push_back('c');
    add_text(stream_, candidate.output);
    add_text(stream_, segment.kind);
    stream_.push_back(segment.detail ? 'd' : '-');
    if (segment.detail) add_text(stream_, *segment.detail);
    for (size_t value : {start - origin.definition_start, end - origin.definition_start,
                         segment.generated_start, segment.generated_end})
      add_size(stream_, value);
    // The last run of the stream goes on while the same group is met.
    if (group.last_run != MetGroup::kNoRun && group.last_run == runs_.size() - 1) {
      runs_.back().end = stream_.size();
      return;
    }
    runs_.push_back(Run{begin, stream_.size(), MetGroup::kNoRun});
    if (group.last_run == MetGroup::kNoRun)
      group.first_run = runs_.size() - 1;
    else
      runs_[group.last_run].next = runs_.size() - 1;
    group.last_run = runs_.size() - 1;
  }

  // Digests every group: its candidates, then its catalog's key, its id,
  // the length of its line and its reach.
  void finish(const std::vector<std::string>& keys) {
    digests_.assign(by_rank_.size(), std::nullopt);
    std::string tail;
    std::vector<std::string_view> parts;
    for (MetGroup& group : groups_) {
      if (!group.digestible) continue;
      if (group.first.catalog >= keys.size()) {
        group.digestible = false;
        continue;
      }
      parts.clear();
      for (size_t run = group.first_run; run != MetGroup::kNoRun; run = runs_[run].next)
        parts.push_back(std::string_view(stream_).substr(runs_[run].begin,
                                                         runs_[run].end - runs_[run].begin));
      tail.clear();
      tail.push_back('t');
      add_text(tail, keys[group.first.catalog]);
      add_text(tail, group.id);
      add_size(tail, group.line_size);
      add_size(tail, group.reach);
      parts.push_back(tail);
      group.digest = sha256(parts);
      digests_[group.rank] = group.digest;
    }
    std::string().swap(stream_);
    std::vector<Run>().swap(runs_);
  }

  MetGroup* find(const BundleLine* entry) {
    const size_t at = index_of(entry);
    return at == kNone ? nullptr : &groups_[at];
  }

  // The digest of the group of the entry ranked `rank`, once all are
  // digested, if it has one. Kept by rank apart from the groups: the groups
  // are asked for in rank order, which is not the order they were met in.
  std::optional<GroupDigest> digest_of(size_t rank) const {
    return rank < digests_.size() ? digests_[rank] : std::nullopt;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct Run {
    size_t begin, end;  // in stream_
    size_t next;        // the group's next run
  };

  // The group of the entry, by the entry's rank: every entry a candidate
  // of a bundle mapped now names was ranked when the texts were joined,
  // each with a rank of its own.
  size_t index_of(const BundleLine* entry) {
    if (entry->rank >= by_rank_.size()) by_rank_.resize(entry->rank + 1, 0);
    const size_t at = by_rank_[entry->rank];
    if (at == 0) return kNone;
    DRAVO_CHECK(groups_[at - 1].entry == entry);
    return at - 1;
  }

  std::vector<MetGroup> groups_;
  std::vector<size_t> by_rank_;  // a group's index + 1, or 0
  std::vector<std::optional<GroupDigest>> digests_;  // by rank, from finish()
  std::string stream_;
  std::vector<Run> runs_;
};

// Whether `length` bytes from `then_at` in `then` are those from `now_at`
// in `now`.
bool same_text(std::string_view then, size_t then_at, std::string_view now, size_t now_at,
               size_t length) {
  return then_at <= then.size() && length <= then.size() - then_at && now_at <= now.size() &&
         length <= now.size() - now_at &&
         then.substr(then_at, length) == now.substr(now_at, length);
}

// The earlier groups of `bundle` that digest as now, with the same line
// and authored text (see the digest rules in linked_source_maps.h), as they
// move now; marks them taken.
std::vector<MovedGroup> groups_of_same_digest(std::string_view bundle,
                                              const SourceMapTakeOver& take, MetGroups& met,
                                              const BundleTexts& texts, const ProjectGraph& graph,
                                              const LineIndex& lines) {
  std::vector<MovedGroup> groups;
  const MappedBundle& earlier = *take.earlier;
  const std::vector<ParsedCatalogRef>& parses = earlier.catalogs->parses;
  // The groups and the bundle's entries both ascend by internal id.
  const auto& entries = texts.ordered(bundle);
  size_t next = 0;
  for (const MappedBundle::Group& group : earlier.groups) {
    if (!group.digest) continue;
    const std::string& id = (*earlier.storage)[group.begin].internal_id;
    while (next < entries.size() && entries[next].first < id) ++next;
    if (next == entries.size() || entries[next].first != id) continue;
    const BundleLine* entry = entries[next].second;
    MetGroup* now = met.find(entry);
    if (!now || !now->digestible || now->digest != *group.digest) continue;
    // The digests hold the line's length and the reach.
    if (!same_text(take.earlier_text, group.entry_offset, entry->line, 0, entry->line.size()))
      continue;
    const LineColumn entry_at = lines.at(entry->offset);
    if (entry_at.column != group.entry_at.column) continue;
    if (group.catalog >= parses.size() || !parses[group.catalog] ||
        !parses[group.catalog]->source)
      continue;
    const CatalogRecord& catalog = graph.catalogs[now->first.catalog].record;
    const size_t start = now->first.definition_start;
    if (!same_text(*parses[group.catalog]->source, group.definition_start, catalog.source, start,
                   now->reach))
      continue;
    const LineColumn at = line_column(catalog, start);
    if (at.column != group.definition_at.column) continue;
    now->taken = true;
    groups.push_back(MovedGroup{&group, start - group.definition_start,
                                at.line - group.definition_at.line,
                                entry->offset - group.entry_offset,
                                entry_at.line - group.entry_at.line, start, at, entry->offset,
                                entry_at, entry});
  }
  return groups;
}

}  // namespace

template <typename Skip, typename Visit>
I18nResult<void> Linker::for_each_candidate(Skip&& skip, Visit&& visit) const {
  // The shared candidates of record pieces met so far, with their shift
  // and catalog.
  struct PieceHash {
    size_t operator()(const std::tuple<const void*, size_t, size_t>& piece) const {
      const auto& [list, shift, catalog] = piece;
      return std::hash<const void*>{}(list) ^ (shift * 0x9e3779b97f4a7c15) ^
             (catalog * 0xc2b2ae3d27d4eb4f);
    }
  };
  // One node for each shared list met, all let go together.
  std::pmr::monotonic_buffer_resource pieces_arena;
  std::pmr::unordered_set<std::tuple<const void*, size_t, size_t>, PieceHash> met_pieces(
      &pieces_arena);
  // The candidates of a piece view the id and locale of its definition's
  // line: a run of them that views the very same bytes finds its entry once.
  std::string_view found_locale, found_id;
  const BundleLine* found = nullptr;
  auto entry_of = [&](std::string_view locale, std::string_view id) {
    if (id.data() != found_id.data() || id.size() != found_id.size() ||
        locale.data() != found_locale.data() || locale.size() != found_locale.size()) {
      found_locale = locale;
      found_id = id;
      found = texts_.find(locale, id);
    }
    return found;
  };
  for (const Run& run : runs_) {
    if (!run.record) {
      for (size_t at = run.begin; at < run.end; ++at) {
        const Candidate& candidate = candidates_[at];
        const std::string& locale = candidate.generated_locale();
        if (texts_.is_left_out(locale) || skip(locale, candidate.internal_id())) continue;
        if (auto done = visit(CandidateView{candidate.output, candidate.internal_id(),
                                            candidate.catalog, locale, candidate.segment,
                                            candidate.entry},
                              CandidateOrigin{nullptr, 0, candidate.definition->start,
                                              candidate.definition->catalog});
            !done)
          return done;
      }
      continue;
    }
    // A record that names only bundles left out has nothing to map.
    if (texts_.names_only_left_out(*run.record)) continue;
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
          if (!met_pieces.insert({shared, shift, catalog}).second) continue;
          candidates = *shared;
        }
        for (const LinkedLocale::Mapped& mapped : candidates) {
          if (texts_.is_left_out(mapped.generated_locale) ||
              skip(mapped.generated_locale, mapped.internal_id))
            continue;
          const size_t index =
              run.replayed ? catalog_by_key_->at(run.record->catalog_keys[mapped.catalog])
                           : mapped.catalog;
          if (auto done = visit(CandidateView{mapped.output, mapped.internal_id,
                                              &graph_.catalogs[index].record,
                                              mapped.generated_locale, mapped.segment,
                                              entry_of(mapped.generated_locale,
                                                       mapped.internal_id),
                                              shift},
                                CandidateOrigin{&output, p, definition_start, index});
              !done)
            return done;
        }
      }
    }
  }
  return {};
}

I18nResult<std::vector<SourceMapEntry>> Linker::source_maps(
    const StringMap& artifacts, const FormatRegistrySpec& formats, SourceMapTakeOvers* take_overs,
    MappedBundles* made, const std::vector<std::string>* keys) const {
  std::vector<MappedCandidate> candidates;
  std::string texts;  // of the candidates
  std::vector<CandidatePlace> places;
  std::map<std::string_view, LineIndex> lines;  // by bundle locale
  for (const auto& [locale, text] : artifacts)
    if (!texts_.is_left_out(locale)) lines.try_emplace(locale, text);
  // Groups are digested when a locale was linked without a record, now
  // (for the next compile) or then (to take groups over).
  const bool by_digest =
      take_overs && std::any_of(take_overs->begin(), take_overs->end(),
                                [](const auto& take) { return take.second.by_digest; });
  const bool unrecorded_run =
      std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return !run.record; });
  const bool digests = keys && (by_digest || (made && unrecorded_run));
  // Digested, the groups are found by rank: one past the greatest rank of
  // an entry of the bundles mapped.
  size_t ranks = 0;
  if (digests)
    for (const auto& [bundle, index] : lines)
      if (const BundleTexts::Ordered& ordered = texts_.ordered(bundle); !ordered.empty())
        ranks = std::max(ranks, ordered.back().second->rank + 1);
  MetGroups met(ranks);
  size_t met_candidates = 0;
  if (digests) {
    auto digested = for_each_candidate(
        [](std::string_view, std::string_view) { return false; },
        [&](const CandidateView& candidate, const CandidateOrigin& origin) -> I18nResult<void> {
          met.add(candidate, origin);
          ++met_candidates;
          return {};
        });
    if (!digested) return std::unexpected(digested.error());
    met.finish(*keys);
  }
  // A compile that takes nothing over maps every candidate met: room for
  // them all is made at once.
  if (!take_overs || take_overs->empty()) {
    const size_t expected = digests ? met_candidates : candidates_held();
    candidates.reserve(expected);
    places.reserve(expected);
  }
  // The groups taken over, found before anything is mapped: a group that
  // cannot be moved is mapped anew instead.
  std::map<std::string_view, std::vector<MovedGroup>> moved;
  if (take_overs && !take_overs->empty()) {
    std::optional<OutputStarts> starts;  // found when first needed
    for (auto& [bundle, take] : *take_overs) {
      if (!lines.contains(bundle)) continue;
      moved[bundle] =
          take.by_digest
              ? (digests ? groups_of_same_digest(bundle, take, met, texts_, graph_,
                                                 lines.at(bundle))
                         : std::vector<MovedGroup>())
              : movable_groups(bundle, take, lines.at(bundle), starts);
    }
  }
  // Checks a candidate and keeps it, repeats too: a repeat names the same
  // bundle entry and ranges as the candidate it repeats, met before it, so
  // it passes the checks that one passed, and the sort puts it beside it.
  //
  // Its generated range is checked where its entry is made, in the order of
  // the bundle texts, not here, in an order scattered over them. A failure
  // found there is found again among the candidates in the order met, and
  // a candidate failing here has those met before it checked first: the
  // failure reported is the first one met, as though each candidate were
  // checked whole when met.
  auto map = [&](const CandidateView& candidate,
                 const CandidateOrigin& origin) -> I18nResult<void> {
    const SourceMapSegment& segment = candidate.segment;
    auto fail = [&](I18nError error) -> I18nResult<void> {
      if (auto ranges = check_generated_ranges(candidates, artifacts); !ranges) return ranges;
      return std::unexpected(std::move(error));
    };
    if (auto ratified = ratify_format_operation(formats.number, segment.kind, segment.detail);
        !ratified)
      return fail(std::move(ratified.error()));
    if (!candidate.entry)
      return fail(i18n_error("I18N_INTERNAL_SOURCE_MAP", "generated entry " +
                                                             quote_text(candidate.internal_id) +
                                                             " is missing"));
    const auto artifact = artifacts.find(candidate.generated_locale);
    DRAVO_CHECK(artifact != artifacts.end());
    const size_t base = candidate.entry->offset + candidate.internal_id.size() + 3;
    const size_t start = base + segment.generated_start;
    const size_t end = base + segment.generated_end;
    // Authored offsets are met about in the order of their catalog: their
    // lines and columns are found now rather than in the order written.
    const size_t authored_start = segment.authored_start + candidate.shift;
    places.push_back(CandidatePlace{candidate.entry->rank, candidate.catalog, authored_start,
                                    start, candidates.size()});
    const size_t texts_at = texts.size();
    texts.append(candidate.internal_id).append(candidate.output).append(segment.kind);
    if (segment.detail) texts.append(*segment.detail);
    candidates.push_back(MappedCandidate{
        &artifact->first, candidate.entry->offset, authored_start,
        segment.authored_end + candidate.shift, start, end,
        line_column(*candidate.catalog, authored_start), texts_at, candidate.internal_id.size(),
        candidate.output.size(), segment.kind.size(),
        segment.detail ? segment.detail->size() : 0, segment.detail.has_value(), origin});
    return {};
  };
  // The take-over of the bundle of the last candidate asked about: the
  // candidates of one bundle come in long runs.
  std::string_view asked;
  const SourceMapTakeOver* take = nullptr;
  auto take_of = [&](std::string_view bundle) {
    if (take_overs && bundle != asked) {
      asked = bundle;
      auto found = take_overs->find(bundle);
      take = found == take_overs->end() ? nullptr : &found->second;
    }
    return take;
  };
  // A group taken over by the rules of records is known by its id, before
  // its candidates are read; one taken over by digest by its bundle entry.
  auto not_dirty = [&](std::string_view bundle, std::string_view internal_id) {
    const SourceMapTakeOver* of = take_of(bundle);
    return of && !of->by_digest && !of->dirty.contains(std::string_view(internal_id));
  };
  // A record's candidates are read in place: the records outlive the
  // candidates kept, which point into them.
  auto mapped = for_each_candidate(
      not_dirty, [&](const CandidateView& candidate, const CandidateOrigin& origin) {
        if (by_digest && candidate.entry) {
          const MetGroup* group = met.find(candidate.entry);
          if (group && group->taken) return I18nResult<void>();
        }
        return map(candidate, origin);
      });
  if (!mapped) return std::unexpected(mapped.error());
  // Sorted stably by generated locale, internal id, authored path,
  // authored start and generated start as places.
  std::stable_sort(places.begin(), places.end(), place_before);
  drop_repeats(places, candidates, texts);
  // Bundle by bundle, the groups mapped now and those taken over merge in
  // internal-id order, which is the order of ranks within a bundle.
  std::vector<SourceMapEntry> sorted;
  size_t taken_entries = 0;
  for (const auto& [bundle, groups] : moved)
    for (const MovedGroup& group : groups) taken_entries += group.earlier->end - group.earlier->begin;
  sorted.reserve(places.size() + taken_entries);
  size_t next = 0;  // into places
  // A group moves as one definition moves. Two catalogs may share a path
  // (at different precedences) and then an internal id: a group of such
  // an id can hold candidates of both, some of them merged as repeats,
  // so a bundle with one is mapped anew next time by the rules of records.
  std::set<std::string_view> shared_paths;
  std::shared_ptr<MappedBundle::Catalogs> catalogs;
  if (made) {
    shared_paths = paths_of_more_than_one_catalog();
    catalogs = std::make_shared<MappedBundle::Catalogs>();
    catalogs->keys = *keys;
    for (const CatalogInput& catalog : graph_.catalogs) catalogs->parses.push_back(catalog.parsed);
  }
  // The digest of the group of a bundle entry, if it has one.
  auto digest_of = [&](size_t rank) -> std::optional<GroupDigest> {
    if (!digests) return std::nullopt;
    return met.digest_of(rank);
  };
  auto candidate_at = [&](size_t place) -> const MappedCandidate& {
    return candidates[places[place].index];
  };
  // The places are in the order of the entries, the candidates in the
  // order met, which the internal ids' digests scatter over them: the
  // candidate some places on, and its texts a few places later, are
  // brought in while this one is written.
  constexpr size_t kCandidatesAhead = 16, kTextsAhead = 8;
  auto bring_ahead = [&](size_t place) {
    if (place + kCandidatesAhead < places.size()) {
      const char* ahead = reinterpret_cast<const char*>(&candidate_at(place + kCandidatesAhead));
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(MappedCandidate) - 1);
    }
    if (place + kTextsAhead < places.size())
      __builtin_prefetch(texts.data() + candidate_at(place + kTextsAhead).texts_at);
  };
  bool ranges_valid = true;
  for (const auto& [bundle, text] : artifacts) {
    if (texts_.is_left_out(bundle)) continue;
    const LineIndex& bundle_lines = lines.at(bundle);
    std::shared_ptr<MappedBundle> noted;
    const std::vector<MovedGroup>* taken = nullptr;
    std::vector<SourceMapEntry>* storage = nullptr;
    if (auto found = moved.find(bundle); found != moved.end()) {
      taken = &found->second;
      storage = take_overs->find(bundle)->second.earlier->storage.get();
    }
    if (made) {
      noted = std::make_shared<MappedBundle>();
      noted->catalogs = catalogs;
      const BundleTexts::Ordered& ordered = texts_.ordered(bundle);
      const size_t end = ordered.empty() ? 0 : ordered.back().second->rank + 1;
      noted->groups.reserve(groups_below(places, next, end) + (taken ? taken->size() : 0));
    }
    size_t t = 0;  // into taken
    while (true) {
      const bool fresh = next < places.size() && candidate_at(next).bundle == &bundle;
      const bool earlier = taken && t < taken->size();
      if (!fresh && !earlier) break;
      const size_t begin = sorted.size();
      if (fresh && (!earlier || candidate_at(next).internal_id(texts) <
                                    (*storage)[(*taken)[t].earlier->begin].internal_id)) {
        // The candidates of a bundle entry, which its rank tells.
        const size_t first = next;
        const MappedCandidate& opening = candidate_at(next);
        const std::string id(opening.internal_id(texts));
        for (; next < places.size() && places[next].rank == places[first].rank; ++next) {
          bring_ahead(next);
          const MappedCandidate& candidate = candidate_at(next);
          ranges_valid = ranges_valid && generated_range_is_valid(candidate.generated_start,
                                                                  candidate.generated_end, text);
          const LineColumn generated = bundle_lines.at(candidate.generated_start);
          sorted.push_back(SourceMapEntry{
              std::string(candidate.output(texts)), id, places[next].catalog->path,
              candidate.authored_start, candidate.authored_end, candidate.authored.line,
              candidate.authored.column, bundle, candidate.generated_start,
              candidate.generated_end, generated.line, generated.column,
              std::string(candidate.kind(texts)), candidate.detail(texts)});
        }
        if (!noted) continue;
        const CandidateOrigin& origin = opening.origin;
        const bool by_records = origin.output && one_definition(candidates, places, first, next) &&
                                !shared_paths.contains(sorted[begin].authored_path);
        if (!by_records && !digests) {
          noted.reset();
          continue;
        }
        MappedBundle::Group group{begin,
                                  sorted.size(),
                                  by_records ? *origin.output : nullptr,
                                  origin.piece,
                                  origin.catalog,
                                  origin.definition_start,
                                  {},
                                  opening.entry_offset,
                                  {},
                                  digest_of(places[first].rank)};
        group.definition_at =
            line_column(graph_.catalogs[origin.catalog].record, origin.definition_start);
        group.entry_at = bundle_lines.at(opening.entry_offset);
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
      if (!noted) continue;
      if (!digests) {
        noted->groups.push_back(MappedBundle::Group{
            begin, sorted.size(), move.earlier->output, move.earlier->piece,
            move.earlier->catalog, move.definition_start, move.definition_at,
            move.entry_offset, move.entry_at, std::nullopt});
        continue;
      }
      // Taken over by digest: noted from its candidates of now.
      const MetGroup* now = met.find(move.entry);
      const bool by_records =
          now->first.output && !shared_paths.contains(sorted[begin].authored_path);
      noted->groups.push_back(MappedBundle::Group{
          begin, sorted.size(), by_records ? *now->first.output : nullptr, now->first.piece,
          now->first.catalog, move.definition_start, move.definition_at, move.entry_offset,
          move.entry_at, now->digest});
    }
    if (noted) made->insert_or_assign(bundle, std::move(noted));
  }
  if (!ranges_valid) {
    auto ranges = check_generated_ranges(candidates, artifacts);
    DRAVO_CHECK(!ranges);
    return std::unexpected(std::move(ranges.error()));
  }
  return sorted;
}

// How many candidates the linker and the records it met hold: the shared
// lists of record pieces, met once each, are not counted.
size_t Linker::candidates_held() const {
  size_t held = 0;
  for (const Run& run : runs_) {
    if (!run.record) {
      held += run.end - run.begin;
      continue;
    }
    if (texts_.names_only_left_out(*run.record)) continue;
    for (const auto& output : run.record->outputs) held += output->mapped.size();
  }
  return held;
}

// The authored paths that more than one catalog of the compile has.
std::set<std::string_view> Linker::paths_of_more_than_one_catalog() const {
  std::set<std::string_view> paths, shared;
  for (const CatalogInput& catalog : graph_.catalogs)
    if (!paths.insert(catalog.record.path).second) shared.insert(catalog.record.path);
  return shared;
}

Linker::OutputStarts Linker::output_starts() const {
  OutputStarts starts;
  for (const Run& run : runs_) {
    if (!run.record || texts_.names_only_left_out(*run.record)) continue;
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

// The groups of the earlier entries of `bundle` that are not dirty, as
// they move now; a group that cannot be moved becomes dirty.
std::vector<MovedGroup> Linker::movable_groups(std::string_view bundle, SourceMapTakeOver& take,
                                               const LineIndex& lines,
                                               std::optional<OutputStarts>& starts) const {
  std::vector<MovedGroup> groups;
  const MappedBundle& earlier = *take.earlier;
  // The groups and the bundle's entries both ascend by internal id: the
  // entry of each group is found walking beside them.
  const auto& entries = texts_.ordered(bundle);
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

std::optional<MovedGroup> Linker::move_group(const MappedBundle& earlier,
                                             const MappedBundle::Group& group,
                                             const BundleLine* entry, const LineIndex& lines,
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
                    entry_at,
                    entry};
}


using LinkedLocales = std::map<std::string, std::shared_ptr<const LinkedLocale>, std::less<>>;

// Takes out of `previous` the source maps of every bundle that is mapped
// anew, and notes in those it can take over the internal ids of the
// candidates of every output record that only one of `previous` and `now`
// holds for a locale (see the rules in linked_source_maps.h).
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


// Takes out of `previous` the source maps of every bundle, to be taken over
// by digest (see the digest rules in linked_source_maps.h).
SourceMapTakeOvers source_map_take_overs_by_digest(LinkMemo& previous) {
  SourceMapTakeOvers take_overs;
  for (auto& [bundle, mapped] : previous.mapped) {
    const auto text = previous.artifacts ? previous.artifacts->find(bundle)
                                         : StringMap::const_iterator();
    const bool whole =
        previous.artifacts && text != previous.artifacts->end() && mapped->storage &&
        mapped->catalogs &&
        std::all_of(mapped->groups.begin(), mapped->groups.end(),
                    [&](const MappedBundle::Group& group) {
                      return group.begin < group.end && group.end <= mapped->storage->size();
                    });
    if (!whole) continue;
    SourceMapTakeOver& take = take_overs[bundle];
    take.earlier = std::move(mapped);
    take.by_digest = true;
    take.earlier_text = text->second;
  }
  previous.mapped.clear();
  return take_overs;
}


void keep_source_maps(LinkMemo& memo, std::vector<SourceMapEntry> entries) {
  auto storage = std::make_shared<std::vector<SourceMapEntry>>(std::move(entries));
  for (auto& [bundle, mapped] : memo.mapped)
    if (!mapped->storage) mapped->storage = storage;
}

}  // namespace dravo::i18n
