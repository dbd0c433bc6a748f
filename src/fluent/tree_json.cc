/*
 * Writes the syntax tree as compact JSON, appending to a caller's string instead of returning new
 * strings. Each writer appends one complete value, and write_array supplies the brackets and
 * commas between items. Nesting follows the tree: message or term, then patterns, then placeables
 * and expressions, and back to placeables through the inline writer. Text slices all pass through
 * write_source_text_json, which keeps each slice's offsets next to its escaped text. The helpers
 * in the anonymous namespace can only be reached through the public writers at the end of the
 * file.
 */
#include "fluent/tree_json.h"

#include <optional>
#include <variant>
#include <vector>

namespace dravo::fluent {
namespace {

// Untagged form, used for ids, attribute names and argument names; variant keys write their
// identifier in a tagged form instead.
void write_identifier(const Identifier& id, std::string& out) {
  out += "{\"name\":";
  write_source_text_json(id.name, out);
  out += '}';
}

void write_optional_identifier(const std::optional<Identifier>& id,
                               std::string& out) {
  if (id) {
    write_identifier(*id, out);
  } else {
    out += "null";
  }
}

// The item writer receives each item and the output string, so free functions and lambdas both
// fit; an empty vector gives "[]".
template <typename T, typename WriteItem>
void write_array(const std::vector<T>& items, std::string& out,
                 WriteItem write_item) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    write_item(items[i], out);
  }
  out += ']';
}

// Serves every leaf that is tagged text: string and number literals, text elements, and number
// variant keys.
void write_tagged_value(const char* type, const SourceText& value,
                        std::string& out) {
  out += "{\"type\":\"";
  out += type;
  out += "\",\"value\":";
  write_source_text_json(value, out);
  out += '}';
}

// Declared ahead because placeables, expressions and inline expressions refer to one another in a
// cycle.
void write_expression(const Expression& expression, std::string& out);
void write_inline_expression(const InlineExpression& expression,
                             std::string& out);

// The expression is reached through a pointer and written with no null test, so every placeable
// passed here must own one.
void write_placeable(const Placeable& placeable, std::string& out) {
  out += "{\"type\":\"Placeable\",\"expression\":";
  write_expression(*placeable.expression, out);
  out += '}';
}

void write_call_arguments(const CallArguments& arguments, std::string& out) {
  out += "{\"type\":\"CallArguments\",\"positional\":";
  write_array(arguments.positional, out, write_inline_expression);
  out += ",\"named\":";
  write_array(arguments.named, out,
              [](const NamedArgument& argument, std::string& o) {
                o += "{\"type\":\"NamedArgument\",\"name\":";
                write_identifier(argument.name, o);
                o += ",\"value\":";
                write_inline_expression(argument.value, o);
                o += '}';
              });
  out += '}';
}

// Visitor over the inline expression variant; each overload appends one tagged object, and the
// Placeable case recurses back into write_expression.
struct InlineWriter {
  std::string& out;

  void operator()(const StringLiteral& literal) {
    write_tagged_value("StringLiteral", literal.value, out);
  }
  void operator()(const NumberLiteral& literal) {
    write_tagged_value("NumberLiteral", literal.value, out);
  }
  void operator()(const FunctionReference& reference) {
    out += "{\"type\":\"FunctionReference\",\"id\":";
    write_identifier(reference.id, out);
    out += ",\"arguments\":";
    write_call_arguments(reference.arguments, out);
    out += '}';
  }
  void operator()(const MessageReference& reference) {
    out += "{\"type\":\"MessageReference\",\"id\":";
    write_identifier(reference.id, out);
    out += ",\"attribute\":";
    write_optional_identifier(reference.attribute, out);
    out += '}';
  }
  void operator()(const TermReference& reference) {
    out += "{\"type\":\"TermReference\",\"id\":";
    write_identifier(reference.id, out);
    out += ",\"attribute\":";
    write_optional_identifier(reference.attribute, out);
    out += ",\"arguments\":";
    // Arguments are optional on a term reference and are written as null when absent, while a
    // function reference always writes its arguments.
    if (reference.arguments) {
      write_call_arguments(*reference.arguments, out);
    } else {
      out += "null";
    }
    out += '}';
  }
  void operator()(const VariableReference& reference) {
    out += "{\"type\":\"VariableReference\",\"id\":";
    write_identifier(reference.id, out);
    out += '}';
  }
  void operator()(const Placeable& placeable) { write_placeable(placeable, out); }
};

void write_inline_expression(const InlineExpression& expression,
                             std::string& out) {
  std::visit(InlineWriter{out}, expression.value);
}

void write_variant(const Variant& variant, std::string& out) {
  out += "{\"type\":\"Variant\",\"key\":";
  // Identifier keys are tagged here, unlike the untagged form of write_identifier, so a reader can
  // tell the two key kinds apart by "type".
  if (const auto* id = std::get_if<Identifier>(&variant.key)) {
    out += "{\"type\":\"Identifier\",\"name\":";
    write_source_text_json(id->name, out);
    out += '}';
  } else {
    write_tagged_value("NumberLiteral", std::get<NumberLiteral>(variant.key).value,
                       out);
  }
  out += ",\"value\":";
  write_pattern_json(variant.value, out);
  // The closing brace of the variant object is part of the same literal as the default flag.
  out += variant.is_default ? ",\"default\":true}" : ",\"default\":false}";
}

void write_expression(const Expression& expression, std::string& out) {
  // A select expression is written untagged, as {"selector","variants"}, while an inline
  // expression carries the tag of its own kind.
  if (const auto* select = std::get_if<SelectExpression>(&expression.value)) {
    out += "{\"selector\":";
    write_inline_expression(select->selector, out);
    out += ",\"variants\":";
    write_array(select->variants, out, write_variant);
    out += '}';
  } else {
    write_inline_expression(std::get<InlineExpression>(expression.value), out);
  }
}

void write_attribute(const Attribute& attribute, std::string& out) {
  out += "{\"id\":";
  write_identifier(attribute.id, out);
  out += ",\"value\":";
  write_pattern_json(attribute.value, out);
  out += '}';
}

// The shared tail of messages and terms.
void write_entry_rest(const std::vector<Attribute>& attributes,
                      const std::optional<Comment>& comment, std::string& out) {
  // Continues the object that write_message_json or write_term_json opened with id and value, and
  // the brace at the end closes it, so this must be the last write for the entry.
  out += ",\"attributes\":";
  write_array(attributes, out, write_attribute);
  out += ",\"comment\":";
  if (comment) {
    write_comment_json(*comment, out);
  } else {
    out += "null";
  }
  out += '}';
}

}  // namespace

void write_json_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // The unsigned copy keeps bytes above 0x7F from reading as negative in the comparison and
    // shifts below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Writes the text first, then the slice's start and end offsets, so each string can be located
// again in the source.
void write_source_text_json(const SourceText& text, std::string& out) {
  out += '[';
  write_json_string(text.text(), out);
  out += ',';
  out += std::to_string(text.start());
  out += ',';
  out += std::to_string(text.end());
  out += ']';
}

void write_pattern_json(const Pattern& pattern, std::string& out) {
  out += "{\"elements\":";
  write_array(pattern.elements, out,
              [](const PatternElement& element, std::string& o) {
                // Text elements are written as their raw slices, line ends as they stand in the
                // source, and adjacent ones are not joined.
                if (const auto* text = std::get_if<TextElement>(&element)) {
                  write_tagged_value("TextElement", text->value, o);
                } else {
                  write_placeable(std::get<Placeable>(element), o);
                }
              });
  out += '}';
}

void write_comment_json(const Comment& comment, std::string& out) {
  out += "{\"content\":";
  write_array(comment.content, out, write_source_text_json);
  out += '}';
}

void write_message_json(const Message& message, std::string& out) {
  out += "{\"id\":";
  write_identifier(message.id, out);
  out += ",\"value\":";
  // A message may have no value and only attributes, which is written as null, whereas a term's
  // value is always written.
  if (message.value) {
    write_pattern_json(*message.value, out);
  } else {
    out += "null";
  }
  write_entry_rest(message.attributes, message.comment, out);
}

void write_term_json(const Term& term, std::string& out) {
  out += "{\"id\":";
  write_identifier(term.id, out);
  out += ",\"value\":";
  write_pattern_json(term.value, out);
  write_entry_rest(term.attributes, term.comment, out);
}

}  // namespace dravo::fluent
