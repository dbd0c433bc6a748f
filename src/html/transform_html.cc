#include "html/transform_html.h"

#include <cstddef>
#include <utility>

#include "common/template_tables.h"
#include "html/markup_reader.h"
#include "html/markup_writer.h"
#include "html/raw_text.h"
#include "html/tag_attributes.h"

namespace dravo::html {
namespace {

void append_empty_attributes(std::string& out, std::span<const std::string> names) {
  for (const std::string& name : names) {
    out += ' ';
    out += name;
    out += "=\"\"";
  }
}

// The text appended to a tag, formatted once per call: ` name=""` for each
// name a root-level tag gets, and for each that every other tag gets.
struct AddedText {
  explicit AddedText(const TransformSettings& settings) {
    append_empty_attributes(root, settings.root_attributes);
    append_empty_attributes(root, settings.all_attributes);
    append_empty_attributes(other, settings.all_attributes);
  }
  std::string root;
  std::string other;
};

// Writes "<" + tag text + the added attributes + `close`, and records the
// element when it carries the tracked attribute. The tag text is copied once,
// straight into the output; the attributes are read only when tracking.
//
// What is written after the text must leave the author's last attribute as
// HTML read it: after `x=` with no value it would become x's value, so that
// value is written "" first; and a "/" right after an unquoted value would
// join it (`<img src=a>` must not become `<img src=a/>`), so it gets a space.
void add_transform_attributes(const TransformSettings& settings, const AddedText& added,
                              const MarkupEvent& tag, bool is_root, std::string_view close,
                              std::string& out, std::vector<TrackedElement>& tracking) {
  out += '<';
  std::size_t tag_start = out.size();
  out += tag.text;
  const std::string& text = is_root ? added.root : added.other;
  if (tag.tail != TagTail::kClean) {
    if (tag.tail == TagTail::kMissingValue && (!text.empty() || close != ">")) out += "\"\"";
    if (tag.tail == TagTail::kUnquotedValue && text.empty() && close != ">") out += ' ';
  }
  out += text;
  if (settings.tracked_attribute) {
    std::string_view written = std::string_view(out).substr(tag_start);
    if (auto value = find_xml_attribute(written, *settings.tracked_attribute)) {
      tracking.push_back({std::string(*value), is_root});
    }
  }
  out += close;
}

}  // namespace

std::vector<std::string> added_attribute_names(const TransformSettings& settings,
                                               bool root_level) {
  std::vector<std::string> names;
  if (root_level) {
    names.assign(settings.root_attributes.begin(), settings.root_attributes.end());
  }
  names.insert(names.end(), settings.all_attributes.begin(), settings.all_attributes.end());
  return names;
}

std::expected<TransformedHtml, std::string> transform_html(std::string_view html,
                                                           const TransformSettings& settings) {
  TransformedHtml result;
  // Room for the input and a share of appended names; growth stays amortised.
  result.html.reserve(html.size() + html.size() / 4);
  MarkupReader reader(html, settings.check_end_names);
  const AddedText added(settings);
  RawTextRule raw_text;
  // Open non-void elements written so far; a tag is root-level at depth 0.
  std::size_t depth = 0;
  // The next end tag closes a raw-text body, which the rule is not told of.
  bool in_raw_text = false;
  while (true) {
    auto event = reader.next();
    if (!event) return std::unexpected(std::move(event.error()));
    switch (event->kind) {
      case MarkupEventKind::kStartTag:
      case MarkupEventKind::kEmptyTag: {
        const bool self_closing = event->kind == MarkupEventKind::kEmptyTag;
        // Inline JavaScript and CSS, a form field's text and the title are
        // copied unread: a "<" in them starts no tag to add attributes to.
        // `<script/>` opens its element as `<script>` does, and is written
        // as the author wrote it.
        const bool raw = raw_text.opens_raw_text(event->name);
        const bool is_void = !raw && is_html_void_element(event->name);
        if (!raw) raw_text.start_tag(event->name, self_closing, is_void);
        const bool opens = raw || (!self_closing && !is_void);
        add_transform_attributes(settings, added, *event, depth == 0,
                                 self_closing || !opens ? "/>" : ">", result.html, result.tracked);
        if (opens) ++depth;
        if (raw) {
          write_markup_event(result.html, reader.read_raw_text(*event));
          in_raw_text = true;
        }
        break;
      }
      case MarkupEventKind::kEndTag:
        if (!std::exchange(in_raw_text, false)) raw_text.end_tag(event->name);
        if (is_html_void_element(event->name)) break;  // `</br>` disappears
        write_markup_event(result.html, *event);
        // Clamped: the reader accepts `<br></div>` without check_end_names,
        // and a wrapped counter would make every later tag non-root.
        if (depth > 0) --depth;
        break;
      case MarkupEventKind::kEndOfInput:
        return result;
      default:
        write_markup_event(result.html, *event);
        break;
    }
  }
}

}  // namespace dravo::html
