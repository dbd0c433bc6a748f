/*
 * Reads and writes link units as JSON, and re-runs the bidi-control check on their catalogs.
 * read_link_unit walks fixed record specs with json::read_record, where each field index
 * dispatches to a reader. Nodes of the Fluent tree are told apart by scanning ahead for their
 * "type" key and rewinding, and the untagged expression and comment shapes are tried in turn from
 * a checkpoint. Each message and term is checked against the parser's nesting limit as soon as it
 * is read. write_link_unit and link_unit_revision share the package and catalog writers, the
 * revision being a SHA-256 over their output. recheck_link_unit_bidi locates its errors on a
 * catalog's diagnostic layout, in which diagnostic_layout replaces every character by one of the
 * same UTF-8 length.
 */
#include "catalog_compiler/link_unit.h"

#include <array>
#include <type_traits>
#include <utility>

#include "catalog/catalog_values.h"
#include "common/json_reader.h"
#include "common/json_record.h"
#include "common/json_utf8.h"
#include "common/json_writer.h"
#include "common/sha256.h"
#include "fluent/nesting.h"
#include "fluent/tree_json.h"

namespace dravo::i18n {
namespace {

using json::Presence;
using json::Reader;
using json::Status;

// JSON nesting of a unit: a few levels around each entry, and at most six for
// each level of nesting within its patterns (a placeable holding a select:
// the placeable, the select, its variants, a variant, its pattern, the
// pattern's elements), so that every tree the parser accepts can be read.
constexpr int kTreeJsonDepth = 16 + 8 * (fluent::kMaxNestingDepth + 1);

// Tree-node specs skip unknown keys. read_type_tag leaves the reader at the start of the node, so
// the record read that follows meets the node's "type" key, which no field list names, and passes
// over it.
template <size_t N>
constexpr json::RecordSpec tree_spec(std::string_view type, std::string_view sequence,
                                     const std::array<json::FieldSpec, N>& fields) {
  return {type, sequence, fields, json::UnknownKeys::kSkip};
}

constexpr std::array<json::FieldSpec, 5> kUnitFields = {{
    {"schema_version", Presence::kRequired},
    {"compiler_version", Presence::kRequired},
    {"revision", Presence::kRequired},
    {"packages", Presence::kRequired},
    {"catalogs", Presence::kRequired},
}};
// The unit and catalog records reject unknown keys, so a unit or catalog object with any field
// beyond those listed fails to read.
constexpr json::RecordSpec kUnitSpec = {"struct LinkUnit", "struct LinkUnit with 5 elements",
                                        kUnitFields, json::UnknownKeys::kReject};

constexpr std::array<json::FieldSpec, 7> kCatalogFields = {{
    {"path", Presence::kRequired},
    {"package", Presence::kRequired},
    {"locale", Presence::kRequired},
    {"source_digest", Presence::kRequired},
    {"diagnostic_layout", Presence::kRequired},
    {"missing_param_type", Presence::kRequired},
    {"parsed", Presence::kRequired},
}};
constexpr json::RecordSpec kCatalogSpec = {"struct LinkCatalog",
                                           "struct LinkCatalog with 7 elements", kCatalogFields,
                                           json::UnknownKeys::kReject};

// The field index passed to a read callback follows its array's order: here 0 is the digest, 1 the
// messages and 2 the terms, which is how read_parsed_catalog switches on them.
constexpr std::array<json::FieldSpec, 3> kParsedFields = {{
    {"digest", Presence::kRequired},
    {"messages", Presence::kRequired},
    {"terms", Presence::kRequired},
}};
constexpr json::RecordSpec kParsedSpec = tree_spec("struct ParsedCatalog",
                                                   "struct ParsedCatalog with 3 elements",
                                                   kParsedFields);

// A message's value and comment are the fields not marked required, and read_message also takes a
// null value as a message without one; a term, below, requires its value.
constexpr std::array<json::FieldSpec, 4> kMessageFields = {{
    {"id", Presence::kRequired},
    {"value", Presence::kDefault},
    {"attributes", Presence::kRequired},
    {"comment", Presence::kDefault},
}};
constexpr json::RecordSpec kMessageSpec =
    tree_spec("struct Message", "struct Message with 4 elements", kMessageFields);
constexpr std::array<json::FieldSpec, 4> kTermFields = {{
    {"id", Presence::kRequired},
    {"value", Presence::kRequired},
    {"attributes", Presence::kRequired},
    {"comment", Presence::kDefault},
}};
constexpr json::RecordSpec kTermSpec =
    tree_spec("struct Term", "struct Term with 4 elements", kTermFields);
constexpr std::array<json::FieldSpec, 2> kAttributeFields = {{
    {"id", Presence::kRequired},
    {"value", Presence::kRequired},
}};
constexpr json::RecordSpec kAttributeSpec =
    tree_spec("struct Attribute", "struct Attribute with 2 elements", kAttributeFields);
constexpr std::array<json::FieldSpec, 1> kNameFields = {{{"name", Presence::kRequired}}};
constexpr json::RecordSpec kIdentifierSpec =
    tree_spec("struct Identifier", "struct Identifier with 1 element", kNameFields);
constexpr std::array<json::FieldSpec, 1> kElementsFields = {{{"elements", Presence::kRequired}}};
constexpr json::RecordSpec kPatternSpec =
    tree_spec("struct Pattern", "struct Pattern with 1 element", kElementsFields);
constexpr std::array<json::FieldSpec, 1> kValueFields = {{{"value", Presence::kRequired}}};
constexpr json::RecordSpec kValueSpec =
    tree_spec("struct SourceValue", "struct SourceValue with 1 element", kValueFields);
constexpr std::array<json::FieldSpec, 1> kExpressionFields = {{{"expression", Presence::kRequired}}};
constexpr json::RecordSpec kPlaceableSpec =
    tree_spec("struct Placeable", "struct Placeable with 1 element", kExpressionFields);
constexpr std::array<json::FieldSpec, 2> kSelectFields = {{
    {"selector", Presence::kRequired},
    {"variants", Presence::kRequired},
}};
constexpr json::RecordSpec kSelectSpec =
    tree_spec("struct SelectExpression", "struct SelectExpression with 2 elements", kSelectFields);
constexpr std::array<json::FieldSpec, 3> kVariantFields = {{
    {"key", Presence::kRequired},
    {"value", Presence::kRequired},
    {"default", Presence::kRequired},
}};
constexpr json::RecordSpec kVariantSpec =
    tree_spec("struct Variant", "struct Variant with 3 elements", kVariantFields);
constexpr std::array<json::FieldSpec, 2> kCallFields = {{
    {"id", Presence::kRequired},
    {"arguments", Presence::kRequired},
}};
constexpr json::RecordSpec kFunctionSpec =
    tree_spec("struct FunctionReference", "struct FunctionReference with 2 elements", kCallFields);
// The attribute of a reference, and a term reference's arguments, are the optional parts; their
// readers take null as absent.
constexpr std::array<json::FieldSpec, 2> kMessageRefFields = {{
    {"id", Presence::kRequired},
    {"attribute", Presence::kDefault},
}};
constexpr json::RecordSpec kMessageRefSpec = tree_spec(
    "struct MessageReference", "struct MessageReference with 2 elements", kMessageRefFields);
constexpr std::array<json::FieldSpec, 3> kTermRefFields = {{
    {"id", Presence::kRequired},
    {"attribute", Presence::kDefault},
    {"arguments", Presence::kDefault},
}};
constexpr json::RecordSpec kTermRefSpec =
    tree_spec("struct TermReference", "struct TermReference with 3 elements", kTermRefFields);
constexpr std::array<json::FieldSpec, 1> kIdFields = {{{"id", Presence::kRequired}}};
constexpr json::RecordSpec kVariableSpec =
    tree_spec("struct VariableReference", "struct VariableReference with 1 element", kIdFields);
constexpr std::array<json::FieldSpec, 2> kArgumentsFields = {{
    {"positional", Presence::kRequired},
    {"named", Presence::kRequired},
}};
constexpr json::RecordSpec kArgumentsSpec =
    tree_spec("struct CallArguments", "struct CallArguments with 2 elements", kArgumentsFields);
constexpr std::array<json::FieldSpec, 2> kNamedFields = {{
    {"name", Presence::kRequired},
    {"value", Presence::kRequired},
}};
constexpr json::RecordSpec kNamedSpec =
    tree_spec("struct NamedArgument", "struct NamedArgument with 2 elements", kNamedFields);
constexpr std::array<json::FieldSpec, 1> kContentFields = {{{"content", Presence::kRequired}}};
constexpr json::RecordSpec kCommentSpec =
    tree_spec("struct Comment", "struct Comment with 1 element", kContentFields);

// A name's position here is the tag the readers switch on. In kInlineTypes, "StringLiteral" is
// case 0, and "Placeable", at index 6, falls to the default case of read_inline. Reordering an
// array therefore means reordering those switches.
constexpr std::array<std::string_view, 2> kElementTypes = {"TextElement", "Placeable"};
constexpr std::array<std::string_view, 7> kInlineTypes = {
    "StringLiteral",  "NumberLiteral",     "FunctionReference", "MessageReference",
    "TermReference", "VariableReference", "Placeable"};
constexpr std::array<std::string_view, 2> kKeyTypes = {"Identifier", "NumberLiteral"};

// Reads a source text written as a three-element array of its text and its start and end byte
// offsets. The range must span exactly the text's bytes: ["ab", 10, 12] is accepted and ["ab", 10,
// 13] is not.
Status read_source_text(Reader& reader, fluent::SourceText& out) {
  // Checked before begin_array, so that a non-array value reports the tuple as the expected type.
  if (reader.peek() != json::Next::kArray)
    return std::unexpected(reader.invalid_type("a tuple of size 3"));
  DRAVO_JSON_TRY(reader.begin_array("a tuple of size 3"));
  std::string text;
  size_t bounds[2] = {0, 0};
  for (size_t i = 0; i < 3; ++i) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    // An array that ends early reports how many elements it had: ["ab", 10] fails with a length of
    // 2.
    if (!*more) return std::unexpected(reader.error(json::invalid_length(i, "a tuple of size 3")));
    if (i == 0) {
      DRAVO_JSON_TRY(reader.read_string(text, "a string"));
    } else {
      auto value = reader.read_usize();
      if (!value) return std::unexpected(std::move(value.error()));
      bounds[i - 1] = *value;
    }
  }
  DRAVO_JSON_TRY(reader.end_array());
  // The order test comes first because the offsets are unsigned: with start 12 and end 10, the
  // subtraction would wrap around to a huge size instead of failing.
  if (bounds[0] > bounds[1] || bounds[1] - bounds[0] != text.size())
    return std::unexpected(reader.error("invalid compiled Fluent source range"));
  out = fluent::SourceText::standalone(std::move(text), bounds[0]);
  return {};
}

Status read_identifier(Reader& reader, fluent::Identifier& out) {
  return json::read_record(reader, kIdentifierSpec,
                           [&](size_t) { return read_source_text(reader, out.name); });
}

// Null stands for an absent identifier and leaves out untouched; any other value is read as an
// Identifier record into out, engaging it.
Status read_optional_identifier(Reader& reader, std::optional<fluent::Identifier>& out) {
  if (reader.peek() == json::Next::kNull) return reader.read_null("struct Identifier");
  return read_identifier(reader, out.emplace());
}

// Reads the one-field {"value": source text} record shared by string literals, number literals and
// text elements.
Status read_value_record(Reader& reader, fluent::SourceText& out) {
  return json::read_record(reader, kValueSpec, [&](size_t) { return read_source_text(reader, out); });
}

// The index of the object's "type" value among `names`; the reader is left
// where it was.
template <size_t N>
json::Result<size_t> read_type_tag(Reader& reader, const std::array<std::string_view, N>& names) {
  // Only the first "type" key counts; a later one is skipped like any other key. For kInlineTypes,
  // a node tagged "VariableReference" yields 5.
  Reader::Checkpoint start = reader.save();
  DRAVO_JSON_TRY(reader.begin_object("a tagged node"));
  std::string key;
  std::optional<std::string> type;
  while (true) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (key == "type" && !type) {
      auto value = reader.read_string("a string");
      if (!value) return std::unexpected(std::move(value.error()));
      type = std::move(*value);
    } else {
      DRAVO_JSON_TRY(reader.skip_value());
    }
  }
  DRAVO_JSON_TRY(reader.end_object());
  if (!type) return std::unexpected(reader.error(json::missing_field("type")));
  for (size_t i = 0; i < N; ++i)
    if (names[i] == *type) {
      // The reader is rewound only on a match; a missing or unknown tag returns with the reader
      // after the object.
      reader.restore(start);
      return i;
    }
  return std::unexpected(reader.error(json::unknown_variant(*type, names)));
}

// Declared ahead because patterns, expressions and inline expressions nest in one another through
// placeables, select variants and call arguments, so their readers recurse into each other.
Status read_pattern(Reader& reader, fluent::Pattern& out);
Status read_expression(Reader& reader, fluent::Expression& out);
Status read_inline(Reader& reader, fluent::InlineExpression& out);

// Field 0 is the list of positional inline expressions. Any other index reads the named list, each
// element a {name, value} record whose field 0 is the name.
Status read_arguments(Reader& reader, fluent::CallArguments& out) {
  return json::read_record(reader, kArgumentsSpec, [&](size_t field) -> Status {
    if (field == 0)
      return read_json_list(reader, out.positional,
                       [&](fluent::InlineExpression& e) { return read_inline(reader, e); });
    return read_json_list(reader, out.named, [&](fluent::NamedArgument& named) {
      return json::read_record(reader, kNamedSpec, [&](size_t f) -> Status {
        return f == 0 ? read_identifier(reader, named.name) : read_inline(reader, named.value);
      });
    });
  });
}

// The expression is read into a local, and out is engaged only once the record has been read,
// which is why callers can dereference out right after a passing DRAVO_JSON_TRY.
Status read_placeable(Reader& reader, std::optional<fluent::Placeable>& out) {
  fluent::Expression expression;
  DRAVO_JSON_TRY(json::read_record(reader, kPlaceableSpec,
                                   [&](size_t) { return read_expression(reader, expression); }));
  out.emplace(fluent::Placeable{std::move(expression)});
  return {};
}

// The tag picks the record spec. Each case reads into a local node and moves it into out only
// after the whole record has been read, so a failed read leaves out as it was.
Status read_inline(Reader& reader, fluent::InlineExpression& out) {
  auto tag = read_type_tag(reader, kInlineTypes);
  if (!tag) return std::unexpected(std::move(tag.error()));
  switch (*tag) {
    case 0: {
      fluent::StringLiteral literal;
      DRAVO_JSON_TRY(read_value_record(reader, literal.value));
      out.value = std::move(literal);
      return {};
    }
    case 1: {
      fluent::NumberLiteral literal;
      DRAVO_JSON_TRY(read_value_record(reader, literal.value));
      out.value = std::move(literal);
      return {};
    }
    case 2: {
      fluent::FunctionReference call;
      DRAVO_JSON_TRY(json::read_record(reader, kFunctionSpec, [&](size_t f) -> Status {
        return f == 0 ? read_identifier(reader, call.id) : read_arguments(reader, call.arguments);
      }));
      out.value = std::move(call);
      return {};
    }
    case 3: {
      fluent::MessageReference reference;
      DRAVO_JSON_TRY(json::read_record(reader, kMessageRefSpec, [&](size_t f) -> Status {
        return f == 0 ? read_identifier(reader, reference.id)
                      : read_optional_identifier(reader, reference.attribute);
      }));
      out.value = std::move(reference);
      return {};
    }
    case 4: {
      fluent::TermReference reference;
      DRAVO_JSON_TRY(json::read_record(reader, kTermRefSpec, [&](size_t f) -> Status {
        if (f == 0) return read_identifier(reader, reference.id);
        if (f == 1) return read_optional_identifier(reader, reference.attribute);
        // Null arguments leave reference.arguments empty; only a non-null value engages it.
        if (reader.peek() == json::Next::kNull) return reader.read_null("struct CallArguments");
        return read_arguments(reader, reference.arguments.emplace());
      }));
      out.value = std::move(reference);
      return {};
    }
    case 5: {
      fluent::VariableReference variable;
      DRAVO_JSON_TRY(json::read_record(reader, kVariableSpec,
                                       [&](size_t) { return read_identifier(reader, variable.id); }));
      out.value = std::move(variable);
      return {};
    }
    // Index 6, a placeable, recurses into read_expression, and through it possibly into a select
    // and its patterns.
    default: {
      std::optional<fluent::Placeable> placeable;
      DRAVO_JSON_TRY(read_placeable(reader, placeable));
      out.value = std::move(*placeable);
      return {};
    }
  }
}

// Field 1 is the variant's pattern and field 2 its default flag. Field 0, the key, falls through
// to the tag check below, where an "Identifier" tag reads an identifier key and a "NumberLiteral"
// tag a number key.
Status read_variant(Reader& reader, fluent::Variant& out) {
  return json::read_record(reader, kVariantSpec, [&](size_t field) -> Status {
    if (field == 1) return read_pattern(reader, out.value);
    if (field == 2) {
      auto value = reader.read_bool("a boolean");
      if (!value) return std::unexpected(std::move(value.error()));
      out.is_default = *value;
      return {};
    }
    auto tag = read_type_tag(reader, kKeyTypes);
    if (!tag) return std::unexpected(std::move(tag.error()));
    if (*tag == 0) {
      fluent::Identifier id;
      DRAVO_JSON_TRY(read_identifier(reader, id));
      out.key = std::move(id);
    } else {
      fluent::NumberLiteral literal;
      DRAVO_JSON_TRY(read_value_record(reader, literal.value));
      out.key = std::move(literal);
    }
    return {};
  });
}

// Expression carries no tag of its own: the node is first tried as a select record, then, from the
// same checkpoint, as an inline expression. The errors of both tries are dropped, and a single
// generic one is reported instead.
Status read_expression(Reader& reader, fluent::Expression& out) {
  Reader::Checkpoint start = reader.save();
  std::optional<fluent::InlineExpression> selector;
  std::vector<fluent::Variant> variants;
  auto select = json::read_record(reader, kSelectSpec, [&](size_t field) -> Status {
    if (field == 0) return read_inline(reader, selector.emplace());
    return read_json_list(reader, variants, [&](fluent::Variant& v) { return read_variant(reader, v); });
  });
  if (select) {
    out.value = fluent::SelectExpression{std::move(*selector), std::move(variants)};
    return {};
  }
  reader.restore(start);
  fluent::InlineExpression expression;
  if (read_inline(reader, expression)) {
    out.value = std::move(expression);
    return {};
  }
  reader.restore(start);
  // The value that matched neither shape is skipped from the checkpoint, so the reader stands
  // after it when the error is made.
  DRAVO_JSON_TRY(reader.skip_value());
  return std::unexpected(
      reader.error("data did not match any variant of untagged enum Expression"));
}

// Each element is a tagged node: tag 0 reads a text element's value record, tag 1 a placeable.
Status read_pattern(Reader& reader, fluent::Pattern& out) {
  return json::read_record(reader, kPatternSpec, [&](size_t) {
    return read_json_list(reader, out.elements, [&](fluent::PatternElement& element) -> Status {
      auto tag = read_type_tag(reader, kElementTypes);
      if (!tag) return std::unexpected(std::move(tag.error()));
      if (*tag == 0) {
        fluent::TextElement text;
        DRAVO_JSON_TRY(read_value_record(reader, text.value));
        element = std::move(text);
        return {};
      }
      std::optional<fluent::Placeable> placeable;
      DRAVO_JSON_TRY(read_placeable(reader, placeable));
      element = std::move(*placeable);
      return {};
    });
  });
}

// Null means no comment. Otherwise the content is taken first as one source text, which becomes a
// one-line comment, then as a list of them, both tries starting from the same checkpoint. So ["x",
// 0, 1] is the first shape and [["x", 0, 1]] the second.
Status read_comment(Reader& reader, std::optional<fluent::Comment>& out) {
  if (reader.peek() == json::Next::kNull) return reader.read_null("struct Comment");
  fluent::Comment comment;
  DRAVO_JSON_TRY(json::read_record(reader, kCommentSpec, [&](size_t) -> Status {
    Reader::Checkpoint start = reader.save();
    fluent::SourceText line;
    if (read_source_text(reader, line)) {
      comment.content.push_back(std::move(line));
      return {};
    }
    reader.restore(start);
    if (read_json_list(reader, comment.content,
                  [&](fluent::SourceText& text) { return read_source_text(reader, text); }))
      return {};
    reader.restore(start);
    comment.content.clear();
    DRAVO_JSON_TRY(reader.skip_value());
    return std::unexpected(reader.error("data did not match any variant of untagged enum Comment"));
  }));
  // out is assigned only when the whole comment record was read.
  out = std::move(comment);
  return {};
}

// Each attribute is an {id, pattern} record with the id as field 0.
Status read_attributes(Reader& reader, std::vector<fluent::Attribute>& out) {
  return read_json_list(reader, out, [&](fluent::Attribute& attribute) {
    return json::read_record(reader, kAttributeSpec, [&](size_t f) -> Status {
      return f == 0 ? read_identifier(reader, attribute.id) : read_pattern(reader, attribute.value);
    });
  });
}

// A null field 1 is read as a message without a value, leaving out.value empty; field 3 is the
// comment, which may also be null.
Status read_message(Reader& reader, fluent::Message& out) {
  return json::read_record(reader, kMessageSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_identifier(reader, out.id);
      case 1:
        if (reader.peek() == json::Next::kNull) return reader.read_null("struct Pattern");
        return read_pattern(reader, out.value.emplace());
      case 2: return read_attributes(reader, out.attributes);
      default: return read_comment(reader, out.comment);
    }
  });
}

// Unlike a message, a term's value is read as a pattern with no null case.
Status read_term(Reader& reader, fluent::Term& out) {
  return json::read_record(reader, kTermSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_identifier(reader, out.id);
      case 1: return read_pattern(reader, out.value);
      case 2: return read_attributes(reader, out.attributes);
      default: return read_comment(reader, out.comment);
    }
  });
}

// A unit holds trees that the parser accepted, and so within its nesting
// limit; a tree nested deeper would compile to text that does not parse.
template <typename Entry>
Status check_entry_nesting(const Reader& reader, const Entry& entry) {
  // A message without a value fits, while a term's value is always checked. Once one pattern
  // fails, the && skips the remaining attributes. The error does not say which entry or pattern
  // was too deep.
  bool fits = true;
  if constexpr (std::is_same_v<Entry, fluent::Message>) {
    fits = !entry.value || fluent::nesting_fits(*entry.value);
  } else {
    fits = fluent::nesting_fits(entry.value);
  }
  for (const fluent::Attribute& attribute : entry.attributes) {
    fits = fits && fluent::nesting_fits(attribute.value);
  }
  if (fits) return {};
  return std::unexpected(reader.error("placeables or calls are nested too deeply"));
}

// Reads an object whose keys are entry ids into key/entry pairs, checking each entry's nesting as
// soon as it is read. The pairs reach out only through the single merge after the last key, so an
// entry that fails leaves out without any entry of this object.
template <typename Map, typename ReadOne>
Status read_entry_map(Reader& reader, Map& out, ReadOne&& read_one) {
  DRAVO_JSON_TRY(reader.begin_object("a map"));
  std::string key;
  std::vector<typename Map::value_type> pairs;
  while (true) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    typename Map::mapped_type entry;
    DRAVO_JSON_TRY(read_one(entry));
    DRAVO_JSON_TRY(check_entry_nesting(reader, entry));
    pairs.emplace_back(key, std::move(entry));
  }
  out.merge(std::move(pairs));
  return reader.end_object();
}

Status read_parsed_catalog(Reader& reader, ParsedCatalog& out) {
  return json::read_record(reader, kParsedSpec, [&](size_t field) -> Status {
    // Field 0 is the catalog digest, 1 the message map and 2 the term map.
    if (field == 0) return reader.read_string(out.digest, "a string");
    if (field == 1)
      return read_entry_map(reader, out.messages,
                            [&](fluent::Message& m) { return read_message(reader, m); });
    return read_entry_map(reader, out.terms, [&](fluent::Term& t) { return read_term(reader, t); });
  });
}

Status read_link_catalog(Reader& reader, LinkCatalog& out) {
  // Field indices follow kCatalogFields: path, package, locale, source digest, diagnostic layout,
  // missing-param type, then the parsed tree.
  return json::read_record(reader, kCatalogSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: return read_name(reader, out.path, "catalog `path`");
      case 1: return reader.read_string(out.package, "a string");
      case 2: return reader.read_string(out.locale, "a string");
      case 3: return reader.read_string(out.source_digest, "a string");
      case 4: return reader.read_string(out.diagnostic_layout, "a string");
      case 5: {
        auto value = read_missing_param_type(reader);
        if (!value) return std::unexpected(std::move(value.error()));
        out.missing_param_type = *value;
        return {};
      }
      default: return read_parsed_catalog(reader, out.parsed);
    }
  });
}

// Writes the parsed tree as JSON text by hand, with entries in the maps' iteration order and a
// comma before every entry but the first. Two messages a and b and no terms give
// {"digest":…,"messages":{"a":…,"b":…},"terms":{}}.
void write_parsed_catalog(const ParsedCatalog& parsed, std::string& out) {
  out += "{\"digest\":";
  fluent::write_json_string(parsed.digest, out);
  out += ",\"messages\":{";
  bool first = true;
  for (const auto& [id, message] : parsed.messages) {
    if (!first) out += ',';
    first = false;
    fluent::write_json_string(id, out);
    out += ':';
    fluent::write_message_json(message, out);
  }
  out += "},\"terms\":{";
  first = true;
  for (const auto& [id, term] : parsed.terms) {
    if (!first) out += ',';
    first = false;
    fluent::write_json_string(id, out);
    out += ':';
    fluent::write_term_json(term, out);
  }
  out += "}}";
}

void write_packages(json::Writer& writer, const std::vector<PackageSpec>& packages) {
  writer.begin_array();
  for (const PackageSpec& package : packages) write_package_spec_json(writer, package);
  writer.end_array();
}

// Fields are written in the order of kCatalogFields. The parsed tree is built into its own string
// and handed to the writer whole through raw.
void write_catalogs(json::Writer& writer, const std::vector<LinkCatalog>& catalogs) {
  writer.begin_array();
  for (const LinkCatalog& catalog : catalogs) {
    writer.begin_object();
    writer.string_field("path", catalog.path);
    writer.string_field("package", catalog.package);
    writer.string_field("locale", catalog.locale);
    writer.string_field("source_digest", catalog.source_digest);
    writer.string_field("diagnostic_layout", catalog.diagnostic_layout);
    writer.string_field("missing_param_type", missing_param_type_name(catalog.missing_param_type));
    writer.key("parsed");
    std::string parsed;
    write_parsed_catalog(catalog.parsed, parsed);
    writer.raw(parsed);
    writer.end_object();
  }
  writer.end_array();
}

// The writer is taken by value because finish is called on it as an rvalue. A failure becomes an
// I18N_LINK_UNIT_JSON error carrying the writer's message.
I18nResult<std::string> finish_unit_text(json::Writer writer) {
  auto text = std::move(writer).finish();
  if (!text) return std::unexpected(i18n_error("I18N_LINK_UNIT_JSON", text.error().message()));
  return std::move(*text);
}

// Checks the text elements of a pattern, descending into select variants.
I18nResult<void> recheck_text_elements(const fluent::Pattern& pattern, const CatalogRecord& record,
                                       std::string_view id) {
  for (const fluent::PatternElement& element : pattern.elements) {
    // A bidi control in a text element fails with that element's own start and end offsets, which
    // index the record's source, and names the entry by id.
    if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
      if (contains_bidi_control(text->value.text()))
        return std::unexpected(located_error(
            "I18N_BIDI_CONTROL_CATALOG",
            "compiled Fluent text contains a prohibited bidi-control character", record,
            text->value.start(), text->value.end(), id));
      continue;
    }
    // Any element that is not text is read as a Placeable, the only other kind read_pattern
    // produces; placeables holding an inline expression are passed over here.
    const auto& expression = *std::get<fluent::Placeable>(element).expression;
    if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value))
      for (const fluent::Variant& variant : select->variants)
        if (auto checked = recheck_text_elements(variant.value, record, id); !checked)
          return checked;
  }
  return {};
}

// Text elements are checked before decoded strings, so a pattern that fails both reports the
// text-element error.
I18nResult<void> recheck_pattern(const fluent::Pattern& pattern, const CatalogRecord& record,
                                 std::string_view id) {
  if (auto checked = recheck_text_elements(pattern, record, id); !checked) return checked;
  return check_decoded_string_bidi(pattern, record, id);
}

}  // namespace

// Keeps the byte offsets and line breaks of the source but none of its characters. For example,
// "a\n" followed by a two-byte character (four bytes) becomes a space, the LF and a fixed two-byte
// sequence, again four bytes.
std::string diagnostic_layout(std::string_view source) {
  std::string layout;
  layout.reserve(source.size());
  for (size_t pos = 0; pos < source.size();) {
    json::DecodedChar c = json::decode_utf8(source, pos);
    // A byte that decode_utf8 gives length 0 is counted as one byte. This moves pos forward so the
    // loop ends, and, like any single byte other than LF or CR, the byte becomes a space.
    size_t length = c.length == 0 ? 1 : c.length;
    char byte = source[pos];
    if (length == 1) layout += (byte == '\n' || byte == '\r') ? byte : ' ';
    else if (length == 2) layout += "\xC3\xA9";
    else if (length == 3) layout += "\xE2\x82\xAC";
    else layout += "\xF0\x90\x80\x80";
    pos += length;
  }
  return layout;
}

// Hashes the JSON array [compiler version, packages, catalogs], written by the same helpers as
// write_link_unit. The revision thus covers the packages and catalogs exactly as they would be
// re-written, but not the unit's schema version or its own revision field. The result is the hex
// SHA-256 of that text.
I18nResult<std::string> link_unit_revision(const std::vector<PackageSpec>& packages,
                                           const std::vector<LinkCatalog>& catalogs) {
  json::Writer writer;
  writer.begin_array();
  writer.string("0.1.0");  // the constant compiler version, whatever the unit says
  write_packages(writer, packages);
  write_catalogs(writer, catalogs);
  writer.end_array();
  auto text = finish_unit_text(std::move(writer));
  if (!text) return text;
  return sha256_hex(*text);
}

// Writes the unit's fields in the order kUnitFields lists them.
I18nResult<std::string> write_link_unit(const LinkUnit& unit) {
  json::Writer writer;
  writer.begin_object();
  writer.uint_field("schema_version", unit.schema_version);
  writer.string_field("compiler_version", unit.compiler_version);
  writer.string_field("revision", unit.revision);
  writer.key("packages");
  write_packages(writer, unit.packages);
  writer.key("catalogs");
  write_catalogs(writer, unit.catalogs);
  writer.end_object();
  return finish_unit_text(std::move(writer));
}

json::Result<LinkUnit> read_link_unit(std::string_view text) {
  // Bounds the reader at kTreeJsonDepth levels of JSON nesting; the Fluent nesting limit is then
  // checked per entry by check_entry_nesting.
  Reader reader(text, kTreeJsonDepth);
  LinkUnit unit;
  DRAVO_JSON_TRY(json::read_record(reader, kUnitSpec, [&](size_t field) -> Status {
    switch (field) {
      case 0: {
        auto value = reader.read_u32();
        if (!value) return std::unexpected(std::move(value.error()));
        unit.schema_version = *value;
        return {};
      }
      case 1: return reader.read_string(unit.compiler_version, "a string");
      case 2: return reader.read_string(unit.revision, "a string");
      case 3:
        return read_json_list(reader, unit.packages,
                         [&](PackageSpec& p) { return read_package_spec(reader, p); });
      default:
        return read_json_list(reader, unit.catalogs,
                         [&](LinkCatalog& c) { return read_link_catalog(reader, c); });
    }
  }));
  // The reader is finished only after the whole record has been read, and a failure there fails
  // the read.
  DRAVO_JSON_TRY(reader.finish());
  return unit;
}

// The record points its located errors at the diagnostic layout rather than at the source, with
// source_is_layout set. Because the layout keeps every offset and line break, the offsets in the
// tree still land on the right line and column.
I18nResult<void> recheck_link_unit_bidi(const LinkCatalog& catalog) {
  CatalogRecord record;
  record.path = catalog.path;
  record.package = catalog.package;
  record.locale = catalog.locale;
  record.missing_param_type = catalog.missing_param_type;
  record.source = catalog.diagnostic_layout;
  record.source_is_layout = true;
  // Messages are checked before terms, each map in its iteration order, and the first failure is
  // returned.
  for (const auto& [id, message] : catalog.parsed.messages) {
    if (message.value)
      if (auto checked = recheck_pattern(*message.value, record, id); !checked) return checked;
    for (const fluent::Attribute& attribute : message.attributes)
      if (auto checked = recheck_pattern(attribute.value, record, id); !checked) return checked;
  }
  for (const auto& [id, term] : catalog.parsed.terms) {
    // A term is named with a leading "-", as Fluent writes term ids, so the term "brand" is
    // reported as "-brand".
    const std::string name = "-" + id;
    if (auto checked = recheck_pattern(term.value, record, name); !checked) return checked;
    for (const fluent::Attribute& attribute : term.attributes)
      if (auto checked = recheck_pattern(attribute.value, record, name); !checked) return checked;
  }
  return {};
}

}  // namespace dravo::i18n
