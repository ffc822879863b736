# TALMEO Verolan — the two commands of a fresh Debian 12 machine:
#   make run   installs what is missing, builds, opens the application
#   make test  installs what is missing, builds, runs every test suite
SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
.DEFAULT_GOAL := run

PAQUETS := build-essential cmake pkg-config clang libclang-rt-14-dev libgtk-3-dev libwebkit2gtk-4.1-dev \
	nlohmann-json3-dev zlib1g-dev libsodium-dev libasio-dev libgtest-dev googletest chromium xvfb xauth \
	webkit2gtk-driver poppler-utils fonts-dejavu-core clang-format llvm-14 \
	xdotool
# Only for the Windows build of the host core and its tests under Wine (make test): the window's
# tests run under Xvfb; osslsigncode signs the program and installer when a certificate is given
# (tools/signer_windows.sh) and checks the tests' throwaway signatures.
PAQUETS_WINDOWS := g++-mingw-w64-x86-64-posix wine wine64 googletest nlohmann-json3-dev \
	libz-mingw-w64-dev nsis libsodium-dev autoconf automake libtool osslsigncode openssl xvfb xauth
BUILD := build
HOTE := $(BUILD)/host
ETAPES := $(BUILD)/etapes
# Every step of `make test` prints how long it took.
CHRONO := bash tools/chrono.sh
SOURCES_WEB := $(shell find web -type f 2>/dev/null) package.json vite.config.ts tsconfig.json

.PHONY: run test suites constructions-annexes deps paquets paquets-windows npm web hote hote-complet test-hote test-unitaires test-e2e test-fenetre test-fuzz test-tsan fuzz-long test-windows installateur-windows lint captures clean

run: deps hote
	$(HOTE)/talmeo-verolan

# The fuzzing and Windows builds (other compilers, their own build folders) are made at the
# lowest priority while the Linux build and the suites run: they take the cores the suites leave
# idle while waiting on their browsers and windows, and hardly slow them. Their runs follow.
test: deps web
	@$(MAKE) --no-print-directory -j2 suites constructions-annexes
	@$(MAKE) --no-print-directory test-fuzz test-windows
	@echo "Toutes les suites de tests sont passées."

suites: hote-complet
	@$(MAKE) --no-print-directory -j1 lint test-hote test-unitaires test-e2e test-fenetre

constructions-annexes: paquets-windows web
	@$(CHRONO) "constructions fuzzing et Windows (en arrière-plan)" nice -n 19 \
		bash -c 'bash tools/fuzz_court.sh --construire && bash tools/test_windows.sh --preparer'

deps: paquets npm

# Debian packages: installed when root (waiting for another installation to finish), otherwise
# the exact command to run is printed.
installer_paquets = @bash tools/installer_paquets.sh $(1)

paquets:
	$(call installer_paquets,$(PAQUETS))
	@command -v node >/dev/null || { echo "Node.js 20.19 ou plus est requis (node introuvable)."; exit 1; }

npm: node_modules/.paquets-installes
node_modules/.paquets-installes: package.json package-lock.json
	npm ci --no-audit --no-fund --loglevel=error
	@touch $@

# The bundle alone: the type check is the first of the checks (`make lint`, run by `make test`),
# so it is not done a second time here.
web: dist/index.html
dist/index.html: node_modules/.paquets-installes $(SOURCES_WEB)
	npx vite build

# `make run` builds only the program it opens; the tests build everything (test programs and the
# window's automation build).
# Optimised, with line tables only (-g1): stack traces still name functions, files and lines,
# and the build takes about a third less time than with full debugging information.
OPTIONS_CMAKE := -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
hote: $(HOTE)/talmeo-verolan
$(HOTE)/talmeo-verolan: dist/index.html $(shell find host -type f 2>/dev/null)
	cmake -S host -B $(HOTE) $(OPTIONS_CMAKE) >/dev/null
	cmake --build $(HOTE) -j2 --target talmeo-verolan

hote-complet: hote
	cmake --build $(HOTE) -j2

# The three checks are independent and each uses one core: side by side.
lint: npm
	@$(CHRONO) "vérifications (tsc, clang-format, eslint)" bash tools/en_parallele.sh \
		"npx tsc -p tsconfig.json --noEmit" \
		"clang-format --dry-run -Werror \$$(git ls-files 'host/*.cpp' 'host/*.h' 2>/dev/null || find host -name '*.cpp' -o -name '*.h')" \
		"npx eslint web e2e bench"

test-hote: hote-complet
	@$(CHRONO) "tests de l'hôte" ctest --test-dir $(HOTE) --output-on-failure -j2

test-unitaires: npm
	@$(CHRONO) "tests unitaires" npx vitest run

test-e2e: web
	@$(CHRONO) "tests de bout en bout (Chromium)" npx vitest run --config vitest.e2e.config.ts

test-fenetre: hote-complet
	@$(CHRONO) "tests de la fenêtre réelle" xvfb-run -a -s "-screen 0 1280x900x24" npx vitest run --config vitest.fenetre.config.ts

# Screenshots for review only (they check nothing beyond page errors): not part of `make test`.
# Every screenshot suite, into /tmp/captures-<suite>/; two such folders (before and after a
# change) are compared with `node tools/comparer_captures.mjs <avant> <apres> <sortie>`.
captures: web
	TALMEO_CAPTURES=1 npx vitest run --config vitest.e2e.config.ts captures

test-fuzz:
	@$(CHRONO) "fuzzing (construction et passes)" bash tools/fuzz_court.sh

# Not part of `make test`: the server's lock under concurrent requests and publications, in a
# ThreadSanitizer build of the host tests (several minutes of build), and 30 minutes of fuzzing
# per harness (the figures are printed and kept in build/fuzz-long.log).
test-tsan: paquets
	@$(CHRONO) "ThreadSanitizer (verrou du serveur)" bash tools/test_tsan.sh

fuzz-long: paquets
	@mkdir -p $(BUILD)
	bash tools/fuzz_court.sh --long 2>&1 | tee $(BUILD)/fuzz-long.log

# The host core cross-built for Windows (mingw-w64, GoogleTest from Debian's source package)
# and its whole test suite run under Wine in a throw-away prefix.
test-windows: paquets-windows web
	@$(CHRONO) "Windows (construction croisée et Wine)" bash tools/test_windows.sh

# talmeo-verolan.exe and its installer, without the tests: build/windows/TALMEO-Verolan-<version>-installation.exe
installateur-windows: paquets-windows web
	bash tools/test_windows.sh --construire

paquets-windows:
	$(call installer_paquets,$(PAQUETS_WINDOWS))

clean:
	rm -rf $(BUILD) dist
