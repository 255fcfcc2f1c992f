#!/bin/bash
# scan_set.sh - scans made from real title pages, named and scored: page 1
# of each listed labelled file is rendered at 150-300 dpi and wrapped as
# an image-only PDF the way scanners and conversion tools write them, in
# turn as JPEG, Group 4 (tiff2pdf), Flate and JPEG 2000 (img2pdf), and
# skewed, turned a quarter or half round, or noisy; then every scan is
# named by the command and judged against the title a person gave the
# original, and the time per scanned page is measured.
#   bench/scan_set.sh FOLIONYM TRUTH.tsv FILES_DIR LIST OUT_DIR
# LIST holds relative paths of TRUTH.tsv, one a line; OUT_DIR receives the
# scans, their truth file and the names.  Needs poppler-utils, img2pdf,
# libtiff-tools, libopenjp2-tools and python3-pil; the judge beside
# TRUTH.tsv.
set -euo pipefail
bin=$(readlink -f "$1")
truth=$(readlink -f "$2")
files=$(readlink -f "$3")
list=$(readlink -f "$4")
out=$5
mkdir -p "$out"
out=$(readlink -f "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
kinds=(jpeg g4 flate jpx skew rot90 rot180 noisy)
: > "$out/truth.tsv"
i=0
while IFS= read -r rel; do
    [ -n "$rel" ] || continue
    kind=${kinds[$((i % ${#kinds[@]}))]}
    name=$(printf 'scan%03d-%s' "$i" "$kind")
    dpi=$((150 + (i * 50) % 200))
    pdftoppm -r "$dpi" -f 1 -l 1 -singlefile -gray -png "$files/$rel" "$work/page"
    $py - "$work/page.png" "$work/$name" "$kind" "$dpi" <<'PY'
import random, sys
from PIL import Image, ImageFilter
src, base, kind, dpi = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
im = Image.open(src).convert('L')
random.seed(base.rsplit("/", 1)[-1])  # the same scan on every run
if kind == 'skew':
    im = im.rotate(random.choice([-2.5, -1.5, 1.5, 2.5]), resample=Image.BICUBIC, expand=True, fillcolor=255)
elif kind == 'rot90':
    im = im.rotate(random.choice([90, 270]), expand=True)
elif kind == 'rot180':
    im = im.rotate(180)
elif kind == 'noisy':
    # A grey cast, speckles and a little blur, as a worn copy shows.
    px = im.load()
    w, h = im.size
    for _ in range(w * h // 200):
        x, y = random.randrange(w), random.randrange(h)
        px[x, y] = random.choice([0, 90, 255])
    im = im.filter(ImageFilter.GaussianBlur(0.7)).point(lambda v: 40 + v * 200 // 255)
if kind == 'g4':
    # A scanner's bilevel mode: one threshold, no dithering.
    im = im.point(lambda v: 255 if v > 160 else 0).convert('1', dither=Image.Dither.NONE)
    im.save(base + '.tif', compression='group4', dpi=(dpi, dpi))
elif kind in ('jpeg', 'skew', 'noisy', 'rot90', 'rot180'):
    im.save(base + '.jpg', quality=random.choice([35, 50, 75]), dpi=(dpi, dpi))
else:
    im.save(base + '.png', dpi=(dpi, dpi))
PY
    case $kind in
    g4) tiff2pdf -o "$out/$name.pdf" "$work/$name.tif" ;;
    flate) img2pdf "$work/$name.png" -o "$out/$name.pdf" ;;
    jpx)
        opj_compress -i "$work/$name.png" -o "$work/$name.jp2" -r 20 >/dev/null
        img2pdf "$work/$name.jp2" -o "$out/$name.pdf"
        ;;
    *) img2pdf "$work/$name.jpg" -o "$out/$name.pdf" ;;
    esac
    grep -F "$rel	" "$truth" | head -1 | awk -F'\t' -v n="$name.pdf" 'BEGIN{OFS="\t"} {$1=n; print}' >> "$out/truth.tsv"
    i=$((i + 1))
done < "$list"

cd "$out"
ls scan*.pdf > .files
start=$(date +%s.%N)
xargs -d '\n' "$bin" suggest -j1 < .files 2> errors.txt | awk -F'\t' 'NF>=2' > .names || true
end=$(date +%s.%N)
awk -F'\t' 'NR==FNR{n[$1]=$2; next} {print $1 "\t" n[$1]}' .names .files > names.tsv
python3 "$(dirname "$truth")/judge.py" truth.tsv folionym=names.tsv --show 60
echo "scans: $(wc -l < .files), wall time with -j1: $(echo "$end - $start" | bc) s," \
    "$(echo "($end - $start) / $(wc -l < .files)" | bc -l | cut -c1-5) s a page"
