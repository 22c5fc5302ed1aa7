# Pimoli: set-up, build, tests and benchmarks on Debian. `make run` and `make test` do everything.

BUILD_DIR ?= build
JOBS      ?= $(shell nproc)

# Sanitizer builds, each in its own folder, with clang (see cmake/Sanitizers.cmake).
FUZZ_DIR      ?= build-fuzz
SANITIZE_DIR  ?= build-sanitize
TSAN_DIR      ?= build-tsan
FUZZ_SECONDS  ?= 60
FUZZ_PARALLEL ?= 4
FUZZ_TARGETS  ?=
CLANG_FLAGS   := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# intercept_tls_get_addr=0: the leak checker's walk of dynamic TLS crashes at exit once Qt has
# loaded an image plugin with thread-local data (the JPEG codec); the walk is left out.
SANITIZER_ENV := ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:intercept_tls_get_addr=0 \
                 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
                 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every Debian package the project builds, tests or benchmarks with.
PACKAGES := g++ clang libclang-rt-14-dev cmake ninja-build pkg-config \
            qt6-base-dev qt6-base-dev-tools libgl-dev \
            libsdl2-dev libsndfile1-dev \
            espeak-ng espeak-ng-data libespeak-ng-dev \
            zlib1g-dev libpolyclipping-dev \
            libgtest-dev libgmock-dev googletest libbenchmark-dev liblua5.4-dev libsqlite3-dev \
            fonts-dejavu-core

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test bench run clean fuzz-build fuzz fuzz-smoke fuzz-seeds sanitize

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

# The whole suite, then every fuzz target over its seeds and regressions plus a fixed-seed run.
test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-smoke

fuzz-build: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja $(CLANG_FLAGS) -DPIMOLI_FUZZ=ON > /dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

fuzz-smoke: fuzz-build
	@cd $(FUZZ_DIR) && ctest --output-on-failure -j $(JOBS) -L fuzz

# Every target (or FUZZ_TARGETS="scene dex") for FUZZ_SECONDS each, FUZZ_PARALLEL at a time.
fuzz: fuzz-build
	@bash fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

# Regenerates fuzz/corpus/ with the project's own writers.
fuzz-seeds: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target fuzz-seeds

# The whole suite built and run with AddressSanitizer + UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja $(CLANG_FLAGS) -DPIMOLI_SANITIZE=ON > /dev/null
	@env $(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && env $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)
	@# The background line calculator is the one worker that shares state with the main thread:
	@# its tests run again under ThreadSanitizer.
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
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR)
