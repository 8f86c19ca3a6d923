"""Compares the viewer's table of codes (the program code_table, built from
the viewer's own message handling) with the Python library's, line by line;
names the first lines that differ. Usage: check_code_table.py PROGRAM"""

import subprocess
import sys

import code_table


def main(argv):
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(argv) == 2 else 2
    viewer = subprocess.run([argv[1]], check=True, capture_output=True, text=True,
                            timeout=300).stdout.splitlines()
    library = list(code_table.lines())
    differences = [(n, v, p) for n, (v, p) in enumerate(zip(viewer, library)) if v != p]
    for n, v, p in differences[:10]:
        print("line %d: viewer %r, library %r" % (n + 1, v, p))
    if len(viewer) != len(library):
        print("the viewer's table has %d lines, the library's %d" % (len(viewer), len(library)))
        return 1
    if differences:
        print("%d of %d lines differ" % (len(differences), len(viewer)))
        return 1
    print("the viewer and the library agree on all %d lines" % len(viewer))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
