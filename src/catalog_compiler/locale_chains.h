// Fallback chains: the locales a requested locale's resolutions try, in
// order.
//
// A requested locale's chain is the locale and its fallbacks, depth first,
// each once (candidate_locales). A resolution tries them in turn, and then
// the owner's source locale when the chain does not hold it. In a locale
// without catalogs it finds nothing and goes on, except in the last
// locale it tries, which it tries whatever it holds, for its error. So
// linking reads of a chain only its locales with catalogs, in order, its
// last locale, and whether it holds a given locale: a LocaleChain.
//
// Chains with the same locales with catalogs in the same order and the same
// last locale resolve every output alike: an output's owner has catalogs in
// its source locale, so whether a chain holds that locale is read from its
// locales with catalogs. Such chains have the same resolution_class, so
// that linking can work out a resolution once for all the locales requested
// through them: a run of locales without catalogs, each falling back to the
// next, resolves as the first locale with catalogs behind it, however long
// the run.
//
// LocaleChains makes them for one compile without walking every chain
// whole. A locale with one fallback has the chain of that fallback behind
// it, and shares what it reads of it: many locales each falling back to
// the next cost what they are, not the square of their number.
//
//   LocaleChains chains(graph);
//   const LocaleChain chain = chains.of(find_locale_number(graph, "de-CH"));
//   for (LocaleNumber locale : chain.stocked()) ...
#ifndef DRAVO_CATALOG_COMPILER_LOCALE_CHAINS_H_
#define DRAVO_CATALOG_COMPILER_LOCALE_CHAINS_H_

#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog_compiler/project_graph.h"

namespace dravo::i18n {

// Appends the fallbacks of `locale`, depth first, skipping those already
// listed; `listed` (by LocaleNumber, as long as the graph has locales) marks
// the locales of `list`.
void collect_fallback_chain(const ProjectGraph& graph, LocaleNumber locale,
                            std::vector<LocaleNumber>& list, std::vector<bool>& listed);

// A requested locale and its whole fallback chain, in the order they are
// tried.
struct CandidateLocales {
  std::vector<LocaleNumber> order;
  std::vector<bool> members;  // by LocaleNumber

  bool contains(LocaleNumber locale) const { return locale < members.size() && members[locale]; }
};
// The requested locale must be one the graph names (add_locale_number).
CandidateLocales candidate_locales(const ProjectGraph& graph, LocaleNumber locale);

class LocaleChains;

// What linking reads of one requested locale's chain (see above). It reads
// the LocaleChains that made it, which must outlive it.
class LocaleChain {
 public:
  // The locales of the chain that have catalogs, in order.
  std::span<const LocaleNumber> stocked() const { return *stocked_; }
  // The chain's last locale.
  LocaleNumber last() const { return last_; }
  // Whether the chain holds `locale`. Linking asks it for every catalog's
  // locale and every owner's source locale, of every locale requested.
  bool contains(LocaleNumber locale) const;
  // The same for chains that read alike (see above), numbered from 0 in
  // the order the LocaleChains that made them first met each.
  size_t resolution_class() const { return class_; }

 private:
  friend class LocaleChains;
  LocaleChain(LocaleChains* chains, LocaleNumber locale,
              std::shared_ptr<const std::vector<LocaleNumber>> stocked, LocaleNumber last)
      : chains_(chains), locale_(locale), stocked_(std::move(stocked)), last_(last) {}

  LocaleChains* chains_;
  LocaleNumber locale_;
  std::shared_ptr<const std::vector<LocaleNumber>> stocked_;
  LocaleNumber last_;
  size_t class_ = 0;
};

// The chains of one compile's graph, made when first asked for. The graph
// must outlive it, and gain no locale while it is in use.
class LocaleChains {
 public:
  explicit LocaleChains(const ProjectGraph& graph) : graph_(graph) {}
  LocaleChains(const LocaleChains&) = delete;
  LocaleChains& operator=(const LocaleChains&) = delete;

  // The requested locale must be one the graph names (add_locale_number).
  LocaleChain of(LocaleNumber locale);
  // Whether the chain of `from` holds `locale`.
  bool holds(LocaleNumber from, LocaleNumber locale);
  bool stocked(LocaleNumber locale) const { return !catalogs_in_locale(graph_, locale).empty(); }

 private:
  struct Made {
    std::shared_ptr<const std::vector<LocaleNumber>> stocked;  // null: not made yet
    LocaleNumber last = 0;
    // For a locale with more than one fallback, whose chain is walked
    // whole: the locales it holds.
    std::shared_ptr<const std::vector<bool>> members;
  };
  // Makes the chain of `locale` and of the locales with one fallback
  // between it and the first locale with none or several.
  const Made& make(LocaleNumber locale);
  Made walk_whole(LocaleNumber locale) const;
  size_t class_of(const LocaleChain& chain);

  const ProjectGraph& graph_;
  std::vector<Made> made_;  // by LocaleNumber
  // Whether the chain of a locale holds another, by (other, locale), noted
  // for every locale with one fallback that an answer passed through.
  struct PairHash {
    size_t operator()(const std::pair<LocaleNumber, LocaleNumber>& pair) const {
      return std::hash<LocaleNumber>{}(pair.first * 0x9e3779b97f4a7c15 ^ pair.second);
    }
  };
  std::unordered_map<std::pair<LocaleNumber, LocaleNumber>, bool, PairHash> holds_;
  // The class of every way a chain reads (see resolution_class): its
  // locales with catalogs, then its last locale.
  std::map<std::vector<LocaleNumber>, size_t> classes_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_COMPILER_LOCALE_CHAINS_H_
