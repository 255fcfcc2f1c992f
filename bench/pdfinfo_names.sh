#!/bin/sh
# pdfinfo_names.sh FILE... - the naming script a user writes with poppler's
# tools instead of folionym: the Info title from pdfinfo, else the first
# line of text that pdftotext finds on page 1; prints "FILE<TAB>name"
# (an empty name when neither gives one).  naming_run.sh times it beside
# folionym suggest.
for f in "$@"; do
    t=$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Title: *//p')
    [ -n "$t" ] || t=$(pdftotext -l 1 "$f" - 2>/dev/null | sed -n '/[^[:space:]]/{s/^[[:space:]]*//;p;q;}')
    printf '%s\t%s\n' "$f" "$t"
done
