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
    flags="-I$prefix/include/folionym -L$(dirname "$pcdir") -lfolionym"
fi
for f in folionym.h pdf_parse.h cmap.h flate.h; do
    [ -f "$prefix/include/folionym/$f" ] || { echo "missing header $f"; exit 1; }
done
[ -x "$prefix/bin/folionym" ] || { echo "missing command"; exit 1; }
cat > "$prefix/t.c" <<'C'
#include <folionym.h>
#include <stdio.h>
int main(int argc, char **argv)
{
    const char *name = folionym_suggest(argc > 1 ? argv[1] : "", 0);
    puts(name);
    return *name ? 0 : 1;
}
C
$cc "$prefix/t.c" $flags -o "$prefix/t"
got=$(LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name 'libfolionym.so' | head -n 1)") "$prefix/t" "$examples/scan0001.pdf")
[ "$got" = "Annual Report 2025.pdf" ] || { echo "installed library suggested '$got'"; exit 1; }
