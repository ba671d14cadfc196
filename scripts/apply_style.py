#!/usr/bin/python3
"""Brings member names to the style guide (docs/STYLE.md): data members take the leading
underscore (`_depthTexture`), never the trailing one (`depthTexture_`).

Every camelCase identifier that ends in one underscore (`size_`, `runId_`) becomes the same name
with a leading underscore (`_size`, `_runId`), in code and in comments; string literals are left
alone. The rename is by token over the whole set of files given, so a member and its uses change
together. A name whose other form is already in use in a file it appears in (`_depth` beside
`depth_`) would merge two names; it is left as it is and listed, for a person to choose.

Usage:
  scripts/apply_style.py [--dry-run] [--build BUILD_DIR] [PATH ...]
PATH defaults to src tests bench apps fuzz python (files *.cpp *.hpp *.h *.c). With --build, the
build directory is rebuilt afterwards (cmake --build BUILD_DIR -j4) and its result is the exit
status. Run it once after merging, then commit the result as one change.
"""
import argparse
import pathlib
import re
import subprocess
import sys

SUFFIXES = {".cpp", ".hpp", ".h", ".c", ".cc"}
TRAILING = re.compile(r"(?<!\w)([a-z][A-Za-z0-9]*)_(?!\w)")
# Names that libraries we call spell with a trailing underscore (pybind11's py::module_, py::class_).
LIBRARY_NAMES = {"module", "class"}
# String and character literals (with escapes), which keep their text.
LITERAL = re.compile(r'R"(?P<d>[^(\s]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                     re.S)


def code_spans(text):
    """(start, end, is_code) pieces of text: literals are not code."""
    pos = 0
    for m in LITERAL.finditer(text):
        if m.start() > pos:
            yield pos, m.start(), True
        yield m.start(), m.end(), False
        pos = m.end()
    if pos < len(text):
        yield pos, len(text), True


def names_in(text):
    found = set()
    for start, end, code in code_spans(text):
        if code:
            found.update(m.group(1) for m in TRAILING.finditer(text, start, end)
                         if m.group(1) not in LIBRARY_NAMES)
    return found


def rename(text, names):
    out = []
    for start, end, code in code_spans(text):
        piece = text[start:end]
        if code:
            piece = TRAILING.sub(lambda m: "_" + m.group(1) if m.group(1) in names else m.group(0),
                                 piece)
        out.append(piece)
    return "".join(out)


def files_under(paths):
    for p in paths:
        p = pathlib.Path(p)
        if p.is_file() and p.suffix in SUFFIXES:
            yield p
        elif p.is_dir():
            yield from sorted(f for f in p.rglob("*") if f.suffix in SUFFIXES and f.is_file())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="*",
                        default=["src", "tests", "bench", "apps", "fuzz", "python"])
    parser.add_argument("--dry-run", action="store_true", help="list what would change")
    parser.add_argument("--build", metavar="BUILD_DIR", help="rebuild afterwards")
    args = parser.parse_args()

    files = [f for f in files_under(args.paths) if "third_party" not in f.parts]
    texts = {f: f.read_text(encoding="utf-8") for f in files}
    candidates = set()
    clashes = set()
    for text in texts.values():
        here = names_in(text)
        candidates |= here
        for name in here:
            if re.search(r"(?<!\w)_" + name + r"(?!\w)", text):
                clashes.add(name)
    names = candidates - clashes

    changed = 0
    for f, text in texts.items():
        new = rename(text, names)
        if new != text:
            changed += 1
            if args.dry_run:
                print(f"would change {f}")
            else:
                f.write_text(new, encoding="utf-8")
    print(f"{len(names)} names renamed in {changed} files" if not args.dry_run
          else f"{len(names)} names would be renamed in {changed} files")
    for name in sorted(clashes):
        print(f"left as it is (both {name}_ and _{name} in one file): {name}_")
    if args.build and not args.dry_run:
        return subprocess.call(["cmake", "--build", args.build, "-j4"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
