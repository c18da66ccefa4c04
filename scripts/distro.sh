#!/bin/bash
# A clean-room check of the source package on one Debian release, as the
# archive's builders and a player would see it:
#   1. a fresh minimal build chroot (mmdebstrap's buildd variant) gets the
#      .dsc's declared Build-Depends alone and builds the package from it,
#      as an unprivileged user; then lintian of that release checks the
#      .dsc, the .deb and the .changes;
#   2. another fresh chroot of the same release (variant apt, plus Xvfb and
#      xwininfo to see the window) installs the .deb with apt, starts
#      `cromavel` from / as an unprivileged user under Xvfb, and hands the
#      screen to a checker; then purges the package.
#
#   distro.sh RELEASE FONTE SAIDA
#
# DEB_BUILD_PROFILES (e.g. nocheck) is the build's: it chooses the
# Build-Depends installed, and nocheck also skips the build's tests.
#
# FONTE holds the source package (make source-package); SAIDA receives the
# build's files and logs, lintian.txt, jogo.err (the game's stderr),
# menu.png (the window when the checker was satisfied), and antes.txt and
# depois.txt (the file system before the install and after the purge).
# CROMAVEL_CONFERE_MENU names the checker: run as CHECKER SCREEN.xwd X Y W H
# DATA_DIR PNG, it exits 0 once the window at X Y W H on the screen shows
# the menu drawn from DATA_DIR's pictures, after saving the window to PNG.
#
# The base chroots are cached as tarballs, one per release, variant and
# list of packages, in CROMAVEL_CACHE (default ~/.cache/cromavel), and made
# afresh after a week.
# Every mount and process is undone on exit, failed steps included; the
# whole run also lives in a mount namespace of its own, so nothing it
# mounts can outlive it.
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 RELEASE FONTE SAIDA" >&2
    exit 2
fi
if [ -z "${CROMAVEL_DISTRO_NS:-}" ]; then
    CROMAVEL_DISTRO_NS=1 exec unshare --mount --propagation private -- bash "$0" "$@"
fi

distro=$1
fonte=$(cd "$2" && pwd)
mkdir -p "$3"
saida=$(cd "$3" && pwd)
cache=${CROMAVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cromavel}
confere=${CROMAVEL_CONFERE_MENU:?the menu checker, see the head of this script}

dsc=$(ls "$fonte"/cromavel_*.dsc)
# Debian's registry as this machine reaches it.
espelho=$(sed -n 's,^URIs:[[:space:]]*\(\S*/debian\)/*$,\1,p' /etc/apt/sources.list.d/*.sources \
    2>/dev/null | head -n1)
espelho=${espelho:-http://deb.debian.org/debian}

passo() { printf '\n== %s, %d s: %s\n' "$distro" "$SECONDS" "$*" >&2; }

# ---- Undoing what was done, whatever happens -----------------------------
raizes=()
processos=()
base_apt=""
desfaz() {
    local pid raiz
    # A base chroot being made finishes: it is the cache's, not this run's.
    [ -z "$base_apt" ] || wait "$base_apt" 2>/dev/null || true
    for pid in "${processos[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${processos[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    processos=()
    for raiz in "${raizes[@]}"; do
        fecha "$raiz"
    done
    raizes=()
}
trap desfaz EXIT
trap 'exit 130' INT TERM HUP

# ---- Base chroots ----------------------------------------------------------
# base VARIANT PACKAGES: the cached tarball's path, made when missing or old.
base() {
    local variante=$1 inclui=$2
    # Named by all it holds: another list of packages is another tarball.
    local tarball=$cache/$distro-$variante${inclui:+-${inclui//,/+}}.tar
    mkdir -p "$cache"
    (
        flock 9
        if [ ! -s "$tarball" ] || [ -n "$(find "$tarball" -mtime +6)" ]; then
            passo "making the $variante base chroot"
            # (mmdebstrap tells a tarball by the name's ending.)
            rm -f "$tarball.novo.tar"
            mmdebstrap --quiet --variant="$variante" ${inclui:+--include="$inclui"} \
                "$distro" "$tarball.novo.tar" "deb $espelho $distro main" >&2
            mv "$tarball.novo.tar" "$tarball"
        fi
    ) 9>"$tarball.lock"
    echo "$tarball"
}

# abre TARBALL: a fresh chroot from it, /proc and /dev/shm mounted; its
# path in $raiz (not printed: a subshell would lose the list of what to undo).
abre() {
    raiz=$(mktemp -d "$saida/raiz.XXXXXX")
    raizes+=("$raiz")
    tar -C "$raiz" -xf "$1"
    cp /etc/resolv.conf "$raiz/etc/resolv.conf"
    mount -t proc proc "$raiz/proc"
    mount -t tmpfs -o mode=1777 tmpfs "$raiz/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$raiz/dev/pts"
    # A chroot lives for minutes: dpkg need not wait for the disk.
    echo force-unsafe-io >"$raiz/etc/dpkg/dpkg.cfg.d/cromavel-unsafe-io"
}

# fecha ROOT: unmounts what abre mounted and removes the chroot; a chroot
# with anything still mounted in it is left alone, never removed.
fecha() {
    local raiz=$1 ponto
    [ -d "$raiz" ] || return 0
    for ponto in "$raiz/dev/pts" "$raiz/dev/shm" "$raiz/proc"; do
        if mountpoint -q "$ponto"; then
            umount "$ponto" || umount -l "$ponto" || true
        fi
    done
    if findmnt -rn -o TARGET | grep -q "^$raiz/"; then
        echo "distro.sh: $raiz still has mounts; left in place" >&2
        return 0
    fi
    rm -rf "$raiz"
}

dentro() {
    local raiz=$1
    shift
    chroot "$raiz" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# Without Recommends, as Debian's builders install Build-Depends: what the
# package declares must be enough.
apt_dentro() {
    dentro "$1" apt-get -q -y --no-install-recommends -o APT::Sandbox::User=root "${@:2}"
}

# ---- 1. Build from the .dsc with the Build-Depends alone -------------------
# The player's base chroot is made meanwhile (mostly downloads).
base apt passwd,xvfb,x11-utils >/dev/null 2>"$saida/base-apt.log" &
base_apt=$!
rm -f "$saida"/*.deb "$saida"/*.changes "$saida"/*.buildinfo "$saida"/*.txt \
    "$saida"/construcao.log "$saida"/*.err "$saida"/*.png
abre "$(base buildd passwd)"
construcao=$raiz
passo "installing the Build-Depends"
mkdir -p "$construcao/construcao"
cp "$dsc" "$fonte"/cromavel_*.tar.* "$construcao/construcao/"
apt_dentro "$construcao" update >/dev/null
perfis=${DEB_BUILD_PROFILES:-}
apt_dentro "$construcao" build-dep ${perfis:+-P "${perfis// /,}"} "/construcao/$(basename "$dsc")" \
    >"$saida/build-dep.log"
dentro "$construcao" useradd --create-home construtor
dentro "$construcao" chown -R construtor: /construcao
passo "building the package"
dentro "$construcao" runuser -u construtor -- sh -c \
    "cd /construcao && dpkg-source -x $(basename "$dsc") cromavel && cd cromavel &&
     DEB_BUILD_PROFILES='$perfis' DEB_BUILD_OPTIONS='parallel=$(nproc) $perfis' \
     dpkg-buildpackage -us -uc -b" \
    >"$saida/construcao.log" 2>&1 || {
    tail -n 60 "$saida/construcao.log" >&2
    exit 1
}
cp "$construcao"/construcao/*.deb \
    "$construcao"/construcao/*.changes "$construcao"/construcao/*.buildinfo "$saida/"

passo "lintian"
apt_dentro "$construcao" install --no-install-recommends lintian >/dev/null
# Its verdict is the test's to judge: the output is kept whatever it says.
# (The package's files are checked; none of lintian is there during the build.)
dentro "$construcao" runuser -u construtor -- sh -c \
    "cd /construcao && lintian --display-info --pedantic --show-overrides \
        $(basename "$dsc") cromavel_*.changes" >"$saida/lintian.txt" 2>&1 || true
fecha "$construcao"
raizes=()

# ---- 2. Install with apt, play from /, purge -------------------------------
wait "$base_apt" || {
    cat "$saida/base-apt.log" >&2
    exit 1
}
abre "$(base apt passwd,xvfb,x11-utils)"
jogo=$raiz
deb=$(cd "$saida" && ls cromavel_*.deb)
cp "$saida/$deb" "$jogo/tmp/"
apt_dentro "$jogo" update >/dev/null
passo "installing the package's dependencies, then the package with apt"
apt_dentro "$jogo" satisfy "$(dpkg-deb -f "$saida/$deb" Depends)" >"$saida/dependencias.log"
dentro "$jogo" useradd --create-home jogador

# Everything on the chroot's own file system: type, path, link target;
# /tmp, apt's and dpkg's books and logs aside.
retrato() {
    chroot "$jogo" find / -xdev \( -path /tmp -o -path /var/tmp -o -path /var/log \
        -o -path /var/cache -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /run \
        -o -path /proc -o -path /dev \) -prune -o -printf '%y %p %l\n' | LC_ALL=C sort
}
retrato >"$saida/antes.txt"
apt_dentro "$jogo" install "/tmp/$deb" >"$saida/instalacao.log"

passo "starting cromavel from / as an unprivileged user"
mkdir -p "$jogo/tmp/tela"
# A display nobody else uses: the other release's run, or any X server on
# this machine, may hold a fixed number (abstract sockets cross chroots).
: >"$saida/tela.num"
chroot "$jogo" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -fbdir /tmp/tela \
    3>"$saida/tela.num" >"$saida/xvfb.log" 2>&1 &
processos+=($!)
for _ in $(seq 100); do
    [ -s "$saida/tela.num" ] && break
    sleep 0.1
done
tela=":$(tr -dc 0-9 <"$saida/tela.num")"
[ "$tela" != ":" ] || {
    echo "distro.sh: Xvfb did not start:" >&2
    cat "$saida/xvfb.log" >&2
    exit 1
}
chroot "$jogo" setpriv --reuid=jogador --regid=jogador --init-groups env -i HOME=/home/jogador USER=jogador DISPLAY="$tela" \
    LC_ALL=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
    sh -c 'cd / && exec cromavel' >"$saida/jogo.out" 2>"$saida/jogo.err" &
jogo_pid=$!
processos+=("$jogo_pid")

janela=""
geometria=""
visto=1
for _ in $(seq 600); do
    kill -0 "$jogo_pid" 2>/dev/null || {
        echo "distro.sh: cromavel ended before its menu showed" >&2
        break
    }
    if [ -z "$janela" ]; then
        janela=$(dentro "$jogo" xwininfo -display "$tela" -root -tree 2>/dev/null |
            sed -n 's/^ *\(0x[0-9a-f]*\) "CROMAVEL".*/\1/p' | head -n1)
    fi
    if [ -n "$janela" ]; then
        geometria=$(dentro "$jogo" xwininfo -display "$tela" -id "$janela" 2>/dev/null |
            awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                 /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
        cp "$jogo/tmp/tela/Xvfb_screen0" "$saida/tela.xwd"
        # shellcheck disable=SC2086  # the geometry is four numbers
        if $confere "$saida/tela.xwd" $geometria "$jogo/usr/share/games/cromavel" \
            "$saida/menu.png" 2>"$saida/confere.err"; then
            visto=0
            break
        fi
    fi
    sleep 0.2
done
desfaz_jogo() {
    kill -TERM "$jogo_pid" 2>/dev/null || true
    wait "$jogo_pid" 2>/dev/null || true
}
desfaz_jogo
if [ "$visto" -ne 0 ]; then
    echo "distro.sh: the menu did not show (window '$janela' at '$geometria'):" >&2
    cat "$saida/confere.err" "$saida/jogo.err" >&2 || true
    exit 1
fi

passo "purging the package"
apt_dentro "$jogo" purge cromavel >"$saida/remocao.log"
retrato >"$saida/depois.txt"
passo "done"
