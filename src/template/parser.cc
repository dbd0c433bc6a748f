#include "template/parser.h"

#include <string>
#include <utility>

#include "template/expression_memo.h"
#include "template/tree_builder.h"

namespace dravo::template_parser {
namespace {

// At least about how many bytes of records a parsed tree takes per byte of
// text (8 to 16 on real pages): the size of the arena's first chunk.
constexpr std::size_t kRecordBytesPerByte = 8;

}  // namespace

ParseResult<syntax_tree::Template> parse_template(std::string_view text, TemplateLanguage language,
                                                  std::shared_ptr<const TagRulesMap> rules) {
  if (language == TemplateLanguage::kAbsent) language = TemplateLanguage::kPython;
  ParserContext ctx;
  ctx.rules = rules ? std::move(rules) : std::make_shared<const TagRulesMap>();
  // One memo for the whole parse, nested attribute templates included.
  ctx.expressions = std::make_shared<ExpressionMemo>(create_expression_language(language));
  ctx.expressions->reserve_for(text.size());
  // The tree views its own copy of the text, which its root keeps, and its
  // records sit in the arena that the text holds.
  auto tree_text = std::make_shared<syntax_tree::TreeText>(text, kRecordBytesPerByte * text.size());
  ctx.text = tree_text;
  ctx.attribute_definitions = std::make_shared<AttributeDefinitions>();
  ParseResult<syntax_tree::Template> tree = [&] {
    syntax_tree::ArenaScope scope(&tree_text->arena());
    return build_template(tree_text->source(), std::move(ctx));
  }();
  if (tree) tree->text = std::move(tree_text);
  return tree;
}

}  // namespace dravo::template_parser
