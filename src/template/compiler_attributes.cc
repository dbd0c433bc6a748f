#include "template/compiler_attributes.h"

#include <optional>
#include <string>
#include <utility>

#include "template/attributes.h"
#include "template/checks_text.h"
#include "template/compiler_arguments.h"
#include "template/compiler_text.h"

namespace dravo::template_compiler {
namespace {

using syntax_tree::HtmlAttr;
using syntax_tree::HtmlAttrKind;

constexpr std::string_view kKey = "#d-key";
constexpr std::string_view kIgnore = "#d-ignore";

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

CompiledValue fill_data_value(const syntax_tree::FillDataPattern& pattern) {
  if (pattern.whole) return text_block(nfkc_name(pattern.whole->content));
  CompiledValues pairs;
  pairs.reserve(pattern.fields.size());
  for (const syntax_tree::FillDataField& field : pattern.fields) {
    pairs.push_back(
        tuple(values_of(str(field.source.content), str(nfkc_name(field.target.content)))));
  }
  std::string rest = pattern.rest ? nfkc_name(pattern.rest->content) : "";
  return call("FillDataBinding", values_of(tuple(std::move(pairs)), str(std::move(rest))));
}

CompiledValue attribute_value(const HtmlAttr& attr) {
  if (attr.fill_data_pattern) return fill_data_value(*attr.fill_data_pattern);
  if (attr.kind == HtmlAttrKind::Template) {
    if (!attr.inner_value) return text_block("");
    std::string_view text = attr.inner_value->content;
    return text_block(std::string(fragment_inner_text(text).value_or(text)));
  }
  if (!attr.inner_value || attr.inner_value->content.empty()) return bool_value(true);
  return text_block(attr.inner_value->content);
}

bool has_value(const HtmlAttr& attr) {
  return attr.inner_value && !attr.inner_value->content.empty();
}

// A key that the runtime must see even on a static attribute: client event
// and binding shorthands, and the development data attributes.
bool has_dynamic_key(std::string_view key) {
  if (key.size() >= 3 && (key.starts_with("@d-") || key.starts_with(":d-") ||
                          key.starts_with("$d-"))) {
    return true;
  }
  return key.size() >= 9 && template_parser::equals_ascii_folded(key.substr(0, 9), "data-dev-");
}

bool is_static_set(std::span<const HtmlAttr* const> attrs) {
  for (const HtmlAttr* attr : attrs) {
    if (attr->kind != HtmlAttrKind::Static || has_dynamic_key(attr->key.content)) return false;
  }
  return true;
}

std::string static_attribute_text(const HtmlAttr& attr) {
  std::string text = " " + attr.key.content;
  if (has_value(attr) && attr.value) text += "=" + attr.value->content;
  return text;
}

CompiledValue element_attrs_call(const syntax_tree::HtmlStartTag& tag,
                                 std::span<const HtmlAttr* const> attrs) {
  CompiledValues calls;
  std::vector<syntax_tree::Token> used;
  for (const HtmlAttr* attr : attrs) {
    calls.push_back(compile_attribute(*attr, call_name_of(attr->kind)));
    used.insert(used.end(), attr->used_variables.begin(), attr->used_variables.end());
  }
  return call("ElementAttrsNode", values_of(source_argument(), span_argument(tag.token),
                                            tuple(std::move(calls)), unique_names(used)));
}

CompileResult<CompiledValue> element_meta_value(const HtmlAttr& meta) {
  const std::string& key = meta.key.content;
  if (key == kKey) {
    if (!meta.inner_value || template_parser::trim_unicode_whitespace(meta.inner_value->content).empty()) {
      return value_error(
          "Internal error: '#d-key' reached the compiler without its expression value");
    }
    return call("ElementKeyNode", values_of(compile_attribute(meta, "ExprHtmlAttr")));
  }
  if (key == kIgnore) return text_block(R"( data-dravo-morph="ignore")");
  return value_error("Internal error: unexpected '#d-*' attribute '" + key +
                     "' reached the compiler (the parser accepts only '#d-key' and '#d-ignore')");
}

}  // namespace

CompiledValue compile_attribute(const HtmlAttr& attr, std::string_view call_name) {
  return call(std::string(call_name),
              values_of(source_argument(), span_argument(attr.token),
                        text_block(attr.key.content), attribute_value(attr),
                        raw_names(attr.used_variables)));
}

CompileResult<CompiledValues> compile_attribute_calls(std::span<const HtmlAttr> attrs) {
  CompiledValues calls;
  calls.reserve(attrs.size());
  for (const HtmlAttr& attr : attrs) {
    const char* name = call_name_of(attr.kind);
    if (name == nullptr) {
      return value_error("Internal error: '#d-*' attribute '" + attr.key.content +
                         "' reached ordinary attribute compilation");
    }
    calls.push_back(compile_attribute(attr, name));
  }
  return calls;
}

CompileResult<CompiledValues> compile_element_attributes(const syntax_tree::HtmlStartTag& tag) {
  std::vector<const HtmlAttr*> ordinary;
  std::vector<const HtmlAttr*> metas;
  for (const HtmlAttr& attr : tag.attrs) {
    (attr.kind == HtmlAttrKind::Meta ? metas : ordinary).push_back(&attr);
  }
  CompiledValues out;
  if (is_static_set(ordinary)) {
    for (const HtmlAttr* attr : ordinary) out.push_back(text_block(static_attribute_text(*attr)));
  } else {
    out.push_back(element_attrs_call(tag, ordinary));
  }
  for (const HtmlAttr* meta : metas) {
    DRAVO_COMPILE_ASSIGN(CompiledValue value, element_meta_value(*meta));
    out.push_back(std::move(value));
  }
  return out;
}

bool ends_with_unquoted_value(const syntax_tree::HtmlStartTag& tag) {
  std::vector<const HtmlAttr*> ordinary;
  for (const HtmlAttr& attr : tag.attrs) {
    if (attr.kind == HtmlAttrKind::Meta) return false;  // A call is written last.
    ordinary.push_back(&attr);
  }
  if (ordinary.empty() || !is_static_set(ordinary)) return false;
  const HtmlAttr& last = *ordinary.back();
  return has_value(last) && last.value && !last.quote_char;
}

CompileResult<CompiledValue> compile_component_metadata(std::span<const HtmlAttr> metas,
                                                        std::string_view kind) {
  const HtmlAttr* key = nullptr;
  const HtmlAttr* ignore = nullptr;
  for (const HtmlAttr& meta : metas) {
    const std::string& name = meta.key.content;
    const HtmlAttr** slot = name == kKey ? &key : name == kIgnore ? &ignore : nullptr;
    if (slot == nullptr) {
      return value_error("Internal error: unexpected '#d-*' attribute '" + name +
                         "' on component tag");
    }
    if (*slot != nullptr) {
      return value_error("Internal error: duplicate '" + name + "' metadata on component tag");
    }
    *slot = &meta;
  }
  CompiledValues items = values_of(str(std::string(kind)));
  if (key) items.push_back(tuple(values_of(str("key"), compile_attribute(*key, "ExprHtmlAttr"))));
  if (ignore) items.push_back(tuple(values_of(str("morph"), str("ignore"))));
  return tuple(std::move(items));
}

}  // namespace dravo::template_compiler
