"""The viewer under the benchmark: started through the harness, connected,
and brought from case to case with every reply checked."""

import os
import signal
import time

import harness
from plasticarium import codes

from .cases import QUERY, REST_CODE, BRACKET, ViewerModel, expected_reply, mode_message, \
    toggles_parameter


class BenchError(Exception):
    """A run that cannot go on; the message says why."""


class Viewer:
    """The viewer on `display`, under `wrapper` (valgrind ...), connected:
    straight on its `port` (55555 unless given), or with `hub` (the path of
    plasticarium-hub) in front of it, through the hub's client port, the one
    after the viewer's. `args` are more options of the viewer's own.
    `workdir` is where it reads its shaders (the viewer's folder by
    default); `title` names its window."""

    def __init__(self, viewer, display, env, wrapper, start_timeout, reply_timeout, port=None,
                 hub=None, args=(), workdir=None, title=harness.TITLE):
        self.reply_timeout = reply_timeout
        self.model = ViewerModel()
        self.hub = None
        options = list(args) + (["--port", str(port)] if port else [])
        self.session = harness.Session(display=display, argv=list(wrapper) + [viewer] + options,
                                       workdir=workdir or harness.shader_dir(viewer), env=env,
                                       title=title)
        try:
            self.session.wait_for_text(harness.WAITING, start_timeout)
        except AssertionError:
            console = self.session.text()
            self.session.close()
            if "Bind failed" in console:
                raise BenchError("port 55555 is taken: the viewer could not listen on it; "
                                 "its console:\n" + console)
            raise BenchError("the viewer did not start listening; its console:\n" + console)
        link_port = port or harness.PORT
        if hub:
            link_port += 1
            try:
                self.hub = harness.Hub(["--port", str(port or harness.PORT), "--listen",
                                        str(link_port), "--watch", str(link_port + 1)],
                                       program=hub, timeout=start_timeout, listen=link_port,
                                       watch=link_port + 1)
            except AssertionError as error:
                self.session.close()
                raise BenchError("the hub did not get ready: %s" % error)
        self.link_port = link_port
        self.link = harness.TimedLink(
            harness.connect_client(start_timeout, port=link_port, alive=self.session.alive))
        self.session.client = self.link.client
        self.end = None
        try:
            self.session.wait_for_text("Client Connected!", start_timeout)
        except AssertionError:
            raise BenchError("the viewer did not take the connection; its console:\n"
                             + self.session.text())

    def wait_taken(self, timeout=None):
        """Waits until the viewer has read every byte sent (the kernel's count)."""
        if self.end is None:
            self.end = harness.ViewerEnd(self.link.client, port=self.link_port)
        try:
            self.end.wait_read(self.link.sent, timeout or self.reply_timeout, self.session.alive)
        except AssertionError as error:
            raise BenchError("%s; its console:\n%s" % (error, self.session.text()))

    @property
    def pid(self):
        return self.session.process.pid

    def pause(self):
        """Stops the process, all its threads, so that it takes no CPU from
        the one being measured; what is sent meanwhile waits in the kernel."""
        os.kill(self.pid, signal.SIGSTOP)

    def resume(self):
        os.kill(self.pid, signal.SIGCONT)

    def send(self, data):
        try:
            self.link.send(data)
        except harness.LinkError as error:
            raise BenchError("%s; its console:\n%s" % (error, self.session.text()))

    def replies(self, count, timeout=None):
        """[(reply, arrival)] of the next `count` replies."""
        try:
            return self.link.replies(count, timeout or self.reply_timeout)
        except harness.LinkError as error:
            raise BenchError("%s; its console:\n%s" % (error, self.session.text()))

    def check(self, case, replies):
        mode = case.resting_mode
        for k, (reply, _) in enumerate(replies):
            if reply != expected_reply(mode, k):
                raise BenchError("unexpected reply %s in %s: the viewer is not in the state "
                                 "the benchmark set" % (reply.decode(), case.name))

    def settle_into(self, case):
        """Brings the viewer to the case's model and mode; returns once it has
        taken every message."""
        # Two queries in taper and bend leave the amount selected, as a mode
        # change does.
        queries = 2 if toggles_parameter(case.resting_mode) else 1
        self.send(self.model.setup_messages(case) + QUERY * queries)
        self.check(case, self.replies(queries))

    def query_burst(self, case, count):
        """Sends `count` queries in one write; the arrival times of their replies."""
        self.send(QUERY * count)
        replies = self.replies(count, self.reply_timeout + count)
        self.check(case, replies)
        return [arrival for _, arrival in replies]

    def bracket(self, case, passes, timeout=None):
        """One write: a switch into the case's mode, `passes` set-value
        messages, a switch to taper and a query; returns (sent, arrival)."""
        data = (mode_message(case.mode) + codes.message(codes.SET_VALUE, 500) * passes
                + mode_message(0) + QUERY)
        sent = time.perf_counter()  # the clock the link stamps replies with
        self.send(data)
        (reply, arrival), = self.replies(1, timeout)
        if reply != REST_CODE:
            raise BenchError("unexpected reply %s to the bracket of %s" % (reply.decode(),
                                                                          case.name))
        return sent, arrival

    def drive(self, case, passes):
        """`passes` passes of the case, for a profile: a burst of queries, or
        for a bracket case a bracket."""
        passes += passes % 2
        if case.method == BRACKET:
            self.bracket(case, passes, self.reply_timeout + passes * 10.0)
        else:
            self.send(QUERY * passes)
            self.check(case, self.replies(passes, self.reply_timeout + passes * 10.0))

    def quit(self, timeout):
        """Sends the quit message; the viewer's exit status."""
        if self.session.alive():
            self.resume()
        self.link.close()
        self.session.client = None
        try:
            status = self.session.wait_exit(timeout)
        except AssertionError:
            status = None
        self.session.close()
        if self.hub:
            self.hub.close()
        return status

