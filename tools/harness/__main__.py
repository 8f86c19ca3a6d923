"""python3 -m harness isolated CMD ...   CMD in a private network namespace
                                          (as it is where the machine has none)
   python3 -m harness can-isolate        exit status 0 when namespaces work here
   python3 -m harness on-display [--screen WxHxD] CMD ...
                                          CMD on an Xvfb of its own; its status
"""

import subprocess
import sys

from .display import XVFB_SCREEN, Display
from .network import exec_isolated, namespace_prefix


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
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
