"""Differential-test support: runs the parser's test dump tool and turns
CPython's `ast` trees into the same JSON shape.

The dump tool (`python_syntax_dump`, built with the C++ tests) prints for
each expression the tree with byte ranges, the regenerated source and the
tokens, or the rendered syntax error.
"""

import ast
import json
import pathlib
import re
import subprocess

from tooling import find_tool

ROOT = pathlib.Path(__file__).resolve().parent.parent


def find_dump_tool():
    return find_tool("python_syntax_dump", "DRAVO_PYTHON_SYNTAX_DUMP")


def run_dump(tool, sources):
    """Parses every source with the tool; returns one result dict each."""
    data = b"".join(
        str(len(b)).encode() + b"\n" + b for b in (s.encode("utf-8", "surrogatepass") for s in sources)
    )
    out = subprocess.run([tool], input=data, capture_output=True, check=True).stdout
    lines = out.decode("utf-8").splitlines()
    assert len(lines) == len(sources)
    return [json.loads(line) for line in lines]


_LINE_END = re.compile(rb"\r\n?|\n")


class Offsets:
    """Maps CPython's (line, UTF-8 column) positions to byte offsets."""

    def __init__(self, source):
        data = source.encode("utf-8", "surrogatepass")
        # A line ends at "\r\n", "\r" or "\n".
        self.starts = [0] + [m.end() for m in _LINE_END.finditer(data)]

    def __call__(self, line, col):
        return self.starts[line - 1] + col


def _str_value(value):
    if any(0xD800 <= ord(c) <= 0xDFFF for c in value):
        return {"str_cp": [ord(c) for c in value]}
    return {"str": value}


def _constant_value(value):
    if value is None or isinstance(value, bool):
        return value
    if value is Ellipsis:
        return {"ellipsis": ""}
    if isinstance(value, str):
        return _str_value(value)
    if isinstance(value, bytes):
        return {"bytes": value.hex()}
    return {"num": repr(value)}


class Normalizer:
    """CPython `ast` nodes -> the dump tool's JSON shape."""

    SKIP_FIELDS = {"ctx", "type_comment", "annotation", "type_params"}

    def __init__(self, source):
        self.offset = Offsets(source)

    def range(self, node):
        return [
            self.offset(node.lineno, node.col_offset),
            self.offset(node.end_lineno, node.end_col_offset),
        ]

    def node(self, node, in_fstring=False):
        if node is None:
            return None
        name = type(node).__name__
        if name in ("JoinedStr", "TemplateStr"):
            out = {"_": name}
            if not in_fstring:
                out["r"] = self.range(node)
            out["values"] = self.interpolation_values(node.values)
            return out
        if name in ("FormattedValue", "Interpolation"):
            out = {"_": name, "value": self.node(node.value)}
            out["conversion"] = node.conversion
            out["format_spec"] = self.node(node.format_spec, True) if node.format_spec else None
            return out
        out = {"_": name}
        if hasattr(node, "lineno") and not (in_fstring and name == "Constant"):
            out["r"] = self.range(node)
        if name == "Constant":
            out["value"] = _constant_value(node.value)
            if node.kind:
                out["kind"] = node.kind
            return out
        for field, value in ast.iter_fields(node):
            if field in self.SKIP_FIELDS:
                continue
            if isinstance(value, list):
                out[field] = [self.field_value(v) for v in value]
            else:
                out[field] = self.field_value(value)
        return out

    def field_value(self, value):
        if isinstance(value, ast.AST):
            if isinstance(value, (ast.operator, ast.boolop, ast.unaryop, ast.cmpop)):
                return type(value).__name__
            return self.node(value)
        return value

    def interpolation_values(self, values):
        out = []
        for v in values:
            if isinstance(v, ast.Constant):
                if v.value == "":
                    continue
                if out and isinstance(out[-1], str):
                    out[-1] += v.value
                    continue
                out.append(v.value)
            else:
                out.append(self.node(v, True))
        return [{"_": "Constant", "value": _str_value(v)} if isinstance(v, str) else v for v in out]


def normalize_dump(tree):
    """Our dump with number literals replaced by the repr of their value."""
    if isinstance(tree, list):
        return [normalize_dump(t) for t in tree]
    if not isinstance(tree, dict):
        return tree
    if tree.get("_") == "Constant" and isinstance(tree.get("value"), dict) and "num" in tree["value"]:
        tree = dict(tree)
        tree["value"] = {"num": repr(ast.literal_eval(tree["value"]["num"]))}
        return tree
    return {k: normalize_dump(v) for k, v in tree.items()}


def cpython_tree(source):
    """(normalized tree, None) or (None, SyntaxError) for eval-mode parsing."""
    try:
        parsed = ast.parse(source, mode="eval")
    except (SyntaxError, ValueError) as e:
        return None, e
    return Normalizer(source).node(parsed.body), None


def without_ranges(tree):
    if isinstance(tree, list):
        return [without_ranges(t) for t in tree]
    if isinstance(tree, dict):
        return {k: without_ranges(v) for k, v in tree.items() if k != "r"}
    return tree


def reparse_dump(source):
    """CPython's tree of `source` without positions, in the normalized shape
    (wrapped, since a top-level assignment expression is printed without
    parentheses)."""
    wrapped = "(\n" + source + "\n)"
    return without_ranges(Normalizer(wrapped).node(ast.parse(wrapped, mode="eval").body))


def has_template_string(tree):
    """Whether our dump holds a t-string, which CPython before 3.14 cannot
    read."""
    if isinstance(tree, list):
        return any(has_template_string(t) for t in tree)
    if not isinstance(tree, dict):
        return False
    return tree.get("_") == "TemplateStr" or any(has_template_string(v) for v in tree.values())


def mutations(sources, count, seed):
    """`count` distinct near-valid variants of `sources`: one or two random
    insertions, deletions or copies of a few characters each."""
    import random

    pieces = ["a", "1", ".5", "'s'", "f'{a}'", "(", ")", "[", "]", "{", "}", ",", ":", ".",
              "+", "-", "*", "**", "/", "=", ":=", "lambda", "if", "else", "for", "in", "not",
              "is", "await", "yield", "from", "async", "None", "...", "\n", " ", "!", "#",
              "\\", '"', "'", "{{", "}}", "=}", "!r}", ":>{", "0x", "e", "j", "_", "é", "\t"]
    rng = random.Random(seed)
    out = set()
    while len(out) < count:
        s = rng.choice(sources)
        for _ in range(rng.randint(1, 2)):
            i = rng.randint(0, len(s))
            op = rng.random()
            if op < 0.4:
                s = s[:i] + rng.choice(pieces) + s[i:]
            elif op < 0.8:
                s = s[:i] + s[i + rng.randint(1, 3) :]
            else:
                j = rng.randint(0, len(s))
                s = s[:i] + s[j : j + 3] + s[i:]
        if "\x00" not in s:
            out.add(s)
    return sorted(out)


def has_nonname_walrus(tree):
    """Whether our dump holds an assignment expression whose target is not a
    name: accepted on purpose (callers refuse it with their own message)."""
    if isinstance(tree, list):
        return any(has_nonname_walrus(t) for t in tree)
    if not isinstance(tree, dict):
        return False
    if tree.get("_") == "NamedExpr" and tree["target"]["_"] != "Name":
        return True
    return any(has_nonname_walrus(v) for v in tree.values())


def stdlib_expressions(file_stride=1):
    """The source text of every expression (sub-expressions included) in the
    running Python's standard library, without repeats, as CPython's node
    ranges cut them out; with `file_stride` n, only every n-th file."""
    import sysconfig

    root = pathlib.Path(sysconfig.get_paths()["stdlib"])
    files = [p for p in sorted(root.rglob("*.py")) if "site-packages" not in p.parts]
    seen = set()
    out = []
    for path in files[::file_stride]:
        try:
            source = path.read_text(encoding="utf-8")
            tree = ast.parse(source)
        except (SyntaxError, UnicodeDecodeError, ValueError):
            continue
        data = source.encode("utf-8")
        offset = Offsets(source)
        for node in ast.walk(tree):
            if not isinstance(node, ast.expr):
                continue
            start = offset(node.lineno, node.col_offset)
            end = offset(node.end_lineno, node.end_col_offset)
            segment = data[start:end].decode("utf-8")
            if segment not in seen:
                seen.add(segment)
                out.append(segment)
    return out


def cpython_tokens(source):
    """`tokenize`'s tokens as (kind name, start byte, end byte), f-string
    middles left out (CPython places them differently around doubled
    braces). Only for sources without carriage returns."""
    import io
    import tokenize

    lines = source.splitlines(keepends=True) if "\f" not in source else None
    assert "\r" not in source and lines is not None
    starts = Offsets(source).starts
    data_length = len(source.encode("utf-8"))

    def offset(pos):
        line, col = pos
        if line - 1 >= len(lines):
            return data_length
        return starts[line - 1] + len(lines[line - 1][:col].encode("utf-8"))

    return [
        (tokenize.tok_name[t.type], offset(t.start), offset(t.end))
        for t in tokenize.generate_tokens(io.StringIO(source).readline)
        if tokenize.tok_name[t.type] != "FSTRING_MIDDLE"
    ]
