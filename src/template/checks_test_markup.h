// Test support: builds syntax trees from a small markup subset and places
// every completed node through the tag checks, the way the tree builder
// does, so that check tests can be written as (markup, message) tables.
//
// Understood: start, end and self-closing tags with bare, quoted or unquoted
// attributes, void elements, "{{ ... }}" expressions, "<!-- -->" comments
// (kept as text, as the tree builder does), "{# #}" comments (dropped) and
// text. Keys "#d-key" and
// "#d-ignore" get the kind Meta, other keys beginning "d-" Expression, the
// rest Static. Nothing else of the template language is modelled.
#ifndef DRAVO_TEMPLATE_CHECKS_TEST_MARKUP_H_
#define DRAVO_TEMPLATE_CHECKS_TEST_MARKUP_H_

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "syntax_tree/template.h"
#include "template/checks_placement.h"
#include "template/tag_rules_builtin.h"

namespace dravo::template_parser::testing {

class MarkupTree {
 public:
  explicit MarkupTree(std::string_view text, const TagRulesMap& rules = {})
      : text_(text), rules_(rules) {}

  // Places nodes without running the checks, for tests of single checks.
  MarkupTree& unchecked() {
    checked_ = false;
    return *this;
  }

  // The root with every node placed, or the first check failure.
  std::expected<syntax_tree::Template, CheckFailure> build() {
    while (pos_ < text_.size()) {
      if (auto ok = step(); !ok) return std::unexpected(std::move(ok).error());
    }
    return std::move(root_);
  }

  syntax_tree::Token token(std::size_t start, std::size_t end) const {
    if (line_of_.empty()) index_lines();
    std::size_t line = line_of_[start];
    std::size_t column = chars_before_[start] - chars_before_[line_start_[line - 1]] + 1;
    return {text_.substr(start, end - start), start, end, {line, column}};
  }

 private:
  struct Frame {
    syntax_tree::HtmlStartTag start_tag;
    syntax_tree::Template body;
    FillSearch fill_search;
  };

  syntax_tree::Template& target() { return stack_.empty() ? root_ : stack_.back().body; }

  CheckResult place(syntax_tree::Node node) {
    if (!checked_) {
      target().elements.push_back({std::move(node)});
      return {};
    }
    FillSearch& search = stack_.empty() ? root_search_ : stack_.back().fill_search;
    NodePlacement placement{fill_host_name(node, stack_), &target(), &search,
                            /*siblings=*/static_cast<std::size_t>(-1), /*body_placed=*/true};
    auto checked = check_component_structure(node, placement, rules_);
    if (!checked) return std::unexpected(std::move(checked).error());
    attach_node(std::move(node), {}, *checked, target());
    return {};
  }

  CheckResult step() {
    std::string_view rest = text_.substr(pos_);
    if (rest.starts_with("{{")) return add_expr();
    if (rest.starts_with("{#")) {  // a template comment is no element
      pos_ = text_.find("#}", pos_) + 2;
      return {};
    }
    if (rest.starts_with("<!--")) return add_text(text_.find("-->", pos_) + 3);
    if (rest.starts_with("</")) return end_tag();
    if (rest.starts_with("<")) return start_tag();
    std::size_t end = pos_ + 1;
    while (end < text_.size() && text_[end] != '<' && !text_.substr(end).starts_with("{{") &&
           !text_.substr(end).starts_with("{#")) {
      ++end;
    }
    return add_text(end);
  }

  CheckResult add_text(std::size_t end) {
    end = std::min(end, text_.size());
    target().elements.push_back({syntax_tree::Text{token(pos_, end)}});
    pos_ = end;
    return {};
  }

  CheckResult add_expr() {
    std::size_t end = text_.find("}}", pos_) + 2;
    syntax_tree::Expr expr{token(pos_, end), token(pos_ + 2, end - 2), {}, {}};
    target().elements.push_back({std::move(expr)});
    pos_ = end;
    return {};
  }

  static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }

  std::size_t scan_name(std::size_t i) const {
    while (i < text_.size() && !is_space(text_[i]) && text_[i] != '>' && text_[i] != '=' &&
           !text_.substr(i).starts_with("/>")) {
      ++i;
    }
    return i;
  }

  syntax_tree::HtmlAttr attribute(std::size_t& i) {
    syntax_tree::HtmlAttr attr;
    std::size_t start = i;
    i = scan_name(i);
    attr.key = token(start, i);
    std::string_view key = attr.key.content();
    attr.kind = key == "#d-key" || key == "#d-ignore" ? syntax_tree::HtmlAttrKind::Meta
                : key.starts_with("d-")               ? syntax_tree::HtmlAttrKind::Expression
                                                      : syntax_tree::HtmlAttrKind::Static;
    if (i < text_.size() && text_[i] == '=') {
      std::size_t value_start = ++i;
      char quote = text_[i];
      if (quote == '"' || quote == '\'') {
        i = text_.find(quote, i + 1) + 1;
        attr.inner_value = token(value_start + 1, i - 1);
        attr.quote_char = static_cast<char32_t>(quote);
      } else {
        i = scan_name(i);
        attr.inner_value = token(value_start, i);
      }
      attr.value = token(value_start, i);
    }
    attr.token = token(start, i);
    if (key == "data" && attr.inner_value) attr.fill_data_pattern = data_pattern(*attr.inner_value);
    return attr;
  }

  // A "data" binding: "{a, b as c, **rest}" destructures, anything else
  // binds the whole record.
  syntax_tree::FillDataPattern data_pattern(const syntax_tree::Token& value) const {
    syntax_tree::FillDataPattern pattern{value, std::nullopt, {}, std::nullopt};
    std::string_view text = value.content();
    if (!text.starts_with("{")) {
      pattern.whole = value;
      return pattern;
    }
    std::size_t i = 1;
    auto word = [&]() {
      while (i < text.size() && (is_space(text[i]) || text[i] == ',')) ++i;
      std::size_t begin = i;
      while (i < text.size() && !is_space(text[i]) && text[i] != ',' && text[i] != '}') ++i;
      return token(value.start_index() + begin, value.start_index() + i);
    };
    while (true) {
      syntax_tree::Token source = word();
      if (source.content().empty()) break;
      if (source.content().starts_with("**")) {
        pattern.rest = source;
        continue;
      }
      syntax_tree::Token target = source;
      std::size_t after = i;
      if (word().content() == "as") {
        target = word();
      } else {
        i = after;
      }
      pattern.fields.push_back({source, target});
    }
    return pattern;
  }

  CheckResult start_tag() {
    syntax_tree::HtmlStartTag tag;
    std::size_t start = pos_, i = scan_name(pos_ + 1);
    tag.name = token(pos_ + 1, i);
    while (true) {
      while (is_space(text_[i])) ++i;
      if (text_[i] == '>' || text_.substr(i).starts_with("/>")) break;
      tag.attrs.push_back(attribute(i));
    }
    tag.is_self_closing = text_[i] == '/';
    pos_ = i + (tag.is_self_closing ? 2 : 1);
    tag.token = token(start, pos_);
    if (tag.is_self_closing || is_void_element(tag.name.content())) {
      return place(syntax_tree::Node{syntax_tree::Node::SelfClosing{std::move(tag), {}, {}, {}, false}});
    }
    stack_.push_back({std::move(tag), {}, {}});
    return {};
  }

  CheckResult end_tag() {
    std::size_t start = pos_, name_end = text_.find('>', pos_);
    syntax_tree::HtmlEndTag tag{token(start, name_end + 1), token(start + 2, name_end), {}};
    pos_ = name_end + 1;
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    syntax_tree::Node::WithBody node{std::move(frame.start_tag), std::move(tag),
                                     std::move(frame.body), {}, {}, {}, false};
    return place(syntax_tree::Node{std::move(node)});
  }

  std::string_view text_;
  const TagRulesMap& rules_;
  // Per byte offset: its line, and the characters before it; per line: its
  // first byte.
  void index_lines() const {
    std::size_t line = 1, chars = 0;
    line_start_.push_back(0);
    for (std::size_t i = 0; i <= text_.size(); ++i) {
      line_of_.push_back(line);
      chars_before_.push_back(chars);
      if (i == text_.size()) break;
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++chars;
      if (text_[i] == '\n') {
        ++line;
        line_start_.push_back(i + 1);
      }
    }
  }

  mutable std::vector<std::size_t> line_of_, chars_before_, line_start_;
  bool checked_ = true;
  std::size_t pos_ = 0;
  syntax_tree::Template root_;
  FillSearch root_search_;
  std::vector<Frame> stack_;
};

// The last top-level element of `markup`, a node, built without checks.
inline syntax_tree::Node unchecked_node(std::string_view markup) {
  auto built = MarkupTree(markup).unchecked().build();
  return *built->elements.back().node();
}

// The message of the first failure of `markup`, or "" when it passes.
inline std::string first_failure(std::string_view markup, const TagRulesMap& rules = {}) {
  auto built = MarkupTree(markup, rules).build();
  return built ? "" : built.error().message;
}

// One row of a message table.
struct MessageCase {
  std::string_view markup;
  std::string_view message;  // empty: the markup passes every check
};

inline void expect_messages(std::span<const MessageCase> cases, const TagRulesMap& rules = {}) {
  for (const MessageCase& c : cases) EXPECT_EQ(first_failure(c.markup, rules), c.message) << c.markup;
}

}  // namespace dravo::template_parser::testing

#endif  // DRAVO_TEMPLATE_CHECKS_TEST_MARKUP_H_
