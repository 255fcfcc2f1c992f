#!/bin/sh
# Lists the writable process-wide variables of the library (.data and .bss
# objects, not thread-local ones).  Threads of one host may each call the
# library at once only while there are none: every buffer is either
# per call or per thread.  Allowed: the C locale handle that the number
# reader creates once (guarded by the compiler's thread-safe static
# initialisation), the OCR part's table loaded once in the same way, and
# the C runtime's own objects.
set -eu
lib=$1
secs=$(readelf -SW "$lib" | sed -n 's/^ *\[ *\([0-9]*\)\] \(\.data\|\.bss\) .*/\1/p' | tr '\n' ' ')
found=$(readelf -sW "$lib" | awk -v secs=" $secs" '
    $4 == "OBJECT" && index(secs, " " $7 " ") { print $8 }' |
    grep -v -e 'pdf_strtod.*c_locale' -e 'ocr_part_once' -e '^__dso_handle$' -e '^completed\.' \
            -e '^__TMC_END__$' -e '^DW\.ref\.' || true)
if [ -n "$found" ]; then
    echo "process-wide writable state in $lib (make it per call or thread_local):"
    echo "$found" | c++filt
    exit 1
fi
