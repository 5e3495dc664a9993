#!/usr/bin/env python3
"""Writes docs/performance.md from the JSON output of the *_bench programs (Python 3 standard library only).

Input: a manifest of "<json file>\t<command>" lines (scripts/bench.sh writes it), the build folder (for the
compiler and the build type) and the goals file. Conventions it relies on:

- A benchmark is named <work>/<impl>[/<args>]; impl "ours" is this project's code, any other impl is a
  reference. Google Benchmark inserts "real_time" or "manual_time" into the name of a benchmark that asked
  for it; those parts are dropped from <args>.
- The figure of a benchmark is the median over its repetitions. It is the real (wall-clock) time when the
  benchmark asked for real or manual time (threaded and network benchmarks), else the CPU time of the
  benchmark's thread.
- Ratio = ours / reference, for the same <work> and <args>.
- Counters (user counters such as p99_us, lock_ns, solved) are shown beside the times, as medians too.
"""

import argparse
import datetime
import json
import os
import platform
import re
import subprocess
from collections import OrderedDict

STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time",
    "cpu_time", "time_unit", "error_occurred", "error_message", "label",
}
TIME_BASIS_PARTS = {"real_time", "manual_time"}
NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class Figure:
    """The median of one benchmark: where it came from, its time in ns and its counters."""

    def __init__(self, program, entry, cv_entry):
        self.program = program
        parts = entry["run_name"].split("/")
        self.wall = any(p in TIME_BASIS_PARTS for p in parts)
        parts = [p for p in parts if p not in TIME_BASIS_PARTS]
        self.name = "/".join(parts)
        self.work = parts[0]
        self.impl = parts[1] if len(parts) > 1 else "ours"
        self.args = "/".join(parts[2:])
        scale = NS_PER_UNIT[entry.get("time_unit", "ns")]
        key = "real_time" if self.wall else "cpu_time"
        self.ns = entry[key] * scale
        self.cv = cv_entry[key] if cv_entry else None
        self.counters = OrderedDict((k, v) for k, v in entry.items() if k not in STANDARD_FIELDS)
        self.error = entry.get("error_message") if entry.get("error_occurred") else None
        # Registration order within the program, whatever order the interleaved run took.
        self.order = (entry.get("family_index", 0), entry.get("per_family_instance_index", 0))


def load_figures(manifest):
    """Figures in program order, and the commands and contexts by program."""
    figures, commands, contexts = [], OrderedDict(), []
    with open(manifest, encoding="utf-8") as lines:
        for line in lines:
            if not line.strip():
                continue
            path, command = line.rstrip("\n").split("\t", 1)
            program = os.path.basename(path)[: -len(".json")]
            commands[program] = command
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
            contexts.append(data.get("context", {}))
            runs = data.get("benchmarks", [])
            cvs = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "cv"}
            medians = [r for r in runs if r.get("aggregate_name") == "median"]
            if not medians:  # a single repetition reports its one run
                medians = [dict(r, run_name=r.get("run_name", r["name"])) for r in runs if r.get("run_type") == "iteration"]
            ran = [Figure(program, entry, cvs.get(entry["run_name"])) for entry in medians]
            figures += sorted(ran, key=lambda f: f.order)
    return figures, commands, contexts


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def format_number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        return str(value)
    if value == 0:
        return "0"
    if abs(value) >= 1e6 or abs(value) < 1e-3:
        return f"{value:.3g}"
    return f"{value:.4g}"


def format_counters(counters):
    return ", ".join(f"{k} {format_number(v)}" for k, v in counters.items())


def value_of(figure, counter):
    if counter is None:
        return figure.ns
    return figure.counters.get(counter)


def format_value(value, counter):
    return format_time(value) if counter is None else format_number(value)


def comparisons(figures):
    """(ours, reference) pairs of the same work and args, in the order the references appear."""
    ours = {(f.work, f.args): f for f in figures if f.impl == "ours"}
    return [(ours[(f.work, f.args)], f) for f in figures if f.impl != "ours" and (f.work, f.args) in ours]


def evaluate_goals(goals, figures):
    """One row per goal and matching argument set: what it compares, the figures, the verdict."""
    rows = []
    pairs = comparisons(figures)
    for goal in goals:
        counter = goal.get("counter")
        matched = False
        if "max_ratio" in goal:
            for ours, ref in pairs:
                if ours.work != goal["work"] or ref.impl != goal["reference"]:
                    continue
                if "args" in goal and ours.args != goal["args"]:
                    continue
                a, b = value_of(ours, counter), value_of(ref, counter)
                if a is None or b is None or b == 0:
                    continue
                matched = True
                ratio = a / b
                rows.append({
                    "what": f"`{ours.name}` / `{ref.name}`" + (f" ({counter})" if counter else ""),
                    "figures": f"{format_value(a, counter)} / {format_value(b, counter)}",
                    "value": f"{ratio:.2f}",
                    "goal": f"≤ {goal['max_ratio']}",
                    "met": ratio <= goal["max_ratio"],
                    "bound": goal.get("bound", ""),
                })
        else:
            for f in figures:
                if f.work != goal["work"] or f.impl != goal.get("impl", "ours"):
                    continue
                if "args" in goal and f.args != goal["args"]:
                    continue
                value = value_of(f, counter)
                if value is None:
                    continue
                matched = True
                met = ("max_value" not in goal or value <= goal["max_value"]) and (
                    "min_value" not in goal or value >= goal["min_value"])
                bound_value = goal["max_value"] if "max_value" in goal else goal["min_value"]
                limit = ("≤ " if "max_value" in goal else "≥ ") + format_value(bound_value, counter)
                rows.append({
                    "what": f"`{f.name}`" + (f" ({counter})" if counter else ""),
                    "figures": format_value(value, counter),
                    "value": format_value(value, counter),
                    "goal": limit,
                    "met": met,
                    "bound": goal.get("bound", ""),
                })
        if not matched:
            rows.append({"what": f"`{goal['work']}`", "figures": "not measured in this run", "value": "",
                         "goal": "", "met": None, "bound": ""})
    return rows


def cmake_cache(build):
    values = {}
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                m = re.match(r"^([A-Za-z_]+):[A-Z]+=(.*)$", line.strip())
                if m:
                    values[m.group(1)] = m.group(2)
    except OSError:
        pass
    return values


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def compiler(cache):
    path = cache.get("CMAKE_CXX_COMPILER", "c++")
    try:
        out = subprocess.run([path, "--version"], capture_output=True, text=True, check=False).stdout
        return out.splitlines()[0] if out else path
    except OSError:
        return path


def machine_section(build, contexts):
    cache = cmake_cache(build)
    loads = [c["load_avg"][0] for c in contexts if c.get("load_avg")]
    library_types = sorted({c.get("library_build_type", "?") for c in contexts})
    date = contexts[0].get("date") if contexts else datetime.datetime.now(datetime.timezone.utc).isoformat()
    lines = [
        "## Machine",
        "",
        f"- CPU: {cpu_model()}, {os.cpu_count()} cores",
        f"- Compiler: {compiler(cache)}",
        f"- Build type: {cache.get('CMAKE_BUILD_TYPE', '?')} (preset `default`); Google Benchmark library "
        f"built as {', '.join(library_types)} (Debian's package; it times, it does not run the measured code)",
        f"- Date: {date}",
    ]
    if loads:
        lines.append(
            f"- Load: one-minute load average {min(loads):.1f} to {max(loads):.1f} when the programs started, on "
            f"{os.cpu_count()} cores. The machine is shared, so absolute times vary from run to run; the "
            "benchmarks of one program run interleaved in random order, so the ratios within one run compare "
            "like with like. CPU times (of the benchmark's thread) are used wherever possible because they "
            "count less of the other load than wall-clock times do.")
    return lines


def goals_section(rows):
    lines = ["## Goals", "", "| Comparison | Medians | Value | Goal | |", "|---|---|---|---|---|"]
    for r in rows:
        verdict = "—" if r["met"] is None else ("met" if r["met"] else "**missed**")
        lines.append(f"| {r['what']} | {r['figures']} | {r['value']} | {r['goal']} | {verdict} |")
    bounds = [r for r in rows if r["met"] is False and r["bound"]]
    if bounds:
        lines += ["", "What bounds the missed ones:", ""]
        lines += [f"- {r['what']}: {r['bound']}." for r in bounds]
    return lines


def comparisons_section(figures):
    lines = ["## Comparisons", "", "Ratio = ours / reference on the medians.", "",
             "| Work | Args | Ours | Reference | Reference median | Ratio |", "|---|---|---|---|---|---|"]
    for ours, ref in comparisons(figures):
        ratio = ours.ns / ref.ns if ref.ns else float("nan")
        lines.append(f"| `{ours.work}` | {ours.args or ''} | {format_time(ours.ns)} | {ref.impl} | "
                     f"{format_time(ref.ns)} | {ratio:.2f} |")
    return lines


def figures_section(figures, commands):
    lines = ["## Every figure", "",
             "Median over the repetitions; time basis CPU (of the benchmark's thread) or wall; cv is the "
             "coefficient of variation of the repetitions.", ""]
    for program, command in commands.items():
        lines += [f"### {program}", "", f"`{command}`", "",
                  "| Benchmark | Median | Basis | cv | Counters |", "|---|---|---|---|---|"]
        for f in (f for f in figures if f.program == program):
            cv = f"{f.cv * 100:.1f} %" if f.cv is not None else ""
            shown = f"error: {f.error}" if f.error else format_counters(f.counters)
            lines.append(f"| `{f.name}` | {format_time(f.ns)} | {'wall' if f.wall else 'CPU'} | {cv} | {shown} |")
        lines.append("")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--goals", required=True)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()

    figures, commands, contexts = load_figures(options.manifest)
    with open(options.goals, encoding="utf-8") as f:
        goals = json.load(f)["goals"]
    lines = [
        "# Performance",
        "",
        "Written by `scripts/bench.sh` (which runs every `*_bench` program under `build/default/bench/` with 10 "
        "repetitions in random interleaving) through `tools/bench-report/bench_report.py`; do not edit by hand. "
        "Benchmarks are named `<work>/<impl>[/<args>]`, `ours` being this project's code. The command of each "
        "figure is given above its program's table; add `--benchmark_filter='^<name>$'` to run one figure. "
        "The goals are in `tools/bench-report/goals.json`.",
        "",
    ]
    lines += machine_section(options.build, contexts) + [""]
    lines += goals_section(evaluate_goals(goals, figures)) + [""]
    lines += comparisons_section(figures) + [""]
    lines += figures_section(figures, commands)
    with open(options.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
