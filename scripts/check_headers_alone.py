#!/usr/bin/env python3
"""Compiles headers alone: for each, a source holding only its #include,
with the definitions and include folders the build gives the libraries
(from the build folder's compile_commands.json), no precompiled header and
no merged batch, so a header that leans on what a neighbour included first
fails. Nothing is written.

    check_headers_alone.py <build folder> <source folder> [--including H]... [header]...

Headers are named relative to the source folder. --including H adds every
header of the source folder that includes H. With neither, every header of
the source folder is checked. Exits 0 when each compiles, 1 naming those
that do not (with the compiler's first errors), 2 on a wrong call.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys


def build_flags(build):
    """The -D, -I and -isystem flags of the libraries' compile commands, each once."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as listing:
        entries = json.load(listing)
    flags, seen = [], set()
    for entry in entries:
        words = shlex.split(entry["command"])
        at = 0
        while at < len(words):
            word = words[at]
            if word in ("-I", "-isystem") and at + 1 < len(words):
                flag = (word, words[at + 1])
                at += 2
            elif word.startswith("-D") or word.startswith("-I"):
                flag = (word,)
                at += 1
            else:
                at += 1
                continue
            if flag not in seen:
                seen.add(flag)
                flags.extend(flag)
    return flags


def headers_under(source):
    found = []
    for folder, _, names in os.walk(source):
        found.extend(os.path.relpath(os.path.join(folder, name), source) for name in names if name.endswith(".h"))
    return sorted(found)


def including(source, headers, included):
    pattern = re.compile(r'^\s*#\s*include\s+"(%s)"' % "|".join(re.escape(h) for h in included), re.M)
    chosen = []
    for header in headers:
        with open(os.path.join(source, header), encoding="utf-8", errors="replace") as text:
            if pattern.search(text.read()):
                chosen.append(header)
    return chosen


def main():
    args = sys.argv[1:]
    if len(args) < 2 or args[0] in ("-h", "--help"):
        print(__doc__)
        return 2
    build, source = args[0], os.path.abspath(args[1])
    named, included = [], []
    rest = iter(args[2:])
    for word in rest:
        if word == "--including":
            included.append(next(rest, ""))
        else:
            named.append(word)
    if not os.path.isfile(os.path.join(build, "compile_commands.json")) or not os.path.isdir(source):
        print("no compile_commands.json in %s, or no folder %s" % (build, source))
        return 2
    every = headers_under(source)
    missing = [h for h in named + included if h not in every]
    if missing:
        print("no such header under %s: %s" % (source, ", ".join(missing)))
        return 2
    chosen = sorted(set(named) | set(including(source, every, included))) if named or included else every
    flags = ["-std=c++20", "-fsyntax-only", "-I" + source, "-I" + os.path.dirname(source)] + build_flags(build)

    def compile_alone(header):
        run = subprocess.run(["c++", "-x", "c++", "-"] + flags, input='#include "%s"\n' % header,
                             capture_output=True, text=True)
        return header, run.returncode, run.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, min(6, os.cpu_count() or 1))) as pool:
        for header, code, words in pool.map(compile_alone, chosen):
            if code != 0:
                failed += 1
                errors = [line for line in words.splitlines() if "error" in line][:3]
                print("%s does not compile alone:\n    %s" % (header, "\n    ".join(errors)))
    print("%d of %d headers compile alone" % (len(chosen) - failed, len(chosen)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
