// The `html_transform` submodule: attribute injection into HTML fragments.
#include "binding/binder.h"
#include "binding/module_builder.h"

namespace dravo::binding {
namespace {

constexpr auto kTransformHtml =
    signature("transform_html()", 3, "html", "root_attributes", "all_attributes",
              "check_end_names", "track_added_attributes_for_tags_with_this_attribute");

PyResult<Ref> transform_html(PyObject* /*module*/, const BoundArgs<5>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string html, args.get(0, to_string));
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> root_attributes,
                         args.get(1, to_string_vector));
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> all_attributes, args.get(2, to_string_vector));
  DRAVO_ASSIGN_OR_RETURN(std::optional<bool> check_end_names,
                         args.get_or(3, or_none(to_bool), std::nullopt));
  DRAVO_ASSIGN_OR_RETURN(std::optional<std::string> track_attribute,
                         args.get_or(4, or_none(to_string), std::nullopt));
  (void)html, (void)root_attributes, (void)all_attributes, (void)check_end_names,
      (void)track_attribute;
  return not_built_yet("transform_html");
}

constexpr auto kMarkHtml =
    signature("mark_html()", 3, "html", "root_attributes", "placeholder_attr");

PyResult<Ref> mark_html(PyObject* /*module*/, const BoundArgs<3>& args) {
  DRAVO_ASSIGN_OR_RETURN(std::string html, args.get(0, to_string));
  DRAVO_ASSIGN_OR_RETURN(std::vector<std::string> root_attributes,
                         args.get(1, to_string_vector));
  DRAVO_ASSIGN_OR_RETURN(std::string placeholder_attr, args.get(2, to_string));
  (void)html, (void)root_attributes, (void)placeholder_attr;
  return not_built_yet("mark_html");
}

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
    "When the fragment holds no placeholder and there is nothing to add, it is\n"
    "returned as a single segment without further work.\n"
    "\n"
    "Every root-level start tag receives the names in `root_attributes` as empty\n"
    "attributes. An element that carries `placeholder_attr` is a placeholder: its\n"
    "HTML is returned on its own and the output is split into segments around it.\n"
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

PyMethodDef transform_html_def =
    fastcall_method<kTransformHtml, transform_html>("transform_html", kTransformHtmlDoc);
PyMethodDef mark_html_def = fastcall_method<kMarkHtml, mark_html>("mark_html", kMarkHtmlDoc);

}  // namespace

Status add_html_transform_members(PyObject* module) {
  DRAVO_TRY(add_function(module, &transform_html_def));
  return add_function(module, &mark_html_def);
}

}  // namespace dravo::binding
