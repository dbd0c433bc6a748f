#include "catalog/message_plan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <variant>

#include "common/json_utf8.h"
#include "fluent/values.h"

namespace dravo::i18n {

using fluent_runtime::Value;

namespace {

constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";

// Nesting the builder follows before it gives up, far below the bundle's own
// limit, so that no plan reaches it.
constexpr size_t kMaxPlanDepth = 64;
// The work and text one plan may take. References written out in place can
// repeat a pattern many times over (a message that shows another twice,
// which shows a third twice, ...); such patterns are left to the bundle, so
// building stays linear in the catalog.
constexpr size_t kMaxPlanNodes = 4096;
constexpr size_t kMaxPlanText = 64 * 1024;

// The only functions a plan calls: those of the runtime bundle, whose
// answers are text values or the error value.
bool is_message_function(std::string_view name) {
  return name == "DRAVO_TEXT" || name == "SLOT" || name == "NUMBER" || name == "DRAVO_PLURAL";
}

}  // namespace

template <typename Find>
const fluent::Pattern* ReferenceTargets::remembered(const fluent_runtime::Bundle& bundle,
                                                    const void* reference, Find&& find) {
  Slot& slot = slots_[address_place(reference, std::countr_zero(kSlots))];
  if (slot.reference != reference || slot.bundle != &bundle) slot = Slot{reference, &bundle, find()};
  return slot.target;
}

const fluent::Pattern* ReferenceTargets::of(const fluent_runtime::Bundle& bundle,
                                            const fluent::MessageReference& reference) {
  return remembered(bundle, &reference, [&]() -> const fluent::Pattern* {
    const fluent::Message* message = bundle.get_message(reference.id.name.text());
    if (!message) return nullptr;
    if (reference.attribute)
      return fluent_runtime::find_attribute(message->attributes, reference.attribute->name.text());
    return message->value ? &*message->value : nullptr;
  });
}

const fluent::Pattern* ReferenceTargets::of(const fluent_runtime::Bundle& bundle,
                                            const fluent::TermReference& reference) {
  if (reference.arguments) return nullptr;
  return remembered(bundle, &reference, [&]() -> const fluent::Pattern* {
    const fluent::Term* term = bundle.get_term(reference.id.name.text());
    if (!term) return nullptr;
    if (reference.attribute)
      return fluent_runtime::find_attribute(term->attributes, reference.attribute->name.text());
    return &term->value;
  });
}

namespace {

using Reach = MessagePlanner::Reach;

constexpr uint16_t kPastNodes = kMaxPlanNodes + 1;
constexpr uint8_t kPastDepth = kMaxPlanDepth + 1;
static_assert(kPastNodes == kMaxPlanNodes + 1 && kPastDepth == kMaxPlanDepth + 1,
              "a reach holds counts just past the bounds");
constexpr Reach kGivesUp{Reach::State::kKnown, kPastNodes, kPastDepth};

Reach known_reach(size_t nodes, size_t depth) {
  return Reach{Reach::State::kKnown, static_cast<uint16_t>(std::min<size_t>(nodes, kPastNodes)),
               static_cast<uint8_t>(std::min<size_t>(depth, kPastDepth))};
}

// The reach of a pattern's walk, node for node and level for level as
// PlanBuilder walks it, where `target` gives the reach of a referenced
// pattern (null: a reference that does not resolve). Parts where the
// builder gives up whatever the arguments give up here too.
template <typename Target>
struct ReachWalk {
  const fluent_runtime::Bundle& bundle;
  ReferenceTargets& targets;
  Target& target;

  Reach pattern(const fluent::Pattern& pattern) {
    size_t nodes = 1;
    size_t depth = 0;
    for (const fluent::PatternElement& element : pattern.elements) {
      const auto* placeable = std::get_if<fluent::Placeable>(&element);
      if (!placeable) continue;
      const Reach inner = expression(*placeable->expression);
      nodes += inner.nodes;
      depth = std::max<size_t>(depth, inner.depth);
    }
    return known_reach(nodes, depth + 1);
  }

  Reach expression(const fluent::Expression& expression) {
    if (const auto* inline_expression = std::get_if<fluent::InlineExpression>(&expression.value))
      return shown(*inline_expression);
    return select(std::get<fluent::SelectExpression>(expression.value));
  }

  // One node and one level for the shown expression, around what it walks.
  Reach shown(const fluent::InlineExpression& node) {
    const auto& value = node.value;
    if (std::holds_alternative<fluent::StringLiteral>(value) ||
        std::holds_alternative<fluent::VariableReference>(value) ||
        std::holds_alternative<fluent::FunctionReference>(value))
      return known_reach(1, 1);
    Reach inner = kGivesUp;  // number literals
    if (const auto* message_ref = std::get_if<fluent::MessageReference>(&value)) {
      inner = target(targets.of(bundle, *message_ref));
    } else if (const auto* term_ref = std::get_if<fluent::TermReference>(&value)) {
      inner = target(targets.of(bundle, *term_ref));
    } else if (const auto* placeable = std::get_if<fluent::Placeable>(&value)) {
      inner = expression(*placeable->expression);
    }
    return known_reach(size_t{inner.nodes} + 1, size_t{inner.depth} + 1);
  }

  // A node and a level for the select, one more of each for its selector,
  // and its variants one level down.
  Reach select(const fluent::SelectExpression& select) {
    if (!std::holds_alternative<fluent::VariableReference>(select.selector.value) &&
        !std::holds_alternative<fluent::FunctionReference>(select.selector.value))
      return kGivesUp;
    size_t nodes = 2;
    size_t depth = 2;
    for (const fluent::Variant& variant : select.variants) {
      const Reach inner = pattern(variant.value);
      nodes += inner.nodes;
      depth = std::max<size_t>(depth, size_t{inner.depth} + 1);
    }
    return known_reach(nodes, depth);
  }
};

}  // namespace

Reach MessagePlanner::reach_of(const fluent_runtime::Bundle& bundle,
                               const fluent::Pattern& pattern) {
  auto table = std::find_if(reaches_.begin(), reaches_.end(),
                            [&](const auto& held) { return held.first == &bundle; });
  if (table == reaches_.end()) {
    table = reaches_.emplace(reaches_.end(), &bundle, PointerMap<fluent::Pattern, Reach>());
    // Room for every entry's value from the start: growing moves every
    // reach found so far, once for each doubling.
    table->second.reserve(bundle.entries());
  }
  PointerMap<fluent::Pattern, Reach>& reaches = table->second;
  if (const Reach* found = reaches.find(&pattern); found && found->state == Reach::State::kKnown)
    return *found;
  // A depth-first walk of the references, with a list of its own instead of
  // the call stack, as a chain of references may be as long as the catalog.
  // A pattern is open from when the patterns it references are put on the
  // list until its reach is known: a reference to an open pattern closes a
  // cycle. The builder's walk of `pattern` visits every pattern it reaches
  // at least once: past kMaxPlanNodes of them, `pattern` is past the bounds
  // and the search ends there, so that it costs no more than the walk
  // would. The patterns then open are unseen again, those known stay known.
  auto wait_for = [&](const fluent::Pattern* target) {
    if (!target) return kGivesUp;
    const Reach* found = reaches.find(target);
    if (!found || found->state == Reach::State::kUnseen) waiting_.push_back(target);
    return kGivesUp;  // not read: the pattern is walked again once its references are known
  };
  auto known = [&](const fluent::Pattern* target) {
    const Reach* found = target ? reaches.find(target) : nullptr;
    return found && found->state == Reach::State::kKnown ? *found : kGivesUp;
  };
  waiting_.assign(1, &pattern);
  size_t opened = 0;
  while (!waiting_.empty()) {
    const fluent::Pattern* next = waiting_.back();
    const Reach::State state = reaches.at(next).state;
    if (state == Reach::State::kKnown) {
      waiting_.pop_back();
    } else if (state == Reach::State::kUnseen) {
      if (++opened > kMaxPlanNodes) {
        for (const fluent::Pattern* waiting : waiting_) {
          Reach& reach = reaches.at(waiting);
          if (reach.state == Reach::State::kOpen) reach.state = Reach::State::kUnseen;
        }
        waiting_.clear();
        reaches.at(&pattern) = kGivesUp;
        break;
      }
      reaches.at(next).state = Reach::State::kOpen;
      ReachWalk<decltype(wait_for)>{bundle, targets_, wait_for}.pattern(*next);
    } else {
      // Every pattern it references is known now, or open: on the way here.
      const Reach reach = ReachWalk<decltype(known)>{bundle, targets_, known}.pattern(*next);
      reaches.at(next) = reach;
      waiting_.pop_back();
    }
  }
  return *reaches.find(&pattern);
}

// A positional operand: an argument's text, or a constant.
struct PlanOperand {
  std::optional<size_t> argument;
  Value constant;
};

struct PlanCall {
  const fluent_runtime::Function* function = nullptr;
  std::string error_text;  // "NAME()": what the bundle shows for the error value
  std::vector<PlanOperand> positional;
  fluent_runtime::NamedValues named;  // constants; names point into the pattern
};

struct PlanSelect {
  std::optional<size_t> argument;  // a string select on an argument, else `call`
  PlanCall call;
  std::vector<std::pair<std::string_view, size_t>> keys;  // identifier key -> variant, in order
  std::vector<std::vector<PlanStep>> variants;
  std::optional<size_t> fallback;  // the default variant
};

struct PlanStep {
  enum class Kind { kText, kArgument, kIsolatedArgument, kCall, kSelect };
  Kind kind = Kind::kText;
  std::string text;
  size_t argument = 0;
  std::unique_ptr<PlanCall> call;
  std::unique_ptr<PlanSelect> select;
};

MessagePlan::MessagePlan() = default;
MessagePlan::MessagePlan(MessagePlan&& other) noexcept { *this = std::move(other); }
MessagePlan& MessagePlan::operator=(MessagePlan&& other) noexcept {
  steps_ = std::move(other.steps_);
  literal_bytes_ = other.literal_bytes_;
  pieces_ = std::move(other.pieces_);
  one_piece_ = other.one_piece_;
  piece_count_ = other.piece_count_;
  texts_ = std::move(other.texts_);
  flat_ = other.flat_;
  point_pieces_into_texts();
  return *this;
}
MessagePlan::~MessagePlan() = default;

void MessagePlan::keep_pieces(std::span<const PlanPiece> pieces) {
  size_t total = 0;
  for (const PlanPiece& piece : pieces) total += piece.text.size();
  texts_.reserve(total);
  for (const PlanPiece& piece : pieces) texts_ += piece.text;
  piece_count_ = pieces.size();
  if (piece_count_ == 1) {
    one_piece_ = pieces[0];
  } else {
    pieces_.assign(pieces.begin(), pieces.end());
  }
  point_pieces_into_texts();
  flat_ = true;
}

void MessagePlan::point_pieces_into_texts() {
  std::span<PlanPiece> pieces = piece_count_ == 1 ? std::span<PlanPiece>(&one_piece_, 1) : pieces_;
  size_t at = 0;
  for (PlanPiece& piece : pieces) {
    if (piece.argument != PlanPiece::kText) continue;
    piece.text = std::string_view(texts_).substr(at, piece.text.size());
    at += piece.text.size();
  }
}

const std::string* MessagePlan::constant_text() const {
  static const std::string kEmpty;
  if (flat_) {
    const bool constant = piece_count_ == 0 || (piece_count_ == 1 && one_piece_.argument == PlanPiece::kText);
    return constant ? &texts_ : nullptr;
  }
  if (steps_.empty()) return &kEmpty;
  if (steps_.size() == 1 && steps_[0].kind == PlanStep::Kind::kText) return &steps_[0].text;
  return nullptr;
}

// Walks a pattern as the bundle's resolver would and writes down what it
// would do; every place where the resolver could record an error (or where
// its behaviour needs more than a plan holds) ends the walk without a plan.
struct PlanBuilder {
  using Steps = std::vector<PlanStep>;

  const fluent_runtime::Bundle& bundle;
  const StringMap& contract;
  ReferenceTargets& targets;
  // The planner's buffers, empty when the walk begins.
  std::vector<const fluent::Pattern*>& travelled;  // the references being resolved
  // The value of the text element being written: one block for every
  // element of every pattern the walk passes, not one each.
  std::string& element_text;
  // Literal text that ends `pending_steps` but is not in a step yet. A run
  // of text gathered over many references in place grows here, in a block
  // that serves every plan, and is written into a step once, when a step of
  // another kind follows or the steps are complete (flush_text).
  std::string& pending_text;
  Steps* pending_steps = nullptr;
  size_t depth = 0;
  size_t nodes = 0;  // patterns and expressions visited
  size_t text = 0;   // bytes of literal text written

  // Counts one level of nesting for as long as it lives, and one node.
  struct Nesting {
    explicit Nesting(PlanBuilder& b) : builder(b) {
      ++builder.depth;
      ++builder.nodes;
    }
    ~Nesting() { --builder.depth; }
    bool too_deep() const {
      return builder.depth > kMaxPlanDepth || builder.nodes > kMaxPlanNodes ||
             builder.text > kMaxPlanText;
    }
    PlanBuilder& builder;
  };

  void append_text(Steps& steps, std::string_view text) {
    this->text += text.size();
    if (text.empty()) return;
    if (pending_steps != &steps) {
      flush_text();
      pending_steps = &steps;
    }
    pending_text += text;
  }

  // Writes the pending text at the end of its steps, joined to a text step
  // that ends them, as append_text would have written it at once.
  void flush_text() {
    if (pending_steps && !pending_text.empty()) {
      Steps& steps = *pending_steps;
      if (steps.empty() || steps.back().kind != PlanStep::Kind::kText) steps.emplace_back();
      steps.back().text += pending_text;
    }
    pending_text.clear();
    pending_steps = nullptr;
  }

  // A new step of another kind than text, after the text before it.
  PlanStep& add_step(Steps& steps, PlanStep::Kind kind) {
    if (pending_steps == &steps) flush_text();
    PlanStep& step = steps.emplace_back();
    step.kind = kind;
    return step;
  }

  // The contract index of a variable; nothing inside a term, which sees
  // only its own (here: no) arguments, or for a name the contract lacks.
  std::optional<size_t> argument_index(const fluent::VariableReference& reference, bool in_term) {
    if (in_term) return std::nullopt;
    auto it = contract.find(reference.id.name.text());
    if (it == contract.end()) return std::nullopt;
    return static_cast<size_t>(std::distance(contract.begin(), it));
  }

  // The steps of a pattern, and the most placeables any choice of its
  // variants writes.
  bool pattern(const fluent::Pattern& pattern, bool in_term, Steps& steps, size_t& placeables) {
    Nesting nesting(*this);
    if (nesting.too_deep()) return false;
    for (const fluent::PatternElement& element : pattern.elements) {
      if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
        element_text.clear();
        fluent::append_text_value(*text, element_text);
        append_text(steps, element_text);
        continue;
      }
      if (++placeables > fluent_runtime::kMaxPlaceables) return false;
      if (!expression(*std::get<fluent::Placeable>(element).expression, in_term, steps, placeables))
        return false;
    }
    return true;
  }

  bool expression(const fluent::Expression& expression, bool in_term, Steps& steps,
                  size_t& placeables) {
    if (const auto* inline_expression = std::get_if<fluent::InlineExpression>(&expression.value)) {
      return shown(*inline_expression, in_term, steps, placeables);
    }
    return select(std::get<fluent::SelectExpression>(expression.value), in_term, steps, placeables);
  }

  // A referenced pattern, written in place; cycles are left to the bundle.
  bool reference(const fluent::Pattern& referenced, bool in_term, Steps& steps, size_t& placeables) {
    if (std::find(travelled.begin(), travelled.end(), &referenced) != travelled.end()) return false;
    travelled.push_back(&referenced);
    const bool ok = pattern(referenced, in_term, steps, placeables);
    travelled.pop_back();
    return ok;
  }

  // An inline expression shown in a placeable.
  bool shown(const fluent::InlineExpression& node, bool in_term, Steps& steps,
             size_t& placeables) {
    Nesting nesting(*this);
    if (nesting.too_deep()) return false;
    const auto& value = node.value;
    if (const auto* literal = std::get_if<fluent::StringLiteral>(&value)) {
      append_text(steps, fluent::string_literal_value(*literal));
      return true;
    }
    if (const auto* variable = std::get_if<fluent::VariableReference>(&value)) {
      auto index = argument_index(*variable, in_term);
      if (!index) return false;
      add_step(steps, PlanStep::Kind::kArgument).argument = *index;
      return true;
    }
    if (const auto* call = std::get_if<fluent::FunctionReference>(&value)) {
      if (auto index = isolated_argument(*call, in_term)) {
        add_step(steps, PlanStep::Kind::kIsolatedArgument).argument = *index;
        return true;
      }
      auto planned = function_call(*call, in_term);
      if (!planned) return false;
      add_step(steps, PlanStep::Kind::kCall).call = std::make_unique<PlanCall>(std::move(*planned));
      return true;
    }
    if (const auto* message_ref = std::get_if<fluent::MessageReference>(&value)) {
      const fluent::Pattern* target = targets.of(bundle, *message_ref);
      return target && reference(*target, in_term, steps, placeables);
    }
    if (const auto* term_ref = std::get_if<fluent::TermReference>(&value)) {
      const fluent::Pattern* target = targets.of(bundle, *term_ref);
      return target && reference(*target, true, steps, placeables);
    }
    if (const auto* placeable = std::get_if<fluent::Placeable>(&value)) {
      return expression(*placeable->expression, in_term, steps, placeables);
    }
    return false;  // number literals
  }

  // DRAVO_TEXT($name) of a contract parameter: its value passed the same
  // bidi and paragraph checks as the function makes, so it is always shown
  // isolated.
  std::optional<size_t> isolated_argument(const fluent::FunctionReference& call, bool in_term) {
    if (call.id.name.text() != "DRAVO_TEXT" || !bundle.get_function("DRAVO_TEXT")) return std::nullopt;
    if (call.arguments.positional.size() != 1 || !call.arguments.named.empty()) return std::nullopt;
    const auto* variable =
        std::get_if<fluent::VariableReference>(&call.arguments.positional[0].value);
    if (!variable) return std::nullopt;
    return argument_index(*variable, in_term);
  }

  // A call whose operands are arguments or string literals, and whose named
  // operands are string literals.
  std::optional<PlanCall> function_call(const fluent::FunctionReference& call, bool in_term) {
    const std::string_view name = call.id.name.text();
    PlanCall planned;
    planned.function = bundle.get_function(name);
    if (!is_message_function(name) || !planned.function) return std::nullopt;
    planned.error_text = std::string(name) + "()";
    for (const fluent::InlineExpression& operand : call.arguments.positional) {
      PlanOperand& out = planned.positional.emplace_back();
      if (const auto* variable = std::get_if<fluent::VariableReference>(&operand.value)) {
        out.argument = argument_index(*variable, in_term);
        if (!out.argument) return std::nullopt;
      } else if (const auto* literal = std::get_if<fluent::StringLiteral>(&operand.value)) {
        out.constant = Value::text(fluent::string_literal_value(*literal));
      } else {
        return std::nullopt;
      }
    }
    for (const fluent::NamedArgument& named : call.arguments.named) {
      const auto* literal = std::get_if<fluent::StringLiteral>(&named.value.value);
      if (!literal) return std::nullopt;
      planned.named.emplace_back(named.name.name.text(),
                                 Value::text(fluent::string_literal_value(*literal)));
    }
    return planned;
  }

  bool select(const fluent::SelectExpression& select, bool in_term, Steps& steps,
              size_t& placeables) {
    Nesting nesting(*this);
    if (nesting.too_deep()) return false;
    auto planned = std::make_unique<PlanSelect>();
    {
      Nesting selector_nesting(*this);
      if (selector_nesting.too_deep()) return false;
      if (const auto* variable = std::get_if<fluent::VariableReference>(&select.selector.value)) {
        planned->argument = argument_index(*variable, in_term);
        if (!planned->argument) return false;
      } else if (const auto* call = std::get_if<fluent::FunctionReference>(&select.selector.value)) {
        auto selector = function_call(*call, in_term);
        if (!selector) return false;
        planned->call = std::move(*selector);
      } else {
        return false;
      }
    }
    size_t most = 0;
    for (size_t i = 0; i < select.variants.size(); ++i) {
      const fluent::Variant& variant = select.variants[i];
      // A number key never matches the text or error value of a selector.
      if (const auto* key = std::get_if<fluent::Identifier>(&variant.key)) {
        planned->keys.emplace_back(key->name.text(), i);
      }
      if (variant.is_default) planned->fallback = i;
      size_t count = 0;
      Steps variant_steps;
      if (!pattern(variant.value, in_term, variant_steps, count)) return false;
      if (pending_steps == &variant_steps) flush_text();
      if (placeables + count > fluent_runtime::kMaxPlaceables) return false;
      planned->variants.push_back(std::move(variant_steps));
      most = std::max(most, count);
    }
    placeables += most;
    add_step(steps, PlanStep::Kind::kSelect).select = std::move(planned);
    return true;
  }
};

namespace {

Value call_function(const PlanCall& call, std::span<const std::string_view> values) {
  std::array<Value, 2> few;
  std::vector<Value> many;
  const size_t count = call.positional.size();
  if (count > few.size()) many.resize(count);
  Value* slots = count > few.size() ? many.data() : few.data();
  for (size_t i = 0; i < count; ++i) {
    const PlanOperand& operand = call.positional[i];
    slots[i] = operand.argument ? Value::borrowed_text(values[*operand.argument])
                                : Value::borrow(operand.constant);
  }
  return (*call.function)(std::span<const Value>(slots, count), call.named);
}

void run_steps(const std::vector<PlanStep>& steps, std::span<const std::string_view> values,
               std::string& out) {
  for (const PlanStep& step : steps) {
    switch (step.kind) {
      case PlanStep::Kind::kText:
        out += step.text;
        break;
      case PlanStep::Kind::kArgument:
        out += values[step.argument];
        break;
      case PlanStep::Kind::kIsolatedArgument:
        out += kFirstStrongIsolate;
        out += values[step.argument];
        out += kPopDirectionalIsolate;
        break;
      case PlanStep::Kind::kCall: {
        const Value value = call_function(*step.call, values);
        if (value.is_error()) {
          out += step.call->error_text;
        } else {
          value.append_shown(out);
        }
        break;
      }
      case PlanStep::Kind::kSelect: {
        const PlanSelect& select = *step.select;
        Value called;
        std::optional<std::string_view> selector;
        if (select.argument) {
          selector = values[*select.argument];
        } else {
          called = call_function(select.call, values);
          selector = called.text_if();
        }
        std::optional<size_t> chosen = select.fallback;
        if (selector) {
          for (const auto& [key, variant] : select.keys) {
            if (key == *selector) {
              chosen = variant;
              break;
            }
          }
        }
        if (chosen) run_steps(select.variants[*chosen], values, out);
        break;
      }
    }
  }
}

// The pieces of steps that show only text (well-formed UTF-8) and
// arguments; false for any other steps.
bool flat_pieces(const std::vector<PlanStep>& steps, std::vector<PlanPiece>& pieces) {
  pieces.clear();
  for (const PlanStep& step : steps) {
    PlanPiece piece;
    switch (step.kind) {
      case PlanStep::Kind::kText:
        piece.text = step.text;
        for (size_t at = 0; at < step.text.size();) {
          const json::DecodedChar decoded = json::decode_utf8(step.text, at);
          if (decoded.length == 0) return false;
          at += decoded.length;
          ++piece.text_length;
          piece.text_max = std::max(piece.text_max, decoded.code_point);
        }
        break;
      case PlanStep::Kind::kArgument:
      case PlanStep::Kind::kIsolatedArgument:
        piece.argument = step.argument;
        piece.isolated = step.kind == PlanStep::Kind::kIsolatedArgument;
        break;
      case PlanStep::Kind::kCall:
      case PlanStep::Kind::kSelect:
        return false;
    }
    pieces.push_back(piece);
  }
  return true;
}

// What a flat plan writes: its pieces in order.
void run_pieces(std::span<const PlanPiece> pieces, std::span<const std::string_view> values,
                std::string& out) {
  for (const PlanPiece& piece : pieces) {
    if (piece.argument == PlanPiece::kText) {
      out += piece.text;
    } else if (piece.isolated) {
      out += kFirstStrongIsolate;
      out += values[piece.argument];
      out += kPopDirectionalIsolate;
    } else {
      out += values[piece.argument];
    }
  }
}

}  // namespace

MessagePlanner::MessagePlanner() = default;
MessagePlanner::MessagePlanner(MessagePlanner&&) noexcept = default;
MessagePlanner& MessagePlanner::operator=(MessagePlanner&&) noexcept = default;
MessagePlanner::~MessagePlanner() = default;

std::optional<MessagePlan> MessagePlanner::build(const fluent_runtime::Bundle& bundle,
                                                 const fluent::Pattern& pattern,
                                                 const StringMap& contract) {
  if (bundle.use_isolating()) return std::nullopt;
  // A walk that must pass the bounds on its nodes or nesting gives up on the
  // way, whatever it meets before: it is not taken. Within them, the walk
  // below never reaches those bounds.
  const Reach reach = reach_of(bundle, pattern);
  if (reach.nodes > kMaxPlanNodes || reach.depth > kMaxPlanDepth) return std::nullopt;
  // A walk that gave up left its buffers as they were.
  travelled_.assign(1, &pattern);
  pending_text_.clear();
  PlanBuilder builder{bundle, contract, targets_, travelled_, element_text_, pending_text_};
  steps_.clear();
  size_t placeables = 0;
  if (!builder.pattern(pattern, false, steps_, placeables)) return std::nullopt;
  builder.flush_text();
  if (placeables > fluent_runtime::kMaxPlaceables) return std::nullopt;
  MessagePlan plan;
  for (const PlanStep& step : steps_) {
    if (step.kind == PlanStep::Kind::kText) plan.literal_bytes_ += step.text.size();
  }
  if (flat_pieces(steps_, pieces_)) {
    plan.keep_pieces(pieces_);
  } else {
    plan.steps_ = std::move(steps_);
    steps_ = std::vector<PlanStep>();
  }
  return plan;
}

std::shared_ptr<const MessagePlan> MessagePlanner::keep(MessagePlan plan) {
  if (!kept_ || kept_->size() == kept_->capacity()) {
    const size_t size = kept_ ? std::min(kept_->capacity() * 2, kMostKeptPlans) : kFirstKeptPlans;
    kept_ = std::make_shared<std::vector<MessagePlan>>();
    kept_->reserve(size);
  }
  kept_->push_back(std::move(plan));
  return std::shared_ptr<const MessagePlan>(kept_, &kept_->back());
}

std::optional<MessagePlan> build_message_plan(const fluent_runtime::Bundle& bundle,
                                              const fluent::Pattern& pattern,
                                              const StringMap& contract) {
  return MessagePlanner().build(bundle, pattern, contract);
}

void run_message_plan(const MessagePlan& plan, std::span<const std::string_view> values,
                      std::string& out) {
  if (plan.flat_) {
    run_pieces(plan.pieces(), values, out);
  } else {
    run_steps(plan.steps_, values, out);
  }
}

}  // namespace dravo::i18n
