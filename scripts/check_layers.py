#!/usr/bin/python3
"""Checks that the folders of src/ include one another only downwards.

Each folder of src/ has a floor; a file may include headers of its own folder and of the folders
its floor lists. The feature folders (the demos' parts) form a tree that a reader can learn bottom
up: depth and filters first, then what the features share (shared/), then ui, meshes, interaction
and effects, with recording and evaluation on top. Backends know platform, engine and core; the
parts never include a backend; evaluation (the ground-truth judges, above the parts) may, as the
program does. The Python module in python/ calls the libraries from outside src/.

Usage: scripts/check_layers.py [REPO]   (exit status 1 and one line per include that goes up)
"""
import pathlib
import re
import sys

BASE = ["core", "engine", "platform"]
# Lowest first: each part may include the parts before it in this list.
PARTS = ["depth", "filters", "shared", "ui", "meshes", "interaction", "effects", "recording",
         "evaluation"]
# Parts at one level that do not know each other.
SAME_LEVEL = {"filters": "depth"}

ALLOWED = {
    "core": [],
    "engine": ["core"],
    "platform": ["core", "engine"],
    "backends/vimbra": BASE,
    "backends/vimbra_sdk_c": BASE + ["backends/vimbra"],
    "backends/gl": BASE,
    "backends/physics": BASE,
    "backends/desktop": BASE,
}
for i, part in enumerate(PARTS):
    below = [p for p in PARTS[:i] if SAME_LEVEL.get(part) != p]
    ALLOWED[part] = BASE + below
# The judges score demos against the simulated world's ground truth and render them, so they know
# the backends as the program does; nothing in the parts may include them.
ALLOWED["evaluation"] += [b for b in ALLOWED if b.startswith("backends/")]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(relative: pathlib.PurePosixPath) -> str | None:
    parts = relative.parts
    if not parts:
        return None
    if parts[0] == "backends" and len(parts) > 2:
        return "backends/" + parts[1]
    return parts[0] if len(parts) > 1 else None


def violations(repo: pathlib.Path):
    src = repo / "src"
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".hpp", ".cpp", ".h", ".c"):
            continue
        own = folder_of(pathlib.PurePosixPath(path.relative_to(src).as_posix()))
        if own is None:
            continue
        if own not in ALLOWED:
            yield f"{path.relative_to(repo)}: folder '{own}' has no floor in scripts/check_layers.py"
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = folder_of(pathlib.PurePosixPath(included))
            if target is None or not (src / included).exists():
                continue  # a header beside the file, or a library's
            if target != own and target not in ALLOWED[own]:
                yield f"{path.relative_to(repo)}: includes \"{included}\" ({own} -> {target} goes up)"


def main() -> int:
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found = list(violations(repo.resolve()))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
