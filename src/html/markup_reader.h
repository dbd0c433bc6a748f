// A streaming reader of HTML/XML markup events over UTF-8 bytes.
//
// The reader knows little of HTML: it splits the input into tags, text,
// references, comments, CDATA sections, processing instructions and
// doctypes, keeps the raw bytes of each (nothing is decoded or normalised),
// and checks only that end tags close something. Tags are delimited as HTML
// delimits them (html/start_tag.h), and a "<" that starts no tag (not
// followed by a letter, "/", "!" or "?") is text. Every event's text is a
// view into the input, so reading allocates nothing beyond the stack of open
// start-tag names.
#ifndef DRAVO_HTML_MARKUP_READER_H_
#define DRAVO_HTML_MARKUP_READER_H_

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "html/start_tag.h"

namespace dravo::html {

enum class MarkupEventKind {
  kStartTag,               // <name attrs>: text is everything between < and >
  kEmptyTag,               // <name attrs/>: text is everything between < and />
  kEndTag,                 // </name>: text is the name, trailing whitespace dropped
  kText,                   // raw text, entities not decoded
  kReference,              // &name;: text is the name
  kCData,                  // <![CDATA[...]]>: text is the content
  kComment,                // <!--...-->: text is the content
  kProcessingInstruction,  // <?...?>, XML declarations included: text is the content
  kDoctype,                // <!DOCTYPE ...>: text starts at the first non-space byte
  kEndOfInput,
};

struct MarkupEvent {
  MarkupEventKind kind;
  std::string_view text;
  // The tag name for start, empty and end tags. Empty for every other kind.
  std::string_view name;
  // How a start or empty tag's text ends (html/start_tag.h): what may be
  // written after it without changing its last attribute.
  TagTail tail = TagTail::kClean;
};

class MarkupReader {
 public:
  // With `check_end_names`, an end tag must repeat the name of the innermost
  // open start tag; without it, an end tag closes that tag whatever its name.
  MarkupReader(std::string_view input, bool check_end_names);

  // The next event, or the error text of malformed markup. After an error or
  // kEndOfInput the reader must not be called again.
  std::expected<MarkupEvent, std::string> next();

  // Reads, right after `start_tag` (the start or empty tag just read), that
  // element's body as raw text: one text event up to its end tag
  // (html/raw_text.h), or to the end of input when it has none. The end tag
  // itself is read by next(). Which elements have raw bodies is the caller's
  // choice; an empty tag opens its element all the same (HTML ignores the
  // "/" of `<script/>`), so that the end tag closes it.
  MarkupEvent read_raw_text(const MarkupEvent& start_tag);

 private:
  std::expected<MarkupEvent, std::string> read_markup();
  std::expected<MarkupEvent, std::string> read_bang();
  std::expected<MarkupEvent, std::string> read_processing_instruction();
  std::expected<MarkupEvent, std::string> read_end_tag();
  std::expected<MarkupEvent, std::string> read_start_tag();
  MarkupEvent read_text();

  std::string_view input_;
  std::size_t pos_ = 0;
  bool check_end_names_;
  // Names of the start tags not yet closed, innermost last. Void elements
  // are remembered too: the reader does not know HTML.
  std::vector<std::string_view> open_;
};

}  // namespace dravo::html

#endif  // DRAVO_HTML_MARKUP_READER_H_
