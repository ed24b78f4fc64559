#!/bin/sh
# Renders the program's icon at the sizes desktops ask for: tarvik-small.svg at 16 and 24 pixels,
# tarvik.svg from 32 up. Needs ImageMagick. Run it from anywhere after changing either drawing.
set -eu
cd "$(dirname "$0")"
for size in 16 24; do
    # Drawn large and reduced with a box filter, so that the 16-pixel grid stays sharp.
    convert -background none -density 768 tarvik-small.svg -filter box -resize "${size}x${size}" \
        -depth 8 -strip -define png:exclude-chunks=date,time "tarvik-$size.png"
done
for size in 32 48 64 128 256; do
    convert -background none tarvik.svg -resize "${size}x${size}" \
        -depth 8 -strip -define png:exclude-chunks=date,time "tarvik-$size.png"
done
