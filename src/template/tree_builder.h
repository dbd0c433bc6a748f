// The template tree builder.
//
// The grammar recognises a template as a flat run of elements (comments,
// directives, raw blocks, text containers, start, end and self-closing tags,
// expressions and text). build_template nests them with a stack of open
// tags, pairs every end tag with its start tag (names compared ASCII case-
// insensitively), completes void elements at once, hands every completed
// node to the placement checks, fills each node's used variables as it is
// completed, and checks each node's variable definitions at its start tag
// (what depends on the names the whole template reads, once it is complete).
//
//   ParserContext ctx = ...;  // see parser.h
//   auto tree = build_template(text, ctx);
//   // "<div><p>text" -> "Unclosed tag <p>: expected </p> before end of template"
#ifndef DRAVO_TEMPLATE_TREE_BUILDER_H_
#define DRAVO_TEMPLATE_TREE_BUILDER_H_

#include <cstddef>
#include <cstring>
#include <new>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "grammar/parse_tree.h"
#include "grammar/rule.h"
#include "syntax_tree/template.h"
#include "template/parser_context.h"

namespace dravo::template_parser {

// Open tags may nest this deep; a deeper start tag is a parse failure, which
// keeps every later walk over the tree within a bounded depth.
inline constexpr std::size_t kMaxOpenTags = 1024;

// `text` is the whole template (top-level context) or the content of an
// attribute value (nested context, whose offsets locate `text` in the source).
ParseResult<syntax_tree::Template> build_template(std::string_view text, ParserContext ctx);

// Consistency checks over the grammar's pairs; a text the grammar accepts
// never fails them. They run for nearly every pair, so the test is inline
// and only the failure is made out of line.
ParseStatus rule_mismatch(const grammar::RuleSpan& pair, grammar::Rule rule,
                          const ParserContext& ctx);
ParseStatus rules_mismatch(const grammar::RuleSpan& pair,
                           std::initializer_list<grammar::Rule> rules, const ParserContext& ctx);
inline ParseStatus expect_rule(const grammar::RuleSpan& pair, grammar::Rule rule,
                               const ParserContext& ctx) {
  if (pair.rule() == rule) return {};
  return rule_mismatch(pair, rule, ctx);
}
inline ParseStatus expect_one_of_rules(const grammar::RuleSpan& pair,
                                       std::initializer_list<grammar::Rule> rules,
                                       const ParserContext& ctx) {
  for (grammar::Rule rule : rules) {
    if (pair.rule() == rule) return {};
  }
  return rules_mismatch(pair, rules, ctx);
}
ParseResult<grammar::RuleSpan> expect_single_child(const grammar::RuleSpan& pair,
                                                   grammar::Rule rule, const ParserContext& ctx);

// Pairs in source order. A tag's name and attributes or an expression's
// source are a few pairs, kept in place without allocating; a longer list
// (the elements of a whole template) moves to the heap. The places of the
// inline pairs are written only as pairs are added, and a copy copies only
// those in use: a list is made for every tag and expression.
class PairList {
 public:
  PairList() = default;
  PairList(const PairList& other) : size_(other.size_), spilled_(other.spilled_) {
    copy_inline(other);
  }
  PairList& operator=(const PairList& other) {
    if (this != &other) {
      size_ = other.size_;
      spilled_ = other.spilled_;
      copy_inline(other);
    }
    return *this;
  }
  // A moved-from list is empty.
  PairList(PairList&& other) noexcept : size_(other.size_), spilled_(std::move(other.spilled_)) {
    copy_inline(other);
    other.clear();
  }
  PairList& operator=(PairList&& other) noexcept {
    if (this != &other) {
      size_ = other.size_;
      spilled_ = std::move(other.spilled_);
      copy_inline(other);
      other.clear();
    }
    return *this;
  }
  ~PairList() = default;

  void push_back(const grammar::RuleSpan& pair) {
    if (spilled_.empty() && size_ < kInline) {
      new (inline_data() + size_) grammar::RuleSpan(pair);
      ++size_;
      return;
    }
    spill_back(pair);
  }
  // The same for the pair at `it`, made in its place rather than copied
  // from a span just made elsewhere (a copy that reads the span's fields
  // back wider than they were written waits on the stores).
  void push_back_at(const grammar::RuleSpanList::iterator& it) {
    if (spilled_.empty() && size_ < kInline) {
      new (inline_data() + size_) grammar::RuleSpan(*it);
      ++size_;
      return;
    }
    spill_back(*it);
  }
  std::span<const grammar::RuleSpan> view() const {
    return spilled_.empty() ? std::span<const grammar::RuleSpan>(inline_data(), size_)
                            : std::span<const grammar::RuleSpan>(spilled_);
  }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const grammar::RuleSpan& front() const { return view().front(); }
  const grammar::RuleSpan& operator[](std::size_t i) const { return view()[i]; }
  const grammar::RuleSpan* begin() const { return view().data(); }
  const grammar::RuleSpan* end() const { return view().data() + size_; }

 private:
  static constexpr std::size_t kInline = 8;
  static_assert(std::is_trivially_copyable_v<grammar::RuleSpan> &&
                std::is_trivially_destructible_v<grammar::RuleSpan>);

  // Bytes hold the inline pairs, made in them by push_back or copied in.
  grammar::RuleSpan* inline_data() { return reinterpret_cast<grammar::RuleSpan*>(inline_); }
  const grammar::RuleSpan* inline_data() const {
    return reinterpret_cast<const grammar::RuleSpan*>(inline_);
  }
  void clear() {
    size_ = 0;
    spilled_.clear();
  }
  void spill_back(const grammar::RuleSpan& pair) {
    if (spilled_.empty()) spilled_.assign(inline_data(), inline_data() + size_);
    spilled_.push_back(pair);
    ++size_;
  }
  // After size_ and spilled_ are taken over from `other`: its inline pairs,
  // unless it had spilled (the test is on this list's spilled_, as a move
  // empties the other's).
  void copy_inline(const PairList& other) {
    if (spilled_.empty()) {
      std::memcpy(inline_, other.inline_, size_ * sizeof(grammar::RuleSpan));
    }
  }

  std::size_t size_ = 0;
  alignas(grammar::RuleSpan) unsigned char inline_[kInline * sizeof(grammar::RuleSpan)];
  std::vector<grammar::RuleSpan> spilled_;
};

// A pair's children without the spacing between them, and the template
// comments written there, both in source order.
struct SplitChildren {
  PairList children;
  syntax_tree::List<syntax_tree::Comment> comments;
};
// Fills the empty `split` in place: a list of inline pairs is not moved out
// of a result for every tag and expression.
ParseStatus split_children(const grammar::RuleSpan& pair, const ParserContext& ctx,
                           SplitChildren& split);

// The comments of a node with a body: those of the body, the end tag, each
// attribute and the start tag, in this order.
syntax_tree::List<syntax_tree::Comment> node_comments(const syntax_tree::HtmlStartTag& start_tag,
                                                const syntax_tree::HtmlEndTag& end_tag,
                                                const syntax_tree::Template& body);

// A node with a body, made of the parts moved in, with node_comments.
syntax_tree::Node make_node(syntax_tree::HtmlStartTag&& start_tag, syntax_tree::HtmlEndTag&& end_tag,
                            syntax_tree::Template&& body,
                            syntax_tree::List<syntax_tree::Token>&& introduced_variables);

}  // namespace dravo::template_parser

#endif  // DRAVO_TEMPLATE_TREE_BUILDER_H_
