/*
 * Holds the template language's fixed name tables as constexpr arrays and publishes them as spans.
 * It also answers whether a tag name is an HTML void element, ignoring ASCII case. That test first
 * rejects most names with a per-length bitmask of first letters, and only then compares the
 * remaining candidates byte by byte.
 */
#include "common/template_tables.h"

#include <array>
#include <cstdint>

namespace dravo {
namespace {

constexpr std::array<std::string_view, 14> kVoid = {
    "area", "base", "br",   "col",   "embed",  "hr",    "img",
    "input", "link", "meta", "param", "source", "track", "wbr"};

constexpr std::array<std::string_view, 8> kReserved = {
    "d-if", "d-elif", "d-else", "d-for", "d-empty", "d-raw", "d-fill", "d-slot"};

constexpr std::array<std::string_view, 10> kDirectives = {
    "d-if",  "d-elif",    "d-else",     "d-for",   "d-empty",
    "d-bind", "#d-key", "#d-ignore", "$d-props", "d-$d-props"};

constexpr std::array<std::string_view, 1> kCond = {"cond"};
constexpr std::array<std::string_view, 1> kEach = {"each"};
constexpr std::array<std::string_view, 5> kFill = {"name", "d-name", "data", "fallback",
                                                   "d-bind"};
constexpr std::array<std::string_view, 10> kSlot = {
    "name", "d-name", "required", "d-required", "d-bind",
    "d-if", "d-elif", "d-else",   "d-for",      "d-empty"};

// Each tag is paired with a span over one of the arrays above; {} gives an empty span for tags
// that take no attributes.
constexpr std::array<StructuralTagAttributes, 8> kStructural = {{
    {"d-if", kCond},
    {"d-elif", kCond},
    {"d-else", {}},
    {"d-for", kEach},
    {"d-empty", {}},
    {"d-raw", {}},
    {"d-fill", kFill},
    {"d-slot", kSlot},
}};

// Only A-Z are folded; every other byte, including non-ASCII bytes, is left as it is.
constexpr char fold_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// For each name length, the first letters of the void elements that long:
// most tag names differ from every void element in one or the other, and
// are told apart without comparing.
constexpr std::size_t kVoidMaxLength = 8;
// letters[n] has bit k set when some void element of length n starts with 'a'+k. For length 2,
// "br" and "hr" set the bits for b and h.
constexpr std::array<std::uint32_t, kVoidMaxLength + 1> kVoidFirstLetters = [] {
  std::array<std::uint32_t, kVoidMaxLength + 1> letters{};
  // All entries are lowercase ASCII, so the shift lies in 0..25.
  for (std::string_view v : kVoid) letters[v.size()] |= std::uint32_t{1} << (v[0] - 'a');
  return letters;
}();

bool may_be_void_element(std::string_view name) {
  // The length bound also keeps the index inside kVoidFirstLetters.
  if (name.empty() || name.size() > kVoidMaxLength) return false;
  const char first = fold_ascii(name[0]);
  // This keeps the shift below 26. A non-ASCII first byte never folds into a-z, so such names are
  // rejected here.
  if (first < 'a' || first > 'z') return false;
  // "brr" has length 3, whose void elements start with c, i or w, so it is rejected without
  // comparing any strings.
  return (kVoidFirstLetters[name.size()] >> (first - 'a') & 1u) != 0;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

}  // namespace

const std::span<const std::string_view> kHtmlVoidElements = kVoid;
const std::span<const std::string_view> kReservedTagNames = kReserved;
const std::span<const std::string_view> kDravoDirectiveNames = kDirectives;
const std::span<const StructuralTagAttributes> kStructuralTagAttributeNames = kStructural;

// A name that passes the bitmask is still compared against all 14 entries, since the mask only
// rules names out.
bool is_html_void_element(std::string_view name) {
  if (!may_be_void_element(name)) return false;
  for (std::string_view v : kVoid) {
    if (equals_ignoring_ascii_case(name, v)) return true;
  }
  return false;
}

}  // namespace dravo
