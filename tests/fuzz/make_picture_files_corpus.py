#!/usr/bin/env python3
"""Writes the corpora of the PNG reader and the metafile player: small PNG
files of every colour type, and Windows and enhanced metafiles made of
records of every kind the player knows, each also cut short.

    tests/fuzz/make_picture_files_corpus.py tests/fuzz/corpus
"""
import math
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, extra=b'', interlace=0):
    header = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, interlace)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + extra + chunk(b'IDAT', zlib.compress(rows)) +
            chunk(b'IEND', b''))


def one_bit_png(width, height, least=0):
    """The upper half black; a comment fills the file to at least Least bytes."""
    rows = b''.join(b'\0' + (b'\0' if y < height // 2 else b'\xff') * ((width + 7) // 8) for y in range(height))
    header = struct.pack('>IIBBBBB', width, height, 1, 0, 0, 0, 0)
    file = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows, 9))
    if len(file) + 32 < least:
        file += chunk(b'tEXt', b'Comment\0' + b' ' * (least - len(file) - 32))
    return file + chunk(b'IEND', b'')


def png_corpus():
    files = {}
    files['rgb'] = png(3, 2, 2, 8, b''.join(b'\0' + bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]) for _ in range(2)))
    files['rgba_half_opaque'] = png(2, 2, 6, 8, b''.join(b'\0' + bytes([255, 0, 0, 128, 0, 0, 255, 0])
                                                         for _ in range(2)))
    files['grey'] = png(4, 1, 0, 8, b'\0\x00\x40\x80\xff')
    files['grey_16'] = png(2, 1, 0, 16, b'\0\x00\x00\xff\xff')
    files['palette_with_transparency'] = png(4, 1, 3, 2, b'\0\x1b', chunk(b'PLTE', bytes([0, 0, 0, 255, 255, 255,
                                                                                          255, 0, 0, 0, 0, 255])) +
                                             chunk(b'tRNS', b'\x00'))
    files['interlaced'] = png(3, 3, 2, 8, b''.join(b'\0' + bytes([10, 20, 30]) * 3 for _ in range(3)),
                              interlace=1)
    files['cut_short'] = files['rgb'][:40]
    files['header_only'] = files['rgb'][:33]
    files['huge_header'] = png(100000, 100000, 2, 8, b'\0')
    # 4096 x 4096 pixels of one bit in 4 KB, kept at that depth.
    files['one_bit_4096'] = one_bit_png(4096, 4096)
    bad = bytearray(files['rgb'])
    bad[40] ^= 0xFF
    files['bad_data_crc'] = bytes(bad)
    return files


def wmf_record(function, words=b''):
    return struct.pack('<IH', 3 + len(words) // 2, function) + words


def words(*values):
    return struct.pack('<' + 'h' * len(values), *values)


def wmf(records, box=(0, 0, 1000, 800), inch=1440):
    body = b''.join(records) + wmf_record(0)
    header = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, 8, 100, 0)
    placeable = struct.pack('<IH4hHI', 0x9AC6CDD7, 0, *box, inch, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack('<H', placeable[i:i + 2])[0]
    return placeable + struct.pack('<H', checksum) + header + body


def dib(width, height, colour):
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0)
    row = bytes(colour) * width
    row += b'\0' * ((4 - len(row) % 4) % 4)
    return header + row * height


def wmf_corpus():
    font = words(-40, 0, 0, 0, 700) + bytes([1, 1, 0, 204, 0, 0, 0, 0]) + b'Arial\0\0\0'
    shapes = [
        wmf_record(0x020B, words(0, 0)), wmf_record(0x020C, words(800, 1000)),
        wmf_record(0x02FA, words(0, 20, 0) + bytes([0, 0, 128, 0])),
        wmf_record(0x02FC, words(0) + bytes([200, 30, 30, 0]) + words(0)),
        wmf_record(0x02FC, words(2) + bytes([0, 0, 0, 0]) + words(5)),
        wmf_record(0x02FB, font),
        wmf_record(0x012D, words(0)), wmf_record(0x012D, words(1)), wmf_record(0x012D, words(3)),
        wmf_record(0x041B, words(300, 400, 50, 50)), wmf_record(0x0418, words(700, 900, 500, 600)),
        wmf_record(0x061C, words(40, 40, 780, 300, 600, 20)),
        wmf_record(0x0817, words(100, 900, 100, 500, 400, 900, 50, 500)),
        wmf_record(0x081A, words(400, 900, 400, 500, 400, 900, 50, 500)),
        wmf_record(0x0830, words(50, 700, 50, 500, 400, 900, 50, 500)),
        wmf_record(0x012D, words(2)), wmf_record(0x0102, words(2)),
        wmf_record(0x0324, words(3, 100, 700, 200, 500, 300, 700)),
        wmf_record(0x0538, words(2, 4, 3, 0, 0, 100, 0, 100, 100, 0, 100, 20, 20, 80, 20, 50, 80)),
        wmf_record(0x0325, words(3, 10, 10, 990, 10, 990, 790)),
        wmf_record(0x0214, words(400, 0)), wmf_record(0x0213, words(400, 1000)),
        wmf_record(0x0209, bytes([0, 0, 255, 0])), wmf_record(0x012E, words(24)),
        wmf_record(0x0521, words(6) + '\u041f\u0440\u0438\u0432\u0435\u0442'.encode('cp1251') + words(450, 100)),
        wmf_record(0x0a32, words(550, 100, 5, 4, 100, 500, 600, 600) + b'Hello\0' + words(30, 30, 30, 30, 30)),
        wmf_record(0x001E), wmf_record(0x0416, words(600, 600, 100, 100)), wmf_record(0x0415, words(300, 300, 200, 200)),
        wmf_record(0x0f43, struct.pack('<IH', 0x00CC0020, 0) + words(2, 2, 0, 0, 200, 200, 500, 700) +
                   dib(2, 2, (255, 0, 0))),
        wmf_record(0x0127, words(-1)),
        wmf_record(0x061D, struct.pack('<I', 0x00F00021) + words(50, 50, 700, 10)),
        wmf_record(0x01F0, words(0)),
    ]
    files = {'shapes_text_bitmap': wmf(shapes)}
    files['only_a_bitmap'] = wmf([wmf_record(0x020B, words(0, 0)), wmf_record(0x020C, words(2, 2)),
                                  wmf_record(0x0f43, struct.pack('<IH', 0x00CC0020, 0) +
                                             words(2, 2, 0, 0, 2, 2, 0, 0) + dib(2, 2, (0, 255, 0)))],
                                 box=(0, 0, 2, 2), inch=96)
    files['y_up_window'] = wmf([wmf_record(0x020C, words(-800, 1000)), wmf_record(0x020B, words(800, 0)),
                                wmf_record(0x041B, words(100, 900, 700, 100))])
    files['cut_short'] = files['shapes_text_bitmap'][:300]
    files['record_past_end'] = files['shapes_text_bitmap'][:40] + struct.pack('<I', 0x7FFFFFFF) + b'\x1b\x04'
    files['zero_size_record'] = files['shapes_text_bitmap'][:40] + b'\0' * 12
    return files


def emf_record(kind, data=b''):
    data += b'\0' * ((4 - len(data) % 4) % 4)
    return struct.pack('<II', kind, 8 + len(data)) + data


def ints(*values):
    return struct.pack('<' + 'i' * len(values), *values)


def emf(records, frame=(0, 0, 5000, 4000), device=(1000, 800), millimetres=(50, 40)):
    body = b''.join(records) + emf_record(14, ints(0, 16, 20))
    header_size = 88
    total = header_size + len(body)
    header = (struct.pack('<II', 1, header_size) + ints(0, 0, device[0] - 1, device[1] - 1) + ints(*frame) +
              struct.pack('<IIIIHHIIIii', 0x464D4520, 0x10000, total, len(records) + 2, 10, 0, 0, 0, 0,
                          *device) + ints(*millimetres))
    return header + body


def emf_corpus():
    face = 'Arial'.encode('utf-16-le') + b'\0' * (64 - 10)
    text = 'Привет'.encode('utf-16-le')
    bounds = ints(0, 0, 1000, 800)
    exttext = bounds + ints(1, 0, 0) + ints(100, 200, 6, 76, 0, 0, 0, 0, 0, 88) + text + ints(*([20] * 6))
    bmi = dib(2, 2, (0, 0, 255))
    stretch = (bounds + ints(500, 500, 0, 0, 2, 2) + ints(80, 40, 120, 12 * 4) + ints(0, 0x00CC0020, 200, 200) +
               bmi)
    records = [
        emf_record(17, ints(8)), emf_record(9, ints(1000, 800)), emf_record(11, ints(1000, 800)),
        emf_record(38, ints(1, 0, 10, 0, 0x000080)), emf_record(39, ints(2, 0, 0x3030C8, 0)),
        emf_record(39, ints(3, 2, 0x000000, 4)),
        emf_record(82, ints(4, -40, 0, 900, 0, 400) + bytes([0, 0, 0, 204, 0, 0, 0, 0]) + face),
        emf_record(37, ints(1)), emf_record(37, ints(2)), emf_record(37, ints(4)),
        emf_record(43, ints(50, 50, 400, 300)), emf_record(42, ints(600, 500, 900, 700)),
        emf_record(44, ints(20, 600, 300, 780, 40, 40)),
        emf_record(45, ints(500, 50, 900, 400, 900, 100, 500, 100)),
        emf_record(47, ints(500, 50, 900, 400, 900, 400, 500, 400)),
        emf_record(46, ints(500, 50, 900, 400, 700, 50, 900, 50)),
        emf_record(86, bounds + ints(3) + struct.pack('<6h', 100, 700, 200, 500, 300, 700)),
        emf_record(8, bounds + ints(2, 7, 4, 3) + ints(0, 0, 100, 0, 100, 100, 0, 100, 20, 20, 80, 20, 50, 80)),
        emf_record(37, ints(3)), emf_record(18, ints(2)), emf_record(19, ints(2)),
        emf_record(59), emf_record(27, ints(10, 10)), emf_record(5, bounds + ints(3, 200, 0, 300, 100, 400, 10)),
        emf_record(61), emf_record(60), emf_record(63, bounds),
        emf_record(33), emf_record(36, struct.pack('<6f', 0.7, 0.7, -0.7, 0.7, 500, 400) + ints(4)),
        emf_record(43, ints(-50, -50, 50, 50)), emf_record(34, ints(-1)),
        emf_record(24, ints(0xFF0000)), emf_record(22, ints(24)), emf_record(84, exttext),
        emf_record(75, ints(48, 5) + ints(32, 1, 2, 32) + ints(0, 0, 500, 800) + ints(0, 0, 500, 400) +
                   ints(0, 400, 300, 800)),
        emf_record(81, stretch), emf_record(75, ints(0, 5)),
        emf_record(30, ints(100, 100, 600, 600)), emf_record(29, ints(200, 200, 300, 300)),
        emf_record(40, ints(1)), emf_record(70, ints(4) + b'EMF+'),
    ]
    files = {'shapes_paths_text_bitmap': emf(records)}
    files['only_a_bitmap'] = emf([emf_record(81, stretch)])
    files['cut_short'] = files['shapes_paths_text_bitmap'][:400]
    files['record_past_end'] = files['shapes_paths_text_bitmap'][:96] + ints(43, 0x7FFFFFF0, 0, 0)
    files['no_frame'] = emf([emf_record(43, ints(1, 1, 5, 5))], frame=(0, 0, 0, 0), device=(0, 0))
    # Four equal bitmaps larger than a scanned page, a byte of file for
    # every 1024 pixels: kept once, at one bit a pixel.
    page = one_bit_png(4097, 4096, 4097 * 4096 // 1024)
    stamp = emf_record(81, bounds + ints(0, 0, 0, 0, 4097, 4096) + ints(80, 40, 120, len(page)) +
                       ints(0, 0x00CC0020, 1000, 800) + ints(40, 4097, 4096) + struct.pack('<HHI', 1, 0, 5) +
                       ints(len(page), 0, 0, 0, 0) + page)
    files['equal_bitmaps_past_a_page'] = emf([stamp] * 4)
    # Clips of 100 edges, each a little off the one before, each filled.
    clips = []
    for k in range(60):
        radius = 150 + 3 * k
        points = [(round(500 + 9 * (k % 7) + radius * math.cos(2 * math.pi * i / 100)),
                   round(400 - radius * math.sin(2 * math.pi * i / 100))) for i in range(100)]
        clips += [emf_record(59), emf_record(27, ints(*points[0])),
                  emf_record(89, bounds + ints(len(points) - 1) +
                             b''.join(struct.pack('<2h', x, y) for x, y in points[1:])),
                  emf_record(61), emf_record(60), emf_record(67, ints(5)),
                  emf_record(39, ints(1, 0, k * 2654435761 & 0xFFFFFF, 0)), emf_record(37, ints(1)),
                  emf_record(37, struct.pack('<I', 0x80000008)), emf_record(43, ints(0, 0, 1000, 800)),
                  emf_record(40, ints(1))]
    files['many_clips_each_a_little_off'] = emf(clips)
    return files


def main():
    root = sys.argv[1]
    for folder, files in (('png_reader', png_corpus()), ('metafile', {**{'wmf_' + k: v for k, v in wmf_corpus().items()},
                                                                        **{'emf_' + k: v for k, v in emf_corpus().items()}})):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(root, folder, name + ('.png' if folder == 'png_reader' else '')), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
