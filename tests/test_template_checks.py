"""The tag checks of parse_template: names, attributes, placement, control flow, fills."""
import pytest

from test_parse_template_helpers import failure, inner, parse_error, tp

FILL_HOST = "It must be inside a component tag (e.g., '<d-component>' or '<d-MyComp>')."
GROUPED = ("'<d-fill>' (and control flow) tags must be grouped together, not mixed with other "
           "tags.")
MIXED = ("is a sibling of '<d-fill>' but contains non-fill content. When mixed with '<d-fill>' "
         "tags, control flow tags must contain only '<d-fill>' or other control flow tags.")


def message(source, **kwargs):
    return failure(source, **kwargs)[0]


def passes(source, **kwargs):
    tp.parse_template(source, **kwargs)
    return True


@pytest.mark.parametrize("source,expected", [
    # Tag-rule validation of the built-in tags.
    ("<d-else foo></d-else>",
     "Tag '<d-else>' can only have the following attributes: ''. Found invalid attributes: foo."),
    ("<d-card><d-fill name='a' fallback='f' data='d' extra></d-fill></d-card>",
     "Tag '<d-fill>' can only have the following attributes: 'name', 'd-name', 'data', "
     "'fallback'. Found invalid attributes: extra."),
    ("<d-card><d-fill name='a' d-name='b'></d-fill></d-card>",
     "Tag '<d-fill>' must have only one of the attributes: name, d-name, but found multiple: "
     "name, d-name."),
    ("<d-card><d-fill></d-fill></d-card>",
     "Tag '<d-fill>' must have one of the following attributes: 'name', 'd-name', 'd-bind'."),
    ("<d-if></d-if>", "Tag '<d-if>' must have a 'cond' attribute."),
    ("<d-component></d-component>",
     "Tag '<d-component>' must have one of the following attributes: 'is', 'd-is', 'd-bind'."),
    ("<d-component IS='x'></d-component>",
     "Tag '<d-component>' must have one of the following attributes: 'is', 'd-is', 'd-bind'."),
    ("<d-if cond='a' @click='go()'></d-if>",
     "Tag '<d-if>' can only have the following attributes: 'cond'. Found invalid attributes: "
     "@click."),
    ("<d-raw x='1'>{{ raw }}</d-raw>",
     "Tag '<d-raw>' can only have the following attributes: ''. Found invalid attributes: x."),
    # Name case.
    ("<D-Card></D-Card>",
     "Dravo component tag prefixes are lowercase. Write '<d-Card>' instead of '<D-Card>'."),
    ("<d-card></D-card>",
     "Dravo component tag prefixes are lowercase. Write '</d-card>' instead of '</D-card>'."),
    ("<d-If cond='a'></d-If>",
     "Reserved Dravo structural tags are lowercase. Write '<d-if>' instead of '<d-If>'."),
    ("<d-card $D-Props='x'></d-card>",
     "Dravo client directive names are lowercase. Write '$d-props' or 'd-$d-props' instead of "
     "'$D-Props'."),
    ("<d-card $d-props=' '></d-card>",
     "'$d-props' must have a non-empty client expression value, e.g. "
     "$d-props=\"{ theme: currentTheme }\"."),
    ("<div\n  $d-props='p'></div>",
     "'$d-props' is not supported on '<div>' (line 2, column 3). It is a client props directive "
     "and belongs on a Dravo component tag, including '<d-component>'."),
    ("<d-element is='x' d-$d-props='p'></d-element>",
     "'d-$d-props' is not supported on '<d-element>' (line 1, column 19). It is a client props "
     "directive and belongs on a Dravo component tag, including '<d-component>'."),
    ("<d-for each='x in xs' #d-key='x'></d-for>",
     "'#d-key' is not supported on '<d-for>' (line 1, column 23). It belongs on a plain HTML "
     "element (the morph pairing key) or on a component tag (the key of the child instance)."),
    ("<d-raw #d-ignore>x</d-raw>",
     "'#d-ignore' is not supported on '<d-raw>' (line 1, column 8). It belongs on a plain HTML "
     "element (the ignored subtree) or on a component tag (the ignored component range)."),
    # Fill placement.
    ("<d-fill name='a'></d-fill>", "Tag '<d-fill>' must be inside a component tag (e.g., "
                                   "'<d-component>' or '<d-MyComp>')."),
    ("<d-card><div><d-fill name='a'></d-fill></div></d-card>",
     "Tag '<d-fill>' cannot be inside '<div>'. " + FILL_HOST),
    ("<d-card><d-slot><d-fill name='a'></d-fill></d-slot></d-card>",
     "Tag '<d-fill>' cannot be inside '<d-slot>'. " + FILL_HOST),
    # Attribute combinations.
    ("<div class='a' CLASS='b'></div>",
     "Duplicate attribute 'CLASS' found. Each attribute name can only appear once (except "
     "'d-bind')."),
    ("<div title='a' d-title='b'></div>",
     "Attributes 'title' and 'd-title' provide the same logical attribute 'title'. Choose one "
     "explicit spelling; use 'd-bind' for values supplied dynamically."),
    ("<div d-if='a' d-else></div>",
     "Cannot have both 'd-if' and 'd-else' attributes on the same tag. Only one control flow "
     "attribute from the group [d-if, d-elif, d-else] is allowed."),
    ("<li d-if='a' d-empty></li>",
     "Cannot have 'd-if' together with 'd-empty'. 'd-if' has higher priority and will wrap the "
     "content before 'd-empty'."),
    # Attribute values.
    ("<div d-title=''></div>",
     "Dynamic attribute 'd-title' must have a non-empty value. Write 'title' for a static "
     "boolean attribute, or give it an expression: d-title=\"...\"."),
    ("<div d-if=''></div>", "'d-if' attribute must have a non-empty value."),
    ("<d-element is=' '></d-element>", "Tag '<d-element>' static 'is' must have a non-empty value."),
    ("<d-slot name=''></d-slot>", "Tag '<d-slot>' static 'name' must have a non-empty value."),
    ("<div d-bind='<b>{{ x }}</b>'></div>",
     "'d-bind' must be an expression that resolves to a mapping; template values are not "
     "allowed."),
    ("<d-slot d-name='<b>x</b>'></d-slot>",
     "'d-name' on '<d-slot>' must be an expression; template values are not allowed."),
    # Follow-up control flow.
    ("<d-if cond='a'></d-if>{{ x }}<d-else></d-else>",
     "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. Found other content in between."),
    ("<d-if cond='a'></d-if><!-- note --><d-else></d-else>",
     "Tag '<d-else>' must follow one of: <d-if>, <d-elif>. Found other content in between."),
    ("<div><d-elif cond='b'></d-elif></div>",
     "Tag '<d-elif>' must follow one of: <d-if>, <d-elif>. No previous tag found."),
    ("<d-if cond='a'></d-if><d-empty></d-empty>",
     "Tag '<d-empty>' must follow one of: <d-for>. Found '<d-if>' instead."),
    ("<div d-for='x in xs'></div><p></p><p d-empty></p>",
     "Tag '<d-empty>' must follow one of: <d-for>. Found '<p>' instead."),
    # Fills among their siblings.
    ("<d-card><d-fill name='a'></d-fill><div></div></d-card>",
     "Tag '<div>' cannot follow '<d-fill>' here. " + GROUPED),
    ("<d-card><div></div><d-fill name='a'></d-fill></d-card>",
     "Tag '<d-fill>' cannot follow '<div>' here. " + GROUPED),
    ("<d-card><d-fill name='a'></d-fill><d-if cond='c'>text</d-if></d-card>",
     "Control flow tag '<d-if>' " + MIXED),
    ("<d-card><d-fill name='a'></d-fill> text <d-fill name='b'></d-fill></d-card>",
     "Text cannot appear next to '<d-fill>' tags. When a component body contains '<d-fill>' "
     "tags, all other content must be inside the fills (whitespace-only text is allowed for "
     "formatting)."),
    ("<d-card><d-fill name='a'></d-fill>{{ x }}</d-card>",
     "Expression cannot appear next to '<d-fill>' tags. When a component body contains "
     "'<d-fill>' tags, all other content must be inside the fills."),
    ("<d-element is='x'><d-fill name='header'></d-fill></d-element>",
     "Tag '<d-element>' does not allow a slot named 'header'."),
])
def test_messages(source, expected):
    assert message(source) == expected


@pytest.mark.parametrize("source", [
    "<d-card><d-fill d-bind='f'></d-fill></d-card>",
    "<d-element IS='x'></d-element>",
    "<d-component is='x' $d-props='{ a: 1 }'></d-component>",
    "<d-card d-$d-props=x></d-card>",
    "<d-card title='a' Title='b'></d-card>",
    "<d-card @click='a()' d-@click='b()'></d-card>",
    "<div class='a' d-class='b' d-bind='x' d-bind='y'></div>",
    "<li d-if='a' d-for='x in xs'></li>",
    "<div #d-key='k' #d-ignore></div>",
    "<d-if cond='a'></d-if>\n  {# note #}\n<d-elif cond='b'></d-elif><d-else></d-else>",
    "<d-for each='x in xs'></d-for><d-empty></d-empty>",
    "<d-card>\n  <d-fill name='a'></d-fill>\n  <d-if cond='c'><d-fill name='b'></d-fill></d-if>"
    "<d-else><d-fill name='b'></d-fill></d-else>\n</d-card>",
    "<d-element is='x'>body</d-element>",
    "<d-MyComp></d-MyComp>",
])
def test_accepted(source):
    assert passes(source)


def test_failures_are_located_at_the_start_tag_or_the_attribute():
    source = "<p>x</p><d-if cond='a'></d-if><d-empty></d-empty>"
    assert failure(source)[1:] == (source.index("<d-empty>"), source.index("</d-empty>"))
    source = "<div title='a' d-title='b'></div>"
    assert failure(source)[1:] == (source.index("d-title"), source.index(">"))
    source = "<d-card></D-card>"
    assert failure(source)[1:] == (10, 16)   # the end tag's name
    d = parse_error("<d-if></d-if>").diagnostic
    assert (d.code, d.start_line, d.start_column, d.end_line, d.end_column) == (
        "dravo.parse.syntax", 1, 1, 1, 7)


def test_inner_failures_win_and_nothing_follows_a_failure():
    # Children are checked before their parent.
    assert message("<d-if><D-x></D-x></d-if>") == (
        "Dravo component tag prefixes are lowercase. Write '<d-x>' instead of '<D-x>'.")
    # Tag case before fill placement before tag rules.
    assert message("<d-Fill></d-Fill>").startswith("Reserved Dravo structural tags")
    assert message("<d-fill></d-fill>").startswith("Tag '<d-fill>' must be inside")


def test_follow_up_lists_are_deterministic():
    # The predecessors of a follow-up tag are listed in table order every time.
    texts = {message(f"<p{i}></p{i}><d-else></d-else>") for i in range(50)}
    assert {t.split(". Found")[0] for t in texts} == {
        "Tag '<d-else>' must follow one of: <d-if>, <d-elif>"}


def test_attachment_records_slots_and_fills():
    t = tp.parse_template("<d-slot></d-slot><d-slot name='head' required></d-slot>"
                          "<d-slot d-name='n'></d-slot><d-slot name='x' d-required='r'/>")
    assert [(s.token.content, s.required) for s in t.slots] == [
        ("default", False), ("head", True), ("x", None)]
    assert (t.slots[0].token.start_index, t.slots[0].token.end_index) == (0, 8)
    card = inner(tp.parse_template("<d-card><d-if cond='c'><d-fill name='a'/></d-if></d-card>")
                 .elements[0])
    assert card.contains_fills is True
    plain = inner(tp.parse_template("<d-card><div></div></d-card>").elements[0])
    assert plain.contains_fills is False


def test_long_sibling_lists_are_checked():
    # Many control-flow siblings with content, beside plain elements.
    source = "<div>" + "<p></p><d-if cond='a'>x</d-if>" * 3000 + "</div>"
    assert len(inner(tp.parse_template(source).elements[0]).body.elements) == 6000
