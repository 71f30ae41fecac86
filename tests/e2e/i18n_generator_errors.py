#!/usr/bin/env python3
"""The translation table generator refuses broken texts files and says where.

Runs src/i18n/gen_tables.py on small fixtures in a temporary folder: English plus
one further language "xx" (and sometimes "yy"). argv[1] (the program) is not used.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GENERATOR = os.path.join(ROOT, "src", "i18n", "gen_tables.py")
ENGLISH = os.path.join(ROOT, "src", "i18n", "texts", "en.txt")
HOMEPAGE = "https://test.example/"

failures = []


def english_lines():
    with open(ENGLISH, encoding="utf-8") as f:
        return f.read().split("\n")


def replace_text(lines, key, new_text):
    prefix = key + " = "
    assert any(l.startswith(prefix) for l in lines), key
    return [prefix + new_text if l.startswith(prefix) else l for l in lines]


def drop_key(lines, key):
    return [l for l in lines if not l.startswith(key + " = ")]


def text_of(lines, key):
    return next(l for l in lines if l.startswith(key + " = "))[len(key) + 3:]


def run(work, xx_lines, languages="en ltr English\nxx ltr Xish\n", extra=None):
    texts = os.path.join(work, "texts")
    shutil.rmtree(texts, ignore_errors=True)
    os.makedirs(texts)
    shutil.copy(ENGLISH, os.path.join(texts, "en.txt"))
    if xx_lines is not None:
        with open(os.path.join(texts, "xx.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(xx_lines))
    for name, content in (extra or {}).items():
        with open(os.path.join(texts, name), "w", encoding="utf-8") as f:
            f.write(content)
    lang_file = os.path.join(work, "languages.txt")
    with open(lang_file, "w", encoding="utf-8") as f:
        f.write(languages)
    out = os.path.join(work, "out", "tables.cpp")
    if os.path.exists(out):
        os.unlink(out)
    proc = subprocess.run(
        [sys.executable, GENERATOR, "--texts", texts, "--languages", lang_file,
         "--homepage", HOMEPAGE, "--output", out],
        capture_output=True, text=True, encoding="utf-8")
    return proc.returncode, proc.stderr, out


def expect_failure(work, name, xx_lines, needles, **kw):
    rc, err, out = run(work, xx_lines, **kw)
    if rc == 0:
        failures.append(f"{name}: generator succeeded, expected failure")
        return
    if os.path.exists(out):
        failures.append(f"{name}: output written despite the error")
    for needle in needles:
        if needle not in err:
            failures.append(f"{name}: message lacks {needle!r}:\n{err}")


def main():
    en = english_lines()
    with tempfile.TemporaryDirectory(prefix="hoki-i18n-") as work:
        # A faithful copy is accepted and the address is filled in.
        rc, err, out = run(work, en)
        if rc != 0:
            failures.append(f"valid files rejected:\n{err}")
        else:
            with open(out, encoding="utf-8") as f:
                generated = f.read()
            if HOMEPAGE not in generated or "@HOKI_HOMEPAGE@" in generated:
                failures.append("web address not substituted")
            if "VALUES_xx" not in generated or "VALUES_en" not in generated:
                failures.append("value tables missing from the output")

        # Reordered placeholders are fine; a lost ellipsis only warns.
        moved = replace_text(en, "done.files", "to {2}: {1} files")
        moved = replace_text(moved, "btn.save_as", "Save as")
        rc, err, _ = run(work, moved)
        if rc != 0:
            failures.append(f"reordered placeholders rejected:\n{err}")
        elif "xx.txt" not in err or "btn.save_as" not in err or "warning" not in err:
            failures.append(f"no warning about the lost ellipsis:\n{err}")

        ratio = text_of(en, "done.ratio")
        cases = [
            ("missing key", drop_key(en, "btn.pack"), ["xx.txt", "btn.pack", "missing"]),
            ("empty text", replace_text(en, "menu.quit", ""), ["xx.txt", "menu.quit", "empty"]),
            ("blank text", replace_text(en, "menu.quit", "   "), ["xx.txt", "menu.quit", "empty"]),
            ("dropped placeholder", replace_text(en, "done.ratio", ratio.replace("{3}", "x")),
             ["xx.txt", "done.ratio", "{3}"]),
            ("added placeholder", replace_text(en, "busy.cores", "{1} cores {2}"),
             ["xx.txt", "busy.cores", "{2}"]),
            ("doubled placeholder", replace_text(en, "busy.cores", "{1} cores {1}"),
             ["xx.txt", "busy.cores", "{1}"]),
            ("unknown key", en + ["btn.unknown = Hello"], ["xx.txt", "btn.unknown", "unknown"]),
            ("duplicate key", en + ["btn.pack = Again"], ["xx.txt", "btn.pack", "twice"]),
            ("homepage token lost", replace_text(en, "about.channels", "See the web site"),
             ["xx.txt", "about.channels", "@HOKI_HOMEPAGE@"]),
            ("homepage token twice",
             replace_text(en, "about.channels", "@HOKI_HOMEPAGE@ and @HOKI_HOMEPAGE@"),
             ["xx.txt", "about.channels", "@HOKI_HOMEPAGE@"]),
            ("line without separator", en + ["btn.pack=Pack"], ["xx.txt", "key = text"]),
        ]
        for name, lines, needles in cases:
            expect_failure(work, name, lines, needles)

        expect_failure(work, "language without file", None, ["xx.txt", "no texts file"])
        expect_failure(work, "file without row", en, ["yy.txt", "no row"],
                       extra={"yy.txt": "\n".join(en)})

    if failures:
        for f in failures:
            print("FAIL:", f)
        return 1
    print("i18n generator: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
