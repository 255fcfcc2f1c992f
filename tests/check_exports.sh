#!/bin/sh
# Compares the dynamic symbols that the library defines, each with its
# version node, with the list in its version script; any difference fails.
set -eu
lib=$1
map=$2
want=$(awk '/^[A-Z][A-Z0-9_.]* *\{/ {node=$1}
            /^ *[a-z_][a-z0-9_]*;$/ {sub(/^ */, ""); sub(/;$/, ""); print $0 "@@" node}' "$map" | sort)
have=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort)
if [ "$want" != "$have" ]; then
  echo "exported symbols differ from $map:"
  printf '%s\n' "$want" > /tmp/want.$$; printf '%s\n' "$have" > /tmp/have.$$
  diff /tmp/want.$$ /tmp/have.$$ || true
  rm -f /tmp/want.$$ /tmp/have.$$
  exit 1
fi
