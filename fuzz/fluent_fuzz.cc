// Fuzzes the Fluent parser and checks what its users rely on: every slice of
// the tree is the source text at its byte range, entries come in source order
// without overlap, errors come in source order inside the source, one per
// Junk entry, and the value and JSON views accept every tree.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fluent/parser.h"
#include "fluent/tree_json.h"
#include "fluent/values.h"

namespace {

using namespace dravo::fluent;

// Traps instead of aborting, so a broken invariant ends the run at once and the fuzzer keeps the
// input that caused it.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Walks a parsed tree recursively, checking every SourceText it reaches against the source; its
// operator() overloads also make it the visitor for std::visit over inline expressions.
class TreeChecker {
 public:
  explicit TreeChecker(std::string_view source) : source_(source) {}

  void text(const SourceText& t) {
    // The bounds must pass before the substr below, since substr with a start beyond the size
    // would throw instead of trapping.
    check(t.start() <= t.end() && t.end() <= source_.size());
    check(source_.substr(t.start(), t.end() - t.start()) == t.text());
  }
  void id(const Identifier& identifier) {
    text(identifier.name);
    // The slice check alone would accept an empty name, so emptiness is refused separately.
    check(!identifier.name.empty());
  }
  void arguments(const CallArguments& call) {
    for (const auto& argument : call.positional) inline_expression(argument);
    for (const auto& argument : call.named) {
      id(argument.name);
      inline_expression(argument.value);
    }
  }
  void inline_expression(const InlineExpression& expression) {
    // Dispatches to the operator() overload for the variant's current alternative, so every
    // alternative of the expression variant needs an overload here.
    std::visit(*this, expression.value);
  }
  void operator()(const StringLiteral& l) {
    text(l.value);
    // Each literal the parser accepts is also handed to the value view, which must cope with it.
    string_literal_value(l);
  }
  void operator()(const NumberLiteral& l) { text(l.value); }
  void operator()(const VariableReference& r) { id(r.id); }
  void operator()(const MessageReference& r) {
    id(r.id);
    if (r.attribute) id(*r.attribute);
  }
  void operator()(const TermReference& r) {
    id(r.id);
    if (r.attribute) id(*r.attribute);
    if (r.arguments) arguments(*r.arguments);
  }
  void operator()(const FunctionReference& r) {
    id(r.id);
    arguments(r.arguments);
  }
  void operator()(const Placeable& p) {
    // A placeable holds either a select expression or an inline expression; select variants are
    // keyed by an identifier or a number literal.
    if (const auto* select = std::get_if<SelectExpression>(&p.expression->value)) {
      inline_expression(select->selector);
      int defaults = 0;
      for (const Variant& variant : select->variants) {
        if (const auto* key = std::get_if<Identifier>(&variant.key)) id(*key);
        else text(std::get<NumberLiteral>(variant.key).value);
        pattern(variant.value);
        // Adding the bool counts default variants: "[one] a *[other] b" gives 1 and passes, while
        // two starred variants or none give 2 or 0 and trap.
        defaults += variant.is_default;
      }
      check(defaults == 1);
    } else {
      inline_expression(std::get<InlineExpression>(p.expression->value));
    }
  }
  void pattern(const Pattern& p) {
    // A pattern is never empty and none of its text elements is empty.
    check(!p.elements.empty());
    for (const PatternElement& element : p.elements) {
      if (const auto* t = std::get_if<TextElement>(&element)) {
        text(t->value);
        check(!t->value.empty());
      } else {
        (*this)(std::get<Placeable>(element));
      }
    }
    pattern_parts(p);
  }
  void comment(const Comment& c) {
    for (const SourceText& line : c.content) text(line);
  }
  // What messages and terms share: the id, the attributes, the comment.
  template <typename MessageOrTerm>
  void entry(const MessageOrTerm& node) {
    // Messages and terms both have an id, attributes whose values are patterns, and an optional
    // comment.
    id(node.id);
    for (const Attribute& a : node.attributes) {
      id(a.id);
      pattern(a.value);
    }
    if (node.comment) comment(*node.comment);
  }

 private:
  std::string_view source_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  ParseResult result = parse_resource(source);
  TreeChecker checker(source);
  // Each entry must start at or after the previous entry's end, so entries stay in source order
  // and never overlap, though they may touch.
  std::size_t last_end = 0;
  std::size_t junk = 0;
  std::string json;
  for (const Entry& entry : result.resource.body) {
    std::size_t start = 0, end = 0;
    if (const auto* message = std::get_if<Message>(&entry)) {
      if (message->value) checker.pattern(*message->value);
      // A message with no value is only valid if it has at least one attribute.
      check(message->value || !message->attributes.empty());
      checker.entry(*message);
      // JSON from every entry goes into one string that is never inspected; it only has to be
      // written without crashing.
      write_message_json(*message, json);
      start = message->span.start, end = message->span.end;
    } else if (const auto* term = std::get_if<Term>(&entry)) {
      checker.pattern(term->value);
      checker.entry(*term);
      write_term_json(*term, json);
      start = term->span.start, end = term->span.end;
    } else if (const auto* junk_entry = std::get_if<Junk>(&entry)) {
      checker.text(junk_entry->content);
      ++junk;
      start = junk_entry->content.start(), end = junk_entry->content.end();
    } else {
      // Any other alternative must be a comment kind derived from Comment; if constexpr keeps the
      // return only in those instantiations, and every other type traps.
      const Comment& comment = std::visit(
          [](const auto& node) -> const Comment& {
            if constexpr (std::is_base_of_v<Comment, std::decay_t<decltype(node)>>) {
              return node;
            } else {
              __builtin_trap();
            }
          },
          entry);
      checker.comment(comment);
      start = comment.span.start, end = comment.span.end;
    }
    check(last_end <= start && start <= end && end <= size);
    last_end = end;
  }
  // Every Junk entry is matched by exactly one error, and no other entry produces one.
  check(result.errors.size() == junk);
  std::size_t last_error = 0;
  for (const ParseError& error : result.errors) {
    check(last_error <= error.start && error.start <= error.end && error.end <= size);
    check(!error.message.empty());
    // Errors are ordered by start only, so two errors may begin at the same byte.
    last_error = error.start;
  }
  return 0;
}
