#include "template/compiler_python_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "template/compiled_value.h"

namespace dravo::template_compiler {
namespace {

TEST(PythonWriterTest, ContainersAndValues) {
  std::string out = "x = ";
  {
    PythonWriter w(out);
    w.open_list();
    w.open_call("f");
    w.code("source");
    w.span(0, 18446744073709551615u);
    w.open_tuple();
    w.close_tuple();
    w.open_tuple();
    w.str("a\nb");
    w.close_tuple();
    w.bool_value(false);
    w.int_value(7);
    w.close_call();
    w.open_list();
    w.close_list();
    w.open_call("g");
    w.close_call();
    w.close_list();
  }
  EXPECT_EQ(out, R"(x = [f(source, (0, 18446744073709551615,), (), ("a\nb",), False, 7), [], g(),])");
}

TEST(PythonWriterTest, AdjacentTextMakesOneBlock) {
  std::string out;
  PythonWriter w(out);
  w.open_list();
  w.text("<p ");
  w.text("class=\"x\">\n");
  w.text("");
  w.code("source");
  w.text("");
  w.text_block("a");
  w.text("b");
  w.text("c");
  w.close_list();
  w.finish();
  EXPECT_EQ(out, "[\"\"\"<p class=\\\"x\\\">\n\"\"\", source, \"\"\"\"\"\", \"\"\"a\"\"\", \"\"\"bc\"\"\",]");
}

TEST(PythonWriterTest, EscapesAsTheValueRenderingDoes) {
  const std::string text = std::string("q\"b\\c\r\n\t\x01\x7F\0z", 13) + "\xC3\xA9";
  std::string out;
  {
    PythonWriter w(out);
    w.open_tuple();
    w.text_block(text);
    w.str(text);
    w.close_tuple();
  }
  EXPECT_EQ(out, render_python_value(tuple(values_of(text_block(text), str(text)))));
}

TEST(PythonWriterTest, RecordsWhereOutermostItemsStart) {
  std::string out;
  std::vector<std::size_t> starts;
  {
    PythonWriter w(out);
    w.record_item_starts(&starts);
    w.open_list();
    w.text("a");
    w.text("b");
    w.open_call("f");
    w.int_value(1);
    w.int_value(2);
    w.close_call();
    w.text("c");
    w.close_list();
  }
  ASSERT_EQ(out, R"(["""ab""", f(1, 2), """c""",])");
  EXPECT_EQ(starts, (std::vector<std::size_t>{1, 11, 20}));
}

TEST(PythonWriterTest, LongOutputGrowsIntact) {
  std::string out;
  std::string expected = "[";
  {
    PythonWriter w(out);
    w.open_list();
    for (int i = 0; i < 20000; ++i) {
      w.int_value(static_cast<std::size_t>(i));
      expected += std::to_string(i) + ", ";
    }
    w.close_list();
  }
  expected.replace(expected.size() - 2, 2, ",]");
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace dravo::template_compiler
