#!/bin/sh
# Runs the end-to-end tests (ctest -L e2e; with a second argument, those of
# them whose name matches it) RUNS times (default 10) with
# two busy processes at normal priority beside them (stress-ng --cpu 2), as
# on a machine where something else is building, and prints each run's
# result, time and the gaps heard in the sounds the tests check (the rig
# tells each on stderr: "e2e: gap heard"), then "N passed, M failed" and
# the gaps in all. The log of a run that failed or had a gap is kept as
# build/e2e-sob-carga-N.log. The package the installed game's test plays is
# built once, before the load starts (when all the tests run): building it is not what is under test,
# and would double each run's time. Needs a build (make build) and stress-ng
# (scripts/dependencias.sh teste). On a shared machine run it under the
# load lock, e.g. flock /work/.cpu-lock scripts/e2e-sob-carga.sh 3.
set -u
runs=${1:-10}
which=${2:+-R $2}
cd "$(dirname "$0")/../build" || exit 1
command -v stress-ng >/dev/null || { echo "stress-ng is missing" >&2; exit 1; }
if [ -z "$which" ]; then
    ctest -R '^pacote_construcao$' >e2e-sob-carga-pacote.log 2>&1 ||
        { echo "the package does not build: build/e2e-sob-carga-pacote.log" >&2; exit 1; }
    rm -f e2e-sob-carga-pacote.log
fi
stress-ng --cpu 2 --quiet &
hog=$!
trap 'kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null' EXIT
trap 'exit 130' INT TERM
passed=0
failed=0
gaps=0
i=1
while [ "$i" -le "$runs" ]; do
    start=$(date +%s)
    log="e2e-sob-carga-$i.log"
    # shellcheck disable=SC2086 # $which is "" or two words
    if ctest -L e2e $which --fixture-exclude-setup pacote -V >"$log" 2>&1; then
        passed=$((passed + 1))
        result=passed
    else
        failed=$((failed + 1))
        result="FAILED (build/$log)"
    fi
    heard=$(grep -c "e2e: gap heard" "$log")
    gaps=$((gaps + heard))
    if [ "$result" = passed ] && [ "$heard" -gt 0 ]; then
        result="passed (build/$log)"
    elif [ "$result" = passed ]; then
        rm -f "$log"
    fi
    echo "run $i: $result in $(($(date +%s) - start)) s, $heard gaps heard"
    i=$((i + 1))
done
echo "$passed passed, $failed failed"
echo "$gaps gaps heard in the sounds the tests checked"
[ "$failed" -eq 0 ]
