# Pimoli: set-up, build, tests and benchmarks on Debian. `make run` and `make test` do everything.

BUILD_DIR ?= build
JOBS      ?= $(shell nproc)

# Every Debian package the project builds, tests or benchmarks with.
PACKAGES := g++ cmake ninja-build pkg-config \
            qt6-base-dev qt6-base-dev-tools libgl-dev \
            libsdl2-dev libsndfile1-dev \
            espeak-ng espeak-ng-data libespeak-ng-dev \
            zlib1g-dev libpolyclipping-dev \
            libgtest-dev libgmock-dev googletest libbenchmark-dev liblua5.4-dev libsqlite3-dev \
            fonts-dejavu-core

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test bench run clean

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

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

run: build
	@if [ -x $(BUILD_DIR)/src/app/pimoli ]; then \
	    cd $(BUILD_DIR)/src/app && ./pimoli; \
	else \
	    echo "Built the libraries and tests. The player program is not there yet, so there is nothing to play."; \
	fi

clean:
	rm -rf $(BUILD_DIR)
