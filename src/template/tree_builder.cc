#include "template/tree_builder.h"

#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "common/template_tables.h"
#include "grammar/template_grammar.h"
#include "template/attributes.h"
#include "template/open_tag.h"
#include "template/tag_builder.h"
#include "template/tag_checks.h"
#include "template/variable_scope.h"

namespace dravo::template_parser {
namespace {

using grammar::Rule;
using grammar::RuleSpan;
using syntax_tree::Comment;
using syntax_tree::HtmlEndTag;
using syntax_tree::HtmlStartTag;
using syntax_tree::Node;
using syntax_tree::Template;
using syntax_tree::TemplateElement;
using syntax_tree::Token;

std::string rule_name(Rule rule) { return std::string(grammar::fmt_rule(rule)); }

// The first child of a pair, if it has one.
std::optional<RuleSpan> first_child(const RuleSpan& pair) {
  auto children = pair.children();
  if (children.empty()) return std::nullopt;
  return *children.begin();
}

// A grammar failure of the template's own text, moved to its place in the
// complete source.
TemplateParseError relocate(const grammar::GrammarError& error, const ParserContext& ctx) {
  std::string message = "Failed to parse template: " + grammar::grammar_error_message(error);
  std::size_t start = saturating_add(error.start, ctx.byte_offset);
  if (error.end) {
    return span_error(ctx, std::move(message), start, saturating_add(*error.end, ctx.byte_offset));
  }
  return position_error_in(ctx.source(), std::move(message), start);
}

// Names of an end tag and an open start tag match when they are equal after
// folding ASCII letters; other bytes must be identical.
bool names_match(std::string_view a, std::string_view b) {
  if (a == b) return true;  // as nearly every end tag is written
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The rules of one kind of text container.
struct ContainerRules {
  Rule kind, start_tag, content, end_tag, text;
};

std::optional<ContainerRules> container_rules(Rule kind) {
  switch (kind) {
    case Rule::html_script:
      return ContainerRules{kind, Rule::html_script_start_tag, Rule::html_script_content,
                            Rule::html_script_end_tag, Rule::html_script_text};
    case Rule::html_style:
      return ContainerRules{kind, Rule::html_style_start_tag, Rule::html_style_content,
                            Rule::html_style_end_tag, Rule::html_style_text};
    case Rule::html_textarea:
      return ContainerRules{kind, Rule::html_textarea_start_tag, Rule::html_textarea_content,
                            Rule::html_textarea_end_tag, Rule::html_textarea_text};
    case Rule::html_title:
      return ContainerRules{kind, Rule::html_title_start_tag, Rule::html_title_content,
                            Rule::html_title_end_tag, Rule::html_title_text};
    default:
      return std::nullopt;
  }
}

// Most lists of comments are empty: they are appended only when they hold
// some, which spares the list's insert its calls.
void append_comments(syntax_tree::List<Comment>& to, const syntax_tree::List<Comment>& comments) {
  if (!comments.empty()) to.insert(to.end(), comments.begin(), comments.end());
}

// Converts to the record `make` returns: a list's emplace_back given it lets
// the conversion's result initialise the element (or the element's variant),
// which the compiler may do in place instead of moving a temporary.
template <class Make>
struct InPlace {
  Make make;
  operator std::invoke_result_t<Make&>() { return make(); }
};
template <class Make>
InPlace(Make) -> InPlace<Make>;

// Appends an expression and the comments it carries to a template, and the
// variables it reads `with_reads` (else they are taken from the elements
// once the template is complete, see fill_reads_of_elements).
void add_expr(Template& target, syntax_tree::Expr&& expr, bool with_reads) {
  append_comments(target.comments, expr.comments);
  // The reads are referred to where the expression stays, in its element.
  const syntax_tree::Expr& placed = *target.elements.emplace_back(std::move(expr)).expr();
  if (with_reads) {
    for (const Token& token : placed.used_variables) target.used_variables.append_leaf(token);
  }
}

bool is_spacing(Rule rule) { return rule == Rule::spacing || rule == Rule::spacing_with_whitespace; }

// The pair of a tag's name, read ahead of building the tag: its first child
// that split_children keeps (one that is not spacing nor a comment).
std::optional<RuleSpan> name_pair_of(const RuleSpan& tag) {
  for (RuleSpan child : tag.children()) {
    if (is_spacing(child.rule())) continue;
    if (child.rule() == Rule::template_element) {
      std::optional<RuleSpan> inner = first_child(child);
      if (inner && inner->rule() == Rule::template_comment) continue;
    }
    return child;
  }
  return std::nullopt;
}

// Room a body's list is given at its first element: most bodies hold one
// to seven elements, and a body is not walked ahead to count them (the
// walk would read the whole parse twice), so its list starts with room for
// a few and grows from there.
constexpr std::size_t kFirstRoom = 4;

class TreeBuilder {
 public:
  explicit TreeBuilder(const ParserContext& ctx) : ctx_(ctx) {}

  ParseStatus add(const RuleSpan& pair) {
    if (pair.rule() == Rule::EOI) return {};
    if (auto ok = expect_rule(pair, Rule::template_element, ctx_); !ok) return ok;
    std::optional<RuleSpan> element = first_child(pair);
    if (!element) {
      return parse_failure(pair_error(ctx_, "template_element should always have an inner rule", pair));
    }
    switch (element->rule()) {
      case Rule::html_comment:
        return add_html_comment(*element);
      case Rule::html_directive:
      case Rule::html_processing_instruction:
      case Rule::text:
        // A blank text element whose token is set in its place.
        make_pair_token(target().elements.emplace_back(syntax_tree::Text{}).text()->token, *element,
                       ctx_);
        return {};
      case Rule::html_raw:
        return add_raw_block(*element);
      case Rule::html_text_container:
        return add_text_container(*element);
      case Rule::html_tag:
        return add_tag(*element);
      case Rule::template_expression: {
        // Built in its place; its reads join the template's once it is complete.
        Template& into = target();
        auto& expr = *into.elements.emplace_back(syntax_tree::Expr{}).expr();
        if (auto ok = build_expr_into(*element, ctx_, expr); !ok) return ok;
        append_comments(into.comments, expr.comments);
        reads() += expr.used_variables.size();
        return {};
      }
      default:
        return parse_failure(pair_error(
            ctx_, "Unexpected template element rule: " + rule_name(element->rule()), *element));
    }
  }

  // `leading`: the template comments among the root's pairs, collected in
  // the walk that added them. They come first in the root's list, before
  // those that its elements carry.
  ParseResult<Template> finish(syntax_tree::List<Comment> leading) && {
    if (!stack_.empty()) {
      const Token& name = stack_.back().start_tag().name;
      return parse_failure(token_error(ctx_,
                                       "Unclosed tag <" + std::string(name.content()) +
                                           ">: expected </" + std::string(name.content()) +
                                           "> before end of template",
                                       stack_.back().start_tag().token));
    }
    if (!leading.empty()) {
      leading.reserve(leading.size() + root_.comments.size());
      append_comments(leading, root_.comments);
      root_.comments = std::move(leading);
    }
    fill_reads_of_elements(root_, root_reads_);
    if (auto ok = definitions_.finish(root_, ctx_); !ok) return parse_failure(std::move(ok).error());
    return std::move(root_);
  }

 private:
  // The template that receives the next element.
  Template& target() {
    Template& into = stack_.empty() ? root_ : stack_.back().body();
    if (into.elements.capacity() == 0) into.elements.reserve(kFirstRoom);
    return into;
  }
  // The reads of the elements of target() so far.
  std::size_t& reads() { return stack_.empty() ? root_reads_ : stack_.back().reads; }

  // Every template's list of used variables is filled from its elements once
  // they are all in (fill_reads_of_elements, at its end tag or the end of the
  // text): a node's own list is complete here, since its body was complete
  // before it.
  ParseStatus place(Node&& node, syntax_tree::List<syntax_tree::StaticNamedSlot> slots) {
    target().elements.emplace_back(std::move(node));
    return place_last(std::move(slots), stack_.size());
  }

  // The node made in its place as the last element of the template inside
  // the first `open` tags of the stack. A node goes into the innermost open
  // template only: an outer template's list never grows while a tag inside
  // it is open, so the node that an open tag points to stays where it is.
  ParseStatus place_last(syntax_tree::List<syntax_tree::StaticNamedSlot> slots, std::size_t open) {
    Template& into = open == 0 ? root_ : stack_[open - 1].body();
    (open == 0 ? root_reads_ : stack_[open - 1].reads) +=
        fill_node_used_variables(*into.elements.back().node());
    const std::span<const OpenTag> around(stack_.data(), open);
    FillSearch& search = open == 0 ? root_fill_search_ : stack_[open - 1].fill_search;
    return check_placed_component_structure(std::move(slots), around, into, search, ctx_);
  }

  ParseStatus add_html_comment(const RuleSpan& element) {
    Token token = pair_token(element, ctx_);
    auto content = expect_single_child(element, Rule::html_comment_content, ctx_);
    if (!content) return parse_failure(std::move(content).error());
    Template& into = target();
    into.comments.push_back(Comment{token, pair_token(*content, ctx_)});
    into.elements.emplace_back(syntax_tree::Text{std::move(token)});
    return {};
  }

  ParseStatus add_raw_block(const RuleSpan& element) {
    auto children = element.children();
    auto it = children.begin();
    if (it == children.end()) {
      return parse_failure(pair_error(ctx_, "html_raw should contain html_raw_start_tag", element));
    }
    if (auto ok = expect_rule(*it, Rule::html_raw_start_tag, ctx_); !ok) return ok;
    auto start = build_start_tag(*it, ctx_);
    if (!start) return parse_failure(std::move(start).error());
    // A raw block's node introduces no names.
    definitions_.node(start->start_tag, {}, /*opens_body=*/false, ctx_);
    if (++it == children.end()) {
      return parse_failure(pair_error(ctx_, "html_raw should contain html_raw_content", element));
    }
    if (auto ok = expect_rule(*it, Rule::html_raw_content, ctx_); !ok) return ok;
    Template body;
    body.elements.emplace_back(syntax_tree::Text{pair_token(*it, ctx_)});
    if (++it == children.end()) {
      return parse_failure(pair_error(ctx_, "html_raw should contain html_raw_end_tag", element));
    }
    if (auto ok = expect_rule(*it, Rule::html_raw_end_tag, ctx_); !ok) return ok;
    auto end = build_end_tag(*it, ctx_);
    if (!end) return parse_failure(std::move(end).error());

    Node node = make_node(std::move(start->start_tag), std::move(*end), std::move(body), {});
    if (auto ok = check_directive_case(node, ctx_); !ok) return ok;
    if (auto ok = check_tag_rules(node, *ctx_.rules, ctx_); !ok) return ok;
    if (auto ok = check_meta_attributes(node, ctx_); !ok) return ok;
    reads() += fill_node_used_variables(node);
    target().elements.emplace_back(std::move(node));
    return {};
  }

  ParseStatus add_text_container(const RuleSpan& element) {
    std::optional<RuleSpan> kind = first_child(element);
    if (!kind) {
      return parse_failure(
          pair_error(ctx_, "html_text_container should contain one tag-specific rule", element));
    }
    std::optional<ContainerRules> rules = container_rules(kind->rule());
    if (!rules) {
      return parse_failure(pair_error(
          ctx_, "Unexpected HTML text-container rule: " + rule_name(kind->rule()), element));
    }
    auto children = kind->children();
    auto it = children.begin();
    if (it == children.end()) {
      return parse_failure(
          pair_error(ctx_, "HTML text container should contain a start tag", element));
    }
    if (auto ok = expect_rule(*it, rules->start_tag, ctx_); !ok) return ok;
    auto start = build_start_tag(*it, ctx_);
    if (!start) return parse_failure(std::move(start).error());
    definitions_.node(start->start_tag, start->introduced_variables, /*opens_body=*/false, ctx_);
    if (++it == children.end()) {
      return parse_failure(pair_error(ctx_, "HTML text container should contain a body", element));
    }
    if (auto ok = expect_rule(*it, rules->content, ctx_); !ok) return ok;
    auto body = build_container_body(*it, rules->text);
    if (!body) return parse_failure(std::move(body).error());
    if (++it == children.end()) {
      return parse_failure(
          pair_error(ctx_, "HTML text container should contain an end tag", element));
    }
    if (auto ok = expect_rule(*it, rules->end_tag, ctx_); !ok) return ok;
    auto end = build_end_tag(*it, ctx_);
    if (!end) return parse_failure(std::move(end).error());

    Node node = make_node(std::move(start->start_tag), std::move(*end), std::move(*body),
                          std::move(start->introduced_variables));
    return place(std::move(node), std::move(start->slots));
  }

  ParseResult<Template> build_container_body(const RuleSpan& content, Rule text_rule) {
    Template body;
    for (RuleSpan child : content.children()) {
      if (child.rule() == text_rule) {
        body.elements.emplace_back(build_text(child, ctx_));
      } else if (child.rule() == Rule::template_expression) {
        auto expr = build_expr(child, ctx_);
        if (!expr) return parse_failure(std::move(expr).error());
        add_expr(body, std::move(*expr), /*with_reads=*/true);
      } else if (child.rule() == Rule::template_comment) {
        auto comment = build_comment(child, ctx_);
        if (!comment) return parse_failure(std::move(comment).error());
        body.comments.push_back(std::move(*comment));
      } else {
        return parse_failure(pair_error(
            ctx_, "Unexpected HTML text-container body rule: " + rule_name(child.rule()), child));
      }
    }
    return body;
  }

  ParseStatus add_tag(const RuleSpan& element) {
    std::optional<RuleSpan> tag = first_child(element);
    if (!tag) {
      return parse_failure(
          pair_error(ctx_, "html_tag should contain a start, end, or self-closing tag", element));
    }
    switch (tag->rule()) {
      case Rule::html_start_tag:
        return add_start_tag(*tag);
      case Rule::html_end_tag:
        return add_end_tag(*tag, element);
      case Rule::html_self_closing_tag:
        return add_self_closing(*tag, /*self_closing=*/true);
      default:
        return parse_failure(
            pair_error(ctx_, "Unexpected HTML tag rule: " + rule_name(tag->rule()), element));
    }
  }

  // A start tag's node is made blank in its place in its parent, and its
  // start tag is built into it: nothing is moved. Whether the element is
  // void, and so has no body, is read from its name pair first. A failure
  // leaves the node there, in a tree that is thrown away.
  ParseStatus add_start_tag(const RuleSpan& tag) {
    std::optional<RuleSpan> name = name_pair_of(tag);
    if (name && is_html_void_element(name->text())) {
      return add_self_closing(tag, /*self_closing=*/false);
    }
    // (A blank start tag is given: the variant does not take WithBody as
    // default-constructible, since its body's elements are incomplete
    // where the variant is declared.)
    Node& node = new_node(target(), [] {
      return decltype(Node::variant)(std::in_place_type<Node::WithBody>, HtmlStartTag{});
    });
    Node::WithBody& parts = *std::get_if<Node::WithBody>(&node.variant);
    syntax_tree::List<syntax_tree::StaticNamedSlot> slots;
    if (auto ok = build_start_tag_into(tag, ctx_, /*self_closing=*/false, parts.start_tag,
                                       parts.introduced_variables, slots);
        !ok) {
      return ok;
    }
    if (stack_.size() >= kMaxOpenTags) {
      return parse_failure(token_error(
          ctx_, "Tags nested too deeply: more than " + std::to_string(kMaxOpenTags) + " open tags",
          parts.start_tag.token));
    }
    definitions_.node(parts.start_tag, parts.introduced_variables, /*opens_body=*/true, ctx_);
    stack_.emplace_back(&node, std::move(slots));
    return {};
  }

  // A node appended to `into`, its variant made by `make` in its place.
  template <class Make>
  static Node& new_node(Template& into, Make make) {
    TemplateElement& element = into.elements.emplace_back(InPlace{[&] { return Node{make()}; }});
    return *element.node();
  }

  // An element without a body: a void element (`tag` an html_start_tag)
  // or, with `self_closing`, an html_self_closing_tag; its node is made
  // blank in its place and its start tag built into it. A void element
  // keeps only the start tag's own comments; a self-closing tag also those
  // of its attributes.
  ParseStatus add_self_closing(const RuleSpan& tag, bool self_closing) {
    Node& node = new_node(target(), [] {
      return decltype(Node::variant)(std::in_place_type<Node::SelfClosing>);
    });
    Node::SelfClosing& parts = *std::get_if<Node::SelfClosing>(&node.variant);
    syntax_tree::List<syntax_tree::StaticNamedSlot> slots;
    if (auto ok = build_start_tag_into(tag, ctx_, self_closing, parts.start_tag,
                                       parts.introduced_variables, slots);
        !ok) {
      return ok;
    }
    definitions_.node(parts.start_tag, parts.introduced_variables, /*opens_body=*/false, ctx_);
    parts.comments = parts.start_tag.comments;
    if (self_closing) {
      for (const syntax_tree::HtmlAttr& attr : parts.start_tag.attrs) {
        append_comments(parts.comments, attr.comments);
      }
    }
    return place_last(std::move(slots), stack_.size());
  }

  ParseStatus add_end_tag(const RuleSpan& tag, const RuleSpan& element) {
    // Built into the open tag's node, its place once the names match.
    HtmlEndTag unmatched;
    HtmlEndTag& end = stack_.empty() ? unmatched : stack_.back().parts().end_tag;
    if (auto ok = build_end_tag_into(tag, ctx_, end); !ok) return ok;
    std::string_view name = end.name.content();
    if (stack_.empty()) {
      return parse_failure(pair_error(
          ctx_, "Unexpected closing tag '</" + std::string(name) + ">': no matching opening tag",
          element));
    }
    std::string_view open = stack_.back().start_tag().name.content();
    if (!names_match(open, name)) {
      return parse_failure(pair_error(ctx_,
                                      "Mismatched tags: expected closing tag '</" +
                                          std::string(open) + ">', found '</" + std::string(name) +
                                          ">'",
                                      element));
    }
    // The frame's node is complete with its end tag and comments; it is
    // checked in its place in its parent, then the frame leaves the stack.
    OpenTag& frame = stack_.back();
    Node::WithBody& parts = frame.parts();
    // The body's list grew by doubling; it is cut to its size now that it is
    // complete. In the tree's arena the room given back serves the next
    // bodies, so the tree holds no more than its elements.
    parts.body.elements.shrink_to_fit();
    fill_reads_of_elements(parts.body, frame.reads);
    parts.comments = node_comments(parts.start_tag, parts.end_tag, parts.body);
    definitions_.close();
    ParseStatus placed = place_last(std::move(frame.slots), stack_.size() - 1);
    stack_.pop_back();
    return placed;
  }

  const ParserContext& ctx_;
  Template root_;
  // The variable definitions of every node met so far.
  DefinitionChecks definitions_;
  FillSearch root_fill_search_;
  std::size_t root_reads_ = 0;  // the reads of the root's elements so far
  std::vector<OpenTag> stack_;
};

// Visits the children of a spacing pair, collecting its template comments.
ParseStatus collect_spacing_comments(const RuleSpan& spacing, const ParserContext& ctx,
                                     syntax_tree::List<Comment>& comments);

ParseResult<Comment> comment_of(const RuleSpan& pair, const ParserContext& ctx) {
  Token token = pair_token(pair, ctx);
  if (token.content().size() < 4) {
    return parse_failure(
        pair_error(ctx, "Invalid comment: too short (" + std::string(token.content()) + ")", pair));
  }
  Token value = slice_token(token, 2, -2);
  return Comment{std::move(token), std::move(value)};
}

ParseStatus collect_spacing_comments(const RuleSpan& spacing, const ParserContext& ctx,
                                     syntax_tree::List<Comment>& comments) {
  for (RuleSpan child : spacing.children()) {
    if (child.rule() == Rule::template_comment) {
      auto comment = comment_of(child, ctx);
      if (!comment) return parse_failure(std::move(comment).error());
      comments.push_back(std::move(*comment));
    } else if (child.rule() == Rule::spacing && !child.children().empty()) {
      if (auto ok = collect_spacing_comments(child, ctx, comments); !ok) return ok;
    }
  }
  return {};
}

}  // namespace

ParseStatus rule_mismatch(const RuleSpan& pair, Rule rule, const ParserContext& ctx) {
  return parse_failure(
      pair_error(ctx, "Expected " + rule_name(rule) + ", got " + rule_name(pair.rule()), pair));
}

ParseStatus rules_mismatch(const RuleSpan& pair, std::initializer_list<Rule> rules,
                           const ParserContext& ctx) {
  std::string names;
  for (Rule rule : rules) {
    names += names.empty() ? "" : ", ";
    names += grammar::fmt_rule(rule);
  }
  return parse_failure(pair_error(
      ctx, "Expected one of [" + names + "], got " + rule_name(pair.rule()), pair));
}

ParseResult<RuleSpan> expect_single_child(const RuleSpan& pair, Rule rule,
                                          const ParserContext& ctx) {
  std::optional<RuleSpan> child = first_child(pair);
  if (!child) {
    return parse_failure(pair_error(
        ctx, "pair " + rule_name(pair.rule()) + " should contain a pair " + rule_name(rule), pair));
  }
  if (auto ok = expect_rule(*child, rule, ctx); !ok) return parse_failure(std::move(ok).error());
  return *child;
}

namespace {

// The first span from `it` on that is not a childless spacing span. Such
// spans (one per whitespace byte inside a tag) hold no comment, and aligned
// tags hold long runs of them: this loop passes over them with no other work.
grammar::RuleSpanList::iterator skip_plain_spacing(grammar::RuleSpanList::iterator it,
                                                   grammar::RuleSpanList::iterator end) {
  for (; it != end; ++it) {
    const RuleSpan span = *it;
    if (!is_spacing(span.rule()) || !span.children().empty()) break;
  }
  return it;
}

// The walk of split_children: `visit` receives (an iterator at) each child
// it keeps, in order, and may stop the walk with a failure. The comments are collected
// into `comments` as they are met.
template <class Visit>
ParseStatus for_each_split_child(const RuleSpan& pair, const ParserContext& ctx,
                                 syntax_tree::List<Comment>& comments, Visit&& visit) {
  const grammar::RuleSpanList children = pair.children();
  const grammar::RuleSpanList::iterator end = children.end();
  for (grammar::RuleSpanList::iterator it = skip_plain_spacing(children.begin(), end); it != end;
       it = skip_plain_spacing(++it, end)) {
    const RuleSpan child = *it;
    if (is_spacing(child.rule())) {
      if (auto ok = collect_spacing_comments(child, ctx, comments); !ok) return ok;
      continue;
    }
    if (child.rule() == Rule::template_element) {
      std::optional<RuleSpan> inner = first_child(child);
      if (inner && inner->rule() == Rule::template_comment) {
        auto comment = comment_of(*inner, ctx);
        if (!comment) return parse_failure(std::move(comment).error());
        comments.push_back(std::move(*comment));
        continue;
      }
    }
    if (auto ok = visit(it); !ok) return ok;
  }
  return {};
}

}  // namespace

ParseStatus split_children(const RuleSpan& pair, const ParserContext& ctx, SplitChildren& split) {
  // Not sized first: counting the children walks them all again.
  return for_each_split_child(pair, ctx, split.comments, [&](const auto& child) -> ParseStatus {
    split.children.push_back_at(child);
    return {};
  });
}

syntax_tree::List<Comment> node_comments(const HtmlStartTag& start_tag, const HtmlEndTag& end_tag,
                                   const Template& body) {
  syntax_tree::List<Comment> comments;
  std::size_t count = body.comments.size() + end_tag.comments.size() + start_tag.comments.size();
  for (const syntax_tree::HtmlAttr& attr : start_tag.attrs) count += attr.comments.size();
  if (count == 0) return comments;  // nearly every node
  comments.reserve(count);
  append_comments(comments, body.comments);
  append_comments(comments, end_tag.comments);
  for (const syntax_tree::HtmlAttr& attr : start_tag.attrs) append_comments(comments, attr.comments);
  append_comments(comments, start_tag.comments);
  return comments;
}

Node make_node(HtmlStartTag&& start_tag, HtmlEndTag&& end_tag, Template&& body,
               syntax_tree::List<Token>&& introduced_variables) {
  syntax_tree::List<Comment> comments = node_comments(start_tag, end_tag, body);
  // Built from its parts at once, in its place in the variant, rather than
  // filled in after a blank start or moved in from a temporary.
  return Node{decltype(Node::variant)(
      std::in_place_type<Node::WithBody>, std::move(start_tag), std::move(end_tag), std::move(body),
      /*used_variables=*/syntax_tree::List<Token>{}, std::move(introduced_variables),
      std::move(comments), /*contains_fills=*/false)};
}

ParseResult<Template> build_template(std::string_view text, ParserContext ctx) {
  if (text.empty()) return Template();
  auto tree = grammar::TemplateGrammar::parse(Rule::template_, text);
  if (!tree) return parse_failure(relocate(tree.error(), ctx));
  if (tree->empty()) {
    return parse_failure(span_error(ctx, "Template is empty", 0, ctx.source().size()));
  }
  // The walk reads the text in order, as the cursor wants.
  LineCursor lines(text);
  ctx.grammar_lines = &lines;

  RuleSpan root = tree->root();
  if (auto ok = expect_rule(root, Rule::template_, ctx); !ok) return parse_failure(std::move(ok).error());
  // The root's children are walked once in place rather than listed.
  syntax_tree::List<Comment> comments;
  TreeBuilder builder(ctx);
  if (auto ok = for_each_split_child(root, ctx, comments,
                                     [&](const auto& pair) { return builder.add(*pair); });
      !ok) {
    return parse_failure(std::move(ok).error());
  }
  return std::move(builder).finish(std::move(comments));
}

}  // namespace dravo::template_parser
