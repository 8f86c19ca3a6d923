"""Every script in scripts/ answers --help at once, and refuses an option it
does not know with exit 2 and the option's name, before it installs, builds
or starts anything."""

import os
import subprocess
import unittest

SCRIPTS = os.path.join(os.environ["PLASTICARIUM_SOURCE"], "scripts")


def scripts():
    return sorted(name for name in os.listdir(SCRIPTS)
                  if os.path.isfile(os.path.join(SCRIPTS, name))
                  and os.access(os.path.join(SCRIPTS, name), os.X_OK))


class ScriptOptions(unittest.TestCase):
    def test_every_script_answers_help_and_refuses_an_unknown_option(self):
        self.assertIn("test", scripts())
        for name in scripts():
            path = os.path.join(SCRIPTS, name)
            with self.subTest(script=name):
                helped = subprocess.run([path, "--help"], capture_output=True, text=True,
                                        stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(helped.returncode, 0, helped.stderr)
                self.assertIn("scripts/" + name, helped.stdout)
                refused = subprocess.run([path, "--no-such-option"], capture_output=True,
                                         text=True, stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
                self.assertIn("--no-such-option", refused.stderr)
                # Told before anything was installed or built.
                self.assertNotIn("==>", refused.stdout + refused.stderr)


if __name__ == "__main__":
    unittest.main()
