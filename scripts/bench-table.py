#!/usr/bin/env python3
"""Runs every benchmark program in build/bin and prints one table.

A figure X and its anchor X_anchor are two benchmarks of one program, so both
are measured in the same run; the ratio is X / anchor. Each program runs its
benchmarks --repetitions times (default 3) and the table shows medians. A
benchmark labelled "counters" is a figure of its counters only (memory, for
instance); otherwise its time is a figure too. Counters that a figure and its
anchor both report are compared as well; the figure's other counters are shown
beside it. The machine may be shared: compare ratios, not times, between runs.

usage: scripts/bench-table.py [--bin build/bin] [--repetitions 3] [--filter REGEX]
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

SKIP_COUNTERS = {"iterations", "real_time", "cpu_time", "repetitions", "repetition_index", "threads"}


def run_program(path, repetitions, name_filter):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [path, "--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true",
                "--benchmark_out=" + out.name, "--benchmark_out_format=json"]
        if name_filter:
            args.append("--benchmark_filter=" + name_filter)
        result = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            print("%s failed: %s" % (os.path.basename(path), result.stderr.strip()[-400:]), file=sys.stderr)
        try:
            with open(out.name) as f:
                return json.load(f).get("benchmarks", [])
        except (OSError, ValueError):
            return []


def medians(entries):
    found = {}
    for e in entries:
        if e.get("run_type") == "aggregate" and e.get("aggregate_name") != "median":
            continue
        if e.get("error_occurred"):
            found[e["run_name"]] = {"error": e.get("error_message", "error")}
            continue
        found[e.get("run_name", e["name"])] = e
    return found


def counters(entry):
    return {k: v for k, v in entry.items()
            if isinstance(v, (int, float)) and not isinstance(v, bool) and k not in SKIP_COUNTERS
            and k not in ("family_index", "per_family_instance_index", "iterations")}


def number(value):
    return "%.3g" % value if abs(value) < 1000 else "{:,.0f}".format(value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin"))
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--filter", default="")
    options = parser.parse_args()

    rows = []
    for path in sorted(glob.glob(os.path.join(options.bin, "bench_*"))):
        if not os.access(path, os.X_OK) or os.path.isdir(path):
            continue
        program = os.path.basename(path)[len("bench_"):]
        print("running %s ..." % program, file=sys.stderr)
        results = medians(run_program(path, options.repetitions, options.filter))
        for name, entry in results.items():
            if name.endswith("_anchor") or re.search(r"_anchor/", name):
                continue
            anchor = results.get(re.sub(r"^([^/]+)", r"\1_anchor", name, count=1))
            rows.extend(figure_rows(program, name, entry, anchor))

    print("| figure | value | anchor (same run) | ratio | beside it |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| %s |" % " | ".join(row))


def figure_rows(program, name, entry, anchor):
    shown = re.sub(r"/(real|manual)_time$", "", name)
    title = "%s: %s" % (program, shown[3:] if shown.startswith("BM_") else shown)
    if "error" in entry:
        return [[title, "error: " + entry["error"], "", "", ""]]
    if anchor is not None and "error" in anchor:
        anchor = None
    mine = counters(entry)
    theirs = counters(anchor) if anchor else {}
    shared = [k for k in mine if k in theirs]
    beside = ", ".join("%s %s" % (k, number(v)) for k, v in mine.items() if k not in shared)
    if entry.get("label"):
        beside = (entry["label"] + "; " + beside) if beside else entry["label"]
    rows = []
    if entry.get("label") != "counters":
        unit = entry.get("time_unit", "ns")
        value = "%s %s" % (number(entry["real_time"]), unit)
        if anchor:
            ratio = entry["real_time"] / anchor["real_time"] if anchor["real_time"] else float("inf")
            rows.append([title, value, "%s %s" % (number(anchor["real_time"]), anchor.get("time_unit", "ns")),
                         "%.2fx" % ratio, beside])
        else:
            rows.append([title, value, "—", "—", beside])
        beside = ""
    for k in shared:
        ratio = mine[k] / theirs[k] if theirs[k] else float("inf")
        rows.append(["%s %s" % (title, k), number(mine[k]), number(theirs[k]), "%.2fx" % ratio, beside])
        beside = ""
    if not rows:
        rows.append([title, "", "—", "—", beside])
    return rows


if __name__ == "__main__":
    main()
