#!/usr/bin/env python3
"""Writes the short fixed corpus of the rich-text RTF reader's fuzz target:
documents with every destination, table, list and picture kind the reader
knows, and damaged ones it must survive."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'rv_rtf_reader')

FONTS = (r'{\fonttbl{\f0\fswiss\fcharset204 Arial;}{\f1\froman\fcharset0 Times New Roman Cyr;}'
         r'{\f2\fcharset2 Symbol;}}')
COLORS = r'{\colortbl;\red255\green0\blue0;\red0\green128\blue0;}'
HEAD = r'{\rtf1\ansi\ansicpg1251\deff0\uc1' + FONTS + COLORS


def dib(width, height):
    row = (width * 3 + 3) & ~3
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, row * height, 0, 0, 0, 0)
    return header + bytes((x * 7) & 255 for x in range(row * height))


def png_file():
    import zlib

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b''.join(b'\0' + bytes([255, 0, 0, 255, 0, 0, 255, 128]) for _ in range(2))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def wmf_body():
    def record(function, *words):
        return struct.pack('<IH', 3 + len(words), function) + struct.pack('<%dh' % len(words), *words)
    body = (record(0x020B, 0, 0) + record(0x020C, 720, 1440) + record(0x02FC, 0, 0xFF, 0, 0)
            + record(0x012D, 0) + record(0x041B, 720, 720, 0, 0) + record(0x0521, 2, 0x6261, 10, 10)
            + record(0))
    return struct.pack('<HHHIHIH', 1, 9, 0x300, 9 + len(body) // 2, 1, 8, 0) + body


def emf_file():
    def record(kind, *values):
        return struct.pack('<II', kind, 8 + 4 * len(values)) + struct.pack('<%di' % len(values), *values)
    body = record(39, 1, 0, 0xFF, 0) + record(37, 1) + record(43, 0, 0, 127, 127) + record(14, 0, 16, 20)
    header = (struct.pack('<II', 1, 88) + struct.pack('<8i', 0, 0, 253, 126, 0, 0, 2540, 1270)
              + struct.pack('<IIIIHHIIIii', 0x464D4520, 0x10000, 88 + len(body), 5, 2, 0, 0, 0, 0, 1000, 1000)
              + struct.pack('<ii', 100, 100))
    return header + body


def packed_emf(side):
    """An enhanced metafile of one record that stretches a PNG of side x side
    pixels of one bit (the upper half black) over it, in as few bytes as the
    player draws: a byte for every 1024 pixels."""
    import zlib

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = (side + 7) // 8
    rows = b''.join(b'\0' + (b'\0' if y < side // 2 else b'\xff') * row for y in range(side))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 1, 0, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(rows, 9))
    fill = side * side // 1024 - len(png) - 20 - 12
    if fill > 0:
        png += chunk(b'tEXt', b'Comment\0' + b' ' * fill)
    png += chunk(b'IEND', b'')
    png += b'\0' * ((4 - len(png) % 4) % 4)
    bitmap = (struct.pack('<II4i', 81, 0, 0, 0, 253, 126)
              + struct.pack('<6i', 0, 0, 0, 0, side, side) + struct.pack('<4I', 80, 40, 120, len(png))
              + struct.pack('<IIii', 0, 0x00CC0020, 254, 127)
              + struct.pack('<IiiHHIIiiII', 40, side, side, 1, 0, 5, len(png), 0, 0, 0, 0) + png)
    bitmap = bitmap[:4] + struct.pack('<I', len(bitmap)) + bitmap[8:]
    body = bitmap + struct.pack('<5I', 14, 20, 0, 16, 20)
    header = (struct.pack('<II', 1, 88) + struct.pack('<8i', 0, 0, 253, 126, 0, 0, 2540, 1270)
              + struct.pack('<IIIIHHIIIii', 0x464D4520, 0x10000, 88 + len(body), 3, 2, 0, 0, 0, 0, 1000, 1000)
              + struct.pack('<ii', 100, 100))
    return header + body


def doc(body):
    return (HEAD + body + '}').encode('latin-1')


def nested(levels, level=1):
    """Tables nested levels deep as the engine's writer puts them: a nested
    row's cells first, its definition after them."""
    text = r'\pard\intbl\itap%d t%d\par' % (level, level)
    inner = nested(levels, level + 1) if level < levels else r'\pard\intbl\itap%d deep' % level
    if level == 1:
        return r'\trowd\cellx6000' + text + inner + r'\pard\intbl\itap1\cell\row'
    return (text + inner + r'\pard\intbl\itap%d\nestcell{\*\nesttableprops\trowd\itap%d\cellx%d\nestrow}'
            % (level, level, 6000 - 100 * level))


SAMPLES = {
    'text.rtf': doc(r'\pard\qc\b \'cf\'f0\'e8\'e2\'e5\'f2\b0 , {\i world}\par\pard\fi-360\li720\sb120\sa60 second'
                    r'\line third\tab fourth\par \u1055?\u-3913 ?\~\emdash\par'),
    'styles.rtf': doc(r'{\stylesheet{\s0 Normal;}{\s1\sbasedon0\snext0\b Heading;}{\*\cs2\i Emph;}}'
                      r'\pard\plain\s1 head\par\pard\plain\f1\fs28\ul\cf1\highlight3 x\ulnone\strike y\caps z\super'
                      r' s\nosupersub\up6 u\dn4 d\charscalex50\expndtw20 w\par'),
    'borders.rtf': doc(r'\pard\brdrt\brdrs\brdrw15\brsp40\brdrl\brdrdb\brdrw30\brdrb\brdrtnthsg\brdrr\brdrhair'
                       r'\cbpat2\shading5000\cfpat1\tqr\tldot\tx1440\tqc\tx2880\keep\keepn\sl360\slmult1 bordered\par'),
    'table.rtf': doc(r'\trowd\trgaph108\trleft-108\trhdr\trbrdrt\brdrs\brdrw10\clbrdrt\brdrs\clcbpat1\clvmgf'
                     r'\cellx1000\clmgf\cellx2000\clmrg\cellx3000\pard\intbl a\cell b\cell c\cell\row'
                     r'\trowd\trleft0\clvmrg\cellx1000\cellx1500\cellx3000\pard\intbl\cell d\cell e\cell\row'
                     r'\trowd\lastrow\cellx900\pard\intbl f\cell\row\trowd\cellx2000\pard\intbl g\cell\row\pard after'),
    'nested.rtf': doc(r'\trowd\cellx3000\pard\intbl a\par\itap2 x\nestcell y\nestcell{\*\nesttableprops\trowd'
                      r'\cellx1000\cellx2000\nestrow}\itap1\cell\row\pard unfinished\intbl z\cell\pard end'),
    # Deeper than a document nests: the levels past it are text of the deepest cell.
    'tables_nested_forty.rtf': doc(nested(40) + r'\pard after\par'),
    'engine_table.rtf': doc(r'\trowd\zorozudotbw300\zorozudocbw120\zorozudocbh40\cellx1000\zorozudocbw-30'
                            r'\cellx2000\pard\intbl\itap1 a\cell b\cell\row'),
    # Cell padding on every cell, differing, over the row's, in units the
    # reader takes as twips, in a nested table and in this program's rows.
    'cell_padding.rtf': doc(r'\trowd\trpaddl0\clpadl55\clpadfl3\clpadt55\clpadft3\clpadr55\clpadfr3\clpadb55'
                            r'\clpadfb3\cellx2000\clpadt400\clpadft0\clpadb99999\cellx4000\pard\intbl a\cell{\v h}\cell'
                            r'\row\trowd\trpaddl60\trpaddt60\trpaddfl3\trpaddft3\clpadr-5\cellx3000\pard\intbl\itap1 b'
                            r'\par\itap2 x\nestcell{\*\nesttableprops\trowd\clpadt300\cellx1000\nestrow}\itap1\cell\row'
                            r'\trowd\zorozudotbw0\zorozudotph4\zorozudotpv70000\clpadl20\clftsWidth2\clwWidth2500'
                            r'\cellx2000\pard\intbl c\cell\row\pard after'),
    # Rows indented, moved left by their padding or gap, apart, nested
    # indented; padding wider than its cell, on the cell and on the row.
    'table_place.rtf': doc(r'\trowd\trleft720\trpaddl108\trpaddfl3\cellx3000\cellx6000\pard\intbl a\cell b\cell'
                           r'\row\trowd\trgaph108\trleft-108\cellx3000\pard\intbl c\cell\row\pard x\par'
                           r'\trowd\trleft1440\trpaddl300\cellx3000\pard\intbl d\par\itap2 e\nestcell{\*\nesttableprops'
                           r'\trowd\trleft-300\trpaddl100\trpaddfl3\cellx1000\nestrow}\itap1\cell\row\pard y\par'
                           r'\trowd\clpadt32767\clpadft3\clpadr32767\clpadfr3\cellx1000\cellx2000\pard\intbl f\cell g'
                           r'\cell\row\trowd\trpaddl32767\trpaddfl3\trleft-32767\cellx1000\pard\intbl h\cell\row'
                           r'\pard end'),
    # Start and end indents beside left and right ones, on both sides of
    # a right-to-left paragraph; list items giving part of their indents,
    # their level's left one beside a first-line one of their own, and a
    # list tab behind their number.
    'indents.rtf': doc(r'{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0{\leveltext\'02\'00.;}'
                       r'{\levelnumbers\'01;}\fi-360\li720\jclisttab\tx360}\listid1}}'
                       r'{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}'
                       r'\pard\lin720\li360\rin-32767 a\par\pard\rtlpar\lin720\ri360\ltrpar\rin32767 b\par'
                       r'\pard\ls1\ilvl0\fi0 c\par\pard\ls1\ilvl0\li720\fi0 d\par\pard\ls1\ilvl0\lin720\fi-32767 e'
                       r'\par\pard\ls1\ilvl0\li-32767\fi32767 f\par\pard\ls1\ilvl0\li1440\fi0\lin0\rtlpar g\par'
                       r'\pard end'),
    'lists.rtf': doc(r'{\*\listtable{\list\listtemplateid1\listid7{\listlevel\levelnfc0\levelstartat3'
                     r'{\leveltext\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720}{\listlevel\levelnfc23\f2'
                     r'{\leveltext\'01\u-3913 ?;}{\levelnumbers;}\fi-360\li1440}{\listname Mine;}}}'
                     r'{\*\listoverridetable{\listoverride\listid7\listoverridecount1{\lfolevel\listoverridestartat'
                     r'\levelstartat5}\ls1}}\pard\ls1\fi-360\li720 one\par two\par\ilvl1 sub\par\pard plain\par'
                     r'{\pard{\*\pn\pnlvlblt\pnf2\pnindent360{\pntxtb\'b7}}\fi-360\li360 bullet\par}'
                     r'{\pard{\*\pn\pnlvlbody\pndec\pnstart2{\pntxta .}}\fi-360\li360 numbered\par}'),
    'fields.rtf': doc(r'{\field{\*\fldinst HYPERLINK "http://x.ru/a%20b" \\o "tip" \\l "part"}{\fldrslt link}}'
                      r'{\field{\*\fldinst SEQ Table \\* ROMAN \\r 4}{\fldrslt IV}}'
                      r'{\field{\*\fldinst {SEQ figure\\*alphabetic \\* MERGEFORMAT }}{\fldrslt {a}}}'
                      r'{\field{\*\fldinst SYMBOL 183 \\f "Symbol" \\s 10}{\fldrslt r}}'
                      r'{\field{\*\fldinst INCLUDEPICTURE "pic.bmp" \\* MERGEFORMAT}{\fldrslt x}}'
                      r'{\*\bkmkstart mark}{\*\bkmkend mark}after\page next'),
    # Fields naming a picture file many times, a pipe, a folder and a device:
    # the fuzz target's folder holds "pic.bmp", "pipe", "folder" and "zeros".
    'included_pictures.rtf': doc(''.join(r'{\field{\*\fldinst INCLUDEPICTURE "pic.bmp"}{\fldrslt x}}'
                                         for _ in range(20))
                                 + r'{\field{\*\fldinst INCLUDEPICTURE "pipe"}{\fldrslt{\pict\dibitmap0 '
                                 + dib(1, 1).hex() + '}}}'
                                 + r'{\field{\*\fldinst INCLUDEPICTURE "folder"}{\fldrslt y}}'
                                 + r'{\field{\*\fldinst IMPORT "zeros"}{\fldrslt z}}'
                                 + r'{\field{\*\fldinst INCLUDEPICTURE "pic%2Ebmp"}{\fldrslt w}}'),
    'notes.rtf': doc(r'a{\super\chftn}{\footnote\pard\plain{\super\chftn} note \trowd\cellx1000\pard\intbl c\cell\row'
                     r'}b\chftn{\footnote\ftnalt\pard\chftn end}c{\header head}{\footer foot}'),
    'pictures.rtf': (HEAD + r'{\pict\dibitmap0\picw3\pich2\picwgoal45\pichgoal30\picscalex200 ' + dib(3, 2).hex()
                     + r'}{\*\shppict{\pict\pngblip 89504e470d0a1a0a}}{\nonshppict{\pict\wmetafile8\picw100\pich100 0102}}'
                     + r'{\pict\wbitmap0\picw2\pich2\wbmwidthbytes8\wbmbitspixel24 ' + '00' * 16 + '}'
                     + r'{\pict\dibitmap0{\bin' + str(len(dib(1, 1))) + ' ').encode('latin-1')
                    + dib(1, 1) + r'}}{\object\objemb{\*\objdata 0102}{\result r}}}'.encode('latin-1'),
    'docparams.rtf': doc(r'\paperw11906\paperh16838\margl1134\margr850\margt1134\margb1134\landscape\viewscale120'
                         r'\viewzk2\margmirror\headery709\footery709\sectd\pgnstart3 a'),
    'hidden.rtf': doc(r'a\par {\v hidden}b{\v\par}c'),
    'deep.rtf': (HEAD + '{' * 3000 + 'x' + '}' * 3000 + '}').encode('latin-1'),
    'bad_hex.rtf': doc(r"\'4x"),
    'bad_font_table.rtf': b'{\\rtf1{\\fonttbl Arial;}}',
    'bad_list.rtf': doc(r'{\*\listtable{\list\listid1{\listlevel{\leveltext\'01\'00;}}}}'
                        r'{\*\listoverridetable{\listoverride\listid2\ls1}}\pard\ls1 a\par\pard\ls1\ilvl5 b'),
    'bad_picture.rtf': doc(r'{\pict\jpegblip 00112233}{\pict{\pict 00}}'),
    # Pictures of other programs: PNG in a shape, its metafile alternative,
    # Windows metafiles in two mappings and an enhanced one.
    'other_pictures.rtf': doc(r'a{\*\shppict{\pict\pngblip\picw2\pich2 ' + png_file().hex()
                              + r'}}{\nonshppict{\pict\wmetafile8\picw2540\pich1270 ' + wmf_body().hex() + '}}'
                              + r'{\pict\wmetafile3\picw2540\pich1270 ' + wmf_body().hex() + '}'
                              + r'{\pict\emfblip\picw2540\pich1270 ' + emf_file().hex() + '} b'),
    # A metafile of 33 KB whose bitmap is a PNG of 5792 x 5792 pixels, which
    # written as a Windows metafile would be rows of 100 MB.
    'packed_metafile.rtf': doc(r'before {\pict\emfblip\picw2540\pich1270 ' + packed_emf(5792).hex() + '} after'),
    # Picture frames with their pictures among their instructions, as word
    # processors float pictures: each kind, in a cell, with a result of its
    # own, with a picture's alternatives, with no picture and a broken one.
    'picture_frames.rtf': doc(''.join(
        r'a{\shp{\*\shpinst\shpleft0\shptop0\shpright%d\shpbottom%d{\sp{\sn shapeType}{\sv 75}}'
        r'{\sp{\sn pib}{\sv {\pict%s %s}}}}%s}\par ' % (w, h, kind, data, result)
        for w, h, kind, data, result in (
            (1440, 720, r'\pngblip\picw2\pich2', png_file().hex(), ''),
            (-300, 99999999, r'\emfblip\picw2540\pich1270', emf_file().hex(), ''),
            (0, 0, r'\wmetafile8\picw2540\pich1270', wmf_body().hex(), ''),
            (720, 720, r'\dibitmap0\picw2\pich2', dib(2, 2).hex(), r'{\shprslt{\pict\dibitmap0 ' + dib(1, 1).hex() + '}}'),
            (720, 720, r'\pngblip', png_file().hex(),
             r'{\shprslt{\*\shppict{\pict\pngblip 8950}}{\nonshppict{\pict\wmetafile8\picw99\pich99 '
             + wmf_body().hex() + '}}}'),
            (720, 720, r'\pngblip', '89504e470d0a1a0a0000', ''),
            (720, 720, r'\macpict', '0000', ''),
        ))
        + r'\trowd\cellx3000\pard\intbl{\shp{\*\shpinst\shpright1440\shpbottom720{\sp{\sn shapeType}{\sv 75}}'
        r'{\sp{\sn pib}{\sv {\pict\jpegblip 00112233}}}{\sp{\sn pib}{\sv {\pict\pngblip ' + png_file().hex()
        + r'}}}}}\cell\row\pard{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 75}}}}b'
        r'{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict{\pict 00}}}}}}'),
    # Text frames whose words are read as text, as word processors write
    # them: with a picture and its alternative among the words, in a table's
    # cell, a frame in a frame, a frame with a table of its own left open,
    # and one the input cuts short inside a cell.
    'text_frames.rtf': doc(''.join(
        r'a{\shp{\*\shpinst\shpright2000\shpbottom900{\sp{\sn shapeType}{\sv 202}}{\shptxt\pard %s\par}}'
        r'{\shprslt words again}}b\par ' % text
        for text in (
            r'words {\*\shppict{\pict\pngblip\picw2\pich2 ' + png_file().hex()
            + r'}}{\nonshppict{\pict\wmetafile8\picw2540\pich1270 ' + wmf_body().hex() + '}}',
            r'outer{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt inner\par}}}',
            r'\trowd\cellx1000\pard\intbl left open\cell',
        ))
        + r'\par\trowd\cellx3000\pard\intbl c{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt\pard in a cell'
        r'\par}}}\cell\row\pard\intbl\trowd\cellx3000 d{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt'
        r'\trowd\cellx900\pard\intbl cut'),
    # Text frames with lines, whose paragraphs make boxes: words in groups of
    # their own, spacing, a paragraph with a border of its own, a note, a
    # table, a frame in a frame and a frame in a cell.
    'text_frame_boxes.rtf': doc(
        'a' + ''.join(
            r'{\shp{\*\shpinst\shpright2000\shpbottom900{\sp{\sn shapeType}{\sv 202}}'
            r'{\sp{\sn lineColor}{\sv 255}}{\sp{\sn lineWidth}{\sv %d}}{\shptxt %s}}}' % (width, text)
            for width, text in (
                (635, r'\s20\ql{\loch one}\par \s20\ql{two}\par \pard'),
                (38100, r'\pard\sb120\sa240 one\par two\par\pard\brdrb\brdrs\brdrcf1 own\par\pard three'),
                (635, r'one{\footnote\pard note\par more} two\par\trowd\cellx1000\pard\intbl cell\cell\row'
                      r'\pard three\par{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}{\shptxt inner\par}}}end'),
            ))
        + r'\par\trowd\cellx3000\pard\intbl c{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}}'
        r'{\sp{\sn lineWidth}{\sv 635}}{\shptxt\pard one\par two\par}}}d\cell\row\pard b\par'),
    # Text frames in SHAPE fields, as LibreOffice writes them, with words
    # after them (the last paragraph ended or not, in a cell), and fields
    # whose results end paragraphs or hold nothing at a paragraph's start.
    'text_frames_in_fields.rtf': doc(''.join(
        r'%s{\field{\*\fldinst SHAPE }{\fldrslt{\shp{\*\shpinst\shpright2000\shpbottom900'
        r'{\sp{\sn shapeType}{\sv 202}}{\sp{\sn lineWidth}{\sv 635}}{\shptxt %s}}}}}%s\par ' % parts
        for parts in (
            (r'\pard ', r'\pard one\par \pard last\par', 'beside'),
            (r'\pard{', r'\s20\ql{\loch one}\par \s20\ql{\loch last}\par \pard', r'}{\loch beside}'),
            (r'\pard ', r'\pard one\par last', ''),
            (r'\trowd\cellx3000\pard\intbl ', r'\pard one\par last\par', r'beside\cell\row\pard'),
        ))
        + r'{\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt one\par two\par}}after\par '
        r'{\field{\*\fldinst FOO}{\fldrslt }}b\par {\field{\*\fldinst FOO}{\fldrslt }}\par c\line'
        r'{\field{\*\fldinst PAGE}{\fldrslt 1\line}}d\par'),
    # Text frames in list items, as LibreOffice writes them, at an item's
    # start, after its words, alone in it, at the second level and in a
    # cell; frames in cells whose paragraphs carry the cell's marks, one
    # that ends a cell in its text and one with a row of its own; notes
    # ending with a paragraph's end at a paragraph's start and end, side by
    # side, in LibreOffice's form, as endnotes, in an item and in a cell.
    'frames_and_notes_in_lists.rtf': doc(
        r'{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}'
        r'{\levelnumbers\'01;}\fi-360\li720}{\listlevel\levelnfc4\levelstartat1{\leveltext\'02\'01);}'
        r'{\levelnumbers\'01;}\fi-360\li1440}\listid1}}'
        r'{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}'
        + ''.join(
            r'%s%s{\field{\*\fldinst SHAPE }{\fldrslt{\shp{\*\shpinst\shpright2000\shpbottom900'
            r'{\sp{\sn shapeType}{\sv 202}}{\sp{\sn lineWidth}{\sv 635}}{\shptxt %s}}}}}%s' % parts
            for parts in (
                (r'\pard\ls1\ilvl0\li720\fi-360 ', '', r'\loch{FRAME}\par', r'item\par '),
                (r'\pard\ls1\ilvl0\li720\fi-360 ', 'before ', r'\loch{FRAME}\par', r'after\par '),
                (r'\pard\ls1\ilvl0\li720\fi-360 ', '', r'\pard FRAME\par', r'\par '),
                (r'\pard\ls1\ilvl1\li1440\fi-360 ', '', r'\pard\ls1 own\par', r'sub\par '),
                (r'\trowd\cellx3000\pard\intbl\ls1 ', '', r'\pard\intbl one\par two\par', r'\cell\row '),
                (r'\trowd\cellx3000\pard\intbl ', 'a', r'\pard\intbl one\cell two\row', r'b\cell\row '),
                (r'\trowd\cellx3000\pard\intbl ', 'a', r'\trowd\cellx900\pard\intbl x\cell\row\pard\intbl y\par',
                 r'b\cell\row '),
            ))
        + r'\pard{\footnote\pard n\par}a{\footnote\pard m\par o\par}{\footnote\ftnalt\pard e\par}b'
        r'{{\super \chftn{\*\footnote \chftn\pard\plain {\loch l}\par \pard\plain \s26 }}}\par '
        r'\pard\ls1 c{\footnote n\par}d\par\trowd\cellx3000\pard\intbl\ls1 e{\footnote\pard\intbl n\par}f\cell'
        r'\pard\intbl\ls1 \cell\row\pard end\par'),
    # Groups of shapes placed in their own coordinates: a picture frame, a
    # rectangle, a text frame, a shape of a kind not drawn, a group in a
    # group, coordinates of no span, and a result after shapes shown.
    'shape_groups.rtf': doc(
        r'a{\shpgrp{\*\shpinst\shpleft0\shptop0\shpright2880\shpbottom1440{\sp{\sn groupRight}{\sv 2000}}'
        r'{\sp{\sn groupBottom}{\sv 1000}}'
        r'{\shp{\*\shpinst{\sp{\sn relLeft}{\sv 0}}{\sp{\sn relTop}{\sv 0}}{\sp{\sn relRight}{\sv 1000}}'
        r'{\sp{\sn relBottom}{\sv 500}}{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict\pngblip '
        + png_file().hex() + r'}}}}}'
        r'{\shp{\*\shpinst{\sp{\sn relRight}{\sv 2000}}{\sp{\sn relBottom}{\sv 1000}}{\sp{\sn shapeType}{\sv 1}}}}'
        r'{\shp{\*\shpinst{\sp{\sn relRight}{\sv 9}}{\sp{\sn relBottom}{\sv 9}}{\sp{\sn shapeType}{\sv 202}}'
        r'{\shptxt words\par}}}'
        r'{\shp{\*\shpinst{\sp{\sn relRight}{\sv 9}}{\sp{\sn relBottom}{\sv 9}}{\sp{\sn shapeType}{\sv 4}}}}'
        r'{\shpgrp{\*\shpinst{\sp{\sn relRight}{\sv 500}}{\sp{\sn relBottom}{\sv 500}}{\sp{\sn groupRight}{\sv 0}}'
        r'{\shp{\*\shpinst{\sp{\sn relRight}{\sv 9}}{\sp{\sn relBottom}{\sv 9}}{\sp{\sn shapeType}{\sv 1}}}}}}}'
        r'{\shprslt{\pict\pngblip ' + png_file().hex() + r'}}}b\par{\shpgrp}{\shpgrp{\*\shpinst}}c'),
    # Groups nested 32 deep, each member spanning 2^32 - 1 of its group's
    # unit, in a group of no size: the size of the line inside is no number.
    'shape_groups_nan.rtf': doc(
        'a' + r'{\shpgrp{\*\shpinst\shpleft0\shptop0\shpright0\shpbottom0{\sp{\sn groupRight}{\sv 1}}'
        r'{\sp{\sn groupBottom}{\sv 1}}'
        + ''.join(r'{\shpgrp{\*\shpinst{\sp{\sn relLeft}{\sv -2147483648}}{\sp{\sn relTop}{\sv -2147483648}}'
                  r'{\sp{\sn relRight}{\sv 2147483647}}{\sp{\sn relBottom}{\sv 2147483647}}'
                  r'{\sp{\sn groupRight}{\sv 1}}{\sp{\sn groupBottom}{\sv 1}}' for _ in range(32))
        + r'{\shp{\*\shpinst{\sp{\sn relLeft}{\sv -2147483648}}{\sp{\sn relTop}{\sv -2147483648}}'
        r'{\sp{\sn relRight}{\sv 2147483647}}{\sp{\sn relBottom}{\sv 2147483647}}{\sp{\sn shapeType}{\sv 20}}}}'
        + '}}' * 33 + r'b\par'),
    # Lines wider than a page, either sign, of a rectangle and a line.
    'shape_wide_lines.rtf': doc(''.join(
        r'a{\shp{\*\shpinst\shpright1440\shpbottom720{\sp{\sn shapeType}{\sv %d}}{\sp{\sn lineWidth}{\sv %d}}}}'
        % (kind, width) for kind in (1, 20) for width in (2147483647, -2147483648)) + r'b\par'),
    # One picture pasted again and again: the document decodes it once.
    'equal_pictures.rtf': doc((r'{\pict\pngblip\picw2\pich2 ' + png_file().hex() + r'}\par ') * 12),
    'truncated.rtf': (HEAD + r'\trowd\cellx1000\pard\intbl a\cell{\pict\dibitmap0 0a0b').encode('latin-1'),
    # A table in a note in a table, neither ended when the input stops: the
    # inner one is dropped before the cell that holds it.
    'tables_left_open.rtf': (r'{\rtf1\intbl a{\footnote\pard\intbl b{\field{\*\fldinst SEQ figure}}'
                             r'\clvmrg\cellx1000{\trowd\row}\row}').encode('latin-1'),
    # A merged cell over the whole first two rows: the second row holds no
    # cell of its own and goes, with the text after the table kept.
    'table_merged_rows.rtf': doc(r'before\par\trowd\clvmgf\cellx4000\pard\intbl a\par b\par c\par d\cell\row'
                                 r'\trowd\clvmrg\cellx4000\pard\intbl\cell\row'
                                 r'\trowd\cellx2000\cellx4000\pard\intbl e\cell f\cell\row\pard after\par'),
    # Every column merged from the first row to the last.
    'table_merged_columns.rtf': doc(''.join(
        r'\trowd' + ''.join((r'\clvmgf' if row == 0 else r'\clvmrg') + r'\cellx%d' % (300 * (col + 1))
                            for col in range(24))
        + r'\pard\intbl ' + ''.join(('%d' % col if row == 0 else '') + r'\cell' for col in range(24)) + r'\row'
        for row in range(24)) + r'\pard after\par'),
    # Every row's boundaries 3 twips right of the row above, every third
    # row's cells a third as wide, the first column merged down: the
    # reader splits columns at every row.
    'table_staggered.rtf': doc(''.join(
        r'\trowd\trleft%d' % (3 * row) + ''.join(
            ((r'\clvmgf' if row == 0 else r'\clvmrg') if col == 0 else '')
            + r'\cellx%d' % (3 * row + (100 if row % 3 else 33) * (col + 1)) for col in range(12))
        + r'\pard\intbl ' + ''.join('r%dc%d' % (row, col) + r'\cell ' for col in range(12)) + r'\row'
        for row in range(12)) + r'\pard after\par'),
    # Rows whose boundaries each lie 20 twips right of the row above's part
    # into more columns than a table's grid takes: its rows become
    # paragraphs, no grid made.
    'table_past_grid_columns.rtf': doc(''.join(
        r'\trowd' + ''.join(r'\cellx%d' % (100 * (col + 1) + 20 * row) for col in range(201))
        + r'\pard\intbl ' + ''.join('r%dc%d' % (row, col) + r'\cell ' for col in range(201)) + r'\row'
        for row in range(5)) + r'\pard after\par'),
    # Cells stating their widths: every one in twips, agreeing with their
    # boundaries or not, some of automatic width beside them, and cells in
    # per cent; a nested table's too.
    'table_stated_widths.rtf': doc(
        r'\trowd\trgaph108\trleft-108\trftsWidth1\trautofit1\clftsWidth3\clwWidth1500\cellx1392'
        r'\clftsWidth1\cellx2892\clftsWidth1\cellx4392\pard\intbl a\cell b\cell c\cell\row'
        r'\trowd\clftsWidth3\clwWidth2000\cellx1000\clftsWidth3\clwWidth-50\cellx2000'
        r'\clmgf\clftsWidth3\clwWidth1000\cellx3000\clmrg\clftsWidth3\clwWidth1000\cellx4000'
        r'\pard\intbl d\cell e\cell f\cell\cell\row'
        r'\trowd\clftsWidth2\clwWidth2500\cellx1000\clftsWidth1\cellx2000\clftsWidth3\clwWidth1000'
        r'\cellx3000\pard\intbl g\par\itap2 x\nestcell y\nestcell{\*\nesttableprops\trowd'
        r'\clftsWidth3\clwWidth500\cellx500\clftsWidth1\cellx1000\nestrow}{\nonesttables\par}'
        r'\itap1 h\cell i\cell\row\pard after\par'),
    # Rows with more cells than boundaries: words and a numbered item past
    # them, an empty cell past them as LibreOffice writes rows of nested
    # tables, a nested row with more cells, and a row described after them.
    'table_cells_past_boundaries.rtf': doc(
        r'{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}'
        r'{\levelnumbers\'01;}\fi-360\li720}\listid1}}'
        r'{\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1}}'
        r'\trowd\cellx3000\cellx6000\pard\intbl a\cell b\cell c\cell\pard\intbl\ls1 d\cell\row'
        r'\trowd\cellx3000\cellx6000\pard\intbl e\par\itap2 x\nestcell y\nestcell z\nestcell'
        r'{\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow}{\nonesttables\par}\itap1\cell f\cell\cell\row'
        r'\pard\intbl g\cell h\cell i\cell\trowd\cellx1000\cellx2000\row\pard after\par'),
    # A list level that starts at the largest number a counter holds, and
    # items after its first.
    'list_start_at_largest_number.rtf': doc(
        r'{\*\listtable{\list\listid7{\listlevel\levelnfc0\levelstartat2147483647{\leveltext\'02\'00.;}'
        r'{\levelnumbers\'01;}}}}{\*\listoverridetable{\listoverride\listid7\ls1}}'
        + r'\pard\ls1 item\par' * 3),
    # Notes in table cells beside numbered items, and numbered items in
    # cells each holding a text frame with a note: numbered once the read
    # ends, with lists and a table's own numbers in a builder's view.
    'notes_and_items_in_cells.rtf': doc(
        r'{\*\listtable{\list\listid7{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}'
        r'{\levelnumbers\'01;}\fi-360\li720}}}{\*\listoverridetable{\listoverride\listid7\ls1}}'
        r'\pard\ls1 before{\super\chftn}{\footnote\pard\plain{\super\chftn} first}\par' + ''.join(
            r'\trowd\cellx3000\cellx6000\pard\intbl cell%d{\super\chftn}{\footnote\pard\plain{\super\chftn}'
            r' note%d\par\pard\ls1 in note}\cell\pard\intbl\ls1 item%d\cell\row' % (i, i, i) for i in range(12))
        + r'\pard\ls1 after{\super\chftn}{\footnote\pard\plain{\super\chftn} last}\par'),
    'framed_items_with_notes_in_cells.rtf': doc(
        r'{\*\listtable{\list\listid7{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}'
        r'{\levelnumbers\'01;}\fi-360\li720}}}{\*\listoverridetable{\listoverride\listid7\ls1}}' + ''.join(
            r'\trowd\cellx5000\pard\intbl\ls1\fi-360\li720 item%d {\shp{\*\shpinst\shpright1440\shpbottom720'
            r'{\sp{\sn shapeType}{\sv 202}}{\shptxt \pard frame%d{\super\chftn}{\footnote\pard\plain'
            r'{\super\chftn} note%d}\par}}}\cell\row' % (i, i, i) for i in range(12)) + r'\pard end\par'),
    # Tables in text frames' words, their rows described after their cells
    # or before, in a cell whose marks the frame's paragraphs carry, in a
    # frame inside, cut off by the frame's end or by binary bytes; and a
    # table's border as the program saves a frame's box round it.
    'frame_tables.rtf': doc(''.join(
        r'{\shp{\*\shpinst\shpright3400\shpbottom1132{\sp{\sn shapeType}{\sv 202}}{\sp{\sn lineColor}{\sv 255}}'
        r'{\shptxt ' + text + '}}}after' + end
        for text, end in (
            (r'\pard\intbl a\cell b\cell\trowd\cellx1000\cellx2000\row\pard x\par', r'\par '),
            (r'\pard x\par\trowd\cellx1000\pard\intbl a\cell\row\pard\intbl y\par', r'\par '),
            (r'\pard\intbl a\cell b\cell', r'\par '),
            (r'\pard\intbl w{\*\bin3 \ce}\par{\shp{\*\shpinst{\shptxt\pard\intbl c\cell\row}}}\par',
             r'\par '),
            (r'\pard\intbl w\par second\par', r'\cell\row '),
        ))
        + r'\trowd\cellx1000{\*\zorozudotablebox\brdrl\brsp60\brdrs\brdrw15\brdrcf1\brdrb\brsp0\brdrnone}'
        r'\pard\intbl boxed\cell\row\pard end\par'),
    # List items in positioned paragraphs, as word processors write a frame,
    # between the document's, at two levels and in a note.
    'positioned_items.rtf': doc(
        r'{\*\listtable{\list\listid7{\listlevel\levelnfc0{\leveltext\'02\'00.;}{\levelnumbers\'01;}}'
        r'{\listlevel\levelnfc4{\leveltext\'02\'01);}{\levelnumbers\'01;}}}}'
        r'{\*\listoverridetable{\listoverride\listid7\ls1}}'
        r'\pard\ls1 a\par\pard\ls1\absw2400\posx1200\phmrg\pvpara b\par\pard\ls1\ilvl1\posxc c\par'
        r'\pard\ls1 d{\footnote\pard\ls1\absh-300 e\par}\par\pard\absw0\posx0 f\par'),
    'braces.rtf': b'}{\\rtf1 a}}}',
    'backslash_end.rtf': b'{\\rtf1 a\\',
    'bin_beyond.rtf': b'{\\rtf1\\bin99999 ab',
    'not_rtf.txt': 'Просто текст'.encode('cp1251'),
    'empty.rtf': b'',
    # A document without text as the writer saves it: tables, page, no paragraph.
    'empty_document.rtf': doc(r'\landscape\paperw16838\paperh11906\margl1134\margr1134\margt1134'
                              r'\margb1134' '\r\n' r'\uc1'),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SAMPLES.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
