#!/bin/sh
# Installs, with apt-get, whatever a Debian machine lacks for one job:
#   scripts/deps.sh build   the library and the folionym command
#   scripts/deps.sh test    also the test tools (GoogleTest, zlib, pytest,
#                           the locale sources, zsh and bash-completion)
#   scripts/deps.sh ci      also the fuzzer runtime and Google Benchmark
#   scripts/deps.sh venv    only what the README's Python section needs:
#                           python3 -m venv, pip, setuptools and wheel
#   scripts/deps.sh python  installs nothing: prints the python3 that runs
#                           the Python package's tests
# Each tool or header is checked first and only the missing packages are
# installed, named in one line.  Without apt-get, root (or sudo) or the
# network it names the missing packages and exits 1.
set -eu
job=${1:-build}
case $job in
build | test | ci | venv | python) ;;
*) echo "usage: scripts/deps.sh [build|test|ci|venv|python]" >&2; exit 2 ;;
esac

need=""
want() { need="$need $1"; }
has() { command -v "$1" >/dev/null 2>&1; }
# Whether any of the files (glob patterns expanded by the caller) exists.
any_file() { for f in "$@"; do [ -e "$f" ] && return 0; done; return 1; }

# The python3 for the Python package's tests, which need pytest and, to
# install the package, pip with setuptools and wheel: the one on PATH when
# it has them all, else Debian's own, where the packages put them.
# (setuptools is imported before pip: the other way round its distutils
# shim refuses to load.)
test_python() {
    for py in python3 /usr/bin/python3; do
        if has "$py" && "$py" -c 'import setuptools, wheel, pip, pytest' >/dev/null 2>&1; then
            echo "$py"
            return 0
        fi
    done
    return 1
}
if [ "$job" = python ]; then
    test_python || echo /usr/bin/python3
    exit 0
fi

if [ "$job" = venv ]; then
    # Debian's python3 keeps venv's ensurepip in python3-venv; pip brings
    # setuptools and wheel, which --no-build-isolation builds with.
    python3 -c 'import ensurepip' >/dev/null 2>&1 || want python3-venv
    python3 -c 'import setuptools, wheel, pip' >/dev/null 2>&1 || want python3-pip
else
    has cmake || want cmake
    has make || want make
    has gcc || want gcc
    has g++ || want g++
    # The OCR part for scanned pages: Tesseract with its English,
    # orientation and a few other languages' data, Leptonica, libjpeg-turbo, OpenJPEG, libtiff and
    # FreeType (for text whose fonts give no readable codes), found through
    # pkg-config.
    has pkg-config || want pkg-config
    [ -f /usr/include/tesseract/capi.h ] || want libtesseract-dev
    [ -f /usr/include/leptonica/allheaders.h ] || want libleptonica-dev
    any_file /usr/share/tesseract-ocr/*/tessdata/eng.traineddata || want tesseract-ocr-eng
    any_file /usr/share/tesseract-ocr/*/tessdata/osd.traineddata || want tesseract-ocr-osd
    # Accented titles in the common Latin-script languages read right only
    # with their data; the OCR part reads with those installed.
    for l in fra deu spa ita por; do
        any_file /usr/share/tesseract-ocr/*/tessdata/$l.traineddata || want tesseract-ocr-$l
    done
    any_file /usr/include/jpeglib.h /usr/include/*/jpeglib.h || want libjpeg-dev
    any_file /usr/include/openjpeg-*/openjpeg.h || want libopenjp2-7-dev
    any_file /usr/include/tiffio.h /usr/include/*/tiffio.h || want libtiff-dev
    [ -f /usr/include/freetype2/ft2build.h ] || want libfreetype-dev
fi
if [ "$job" = test ] || [ "$job" = ci ]; then
    has nm || want binutils
    [ -f /usr/include/zlib.h ] || want zlib1g-dev
    [ -f /usr/include/gtest/gtest.h ] || want libgtest-dev
    # The locale test builds a decimal-comma locale from its source.
    [ -f /usr/share/i18n/locales/de_DE ] || want locales
    # The completion tests type into bash, with and without the
    # bash-completion package that loads installed completions, and zsh.
    has zsh || want zsh
    [ -f /usr/share/bash-completion/bash_completion ] || want bash-completion
    if ! test_python >/dev/null; then
        /usr/bin/python3 -c 'import pytest' >/dev/null 2>&1 || want python3-pytest
        /usr/bin/python3 -c 'import setuptools, wheel, pip' >/dev/null 2>&1 || want python3-pip
    fi
fi
if [ "$job" = ci ]; then
    has clang++ || want clang
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
        want libclang-rt-dev
    [ -f /usr/include/benchmark/benchmark.h ] || want libbenchmark-dev
fi
[ -n "$need" ] || exit 0

# give_up REASON HINT: names what is missing and how to get it, then stops.
give_up() {
    echo "deps: $1; missing packages:$need" >&2
    echo "deps: $2, then run again" >&2
    exit 1
}

has apt-get || give_up "no apt-get on this machine" \
    "these are Debian's package names: install the same tools another way"
sudo=""
if [ "$(id -u)" != 0 ]; then
    has sudo || give_up "not root and no sudo" "as root: apt-get install$need"
    sudo=sudo
fi
echo "deps: installing$need"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086
if ! $sudo apt-get update -q >"$log" 2>&1 ||
    ! $sudo env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends $need >>"$log" 2>&1; then
    tail -n 5 "$log" >&2
    give_up "apt-get failed (no network, or no package source)" \
        "when the network is back: apt-get install$need"
fi
