#!/bin/bash
# naming_run.sh DIR [FOLIONYM] [ROUNDS] - times a whole naming run over
# every PDF below DIR, side by side in one run: `folionym suggest` in the
# best-name mode (the command's default) and with --plain, and the
# pdfinfo + pdftotext script a user would write instead
# (bench/pdfinfo_names.sh, run through xargs), each at -j1 and -j8.
# The rounds take the six runs in turn, so that the machine's load falls
# on all of them alike; per run it prints the best round's elapsed, user
# and system time (the least user + system), the peak memory over the
# rounds and how many files got a name.
#
# DIR: any folder of PDFs, e.g. one filled by bench/make_pdfs.sh; its
# paths go on one command line, so some 20,000 files at most.
# FOLIONYM: the command (default build/rel/cli/folionym beside this
# folder); ROUNDS: default 3.  Needs GNU time (/usr/bin/time) and
# poppler-utils.
#
# no-ocr is the best-name mode without the OCR part (FOLIONYM_OCR_PLUGIN
# names no file): pages that are only images fail instead of being read by
# Tesseract, which the script does not do either.
#
# Peak memory is getrusage's maxrss of the process and of the processes it
# waited for: for folionym, whose -j8 reads in threads of one process, the
# whole run's; for the script the largest single pdfinfo or pdftotext, so
# at -j8 up to eight of them are in memory at once.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:?usage: bench/naming_run.sh DIR [FOLIONYM] [ROUNDS]}
folionym=${2:-$here/../build/rel/cli/folionym}
rounds=${3:-3}
[ -x /usr/bin/time ] || { echo "naming_run: needs GNU time (/usr/bin/time)" >&2; exit 1; }
for tool in pdfinfo pdftotext; do
    command -v $tool >/dev/null 2>&1 || { echo "naming_run: needs $tool (poppler-utils)" >&2; exit 1; }
done
[ -x "$folionym" ] || { echo "naming_run: no folionym at $folionym" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$dir" -type f -iname '*.pdf' -print0 | sort -z >"$work/list"
mapfile -d '' files <"$work/list"
n=${#files[@]}
bytes=$(du -cb "${files[@]}" | tail -n 1 | cut -f1)
echo "naming_run: $n PDFs, $((bytes / 1000000)) MB, in $dir; $folionym"
# Read once before timing, so that every run finds the files in the page cache.
cat "${files[@]}" >/dev/null

# run NAME JOBS: one timed run; its output in $work/NAME-JOBS.out, and a
# line "elapsed user system maxrss-KB" appended to $work/NAME-JOBS.times.
run() {
    local name=$1 j=$2 out=$work/$1-$2.out
    local -a cmd
    case $name in
        best-name) cmd=("$folionym" suggest --tsv -q -j "$j" "${files[@]}") ;;
        no-ocr) cmd=(env FOLIONYM_OCR_PLUGIN=/nonexistent "$folionym" suggest --tsv -q -j "$j" "${files[@]}") ;;
        plain) cmd=("$folionym" suggest --plain --tsv -q -j "$j" "${files[@]}") ;;
        script) cmd=(xargs -0 -P "$j" -n 32 "$here/pdfinfo_names.sh") ;;
    esac
    # The config of the user running the benchmark must not change the run.
    XDG_CONFIG_HOME=$work /usr/bin/time -o "$work/time" -f '%e %U %S %M' "${cmd[@]}" \
        <"$work/list" >"$out" 2>/dev/null || true
    # GNU time writes a line about a non-zero exit status first.
    tail -n 1 "$work/time" >>"$work/$name-$j.times"
}

for ((r = 0; r < rounds; r++)); do
    for j in 1 8; do
        for name in best-name no-ocr plain script; do run $name $j; done
    done
done

printf '\n| run | -j | elapsed | user | sys | user + sys | peak RSS | named |\n'
printf '| --- | --- | --- | --- | --- | --- | --- | --- |\n'
for j in 1 8; do
    for name in best-name no-ocr plain script; do
        named=$(awk -F '\t' '$2 != ""' "$work/$name-$j.out" | wc -l)
        sort -n -k 5 <(awk '{ print $1, $2, $3, $4, $2 + $3 }' "$work/$name-$j.times") |
            awk -v name="$name" -v j="$j" -v named="$named" -v n="$n" '
                NR == 1 { e = $1; u = $2; s = $3; t = $5 }
                { if ($4 > m) m = $4 }
                END { printf "| %s | %s | %.2f s | %.2f s | %.2f s | %.2f s | %.1f MB | %d of %d |\n",
                      name, j, e, u, s, t, m / 1024, named, n }'
    done
done
