#!/usr/bin/env python3
"""Writes the page's keyboard table, what to type for each letter, as HTML.

The data-entry manual is the one copy of the sequence tables: every table
there whose columns begin "You type | Code" gives typed sequences and the
font code each becomes, the letter table of the Unicode section gives
the letter of each code, and the table of the Devanagari section gives each
letter's Devanagari (a capital's is its small letter's, as the program reads
it). A letter is listed once, with every way of typing it, in the order the
manual introduces them.

    keyboard_table.py docs/manual.md > keyboard-table.html
"""
import html
import re
import sys
import unicodedata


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


def devanagari_forms(rows):
    """Transliteration -> (Devanagari letter, vowel sign after a consonant or
    None), from rows such as "| e, ē | ए | े |", "| k kh g | क ख ग | |" and
    "| ṃ, ṁ | ं (anusvāra) | |": several names share one form, or each has
    its own; words in brackets are the manual's explanation."""
    forms = {}
    for row in rows:
        names = [each for each in re.split(r"[,\s]+", row[0]) if each]
        shown = [each for each in re.split(r"[,\s]+", re.sub(r"\([^)]*\)", "", row[1])) if each]
        sign = row[2] if len(row) > 2 and row[2] and not row[2].startswith("(") else None
        if len(shown) == 1:
            shown *= len(names)
        if len(shown) != len(names):
            sys.exit(f"keyboard_table: a Devanagari row whose forms do not match its letters: {row!r}")
        for name, form in zip(names, shown):
            forms[name] = (form, sign)
    return forms


def on_its_own(form):
    """A sign (a vowel's, the anusvāra, the visarga) on a dotted circle, as
    the script's charts show a sign that stands on no consonant."""
    return ("\u25cc" if unicodedata.category(form[0]).startswith("M") else "") + html.escape(form)


def devanagari_cell(form):
    """The letter, and for a vowel its sign after a consonant."""
    letter, sign = form
    return on_its_own(letter) + (" " + on_its_own(sign) if sign else "")


def main():
    lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
    sequences = []  # (typed, code), in the manual's order
    letters = {}    # code -> letter
    devanagari = {} # small letter -> (Devanagari letter, vowel sign or None)
    for header, rows in tables(lines):
        if header[:2] == ["You type", "Code"]:
            sequences += [(typed(row[0]), int(row[1])) for row in rows]
        elif header[:3] == ["Code", "Letter", "Code point"]:
            for row in rows:
                for start in range(0, len(row), 4):
                    if start + 1 < len(row) and row[start].isdigit():
                        letters[int(row[start])] = row[start + 1]
        elif header[:2] == ["Transliteration", "Devanagari"]:
            devanagari.update(devanagari_forms(rows))
    if not sequences or not letters or not devanagari:
        sys.exit("keyboard_table: the manual's sequence, letter or Devanagari tables were not found")

    ways = {}  # code -> typed sequences, first appearance first
    for sequence, code in sequences:
        if code not in letters:
            sys.exit(f"keyboard_table: code {code} has no letter in the manual's letter table")
        if letters[code].lower() not in devanagari:
            sys.exit(f"keyboard_table: {letters[code]} has no row in the manual's Devanagari table")
        ways.setdefault(code, []).append(sequence)

    print('<table class="keys">')
    print('<caption>What to type in a coded region for each letter, and its Devanagari '
          '(a vowel also as its sign after a consonant)</caption>')
    print('<thead><tr><th scope="col">Letter</th><th scope="col">Devanagari</th><th scope="col">Type</th></tr></thead>')
    print("<tbody>")
    for code, sequences_of_code in ways.items():
        typed_cells = " or ".join(f"<kbd>{html.escape(each)}</kbd>" for each in sequences_of_code)
        print(f'<tr><td class="letter" lang="sa-Latn">{html.escape(letters[code])}</td>'
              f'<td class="devanagari" lang="sa">{devanagari_cell(devanagari[letters[code].lower()])}</td>'
              f'<td>{typed_cells}</td></tr>')
    print("</tbody>")
    print("</table>")


main()
