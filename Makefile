# Front door: `make run`, `make test`, `make bench`, `make install`, `make package`.
# Each target installs the Debian packages it needs when they are missing.

BUILD       ?= build
BUILD_ASAN  ?= build-asan
BUILD_BENCH ?= build-bench
BUILD_FUZZ  ?= build-fuzz
# `make fuzz` runs each fuzz target this long, from a new random seed; `make test` only a
# short smoke of each, the same inputs every time.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_RUNS ?= 2000
JOBS        ?= $(shell nproc)

PACKAGES := cmake g++ make pkg-config libgtkmm-4.0-dev libwebkitgtk-6.0-dev libsoup-3.0-dev \
            libsigc++-3.0-dev libsqlite3-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus dbus-x11 fonts-noto-cjk \
            librsvg2-common libgl1-mesa-dri desktop-file-utils appstream dpkg-dev file xdotool xclip \
            at-spi2-core lintian

# libFuzzer comes with clang.
FUZZ_PACKAGES := clang libclang-rt-dev

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# `make install` / `make uninstall` put のばる here (the desktop finds ~/.local by itself).
PREFIX ?= $(HOME)/.local
APP_ID := jp.nobaru.client
INSTALLED_FILES := bin/nobaru bin/nobaru-board share/applications/$(APP_ID).desktop \
                   share/metainfo/$(APP_ID).metainfo.xml share/icons/hicolor/scalable/apps/$(APP_ID).svg \
                   share/man/man1/nobaru.1.gz share/man/man1/nobaru-board.1.gz \
                   share/doc/nobaru/copyright share/doc/nobaru/changelog.gz

.PHONY: deps build run test test-unit-asan bench fuzz fuzz-build clean format install uninstall package

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/run-local.sh $(BUILD)

# Unit tests once more under AddressSanitizer + UndefinedBehaviorSanitizer (no display needed),
# then everything in the normal build, the GUI tests under one virtual display.
test: build
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DNOBARU_SANITIZE=ON -DNOBARU_BUILD_GUI=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -L unit
	$(MAKE) --no-print-directory fuzz-build
	./scripts/fuzz.sh $(BUILD_FUZZ) runs $(FUZZ_SMOKE_RUNS)
	./scripts/with-display.sh ctest --test-dir $(BUILD) --output-on-failure

bench: deps
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DNOBARU_BUILD_BENCH=ON -DNOBARU_BUILD_GUI=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS) --target nobaru_bench
	./scripts/bench-report.sh $(BUILD_BENCH)
	# The window's own timings: the GTK build, under one virtual display.
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOBARU_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target nobaru_click_bench nobaru_reader_bench
	./scripts/with-display.sh $(BUILD)/bench/nobaru_click_bench
	./scripts/with-display.sh $(BUILD)/bench/nobaru_reader_bench
	# The window beside a bare window with two web views (its own display and board).
	cmake --build $(BUILD) -j $(JOBS) --target nobaru nobaru-board bare_window
	./bench/window_bench.sh $(BUILD)

# libFuzzer targets of the rules that read outside text, built with clang in their own
# tree, each run for FUZZ_SECONDS: `make fuzz FUZZ_SECONDS=300`.
fuzz-build:
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES) cmake make pkg-config libsigc++-3.0-dev libsqlite3-dev zlib1g-dev libgtest-dev libgmock-dev"
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DNOBARU_BUILD_FUZZ=ON -DNOBARU_BUILD_GUI=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target nobaru_fuzz

fuzz: fuzz-build
	./scripts/fuzz.sh $(BUILD_FUZZ) seconds $(FUZZ_SECONDS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Takes away what `make install` put in PREFIX; the program folders with your settings
# and logs (~/.local/share/nobaru/ or --dir) stay.
uninstall:
	@[ -n "$(PREFIX)" ] || { echo "PREFIX is empty" >&2; exit 1; }
	rm -f $(addprefix $(PREFIX)/,$(INSTALLED_FILES))
	rm -rf $(PREFIX)/share/$(APP_ID)
	rmdir $(PREFIX)/share/doc/nobaru 2>/dev/null || true

# A .deb of the install under /usr: $(BUILD)/nobaru_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_BENCH) $(BUILD_FUZZ)
