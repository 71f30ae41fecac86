#!/usr/bin/env python3
"""Prints the face index of a font collection whose full name matches.

    ttc_face.py NotoSansCJK-Regular.ttc "Noto Sans CJK JP"

Reads the collection header and each face's `name` table (full name, ID 4);
exits with status 1 when no face has that name.
"""
import struct
import sys


def full_names(data, offset):
    num_tables = struct.unpack_from(">H", data, offset + 4)[0]
    for i in range(num_tables):
        tag, _, table, _ = struct.unpack_from(">4sIII", data, offset + 12 + 16 * i)
        if tag != b"name":
            continue
        _, count, strings = struct.unpack_from(">HHH", data, table)
        for r in range(count):
            platform, encoding, _, name_id, length, pos = struct.unpack_from(
                ">HHHHHH", data, table + 6 + 12 * r)
            if name_id != 4:
                continue
            raw = data[table + strings + pos:table + strings + pos + length]
            if platform == 3 or platform == 0:
                yield raw.decode("utf-16-be", "replace")
            elif platform == 1 and encoding == 0:
                yield raw.decode("latin-1")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: ttc_face.py FILE FULL-NAME")
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if data[:4] == b"ttcf":
        count = struct.unpack_from(">I", data, 8)[0]
        offsets = struct.unpack_from(f">{count}I", data, 12)
    else:
        offsets = (0,)
    for index, offset in enumerate(offsets):
        if sys.argv[2] in full_names(data, offset):
            print(index)
            return
    sys.exit(1)


if __name__ == "__main__":
    main()
