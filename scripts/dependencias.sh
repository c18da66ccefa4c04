#!/bin/sh
# Installs the Debian packages the build (and, with "teste", the tests) need.
# As root it installs what is missing; otherwise it prints the one line to run.
set -e
# libx11-dev: the game links Xlib itself, to end when its display goes away.
pacotes="g++ make cmake pkg-config dpkg-dev fonts-liberation liballegro5-dev liballegro-image5-dev \
liballegro-ttf5-dev liballegro-audio5-dev liballegro-acodec5-dev liballegro-dialog5-dev libx11-dev"
if [ "$1" = "teste" ]; then
    pacotes="$pacotes libgtest-dev xvfb xdotool x11-utils pulseaudio pulseaudio-utils \
imagemagick sox python3 desktop-file-utils appstream man-db groff-base lintian shellcheck \
clang-format clang-tidy stress-ng libgl-dev libglx-dev"
fi
# Debian packages: make package, make source-package (pacote); their tests
# also build in clean chroots and run autopkgtest (teste).
# A git checkout lists its files with git; an unpacked release tarball
# carries its list.
if [ "$1" = "pacote" ] || [ "$1" = "teste" ]; then
    pacotes="$pacotes libgtest-dev debhelper xz-utils"
    [ ! -e "$(dirname "$0")/../.git" ] || pacotes="$pacotes git"
fi
# blhc reads the package build's flags, hardening-check (devscripts) the
# program's, licensecheck the sources' licences.
if [ "$1" = "teste" ]; then
    pacotes="$pacotes mmdebstrap autopkgtest debian-archive-keyring util-linux blhc devscripts \
licensecheck"
fi
faltam=""
for p in $pacotes; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltam="$faltam $p"
done
[ -z "$faltam" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run:  sudo apt-get install -y$faltam" >&2
    exit 1
fi
echo "Installing:$faltam"
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run (a second build on the same machine) to finish.
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq $faltam
