"""format_template: layout rules, start tag layout, line endings and errors."""

import re

import pytest

from dravo_core._native import template_formatter, template_parser

format_template = template_formatter.format_template
TemplateFormatError = template_formatter.TemplateFormatError


def fmt(source):
    return format_template(source)


# (input, expected output)
LAYOUT_CASES = [
    # Block children each get a line, two deeper; the end tag returns.
    ("<div><p>a</p><p>b</p></div>", "<div>\n  <p>a</p>\n  <p>b</p>\n</div>"),
    ("<section><div><p>a</p></div></section>",
     "<section>\n  <div>\n    <p>a</p>\n  </div>\n</section>"),
    # Mixed or inline content is left as written.
    ("<div>text <b>x</b></div>", "<div>text <b>x</b></div>"),
    ("<div><span>a</span></div>", "<div><span>a</span></div>"),
    ("<div>{{ a }}<p>x</p></div>", "<div>{{ a }}<p>x</p></div>"),
    # Top level: breaks between blocks, none before the first or after the
    # last; trailing blank lines become one newline.
    ("<div></div><div></div>", "<div></div>\n<div></div>"),
    ("<div></div><div></div>\n\n\n", "<div></div>\n<div></div>\n"),
    ("<div></div>\n\n\n<div></div>", "<div></div>\n<div></div>"),
    # Blank lines between blocks are not kept.
    ("<div>\n\n\n<p>a</p>\n\n<p>b</p>\n\n</div>", "<div>\n  <p>a</p>\n  <p>b</p>\n</div>"),
    # An incomplete d-if chain is not block; a complete one is.
    ('<div><d-if cond="x"><p>a</p></d-if></div>', '<div><d-if cond="x"><p>a</p></d-if></div>'),
    ('<div><d-if cond="x"><p>a</p></d-if><d-else><p>b</p></d-else></div>',
     '<div>\n  <d-if cond="x">\n    <p>a</p>\n  </d-if>\n  <d-else>\n    <p>b</p>\n  </d-else>\n</div>'),
    # A template comment between blocks gets a line of its own, also when it
    # trailed the first block.
    ("<div><p>a</p>{# c #}<p>b</p></div>", "<div>\n  <p>a</p>\n  {# c #}\n  <p>b</p>\n</div>"),
    # Doctype at the top level is block.
    ("<!DOCTYPE html><html><body><p>a</p></body></html>",
     "<!DOCTYPE html>\n<html>\n  <body>\n    <p>a</p>\n  </body>\n</html>"),
    # Inside select, options are block.
    ("<select><option>a</option><option>b</option></select>",
     "<select>\n  <option>a</option>\n  <option>b</option>\n</select>"),
    ("<div><option>a</option><option>b</option></div>",
     "<div><option>a</option><option>b</option></div>"),
    # Markup comments do not stop the rule.
    ("<div><!-- c --><p>a</p></div>", "<div>\n  <!-- c -->\n  <p>a</p>\n</div>"),
    # A block body after inline content on its line indents from that line,
    # its end tag back at the line's indentation.
    ('<ul class="nav"><li class="item"><a href="/one">One</a><ul class="sub"><li><a href="/x">X</a>'
     '</li><li><a href="/y">Y</a></li></ul></li></ul>',
     '<ul class="nav">\n  <li class="item"><a href="/one">One</a><ul class="sub">\n'
     '    <li><a href="/x">X</a></li>\n    <li><a href="/y">Y</a></li>\n  </ul></li>\n</ul>'),
    # Already formatted text comes back unchanged.
    ("<div>\n  <p>a</p>\n</div>\n", "<div>\n  <p>a</p>\n</div>\n"),
    ("", ""),
    ("plain text", "plain text"),
]


@pytest.mark.parametrize("source, expected", LAYOUT_CASES)
def test_layout(source, expected):
    assert fmt(source) == expected


VERBATIM_CASES = [
    "<pre>  a\n   b </pre>",
    "<textarea>  a\n\n  b</textarea>",
    "<script>\n   var x  =  1;\n</script>",
    "<style>\n  p {  color: red }\n</style>",
    "<d-raw><p>a</p>   <p>b</p></d-raw>",
]


@pytest.mark.parametrize("source", VERBATIM_CASES)
def test_verbatim_bodies_keep_every_byte(source):
    out = fmt("<section><div>" + source + "</div><p>x</p></section>")
    assert source in out
    assert out.startswith("<section>\n  <div>")


START_TAG_CASES = [
    ("<div   >x</div>", "<div>x</div>"),
    ('<div  a = "1"   b >x</div>', '<div a="1" b>x</div>'),
    ('<input  x="1" />', '<input x="1"/>'),
    ("<br   />", "<br/>"),
    # Two items, one longer than 50 characters: several lines.
    ('<div x="' + "a" * 47 + '" b></div>',
     '<div\n  x="' + "a" * 47 + '"\n  b\n></div>'),
    # A single long item stays on one line when the width allows.
    ('<div x="' + "a" * 56 + '"></div>', '<div x="' + "a" * 56 + '"></div>'),
    # Exactly 100 characters (end tag of an empty body included) stays.
    ('<p class="' + "a" * 84 + '"></p>', '<p class="' + "a" * 84 + '"></p>'),
    ('<p class="' + "a" * 85 + '"></p>', '<p\n  class="' + "a" * 85 + '"\n></p>'),
    # A value spanning lines forces the multi-line layout.
    ('<div a="x\ny" b></div>', '<div\n  a="x\ny"\n  b\n></div>'),
    # Comments inside a start tag are items.
    ('<div {# c #}   a="1"></div>', '<div {# c #} a="1"></div>'),
    # A multi-line tag that starts its line indents from the tag's column.
    ('<div><p x="' + "a" * 47 + '" b>t</p></div>',
     '<div>\n  <p\n    x="' + "a" * 47 + '"\n    b\n  >t</p>\n</div>'),
    # One inside a line indents from the line's indentation, also where that
    # indentation is set by the same pass, or by the ">" of a tag before it.
    ('<p>Go <a x="' + "a" * 47 + '" b>t</a></p>',
     '<p>Go <a\n  x="' + "a" * 47 + '"\n  b\n>t</a></p>'),
    ('<div>\n    text <a x="' + "a" * 47 + '" b>t</a>\n</div>',
     '<div>\n    text <a\n      x="' + "a" * 47 + '"\n      b\n    >t</a>\n</div>'),
    ('<div><p>Go <img x="' + "a" * 47 + '" b/> more</p></div>',
     '<div>\n  <p>Go <img\n    x="' + "a" * 47 + '"\n    b\n  /> more</p>\n</div>'),
    ('<p>Go <i x="' + "a" * 47 + '" b><b y="' + "a" * 47 + '" c>t</b></i></p>',
     '<p>Go <i\n  x="' + "a" * 47 + '"\n  b\n><b\n  y="' + "a" * 47 + '"\n  c\n>t</b></i></p>'),
    ("<div d-x=\"<><p>a <i x='" + "a" * 47 + "' b>t</i></p></>\"></div>",
     "<div\n  d-x=\"<><p>a <i\n    x='" + "a" * 47 + "'\n    b\n  >t</i></p></>\"\n></div>"),
    # Its values over several lines and its body indent from that line too.
    ('<d-card><d-fill name="x" data="{aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa, bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb'
     ' as cccccccccccccccccccccccccccc, **rrrrrrrrrrrrrrrrrr}"><p>{{ a }}</p></d-fill></d-card>',
     '<d-card><d-fill\n  name="x"\n  data="{\n    aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,\n'
     '    bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb as cccccccccccccccccccccccccccc,\n'
     '    **rrrrrrrrrrrrrrrrrr,\n  }"\n>\n  <p>{{ a }}</p>\n</d-fill></d-card>'),
    ('<div>\n    text <i d-class="{\'active\': item.id == current, \'disabled\': item.disabled, '
     '\'shown\': item.shown, \'hidden\': item.hidden}">i</i></div>',
     '<div>\n    text <i\n      d-class="{\n        \'active\': item.id == current,\n'
     '        \'disabled\': item.disabled,\n        \'shown\': item.shown,\n'
     '        \'hidden\': item.hidden,\n      }"\n    >i</i></div>'),
    # One that fits from its line's indentation stays whole however far
    # along the line it stands.
    ('<div>\n    text <i d-class="{\'active\': item.id == current, \'disabled\': item.disabled, '
     '\'shown\': item.shown}">i</i></div>',
     '<div>\n    text <i d-class="{\'active\': item.id == current, \'disabled\': item.disabled, '
     '\'shown\': item.shown}">i</i></div>'),
    ('<p>' + "w " * 45 + '<span class="comment">// Debugging support</span> and '
     '<time d-datetime="post.published.isoformat()">x</time></p>',
     '<p>' + "w " * 45 + '<span class="comment">// Debugging support</span> and '
     '<time d-datetime="post.published.isoformat()">x</time></p>'),
    # One that starts its line keeps its own column for both.
    ('<d-card>\n    <d-fill name="x" data="{aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa, bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb'
     'bbbb as cccccccccccccccccccccccccccc, **rrrrrrrrrrrrrrrrrr}"><p>{{ a }}</p></d-fill></d-card>',
     '<d-card>\n    <d-fill\n      name="x"\n      data="{\n        aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,\n'
     '        bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb as cccccccccccccccccccccccccccc,\n'
     '        **rrrrrrrrrrrrrrrrrr,\n      }"\n    >\n      <p>{{ a }}</p>\n    </d-fill></d-card>'),
    # A template-valued attribute's content indents from the tag's line.
    ('<p>Go <b d-x="<><div><p>a</p><p>b</p></div></>">x</b></p>',
     '<p>Go <b\n  d-x="<><div>\n      <p>a</p>\n      <p>b</p>\n    </div></>"\n>x</b></p>'),
]


@pytest.mark.parametrize("source, expected", START_TAG_CASES)
def test_start_tag_layout(source, expected):
    assert fmt(source) == expected


NEWLINE_CASES = [
    ("<div><p>a</p></div>", "<div>\n  <p>a</p>\n</div>"),
    ("a\r\n<div><p>a</p></div>", "a\r\n<div>\r\n  <p>a</p>\r\n</div>"),
    ("x\r<div><p>a</p></div>", "x\r<div>\r  <p>a</p>\r</div>"),
]


@pytest.mark.parametrize("source, expected", NEWLINE_CASES)
def test_document_newline(source, expected):
    assert fmt(source) == expected


EXPRESSION_CASES = [
    ("<p>{{  value }}</p>", "<p>{{ value }}</p>"),
    ("{{a+b}}", "{{ a + b }}"),
    # A suppression comment inside the expression keeps it as written.
    ("<p>{{ a+b  # fmt: skip\n}}</p>", "<p>{{ a+b  # fmt: skip\n}}</p>"),
    # Written over several lines: the block form, indented from the column.
    ("<div>{{ [1,\n 2] }}</div>", "<div>{{\n  [1, 2]\n}}</div>"),
]


@pytest.mark.parametrize("source, expected", EXPRESSION_CASES)
def test_expressions(source, expected):
    assert fmt(source) == expected


# Whatever the parser accepts formats, and formats to a fixed point:
# comments after an operand stay after it, assignment expressions need no
# parentheses, and "/>" after an unquoted value keeps the space before it.
ACCEPTED_BY_THE_PARSER_CASES = [
    ("{{ a + b  # c\n}}", "{{\n  a\n  + b  # c\n}}"),
    ("{{ price * quantity  # subtotal\n}}", "{{\n  price\n  * quantity  # subtotal\n}}"),
    ("{{ total > limit  # over?\n}}", "{{\n  total\n  > limit  # over?\n}}"),
    ("{{ x  # c\n if y else z }}", "{{\n  (\n    x  # c\n    if y\n    else z\n  )\n}}"),
    ("{{ a\n+ b }}", "{{\n  a + b\n}}"),
    ("{{ x := 1 }}", "{{ x := 1 }}"),
    ("{{ n := len(xs) }}", "{{ n := len(xs) }}"),
    ("<p>{{n:=len(xs)}}</p>", "<p>{{ n := len(xs) }}</p>"),
    ("<img src=/static/logo.png alt=Logo />", "<img src=/static/logo.png alt=Logo />"),
    ("<div a=1 />", "<div a=1 />"),
    ("<input a=1   />", "<input a=1 />"),
    ("<input a=1 b />", "<input a=1 b/>"),
]


@pytest.mark.parametrize("source, expected", ACCEPTED_BY_THE_PARSER_CASES)
def test_formats_what_the_parser_accepts(source, expected):
    template_parser.parse_template(source)
    assert fmt(source) == expected
    assert fmt(expected) == expected


SUPPRESSION_CASES = [
    # Nothing between fmt: off and fmt: on changes.
    ("<div>{# fmt: off #}<p>a</p>   <p  x = '1'>b</p>{# fmt: on #}<p>c</p></div>",
     "<div>\n  {# fmt: off #}<p>a</p>   <p  x = '1'>b</p>{# fmt: on #}\n  <p>c</p>\n</div>"),
    # Not directives: spacing and case as written, markup comments.
    ("<div>{#fmt:off#}<p>a</p></div>", "<div>\n  {#fmt:off#}\n  <p>a</p>\n</div>"),
    ("<div><!-- fmt: off --><p>a</p></div>", "<div>\n  <!-- fmt: off -->\n  <p>a</p>\n</div>"),
    ("<div>{#   fmt: off   #}<p>a</p></div>", "<div>\n  {#   fmt: off   #}<p>a</p></div>"),
    # fmt: skip protects the following element; the gap before it can still
    # be reformatted.
    ('<div>{# fmt: skip #}\n\n<p   a = "1">x</p><p  b = "2">y</p></div>',
     '<div>\n  {# fmt: skip #}\n  <p   a = "1">x</p>\n  <p b="2">y</p>\n</div>'),
    ('<div {# fmt: skip #} a = "1" b = "2"></div>', '<div {# fmt: skip #} a = "1" b="2"></div>'),
    # A region left open in a body protects that body's end tag; the parent
    # body is formatted again after the element.
    ("<section><div>{# fmt: off #}<p>a</p>  </div  ><p>b</p></section>",
     "<section>\n  <div>\n    {# fmt: off #}<p>a</p>  </div  >\n  <p>b</p>\n</section>"),
    # Start tag regions.
    ('<div {# fmt: off #} a = "1" {# fmt: on #} b = "2"></div>',
     '<div {# fmt: off #} a = "1" {# fmt: on #} b="2"></div>'),
]


@pytest.mark.parametrize("source, expected", SUPPRESSION_CASES)
def test_suppression(source, expected):
    assert fmt(source) == expected


def test_fmt_on_inside_a_disabled_element_enables_only_that_body():
    source = "{# fmt: off #}<div>{# fmt: on #}<p>a</p><p>b</p></div>  <p>c</p>"
    out = fmt(source)
    assert out.startswith("{# fmt: off #}<div>{# fmt: on #}\n")
    assert out.endswith("</div>  <p>c</p>")


# (input, code, message, range)
ERROR_CASES = [
    ("{# fmt: on #}", "dravo.format.suppression",
     "'fmt: on' has no matching or inherited 'fmt: off' in this formatter scope", (0, 13)),
    ("{# fmt: off #}{# fmt: off #}", "dravo.format.suppression",
     "nested 'fmt: off' directives are not allowed in an inherited disabled scope", (14, 28)),
    ("{# fmt: off #}<div>{# fmt: off #}</div>", "dravo.format.suppression",
     "nested 'fmt: off' directives are not allowed in an inherited disabled scope", (19, 33)),
    ("<div>{# fmt: skip #}</div>", "dravo.format.suppression",
     "'fmt: skip' must be followed by a node, expression, or rendered text", (5, 20)),
    ("<div>{# fmt: skip #}  {# other #}  </div>", "dravo.format.suppression",
     "'fmt: skip' must be followed by a node, expression, or rendered text", (5, 20)),
    ("<div {# fmt: skip #}></div>", "dravo.format.suppression",
     "'fmt: skip' inside a start tag must be followed by an attribute", (5, 20)),
]


@pytest.mark.parametrize("source, code, message, byte_range", ERROR_CASES)
def test_errors(source, code, message, byte_range):
    with pytest.raises(TemplateFormatError) as info:
        fmt(source)
    error = info.value
    assert (error.code, error.message, error.range) == (code, message, byte_range)
    assert error.diagnostic is None
    assert str(error) == error.message


@pytest.mark.parametrize("source", ["<div>", "<p>{{ a b }}</p>", "</div>", "<div></span>"])
def test_syntax_error_carries_the_parser_diagnostic(source):
    with pytest.raises(TemplateFormatError) as info:
        fmt(source)
    error = info.value
    with pytest.raises((SyntaxError, ValueError)) as parsed:
        template_parser.parse_template(source)
    diagnostic = parsed.value.diagnostic
    assert error.code == "dravo.format.syntax"
    assert error.message == diagnostic.message
    assert error.message.startswith("Parse error: ")
    assert error.diagnostic.message == diagnostic.message
    assert error.diagnostic.code == diagnostic.code
    if diagnostic.start_index is not None and diagnostic.end_index is not None:
        assert error.range == (diagnostic.start_index, diagnostic.end_index)
    else:
        assert error.range is None


def test_error_class():
    assert issubclass(TemplateFormatError, ValueError)
    assert TemplateFormatError.__module__ == "dravo_core.template_formatter"


def test_arguments():
    with pytest.raises(TypeError, match="source"):
        format_template(source=1)
    with pytest.raises(TypeError):
        format_template()
    assert format_template(source="<div></div>") == "<div></div>"


def test_python_expression_provider():
    provider = template_formatter.python_expression_provider
    first = provider()
    assert first == provider()
    assert len(first) == 22
    name, rest = first.split("@")
    version, revision = rest.split("+")
    assert name and version and revision
    with pytest.raises(TypeError):
        provider(1)


def test_docstrings():
    assert format_template.__text_signature__ == "(source)"
    assert format_template.__doc__.startswith(
        "Format authored Dravo template text without app discovery or global state.")


IDEMPOTENT_SOURCES = [
    '<div class="card"><h1>{{ title }}</h1><ul><li>a</li><li>b</li></ul>'
    "<d-if cond=\"x\"><p>a</p></d-if><d-else><p>b</p></d-else></div>",
    "<table><tr><td>1</td><td>2</td></tr></table>",
    '<div d-x="<><p>a</p><p>b</p></>"></div>',
]


@pytest.mark.parametrize("source", IDEMPOTENT_SOURCES)
def test_output_is_a_fixed_point(source):
    out = fmt(source)
    assert fmt(out) == out
    template_parser.parse_template(out)


def test_inline_runs_on_long_lines_settle():
    # A tag that fits from the indentation of its line stays whole wherever
    # it stands on that line; one that does not breaks with its ">" back at
    # that indentation, which moves every later tag of the line back. A pass
    # settles the whole line at once.
    paragraph = "<p>" + '<b>x</b> <a href="/y">link</a> text ' * 75 + "</p>"
    assert fmt(paragraph) == paragraph
    wide = ('<a href="/y" class="link external" title="An external link to the docs"'
            ' data-target="the-new-window-of-the-site">')
    assert len(wide) > 100
    paragraph = "<p>" + ("<b>x</b> " + wide.replace(' class', '  class') + "link</a> text ") * 75 + "</p>"
    out = fmt(paragraph)
    assert fmt(out) == out
    assert out.count("<a\n") == 75
    for line in out.split("\n"):
        assert line.startswith(("<p>", '  href="/y"', '  class="', '  title="', '  data-target="', ">link</a>"))
        assert len(line) <= 100 or "<a" in line, line
    short = "<p>" + '<span a="1">x</span>' * 20 + "</p>"
    assert fmt(fmt(short)) == fmt(short)


EXPRESSION_CASES = [
    # Too wide for its line's indentation, an expression inside a line leaves
    # "{{" where it stood and puts "}}" back at the indentation of the line,
    # its value laid out two columns deeper within the width left there.
    ("<div>\n  <p>Some text {{ some.long.expression.call(argument_one, argument_two, argument_three,"
     " keyword=value, other=thing) }} and more</p>\n</div>",
     "<div>\n  <p>Some text {{\n    some.long.expression.call(\n      argument_one,\n"
     "      argument_two,\n      argument_three,\n      keyword=value,\n      other=thing,\n    )\n"
     "  }} and more</p>\n</div>"),
    # One that fits from there stays on one line, whatever stands before and
    # after it on its line.
    ("<div>\n  <p>Some text {{ some.long.expression.call(argument_one, argument_two, argument_three,"
     " keyword=value) }} and more</p>\n</div>",
     "<div>\n  <p>Some text {{ some.long.expression.call(argument_one, argument_two, argument_three,"
     " keyword=value) }} and more</p>\n</div>"),
    ("<p>You have {{ total | pluralize }} items in your cart. Please review the items below before"
     " continuing to the checkout page, thanks.</p>",
     "<p>You have {{ total | pluralize }} items in your cart. Please review the items below before"
     " continuing to the checkout page, thanks.</p>"),
    ("<p>You have {{ total_items_in_the_cart | pluralize(singular_form, plural_form) }} items, see "
     '<a href="/cart">the cart</a>.</p>',
     "<p>You have {{ total_items_in_the_cart | pluralize(singular_form, plural_form) }} items, see "
     '<a href="/cart">the cart</a>.</p>'),
    ("<p>" + "w " * 41 + "{{ f(a) }} and more</p>", "<p>" + "w " * 41 + "{{ f(a) }} and more</p>"),
    ("<p>" + "w " * 41 + "{{ a or b }} and {{ row.name[0] }}</p>",
     "<p>" + "w " * 41 + "{{ a or b }} and {{ row.name[0] }}</p>"),
    # One that starts its line: the same rule, from its own column.
    ("<div>\n      {{ some.long.expression.call(argument_one, argument_two, argument_three,"
     " keyword=value) }} and more <b>x</b></div>",
     "<div>\n      {{ some.long.expression.call(argument_one, argument_two, argument_three,"
     " keyword=value) }} and more <b>x</b></div>"),
    ("<div>\n      {{ some.long.expression.call(argument_one, argument_two, argument_three,"
     " keyword=value, other=thing) }} and more <b>x</b></div>",
     "<div>\n      {{\n        some.long.expression.call(\n          argument_one,\n"
     "          argument_two,\n          argument_three,\n          keyword=value,\n"
     "          other=thing,\n        )\n      }} and more <b>x</b></div>"),
]


@pytest.mark.parametrize("source, expected", EXPRESSION_CASES)
def test_expression_layout(source, expected):
    out = fmt(source)
    assert out == expected
    assert fmt(out) == out


LONG_TEXT = (" items in your cart. Please review the items below before you continue to the"
             " checkout page, thanks a lot.")
LONG_CALL = ("some.long.expression.call(argument_one, argument_two, argument_three, keyword=value,"
             " other=thing, last=one)")
BROKEN_CALL = ["{{", "  some.long.expression.call(", "    argument_one,", "    argument_two,",
               "    argument_three,", "    keyword=value,", "    other=thing,", "    last=one,", "  )"]

# An expression that starts its line, and the lines it comes out as (None:
# as written), indented from that line. The call's one-line form is 116
# characters wide: it breaks at any depth, and its value is laid out within
# the width of the lines it goes on.
LINE_START_CASES = [
    # The text after it never counts: a short one stays, a long one breaks.
    ("{{ total | pluralize }}" + LONG_TEXT, None),
    ("{{ " + LONG_CALL + " }}" + LONG_TEXT, BROKEN_CALL + ["}}" + LONG_TEXT]),
    ("{{ " + LONG_CALL + " }} items.", BROKEN_CALL + ["}} items."]),
    ("{{ total | pluralize }} items.", None),
    # Tags and expressions further along that fit stay whole too.
    ('{{ total | pluralize }} items in your cart, see <a href="/cart">the cart</a> or ask for'
     ' <a href="/help" class="link">help</a>.', None),
    ("{{ total | pluralize }} items in your cart, see the cart or ask for help, and {{ "
     + LONG_CALL + " }}.",
     ["{{ total | pluralize }} items in your cart, see the cart or ask for help, and " + BROKEN_CALL[0]]
     + BROKEN_CALL[1:] + ["}}."]),
]


def nested_in_divs(lines, depth):
    return "\n".join(["  " * i + "<div>" for i in range(depth)]
                     + ["  " * depth + line for line in lines]
                     + ["  " * i + "</div>" for i in reversed(range(depth))])


@pytest.mark.parametrize("depth", [0, 1, 3, 6])
@pytest.mark.parametrize("line, expected", LINE_START_CASES)
def test_expression_starting_its_line(line, expected, depth):
    source = nested_in_divs([line], depth)
    out = fmt(source)
    assert out == (source if expected is None else nested_in_divs(expected, depth))
    assert fmt(out) == out


@pytest.mark.parametrize("depth", [0, 1, 3, 6])
@pytest.mark.parametrize("after", ["", " items.", LONG_TEXT])
def test_expression_breaks_exactly_when_it_does_not_fit_from_its_line(depth, after):
    # "{{ value }}" ending exactly at the width from its line's indentation
    # stays, whatever follows it; one character more and it goes over lines,
    # its value two columns deeper, where it still fits on one line.
    indent = "  " * depth
    value = "x" * (100 - len(indent) - len("{{  }}"))
    source = nested_in_divs(["{{ %s }}%s" % (value, after)], depth)
    assert fmt(source) == source
    out = fmt(source.replace(value, value + "y"))
    assert out == nested_in_divs(["{{", "  %sy" % value, "}}" + after], depth)
    assert fmt(out) == out


def broken_expressions_paragraph(count):
    return "<p>Some text " + " and more ".join(
        f"{{{{ some.long.expression.call_{i}(argument_one, argument_two, argument_three, "
        f"argument_four, keyword=value_{i}) }}}}" for i in range(count)) + "</p>"


@pytest.mark.parametrize("count", [10, 100, 1000])
@pytest.mark.parametrize("wrap, indent", [
    ("{}", 0),
    ("<section>\n  <div>\n    {}\n  </div>\n</section>\n", 4),
    ("<section><div>{}</div></section>", 4),
])
def test_paragraph_of_broken_expressions_indents_from_its_line(count, wrap, indent):
    # However many expressions a line holds, each broken one indents from
    # the line, so the output stays near the input and no line goes deeper
    # than the paragraph plus an expression's own two levels.
    source = wrap.format(broken_expressions_paragraph(count))
    out = fmt(source)
    assert fmt(out) == out
    assert out.count("}} and more {{") == count - 1
    # Each is too wide for the line even from its indentation.
    assert out.count("{{\n") == count
    for line in out.split("\n"):
        assert len(line) - len(line.lstrip(" ")) <= indent + 4, line
    assert len(out) <= 2 * len(source)


def test_long_line_of_expressions_formats():
    # A line of a thousand expressions, each broken, once reached the
    # formatter's work bound: the output grew with the square of the line.
    source = "<p>" + " and ".join(
        f"{{{{ format_price(item{i}.price, currency=the_current_currency, locale=the_current_locale,"
        f" digits=two) }}}}" for i in range(1000)
    ) + "</p>"
    out = fmt(source)
    assert fmt(out) == out
    assert out.count("{{\n") == 1000
    assert len(out) <= 2 * len(source)
    # Short ones stay on the line, however long it grows.
    source = "<p>" + " and ".join(
        f"{{{{ format_price(item{i}.price, currency=cur, locale=loc) }}}}" for i in range(1000)
    ) + "</p>"
    assert fmt(source) == source


def test_navigation_nested_on_one_line_indents_two_columns_a_level():
    # A table of contents: <li><a>...</a><ul> nested sixteen times, all on
    # one line. Each nested list indents from its item's line.
    levels = 16
    source = '<ul class="nav"><li class="item"><a href="/one">One</a>'
    for i in range(levels):
        source += f'<ul class="sub"><li><a href="/x{i}">X{i}</a>'
    source += "</li></ul>" * levels + "</li></ul>"
    out = fmt(source)
    assert fmt(out) == out
    depths = [len(line) - len(line.lstrip(" ")) for line in out.split("\n")]
    # Every list and every item is an element level.
    assert max(depths) <= 2 * (2 * levels + 2)
    assert max(depths) == 2 * (levels + 1)
    assert max(map(len, out.split("\n"))) < 100


def links_paragraph(count, wide=False):
    extra = ' data-section="reference-documentation"' if wide else ""
    return "<p>See " + " ".join(
        f'<a href="/docs/page-{i}.html" class="link link-{i}" title="Page number {i}"{extra}>page {i}</a>'
        for i in range(count)) + "</p>"


PARAGRAPH_WRAPS = [
    ("{}\n", 0),
    ("<section>\n  <div>\n    {}\n  </div>\n</section>\n", 4),
    ("<section><div>{}</div></section>", 4),  # the paragraph moves in the same pass
    ("<div>\r\n  {}\r\n</div>", 2),
]


@pytest.mark.parametrize("count", [8, 60, 600])
@pytest.mark.parametrize("wrap, indent", PARAGRAPH_WRAPS)
def test_paragraph_of_inline_links_stays_whole(count, wrap, indent):
    # Each link fits from the indentation of the paragraph's line: however
    # long the line grows, none of them breaks.
    source = wrap.format(links_paragraph(count))
    out = fmt(source)
    assert fmt(out) == out
    assert out == fmt(wrap.format("<p>See</p>")).replace("<p>See</p>", links_paragraph(count))


@pytest.mark.parametrize("count", [8, 60, 600])
@pytest.mark.parametrize("wrap, indent", PARAGRAPH_WRAPS)
def test_paragraph_of_inline_links_breaks_from_its_line(count, wrap, indent):
    # Each link is too wide for the line even from its indentation: each
    # breaks, its attributes two columns deeper than the paragraph's line.
    source = wrap.format(links_paragraph(count, wide=True))
    out = fmt(source)
    assert fmt(out) == out
    lines = out.splitlines()
    start = next(i for i, line in enumerate(lines) if "<p>" in line)
    paragraph = lines[start:start + out.count("<a\r\n" if "\r" in out else "<a\n") * 5 + 1]
    assert out.count("<a\r\n" if "\r" in out else "<a\n") == count
    assert paragraph[-1].endswith("</p>")
    assert paragraph[0].startswith(" " * indent + "<p>See")
    for line in paragraph[1:]:
        depth = len(line) - len(line.lstrip(" "))
        assert line[depth] == ">" if depth == indent else depth == indent + 2, line
    # Each broken tag adds its line breaks and their indentation, no more.
    newline = "\r\n" if "\r" in source else "\n"
    breaks = out.count(newline) - source.count(newline)
    assert len(out) <= len(source) + breaks * (len(newline) + indent + 2)
    assert max(map(len, lines)) < 120


CATALOG_SECTION = """<section class="panel" id="s1">
  {# section 1 #}
  <h2 d-title="titles[1]">{{ headings[1].title() }}</h2>
  <ul class="items">
    <li d-for="item in sections[1].items" #d-key="item.id">
      <a href="/items/{{ item.id }}" d-class="{'active': item.id == current}">{{ item.name }}</a>
      <span d-if="item.count > 0">{{ item.count }} left</span>
      <span d-else>sold out</span>
    </li>
  </ul>
  <d-card d-header='<><h3>{{ card_title }}</h3></>' size="lg">
    <d-fill name="body" data="{ rows, total as sum }">
      <d-for each="row in rows if row.visible">
        <p>{{ row.label }}: {{ format_price(row.price, currency=cur) }}</p>
      </d-for>
      <d-empty>No rows</d-empty>
      <footer>Total {{ sum }}</footer>
    </d-fill>
  </d-card>
  <img src="/img/1.png" alt=""><br>
</section>
"""

REPORT_TABLE = """<table class="report" id="t0">
  <thead><tr><th d-for="col in columns[0]" d-class="col.css">{{ col.title }}</th></tr></thead>
  <tbody>
    <d-for each="row, total in zip(rows[0], totals[0]) if row.visible">
      <tr #d-key="row.id"><td d-for="cell in row.cells">{{ cell.value if cell else '' }}</td></tr>
    </d-for>
    <d-empty><tr><td colspan="99">{{ empty_text }}</td></tr></d-empty>
  </tbody>
</table>
"""


def test_realistic_templates():
    catalog = fmt(CATALOG_SECTION)
    # Mixed content is kept; only the fill binding is rewritten.
    assert catalog == CATALOG_SECTION.replace("{ rows, total as sum }", "{rows, total as sum}")
    table = fmt(REPORT_TABLE)
    assert table == """<table class="report" id="t0">
  <thead>
    <tr><th d-for="col in columns[0]" d-class="col.css">{{ col.title }}</th></tr>
  </thead>
  <tbody>
    <d-for each="row, total in zip(rows[0], totals[0]) if row.visible">
      <tr #d-key="row.id"><td d-for="cell in row.cells">{{ cell.value if cell else '' }}</td></tr>
    </d-for>
    <d-empty>
      <tr>
        <td colspan="99">{{ empty_text }}</td>
      </tr>
    </d-empty>
  </tbody>
</table>
"""
    for out in (catalog, table):
        assert fmt(out) == out
