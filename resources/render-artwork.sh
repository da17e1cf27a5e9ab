#!/usr/bin/env bash
# Renders the ox (ox.svg) to the banner picture and the icon sizes, then
# tints them (build/tint-png). The PNGs are committed; run this after
# changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || apt-get install -y --no-install-recommends librsvg2-bin
tint=${TINT_PNG:-../build/tint-png}
rsvg-convert -w 80 -h 80 ox.svg -o banner.png
"$tint" banner.png
# For full screen: at least the banner's size on a 3840 x 2160 screen.
rsvg-convert -w 400 -h 400 ox.svg -o banner-large.png
"$tint" banner-large.png
for size in 16 32 48; do
    rsvg-convert -w "$size" -h "$size" ox.svg -o "icon-$size.png"
    "$tint" "icon-$size.png"
done
