/*
 * Parses a BCP 47 locale identifier into a LocaleId record and writes it back as canonical text. A
 * Subtags cursor is passed from parse_locale_id through parse_language_tail and parse_extensions
 * to the per-extension parsers. Each parser consumes what it accepts and leaves the cursor on the
 * next singleton or at the end, and the first failure returns its LocaleParseError. Case and order
 * are normalised while parsing, so to_string only joins the stored parts. find_format_locale
 * caches the parsed record with its text, keyed by the text as written.
 */
#include "locale/locale_id.h"

#include <algorithm>
#include <utility>

#include "common/bounded_cache.h"
#include "common/quote_text.h"

namespace dravo::i18n {
namespace {

// ASCII only: the bytes of a multibyte character such as "é" match none of these ranges, so such a
// subtag fits no shape.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }

bool all_of(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }
bool length_in(std::string_view s, size_t min, size_t max) {
  return s.size() >= min && s.size() <= max;
}

// Subtag shapes of UTS #35.
bool is_language(std::string_view s) {
  // Four letters are excluded, so "root" or a script-shaped first subtag such as "Latn" is refused
  // as a language.
  return (length_in(s, 2, 3) || length_in(s, 5, 8)) && all_of(s, is_alpha);
}
bool is_script(std::string_view s) { return s.size() == 4 && all_of(s, is_alpha); }
bool is_region(std::string_view s) {
  return (s.size() == 2 && all_of(s, is_alpha)) || (s.size() == 3 && all_of(s, is_digit));
}
bool is_variant(std::string_view s) {
  if (!all_of(s, is_alnum)) return false;
  // Five to eight characters, or four starting with a digit such as "1994". A four-letter subtag
  // after the region is therefore no variant.
  return length_in(s, 5, 8) || (s.size() == 4 && is_digit(s[0]));
}
bool is_singleton(std::string_view s) { return s.size() == 1 && is_alnum(s[0]); }
bool is_extension_subtag(std::string_view s, size_t min) {
  return length_in(s, min, 8) && all_of(s, is_alnum);
}
// Letter or digit, then a letter ("nu"). Transformed keys end in a digit ("h0"), so the two key
// shapes never overlap.
bool is_unicode_key(std::string_view s) { return s.size() == 2 && is_alnum(s[0]) && is_alpha(s[1]); }
bool is_transformed_key(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && is_digit(s[1]);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}
std::string title(std::string_view s) {
  std::string out = lower(s);
  if (!out.empty()) out[0] = upper(out.substr(0, 1))[0];
  return out;
}

// The subtags of the text, with a cursor. Empty subtags are kept (and
// refused by the shape checks).
class Subtags {
 public:
  // Each "-" ends an item: "en-" gives "en" and "", and "" gives one empty item. There is always
  // at least one item, so parse_locale_id takes the first without checking done(). Items are views
  // into text, which must outlive this object.
  explicit Subtags(std::string_view text) {
    size_t start = 0;
    while (true) {
      const size_t dash = text.find('-', start);
      if (dash == std::string_view::npos) {
        items_.push_back(text.substr(start));
        break;
      }
      items_.push_back(text.substr(start, dash - start));
      start = dash + 1;
    }
  }
  bool done() const { return pos_ == items_.size(); }
  // No bounds check; callers test done() first.
  std::string_view peek() const { return items_[pos_]; }
  std::string_view next() { return items_[pos_++]; }

 private:
  std::vector<std::string_view> items_;
  size_t pos_ = 0;
};

using Error = LocaleParseError;
template <typename T>
using Result = std::expected<T, Error>;

// Script, region and variants after the language; stops before a subtag that
// fits none of them in order. Returns false for a duplicated variant.
bool parse_language_tail(Subtags& subtags, LanguageId& id) {
  // A script is only taken before the region, so in "en-US-Latn" the "Latn" is left unread and
  // parse_locale_id then refuses it.
  if (!subtags.done() && is_script(subtags.peek())) id.script = title(subtags.next());
  if (!subtags.done() && is_region(subtags.peek())) id.region = upper(subtags.next());
  while (!subtags.done() && is_variant(subtags.peek())) id.variants.push_back(lower(subtags.next()));
  // Sorting puts equal variants side by side for adjacent_find. "rozaj-biske-1994" becomes
  // "1994-biske-rozaj" because digits sort before letters.
  std::sort(id.variants.begin(), id.variants.end());
  return std::adjacent_find(id.variants.begin(), id.variants.end()) == id.variants.end();
}

// Keeps the first of equal keys, then sorts by key.
void sort_by_key(std::vector<std::pair<std::string, std::string>>& pairs) {
  // The first occurrence of a key is kept, so "nu-thai-nu-arab" keeps "thai". Keys are unique
  // afterwards, so the unstable sort still gives one order.
  std::vector<std::pair<std::string, std::string>> unique;
  for (auto& pair : pairs) {
    const bool seen = std::any_of(unique.begin(), unique.end(),
                                  [&](const auto& kept) { return kept.first == pair.first; });
    if (!seen) unique.push_back(std::move(pair));
  }
  std::sort(unique.begin(), unique.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  pairs = std::move(unique);
}

// Joins the following subtags of 3 to 8 characters (a keyword type or a
// field value).
std::string take_values(Subtags& subtags) {
  std::string value;
  // Stops at a subtag under three characters. In "nu-ab" the type of "nu" stays empty and "ab" is
  // read as the next key.
  while (!subtags.done() && is_extension_subtag(subtags.peek(), 3)) {
    if (!value.empty()) value.push_back('-');
    value += lower(subtags.next());
  }
  return value;
}

// The end of an extension: the text ends or the next singleton starts.
bool at_extension_end(const Subtags& subtags) {
  return subtags.done() || is_singleton(subtags.peek());
}

Result<UnicodeExtension> parse_unicode_extension(Subtags& subtags) {
  UnicodeExtension ext;
  // Attributes are accepted only before the first key; after a key, 3 to 8 character subtags
  // belong to that key's type.
  while (!subtags.done() && is_extension_subtag(subtags.peek(), 3)) {
    ext.attributes.push_back(lower(subtags.next()));
  }
  while (!subtags.done() && is_unicode_key(subtags.peek())) {
    std::string key = lower(subtags.next());
    ext.keywords.emplace_back(std::move(key), take_values(subtags));
  }
  // "en-u" holds nothing and is refused. In "en-u-nu-a1", "a1" is neither a key, a type nor a
  // singleton, so the extension does not end cleanly.
  if (!at_extension_end(subtags) || (ext.attributes.empty() && ext.keywords.empty())) {
    return std::unexpected(Error::kInvalidExtension);
  }
  std::sort(ext.attributes.begin(), ext.attributes.end());
  ext.attributes.erase(std::unique(ext.attributes.begin(), ext.attributes.end()),
                       ext.attributes.end());
  sort_by_key(ext.keywords);
  return ext;
}

Result<TransformedExtension> parse_transformed_extension(Subtags& subtags) {
  TransformedExtension ext;
  if (!subtags.done() && is_language(subtags.peek())) {
    LanguageId id;
    id.language = lower(subtags.next());
    if (!parse_language_tail(subtags, id)) return std::unexpected(Error::kInvalidExtension);
    // The tail rules stored the script in title case and the region in upper case; both are
    // lowered again here.
    id.script = lower(id.script);  // extensions are lower case throughout
    id.region = lower(id.region);
    ext.language = std::move(id);
  }
  while (!subtags.done() && is_transformed_key(subtags.peek())) {
    std::string key = lower(subtags.next());
    std::string value = take_values(subtags);
    // Unlike a -u- key, a -t- field needs a value, so "en-t-h0" is refused.
    if (value.empty()) return std::unexpected(Error::kInvalidExtension);
    ext.fields.emplace_back(std::move(key), std::move(value));
  }
  if (!at_extension_end(subtags) || (!ext.language && ext.fields.empty())) {
    return std::unexpected(Error::kInvalidExtension);
  }
  sort_by_key(ext.fields);
  return ext;
}

// Subtags of `min` to 8 characters up to the next singleton (or, for the
// private-use part, to the end); at least one.
Result<std::vector<std::string>> parse_plain_subtags(Subtags& subtags, size_t min, bool to_end) {
  std::vector<std::string> out;
  // With to_end the loop also takes singletons, so "en-US-x-u-nu-arab" keeps "u", "nu", "arab" as
  // private use. Without it, "en-a-x" stops at "x" with nothing read and fails.
  while (!subtags.done() && (to_end || !is_singleton(subtags.peek()))) {
    // min is 1 for private use and 2 for other singletons, so "en-a-b" fails while "en-x-b"
    // passes.
    if (!is_extension_subtag(subtags.peek(), min)) return std::unexpected(Error::kInvalidExtension);
    out.push_back(lower(subtags.next()));
  }
  if (out.empty()) return std::unexpected(Error::kInvalidExtension);
  return out;
}

Result<void> parse_extensions(Subtags& subtags, LocaleId& locale) {
  // Holds the singletons used so far, lower-cased, so "a" and "A" count as the same extension.
  std::string seen;
  while (!subtags.done()) {
    std::string_view singleton = subtags.next();
    if (!is_singleton(singleton)) return std::unexpected(Error::kInvalidSubtag);
    const char s = lower(singleton)[0];
    if (seen.find(s) != std::string::npos) return std::unexpected(Error::kDuplicatedExtension);
    seen.push_back(s);
    if (s == 'u') {
      auto ext = parse_unicode_extension(subtags);
      if (!ext) return std::unexpected(ext.error());
      locale.unicode = std::move(*ext);
    } else if (s == 't') {
      auto ext = parse_transformed_extension(subtags);
      if (!ext) return std::unexpected(ext.error());
      locale.transformed = std::move(*ext);
    } else if (s == 'x') {
      auto rest = parse_plain_subtags(subtags, 1, /*to_end=*/true);
      if (!rest) return std::unexpected(rest.error());
      locale.private_use = std::move(*rest);
    } else {
      auto rest = parse_plain_subtags(subtags, 2, /*to_end=*/false);
      if (!rest) return std::unexpected(rest.error());
      locale.others.push_back({s, std::move(*rest)});
    }
  }
  // Singletons are unique here, so sorting by them alone fixes the order: "z", "a", "0" become
  // "0", "a", "z".
  std::sort(locale.others.begin(), locale.others.end(),
            [](const OtherExtension& a, const OtherExtension& b) { return a.singleton < b.singleton; });
  return {};
}

void append_subtag(std::string& out, std::string_view subtag) {
  if (!out.empty()) out.push_back('-');
  out += subtag;
}

void append_pairs(std::string& out, const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [key, value] : pairs) {
    append_subtag(out, key);
    if (!value.empty()) append_subtag(out, value);
  }
}

}  // namespace

std::string_view describe(LocaleParseError error) {
  switch (error) {
    case LocaleParseError::kInvalidLanguage:
      return "The given language subtag is invalid";
    case LocaleParseError::kInvalidSubtag:
      return "Invalid subtag";
    case LocaleParseError::kInvalidExtension:
      return "Invalid extension";
    case LocaleParseError::kDuplicatedExtension:
      return "Duplicated extension";
  }
  // Reached only for a value outside the listed enumerators.
  return "Invalid subtag";
}

std::expected<LocaleId, LocaleParseError> parse_locale_id(std::string_view text) {
  Subtags subtags(text);
  const std::string_view first = subtags.next();
  if (!is_language(first)) return std::unexpected(Error::kInvalidLanguage);
  LocaleId locale;
  locale.id.language = lower(first);
  if (!parse_language_tail(subtags, locale.id)) return std::unexpected(Error::kInvalidSubtag);
  // After the tail, anything but a singleton is out of place: a second region, a nine-character
  // variant, or "min" in "zh-min-nan".
  if (!subtags.done() && !is_singleton(subtags.peek())) {
    return std::unexpected(Error::kInvalidSubtag);
  }
  if (auto status = parse_extensions(subtags, locale); !status) {
    return std::unexpected(status.error());
  }
  return locale;
}

std::string to_string(const LanguageId& id) {
  std::string out = id.language;
  if (!id.script.empty()) append_subtag(out, id.script);
  if (!id.region.empty()) append_subtag(out, id.region);
  for (const std::string& variant : id.variants) append_subtag(out, variant);
  return out;
}

std::string to_string(const LocaleId& locale) {
  std::string out = to_string(locale.id);
  // Extensions in singleton order (digits, then letters), private use last.
  auto others = locale.others.begin();
  // Writes the remaining others below the given singleton and advances the shared iterator. The
  // calls with rising bounds put digits and "a" to "s" before "t", and "v" to "z" after "u".
  auto flush_others_before = [&](char singleton) {
    for (; others != locale.others.end() && others->singleton < singleton; ++others) {
      append_subtag(out, std::string_view(&others->singleton, 1));
      for (const std::string& subtag : others->subtags) append_subtag(out, subtag);
    }
  };
  flush_others_before('t');
  if (const auto& t = locale.transformed) {
    append_subtag(out, "t");
    if (t->language) append_subtag(out, lower(to_string(*t->language)));
    append_pairs(out, t->fields);
  }
  flush_others_before('u');
  if (const auto& u = locale.unicode) {
    append_subtag(out, "u");
    for (const std::string& attribute : u->attributes) append_subtag(out, attribute);
    append_pairs(out, u->keywords);
  }
  // 'z' + 1 lies above every letter and digit, so all remaining others are written before the
  // private use.
  flush_others_before('z' + 1);
  if (!locale.private_use.empty()) {
    append_subtag(out, "x");
    for (const std::string& subtag : locale.private_use) append_subtag(out, subtag);
  }
  return out;
}

// Keys are stored lower case, so key must be lower case to match. The returned view points into
// locale and lives only as long as it.
std::optional<std::string_view> unicode_keyword(const LocaleId& locale, std::string_view key) {
  if (!locale.unicode) return std::nullopt;
  for (const auto& [k, value] : locale.unicode->keywords) {
    if (k == key) return std::string_view(value);
  }
  return std::nullopt;
}

I18nResult<LocaleId> parse_format_locale(std::string_view text) {
  auto locale = parse_locale_id(text);
  if (locale) return std::move(*locale);
  return std::unexpected(i18n_error("I18N_FORMAT_LOCALE", "invalid format locale " +
                                                              quote_text(text) + ": " +
                                                              std::string(describe(locale.error()))));
}

I18nResult<std::shared_ptr<const FormatLocale>> find_format_locale(std::string_view text) {
  // Function-local static, shared by all callers for the life of the process. It is keyed by the
  // text as given, so "EN-us" and "en-US" take separate entries with the same canonical text.
  static BoundedCache<FormatLocale> cache(128);
  return cache.get_or_build(text, [&]() -> I18nResult<FormatLocale> {
    auto locale = parse_format_locale(text);
    if (!locale) return std::unexpected(std::move(locale.error()));
    // The canonical text is computed once and stored with the record, so callers need not call
    // to_string again.
    std::string canonical = to_string(*locale);
    return FormatLocale{std::move(*locale), std::move(canonical)};
  });
}

}  // namespace dravo::i18n
