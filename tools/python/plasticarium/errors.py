"""The library's errors, beside ValueError (a message refused before
anything is sent) and ConnectionError (no viewer to connect to)."""

__all__ = ["ConnectionLost", "NoReply", "Refused", "StateUnknown"]


class NoReply(TimeoutError):
    """A reply that was due did not come within the Viewer's reply_timeout.

    The viewer is busy or stuck; the link stays usable, and the late reply,
    should it come, is not taken for the answer to a later query.
    """


class ConnectionLost(ConnectionError):
    """The viewer or the hub has closed the link (after a quit, or when it
    ended); nothing more can be sent on it."""


class StateUnknown(ValueError):
    """An absolute command needs a part of the state that the library no
    longer knows (raw bytes went out). Nothing was sent."""


class Refused(PermissionError):
    """The session's hub did not forward a message of this link's: a guest
    may not send it (a quit, where only the session's owner may end it; any
    message, where the guests may only watch). The link stays usable."""
