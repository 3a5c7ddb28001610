#!/usr/bin/env python3
"""Writes the page's keyboard table, what to type for each letter, as HTML.

The data-entry manual is the one copy of the sequence tables: every table
there whose columns begin "You type | Code" gives typed sequences and the
font code each becomes, and the letter table of the Unicode section gives
the letter of each code. A letter is listed once, with every way of typing
it, in the order the manual introduces them.

    keyboard_table.py docs/manual.md > keyboard-table.html
"""
import html
import re
import sys


def cells(line):
    """The cells of a Markdown table row, '\\|' read as a bar."""
    inner = line.strip()[1:-1]
    parts = re.split(r"(?<!\\)\|", inner)
    return [part.strip().replace("\\|", "|") for part in parts]


def tables(lines):
    """Each table of the manual as (header cells, body rows)."""
    table = []
    for line in lines + [""]:
        if line.startswith("|"):
            table.append(cells(line))
            continue
        if len(table) > 2:
            yield table[0], table[2:]
        table = []


def typed(cell):
    match = re.fullmatch(r"`(.+)`", cell)
    if not match:
        sys.exit(f"keyboard_table: a typed sequence not in backticks: {cell!r}")
    return match.group(1)


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
    sequences = []  # (typed, code), in the manual's order
    letters = {}    # code -> letter
    for header, rows in tables(lines):
        if header[:2] == ["You type", "Code"]:
            sequences += [(typed(row[0]), int(row[1])) for row in rows]
        elif header[:3] == ["Code", "Letter", "Code point"]:
            for row in rows:
                for start in range(0, len(row), 4):
                    if start + 1 < len(row) and row[start].isdigit():
                        letters[int(row[start])] = row[start + 1]
    if not sequences or not letters:
        sys.exit("keyboard_table: the manual's sequence or letter tables were not found")

    ways = {}  # code -> typed sequences, first appearance first
    for sequence, code in sequences:
        if code not in letters:
            sys.exit(f"keyboard_table: code {code} has no letter in the manual's letter table")
        ways.setdefault(code, []).append(sequence)

    print('<table class="keys">')
    print('<caption>What to type in a coded region for each letter</caption>')
    print('<thead><tr><th scope="col">Letter</th><th scope="col">Type</th></tr></thead>')
    print("<tbody>")
    for code, sequences_of_code in ways.items():
        typed_cells = " or ".join(f"<kbd>{html.escape(each)}</kbd>" for each in sequences_of_code)
        print(f'<tr><td class="letter" lang="sa-Latn">{html.escape(letters[code])}</td><td>{typed_cells}</td></tr>')
    print("</tbody>")
    print("</table>")


main()
