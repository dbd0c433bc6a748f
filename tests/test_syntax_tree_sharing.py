"""Objects read out of a syntax tree share the tree they come from.

Reading a nested record hands out a small object that points into its parent's
tree instead of a copy of the subtree. None of that may show from Python: the
objects outlive the tree's root, compare and print as copies would, and a
record given to a constructor is still copied.
"""
import gc

from dravo_core import _native

tp = _native.template_parser

SOURCE = (
    '{# head #}<div class="a {{ k }}"><d-slot name="s" required>'
    '<p>{{ x|upper }}</p><br/></d-slot></div>{{ y }}'
)


def deepest_element(tree):
    """The first element of the innermost body along the first elements."""
    element = tree.elements[0]
    while isinstance(element._0, tp.Node.WithBody) and element._0.body.elements:
        element = element._0.body.elements[0]
    return element


def test_children_outlive_their_root():
    tree = tp.parse_template(SOURCE)
    texts = repr(tree)
    node = tree.elements[0]._0
    tag = node.start_tag
    attr = tag.attrs[0]
    body = node.body
    leaf = deepest_element(tree)
    expected = [repr(x) for x in (node, tag, attr, body, leaf)]
    variables = tree.used_variables
    del tree
    gc.collect()
    # Churn the allocator so that freed memory would be reused.
    garbage = [tp.parse_template(SOURCE.replace("x", "x" + "z" * n)) for n in range(20)]
    del garbage
    assert [repr(x) for x in (node, tag, attr, body, leaf)] == expected
    assert attr.key.content == "class" and attr.inner_value.content == "a {{ k }}"
    assert [v.content for v in variables] == ["x", "upper", "y"]
    assert leaf._0.value.content == "x|upper "
    assert repr(tp.parse_template(SOURCE)) == texts


def test_shared_reads_compare_as_copies():
    tree = tp.parse_template(SOURCE)
    again = tp.parse_template(SOURCE)
    assert tree.elements[0]._0.body == again.elements[0]._0.body
    first, second = tree.elements[0]._0.start_tag, tree.elements[0]._0.start_tag
    assert first is not second and first == second
    assert first.attrs is not second.attrs and first.attrs[0] is not second.attrs[0]
    # A list read out of the tree is the caller's own.
    attrs = first.attrs
    attrs.clear()
    assert len(tree.elements[0]._0.start_tag.attrs) == 1


def test_constructors_copy_shared_records():
    tree = tp.parse_template(SOURCE)
    elements = tree.elements
    rebuilt = tp.Template(elements, tree.comments, tree.used_variables, tree.slots)
    node = elements[0]._0
    copied = tp.Node.WithBody(node.start_tag, node.end_tag, node.body, node.used_variables,
                              node.introduced_variables, node.comments, node.contains_fills)
    del tree, elements
    gc.collect()
    assert rebuilt == tp.parse_template(SOURCE)
    assert repr(copied) == repr(tp.parse_template(SOURCE).elements[0]._0)
    assert tp.compile_template(rebuilt) == tp.compile_template(tp.parse_template(SOURCE))


def test_children_of_a_constructed_tree_outlive_it():
    token = tp.Token("v", 3, 4, (1, 4))
    expr = tp.Expr(tp.Token("{{ v }}", 0, 7, (1, 1)), token, [token], [])
    tree = tp.Template([tp.TemplateElement.Expr(expr)], [], [token], [])
    inner = tree.elements[0]._0
    del tree, expr
    gc.collect()
    assert inner.value == token and inner.used_variables == [token]


def test_walk_to_the_bottom_of_a_deep_tree():
    depth = 60
    tree = tp.parse_template("<div>" * depth + "{{ v }}" + "</div>" * depth)
    element = tree.elements[0]
    levels = 0
    while isinstance(element._0, tp.Node.WithBody):
        element = element._0.body.elements[0]
        levels += 1
    assert levels == depth
    assert element._0.value.content == "v "
    assert element._0.token.start_index == 5 * depth


def test_reads_of_an_object_that_outlived_its_root():
    # A node kept after its root went holds a tree of its own; what is read
    # from it afterwards points into that tree, and outlives it in turn.
    tree = tp.parse_template(SOURCE)
    expected = repr(deepest_element(tree))
    node = tree.elements[0]._0
    del tree
    gc.collect()
    body = node.body
    slot = body.elements[0]._0
    del node, body
    gc.collect()
    garbage = [tp.parse_template(SOURCE.replace("y", "y" + "z" * n)) for n in range(20)]
    del garbage
    leaf = slot.body.elements[0]._0.body.elements[0]
    del slot
    gc.collect()
    assert repr(leaf) == expected
    assert leaf._0.used_variables[0].content == "x"


def page(sections):
    return "".join(
        f'<section id="s{i}"><h2 d-title="titles[{i}]">{{{{ heads[{i}] }}}}</h2>'
        f'<ul><li d-for="item in rows[{i}]"><a href="/i/{{{{ item.id }}}}">{{{{ item.name }}}}</a>'
        f"</li></ul></section>\n" for i in range(sections))


RECORDS = {tp.Token, tp.Comment, tp.Expr, tp.Text, tp.FillDataField, tp.FillDataPattern,
           tp.HtmlAttr, tp.HtmlStartTag, tp.HtmlEndTag, tp.StaticNamedSlot, tp.Template,
           tp.Node.WithBody, tp.Node.SelfClosing}


def rebuilt(value):
    """The same record made again through the constructors, field by field."""
    if isinstance(value, list):
        return [rebuilt(item) for item in value]
    cls = type(value)
    if isinstance(value, tp.TemplateElement):
        return cls(rebuilt(value._0))
    if cls not in RECORDS:
        return value
    names = [name.split("=")[0] for name in cls.__text_signature__.strip("()").split(", ")]
    return cls(*[rebuilt(getattr(value, name)) for name in names])


def held_per_call(make, count=10):
    """Heap bytes that what `make` returns holds, on average."""
    from test_memory_growth import HEAP_BYTES
    make()
    gc.collect()
    before = HEAP_BYTES()
    kept = [make() for _ in range(count)]
    gc.collect()
    return (HEAP_BYTES() - before) / count, kept


def test_a_node_kept_alone_holds_only_its_subtree():
    from test_memory_growth import HEAP_BYTES
    if HEAP_BYTES is None:
        return
    source = page(300)

    def heading():
        return tp.parse_template(source).elements[0]._0.body.elements[0]._0

    parsed, kept = held_per_call(heading, 30)
    built, copies = held_per_call(lambda: rebuilt(heading()), 30)
    assert [repr(node) for node in kept[:1]] == [repr(node) for node in copies[:1]]
    assert parsed < 4 * built + 1024, (parsed, built, len(source))


def test_nodes_along_a_deep_path_share_their_tree_when_the_root_goes():
    # Copies of every node along the path would add up to the square of the
    # depth; they share the tree instead, and copy once few of them remain.
    from test_memory_growth import HEAP_BYTES
    depth = 1000
    tree = tp.parse_template("<div>" * depth + "{{ v }}" + "</div>" * depth)
    path = []
    element = tree.elements[0]
    while isinstance(element._0, tp.Node.WithBody):
        path.append(element._0)
        element = element._0.body.elements[0]
    gc.collect()
    before = HEAP_BYTES() if HEAP_BYTES else 0
    del tree, element
    gc.collect()
    if HEAP_BYTES:
        assert HEAP_BYTES() <= before + 64 * 1024
    while len(path) > 3:
        path.pop(0)
    if HEAP_BYTES:
        assert HEAP_BYTES() <= before + 64 * 1024
    assert [node.name for node in path] == ["div"] * 3
    assert path[-1].body.elements[0]._0.value.content == "v "


def test_a_small_reader_of_a_shared_tree_takes_its_own_copy():
    # The readers left once the root went share the tree (`big` reaches all
    # of it); a token read from `big` afterwards joins them, and when `big`
    # goes the token alone would hold the whole tree: it takes a copy.
    from test_memory_growth import HEAP_BYTES
    source = "<main>" + page(300) + "</main>"

    def token_left_alone():
        tree = tp.parse_template(source)
        big = tree.elements[0]._0
        del tree
        token = big.start_tag.name
        del big
        return token

    def token_read_directly():
        return tp.parse_template(source).elements[0]._0.start_tag.name

    if HEAP_BYTES is not None:
        alone, kept = held_per_call(token_left_alone)
        direct, _ = held_per_call(token_read_directly)
        assert alone < direct + 2048, (alone, direct, len(source))
        assert alone < 4096, alone
    else:
        kept = [token_left_alone()]
    assert kept[0].content == "main" and kept[0].start_index == 1


def test_readers_that_together_reach_the_tree_keep_sharing_it():
    # Many small readers reach more than half of the tree together; they
    # share it until enough of them go, then each takes its own copy.
    tree = tp.parse_template(page(40))
    sections = [element._0 for element in tree.elements if isinstance(element._0, tp.Node)]
    expected = [repr(section) for section in sections]
    del tree
    gc.collect()
    while sections:
        sections.pop(0)
        gc.collect()
        assert [repr(section) for section in sections] == expected[len(expected) - len(sections):]
    tree = tp.parse_template(page(40))
    big = tree.elements[0]._0
    del tree
    small = [big.start_tag.attrs[0].key for _ in range(50)]
    del big
    gc.collect()
    assert {token.content for token in small} == {"id"}
