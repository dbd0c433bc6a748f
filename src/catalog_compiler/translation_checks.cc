#include "catalog_compiler/translation_checks.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "catalog_compiler/source_analysis.h"
#include "common/panic.h"
#include "common/quote_text.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

// A message that references the one below it k times multiplies the uses
// of its Slots by k, so a chain of 32 messages with four references each
// reaches 4^32 = 2^64: the sum stops at the largest count instead of
// wrapping, as only none or some is ever read, and a wrapped count could
// read as none.
size_t add_uses(size_t a, size_t b) {
  return b > std::numeric_limits<size_t>::max() - a ? std::numeric_limits<size_t>::max() : a + b;
}

// One resolution's walk: its number (the mark of the nodes it entered),
// the length of the path of references it is on, the terms on that path,
// and where it notes and reads.
struct ResolutionWalk {
  uint64_t number;
  size_t depth = 0;
  ResolutionReads* reads;
  PatternReferenceCache& cache;
  // Whether the walk takes summaries of linked definitions (and works out
  // those of the definitions it walks).
  bool shared = false;
  // Whether the selections of every locale are kept (a walk that notes no
  // reads, for the shared walks after it).
  PatternReferenceCache* keep_all = nullptr;
};

constexpr std::string_view kUndecided = "shared walk undecided";

// The failure of a shared walk: what it says when it took a summary, as
// the walk without summaries could have failed elsewhere first.
I18nError shared_failure(I18nError error, const OutputResolution& resolution) {
  if (!resolution.partial || error.code == "I18N_CANDIDATE_INCOMPLETE") return error;
  return i18n_error("I18N_INTERNAL_GRAPH", std::string(kUndecided));
}

// The selection of the node in the locale, when the node or the cache
// keeps it.
OutputNode::Selection* kept_selection(OutputNode& node, LocaleNumber locale,
                                      PatternReferenceCache& cache) {
  for (size_t i = 0; i < node.kept; ++i)
    if (node.selections[i].locale == locale) return &node.selections[i];
  if (node.kept < OutputNode::kKeptSelections) return nullptr;
  return cache.more_selection(node.number, locale, false);
}

// Merges what a summary reached into `merged`; false on a conflict.
bool merge_tables(Contract& merged, const Contract& tables) {
  for (const auto& [name, type] : tables) {
    auto [it, inserted] = merged.emplace(name, type);
    if (!inserted && it->second != type) return false;
  }
  return true;
}

// A summary keeps at most this many parameters: a larger one is not kept,
// and walks go below its definition.
constexpr size_t kMaxSummaryTables = 64;
// Working out the height of a Slot summary tests at most about this many
// references of the references of a definition; beyond, it bounds by the
// references alone.
constexpr size_t kHeightTests = 4096;

// The summary of a definition whose message references are `messages`
// (repeats kept) and whose term references (in catalog `index`) are
// `terms`, with source parameter table `own` (null for a term), from the
// summaries of what it references (see ReachSummary): its height is one
// more than the tallest of theirs.
ReachSummary summarize(std::span<const PatternReferences::Message> messages,
                       std::span<const std::string> terms, size_t index, const Contract* own,
                       LocaleNumber locale, PatternReferenceCache& cache) {
  ReachSummary unknown;
  size_t height = 0;
  Contract merged;
  bool grew = false;
  for (const auto& [reference, number] : messages) {
    OutputNode::Selection* selection = kept_selection(*reference, locale, cache);
    if (!selection || !selection->below.known()) return unknown;
    height = std::max(height, 1 + size_t{selection->below.height});
    if (!merge_tables(merged, *selection->below.tables)) return unknown;
  }
  for (const std::string& term : terms) {
    const ReachSummary& below = cache.term_summary(index, term, locale);
    if (!below.known()) return unknown;
    height = std::max(height, 1 + size_t{below.height});
    if (!merge_tables(merged, *below.tables)) return unknown;
  }
  if (height >= kMaxReferenceDepth) return unknown;
  static const Contract kNone;
  if (!own) own = &kNone;
  for (const auto& [name, type] : merged) {
    auto it = own->find(name);
    if (it == own->end()) {
      grew = true;
    } else if (it->second != type) {
      return unknown;
    }
  }
  ReachSummary summary;
  summary.height = static_cast<uint32_t>(height);
  if (!grew) {
    summary.tables = own;
    return summary;
  }
  if (!merge_tables(merged, *own) || merged.size() > kMaxSummaryTables) return unknown;
  summary.tables = cache.keep_tables(std::move(merged));
  return summary;
}

// Takes the summary of `node` in place of walking it, when it is linked
// with everything it reaches and no walk below it can reach the depth
// limit from here (see ReachSummary).
I18nResult<bool> take_summary(const ProjectGraph& graph, LocaleNumber locale, OutputNode& node,
                              OutputResolution& resolution, ResolutionWalk& walk) {
  if (!walk.shared) return false;
  OutputNode::Selection* selection = kept_selection(node, locale, walk.cache);
  if (!selection || !selection->linked || !selection->below.known() ||
      walk.depth + selection->below.height >= kMaxReferenceDepth)
    return false;
  // Asked for when it was linked: found without effect.
  auto table = owner_source_parameter_table(graph, node.key, node.table);
  if (!table) return std::unexpected(std::move(table.error()));
  walk.cache.mark(node.number) = 2 * walk.number;  // as if entered and left
  walk.cache.height(node.number) = selection->below.height + 1;
  resolution.messages.push_back({&node, selection, node.rank, resolution.messages.size(),
                                 *selection->catalog, selection->pattern, *table, true});
  resolution.partial = true;
  return true;
}

// Returns the term's height (see kMaxReferenceDepth).
I18nResult<uint32_t> walk_private_term_references(const ProjectGraph& graph, LocaleNumber locale,
                                                  size_t index, const std::string& term,
                                                  OutputResolution& resolution,
                                                  ResolutionWalk& walk, std::string_view owner_id);

// Selects the winning catalog of the locale that defines the output, with
// the output's pattern there: each catalog's messages are searched once.
void select_definition(const ProjectGraph& graph, LocaleNumber locale, const OutputKey& key,
                       OutputNode::Selection& selection) {
  for (size_t i : catalogs_in_locale(graph, locale)) {
    const CatalogInput& catalog = graph.catalogs[i];
    const fluent::Pattern* pattern = output_pattern(*catalog.parsed, key);
    if (!pattern) continue;
    if (!selection.catalog ||
        !catalog_loses_to(catalog.record, graph.catalogs[*selection.catalog].record)) {
      selection.catalog = i;
      selection.pattern = pattern;
    }
  }
}

// The node's selection in the locale: kept by the node when it is one of
// its first found, else by `more` when given (the shared walks keep what
// they found below each definition in every locale), else looked up into
// `scratch`.
OutputNode::Selection& selection_in(const ProjectGraph& graph, LocaleNumber locale,
                                    OutputNode& node, OutputNode::Selection& scratch,
                                    PatternReferenceCache* more = nullptr) {
  for (size_t i = 0; i < node.kept; ++i)
    if (node.selections[i].locale == locale) return node.selections[i];
  if (more && node.kept == OutputNode::kKeptSelections)
    if (OutputNode::Selection* kept = more->more_selection(node.number, locale, false))
      return *kept;
  scratch = OutputNode::Selection();
  scratch.locale = locale;
  select_definition(graph, locale, node.key, scratch);
  if (!scratch.catalog) return scratch;
  if (node.kept < OutputNode::kKeptSelections) return node.selections[node.kept++] = scratch;
  if (more) return *more->more_selection(node.number, locale, true) = scratch;
  return scratch;
}

// The first variable of the pattern that the table does not declare.
I18nResult<void> check_declared_variables(const PatternReferences& references,
                                          const Contract& table, const fluent::Pattern& pattern,
                                          const CatalogInput& catalog, const OutputKey& key) {
  for (const std::string& name : references.variables) {
    if (table.contains(name)) continue;
    std::optional<fluent::Span> span;
    find_reference_span(pattern, name, span);
    if (!span) span = output_definition_range(*catalog.parsed, key);
    return std::unexpected(located_error(
        "I18N_TRANSLATION_VARIABLE_ADDED",
        "translation of " + quote_text(display_output_key(key)) + " introduces undeclared variable $" + name,
        catalog.record, span->start, span->end, key.id));
  }
  return {};
}

// Whether the walk entered the node numbered `number` and left it again:
// reaching it again selects nothing and fails nothing. Most references of a
// dense graph reach such a node (every output reaches what its references
// reach), so the walks test this in their loops before they call the check
// below, whose first answer it is.
bool left_in_walk(uint32_t number, const ResolutionWalk& walk) {
  return walk.cache.mark(number) == 2 * walk.number;
}

// The failures of a candidate locale that lacks a definition: the next
// candidate is tried.
I18nError missing_output_error(const ProjectGraph& graph, LocaleNumber locale,
                               const OutputKey& key) {
  return i18n_error("I18N_CANDIDATE_INCOMPLETE", "locale " + quote_text(locale_name(graph, locale)) +
                                                     " is missing " +
                                                     quote_text(display_output_key(key)));
}
I18nError missing_term_error(const ProjectGraph& graph, LocaleNumber locale,
                             const CatalogInput& catalog, std::string_view term) {
  return i18n_error("I18N_CANDIDATE_INCOMPLETE",
                    "locale " + quote_text(locale_name(graph, locale)) + " layer " +
                        quote_text(catalog.record.layer) + " is missing private term -" +
                        std::string(term));
}

// Leaving a definition whose tallest reference is `below` definitions tall,
// with `walk.depth` definitions above it on the path: the chain through it
// must fit the limit (see kMaxReferenceDepth).
I18nResult<void> leave(const ResolutionWalk& walk, uint32_t below) {
  if (walk.depth + below + 1 > kMaxReferenceDepth) return std::unexpected(chain_too_deep());
  return {};
}

I18nResult<void> check_selected_definition(const ProjectGraph& graph, LocaleNumber locale,
                                           OutputNode& node, OutputResolution& resolution,
                                           ResolutionWalk& walk);

// Walks the references of a definition of catalog `index` (terms are
// looked up there), and returns the height of the tallest.
I18nResult<uint32_t> walk_references(const ProjectGraph& graph, LocaleNumber locale, size_t index,
                                     const PatternReferences& references,
                                     std::string_view owner_id, OutputResolution& resolution,
                                     ResolutionWalk& walk) {
  uint32_t tallest = 0;
  for (const auto& [reference, number] : references.messages) {
    if (!left_in_walk(number, walk)) {
      bool taken = false;
      if (walk.shared) {
        auto summary = take_summary(graph, locale, *reference, resolution, walk);
        if (!summary) return std::unexpected(std::move(summary.error()));
        taken = *summary;
      }
      if (!taken)
        if (auto checked = check_selected_definition(graph, locale, *reference, resolution, walk);
            !checked)
          return std::unexpected(std::move(checked.error()));
    }
    // Left in this walk, or taken as a summary: its height is kept.
    tallest = std::max(tallest, walk.cache.height(number));
  }
  for (const std::string& term : references.terms) {
    auto height =
        walk_private_term_references(graph, locale, index, term, resolution, walk, owner_id);
    if (!height) return height;
    tallest = std::max(tallest, *height);
  }
  return tallest;
}

// A definition on the walk's path is already selected (it is entered
// before its references are walked), so only a selected one can close a
// cycle: the path is searched for those alone.
I18nResult<void> check_selected_definition(const ProjectGraph& graph, LocaleNumber locale,
                                           OutputNode& node, OutputResolution& resolution,
                                           ResolutionWalk& walk) {
  const OutputKey& key = node.key;
  // The mark is looked up anew wherever it is set: reading a pattern's
  // references makes nodes, which may move the marks.
  if (const uint64_t mark = walk.cache.mark(node.number); mark >> 1 == walk.number) {
    if (mark & 1)
      return std::unexpected(i18n_error(
          "I18N_REFERENCE_CYCLE",
          "public reference cycle reaches " + quote_text(display_output_key(key))));
    return {};
  }
  if (walk.reads) walk.reads->messages.push_back(&node);
  OutputNode::Selection scratch;
  OutputNode::Selection& selected =
      selection_in(graph, locale, node, scratch, walk.keep_all);
  if (!selected.catalog) return std::unexpected(missing_output_error(graph, locale, key));
  if (walk.depth >= kMaxReferenceDepth) return std::unexpected(chain_too_deep());
  ++walk.depth;
  const CatalogInput& catalog = graph.catalogs[*selected.catalog];
  const fluent::Pattern& pattern = *selected.pattern;
  auto table = owner_source_parameter_table(graph, key, node.table);
  if (!table) return std::unexpected(std::move(table.error()));
  // The output's own pattern is walked by that output alone (other outputs
  // reach it through a reference): it is read without being looked up.
  PatternReadRoom& read = walk.cache.scratch(walk.depth);
  const PatternReferences& references =
      selected.references ? *selected.references
                          : walk.shared ? walk.cache.keep(pattern)
                                        : walk.cache.of(pattern, read, walk.depth > 1);
  if (&references != &read.references) selected.references = &references;
  // The table and the pattern are the same wherever the node is reached.
  if (!selected.variables_declared) {
    if (auto declared = check_declared_variables(references, **table, pattern, catalog, key);
        !declared)
      return declared;
    selected.variables_declared = true;
  }
  walk.cache.mark(node.number) = 2 * walk.number + 1;  // entered, on the path
  OutputNode::Selection* kept = &selected == &scratch ? nullptr : &selected;
  resolution.messages.push_back({&node, kept, node.rank, resolution.messages.size(),
                                 *selected.catalog, &pattern, *table, false});
  auto below = walk_references(graph, locale, *selected.catalog, references, key.id, resolution,
                               walk);
  if (!below) return std::unexpected(std::move(below.error()));
  walk.cache.mark(node.number) = 2 * walk.number;  // entered and left
  --walk.depth;
  if (auto fits = leave(walk, *below); !fits) return fits;
  walk.cache.height(node.number) = *below + 1;
  if (walk.shared && kept && !kept->summarized) {
    kept->below = summarize(references.messages, references.terms, *kept->catalog, *table,
                            locale, walk.cache);
    kept->summarized = true;
  }
  return {};
}

I18nResult<uint32_t> walk_private_term_references(const ProjectGraph& graph, LocaleNumber locale,
                                                  size_t index, const std::string& term,
                                                  OutputResolution& resolution,
                                                  ResolutionWalk& walk, std::string_view owner_id) {
  // A walk goes on only while the definitions it entered succeed: a term it
  // entered and has not left is on its path.
  PatternReferenceCache::TermMarks& marks = walk.cache.term_marks(index, term);
  if (marks.entered == walk.number) {
    if (marks.left != walk.number)
      return std::unexpected(i18n_error(
          "I18N_REFERENCE_CYCLE", "message/term reference cycle reaches " + quote_text("-" + term)));
    return marks.height;
  }
  const CatalogInput& catalog = graph.catalogs[index];
  if (walk.reads) walk.reads->terms.push_back(term);
  auto found = catalog.parsed->terms.find(term);
  if (found == catalog.parsed->terms.end())
    return std::unexpected(missing_term_error(graph, locale, catalog, term));
  if (walk.depth >= kMaxReferenceDepth) return std::unexpected(chain_too_deep());
  const fluent::Pattern& value = found->second.value;
  PatternReadRoom& read = walk.cache.scratch(walk.depth + 1);  // its depth once entered
  const PatternReferences& references =
      walk.shared ? walk.cache.keep(value) : walk.cache.of(value, read);
  if (!references.variables.empty())
    return std::unexpected(error_at_message_definition(
        "I18N_UNSUPPORTED_TERM_VARIABLE",
        "private term -" + term + " uses variables; parameterized private terms are not supported yet",
        catalog.record, owner_id));
  ++walk.depth;
  marks.entered = walk.number;
  resolution.terms.emplace_back(index, term);
  auto below = walk_references(graph, locale, index, references, owner_id, resolution, walk);
  if (!below) return below;
  --walk.depth;
  if (auto fits = leave(walk, *below); !fits) return std::unexpected(std::move(fits.error()));
  marks.left = walk.number;
  marks.height = *below + 1;
  if (walk.shared) {
    ReachSummary& summary = walk.cache.term_summary(index, term, locale);
    if (!summary.known())
      summary = summarize(references.messages, references.terms, index, nullptr, locale,
                          walk.cache);
  }
  return *below + 1;
}

// Adds `count` uses of Slot `name` into `counts`.
void add_slot_uses(SlotCounts& counts, std::string_view name, size_t count) {
  auto it = counts.find(name);
  if (it == counts.end()) {
    counts.emplace(std::string(name), count);
  } else {
    it->second = add_uses(it->second, count);
  }
}

// Adds the counts of `more` into `counts`.
void add_counts(SlotCounts& counts, const SlotCounts& more) {
  for (const auto& [name, count] : more) add_slot_uses(counts, name, count);
}

struct SlotWalk {
  const ProjectGraph& graph;
  const OutputResolution& resolution;
  const Contract& contract;
  // Where the walk marks the outputs it enters and leaves, as a resolution's
  // walk does (PatternReferenceCache::mark), and keeps the counts of those
  // it left (PatternReferenceCache::slot_counts): a dense graph reaches a
  // finished output once for every reference to it, and finds it by number
  // instead of comparing keys. Whether it keeps Slot summaries there, and
  // whether it takes them (see check_required_slots). The variables of a
  // selected definition are all in its table, which the contract holds
  // with the same types: what counts as a Slot below a definition, and so
  // its summary, is the same for every output that reaches it.
  PatternReferenceCache& cache;
  bool keep = false;
  bool take = false;
  uint64_t number = cache.next_walk();
  size_t depth = 0;  // outputs entered and not left
  // The counts of the outputs walked, which a finished output's point at
  // unless it took a summary's.
  std::deque<SlotCounts> walked = {};
  // The references of each output entered and not left, in walk order.
  std::vector<std::vector<PatternReferences::Message>> references = {};

  // Keeps the summary of a selection whose walk just finished, when the
  // summaries of all it references are known.
  void keep_summary(const OutputNode::Selection* selection, const SlotCounts& counts,
                    std::vector<PatternReferences::Message> below) {
    if (cache.slot_summary(selection, false)) return;
    const uint64_t stamp = cache.next_stamp();
    size_t height = 0, tests = 0;
    for (const auto& [reference, reference_number] : below) {
      if (cache.stamp(reference_number) == stamp) continue;
      OutputNode::Selection* selected = kept_selection(*reference, resolution.locale, cache);
      const SlotSummary* sub = selected ? cache.slot_summary(selected, false) : nullptr;
      if (!sub) return;
      const bool tested = tests + sub->references.size() <= kHeightTests;
      bool leaf = tested;
      if (tested) {
        for (const PatternReferences::Message& next : sub->references)
          if (cache.stamp(next.number) != stamp) {
            leaf = false;
            break;
          }
        tests += sub->references.size();
      }
      height = std::max(height, leaf ? size_t{1} : 1 + size_t{sub->height});
      cache.stamp(reference_number) = stamp;
      // A leaf's references are all stamped already: in a dense graph most
      // references share what they reference with the one before.
      if (tested && !leaf)
        for (const PatternReferences::Message& next : sub->references)
          cache.stamp(next.number) = stamp;
    }
    if (height >= kMaxReferenceDepth) return;
    SlotSummary& kept = *cache.slot_summary(selection, true);
    kept.counts = counts;
    kept.references = std::move(below);
    kept.height = static_cast<uint32_t>(height);
  }

  bool is_slot(const fluent::InlineExpression& expression) const {
    const auto* variable = std::get_if<fluent::VariableReference>(&expression.value);
    if (!variable) return false;
    auto it = contract.find(variable->id.name.text());
    return it != contract.end() && it->second == "Slot";
  }

  I18nError located(std::string_view code, std::string message,
                    const fluent::InlineExpression& expression, const CatalogInput& catalog,
                    const OutputKey& key) const {
    auto span = locate_expression_span(expression, catalog.record.source, catalog.record.source_is_layout);
    if (!span) return std::move(span.error());
    return located_error(code, std::move(message), catalog.record, span->start, span->end, key.id);
  }

  // The counts of the output, kept where the walk left it; a finished walk
  // gives the same counts wherever the output is reached again.
  I18nResult<const SlotCounts*> walk_output(OutputNode& node) {
    if (keep && !references.empty()) references.back().push_back({&node, node.number});
    // Finding the node of a reference may make one, which may move the
    // marks: a mark is looked up anew wherever it is read or set.
    const uint64_t mark = cache.mark(node.number);
    if (mark == 2 * number) return cache.slot_counts(node.number);
    const OutputKey& key = node.key;
    if (mark == 2 * number + 1)
      return std::unexpected(i18n_error(
          "I18N_REFERENCE_CYCLE",
          "public reference cycle reaches " + quote_text(display_output_key(key))));
    if (auto deep = check_reference_depth(depth, display_output_key(key)); !deep)
      return std::unexpected(std::move(deep.error()));
    const fluent::Pattern* pattern = nullptr;
    size_t index = 0;
    const OutputNode::Selection* selection = nullptr;
    if (const SelectedMessage* selected = resolution.find(node)) {
      pattern = selected->pattern;
      index = selected->catalog;
      selection = selected->selection;
    } else if (take) {
      // Below a definition the resolution took the summary of.
      selection = kept_selection(node, resolution.locale, cache);
      if (selection && selection->catalog) {
        pattern = selection->pattern;
        index = *selection->catalog;
      }
    }
    if (!pattern)
      return std::unexpected(i18n_error(
          "I18N_INTERNAL_GRAPH",
          "linked graph omitted public reference " + display_output_key(key)));
    const SlotCounts* counts = nullptr;
    if (take && selection)
      if (const SlotSummary* summary = cache.slot_summary(selection, false);
          summary && depth + summary->height < kMaxReferenceDepth)
        counts = &summary->counts;
    if (!counts) {
      cache.mark(node.number) = 2 * number + 1;  // entered, on the path
      ++depth;
      if (keep) references.emplace_back();
      SlotCounts& walked_counts = walked.emplace_back();
      if (auto counted = count_pattern(*pattern, key, graph.catalogs[index], walked_counts);
          !counted)
        return std::unexpected(std::move(counted.error()));
      --depth;
      if (keep) {
        std::vector<PatternReferences::Message> below = std::move(references.back());
        references.pop_back();
        if (selection) keep_summary(selection, walked_counts, std::move(below));
      }
      counts = &walked_counts;
    }
    cache.mark(node.number) = 2 * number;  // entered and left
    cache.slot_counts(node.number) = counts;
    return counts;
  }

  // Adds the counts of the pattern into `counts`.
  I18nResult<void> count_pattern(const fluent::Pattern& pattern, const OutputKey& key,
                                 const CatalogInput& catalog, SlotCounts& counts) {
    for (const fluent::PatternElement& element : pattern.elements) {
      const auto* placeable = std::get_if<fluent::Placeable>(&element);
      if (!placeable) continue;
      if (auto counted = count_expression(*placeable->expression, key, catalog, counts); !counted)
        return counted;
    }
    return {};
  }

  // Adds the counts of the expression into `counts`: a selection's are the
  // fewest uses of each Slot in any of its variants.
  I18nResult<void> count_expression(const fluent::Expression& expression, const OutputKey& key,
                                    const CatalogInput& catalog, SlotCounts& counts) {
    const auto* select = std::get_if<fluent::SelectExpression>(&expression.value);
    if (!select)
      return count_inline(std::get<fluent::InlineExpression>(expression.value), key, catalog,
                          counts);
    if (is_slot(select->selector))
      return std::unexpected(located("I18N_SLOT_SELECTOR", "Slot values cannot be selectors",
                                     select->selector, catalog, key));
    std::optional<SlotCounts> running;
    for (const fluent::Variant& variant : select->variants) {
      SlotCounts variant_counts;
      if (auto counted = count_pattern(variant.value, key, catalog, variant_counts); !counted)
        return counted;
      if (!running) {
        running = std::move(variant_counts);
        continue;
      }
      SlotCounts merged;
      for (const auto& [name, count] : *running) {
        auto other = variant_counts.find(name);
        merged[name] = std::min(count, other == variant_counts.end() ? size_t{0} : other->second);
      }
      for (const auto& [name, count] : variant_counts)
        if (!running->contains(name)) merged[name] = 0;
      running = std::move(merged);
    }
    if (running) add_counts(counts, *running);
    return {};
  }

  I18nResult<void> count_inline(const fluent::InlineExpression& expression, const OutputKey& key,
                                const CatalogInput& catalog, SlotCounts& counts) {
    if (const auto* variable = std::get_if<fluent::VariableReference>(&expression.value)) {
      if (is_slot(expression)) add_slot_uses(counts, variable->id.name.text(), 1);
      return {};
    }
    if (const auto* call = std::get_if<fluent::FunctionReference>(&expression.value)) {
      for (const auto& argument : call->arguments.positional)
        if (is_slot(argument))
          return std::unexpected(located("I18N_SLOT_FUNCTION",
                                         "Slot values cannot be passed to authored Fluent functions",
                                         argument, catalog, key));
      for (const auto& argument : call->arguments.named)
        if (is_slot(argument.value))
          return std::unexpected(located("I18N_SLOT_FUNCTION",
                                         "Slot values cannot be passed to authored Fluent functions",
                                         argument.value, catalog, key));
      return {};
    }
    if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      std::optional<std::string_view> attribute;
      if (message->attribute) attribute = message->attribute->name.text();
      auto below = walk_output(cache.node(message->id.name.text(), attribute));
      if (!below)
        return std::unexpected(
            locate_reference_depth(std::move(below.error()), expression, catalog.record, key.id));
      add_counts(counts, **below);
      return {};
    }
    if (const auto* nested = std::get_if<fluent::Placeable>(&expression.value)) {
      SlotCounts inner;
      if (auto counted = count_expression(*nested->expression, key, catalog, inner); !counted)
        return counted;
      for (const auto& [name, count] : inner) {
        if (count == 0) continue;
        auto span = locate_expression_span(*nested->expression, catalog.record.source,
                                           catalog.record.source_is_layout);
        if (!span) return std::unexpected(std::move(span.error()));
        return std::unexpected(located_error("I18N_SLOT_NESTED",
                                             "Slot values must be direct standalone placeables",
                                             catalog.record, span->start, span->end, key.id));
      }
      return {};
    }
    return {};
  }
};

// `prefix` and 20 hex digits of a digest over `head`, the bundle locale,
// the name (its parts joined) and the defining catalog's package, layer and
// path, each after a NUL. Every linked output and every reference to one
// asks for an id: the digest reads the parts where they lie, and the id is
// the one string made.
std::string prefixed_id(std::string_view prefix, std::string_view head, std::string_view locale,
                        std::span<const std::string_view> name, const CatalogRecord& catalog) {
  const std::string_view nul("\0", 1);
  std::array<std::string_view, 13> parts;  // ten around a name of up to three
  DRAVO_CHECK(name.size() <= 3);
  size_t count = 0;
  for (std::string_view part : {head, nul, locale, nul})
    parts[count++] = part;
  for (std::string_view part : name) parts[count++] = part;
  for (std::string_view part : {nul, std::string_view(catalog.package), nul,
                                std::string_view(catalog.layer), nul, std::string_view(catalog.path)})
    parts[count++] = part;
  const std::array<uint8_t, 32> digest = sha256(std::span(parts.data(), count));
  static constexpr char kHex[] = "0123456789abcdef";
  constexpr size_t kDigits = 20;
  std::string id;
  id.reserve(prefix.size() + kDigits);
  id += prefix;
  for (size_t i = 0; i < kDigits / 2; ++i) {
    id.push_back(kHex[digest[i] >> 4]);
    id.push_back(kHex[digest[i] & 0xF]);
  }
  return id;
}

}  // namespace

// One walk of the pattern reads it all, into lists that keep what they
// grew: most patterns are read once, into the scratch of their depth.
void PatternReferenceCache::read_into(const fluent::Pattern& pattern, PatternReadRoom& into) {
  read_pattern(pattern, reads_);
  into.variables.assign(reads_.variables.begin(), reads_.variables.end());
  into.messages.clear();
  into.messages.reserve(reads_.messages.size());
  for (const auto& [id, attribute] : reads_.messages) {
    OutputNode& reached = node(id, attribute);
    into.messages.push_back({&reached, reached.number});
  }
  into.terms.assign(reads_.terms.begin(), reads_.terms.end());
  into.references = {into.variables, into.messages, into.terms};
}

const PatternReferences& PatternReferenceCache::keep_read(const PatternReadRoom& read) {
  auto copy = [](const auto& list, auto& pool) {
    auto run = pool.take(list.size());
    std::copy(list.begin(), list.end(), run.begin());
    return run;
  };
  return kept_references_.emplace_back(PatternReferences{
      copy(read.variables, kept_strings_), copy(read.messages, kept_messages_),
      copy(read.terms, kept_strings_)});
}

PatternReadRoom& PatternReferenceCache::scratch(size_t depth) {
  while (scratch_.size() <= depth) scratch_.emplace_back();
  return scratch_[depth];
}

uint32_t PatternReferenceCache::pattern_number(const fluent::Pattern& pattern, bool& added) {
  const size_t hash = std::hash<const fluent::Pattern*>{}(&pattern);
  uint32_t number =
      pattern_numbers_.find(hash, [&](uint32_t n) { return patterns_[n] == &pattern; });
  added = number == NumberIndex::kNone;
  if (added) {
    number = static_cast<uint32_t>(patterns_.size());
    pattern_numbers_.add(hash, number);
    patterns_.push_back(&pattern);
    kept_.push_back(nullptr);
  }
  return number;
}

const PatternReferences& PatternReferenceCache::of(const fluent::Pattern& pattern,
                                                  PatternReadRoom& read, bool referenced) {
  auto read_now = [&]() -> const PatternReferences& {
    read_into(pattern, read);
    return read.references;
  };
  if (!referenced) return read_now();
  bool added = false;
  const uint32_t number = pattern_number(pattern, added);
  if (kept_[number]) return *kept_[number];
  if (added) return read_now();
  read_now();
  kept_[number] = &keep_read(read);
  return *kept_[number];
}

const PatternReferences& PatternReferenceCache::peek(const fluent::Pattern& pattern,
                                                    PatternReadRoom& read) {
  const uint32_t number = pattern_numbers_.find(
      std::hash<const fluent::Pattern*>{}(&pattern),
      [&](uint32_t n) { return patterns_[n] == &pattern; });
  if (number != NumberIndex::kNone && kept_[number]) return *kept_[number];
  return of(pattern, read, false);
}

const PatternReferences& PatternReferenceCache::keep(const fluent::Pattern& pattern) {
  bool added = false;
  const uint32_t number = pattern_number(pattern, added);
  if (!kept_[number]) {
    of(pattern, keeping_, false);
    kept_[number] = &keep_read(keeping_);
  }
  return *kept_[number];
}

OutputNode& PatternReferenceCache::node(const OutputKey& key) {
  std::optional<std::string_view> attribute;
  if (key.attribute) attribute = *key.attribute;
  return node(key.id, attribute);
}

OutputNode& PatternReferenceCache::node(std::string_view id,
                                        std::optional<std::string_view> attribute) {
  const size_t hash = hash_output_key(id, attribute);
  uint32_t number = node_numbers_.find(hash, [&](uint32_t n) {
    const OutputKey& key = node_numbered(n).key;
    return key.id == id && key.attribute.has_value() == attribute.has_value() &&
           (!attribute || *key.attribute == *attribute);
  });
  if (number != NumberIndex::kNone) return node_numbered(number);
  // Fewer nodes than bytes of the catalogs' text.
  DRAVO_CHECK(marks_.size() < std::numeric_limits<uint32_t>::max());
  number = static_cast<uint32_t>(marks_.size());
  if (number % kNodeChunk == 0) node_chunks_.push_back(std::make_unique<OutputNode[]>(kNodeChunk));
  node_numbers_.add(hash, number);
  OutputNode& made = node_numbered(number);
  made.key.id = id;
  if (attribute) made.key.attribute.emplace(*attribute);
  made.number = number;
  marks_.push_back(0);
  heights_.push_back(0);
  return made;
}

void PatternReferenceCache::clear() {
  pattern_numbers_.clear();
  patterns_.clear();
  kept_.clear();
  kept_references_.clear();
  kept_strings_.clear();
  kept_messages_.clear();
  scratch_.clear();
  node_numbers_.clear();
  node_chunks_.clear();
  output_numbers_.clear();
  marks_.clear();
  heights_.clear();
  stamps_.clear();
  slot_counts_.clear();
  terms_.clear();
  term_marks_.clear();
  more_selections_.clear();
  slot_summaries_.clear();
  merged_tables_.clear();
  internal_ids_.clear();
  internal_id_text_.clear();
  numbered_ = false;
}

void PatternReferenceCache::number(const std::vector<OutputKey>& outputs) {
  if (numbered_) return;
  numbered_ = true;
  node_numbers_.reserve(node_numbers_.size() + outputs.size());
  marks_.reserve(marks_.size() + outputs.size());
  heights_.reserve(heights_.size() + outputs.size());
  output_numbers_.reserve(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    OutputNode& ranked = node(outputs[i]);
    ranked.rank = i;
    output_numbers_.push_back(ranked.number);
  }
}

OutputNode& PatternReferenceCache::output_node(const OutputKey& key, size_t rank) {
  if (rank < output_numbers_.size()) {
    OutputNode& ranked = node_numbered(output_numbers_[rank]);
    if (ranked.key == key) return ranked;
  }
  return node(key);
}

std::vector<std::string> message_ids(const ResolutionReads& reads) {
  std::vector<std::string> ids;
  ids.reserve(reads.messages.size());
  for (const OutputNode* node : reads.messages) ids.push_back(node->key.id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

const SelectedMessage* OutputResolution::find(const OutputNode& node) const {
  auto it = std::lower_bound(messages.begin(), messages.end(), node,
                             [](const SelectedMessage& a, const OutputNode& b) {
                               if (a.rank != b.rank) return a.rank < b.rank;
                               return a.key() < b.key;
                             });
  return it != messages.end() && it->node == &node ? &*it : nullptr;
}

const SelectedMessage* OutputResolution::find(const OutputKey& key) const {
  auto it = std::lower_bound(messages.begin(), messages.end(), key,
                             [](const SelectedMessage& a, const OutputKey& b) { return a.key() < b; });
  return it != messages.end() && it->key() == key ? &*it : nullptr;
}

namespace {

// A candidate locale whose walk failed on depth, below the output or in the
// table of a definition it reached: the walk could as well have met a
// missing definition first, so a candidate whose graph lacks one is skipped
// whatever its depth, and the depth of a complete one is refused as its
// graph decides (refuse_deepest_chain). The search notes what it looks up
// into `reads`, as the walk does.
I18nError refuse_candidate(const ProjectGraph& graph, LocaleNumber locale, const OutputKey& key,
                           I18nError error, PatternReferenceCache& cache,
                           ResolutionReads* reads) {
  ChainVerdict verdict = refuse_deepest_chain(graph, key, [&](const ReferenceNode& at) {
    ChainStep step;
    if (const auto* output = std::get_if<OutputKey>(&at)) {
      OutputNode& node = cache.node(*output);
      if (reads) reads->messages.push_back(&node);
      OutputNode::Selection scratch;
      const OutputNode::Selection& selected = selection_in(graph, locale, node, scratch);
      if (selected.catalog) step = {selected.pattern, *selected.catalog};
      return step;
    }
    const TermNode& term = std::get<TermNode>(at);
    if (reads) reads->terms.push_back(term.term);
    const auto& terms = graph.catalogs[term.catalog].parsed->terms;
    if (auto found = terms.find(term.term); found != terms.end())
      step = {&found->second.value, term.catalog};
    return step;
  });
  if (verdict.missing) {
    if (const auto* output = std::get_if<OutputKey>(&*verdict.missing))
      return missing_output_error(graph, locale, *output);
    const TermNode& term = std::get<TermNode>(*verdict.missing);
    return missing_term_error(graph, locale, graph.catalogs[term.catalog], term.term);
  }
  return is_chain_too_deep(error) ? std::move(verdict.error) : std::move(error);
}

}  // namespace

I18nResult<OutputResolution> resolve_public_messages(const ProjectGraph& graph,
                                                     const LocaleChain& chain,
                                                     const OutputKey& key, size_t rank,
                                                     PatternReferenceCache& cache,
                                                     ResolutionReads* reads, bool shared) {
  auto owner = graph.owners.find(key.id);
  if (owner == graph.owners.end())
    return std::unexpected(
        i18n_error("I18N_UNKNOWN_PUBLIC_MESSAGE", "unknown message " + quote_text(key.id)));
  const LocaleNumber source = find_locale_number(graph, graph.packages.at(owner->second).source_locale);
  // The candidates: the chain's locales, then the owner's source locale
  // when the chain does not hold it. Those without catalogs hold nothing
  // to try, but the last candidate is tried whatever it holds.
  const LocaleNumber last = chain.contains(source) ? chain.last() : source;
  std::span<const LocaleNumber> stocked = chain.stocked();
  if (!stocked.empty() && stocked.back() == last) stocked = stocked.first(stocked.size() - 1);
  const size_t count = stocked.size() + 1;
  std::optional<I18nError> kept;
  OutputNode& node = cache.output_node(key, rank);
  for (size_t i = 0; i < count; ++i) {
    const LocaleNumber candidate = i < stocked.size() ? stocked[i] : last;
    // A candidate without the output's own definition fails at once with an
    // error that a later candidate's replaces; only the last one is reported.
    // What a resolution read is known by id: the output is noted once.
    if (reads && (reads->messages.empty() || reads->messages.back() != &node))
      reads->messages.push_back(&node);
    OutputNode::Selection scratch;
    if (i + 1 < count &&
        !selection_in(graph, candidate, node, scratch, reads ? nullptr : &cache).catalog)
      continue;
    OutputResolution selection{locale_name(graph, candidate), candidate, {}, {}};
    // Room for the output and a few it reaches, which most resolutions
    // select in all.
    selection.messages.reserve(4);
    ResolutionWalk walk{cache.next_walk(), 0, reads, cache, shared && !reads,
                        reads ? nullptr : &cache};
    const size_t reads_before = reads ? reads->messages.size() : 0;
    auto checked = [&]() -> I18nResult<void> {
      auto taken = take_summary(graph, candidate, node, selection, walk);
      if (!taken) return std::unexpected(std::move(taken.error()));
      if (*taken) return {};
      auto walked = check_selected_definition(graph, candidate, node, selection, walk);
      if (!walked) {
        I18nError error = shared_failure(std::move(walked.error()), selection);
        if (error.code == "I18N_REFERENCE_DEPTH")
          error = refuse_candidate(graph, candidate, key, std::move(error), cache, reads);
        return std::unexpected(std::move(error));
      }
      return {};
    }();
    if (checked) {
      // What this walk looked up is what it selected (message_ids).
      if (reads) reads->messages.resize(reads_before);
      // Public outputs are numbered in key order, and a resolution selects
      // public outputs alone (an unknown one fails its table).
      std::sort(selection.messages.begin(), selection.messages.end(),
                [](const SelectedMessage& a, const SelectedMessage& b) {
                  if (a.rank != b.rank) return a.rank < b.rank;
                  return a.key() < b.key();
                });
      // Entered once each, in walk order.
      std::sort(selection.terms.begin(), selection.terms.end());
      return selection;
    }
    if (checked.error().code != "I18N_CANDIDATE_INCOMPLETE")
      return std::unexpected(std::move(checked.error()));
    kept = std::move(checked.error());
  }
  if (kept) return std::unexpected(std::move(*kept));
  return std::unexpected(i18n_error("I18N_CANDIDATE_INCOMPLETE",
                                    "no complete graph for " + quote_text(display_output_key(key))));
}

bool shared_references_fit(const OutputResolution& resolution, const Contract& contract) {
  if (!resolution.partial) return true;
  for (const SelectedMessage& selected : resolution.messages) {
    // A definition walked now stands for its own table, which the checks
    // read; one taken as a summary, for its own and those below it.
    if (!selected.summary) continue;
    const Contract* tables = selected.selection->below.tables;
    for (const auto& [name, type] : *tables) {
      auto it = contract.find(name);
      if (it == contract.end() || it->second != type) return false;
    }
  }
  return true;
}

bool shared_walk_undecided(const I18nError& error) {
  return error.code == "I18N_INTERNAL_GRAPH" && error.message == kUndecided;
}

void note_linked(const OutputResolution& resolution) {
  for (const SelectedMessage& selected : resolution.messages)
    if (selected.selection) selected.selection->linked = true;
}

OutputNode::Selection* PatternReferenceCache::more_selection(uint32_t number, LocaleNumber locale,
                                                             bool make) {
  const std::pair<uint32_t, LocaleNumber> key(number, locale);
  if (make) return &more_selections_[key];
  auto found = more_selections_.find(key);
  return found == more_selections_.end() ? nullptr : &found->second;
}

SlotSummary* PatternReferenceCache::slot_summary(const OutputNode::Selection* selection,
                                                 bool make) {
  if (make) return &slot_summaries_[selection];
  auto found = slot_summaries_.find(selection);
  return found == slot_summaries_.end() ? nullptr : &found->second;
}

std::string_view PatternReferenceCache::internal_id(const SelectedMessage& selected,
                                                   std::string_view bundle_locale,
                                                   const CatalogRecord& catalog,
                                                   std::string& unkept) {
  OutputNode::Selection* selection = selected.selection;
  if (!selection) return unkept = internal_message_id(bundle_locale, selected.key(), catalog);
  if (selection->internal_id == OutputNode::Selection::kNoInternalId) {
    const std::string id = internal_message_id(bundle_locale, selected.key(), catalog);
    std::span<char> text = internal_id_text_.take(id.size());
    std::copy(id.begin(), id.end(), text.begin());
    selection->internal_id = static_cast<uint32_t>(internal_ids_.size());
    internal_ids_.emplace_back(text.data(), text.size());
  }
  return internal_ids_[selection->internal_id];
}

PatternReferenceCache::TermMarks& PatternReferenceCache::term_marks(size_t index,
                                                                   const std::string& term) {
  return term_marks_[std::pair(index, term)];
}

ReachSummary& PatternReferenceCache::term_summary(size_t index, const std::string& term,
                                                  LocaleNumber locale) {
  return terms_[std::tuple(index, term, locale)];
}

size_t count_reach(const ProjectGraph& graph, const LocaleChain& chain,
                   const std::vector<OutputKey>& outputs, PatternReferenceCache& cache,
                   size_t limit) {
  std::vector<OutputNode*> stack;
  PatternReadRoom scratch;
  // The references of the node's definition in the first of the candidate
  // locales that defines it, its owner's source locale last, as a
  // resolution tries them; null when none does. What the request names
  // the same candidates by does not change it. Read without keeping them:
  // the walks keep what they read again.
  auto references_of = [&](OutputNode& node) -> const PatternReferences* {
    auto in = [&](LocaleNumber candidate) -> const PatternReferences* {
      if (catalogs_in_locale(graph, candidate).empty()) return nullptr;
      OutputNode::Selection unkept;
      const OutputNode::Selection& selected = selection_in(graph, candidate, node, unkept);
      return selected.catalog ? &cache.peek(*selected.pattern, scratch) : nullptr;
    };
    for (LocaleNumber candidate : chain.stocked())
      if (const PatternReferences* references = in(candidate)) return references;
    auto owner = graph.owners.find(node.key.id);
    if (owner == graph.owners.end()) return nullptr;
    const LocaleNumber source =
        find_locale_number(graph, graph.packages.at(owner->second).source_locale);
    return chain.contains(source) ? nullptr : in(source);
  };
  // Every output is walked in turn, and the count stops once it passes the
  // limit: it costs what it counts, at most the limit and one walk beyond.
  size_t count = 0;
  for (const OutputKey& key : outputs) {
    const uint64_t stamp = cache.next_stamp();
    OutputNode& root = cache.node(key);
    cache.stamp(root.number) = stamp;
    stack.assign(1, &root);
    while (!stack.empty()) {
      if (count > limit) return limit + 1;
      OutputNode* node = stack.back();
      stack.pop_back();
      ++count;
      const PatternReferences* references = references_of(*node);
      if (!references) continue;
      count += references->messages.size();
      for (const auto& [reference, number] : references->messages) {
        if (cache.stamp(number) == stamp) continue;
        cache.stamp(number) = stamp;
        stack.push_back(reference);
      }
    }
  }
  return std::min(count, limit + 1);
}

I18nResult<void> check_translation_references(const ProjectGraph& graph, const OutputKey& key,
                                              const OutputResolution& resolution,
                                              const Contract& contract) {
  // The walk asked for every table already: asking again would find the
  // same, and note nothing new.
  for (const SelectedMessage& selected : resolution.messages) {
    const OutputKey& reached = selected.key();
    const CatalogRecord& catalog = graph.catalogs[selected.catalog].record;
    for (const auto& [name, type] : *selected.table) {
      auto it = contract.find(name);
      if (it == contract.end())
        return std::unexpected(error_at_message_definition(
            "I18N_TRANSLATION_REFERENCE_ARGUMENT_ADDED",
            "translation graph for " + quote_text(display_output_key(key)) + " introduces $" +
                name + " through public reference " + quote_text(display_output_key(reached)),
            catalog, reached.id));
      if (it->second != type)
        return std::unexpected(error_at_message_definition(
            "I18N_TRANSLATION_REFERENCE_TYPE_CONFLICT",
            "translation graph for " + quote_text(display_output_key(key)) + " needs $" + name +
                " as " + type + ", but its source interface declares " + it->second,
            catalog, reached.id));
    }
  }
  return {};
}

I18nResult<void> check_required_slots(const ProjectGraph& graph, const OutputKey& key,
                                      const OutputResolution& resolution,
                                      const Contract& contract, PatternReferenceCache& cache,
                                      bool keep, bool take) {
  std::vector<std::string> required;
  for (const auto& [name, type] : contract)
    if (type == "Slot") required.push_back(name);
  if (required.empty()) return {};
  SlotWalk walk{graph, resolution, contract, cache, keep, keep && take};
  auto counts = walk.walk_output(cache.node(key));
  if (!counts) return std::unexpected(std::move(counts.error()));
  for (const std::string& name : required) {
    auto it = (*counts)->find(name);
    if (it != (*counts)->end() && it->second != 0) continue;
    return std::unexpected(error_at_message_definition(
        "I18N_REQUIRED_SLOT_MISSING",
        "translation of " + quote_text(display_output_key(key)) + " omits required Slot $" + name +
            " on a reachable path",
        graph.catalogs[resolution.find(key)->catalog].record, key.id));
  }
  return {};
}

std::string internal_message_id(std::string_view bundle_locale, const OutputKey& key,
                                const CatalogRecord& catalog) {
  // The display text of the key, without making it.
  const std::string_view attribute = key.attribute ? std::string_view(*key.attribute) : "";
  const std::string_view name[] = {key.id, ".", attribute};
  return prefixed_id("dravo-", "v1", bundle_locale, std::span(name, key.attribute ? 3 : 1),
                     catalog);
}

std::string internal_term_id(std::string_view bundle_locale, std::string_view term,
                             const CatalogRecord& catalog) {
  return prefixed_id("dravo-term-", "v1-term", bundle_locale, {&term, 1}, catalog);
}

I18nResult<void> ratify_format_operation(const ProfileMap<NumberProfile>& number_profiles,
                                         std::string_view kind,
                                         const std::optional<std::string>& detail) {
  if (kind == "datetime")
    return std::unexpected(i18n_error("I18N_FORMAT_UNRATIFIED",
                                      "DATETIME in Fluent messages is not available until "
                                      "time-zone conversion and browser parity are checked"));
  if (kind == "number") {
    if (!detail)
      return std::unexpected(i18n_error("I18N_FORMAT_PROFILE", "number operation omitted its profile"));
    auto profile = find_number_profile(number_profiles, *detail);
    if (!profile) return std::unexpected(std::move(profile.error()));
  }
  return {};
}

bool generated_range_is_valid(size_t start, size_t end, std::string_view text) {
  auto boundary = [&](size_t offset) {
    return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
  };
  return start <= end && end <= text.size() && boundary(start) && boundary(end);
}

}  // namespace dravo::i18n
