// A slow, literal interpreter of the template grammar, for tests only.
//
// The rules are written as data, expression for expression as the grammar
// defines them, and run by a naive backtracking interpreter with no searches,
// memos or shortcuts. Tests and the fuzz target compare the recogniser with it.
// It has no nesting bound: keep its inputs small.

#ifndef DRAVO_GRAMMAR_REFERENCE_GRAMMAR_FOR_TEST_H_
#define DRAVO_GRAMMAR_REFERENCE_GRAMMAR_FOR_TEST_H_

#include <algorithm>
#include <array>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/grammar_error.h"
#include "grammar/parse_tree.h"
#include "grammar/rule.h"
#include "grammar/text_position.h"
#include "grammar/xid.h"

namespace dravo::grammar::testing {

// One node of a rule body, and which fields it reads depends on kind. literal serves kLit and
// kLitCase, low and high serve kRange, and rule serves kCall. kSeq and kAlt use every item, while
// kStar, kPlus, kOpt, kNot and kAnd use only items[0]. Nodes are const once built and shared by
// pointer, so one subexpression such as ws can appear in many rules.
struct Expr {
  // kSoi and kEoi test the offset without consuming anything. kAny consumes one character as
  // char_length_at measures it. kXidStart and kXidContinue consume one decoded code point that
  // passes is_xid_start or is_xid_continue.
  enum Kind { kLit, kLitCase, kRange, kAny, kSeq, kAlt, kStar, kPlus, kOpt, kNot, kAnd, kCall,
              kSoi, kEoi, kXidStart, kXidContinue };
  Kind kind;
  std::string literal;
  // Inclusive bounds compared against single bytes, so no byte of a multibyte character falls
  // inside an ASCII letter range.
  char low = 0, high = 0;
  Rule rule = Rule::EOI;
  std::vector<std::shared_ptr<const Expr>> items;
};
using E = std::shared_ptr<const Expr>;

// Builds the kinds that carry only children or nothing; the literal, range and call builders below
// set their own fields instead.
inline E make(Expr::Kind kind, std::vector<E> items = {}) {
  auto e = std::make_shared<Expr>();
  e->kind = kind;
  e->items = std::move(items);
  return e;
}
// Matches these exact bytes, with no case folding.
inline E lit(std::string s) {
  auto e = std::make_shared<Expr>();
  e->kind = Expr::kLit;
  e->literal = std::move(s);
  return e;
}
// Only input letters A to Z are lowered before comparing, and the literal is not, so it must be
// written in lowercase. For example, ci("script") matches "SCRIPT" and "Script", while any
// non-ASCII byte must equal the literal's byte.
inline E ci(std::string s) {
  auto e = std::make_shared<Expr>();
  e->kind = Expr::kLitCase;
  e->literal = std::move(s);
  return e;
}
// Matches one byte between low and high inclusive.
inline E range(char low, char high) {
  auto e = std::make_shared<Expr>();
  e->kind = Expr::kRange;
  e->low = low;
  e->high = high;
  return e;
}
// The only builder that goes through invoke, so only rule calls add spans and error entries; every
// other node is matched inline by match.
inline E call(Rule r) {
  auto e = std::make_shared<Expr>();
  e->kind = Expr::kCall;
  e->rule = r;
  return e;
}
// Matched in place: star and plus repeat greedily with no backtracking to fewer repetitions, opt
// always succeeds, and neg and pos look ahead without consuming.
inline E any() { return make(Expr::kAny); }
inline E seq(std::vector<E> items) { return make(Expr::kSeq, std::move(items)); }
inline E alt(std::vector<E> items) { return make(Expr::kAlt, std::move(items)); }
inline E star(E e) { return make(Expr::kStar, {std::move(e)}); }
inline E plus(E e) { return make(Expr::kPlus, {std::move(e)}); }
inline E opt(E e) { return make(Expr::kOpt, {std::move(e)}); }
inline E neg(E e) { return make(Expr::kNot, {std::move(e)}); }
inline E pos(E e) { return make(Expr::kAnd, {std::move(e)}); }

// The rules, as the grammar writes them.
inline const std::array<E, kRuleCount>& reference_rules() {
  // Built once on first use and indexed by rule number. invoke dereferences the entry for whatever
  // rule it is given, so each rule reachable from a start rule needs a body here.
  static const std::array<E, kRuleCount> rules = [] {
    std::array<E, kRuleCount> g;
    auto set = [&](Rule r, E e) { g[static_cast<std::size_t>(r)] = std::move(e); };
    using R = Rule;
    // One shared call node for WHITESPACE, reused wherever a rule allows explicit whitespace.
    E ws = call(R::WHITESPACE);
    // Zero or more characters, each checked not to begin stop, which itself is left for the
    // caller. For example, until(lit("-->")) on "a -->" stops at offset 2.
    auto until = [](E stop) { return star(seq({neg(stop), any()})); };
    // Each attribute must follow whitespace, with template comments allowed beside it. So "<div
    // a='1'b='2'>" cannot take b as a second attribute, and the closing ">" then fails at b.
    auto tag = [&](std::string open, E name, std::vector<E> close) {
      std::vector<E> items = {lit(open), name,
                              star(seq({call(R::spacing_with_whitespace), call(R::html_attribute)})),
                              star(call(R::spacing))};
      for (E& e : close) items.push_back(e);
      return seq(items);
    };
    set(R::EOI, make(Expr::kEoi));
    set(R::template_, seq({star(call(R::template_element)), call(R::EOI)}));
    set(R::template_element,
        alt({call(R::html_comment), call(R::html_directive), call(R::html_processing_instruction),
             call(R::html_raw), call(R::html_text_container), call(R::html_tag),
             call(R::template_expression), call(R::template_comment), call(R::text)}));
    set(R::html_comment, seq({lit("<!--"), call(R::html_comment_content), lit("-->")}));
    set(R::html_comment_content, until(lit("-->")));
    set(R::html_directive, seq({lit("<!"), call(R::directive_content), lit(">")}));
    set(R::directive_content, until(lit(">")));
    set(R::html_processing_instruction,
        seq({lit("<?"), call(R::processing_instruction_content), lit(">")}));
    set(R::processing_instruction_content, until(lit(">")));
    set(R::html_raw, seq({call(R::html_raw_start_tag), call(R::html_raw_content),
                          call(R::html_raw_end_tag)}));
    set(R::html_raw_start_tag, tag("<", call(R::html_raw_tag_name), {lit(">")}));
    set(R::html_raw_end_tag, tag("</", call(R::html_raw_tag_name), {lit(">")}));
    set(R::html_raw_content, until(call(R::html_raw_end_tag)));
    set(R::html_raw_tag_name, lit("d-raw"));
    set(R::html_text_container, alt({call(R::html_script), call(R::html_style),
                                     call(R::html_textarea), call(R::html_title)}));
    // The rules of one raw-text element; script, style, textarea and title get identical bodies
    // from the loop and differ only in the name literal.
    struct Family {
      R element, start, end, content, text, name;
      const char* literal;
    };
    // The text rule stops before the element's own end tag, "{{" or "{#", so template expressions
    // and comments are still recognised inside. The content ends at the first matching end tag
    // whatever precedes it. In "<script>var s = '</script>';</script>" the element ends after the
    // first "</script>", and the rest stays unmatched.
    for (const Family& f : {
             // Names go through ci, so "<SCRIPT>a</script>" is one script element.
             Family{R::html_script, R::html_script_start_tag, R::html_script_end_tag,
                    R::html_script_content, R::html_script_text, R::html_script_tag_name, "script"},
             Family{R::html_style, R::html_style_start_tag, R::html_style_end_tag,
                    R::html_style_content, R::html_style_text, R::html_style_tag_name, "style"},
             Family{R::html_textarea, R::html_textarea_start_tag, R::html_textarea_end_tag,
                    R::html_textarea_content, R::html_textarea_text, R::html_textarea_tag_name,
                    "textarea"},
             Family{R::html_title, R::html_title_start_tag, R::html_title_end_tag,
                    R::html_title_content, R::html_title_text, R::html_title_tag_name, "title"}}) {
      set(f.element, seq({call(f.start), call(f.content), call(f.end)}));
      set(f.start, tag("<", call(f.name), {lit(">")}));
      set(f.end, tag("</", call(f.name), {lit(">")}));
      set(f.content, star(alt({call(R::template_expression), call(R::template_comment),
                               call(f.text)})));
      set(f.text, plus(seq({neg(alt({call(f.end), lit("{{"), lit("{#")})), any()})));
      set(f.name, ci(f.literal));
    }
    set(R::html_tag,
        alt({call(R::html_start_tag), call(R::html_end_tag), call(R::html_self_closing_tag)}));
    set(R::html_start_tag, tag("<", call(R::html_tag_name), {lit(">")}));
    set(R::html_end_tag, tag("</", call(R::html_tag_name), {lit(">")}));
    set(R::html_self_closing_tag, tag("<", call(R::html_tag_name), {lit("/"), lit(">")}));
    set(R::html_tag_name,
        seq({alt({range('a', 'z'), range('A', 'Z')}),
             until(alt({ws, lit("/"), lit(">"), lit("{#")}))}));
    set(R::html_attribute,
        seq({alt({call(R::html_meta_attribute_name), call(R::html_attribute_name)}),
             opt(call(R::html_attribute_value))}));
    // Characters and markers that end an attribute name, shared by both name rules. The meta
    // alternative is tried first and needs the full "#d-" prefix, so "#d-" alone is a meta name
    // while "#d" is matched by html_attribute_name.
    E name_stop = alt({ws, lit("="), lit("/"), lit(">"), lit("<"), lit("{#")});
    set(R::html_meta_attribute_name, seq({lit("#d-"), until(name_stop)}));
    set(R::html_attribute_name, plus(seq({neg(name_stop), any()})));
    set(R::html_attribute_value,
        seq({star(ws), lit("="), star(ws),
             alt({call(R::double_quoted_value), call(R::single_quoted_value),
                  call(R::unquoted_value)})}));
    set(R::double_quoted_value, seq({lit("\""), until(lit("\"")), lit("\"")}));
    set(R::single_quoted_value, seq({lit("'"), until(lit("'")), lit("'")}));
    set(R::unquoted_value,
        plus(seq({neg(alt({ws, lit("\""), lit("'"), lit("="), lit("<"), lit(">"), lit("{#")})),
                  any()})));
    set(R::template_expression,
        seq({lit("{{"), star(ws), call(R::python_expr), star(ws), lit("}}")}));
    set(R::template_comment, seq({lit("{#"), call(R::template_comment_content), lit("#}")}));
    set(R::template_comment_content, until(lit("#}")));
    set(R::text, plus(seq({neg(seq({lit("<"), alt({range('a', 'z'), range('A', 'Z'), lit("/"),
                                                   lit("!"), lit("?")})})),
                           neg(lit("{{")), neg(lit("{#")), any()})));
    set(R::python_expr,
        star(alt({call(R::python_comment), call(R::python_str_triple_double),
                  call(R::python_str_triple_single), call(R::python_str_double),
                  call(R::python_str_single), call(R::python_nested_curly),
                  call(R::python_other_char)})));
    set(R::python_comment, seq({lit("#"), until(alt({lit("\r"), lit("\n"), lit("}}")}))}));
    set(R::python_str_triple_double,
        seq({lit("\"\"\""), until(lit("\"\"\"")), lit("\"\"\"")}));
    set(R::python_str_triple_single, seq({lit("'''"), until(lit("'''")), lit("'''")}));
    set(R::python_str_double,
        seq({lit("\""), star(alt({call(R::python_esc), seq({neg(lit("\"")), any()})})),
             lit("\"")}));
    set(R::python_str_single,
        seq({lit("'"), star(alt({call(R::python_esc), seq({neg(lit("'")), any()})})),
             lit("'")}));
    set(R::python_esc, seq({lit("\\"), any()}));
    set(R::python_nested_curly, seq({lit("{"), call(R::python_expr), lit("}")}));
    set(R::python_other_char, seq({neg(lit("}")), neg(lit("{")), any()}));
    // Silent, so optional whitespace in the fill-data rules leaves no span and no error entry.
    E fws = call(R::fill_data_ws);
    set(R::fill_data_pattern,
        seq({make(Expr::kSoi), fws,
             alt({call(R::fill_data_destructure), call(R::fill_data_identifier)}), fws,
             call(R::EOI)}));
    set(R::fill_data_destructure,
        seq({lit("{"), fws, call(R::fill_data_item),
             star(seq({fws, lit(","), fws, call(R::fill_data_item)})), fws, opt(lit(",")), fws,
             lit("}")}));
    set(R::fill_data_item, alt({call(R::fill_data_rest), call(R::fill_data_field)}));
    set(R::fill_data_rest, seq({lit("**"), fws, call(R::fill_data_identifier)}));
    // At least one whitespace character must stand on each side of "as". "a as b" renames, but in
    // "{ a asb }" the optional rename fails, the field is just "a", and the destructure then fails
    // at "asb".
    E required = call(R::fill_data_ws_required);
    set(R::fill_data_field, seq({call(R::fill_data_identifier),
                                 opt(seq({required, lit("as"), required,
                                          call(R::fill_data_identifier)}))}));
    set(R::fill_data_identifier, seq({alt({lit("_"), make(Expr::kXidStart)}),
                                      star(alt({lit("_"), make(Expr::kXidContinue)}))}));
    set(R::fill_data_ws, star(ws));
    set(R::fill_data_ws_required, plus(ws));
    set(R::spacing, alt({ws, call(R::template_comment)}));
    set(R::spacing_with_whitespace,
        plus(seq({star(call(R::template_comment)), ws, star(call(R::template_comment))})));
    set(R::WHITESPACE, alt({lit(" "), lit("\t"), lit("\n"), lit("\r")}));
    return g;
  }();
  return rules;
}

// Parses one text once: parse resets none of the state below, so each start rule needs a fresh
// parser. Spans are kept in pre-order, each with its rule, byte range and the index one past its
// last descendant, and are dropped whenever the match that produced them fails.
class ReferenceParser {
 public:
  // Holds only a view, so the text must outlive the parser.
  explicit ReferenceParser(std::string_view text) : text_(text) {}

  // Succeeds when start matches a prefix; consuming the whole text is required only by rules that
  // end in EOI, such as template and fill_data_pattern. For example, EOI on " " fails with EOI as
  // the one expected rule at offset 0.
  std::expected<std::vector<SpanNode>, GrammarError> parse(Rule start) {
    if (!invoke(start)) {
      // Sorted by rule number and deduplicated, since the same rule can be noted several times at
      // the furthest offset.
      for (auto* list : {&expected_, &unexpected_}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
      }
      return std::unexpected(grammar_error_with_rules(expected_, unexpected_, text_, furthest_));
    }
    return spans_;
  }

 private:
  // kAtomic turns off implicit whitespace, inner spans and inner error entries; kCompound turns
  // off only implicit whitespace.
  enum Atomicity { kNonAtomic, kCompound, kAtomic };
  // Polarity of the innermost lookahead. Any lookahead suppresses spans, and kNegative files a
  // matching rule as unexpected instead of noting failures.
  enum Lookahead { kNone, kPositive, kNegative };

  bool invoke(Rule r) {
    const RuleKind kind = rule_kind(r);
    const bool tracked = kind != RuleKind::kSilent;
    const std::size_t s = pos_;
    std::size_t entry_e = 0, entry_u = 0;
    // Sizes at entry let this rule later take back the entries its own body added at this offset.
    if (tracked && s == furthest_) {
      entry_e = expected_.size();
      entry_u = unexpected_.size();
    }
    const Atomicity caller = atomicity_;
    // A compound-atomic rule switches off implicit whitespace for its body but still lets the
    // rules inside record spans and errors.
    if (kind == RuleKind::kCompoundAtomic) atomicity_ = kCompound;
    const bool record = tracked && lookahead_ == kNone && atomicity_ != kAtomic;
    const std::size_t index = spans_.size();
    // Placeholder pushed before the body runs so a parent precedes its children; end and after are
    // filled in on success.
    if (record) spans_.push_back({r, s, s, 0});
    if (kind == RuleKind::kAtomic || r == Rule::WHITESPACE) atomicity_ = kAtomic;
    const bool matched = match(*reference_rules()[static_cast<std::size_t>(r)]);
    // Errors are judged in the caller's context, so an atomic rule called from a non-atomic one
    // can be reported. The rules inside it see kAtomic and are not reported, except
    // compound-atomic ones, which judge as kCompound.
    const Atomicity at_note = kind == RuleKind::kCompoundAtomic ? kCompound : caller;
    atomicity_ = caller;
    if (matched) {
      if (record) {
        spans_[index].end = pos_;
        // The rule's subtree is spans_ from index up to after.
        spans_[index].after = spans_.size();
      }
    } else {
      pos_ = s;
      spans_.resize(index);
    }
    // Inside a negative lookahead, a match is what made the lookahead fail, so it is the event to
    // note; elsewhere a failure is.
    const bool noted = matched ? lookahead_ == kNegative : lookahead_ != kNegative;
    if (tracked && noted && at_note != kAtomic) {
      const std::size_t k = entry_e + entry_u;
      const std::size_t m = s == furthest_ ? expected_.size() + unexpected_.size() : 0;
      // If the body added exactly one entry at this offset, that more specific entry is kept;
      // otherwise this rule replaces whatever the body added there. Entering with 2 entries and
      // leaving with 3 keeps the inner rule, while leaving with 2 or 4 leaves 3, the last being
      // this rule.
      if (m != k + 1) {
        if (s == furthest_) {
          expected_.resize(entry_e);
          unexpected_.resize(entry_u);
        } else if (s > furthest_) {
          expected_.clear();
          unexpected_.clear();
          furthest_ = s;
        }
        // Only rules starting at the furthest offset are kept, so one that began earlier adds
        // nothing.
        if (s == furthest_) (lookahead_ == kNegative ? unexpected_ : expected_).push_back(r);
      }
    }
    return matched;
  }

  // Implicit whitespace between sequence items and repetitions, in non-atomic context only.
  // WHITESPACE is silent, so skipping adds neither spans nor errors.
  void skip() {
    if (atomicity_ != kNonAtomic) return;
    while (invoke(Rule::WHITESPACE)) {
    }
  }

  // Runs `e`; on failure puts back the offset and the spans.
  bool attempt(const Expr& e) {
    // Used for alternatives and first repetitions, where no whitespace is skipped before the item.
    std::size_t p = pos_, n = spans_.size();
    if (match(e)) return true;
    pos_ = p;
    spans_.resize(n);
    return false;
  }

  // One more repetition: skip point, then e, undone together on failure.
  bool again(const Expr& e) {
    // Giving back the skipped whitespace with a failed repetition leaves whitespace after the last
    // repetition for whatever follows, instead of the loop swallowing it.
    std::size_t p = pos_, n = spans_.size();
    skip();
    if (match(e)) return true;
    pos_ = p;
    spans_.resize(n);
    return false;
  }

  // Matches one node at pos_, advancing it on success; literal, range and position nodes leave
  // pos_ unchanged when they fail.
  bool match(const Expr& e) {
    switch (e.kind) {
      case Expr::kLit:
        if (!text_.substr(pos_).starts_with(e.literal)) return false;
        pos_ += e.literal.size();
        return true;
      case Expr::kLitCase: {
        if (text_.size() - pos_ < e.literal.size()) return false;
        for (std::size_t i = 0; i < e.literal.size(); ++i) {
          char a = text_[pos_ + i], b = e.literal[i];
          if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
          if (a != b) return false;
        }
        pos_ += e.literal.size();
        return true;
      }
      case Expr::kRange:
        if (pos_ >= text_.size() || text_[pos_] < e.low || text_[pos_] > e.high) return false;
        ++pos_;
        return true;
      case Expr::kAny:
        if (pos_ >= text_.size()) return false;
        // Advances by one whole character as char_length_at measures it, not necessarily one byte.
        pos_ += char_length_at(text_, pos_);
        return true;
      case Expr::kSoi:
        return pos_ == 0;
      case Expr::kEoi:
        return pos_ == text_.size();
      case Expr::kXidStart:
      case Expr::kXidContinue: {
        // A negative result means no code point could be decoded there, and the match fails.
        int c = decode_code_point(text_, pos_);
        bool ok = e.kind == Expr::kXidStart ? is_xid_start(c) : is_xid_continue(c);
        if (c < 0 || !ok) return false;
        pos_ += char_length_at(text_, pos_);
        return true;
      }
      case Expr::kSeq: {
        std::size_t p = pos_, n = spans_.size();
        for (std::size_t i = 0; i < e.items.size(); ++i) {
          // Whitespace is skipped only between items, never before the first, so leading
          // whitespace is the caller's to consume.
          if (i > 0) skip();
          if (!match(*e.items[i])) {
            pos_ = p;
            spans_.resize(n);
            return false;
          }
        }
        return true;
      }
      case Expr::kAlt:
        for (const E& item : e.items) {
          if (attempt(*item)) return true;
        }
        return false;
      case Expr::kStar:
        // The first repetition runs without a skip and later ones go through again.
        if (attempt(*e.items[0])) {
          while (again(*e.items[0])) {
          }
        }
        return true;
      case Expr::kPlus:
        if (!attempt(*e.items[0])) return false;
        while (again(*e.items[0])) {
        }
        return true;
      case Expr::kOpt:
        // The result is ignored because opt succeeds whether or not its item matched.
        attempt(*e.items[0]);
        return true;
      case Expr::kNot:
      case Expr::kAnd: {
        const bool positive = e.kind == Expr::kAnd;
        Lookahead saved = lookahead_;
        if (positive) {
          // Inside a negative lookahead polarity flips: a nested negative acts as positive, while
          // a nested positive stays negative.
          lookahead_ = saved == kNegative ? kNegative : kPositive;
        } else {
          lookahead_ = saved == kNegative ? kPositive : kNegative;
        }
        std::size_t p = pos_, n = spans_.size();
        bool matched = match(*e.items[0]);
        // A lookahead never consumes input or keeps spans, whatever its outcome.
        pos_ = p;
        spans_.resize(n);
        lookahead_ = saved;
        return positive ? matched : !matched;
      }
      case Expr::kCall:
        return invoke(e.rule);
    }
    return false;
  }

  std::string_view text_;
  // Byte offset of the next unmatched character.
  std::size_t pos_ = 0;
  // Context of the rule being run; invoke saves it before each rule and restores it afterwards.
  Atomicity atomicity_ = kNonAtomic;
  Lookahead lookahead_ = kNone;
  // Spans of the match so far; a failing branch truncates the list back to its size when the
  // branch began.
  std::vector<SpanNode> spans_;
  // Start offset of the latest noted rule, which only ever grows; every error entry refers to this
  // offset.
  std::size_t furthest_ = 0;
  // Rules noted at furthest_, split into those that failed (expected) and those that matched
  // inside a negative lookahead (unexpected).
  std::vector<Rule> expected_, unexpected_;
};

}  // namespace dravo::grammar::testing

#endif  // DRAVO_GRAMMAR_REFERENCE_GRAMMAR_FOR_TEST_H_
