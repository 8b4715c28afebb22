#!/usr/bin/env python3
"""Compiles one source file alone, as the build compiles it (its target's
command from the build folder's compile_commands.json, the merged file's
when the sources are compiled sixteen at a time), with warnings made
errors; the object goes nowhere and no file of the build is written.

    check_compiles_cleanly.py <build folder> <source file>

Exits 0 when the file compiles without a warning, 1 with the compiler's
words otherwise, 2 when the build holds no command for it.
"""
import json
import os
import shlex
import subprocess
import sys


def command_for(entries, source):
    """The compile entry of source itself, else of the merged file that includes it."""
    for entry in entries:
        if os.path.abspath(os.path.join(entry["directory"], entry["file"])) == source:
            return entry
    for entry in entries:
        path = os.path.join(entry["directory"], entry["file"])
        try:
            with open(path, encoding="utf-8", errors="replace") as merged:
                if '"%s"' % source in merged.read():
                    return entry
        except OSError:
            continue
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    build, source = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as listing:
        entries = json.load(listing)
    entry = command_for(entries, source)
    if entry is None:
        print("No compile command holds %s" % source)
        return 2
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    kept = []
    skip = 0
    for at, arg in enumerate(args):
        if skip:
            skip -= 1
            continue
        if arg in ("-MD", "-MMD"):
            continue                                 # no dependency file of the build's is rewritten
        if arg in ("-MT", "-MF", "-MQ", "-o", "-c"):
            skip = 1
            continue
        kept.append(arg)
    kept += ["-Werror", "-c", source, "-o", os.devnull]
    run = subprocess.run(kept, cwd=entry["directory"], capture_output=True, text=True)
    if run.returncode != 0 or "warning:" in run.stderr:
        print(run.stderr)
        print("%s does not compile cleanly" % source)
        return 1
    print("%s compiles without a warning" % source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
