/*
 * Binds the structural attributes of template tags and returns the variable names each tag
 * introduces to its body. A d-for tag reads its 'each' attribute as loop clauses, a d-fill tag
 * reads its 'data' pattern and 'fallback' name, and any other tag reads a 'd-for' loop attribute
 * and, on d-if or d-elif, its 'cond' expression; each analysed attribute is marked as an
 * expression and given the names it reads. Control-flow d- tags refuse a 'd-bind' spread before
 * any of this.
 */
#include "template/structural_bindings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "grammar/template_grammar.h"
#include "template/attributes.h"
#include "template/checks_text.h"
#include "template/expression_analysis.h"
#include "template/variable_scope.h"

namespace dravo::template_parser {
namespace {

using grammar::Rule;
using grammar::RuleSpan;
using syntax_tree::FillDataField;
using syntax_tree::FillDataPattern;
using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;
using syntax_tree::Token;

// The d- tags on which any 'd-bind' attribute is an error, checked in bind_structural_attributes.
bool refuses_spread(std::string_view tag) {
  return tag == "d-if" || tag == "d-elif" || tag == "d-else" || tag == "d-for" ||
         tag == "d-empty" || tag == "d-raw";
}

// Tells whether a name (or key) was met before. Bindings name a few
// variables: they are searched in a short list, and a hash set takes over
// only for a long list of names.
class RepeatCheck {
 public:
  // The first 16 distinct names fill the array and are found by a linear scan; the 17th call finds
  // count_ at kListed, copies all 16 into the set and answers from the set, as every later call
  // does.
  bool seen_before(std::string name) {
    if (hashed_.empty() && count_ < kListed) {
      if (std::find(listed_.begin(), listed_.begin() + count_, name) != listed_.begin() + count_) {
        return true;
      }
      listed_[count_++] = std::move(name);
      return false;
    }
    // count_ equals kListed here, so the whole array is copied; the set is never empty afterwards,
    // which keeps later calls off the array.
    if (hashed_.empty()) hashed_.insert(listed_.begin(), listed_.end());
    return !hashed_.insert(std::move(name)).second;
  }

 private:
  static constexpr std::size_t kListed = 16;
  // In place: a binding is checked with a fresh list, and most name one to
  // three variables.
  std::array<std::string, kListed> listed_;
  std::size_t count_ = 0;
  std::unordered_set<std::string> hashed_;
};

// Only the first 'each' attribute is read; later ones are left as they are. A bare 'each' fails at
// that attribute, and a tag with no 'each' fails over the tag's span.
ParseResult<syntax_tree::List<Token>> bind_loop_tag(std::size_t tag_start, std::size_t tag_end,
                                              syntax_tree::List<HtmlAttr>& attrs,
                                              const ParserContext& ctx) {
  for (HtmlAttr& attr : attrs) {
    if (attr.key.content() != "each") continue;
    if (!attr.inner_value) {
      return parse_failure(
          token_error(ctx, "Tag '<d-for>' attribute 'each' must have a value.", attr.token));
    }
    auto loop = parse_for_each(*attr.inner_value, ctx);
    if (!loop) return parse_failure(std::move(loop).error());
    attr.kind = HtmlAttrKind::Expression;
    attr.used_variables = std::move(loop->used_variables);
    return std::move(loop->loop_variables);
  }
  return parse_failure(
      span_error(ctx, "Tag '<d-for>' must have an 'each' attribute.", tag_start, tag_end));
}

// Whether the attribute has a value that is not blank.
bool has_clause(const HtmlAttr& attr) {
  return attr.inner_value && !trim_unicode_whitespace(attr.inner_value->content()).empty();
}

// A condition written without a value holds no expression: it fails as the
// language refuses the empty text, at the attribute. (A blank value is
// analysed, and refused the same way at the value.)
ParseStatus refuse_bare_condition(const HtmlAttr& attr, const ParserContext& ctx) {
  // Whatever message the language gives for the empty text is reported at the attribute; if the
  // language accepts it, the bare condition passes without analysis.
  auto analysis = ctx.expressions->parse_expression("");
  if (analysis) return {};
  return parse_failure(
      token_error(ctx, "Failed to parse expression: " + std::move(analysis).error(), attr.token));
}

// Tags whose loop attribute goes through bind_generic; d-for and d-fill bind through their own
// functions.
bool is_generic_tag(std::string_view tag_name) {
  return tag_name != "d-for" && tag_name != "d-fill";
}

// Each later loop attribute replaces the names taken from an earlier one, so only the last one's
// loop variables are returned, or an empty list when there is none. A 'cond' is read only on d-if
// and d-elif.
ParseResult<syntax_tree::List<Token>> bind_generic(std::string_view tag_name,
                                             syntax_tree::List<HtmlAttr>& attrs,
                                             const ParserContext& ctx) {
  syntax_tree::List<Token> introduced;
  const bool has_condition = tag_name == "d-if" || tag_name == "d-elif";
  for (HtmlAttr& attr : attrs) {
    const std::string_view key = attr.key.content();
    const bool loop = key == "d-for";
    const bool condition = has_condition && key == "cond";
    if (!loop && !condition) continue;
    // A blank loop attribute is left to the attribute checks, which refuse
    // it in their own words; a condition is refused here (below).
    if (loop && !has_clause(attr)) continue;
    // A valueless cond goes to refuse_bare_condition; a cond with a blank value goes on to
    // analysis below.
    if (condition && !attr.inner_value) {
      if (auto ok = refuse_bare_condition(attr, ctx); !ok) return parse_failure(std::move(ok).error());
      continue;
    }
    if (loop) {
      auto analysed = parse_for_each(*attr.inner_value, ctx);
      if (!analysed) return parse_failure(std::move(analysed).error());
      attr.used_variables = std::move(analysed->used_variables);
      introduced = std::move(analysed->loop_variables);
    } else {
      auto facts = analyze_expression(*attr.inner_value, std::nullopt, ctx);
      if (!facts) return parse_failure(std::move(facts).error());
      attr.used_variables = std::move(facts->used_variables);
      attr.comments.insert(attr.comments.end(), std::make_move_iterator(facts->comments.begin()),
                           std::make_move_iterator(facts->comments.end()));
    }
    attr.kind = HtmlAttrKind::Expression;
  }
  return introduced;
}

// A name of a fill-data binding, made absolute from its place in the value.
Token binding_token(const RuleSpan& identifier, const Token& value,
                    LineCursor& value_lines, const ParserContext& ctx) {
  // The position is taken within the value text, then moved relative to the value token by
  // shift_into; within one value the identifiers come in text order, as the shared cursor meets
  // them.
  grammar::LineColumn at = value_lines.at(identifier.start());
  Token token{identifier.text(), identifier.start(), identifier.end(), {at.line, at.column}};
  shift_into(token, value, ctx);
  return token;
}

// Searches only the direct children of `pair`, returning the first with `rule`.
std::optional<RuleSpan> first_of(const RuleSpan& pair, Rule rule) {
  for (RuleSpan child : pair.children()) {
    if (child.rule() == rule) return child;
  }
  return std::nullopt;
}

// The pattern stored on the 'data' attribute, and the names it defines: the field targets in
// order, then the rest name.
struct FillBinding {
  FillDataPattern pattern;
  syntax_tree::List<Token> names;
};

// For a grammar tree that lacks a child the code expects, such as an item with no identifier;
// reported over the whole value.
TemplateParseError invariant_error(const ParserContext& ctx, const Token& value) {
  return token_error(ctx, "Invalid <d-fill> data binding: unexpected shape of the parsed pattern",
                     value);
}

// Sources are the slot-data fields read, compared by exact text; targets and the rest name are the
// variables defined, compared by variable_key. For '{ a, b as a }' the second 'a' fails as defined
// twice; for '{ a, a as b }' it fails as read twice.
ParseResult<FillBinding> parse_destructure(const RuleSpan& destructure, const Token& value,
                                           LineCursor& value_lines,
                                           const ParserContext& ctx) {
  FillBinding binding;
  binding.pattern.token = value;
  RepeatCheck sources;
  RepeatCheck defined;
  // The items are counted first and then walked again in place: only the
  // last may be the rest.
  std::size_t count = 0;
  for (RuleSpan child : destructure.children()) count += child.rule() == Rule::fill_data_item;
  binding.pattern.fields.reserve(count);
  std::size_t i = 0;
  for (RuleSpan child : destructure.children()) {
    if (child.rule() != Rule::fill_data_item) continue;
    // With three items, only the third sees last as true, so a rest in first or second place is
    // refused below.
    const bool last = ++i == count;
    auto inner = child.children();
    if (inner.empty()) return parse_failure(invariant_error(ctx, value));
    RuleSpan item = *inner.begin();
    // An item names one or two identifiers (a source and its target); only
    // the first two are read.
    std::optional<Token> names[2];
    std::size_t named = 0;
    for (RuleSpan identifier : item.children()) {
      if (identifier.rule() != Rule::fill_data_identifier) continue;
      if (named < 2) names[named] = binding_token(identifier, value, value_lines, ctx);
      ++named;
    }
    if (named == 0) return parse_failure(invariant_error(ctx, value));

    if (item.rule() == Rule::fill_data_rest) {
      Token& rest = *names[0];
      if (auto ok = check_fill_data_identifiers(rest, ctx); !ok) return parse_failure(std::move(ok).error());
      if (!last) {
        return parse_failure(token_error(
            ctx, "The '**rest' binding must be the last item in a <d-fill> data binding.", rest));
      }
      // The rest name is checked against targets only, so '{ rest, **rest }' fails here; the rest
      // never enters `sources`.
      if (defined.seen_before(variable_key(rest.content()))) {
        return parse_failure(token_error(ctx,
                                         "Cannot define variable '" + std::string(rest.content()) +
                                             "' more than once in a <d-fill> data binding.",
                                         rest));
      }
      binding.pattern.rest = rest;
      continue;
    }
    Token source = std::move(*names[0]);
    // A lone name reads and defines the same field: 'a' acts as 'a as a'.
    Token target = named > 1 ? std::move(*names[1]) : source;
    if (auto ok = check_fill_data_identifiers(source, ctx); !ok) return parse_failure(std::move(ok).error());
    if (auto ok = check_fill_data_identifiers(target, ctx); !ok) return parse_failure(std::move(ok).error());
    if (sources.seen_before(std::string(source.content()))) {
      return parse_failure(token_error(ctx,
                                       "Cannot read slot-data field '" +
                                           std::string(source.content()) +
                                           "' more than once in a <d-fill> data binding.",
                                       source));
    }
    if (defined.seen_before(variable_key(target.content()))) {
      return parse_failure(token_error(ctx,
                                       "Cannot define variable '" + std::string(target.content()) +
                                           "' more than once in a <d-fill> data binding.",
                                       target));
    }
    binding.pattern.fields.push_back(FillDataField{std::move(source), std::move(target)});
  }
  binding.names.reserve(binding.pattern.fields.size() + (binding.pattern.rest ? 1 : 0));
  for (const FillDataField& field : binding.pattern.fields) binding.names.push_back(field.target);
  if (binding.pattern.rest) binding.names.push_back(*binding.pattern.rest);
  return binding;
}

// A pattern that does not parse, or parses to nothing, fails with a usage hint. A destructuring
// child is preferred; otherwise a single identifier binds the whole slot data as one name.
ParseResult<FillBinding> parse_fill_binding(const Token& value, const ParserContext& ctx) {
  auto tree = grammar::TemplateGrammar::parse(Rule::fill_data_pattern, value.content());
  if (!tree || tree->empty()) {
    return parse_failure(token_error(ctx,
                                     "Invalid <d-fill> data binding. Use a variable name or "
                                     "one-level destructuring such as '{ root_attrs, table_attrs "
                                     "as inner_table_attrs, **rest }'.",
                                     value));
  }
  // The names are met in order: a cursor finds their lines.
  LineCursor value_lines(value.content());
  RuleSpan pattern = tree->root();
  if (auto destructure = first_of(pattern, Rule::fill_data_destructure)) {
    return parse_destructure(*destructure, value, value_lines, ctx);
  }
  std::optional<RuleSpan> identifier = first_of(pattern, Rule::fill_data_identifier);
  if (!identifier) return parse_failure(invariant_error(ctx, value));
  Token whole = binding_token(*identifier, value, value_lines, ctx);
  if (auto ok = check_fill_data_identifiers(whole, ctx); !ok) return parse_failure(std::move(ok).error());
  FillBinding binding;
  binding.pattern.token = value;
  binding.pattern.whole = whole;
  binding.names.push_back(std::move(whole));
  return binding;
}

// The fallback value itself is the name it introduces, with no identifier check. A 'd-bind'
// attribute drops both bindings met before it, so only those after the last 'd-bind' introduce
// names, though a dropped data pattern was still parsed and stored. A later 'data' or 'fallback'
// replaces an earlier one.
ParseResult<syntax_tree::List<Token>> bind_fill_tag(syntax_tree::List<HtmlAttr>& attrs,
                                              const ParserContext& ctx) {
  struct Binding {
    std::size_t position;
    syntax_tree::List<Token> names;
  };
  std::optional<Binding> data;
  std::optional<Binding> fallback;
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    HtmlAttr& attr = attrs[i];
    const std::string_view key = attr.key.content();
    if (key == "data" && attr.inner_value) {
      auto binding = parse_fill_binding(*attr.inner_value, ctx);
      if (!binding) return parse_failure(std::move(binding).error());
      attr.fill_data_pattern = std::move(binding->pattern);
      data = Binding{i, std::move(binding->names)};
    } else if (key == "fallback" && attr.inner_value) {
      fallback = Binding{i, {*attr.inner_value}};
    } else if (key == "d-bind") {
      data.reset();
      fallback.reset();
    }
  }
  // The names of both bindings in the order of their attributes.
  Binding* first = data ? &*data : nullptr;
  Binding* second = fallback ? &*fallback : nullptr;
  // Example: fallback at index 0 and data at 2 give first = data and second = fallback; 0 < 2
  // swaps them, so the fallback name comes before the data names. With no data, the swap moves the
  // fallback into first.
  if (first == nullptr || (second != nullptr && second->position < first->position)) {
    std::swap(first, second);
  }
  if (second == nullptr)
    return first == nullptr ? syntax_tree::List<Token>{} : std::move(first->names);
  syntax_tree::List<Token> introduced;
  introduced.reserve(first->names.size() + second->names.size());
  introduced.insert(introduced.end(), first->names.begin(), first->names.end());
  introduced.insert(introduced.end(), second->names.begin(), second->names.end());
  return introduced;
}

}  // namespace

ParseResult<syntax_tree::List<Token>> bind_structural_attributes(std::string_view tag_name,
                                                           std::size_t tag_start,
                                                           std::size_t tag_end,
                                                           syntax_tree::List<HtmlAttr>& attrs,
                                                           const ParserContext& ctx) {
  // Only "d-" tags refuse a spread or bind their own attributes: any other
  // binds at most a loop clause.
  if (!tag_name.starts_with("d-")) return bind_generic(tag_name, attrs, ctx);
  // The first 'd-bind' found is reported; no other attribute is analysed on such a tag.
  if (refuses_spread(tag_name)) {
    for (const HtmlAttr& attr : attrs) {
      if (std::string_view(attr.key.content()) != "d-bind") continue;
      return parse_failure(token_error(
          ctx,
          "'d-bind' is not supported directly on '<" + std::string(tag_name) +
              ">'. Put the spread on an element or component inside it, or write control flow on "
              "the spread host (for example, '<div d-if=\"...\" d-bind=\"...\">').",
          attr.token));
    }
  }
  if (tag_name == "d-for") return bind_loop_tag(tag_start, tag_end, attrs, ctx);
  if (tag_name == "d-fill") return bind_fill_tag(attrs, ctx);
  return bind_generic(tag_name, attrs, ctx);
}

// The test bind_generic applies to a loop attribute: a 'd-for' key with a non-blank value, on a
// tag that binds through bind_generic.
bool binds_loop_attribute(std::string_view tag_name, const HtmlAttr& attr) {
  return std::string_view(attr.key.content()) == "d-for" && is_generic_tag(tag_name) &&
         has_clause(attr);
}

// Loop variables and read names are both moved from positions in `each` to positions in the
// template by shift_into. Loop variables are compared by variable_key across all clauses, so 'x in
// a for x in b' fails at the second 'x'.
ParseResult<ForEach> parse_for_each(const Token& each, const ParserContext& ctx) {
  auto loop = ctx.expressions->take_loop_variables(each.content());
  if (!loop) {
    return parse_failure(
        token_error(ctx, "Failed to parse 'each' attribute: " + loop.error(), each));
  }
  ForEach result{std::move(loop->loop_variables), std::move(loop->used_variables)};
  // A single target cannot repeat: only several are compared.
  const bool several = result.loop_variables.size() > 1;
  RepeatCheck names;
  for (Token& variable : result.loop_variables) {
    shift_into(variable, each, ctx);
    if (several && names.seen_before(variable_key(variable.content()))) {
      return parse_failure(token_error(ctx,
                                       "Cannot define variable '" +
                                           std::string(variable.content()) +
                                           "' more than once in a '<d-for>' clause. Use a "
                                           "distinct name for each loop target.",
                                       variable));
    }
  }
  for (Token& variable : result.used_variables) shift_into(variable, each, ctx);
  return result;
}

// Accepts a text only when the language finds exactly one read name in it, spanning the whole
// text, with no assigned names and no comments. A failed analysis, a second name, a comment, or a
// name starting after 0 or ending before the text's end refuses it.
ParseStatus check_fill_data_identifiers(const Token& name, const ParserContext& ctx) {
  auto analysis = ctx.expressions->parse_python_expression(name.content());
  const ExpressionAnalysis* found = analysis ? *analysis : nullptr;
  const bool valid = found && found->assigned_names.empty() && found->comments.empty() &&
                     found->variable_references.size() == 1 &&
                     found->variable_references[0].content() == name.content() &&
                     found->variable_references[0].start_index() == 0 &&
                     found->variable_references[0].end_index() == name.content().size();
  if (valid) return {};
  return parse_failure(
      token_error(ctx,
                  "<d-fill> data bindings require valid Python identifiers, got \"" +
                      std::string(name.content()) + "\".",
                  name));
}

}  // namespace dravo::template_parser
