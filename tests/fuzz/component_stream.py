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
