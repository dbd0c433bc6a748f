#include "syntax_tree/own_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dravo::syntax_tree {
namespace {

// The same token: the same bytes viewed at the same positions.
struct SameToken {
  std::size_t operator()(const Token* token) const {
    return std::hash<const char*>()(token->content().data()) * 31 + token->start_index();
  }
  bool operator()(const Token* a, const Token* b) const {
    return std::tuple(a->content().data(), a->content().size(), a->start_index(), a->end_index(),
                      a->line_col()) == std::tuple(b->content().data(), b->content().size(),
                                                   b->start_index(), b->end_index(), b->line_col());
  }
};

// Every token of a record, and the templates nested in it.
//
// The lists of variables that a node or a template repeats from below refer
// to the leaves' tokens in a parsed tree, but a copy of the list copies the
// tokens (see used_variables.h): a copied node nested n deep, reading v
// variables, would hold n * v tokens where the tree held n * v references.
// So a repeated list whose tokens are all tokens of the record's leaves (the
// lists of its expressions and attributes) refers to those leaves again.
class TokenWalk {
 public:
  void add(Token& token) {
    if (!token.content().empty()) tokens_.push_back(&token);
  }
  void add(Comment& comment) {
    add(comment.token);
    add(comment.value);
  }
  template <class T>
  void add(List<T>& items) {
    for (T& item : items) add(item);
  }
  template <class T>
  void add(std::optional<T>& item) {
    if (item) add(*item);
  }
  void add(UsedVariables& used) {
    used.for_each_owned([this](Token& token) { add(token); });
  }
  // A list of an expression or an attribute: its tokens are the leaves.
  void add_leaves(List<Token>& used) {
    for (Token& token : used) {
      add(token);
      leaves_.emplace(&token, &token);
    }
  }
  // A list of a node or a template, repeating the reads below it.
  void add_repeated(UsedVariables& used) {
    if (!used.refers_to_leaves() && !used.empty()) repeated_.push_back(&used);
  }
  void add(Expr& expr) {
    add(expr.token);
    add(expr.value);
    add_leaves(expr.used_variables);
    add(expr.comments);
  }
  void add(Text& text) { add(text.token); }
  void add(FillDataField& field) {
    add(field.source);
    add(field.target);
  }
  void add(FillDataPattern& pattern) {
    add(pattern.token);
    add(pattern.whole);
    add(pattern.fields);
    add(pattern.rest);
  }
  void add(HtmlAttr& attr) {
    add(attr.token);
    add(attr.key);
    add(attr.value);
    add(attr.inner_value);
    add(attr.comments);
    add_leaves(attr.used_variables);
    if (attr.fill_data_pattern) add(*attr.fill_data_pattern);
  }
  void add(HtmlStartTag& tag) {
    add(tag.token);
    add(tag.name);
    add(tag.attrs);
    add(tag.comments);
  }
  void add(HtmlEndTag& tag) {
    add(tag.token);
    add(tag.name);
    add(tag.comments);
  }
  void add(StaticNamedSlot& slot) { add(slot.token); }
  void add(Node& node) {
    std::visit(
        [this](auto& v) {
          add(v.start_tag);
          if constexpr (requires { v.body; }) {
            add(v.end_tag);
            templates_.push_back(&v.body);
          }
          add_repeated(v.used_variables);
          add(v.introduced_variables);
          add(v.comments);
        },
        node.variant);
  }
  void add(TemplateElement& element) {
    if (Node* node = element.node()) return add(*node);
    if (Expr* expr = element.expr()) return add(*expr);
    add(*element.text());
  }
  void add(Template& tree) { templates_.push_back(&tree); }

  // The tokens, once the nested templates are walked too and the repeated
  // lists refer to the leaves they repeat.
  std::vector<Token*>& finish() {
    while (!templates_.empty()) {
      Template* tree = templates_.back();
      templates_.pop_back();
      tree->text.reset();
      add(tree->elements);
      add(tree->comments);
      add_repeated(tree->used_variables);
      add(tree->slots);
    }
    for (UsedVariables* used : repeated_) {
      if (!refer_to_leaves(*used)) add(*used);
    }
    return tokens_;
  }

 private:
  // Makes `used` refer to the leaves its tokens are, if all of them are.
  bool refer_to_leaves(UsedVariables& used) const {
    UsedVariables references;
    references.reserve(used.size());
    for (const Token& token : used) {
      auto leaf = leaves_.find(&token);
      if (leaf == leaves_.end()) return false;
      references.append_leaf(*leaf->second);
    }
    used = std::move(references);
    return true;
  }

  std::vector<Token*> tokens_;
  std::unordered_map<const Token*, Token*, SameToken, SameToken> leaves_;
  std::vector<UsedVariables*> repeated_;
  std::vector<Template*> templates_;
};

std::uintptr_t address(const char* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Copies the bytes `tokens` view into a new text, each stretch of
// overlapping or touching views once, and points the tokens there.
//
// The copy is sized before it is filled: it is kept as long as the record,
// and a string grown append by append would hold up to twice its bytes (a
// long text followed by a short end tag doubles its room on the last append).
std::shared_ptr<const TreeText> copy_texts(std::vector<Token*>& tokens) {
  std::sort(tokens.begin(), tokens.end(), [](const Token* a, const Token* b) {
    return address(a->content().data()) < address(b->content().data());
  });
  // Stretches of the old bytes, in address order, and where each begins in
  // the copy.
  struct Stretch {
    std::uintptr_t begin;
    std::uintptr_t end;
    std::size_t at;
  };
  std::vector<Stretch> stretches;
  // The views the copy is made of, in order: each adds the bytes of its
  // stretch that the views before it did not reach.
  std::vector<std::string_view> pieces;
  std::size_t size = 0;
  auto add_piece = [&](std::string_view piece) {
    pieces.push_back(piece);
    size += piece.size();
  };
  for (const Token* token : tokens) {
    const std::uintptr_t begin = address(token->content().data());
    const std::uintptr_t end = begin + token->content().size();
    if (!stretches.empty() && begin <= stretches.back().end) {
      Stretch& last = stretches.back();
      if (end > last.end) {
        add_piece(token->content().substr(last.end - begin));
        last.end = end;
      }
      continue;
    }
    stretches.push_back({begin, end, size});
    add_piece(token->content());
  }
  std::string bytes;
  bytes.reserve(size);
  for (std::string_view piece : pieces) bytes.append(piece);
  auto text = std::make_shared<TreeText>(std::move(bytes));
  const char* base = text->source().data();
  std::size_t s = 0;
  for (Token* token : tokens) {
    const std::uintptr_t begin = address(token->content().data());
    while (begin >= stretches[s].end) ++s;  // Sorted: the stretch only moves on.
    token->set_content({base + stretches[s].at + (begin - stretches[s].begin),
                        token->content().size()});
  }
  return text;
}

}  // namespace

template <class Record>
std::shared_ptr<const TreeText> own_text(Record& record) {
  TokenWalk walk;
  walk.add(record);
  std::shared_ptr<const TreeText> text = copy_texts(walk.finish());
  if constexpr (std::is_same_v<Record, Template>) record.text = text;
  return text;
}

template std::shared_ptr<const TreeText> own_text(Token&);
template std::shared_ptr<const TreeText> own_text(Comment&);
template std::shared_ptr<const TreeText> own_text(Expr&);
template std::shared_ptr<const TreeText> own_text(Text&);
template std::shared_ptr<const TreeText> own_text(FillDataField&);
template std::shared_ptr<const TreeText> own_text(FillDataPattern&);
template std::shared_ptr<const TreeText> own_text(HtmlAttr&);
template std::shared_ptr<const TreeText> own_text(HtmlStartTag&);
template std::shared_ptr<const TreeText> own_text(HtmlEndTag&);
template std::shared_ptr<const TreeText> own_text(StaticNamedSlot&);
template std::shared_ptr<const TreeText> own_text(Node&);
template std::shared_ptr<const TreeText> own_text(TemplateElement&);
template std::shared_ptr<const TreeText> own_text(Template&);

}  // namespace dravo::syntax_tree
