"""parse_template: the entry, languages, diagnostics and the tree builder."""
import pytest

from test_parse_template_helpers import failure, first_node, inner, names, parse_error, tok, tp

parse_template = tp.parse_template

UNKNOWN = "Unknown language: '{}'. Supported: python, js, php, go, rust"


# --- entry and languages ---------------------------------------------------------------

@pytest.mark.parametrize("lang", ["Python", "", " python", "py"])
def test_unknown_language(lang):
    err = parse_error("<p></p>", exc=ValueError, lang=lang)
    assert str(err) == UNKNOWN.format(lang)
    assert not hasattr(err, "diagnostic")


def test_language_aliases_and_default():
    source = "<div d-if='a'>{{ b }}</div>"
    assert parse_template(source) == parse_template(source, "python") == parse_template(source, lang=None)
    assert parse_template("<p>x</p>", lang="js") == parse_template("<p>x</p>", lang="javascript")


def test_argument_checks_run_before_the_language():
    with pytest.raises(TypeError, match="user_rules"):
        parse_template("x", "Python", {"a": 1})
    with pytest.raises(TypeError, match="user_rules"):
        parse_template("x", None, ["a"])
    with pytest.raises(TypeError, match="input"):
        parse_template(b"x")
    with pytest.raises(TypeError, match="lang"):
        parse_template("x", 3)
    for args in [("\ud800",), ("x", "\ud800"), ("x", None, {"\ud800": tp.TagRules(None, [], None, [], {})})]:
        with pytest.raises(UnicodeEncodeError):
            parse_template(*args)

    class Str(str):
        pass

    class Dict(dict):
        pass

    assert parse_template(Str("<p></p>"), Str("python"), Dict()) == parse_template("<p></p>")
    assert parse_template("<p></p>", user_rules={}) == parse_template("<p></p>")
    rules = {"d-card": tp.TagRules(None, [], None, [], {})}
    assert parse_template("<d-card></d-card>", user_rules=rules).elements


def test_empty_template():
    t = parse_template("")
    assert (t.elements, t.comments, t.used_variables, t.slots) == ([], [], [], [])


LANGUAGE_FAILURES = [
    ("php", "PHP expression parsing is not yet implemented",
     "PHP foreach loop variable extraction is not yet implemented"),
    ("js", "JavaScript/TypeScript expression parsing is not yet implemented",
     "JavaScript for-loop variable extraction is not yet implemented"),
    ("go", "Go expression parsing is not yet implemented. Expressions use Expr or CEL-Go syntax, "
           "not raw Go code.",
     "Go for-loop variable extraction is not yet implemented. Expressions use Expr or CEL-Go "
     "syntax, not raw Go code."),
    ("rust", "Rust expression parsing is not yet implemented. Expressions use CEL-Rust, fasteval, "
             "or evalexpr syntax, not raw Rust code.",
     "Rust for-loop variable extraction is not yet implemented. Expressions use CEL-Rust, "
     "fasteval, or evalexpr syntax, not raw Rust code."),
]


@pytest.mark.parametrize("lang,expression,loop", LANGUAGE_FAILURES)
def test_unimplemented_languages(lang, expression, loop):
    plain = "<div class='a'><d-card title='t'>text</d-card></div>"
    assert parse_template(plain, lang=lang) == parse_template(plain)
    assert failure("<p>{{ x }}</p>", lang=lang) == (
        "Failed to parse expression: " + expression, 6, 8)
    assert failure("<d-for each='x in xs'></d-for>", lang=lang) == (
        "Failed to parse 'each' attribute: " + loop, 13, 20)


# --- diagnostics -----------------------------------------------------------------------

def test_mismatched_tags_message_and_diagnostic():
    err = parse_error("<div><span></div>")
    assert str(err) == (
        "Parse error:  --> 1:12\n"
        "  |\n"
        "1 | <div><span></div>\n"
        "  |            ^----^\n"
        "  |\n"
        "  = Mismatched tags: expected closing tag '</span>', found '</div>'")
    d = err.diagnostic
    assert d.message == str(err)
    assert d.code == "dravo.parse.syntax"
    assert (d.start_index, d.end_index, d.start_line, d.start_column, d.end_line, d.end_column) == (
        11, 17, 1, 12, 1, 18)


def test_grammar_failure_at_a_position():
    err = parse_error("<p>\n<div")
    assert str(err) == (
        "Parse error:  --> 2:5\n"
        "  |\n"
        "2 | <div\n"
        "  |     ^---\n"
        "  |\n"
        "  = Failed to parse template: expected template_comment")
    d = err.diagnostic
    assert (d.start_index, d.end_index, d.start_line, d.start_column, d.end_line, d.end_column) == (
        8, 8, 2, 5, 2, 5)


@pytest.mark.parametrize("source,line,column", [
    ("é</p>", 1, 2),                 # columns count characters
    ("<div>\n</p>", 2, 1),
    ("<div>\r\n</p>", 2, 1),         # CR LF numbers lines like LF
    ("<div>\r</p>", 1, 7),           # a lone CR does not start a line
    ("a\n\n{{ x }}\r</p>", 3, 9),
])
def test_lines_end_at_lf(source, line, column):
    d = parse_error(source).diagnostic
    assert (d.start_line, d.start_column) == (line, column)


# Inside an expression the sandbox counts lines, and it ends them at LF, CR LF
# and a lone CR alike; the template keeps the positions it reports.
@pytest.mark.parametrize("source,index,names_at,comments_at", [
    ("{{ a +\rb }}", 0, [(1, 4), (2, 1)], []),
    ("{{ a +\r\nb }}", 0, [(1, 4), (2, 1)], []),
    ("x\n{{ a +\nb }}", 1, [(2, 4), (3, 1)], []),
    ("x\n{{ a +\rb }}", 1, [(2, 4), (3, 1)], []),
    ("{{ a\r# c\n}}", 0, [(1, 4)], [("# c", 5, 8, 2, 1), (" c", 6, 8, 2, 2)]),
    ("{{ a\r\n# c\n}}", 0, [(1, 4)], [("# c", 6, 9, 2, 1), (" c", 7, 9, 2, 2)]),
    ("{{ # a\r# c\nb }}", 0, [(3, 1)], [("# a", 3, 6, 1, 4), (" a", 4, 6, 1, 5),
                                     ("# c", 7, 10, 2, 1), (" c", 8, 10, 2, 2)]),
])
def test_expression_positions_follow_the_sandboxs_lines(source, index, names_at, comments_at):
    expr = inner(parse_template(source).elements[index])
    assert [tok(t)[3:] for t in expr.used_variables] == names_at
    assert [tok(t) for c in expr.comments for t in (c.token, c.value)] == comments_at


# --- tree building ---------------------------------------------------------------------

@pytest.mark.parametrize("source,message,start,end", [
    ("<div><p>text", "Unclosed tag <p>: expected </p> before end of template", 5, 8),
    ("</p>", "Unexpected closing tag '</p>': no matching opening tag", 0, 4),
    ("<br></br>", "Unexpected closing tag '</br>': no matching opening tag", 4, 9),
    ("<div></br></div>", "Mismatched tags: expected closing tag '</div>', found '</br>'", 5, 10),
    ("<aé></aÉ>", "Mismatched tags: expected closing tag '</aé>', found '</aÉ>'", 5, 11),
    ("<div a=1></div b=2>", "html_end_tag must not contain any attributes", 15, 18),
    ("<d-raw>text", "Tag name 'd-raw' is reserved and cannot be used as a regular HTML tag. "
                    "Use the special syntax instead.", 1, 6),
    ("<d-raw/>", "Tag name 'd-raw' is reserved and cannot be used as a regular HTML tag. "
                 "Use the special syntax instead.", 1, 6),
])
def test_tree_failures(source, message, start, end):
    assert failure(source) == (message, start, end)


def test_names_match_ascii_case_insensitively():
    node = first_node("<DIV><Span></sPAN></div>")
    assert node.start_tag.name.content == "DIV" and node.end_tag.name.content == "div"
    assert inner(node.body.elements[0]).end_tag.name.content == "sPAN"


@pytest.mark.parametrize("source", ["<br>", "<BR>", "<img src=x>", "<input/>", "<d-card />"])
def test_void_and_self_closing_nodes(source):
    node = first_node(source)
    assert isinstance(node, tp.Node.SelfClosing)
    assert node.start_tag.is_self_closing == source.endswith("/>")


def test_nesting_and_tokens():
    t = parse_template("<ul>\n  <li>{{ a }}</li>\n</ul>")
    ul = inner(t.elements[0])
    assert tok(ul.start_tag.token) == ("<ul>", 0, 4, 1, 1)
    assert tok(ul.end_tag.token) == ("</ul>", 24, 29, 3, 1)
    text, li, tail = (inner(e) for e in ul.body.elements)
    assert tok(text.token) == ("\n  ", 4, 7, 1, 5)
    assert tok(li.start_tag.token) == ("<li>", 7, 11, 2, 3)
    expr = inner(li.body.elements[0])
    assert tok(expr.token) == ("{{ a }}", 11, 18, 2, 7)
    assert tok(expr.value) == ("a ", 14, 16, 2, 10)
    assert [tok(v) for v in expr.used_variables] == [("a", 14, 15, 2, 10)]
    assert tok(tail.token) == ("\n", 23, 24, 2, 19)
    assert names(t.used_variables) == ["a"]


def _tokens(record):
    """Every token of a parsed record, at any depth."""
    if isinstance(record, tp.Token):
        yield record
    elif isinstance(record, list):
        for item in record:
            yield from _tokens(item)
    elif hasattr(record, "_0"):  # an element or a node: its variant
        yield from _tokens(record._0)
    elif any(getattr(tp, kind.__name__, None) is kind for kind in type(record).__mro__[:-1]):
        for field in dir(record):
            if not field.startswith("_") and not field[0].isupper():
                yield from _tokens(getattr(record, field))


def _place(source, index):
    """(line, column) of a UTF-8 byte offset: lines end at LF, columns count characters."""
    before = source.encode()[:index].decode()
    return before.count("\n") + 1, len(before) - before.rfind("\n")


def _generated(seed):
    import random
    r = random.Random(seed)
    space = lambda: r.choice([" ", "\n  ", "  ", "\t", " {# c #} "])
    value = lambda: r.choice(['"a"', "'é ü'", '"\nx"', "b", '""', '"{{ q }}"', "'x\ny'"])
    def attrs(depth):
        out = []
        for _ in range(r.randint(0, 3)):
            kind = r.randrange(5)
            if kind == 0:
                out.append(r.choice(["class", "id", ":a", "hidden"]) + "=" + value())
            elif kind == 1:
                out.append(r.choice(["d-if", "d-title", "#d-key"]) + '="' + r.choice(["x", "y.z", "f(é)"]) + '"')
            elif kind == 2 and depth < 2:
                out.append("d-h='<>" + body(depth + 1).replace("'", '"') + "</>'")
            elif kind == 3:
                out.append("hidden")
            else:
                out.append('d-for="v in vs"')
        return "".join(space() + a for a in out)
    def body(depth):
        parts = []
        for _ in range(r.randint(0, 4)):
            kind = r.randrange(5)
            name = r.choice(["div", "span", "Pé", "x-a"])
            if kind == 0 and depth < 3:
                parts.append(f"<{name}{attrs(depth)}>{body(depth + 1)}</{name}{r.choice(['', ' ', chr(10)])}>")
            elif kind == 1:
                parts.append(f"<{r.choice(['br', 'img'])}{attrs(depth)}{r.choice(['>', '/>'])}")
            elif kind == 2:
                parts.append("{{ " + r.choice(["a", "b.c", "é + d"]) + " }}")
            elif kind == 3:
                parts.append(r.choice(["text", "é\n", "\n\n  ", "{# n #}", "<!-- h -->"]))
            else:
                parts.append(f"<{name}{attrs(depth)}/>")
        return "".join(parts)
    return body(0)


# Tokens whose places are worked out from another token (a tag's name from
# the tag, an attribute's name and unquoted value from the attribute) must
# agree with the source as much as those the line index finds.
@pytest.mark.parametrize("source", [
    '<div a="xé" b=\'é\'>é <span\n  c="1"\n>{{ y }}</span\n></div>\n',
    "<x-a d-h='<><b x=\"1\">{{ z }}</b></>' d-m=\" <i>{{ q }}</i>\n<br>\"/>",
    'é\n  <p\n  x="\ny"  z=\'\' #d-key="k">t</P\n>',
    "<d-card d-h='<>\n<b c=\"é\">{{ w }}</b></>'></d-card>",
] + [_generated(seed) for seed in range(150)])
def test_every_token_views_its_place(source):
    try:
        tree = parse_template(source)
    except (SyntaxError, ValueError):
        return  # the generator writes some templates the checks refuse
    data = source.encode()
    for token in _tokens(tree):
        assert data[token.start_index:token.end_index].decode() == token.content, token
        assert tuple(token.line_col) == _place(source, token.start_index), token


def test_comment_routing():
    t = parse_template("{# top #}<div {# attr #} a=1>{# body #}<!-- html -->{{ x # py\n}}"
                       "</div {# end #}>")
    # Template comments between elements first, then those of the nodes.
    assert [c.value.content for c in t.comments] == [
        " top ", " body ", " html ", " py", " end ", " attr "]
    div = inner(t.elements[0])
    assert [c.value.content for c in div.start_tag.comments] == [" attr "]
    assert [c.value.content for c in div.end_tag.comments] == [" end "]
    # Node comments: body, end tag, attributes, start tag; template comments
    # written between elements belong to the root only.
    assert [c.value.content for c in div.comments] == [" html ", " py", " end ", " attr "]
    html_comment = inner(div.body.elements[0])
    assert isinstance(html_comment, tp.Text) and html_comment.token.content == "<!-- html -->"
    body_comment = div.comments[0]
    assert tok(body_comment.token) == ("<!-- html -->", 39, 52, 1, 40)
    assert tok(body_comment.value) == (" html ", 43, 49, 1, 44)


def test_comments_among_aligned_whitespace_in_tags():
    # Long runs of spaces inside a tag, as attribute alignment writes them,
    # with template comments between, after and at the end of the runs.
    pad = " " * 40
    source = (f"<div{pad}{{# a #}}{pad}b=1\n{pad}{{# c #}}{pad}\n{pad}>x</div{pad}{{# e #}}{pad}>"
              f"<br{pad}{{# v #}}{pad}/>")
    t = parse_template(source)
    div, br = inner(t.elements[0]), inner(t.elements[1])
    assert [c.value.content for c in div.start_tag.comments] == [" a ", " c "]
    assert [c.value.content for c in div.end_tag.comments] == [" e "]
    assert [c.value.content for c in br.start_tag.comments] == [" v "]
    assert [c.value.content for c in t.comments] == [" e ", " a ", " c ", " v "]
    c = div.start_tag.comments[1]
    assert tok(c.token) == ("{# c #}", 135, 142, 2, 41)


def test_template_comment_value():
    c = parse_template("ab{##}").comments[0]
    assert tok(c.token) == ("{##}", 2, 6, 1, 3)
    assert tok(c.value) == ("", 4, 4, 1, 5)


def test_raw_block_keeps_content_verbatim():
    node = first_node("<d-raw>{{ x }}<b>{# c #}</d-raw>")
    assert [tok(inner(e).token) for e in node.body.elements] == [("{{ x }}<b>{# c #}", 7, 24, 1, 8)]
    t = parse_template("<d-raw>{{ x }}</d-raw>")
    assert (t.comments, t.used_variables) == ([], [])


def test_text_container_body():
    t = parse_template("<script>var a = {{ b }};{# note #}</script>")
    node = inner(t.elements[0])
    parts = [type(inner(e)).__name__ for e in node.body.elements]
    assert parts == ["Text", "Expr", "Text"]
    assert [c.value.content for c in node.body.comments] == [" note "]
    assert [c.value.content for c in node.comments] == [" note "]
    assert [c.value.content for c in t.comments] == [" note "]
    assert names(t.used_variables) == ["b"]


def test_directive_and_processing_instruction_are_text():
    t = parse_template("<!DOCTYPE html><?xml v?>")
    assert [inner(e).token.content for e in t.elements] == ["<!DOCTYPE html>", "<?xml v?>"]


def test_deep_nesting_is_refused():
    depth = 2000
    err = parse_error("<div>" * depth + "</div>" * depth)
    assert "nested too deeply" in str(err)
    assert parse_template("<div>" * 500 + "</div>" * 500).elements
