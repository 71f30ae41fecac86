#!/usr/bin/env python3
"""Lists the code points the CJK subset fonts must keep.

Every character that a translation or a language name uses goes in, together
with the common CJK punctuation, kana and full-width forms, so that a new or
changed translation can never lack a glyph. The output is one hexadecimal code
point per line, as `hb-subset --unicodes-file` reads it. The file is rewritten
only when its content changes, so an edit that adds no character does not
re-subset the fonts.
"""
import argparse
import pathlib
import sys

# Punctuation and symbols that CJK text uses around the translated words:
# the spaces and joiners that stay in the face of the character before them
# (so a space between two CJK words must exist in the CJK face), CJK symbols
# and punctuation, hiragana, katakana, half- and full-width forms, the general
# punctuation block (quotes, dashes, ellipsis) and the middle dot.
EXTRA_RANGES = [
    (0x0020, 0x0020),
    (0x00A0, 0x00A0),
    (0x200B, 0x200F),
    (0xFE00, 0xFE0F),
    (0x3000, 0x303F),
    (0x3040, 0x309F),
    (0x30A0, 0x30FF),
    (0xFF00, 0xFFEF),
    (0x2010, 0x206F),
    (0x00B7, 0x00B7),
]


def used_code_points(paths):
    points = set()
    for path in paths:
        text = pathlib.Path(path).read_text(encoding="utf-8")
        for line in text.splitlines():
            if line.startswith("#"):
                continue
            points.update(ord(c) for c in line if ord(c) > 0x20)
    return points


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--texts", required=True, help="folder with the <code>.txt files")
    ap.add_argument("--languages", required=True, help="languages.txt")
    ap.add_argument("--output", required=True)
    args = ap.parse_args()

    files = sorted(pathlib.Path(args.texts).glob("*.txt"))
    if not files:
        sys.exit(f"cjk_chars.py: no translation files in {args.texts}")
    points = used_code_points(files + [pathlib.Path(args.languages)])
    for lo, hi in EXTRA_RANGES:
        points.update(range(lo, hi + 1))

    content = "".join(f"{cp:04X}\n" for cp in sorted(points))
    out = pathlib.Path(args.output)
    if not out.exists() or out.read_text(encoding="ascii") != content:
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_text(content, encoding="ascii")


if __name__ == "__main__":
    main()
