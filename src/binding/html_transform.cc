// The `html_transform` submodule: attribute injection into HTML fragments.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/binder.h"
#include "binding/module_builder.h"
#include "html/mark_html.h"
#include "html/transform_html.h"

namespace dravo::binding {
namespace {

// A new list of `str` for each name.
PyResult<Ref> py_str_list(std::span<const std::string> names) {
  // Each name becomes its own new `str` through py_str. If one conversion fails, that error is
  // returned in place of the list.
  return py_list(names, [](const std::string& name) { return py_str(name); });
}

// {value: [added names]} in document order; a later element with an equal
// value replaces the earlier list, and the key keeps its first position.
PyResult<Ref> tracked_dict(const html::TransformSettings& settings,
                           std::span<const html::TrackedElement> tracked) {
  // PyDict_New returns null with a pending exception when it fails, and fetch_error turns that
  // exception into the returned error.
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return fetch_error();
  // With nothing tracked, the empty dict is returned before either name list is computed.
  if (tracked.empty()) return dict;
  // Both name lists are computed once, before the loop, rather than once per element. Each element
  // then gets a fresh Python list built from whichever of the two matches its `root_level`.
  const std::vector<std::string> root_names = html::added_attribute_names(settings, true);
  const std::vector<std::string> other_names = html::added_attribute_names(settings, false);
  for (const html::TrackedElement& element : tracked) {
    DRAVO_ASSIGN_OR_RETURN(Ref key, py_str(element.value));
    DRAVO_ASSIGN_OR_RETURN(Ref names, py_str_list(element.root_level ? root_names : other_names));
    // When a key is already present, PyDict_SetItem replaces its value and keeps its position. For
    // tracked values "a", "b", "a", the dict's keys come out as a then b, and a's list comes from
    // the third element.
    DRAVO_TRY(checked_status(PyDict_SetItem(dict.get(), key.get(), names.get())));
  }
  return dict;
}

// There are five parameter names. The docstring's text signature puts the last two after `*`,
// which matches the count of three.
constexpr auto kTransformHtml =
    signature("transform_html()", 3, "html", "root_attributes", "all_attributes",
              "check_end_names", "track_added_attributes_for_tags_with_this_attribute");

// The indices passed to args.get follow the order of the names in kTransformHtml.
PyResult<Ref> transform_html(PyObject* /*module*/, const BoundArgs<5>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view html, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> root_attributes,
                         args.get(1, to_string_vector));
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> all_attributes, args.get(2, to_string_vector));
  // or_none lets an explicit None through as well. A missing or None value becomes nullopt, which
  // value_or below turns into false.
  DRAVO_ASSIGN_OR_RETURN(std::optional<bool> check_end_names,
                         args.get_or(3, or_none(to_bool), std::nullopt));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string_view> tracked_attribute,
                         args.get_or(4, to_optional_str_view, std::nullopt));
  // The same settings go to tracked_dict, so the names it reports come from the same lists the
  // transform appended.
  html::TransformSettings settings{root_attributes, all_attributes, tracked_attribute,
                                   check_end_names.value_or(false)};
  auto result = html::transform_html(html, settings);
  // The core's error text becomes the ValueError message, so a failed transform raises ValueError
  // rather than I18nCompileError.
  if (!result) return fail(lazy_value_error(std::move(result).error()));
  DRAVO_ASSIGN_OR_RETURN(Ref text, py_str(result->html));
  DRAVO_ASSIGN_OR_RETURN(Ref tracked, tracked_dict(settings, result->tracked));
  // The result is the pair (html, tracked dict), in the order the docstring gives.
  return py_tuple_of(std::move(text), std::move(tracked));
}

constexpr auto kMarkHtml =
    signature("mark_html()", 3, "html", "root_attributes", "placeholder_attr");

// All three arguments are required; unlike transform_html, there are no defaults.
PyResult<Ref> mark_html(PyObject* /*module*/, const BoundArgs<3>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string_view html, args.get(0, to_str_view));
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> root_attributes,
                         args.get(1, to_string_vector));
  DRAVO_ASSIGN_OR_RETURN(std::string_view placeholder_attr, args.get(2, to_str_view));
  // The result is used without an error check, because html::mark_html returns MarkedHtml directly
  // rather than an expected value.
  html::MarkedHtml marked = html::mark_html(html, root_attributes, placeholder_attr);

  // Segments are appended one at a time. If a conversion fails partway, the partial list held by
  // `segments` is dropped when the error is returned.
  Ref segments = Ref::steal(PyList_New(0));
  if (!segments) return fetch_error();
  for (std::size_t i = 0; i < marked.segment_count(); ++i) {
    DRAVO_ASSIGN_OR_RETURN(Ref segment, py_str(marked.segment(i)));
    DRAVO_TRY(checked_status(PyList_Append(segments.get(), segment.get())));
  }
  // An empty span, so a placeholder that is not at root level reports an empty list of added
  // names.
  const std::span<const std::string> no_names;
  DRAVO_ASSIGN_OR_RETURN(
      Ref placeholders, py_list(marked.placeholders, [&](const html::Placeholder& p) -> PyResult<Ref> {
        DRAVO_ASSIGN_OR_RETURN(Ref id, py_str(p.id));
        DRAVO_ASSIGN_OR_RETURN(Ref element, py_str(p.html));
        DRAVO_ASSIGN_OR_RETURN(Ref added, py_str_list(p.root_level ? root_attributes : no_names));
        return py_tuple_of(std::move(id), std::move(element), std::move(added));
      }));
  // The segments come first and the placeholders second, matching the tuple order in kMarkHtmlDoc.
  return py_tuple_of(std::move(segments), std::move(placeholders));
}

// The first line followed by "--\n\n" is the form CPython reads as the function's text signature;
// the rest becomes its docstring.
constexpr const char* kTransformHtmlDoc =
    "transform_html(html, root_attributes, all_attributes, *, check_end_names=False, "
    "track_added_attributes_for_tags_with_this_attribute=None)\n--\n\n"
    "Transform given HTML string.\n"
    "\n"
    "The HTML is read as a stream of markup events and written back unchanged,\n"
    "except that two kinds of attributes (with empty values) are appended to start\n"
    "tags and self-closing tags:\n"
    "\n"
    "1. The names in `root_attributes` are added to every element at the root level\n"
    "   of the fragment.\n"
    "2. The names in `all_attributes` are added to every element.\n"
    "\n"
    "Void elements are written self-closed (`<br>` becomes `<br/>`) and their end\n"
    "tags are dropped. The bodies of `script`, `style`, `textarea` and `title` are\n"
    "copied unchanged up to their end tag, also after a self-closed `<script/>`\n"
    "(HTML ignores that `/`): tags inside them get no attributes. Inside `svg` and\n"
    "`math` these elements hold markup, as a browser reads them.\n"
    "\n"
    "Tracking: when `track_added_attributes_for_tags_with_this_attribute` names an\n"
    "attribute, every element that carries it reports, under that attribute's\n"
    "value, the names that were appended to it.\n"
    "\n"
    "End-tag validation: with `check_end_names=True`, an end tag that does not\n"
    "match the open element is an error.\n"
    "\n"
    "**Args:**\n"
    "\n"
    "- html (str): The HTML fragment or document.\n"
    "- root_attributes (list[str]): Attribute names added to root-level elements.\n"
    "- all_attributes (list[str]): Attribute names added to all elements.\n"
    "- check_end_names (bool, optional): Validate that end tags match. Default False.\n"
    "- track_added_attributes_for_tags_with_this_attribute (str, optional): Name of\n"
    "  the attribute whose elements report the attributes added to them.\n"
    "\n"
    "**Returns:**\n"
    "\n"
    "- tuple[str, dict[str, list[str]]]: The transformed HTML and the tracked\n"
    "  additions, keyed by the value of the tracking attribute.\n"
    "\n"
    "**Raises:**\n"
    "\n"
    "- ValueError: If the HTML is malformed.\n"
    "\n"
    "**Example:**\n"
    "\n"
    "    >>> html, added = transform_html('<div><p>Hi</p></div>', ['data-root'], ['data-all'])";

constexpr const char* kMarkHtmlDoc =
    "mark_html(html, root_attributes, placeholder_attr)\n--\n\n"
    "Splice attributes onto root-level tags and split the HTML around child\n"
    "placeholder elements, in a single scan.\n"
    "\n"
    "Fast path: the fragment is scanned once, left to right, without a markup\n"
    "reader or re-serialisation, so a fragment with nothing to add and no\n"
    "placeholder comes back unchanged as a single segment.\n"
    "\n"
    "Every root-level start tag receives the names in `root_attributes` as empty\n"
    "attributes. A `<template>` element that carries `placeholder_attr` and has an\n"
    "empty or whitespace-only body is a placeholder: its HTML is returned on its own\n"
    "and the output is split into segments around it.\n"
    "\n"
    "Everything else, malformed markup included, is copied verbatim; the function\n"
    "never fails on its input.\n"
    "\n"
    "**Args:**\n"
    "\n"
    "- html (str): The HTML fragment.\n"
    "- root_attributes (list[str]): Attribute names added to root-level tags.\n"
    "- placeholder_attr (str): The attribute that marks placeholder elements.\n"
    "\n"
    "**Returns:**\n"
    "\n"
    "- tuple[list[str], list[tuple[str, str, list[str]]]]: The segments (always one\n"
    "  more than the placeholders) and, per placeholder, its id, its HTML and the\n"
    "  attributes added to it. Joining the segments with the placeholders' HTML in\n"
    "  between gives back the marked document:\n"
    "\n"
    "    >>> segments, placeholders = mark_html(html, ['data-root'], 'data-ph')\n"
    "    >>> marked = segments[0] + ''.join(\n"
    "    ...     p[1] + s for p, s in zip(placeholders, segments[1:]))";

// These definitions are passed to add_function by address, and their namespace-scope storage keeps
// them alive for the whole process.
PyMethodDef transform_html_def =
    fastcall_method<kTransformHtml, transform_html>("transform_html", kTransformHtmlDoc);
PyMethodDef mark_html_def = fastcall_method<kMarkHtml, mark_html>("mark_html", kMarkHtmlDoc);

}  // namespace

// If adding transform_html fails, mark_html is not added and that first error is returned.
Status add_html_transform_members(PyObject* module) {
  DRAVO_TRY(add_function(module, &transform_html_def));
  return add_function(module, &mark_html_def);
}

}  // namespace dravo::binding
