#!/usr/bin/env python3
"""Checks that a cross build read no header of this machine: every header
that Ninja recorded for an object lies in the project's source or build
folder or in clang's resource folder. A Linux header in a Darwin object
would build here and break, or silently differ, on the Mac.

Usage: check_header_sources.py NINJA BUILD_DIR ALLOWED_DIR...
"""
import os
import subprocess
import sys


def main(ninja, build_dir, *allowed):
    roots = [os.path.realpath(root) + os.sep for root in allowed]
    output = subprocess.run([ninja, "-C", build_dir, "-t", "deps"], check=True,
                            capture_output=True, text=True).stdout
    objects = 0
    strays = set()
    for line in output.splitlines():
        if line and not line.startswith(" "):
            objects += 1
        elif line.strip():
            path = os.path.realpath(os.path.join(build_dir, line.strip()))
            if not any(path.startswith(root) for root in roots):
                strays.add(path)
    if objects == 0:
        print(f"FAIL {build_dir}: Ninja recorded no objects; build first")
        return 1
    for path in sorted(strays):
        print(f"FAIL {build_dir}: reads {path}")
    if not strays:
        print(f"ok {build_dir}: {objects} objects read only headers under {allowed}")
    return 1 if strays else 0


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
