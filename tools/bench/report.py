"""The benchmark's report: the machine lines, the table, the targets, the
bracket check; printed, and written between the markers of a Markdown file."""

import os
import subprocess
import time

import harness

from .timing import IDLE_CASE, largest, median, smallest
from .variants import AS_BUILT, FLOOR, GENERAL_SHADER, HEAP_DEFAULTS, SLEEPING

FFD_TARGET = 1.5
ROUND_TRIP_TARGET = 1.5
# The viewer over the floor; the solid cube is sent in immediate mode, which
# the viewer's drawing structure requires, and gets more room.
FLOOR_TARGET = 1.05
FLOOR_TARGET_SOLID_CUBE = 1.15
# A loop asleep, as a share of one core (viewer and X server together).
IDLE_TARGET_PERCENT = 1.0
BEGIN_MARKER = "<!-- plasticarium-bench: begin -->"
END_MARKER = "<!-- plasticarium-bench: end -->"

# Rows in this order of labels; each label keeps the order of its models.
ROW_ORDER = ["taper", "bend", "twist (bracket)", "ffd + lattice", "ffd", "surface",
             "bend (bracket)"]


def spread(values):
    if not values:
        return "-"
    return "%.2f (%.2f–%.2f)" % (median(values), smallest(values), largest(values))


def find(results, label, model):
    for result in results:
        if result.case.label == label and result.case.model == model:
            return result
    return None


def round_ratios(top, bottom):
    """Ratios of two cases round by round, so each compares passes taken
    under the same load."""
    return [a / b for a, b in zip(top.frame_ms, bottom.frame_ms) if b > 0.0]


def ordered_rows(results):
    return [r for label in ROW_ORDER for r in results if r.case.label == label]


def fps(result):
    frame = median(result.frame_ms)
    return 1000.0 / frame if frame > 0.0 else 0.0


def round_trip_text(result):
    return spread(result.round_trip_ms) if result.round_trip_ms else "no reply in this mode"


def target_rows(results):
    """(check, ratio, spread, figures, holds) of every target."""
    rows = []
    models = sorted({r.case.model for r in results})
    for model in models:
        taper = find(results, "taper", model)
        for label in ("ffd", "ffd + lattice"):
            ffd = find(results, label, model)
            if taper is None or ffd is None:
                continue
            ratios = round_ratios(ffd, taper)
            ratio = median(ratios)
            rows.append(("%s / taper, %s" % (label, ffd.case.model_label), ratio,
                         "%.2f–%.2f" % (smallest(ratios), largest(ratios)),
                         "%.2f ms against %.2f ms" % (median(ffd.frame_ms),
                                                      median(taper.frame_ms)),
                         ratio <= FFD_TARGET))
    for result in ordered_rows(results):
        if not result.round_trip_ms:
            continue
        frame = median(result.frame_ms)
        ratio = median(result.round_trip_ms) / frame if frame > 0.0 else 0.0
        worst = largest(result.round_trip_ms) / frame if frame > 0.0 else 0.0
        rows.append(("round trip / frame, %s, %s" % (result.case.label, result.case.model_label),
                     ratio, "worst %.2f" % worst,
                     "%.2f ms against %.2f ms" % (median(result.round_trip_ms), frame),
                     ratio <= ROUND_TRIP_TARGET))
    return rows


def bracket_checks(results):
    """(model label, ratios of bend by bracket to bend by replies)."""
    checks = []
    for model in sorted({r.case.model for r in results}):
        direct = find(results, "bend", model)
        bracket = find(results, "bend (bracket)", model)
        if direct and bracket:
            checks.append((direct.case.model_label, round_ratios(bracket, direct)))
    return checks


def floor_target(case):
    return FLOOR_TARGET_SOLID_CUBE if case.solid and not case.torus else FLOOR_TARGET


def floor_rows(results):
    """(viewer result, floor result, floor ratios, heap-defaults ratios,
    general-shader ratios) of every case the floor draws: the viewer over the floor, and
    each variant less one change over the viewer as built, round by round."""
    rows = []
    by_variant = {key: {r.case.name: r for r in found} for key, found in results.items()}
    for result in ordered_rows(results.get(AS_BUILT, [])):
        name = result.case.name
        floor = by_variant.get(FLOOR, {}).get(name)
        if floor is None:
            continue
        heap = by_variant.get(HEAP_DEFAULTS, {}).get(name)
        shader = by_variant.get(GENERAL_SHADER, {}).get(name)
        rows.append((result, floor, round_ratios(result, floor),
                     round_ratios(heap, result) if heap else [],
                     round_ratios(shader, result) if shader else []))
    return rows


def ffd_over_taper(all_results):
    """(model label, viewer's ffd / taper ratios, floor's) per model: the
    free-form shader's cost in each, where the floor sends the model the
    cheapest way."""
    rows = []
    viewer, floor = all_results.get(AS_BUILT, []), all_results.get(FLOOR, [])
    for model in sorted({r.case.model for r in floor}):
        pairs = [(find(found, "ffd", model), find(found, "taper", model))
                 for found in (viewer, floor)]
        if all(ffd and taper for ffd, taper in pairs):
            rows.append((pairs[0][0].case.model_label,
                         round_ratios(*pairs[0]), round_ratios(*pairs[1])))
    return rows


def idle_rows(idles):
    """(label, idle % of a core: viewer + X server, viewer, X server, burst
    frame, round trip) of each loop measured idle."""
    rows = []
    for idle in idles:
        total = ([v + x for v, x in zip(idle.viewer_percent, idle.server_percent)]
                 if idle.server_percent else idle.viewer_percent)
        rows.append((idle.variant.label, total, idle.viewer_percent, idle.server_percent,
                     idle.frame_ms, idle.round_trip_ms))
    return rows


def idle_checks(idles):
    """(check, figures, holds) of the sleeping loop against the one that
    draws flat out."""
    by_key = {idle.variant.key: idle for idle in idles}
    flat, asleep = by_key.get(AS_BUILT), by_key.get(SLEEPING)
    if flat is None or asleep is None:
        return []
    label, total = idle_rows([asleep])[0][:2]
    checks = [("idle CPU of %s, %% of a core" % label,
               "%.3f %%" % median(total), median(total) < IDLE_TARGET_PERCENT)]
    slept, awake = median(asleep.round_trip_ms), median(flat.round_trip_ms)
    checks.append(("round trip asleep / flat out", "%.2f ms against %.2f ms (%.2f)"
                   % (slept, awake, slept / awake if awake > 0.0 else 0.0), slept <= awake))
    return checks


def floor_text(case, ratios):
    """The ratios to the floor, marked where their median misses the goal."""
    target = floor_target(case)
    return spread(ratios) + ("" if median(ratios) <= target else " > %.2f" % target)


def percent_spread(values):
    """Like spread, finer: an idle loop's share is a few hundredths of a per cent."""
    if not values:
        return "-"
    return "%.3f (%.3f–%.3f)" % (median(values), smallest(values), largest(values))


def verdict(holds):
    return "holds" if holds else "FAILS"


# The machine ---------------------------------------------------------------

def command_output(argv, env=None):
    try:
        done = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return done.stdout if done.returncode == 0 else None


def line_after(text, key):
    for line in text.splitlines():
        if line.startswith(key):
            return line[len(key):].strip()
    return ""


def machine_facts(display, viewer, source, isolated):
    facts = {"isolated": isolated}
    # The shaders change under the benchmark's feet: name the free-form one
    # that was measured by its git blob id, which finds its commit.
    facts["shader"] = "unknown"
    blob = command_output(["git", "hash-object", os.path.join(os.path.dirname(viewer),
                                                              "ffd.vert")])
    if blob:
        blob = blob.strip()
        committed = (command_output(["git", "-C", source, "rev-parse", "HEAD:shaders/ffd.vert"])
                     or "").strip()
        commit = (command_output(["git", "-C", source, "rev-parse", "--short", "HEAD"])
                  or "?").strip()
        facts["shader"] = "%s, %s at %s" % (blob[:12], "as committed" if committed == blob
                                           else "not the one committed", commit)
    with open("/proc/cpuinfo") as info:
        names = [l.split(":", 1)[1].strip() for l in info if l.startswith("model name")]
    facts["cpu"] = names[0] if names else "unknown"
    facts["cores"] = os.cpu_count()
    with open("/proc/loadavg") as load:
        facts["load"] = load.read().strip()
    facts["date"] = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    info = command_output(["glxinfo", "-B"], env=dict(display.env, LIBGL_ALWAYS_SOFTWARE="1"))
    if info is None:
        facts["renderer"] = "unknown: glxinfo (Debian package mesa-utils) is not installed"
        facts["gl_version"] = ""
    else:
        facts["renderer"] = (line_after(info, "OpenGL renderer string:")
                             or "unknown: glxinfo -B gave no renderer string")
        facts["gl_version"] = line_after(info, "OpenGL version string:")
    return facts


# The report ------------------------------------------------------------------

def print_timings(all_results, idles, facts, settings):
    results = all_results[AS_BUILT]
    print("Plasticarium benchmark, %s" % facts["date"])
    print("CPU: %s, %d cores; OpenGL renderer: %s%s" % (
        facts["cpu"], facts["cores"], facts["renderer"],
        ", " + facts["gl_version"] if facts["gl_version"] else ""))
    print("%s; load average at the start: %s; ffd.vert blob %s\n" % (
        settings.text(), facts["load"], facts["shader"]))
    print("%-16s %-13s %-26s %7s %-26s" % ("mode", "model", "frame ms: median (min-max)", "fps",
                                          "round trip ms: median (min-max)"))
    for result in ordered_rows(results):
        print("%-16s %-13s %-26s %7.1f %-26s" % (result.case.label, result.case.model_label,
                                               spread(result.frame_ms), fps(result),
                                               round_trip_text(result)))
    print("\nTargets (ratios of figures from the same rounds):")
    for what, ratio, span, figures, holds in target_rows(results):
        print("  %-48s %5.2f (%s; %s)  <= 1.5 %s" % (what, ratio, span, figures, verdict(holds)))
    for label, ratios in bracket_checks(results):
        print("  bracket check, bend %-12s bracket / replies %s" % (label, spread(ratios)))
    rows = floor_rows(all_results)
    if rows:
        print("\nAgainst the floor, and the viewer less each change (ratios per round: "
              "median (min-max)):")
        print("%-16s %-13s %-10s %-10s %-20s %-20s %-20s" % (
            "mode", "model", "viewer ms", "floor ms", "viewer / floor", "glibc heap / viewer",
            "general frag / viewer"))
        for result, floor, ratios, heap, shader in rows:
            print("%-16s %-13s %-10.2f %-10.2f %-20s %-20s %-20s" % (
                result.case.label, result.case.model_label, median(result.frame_ms),
                median(floor.frame_ms), floor_text(result.case, ratios), spread(heap),
                spread(shader)))
        for label, viewer, floor in ffd_over_taper(all_results):
            print("  ffd / taper, %-13s viewer %s, floor %s" % (label, spread(viewer),
                                                               spread(floor)))
    if idles:
        print("\nIdle in %s (%% of one core over %.1f s per round; round trips of single "
              "queries):" % (IDLE_CASE, settings.idle_seconds))
        print("%-28s %-24s %-24s %-24s %-22s %-22s" % (
            "loop", "viewer + X server %", "viewer %", "X server %", "burst frame ms",
            "round trip ms"))
        for label, total, viewer, server, frame, trips in idle_rows(idles):
            print("%-28s %-24s %-24s %-24s %-22s %-22s" % (
                label, percent_spread(total), percent_spread(viewer), percent_spread(server),
                spread(frame), spread(trips)))
        for what, figures, holds in idle_checks(idles):
            print("  %-44s %s %s" % (what, figures, verdict(holds)))


def timings_markdown(all_results, idles, facts, settings, command_line):
    results = all_results[AS_BUILT]
    lines = [BEGIN_MARKER, "## Frame time and reply latency", "",
             "Written by `%s` on %s." % (command_line, facts["date"]), "",
             "| machine | |", "|---|---|",
             "| CPU | %s, %d cores |" % (facts["cpu"], facts["cores"]),
             "| OpenGL renderer | %s |" % facts["renderer"]]
    if facts["gl_version"]:
        lines.append("| OpenGL version | %s |" % facts["gl_version"])
    lines += ["| load average at the start | %s |" % facts["load"],
              "| network | %s |" % ("private namespace" if facts["isolated"]
                                    else "host (port 55555 was free)"),
              "| free-form shader measured | `ffd.vert` blob %s |" % facts["shader"],
              "| settings | %s |" % settings.text(), "",
              "Each figure is the median over the rounds, with the smallest and largest in "
              "brackets. A frame time is one pass of the viewer's loop (one frame drawn, one "
              "message taken), timed from the first to the last reply of a burst of status "
              "queries; twist, which never replies, is timed by brackets (see below). A round "
              "trip is one status query sent at a random point of a pass, until its reply.", "",
              "| mode | model | frame time, ms | frames/s | query round trip, ms |",
              "|---|---|---|---|---|"]
    for result in ordered_rows(results):
        lines.append("| %s | %s | %s | %.1f | %s |" % (result.case.label, result.case.model_label,
                                                      spread(result.frame_ms), fps(result),
                                                      round_trip_text(result)))
    lines += ["", "### Targets", "",
              "Ratios are taken round by round between figures of the same round, then the "
              "median (smallest–largest) of those ratios.", "",
              "| check | ratio | spread | figures | target | |", "|---|---|---|---|---|---|"]
    for what, ratio, span, figures, holds in target_rows(results):
        lines.append("| %s | %.2f | %s | %s | ≤ 1.5 | %s |" % (what, ratio, span, figures,
                                                              verdict(holds)))
    lines += ["", "Twist is timed by brackets: from taper at rest, one write holds a switch to "
              "twist, %d set-value messages, a switch back to taper and a status query; the "
              "same bracket without the set-value messages is subtracted, which leaves %d twist "
              "passes. The rows *bend (bracket)* time bend both ways as a check of the method:"
              % (settings.bracket, settings.bracket), "",
              "| model | bend by bracket / bend by replies |", "|---|---|"]
    for label, ratios in bracket_checks(results):
        lines.append("| %s | %s |" % (label, spread(ratios)))
    rows = floor_rows(all_results)
    if rows:
        lines += ["", "### Against the floor, and each change A/B", "",
                  "The floor (`plasticarium-floor`) and the viewer less one of its changes were "
                  "measured in the same rounds as the viewer, each stopped while another ran. "
                  "Each ratio is taken round by round; median (smallest–largest). The goal for "
                  "viewer / floor is ≤ %.2f, ≤ %.2f on the solid cube; a ratio above 1 in the "
                  "last two columns is what the change saves."
                  % (FLOOR_TARGET, FLOOR_TARGET_SOLID_CUBE), "",
                  "| mode | model | viewer, ms | floor, ms | viewer / floor | glibc's heap "
                  "settings / viewer | general fragment shader / viewer |",
                  "|---|---|---|---|---|---|---|"]
        for result, floor, ratios, heap, shader in rows:
            lines.append("| %s | %s | %.2f | %.2f | %s | %s | %s |" % (
                result.case.label, result.case.model_label, median(result.frame_ms),
                median(floor.frame_ms), floor_text(result.case, ratios), spread(heap),
                spread(shader)))
        lines += ["", "The free-form shader's own cost, ffd / taper per round, in the viewer and "
                  "in the floor:", "", "| model | viewer | floor |", "|---|---|---|"]
        for label, viewer, floor in ffd_over_taper(all_results):
            lines.append("| %s | %s | %s |" % (label, spread(viewer), spread(floor)))
    if idles:
        lines += ["", "### Idle", "",
                  "Each loop in %s, after a burst of %d queries, left alone for %.1f s per "
                  "round: the CPU time of its threads and of the X server's, from the "
                  "scheduler's counts, as a share of one core; then %d single queries, each "
                  "after a random pause of up to two frames. Medians (smallest–largest) over "
                  "the rounds; round trips over all queries."
                  % (IDLE_CASE, settings.burst, settings.idle_seconds, settings.idle_singles), "",
                  "| loop | viewer + X server, % of a core | viewer, % | X server, % | "
                  "frame in a burst, ms | query round trip, ms |",
                  "|---|---|---|---|---|---|"]
        for label, total, viewer, server, frame, trips in idle_rows(idles):
            lines.append("| %s | %s | %s | %s | %s | %s |" % (
                label, percent_spread(total), percent_spread(viewer), percent_spread(server),
                spread(frame), spread(trips)))
        lines += ["", "| check | figures | |", "|---|---|---|"]
        for what, figures, holds in idle_checks(idles):
            lines.append("| %s | %s | %s |" % (what, figures, verdict(holds)))
    lines.append(END_MARKER)
    return "\n".join(lines) + "\n"


def write_between_markers(path, block):
    """Puts `block` in place of what stands between the markers of `path`
    (at the top when there are none; a new file when there is none)."""
    try:
        with open(path, encoding="utf-8") as source:
            old = source.read()
    except FileNotFoundError:
        old = ""
    begin, end = old.find(BEGIN_MARKER), old.find(END_MARKER)
    if begin >= 0 and end > begin:
        after = end + len(END_MARKER)
        if old[after:after + 1] == "\n":
            after += 1
        updated = old[:begin] + block + old[after:]
    elif not old:
        updated = "# Performance\n\n" + block
    else:
        updated = block + "\n" + old
    harness.write_whole(path, updated)
