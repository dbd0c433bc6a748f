// The sandbox rewriter: rewrites an expression tree in place so that every
// operation that can reach outside the expression calls a named helper.
//
//   name             variable(context, source, (s, e), 'name')
//   value.attr       attribute(context, source, (s, e), value, 'attr')
//   value[index]     subscript(context, source, (s, e), value, index)
//   lower:upper:step slice(context, source, (s, e), lower, upper, step)
//   f(a, *b, k=c)    call(context, source, (s, e), f, a, *b, k=c)
//   (x := value)     assign(context, source, (s, e), 'x', value)
//   f'...'           format(context, source, (s, e), 'text {}', (value, conversion, spec), ...)
//   t'...'           template(context, source, (s, e), 'text',
//                        interpolation(context, source, (s, e), value, '', conversion, spec), ...)
//
// (s, e) is the byte range of the replaced construct in the caller's text.
// Names bound by an enclosing lambda or comprehension are left as they are;
// constructs the sandbox refuses (await, yield, async comprehensions,
// unsupported targets, bindings of the helper names) leave a validation
// message, and the last one written is the failure of the whole rewrite.
#ifndef DRAVO_SANDBOX_REWRITER_H_
#define DRAVO_SANDBOX_REWRITER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "python_syntax/ast.h"
#include "sandbox/bound_names.h"

namespace dravo::sandbox {

// The names one lambda or comprehension binds, viewed in its tree.
using NameList = std::vector<std::string_view>;

// A name and its byte range in the parsed (wrapped) text.
struct RecordedName {
  std::string name;
  uint32_t start = 0;
  uint32_t end = 0;
};

class SandboxTransformer {
 public:
  // `offset`: how many bytes of the parsed text precede the caller's text.
  // With `rewrite` false the transformer only finds what a rewrite would
  // find (the names, the failures, in the same order) and builds no helper
  // calls; the tree is then left unfit for use.
  explicit SandboxTransformer(uint32_t offset, bool rewrite = true)
      : offset_(offset), rewrite_(rewrite) {}

  // Rewrites `expr` and its descendants in place. Failures go to `error()`.
  void visit_expr(python_syntax::Expr& expr);

  const std::optional<std::string>& error() const { return error_; }
  // In visiting order; ranges in the parsed text.
  const std::vector<RecordedName>& assigned_names() const { return assigned_names_; }
  const std::vector<RecordedName>& variable_references() const { return variable_references_; }

 private:
  // The parts of the tree inside a comprehension or lambda are visited in a
  // child scope, which binds its names on top of the enclosing ones; the
  // findings go to the same lists and error slot, and merge_child unbinds
  // the names again.
  struct Scope {
    size_t comprehension_names;
    size_t lambda_names;
  };
  Scope child_scope(const NameList& comprehension_names, const NameList& lambda_names);
  void merge_child(Scope scope);
  bool is_comprehension_variable(std::string_view name) const;
  bool is_lambda_parameter(std::string_view name) const;
  void set_error(std::string message);

  // One visitor per node kind; each may replace `e`.
  template <typename Node>
  void rewrite(python_syntax::Expr& e, Node& node);
  void visit_all(std::vector<python_syntax::Expr>& exprs);
  void visit_if(python_syntax::ExprPtr& expr);
  void visit_in_scope(python_syntax::Expr& expr, const NameList& comprehension_names,
                      const NameList& lambda_names);
  bool collect_comprehension_targets(const python_syntax::Expr& target, NameList& names);
  void visit_comprehension_generator(python_syntax::Comprehension& clause, bool first);
  std::optional<Scope> enter_comprehension(
      std::vector<python_syntax::Comprehension>& generators);
  void visit_fields(std::vector<python_syntax::StringPart>& parts);
  python_syntax::Expr interpolation_tuple(python_syntax::InterpolatedElement& field);
  python_syntax::Expr interpolation_call(python_syntax::InterpolatedElement& field);
  python_syntax::Expr conversion_literal(const python_syntax::InterpolatedElement& field);
  python_syntax::Expr format_spec(python_syntax::InterpolatedElement& field, bool as_call);
  // helper(context, source, (start, end), operands..., keywords...) where
  // start and end are `range` shifted into the caller's text.
  python_syntax::Expr make_sandbox_call(const char* helper,
                                        std::vector<python_syntax::Expr> operands,
                                        std::vector<python_syntax::Keyword> keywords,
                                        python_syntax::TextRange range) const;
  // Replaces `e` by such a call over `e`'s own range.
  void replace_with_call(python_syntax::Expr& e, const char* helper,
                         std::vector<python_syntax::Expr> operands,
                         std::vector<python_syntax::Keyword> keywords = {}) const;

  std::optional<std::string> error_;
  std::vector<RecordedName> assigned_names_;
  std::vector<RecordedName> variable_references_;
  // The names bound by the enclosing comprehensions and lambdas.
  BoundNames comprehension_names_;
  BoundNames lambda_names_;
  uint32_t offset_;
  bool rewrite_;
};

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_REWRITER_H_
