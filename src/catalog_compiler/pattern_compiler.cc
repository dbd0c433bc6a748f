/*
 * Rewrites one authored Fluent pattern into generated text in a single recursive walk. pattern
 * hands each placeable to placeable, which sends selects to select and everything else to
 * inline_expression, and select calls pattern again for each variant's value. Every part appends
 * to the one CompiledPattern passed down, so each SourceMapSegment records its generated range as
 * offsets into the final text, paired with the authored span it came from. Variable types come
 * from the Contract, message ids from the linked ids or the reference cache, and term ids from
 * internal_term_id. The first refused construct stops the walk, and compile_pattern returns only
 * that error.
 */
#include "catalog_compiler/pattern_compiler.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "catalog/catalog_values.h"
#include "common/sha256.h"

namespace dravo::i18n {
namespace {

using fluent::InlineExpression;

// Appends the pieces of one generated operation as a single mapped
// segment. The pieces go straight into the pattern's text, so that an
// operation like "DRAVO_TEXT($name)" is never built on its own first.
void append_mapped_text(CompiledPattern& target, std::initializer_list<std::string_view> text,
                        std::string kind, std::optional<std::string> detail,
                        fluent::Span authored) {
  // The segment's generated range is [start, end) in target.text. For example, with 6 characters
  // already written, appending "DRAVO_TEXT($", "name" and ")" adds 17 characters and records the
  // range 6 to 23.
  size_t start = target.text.size();
  for (std::string_view piece : text) target.text += piece;
  target.segments.push_back(SourceMapSegment{std::move(kind), std::move(detail), authored.start,
                                             authored.end, start, target.text.size()});
}

// Authored text keeps its line breaks; the lines after a break are indented
// so that the generated entry continues the same pattern (the parser has
// already removed the authored indentation from each line).
void append_text(CompiledPattern& target, std::string_view text) {
  // Every newline is followed by four spaces, so text "a\nb" is written as "a\n    b". Inside a
  // variant value the same four are added, with no extra for depth.
  for (char c : text) {
    target.text += c;
    if (c == '\n') target.text += "    ";
  }
}

// Whether the generated pattern must begin on a line of its own to keep the
// indentation of its lines. The parser removed only the indent common to the
// authored lines, so a line may still begin with blanks. Written inline after
// "= " or "] ", a first line would lose its leading blanks, and the lines
// after it alone would set the indent that is removed again; as a block,
// every line carries the same added indent and exactly that is removed.
bool needs_block_start(const fluent::Pattern& pattern) {
  // Each text element is read as one line. For example, elements "a\n" and "  b" give a least
  // indent of 2 and a block start. "a\n" followed by a placeable gives 0 and no block start.
  bool first = true;
  bool at_line_start = false;  // after a line break
  std::optional<size_t> least;  // the least indent of the later lines
  for (const fluent::PatternElement& element : pattern.elements) {
    const auto* text = std::get_if<fluent::TextElement>(&element);
    if (!text) {
      // A placeable that opens a line means that line has indent 0, and an indent of 0 rules out a
      // block start.
      if (at_line_start) least = 0;
      at_line_start = false;
      first = false;
      continue;
    }
    std::string_view line = text->value.text();
    // A first line that begins with a blank forces a block start at once, because written inline
    // it would lose that blank.
    if (first && line.starts_with(' ')) return true;
    // Blank lines are skipped, so an empty line between two indented lines does not pull the least
    // indent down to zero.
    const bool blank = line == "\n" || line == "\r\n";
    if (at_line_start && !blank) {
      // On a line of only spaces, find_first_not_of gives npos, so the min caps the indent at the
      // line's length.
      const size_t indent = std::min(line.find_first_not_of(' '), line.size());
      least = std::min(least.value_or(indent), indent);
    }
    at_line_start = line.ends_with('\n');
    first = false;
  }
  // When no later line exists, or some later line has indent 0, the pattern can be written inline.
  return least.value_or(0) > 0;
}

// Room for the generated text of most patterns: the authored text, and for
// each placeable its braces and an operation of about an internal id's
// length. A select or a long operation grows it further.
constexpr size_t kPlaceableRoom = 32;

void reserve_for(const fluent::Pattern& pattern, CompiledPattern& out) {
  size_t text = 0;
  size_t placeables = 0;
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* piece = std::get_if<fluent::TextElement>(&element)) {
      text += piece->value.text().size();
    } else {
      ++placeables;
    }
  }
  // For example, 20 characters of text and 2 placeables reserve 20 + 2 * 32 = 84 characters and 2
  // segments. A longer result simply grows the string.
  out.text.reserve(text + placeables * kPlaceableRoom);
  out.segments.reserve(placeables);
}

// Accepts only a nonempty name made of ASCII letters, digits, '-' and '_'. An empty profile, or
// one containing a space or a dot, is refused by function_call.
bool is_profile_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

constexpr std::string_view kSelectorUnsupportedOrdinal =
    "NUMBER selector must use the literal option type: \"ordinal\"";
constexpr std::string_view kSelectorUnsupported =
    "selector must be a numeric variable or NUMBER($value, type: \"ordinal\")";

// Holds references to everything one compilation reads, so an instance must not outlive the
// arguments of compile_pattern, where it is built and used once.
class PatternCompiler {
 public:
  PatternCompiler(const OutputKey& key, size_t catalog, const OutputResolution& resolution,
                  const ProjectGraph& graph, const Contract& parameters,
                  PatternReferenceCache& ids, std::span<const std::string_view> linked_ids)
      : key_(key),
        catalog_(graph.catalogs[catalog].record),
        resolution_(resolution),
        graph_(graph),
        parameters_(parameters),
        ids_(ids),
        linked_ids_(linked_ids) {}

  // Every part of the compiler appends to the one pattern being written:
  // a segment's generated range is then its place in the final text from
  // the start, and no part builds a text of its own to be copied in.
  I18nResult<void> pattern(const fluent::Pattern& pattern, CompiledPattern& out) {
    // This check runs once per pattern, including each variant value that select passes back here,
    // so a variant's value can also start on its own line after "] ".
    if (needs_block_start(pattern)) out.text += "\n    ";
    for (const fluent::PatternElement& element : pattern.elements) {
      if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
        // Each text element is checked before it is copied. The first one holding a bidi control
        // ends the compile, reported at that element's span.
        if (contains_bidi_control(text->value.text()))
          return fail("I18N_BIDI_CONTROL_CATALOG",
                      "decoded catalog text contains a prohibited bidi-control character",
                      {text->value.start(), text->value.end()});
        append_text(out, text->value.text());
        continue;
      }
      if (auto inner = placeable(*std::get<fluent::Placeable>(element).expression, out); !inner)
        return inner;
    }
    return {};
  }

 private:
  // Every located error names this pattern's catalog record and the message id of key_, at the
  // span given.
  std::unexpected<I18nError> fail(std::string_view code, std::string message, fluent::Span at) const {
    return std::unexpected(
        located_error(code, std::move(message), catalog_, at.start, at.end, key_.id));
  }

  I18nResult<void> placeable(const fluent::Expression& expression, CompiledPattern& out) {
    // Segments recorded by the inner expression lie between these braces. A select's own text ends
    // with a newline, so its closing " }" sits on a line of its own.
    out.text += "{ ";
    I18nResult<void> inner =
        std::holds_alternative<fluent::SelectExpression>(expression.value)
            ? select(std::get<fluent::SelectExpression>(expression.value), out)
            : inline_expression(std::get<InlineExpression>(expression.value), out);
    if (!inner) return inner;
    out.text += " }";
    return {};
  }

  // Returns nothing when the contract does not declare the name. For a private term the contract
  // is empty, so every variable there lacks a type.
  std::optional<std::string_view> type_of(std::string_view name) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return std::nullopt;
    return it->second;
  }

  I18nResult<void> inline_expression(const InlineExpression& expression, CompiledPattern& out) {
    // The span is located before any case is chosen, so a failure to locate it fails the
    // expression even when it is a literal.
    auto span = locate_expression_span(expression, catalog_.source, catalog_.source_is_layout);
    if (!span) return std::unexpected(std::move(span.error()));
    // String and number literals are copied without a segment. Only generated operations and
    // references are mapped.
    if (const auto* literal = std::get_if<fluent::StringLiteral>(&expression.value)) {
      std::string_view raw = literal->value.text();
      if (find_bidi_control(raw))
        return fail("I18N_BIDI_CONTROL_CATALOG",
                    "decoded Fluent string contains a prohibited bidi-control character", *span);
      // The parser accepted the raw text as a literal body, so it is copied
      // unchanged: adding escapes would change what an escaped quote means.
      out.text += '"';
      out.text += raw;
      out.text += '"';
    } else if (const auto* number = std::get_if<fluent::NumberLiteral>(&expression.value)) {
      out.text += number->value.text();
    } else if (const auto* variable = std::get_if<fluent::VariableReference>(&expression.value)) {
      std::string_view name = variable->id.name.text();
      auto type = type_of(name);
      // An undeclared variable is reported as an internal contract error without a location,
      // unlike the wrongly typed variable below.
      if (!type)
        return std::unexpected(
            i18n_error("I18N_INTERNAL_CONTRACT", "no source type for $" + std::string(name)));
      // For example, $name declared str becomes DRAVO_TEXT($name), mapped as kind scalar with
      // detail "name". Any other type, such as int or datetime, is refused here and must be
      // written inside NUMBER or DATETIME.
      if (*type == "str" || *type == "scalar") {
        append_mapped_text(out, {"DRAVO_TEXT($", name, ")"}, "scalar", std::string(name), *span);
      } else if (*type == "Slot") {
        append_mapped_text(out, {"SLOT($", name, ")"}, "slot", std::string(name), *span);
      } else {
        return fail("I18N_FORMAT_REQUIRED",
                    "$" + std::string(name) + " has type " + std::string(*type) +
                        " and must use NUMBER or DATETIME",
                    *span);
      }
    } else if (const auto* call = std::get_if<fluent::FunctionReference>(&expression.value)) {
      return function_call(*call, *span, out);
    } else if (const auto* message = std::get_if<fluent::MessageReference>(&expression.value)) {
      // A message reference and an attribute reference are both looked up in the resolution by
      // output key. For example, m0.a1 becomes id m0 with attribute a1.
      OutputKey reference{std::string(message->id.name.text()), std::nullopt};
      if (message->attribute) reference.attribute = std::string(message->attribute->name.text());
      const SelectedMessage* selected = resolution_.find(reference);
      // A reference missing from the resolution means the linked graph is inconsistent, so it is
      // reported as an internal error without a location.
      if (!selected)
        return std::unexpected(i18n_error(
            "I18N_INTERNAL_GRAPH",
            "linked graph omitted public reference " + display_output_key(reference)));
      append_mapped_text(out, {reference_id(*selected)}, "public-reference",
                         display_output_key(reference), *span);
    } else if (const auto* term = std::get_if<fluent::TermReference>(&expression.value)) {
      // Only a bare term reference such as -t0 is compiled. Forms like -t0(k: $v0) or -t0.attr are
      // refused at the reference's span.
      if (term->attribute || term->arguments)
        return fail("I18N_PHASE0_SUBSET_EXPRESSION",
                    "term attributes and term arguments are outside this compiler slice", *span);
      std::string_view id = term->id.name.text();
      std::string detail = "-";
      detail += id;
      // The term's internal id depends on the bundle locale and on the catalog the term is read
      // in. The detail keeps the authored "-" prefix.
      append_mapped_text(out, {internal_term_id(resolution_.bundle_locale, id, catalog_)},
                         "private-term", std::move(detail), *span);
    } else {
      // A nested placeable is wrapped again in its own braces, so "{ { $v } }" keeps both levels.
      return placeable(*std::get<fluent::Placeable>(expression.value).expression, out);
    }
    return {};
  }

  // The internal id of a message the pattern references (see compile_pattern).
  std::string_view reference_id(const SelectedMessage& selected) {
    // A rank past the end of linked_ids_, or an empty entry, means the message is not linked yet
    // and the cache is asked. For example, rank 3 with a linked_ids_ of size 2 goes to the cache.
    if (selected.rank < linked_ids_.size() && !linked_ids_[selected.rank].empty())
      return linked_ids_[selected.rank];
    // unkept_id_ is passed in and a view is returned, so inline_expression appends that view at
    // once and never keeps it across another reference.
    return ids_.internal_id(selected, resolution_.bundle_locale,
                            graph_.catalogs[selected.catalog].record, unkept_id_);
  }

  I18nResult<void> function_call(const fluent::FunctionReference& call, fluent::Span span,
                                 CompiledPattern& out) {
    // Only NUMBER and DATETIME are accepted. The checks below run in order, and the first rule
    // broken fails at the call's span.
    std::string function(call.id.name.text());
    if (function != "NUMBER" && function != "DATETIME")
      return fail("I18N_FUNCTION_UNSUPPORTED", "authored function " + function + " is not supported",
                  span);
    const auto& arguments = call.arguments;
    // A call with zero or several positional arguments, or with a literal where the variable
    // should be, has no operand.
    const fluent::VariableReference* operand =
        arguments.positional.size() == 1
            ? std::get_if<fluent::VariableReference>(&arguments.positional[0].value)
            : nullptr;
    if (!operand)
      return fail("I18N_FORMAT_OPERAND", function + " requires exactly one variable operand", span);
    std::string name(operand->id.name.text());
    // An undeclared operand gets the empty type. Neither function accepts it, so it is reported as
    // a type error that names an empty type.
    std::string type(type_of(name).value_or(""));
    bool type_ok = function == "NUMBER" ? (type == "int" || type == "Decimal") : type == "datetime";
    if (!type_ok)
      return fail("I18N_FORMAT_TYPE", function + " cannot format $" + name + " with type " + type,
                  span);
    // The call must have exactly one named option, called profile, whose value is a string literal
    // that is_profile_name accepts. For example, NUMBER($v0, style: "percent") fails on the name
    // check as lacking a literal profile.
    if (arguments.named.size() != 1)
      return fail("I18N_FORMAT_PROFILE",
                  function + " requires one literal profile and no other options", span);
    if (arguments.named[0].name.name.text() != "profile")
      return fail("I18N_FORMAT_PROFILE", function + " requires a literal profile", span);
    const auto* literal = std::get_if<fluent::StringLiteral>(&arguments.named[0].value.value);
    if (!literal)
      return fail("I18N_FORMAT_PROFILE", function + " profile must be a string literal", span);
    std::string profile(literal->value.text());
    if (!is_profile_name(profile))
      return fail("I18N_FORMAT_PROFILE", "invalid formatter profile " + profile, span);
    // For example, NUMBER($count, profile: "short") with count declared int is written unchanged
    // as one segment of kind number with detail short.
    append_mapped_text(out, {function, "($", name, ", profile: \"", profile, "\")"},
                       function == "NUMBER" ? "number" : "datetime", profile, span);
    return {};
  }

  I18nResult<void> select(const fluent::SelectExpression& select, CompiledPattern& out) {
    auto span = locate_expression_span(select.selector, catalog_.source, catalog_.source_is_layout);
    if (!span) return std::unexpected(std::move(span.error()));
    // Identifier keys must be distinct. Numeric keys are checked later, after canonicalization,
    // and only for numeric selectors.
    std::set<std::string_view> identifier_keys;
    for (const fluent::Variant& variant : select.variants) {
      const auto* id = std::get_if<fluent::Identifier>(&variant.key);
      if (id && !identifier_keys.insert(id->name.text()).second)
        return fail("I18N_SELECTOR_VARIANT_DUPLICATE",
                    "selector variant " + std::string(id->name.text()) + " is declared more than once",
                    {id->name.start(), id->name.end()});
    }
    std::string name;
    bool ordinal = false;
    // A plain variable selects by its declared type. NUMBER($x, type: "ordinal") with no other
    // argument selects ordinally. Any other selector is refused.
    if (const auto* variable = std::get_if<fluent::VariableReference>(&select.selector.value)) {
      name = variable->id.name.text();
    } else if (const auto* call = std::get_if<fluent::FunctionReference>(&select.selector.value);
               call && call->id.name.text() == "NUMBER") {
      const auto& arguments = call->arguments;
      const fluent::VariableReference* operand =
          arguments.positional.size() == 1
              ? std::get_if<fluent::VariableReference>(&arguments.positional[0].value)
              : nullptr;
      if (!operand)
        return fail("I18N_ORDINAL_SELECTOR", "ordinal selector requires exactly one variable", *span);
      // Any option list other than exactly type with a string literal value is refused, and the
      // message shows the required ordinal form.
      const fluent::StringLiteral* option =
          arguments.named.size() == 1 && arguments.named[0].name.name.text() == "type"
              ? std::get_if<fluent::StringLiteral>(&arguments.named[0].value.value)
              : nullptr;
      if (!option || option->value.text() != "ordinal")
        return fail("I18N_SELECTOR_UNSUPPORTED", std::string(kSelectorUnsupportedOrdinal), *span);
      name = operand->id.name.text();
      ordinal = true;
    } else {
      return fail("I18N_SELECTOR_UNSUPPORTED", std::string(kSelectorUnsupported), *span);
    }
    // The type decides the output form. A str selector without ordinal keeps the authored "$name
    // ->". int or Decimal becomes DRAVO_PLURAL. Anything else is refused, including an ordinal
    // over str and an undeclared variable.
    std::string type(type_of(name).value_or(""));
    // generated_keys is indexed like select.variants. Entries for identifier keys stay empty,
    // because those keys are written as authored.
    std::vector<std::string> generated_keys(select.variants.size());
    if (type == "str" && !ordinal) {
      for (const fluent::Variant& variant : select.variants)
        if (std::holds_alternative<fluent::NumberLiteral>(variant.key))
          return fail("I18N_STRING_SELECTOR_NUMBER_VARIANT",
                      "string selector $" + name + " cannot use numeric variants", *span);
      // The string selector is written as plain text, with no segment.
      out.text += '$';
      out.text += name;
      out.text += " ->";
    } else if (type == "int" || type == "Decimal") {
      std::vector<std::pair<std::string, std::string>> exact;
      for (size_t i = 0; i < select.variants.size(); ++i) {
        const auto* number = std::get_if<fluent::NumberLiteral>(&select.variants[i].key);
        if (!number) continue;
        fluent::Span at{number->value.start(), number->value.end()};
        // Each numeric key is put into canonical form first, so two spellings with the same
        // canonical form count as a duplicate.
        auto canonical = canonicalize_decimal_literal(number->value.text());
        if (!canonical)
          return fail("I18N_EXACT_SELECTOR_VALUE",
                      "exact selector value " + std::string(number->value.text()) +
                          " is not canonical numeric input",
                      at);
        for (const auto& [seen, generated] : exact)
          if (seen == *canonical)
            return fail("I18N_EXACT_SELECTOR_DUPLICATE",
                        "exact selector value " + *canonical + " is declared more than once", at);
        // The generated key is "exact-" followed by the SHA-256 hex of the canonical value, so it
        // forms an identifier whatever characters the number contained.
        generated_keys[i] = "exact-" + sha256_hex(*canonical);
        exact.emplace_back(*canonical, generated_keys[i]);
      }
      for (const fluent::Variant& variant : select.variants) {
        const auto* id = std::get_if<fluent::Identifier>(&variant.key);
        if (!id) continue;
        std::string_view category = id->name.text();
        // Identifier keys beside a numeric selector must be CLDR plural categories. For example,
        // [few] passes, while [some] is refused at the key.
        if (category != "zero" && category != "one" && category != "two" && category != "few" &&
            category != "many" && category != "other")
          return fail("I18N_SELECTOR_VARIANT",
                      "unsupported plural category " + std::string(category),
                      {id->name.start(), id->name.end()});
      }
      // For example, $n of type int with keys [1] and *[other] gives DRAVO_PLURAL($n, exact:
      // "C:exact-H") and detail C, where C is 1's canonical form and H its hash. With no numeric
      // key there is no exact option and no detail. An ordinal selector adds mode: "ordinal".
      std::string head = "DRAVO_PLURAL($" + name;
      std::optional<std::string> detail;
      if (!exact.empty()) {
        head += ", exact: \"";
        detail.emplace();
        for (size_t i = 0; i < exact.size(); ++i) {
          if (i > 0) head += ',', *detail += ',';
          head += exact[i].first + ":" + exact[i].second;
          *detail += exact[i].first;
        }
        head += '"';
      }
      if (ordinal) head += ", mode: \"ordinal\"";
      head += ')';
      // Only the selector head is mapped. The variant keys and " ->" are plain text.
      append_mapped_text(out, {head}, ordinal ? "ordinal-selector" : "plural-selector",
                         std::move(detail), *span);
      out.text += " ->";
    } else {
      return fail("I18N_SELECTOR_TYPE", "selector $" + name + " must have type int or Decimal",
                  *span);
    }
    // Variants keep their authored order, each on its own line indented four spaces, with * before
    // the default. Their values go through pattern recursively, including its block-start and bidi
    // checks.
    for (size_t i = 0; i < select.variants.size(); ++i) {
      const fluent::Variant& variant = select.variants[i];
      out.text += "\n    ";
      if (variant.is_default) out.text += '*';
      out.text += '[';
      if (const auto* id = std::get_if<fluent::Identifier>(&variant.key))
        out.text += id->name.text();
      else
        out.text += generated_keys[i];
      out.text += "] ";
      if (auto value = pattern(variant.value, out); !value) return value;
    }
    // This newline places the " }" written by placeable on its own line after the last variant.
    out.text += '\n';
    return {};
  }

  // These are references into compile_pattern's arguments. catalog_ is the record of the catalog
  // being compiled and supplies spans and error locations.
  const OutputKey& key_;
  const CatalogRecord& catalog_;
  const OutputResolution& resolution_;
  const ProjectGraph& graph_;
  const Contract& parameters_;
  PatternReferenceCache& ids_;
  // Indexed by a message's rank; an empty view means that message is not linked yet.
  std::span<const std::string_view> linked_ids_;
  std::string unkept_id_;  // the id of a reference whose selection is not kept
};

}  // namespace

// Reserves room, runs one PatternCompiler over the pattern, and on failure returns only the error,
// dropping the partial text and segments.
I18nResult<CompiledPattern> compile_pattern(const fluent::Pattern& pattern, const OutputKey& key,
                                            size_t catalog, const OutputResolution& resolution,
                                            const ProjectGraph& graph, const Contract& parameters,
                                            PatternReferenceCache& ids,
                                            std::span<const std::string_view> linked_ids) {
  CompiledPattern out;
  reserve_for(pattern, out);
  if (auto compiled = PatternCompiler(key, catalog, resolution, graph, parameters, ids, linked_ids)
                          .pattern(pattern, out);
      !compiled)
    return std::unexpected(std::move(compiled.error()));
  return out;
}

}  // namespace dravo::i18n
