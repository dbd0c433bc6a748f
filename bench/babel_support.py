"""What the benchmarks that run beside Babel share: importing Babel (installed
with pip when missing) and timing a callable as microseconds per item."""

import importlib
import subprocess
import sys
import time


def import_babel(module):
    """Imports babel.<module>, installing Babel first when it is missing."""
    try:
        return importlib.import_module(f"babel.{module}")
    except ImportError:
        subprocess.run([sys.executable, "-m", "pip", "install", "-q", "babel"], check=True)
        return importlib.import_module(f"babel.{module}")


def best_per_item(fn, items, rounds):
    """The best of `rounds` runs of fn(), in microseconds per item."""
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times) / items * 1e6
