"""Seeded trees, readers kept from them, and what they hold once the root goes.

Each case makes a tree (parsed: element-heavy, text-heavy, token-heavy or
deep; or constructed: a root of any syntax tree class rebuilt through the
constructors from a parsed part), reads a set of readers out of it (single
tokens, lists, chains of nested parts, many readers of one part, random
subsets), and drops the root and the readers one by one in a random order.
After each drop, with the root gone:

- what the readers left hold together, in heap bytes, stays within twice the
  bytes they reach plus a constant per reader, and within twice the tree plus
  that constant. What they reach is measured as what copies of their parts
  hold, each part that another reader's part holds left out (it is inside
  that copy), each part read several times counted once;
- every reader still reads equal to the same path read out of a fresh tree.

A second family checks the copies themselves (copy_case): one part of a
generated template (texts, expressions, comments, tags with attributes,
slots, fills, nested, their texts mostly near powers of two) is kept alone
once the root goes, or passed to its class's constructor, and takes a copy.
What that copy holds must be its records plus the bytes of text its tokens
reach, within a small constant: the same template with every text one byte
long gives the records, and the difference between the two must be the
difference in text reached. A copy grown by appends, which can hold twice its
text, fails it.

The heap is read from glibc's mallinfo2, or from AddressSanitizer's counter
under the sanitized build (see tests/test_memory_growth.py); with neither,
only the checks of what readers read run.

    python fuzz/kept_readers.py --seed 1 --seconds 600
    python fuzz/kept_readers.py --seed 7 --cases 200
"""
import argparse
import collections
import gc
import hashlib
import importlib.util
import pathlib
import random
import sys
import time

from dravo_core._native import template_parser as tp

# Per reader: its object and, once alone, the tree of its own it holds.
PER_READER = 1024
# The allocator's own rounding and the interpreter's caches.
SLACK = 64 * 1024


class Fault(Exception):
    pass


def tests_module(name):
    """A helper module of the Python tests, which share what they measure."""
    path = pathlib.Path(__file__).resolve().parent.parent / "tests" / f"{name}.py"
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


HEAP_BYTES = tests_module("test_memory_growth").HEAP_BYTES
_sharing = tests_module("test_syntax_tree_sharing")
RECORDS, rebuilt = _sharing.RECORDS, _sharing.rebuilt


def heap():
    gc.collect()
    return HEAP_BYTES() if HEAP_BYTES else 0


# --- trees ---------------------------------------------------------------------------


def element_heavy(rng, most=600):
    return "".join(
        f'<li class="c{i}" d-if="on{i}"><a href="/x/{i}">{{{{ name{i} }}}}</a></li>'
        for i in range(rng.randint(min(50, most), most)))


def text_heavy(rng):
    parts = []
    for i in range(rng.randint(2, 8)):
        parts.append("t" * rng.randint(1000, 40000))
        parts.append(f"{{{{ v{i} }}}}")
    return "<main>" + "".join(parts) + "</main>" + "x" * rng.randint(0, 20000)


def token_heavy(rng):
    n = rng.randint(200, 3000)
    call = "{{ f(" + ", ".join(f"v{i}" for i in range(n)) + ") }}"
    attr = '<p d-title="' + " + ".join(f"w{i}" for i in range(n // 4)) + '">x</p>'
    return rng.choice([call, attr, call + attr, "{# c #}" + attr + call])


def deep(rng):
    depth = rng.randint(10, 60)
    return ('<div id="d">' * depth + "{{ v }}" + "y" * rng.randint(0, 5000) + "</div>" * depth
            + "z" * rng.randint(0, 30000))


def mixed(rng):
    return ('{# head #}<section class="a {{ k }}"><d-card><d-fill data="{ alpha, beta as gamma, '
            '**rest }" name="s">{{ alpha|upper }}</d-fill></d-card><d-slot name="s1" required>txt'
            '</d-slot><img src="/i.png" {# in a tag #}/><!-- a markup comment --></section>'
            + element_heavy(rng, 60))


SOURCES = [element_heavy, text_heavy, token_heavy, deep, mixed]

def field_names(cls):
    return [name.split("=")[0] for name in cls.__text_signature__.strip("()").split(", ")]


def children(value):
    """(step, child) for each record or list read from `value`."""
    if isinstance(value, list):
        return [(i, item) for i, item in enumerate(value)]
    if isinstance(value, tp.TemplateElement):
        return [("_0", value._0)]
    if type(value) not in RECORDS:
        return []
    out = []
    for name in field_names(type(value)):
        child = getattr(value, name)
        if isinstance(child, list) or type(child) in RECORDS or isinstance(child, tp.TemplateElement):
            out.append((name, child))
    return out


def follow(value, path):
    for step in path:
        value = value[step] if isinstance(step, int) else getattr(value, step)
    return value


class Case:
    """A root made the same way each time it is asked for."""

    def __init__(self, rng):
        self.source = rng.choice(SOURCES)(rng)
        self.constructed = None
        if rng.random() < 0.35:
            paths = all_paths(tp.parse_template(self.source), 400, rng)
            self.constructed = rng.choice(paths) if paths else None

    def root(self):
        tree = tp.parse_template(self.source)
        if self.constructed is None:
            return tree
        return rebuilt(follow(tree, self.constructed))


def all_paths(root, limit, rng):
    """Paths to records and lists below `root`, breadth first, about `limit`."""
    paths = []
    frontier = [((), root)]
    while frontier and len(paths) < limit:
        step = []
        for path, value in frontier:
            for name, child in children(value):
                paths.append(path + (name,))
                step.append((path + (name,), child))
        rng.shuffle(step)
        frontier = step[:limit]
    return [p for p in paths if not isinstance(follow(root, p), list)]


def reader_paths(root, rng):
    """A set of paths to read: one of the shapes of reader sets."""
    paths = all_paths(root, 300, rng)
    if not paths:
        return []
    tokens = [p for p in paths if type(follow(root, p)) is tp.Token]
    shape = rng.choice(["token", "list", "chain", "many", "subset"])
    if shape == "token" and tokens:
        return [rng.choice(tokens)]
    if shape == "list":
        lists = sorted({p[:-1] for p in paths if isinstance(p[-1], int)})
        if lists:
            chosen = rng.choice(lists)
            return [p for p in paths if p[:-1] == chosen]
    if shape == "chain":
        longest = max(paths, key=len)
        return [longest[:i] for i in range(1, len(longest) + 1)
                if not isinstance(follow(root, longest[:i]), list)]
    if shape == "many":
        return [rng.choice(paths)] * rng.randint(2, 400)
    return rng.sample(paths, min(len(paths), rng.randint(1, 40)))


def digest(value):
    """A short form of what `value` reads, which holds no memory of note."""
    return hashlib.sha256(repr(value).encode()).hexdigest()


def tops(paths):
    """The distinct paths that no other path of `paths` extends."""
    distinct = sorted(set(paths), key=len)
    kept = []
    for path in distinct:
        if not any(path[:len(top)] == top for top in kept):
            kept.append(path)
    return kept


def reach(case, paths):
    """Heap bytes that copies of the parts at the top of `paths` hold."""
    before = heap()
    fresh = case.root()
    copies = [rebuilt(follow(fresh, path)) for path in tops(paths)]
    del fresh
    held = heap() - before
    del copies
    return held


def run_case(rng):
    case = Case(rng)
    # Parses fill the module's stock of arena chunks (and its caches) up to
    # the most trees alive at once, here two: that memory is not the tree's.
    warm = [case.root(), case.root()]
    del warm
    reach(case, [()])
    base = heap()
    root = case.root()
    tree = heap() - base
    paths = reader_paths(root, rng)
    if not paths:
        return 0
    readers = [follow(root, path) for path in paths]
    fresh = case.root()
    expected = {path: digest(follow(fresh, path)) for path in set(paths)}
    del fresh
    # The root goes somewhere in the first half of the drops.
    events = list(range(len(readers)))
    rng.shuffle(events)
    events.insert(rng.randint(0, len(events) // 2), "root")
    alive = set(range(len(readers)))
    root_gone = False
    checks = []  # (heap held, bytes reached, paths) after drops
    for event in events:
        if event == "root":
            del root
            root_gone = True
        else:
            readers[event] = None
            alive.discard(event)
        if not root_gone or not alive:
            continue
        if event != "root" and rng.random() < 0.7:
            continue  # Not every drop is measured: measuring costs a fresh tree.
        kept = [paths[i] for i in sorted(alive)]
        if HEAP_BYTES:
            checks.append((heap() - base, reach(case, kept), kept))
        for i in sorted(alive):
            if digest(readers[i]) != expected[paths[i]]:
                raise Fault(f"reader {paths[i]} of {case_name(case)} reads {repr(readers[i])[:200]}"
                            f" unlike a fresh tree")
    # What stays once every reader went (caches the module filled, the
    # allocator's stock) was not theirs.
    del readers
    residue = max(0, heap() - base)
    for held, reached, kept in checks:
        limit = min(2 * reached, 2 * tree) + PER_READER * len(kept) + SLACK
        if held - residue > limit:
            raise Fault(f"{len(kept)} readers of {case_name(case)} hold {held - residue} bytes; "
                        f"they reach {reached}, the tree held {tree}, the limit is {limit}")
    return len(checks)


# --- copies of single parts -----------------------------------------------------------

# What a copy may hold beyond its records and its text: the allocator's
# rounding (a page for a large block under glibc), averaged over COPY_CALLS.
COPY_SLACK = 4 * 1024
COPY_CALLS = 3
# Bytes of generated content at most, so that a case stays cheap.
COPY_CONTENT = 256 * 1024


def text_size(rng):
    """Bytes of one text: mostly near a power of two, where a buffer grown by
    doubling is emptiest; some short."""
    if rng.random() < 0.3:
        return rng.randint(2, 40)
    return (1 << rng.randint(11, 17)) + rng.choice([-9, -1, 0, 1, 7])


def shape(rng, depth=0):
    """A random list of template pieces; sizes stand for text lengths."""
    pieces = []
    for _ in range(rng.randint(1, 4)):
        kind = rng.choice(["text", "expr", "comment", "markup", "element", "element", "void",
                           "slot", "fill"] if depth < 3 else ["text", "expr", "comment", "void"])
        if kind in ("text", "expr", "comment", "markup"):
            pieces.append((kind, text_size(rng)))
        elif kind == "void":
            pieces.append((kind, attributes(rng)))
        elif kind == "element":
            pieces.append((kind, rng.choice(["div", "p", "section", "b"]), attributes(rng),
                           shape(rng, depth + 1)))
        else:
            pieces.append((kind, rng.random() < 0.5, shape(rng, depth + 1)))
    return pieces


def attributes(rng):
    """Up to three attributes of a tag, with distinct names."""
    kinds = [("static", "title"), ("static", "alt"), ("expression",), ("directive",)]
    return [kind + (text_size(rng),) for kind in rng.sample(kinds, rng.randint(0, 3))]


def render(pieces, size, names=None):
    """Template text for `pieces`, each text `size(n)` bytes long."""
    names = [0] if names is None else names

    def attrs(items):
        out = ""
        for attr in items:
            if attr[0] == "static":
                out += f' {attr[1]}="{"a" * size(attr[2])}"'
            elif attr[0] == "expression":
                out += ' class="k {{ w }}"'
            else:
                out += ' d-if="on"'
        return out

    out = []
    for piece in pieces:
        kind = piece[0]
        if kind == "text":
            out.append("t" * size(piece[1]))
        elif kind == "expr":
            out.append('{{ f(v, "' + "s" * size(piece[1]) + '") }}')
        elif kind == "comment":
            out.append("{# " + "c" * size(piece[1]) + " #}")
        elif kind == "markup":
            out.append("<!-- " + "m" * size(piece[1]) + " -->")
        elif kind == "void":
            out.append(f"<img{attrs(piece[1])} />")
        elif kind == "element":
            out.append(f"<{piece[1]}{attrs(piece[2])}>{render(piece[3], size, names)}</{piece[1]}>")
        elif kind == "slot":
            names[0] += 1
            required = " required" if piece[1] else ""
            body = render(piece[2], size, names)
            out.append(f'<d-slot name="s{names[0]}"{required}>{body}</d-slot>')
        else:
            names[0] += 1
            n = names[0]  # Nested fills may not reuse a name.
            data = f"{{ a{n}, b{n} as c{n}, **rest{n} }}" if piece[1] else f"row{n}"
            out.append(f'<d-card><d-fill data="{data}" name="f{n}">'
                       f"{render(piece[2], size, names)}</d-fill></d-card>")
    return "".join(out)


def with_padding(content, records=64 * 1024):
    """The content in one element, and after it enough text that no part of
    the content (of up to `records` bytes of records) weighs half of the
    tree: a part kept alone takes a copy."""
    return "<main>" + content + "</main>" + "p" * (len(content) + records)


def text_reached(value, source):
    """Bytes of `source` that the tokens of `value` reach, each byte once."""
    spans = []
    other = set()  # Tokens whose text is not the source's at their place.
    stack = [value]
    while stack:
        item = stack.pop()
        if type(item) is tp.Token:
            start, end = item.start_index, item.end_index
            if source[start:end] == item.content:
                spans.append((start, end))
            else:
                other.add((start, end, item.content))
            continue
        stack.extend(child for _, child in children(item))
    reached = sum(len(content) for _, _, content in other)
    end_of_last = -1
    for start, end in sorted(spans):
        if start > end_of_last:
            reached += end - start
            end_of_last = end
        elif end > end_of_last:
            reached += end - end_of_last
            end_of_last = end
    return reached


def constructed(value):
    """A copy of `value` made by its class's constructor from the fields read
    out of it, which view the same tree."""
    if isinstance(value, tp.TemplateElement):
        return type(value)(value._0)
    return type(value)(*[getattr(value, name) for name in field_names(type(value))])


def held_alone(source, path, construct):
    """Heap bytes that the part at `path` holds once its root goes (or, with
    `construct`, a copy of it made by its constructor), on average."""
    def make():
        root = tp.parse_template(source)
        part = follow(root, path)
        return constructed(part) if construct else part
    make()
    before = heap()
    kept = [make() for _ in range(COPY_CALLS)]
    held = (heap() - before) / COPY_CALLS
    del kept
    return held


def copy_case(rng, checked, readers=3):
    """Checks the copies of a few parts of one generated template, each of
    another class, those of the classes least often in `checked` (a Counter
    of class names) first; adds their names to it."""
    pieces = shape(rng)
    while len(render(pieces, lambda n: n)) > COPY_CONTENT:
        pieces = shape(rng)
    full = with_padding(render(pieces, lambda n: n))
    tiny = with_padding(render(pieces, lambda n: 1))
    root = tp.parse_template(tiny)
    by_class = {}
    for path in all_paths(root, 400, rng):
        if path[:2] == ("elements", 0):
            by_class.setdefault(type(follow(root, path)), []).append(path)
    del root
    order = sorted(by_class, key=lambda c: c.__name__)
    rng.shuffle(order)
    classes = sorted(order, key=lambda c: checked[c.__name__])[:readers]
    for cls in classes:
        path = rng.choice(by_class[cls])
        construct = rng.random() < 0.3
        how = "constructed" if construct else "kept alone"
        want = follow(tp.parse_template(full), path)
        twin = follow(tp.parse_template(tiny), path)
        reached = text_reached(want, full) - text_reached(twin, tiny)
        expected = digest(want)
        del want, twin
        kept = follow(tp.parse_template(full), path)
        if digest(constructed(kept) if construct else kept) != expected:
            raise Fault(f"a {cls.__name__} at {path}, {how}, reads unlike a fresh tree")
        del kept
        if not HEAP_BYTES:
            continue
        held = held_alone(full, path, construct) - held_alone(tiny, path, construct)
        if abs(held - reached) > COPY_SLACK:
            raise Fault(f"a {cls.__name__} at {path}, {how}, holds {held:.0f} bytes more than its "
                        f"one-byte-text twin; its texts reach {reached} bytes more "
                        f"(template of {len(full)} bytes: {render(pieces, lambda n: min(n, 3))!r})")
        checked[cls.__name__] += 1


def case_name(case):
    kind = "parsed" if case.constructed is None else f"constructed from {case.constructed}"
    return f"a {kind} tree of {len(case.source)} bytes"


def run(seed, cases=None, seconds=None, report=None, one_case=run_case):
    """Runs `one_case` over one random source; returns the number of cases."""
    rng = random.Random(seed)
    deadline = time.monotonic() + seconds if seconds else None
    done = 0
    while (cases is None or done < cases) and (deadline is None or time.monotonic() < deadline):
        try:
            one_case(rng)
        except Fault as fault:
            raise Fault(f"seed {seed}, case {done + 1}: {fault}") from fault
        done += 1
        if report and done % 100 == 0:
            report(f"{done} cases")
    return done


def run_copies(seed, cases=None, seconds=None, report=None):
    """Copy cases (copy_case); returns how many parts of each class were
    checked, by class name."""
    checked = collections.Counter()
    run(seed, cases, seconds, report, lambda rng: copy_case(rng, checked))
    return checked


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int, help="cases of each family")
    parser.add_argument("--seconds", type=float, help="for both families, half each")
    args = parser.parse_args()
    if args.cases is None and args.seconds is None:
        args.cases = 100
    seconds = args.seconds / 2 if args.seconds else None

    def report(text):
        print(text, file=sys.stderr, flush=True)

    print(f"kept readers: seed {args.seed}", file=sys.stderr, flush=True)
    start = time.monotonic()
    done = run(args.seed, args.cases, seconds, report)
    checked = run_copies(args.seed, args.cases, seconds, report)
    measured = "heap measured" if HEAP_BYTES else "no heap reader: reads checked only"
    print(f"kept readers: {done} cases of reader sets and copies of {sum(checked.values())} "
          f"parts of {len(checked)} classes (seed {args.seed}, {measured}) in "
          f"{time.monotonic() - start:.0f}s, nothing found")


if __name__ == "__main__":
    main()
