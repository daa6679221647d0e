#!/usr/bin/env python3
"""Writes the short fixed corpus of the component stream's fuzz target:
sound streams of the page control and its sheets, and a few that the reader
must refuse."""
import struct

from component_stream import SIGNATURE, text, integer, string, reference, obj, write_corpus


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

CORPUS = {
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
