/*
 * Builds the error values that projection operations return, and renders projections as readable
 * text dumps. Overloaded dump functions mirror the projection types and turn each record into a
 * small DumpValue tree of atoms, named records, wrappers and lists. render then writes that tree
 * either on one line or with four spaces of indentation per nesting level. Every text inside a
 * dump goes through append_escaped, so control characters, the quote in use and invalid UTF-8 show
 * as escapes, and a text never adds line breaks of its own.
 */
#include "formatter/projection.h"

#include <cstdio>

#include "python_syntax/unicode.h"

namespace dravo::formatter {

// The parser's display text is kept whole after a fixed prefix, so the message names both the
// projection step and the parse failure.
ProjectionError ProjectionError::parse(std::string_view parse_error_display) {
  return {Kind::Parse, "Dravo parse failed while building the formatter contract projection: " +
                           std::string(parse_error_display)};
}

// Spans show half-open as start..end with the source length; for example, label "body" with 3, 9
// and 5 gives "invalid body span 3..9 for a 5-byte source".
ProjectionError ProjectionError::invalid_span(std::string_view label, size_t start, size_t end,
                                              size_t source_length) {
  return {Kind::InvalidSpan, "invalid " + std::string(label) + " span " + std::to_string(start) +
                                 ".." + std::to_string(end) + " for a " +
                                 std::to_string(source_length) + "-byte source"};
}

ProjectionError ProjectionError::span_mismatch(std::string_view label, size_t start, size_t end) {
  return {Kind::SpanMismatch, std::string(label) + " span " + std::to_string(start) + ".." +
                                  std::to_string(end) + " does not match its token content"};
}

ProjectionError ProjectionError::body_order(size_t position) {
  return {Kind::BodyOrder,
          "body items overlap or are out of order at byte " + std::to_string(position)};
}

ProjectionError ProjectionError::unclaimed_gap(size_t start, size_t end) {
  return {Kind::UnclaimedGap, "unclaimed non-whitespace source in body gap " +
                                  std::to_string(start) + ".." + std::to_string(end)};
}

// Each text goes on its own line after "before:" and "after:", so two multi-line dumps line up for
// comparison.
ProjectionError ProjectionError::changed(std::string_view before, std::string_view after) {
  return {Kind::Changed, "formatter contract projection changed\nbefore: " + std::string(before) +
                             "\nafter: " + std::string(after)};
}

ProjectionError ProjectionError::python_projection(std::string_view label, std::string_view error) {
  return {Kind::PythonProjection,
          "Python projection failed for " + std::string(label) + ": " + std::string(error)};
}

namespace {

// Appends `text` one decoded code point at a time. `quote` is the delimiter the caller wraps
// around it: that quote is escaped with a backslash, while the other quote character stays plain.
void append_escaped(std::string& out, std::string_view text, char quote) {
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    // `len` is the number of bytes the code point took, so `bytes` holds the exact source bytes
    // that a printable character is copied as.
    const int32_t cp = python_syntax::decode_utf8(text, i, &len);
    const std::string_view bytes = text.substr(i, len);
    i += len;
    // The backslash is escaped first, so every backslash in the output either starts an escape or
    // stands for a literal backslash as "\\".
    if (cp == '\\') out += "\\\\";
    else if (cp == quote) (out += '\\') += quote;
    else if (cp == '\t') out += "\\t";
    else if (cp == '\r') out += "\\r";
    else if (cp == '\n') out += "\\n";
    else if (cp == 0) out += "\\0";
    else if (cp < 0 || !python_syntax::is_printable(cp)) {
      // Invalid bytes show as their byte values.
      const uint32_t value = cp < 0 ? static_cast<unsigned char>(bytes[0]) : static_cast<uint32_t>(cp);
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u{%x}", value);
      out += hex;
    } else {
      out += bytes;
    }
  }
}

// A dump as a small tree, rendered one-line or multi-line.
struct DumpValue {
  // Which fields matter depends on the shape. An atom uses only `name`. A record pairs
  // `field_names` with `elements` by index. A wrapper prints `name` before its payload in
  // `elements`. A list uses only `elements`.
  enum class Shape { kAtom, kRecord, kWrapped, kList } shape = Shape::kAtom;
  std::string name;                      // atom text, record or wrapper name
  std::vector<std::string> field_names;  // record fields, one per element
  std::vector<DumpValue> elements;       // field values, wrapped payloads, list elements
};

using Fields = std::vector<std::pair<std::string, DumpValue>>;

DumpValue atom(std::string text) { return {DumpValue::Shape::kAtom, std::move(text), {}, {}}; }
// Quotes and escapes the text, so every text field of a projection dumps in double quotes.
DumpValue text_value(std::string_view text) { return atom(dump_quoted(text)); }
DumpValue wrapped(std::string name, std::vector<DumpValue> payload) {
  return {DumpValue::Shape::kWrapped, std::move(name), {}, std::move(payload)};
}
// Field names and values go into two parallel vectors in the order of `fields`, and render walks
// the two together by index.
DumpValue record(std::string name, Fields fields) {
  DumpValue v{DumpValue::Shape::kRecord, std::move(name), {}, {}};
  for (auto& [field, value] : fields) {
    v.field_names.push_back(field);
    v.elements.push_back(std::move(value));
  }
  return v;
}
DumpValue list(std::vector<DumpValue> elements) {
  return {DumpValue::Shape::kList, "", {}, std::move(elements)};
}
// An absent text dumps as None, and a present one as Some("...").
DumpValue optional_text(const std::optional<std::string>& text) {
  return text ? wrapped("Some", {text_value(*text)}) : atom("None");
}

// Writes `v` at nesting depth `indent`. One-line mode separates elements with ", ". Multi-line
// mode puts each element on its own line at indent + 4 with a trailing comma, and puts the closing
// bracket back at indent.
void render(const DumpValue& v, bool multiline, size_t indent, std::string& out) {
  // In one-line mode the inner indentation is empty, and open_line and close_line write nothing.
  const std::string inner(multiline ? indent + 4 : 0, ' ');
  auto open_line = [&] { if (multiline) (out += '\n') += inner; };
  auto close_line = [&] {
    if (multiline) (out += '\n').append(indent, ' ');
  };
  switch (v.shape) {
    case DumpValue::Shape::kAtom:
      out += v.name;
      return;
    case DumpValue::Shape::kRecord:
      out += v.name;
      // One-line records pad their braces, as in Name { a: x, b: y }. A record with no fields
      // gives "Name {  }" on one line, and "Name {", a line break, then "}" in multi-line mode.
      out += multiline ? " {" : " { ";
      for (size_t i = 0; i < v.elements.size(); ++i) {
        if (multiline) open_line();
        else if (i) out += ", ";
        out += v.field_names[i];
        out += ": ";
        render(v.elements[i], multiline, indent + 4, out);
        if (multiline) out += ',';
      }
      if (multiline) close_line();
      else out += ' ';
      out += '}';
      return;
    case DumpValue::Shape::kWrapped:
    case DumpValue::Shape::kList: {
      // Only an empty list takes the short form; a wrapper with no payload still prints its name
      // and both parentheses.
      if (v.shape == DumpValue::Shape::kList && v.elements.empty()) {
        out += "[]";
        return;
      }
      // A wrapper with an empty name prints as a bare parenthesised tuple, which is how fill-data
      // field pairs appear.
      out += v.shape == DumpValue::Shape::kList ? "[" : v.name + "(";
      for (size_t i = 0; i < v.elements.size(); ++i) {
        if (multiline) open_line();
        else if (i) out += ", ";
        render(v.elements[i], multiline, indent + 4, out);
        if (multiline) out += ',';
      }
      // Unlike a record, a one-line wrapper or list gets no space before its closing bracket,
      // giving Some("a").
      close_line();
      out += v.shape == DumpValue::Shape::kList ? "]" : ")";
      return;
    }
  }
}

// Declared ahead because a template attribute value holds a whole document projection, so the
// dumps recurse through it.
DumpValue dump(const DocumentProjection& d);

// Any kind other than the three named ones dumps as Meta.
const char* attr_kind_name(syntax_tree::HtmlAttrKind kind) {
  switch (kind) {
    case syntax_tree::HtmlAttrKind::Static: return "Static";
    case syntax_tree::HtmlAttrKind::Expression: return "Expression";
    case syntax_tree::HtmlAttrKind::Template: return "Template";
    default: return "Meta";
  }
}

DumpValue dump(const AttrValueProjection& value) {
  struct Visitor {
    DumpValue operator()(const NoValue&) const { return atom("None"); }
    DumpValue operator()(const ExactValue& v) const { return wrapped("Exact", {text_value(v.text)}); }
    DumpValue operator()(const FillDataValue& v) const {
      std::vector<DumpValue> fields;
      // Each source-target pair becomes an unnamed wrapper and prints as ("source", "target").
      for (const auto& [source, target] : v.fields) {
        fields.push_back(wrapped("", {text_value(source), text_value(target)}));
      }
      return record("FillData", {{"whole", optional_text(v.whole)},
                                 {"fields", list(std::move(fields))},
                                 {"rest", optional_text(v.rest)}});
    }
    DumpValue operator()(const TemplateValue& v) const {
      return record("Template", {{"prefix", text_value(v.prefix)},
                                 {"document", dump(*v.document)},
                                 {"suffix", text_value(v.suffix)}});
    }
    DumpValue operator()(const PythonValue& v) const {
      std::vector<DumpValue> comments;
      for (const auto& c : v.comments) comments.push_back(text_value(c));
      return record("Python", {{"syntax", text_value(v.syntax)}, {"comments", list(std::move(comments))}});
    }
  };
  return std::visit(Visitor{}, value);
}

DumpValue dump(const StartTagProjection& tag) {
  std::vector<DumpValue> attrs;
  for (const auto& a : tag.attrs) {
    DumpValue quote = atom("None");
    // The quote character is encoded to UTF-8 and escaped inside single quotes, so a double quote
    // dumps as Some('"') and a single quote as Some('\'').
    if (a.quote_char) {
      std::string q = "'";
      std::string utf8;
      python_syntax::append_utf8(utf8, *a.quote_char);
      append_escaped(q, utf8, '\'');
      q += '\'';
      quote = wrapped("Some", {atom(q)});
    }
    attrs.push_back(record("AttrProjection", {{"key", text_value(a.key)},
                                              {"kind", atom(attr_kind_name(a.kind))},
                                              {"quote_char", std::move(quote)},
                                              {"value", dump(a.value)}}));
  }
  std::vector<DumpValue> items;
  for (const auto& item : tag.item_order) {
    if (const auto* attr = std::get_if<AttrItem>(&item)) {
      items.push_back(wrapped("Attr", {text_value(attr->key)}));
    } else {
      items.push_back(wrapped("Comment", {text_value(std::get<CommentItem>(item).source)}));
    }
  }
  return record("StartTagProjection", {{"name", text_value(tag.name)},
                                       {"attrs", list(std::move(attrs))},
                                       {"item_order", list(std::move(items))},
                                       {"is_self_closing", atom(tag.is_self_closing ? "true" : "false")}});
}

DumpValue dump(const BodyProjection& body);

DumpValue dump(const NodeProjection& node) {
  DumpValue end_tag = atom("None");
  if (node.end_tag) {
    std::vector<DumpValue> comments;
    for (const auto& c : node.end_tag->comments) comments.push_back(text_value(c));
    end_tag = wrapped("Some", {record("EndTagProjection", {{"name", text_value(node.end_tag->name)},
                                                           {"source", text_value(node.end_tag->source)},
                                                           {"comments", list(std::move(comments))}})});
  }
  DumpValue body = node.body ? wrapped("Some", {dump(**node.body)}) : atom("None");
  return record("NodeProjection",
                {{"start_tag", dump(node.start_tag)}, {"end_tag", std::move(end_tag)}, {"body", std::move(body)}});
}

DumpValue dump(const BodyProjection& body) {
  std::vector<DumpValue> items;
  for (const auto& item : body.items) {
    if (const auto* n = std::get_if<NodeItem>(&item)) items.push_back(wrapped("Node", {dump(n->node)}));
    else if (const auto* e = std::get_if<ExprItem>(&item)) items.push_back(wrapped("Expr", {text_value(e->dump)}));
    else if (const auto* t = std::get_if<TextItem>(&item)) items.push_back(wrapped("Text", {text_value(t->text)}));
    else items.push_back(wrapped("TemplateComment", {text_value(std::get<TemplateCommentItem>(item).text)}));
  }
  std::vector<DumpValue> gaps;
  for (const auto& gap : body.gaps) {
    if (const auto* exact = std::get_if<ExactText>(&gap)) gaps.push_back(wrapped("Exact", {text_value(exact->text)}));
    else gaps.push_back(atom("Structural"));
  }
  return record("BodyProjection", {{"items", list(std::move(items))}, {"gaps", list(std::move(gaps))}});
}

DumpValue dump(const DocumentProjection& d) {
  static constexpr const char* kKinds[] = {"Template", "Html", "Python"};
  std::vector<DumpValue> comments;
  for (const auto& c : d.comments) {
    // The names follow CommentKind's numeric values (0 Template, 1 Html, 2 Python). The modulo
    // keeps the index within the three names for any value the kind's byte holds.
    comments.push_back(record("CommentProjection", {{"kind", atom(kKinds[static_cast<int>(c.kind) % 3])},
                                                    {"content", text_value(c.content)}}));
  }
  return record("DocumentProjection", {{"body", dump(d.body)}, {"comments", list(std::move(comments))}});
}

}  // namespace

// For example, a"b followed by a tab dumps as "a\"b\t".
std::string dump_quoted(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text, '"');
  out += '"';
  return out;
}

// Starts at indentation 0, so nested fields indent four spaces per level.
std::string dump_document_projection(const DocumentProjection& projection) {
  std::string out;
  render(dump(projection), true, 0, out);
  return out;
}

// One-line mode adds no line breaks, and texts escape theirs, so the result is a single line.
std::string dump_attr_value_one_line(const AttrValueProjection& value) {
  std::string out;
  render(dump(value), false, 0, out);
  return out;
}

}  // namespace dravo::formatter
