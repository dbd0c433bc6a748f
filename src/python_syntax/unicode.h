// The few Unicode services the tokenizer and the generator need.
#ifndef DRAVO_PYTHON_SYNTAX_UNICODE_H_
#define DRAVO_PYTHON_SYNTAX_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravo::python_syntax {

// Decodes one code point of strict UTF-8 at `text[pos]`; returns the code
// point and stores its length in `*length`, or returns -1 (length 1) for an
// invalid or truncated sequence or an encoded surrogate.
int32_t decode_utf8(std::string_view text, size_t pos, size_t* length);

// Like `decode_utf8`, but accepts encoded surrogates (the WTF-8 form that
// string values use for lone surrogates).
int32_t decode_wtf8(std::string_view text, size_t pos, size_t* length);

// Appends the UTF-8 encoding of `cp` (surrogates included, WTF-8 style).
void append_utf8(std::string& out, uint32_t cp);

// Identifier character classes (Unicode XID_Start / XID_Continue, plus "_"
// as a start character).
bool is_identifier_start(int32_t cp);
bool is_identifier_continue(int32_t cp);

// Unicode NFKC normalisation of UTF-8 text; invalid input comes back as is.
std::string nfkc(std::string_view text);

// Whether Python's `str.isprintable` holds for the code point.
bool is_printable(int32_t cp);

// The code point that "\N{name}" names, or -1 (unicode17::code_point_of_name).
int32_t char_from_name(std::string_view name);

}  // namespace dravo::python_syntax

#endif  // DRAVO_PYTHON_SYNTAX_UNICODE_H_
