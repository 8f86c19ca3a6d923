"""scripts/lib/apt_sources.py on made-up apt configurations: which entries
count as Debian's, how they are merged, and the mirror debootstrap gets.
apt itself reads the made-up sources (APT_CONFIG), so its every format
counts."""

import os
import subprocess
import sys
import tempfile
import unittest

HELPER = os.path.join(os.environ["PLASTICARIUM_SOURCE"], "scripts", "lib", "apt_sources.py")
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                      check=True).stdout.strip()

SOURCES_LIST = """\
deb [arch=amd64] http://ftp.de.debian.org/debian bookworm main contrib
deb http://mirror.example.org/debian bookworm main
deb https://vendor.example.com/apt bookworm stable
# deb http://deb.debian.org/debian bookworm non-free
"""
SOURCES_PART = """\
Types: deb deb-src
URIs: http://deb.debian.org/debian/
Suites: bookworm-backports trixie bookworm
Components: main non-free-firmware
"""


def stanza(kind, uri, suites, components):
    return ("Types: %s\nURIs: %s\nSuites: %s\nComponents: %s\n"
            "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n"
            % (kind, uri, suites, components))


class AptSources(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        self.lists = os.path.join(self.dir, "lists")
        os.makedirs(os.path.join(self.lists, "partial"))
        os.makedirs(os.path.join(self.dir, "parts"))
        self.write("sources.list", SOURCES_LIST)
        self.write("parts/debian.sources", SOURCES_PART)
        self.write("apt.conf", 'Dir::Etc::SourceList "%s/sources.list";\n'
                   'Dir::Etc::SourceParts "%s/parts";\nDir::State::Lists "%s";\n'
                   % (self.dir, self.dir, self.lists))

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", encoding="utf-8") as out:
            out.write(text)

    def fetched(self, site, suite, component, origin):
        """What apt update leaves for one entry: its Release file and index."""
        stem = site.replace("/", "_") + "_dists_" + suite
        self.write("lists/%s_Release" % stem, "Origin: %s\nCodename: %s\n" % (origin, suite))
        self.write("lists/%s_%s_binary-%s_Packages" % (stem, component, ARCH), "")

    def helper(self, *args):
        env = dict(os.environ, APT_CONFIG=os.path.join(self.dir, "apt.conf"))
        return subprocess.run([sys.executable, HELPER] + list(args), env=env,
                              capture_output=True, text=True, timeout=30)

    def test_before_any_update_the_debian_org_hosts_count(self):
        done = self.helper("--release", "bookworm")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout,
                         stanza("deb", "http://ftp.de.debian.org/debian", "bookworm",
                                "main contrib")
                         + stanza("deb", "http://deb.debian.org/debian",
                                  "bookworm-backports bookworm", "main non-free-firmware"))

    def test_a_release_file_decides_over_the_host(self):
        self.fetched("mirror.example.org/debian", "bookworm", "main", "Debian")
        self.fetched("ftp.de.debian.org/debian", "bookworm", "main", "Someone")
        done = self.helper("--release", "bookworm", "--type", "deb-src")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout,
                         stanza("deb-src", "http://mirror.example.org/debian", "bookworm", "main")
                         + stanza("deb-src", "http://deb.debian.org/debian",
                                  "bookworm-backports bookworm", "main non-free-firmware"))

    def test_the_mirror_is_the_archive_of_the_release_itself(self):
        # Table: (sources.list, the mirror or None when there is none).
        cases = [
            (SOURCES_LIST, "http://ftp.de.debian.org/debian\n"),
            ("deb http://security.debian.org/debian-security bookworm-security main\n", None),
            ("deb https://vendor.example.com/apt bookworm main\n", None),
        ]
        os.remove(os.path.join(self.dir, "parts", "debian.sources"))
        for sources, mirror in cases:
            with self.subTest(sources=sources):
                self.write("sources.list", sources)
                done = self.helper("--release", "bookworm", "--mirror")
                if mirror is None:
                    self.assertEqual(done.returncode, 1)
                    self.assertIn("apt_sources.py: ", done.stderr)
                else:
                    self.assertEqual((done.returncode, done.stdout), (0, mirror), done.stderr)

    def test_another_release_finds_nothing(self):
        done = self.helper("--release", "bullseye")
        self.assertEqual((done.returncode, done.stdout), (1, ""))
        self.assertIn("no Debian bullseye entry", done.stderr)

    def test_an_unknown_option_is_a_usage_error(self):
        self.assertEqual(self.helper("--bogus").returncode, 2)


if __name__ == "__main__":
    unittest.main()
