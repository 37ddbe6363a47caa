#!/usr/bin/env python3
# Writes the seed archives of the zip fuzz target into fuzz/corpus/zip: small archives written
# byte by byte, so that each has the features the reader must survive in hostile forms (zip64
# extra fields and end records, data descriptors, symbolic links, stored and deflated entries,
# nested folders, MS-DOS attributes, foreign extra fields, comments). Run it again after changing
# it and commit the archives it writes.
import os
import struct
import sys
import zlib

MAX32 = 0xFFFFFFFF
TEXT = b"".join(b"line %d of a source file in a nested folder\n" % i for i in range(40))

# name, data, unix mode (0: made on MS-DOS), deflate
ITEMS = [
    ("top/", b"", 0o040755, False),
    ("top/a.txt", b"hello, recomp\n" * 20, 0o100644, True),
    ("top/stored.bin", bytes(range(256)), 0o100644, False),
    ("top/run.sh", b"#!/bin/sh\necho built\n", 0o100755, True),
    ("top/link", b"a.txt", 0o120777, False),
    ("top/sub/", b"", 0o040755, False),
    ("top/sub/deep/", b"", 0o040755, False),
    ("top/sub/deep/c.txt", TEXT, 0o100600, True),
    ("top/empty", b"", 0o100644, False),
    ("README", b"a loose file at the root\n", 0o100644, True),
]


def deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def make(items, zip64=False, descriptor=False, msdos=False, comment=b"", foreign=False):
    out = bytearray()
    recs = []
    for name, data, mode, defl in items:
        name_b = name.encode()
        is_dir = name.endswith("/")
        method = 8 if defl else 0
        body = deflate(data) if defl else data
        crc = zlib.crc32(data) & MAX32
        flags = 0x08 if descriptor else 0
        offset = len(out)
        extra = b""
        if zip64:
            extra += struct.pack("<HHQQ", 1, 16, 0 if descriptor else len(data), 0 if descriptor else len(body))
        if foreign:
            # Extended timestamp and Info-ZIP Unix uid/gid, as Info-ZIP writes them.
            extra += struct.pack("<HHBI", 0x5455, 5, 1, 1577836800)
            extra += struct.pack("<HHBBIBI", 0x7875, 11, 1, 4, 1000, 4, 1000)
        if descriptor:
            lcrc, lcs, lus = 0, (MAX32 if zip64 else 0), (MAX32 if zip64 else 0)
        else:
            lcrc, lcs, lus = crc, (MAX32 if zip64 else len(body)), (MAX32 if zip64 else len(data))
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if zip64 else 20, flags, method, 0, 0x5021,
                           lcrc, lcs, lus, len(name_b), len(extra))
        out += name_b + extra + body
        if descriptor:
            if zip64:
                out += struct.pack("<IIQQ", 0x08074B50, crc, len(body), len(data))
            else:
                out += struct.pack("<IIII", 0x08074B50, crc, len(body), len(data))
        if msdos:
            made_by, attrs = 20, (0x10 if is_dir else 0x01 if mode & 0o200 == 0 else 0)
        else:
            made_by, attrs = (3 << 8) | 20, (mode << 16) | (0x10 if is_dir else 0)
        recs.append((name_b, crc, len(body), len(data), offset, method, flags, made_by, attrs))
    cd_start = len(out)
    for name_b, crc, csize, usize, offset, method, flags, made_by, attrs in recs:
        extra = b""
        if zip64:
            extra += struct.pack("<HHQQQ", 1, 24, usize, csize, offset)
        if foreign:
            extra += struct.pack("<HHBI", 0x5455, 5, 1, 1577836800)
            extra += struct.pack("<HHBBIBI", 0x7875, 11, 1, 4, 1000, 4, 1000)
        entry_comment = b"entry comment" if msdos else b""
        out += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, made_by, 45 if zip64 else 20, flags, method, 0,
                           0x5021, crc, MAX32 if zip64 else csize, MAX32 if zip64 else usize, len(name_b),
                           len(extra), len(entry_comment), 0, 0, attrs, MAX32 if zip64 else offset)
        out += name_b + extra + entry_comment
    cd_size = len(out) - cd_start
    n = len(recs)
    if zip64:
        rec_off = len(out)
        out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, (3 << 8) | 45, 45, 0, 0, n, n, cd_size, cd_start)
        out += struct.pack("<IIQI", 0x07064B50, 0, rec_off, 1)
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, MAX32, MAX32, len(comment))
    else:
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, n, n, cd_size, cd_start, len(comment))
    out += comment
    return bytes(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "zip")
    os.makedirs(folder, exist_ok=True)
    small = [ITEMS[0], ITEMS[1], ITEMS[2], ITEMS[4], ITEMS[7]]
    seeds = {
        "plain.zip": make(ITEMS, foreign=True),
        "zip64.zip": make(ITEMS, zip64=True),
        "descriptors.zip": make(ITEMS, descriptor=True),
        "zip64-descriptors.zip": make(small, zip64=True, descriptor=True),
        "msdos-comment.zip": make(small, msdos=True, comment=b"made on MS-DOS"),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
