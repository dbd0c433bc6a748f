#include "html/markup_writer.h"

#include <string_view>

namespace dravo::html {
namespace {

// Inlined, so that the sizes of the constant pieces are known where it is
// called: one of these runs for every tag and reference of a page.
[[gnu::always_inline]] inline void wrap(std::string& out, std::string_view open,
                                        std::string_view text, std::string_view close) {
  out.append(open);
  out.append(text);
  out.append(close);
}

}  // namespace

void write_markup_event(std::string& out, const MarkupEvent& event) {
  switch (event.kind) {
    case MarkupEventKind::kStartTag: wrap(out, "<", event.text, ">"); break;
    case MarkupEventKind::kEmptyTag: wrap(out, "<", event.text, "/>"); break;
    case MarkupEventKind::kEndTag: wrap(out, "</", event.text, ">"); break;
    case MarkupEventKind::kText: out.append(event.text); break;
    case MarkupEventKind::kReference: wrap(out, "&", event.text, ";"); break;
    case MarkupEventKind::kCData: wrap(out, "<![CDATA[", event.text, "]]>"); break;
    case MarkupEventKind::kComment: wrap(out, "<!--", event.text, "-->"); break;
    case MarkupEventKind::kProcessingInstruction: wrap(out, "<?", event.text, "?>"); break;
    case MarkupEventKind::kDoctype: wrap(out, "<!DOCTYPE ", event.text, ">"); break;
    case MarkupEventKind::kEndOfInput: break;
  }
}

}  // namespace dravo::html
