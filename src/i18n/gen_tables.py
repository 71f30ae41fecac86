#!/usr/bin/env python3
"""Builds the compiled-in translation tables from the texts files.

Reads languages.txt and texts/<code>.txt (format: texts/README.md), checks every
language against English and writes one C++ source with i18n_data::KEYS, one
i18n_data::VALUES_<code> table per language and i18n_data::LANGS.

Exit status 0 on success (warnings go to stderr), 1 when any check fails; every
problem is reported with the file and, where there is one, the key.
"""

import argparse
import collections
import os
import re
import sys
import tempfile

HOMEPAGE_TOKEN = "@HOKI_HOMEPAGE@"
HOMEPAGE_KEY = "about.channels"
ELLIPSIS = "\u2026"
PLACEHOLDER = re.compile(r"\{[0-9]+\}")
KEY_SYNTAX = re.compile(r"^[a-z0-9_]+(\.[a-z0-9_]+)+$")
CODE_SYNTAX = re.compile(r"^[a-z]{2,3}(_[A-Z]{2})?$")


class Report:
    def __init__(self):
        self.errors = []
        self.warnings = []

    def error(self, where, message):
        self.errors.append(f"{where}: error: {message}")

    def warn(self, where, message):
        self.warnings.append(f"{where}: warning: {message}")


def read_lines(path, report):
    """The file's lines without line ends, or None when it cannot be read as UTF-8."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        report.error(path, f"cannot read: {e.strerror}")
        return None
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        line = data[: e.start].count(b"\n") + 1
        report.error(f"{path}:{line}", "not valid UTF-8")
        return None
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [l[:-1] if l.endswith("\r") else l for l in lines]


def read_languages(path, report):
    """Rows (code, native name, rtl) sorted by code."""
    lines = read_lines(path, report)
    if lines is None:
        return []
    rows = {}
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if not line.strip() or line.startswith("#"):
            continue
        parts = line.split(None, 2)
        if len(parts) < 3:
            report.error(where, "expected '<code> <ltr|rtl> <native name>'")
            continue
        code, direction, name = parts[0], parts[1], parts[2].strip()
        if not CODE_SYNTAX.match(code):
            report.error(where, f"language code {code!r} is not like 'de' or 'zh_TW'")
        elif code in rows:
            report.error(where, f"language {code!r} is listed twice")
        if direction not in ("ltr", "rtl"):
            report.error(where, f"direction {direction!r} of {code!r} must be 'ltr' or 'rtl'")
        rows[code] = (code, name, direction == "rtl")
    if "en" not in rows:
        report.error(path, "the reference language 'en' is not listed")
    return [rows[c] for c in sorted(rows, key=lambda c: c.encode())]


def read_texts(path, report, line_of=None):
    """{key: text} of one texts file, in file order; None when unreadable.
    `line_of`, when given, receives each key's line number."""
    lines = read_lines(path, report)
    if lines is None:
        return None
    texts = {}
    if line_of is None:
        line_of = {}
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if not line.strip() or line.startswith("#"):
            continue
        key, sep, text = line.partition(" = ")
        if not sep:
            bare = line.rstrip()
            if bare.endswith(" =") and " " not in bare[:-2]:
                key, text = bare[:-2], ""
            else:
                report.error(where, "expected 'key = text' (a space on both sides of '=')")
                continue
        if key in texts:
            report.error(where, f"key {key!r}: given twice")
            continue
        texts[key] = text
        line_of[key] = number
    return texts


def placeholders(text):
    return collections.Counter(PLACEHOLDER.findall(text))


def describe(counter):
    items = sorted(counter.elements())
    return " ".join(items) if items else "none"


def check_language(path, texts, english, report, line_of, english_file=False):
    """Checks one language's texts against English; records the problems in `report`."""
    for key in texts:
        if key not in english:
            report.error(f"{path}:{line_of[key]}", f"key {key!r}: unknown key (not in en.txt)")
    for key, en_text in english.items():
        if key not in texts:
            report.error(path, f"key {key!r}: missing")
            continue
        text = texts[key]
        where = f"{path}:{line_of[key]}"
        if not text.strip():
            report.error(where, f"key {key!r}: empty text")
            continue
        if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
            report.error(where, f"key {key!r}: text contains a control character (tab?)")
        if not english_file:
            want, have = placeholders(en_text), placeholders(text)
            if want != have:
                missing, extra = want - have, have - want
                parts = []
                if missing:
                    parts.append(f"drops {describe(missing)}")
                if extra:
                    parts.append(f"adds {describe(extra)}")
                report.error(where, f"key {key!r}: placeholders differ from English ({', '.join(parts)})")
            if ELLIPSIS in en_text and ELLIPSIS not in text:
                report.warn(where, f"key {key!r}: English has the ellipsis '\u2026' but this text does not")
        count = text.count(HOMEPAGE_TOKEN)
        if key == HOMEPAGE_KEY and count != 1:
            report.error(where, f"key {key!r}: must contain {HOMEPAGE_TOKEN} exactly once (found {count})")
        elif key != HOMEPAGE_KEY and count:
            report.error(where, f"key {key!r}: {HOMEPAGE_TOKEN} belongs only in {HOMEPAGE_KEY}")


def c_string(text):
    """A C++ string literal; bytes outside printable ASCII become octal escapes."""
    out = ['"']
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            out.append(f"\\{b:03o}")
    out.append('"')
    # "??" followed by some characters was a trigraph in old C++; keep it harmless.
    return "".join(out).replace("??", '?""?')


def identifier(code):
    return "VALUES_" + code


def render(keys, languages, tables):
    out = []
    out.append("// Generated by src/i18n/gen_tables.py from src/i18n/texts/*.txt and")
    out.append("// src/i18n/languages.txt. Do not edit; edit the texts files instead.")
    out.append('#include "i18n/i18n_data.h"')
    out.append("")
    out.append("namespace i18n_data {")
    out.append("")
    out.append(f"static_assert(kKeyCount == {len(keys)}, \"i18n_data.h: kKeyCount differs from the keys of en.txt\");")
    out.append(f"static_assert(kLangCount == {len(languages)}, \"i18n_data.h: kLangCount differs from the rows of languages.txt\");")
    out.append("")
    out.append("const char* const KEYS[kKeyCount] = {")
    for k in keys:
        out.append(f"    {c_string(k)},")
    out.append("};")
    for code, name, _rtl in languages:
        out.append("")
        out.append(f"// {code}: {name}")
        out.append(f"extern const char* const {identifier(code)}[kKeyCount];")
        out.append(f"const char* const {identifier(code)}[kKeyCount] = {{")
        table = tables[code]
        for k in keys:
            out.append(f"    {c_string(table[k])},")
        out.append("};")
    out.append("")
    out.append("const Lang LANGS[kLangCount] = {")
    for code, name, rtl in languages:
        out.append(f"    {{{c_string(code)}, {c_string(name)}, {1 if rtl else 0}, {identifier(code)}}},")
    out.append("};")
    out.append("")
    out.append("}  // namespace i18n_data")
    out.append("")
    return "\n".join(out)


def write_atomically(path, content):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(prefix=".i18n-", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(content)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Generate the translation tables.")
    parser.add_argument("--texts", default=os.path.join(here, "texts"),
                        help="folder with <code>.txt files (default: texts/ next to this script)")
    parser.add_argument("--languages", default=os.path.join(here, "languages.txt"),
                        help="the language rows (default: languages.txt next to this script)")
    parser.add_argument("--homepage", required=True,
                        help=f"web address written where the texts say {HOMEPAGE_TOKEN}")
    parser.add_argument("--output", help="C++ file to write; without it only the checks run")
    parser.add_argument("--allow-missing", action="store_true",
                        help="a language without texts file gets the English texts (warning only)")
    args = parser.parse_args(argv)

    report = Report()
    if not args.homepage.strip():
        report.error("HOKI_HOMEPAGE", "the web address is empty")
    languages = read_languages(args.languages, report)
    listed = {code for code, _n, _r in languages}

    present = set()
    if os.path.isdir(args.texts):
        for entry in os.listdir(args.texts):
            if entry.endswith(".txt"):
                present.add(entry[:-4])
    else:
        report.error(args.texts, "texts folder not found")
    for code in sorted(present - listed):
        report.error(os.path.join(args.texts, code + ".txt"),
                     f"language {code!r} has no row in {os.path.basename(args.languages)}")

    english_path = os.path.join(args.texts, "en.txt")
    english_lines = {}
    english = read_texts(english_path, report, english_lines) if "en" in present else None
    if english is None:
        if "en" in listed:
            report.error(english_path, "the English reference texts are missing or unreadable")
    else:
        for key in english:
            if not KEY_SYNTAX.match(key):
                report.error(english_path, f"key {key!r}: keys are dotted lower-case ASCII")
        check_language(english_path, english, english, report, english_lines, english_file=True)

    tables = {}
    if english is not None:
        tables["en"] = english
        for code in sorted(listed - {"en"}):
            path = os.path.join(args.texts, code + ".txt")
            if code not in present:
                if args.allow_missing:
                    report.warn(path, f"language {code!r} has no texts file; English texts are used")
                    tables[code] = dict(english)
                else:
                    report.error(path, f"no texts file for language {code!r} (listed in {os.path.basename(args.languages)})")
                continue
            line_of = {}
            texts = read_texts(path, report, line_of)
            if texts is not None:
                check_language(path, texts, english, report, line_of)
                tables[code] = texts

    for line in report.warnings:
        print(line, file=sys.stderr)
    if report.errors:
        for line in report.errors:
            print(line, file=sys.stderr)
        print(f"i18n: {len(report.errors)} error(s) in the translation files; tables not generated",
              file=sys.stderr)
        if any("no texts file" in e for e in report.errors):
            print("i18n: for a development build while translations are still missing, configure "
                  "with -DHOKI_I18N_ALLOW_MISSING=ON (those languages then show English)", file=sys.stderr)
        # An old table must not survive, or the build would carry on with it next time.
        if args.output and os.path.exists(args.output):
            os.unlink(args.output)
        return 1

    keys = sorted(english, key=lambda k: k.encode())
    homepage = args.homepage
    for table in tables.values():
        # Every table was checked to hold exactly the English keys.
        table[HOMEPAGE_KEY] = table[HOMEPAGE_KEY].replace(HOMEPAGE_TOKEN, homepage)
    if args.output:
        write_atomically(args.output, render(keys, languages, tables))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
