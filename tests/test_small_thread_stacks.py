"""Deeply nested input on threads with small stacks.

The parsers, the compiler and the formatter recurse once per level of
nesting. A thread started after threading.stack_size() with a small size
(and musl's or macOS's threads, small by default) must get the same result
for the most deeply nested input they accept as the main thread does: the
native work moves to a thread with a large enough stack when the caller's
is too small. Each case runs in a child process, so that a stack overflow
fails its test instead of ending the test run.
"""
import concurrent.futures
import os
import subprocess
import sys

import pytest

import dravo_core

from tooling import SANITIZED, beyond_setup

PACKAGE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(dravo_core.__file__)))

STACK_SIZES = [32 * 1024, 256 * 1024, 512 * 1024, 1024 * 1024, 2 * 1024 * 1024]

# Builds the input and the call of one case; `run()` returns the outcome.
CHILD = r'''
import json, sys, threading
from dravo_core._native import i18n, safe_eval as se
from dravo_core._native import template_formatter as tf, template_parser as tp

def nest(opening, closing, levels, middle="x"):
    return opening * levels + middle + closing * levels

def catalog_request(source):
    return json.dumps({
        "schema_version": 1, "active_locales": ["en"],
        "packages": [{"name": "app", "source_locale": "en"}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": "en", "source": source}],
        "formats": {"number": {"plain": {}}}})

CALL_CHAIN = "f" + "(a)" * 998  # an expression 1000 nodes high
DIVS = nest("<div>", "</div>", 1024)

def embedded_round_trip():
    plan = tf.prepare_embedded_format(DIVS)
    return plan.formatted_source, tf.finish_embedded_format(plan, [])

CASES = {
    "format_template": lambda: tf.format_template(DIVS),
    "format_template_expression": lambda: tf.format_template(
        nest("<div>", "</div>", 1023, "{{ " + CALL_CHAIN + " }}")),
    "embedded_format": embedded_round_trip,
    "parse_template": lambda: tp.parse_template(
        nest("<div>", "</div>", 1000, "{{ " + CALL_CHAIN + " }}")),
    "compile_template": lambda: tp.compile_template(
        tp.parse_template(nest("<div>", "</div>", 511, "{{ " + CALL_CHAIN + " }}"))),
    "compile_template_too_deep": lambda: tp.compile_template(tp.parse_template(DIVS)),
    "safe_eval": lambda: se.safe_eval(CALL_CHAIN),
    "analyze_browser_expression": lambda: tp.analyze_browser_source(
        nest("[", "]", 990), "expression"),
    "analyze_browser_statement": lambda: tp.analyze_browser_source(
        nest("{", "}", 990), "statement"),
    "analyze_component_source": lambda: tp.analyze_component_source(nest("({a:", "})", 495)),
    "analyze_component_scope_writes": lambda: tp.analyze_component_scope_writes(
        nest("({a:", "})", 495)),
    "fluent_analyze_source": lambda: i18n.CatalogCompiler().analyze_source(
        "a.ftl", "k = " + nest("{ ", " }", 99, '"x"') + "\n"),
    "text_catalog": lambda: i18n.TextCatalog(
        "en", "k = " + nest("{ ", " }", 99, '"x"') + "\n", "a.ftl").entries(),
    "catalog_reference_chain": lambda: i18n.CatalogCompiler().compile(catalog_request(
        "".join(f"m{i} = {{ m{i + 1} }}\n" for i in range(255)) + "m255 = end\n")
    ).format("en", "m0"),
}

def run(case):
    try:
        return ("ok", CASES[case]())
    except Exception as error:
        return ("error", type(error).__name__, str(error))

def on_thread(case, stack_size):
    outcome = []
    threading.stack_size(stack_size)
    thread = threading.Thread(target=lambda: outcome.append(run(case)))
    thread.start()
    thread.join()
    threading.stack_size(0)
    return outcome[0]

case, sizes = sys.argv[1], [int(size) for size in sys.argv[2:]]
expected = run(case)
for size in sizes:
    if on_thread(case, size) != expected:
        print(f"differs on a {size}-byte stack", flush=True)
        sys.exit(1)
print(expected[0], flush=True)
'''

# (case, outcome on the main thread)
CASES = [
    ("format_template", "ok"),
    ("format_template_expression", "ok"),
    ("embedded_format", "ok"),
    ("parse_template", "ok"),
    ("compile_template", "ok"),
    ("compile_template_too_deep", "error"),
    # Rewritten in full, then refused: its helper calls would nest past the
    # 200 brackets CPython compiles.
    ("safe_eval", "error"),
    ("analyze_browser_expression", "ok"),
    ("analyze_browser_statement", "ok"),
    ("analyze_component_source", "ok"),
    ("analyze_component_scope_writes", "ok"),
    ("fluent_analyze_source", "ok"),
    ("text_catalog", "error"),
    ("catalog_reference_chain", "error"),
]


def child_environment():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_ROOT, env.get("PYTHONPATH")]))
    if "DRAVO_PYTHON_PRELOAD" in env:  # the sanitized module's runtime
        env["LD_PRELOAD"] = env["DRAVO_PYTHON_PRELOAD"]
    return env


@pytest.fixture(scope="module")
def children():
    """The children of every case, a few at a time side by side."""
    env = child_environment()

    def run(case):
        return subprocess.run([sys.executable, "-c", CHILD, case, *map(str, STACK_SIZES)],
                              capture_output=True, text=True, env=env, timeout=600)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        yield {case: pool.submit(run, case) for case, _ in CASES}


@pytest.mark.parametrize("case,outcome", CASES, ids=[case for case, _ in CASES])
def test_deepest_input_gives_the_main_thread_result_on_small_stacks(children, case, outcome):
    done = children[case].result()
    assert done.returncode == 0, (done.returncode, done.stdout, done.stderr[-2000:])
    assert done.stdout.strip() == outcome


# The main thread's stack is as large as the process's stack limit.
SMALL_MAIN_STACK = r'''
import hashlib, sys
from dravo_core._native import safe_eval as se, template_formatter as tf
source = "<div>" * 1024 + "x" + "</div>" * 1024
print(hashlib.sha256(tf.format_template(source).encode()).hexdigest())
try:
    sandboxed = se.safe_eval("f" + "(a)" * 998)
except SyntaxError as error:
    sandboxed = str(error)
print(hashlib.sha256(sandboxed.encode()).hexdigest())
'''


def test_deepest_input_on_a_main_thread_with_a_small_stack_limit():
    if not sys.platform.startswith("linux"):
        beyond_setup("sets the stack limit of a child, as only Linux lets it")
    import hashlib
    import resource

    from dravo_core._native import safe_eval as se
    from dravo_core._native import template_formatter as tf

    def small_stack():
        hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
        soft = 1024 * 1024 if hard == resource.RLIM_INFINITY else min(1024 * 1024, hard)
        resource.setrlimit(resource.RLIMIT_STACK, (soft, hard))

    done = subprocess.run([sys.executable, "-c", SMALL_MAIN_STACK], capture_output=True, text=True,
                          env=child_environment(), preexec_fn=small_stack, timeout=300)
    assert done.returncode == 0, (done.returncode, done.stdout, done.stderr[-2000:])
    with pytest.raises(SyntaxError) as sandboxed:
        se.safe_eval("f" + "(a)" * 998)
    expected = [tf.format_template("<div>" * 1024 + "x" + "</div>" * 1024), str(sandboxed.value)]
    assert done.stdout.split() == [hashlib.sha256(text.encode()).hexdigest() for text in expected]


# The address space is limited to a little more than the process uses, so
# that the small thread starts but no thread with a large stack can.
NO_ROOM_FOR_A_THREAD = r'''
import resource, threading
from dravo_core._native import template_formatter as tf
source = "<div>" * 1024 + "x" + "</div>" * 1024
outcome = []
def run():
    try:
        outcome.append(("ok", tf.format_template(source)))
    except Exception as error:
        outcome.append((type(error).__name__, str(error)))
with open("/proc/self/statm") as statm:
    used = int(statm.read().split()[0]) * resource.getpagesize()
threading.stack_size(256 * 1024)
thread = threading.Thread(target=run)
resource.setrlimit(resource.RLIMIT_AS, (used + 4 * 1024 * 1024, resource.RLIM_INFINITY))
thread.start()
thread.join()
resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
print(outcome)
'''


def test_no_thread_with_a_large_stack_is_a_memory_error():
    import resource

    if not sys.platform.startswith("linux"):
        beyond_setup("limits the address space of a child, as only Linux lets it")
    if SANITIZED:
        beyond_setup("the sanitizer's runtime reserves more address space than any limit on it")
    if resource.getrlimit(resource.RLIMIT_AS)[1] != resource.RLIM_INFINITY:
        beyond_setup("the address space limit cannot be raised again")
    done = subprocess.run([sys.executable, "-c", NO_ROOM_FOR_A_THREAD], capture_output=True,
                          text=True, env=child_environment(), timeout=300)
    assert done.returncode == 0, (done.returncode, done.stdout, done.stderr[-2000:])
    assert done.stdout.strip() == str(
        [("MemoryError", "no stack large enough for this deeply nested input")])
