# Entry points: `make run`, `make test`, `make bench`, `make asan`, `make fuzz`, `make install`,
# `make uninstall`, `make package`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
# Where `make install` puts the program (DESTDIR is honoured as well).
PREFIX ?= /usr/local
# `make install` and `make package` build the program hardened as Debian builds its packages
# (VELLORAN_HARDEN), in a folder of their own so that the tests' build keeps its flags.
PACKAGE_BUILD ?= build-package
CMAKE_FLAGS ?=
# The developers' builds compile through ccache and link with lld; `make install` and
# `make package` use neither, as a distribution's build does.
DEV_FLAGS = -DVELLORAN_CCACHE=ON -DVELLORAN_LLD=ON

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# Seconds one input may take before the fuzzer counts it as a hang.
FUZZ_TIMEOUT ?= 2

.PHONY: all deps build-deps configure build run test bench asan fuzz format clean install uninstall \
  package package-configure

all: build

# Installs what the developers' builds, the tests and the benchmarks need (with sudo when not root).
deps:
	@bash scripts/install-deps

# Installs nothing: stops, naming them, when packages of scripts/build-depends are missing.
build-deps:
	@bash scripts/install-deps check

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/app/velloran ]; then \
	  exec $(BUILD)/app/velloran $(ARGS); \
	else \
	  echo "velloran: the application is not built yet (only the library and its tests are)" >&2; exit 1; \
	fi

package-configure: build-deps
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORAN_HARDEN=ON \
	  -DVELLORAN_CCACHE=OFF -DVELLORAN_LLD=OFF -DVELLORAN_BUILD_TESTS=OFF -DVELLORAN_BUILD_BENCH=OFF \
	  $(CMAKE_FLAGS) >/dev/null

# The program alone, stripped, with its desktop entry, icons, metainfo, manual page, copyright
# file and changelog; folders rwxr-xr-x whatever the caller's umask (scripts/install-tree).
install: package-configure
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target velloran
	@bash scripts/install-tree install $(PACKAGE_BUILD) --prefix $(PREFIX) --strip

# Removes what every `make install` put under the same DESTDIR, and the folders they made (DESTDIR
# and those above it too).
uninstall:
	@bash scripts/install-tree uninstall $(PACKAGE_BUILD)

# A Debian package of the program in $(PACKAGE_BUILD) (velloran_<version>_<arch>.deb), the same
# from the same sources whatever the caller's umask: its files' times are SOURCE_DATE_EPOCH's,
# the caller's, else the newest release's day (scripts/make-package).
package: package-configure
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target velloran
	@bash scripts/make-package $(PACKAGE_BUILD)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	@bash scripts/install-deps bench
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVELLORAN_BUILD_TESTS=OFF $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@bash scripts/run-bench $(BUILD)-bench

asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Asan -DVELLORAN_BUILD_BENCH=OFF $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) --timeout 600

# Every fuzz target for FUZZ_SECONDS each (clang-14 with libFuzzer, ASan and UBSan); an input
# over FUZZ_TIMEOUT seconds is a finding.
fuzz: deps
	@bash scripts/install-deps fuzz
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELLORAN_FUZZ=ON $(DEV_FLAGS) \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) bash scripts/run-fuzz $(FUZZ_BUILD)

format:
	@find app library kit ui tests bench -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

clean:
	@rm -rf $(BUILD) $(BUILD)-bench $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
