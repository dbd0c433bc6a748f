// Facts about the component initialisers of a browser script.
//
// A component script declares its component by calling the global function
// `$component` with an initialiser:
//
//   $component(({ props, scope }) => { scope.count = props.start; })
//
// analyze_component_script() finds every such call (anywhere in the script,
// and only when `$component` is declared nowhere in it), resolves the
// initialisers of its first argument (an arrow function or function
// expression, or an object literal searched for "init" keys, recursively),
// and reports:
//
//   free_identifiers      occurrences, inside an initialiser, of names the
//                         script declares nowhere;
//   initializer_bindings  the properties that an initialiser destructures
//                         into plain variables from its first parameter
//                         ("{ a, b: c = 1 }"), with every reference to them;
//   scope_writes          the properties written on the destructured `scope`
//                         variable, by "scope.key = value", "scope['key'] =
//                         value" or "Object.assign(scope, { key: value })",
//                         at any depth of the initialiser's body, up to its
//                         first plain reassignment ("scope = ...").
//
// Offsets are UTF-8 byte offsets into the script, half-open. A script that
// does not parse gives ok false and empty lists.
#ifndef DRAVO_TEMPLATE_BROWSER_COMPONENT_H_
#define DRAVO_TEMPLATE_BROWSER_COMPONENT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "template/browser_source.h"

namespace dravo::browser {

struct ByteRange {
  uint32_t start = 0;
  uint32_t end = 0;

  auto operator<=>(const ByteRange&) const = default;
};

struct InitializerBinding {
  std::string key;   // the static name of the property key
  std::string name;  // the local variable
  uint32_t start = 0;  // the declaring identifier
  uint32_t end = 0;
  std::vector<ByteRange> references;  // every reference to the variable, sorted

  bool operator==(const InitializerBinding&) const = default;
};

struct ScopeWrite {
  std::string key;      // the static name of the property written
  ByteRange key_range;  // the key as written (with quotes or backticks)
  ByteRange value;      // the value expression assigned

  bool operator==(const ScopeWrite&) const = default;
};

struct ComponentSourceFacts {
  bool ok = false;
  // Sorted by start, end, name (as position_order); no duplicates.
  std::vector<NameRange> free_identifiers;
  // Sorted by start, end, name; no duplicates.
  std::vector<InitializerBinding> initializer_bindings;
  // Sorted by key start, key end, key; no duplicates.
  std::vector<ScopeWrite> scope_writes;
};

ComponentSourceFacts analyze_component_script(std::string_view input);

}  // namespace dravo::browser

#endif  // DRAVO_TEMPLATE_BROWSER_COMPONENT_H_
