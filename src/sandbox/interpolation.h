// The texts that the sandbox makes of f-string and t-string pieces.
//
// An f-string becomes format(context, source, (s, e), 'text', fields...),
// where 'text' is a str.format template: "{}" for each replacement field and
// the literal text with its braces doubled, so that literal braces can
// neither be taken for a field nor name an attribute ("{0.__class__}").
#ifndef DRAVO_SANDBOX_INTERPOLATION_H_
#define DRAVO_SANDBOX_INTERPOLATION_H_

#include <string>
#include <string_view>

#include "python_syntax/ast.h"

namespace dravo::sandbox {

// Appends `text` with every "{" and "}" doubled.
inline void append_doubled_braces(std::string& out, std::string_view text) {
  for (char c : text) {
    out += c;
    if (c == '{' || c == '}') out += c;
  }
}

// The conversion of a replacement field: 's', 'r', 'a', or 0 for none. The
// self-documenting form "{x=}" converts with repr unless it names a
// conversion or a format spec of its own, as the language does.
inline char field_conversion(const python_syntax::InterpolatedElement& field) {
  if (!field.conversion && field.debug_text && !field.has_format_spec) return 'r';
  return field.conversion;
}

// Whether the format spec of `field` holds nested replacement fields.
inline bool has_nested_fields(const python_syntax::InterpolatedElement& field) {
  for (const python_syntax::InterpolatedElement& part : field.format_spec) {
    if (!part.is_literal) return true;
  }
  return false;
}

// The text of the format spec of `field` (after ':'): its literal text, or,
// with nested fields, a format template with "{}" per nested field and the
// literal braces doubled.
inline std::string format_spec_text(const python_syntax::InterpolatedElement& field) {
  const bool nested = has_nested_fields(field);
  std::string text;
  for (const python_syntax::InterpolatedElement& part : field.format_spec) {
    if (!part.is_literal) {
      text += "{}";
    } else if (nested) {
      append_doubled_braces(text, part.value);
    } else {
      text += part.value;
    }
  }
  return text;
}

// The template text of an f-string: plain parts and literal elements with
// doubled braces, the self-documenting text of a "{x=}" field, "{}" per
// replacement field.
inline std::string format_template_text(const python_syntax::FString& fstring) {
  std::string text;
  for (const python_syntax::StringPart& part : fstring.parts) {
    if (!part.flags.fstring) {
      append_doubled_braces(text, part.value);
      continue;
    }
    for (const python_syntax::InterpolatedElement& element : part.elements) {
      if (element.is_literal) {
        append_doubled_braces(text, element.value);
      } else {
        if (element.debug_text) append_doubled_braces(text, *element.debug_text);
        text += "{}";
      }
    }
  }
  return text;
}

}  // namespace dravo::sandbox

#endif  // DRAVO_SANDBOX_INTERPOLATION_H_
