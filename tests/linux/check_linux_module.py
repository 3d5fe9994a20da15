#!/usr/bin/env python3
"""Checks the Linux MATLAB module's structure with readelf: a 64-bit x86-64
ELF shared object that exports mexFunction and nothing else, needs libmx.so
and libmex.so and no other library, not even the C library, imports only
the platform's operations (platform/exports/lib{mx,mex}.symbols) but for
the weak references of the C runtime's start files, which resolve to
nothing where absent, and carries no search path.

Usage: check_linux_module.py MODULE PLATFORM_SYMBOLS..."""
import re
import subprocess
import sys

NEEDED = {"libmx.so", "libmex.so"}


def readelf(*args):
    return subprocess.run(["readelf", "-W", *args], check=True,
                          capture_output=True, text=True).stdout


def main(path, symbol_files):
    platform = set()
    for symbol_file in symbol_files:
        with open(symbol_file) as listed:
            platform |= {line.strip() for line in listed if line.strip()}
    failures = []
    header = readelf("-h", path)
    if "ELF64" not in header or "DYN" not in header or "X86-64" not in header:
        failures.append("not a 64-bit x86-64 ELF shared object")

    dynamic = readelf("-d", path)
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic))
    if needed != NEEDED:
        failures.append(f"needs {sorted(needed)}, not just {sorted(NEEDED)}")
    if re.search(r"\((RPATH|RUNPATH)\)", dynamic):
        failures.append("carries a library search path")

    exported, imported = [], set()
    for line in readelf("--dyn-syms", path).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[0].endswith(":"):
            name = fields[7].split("@")[0]
            if fields[6] != "UND":
                if fields[4] in ("GLOBAL", "WEAK") and fields[5] == "DEFAULT":
                    exported.append(name)
            elif fields[4] == "GLOBAL":
                imported.add(name)
    if exported != ["mexFunction"]:
        failures.append(f"exports {exported}, not just mexFunction")
    if imported - platform:
        failures.append(f"imports {sorted(imported - platform)} beyond the platform's operations")

    for failure in failures:
        print(f"FAIL {path}: {failure}")
    if not failures:
        print(f"ok {path}: needs {sorted(needed)}, imports {len(imported)} of the platform's "
              "operations and nothing else, exports mexFunction only")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
