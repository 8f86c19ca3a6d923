"""The Python library's copy of the session's rules against protocol/'s
own (the program session_rules prints them): the ports, the watch of every
client port, and the watch's text for every byte, read back."""

import os
import subprocess
import unittest

from plasticarium import codes
from plasticarium.session import unescape

PROGRAM = os.environ.get("PLASTICARIUM_SESSION_RULES", "")


@unittest.skipUnless(PROGRAM, "PLASTICARIUM_SESSION_RULES is not set")
class SessionRules(unittest.TestCase):

    def test_the_library_keeps_the_same_rules(self):
        printed = subprocess.run([PROGRAM], check=True, capture_output=True, text=True,
                                 timeout=60).stdout.splitlines()
        named = dict(line.split() for line in printed if len(line.split()) == 2)
        self.assertEqual({name: int(value) for name, value in named.items()},
                         {"port": codes.PORT, "hub": codes.HUB_PORT,
                          "watch": codes.SESSION_WATCH_PORT, "viewer": codes.SESSION_VIEWER_PORT,
                          "highest": codes.HIGHEST_PORT})
        ports = [line.split()[1:] for line in printed if line.startswith("watch-for ")]
        self.assertEqual(len(ports), codes.HIGHEST_PORT)
        differ = [(port, watch) for port, watch in ports
                  if codes.watch_port_for(int(port)) != int(watch)]
        self.assertEqual(differ[:5], [])
        escapes = [line.split()[1:] for line in printed if line.startswith("escape ")]
        self.assertEqual(len(escapes), 256)
        for byte, text in escapes:
            self.assertEqual(unescape(text), bytes([int(byte)]), text)


if __name__ == "__main__":
    unittest.main()
