# Thin wrappers: every rule installs what is missing, then hands over to CMake / CTest.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)
# CTest's slots: a window test takes two (desktop/tests/CMakeLists.txt) and spends much of its time
# waiting on its pages, so even a two-core machine runs two side by side.
TEST_JOBS ?= $(shell n=$$(nproc); echo $$(( n < 4 ? 4 : n )))
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SHORT_SECONDS ?= 20
SANITIZE_BUILD_DIR ?= build-sanitize
LINT_BUILD_DIR ?= build-lint

.PHONY: deps configure build run test bench package check-package screenshot clean fuzz fuzz-short test-sanitize lint

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/with-display $(BUILD_DIR)/bin/kelvanto-celdor $(ARGS)

test: build
	@scripts/with-display ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS) $(CTEST_ARGS)

# Every target built with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its
# own, and every test run with the sanitizers' settings of scripts/with-sanitizers.
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD_DIR) $(CMAKE_FLAGS) -DCELDOR_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	@scripts/with-display scripts/with-sanitizers ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(TEST_JOBS) $(CTEST_ARGS)

# The house style (.clang-format) and the analyser's checks (.clang-tidy); fails on any finding.
lint: deps
	@JOBS=$(JOBS) scripts/lint $(LINT_BUILD_DIR)

package: build
	@cd $(BUILD_DIR) && cpack -G DEB

check-package: build
	@scripts/check-package $(BUILD_DIR)

screenshot: build
	@scripts/take-screenshot $(BUILD_DIR)

bench: build
	@scripts/with-display $(BUILD_DIR)/bin/celdor-bench desktop/bench/results.md

# Builds the fuzz targets with clang in their own build folder and runs each for FUZZ_SECONDS.
fuzz:
	@scripts/install-deps fuzz
	@JOBS=$(JOBS) scripts/fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# The same, FUZZ_SHORT_SECONDS per target: CI's check that every target runs and holds its promises.
fuzz-short:
	@scripts/install-deps fuzz
	@JOBS=$(JOBS) scripts/fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SHORT_SECONDS)

clean:
	@rm -rf $(BUILD_DIR)
