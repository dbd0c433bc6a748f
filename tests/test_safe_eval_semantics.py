"""safe_eval as a sandbox: the rewrite keeps the meaning of an expression when
the helpers perform the plain operations, and no operation of a known escape
payload bypasses the helpers."""
import ast
import string

import pytest

from dravo_core import _native

safe_eval = _native.safe_eval.safe_eval

HELPERS = {"variable", "attribute", "subscript", "slice", "call", "assign", "format",
           "template", "interpolation"}
SANDBOX_NAMES = HELPERS | {"context", "source"}


class Refused(Exception):
    pass


class PlainHelpers:
    """Helpers that perform each operation as Python would, recording it.

    `context` is the namespace of free variables; `assign` writes into it."""

    def __init__(self, namespace, refuse_private=False):
        self.context = dict(namespace)
        self.log = []
        self.refuse_private = refuse_private

    def variable(self, context, source, span, name):
        self.log.append(("variable", name))
        if name in context:
            return context[name]
        return __builtins__[name] if isinstance(__builtins__, dict) else getattr(__builtins__, name)

    def attribute(self, context, source, span, value, name):
        self.log.append(("attribute", name))
        if self.refuse_private and name.startswith("_"):
            raise Refused(name)
        return getattr(value, name)

    def subscript(self, context, source, span, value, key):
        self.log.append(("subscript", key))
        return value[key]

    def slice(self, context, source, span, lower, upper, step):
        self.log.append(("slice", None))
        return slice(lower, upper, step)

    # Positional-only, so that the call's own keywords may use any name.
    def call(self, context, source, span, function, /, *args, **kwargs):
        self.log.append(("call", getattr(function, "__name__", None)))
        if self.refuse_private and function in (getattr, vars, eval, exec, __import__):
            raise Refused(function.__name__)
        return function(*args, **kwargs)

    def assign(self, context, source, span, name, value):
        self.log.append(("assign", name))
        context[name] = value
        return value

    @staticmethod
    def _field(value, conversion, spec):
        if conversion is not None:
            value = {"s": str, "r": repr, "a": ascii}[conversion](value)
        if isinstance(spec, tuple):
            spec = spec[0].format(*spec[1:])
        return format(value, spec)

    def format(self, context, source, span, template, *fields):
        self.log.append(("format", template))
        return template.format(*(self._field(*field) for field in fields))

    def evaluate(self, source):
        rewritten = safe_eval(source)
        namespace = {name: getattr(self, name) for name in HELPERS if hasattr(self, name)}
        namespace.update(context=self.context, source=source, __builtins__={})
        return eval(rewritten, namespace)


NAMESPACE = {
    "x": 7, "y": -2, "w": 8, "name": "Ada", "xs": [3, 1, 2], "d": {"a": 1, "b": 2},
    "s": "hello world", "pi": 3.14159, "obj": type("Obj", (), {"m": lambda self, k=1: k * 10})(),
    "nested": {"k": [10, {"deep": (1, 2, 3)}]}, "f": lambda *a, **k: (a, sorted(k.items())),
    "len": len, "range": range, "sum": sum, "sorted": sorted, "str": str, "max": max,
}

SIDE_EFFECT_FREE = [
    "x + 1", "x * y - w // 3 % 5 ** 2", "-x ** 2", "~x & 0xff | 1 ^ 3 << 2 >> 1",
    "x if y > 0 else w", "not x or y and w", "1 < x <= 7 != w", "x in xs", "'o' not in s",
    "xs[0]", "xs[-1]", "xs[::-1]", "xs[1:]", "s[1:8:2]", "nested['k'][1]['deep'][1:]",
    "d['a'] + d.get('c', 5)", "s.upper().split()", "obj.m()", "obj.m(k=3)",
    "f(1, *xs, k=2, **d)", "f(*xs, *xs)", "f(k=1, *xs)", "len(xs)", "sorted(xs, reverse=True)",
    "(x, y), [x, *xs], {x, y}, {'k': x, **d}", "()", "x,", "{}",
    "[i * x for i in xs if i > 1]", "[(i, j) for i in range(3) for j in range(i)]",
    "{k: v * x for k, v in d.items()}", "{i % 2 for i in xs}", "sum(i * i for i in xs)",
    "[x for x in xs]", "[xs for xs in xs]", "[[y for y in range(x)] for x in xs]",
    "(lambda a, b=x: a + b + y)(1)", "(lambda *a, **k: (a, k))(1, 2, z=3)",
    "(lambda: [x for _ in xs])()", "max(xs, key=lambda v: -v)",
    "(z := x + 1) + z", "[(t := i) for i in xs] + [t]",
    "f'{x}'", "f'Hi {name}!'", "f'{name!r} {x:>5} {pi:.2f}'", "f'{x:>{w}}|{pi:{w}.{x}}'",
    "f'{{literal}} {x}'", "'plain' f'{x}' 'tail {{}}'", "f'{x=}'", "f'{name = !s:>6}'",
    "f'{x=:>4}'", "f'{\"q\" + name}'", "f'''{x}\n{y}'''", "f'{f\"{x}\"}'", "f'{x!a}'",
    "f'\\x7b0.__class__\\x7d{x}'", "'{0}' f'{x}'", "rb'a\\x00' + b'c'", "1j * 2.5e3 + 0o17",
    "... is Ellipsis", "None is None", "True + False", "'a' 'b' \"c\"",
    "s[x] if len(s) > x else None", "[*range(3), *'ab']", "{**d, 'a': 0}",
    "str(x).zfill(4)", "xs[y]", "(y := 5)", "x, *xs", "x) + (y",
    "f(context=1, source=2, span=3, function=4)",
]


@pytest.mark.parametrize("source", SIDE_EFFECT_FREE)
def test_plain_helpers_give_the_value_of_eval(source):
    # The sandbox reads its source inside parentheses; so does the reference.
    expected = eval(f"(\n{source}\n)", dict(NAMESPACE, __builtins__=__builtins__))
    assert PlainHelpers(NAMESPACE).evaluate(source) == expected


# ---- escape payloads ------------------------------------------------------

PAYLOADS = [
    "().__class__.__bases__[0].__subclasses__()",
    "[c for c in ().__class__.__base__.__subclasses__() if c.__name__ == 'catch_warnings'][0]()"
    "._module.__builtins__['__import__']('os')",
    "(lambda: 0).__globals__['__builtins__']",
    "f.__globals__",
    "obj.m.__func__.__globals__",
    "__builtins__['eval']('1')",
    "__import__('os').system('true')",
    "getattr(x, '__class__')",
    "'{0.__class__.__mro__}'.format(x)",
    "f'{x.__class__.__mro__[1].__subclasses__()}'",
    "f'{x:{x.__class__}}'",
    "f'\\x7b0.__class__\\x7d{x}'",
    "t'{x:\\x7b0.__class__\\x7d{w}}'",
    "t'{x.__class__!r:>{w.__doc__}}'",
    "(i for i in xs).gi_frame.f_back.f_globals",
    "[g.gi_frame.f_globals for g in [(i for i in xs)]]",
    "(lambda g=(i for i in xs): g.gi_frame)()",
    "{k: k.__class__ for k in xs}",
    "(z := ().__class__)",
    "[*xs.__class__.__mro__]",
    "f(**{'a': x.__class__})",
    "(lambda a=x.__class__, /, *b, c=d.__class__, **e: a)()",
    "x.__class__.__subclasses__ if x else y.__dict__",
    "xs[0:x.__class__:y.__class__]",
    "s.format_map(d)",
    # Names bound by a comprehension are still free in its first iterable.
    "[e for eval in [eval] for e in [eval]][0]('1')",
    "[b for __builtins__ in [__builtins__] for b in __builtins__]",
    "[x.__class__ for x in [x]]",
]


def bound_names(tree):
    names = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Lambda):
            a = node.args
            for arg in a.posonlyargs + a.args + a.kwonlyargs + [a.vararg, a.kwarg]:
                if arg is not None:
                    names.add(arg.arg)
        elif isinstance(node, ast.comprehension):
            names.update(n.id for n in ast.walk(node.target) if isinstance(n, ast.Name))
    return names


def is_plain_format_call(node):
    """'text'.format(...) whose text only has automatic "{}" fields."""
    if not (isinstance(node.func, ast.Attribute) and node.func.attr == "format"):
        return False
    literal = node.func.value
    if not (isinstance(literal, ast.Constant) and isinstance(literal.value, str)):
        return False
    fields = [f for f in string.Formatter().parse(literal.value) if f[1] is not None]
    return all(name == "" and not spec and conv is None for _, name, spec, conv in fields)


def assert_mediated(rewritten):
    """Every attribute access, subscript, call, assignment and string
    interpolation of the rewritten source is a helper call, and every free
    name it reads is a sandbox name."""
    tree = ast.parse(rewritten, mode="eval")
    bound = bound_names(tree)
    assert not bound & SANDBOX_NAMES
    format_methods = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Call):
            if isinstance(node.func, ast.Name):
                assert node.func.id in HELPERS, rewritten
                args = node.args
                assert [a.id for a in args[:2]] == ["context", "source"], rewritten
                assert isinstance(args[2], ast.Tuple) and len(args[2].elts) == 2
                assert node.keywords == [] or node.func.id == "call", rewritten
            else:
                assert is_plain_format_call(node), rewritten
                format_methods.add(id(node.func))
        elif isinstance(node, ast.Attribute):
            # ast.walk reaches a call before its callee.
            assert id(node) in format_methods, rewritten
        elif isinstance(node, (ast.Subscript, ast.NamedExpr, ast.JoinedStr, ast.Await,
                               ast.Yield, ast.YieldFrom)):
            pytest.fail(f"unmediated {type(node).__name__} in {rewritten}")
        elif isinstance(node, ast.Name):
            assert node.id in SANDBOX_NAMES or node.id in bound, (node.id, rewritten)


@pytest.mark.parametrize("payload", PAYLOADS)
def test_payload_operations_all_go_through_helpers(payload):
    assert_mediated(safe_eval(payload))


@pytest.mark.parametrize("payload", [p for p in PAYLOADS if not p.startswith("t'")])
def test_helpers_see_every_private_attribute_of_a_payload(payload):
    # Every "__name" the payload spells out as an attribute reaches the
    # attribute helper, which refuses it before Python performs it.
    helpers = PlainHelpers(NAMESPACE, refuse_private=True)
    try:
        helpers.evaluate(payload)
    except Exception:  # refused, or the payload failed on its own
        pass
    attributes = [detail for kind, detail in helpers.log if kind == "attribute"]
    assert not any(a.startswith("_") for a in attributes[:-1])
    written = {n.attr for n in ast.walk(ast.parse(payload, mode="eval"))
               if isinstance(n, ast.Attribute)}
    if any(a.startswith("_") for a in written):
        assert attributes and attributes[-1].startswith("_"), helpers.log


def test_format_strings_cannot_reach_attributes():
    # Braces from the source (doubled, escaped or in a plain part) stay text.
    helpers = PlainHelpers(NAMESPACE)
    assert helpers.evaluate("f'\\x7b0.__class__\\x7d{x}'") == "{0.__class__}7"
    assert helpers.evaluate("'{0.__class__}' f'{x}'") == "{0.__class__}7"
    assert [k for k, _ in helpers.log].count("attribute") == 0


def test_walrus_on_a_sandbox_name_goes_through_assign():
    helpers = PlainHelpers(NAMESPACE)
    assert helpers.evaluate("[(variable := 1), variable]") == [1, 1]
    assert ("assign", "variable") in helpers.log
    assert helpers.log[-1] == ("variable", "variable")
