/*
 * Keeps per-call formatting results on a thread-local stack. The constructor makes a memo current
 * and the destructor restores the one it replaced, so memos nest and must end in reverse order of
 * creation. Whole texts live in a short list keyed by their bytes, while fragments live in a
 * separate bounded store.
 */
#include "formatter/format_memo.h"

#include "formatter/format_passes.h"

namespace dravo::formatter {

namespace {

// Per thread, so a memo on one thread is never seen from another.
thread_local FormatMemo* current_memo = nullptr;

}  // namespace

FormatMemo::FormatMemo() : outer_(current_memo) { current_memo = this; }
FormatMemo::~FormatMemo() { current_memo = outer_; }
FormatMemo* FormatMemo::current() { return current_memo; }

std::shared_ptr<const FormatMemo::Tree> FormatMemo::parse_fragment(std::string_view fragment) {
  return fragments_.remember(std::string(fragment), [&] {
    return std::make_shared<const Tree>(parse_for_formatting(fragment));
  });
}

// Without a live memo, every call parses anew.
std::shared_ptr<const FormatMemo::Tree> parse_fragment_for_formatting(std::string_view fragment) {
  if (FormatMemo* memo = FormatMemo::current()) return memo->parse_fragment(fragment);
  return std::make_shared<const FormatMemo::Tree>(parse_for_formatting(fragment));
}

// A linear search by text; when kTexts (4) entries are held, the oldest is erased first, which
// shifts the vector and invalidates references from earlier entry calls.
FormatMemo::Entry& FormatMemo::entry(std::string_view text) {
  for (Entry& e : entries_) {
    if (e.text == text) return e;
  }
  if (entries_.size() == kTexts) entries_.erase(entries_.begin());
  entries_.push_back(Entry{std::string(text), nullptr, nullptr, {}, {}});
  return entries_.back();
}

std::shared_ptr<const FormatMemo::Tree> FormatMemo::parse(std::string_view text) {
  Entry& e = entry(text);
  if (!e.tree) {
    e.tree = std::make_shared<const Tree>(parse_for_formatting(text));
    // The layout cache is created together with the tree, so it belongs to that tree alone.
    e.layouts = std::make_unique<LayoutCache>();
  }
  return e.tree;
}

LayoutCache* FormatMemo::layouts(std::string_view text, const syntax_tree::Template& tree) {
  Entry& e = entry(text);
  // Layouts are handed out only for the very tree object this entry parsed, and only when that
  // parse succeeded.
  if (!e.tree || !*e.tree || &**e.tree != &tree) return nullptr;
  return e.layouts.get();
}

bool FormatMemo::modelled(std::string_view text, const syntax_tree::Template& tree) {
  Entry& e = entry(text);
  if (!e.tree || !*e.tree || &**e.tree != &tree) return false;
  for (const auto& model : e.models) {
    if (model && *model) return true;
  }
  return false;
}

std::shared_ptr<const FormatMemo::Model> FormatMemo::model(std::string_view text,
                                                           const syntax_tree::Template& tree,
                                                           ColumnMode mode) {
  Entry& e = entry(text);
  // There is one slot per ColumnMode, and a model that failed is kept and returned again like a
  // success.
  std::shared_ptr<const Model>& slot = e.models[static_cast<size_t>(mode)];
  if (!slot) {
    slot = std::make_shared<const Model>(build_source_model(text, tree, mode, layouts(text, tree)));
  }
  return slot;
}

std::shared_ptr<const FormatMemo::PassOutcome> FormatMemo::pass_outcome(std::string_view text,
                                                                       ColumnMode mode) {
  return entry(text).passes[static_cast<size_t>(mode)];
}

void FormatMemo::keep_pass_outcome(std::string_view text, ColumnMode mode,
                                   std::shared_ptr<const PassOutcome> outcome) {
  entry(text).passes[static_cast<size_t>(mode)] = std::move(outcome);
}

}  // namespace dravo::formatter
