/*
 * Writes an expression tree as Python source in which every name, attribute, subscript, slice,
 * call, assignment expression, f-string and t-string becomes a sandbox helper call, producing the
 * text directly instead of rebuilding the tree first. SandboxWriter hooks into SourceWriter
 * through write_instead: it writes the helper-call text for the kinds it handles and returns false
 * for all others, so the base generator writes those and recurses back into this hook for their
 * children. Names bound by enclosing lambdas and comprehensions are kept in `bound_` and written
 * bare. Refused constructs set `failed_`, and write_sandboxed_source reports that as false. Every
 * byte position written is shifted by `offset_` into the caller's text.
 */
#include "sandbox/sandbox_writer.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "python_syntax/generator.h"
#include "sandbox/bound_names.h"
#include "sandbox/helper_names.h"
#include "sandbox/interpolation.h"

namespace dravo::sandbox {
namespace {

namespace ps = python_syntax;
using ps::Expr;
using ps::ExprKind;
using ps::TextRange;

class SandboxWriter : public ps::SourceWriter {
 public:
  SandboxWriter(std::string& out, uint32_t offset) : SourceWriter(out), offset_(offset) {}

  bool failed() const { return failed_; }

 protected:
  // Returns true when this writer has taken the node (written or refused) and false to let the
  // base generator write it as usual; `prec` is the surrounding precedence and only the lambda
  // case uses it.
  bool write_instead(const Expr& e, int prec) override {
    // After a failure the output is discarded, so every later node is claimed without writing
    // anything.
    if (failed_) return true;
    switch (e.kind()) {
      // name returns false for a bound name, so the generator writes it as a plain identifier.
      case ExprKind::kName: return name(e, *e.as<ps::Name>());
      case ExprKind::kAttribute: attribute(e, *e.as<ps::Attribute>()); return true;
      case ExprKind::kSubscript: subscript(e, *e.as<ps::Subscript>()); return true;
      case ExprKind::kSlice: slice(e, *e.as<ps::Slice>()); return true;
      case ExprKind::kCall: call(e, *e.as<ps::Call>()); return true;
      case ExprKind::kNamedExpr: named(e, *e.as<ps::NamedExpr>()); return true;
      case ExprKind::kFString: fstring(e, *e.as<ps::FString>()); return true;
      case ExprKind::kTString: tstring(e, *e.as<ps::TString>()); return true;
      case ExprKind::kLambda: lambda(*e.as<ps::Lambda>(), prec); return true;
      case ExprKind::kListComp: {
        const auto& n = *e.as<ps::ListComp>();
        comprehension(n.generators, nullptr, *n.element, "[", "]");
        return true;
      }
      case ExprKind::kSetComp: {
        const auto& n = *e.as<ps::SetComp>();
        comprehension(n.generators, nullptr, *n.element, "{", "}");
        return true;
      }
      case ExprKind::kGeneratorExp: {
        const auto& n = *e.as<ps::GeneratorExp>();
        comprehension(n.generators, nullptr, *n.element, "(", ")");
        return true;
      }
      case ExprKind::kDictComp: {
        const auto& n = *e.as<ps::DictComp>();
        comprehension(n.generators, n.key.get(), *n.value, "{", "}");
        return true;
      }
      // These kinds have no sandboxed form; the node is claimed, nothing is written, and the whole
      // write fails.
      case ExprKind::kAwait:
      case ExprKind::kYield:
      case ExprKind::kYieldFrom:
      case ExprKind::kIpyEscapeCommand:
        failed_ = true;
        return true;
      default:
        return false;
    }
  }

 private:
  // "helper(context, source, (s, e)" for a node over `range`, composed in
  // place and appended at once: it is most of the output.
  void open(std::string_view helper, TextRange range) {
    // The static_asserts tie this literal to kContextName and kSourceName, so renaming either
    // breaks the build instead of producing calls that pass the wrong names.
    static constexpr std::string_view kArguments = "(context, source, (";
    static_assert(kArguments.substr(1, kContextName.size()) == kContextName);
    static_assert(kArguments.substr(3 + kContextName.size(), kSourceName.size()) == kSourceName);
    // 64 bytes fit the longest case: "interpolation" (13) plus the 19 bytes of kArguments, two
    // numbers of at most 10 digits, ", " and ")" make 55.
    char text[64];
    char* at = text;
    at = std::copy(helper.begin(), helper.end(), at);
    at = std::copy(kArguments.begin(), kArguments.end(), at);
    at = number(range.start, at);
    *at++ = ',';
    *at++ = ' ';
    at = number(range.end, at);
    *at++ = ')';
    out_.append(text, at);
  }

  // Writes the offset in the caller's source at `at`; returns the end.
  char* number(uint32_t offset, char* at) const {
    // Positions before the caller's text clamp to 0: with offset_ 8, position 12 becomes 4 and
    // position 5 becomes 0.
    const uint32_t shifted = offset > offset_ ? offset - offset_ : 0;
    // A uint32_t has at most 10 decimal digits (4294967295), so this window is always large
    // enough.
    return std::to_chars(at, at + 10, shifted).ptr;
  }

  // ", 'name')": the quoted identifier as the call's last argument. Printable
  // ASCII other than the quote and the backslash (all an ASCII identifier
  // holds) needs no escapes, so it is copied as it is.
  void last_name_argument(std::string_view name) {
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      return c >= 0x20 && c < 0x7F && c != '\'' && c != '\\';
    });
    char text[64];
    // The 5 subtracted bytes are the fixed ", '" and "')", leaving 59 for the name; longer names,
    // or names needing escapes, go through the quoting routine instead.
    if (!plain || name.size() > sizeof text - 5) {
      out_ += ", ";
      literal(name);
      out_ += ')';
      return;
    }
    char* at = text;
    *at++ = ',';
    *at++ = ' ';
    *at++ = '\'';
    at = std::copy(name.begin(), name.end(), at);
    *at++ = '\'';
    *at++ = ')';
    out_.append(text, at);
  }

  void literal(std::string_view text) { ps::append_quoted_string(out_, text, '\'', false); }

  void operand(const Expr& e) {
    out_ += ", ";
    write(e, kTest);
  }

  bool name(const Expr& e, const ps::Name& n) {
    // A lambda parameter or comprehension target is not routed through the variable helper.
    if (bound_.contains(n.id)) return false;
    open("variable", e.range);
    last_name_argument(n.id);
    return true;
  }

  void attribute(const Expr& e, const ps::Attribute& n) {
    open("attribute", e.range);
    operand(*n.value);
    last_name_argument(n.attr);
  }

  void subscript(const Expr& e, const ps::Subscript& n) {
    open("subscript", e.range);
    operand(*n.value);
    operand(*n.slice);
    out_ += ')';
  }

  void slice(const Expr& e, const ps::Slice& n) {
    open("slice", e.range);
    for (const ps::ExprPtr* part : {&n.lower, &n.upper, &n.step}) {
      if (*part) {
        operand(**part);
      } else {
        out_ += ", None";
      }
    }
    out_ += ')';
  }

  // The generator writes a call's arguments in the order of their starts.
  // The rewrite puts the helper's own arguments first and raises each
  // positional argument's start to the one before it; a keyword argument
  // written before a starred one (f(k=1, *a)) still goes first.
  void call(const Expr& e, const ps::Call& n) {
    open("call", e.range);
    operand(*n.func);
    // floor becomes the largest start among the call, its callee and its positional arguments; the
    // keywords count as in order only when each one starts at or after the previous one and the
    // first starts at or after floor.
    uint32_t floor = std::max(e.range.start, n.func->outer_range.start);
    for (const Expr& argument : n.args) floor = std::max(floor, argument.outer_range.start);
    bool in_order = true;
    uint32_t last = floor;
    for (const ps::Keyword& keyword : n.keywords) {
      in_order = in_order && keyword.range.start >= last;
      last = keyword.range.start;
    }
    if (in_order) {
      for (const Expr& argument : n.args) operand(argument);
      for (const ps::Keyword& keyword : n.keywords) {
        out_ += ", ";
        write_keyword(keyword);
      }
    } else {
      // A keyword's index i is stored as -1 - i, so indexes 0 and up stay positional and the two
      // kinds share one list.
      std::vector<std::pair<uint32_t, int>> order;  // (start, index; keywords negative)
      // Each positional argument takes the running maximum of the starts so far, so positional
      // arguments never move ahead of one another.
      floor = std::max(e.range.start, n.func->outer_range.start);
      for (size_t i = 0; i < n.args.size(); ++i) {
        floor = std::max(floor, n.args[i].outer_range.start);
        order.emplace_back(floor, static_cast<int>(i));
      }
      for (size_t i = 0; i < n.keywords.size(); ++i) {
        order.emplace_back(n.keywords[i].range.start, -1 - static_cast<int>(i));
      }
      // The sort is stable and positional entries are added first, so on equal starts a positional
      // argument is written before a keyword.
      std::stable_sort(order.begin(), order.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [start, index] : order) {
        if (index >= 0) {
          operand(n.args[index]);
        } else {
          out_ += ", ";
          write_keyword(n.keywords[-1 - index]);
        }
      }
    }
    out_ += ')';
  }

  void named(const Expr& e, const ps::NamedExpr& n) {
    const ps::Name* target = n.target->as<ps::Name>();
    // A target other than a simple name, or one that rebinds a lambda parameter or comprehension
    // variable, makes the write fail.
    if (!target || bound_.contains(target->id)) {
      failed_ = true;
      return;
    }
    open("assign", e.range);
    out_ += ", ";
    literal(target->id);
    operand(*n.value);
    out_ += ')';
  }

  // (expression, conversion, spec) for one replacement field of an f-string.
  void interpolation_tuple(const ps::InterpolatedElement& field) {
    out_ += ", (";
    write(*field.expression, kTest);
    conversion(field);
    out_ += ", ";
    // The spec is '' without one, its text when it has no nested fields, and otherwise a
    // parenthesized ('text', a, ...) holding the nested expressions.
    if (!field.has_format_spec) {
      literal("");
    } else if (!has_nested_fields(field)) {
      literal(format_spec_text(field));
    } else {
      out_ += '(';
      literal(format_spec_text(field));
      for (const ps::InterpolatedElement& part : field.format_spec) {
        if (!part.is_literal) operand(*part.expression);
      }
      out_ += ')';
    }
    out_ += ')';
  }

  void conversion(const ps::InterpolatedElement& field) {
    out_ += ", ";
    // field_conversion gives 0 when the field has no conversion, which is written as None.
    if (const char c = field_conversion(field)) {
      literal(std::string_view(&c, 1));
    } else {
      out_ += "None";
    }
  }

  void fstring(const Expr& e, const ps::FString& n) {
    open("format", e.range);
    out_ += ", ";
    literal(format_template_text(n));
    for (const ps::StringPart& part : n.parts) {
      if (!part.flags.fstring) continue;
      for (const ps::InterpolatedElement& element : part.elements) {
        if (!element.is_literal) interpolation_tuple(element);
      }
    }
    out_ += ')';
  }

  // interpolation(context, source, (s, e), expression, '', conversion, spec)
  // with a spec holding nested fields written as 'text'.format(a, ...).
  void interpolation_call(const ps::InterpolatedElement& field) {
    out_ += ", ";
    // The interpolation call is itself an argument of the enclosing template call, hence the
    // separator before it.
    open("interpolation", field.range);
    operand(*field.expression);
    out_ += ", ";
    literal("");
    conversion(field);
    out_ += ", ";
    if (!field.has_format_spec) {
      literal("");
    } else {
      literal(format_spec_text(field));
      if (has_nested_fields(field)) {
        out_ += ".format(";
        bool first = true;
        for (const ps::InterpolatedElement& part : field.format_spec) {
          if (part.is_literal) continue;
          if (!first) out_ += ", ";
          first = false;
          write(*part.expression, kTest);
        }
        out_ += ')';
      }
    }
    out_ += ')';
  }

  // Each non-template part becomes a string argument, and each template part becomes its literal
  // pieces, optional debug text and interpolation calls, in source order.
  void tstring(const Expr& e, const ps::TString& n) {
    open("template", e.range);
    for (const ps::StringPart& part : n.parts) {
      if (!part.flags.tstring) {
        out_ += ", ";
        literal(part.value);
        continue;
      }
      for (const ps::InterpolatedElement& element : part.elements) {
        if (element.is_literal) {
          out_ += ", ";
          literal(element.value);
          continue;
        }
        if (element.debug_text) {
          out_ += ", ";
          literal(*element.debug_text);
        }
        interpolation_call(element);
      }
    }
    out_ += ')';
  }

  void lambda(const ps::Lambda& n, int prec) {
    // A parameter named like a helper is refused.
    bool reserved = false;
    ps::for_each_parameter(n.parameters, [&](const ps::Parameter& p) {
      reserved = reserved || is_reserved_name(p.name);
    });
    if (reserved) {
      failed_ = true;
      return;
    }
    // A lambda binds loosest, so it is parenthesized only when the surrounding context binds
    // tighter than kTest.
    const bool parens = prec > kTest;
    if (parens) out_ += '(';
    out_ += "lambda";
    // Parameters are not bound yet at this point, so names read in default values still become
    // variable calls.
    write_parameters(n.parameters);  // the defaults are read outside the lambda
    out_ += ": ";
    const size_t outer = bound_.size();
    ps::for_each_parameter(n.parameters, [&](const ps::Parameter& p) { bound_.push(p.name); });
    write(*n.body, kTest);
    // Restores the bound names of the enclosing scope; the parameters stay bound only while the
    // body is written.
    bound_.pop_to(outer);
    if (parens) out_ += ')';
  }

  // Binds the names of a comprehension target (names and tuples of them);
  // false for any other target or a helper's name.
  bool bind_target(const Expr& target) {
    if (const auto* name = target.as<ps::Name>()) {
      if (is_reserved_name(name->id)) return false;
      bound_.push(name->id);
      return true;
    }
    if (const auto* tuple = target.as<ps::Tuple>()) {
      for (const Expr& element : tuple->elements) {
        if (!bind_target(element)) return false;
      }
      return true;
    }
    return false;
  }

  bool bind_targets(const std::vector<ps::Comprehension>& clauses) {
    for (const ps::Comprehension& clause : clauses) {
      // An async clause fails like an unsupported target; names already bound by earlier clauses
      // stay pushed, and the caller removes them.
      if (clause.is_async || !bind_target(*clause.target)) return false;
    }
    return true;
  }

  // The element (and key) and every clause are written with the targets'
  // names bound, except the first clause's iterable, which is evaluated
  // outside the comprehension.
  void comprehension(const std::vector<ps::Comprehension>& clauses, const Expr* key,
                     const Expr& value, std::string_view open_bracket,
                     std::string_view close_bracket) {
    const size_t outer = bound_.size();
    // On failure the names pushed by the clauses before the failing one are popped again.
    if (!bind_targets(clauses)) {
      failed_ = true;
      bound_.pop_to(outer);
      return;
    }
    out_ += open_bracket;
    if (key) {
      write(*key, kTest);
      out_ += ": ";
    }
    write(value, kTest);
    for (const ps::Comprehension& clause : clauses) {
      out_ += " for ";
      write(*clause.target, kTuple);
      out_ += " in ";
      // The first iterable is written with the comprehension's own names unbound, so "[x for x in
      // x]" sends the last x through the variable helper; the names are bound again for the
      // conditions and later clauses.
      if (&clause == &clauses.front()) {
        bound_.pop_to(outer);
        write(*clause.iter, kTest + 1);
        // The result is ignored: the same clauses were already checked successfully above.
        bind_targets(clauses);
      } else {
        write(*clause.iter, kTest + 1);
      }
      for (const Expr& condition : clause.ifs) {
        out_ += " if ";
        write(condition, kTest + 1);
      }
    }
    out_ += close_bracket;
    bound_.pop_to(outer);
  }

  BoundNames bound_;
  uint32_t offset_;
  bool failed_ = false;
};

}  // namespace

bool write_sandboxed_source(const Expr& expr, uint32_t offset, std::string& out) {
  SandboxWriter writer(out, offset);
  writer.write(expr, ps::SourceWriter::kNamedExpr);
  // On failure `out` may still hold partial text from nodes written before the refused one.
  return !writer.failed();
}

}  // namespace dravo::sandbox
