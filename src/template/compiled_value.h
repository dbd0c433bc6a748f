// The value tree between the template compiler and code generation.
//
// The compiler lowers a template into a flat list of CompiledValue (static
// markup as text blocks, every dynamic construct as a call of a runtime node
// constructor); a language's code generator then renders that list. The
// values know nothing of any one language; render_python_value() below is
// the Python rendering:
//
//   Code("source")        source
//   TextBlock("a\"b")     """a\"b"""          (escaped, see below)
//   Str("name")           "name"
//   Int(6)                6
//   Bool(false)           False
//   Tuple{Int(0)}         (0,)                 empty: ()
//   List{a, b}            [a, b,]              empty: []
//   Call("f", {a, b})     f(a, b)              never a trailing comma
//
// Every text that reaches the generated source is escaped, so no content of a
// template (or of a tree built by hand) can end a literal early or inject
// code: backslash and double quote get a backslash, CR becomes \r, and the
// other control characters that Python source cannot hold literally (NUL and
// the rest of C0 except tab and line feed, and DEL) become \xNN. A TextBlock
// keeps its line feeds as real line breaks; a Str is one line, so a line feed
// in it becomes \n. Ordinary names and markup render unchanged.
#ifndef DRAVO_TEMPLATE_COMPILED_VALUE_H_
#define DRAVO_TEMPLATE_COMPILED_VALUE_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dravo::template_compiler {

struct CompiledValue;
using CompiledValues = std::vector<CompiledValue>;

struct CompiledValue {
  struct Code {  // Written as is: a bare name.
    std::string text;
    bool operator==(const Code&) const = default;
  };
  struct TextBlock {  // Template text, expression source, keys and values.
    std::string text;
    bool operator==(const TextBlock&) const = default;
  };
  struct Str {  // Names and fixed words.
    std::string text;
    bool operator==(const Str&) const = default;
  };
  struct Int {  // Byte offsets.
    std::size_t value;
    bool operator==(const Int&) const = default;
  };
  struct Bool {
    bool value;
    bool operator==(const Bool&) const = default;
  };
  struct Tuple {
    CompiledValues items;
    bool operator==(const Tuple&) const = default;
  };
  struct List {
    CompiledValues items;
    bool operator==(const List&) const = default;
  };
  struct Call {
    std::string name;
    CompiledValues arguments;
    bool operator==(const Call&) const = default;
  };

  std::variant<Code, TextBlock, Str, Int, Bool, Tuple, List, Call> variant;

  bool operator==(const CompiledValue&) const = default;
};

// A list of values, each moved in. Prefer it to a braced list, whose items
// would be copied, subtrees included.
template <class... Values>
CompiledValues values_of(Values... values) {
  CompiledValues out;
  out.reserve(sizeof...(Values));
  (out.push_back(std::move(values)), ...);
  return out;
}

// Shorthands for building values.
CompiledValue code(std::string text);
CompiledValue text_block(std::string text);
CompiledValue str(std::string text);
CompiledValue int_value(std::size_t value);
CompiledValue bool_value(bool value);
CompiledValue tuple(CompiledValues items);
CompiledValue list(CompiledValues items);
CompiledValue call(std::string name, CompiledValues arguments);

// Appends the Python rendering of `value`. The recursion follows the value's
// nesting, which the compiler bounds.
void append_python_value(std::string& out, const CompiledValue& value);
std::string render_python_value(const CompiledValue& value);

// "[]" when empty, else "[" + the values joined by ", " + ",]".
std::string render_python_list(const CompiledValues& values);

// The body of a TextBlock literal (keep_line_feeds) or of a Str literal.
void append_python_escaped(std::string& out, std::string_view text, bool keep_line_feeds);

// Per byte: 0 when it stands for itself in a literal, else how it is
// escaped: by a backslash and the kind ('n' for a line feed, which a text
// block keeps), or as \xNN for 'x'.
inline constexpr std::array<char, 256> kPythonEscapeKinds = [] {
  std::array<char, 256> kinds{};
  for (int byte = 0; byte < 0x20; ++byte) kinds[byte] = 'x';
  kinds[0x7F] = 'x';
  kinds['\t'] = 0;
  kinds['\n'] = 'n';
  kinds['\r'] = 'r';
  kinds['\\'] = '\\';
  kinds['"'] = '"';
  return kinds;
}();

// At most how many bytes write_python_escaped() writes for `size` bytes.
constexpr std::size_t max_python_escaped_size(std::size_t size) { return 4 * size; }

namespace internal {

inline constexpr std::uint64_t kOnes = 0x0101010101010101;

// Marks, in the high bit of its byte, each of the eight bytes of `word`
// that a literal escapes: C0 controls other than tab (and line feed, where
// kept), DEL, backslash and double quote; bytes from 0x80 up stand for
// themselves. Each byte is tested on its own (no carry crosses bytes), so
// every mark is exact.
[[gnu::always_inline]] constexpr std::uint64_t python_escape_marks(std::uint64_t word,
                                                                  bool keep_line_feeds) {
  constexpr std::uint64_t kLows = 0x7F * kOnes;
  constexpr std::uint64_t kHighs = 0x80 * kOnes;
  // A byte is zero when neither its high bit nor its low seven bits (which
  // 0x7F carries into the high bit) are set.
  const auto zero_bytes = [](std::uint64_t x) { return ~(((x & kLows) + kLows) | x) & kHighs; };
  // A byte is below 0x20 when neither its high bit nor its low seven bits
  // plus 0x60 reach the high bit.
  const std::uint64_t below_space = ~(((word & kLows) + 0x60 * kOnes) | word) & kHighs;
  std::uint64_t kept = zero_bytes(word ^ ('\t' * kOnes));
  if (keep_line_feeds) kept |= zero_bytes(word ^ ('\n' * kOnes));
  return (below_space & ~kept) | zero_bytes(word ^ (0x7F * kOnes)) |
         zero_bytes(word ^ ('\\' * kOnes)) | zero_bytes(word ^ ('"' * kOnes));
}

#if defined(__SSE2__)
// The same marks for sixteen bytes, one bit per byte.
[[gnu::always_inline]] inline unsigned python_escape_marks(__m128i block, bool keep_line_feeds) {
  const __m128i below_space =
      _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
  __m128i kept = _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'));
  if (keep_line_feeds) kept = _mm_or_si128(kept, _mm_cmpeq_epi8(block, _mm_set1_epi8('\n')));
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(_mm_andnot_si128(kept, below_space), _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F))),
      _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\\')),
                   _mm_cmpeq_epi8(block, _mm_set1_epi8('"'))));
  return static_cast<unsigned>(_mm_movemask_epi8(marks));
}
#endif

// Writes one byte of a literal's body, escaped if it must be.
inline char* write_python_escaped_byte(char* out, char c, bool keep_line_feeds) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  const char kind = kPythonEscapeKinds[byte];
  if (kind == 0 || (kind == 'n' && keep_line_feeds)) {
    *out++ = c;
    return out;
  }
  *out++ = '\\';
  if (kind == 'x') {
    *out++ = 'x';
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0xF];
  } else {
    *out++ = kind;  // \\, \", \r or \n
  }
  return out;
}

// Copies `n` bytes, fewer than seventeen, in two overlapping moves rather
// than through a call of memcpy: most pieces are a few bytes ("(", ", ", a
// name).
[[gnu::always_inline]] inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Whether the first and the last sizeof(Word) bytes of `n` at `a` and `b`
// are the same: all of them for n <= 2 * sizeof(Word).
template <class Word>
[[gnu::always_inline]] inline bool equal_ends(const char* a, const char* b, std::size_t n) {
  Word a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, sizeof(Word));
  std::memcpy(&a_tail, a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&b_head, b, sizeof(Word));
  std::memcpy(&b_tail, b + n - sizeof(Word), sizeof(Word));
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

// Whether the `n` bytes at `a` and `b`, fewer than seventeen, are the same,
// read as copy_short() reads them: the names that the compile compares are
// this short, and a call of memcmp costs more than the comparison.
[[gnu::always_inline]] inline bool equal_short(const char* a, const char* b, std::size_t n) {
  if (n >= 8) return equal_ends<std::uint64_t>(a, b, n);
  if (n >= 4) return equal_ends<std::uint32_t>(a, b, n);
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// Per byte, whether a Str (index 0) or a TextBlock (index 1) escapes it.
inline constexpr std::array<std::array<bool, 256>, 2> kEscapedBytes = [] {
  std::array<std::array<bool, 256>, 2> escaped{};
  for (int byte = 0; byte < 256; ++byte) {
    const char kind = kPythonEscapeKinds[byte];
    escaped[0][byte] = kind != 0;
    escaped[1][byte] = kind != 0 && kind != 'n';
  }
  return escaped;
}();

// Whether the `n` bytes at `p` (fewer than sixteen) stand for themselves,
// read without a byte outside them: from four bytes on as one block of
// overlapping pieces, below that with one look into a table per byte. Most
// names and keys are this short; a loop over their bytes would mispredict
// its end at nearly every text.
[[gnu::always_inline]] inline bool is_clean_short(const char* p, std::size_t n,
                                                  bool keep_line_feeds) {
#if defined(__SSE2__)
  if (n >= 4) {
    // The bytes as two overlapping halves of one block: eight bytes each,
    // or four each in the low half, whose other marks are ignored.
    __m128i block;
    unsigned lanes;
    if (n >= 8) {
      block = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)));
      lanes = 0xFFFF;
    } else {
      std::int32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      block = _mm_unpacklo_epi32(_mm_cvtsi32_si128(head), _mm_cvtsi32_si128(tail));
      lanes = 0xFF;
    }
    return (python_escape_marks(block, keep_line_feeds) & lanes) == 0;
  }
#endif
  const std::array<bool, 256>& escaped = kEscapedBytes[keep_line_feeds];
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) any |= escaped[static_cast<unsigned char>(p[i])];
  return !any;
}

}  // namespace internal

// Whether `a` and `b` hold the same bytes; short texts are compared inline.
[[gnu::always_inline]] inline bool same_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= 16) return internal::equal_short(a.data(), b.data(), a.size());
  return std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Writes the escaped body of a literal to `out`, which has room for
// max_python_escaped_size(text.size()) bytes; returns the end of what it wrote.
// Most texts are short (a name, a key, the white space between two tags) and
// stand for themselves: those are tested and copied whole, inline; the rest
// go to write_python_escaped_long().
char* write_python_escaped_long(char* out, std::string_view text, bool keep_line_feeds);

[[gnu::always_inline]] inline char* write_python_escaped(char* out, std::string_view text,
                                                         bool keep_line_feeds) {
  if (text.size() < 16 && internal::is_clean_short(text.data(), text.size(), keep_line_feeds)) {
    internal::copy_short(out, text.data(), text.size());
    return out + text.size();
  }
  return write_python_escaped_long(out, text, keep_line_feeds);
}

}  // namespace dravo::template_compiler

#endif  // DRAVO_TEMPLATE_COMPILED_VALUE_H_
