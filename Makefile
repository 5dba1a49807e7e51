# The two commands: `make run` runs the program, `make test` runs the tests.
# Each installs what is missing first, then configures and builds.

.PHONY: run test deps build-debug build-release clean

deps:
	@bash scripts/install-deps.sh

build-release: deps
	@[ -f build/release/build.ninja ] || cmake --preset release
	@cmake --build --preset release

build-debug: deps
	@[ -f build/debug/build.ninja ] || cmake --preset debug
	@cmake --build --preset debug

run: build-release
	@./build/release/src/vantle $(ARGS)

test: build-debug build-release
	@bash scripts/run-tests.sh

clean:
	rm -rf build
