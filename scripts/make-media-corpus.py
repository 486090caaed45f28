#!/usr/bin/env python3
"""Writes the damaged-media corpus: small pictures, fonts and colour tables a careless product
maker could put on a medium, each damaged in one way, into tests/data/media/, and links each
from the seed folder of the fuzz target that reads its kind (tests/data/fuzz/<target>/).
The files are kept in the repository; run this again only to change them."""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MEDIA = os.path.join(ROOT, "tests", "data", "media")
FUZZ = os.path.join(ROOT, "tests", "data", "fuzz")


def pcx(width, height, rows, version=5, manufacturer=10, bits=8, planes=1, palette=True):
    """A PCX file whose image data is the given run-length coded bytes."""
    head = bytearray(128)
    head[0], head[1], head[2], head[3] = manufacturer, version, 1, bits
    struct.pack_into("<HHHH", head, 4, 0, 0, width - 1, height - 1)
    head[65] = planes
    struct.pack_into("<H", head, 66, width + (width & 1))
    tail = bytes([12]) + bytes((i * 3) & 0xFF for i in range(768)) if palette else b""
    return bytes(head) + bytes(rows) + tail


def runs(width, height, value, run=32):
    """Each row of `width` (even) pixels as runs of at most `run`."""
    line = width + (width & 1)
    data = bytearray()
    for _ in range(height):
        left = line
        while left:
            n = min(run, left)
            data += bytes([0xC0 | n, value])
            left -= n
    return data


def cursor_rows(width, height, visible):
    data = bytearray()
    for y in range(height):
        for x in range(width + (width & 1)):
            data += bytes([0xC1, 1 if visible and x <= y else 0])
    return data


def fon(count, height, widths, gap=1, cut=0):
    """A bitmap font: header, entries, bitmaps; `cut` bytes dropped from the end."""
    out = struct.pack("<5I", count, height, gap, 0, 0)
    offset = 0
    bitmaps = bytearray()
    for c in range(count):
        w = widths(c)
        out += struct.pack("<II", w, offset)
        size = (w + 7) // 8 * height
        bitmaps += bytes([0xAA]) * size
        offset += size
    data = out + bytes(bitmaps)
    return data[:len(data) - cut] if cut else data


def aaf(height, glyph, space_width=4, cut=0):
    """An anti-aliased font whose glyph c is glyph(c) = (width, rows)."""
    out = b"AAFF" + struct.pack(">hhhh", height, 1, space_width, 2)
    pixels = bytearray()
    for c in range(256):
        width, rows = glyph(c)
        out += struct.pack(">hhI", width, rows, len(pixels))
        pixels += bytes((i % 8) for i in range(width * rows))
    data = out + bytes(pixels)
    return data[:len(data) - cut] if cut else data


def corpus():
    damaged_run = bytearray(runs(640, 480, 7))
    # One run count of the first row raised from 32 to 63: the rows below shift, and codes
    # are left over after the last row.
    damaged_run[0] = 0xC0 | 63
    return {
        # Pictures (the backgrounds, the progress bar, the pointer).
        "background_800x600.pcx": ("fuzz_pcx", pcx(800, 600, runs(800, 600, 5, 63))),
        "not_a_pcx.pcx": ("fuzz_pcx", b"BM" + bytes(200)),
        "four_bit.pcx": ("fuzz_pcx", pcx(640, 480, runs(640, 480, 3, 63), bits=4)),
        "damaged_run.pcx": ("fuzz_pcx", pcx(640, 480, damaged_run)),
        "cut_short.pcx": ("fuzz_pcx", pcx(640, 480, runs(640, 480, 3, 63)[:4000])),
        "progress_300x20.pcx": ("fuzz_pcx", pcx(300, 20, runs(300, 20, 9))),
        "progress_296x16.pcx": ("fuzz_pcx", pcx(296, 16, runs(296, 16, 9))),
        "progress_700x20.pcx": ("fuzz_pcx", pcx(700, 20, runs(700, 20, 9))),
        "cursor_700x16.pcx": ("fuzz_cursor", pcx(700, 16, runs(700, 16, 1))),
        "cursor_blank.pcx": ("fuzz_cursor", pcx(16, 16, cursor_rows(16, 16, False))),
        # Colour tables.
        "color_700_bytes.pal": ("fuzz_color_table", bytes((i % 64) for i in range(700))),
        # Bitmap fonts.
        "font_cut_short.fon": ("fuzz_bitmap_font", fon(256, 8, lambda c: 6, cut=100)),
        "font_tall.fon": ("fuzz_bitmap_font", fon(4, 600, lambda c: 6)),
        "font_wide.fon": ("fuzz_bitmap_font", fon(4, 2, lambda c: 700)),
        # Anti-aliased fonts.
        "font_cut_short.aaf": ("fuzz_aaf_font", aaf(12, lambda c: (5, 9), cut=50)),
        "font_wide.aaf": ("fuzz_aaf_font", aaf(12, lambda c: (700, 1) if c == ord("W") else (5, 9))),
        "font_tall.aaf": ("fuzz_aaf_font", aaf(500, lambda c: (3, 2))),
    }


def main():
    os.makedirs(MEDIA, exist_ok=True)
    for name, (target, data) in corpus().items():
        path = os.path.join(MEDIA, name)
        with open(path, "wb") as f:
            f.write(data)
        seeds = os.path.join(FUZZ, target)
        os.makedirs(seeds, exist_ok=True)
        link = os.path.join(seeds, "media_" + name)
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.join("..", "..", "media", name), link)


if __name__ == "__main__":
    main()
