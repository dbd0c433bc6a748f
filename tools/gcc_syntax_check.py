"""Compiles every file of a compile database on its own, front end only
(`-fsyntax-only`): each file must bring its own includes, and g++ (the
compiler of `pip install .`) must take it, without the time that code
generation and linking would add.

    python tools/gcc_syntax_check.py <build>/compile_commands.json [jobs]

Prints each file that fails with the compiler's message and exits 1 where
any failed."""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def syntax_only(entry):
    """The entry's command without its output file, checking only."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    if "-o" in words:
        at = words.index("-o")
        del words[at:at + 2]
    return words + ["-fsyntax-only"]


def check(entry):
    done = subprocess.run(syntax_only(entry), cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], done.returncode, done.stderr


def main():
    database = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    with open(database) as f:
        entries = json.load(f)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for path, status, errors in pool.map(check, entries):
            if status != 0:
                failed += 1
                print(f"{path}:\n{errors}", flush=True)
    print(f"{len(entries) - failed} of {len(entries)} files compiled on their own")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
