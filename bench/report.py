#!/usr/bin/env python3
"""Turns one benchmark run into the ratio table and the chart.

Usage: report.py KERNEL_JSON OCTAVE_TXT OCTAVE_EXP_TXT CALL_TXT TABLE_MD CHART_PNG

KERNEL_JSON is Google Benchmark's JSON output of velquin_bench (with
repetitions: the best of each case is used), OCTAVE_TXT and OCTAVE_EXP_TXT
the lines "name seconds" that velquin_bench.m writes for velquin and for
velquinexp, CALL_TXT the lines "blocks case seconds" (seconds per call)
that call_bench.m writes. Draws the chart with gnuplot.
"""
import json
import os
import subprocess
import sys
import tempfile

SIZES = [1000, 100000, 2000000]
# Labels of the cases that are not kernel paths; a path "path/<name>" is
# labelled with its name as the kernel's list gives it.
LABELS = {"memcpy": "memcpy", "scalar_reference": "scalar, C library",
          "dispatch": "default (chosen per call)"}


def kernel_times(path, small):
    """ns per block (ns per call for the small stacks, small=True), by
    (benchmark name, size), in the order the benchmarks were registered
    (the kernel's list of paths), whatever order a run interleaved them in."""
    with open(path) as f:
        data = json.load(f)
    data["benchmarks"].sort(key=lambda entry: entry.get("family_index", 0))
    times = {}
    for entry in data["benchmarks"]:
        if entry.get("error_occurred") or entry.get("run_type") != "iteration":
            continue
        if entry["run_name"].startswith("small/") != small:
            continue
        name, size = entry["run_name"].removeprefix("small/").rsplit("/", 1)
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
        t = entry["real_time"] * scale / (1 if small else int(size))
        # The best repetition: on a shared machine, the others measure the
        # neighbours as well.
        times[(name, int(size))] = min(t, times.get((name, int(size)), t))
    return times


def cases(times, prefix=""):
    """(benchmark name, label) in the order of the table: the references,
    the kernel's paths as its list gives them, the dispatching entry; of
    the logarithm, or with prefix "exp/" of the exponential (whose memcpy
    is the logarithm's: the same bytes)."""
    names = list(dict.fromkeys(name for name, _ in times))
    paths = [n for n in names if n.startswith(prefix + "path/")]
    order = ["memcpy", prefix + "scalar_reference"] + paths + [prefix + "dispatch"]
    return [(n, LABELS.get(n.removeprefix(prefix), n.split("/")[-1])) for n in order if n in names]


def path_table(times, prefix):
    """The kernel table's rows of the logarithm, or of the exponential."""
    lines = ["| | " + " | ".join(f"T = {size:.0e}".replace("e+0", "e") for size in SIZES) + " |",
             "|---|" + "---|" * len(SIZES)]
    for name, label in cases(times, prefix):
        cells = []
        for size in SIZES:
            t = times.get((name, size))
            if t is None:
                cells.append("n/a")
                continue
            ref, copy = times[(prefix + "scalar_reference", size)], times[("memcpy", size)]
            cells.append(f"{t:.1f} ({ref / t:.1f}x / {t / copy:.1f}x)")
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return lines


def octave_table(octave, function, reference):
    """GNU Octave's table of one function."""
    blocks = 2e6
    lines = ["| | ms | ns per block | over `Y = X*1` |", "|---|---|---|---|"]
    argument = "X" if function == "velquin" else "Y"
    result = "Y" if function == "velquin" else "Z"
    octave_cases = [(function, f"`{result} = {function}({argument})`"), ("copy", "`Y = X*1`"),
                    ("formula", "same formula, whole-array expressions"),
                    (reference, f"`{reference}` per block (2000 timed, scaled)")]
    for key, label in octave_cases:
        seconds = octave[key]
        lines.append(f"| {label} | {seconds * 1e3:.1f} | {seconds * 1e9 / blocks:.1f} | "
                     f"{seconds / octave['copy']:.2f}x |")
    return lines


def octave_times(path):
    with open(path) as f:
        return {name: float(value) for name, value in (line.split() for line in f if line.strip())}


# The cases of call_bench.m, in the order of the table, with their labels.
CALL_CASES = [("velquin", "`velquin`, the native entry (the package)"),
              ("velquinexp", "`velquinexp`, the native entry (the package)"),
              ("mex_velquin", "`velquin.mex` (the release zip)"),
              ("mex_velquinexp", "`velquinexp.mex` (the release zip)"),
              ("octave_floor", "oct-file floor"),
              ("mex_floor", "MEX floor"),
              ("copy", "`Y = X * 1`")]


def call_tables(call_txt):
    """The tables of call_bench.m's results: the largest stack against Y = X * 1,
    the small stacks against the floors."""
    calls = {}
    with open(call_txt) as f:
        for line in f:
            if line.strip():
                blocks, name, seconds = line.split()
                calls[(int(blocks), name)] = float(seconds)
    largest = max(blocks for blocks, _ in calls)
    copy = calls[(largest, "copy")]
    lines = ["",
             f"GNU Octave, one call on {largest:.0e} blocks: ns per block and time over `Y = X * 1`,",
             "best of interleaved rounds, single thread. The floors are modules of each kind that",
             "make the same host calls and copy X into Y:",
             "",
             "| | ns per block | over X * 1 |",
             "|---|---|---|"]
    for name, label in CALL_CASES:
        t = calls[(largest, name)]
        lines.append(f"| {label} | {t / largest * 1e9:.1f} | {t / copy:.2f}x |")
    small_sizes = sorted(blocks for blocks, name in calls if name == "copy" and blocks < largest)
    lines += ["",
              "GNU Octave, one call on small stacks: us per call, and in parentheses time over the",
              "floor of the same kind; `numel(X)` is what calling any function costs:",
              "",
              "| blocks | velquin | velquinexp | oct-file floor | MEX velquin | MEX floor | Y = X * 1 | numel(X) |",
              "|---|---|---|---|---|---|---|---|"]
    for blocks in small_sizes:
        t = {name: calls[(blocks, name)] * 1e6 for name in [n for n, _ in CALL_CASES] + ["call"]}
        lines.append(f"| {blocks} | {t['velquin']:.2f} ({t['velquin'] / t['octave_floor']:.2f}x) | "
                     f"{t['velquinexp']:.2f} ({t['velquinexp'] / t['octave_floor']:.2f}x) | "
                     f"{t['octave_floor']:.2f} | "
                     f"{t['mex_velquin']:.2f} ({t['mex_velquin'] / t['mex_floor']:.2f}x) | "
                     f"{t['mex_floor']:.2f} | {t['copy']:.2f} | {t['call']:.2f} |")
    return lines


def main():
    kernel_json, octave_txt, octave_exp_txt, call_txt, table_md, chart_png = sys.argv[1:7]
    times = kernel_times(kernel_json, small=False)
    small = kernel_times(kernel_json, small=True)
    octave = octave_times(octave_txt)
    octave_exp = octave_times(octave_exp_txt)
    lines = ["ns per block, best of 10 interleaved repetitions, single thread, warm buffers;",
             "in parentheses: speed-up over the scalar C-library reference / time over memcpy.",
             ""] + path_table(times, "")

    paths = [name.split("/", 1)[1] for name, _ in cases(times) if name.startswith("path/")]
    lines += ["",
              "Stacks made only of blocks the closed form does not serve, and of a I blocks,",
              "T = 1e5: ns per block and, in parentheses, time over the ordinary stack on the",
              "same path.",
              "",
              "| | ordinary | moderate (ratios 2^11..2^39) | careful (scaled past 10^140, ratios past 10^13) | isotropic (a I) |",
              "|---|---|---|---|---|"]
    for path in paths:
        ordinary = times.get((f"path/{path}", 100000))
        cells = [f"{ordinary:.1f}" if ordinary else "n/a"]
        for kind in ("moderate", "careful", "isotropic"):
            t = times.get((f"{kind}/{path}", 100000))
            cells.append(f"{t:.1f} ({t / ordinary:.2f}x)" if t and ordinary else "n/a")
        lines.append(f"| {path} | " + " | ".join(cells) + " |")

    lines += ["",
              "GNU Octave, 2e6 blocks (best of several runs):",
              ""] + octave_table(octave, "velquin", "logm")

    lines += ["",
              "The exponential, velquinexp: ns per block on symmetric blocks with eigenvalues in",
              "[-4, 4], best of 10 interleaved repetitions; in parentheses: speed-up over the scalar",
              "C-library reference (its exp) / time over memcpy.",
              ""] + path_table(times, "exp/")
    lines += ["",
              "The exponential's careful blocks (an eigenvalue past 709.8 or below -708.4), T = 1e5:",
              "ns per block and, in parentheses, time over the ordinary stack on the same path.",
              "",
              "| | ordinary | careful |",
              "|---|---|---|"]
    for path in paths:
        ordinary, careful = times.get((f"exp/path/{path}", 100000)), times.get((f"exp/careful/{path}", 100000))
        if ordinary and careful:
            lines.append(f"| {path} | {ordinary:.1f} | {careful:.1f} ({careful / ordinary:.2f}x) |")
    lines += ["",
              "GNU Octave, velquinexp, 2e6 blocks (best of several runs):",
              ""] + octave_table(octave_exp, "velquinexp", "expm")

    small_sizes = sorted({size for _, size in small})
    lines += ["",
              "Small stacks, the kernel alone: ns per call, best of the repetitions:",
              "",
              "| blocks | " + " | ".join(label for _, label in cases(small)) + " |",
              "|---|" + "---|" * len(cases(small))]
    for size in small_sizes:
        cells = [f"{small[(name, size)]:.0f}" if (name, size) in small else "n/a"
                 for name, _ in cases(small)]
        lines.append(f"| {size} | " + " | ".join(cells) + " |")

    lines += call_tables(call_txt)

    with open(table_md, "w") as f:
        f.write("\n".join(lines) + "\n")

    # Chart: ns per block for each case, one cluster per stack size, log scale.
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "times.dat")
        with open(data, "w") as f:
            f.write("# case " + " ".join(str(s) for s in SIZES) + "\n")
            for name, label in cases(times):
                row = [times.get((name, size), float("nan")) for size in SIZES]
                f.write('"' + label + '" ' + " ".join(f"{t:.3f}" for t in row) + "\n")
        script = f"""
set terminal pngcairo size 1000,520 font ',11'
set output '{chart_png}'
set title 'velquin kernel: ns per block (lower is better), single thread'
set style data histogram
set style histogram cluster gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set yrange [1:*]
set ylabel 'ns per block (log scale)'
set grid ytics
set key top left
set xtics rotate by -20
plot '{data}' using 2:xtic(1) title 'T = 1e3', '' using 3 title 'T = 1e5', '' using 4 title 'T = 2e6'
"""
        subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
