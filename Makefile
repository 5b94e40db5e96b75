# The two commands of the README, and the extra targets developers use.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: deps configure build test thread-safety run install bench sanitize fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -Wno-dev >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Every test, every label (unit, web, net), after the thread-safety check; each web test starts a
# virtual display of its own.
test: build thread-safety
	@cd $(BUILD) && TOMELET_TEST_SCRATCH=$(CURDIR)/$(BUILD)/scratch ctest --output-on-failure -j $(JOBS)

# Clang's thread-safety analysis of the libraries: checked, not compiled, in a build folder of its own.
thread-safety: deps
	@CC=clang CXX=clang++ cmake -S . -B build-tsa -G Ninja -DTOMELET_THREAD_SAFETY=ON -Wno-dev >/dev/null
	@cmake --build build-tsa -j $(JOBS) --target tomelet_libraries

run: build
	@$(BUILD)/reader/app/tomelet

# The program, its resources and its desktop entry under $(PREFIX); the desktop learns of the book
# types it opens.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)
	@if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database -q $(PREFIX)/share/applications || true; fi

bench: deps
	@for list in bench/*/CMakeLists.txt; do [ -f "$$list" ] || continue; bench/run "$$(basename "$$(dirname "$$list")")" || exit 1; done

# The engine's tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DTOMELET_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -Wno-dev >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && TOMELET_TEST_SCRATCH=$(CURDIR)/build-asan/scratch ctest --output-on-failure -j $(JOBS) -L unit

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTOMELET_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -Wno-dev >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

clean:
	@rm -rf $(BUILD) build-asan build-fuzz build-bench build-tsa
