# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench clean

all: build

deps:
	./scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
		cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the programs and what they link: no test or benchmark stands between
# a fresh checkout and the first window.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target fv_programs
	$(BUILD)/bin/Folvane

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The benchmarks are built only when asked for.
bench: configure
	./scripts/install-deps.sh --bench
	cmake -S . -B $(BUILD) -DFOLVANE_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	./bench/run-all.sh $(BUILD)

clean:
	rm -rf $(BUILD)
