// The expression analyses of one parse, remembered by text.
//
// Templates repeat their expressions: `item.id`, `row.label` or a loop
// clause such as "row in rows" come back in every section of a page. The
// answers of a language depend on the text alone, so a parse asks the
// language at most twice per distinct text and reads the remembered facts
// for every later repetition. Only successes are remembered: a failure ends
// the parse.
//
//   ExpressionMemo memo(create_expression_language(TemplateLanguage::kPython));
//   memo.parse_expression("item.id");  // analysed
//   memo.parse_expression("item.id");  // the same facts, not analysed again
//
// A caller that keeps the facts (hand_expression, take_loop_variables) gets
// the first analysis of a text handed over; the text is analysed once more
// when it comes back, and remembered from then on.
//
// One memo serves one parse (and the templates nested in its attribute
// values) on one thread; its memory grows with the distinct texts of that
// parse and is released with it. The facts it hands out stay where they are
// for its lifetime.
#ifndef DRAVO_TEMPLATE_EXPRESSION_MEMO_H_
#define DRAVO_TEMPLATE_EXPRESSION_MEMO_H_

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syntax_tree/text_store.h"
#include "template/expression_language.h"

namespace dravo::template_parser {

class ExpressionMemo {
 public:
  explicit ExpressionMemo(std::shared_ptr<const ExpressionLanguage> language);

  // Room for the distinct texts of a template of `bytes` bytes, so that the
  // tables are not rebuilt as they fill.
  void reserve_for(std::size_t bytes);

  // The language's parse_expression and extract_loop_variables of `text`.
  std::expected<const ExpressionAnalysis*, std::string> parse_expression(std::string_view text);
  std::expected<const LoopAnalysis*, std::string> extract_loop_variables(std::string_view each);
  // The facts of a text for a caller that keeps them (in the tree). Most
  // texts of a page appear once, so the first sight of a text hands the
  // analysis over (`own`) instead of remembering it; a text seen again is
  // analysed once more and remembered, and that sight and every later one
  // point at what was remembered, for the caller to copy what it keeps.
  template <class Facts>
  struct Handed {
    const Facts* remembered = nullptr;  // null: the facts are `own`
    Facts own;
    const Facts& facts() const { return remembered != nullptr ? *remembered : own; }
  };
  std::expected<Handed<ExpressionAnalysis>, std::string> hand_expression(std::string_view text);
  // The same, as the caller's own copy.
  std::expected<LoopAnalysis, std::string> take_loop_variables(std::string_view each);
  // Python's parse_expression of `text`, whatever the language of the parse
  // (fill-data names are Python names in every language).
  std::expected<const ExpressionAnalysis*, std::string> parse_python_expression(
      std::string_view text);

 private:

  // The facts of each remembered text, found by one hash of the text: an
  // open-addressed table of views into the store, the facts in a deque that
  // never moves them.
  template <class Facts>
  class Table {
   public:
    // What the table holds of a text: its facts, or null for a text seen
    // once whose facts were handed over.
    struct Entry {
      std::string_view text;
      std::size_t hash;
      const Facts* facts;
    };
    // The entry of `text`, or null. It stays in place until the next insert.
    Entry* find(std::string_view text, std::size_t hash);
    const Facts* insert(std::string_view kept, std::size_t hash, Facts facts);
    // Notes `kept` as seen, its facts handed over rather than remembered.
    void insert_seen(std::string_view kept, std::size_t hash);
    // Remembers the facts of a text seen but not remembered.
    const Facts* remember(Entry& seen, Facts facts);
    void reserve(std::size_t count);

   private:
    // A slot is small, so that a probe stays in few cache lines: part of the
    // hash and the number of an entry.
    struct Slot {
      std::uint32_t tag = 0;
      std::uint32_t entry = 0;  // 1 + the index in entries_; 0: an empty slot
    };
    void add_entry(std::string_view kept, std::size_t hash, const Facts* facts);
    void grow(std::size_t slots);
    void place(std::size_t hash, std::uint32_t entry);
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    std::vector<Entry> entries_;
    std::deque<Facts> facts_;
  };

  template <class Facts, class Analyse>
  std::expected<const Facts*, std::string> remembered(Table<Facts>& table, std::string_view text,
                                                      Analyse&& analyse);
  template <class Facts, class Analyse>
  std::expected<Handed<Facts>, std::string> handed(Table<Facts>& table, std::string_view text,
                                                   Analyse&& analyse);

  std::shared_ptr<const ExpressionLanguage> language_;
  // Copies of the remembered texts, which the tables view.
  syntax_tree::TextStore texts_;
  Table<ExpressionAnalysis> expressions_;
  Table<LoopAnalysis> loops_;
  Table<ExpressionAnalysis> python_expressions_;
};

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_EXPRESSION_MEMO_H_
