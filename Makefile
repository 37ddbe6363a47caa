# The two commands a newcomer needs: `make run` and `make test`. Each installs what is missing,
# configures and builds by itself.
JOBS ?= $(shell nproc)
LINUX := build/linux
WINDOWS := build/windows
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps configure build linux windows test test-linux test-windows run shots bench clean

all: build

deps:
	@./scripts/deps.sh

$(LINUX)/CMakeCache.txt: | deps
	cmake --preset linux >/dev/null

$(WINDOWS)/CMakeCache.txt: | deps
	cmake --preset windows >/dev/null

configure: $(LINUX)/CMakeCache.txt $(WINDOWS)/CMakeCache.txt

linux: $(LINUX)/CMakeCache.txt
	cmake --build $(LINUX) -j $(JOBS)

windows: $(WINDOWS)/CMakeCache.txt
	cmake --build $(WINDOWS) -j $(JOBS)

# Both executables: build/linux/recomp-installer and build/windows/recomp-installer.exe.
build: linux windows

$(WINDOWS)/wineprefix/.ready: | deps
	@echo "making the Wine prefix (once)"
	@./scripts/wine-run cmd /c exit 0 >/dev/null 2>&1 || true

test: build $(WINDOWS)/wineprefix/.ready
	@./scripts/test.sh

test-linux: linux
	@./scripts/test.sh linux

test-windows: windows $(WINDOWS)/wineprefix/.ready
	@./scripts/test.sh windows

# Opens the installer; without a display it renders the screens into build/shots instead.
run: linux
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
