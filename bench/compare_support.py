"""What every area of the comparison report shares: the timer, the rows and
the table, the native benchmark runner, and peers that may be missing.

A row compares one of our calls through the Python module with a peer doing
the same work in the same process. Times are microseconds per item (an item
is what the row's size column counts: a template, an expression, a call, a
page), the best of several rounds.
"""

import dataclasses
import math
import pathlib
import re
import subprocess
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


@dataclasses.dataclass
class Settings:
    """How long to measure: the quick mode takes fewer rounds and smaller inputs."""
    quick: bool
    build: pathlib.Path

    @property
    def rounds(self):
        return 3 if self.quick else 7

    @property
    def round_seconds(self):
        """The least time one round runs (short calls are repeated to fill it)."""
        return 0.02 if self.quick else 0.1

    @property
    def budget_seconds(self):
        """The most time one measurement may take, however slow the call."""
        return 1.5 if self.quick else 12.0


class Unavailable(Exception):
    """A peer or a native figure that cannot be had here; its text says why."""


def per_item(settings, run, items):
    """Microseconds per item of run(), which does `items` items: the best of
    several rounds, each repeating run() until it lasts round_seconds."""
    start = time.perf_counter()
    run()
    first = time.perf_counter() - start
    if first * 2 > settings.budget_seconds:
        return first / items * 1e6  # too slow to repeat: the one run is the figure
    repeats = max(1, math.ceil(settings.round_seconds / max(first, 1e-7)))
    rounds = settings.rounds
    if first * repeats * rounds > settings.budget_seconds:
        rounds = max(1, int(settings.budget_seconds / (first * repeats)))
    best = first
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(repeats):
            run()
        best = min(best, (time.perf_counter() - start) / repeats)
    return best / items * 1e6


def measure(settings, run, items):
    """per_item(), or the reason it could not run (a peer that raises)."""
    try:
        return per_item(settings, run, items)
    except Unavailable:
        raise
    except Exception as error:  # a peer failing on the input is reported, not fatal
        raise Unavailable(f"{type(error).__name__}: {str(error).splitlines()[0][:60]}") from error


@dataclasses.dataclass
class Row:
    workload: str
    size: str
    ours: object  # microseconds per item, or an Unavailable
    peer: str
    theirs: object  # microseconds per item, or an Unavailable
    native: object = None  # microseconds per item, an Unavailable, or None (no native bench)
    unit: str = "us"  # "bytes" for a row that compares memory held instead of time


def timed_row(settings, workload, size, ours, peer, theirs, native=None):
    """A row from two thunks that measure (or raise Unavailable)."""
    return Row(workload, size, attempt(ours), peer, attempt(theirs), native)


def attempt(thunk):
    if thunk is None:
        return Unavailable("no module entry point")
    try:
        return thunk()
    except Unavailable as reason:
        return reason


def importable(module):
    """Imports a peer module or raises Unavailable."""
    import importlib
    try:
        return importlib.import_module(module)
    except Exception as error:
        raise Unavailable(f"{module} not importable ({type(error).__name__})") from error


def run_limited(script, args, timeout):
    """Seconds that `script` (Python source run in a fresh interpreter of this
    venv, printing the seconds it measured) reports, or Unavailable after
    `timeout` seconds: for peers whose cost grows too fast to wait for."""
    import sys
    try:
        done = subprocess.run([sys.executable, "-c", script, *map(str, args)], capture_output=True,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Unavailable(f"gave up after {timeout} s") from None
    if done.returncode != 0:
        raise Unavailable(done.stderr.strip().splitlines()[-1][:60] if done.stderr.strip() else
                          f"exit {done.returncode}")
    return float(done.stdout.strip())


def run_native(settings, name, *args, timeout=300):
    """Runs build/bench/<name> with args and returns its standard output."""
    binary = settings.build / "bench" / name
    if not binary.exists():
        raise Unavailable(f"{name} not built")
    done = subprocess.run([str(binary), *map(str, args)], capture_output=True, text=True,
                          timeout=timeout)
    if done.returncode != 0:
        raise Unavailable(f"{name} exit {done.returncode}: {done.stderr.strip()[:60]}")
    return done.stdout


def field(pattern, text):
    """The float that the one group of pattern matches in text."""
    found = re.search(pattern, text)
    if not found:
        raise Unavailable(f"unexpected output: {text.strip()[:60]}")
    return float(found.group(1))


def kilobytes(text):
    return f"{len(text.encode('utf-8')) / 1000:.0f} KB"


# ---- printing ---------------------------------------------------------------------------------


def show_value(value, unit):
    if unit == "bytes" and isinstance(value, float):
        return f"{value / 1e6:.2f} MB" if value >= 1e6 else f"{value / 1e3:.0f} KB"
    return show_time(value)


def show_time(value):
    if isinstance(value, Unavailable):
        return "n/a"
    if value is None:
        return "-"
    if value >= 100000:
        return f"{value / 1000:,.0f} ms"
    if value >= 1000:
        return f"{value / 1000:.2f} ms"
    if value >= 100:
        return f"{value:.0f} us"
    if value >= 10:
        return f"{value:.1f} us"
    return f"{value:.2f} us"


def show_ratio(row):
    if not isinstance(row.theirs, float):
        return "n/a"
    if isinstance(row.ours, float):
        return f"{row.theirs / row.ours:.2f}x"
    if isinstance(row.native, float):
        return f"{row.theirs / row.native:.2f}x*"  # no module entry point: the core instead
    return "n/a"


HEADER = ("workload", "size", "ours", "peer", "peer time", "peer/ours", "native core")


def print_table(rows, out):
    cells = [HEADER] + [(r.workload, r.size, show_value(r.ours, r.unit), r.peer,
                         show_value(r.theirs, r.unit), show_ratio(r), show_value(r.native, r.unit))
                        for r in rows]
    widths = [max(len(c[i]) for c in cells) for i in range(len(HEADER))]
    right = {2, 4, 5, 6}

    def line(c):
        return "  ".join(c[i].rjust(widths[i]) if i in right else c[i].ljust(widths[i])
                         for i in range(len(c))).rstrip()

    print(line(cells[0]), file=out)
    print("  ".join("-" * w for w in widths), file=out)
    previous = None
    for c in cells[1:]:
        shown = list(c)
        if c[0] == previous:
            shown[0] = ""  # one workload, several peers
        previous = c[0]
        print(line(shown), file=out)
    if any(show_ratio(r).endswith("*") for r in rows):
        print("  * peer / native core, where the work has no module entry point of its own", file=out)
    reasons = []
    for r in rows:
        for label, value in (("ours", r.ours), (r.peer, r.theirs), ("native", r.native)):
            if isinstance(value, Unavailable):
                reasons.append(f"  n/a in {r.workload} / {label}: {value}")
    if reasons:
        print("\n".join(dict.fromkeys(reasons)), file=out)
