#include "template/compiler_arguments.h"

#include <string>
#include <unordered_set>

#include "template/compiler_text.h"

namespace dravo::template_compiler {

CompiledValue source_argument() { return code("source"); }

CompiledValue span_argument(std::size_t start, std::size_t end) {
  return tuple(values_of(int_value(start), int_value(end)));
}

CompiledValue span_argument(const syntax_tree::Token& token) {
  return span_argument(token.start_index, token.end_index);
}

CompiledValue raw_names(std::span<const syntax_tree::Token> tokens) {
  CompiledValues names;
  names.reserve(tokens.size());
  for (const syntax_tree::Token& token : tokens) names.push_back(str(token.content));
  return tuple(std::move(names));
}

CompiledValue unique_names(std::span<const syntax_tree::Token> tokens) {
  // A node's list holds every reference in its body, so it can be long.
  std::unordered_set<std::string> seen;
  CompiledValues names;
  for (const syntax_tree::Token& token : tokens) {
    std::string name = nfkc_name(token.content);
    if (seen.insert(name).second) names.push_back(str(std::move(name)));
  }
  return tuple(std::move(names));
}

}  // namespace dravo::template_compiler
