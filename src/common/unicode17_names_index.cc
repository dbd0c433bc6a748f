// The lookup behind `unicode17::code_point_of_name`: the encoded names of
// unicode17_names.cc are decoded once into one text and an open-addressing
// hash table over it, so that a name costs one hash and one comparison
// however many names there are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/unicode17.h"
#include "common/unicode17_tables.h"

namespace dravo::unicode17 {
namespace {

// Only a-z change; hashing and comparing through this makes lookup ignore ASCII case only.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// FNV-1a over the uppercased bytes, so that a name is looked up without
// making an uppercase copy of it.
uint64_t upper_hash(std::string_view text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(ascii_upper(c));
    h *= 0x100000001b3ull;
  }
  return h;
}

class NameIndex {
 public:
  NameIndex() {
    // The capacity is the smallest power of two at least twice the entry count; for 5 entries that
    // is 16. This leaves at least half the slots empty, so every probe ends at an empty slot.
    const size_t count = tables::kEncodedNameCount + tables::kNameAliases.size();
    size_t capacity = 1;
    while (capacity < count * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    // With a power-of-two capacity, masking gives the same slot as taking the remainder.
    mask_ = capacity - 1;
    text_.reserve(kTextBytes);
    decode_names();
    // Unicode keeps names and aliases in one namespace, so none repeats
    // another; an alias that did would be left out.
    for (const tables::NameAlias& alias : tables::kNameAliases) {
      const std::string_view name(alias.name);
      // find runs before add because add inserts without checking for an existing entry.
      if (find(name) < 0) add(name, alias.code_point);
    }
  }

  int32_t find(std::string_view name) const {
    // Names that are empty or longer than 255 bytes cannot be stored, because length is a uint8_t
    // and 0 marks an empty slot.
    if (name.empty() || name.size() > kMaxLength) return -1;
    // Linear probing: each step moves to the next slot, wrapping around, until a match or an empty
    // slot is found.
    for (size_t i = upper_hash(name) & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.length == 0) return -1;
      // The lengths are compared first, so equals_upper may read the stored name for exactly
      // name.size() bytes.
      if (slot.length == name.size() && equals_upper(name, slot)) {
        return static_cast<int32_t>(slot.code_point);
      }
    }
  }

 private:
  static constexpr size_t kMaxLength = 255;
  // About what the names of Unicode 17.0 take, so that the text grows once.
  static constexpr size_t kTextBytes = 1 << 20;

  struct Slot {
    // A slot's offset and length locate its name inside text_.
    uint32_t offset = 0;
    uint8_t length = 0;  // 0: empty
    char32_t code_point = 0;
  };

  bool equals_upper(std::string_view name, const Slot& slot) const {
    const char* stored = text_.data() + slot.offset;
    for (size_t i = 0; i < name.size(); ++i) {
      // Only the looked-up name is uppercased; the stored text is compared as it is.
      if (ascii_upper(name[i]) != stored[i]) return false;
    }
    return true;
  }

  void add(std::string_view name, char32_t code_point) {
    // The offset is taken before the append, so it points at the first byte of this name.
    const Slot slot{static_cast<uint32_t>(text_.size()), static_cast<uint8_t>(name.size()),
                    code_point};
    text_.append(name);
    size_t i = upper_hash(name) & mask_;
    while (slots_[i].length != 0) i = (i + 1) & mask_;
    slots_[i] = slot;
  }

  void decode_names() {
    std::array<int8_t, 128> digit_value;
    digit_value.fill(-1);
    // Each character of kNameDigits stands for its position in that table; any other character
    // maps to -1.
    for (size_t i = 0; i < tables::kNameDigits.size(); ++i) {
      digit_value[static_cast<unsigned char>(tables::kNameDigits[i])] = static_cast<int8_t>(i);
    }
    std::vector<std::string_view> words;
    const std::string_view all_words = tables::kNameWords;
    // Words are split at each single space. Using <= pushes the text after the last space too, and
    // an empty word list text yields one empty word.
    for (size_t start = 0; start <= all_words.size();) {
      size_t end = all_words.find(' ', start);
      if (end == std::string_view::npos) end = all_words.size();
      words.push_back(all_words.substr(start, end - start));
      start = end + 1;
    }
    const std::string_view encoded = tables::kEncodedNames;
    size_t at = 0;
    auto next_number = [&] {
      uint32_t value = 0;
      // A number is written as 5-bit groups, lowest group first, and a digit with bit 32 set means
      // another digit follows. Digits worth 33 and then 2 give 1 | 2 << 5 = 65.
      for (int shift = 0;; shift += 5) {
        const int digit = digit_value[static_cast<unsigned char>(encoded[at++])];
        value |= static_cast<uint32_t>(digit & 31) << shift;
        if (!(digit & 32)) return value;
      }
    };
    std::string name;
    char32_t code_point = 0;
    for (size_t n = 0; n < tables::kEncodedNameCount; ++n) {
      // The first name carries its own code point; each later one carries the gap minus one. So
      // 65, 0 and 3 give 65, 66 and 70, and code points strictly increase.
      code_point += next_number() + (n == 0 ? 0 : 1);
      const uint32_t header = next_number();
      name.clear();
      // Half the header is the word count, and its low bit asks for a hex suffix.
      for (uint32_t w = 0; w < header / 2; ++w) {
        if (w > 0) name += ' ';
        name.append(words[next_number()]);
      }
      if (header & 1) append_hex_suffix(name, code_point);
      add(name, code_point);
    }
  }

  static void append_hex_suffix(std::string& name, char32_t code_point) {
    char digits[8];
    int n = 0;
    // At least four uppercase digits are written, so 0x41 gives "-0041" and 0x1F600 gives
    // "-1F600".
    for (char32_t v = code_point; v != 0 || n < 4; v >>= 4) digits[n++] = "0123456789ABCDEF"[v & 15];
    name += '-';
    while (n > 0) name += digits[--n];
  }

  std::string text_;
  std::vector<Slot> slots_;
  size_t mask_ = 0;
};

const NameIndex& name_index() {
  // A function-local static is built on the first lookup, and C++ makes that first construction
  // happen once even across threads.
  static const NameIndex index;
  return index;
}

// The jamo of the syllable names, as CPython lists them.
constexpr std::string_view kLeadingJamo[] = {"G", "GG", "N", "D", "DD", "R", "M",
                                             "B", "BB", "S", "SS", "",  "J", "JJ",
                                             "C", "K",  "T", "P", "H"};
constexpr std::string_view kVowelJamo[] = {"A",  "AE", "YA", "YAE", "EO", "E",  "YEO",
                                           "YE", "O",  "WA", "WAE", "OE", "YO", "U",
                                           "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
constexpr std::string_view kTrailingJamo[] = {"",   "G",  "GG", "GS", "N",  "NJ", "NH",
                                              "D",  "L",  "LG", "LM", "LB", "LS", "LT",
                                              "LP", "LH", "M",  "B",  "BS", "S",  "SS",
                                              "NG", "J",  "C",  "K",  "T",  "P",  "H"};

// The longest jamo of `table` that `text` starts with, as CPython picks it:
// its index, or -1; `text` loses its length.
int take_jamo(std::span<const std::string_view> table, std::string_view& text) {
  int found = -1;
  size_t found_length = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string_view jamo = table[i];
    // The first match is kept, and a later entry replaces it only when longer. In the leading
    // table "GG" beats "G", and the empty entry matches any text.
    if ((found < 0 || jamo.size() > found_length) && text.starts_with(jamo)) {
      found = static_cast<int>(i);
      found_length = jamo.size();
    }
  }
  // When nothing matched, found_length is 0 and `text` is left unchanged.
  text.remove_prefix(found_length);
  return found;
}

int32_t hangul_syllable(std::string_view jamo) {
  const int leading = take_jamo(kLeadingJamo, jamo);
  const int vowel = take_jamo(kVowelJamo, jamo);
  const int trailing = take_jamo(kTrailingJamo, jamo);
  // All three parts must match and must use up the whole text.
  if (leading < 0 || vowel < 0 || trailing < 0 || !jamo.empty()) return -1;
  constexpr int kVowels = 21, kTrailing = 28;
  // There are 21 vowels and 28 trailing entries. "GGA" gives leading 1, vowel 0, trailing 0, so
  // 0xAC00 + 21 * 28 = 0xAE4C.
  return 0xAC00 + (leading * kVowels + vowel) * kTrailing + trailing;
}

int32_t unified_ideograph(std::string_view digits) {
  // Only four or five hex digits are accepted, and only in uppercase.
  if (digits.size() != 4 && digits.size() != 5) return -1;
  char32_t value = 0;
  for (char c : digits) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + static_cast<char32_t>(v);
  }
  // "4E00" yields 0x4E00, which is returned only if it lies in one of the listed ranges.
  for (const CodePointRange& range : tables::kCjkUnifiedIdeographs) {
    if (value >= range.first && value <= range.last) return static_cast<int32_t>(value);
  }
  return -1;
}

}  // namespace

int32_t code_point_of_name(std::string_view name) {
  constexpr std::string_view kHangul = "HANGUL SYLLABLE ";
  constexpr std::string_view kUnified = "CJK UNIFIED IDEOGRAPH-";
  // These prefixes are matched case-sensitively, while every other name is looked up ignoring
  // ASCII case.
  if (name.starts_with(kHangul)) return hangul_syllable(name.substr(kHangul.size()));
  if (name.starts_with(kUnified)) return unified_ideograph(name.substr(kUnified.size()));
  return name_index().find(name);
}

}  // namespace dravo::unicode17
