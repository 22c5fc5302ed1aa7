# Pimoli: set-up, build, tests and benchmarks on Debian. `make run` and `make test` do everything.

BUILD_DIR ?= build
JOBS      ?= $(shell nproc)

# The clang build (cmake/Sanitizers.cmake, PIMOLI_FUZZ): every library, test and tool with
# ASan + UBSan, the libraries also with libFuzzer coverage, and the fuzz targets. It serves the
# sanitized suite, the fuzz smoke runs and `make fuzz`. ThreadSanitizer has its own folder.
FUZZ_DIR      ?= build-fuzz
TSAN_DIR      ?= build-tsan
FUZZ_SECONDS  ?= 60
FUZZ_PARALLEL ?= 4
FUZZ_TARGETS  ?=
CLANG_FLAGS   := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The sanitizer settings of the CTest runs, as the clang build's configure writes them, for the
# build's own runs of its tools (the symbol database, the demo) and for `make fuzz`.
SANITIZER_ENV  = $$(cat $(FUZZ_DIR)/sanitizer.env)

# Every Debian package the project builds, tests or benchmarks with.
PACKAGES := g++ clang libclang-rt-14-dev cmake ninja-build pkg-config \
            qt6-base-dev qt6-base-dev-tools libgl-dev \
            libsdl2-dev libsndfile1-dev \
            espeak-ng espeak-ng-data libespeak-ng-dev \
            zlib1g-dev libpolyclipping-dev \
            libgtest-dev libgmock-dev googletest libbenchmark-dev liblua5.4-dev libsqlite3-dev \
            fonts-dejavu-core

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test test-sanitized bench run clean fuzz-configure fuzz-build fuzz fuzz-smoke fuzz-seeds sanitize

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    $(SUDO) apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The whole suite, then the clang build's: the suite again under ASan + UBSan, and every fuzz
# target over its seeds and regressions plus a fixed-seed run.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitized

fuzz-configure: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja $(CLANG_FLAGS) -DPIMOLI_FUZZ=ON > /dev/null

test-sanitized: fuzz-configure
	@env $(SANITIZER_ENV) cmake --build $(FUZZ_DIR) -j $(JOBS)
	@cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS)

fuzz-build: fuzz-configure
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

fuzz-smoke: fuzz-build
	@cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS) -L fuzz

# Every target (or FUZZ_TARGETS="scene dex") for FUZZ_SECONDS each, FUZZ_PARALLEL at a time.
fuzz: fuzz-build
	@env $(SANITIZER_ENV) bash fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

# Regenerates fuzz/corpus/ with the project's own writers.
fuzz-seeds: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target fuzz-seeds

# The sanitized suite and smoke runs of `make test`, then the background line calculator, the one
# worker that shares state with the main thread: its tests run again under ThreadSanitizer.
sanitize: test-sanitized
	@cmake -S . -B $(TSAN_DIR) -G Ninja $(CLANG_FLAGS) -DPIMOLI_TSAN=ON > /dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target test_document_view
	@cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -R '^EngineCalculator\.' --repeat until-fail:3

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

run: build
	@if [ -x $(BUILD_DIR)/src/app/pimoli ]; then \
	    cd $(BUILD_DIR)/src/app && ./pimoli; \
	else \
	    echo "Built the libraries and tests. The player program is not there yet, so there is nothing to play."; \
	fi

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(TSAN_DIR)
