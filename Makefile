# Every target installs what it needs first, so each works on a fresh Debian machine.
JOBS ?= $(shell nproc)
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_CI_SECONDS ?= 40
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
WINDOWS_BUILD ?= build-windows
SQLITE3_BUILD ?= build-sqlite3
CTEST_ENV = QT_QPA_PLATFORM=offscreen
# ON makes every compiler warning an error (CI turns it on).
QOR_WERROR ?= OFF
CONFIGURE = cmake -S . -DQOR_WERROR=$(QOR_WERROR)
# The builds run make inside make; their "Entering directory" lines are only noise.
MAKEFLAGS += --no-print-directory

.PHONY: deps configure build test test-sanitize test-windows test-sqlite3 fuzz-build fuzz fuzz-ci bench package package-test consumer-test demo clean

deps:
	@scripts/install-deps

configure: deps
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS)
	@scripts/check-test-names $(BUILD)

test-sanitize: deps
	@$(CONFIGURE) -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=ON -DQOR_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS)

# The Windows build under Wine; the Linux build writes the sample folder it reads.
test-windows: build
	@JOBS=$(JOBS) scripts/test-windows $(BUILD) $(WINDOWS_BUILD)

# The database engine and its tests on the system's plain SQLite instead of
# SQLCipher: proof that the engine depends on no one SQLite release.
test-sqlite3: deps
	@$(CONFIGURE) -B $(SQLITE3_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_ENGINE_SYSTEM_SQLITE=ON -DQOR_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(SQLITE3_BUILD) -j $(JOBS) --target database_engine_test engine_peer
	$(CTEST_ENV) $(SQLITE3_BUILD)/tests/database/engine/database_engine_test

# The fuzz targets under fuzz/, built by clang with the sanitizers.
fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DQOR_FUZZ=ON -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz-targets -j $(JOBS)

# By hand: each target for FUZZ_SECONDS (default 600).
fuzz: fuzz-build
	scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# In CI: each target for FUZZ_CI_SECONDS, two at a time, so that the twelve
# targets fuzz for about four minutes in all.
fuzz-ci: fuzz-build
	scripts/fuzz $(FUZZ_BUILD) $(FUZZ_CI_SECONDS)

# The benchmarks alone, optimised as they ship: no test is built.
bench: deps
	@$(CONFIGURE) -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# The Debian package of the tools, the library, its header and the sample folder.
# Optimised as Debian builds its packages (-O2): g++ 12 at -O3 mistakes many a
# string concatenation for an overlapping copy (-Wrestrict).
package: deps
	@$(CONFIGURE) -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" \
	  -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB

# The package as a user meets it: installed by dpkg, its tools run without a display.
package-test: package
	@scripts/package-test $(PACKAGE_BUILD)

# Installs the build into a temporary prefix and builds and runs the example
# hosts against it, through its CMake package and through pkg-config.
consumer-test: build
	@scripts/consumer-test $(BUILD)

demo: build
	@scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(SQLITE3_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) $(WINDOWS_BUILD)
