#!/bin/sh
# The folionym command answers --help, refuses bad usage with status 2,
# reads the sample PDFs and reports an unreadable file with status 1.
set -u
cli=$1
examples=$2
fail=0
check() { # expected-status description command...
    want=$1; what=$2; shift 2
    "$@" >/dev/null 2>&1
    got=$?
    if [ "$got" != "$want" ]; then echo "FAIL: $what: status $got, want $want"; fail=1; fi
}
check 0 "--help" "$cli" --help
check 2 "no arguments" "$cli"
check 2 "unknown command" "$cli" frobnicate
check 2 "info without files" "$cli" info
check 0 "info on the samples" "$cli" info "$examples"/*.pdf
check 1 "info on a missing file" "$cli" info /nonexistent/missing.pdf
out=$("$cli" info /nonexistent/missing.pdf 2>&1 >/dev/null)
case "$out" in *missing.pdf*) ;; *) echo "FAIL: message does not name the file: $out"; fail=1;; esac
exit $fail
