#include "locale/list_format.h"

#include <string>
#include <unicode/listformatter.h>

#include <array>
#include <climits>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "common/bounded_cache.h"
#include "common/object_pool.h"
#include "common/utf8_validity.h"
#include "locale/format_data_error.h"
#include "locale/formatted_span.h"
#include "locale/icu_locale.h"
#include "locale/locale_id.h"

namespace dravo::i18n {
namespace {

UListFormatterType icu_type(ListKind kind) {
  return kind == ListKind::kOr ? ULISTFMT_TYPE_OR : ULISTFMT_TYPE_AND;
}

UListFormatterWidth icu_width(ListLength length) {
  switch (length) {
    case ListLength::kWide:
      return ULISTFMT_WIDTH_WIDE;
    case ListLength::kShort:
      return ULISTFMT_WIDTH_SHORT;
    case ListLength::kNarrow:
      return ULISTFMT_WIDTH_NARROW;
  }
  return ULISTFMT_WIDTH_WIDE;
}

std::string list_style_key(const FormatLocale& locale, const ListProfile& settings) {
  std::string key;
  key.reserve(locale.text.size() + 4);
  key += locale.text;
  for (const int setting : {static_cast<int>(settings.kind), static_cast<int>(settings.length)}) {
    key += '|';
    key += static_cast<char>('0' + setting);
  }
  return key;
}

I18nResult<std::unique_ptr<icu::ListFormatter>> make_list_formatter(const FormatLocale& locale,
                                                                    const ListProfile& settings,
                                                                    std::string_view profile) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::ListFormatter> made(icu::ListFormatter::createInstance(
      to_icu_locale(locale.id), icu_type(settings.kind), icu_width(settings.length), status));
  if (U_FAILURE(status) || made == nullptr) {
    return std::unexpected(format_data_error("list", profile, icu_error_text(status)));
  }
  return made;
}

// The locale's list formatter for the profile, lent to one caller at a time
// (ICU does not promise that one may format from several threads at once).
I18nResult<ObjectPool<std::unique_ptr<icu::ListFormatter>>::Loan> list_formatter(
    const FormatLocale& locale, const ListProfile& settings, std::string_view profile) {
  static ObjectPool<std::unique_ptr<icu::ListFormatter>> pool(64);
  return pool.borrow(list_style_key(locale, settings),
                     [&] { return make_list_formatter(locale, settings, profile); });
}

std::expected<std::string, UErrorCode> icu_join(const icu::ListFormatter& formatter,
                                                std::span<const std::string_view> values) {
  std::vector<icu::UnicodeString> items;
  items.reserve(values.size());
  for (const std::string_view value : values) {
    items.push_back(icu::UnicodeString::fromUTF8(
        icu::StringPiece(value.data(), static_cast<int32_t>(value.size()))));
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString joined;
  formatter.format(items.data(), static_cast<int32_t>(items.size()), joined, status);
  if (U_FAILURE(status)) return std::unexpected(status);
  std::string out;
  joined.toUTF8String(out);
  return out;
}

// The texts that a list of two or more values gets between and around its
// values, learned from what the formatter writes for lists of private-use
// characters. A list of n >= 3 values is start(...middle(end...)): its first
// two values are joined by `start_between`, and later values follow the
// texts of the adjacent patterns, which only lists of three, four and five
// values show together.
struct ListJoints {
  std::string two_before, two_between, two_after;
  std::string start_between;  // between the first and the second value
  std::string start_to_end;   // between the second and the third of three
  std::string start_to_middle;
  std::string middle_to_middle;
  std::string middle_to_end;
  std::string after;  // after the last of three or more

  std::string join(std::span<const std::string_view> values) const {
    size_t size = two_before.size() + two_between.size() + two_after.size() + after.size() +
                  values.size() * (middle_to_middle.size() + start_to_middle.size());
    for (const std::string_view value : values) size += value.size();
    std::string out;
    out.reserve(size);
    if (values.size() == 2) {
      out += two_before;
      out += values[0];
      out += two_between;
      out += values[1];
      out += two_after;
      return out;
    }
    const size_t last = values.size() - 1;
    out += values[0];
    out += start_between;
    out += values[1];
    for (size_t i = 2; i <= last; ++i) {
      if (i == 2) {
        out += i == last ? start_to_end : start_to_middle;
      } else {
        out += i == last ? middle_to_end : middle_to_middle;
      }
      out += values[i];
    }
    out += after;
    return out;
  }
};

// The marker values: U+E000, U+E001, ...
std::string list_marker(size_t i) { return {'\xee', '\x80', static_cast<char>(0x80 + i)}; }

// The texts around and between the markers of a list of `count`, or nothing
// when a marker is missing or out of order.
std::optional<std::vector<std::string>> split_at_markers(std::string_view text, size_t count) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = text.find(list_marker(i), from);
    if (at == std::string_view::npos) return std::nullopt;
    out.emplace_back(text.substr(from, at - from));
    from = at + 3;
  }
  out.emplace_back(text.substr(from));
  for (const std::string& piece : out) {
    if (piece.find("\xee\x80") != std::string::npos) return std::nullopt;
  }
  return out;
}

// The joints of the formatter's patterns, when joining with them writes
// what the formatter writes for lists whose connectors could depend on the
// value that follows them (Spanish "e" before "i", "u" before "o", Hebrew
// "-" before a value that is not Hebrew, ...).
std::optional<ListJoints> learn_list_joints(const icu::ListFormatter& formatter) {
  std::array<std::string, 5> markers;
  std::array<std::string_view, 5> views;
  for (size_t i = 0; i < markers.size(); ++i) {
    markers[i] = list_marker(i);
    views[i] = markers[i];
  }
  const auto pieces = [&](size_t count) -> std::optional<std::vector<std::string>> {
    const auto text = icu_join(formatter, std::span<const std::string_view>(views.data(), count));
    if (!text) return std::nullopt;
    return split_at_markers(*text, count);
  };
  const auto two = pieces(2);
  const auto three = pieces(3);
  const auto four = pieces(4);
  const auto five = pieces(5);
  if (!two || !three || !four || !five) return std::nullopt;
  // A list of three or more starts with its first value when no pattern
  // writes text before its first argument; the joints then repeat.
  if (!(*three)[0].empty() || !(*four)[0].empty() || !(*five)[0].empty() ||
      (*four)[1] != (*three)[1] || (*five)[1] != (*three)[1] || (*five)[2] != (*four)[2] ||
      (*five)[4] != (*four)[3] || (*four)[4] != (*three)[3] || (*five)[5] != (*three)[3]) {
    return std::nullopt;
  }
  ListJoints joints{(*two)[0],  (*two)[1],  (*two)[2],  (*three)[1], (*three)[2],
                    (*four)[2], (*five)[3], (*four)[3], (*three)[3]};
  static constexpr std::string_view kFollowers[] = {
      "i", "I", "hi", "Hi", "hie", "hia", "y", "Y", "o", "O", "ho", "Ho", "8", "80", "11", "110",
      "1", "u", "x", "", " ", "\u05d0", "\u05d0\u05d1", "\u0627", "\u00e9", "\u4e00", "-", "'"};
  for (const std::string_view follower : kFollowers) {
    const std::string_view lists[][5] = {{"a", follower},           {follower, "a"},
                                         {follower, follower},      {"a", "b", follower},
                                         {"a", follower, "b", "c"}, {"a", "b", "c", follower}};
    const size_t sizes[] = {2, 2, 2, 3, 4, 4};
    for (size_t i = 0; i < std::size(sizes); ++i) {
      const std::span<const std::string_view> list(lists[i], sizes[i]);
      const auto expected = icu_join(formatter, list);
      if (!expected || *expected != joints.join(list)) return std::nullopt;
    }
  }
  return joints;
}

// The joints of the locale's patterns for the profile (nothing when they do
// not reproduce the formatter's text), kept for the most recently used
// locales and profiles; the formatter's failure is passed on.
I18nResult<std::shared_ptr<const std::optional<ListJoints>>> list_joints(
    const FormatLocale& locale, const ListProfile& settings, std::string_view profile) {
  static BoundedCache<std::optional<ListJoints>> cache(64);
  return cache.get_or_build(
      list_style_key(locale, settings), [&]() -> I18nResult<std::optional<ListJoints>> {
        auto formatter = make_list_formatter(locale, settings, profile);
        if (!formatter) return std::unexpected(std::move(formatter.error()));
        return learn_list_joints(**formatter);
      });
}

}  // namespace

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::span<const std::string> values) {
  std::vector<std::string_view> views(values.begin(), values.end());
  return format_list_with_profile(profiles, locale, profile, std::span<const std::string_view>(views));
}

I18nResult<std::string> format_list_with_profile(const ProfileMap<ListProfile>& profiles,
                                                 std::string_view locale,
                                                 std::string_view profile,
                                                 std::span<const std::string_view> values) {
  auto found = find_profile(profiles, "list", profile);
  if (!found) return std::unexpected(std::move(found.error()));
  auto locale_id = find_format_locale(locale);
  if (!locale_id) return std::unexpected(std::move(locale_id.error()));
  auto joints = list_joints(**locale_id, **found, profile);
  if (!joints) return std::unexpected(std::move(joints.error()));
  if (values.empty()) return std::string();
  if (values.size() == 1) return std::string(values.front());
  if (values.size() > static_cast<size_t>(INT32_MAX)) {
    return std::unexpected(format_data_error("list", profile, "too many values"));
  }
  if (const std::optional<ListJoints>& native = **joints; native.has_value()) {
    bool valid = true;
    for (const std::string_view value : values) valid = valid && is_valid_utf8(value);
    // Ill-formed text goes through the formatter, which writes U+FFFD for it.
    if (valid) return native->join(values);
  }
  auto formatter = list_formatter(**locale_id, **found, profile);
  if (!formatter) return std::unexpected(std::move(formatter.error()));
  auto joined = icu_join(***formatter, values);
  if (!joined) return std::unexpected(format_data_error("list", profile, icu_error_text(joined.error())));
  return std::move(*joined);
}

}  // namespace dravo::i18n
