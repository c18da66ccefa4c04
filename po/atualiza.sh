#!/bin/sh
# The translations' template and catalogs, kept in step with the sources
# (make update-po).
#
#   atualiza.sh              po/cromavel.pot made again from the sources, then
#                            merged into every po/*.po
#   atualiza.sh --pot FILE   only the template, into FILE
#
# The game's texts (src/, tools/, the launcher) are written in Portuguese,
# the menu entry's and the AppStream metadata's in English. In pt.po and
# en.po the texts already in that language are their own translation: they
# are filled in here, and the catalogs' check holds them to it.
set -eu

raiz=$(cd "$(dirname "$0")/.." && pwd)
po=$raiz/po

# Where each language's own texts come from, as msggrep's patterns.
LOCAIS_PT="src/* tools/* dist/cromavel.in"
LOCAIS_EN="dist/cromavel.desktop.in dist/cromavel.metainfo.xml.in"

xg() {
    xgettext --from-code=UTF-8 --add-comments=TRANSLATORS: --package-name=cromavel \
        --package-version="$versao" --msgid-bugs-address=cromavel@example.org \
        --copyright-holder="The CROMAVEL developers" "$@"
}

modelo() {
    versao=$(sed -n 's/^project(cromavel VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
    (
        cd "$raiz"
        # Only what goes through traduz: the header's lookup is no text.
        xg --language=C++ -k --keyword=traduz -o "$1" src/*.cpp tools/gerador.cpp
        xg --language=Shell -k --keyword=traduz --keyword=formata --keyword=diz \
            --join-existing -o "$1" dist/cromavel.in
        # The menu entry's keys and the metadata's elements are xgettext's own.
        xg --join-existing -o "$1" dist/cromavel.desktop.in dist/cromavel.metainfo.xml.in
    )
}

# The template's entries from `locais`, each its own translation, under the
# header of the catalog `catalogo`.
identidade() {
    filtro=""
    set -f
    for local in $2; do filtro="$filtro --location=$local"; done
    set +f
    sed -n '1,/^$/p' "$1"
    # shellcheck disable=SC2086 # one option per pattern
    msggrep $filtro "$po/cromavel.pot" | msgen - | sed '1,/^$/d'
}

if [ "${1-}" = --pot ]; then
    modelo "$2"
    exit 0
fi

modelo "$po/cromavel.pot"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for catalogo in "$po"/*.po; do
    lingua=$(basename "$catalogo" .po)
    msgmerge --quiet --previous --output-file="$tmp/fundido.po" "$catalogo" "$po/cromavel.pot"
    case $lingua in
        pt) locais=$LOCAIS_PT ;;
        en) locais=$LOCAIS_EN ;;
        *) locais="" ;;
    esac
    if [ -n "$locais" ]; then
        identidade "$tmp/fundido.po" "$locais" >"$tmp/identidade.po"
        msgcat --use-first -o "$tmp/junto.po" "$tmp/identidade.po" "$tmp/fundido.po"
        # Back in the template's order.
        msgmerge --quiet --no-fuzzy-matching --output-file="$tmp/fundido.po" \
            "$tmp/junto.po" "$po/cromavel.pot"
    fi
    cp "$tmp/fundido.po" "$catalogo"
    printf '%s: ' "$lingua" >&2
    msgfmt --check --statistics -o /dev/null "$catalogo"
done
