// The HTML void elements: tags that never have content or an end tag.
#ifndef DRAVO_HTML_VOID_ELEMENTS_H_
#define DRAVO_HTML_VOID_ELEMENTS_H_

#include <string_view>

namespace dravo::html {

// True when `name` is one of the 14 void element names, ignoring ASCII case.
bool is_void_element(std::string_view name);

}  // namespace dravo::html

#endif  // DRAVO_HTML_VOID_ELEMENTS_H_
