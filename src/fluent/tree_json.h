#ifndef DRAVO_FLUENT_TREE_JSON_H_
#define DRAVO_FLUENT_TREE_JSON_H_

// The type-tagged JSON form of the syntax tree, as stored beside compiled
// catalogs. Compact, keys in a fixed order, absent values as null:
//   SourceText          [text, start, end]
//   Message             {"id","value","attributes","comment"}   (untagged)
//   Term                {"id","value","attributes","comment"}   (untagged)
//   Attribute           {"id","value"}                           (untagged)
//   Identifier          {"name"}                                 (untagged)
//   Pattern             {"elements"}                             (untagged)
//   Comment             {"content": [SourceText per line]}       (untagged)
//   select expression   {"selector","variants"}                  (untagged)
//   and tagged, with "type" first: TextElement {value}, Placeable {expression},
//   Variant {key,value,default}, Identifier {name} and NumberLiteral {value}
//   as variant keys, StringLiteral {value}, NumberLiteral {value},
//   FunctionReference {id,arguments}, MessageReference {id,attribute},
//   TermReference {id,attribute,arguments}, VariableReference {id},
//   CallArguments {positional,named}, NamedArgument {name,value}.

#include <string>
#include <string_view>

#include "fluent/syntax_tree.h"

namespace dravo::fluent {

// A JSON string in which only the quotation mark, the backslash and the
// controls U+0000 to U+001F are escaped (as \b, \t, \n, \f, \r, or \u00xx
// with lowercase digits); every other byte is written as it stands.
void write_json_string(std::string_view text, std::string& out);

void write_source_text_json(const SourceText& text, std::string& out);
void write_message_json(const Message& message, std::string& out);
void write_term_json(const Term& term, std::string& out);
void write_pattern_json(const Pattern& pattern, std::string& out);
void write_comment_json(const Comment& comment, std::string& out);

}  // namespace dravo::fluent

#endif  // DRAVO_FLUENT_TREE_JSON_H_
