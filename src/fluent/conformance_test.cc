// Parses every fixture of the Fluent Syntax 1.0 test suite and compares the
// tree with the one the reference parser built, after normalising both:
// spans and annotations dropped, adjacent text elements merged, CR LF line
// ends in text written as LF (our text keeps the source's line ends inside
// its slices), comment lines joined with LF.
//
// Every fixture matches. One choice of ours differs from the reference
// grammar without showing here: named arguments accept any inline
// expression, not only literals, because the catalog compiler must see
// variables passed by name to refuse them with its own diagnostics. No
// fixture passes a non-literal by name (parser_test.cc covers it).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "fluent/parser.h"
#include "fluent/test_json.h"
#include "fluent/values.h"

namespace dravo::fluent {
namespace {

using testing::Json;
using testing::JsonReader;

// Beside this file, wherever the test runs from.
const std::filesystem::path kFixtures =
    std::filesystem::path(__FILE__).parent_path() / "testdata/fluent-syntax/fixtures";

// Binary mode keeps CR LF bytes as they are on disk, so the parser sees the source unchanged.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Adds the "type" member that every reference node carries, replacing any "type" already passed
// in.
Json node(const char* type, std::map<std::string, Json> members) {
  members["type"] = Json::of(std::string(type));
  return Json::object_of(std::move(members));
}

Json text(const SourceText& t) { return Json::of(std::string(t.text())); }

Json identifier(const Identifier& id) {
  return node("Identifier", {{"name", text(id.name)}});
}

// An absent identifier becomes a default Json, standing for the reference tree's empty member.
Json optional_identifier(const std::optional<Identifier>& id) {
  return id ? identifier(*id) : Json();
}

// Patterns, expressions and inline expressions nest inside each other, so these conversions
// recurse and are declared ahead.
Json pattern(const Pattern& p);
Json expression(const Expression& e);
Json inline_expression(const InlineExpression& e);

// Both argument arrays are always written, even when empty, so calls without arguments still match
// the reference.
Json call_arguments(const CallArguments& arguments) {
  Json positional = Json::array_of({});
  for (const auto& argument : arguments.positional) {
    positional.array.push_back(inline_expression(argument));
  }
  Json named = Json::array_of({});
  for (const auto& argument : arguments.named) {
    named.array.push_back(node("NamedArgument",
                               {{"name", identifier(argument.name)},
                                {"value", inline_expression(argument.value)}}));
  }
  return node("CallArguments", {{"positional", positional}, {"named", named}});
}

// One overload per inline alternative, since std::visit needs each one covered; the NumberLiteral
// overload is also reused for variant keys.
struct InlineToJson {
  Json operator()(const StringLiteral& l) {
    return node("StringLiteral", {{"value", text(l.value)}});
  }
  Json operator()(const NumberLiteral& l) {
    return node("NumberLiteral", {{"value", text(l.value)}});
  }
  Json operator()(const FunctionReference& r) {
    return node("FunctionReference",
                {{"id", identifier(r.id)}, {"arguments", call_arguments(r.arguments)}});
  }
  Json operator()(const MessageReference& r) {
    return node("MessageReference",
                {{"id", identifier(r.id)}, {"attribute", optional_identifier(r.attribute)}});
  }
  // A term reference without a call writes a default Json for arguments, and one with a call
  // writes a CallArguments node.
  Json operator()(const TermReference& r) {
    return node("TermReference",
                {{"id", identifier(r.id)},
                 {"attribute", optional_identifier(r.attribute)},
                 {"arguments", r.arguments ? call_arguments(*r.arguments) : Json()}});
  }
  Json operator()(const VariableReference& r) {
    return node("VariableReference", {{"id", identifier(r.id)}});
  }
  Json operator()(const Placeable& p) {
    return node("Placeable", {{"expression", expression(*p.expression)}});
  }
};

Json inline_expression(const InlineExpression& e) {
  return std::visit(InlineToJson{}, e.value);
}

// Anything but a select goes straight to the inline conversion. A select writes its selector and
// each variant with its key, pattern and default flag.
Json expression(const Expression& e) {
  const auto* select = std::get_if<SelectExpression>(&e.value);
  if (!select) return inline_expression(std::get<InlineExpression>(e.value));
  Json variants = Json::array_of({});
  for (const Variant& v : select->variants) {
    // A variant key is either an identifier or a number literal.
    Json key = std::holds_alternative<Identifier>(v.key)
                   ? identifier(std::get<Identifier>(v.key))
                   : InlineToJson{}(std::get<NumberLiteral>(v.key));
    variants.array.push_back(node("Variant", {{"key", key},
                                              {"value", pattern(v.value)},
                                              {"default", Json::of(v.is_default)}}));
  }
  return node("SelectExpression", {{"selector", inline_expression(select->selector)},
                                   {"variants", variants}});
}

// Built from the runtime's view of the pattern, which joins the text.
Json pattern(const Pattern& p) {
  // Each part is either a placeable or an already joined text run, so adjacent text comes out as
  // one TextElement, as in the normalised reference.
  Json elements = Json::array_of({});
  for (const PatternPart& part : pattern_parts(p)) {
    elements.array.push_back(
        part.placeable
            ? node("Placeable", {{"expression", expression(*part.placeable->expression)}})
            : node("TextElement", {{"value", Json::of(part.text)}}));
  }
  return node("Pattern", {{"elements", elements}});
}

// Lines are joined with LF and no trailing LF, so lines "a" and "b" give "a\nb".
Json comment(const char* type, const Comment& c) {
  std::string joined;
  for (std::size_t i = 0; i < c.content.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += c.content[i].text();
  }
  return node(type, {{"content", Json::of(joined)}});
}

Json attributes(const std::vector<Attribute>& list) {
  Json out = Json::array_of({});
  for (const Attribute& a : list) {
    out.array.push_back(node("Attribute", {{"id", identifier(a.id)}, {"value", pattern(a.value)}}));
  }
  return out;
}

// A message's value is optional but a term's is not; an attached comment is written as a Comment
// node, or a default Json when absent.
struct EntryToJson {
  Json operator()(const Message& m) {
    return node("Message", {{"id", identifier(m.id)},
                            {"value", m.value ? pattern(*m.value) : Json()},
                            {"attributes", attributes(m.attributes)},
                            {"comment", m.comment ? comment("Comment", *m.comment) : Json()}});
  }
  Json operator()(const Term& t) {
    return node("Term", {{"id", identifier(t.id)},
                         {"value", pattern(t.value)},
                         {"attributes", attributes(t.attributes)},
                         {"comment", t.comment ? comment("Comment", *t.comment) : Json()}});
  }
  Json operator()(const GroupComment& c) { return comment("GroupComment", c); }
  Json operator()(const ResourceComment& c) { return comment("ResourceComment", c); }
  Json operator()(const Comment& c) { return comment("Comment", c); }
  // Junk keeps its raw source slice as its content.
  Json operator()(const Junk& j) { return node("Junk", {{"content", text(j.content)}}); }
};

// Drops spans and annotations, merges adjacent text, writes CR LF as LF.
Json normalise_reference(Json j) {
  // Arrays are normalised item by item; after that, only objects have anything more to change.
  if (j.kind == Json::Kind::kArray) {
    for (Json& item : j.array) item = normalise_reference(std::move(item));
  }
  if (j.kind != Json::Kind::kObject) return j;
  j.object.erase("span");
  j.object.erase("annotations");
  for (auto& [key, value] : j.object) value = normalise_reference(std::move(value));
  // The type is read after the children are normalised, so text merged below already has its CR LF
  // rewritten.
  const std::string& type = j["type"].string;
  if (type == "TextElement") {
    std::string& value = j.object["value"].string;
    // Deleting the CR of each CR LF pair turns "a\r\n\r\nb" into "a\n\nb"; each search starts
    // again from the front.
    for (std::size_t at; (at = value.find("\r\n")) != std::string::npos;) {
      value.erase(at, 1);
    }
  }
  // Adjacent text elements are joined: ["a", "b", Placeable, "c"] becomes ["ab", Placeable, "c"].
  if (type == "Pattern") {
    std::vector<Json> merged;
    for (Json& element : j.object["elements"].array) {
      if (element["type"].string == "TextElement" && !merged.empty() &&
          merged.back()["type"].string == "TextElement") {
        merged.back().object["value"].string += element["value"].string;
      } else {
        merged.push_back(std::move(element));
      }
    }
    j.object["elements"].array = std::move(merged);
  }
  return j;
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, MatchesReferenceTree) {
  const std::string name = GetParam();
  std::string source = read_file(kFixtures / (name + ".ftl"));
  // This fixture is rebuilt with every LF written as CR LF before parsing.
  if (name == "crlf") {  // stored with LF line ends; see testdata README
    std::string crlf;
    for (char c : source) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    source = crlf;
  }
  auto reference = JsonReader::read(read_file(kFixtures / (name + ".json")));
  ASSERT_TRUE(reference) << name << ".json does not read";
  // Only the normalised body is compared; the expected entries are in source order.
  const Json expected = normalise_reference(*reference)["body"];

  ParseResult result = parse_resource(source);
  // Stopping on a size mismatch keeps the index loop below within the parsed body.
  ASSERT_EQ(result.resource.body.size(), expected.array.size()) << name;
  std::size_t junk = 0;
  for (std::size_t i = 0; i < expected.array.size(); ++i) {
    const Entry& entry = result.resource.body[i];
    // Entries are compared through their dumped text, so a failure prints both trees.
    EXPECT_EQ(std::visit(EntryToJson{}, entry).dump(), expected.array[i].dump())
        << name << " entry " << i;
    // The bool counts as 0 or 1.
    junk += std::holds_alternative<Junk>(entry);
  }
  // Each Junk entry must come with exactly one error, and there must be no errors beyond those.
  EXPECT_EQ(result.errors.size(), junk) << name << ": one error per Junk";
}

// Collects the stems of the .ftl files, sorted so tests run and are named in a stable order; each
// stem names both the source and its .json tree.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(kFixtures)) {
    if (file.path().extension() == ".ftl") names.push_back(file.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The fixture stem becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Fixtures, Conformance, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

// At least 39 fixtures must be found, so a wrong path cannot pass by instantiating no tests.
TEST(ConformanceSuite, FindsTheFixtures) { EXPECT_GE(fixture_names().size(), 39u); }

}  // namespace
}  // namespace dravo::fluent
