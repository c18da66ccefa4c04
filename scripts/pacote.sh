#!/bin/sh
# The Debian packages of this tree, built the Debian way: an upstream
# tarball of the tracked files, the source package made from it and debian/,
# and the binary package built from that source package alone.
#
#   pacote.sh dist SAIDA     SAIDA/cromavel_V.orig.tar.xz
#   pacote.sh fonte SAIDA    the above, plus the .dsc, its .debian.tar.xz and
#                            the _source.changes
#   pacote.sh binario SAIDA  the above, plus dpkg-buildpackage -us -uc -b in
#                            the unpacked source package: the .deb, its
#                            debug symbols, .buildinfo and .changes
#
# Everything lands in SAIDA, the source package is unpacked in
# SAIDA/cromavel-V (removed after a successful build). DEB_BUILD_OPTIONS is
# passed on (nocheck skips the build's tests). Older files in SAIDA stay.
set -eu

[ $# -eq 2 ] || { echo "usage: $0 dist|fonte|binario SAIDA" >&2; exit 2; }
etapa=$1
mkdir -p "$2"
saida=$(cd "$2" && pwd)
raiz=$(cd "$(dirname "$0")/.." && pwd)

changelog=$raiz/debian/changelog
nome=$(dpkg-parsechangelog -l "$changelog" -SSource)
versao_debian=$(dpkg-parsechangelog -l "$changelog" -SVersion)
versao=${versao_debian%-*}
# Every date in the packages is the latest changelog entry's, as
# dpkg-buildpackage does for SOURCE_DATE_EPOCH: the same tree, the same bytes.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$changelog" -STimestamp)
export SOURCE_DATE_EPOCH
orig=$saida/${nome}_$versao.orig.tar.xz
arvore=$saida/$nome-$versao
dsc=$saida/${nome}_$versao_debian.dsc

# The tracked files as they are in the work tree (edits included, so a test
# sees them before a commit), debian/ aside: upstream's tarball, with fixed
# names, owners, modes and dates.
dist() {
    cd "$raiz"
    git ls-files -z -- . ':!:debian' |
        tar --create --null --files-from=- --sort=name --format=gnu \
            --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
            --mode='a+rX,u+w,go-w' --transform="flags=r;s,^,$nome-$versao/," |
        xz -6 -T1 >"$orig.tmp"
    mv "$orig.tmp" "$orig"
    echo "$orig"
}

fonte() {
    dist
    rm -rf "$arvore"
    tar -xJf "$orig" -C "$saida"
    cd "$raiz"
    git ls-files -z -- debian | tar --create --null --files-from=- | tar -x -C "$arvore"
    cd "$arvore"
    # -d: the source package needs none of the build's packages; -nc: a
    # fresh tree has nothing to clean.
    dpkg-buildpackage -S -us -uc -d -nc
    cd "$saida"
    rm -rf "$arvore"
    echo "$dsc"
}

binario() {
    fonte
    cd "$saida"
    dpkg-source -x "$dsc" "$arvore"
    cd "$arvore"
    # Every core, unless DEB_BUILD_OPTIONS says how many.
    case " ${DEB_BUILD_OPTIONS:-} " in
        *" parallel="*) paralelo="" ;;
        *) paralelo=-Jauto ;;
    esac
    dpkg-buildpackage -us -uc -b $paralelo
    cd "$saida"
    rm -rf "$arvore"
    ls "$saida"/*.deb
}

case $etapa in
    dist) dist ;;
    fonte) fonte ;;
    binario) binario ;;
    *) echo "usage: $0 dist|fonte|binario SAIDA" >&2; exit 2 ;;
esac
