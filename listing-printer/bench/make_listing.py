#!/usr/bin/env python3
"""Writes a listing of mixed text and escapes of about SIZE bytes to NAME.APP and prints the
number of printer write operations its translation without "+k" takes."""
import random
import sys

# A piece of listing text and the printer write operations it takes.
PIECES = [
    ("DUP ", 4), ("SWAP ", 5), ("IF ", 3), ("THEN ", 5), ("END", 3), ("\r\n", 2), ("  ", 2),
    ("'X' STO ", 8), ("1 + ", 4), ("\"TEXT\" ", 7), ("{ 1 2 } ", 8),
    ("\\<<", 1), ("\\>>", 1), ("\\->", 1), ("\\Ga", 1), ("\\pi", 1),      # plain lookups
    ("\\169", 3), ("\\162", 3), ("\\.d", 3),                              # another set, and back
    ("\\010", 4),                                                         # carriage-return glyph
    ("\\<-", 3), ("\\x-", 5), ("\\PI", 5), ("\\v/", 4),                   # overstrikes
    ("\\065", 1), ("\\zz", 3),                                            # plain code, unlisted
]


def main():
    name, size = sys.argv[1], int(sys.argv[2])
    rng = random.Random(48)
    head = "%%HP: T(3)A(D)F(.);\r\n"
    writes = 1 + 1  # the opening PC-8 selection, then the head marker
    parts = [head, "/V"]
    length = len(head) + 2
    while length < size:
        text, count = rng.choice(PIECES)
        parts.append(text)
        length += len(text)
        writes += count
    with open(name + ".APP", "w", encoding="latin-1", newline="") as out:
        out.write("".join(parts))
    print(writes)


main()
