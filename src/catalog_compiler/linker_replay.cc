// Replay and take-over: a later compile entering what an earlier one
// linked, for a whole locale whose inputs did not change (replay) or for
// one output of a relinked locale whose reads did not change (take_over,
// under the rules in link_reuse.h).
#include "catalog_compiler/linker.h"

namespace dravo::i18n {

I18nResult<void> Linker::replay(const LinkedLocale& record,
                                const std::map<std::string_view, size_t>& catalog_by_key) {
  // The records outlive the linker: their lines are entered in place.
  // Each output's interfaces are walked where linking it would walk them
  // (rewalk_linked_output).
  for (const auto& output : record.outputs) {
    if (auto walked = rewalk_linked_output(graph_, output->key, output->table_request_keys());
        !walked)
      return walked;
    for (const auto& piece : output->pieces) {
      if (auto entered = texts_.wait_or_enter(piece.line()); !entered) return entered;
    }
  }
  catalog_by_key_ = &catalog_by_key;
  runs_.push_back(Run{&record, 0, 0, true});
  linked_ += record.linked;
  return {};
}

// Enters an output's lines as they were entered when it was linked. The
// records outlive the linker: the lines are entered in place.
I18nResult<void> Linker::enter_lines(const LinkedLocale::Output& output) {
  for (const auto& piece : output.pieces)
    if (auto entered = texts_.enter(piece.line()); !entered)
      return std::unexpected(std::move(entered.error()));
  return {};
}

// Enters the output at `at` as the earlier record holds it, and shares it
// with the record made now, when it read nothing that changed; false when
// it must be linked. `first_piece` is where its pieces begin in the
// earlier record's starts; a remade manifest entry goes to `entries`, one
// taken over as it was to `kept`; `next_entry`, where its manifest entry is
// looked for first, is left after the entry found.
I18nResult<bool> Linker::take_over(const OutputReuse& earlier, size_t at, size_t first_piece,
                                   const OutputKey& key,
                                   std::vector<LocaleManifest::value_type>& entries,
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
    entries.emplace_back(std::move(shown), std::move(*remade));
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
I18nResult<std::optional<ManifestEntry>> Linker::remake_manifest_entry(
    const OutputReuse& earlier, const LinkedLocale::Output& output, const OutputKey& key,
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

}  // namespace dravo::i18n
