"""Every Python example of the README and docs/*.md (most are in
docs/python.md), run as the user would run it,
each against a fresh viewer on the harness (with plasticarium-hub in front
of it for an example that goes through the hub): it must end with status 0
and print exactly the output block that follows it on the page, and an
example that quits must leave the viewer ended with status 0."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import harness

SOURCE = os.environ["PLASTICARIUM_SOURCE"]
HUB = os.environ.get("PLASTICARIUM_HUB")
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
                through_hub = "55556" in program or "watch(" in program
                if through_hub and not HUB:
                    self.skipTest("plasticarium-hub is not built")
                if "connect(" in program or "create_connection(" in program or through_hub:
                    with harness.Session() as session:
                        # A plain socket tries once: the viewer listens first.
                        session.wait_for_text(harness.WAITING, 30)
                        hub = None
                        if through_hub:
                            hub = harness.Program([HUB, "--connect-timeout", "30"])
                            self.addCleanup(hub.stop)
                            hub.wait_for_text("plasticarium-hub ready", 30)
                        done = self.run_example(path, scratch)
                        if "quit()" in program:
                            self.assertEqual(session.wait_exit(), 0)
                            if hub:
                                self.assertEqual(hub.wait(20), 0)
                else:
                    done = self.run_example(path, scratch)
                if output is not None:
                    self.assertEqual(done.stdout, output)

    def run_example(self, path, scratch):
        # "0": the lecture demo's pause per step, which the others ignore.
        done = subprocess.run([sys.executable, path, "0"], cwd=scratch, capture_output=True,
                              text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done


if __name__ == "__main__":
    unittest.main()
