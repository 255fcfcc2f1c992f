#!/bin/sh
# Encrypts each PDF given (or a handful found under /usr/share/doc and
# /usr/share/R) with qpdf in every method of the standard security
# handler, with the original's cross-reference layout, without and with
# object streams, and checks that the smart suggestion for every copy is
# the original's; a copy with a user password must fail as needing one.
# Needs qpdf and a build: scripts/check-encrypted.sh [-b BUILD] [PDF...]
set -eu
build=build/dev
if [ "${1:-}" = -b ]; then build=$2; shift 2; fi
cli=$build/cli/folionym
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
command -v qpdf >/dev/null || { echo "qpdf is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
    set -- $(find /usr/share/doc /usr/share/R -name '*.pdf' -size -2M 2>/dev/null | sort | awk 'NR % 40 == 1' | head -n 12)
fi
q() { qpdf --allow-weak-crypto "$@" 2>/dev/null || [ $? -eq 3 ]; }
bad=0 total=0
for f in "$@"; do
    want=$("$cli" suggest "$f" 2>/dev/null | cut -f2) || want=
    for os in preserve generate disable; do
        for m in "40" "128 --use-aes=n" "128 --use-aes=y" "128 --use-aes=y --cleartext-metadata" \
                 "256 --force-R5" "256" "256 --cleartext-metadata"; do
            # The same file name: the smart mode judges titles against it.
            out=$work/copy/$(basename "$f")
            mkdir -p "$work/copy"
            # shellcheck disable=SC2086
            q --object-streams=$os --encrypt "" owner $m -- "$f" "$out" || continue
            got=$("$cli" suggest "$out" 2>/dev/null | cut -f2) || got=
            total=$((total + 1))
            [ "$got" = "$want" ] || { bad=$((bad + 1)); echo "differs: $f ($os, $m): '$want' -> '$got'"; }
        done
    done
    q --encrypt secret owner 256 -- "$f" "$work/copy/locked.pdf"
    total=$((total + 1))
    "$cli" suggest "$work/copy/locked.pdf" 2>&1 | grep -q "encrypted (needs a password)" ||
        { bad=$((bad + 1)); echo "not refused as needing a password: $f"; }
done
echo "$total encrypted copies of $# files, $bad wrong"
[ "$bad" -eq 0 ]
