"""plasticarium-bench: the frame time and reply latency of the real viewer,
per mode and model, driven over its control link; also the fixed workload
for profiling it, and the census of its heap allocations under valgrind.

Run it as scripts/bench does: PYTHONPATH=tools python3 -m bench [options]
(--help lists them).
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

import harness

from . import callgrind, census, report
from .cases import BRACKET, QUICK_CENSUS, all_cases, chosen_cases
from .driving import BenchError, Viewer
from .hub_flood import print_hub_flood, run_hub_flood
from .hub_latency import HUB_VIEWER_PORT, print_hub_latency, run_hub_latency
from .pictures import print_pictures, run_pictures
from .timing import Settings, run_timings
from .variants import quit_all, start_all, variants

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Exit status of a census that found allocations beyond the message buffers.
CENSUS_MISMATCH = 3


def positive(text):
    try:
        value = int(text)
    except ValueError:
        value = 0
    if not 0 < value <= 100000:
        raise argparse.ArgumentTypeError("needs a positive number")
    return value


def parse_options(argv):
    parser = argparse.ArgumentParser(
        prog="plasticarium-bench",
        description="Starts the viewer (under an Xvfb of its own when DISPLAY is unset), drives "
        "it over TCP port 55555 from a private network namespace when the system allows one, "
        "and measures the frame time and the status-query round trip of every mode; beside it, "
        "in the same rounds, the floor (plasticarium-floor: the same frame from static vertex "
        "buffers), the viewer without its heap settings and with the general fragment shader, "
        "and the idle CPU and round trip of both loops (with and without --sleep-when-idle).")
    add = parser.add_argument
    add("--rounds", type=positive, help="rounds; every case once per round (7)")
    add("--burst", type=positive, help="status queries per burst, even (40)")
    add("--singles", type=positive,
        help="single round-trip queries per case and round, even (4)")
    add("--bracket", type=positive, help="twist passes per bracket (40)")
    add("--quick", action="store_true",
        help="2 rounds of small bursts, or a census of 7 cases with few passes: a check that "
        "it all runs")
    add("--output", default=os.path.join(ROOT, "docs", "performance.md"),
        help="Markdown report (default: docs/performance.md of the source)")
    add("--no-output", action="store_true", help="write no Markdown report")
    add("--viewer", default=os.environ.get("PLASTICARIUM_VIEWER")
        or os.path.join(ROOT, "build", "bin", "plasticarium"),
        help="the viewer (default: PLASTICARIUM_VIEWER, else build/bin/plasticarium of the "
        "source)")
    add("--floor", default=None,
        help="the floor program (default: plasticarium-floor beside the viewer)")
    add("--viewer-only", action="store_true",
        help="time the viewer alone: no floor, no A/B of the viewer's changes, no idle figures")
    add("--case", action="append", default=[], metavar="NAME",
        help="only the cases NAME names (a shell pattern such as 'ffd*/cube-*'; repeatable); "
        "with --frames exactly one case, for a profile")
    add("--census", action="store_true",
        help="count heap allocations per pass under valgrind instead of timing")
    add("--frames", type=positive, default=0,
        help="with --case: bring the viewer to the case, answer N queries, quit: a fixed "
        "workload to profile")
    add("--warmup", type=positive, default=30,
        help="with --frames: passes drawn before the measured ones (30)")
    add("--on-settled", default="", metavar="CMD",
        help="with --frames: run CMD (%%p: the viewer's pid) after the warm-up")
    add("--on-done", default="", metavar="CMD", help="with --frames: run CMD after the passes")
    add("--wrap", default="", metavar="CMD", help="start the viewer under CMD (e.g. valgrind)")
    add("--env", action="append", default=[], metavar="NAME=VALUE",
        help="extra environment for the viewer (repeatable)")
    add("--start-timeout", type=positive, default=60,
        help="seconds to wait for the viewer to listen (60; ten times as long under --wrap "
        "or --census)")
    add("--no-namespace", action="store_true",
        help="stay on the host's network (the port must be free)")
    add("--xvfb", action="store_true", help="use an Xvfb of its own even when DISPLAY is set")
    add("--hub", action="store_true",
        help="measure the status-query round trip straight to the viewer against the same "
        "through plasticarium-hub to a second viewer beside it, in turns (the cases that "
        "reply; --rounds, --singles), then a quiet client's round trip through the hub beside "
        "0, 1 and 4 clients that flood it, in ms and in the viewer's frames, and the hub's "
        "peak memory; prints medians and p99, writes no report")
    add("--pictures", action="store_true",
        help="measure the time from a picture request to its PNG bytes, straight to a viewer "
        "(the Python library's Viewer.picture: its proof that the change is drawn, then "
        "plasticarium-export) and through plasticarium-hub (its picture request on the "
        "watch), at 600x360 and 1920x1080, each after a change (21 pictures a row, 5 with "
        "--quick); prints medians, p99 and ratios, writes no report")
    add("--export-program", default=os.environ.get("PLASTICARIUM_EXPORT")
        or os.path.join(ROOT, "build", "bin", "plasticarium-export"),
        help="with --pictures: the exporter (default: PLASTICARIUM_EXPORT, else "
        "build/bin/plasticarium-export of the source)")
    add("--sleep-when-idle", action="store_true",
        help="start the viewer with --sleep-when-idle, as the desktop launcher does (a message "
        "wakes it; it draws only after a change)")
    add("--hub-program", default=os.environ.get("PLASTICARIUM_HUB")
        or os.path.join(ROOT, "build", "bin", "plasticarium-hub"),
        help="with --hub or --pictures: the hub (default: PLASTICARIUM_HUB, else "
        "build/bin/plasticarium-hub of the source)")
    add("--callgrind-summary", metavar="FILE",
        help="print a callgrind profile of the viewer by object, per frame")
    options = parser.parse_args(argv)
    options.settings = Settings()
    options.census_settings = census.Settings()
    if options.quick:
        options.settings.quick()
        options.census_settings.quick()
    for name in ("rounds", "burst", "singles", "bracket"):
        if getattr(options, name) is not None:
            setattr(options.settings, name, getattr(options, name))
    if options.settings.burst < 2 or options.settings.burst % 2:
        parser.error("--burst must be even and at least 2: queries in taper and bend switch "
                     "the parameter")
    if options.settings.singles % 2:
        parser.error("--singles must be even: queries in taper and bend switch the parameter")
    if options.frames and len(options.case) != 1:
        parser.error("--frames needs one --case")
    if options.hub and (options.frames or options.census or options.wrap):
        parser.error("--hub times the links alone: not with --frames, --census or --wrap")
    if options.pictures and (options.hub or options.frames or options.census or options.wrap):
        parser.error("--pictures times the pictures alone: not with --hub, --frames, --census "
                     "or --wrap")
    if options.hub and options.singles is None:
        # Single queries are all it measures: enough of them for a median.
        options.settings.singles = 4 if options.quick else 16
    for entry in options.env:
        if "=" not in entry or entry.startswith("="):
            parser.error("--env needs NAME=VALUE")
    options.viewer = os.path.abspath(options.viewer)
    options.floor = os.path.abspath(options.floor or os.path.join(os.path.dirname(options.viewer),
                                                                  "plasticarium-floor"))
    options.command_line = " ".join(["plasticarium-bench"] + [shlex.quote(a) for a in argv])
    return options


def progress(text):
    """A progress line on standard error; it rewrites itself on a terminal."""
    if sys.stderr.isatty():
        sys.stderr.write("\r\033[K" + text)
    else:
        sys.stderr.write(text + "\n")
    sys.stderr.flush()


def end_progress():
    if sys.stderr.isatty():
        sys.stderr.write("\n")


def run_hook(command, pid):
    if command:
        argv = [word.replace("%p", str(pid)) for word in shlex.split(command)]
        if subprocess.run(argv).returncode != 0:
            raise BenchError("the command %s failed" % command)


def profile_workload(viewer, case, options):
    """The fixed workload of --frames: the case, warm-up passes (which
    compile its shader variants), then the measured ones between the hooks."""
    progress("profile workload: " + case.name)
    viewer.settle_into(case)
    viewer.drive(case, options.warmup)
    if case.method == BRACKET:
        viewer.settle_into(case)
    run_hook(options.on_settled, viewer.pid)
    viewer.drive(case, options.frames)
    run_hook(options.on_done, viewer.pid)
    end_progress()
    print("drove %d passes of %s" % (options.frames, case.name))


def viewer_args(options):
    return ["--sleep-when-idle"] if options.sleep_when_idle else []


def measure_hub(direct, env, cases, options, timeout):
    """--hub: a second viewer with the hub in front of it, timed in turns
    with the first."""
    for port in range(HUB_VIEWER_PORT, HUB_VIEWER_PORT + 3):
        if harness.port_taken(port):
            raise BenchError("port %d is taken (the second viewer and its hub use %d ... %d)"
                             % (port, HUB_VIEWER_PORT, HUB_VIEWER_PORT + 2))
    progress("starting a second viewer on %d, and plasticarium-hub in front of it"
             % HUB_VIEWER_PORT)
    # A display of its own: a window hidden by the other viewer's would skip
    # its drawing and answer at once.
    own_display = harness.Display()
    try:
        hubbed = Viewer(options.viewer, own_display, env, [], timeout,
                        options.settings.reply_timeout, port=HUB_VIEWER_PORT,
                        hub=options.hub_program, args=viewer_args(options))
        try:
            results = run_hub_latency(direct, hubbed, cases, options.settings, progress)
            queries = 40 if options.quick else 400
            floods, peak_kb = run_hub_flood(hubbed, HUB_VIEWER_PORT, queries, progress)
            end_progress()
            print_hub_latency(results, options.settings)
            print_hub_flood(floods, peak_kb, queries)
        finally:
            exit_status = hubbed.quit(timeout)
    finally:
        own_display.close()
    if exit_status != 0:
        print("plasticarium-bench: the viewer behind the hub ended with status %s after the "
              "quit message" % exit_status, file=sys.stderr)
        return 1
    return 0


def main(argv):
    options = parse_options(argv)
    if options.callgrind_summary:
        text = callgrind.summary(options.callgrind_summary)
        if text is None:
            print("plasticarium-bench: %s holds no frame of the viewer"
                  % options.callgrind_summary, file=sys.stderr)
            return 1
        print(text)
        return 0
    cases = chosen_cases(options.case or (list(QUICK_CENSUS) if options.census and options.quick
                                          else []))
    if not cases or (options.frames and len(cases) != 1):
        raise BenchError("--case %s names %s; the cases are: %s" % (
            " ".join(options.case), "no case" if not cases else "%d cases" % len(cases),
            " ".join(c.name for c in all_cases())))
    if not os.access(options.viewer, os.X_OK):
        raise BenchError("no viewer at %s (build it, or name it with --viewer)" % options.viewer)
    if options.pictures:
        for program, option in ((options.hub_program, "--hub-program"),
                                (options.export_program, "--export-program")):
            if not os.access(program, os.X_OK):
                raise BenchError("no %s (build it, or name it with %s)" % (program, option))
    if options.hub and not os.access(options.hub_program, os.X_OK):
        raise BenchError("no hub at %s (build it, or name it with --hub-program)"
                         % options.hub_program)

    if not options.no_namespace:
        harness.reexec_isolated()
    if harness.port_taken():
        why = "port 55555 is taken"
        if not harness.in_private_network():
            why += (" on this network; stop whatever listens there"
                    + (", or leave out --no-namespace" if options.no_namespace
                       else ", or run where namespaces are allowed (unshare -n)"))
        raise BenchError(why)

    if options.pictures:
        count = 5 if options.quick else 21
        results = run_pictures(options.viewer, options.hub_program, options.export_program,
                               count, progress)
        end_progress()
        print_pictures(results, count)
        return 0

    settings = options.settings
    census_settings = options.census_settings

    env = dict(entry.split("=", 1) for entry in options.env)
    wrapper = shlex.split(options.wrap)
    if wrapper and not shutil.which(wrapper[0]):
        raise BenchError("no %s on PATH for --wrap" % wrapper[0])
    # The floor and the A/B belong to the timing run; a profile or a census
    # is of the viewer alone.
    chosen = variants(options.viewer, options.floor,
                      options.viewer_only or options.census or bool(options.frames)
                      or options.hub or options.sleep_when_idle, viewer_args(options))
    if options.census:
        for tool in ("valgrind", "callgrind_control"):
            if not shutil.which(tool):
                raise BenchError("the census needs %s (Debian package valgrind)" % tool)
    scratch = tempfile.mkdtemp(prefix="plasticarium-bench-")
    if options.census:
        out_file = os.path.join(scratch, "census.callgrind")
        wrapper = census.wrapper(out_file, os.path.join(scratch, "valgrind.log"))
        # llvmpipe rasterises on the main thread: one count holds the frame.
        env.setdefault("LP_NUM_THREADS", "0")

    if os.environ.get("DISPLAY") and not options.xvfb:
        display = harness.Display(name=os.environ["DISPLAY"])
    else:
        progress("starting Xvfb")
        display = harness.Display()
    try:
        # Under valgrind everything takes tens of times as long.
        slow = 10 if wrapper else 1
        timeout = options.start_timeout * slow
        status = 0
        try:
            start_all(chosen, display, env, wrapper, timeout, settings.reply_timeout * slow,
                      scratch, progress)
            viewer = chosen[0].viewer
            if options.hub:
                status = measure_hub(viewer, env, cases, options, timeout)
            elif options.frames:
                profile_workload(viewer, cases[0], options)
            elif options.census:
                dumps = census.Dumps(viewer.pid, out_file)
                results = census.run_census(viewer, dumps, cases, census_settings, progress)
                end_progress()
                census.print_census(results)
                if not census.census_holds(results):
                    print("\nThe viewer's own code allocated where it should not "
                          "(rows marked above).")
                    status = CENSUS_MISMATCH
            else:
                facts = report.machine_facts(display, options.viewer, ROOT,
                                             harness.in_private_network())
                server = display.server.pid if display.server else None
                results, idles = run_timings(chosen, cases, settings, progress, display, server)
                end_progress()
                report.print_timings(results, idles, facts, settings)
                if not options.no_output:
                    report.write_between_markers(options.output, report.timings_markdown(
                        results, idles, facts, settings, options.command_line))
                    print("\nwritten to %s" % options.output)
        finally:
            for label, exit_status in quit_all(chosen, timeout):
                print("plasticarium-bench: %s ended with status %s after the quit message"
                      % (label, exit_status), file=sys.stderr)
        return status
    finally:
        display.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BenchError as error:
        end_progress()
        print("plasticarium-bench: %s" % error, file=sys.stderr)
        sys.exit(1)
