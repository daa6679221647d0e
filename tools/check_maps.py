#!/usr/bin/env python3
"""Checks that the maps of the code (the top README, docs/DESIGN.md and every
folder's README) still match the tree: each file or folder they name exists,
each library folder has a README, and each folder of sources is named in some
map. Extra map files given as arguments are checked as well.
Exit status 0 when the maps hold, 1 with the faults on standard error."""

import fnmatch
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# Folders whose library a newcomer changes: each keeps a README of its own.
LIBRARY_FOLDERS = [
    "platform", "util", "core", "controls/pages", "controls/vtree", "richtext/engine",
    "richtext/editor", "richtext/import", "richtext/print", "app", "bench", "tests",
]

# A name with one of these endings is a file of the repository.
FILE_ENDINGS = (".cpp", ".h", ".cmake", ".sh", ".py", ".md", ".sql", ".txt", ".yaml", ".supp")

# Paths that name what a run makes or the user's machine holds, never the tree.
OUTSIDE = ("build", "build-", "/", "~", "$", "http:", "https:", "-")


def tracked_files():
    out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=ROOT, check=True, capture_output=True, text=True)
    return [f for f in out.stdout.splitlines() if os.path.exists(os.path.join(ROOT, f))]


def map_files(files):
    maps = [f for f in files if os.path.basename(f) == "README.md"]
    maps.append("docs/DESIGN.md")
    return sorted(set(maps))


def code_spans(text):
    """The words inside backticks and the targets of links, with their lines."""
    in_block = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            in_block = not in_block
            continue
        if in_block:
            # An indented or fenced block holds commands and class trees:
            # their path-like words are checked like spans.
            for word in line.split():
                yield number, word
            continue
        for span in re.findall(r"`([^`]+)`", line):
            for word in span.split():
                yield number, word
        for target in re.findall(r"\]\(([^)#]+)(?:#[^)]*)?\)", line):
            yield number, target


def expand(word):
    """The paths of the maps' short notations: `a/b|c` is `a/b` and `a/c`,
    `Name.h/.cpp` is `Name.h` and `Name.cpp`."""
    word = word.strip(".,;:()\"'")
    if "|" in word:
        head, _, last = word.rpartition("/")
        if "|" in head:
            return [word]
        return [head + "/" + alternative for alternative in last.split("|")]
    pair = re.fullmatch(r"(.+)\.(\w+)/\.(\w+)", word)
    if pair:
        return [pair.group(1) + "." + pair.group(2), pair.group(1) + "." + pair.group(3)]
    return [word]


def looks_like_path(word, top_folders):
    if not word or word.startswith(OUTSIDE) or word.startswith("_") or "=" in word or "<" in word or "@" in word:
        return None
    first = word.split("/")[0]
    if "/" in word and (first in top_folders or first in (".", "..")):
        return word
    if "/" not in word and word.endswith(FILE_ENDINGS) and not word.startswith("."):
        return word
    if "/" in word and word.endswith(FILE_ENDINGS):
        return word
    if "/" in word and word.endswith("/") and re.fullmatch(r"[A-Za-z0-9_./*-]+", word):
        return word
    return None


def exists(word, base, files, folders):
    """Whether a named path exists: beside the map, from the root, or as the
    end of a tracked path (a name given without its whole folder)."""
    word = word.rstrip("/")
    candidates = [os.path.normpath(os.path.join(base, word)), os.path.normpath(word)]
    for c in candidates:
        if c.startswith(".."):
            continue
        if any(ch in c for ch in "*?["):
            if fnmatch.filter(files, c) or fnmatch.filter(folders, c):
                return True
            if "**" in c and fnmatch.filter(files, c.replace("**/", "")):
                return True
            continue
        if c in files or c in folders:
            return True
    if not os.path.splitext(word)[1] and any(c + e in files for c in candidates for e in (".h", ".cpp")):
        return True
    tail = "/" + word.lstrip("./")
    if any(ch in word for ch in "*?["):
        return any(fnmatch.fnmatch("/" + f, "*" + tail) for f in files)
    return any(("/" + f).endswith(tail) for f in files) or any(("/" + d).endswith(tail) for d in folders)


def named_folders(word, base, folders):
    """The folders a path names, beside the map or from the root."""
    word = word.rstrip("/")
    named = set()
    for c in (os.path.normpath(os.path.join(base, word)), os.path.normpath(word)):
        while c and c != ".":
            if c in folders:
                named.add(c)
                break
            c = os.path.dirname(c)
    return named


def main(extra_maps):
    files = tracked_files()
    file_set = set(files)
    folders = set()
    for f in files:
        d = os.path.dirname(f)
        while d:
            folders.add(d)
            d = os.path.dirname(d)
    top_folders = {f.split("/")[0] for f in files if "/" in f}
    faults = []

    maps = map_files(files) + [os.path.relpath(os.path.abspath(m), ROOT) for m in extra_maps]
    named = set()
    file_list = list(file_set)
    for m in maps:
        base = os.path.dirname(m)
        if os.path.basename(m) == "README.md":
            named.add(base)
        with open(os.path.join(ROOT, m), encoding="utf-8") as f:
            text = f.read()
        words = [(number, w) for number, span in code_spans(text) for w in expand(span)]
        for number, word in words:
            path = looks_like_path(word, top_folders)
            if path is None:
                continue
            if not exists(path, base, file_list, folders):
                faults.append(f"{m}:{number}: names `{path}`, which the tree does not hold")
            else:
                named |= named_folders(path, base, folders)

    for folder in LIBRARY_FOLDERS:
        if folder + "/README.md" not in file_set:
            faults.append(f"{folder}/: a library folder without a README.md")

    source_folders = sorted({os.path.dirname(f) for f in files if f.endswith((".cpp", ".h"))})
    for folder in source_folders:
        covered = folder in named
        if not covered and folder.startswith("tests/"):
            mirrored = folder[len("tests/"):]
            covered = mirrored in source_folders and mirrored in named
        if not covered:
            faults.append(f"{folder}/: a folder of sources that no map names")

    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
