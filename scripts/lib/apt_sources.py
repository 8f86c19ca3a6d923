"""Prints this machine's Debian package sources, in deb822 form.

    apt_sources.py [--release NAME] [--type deb|deb-src]   the entries
    apt_sources.py [--release NAME] --mirror               the mirror's URI

The one place that reads the machine's apt sources, for scripts/fresh-check
(the sources of its clean roots, and the mirror that debootstrap takes) and
scripts/windows (Debian's source packages, through an apt list of its own).

apt reads the sources itself (apt-get indextargets), so every format it
takes (sources.list lines, .sources stanzas, options in brackets) counts
the same. An entry is Debian's when its Release file says "Origin: Debian";
before the machine has fetched its package lists there is no Release file,
and then an entry on a debian.org host counts. Only the suites NAME and
NAME-* (updates, security, backports) are taken; NAME is this machine's
release by default. Each archive gets one stanza, with its suites and
components merged, signed by Debian's archive keyring.

Exit status 1, with a reason on standard error, when no entry fits.
Standard library only: scripts/windows runs it before anything else is
installed for Python.
"""

import argparse
import subprocess
import sys
import urllib.parse

KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
FIELDS = ("TARGET_OF", "ORIGIN", "REPO_URI", "RELEASE", "COMPONENT")


def fail(reason):
    print("apt_sources.py: " + reason, file=sys.stderr)
    sys.exit(1)


def index_targets(release_info):
    """The rows of apt-get indextargets, as dicts of FIELDS."""
    argv = ["apt-get", "indextargets", "--format", "|".join("$(%s)" % f for f in FIELDS)]
    if not release_info:
        argv.append("--no-release-info")
    try:
        done = subprocess.run(argv, capture_output=True, text=True, check=False)
    except OSError as error:
        fail("cannot run apt-get: %s" % error)
    if done.returncode != 0:
        fail("apt-get indextargets failed: %s" % done.stderr.strip())
    rows = []
    for line in done.stdout.splitlines():
        values = line.split("|")
        if len(values) == len(FIELDS):
            rows.append(dict(zip(FIELDS, values)))
    return rows


def own_release():
    try:
        with open("/etc/os-release", encoding="utf-8") as release:
            for line in release:
                key, _, value = line.strip().partition("=")
                if key == "VERSION_CODENAME" and value.strip('"'):
                    return value.strip('"')
    except OSError:
        pass
    fail("/etc/os-release names no release: give --release")


def on_debian_host(uri):
    host = urllib.parse.urlsplit(uri).hostname or ""
    return host == "debian.org" or host.endswith(".debian.org")


def debian_entries(release):
    """[(uri, [suites], [components])] in the order apt lists them."""
    # Every configured entry, fetched or not; the origins where known.
    origins = {}
    for row in index_targets(True):
        origins[(row["REPO_URI"], row["RELEASE"])] = row["ORIGIN"]
    archives = {}
    for row in index_targets(False):
        suite, component = row["RELEASE"], row["COMPONENT"]
        if not component or not (suite == release or suite.startswith(release + "-")):
            continue
        origin = origins.get((row["REPO_URI"], suite), "")
        if origin != "Debian" and (origin or not on_debian_host(row["REPO_URI"])):
            continue
        uri = row["REPO_URI"].rstrip("/")
        suites, components = archives.setdefault(uri, ([], []))
        if suite not in suites:
            suites.append(suite)
        if component not in components:
            components.append(component)
    return [(uri, suites, components) for uri, (suites, components) in archives.items()]


def main():
    parser = argparse.ArgumentParser(
        prog="apt_sources.py", description="Prints this machine's Debian package sources.")
    parser.add_argument("--release", help="the Debian release (default: this machine's)")
    parser.add_argument("--type", choices=("deb", "deb-src"), default="deb",
                        help="the Types of the stanzas (default deb)")
    parser.add_argument("--mirror", action="store_true",
                        help="print only the URI of the archive that carries the release itself")
    options = parser.parse_args()
    release = options.release or own_release()
    entries = debian_entries(release)
    if not entries:
        fail("this machine's apt sources name no Debian %s entry" % release)
    if options.mirror:
        for uri, suites, _ in entries:
            if release in suites:
                print(uri)
                return 0
        fail("this machine's apt sources have no entry for %s itself" % release)
    for uri, suites, components in entries:
        print("Types: %s\nURIs: %s\nSuites: %s\nComponents: %s\nSigned-By: %s\n"
              % (options.type, uri, " ".join(suites), " ".join(components), KEYRING))
    return 0


if __name__ == "__main__":
    sys.exit(main())
