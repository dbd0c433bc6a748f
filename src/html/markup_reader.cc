#include "html/markup_reader.h"

#include <utility>

#include "html/ascii.h"
#include "html/raw_text.h"
#include "html/start_tag.h"

namespace dravo::html {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string_view::npos;

std::unexpected<std::string> syntax_error(std::string_view detail) {
  return std::unexpected("syntax error: " + std::string(detail));
}

std::unexpected<std::string> ill_formed(std::string detail) {
  return std::unexpected("ill-formed document: " + std::move(detail));
}

constexpr std::string_view kTagNotClosed = "tag not closed: `>` not found before end of input";
constexpr std::string_view kCommentNotClosed =
    "comment not closed: `-->` not found before end of input";
constexpr std::string_view kCDataNotClosed = "CDATA not closed: `]]>` not found before end of input";
constexpr std::string_view kDoctypeNotClosed =
    "DOCTYPE not closed: `>` not found before end of input";
constexpr std::string_view kPiNotClosed =
    "processing instruction or xml declaration not closed: `?>` not found before end of input";
constexpr std::string_view kUnknownMarkup = "unknown or missed symbol in markup";

// The first "<" or "&" at or after `from`, or the end of the input. Text is
// most of a page, so this loop is the reader's hottest.
std::size_t find_text_end(std::string_view input, std::size_t from) {
  for (std::size_t i = from; i < input.size(); ++i) {
    if (input[i] == '<' || input[i] == '&') return i;
  }
  return input.size();
}

// The end of the run of ASCII letters and digits at `from`: the whole name
// of nearly every tag.
std::size_t end_of_plain_name(std::string_view input, std::size_t from) {
  while (from < input.size() && is_ascii_alphanumeric(input[from])) ++from;
  return from;
}

std::string_view trim_trailing_space(std::string_view text) {
  while (!text.empty() && is_html_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

MarkupReader::MarkupReader(std::string_view input, bool check_end_names)
    : input_(input), check_end_names_(check_end_names) {
  if (input_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

std::expected<MarkupEvent, std::string> MarkupReader::next() {
  if (pos_ >= input_.size()) return MarkupEvent{MarkupEventKind::kEndOfInput, {}, {}};
  if (input_[pos_] == '<') return read_markup();
  if (input_[pos_] == '&') {
    // A reference runs to the next ";"; a "&" that meets another "&", a "<"
    // or the end of the input first is plain text.
    std::size_t end = input_.find_first_of(";&<", pos_ + 1);
    if (end != npos && input_[end] == ';') {
      MarkupEvent event{MarkupEventKind::kReference, input_.substr(pos_ + 1, end - pos_ - 1), {}};
      pos_ = end + 1;
      return event;
    }
  }
  return read_text();
}

MarkupEvent MarkupReader::read_text() {
  // The first byte is always text (it may be a "&" that is no reference).
  std::size_t end = find_text_end(input_, pos_ + 1);
  MarkupEvent event{MarkupEventKind::kText, input_.substr(pos_, end - pos_), {}};
  pos_ = end;
  return event;
}

MarkupEvent MarkupReader::read_raw_text(const MarkupEvent& start_tag) {
  if (start_tag.kind == MarkupEventKind::kEmptyTag) open_.push_back(start_tag.name);
  std::size_t end = find_raw_text_end_tag(input_, start_tag.name, pos_);
  if (end == npos) end = input_.size();
  MarkupEvent event{MarkupEventKind::kText, input_.substr(pos_, end - pos_), {}};
  pos_ = end;
  return event;
}

std::expected<MarkupEvent, std::string> MarkupReader::read_markup() {
  std::size_t after = pos_ + 1;
  if (after < input_.size()) {
    if (input_[after] == '!') return read_bang();
    if (input_[after] == '?') return read_processing_instruction();
    if (input_[after] == '/') return read_end_tag();
    if (is_ascii_letter(input_[after])) return read_start_tag();
  }
  // A "<" that starts no tag (`a < b`, `<1>`, `<>`, a "<" at the end) is
  // text, as a browser shows it: read as a tag, the attributes added to it
  // would show on the page.
  return read_text();
}

std::expected<MarkupEvent, std::string> MarkupReader::read_bang() {
  std::size_t q = pos_;
  std::string_view rest = input_.substr(q + 2);
  if (rest.empty()) return syntax_error(kUnknownMarkup);
  auto section = [&](MarkupEventKind kind, std::size_t content, std::string_view close,
                     std::string_view not_closed) -> std::expected<MarkupEvent, std::string> {
    std::size_t end = input_.find(close, content);
    if (end == npos) return syntax_error(not_closed);
    pos_ = end + close.size();
    return MarkupEvent{kind, input_.substr(content, end - content), {}};
  };
  switch (rest.front()) {
    case '-':
      if (!rest.starts_with("--")) return syntax_error(kCommentNotClosed);
      return section(MarkupEventKind::kComment, q + 4, "-->", kCommentNotClosed);
    case '[':
      if (!rest.starts_with("[CDATA[")) return syntax_error(kCDataNotClosed);
      return section(MarkupEventKind::kCData, q + 9, "]]>", kCDataNotClosed);
    case 'D':
    case 'd': {
      if (rest.size() < 7 || !equals_ignoring_ascii_case(rest.substr(0, 7), "DOCTYPE")) {
        return syntax_error(kDoctypeNotClosed);
      }
      std::size_t content = q + 9;
      std::size_t end = input_.find('>', content);
      if (end == npos) return syntax_error(kDoctypeNotClosed);
      while (content < end && is_xml_space(input_[content])) ++content;
      if (content == end) {
        return ill_formed("`<!DOCTYPE>` declaration does not contain a name of a document type");
      }
      pos_ = end + 1;
      return MarkupEvent{MarkupEventKind::kDoctype, input_.substr(content, end - content), {}};
    }
    default:
      return syntax_error(kUnknownMarkup);
  }
}

std::expected<MarkupEvent, std::string> MarkupReader::read_processing_instruction() {
  std::size_t content = pos_ + 2;
  std::size_t end = input_.find("?>", content);
  if (end == npos) return syntax_error(kPiNotClosed);
  pos_ = end + 2;
  return MarkupEvent{MarkupEventKind::kProcessingInstruction,
                     input_.substr(content, end - content), {}};
}

std::expected<MarkupEvent, std::string> MarkupReader::read_end_tag() {
  std::size_t start = pos_ + 2;
  std::size_t end = npos;
  if (start >= input_.size() || !is_ascii_letter(input_[start])) {
    // `</>`, `</ x>`, `</1>` close nothing: HTML drops them or reads them
    // as comments, through the first ">". Copied as they stand, they read
    // the same way.
    end = input_.find('>', start);
    end = end == npos ? input_.size() : end + 1;
    MarkupEvent event{MarkupEventKind::kText, input_.substr(pos_, end - pos_), {}};
    pos_ = end;
    return event;
  }
  // Nearly every end tag is `</name>`; any other is read as a start tag
  // would be (its attributes, dropped by HTML, may quote a ">").
  const std::size_t name_end = end_of_plain_name(input_, start);
  if (name_end < input_.size() && input_[name_end] == '>') {
    end = name_end;
  } else if (StartTag tag = html::read_start_tag(input_, start); tag.closed) {
    end = tag.end - 1;
  }
  if (end == npos) return syntax_error(kTagNotClosed);
  std::string_view name = trim_trailing_space(input_.substr(start, end - start));
  if (open_.empty()) {
    return ill_formed("close tag `</" + std::string(name) + ">` does not match any open tag");
  }
  if (check_end_names_ && open_.back() != name) {
    return ill_formed("expected `</" + std::string(open_.back()) + ">`, but `</" +
                      std::string(name) + ">` was found");
  }
  open_.pop_back();
  pos_ = end + 1;
  return MarkupEvent{MarkupEventKind::kEndTag, name, name};
}

std::expected<MarkupEvent, std::string> MarkupReader::read_start_tag() {
  std::size_t start = pos_ + 1;
  // A tag without attributes (`<li>`, `<p>`) needs no reading of them.
  const std::size_t name_end = end_of_plain_name(input_, start);
  if (name_end < input_.size() && input_[name_end] == '>') {
    std::string_view name = input_.substr(start, name_end - start);
    pos_ = name_end + 1;
    open_.push_back(name);
    return MarkupEvent{MarkupEventKind::kStartTag, name, name};
  }
  StartTag tag = html::read_start_tag(input_, start);
  if (!tag.closed) return syntax_error(kTagNotClosed);
  pos_ = tag.end;
  std::string_view text = input_.substr(start, tag.text_end - start);
  if (tag.self_closing) return MarkupEvent{MarkupEventKind::kEmptyTag, text, tag.name, tag.tail};
  open_.push_back(tag.name);
  return MarkupEvent{MarkupEventKind::kStartTag, text, tag.name, tag.tail};
}

}  // namespace dravo::html
