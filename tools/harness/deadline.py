"""A time limit on every test case, so that a hang fails that case by name.

Every wait of the harness has a bound, but a test may still block where
none is (a send into a viewer that stopped reading, a program that never
ends). `run_tests(names, case_timeout)` runs unittest test modules as
``python3 -m unittest -v`` does, with an alarm armed for each case: when it
strikes, the case fails with a CaseTimeout raised where it was blocked (the
traceback shows where), its clean-ups run, and the run goes on with the next
case. A case that still blocks `GRACE` seconds later, in its own clean-up,
ends the run with CaseHung, naming it too. The main thread must run the
tests (it does under unittest), since only it receives the alarm.

`test_classes(path)` names the test classes of a test file without
importing it, so that a build can give each class a test entry of its own.
"""

import ast
import os
import signal
import sys
import time
import unittest

GRACE = 60


class CaseTimeout(Exception):
    """A test case ran past its time limit."""


class CaseHung(KeyboardInterrupt):
    """A test case went on blocking after its timeout; it ends the run (a
    KeyboardInterrupt, which unittest lets through)."""


class _DeadlineResult(unittest.TextTestResult):
    case_timeout = None

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.case_seconds = {}
        self.case_started = None

    def startTest(self, test):
        super().startTest(test)
        name = test.id()
        self.case_started = time.monotonic()
        limit = self.case_timeout

        def strike(signum, frame):
            signal.signal(signal.SIGALRM, hung)
            signal.alarm(GRACE)
            raise CaseTimeout("%s ran longer than %d s: it hangs where this was raised"
                              % (name, limit))

        def hung(signum, frame):
            raise CaseHung("%s still blocks %d s after its timeout" % (name, GRACE))

        signal.signal(signal.SIGALRM, strike)
        signal.alarm(limit)

    def stopTest(self, test):
        signal.alarm(0)
        signal.signal(signal.SIGALRM, signal.SIG_DFL)
        self.case_seconds[test.id()] = time.monotonic() - self.case_started
        super().stopTest(test)

    def printErrors(self):
        super().printErrors()
        # Where the time went, slowest first, for whoever makes a class faster.
        if self.case_seconds:
            self.stream.writeln("\nseconds per case:")
            for name, seconds in sorted(self.case_seconds.items(), key=lambda item: -item[1]):
                self.stream.writeln("%7.1f  %s" % (seconds, name))


def run_tests(names, case_timeout):
    """Runs the test modules (or cases) `names` verbosely, each case within
    `case_timeout` seconds; returns the exit status (0 when all passed)."""
    result_class = type("DeadlineResult", (_DeadlineResult,), {"case_timeout": case_timeout})
    runner = unittest.TextTestRunner(verbosity=2, resultclass=result_class)
    try:
        program = unittest.main(module=None, argv=[sys.argv[0]] + list(names),
                                testRunner=runner, exit=False)
    except CaseHung as hung:
        print("\nFAILED: %s; the cases after it did not run" % hung, file=sys.stderr)
        return 1
    return 0 if program.result.wasSuccessful() else 1


def test_classes(path):
    """The names of the classes in the test file `path` that unittest would
    run: those that come from a TestCase and hold a test_ method, their own
    or one of a class of the same file they come from. Read from the source,
    not imported, so a module that needs its programs can still be listed."""
    with open(path) as source:
        tree = ast.parse(source.read(), path)
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}

    def base_names(node):
        for base in node.bases:
            if isinstance(base, ast.Attribute):
                yield base.attr
            elif isinstance(base, ast.Name):
                yield base.id

    def is_case(name, seen=()):
        node = classes.get(name)
        if node is None or name in seen:
            return name.endswith("TestCase")
        return any(is_case(base, seen + (name,)) for base in base_names(node))

    def has_tests(name, seen=()):
        node = classes.get(name)
        if node is None or name in seen:
            return False
        own = any(isinstance(item, (ast.FunctionDef, ast.AsyncFunctionDef))
                  and item.name.startswith("test") for item in node.body)
        return own or any(has_tests(base, seen + (name,)) for base in base_names(node))

    return [name for name in classes if is_case(name) and has_tests(name)]


def list_test_classes(paths):
    """Prints "MODULE.CLASS" for each test class of each file; the exit status."""
    for path in paths:
        module = os.path.splitext(os.path.basename(path))[0]
        for name in test_classes(path):
            print("%s.%s" % (module, name))
    return 0
