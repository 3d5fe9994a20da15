#!/usr/bin/env python3
"""Instructions per block, by class, that each kernel path executes, from
a run of bench/instruction_mix under qemu-user with every instruction
logged (-singlestep -d exec,nochain): the logged addresses, counted, are
mapped to their instructions by the program's disassembly, and only those
inside the path's own functions count. Static, non-PIE programs only, for
AArch64 or x86-64.

Usage: count_instructions.py [--function velquinexp] QEMU OBJDUMP PROGRAM BLOCKS PATH...
Prints a Markdown table, one row per path; the logarithm's unless
--function names the exponential."""
import collections
import re
import subprocess
import sys
import tempfile

CLASSES = [  # (class, mnemonic pattern), the first that matches; AArch64, then x86-64
    ("division, square root", r"^(v?f(div|sqrt)|v?(div|sqrt)[ps]d)"),
    ("floating-point arithmetic",
     r"^(f(add|sub|mul|neg|abs|madd|msub|nmadd|nmsub|mla|mls)|v?(add|sub|mul)[ps]d)"),
    ("compares, selects",
     r"^(fcm|fcmp|fccmp|fcsel|csel|cset|bsl|bit|bif|fmax|fmin|cm[a-z]+|.*minv|.*maxv"
     r"|v?cmp[a-z]*[ps]d|v?blendv?pd|v?blendmpd|v?(max|min)[ps]d|v?movmskpd|k(and|or|mov)[bw])"),
    ("loads, stores", r"^(ld|st)"),  # x86-64 loads and stores are moves, counted as other
]


def classify(mnemonic):
    for name, pattern in CLASSES:
        if re.match(pattern, mnemonic):
            return name
    return "other (integer, logic, moves, branches)"


def disassembly(objdump, program):
    """address -> (function, mnemonic)"""
    listing = subprocess.run([objdump, "-d", program], check=True, capture_output=True,
                             text=True).stdout
    table, function = {}, "?"
    for line in listing.splitlines():
        header = re.match(r"^([0-9a-f]+) <(.+)>:$", line)
        if header:
            function = header.group(2)
            continue
        # address, encoding (one word on AArch64, bytes on x86-64), mnemonic
        instruction = re.match(r"^\s+([0-9a-f]+):\t[0-9a-f ]+\t(\S+)", line)
        if instruction:
            table[int(instruction.group(1), 16)] = (function, instruction.group(2))
    return table


def counts(qemu, program, blocks, path, matrix_function):
    with tempfile.NamedTemporaryFile(suffix=".log") as log:
        subprocess.run([qemu, "-singlestep", "-d", "exec,nochain", "-D", log.name, program,
                        path, str(blocks), matrix_function], check=True, capture_output=True)
        executed = collections.Counter()
        for line in open(log.name, errors="replace"):
            found = re.search(r"\[[0-9a-f]+/([0-9a-f]+)/", line)
            if found:
                executed[int(found.group(1), 16)] += 1
    return executed


def main():
    arguments = sys.argv[1:]
    matrix_function = "velquin"
    if arguments[:1] == ["--function"]:
        matrix_function, arguments = arguments[1], arguments[2:]
    qemu, objdump, program, blocks = arguments[:4]
    paths = arguments[4:]
    blocks = int(blocks)
    table = disassembly(objdump, program)
    names = [name for name, _ in CLASSES] + ["other (integer, logic, moves, branches)"]
    print(f"Instructions per block of {matrix_function}, {blocks} random blocks:\n")
    print("| path | " + " | ".join(names) + " | all |")
    print("|---|" + "---|" * (len(names) + 1))
    for path in paths:
        mangled = f"7velquin{len(path)}{path}"  # functions in namespace velquin::<path>
        per_class = collections.Counter()
        for address, times in counts(qemu, program, blocks, path, matrix_function).items():
            function, mnemonic = table.get(address, ("?", "?"))
            if mangled in function:
                per_class[classify(mnemonic)] += times
        total = sum(per_class.values())
        cells = [f"{per_class[name] / blocks:.1f}" for name in names]
        print(f"| {path} | " + " | ".join(cells) + f" | {total / blocks:.1f} |")


if __name__ == "__main__":
    main()
