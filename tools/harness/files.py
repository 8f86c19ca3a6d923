"""Files written whole, as the programs write theirs (platform/file_write.h):
the bytes go into a scratch file made exclusively beside the target, which
is pushed to the disk and moved over the target in one step. A reader sees
the old file or the new one; a failed write leaves the old one and no
scratch file. A link at the path is honoured: the file it leads to is the
one replaced."""

import os
import tempfile


def write_whole(path, data):
    """Writes `data` (bytes, or str as UTF-8) as the whole new content of
    `path`; raises OSError, with the old file as it was, when it cannot."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    target = os.path.realpath(path)
    folder, name = os.path.split(target)
    handle, scratch = tempfile.mkstemp(prefix="." + name + ".", dir=folder)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        if os.path.exists(target):
            os.chmod(scratch, os.stat(target).st_mode & 0o7777)
        else:
            mask = os.umask(0o022)
            os.umask(mask)
            os.chmod(scratch, 0o666 & ~mask)
        os.replace(scratch, target)
    except BaseException:
        try:
            os.remove(scratch)
        except OSError:
            pass
        raise
