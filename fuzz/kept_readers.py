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

The heap is read from glibc's mallinfo2, or from AddressSanitizer's counter
under the sanitized build (see tests/test_memory_growth.py); with neither,
only the second check runs.

    python fuzz/kept_readers.py --seed 1 --seconds 600
    python fuzz/kept_readers.py --seed 7 --cases 200
"""
import argparse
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


def case_name(case):
    kind = "parsed" if case.constructed is None else f"constructed from {case.constructed}"
    return f"a {kind} tree of {len(case.source)} bytes"


def run(seed, cases=None, seconds=None, report=None):
    rng = random.Random(seed)
    deadline = time.monotonic() + seconds if seconds else None
    done = 0
    while (cases is None or done < cases) and (deadline is None or time.monotonic() < deadline):
        try:
            run_case(rng)
        except Fault as fault:
            raise Fault(f"seed {seed}, case {done + 1}: {fault}") from fault
        done += 1
        if report and done % 100 == 0:
            report(f"{done} cases")
    return done


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cases", type=int)
    parser.add_argument("--seconds", type=float)
    args = parser.parse_args()
    if args.cases is None and args.seconds is None:
        args.cases = 100
    print(f"kept readers: seed {args.seed}", file=sys.stderr, flush=True)
    start = time.monotonic()
    done = run(args.seed, args.cases, args.seconds,
               report=lambda text: print(text, file=sys.stderr, flush=True))
    measured = "heap measured" if HEAP_BYTES else "no heap reader: reads checked only"
    print(f"kept readers: {done} cases (seed {args.seed}, {measured}) in "
          f"{time.monotonic() - start:.0f}s, nothing found")


if __name__ == "__main__":
    main()
