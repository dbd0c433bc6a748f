#include "html/mark_html.h"

#include <optional>

#include "common/template_tables.h"
#include "html/ascii.h"
#include "html/raw_text.h"
#include "html/start_tag.h"

namespace dravo::html {
namespace {

constexpr std::size_t npos = std::string_view::npos;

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
    if (at(q, "</")) {
      // `</` not followed by a letter is no end tag (HTML drops `</>` and
      // reads `</ x>` as a comment): it closes nothing.
      if (q + 2 < html_.size() && is_ascii_letter(html_[q + 2])) return scan_end_tag(q);
      return end_after(q + 1, ">");
    }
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
    std::string_view name = html_.substr(q + 2, name_end - q - 2);
    if (!is_html_void_element(name) && depth_ > 0) --depth_;
    raw_text_.end_tag(name);
    return end_after(q + 1, ">");
  }

  std::size_t scan_start_tag(std::size_t q) {
    bool root = depth_ == 0;
    StartTag tag = read_start_tag(html_, q + 1, placeholder_attr_);
    if (std::optional<std::size_t> end = placeholder_end(tag)) {
      cut_placeholder(q, tag, *end, root);
      return *end;
    }
    if (root) {
      copy_to(tag.insert_at);
      append_splice(result_.text, tag);
    }
    // `<script/>` opens a raw-text body as `<script>` does (html/raw_text.h).
    // A raw-text element leaves depth alone: its end tag is skipped with its
    // body.
    if (raw_text_.opens_raw_text(tag.name)) return raw_text_end(tag.name, tag.end);
    const bool is_void = is_html_void_element(tag.name);
    raw_text_.start_tag(tag.name, tag.self_closing, is_void);
    if (tag.self_closing || is_void) return tag.end;
    ++depth_;
    return tag.end;
  }

  std::size_t skip_space(std::size_t i) const {
    while (i < html_.size() && is_html_space(html_[i])) ++i;
    return i;
  }

  // The splice, read back as attributes of its own: after `x=` with no
  // value HTML would take it for x's value, so that value is written "".
  void append_splice(std::string& out, const StartTag& tag) const {
    if (splice_.empty()) return;
    if (tag.tail == TagTail::kMissingValue) out += "\"\"";
    out += splice_;
  }

  // The end of a placeholder element whose start tag is `tag`: a template
  // carrying the placeholder attribute, closed after an all-space body.
  std::optional<std::size_t> placeholder_end(const StartTag& tag) const {
    if (tag.self_closing || !tag.has_marked ||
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
    Placeholder placeholder{std::string(tag.marked_value), {}, root};
    std::string_view element = html_.substr(q, end - q);
    if (root) {
      std::size_t insert = tag.insert_at - q;
      placeholder.html.reserve(element.size() + splice_.size());
      placeholder.html.append(element.substr(0, insert));
      append_splice(placeholder.html, tag);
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
  RawTextRule raw_text_;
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
