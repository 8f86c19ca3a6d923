"""The viewer's command line, end to end: --help and --version with no
display, a refused option named with status 2 before anything opens,
--port with a real client on that port (two viewers side by side), the
shaders found beside the executable when the working directory has none,
and the toolkit's own options still reaching the toolkit.
"""

import os
import shutil
import socket
import subprocess
import unittest

import harness

VIEWER = harness.VIEWER


def without_display():
    return {key: value for key, value in os.environ.items() if key != "DISPLAY"}


class CommandLineTest(unittest.TestCase):
    def test_checked_before_a_display_is_needed(self):
        cases = [
            (["--help"], 0, "usage: plasticarium [--port N] [--bind ADDR] [--size WxH]"),
            (["--help"], 0, "--size WxH         the window's inside, W x H pixels (600x360)"),
            (["-h"], 0, "--sleep-when-idle  draw only when something changed"),
            (["--version"], 0, "plasticarium 1.0\n"),
            (["-display", ":71", "-sync", "--version"], 0, "plasticarium 1.0\n"),
            (["--bogus"], 2, "plasticarium: unknown option --bogus (see --help)\n"),
            (["--port", "0"], 2, "plasticarium: --port takes 1 ... 65535, not 0 (see --help)\n"),
            (["--port"], 2, "plasticarium: --port needs a value (see --help)\n"),
            (["--bind", "localhost"], 2, "plasticarium: --bind takes an IPv4 address such as "
             "127.0.0.1 (0.0.0.0: every address), not localhost (see --help)\n"),
            (["--sleep-when-idle", "-display"], 2, "plasticarium: -display needs a value"),
            (["-geometry", "1000x700"], 2,
             "plasticarium: -geometry is not taken: the window stands at (0, 0); use --size WxH "
             "for its size (see --help)\n"),
            (["--size", "1000"], 2,
             "plasticarium: --size takes WxH, each side 32 ... 8192, not 1000 (see --help)\n"),
            (["--size"], 2, "plasticarium: --size needs a value (see --help)\n"),
        ]
        for argv, status, says in cases:
            with self.subTest(argv=argv):
                done = subprocess.run([VIEWER] + argv, env=without_display(),
                                      capture_output=True, text=True, timeout=30)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertIn(says, done.stdout if status == 0 else done.stderr)
                # Nothing else ran: no toolkit complaint, no listening socket.
                self.assertNotIn("freeglut", done.stdout + done.stderr)
                self.assertNotIn(harness.WAITING, done.stdout)
                self.assertEqual(done.stdout if status else done.stderr, "")


class PortTest(unittest.TestCase):
    def test_two_viewers_side_by_side_each_on_its_own_port(self):
        with harness.Session() as default, \
                harness.Session(argv=[VIEWER, "--port", "56001"]) as other:
            default.connect()
            other.wait_for_text(harness.WAITING)
            # The second viewer listens on its port, and only there: the
            # default port is the first viewer's, which answered already.
            other.client = harness.connect_client(20, port=56001, alive=other.alive)
            other.wait_for_window()
            other.send(b"0300S052")
            self.assertEqual(other.reply(), b"499")
            other.send(b"6520S052")
            self.assertEqual(other.reply(), b"519")
            # The default viewer is untouched by the other's messages.
            default.send(b"0300S052")
            self.assertEqual(default.reply(), b"499")
            other.send(b"Q000")
            self.assertEqual(other.wait_exit(), 0)
            self.assertTrue(default.alive())

    def test_a_held_port_is_the_one_named(self):
        with harness.holding_port(port=56002):
            with harness.Session(argv=[VIEWER, "--port=56002"]) as s:
                self.assertEqual(s.wait_exit(), 1)
                self.assertIn("Bind failed: 98.\nport 56002 is in use by another program", s.text())
                self.assertNotIn(harness.WAITING, s.text())


class BindTest(unittest.TestCase):
    # (--bind, the loopback addresses that reach the viewer, those refused).
    # Every 127.x address is this machine's own, so two of them stand for a
    # machine's two addresses.
    CASES = [
        ("127.0.0.1", ["127.0.0.1"], ["127.0.0.2"]),
        ("127.0.0.2", ["127.0.0.2"], ["127.0.0.1"]),
        ("0.0.0.0", ["127.0.0.1", "127.0.0.2"], []),
    ]

    def test_the_viewer_listens_on_the_address_named_only(self):
        for bind, reached, refused in self.CASES:
            with self.subTest(bind=bind), \
                    harness.Session(argv=[VIEWER, "--bind", bind, "--port", "56003"]) as s:
                s.wait_for_text(harness.WAITING)
                for address in refused:
                    with self.assertRaises(ConnectionRefusedError, msg=address):
                        socket.create_connection((address, 56003), timeout=10).close()
                # Each address that reaches it: the first is its one client.
                clients = [socket.create_connection((address, 56003), timeout=10)
                           for address in reached]
                s.client = clients[0]
                s.wait_for_window()
                s.send(b"0300S052")
                self.assertEqual(s.reply(), b"499")
                for client in clients:
                    client.close()
                s.client = None


class ShaderFolderTest(unittest.TestCase):
    def test_started_from_another_folder_it_reads_the_shaders_beside_it(self):
        # The viewer and its shaders in one folder, started from an empty
        # one: what a user gets who runs it by its full path from anywhere.
        install = harness.scratch_dir()
        elsewhere = harness.scratch_dir()
        try:
            viewer = os.path.join(install, "plasticarium")
            shutil.copy(VIEWER, viewer)
            harness.copy_shaders(install)
            with harness.Session(argv=[viewer], workdir=elsewhere) as s:
                s.connect()
                s.send(b"0300S052")
                self.assertEqual(s.reply(), b"499")
                s.send(b"Q000")
                self.assertEqual(s.wait_exit(), 0)
            # With none beside it either, the first is named as ever.
            for name in harness.SHADER_NAMES:
                os.remove(os.path.join(install, name))
            with harness.Session(argv=[viewer], workdir=elsewhere) as s:
                s.connect(wait_window=False)
                self.assertEqual(s.wait_exit(), 1)
                self.assertIn('Cannot read shader file "ffd.vert".', s.text())
        finally:
            shutil.rmtree(install, ignore_errors=True)
            shutil.rmtree(elsewhere, ignore_errors=True)


class ToolkitOptionsTest(unittest.TestCase):
    def test_display_option_reaches_the_toolkit(self):
        # DISPLAY names no server at all: the window can only open where
        # -display says.
        with harness.Display() as display:
            with harness.Session(display=display, env={"DISPLAY": ":9999"},
                                 argv=[VIEWER, "-display", display.name,
                                       "--sleep-when-idle"]) as s:
                s.connect()
                s.send(b"0300S052")
                self.assertEqual(s.reply(), b"499")
                s.send(b"Q000")
                self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
