#include "common/json_writer.h"

#include <charconv>

#include "common/json_utf8.h"

namespace dravo::json {
namespace {

// For each ASCII byte: 0 to copy it, 'u' for \u00xx, else the letter after
// the backslash.
constexpr auto kEscapes = [] {
  struct Table {
    char c[128];
  } t{};
  for (int i = 0; i < 0x20; ++i) t.c[i] = 'u';
  t.c['\b'] = 'b';
  t.c['\t'] = 't';
  t.c['\n'] = 'n';
  t.c['\f'] = 'f';
  t.c['\r'] = 'r';
  t.c['"'] = '"';
  t.c['\\'] = '\\';
  return t;
}();

// For each byte: true when it is copied as it is without a look at what
// follows (printable ASCII other than the quote and the backslash).
constexpr auto kPlain = [] {
  struct Table {
    bool c[256];
  } t{};
  for (int i = 0x20; i < 0x80; ++i) t.c[i] = i != '"' && i != '\\';
  return t;
}();

}  // namespace

bool write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t run = 0;
  size_t i = 0;
  bool valid = true;
  while (i < text.size()) {
    // Runs of plain bytes are the common case: skip them in a tight loop.
    while (i < text.size() && kPlain.c[static_cast<unsigned char>(text[i])]) ++i;
    if (i == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const DecodedChar d = decode_utf8(text, i);
      if (d.length == 0) {
        valid = false;
        break;
      }
      i += d.length;
      continue;
    }
    const char escape = kEscapes.c[c];
    if (escape == 0) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    out.push_back('\\');
    out.push_back(escape);
    if (escape == 'u') {
      out += "00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
    run = ++i;
  }
  out.append(text.data() + run, i - run);
  out.push_back('"');
  return valid;
}

void Writer::append_string(std::string_view text) {
  if (!write_json_string(out_, text) && !error_) {
    error_ = Error{"string is not valid UTF-8", 0, 0};
  }
}

void Writer::key(std::string_view name) {
  separate();
  append_string(name);
  out_.push_back(':');
  need_comma_ = false;
}

void Writer::string(std::string_view text) {
  separate();
  append_string(text);
}

void Writer::raw(std::string_view json) {
  separate();
  out_.append(json);
}

void Writer::uint(uint64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  raw(std::string_view(buffer, end - buffer));
}

void Writer::int64(int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  raw(std::string_view(buffer, end - buffer));
}

void Writer::optional_string_field(std::string_view name, const std::optional<std::string>& text) {
  key(name);
  if (text) {
    string(*text);
  } else {
    null();
  }
}

Result<std::string> Writer::finish() && {
  if (error_) return std::unexpected(std::move(*error_));
  return std::move(out_);
}

}  // namespace dravo::json
