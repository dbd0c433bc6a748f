// The verdict of every strict parser on the user's text.
#ifndef DRAVO_LOCALE_PARSE_STATE_H_
#define DRAVO_LOCALE_PARSE_STATE_H_

#include <string_view>

namespace dravo::i18n {

// kIncomplete: the text could still become valid by typing more at its end.
// kAmbiguous: only temporal parsing (a month name that stands for several).
enum class ParseState { kValid, kIncomplete, kInvalid, kAmbiguous };

// "valid", "incomplete", "invalid", "ambiguous".
constexpr std::string_view to_text(ParseState state) {
  switch (state) {
    case ParseState::kValid:
      return "valid";
    case ParseState::kIncomplete:
      return "incomplete";
    case ParseState::kInvalid:
      return "invalid";
    case ParseState::kAmbiguous:
      return "ambiguous";
  }
  return "invalid";
}

}  // namespace dravo::i18n

#endif  // DRAVO_LOCALE_PARSE_STATE_H_
