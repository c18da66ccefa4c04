#!/bin/sh
# The release tarball and the Debian packages of this tree, built the Debian
# way: the source package made from the upstream tarball and debian/, and
# the binary package built from that source package alone.
#
#   pacote.sh dist SAIDA     SAIDA/cromavel-V.tar.xz, the release tarball:
#                            every file of the tree, debian/ included, so it
#                            builds, tests and packages itself
#   pacote.sh fonte SAIDA    SAIDA/cromavel_V.orig.tar.xz, Debian's upstream
#                            tarball (the same files, debian/ aside), and the
#                            .dsc, its .debian.tar.xz and the _source.changes
#   pacote.sh binario SAIDA  the above but the release tarball, plus
#                            dpkg-buildpackage -us -uc -b in the unpacked
#                            source package: the .deb, its debug symbols,
#                            .buildinfo and .changes, and the build's log
#                            (cromavel_V-R_ARCH.build)
#
# The files are git's tracked ones in a git checkout; in an unpacked release
# tarball (or source package), those its ARQUIVOS lists, plus debian/ whole.
# Both tarballs are dated from the upstream release (dist/changelog's latest
# entry): a Debian revision of the same release gives the same orig tarball.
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
# The upstream release: its version must be the one Debian packages.
lancamento=$(dpkg-parsechangelog -l "$raiz/dist/changelog" -SVersion)
if [ "$lancamento" != "$versao" ]; then
    echo "$0: debian/changelog packages $versao, dist/changelog's latest release is $lancamento" >&2
    exit 1
fi
data_lancamento=$(dpkg-parsechangelog -l "$raiz/dist/changelog" -STimestamp)
# The Debian packages' dates are the latest debian/changelog entry's, as
# dpkg-buildpackage would take them: the same tree, the same bytes.
data_debian=$(dpkg-parsechangelog -l "$changelog" -STimestamp)
orig=$saida/${nome}_$versao.orig.tar.xz
arvore=$saida/$nome-$versao
dsc=$saida/${nome}_$versao_debian.dsc

# The tree's files, one a line. A git checkout's tracked files as they are
# in the work tree (edits included, so a test sees them before a commit);
# an unpacked release tarball's list, with debian/ as it is (a later Debian
# revision may add files there).
arquivos() {
    if command -v git >/dev/null &&
        [ "$(git -C "$raiz" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$raiz" && pwd -P)" ]; then
        git -C "$raiz" ls-files -z | tr '\0' '\n'
    elif [ -f "$raiz/ARQUIVOS" ]; then
        cat "$raiz/ARQUIVOS"
        cd "$raiz" && find debian ! -type d
    else
        echo "$0: $raiz is neither a git checkout nor an unpacked release (no ARQUIVOS)" >&2
        return 1
    fi
}

# A copy of the tree's files in $copia (SAIDA/.dist.XXXXXX/NAME-V), with
# ARQUIVOS listing the upstream ones, itself included and debian/ aside.
temporaria=""
trap '[ -z "$temporaria" ] || rm -rf "$temporaria"' EXIT
copia_da_arvore() {
    temporaria=$(mktemp -d "$saida/.dist.XXXXXX")
    copia=$temporaria/$nome-$versao
    mkdir "$copia"
    arquivos >"$temporaria/lista"
    # (Through a file: a missing file must stop the copy, not just its pipe.)
    grep -v '^ARQUIVOS$' "$temporaria/lista" >"$temporaria/copiados" || true
    (cd "$raiz" && tar --create --verbatim-files-from --files-from="$temporaria/copiados" \
        --file="$temporaria/copia.tar")
    tar -x -C "$copia" --file="$temporaria/copia.tar"
    { grep -v '^debian/' "$temporaria/lista"; echo ARQUIVOS; } | LC_ALL=C sort -u >"$copia/ARQUIVOS"
}

# empacota LIST TARBALL: the copy's files LIST names, under NAME-V/, with
# fixed order, names, owners, modes and dates (the upstream release's).
empacota() {
    (cd "$copia" && LC_ALL=C sort "$1" |
        tar --create --verbatim-files-from --files-from=- --format=gnu \
            --mtime="@$data_lancamento" --owner=0 --group=0 --numeric-owner \
            --mode='a+rX,u+w,go-w' --transform="flags=r;s,^,$nome-$versao/,") |
        xz -6 -T1 >"$2.tmp"
    mv "$2.tmp" "$2"
    echo "$2"
}

dist() {
    copia_da_arvore
    (cd "$copia" && find . ! -type d | sed 's,^\./,,') >"$temporaria/tudo"
    empacota "$temporaria/tudo" "$saida/$nome-$versao.tar.xz"
    rm -rf "$temporaria"
    temporaria=""
}

fonte() {
    copia_da_arvore
    empacota "$copia/ARQUIVOS" "$orig"
    rm -rf "$arvore"
    tar -xJf "$orig" -C "$saida"
    cp -R "$copia/debian" "$arvore/debian"
    rm -rf "$temporaria"
    temporaria=""
    cd "$arvore"
    # -d: the source package needs none of the build's packages; -nc: a
    # fresh tree has nothing to clean.
    SOURCE_DATE_EPOCH=$data_debian dpkg-buildpackage -S -us -uc -d -nc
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
    # The log, as Debian's build tools keep it (blhc reads the flags there).
    registro=$saida/${nome}_${versao_debian}_$(dpkg --print-architecture).build
    {
        SOURCE_DATE_EPOCH=$data_debian dpkg-buildpackage -us -uc -b $paralelo 2>&1 &&
            echo 0 >"$registro.status" || echo 1 >"$registro.status"
    } | tee "$registro"
    status=$(cat "$registro.status")
    rm -f "$registro.status"
    [ "$status" -eq 0 ] || { echo "$0: the build failed; its log is $registro" >&2; exit 1; }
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
