"""plasticarium: drive the Plasticarium deformation viewer from Python.

Standard library only, Python 3.9 and later. A session::

    import plasticarium

    with plasticarium.connect() as viewer:      # 127.0.0.1:55555, retried for 10 s
        viewer.mode("surface")
        print(viewer.select(5, "z"))            # 499: point 5 at rest
        viewer.value(520)                       # z of point 5 := rest + 0.21
        print(viewer.select(5, "z"))            # 519: replies truncate

What is here:

- ``connect(host, port, timeout, reply_timeout) -> Viewer``: the link,
  tried again until ``timeout``: to a launched session's hub on 55555 (or
  a hub started by hand on 55556), whose session it follows, or to a viewer
  of its own.
- ``Viewer``: one method per message (``mode``, ``solid``, ``cube``,
  ``controls``, ``elevation``, ``azimuth``, ``value``, ``query``,
  ``select``, ``raw``, ``quit``, ``close``) and ``state``, what the library
  knows of the viewer's state.
- ``Viewer.picture(path=None)``: the window as PNG bytes (a ``Picture``,
  which a notebook shows inline), once the viewer has drawn what was sent;
  ``Viewer.film(path, fps=None)``: a ``with`` block whose changes become
  the frames of a .gif or .mp4. They run plasticarium-export, a program
  of the viewer's (``ExportFailed`` when it cannot).
- ``State``: that state; None marks what is not known.
- ``watch(host, port, timeout) -> Watch``: follows a hub's session, every
  client's messages and replies, from the hub's watch port (55557).
- ``codes``: the protocol's numbers and every parameter in real units and
  back, e.g. ``codes.taper_amount(0.5) -> 500``.
- Errors: ``ValueError`` before anything is sent (a code or point out of
  range, an unknown mode or coordinate, a query in twist, a select outside
  surface and ffd; ``StateUnknown`` for an absolute toggle after raw),
  ``NoReply`` (a TimeoutError) when a due reply does not come within
  ``reply_timeout``, ``Refused`` (a PermissionError) when the session's hub
  does not forward a guest's message (its quit: only the session's owner
  may end it), ``ConnectionLost`` (a ConnectionError) once the viewer or
  the hub has closed the link.

docs/python.md in the source (share/doc/plasticarium/python.md when
installed) has a first session, a sweep and a lecture demo.
"""

from . import codes
from .errors import ConnectionLost, NoReply, Refused, StateUnknown
from .output import ExportFailed, Picture
from .state import State
from .viewer import Viewer, connect
from .session import Event, Watch, watch

__version__ = "1.0"
__all__ = ["codes", "connect", "ConnectionLost", "Event", "ExportFailed", "NoReply", "Picture",
           "Refused", "State", "StateUnknown", "Viewer", "Watch", "watch"]
