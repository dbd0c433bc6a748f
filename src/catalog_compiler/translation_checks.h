// Translation selection and the checks of a selected translation graph.
//
// For one requested locale and one public output, resolve_public_messages
// tries the requested locale, its fallbacks (depth first) and the owner's
// source locale in turn, and takes the first in which the output and every
// public message and private term it reaches are defined. The checks then
// make sure the chosen translations need no parameter the output's source
// interface does not declare (with the same types), and that every required
// Slot is placed on every path.
#ifndef DRAVO_CATALOG_COMPILER_TRANSLATION_CHECKS_H_
#define DRAVO_CATALOG_COMPILER_TRANSLATION_CHECKS_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog_compiler/param_interfaces.h"
#include "catalog_compiler/project_graph.h"

namespace dravo::i18n {

struct OutputResolution {
  std::string bundle_locale;
  std::map<OutputKey, size_t> messages;            // output -> selected catalog
  std::set<std::pair<size_t, std::string>> terms;  // (catalog, term id)
};

// Appends the fallbacks of `locale`, depth first, skipping those already
// listed; `listed` (by LocaleNumber, as long as the graph has locales) marks
// the locales of `list`.
void collect_fallback_chain(const ProjectGraph& graph, LocaleNumber locale,
                            std::vector<LocaleNumber>& list, std::vector<bool>& listed);

// A requested locale and its fallback chain, in the order they are tried.
struct CandidateLocales {
  std::vector<LocaleNumber> order;
  std::vector<bool> members;  // by LocaleNumber

  bool contains(LocaleNumber locale) const { return locale < members.size() && members[locale]; }
};
// The requested locale must be one the graph names (add_locale_number).
CandidateLocales candidate_locales(const ProjectGraph& graph, LocaleNumber locale);

// The ids a resolution looked up in the catalogs of the locales it tried,
// found or not, repeats kept: a resolution reads nothing else of those
// catalogs but their keys, so with the same catalogs and none of these
// definitions changed it comes out the same again.
struct ResolutionReads {
  std::vector<std::string> messages;  // message ids, for values and attributes
  std::vector<std::string> terms;     // term ids without "-"
};

// What a resolution reads of a pattern: the variables it names (ascending,
// no repeats), and the messages and terms it references (walk order,
// repeats kept). Kept per pattern for the resolutions of one compile, which
// walk a pattern once for every output that reaches it.
struct PatternReferences {
  std::vector<std::string> variables;
  std::vector<OutputKey> messages;
  std::vector<std::string> terms;
};

class PatternReferenceCache {
 public:
  // The references of the pattern, read into `read` the first time (most
  // patterns are walked once) and kept from the second on; a pattern not
  // `referenced` (an output's own, walked by that output alone) is read
  // into `read` and not kept. The patterns must outlive the cache.
  const PatternReferences& of(const fluent::Pattern& pattern, PatternReferences& read,
                              bool referenced = true);

 private:
  std::unordered_map<const fluent::Pattern*, std::unique_ptr<const PatternReferences>> kept_;
};

// With `reads`, notes every lookup there; with `cache`, reads patterns
// through it.
I18nResult<OutputResolution> resolve_public_messages(const ProjectGraph& graph,
                                                     const CandidateLocales& chain,
                                                     const OutputKey& key,
                                                     ResolutionReads* reads = nullptr,
                                                     PatternReferenceCache* cache = nullptr);
I18nResult<void> check_translation_references(const ProjectGraph& graph, const OutputKey& key,
                                              const OutputResolution& resolution,
                                              const Contract& contract);
I18nResult<void> check_required_slots(const ProjectGraph& graph, const OutputKey& key,
                                      const OutputResolution& resolution,
                                      const Contract& contract);

// "dravo-" / "dravo-term-" and 20 hex digits of a digest over the bundle
// locale, the name and the defining catalog's package, layer and path.
std::string internal_message_id(std::string_view bundle_locale, const OutputKey& key,
                                const CatalogRecord& catalog);
std::string internal_term_id(std::string_view bundle_locale, std::string_view term,
                             const CatalogRecord& catalog);

// Refuses DATETIME operations and NUMBER operations whose profile is
// missing from the registry.
I18nResult<void> ratify_format_operation(const ProfileMap<NumberProfile>& number_profiles,
                                         std::string_view kind,
                                         const std::optional<std::string>& detail);

bool generated_range_is_valid(size_t start, size_t end, std::string_view text);

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_TRANSLATION_CHECKS_H_
