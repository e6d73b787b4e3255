# Penmoor: `make run` builds and starts the application; `make test` builds
# and runs every test. Both install what is missing first (scripts/setup.sh).

NATIVE := build/native
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup page native build run try test test-unit test-browser test-native bench clean

all: build

setup:
	@scripts/setup.sh

page: setup
	@node scripts/build.mjs

# The desktop program, with the page of dist/ compiled in (and its tests).
native: page
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(NATIVE) -j$(JOBS) -- --no-print-directory

build: page native

run: build
	@$(NATIVE)/penmoor

# The same page in penmoor-try, a program built for development only (never
# installed): every AI service is a stand-in on this computer, so a
# conversation can be tried without a key (scripts/try.mjs).
try: build
	@node scripts/try.mjs

# The page's tests, then the shell's (GoogleTest, and the program under Xvfb).
test: build
	@node scripts/run-tests.mjs; page=$$?; \
	 ctest --test-dir $(NATIVE) --output-on-failure -j$(JOBS); shell=$$?; \
	 if [ $$page -ne 0 ]; then echo; cat test-output/page-failures.txt 2>/dev/null; fi; \
	 exit $$((page || shell))

test-native: native
	@ctest --test-dir $(NATIVE) --output-on-failure -j$(JOBS)

# Start-up time, memory, size and asset serving against a bare WebKitGTK window.
bench: build
	@node bench/shell-bench.mjs

test-unit: setup
	@node scripts/run-tests.mjs unit

test-browser: page
	@node scripts/run-tests.mjs browser

clean:
	rm -rf dist build test-output
