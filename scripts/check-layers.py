#!/usr/bin/env python3
"""Fails on an #include that points up or sideways against the layer table (scripts/layers.txt).

Every library exports the whole source root as its include folder, so the compiler accepts any
include; this check keeps each folder to the layers below it. It names the file and line of every
include that breaks the table, and every folder with C++ files that has no line in it.

    check-layers.py SOURCE_DIR [--table FILE] [--skip DIR ...]
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
EVERYTHING = "*"


class TableError(Exception):
    pass


def read_table(path):
    """The table as {folder key: [folder keys it may include]}, in file order."""
    table = {}
    with open(path, encoding="utf-8") as stream:
        for number, raw in enumerate(stream, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            key, colon, rest = line.partition(":")
            key = key.strip().strip("/")
            if not colon or not key:
                raise TableError(f"{path}:{number}: expected 'folder: folders below it', got {raw.strip()!r}")
            if key in table:
                raise TableError(f"{path}:{number}: folder {key} has a second line")
            table[key] = [name.strip("/") for name in rest.split()]
    for key, below in table.items():
        for name in below:
            if name != EVERYTHING and name not in table:
                raise TableError(f"{path}: {key} names {name}, which has no line of its own")
    return table


def allowed_keys(table, key):
    """Every key that code under key may include, following the table downwards."""
    seen = set()
    pending = list(table[key])
    while pending:
        name = pending.pop()
        if name == EVERYTHING:
            return None
        if name not in seen:
            seen.add(name)
            pending.extend(table[name])
    return seen


def unit_of(table, relative):
    """(key, unit folder) of a path relative to the source root, or (None, top folder) when no
    line of the table covers it. "A/*" makes each subfolder of A a unit of its own."""
    parts = relative.split("/")
    best_length, best_key, best_unit = 0, None, None
    for key in table:
        wildcard = key.endswith("/*")
        prefix = (key[:-2] if wildcard else key).split("/")
        length = len(prefix) + (1 if wildcard else 0)
        # The path must go on below the unit folder: the last part is the file name.
        if len(parts) > length and parts[: len(prefix)] == prefix and length > best_length:
            best_length, best_key, best_unit = length, key, "/".join(parts[:length])
    if best_key:
        return best_key, best_unit
    return None, parts[0] if len(parts) > 1 else "."


def covers(allowed, unit, key):
    """Whether the allowed keys take in that unit: its own key, or the stand-in "A/*" of its
    parent folder (a subfolder with a line of its own is still one of A's subfolders)."""
    if key in allowed:
        return True
    parent = unit.rsplit("/", 1)[0] if "/" in unit else None
    return parent is not None and parent + "/*" in allowed


def source_files(root, skipped):
    skipped = {os.path.realpath(path) for path in skipped}
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(
            name
            for name in subfolders
            if not name.startswith(".")
            and os.path.realpath(os.path.join(folder, name)) not in skipped
            and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt"))
        )
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def included_path(root, file_path, delimiter, name):
    """The included file relative to the root, as the compiler would look for it: a quoted name
    next to the including file first, then under the root."""
    candidates = []
    if delimiter == '"':
        candidates.append(os.path.join(os.path.dirname(file_path), name))
    candidates.append(os.path.join(root, name))
    for candidate in candidates:
        if os.path.exists(candidate):
            return os.path.relpath(os.path.realpath(candidate), os.path.realpath(root)).replace(os.sep, "/")
    # A file not there yet still names its folder.
    return os.path.normpath(name).replace(os.sep, "/")


def check(root, table, skipped):
    problems = []
    unlisted = set()
    for path in source_files(root, skipped):
        relative = os.path.relpath(path, root).replace(os.sep, "/")
        key, unit = unit_of(table, relative)
        if key is None:
            if unit not in unlisted:
                unlisted.add(unit)
                problems.append(f"{relative}: folder {unit} holds C++ files but has no line in the layer table")
            continue
        allowed = allowed_keys(table, key)
        if allowed is None:
            continue
        with open(path, encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = included_path(root, path, match.group(1), match.group(2))
                if target.startswith("../"):
                    problems.append(f"{relative}:{number}: includes \"{match.group(2)}\" from outside the source tree")
                    continue
                target_key, target_unit = unit_of(table, target)
                if target_key is None or target_unit == unit or covers(allowed, target_unit, target_key):
                    continue
                problems.append(
                    f"{relative}:{number}: includes \"{match.group(2)}\" of {target_unit}, "
                    f"which {unit} may not include"
                )
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", help="the source root")
    parser.add_argument("--table", help="the layer table (default: ROOT/scripts/layers.txt)")
    parser.add_argument("--skip", action="append", default=[], help="a folder not to look at (the build tree)")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)
    table_path = arguments.table or os.path.join(root, "scripts", "layers.txt")
    try:
        table = read_table(table_path)
    except (OSError, TableError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    problems = check(root, table, arguments.skip)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the layer table {table_path}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
