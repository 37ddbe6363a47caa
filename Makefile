# The two commands a newcomer needs: `make run` and `make test`. Each installs what is missing,
# configures and builds by itself: `make run` only what the Linux build and its window need.
JOBS ?= $(shell nproc)
LINUX := build/linux
WINDOWS := build/windows
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
# Compiles go through ccache when it is there (scripts/deps.sh installs it): the checking builds
# compile the same sources again.
ifneq ($(shell command -v ccache),)
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CMAKE_C_COMPILER_LAUNCHER ?= ccache
# Paths relative to the checkout, so that another clone of the repository shares the cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"

.PHONY: all deps configure build linux windows asan tsan fuzzers checks test test-linux test-windows test-checks fuzz run shots bench clean

all: build

deps:
	@./scripts/deps.sh

$(LINUX)/CMakeCache.txt: | deps
	cmake --preset linux >/dev/null

# The cross build checks its manifest with the Linux build's manifest-check (it cannot run what
# it compiles itself).
$(WINDOWS)/CMakeCache.txt: | deps
	cmake --preset windows -DRECOMP_MANIFEST_CHECK=$(CURDIR)/$(LINUX)/manifest-check >/dev/null

$(ASAN)/CMakeCache.txt: | deps
	cmake --preset asan >/dev/null

$(TSAN)/CMakeCache.txt: | deps
	cmake --preset tsan >/dev/null

$(FUZZ)/CMakeCache.txt: | deps
	cmake --preset fuzz >/dev/null

configure: $(LINUX)/CMakeCache.txt $(WINDOWS)/CMakeCache.txt

linux: $(LINUX)/CMakeCache.txt
	cmake --build $(LINUX) -j $(JOBS)

windows: $(WINDOWS)/CMakeCache.txt $(LINUX)/CMakeCache.txt
	cmake --build $(LINUX) -j $(JOBS) --target manifest-check
	cmake --build $(WINDOWS) -j $(JOBS)

# Both executables: build/linux/recomp-installer and build/windows/recomp-installer.exe.
build: linux windows

# The checking builds: the Linux suites under ASan+UBSan and under TSan, and the fuzz targets.
asan: $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS) --target unit-tests integration-tests

tsan: $(TSAN)/CMakeCache.txt
	cmake --build $(TSAN) -j $(JOBS) --target unit-tests integration-tests

fuzzers: $(FUZZ)/CMakeCache.txt
	cmake --build $(FUZZ) -j $(JOBS)

checks: asan tsan fuzzers

$(WINDOWS)/wineprefix/.ready: | deps
	@echo "making the Wine prefix (once)"
	@./scripts/wine-run cmd /c exit 0 >/dev/null 2>&1 || true

test: build checks $(WINDOWS)/wineprefix/.ready
	@./scripts/test.sh

test-linux: linux
	@./scripts/test.sh linux

test-windows: windows $(WINDOWS)/wineprefix/.ready
	@./scripts/test.sh windows

test-checks: checks
	@./scripts/test.sh asan tsan fuzz

# The fuzz targets for longer (FUZZ_SECONDS each, 300 by default).
FUZZ_SECONDS ?= 300
fuzz: fuzzers
	@./scripts/fuzz.sh $(FUZZ_SECONDS)

# Opens an installer in a window (scripts/run.sh). GAME=sample, the default: one built from the
# sample manifest, against a code host on this computer with a sample game, no internet needed.
# GAME=default: this repository's own installer as it ships. Installs only what the Linux build
# and its window need (scripts/deps.sh run), and builds only the installer it opens (build/run,
# no tests). Without a display it renders the screens with -shots instead.
GAME ?= sample
RUN := build/run
run:
	@./scripts/deps.sh run
	@[ -f $(RUN)/CMakeCache.txt ] || cmake --preset run >/dev/null
	@cmake --build $(RUN) -j $(JOBS) --target $(if $(filter default,$(GAME)),recomp-installer,sample-installer)
	@./scripts/run.sh $(GAME)

shots: build $(WINDOWS)/wineprefix/.ready
	@./scripts/shots.sh

# Benchmarks of the Linux build; figures only, nothing fails on a time.
bench: linux
	@for b in $(LINUX)/benchmarks/*; do echo "== $$b"; $(XVFB) $$b || exit 1; done

clean:
	rm -rf build
