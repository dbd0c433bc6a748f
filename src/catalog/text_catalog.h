// TextCatalog: one Fluent source of one locale whose messages are plain
// text (no placeables, no terms), checked once and then formatted.
//
//   auto catalog = TextCatalog::create("en", "hello = Hello\n", "app.ftl");
//   catalog->format("hello", std::nullopt)  -> "Hello"
//
// Every failure is a TextCatalogError whose message is the ValueError text.
#ifndef DRAVO_CATALOG_TEXT_CATALOG_H_
#define DRAVO_CATALOG_TEXT_CATALOG_H_

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fluent_runtime/bundle.h"

namespace dravo::i18n {

struct TextCatalogError {
  enum class Kind {
    kInvalidLocale,
    kInvalidSource,
    kUnsupportedExpression,
    kUnsupportedTerm,
    kDuplicateMessage,
    kDuplicateAttribute,
    kBidiControl,
    kInstallFailure,
    kUnknownMessage,
    kMissingPart,
    kFormatFailure,
  };
  Kind kind;
  std::string message;
};

// The message of the error, as ValueError shows it.
inline const std::string& display_text_catalog_error(const TextCatalogError& error) {
  return error.message;
}

struct TextCatalogEntry {
  std::string id;
  bool has_value = false;
  std::vector<std::string> attributes;  // ascending by bytes
};

class TextCatalog {
 public:
  // Checks, in this order: the locale (strict BCP 47, then CLDR aliases; the
  // bundle uses the canonical language identifier), the source's syntax,
  // then entry by entry in source order: no junk, no terms, no repeated
  // message id, and per message the value and then each attribute (no
  // repeated attribute name; no placeable and no bidi control in its
  // pattern, the first offending element deciding which is reported).
  static std::expected<TextCatalog, TextCatalogError> create(std::string_view locale,
                                                             std::string_view source,
                                                             std::string origin);

  // The text of the message's value, or of the named attribute.
  std::expected<std::string, TextCatalogError> format(
      std::string_view message_id, std::optional<std::string_view> attribute) const;

  // Ascending by message id bytes.
  const std::map<std::string, TextCatalogEntry, std::less<>>& entries() const { return entries_; }
  const std::string& origin() const { return origin_; }

 private:
  TextCatalog(std::string origin, fluent_runtime::Bundle bundle,
              std::map<std::string, TextCatalogEntry, std::less<>> entries)
      : origin_(std::move(origin)), bundle_(std::move(bundle)), entries_(std::move(entries)) {}

  std::string origin_;
  fluent_runtime::Bundle bundle_;
  std::map<std::string, TextCatalogEntry, std::less<>> entries_;
};

}  // namespace dravo::i18n

#endif  // DRAVO_CATALOG_TEXT_CATALOG_H_
