"""What a Windows program's file says of itself, read without running it.

``pe_subsystem(data)`` is the PE header's subsystem (2 a window program,
3 a console one); ``pe_resources(data, kind)`` the resources of one type
(24 the manifest, 16 the version) as {id: bytes}, from the .rsrc section.
`data` is the whole file's bytes.
"""

import struct


def _headers(data):
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    return optional, optional_size, sections


def pe_subsystem(data):
    optional, _, _ = _headers(data)
    return struct.unpack_from("<H", data, optional + 68)[0]


def pe_resources(data, kind):
    optional, optional_size, count = _headers(data)
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    for index in range(count):
        _, size, virtual, _, raw = struct.unpack_from("<8sIIII", data, table + 40 * index)
        if virtual <= rva < virtual + size:
            section_rva, section_raw = virtual, raw
            break
    else:
        return {}
    base = section_raw + (rva - section_rva)

    def entries(offset):
        named, ids = struct.unpack_from("<12xHH", data, base + offset)
        for at in range(named + ids):
            ident, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * at)
            yield ident, target

    found = {}
    for ident, target in entries(0):
        if ident != kind or not target & 0x80000000:
            continue
        for resource, names in entries(target & 0x7FFFFFFF):
            for _, leaf in entries(names & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", data, base + leaf)
                start = section_raw + (data_rva - section_rva)
                found[resource] = bytes(data[start:start + size])
    return found
