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
"""

import signal
import sys
import unittest

GRACE = 60


class CaseTimeout(Exception):
    """A test case ran past its time limit."""


class CaseHung(KeyboardInterrupt):
    """A test case went on blocking after its timeout; it ends the run (a
    KeyboardInterrupt, which unittest lets through)."""


class _DeadlineResult(unittest.TextTestResult):
    case_timeout = None

    def startTest(self, test):
        super().startTest(test)
        name = test.id()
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
        super().stopTest(test)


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
