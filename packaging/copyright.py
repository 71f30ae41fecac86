#!/usr/bin/env python3
"""Writes the package's machine-readable copyright file.

The program's own part is fixed here. The binary also carries third-party
work: SDL3, linked statically, and the Noto fonts, embedded (the CJK faces as
subsets). Their copyright lines and licence texts are taken at build time
from the files installed with them (the Debian copyright files of the font
packages, SDL3's LICENSE.txt), the same files the licence window shows.
"""
import argparse
import pathlib
import re
import sys

HEADER = """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Hoppelkiste
Upstream-Contact: Hoppelkiste-Werkstatt <hallo@hoppelkiste.example>
Source: {homepage}
Comment:
 The program contains SDL3 (linked statically: Debian 12 has no SDL3
 package) and the Noto fonts (embedded, the CJK faces cut down to the
 characters the translations use); their terms follow. The other libraries
 it uses are separate Debian packages with their own copyright files; the
 licence window of the program shows every licence text.

Files: *
Copyright: 2026 Hoppelkiste-Werkstatt
License: Hoppelkiste

Files: debian/*
Copyright: 2026 Hoppelkiste-Werkstatt
License: Hoppelkiste
"""

OWN_LICENSE = """\
License: Hoppelkiste
 Copyright 2026 Hoppelkiste-Werkstatt.
 .
 This software is provided "as is", without warranty of any kind, express
 or implied. Use at your own risk. The author shall not be liable for any
 damages arising from the use of this software.
"""


def paragraphs(text):
    return [p for p in re.split(r"\n\s*\n", text) if p.strip()]


def field(par, name):
    """A DEP-5 field's value, continuation lines joined by newlines."""
    lines = par.splitlines()
    for i, line in enumerate(lines):
        if line.lower().startswith(name.lower() + ":"):
            out = [line.split(":", 1)[1].strip()]
            for more in lines[i + 1:]:
                if not more.startswith((" ", "\t")):
                    break
                out.append(more.strip())
            return "\n".join(x for x in out if x)
    return None


def from_debian_copyright(path):
    """(copyright, licence name, licence text) of the Files: * stanza."""
    pars = paragraphs(path.read_text(encoding="utf-8"))
    main = next((p for p in pars if (field(p, "Files") or "").split() == ["*"]), None)
    if main is None:
        sys.exit(f"copyright.py: {path} has no 'Files: *' stanza")
    name = field(main, "License").splitlines()[0]
    for p in pars:
        if p.startswith("License:") and field(p, "License").splitlines()[0] == name:
            body = p.split("\n", 1)[1] if "\n" in p else ""
            return field(main, "Copyright"), name, body
    sys.exit(f"copyright.py: {path} has no text of the licence {name}")


def from_license_txt(path):
    """(copyright, "Zlib", text) of SDL3's LICENSE.txt."""
    lines = path.read_text(encoding="utf-8").splitlines()
    first = re.sub(r"^Copyright \(C\) ", "", lines[0].strip())
    rest = [l.rstrip() for l in lines[1:]]
    while rest and not rest[0]:
        rest.pop(0)
    while rest and not rest[-1]:
        rest.pop()
    return first, "Zlib", "\n".join(" " + l if l else " ." for l in rest)


def stanza(files, copyright, name, comment):
    cp = copyright.splitlines()
    text = f"Files: {files}\nCopyright: {cp[0]}\n" + "".join(f" {c}\n" for c in cp[1:])
    return text + f"License: {name}\nComment: {comment}\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--homepage", required=True)
    ap.add_argument("--sdl3-license", required=True, type=pathlib.Path)
    ap.add_argument("--noto", required=True, type=pathlib.Path)
    ap.add_argument("--noto-cjk", required=True, type=pathlib.Path)
    ap.add_argument("--output", required=True, type=pathlib.Path)
    args = ap.parse_args()

    sdl = from_license_txt(args.sdl3_license)
    noto = from_debian_copyright(args.noto)
    cjk = from_debian_copyright(args.noto_cjk)
    # fonts-noto-cjk names the SIL Open Font License 1.1 "SIL-1.1"; one name
    # for one licence.
    if cjk[1] == "SIL-1.1":
        cjk = (cjk[0], "OFL-1.1", cjk[2])

    out = [HEADER.format(homepage=args.homepage)]
    out.append(stanza("SDL3/*", sdl[0], sdl[1], "SDL3, linked statically, built from Debian's source package libsdl3."))
    out.append(stanza("fonts/NotoSans*", noto[0], noto[1], "The Noto Sans fonts of fonts-noto-core, embedded."))
    out.append(stanza("fonts/NotoSansCJK*", cjk[0], cjk[1],
                      "Subsets of Noto Sans CJK from fonts-noto-cjk, embedded."))
    out.append(OWN_LICENSE)
    texts = {sdl[1]: sdl[2], noto[1]: noto[2]}
    texts.setdefault(cjk[1], cjk[2])
    for name, body in texts.items():
        out.append(f"License: {name}\n{body.rstrip()}\n")
    args.output.write_text("\n".join(out), encoding="utf-8")


if __name__ == "__main__":
    main()
