#!/usr/bin/env python3
"""Fails when a program loads, as it starts, a library whose name matches a
pattern (ldd's list: the libraries it links and theirs in turn).

Usage: check_program_libraries.py <program> <pattern>   (a regular
expression, matched without regard to case)
"""
import re
import subprocess
import sys


def main():
    program, pattern = sys.argv[1], re.compile(sys.argv[2], re.I)
    listing = subprocess.run(["ldd", program], capture_output=True, text=True, timeout=60)
    if listing.returncode != 0:
        print(f"ldd {program} failed: {listing.stderr.strip()}")
        return 2
    found = [line.strip() for line in listing.stdout.splitlines() if pattern.search(line.split("=>")[0])]
    for line in found:
        print(f"{program} loads {line} as it starts")
    print(f"{len(found)} matching {sys.argv[2]}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
