"""Every Python example of the README and docs/*.md (most are in
docs/python.md), run as the user would run it, each that connects against a
freshly launched session on the harness (the panel with --launch: the hub on
55555, the viewer behind it, the panel the owner): it must end with status 0
and print exactly the output block that follows it on the page, and leave the
session running (only its owner may end it)."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import harness

SOURCE = os.environ["PLASTICARIUM_SOURCE"]
HUB = os.environ.get("PLASTICARIUM_HUB")
PANEL = os.environ.get("PLASTICARIUM_PANEL")
PAGES = ["README.md"] + sorted(os.path.join("docs", name)
                               for name in os.listdir(os.path.join(SOURCE, "docs"))
                               if name.endswith(".md"))
FENCE = re.compile(r"^```(\w*)\n(.*?)^```\n", re.S | re.M)


def examples(text):
    """(line, program, output or None) for each python block of a page; the
    output is a text block that follows with nothing but blank lines between."""
    found = []
    blocks = list(FENCE.finditer(text))
    for index, block in enumerate(blocks):
        if block.group(1) != "python":
            continue
        output = None
        if index + 1 < len(blocks):
            after = blocks[index + 1]
            if after.group(1) == "text" and not text[block.end():after.start()].strip():
                output = after.group(2)
        found.append((text.count("\n", 0, block.start()) + 1, block.group(2), output))
    return found


class PageExamples(unittest.TestCase):
    maxDiff = None

    def test_the_reader_of_blocks(self):
        page = ("text\n```python\nprint(1)\n```\n\n```text\n1\n```\n"
                "```python\nprint(2)\n```\nprose\n```text\n2\n```\n```sh\nls\n```\n")
        self.assertEqual(examples(page), [(2, "print(1)\n", "1\n"), (9, "print(2)\n", None)])

    def test_each_example_prints_what_the_page_shows(self):
        found = []
        for page in PAGES:
            with open(os.path.join(SOURCE, page), encoding="utf-8") as text:
                found += [(page,) + example for example in examples(text.read())]
        self.assertGreater(len(found), 0, "no python block in the docs")
        scratch = tempfile.mkdtemp(prefix="plasticarium-doc-")
        for page, line, program, output in found:
            with self.subTest(page=page, line=line):
                path = os.path.join(scratch, "example_%d.py" % line)
                with open(path, "w", encoding="utf-8") as file:
                    file.write(program)
                if "connect(" in program or "create_connection(" in program \
                        or "watch(" in program:
                    if not (HUB and PANEL):
                        self.skipTest("plasticarium-hub or plasticarium-panel is not built")
                    with harness.Display() as display, \
                            harness.LaunchedSession(display) as session:
                        # On the session's display: a picture is read from it.
                        done = self.run_example(path, scratch, display.env)
                        self.assertTrue(session.running(), "an example ended the session")
                else:
                    done = self.run_example(path, scratch)
                if output is not None:
                    self.assertEqual(done.stdout, output)

    def run_example(self, path, scratch, env=None):
        # "0": the lecture demo's pause per step, which the others ignore.
        done = subprocess.run([sys.executable, path, "0"], cwd=scratch, capture_output=True,
                              text=True, timeout=120, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done


if __name__ == "__main__":
    unittest.main()
