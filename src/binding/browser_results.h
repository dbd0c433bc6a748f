// Python results of the browser JavaScript analyses.
//
// The analyses run on every attribute of every template that carries
// JavaScript, and a typical snippet is a few dozen bytes with a handful of
// free names: building the result objects is a good part of the call. The
// builders here size every list and tuple up front and make one str per
// distinct name of a result.
#ifndef DRAVO_BINDING_BROWSER_RESULTS_H_
#define DRAVO_BINDING_BROWSER_RESULTS_H_

#include <span>
#include <string_view>

#include "binding/errors.h"
#include "template/browser_source.h"

namespace dravo::binding {

// Text taken from JavaScript source: string values may hold lone surrogates
// (from escapes such as "\uD800"), which the front end keeps as their
// three-byte encodings; Python strings can hold them too.
PyResult<Ref> py_js_text(std::string_view text);

// [(name, start, end), ...] in the order given.
PyResult<Ref> py_name_ranges(std::span<const browser::NameRange> ranges);

// (ok, [(name, start, end), ...]): the result of analyze_browser_source().
PyResult<Ref> py_browser_source_analysis(const browser::BrowserSourceAnalysis& analysis);

// analyze_browser_source() of `input`, its result built straight from the
// analysis (equal to py_browser_source_analysis() of the copied result).
PyResult<Ref> py_analyze_browser_source(std::string_view input, browser::BrowserMode mode);

}  // namespace dravo::binding

#endif  // DRAVO_BINDING_BROWSER_RESULTS_H_
