// javascript_dump FILE...: for each file, one line of JSON describing the
// parse: {"ok":true,"nodes":[[type,start,end],...],"unresolved":[[name,start,end],...],
// "resolved":[[name,start,end,declaration_start,declaration_end],...]}
// or {"ok":false,"message":...,"start":...,"end":...}. Offsets are UTF-8 bytes.
// A VariableDeclaration's node entry has its kind as a fourth item
// ("var", "let", "const", "using" or "await using").
// The differential tests compare this output with reference tools.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "javascript/parser.h"
#include "javascript/scope.h"
#include "javascript/walk.h"

namespace js = dravo::javascript;

namespace {

// Writes a JSON string. Text from escapes may hold encoded lone surrogates
// (bytes ED A0..BF xx), which are written as \\u escapes.
void write_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    if (byte(i) == 0xED && i + 2 < text.size() && byte(i + 1) >= 0xA0) {
      unsigned unit = 0xD000 | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
      out += buffer;
      // Skips the two continuation bytes here; the loop's ++i then moves past the third byte.
      i += 2;
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// ESTree's name of a declaration's kind.
std::string_view kind_name(js::VariableKind kind) {
  switch (kind) {
    case js::VariableKind::Var: return "var";
    case js::VariableKind::Let: return "let";
    case js::VariableKind::Const: return "const";
    case js::VariableKind::Using: return "using";
    case js::VariableKind::AwaitUsing: return "await using";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

// A visitor that appends one JSON array per visited node, in walk order, straight into the
// caller's string. It also gathers literal values into its own string, `values`.
class NodeLister : public js::Visitor {
 public:
  explicit NodeLister(std::string& out) : out_(out) {}
  bool enter(const js::Node& n) override {
    // out_ is the string describe() is building, so the entries must land between the "[" and "]"
    // that describe() writes around the walk.
    if (!first_) out_.push_back(',');
    first_ = false;
    out_ += "[\"" + std::string(js::node_type_name(n.type)) + "\"," + std::to_string(n.start) + "," +
            std::to_string(n.end);
    if (n.type == js::NodeType::VariableDeclaration) out_ += ",\"" + std::string(kind_name(n.variable_kind())) + "\"";
    out_ += "]";
    collect_value(n);
    return true;
  }
  // Values of number and string literals and cooked template texts:
  // [start, "number", "%.17g"] or [start, "string", text or null].
  std::string values;

 private:
  // A number is printed with %.17g, which has enough digits to give back the same double, so 0.1
  // is written "0.10000000000000001". A template element with no cooked text is written as null.
  // Any other node adds nothing.
  void collect_value(const js::Node& n) {
    std::string item;
    if (n.type == js::NodeType::Literal && n.literal_kind() == js::LiteralKind::Number) {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", n.number);
      item = "[" + std::to_string(n.start) + ",\"number\",\"" + buffer + "\"]";
    } else if ((n.type == js::NodeType::Literal && n.literal_kind() == js::LiteralKind::String) ||
               n.type == js::NodeType::TemplateElement) {
      item = "[" + std::to_string(n.start) + ",\"string\",";
      if (n.type == js::NodeType::TemplateElement && !n.has_cooked) {
        item += "null";
      } else {
        write_string(item, n.text);
      }
      item += "]";
    } else {
      return;
    }
    // `values` starts empty, so the comma goes only before the second and later items.
    if (!values.empty()) values.push_back(',');
    values += item;
  }

  std::string& out_;
  bool first_ = true;
};

// Gathers references depth first, each scope's own before its children's. Their order does not
// matter, because describe() sorts them.
void collect_references(const js::Scope& scope, std::vector<const js::Reference*>& out) {
  out.insert(out.end(), scope.references.begin(), scope.references.end());
  for (const js::Scope* child : scope.children) collect_references(*child, out);
}

// Parses, then analyses scopes. A failure at either stage returns an ok:false object naming that
// stage, with no node output.
std::string describe(std::string_view source) {
  std::string out;
  auto parsed = js::parse_module(source);
  if (!parsed) {
    out += "{\"ok\":false,\"stage\":\"parse\",\"message\":";
    write_string(out, parsed.error().message);
    out += ",\"start\":" + std::to_string(parsed.error().start) + ",\"end\":" + std::to_string(parsed.error().end) + "}";
    return out;
  }
  // Scope analysis runs only on a program that parsed.
  auto scopes = js::analyze_scopes(parsed->program());
  if (!scopes) {
    out += "{\"ok\":false,\"stage\":\"scope\",\"message\":";
    write_string(out, scopes.error().message);
    out += ",\"start\":" + std::to_string(scopes.error().start) + ",\"end\":" + std::to_string(scopes.error().end) + "}";
    return out;
  }
  out += "{\"ok\":true,\"nodes\":[";
  NodeLister lister(out);
  js::walk(parsed->program(), lister);
  out += "],\"values\":[" + lister.values;
  out += "],\"unresolved\":[";
  bool first = true;
  // Unresolved references are listed in the order unresolved_references() yields them.
  for (const js::Reference* ref : scopes->unresolved_references()) {
    if (!first) out.push_back(',');
    first = false;
    out.push_back('[');
    write_string(out, ref->identifier->name());
    out += "," + std::to_string(ref->identifier->start) + "," + std::to_string(ref->identifier->end) + "]";
  }
  // Every reference, with the first declaring identifier of the variable it
  // resolves to ([-1, -1] for an implicit one such as `arguments`).
  out += "],\"resolved\":[";
  std::vector<const js::Reference*> references;
  collect_references(scopes->root(), references);
  // Sorting by identifier start puts the resolved list in source order. std::sort is not stable,
  // so entries that share a start come out in no set order.
  std::sort(references.begin(), references.end(), [](const js::Reference* a, const js::Reference* b) {
    return a->identifier->start < b->identifier->start;
  });
  first = true;
  for (const js::Reference* ref : references) {
    // References without a resolved variable are left out of this list.
    if (!ref->resolved) continue;
    if (!first) out.push_back(',');
    first = false;
    out.push_back('[');
    write_string(out, ref->identifier->name());
    // Stays -1 when the variable has no declaring identifier.
    long decl_start = -1, decl_end = -1;
    if (!ref->resolved->identifiers.empty()) {
      decl_start = ref->resolved->identifiers[0]->start;
      decl_end = ref->resolved->identifiers[0]->end;
    }
    out += "," + std::to_string(ref->identifier->start) + "," + std::to_string(ref->identifier->end) + "," +
           std::to_string(decl_start) + "," + std::to_string(decl_end) + "]";
  }
  out += "]}";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Binary mode keeps the bytes as they are, so the offsets in the output match the file.
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::cerr << "cannot read " << argv[i] << "\n";
      // Stops at the first unreadable file, after the lines already printed for earlier files.
      return 2;
    }
    std::stringstream buffer;
    buffer << file.rdbuf();
    // Prints one line per file, in argument order.
    std::cout << describe(buffer.str()) << "\n";
  }
  // Parse and scope failures are reported in the JSON itself, so they still exit with 0.
  return 0;
}
