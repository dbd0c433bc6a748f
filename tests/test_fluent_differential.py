"""Differential tests of our Fluent parser against the reference JavaScript
parser, @fluent/syntax 0.19.0 (installed from npm into tests/node).

Both parse the same hand-written and mutated sources; for every source the
entries that are not Junk (kind, id, value, attributes, comments) and the text
covered by Junk must agree. Our side is driven through `fluent_dump`, the
test-only tool of the C++ test build (DRAVO_BUILD_TESTS=ON).

@fluent/syntax departs from the Fluent Syntax 1.0 grammar that we follow in a
few documented ways; the comparison allows for exactly these:

- A broken attribute or a broken placeable on a continuation line: the grammar
  ends the entry before that line and makes the line Junk; @fluent/syntax makes
  the whole entry Junk (and leaves the comment above it standalone).
- A named argument may pass any inline expression for us (the catalog
  compiler must see variables passed by name, to refuse them with its own
  diagnostics); the grammar and @fluent/syntax allow only literals there, so
  they make such an entry Junk.
- At the end of a pattern @fluent/syntax trims CR and LF as well as spaces;
  the grammar trims only spaces.
- A CR that is not part of a CR LF pair is text to the grammar, while
  @fluent/syntax drops it in places; mutants holding one are not compared.
- A comment line of "#" marks alone that ends in CR LF or at the very end of
  the file joins the comment above it in the grammar but not in
  @fluent/syntax; mutants holding one are not compared either.
"""

import json
import pathlib
import random
import subprocess

import pytest
from tooling import require_node, require_tool

ROOT = pathlib.Path(__file__).resolve().parent.parent
NODE_DIR = ROOT / "tests" / "node"
FIXTURES = ROOT / "src" / "fluent" / "testdata" / "fluent-syntax" / "fixtures"


# --- the two parsers ---------------------------------------------------------


@pytest.fixture(scope="module")
def ours():
    dump = require_tool("fluent_dump", "DRAVO_FLUENT_DUMP")

    def parse(sources):
        frames = b"".join(b"%d\n%s" % (len(s.encode()), s.encode())
                          for s in sources)
        out = subprocess.run([str(dump), "--batch"], input=frames,
                             capture_output=True, check=True).stdout
        # One JSON text per line; only "\n" ends a line (U+2028 may not).
        return [json.loads(line) for line in out.decode().split("\n")[:-1]]

    return parse


@pytest.fixture(scope="module")
def reference():
    require_node("@fluent/syntax")
    script = NODE_DIR / "fluent_syntax_parse.cjs"

    def parse(sources):
        out = subprocess.run(["node", str(script)],
                             input=json.dumps(sources).encode(),
                             capture_output=True, check=True).stdout
        return json.loads(out)

    return parse


# --- one shape for both trees ------------------------------------------------
#
# Entries become {"type", ...} dictionaries in the shape of the reference
# tree, without spans; text elements merged, CR LF written as LF, and the
# trailing CR, LF and spaces of a pattern trimmed. Junk entries become ranges
# in UTF-16 code units, which is how JavaScript counts.


def utf16_offset(source, byte_offset):
    return len(source.encode()[:byte_offset].decode().encode("utf-16-le")) // 2


def normalise(node):
    if isinstance(node, list):
        return [normalise(item) for item in node]
    if not isinstance(node, dict):
        return node
    node = {key: normalise(value) for key, value in node.items()
            if key not in ("span", "annotations")}
    if node.get("type") == "TextElement":
        node["value"] = node["value"].replace("\r\n", "\n")
    if node.get("type") == "Pattern":
        elements = []
        for element in node["elements"]:
            if (element["type"] == "TextElement" and elements
                    and elements[-1]["type"] == "TextElement"):
                elements[-1]["value"] += element["value"]
            else:
                elements.append(element)
        if elements and elements[-1]["type"] == "TextElement":
            elements[-1]["value"] = elements[-1]["value"].rstrip(" \r\n")
            if not elements[-1]["value"]:
                elements.pop()
        node["elements"] = elements
    return node


def text(source_text):
    return source_text[0]


def identifier(node):
    return node and {"type": "Identifier", "name": text(node["name"])}


def our_pattern(node):
    if node is None:
        return None
    return {"type": "Pattern", "elements": [
        {"type": "TextElement", "value": text(e["value"])}
        if e["type"] == "TextElement"
        else {"type": "Placeable", "expression": our_expression(e["expression"])}
        for e in node["elements"]]}


def our_arguments(node):
    if node is None:
        return None
    return {"type": "CallArguments",
            "positional": [our_expression(e) for e in node["positional"]],
            "named": [{"type": "NamedArgument", "name": identifier(a["name"]),
                       "value": our_expression(a["value"])}
                      for a in node["named"]]}


def our_expression(node):
    if "selector" in node:
        return {"type": "SelectExpression",
                "selector": our_expression(node["selector"]),
                "variants": [{"type": "Variant",
                              "key": our_expression(v["key"]),
                              "value": our_pattern(v["value"]),
                              "default": v["default"]}
                             for v in node["variants"]]}
    kind = node["type"]
    if kind in ("StringLiteral", "NumberLiteral"):
        return {"type": kind, "value": text(node["value"])}
    if kind == "Identifier":
        return identifier(node)
    if kind == "Placeable":
        return {"type": kind, "expression": our_expression(node["expression"])}
    shaped = {"type": kind, "id": identifier(node["id"])}
    if kind in ("MessageReference", "TermReference"):
        shaped["attribute"] = identifier(node["attribute"])
    if kind in ("FunctionReference", "TermReference"):
        shaped["arguments"] = our_arguments(node["arguments"])
    return shaped


def our_comment(node):
    return node and {"type": "Comment",
                     "content": "\n".join(text(line) for line in node["content"])}


def our_entries(source, dump):
    """(start, end, entry) for each entry; Messages and Terms start at their id."""
    entries = []
    for entry in dump["body"]:
        kind = entry["type"]
        if kind == "Junk":
            _, start, end = entry["content"]
            entries.append((start, end, {"type": "Junk"}))
        elif kind in ("Message", "Term"):
            node = entry["node"]
            start = node["id"]["name"][1] - (kind == "Term")
            entries.append((start, entry["span"][1], {
                "type": kind, "id": identifier(node["id"]),
                "value": our_pattern(node["value"]),
                "attributes": [{"type": "Attribute", "id": identifier(a["id"]),
                                "value": our_pattern(a["value"])}
                               for a in node["attributes"]],
                "comment": our_comment(node["comment"])}))
        else:
            entries.append((entry["span"][0], entry["span"][1],
                            {"type": kind, "content": our_comment(
                                entry["content"])["content"]}))
    return [(utf16_offset(source, s), utf16_offset(source, e), normalise(n))
            for s, e, n in entries]


def reference_entries(resource):
    entries = []
    for entry in resource["body"]:
        start = entry["span"]["start"]
        if entry["type"] in ("Message", "Term"):
            start = entry["id"]["span"]["start"] - (entry["type"] == "Term")
        shaped = {"type": "Junk"} if entry["type"] == "Junk" else normalise(entry)
        entries.append((start, entry["span"]["end"], shaped))
    return entries


def merge(ranges):
    merged = []
    for start, end in sorted(ranges):
        if merged and start <= merged[-1][1]:
            merged[-1][1] = max(merged[-1][1], end)
        else:
            merged.append([start, end])
    return merged


def passes_non_literal_by_name(node):
    if isinstance(node, list):
        return any(passes_non_literal_by_name(item) for item in node)
    if not isinstance(node, dict):
        return False
    if (node.get("type") == "NamedArgument"
            and node["value"]["type"] not in ("StringLiteral", "NumberLiteral")):
        return True
    return any(passes_non_literal_by_name(value) for value in node.values())


def compare(source, our_dump, reference_resource):
    """Returns None when the parses agree, else a description."""
    mine = our_entries(source, our_dump)
    theirs = reference_entries(reference_resource)
    their_junk = merge((s, e) for s, e, n in theirs if n["type"] == "Junk")
    their_junk_ends = {s: e for s, e, n in theirs if n["type"] == "Junk"}

    def inside_their_junk(start, end):
        return any(s <= start and end <= e for s, e in their_junk)

    # Entries of ours that @fluent/syntax makes Junk (see the module
    # docstring): one followed by a broken continuation line, which it
    # swallows too, and one that passes a non-literal by name.
    kept, my_junk = [], []
    for i, (start, end, node) in enumerate(mine):
        if node["type"] == "Junk":
            my_junk.append((start, end))
            continue
        following = mine[i + 1] if i + 1 < len(mine) else None
        swallowed = None
        if node["type"] in ("Message", "Term"):
            if passes_non_literal_by_name(node) and start in their_junk_ends:
                # Their Junk may break where a line of our entry starts.
                swallowed = (start, max(e for s, e in their_junk_ends.items()
                                        if start <= s < end))
            elif (following and following[2]["type"] == "Junk"
                  and inside_their_junk(start, following[1])):
                swallowed = (start, following[0])
        if swallowed:
            my_junk.append(swallowed)
            if node["comment"]:
                kept.append({"type": "Comment",
                             "content": node["comment"]["content"]})
            continue
        kept.append(node)

    entries = [n for s, e, n in theirs if n["type"] != "Junk"]
    if kept != entries:
        for a, b in zip(kept + [None] * len(entries), entries + [None] * len(kept)):
            if a != b:
                return f"entries differ:\n  ours: {a}\n  reference: {b}"
    if merge(my_junk) != their_junk:
        return f"junk differs: ours {merge(my_junk)}, reference {their_junk}"
    return None


def assert_agree(sources, ours, reference):
    failures = []
    for source, mine, theirs in zip(sources, ours(sources), reference(sources)):
        problem = compare(source, mine, theirs)
        if problem:
            failures.append(f"{source!r}\n{problem}")
    assert not failures, f"{len(failures)} sources differ:\n" + "\n\n".join(failures[:5])


# --- inputs ------------------------------------------------------------------

HAND_WRITTEN = [
    "",
    "key = Value",
    "key = Value\n",
    "key =\n    Multi\n      line\n\n    value\n",
    "key = { $var } and { -term } and { msg.attr } and { \"str\" } { 42 }\n",
    "-term = Term\n    .gender = masculine\n",
    "key =\n    .title = Only an attribute\n",
    "key = { $n ->\n    [one] One\n    [-1.5] Odd\n   *[other] { $n } many\n}\n",
    "key = { NUMBER($n, minimumFractionDigits: 2) } { -t(case: \"gen\") }\n",
    "key = { FUN(1, \"a\", msg, -term, $v, OTHER(), { 1 }) }\n",
    "key = { { { \"nested\" } } }\n",
    "key = { -term.attr ->\n   *[a] A\n}\n",
    "key = \"quoted\\u0041\" { \"\\\\ \\\" \\u00e9 \\U01F602\" }\n",
    "# Comment\nkey = attached\n\n# Standalone\n\n## Group\n\n### Resource\n",
    "# one\n#\n# three\n-term = T\n",
    "key = Value\r\n    continued\r\n\r\n    .attr = A\r\n",
    "ünïcödé = junk\nkey = after junk\n",
    "key = {\nnext = ok\n",
    "key = { $x ->\n *[a] A\n *[b] B\n}\nnext = ok\n",
    "key = { msg() }\nkey = { Fun() }\nkey = { -t.a }\nkey = { msg -> \n *[a] A\n}\n",
    "key = { FUN(a: 1, a: 2) }\nkey = { FUN(a: 1, 2) }\nkey = { FUN(1,,) }\n",
    "key = {\"unterminated}\nkey = {\"\\q\"}\nkey = }\n",
    "  indented = no\n\tkey = tab\nkey\t= tab\n#nospace\n",
    "key = a { $b } c\n    { $d }\n{ $e } f\n",
    "key = 😂 é {\"😂\"}\n😂 = junk\n",
    "key =\n    { $a }\n\n\n    { $b }\n",
    "key = Value\n    .a = A\n    .b = { $b }\n\n.dangling = x\n",
    "# c\nkey = { NUMBER($n, profile: $p) }\n\nnext = { -t(case: msg) }\n",
    "key = { F(x: { 1 }, y: OTHER()) }\nkey = { F(a:b) } { $c }\n",
    "\ufeffkey = byte order mark\n",
    "key = a\x00b {\"\x00\"}\nkey = a\u2028b\u0085c\n",
    "key = { 1 -> \n *[1.0] a\n [-0] b\n}\n",
]

MUTATION_TOKENS = ["{", "}", "[", "]", "*", ".", "-", "$", "\"", "\\", "\n",
                   "\r\n", " ", "    ", "#", "=", ":", ",", "(", ")", "->",
                   "\t", "x", "1", "é", "😂"]


def mutate(source, rng):
    for _ in range(rng.randint(1, 3)):
        if not source:
            break
        at = rng.randrange(len(source))
        roll = rng.random()
        if roll < 0.35:
            source = source[:at] + source[at + 1:]
        elif roll < 0.75:
            source = source[:at] + rng.choice(MUTATION_TOKENS) + source[at:]
        else:
            lines = source.split("\n")
            lines.insert(rng.randrange(len(lines)), rng.choice(lines))
            source = "\n".join(lines)
    lines = source.split("\n")
    first = rng.randrange(len(lines))
    return "\n".join(lines[first:first + rng.randint(1, 12)])


def comparable(source):
    if "\r" in source.replace("\r\n", ""):
        return False
    lines = source.split("\n")
    for number, line in enumerate(lines):
        marks = line.removesuffix("\r")
        ends_oddly = line.endswith("\r") or number == len(lines) - 1
        if marks and set(marks) == {"#"} and ends_oddly:
            return False
    return True


def fixture_sources():
    sources = []
    for path in sorted(FIXTURES.glob("*.ftl")):
        source = path.read_bytes().decode()
        if path.stem == "crlf":
            source = source.replace("\n", "\r\n")
        sources.append(source)
    return sources


# --- tests -------------------------------------------------------------------


def test_hand_written_sources_agree(ours, reference):
    assert_agree(HAND_WRITTEN, ours, reference)


def test_fixture_sources_agree(ours, reference):
    assert_agree(fixture_sources(), ours, reference)


def test_mutated_sources_agree(ours, reference):
    rng = random.Random(20261212)
    seeds = fixture_sources() + HAND_WRITTEN
    mutants = []
    while len(mutants) < 3000:
        mutant = mutate(rng.choice([s for s in seeds if s]), rng)
        if comparable(mutant):
            mutants.append(mutant)
    assert_agree(mutants, ours, reference)


def test_comparison_notices_a_difference(ours, reference):
    # The comparison itself must not be blind: a different value is caught.
    source = "key = one\n"
    mine = ours([source])[0]
    theirs = reference(["key = two\n"])[0]
    assert compare(source, mine, theirs) is not None
