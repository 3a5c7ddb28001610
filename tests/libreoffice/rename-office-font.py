#!/usr/bin/env python3
"""Copies a .docx or .odt with a font renamed in its font table, font-face
declarations and styles, for the round trip through the font's codes.
    rename-office-font.py SOURCE TARGET OLD NEW"""
import sys
import zipfile

NAMING_FONTS = {"word/fontTable.xml", "word/styles.xml", "word/document.xml", "content.xml", "styles.xml"}

source, target, old, new = sys.argv[1:]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w") as zout:
    for info in zin.infolist():  # in their order, each compressed as it was
        data = zin.read(info.filename)
        if info.filename in NAMING_FONTS:
            data = data.replace(old.encode(), new.encode())
        zout.writestr(info, data)
