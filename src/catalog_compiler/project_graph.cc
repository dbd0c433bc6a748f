/*
 * Builds and checks the ProjectGraph. validate_project_graph records package owners, refuses
 * unknown packages and fallback cycles, takes the catalogs, numbers every locale, and indexes
 * catalogs by locale and by package and locale. It then refuses a message defined twice in one
 * layer, an owner whose source locale lacks a message it owns, and @param declarations outside the
 * owner's source message or an exact source-locale copy. Locale numbers index the parallel tables
 * locale_names, fallback_numbers and catalogs_by_locale, which add_locale_number grows together.
 * The winning catalog is chosen by catalog_loses_to, and the output, pattern and owner-source
 * lookups build on that choice.
 */
#include "catalog_compiler/project_graph.h"

#include <algorithm>
#include <set>
#include <utility>

#include "common/panic.h"
#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

using LocaleSet = std::set<std::string, std::less<>>;

// A depth-first search for a cycle from `root`, with an explicit stack so
// that long fallback chains cannot exhaust the native stack. `done` holds
// the locales whose search has finished, shared by all roots.
I18nResult<void> find_fallback_cycle(const std::string& root, const FallbackMap& fallbacks,
                                     LocaleSet& done) {
  // A frame holds a locale, its fallback list and the index of the next fallback to visit. The
  // pointers stay valid because fallbacks is const and root lives for the whole call.
  struct Frame {
    const std::string* locale;
    const std::vector<std::string>* next;  // null: no fallbacks
    size_t index;
  };
  // visiting holds the locales on the current path, and meeting one of them again is a cycle. For
  // example, with a -> b -> a, a is entered, then b, then a is found in visiting and the error
  // names "a". A self-loop a -> a is caught the same way.
  LocaleSet visiting;
  std::vector<Frame> path;
  auto enter = [&](const std::string& locale) -> I18nResult<bool> {
    if (!visiting.insert(locale).second)
      return std::unexpected(i18n_error(
          "I18N_FALLBACK_CYCLE", "fallback graph contains a cycle through " + quote_text(locale)));
    // A locale finished by an earlier search is not walked again, so each locale's fallbacks are
    // walked once across all roots. Such a locale is inserted into visiting above only for this
    // moment.
    if (done.contains(locale)) {
      visiting.erase(locale);
      return false;
    }
    auto it = fallbacks.find(locale);
    // A locale with no entry in the map gets a null list, so it finishes on the next turn of the
    // loop.
    path.push_back(Frame{&locale, it == fallbacks.end() ? nullptr : &it->second, 0});
    return true;
  };
  if (auto entered = enter(root); !entered) return std::unexpected(std::move(entered.error()));
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next && frame.index < frame.next->size()) {
      // The index advances before enter runs, because enter's push may move path's elements and
      // leave frame dangling.
      const std::string& fallback = (*frame.next)[frame.index++];
      if (auto entered = enter(fallback); !entered)
        return std::unexpected(std::move(entered.error()));
      continue;
    }
    // With all its fallbacks visited, the locale leaves the path and is marked done.
    visiting.erase(*frame.locale);
    done.insert(*frame.locale);
    path.pop_back();
  }
  return {};
}

// An id listed in exports must be unclaimed. An id claimed through source-catalog messages stays
// with whichever package claimed it first. For example, if p1 has no exports and defines m, a
// later p2 that exports m is refused, but if p2 comes first, p1 leaves m with p2.
I18nResult<void> check_owners(const std::vector<PackageSpec>& packages,
                              const std::vector<CatalogInput>& catalogs, ProjectGraph& graph) {
  // Claimed in a map, where the first claim of an id stays wherever it
  // falls, then entered into the graph's table in one ascending run.
  std::map<std::string, std::string, std::less<>> owners;
  for (const PackageSpec& package : packages) {
    // Package names must be unique, and the first duplicate ends the check.
    if (!graph.packages.emplace(package.name, package).second)
      return std::unexpected(i18n_error(
          "I18N_DUPLICATE_PACKAGE", "package " + quote_text(package.name) + " is declared more than once"));
    if (!package.exports.empty()) {
      for (const std::string& id : package.exports) {
        auto [it, inserted] = owners.emplace(id, package.name);
        // This also refuses an id listed twice in one package's exports; the error then names that
        // package twice.
        if (!inserted)
          return std::unexpected(i18n_error(
              "I18N_DUPLICATE_OWNER", "message " + quote_text(id) + " is exported by both " +
                                          quote_text(it->second) + " and " +
                                          quote_text(package.name)));
      }
    } else {
      // Every message of its source catalogs: a message several of them
      // define is owned once, by the same package.
      for (const CatalogInput& catalog : catalogs) {
        // Only this package's catalogs in its source locale contribute.
        if (catalog.record.package != package.name ||
            catalog.record.locale != package.source_locale)
          continue;
        for (const auto& [id, message] : catalog.parsed->messages)
          owners.try_emplace(owners.end(), id, package.name);
      }
    }
  }
  // graph.owners is filled from the finished map in one step. graph was created empty in
  // validate_project_graph, so no key is already present.
  graph.owners.merge({std::make_move_iterator(owners.begin()), std::make_move_iterator(owners.end())});
  return {};
}

// For example, two catalogs both in fr, precedence 0, layer app, that both define greet: the
// later-indexed catalog gets the error, and the earlier one is attached as the previous
// definition.
I18nResult<void> check_layer_outputs(const std::vector<CatalogInput>& catalogs) {
  // A catalog defines each message once: only catalogs that share their
  // locale, precedence and layer with another can define one twice there,
  // and the messages of the others need not be looked at.
  using Layer = std::tuple<std::string_view, int32_t, std::string_view>;
  // sharing counts catalogs per (locale, precedence, layer), and a catalog alone in its group is
  // skipped.
  std::map<Layer, size_t> sharing;
  for (const CatalogInput& catalog : catalogs)
    ++sharing[Layer{catalog.record.locale, catalog.record.precedence, catalog.record.layer}];
  // The keys are views into the records, which stay in place for the whole check.
  std::map<std::tuple<std::string_view, int32_t, std::string_view, std::string_view>, size_t>
      seen;
  for (size_t i = 0; i < catalogs.size(); ++i) {
    const CatalogRecord& record = catalogs[i].record;
    if (sharing[Layer{record.locale, record.precedence, record.layer}] < 2) continue;
    for (const auto& [id, message] : catalogs[i].parsed->messages) {
      auto [it, inserted] =
          seen.emplace(std::tuple<std::string_view, int32_t, std::string_view, std::string_view>{
                           record.locale, record.precedence, record.layer, id},
                       i);
      if (inserted) continue;
      const CatalogRecord& earlier = catalogs[it->second].record;
      const fluent::Identifier& first = catalogs[it->second].parsed->messages.at(id).id;
      // The error points at the second definition's name. The related location points at the
      // first, with its line and column computed from the earlier catalog's source.
      I18nError error = located_error(
          "I18N_DUPLICATE_LAYER_OUTPUT",
          "message " + quote_text(id) + " is defined more than once in locale " +
              quote_text(record.locale) + ", layer " + quote_text(record.layer) +
              ", precedence " + std::to_string(record.precedence),
          record, message.id.name.start(), message.id.name.end(), id);
      LineColumn at = offset_to_line_column(earlier.source, first.name.start());
      add_related_location(error, RelatedLocation{"previous definition is here", earlier.path,
                                                  first.name.start(), first.name.end(), at.line,
                                                  at.column});
      return std::unexpected(std::move(error));
    }
  }
  return {};
}

// Each message that declares any @param must have an owner. It passes if it is the owner's source
// message itself, or if it sits in the owner package's source locale with exactly the same
// declarations. For example, a fr translation of an en-sourced message that declares @param always
// fails.
I18nResult<void> check_param_placement(const ProjectGraph& graph) {
  for (size_t i = 0; i < graph.catalogs.size(); ++i) {
    const CatalogInput& catalog = graph.catalogs[i];
    for (const auto& [id, message] : catalog.parsed->messages) {
      auto declared = collect_param_declarations(catalog.record, message);
      if (!declared) return std::unexpected(std::move(declared.error()));
      if (declared->empty()) continue;
      // A message with declarations but no owner, or whose owner's source lacks it, fails with
      // check_public_message_owner's error.
      auto owner_index = check_public_message_owner(graph, id);
      if (!owner_index) return std::unexpected(std::move(owner_index.error()));
      if (*owner_index == i) continue;
      const CatalogInput& owner_source = graph.catalogs[*owner_index];
      auto source_declared =
          collect_param_declarations(owner_source.record, owner_source.parsed->messages.at(id));
      if (!source_declared) return std::unexpected(std::move(source_declared.error()));
      const PackageSpec& owner = graph.packages.at(graph.owners.at(id));
      if (catalog.record.locale == owner.source_locale && *declared == *source_declared) continue;
      return std::unexpected(located_error(
          "I18N_TRANSLATION_PARAM_DECLARATION",
          "only the defining owner's source message or an exact source-locale override may "
          "declare @param values for " + quote_text(id),
          catalog.record, message.id.name.start(), message.id.name.end(), id));
    }
  }
  return {};
}

// The greatest catalog among those `qualifies` accepts.
template <typename Qualifies>
std::optional<size_t> find_winning_catalog(const std::vector<CatalogInput>& catalogs,
                                           Qualifies&& qualifies) {
  // A later qualifying catalog replaces best unless it loses to best, so when precedence, layer
  // and path are all equal the higher index wins. For example, between precedences 0 and 10, the
  // catalog with 10 wins; with equal precedence and layers "a" and "b", "b" wins.
  std::optional<size_t> best;
  for (size_t i = 0; i < catalogs.size(); ++i) {
    if (!qualifies(catalogs[i])) continue;
    if (!best || !catalog_loses_to(catalogs[i].record, catalogs[*best].record)) best = i;
  }
  return best;
}

// The same among the catalogs at `indexes` (ascending).
template <typename Qualifies>
std::optional<size_t> find_winning_catalog(const std::vector<CatalogInput>& catalogs,
                                           std::span<const size_t> indexes, Qualifies&& qualifies) {
  std::optional<size_t> best;
  // Because the indexes ascend, ties resolve the same way as in the full scan.
  for (size_t i : indexes) {
    if (!qualifies(catalogs[i])) continue;
    if (!best || !catalog_loses_to(catalogs[i].record, catalogs[*best].record)) best = i;
  }
  return best;
}

// Catalogs are visited in ascending index, so each package-and-locale list is ascending, as the
// span form of find_winning_catalog expects. catalog_locales stays parallel to catalogs.
void index_catalogs(ProjectGraph& graph) {
  for (size_t i = 0; i < graph.catalogs.size(); ++i) {
    const CatalogRecord& record = graph.catalogs[i].record;
    const LocaleNumber locale = add_locale_number(graph, record.locale);
    graph.catalog_locales.push_back(locale);
    graph.catalogs_by_locale[locale].push_back(i);
    graph.catalogs_by_package_locale[record.package][record.locale].push_back(i);
  }
}

void index_fallbacks(ProjectGraph& graph) {
  for (const auto& [locale, list] : graph.fallbacks) {
    std::vector<LocaleNumber> numbers;
    numbers.reserve(list.size());
    // Fallbacks are numbered before the locale itself, so a locale first seen here gets a number
    // after those of its fallbacks.
    for (const std::string& fallback : list) numbers.push_back(add_locale_number(graph, fallback));
    // add_locale_number runs before the subscript is taken and grows fallback_numbers for a new
    // locale, so the index is always in range.
    graph.fallback_numbers[add_locale_number(graph, locale)] = std::move(numbers);
  }
}

}  // namespace

LocaleNumber find_locale_number(const ProjectGraph& graph, std::string_view locale) {
  // A read-only lookup: an unknown locale gives kNoLocaleNumber rather than a new number.
  auto found = graph.locale_numbers.find(locale);
  return found == graph.locale_numbers.end() ? kNoLocaleNumber : found->second;
}

LocaleNumber add_locale_number(ProjectGraph& graph, std::string_view locale) {
  // One search finds either the existing entry or the insertion hint. Numbers follow the order of
  // first sight: en gives 0, then fr gives 1, and en again gives 0.
  auto it = graph.locale_numbers.lower_bound(locale);
  if (it != graph.locale_numbers.end() && it->first == locale) return it->second;
  it = graph.locale_numbers.emplace_hint(it, std::string(locale), graph.locale_names.size());
  // The three tables indexed by number grow by one together, so any number returned here indexes
  // all of them.
  graph.locale_names.push_back(it->first);
  graph.fallback_numbers.emplace_back();
  graph.catalogs_by_locale.emplace_back();
  return it->second;
}

const std::string& locale_name(const ProjectGraph& graph, LocaleNumber locale) {
  // There is no range check, so the number must come from add_locale_number on this same graph.
  return graph.locale_names[locale];
}

std::span<const size_t> catalogs_in_locale(const ProjectGraph& graph, LocaleNumber locale) {
  // Any number not below the table's size gives an empty span instead of an out-of-range read.
  if (locale >= graph.catalogs_by_locale.size()) return {};
  return graph.catalogs_by_locale[locale];
}

std::span<const size_t> catalogs_of_package(const ProjectGraph& graph, std::string_view package,
                                            std::string_view locale) {
  auto locales = graph.catalogs_by_package_locale.find(package);
  // An unknown package, or a package with no catalog in that locale, gives an empty span.
  if (locales == graph.catalogs_by_package_locale.end()) return {};
  auto found = locales->second.find(locale);
  if (found == locales->second.end()) return {};
  return found->second;
}

namespace {

// find_catalog_message over the graph's index.
std::optional<size_t> find_package_message(const ProjectGraph& graph, std::string_view id,
                                           std::string_view package, std::string_view locale) {
  // Only the package's catalogs in that locale are tried, in ascending order, so the result
  // matches find_catalog_message's full scan.
  return find_winning_catalog(
      graph.catalogs, catalogs_of_package(graph, package, locale),
      [&](const CatalogInput& catalog) { return catalog.parsed->messages.contains(id); });
}

}  // namespace

std::string display_output_key(const OutputKey& key) {
  // For example, id greet with attribute title displays as greet.title.
  return key.attribute ? key.id + "." + *key.attribute : key.id;
}

size_t hash_output_key(std::string_view id, std::optional<std::string_view> attribute) {
  const size_t hash = std::hash<std::string_view>{}(id);
  if (!attribute) return hash;
  // The attribute's hash is multiplied before the xor, so when the id and the attribute hash alike
  // the result does not cancel to 0 the way a plain xor would. size_t multiplication wraps.
  // Without an attribute, the hash is the id's alone.
  return hash ^ (std::hash<std::string_view>{}(*attribute) * 0x9e3779b97f4a7c15);
}

size_t hash_output_key(const OutputKey& key) {
  // Hashes the same way as the view form, so a stored key and views of it land in the same bucket.
  std::optional<std::string_view> attribute;
  if (key.attribute) attribute = *key.attribute;
  return hash_output_key(key.id, attribute);
}

bool catalog_loses_to(const CatalogRecord& a, const CatalogRecord& b) {
  // Compares precedence first, then layer, then path. A lower precedence always loses, and path
  // decides only when the other two are equal.
  return std::tie(a.precedence, a.layer, a.path) < std::tie(b.precedence, b.layer, b.path);
}

std::optional<size_t> find_catalog_message(const std::vector<CatalogInput>& catalogs,
                                           std::string_view id, std::string_view package,
                                           std::string_view locale) {
  // Scans every catalog; find_package_message gives the same answer through the index.
  return find_winning_catalog(catalogs, [&](const CatalogInput& catalog) {
    return catalog.record.package == package && catalog.record.locale == locale &&
           catalog.parsed->messages.contains(id);
  });
}

I18nResult<ProjectGraph> validate_project_graph(const std::vector<PackageSpec>& packages,
                                                const FallbackMap& fallbacks,
                                                std::vector<CatalogInput> catalogs) {
  // The steps run in an order each one relies on. Owners need the parsed catalogs, unknown
  // packages are refused before catalogs are indexed by package, and fallbacks are shown acyclic
  // before they are numbered. index_catalogs runs before the owner-source and placement checks,
  // which look catalogs up through it.
  ProjectGraph graph;
  if (auto owners = check_owners(packages, catalogs, graph); !owners)
    return std::unexpected(std::move(owners.error()));
  for (const CatalogInput& catalog : catalogs) {
    if (!graph.packages.contains(catalog.record.package))
      return std::unexpected(i18n_error(
          "I18N_UNKNOWN_PACKAGE", "catalog " + quote_text(catalog.record.path) +
                                      " names unknown package " +
                                      quote_text(catalog.record.package)));
  }
  LocaleSet done;
  // Each locale that has fallbacks is a root, and the shared done set keeps the searches from
  // repeating work.
  for (const auto& [locale, list] : fallbacks) {
    if (auto cycle = find_fallback_cycle(locale, fallbacks, done); !cycle)
      return std::unexpected(std::move(cycle.error()));
  }
  graph.catalogs = std::move(catalogs);
  graph.fallbacks = fallbacks;
  index_catalogs(graph);
  index_fallbacks(graph);
  // A package's source locale gets a number even when no catalog or fallback names it.
  for (const auto& [name, package] : graph.packages) add_locale_number(graph, package.source_locale);
  if (auto layers = check_layer_outputs(graph.catalogs); !layers)
    return std::unexpected(std::move(layers.error()));
  // This loop checks explicit exports. Owners taken from source catalogs define their messages by
  // construction.
  for (const auto& [id, owner] : graph.owners) {
    const std::string& source_locale = graph.packages.at(owner).source_locale;
    if (!find_package_message(graph, id, owner, source_locale))
      return std::unexpected(i18n_error(
          "I18N_OWNER_SOURCE_MISSING", "owner " + quote_text(owner) +
                                           " does not define exported message " + quote_text(id) +
                                           " in source locale " + quote_text(source_locale)));
  }
  if (auto placement = check_param_placement(graph); !placement)
    return std::unexpected(std::move(placement.error()));
  return graph;
}

I18nResult<size_t> check_public_message_owner(const ProjectGraph& graph, std::string_view id) {
  // Returns the index of the winning catalog among the owner's source-locale catalogs that define
  // id. An id without an owner, or an owner whose source lacks it, is an error.
  auto owner = graph.owners.find(id);
  if (owner == graph.owners.end())
    return std::unexpected(i18n_error("I18N_UNKNOWN_PUBLIC_MESSAGE",
                                      "message " + quote_text(id) + " has no defining package"));
  const PackageSpec& package = graph.packages.at(owner->second);
  auto index = find_package_message(graph, id, package.name, package.source_locale);
  if (!index)
    return std::unexpected(i18n_error("I18N_OWNER_SOURCE_MISSING",
                                      "owner source is missing message " + quote_text(id)));
  return *index;
}

I18nResult<size_t> check_owner_source_outputs(const ProjectGraph& graph, const OutputKey& key) {
  auto owner = graph.owners.find(key.id);
  if (owner == graph.owners.end())
    return std::unexpected(i18n_error("I18N_UNKNOWN_PUBLIC_MESSAGE",
                                      "message " + quote_text(key.id) + " has no defining package"));
  const PackageSpec& package = graph.packages.at(owner->second);
  // Unlike check_public_message_owner, a catalog qualifies only if it has the exact output. For
  // key greet.title, a source catalog that defines greet without a title attribute is skipped.
  auto index = find_winning_catalog(
      graph.catalogs, catalogs_of_package(graph, package.name, package.source_locale),
      [&](const CatalogInput& catalog) { return output_pattern(*catalog.parsed, key) != nullptr; });
  if (!index)
    return std::unexpected(i18n_error(
        "I18N_OWNER_SOURCE_OUTPUT_MISSING",
        "owner source is missing output " + quote_text(display_output_key(key))));
  return *index;
}

std::vector<OutputKey> collect_public_outputs(const ProjectGraph& graph) {
  // Gathered with repeats (an output several source catalogs define), then
  // sorted once.
  std::vector<OutputKey> outputs;
  // An output is collected once from every source catalog that defines it; sort and unique then
  // leave one entry per key, in OutputKey order.
  for (const auto& [id, owner] : graph.owners) {
    const PackageSpec& package = graph.packages.at(owner);
    for (size_t index : catalogs_of_package(graph, owner, package.source_locale)) {
      const CatalogInput& catalog = graph.catalogs[index];
      auto message = catalog.parsed->messages.find(id);
      if (message == catalog.parsed->messages.end()) continue;
      // A message without a value contributes only its attributes.
      if (message->second.value) outputs.push_back(OutputKey{id, std::nullopt});
      for (const fluent::Attribute& attribute : message->second.attributes)
        outputs.push_back(OutputKey{id, std::string(attribute.id.name.text())});
    }
  }
  std::sort(outputs.begin(), outputs.end());
  outputs.erase(std::unique(outputs.begin(), outputs.end()), outputs.end());
  return outputs;
}

const fluent::Pattern* output_pattern(const ParsedCatalog& parsed, const OutputKey& key) {
  auto message = parsed.messages.find(key.id);
  if (message == parsed.messages.end()) return nullptr;
  return output_pattern(message->second, key);
}

const fluent::Pattern* output_pattern(const fluent::Message& message, const OutputKey& key) {
  // Returns null when the message has no value, or, for an attribute key, when no attribute has
  // that name. The first attribute with the name is used.
  if (!key.attribute) return message.value ? &*message.value : nullptr;
  for (const fluent::Attribute& attribute : message.attributes)
    if (attribute.id.name.text() == *key.attribute) return &attribute.value;
  return nullptr;
}

fluent::Span output_definition_range(const ParsedCatalog& parsed, const OutputKey& key) {
  // at requires key.id to be in the catalog. An attribute key whose attribute is absent falls back
  // to the message name's range.
  const fluent::Message& message = parsed.messages.at(key.id);
  if (key.attribute) {
    for (const fluent::Attribute& attribute : message.attributes)
      if (attribute.id.name.text() == *key.attribute)
        return {attribute.id.name.start(), attribute.id.name.end()};
  }
  return {message.id.name.start(), message.id.name.end()};
}

}  // namespace dravo::i18n
