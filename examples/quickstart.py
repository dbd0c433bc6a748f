"""Imports the native module and shows what it offers."""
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
print("compile_template ->")
print("  " + tp.compile_template(template).replace("\n", "\n  "))
try:
    tp.parse_template("<div><span></div>")
except SyntaxError as error:
    print("parse error:\n  " + str(error).replace("\n", "\n  "))

messy = '<div><p   class="a">{{x+1}}</p></div>\n'
print("\nformat_template:", repr(messy), "->")
print("  " + _native.template_formatter.format_template(messy).replace("\n", "\n  "))

print("\nsafe_eval('user.name.upper()') ->")
print("  " + _native.safe_eval.safe_eval("user.name.upper()"))

print("\nanalyze_browser_source('count + step'):",
      tp.analyze_browser_source("count + step", "expression"))

print("\ntransform_html:",
      _native.html_transform.transform_html("<div><p>x</p><br></div>", ["data-root"], ["data-x"]))

i18n = _native.i18n
print("\ncanonicalize_locale('iw-il'):", i18n.canonicalize_locale("iw-il"),
      "- direction:", i18n.locale_direction("iw-il"))
catalog = i18n.TextCatalog("en", "hello = Hello, world!\n", "demo.ftl")
print("TextCatalog.format('hello'):", catalog.format("hello"))
