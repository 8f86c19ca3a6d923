"""Folders where a write fails, for the tests of what a program does then:
a tmpfs that is full, one that is read-only (to root too: the file system
refuses, not the permissions), and a folder that is gone.

A mount is made only inside a private mount namespace, so that nothing a
test mounts shows outside it or outlives it: a test module calls
``reexec_with_private_mounts()`` first (as ``reexec_isolated`` does for the
network), which runs the Python program again in one (`unshare -m`, root;
`unshare -rm` with a user namespace otherwise).

    harness.reexec_with_private_mounts()
    with harness.SmallFolder() as folder:     # a tmpfs of its own
        folder.fill()                         # not one byte more fits
        ...                                   # or folder.make_read_only()
"""

import errno
import os
import shutil
import subprocess
import sys
import tempfile

# Set in the environment of a program that runs in its own mount namespace.
MOUNTS_MARK = "PLASTICARIUM_MOUNTNS"


def private_mounts_prefix():
    """The argv prefix that runs a command in a mount namespace of its own,
    whose mounts propagate nowhere, or None when this machine allows none."""
    flags = ["-m", "--propagation", "private"] if os.geteuid() == 0 else ["-rm"]
    if not shutil.which("unshare"):
        return None
    probe = subprocess.run(["unshare"] + flags + ["true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    return ["unshare"] + flags if probe.returncode == 0 else None


def in_private_mounts():
    """True in a program that `reexec_with_private_mounts` started."""
    return os.environ.get(MOUNTS_MARK) == "1"


def reexec_with_private_mounts():
    """Runs this Python program again in a mount namespace of its own.
    Returns only when that is done already or impossible here; a test then
    skips what needs a mount (``in_private_mounts()`` says which)."""
    if in_private_mounts():
        return
    prefix = private_mounts_prefix()
    if prefix is None:
        return
    os.environ[MOUNTS_MARK] = "1"
    main = sys.modules["__main__"]
    module = getattr(main, "__spec__", None)
    if module is not None and module.name:
        argv = [sys.executable, "-m", module.name.removesuffix(".__main__")] + sys.argv[1:]
    else:
        argv = [sys.executable] + sys.argv
    os.execvp(prefix[0], prefix + argv)


class SmallFolder:
    """A folder on a tmpfs of its own, `size` bytes, for a test that makes
    its writes fail: ``fill()`` takes all the room that is left,
    ``make_read_only()`` remounts it read-only. ``path`` is the folder;
    ``names()`` what is in it (so that a scratch file left behind shows),
    ``filler`` the name ``fill()`` used. Only in a private mount namespace."""

    FILLER = "filler"

    def __init__(self, size=256 * 1024):
        if not in_private_mounts():
            raise RuntimeError("SmallFolder mounts: only in a private mount namespace")
        self.path = tempfile.mkdtemp(prefix="plasticarium-small-")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0755" % size, "tmpfs",
                        self.path], check=True)
        self.filler = self.FILLER

    def names(self):
        return sorted(os.listdir(self.path))

    def fill(self):
        """Writes into the filler file until the tmpfs has no byte left."""
        with open(os.path.join(self.path, self.filler), "ab", buffering=0) as filler:
            block = b"\0" * 4096
            while True:
                try:
                    filler.write(block)
                except OSError as error:
                    if error.errno != errno.ENOSPC:
                        raise
                    if len(block) == 1:
                        return
                    block = block[:len(block) // 2]

    def make_read_only(self):
        subprocess.run(["mount", "-o", "remount,ro", self.path], check=True)

    def close(self):
        subprocess.run(["umount", self.path], check=False)
        os.rmdir(self.path)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
