// The pattern of a d-fill data binding: one name, or one level of
// destructuring with renaming and rest bindings.

#include "grammar/recognizer.h"
#include "grammar/text_position.h"
#include "grammar/xid.h"

namespace dravo::grammar::internal {

bool Recognizer::fill_data_pattern() {
  return rule(Rule::fill_data_pattern, [&] {
    // The pattern is anchored at the start of the text here and by EOI at the end, so the whole
    // text must be one pattern with optional surrounding whitespace.
    if (pos_ != 0) return false;  // SOI
    // A destructure must open with "{", which no identifier can start with, so at most one
    // alternative can match at a given offset.
    return fill_data_ws() && (fill_data_destructure() || fill_data_identifier()) &&
           fill_data_ws() && EOI();
  });
}

bool Recognizer::fill_data_destructure() {
  return rule(Rule::fill_data_destructure, [&] {
    if (!literal("{")) return false;
    skip();
    if (!fill_data_ws()) return false;
    skip();
    if (!fill_data_item()) return false;
    skip();
    zero_or_more([&] {
      return sequence([&] {
        if (!fill_data_ws()) return false;
        skip();
        if (!literal(",")) return false;
        skip();
        if (!fill_data_ws()) return false;
        skip();
        return fill_data_item();
      });
    });
    skip();
    if (!fill_data_ws()) return false;
    skip();
    // Its result is ignored, so one trailing comma is optional: "{a, b,}" and "{a, b}" both match.
    literal(",");
    skip();
    if (!fill_data_ws()) return false;
    skip();
    return literal("}");
  });
}

bool Recognizer::fill_data_item() {
  // "**" cannot begin an identifier, so trying rest first never hides a field.
  return rule(Rule::fill_data_item, [&] { return fill_data_rest() || fill_data_field(); });
}

bool Recognizer::fill_data_rest() {
  return rule(Rule::fill_data_rest, [&] {
    if (!literal("**")) return false;
    skip();
    if (!fill_data_ws()) return false;
    skip();
    return fill_data_identifier();
  });
}

bool Recognizer::fill_data_field() {
  return rule(Rule::fill_data_field, [&] {
    if (!fill_data_identifier()) return false;
    skip();
    // The renaming is all or nothing.
    sequence([&] {
      if (!fill_data_ws_required()) return false;
      skip();
      if (!literal("as")) return false;
      skip();
      // Requiring whitespace after "as" stops "a asb" from reading as a renamed to b; the sequence
      // rolls back and the field is just "a".
      if (!fill_data_ws_required()) return false;
      skip();
      return fill_data_identifier();
    });
    // The sequence's result is ignored, so a plain name with no renaming still matches.
    return true;
  });
}

bool Recognizer::fill_data_identifier() {
  return rule(Rule::fill_data_identifier, [&] {
    auto take = [&](bool (*property)(int)) {
      // "_" is taken in both positions, since take serves both the start and continue checks.
      if (at_char('_')) {
        ++pos_;
        return true;
      }
      if (!at_end() && static_cast<unsigned char>(text_[pos_]) < 0x80) {
        // One byte, one code point.
        if (!property(static_cast<unsigned char>(text_[pos_]))) return false;
        ++pos_;
        return true;
      }
      // A negative result ends the identifier at that offset.
      int code_point = decode_code_point(text_, pos_);
      if (code_point < 0 || !property(code_point)) return false;
      pos_ += char_length_at(text_, pos_);
      return true;
    };
    // The first character needs is_xid_start, so "1a" fails while "a1" matches.
    if (!take(is_xid_start)) return false;
    while (take(is_xid_continue)) {
    }
    return true;
  });
}

bool Recognizer::fill_data_ws() {
  return rule(Rule::fill_data_ws, [&] {
    while (whitespace_char()) {
    }
    return true;
  });
}

bool Recognizer::fill_data_ws_required() {
  return rule(Rule::fill_data_ws_required, [&] {
    if (!whitespace_char()) return false;
    while (whitespace_char()) {
    }
    return true;
  });
}

}  // namespace dravo::grammar::internal
