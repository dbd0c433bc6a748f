#include "sandbox/transform.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "python_syntax/generator.h"
#include "sandbox/compile_checks.h"
#include "sandbox/line_index.h"
#include "sandbox/parse.h"
#include "sandbox/rewriter.h"
#include "sandbox/sandbox_writer.h"
#include "sandbox/simple_expression.h"

namespace dravo::sandbox {
namespace {

namespace ps = python_syntax;

// Offsets are 32-bit; leave room for the wrapper.
constexpr size_t kMaxSourceLength = std::numeric_limits<uint32_t>::max() - 16;

// Writes the wrapped source to `wrapped`, replacing what it held.
void wrap_into(std::string_view source, std::string& wrapped) {
  wrapped.clear();
  wrapped.reserve(source.size() + 4);
  wrapped += "(\n";
  wrapped += source;
  wrapped += "\n)";
}

uint32_t unwrap(uint32_t offset) {
  return offset > kWrapperPrefixLength ? offset - kWrapperPrefixLength : 0;
}

// A record for the text from `start` to `end` of the wrapped text (or
// `fallback` when that range is not a usable slice).
NameRecord make_record(std::string_view wrapped, LineIndex& lines, uint32_t start,
                       uint32_t end, std::string_view fallback) {
  NameRecord record;
  record.content = start < end && end <= wrapped.size()
                       ? std::string(wrapped.substr(start, end - start))
                       : std::string(fallback);
  record.line_col = lines.locate(start);
  record.line_col.line = std::max<uint32_t>(record.line_col.line - 1, 1);
  record.start_index = unwrap(start);
  record.end_index = unwrap(end);
  return record;
}

// Sorted by start, equal starts in recording order. Names are mostly
// recorded in source order already; only those that are not get sorted.
std::vector<NameRecord> make_records(std::string_view wrapped, LineIndex& lines,
                                     const std::vector<RecordedName>& names) {
  auto by_start = [](const RecordedName& a, const RecordedName& b) {
    return unwrap(a.start) < unwrap(b.start);
  };
  std::vector<RecordedName> sorted;
  const std::vector<RecordedName>* ordered = &names;
  if (!std::is_sorted(names.begin(), names.end(), by_start)) {
    sorted = names;
    std::stable_sort(sorted.begin(), sorted.end(), by_start);
    ordered = &sorted;
  }
  std::vector<NameRecord> records;
  records.reserve(ordered->size());
  for (const RecordedName& name : *ordered) {
    records.push_back(make_record(wrapped, lines, name.start, name.end, name.name));
  }
  return records;
}

// Comments come from the tokenizer, which knows where strings (nested
// f-string quotes included) begin and end.
std::vector<CommentRecord> make_comments(std::string_view wrapped, LineIndex& lines,
                                         const std::vector<ps::Token>& tokens) {
  std::vector<CommentRecord> comments;
  for (const ps::Token& token : tokens) {
    if (token.kind != ps::TokenKind::kComment) continue;
    const uint32_t hash = token.range.start;
    const uint32_t end = token.range.end;
    CommentRecord comment;
    comment.token = make_record(wrapped, lines, hash, end, "#");
    comment.value = make_record(wrapped, lines, hash + 1, end, "");
    comments.push_back(std::move(comment));
  }
  return comments;
}

// The wrapper alone is an empty tuple; a source with no expression in it
// (empty, blank or only comments) must not pass for one.
bool is_wrapper_only(const ps::Expr& expr, std::string_view wrapped) {
  const ps::Tuple* tuple = expr.as<ps::Tuple>();
  return tuple && tuple->elements.empty() && expr.range.start == 0 &&
         expr.range.end == wrapped.size();
}

// Parses `source` in the wrapper, which is written to `wrapped`, and its
// tokens to `tokens` (the parse refers to both).
std::expected<ps::Expr, std::string> parse_source(std::string_view source, std::string& wrapped,
                                                  std::vector<ps::Token>& tokens) {
  if (source.size() > kMaxSourceLength) {
    return std::unexpected("Parse error: expression too long at byte range 0..0");
  }
  wrap_into(source, wrapped);
  auto parsed = parse_python_expression_into(wrapped, source, kWrapperPrefixLength, tokens);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  if (is_wrapper_only(*parsed, wrapped)) {
    const std::string end = std::to_string(source.size());
    return std::unexpected("Parse error: expected an expression at byte range " + end + ".." +
                           end);
  }
  if (auto error = find_compile_error(*parsed)) {
    return std::unexpected(parse_error_message(*error, source, kWrapperPrefixLength));
  }
  return parsed;
}

// CPython's tokenizer allows 200 nested brackets. The helper calls nest one
// level (two for a name, whose range is a tuple) deeper than the construct
// they replace, so a chain of attributes, calls or subscripts that the
// parser takes flat can come out deeper than that.
constexpr int kMaxOutputNesting = 200;
// One level of the tree opens at most three brackets of output (an f-string's
// call, its field's tuple and the tuple of a spec with nested fields), and a
// name two; so a tree no higher than this cannot come out too deep, and its
// output is not scanned.
constexpr uint16_t kHeightWithinNesting = (kMaxOutputNesting - 4) / 4;

// Where `out` opens a bracket past that depth, or npos. The output's string
// literals are written on one line with a single quote character each.
size_t too_deep_at(std::string_view out) {
  int depth = 0;
  char quote = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (quote) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    switch (c) {
      case '\'':
      case '"':
        quote = c;
        break;
      case '(':
      case '[':
      case '{':
        if (++depth > kMaxOutputNesting) return i;
        break;
      case ')':
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return std::string_view::npos;
}

// The refusal of an output that nests too deep, located at the construct
// of the innermost helper call opened before the bracket at `at`.
std::string too_deep_message(std::string_view source, std::string_view out, size_t at) {
  constexpr std::string_view kLeading = "(context, source, (";
  size_t start = 0, end = 0;
  const size_t helper = out.rfind(kLeading, at);
  if (helper != std::string_view::npos) {
    const char* numbers = out.data() + helper + kLeading.size();
    const char* last = out.data() + out.size();
    auto first = std::from_chars(numbers, last, start);
    if (first.ec == std::errc() && last - first.ptr > 2) {
      std::from_chars(first.ptr + 2, last, end);
    }
  }
  return shift_byte_ranges("Parse error: too many nested parentheses at byte range " +
                               std::to_string(start) + ".." + std::to_string(end),
                           source, 0);
}

// The wrapped text and its tokens live only as long as one call: one buffer
// of each per thread serves every call (none of the calls that use it calls
// another), unless a huge source made them large.
class Scratch {
 public:
  Scratch() : wrapped(buffers().wrapped), tokens(buffers().tokens) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    constexpr size_t kKeptBytes = 64 * 1024;
    if (wrapped.capacity() > kKeptBytes) std::string().swap(wrapped);
    if (tokens.capacity() * sizeof(ps::Token) > kKeptBytes) std::vector<ps::Token>().swap(tokens);
  }

  std::string& wrapped;
  std::vector<ps::Token>& tokens;

 private:
  struct Buffers {
    std::string wrapped;
    std::vector<ps::Token> tokens;
  };
  static Buffers& buffers() {
    thread_local Buffers kept;
    return kept;
  }
};

// `rewrite`: build the rewritten tree; otherwise only the names, comments
// and failures are found.
std::expected<TransformOutput, std::string> transform(std::string_view source, bool rewrite) {
  Scratch scratch;
  const std::string& wrapped = scratch.wrapped;
  const std::vector<ps::Token>& tokens = scratch.tokens;
  auto parsed = parse_source(source, scratch.wrapped, scratch.tokens);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  ps::Expr& expression = *parsed;
  SandboxTransformer transformer(kWrapperPrefixLength, rewrite);
  transformer.visit_expr(expression);
  if (transformer.error()) return std::unexpected(*transformer.error());

  TransformOutput out;
  if (rewrite) out.expression = std::move(expression);
  LineIndex lines(wrapped);
  out.variable_references = make_records(wrapped, lines, transformer.variable_references());
  out.assigned_names = make_records(wrapped, lines, transformer.assigned_names());
  out.comments = make_comments(wrapped, lines, tokens);
  return out;
}

// The sandboxed source is mostly helper calls: about 40 bytes for a name of
// one. Reserving for the common case spares the string's regrowth.
constexpr size_t kReservedGrowth = 6;

}  // namespace

std::expected<TransformOutput, std::string> transform_expression(std::string_view source) {
  return transform(source, /*rewrite=*/true);
}

std::expected<TransformOutput, std::string> analyze_expression(std::string_view source) {
  // Most template expressions are simple enough to be read without a tree.
  TransformOutput out;
  if (read_simple_expression(source, out.variable_references)) return out;
  return analyze_expression_tree(source);
}

std::expected<TransformOutput, std::string> analyze_expression_tree(std::string_view source) {
  return transform(source, /*rewrite=*/false);
}

std::expected<void, std::string> write_sandbox_source(std::string_view source,
                                                      std::string& out) {
  Scratch scratch;
  std::string& wrapped = scratch.wrapped;
  out.clear();
  auto parsed = parse_source(source, wrapped, scratch.tokens);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  ps::Expr& expression = *parsed;
  const bool may_nest_too_deep = expression.height > kHeightWithinNesting;
  out.reserve(source.size() * kReservedGrowth + 64);
  if (!write_sandboxed_source(expression, kWrapperPrefixLength, out)) {
    // Refused: which message wins depends on the rewrite's visiting order,
    // so the rewrite itself says why.
    SandboxTransformer transformer(kWrapperPrefixLength);
    transformer.visit_expr(expression);
    if (transformer.error()) return std::unexpected(*transformer.error());
    out = ps::generate_source(expression);
  }
  if (const size_t at = may_nest_too_deep ? too_deep_at(out) : std::string_view::npos;
      at != std::string_view::npos) {
    std::string message = too_deep_message(source, out, at);
    out.clear();
    return std::unexpected(std::move(message));
  }
  return {};
}

std::expected<std::string, std::string> sandbox_source(std::string_view source) {
  std::string out;
  auto written = write_sandbox_source(source, out);
  if (!written) return std::unexpected(std::move(written).error());
  return out;
}

}  // namespace dravo::sandbox
