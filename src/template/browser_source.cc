#include "template/browser_source.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "common/quote_text.h"
#include "javascript/parser.h"
#include "javascript/scope.h"

namespace dravo::browser {
namespace {

struct Wrapper {
  std::string_view prefix;
  std::string_view suffix;
  size_t body_start;  // the offset of the function body's "{"
};

// The line feeds keep a trailing line comment in the input from swallowing
// the closing text.
constexpr Wrapper kExpressionWrapper{
    "async function __dravo_browser_expression__() { return (\n", "\n); }", 46};
constexpr Wrapper kStatementWrapper{"async function __dravo_browser_expression__() {\n", "\n}", 46};

// The parser reads the wrappers' heads as checked here, not on every call.
constexpr size_t kWrapperNameEnd = javascript::single_function_name_end(kStatementWrapper.prefix);
static_assert(kWrapperNameEnd + 3 == kStatementWrapper.body_start);
static_assert(javascript::single_function_name_end(kExpressionWrapper.prefix) == kWrapperNameEnd);

// True when the input stayed inside the wrapper: the program is the one
// wrapper function and, in expression mode, its body is the one return of
// the parenthesised input. Input such as "1) } function g() { (2" parses
// once wrapped but is no expression; it must not pass for one.
bool input_stays_inside(const javascript::Node& program, BrowserMode mode, const Wrapper& wrapper,
                        size_t input_size) {
  using javascript::NodeType;
  if (program.body_list().size() != 1) return false;
  const javascript::Node& function = *program.body_list()[0];
  if (function.type != NodeType::FunctionDeclaration) return false;
  const javascript::Node& body = *function.body();
  if (body.start != wrapper.body_start || body.end != program.end) return false;
  if (mode == BrowserMode::Statement) return true;
  if (body.body_list().size() != 1) return false;
  const javascript::Node& statement = *body.body_list()[0];
  if (statement.type != NodeType::ReturnStatement || !statement.argument()) return false;
  // The parentheses are the wrapper's: "(\n" before the input, "\n)" after.
  const javascript::Node& argument = *statement.argument();
  return argument.type == NodeType::ParenthesizedExpression &&
         argument.start == wrapper.prefix.size() - 2 &&
         argument.end == wrapper.prefix.size() + input_size + 2;
}

// From this size on, the scopes are walked while the input is parsed (see
// javascript::SingleFunctionScopes): the tree of a large module no longer
// fits the cache. A smaller tree is walked after the parse, its analysis
// sharing the parse's memory.
constexpr size_t kWalkWhileParsingFrom = 32 * 1024;

}  // namespace

std::expected<BrowserMode, std::string> parse_browser_mode(std::string_view mode) {
  if (mode == "expression") return BrowserMode::Expression;
  if (mode == "statement") return BrowserMode::Statement;
  return std::unexpected("unknown browser analysis mode: " + quote_text(mode));
}

bool position_order(const NameRange& a, const NameRange& b) {
  return std::tie(a.start, a.end, a.name) < std::tie(b.start, b.end, b.name);
}

bool analyze_browser_source_into(std::string_view input, BrowserMode mode, NameViewSink& sink) {
  const Wrapper& wrapper = mode == BrowserMode::Expression ? kExpressionWrapper : kStatementWrapper;
  const javascript::ScopeOptions scope_options{.node_lookups = false, .scope_lists = false};
  std::optional<javascript::SingleFunctionScopes> walk;
  javascript::ParseOptions parse_options;
  if (input.size() >= kWalkWhileParsingFrom) {
    walk.emplace(scope_options);
    parse_options.body_observer = &*walk;
  }
  auto module = javascript::parse_single_async_function_module({wrapper.prefix, input, wrapper.suffix},
                                                               kWrapperNameEnd, parse_options);
  if (!module) return false;
  if (!input_stays_inside(module->program(), mode, wrapper, input.size())) return false;
  javascript::Arena* arena = &module->arena();
  javascript::ScopeOptions shared = scope_options;
  shared.arena = arena;
  auto scopes = walk ? walk->finish(module->program()) : javascript::analyze_scopes(module->program(), shared);
  if (!scopes) return false;

  // The parser refuses texts whose offsets do not fit 32 bits, so these do.
  const size_t first = wrapper.prefix.size();
  const size_t last = first + input.size();
  javascript::ArenaVector<NameView> references(arena);
  references.reserve(scopes->unresolved_references().size());
  for (const javascript::Reference* reference : scopes->unresolved_references()) {
    const javascript::Node& id = *reference->identifier;
    if (id.start < first || id.end > last || id.start >= id.end) continue;
    references.push_back({id.name(), static_cast<uint32_t>(id.start - first),
                          static_cast<uint32_t>(id.end - first)});
  }
  // The unresolved references come in source order, so this rarely sorts.
  auto before = [](const NameView& a, const NameView& b) {
    return std::tie(a.start, a.end, a.name) < std::tie(b.start, b.end, b.name);
  };
  if (!std::is_sorted(references.begin(), references.end(), before)) {
    std::sort(references.begin(), references.end(), before);
  }
  sink.take(references);
  return true;
}

BrowserSourceAnalysis analyze_browser_source(std::string_view input, BrowserMode mode) {
  class Copy final : public NameViewSink {
   public:
    explicit Copy(std::vector<NameRange>& out) : out_(out) {}
    void take(std::span<const NameView> references) override {
      out_.reserve(references.size());
      for (const NameView& item : references) out_.push_back({std::string(item.name), item.start, item.end});
    }

   private:
    std::vector<NameRange>& out_;
  };
  BrowserSourceAnalysis result;
  Copy copy(result.references);
  result.ok = analyze_browser_source_into(input, mode, copy);
  return result;
}

}  // namespace dravo::browser
