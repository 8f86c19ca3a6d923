"""Reading callgrind's output: instructions by object, call counts by caller.

A callgrind file lists, per function (fn=, in the object of the last ob=),
its own cost lines and its calls: cfn= (in cob=, or the caller's object when
none is named), then calls=COUNT and a line with the inclusive cost of those
calls. Names may be compressed: "(7) name" defines id 7, a later "(7)"
refers to it.
"""

import os

# Entry points of the heap: the C library's and the C++ operators.
ALLOCATORS = ("malloc", "calloc", "realloc", "memalign", "posix_memalign", "aligned_alloc",
              "valloc", "pvalloc", "operator new", "operator new[]")
RELEASERS = ("free", "operator delete", "operator delete[]")


def function_kind(name):
    """'alloc', 'free' or None for a callee's (demangled) name."""
    bare = name.split("(", 1)[0].strip()
    if bare in ALLOCATORS:
        return "alloc"
    if bare in RELEASERS:
        return "free"
    return None


class Profile:
    """One callgrind dump, read whole.

    self_cost[object]: instructions executed in the object's own code.
    calls[(caller object, caller, callee object, callee)]: call counts.
    """

    def __init__(self, path):
        self.path = path
        self.self_cost = {}
        self.calls = {}
        self._read(path)

    def _read(self, path):
        names = {"ob": {}, "fn": {}}
        positions = 1
        obj = function = callee = callee_obj = ""
        call_cost_next = False
        with open(path, errors="replace") as source:
            for line in source:
                line = line.rstrip("\n")
                key, _, value = line.partition("=")
                if key in ("ob", "cob", "fn", "cfn"):
                    table = names["ob" if key.endswith("ob") else "fn"]
                    name = resolve(table, value)
                    # A callee's object holds until the next function.
                    if key == "ob":
                        obj = name
                        callee_obj = ""
                    elif key == "cob":
                        callee_obj = name
                    elif key == "fn":
                        function = name
                        callee_obj = ""
                    else:
                        callee = name
                elif key == "calls":
                    count = int(value.split()[0])
                    caller = (os.path.basename(obj), function,
                              os.path.basename(callee_obj or obj), callee)
                    self.calls[caller] = self.calls.get(caller, 0) + count
                    call_cost_next = True
                elif line.startswith("positions:"):
                    positions = len(line.split(":", 1)[1].split())
                elif line[:1].isdigit() or line[:1] in "+-*":
                    # The line after calls= is the inclusive cost of that
                    # call, not the caller's own.
                    if call_cost_next:
                        call_cost_next = False
                        continue
                    fields = line.split()
                    if len(fields) > positions:
                        base = os.path.basename(obj)
                        self.self_cost[base] = self.self_cost.get(base, 0) + int(fields[positions])

    def call_count(self, caller_object=None, callee_part=None, caller_part=None):
        """Calls whose callee name holds `callee_part` (and caller `caller_part`,
        caller object `caller_object`)."""
        return sum(count for (cob, caller, _, callee), count in self.calls.items()
                   if (caller_object is None or cob == caller_object)
                   and (callee_part is None or callee_part in callee)
                   and (caller_part is None or caller_part in caller))

    def frames(self, program):
        """Frames drawn: the calls of glutSwapBuffers from the program's code."""
        return self.call_count(caller_object=program, callee_part="glutSwapBuffers")

    def heap_calls(self, program):
        """Heap calls of the dump: {"own": {(caller, kind): count}, "other_alloc": n}.

        Own ones are made by the program's own code (its object), by their
        immediate caller; the others are allocations by every other object,
        leaving out the heap functions' calls among themselves (operator new
        calling malloc is one allocation)."""
        own = {}
        other = 0
        for (cob, caller, _, callee), count in self.calls.items():
            kind = function_kind(callee)
            if kind is None:
                continue
            if cob == program:
                own[(caller, kind)] = own.get((caller, kind), 0) + count
            elif kind == "alloc" and function_kind(caller) is None:
                other += count
        return {"own": own, "other_alloc": other}


def resolve(table, text):
    if not text.startswith("("):
        return text
    close = text.find(")")
    if close < 0:
        return text
    ident = text[:close + 1]
    rest = text[close + 1:].strip()
    if rest:
        table[ident] = rest
    return table.get(ident, ident)


def summary(path, program="plasticarium"):
    """The text of --callgrind-summary: instructions per frame by object."""
    profile = Profile(path)
    frames = profile.call_count(caller_part="displayFrame", callee_part="glutSwapBuffers")
    total = sum(profile.self_cost.values())
    if frames == 0 or total == 0:
        return None
    lines = ["%s: %d frames, %.0f instructions per frame" % (path, frames, total / frames),
             "  %-28s %16s %8s" % ("object (own instructions)", "per frame", "share")]
    for obj, cost in sorted(profile.self_cost.items(), key=lambda item: -item[1]):
        share = 100.0 * cost / total
        if share < 0.01 and obj != program:
            continue
        lines.append("  %-28s %16.0f %7.3f%%%s" % (obj, cost / frames, share,
                                                  "  <- the viewer's own code"
                                                  if obj == program else ""))
    return "\n".join(lines)
