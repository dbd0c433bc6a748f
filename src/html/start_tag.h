// Where a start tag ends and where text may be added to it, as HTML reads it.
//
// From the byte after "<": the name runs up to whitespace, "/" or ">"; then
// attributes follow until an unquoted ">" ends the tag, or "/>" ends it as
// self-closing. An attribute's name runs up to whitespace, "/", "=" or ">"
// (a "=" as its first byte belongs to it); after "=" and optional whitespace
// a value quoted with " or ' runs to the same quote, and any other value runs
// up to whitespace or ">". So a "/" or a quote inside an unquoted value is
// part of the value, a quote inside a name opens nothing, and
//
//   <a href=/docs/>     is a start tag with href="/docs/", not self-closing
//   <a b"c=x>y">        ends at the first ">" (name `b"c`, value x)
//   <a title="x>y">     ends at the last ">"
//
// Text added at `insert_at` (or at the end of the tag's text) is read as
// attributes of its own, with the author's values unchanged, provided it
// starts with whitespace and, when `value_missing`, is preceded by `""`:
// after `<a x=>` HTML would take whatever follows the "=" as x's value.
#ifndef DRAVO_HTML_START_TAG_H_
#define DRAVO_HTML_START_TAG_H_

#include <cstddef>
#include <string_view>

namespace dravo::html {

// How the text of a tag (up to its ">" or "/>") ends.
enum class TagTail {
  kClean,           // after the name, a quoted value, a bare name or whitespace
  kUnquotedValue,   // inside an unquoted value: a "/" written next would join it
  kMissingValue,    // right after `name=` (and whitespace): anything next is its value
};

struct StartTag {
  std::string_view name;
  // After the name or the end of the last attribute (for `x=` with no
  // value, right after the "=").
  std::size_t insert_at = 0;
  // Just past the ">" or "/>" that ends the tag; the end of the input when
  // the input ends first (then `closed` is false).
  std::size_t end = 0;
  std::size_t text_end = 0;  // where the ">" or "/>" starts (the end of input if unclosed)
  bool closed = false;
  bool self_closing = false;
  TagTail tail = TagTail::kClean;  // of the text up to text_end
  // The value of the last attribute named `marked` (ignoring ASCII case), ""
  // when it has none.
  bool has_marked = false;
  std::string_view marked_value;
};

// Reads the tag whose name starts at `name_start` (just past "<" or "</").
// `marked` may be empty, for no attribute of interest.
StartTag read_start_tag(std::string_view html, std::size_t name_start,
                        std::string_view marked = {});

}  // namespace dravo::html

#endif  // DRAVO_HTML_START_TAG_H_
