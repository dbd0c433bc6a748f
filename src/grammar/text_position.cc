/*
 * Measures UTF-8 text in characters, lines and columns without ever rejecting it. sequence_length
 * is the one validator that the other functions build on, and a byte it rejects counts as a
 * one-byte character. line_column rescans the text for each query. LineIndex instead makes one
 * pass that records line starts and a character count for each 64-byte block. It then answers by
 * binary search and a short walk from the nearest checkpoint.
 */
#include "grammar/text_position.h"

#include <algorithm>

namespace dravo::grammar {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// ORs all bytes together: the result stays below 0x80 only when no byte has its high bit set.
bool is_ascii(std::string_view bytes) {
  unsigned char high = 0;
  for (char c : bytes) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

// Length of the well-formed sequence that begins at `offset`, or 0.
std::size_t sequence_length(std::string_view text, std::size_t offset) {
  auto byte = static_cast<unsigned char>(text[offset]);
  if (byte < 0x80) return 1;
  std::size_t length;
  // These bounds on the second byte reject overlong forms (E0, F0), surrogates (ED) and values
  // past U+10FFFF (F4); C0, C1 and F5 to FF fall to the final else.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (byte >= 0xC2 && byte <= 0xDF) {
    length = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    length = 3;
    if (byte == 0xE0) low = 0xA0;
    if (byte == 0xED) high = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    length = 4;
    if (byte == 0xF0) low = 0x90;
    if (byte == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed.
  if (text.size() - offset < length) return 0;
  auto second = static_cast<unsigned char>(text[offset + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(static_cast<unsigned char>(text[offset + i]))) return 0;
  }
  return length;
}

}  // namespace

std::size_t char_length_at(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return 0;
  std::size_t length = sequence_length(text, offset);
  return length == 0 ? 1 : length;
}

std::size_t previous_char_start(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  if (offset == 0) return 0;
  // A well-formed character is at most four bytes long; take the longest one
  // that ends exactly at `offset`, else the single byte before it.
  for (std::size_t back = 4; back >= 2; --back) {
    // Example: in E2 82 AC E2 82 x at offset 5, backs of 4 and 3 land on continuation bytes and
    // back 2 lands on an E2 broken by the x, so the result is 4.
    if (offset >= back && sequence_length(text, offset - back) == back) {
      return offset - back;
    }
  }
  return offset - 1;
}

int decode_code_point(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return -1;
  std::size_t length = sequence_length(text, offset);
  if (length == 0) return -1;
  // E2 82 AC decodes as (0x2 << 12) | (0x2 << 6) | 0x2C = 0x20AC.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  switch (length) {
    case 1:
      return byte(0);
    case 2:
      return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
      return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
             (byte(3) & 0x3F);
  }
}

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); offset += char_length_at(text, offset)) {
    ++count;
  }
  return count;
}

LineColumn line_column(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::string_view before = text.substr(0, offset);
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t last_lf = before.rfind('\n');
  std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  return {line, 1 + count_chars(before.substr(line_start))};
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  // An LF byte is never part of a longer character, so every one begins a
  // line.
  line_starts_.push_back(0);
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
       lf = text.find('\n', lf + 1)) {
    line_starts_.push_back(lf + 1);
  }
  checkpoints_.reserve(text.size() / kBlock + 1);
  std::size_t chars = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    while (checkpoints_.size() * kBlock <= offset) checkpoints_.push_back({offset, chars});
    // The rest of a block that is all ASCII is one character per byte.
    const std::size_t block_end = std::min((offset / kBlock + 1) * kBlock, text.size());
    if (is_ascii(text.substr(offset, block_end - offset))) {
      chars += block_end - offset;
      offset = block_end;
      continue;
    }
    // A multibyte character may run past block_end; the next block's checkpoint then starts a few
    // bytes into that block.
    while (offset < block_end) {
      offset += char_length_at(text, offset);
      ++chars;
    }
  }
  while (checkpoints_.size() * kBlock <= text.size()) checkpoints_.push_back({text.size(), chars});
}

std::size_t LineIndex::chars_before(std::size_t offset) const {
  // A checkpoint lies past offset only when offset falls inside a character straddling the block
  // edge, hence the step back. For example, a four-byte character at 62 puts block 1's checkpoint
  // at 66, so offset 65 walks from block 0.
  std::size_t block = offset / kBlock;
  while (block > 0 && checkpoints_[block].offset > offset) --block;
  const Checkpoint& checkpoint = checkpoints_[block];
  std::size_t chars = checkpoint.chars;
  for (std::size_t at = checkpoint.offset; at < offset; at += char_length_at(text_, at)) ++chars;
  return chars;
}

LineColumn LineIndex::at(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  // line_starts_ begins with 0, so upper_bound never returns begin, and its distance from begin is
  // the 1-based line.
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  std::size_t line = static_cast<std::size_t>(after - line_starts_.begin());
  std::size_t line_start = *(after - 1);
  return {line, 1 + chars_before(offset) - chars_before(line_start)};
}

}  // namespace dravo::grammar
