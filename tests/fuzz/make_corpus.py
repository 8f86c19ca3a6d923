#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: the byte sequences the control link is
known to meet, each receive spelled as a length byte and its bytes.

Run from anywhere: python3 tests/fuzz/make_corpus.py (rewrites corpus/).
"""
import os

SEEDS = {
    # A surface point is selected, moved and read back.
    "surface-edit": ["0300", "S052", "6520", "S052", "6000", "S052", "6999", "S052", "6499"],
    # The last lattice point, at both ends of the range.
    "lattice-edit": ["0400", "S632", "6000", "S632", "6999", "S632"],
    # Queries switch between centre and amount; bytes after 'S' play no part.
    "taper-queries": ["0000", "S000", "S000", "S000", "6500", "S999", "S", "6999", "S000"],
    "bend-queries": ["0200", "S000", "6999", "S000", "S000", "6500", "S000"],
    "twist-query": ["0100", "S000", "6999", "S000", "6500"],
    # Spaces count as zero anywhere.
    "spaces": ["3 45", "34 5", "    ", "S   "],
    # Short reads: the missing bytes are NUL.
    "short-toggle": ["5", "5", "1", "2"],
    "short-value": ["0000", "6", "S", "S"],
    "split-message": ["0300", "S", "052", "6", "520", "S0", "52"],
    # Values beyond 0 to 999 and bytes above 0x7F.
    "wild-values": ["0000", "3:00", "6:00", "S000", "S000", "6\x8000", "S000", "S000", "4\xff\xff\xff"],
    # A mode outside 0 to 4, then back.
    "wild-mode": ["0900", "6999", "S000", "0300", "S000", "0\x80", "S632", "0 "],
    "angles-and-toggles": ["3360", "4720", "1000", "1000", "2000", "2000", "5000", "5000"],
    # Selections outside the nets: nothing may be read or written for them.
    "surface-outside": ["0300", "S160", "6999", "S999", "6000", "S", "6999", "S003", "6000",
                        "S15\x80", "6999", "S-1\x00"],
    "lattice-outside": ["0400", "S640", "6999", "S993", "6000", "S", "6999", "S\x80\x80\x80",
                        "6999", "S::2", "6000"],
    # A selection kept across a mode change is put back by the reset.
    "selection-across-modes": ["0300", "S990", "0400", "6999", "S632", "0300", "6999"],
    # A closed client: every receive returns nothing.
    "closed-client": ["", "", "", "S"],
    # Lower case is nothing; 'Q' ends the stream whatever follows it.
    "lower-case": ["s000", "q000", "S000"],
    "quit-after-query": ["0300", "S052", "Q000", "S052"],
    "quit-short": ["Q"],
}


def spell(receives):
    out = bytearray()
    for receive in receives:
        data = receive.encode("latin-1")
        assert len(data) <= 4, receive
        out.append(len(data))
        out += data
    return bytes(out)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    for name, receives in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(spell(receives))


if __name__ == "__main__":
    main()
