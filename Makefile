# Penmoor: `make run` builds and starts the application; `make test` builds
# and runs every test. Both install what is missing first (scripts/setup.sh).

.PHONY: all setup page build run test test-unit test-browser clean

all: build

setup:
	@scripts/setup.sh

page: setup
	@node scripts/build.mjs

build: page

run: build
	@node scripts/serve.mjs

test: build
	@node scripts/run-tests.mjs

test-unit: setup
	@node scripts/run-tests.mjs unit

test-browser: page
	@node scripts/run-tests.mjs browser

clean:
	rm -rf dist build test-output
