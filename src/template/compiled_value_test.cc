#include "template/compiled_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "template/compiler_languages.h"

namespace dravo::template_compiler {
namespace {

TEST(CompiledValueTest, PythonRendering) {
  struct Case {
    CompiledValue value;
    std::string rendered;
  };
  const Case cases[] = {
      {code("source"), "source"},
      {text_block("<p>Hi "), R"("""<p>Hi """)"},
      {text_block(""), R"("""""")"},
      {str("name"), R"("name")"},
      {int_value(0), "0"},
      {int_value(18446744073709551615u), "18446744073709551615"},
      {bool_value(false), "False"},
      {bool_value(true), "True"},
      {tuple(values_of()), "()"},
      {tuple(values_of(int_value(0))), "(0,)"},
      {tuple(values_of(int_value(1), int_value(2))), "(1, 2,)"},
      {list({}), "[]"},
      {list({str("x")}), R"(["x",])"},
      {call("f", values_of()), "f()"},
      {call("f", {code("a"), code("b")}), "f(a, b)"},
      {call("ExprNode", {code("source"), tuple({int_value(6), int_value(16)}), text_block("name"),
                         tuple({str("name")})}),
       R"(ExprNode(source, (6, 16,), """name""", ("name",)))"},
      {tuple(values_of(list({tuple({})}), call("g", {list({})}))), "([(),], g([]),)"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_python_value(c.value), c.rendered);
}

TEST(CompiledValueTest, TextBlockEscaping) {
  // Backslashes are doubled before quotes get theirs.
  EXPECT_EQ(render_python_value(text_block("\\\"")), R"("""\\\"""")");
  // CR is written as \r; the LF stays a real line break.
  EXPECT_EQ(render_python_value(text_block("a\r\nb")), "\"\"\"a\\r\nb\"\"\"");
  EXPECT_EQ(render_python_value(text_block("\t\xC3\xA9")), "\"\"\"\t\xC3\xA9\"\"\"");
  // Characters Python source cannot hold literally.
  EXPECT_EQ(render_python_value(text_block(std::string("a\0b\x1b\x7f", 5))),
            R"("""a\x00b\x1b\x7f""")");
}

TEST(CompiledValueTest, StrIsEscapedToo) {
  EXPECT_EQ(render_python_value(str("x\", y, \"")), R"("x\", y, \"")");
  EXPECT_EQ(render_python_value(str("a\nb\\")), R"("a\nb\\")");
}

// Every byte value, at every position of texts long enough for the
// eight-byte steps and their tails, and right after each byte that is
// escaped or close to one, escapes as it does on its own.
TEST(CompiledValueTest, EscapingDoesNotDependOnPosition) {
  auto one_by_one = [](std::string_view text, bool keep_line_feeds) {
    std::string out;
    for (const char c : text) append_python_escaped(out, std::string_view(&c, 1), keep_line_feeds);
    return out;
  };
  std::vector<int> before = {'a', '"', '\\', 0x7E, 0x7F, 0x80, 0xFF, '!', '#', '[', ']'};
  for (int byte = 0; byte <= 0x20; ++byte) before.push_back(byte);
  for (const bool keep_line_feeds : {false, true}) {
    for (const int previous : before) {
      for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t size = 2; size <= 17; ++size) {
          for (std::size_t at = 1; at < size; ++at) {
            std::string text(size, 'a');
            text[at - 1] = static_cast<char>(previous);
            text[at] = static_cast<char>(byte);
            std::string out;
            append_python_escaped(out, text, keep_line_feeds);
            ASSERT_EQ(out, one_by_one(text, keep_line_feeds))
                << "byte " << byte << " after " << previous << " at " << at << " of " << size;
          }
        }
      }
    }
  }
}

// Longer texts go sixteen bytes at a time and test their last bytes as a
// block that overlaps those before: one byte to look at, at every position
// of every length up to three blocks, and texts that end in several.
TEST(CompiledValueTest, EscapingLongTextsDoesNotDependOnPosition) {
  auto one_by_one = [](std::string_view text, bool keep_line_feeds) {
    std::string out;
    for (const char c : text) append_python_escaped(out, std::string_view(&c, 1), keep_line_feeds);
    return out;
  };
  for (const bool keep_line_feeds : {false, true}) {
    for (const char byte : {'"', '\\', '\n', '\r', '\t', '\x01', '\x7F', '\x80', 'a'}) {
      for (std::size_t size = 1; size <= 48; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
          std::string text(size, 'a');
          text[at] = byte;
          std::string tail = text;
          std::fill(tail.begin() + static_cast<std::ptrdiff_t>(at), tail.end(), byte);
          for (const std::string& case_text : {text, tail}) {
            std::string out;
            append_python_escaped(out, case_text, keep_line_feeds);
            ASSERT_EQ(out, one_by_one(case_text, keep_line_feeds))
                << "byte " << int(byte) << " at " << at << " of " << size;
          }
        }
      }
    }
  }
}

// Short texts are compared in overlapping words: a difference at every
// position of every length, and texts of different lengths, around the
// sizes where the words change.
TEST(CompiledValueTest, SameBytesSeesEveryDifference) {
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string text(size, 'a');
    EXPECT_TRUE(same_bytes(text, std::string(size, 'a'))) << size;
    EXPECT_FALSE(same_bytes(text, std::string(size + 1, 'a'))) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string other = text;
      other[at] = 'b';
      EXPECT_FALSE(same_bytes(text, other)) << at << " of " << size;
      EXPECT_FALSE(same_bytes(other, text)) << at << " of " << size;
    }
  }
}

TEST(CompiledValueTest, PythonFunction) {
  EXPECT_EQ(generate_python_code({}), "def generate_template():\n    body = []\n    return body\n");
  CompiledValues values;
  values.push_back(text_block("<p>Hi "));
  values.push_back(call("ExprNode", values_of(code("source"), tuple({int_value(6), int_value(16)}),
                                     text_block("name"), tuple({str("name")}))));
  values.push_back(text_block("</p>"));
  EXPECT_EQ(generate_python_code(std::move(values)),
            "def generate_template():\n"
            R"(    body = ["""<p>Hi """, ExprNode(source, (6, 16,), """name""", ("name",)), )"
            R"("""</p>""",])"
            "\n    return body\n");
}

TEST(CompiledValueTest, Languages) {
  using template_parser::create_expression_language;
  using template_parser::parse_language_name;
  using template_parser::TemplateLanguage;
  EXPECT_EQ(parse_language_name("javascript"), TemplateLanguage::kJavaScript);
  EXPECT_EQ(parse_language_name("js"), TemplateLanguage::kJavaScript);
  EXPECT_EQ(parse_language_name("Python").error(),
            "Unknown language: 'Python'. Supported: python, js, php, go, rust");
  EXPECT_EQ(parse_language_name(" go").error(),
            "Unknown language: ' go'. Supported: python, js, php, go, rust");
  const struct {
    TemplateLanguage language;
    const char* failure;
  } failures[] = {
      {TemplateLanguage::kJavaScript, "JavaScript code generation is not yet implemented"},
      {TemplateLanguage::kPhp, "PHP code generation is not yet implemented"},
      {TemplateLanguage::kGo, "Go code generation is not yet implemented"},
      {TemplateLanguage::kRust, "Rust code generation is not yet implemented"},
  };
  for (const auto& c : failures) {
    EXPECT_EQ(generate_code(*create_expression_language(c.language), {}).error(), c.failure);
  }
  for (TemplateLanguage python : {TemplateLanguage::kPython, TemplateLanguage::kAbsent}) {
    EXPECT_EQ(generate_code(*create_expression_language(python), {}), generate_python_code({}));
  }
}

}  // namespace
}  // namespace dravo::template_compiler
