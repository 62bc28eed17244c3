#!/usr/bin/env bash
# Draws the application icon (our own artwork) at every size the window,
# the packaging and the Windows resources use. Run by hand; the images are
# committed.
set -euo pipefail
cd "$(dirname "$0")"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
convert -size 1024x1024 -define gradient:angle=135 gradient:'#7b5cff'-'#19b5c8' \
  \( -size 1024x1024 xc:none -fill white -draw 'roundrectangle 32,32 992,992 224,224' \) \
  -compose DstIn -composite \
  -fill white \
  -draw 'roundrectangle 200,424 280,600 40,40' \
  -draw 'roundrectangle 328,312 408,712 40,40' \
  -draw 'roundrectangle 456,208 536,816 40,40' \
  -draw 'roundrectangle 584,344 664,680 40,40' \
  -draw 'roundrectangle 712,448 792,576 40,40' \
  PNG32:"$master"
for size in 16 24 32 48 64 128 256 512; do
  convert "$master" -filter Lanczos -resize ${size}x${size} PNG32:icon-$size.png
done
node ../../../scripts/pack-icons.mjs
convert icon-32.png -depth 8 rgba:32x32.rgba
mv icon-32.png 32x32.png
mv icon-128.png 128x128.png
mv icon-256.png 128x128@2x.png
rm -f icon-16.png icon-24.png icon-48.png icon-64.png icon-512.png
