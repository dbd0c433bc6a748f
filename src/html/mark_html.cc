#include "html/mark_html.h"

#include <optional>

#include "common/template_tables.h"
#include "html/ascii.h"
#include "html/raw_text.h"

namespace dravo::html {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// What the scanner learned about one start tag.
struct StartTag {
  std::string_view name;
  std::size_t insert_at = 0;  // after the name or the last attribute
  std::size_t end = 0;        // just past its ">" or "/>", or the end of input
  bool self_closing = false;
  bool has_placeholder_attr = false;
  std::string_view placeholder_id;
};

class Scanner {
 public:
  Scanner(std::string_view html, std::span<const std::string> root_attributes,
          std::string_view placeholder_attr)
      : html_(html), placeholder_attr_(placeholder_attr) {
    for (const std::string& name : root_attributes) {
      splice_ += ' ';
      splice_ += name;
      splice_ += "=\"\"";
    }
    result_.text.reserve(html.size() + splice_.size());
  }

  MarkedHtml run() {
    std::size_t p = 0;
    while (p < html_.size()) {
      std::size_t q = html_.find('<', p);
      if (q == npos) break;
      p = scan_markup(q);
    }
    copy_to(html_.size());
    result_.segment_ends.push_back(result_.text.size());
    return std::move(result_);
  }

 private:
  bool at(std::size_t q, std::string_view literal) const {
    return html_.substr(q).starts_with(literal);
  }

  // Everything the scanner passes is copied verbatim, so copying is deferred:
  // the bytes from copied_ up to `to` go out only when a splice or a cut needs
  // the output to be current.
  void copy_to(std::size_t to) {
    result_.text.append(html_.substr(copied_, to - copied_));
    copied_ = to;
  }

  // The end of the first `close` found from `from`, or the end of input.
  std::size_t end_after(std::size_t from, std::string_view close) const {
    std::size_t found = html_.find(close, from);
    return found == npos ? html_.size() : found + close.size();
  }

  // Scans the construct at q and returns where scanning goes on.
  std::size_t scan_markup(std::size_t q) {
    if (at(q, "<!--")) return end_after(q + 4, "-->");
    if (at(q, "<![CDATA[")) return end_after(q + 9, "]]>");
    if (at(q, "<!") || at(q, "<?")) return end_after(q + 1, ">");
    if (at(q, "</")) return scan_end_tag(q);
    if (q + 1 < html_.size() && is_ascii_letter(html_[q + 1])) return scan_start_tag(q);
    return q + 1;  // a "<" that begins nothing is text
  }

  std::size_t scan_end_tag(std::size_t q) {
    std::size_t name_end = q + 2;
    while (name_end < html_.size() && !is_html_space(html_[name_end]) && html_[name_end] != '>') {
      ++name_end;
    }
    // A stray end tag must not wrap the counter (every later tag would then
    // count as nested), so depth stops at 0.
    if (!is_html_void_element(html_.substr(q + 2, name_end - q - 2)) && depth_ > 0) --depth_;
    return end_after(q + 1, ">");
  }

  std::size_t scan_start_tag(std::size_t q) {
    bool root = depth_ == 0;
    StartTag tag = read_start_tag(q);
    if (std::optional<std::size_t> end = placeholder_end(tag)) {
      cut_placeholder(q, tag, *end, root);
      return *end;
    }
    if (root) {
      copy_to(tag.insert_at);
      result_.text += splice_;
    }
    if (tag.self_closing || is_html_void_element(tag.name)) return tag.end;
    if (is_raw_text_element(tag.name)) return raw_text_end(tag.name, tag.end);
    ++depth_;
    return tag.end;
  }

  std::size_t skip_space(std::size_t i) const {
    while (i < html_.size() && is_html_space(html_[i])) ++i;
    return i;
  }

  StartTag read_start_tag(std::size_t q) const {
    std::size_t i = q + 1;
    auto ends_name = [](char c) { return is_html_space(c) || c == '/' || c == '>'; };
    while (i < html_.size() && !ends_name(html_[i])) ++i;
    StartTag tag;
    tag.name = html_.substr(q + 1, i - q - 1);
    tag.insert_at = i;
    tag.end = html_.size();
    while (i < html_.size()) {
      char c = html_[i];
      if (is_html_space(c)) {
        ++i;
      } else if (c == '/') {
        if (i + 1 < html_.size() && html_[i + 1] == '>') {
          tag.self_closing = true;
          tag.end = i + 2;
          return tag;
        }
        ++i;
      } else if (c == '>') {
        tag.end = i + 1;
        return tag;
      } else {
        i = read_attribute(i, tag);
      }
    }
    return tag;  // unterminated: the tag runs to the end of input
  }

  // Reads the attribute starting at i; returns the position after it.
  std::size_t read_attribute(std::size_t i, StartTag& tag) const {
    std::size_t name_start = i;
    while (i < html_.size() && !is_html_space(html_[i]) && html_[i] != '/' && html_[i] != '=' &&
           html_[i] != '>') {
      ++i;
    }
    std::string_view name = html_.substr(name_start, i - name_start);
    std::string_view value;
    std::size_t attribute_end = i;
    std::size_t j = skip_space(i);
    if (j < html_.size() && html_[j] == '=') {
      j = skip_space(j + 1);
      if (j < html_.size() && (html_[j] == '"' || html_[j] == '\'')) {
        std::size_t close = html_.find(html_[j], j + 1);
        std::size_t value_end = close == npos ? html_.size() : close;
        value = html_.substr(j + 1, value_end - j - 1);
        attribute_end = close == npos ? html_.size() : close + 1;
      } else {
        std::size_t value_end = j;
        while (value_end < html_.size() && !is_html_space(html_[value_end]) &&
               html_[value_end] != '>') {
          ++value_end;
        }
        value = html_.substr(j, value_end - j);
        attribute_end = value_end;
      }
      j = attribute_end;
    }
    tag.insert_at = attribute_end;
    if (equals_ignoring_ascii_case(name, placeholder_attr_)) {
      tag.has_placeholder_attr = true;
      tag.placeholder_id = value;
    }
    return j;
  }

  // The end of a placeholder element whose start tag is `tag`: a template
  // carrying the placeholder attribute, closed after an all-space body.
  std::optional<std::size_t> placeholder_end(const StartTag& tag) const {
    if (tag.self_closing || !tag.has_placeholder_attr ||
        !equals_ignoring_ascii_case(tag.name, "template")) {
      return std::nullopt;
    }
    std::size_t k = skip_space(tag.end);
    constexpr std::string_view kTemplate = "template";
    if (!at(k, "</") || !equals_ignoring_ascii_case(html_.substr(k + 2, kTemplate.size()), kTemplate)) {
      return std::nullopt;
    }
    k = skip_space(k + 2 + kTemplate.size());
    if (k >= html_.size() || html_[k] != '>') return std::nullopt;
    return k + 1;
  }

  void cut_placeholder(std::size_t q, const StartTag& tag, std::size_t end, bool root) {
    Placeholder placeholder{std::string(tag.placeholder_id), {}, root};
    std::string_view element = html_.substr(q, end - q);
    if (root) {
      std::size_t insert = tag.insert_at - q;
      placeholder.html.reserve(element.size() + splice_.size());
      placeholder.html.append(element.substr(0, insert));
      placeholder.html.append(splice_);
      placeholder.html.append(element.substr(insert));
    } else {
      placeholder.html.assign(element);
    }
    result_.placeholders.push_back(std::move(placeholder));
    copy_to(q);
    result_.segment_ends.push_back(result_.text.size());
    copied_ = end;  // the element goes into no segment
  }

  // The end of a raw-text body that starts at `from`: through the first ">"
  // after its end tag, or the end of input when there is no end tag.
  std::size_t raw_text_end(std::string_view name, std::size_t from) const {
    std::size_t end_tag = find_raw_text_end_tag(html_, name, from);
    if (end_tag == npos) return html_.size();
    return end_after(end_tag + 2 + name.size(), ">");
  }

  std::string_view html_;
  std::string_view placeholder_attr_;
  std::string splice_;
  std::size_t depth_ = 0;
  std::size_t copied_ = 0;  // input before this is in the output (or cut out)
  MarkedHtml result_;
};

}  // namespace

MarkedHtml mark_html(std::string_view html, std::span<const std::string> root_attributes,
                     std::string_view placeholder_attr) {
  return Scanner(html, root_attributes, placeholder_attr).run();
}

}  // namespace dravo::html
