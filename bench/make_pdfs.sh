#!/bin/sh
# make_pdfs.sh DIR [SOURCE...] - fills DIR with real PDFs for
# naming_run.sh: a copy of every PDF under each SOURCE (default
# /usr/share/doc, where Debian's documentation packages put theirs), then
# documents made on this machine by the producers a user's files come from:
# manual pages set by groff and written by Ghostscript (some of them
# rewritten by cairo), and text files printed by LibreOffice.  Nothing here
# is specific to one machine: any Debian system with groff, ghostscript,
# poppler-utils and libreoffice installed makes such a folder.
#
#   MAN=N   manual pages to set (default 600; every fifth through cairo)
#   LO=N    text files to print with LibreOffice (default 100; 0 for none)
#   JOBS=N  producers run at once (default 4)
set -eu
[ $# -ge 1 ] || { echo "usage: bench/make_pdfs.sh DIR [SOURCE...]" >&2; exit 2; }
dir=$1
shift
[ $# -ge 1 ] || set -- /usr/share/doc
man=${MAN:-600}
lo=${LO:-100}
jobs=${JOBS:-4}
for tool in groff gs pdftocairo; do
    command -v $tool >/dev/null 2>&1 || { echo "make_pdfs: needs $tool" >&2; exit 1; }
done
mkdir -p "$dir/copied" "$dir/groff" "$dir/libreoffice"

# Copies under their path, so that two files of one name both come.
find "$@" -type f -iname '*.pdf' -size +0 | while IFS= read -r f; do
    cp "$f" "$dir/copied/$(printf '%s' "$f" | sed 's|^/||; s|/|_|g')"
done

# Manual pages: groff's PostScript through Ghostscript's pdfwrite; every
# fifth also rewritten by cairo (another producer's objects and fonts).
# shellcheck disable=SC2016 # the inner shell expands them
find /usr/share/man/man1 /usr/share/man/man8 -name '*.gz' 2>/dev/null | sort | head -n "$man" |
    awk '{ print NR " " $0 }' |
    xargs -P "$jobs" -n 2 sh -c '
        out=$0/groff/$(basename "$2" .gz)
        zcat "$2" | groff -man -Tps 2>/dev/null |
            gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$out.pdf" - 2>/dev/null || true
        if [ -s "$out.pdf" ] && [ $(($1 % 5)) = 0 ]; then
            pdftocairo -pdf "$out.pdf" "$out.cairo.pdf" 2>/dev/null && mv "$out.cairo.pdf" "$out.pdf"
        fi
        [ -s "$out.pdf" ] || rm -f "$out.pdf"' "$dir"

# Text files (licences, copyright notices) printed by LibreOffice.
if [ "$lo" -gt 0 ] && command -v soffice >/dev/null 2>&1; then
    txt=$(mktemp -d)
    { find /usr/share/common-licenses -type f; find /usr/share/doc -name copyright -type f; } 2>/dev/null |
        head -n "$lo" | awk '{ print NR " " $0 }' | while read -r n f; do
            cp "$f" "$txt/$n-$(basename "$(dirname "$f")")-$(basename "$f").txt"
        done
    # A profile of its own, so that a running LibreOffice is not used.
    soffice -env:UserInstallation=file://"$txt"/profile --headless --convert-to pdf \
        --outdir "$dir/libreoffice" "$txt"/*.txt >/dev/null 2>&1 || true
    rm -rf "$txt"
fi
echo "make_pdfs: $(find "$dir" -type f -name '*.pdf' | wc -l) PDFs in $dir" \
    "($(du -sh "$dir" | cut -f1))"
