// Writes markup events back as text. Nothing is indented or reformatted:
// what the reader kept raw is written raw, so a document read and written
// again differs only in end-tag whitespace and the doctype keyword's case.
#ifndef DRAVO_HTML_MARKUP_WRITER_H_
#define DRAVO_HTML_MARKUP_WRITER_H_

#include <string>

#include "html/markup_reader.h"

namespace dravo::html {

// Appends the written form of `event` to `out`:
//   start tag  <text>            empty tag  <text/>        end tag  </name>
//   text       text              reference  &name;         CDATA    <![CDATA[text]]>
//   comment    <!--text-->       PI         <?text?>       doctype  <!DOCTYPE text>
// kEndOfInput writes nothing.
void write_markup_event(std::string& out, const MarkupEvent& event);

}  // namespace dravo::html

#endif  // DRAVO_HTML_MARKUP_WRITER_H_
