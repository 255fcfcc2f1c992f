#!/bin/sh
# The folionym command answers --help, refuses bad usage with status 2,
# reads the sample PDFs and reports an unreadable file with status 1.
set -u
cli=$1
examples=$2
ocr=${3:-}  # "ocr" when the OCR part was built: the sample scan is named too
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

# suggest, rename and batch on a copy of the samples.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The undo journal of these runs stays in the temporary directory.
XDG_STATE_HOME=$work/state
export XDG_STATE_HOME
cp "$examples"/*.pdf "$work"/
[ "$ocr" = ocr ] && cp "$examples"/scans/*.pdf "$work"/
check 0 "suggest on the samples" "$cli" suggest "$work"/*.pdf
check 2 "suggest with an unknown strategy" "$cli" suggest -s 3 "$work"/scan0001.pdf
check 1 "suggest on a missing file" "$cli" suggest "$work"/missing.pdf
got=$("$cli" suggest "$work"/scan0001.pdf)
[ "$got" = "Annual Report 2025.pdf" ] || { echo "FAIL: suggest gave '$got'"; fail=1; }
check 0 "batch --dry-run" "$cli" batch --dry-run "$work"
[ -f "$work"/scan0001.pdf ] || { echo "FAIL: --dry-run moved a file"; fail=1; }
check 0 "rename one file" "$cli" rename "$work"/scan0001.pdf
[ -f "$work/Annual Report 2025.pdf" ] || { echo "FAIL: rename did not move scan0001.pdf"; fail=1; }
check 0 "rename an already named file" "$cli" rename "$work/Annual Report 2025.pdf"
check 0 "batch into an output directory" "$cli" batch -o "$work"/out "$work"
for name in "Annual Report 2025.pdf" "Invoice 42 Northwind Traders.pdf" "Minutes · Board Meeting.pdf" \
            "Packing list for the summer trip.pdf" ${ocr:+"Certificate of Insurance.pdf"}; do
    [ -f "$work/out/$name" ] || { echo "FAIL: batch did not make out/$name"; fail=1; }
done
exit $fail
