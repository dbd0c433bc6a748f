// Splicing attributes onto the root-level tags of an HTML fragment and
// cutting it around placeholder elements, in one forward byte scan.
//
// Unlike transform_html there is no reader: every byte outside the splice
// points is copied as it stands, and malformed markup is copied as text, so
// marking never fails. A placeholder is `<template P="id"></template>` (the
// body empty or whitespace, names matched ignoring ASCII case, P the
// placeholder attribute); it is taken out of the text so that the caller can
// put the finished HTML of the placeholder in its place.
//
// Tags are read as a browser reads them (html/start_tag.h), and the splice is
// read back as attributes of its own: `<a href=/x/>` gets it after the "/",
// `<a x=>` becomes `<a x="" r="">`.
#ifndef DRAVO_HTML_MARK_HTML_H_
#define DRAVO_HTML_MARK_HTML_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dravo::html {

struct Placeholder {
  std::string id;    // the placeholder attribute's raw value ("" without a value)
  std::string html;  // the element's text, spliced when root-level
  bool root_level;   // the element got root_attributes spliced in
};

// The marked document is segment(0) + placeholders[0].html + segment(1) +
// ... + segment(n), where n is the number of placeholders.
struct MarkedHtml {
  std::string text;                       // the segments back to back
  std::vector<std::size_t> segment_ends;  // end offset of each segment in text
  std::vector<Placeholder> placeholders;

  std::size_t segment_count() const { return segment_ends.size(); }
  std::string_view segment(std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : segment_ends[i - 1];
    return std::string_view(text).substr(begin, segment_ends[i] - begin);
  }
};

// Splices ` name=""` for each of `root_attributes` into every tag at depth 0
// and splits `html` around the placeholder elements carrying
// `placeholder_attr`. The bodies of script, style, textarea and title are
// copied unread, also after a self-closed `<script/>`, except in svg and
// math (html/raw_text.h).
MarkedHtml mark_html(std::string_view html, std::span<const std::string> root_attributes,
                     std::string_view placeholder_attr);

}  // namespace dravo::html

#endif  // DRAVO_HTML_MARK_HTML_H_
