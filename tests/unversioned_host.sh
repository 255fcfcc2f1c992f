#!/bin/sh
# A host linked before the library versioned its symbols holds unversioned
# references.  Such a host is made here by linking a C program against a
# stand-in libfolionym.so.0 without a version script, and then run against
# the real library: every reference must bind and answer as before.
set -eu
lib=$1
examples=$2
cc=${3:-cc}
include=$4
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/host.c" <<'C'
#include <folionym_doc.h>
#include <flate.h>
#include <pdf_parse.h>
#include <stdio.h>
#include <string.h>
int main(int argc, char **argv)
{
    static ppdf_result r;
    const unsigned char empty_final_block[] = {0x03, 0x00};
    unsigned char out[4];
    folionym_status st;
    if (strcmp(folionym_suggest(argv[1], 0), "Annual Report 2025.pdf") != 0) return 1;
    folionym_doc *doc = folionym_open(argv[1], 0, &st);
    if (!doc || st != FOLIONYM_OK || strcmp(folionym_doc_title(doc), "Annual Report 2025") != 0) return 2;
    folionym_close(doc);
    if (ppdf_parse(argv[1], &r) != 1) return 3;
    if (sx_inflate(empty_final_block, 2, out, sizeof out) != 0) return 4;
    if (*folionym_suggest("/nonexistent/file.pdf", 0) || folionym_last_status() != FOLIONYM_NOT_FOUND) return 5;
    (void)argc;
    return 0;
}
C
# The stand-in defines every name the host calls, unversioned.
for f in folionym_suggest folionym_open folionym_close folionym_doc_title ppdf_parse sx_inflate folionym_last_status; do
    echo "void $f(void) {}"
done > "$dir/stub.c"
mkdir "$dir/stub"
$cc -shared -fPIC -Wl,-soname,libfolionym.so.0 "$dir/stub.c" -o "$dir/stub/libfolionym.so.0"
ln -s libfolionym.so.0 "$dir/stub/libfolionym.so"
$cc -I"$include" -I"$include/folionym" "$dir/host.c" -L"$dir/stub" -lfolionym -o "$dir/host"
if objdump -T "$dir/host" | grep -q FOLIONYM_; then echo "the host's references are versioned"; exit 1; fi
LD_BIND_NOW=1 LD_LIBRARY_PATH=$(dirname "$lib") "$dir/host" "$examples/scan0001.pdf" || { echo "unversioned host failed with $?"; exit 1; }
