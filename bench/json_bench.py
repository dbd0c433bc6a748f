"""Runs the native JSON benchmark beside Python's json module on one document.

    python3 bench/json_bench.py [build-dir]

Writes the generated compile-result-shaped document to a temporary file, runs
<build-dir>/bench/json_bench on it, then times json.loads and json.dumps
(compact separators) over the same text, best of 20 rounds.
"""

import json
import pathlib
import subprocess
import sys
import tempfile
import time


def best(fn, rounds=20):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def document():
    locales = ["de", "en", "fr-CA", "he"]
    entry = lambda i: {
        "output": f"message-{i // 12}",
        "internal_id": f"dravo-{1000000 + i}",
        "authored_path": "app/locales/en/main.ftl",
        "authored_start": 17 * i, "authored_end": 17 * i, "authored_line": 17 * i,
        "authored_column": 17 * i,
        "generated_locale": locales[i % 4],
        "generated_start": 13 * i, "generated_end": 13 * i, "generated_line": 13 * i,
        "generated_column": 13 * i,
        "kind": "scalar",
        "detail": None if i % 3 == 0 else "name",
    }
    return {
        "schema_version": 1,
        "compiler_version": "0.1.0",
        "revision": "a" * 64,
        "artifacts": {
            loc: "".join(f"dravo-{1000000 + i} = Hallo {{ $name }}, été \"quoted\"\n" for i in range(200))
            for loc in locales
        },
        "manifest": {
            loc: {
                f"message-{i}": {
                    "owner": "app",
                    "definition_path": "app/locales/en/main.ftl",
                    "definition_start": 40 * i,
                    "contract": {"name": "str"},
                }
                for i in range(200)
            }
            for loc in locales
        },
        "source_maps": [entry(i) for i in range(4 * 200 * 3)],
        "diagnostics": [],
    }


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
    text = json.dumps(document(), separators=(",", ":"), ensure_ascii=False)
    with tempfile.NamedTemporaryFile("w", suffix=".json", encoding="utf-8", delete=False) as f:
        f.write(text)
        path = f.name
    print("native:")
    subprocess.run([str(build / "bench" / "json_bench"), path], check=True)
    size = len(text.encode("utf-8"))
    value = json.loads(text)
    loads = best(lambda: json.loads(text))
    maps = value["source_maps"]
    dumps = best(lambda: json.dumps(maps, separators=(",", ":"), ensure_ascii=False))
    written = len(json.dumps(maps, separators=(",", ":"), ensure_ascii=False).encode("utf-8"))
    print("python json:")
    print(f"{'loads':<12} {loads * 1e3:9.3f} ms {size / loads / 1e6:9.1f} MB/s")
    print(f"{'dumps':<12} {dumps * 1e3:9.3f} ms {written / dumps / 1e6:9.1f} MB/s")
    pathlib.Path(path).unlink()


if __name__ == "__main__":
    main()
