# The two commands of the README: `make run` plays the game, `make test` runs every test.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test deps build bench clean

# Playing needs only what builds and plays the game; the tests and the benchmarks
# each add their own tools.
deps:
	@bash scripts/install-deps.sh game

build: deps
	@cmake --preset game >/dev/null
	@cmake --build --preset game -j $(JOBS)

run: build
	./build/game/src/app/mesarion $(ARGS)

test:
	@bash scripts/install-deps.sh tests
	@bash scripts/run-tests.sh

# The benchmarks are built only when asked for: run-bench.sh turns them on.
bench:
	@bash scripts/install-deps.sh bench
	@bash scripts/run-bench.sh

clean:
	rm -rf build
