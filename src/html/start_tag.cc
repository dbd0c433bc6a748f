#include "html/start_tag.h"

#include "html/ascii.h"

namespace dravo::html {
namespace {

class TagScanner {
 public:
  TagScanner(std::string_view html, std::string_view marked) : html_(html), marked_(marked) {}

  StartTag read(std::size_t name_start) {
    std::size_t i = name_start;
    while (i < html_.size() && !ends_name(html_[i])) ++i;
    tag_.name = html_.substr(name_start, i - name_start);
    tag_.insert_at = i;
    while (i < html_.size()) {
      const char c = html_[i];
      if (is_html_space(c)) {
        ++i;
        if (tag_.tail == TagTail::kUnquotedValue) tag_.tail = TagTail::kClean;
      } else if (c == '/') {
        if (i + 1 < html_.size() && html_[i + 1] == '>') return finish(i, i + 2, true);
        ++i;  // a stray "/" is skipped, as between attributes
        tag_.tail = TagTail::kClean;
      } else if (c == '>') {
        return finish(i, i + 1, false);
      } else {
        i = read_attribute(i);
      }
    }
    tag_.text_end = tag_.end = html_.size();
    return tag_;  // unclosed: the tag runs to the end of the input
  }

 private:
  static bool ends_name(char c) { return is_html_space(c) || c == '/' || c == '>'; }

  StartTag finish(std::size_t text_end, std::size_t end, bool self_closing) {
    tag_.text_end = text_end;
    tag_.end = end;
    tag_.closed = true;
    tag_.self_closing = self_closing;
    return tag_;
  }

  std::size_t skip_space(std::size_t i) const {
    while (i < html_.size() && is_html_space(html_[i])) ++i;
    return i;
  }

  // Reads the attribute that starts at i (a byte that is neither whitespace
  // nor "/" nor ">"); returns the position after it.
  std::size_t read_attribute(std::size_t i) {
    const std::size_t name_start = i++;  // a leading "=" is part of the name
    while (i < html_.size() && !ends_name(html_[i]) && html_[i] != '=') ++i;
    const std::string_view name = html_.substr(name_start, i - name_start);
    std::string_view value;
    tag_.insert_at = i;
    tag_.tail = TagTail::kClean;
    std::size_t j = skip_space(i);
    if (j < html_.size() && html_[j] == '=') {
      tag_.insert_at = j + 1;
      tag_.tail = TagTail::kMissingValue;
      j = skip_space(j + 1);
      if (j < html_.size() && (html_[j] == '"' || html_[j] == '\'')) {
        const std::size_t close = html_.find(html_[j], j + 1);
        const std::size_t value_end = close == std::string_view::npos ? html_.size() : close;
        value = html_.substr(j + 1, value_end - j - 1);
        i = close == std::string_view::npos ? html_.size() : close + 1;
        tag_.insert_at = i;
        tag_.tail = TagTail::kClean;
      } else {
        std::size_t value_end = j;
        while (value_end < html_.size() && !is_html_space(html_[value_end]) &&
               html_[value_end] != '>') {
          ++value_end;
        }
        if (value_end > j) {
          value = html_.substr(j, value_end - j);
          tag_.insert_at = value_end;
          tag_.tail = TagTail::kUnquotedValue;
        }
        i = value_end;
      }
    }
    if (!marked_.empty() && equals_ignoring_ascii_case(name, marked_)) {
      tag_.has_marked = true;
      tag_.marked_value = value;
    }
    return i;
  }

  std::string_view html_;
  std::string_view marked_;
  StartTag tag_;
};

}  // namespace

StartTag read_start_tag(std::string_view html, std::size_t name_start, std::string_view marked) {
  return TagScanner(html, marked).read(name_start);
}

}  // namespace dravo::html
