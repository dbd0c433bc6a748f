// Prints the parse of Fluent sources as JSON, one line per source.
//
//   fluent_dump < file.ftl        one source: the whole input
//   fluent_dump --batch < frames  many sources, each framed as its decimal
//                                 byte length, a line feed, then the bytes
//
// Each line is {"body":[entries],"errors":[{"start","end","message"}]} where
// an entry is {"type":"Message"|"Term","span":[start,end],"node":<tree JSON>},
// {"type":"Comment"|"GroupComment"|"ResourceComment","span":[start,end],
// "content":[lines]} or {"type":"Junk","content":[text,start,end]}.

#include <iostream>
#include <iterator>
#include <string>
#include <variant>

#include "fluent/parser.h"
#include "fluent/tree_json.h"

namespace {

using namespace dravo::fluent;

// Appends one key and its value with no braces or comma around them, so the caller supplies the
// separators; a span from 3 to 10 gives "span":[3,10].
void write_span(const Span& span, std::string& out) {
  out += "\"span\":[" + std::to_string(span.start) + "," +
         std::to_string(span.end) + "]";
}

// Shared by the three comment kinds, which differ only in their type tag; the content member holds
// the object that write_comment_json writes.
void write_comment_entry(const char* type, const Comment& comment,
                         std::string& out) {
  out += "{\"type\":\"";
  out += type;
  out += "\",";
  write_span(comment.span, out);
  out += ",\"content\":";
  write_comment_json(comment, out);
  out += '}';
}

// Visitor over the entry variant of the resource body; each overload appends one complete JSON
// object to out, and dump adds the commas between them.
struct EntryWriter {
  std::string& out;

  void operator()(const Message& message) {
    out += "{\"type\":\"Message\",";
    write_span(message.span, out);
    out += ",\"node\":";
    write_message_json(message, out);
    out += '}';
  }
  void operator()(const Term& term) {
    out += "{\"type\":\"Term\",";
    write_span(term.span, out);
    out += ",\"node\":";
    write_term_json(term, out);
    out += '}';
  }
  void operator()(const GroupComment& c) { write_comment_entry("GroupComment", c, out); }
  void operator()(const ResourceComment& c) {
    write_comment_entry("ResourceComment", c, out);
  }
  void operator()(const Comment& c) { write_comment_entry("Comment", c, out); }
  // Junk carries no span member; its start and end travel inside the content array as
  // [text,start,end].
  void operator()(const Junk& junk) {
    out += "{\"type\":\"Junk\",\"content\":";
    write_source_text_json(junk.content, out);
    out += '}';
  }
};

// Takes the source by value so it can be moved into the shared string that the parse result's text
// slices point into, without a copy.
std::string dump(std::string source) {
  ParseResult result =
      parse_resource(std::make_shared<const std::string>(std::move(source)));
  std::string out = "{\"body\":[";
  for (std::size_t i = 0; i < result.resource.body.size(); ++i) {
    if (i > 0) out += ',';
    std::visit(EntryWriter{out}, result.resource.body[i]);
  }
  out += "],\"errors\":[";
  for (std::size_t i = 0; i < result.errors.size(); ++i) {
    const ParseError& error = result.errors[i];
    if (i > 0) out += ',';
    out += "{\"start\":" + std::to_string(error.start) +
           ",\"end\":" + std::to_string(error.end) + ",\"message\":";
    write_json_string(error.message, out);
    out += '}';
  }
  // write_json_string escapes newlines and other controls, so this final line feed is the only raw
  // one and each source yields one output line.
  out += "]}\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Unties the C++ streams from C stdio, which lets large inputs and outputs use iostream
  // buffering alone.
  std::ios::sync_with_stdio(false);
  if (argc > 1 && std::string(argv[1]) == "--batch") {
    std::string length;
    // Each frame is read as its length line, then exactly that many bytes, and the next getline
    // starts right after them, so frames need no separator: "5\nhello3\nabc" yields the sources
    // "hello" and "abc".
    while (std::getline(std::cin, length)) {
      std::string source(std::stoul(length), '\0');
      std::cin.read(source.data(), static_cast<std::streamsize>(source.size()));
      std::cout << dump(std::move(source));
    }
  } else {
    // istreambuf_iterator copies raw bytes, keeping the whitespace and line ends that formatted
    // extraction would skip; the extra parentheses stop the declaration from parsing as a
    // function.
    std::string source((std::istreambuf_iterator<char>(std::cin)),
                       std::istreambuf_iterator<char>());
    std::cout << dump(std::move(source));
  }
  return 0;
}
