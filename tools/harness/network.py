"""A private network namespace, so that port 55555 belongs to one run alone.

Root can make a bare network namespace (`unshare -n`); anyone else needs a
user namespace around it (`unshare -rn`). Inside, loopback is brought up
before the command runs. Where the kernel or the container refuses
namespaces, commands run on the host's network, and callers check that the
port is free instead.
"""

import os
import shutil
import socket
import subprocess
import sys

# The library of this source tree, not one installed elsewhere.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "python"))
from plasticarium import codes  # noqa: E402

PORT = codes.PORT
# Set in the environment of a command that runs in its own namespace.
ISOLATED_MARK = "PLASTICARIUM_NETNS"


def namespace_prefix():
    """The argv prefix that runs a command in a fresh network namespace, or
    None when this machine allows none."""
    flags = "-n" if os.geteuid() == 0 else "-rn"
    if not shutil.which("ip"):
        return None
    try:
        probe = subprocess.run(["unshare", flags, "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    except OSError:
        return None
    if probe.returncode != 0:
        return None
    return ["unshare", flags, "sh", "-c", 'ip link set lo up && exec "$@"', "isolated"]


def meeting_itself_argv(port, argv):
    """`argv` run in a fresh network namespace where `port` is the only
    local port the system gives a connect: there a connect to `port` with
    nothing listening meets itself, unless the client refuses that. None
    when this machine allows no namespace."""
    prefix = namespace_prefix()
    if prefix is None:
        return None
    return [prefix[0], prefix[1], "sh", "-c",
            'ip link set lo up && echo "$0 $0" > /proc/sys/net/ipv4/ip_local_port_range'
            ' && exec "$@"', str(port)] + list(argv)


def in_private_network():
    """True inside a namespace made by `isolated_argv` or `reexec_isolated`."""
    return os.environ.get(ISOLATED_MARK) == "1"


def isolated_argv(argv):
    """`argv` run in a namespace of its own, or as it is when there is none."""
    prefix = namespace_prefix()
    if prefix is None or in_private_network():
        return list(argv)
    return prefix + list(argv)


def exec_isolated(argv):
    """Replaces this process with `argv` in a namespace of its own (or as it is)."""
    isolated = isolated_argv(argv)
    if isolated != list(argv):
        os.environ[ISOLATED_MARK] = "1"
    os.execvp(isolated[0], isolated)


def reexec_isolated():
    """Runs this very Python program again in a namespace of its own.

    Returns only when that is not possible (or already done); the caller
    then stays on the host's network.
    """
    if in_private_network() or namespace_prefix() is None:
        return
    main = sys.modules["__main__"]
    module = getattr(main, "__spec__", None)
    if module is not None and module.name:
        # Started with -m: start the module again the same way.
        exec_isolated([sys.executable, "-m", module.name.removesuffix(".__main__")]
                      + sys.argv[1:])
    exec_isolated([sys.executable] + sys.argv)


def port_taken(port=PORT):
    """True when something already holds `port` on this network."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # The viewer binds with SO_REUSEADDR too, so a closing connection of an
    # earlier run does not count as taken.
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("0.0.0.0", port))
        return False
    except OSError:
        return True
    finally:
        probe.close()


# TEST-NET-1 (RFC 5737): addresses no real host has.
SILENT_NETWORK = "192.0.2.0/24"


def drop_packets_to(network=SILENT_NETWORK):
    """Makes every packet to `network` vanish, as a filtering firewall does:
    a route through loopback for addresses that are not ours, where the
    kernel drops what arrives. A connect there stays pending. Only inside a
    private namespace (it changes the routes of the network it runs in)."""
    if not in_private_network():
        raise RuntimeError("drop_packets_to changes routes: only in a private namespace")
    subprocess.run(["ip", "route", "replace", network, "dev", "lo"], check=True)


def pending_connects(address):
    """The local ports of this network's connects to `address` that are
    still waiting for an answer (the kernel's SYN-SENT)."""
    out = subprocess.run(["ss", "-tnH", "state", "syn-sent", "dst", address],
                         capture_output=True, text=True, check=True).stdout
    return {line.split()[-2].rsplit(":", 1)[1] for line in out.splitlines() if line.strip()}


def listening_pids(port):
    """The processes whose sockets listen on `port` in this network (the
    kernel's TCP table matched with each process's socket inodes): for a
    test to end, by their ids, the programs a launch started beside it."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as lines:
                next(lines)
                for line in lines:
                    fields = line.split()
                    if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                        inodes.add(fields[9])
        except FileNotFoundError:
            continue
    pids = set()
    if not inodes:
        return pids
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            for fd in os.listdir("/proc/%s/fd" % entry):
                target = os.readlink("/proc/%s/fd/%s" % (entry, fd))
                if target.startswith("socket:[") and target[8:-1] in inodes:
                    pids.add(int(entry))
                    break
        except OSError:
            continue
    return pids
