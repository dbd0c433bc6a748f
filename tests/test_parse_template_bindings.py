"""parse_template: loops, conditions, fill data and the variable scope checks."""
import re

import pytest

from test_parse_template_helpers import failure, first_attr, first_node, inner, names, tok, tp

Kind = tp.HtmlAttrKind
parse_template = tp.parse_template

EACH = 13  # offset of the value in "<d-for each='...'>"


def loop(each):
    """(loop variables, used variables) of a d-for clause, relative to the clause."""
    node = first_node(f"<d-for each='{each}'></d-for>")
    attr = node.start_tag.attrs[0]
    assert attr.kind == Kind.Expression
    rel = lambda t: (t.content, t.start_index - EACH, t.end_index - EACH, t.line_col[0],
                     t.line_col[1] - (EACH if t.line_col[0] == 1 else 0))
    return [rel(t) for t in node.introduced_variables], [rel(t) for t in attr.used_variables]


@pytest.mark.parametrize("each,loop_variables,used", [
    ("item in items", [("item", 0, 4, 1, 1)], [("items", 8, 13, 1, 9)]),
    ("x in range(3) for y in range(x) if x > y",
     [("x", 0, 1, 1, 1), ("y", 18, 19, 1, 19)],
     [("range", 5, 10, 1, 6), ("range", 23, 28, 1, 24)]),
    ("a in b\n  for c in d", [("a", 0, 1, 1, 1), ("c", 13, 14, 2, 7)],
     [("b", 5, 6, 1, 6), ("d", 18, 19, 2, 12)]),
    ("é in ys", [("é", 0, 2, 1, 1)], [("ys", 6, 8, 1, 6)]),
])
def test_loop_clauses(each, loop_variables, used):
    assert loop(each) == (loop_variables, used)


def test_loop_targets_and_scoping():
    got_loop, got_used = loop("key, (a, *rest) in rows")
    assert [v[0] for v in got_loop] == ["key", "a", "rest"]
    assert [v[0] for v in got_used] == ["rows"]
    got_loop, got_used = loop("x in xs for y in x.items() if y and z")
    assert [v[0] for v in got_used] == ["xs", "z"]
    # The first iterable is read before the loop names are bound, so "x in x"
    # reads x from the context, which the loop variable then shadows.
    with pytest.raises(SyntaxError, match="variable name is already taken"):
        loop("x in x")


@pytest.mark.parametrize("each,message", [
    ("() in rows", "Tag '<d-for>' 'each' attribute: each 'for ... in ...' clause must have at "
                   "least one loop variable."),
    ("[a, b] in rows", "Invalid expression type in loop variable: expected variable name, tuple, "
                       "or starred expression, but found: Discriminant(29)"),
    ("row.x in rows", "Invalid expression type in loop variable: expected variable name, tuple, "
                      "or starred expression, but found: Discriminant(25)"),
    ("rows[0] in rows", "Invalid expression type in loop variable: expected variable name, "
                        "tuple, or starred expression, but found: Discriminant(26)"),
    ("x in a) + (b", "Tag '<d-for>' 'each' attribute must be a comprehension expression (e.g., "
                     "'target in iterable' or 'x in range(3) for y in range(2) if x > y')."),
])
def test_loop_clause_failures(each, message):
    assert failure(f"<d-for each='{each}'></d-for>") == (
        "Failed to parse 'each' attribute: " + message, EACH, EACH + len(each))


@pytest.mark.parametrize("each", ["x in", "", "x in (yield y)"])
def test_loop_clause_language_failures(each):
    message, start, end = failure(f"<d-for each='{each}'></d-for>")
    assert message.startswith("Failed to parse 'each' attribute: ")
    assert (start, end) == (EACH, EACH + len(each))


@pytest.mark.parametrize("source,message,start,end", [
    ("<d-for></d-for>", "Tag '<d-for>' must have an 'each' attribute.", 0, 7),
    ("<d-for each></d-for>", "Tag '<d-for>' attribute 'each' must have a value.", 7, 11),
    ("<d-for each='x, x in pairs'></d-for>",
     "Cannot define variable 'x' more than once in a '<d-for>' clause. Use a distinct name for "
     "each loop target.", 16, 17),
    ("<d-for each='x in a for x in b'></d-for>",
     "Cannot define variable 'x' more than once in a '<d-for>' clause. Use a distinct name for "
     "each loop target.", 24, 25),
    ("<d-if d-bind='attrs'></d-if>",
     "'d-bind' is not supported directly on '<d-if>'. Put the spread on an element or component "
     "inside it, or write control flow on the spread host (for example, "
     "'<div d-if=\"...\" d-bind=\"...\">').", 6, 20),
    ("<d-if cond='a +'></d-if>", None, 12, 15),
])
def test_structural_failures(source, message, start, end):
    got = failure(source)
    if message is None:
        assert got[0].startswith("Failed to parse expression: Parse error: ")
        assert got[1:] == (start, end)
    else:
        assert got == (message, start, end)


def test_generic_loop_and_condition_attributes():
    li = first_node("<li d-for='row in rows' title=row.name></li>")
    assert names(li.introduced_variables) == ["row"]
    assert names(li.start_tag.attrs[0].used_variables) == ["rows"]
    assert names(li.used_variables) == ["rows"]   # the for-host's own attribute reads row
    cond = first_attr("<d-if cond='user.active  # on'></d-if>")
    assert cond.kind == Kind.Expression and names(cond.used_variables) == ["user"]
    assert [c.value.content for c in cond.comments] == [" on"]
    assert first_attr("<div cond='x'></div>").kind == Kind.Static
    for source in ["<d-card><d-fill d-bind='attrs'></d-fill></d-card>", "<div d-bind='attrs'></div>"]:
        parse_template(source)


def fill(data_attrs):
    # A fill needs a slot name; it goes last so that the attributes under test come first.
    node = inner(first_node(f"<d-card><d-fill {data_attrs} name='s'></d-fill></d-card>")
                 .body.elements[0])
    return node


def test_fill_data_plain_and_destructured():
    node = fill("data='row'")
    p = node.start_tag.attrs[0].fill_data_pattern
    assert (p.token.content, p.whole.content, p.fields, p.rest) == ("row", "row", [], None)
    assert names(node.introduced_variables) == ["row"]

    node = first_node("<d-fill data='{ a, b as c, **rest }' name='s'></d-fill>"
                      .join(["<d-card>", "</d-card>"]))
    node = inner(node.body.elements[0])
    p = node.start_tag.attrs[0].fill_data_pattern
    assert [(f.source.content, f.target.content) for f in p.fields] == [("a", "a"), ("b", "c")]
    assert p.rest.content == "rest" and p.whole is None
    assert names(node.introduced_variables) == ["a", "c", "rest"]
    # "<d-card><d-fill data='" puts the value at offset 22, column 23.
    assert tok(p.fields[0].source) == ("a", 24, 25, 1, 25)


@pytest.mark.parametrize("attrs,introduced", [
    ("fallback='fb' data='{ a }'", ["fb", "a"]),
    ("data='{ a }' fallback='fb'", ["a", "fb"]),
    ("data='x' d-bind='spread'", []),
    ("d-bind='spread' data='x'", ["x"]),
])
def test_fill_introduced_order(attrs, introduced):
    assert names(fill(attrs).introduced_variables) == introduced


def test_fill_pattern_kept_after_spread():
    assert fill("data='x' d-bind='spread'").start_tag.attrs[0].fill_data_pattern.whole.content == "x"


INVALID = ("Invalid <d-fill> data binding. Use a variable name or one-level destructuring such "
           "as '{ root_attrs, table_attrs as inner_table_attrs, **rest }'.")


@pytest.mark.parametrize("data,message,name", [
    ("{ **rest, a }", "The '**rest' binding must be the last item in a <d-fill> data binding.",
     "rest"),
    ("{ a, a as b }", "Cannot read slot-data field 'a' more than once in a <d-fill> data binding.",
     "a"),
    ("{ a as x, b as x }", "Cannot define variable 'x' more than once in a <d-fill> data binding.",
     "x"),
    ("{ rest, **rest }", "Cannot define variable 'rest' more than once in a <d-fill> data binding.",
     "rest"),
    ("{ a as x, b as ｘ }",
     "Cannot define variable 'ｘ' more than once in a <d-fill> data binding.", "ｘ"),
    ("{ a, ａ }", "Cannot define variable 'ａ' more than once in a <d-fill> data binding.", "ａ"),
    ("class", '<d-fill> data bindings require valid Python identifiers, got "class".', "class"),
    ("None", '<d-fill> data bindings require valid Python identifiers, got "None".', "None"),
    ("{ a as if }", '<d-fill> data bindings require valid Python identifiers, got "if".', "if"),
    ("a.b", INVALID, None),
    ("", INVALID, None),
])
def test_fill_data_failures(data, message, name):
    source = f"<d-card><d-fill data='{data}'></d-fill></d-card>"
    value = source.index("data='") + 6
    got = failure(source)
    if name is None:
        assert got == (message, value, value + len(data.encode()))
    else:
        last = [m.start() for m in re.finditer(rf"(?<!\w){name}(?!\w)", data)][-1]
        start = value + len(data[:last].encode())
        assert got == (message, start, start + len(name.encode()))


# --- used variables and definitions ----------------------------------------------------

def test_used_variables_of_a_loop():
    t = parse_template("<d-for each='x in xs'>{{ x }}{{ y }}{{ y }}</d-for>")
    node = inner(t.elements[0])
    assert names(node.used_variables) == ["y", "y", "xs"]    # body first, duplicates kept
    assert names(node.body.used_variables) == ["x", "y", "y"]
    assert names(t.used_variables) == ["y", "y", "xs"]


@pytest.mark.parametrize("source,ok", [
    ("<d-for each='x in a'></d-for><d-for each='x in b'></d-for>", True),
    ("<d-for each='x in a'><d-for each='x in b'></d-for></d-for>", False),
    ("<p>{{ x }}</p><ul><li d-for='x in xs'></li></ul>", False),
    ("<li d-for='x in xs' d-if='x'></li>", False),    # a condition's read is the template's
    ("<li d-for='x in xs' title='x' d-class='x'></li>", True),
    ("{{ ｘ }}<d-for each='x in xs'></d-for>", False),  # NFKC-equal names
    # A name leaves the scope with its element: siblings may bind it again.
    ("<d-for each='a in b'><d-for each='x in a'></d-for><d-for each='x in a'></d-for></d-for>",
     True),
    ("<d-for each='x in xs'><d-for each='y in x'><d-for each='x in y'></d-for></d-for></d-for>",
     False),
])
def test_definition_scopes(source, ok):
    if ok:
        parse_template(source)
    else:
        with pytest.raises(SyntaxError, match="variable name is already taken"):
            parse_template(source)


def test_shadowing_message_location():
    assert failure("{{ x }}<d-for each='x in xs'></d-for>") == (
        "Cannot define variable 'x' in tag '<d-for>' - variable name is already taken. Variable "
        "shadowing is not allowed, use a different name.", 20, 21)


def test_repeated_definition_in_one_element():
    source = "<d-card><d-fill data='{ a as x }' fallback='x' name='s'></d-fill></d-card>"
    start = source.rindex("x")
    assert failure(source) == (
        "Cannot define variable 'x' more than once in tag '<d-fill>'. Use a distinct name for "
        "each binding.", start, start + 1)


@pytest.mark.parametrize("source,reads,comments,introduced", [
    # A loop attribute reads what its clause's iterables read, not its target;
    # its comments are those of the value.
    ("<p d-for='x in xs  # rows' d-class='x.css'>{{ x }}</p>",
     {"d-for": [("xs", 15, 17, 1, 16)], "d-class": [("x", 36, 37, 1, 37)]},
     {"d-for": [("# rows", 19, 25, 1, 20)], "d-class": []},
     [("x", 10, 11, 1, 11)]),
    ("<d-card d-for='(a, b) in pairs(xs)'>{{ b }}</d-card>",
     {"d-for": [("pairs", 25, 30, 1, 26), ("xs", 31, 33, 1, 32)]},
     {"d-for": []},
     [("a", 16, 17, 1, 17), ("b", 19, 20, 1, 20)]),
])
def test_repeated_loop_attributes_read_alike(source, reads, comments, introduced):
    # The same line three times: each text is met for the first, second and
    # third time, and every copy answers as the first, one line further.
    tree = parse_template("\n".join([source] * 3))
    nodes = [inner(e) for e in tree.elements if hasattr(inner(e), "start_tag")]
    assert len(nodes) == 3
    for i, node in enumerate(nodes):
        shift = lambda t: (t[0], t[1] + i * (len(source) + 1), t[2] + i * (len(source) + 1),
                           t[3] + i, t[4])
        attrs = node.start_tag.attrs
        assert {a.key.content: [tok(t) for t in a.used_variables] for a in attrs} == {
            key: [shift(t) for t in value] for key, value in reads.items()}
        assert {a.key.content: [tok(c.token) for c in a.comments] for a in attrs} == {
            key: [shift(t) for t in value] for key, value in comments.items()}
        assert [tok(t) for t in node.introduced_variables] == [shift(t) for t in introduced]
        assert [tok(t) for t in node.used_variables] == [shift(t) for t in reads["d-for"]]
