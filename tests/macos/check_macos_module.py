#!/usr/bin/env python3
"""Checks a macOS MEX module's structure with the LLVM tools, since no Mac
is here to load it: a 64-bit Mach-O bundle for ARCH with minimum macOS
MINIMUM, exporting _mexFunction and nothing else, every undefined symbol
bound (two-level) to libmx, libmex or libSystem, and loading exactly libmx,
libmex, libmat, Cocoa and libSystem.

Usage: check_macos_module.py LLVM_OBJDUMP LLVM_NM MODULE ARCH MINIMUM
"""
import re
import subprocess
import sys

LIBRARIES = {
    "@rpath/libmx.dylib",
    "@rpath/libmex.dylib",
    "@rpath/libmat.dylib",
    "/System/Library/Frameworks/Cocoa.framework/Versions/A/Cocoa",
    "/usr/lib/libSystem.B.dylib",
}
# The platform's libraries come with MATLAB, whatever its release: the
# module must ask nothing of their version, or dyld may refuse them.
PLATFORM_LIBRARIES = {name for name in LIBRARIES if name.startswith("@rpath/")}
# Two-level binding names each library by its short name.
BOUND_TO = {"libmx", "libmex", "libSystem"}
DYLIB_COMMANDS = {"LC_LOAD_DYLIB", "LC_LOAD_WEAK_DYLIB", "LC_REEXPORT_DYLIB",
                  "LC_LAZY_LOAD_DYLIB", "LC_LOAD_UPWARD_DYLIB"}
CPU_TYPES = {"x86_64": "X86_64", "arm64": "ARM64"}


def run(*command):
    return subprocess.run(command, check=True, capture_output=True,
                          text=True).stdout


def load_commands(headers):
    """Each load command as a dict of its 'key value' lines."""
    commands = []
    for block in re.split(r"^Load command \d+$", headers, flags=re.M)[1:]:
        fields = {}
        for line in block.splitlines():
            parts = line.strip().split(None, 1)
            if len(parts) == 2 and parts[0] not in fields:
                fields[parts[0]] = parts[1]
        version = re.search(r"^\s*compatibility version (\S+)", block, re.M)
        if version:
            fields["compatibility"] = version.group(1)
        commands.append(fields)
    return commands


TABLES = ("Exports trie", "Bind table", "Lazy bind table", "Weak bind table")


def tables_of(text):
    """The non-blank lines of each llvm-objdump table, by title."""
    tables = {}
    rows = None
    for line in text.splitlines():
        if line.rstrip(":") in TABLES and line.endswith(":"):
            rows = tables.setdefault(line.rstrip(":"), [])
        elif rows is not None and line.strip() and not line.startswith("segment"):
            rows.append(line.split())
    return tables


def version_tuple(text):
    parts = [int(part) for part in text.split(".")]
    return tuple(parts + [0] * (3 - len(parts)))


def check(objdump, nm, path, arch, minimum):
    failures = []
    headers = run(objdump, "--macho", "--private-headers", path)

    header = re.search(r"^Mach header\n[^\n]*\n([^\n]*)", headers, re.M)
    fields = header.group(1).split() if header else []
    if fields[:2] != ["MH_MAGIC_64", CPU_TYPES[arch]]:
        failures.append(f"not a 64-bit {arch} Mach-O file: {fields[:2]}")
    if len(fields) < 5 or fields[4] != "BUNDLE":
        failures.append(f"file type {fields[4:5]}, not BUNDLE")
    if "TWOLEVEL" not in fields:
        failures.append("flat namespace: symbols are not bound to their libraries")

    commands = load_commands(headers)
    kinds = [command.get("cmd") for command in commands]
    minimums = []
    for command in commands:
        if command.get("cmd") == "LC_VERSION_MIN_MACOSX":
            minimums.append(command.get("version"))
        elif command.get("cmd") == "LC_BUILD_VERSION":
            if command.get("platform") != "macos":
                failures.append(f"built for platform {command.get('platform')}")
            minimums.append(command.get("minos"))
    if len(minimums) != 1 or version_tuple(minimums[0]) != version_tuple(minimum):
        failures.append(f"minimum macOS {minimums}, not {minimum}")

    dylibs = [c for c in commands if c.get("cmd") in DYLIB_COMMANDS]
    names = [c.get("name", "").split(" (offset")[0] for c in dylibs]
    if sorted(names) != sorted(LIBRARIES):
        failures.append(f"loads {names}, not exactly {sorted(LIBRARIES)}")
    weak = [c.get("cmd") for c in dylibs if c.get("cmd") != "LC_LOAD_DYLIB"]
    if weak:
        failures.append(f"libraries loaded other than plainly: {weak}")
    for command in dylibs:
        name = command.get("name", "").split(" (offset")[0]
        if name in PLATFORM_LIBRARIES and command.get("compatibility") != "0.0.0":
            failures.append(f"{name} needs compatibility version {command.get('compatibility')}")
    if "LC_RPATH" in kinds:
        failures.append("carries a library search path (LC_RPATH)")
    if arch == "arm64" and "LC_CODE_SIGNATURE" not in kinds:
        failures.append("unsigned: Apple silicon runs no unsigned code")

    tables = tables_of(run(objdump, "--macho", "--exports-trie", "--bind",
                           "--lazy-bind", "--weak-bind", path))
    if set(tables) != set(TABLES):
        failures.append(f"llvm-objdump printed tables {sorted(tables)}, not {TABLES}")
    exported = [row[-1] for row in tables.get("Exports trie", [])]
    if exported != ["_mexFunction"]:
        failures.append(f"exports {exported}, not just _mexFunction")
    for title in ("Bind table", "Lazy bind table"):
        stray = [f"{row[-1]} ({row[-2]})" for row in tables.get(title, [])
                 if row[-2] not in BOUND_TO]
        if stray:
            failures.append(f"{title} binds beyond libmx, libmex and libSystem: {stray}")
    if tables.get("Weak bind table"):
        failures.append("weak bindings: symbols resolved across every loaded image")

    bound = []
    unbound = []
    for line in run(nm, "-m", path).splitlines():
        if "(undefined)" in line:
            match = re.search(r"(\S+) \(from ([^)]+)\)$", line)
            if match and match.group(2) in BOUND_TO:
                bound.append(match.groups())
            else:
                unbound.append(line.split(None, 2)[-1])
        elif re.search(r"\) (?:weak )?external ", line):
            name = line.split()[-1]
            if name != "_mexFunction":
                failures.append(f"external symbol {name} beside _mexFunction")
    if unbound:
        failures.append(f"undefined symbols not bound to libmx, libmex or libSystem: {unbound}")
    if not bound and not unbound:
        failures.append("no undefined symbols: the module cannot call the platform")

    for failure in failures:
        print(f"FAIL {path}: {failure}")
    if not failures:
        libraries = sorted({library for _, library in bound})
        print(f"ok {path}: {arch} bundle, macOS {minimum}+, exports _mexFunction only, "
              f"{len(bound)} imports bound to {libraries}, loads {len(names)} libraries")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    sys.exit(check(*sys.argv[1:]))
