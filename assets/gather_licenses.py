#!/usr/bin/env python3
"""Assembles THIRD_PARTY_LICENSES.txt from the licence files installed with
the libraries and fonts that the program contains.

Each component is given as LABEL=PATH: a short title and the installed
licence file (a Debian copyright file or an upstream LICENSE file). Every
section starts with a small header naming the component, its package and
version when dpkg knows them, and the file it was taken from. Licences that
the Debian files only refer to under /usr/share/common-licenses and that
govern the linked code itself are appended once at the end.
"""
import argparse
import pathlib
import re
import subprocess
import sys

# Full texts appended when a gathered file refers to them: the LGPL (FriBidi,
# Cairo, HarfBuzz parts) and the Apache licence (OpenSSL 3, libarchive parts).
APPENDED = ["LGPL-2.1", "Apache-2.0"]
COMMON = pathlib.Path("/usr/share/common-licenses")
RULE = "=" * 78


def package_of(path):
    """Debian package and version owning a /usr/share/doc/<pkg>/ file."""
    m = re.match(r"/usr/share/doc/([^/]+)/", str(path))
    if not m:
        return None
    pkg = m.group(1)
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                             capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        out = ""
    return f"{pkg} {out}".strip()


def shown_path(path):
    """System paths as they are; a private install prefix (which may name the
    build machine's home folder) only from its share/ folder on."""
    text = str(path)
    if text.startswith("/usr/"):
        return text
    parts = path.parts
    if "share" in parts:
        return ".../" + "/".join(parts[parts.index("share"):])
    return path.name


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--output", required=True)
    ap.add_argument("components", nargs="+", help="LABEL=PATH")
    args = ap.parse_args()

    parts = ["Hoppelkiste contains the following third-party software and fonts.\n"
             "Their licence terms follow, as installed with each component.\n"]
    referenced = set()
    for item in args.components:
        label, sep, path = item.partition("=")
        if not sep:
            sys.exit(f"gather_licenses.py: expected LABEL=PATH, got {item!r}")
        p = pathlib.Path(path)
        try:
            body = p.read_text(encoding="utf-8", errors="replace")
        except OSError as e:
            sys.exit(f"gather_licenses.py: licence of {label} not readable: {e}")
        head = [RULE, label]
        pkg = package_of(p)
        if pkg:
            head.append(f"Debian package: {pkg}")
        head += [f"Source of this text: {shown_path(p)}", RULE, ""]
        parts.append("\n".join(head) + "\n" + body.rstrip("\n") + "\n")
        for name in APPENDED:
            if str(COMMON / name) in body:
                referenced.add(name)

    for name in APPENDED:
        if name not in referenced:
            continue
        p = COMMON / name
        try:
            body = p.read_text(encoding="utf-8", errors="replace")
        except OSError:
            continue
        parts.append("\n".join([RULE, f"Full text of {name} (referenced above)",
                                f"Source of this text: {p}", RULE, ""]) + "\n"
                     + body.rstrip("\n") + "\n")

    out = pathlib.Path(args.output)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text("\n".join(parts), encoding="utf-8")


if __name__ == "__main__":
    main()
