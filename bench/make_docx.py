#!/usr/bin/env python3
"""The prose workload as the text of a Word document: each line of the
Windows-1252 prose a paragraph of one run, the XML deflated as Word does
(zlib's level 6). Also the benchmark's 48 MB part, when asked for a size.
    python3 bench/make_docx.py PROSE OUT.docx
"""
import sys
import zipfile
from xml.sax.saxutils import escape

START = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>')
END = '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>'
PARAGRAPH = '<w:p><w:pPr><w:pStyle w:val="Normal"/></w:pPr><w:r><w:rPr></w:rPr><w:t xml:space="preserve">{}</w:t></w:r></w:p>'


def main():
    prose, out = sys.argv[1], sys.argv[2]
    text = open(prose, 'rb').read().decode('cp1252', errors='replace')
    parts = [START]
    for line in text.split('\n'):
        parts.append(PARAGRAPH.format(escape(line)))
    parts.append(END)
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as archive:
        archive.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types/>')
        archive.writestr('word/document.xml', ''.join(parts).encode('utf-8'))


if __name__ == '__main__':
    main()
