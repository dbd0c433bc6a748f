/*
 * Supplies the text helpers of the source-model walk: line-break detection, character widths,
 * re-indentation of formatted Python inside "{{ }}" expressions, the language of `script` and
 * `style` bodies from their `type` attribute, and the handling of comments written inside end
 * tags. render_template_expression builds on indent_python_lines, which tokenizes the text to find
 * lines that begin inside string literals so their columns stay untouched. scan_end_tag_comments
 * threads the suppression state through an end tag's comments in source order and appends
 * protected ranges, while register_end_tag_comments hands the same comments to a caller-supplied
 * association callback.
 */
#include "formatter/source_scan.h"

#include <algorithm>
#include <array>

#include "formatter/stable_order.h"
#include "formatter/suppression.h"
#include "python_syntax/tokenizer.h"

namespace dravo::formatter {

const char* embedded_region_kind_text(EmbeddedRegionKind kind) {
  return kind == EmbeddedRegionKind::ScriptBody ? "script-body" : "style-body";
}

const char* embedded_language_text(EmbeddedLanguage language) {
  switch (language) {
    case EmbeddedLanguage::JavaScript: return "javascript";
    case EmbeddedLanguage::Css: return "css";
    // Unsupported and any other language give nullptr, so callers must check before printing.
    default: return nullptr;
  }
}

// Only the first break counts: for "a\rb\r\n" the break at 1 is a CR not followed by LF, so the
// result is "\r" although a CRLF comes later; text with no break falls back to "\n".
std::string_view document_newline(std::string_view text) {
  const size_t at = find_line_break(text);
  if (at == std::string_view::npos || text[at] == '\n') return "\n";
  if (at + 1 < text.size() && text[at + 1] == '\n') return "\r\n";
  return "\r";
}

bool has_line_break(std::string_view text) { return find_line_break(text) != std::string_view::npos; }

std::expected<size_t, FormatError> expression_suffix_width(std::string_view text, size_t position) {
  // A position inside a multibyte character fails with an empty range at that byte, before any
  // counting.
  if (!is_char_boundary(text, position)) {
    const auto at = static_cast<uint32_t>(position);
    return std::unexpected(FormatError::make(FormatErrorKind::Invariant,
                                             "expression suffix is not valid UTF-8 source",
                                             ByteRange{at, at}));
  }
  std::string_view rest = text.substr(position);
  // With no break, npos makes substr take the rest, so the width runs to the text end, and a
  // position at the end gives 0; the width is in characters, not bytes.
  const size_t stop = find_line_break(rest);
  return count_chars(rest.substr(0, stop));
}

namespace {

// For each line of `text` ("\n" breaks only), whether it begins inside a
// string literal token. When the text does not tokenize, none does.
std::vector<bool> lines_inside_strings(std::string_view text) {
  // One entry per "\n"-separated line, so the caller must normalise CR breaks first or these
  // indices drift from its own line split.
  std::vector<bool> inside(std::count(text.begin(), text.end(), '\n') + 1, false);
  auto tokens = python_syntax::tokenize(text);
  // On a tokenize failure no line is marked, so every line gets indented.
  if (!tokens) return inside;
  size_t line = 0;
  size_t scanned = 0;
  for (const auto& token : *tokens) {
    using K = python_syntax::TokenKind;
    const bool literal = token.kind == K::kString || token.kind == K::kFStringMiddle ||
                         token.kind == K::kTStringMiddle;
    // `scanned` walks every byte up to each token's end, gaps between tokens included, so `line`
    // always counts every newline seen so far; only a newline at or after the start of a literal
    // token marks the following line as beginning inside that string.
    for (; scanned < token.range.end && scanned < text.size(); ++scanned) {
      if (text[scanned] != '\n') continue;
      ++line;
      if (literal && scanned >= token.range.start && line < inside.size()) inside[line] = true;
    }
  }
  return inside;
}

}  // namespace

std::string indent_python_lines(std::string_view formatted, size_t pad, std::string_view newline,
                                bool pad_first_line) {
  // One line holds no string that runs over lines: only the first line's pad.
  if (find_line_break(formatted) == std::string_view::npos) {
    std::string out;
    // Empty input stays empty even when the first line should be padded.
    if (formatted.empty()) return out;
    if (pad_first_line) out.assign(pad, ' ');
    out += formatted;
    return out;
  }
  // Normalising first keeps the token ranges of lines_inside_strings aligned with the lines
  // for_each_line yields; the output is joined with `newline`, so all its breaks become that one
  // sequence.
  const std::string normalized = normalize_newlines(formatted);
  const std::vector<bool> inside = lines_inside_strings(normalized);
  const std::string spaces(pad, ' ');
  std::string out;
  size_t index = 0;
  for_each_line(normalized, [&](std::string_view line) {
    if (index > 0) out += newline;
    // Blank lines get the pad too: "(\n  a\n\n  + b\n)" with pad 2 turns the empty line into two
    // spaces; the first line is padded only when pad_first_line is set, and a line beginning
    // inside a string gets nothing.
    if ((index > 0 || pad_first_line) && !(index < inside.size() && inside[index])) out += spaces;
    out += line;
    ++index;
  });
  return out;
}

std::string render_template_expression(std::string_view formatted, size_t indent,
                                       std::string_view newline, bool block) {
  // The inline form trims the text; the block form keeps it as is, indents it two past `indent`
  // and closes at `indent`, so ("a + b", 2, "\r\n", true) gives "{{\r\n    a + b\r\n  }}".
  if (!block && !has_line_break(formatted)) {
    std::string out = "{{ ";
    out += trim_white_space(formatted);
    out += " }}";
    return out;
  }
  std::string out = "{{";
  out += newline;
  out += indent_python_lines(formatted, indent + 2, newline, true);
  out += newline;
  out.append(indent, ' ');
  out += "}}";
  return out;
}

namespace {

// Compared by exact match against the trimmed, lowercased `type` value, so a value with parameters
// such as "; charset=utf-8" matches none of these.
constexpr std::array<std::string_view, 17> kScriptTypes = {
    "module",
    "application/ecmascript", "application/javascript", "application/x-ecmascript",
    "application/x-javascript", "text/ecmascript", "text/javascript", "text/javascript1.0",
    "text/javascript1.1", "text/javascript1.2", "text/javascript1.3", "text/javascript1.4",
    "text/javascript1.5", "text/jscript", "text/livescript", "text/x-ecmascript",
    "text/x-javascript",
};

}  // namespace

std::optional<EmbeddedClass> classify_embedded_region(
    std::string_view tag_name, const syntax_tree::List<syntax_tree::HtmlAttr>& attributes) {
  EmbeddedClass result{};
  // Tag names compare case-insensitively; any tag other than script or style is not an embedded
  // region.
  if (ascii_iequals(tag_name, "script")) {
    result = {EmbeddedRegionKind::ScriptBody, EmbeddedLanguage::JavaScript};
  } else if (ascii_iequals(tag_name, "style")) {
    result = {EmbeddedRegionKind::StyleBody, EmbeddedLanguage::Css};
  } else {
    return std::nullopt;
  }
  const syntax_tree::HtmlAttr* type = nullptr;
  for (const auto& attr : attributes) {
    if (!ascii_iequals(attr.key.content(), "type")) continue;
    // A second `type` attribute makes the language Unsupported at once, whatever either value
    // says.
    if (type) {
      result.language = EmbeddedLanguage::Unsupported;
      return result;
    }
    type = &attr;
  }
  if (!type) return result;
  // A `type` whose kind is not Static yields Unsupported whatever it holds.
  if (type->kind != syntax_tree::HtmlAttrKind::Static) {
    result.language = EmbeddedLanguage::Unsupported;
    return result;
  }
  // A `type` without a value, or whose value trims to empty, keeps the tag's default language.
  if (!type->inner_value) return result;
  const std::string value = ascii_lower(trim_html_space(type->inner_value->content()));
  if (value.empty()) return result;
  bool known;
  if (result.kind == EmbeddedRegionKind::StyleBody) {
    // Style bodies accept only "text/css" after trimming and lowercasing, so "TEXT/CSS" passes and
    // "text/scss" does not.
    known = value == "text/css";
  } else {
    known = std::find(kScriptTypes.begin(), kScriptTypes.end(), value) != kScriptTypes.end();
  }
  if (!known) result.language = EmbeddedLanguage::Unsupported;
  return result;
}

std::expected<void, FormatError> scan_end_tag_comments(const syntax_tree::HtmlEndTag& end_tag,
                                                       uint32_t offset, bool enabled,
                                                       std::vector<ProtectedRange>& protected_ranges) {
  std::vector<const syntax_tree::Comment*> comments;
  for (const auto& c : end_tag.comments) comments.push_back(&c);
  // Comments are visited by start index whatever their stored order, so the gaps between them are
  // protected left to right.
  stable_order(comments.begin(), comments.end(), [](const auto* a, const auto* b) {
    return a->token.start_index() < b->token.start_index();
  });
  // Ranges are appended to the caller's vector, shifted by `offset` into document positions, with
  // the last field always false.
  auto protect = [&](size_t start, size_t end) {
    protected_ranges.push_back(ProtectedRange{static_cast<uint32_t>(start + offset),
                                              static_cast<uint32_t>(end + offset), false});
  };
  size_t cursor = end_tag.name.end_index();
  for (const auto* comment : comments) {
    // The gap before a comment is protected under the state in force before it, so the gap before
    // a "fmt: on" is still protected.
    if (!enabled) protect(cursor, comment->token.start_index());
    const std::string_view value = trim_white_space(comment->value.content());
    if (value == "fmt: off" || value == "fmt: on") {
      // The call yields the new enabled state or its error; the directive comment itself is not
      // added as a range here.
      auto state = apply_suppression_directive(*comment, offset, enabled);
      if (!state) return std::unexpected(std::move(state.error()));
      enabled = *state;
    } else if (value == "fmt: skip") {
      // This fails in either state; ranges already appended for earlier gaps stay in the vector.
      return std::unexpected(FormatError::make(
          FormatErrorKind::Suppression, "'fmt: skip' inside an end tag has no formatting target",
          ByteRange{static_cast<uint32_t>(comment->token.start_index() + offset),
                    static_cast<uint32_t>(comment->token.end_index() + offset)}));
    } else if (!enabled) {
      protect(comment->token.start_index(), comment->token.end_index());
    }
    cursor = comment->token.end_index();
  }
  // Still disabled after the last comment, the rest of the tag up to but not including its last
  // byte is protected; for the 29-byte test tag without comments that is 5..28. A cursor on that
  // byte yields an empty range.
  if (!enabled && end_tag.token.end_index() > 0) {
    const size_t before_close = end_tag.token.end_index() - 1;
    if (cursor <= before_close) protect(cursor, before_close);
  }
  return {};
}

std::expected<void, FormatError> register_end_tag_comments(const syntax_tree::HtmlEndTag& end_tag,
                                                           uint32_t offset,
                                                           const AssociateEndTagComment& associate) {
  const Span owner{static_cast<uint32_t>(end_tag.token.start_index() + offset),
                   static_cast<uint32_t>(end_tag.token.end_index() + offset)};
  const Span name{static_cast<uint32_t>(end_tag.name.start_index() + offset),
                  static_cast<uint32_t>(end_tag.name.end_index() + offset)};
  // Comments go in stored order, not sorted, and the first failure is returned at once, so later
  // comments are never associated.
  for (const auto& comment : end_tag.comments) {
    auto done = associate(comment, offset, owner, name);
    if (!done) return done;
  }
  return {};
}

ControlTagKind control_tag_kind(std::string_view name) {
  // Every control tag name has the "d-" prefix.
  if (!name.starts_with("d-")) return ControlTagKind::Other;
  // Matching is exact and case-sensitive, so "D-IF" gives Other.
  if (name == "d-if") return ControlTagKind::If;
  if (name == "d-elif") return ControlTagKind::Elif;
  if (name == "d-else") return ControlTagKind::Else;
  if (name == "d-for") return ControlTagKind::For;
  if (name == "d-empty") return ControlTagKind::Empty;
  return ControlTagKind::Other;
}

FormatError verbatim_body_error(uint32_t start, uint32_t end) {
  return FormatError::make(FormatErrorKind::Invariant, "verbatim body is not valid UTF-8 source",
                           ByteRange{start, end});
}

// The error has no byte range, only the message with the parser's display text appended.
FormatError nested_template_error(std::string_view parse_error_display) {
  return FormatError::make(
      FormatErrorKind::Verification,
      fill_message("nested template parsed in the outer document but not in the formatter: {}",
                   parse_error_display));
}

}  // namespace dravo::formatter
