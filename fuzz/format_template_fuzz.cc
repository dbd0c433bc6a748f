// Feeds arbitrary text to the template formatter. Beyond "no crash, no
// hang", it checks that a refusal of the input locates itself inside the
// input, that an accepted text formats to a fixed point that re-parses (and
// that passes measuring columns in their input settle on fixed points of
// the usual passes), and that a plan of its embedded bodies finishes unchanged when every provider
// answers "unchanged".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/embedded_finish.h"
#include "formatter/embedded_plan.h"
#include "formatter/format_passes.h"
#include "formatter/verification.h"

namespace {

using namespace dravo::formatter;

void check_refusal(const FormatError& error, size_t size) {
  const bool about_input =
      error.kind == FormatErrorKind::Syntax || error.kind == FormatErrorKind::Suppression;
  if (about_input && error.range &&
      (error.range->first > error.range->second || error.range->second > size)) {
    std::abort();
  }
  if (error.kind == FormatErrorKind::Syntax && !error.diagnostic) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto formatted = format_and_verify(text);
  if (!formatted) {
    check_refusal(formatted.error(), size);
    return 0;
  }
  if (!parse_for_formatting(*formatted)) std::abort();
  // Passes that measure columns in their input instead of their output
  // settle on texts that the usual passes leave unchanged too. (They may
  // settle on another one: an expression that went over lines in one of
  // their intermediate passes stays so.)
  auto slow = run_format_passes(text, ColumnMode::Text);
  if (slow) {
    auto settled = run_format_passes(slow->text);
    if (!settled || settled->text != slow->text) std::abort();
  }
  auto again = format_and_verify(*formatted);
  if (!again || *again != *formatted) std::abort();

  auto plan = prepare_embedded_plan(text);
  if (!plan || plan->formatted_source != *formatted) std::abort();
  std::vector<EmbeddedResultFields> replies;
  for (const EmbeddedFormatRequest& request : plan->requests) {
    replies.push_back({"unchanged", plan->id, request.id, {}, {}, {}});
  }
  auto finished = finish_embedded_plan(*plan, replies);
  if (!finished || finished->text != plan->formatted_source) std::abort();
  return 0;
}
