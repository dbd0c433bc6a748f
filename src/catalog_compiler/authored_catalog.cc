/*
 * Parses an authored Fluent catalog into sorted message and term tables and maps its nodes back to
 * source positions for diagnostics. parse_authored_catalog rejects raw bidi controls, syntax
 * errors, junk, repeated definitions and bidi controls written as string-literal escapes. It
 * checks entries in source order so the earliest fault in the text is the one reported. The span
 * helpers turn expression nodes into byte ranges, either by scanning the real source or, for
 * layout text, by rebuilding call ends from argument spans. LineIndex, offset_to_line_column and
 * the error helpers turn those ranges into paths, lines and columns on I18nError.
 */
#include "catalog_compiler/authored_catalog.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/json_utf8.h"
#include "common/sha256.h"
#include "fluent/parser.h"

namespace dravo::i18n {
namespace {

using fluent::InlineExpression;
using fluent::Span;

// True for the Unicode bidi formatting characters: the Arabic letter mark, the left-to-right and
// right-to-left marks, the embeddings and overrides U+202A to U+202E, and the isolates U+2066 to
// U+2069.
bool is_bidi_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The offset and length of the first raw bidi control, if any.
std::optional<Span> find_raw_bidi_control(std::string_view text) {
  // Bytes that do not decode as UTF-8 (length 0) are stepped over one at a time, so malformed
  // input neither stops the scan nor matches.
  for (size_t pos = 0; pos < text.size();) {
    json::DecodedChar c = json::decode_utf8(text, pos);
    if (c.length == 0) {
      ++pos;
      continue;
    }
    if (is_bidi_control(c.code_point)) return Span{pos, pos + c.length};
    pos += c.length;
  }
  return std::nullopt;
}

// The code points of the Unicode White_Space property, from the ASCII controls U+0009 to U+000D
// through the ideographic space.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length of the white-space character at pos, or 0.
size_t white_space_at(std::string_view text, size_t pos) {
  json::DecodedChar c = json::decode_utf8(text, pos);
  return c.length != 0 && is_white_space(c.code_point) ? c.length : 0;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    size_t n = white_space_at(text, 0);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  // Trailing characters come off one whole UTF-8 sequence at a time; the sequence decoded from the
  // lead byte must reach exactly to the end, so an invalid or truncated tail stops trimming
  // instead of being cut inside.
  while (!text.empty()) {
    // Step back to the start of the last character.
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (white_space_at(text, start) != text.size() - start) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// The start and end of the text always count as boundaries and offsets past the end never do;
// elsewhere an offset is a boundary unless it lands on a UTF-8 continuation byte.
bool is_char_boundary(std::string_view text, size_t offset) {
  if (offset == 0 || offset >= text.size()) return offset <= text.size();
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

I18nError source_map_error(std::string message) {
  return i18n_error("I18N_INTERNAL_SOURCE_MAP", std::move(message));
}

// Just after the ")" that closes the call whose "(" follows position p.
I18nResult<size_t> scan_call(std::string_view source, size_t p) {
  const size_t begin = p;
  // Only ASCII space, tab, newline, form feed and carriage return may separate the callee from its
  // "("; begin is kept for the error text.
  while (p < source.size() && (source[p] == ' ' || source[p] == '\t' || source[p] == '\n' ||
                               source[p] == '\f' || source[p] == '\r'))
    ++p;
  if (p >= source.size() || source[p] != '(')
    return std::unexpected(
        source_map_error("expected call parenthesis after byte " + std::to_string(begin)));
  // Depth counts parentheses outside string literals; inside a string a backslash skips the next
  // byte and a quote ends it. Example: from just after the name in FN($a, ")"), the quoted ")" is
  // skipped and the result is one past the final ")".
  int depth = 0;
  bool in_string = false;
  for (; p < source.size(); ++p) {
    char c = source[p];
    if (in_string) {
      if (c == '\\') ++p;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return std::unexpected(source_map_error("unbalanced call parenthesis"));
      // The ")" that brings depth back to zero closes the call, and the offset just after it is
      // returned.
      if (--depth == 0) return p + 1;
    }
  }
  return std::unexpected(
      source_map_error("unterminated call after byte " + std::to_string(begin)));
}

// Forward declaration, since expression_recorded_end and inline_recorded_end call each other
// through nested placeables.
size_t inline_recorded_end(const InlineExpression& expression);

// The end of a pattern element as the tree records it, for select ends.
size_t element_recorded_end(const fluent::PatternElement& element);

// For a select, the recorded end is that of the last element of the last variant; no variants, or
// an empty last variant, gives 0.
size_t expression_recorded_end(const fluent::Expression& expression) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    if (select->variants.empty() || select->variants.back().value.elements.empty()) return 0;
    return element_recorded_end(select->variants.back().value.elements.back());
  }
  return inline_recorded_end(std::get<InlineExpression>(expression.value));
}

// The recorded end is where the tree's last stored token ends, not the full source text: a string
// literal ends before its closing quote and a function reference ends at its name, without its
// arguments.
size_t inline_recorded_end(const InlineExpression& expression) {
  return std::visit(
      [](const auto& node) -> size_t {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, fluent::StringLiteral> ||
                      std::is_same_v<T, fluent::NumberLiteral>) {
          return node.value.end();
        } else if constexpr (std::is_same_v<T, fluent::VariableReference> ||
                             std::is_same_v<T, fluent::FunctionReference>) {
          return node.id.name.end();
        } else if constexpr (std::is_same_v<T, fluent::MessageReference> ||
                             std::is_same_v<T, fluent::TermReference>) {
          return node.attribute ? node.attribute->name.end() : node.id.name.end();
        } else {
          return expression_recorded_end(*node.expression);
        }
      },
      expression.value);
}

size_t element_recorded_end(const fluent::PatternElement& element) {
  if (const auto* text = std::get_if<fluent::TextElement>(&element)) return text->value.end();
  return expression_recorded_end(*std::get<fluent::Placeable>(element).expression);
}

// Accepts a range only when it is ordered, lies inside the source and both ends sit on character
// boundaries; anything else becomes I18N_INTERNAL_SOURCE_MAP naming both offsets.
I18nResult<Span> checked_span(std::string_view source, size_t start, size_t end) {
  if (start <= end && end <= source.size() && is_char_boundary(source, start) &&
      is_char_boundary(source, end))
    return Span{start, end};
  return std::unexpected(source_map_error("invalid operation range " + std::to_string(start) +
                                          ".." + std::to_string(end)));
}

// The end of a call on a diagnostic layout: one byte after the last
// argument (or after the callee's name when there is none).
I18nResult<size_t> layout_call_end(const fluent::CallArguments& arguments, size_t name_end,
                                   std::string_view source) {
  // Takes the last named argument when there is one, else the last positional one.
  const InlineExpression* last = nullptr;
  if (!arguments.named.empty()) last = &arguments.named.back().value;
  else if (!arguments.positional.empty()) last = &arguments.positional.back();
  // With no arguments the call is taken as "()" right after the name: a name ending at byte 5
  // gives a call end of 7.
  if (!last) return name_end + 2;
  auto span = locate_expression_span(*last, source, true);
  if (!span) return std::unexpected(std::move(span.error()));
  // One byte past the last argument's span accounts for the ")" that the layout places immediately
  // after it.
  return span->end + 1;
}

// Gives the full source range of an inline expression, including delimiters the tree leaves out;
// layout selects layout_call_end instead of scanning the text for call parentheses.
I18nResult<Span> raw_inline_span(const InlineExpression& expression, std::string_view source,
                                 bool layout) {
  using R = I18nResult<Span>;
  return std::visit(
      [&](const auto& node) -> R {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, fluent::StringLiteral>) {
          if (node.value.start() == 0)
            return std::unexpected(source_map_error("string literal has no opening quote"));
          // The recorded value excludes the quotes, so the range widens by one byte each side: for
          // "ab" with its value at 11..13 the result is 10..14.
          return Span{node.value.start() - 1, node.value.end() + 1};
        } else if constexpr (std::is_same_v<T, fluent::NumberLiteral>) {
          return Span{node.value.start(), node.value.end()};
        } else if constexpr (std::is_same_v<T, fluent::VariableReference>) {
          // The recorded name excludes the "$", so the range starts one byte earlier; a name at
          // offset 0 has no room for it.
          if (node.id.name.start() == 0)
            return std::unexpected(source_map_error("variable has no dollar sign"));
          return Span{node.id.name.start() - 1, node.id.name.end()};
        } else if constexpr (std::is_same_v<T, fluent::MessageReference>) {
          return Span{node.id.name.start(),
                      node.attribute ? node.attribute->name.end() : node.id.name.end()};
        } else if constexpr (std::is_same_v<T, fluent::TermReference>) {
          // The range begins at the "-" before the name and, when arguments are present, extends
          // past the ")" of the argument list.
          if (node.id.name.start() == 0)
            return std::unexpected(source_map_error("term has no leading hyphen"));
          size_t end = node.attribute ? node.attribute->name.end() : node.id.name.end();
          if (node.arguments) {
            auto call_end = layout ? layout_call_end(*node.arguments, end, source)
                                   : scan_call(source, end);
            if (!call_end) return std::unexpected(std::move(call_end.error()));
            end = *call_end;
          }
          return Span{node.id.name.start() - 1, end};
        } else if constexpr (std::is_same_v<T, fluent::FunctionReference>) {
          auto call_end = layout ? layout_call_end(node.arguments, node.id.name.end(), source)
                                 : scan_call(source, node.id.name.end());
          if (!call_end) return std::unexpected(std::move(call_end.error()));
          return Span{node.id.name.start(), *call_end};
        } else {
          // A nested placeable takes the range of its inner expression, which for a select runs
          // from the selector to the end of its last variant.
          return locate_expression_span(*node.expression, source, layout);
        }
      },
      expression.value);
}

bool visit_inline(const InlineExpression& expression, const InlineVisitor& visit);

// Positional arguments are visited before named ones, and a false from any nested visit stops the
// walk at once.
bool visit_arguments(const fluent::CallArguments& arguments, const InlineVisitor& visit) {
  for (const InlineExpression& argument : arguments.positional)
    if (!visit_inline(argument, visit)) return false;
  for (const fluent::NamedArgument& argument : arguments.named)
    if (!visit_inline(argument.value, visit)) return false;
  return true;
}

// Pre-order walk: the visitor sees the expression first, and a false return stops the walk before
// its arguments or nested expression are reached.
bool visit_inline(const InlineExpression& expression, const InlineVisitor& visit) {
  if (!visit(expression)) return false;
  if (const auto* call = std::get_if<fluent::FunctionReference>(&expression.value))
    return visit_arguments(call->arguments, visit);
  // A term reference without arguments has nothing further to visit.
  if (const auto* term = std::get_if<fluent::TermReference>(&expression.value))
    return !term->arguments || visit_arguments(*term->arguments, visit);
  if (const auto* nested = std::get_if<fluent::Placeable>(&expression.value))
    return walk_expression(*nested->expression, visit);
  return true;
}

// The error spans the whole raw comment line holding the declaration and carries the entry id as
// its message id.
I18nError param_declaration_error(std::string_view code, std::string message,
                                  const CatalogRecord& catalog, std::string_view entry_id,
                                  const fluent::SourceText& line) {
  return located_error(code, std::move(message), catalog, line.start(), line.end(), entry_id);
}

// Exact, case-sensitive match against the five accepted type names.
bool is_param_type(std::string_view type) {
  return type == "str" || type == "int" || type == "Slot" || type == "Decimal" ||
         type == "datetime";
}

// Non-empty and only ASCII letters, digits and underscores; a leading digit is allowed.
bool is_param_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_';
    if (!ok) return false;
  }
  return true;
}

// Checks the decoded string literals of a message's or term's value and
// attributes.
template <typename Entry>
I18nResult<void> check_entry_strings(const Entry& entry, const CatalogRecord& catalog,
                                     std::string_view message_id) {
  // A message's value is optional and is checked only when present, while a term's value is always
  // checked; attributes follow in source order and the first failure is returned.
  if constexpr (std::is_same_v<Entry, fluent::Message>) {
    if (entry.value) {
      auto checked = check_decoded_string_bidi(*entry.value, catalog, message_id);
      if (!checked) return checked;
    }
  } else {
    auto checked = check_decoded_string_bidi(entry.value, catalog, message_id);
    if (!checked) return checked;
  }
  for (const fluent::Attribute& attribute : entry.attributes) {
    auto checked = check_decoded_string_bidi(attribute.value, catalog, message_id);
    if (!checked) return checked;
  }
  return {};
}

// The error points at the repeated name, and a related location labelled "previous definition is
// here" points at the first definition's name with its line and column.
I18nError duplicate_error(std::string_view code, std::string message,
                          const CatalogRecord& catalog, const fluent::Identifier& again,
                          const fluent::Identifier& first, std::string_view message_id) {
  I18nError error = located_error(code, std::move(message), catalog, again.name.start(),
                                  again.name.end(), message_id);
  LineColumn at = offset_to_line_column(catalog.source, first.name.start());
  add_related_location(error, RelatedLocation{"previous definition is here", catalog.path,
                                              first.name.start(), first.name.end(), at.line,
                                              at.column});
  return error;
}

// A message or term definition: its id and the index of its entry in the
// parsed body.
struct Definition {
  // Points into the id text of the parsed tree.
  std::string_view id;
  size_t entry = 0;
};

// In id order; the definitions of one id in source order.
void sort_by_id(std::vector<Definition>& definitions) {
  // stable_sort keeps the definitions of one id in collection order, which is source order, as
  // first_repeat requires.
  std::stable_sort(definitions.begin(), definitions.end(),
                   [](const Definition& a, const Definition& b) { return a.id < b.id; });
}

// An entry that defines an id again, and the entry of its first definition.
struct Repeat {
  size_t again = 0;
  size_t first = 0;
};

// The repeat that comes first in the source among definitions sorted by
// sort_by_id.
std::optional<Repeat> first_repeat(const std::vector<Definition>& sorted) {
  std::optional<Repeat> found;
  // Of the definitions of one id, the second comes first in the source
  // after the id's first definition, which it follows in the sorted order.
  for (size_t i = 1; i < sorted.size(); ++i) {
    // Example: ids b@0, a@1, b@2, a@3, b@4 sort to a1, a3, b0, b2, b4; the equal neighbours give
    // repeats at 3, 2 and 4, and the smallest wins as Repeat{2, 0}.
    if (sorted[i].id == sorted[i - 1].id && (!found || sorted[i].entry < found->again))
      found = Repeat{sorted[i].entry, sorted[i - 1].entry};
  }
  return found;
}

// Both repeats index the same body, and the one whose repetition comes first in the source is
// returned; an absent repeat defers to the other.
std::optional<Repeat> earlier(std::optional<Repeat> a, std::optional<Repeat> b) {
  if (!a) return b;
  if (!b) return a;
  return a->again < b->again ? a : b;
}

// Moves the defined entries, sorted by sort_by_id and each id defined once,
// out of the body into `table`.
template <typename Entry>
void fill_table(SortedTable<Entry>& table, const std::vector<Definition>& sorted,
                std::vector<fluent::Entry>& body) {
  // Each listed entry is moved out of body, leaving that element moved-from, and the pairs reach
  // table.merge in id order.
  std::vector<std::pair<std::string, Entry>> pairs;
  pairs.reserve(sorted.size());
  for (const Definition& definition : sorted)
    pairs.emplace_back(std::string(definition.id), std::move(std::get<Entry>(body[definition.entry])));
  table.merge(std::move(pairs));
}

}  // namespace

// Visits a select's selector, then every variant's pattern in order; a false from the visitor at
// any depth stops the walk and is returned.
bool walk_expression(const fluent::Expression& expression, const InlineVisitor& visit) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    if (!visit_inline(select->selector, visit)) return false;
    for (const fluent::Variant& variant : select->variants)
      if (!walk_pattern(variant.value, visit)) return false;
    return true;
  }
  return visit_inline(std::get<InlineExpression>(expression.value), visit);
}

// Only placeables are walked, since text elements hold no inline expressions.
bool walk_pattern(const fluent::Pattern& pattern, const InlineVisitor& visit) {
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* placeable = std::get_if<fluent::Placeable>(&element))
      if (!walk_expression(*placeable->expression, visit)) return false;
  }
  return true;
}

I18nResult<ParsedCatalog> parse_authored_catalog(const CatalogRecord& catalog) {
  // The raw scan covers the whole source before parsing, comments included, so a bidi control is
  // reported with its byte range even when the source also has syntax errors.
  if (auto control = find_raw_bidi_control(catalog.source)) {
    I18nError error = i18n_error("I18N_BIDI_CONTROL_CATALOG",
                                 "authored catalog contains a prohibited bidi-control character");
    attach_error_location(error, catalog.path, catalog.source, control->start, control->end);
    return std::unexpected(std::move(error));
  }
  // One shared copy of the source is handed to the parser and later stored in result.source, and
  // the line index is built over the same text.
  auto source = std::make_shared<const std::string>(catalog.source);
  fluent::ParseResult parsed = fluent::parse_resource(source);
  if (!parsed.errors.empty()) {
    // Only the first parse error is reported, located at its byte range.
    const fluent::ParseError& first = parsed.errors.front();
    I18nError error = i18n_error("I18N_FTL_SYNTAX", first.message);
    attach_error_location(error, catalog.path, catalog.source, first.start, first.end);
    return std::unexpected(std::move(error));
  }
  std::vector<fluent::Entry>& body = parsed.resource.body;
  std::vector<Definition> messages;
  std::vector<Definition> terms;
  // Messages and terms go into separate lists, so a message and a term with the same id are not a
  // repeat.
  for (size_t i = 0; i < body.size(); ++i) {
    if (const auto* message = std::get_if<fluent::Message>(&body[i]))
      messages.push_back({message->id.name.text(), i});
    else if (const auto* term = std::get_if<fluent::Term>(&body[i]))
      terms.push_back({term->id.name.text(), i});
  }
  sort_by_id(messages);
  sort_by_id(terms);
  const std::optional<Repeat> repeat = earlier(first_repeat(messages), first_repeat(terms));
  // The checks run in source order, the repeated definition's own strings
  // before its repetition, so that the first failure in the text is the one
  // reported.
  const size_t checked_entries = repeat ? repeat->again + 1 : body.size();
  // Example: if entry 5 repeats entry 2, entries 0 to 5 are checked, and a bidi escape in entry 4
  // is reported rather than the duplicate.
  for (size_t i = 0; i < checked_entries; ++i) {
    if (const auto* message = std::get_if<fluent::Message>(&body[i])) {
      std::string id(message->id.name.text());
      if (auto checked = check_entry_strings(*message, catalog, id); !checked)
        return std::unexpected(std::move(checked.error()));
      if (repeat && i == repeat->again)
        return std::unexpected(duplicate_error(
            "I18N_DUPLICATE_MESSAGE", "message " + id + " is defined twice", catalog, message->id,
            std::get<fluent::Message>(body[repeat->first]).id, id));
    } else if (const auto* term = std::get_if<fluent::Term>(&body[i])) {
      std::string id(term->id.name.text());
      if (auto checked = check_entry_strings(*term, catalog, "-" + id); !checked)
        return std::unexpected(std::move(checked.error()));
      if (repeat && i == repeat->again)
        return std::unexpected(duplicate_error(
            "I18N_DUPLICATE_TERM", "term -" + id + " is defined twice", catalog, term->id,
            std::get<fluent::Term>(body[repeat->first]).id, "-" + id));
    } else if (std::holds_alternative<fluent::Junk>(body[i])) {
      // Junk met before any repeat fails the parse with I18N_FTL_JUNK, naming the catalog path but
      // giving no location.
      return std::unexpected(i18n_error(
          "I18N_FTL_JUNK", "catalog " + catalog.path + " contains an unparsed Junk entry"));
    }
  }
  // Reached only when there is no repeat, so every id in both lists is defined once.
  ParsedCatalog result;
  fill_table<fluent::Message>(result.messages, messages, body);
  fill_table<fluent::Term>(result.terms, terms, body);
  result.digest = sha256_hex(catalog.source);
  result.lines = std::make_shared<const LineIndex>(*source);
  result.source = std::move(source);
  return result;
}

// message_definition_ranges passes the exact entry count and id byte total.
void DefinitionRanges::reserve(size_t count, size_t id_bytes) {
  entries_.reserve(count);
  ids_.reserve(id_bytes);
}

// Each entry stores the offset and length of its id inside the single ids_ string, together with
// its range; find needs the ids added in ascending order.
void DefinitionRanges::add(std::string_view id, fluent::Span range) {
  entries_.push_back(Entry{ids_.size(), id.size(), range});
  ids_ += id;
}

// Binary search by id text; returns null when the id is absent, otherwise a pointer into entries_
// that a later add may invalidate.
const fluent::Span* DefinitionRanges::find(std::string_view id) const {
  auto found = std::lower_bound(entries_.begin(), entries_.end(), id,
                                [&](const Entry& entry, std::string_view key) {
                                  return id_of(entry) < key;
                                });
  if (found == entries_.end() || id_of(*found) != id) return nullptr;
  return &found->range;
}

// Totals the id bytes first so both buffers are reserved once, then records each message's name
// range.
DefinitionRanges message_definition_ranges(const ParsedCatalog& parsed) {
  size_t id_bytes = 0;
  for (const auto& [id, message] : parsed.messages) id_bytes += id.size();
  DefinitionRanges ranges;
  ranges.reserve(parsed.messages.size(), id_bytes);
  // The messages are in id order.
  for (const auto& [id, message] : parsed.messages)
    ranges.add(id, Span{message.id.name.start(), message.id.name.end()});
  return ranges;
}

// Reads lines of the form "@param {type} $name - description" from the entry's comment; lines that
// do not start with @param after trimming are ignored. Example: "@param {int} $count - Number of
// items" declares count as int with that description.
I18nResult<ParamDeclarations> parse_param_comment(const CatalogRecord& catalog,
                                                  std::string_view entry_id,
                                                  const std::optional<fluent::Comment>& comment) {
  ParamDeclarations declarations;
  if (!comment) return declarations;
  for (const fluent::SourceText& raw : comment->content) {
    std::string_view line = trim_white_space(raw.text());
    if (!line.starts_with("@param")) continue;
    auto fail = [&](std::string_view code, std::string message) {
      return std::unexpected(
          param_declaration_error(code, std::move(message), catalog, entry_id, raw));
    };
    const std::string invalid = "invalid @param declaration " + std::string(line);
    // 6 is the length of "@param"; a line such as "@paramx" still passes starts_with and then
    // fails the "{" test as a syntax error.
    std::string_view rest = trim_white_space(line.substr(6));
    size_t close = rest.find('}');
    if (rest.empty() || rest.front() != '{' || close == std::string_view::npos)
      return fail("I18N_PARAM_SYNTAX", invalid);
    // The type is the untrimmed text between "{" and the first "}", so "{ str }" is reported as
    // the unsupported type " str ".
    std::string_view type = rest.substr(1, close - 1);
    if (!is_param_type(type))
      return fail("I18N_PARAM_TYPE_UNSUPPORTED", "unsupported @param type " + std::string(type));
    std::string_view after = trim_white_space(rest.substr(close + 1));
    if (after.empty()) return fail("I18N_PARAM_SYNTAX", invalid);
    size_t token_end = 0;
    // The variable token runs up to the next white-space character, stepping whole UTF-8
    // sequences, or one byte where decoding fails.
    while (token_end < after.size() && white_space_at(after, token_end) == 0) {
      json::DecodedChar c = json::decode_utf8(after, token_end);
      token_end += c.length == 0 ? 1 : c.length;
    }
    std::string_view token = after.substr(0, token_end);
    if (!token.starts_with('$')) return fail("I18N_PARAM_SYNTAX", invalid);
    std::string_view name = token.substr(1);
    if (!is_param_name(name))
      return fail("I18N_PARAM_SYNTAX", "invalid @param variable " + std::string(token));
    // Anything after the variable must begin with "-"; the rest is trimmed, and an empty remainder
    // leaves the description unset.
    std::string_view tail = trim_white_space(after.substr(token_end));
    std::optional<std::string> description;
    if (!tail.empty()) {
      if (tail.front() != '-')
        return fail("I18N_PARAM_SYNTAX", "invalid @param description in " + std::string(line) +
                                             "; expected '-' before the description");
      std::string_view text = trim_white_space(tail.substr(1));
      if (!text.empty()) description = std::string(text);
    }
    // The duplicate test comes after the line is fully parsed, so a malformed repeat reports its
    // syntax error first.
    if (declarations.contains(name))
      return fail("I18N_PARAM_DUPLICATE", "duplicate @param for $" + std::string(name));
    declarations.emplace(std::string(name), ParamDeclaration{std::string(type),
                                                             std::move(description),
                                                             raw.start(), raw.end()});
  }
  return declarations;
}

I18nResult<DeclaredTypes> collect_param_declarations(const CatalogRecord& catalog,
                                                     const fluent::Message& message) {
  // Keeps only each declared name and its type name, dropping descriptions and ranges.
  auto declarations = parse_param_comment(catalog, message.id.name.text(), message.comment);
  if (!declarations) return std::unexpected(std::move(declarations.error()));
  DeclaredTypes types;
  for (auto& [name, declaration] : *declarations) types.emplace(name, declaration.type_name);
  return types;
}

// Linear scan without an index: offsets past the end are clamped, the line advances at each
// newline before offset, and the column counts non-continuation bytes since the last newline, so a
// multibyte character counts once.
LineColumn offset_to_line_column(std::string_view source, size_t offset) {
  offset = std::min(offset, source.size());
  LineColumn at;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (source[i] == '\n') ++at.line, line_start = i + 1;
  }
  for (size_t i = line_start; i < offset; ++i)
    if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) ++at.column;
  return at;
}

namespace {

bool begins_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  // Sized once: the generated text of a bundle has a line per definition,
  // and a list grown to tens of thousands of starts is copied again and
  // again, each time into a block of a size the heap has not seen.
  starts_.reserve(std::count(text.begin(), text.end(), '\n') + 1);
  // strides_ holds the character count before every kColumnStride-th byte, so characters_before
  // can count from the nearest checkpoint instead of from the line start.
  strides_.reserve(text.size() / kColumnStride + 1);
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % kColumnStride == 0) strides_.push_back(characters);
    if (begins_character(text[i])) ++characters;
    if (text[i] == '\n') starts_.push_back(i + 1);
  }
  // When the size is a multiple of the stride the loop has not pushed the checkpoint for offset ==
  // size, so it is added here; empty text gets a single checkpoint of 0.
  if (text.size() % kColumnStride == 0) strides_.push_back(characters);
}

size_t LineIndex::characters_before(size_t offset) const {
  // Starts from the checkpoint at or below offset and counts lead bytes only between it and
  // offset, fewer than kColumnStride bytes.
  const size_t stride = offset / kColumnStride;
  size_t characters = strides_[stride];
  for (size_t i = stride * kColumnStride; i < offset; ++i)
    if (begins_character(text_[i])) ++characters;
  return characters;
}

LineColumn LineIndex::at(size_t offset) const {
  offset = std::min(offset, text_.size());
  // upper_bound counts the line starts at or before offset, which is the line number, and
  // starts_[line - 1] is that line's start; this relies on starts_ holding a start at or before
  // every offset.
  size_t line = std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin();
  const size_t start = starts_[line - 1];
  // Lines no longer than the stride are counted directly; longer ones take the difference of two
  // checkpoint counts, so the work stays bounded however long the line.
  if (offset - start <= kColumnStride) {  // a short line: count it
    LineColumn result{line, 1};
    for (size_t i = start; i < offset; ++i)
      if (begins_character(text_[i])) ++result.column;
    return result;
  }
  return LineColumn{line, 1 + characters_before(offset) - characters_before(start)};
}

// Uses the catalog's index when one has been built, else the linear scan.
LineColumn line_column(const CatalogRecord& catalog, size_t offset) {
  if (catalog.lines) return catalog.lines->at(offset);
  return offset_to_line_column(catalog.source, offset);
}

void index_lines(CatalogRecord& catalog) {
  catalog.lines = std::make_shared<const LineIndex>(catalog.source);
}

// Reuses the parse's index only for non-layout text of the same byte length; in every other case a
// fresh index is built over catalog.source.
void index_lines(CatalogRecord& catalog, const ParsedCatalog& parsed) {
  if (catalog.source_is_layout || !parsed.lines || !parsed.source ||
      parsed.source->size() != catalog.source.size())
    return index_lines(catalog);
  catalog.lines = parsed.lines;
}

void attach_error_location(I18nError& error, std::string_view path, std::string_view source,
                           size_t start, size_t end) {
  LineColumn at = offset_to_line_column(source, start);
  error.path = std::string(path);
  error.start = start;
  error.end = end;
  error.line = at.line;
  error.column = at.column;
}

void set_error_message_id(I18nError& error, std::string_view id) {
  error.message_id = std::string(id);
}

void add_related_location(I18nError& error, RelatedLocation location) {
  error.related.push_back(std::move(location));
}

// The location is measured in catalog.source and the message id is attached alongside it.
I18nError located_error(std::string_view code, std::string message, const CatalogRecord& catalog,
                        size_t start, size_t end, std::string_view message_id) {
  I18nError error = i18n_error(code, std::move(message));
  attach_error_location(error, catalog.path, catalog.source, start, end);
  set_error_message_id(error, message_id);
  return error;
}

// Uses the recorded definition range when the id is in the table; otherwise takes the first line
// starting with the id, optional spaces or tabs and "=", and failing that, bytes 0 to the id's
// length.
I18nError error_at_message_definition(std::string_view code, std::string message,
                                      const CatalogRecord& catalog, std::string_view id) {
  Span range{0, id.size()};
  if (const Span* found = catalog.message_definition_ranges.find(id)) {
    range = *found;
  } else {
    std::string_view source = catalog.source;
    for (size_t line = 0; line < source.size();) {
      size_t next = source.find('\n', line);
      next = next == std::string_view::npos ? source.size() : next + 1;
      std::string_view text = source.substr(line, next - line);
      // Example: for id "hello" the line "hello = Hi" matches, while "helloWorld = x" does not,
      // because after the id only spaces, tabs and then "=" may follow.
      if (text.starts_with(id)) {
        size_t p = id.size();
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p < text.size() && text[p] == '=') {
          range = Span{line, line + id.size()};
          break;
        }
      }
      line = next;
    }
  }
  return located_error(code, std::move(message), catalog, range.start, range.end, id);
}

bool find_bidi_control(std::string_view raw) {
  if (find_raw_bidi_control(raw)) return true;
  for (size_t i = 0; i + 1 < raw.size();) {
    if (raw[i] != '\\' || (raw[i + 1] != 'u' && raw[i + 1] != 'U')) {
      ++i;
      continue;
    }
    const size_t digits = raw[i + 1] == 'u' ? 4 : 6;
    const size_t first = i + 2;
    if (first + digits <= raw.size()) {
      char32_t value = 0;
      bool valid = true;
      for (size_t k = first; k < first + digits; ++k) {
        char c = raw[k];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) {
          valid = false;
          break;
        }
        value = value * 16 + static_cast<char32_t>(d);
      }
      // Values above U+10FFFF and surrogates are not scalar values and are passed over.
      if (valid && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF) &&
          is_bidi_control(value))
        return true;
    }
    i = std::min(raw.size(), first + digits);
  }
  return false;
}

// Stops at the first string literal whose text holds a bidi control, raw or escaped, and reports
// the literal's full range including quotes; if that range cannot be located, the location error
// is returned instead.
I18nResult<void> check_decoded_string_bidi(const fluent::Pattern& pattern,
                                           const CatalogRecord& catalog,
                                           std::string_view message_id) {
  std::optional<I18nError> failure;
  walk_pattern(pattern, [&](const InlineExpression& expression) {
    const auto* literal = std::get_if<fluent::StringLiteral>(&expression.value);
    if (!literal || !find_bidi_control(literal->value.text())) return true;
    auto span = locate_expression_span(expression, catalog.source, catalog.source_is_layout);
    if (!span) {
      failure = std::move(span.error());
    } else {
      failure = located_error("I18N_BIDI_CONTROL_CATALOG",
                              "decoded Fluent string contains a prohibited bidi-control character",
                              catalog, span->start, span->end, message_id);
    }
    return false;
  });
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

I18nResult<Span> locate_expression_span(const InlineExpression& expression,
                                        std::string_view source, bool layout) {
  auto span = raw_inline_span(expression, source, layout);
  if (!span) return span;
  return checked_span(source, span->start, span->end);
}

// A select's range runs from its selector's start to the recorded end of its last variant's last
// element; no variants, or an empty last variant, is reported as an internal source-map error.
I18nResult<Span> locate_expression_span(const fluent::Expression& expression,
                                        std::string_view source, bool layout) {
  const auto* select = std::get_if<fluent::SelectExpression>(&expression.value);
  if (!select)
    return locate_expression_span(std::get<InlineExpression>(expression.value), source, layout);
  auto selector = locate_expression_span(select->selector, source, layout);
  if (!selector) return selector;
  if (select->variants.empty() || select->variants.back().value.elements.empty())
    return std::unexpected(source_map_error("select has no variants"));
  return checked_span(source, selector->start,
                      element_recorded_end(select->variants.back().value.elements.back()));
}

}  // namespace dravo::i18n
