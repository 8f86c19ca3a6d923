"""Opening a TCP stream to a peer that must be another program."""

import socket


def open_stream(host: str, port: int, timeout: float) -> socket.socket:
    """``socket.create_connection``, refusing a socket connected to itself.

    A connect to a port of this machine where nothing listens can meet
    itself: when the system picks that very port as the local end, both
    halves of the handshake match, and every byte sent comes back as if
    answered. ConnectionRefusedError then, as nothing listens."""
    sock = socket.create_connection((host, port), timeout=timeout)
    if sock.getsockname() == sock.getpeername():
        sock.close()
        raise ConnectionRefusedError("connection refused (the connect met itself)")
    return sock
