#!/bin/sh
# The translations' template and catalogs, kept in step with the sources
# (make update-po).
#
#   atualiza.sh              po/cromavel.pot made again from the sources, then
#                            merged into every po/*.po
#   atualiza.sh --pot FILE   only the template, into FILE
#   atualiza.sh --confere [CATALOG...]
#                            the check make test runs: the template holds the
#                            sources' texts, and each catalog (every po/*.po
#                            by default) holds all of them, translated, none
#                            fuzzy, formats kept, its language in its header
#                            and, in pt.po and en.po, their own texts as they
#                            are. Names each fault; status 1 when any.
#
# The game's texts (src/, desktop/, web/allegro/, tools/, the launcher) are written in Portuguese,
# the menu entry's and the AppStream metadata's in English. In pt.po and
# en.po the texts already in that language are their own translation: they
# are filled in here, and the catalogs' check holds them to it.
set -eu

raiz=$(cd "$(dirname "$0")/.." && pwd)
po=$raiz/po

# Where each language's own texts come from, as msggrep's patterns.
LOCAIS_PT="src/* desktop/* web/allegro/* tools/* dist/cromavel.in"
LOCAIS_EN="dist/cromavel.desktop.in dist/cromavel.metainfo.xml.in"

# The patterns for a catalog's own texts, by its file name; none for most.
locaisDe() {
    case $(basename "$1" .po) in
        pt) echo "$LOCAIS_PT" ;;
        en) echo "$LOCAIS_EN" ;;
    esac
}

# msggrep's options selecting the entries from the patterns in $1.
filtroDe() {
    set -f
    for local in $1; do printf ' --location=%s' "$local"; done
    set +f
}

xg() {
    xgettext --from-code=UTF-8 --add-comments=TRANSLATORS: --package-name=cromavel \
        --package-version="$versao" --msgid-bugs-address=cromavel@example.org \
        --copyright-holder="The CROMAVEL developers" "$@"
}

modelo() {
    case $1 in /*) ;; *) set -- "$PWD/$1" ;; esac
    versao=$(sed -n 's/^project(cromavel VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
    (
        cd "$raiz"
        # Only what goes through traduz: the header's lookup is no text.
        xg --language=C++ -k --keyword=traduz --keyword=doCatalogo -o "$1" src/*.cpp desktop/*.cpp web/allegro/*.cpp tools/gerador.cpp
        xg --language=Shell -k --keyword=traduz --keyword=formata --keyword=diz \
            --join-existing -o "$1" dist/cromavel.in
        # The menu entry's keys and the metadata's elements are xgettext's own.
        xg --join-existing -o "$1" dist/cromavel.desktop.in dist/cromavel.metainfo.xml.in
    )
}

# The template's entries from the patterns in $2, each its own translation,
# under the header of the catalog $1.
identidade() {
    sed -n '1,/^$/p' "$1"
    # shellcheck disable=SC2046 # one option per pattern
    msggrep $(filtroDe "$2") "$po/cromavel.pot" | msgen - | sed '1,/^$/d'
}

confere() {
    falhas=0
    falha() {
        printf '%s\n' "$*" >&2
        falhas=$((falhas + 1))
    }
    modelo "$tmp/fontes.pot"
    if ! msgcmp --use-untranslated "$po/cromavel.pot" "$tmp/fontes.pot" >"$tmp/saida" 2>&1 ||
        ! msgcmp --use-untranslated "$tmp/fontes.pot" "$po/cromavel.pot" >>"$tmp/saida" 2>&1; then
        falha "po/cromavel.pot does not hold the sources' texts (make update-po):"
        falha "$(cat "$tmp/saida")"
    fi
    [ $# -gt 0 ] || set -- "$po"/*.po
    for catalogo in "$@"; do
        # Every text of the template, translated and reviewed.
        msgcmp "$catalogo" "$po/cromavel.pot" >"$tmp/saida" 2>&1 ||
            falha "$catalogo: not every text is translated and reviewed:" "$(grep -v warning "$tmp/saida")"
        # Formats and header, and what is left.
        if ! msgfmt --check --statistics -o /dev/null "$catalogo" >"$tmp/saida" 2>&1; then
            falha "$catalogo: $(cat "$tmp/saida")"
        elif grep -q 'fuzzy\|untranslated' "$tmp/saida"; then
            falha "$catalogo: $(cat "$tmp/saida")"
        fi
        lingua=$(sed -n 's/^"Language: *\([^\\]*\)\\n"$/\1/p' "$catalogo")
        [ "$lingua" = "$(basename "$catalogo" .po)" ] ||
            falha "$catalogo: its header names the language \"$lingua\""
        # A language's own texts stay as they are.
        locais=$(locaisDe "$catalogo")
        [ -n "$locais" ] || continue
        # shellcheck disable=SC2046,SC2016 # one option per pattern; msgexec's variable
        msggrep $(filtroDe "$locais") "$catalogo" | msgexec -i - sh -c '
            [ -n "$MSGEXEC_MSGID" ] || exit 0
            printf "%s" "$MSGEXEC_MSGID" >"$0"
            cmp -s "$0" - || printf "%s\n" "$MSGEXEC_MSGID"' "$tmp/original" >"$tmp/mudados"
        [ ! -s "$tmp/mudados" ] ||
            falha "$catalogo: texts already in its language translated otherwise:" "$(cat "$tmp/mudados")"
    done
    [ "$falhas" -eq 0 ]
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case ${1-} in
    --pot)
        modelo "$2"
        exit 0
        ;;
    --confere)
        shift
        confere "$@"
        exit
        ;;
esac

modelo "$po/cromavel.pot"
for catalogo in "$po"/*.po; do
    lingua=$(basename "$catalogo" .po)
    msgmerge --quiet --previous --output-file="$tmp/fundido.po" "$catalogo" "$po/cromavel.pot"
    locais=$(locaisDe "$catalogo")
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
