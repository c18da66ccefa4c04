# Thin front door: the real build is CMake in build/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: build run test bench clean deps deps-test

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	cd $(BUILD)/run && ./cromavel

test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# CPU while waiting, click-to-light time, memory: printed, not asserted.
bench: deps-test build
	python3 bench/ocioso.py --jogo $(BUILD)/run/cromavel --dados $(BUILD)/run

deps:
	@sh scripts/dependencias.sh

deps-test:
	@sh scripts/dependencias.sh teste

clean:
	rm -rf $(BUILD)
