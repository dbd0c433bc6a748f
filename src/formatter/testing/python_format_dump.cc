// Formats Python expressions with `format_python_expression` and prints one
// line of JSON per expression: {"ok":true,"text":...} or
// {"ok":false,"error":...}. Used by the differential tests against CPython.
//
// Usage: python_format_dump <budget> [newline: lf|crlf|cr]
// Input on stdin: records "<byte length>\n<bytes>".
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include "common/json_writer.h"
#include "formatter/python_expression.h"

int main(int argc, char** argv) {
  const size_t budget = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 80;
  std::string newline = "\n";
  if (argc > 2 && std::string(argv[2]) == "crlf") newline = "\r\n";
  if (argc > 2 && std::string(argv[2]) == "cr") newline = "\r";
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  while (pos < input.size()) {
    const size_t eol = input.find('\n', pos);
    if (eol == std::string::npos) break;
    const size_t length = std::strtoul(input.c_str() + pos, nullptr, 10);
    const std::string source = input.substr(eol + 1, length);
    pos = eol + 1 + length;
    auto result = dravo::formatter::format_python_expression(source, budget, newline);
    std::string line = result ? "{\"ok\":true,\"text\":" : "{\"ok\":false,\"error\":";
    dravo::json::write_json_string(line, result ? *result : result.error().message);
    line += "}\n";
    std::cout << line;
  }
  return 0;
}
