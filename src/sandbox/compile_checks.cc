#include "sandbox/compile_checks.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "python_syntax/token.h"

namespace dravo::sandbox {
namespace {

namespace ps = python_syntax;
using ps::Expr;
using ps::SyntaxError;
using ps::TextRange;

constexpr std::string_view kDebugName = "__debug__";

// Finds for each name of a list, added in order, an equal earlier one: by
// comparing with each for a short list, through a hash map for a long one.
class EarlierNames {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  explicit EarlierNames(size_t count) : indexed_(count > kComparedInPlace) {}

  // The index given with the first equal name added before, or kNone.
  size_t add(std::string_view name, size_t index) {
    if (indexed_) {
      auto [it, inserted] = first_.emplace(name, index);
      return inserted ? kNone : it->second;
    }
    for (const auto& [earlier, earlier_index] : names_) {
      if (earlier == name) return earlier_index;
    }
    names_.emplace_back(name, index);
    return kNone;
  }

 private:
  static constexpr size_t kComparedInPlace = 16;
  bool indexed_;
  std::vector<std::pair<std::string_view, size_t>> names_;
  std::unordered_map<std::string_view, size_t> first_;
};

// One walk in the order in which CPython's symbol table and compiler meet the
// constructs (a comprehension's first iterable, then its clauses, then its
// element; a call's callee before its keywords are checked, then its
// arguments). Each kind of failure keeps the first one met; CPython's parser
// stops before its symbol table, and that before its compiler.
class CompileChecker {
 public:
  std::optional<SyntaxError> run(const Expr& expr) {
    visit(expr);
    for (std::optional<SyntaxError>* found : {&parser_, &symbol_table_, &compiler_, &keyword_}) {
      if (*found) return std::move(**found);
    }
    return std::nullopt;
  }

 private:
  static void note(std::optional<SyntaxError>& slot, std::string description, TextRange range) {
    if (!slot) slot = SyntaxError{std::move(description), range};
  }

  // A name that the output writes as an identifier, where a keyword cannot
  // stand. A keyword reaches the tree as a name only when written in
  // characters that normalise to it.
  void check_written_name(std::string_view name, TextRange range) {
    if (ps::keyword_of(name) == ps::KeywordId::kNoKeyword) return;
    note(keyword_,
         "the name normalises to the keyword '" + std::string(name) +
             "', which cannot be written back as a name",
         range);
  }

  void check_stored_name(std::string_view name, TextRange range) {
    if (name == kDebugName) note(compiler_, "cannot assign to __debug__", range);
  }

  void visit(const Expr& e) {
    switch (e.kind()) {
      case ps::ExprKind::kLambda: return lambda(*e.as<ps::Lambda>());
      case ps::ExprKind::kCall: return call(*e.as<ps::Call>());
      case ps::ExprKind::kNamedExpr: return named(e, *e.as<ps::NamedExpr>());
      case ps::ExprKind::kListComp: {
        const auto& n = *e.as<ps::ListComp>();
        return comprehension(n.generators, nullptr, *n.element);
      }
      case ps::ExprKind::kSetComp: {
        const auto& n = *e.as<ps::SetComp>();
        return comprehension(n.generators, nullptr, *n.element);
      }
      case ps::ExprKind::kGeneratorExp: {
        const auto& n = *e.as<ps::GeneratorExp>();
        return comprehension(n.generators, nullptr, *n.element);
      }
      case ps::ExprKind::kDictComp: {
        const auto& n = *e.as<ps::DictComp>();
        return comprehension(n.generators, n.key.get(), *n.value);
      }
      case ps::ExprKind::kFString: return fields(e.as<ps::FString>()->parts);
      case ps::ExprKind::kTString: return fields(e.as<ps::TString>()->parts);
      default:
        ps::for_each_child(e, [&](const Expr& child) { visit(child); });
    }
  }

  void lambda(const ps::Lambda& n) {
    ps::for_each_parameter(n.parameters, [&](const ps::Parameter& p) {
      check_stored_name(p.name, p.range);
    });
    for (const auto* list : {&n.parameters.posonly, &n.parameters.args, &n.parameters.kwonly}) {
      for (const ps::Parameter& p : *list) {
        if (p.default_value) visit(*p.default_value);
      }
    }
    size_t count = 0;
    ps::for_each_parameter(n.parameters, [&](const ps::Parameter&) { ++count; });
    EarlierNames earlier(count);
    size_t index = 0;
    ps::for_each_parameter(n.parameters, [&](const ps::Parameter& p) {
      if (earlier.add(p.name, index++) != EarlierNames::kNone) {
        note(symbol_table_, "duplicate argument '" + p.name + "' in function definition",
             p.range);
      }
      check_written_name(p.name, p.range);
    });
    visit(*n.body);
  }

  // CPython checks the keywords in order, each for __debug__ and then against
  // the later ones, and reports a repetition at the later keyword: the
  // repetition of the earliest keyword that has one, at its first repeat.
  void check_keywords(const std::vector<ps::Keyword>& keywords) {
    const size_t none = keywords.size();
    size_t repeated_first = none, repeated_at = none, debug_at = none;
    EarlierNames earlier(keywords.size());
    for (size_t i = 0; i < keywords.size(); ++i) {
      const ps::Keyword& k = keywords[i];
      if (!k.arg) continue;
      check_written_name(*k.arg, k.arg_range);
      if (*k.arg == kDebugName && debug_at == none) debug_at = i;
      const size_t first = earlier.add(*k.arg, i);
      if (first != EarlierNames::kNone && first < repeated_first) {
        repeated_first = first;
        repeated_at = i;
      }
    }
    if (debug_at != none && debug_at <= repeated_first) {
      check_stored_name(kDebugName, keywords[debug_at].range);
    } else if (repeated_at != none) {
      note(compiler_, "keyword argument repeated: " + *keywords[repeated_at].arg,
           keywords[repeated_at].range);
    }
  }

  void call(const ps::Call& n) {
    visit(*n.func);
    check_keywords(n.keywords);
    for (const Expr& argument : n.args) visit(argument);
    for (const ps::Keyword& keyword : n.keywords) visit(*keyword.value);
  }

  void named(const Expr& e, const ps::NamedExpr& n) {
    const ps::Name* target = n.target->as<ps::Name>();
    if (target && n.target->paren_count > 0) {
      note(parser_, "cannot use assignment expressions with name", n.target->range);
    }
    if (iterable_depth_ > 0) {
      note(symbol_table_,
           "assignment expression cannot be used in a comprehension iterable expression",
           e.range);
    }
    visit(*n.value);
    if (target) check_stored_name(target->id, n.target->range);
  }

  // The names a comprehension target binds; other targets are the
  // rewriter's to refuse.
  void target(const Expr& t) {
    if (const auto* name = t.as<ps::Name>()) {
      check_stored_name(name->id, t.range);
      check_written_name(name->id, t.range);
    } else if (const auto* tuple = t.as<ps::Tuple>()) {
      for (const Expr& element : tuple->elements) target(element);
    } else {
      visit(t);
    }
  }

  // An assignment expression anywhere inside an iterable, in a nested
  // lambda or comprehension too, is refused.
  void comprehension(const std::vector<ps::Comprehension>& clauses, const Expr* key,
                     const Expr& value) {
    for (const ps::Comprehension& clause : clauses) {
      ++iterable_depth_;
      visit(*clause.iter);
      --iterable_depth_;
      target(*clause.target);
      for (const Expr& condition : clause.ifs) visit(condition);
    }
    if (key) visit(*key);
    visit(value);
  }

  void field(const ps::InterpolatedElement& element) {
    if (element.is_literal) return;
    if (element.expression->kind() == ps::ExprKind::kStarred &&
        element.expression->paren_count == 0) {
      note(compiler_, "can't use starred expression here", element.expression->range);
    }
    visit(*element.expression);
    for (const ps::InterpolatedElement& nested : element.format_spec) field(nested);
  }

  void fields(const std::vector<ps::StringPart>& parts) {
    for (const ps::StringPart& part : parts) {
      for (const ps::InterpolatedElement& element : part.elements) field(element);
    }
  }

  std::optional<SyntaxError> parser_;
  std::optional<SyntaxError> symbol_table_;
  std::optional<SyntaxError> compiler_;
  std::optional<SyntaxError> keyword_;
  int iterable_depth_ = 0;
};

}  // namespace

std::optional<SyntaxError> find_compile_error(const Expr& expr) {
  return CompileChecker().run(expr);
}

}  // namespace dravo::sandbox
