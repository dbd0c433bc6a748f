"""Templates nested as deep as the compiler goes: the generated module must
load in every supported CPython, or the template must be refused.

Python's parser refuses brackets nested 200 deep, and each level of a
condition, loop, component or fill nests the generated list two to four
levels deeper. Deep outputs are written as several shallow statements;
outputs that Python took before are written exactly as they were.
"""
import json
import random
import subprocess

import pytest

from dravo_core import _native

from test_compile_template_runtime import Stub, check_spans, runtime
from tooling import note, pythons

tp = _native.template_parser

# One level of each construct: the text that opens it and the text that
# closes it; {i} is the level, so that loop variables differ.
CONSTRUCTS = {
    "if": ('<d-if cond="a">', "</d-if>"),
    "if attribute": ('<p d-if="a">', "</p>"),
    "elif": ('<d-if cond="a">y</d-if><d-elif cond="b">', "</d-elif>"),
    "else": ('<d-if cond="a">y</d-if>\n<d-else>', "</d-else>"),
    "for": ('<d-for each="x{i} in xs">', "</d-for>"),
    "for attribute": ('<li d-for="x{i} in xs">', "</li>"),
    "for and empty": ('<d-for each="x{i} in xs">y</d-for><d-empty>', "</d-empty>"),
    "component": ('<d-card x="1">', "</d-card>"),
    "fill": ('<d-card><d-fill name="a">', "</d-fill></d-card>"),
    "slot": ('<d-slot name="s">', "</d-slot>"),
    "element": ('<d-element is="section">', "</d-element>"),
    "template attribute": ('<d-card d-body="<b>{{{{ y }}}}</b>">', "</d-card>"),
    "component with meta": ('<d-card #d-key="k">', "</d-card>"),
    "markup": ("<b>", "</b>"),
}

LIMIT = 512  # the compiler's nesting limit
DEPTHS = list(range(1, 70)) + [80, 100, 128, 150, 199, 200, 256, 300, 400, 500, 510, 511, 512, 513]


def nesting(levels):
    opening = "".join(CONSTRUCTS[name][0].format(i=i) for i, name in enumerate(levels))
    closing = "".join(CONSTRUCTS[name][1] for name in reversed(levels))
    return opening + "x{{ z }}" + closing


def templates():
    for name in CONSTRUCTS:
        for depth in DEPTHS:
            yield f"{name} x {depth}", nesting([name] * depth)
    rng = random.Random(57)
    names = list(CONSTRUCTS)
    for depth in [2, 5, 17, 49, 50, 51, 66, 67, 99, 130, 257, 400, 511]:
        for _ in range(4):
            yield f"mixture of {depth}", nesting([rng.choice(names) for _ in range(depth)])


def compiled_or_refused(text):
    """The generated source, or None when the template is refused with a
    located parse error or a compile error."""
    try:
        tree = tp.parse_template(text)
    except SyntaxError as error:
        assert str(error).startswith("Parse error:")
        return None
    try:
        return tp.compile_template(tree)
    except (ValueError, SyntaxError) as error:
        assert str(error).startswith("Compile error: ")
        return None


COMPILE_ALL = """
import json, sys
failures = []
for name, source in json.load(sys.stdin):
    try:
        compile(source, name, "exec")
    except (SyntaxError, RecursionError, MemoryError) as error:
        failures.append([name, repr(error)])
print(json.dumps(failures))
"""


@pytest.fixture(scope="module")
def compiled():
    return [(name, text, compiled_or_refused(text)) for name, text in templates()]


def test_every_nesting_compiles_or_is_refused_in_each_python(compiled, request):
    # Each CPython found, the running one always (see tooling.pythons).
    found = pythons()
    sources = [(name, source) for name, _, source in compiled if source is not None]
    # Most are compiled: the refusals are the compiler's nesting limit only.
    assert len(sources) > len(compiled) * 0.9
    for version, python in found.items():
        done = subprocess.run([python, "-c", COMPILE_ALL], input=json.dumps(sources),
                              capture_output=True, text=True, check=True)
        assert json.loads(done.stdout) == [], version
    note(request, "deep templates compiled by CPython " + ", ".join(
        f"{version} ({path})" for version, path in found.items()))


def run_source(source, text):
    namespace = runtime(text)
    exec(compile(source, "<template>", "exec"), namespace)
    return namespace["generate_template"]()


def calls(result):
    """Every runtime call in `result`, without recursing (it nests 2000 deep)."""
    stack = [result]
    while stack:
        value = stack.pop()
        if isinstance(value, Stub):
            yield value
            stack.extend(value.args)
        elif isinstance(value, (list, tuple)):
            stack.extend(value)


def test_deep_nestings_run_and_point_at_their_text(compiled):
    # Including ones that no Python could load before.
    checked = 0
    for name, text, source in compiled:
        if source is None or not name.endswith(("x 1", "x 60", "x 199", "x 511", "of 511")):
            continue
        result = run_source(source, text)
        if name.endswith("x 1"):
            check_spans(result, text)
        data = text.encode()
        found = list(calls(result))
        assert any(call.name == "ExprNode" for call in found), name
        for call in found:
            if call.name == "ExprNode":
                start, end = call.args[1]
                assert data[start:end] == b"{{ z }}", name
            elif call.name in ("ComponentNode", "SlotNode", "FillNode"):
                start, end = call.args[1]
                assert data[start:start + 1] == b"<" and data[end - 1:end] == b">", name
        checked += 1
    assert checked > 0


def unflattened(source):
    """The source as one statement: each local name put back in its place."""
    lines = source.split("\n")
    values = {}
    for line in lines[1:]:
        if line.startswith("    _nest"):
            name, value = line[4:].split(" = ", 1)
            values[name] = value
    body = next(line for line in lines if line.startswith("    body = "))
    for name in reversed(list(values)):  # each name is used once, after it is assigned
        follower = "," if name + "," in body else ")"
        body = body.replace(name + follower, values[name] + follower, 1)
    assert "_nest" not in body
    return "def generate_template():\n" + body + "\n    return body\n"


def test_sources_are_split_only_where_python_refuses_them_whole(compiled):
    split = 0
    for name, text, source in compiled:
        if source is None or "    _nest1 = " not in source:
            continue
        split += 1
        with pytest.raises(SyntaxError, match="too many nested parentheses"):
            compile(unflattened(source), name, "exec")
    assert split > 0


def test_the_limit_is_the_compilers():
    # The list of the template and each condition's body are a level each.
    assert compiled_or_refused(nesting(["if"] * (LIMIT - 1))) is not None
    assert compiled_or_refused(nesting(["if"] * LIMIT)) is None
    with pytest.raises(ValueError, match="deeper than 512 levels"):
        tp.compile_template(tp.parse_template(nesting(["markup"] * (LIMIT + 1))))
