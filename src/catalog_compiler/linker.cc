#include "catalog_compiler/linker.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "common/panic.h"

namespace dravo::i18n {
namespace {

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

// Whether every message of a noted output was linked before it: its
// pieces then share their candidates, and any output noted later for the
// same resolution notes the same.
bool reached_only(const LinkedLocale::Output& noted) {
  return std::all_of(noted.pieces.begin(), noted.pieces.end(),
                     [](const LinkedLocale::Output::Piece& piece) {
                       return piece.term() || piece.shared();
                     });
}

std::vector<std::string> without_repeats(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

void Linker::expect(const LocaleChain& chain) {
  const size_t resolving = chain.resolution_class();
  if (shared_resolutions_.size() <= resolving) shared_resolutions_.resize(resolving + 1);
  ++shared_resolutions_[resolving].expected;
}

void Linker::forget_definitions() {
  shared_resolutions_.clear();
  linked_definitions_.clear();
  for (LinkedDefinition* linked : definitions_made_)
    if (linked) std::destroy_at(linked);
  definitions_made_.clear();
  definition_arena_.release();
  pattern_references_.clear();
}

I18nResult<void> Linker::link_locale(const LocaleChain& chain,
                                     const std::vector<OutputKey>& outputs,
                                     LocaleManifest& manifest, LinkedLocale* record,
                                     const std::vector<std::string>* catalog_keys,
                                     const OutputReuse* earlier, bool* as_earlier) {
  // The entries made, in the order of the outputs, which is about that of
  // their shown keys; the manifest takes them with one sort at the end.
  std::vector<LocaleManifest::value_type> made;
  made.reserve(outputs.size());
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
  // The resolutions of the locale's class, kept while other locales of the
  // class are still to be linked.
  const size_t resolving = chain.resolution_class();
  if (shared_resolutions_.size() <= resolving) shared_resolutions_.resize(resolving + 1);
  ClassResolutions& shared = shared_resolutions_[resolving];
  const bool keep = shared.expected > 1;
  if (keep) shared.by_rank.resize(outputs.size());
  OnScopeExit counted([&shared] {
    if (shared.expected > 0 && --shared.expected == 0)
      std::vector<std::optional<SharedResolution>>().swap(shared.by_rank);
  });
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
            take_over(*earlier, before, first_piece, key, made, kept, same, next_entry);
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
    const size_t rank = &key - outputs.data();
    SharedResolution* taken = nullptr;
    if (rank < shared.by_rank.size() && shared.by_rank[rank] &&
        shared.by_rank[rank]->recorded == (record != nullptr))
      taken = &*shared.by_rank[rank];
    // The output as a locale of the class noted it, when this locale would
    // note the very same (see SharedResolution::noted).
    std::shared_ptr<const LinkedLocale::Output> same_output = taken ? taken->noted : nullptr;
    ResolutionReads reads;
    std::shared_ptr<LinkedLocale::Output> noted;
    if (record && !same_output) noted = std::make_shared<LinkedLocale::Output>();
    noting_ = noted.get();
    table_requests_.keys.clear();
    table_requests_.held.clear();
    note_table_requests(graph_, noted ? &table_requests_ : nullptr);
    std::optional<SharedResolution> worked;
    if (!taken) {
      auto resolved = resolve_checked(chain, key, rank, contract, record ? &reads : nullptr);
      if (!resolved) return std::unexpected(std::move(resolved.error()));
      worked.emplace();
      worked->resolution = std::move(*resolved);
      worked->recorded = record != nullptr;
    }
    SharedResolution& now = taken ? *taken : *worked;
    const OutputResolution& resolution = now.resolution;
    // A taken resolution's definitions were all linked with it: linking
    // them again only reaches them, which matters to what a record notes.
    if (!taken || noted) {
      if (noted) noted->pieces.reserve(resolution.messages.size() + resolution.terms.size());
      if (auto linked = link_messages(key, resolution, now.internal_id); !linked) return linked;
      if (auto linked = link_terms(key, resolution); !linked) return linked;
      note_linked(resolution);
    }
    auto entry = manifest_entry(key, resolution, now.internal_id, std::move(*interface),
                                std::move(contract));
    if (!entry) return std::unexpected(std::move(entry.error()));
    std::string shown = display_output_key(key);
    if (same) {
      auto then = earlier->manifest->find(shown);
      same = then != earlier->manifest->end() && then->second == *entry;
    }
    made.emplace_back(std::move(shown), std::move(*entry));
    ++linked_;
    if (record && same_output) {
      for (const LinkedLocale::Output::Piece& piece : same_output->pieces)
        record->starts.push_back(piece.start());
      record->outputs.push_back(std::move(same_output));
    } else if (record) {
      noted->key = key;
      if (taken) {
        // A locale of the class noted these of the same resolution, which
        // asked for the same tables in the same order.
        noted->message_reads = taken->message_reads;
        noted->term_reads = taken->term_reads;
        noted->table_requests = taken->table_requests;
        noted->other_requests = taken->other_requests;
      } else {
        noted->message_reads = message_ids(reads);
        note_requests(*noted, resolution);
        noted->term_reads = without_repeats(std::move(reads.terms));
      }
      for (const LinkedLocale::Output::Piece& piece : noted->pieces)
        record->starts.push_back(piece.start());
      if (keep && reached_only(*noted)) now.noted = noted;
      if (worked && keep) {
        worked->message_reads = noted->message_reads;
        worked->term_reads = noted->term_reads;
        worked->table_requests = noted->table_requests;
        worked->other_requests = noted->other_requests;
      }
      record->outputs.push_back(std::move(noted));
    }
    if (worked && keep) shared.by_rank[rank] = std::move(worked);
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
    for (auto& [shown, entry] : kept) made.emplace_back(std::move(shown), *entry);
  manifest.merge(std::move(made));
  if (as_earlier) *as_earlier = same;
  return {};
}

bool Linker::records_pay(const LocaleChain& chain, const std::vector<OutputKey>& outputs,
                         const LinkSettings& settings) {
  pattern_references_.number(outputs);
  const size_t resolving = chain.resolution_class();
  if (records_pay_.size() <= resolving) records_pay_.resize(resolving + 1);
  std::optional<bool>& known = records_pay_[resolving];
  if (!known) known = count_records_pay(chain, outputs, settings);
  return *known;
}

bool Linker::count_records_pay(const LocaleChain& chain, const std::vector<OutputKey>& outputs,
                               const LinkSettings& settings) {
  constexpr size_t kMost = std::numeric_limits<size_t>::max() / 2;
  const size_t per_output = std::min(settings.reach_per_output, kMost / (outputs.size() + 1));
  const size_t limit = std::min(per_output * outputs.size(), kMost) +
                       std::min(settings.reach_slack, kMost);
  return count_reach(graph_, chain, outputs, pattern_references_, limit) <= limit;
}

// Selects the output's definitions in the first candidate that has them
// all, and checks them against its contract. Without `reads` (nothing is
// recorded), the walks take the summaries of definitions linked before
// (resolve_public_messages with `shared`): the checks then read those
// summaries for what they stand for, and the Slot check takes summaries
// alike (check_required_slots). Whenever that does not decide, or a check
// fails, the output is resolved and checked again walking everything,
// which fails first where linking fails and asks for nothing new, as the
// shared walk asked for what that walk asks for, in the same order, and
// nothing else.
I18nResult<OutputResolution> Linker::resolve_checked(const LocaleChain& chain,
                                                     const OutputKey& key, size_t rank,
                                                     const Contract& contract,
                                                     ResolutionReads* reads) {
  if (!reads) {
    auto shared =
        resolve_public_messages(graph_, chain, key, rank, pattern_references_, nullptr, true);
    if (!shared && !shared_walk_undecided(shared.error()))
      return std::unexpected(std::move(shared.error()));
    if (shared && !shared->partial) {
      if (auto checked = check_resolution(key, *shared, contract, true); !checked)
        return std::unexpected(std::move(checked.error()));
      return shared;
    }
    if (shared && shared_references_fit(*shared, contract) &&
        check_translation_references(graph_, key, *shared, contract) &&
        check_required_slots(graph_, key, *shared, contract, pattern_references_, true, true))
      return shared;
  }
  auto resolution = resolve_public_messages(graph_, chain, key, rank, pattern_references_, reads);
  if (!resolution) return resolution;
  if (auto checked = check_resolution(key, *resolution, contract, !reads); !checked)
    return std::unexpected(std::move(checked.error()));
  return resolution;
}

// With `keep`, the Slot check keeps what it found below each definition
// for the shared walks.
I18nResult<void> Linker::check_resolution(const OutputKey& key,
                                          const OutputResolution& resolution,
                                          const Contract& contract, bool keep) {
  if (auto checked = check_translation_references(graph_, key, resolution, contract); !checked)
    return checked;
  return check_required_slots(graph_, key, resolution, contract, pattern_references_, keep);
}

// Notes, for the output being recorded, a pattern whose candidates were
// just added to its own, or are shared.
void Linker::note_piece(std::shared_ptr<const LinkedLocale::Definition> definition, bool shares) {
  const std::vector<LinkedLocale::Mapped>* shared = shares ? definition->shared.get() : nullptr;
  noting_->pieces.push_back(
      LinkedLocale::Output::Piece{std::move(definition), shared, noting_->mapped.size()});
}

Linker::LinkedDefinitions& Linker::definitions_of(const std::string& bundle) {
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
void Linker::add_candidates(const Reached& reached, const OutputKey& output, size_t index,
                            bool term) {
  // Without a record, a definition reached again has its candidates: it
  // is not read.
  if (!noting_ && !reached.fresh) return;
  LinkedDefinition& linked = *reached.linked;
  // What the candidates name of their definition's line.
  const std::string& id = linked.id();
  const std::string& locale = linked.definition->line.bundle_locale;
  if (noting_) {
    // The first output to reach a message, and every output that reaches
    // a term, hold its candidates themselves; the later outputs reaching
    // a message share one list of them.
    if (term) {
      const std::string shown = display_output_key(output);
      if (linked.in_candidates) {
        for (size_t at = linked.first_begin; at < linked.first_end; ++at)
          noting_->mapped.push_back({shown, id, index, locale, candidates_[at].segment});
        return note_piece(linked.definition, false);
      }
      for (const SourceMapSegment& segment : linked.segments)
        noting_->mapped.push_back({shown, id, index, locale, segment});
      return note_piece(linked.definition, false);
    }
    if (reached.fresh) {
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
      // The output that compiled it was noted, or was an output of a
      // locale not recorded.
      DRAVO_CHECK(linked.first != nullptr || linked.in_candidates);
      std::vector<LinkedLocale::Mapped> shared;
      if (linked.first) {
        const auto begin = linked.first->mapped.begin();
        shared.assign(begin + linked.first_begin, begin + linked.first_end);
      } else {
        for (size_t at = linked.first_begin; at < linked.first_end; ++at) {
          const Candidate& candidate = candidates_[at];
          shared.push_back({candidate.output, id, linked.definition->catalog,
                            candidate.generated_locale(), candidate.segment});
        }
      }
      linked.definition->shared =
          std::make_shared<const std::vector<LinkedLocale::Mapped>>(std::move(shared));
    }
    return note_piece(linked.definition, true);
  }
  const CatalogRecord& catalog = graph_.catalogs[index].record;
  // Without records, only a record made later reads them, from here.
  linked.in_candidates = true;
  linked.first_begin = candidates_.size();
  for (SourceMapSegment& segment : linked.segments)
    candidates_.push_back(Candidate{display_output_key(output), linked.definition, &catalog,
                                    std::move(segment), linked.entry});
  linked.first_end = candidates_.size();
  std::vector<SourceMapSegment>().swap(linked.segments);
}

// Links the messages the output reaches; `output_id` receives the
// internal id of the output's own message.
I18nResult<void> Linker::link_messages(const OutputKey& output,
                                       const OutputResolution& resolution,
                                       std::string& output_id) {
  LinkedDefinitions& linked_here = definitions_of(resolution.bundle_locale);
  std::vector<LinkedDefinition*>& by_rank = linked_here.by_rank;
  const SelectedMessage* own = resolution.find(output);
  // Compiling a definition reads the ids of the messages it references
  // and its pattern's elements, which lie apart from one another: the ids
  // of those linked before and the elements of those to be compiled are
  // brought in together first.
  for (const SelectedMessage& selected : resolution.messages) {
    if (selected.rank < by_rank.size() && by_rank[selected.rank])
      __builtin_prefetch(linked_here.ids_by_rank[selected.rank].data());
    else if (!selected.pattern->elements.empty())
      __builtin_prefetch(selected.pattern->elements.data());
  }
  for (const SelectedMessage& selected : resolution.messages) {
    const OutputKey& key = selected.key();
    const size_t index = selected.catalog;
    const size_t rank = selected.rank;
    const DefinitionKey definition{index, selected.pattern};
    // A bundle selects one definition per output, and an output's key
    // tells its pattern: a numbered output's is the one at its rank.
    LinkedDefinition** slot;
    if (rank != OutputNode::kUnnumbered) {
      if (by_rank.size() <= rank) {
        by_rank.resize(rank + 1, nullptr);
        linked_here.ids_by_rank.resize(rank + 1);
      }
      slot = &by_rank[rank];
    } else {
      slot = &linked_here.by_key.try_emplace(definition, nullptr).first->second;
    }
    auto linked = link_definition(
        *slot, definition, resolution.bundle_locale, key.id, false,
        [&]() -> I18nResult<std::pair<std::string, CompiledPattern>> {
          const CatalogInput& catalog = graph_.catalogs[index];
          // The resolution asked for the table of every message it
          // selected: asking again reads what it built and notes nothing new.
          auto table = owner_source_parameter_table(graph_, key, selected.node->table);
          if (!table) return std::unexpected(std::move(table.error()));
          auto compiled = compile_pattern(*selected.pattern, key, index, resolution, graph_,
                                          **table, pattern_references_, linked_here.ids_by_rank);
          if (!compiled) return std::unexpected(std::move(compiled.error()));
          std::string unkept;
          return std::pair(std::string(pattern_references_.internal_id(
                               selected, resolution.bundle_locale, catalog.record, unkept)),
                           std::move(*compiled));
        });
    if (!linked) return std::unexpected(std::move(linked.error()));
    if (linked->fresh) {
      linked->linked->definition->attribute = key.attribute;
      if (rank != OutputNode::kUnnumbered) linked_here.ids_by_rank[rank] = linked->linked->id();
    }
    add_candidates(*linked, key, index, false);
    if (&selected == own)
      output_id = rank != OutputNode::kUnnumbered ? linked_here.ids_by_rank[rank]
                                                  : std::string_view(linked->linked->id());
  }
  // Outputs are linked in rank order: the id of the output some ranks on
  // is brought in while this one is written.
  constexpr size_t kIdsAhead = 8;
  if (own && own->rank != OutputNode::kUnnumbered &&
      own->rank + kIdsAhead < linked_here.ids_by_rank.size() &&
      !linked_here.ids_by_rank[own->rank + kIdsAhead].empty())
    __builtin_prefetch(linked_here.ids_by_rank[own->rank + kIdsAhead].data());
  return {};
}

I18nResult<void> Linker::link_terms(const OutputKey& output, const OutputResolution& resolution) {
  static const Contract kNoParameters;
  LinkedDefinitions& linked_here = definitions_of(resolution.bundle_locale);
  for (const auto& [index, term] : resolution.terms) {
    const fluent::Pattern& pattern = graph_.catalogs[index].parsed->terms.at(term).value;
    LinkedDefinition*& slot =
        linked_here.by_key.try_emplace({index, &pattern}, nullptr).first->second;
    auto linked = link_definition(
        slot, {index, &pattern}, resolution.bundle_locale, term, true,
        [&]() -> I18nResult<std::pair<std::string, CompiledPattern>> {
          auto compiled =
              compile_pattern(pattern, output, index, resolution, graph_, kNoParameters,
                              pattern_references_, linked_here.ids_by_rank);
          if (!compiled) return std::unexpected(std::move(compiled.error()));
          return std::pair(term_id(resolution.bundle_locale, term, index), std::move(*compiled));
        });
    if (!linked) return std::unexpected(std::move(linked.error()));
    add_candidates(*linked, output, index, true);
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
I18nResult<Linker::Reached> Linker::link_definition(LinkedDefinition*& slot,
                                                    const DefinitionKey& key,
                                                    const std::string& bundle,
                                                    const std::string& name, bool term,
                                                    Compile&& compile) {
  if (slot) return Reached{slot, false};
  auto compiled = compile();
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  auto& [id, pattern] = *compiled;
  auto definition = std::make_shared<LinkedLocale::Definition>(LinkedLocale::Definition{
      LinkedLocale::Line{bundle, std::move(id), nullptr, term}, key.first, std::string(name),
      std::nullopt, 0, nullptr, {}});
  // The line is one block held by the definition, not a block of its own
  // shared apart from it.
  std::string& line = definition->text;
  line.reserve(definition->line.internal_id.size() + pattern.text.size() + 4);
  line.append(definition->line.internal_id).append(" = ").append(pattern.text).push_back('\n');
  definition->line.line = std::shared_ptr<const std::string>(std::shared_ptr<const void>(), &line);
  const std::shared_ptr<const std::string> shared(definition, &line);
  auto entered = texts_.enter(definition->line, &shared);
  if (!entered) return std::unexpected(std::move(entered.error()));
  std::optional<size_t> start =
      definition_start(*graph_.catalogs[key.first].parsed, term, definition->id);
  DRAVO_CHECK(start.has_value());
  definition->start = *start;
  LinkedDefinition*& made = definitions_made_.emplace_back(nullptr);
  made = std::pmr::polymorphic_allocator<>(&definition_arena_)
             .new_object<LinkedDefinition>(LinkedDefinition{
                 std::move(definition), std::move(pattern.segments), *entered});
  slot = made;
  return Reached{slot, true};
}

// Notes in the output's record the table requests of linking it: the
// first pieces are its messages, in the order of the resolution, whose
// nodes' keys the walks asked with.
void Linker::note_requests(LinkedLocale::Output& noted, const OutputResolution& resolution) {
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

// Every output that uses a term names it alike: its id is digested once.
const std::string& Linker::term_id(const std::string& bundle_locale, const std::string& term,
                                   size_t catalog) {
  auto [it, inserted] = term_ids_.try_emplace(std::tuple(bundle_locale, term, catalog));
  if (inserted) it->second = internal_term_id(bundle_locale, term, graph_.catalogs[catalog].record);
  return it->second;
}

I18nResult<ManifestEntry> Linker::manifest_entry(const OutputKey& key,
                                                 const OutputResolution& resolution,
                                                 std::string internal_id,
                                                 ParameterInterface interface,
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
I18nResult<void> Linker::fill_definition_place(ManifestEntry& entry,
                                              const OutputKey& key) const {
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

}  // namespace dravo::i18n
