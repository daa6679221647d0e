#!/usr/bin/env python3
# Writes the TrueType subsetter's corpus: small faces of a few glyphs (an
# empty one, simple glyphs with instructions, a composite of two of them,
# a composite with words and a scale), in short and long locations, each
# table with its two-byte length before it and the glyphs drawn after.
import os
import struct
import sys


def simple_glyph(points, instructions=b"\x00\x01"):
    contours = 1
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    body = struct.pack(">hhhhh", contours, min(xs), min(ys), max(xs), max(ys))
    body += struct.pack(">H", len(points) - 1)
    body += struct.pack(">H", len(instructions)) + instructions
    body += bytes([0x01] * len(points))  # on curve, word coordinates
    last = 0
    for x in xs:
        body += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        body += struct.pack(">h", y - last)
        last = y
    return body


def composite_glyph(parts, words=False, scale=False, instructions=b""):
    body = struct.pack(">hhhhh", -1, 0, 0, 500, 700)
    for i, (glyph, dx, dy) in enumerate(parts):
        flags = 0x0002  # args are offsets
        if words:
            flags |= 0x0001
        if scale:
            flags |= 0x0008
        if i + 1 < len(parts):
            flags |= 0x0020
        elif instructions:
            flags |= 0x0100
        body += struct.pack(">HH", flags, glyph)
        body += struct.pack(">hh", dx, dy) if words else struct.pack(">bb", dx, dy)
        if scale:
            body += struct.pack(">h", 0x4000)
    if instructions:
        body += struct.pack(">H", len(instructions)) + instructions
    return body


def face(glyphs, long_loca):
    glyf = b""
    offsets = []
    for g in glyphs:
        offsets.append(len(glyf))
        glyf += g + b"\x00" * (len(g) % 2)
    offsets.append(len(glyf))
    if long_loca:
        loca = b"".join(struct.pack(">I", o) for o in offsets)
    else:
        loca = b"".join(struct.pack(">H", o // 2) for o in offsets)
    head = bytearray(54)
    struct.pack_into(">IIII", head, 0, 0x00010000, 0x00010000, 0, 0x5F0F3CF5)
    struct.pack_into(">HH", head, 16, 0, 1000)
    struct.pack_into(">hhhh", head, 36, -50, -200, 900, 800)
    struct.pack_into(">h", head, 50, 1 if long_loca else 0)
    hhea = bytearray(36)
    struct.pack_into(">Ihh", hhea, 0, 0x00010000, 800, -200)
    struct.pack_into(">H", hhea, 34, len(glyphs))
    maxp = struct.pack(">IH", 0x00005000, len(glyphs))
    hmtx = b"".join(struct.pack(">Hh", 500 + 10 * i, 0) for i in range(len(glyphs)))
    os2 = bytearray(96)
    struct.pack_into(">HhH", os2, 0, 2, 500, 400)
    struct.pack_into(">h", os2, 88, 700)
    post = struct.pack(">IIhhI", 0x00030000, 0xFFF40000, -100, 50, 0) + b"\x00" * 16
    return [bytes(head), bytes(hhea), maxp, loca, glyf, hmtx, bytes(os2), post]


def write(folder, name, tables, used_bits):
    data = b"".join(struct.pack(">H", len(t)) + t for t in tables) + bytes(used_bits)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "truetype_subset")
    os.makedirs(folder, exist_ok=True)
    triangle = simple_glyph([(0, 0), (500, 0), (250, 700)])
    bar = simple_glyph([(0, 0), (100, 0), (100, 700), (0, 700)], instructions=b"\xb0\x01\x2b")
    glyphs = [b"", triangle, bar, composite_glyph([(1, 0, 0), (2, 10, 0)], instructions=b"\x00"),
              composite_glyph([(3, 0, 0), (2, 300, 5)], words=True, scale=True)]
    write(folder, "short-loca-composite", face(glyphs, False), [0b00001000])
    write(folder, "long-loca-nested-composite", face(glyphs, True), [0b00010000])
    write(folder, "simple-glyphs", face(glyphs, True), [0b00000110])
    write(folder, "no-glyph-drawn", face(glyphs[:3], False), [])
    broken = face(glyphs, True)
    broken[3] = broken[3][:-4]  # locations one short
    write(folder, "short-locations", broken, [0xFF])
    no_outlines = face(glyphs, True)
    no_outlines[4] = b""
    write(folder, "no-outlines", no_outlines, [0xFF])


main()
