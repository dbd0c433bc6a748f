/*
 * Turns the checked catalogs of one compile into a compile result, linking each active locale in
 * ascending order. It validates the project graph, indexes every catalog's lines, numbers the
 * locales and builds their fallback chains. It then resolves the parameter interfaces, diagnostics
 * and public outputs, or carries them over from `previous`. Each locale is linked plainly,
 * replayed from a record whose digest matches, linked without a record when records do not pay, or
 * linked into a new record. The linker then settles the artifacts and builds source maps, the
 * revision is digested on request, and the records and what was reused go to `next` and `reuse`.
 */
#include "catalog_compiler/catalog_linker.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "catalog_compiler/catalog_compiler.h"
#include "catalog_compiler/link_reuse.h"
#include "catalog_compiler/linked_source_maps.h"
#include "catalog_compiler/linker.h"
#include "catalog_compiler/locale_chains.h"
#include "catalog_compiler/param_interfaces.h"
#include "catalog_compiler/translation_checks.h"
#include "common/panic.h"
#include "common/sha256.h"

namespace dravo::i18n {

I18nResult<CompileResult> link_compile_output(const CompileRequest& request,
                                              std::vector<CatalogInput> working_list,
                                              std::string formats_revision,
                                              const CacheCounters& counters,
                                              LinkMemo* previous, LinkMemo* next,
                                              LinkReuse* reuse, RevisionStep revision,
                                              const LinkSettings& settings) {
  // `working_list` is consumed here. `next` and `reuse` are only assigned at the very end, so
  // every early error return leaves both untouched.
  auto graph = validate_project_graph(request.packages, request.fallbacks, std::move(working_list));
  if (!graph) return std::unexpected(std::move(graph.error()));
  // Lines are indexed with the catalog's parse when it has one, before any linking reads them.
  for (CatalogInput& catalog : graph->catalogs) {
    if (catalog.parsed)
      index_lines(catalog.record, *catalog.parsed);
    else
      index_lines(catalog.record);
  }
  // The set drops repeated locales and orders the rest, so each locale is numbered, chained and
  // linked once: ["fr", "de", "fr"] links de, then fr.
  std::set<std::string> locales(request.active_locales.begin(), request.active_locales.end());
  for (const std::string& locale : locales) add_locale_number(*graph, locale);
  LocaleChains chains(*graph);

  CompileResult result;
  Linker linker(*graph);
  std::map<std::string_view, size_t> catalog_by_key;
  // Records name catalogs by key, so every catalog must have a key of its
  // own: link-unit catalogs have none, and a request may name one twice.
  std::vector<std::string> keys;
  // Records are kept only with a `next` memo and only when no catalog has `source_is_layout` set.
  bool remember =
      next && std::none_of(graph->catalogs.begin(), graph->catalogs.end(),
                           [](const CatalogInput& catalog) { return catalog.record.source_is_layout; });
  SharedLinkInputs shared;
  if (remember) {
    shared = shared_link_inputs(*graph, request.packages);
    for (const CatalogInput& catalog : graph->catalogs) keys.push_back(catalog_cache_key(catalog.record));
    for (size_t i = 0; i < keys.size(); ++i) catalog_by_key.emplace(keys[i], i);
    // emplace keeps the first index of a repeated key, so the map comes out smaller than `keys`
    // and records are dropped: keys a, b, a give a map of two against three keys.
    remember = catalog_by_key.size() == keys.size();
  }
  LinkMemo nothing_linked;
  // A memo without manifests counts as no earlier compile. Pointing at an empty memo lets the code
  // below read `previous` without null checks, and its empty `locales` means nothing is replayed.
  if (!previous || !previous->manifests) previous = &nothing_linked;
  LinkMemo records;
  if (remember) {
    records.interfaces_digest = interface_inputs_digest(*graph, shared, keys);
    // The earlier interface cache goes back into the graph only when its inputs digest equally.
    if (previous->interfaces && previous->interfaces_digest == records.interfaces_digest)
      carry_over_interfaces(*graph, previous->interfaces);
  }
  // The parameter diagnostics read what the parameter interfaces read: with
  // the same inputs, they are those of the compile that left `previous`
  // (which did not fail on them).
  // So do the public outputs.
  std::shared_ptr<const std::vector<CompilerDiagnostic>> diagnostics;
  std::shared_ptr<const std::vector<OutputKey>> public_outputs;
  // Both earlier lists are needed, and the interfaces digest must be equal. Otherwise the
  // parameter types are resolved anew, and a failure ends the compile.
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
  // Every chain is computed and passed to `expect` before any locale is linked. The second loop
  // walks `chain_of` in the same set order through `next_chain`.
  std::vector<LocaleChain> chain_of;
  chain_of.reserve(locales.size());
  for (const std::string& locale : locales) {
    chain_of.push_back(chains.of(find_locale_number(*graph, locale)));
    linker.expect(chain_of.back());
  }
  auto next_chain = chain_of.begin();
  for (const std::string& locale : locales) {
    const LocaleChain& chain = *next_chain++;
    // Without records, each locale is linked plainly and its full manifest goes into the result.
    if (!remember) {
      LocaleManifest manifest;
      if (auto linked = linker.link_locale(chain, outputs, manifest); !linked)
        return std::unexpected(std::move(linked.error()));
      result.manifest.emplace(locale, std::move(manifest));
      continue;
    }
    std::string digest = locale_digest(*graph, shared, keys, chain);
    auto kept = previous->locales.find(locale);
    // An equal digest replays the kept record: `catalog_by_key` maps the record's catalog keys to
    // this compile's indexes. The result holds an empty manifest for the locale, and the new memo
    // shares the same record object.
    if (kept != previous->locales.end() && kept->second->digest == digest) {
      if (auto replayed = linker.replay(*kept->second, catalog_by_key); !replayed)
        return std::unexpected(std::move(replayed.error()));
      result.manifest.emplace(locale, LocaleManifest());
      records.locales.emplace(locale, kept->second);
      reused.locales.insert(locale);
      continue;
    }
    // When records do not pay, the locale gets no record, and `unrecorded` later stops bundle
    // reuse for this compile and the next.
    if (!linker.records_pay(chain, outputs, settings)) {
      // Linked as a compile that keeps no records links it.
      LocaleManifest manifest;
      if (auto linked = linker.link_locale(chain, outputs, manifest); !linked)
        return std::unexpected(std::move(linked.error()));
      result.manifest.emplace(locale, std::move(manifest));
      records.unrecorded = true;
      continue;
    }
    std::optional<OutputReuse> earlier;
    // A changed locale with an earlier record may still take outputs over. `diffs` is shared by
    // every locale that gets this far.
    if (kept != previous->locales.end())
      earlier = output_reuse(*graph, shared, chain, keys, records.interfaces_digest, *kept->second,
                             *previous, locale, diffs);
    auto record = std::make_shared<LinkedLocale>();
    record->digest = std::move(digest);
    // The record is given its digest and link inputs before linking, and the linker then fills it
    // through `record.get()`.
    note_link_inputs(*graph, shared, chain, records.interfaces_digest, *record);
    LocaleManifest manifest;
    bool as_earlier = false;
    if (auto linked = linker.link_locale(chain, outputs, manifest, record.get(), &keys,
                                         earlier ? &*earlier : nullptr, &as_earlier);
        !linked)
      return std::unexpected(std::move(linked.error()));
    // The record shares the graph's interface cache as it stands right after this locale was
    // linked.
    record->interfaces = graph->interface_cache;
    records.locales.emplace(locale, std::move(record));
    // A manifest equal to the earlier one, whether reported by the linker or found by comparison,
    // is left empty in the result, as for a replayed locale.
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
  // A locale linked without a record may have filled any bundle, then or
  // now: no bundle is known to come out as then, and source maps are taken
  // over by digest alone.
  const bool recorded = remember && !records.unrecorded && !previous->unrecorded;
  if (recorded) reused.bundles = unchanged_bundles(*previous, records.locales, request.formats);
  linker.leave_out(&reused.bundles);
  // `previous->artifacts` may be null here, when `previous` is the empty memo.
  if (auto settled = linker.settle(previous->artifacts); !settled)
    return std::unexpected(std::move(settled.error()));
  result.artifacts = linker.artifacts(previous->artifacts);
  SourceMapTakeOvers take_overs;
  // Source maps are taken over only when the format registry is unchanged. With full records they
  // are taken over by group, when some locale went unrecorded by digest alone, and otherwise not
  // at all.
  if (recorded && previous->formats == request.formats)
    take_overs = source_map_take_overs(*previous, records.locales, reused.bundles, keys);
  else if (remember && previous->formats == request.formats)
    take_overs = source_map_take_overs_by_digest(*previous);
  auto maps = linker.source_maps(result.artifacts, request.formats, &take_overs,
                                 remember && next ? &records.mapped : nullptr, &keys);
  if (!maps) return std::unexpected(std::move(maps.error()));
  // Reused bundles keep their earlier source maps in the new memo only when those have stored
  // entries.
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
    // Reused bundles would leave their source-map entries out of the result that is digested, so
    // digesting with any bundle reused fails the check.
    DRAVO_CHECK(reused.bundles.empty());
    auto semantic =
        artifact_semantic_json(result.compiler_version, result.artifacts, result.manifest,
                               result.source_maps, result.diagnostics, result.formats,
                               result.formats_revision);
    if (!semantic) return std::unexpected(internal_json_error(semantic.error()));
    result.revision = sha256_hex(*semantic);
  }
  // The last figure is the linker's own `linked()` count. The other four come from the cache
  // counters unchanged.
  result.stats = CompileStats{counters.parsed, counters.reused, counters.invalidated,
                              counters.evicted, linker.linked()};
  // Without `remember`, `next` still receives `records`, which then holds no locale records, so
  // the next compile replays nothing.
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
