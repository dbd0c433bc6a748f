"""Python expression rows: safe_eval beside RestrictedPython and beside
CPython's own ast.parse + ast.unparse.

Two corpora: the expressions cut out of the standard library (every n-th
file, CPython's node ranges; those that do not parse on their own are kept,
every side refuses them), and the typical template expressions built into
bench/sandbox_bench.cc. The native figures are sandbox_bench (the sandbox
rewrite to source text) and python_syntax_bench (parse + generate) over the
same expressions.
"""

import ast
import re
import sys
import warnings

from compare_support import ROOT, Row, Unavailable, attempt, field, importable, measure, run_native

sys.path.insert(0, str(ROOT / "tests"))


def template_expressions():
    """The corpus built into sandbox_bench.cc, read from its source."""
    text = (ROOT / "bench" / "sandbox_bench.cc").read_text()
    block = text[text.index("kCorpus[] = {"):text.index("};", text.index("kCorpus[] = {"))]
    return [ast.literal_eval(m) for m in re.findall(r'^\s+("(?:[^"\\]|\\.)*"),$', block, re.M)]


def stdlib_expressions(stride):
    from test_python_syntax_support import stdlib_expressions as cut
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return cut(stride)


def each(call, corpus):
    def run():
        for source in corpus:
            try:
                call(source)
            except (SyntaxError, ValueError, MemoryError, RecursionError):
                pass
    return run


def cpython(source):
    return ast.unparse(ast.parse(source, mode="eval"))


def corpus_rows(settings, scratch, name, corpus, native_sandbox, native_syntax=None):
    from dravo_core._native import safe_eval

    n = len(corpus)
    size = f"{n:,} expressions"
    ours = attempt(lambda: measure(settings, each(safe_eval.safe_eval, corpus), n))

    def restricted():
        compile_eval = importable("RestrictedPython").compile_restricted_eval
        return measure(settings, each(compile_eval, corpus), n)

    def cpython_time():
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return measure(settings, each(cpython, corpus), n)

    native = attempt(native_sandbox)
    rows = [
        Row(f"safe_eval, {name}", size, ours, "RestrictedPython compile_restricted_eval",
            attempt(restricted), native),
        Row(f"safe_eval, {name}", size, ours, "CPython ast.parse + ast.unparse",
            attempt(cpython_time), native),
    ]
    if native_syntax is not None:
        rows.append(Row(f"Python parse + generate, {name}", size,
                        Unavailable("the parser alone has no module entry point"),
                        "CPython ast.parse + ast.unparse", rows[1].theirs, attempt(native_syntax)))
    return rows


def rows(settings, scratch):
    stdlib = stdlib_expressions(200 if settings.quick else 40)
    one_per_line = scratch / "expressions.txt"
    one_per_line.write_text("\n".join(e.replace("\n", " ") for e in stdlib), encoding="utf-8")
    length_prefixed = scratch / "expressions.corpus"
    with open(length_prefixed, "wb") as f:
        for source in stdlib:
            data = source.encode("utf-8")
            f.write(str(len(data)).encode() + b"\n" + data)

    def sandbox(*args):
        out = run_native(settings, "sandbox_bench", *args)
        return field(r"sandbox_source:\s+([\d.]+) us/expression", out)

    def syntax():
        out = run_native(settings, "python_syntax_bench", length_prefixed, settings.rounds)
        milliseconds = field(r"parse\+generate ([\d.]+) ms", out)
        return milliseconds * 1000 / field(r"python_syntax: (\d+) expressions", out)

    return (corpus_rows(settings, scratch, "stdlib expressions", stdlib,
                        lambda: sandbox(one_per_line, 1), syntax)
            + corpus_rows(settings, scratch, "template expressions", template_expressions(),
                          sandbox))
