/*
 * Compiles the attributes of a start tag into Python through a PythonWriter: attribute calls,
 * ElementAttrsNode calls, the literal text of a start tag, and component metadata tuples.
 * AttributeList is the view of the tree's attributes less the removed ones, and its key_of swaps
 * in a control-flow tag's key. compile_start_tag measures the tag in one pass and then writes it
 * in one of three ways: one reserved text run, literal attributes followed by meta output, or one
 * ElementAttrsNode call followed by meta output. compile_attribute writes a call with a text value
 * straight into room reserved from the sum of its parts' maximum sizes.
 */
#include "template/compiler_attributes.h"

#include <optional>
#include <string>
#include <utility>

#include "template/attributes.h"
#include "template/checks_text.h"
#include "template/compiler_text.h"

namespace dravo::template_compiler {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;

// These are the only meta keys the compiler handles; any other meta key that gets this far fails
// as an internal error.
constexpr std::string_view kKey = "#d-key";
constexpr std::string_view kIgnore = "#d-ignore";

// Meta attributes have no call of their own, so null tells callers to send them to element or
// component metadata instead.
const char* call_name_of(HtmlAttrKind kind) {
  switch (kind) {
    case HtmlAttrKind::Static: return "StaticHtmlAttr";
    case HtmlAttrKind::Expression: return "ExprHtmlAttr";
    case HtmlAttrKind::Template: return "TemplateHtmlAttr";
    case HtmlAttrKind::Meta: break;
  }
  return nullptr;
}

// The inside of a "<>...</>" fragment value, or nothing.
std::optional<std::string_view> fragment_inner_text(std::string_view value) {
  std::optional<template_parser::FragmentRange> range = template_parser::parse_fragment_value(value);
  if (!range) return std::nullopt;
  return value.substr(range->start, range->end - range->start);
}

// A whole-record binding is written as a text block of its NFKC name. A destructuring one keeps
// each source field as written, normalises each target, and writes "" when there is no rest name.
void write_fill_data_value(PythonWriter& out, const syntax_tree::FillDataPattern& pattern) {
  if (pattern.whole) {
    out.text_block(nfkc_name(pattern.whole->content()));
    return;
  }
  out.open_call("FillDataBinding");
  out.open_tuple();
  for (const syntax_tree::FillDataField& field : pattern.fields) {
    out.open_tuple();
    out.str(field.source.content());
    out.str(nfkc_name(field.target.content()));
    out.close_tuple();
  }
  out.close_tuple();
  out.str(pattern.rest ? nfkc_name(pattern.rest->content()) : "");
  out.close_call();
}

// The value of an attribute without a fill-data pattern: the text of its
// text block, or nothing for True.
std::optional<std::string_view> text_value(const HtmlAttr& attr) {
  // A template value is never True: a missing value gives empty text, and a value that is not a
  // fragment is used whole. For the other kinds, a missing or empty value gives nullopt, which is
  // written as True.
  if (attr.kind == HtmlAttrKind::Template) {
    if (!attr.inner_value) return std::string_view();
    std::string_view text = attr.inner_value->content();
    return fragment_inner_text(text).value_or(text);
  }
  if (!attr.inner_value || attr.inner_value->content().empty()) return std::nullopt;
  return std::string_view(attr.inner_value->content());
}

bool has_value(const HtmlAttr& attr) {
  return attr.inner_value && !attr.inner_value->content().empty();
}

// A key that the runtime must see even on a static attribute: client event
// and binding shorthands, and the development data attributes.
bool has_dynamic_key(std::string_view key) {
  if (key.size() >= 3 && (key.starts_with("@d-") || key.starts_with(":d-") ||
                          key.starts_with("$d-"))) {
    return true;
  }
  // Only the first nine bytes are compared, ignoring ASCII case, so "DATA-DEV-id" counts as
  // dynamic too.
  return key.size() >= 9 && template_parser::equals_ascii_folded(key.substr(0, 9), "data-dev-");
}

bool is_ordinary(const HtmlAttr& attr) { return attr.kind != HtmlAttrKind::Meta; }

// Whether every ordinary attribute is written as literal text.
bool is_static_set(const AttributeList& attrs) {
  // Meta attributes are ignored here. An expression or template attribute, or a static one with a
  // dynamic key, makes the set non-static.
  return !attrs.any_of([&](const HtmlAttr& attr) {
    return is_ordinary(attr) &&
           (attr.kind != HtmlAttrKind::Static || has_dynamic_key(attrs.key_of(attr)));
  });
}

void write_static_attribute(PythonWriter& out, const HtmlAttr& attr, std::string_view key) {
  out.plain_text(" ");
  out.text(key);
  // An empty inner value writes the key alone. The literal text uses `value`, while calls use
  // `inner_value`.
  if (has_value(attr) && attr.value) {
    out.plain_text("=");
    out.text(attr.value->content());
  }
}

void write_element_attrs_call(PythonWriter& out, UniqueNamesWriter& names,
                              const AttributeList& attrs, const syntax_tree::Token& tag_token) {
  // All the attribute calls come first, then one tuple holding the distinct names used across
  // every ordinary attribute. `names` is cleared by open(), so the same writer serves every tag.
  out.open_source_call("ElementAttrsNode", tag_token.start_index(), tag_token.end_index());
  out.open_tuple();
  attrs.for_each([&](const HtmlAttr& attr) {
    if (is_ordinary(attr)) compile_attribute(out, attr, call_name_of(attr.kind), attrs.key_of(attr));
  });
  out.close_tuple();
  names.open(out);
  attrs.for_each([&](const HtmlAttr& attr) {
    if (is_ordinary(attr)) names.add(out, attr.used_variables);
  });
  names.close(out);
  out.close_call();
}

CompileResult<void> write_element_meta(PythonWriter& out, const HtmlAttr& meta,
                                       std::string_view key) {
  // The key must carry a non-blank expression, which is wrapped as
  // ElementKeyNode(ExprHtmlAttr(...)).
  if (key == kKey) {
    if (!meta.inner_value || template_parser::trim_unicode_whitespace(meta.inner_value->content()).empty()) {
      return value_error(
          "Internal error: '#d-key' reached the compiler without its expression value");
    }
    out.open_call("ElementKeyNode");
    compile_attribute(out, meta, "ExprHtmlAttr", key);
    out.close_call();
    return {};
  }
  if (key == kIgnore) {
    // Ignore adds a literal marker attribute to the tag text rather than a call.
    out.text(R"( data-dravo-morph="ignore")");
    return {};
  }
  return value_error("Internal error: unexpected '#d-*' attribute '" + std::string(key) +
                     "' reached the compiler (the parser accepts only '#d-key' and '#d-ignore')");
}

}  // namespace

void AttributeList::remove(std::size_t index) {
  // On the first removal past the mask, the vector is sized once for every later index. For
  // example, with 70 attributes it gets 6 entries, and removing index 66 sets entry 2.
  if (index < kMaskBits) {
    removed_mask_ |= std::uint64_t{1} << index;
    return;
  }
  if (removed_more_.empty()) removed_more_.resize(attrs_.size() - kMaskBits);
  removed_more_[index - kMaskBits] = true;
}

std::string_view AttributeList::key_of(const HtmlAttr& attr) const {
  // A non-empty key_ renames every attribute in the list; it is set for the single attribute that
  // a control-flow tag carries.
  return key_.empty() ? std::string_view(attr.key.content()) : key_;
}

const HtmlAttr* AttributeList::last() const {
  for (std::size_t i = attrs_.size(); i > 0; --i) {
    if (kept(i - 1)) return &attrs_[i - 1];
  }
  return nullptr;
}

void compile_attribute(PythonWriter& out, const HtmlAttr& attr, std::string_view call_name,
                       std::string_view key) {
  // A fill pattern holds nested calls of variable shape, so it is written through the writer item
  // by item rather than as one whole call.
  if (attr.fill_data_pattern) {
    out.open_source_call(call_name, attr.token.start_index(), attr.token.end_index());
    out.text_block(key);
    write_fill_data_value(out, *attr.fill_data_pattern);
    write_raw_names(out, attr.used_variables);
    out.close_call();
    return;
  }
  // Every other value is a text block or True: the call is written whole.
  const std::optional<std::string_view> value = text_value(attr);
  // The room is the sum of the maxima: call name, source head, three ", " separators (2 bytes
  // each), the key and value blocks, the names tuple and the closing ")". end_whole then records
  // the true end.
  char* p = out.begin_whole(call_name.size() + kMaxSourceCallHeadSize + 2 +
                            max_text_block_size(key.size()) + 2 +
                            max_text_block_size(value ? value->size() : 0) + 2 +
                            max_raw_names_size(attr.used_variables) + 1);
  p = put_source_call_head_at(p, call_name, attr.token.start_index(), attr.token.end_index());
  p = put_at(p, ", ");
  p = put_text_block_at(p, key);
  p = put_at(p, ", ");
  p = value ? put_text_block_at(p, *value) : put_at(p, "True");
  p = put_at(p, ", ");
  p = put_raw_names_at(p, attr.used_variables);
  *p++ = ')';
  out.end_whole(p);
}

CompileResult<void> compile_attribute_calls(PythonWriter& out, const AttributeList& attrs,
                                            bool skip_meta) {
  // The loop goes by index because kept() takes the tree index.
  for (std::size_t i = 0; i < attrs.all().size(); ++i) {
    if (!attrs.kept(i)) continue;
    const HtmlAttr& attr = attrs.all()[i];
    const char* name = call_name_of(attr.kind);
    if (name == nullptr) {
      if (skip_meta) continue;
      return value_error("Internal error: '#d-*' attribute '" + std::string(attrs.key_of(attr)) +
                         "' reached ordinary attribute compilation");
    }
    compile_attribute(out, attr, name, attrs.key_of(attr));
  }
  return {};
}

namespace {

// What the start tag of an element holds, found in one pass over its
// attributes.
struct StartTagShape {
  bool is_static = true;  // Every ordinary attribute is written as literal text.
  bool has_meta = false;
  std::size_t most_text = 0;  // At most how many bytes the literal attributes take.
};

// For each ordinary attribute, most_text counts 2 bytes (the space and '=') plus the escaped
// maxima of its key and value. Meta attributes add nothing, because the single text run is only
// used when there are none.
StartTagShape start_tag_shape(const AttributeList& attrs) {
  StartTagShape shape;
  attrs.for_each([&](const HtmlAttr& attr) {
    if (!is_ordinary(attr)) {
      shape.has_meta = true;
      return;
    }
    const std::string_view key = attrs.key_of(attr);
    if (attr.kind != HtmlAttrKind::Static || has_dynamic_key(key)) shape.is_static = false;
    shape.most_text += 2 + max_python_escaped_size(key.size());
    if (attr.value) shape.most_text += max_python_escaped_size(attr.value->content().size());
  });
  return shape;
}

// The start tag as one text run: " key" or " key=value" per attribute.
void write_static_start_tag(PythonWriter& out, std::string_view name, const AttributeList& attrs,
                            bool closed, std::size_t most_text) {
  // The 2 is for '<' and '>'. Because this path runs only without meta attributes, for_each writes
  // every kept attribute.
  char* p = out.begin_text_run(2 + max_python_escaped_size(name.size()) + most_text);
  *p++ = '<';
  p = put_text_at(p, name);
  attrs.for_each([&](const HtmlAttr& attr) {
    *p++ = ' ';
    p = put_text_at(p, attrs.key_of(attr));
    if (has_value(attr) && attr.value) {
      *p++ = '=';
      p = put_text_at(p, attr.value->content());
    }
  });
  if (closed) *p++ = '>';
  out.end_text_run(p);
}

}  // namespace

CompileResult<void> compile_start_tag(PythonWriter& out, UniqueNamesWriter& names,
                                      std::string_view name, const AttributeList& attrs,
                                      const syntax_tree::Token& tag_token, bool closed) {
  const StartTagShape shape = start_tag_shape(attrs);
  if (shape.is_static && !shape.has_meta) {
    write_static_start_tag(out, name, attrs, closed, shape.most_text);
    return {};
  }
  out.plain_text("<");
  out.text(name);
  // Static attributes alongside meta ones are written one by one as literal text, so that the meta
  // output can follow them.
  if (shape.is_static) {
    attrs.for_each([&](const HtmlAttr& attr) {
      if (is_ordinary(attr)) write_static_attribute(out, attr, attrs.key_of(attr));
    });
  } else {
    write_element_attrs_call(out, names, attrs, tag_token);
  }
  if (shape.has_meta) {
    for (std::size_t i = 0; i < attrs.all().size(); ++i) {
      const HtmlAttr& attr = attrs.all()[i];
      if (attrs.kept(i) && !is_ordinary(attr)) {
        DRAVO_COMPILE_TRY(write_element_meta(out, attr, attrs.key_of(attr)));
      }
    }
  }
  // Without `closed` the caller ends the tag itself, for example a void element's "/>".
  if (closed) out.plain_text(">");
  return {};
}

bool ends_with_unquoted_value(const AttributeList& attrs) {
  const HtmlAttr* last = attrs.last();
  // An ElementAttrsNode call, a key call or the quoted ignore marker would be written after the
  // last value, so none of them can leave the text ending in an unquoted value.
  if (last == nullptr || !is_static_set(attrs)) return false;
  if (attrs.any_of([](const HtmlAttr& attr) { return !is_ordinary(attr); })) {
    return false;  // A call is written last.
  }
  // A zero quote_char marks an unquoted value.
  return has_value(*last) && last->value && !last->quote_char;
}

CompileResult<void> compile_component_metadata(PythonWriter& out, const AttributeList& attrs,
                                               std::string_view kind) {
  const HtmlAttr* key = nullptr;
  const HtmlAttr* ignore = nullptr;
  // Both failures happen before anything is written, so `out` is unchanged when this returns an
  // error.
  for (std::size_t i = 0; i < attrs.all().size(); ++i) {
    const HtmlAttr& meta = attrs.all()[i];
    if (!attrs.kept(i) || is_ordinary(meta)) continue;
    const std::string_view name = attrs.key_of(meta);
    const HtmlAttr** slot = name == kKey ? &key : name == kIgnore ? &ignore : nullptr;
    if (slot == nullptr) {
      return value_error("Internal error: unexpected '#d-*' attribute '" + std::string(name) +
                         "' on component tag");
    }
    if (*slot != nullptr) {
      return value_error("Internal error: duplicate '" + std::string(name) +
                         "' metadata on component tag");
    }
    *slot = &meta;
  }
  // The key entry always comes before the morph entry, whatever order the attributes appear in on
  // the tag.
  out.open_tuple();
  out.str(kind);
  if (key) {
    out.open_tuple();
    out.str("key");
    compile_attribute(out, *key, "ExprHtmlAttr", attrs.key_of(*key));
    out.close_tuple();
  }
  if (ignore) {
    out.open_tuple();
    out.str("morph");
    out.str("ignore");
    out.close_tuple();
  }
  out.close_tuple();
  return {};
}

}  // namespace dravo::template_compiler
