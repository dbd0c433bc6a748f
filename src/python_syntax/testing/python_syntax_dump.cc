// Reads Python expressions and prints, for each, one line of JSON: the tree
// in the shape of CPython's `ast` (with byte ranges), the regenerated source
// and the tokens, or the rendered syntax error. Used by the differential
// tests against CPython.
//
// Input on stdin: records "<byte length>\n<bytes>". Output: one JSON object
// per record, one per line.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "python_syntax/ast.h"
#include "python_syntax/generator.h"
#include "python_syntax/parser.h"
#include "python_syntax/unicode.h"

namespace ps = dravo::python_syntax;

namespace {

// Builds JSON text in out_, escaping strings so that the output stays ASCII.
class Json {
 public:
  std::string& out() { return out_; }

  void str(std::string_view s) {
    out_ += '"';
    for (size_t i = 0; i < s.size();) {
      size_t len = 1;
      int32_t cp = ps::decode_wtf8(s, i, &len);
      if (cp < 0) cp = 0xFFFD;
      i += len;
      if (cp == '"' || cp == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(cp);
      } else if (cp >= 0x20 && cp < 0x7F) {
        out_ += static_cast<char>(cp);
      } else if (cp < 0x10000) {
        u16(cp);
      } else {
        cp -= 0x10000;
        u16(0xD800 + (cp >> 10));
        u16(0xDC00 + (cp & 0x3FF));
      }
    }
    out_ += '"';
  }

  // A string value as {"str": text}, or, when it holds lone surrogates
  // (which JSON text cannot tell from pairs), as {"str_cp": [code points]}.
  void str_value(std::string_view s) {
    bool surrogates = false;
    for (size_t i = 0; i < s.size();) {
      size_t len = 1;
      const int32_t cp = ps::decode_wtf8(s, i, &len);
      surrogates |= cp >= 0xD800 && cp <= 0xDFFF;
      i += len;
    }
    if (!surrogates) {
      out_ += "{\"str\":";
      str(s);
      out_ += '}';
      return;
    }
    out_ += "{\"str_cp\":[";
    for (size_t i = 0; i < s.size();) {
      size_t len = 1;
      const int32_t cp = ps::decode_wtf8(s, i, &len);
      // i is a byte index, which is zero only at the first code point, so commas land between
      // entries.
      if (i) out_ += ',';
      out_ += std::to_string(cp);
      i += len;
    }
    out_ += "]}";
  }

  // Always writes a leading comma, so it needs an object whose first member is already written, as
  // open() and the literal "{\"_\":..." strings ensure.
  void key(std::string_view k) {
    out_ += ',';
    str(k);
    out_ += ':';
  }

 private:
  void u16(int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(v));
    out_ += buf;
  }
  std::string out_;
};

// These tables are indexed by enum value, so each array must list names in the enumerators' order.
const char* binop_name(ps::BinaryOperator op) {
  static constexpr const char* kNames[] = {"Add",    "Sub",    "Mult",  "MatMult", "Div",
                                           "Mod",    "Pow",    "LShift", "RShift", "BitOr",
                                           "BitXor", "BitAnd", "FloorDiv"};
  return kNames[static_cast<int>(op)];
}

const char* cmpop_name(ps::CompareOperator op) {
  static constexpr const char* kNames[] = {"Eq", "NotEq", "Lt", "LtE", "Gt",
                                           "GtE", "Is",   "IsNot", "In", "NotIn"};
  return kNames[static_cast<int>(op)];
}

const char* unop_name(ps::UnaryOperator op) {
  static constexpr const char* kNames[] = {"Invert", "Not", "UAdd", "USub"};
  return kNames[static_cast<int>(op)];
}

// Walks an Expr tree and writes CPython-style node objects. o_ aliases j_'s buffer, so direct
// appends and Json calls interleave in call order.
class Dumper {
 public:
  explicit Dumper(Json& j) : j_(j), o_(j.out()) {}

  // An absent child is written as null; std::visit dispatches to the node overload for the held
  // alternative.
  void expr(const ps::Expr* e) {
    if (!e) {
      o_ += "null";
      return;
    }
    std::visit([&](const auto& n) { node(*e, n); }, e->node);
  }

 private:
  // Leaves the object open with its "_" type and range; each caller writes its fields and the
  // closing brace.
  void open(const char* type, const ps::Expr* e) {
    o_ += "{\"_\":";
    j_.str(type);
    if (e) range(e->range);
  }
  void range(ps::TextRange r) {
    j_.key("r");
    o_ += "[" + std::to_string(r.start) + "," + std::to_string(r.end) + "]";
  }
  void field(const char* k, const ps::Expr* e) {
    j_.key(k);
    expr(e);
  }
  void field(const char* k, const ps::ExprPtr& e) { field(k, e.get()); }
  template <typename V>
  void list(const char* k, const V& v) {
    j_.key(k);
    o_ += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) o_ += ',';
      expr(&v[i]);
    }
    o_ += ']';
  }
  void name_field(const char* k, const char* v) {
    j_.key(k);
    j_.str(v);
  }

  void node(const ps::Expr& e, const ps::BoolOp& n) {
    open("BoolOp", &e);
    name_field("op", n.op == ps::BoolOperator::kAnd ? "And" : "Or");
    list("values", n.values);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::NamedExpr& n) {
    open("NamedExpr", &e);
    field("target", n.target);
    field("value", n.value);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::BinOp& n) {
    open("BinOp", &e);
    field("left", n.left);
    name_field("op", binop_name(n.op));
    field("right", n.right);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::UnaryOp& n) {
    open("UnaryOp", &e);
    name_field("op", unop_name(n.op));
    field("operand", n.operand);
    o_ += '}';
  }
  void arg(const ps::Parameter& p) {
    o_ += "{\"_\":\"arg\"";
    range(p.range);
    j_.key("arg");
    j_.str(p.name);
    o_ += '}';
  }
  void args(const char* k, const std::vector<ps::Parameter>& ps) {
    j_.key(k);
    o_ += '[';
    for (size_t i = 0; i < ps.size(); ++i) {
      if (i) o_ += ',';
      arg(ps[i]);
    }
    o_ += ']';
  }
  // Follows CPython's arguments shape. kw_defaults has one entry per keyword-only parameter, with
  // null where no default exists. defaults lists only the defaults that exist, positional-only
  // parameters before regular ones.
  void node(const ps::Expr& e, const ps::Lambda& n) {
    open("Lambda", &e);
    const ps::Parameters& p = n.parameters;
    j_.key("args");
    o_ += "{\"_\":\"arguments\"";
    args("posonlyargs", p.posonly);
    args("args", p.args);
    j_.key("vararg");
    if (p.vararg) arg(*p.vararg); else o_ += "null";
    args("kwonlyargs", p.kwonly);
    j_.key("kw_defaults");
    o_ += '[';
    for (size_t i = 0; i < p.kwonly.size(); ++i) {
      if (i) o_ += ',';
      expr(p.kwonly[i].default_value.get());
    }
    o_ += ']';
    j_.key("kwarg");
    if (p.kwarg) arg(*p.kwarg); else o_ += "null";
    j_.key("defaults");
    o_ += '[';
    bool first = true;
    for (const auto* group : {&p.posonly, &p.args}) {
      for (const ps::Parameter& a : *group) {
        if (!a.default_value) continue;
        if (!first) o_ += ',';
        first = false;
        expr(a.default_value.get());
      }
    }
    // Closes the defaults array and then the arguments object.
    o_ += "]}";
    field("body", n.body);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::IfExp& n) {
    open("IfExp", &e);
    field("test", n.test);
    field("body", n.body);
    field("orelse", n.orelse);
    o_ += '}';
  }
  // Keys and values are parallel arrays; a null key is written as null.
  void node(const ps::Expr& e, const ps::Dict& n) {
    open("Dict", &e);
    j_.key("keys");
    o_ += '[';
    for (size_t i = 0; i < n.items.size(); ++i) {
      if (i) o_ += ',';
      expr(n.items[i].key.get());
    }
    o_ += ']';
    j_.key("values");
    o_ += '[';
    for (size_t i = 0; i < n.items.size(); ++i) {
      if (i) o_ += ',';
      expr(n.items[i].value.get());
    }
    o_ += "]}";
  }
  void node(const ps::Expr& e, const ps::Set& n) {
    open("Set", &e);
    list("elts", n.elements);
    o_ += '}';
  }
  void generators(const std::vector<ps::Comprehension>& gens) {
    j_.key("generators");
    o_ += '[';
    for (size_t i = 0; i < gens.size(); ++i) {
      if (i) o_ += ',';
      o_ += "{\"_\":\"comprehension\"";
      field("target", gens[i].target);
      field("iter", gens[i].iter);
      list("ifs", gens[i].ifs);
      j_.key("is_async");
      // is_async is written as the number 0 or 1.
      o_ += gens[i].is_async ? "1" : "0";
      o_ += '}';
    }
    o_ += ']';
  }
  void node(const ps::Expr& e, const ps::ListComp& n) {
    open("ListComp", &e);
    field("elt", n.element);
    generators(n.generators);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::SetComp& n) {
    open("SetComp", &e);
    field("elt", n.element);
    generators(n.generators);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::DictComp& n) {
    open("DictComp", &e);
    field("key", n.key);
    field("value", n.value);
    generators(n.generators);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::GeneratorExp& n) {
    open("GeneratorExp", &e);
    field("elt", n.element);
    generators(n.generators);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Await& n) {
    open("Await", &e);
    field("value", n.value);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Yield& n) {
    open("Yield", &e);
    field("value", n.value);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::YieldFrom& n) {
    open("YieldFrom", &e);
    field("value", n.value);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Compare& n) {
    open("Compare", &e);
    field("left", n.left);
    j_.key("ops");
    o_ += '[';
    for (size_t i = 0; i < n.ops.size(); ++i) {
      if (i) o_ += ',';
      j_.str(cmpop_name(n.ops[i]));
    }
    o_ += ']';
    list("comparators", n.comparators);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Call& n) {
    open("Call", &e);
    field("func", n.func);
    list("args", n.args);
    j_.key("keywords");
    o_ += '[';
    for (size_t i = 0; i < n.keywords.size(); ++i) {
      if (i) o_ += ',';
      o_ += "{\"_\":\"keyword\"";
      range(n.keywords[i].range);
      j_.key("arg");
      // A keyword without a name gets a null arg.
      if (n.keywords[i].arg) j_.str(*n.keywords[i].arg); else o_ += "null";
      field("value", n.keywords[i].value);
      o_ += '}';
    }
    o_ += "]}";
  }

  // f- and t-strings are dumped flattened, as CPython represents them:
  // adjacent literal text merged into one constant.
  void interpolated(const ps::Expr& e, const std::vector<ps::StringPart>& parts, bool t) {
    // Literal text from plain parts and literal elements accumulates in pending_ and is emitted as
    // one Constant: "a" f"b{x}" gives a Constant "ab" followed by a FormattedValue. first_ and
    // pending_ are shared by interpolated, elements and flush, and are reset here for each string.
    open(t ? "TemplateStr" : "JoinedStr", &e);
    j_.key("values");
    o_ += '[';
    first_ = true;
    pending_.clear();
    for (const ps::StringPart& part : parts) {
      if (!part.flags.fstring && !part.flags.tstring) {
        pending_ += part.value;
      } else {
        elements(part.elements, t);
      }
    }
    flush();
    o_ += "]}";
  }
  void flush() {
    // Empty accumulated text produces no Constant element.
    if (pending_.empty()) return;
    if (!first_) o_ += ',';
    first_ = false;
    o_ += "{\"_\":\"Constant\",\"value\":";
    j_.str_value(pending_);
    o_ += '}';
    pending_.clear();
  }
  void elements(const std::vector<ps::InterpolatedElement>& els, bool t) {
    for (const ps::InterpolatedElement& el : els) {
      if (el.is_literal) {
        pending_ += el.value;
        continue;
      }
      // Debug text such as "x=" becomes literal text ahead of the value, so it merges with the
      // preceding constant before the flush.
      if (el.debug_text) pending_ += *el.debug_text;
      flush();
      if (!first_) o_ += ',';
      first_ = false;
      o_ += t ? "{\"_\":\"Interpolation\"" : "{\"_\":\"FormattedValue\"";
      field("value", el.expression);
      // The conversion is the character's code, so !r gives 114, and -1 means none. A debug
      // element with neither conversion nor format spec defaults to 'r'.
      int conversion = el.conversion ? el.conversion : -1;
      if (el.debug_text && !el.conversion && !el.has_format_spec) conversion = 'r';
      j_.key("conversion");
      o_ += std::to_string(conversion);
      j_.key("format_spec");
      if (el.has_format_spec) {
        // The format spec is a nested JoinedStr. The comma flag and pending text are swapped out
        // so its elements neither merge with nor take commas from the outer list, and they are
        // restored afterward.
        o_ += t ? "{\"_\":\"JoinedStr\",\"values\":[" : "{\"_\":\"JoinedStr\",\"values\":[";
        const bool saved_first = first_;
        std::string saved_pending;
        saved_pending.swap(pending_);
        first_ = true;
        elements(el.format_spec, t);
        flush();
        first_ = saved_first;
        pending_.swap(saved_pending);
        o_ += "]}";
      } else {
        o_ += "null";
      }
      o_ += '}';
    }
  }

  void node(const ps::Expr& e, const ps::FString& n) { interpolated(e, n.parts, false); }
  void node(const ps::Expr& e, const ps::TString& n) { interpolated(e, n.parts, true); }

  // Writes the value as a one-member object tagging its kind, for example {"num":"1"}.
  void constant(const ps::Expr& e, const char* kind, std::string_view value) {
    open("Constant", &e);
    j_.key("value");
    o_ += "{";
    j_.str(kind);
    o_ += ':';
    j_.str(value);
    o_ += "}}";
  }
  void node(const ps::Expr& e, const ps::StringLiteral& n) {
    open("Constant", &e);
    j_.key("value");
    j_.str_value(n.value);
    // kind "u" is written only when the first part has the u prefix.
    if (!n.parts.empty() && n.parts.front().flags.unicode) {
      j_.key("kind");
      j_.str("u");
    }
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::BytesLiteral& n) {
    std::string hex;
    char buf[4];
    // Each byte becomes two lowercase hex digits, so the two bytes 'A' and newline give "410a";
    // buf has room for the two digits and the terminator.
    for (unsigned char c : n.value) {
      std::snprintf(buf, sizeof buf, "%02x", c);
      hex += buf;
    }
    constant(e, "bytes", hex);
  }
  // The number keeps its source text unchanged.
  void node(const ps::Expr& e, const ps::NumberLiteral& n) { constant(e, "num", n.text); }
  void node(const ps::Expr& e, const ps::BooleanLiteral& n) {
    open("Constant", &e);
    j_.key("value");
    o_ += n.value ? "true}" : "false}";
  }
  void node(const ps::Expr& e, const ps::NoneLiteral&) {
    open("Constant", &e);
    j_.key("value");
    o_ += "null}";
  }
  void node(const ps::Expr& e, const ps::EllipsisLiteral&) { constant(e, "ellipsis", ""); }
  void node(const ps::Expr& e, const ps::Attribute& n) {
    open("Attribute", &e);
    field("value", n.value);
    j_.key("attr");
    j_.str(n.attr);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Subscript& n) {
    open("Subscript", &e);
    field("value", n.value);
    field("slice", n.slice);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Starred& n) {
    open("Starred", &e);
    field("value", n.value);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Name& n) {
    open("Name", &e);
    j_.key("id");
    j_.str(n.id);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::List& n) {
    open("List", &e);
    list("elts", n.elements);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Tuple& n) {
    open("Tuple", &e);
    list("elts", n.elements);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::Slice& n) {
    open("Slice", &e);
    field("lower", n.lower);
    field("upper", n.upper);
    field("step", n.step);
    o_ += '}';
  }
  void node(const ps::Expr& e, const ps::IpyEscapeCommand& n) {
    open("IpyEscapeCommand", &e);
    j_.key("value");
    j_.str(n.value);
    o_ += '}';
  }

  Json& j_;
  std::string& o_;
  bool first_ = true;
  std::string pending_;
};

// Writes one line per record. On failure the line holds ok false and the rendered error. On
// success it holds the tree, the regenerated source and the tokens, each token as [kind name,
// start, end].
void dump(std::string_view source) {
  Json j;
  auto parsed = ps::parse_expression(source);
  if (!parsed) {
    j.out() += "{\"ok\":false";
    j.key("error");
    j.str(parsed.error().render());
    j.out() += '}';
  } else {
    j.out() += "{\"ok\":true";
    j.key("ast");
    Dumper(j).expr(&parsed->expression);
    j.key("source");
    j.str(ps::generate_source(parsed->expression));
    j.key("tokens");
    j.out() += '[';
    for (size_t i = 0; i < parsed->tokens.size(); ++i) {
      const ps::Token& t = parsed->tokens[i];
      if (i) j.out() += ',';
      j.out() += '[';
      j.str(ps::token_kind_name(t.kind));
      j.out() += "," + std::to_string(t.range.start) + "," + std::to_string(t.range.end) + "]";
    }
    j.out() += "]}";
  }
  std::fwrite(j.out().data(), 1, j.out().size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int main() {
  // All of stdin is read before any record is processed.
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  while (pos < input.size()) {
    const size_t nl = input.find('\n', pos);
    if (nl == std::string::npos) break;
    // For the input "3\n1+2" the length is 3, so dump sees "1+2" and the next record starts at
    // position 5.
    const size_t len = std::stoul(input.substr(pos, nl - pos));
    // substr clamps the length to the remaining input.
    dump(std::string_view(input).substr(nl + 1, len));
    pos = nl + 1 + len;
  }
  return 0;
}
