// Attribute compilation: attribute calls, the attributes of an HTML element,
// and the two meta attributes "#d-key" and "#d-ignore".
//
// An attribute call is
//   StaticHtmlAttr|ExprHtmlAttr|TemplateHtmlAttr(source, span, key, value, names)
// where the value is True for a bare (or empty) value, the text of a
// template value (the inside of a "<>...</>" fragment), the NFKC name of a
// whole-record fill binding, FillDataBinding(((source, target,), ...), rest)
// for a destructuring one, and the inner value's text otherwise.
#ifndef DRAVO_TEMPLATE_COMPILER_ATTRIBUTES_H_
#define DRAVO_TEMPLATE_COMPILER_ATTRIBUTES_H_

#include <span>
#include <string_view>
#include <vector>

#include "syntax_tree/html_tag.h"
#include "template/compile_error.h"
#include "template/compiler_arguments.h"
#include "template/compiler_python_writer.h"

namespace dravo::template_compiler {

// Writes one attribute call under `call_name`. Cannot fail.
void compile_attribute(PythonWriter& out, const syntax_tree::HtmlAttr& attr,
                       std::string_view call_name);

// Writes the calls of `attrs` in order, each under its kind's call name, as
// items of the open container. A meta attribute among them fails, unless
// `skip_meta` leaves them out (a component's, which go to its metadata).
CompileResult<void> compile_attribute_calls(PythonWriter& out,
                                            std::span<const syntax_tree::HtmlAttr> attrs,
                                            bool skip_meta = false);

// Writes what an HTML element has between "<name" and its ">" or "/>":
// literal text (joined to the text before it) when every ordinary attribute
// is plainly static, else one ElementAttrsNode call; then an ElementKeyNode
// call per "#d-key" and the no-morph marker per "#d-ignore". `names` is
// scratch for the call's names.
CompileResult<void> compile_element_attributes(PythonWriter& out, UniqueNamesWriter& names,
                                               const syntax_tree::HtmlStartTag& tag);

// Whether the literal attribute text of `tag` ends in an unquoted value
// ("<img src=a.png"). A "/>" written straight after it would be read by a
// browser as part of the value, so the void element's end needs a space.
bool ends_with_unquoted_value(const syntax_tree::HtmlStartTag& tag);

// Writes the metadata tuple of a component:
// (kind[, ("key", call)][, ("morph", "ignore")],). `metas` are the
// component's meta attributes, in order, at least one.
CompileResult<void> compile_component_metadata(PythonWriter& out,
                                               std::span<const syntax_tree::HtmlAttr* const> metas,
                                               std::string_view kind);

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILER_ATTRIBUTES_H_
