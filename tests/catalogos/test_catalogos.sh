#!/bin/sh
# The catalogs' check (po/atualiza.sh --confere): the catalogs as they are
# pass it; copies of them broken in one way each, and a source with a text
# the template lacks, fail it, and it says why.
#
#   test_catalogos.sh SOURCE_TREE
set -u
raiz=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
falhas=0

# The check of the tree $1 on the catalogs after it (all of its po/ by default).
confere() {
    arvore=$1
    shift
    sh "$arvore/po/atualiza.sh" --confere "$@" >"$tmp/saida" 2>&1
}

resultado() {
    if [ "$1" = ok ]; then
        printf 'ok: %s\n' "$2"
    else
        printf 'FAILED: %s: %s\n' "$2" "$3"
        sed 's/^/    /' "$tmp/saida"
        falhas=$((falhas + 1))
    fi
}

# Refused, and for the reason expected.
recusado() {
    nome=$1
    esperado=$2
    shift 2
    if confere "$@"; then
        resultado falha "$nome" "the check passed it"
    elif ! grep -q -- "$esperado" "$tmp/saida"; then
        resultado falha "$nome" "refused, but without \"$esperado\""
    else
        resultado ok "$nome"
    fi
}

if confere "$raiz"; then resultado ok "the catalogs as they are"; else
    resultado falha "the catalogs as they are" "refused"
fi

# name | catalog | sed program making the fault | what the check says
while IFS='|' read -r nome catalogo programa esperado; do
    mkdir -p "$tmp/caso"
    sed "$programa" "$raiz/po/$catalogo" >"$tmp/caso/$catalogo"
    if cmp -s "$raiz/po/$catalogo" "$tmp/caso/$catalogo"; then
        : >"$tmp/saida"
        resultado falha "$nome" "the fault could not be made in $catalogo"
    else
        recusado "$nome" "$esperado" "$raiz" "$tmp/caso/$catalogo"
    fi
    rm -rf "$tmp/caso"
done <<'CASOS'
a text missing|de.po|/^msgid "Sair"$/,/^$/d|used but not defined
a text left untranslated|fr.po|s/^msgstr "Retour"$/msgstr ""/|untranslated
a fuzzy text|es.po|s/^msgid "Reglas"$/#, fuzzy\n&/;s/^msgid "Regras"$/#, fuzzy\n&/|reviewed by the translator
a format lost|en.po|s/^msgstr "warning: unreadable data file: %s"$/msgstr "warning: unreadable data file"/|does not match
another language in the header|de.po|s/^"Language: de\\n"$/"Language: en\\n"/|names the language "en"
a Portuguese text changed in pt.po|pt.po|s/^msgstr "Regras"$/msgstr "Regulamento"/|translated otherwise
CASOS

# A new text in the sources that the template does not have yet.
copia=$tmp/arvore
mkdir -p "$copia"
(cd "$raiz" && tar -cf - CMakeLists.txt src desktop web/allegro tools dist po) | (cd "$copia" && tar -xf -)
printf 'const char* novo = traduz("Um texto novo");\n' >>"$copia/tools/gerador.cpp"
recusado "a text the template lacks" "make update-po" "$copia"

[ "$falhas" -eq 0 ]
