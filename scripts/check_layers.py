#!/usr/bin/env python3
"""Fails when a source includes a header of a library it may not use; with --uses, when a row
declares a use that none of its sources needs.

The table of libraries is cmake/layers.txt, the same table CMake links by.
A library owns its folder and every subfolder that no other row owns; it may
include its own headers and those of the libraries it uses, directly or
through them, except the libraries its optional fifth column ("never")
names: a window links the library database and so the SQLite layer under
it, but never includes that layer itself.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_table(path):
    rows = {}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        name, folder, uses = fields[:3]
        never = fields[4].split(",") if len(fields) > 4 and fields[4] != "-" else []
        rows[name] = (folder, [] if uses == "-" else uses.split(","), set(never))
    return rows


def owner(rows, relpath):
    best, best_len = None, -1
    for name, (folder, _uses, _never) in rows.items():
        if relpath.startswith(folder + "/") and len(folder) > best_len:
            best, best_len = name, len(folder)
    return best


def closure(rows, name):
    seen, todo = set(), [name]
    while todo:
        n = todo.pop()
        if n in seen:
            continue
        seen.add(n)
        todo.extend(rows[n][1])
    return seen


def sources(srcroot):
    """Each source below srcroot as (path relative to srcroot, full path)."""
    for dirpath, _dirs, files in os.walk(srcroot):
        for f in files:
            if f.endswith((".h", ".cpp")):
                full = os.path.join(dirpath, f)
                yield os.path.relpath(full, srcroot).replace(os.sep, "/"), full


def unneeded_uses(table, srcroot):
    rows = read_table(table)
    included = {}  # row -> the other rows its sources include from
    for rel, full in sources(srcroot):
        lib = owner(rows, rel)
        if lib is None:
            continue
        text = open(full, encoding="utf-8", errors="replace").read()
        targets = {owner(rows, inc) for inc in INCLUDE.findall(text) if "/" in inc}
        included.setdefault(lib, set()).update(t for t in targets if t and t != lib)
    faults = []
    for name, (_folder, uses, _never) in rows.items():
        if name not in included:
            continue  # reserved: no sources yet
        for use in uses:
            through_others = set().union(*(closure(rows, u) for u in uses if u != use))
            only_this = closure(rows, use) - through_others
            if not any(t == use or t in only_this for t in included[name]):
                faults.append(f"{name} declares {use}, which none of its sources needs")
    return faults


def main(table, srcroot, check_uses=False):
    if check_uses:
        faults = unneeded_uses(table, srcroot)
        for fault in faults:
            print(fault)
        print(f"{len(faults)} unneeded use(s)")
        return 1 if faults else 0
    rows = read_table(table)
    allowed = {name: closure(rows, name) for name in rows}
    faults = []
    for rel, full in sources(srcroot):
        lib = owner(rows, rel)
        if lib is None:
            faults.append(f"{rel}: lies in no library folder of {table}")
            continue
        text = open(full, encoding="utf-8", errors="replace").read()
        for inc in INCLUDE.findall(text):
            if "/" not in inc:
                continue  # a header beside the source
            target = owner(rows, inc)
            if target is None:
                if os.path.exists(os.path.join(srcroot, inc)):
                    faults.append(f"{rel}: includes {inc}, which lies in no library")
                continue
            if target not in allowed[lib]:
                faults.append(f"{rel} ({lib}) includes {inc} ({target}), which it may not use")
            elif target in rows[lib][2]:
                faults.append(f"{rel} ({lib}) includes {inc} ({target}), which it never includes")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layering fault(s)")
    return 1 if faults else 0


def arguments(argv):
    parser = argparse.ArgumentParser(prog="check_layers.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("table", help="the table of libraries (cmake/layers.txt)")
    parser.add_argument("srcroot", help="the folder the sources' includes are relative to (src)")
    parser.add_argument("--uses", action="store_true",
                        help="check instead that every use a row declares is one its sources need")
    args = parser.parse_args(argv)
    if not os.path.isfile(args.table):
        parser.error(f"no table of libraries at {args.table}")
    if not os.path.isdir(args.srcroot):
        parser.error(f"no folder of sources at {args.srcroot}")
    return args


if __name__ == "__main__":
    args = arguments(sys.argv[1:])
    sys.exit(main(args.table, args.srcroot, args.uses))
