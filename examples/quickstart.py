"""Imports the native module and shows what it offers."""
import ast
import inspect

from dravo_core import _native

print("dravo_core._native submodules:", ", ".join(_native.__all__))
for name in _native.__all__:
    module = getattr(_native, name)
    print(f"\n{name}:")
    for member_name in module.__all__:
        member = getattr(module, member_name)
        if inspect.isbuiltin(member):
            print(f"  {member_name}{member.__text_signature__}")
        elif isinstance(member, type) and issubclass(member, BaseException):
            base = member.__bases__[0].__name__
            print(f"  exception {member.__module__}.{member_name}({base})")
        elif isinstance(member, type):
            signature = member.__text_signature__ or ""
            print(f"  class {member_name}{signature}")
        else:
            print(f"  {member_name} = {type(member).__name__} of {len(member)}")

print("\nHTML void elements:", ", ".join(sorted(_native.template_parser.HTML_VOID_ELEMENTS)))

# A short tour of what the module does.
tp = _native.template_parser
source = '<ul><li d-for="item in items">{{ item.name }}</li></ul>'
template = tp.parse_template(source)
print("\nparse_template:", source)
print("  elements:", len(template.elements), "- first:", type(template.elements[0]).__name__)


def readable(node, indent="  ", width=88):
    """The source of an expression, its calls, tuples and lists broken one
    argument a line wherever a line would pass `width`."""
    text = ast.unparse(node)
    if len(indent) + len(text) <= width:
        return indent + text
    if isinstance(node, ast.Call):
        opening, parts, closing = ast.unparse(node.func) + "(", node.args, ")"
    elif isinstance(node, (ast.Tuple, ast.List)):
        opening, parts, closing = ("(", node.elts, ")") if isinstance(node, ast.Tuple) else ("[", node.elts, "]")
    else:
        return indent + text
    inner = [readable(part, indent + "    ", width) + "," for part in parts]
    return "\n".join([indent + opening, *inner, indent + closing])


# The generated function returns one long expression; it is printed here with
# its calls broken over lines.
generated = ast.parse(tp.compile_template(template))
print("compile_template -> the source of def generate_template(), whose body is (broken over lines here)")
for statement in generated.body[0].body:
    if isinstance(statement, ast.Assign):
        print(f"  {ast.unparse(statement.targets[0])} =")
        print(readable(statement.value, "    "))
    else:
        print("  " + ast.unparse(statement))
try:
    tp.parse_template("<div><span></div>")
except SyntaxError as error:
    print("parse error:\n  " + str(error).replace("\n", "\n  "))

messy = '<div><p   class="a">{{x+1}}</p></div>\n'
print("\nformat_template:", repr(messy), "->")
print("  " + _native.template_formatter.format_template(messy).replace("\n", "\n  "))

# safe_eval evaluates nothing: it rewrites the expression into sandboxed Python
# source whose every name read, attribute access and call goes through a
# helper that is given the context, the source and the operation's position.
print("\nsafe_eval('user.name.upper()') -> the rewritten source (broken over lines here):")
print(readable(ast.parse(_native.safe_eval.safe_eval("user.name.upper()"), mode="eval").body))

print("\nanalyze_browser_source('count + step'):",
      tp.analyze_browser_source("count + step", "expression"))

print("\ntransform_html:",
      _native.html_transform.transform_html("<div><p>x</p><br></div>", ["data-root"], ["data-x"]))

i18n = _native.i18n
print("\ncanonicalize_locale('iw-il'):", i18n.canonicalize_locale("iw-il"),
      "- direction:", i18n.locale_direction("iw-il"))
catalog = i18n.TextCatalog("en", "hello = Hello, world!\n", "demo.ftl")
print("TextCatalog.format('hello'):", catalog.format("hello"))
