/*
 * Holds a JSON value as a tagged struct in which only the field matching kind carries data, and
 * reads one with a recursive-descent reader. read calls value, which picks object, array, string,
 * literal or number from the first character; object and array call value again for each member.
 * Equality is memberwise, and objects live in a std::map, so member order never affects a
 * comparison and dump writes keys in sorted order.
 */
#ifndef DRAVO_FLUENT_TEST_JSON_H_
#define DRAVO_FLUENT_TEST_JSON_H_

// A small JSON value and reader for the tests, which compare our trees with
// reference trees stored as JSON. Objects compare without regard to key order.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fluent/utf8.h"

namespace dravo::fluent::testing {

struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::map<std::string, Json> object;

  static Json of(std::string s) {
    Json j;
    j.kind = Kind::kString;
    j.string = std::move(s);
    return j;
  }
  static Json of(bool b) {
    Json j;
    j.kind = Kind::kBool;
    j.boolean = b;
    return j;
  }
  static Json array_of(std::vector<Json> items) {
    Json j;
    j.kind = Kind::kArray;
    j.array = std::move(items);
    return j;
  }
  static Json object_of(std::map<std::string, Json> members) {
    Json j;
    j.kind = Kind::kObject;
    j.object = std::move(members);
    return j;
  }

  // A missing key, or a Json that is not an object, yields one shared static null, so chained
  // lookups such as j["a"]["b"] give null instead of throwing.
  const Json& operator[](const std::string& key) const {
    static const Json null;
    auto it = object.find(key);
    return it == object.end() ? null : it->second;
  }

  // Compares every member, so two numbers are equal only when their doubles are equal.
  friend bool operator==(const Json&, const Json&) = default;

  std::string dump() const {
    switch (kind) {
      case Kind::kNull: return "null";
      case Kind::kBool: return boolean ? "true" : "false";
      // std::to_string uses six decimals, so 1 is written as "1.000000".
      case Kind::kNumber: return std::to_string(number);
      case Kind::kString: {
        std::string out = "\"";
        // Only quote, backslash, LF and CR are escaped; every other byte, tab included, is copied
        // as it is.
        for (char c : string) {
          if (c == '"' || c == '\\') out += '\\';
          if (c == '\n') { out += "\\n"; continue; }
          if (c == '\r') { out += "\\r"; continue; }
          out += c;
        }
        return out + "\"";
      }
      case Kind::kArray: {
        std::string out = "[";
        for (std::size_t i = 0; i < array.size(); ++i) {
          out += (i ? "," : "") + array[i].dump();
        }
        return out + "]";
      }
      case Kind::kObject: {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, value] : object) {
          out += (first ? "\"" : ",\"") + key + "\":" + value.dump();
          first = false;
        }
        return out + "}";
      }
    }
    return "";
  }
};

// Reads one JSON text; nullopt when it is malformed.
class JsonReader {
 public:
  static std::optional<Json> read(std::string_view text) {
    JsonReader reader(text);
    auto value = reader.value();
    reader.skip_space();
    // The whole text must be one value plus whitespace: "1 2" reads 1 and then fails on the
    // leftover "2".
    if (!value || reader.pos_ != text.size()) return std::nullopt;
    return value;
  }

 private:
  explicit JsonReader(std::string_view text) : s_(text) {}

  void skip_space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' ||
                                s_[pos_] == '\r' || s_[pos_] == '\t')) {
      ++pos_;
    }
  }
  bool eat(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  std::optional<Json> value() {
    skip_space();
    // Empty or all-blank input gives nullopt.
    if (pos_ >= s_.size()) return std::nullopt;
    Json j;
    char c = s_[pos_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') {
      auto s = string();
      if (!s) return std::nullopt;
      return Json::of(std::move(*s));
    }
    if (eat("true")) return Json::of(true);
    if (eat("false")) return Json::of(false);
    // j is still default-constructed, which is the kNull value.
    if (eat("null")) return j;
    std::size_t start = pos_;
    while (pos_ < s_.size() && std::string_view("+-.0123456789eE").find(s_[pos_]) !=
                                   std::string_view::npos) {
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    j.kind = Json::Kind::kNumber;
    // std::stod converts the longest valid prefix, so "1-2" reads as 1. A run with no valid
    // prefix, such as "e", makes stod throw instead of giving nullopt.
    j.number = std::stod(std::string(s_.substr(start, pos_ - start)));
    return j;
  }

  std::optional<Json> object() {
    // The caller has already seen '{', and this step consumes it.
    ++pos_;
    Json j = Json::object_of({});
    skip_space();
    if (eat("}")) return j;
    for (;;) {
      skip_space();
      auto key = string();
      skip_space();
      // Keys must be strings followed by ":". A trailing comma fails here because string() finds
      // "}" instead of a quote.
      if (!key || !eat(":")) return std::nullopt;
      auto member = value();
      if (!member) return std::nullopt;
      // A repeated key overwrites the earlier member, so the last value wins.
      j.object[*key] = std::move(*member);
      skip_space();
      if (eat("}")) return j;
      if (!eat(",")) return std::nullopt;
    }
  }

  std::optional<Json> array() {
    ++pos_;
    Json j = Json::array_of({});
    skip_space();
    if (eat("]")) return j;
    for (;;) {
      auto item = value();
      if (!item) return std::nullopt;
      j.array.push_back(std::move(*item));
      skip_space();
      if (eat("]")) return j;
      if (!eat(",")) return std::nullopt;
    }
  }

  // Reads exactly four hex digits, in either case, and advances past them: "00e9" gives 233. Fewer
  // than four bytes left, or a non-hex digit, gives nullopt.
  std::optional<unsigned> hex4() {
    if (pos_ + 4 > s_.size()) return std::nullopt;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v *= 16;
      if (c >= '0' && c <= '9') v += c - '0';
      else if (c >= 'a' && c <= 'f') v += c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v += c - 'A' + 10;
      else return std::nullopt;
    }
    return v;
  }

  std::optional<std::string> string() {
    if (!eat("\"")) return std::nullopt;
    std::string out;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      char c = s_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return std::nullopt;
      char e = s_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          auto cp = hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp < 0xDC00 && eat("\\u")) {
            auto low = hex4();
            if (!low) return std::nullopt;
            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(static_cast<char32_t>(*cp), out);
          break;
        }
        default: out += e;
      }
    }
    // A string that reaches the end of the text without a closing quote gives nullopt.
    if (!eat("\"")) return std::nullopt;
    return out;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace dravo::fluent::testing

#endif  // DRAVO_FLUENT_TEST_JSON_H_
