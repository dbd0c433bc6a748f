#include "catalog_compiler/link_reuse.h"

#include "common/sha256.h"

namespace dravo::i18n {
namespace {

template <typename Definitions>
void diff_definitions(const Definitions& before, std::string_view before_source,
                      const Definitions& after, std::string_view after_source,
                      std::unordered_set<std::string_view, TextHash, std::equal_to<>>& changed) {
  auto text = [](std::string_view source, const fluent::Span& span) {
    return span.start <= span.end && span.end <= source.size()
               ? std::optional(source.substr(span.start, span.end - span.start))
               : std::nullopt;
  };
  auto a = before.begin();
  auto b = after.begin();
  while (a != before.end() || b != after.end()) {
    if (b == after.end() || (a != before.end() && a->first < b->first)) {
      changed.insert(a->first);
      ++a;
    } else if (a == before.end() || b->first < a->first) {
      changed.insert(b->first);
      ++b;
    } else {
      auto old_text = text(before_source, a->second.span);
      auto new_text = text(after_source, b->second.span);
      if (!old_text || !new_text || *old_text != *new_text) changed.insert(a->first);
      ++a;
      ++b;
    }
  }
}

void add_digest_text(std::string& input, std::string_view text) {
  input += std::to_string(text.size());
  input += ':';
  input += text;
}

}  // namespace

ChangedDefinitions diff_catalog(const ParsedCatalog& before, const ParsedCatalog& after) {
  ChangedDefinitions changed;
  diff_definitions(before.messages, *before.source, after.messages, *after.source,
                   changed.messages);
  diff_definitions(before.terms, *before.source, after.terms, *after.source, changed.terms);
  return changed;
}

// Where message or term `id` (without "-") begins in the catalog, if the
// catalog defines it.
std::optional<size_t> definition_start(const ParsedCatalog& parsed, bool term,
                                       const std::string& id) {
  if (term) {
    auto found = parsed.terms.find(id);
    if (found == parsed.terms.end()) return std::nullopt;
    return found->second.span.start;
  }
  auto found = parsed.messages.find(id);
  if (found == parsed.messages.end()) return std::nullopt;
  return found->second.span.start;
}

SharedLinkInputs shared_link_inputs(const ProjectGraph& graph,
                                    const std::vector<PackageSpec>& packages) {
  SharedLinkInputs shared;
  shared.source_locales.assign(graph.locale_names.size(), false);
  std::string input = "link-v1";
  for (const PackageSpec& package : packages) {
    add_digest_text(input, package.name);
    add_digest_text(input, package.source_locale);
    input += std::to_string(package.exports.size());
    for (const std::string& id : package.exports) add_digest_text(input, id);
    shared.source_locales[find_locale_number(graph, package.source_locale)] = true;
  }
  for (const auto& [locale, list] : graph.fallbacks) {
    add_digest_text(input, locale);
    input += std::to_string(list.size());
    for (const std::string& fallback : list) add_digest_text(input, fallback);
  }
  shared.digest = sha256_hex(input);
  return shared;
}

// The digest of everything linking the locale reads (see LinkedLocale).
std::string locale_digest(const ProjectGraph& graph, const SharedLinkInputs& shared,
                          const std::vector<std::string>& keys, const LocaleChain& chain) {
  std::string input = shared.digest;
  for (size_t i = 0; i < graph.catalogs.size(); ++i) {
    const CatalogInput& catalog = graph.catalogs[i];
    const LocaleNumber locale = graph.catalog_locales[i];
    if (!chain.contains(locale) && !shared.source_locales[locale]) continue;
    add_digest_text(input, keys[i]);
    add_digest_text(input, catalog.parsed->digest);
    input += std::to_string(static_cast<int>(catalog.record.missing_param_type));
  }
  return sha256_hex(input);
}

// The digest of what the parameter interfaces read: the packages (in
// shared.digest), the key of every catalog by index (interfaces of terms
// are kept by catalog index), and the source digest and missing_param_type
// of every catalog of a source locale.
std::string interface_inputs_digest(const ProjectGraph& graph, const SharedLinkInputs& shared,
                                    const std::vector<std::string>& keys) {
  std::string input = shared.digest;
  for (size_t i = 0; i < keys.size(); ++i) {
    add_digest_text(input, keys[i]);
    if (!shared.source_locales[graph.catalog_locales[i]]) continue;
    add_digest_text(input, graph.catalogs[i].parsed->digest);
    input += std::to_string(static_cast<int>(graph.catalogs[i].record.missing_param_type));
  }
  return sha256_hex(input);
}

// The catalogs that linking the locale reads (see locale_digest).
bool read_by_locale(const ProjectGraph& graph, const SharedLinkInputs& shared,
                    const LocaleChain& chain, size_t catalog) {
  const LocaleNumber locale = graph.catalog_locales[catalog];
  return chain.contains(locale) || shared.source_locales[locale];
}

// Notes in a new record what a later link of the locale compares against.
void note_link_inputs(const ProjectGraph& graph, const SharedLinkInputs& shared,
                      const LocaleChain& chain, const std::string& interfaces_digest,
                      LinkedLocale& record) {
  record.shared_digest = shared.digest;
  record.interfaces_digest = interfaces_digest;
  record.parses.assign(graph.catalogs.size(), nullptr);
  for (size_t i = 0; i < graph.catalogs.size(); ++i)
    if (read_by_locale(graph, shared, chain, i)) record.parses[i] = graph.catalogs[i].parsed;
}


// What the relinked locale may take over from its earlier record (see the
// reuse rules in link_reuse.h), or nothing.
std::optional<OutputReuse> output_reuse(const ProjectGraph& graph, const SharedLinkInputs& shared,
                                        const LocaleChain& chain,
                                        const std::vector<std::string>& keys,
                                        const std::string& interfaces_digest,
                                        const LinkedLocale& record, const LinkMemo& previous,
                                        std::string_view locale, CatalogDiffs& diffs) {
  if (record.shared_digest != shared.digest || record.catalog_keys != keys ||
      record.parses.size() != keys.size() || !previous.manifests)
    return std::nullopt;
  auto manifest = previous.manifests->find(locale);
  if (manifest == previous.manifests->end()) return std::nullopt;
  OutputReuse reuse{&record, &static_cast<const LocaleManifest&>(manifest->second), {},
                    record.interfaces_digest != interfaces_digest};
  if (reuse.interfaces_changed && !record.interfaces) return std::nullopt;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!read_by_locale(graph, shared, chain, i)) continue;
    const CatalogInput& catalog = graph.catalogs[i];
    const ParsedCatalogRef& before = record.parses[i];
    if (!before || !before->source || !catalog.parsed->source) return std::nullopt;
    if (before == catalog.parsed || before->digest == catalog.parsed->digest) continue;
    auto [diff, made] = diffs.try_emplace(std::pair(before.get(), catalog.parsed.get()));
    if (made) diff->second = diff_catalog(*before, *catalog.parsed);
    const ChangedDefinitions& changed = diff->second;
    reuse.changed.messages.insert(changed.messages.begin(), changed.messages.end());
    reuse.changed.terms.insert(changed.terms.begin(), changed.terms.end());
  }
  return reuse;
}

// The bundles that only replayed records fill, the same records as in the
// previous compile, which were all that filled them then, with the same
// registry: their texts and source maps come out as then.
std::set<std::string, std::less<>> unchanged_bundles(
    const LinkMemo& previous, const std::map<std::string, std::shared_ptr<const LinkedLocale>,
                                             std::less<>>& records,
    const FormatRegistrySpec& formats) {
  std::set<std::string, std::less<>> unchanged;
  if (!(previous.formats == formats)) return unchanged;
  // Bundle locale -> the records that name it, in locale order.
  using Fillers = std::map<std::string_view, std::vector<const LinkedLocale*>>;
  auto fillers_of = [](const auto& locales) {
    Fillers fillers;
    for (const auto& [locale, record] : locales)
      for (const std::string& bundle : record->bundles) fillers[bundle].push_back(record.get());
    return fillers;
  };
  const Fillers now = fillers_of(records);
  const Fillers then = fillers_of(previous.locales);
  for (const auto& [bundle, fillers] : now) {
    auto earlier = then.find(bundle);
    if (earlier != then.end() && earlier->second == fillers && previous.bundles.contains(bundle))
      unchanged.emplace(bundle);
  }
  return unchanged;
}

// Whether the compile that left `previous` wrote the same manifest for the
// locale.
bool same_manifest(const LinkMemo& previous, std::string_view locale,
                   const LocaleManifest& manifest) {
  if (!previous.manifests) return false;
  auto earlier = previous.manifests->find(locale);
  return earlier != previous.manifests->end() && earlier->second == manifest;
}

}  // namespace dravo::i18n
