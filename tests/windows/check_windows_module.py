#!/usr/bin/env python3
"""Checks the Windows MATLAB module's structure with the toolchain's objdump:
a PE32+ x86-64 DLL that exports mexFunction and nothing else; that imports
libmx.dll and libmex.dll, only the operations of their export lists, and
otherwise only KERNEL32.dll and the system C runtime (no libgcc, libstdc++
or winpthread DLL); and whose mexFunction has unwind data, without which
an error raised by the platform could not end the call through it.

Usage: check_windows_module.py OBJDUMP EXPORT_LISTS_FOLDER MODULE"""
import os
import re
import subprocess
import sys

PLATFORM_DLLS = ("libmx.dll", "libmex.dll")


def system_dll(name):
    name = name.lower()
    return name in ("kernel32.dll", "msvcrt.dll") or name.startswith("api-ms-win-crt-")


def parse(dump):
    """The header fields, imports, exports and .pdata ranges of `objdump -p`."""
    info = {"imports": {}, "exports": [], "functions": []}
    info["format"] = re.search(r"file format (\S+)", dump).group(1)
    info["magic"] = re.search(r"^Magic\s+(\S+)", dump, re.M).group(1)
    info["characteristics"] = int(re.search(r"^Characteristics 0x([0-9a-f]+)", dump, re.M).group(1), 16)
    info["image_base"] = int(re.search(r"^ImageBase\s+([0-9a-f]+)", dump, re.M).group(1), 16)

    section = None
    dll = None
    for line in dump.splitlines():
        if line.startswith("The Import Tables"):
            section = "imports"
        elif line.startswith("The Export Tables"):
            section = "exports"
        elif line.startswith("The Function Table"):
            section = "functions"
        elif line.startswith("Dump of .xdata") or line.startswith("There is"):
            section = None
        elif section == "imports":
            named = re.match(r"\s+DLL Name: (\S+)", line)
            member = re.match(r"\t[0-9a-f]+\t\s*\d+\s+([A-Za-z_]\w*)", line)
            if named:
                dll = named.group(1)  # a DLL may have several import descriptors
                info["imports"].setdefault(dll, [])
            elif member and dll is not None:
                info["imports"][dll].append(member.group(1))
        elif section == "exports":
            address = re.match(r"\s+\[\s*\d+\] \+base\[\s*\d+\] ([0-9a-f]+) Export RVA", line)
            named = re.match(r"\s+\[\s*\d+\] (\S+)$", line)
            if address:
                info.setdefault("export_rvas", []).append(int(address.group(1), 16))
            elif named:
                info["exports"].append(named.group(1))
        elif section == "functions":
            entry = re.match(r"\s*[0-9a-f]+:\s+([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+)", line)
            if entry:
                info["functions"].append(tuple(int(entry.group(i), 16) for i in (1, 2, 3)))
    return info


def listed_operations(folder, dll):
    with open(os.path.join(folder, os.path.splitext(dll)[0] + ".symbols")) as listing:
        return {line.strip() for line in listing if line.strip()}


def failures_of(info, export_lists):
    failures = []
    if info["format"] != "pei-x86-64" or info["magic"] != "020b":
        failures.append(f"not a PE32+ x86-64 image ({info['format']}, magic {info['magic']})")
    if not info["characteristics"] & 0x2000:  # IMAGE_FILE_DLL
        failures.append("not a DLL")

    if info["exports"] != ["mexFunction"] or len(info.get("export_rvas", [])) != 1:
        failures.append(f"exports {info['exports']} "
                        f"({len(info.get('export_rvas', []))} addresses), not just mexFunction")

    imports = info["imports"]
    for dll in PLATFORM_DLLS:
        if dll not in imports:
            failures.append(f"does not import {dll}")
            continue
        unlisted = set(imports[dll]) - listed_operations(export_lists, dll)
        if unlisted:
            failures.append(f"imports from {dll} operations outside its list: {sorted(unlisted)}")
    others = [dll for dll in imports if dll not in PLATFORM_DLLS and not system_dll(dll)]
    if others:
        failures.append(f"imports DLLs beyond libmx, libmex and the system's: {others}")

    if info["exports"] == ["mexFunction"] and len(info["export_rvas"]) == 1:
        entry = info["image_base"] + info["export_rvas"][0]
        if not any(begin <= entry < end for begin, end, _ in info["functions"]):
            failures.append("mexFunction has no unwind data in .pdata")
    return failures


def main(objdump, export_lists, path):
    dump = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                          text=True).stdout
    info = parse(dump)
    failures = failures_of(info, export_lists)
    for failure in failures:
        print(f"FAIL {path}: {failure}")
    if not failures:
        print(f"ok {path}: PE32+ x86-64 DLL, exports mexFunction only, imports "
              f"{sorted(info['imports'])}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
