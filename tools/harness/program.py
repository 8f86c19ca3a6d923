"""A program started from outside, with its console read as it comes.

The program is a parameter: the viewer, the panel, the viewer under a
wrapper (valgrind, wine ...). Standard output and standard error are read
together by a thread, so a chatty program never blocks on a full pipe.
"""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import threading
import time

from .display import dying_with_caller, stop_process


def cpu_seconds(pid):
    """The user and system CPU time process `pid` has used so far, all its
    threads together, from the kernel."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_seconds(pid):
    """The time the live threads of process `pid` have run so far, to the
    nanosecond (the scheduler's own count; /proc's stat counts whole clock
    ticks, too coarse for a process that is idle)."""
    total = 0
    tasks = "/proc/%d/task" % pid
    for task in os.listdir(tasks):
        try:
            with open(os.path.join(tasks, task, "schedstat")) as stat:
                total += int(stat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def system_call(pid):
    """The number of the system call the main thread of process `pid` is in
    (x86-64's numbers), or None while it runs in user space."""
    with open("/proc/%d/syscall" % pid) as current:
        first = current.read().split()[0]
    return None if first in ("running", "-1") else int(first)


def asleep(pid):
    """True while the main thread of process `pid` sleeps in the kernel."""
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] == "S"


def asleep_in_poll(pid):
    """True while process `pid` sleeps in poll, waiting for something to
    happen (the kernel names where a sleeping process waits): a loop that
    spins through poll is always running, never asleep in it."""
    with open("/proc/%d/wchan" % pid) as wchan:
        return "poll" in wchan.read()


def blocked_in_poll(pid, descriptors=None):
    """True while the main thread of process `pid` waits in poll or ppoll
    (x86-64's system calls 7 and 271), on `descriptors` of them when given
    (Xlib's own waits for a reply are on one)."""
    with open("/proc/%d/syscall" % pid) as current:
        fields = current.read().split()
    if not fields or fields[0] not in ("7", "271"):
        return False
    return descriptors is None or int(fields[2], 16) == descriptors


class Program:
    """One run of `argv` in `cwd` with `env`.

    `echo`, when given, is a prefix: every console line is printed with it
    as it comes (scripts/run shows the viewer's console that way).
    """

    def __init__(self, argv, cwd=None, env=None, echo=None):
        self.argv = list(argv)
        self.echo = echo
        self.output = b""
        self.changed = threading.Condition()
        self._echoed = 0
        self.process = subprocess.Popen(
            dying_with_caller(self.argv), cwd=cwd, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.pid = self.process.pid
        self.reader = threading.Thread(target=self._read_output, daemon=True)
        self.reader.start()

    def _read_output(self):
        # Each read is taken under the lock with what it read, so that one
        # who holds the lock and finds the pipe empty has every byte.
        pipe = self.process.stdout.fileno()
        while True:
            select.select([pipe], [], [])
            with self.changed:
                chunk = os.read(pipe, 65536)
                self.output += chunk
                if self.echo is not None:
                    self._echo_lines(final=not chunk)
                self.changed.notify_all()
            if not chunk:
                break

    def _all_read(self):
        """True once every byte written into the pipe so far is in `output`
        (to be asked holding the lock)."""
        if not self.reader.is_alive():
            return True
        unread = fcntl.ioctl(self.process.stdout.fileno(), termios.FIONREAD, struct.pack("i", 0))
        return struct.unpack("i", unread)[0] == 0

    def _echo_lines(self, final):
        end = len(self.output) if final else self.output.rfind(b"\n") + 1
        if end > self._echoed:
            for line in self.output[self._echoed:end].decode(errors="replace").splitlines():
                print(self.echo + line, flush=True)
            self._echoed = end

    # The console -------------------------------------------------------------
    def text(self):
        """Everything the program has printed so far."""
        with self.changed:
            return self.output.decode(errors="replace")

    def wait_for_text(self, needle, timeout=20):
        """Waits until the console shows `needle`.

        Raises AssertionError, with the console, on timeout or when the
        program ends first.
        """
        deadline = time.monotonic() + timeout
        with self.changed:
            while needle.encode() not in self.output:
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self.reader.is_alive()):
                    ended = self.process.poll()
                    raise AssertionError(
                        "no %r on the console of %s%s; it shows %r"
                        % (needle, self.argv[0],
                           "" if ended is None else " (it ended with status %d)" % ended,
                           self.output.decode(errors="replace")))
                self.changed.wait(min(left, 0.2))

    # The process ---------------------------------------------------------------
    def alive(self):
        return self.process.poll() is None

    @property
    def returncode(self):
        return self.process.returncode

    def cpu_seconds(self):
        """The user and system CPU time the program has used so far, from the kernel."""
        return cpu_seconds(self.pid)

    def wait(self, timeout=None):
        """The exit status, once all the program printed has been read;
        raises subprocess.TimeoutExpired after `timeout`."""
        status = self.process.wait(timeout)
        # What it wrote is in the pipe by now, though the pipe may stay open
        # for long after (wine's services hold a Windows program's console):
        # the wait is for those bytes, not for the pipe's end.
        with self.changed:
            if not self.changed.wait_for(self._all_read, 30):
                raise AssertionError("the console of %s was not read to its end" % self.argv[0])
        return status

    def stop(self, kill=False):
        """Ends the program if it still runs (at once with `kill`, else asked
        first), and closes its console."""
        if kill and self.alive():
            self.process.send_signal(signal.SIGKILL)
        stop_process(self.process)
        self.reader.join(5)
        # A process the program started (wine's services, say) may hold its
        # console open after it ends; the reader then blocks on the pipe, and
        # closing under it would block too. The daemon reader goes with us.
        if not self.reader.is_alive():
            self.process.stdout.close()

