#!/usr/bin/env python3
"""Writes the application-menu launcher of the installed program.

Name is the product's name in every language; the comment is the program's
own tagline (the key about.tagline), taken from every texts file so that the
menu speaks the same languages as the windows. Locale suffixes follow the
texts files' codes (de, pt, zh_TW), which are the desktop-entry form already.
The archive types are the ones the program reads; it also takes folders and
any file (to pack them), which menus show through %F.
"""
import argparse
import pathlib
import sys

MIME = [
    "application/zip", "application/x-7z-compressed", "application/x-tar",
    "application/x-compressed-tar", "application/x-xz-compressed-tar",
    "application/x-bzip-compressed-tar", "application/x-bzip2-compressed-tar",
    "application/x-zstd-compressed-tar", "application/x-lz4-compressed-tar",
]
KEY = "about.tagline"


def read_texts(path):
    values = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or " = " not in line:
            continue
        key, _, text = line.partition(" = ")
        values[key] = text
    return values


def languages(path):
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            yield line.split()[0]


def escape(text):
    """A desktop-entry string value: backslash and control characters escaped."""
    return (text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")
            .replace("\r", "\\r"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--texts", required=True, type=pathlib.Path)
    ap.add_argument("--languages", required=True, type=pathlib.Path)
    ap.add_argument("--output", required=True, type=pathlib.Path)
    args = ap.parse_args()

    english = read_texts(args.texts / "en.txt")[KEY]
    lines = [
        "[Desktop Entry]",
        "Type=Application",
        "Name=Hoppelkiste",
        f"Comment={escape(english)}",
    ]
    for code in sorted(languages(args.languages)):
        if code == "en":
            continue
        text = read_texts(args.texts / f"{code}.txt").get(KEY)
        if not text:
            sys.exit(f"desktop_entry.py: {code}.txt has no {KEY}")
        if text != english:
            lines.append(f"Comment[{code}]={escape(text)}")
    lines += [
        "Keywords=archive;zip;7z;tar;pack;unpack;extract;compress;",
        "Exec=hoppelkiste %F",
        "Icon=hoppelkiste",
        "Terminal=false",
        "StartupNotify=false",
        "StartupWMClass=hoppelkiste",
        "Categories=Utility;Archiving;Compression;",
        "MimeType=" + ";".join(MIME) + ";",
    ]
    args.output.parent.mkdir(parents=True, exist_ok=True)
    tmp = args.output.with_suffix(".tmp")
    tmp.write_text("\n".join(lines) + "\n", encoding="utf-8")
    tmp.replace(args.output)


if __name__ == "__main__":
    main()
