# make run    installs what is missing, builds and starts the game
# make test   installs what is missing, builds and runs every test
# make test-debian13  runs make test in a fresh Debian 13 root, on a clone of HEAD
# make test-arch [ARCH=arm64]  builds and runs the tests that hold under emulation in a fresh
#             Debian 13 root of another architecture (armhf, ...), through qemu-user
# make test-sanitizers  runs every test on a build with AddressSanitizer and UndefinedBehaviorSanitizer
# make bench  measures the game against the bare toolkit and prints the figures
# make deb    builds the Debian package, build/tavrenel_<version>_<arch>.deb
# make test-package  checks the package as Debian's QA does, in fresh Debian 12 and 13 roots
# make install [PREFIX=/usr/local] [DESTDIR=]  installs the program and its desktop files
MAKEFLAGS += --no-print-directory
BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_OPTIONS ?=
JOBS := $(shell nproc)
ARCH ?= arm64

.PHONY: build run test test-debian13 test-arch test-emulated test-sanitizers test-package bench deb screenshot install clean

build:
	tools/install-deps build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_OPTIONS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tavrenel

test:
	tools/install-deps test
	$(MAKE) build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# Any report from a sanitizer fails the test it comes up in.
test-sanitizers:
	ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/leaks.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	$(MAKE) test BUILD_DIR=build-sanitize \
		CMAKE_OPTIONS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON"

test-debian13:
	tools/in-debian trixie make test

# Needs root: it installs and purges the package, each time in a throwaway root.
test-package:
	tools/in-debian bookworm tools/check-package
	tools/in-debian trixie tools/check-package

test-arch:
	tools/in-debian trixie:$(ARCH) make test-emulated

# What test-arch runs inside the root: only what holds, and is built, under emulation.
test-emulated:
	tools/install-deps emulated
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_OPTIONS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target emulated
	ctest --test-dir $(BUILD_DIR) -L emulated --output-on-failure

bench:
	tools/install-deps test
	$(MAKE) build
	tools/with-xvfb tools/with-weston $(BUILD_DIR)/bench/tavrenel_bench $(BUILD_DIR)/tavrenel

deb:
	tools/install-deps package
	tools/build-deb $(BUILD_DIR)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

screenshot:
	tools/install-deps test
	$(MAKE) build
	tools/screenshot $(BUILD_DIR)/tavrenel docs

clean:
	rm -rf $(BUILD_DIR)
