// Parses arbitrary bytes as a JavaScript module and, when that succeeds,
// analyses its scopes, walks the tree and names the property keys. Any input
// must give a result or an error: no crash, no hang, no stack overflow.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "javascript/parser.h"
#include "javascript/scope.h"
#include "javascript/static_name.h"
#include "javascript/walk.h"

namespace {

class Counter : public dravo::javascript::Visitor {
 public:
  bool enter(const dravo::javascript::Node& n) override {
    if (n.end < n.start) __builtin_trap();
    if (n.type == dravo::javascript::NodeType::Property || n.type == dravo::javascript::NodeType::MethodDefinition ||
        n.type == dravo::javascript::NodeType::PropertyDefinition) {
      dravo::javascript::static_key_name(n);
    }
    ++nodes;
    return true;
  }
  size_t nodes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view source(reinterpret_cast<const char*>(data), size);
  auto parsed = dravo::javascript::parse_module(source);
  if (!parsed) {
    if (parsed.error().start > parsed.error().end || parsed.error().end > size) __builtin_trap();
    return 0;
  }
  auto scopes = dravo::javascript::analyze_scopes(parsed->program());
  Counter counter;
  dravo::javascript::walk(parsed->program(), counter);
  if (scopes) {
    for (const auto* ref : scopes->unresolved_references()) {
      if (ref->identifier->end > size) __builtin_trap();
    }
  }
  return 0;
}
