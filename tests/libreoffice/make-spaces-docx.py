#!/usr/bin/env python3
"""Makes spaces-and-line-ends.docx: a paragraph of two runs, the second's
w:t start tag longer than 512 bytes (thirty namespace declarations), its
text a coded region that becomes a space before a word, then a raw CR LF
in the text (a reader takes it as a line feed, shown as a space). Converted,
LibreOffice must show the space the region became and no line break.
    python3 make-spaces-docx.py   (in this folder)
"""
from word_package import write_docx

LONG = ' '.join('xmlns:n%d="urn:x-long-namespace-%d"' % (i, i) for i in range(30))
DOCUMENT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
            '<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:t ' + LONG + '>|_ |world\r\nagain</w:t></w:r></w:p>'
            '</w:body></w:document>')


def main():
    write_docx('spaces-and-line-ends.docx', DOCUMENT)


if __name__ == '__main__':
    main()
