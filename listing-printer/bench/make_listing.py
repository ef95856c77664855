#!/usr/bin/env python3
"""Writes a listing of mixed text and escapes of about SIZE bytes to NAME.APP and prints the
number of printer write operations its translation without "+k" takes. Its lines fit the page's
80 columns, as most listings' do: a longer one would be continued on the next printed line."""
import random
import sys

# A piece of listing text, the printer write operations it takes and the columns it prints in.
PIECES = [
    ("DUP ", 4, 4), ("SWAP ", 5, 5), ("IF ", 3, 3), ("THEN ", 5, 5), ("END", 3, 3),
    ("\r\n", 2, 0), ("  ", 2, 2), ("'X' STO ", 8, 8), ("1 + ", 4, 4), ("\"TEXT\" ", 7, 7),
    ("{ 1 2 } ", 8, 8),
    ("\\<<", 1, 1), ("\\>>", 1, 1), ("\\->", 1, 1), ("\\Ga", 1, 1), ("\\pi", 1, 1),  # plain lookups
    ("\\169", 3, 1), ("\\162", 3, 1), ("\\.d", 3, 1),                     # another set, and back
    ("\\010", 4, 2),                                                      # carriage-return glyph
    ("\\<-", 3, 1), ("\\x-", 5, 1), ("\\PI", 5, 1), ("\\v/", 4, 2),          # overstrikes
    ("\\065", 1, 1), ("\\zz", 3, 3),                                        # plain code, unlisted
]
COLUMNS = 80  # print columns of a line


def main():
    name, size = sys.argv[1], int(sys.argv[2])
    rng = random.Random(48)
    head = "%%HP: T(3)A(D)F(.);\r\n"
    writes = 1 + 1  # the opening PC-8 selection, then the head marker
    parts = [head, "/V"]
    length = len(head) + 2
    column = 2  # the head marker's
    while length < size:
        text, count, width = rng.choice(PIECES)
        if column + width > COLUMNS:
            parts.append("\r\n")
            length += 2
            writes += 2
            column = 0
        parts.append(text)
        length += len(text)
        writes += count
        column = 0 if width == 0 else column + width
    with open(name + ".APP", "w", encoding="latin-1", newline="") as out:
        out.write("".join(parts))
    print(writes)


main()
