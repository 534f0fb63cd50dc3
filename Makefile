# SPDX-FileCopyrightText: 2026-2027 Tavrenel maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# make run    installs what is missing, builds and starts the game
# make build  installs what building needs, and builds the game alone
# make test   installs what is missing, builds and runs every test
# make test-debian13  runs make test in a fresh Debian 13 root, on a clone of HEAD
# make test-forky     the same in a fresh root of Debian 14 (forky), now testing
# make test HOST_ARCH=armhf  the same for another processor: Debian's cross compiler builds,
#             qemu-user runs (make run HOST_ARCH=... too)
# make test-arch [ARCH="arm64 armhf"]  runs make test HOST_ARCH=... for each, in one fresh Debian 13
#             root (this machine's architecture among them is make test-debian13)
# make test-sanitizers  runs every test of the program on a build with AddressSanitizer and
#             UndefinedBehaviorSanitizer
# make lint   installs what is missing, builds, and checks the habits: the C++ files'
#             layout and what clang-tidy and clazy find, every shell and Python file,
#             every file's licence (tools/lint)
# make fuzz [FUZZ_SECONDS=60]  feeds each reader of what comes from outside (translation files,
#             the command line, the session bus, the settings portal) to libFuzzer, for that
#             long each, on a build with clang's sanitizers; fails where one crashes
# make bench  measures the game against the bare toolkit, prints the figures, and fails
#             when one misses its target
# make deb    builds the Debian package, build/tavrenel_<version>_<arch>.deb, running the
#             build's own tests (DEB_BUILD_OPTIONS=nocheck: without)
# make test-package  checks the package with Debian's QA tools, for Debian 12 and 13
# make install [PREFIX=/usr/local] [DESTDIR=]  installs the program and its desktop files
MAKEFLAGS += --no-print-directory
HOST_ARCH ?=
# Another processor than this machine's, if HOST_ARCH names one.
CROSS_ARCH := $(filter-out $(shell dpkg --print-architecture),$(HOST_ARCH))
BUILD_DIR ?= build$(if $(CROSS_ARCH),-$(CROSS_ARCH))
PREFIX ?= /usr/local
CMAKE_OPTIONS ?=
CTEST_OPTIONS ?=
ifneq ($(CROSS_ARCH),)
export TAVRENEL_HOST_ARCH := $(CROSS_ARCH)
CMAKE_OPTIONS += -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/debian-cross.cmake -DDEB_HOST_ARCH=$(CROSS_ARCH)
endif
# qemu's own pointer authentication, not the architecture's reference cipher: the same
# instructions and faults, emulated many times faster.
ifeq ($(CROSS_ARCH),arm64)
export QEMU_CPU := max,pauth-impdef=on
endif
JOBS := $(shell nproc)
ARCH ?= arm64
# The tests and the benchmark are built where they run.
TESTING ?= OFF
# WERROR=ON: every compiler warning stops the build, as in CI.
WERROR ?= OFF

FUZZ_SECONDS ?= 60
FUZZ_TARGETS := translation command_line session_bus portal_reply

.PHONY: build run test lint test-debian13 test-forky test-arch test-sanitizers test-package fuzz bench deb screenshot install clean

build:
	tools/install-deps build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=$(TESTING) \
		-DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) $(CMAKE_OPTIONS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	tools/install-deps run
	$(MAKE) build
	$(BUILD_DIR)/tavrenel

# The tests side by side, as many as there are processors (tests/CMakeLists.txt says
# which may not run beside which). A test that hangs fails after a quarter of an hour,
# rather than holding the run for ever: the longest take a few minutes, emulated.
test:
	tools/install-deps test
	$(MAKE) build TESTING=ON
	ctest --test-dir $(BUILD_DIR) --output-on-failure --timeout 900 -j $(JOBS) $(CTEST_OPTIONS)

# The tests too: the analysers read every target's compile commands.
lint:
	tools/install-deps lint
	$(MAKE) build TESTING=ON
	tools/lint $(BUILD_DIR)

# Any report from a sanitizer fails the test it comes up in. The installation test is left
# out: the package it builds is make test's own, and a sanitized build is installed nowhere.
# So is the deepest nesting on Wayland: the game's code there is the X11 test's, and only
# Qt's own platform plugin, which is not instrumented, differs.
test-sanitizers:
	ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/leaks.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	$(MAKE) test BUILD_DIR=build-sanitize \
		CMAKE_OPTIONS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON" \
		CTEST_OPTIONS="--exclude-regex 'installation|nesting_wayland'"

# What each finds new is kept in build-fuzz/corpus, and what fails it in
# build-fuzz/found; the seeds in tests/fuzz/corpus are fed to every build's
# tests too.
fuzz:
	tools/install-deps fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS:%=fuzz_%)
	mkdir -p build-fuzz/found
	for target in $(FUZZ_TARGETS); do \
		mkdir -p build-fuzz/corpus/$$target && \
		build-fuzz/tests/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=build-fuzz/found/$$target- \
			build-fuzz/corpus/$$target tests/fuzz/corpus/$$target || exit; \
	done

test-debian13:
	tools/in-debian trixie make test

test-forky:
	tools/in-debian testing make test

# As root, or through sudo: piuparts and the roots need root.
test-package:
	tools/check-package bookworm
	tools/check-package trixie

# The root registers qemu's formats with the kernel itself, as a Debian 13
# container without systemd must.
test-arch:
	tools/in-debian trixie sh -c 'for arch in $(ARCH); do make test HOST_ARCH=$$arch || exit; done'

# Exits non-zero, naming them, when figures miss their targets.
bench:
	tools/install-deps bench
	$(MAKE) build TESTING=ON
	PYTHONPATH=tests /usr/bin/python3 bench/bench.py $(BUILD_DIR)/tavrenel $(BUILD_DIR)/bench

deb:
	tools/install-deps package
	tools/build-deb $(BUILD_DIR)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

screenshot:
	tools/install-deps test
	$(MAKE) build
	PYTHONPATH=tests tools/screenshot $(BUILD_DIR)/tavrenel docs

clean:
	rm -rf $(BUILD_DIR)
