"""Set-up shared by every test file."""
import os
import re

import pytest

# `make test` preloads the sanitizer runtime into this interpreter so that the
# sanitized module can load. The programs the tests start (node, the dump
# tools, which carry their own runtime) must not inherit it.
# A Python child that imports the module needs it again: it is kept in
# DRAVO_PYTHON_PRELOAD for such children.
if "asan" in os.environ.get("LD_PRELOAD", ""):
    os.environ["DRAVO_PYTHON_PRELOAD"] = os.environ.pop("LD_PRELOAD")


@pytest.hookimpl(optionalhook=True)
def pytest_xdist_setupnodes(config, specs):
    # pytest's workers (`-n`) import the module too: they start with the
    # preload, and each drops it again above.
    if "DRAVO_PYTHON_PRELOAD" in os.environ:
        os.environ["LD_PRELOAD"] = os.environ["DRAVO_PYTHON_PRELOAD"]


def pytest_terminal_summary(terminalreporter):
    # The notes tests leave (tooling.note), such as which CPythons a
    # comparison used, one line each.
    # `-q` leaves "N skipped" without reasons, and `-rs` lists each skipping
    # test's place; this groups the skips by their reason instead, one line
    # each, the most frequent first. A reason's closing count of inputs
    # ("(10 of 370 inputs)") differs from test to test and is left out.
    notes = sorted({value for reports in terminalreporter.stats.values() for report in reports
                    for name, value in getattr(report, "user_properties", ()) if name == "note"})
    if notes:
        terminalreporter.write_sep("-", "notes")
        for text in notes:
            terminalreporter.write_line(text)
    reports = terminalreporter.stats.get("skipped", [])
    if not reports:
        return
    counts = {}
    for report in reports:
        reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
        reason = re.sub(r" \([^()]*\d[^()]*\)$", "", reason.removeprefix("Skipped: "))
        counts[reason] = counts.get(reason, 0) + 1
    terminalreporter.write_sep("-", f"{len(reports)} skipped, by reason")
    for reason, count in sorted(counts.items(), key=lambda item: (-item[1], item[0])):
        terminalreporter.write_line(f"{count:5d}  {reason}")


# The files that take longest under the sanitizers, longest first (measured
# with `--durations=0`, summed per file). pytest's workers take whole files
# (`--dist loadfile`, so that a file's fixtures are built once) in the order
# of collection: starting with the longest lets the short ones fill in at the
# end, so that the workers finish together instead of one waiting for the
# other's long file.
LONGEST_FILES = [
    "test_syntax_tree_kept_readers.py",
    "test_catalog_link_graphs.py",
    "test_python_syntax.py",
    "test_javascript_diff.py",
    "test_formatter_python.py",
    "test_compile_template.py",
    "test_i18n_locale.py",
    "test_memory_growth.py",
    "test_compile_template_nesting.py",
]


def pytest_collection_modifyitems(items):
    rank = {name: i for i, name in enumerate(LONGEST_FILES)}
    items.sort(key=lambda item: rank.get(item.path.name, len(rank)))
