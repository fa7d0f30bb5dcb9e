#!/usr/bin/env python3
"""Generates the library's Unicode property, case-conversion and printable tables.

Input: the plain-text export of the Unicode Character Database written by export_ucd.mjs.
Output: vela/core/unicode/tables.h and the three table sources beside it.

    gen_tables.py DATA_FILE [OUTPUT_DIR]      writes the sources (OUTPUT_DIR defaults to the
                                              repository's vela/core/unicode)
    gen_tables.py --sizes DATA_FILE           prints the size of every table and writes nothing

The encodings:

* Skip search (alphabetic, case_ignorable, cased, grapheme_extend, n). The set is a sorted list
  of boundaries where membership flips; the distances between successive boundaries are the
  offsets, one byte each, alternating between runs outside the set (even index) and inside it
  (odd index). A distance that does not fit a byte closes a run header: the header's prefix
  sum (bits 0-20) is the boundary where the long run ends, its bits 21-31 the index of the
  header's first offset, and the long run itself is stored as a 0 offset that the search never
  reads (it only walks the first run-count - 1 offsets of a header). The tail after the last
  boundary runs to U+110000, so the last header's prefix sum exceeds every code point.
* Bitset (lowercase, uppercase). 64-bit words of the set, 16 words to a 1024-code-point chunk.
  Distinct chunks become rows of 16 word indexes; distinct words are split into canonical words
  stored whole and words derived from one canonical word by a rotation, an inversion (with or
  without a rotation) or a right shift.
* The white-space map: one byte per low byte, bit 0 for U+00xx and bit 1 for U+20xx.
* Case conversion: (code point, value) pairs sorted by code point; a value with bit 22 set
  indexes a table of three-character results. Beside them, direct tables for the scripts whose
  text is full of cased letters: U+0080-U+07FF (every two-byte character: Latin, Greek,
  Cyrillic, Armenian and the scripts up to NKo) and U+1E00-U+1FFF (Latin and Greek extended),
  one u16 per code point, the single mapping (the code point itself when it has none), or 0 for
  a three-character result. Outside them every character with a
  lowercase mapping is Uppercase and every one with an uppercase mapping is Lowercase, so the
  bitsets answer the characters without a mapping before the pairs are searched.
* Printable: per plane, the unprintable code points in ranges of one or two become singletons
  grouped by their upper byte; longer ranges become alternating run lengths of printable and
  unprintable code points, one byte, or two with bit 7 of the first set.

ASCII is left out of every property table: the lookups answer it before reaching a table.
"""

import os
import sys
from collections import defaultdict

UNICODE_LIMIT = 0x110000
ASCII_END = 0x80

SKIP_SEARCH_PROPERTIES = [
    # (module, property in the data)
    ("alphabetic", "Alphabetic"),
    ("case_ignorable", "Case_Ignorable"),
    ("cased", "Cased"),
    ("grapheme_extend", "Grapheme_Extend"),
    ("n", "N"),
]
BITSET_PROPERTIES = [
    ("lowercase", "Lowercase"),
    ("uppercase", "Uppercase"),
]
UNPRINTABLE_CATEGORIES = {"Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"}
MULTI_FLAG = 1 << 22
# The ranges of the direct case tables, [start, end).
DIRECT_CASE_RANGES = [(0x80, 0x800), (0x1E00, 0x2000)]
WORD_MASK = (1 << 64) - 1
CHUNK_WORDS = 16


# ----------------------------------------------------------------------------------------------
# Reading the data


class Ucd:
    def __init__(self, path):
        self.version = None
        self.properties = defaultdict(set)
        self.category = [None] * UNICODE_LIMIT
        self.lower = {}
        self.upper = {}
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.split()
                if not fields:
                    continue
                kind = fields[0]
                if kind == "V":
                    self.version = tuple(int(x) for x in fields[1].split("."))
                elif kind == "P":
                    first, last = int(fields[2], 16), int(fields[3], 16)
                    self.properties[fields[1]].update(range(first, last + 1))
                elif kind == "G":
                    first, last = int(fields[2], 16), int(fields[3], 16)
                    for c in range(first, last + 1):
                        self.category[c] = fields[1]
                elif kind in ("L", "U"):
                    table = self.lower if kind == "L" else self.upper
                    table[int(fields[1], 16)] = [int(x, 16) for x in fields[2:]]
                else:
                    raise ValueError(f"unknown line kind {kind!r} in {path}")
        if self.version is None:
            raise ValueError(f"{path} names no Unicode version")
        missing = [c for c in range(UNICODE_LIMIT) if self.category[c] is None]
        if missing:
            raise ValueError(f"U+{missing[0]:04X} has no general category")
        self.properties["N"] = {c for c in range(UNICODE_LIMIT) if self.category[c][0] == "N"}


def to_ranges(points):
    """Sorted half-open ranges [start, end) covering the given code points."""
    out = []
    for c in sorted(points):
        if out and out[-1][1] == c:
            out[-1][1] = c + 1
        else:
            out.append([c, c + 1])
    return [tuple(r) for r in out]


def non_ascii(points):
    return {c for c in points if c >= ASCII_END}


# ----------------------------------------------------------------------------------------------
# Skip search


def encode_skip_search(points):
    boundaries = []
    for start, end in to_ranges(points):
        boundaries += [start, end]
    if boundaries[-1] != UNICODE_LIMIT:
        boundaries.append(UNICODE_LIMIT)

    headers, offsets = [], []
    region_start, prev = 0, 0
    for b in boundaries:
        distance = b - prev
        if distance > 0xFF:
            offsets.append(0)
            headers.append((b, region_start))
            region_start = len(offsets)
        else:
            offsets.append(distance)
        prev = b
    if not headers or headers[-1][0] != UNICODE_LIMIT:
        # A short tail still needs a closing header whose prefix sum exceeds U+10FFFF.
        headers.append((UNICODE_LIMIT, region_start))
    assert len(offsets) < (1 << 11), "offset index does not fit 11 bits"
    words = [prefix | (index << 21) for prefix, index in headers]
    return words, offsets


def skip_search(words, offsets, c):
    """The lookup, as the library runs it, to verify the encoding."""
    lo, hi = 0, len(words)
    key = c
    while lo < hi:
        mid = (lo + hi) // 2
        if (words[mid] & 0x1FFFFF) <= key:
            lo = mid + 1
        else:
            hi = mid
    h = lo
    i = words[h] >> 21
    length = (words[h + 1] >> 21) - i if h + 1 < len(words) else len(offsets) - i
    prev = words[h - 1] & 0x1FFFFF if h > 0 else 0
    total = c - prev
    running = 0
    for _ in range(length - 1):
        running += offsets[i]
        if running > total:
            break
        i += 1
    return i % 2 == 1


# ----------------------------------------------------------------------------------------------
# Bitset


def rotl(w, r):
    r %= 64
    return ((w << r) | (w >> (64 - r))) & WORD_MASK if r else w


def apply_transform(word, transform):
    """Rebuilds a word from its canonical word: bit 6 inverts, bit 7 shifts right, else rotate
    left, by bits 0-5."""
    if transform & 0x40:
        word ^= WORD_MASK
    amount = transform & 0x3F
    if transform & 0x80:
        return word >> amount
    return rotl(word, amount)


def derivation(source, target):
    """The cheapest transformation byte that turns `source` into `target`, or None."""
    for r in range(1, 64):
        if rotl(source, r) == target:
            return r
    inverted = source ^ WORD_MASK
    if inverted == target:
        return 0x40
    for r in range(1, 64):
        if rotl(inverted, r) == target:
            return 0x40 | r
    for s in range(1, 64):
        if source >> s == target:
            return 0x80 | s
    return None


def canonicalize(unique_words):
    """Splits the distinct words into canonical words and (canonical index, transform) pairs.

    Greedy: repeatedly make canonical the unassigned word from which the most other unassigned
    words derive, and map those words onto it. Zero is taken first when a word derives from it
    (its inverse), so that the commonest word is read directly; otherwise it is left to the
    greedy pass like any other word. Words that neither derive nor are derived stay canonical.
    """
    derives = {}
    for a in unique_words:
        derives[a] = {}
        for b in unique_words:
            if a != b:
                t = derivation(a, b)
                if t is not None:
                    derives[a][b] = t

    unassigned = set(unique_words)
    canonical, mapped = [], {}

    def open_targets(a):
        return [b for b in sorted(derives[a]) if b in unassigned]

    def make_canonical(a):
        unassigned.discard(a)
        index = len(canonical)
        canonical.append(a)
        for b in open_targets(a):
            unassigned.discard(b)
            mapped[b] = (index, derives[a][b])

    if 0 in unassigned and open_targets(0):
        make_canonical(0)
    while True:
        best, best_count = None, 0
        for a in sorted(unassigned):
            n = len(open_targets(a))
            if n > best_count:
                best, best_count = a, n
        if best is None:
            break
        make_canonical(best)
    for a in sorted(unassigned):
        canonical.append(a)
    mapping_words = sorted(mapped, key=lambda w: (mapped[w], w))
    mappings = [mapped[w] for w in mapping_words]
    return canonical, mapping_words, mappings


def encode_bitset(points):
    last_chunk = max(points) // (CHUNK_WORDS * 64)
    words = [0] * ((last_chunk + 1) * CHUNK_WORDS)
    for c in points:
        words[c // 64] |= 1 << (c % 64)
    canonical, mapping_words, mappings = canonicalize(sorted(set(words)))
    word_index = {w: i for i, w in enumerate(canonical)}
    for i, w in enumerate(mapping_words):
        word_index[w] = len(canonical) + i
    assert len(word_index) <= 0x100, "word indexes do not fit a byte"
    rows, row_index, chunk_map = [], {}, []
    for chunk in range(last_chunk + 1):
        row = tuple(word_index[w] for w in words[chunk * CHUNK_WORDS:(chunk + 1) * CHUNK_WORDS])
        if row not in row_index:
            row_index[row] = len(rows)
            rows.append(row)
        chunk_map.append(row_index[row])
    assert len(rows) <= 0x100
    return chunk_map, rows, canonical, mappings


def bitset_search(chunk_map, rows, canonical, mappings, c):
    chunk = c // 1024
    if chunk >= len(chunk_map):
        return False
    idx = rows[chunk_map[chunk]][(c // 64) % CHUNK_WORDS]
    if idx < len(canonical):
        word = canonical[idx]
    else:
        base, transform = mappings[idx - len(canonical)]
        word = apply_transform(canonical[base], transform)
    return (word >> (c % 64)) & 1 == 1


# ----------------------------------------------------------------------------------------------
# White space


def encode_white_space(points):
    table = [0] * 256
    for c in points:
        if c < ASCII_END:
            continue
        if c >> 8 == 0x00:
            table[c & 0xFF] |= 1
        elif c >> 8 == 0x20:
            table[c & 0xFF] |= 2
        elif c not in (0x1680, 0x3000):
            raise ValueError(f"white space U+{c:04X} is outside the map's pages")
    return table


# ----------------------------------------------------------------------------------------------
# Case conversion


def encode_conversion(mapping):
    pairs, multi = [], []
    for c in sorted(mapping):
        if c < ASCII_END:
            continue
        chars = mapping[c]
        if len(chars) == 1:
            pairs.append((c, chars[0]))
        else:
            pairs.append((c, MULTI_FLAG | len(multi)))
            multi.append(chars + [0] * (3 - len(chars)))
    return pairs, multi


def encode_direct_case(mapping):
    table = []
    for start, end in DIRECT_CASE_RANGES:
        for c in range(start, end):
            chars = mapping.get(c, [c])
            if len(chars) > 1:
                table.append(0)
            else:
                if not 0 < chars[0] < 0x10000:
                    raise ValueError(f"U+{c:04X} maps outside the direct table's range")
                table.append(chars[0])
    return table


def in_direct_case_range(c):
    return any(start <= c < end for start, end in DIRECT_CASE_RANGES)


def check_case_shortcut(ucd):
    """Outside the direct tables, a character with a lowercase mapping is Uppercase and one with
    an uppercase mapping is Lowercase, so that the bitsets may answer the others."""
    for mapping, prop in ((ucd.lower, "Uppercase"), (ucd.upper, "Lowercase")):
        members = ucd.properties[prop]
        for c, chars in mapping.items():
            if c >= ASCII_END and chars != [c] and not in_direct_case_range(c) and c not in members:
                raise ValueError(f"U+{c:04X} has a case mapping but is not {prop}")


# ----------------------------------------------------------------------------------------------
# Printable


def encode_printable(ucd):
    unprintable = {
        c for c in range(UNICODE_LIMIT)
        if ucd.category[c] in UNPRINTABLE_CATEGORIES and c != 0x20
    }
    singletons = [[], []]
    runs = [[], []]
    high = []
    for start, end in to_ranges(unprintable):
        if start >= 0x20000:
            high.append((start, end))
            continue
        plane = start >> 16
        if (end - 1) >> 16 != plane:
            raise ValueError(f"unprintable range U+{start:04X}..U+{end:04X} spans two planes")
        if end - start <= 2:
            singletons[plane] += [c & 0xFFFF for c in range(start, end)]
        else:
            runs[plane].append((start & 0xFFFF, end - start))

    planes = []
    for plane in (0, 1):
        uppers = []
        for low16 in singletons[plane]:
            if uppers and uppers[-1][0] == low16 >> 8:
                uppers[-1][1] += 1
            else:
                uppers.append([low16 >> 8, 1])
        for _, count in uppers:
            assert count <= 0xFF
        lowers = [x & 0xFF for x in singletons[plane]]
        encoded, prev = [], 0
        for start, length in runs[plane]:
            for n in (start - prev, length):
                assert n < 0x8000
                encoded += [0x80 | (n >> 8), n & 0xFF] if n > 0x7F else [n]
            prev = start + length
        planes.append(([tuple(u) for u in uppers], lowers, encoded))
    return planes, high


def printable_check(uppers, lowers, runs, x):
    upper, low = x >> 8, x & 0xFF
    start = 0
    for u, count in uppers:
        end = start + count
        if u == upper:
            if low in lowers[start:end]:
                return False
        elif u > upper:
            break
        start = end
    current = True
    i = 0
    while i < len(runs):
        v = runs[i]
        i += 1
        if v & 0x80:
            v = ((v & 0x7F) << 8) | runs[i]
            i += 1
        x -= v
        if x < 0:
            break
        current = not current
    return current


def is_printable(planes, high, x):
    if x < 0x20:
        return False
    if x < 0x7F:
        return True
    if x < 0x20000:
        return printable_check(*planes[x >> 16], x & 0xFFFF)
    return not any(start <= x < end for start, end in high)


# ----------------------------------------------------------------------------------------------
# Building and verifying every table


class Tables:
    def __init__(self, ucd):
        self.version = ucd.version
        self.skip = {}
        for module, prop in SKIP_SEARCH_PROPERTIES:
            self.skip[module] = encode_skip_search(non_ascii(ucd.properties[prop]))
        self.bitset = {}
        for module, prop in BITSET_PROPERTIES:
            self.bitset[module] = encode_bitset(non_ascii(ucd.properties[prop]))
        self.white_space = encode_white_space(ucd.properties["White_Space"])
        self.lower = encode_conversion(ucd.lower)
        self.upper = encode_conversion(ucd.upper)
        self.lower_direct = encode_direct_case(ucd.lower)
        self.upper_direct = encode_direct_case(ucd.upper)
        check_case_shortcut(ucd)
        self.printable = encode_printable(ucd)
        self.verify(ucd)

    def verify(self, ucd):
        """Decodes every table for every non-ASCII code point and compares with the data."""
        for module, prop in SKIP_SEARCH_PROPERTIES:
            words, offsets = self.skip[module]
            members = ucd.properties[prop]
            for c in range(ASCII_END, UNICODE_LIMIT):
                if skip_search(words, offsets, c) != (c in members):
                    raise AssertionError(f"{module}: U+{c:04X} decodes wrongly")
        for module, prop in BITSET_PROPERTIES:
            members = ucd.properties[prop]
            for c in range(ASCII_END, UNICODE_LIMIT):
                if bitset_search(*self.bitset[module], c) != (c in members):
                    raise AssertionError(f"{module}: U+{c:04X} decodes wrongly")
        planes, high = self.printable
        for c in range(UNICODE_LIMIT):
            expected = ucd.category[c] not in UNPRINTABLE_CATEGORIES or c == 0x20
            if is_printable(planes, high, c) != expected:
                raise AssertionError(f"printable: U+{c:04X} decodes wrongly")

    def sizes(self):
        out = []
        for module, _ in SKIP_SEARCH_PROPERTIES:
            words, offsets = self.skip[module]
            out.append(f"{module}: {len(words)} run headers, {len(offsets)} offset bytes")
        for module, _ in BITSET_PROPERTIES:
            chunk_map, rows, canonical, mappings = self.bitset[module]
            out.append(
                f"{module}: chunk map {len(chunk_map)} bytes, {len(rows)} index chunks, "
                f"{len(canonical)} canonical words, {len(mappings)} mapping pairs")
        for name, (pairs, multi) in (("lowercase", self.lower), ("uppercase", self.upper)):
            out.append(f"conversions {name}: {len(pairs)} pairs U+{pairs[0][0]:04X}.."
                       f"U+{pairs[-1][0]:04X}, {len(multi)} three-character rows")
        out.append(f"conversions direct: {len(self.lower_direct)} entries each for " +
                   ", ".join(f"U+{a:04X}-U+{b - 1:04X}" for a, b in DIRECT_CASE_RANGES))
        planes, high = self.printable
        for plane, (uppers, lowers, runs) in enumerate(planes):
            out.append(f"printable plane {plane}: {len(uppers)} upper pairs, "
                       f"{len(lowers)} singleton bytes, {len(runs)} run-length bytes")
        out.append("printable above plane 1, unprintable: " +
                   ", ".join(f"U+{a:04X}-U+{b:04X}" for a, b in high))
        return "\n".join(out)


# ----------------------------------------------------------------------------------------------
# Emitting C++


def hex_list(values, width, per_line, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        chunk = values[i:i + per_line]
        lines.append(indent + ", ".join(f"0x{v:0{width}x}" for v in chunk) + ",")
    return "\n".join(lines)


def banner(version, what):
    v = ".".join(map(str, version))
    return (f"// {what}\n"
            f"//\n"
            f"// Generated by tools/unicode/gen_tables.py from the Unicode Character Database "
            f"{v}.\n"
            f"// Do not edit: change the generator and run tools/unicode/generate.sh.\n"
            f"// clang-format off\n")


def emit_header(t):
    out = [banner(t.version, "Declarations of the Unicode property, case and printable tables.")]
    out.append("#pragma once\n")
    out.append('#include "vela/core/unicode/table_types.h"')
    out.append('#include "vela/types.h"\n')
    out.append("namespace vela::core::unicode {\n")
    major, minor, update = t.version
    out.append("// The version of the Unicode Character Database the tables are generated from.")
    out.append(f"inline constexpr UnicodeVersion UNICODE_VERSION = {{{major}, {minor}, {update}}};\n")
    out.append("}  // namespace vela::core::unicode\n")
    out.append("namespace vela::core::unicode::unicode_data {\n")
    for module, _ in SKIP_SEARCH_PROPERTIES:
        words, offsets = t.skip[module]
        out.append(f"namespace {module} {{")
        out.append(f"extern const u32 SHORT_OFFSET_RUNS[{len(words)}];")
        out.append(f"extern const u8 OFFSETS[{len(offsets)}];")
        out.append(f"}}  // namespace {module}\n")
    for module, _ in BITSET_PROPERTIES:
        chunk_map, rows, canonical, mappings = t.bitset[module]
        out.append(f"namespace {module} {{")
        out.append(f"extern const u8 BITSET_CHUNKS_MAP[{len(chunk_map)}];")
        out.append(f"extern const u8 BITSET_INDEX_CHUNKS[{len(rows)}][{CHUNK_WORDS}];")
        out.append(f"extern const u64 BITSET_CANONICAL[{len(canonical)}];")
        out.append(f"extern const BitsetMapping BITSET_MAPPING[{len(mappings)}];")
        out.append(f"}}  // namespace {module}\n")
    out.append("namespace white_space {")
    out.append("extern const u8 WHITESPACE_MAP[256];")
    out.append("}  // namespace white_space\n")
    out.append("namespace conversions {")
    out.append(f"extern const CaseMappingEntry LOWERCASE_TABLE[{len(t.lower[0])}];")
    out.append(f"extern const char32_t LOWERCASE_TABLE_MULTI[{len(t.lower[1])}][3];")
    out.append(f"extern const CaseMappingEntry UPPERCASE_TABLE[{len(t.upper[0])}];")
    out.append(f"extern const char32_t UPPERCASE_TABLE_MULTI[{len(t.upper[1])}][3];")
    out.append("// The direct tables: entry c - start of each range, in the order of the ranges.")
    for i, (start, end) in enumerate(DIRECT_CASE_RANGES):
        out.append(f"inline constexpr u32 DIRECT_RANGE{i}_START = 0x{start:x};")
        out.append(f"inline constexpr u32 DIRECT_RANGE{i}_END = 0x{end:x};")
    out.append(f"extern const u16 LOWERCASE_DIRECT[{len(t.lower_direct)}];")
    out.append(f"extern const u16 UPPERCASE_DIRECT[{len(t.upper_direct)}];")
    out.append("}  // namespace conversions\n")
    out.append("}  // namespace vela::core::unicode::unicode_data\n")
    out.append("namespace vela::core::unicode::printable {\n")
    planes, high = t.printable
    for plane, (uppers, lowers, runs) in enumerate(planes):
        out.append(f"extern const SingletonGroup SINGLETONS{plane}U[{len(uppers)}];")
        out.append(f"extern const u8 SINGLETONS{plane}L[{len(lowers)}];")
        out.append(f"extern const u8 NORMAL{plane}[{len(runs)}];")
    out.append(f"extern const CodePointRange UNPRINTABLE_HIGH[{len(high)}];\n")
    out.append("}  // namespace vela::core::unicode::printable")
    return "\n".join(out) + "\n"


def emit_properties(t):
    out = [banner(t.version, "The Unicode property tables: skip-search runs, bitsets and the "
                  "white-space map.")]
    out.append('#include "vela/core/unicode/tables.h"\n')
    out.append("namespace vela::core::unicode::unicode_data {\n")
    for module, prop in SKIP_SEARCH_PROPERTIES:
        words, offsets = t.skip[module]
        out.append(f"namespace {module} {{\n")
        out.append(f"const u32 SHORT_OFFSET_RUNS[{len(words)}] = {{")
        out.append(hex_list(words, 8, 6))
        out.append("};\n")
        out.append(f"const u8 OFFSETS[{len(offsets)}] = {{")
        out.append(hex_list(offsets, 2, 16))
        out.append("};\n")
        out.append(f"}}  // namespace {module}\n")
    for module, prop in BITSET_PROPERTIES:
        chunk_map, rows, canonical, mappings = t.bitset[module]
        out.append(f"namespace {module} {{\n")
        out.append(f"const u8 BITSET_CHUNKS_MAP[{len(chunk_map)}] = {{")
        out.append(hex_list(chunk_map, 2, 16))
        out.append("};\n")
        out.append(f"const u8 BITSET_INDEX_CHUNKS[{len(rows)}][{CHUNK_WORDS}] = {{")
        for row in rows:
            out.append("    {" + ", ".join(f"0x{v:02x}" for v in row) + "},")
        out.append("};\n")
        out.append(f"const u64 BITSET_CANONICAL[{len(canonical)}] = {{")
        out.append(hex_list(canonical, 16, 3))
        out.append("};\n")
        out.append(f"const BitsetMapping BITSET_MAPPING[{len(mappings)}] = {{")
        for i in range(0, len(mappings), 6):
            out.append("    " + " ".join(f"{{{a}, 0x{b:02x}}}," for a, b in mappings[i:i + 6]))
        out.append("};\n")
        out.append(f"}}  // namespace {module}\n")
    out.append("namespace white_space {\n")
    out.append("const u8 WHITESPACE_MAP[256] = {")
    out.append(hex_list(t.white_space, 1, 16).replace("0x", ""))
    out.append("};\n")
    out.append("}  // namespace white_space\n")
    out.append("}  // namespace vela::core::unicode::unicode_data")
    return "\n".join(out) + "\n"


def emit_conversions(t):
    out = [banner(t.version, "The case-conversion tables: single mappings and three-character "
                  "results.")]
    out.append('#include "vela/core/unicode/tables.h"\n')
    out.append("namespace vela::core::unicode::unicode_data::conversions {\n")
    for name, (pairs, multi) in (("LOWERCASE", t.lower), ("UPPERCASE", t.upper)):
        out.append(f"const CaseMappingEntry {name}_TABLE[{len(pairs)}] = {{")
        for i in range(0, len(pairs), 4):
            out.append("    " + " ".join(f"{{0x{a:x}, 0x{b:x}}}," for a, b in pairs[i:i + 4]))
        out.append("};\n")
        out.append(f"const char32_t {name}_TABLE_MULTI[{len(multi)}][3] = {{")
        for i in range(0, len(multi), 3):
            out.append("    " + " ".join(
                "{" + ", ".join(f"0x{c:x}" for c in row) + "}," for row in multi[i:i + 3]))
        out.append("};\n")
    for name, table in (("LOWERCASE", t.lower_direct), ("UPPERCASE", t.upper_direct)):
        out.append(f"const u16 {name}_DIRECT[{len(table)}] = {{")
        out.append(hex_list(table, 4, 12))
        out.append("};\n")
    out.append("}  // namespace vela::core::unicode::unicode_data::conversions")
    return "\n".join(out) + "\n"


def emit_printable(t):
    out = [banner(t.version, "The printable tables of the first two planes and the unprintable "
                  "ranges above them.")]
    out.append('#include "vela/core/unicode/tables.h"\n')
    out.append("namespace vela::core::unicode::printable {\n")
    planes, high = t.printable
    for plane, (uppers, lowers, runs) in enumerate(planes):
        out.append(f"const SingletonGroup SINGLETONS{plane}U[{len(uppers)}] = {{")
        for i in range(0, len(uppers), 8):
            out.append("    " + " ".join(f"{{0x{u:02x}, {n}}}," for u, n in uppers[i:i + 8]))
        out.append("};\n")
        out.append(f"const u8 SINGLETONS{plane}L[{len(lowers)}] = {{")
        out.append(hex_list(lowers, 2, 16))
        out.append("};\n")
        out.append(f"const u8 NORMAL{plane}[{len(runs)}] = {{")
        out.append(hex_list(runs, 2, 16))
        out.append("};\n")
    out.append(f"const CodePointRange UNPRINTABLE_HIGH[{len(high)}] = {{")
    for start, end in high:
        out.append(f"    {{0x{start:x}, 0x{end:x}}},")
    out.append("};\n")
    out.append("}  // namespace vela::core::unicode::printable")
    return "\n".join(out) + "\n"


OUTPUTS = [
    ("tables.h", emit_header),
    ("property_tables.cpp", emit_properties),
    ("conversion_tables.cpp", emit_conversions),
    ("printable_tables.cpp", emit_printable),
]


def main(argv):
    if len(argv) >= 2 and argv[1] == "--sizes":
        if len(argv) != 3:
            sys.exit(__doc__)
        print(Tables(Ucd(argv[2])).sizes())
        return
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[2] if len(argv) == 3 else os.path.join(here, "..", "..", "vela", "core",
                                                           "unicode")
    tables = Tables(Ucd(argv[1]))
    os.makedirs(out_dir, exist_ok=True)
    for name, emit in OUTPUTS:
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            f.write(emit(tables))
    print(tables.sizes())


if __name__ == "__main__":
    main(sys.argv)
