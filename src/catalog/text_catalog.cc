/*
 * Builds a TextCatalog from one Fluent source and formats its messages. create resolves the locale
 * to the bundle's language, parses the source, then walks the entries in source order through
 * check_message and check_pattern. It records each message's id, value flag and sorted attribute
 * names, and only then installs the resource in a Bundle. format consults both that record and the
 * bundle, so a message or attribute is served only when both know it. The first check that fails
 * ends the call with a TextCatalogError built through failure.
 */
#include "catalog/text_catalog.h"

#include <algorithm>
#include <set>
#include <variant>

#include "catalog/catalog_values.h"
#include "common/quote_text.h"
#include "fluent/parser.h"
#include "locale/locale_functions.h"
#include "locale/locale_id.h"

namespace dravo::i18n {
namespace {

using Kind = TextCatalogError::Kind;

std::unexpected<TextCatalogError> failure(Kind kind, std::string message) {
  return std::unexpected(TextCatalogError{kind, std::move(message)});
}

// Renders an attribute for error text as a dot and its name, for example "title" gives ".title",
// and renders nothing for the main value.
std::string suffix(std::optional<std::string_view> attribute) {
  return attribute ? "." + std::string(*attribute) : std::string();
}

// The first placeable or authored bidi control of a pattern decides.
std::expected<void, TextCatalogError> check_pattern(const fluent::Pattern& pattern,
                                                    std::string_view origin, std::string_view id,
                                                    std::optional<std::string_view> attribute) {
  // Elements are checked in order and the function returns at the first offender, so a placeable
  // that comes before a bidi control is reported as kUnsupportedExpression.
  for (const fluent::PatternElement& element : pattern.elements) {
    if (std::holds_alternative<fluent::Placeable>(element)) {
      return failure(Kind::kUnsupportedExpression,
                     "unsupported Fluent expression in " + std::string(origin) + ", message " +
                         quote_text(id) + suffix(attribute) +
                         "; TextCatalog accepts only text values and attributes");
    }
    // Any element that is not a placeable is read as a text element, and its authored text is what
    // gets scanned.
    if (contains_bidi_control(std::get<fluent::TextElement>(element).value.text())) {
      return failure(Kind::kBidiControl, "authored bidi-control character in " + std::string(origin) +
                                             ", message " + quote_text(id) + suffix(attribute));
    }
  }
  return {};
}

// Checks the value first, then each attribute in source order, and returns the first failure; on
// success the attribute names are sorted so format can binary_search them.
std::expected<TextCatalogEntry, TextCatalogError> check_message(const fluent::Message& message,
                                                                std::string_view origin) {
  const std::string_view id = message.id.name.text();
  TextCatalogEntry entry{std::string(id), message.value.has_value(), {}};
  if (message.value) {
    if (auto checked = check_pattern(*message.value, origin, id, std::nullopt); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
  }
  // The set holds views into the parsed message, which outlives this call; a failed insert means
  // the name already appeared on this message.
  std::set<std::string_view> seen;
  for (const fluent::Attribute& attribute : message.attributes) {
    const std::string_view name = attribute.id.name.text();
    if (!seen.insert(name).second) {
      return failure(Kind::kDuplicateAttribute, "duplicate Fluent attribute " + quote_text(name) +
                                                    " on message " + quote_text(id) + " in " +
                                                    std::string(origin));
    }
    if (auto checked = check_pattern(attribute.value, origin, id, name); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    entry.attributes.emplace_back(name);
  }
  // std::string ordering compares bytes, which gives the ascending-by-bytes order that format's
  // binary_search depends on.
  std::sort(entry.attributes.begin(), entry.attributes.end());
  return entry;
}

// The canonical language identifier the bundle is made for.
std::expected<std::string, TextCatalogError> bundle_language(std::string_view locale) {
  auto invalid = [&](std::string_view why) {
    return failure(Kind::kInvalidLocale,
                   "invalid Fluent locale " + quote_text(locale) + ": " + std::string(why));
  };
  // The strict parse rejects a malformed input before alias resolution is tried.
  auto parsed = parse_locale_id(locale);
  if (!parsed) return invalid(describe(parsed.error()));
  auto canonical = parse_canonical_locale(locale);
  if (!canonical) return invalid(canonical.error());
  // The canonical id is rendered to text and parsed strictly again, so the bundle only receives a
  // language string that passes the strict parser itself.
  std::string language = to_string(canonical->id);
  auto reparsed = parse_locale_id(language);
  if (!reparsed) return invalid(describe(reparsed.error()));
  return language;
}

}  // namespace

// Any syntax error rejects the whole source and is reported with the parser's error list; after
// that, entries are checked one by one and the first failure wins.
std::expected<TextCatalog, TextCatalogError> TextCatalog::create(std::string_view locale,
                                                                 std::string_view source,
                                                                 std::string origin) {
  auto language = bundle_language(locale);
  if (!language) return std::unexpected(std::move(language.error()));
  fluent::ParseResult parsed = fluent::parse_resource(source);
  if (!parsed.errors.empty()) {
    return failure(Kind::kInvalidSource,
                   "invalid Fluent source in " + origin + ": " + fluent_runtime::debug_list<fluent::ParseError>(parsed.errors));
  }
  // std::less<> lets format search the map with a string_view id without building a std::string.
  std::map<std::string, TextCatalogEntry, std::less<>> entries;
  for (const fluent::Entry& entry : parsed.resource.body) {
    if (std::holds_alternative<fluent::Junk>(entry)) {
      return failure(Kind::kInvalidSource,
                     "invalid Fluent source in " + origin + ": source contains a Junk entry");
    }
    if (const auto* term = std::get_if<fluent::Term>(&entry)) {
      return failure(Kind::kUnsupportedTerm, "unsupported Fluent term " +
                                                 quote_text(term->id.name.text()) + " in " + origin +
                                                 "; use CatalogCompiler for linked terms");
    }
    const auto* message = std::get_if<fluent::Message>(&entry);
    if (!message) continue;  // comments
    const std::string_view id = message->id.name.text();
    // The duplicate test runs before check_message, so a repeated id is reported even when its own
    // content would also fail a check.
    if (entries.contains(id)) {
      return failure(Kind::kDuplicateMessage,
                     "duplicate Fluent message ID " + quote_text(id) + " in " + origin);
    }
    auto checked = check_message(*message, origin);
    if (!checked) return std::unexpected(std::move(checked.error()));
    entries.emplace(std::string(id), std::move(*checked));
  }
  // The bundle is built only after every entry has passed, taking the canonical language and the
  // parsed resource by move.
  fluent_runtime::Bundle bundle(std::move(*language));
  auto overrides = bundle.add_resource(std::move(parsed.resource));
  if (!overrides.empty()) {
    return failure(Kind::kInstallFailure,
                   "could not install Fluent source " + origin + ": " +
                       fluent_runtime::debug_list<fluent_runtime::OverrideError>(overrides));
  }
  return TextCatalog(std::move(origin), std::move(bundle), std::move(entries));
}

std::expected<std::string, TextCatalogError> TextCatalog::format(
    std::string_view message_id, std::optional<std::string_view> attribute) const {
  auto entry = entries_.find(message_id);
  const fluent::Message* message = bundle_.get_message(message_id);
  if (entry == entries_.end() || !message) {
    return failure(Kind::kUnknownMessage, "unknown Fluent message ID " + quote_text(message_id));
  }
  const fluent::Pattern* pattern = nullptr;
  if (attribute) {
    const auto& names = entry->second.attributes;
    // The bundle is asked for the attribute only when the sorted names recorded by check_message
    // contain it; otherwise pattern stays null and kMissingPart follows.
    if (std::binary_search(names.begin(), names.end(), *attribute)) {
      pattern = fluent_runtime::find_attribute(message->attributes, *attribute);
    }
    if (!pattern) {
      return failure(Kind::kMissingPart, "message " + quote_text(message_id) + " has no attribute " +
                                             quote_text(*attribute));
    }
  } else {
    // The recorded has_value flag and the bundle's message must both have a value for the main
    // pattern to be used.
    if (entry->second.has_value && message->value) pattern = &*message->value;
    if (!pattern) {
      return failure(Kind::kMissingPart, "message " + quote_text(message_id) + " has no main value");
    }
  }
  std::vector<fluent_runtime::FormatError> errors;
  // The pattern is formatted with no arguments, and a single collected error is enough to turn the
  // result into kFormatFailure.
  std::string text = bundle_.format_pattern(*pattern, {}, errors);
  if (!errors.empty()) {
    return failure(Kind::kFormatFailure, "could not format Fluent message " + quote_text(message_id) +
                                             ": " + fluent_runtime::debug_list<fluent_runtime::FormatError>(errors));
  }
  return text;
}

}  // namespace dravo::i18n
