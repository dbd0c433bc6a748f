#include "template/browser_key_name.h"

#include "javascript/static_name.h"

namespace dravo::browser {

// The front end's static key names are the ones the component analysis
// reports: numbers from their shortest round-trip digits, no name for
// boolean keys in brackets.
std::optional<std::string> property_key_name(const javascript::Node& property) {
  return javascript::static_key_name(property);
}

}  // namespace dravo::browser
