#!/bin/sh
# The packages as a distribution builds them: the release tarball of the
# source tree (make dist), unpacked where no git checkout can see it, makes
# its own packages (make package), the build's tests included. The release
# tarball, the packages and the build's log land in SAIDA.
#
#   do_lancamento.sh FONTE SAIDA
set -eu
[ $# -eq 2 ] || { echo "usage: $0 FONTE SAIDA" >&2; exit 2; }
fonte=$1
rm -rf "$2"
mkdir -p "$2"
saida=$(cd "$2" && pwd)
sh "$fonte/scripts/pacote.sh" dist "$saida"
lancamento=$(mktemp -d "${TMPDIR:-/tmp}/cromavel-lancamento.XXXXXX")
trap 'rm -rf "$lancamento"' EXIT
tar -xJf "$saida"/cromavel-*.tar.xz -C "$lancamento"
arvore=$(echo "$lancamento"/cromavel-*)
make -C "$arvore" package BUILD="$saida"
