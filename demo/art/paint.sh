#!/bin/sh
# Redraws the demo's pictures into demo/product/ (needs g++, libpng-dev, libfreetype-dev and
# fonts-dejavu-core). The PNG files it writes are the sources the build turns into PCX files.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -O2 -std=c++20 -o "$tmp/paint" paint.cpp $(pkg-config --cflags --libs freetype2 libpng)
"$tmp/paint" ../product /usr/share/fonts/truetype/dejavu
