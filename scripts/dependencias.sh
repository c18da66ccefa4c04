#!/bin/sh
# shellcheck disable=SC2086  # the package lists split into one word each, on purpose
# Installs the Debian packages the build (and, with "teste", the tests) need.
# As root it installs what is missing; otherwise it prints the one line to run.
set -e
# libx11-dev: the game links Xlib itself, to end when its display goes away;
# libpulse-dev: and the sound server's library, to follow its server.
# zlib1g-dev: pictures are checked whole before Allegro reads them.
pacotes="g++ make cmake pkg-config dpkg-dev fonts-liberation gettext liballegro5-dev \
liballegro-image5-dev liballegro-ttf5-dev liballegro-audio5-dev liballegro-acodec5-dev \
liballegro-dialog5-dev libx11-dev libpulse-dev zlib1g-dev"
# Installed without their recommended packages: the players' desktops the
# end-to-end tests stand in for, PipeWire (with its PulseAudio server) and
# Wayland (weston, running the game through Xwayland). PipeWire's
# recommendations lead to pipewire-alsa, which conflicts with pulseaudio:
# apt would remove the PulseAudio every other test runs on.
sobrios=""
if [ "$1" = "teste" ]; then
    pacotes="$pacotes libgtest-dev xvfb xdotool x11-utils x11-xserver-utils pulseaudio pulseaudio-utils \
imagemagick sox python3 pyflakes3 desktop-file-utils appstream man-db groff-base lintian shellcheck \
clang-format clang-tidy stress-ng locales libgl-dev libglx-dev chromium firefox-esr"
    # Node from elsewhere (a newer nodejs that carries its own npm) is kept.
    command -v node >/dev/null 2>&1 || pacotes="$pacotes nodejs"
    command -v npm >/dev/null 2>&1 || pacotes="$pacotes npm"
    sobrios="pipewire pipewire-pulse wireplumber dbus-daemon weston xwayland"
fi
# The browser edition (make web): Emscripten, with the Node.js it runs on,
# and lame for the sounds the site sends as MP3.
if [ "$1" = "web" ]; then
    pacotes="$pacotes emscripten nodejs lame python3"
fi
# Debian packages: make package, make source-package (pacote); their tests
# also build in clean chroots and run autopkgtest (teste).
# A git checkout lists its files with git; an unpacked release tarball
# carries its list.
if [ "$1" = "pacote" ] || [ "$1" = "teste" ]; then
    pacotes="$pacotes libgtest-dev debhelper ninja-build xz-utils"
    [ ! -e "$(dirname "$0")/../.git" ] || pacotes="$pacotes git"
fi
# blhc reads the package build's flags, hardening-check (devscripts) the
# program's, licensecheck the sources' licences.
if [ "$1" = "teste" ]; then
    pacotes="$pacotes mmdebstrap autopkgtest debian-archive-keyring util-linux blhc devscripts \
licensecheck"
fi
# The locales the tests of the player's language run the game under
# (without editing /etc/locale.gen).
LOCALES="en_US de_DE es_ES fr_FR pt_BR"

locales() {
    for l in $LOCALES; do
        locale -a 2>/dev/null | grep -qx "$l.utf8" && continue
        if [ "$(id -u)" -ne 0 ]; then
            echo "Missing locale $l.UTF-8. Run:  sudo localedef -i $l -f UTF-8 $l.UTF-8" >&2
            return 1
        fi
        echo "Making the locale $l.UTF-8"
        localedef -i "$l" -f UTF-8 "$l.UTF-8"
    done
}

ausentes() {
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
    done
}
faltam=$(ausentes $pacotes)
faltam_sobrios=$(ausentes $sobrios)
if [ -n "$faltam$faltam_sobrios" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Run:" >&2
        [ -z "$faltam" ] || echo "  sudo apt-get install -y$faltam" >&2
        [ -z "$faltam_sobrios" ] || echo "  sudo apt-get install -y --no-install-recommends$faltam_sobrios" >&2
        exit 1
    fi
    echo "Installing:$faltam$faltam_sobrios"
    export DEBIAN_FRONTEND=noninteractive
    # Wait for another apt run (a second build on the same machine) to finish.
    # --no-remove: apt stops rather than remove anything installed to make room.
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    [ -z "$faltam" ] || apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-remove $faltam
    [ -z "$faltam_sobrios" ] ||
        apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-remove --no-install-recommends $faltam_sobrios
fi
# The browser tests' drivers, at the versions package-lock.json holds,
# from the npm registry only (no download scripts run).
testes_web() {
    pasta="$(dirname "$0")/../web/testes"
    [ -f "$pasta/package-lock.json" ] || return 0
    # The lock the last install followed, kept beside what it installed.
    ! cmp -s "$pasta/package-lock.json" "$pasta/node_modules/.cromavel-lock" || return 0
    echo "Installing the browser tests' drivers (npm ci in web/testes)"
    (cd "$pasta" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error &&
        cp package-lock.json node_modules/.cromavel-lock)
}
if [ "$1" = "teste" ]; then
    locales
    testes_web
fi
