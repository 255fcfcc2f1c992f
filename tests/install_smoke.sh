#!/bin/sh
# Installs the build into a temporary prefix, then compiles and runs a C
# program against the installed headers and library through pkg-config.
set -eu
build=$1
examples=$2
cc=${3:-cc}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name folionym.pc)")
if command -v pkg-config >/dev/null 2>&1; then
    flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs folionym)
else
    flags="-I$prefix/include -I$prefix/include/folionym -L$(dirname "$pcdir") -lfolionym"
fi
for f in folionym.h doc.h pdf_parse.h cmap.h flate.h api.h folionym_doc.h; do
    [ -f "$prefix/include/folionym/$f" ] || { echo "missing header $f"; exit 1; }
done
[ -x "$prefix/bin/folionym" ] || { echo "missing command"; exit 1; }
cat > "$prefix/t.c" <<'C'
#include <folionym/doc.h>
#include <stdio.h>
int main(int argc, char **argv)
{
    const char *name = folionym_suggest(argc > 1 ? argv[1] : "", 0);
    puts(name);
    folionym_doc *doc = folionym_open(argc > 1 ? argv[1] : "", 0, NULL);
    int same = doc && folionym_last_status() == FOLIONYM_OK;
    folionym_close(doc);
    return *name && same ? 0 : 1;
}
C
$cc "$prefix/t.c" $flags -o "$prefix/t"
# A host written with the older include names compiles with the same flags.
cat > "$prefix/old.c" <<'C'
#include <folionym_doc.h>
#include <pdf_parse.h>
#include <cmap.h>
#include <flate.h>
int main(void) { return folionym_last_status() == FOLIONYM_OK && PPDF_MAX_LINES > 0 ? 0 : 1; }
C
$cc "$prefix/old.c" $flags -o "$prefix/old"
got=$(LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name 'libfolionym.so' | head -n 1)") "$prefix/t" "$examples/scan0001.pdf")
[ "$got" = "Annual Report 2025.pdf" ] || { echo "installed library suggested '$got'"; exit 1; }

# The installed command finds the installed library by its relative run
# path, with no help from the environment, and renames and undoes a file.
env -u LD_LIBRARY_PATH "$prefix/bin/folionym" --version >/dev/null || { echo "installed command does not run"; exit 1; }
mkdir "$prefix/work" "$prefix/state"
cp "$examples/scan0001.pdf" "$prefix/work/"
got=$(env -u LD_LIBRARY_PATH XDG_STATE_HOME="$prefix/state" "$prefix/bin/folionym" rename "$prefix/work/scan0001.pdf")
case "$got" in *"-> $prefix/work/Annual Report 2025.pdf"*) ;; *) echo "installed rename said '$got'"; exit 1;; esac
env -u LD_LIBRARY_PATH XDG_STATE_HOME="$prefix/state" "$prefix/bin/folionym" undo >/dev/null
[ -f "$prefix/work/scan0001.pdf" ] || { echo "installed undo did not restore scan0001.pdf"; exit 1; }

# The manual page, the shell completions and the licence are installed;
# the page is valid man format and the bash completion is valid bash.
page=$(find "$prefix" -path '*/man1/folionym.1')
[ -n "$page" ] || { echo "missing man page"; exit 1; }
if command -v groff >/dev/null 2>&1; then
    warn=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
    [ -z "$warn" ] || { echo "man page warnings: $warn"; exit 1; }
fi
bash_comp=$(find "$prefix" -path '*/bash-completion/completions/folionym')
[ -n "$bash_comp" ] || { echo "missing bash completion"; exit 1; }
bash -n "$bash_comp" || { echo "bash completion does not parse"; exit 1; }
[ -n "$(find "$prefix" -path '*/zsh/site-functions/_folionym')" ] || { echo "missing zsh completion"; exit 1; }
[ -n "$(find "$prefix" -path '*/doc/folionym/LICENSE')" ] || { echo "missing LICENSE"; exit 1; }
