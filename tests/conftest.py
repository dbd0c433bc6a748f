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
    # `-q` leaves "N skipped" without reasons, and `-rs` lists each skipping
    # test's place; this groups the skips by their reason instead, one line
    # each, the most frequent first. A reason's closing count of inputs
    # ("(10 of 370 inputs)") differs from test to test and is left out.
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
