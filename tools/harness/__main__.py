"""python3 -m harness isolated CMD ...   CMD in a private network namespace
                                          (as it is where the machine has none)
   python3 -m harness can-isolate        exit status 0 when namespaces work here
"""

import sys

from .network import exec_isolated, namespace_prefix


def main(argv):
    if len(argv) >= 2 and argv[0] == "isolated":
        exec_isolated(argv[1:])
    if argv == ["can-isolate"]:
        return 0 if namespace_prefix() else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
