#!/usr/bin/env python3
"""Writes the short fixed corpus of the tree form's fuzz target: a tree as
the writer puts it, an older tree with its options under their old names
(as bits, and as names in the current layout), a tree with its drag
properties, its looks, fonts and colours, its references by name and its
top-level nodes (fonts and references in the current layout too), and
damaged streams."""
import struct

from component_stream import SIGNATURE, CURRENT, text, integer, string, wide, bits, reference, obj, collection, \
    write_corpus, c_int, c_bool, c_ident, c_string, c_set, c_object, c_component, c_binary
from make_component_corpus import TOO_TALL, bmp_2x2, picture


def tree(*props):
    return SIGNATURE + text('TVirtualStringTree') + struct.pack('<I', len(props)) + b''.join(props) + \
        struct.pack('<I', 0)


def column(position, caption, *more):
    return [integer('Position', position), wide('WideText', caption)] + list(more)


WRITTEN = tree(
    integer('DefaultNodeHeight', 22),
    obj('Header', integer('Height', 20), bits('Options', [1, 3, 8, 10]), integer('MainColumn', 1),
        integer('SortColumn', 0), integer('SortDirection', 1)),
    obj('TreeOptions', bits('PaintOptions', [5, 8, 9]), bits('SelectionOptions', [2, 5]),
        bits('StringOptions', [0, 1])),
    collection('Columns', column(1, '\u0424\u0430\u043c\u0438\u043b\u0438\u044f', integer('Width', 120)),
               column(0, 'N', wide('WideHint', 'number'), integer('Alignment', 1))),
    wide('WideDefaultText', '\u0423\u0437\u0435\u043b'))

# Old option names: voMultiSelect, voShowRoot, voEditable, voAutoSort; the
# caption as 8-bit text.
LEGACY = tree(
    bits('Options', [20, 27, 10, 5]),
    collection('Columns', [integer('Position', 0), string('WideText', 'Name')]))

# The same options in the current layout, where a set holds names.
CURRENT_LEGACY = CURRENT + c_component('TVirtualStringTree', '', [
    c_set('Options', 'voMultiSelect', 'voShowRoot', 'voEditable', 'voAutoSort')])


def font(*props):
    return obj('Font', *props)


LOOKS = tree(
    integer('BevelKind', 2), integer('BorderWidth', 2), integer('ButtonStyle', 1), integer('CheckImageKind', 5),
    integer('Color', 0x00E0FFFF), obj('Colors', integer('UnfocusedSelectionColor', -2147483631),
                                      integer('HeaderHotColor', 255)),
    integer('LineStyle', 2), integer('ParentFont', 0),
    obj('ScrollBarOptions', integer('ScrollBars', 2), integer('VerticalIncrement', 40)),
    obj('Header', font(integer('Height', -13), string('Name', 'Arial'), bits('Style', [0]))),
    font(integer('Color', 128), integer('Height', -15), string('Name', 'Courier New')))

# Fonts and references in the current layout: styles by name, references
# as identifiers.
CURRENT_LOOKS = CURRENT + c_component('TVirtualStringTree', '', [
    c_int('Color', 0x00E0FFFF), c_bool('ParentFont', False),
    c_object('Font', c_int('Height', -15), c_string('Name', 'Courier New'), c_set('Style', 'fsBold', 'fsUnderline')),
    c_object('Header.Font', c_set('Style', 'fsItalic')), c_ident('Images', 'Icons'), c_ident('PopupMenu', 'Menu')])

CORPUS = {
    'current_background': CURRENT + c_component('TVirtualStringTree', '', [
        c_binary('Background', picture('TBitmap', bmp_2x2()))]),
    'current_background_too_tall': CURRENT + c_component('TVirtualStringTree', '', [
        c_binary('Background', picture('TBitmap', bmp_2x2(TOO_TALL)))]),
    'written': WRITTEN,
    'legacy': LEGACY,
    'current_legacy': CURRENT_LEGACY,
    'current_legacy_unknown': CURRENT_LEGACY.replace(b'voAutoSort', b'voAutoSord'),
    'cut': WRITTEN[:len(WRITTEN) // 2],
    'positions_clash': tree(collection('Columns', [integer('Position', 5)], [integer('Position', 5)])),
    'columns_not_collection': tree(integer('Columns', 3)),
    'sort_beyond_columns': tree(obj('Header', integer('SortColumn', 9)), collection('Columns', [])),
    # The drag through the controls, dragged at once, with the no-drop cursor.
    'drag': tree(integer('DragCursor', -13), integer('DragMode', 1), integer('DragType', 1)),
    'looks': LOOKS,
    'current_looks': CURRENT_LOOKS,
    # Five top-level nodes of eight bytes each in a read-only tree.
    'nodes': tree(integer('NodeDataSize', 8), integer('RootNodeCount', 5), obj('TreeOptions', bits('MiscOptions', [9]))),
    'too_many_nodes': tree(integer('RootNodeCount', 4000000000)),
    'references': tree(reference('Images', 'Icons'), reference('PopupMenu', 'Menu'),
                       obj('Header', reference('Images', 'Icons'), reference('PopupMenu', 'Menu'))),
    'clipboard_formats': tree(string('ClipboardFormats', 'Virtual Tree Data\r\nCSV')),
}

if __name__ == '__main__':
    write_corpus('tree_form', CORPUS)
