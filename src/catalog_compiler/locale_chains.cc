#include "catalog_compiler/locale_chains.h"

#include <algorithm>

namespace dravo::i18n {

void collect_fallback_chain(const ProjectGraph& graph, LocaleNumber locale,
                            std::vector<LocaleNumber>& list, std::vector<bool>& listed) {
  // Depth-first pre-order with an explicit stack of (fallback list, next
  // index), so long chains cannot exhaust the native stack.
  std::vector<std::pair<const std::vector<LocaleNumber>*, size_t>> stack;
  auto push = [&](LocaleNumber from) {
    if (!graph.fallback_numbers[from].empty()) stack.emplace_back(&graph.fallback_numbers[from], 0);
  };
  push(locale);
  while (!stack.empty()) {
    auto& [fallbacks, index] = stack.back();
    if (index == fallbacks->size()) {
      stack.pop_back();
      continue;
    }
    const LocaleNumber fallback = (*fallbacks)[index++];
    if (listed[fallback]) continue;
    listed[fallback] = true;
    list.push_back(fallback);
    push(fallback);
  }
}

CandidateLocales candidate_locales(const ProjectGraph& graph, LocaleNumber locale) {
  CandidateLocales candidates;
  candidates.members.assign(graph.locale_names.size(), false);
  candidates.order.push_back(locale);
  candidates.members[locale] = true;
  collect_fallback_chain(graph, locale, candidates.order, candidates.members);
  return candidates;
}

bool LocaleChain::contains(LocaleNumber locale) const {
  // A locale with catalogs is in the chain when it is among the chain's
  // locales with catalogs, which are mostly few: looking along them
  // answers sooner than the noted answers do.
  constexpr size_t kLookedAlong = 16;
  if (stocked_->size() <= kLookedAlong && chains_->stocked(locale))
    return std::find(stocked_->begin(), stocked_->end(), locale) != stocked_->end();
  return chains_->holds(locale_, locale);
}

LocaleChain LocaleChains::of(LocaleNumber locale) {
  const Made& made = make(locale);
  LocaleChain chain(this, locale, made.stocked, made.last);
  chain.class_ = class_of(chain);
  return chain;
}

size_t LocaleChains::class_of(const LocaleChain& chain) {
  std::vector<LocaleNumber> reads;
  reads.reserve(chain.stocked().size() + 1);
  reads.assign(chain.stocked().begin(), chain.stocked().end());
  reads.push_back(chain.last());
  return classes_.try_emplace(std::move(reads), classes_.size()).first->second;
}

// The fallbacks form no cycle (validate_project_graph), so the chain of a
// locale with one fallback is the locale and then the whole chain of that
// fallback: walking it depth first lists the fallback's chain as walking
// from the fallback lists it, and meets the locale nowhere in it.
const LocaleChains::Made& LocaleChains::make(LocaleNumber locale) {
  if (made_.size() < graph_.locale_names.size()) made_.resize(graph_.locale_names.size());
  std::vector<LocaleNumber> between;  // locales with one fallback, from `locale` on
  LocaleNumber at = locale;
  while (!made_[at].stocked) {
    const std::vector<LocaleNumber>& fallbacks = graph_.fallback_numbers[at];
    if (fallbacks.size() == 1) {
      between.push_back(at);
      at = fallbacks.front();
      continue;
    }
    made_[at] = walk_whole(at);
    break;
  }
  for (auto it = between.rbegin(); it != between.rend(); ++it) {
    const Made& behind = made_[graph_.fallback_numbers[*it].front()];
    Made& made = made_[*it];
    made.last = behind.last;
    if (!stocked(*it)) {
      made.stocked = behind.stocked;
      continue;
    }
    auto list = std::make_shared<std::vector<LocaleNumber>>();
    list->reserve(behind.stocked->size() + 1);
    list->push_back(*it);
    list->insert(list->end(), behind.stocked->begin(), behind.stocked->end());
    made.stocked = std::move(list);
  }
  return made_[locale];
}

// A locale without fallbacks is its own chain; one with several has its
// chain walked whole, as their chains may share locales.
LocaleChains::Made LocaleChains::walk_whole(LocaleNumber locale) const {
  Made made;
  auto list = std::make_shared<std::vector<LocaleNumber>>();
  if (graph_.fallback_numbers[locale].empty()) {
    if (stocked(locale)) list->push_back(locale);
    made.stocked = std::move(list);
    made.last = locale;
    return made;
  }
  CandidateLocales whole = candidate_locales(graph_, locale);
  for (LocaleNumber candidate : whole.order)
    if (stocked(candidate)) list->push_back(candidate);
  made.stocked = std::move(list);
  made.last = whole.order.back();
  made.members = std::make_shared<const std::vector<bool>>(std::move(whole.members));
  return made;
}

bool LocaleChains::holds(LocaleNumber from, LocaleNumber locale) {
  std::vector<LocaleNumber> between;  // locales with one fallback passed through
  LocaleNumber at = from;
  bool held = false;
  while (true) {
    if (at == locale) {
      held = true;
      break;
    }
    if (auto known = holds_.find({locale, at}); known != holds_.end()) {
      held = known->second;
      break;
    }
    const Made& made = make(at);
    if (made.members) {
      held = locale < made.members->size() && (*made.members)[locale];
      break;
    }
    const std::vector<LocaleNumber>& fallbacks = graph_.fallback_numbers[at];
    if (fallbacks.empty()) break;
    between.push_back(at);
    at = fallbacks.front();
  }
  for (LocaleNumber passed : between) holds_.emplace(std::pair(locale, passed), held);
  return held;
}

}  // namespace dravo::i18n
