/*
 * Compiles a JSON compile request into a catalog artifact, or into a package link unit. A full
 * compile checks the request, verifies and joins any precompiled link units, checks every locale
 * and fallback, validates the format registry, reuses or parses each authored catalog through a
 * cache held in the compiler state, and hands the combined working list to the linker.
 * CatalogCompiler runs each call under a mutex whose guard poisons the compiler when an exception
 * escapes while it is held. It also keeps the last compile's request, text and memo, so a
 * byte-identical request only rewrites the stats member, and a retired text buffer can be reused
 * by the next writer.
 */
#include "catalog_compiler/catalog_compiler.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <set>
#include <utility>

#include "catalog_compiler/catalog_linker.h"
#include "catalog_compiler/link_unit.h"
#include "catalog_compiler/result_revision.h"
#include "common/quote_text.h"
#include "common/sha256.h"
#include "locale/format_registry_validation.h"

namespace dravo::i18n {
namespace {

using LocaleSet = std::set<std::string, std::less<>>;

// Orders by package, locale, precedence, layer, path; used with stable_sort, so specs with equal
// tuples keep their request order. The cache key orders its parts differently, with layer and
// precedence text before locale.
bool catalog_spec_before(const CatalogSpec& a, const CatalogSpec& b) {
  return std::tie(a.package, a.locale, a.precedence, a.layer, a.path) <
         std::tie(b.package, b.locale, b.precedence, b.layer, b.path);
}

// Only schema version 1 is accepted, and an empty active locale list is refused before any link
// unit or catalog is read.
I18nResult<void> check_request(const CompileRequest& request) {
  if (request.schema_version != 1)
    return std::unexpected(i18n_error("I18N_SCHEMA_VERSION",
                                      "expected schema_version 1, got " +
                                          std::to_string(request.schema_version)));
  if (request.active_locales.empty())
    return std::unexpected(
        i18n_error("I18N_NO_ACTIVE_LOCALES", "active_locales must not be empty"));
  return {};
}

// Each check returns on the first mismatch: the stored source digest must equal the parsed one,
// and every message or term map key must equal its entry's own id name; the bidi recheck runs
// last.
I18nResult<void> check_link_catalog(const LinkCatalog& catalog) {
  const std::string path = quote_text(catalog.path);
  if (catalog.source_digest != catalog.parsed.digest)
    return std::unexpected(i18n_error("I18N_LINK_UNIT_SOURCE_DIGEST",
                                      "link catalog " + path + " has inconsistent source digests"));
  for (const auto& [id, message] : catalog.parsed.messages)
    if (message.id.name.text() != id)
      return std::unexpected(i18n_error("I18N_LINK_UNIT_MESSAGE_ID",
                                        "link catalog " + path + " has inconsistent message metadata"));
  for (const auto& [id, term] : catalog.parsed.terms)
    if (term.id.name.text() != id)
      return std::unexpected(i18n_error("I18N_LINK_UNIT_TERM_ID",
                                        "link catalog " + path + " has inconsistent term metadata"));
  return recheck_link_unit_bidi(catalog);
}

// Reads and verifies every link unit, appending its packages to the request
// and its catalogs to the working list.
I18nResult<void> join_link_units(std::vector<LinkUnitInput> units, CompileRequest& request,
                                 std::vector<CatalogInput>& working_list) {
  // A unit is fully verified, including a recomputed revision and every catalog's consistency,
  // before any of its packages or catalogs are appended.
  for (LinkUnitInput& input : units) {
    auto unit = read_link_unit(input.artifact_json);
    if (!unit)
      return std::unexpected(i18n_error("I18N_LINK_UNIT_JSON",
                                        "invalid compiled link unit: " + unit.error().message()));
    if (unit->schema_version != 1)
      return std::unexpected(i18n_error("I18N_LINK_UNIT_SCHEMA",
                                        "expected link-unit schema 1, got " +
                                            std::to_string(unit->schema_version)));
    if (unit->compiler_version != kCompilerVersion)
      return std::unexpected(i18n_error("I18N_LINK_UNIT_COMPILER",
                                        "link unit uses compiler " +
                                            quote_text(unit->compiler_version) + ", expected " +
                                            quote_text(kCompilerVersion)));
    // The revision is recomputed from the unit's packages and catalogs with the same function
    // compile_link_unit uses to stamp it, so any edit to the contents shows as a mismatch.
    auto revision = link_unit_revision(unit->packages, unit->catalogs);
    if (!revision) return std::unexpected(std::move(revision.error()));
    if (*revision != unit->revision)
      return std::unexpected(i18n_error("I18N_LINK_UNIT_REVISION",
                                        "link-unit semantic revision does not match its contents"));
    for (const LinkCatalog& catalog : unit->catalogs)
      if (auto checked = check_link_catalog(catalog); !checked) return checked;
    // Packages join the request so check_locales later counts their source locales as declared.
    for (PackageSpec& package : unit->packages) request.packages.push_back(std::move(package));
    for (LinkCatalog& catalog : unit->catalogs) {
      CatalogInput linked;
      linked.record.path = std::move(catalog.path);
      linked.record.package = std::move(catalog.package);
      linked.record.locale = std::move(catalog.locale);
      linked.record.missing_param_type = catalog.missing_param_type;
      // Layer and precedence come from the input that wraps the unit, not from the unit; the
      // source holds the diagnostic layout, which source_is_layout marks.
      linked.record.layer = input.layer;
      linked.record.precedence = input.precedence;
      linked.record.source = std::move(catalog.diagnostic_layout);
      linked.record.source_is_layout = true;
      // Ranges are taken before the next line moves the parsed catalog out.
      linked.record.message_definition_ranges = message_definition_ranges(catalog.parsed);
      linked.parsed = std::make_shared<const ParsedCatalog>(std::move(catalog.parsed));
      working_list.push_back(std::move(linked));
    }
  }
  return {};
}

// Builds the declared set from active locales, package source locales, authored catalog locales
// and linked catalog locales, then requires every fallback key and target to be in it. Example:
// active {"de"} with fallbacks de -> [en] and nothing else in "en" fails with
// I18N_FALLBACK_UNKNOWN_LOCALE.
I18nResult<void> check_locales(const CompileRequest& request,
                               const std::vector<CatalogInput>& linked) {
  LocaleSet declared;
  LocaleSet active;
  auto check = [](const std::string& locale, const std::string& subject) {
    return check_canonical_locale(locale, subject);
  };
  for (const std::string& locale : request.active_locales) {
    if (auto checked = check(locale, "active_locales"); !checked) return checked;
    // Only active locales must be unique; packages and catalogs may repeat a locale since declared
    // is a set.
    if (!active.insert(locale).second)
      return std::unexpected(i18n_error("I18N_ACTIVE_LOCALE_DUPLICATE",
                                        "active locale " + quote_text(locale) +
                                            " is declared more than once"));
    declared.insert(locale);
  }
  for (const PackageSpec& package : request.packages) {
    if (auto checked = check(package.source_locale,
                             "package " + quote_text(package.name) + " source_locale");
        !checked)
      return checked;
    declared.insert(package.source_locale);
  }
  auto check_catalog = [&](const std::string& path, const std::string& locale) {
    // The locale joins the declared set before its check; a failing check returns the error
    // anyway.
    declared.insert(locale);
    return check(locale, "catalog " + quote_text(path) + " locale");
  };
  for (const CatalogSpec& catalog : request.catalogs)
    if (auto checked = check_catalog(catalog.path, catalog.locale); !checked) return checked;
  for (const CatalogInput& catalog : linked)
    if (auto checked = check_catalog(catalog.record.path, catalog.record.locale); !checked)
      return checked;
  for (const auto& [locale, list] : request.fallbacks) {
    if (auto checked = check(locale, "fallback locale"); !checked) return checked;
    auto unknown = [](const std::string& name) {
      return std::unexpected(i18n_error("I18N_FALLBACK_UNKNOWN_LOCALE",
                                        "fallback graph names undeclared locale " + quote_text(name)));
    };
    // The key of a fallback list must itself be declared, not only its targets.
    if (!declared.contains(locale)) return unknown(locale);
    LocaleSet seen;
    for (const std::string& fallback : list) {
      if (auto checked = check(fallback, "fallbacks[" + quote_text(locale) + "]"); !checked)
        return checked;
      if (!declared.contains(fallback)) return unknown(fallback);
      // Repeats are refused within one list; the same target under different keys is allowed.
      if (!seen.insert(fallback).second)
        return std::unexpected(i18n_error("I18N_FALLBACK_DUPLICATE",
                                          "fallback " + quote_text(fallback) + " is repeated for " +
                                              quote_text(locale)));
    }
  }
  return {};
}

// Evicts what the request no longer names, then reuses or parses every
// authored catalog, appending them to the working list in catalog order.
I18nResult<void> fill_catalog_cache(CompilerState& state, std::vector<CatalogSpec> catalogs,
                                    std::vector<CatalogInput>& working_list,
                                    CacheCounters& counters) {
  // The set holds cache keys here, not locales.
  LocaleSet requested;
  for (const CatalogSpec& catalog : catalogs) requested.insert(catalog_cache_key(catalog));
  // Eviction runs before any parse, so an entry no longer named is dropped and counted even when a
  // later parse fails.
  for (auto it = state.begin(); it != state.end();) {
    if (requested.contains(it->first)) {
      ++it;
      continue;
    }
    it = state.erase(it);
    ++counters.evicted;
  }
  // Sorting makes the working list order independent of the request order.
  std::stable_sort(catalogs.begin(), catalogs.end(), catalog_spec_before);
  for (CatalogSpec& spec : catalogs) {
    CatalogInput input;
    // The spec fills only the CatalogSpec part of the record; the other record fields start from
    // their defaults.
    static_cast<CatalogSpec&>(input.record) = std::move(spec);
    const std::string key = catalog_cache_key(input.record);
    auto retained = state.find(key);
    // The same text has the same digest, which need not be taken again.
    const bool same_text = retained != state.end() && retained->second->source &&
                           *retained->second->source == input.record.source;
    // An entry is reused when its stored source equals the new text, or failing that when its
    // digest equals the new text's sha256. Example: a unchanged, b edited, c new, d dropped gives
    // reused 1, invalidated 1, parsed 2, evicted 1.
    if (same_text || (retained != state.end() &&
                      retained->second->digest == sha256_hex(input.record.source))) {
      input.parsed = retained->second;
      ++counters.reused;
    } else {
      if (retained != state.end()) ++counters.invalidated;
      auto parsed = parse_authored_catalog(input.record);
      if (!parsed) return std::unexpected(std::move(parsed.error()));
      ++counters.parsed;
      input.parsed = std::make_shared<const ParsedCatalog>(std::move(*parsed));
      state.insert_or_assign(key, input.parsed);
    }
    // Ranges already present on the record are kept.
    if (input.record.message_definition_ranges.empty())
      input.record.message_definition_ranges = message_definition_ranges(*input.parsed);
    working_list.push_back(std::move(input));
  }
  return {};
}

}  // namespace

// Runs the cache phase alone: the working list is discarded and only the counters are returned.
I18nResult<CacheCounters> refresh_catalog_cache(CompilerState& state,
                                                std::vector<CatalogSpec> catalogs) {
  std::vector<CatalogInput> working_list;
  CacheCounters counters;
  if (auto filled = fill_catalog_cache(state, std::move(catalogs), working_list, counters); !filled)
    return std::unexpected(std::move(filled.error()));
  return counters;
}

// Starts from "v1" and puts a NUL before each part, so parts cannot run into each other.
// Precedence is decimal text, so key order puts "10" before "9". Example: package p, layer app,
// precedence 3, locale de, path a.ftl gives v1, NUL, p, NUL, app, NUL, 3, NUL, de, NUL, a.ftl.
std::string catalog_cache_key(const CatalogSpec& catalog) {
  const std::string precedence = std::to_string(catalog.precedence);
  std::string key = "v1";
  for (std::string_view part : {std::string_view(catalog.package), std::string_view(catalog.layer),
                                std::string_view(precedence), std::string_view(catalog.locale),
                                std::string_view(catalog.path)}) {
    key.push_back('\0');
    key += part;
  }
  return key;
}

// Byte order of cache keys, which differs from catalog_spec_before.
bool compare_catalog_keys(const CatalogSpec& a, const CatalogSpec& b) {
  return catalog_cache_key(a) < catalog_cache_key(b);
}

// The order matters: locale checks need the packages and catalogs the link units added, and
// linking reads what the cache phase appended.
I18nResult<CompileResult> compile_catalog_graph(CompilerState& state, CompileRequest request,
                                                LinkMemo* previous, LinkMemo* next,
                                                LinkReuse* reuse, RevisionStep revision,
                                                const LinkSettings& settings) {
  if (auto checked = check_request(request); !checked) return std::unexpected(std::move(checked.error()));
  std::vector<CatalogInput> working_list;
  // The units are moved out and the field cleared, so the request handed to the linker holds none.
  std::vector<LinkUnitInput> units = std::move(request.link_units);
  request.link_units.clear();
  if (auto joined = join_link_units(std::move(units), request, working_list); !joined)
    return std::unexpected(std::move(joined.error()));
  if (auto checked = check_locales(request, working_list); !checked)
    return std::unexpected(std::move(checked.error()));
  auto validated = validate_format_registry(clone_format_registry(request.formats));
  if (!validated) return std::unexpected(std::move(validated.error()));
  CacheCounters counters;
  // Linking reads the catalogs from the working list alone.
  if (auto filled = fill_catalog_cache(state, std::move(request.catalogs), working_list, counters);
      !filled)
    return std::unexpected(std::move(filled.error()));
  // The catalogs were moved into the cache phase; clearing leaves the field empty rather than
  // moved-from.
  request.catalogs.clear();
  return link_compile_output(request, std::move(working_list),
                             std::move(validated->formats_revision), counters, previous, next,
                             reuse, revision, settings);
}

// ---- CatalogCompiler -------------------------------------------------------------

CatalogCompiler::Guard::Guard(CatalogCompiler* owner)
    : owner_(owner), exceptions_at_entry_(std::uncaught_exceptions()) {}

// The source's owner is nulled, so only one guard unlocks.
CatalogCompiler::Guard::Guard(Guard&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), exceptions_at_entry_(other.exceptions_at_entry_) {}

// More uncaught exceptions than at construction means the guard dies during unwinding; the state
// is marked poisoned, and the mutex is always released.
CatalogCompiler::Guard::~Guard() {
  if (!owner_) return;
  if (std::uncaught_exceptions() > exceptions_at_entry_) owner_->poisoned_ = true;
  owner_->mutex_.unlock();
}

// Once poisoned, every later lock fails, including the one in clear.
I18nResult<CatalogCompiler::Guard> CatalogCompiler::lock() {
  mutex_.lock();
  if (poisoned_) {
    mutex_.unlock();
    return std::unexpected(
        i18n_error("I18N_COMPILER_POISONED", "i18n compiler state mutex is poisoned"));
  }
  return Guard(this);
}

namespace {

// Copies `text` into `kept`, keeping its buffer when it is large enough,
// and leaving room for a text that grows a little.
void keep_copy(std::string& kept, std::string_view text) {
  // Reallocates only when the buffer is too small, adding a thirty-second: a 3200-byte text
  // reserves 3300. A smaller text reuses the old buffer.
  if (kept.capacity() < text.size()) {
    std::string larger;
    larger.reserve(text.size() + text.size() / 32);
    kept.swap(larger);
  }
  kept.assign(text);
}

I18nResult<CompileRequest> read_request(std::string_view request_json) {
  auto request = read_compile_request(request_json);
  if (!request)
    return std::unexpected(i18n_error("I18N_REQUEST_JSON",
                                      "invalid compile request: " + request.error().message()));
  return std::move(*request);
}

}  // namespace

// The request is parsed before the lock is taken, so malformed JSON never waits on the mutex.
I18nResult<CompiledArtifact> CatalogCompiler::compile(std::string_view request_json) {
  auto request = read_request(request_json);
  if (!request) return std::unexpected(std::move(request.error()));
  auto guard = lock();
  if (!guard) return std::unexpected(std::move(guard.error()));
  // The comparison is byte for byte; any difference, even whitespace, takes the full path.
  if (last_ && last_->request_json == request_json) {
    // Every phase after the catalog cache would give what it gave last
    // time; the cache phase runs for its changes and counters.
    auto counters = refresh_catalog_cache(state_, std::move(request->catalogs));
    if (!counters) return std::unexpected(std::move(counters.error()));
    CompileStats stats{counters->parsed, counters->reused, counters->invalidated,
                       counters->evicted, last_->linked_outputs};
    // The splice keeps the bytes before stats_begin and from stats_end on, and puts the fresh
    // stats member between them.
    const std::string_view text = *last_->text;
    std::string again;
    again.reserve(text.size() + 64);
    again.append(text.substr(0, last_->stats_begin));
    again.append(write_stats_member(stats));
    again.append(text.substr(last_->stats_end));
    return CompiledArtifact{SharedText(std::make_shared<const std::string>(std::move(again))),
                            last_->runtime};
  }
  // The previous memo lets linking reuse what the last compile produced; reuse records which
  // bundles and locales carried over.
  LinkMemo linked;
  LinkReuse reuse;
  auto output = compile_catalog_graph(state_, std::move(*request), last_ ? &last_->linked : nullptr,
                                      &linked, &reuse, RevisionStep::kLeaveToWriter);
  if (!output) return std::unexpected(std::move(output.error()));
  // The revision's digest is taken over values that the result holds in
  // the same text; a value the writer refuses is refused there alike.
  output->revision = kRevisionPlaceholder;
  EarlierParts earlier;
  // Without a previous compile, earlier stays empty and the writer produces everything.
  if (last_) {
    const std::string_view head = std::string_view(*last_->text).substr(0, last_->stats_begin);
    earlier = EarlierParts{head, &last_->parts, &reuse.bundles, &reuse.locales};
  }
  // The writer may write into the retired buffer of the compile before last.
  auto written = write_marked_compile_result(*output, earlier, take_retired_buffer());
  if (!written) return std::unexpected(internal_json_error(written.error()));
  // Replaces the placeholder inside the written text with the computed revision.
  auto revision = fill_result_revision(*written);
  if (!revision) return std::unexpected(std::move(revision.error()));
  // The next compile moves the entries of the groups it takes over.
  keep_source_maps(linked, std::move(output->source_maps));
  // What reading the written result back would give the loader; its checks
  // all run on these records, and bundles and plans that the last compile's
  // runtime holds for the same texts are shared with it.
  CompileResult records;
  records.revision = std::move(*revision);
  records.artifacts = std::move(output->artifacts);
  records.manifest = std::move(output->manifest);
  records.formats = std::move(output->formats);
  records.formats_revision = std::move(output->formats_revision);
  auto runtime = runtime_of_digested_result(std::move(records),
                                            last_ ? last_->runtime.get() : nullptr, reuse.locales);
  if (!runtime) return std::unexpected(std::move(runtime.error()));
  auto shared = std::make_shared<const CatalogRuntime>(std::move(*runtime));
  // These pointers refer into the shared runtime, which is stored in the same LastCompile as the
  // memo, so it lives as long as the memo does.
  linked.manifests = &shared->manifest;
  linked.artifacts = &shared->artifacts;
  // The request's copy goes into the buffer of the last one, which no
  // longer serves: a request of about the same size then needs no fresh
  // pages. The text itself is shared with the catalog handed out.
  std::string kept_request;
  // The old request buffer is reused; the old text becomes the retired buffer that the next
  // compile may take.
  if (last_) {
    kept_request = std::move(last_->request_json);
    retired_text_ = std::move(last_->text);
  }
  keep_copy(kept_request, request_json);
  // The text is shared between last_ and the returned artifact, so while a caller holds the
  // artifact, take_retired_buffer later finds a use count above one.
  auto text = std::make_shared<std::string>(std::move(written->text));
  std::shared_ptr<const std::string> handed_out = text;
  last_ = std::make_unique<LastCompile>(LastCompile{
      std::move(kept_request), std::move(text), written->stats_begin, written->stats_end,
      output->stats.linked_outputs, shared, std::move(linked), std::move(written->parts)});
  return CompiledArtifact{SharedText(std::move(handed_out)), std::move(shared)};
}

// Moving out of retired_text_ means a buffer is offered once; an absent or shared buffer gives an
// empty string.
std::string CatalogCompiler::take_retired_buffer() {
  std::shared_ptr<std::string> retired = std::move(retired_text_);
  // Held elsewhere (by a catalog still alive), the text stays as it is.
  // Held only here, nobody can reach it any more but through this lock.
  // The fence orders the writes below after the reads of whoever let go
  // of it last, whose release of the count this load saw.
  if (!retired || retired.use_count() != 1) return {};
  std::atomic_thread_fence(std::memory_order_acquire);
  return std::move(*retired);
}

// Nested units are refused, so a link unit always holds parsed forms of authored catalogs.
I18nResult<std::string> CatalogCompiler::compile_link_unit(std::string_view request_json) {
  auto request = read_request(request_json);
  if (!request) return std::unexpected(std::move(request.error()));
  if (!request->link_units.empty())
    return std::unexpected(i18n_error(
        "I18N_LINK_UNIT_NESTED",
        "a package link unit must be compiled directly from authored catalogs"));
  auto guard = lock();
  if (!guard) return std::unexpected(std::move(guard.error()));
  // A copy is compiled so the request's packages and catalogs stay available to build the unit.
  CompileRequest copy;
  copy.schema_version = request->schema_version;
  copy.active_locales = request->active_locales;
  copy.fallbacks = request->fallbacks;
  copy.packages = request->packages;
  copy.catalogs = request->catalogs;
  copy.formats = clone_format_registry(request->formats);
  // The output is discarded; the call serves to validate the graph and leave every catalog parsed
  // in the cache.
  if (auto output = compile_catalog_graph(state_, std::move(copy)); !output)
    return std::unexpected(std::move(output.error()));
  // Sorting by cache key gives the unit a catalog order independent of request order.
  std::vector<CatalogSpec> catalogs = request->catalogs;
  std::stable_sort(catalogs.begin(), catalogs.end(), compare_catalog_keys);
  LinkUnit unit;
  unit.compiler_version = std::string(kCompilerVersion);
  for (const CatalogSpec& catalog : catalogs) {
    // The cache phase just stored every named catalog, so a missing entry is reported as an
    // internal error.
    auto retained = state_.find(catalog_cache_key(catalog));
    if (retained == state_.end())
      return std::unexpected(i18n_error("I18N_LINK_UNIT_CACHE",
                                        "checked catalog " + catalog.path + " was not retained"));
    // Each entry carries the cached digest and a copy of the parsed catalog, which join_link_units
    // later checks against each other.
    unit.catalogs.push_back(LinkCatalog{catalog.path, catalog.package, catalog.locale,
                                        retained->second->digest, diagnostic_layout(catalog.source),
                                        catalog.missing_param_type, *retained->second});
  }
  unit.packages = std::move(request->packages);
  auto revision = link_unit_revision(unit.packages, unit.catalogs);
  if (!revision) return std::unexpected(std::move(revision.error()));
  unit.revision = std::move(*revision);
  return write_link_unit(unit);
}

// Drops the cache, the last compile and the retired buffer; the next compile then takes the full
// path. It fails once the compiler is poisoned.
I18nResult<void> CatalogCompiler::clear() {
  auto guard = lock();
  if (!guard) return std::unexpected(std::move(guard.error()));
  CompilerState emptied = std::move(state_);
  state_.clear();
  last_.reset();
  retired_text_.reset();
  return {};
}

}  // namespace dravo::i18n
