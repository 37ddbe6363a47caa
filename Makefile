# The two commands a newcomer needs: `make run` and `make test`. Each installs what is missing,
# configures and builds by itself.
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

$(WINDOWS)/CMakeCache.txt: | deps
	cmake --preset windows >/dev/null

$(ASAN)/CMakeCache.txt: | deps
	cmake --preset asan >/dev/null

$(TSAN)/CMakeCache.txt: | deps
	cmake --preset tsan >/dev/null

$(FUZZ)/CMakeCache.txt: | deps
	cmake --preset fuzz >/dev/null

configure: $(LINUX)/CMakeCache.txt $(WINDOWS)/CMakeCache.txt

linux: $(LINUX)/CMakeCache.txt
	cmake --build $(LINUX) -j $(JOBS)

windows: $(WINDOWS)/CMakeCache.txt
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

# Opens the installer; without a display it renders the screens into build/shots instead. A
# folder dialog program (zenity) is installed first when the desktop has none.
run: linux
	@./scripts/deps.sh run
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(LINUX)/recomp-installer; \
	else \
	  echo "no display: rendering the screens with -shots"; \
	  rm -rf build/run-shots; \
	  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c \
	    'xdotool mousemove 0 0; $(LINUX)/recomp-installer -shots "$(CURDIR)/build/run-shots"'; \
	  echo "screens written to $(CURDIR)/build/run-shots:"; ls build/run-shots; \
	fi

shots: build $(WINDOWS)/wineprefix/.ready
	@./scripts/shots.sh

# Benchmarks of the Linux build; figures only, nothing fails on a time.
bench: linux
	@for b in $(LINUX)/benchmarks/*; do echo "== $$b"; $(XVFB) $$b || exit 1; done

clean:
	rm -rf build
