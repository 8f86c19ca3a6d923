"""python3 -m harness isolated CMD ...   CMD in a private network namespace
                                          (as it is where the machine has none)
   python3 -m harness can-isolate        exit status 0 when namespaces work here
   python3 -m harness on-display [--screen WxHxD] CMD ...
                                          CMD on an Xvfb of its own; its status
   python3 -m harness unittest [--case-timeout S] NAME ...
                                          the test modules or cases NAME, as
                                          python3 -m unittest -v runs them, each
                                          case failing by name after S seconds
                                          (default 240)
   python3 -m harness test-classes FILE ...
                                          MODULE.CLASS of every test class
                                          of the files, one a line, read
                                          from their source
"""

import subprocess
import sys

from .deadline import list_test_classes, run_tests
from .display import XVFB_SCREEN, Display
from .network import exec_isolated, namespace_prefix

CASE_TIMEOUT = 240


def on_display(screen, argv):
    with Display(screen_size=screen) as display:
        return subprocess.run(argv, env=display.env).returncode


def main(argv):
    if len(argv) >= 2 and argv[0] == "isolated":
        exec_isolated(argv[1:])
    if argv == ["can-isolate"]:
        return 0 if namespace_prefix() else 1
    if argv[:2] == ["on-display", "--screen"] and len(argv) >= 4:
        return on_display(argv[2], argv[3:])
    if argv[:1] == ["on-display"] and len(argv) >= 2 and argv[1] != "--screen":
        return on_display(XVFB_SCREEN, argv[1:])
    if argv[:1] == ["test-classes"] and len(argv) >= 2:
        return list_test_classes(argv[1:])
    if argv[:2] == ["unittest", "--case-timeout"] and len(argv) >= 4 and argv[2].isdigit():
        return run_tests(argv[3:], int(argv[2]))
    if argv[:1] == ["unittest"] and len(argv) >= 2 and argv[1] != "--case-timeout":
        return run_tests(argv[1:], CASE_TIMEOUT)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
