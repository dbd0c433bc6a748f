#include "html/tag_attributes.h"

#include "html/ascii.h"

namespace dravo::html {
namespace {

struct Attribute {
  std::string_view name;
  std::optional<std::string_view> quoted_value;  // nullopt when malformed
};

class AttributeCursor {
 public:
  explicit AttributeCursor(std::string_view text) : text_(text) {
    while (pos_ < text_.size() && !is_xml_space(text_[pos_])) ++pos_;  // the tag name
  }

  std::optional<Attribute> next() {
    skip_space();
    if (pos_ >= text_.size()) return std::nullopt;
    std::size_t start = pos_;
    while (pos_ < text_.size() && !is_xml_space(text_[pos_]) && text_[pos_] != '=') ++pos_;
    Attribute attribute{text_.substr(start, pos_ - start), std::nullopt};
    std::size_t after_name = pos_;
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '=') {
      pos_ = after_name;  // no value: the next word starts a new attribute
      return attribute;
    }
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && (text_[pos_] == '"' || text_[pos_] == '\'')) {
      std::size_t close = text_.find(text_[pos_], pos_ + 1);
      if (close == std::string_view::npos) {
        pos_ = text_.size();
        return attribute;
      }
      attribute.quoted_value = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return attribute;
    }
    while (pos_ < text_.size() && !is_xml_space(text_[pos_])) ++pos_;  // unquoted value
    return attribute;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && is_xml_space(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::string_view> find_xml_attribute(std::string_view tag_text,
                                                   std::string_view name) {
  // Only the first attribute of that name can be well-formed: every later one
  // repeats its name. So the first one decides, and no set of names is kept.
  AttributeCursor cursor(tag_text);
  while (std::optional<Attribute> attribute = cursor.next()) {
    if (attribute->name == name) return attribute->quoted_value;
  }
  return std::nullopt;
}

}  // namespace dravo::html
