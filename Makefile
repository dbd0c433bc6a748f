# make demo  - set up, build and install the package, run examples/quickstart.py
# make test  - set up, build and install, then every C++ test (ctest) and Python test (pytest)
# make compare [QUICK=1] - Release build, peers installed, the comparison report (bench/README.md)
SHELL := /bin/bash
PYTHON ?= $(shell for p in /root/.pyenv/versions/3.12*/bin/python3 /root/.pyenv/versions/3.13*/bin/python3 python3.12 python3.13 python3; do if command -v $$p >/dev/null 2>&1; then echo $$p; break; fi; done)
VENV := .venv
VPY := $(VENV)/bin/python
BUILD := build/py
DEB_PACKAGES := cmake ninja-build g++ libicu-dev libssl-dev libgtest-dev googletest pkg-config
JOBS ?= $(shell nproc)

.PHONY: demo test deps venv install ctest pytest fuzz bench compare compare-quick peers clean
FUZZ_BUILD := build/fuzz
BENCH_BUILD := build/bench

deps:
	@missing=""; for p in $(DEB_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; fi

$(VPY):
	$(PYTHON) -m venv $(VENV)
	$(VPY) -m pip install -q --upgrade pip
	$(VPY) -m pip install -q "scikit-build-core>=0.10" pytest

venv: deps $(VPY)

install: venv
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) $(VPY) -m pip install -q --no-build-isolation \
	  --config-settings=cmake.define.DRAVO_BUILD_TESTS=ON \
	  --config-settings=cmake.define.DRAVO_BUILD_BENCH=ON .

ctest: install
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

pytest: install
	cd tests && ../$(VPY) -m pytest -q .

demo: install
	$(VPY) examples/quickstart.py

test: ctest pytest

# libFuzzer targets, built with clang and run over their seed corpus only.
fuzz: deps
	@command -v clang++-19 >/dev/null || (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-19 libclang-rt-19-dev)
	CC=clang-19 CXX=clang++-19 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DDRAVO_BUILD_FUZZ=ON -DDRAVO_BUILD_MODULE=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for t in $(FUZZ_BUILD)/fuzz/*_fuzz; do [ -x "$$t" ] || continue; \
	  name=$$(basename $$t _fuzz); mkdir -p fuzz/corpus/$$name; \
	  echo "fuzz seeds: $$name"; $$t -runs=0 fuzz/corpus/$$name 2>&1 | tail -1; done

# The test build also builds the benchmarks. This is a Release build of them
# and of the module (importable with PYTHONPATH=$(BENCH_BUILD)/python), apart
# from the test build.
bench: venv
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DDRAVO_BUILD_BENCH=ON -DDRAVO_BUILD_MODULE=ON \
	  -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE=$(abspath $(VPY)) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# The libraries the report compares with, in the project's venv, and the Node
# packages of tests/node. A peer that fails to install shows as n/a.
PEERS := jinja2 minijinja RestrictedPython djlint fluent.runtime fluent.syntax fluent-compiler \
  Babel PyICU selectolax lxml
peers: venv
	@$(VPY) -m pip install -q $(PEERS) 2>/dev/null || for p in $(PEERS); do \
	  $(VPY) -m pip install -q $$p >/dev/null 2>&1 || echo "peer $$p did not install"; done
	@command -v npm >/dev/null || (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm) \
	  || echo "Node.js did not install"
	@cd tests/node && (npm install --no-audit --no-fund --loglevel=error >/dev/null 2>&1 || echo "npm install failed")

# The comparison report; QUICK=1 (or compare-quick) runs it in about a minute.
compare: bench peers
	PYTHONPATH=$(BENCH_BUILD)/python $(VPY) bench/compare.py --build $(BENCH_BUILD) $(if $(QUICK),--quick)

compare-quick:
	$(MAKE) compare QUICK=1

clean:
	rm -rf build $(VENV)
