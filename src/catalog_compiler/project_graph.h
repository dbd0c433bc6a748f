// The project graph of one compile: which package owns each public message,
// and the checks that make the packages, catalogs, fallbacks and @param
// declarations one consistent graph.
//
// A package with a non-empty exports list publishes exactly those ids; one
// without publishes every message its source-locale catalogs define (an
// implicit claim never displaces an earlier owner). Among the catalogs of
// one package and locale that define a message, the greatest precedence
// wins, then the greater layer name, then the greater path, then the later
// catalog in the list.
#ifndef DRAVO_CATALOG_COMPILER_PROJECT_GRAPH_H_
#define DRAVO_CATALOG_COMPILER_PROJECT_GRAPH_H_

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "catalog/sorted_table.h"
#include "catalog_compiler/authored_catalog.h"
#include "catalog_compiler/compile_request.h"
#include "fluent/syntax_tree.h"
#include "locale/i18n_error.h"

namespace dravo::i18n {

// One catalog of a compile with its shared parse. The compile names a
// catalog by its index in the working list.
struct CatalogInput {
  CatalogRecord record;
  ParsedCatalogRef parsed;
};

// One compiled output: a message's value, or one of its attributes.
struct OutputKey {
  std::string id;
  std::optional<std::string> attribute;

  friend bool operator==(const OutputKey&, const OutputKey&) = default;
  friend bool operator<(const OutputKey& a, const OutputKey& b) {
    return std::tie(a.id, a.attribute) < std::tie(b.id, b.attribute);
  }
};

// "id" or "id.attribute".
std::string display_output_key(const OutputKey& key);

// The hash of an output key, from its id and attribute (which the lookups
// of a walk hold as views into a pattern).
size_t hash_output_key(std::string_view id, std::optional<std::string_view> attribute);
size_t hash_output_key(const OutputKey& key);

// Parameter interfaces already built in this compile (param_interfaces.cc).
struct InterfaceCache;

// The outputs whose source parameter tables were asked for while a linker
// records an output, in the order first asked: `keys` point to the keys the
// askers passed, which outlive the recording, or into `held`.
struct TableRequests {
  std::vector<const OutputKey*> keys;
  std::deque<OutputKey> held;
};

// A locale of one compile by number. Fallback chains are walked over these
// numbers, so that a chain step costs an array access instead of lookups
// and copies of locale texts.
using LocaleNumber = size_t;
inline constexpr LocaleNumber kNoLocaleNumber = static_cast<LocaleNumber>(-1);

struct ProjectGraph {
  std::vector<CatalogInput> catalogs;
  std::map<std::string, PackageSpec, std::less<>> packages;
  // Message id -> package. Every output's checks look its owner up, at
  // random across the catalog: a table searched by key heads, not a tree
  // whose every level is a miss once the ids outgrow the cache.
  SortedTable<std::string> owners;
  FallbackMap fallbacks;
  // Every locale the graph names (fallback keys and lists, catalog and
  // package source locales, and those added by add_locale_number), with the
  // name, the fallback list and the catalogs of each by its number.
  std::map<std::string, LocaleNumber, std::less<>> locale_numbers;
  std::vector<std::string> locale_names;
  std::vector<std::vector<LocaleNumber>> fallback_numbers;
  std::vector<LocaleNumber> catalog_locales;  // by catalog index
  // The indexes of the catalogs of each locale (by number), and of each
  // package and locale, ascending: lookups of definitions read only these,
  // so their cost does not grow with the catalogs of other locales.
  std::vector<std::vector<size_t>> catalogs_by_locale;
  std::map<std::string, std::map<std::string, std::vector<size_t>, std::less<>>, std::less<>>
      catalogs_by_package_locale;
  // Filled as interfaces are built; a finished walk gives the same result
  // wherever its definition is reached again, so reaching it again is cheap.
  mutable std::shared_ptr<InterfaceCache> interface_cache;
  // While the linker records an output, owner_source_parameter_table notes
  // here every output whose table it is asked for, in the order first asked
  // (see note_table_requests).
  mutable TableRequests* table_requests = nullptr;
};

I18nResult<ProjectGraph> validate_project_graph(const std::vector<PackageSpec>& packages,
                                                const FallbackMap& fallbacks,
                                                std::vector<CatalogInput> catalogs);

// The winning catalog of `package` in `locale` that defines message `id`.
std::optional<size_t> find_catalog_message(const std::vector<CatalogInput>& catalogs,
                                           std::string_view id, std::string_view package,
                                           std::string_view locale);

// True when catalog a loses to catalog b (precedence, layer, path).
bool catalog_loses_to(const CatalogRecord& a, const CatalogRecord& b);

// The number of a locale the graph names, or kNoLocaleNumber.
LocaleNumber find_locale_number(const ProjectGraph& graph, std::string_view locale);
// The number of a locale, numbering it (without fallbacks or catalogs) when
// the graph does not name it yet.
LocaleNumber add_locale_number(ProjectGraph& graph, std::string_view locale);
const std::string& locale_name(const ProjectGraph& graph, LocaleNumber locale);

// The indexes of the catalogs of a locale, or of a package and locale (empty
// when there are none).
std::span<const size_t> catalogs_in_locale(const ProjectGraph& graph, LocaleNumber locale);
std::span<const size_t> catalogs_of_package(const ProjectGraph& graph, std::string_view package,
                                            std::string_view locale);

// The owner-source catalog of a public message.
I18nResult<size_t> check_public_message_owner(const ProjectGraph& graph, std::string_view id);

// The owner-source catalog that defines the output itself (value or the
// named attribute).
I18nResult<size_t> check_owner_source_outputs(const ProjectGraph& graph, const OutputKey& key);

// Every output of every public message, ascending.
std::vector<OutputKey> collect_public_outputs(const ProjectGraph& graph);

// The pattern of an output in a parsed catalog, or null; the second form
// for a caller that holds the output's message already.
const fluent::Pattern* output_pattern(const ParsedCatalog& parsed, const OutputKey& key);
const fluent::Pattern* output_pattern(const fluent::Message& message, const OutputKey& key);

// The identifier range of the output's attribute, else of its message.
fluent::Span output_definition_range(const ParsedCatalog& parsed, const OutputKey& key);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_PROJECT_GRAPH_H_
