# Thin front door: the real build is CMake in build/.
BUILD ?= build
JOBS ?= $(shell nproc)

PREFIX ?= /usr/local
# The unit and screen tests also run built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report fails them.
SAN ?= build-san
SANITIZA = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
# And once more with ThreadSanitizer, for the record's worker thread and
# whatever else shares data across threads; any report fails them.
TSAN ?= build-tsan
SANITIZA_THREAD = -fsanitize=thread -fno-omit-frame-pointer

.PHONY: build run test check test-san test-tsan bench install uninstall screenshots clean deps deps-test format \
	estilo update-po web web-run deps-web

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	cd $(BUILD)/run && ./cromavel

# The site first: the browser journeys (label web) play it.
test: deps-test build test-san test-tsan web
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The quick loop for everyday changes: build, then the unit and screen
# tests, the data checks and the style checks, in a few minutes. No display,
# sound server, package build or chroot: `make test` stays the full gate.
check: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -L 'unidade|dados|estilo'

test-san: deps-test
	cmake -S . -B $(SAN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 $(SANITIZA)"
	cmake --build $(SAN) -j$(JOBS) --target testes_unidade
	cd $(SAN) && ctest --output-on-failure -j$(JOBS) -L unidade

test-tsan: deps-test
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 $(SANITIZA_THREAD)"
	cmake --build $(TSAN) -j$(JOBS) --target testes_unidade
	cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j$(JOBS) -L unidade

# Lays out every C++ file as .clang-format says (the files the style check
# reads: a release tarball has no git to list them).
format: deps-test
	find src desktop tools tests bench -name '*.cpp' -print0 -o -name '*.h' -print0 | xargs -0 clang-format -i

# The style checks alone (make check and make test run them too): the
# layout, clang-tidy with the checks chosen in .clang-tidy over src/, desktop/, tools/
# and tests/simulado/, pyflakes over the Python, shellcheck over the shell.
estilo: deps-test build
	cd $(BUILD) && ctest --output-on-failure -L estilo

# The game beside a floor program of its own: start-up, CPU while waiting,
# memory, click to light, playback pace, idle after the sound server's
# restart, and the game again with a 60 Hz refresh and at scale 2; then the
# web edition in headless chromium beside an empty page and the desktop's
# figures; then new records on a slow disk, the record's load from a small
# file and from huge ones, and what checking the pictures and catalogs whole
# costs. Printed side by side, not asserted.
bench: deps-test build web
	CROMAVEL_TABULEIRO=$(BUILD)/tabuleiro.json python3 bench/comparacao.py --jogo $(BUILD)/run/cromavel --piso $(BUILD)/piso --dados $(BUILD)/run \
	    --refresco $(BUILD)/tests/e2e/libgl_60hz.so --json $(BUILD)/bench-desktop.json
	cd web/testes && CROMAVEL_TABULEIRO=$(abspath $(BUILD))/tabuleiro.json CROMAVEL_SITE=$(abspath $(SITE)) \
	    node bench/figuras.js --desktop $(abspath $(BUILD))/bench-desktop.json
	CROMAVEL_TABULEIRO=$(BUILD)/tabuleiro.json python3 bench/recorde_lento.py --jogo $(BUILD)/run/cromavel --dados $(BUILD)/run --disco $(BUILD)/tests/e2e/libdisco_de_rede.so
	$(BUILD)/carga_recorde
	$(BUILD)/bench_integridade $(BUILD)/run

# The games layout under PREFIX (honouring DESTDIR): the command in
# $(PREFIX)/games, the program in lib/games/cromavel, the data in
# share/games/cromavel, plus the menu entry, icons, metadata and manual.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes what the last `make install` wrote; players' records stay.
uninstall:
	DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

# The README's pictures: the real game under Xvfb, saved to docs/. With
# IDIOMA=<language>, every screen with text in that language, saved to
# $(BUILD)/capturas/<language>/ to be looked at.
IDIOMA ?=
screenshots: deps-test build
	CROMAVEL_TABULEIRO=$(BUILD)/tabuleiro.json python3 scripts/capturas.py --jogo $(BUILD)/run/cromavel --dados $(BUILD)/run \
	    $(if $(IDIOMA),--idioma $(IDIOMA) --saida $(BUILD)/capturas/$(IDIOMA),--saida docs)

# The translations' template made again from the sources, and merged into
# every po/*.po (see the README on translating).
update-po: deps
	sh po/atualiza.sh

# ---- The browser edition (web/) ----
# The site, into build-web/site/ (index.html at its root): the game built
# with Emscripten over our browser Allegro, the data from the native build.
# It goes on any static host as it is: no special headers.
WEB ?= build-web
SITE = $(WEB)/site
web: deps-web build
	python3 web/site.py lista $(BUILD)/run $(WEB)
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B $(WEB)/cmake -DCMAKE_BUILD_TYPE=Release \
	    -DLISTA=$(abspath $(WEB))/lista.js
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB)/cmake -j$(JOBS)
	rm -rf $(SITE)
	python3 web/site.py site $(BUILD)/run $(WEB) $(SITE)
	python3 web/pwa/publica.py $(SITE) --icones $(BUILD)/icones

# Serves the site on this machine only, gzipped as static hosts serve it,
# and prints its address: port 8000, or a free one when 8000 is taken
# (PORTA=N for another; the record lives with the address).
PORTA ?=
web-run: web
	python3 web/servidor.py --pasta $(SITE) $(if $(PORTA),--porta $(PORTA))

deps:
	@sh scripts/dependencias.sh

deps-test:
	@sh scripts/dependencias.sh teste

deps-web:
	@sh scripts/dependencias.sh web

clean:
	rm -rf $(BUILD) $(SAN) $(TSAN)

# ---- Debian packages (debian/, scripts/pacote.sh, scripts/distro.sh) ----
.PHONY: dist source-package package distro-check deps-package

# The release tarball, every file of the tree, debian/ included:
# $(BUILD)/cromavel-<version>.tar.xz (it builds and packages itself, no git
# needed).
dist: deps-package
	sh scripts/pacote.sh dist $(BUILD)

# The source package: Debian's upstream tarball (the release less debian/),
# $(BUILD)/cromavel_<version>-<rev>.dsc, its .debian.tar.xz and the
# _source.changes.
source-package: deps-package
	sh scripts/pacote.sh fonte $(BUILD)

# dpkg-buildpackage -us -uc -b in the unpacked source package; the .deb,
# its debug symbols' -dbgsym .deb, .buildinfo, .changes and the build's log
# (.build) land in $(BUILD).
package: deps-package
	sh scripts/pacote.sh binario $(BUILD)

# Clean-room builds and installs on Debian 12 and 13 (see the README).
DISTROS ?= bookworm trixie
distro-check: deps-test build
	for d in $(DISTROS); do \
	    CROMAVEL_TABULEIRO=$(BUILD)/tabuleiro.json python3 tests/debian/test_distro.py \
	        --construcao $(BUILD) --fonte . --distro $$d || exit 1; \
	done

deps-package:
	@sh scripts/dependencias.sh pacote
