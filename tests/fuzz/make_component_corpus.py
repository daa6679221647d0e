#!/usr/bin/env python3
"""Writes the short fixed corpus of the component stream's fuzz target:
sound streams of the page control and its sheets, and a few that the reader
must refuse."""
import struct

from component_stream import (SIGNATURE, CURRENT, text, integer, string, reference, obj, write_corpus,
                              c_int, c_string, c_ident, c_bool, c_set, c_component, c_binary)


def component(cls, props=(), children=()):
    return (text(cls) + struct.pack('<I', len(props)) + b''.join(props) +
            struct.pack('<I', len(children)) + b''.join(children))


def sheet(name, caption, *more):
    return component('TAdvTabSheet', [string('Name', name), string('Caption', caption)] + list(more))


PAGES = SIGNATURE + component('TAdvPageControl', [
    string('Name', 'Pages'), integer('Width', 400), integer('Height', 300),
    reference('ActivePage', 'Second'),
    obj('ActiveFont', string('Name', 'Tahoma'), text('Style') + b'\x05\x01\x01'),
    obj('TabMargin', integer('LeftMargin', 4), integer('RightMargin', 2)),
    integer('TabPosition', 1), integer('MultiLine', 1),
], [sheet('First', '&Тестируемые'), sheet('Second', '&Группы', integer('Highlighted', 1)),
    sheet('Third', 'Hidden', integer('TabVisible', 0), integer('TabEnable', 0))])

def c_sheet(name, caption, *more):
    return c_component('TAdvTabSheet', name, [c_string('Caption', caption)] + list(more))


CURRENT_PAGES = CURRENT + c_component('TAdvPageControl', 'Pages', [
    c_int('Width', 400), c_int('Height', 300), c_ident('ActivePage', 'Second'),
    c_string('ActiveFont.Name', 'Tahoma'), c_set('ActiveFont.Style', 'fsBold', 'fsUnderline'),
    c_int('TabMargin.LeftMargin', 4), c_int('TabMargin.RightMargin', 2),
    c_int('TabPosition', 1), c_bool('MultiLine', True),
], [c_sheet('First', '&Тестируемые'), c_sheet('Second', '&Группы', c_bool('Highlighted', True)),
    c_sheet('Third', 'Hidden', c_bool('TabVisible', False), c_bool('TabEnable', False))])

def bmp_2x2(height=2):
    # 24 bits a pixel, rows padded to 4 bytes; a taller height keeps the two
    # rows' pixels, which the reader takes as a picture cut short.
    pixels = (b'\x00\x00\xff\xff\xff\xff' + b'\x00\x00') * 2
    info = struct.pack('<IiiHHIIiiII', 40, 2, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(pixels), 0, 0, 14 + 40) + info + pixels


# Taller than a PNG may be, so it could never be written back.
TOO_TALL = 1000001


# A picture property: its class name and bytes, each after a 4-byte length.
def picture(cls, data):
    return struct.pack('<I', len(cls)) + cls.encode() + struct.pack('<I', len(data)) + data


CURRENT_PICTURES = CURRENT + c_component('TAdvPageControl', 'Pages', [
    c_binary('TabBackGround', picture('TBitmap', bmp_2x2())),
    c_binary('CloseGlyph', picture('TBitmap', bmp_2x2())),
], [c_sheet('First', 'One')])

CORPUS = {
    'current_pictures': CURRENT_PICTURES,
    'current_picture_unknown_class': CURRENT_PICTURES.replace(b'TBitmap', b'TMetaPi'),
    'current_picture_too_tall': CURRENT + c_component('TAdvPageControl', 'Pages', [
        c_binary('TabBackGround', picture('TBitmap', bmp_2x2(TOO_TALL)))]),
    'current_picture_frame_cut': CURRENT + c_component('TAdvPageControl', 'Pages', [
        c_binary('TabBackGround', picture('TBitmap', bmp_2x2())[:9])]),
    'current_pages': CURRENT_PAGES,
    'current_lone_sheet': CURRENT + c_sheet('Sheet', 'Caption', c_bool('ShowClose', True)),
    'current_unknown_path': CURRENT_PAGES.replace(b'\x0fActiveFont.Name', b'\x0fActiveFont.Nome'),
    'current_cut': CURRENT_PAGES[:len(CURRENT_PAGES) // 2],
    'current_wide_integer': CURRENT + c_sheet('Sheet', 'Caption', c_int('Tag', 1 << 40)),
    'pages': PAGES,
    'lone_sheet': SIGNATURE + sheet('Sheet', 'Caption', integer('ShowClose', 1)),
    'plain_component': SIGNATURE + component('TComponent', [string('Name', 'Plain')]),
    'unknown_class': SIGNATURE + component('TNothing'),
    'unknown_reference': PAGES.replace(reference('ActivePage', 'Second'), reference('ActivePage', 'Secund')),
    'wrong_kind': SIGNATURE + component('TAdvTabSheet', [text('Caption') + b'\x01' + struct.pack('<q', 5)]),
    'cut': PAGES[:len(PAGES) // 2],
    'empty': b'',
}

if __name__ == '__main__':
    write_corpus('component_stream', CORPUS)
