#!/usr/bin/env python3
"""Prints common/file_name_case_table.inc, the table of
common/file_name_case.cpp: the upper-case mappings of the Basic Multilingual
Plane outside ASCII that Windows applies when it compares names ignoring case,
as runs of code points that share one offset, every code point of the run
(step 1) or every second one (step 2, the alternating capital and small letters
of Latin Extended, Greek and Cyrillic).

Windows takes a character's simple (one to one) upper case only where that
upper case's lower case is the character again: "dz" with a caron and its title
case form share one capital, but only the small letter maps to it; final sigma,
the micro sign, dotless i and long s keep their own case. Run with the Python
whose Unicode version the table should follow; the version goes into the
table's comment:
    scripts/lib/file_name_case_table.py > common/file_name_case_table.inc"""

import unicodedata


def simple_upper(character):
    """The simple upper case: the full one where that is one character, else
    the title case (the Greek letters with iota subscript), else itself."""
    for cased in (character.upper(), character.title()):
        if len(cased) == 1:
            return cased
    return character


def mappings():
    for code in range(0x80, 0x10000):
        if 0xD800 <= code <= 0xDFFF:
            continue
        character = chr(code)
        upper = simple_upper(character)
        if upper != character and upper.lower() == character:
            yield code, ord(upper)


def runs(pairs):
    i = 0
    while i < len(pairs):
        first, upper = pairs[i]
        offset = upper - first
        ends = {}
        for step in (1, 2):
            j = i
            while j + 1 < len(pairs) and pairs[j + 1][0] == pairs[j][0] + step and \
                    pairs[j + 1][1] - pairs[j + 1][0] == offset:
                j += 1
            ends[step] = j
        step = 1 if ends[1] >= ends[2] else 2
        yield first, pairs[ends[step]][0], offset, step
        i = ends[step] + 1


def main():
    table = list(runs(list(mappings())))
    print("// Unicode %s, %d runs (scripts/lib/file_name_case_table.py)." % (unicodedata.unidata_version, len(table)))
    for first, last, offset, step in table:
        print("    {0x%04X, 0x%04X, %d, %d}," % (first, last, offset, step))


if __name__ == "__main__":
    main()
