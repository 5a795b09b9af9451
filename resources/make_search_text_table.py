#!/usr/bin/env python3
"""Writes library/SearchTextTable.inc: the Unicode tables behind library/SearchText.cpp.

Run it from anywhere; it writes into the library folder beside this one. The tables
come from Python's unicodedata, whose Unicode version the file names:
- foldings: every character outside ASCII whose canonical decomposition, case-folded
  (full folding, so "ß" gives "ss") and decomposed again, differs from itself. Hangul
  syllables are left out: the code decomposes them by rule. U+0345, the one mark that
  folds to a letter, is kept: the code folds it once the marks are in order.
- combiningClasses: runs of characters of one non-zero canonical combining class.
- compositions: the pairs that canonical composition joins into one character.
"""

import pathlib
import unicodedata

HANGUL_FIRST, HANGUL_COUNT = 0xAC00, 11172
YPOGEGRAMMENI = "\u0345"
OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "library" / "SearchTextTable.inc"


def characters():
    for code in range(0x110000):
        if not 0xD800 <= code < 0xE000 and not HANGUL_FIRST <= code < HANGUL_FIRST + HANGUL_COUNT:
            yield code, chr(code)


def foldings():
    for code, char in characters():
        if code >= 0x80:
            decomposed = unicodedata.normalize("NFD", char)
            folded = "".join(c if c == YPOGEGRAMMENI else c.casefold() for c in decomposed)
            folded = unicodedata.normalize("NFD", folded)
            if folded != char:
                yield code, [ord(c) for c in folded]


def combining_runs():
    runs = []
    for code, char in characters():
        cls = unicodedata.combining(char)
        if cls == 0:
            continue
        if runs and runs[-1][1] == code - 1 and runs[-1][2] == cls:
            runs[-1][1] = code
        else:
            runs.append([code, code, cls])
    return runs


def compositions():
    for code, char in characters():
        decomposition = unicodedata.decomposition(char)
        if not decomposition or decomposition.startswith("<"):
            continue
        parts = [int(part, 16) for part in decomposition.split()]
        if len(parts) == 2 and unicodedata.normalize("NFC", chr(parts[0]) + chr(parts[1])) == char:
            yield parts[0], parts[1], code


def rows(items, per_line):
    items = list(items)
    return "\n".join("    " + " ".join(items[i:i + per_line]) for i in range(0, len(items), per_line))


def main():
    entries, texts = [], []
    for code, folded in foldings():
        entries.append(f"{{ 0x{code:X}, {len(texts)}, {len(folded)} }},")
        texts.extend(f"0x{c:X}," for c in folded)
    runs = [f"{{ 0x{first:X}, 0x{last:X}, {cls} }}," for first, last, cls in combining_runs()]
    pairs = sorted(compositions())
    joined = [f"{{ 0x{a:X}, 0x{b:X}, 0x{c:X} }}," for a, b, c in pairs]

    OUTPUT.write_text(f"""// Made by resources/make_search_text_table.py from Unicode {unicodedata.unidata_version}; do not edit.

struct Folding
{{
    char32_t from;
    std::uint16_t at; // in foldedTexts
    std::uint8_t length;
}};

struct CombiningRun
{{
    char32_t first;
    char32_t last;
    std::uint8_t combiningClass;
}};

struct Composition
{{
    char32_t first;
    char32_t second;
    char32_t composite;
}};

constexpr Folding foldings[] = {{
{rows(entries, 4)}
}};

constexpr char32_t foldedTexts[] = {{
{rows(texts, 10)}
}};

constexpr CombiningRun combiningClasses[] = {{
{rows(runs, 4)}
}};

constexpr Composition compositions[] = {{
{rows(joined, 3)}
}};
""")


if __name__ == "__main__":
    main()
