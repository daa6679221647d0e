"""The component stream's encoding of values and components, shared by the
scripts that write the corpora of its readers' fuzz targets."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIGNATURE = b'\xa7CS\x01'


def text(s):
    data = s.encode('cp1251')
    return struct.pack('<I', len(data)) + data


def integer(name, value):
    return text(name) + b'\x01' + struct.pack('<q', value)


def string(name, value):
    return text(name) + b'\x03' + text(value)


def wide(name, value):
    data = value.encode('utf-16-le')
    return text(name) + b'\x04' + struct.pack('<I', len(data) // 2) + data


def bits(name, members):
    data = bytearray(8)
    for m in members:
        data[m // 8] |= 1 << (m % 8)
    return text(name) + b'\x05' + bytes([len(data)]) + bytes(data)


def reference(name, value):
    return text(name) + b'\x06' + text(value)


def obj(name, *props):
    return text(name) + b'\x07' + struct.pack('<I', len(props)) + b''.join(props)


def collection(name, *items):
    return (text(name) + b'\x08' + struct.pack('<I', len(items)) +
            b''.join(struct.pack('<I', len(i)) + b''.join(i) for i in items))


def write_corpus(target, corpus):
    """Writes each named input into the target's folder under corpus/."""
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name, data in corpus.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


# The current form: short names, typed values, nested properties by path.
CURRENT = b'TPF0'


def short(s):
    data = s.encode('cp1251')
    return bytes([len(data)]) + data


def c_int(name, value):
    for code, fmt in ((2, '<b'), (3, '<h'), (4, '<i'), (15, '<q')):
        try:
            return short(name) + bytes([code]) + struct.pack(fmt, value)
        except struct.error:
            continue
    raise ValueError(value)


def c_string(name, value):
    return short(name) + b'\x06' + short(value)


def c_ident(name, value):
    return short(name) + b'\x07' + short(value)


def c_bool(name, value):
    return short(name) + (b'\x09' if value else b'\x08')


def c_set(name, *members):
    return short(name) + b'\x0b' + b''.join(short(m) for m in members) + b'\x00'


def c_binary(name, data):
    return short(name) + b'\x0a' + struct.pack('<I', len(data)) + data


def c_object(name, *props):
    return short(name) + b'\x10' + b''.join(props) + b'\x00'


def c_component(cls, name, props=(), children=()):
    return short(cls) + short(name) + b''.join(props) + b'\x00' + b''.join(children) + b'\x00'
