// Pattern formatting: Bundle::format_pattern and the resolution rules.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <variant>

#include "fluent/values.h"
#include "fluent_runtime/bundle.h"

namespace dravo::fluent_runtime {
namespace {

using fluent::InlineExpression;
using fluent::Pattern;

// U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE. They are written around a
// placeable's text in isolating patterns, so that its direction is set apart from the text around
// it.
constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";

// strtod needs a terminated string, hence the copy. The fraction digit count is the number of
// characters after the first '.': "1.50" gives 1.5 with 2 digits, and "7" gives 7 with 0.
Value number_literal_value(std::string_view text) {
  std::string copy(text);
  double value = std::strtod(copy.c_str(), nullptr);
  std::size_t point = text.find('.');
  return Value::number(value, point == std::string_view::npos ? 0 : text.size() - point - 1);
}

// Builds the text shown for a reference: the sigil, the id, and ".attr" when there is an
// attribute, e.g. "-brand.short" for a term attribute.
std::string reference_text(std::string_view sigil, std::string_view id,
                           const std::optional<fluent::Identifier>& attribute) {
  std::string text(sigil);
  text += id;
  if (attribute) {
    text += '.';
    text += attribute->name.text();
  }
  return text;
}

// One formatting call: the counters and the reference stack it shares.
class Resolver {
 public:
  Resolver(const Bundle& bundle, const Arguments& arguments, std::vector<FormatError>& errors)
      : bundle_(bundle), arguments_(arguments), errors_(errors) {}

  // The top pattern goes on the travelled stack first, so a message that refers back to it is
  // reported as cyclic. It is never popped, because a Resolver serves a single call.
  std::string format(const Pattern& pattern) {
    std::string out;
    travelled_.push_back(&pattern);
    write_pattern(pattern, out);
    return out;
  }

 private:
  // Counts one level of nesting for as long as it lives.
  class Nesting {
   public:
    // too_deep holds once more than kMaxDepth Nesting objects are alive at the same time. The
    // destructor undoes the count on every return path.
    explicit Nesting(Resolver& r) : r_(r) { ++r_.depth_; }
    ~Nesting() { --r_.depth_; }
    bool too_deep() const { return r_.depth_ > kMaxDepth; }

   private:
    Resolver& r_;
  };

  void fail(FormatError::Kind kind, std::string id = {}) {
    errors_.push_back({kind, std::move(id)});
  }

  // Ends the whole call: nothing more is written.
  Value stop(FormatError::Kind kind) {
    // Only the first stop in a call records an error. Every write_pattern loop returns once dirty_
    // is set, so the output keeps only what was written before.
    if (!dirty_) fail(kind);
    dirty_ = true;
    return Value::error("{???}");
  }

  void write_pattern(const Pattern& pattern, std::string& out) {
    // Placeables are isolated only in patterns of more than one part.
    const bool may_isolate = bundle_.use_isolating() && fluent::pattern_part_count(pattern) > 1;
    for (const fluent::PatternElement& element : pattern.elements) {
      // Checked before each element, because a placeable resolved earlier may have stopped the
      // call from inside a nested pattern.
      if (dirty_) return;
      if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
        fluent::append_text_value(*text, out);
        continue;
      }
      // The count covers the whole call, nested patterns included, so the stop comes at placeable
      // kMaxPlaceables + 1 wherever it lies.
      if (++placeables_ > kMaxPlaceables) {
        stop(FormatError::Kind::kTooManyPlaceables);
        return;
      }
      const fluent::Expression& expression = *std::get<fluent::Placeable>(element).expression;
      const bool isolate = may_isolate && !never_isolated(expression);
      Value value = resolve_expression(expression);
      // A stop inside the expression discards its value: neither it nor the isolation marks are
      // written.
      if (dirty_) return;
      if (isolate) out += kFirstStrongIsolate;
      value.append_shown(out);
      if (isolate) out += kPopDirectionalIsolate;
    }
  }

  // Only a message reference, term reference or string literal written directly as the placeable's
  // expression escapes isolation. A nested placeable around one is not looked through, so "{ { msg
  // } }" is still isolated.
  static bool never_isolated(const fluent::Expression& expression) {
    const auto* inline_expression = std::get_if<InlineExpression>(&expression.value);
    return inline_expression &&
           (std::holds_alternative<fluent::MessageReference>(inline_expression->value) ||
            std::holds_alternative<fluent::TermReference>(inline_expression->value) ||
            std::holds_alternative<fluent::StringLiteral>(inline_expression->value));
  }

  // The pattern of a referenced message or term, guarded against cycles.
  Value resolve_pattern(const Pattern& pattern) {
    if (std::find(travelled_.begin(), travelled_.end(), &pattern) != travelled_.end()) {
      fail(FormatError::Kind::kCyclic);
      return Value::error("{???}");
    }
    travelled_.push_back(&pattern);
    std::string out;
    write_pattern(pattern, out);
    // Popped so that sibling references to the same pattern, as in "{ a } { a }", are not taken
    // for a cycle.
    travelled_.pop_back();
    return Value::text(std::move(out));
  }

  // A nested placeable is its expression: it is unwrapped here, without a
  // level of nesting, so that a chain of references stops only at the
  // placeable limit, however deep each of its patterns nests.
  Value resolve_expression(const fluent::Expression& expression) {
    const fluent::Expression* inner = &expression;
    for (;;) {
      const auto* inline_expression = std::get_if<InlineExpression>(&inner->value);
      if (!inline_expression) break;
      const auto* placeable = std::get_if<fluent::Placeable>(&inline_expression->value);
      if (!placeable) return resolve_inline(*inline_expression);
      inner = &*placeable->expression;
    }
    // An expression that is not inline can only be a select expression here.
    return resolve_select(std::get<fluent::SelectExpression>(inner->value));
  }

  Value resolve_inline(const InlineExpression& expression) {
    Nesting nesting(*this);
    // Exceeding the depth stops the whole call, not just this expression.
    if (nesting.too_deep()) return stop(FormatError::Kind::kTooDeep);
    return std::visit([&](const auto& node) { return resolve(node); }, expression.value);
  }

  Value resolve(const fluent::StringLiteral& literal) {
    std::string_view raw = literal.value.text();
    // Text without a backslash holds no escapes, so it is copied as it stands rather than
    // unescaped.
    if (raw.find('\\') == std::string_view::npos) return Value::text(std::string(raw));
    return Value::text(fluent::string_literal_value(literal));
  }

  Value resolve(const fluent::NumberLiteral& literal) {
    return number_literal_value(literal.value.text());
  }

  Value resolve(const fluent::VariableReference& reference) {
    std::string_view name = reference.id.name.text();
    auto stand_in = [&] { return Value::error("{$" + std::string(name) + "}"); };
    // Inside a term only the term's own arguments are visible, and a missing
    // one is no error.
    if (local_arguments_) {
      auto it = local_arguments_->find(name);
      return it == local_arguments_->end() ? stand_in() : Value::borrow(it->second);
    }
    auto it = arguments_.find(name);
    if (it == arguments_.end()) {
      fail(FormatError::Kind::kUnknownVariable, std::string(name));
      return stand_in();
    }
    // The arguments outlive the call, and so every value taken from them.
    return Value::borrow(it->second);
  }

  Value resolve(const fluent::MessageReference& reference) {
    std::string_view id = reference.id.name.text();
    auto shown = [&] { return reference_text("", id, reference.attribute); };
    const fluent::Message* message = bundle_.get_message(id);
    if (!message) {
      fail(FormatError::Kind::kUnknownMessage, std::string(id));
      return Value::error("{" + shown() + "}");
    }
    // The attribute is looked up before the value check, so a message that has attributes but no
    // value still resolves its attributes. The unknown attribute error carries "msg.attr" as its
    // id.
    if (reference.attribute) {
      const Pattern* pattern = find_attribute(message->attributes, reference.attribute->name.text());
      if (!pattern) {
        fail(FormatError::Kind::kUnknownAttribute, shown());
        return Value::error("{" + shown() + "}");
      }
      return resolve_pattern(*pattern);
    }
    if (!message->value) {
      fail(FormatError::Kind::kNoValue, std::string(id));
      return Value::error("{" + shown() + "}");
    }
    return resolve_pattern(*message->value);
  }

  Value resolve(const fluent::TermReference& reference) {
    std::string_view id = reference.id.name.text();
    auto shown = [&] { return reference_text("-", id, reference.attribute); };
    const fluent::Term* term = bundle_.get_term(id);
    if (!term) {
      fail(FormatError::Kind::kUnknownTerm, std::string(id));
      return Value::error("{" + shown() + "}");
    }
    // A term's value is the default pattern; a reference with an attribute replaces it with that
    // attribute's pattern.
    const Pattern* pattern = &term->value;
    if (reference.attribute) {
      pattern = find_attribute(term->attributes, reference.attribute->name.text());
      if (!pattern) {
        fail(FormatError::Kind::kUnknownAttribute, shown());
        return Value::error("{" + shown() + "}");
      }
    }
    // A term sees only the named arguments of its reference.
    Arguments local;
    if (reference.arguments) {
      for (const fluent::NamedArgument& named : reference.arguments->named) {
        // Named arguments are resolved in the caller's scope, before local_arguments_ is switched.
        // A repeated name keeps its last value.
        local.insert_or_assign(std::string(named.name.name.text()), resolve_inline(named.value));
      }
    }
    // As in the reference runtimes, the term's scope ends with it and is not
    // restored: the rest of an enclosing term sees the call's arguments.
    local_arguments_ = &local;
    Value value = resolve_pattern(*pattern);
    local_arguments_ = nullptr;
    return value;
  }

  Value resolve(const fluent::FunctionReference& call) {
    std::string_view name = call.id.name.text();
    // Calls rarely take more than two positional arguments: those stay in
    // place instead of in an allocated list.
    std::array<Value, 2> few;
    std::vector<Value> many;
    const std::size_t count = call.arguments.positional.size();
    // Three positional arguments go into `many`, two or fewer into `few`; slots points at
    // whichever holds them.
    if (count > few.size()) many.resize(count);
    Value* slots = count > few.size() ? many.data() : few.data();
    // Arguments are resolved left to right before the function is looked up, so their errors are
    // recorded ahead of an unknown function error.
    for (std::size_t i = 0; i < count; ++i) slots[i] = resolve_inline(call.arguments.positional[i]);
    const std::span<const Value> positional(slots, count);
    NamedValues named;
    named.reserve(call.arguments.named.size());
    for (const fluent::NamedArgument& argument : call.arguments.named) {
      named.emplace_back(argument.name.name.text(), resolve_inline(argument.value));
    }
    const Function* function = bundle_.get_function(name);
    if (!function) {
      fail(FormatError::Kind::kUnknownFunction, std::string(name));
      return Value::error("{" + std::string(name) + "()}");
    }
    Value result = (*function)(positional, named);
    // An error from the function itself is shown as "NAME()" and records no FormatError.
    if (result.is_error()) return Value::error(std::string(name) + "()");
    return result;
  }

  Value resolve(const fluent::Placeable& placeable) {
    return resolve_expression(*placeable.expression);
  }

  Value resolve_select(const fluent::SelectExpression& select) {
    Nesting nesting(*this);
    if (nesting.too_deep()) return stop(FormatError::Kind::kTooDeep);
    Value selector = resolve_inline(select.selector);
    // If the selector stopped the call, no variant is chosen or written.
    if (dirty_) return Value::error("{???}");
    const fluent::Variant* chosen = nullptr;
    for (const fluent::Variant& variant : select.variants) {
      if (matches(selector, variant.key)) {
        chosen = &variant;
        break;
      }
    }
    if (!chosen) {
      // With no key matching, the default is taken; if several are marked default, the last one
      // marked wins.
      for (const fluent::Variant& variant : select.variants) {
        if (variant.is_default) chosen = &variant;
      }
    }
    if (!chosen) return Value::text({});  // the grammar always gives a default
    std::string out;
    // The variant is written into its own string, so isolation follows its own pattern's part
    // count.
    write_pattern(chosen->value, out);
    return Value::text(std::move(out));
  }

  // An identifier key matches a text selector with the same text, or a number selector whose
  // plural category has that name. A number key matches a number selector of equal double value,
  // so key 1.0 matches selector 1. Errors and empty values match nothing and fall to the default.
  bool matches(const Value& selector, const fluent::VariantKey& key) {
    if (const auto* identifier = std::get_if<fluent::Identifier>(&key)) {
      if (auto text = selector.text_if()) return *text == identifier->name.text();
      if (selector.kind() == Value::Kind::kNumber && bundle_.plural_category()) {
        // The category is computed from the shown text, so written fraction digits reach the
        // plural function: 1.0 is passed as "1.0", not "1".
        return bundle_.plural_category()(selector.shown_text()) == identifier->name.text();
      }
      return false;
    }
    const auto& number = std::get<fluent::NumberLiteral>(key);
    return selector.kind() == Value::Kind::kNumber &&
           number_literal_value(number.value.text()).number_value() == selector.number_value();
  }

  const Bundle& bundle_;
  const Arguments& arguments_;
  std::vector<FormatError>& errors_;
  // Non-null only while a term's pattern is being formatted; it then points at the local arguments
  // built in resolve(TermReference).
  const Arguments* local_arguments_ = nullptr;
  // Patterns currently being formatted, outermost first.
  std::vector<const Pattern*> travelled_;
  std::size_t placeables_ = 0;
  std::size_t depth_ = 0;
  // Set by stop; once set, every write_pattern loop returns and nothing more is written.
  bool dirty_ = false;
};

}  // namespace

// A new Resolver per call starts the counters, the stack and the dirty flag afresh. Errors are
// appended to the caller's list, which is not cleared.
std::string Bundle::format_pattern(const fluent::Pattern& pattern, const Arguments& arguments,
                                   std::vector<FormatError>& errors) const {
  Resolver resolver(*this, arguments, errors);
  return resolver.format(pattern);
}

}  // namespace dravo::fluent_runtime
