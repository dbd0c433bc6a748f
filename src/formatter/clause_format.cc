/*
 * Rewrites the Python inside a start tag's attribute values: `d-for` clauses, the `each` of a
 * `d-for` tag, the `data` binding of `d-fill`, expression attributes and `#d-key`, each laid out
 * for the tag's indentation. A clause is not valid Python by itself, so it is wrapped in a
 * generator expression, formatted by the Python expression formatter and cut back out between the
 * `for` keyword and the closing parenthesis. Formatting results are memoized while a
 * PythonFormatMemo is current. The output is a list of SourceEdit proposals over inner value
 * ranges; values that overlap a protected range, or that could not be written back inside their
 * quotes, are left alone.
 */
#include "formatter/clause_format.h"

#include <optional>
#include <string>

#include "formatter/line_width.h"
#include "formatter/python_expression.h"
#include "formatter/python_formatter.h"
#include "formatter/python_projection.h"
#include "formatter/source_scan.h"
#include "formatter/text_util.h"
#include "python_syntax/generator.h"
#include "python_syntax/parser.h"
#include "python_syntax/unicode.h"

namespace dravo::formatter {
namespace {

namespace ps = python_syntax;

// Every inconsistency found when reading a formatted wrapper back is reported as a Verification
// error built here.
FormatError verification(std::string message) {
  return FormatError::make(FormatErrorKind::Verification, std::move(message));
}

// The characters of `key="` and `"` around a value.
size_t attribute_frame(std::string_view key) { return count_chars(key) + 3; }

// The newline before ")" keeps a trailing `#` comment in the clause from swallowing the closing
// parenthesis.
std::string for_wrapper(std::string_view clause, std::string_view newline) {
  std::string out = "(None for ";
  out += clause;
  out += newline;
  out += ")";
  return out;
}

// The fill-data binding in its canonical shape: on one line when that fits
// as the value of the attribute at `at` with `frame` characters around it.
std::optional<std::string> format_fill_data(const syntax_tree::HtmlAttr& attr, PieceIndent at,
                                            size_t frame) {
  // Attributes without a parsed fill-data pattern get no rewrite.
  if (!attr.fill_data_pattern) return std::nullopt;
  const auto& pattern = *attr.fill_data_pattern;
  // A pattern bound as a whole is kept as its single name.
  if (pattern.whole) return std::string(pattern.whole->content());
  std::vector<std::string> items;
  for (const auto& field : pattern.fields) {
    // A field whose source and target are the same is written once; otherwise it becomes `source
    // as target`, e.g. `{a, b as c, **rest}`.
    if (field.source.content() == field.target.content())
      items.push_back(std::string(field.source.content()));
    else
      items.push_back(std::string(field.source.content()) + " as " +
                      std::string(field.target.content()));
  }
  if (pattern.rest) items.push_back("**" + std::string(pattern.rest->content()));
  std::string one_line = "{";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) one_line += ", ";
    one_line += items[i];
  }
  one_line += "}";
  // The one-line form is used when it fits with the attribute's frame; otherwise each item goes on
  // its own two-space line with a trailing comma.
  if (at.fits_laid_out(one_line, frame)) return one_line;
  std::string multi = "{\n  ";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) multi += ",\n  ";
    multi += items[i];
  }
  multi += ",\n}";
  return multi;
}

std::expected<std::optional<std::string>, FormatError> format_clause_once(std::string_view clause,
                                                                          size_t budget,
                                                                          std::string_view newline);

// Remembered while a PythonFormatMemo lives.
std::expected<std::optional<std::string>, FormatError> format_clause(std::string_view clause, size_t budget,
                                                                     std::string_view newline) {
  // Without a current memo every call formats afresh; with one, the result is keyed on the clause,
  // budget and newline.
  PythonFormatMemo* memo = PythonFormatMemo::current();
  if (!memo) return format_clause_once(clause, budget, newline);
  return memo->clauses.remember(memo->buffered_key(clause, budget, newline),
                                [&] { return format_clause_once(clause, budget, newline); });
}

// The clause without its surrounding white space when its generator, read
// as `parsed` off `wrapper`, is already laid out on one line as the
// expression formatter lays it out, and that line fits: formatting would
// give the generator back on that line, and the clause cut out of it is
// this text.
std::optional<std::string> clause_already_laid_out(std::string_view clause, std::string_view wrapper,
                                                   const ps::ParsedExpression& parsed, size_t budget) {
  // A generator with a comment token is never taken as already laid out.
  if (has_comment_token(parsed.tokens)) return std::nullopt;
  const std::string_view trimmed = trim_white_space(clause);
  std::string laid_out = "(None for ";
  laid_out += trimmed;
  laid_out += ')';
  // The expression formatter's call takes five characters of the line
  // width, which is budget + 2.
  if (count_chars(laid_out) + 3 > budget) return std::nullopt;
  // The clause counts as laid out only if the flat text of the parsed generator equals this
  // one-line text exactly, e.g. clause "x in xs" gives "(None for x in xs)", 18 characters, which
  // needs a budget of at least 21.
  const auto flat = flat_expression_text(wrapper, parsed.expression);
  if (!flat || *flat != laid_out) return std::nullopt;
  // The projection of this reading is kept so later work on the same wrapper can reuse it.
  keep_parsed_projection(wrapper, project_parsed_python(wrapper, parsed));
  return std::string(trimmed);
}

// The clause is formatted inside a generator expression and cut back out.
std::expected<std::optional<std::string>, FormatError> format_clause_once(std::string_view clause,
                                                                          size_t budget,
                                                                          std::string_view newline) {
  const std::string wrapper = for_wrapper(clause, newline);
  auto parsed = parse_expression_leniently(wrapper);
  // A clause carrying comment directives is returned as nullopt, leaving the value as written.
  if (parsed && scan_python_comment_directives(wrapper, parsed->tokens)) return std::nullopt;
  if (!parsed) {
    return std::unexpected(verification(fill_message(
        "Dravo accepted a d-for clause that the formatter provider rejected: {}", parsed.error().render())));
  }
  // When the clause is already in canonical one-line form its trimmed text is returned without
  // formatting or re-verifying.
  if (auto same = clause_already_laid_out(clause, wrapper, *parsed, budget)) return same;
  // Comments are collected before formatting so the result can be checked to carry the same ones.
  const auto comments = collect_expression_comments(wrapper, parsed->tokens);
  auto formatted = format_python_expression(wrapper, *parsed, budget, newline);
  if (!formatted) return std::unexpected(std::move(formatted.error()));
  // A wrapper that comes back as it was reads as it did above; one that the
  // expression formatter has just read back leniently is not read again.
  const ps::ParsedExpression* reparsed = &*parsed;
  std::optional<std::expected<ps::ParsedExpression, ps::SyntaxError>> own;
  PythonFormatMemo* memo = PythonFormatMemo::current();
  // A formatted text that differs from the wrapper is re-read, reusing the memo's last lenient
  // reading when it is of exactly this text instead of parsing again.
  if (*formatted != wrapper && memo && memo->last_reading && memo->last_reading_text == *formatted) {
    reparsed = &*memo->last_reading;
  } else if (*formatted != wrapper) {
    own = parse_expression_leniently(*formatted);
    if (!*own) {
      return std::unexpected(verification(fill_message(
          "Python expression provider returned an invalid d-for wrapper: {}", own->error().render())));
    }
    reparsed = &**own;
  }
  const ps::Token* for_keyword = nullptr;
  const ps::Token* close = nullptr;
  // The first `for` name token starts the clause; the loop overwrites `close` each time, so it
  // ends up at the last ")" token.
  for (const auto& t : reparsed->tokens) {
    if (!for_keyword && t.kind == ps::TokenKind::kName && t.text(*formatted) == "for") for_keyword = &t;
    if (t.kind == ps::TokenKind::kOperator && t.op == ps::Op::kRParen) close = &t;
  }
  if (!for_keyword) return std::unexpected(verification("Python provider removed the d-for keyword"));
  if (!close) return std::unexpected(verification("Python provider removed the d-for close"));
  const uint32_t from = for_keyword->range.end;
  const uint32_t to = close->range.start;
  // The cut must be non-empty-ordered and fall on UTF-8 boundaries, or slicing could split a
  // character.
  if (to < from || !is_char_boundary(*formatted, from) || !is_char_boundary(*formatted, to)) {
    return std::unexpected(verification("Python provider returned invalid d-for token ranges"));
  }
  const std::string result(trim_white_space(std::string_view(*formatted).substr(from, to - from)));
  // The check wrapper uses "\n"; it equals the original wrapper only when the trimmed result is
  // the clause as given and the document newline is "\n", in which case the earlier parse already
  // covers it.
  const std::string check = for_wrapper(result, "\n");
  // The clause's own wrapper reads as it did above.
  if (check == wrapper) return result;
  auto checked = parse_expression_leniently(check);
  if (!checked) {
    return std::unexpected(verification(fill_message(
        "Python expression provider returned an invalid d-for clause: {}", checked.error().render())));
  }
  // The re-read clause must have the same comparable syntax tree as the original, so formatting
  // changes only layout.
  if (ps::comparable_form(checked->expression) != ps::comparable_form(parsed->expression)) {
    return std::unexpected(verification("Python expression provider changed the d-for syntax tree"));
  }
  if (!python_comments_equal(comments, collect_expression_comments(check, checked->tokens))) {
    return std::unexpected(verification("Python expression provider changed d-for comments"));
  }
  return result;
}

// A quote character not escaped by an odd run of backslashes.
bool has_unescaped_quote(std::string_view text, char32_t quote) {
  // The quote is encoded as UTF-8 so multi-byte quote characters can be matched by byte
  // comparison.
  std::string q;
  ps::append_utf8(q, quote);
  size_t backslashes = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A quote counts only after an even run of backslashes: in `a\"` it is escaped, in `a\\"` it
    // is not.
    if (text.compare(i, q.size(), q) == 0 && backslashes % 2 == 0) return true;
    backslashes = text[i] == '\\' ? backslashes + 1 : 0;
  }
  return false;
}

bool unsafe_unquoted(std::string_view text) {
  // A value containing "/", "=", ">" or any white space is rejected for an unquoted attribute,
  // since it could break the tag's syntax.
  if (text.find_first_of("/=>") != std::string_view::npos) return true;
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    const int32_t cp = ps::decode_utf8(text, i, &len);
    if (is_white_space(cp)) return true;
    i += len;
  }
  return false;
}

}  // namespace

// The budget is the width left on a line one level deeper than `indent` after the `key="` and `"`
// frame, e.g. 8 characters for key `d-for`.
size_t attribute_width_budget(size_t indent, std::string_view key) {
  return PieceIndent(indent).nested().width_after(attribute_frame(key));
}

std::expected<void, FormatError> format_for_clause(std::string_view document, uint32_t offset,
                                                   const syntax_tree::HtmlStartTag& tag, size_t indent,
                                                   const std::vector<ProtectedRange>& protected_ranges,
                                                   std::vector<SourceEdit>& proposals) {
  // Uses the newline detected in the document itself.
  return format_for_clause(document, offset, tag, indent, protected_ranges, proposals,
                           document_newline(document));
}

std::expected<void, FormatError> format_for_clause(std::string_view document, uint32_t offset,
                                                   const syntax_tree::HtmlStartTag& tag, size_t indent,
                                                   const std::vector<ProtectedRange>& protected_ranges,
                                                   std::vector<SourceEdit>& proposals,
                                                   std::string_view newline) {
  // Builds the overlap index from the given ranges, then defers to the overload that shares an
  // index.
  ProtectedOverlaps protect(protected_ranges);
  return format_for_clause(document, offset, tag, indent, protect, proposals, newline);
}

std::expected<void, FormatError> format_for_clause(std::string_view /*document*/, uint32_t offset,
                                                   const syntax_tree::HtmlStartTag& tag, size_t indent,
                                                   ProtectedOverlaps& protect,
                                                   std::vector<SourceEdit>& proposals,
                                                   std::string_view newline) {
  for (const auto& attr : tag.attrs) {
    if (!attr.inner_value) continue;
    // Inner value indices are relative to the tag's text; adding `offset` gives document positions
    // for the overlap check and the edit.
    const auto start = static_cast<uint32_t>(attr.inner_value->start_index() + offset);
    const auto end = static_cast<uint32_t>(attr.inner_value->end_index() + offset);
    if (protect.overlaps(start, end)) continue;

    const std::string_view key = attr.key.content();
    const std::string_view inner = attr.inner_value->content();
    // Values are laid out one nesting level deeper than the tag's indentation.
    const PieceIndent at = PieceIndent(indent).nested();
    const size_t frame = attribute_frame(key);
    const size_t budget = attribute_width_budget(indent, key);
    std::optional<std::string> text;
    if (ascii_iequals(key, "d-for") ||
        (ascii_iequals(tag.name.content(), "d-for") && ascii_iequals(key, "each"))) {
      // lay_out_value supplies the width to try, and the clause formatter is run at that width.
      auto clause = lay_out_value(at, frame, budget, [&](size_t width) {
        return format_clause(inner, width, newline);
      });
      if (!clause) return std::unexpected(std::move(clause.error()));
      text = std::move(*clause);
    } else if (ascii_iequals(tag.name.content(), "d-fill") && ascii_iequals(key, "data")) {
      text = format_fill_data(attr, at, frame);
    } else if (attr.kind == syntax_tree::HtmlAttrKind::Expression || ascii_iequals(key, "#d-key")) {
      // Expressions that the expression formatter leaves as written produce no edit.
      if (leaves_python_expression_as_written(inner)) continue;
      auto formatted = lay_out_python_expression(inner, at, frame, budget, newline);
      if (!formatted) return std::unexpected(std::move(formatted.error()));
      text = std::move(*formatted);
    }
    // A nullopt result, from an unknown key, a fill-data attribute without a pattern or a
    // directive-carrying clause, means no edit.
    if (!text) continue;
    // A rewritten value is dropped rather than proposed when it could not stand in its attribute:
    // unquoted values must stay free of delimiters, quoted ones must not contain an unescaped copy
    // of their quote.
    if (!attr.quote_char) {
      if (unsafe_unquoted(*text)) continue;
    } else if (has_unescaped_quote(*text, *attr.quote_char)) {
      continue;
    }
    // Continuation lines of the formatted text are indented two columns past the tag's
    // indentation, and the edit replaces only the inner value, leaving the quotes in place.
    proposals.push_back(SourceEdit{indent_python_lines(*text, indent + 2, newline, false), start, end});
  }
  return {};
}

}  // namespace dravo::formatter
