# The two commands of the README: `make run` plays the game, `make test` runs every test.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test deps build bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	./build/release/src/app/mesarion $(ARGS)

test: deps
	@bash scripts/run-tests.sh

# The benchmarks are built only when asked for: run-bench.sh turns them on.
bench: deps
	@bash scripts/run-bench.sh

clean:
	rm -rf build
