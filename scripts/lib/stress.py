"""Runs the end-to-end tests of a build several times side by side, under
an added CPU load, and tallies the results test file by test file: what
scripts/stress prints. A test that fails here fails by chance somewhere.

    stress.py BUILD TIMES JOBS LOAD [PATTERN]

BUILD is a configured and built folder (build-sanitize, say). TIMES runs
of its CTest entries labelled e2e (those matching PATTERN, a CTest -R
expression, when given) go side by side, JOBS test processes at a time in
all, while stress-ng keeps LOAD more processes busy on the CPU. Each run's
results come from its JUnit file. Exit status 0 when every entry passed
every time.
"""

import collections
import os
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree


def run_all(build, times, jobs, pattern, scratch):
    """Runs them, at most JOBS test processes at a time in all: as many
    runs side by side as there are jobs for (each run taking its share),
    the next starting as one ends. The paths of their JUnit files."""
    at_once = min(times, jobs)
    per_run = max(1, jobs // at_once)
    waiting = list(range(times))
    running = []
    junits = []
    while waiting or running:
        while waiting and len(running) < at_once:
            run = waiting.pop(0)
            junit = os.path.join(scratch, "run-%d.xml" % run)
            argv = ["ctest", "--test-dir", build, "-L", "e2e", "-j", str(per_run),
                    "--output-junit", junit]
            if pattern:
                argv += ["-R", pattern]
            log = open(os.path.join(scratch, "run-%d.log" % run), "w")
            running.append((subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT), log))
            junits.append(junit)
        process, log = running.pop(0)
        process.wait()
        log.close()
    return junits


def results(junit):
    """[(test name, passed, seconds, output)] of one run."""
    found = []
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        failed = case.find("failure") is not None or case.find("error") is not None
        output = case.findtext("system-out") or ""
        found.append((case.get("name"), not failed, float(case.get("time") or 0), output))
    return found


def file_of(name):
    """e2e.test_panel.PanelScripts -> e2e.test_panel; other entries as they are."""
    parts = name.split(".")
    return ".".join(parts[:2]) if parts[0] == "e2e" else name


def main(argv):
    if len(argv) in (2,) and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) not in (5, 6) or not all(value.isdigit() and int(value) > 0
                                           for value in argv[2:5]):
        print("stress.py: usage: stress.py BUILD TIMES JOBS LOAD [PATTERN]", file=sys.stderr)
        return 2
    build, times, jobs, load = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
    pattern = argv[5] if len(argv) == 6 else ""
    if not os.path.isfile(os.path.join(build, "CTestTestfile.cmake")):
        print("stress.py: %s is no built CTest folder" % build, file=sys.stderr)
        return 1
    scratch = tempfile.mkdtemp(prefix="plasticarium-stress-")
    print("==> %d runs of the end-to-end tests of %s side by side, %d test processes at a "
          "time, beside stress-ng --cpu %d (logs in %s)" % (times, build, jobs, load, scratch),
          flush=True)
    loader = subprocess.Popen(["stress-ng", "--cpu", str(load), "--quiet"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started = time.monotonic()
    try:
        junits = run_all(build, times, jobs, pattern, scratch)
    finally:
        loader.terminate()
        loader.wait()
    elapsed = time.monotonic() - started

    tally = collections.OrderedDict()
    failures = []
    for run, junit in enumerate(junits):
        if not os.path.exists(junit):
            failures.append(("run %d" % run, "wrote no results (see its log)"))
            continue
        for name, passed, seconds, output in results(junit):
            entry = tally.setdefault(file_of(name), {"runs": 0, "passed": 0, "slowest": 0.0,
                                                    "entries": set()})
            entry["runs"] += 1
            entry["passed"] += passed
            entry["entries"].add(name)
            entry["slowest"] = max(entry["slowest"], seconds)
            if not passed:
                failures.append((name, output[-3000:]))
    print("%-32s %8s %7s %7s %12s" % ("test file", "entries", "runs", "passed",
                                      "slowest (s)"))
    for name in sorted(tally):
        entry = tally[name]
        print("%-32s %8d %7d %7d %12.1f" % (name, len(entry["entries"]), entry["runs"],
                                            entry["passed"], entry["slowest"]))
    total = sum(entry["runs"] for entry in tally.values())
    passed = sum(entry["passed"] for entry in tally.values())
    print("==> %d of %d entry runs passed in %.0f s" % (passed, total, elapsed))
    for name, output in failures:
        print("\n--- FAILED: %s\n%s" % (name, output))
    return 0 if not failures and total else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
